#include "effects/fx_beauty.h"

#include "effects/fx_kernels.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>

#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/image_processing/shape_predictor.h>
#include <dlib/serialize.h>

namespace zvfx {

namespace {

constexpr const char* kDefaultModel = "/usr/share/dlib/shape_predictor_68_face_landmarks.dat";
constexpr int kModelWaitMs = 20000; // the 68-point model reads in about a second
// The model holds about 65 MB of heap. Opening the beauty page loads it ahead of use; when no beauty
// filter has drawn with it for this long and none is alive, it is let go of (it reads again in about
// a second when a beauty filter next asks, which waits for it).
std::atomic<int64_t> g_modelIdleMs{30000};

int64_t steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct ModelHolder {
    std::mutex lock;
    std::condition_variable ready;
    std::string path;                             // resolved path requested last
    std::shared_ptr<dlib::shape_predictor> model; // null until loaded
    bool loading = false;
    bool requested = false;
    int64_t lastUseMs = 0;
    int liveFilters = 0; // beauty filters that have drawn and still exist
    bool keeper = false; // the thread that lets go of an unused model runs
};

// Never destroyed: a loader thread may still be reading the model when the process exits.
ModelHolder& holder() {
    static ModelHolder* h = new ModelHolder;
    return *h;
}

bool fileSize(const std::string& p, long long& size) {
    struct stat st;
    if (stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    size = st.st_size;
    return true;
}

// A small file is a text file naming the real model (the application ships such a
// "face_small.dat" so that the large model comes from the system's dlib data).
std::string resolveModel(const std::string& path) {
    long long size = 0;
    if (!fileSize(path, size))
        return {};
    if (size > 4096)
        return path;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && std::isspace((unsigned char)line.back()))
            line.pop_back();
        size_t s = 0;
        while (s < line.size() && std::isspace((unsigned char)line[s]))
            ++s;
        line = line.substr(s);
        if (line.empty() || line[0] == '#')
            continue;
        long long real = 0;
        return line[0] == '/' && fileSize(line, real) && real > 4096 ? line : std::string();
    }
    return {};
}

void keepWhileUsed(ModelHolder& h);

void startLoad(ModelHolder& h, const std::string& resolved) {
    h.path = resolved;
    h.loading = true;
    h.requested = true;
    h.model.reset();
    std::thread([resolved] {
        auto sp = std::make_shared<dlib::shape_predictor>();
        bool ok = true;
        try {
            dlib::deserialize(resolved) >> *sp;
        } catch (...) {
            ok = false;
        }
        ModelHolder& hh = holder();
        std::lock_guard<std::mutex> g(hh.lock);
        if (hh.path == resolved) {
            hh.model = ok ? sp : nullptr;
            hh.loading = false;
            hh.lastUseMs = steadyMs();
            if (!ok)
                std::fprintf(stderr, "zvengine: face model '%s' cannot be read\n", resolved.c_str());
            else
                keepWhileUsed(hh);
        }
        hh.ready.notify_all();
    }).detach();
}

// With the lock held, once a model is in: a thread that lets go of it when it goes unused.
void keepWhileUsed(ModelHolder& h) {
    if (h.keeper)
        return;
    h.keeper = true;
    std::thread([] {
        ModelHolder& hh = holder();
        for (;;) {
            const int64_t idle = g_modelIdleMs.load();
            std::this_thread::sleep_for(std::chrono::milliseconds(std::clamp<int64_t>(idle / 4, 1, 1000)));
            std::shared_ptr<dlib::shape_predictor> dropped;
            std::lock_guard<std::mutex> g(hh.lock);
            if (!hh.model) {
                hh.keeper = false;
                return;
            }
            if (hh.loading || hh.liveFilters > 0 || steadyMs() - hh.lastUseMs < idle)
                continue;
            dropped = std::move(hh.model); // freed here, not on a thread that draws
            hh.requested = false;          // the next beauty frame reads it again
            hh.keeper = false;
            return;
        }
    }).detach();
}

std::shared_ptr<dlib::shape_predictor> currentModel() {
    ModelHolder& h = holder();
    std::lock_guard<std::mutex> g(h.lock);
    // Exported projects must look the same without the beauty page having been opened in this
    // run: fall back to the system's model once (or read again the one let go of).
    if (!h.requested) {
        const std::string path = h.path.empty() ? std::string(kDefaultModel) : h.path;
        if (!resolveModel(path).empty())
            startLoad(h, path);
    }
    h.lastUseMs = steadyMs();
    return h.model;
}

inline float smooth01(float e0, float e1, float x) {
    float t = std::clamp((x - e0) / (e1 - e0), 0.f, 1.f);
    return t * t * (3 - 2 * t);
}

// Soft skin likelihood from chroma (YCbCr ranges of human skin across tones).
inline float skinWeight(int r, int g, int b) {
    const float cb = 128 - 0.1687f * r - 0.3313f * g + 0.5f * b;
    const float cr = 128 + 0.5f * r - 0.4187f * g - 0.0813f * b;
    return smooth01(70, 80, cb) * (1 - smooth01(124, 134, cb)) * smooth01(128, 138, cr) * (1 - smooth01(170, 180, cr));
}

dlib::array2d<unsigned char> grayCopy(const uint8_t* rgba, int w, int h, float& scale) {
    scale = w > 480 ? 480.f / w : 1.f;
    const int gw = std::max(1, (int)std::lround(w * scale)), gh = std::max(1, (int)std::lround(h * scale));
    dlib::array2d<unsigned char> g(gh, gw);
    for (int y = 0; y < gh; ++y) {
        const int sy = std::min(h - 1, (int)(y / scale));
        for (int x = 0; x < gw; ++x) {
            const uint8_t* p = rgba + ((size_t)sy * w + std::min(w - 1, (int)(x / scale))) * 4;
            g[y][x] = (unsigned char)((54 * p[0] + 183 * p[1] + 19 * p[2]) >> 8);
        }
    }
    return g;
}

} // namespace

int faceModelInit(const char* path) {
    if (!path || !*path)
        return -3;
    const std::string resolved = resolveModel(path);
    if (resolved.empty())
        return -3;
    ModelHolder& h = holder();
    std::lock_guard<std::mutex> g(h.lock);
    if (h.path == resolved && (h.loading || h.model))
        return 1;
    startLoad(h, resolved);
    return 1;
}

void faceModelUninit() {
    ModelHolder& h = holder();
    std::lock_guard<std::mutex> g(h.lock);
    h.path.clear();
    h.model.reset();
    h.loading = false;
}

bool faceModelLoaded() {
    ModelHolder& h = holder();
    std::lock_guard<std::mutex> g(h.lock);
    return h.model != nullptr;
}

void setFaceModelIdleMs(int ms) {
    g_modelIdleMs.store(ms);
}

bool faceModelWait(int ms) {
    currentModel();
    ModelHolder& h = holder();
    std::unique_lock<std::mutex> g(h.lock);
    h.ready.wait_for(g, std::chrono::milliseconds(ms), [&] { return !h.loading; });
    return h.model != nullptr;
}

std::vector<Face> detectFaces(const uint8_t* rgba, int w, int h) {
    std::vector<Face> faces;
    if (w < 16 || h < 16)
        return faces;
    thread_local dlib::frontal_face_detector detector = dlib::get_frontal_face_detector();
    float scale = 1;
    auto gray = grayCopy(rgba, w, h, scale);
    // The copy is 480 pixels wide: faces from about a sixth of the frame width are found, in
    // about 10 ms, which the reuse across frames spreads thin.
    std::vector<dlib::rectangle> rects;
    try {
        rects = detector(gray);
    } catch (...) {
        rects.clear();
    }
    for (const auto& r : rects) {
        Face f;
        f.x = r.left() / scale;
        f.y = r.top() / scale;
        f.w = r.width() / scale;
        f.h = r.height() / scale;
        faces.push_back(f);
    }
    return faces;
}

void fitLandmarks(const uint8_t* rgba, int w, int h, std::vector<Face>& faces) {
    auto model = currentModel();
    if (!model || faces.empty())
        return;
    float scale = 1;
    auto gray = grayCopy(rgba, w, h, scale);
    for (auto& f : faces) {
        const dlib::rectangle r((long)(f.x * scale), (long)(f.y * scale), (long)((f.x + f.w) * scale),
                                (long)((f.y + f.h) * scale));
        const dlib::full_object_detection shape = (*model)(gray, r);
        if (shape.num_parts() != 68)
            continue;
        f.pts.resize(136);
        for (unsigned i = 0; i < 68; ++i) {
            f.pts[2 * i] = shape.part(i).x() / scale;
            f.pts[2 * i + 1] = shape.part(i).y() / scale;
        }
    }
}

// Panel values to strengths (documented so the extremes stay believable):
//   blur 0…100    -> blend towards an edge-preserving blur of the skin, up to 90 %;
//   bright 0…100  -> skin lifted towards white by up to 30 %;
//   tone 0…100    -> skin warmed to a rosier tone (red 35 % towards full, green -5 %, blue 8 % up);
//   thin -100…100 -> cheeks pulled towards the nose by up to 7 % of the face width (negative widens);
//   eye -100…100  -> eyes magnified by up to 30 % at their centre (negative shrinks).
void applyBeautyRgba(uint8_t* img, int w, int h, const std::vector<Face>& faces, const BeautyParams& p) {
    if (p.neutral() || faces.empty())
        return;
    const size_t stride = (size_t)w * 4;
    thread_local std::vector<uint8_t> src, blur, half, tmp;
    for (const Face& f : faces) {
        // Face area: the box widened and raised to take in the forehead and cheeks.
        const float cx = f.x + f.w / 2, cy = f.y + f.h * 0.42f;
        const float rx = f.w * 0.62f, ry = f.h * 0.78f;
        const IRect box{std::max(0, (int)(cx - rx)), std::max(0, (int)(cy - ry)), std::min(w, (int)(cx + rx) + 1),
                        std::min(h, (int)(cy + ry) + 1)};
        if (box.empty())
            continue;
        const int bw = box.x1 - box.x0, bh = box.y1 - box.y0;
        // Geometry first, from an untouched copy.
        const bool warp = f.pts.size() == 136 && (p.thin || p.eye);
        if (warp) {
            auto P = [&](int i) { return std::pair<float, float>(f.pts[2 * i], f.pts[2 * i + 1]); };
            // Each warp acts inside its own circle; they are applied one after the other, each
            // from a copy of just its circle's square, which keeps the cost to the circles' area.
            struct Warp {
                float cx, cy, r;
                float mx, my; // push: the centre moves by (mx, my)
                float a;      // magnify: strength (0 for a push)
            };
            std::vector<Warp> warps;
            if (p.thin) {
                const auto nose = P(30);
                const float s = std::clamp(p.thin, -100, 100) / 100.f;
                for (int i : {3, 5, 13, 11}) {
                    const auto c = P(i);
                    const float dx = nose.first - c.first, dy = nose.second - c.second;
                    const float len = std::hypot(dx, dy);
                    if (len < 1)
                        continue;
                    const float shift = s * 0.07f * f.w * (i == 5 || i == 11 ? 0.7f : 1.f);
                    warps.push_back(
                        {c.first, c.second, std::max(8.f, 1.1f * len), dx / len * shift, dy / len * shift, 0});
                }
            }
            if (p.eye) {
                for (int e = 0; e < 2; ++e) {
                    float ex = 0, ey = 0;
                    for (int i = 36 + 6 * e; i < 42 + 6 * e; ++i) {
                        ex += f.pts[2 * i];
                        ey += f.pts[2 * i + 1];
                    }
                    const auto a = P(36 + 6 * e), b = P(39 + 6 * e);
                    const float ew = std::hypot(a.first - b.first, a.second - b.second);
                    warps.push_back(
                        {ex / 6, ey / 6, std::max(6.f, 1.6f * ew), 0, 0, std::clamp(p.eye, -100, 100) / 100.f * 0.3f});
                }
            }
            for (const Warp& q : warps) {
                // (clipped to the frame, not the face area: a cut circle would leave a seam)
                const IRect wb{std::max(0, (int)(q.cx - q.r)), std::max(0, (int)(q.cy - q.r)),
                               std::min(w, (int)(q.cx + q.r) + 2), std::min(h, (int)(q.cy + q.r) + 2)};
                if (wb.empty())
                    continue;
                const int ww = wb.x1 - wb.x0, wh = wb.y1 - wb.y0;
                src.resize((size_t)ww * wh * 4);
                for (int y = 0; y < wh; ++y)
                    std::memcpy(&src[(size_t)y * ww * 4], img + (wb.y0 + y) * stride + wb.x0 * 4, (size_t)ww * 4);
                const float r2 = q.r * q.r;
                for (int y = wb.y0; y < wb.y1; ++y) {
                    uint8_t* o = img + y * stride + wb.x0 * 4;
                    for (int x = wb.x0; x < wb.x1; ++x, o += 4) {
                        const float dx = x + 0.5f - q.cx, dy = y + 0.5f - q.cy, d2 = dx * dx + dy * dy;
                        if (d2 >= r2)
                            continue;
                        float sx, sy;
                        if (q.a == 0) { // push: full shift at the centre, fading smoothly to none at the rim
                            float k = 1 - d2 / r2;
                            k *= k;
                            sx = x + 0.5f - k * q.mx;
                            sy = y + 0.5f - k * q.my;
                        } else { // local scaling: magnify (a > 0) or shrink towards the centre
                            const float k = 1 - q.a * (1 - d2 / r2);
                            sx = q.cx + dx * k;
                            sy = q.cy + dy * k;
                        }
                        const float fx = std::clamp(sx - 0.5f - wb.x0, 0.f, (float)(ww - 1));
                        const float fy = std::clamp(sy - 0.5f - wb.y0, 0.f, (float)(wh - 1));
                        const int ix = std::min((int)fx, std::max(0, ww - 2)),
                                  iy = std::min((int)fy, std::max(0, wh - 2));
                        const int ax = (int)((fx - ix) * 256.f), ay = (int)((fy - iy) * 256.f);
                        const uint8_t* s00 = &src[((size_t)iy * ww + ix) * 4];
                        const uint8_t* s01 = ww > 1 ? s00 + 4 : s00;
                        const uint8_t* s10 = wh > 1 ? s00 + (size_t)ww * 4 : s00;
                        const uint8_t* s11 = ww > 1 ? s10 + 4 : s10;
                        for (int c = 0; c < 4; ++c) {
                            const int t = s00[c] * (256 - ax) + s01[c] * ax, b = s10[c] * (256 - ax) + s11[c] * ax;
                            o[c] = (uint8_t)((t * (256 - ay) + b * ay + 32768) >> 16);
                        }
                    }
                }
            }
        }
        if (!p.blur && !p.bright && !p.tone)
            continue;
        if (p.blur) {
            // Blurred at half size and scaled back: the same softness for a quarter of the work.
            const int hw = std::max(1, bw / 2), hh = std::max(1, bh / 2);
            half.resize((size_t)hw * hh * 4);
            blur.resize((size_t)bw * bh * 4);
            for (int y = 0; y < bh; ++y)
                std::memcpy(&blur[(size_t)y * bw * 4], img + (box.y0 + y) * stride + box.x0 * 4, (size_t)bw * 4);
            resampleRgba(blur.data(), bw, bh, 0, 0, (float)bw, (float)bh, half.data(), hw, hh);
            boxBlurRgba(half.data(), hw, hh, std::max(1, (int)(f.w / 56)), 2, tmp);
            resampleRgba(half.data(), hw, hh, 0, 0, (float)hw, (float)hh, blur.data(), bw, bh);
        }
        const float kb = std::clamp(p.blur, 0, 100) / 100.f * 0.9f;
        const float kl = std::clamp(p.bright, 0, 100) / 100.f * 0.3f;
        const float kt = std::clamp(p.tone, 0, 100) / 100.f;
        for (int y = box.y0; y < box.y1; ++y) {
            uint8_t* o = img + y * stride + box.x0 * 4;
            const float ny = (y + 0.5f - cy) / ry;
            for (int x = box.x0; x < box.x1; ++x, o += 4) {
                const float nx = (x + 0.5f - cx) / rx;
                const float ell = 1 - smooth01(0.7f, 1.f, std::sqrt(nx * nx + ny * ny));
                if (ell <= 0)
                    continue;
                const float skin = skinWeight(o[0], o[1], o[2]) * ell;
                if (skin <= 0.01f)
                    continue;
                float r = o[0], g = o[1], b = o[2];
                if (kb > 0) {
                    const uint8_t* q = &blur[((size_t)(y - box.y0) * bw + (x - box.x0)) * 4];
                    const float diff = std::fabs((q[0] + 2 * q[1] + q[2]) - (r + 2 * g + b)) / 4.f;
                    const float k = kb * skin * (1 - smooth01(10, 40, diff)); // keep edges (eyes, lips)
                    r += (q[0] - r) * k;
                    g += (q[1] - g) * k;
                    b += (q[2] - b) * k;
                }
                if (kl > 0) {
                    const float k = kl * skin;
                    r += (255 - r) * k;
                    g += (255 - g) * k;
                    b += (255 - b) * k;
                }
                if (kt > 0) {
                    const float k = kt * skin;
                    r += (255 - r) * 0.35f * k;
                    g -= g * 0.05f * k;
                    b += (255 - b) * 0.08f * k;
                }
                o[0] = (uint8_t)std::clamp((int)std::lround(r), 0, 255);
                o[1] = (uint8_t)std::clamp((int)std::lround(g), 0, 255);
                o[2] = (uint8_t)std::clamp((int)std::lround(b), 0, 255);
            }
        }
    }
}

namespace {

struct BeautyState {
    // A filter that has drawn keeps the face model: it will draw again.
    BeautyState() {
        ModelHolder& h = holder();
        std::lock_guard<std::mutex> g(h.lock);
        ++h.liveFilters;
    }
    ~BeautyState() {
        ModelHolder& h = holder();
        std::lock_guard<std::mutex> g(h.lock);
        --h.liveFilters;
        h.lastUseMs = steadyMs();
    }
    std::mutex lock;
    mlt_position pos = -1000;
    int w = 0, h = 0;
    std::string rectKey;
    std::vector<Face> faces;
};

std::mutex gBeautyStateLock;

BeautyState* beautyState(mlt_filter filter) {
    mlt_properties p = MLT_FILTER_PROPERTIES(filter);
    std::lock_guard<std::mutex> g(gBeautyStateLock); // frames may arrive on several threads
    auto* s = static_cast<BeautyState*>(mlt_properties_get_data(p, "_zv_beauty", nullptr));
    if (!s) {
        s = new BeautyState();
        mlt_properties_set_data(
            p, "_zv_beauty", s, 0, [](void* v) { delete static_cast<BeautyState*>(v); }, nullptr);
    }
    return s;
}

// Detection is reused for this many frames on either side: faces move little between them and
// the detector costs far more than the rest of the effect.
constexpr int kReuseFrames = 6;

} // namespace

int beautyGetImage(mlt_frame frame, uint8_t** image, mlt_image_format* format, int* width, int* height, int writable) {
    auto filter = static_cast<mlt_filter>(mlt_frame_pop_service(frame));
    mlt_properties props = MLT_FILTER_PROPERTIES(filter);
    BeautyParams bp;
    bp.blur = std::clamp(mlt_properties_get_int(props, "blur"), 0, 100);
    bp.bright = std::clamp(mlt_properties_get_int(props, "bright"), 0, 100);
    bp.tone = std::clamp(mlt_properties_get_int(props, "tone"), 0, 100);
    bp.thin = std::clamp(mlt_properties_get_int(props, "thin"), -100, 100);
    bp.eye = std::clamp(mlt_properties_get_int(props, "eye"), -100, 100);
    if (bp.neutral())
        return mlt_frame_get_image(frame, image, format, width, height, writable);
    *format = mlt_image_rgba;
    int err = mlt_frame_get_image(frame, image, format, width, height, 1);
    if (err || *format != mlt_image_rgba || !*image)
        return err;
    const int w = *width, h = *height;
    // The landmark model loads in the background: without it the warps would silently be
    // missing from the first frames, so wait for a load in progress (bounded).
    if (bp.thin || bp.eye)
        faceModelWait(kModelWaitMs);
    BeautyState* st = beautyState(filter);
    std::vector<Face> faces;
    {
        std::lock_guard<std::mutex> g(st->lock);
        const mlt_position pos = mlt_frame_get_position(frame);
        const char* fr = mlt_properties_get(props, "face_rect");
        const std::string key = fr ? fr : "";
        if (st->w != w || st->h != h || key != st->rectKey || std::abs(pos - st->pos) > kReuseFrames ||
            (st->faces.size() && st->faces[0].pts.empty() && (bp.thin || bp.eye))) {
            if (!key.empty()) {
                float x = 0, y = 0, fw = 0, fh = 0;
                st->faces.clear();
                if (std::sscanf(key.c_str(), "%f,%f,%f,%f", &x, &y, &fw, &fh) == 4 && fw > 0 && fh > 0)
                    st->faces.push_back(Face{x * w, y * h, fw * w, fh * h, {}});
            } else {
                st->faces = detectFaces(*image, w, h);
            }
            fitLandmarks(*image, w, h, st->faces);
            st->pos = pos;
            st->w = w;
            st->h = h;
            st->rectKey = key;
        }
        faces = st->faces;
    }
    applyBeautyRgba(*image, w, h, faces, bp);
    return 0;
}

} // namespace zvfx
