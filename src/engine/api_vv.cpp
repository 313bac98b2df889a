// The C functions of the virtual video, its scenes, media, regions, filters, overlays,
// transitions, audio media and captions. They only edit the
// model (vv_model.h); the MLT graph is built from it when an export (or the preview) starts.
#include "preview.h"
#include "rdve.h"
#include "rdve_caption.h"
#include "services.h"
#include "vv_model.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <sys/stat.h>

using namespace zv::engine;

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;
// Every handle given to callers is registered here, and the lookup functions turn a handle back
// into its object.
Registry& reg() { return Registry::instance(); }

// Initialises the engine before taking the model lock, and returns ret from the calling function
// if that fails. It expands to several statements and declares lock_ in the caller's scope, so the
// lock lasts until that function returns; it cannot be the body of an unbraced if.
#define ZV_INIT_OR(ret)                                                                                               \
    if (!ensureInit())                                                                                                \
        return ret;                                                                                                   \
    Lock lock_(modelMutex())

// Every change that reaches the graph bumps the owning vv's version, before (the object may
// leave the vv) and after (it may have joined one); both under the lock.
struct Touch {
    // The handle is kept rather than an object, so the second touch looks at whatever the handle
    // belongs to by then.
    const void* h;
    explicit Touch(const void* handle) : h(handle) { touchOwner(h); }
    ~Touch() { touchOwner(h); }
};
// The lock is declared before the touch, and locals are destroyed in reverse order, so the closing
// touch still runs under the lock. Both touches happen even when the function returns an error,
// which is why setters that may change nothing go through editObject() instead.
#define ZV_EDIT_OR(ret, handle)                                                                                       \
    ZV_INIT_OR(ret);                                                                                                  \
    Touch touch_(handle)

// Copies the edges as they are, without ordering or clamping them.
inline FRect toF(SLIDE_RECT r) { return FRect{r.left, r.top, r.right, r.bottom}; }
// Refuses NaN and infinity alone; a rectangle with swapped edges or edges outside the picture
// passes.
inline bool finiteRect(SLIDE_RECT r) {
    return std::isfinite(r.left) && std::isfinite(r.top) && std::isfinite(r.right) && std::isfinite(r.bottom);
}
// Start may be 0 but the end must lie after it: 0 to 1 passes, while 0 to 0 and -1 to 5 fail.
inline bool validSpan(int64_t s, int64_t e) { return s >= 0 && e > s; }

// Frees a region handle.
void freeRegion(void* h) { reg().removeAny(h); }

// Frees a medium and its regions, detaching it from its scene.
void freeMedia(void* h) {
    // An unknown handle, or one already freed, is ignored.
    auto m = lookupMedia(h);
    if (!m)
        return;
    // Regions go first, since the medium's lists are where their handles are kept.
    for (auto* list : {&m->zooms, &m->mosaics, &m->delogos})
        for (void* r : *list)
            freeRegion(r);
    // The handle is taken out of the scene's list, or the scene would go on naming a medium that
    // no longer exists. A medium without a scene skips this.
    if (auto s = lookupScene(m->scene)) {
        auto& v = s->media;
        v.erase(std::remove(v.begin(), v.end(), h), v.end());
    }
    reg().remove(h, Kind::Media);
}

// Frees a scene of whatever kind with its media, and takes it out of its virtual video if it has
// one.
void freeScene(void* h) {
    auto s = lookupScene(h);
    if (!s)
        return;
    // Iterates over a copy because freeMedia() erases each handle from s->media as it goes.
    std::vector<void*> media = s->media;
    for (void* m : media)
        freeMedia(m);
    if (auto vv = lookupVV(s->vv)) {
        auto& v = vv->scenes;
        v.erase(std::remove(v.begin(), v.end(), h), v.end());
    }
    // A scene is registered as Scene, PipScene, Filter or Overlay, so the removal does not name
    // one kind.
    reg().removeAny(h);
}

// Takes the audio medium out of its virtual video's list before dropping the handle.
void freeAudio(void* h) {
    auto a = lookupAudio(h);
    if (!a)
        return;
    if (auto vv = lookupVV(a->vv)) {
        auto& v = vv->audios;
        v.erase(std::remove(v.begin(), v.end(), h), v.end());
    }
    reg().remove(h, Kind::Audio);
}

void freeCaption(void* h) {
    auto c = lookupCaption(h);
    if (!c)
        return;
    // Painted captions alone carry a key; for those made from a file it is empty and there is
    // nothing to release.
    if (!c->paintedKey.empty())
        releasePaintedCaption(c->paintedKey);
    if (auto vv = lookupVV(c->vv)) {
        auto& v = vv->captions;
        v.erase(std::remove(v.begin(), v.end(), h), v.end());
    }
    reg().remove(h, Kind::Caption);
}

// A medium with no scene counts as main until it joins one. Of the scene kinds only Scene counts
// as main, so media of a picture-in-picture scene do not.
bool isMainScene(const Media& m) {
    auto s = lookupScene(m.scene);
    return !s || s->kind == Kind::Scene;
}

// Keeps the bridge's copy of the placement and context values in step with the medium.
void syncFx(Media& m) {
    // Must run after each change to the placement, the speed, the regions or the owning scene,
    // because the bridge reads this copy. Settings stored directly in fx, such as the colours, are
    // left as they are.
    m.fx.showRect = m.showRect;
    m.fx.clipRect = m.clipRect;
    m.fx.speed = m.speed;
    m.fx.isPicture = m.src.isPicture;
    // Derived from the scene, so moving a medium to another scene calls for a new sync even if
    // nothing else changed.
    m.fx.mainTrack = isMainScene(m);
    // The region lists are rebuilt from the handles rather than patched, so a handle that no
    // longer resolves drops out. Zooms carry a time span, while mosaics and logo boxes carry just
    // an id and a rectangle.
    m.fx.zooms.clear();
    m.fx.mosaics.clear();
    m.fx.delogos.clear();
    for (void* h : m.zooms)
        if (auto r = lookupRegion(h, Kind::Zoom))
            m.fx.zooms.push_back(ZoomRegion{r->id, r->startUs, r->durationUs, r->rect});
    for (void* h : m.mosaics)
        if (auto r = lookupRegion(h, Kind::Mosaic))
            m.fx.mosaics.push_back(BoxRegion{r->id, r->rect});
    for (void* h : m.delogos)
        if (auto r = lookupRegion(h, Kind::DeLogo))
            m.fx.delogos.push_back(BoxRegion{r->id, r->rect});
}

// Makes a registered scene that belongs to no virtual video yet; the caller links it. Returns null
// if the registry gives no handle.
std::shared_ptr<Scene> newScene(Kind kind, int64_t s, int64_t e) {
    auto sc = std::make_shared<Scene>();
    sc->kind = kind;
    sc->startUs = s;
    sc->endUs = e;
    sc->createSeq = nextSequence();
    sc->self = reg().add(kind, sc);
    return sc->self ? sc : nullptr;
}

// What a path's file holds, read before the model lock is taken (probing takes time; the cache
// makes a file read before cost nothing).
struct Probed {
    // Filled by openSource(); to be used only when ok is true.
    SourceInfo info;
    bool ok = false;
    // A null or empty path leaves ok false without opening anything. Callers construct this object
    // before the locking macro, and that order is what keeps the slow read outside the lock.
    explicit Probed(const char* path) { ok = path && *path && openSource(path, info); }
};

// Makes a medium without a scene from a probed file. Null is returned for a file that could not be
// read, one with neither video, picture nor audio, or when no handle is given.
std::shared_ptr<Media> newMedia(const Probed& p) {
    if (!p.ok)
        return nullptr;
    auto m = std::make_shared<Media>();
    m->src = p.info;
    if (!m->src.hasVideo && !m->src.isPicture && !m->src.hasAudio)
        return nullptr;
    m->self = reg().add(Kind::Media, m);
    if (!m->self)
        return nullptr;
    // With no scene set yet this marks the medium as main track, so a caller that puts it in a
    // scene has to sync again.
    syncFx(*m);
    return m;
}

// Region helpers --------------------------------------------------------------------------------
std::vector<void*>* regionList(Media& m, Kind k) {
    // Every kind other than Zoom and Mosaic gives the DeLogo list, so callers must pass one of
    // these three.
    return k == Kind::Zoom ? &m.zooms : k == Kind::Mosaic ? &m.mosaics : &m.delogos;
}

// Shared by the three add functions. The time span is checked for zooms alone; the other kinds
// pass 0 and 0.
RDVE_REGION addRegion(RDVE_MEDIA mh, Kind k, int64_t start, int64_t dur, SLIDE_RECT rect) {
    ZV_EDIT_OR(nullptr, mh);
    auto m = lookupMedia(mh);
    if (!m || !finiteRect(rect))
        return nullptr;
    if (k == Kind::Zoom && (start < 0 || dur <= 0))
        return nullptr;
    auto r = std::make_shared<Region>();
    r->kind = k;
    // The owner is remembered so that updates and deletes can refuse a region sent with another
    // medium.
    r->media = mh;
    r->id = nextSequence();
    r->startUs = start;
    r->durationUs = dur;
    r->rect = toF(rect);
    // Registered before it is listed, so a failure here leaves the medium's list untouched.
    r->self = reg().add(k, r);
    if (!r->self)
        return nullptr;
    regionList(*m, k)->push_back(r->self);
    syncFx(*m);
    return r->self;
}

// Takes the lock without a Touch: store() reports whether a value really changed, and settle()
// receives that result with the medium's handle. Repeating the same rectangle is therefore not
// treated as an edit.
int32_t updateRegion(RDVE_MEDIA mh, RDVE_REGION rh, Kind k, int64_t start, int64_t dur, SLIDE_RECT rect) {
    ZV_INIT_OR(RDVE_E_STATE);
    auto m = lookupMedia(mh);
    auto r = lookupRegion(rh, k);
    if (!m || !r || r->media != mh)
        return RDVE_E_HANDLE; // old regions sent with a new medium
    if (!finiteRect(rect))
        return RDVE_E_ARG;
    if (k == Kind::Zoom && (start < 0 || dur <= 0))
        return RDVE_E_ARG;
    // Boxes write the rectangle alone, so the placeholder times passed for them are not stored.
    const int32_t rc = k == Kind::Zoom ? store(std::tie(r->startUs, r->durationUs, r->rect), start, dur, toF(rect))
                                       : store(std::tie(r->rect), toF(rect));
    if (rc == RDVE_OK)
        syncFx(*m);
    return settle(mh, rc);
}

// Unlinks the region and frees it, then rebuilds the bridge's copy. The region must be of kind k
// and belong to this medium.
int32_t deleteRegion(RDVE_MEDIA mh, RDVE_REGION rh, Kind k) {
    ZV_EDIT_OR(RDVE_E_STATE, mh);
    auto m = lookupMedia(mh);
    auto r = lookupRegion(rh, k);
    if (!m || !r || r->media != mh)
        return RDVE_E_HANDLE;
    auto* v = regionList(*m, k);
    // Taken out of the list before it is freed, so the list never holds a freed handle.
    v->erase(std::remove(v->begin(), v->end(), rh), v->end());
    freeRegion(rh);
    syncFx(*m);
    return RDVE_OK;
}

// Frees all regions of one kind; clearing an empty list succeeds too.
int32_t clearRegions(RDVE_MEDIA mh, Kind k) {
    ZV_EDIT_OR(RDVE_E_STATE, mh);
    auto m = lookupMedia(mh);
    if (!m)
        return RDVE_E_HANDLE;
    // freeRegion() does not alter the list, so it can be walked directly and emptied afterwards.
    auto* v = regionList(*m, k);
    for (void* r : *v)
        freeRegion(r);
    v->clear();
    syncFx(*m);
    return RDVE_OK;
}

// A medium and an audio medium take the same sound codes: unknown voice codes mean none,
// noise levels are clamped to what the audio page offers.
int32_t voiceCode(int32_t code) { return (code >= 0 && code <= 16) ? code : 0; }
// Clamping suits a scale, so level 7 becomes 4 and -2 becomes 0. Voice codes are not a scale: 17
// becomes 0 rather than 16, which would pick a different voice.
int32_t noiseLevel(int32_t level) { return std::clamp(level, 0, 4); }
// Play speeds the engine takes, for media and audio media alike.
bool usableSpeed(double speed) { return std::isfinite(speed) && speed >= 0.05 && speed <= 20; }

// Setter helpers: fn gives an error, or what store() gave (kUnchanged leaves the revision as it is).
template <class F> int32_t withMedia(RDVE_MEDIA h, F fn) {
    // editObject() resolves the handle and runs the lambda on the medium. The bridge's copy is
    // renewed when fn returns RDVE_OK, which means a change; errors and unchanged values skip it.
    return editObject(lookupMedia, h, [&](Media& m) {
        const int32_t rc = fn(m);
        if (rc == RDVE_OK)
            syncFx(m);
        return rc;
    });
}

// These objects have no bridge copy to renew, so fn is passed straight to editObject().
template <class F> int32_t withAudio(RDVE_AUDIO h, F fn) { return editObject(lookupAudio, h, fn); }
template <class F> int32_t withScene(RDVE_SCENE h, F fn) { return editObject(lookupScene, h, fn); }
template <class F> int32_t withVV(RDVE_HANDLE h, F fn) { return editObject(lookupVV, h, fn); }

// Caption calls take the vv first; the caption must belong to it.
template <class F> int32_t withCaption(RDVE_HANDLE vvh, RDVE_CAPTION ch, F fn) {
    // Both tests give the handle error: a caption of another virtual video, and a virtual video
    // that no longer resolves.
    return editObject(lookupCaption, ch, [&](Caption& c) {
        if (c.vv != vvh || !lookupVV(vvh))
            return RDVE_E_HANDLE;
        return fn(c);
    });
}

// Transition calls take the vv first; a scene in a vv must be in that one.
template <class F> int32_t withTransition(RDVE_HANDLE vvh, RDVE_SCENE sh, F fn) {
    // A scene not yet added has no vv, so its transition can be set beforehand.
    return editObject(lookupScene, sh, [&](Scene& s) {
        if ((s.vv && s.vv != vvh) || !lookupVV(vvh))
            return RDVE_E_HANDLE;
        return fn(s.transition);
    });
}

// Out-of-range values are pulled to the nearer end, not refused: 150 within -100 to 100 becomes
// 100.
int32_t colourValue(int32_t v, int32_t lo, int32_t hi) { return std::clamp(v, lo, hi); }

// Gives a made caption its times and place and a handle in its vv; null when no handle is left.
RDVE_CAPTION addCaption(VirtualVideo& vv, RDVE_HANDLE vvh, const std::shared_ptr<Caption>& c, int64_t s, int64_t e,
                        SLIDE_RECT rect) {
    // The owner is set before registration, as withCaption() and freeCaption() depend on it.
    c->vv = vvh;
    c->startUs = s;
    c->endUs = e;
    c->rect = toF(rect);
    c->self = reg().add(Kind::Caption, c);
    if (!c->self)
        return nullptr;
    // Listed from creation, not from rdVEAddCaption(), so destroying or clearing the virtual video
    // also frees captions that were never added.
    vv.captions.push_back(c->self);
    return c->self;
}
} // namespace

extern "C" {

// ---- 2.1 Virtual video -------------------------------------------------------------------------
RDVE_HANDLE rdVEVirtualVideoCreate(void) {
    // The handle is returned as the registry gave it, so callers should expect null here as well
    // as after a failed initialisation.
    ZV_INIT_OR(nullptr);
    traceCall("rdVEVirtualVideoCreate", "");
    auto vv = std::make_shared<VirtualVideo>();
    vv->self = reg().add(Kind::VirtualVideo, vv);
    return vv->self;
}

int32_t rdVEEditStopInternal(RDVE_HANDLE vv); // export.cpp: aborts a running encode

// Tears down in a fixed order: preview, running encode, then scenes, captions and audio, and the
// virtual video itself last. The handles of everything it contained stop resolving too.
int32_t rdVEVirtualVideoDestory(RDVE_HANDLE vvh) {
    if (!vvh)
        return RDVE_E_HANDLE; // NULL is harmless (6.103)
    previewRelease(vvh); // first, without the model lock: the preview's worker may be waiting for it
    ZV_INIT_OR(RDVE_E_STATE);
    traceCall("rdVEVirtualVideoDestory", "%p", vvh);
    auto vv = lookupVV(vvh);
    if (!vv)
        return RDVE_E_HANDLE;
    // Cleared before the encode is stopped, so stopping it finds no callback to run.
    vv->finishFn = nullptr;
    // Called with the model lock held; the mutex is recursive, so this thread may take it again
    // inside.
    rdVEEditStopInternal(vvh);
    // Each loop walks a copy, because the free functions erase from the list being emptied.
    for (void* s : std::vector<void*>(vv->scenes))
        freeScene(s);
    for (void* c : std::vector<void*>(vv->captions))
        freeCaption(c);
    for (void* a : std::vector<void*>(vv->audios))
        freeAudio(a);
    // Must come last: freeScene(), freeCaption() and freeAudio() look the virtual video up to
    // detach themselves.
    reg().remove(vvh, Kind::VirtualVideo);
    return RDVE_OK;
}

// Sizes from 2 to 16384 are taken. The or of both numbers has its lowest bit set if either is odd,
// so 1920 by 1080 passes and 1921 by 1080 is refused.
int32_t rdVESetFrameSize(RDVE_HANDLE vvh, int32_t width, int32_t height) {
    traceCall("rdVESetFrameSize", "%p %d %d", vvh, width, height);
    return withVV(vvh, [&](VirtualVideo& vv) {
        // 4:2:0 pictures (the preview's and every encoder's) need even sizes: an odd one is refused
        // here rather than rounded by the preview and refused by the export
        if (width <= 0 || height <= 0 || width > 16384 || height > 16384 || ((width | height) & 1))
            return RDVE_E_ARG;
        return store(std::tie(vv.width, vv.height), width, height);
    });
}

// Refuses zero, negative, infinite and NaN ratios, and sets no upper limit.
int32_t rdVESetDisplayRatio(RDVE_HANDLE vvh, float ratio) {
    traceCall("rdVESetDisplayRatio", "%p %f", vvh, ratio);
    return withVV(vvh, [&](VirtualVideo& vv) {
        if (!std::isfinite(ratio) || ratio <= 0)
            return RDVE_E_ARG;
        return store(std::tie(vv.ratio), ratio);
    });
}

// Binds a scene to a virtual video and marks it added. Adding it again succeeds without changing
// its place, but a scene bound to another virtual video is refused.
int32_t rdVEAddScene(RDVE_HANDLE vvh, RDVE_SCENE sh) {
    ZV_EDIT_OR(RDVE_E_STATE, vvh);
    traceCall("rdVEAddScene", "%p %p", vvh, sh);
    auto vv = lookupVV(vvh);
    auto s = lookupScene(sh);
    if (!vv || !s)
        return RDVE_E_HANDLE;
    if (s->vv && s->vv != vvh)
        return RDVE_E_STATE; // bound to another vv
    if (s->added)
        return RDVE_OK;
    s->vv = vvh;
    // Filter and overlay scenes are put in the list when they are made, so the search keeps them
    // from being listed twice.
    if (std::find(vv->scenes.begin(), vv->scenes.end(), sh) == vv->scenes.end())
        vv->scenes.push_back(sh);
    s->added = true;
    // Numbers the order of adding, which can differ from createSeq, the order of creation.
    s->addSeq = nextSequence();
    touchOwner(sh);
    // Each medium is synced again and touched now that its scene belongs to a virtual video.
    for (void* m : s->media)
        if (auto mm = lookupMedia(m)) {
            syncFx(*mm);
            touchOwner(m);
        }
    return RDVE_OK;
}

// Frees the scenes rather than unbinding them, so their handles and those of their media stop
// resolving. Filters and overlays go as well, because they share this list.
int32_t rdVEClearScenes(RDVE_HANDLE vvh) {
    ZV_EDIT_OR(RDVE_E_STATE, vvh);
    traceCall("rdVEClearScenes", "%p", vvh);
    auto vv = lookupVV(vvh);
    if (!vv)
        return RDVE_E_HANDLE;
    for (void* s : std::vector<void*>(vv->scenes))
        freeScene(s);
    vv->scenes.clear();
    return RDVE_OK;
}

// Frees every caption made for this virtual video, including those created but never added.
int32_t rdVEClearCaptions(RDVE_HANDLE vvh) {
    ZV_EDIT_OR(RDVE_E_STATE, vvh);
    traceCall("rdVEClearCaptions", "%p", vvh);
    auto vv = lookupVV(vvh);
    if (!vv)
        return RDVE_E_HANDLE;
    for (void* c : std::vector<void*>(vv->captions))
        freeCaption(c);
    vv->captions.clear();
    return RDVE_OK;
}

// Frees every audio medium of this virtual video; handles the caller still holds no longer
// resolve.
int32_t rdVEClearAudioMedias(RDVE_HANDLE vvh) {
    ZV_EDIT_OR(RDVE_E_STATE, vvh);
    traceCall("rdVEClearAudioMedias", "%p", vvh);
    auto vv = lookupVV(vvh);
    if (!vv)
        return RDVE_E_HANDLE;
    for (void* a : std::vector<void*>(vv->audios))
        freeAudio(a);
    vv->audios.clear();
    return RDVE_OK;
}

// ---- 2.2 Scenes --------------------------------------------------------------------------------
RDVE_SCENE rdVECreateScene(int64_t startUs, int64_t endUs) {
    // The scene belongs to no virtual video until rdVEAddScene(). Until then destroying a virtual
    // video does not free it, and rdVEDeleteScene() is the way to release it.
    ZV_INIT_OR(nullptr);
    traceCall("rdVECreateScene", "%lld %lld", (long long)startUs, (long long)endUs);
    if (!validSpan(startUs, endUs))
        return nullptr;
    auto s = newScene(Kind::Scene, startUs, endUs);
    return s ? s->self : nullptr;
}

// Differs from rdVECreateScene() by its kind alone, which makes syncFx() mark its media as not on
// the main track.
RDVE_SCENE rdVECreatePIPScene(int64_t startUs, int64_t endUs) {
    ZV_INIT_OR(nullptr);
    traceCall("rdVECreatePIPScene", "%lld %lld", (long long)startUs, (long long)endUs);
    if (!validSpan(startUs, endUs))
        return nullptr;
    auto s = newScene(Kind::PipScene, startUs, endUs);
    return s ? s->self : nullptr;
}

int32_t rdVEDeleteScene(RDVE_SCENE sh) {
    // The opening touch reaches the virtual video while the scene still names it; by the closing
    // one the scene is gone.
    ZV_EDIT_OR(RDVE_E_STATE, sh);
    traceCall("rdVEDeleteScene", "%p", sh);
    if (!lookupScene(sh))
        return RDVE_E_HANDLE;
    freeScene(sh);
    return RDVE_OK;
}

// Both ends are stored together after the check, so a refused span leaves the old one whole.
int32_t rdVEUpdateSceneTimeline(RDVE_SCENE sh, int64_t startUs, int64_t endUs) {
    traceCall("rdVEUpdateSceneTimeline", "%p %lld %lld", sh, (long long)startUs, (long long)endUs);
    return withScene(sh, [&](Scene& s) {
        if (!validSpan(startUs, endUs))
            return RDVE_E_ARG;
        return store(std::tie(s.startUs, s.endUs), startUs, endUs);
    });
}

int32_t rdVESetSceneStatus(RDVE_SCENE sh, int32_t status) {
    traceCall("rdVESetSceneStatus", "%p %d", sh, status);
    // Any nonzero status is stored as 1, so 1 followed by 5 is no change.
    return withScene(sh, [&](Scene& s) { return store(std::tie(s.status), status ? 1 : 0); });
}

// ---- 2.3 Media in a scene ------------------------------------------------------------------------
RDVE_MEDIA rdVESceneAddMedia(RDVE_SCENE sh, const char* path) {
    // Must stay above the macro, so the file is read before the model lock is taken.
    Probed probed(path);
    ZV_EDIT_OR(nullptr, sh);
    traceCall("rdVESceneAddMedia", "%p %s", sh, path ? path : "(null)");
    auto s = lookupScene(sh);
    // Filter and overlay scenes carry their own file path and take no media.
    if (!s || s->kind == Kind::Filter || s->kind == Kind::Overlay)
        return nullptr;
    auto m = newMedia(probed);
    if (!m)
        return nullptr;
    m->scene = sh;
    s->media.push_back(m->self);
    // newMedia() synced while there was no scene and so marked the medium as main track; this
    // second sync corrects that for a picture-in-picture scene.
    syncFx(*m);
    return m->self;
}

// Makes a medium outside any scene. It is attached later with rdVESceneAddMediaHandle(), or
// released with rdVESceneDeleteMedia().
RDVE_MEDIA rdVESceneCreateMedia(const char* path) {
    Probed probed(path);
    ZV_INIT_OR(nullptr);
    traceCall("rdVESceneCreateMedia", "%s", path ? path : "(null)");
    auto m = newMedia(probed);
    return m ? m->self : nullptr;
}

int32_t rdVESceneAddMediaHandle(RDVE_SCENE sh, RDVE_MEDIA mh) {
    // Touching the medium rather than the scene covers both sides of a move: the first touch
    // reaches the old owner, the second the new one.
    ZV_EDIT_OR(RDVE_E_STATE, mh);
    traceCall("rdVESceneAddMediaHandle", "%p %p", sh, mh);
    auto s = lookupScene(sh);
    auto m = lookupMedia(mh);
    if (!s || !m || s->kind == Kind::Filter || s->kind == Kind::Overlay)
        return RDVE_E_HANDLE;
    // Already there: its position in the scene's list is kept.
    if (m->scene == sh)
        return RDVE_OK;
    // Leaves the old scene first, so a medium is never listed in two scenes.
    if (auto old = lookupScene(m->scene)) {
        auto& v = old->media;
        v.erase(std::remove(v.begin(), v.end(), mh), v.end());
    }
    m->scene = sh;
    s->media.push_back(mh);
    syncFx(*m);
    return RDVE_OK;
}

// Also releases a medium that never joined a scene.
int32_t rdVESceneDeleteMedia(RDVE_MEDIA mh) {
    ZV_EDIT_OR(RDVE_E_STATE, mh);
    traceCall("rdVESceneDeleteMedia", "%p", mh);
    if (!lookupMedia(mh))
        return RDVE_E_HANDLE;
    freeMedia(mh);
    return RDVE_OK;
}

int32_t rdSetMediaScenceBottomMost(RDVE_SCENE sh, RDVE_MEDIA mh) {
    ZV_EDIT_OR(RDVE_E_STATE, sh);
    traceCall("rdSetMediaScenceBottomMost", "%p %p", sh, mh);
    auto s = lookupScene(sh);
    auto m = lookupMedia(mh);
    if (!s || !m || m->scene != sh)
        return RDVE_E_HANDLE;
    // Moves the medium to the front and keeps the order of the rest: with a, b, c in the list,
    // choosing c gives c, a, b.
    auto& v = s->media;
    v.erase(std::remove(v.begin(), v.end(), mh), v.end());
    v.insert(v.begin(), mh);
    m->bottomMost = true;
    touchOwner(mh);
    return RDVE_OK;
}

// ---- 2.3 Media setters ---------------------------------------------------------------------------
int32_t rdVESetMediaShowRect(RDVE_MEDIA h, SLIDE_RECT rect) {
    traceCall("rdVESetMediaShowRect", "%p %f %f %f %f", h, rect.left, rect.top, rect.right, rect.bottom);
    return withMedia(h, [&](Media& m) {
        if (!finiteRect(rect))
            return RDVE_E_ARG;
        // The flag is stored with the rectangle, so the first call counts as a change even if the
        // rectangle equals the default.
        return store(std::tie(m.showRect, m.showRectSet), toF(rect), true);
    });
}

// Edges are checked for being finite and nothing more; values outside the picture are stored as
// given.
int32_t rdVESetMediaClip(RDVE_MEDIA h, SLIDE_RECT crop) {
    traceCall("rdVESetMediaClip", "%p %f %f %f %f", h, crop.left, crop.top, crop.right, crop.bottom);
    return withMedia(h, [&](Media& m) {
        if (!finiteRect(crop))
            return RDVE_E_ARG;
        return store(std::tie(m.clipRect), toF(crop));
    });
}

int32_t rdVESetMediaDisplayMode(RDVE_MEDIA h, int32_t mode) {
    traceCall("rdVESetMediaDisplayMode", "%p %d", h, mode);
    // Modes 1 and 3 are kept and everything else becomes 0, so 2 gives 0.
    return withMedia(h, [&](Media& m) { return store(std::tie(m.fx.displayMode), (mode == 1 || mode == 3) ? mode : 0); });
}

int32_t rdVESetMediaBkColor(RDVE_MEDIA h, uint32_t packed) {
    traceCall("rdVESetMediaBkColor", "%p %08x", h, packed);
    // The lowest byte is cleared before comparing, so colours that differ just there count as
    // equal: 0x11223344 is stored as 0x11223300.
    return withMedia(h, [&](Media& m) { return store(std::tie(m.fx.bkColor), packed & 0xFFFFFF00u); });
}

int32_t rdVESetMediaRepeat(RDVE_MEDIA h, int32_t repeat) {
    traceCall("rdVESetMediaRepeat", "%p %d", h, repeat);
    return withMedia(h, [&](Media& m) { return store(std::tie(m.repeat), repeat != 0); });
}

int32_t rdVESetMediaTimeLine(RDVE_MEDIA h, int64_t s, int64_t e) {
    traceCall("rdVESetMediaTimeLine", "%p %lld %lld", h, (long long)s, (long long)e);
    return withMedia(h, [&](Media& m) {
        if (!validSpan(s, e))
            return RDVE_E_ARG;
        // The flag records that a time line was given, apart from the times themselves.
        return store(std::tie(m.timelineSet, m.tlStartUs, m.tlEndUs), true, s, e);
    });
}

int32_t rdVESetMediaCutTime(RDVE_MEDIA h, int64_t in, int64_t out) {
    traceCall("rdVESetMediaCutTime", "%p %lld %lld", h, (long long)in, (long long)out);
    return withMedia(h, [&](Media& m) {
        // An out point of 0 is exempt from the order test: 5 s to 0 is accepted, while 5 s to 5 s
        // is refused.
        if (in < 0 || out < 0 || (out != 0 && out <= in))
            return RDVE_E_ARG;
        return store(std::tie(m.cutSet, m.cutInUs, m.cutOutUs), true, in, out);
    });
}

int32_t rdVESetMediaPlaySpeed(RDVE_MEDIA h, double speed) {
    traceCall("rdVESetMediaPlaySpeed", "%p %f", h, speed);
    return withMedia(h, [&](Media& m) {
        // Speeds outside 0.05 to 20 are refused, not clamped, and the previous speed stays.
        if (!usableSpeed(speed))
            return RDVE_E_ARG;
        return store(std::tie(m.speed), speed);
    });
}

int32_t rdVESetMediaAnimationAngle(RDVE_MEDIA h, int32_t deg) {
    traceCall("rdVESetMediaAnimationAngle", "%p %d", h, deg);
    // Stored without wrapping, so 450 stays 450 and differs from 90.
    return withMedia(h, [&](Media& m) { return store(std::tie(m.fx.angle), deg); });
}

int32_t rdVESetMediaFlip(RDVE_MEDIA h, int32_t code) {
    traceCall("rdVESetMediaFlip", "%p %d", h, code);
    // Keeps the two lowest bits, which gives 0 to 3: code 5 becomes 1.
    return withMedia(h, [&](Media& m) { return store(std::tie(m.fx.flip), code & 3); });
}

// Defines one exported setter per colour field: it traces under its own name, clamps the value and
// stores it in fx. A new field needs just another line below with its limits.
#define ZV_COLOUR_SETTER(NAME, FIELD, LO, HI)                                                                         \
    int32_t NAME(RDVE_MEDIA h, int32_t v) {                                                                           \
        traceCall(#NAME, "%p %d", h, v);                                                                              \
        return withMedia(h, [&](Media& m) { return store(std::tie(m.fx.FIELD), colourValue(v, LO, HI)); });          \
    }

// Two-sided settings run from -100 to 100. The vignette and beauty settings start at 0, so a
// negative value such as -20 is stored as 0 there.
ZV_COLOUR_SETTER(rdVESetMediaContrast, contrast, -100, 100)
ZV_COLOUR_SETTER(rdVESetMediaSaturation, saturation, -100, 100)
ZV_COLOUR_SETTER(rdVESetMediaBright, bright, -100, 100)
ZV_COLOUR_SETTER(rdVESetMediaWhiteBalance, whiteBalance, -100, 100)
ZV_COLOUR_SETTER(rdVESetMediaSharp, sharp, -100, 100)
ZV_COLOUR_SETTER(rdVESetMediaVignette, vignette, 0, 100)
ZV_COLOUR_SETTER(rdVESetMediaBeautyBlurIntensity, beautyBlur, 0, 100)
ZV_COLOUR_SETTER(rdVESetMediaBeautyBrightIntensity, beautyBright, 0, 100)
ZV_COLOUR_SETTER(rdVESetMediaBeautyToneIntensity, beautyTone, 0, 100)
ZV_COLOUR_SETTER(rdVESetMediaThinFaceIntensity, thinFace, -100, 100)
ZV_COLOUR_SETTER(rdVESetMediaBigEyeIntensity, bigEye, -100, 100)

int32_t rdVESetMediaBlendMode(RDVE_MEDIA h, int32_t mode) {
    traceCall("rdVESetMediaBlendMode", "%p %d", h, mode);
    return withMedia(h, [&](Media& m) {
        // An unknown mode falls back to 0 and is not clamped: 14 gives 0, not 13.
        return store(std::tie(m.fx.blendMode), (mode >= 0 && mode <= 13) ? mode : 0); // 13: subtract, the last mode
    });
}

// A file named again (a mask, an animation's settings, a transition's picture or shader) counts
// as a change: it may have been written anew under its name, and only a new item reads it (the
// effect keeps what it read from a path).
int32_t rdVESetMediaMaskImg(RDVE_MEDIA h, const char* png) {
    traceCall("rdVESetMediaMaskImg", "%p %s", h, png ? png : "(null)");
    // The file test comes before withMedia(), so the handle is looked up here to report an unknown
    // medium in preference to a bad file. A null path skips the test and clears the mask.
    if (png && notAFile(png))
        return lookupMedia(h) ? RDVE_E_IO : RDVE_E_HANDLE;
    return withMedia(h, [&](Media& m) {
        const int32_t rc = store(std::tie(m.fx.maskPath), png ? png : "");
        return m.fx.maskPath.empty() ? rc : RDVE_OK; // a file named again is read again
    });
}

int32_t rdVESetMediaAnimation(RDVE_MEDIA h, const char* config, int32_t endAnimation, int64_t startUs,
                              int64_t durationUs) {
    traceCall("rdVESetMediaAnimation", "%p %s %d %lld %lld", h, config ? config : "(null)", endAnimation,
              (long long)startUs, (long long)durationUs);
    return withMedia(h, [&](Media& m) {
        // Tested before the start time, so a call that removes the animation succeeds even with a
        // negative start.
        if (!config || !*config || durationUs <= 0)
            return store(std::tie(m.fx.animation), ClipAnimation()); // removes it
        if (startUs < 0)
            return RDVE_E_ARG;
        if (notAFile(config))
            return RDVE_E_IO;
        // Assigned directly instead of through store(), since the call counts as a change whatever
        // was there before.
        m.fx.animation = ClipAnimation{config, endAnimation ? 1 : 0, startUs, durationUs};
        return RDVE_OK; // a file named again is read again
    });
}

int32_t rdVESetMediaFactor(RDVE_MEDIA h, float factor) {
    traceCall("rdVESetMediaFactor", "%p %f", h, factor);
    return withMedia(h, [&](Media& m) {
        // Zero is allowed and there is no upper limit.
        if (!std::isfinite(factor) || factor < 0)
            return RDVE_E_ARG;
        return store(std::tie(m.factor), factor);
    });
}

int32_t rdVESetMediaFadeTime(RDVE_MEDIA h, int64_t in, int64_t out) {
    traceCall("rdVESetMediaFadeTime", "%p %lld %lld", h, (long long)in, (long long)out);
    return withMedia(h, [&](Media& m) {
        // Each fade is checked alone, not against the medium's length or the other fade.
        if (in < 0 || out < 0)
            return RDVE_E_ARG;
        return store(std::tie(m.fadeInUs, m.fadeOutUs), in, out);
    });
}

int32_t rdVESetMediaAudioEffect(RDVE_MEDIA h, int32_t code) {
    traceCall("rdVESetMediaAudioEffect", "%p %d", h, code);
    return withMedia(h, [&](Media& m) { return store(std::tie(m.audioEffect), voiceCode(code)); });
}

int32_t rdVESetMediaAudioNsLevel(RDVE_MEDIA h, int32_t level) {
    traceCall("rdVESetMediaAudioNsLevel", "%p %d", h, level);
    return withMedia(h, [&](Media& m) { return store(std::tie(m.nsLevel), noiseLevel(level)); });
}

int32_t rdVESetMediaTransparency(RDVE_MEDIA h, double opacity) {
    traceCall("rdVESetMediaTransparency", "%p %f", h, opacity);
    return withMedia(h, [&](Media& m) {
        // NaN has to be refused first, because std::clamp would pass it through. Finite values are
        // clamped, so 1.5 becomes 1.
        if (!std::isfinite(opacity))
            return RDVE_E_ARG;
        return store(std::tie(m.fx.opacity), std::clamp(opacity, 0.0, 1.0));
    });
}

int32_t rdVESetMediaChromaKey(RDVE_MEDIA h, int32_t enable, int32_t r, int32_t g, int32_t b, int32_t alphaLower,
                              int32_t alphaUpper, int32_t edgeSize) {
    traceCall("rdVESetMediaChromaKey", "%p %d %d %d %d %d %d %d", h, enable, r, g, b, alphaLower, alphaUpper,
              edgeSize);
    return withMedia(h, [&](Media& m) {
        // All settings are replaced as one value, so a call that disables the key also overwrites
        // the colour and limits. Colour parts are clamped to 0 to 255, the other three numbers to
        // 0 to 100.
        return store(std::tie(m.fx.chromaKey), ChromaKeySettings{enable != 0, std::clamp(r, 0, 255),
                                                                 std::clamp(g, 0, 255), std::clamp(b, 0, 255),
                                                                 std::clamp(alphaLower, 0, 100),
                                                                 std::clamp(alphaUpper, 0, 100),
                                                                 std::clamp(edgeSize, 0, 100)});
    });
}

// ---- 2.4 Regions -----------------------------------------------------------------------------------
RDVE_REGION rdVEMediaAddZoom(RDVE_MEDIA m, int64_t s, int64_t d, SLIDE_RECT r) {
    // Unlike the box regions below, a zoom has a time span: the start may be 0 but the duration
    // must be positive.
    traceCall("rdVEMediaAddZoom", "%p %lld %lld", m, (long long)s, (long long)d);
    return addRegion(m, Kind::Zoom, s, d, r);
}
// The handle must be a zoom of this same medium; one kept from an earlier medium gives the handle
// error.
int32_t rdVEMediaUpdateZoom(RDVE_MEDIA m, RDVE_REGION z, int64_t s, int64_t d, SLIDE_RECT r) {
    traceCall("rdVEMediaUpdateZoom", "%p %p %lld %lld", m, z, (long long)s, (long long)d);
    return updateRegion(m, z, Kind::Zoom, s, d, r);
}
int32_t rdVEMediaDeleteZoom(RDVE_MEDIA m, RDVE_REGION z) {
    traceCall("rdVEMediaDeleteZoom", "%p %p", m, z);
    return deleteRegion(m, z, Kind::Zoom);
}
int32_t rdVEMediaClearZoom(RDVE_MEDIA m) {
    traceCall("rdVEMediaClearZoom", "%p", m);
    return clearRegions(m, Kind::Zoom);
}
// The zeros stand in for a time span, which a mosaic does not have.
RDVE_REGION rdVEMediaAddMosaic(RDVE_MEDIA m, SLIDE_RECT r) {
    traceCall("rdVEMediaAddMosaic", "%p", m);
    return addRegion(m, Kind::Mosaic, 0, 0, r);
}
int32_t rdVEMediaUpdateMosaic(RDVE_MEDIA m, RDVE_REGION z, SLIDE_RECT r) {
    traceCall("rdVEMediaUpdateMosaic", "%p %p", m, z);
    return updateRegion(m, z, Kind::Mosaic, 0, 0, r);
}
// The kind is part of the lookup, so a zoom or logo handle is not accepted here.
int32_t rdVEMediaDeleteMosaic(RDVE_MEDIA m, RDVE_REGION z) {
    traceCall("rdVEMediaDeleteMosaic", "%p %p", m, z);
    return deleteRegion(m, z, Kind::Mosaic);
}
int32_t rdVEMediaClearMosaic(RDVE_MEDIA m) {
    traceCall("rdVEMediaClearMosaic", "%p", m);
    return clearRegions(m, Kind::Mosaic);
}
// Same path as a mosaic, but kept in its own list, so clearing one kind leaves the other.
RDVE_REGION rdVEMediaAddDeLogo(RDVE_MEDIA m, SLIDE_RECT r) {
    traceCall("rdVEMediaAddDeLogo", "%p", m);
    return addRegion(m, Kind::DeLogo, 0, 0, r);
}
int32_t rdVEMediaUpdateDeLogo(RDVE_MEDIA m, RDVE_REGION z, SLIDE_RECT r) {
    traceCall("rdVEMediaUpdateDeLogo", "%p %p", m, z);
    return updateRegion(m, z, Kind::DeLogo, 0, 0, r);
}
int32_t rdVEMediaDeleteDeLogo(RDVE_MEDIA m, RDVE_REGION z) {
    traceCall("rdVEMediaDeleteDeLogo", "%p %p", m, z);
    return deleteRegion(m, z, Kind::DeLogo);
}
int32_t rdVEMediaClearDeLogo(RDVE_MEDIA m) {
    traceCall("rdVEMediaClearDeLogo", "%p", m);
    return clearRegions(m, Kind::DeLogo);
}

// ---- 2.5 Filters, 2.6 Overlays -------------------------------------------------------------------
RDVE_SCENE rdVEAddFilter(RDVE_HANDLE vvh, const char* path, int64_t s, int64_t e) {
    // Makes a scene that holds a path instead of media and binds it to the virtual video at once.
    ZV_EDIT_OR(nullptr, vvh);
    traceCall("rdVEAddFilter", "%p %s %lld %lld", vvh, path ? path : "(null)", (long long)s, (long long)e);
    auto vv = lookupVV(vvh);
    struct stat st;
    // stat() follows links, so a link to a regular file passes while a directory, pipe or device
    // is refused.
    if (!vv || !path || !*path || !validSpan(s, e) || stat(path, &st) != 0 || !S_ISREG(st.st_mode))
        return nullptr; // a layer whose file is missing could never draw
    auto sc = newScene(Kind::Filter, s, e);
    if (!sc)
        return nullptr;
    sc->path = path;
    sc->vv = vvh;
    vv->scenes.push_back(sc->self);
    return sc->self;
}

// Like a filter, but the file is probed and must contain video or a picture; a sound file gives
// null.
RDVE_SCENE rdVEAddOverlay(RDVE_HANDLE vvh, const char* path, int64_t s, int64_t e) {
    Probed probed(path);
    ZV_EDIT_OR(nullptr, vvh);
    traceCall("rdVEAddOverlay", "%p %s %lld %lld", vvh, path ? path : "(null)", (long long)s, (long long)e);
    auto vv = lookupVV(vvh);
    if (!vv || !path || !*path || !validSpan(s, e))
        return nullptr;
    const SourceInfo& info = probed.info;
    if (!probed.ok || (!info.hasVideo && !info.isPicture))
        return nullptr;
    auto sc = newScene(Kind::Overlay, s, e);
    if (!sc)
        return nullptr;
    sc->path = path;
    // The probed details are kept on the scene itself, as an overlay has no medium to hold them.
    sc->overlaySrc = info;
    sc->vv = vvh;
    vv->scenes.push_back(sc->self);
    return sc->self;
}

// ---- 2.7 Transitions ---------------------------------------------------------------------------------
int32_t rdVEDeleteSceneTransition(RDVE_HANDLE vvh, RDVE_SCENE sh) {
    traceCall("rdVEDeleteSceneTransition", "%p %p", vvh, sh);
    // Resets the whole transition to its defaults; if it already equals them, store() sees no
    // change.
    return withTransition(vvh, sh, [](Transition& t) { return store(std::tie(t), Transition()); });
}

// The mode is stored apart from type, path and duration, so setTransition() leaves it alone.
int32_t rdVESetSceneTransitionMode(RDVE_HANDLE vvh, RDVE_SCENE sh, int32_t mode) {
    traceCall("rdVESetSceneTransitionMode", "%p %p %d", vvh, sh, mode);
    // every mode is drawn as 3
    return withTransition(vvh, sh, [&](Transition& t) { return store(std::tie(t.mode), mode); });
}

// Shared by the shader and grey image setters. An empty path is valid: for an image it means a
// dissolve, while for a shader the type stays Shader. For example, no image path and a duration of
// 0 give Dissolve over 1000000 microseconds.
static int32_t setTransition(RDVE_HANDLE vvh, RDVE_SCENE sh, const char* path, int64_t d, bool shader) {
    return withTransition(vvh, sh, [&](Transition& t) {
        if (d <= 0)
            d = 1000000; // 1 s when not positive
        std::string p = path ? path : "";
        if (!p.empty() && notAFile(p.c_str()))
            return RDVE_E_IO; // a pipe or a device would block the render that reads it
        const Transition::Type type =
            shader ? Transition::Shader : p.empty() ? Transition::Dissolve : Transition::GrayImage;
        // Type, path and duration change together, so the transition never pairs a new type with
        // an old path.
        const int32_t rc = store(std::tie(t.type, t.path, t.durationUs), type, p, d);
        return p.empty() ? rc : RDVE_OK; // a file named again is read again
    });
}

int32_t rdVESetSceneTransitionWithShader(RDVE_HANDLE vvh, RDVE_SCENE sh, const char* path, int64_t d) {
    traceCall("rdVESetSceneTransitionWithShader", "%p %p %s %lld", vvh, sh, path ? path : "(null)", (long long)d);
    return setTransition(vvh, sh, path, d, true);
}

// A null or empty path turns this into a plain dissolve.
int32_t rdVESetSceneTransitionWithGrayImage(RDVE_HANDLE vvh, RDVE_SCENE sh, const char* path, int64_t d) {
    traceCall("rdVESetSceneTransitionWithGrayImage", "%p %p %s %lld", vvh, sh, path ? path : "(null)",
              (long long)d);
    return setTransition(vvh, sh, path, d, false);
}

// ---- 2.8 Audio media -----------------------------------------------------------------------------
RDVE_AUDIO rdVEAddAudioMedia(RDVE_HANDLE vvh, const char* path, int64_t cutIn, int64_t cutOut, int64_t start,
                             int64_t end, double factor) {
    Probed probed(path);
    ZV_EDIT_OR(nullptr, vvh);
    traceCall("rdVEAddAudioMedia", "%p %s %lld %lld %lld %lld %f", vvh, path ? path : "(null)", (long long)cutIn,
              (long long)cutOut, (long long)start, (long long)end, factor);
    auto vv = lookupVV(vvh);
    // The time line span must be valid and the cut-in not negative; cutOut is stored as given. A
    // factor of 0 is accepted.
    if (!vv || !path || !*path || !validSpan(start, end) || cutIn < 0 || !std::isfinite(factor) || factor < 0)
        return nullptr;
    auto a = std::make_shared<AudioMedia>();
    a->src = probed.info;
    // The file must have sound. A video file with a sound track qualifies as well.
    if (!probed.ok || !a->src.hasAudio)
        return nullptr;
    a->vv = vvh;
    a->seq = nextSequence();
    a->cutInUs = cutIn;
    a->cutOutUs = cutOut;
    a->startUs = start;
    a->endUs = end;
    a->factor = factor;
    // Registered before it is listed, so without a handle the virtual video stays unchanged.
    a->self = reg().add(Kind::Audio, a);
    if (!a->self)
        return nullptr;
    vv->audios.push_back(a->self);
    return a->self;
}

int32_t rdVEDeleteAudioMedia(RDVE_AUDIO h) {
    // The opening touch reaches the owner while the audio medium still exists; freeAudio() then
    // unlinks it.
    ZV_EDIT_OR(RDVE_E_STATE, h);
    traceCall("rdVEDeleteAudioMedia", "%p", h);
    if (!lookupAudio(h))
        return RDVE_E_HANDLE;
    freeAudio(h);
    return RDVE_OK;
}

int32_t rdVESetAudioMediaVolFactor(RDVE_AUDIO h, double f) {
    traceCall("rdVESetAudioMediaVolFactor", "%p %f", h, f);
    return withAudio(h, [&](AudioMedia& a) {
        // Same rule as for a medium's own factor: finite and not negative, with no upper limit.
        if (!std::isfinite(f) || f < 0)
            return RDVE_E_ARG;
        return store(std::tie(a.factor), f);
    });
}

int32_t rdVESetAudioMediaTimeline(RDVE_AUDIO h, int64_t s, int64_t e) {
    traceCall("rdVESetAudioMediaTimeline", "%p %lld %lld", h, (long long)s, (long long)e);
    return withAudio(h, [&](AudioMedia& a) {
        if (!validSpan(s, e))
            return RDVE_E_ARG;
        return store(std::tie(a.startUs, a.endUs), s, e);
    });
}

int32_t rdVESetAudioMediaCutTime(RDVE_AUDIO h, int64_t in, int64_t out) {
    traceCall("rdVESetAudioMediaCutTime", "%p %lld %lld", h, (long long)in, (long long)out);
    return withAudio(h, [&](AudioMedia& a) {
        // Zero is taken for both points; negative values are refused.
        if (in < 0 || out < 0)
            return RDVE_E_ARG;
        return store(std::tie(a.cutInUs, a.cutOutUs), in, out);
    });
}

int32_t rdVESetAudioMediaPlaySpeed(RDVE_AUDIO h, double speed) {
    traceCall("rdVESetAudioMediaPlaySpeed", "%p %f", h, speed);
    return withAudio(h, [&](AudioMedia& a) {
        // Shares its limits with the media setter through usableSpeed(), so a change there affects
        // both.
        if (!usableSpeed(speed))
            return RDVE_E_ARG;
        return store(std::tie(a.speed), speed);
    });
}

int32_t rdVESetAudioMediaFadeTime(RDVE_AUDIO h, int64_t in, int64_t out) {
    traceCall("rdVESetAudioMediaFadeTime", "%p %lld %lld", h, (long long)in, (long long)out);
    return withAudio(h, [&](AudioMedia& a) {
        if (in < 0 || out < 0)
            return RDVE_E_ARG;
        return store(std::tie(a.fadeInUs, a.fadeOutUs), in, out);
    });
}

int32_t rdVESetAudioMediaEffect(RDVE_AUDIO h, int32_t code) {
    traceCall("rdVESetAudioMediaEffect", "%p %d", h, code);
    // Goes through the same mapping as a medium's voice code, so an unknown code is stored as 0.
    return withAudio(h, [&](AudioMedia& a) { return store(std::tie(a.effect), voiceCode(code)); });
}

int32_t rdVESetAudioMediaNsLevel(RDVE_AUDIO h, int32_t level) {
    traceCall("rdVESetAudioMediaNsLevel", "%p %d", h, level);
    return withAudio(h, [&](AudioMedia& a) { return store(std::tie(a.nsLevel), noiseLevel(level)); });
}

// ---- 2.9 Captions ------------------------------------------------------------------------------------
RDVE_CAPTION rdVECreateCaption(RDVE_HANDLE vvh, const char* picture, int64_t s, int64_t e, SLIDE_RECT rect) {
    // Read before the lock, as for media.
    Probed probed(picture);
    // There is no Touch: the caption joins the list here but is not marked added until
    // rdVEAddCaption(), which goes through editObject().
    ZV_INIT_OR(nullptr);
    traceCall("rdVECreateCaption", "%p %s %lld %lld", vvh, picture ? picture : "(null)", (long long)s, (long long)e);
    auto vv = lookupVV(vvh);
    if (!vv || !picture || !*picture || !validSpan(s, e) || !finiteRect(rect))
        return nullptr;
    auto c = std::make_shared<Caption>();
    c->src = probed.info;
    // Both pictures and videos can serve as a caption; a file with sound alone cannot.
    if (!probed.ok || (!c->src.isPicture && !c->src.hasVideo))
        return nullptr;
    return addCaption(*vv, vvh, c, s, e, rect);
}

// Makes a caption without a file: nothing is probed, so the source details are filled in by hand
// from the arguments. The key names the painting.
RDVE_CAPTION rdVECreatePaintedCaption(RDVE_HANDLE vvh, const char* key, int32_t width, int32_t height, int64_t s,
                                      int64_t e, SLIDE_RECT rect) {
    ZV_INIT_OR(nullptr);
    traceCall("rdVECreatePaintedCaption", "%p %s %d %d %lld %lld", vvh, key ? key : "(null)", width, height,
              (long long)s, (long long)e);
    auto vv = lookupVV(vvh);
    // Width and height run from 1 to 16384; odd sizes are allowed here, unlike the frame size.
    if (!vv || !key || !*key || width < 1 || height < 1 || width > 16384 || height > 16384 || !validSpan(s, e) ||
        !finiteRect(rect))
        return nullptr;
    auto c = std::make_shared<Caption>();
    // The graph opens "zv_caption:<width>:<height>:<key>", which asks the painter when shown.
    c->src.path = "zv_caption:" + std::to_string(width) + ":" + std::to_string(height) + ":" + key;
    c->src.service = "zv_caption";
    c->src.isPicture = true;
    c->src.hasAlpha = true;
    c->src.width = width;
    c->src.height = height;
    // Kept apart from the path so that freeCaption() can release the painting by its key.
    c->paintedKey = key;
    return addCaption(*vv, vvh, c, s, e, rect);
}

int32_t rdVEAddCaption(RDVE_HANDLE vvh, int32_t level, RDVE_CAPTION ch) {
    traceCall("rdVEAddCaption", "%p %d %p", vvh, level, ch);
    return withCaption(vvh, ch, [&](Caption& c) {
        // Each call counts as a change and takes a new sequence number, so adding a caption again
        // at the same level still renews its place in the order.
        c.added = true;
        c.level = level;
        c.seq = nextSequence();
        return RDVE_OK;
    });
}

int32_t rdVEDeleteCaption(RDVE_HANDLE vvh, RDVE_CAPTION ch) {
    traceCall("rdVEDeleteCaption", "%p %p", vvh, ch);
    // Not done through withCaption(), since the caption is freed on the way; the touch is on the
    // virtual video, which outlives it.
    ZV_EDIT_OR(RDVE_E_STATE, vvh);
    auto vv = lookupVV(vvh);
    auto c = lookupCaption(ch);
    if (!vv || !c || c->vv != vvh)
        return RDVE_E_HANDLE;
    freeCaption(ch);
    return RDVE_OK;
}

int32_t rdVESetCaptionAnimation(RDVE_HANDLE vvh, RDVE_CAPTION ch, int32_t motion) {
    traceCall("rdVESetCaptionAnimation", "%p %p %d", vvh, ch, motion);
    // A negative motion is stored as 0; there is no upper limit.
    return withCaption(vvh, ch, [&](Caption& c) { return store(std::tie(c.motion), std::max(0, motion)); });
}

int32_t rdVESetCaptionAnimationTime(RDVE_HANDLE vvh, RDVE_CAPTION ch, int64_t d) {
    traceCall("rdVESetCaptionAnimationTime", "%p %p %lld", vvh, ch, (long long)d);
    // A negative duration becomes 0 and is not reported as an error.
    return withCaption(vvh, ch, [&](Caption& c) { return store(std::tie(c.motionUs), std::max<int64_t>(0, d)); });
}

int32_t rdVESetCaptionStatus(RDVE_HANDLE vvh, RDVE_CAPTION ch, int32_t status) {
    traceCall("rdVESetCaptionStatus", "%p %p %d", vvh, ch, status);
    // Any nonzero status is stored as 1.
    return withCaption(vvh, ch, [&](Caption& c) { return store(std::tie(c.status), status ? 1 : 0); });
}

int32_t rdVESetCaptionAngle(RDVE_HANDLE vvh, RDVE_CAPTION ch, int32_t deg) {
    traceCall("rdVESetCaptionAngle", "%p %p %d", vvh, ch, deg);
    // Degrees are stored as given, without wrapping to one turn.
    return withCaption(vvh, ch, [&](Caption& c) { return store(std::tie(c.angle), deg); });
}

int32_t rdVESetCaptionShowRect(RDVE_HANDLE vvh, RDVE_CAPTION ch, SLIDE_RECT rect) {
    traceCall("rdVESetCaptionShowRect", "%p %p %f %f %f %f", vvh, ch, rect.left, rect.top, rect.right, rect.bottom);
    return withCaption(vvh, ch, [&](Caption& c) {
        // A refused rectangle leaves the caption's present one in place.
        if (!finiteRect(rect))
            return RDVE_E_ARG;
        return store(std::tie(c.rect), toF(rect));
    });
}

int32_t rdVESetCaptionTimeLine(RDVE_HANDLE vvh, RDVE_CAPTION ch, int64_t s, int64_t e) {
    traceCall("rdVESetCaptionTimeLine", "%p %p %lld %lld", vvh, ch, (long long)s, (long long)e);
    return withCaption(vvh, ch, [&](Caption& c) {
        // Same rule as at creation: the start is not negative and the end lies after it.
        if (!validSpan(s, e))
            return RDVE_E_ARG;
        return store(std::tie(c.startUs, c.endUs), s, e);
    });
}

} // extern "C"
