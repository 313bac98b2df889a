#pragma once
// The engine's model of a virtual video: what the rdVE… calls store. All model objects are
// guarded by one engine-wide recursive mutex (modelMutex()), held only for short edits and for
// taking a ModelSnapshot: graphs (preview, export) are built from a snapshot without the lock, so
// no setter waits for graph building or rendering. Each vv counts its changes (`version`), so the
// preview knows whether its graph is current without comparing descriptions.
#include "effects_bridge.h"
#include "engine_init.h"
#include "registry.h"
#include "rdve.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Mlt {
class Tractor;
class Profile;
class Consumer;
} // namespace Mlt

namespace zv::engine {

std::recursive_mutex& modelMutex();
uint64_t nextSequence(); // creation order of scenes, captions, audio media, regions

// What the engine knows of a source file (read when it is opened).
struct SourceInfo {
    std::string path;
    bool isPicture = false;    // a still picture (lasts any span)
    bool hasVideo = false;
    bool hasAudio = false;
    int width = 0, height = 0; // display orientation
    int64_t durationUs = 0;    // 0 for pictures
    double fps = 0;
    bool hasAlpha = false;
    std::string service;       // MLT producer service chosen ("avformat", "pixbuf", ...)
    // the file as read: a change of either means another file (caches key on them)
    int64_t fileSize = 0, fileMtimeNs = 0;
};
// Reads what the engine needs of the file at path; false when it cannot be read as media.
// Results are cached per (path, size, modification time): a file read before costs no file I/O
// beyond a stat. Takes no engine lock (call it before taking the model lock).
bool openSource(const std::string& path, SourceInfo& info);
// Whether the source's pictures are reordered (B-frames) but a seek lands on a key frame at or
// before its target. Reads the first GOPs of the file, once per (path, size, modification time):
// asked when a graph opens the source, not when media is added. `readPath` is where to read it
// (the source's held-open file), by default its path.
bool keyframeSeekExact(const SourceInfo& src, const std::string& readPath = {});

// Whether path names something that is there but is not a regular file (a pipe, a device, a
// directory): the engine refuses such paths where they come in, as reading or writing one blocks.
// A missing file is not refused here: it may be offline now and back later.
bool notAFile(const char* path);

struct Scene;
struct VirtualVideo;

struct Media {
    SourceInfo src;
    void* self = nullptr;
    uint64_t rev = 0;       // bumped by every change of it (its regions included)   // own handle
    void* scene = nullptr;  // owning scene handle, null when detached
    bool bottomMost = false;
    // timing
    bool timelineSet = false;
    int64_t tlStartUs = 0, tlEndUs = 0; // relative to the scene start
    bool cutSet = false;
    int64_t cutInUs = 0, cutOutUs = 0;
    double speed = 1.0;
    bool repeat = false;
    // placement
    bool showRectSet = false;
    FRect showRect;
    FRect clipRect;
    // picture effects (the bridge's settings, kept as stored by the setters)
    MediaEffectSettings fx;
    // sound
    float factor = 1.0f;
    int64_t fadeInUs = 0, fadeOutUs = 0;
    int32_t audioEffect = 0, nsLevel = 0;
    // regions: handles in add order
    std::vector<void*> zooms, mosaics, delogos;
};

struct Region {
    Kind kind = Kind::Zoom;
    void* self = nullptr;
    void* media = nullptr; // owning medium handle
    uint64_t id = 0;
    int64_t startUs = 0, durationUs = 0;
    FRect rect;
};

struct Transition {
    enum Type { None, Dissolve, GrayImage, Shader } type = None;
    std::string path;
    int64_t durationUs = 0;
    int32_t mode = 3;
    bool operator==(const Transition&) const = default;
};

struct Scene {
    Kind kind = Kind::Scene; // Scene, PipScene, Filter, Overlay
    void* self = nullptr;
    uint64_t rev = 0;        // bumped by every change of it (its transition included)
    void* vv = nullptr;      // the vv it is bound to (filters and overlays at creation; scenes at add)
    bool added = false;
    uint64_t addSeq = 0;     // order of rdVEAddScene
    uint64_t createSeq = 0;
    int64_t startUs = 0, endUs = 0;
    int32_t status = 1;
    std::vector<void*> media; // bottom to top
    Transition transition;
    // filters and overlays
    std::string path;
    SourceInfo overlaySrc;
};

struct AudioMedia {
    SourceInfo src;
    void* self = nullptr;
    uint64_t rev = 0;
    void* vv = nullptr;
    uint64_t seq = 0;
    int64_t cutInUs = 0, cutOutUs = 0;
    int64_t startUs = 0, endUs = 0;
    double speed = 1.0;
    double factor = 1.0;
    int64_t fadeInUs = 0, fadeOutUs = 0;
    int32_t effect = 0, nsLevel = 0;
};

struct Caption {
    SourceInfo src;
    std::string paintedKey; // a painted caption's (rdve_caption.h); empty for a picture file
    void* self = nullptr;
    uint64_t rev = 0;
    void* vv = nullptr;
    bool added = false;
    int32_t level = 0;
    uint64_t seq = 0;        // order of rdVEAddCaption
    int64_t startUs = 0, endUs = 0;
    FRect rect;
    int32_t motion = 0;
    int64_t motionUs = 0;
    int32_t status = 1;
    int32_t angle = 0;
};

struct ExportSettings {
    std::string outPath;
    std::string container;   // mp4 mov mkv avi wmv gif mp3 aac m4a
    std::string videoCodec, audioCodec;
    bool videoCodecSet = false, audioCodecSet = false;
    double fps = 0;
    int32_t videoKbps = 0;
    int32_t audioChannels = 2, audioRate = 44100, audioKbps = 128;
};

struct EncodeJob; // export.cpp
struct ModelSnapshot;

struct VirtualVideo {
    void* self = nullptr;
    int32_t width = 0, height = 0;
    float ratio = 0;
    std::vector<void*> scenes;   // every scene, PIP, filter and overlay bound to this vv (added or not)
    std::vector<void*> captions;
    std::vector<void*> audios;
    ExportSettings out;
    std::shared_ptr<EncodeJob> encode;
    RDVE_PLAY_FINISH_CALLBACK finishFn = nullptr;
    void* finishCtx = nullptr;
    uint64_t version = 1; // bumped (under the model lock) by every change that reaches the graph
    // the last snapshot taken: its copies of objects whose revision has not moved are shared
    std::shared_ptr<const ModelSnapshot> lastSnapshot;
    ~VirtualVideo();
};

// Bumps the revision of the object of handle h (a region's: its medium's) and the version of
// the vv it belongs to (a vv, a scene bound to one, a medium or region in such a scene, a caption
// or audio medium). Model lock held.
void touchOwner(const void* h);

// What a setter's edit gives when every value it was handed was already set: the caller gets
// RDVE_OK, and the object keeps its revision and its vv its version. A new revision makes the
// object's item again in the next graph, and callers re-send values they hold (the timeline a
// moved clip's timing and speed with every ripple, the clip pages every row on OK).
constexpr int32_t kUnchanged = INT32_MIN;

// Stores `values`, as the fields' own types, into `fields` (a std::tie): RDVE_OK when any field
// held another value, kUnchanged when all of them held theirs. Every setter compares this way.
template <class... F, class... V> int32_t store(std::tuple<F&...> fields, V&&... values) {
    std::tuple<F...> given(std::forward<V>(values)...);
    if (fields == given)
        return kUnchanged;
    fields = std::move(given);
    return RDVE_OK;
}

// Ends a setter's edit of the object of handle h, model lock held: touches it (touchOwner) when
// the edit changed it, and returns what the caller gets (RDVE_OK for kUnchanged, errors as they are;
// a setter that refuses its arguments has changed nothing).
int32_t settle(const void* h, int32_t rc);

// A setter's whole edit: under the model lock, fn on the object `lookup` gives for handle h
// (RDVE_E_HANDLE when none), then settle(). RDVE_E_STATE when the engine cannot start.
template <class T, class F> int32_t editObject(std::shared_ptr<T> (*lookup)(const void*), const void* h, F fn) {
    if (!ensureInit())
        return RDVE_E_STATE;
    std::lock_guard<std::recursive_mutex> lock(modelMutex());
    auto o = lookup(h);
    if (!o)
        return RDVE_E_HANDLE;
    return settle(h, fn(*o));
}

// A copy of one vv's model at one version, taken under the model lock and read without it.
// Handles stay the keys; look-ups give the copies (null for objects not in the copy). Objects
// whose revision did not move since the vv's previous snapshot are not copied again, so taking
// one costs a look-up per object, not a copy of the project.
struct ModelSnapshot {
    void* self = nullptr;
    uint64_t version = 0;
    int32_t width = 0, height = 0;
    float ratio = 0;
    ExportSettings out;
    int64_t lengthUs = 0;
    std::vector<void*> scenes, captions, audios;
    // copies shared with the snapshots before and after as long as the object stays the same
    std::unordered_map<const void*, std::shared_ptr<const Scene>> sceneMap;
    std::unordered_map<const void*, std::shared_ptr<const Media>> mediaMap;
    std::unordered_map<const void*, std::shared_ptr<const Caption>> captionMap;
    std::unordered_map<const void*, std::shared_ptr<const AudioMedia>> audioMap;

    const Scene* scene(const void* h) const { return find(sceneMap, h); }
    const Media* media(const void* h) const { return find(mediaMap, h); }
    const Caption* caption(const void* h) const { return find(captionMap, h); }
    const AudioMedia* audio(const void* h) const { return find(audioMap, h); }

private:
    template <class M> static const typename M::mapped_type::element_type* find(const M& m, const void* h) {
        auto it = m.find(h);
        return it == m.end() ? nullptr : it->second.get();
    }
};
// Model lock held: a short copy.
std::shared_ptr<const ModelSnapshot> takeSnapshot(const VirtualVideo& vv);
// Takes the lock itself; null for a bad handle.
std::shared_ptr<const ModelSnapshot> snapshotOf(const void* vvh);

// Typed look-ups (null for a null, stale or wrong-kind handle).
std::shared_ptr<VirtualVideo> lookupVV(const void* h);
std::shared_ptr<Scene> lookupScene(const void* h); // any of the scene kinds
std::shared_ptr<Media> lookupMedia(const void* h);
std::shared_ptr<AudioMedia> lookupAudio(const void* h);
std::shared_ptr<Caption> lookupCaption(const void* h);
std::shared_ptr<Region> lookupRegion(const void* h, Kind kind);

// Length of the vv's content, in µs.
int64_t vvLengthUs(const VirtualVideo& vv);
// A medium's effective cut, span and speed.
struct MediaTiming {
    int64_t startUs;   // absolute on the vv timeline
    int64_t spanUs;    // length on the timeline
    int64_t cutInUs, cutOutUs; // source range used (out exclusive)
};
MediaTiming mediaTiming(const Media& m, const Scene& s);

// Graph building (graph.cpp). Builds the full picture+sound tractor of the vv at the given
// profile. `withVideo` false builds sound only. The caller owns the result.
struct GraphOptions {
    bool withVideo = true;
    bool withAudio = true;
    int sampleRate = 48000;
    int channels = 2;
    // Once set, the build is abandoned: it opens no more sources, so a preview ending in the middle
    // of a large build is not held by it (what it returns is then of no use).
    const std::atomic<bool>* abandoned = nullptr;
};
// `sources` (optional) keeps opened sources across builds: one producer per file, speed and lane,
// every clip a cut of it; entries no build used since the previous one are dropped.
struct SourceCache;
std::shared_ptr<SourceCache> makeSourceCache();
// Tells the sources whether their pictures are asked for one at a time (a paused preview) or in
// runs by parallel render threads; set while no thread renders.
void setSourcesStill(SourceCache& sources, bool still);
// Closes the sources' second decoders and the pictures they decoded ahead (DecodeAheadScope).
void dropSourcesAhead(SourceCache& sources);
// Sources opened and items made by graph builds since the start (diagnostics).
int64_t graphSourcesOpened();
int64_t graphItemsMade();
int64_t graphPlaylistsMade();
// Row producers of captions that builds made since the start (diagnostics), and whether tracks of
// painted captions are rows (the default) or, as other captions are, an item per caption (for tests
// that compare the two).
int64_t graphCaptionRowsMade();
void setCaptionRows(bool on);
// Groups (an item with the gap before it, scenes joined by transitions, a gap) that builds took
// out of or put into kept tracks since the start: each costs a pass over the whole playlist.
int64_t graphGroupsChanged();
// Items on packed tracks whose placement builds wrote since the start (made, or moved on the picture).
int64_t graphItemsPlaced();
// Entries MLT walked refreshing kept tracks' playlists after the builds' inserts and removals
// since the start: what keeping a track in chunks saves.
int64_t graphEntriesWalked();
// Entries a chunk of a kept track takes before the next group starts another (tests make it small
// to put chunk edges everywhere); 0 restores the default.
constexpr int kDefaultChunkEntries = 48;
void setTrackChunkEntries(int entries);
Mlt::Tractor* buildTractor(const ModelSnapshot& vv, Mlt::Profile& profile, const GraphOptions& opt,
                           SourceCache* sources = nullptr);

// A profile for a vv (frame size, fps), colourspace BT.709, square pixels. Caller owns.
Mlt::Profile* makeProfile(int width, int height, double fps);

// Call trace (diag.cpp): when enabled, every C call is logged.
void traceCall(const char* fn, const char* fmt, ...);

} // namespace zv::engine
