// Diagnostics outside the editor's list: a JSON description of a vv and an optional call trace.
#include "effects/fx_audio.h"
#include "media_ff.h"
#include "rdve_diag.h"
#include "scaler_cache.h"
#include "services.h"
#include "vv_model.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <nlohmann/json.hpp>

namespace zv::engine {

namespace {
// Describes a vv as JSON text, collects a text trace of calls, and passes on counters and switches
// of the engine. rdVEDiagDescribe walks the handles held by the vv under the model mutex, looks
// each one up and leaves out those that do not resolve, with mediaJson doing the nested part.
// traceCall appends lines to a shared text under its own mutex, and rdVEDiagTakeTrace hands that
// text out and empties it. Both texts are allocated with malloc and go back through rdVEDiagFree.
std::atomic<int> g_trace{-1}; // -1: not yet read from the environment
std::mutex g_traceMutex;
std::string g_traceText;
// Set only from the environment variable. Tracing switched on by rdVEDiagSetTrace alone fills the
// text but prints nothing to stderr.
bool g_traceStderr = false;

// The first call reads the environment and stores 0 or 1, so later changes to the variable have no
// effect. Unset, empty and exactly "0" mean off; any other value, even "00", means on.
bool traceOn() {
    int v = g_trace.load(std::memory_order_relaxed);
    if (v < 0) {
        const char* e = getenv("ZV_ENGINE_TRACE");
        v = (e && *e && strcmp(e, "0") != 0) ? 1 : 0;
        g_traceStderr = v == 1;
        g_trace.store(v);
    }
    return v > 0;
}

// Written through an integer because the form of %p differs between platforms. Even a 64-bit
// address needs only 18 characters and the terminator.
std::string hexHandle(const void* h) {
    char b[32];
    snprintf(b, sizeof b, "0x%llx", (unsigned long long)reinterpret_cast<uintptr_t>(h));
    return b;
}

// An array in the order left, top, right, bottom, not an object with named sides.
nlohmann::ordered_json rectJson(const FRect& r) { return {r.left, r.top, r.right, r.bottom}; }

// A type without a case of its own is reported as "none".
const char* transitionName(Transition::Type t) {
    switch (t) {
    case Transition::Dissolve: return "dissolve";
    case Transition::GrayImage: return "grayImage";
    case Transition::Shader: return "shader";
    default: return "none";
    }
}

// Keys appear in the order they are set here, as ordered_json keeps insertion order. `s` may be
// null, and then "drawn" is left out, because the timing can only be worked out against a scene.
nlohmann::ordered_json mediaJson(const Media& m, const Scene* s) {
    nlohmann::ordered_json j;
    j["handle"] = hexHandle(m.self);
    j["path"] = m.src.path;
    j["source"] = {{"isPicture", m.src.isPicture}, {"hasVideo", m.src.hasVideo}, {"hasAudio", m.src.hasAudio},
                   {"width", m.src.width},         {"height", m.src.height},     {"durationUs", m.src.durationUs},
                   {"fps", m.src.fps},             {"hasAlpha", m.src.hasAlpha}};
    j["bottomMost"] = m.bottomMost;
    // An unset range is written as null, so a reader can tell it from a range set to [0, 0]. Both
    // arms name the JSON type because the conditional operator needs a common one.
    j["timeLine"] = m.timelineSet ? nlohmann::ordered_json{m.tlStartUs, m.tlEndUs} : nlohmann::ordered_json(nullptr);
    j["cutTime"] = m.cutSet ? nlohmann::ordered_json{m.cutInUs, m.cutOutUs} : nlohmann::ordered_json(nullptr);
    if (s) {
        MediaTiming t = mediaTiming(m, *s);
        // The end is derived from start and span: a start of 1000000 with a span of 500000 gives
        // endUs 1500000.
        j["drawn"] = {{"startUs", t.startUs}, {"endUs", t.startUs + t.spanUs}, {"cutInUs", t.cutInUs},
                      {"cutOutUs", t.cutOutUs}};
    }
    j["speed"] = m.speed;
    j["repeat"] = m.repeat;
    j["showRect"] = m.showRectSet ? rectJson(m.showRect) : nlohmann::ordered_json(nullptr);
    j["clipRect"] = rectJson(m.clipRect);
    const MediaEffectSettings& f = m.fx;
    j["displayMode"] = f.displayMode;
    j["bkColor"] = f.bkColor;
    j["angle"] = f.angle;
    j["flip"] = f.flip;
    j["opacity"] = f.opacity;
    j["blendMode"] = f.blendMode;
    j["colour"] = {{"contrast", f.contrast},         {"saturation", f.saturation}, {"bright", f.bright},
                   {"whiteBalance", f.whiteBalance}, {"sharp", f.sharp},           {"vignette", f.vignette}};
    j["beauty"] = {{"blur", f.beautyBlur}, {"bright", f.beautyBright}, {"tone", f.beautyTone},
                   {"thinFace", f.thinFace}, {"bigEye", f.bigEye}};
    j["maskImg"] = f.maskPath;
    j["chromaKey"] = {{"enable", f.chromaKey.enable},         {"r", f.chromaKey.r},
                      {"g", f.chromaKey.g},                   {"b", f.chromaKey.b},
                      {"alphaLower", f.chromaKey.alphaLower}, {"alphaUpper", f.chromaKey.alphaUpper},
                      {"edgeSize", f.chromaKey.edgeSize}};
    j["animation"] = {{"config", f.animation.configPath},
                      {"endAnimation", f.animation.endAnimation},
                      {"startUs", f.animation.startUs},
                      {"durationUs", f.animation.durationUs}};
    j["audio"] = {{"factor", m.factor},         {"fadeInUs", m.fadeInUs}, {"fadeOutUs", m.fadeOutUs},
                  {"effect", m.audioEffect},    {"nsLevel", m.nsLevel}};
    auto regions = [](const std::vector<void*>& v, Kind k) {
        // Made an array explicitly, as a default JSON value is null and an empty list would be
        // written as null instead of [].
        nlohmann::ordered_json a = nlohmann::ordered_json::array();
        for (void* h : v) {
            auto r = lookupRegion(h, k);
            if (!r)
                continue;
            nlohmann::ordered_json e{{"handle", hexHandle(h)}, {"rect", rectJson(r->rect)}};
            // Only zoom entries carry times; mosaic and delogo entries have just the handle and
            // the rectangle.
            if (k == Kind::Zoom) {
                e["startUs"] = r->startUs;
                e["durationUs"] = r->durationUs;
            }
            a.push_back(e);
        }
        return a;
    };
    j["zooms"] = regions(m.zooms, Kind::Zoom);
    j["mosaics"] = regions(m.mosaics, Kind::Mosaic);
    j["deLogos"] = regions(m.delogos, Kind::DeLogo);
    return j;
}

} // namespace

// Takes a printf format and its arguments, which must match. When tracing is off it returns before
// any formatting, so a traced call then costs little more than reading an atomic.
void traceCall(const char* fn, const char* fmt, ...) {
    if (!traceOn())
        return;
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    // Longer text is cut to 1023 characters and still terminated. Formatting happens before the
    // lock is taken, so threads wait only for the append and the print.
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    std::lock_guard<std::mutex> lock(g_traceMutex);
    g_traceText += fn;
    if (*buf) {
        g_traceText += ' ';
        g_traceText += buf;
    }
    g_traceText += '\n';
    // Printed while the lock is held, so lines reach stderr in the same order as they enter the
    // text.
    if (g_traceStderr)
        fprintf(stderr, "zvengine: %s %s\n", fn, buf);
}

} // namespace zv::engine

using namespace zv::engine;

extern "C" {

// Returns null when initialisation fails, the handle names no vv or the allocation fails.
// Otherwise the caller owns the text.
char* rdVEDiagDescribe(RDVE_HANDLE vvh) {
    if (!ensureInit())
        return nullptr;
    // Held until the text is built, so the scenes, captions, audio and export settings are read
    // under one lock.
    std::lock_guard<std::recursive_mutex> lock(modelMutex());
    auto vv = lookupVV(vvh);
    if (!vv)
        return nullptr;
    nlohmann::ordered_json j;
    j["handle"] = hexHandle(vvh);
    j["width"] = vv->width;
    j["height"] = vv->height;
    j["displayRatio"] = vv->ratio;
    j["lengthUs"] = vvLengthUs(*vv);
    nlohmann::ordered_json scenes = nlohmann::ordered_json::array();
    // Entries follow the order of the vv's list, but an index can shift: if the second of three
    // scenes does not resolve, the third is written at index 1. The "handle" key is what
    // identifies an entry.
    for (void* h : vv->scenes) {
        auto s = lookupScene(h);
        if (!s)
            continue;
        nlohmann::ordered_json e;
        e["handle"] = hexHandle(h);
        e["kind"] = kindName(s->kind);
        e["added"] = s->added;
        e["startUs"] = s->startUs;
        e["endUs"] = s->endUs;
        e["status"] = s->status;
        // The key is missing when the path is empty, unlike the transition's "path" below, which
        // is written even then.
        if (!s->path.empty())
            e["path"] = s->path;
        e["transition"] = {{"type", transitionName(s->transition.type)},
                           {"path", s->transition.path},
                           {"durationUs", s->transition.durationUs},
                           {"mode", s->transition.mode}};
        nlohmann::ordered_json media = nlohmann::ordered_json::array();
        for (void* mh : s->media)
            if (auto m = lookupMedia(mh))
                media.push_back(mediaJson(*m, s.get()));
        e["media"] = media;
        scenes.push_back(e);
    }
    j["scenes"] = scenes;
    nlohmann::ordered_json caps = nlohmann::ordered_json::array();
    for (void* h : vv->captions) {
        auto c = lookupCaption(h);
        if (!c)
            continue;
        // Each inner pair starts with a string, so the library turns the list into one object
        // rather than an array of arrays.
        caps.push_back({{"handle", hexHandle(h)},
                        {"path", c->src.path},
                        {"added", c->added},
                        {"level", c->level},
                        {"startUs", c->startUs},
                        {"endUs", c->endUs},
                        {"rect", rectJson(c->rect)},
                        {"status", c->status},
                        {"angle", c->angle},
                        {"animation", c->motion},
                        {"animationUs", c->motionUs}});
    }
    j["captions"] = caps;
    nlohmann::ordered_json auds = nlohmann::ordered_json::array();
    for (void* h : vv->audios) {
        auto a = lookupAudio(h);
        if (!a)
            continue;
        auds.push_back({{"handle", hexHandle(h)},
                        {"path", a->src.path},
                        {"cutInUs", a->cutInUs},
                        {"cutOutUs", a->cutOutUs},
                        {"startUs", a->startUs},
                        {"endUs", a->endUs},
                        {"speed", a->speed},
                        {"factor", a->factor},
                        {"fadeInUs", a->fadeInUs},
                        {"fadeOutUs", a->fadeOutUs},
                        {"effect", a->effect},
                        {"nsLevel", a->nsLevel}});
    }
    j["audioMedias"] = auds;
    const ExportSettings& o = vv->out;
    j["export"] = {{"outPath", o.outPath},       {"container", o.container}, {"videoCodec", o.videoCodec},
                   {"audioCodec", o.audioCodec}, {"fps", o.fps},             {"videoKbps", o.videoKbps},
                   {"audioChannels", o.audioChannels}, {"audioRate", o.audioRate}, {"audioKbps", o.audioKbps}};
    std::string text = j.dump(1);
    // One byte more than the text for the terminator: 10 characters take 11 bytes. It must be
    // malloc, because rdVEDiagFree releases it with free.
    char* out = static_cast<char*>(malloc(text.size() + 1));
    if (out)
        memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

// Null is accepted, as free ignores it, so a failed result can be passed on unchecked.
void rdVEDiagFree(void* text) { free(text); }

// The environment must be read before the store: once -1 is overwritten, traceOn never looks at it
// again and g_traceStderr would stay false. With ZV_ENGINE_TRACE=1, switching off and on again
// therefore still prints to stderr.
void rdVEDiagSetTrace(int32_t enable) {
    traceOn(); // read the environment once
    g_trace.store(enable ? 1 : 0);
}

// Copying and clearing happen under one lock, so no line added by another thread falls between
// them. With nothing traced the result is an empty string, not null.
char* rdVEDiagTakeTrace(void) {
    std::lock_guard<std::mutex> lock(g_traceMutex);
    char* out = static_cast<char*>(malloc(g_traceText.size() + 1));
    if (out)
        memcpy(out, g_traceText.c_str(), g_traceText.size() + 1);
    g_traceText.clear();
    return out;
}

int64_t rdVEDiagLiveHandles(void) { return int64_t(Registry::instance().liveCount()); }

int64_t rdVEDiagLiveScalers(void) { return zv::engine::liveScalers(); }
int64_t rdVEDiagScalersMade(void) { return zv::engine::scalersMade(); }

int64_t rdVEDiagOpenDecoders(void) { return zv::engine::openDecoders(); }
int64_t rdVEDiagDecoderThreads(void) { return zv::engine::decoderThreadsInUse(); }
void rdVEDiagSetDecoderIdleMs(int32_t ms) { zv::engine::setDecoderIdleMs(ms); }
int64_t rdVEDiagSoundReadersOpened(void) {
    return zv::engine::soundReadersOpened();
}
int64_t rdVEDiagPictureBuffersMade(void) {
    return zv::engine::ff::pictureBuffersMade();
}
int64_t rdVEDiagCodecsOpened(void) {
    return zv::engine::ff::decodersOpened();
}
void rdVEDiagPictureMemory(int64_t* held, int64_t* idle) {
    // The counts go into locals first because pictureMemory needs both, while the caller may pass
    // null for either one.
    int64_t h = 0, i = 0;
    zv::engine::ff::pictureMemory(h, i);
    if (held)
        *held = h;
    if (idle)
        *idle = i;
}

int64_t rdVEDiagSourcesOpened(void) {
    return zv::engine::graphSourcesOpened();
}
int64_t rdVEDiagItemsMade(void) {
    return zv::engine::graphItemsMade();
}
int64_t rdVEDiagPlaylistsMade(void) {
    return zv::engine::graphPlaylistsMade();
}
int64_t rdVEDiagCaptionRowsMade(void) {
    return zv::engine::graphCaptionRowsMade();
}
void rdVEDiagSetCaptionRows(int32_t enable) {
    // Any non-zero value counts as on, so 2 and -1 act like 1.
    zv::engine::setCaptionRows(enable != 0);
}
int64_t rdVEDiagAudioGraphsBuilt(void) {
    return zvfx::AudioFxChain::graphsBuilt();
}
int64_t rdVEDiagAudioGraphsLive(void) {
    return zvfx::AudioFxChain::graphsLive();
}
int64_t rdVEDiagTakeAudioGraphsPeak(void) {
    return zvfx::AudioFxChain::takeGraphsPeak();
}

} // extern "C"
