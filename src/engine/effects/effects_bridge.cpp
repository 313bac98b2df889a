// The effect hooks the graph calls (see ../effects_bridge.h): each attaches the engine's effect
// services to a producer according to the stored settings. A filter that cannot be made is
// skipped: the picture or sound stays as it was.
#include "effects_bridge.h"

#include "effects/fx_beauty.h"
#include "effects/fx_look.h"
#include "effects/fx_services.h"
#include "services.h"

#include <mlt++/Mlt.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace {

bool attach(Mlt::Producer& producer, const char* id, void (*setup)(Mlt::Filter&, const void*), const void* ctx) {
    Mlt::Filter f(producer.get_profile(), id);
    if (!f.is_valid())
        return false;
    setup(f, ctx);
    return producer.attach(f) == 0;
}

std::string boxList(const std::vector<zv::engine::BoxRegion>& v) {
    std::string s;
    char buf[128];
    for (const auto& r : v) {
        std::snprintf(buf, sizeof buf, "%.6f,%.6f,%.6f,%.6f;", r.rect.left, r.rect.top, r.rect.right, r.rect.bottom);
        s += buf;
    }
    return s;
}

std::string zoomList(const std::vector<zv::engine::ZoomRegion>& v) {
    std::string s;
    char buf[192];
    for (const auto& z : v) {
        std::snprintf(buf, sizeof buf, "%lld,%lld,%.6f,%.6f,%.6f,%.6f;", (long long)z.startUs, (long long)z.durationUs,
                      z.rect.left, z.rect.top, z.rect.right, z.rect.bottom);
        s += buf;
    }
    return s;
}

struct Ctx {
    const zv::engine::MediaEffectSettings& s;
    int origin;
};

// Where time 0 of the medium lies in the producer: a playlist may start with a blank (the
// medium's offset in its layer).
int originOf(Mlt::Producer& producer, int32_t given) {
    if (given >= 0)
        return given;
    if (producer.type() == mlt_service_playlist_type) {
        Mlt::Playlist pl(reinterpret_cast<mlt_playlist>(producer.get_service()));
        for (int i = 0; i < pl.count(); ++i)
            if (!pl.is_blank(i))
                return pl.clip_start(i);
        return 0;
    }
    return producer.get_in();
}

// Zoom segments stay fractions of the cropped picture: only its orientation is undone.
std::vector<zv::engine::ZoomRegion> zoomsToSource(std::vector<zv::engine::ZoomRegion> v,
                                                  const zv::engine::MediaEffectSettings& s) {
    for (auto& z : v)
        z.rect = zv::engine::shownToSource(z.rect, s.angle, s.flip);
    return v;
}

// The region filters see the whole uncropped source: a box goes into the crop as shown, then back
// to the source's orientation.
std::vector<zv::engine::BoxRegion> boxesToSource(std::vector<zv::engine::BoxRegion> v,
                                                 const zv::engine::MediaEffectSettings& s) {
    for (auto& r : v)
        r.rect = zv::engine::shownToSource(zv::engine::within(s.clipRect, r.rect), s.angle, s.flip);
    return v;
}

} // namespace

namespace zv::engine {

FRect shownToSource(const FRect& r, int angle, int flip) {
    FRect o = r;
    switch (((angle % 360) + 360) % 360) {
    case 90: // the shown point (u, v) is the turned picture's (v, 1 - u)
        o = FRect{r.top, 1 - r.right, r.bottom, 1 - r.left};
        break;
    case 180:
        o = FRect{1 - r.right, 1 - r.bottom, 1 - r.left, 1 - r.top};
        break;
    case 270: // the shown point (u, v) is the turned picture's (1 - v, u)
        o = FRect{1 - r.bottom, r.left, 1 - r.top, r.right};
        break;
    default:
        break;
    }
    if (flip & 1)
        o = FRect{1 - o.right, o.top, 1 - o.left, o.bottom};
    if (flip & 2)
        o = FRect{o.left, 1 - o.bottom, o.right, 1 - o.top};
    return o;
}

FRect within(const FRect& outer, const FRect& inner) {
    const float w = outer.right - outer.left, h = outer.bottom - outer.top;
    if (w <= 0 || h <= 0)
        return inner; // no usable crop: the box stands for the whole picture
    return FRect{outer.left + inner.left * w, outer.top + inner.top * h, outer.left + inner.right * w,
                 outer.top + inner.bottom * h};
}

} // namespace zv::engine

void zvAttachMediaEffects(Mlt::Producer& producer, const zv::engine::MediaEffectSettings& s) {
    const Ctx ctx{s, originOf(producer, s.originFrame)};
    const bool beauty = s.beautyBlur || s.beautyBright || s.beautyTone || s.thinFace || s.bigEye;
    if (beauty)
        attach(
            producer, "zv_beauty",
            [](Mlt::Filter& f, const void* c) {
                const auto& s = static_cast<const Ctx*>(c)->s;
                f.set("blur", s.beautyBlur);
                f.set("bright", s.beautyBright);
                f.set("tone", s.beautyTone);
                f.set("thin", s.thinFace);
                f.set("eye", s.bigEye);
            },
            &ctx);
    if (!s.zooms.empty() || !s.mosaics.empty() || !s.delogos.empty())
        attach(
            producer, "zv_regions",
            [](Mlt::Filter& f, const void* c) {
                const auto* x = static_cast<const Ctx*>(c);
                f.set("mosaic", boxList(boxesToSource(x->s.mosaics, x->s)).c_str());
                f.set("delogo", boxList(boxesToSource(x->s.delogos, x->s)).c_str());
                f.set("zoom", zoomList(zoomsToSource(x->s.zooms, x->s)).c_str());
                f.set("origin", x->origin);
            },
            &ctx);
    if (s.contrast || s.saturation || s.bright || s.whiteBalance || s.sharp || s.vignette)
        attach(
            producer, "zv_colour",
            [](Mlt::Filter& f, const void* c) {
                const auto& s = static_cast<const Ctx*>(c)->s;
                f.set("contrast", s.contrast);
                f.set("saturation", s.saturation);
                f.set("brightness", s.bright);
                f.set("whitebalance", s.whiteBalance);
                f.set("sharpen", s.sharp);
                f.set("vignette", s.vignette);
            },
            &ctx);
    if (s.chromaKey.enable)
        attach(
            producer, "zv_chromakey",
            [](Mlt::Filter& f, const void* c) {
                const auto& k = static_cast<const Ctx*>(c)->s.chromaKey;
                f.set("r", k.r);
                f.set("g", k.g);
                f.set("b", k.b);
                f.set("lower", k.alphaLower);
                f.set("upper", k.alphaUpper);
                f.set("edge", k.edgeSize);
            },
            &ctx);
    if (!s.maskPath.empty())
        attach(
            producer, "zv_mask",
            [](Mlt::Filter& f, const void* c) { f.set("resource", static_cast<const Ctx*>(c)->s.maskPath.c_str()); },
            &ctx);
    if (!s.animation.configPath.empty() && s.animation.durationUs > 0)
        attach(
            producer, "zv_animation",
            [](Mlt::Filter& f, const void* c) {
                const auto* x = static_cast<const Ctx*>(c);
                const auto& a = x->s.animation;
                f.set("resource", a.configPath.c_str());
                f.set("end", a.endAnimation);
                f.set("start_us", (int64_t)a.startUs);
                f.set("duration_us", (int64_t)a.durationUs);
                f.set("span_us", (int64_t)x->s.spanUs);
                f.set("box_w", (double)(x->s.showRect.right - x->s.showRect.left));
                f.set("box_h", (double)(x->s.showRect.bottom - x->s.showRect.top));
                f.set("origin", x->origin);
            },
            &ctx);
}

void zvAttachBlurFill(Mlt::Producer& producer, const zv::engine::MediaEffectSettings& /*s*/) {
    attach(
        producer, "zv_blurfill", [](Mlt::Filter&, const void*) {}, nullptr);
}

namespace {

// A sound-only producer playing what `source` plays (the caller's, else a fresh one); null when
// it cannot be made.
std::unique_ptr<Mlt::Producer> soundOnly(Mlt::Producer& source, const zv::engine::AudioEffectSettings& s) {
    std::unique_ptr<Mlt::Producer> p;
    if (s.twinSource)
        p.reset(s.twinSource(source));
    if (p)
        return p;
    const char* service = source.get("mlt_service");
    const char* resource = source.get("resource");
    if (!service || !resource)
        return nullptr;
    const std::string spec = std::string(service) + ":" + resource;
    p = std::make_unique<Mlt::Producer>(source.get_profile(), nullptr, spec.c_str());
    if (!p->is_valid())
        return nullptr;
    p->set("video_index", -1);
    if (std::strcmp(service, "timewarp") == 0 && source.get_int("warp_pitch") == 0 && source.get_double("warp_speed") > 4)
        zv::engine::keepPitchOfWarpedSound(p->get_producer(), source.get_double("warp_speed")); // kept by filters
    else
        p->set("warp_pitch", source.get_int("warp_pitch"));
    p->set("length", source.get_length());
    return p;
}

// What the voice effect reads its clip's sound ahead from, to make up for its chain's delay: for a
// cut, its source's sound-only twin (a cut's frames are numbered as its source's); for a playlist, a
// copy of it on sound-only sources. Null when a clip cannot be copied.
mlt_producer soundTwin(Mlt::Producer& producer, const zv::engine::AudioEffectSettings& s) {
    if (producer.is_cut()) {
        std::unique_ptr<Mlt::Producer> p = soundOnly(producer.parent(), s);
        if (!p)
            return nullptr;
        mlt_properties_inc_ref(p->get_properties()); // the filter's reference
        return p->get_producer();
    }
    if (producer.type() != mlt_service_playlist_type)
        return nullptr;
    Mlt::Playlist src(reinterpret_cast<mlt_playlist>(producer.get_service()));
    std::unique_ptr<mlt_playlist_s, void (*)(mlt_playlist)> twin(mlt_playlist_new(producer.get_profile()),
                                                                &mlt_playlist_close);
    if (!twin)
        return nullptr;
    std::map<mlt_producer, std::unique_ptr<Mlt::Producer>> fresh; // by the original source
    for (int i = 0; i < src.count(); ++i) {
        std::unique_ptr<Mlt::ClipInfo> ci(src.clip_info(i));
        if (!ci)
            return nullptr;
        if (src.is_blank(i)) {
            mlt_playlist_blank(twin.get(), ci->frame_count - 1);
            continue;
        }
        auto& p = fresh[ci->producer->get_producer()];
        if (!p)
            p = soundOnly(*ci->producer, s);
        if (!p)
            return nullptr;
        mlt_playlist_append_io(twin.get(), p->get_producer(), ci->frame_in, ci->frame_out);
    }
    return MLT_PLAYLIST_PRODUCER(twin.release());
}

} // namespace

void zvAttachAudioEffects(Mlt::Producer& producer, const zv::engine::AudioEffectSettings& s) {
    if (s.voiceEffect <= 0 && s.noiseLevel <= 0)
        return;
    Mlt::Filter f(producer.get_profile(), "zv_audiofx");
    if (!f.is_valid())
        return;
    f.set("effect", s.voiceEffect);
    f.set("noise", s.noiseLevel);
    // past it the chain is freed: an export of many clips holds the chains of the few sounding
    f.set("last", producer.is_cut() ? producer.get_out() : producer.get_playtime() - 1);
    if (mlt_producer twin = soundTwin(producer, s))
        f.set("_zv_twin", twin, 0, (mlt_destructor)mlt_producer_close);
    producer.attach(f);
}

void zvAttachCaptionAnimation(Mlt::Producer& producer, const zv::engine::CaptionAnimationSettings& s) {
    if (s.motion <= 0 || s.durationUs <= 0)
        return;
    struct C {
        const zv::engine::CaptionAnimationSettings& s;
        int origin;
    } ctx{s, originOf(producer, s.originFrame)};
    attach(
        producer, "zv_caption_anim",
        [](Mlt::Filter& f, const void* c) {
            const auto* x = static_cast<const C*>(c);
            f.set("motion", x->s.motion);
            f.set("duration_us", (int64_t)x->s.durationUs);
            f.set("box_w", (double)(x->s.rect.right - x->s.rect.left));
            f.set("box_h", (double)(x->s.rect.bottom - x->s.rect.top));
            f.set("origin", x->origin);
        },
        &ctx);
}

Mlt::Filter* zvMakeFilterLayer(mlt_profile profile, const zv::engine::FilterLayerSettings& s) {
    zvfx::Look look;
    std::string why;
    if (s.path.empty() || !zvfx::loadLook(s.path, look, &why)) {
        std::fprintf(stderr, "zvengine: filter '%s' not usable: %s\n", s.path.c_str(), why.c_str());
        return nullptr;
    }
    if (!look.warning.empty())
        std::fprintf(stderr, "zvengine: %s\n", look.warning.c_str());
    auto* f = new Mlt::Filter(profile, "zv_look");
    if (!f->is_valid()) {
        delete f;
        return nullptr;
    }
    f->set("resource", s.path.c_str());
    return f;
}

Mlt::Transition* zvMakeShaderTransition(mlt_profile profile, const char* path) {
    // A broken package still gives our transition: it draws a dissolve and logs why.
    auto* t = new Mlt::Transition(profile, "zv_shader_transition");
    if (!t->is_valid()) {
        delete t;
        return nullptr;
    }
    t->set("resource", path ? path : "");
    return t;
}

int zvFaceModelInit(const char* path) {
    return zvfx::faceModelInit(path);
}

void zvFaceModelUninit() {
    zvfx::faceModelUninit();
}
