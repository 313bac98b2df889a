// Builds the MLT graph of a virtual video from its model.
//
// Top-level tractor, tracks bottom to top:
//   0      main track: a playlist of main-track scenes in time order, black where none;
//          a scene is a sub-tractor (background colour + its media placed by zv_composite, the
//          first of which paints the colour itself), or just its medium's playlist when that
//          one opaque medium fills the frame at the canvas size;
//          adjacent scenes with a transition are joined by a playlist mix (luma / dissolve),
//          each side extended by half the transition so that the timeline keeps its length;
//   1..    extra main lanes for overlapping main scenes (later-added on top), full frame;
//   ..     PIP media (scenes in add order, media bottom to top), composited onto track 0 by
//          one zv_composite per track, each item placed by what its frames carry (zv_place);
//   ..     overlays (full frame, looped);
//   filters act on everything so far (the tractor so far is nested and the filter attached);
//   ..     captions by level, then add order;
//   ..     audio media.
// PIP media, overlays and captions are items: each a producer of its own length placed on a
// shared track, items that never overlap in time on the same track (see plantPacked), so a frame
// costs what is visible at it, not what the project holds. Sources are opened once per file,
// speed and lane (SourceCache): every clip is a cut of that producer. Every item's producer
// carries its model handle ("zv.item") for the consistency check. The main track and the packed
// tracks are kept across builds too and edited in place (realiseTrack): only the stretch of a
// playlist that an edit changed is taken out and put back.
// Sound: every track with sound is mixed onto track 0 by "zv_mix" (sum); gains and fades are
// "volume" filters on each medium's own playlist. MLT takes a tractor's picture and sound from
// its top-most track that has them, so a track that is not composited or not mixed is hidden from
// the picture or the sound; a muted medium's source gives no sound (its playlist may be the main
// track itself).
#include "effects/fx_image_io.h"
#include "media_ff.h"
#include "services.h"
#include "vv_model.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <numeric>
#include <optional>
#include <unordered_map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mlt++/Mlt.h>

namespace zv::engine {

// Where an item on a packed track is drawn: what its "zv_place" filter hands the track's compositor.
struct Placement {
    FRect box, crop;
    int angle = 0, flip = 0;
    double opacity = 1;
    int blend = 0;
    int srcW = 0, srcH = 0;
    bool operator==(const Placement& o) const {
        auto same = [](const FRect& a, const FRect& b) {
            return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
        };
        return same(box, o.box) && same(crop, o.crop) && angle == o.angle && flip == o.flip && opacity == o.opacity &&
               blend == o.blend && srcW == o.srcW && srcH == o.srcH;
    }
};

// Opened sources, by file (and its size and time), speed, lane and what is taken of it. A lane is
// a run of clips that never play at the same time (a track, one side of the main track's
// alternation), so one producer serves them all without seeking back and forth each frame.
// Items (a main scene's producer, a PIP medium's, a caption's, an overlay's) are kept the same
// way, by handle and the revisions of what they are made of: a rebuild after one edit makes
// only the items that edit touched and lays the others out again as cuts.
struct SourceCache {
    struct Entry {
        std::unique_ptr<Mlt::Producer> producer;
        uint64_t used = 0;              // build that used it last
        std::vector<std::string> deps;  // an item's: the sources it is a cut of
        // what the item's "zv_place" filter holds, so that a build re-places only what moved
        enum class Placed { Never, Nothing, At } placed = Placed::Never;
        Placement at;
    };
    std::map<std::string, Entry> entries, items;
    // Tracks kept across builds and edited in place. MLT walks a whole playlist on every insert
    // and removal, so a track is a playlist of chunks, each a playlist of a few dozen entries: an
    // insert costs a walk of one chunk and of the chunk list, and building a track of n entries
    // costs n·√n-ish instead of n².
    struct Chunk {
        std::unique_ptr<Mlt::Playlist> playlist;
        std::vector<std::pair<std::string, int>> groups; // key, entries it became in the playlist
        std::vector<size_t> built;                       // each group's index in the build that placed it
        bool shown = false;                              // has its entry in the track's playlist
    };
    struct Track {
        std::unique_ptr<Mlt::Playlist> playlist; // an entry per non-empty chunk, in order
        std::vector<std::unique_ptr<Chunk>> chunks;
        uint64_t used = 0;
    };
    std::map<std::string, Track> tracks;
    uint64_t build = 0;
    std::vector<std::string>* recording = nullptr; // the sources the item being made uses
    // marks a source used by this build (and by the item being made)
    void use(const std::string& source) {
        auto it = entries.find(source);
        if (it != entries.end())
            it->second.used = build;
        if (recording)
            recording->push_back(source);
    }
    // forgets what the last build did not use
    void prune() {
        for (auto* m : {&entries, &items})
            for (auto it = m->begin(); it != m->end();)
                it = it->second.used == build ? std::next(it) : m->erase(it);
        for (auto it = tracks.begin(); it != tracks.end();)
            it = it->second.used == build ? std::next(it) : tracks.erase(it);
    }
};
std::shared_ptr<SourceCache> makeSourceCache() { return std::make_shared<SourceCache>(); }

namespace {
std::atomic<int64_t> g_sourcesOpened{0}, g_itemsMade{0}, g_groupsChanged{0}, g_entriesWalked{0}, g_playlistsMade{0},
    g_itemsPlaced{0}, g_captionRowsMade{0};
std::atomic<bool> g_captionRows{true};
std::atomic<int> g_chunkEntries{kDefaultChunkEntries};
} // namespace
int64_t graphCaptionRowsMade() {
    return g_captionRowsMade.load();
}
void setCaptionRows(bool on) {
    g_captionRows.store(on);
}
int64_t graphEntriesWalked() {
    return g_entriesWalked.load();
}
void setTrackChunkEntries(int entries) {
    g_chunkEntries = entries > 0 ? entries : kDefaultChunkEntries;
}
int64_t graphSourcesOpened() {
    return g_sourcesOpened.load();
}
int64_t graphItemsMade() {
    return g_itemsMade.load();
}
int64_t graphPlaylistsMade() {
    return g_playlistsMade.load();
}
int64_t graphGroupsChanged() {
    return g_groupsChanged.load();
}
int64_t graphItemsPlaced() {
    return g_itemsPlaced.load();
}
void setSourcesStill(SourceCache& sources, bool still) {
    for (auto& [key, e] : sources.entries)
        if (e.producer)
            e.producer->set("zv.still", still ? 1 : 0);
}
void dropSourcesAhead(SourceCache& sources) {
    for (auto& [key, e] : sources.entries)
        if (e.producer)
            dropDecodedAhead(e.producer->get_producer());
}

namespace {

struct Ctx {
    Mlt::Profile& profile;
    double fps;
    int W, H;
    const GraphOptions& opt;
    const ModelSnapshot& snap;
    SourceCache& sources;
    int stoppableSteps = 0; // sources this build went to open, while it may be abandoned
};

std::string tagOf(const void* h) {
    char b[32];
    snprintf(b, sizeof b, "0x%llx", (unsigned long long)reinterpret_cast<uintptr_t>(h));
    return b;
}

int frames(const Ctx& c, int64_t us) { return int(std::llround(double(us) * c.fps / 1e6)); }

// Every playlist a build makes (each is a producer with a blank of its own: counted for tests).
Mlt::Playlist* newPlaylist(Mlt::Profile& profile) {
    ++g_playlistsMade;
    return new Mlt::Playlist(profile);
}

// A source file as read (another size or time is another file).
std::string sourceKey(const SourceInfo& src) {
    return src.path + "|" + std::to_string(src.fileSize) + "|" + std::to_string(src.fileMtimeNs);
}

std::string colourString(uint32_t packed) {
    unsigned r = (packed >> 8) & 0xff, g = (packed >> 16) & 0xff, b = (packed >> 24) & 0xff;
    char buf[16];
    snprintf(buf, sizeof buf, "#%02x%02x%02x", r, g, b);
    return buf;
}

Mlt::Producer* colourProducer(Ctx& c, const std::string& colour, int len) {
    // through the loader, like every other producer: its normalisers give the frames sound of
    // the consumer's format (a bare colour producer under a "mix" yields invalid samples)
    std::string res = "color:" + colour;
    auto* p = new Mlt::Producer(c.profile, nullptr, res.c_str());
    if (!p->is_valid()) {
        delete p;
        return nullptr;
    }
    p->set("length", len + 1);
    p->set("out", std::max(0, len - 1));
    p->set_in_and_out(0, std::max(0, len - 1));
    return p;
}

void silence(Ctx& c, Mlt::Producer& base);
Mlt::Producer* openPinned(Ctx& c, const SourceInfo& src, double speed, double phase, const std::string& path);

// A source's file held open for as long as its producer lives, named by the descriptor. MLT's
// avformat producer closes idle decoders and reopens the file by name when it is needed again;
// a file removed (or replaced) meanwhile made that reopen fail and MLT read a context it never
// got. Through "/proc/self/fd/N" every reopen reaches the file the source was opened on. -1 when
// the file cannot be read now: the source is offline.
int pinFile(const std::string& path, std::string& name) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
        ::close(fd);
        return -1;
    }
    name = "/proc/self/fd/" + std::to_string(fd);
    return fd;
}

void keepPinned(Mlt::Producer& p, int fd) {
    auto* held = new int(fd);
    p.set("zv.pin", held, sizeof(int), [](void* v) {
        auto* f = static_cast<int*>(v);
        ::close(*f);
        delete f;
    });
}

// The base producer of a source (through the loader: normalisers attached). `speed` != 1 plays
// it faster or slower, the pitch kept (zv_video's own speed; timewarp where it has no pictures).
// Null when the file is offline (gone or unreadable).
Mlt::Producer* openProducer(Ctx& c, const SourceInfo& src, double speed, double phase) {
    if (c.opt.abandoned && ff::stoppableStep(c.stoppableSteps, *c.opt.abandoned))
        return nullptr;
    if (src.service == "zv_caption") {
        // a painted caption: no file, its picture is asked for when a frame shows it
        auto* p = new Mlt::Producer(c.profile, nullptr, src.path.c_str());
        if (!p->is_valid()) {
            delete p;
            return nullptr;
        }
        p->set("length", 0x7fffffff);
        return p;
    }
    if (!src.isPicture && c.opt.withVideo && src.hasVideo) {
        // zv_video holds the file itself, only while it is in use (a timeline of a thousand files
        // would hold a thousand descriptors), and opens it again only while its name still leads
        // to the same file
        return openPinned(c, src, speed, phase, src.path);
    }
    std::string path;
    const int fd = pinFile(src.path, path);
    if (fd < 0)
        return nullptr;
    Mlt::Producer* p = openPinned(c, src, speed, phase, path);
    if (!p) {
        ::close(fd);
        return nullptr;
    }
    keepPinned(*p, fd);
    return p;
}

Mlt::Producer* openPinned(Ctx& c, const SourceInfo& src, double speed, double phase, const std::string& path) {
    std::string res;
    Mlt::Producer* p = nullptr;
    if (src.isPicture) {
        res = "pixbuf:" + path;
        p = new Mlt::Producer(c.profile, nullptr, res.c_str());
        if (!p->is_valid()) {
            delete p;
            res = "avformat:" + path;
            p = new Mlt::Producer(c.profile, nullptr, res.c_str());
        }
        if (p->is_valid()) {
            p->set("length", 0x7fffffff);
            p->set("ttl", 1);
        }
    } else if (c.opt.withVideo && src.hasVideo) {
        // our own decoder (video_producer.cpp): 4:2:0 as decoded, pictures by presentation time,
        // at any speed
        res = "zv_video:" + path;
        p = new Mlt::Producer(c.profile, nullptr, res.c_str());
        if (p->is_valid() && std::fabs(speed - 1.0) > 1e-9 && !setVideoProducerSpeed(p->get_producer(), speed, phase)) {
            delete p;
            return nullptr;
        }
    } else if (std::fabs(speed - 1.0) > 1e-9) {
        char buf[64];
        snprintf(buf, sizeof buf, "timewarp:%.6f:", speed);
        res = std::string(buf) + path;
        p = new Mlt::Producer(c.profile, nullptr, res.c_str());
        if (p->is_valid())
            keepPitchOfWarpedSound(p->get_producer(), speed);
    } else {
        res = "avformat:" + path;
        p = new Mlt::Producer(c.profile, nullptr, res.c_str());
        // MLT's avformat producer decodes from 2 s before a seek target when pictures are
        // reordered, unless the producer's own speed is outside 0..1. Where a seek lands exactly
        // anyway, that pre-roll only costs (three times the decoding of a paused seek); the speed
        // of a clip's base producer moves nothing, as every frame positions it explicitly.
        // One decoding thread per usable core: FFmpeg's own choice adds one, and with it a
        // picture more to decode before a paused seek shows anything.
        if (p->is_valid()) {
            if (keyframeSeekExact(src, path))
                p->set("_speed", 2.0);
            p->set("threads", ff::decoderThreads(16));
        }
    }
    if (!p->is_valid()) {
        delete p;
        return nullptr;
    }
    if (!c.opt.withVideo)
        p->set("video_index", -1);
    if (!src.isPicture && !c.opt.withAudio)
        p->set("audio_index", -1);
    return p;
}

// An item's producer from an earlier build when its key (what it is made of) is unchanged, else
// made now by make(); the caller deletes only its handle. `entry` (optional) gets its cache entry.
template <class Make>
Mlt::Producer* cachedItem(Ctx& c, const std::string& key, Make make, SourceCache::Entry** entry = nullptr) {
    auto it = c.sources.items.find(key);
    if (it == c.sources.items.end()) {
        std::vector<std::string> deps;
        std::vector<std::string>* outer = c.sources.recording;
        c.sources.recording = &deps;
        Mlt::Producer* p = make();
        c.sources.recording = outer;
        if (!p)
            return nullptr;
        ++g_itemsMade;
        SourceCache::Entry e;
        e.producer.reset(p);
        e.deps = std::move(deps);
        it = c.sources.items.emplace(key, std::move(e)).first;
    }
    it->second.used = c.sources.build;
    if (entry)
        *entry = &it->second;
    // the sources it is a cut of stay open while it is used
    for (const std::string& d : it->second.deps)
        c.sources.use(d);
    return new Mlt::Producer(*it->second.producer);
}

// A track's content in groups: a group is inserted and removed as one (an item with the blank
// before it, main-track scenes joined by transitions, a gap). Its key says everything that makes
// it: two builds whose groups have the same key have the same entries there.
struct TrackEntry {
    Mlt::Producer* producer = nullptr; // a handle the group owns; null for a blank
    int in = 0, len = 0;
};
struct TrackMix {
    int entry = 0; // mixes this entry of the group with the next
    int len = 0;
    const Transition* tx = nullptr;
    int aUntil = 0, bFrom = 0; // frames of the mix where the first side's sound ends, the next one's starts
};
struct TrackGroup {
    std::string key;
    std::vector<TrackEntry> entries;
    std::vector<TrackMix> mixes;
};

void applyMix(Ctx& c, Mlt::Playlist& pl, int at, const TrackMix& mix) {
    const int len = mix.len;
    const Transition& tx = *mix.tx;
    Mlt::Transition* t = nullptr;
    if (tx.type == Transition::Shader)
        t = zvMakeShaderTransition(c.profile.get_profile(), tx.path.c_str());
    if (!t) {
        t = new Mlt::Transition(c.profile, "luma");
        // MLT's luma reads its picture by name: a pipe put there since would block the render
        if (t->is_valid() && tx.type == Transition::GrayImage && zvfx::isRegularFile(tx.path)) {
            t->set("resource", tx.path.c_str());
            t->set("softness", 0.1);
        }
    }
    if (t->is_valid()) {
        pl.mix(at, len, t);
        if (c.opt.withAudio) {
            Mlt::Transition am(c.profile, "zv_xfade");
            if (am.is_valid()) {
                am.set("zv.a_until", double(mix.aUntil) / len);
                am.set("zv.b_from", double(mix.bFrom) / len);
                pl.mix_add(at + 1, &am);
            }
        }
    }
    delete t;
}

// Puts a group into the playlist at entry `at`; returns how many entries it became.
int insertGroup(Ctx& c, Mlt::Playlist& pl, int at, const TrackGroup& g) {
    const int before = pl.count();
    int i = at;
    for (const TrackEntry& e : g.entries) {
        g_entriesWalked += pl.count() + 1;
        if (i == pl.count()) { // appending moves nothing
            if (e.producer)
                pl.append(*e.producer, e.in, e.in + e.len - 1);
            else
                pl.blank(e.len - 1);
        } else if (e.producer) {
            pl.insert(*e.producer, i, e.in, e.in + e.len - 1);
        } else {
            mlt_playlist_insert_blank(pl.get_playlist(), i, e.len - 1);
        }
        ++i;
    }
    // last first: a mix adds an entry after the ones it joins
    for (auto it = g.mixes.rbegin(); it != g.mixes.rend(); ++it) {
        g_entriesWalked += pl.count();
        applyMix(c, pl, at + it->entry, *it);
    }
    return pl.count() - before;
}

// Takes the `n` entries from `at` out of the playlist, a group whole, mixes and all: first its
// entries forget the mixes between them. MLT would otherwise give a removed mix's frames back to
// its neighbours (or re-insert them) and tell an already freed mix about a neighbour's removal.
void removeGroup(Mlt::Playlist& pl, int at, int n) {
    mlt_playlist raw = pl.get_playlist();
    auto forget = [](mlt_properties p, const char* name) {
        if (mlt_properties_get_data(p, name, nullptr))
            mlt_properties_set_data(p, name, nullptr, 0, nullptr, nullptr);
    };
    for (int k = at; k < at + n; ++k) {
        mlt_producer cut = mlt_playlist_get_clip(raw, k);
        if (!cut)
            continue;
        forget(MLT_PRODUCER_PROPERTIES(cut), "mix_in");
        forget(MLT_PRODUCER_PROPERTIES(cut), "mix_out");
        mlt_properties parent = MLT_PRODUCER_PROPERTIES(mlt_producer_cut_parent(cut));
        if (mlt_properties_get_data(parent, "mlt_mix", nullptr)) {
            forget(parent, "mlt_mix");
            forget(parent, "mix_in");
            forget(parent, "mix_out");
        }
    }
    for (int k = at + n - 1; k >= at; --k) {
        g_entriesWalked += pl.count();
        pl.remove(k);
    }
}

// The track `role` with these groups: the playlist of the previous build edited in place, or a new
// one. Groups are walked in step: an old group that no later new group has is taken out, a new
// group the old ones do not have next is put in, and a group in both stays where it is. MLT
// refreshes the whole playlist on every insert and removal, so a ripple (a group gone at the front,
// the rest moved back, a gap at the end) must cost two of them, not one per later group; and the
// track is kept in chunks (SourceCache::Chunk), so each of them walks one chunk. A new group goes
// into the chunk where the walk is, or starts a chunk when that one is full and the walk is at its
// end; a chunk grown past twice the size by inserts in its middle is split. A chunk that changes
// leaves the track's playlist first and comes back with its new length. Takes the groups' producer
// handles; the caller deletes the returned handle.
Mlt::Playlist* realiseTrack(Ctx& c, const std::string& role, std::vector<TrackGroup>& groups) {
    using Chunk = SourceCache::Chunk;
    SourceCache::Track& t = c.sources.tracks[role];
    t.used = c.sources.build;
    if (!t.playlist) {
        t.playlist.reset(newPlaylist(c.profile));
        t.chunks.clear();
    }
    Mlt::Playlist& track = *t.playlist;
    const int cap = g_chunkEntries.load();
    struct Old {
        Chunk* chunk;
        std::pair<std::string, int>* group;
    };
    std::vector<Old> old;
    for (auto& ch : t.chunks)
        for (auto& g : ch->groups)
            old.push_back({ch.get(), &g});
    const size_t oldN = old.size(), newN = groups.size();
    std::unordered_map<std::string, std::vector<size_t>> newAt; // a key's places among the new groups
    for (size_t j = 0; j < newN; ++j)
        newAt[groups[j].key].push_back(j);
    auto laterInNew = [&](const std::string& key, size_t from) {
        auto it = newAt.find(key);
        return it != newAt.end() && it->second.back() >= from;
    };
    auto indexOf = [&](const Chunk* ch) {
        size_t k = 0;
        while (t.chunks[k].get() != ch)
            ++k;
        return k;
    };
    // takes a chunk's entry out of the track's playlist before the chunk changes
    auto hide = [&](Chunk& ch) {
        if (!ch.shown)
            return;
        int at = 0;
        for (size_t k = 0; t.chunks[k].get() != &ch; ++k)
            at += t.chunks[k]->shown ? 1 : 0;
        g_entriesWalked += track.count();
        track.remove(at);
        ch.shown = false;
    };
    auto newChunk = [&](size_t where) {
        auto ch = std::make_unique<Chunk>();
        ch->playlist.reset(newPlaylist(c.profile));
        ch->playlist->set("zv.chunk", 1);
        Chunk* raw = ch.get();
        t.chunks.insert(t.chunks.begin() + long(where), std::move(ch));
        return raw;
    };
    // the walk's place: a chunk, the entry in it, and its groups so far in this build
    Chunk* cur = nullptr;
    int at = 0;
    std::vector<std::pair<std::string, int>> now;
    std::vector<size_t> built;
    auto leave = [&] {
        if (!cur)
            return;
        // what the walk did not reach of it stays (a chunk is left only after its old groups)
        cur->groups = std::move(now);
        cur->built = std::move(built);
        now.clear();
        built.clear();
    };
    auto enter = [&](Chunk* ch) {
        if (ch == cur)
            return;
        leave();
        cur = ch;
        at = 0;
    };
    size_t i = 0, j = 0;
    while (i < oldN || j < newN) {
        if (i < oldN && j < newN && old[i].group->first == groups[j].key) {
            enter(old[i].chunk);
            at += old[i].group->second;
            now.push_back(std::move(*old[i].group));
            built.push_back(j);
            ++i, ++j;
        } else if (i < oldN && (j == newN || !laterInNew(old[i].group->first, j))) {
            enter(old[i].chunk);
            hide(*cur);
            removeGroup(*cur->playlist, at, old[i].group->second);
            ++g_groupsChanged;
            ++i;
        } else {
            if (!cur && !t.chunks.empty() && t.chunks.front()->playlist->count() < cap) {
                enter(t.chunks.front().get());
            } else if (!cur || (cur->playlist->count() >= cap && (i == oldN || old[i].chunk != cur))) {
                Chunk* fresh = newChunk(cur ? indexOf(cur) + 1 : 0);
                enter(fresh);
            }
            hide(*cur);
            const int n = insertGroup(c, *cur->playlist, at, groups[j]);
            ++g_groupsChanged;
            now.emplace_back(groups[j].key, n);
            built.push_back(j);
            at += n;
            ++j;
        }
    }
    leave();
    // chunks grown by inserts in their middle: their tail goes into chunks of its own
    for (size_t k = 0; k < t.chunks.size(); ++k) {
        Chunk& ch = *t.chunks[k];
        if (ch.playlist->count() - cap <= cap || ch.groups.size() < 2)
            continue;
        size_t g = 0;
        int kept = 0;
        while (g < ch.groups.size() && kept < cap)
            kept += ch.groups[g++].second;
        if (g == ch.groups.size())
            continue;
        hide(ch);
        removeGroup(*ch.playlist, kept, ch.playlist->count() - kept);
        std::vector<std::pair<std::string, int>> tail(ch.groups.begin() + long(g), ch.groups.end());
        std::vector<size_t> tailBuilt(ch.built.begin() + long(g), ch.built.end());
        ch.groups.resize(g);
        ch.built.resize(g);
        Chunk* next = newChunk(k + 1);
        for (size_t q = 0; q < tail.size(); ++q) {
            ++g_groupsChanged;
            const int n = insertGroup(c, *next->playlist, next->playlist->count(), groups[tailBuilt[q]]);
            next->groups.emplace_back(tail[q].first, n);
            next->built.push_back(tailBuilt[q]);
        }
    }
    // the track's playlist: empty chunks go, changed ones come back with their new length
    t.chunks.erase(std::remove_if(t.chunks.begin(), t.chunks.end(),
                                  [](const std::unique_ptr<Chunk>& ch) { return ch->groups.empty(); }),
                   t.chunks.end());
    int shownAt = 0;
    for (auto& ch : t.chunks) {
        const int len = ch->playlist->get_playtime();
        if (len <= 0)
            continue;
        if (!ch->shown) {
            g_entriesWalked += track.count() + 1;
            if (shownAt == track.count())
                track.append(*ch->playlist, 0, len - 1);
            else
                track.insert(*ch->playlist, shownAt, 0, len - 1);
            ch->shown = true;
        }
        ++shownAt;
    }
    for (TrackGroup& g : groups)
        for (TrackEntry& e : g.entries) {
            delete e.producer;
            e.producer = nullptr;
        }
    return new Mlt::Playlist(track);
}

// The source's producer on a lane (shared: the caller deletes only its handle). `silent` takes
// the sound out of it; `phase` (see speedPhase) shifts the pictures of a source at another speed.
Mlt::Producer* sourceProducer(Ctx& c, const SourceInfo& src, double speed, const std::string& lane, bool silent = false,
                              double phase = 0) {
    char key[128];
    snprintf(key, sizeof key, "|%lld|%lld|%.6f|%d%d%d|%.7f|", (long long)src.fileSize, (long long)src.fileMtimeNs,
             speed, c.opt.withVideo ? 1 : 0, c.opt.withAudio ? 1 : 0, silent ? 1 : 0, phase);
    std::string k = src.path + key + lane;
    auto& e = c.sources.entries[k];
    if (!e.producer) {
        Mlt::Producer* p = openProducer(c, src, speed, phase);
        if (!p) {
            c.sources.entries.erase(k);
            return nullptr;
        }
        if (silent && src.hasAudio)
            silence(c, *p);
        e.producer.reset(p);
        ++g_sourcesOpened;
    }
    c.sources.use(k);
    return new Mlt::Producer(*e.producer);
}

// The voice effect's read-ahead copy of a clip on `lane` takes its sound from a sound-only source
// of that lane, kept with the others: opening a fresh one per clip read the file's streams again.
void shareTwinSources(Ctx& c, AudioEffectSettings& as, const SourceInfo& src, double speed, const std::string& lane) {
    as.twinSource = [&c, src, speed, lane](Mlt::Producer&) -> Mlt::Producer* {
        GraphOptions soundOnly = c.opt;
        soundOnly.withVideo = false;
        Ctx twin{c.profile, c.fps, c.W, c.H, soundOnly, c.snap, c.sources};
        return sourceProducer(twin, src, speed, lane + ".twin");
    };
}

void addGainAndFades(Ctx& c, Mlt::Producer& track, int startF, int lenF, double gain, int64_t fadeInUs,
                     int64_t fadeOutUs) {
    if (std::fabs(gain - 1.0) > 1e-6) {
        Mlt::Filter f(c.profile, "volume");
        if (f.is_valid()) {
            f.set("gain", gain);
            track.attach(f);
        }
    }
    int fin = std::min(lenF, frames(c, fadeInUs)), fout = std::min(lenF, frames(c, fadeOutUs));
    if (fin > 0) {
        Mlt::Filter f(c.profile, "volume");
        if (f.is_valid()) {
            f.set("gain", 0.0);
            f.set("end", 1.0);
            f.set_in_and_out(startF, startF + fin - 1);
            track.attach(f);
        }
    }
    if (fout > 0) {
        Mlt::Filter f(c.profile, "volume");
        if (f.is_valid()) {
            f.set("gain", 1.0);
            f.set("end", 0.0);
            f.set_in_and_out(startF + lenF - fout, startF + lenF - 1);
            track.attach(f);
        }
    }
}

// Takes the sound out of a source. A playlist's own "audio_index" does nothing, and a plain
// full-frame clip's playlist is the main track itself, where every sound is mixed: the source
// producer must give silence. The avformat and zv_video producers then decode no sound at all.
void silence(Ctx& c, Mlt::Producer& base) {
    const char* service = base.get("mlt_service");
    if (service && (std::string(service) == "avformat" || std::string(service) == "zv_video")) {
        base.set("audio_index", -1);
        return;
    }
    Mlt::Filter mute(c.profile, "volume");
    if (mute.is_valid()) {
        mute.set("gain", 0.0);
        base.attach(mute);
    }
}

// The frames of the (time-warped) base producer a medium's cut takes: [inF, outF).
struct SourceSpan {
    int inF = 0, outF = 1, baseLen = 0;
};
SourceSpan sourceSpan(const Ctx& c, const Media& m, const MediaTiming& t, Mlt::Producer& base) {
    // positions of the base producer: source time / speed
    const double sp = m.speed;
    SourceSpan s;
    s.inF = int(std::floor(double(t.cutInUs) / sp * c.fps / 1e6 + 1e-6));
    s.outF = int(std::ceil(double(t.cutOutUs) / sp * c.fps / 1e6 - 1e-6)); // exclusive
    s.baseLen = base.get_length();
    if (s.baseLen > 0)
        s.outF = std::min(s.outF, s.baseLen);
    if (s.outF <= s.inF)
        s.outF = s.inF + 1;
    return s;
}

// A cut at another speed starts between two positions of its (time-stretched) source, which
// counts whole frames: the source time its pictures are shifted by, so that the picture at t into
// the clip is the one at cut-in + t x speed (a position later than that, whole frames made it up
// to a frame early). Rounded to a thousandth of a position, so that clips cut alike share a source.
double speedPhase(const Ctx& c, const Media& m, const MediaTiming& t) {
    if (std::fabs(m.speed - 1.0) <= 1e-9 || m.src.isPicture || !m.src.hasVideo || !c.opt.withVideo)
        return 0;
    const double at = double(t.cutInUs) / m.speed * c.fps / 1e6;
    const double frac = std::round((at - std::floor(at + 1e-6)) * 1000) / 1000;
    return frac > 0 ? frac / c.fps * m.speed : 0;
}

// A medium's sound settings (voice effect, noise reduction, gain and fades) on the producer that
// plays it; its span starts at `startF` of that producer.
void attachSound(Ctx& c, Mlt::Producer& p, const Media& m, const MediaTiming& t, int startF, const std::string& lane) {
    AudioEffectSettings as;
    as.volume = m.factor;
    as.fadeInUs = m.fadeInUs;
    as.fadeOutUs = m.fadeOutUs;
    as.voiceEffect = m.audioEffect;
    as.noiseLevel = m.nsLevel;
    as.speed = m.speed;
    as.spanUs = t.spanUs;
    as.sampleRate = c.opt.sampleRate;
    as.channels = c.opt.channels;
    shareTwinSources(c, as, m.src, m.speed, lane);
    zvAttachAudioEffects(p, as); // before the gain: the effect's tail fades out with the clip
    addGainAndFades(c, p, startF, frames(c, t.spanUs), m.factor, m.fadeInUs, m.fadeOutUs);
}

// Where a producer plays its sources' sound, in its own frames (a held first or last frame is
// silent): a transition's sound weighs each side by it. A producer without them sounds throughout.
void setSoundSpan(Mlt::Producer& p, int from, int to) {
    p.set("zv.sound_from", from);
    p.set("zv.sound_to", to);
}
std::pair<int, int> soundSpan(Mlt::Producer& p, int len) {
    if (!p.get("zv.sound_from"))
        return {0, len};
    return {p.get_int("zv.sound_from"), p.get_int("zv.sound_to")};
}

// Source frames of a medium in [0, lenF) of its own playlist, starting at offset `head` frames
// before its timeline start (transition handles; negative times hold the first frame).
// Returns a playlist of exactly `offsetF + lenF + tail` frames or null.
Mlt::Playlist* mediaPlaylist(Ctx& c, const Media& m, const MediaTiming& t, int offsetF, int headF, int tailF,
                             bool audible, const std::string& lane) {
    Mlt::Producer* base = sourceProducer(c, m.src, m.speed, lane, !audible && m.src.hasAudio, speedPhase(c, m, t));
    if (!base)
        return nullptr;
    int spanF = frames(c, t.spanUs);
    auto* pl = newPlaylist(c.profile);
    if (offsetF > 0)
        pl->blank(offsetF - 1);
    int total = headF + spanF + tailF;
    int soundFrom = offsetF, soundTo = offsetF; // the frames that play the source, not a held one
    if (m.src.isPicture) {
        pl->append(*base, 0, std::max(0, total - 1));
    } else {
        const SourceSpan span = sourceSpan(c, m, t, *base);
        const int inF = span.inF, outF = span.outF, baseLen = span.baseLen;
        int want = total;
        int start = inF - headF;
        if (start < 0) { // hold the first frame for the part before the source's start
            int hold = -start;
            for (int i = 0; i < hold && want > 0; ++i, --want)
                pl->append(*base, inF, inF);
            start = inF;
        }
        soundFrom = offsetF + (total - want);
        if (m.repeat) {
            // loop the cut over the span
            int s = start;
            while (want > 0) {
                int n = std::min(want, outF - s);
                if (n <= 0)
                    break;
                pl->append(*base, s, s + n - 1);
                want -= n;
                s = inF;
            }
            soundTo = offsetF + (total - want);
        } else {
            int avail = std::max(0, std::min(outF + tailF, baseLen > 0 ? baseLen : outF + tailF) - start);
            int n = std::min(want, avail);
            if (n > 0) {
                pl->append(*base, start, start + n - 1);
                want -= n;
            }
            soundTo = offsetF + (total - want);
            // past the source's end: hold the last frame inside transition tails only
            int lastF = std::max(inF, start + n - 1);
            int holdTail = std::min(want, tailF);
            for (int i = 0; i < holdTail; ++i, --want)
                pl->append(*base, lastF, lastF);
        }
    }
    delete base;
    if (audible && m.src.hasAudio && c.opt.withAudio) {
        attachSound(c, *pl, m, t, offsetF + headF, lane);
        setSoundSpan(*pl, soundFrom, soundTo);
    }
    return pl;
}

// The effect settings of a medium that fills the frame, its span starting at `originFrame`.
MediaEffectSettings fullFrameEffects(const Ctx& c, const Media& m, const MediaTiming& t, int originFrame) {
    MediaEffectSettings fx = m.fx;
    fx.showRect = FRect{};
    fx.spanUs = t.spanUs;
    fx.frameWidth = c.W;
    fx.frameHeight = c.H;
    fx.fps = c.fps;
    fx.originFrame = originFrame;
    return fx;
}

// A medium that is one stretch of its source needs no playlist of its own: the source's cut goes
// straight into the track. A playlist costs a producer, its blank and a cut more, and making those
// was most of the first picture's time at a thousand clips. A cut's frames are numbered as its
// source's, so the filters it carries count from its in-point. An item's cut (`item`) carries the
// medium's filters (its picture effects `fx`, where shown, and its sound settings); a plain
// main-track scene's is null where anything would be attached (a voice effect or noise reduction
// among them). Null where the medium takes more than one stretch. A voice effect on a cut reads its
// sound ahead from the lane's sound-only twin of the source, at the cut's own frame numbers.
Mlt::Producer* plainCut(Ctx& c, const Media& m, const MediaTiming& t, bool audible, const std::string& lane,
                        bool item = false, const MediaEffectSettings* fx = nullptr) {
    if (m.repeat || (!item && audible && (m.audioEffect > 0 || m.nsLevel > 0)))
        return nullptr;
    Mlt::Producer* base = sourceProducer(c, m.src, m.speed, lane, !audible && m.src.hasAudio, speedPhase(c, m, t));
    if (!base)
        return nullptr;
    const SourceSpan span = sourceSpan(c, m, t, *base);
    const int len = frames(c, t.spanUs);
    Mlt::Producer* cut = len > 0 && span.outF - span.inF >= len ? base->cut(span.inF, span.inF + len - 1) : nullptr;
    delete base;
    if (!cut || !cut->is_valid()) {
        delete cut;
        return nullptr;
    }
    if (!item || fx) {
        MediaEffectSettings effects = item ? *fx : fullFrameEffects(c, m, t, 0);
        effects.originFrame = span.inF;
        zvAttachMediaEffects(*cut, effects);
    }
    if (audible && m.src.hasAudio && c.opt.withAudio)
        attachSound(c, *cut, m, t, span.inF, lane);
    if (!item && cut->filter_count() > 0) {
        delete cut;
        return nullptr;
    }
    return cut;
}

// Where a track entry of an item starts in the item: a cut is placed by its own frames.
int entryIn(Mlt::Producer& item) {
    return item.is_cut() ? item.get_in() : 0;
}

Mlt::Producer* pictureCut(Ctx& c, const SourceInfo& src, int len, const std::string& lane, const void* self);

// The box of a medium: its showRect, or the aspect-fit of its picture in the frame.
FRect placementOf(const Ctx& c, const Media& m, bool background) {
    if (background)
        return FRect{0, 0, 1, 1};
    if (m.showRectSet)
        return m.showRect;
    int w = m.src.width, h = m.src.height;
    if (w <= 0 || h <= 0 || c.W <= 0 || c.H <= 0)
        return FRect{0, 0, 1, 1};
    double cw = m.clipRect.right - m.clipRect.left, ch = m.clipRect.bottom - m.clipRect.top;
    double pa = (w * std::max(0.01, cw)) / (h * std::max(0.01, ch)), fa = double(c.W) / c.H;
    if (pa > fa) {
        double hh = fa / pa;
        return FRect{0, float((1 - hh) / 2), 1, float((1 + hh) / 2)};
    }
    double ww = pa / fa;
    return FRect{float((1 - ww) / 2), 0, float((1 + ww) / 2), 1};
}

// What the making of a medium's item takes from the frame's size: a box given in fractions of the
// frame takes nothing (the pictures are scaled at render time), a box fitted to the frame's shape
// takes its size. Part of item keys, so that a resize re-makes only the items it changes.
std::string sizeTag(const Ctx& c, const Media& m) {
    const bool fitted = !m.showRectSet || m.fx.displayMode == 1 || m.fx.displayMode == 3;
    return fitted ? "@" + std::to_string(c.W) + "x" + std::to_string(c.H) : std::string();
}

// The crop in the source's own orientation (the caller draws it on the picture as shown).
FRect sourceCrop(const Media& m) {
    return shownToSource(m.clipRect, m.fx.angle, m.fx.flip);
}

// Cover fit (display mode 3 and the blurred fill): crop the source to the box's aspect.
FRect coverCrop(const FRect& crop, int srcW, int srcH, double boxAspect) {
    double cw = (crop.right - crop.left) * srcW, ch = (crop.bottom - crop.top) * srcH;
    if (cw <= 0 || ch <= 0)
        return crop;
    double a = cw / ch;
    FRect r = crop;
    if (a > boxAspect) { // too wide: trim left and right
        double keep = boxAspect / a * (crop.right - crop.left);
        double mid = (crop.left + crop.right) / 2;
        r.left = float(mid - keep / 2);
        r.right = float(mid + keep / 2);
    } else {
        double keep = a / boxAspect * (crop.bottom - crop.top);
        double mid = (crop.top + crop.bottom) / 2;
        r.top = float(mid - keep / 2);
        r.bottom = float(mid + keep / 2);
    }
    return r;
}

// Where a medium is drawn, for zv_composite: on a compositor of its own, or (items on a packed track,
// whose frames carry it to the track's one compositor) on the item's "zv_place" filter. A transition
// from MLT's factory per item cost more than the rest of an edit's rebuild.
Placement placement(const FRect& box, const FRect& crop, int angle, int flip, double opacity, int blend,
                    const SourceInfo& src) {
    Placement p;
    p.box = box;
    p.crop = crop;
    p.angle = angle;
    p.flip = flip;
    p.opacity = opacity;
    p.blend = blend;
    if (src.width > 0 && src.height > 0) {
        p.srcW = src.width;
        p.srcH = src.height;
    }
    return p;
}

void setPlacement(Mlt::Properties& t, const Placement& p) {
    t.set("zv.left", p.box.left);
    t.set("zv.top", p.box.top);
    t.set("zv.right", p.box.right);
    t.set("zv.bottom", p.box.bottom);
    t.set("zv.angle", p.angle);
    t.set("zv.flip", p.flip);
    t.set("zv.opacity", p.opacity);
    t.set("blend_mode", p.blend);
    if (!p.crop.isFull()) {
        t.set("zv.crop.left", p.crop.left);
        t.set("zv.crop.top", p.crop.top);
        t.set("zv.crop.right", p.crop.right);
        t.set("zv.crop.bottom", p.crop.bottom);
    }
    if (p.srcW > 0 && p.srcH > 0) {
        t.set("zv.srcw", p.srcW);
        t.set("zv.srch", p.srcH);
    }
}

Mlt::Transition* compositor(Ctx& c, const FRect& box, const FRect& crop, int angle, int flip, double opacity, int blend,
                            const SourceInfo& src) {
    auto* t = new Mlt::Transition(c.profile, "zv_composite");
    if (!t->is_valid()) {
        delete t;
        return nullptr;
    }
    setPlacement(*t, placement(box, crop, angle, flip, opacity, blend, src));
    t->set("always_active", 1);
    return t;
}

void addAudioMix(Ctx& c, Mlt::Tractor& tr, int track) {
    if (!c.opt.withAudio)
        return;
    Mlt::Transition mix(c.profile, "zv_mix");
    if (!mix.is_valid())
        return;
    mix.set("always_active", 1);
    tr.plant_transition(mix, 0, track);
}

struct Layer {
    Mlt::Producer* producer = nullptr;   // the track (a playlist), or an item placed at `at`
    Mlt::Transition* video = nullptr;    // onto track 0, or null
    std::optional<Placement> place;      // an item's placement on its packed track
    SourceCache::Entry* entry = nullptr; // an item's cache entry
    bool audio = false;
    int at = -1;     // an item's first frame on the timeline; -1 for a track
    int len = 0;     // an item's length in frames
    std::string key; // an item's cache key (what its producer is made of)
};

// Adds a medium as layers (blur fill + picture) of a tractor; times are relative to the
// tractor's frame 0, which is `originUs` on the vv timeline. Outside the main track the medium is
// an item: its producer starts at its own first frame. `lane` names the layers' sources.
void addMediaLayers(Ctx& c, std::vector<Layer>& layers, const Media& m, const Scene& s, int64_t originUs, int headF,
                    int tailF, bool mainTrack, const std::string& lane) {
    MediaTiming t = mediaTiming(m, s);
    if (t.spanUs <= 0)
        return;
    const int itemAt = mainTrack ? -1 : frames(c, t.startUs - originUs);
    if (!mainTrack)
        originUs = t.startUs;
    int offsetF = frames(c, t.startUs - originUs) + headF;
    // transition handles apply to media that touch the scene's edges
    bool atStart = t.startUs <= s.startUs, atEnd = t.startUs + t.spanUs >= s.endUs;
    int h = atStart ? headF : 0, tl = atEnd ? tailF : 0;
    offsetF -= h;
    bool visible = c.opt.withVideo && s.status != 0 && (m.src.hasVideo || m.src.isPicture);
    bool background = m.fx.displayMode == 3;
    FRect box = placementOf(c, m, background);
    FRect crop = sourceCrop(m);
    if (background) {
        double aspect = (c.W > 0 && c.H > 0) ? double(c.W) / c.H : 16.0 / 9.0;
        crop = coverCrop(crop, m.src.width, m.src.height, aspect);
    }
    // blurred fill behind the picture (main track only)
    if (visible && mainTrack && m.fx.displayMode == 1) {
        Mlt::Playlist* pl = mediaPlaylist(c, m, t, offsetF, h, tl, false, lane + ".b" + std::to_string(layers.size()));
        if (pl) {
            MediaEffectSettings fx = m.fx;
            zvAttachBlurFill(*pl, fx);
            double aspect = (c.W > 0 && c.H > 0) ? double(c.W) / c.H : 16.0 / 9.0;
            FRect cc = coverCrop(FRect{}, m.src.width, m.src.height, aspect);
            Layer l;
            l.producer = pl;
            l.video = compositor(c, FRect{0, 0, 1, 1}, cc, 0, 0, 1.0, 0, m.src);
            layers.push_back(l);
        }
    }
    bool audible = m.src.hasAudio && m.factor > 0;
    if (!visible && !audible)
        return;
    // An item's source is its own (named by its handle, so that its key does not depend on what
    // was built before it): MLT's avformat producer crashes when the export's parallel render
    // threads take frames of two items of one track from it at once. A silent picture through our
    // own decoder (which serialises its callers) is shared by the items of its file on the track:
    // they follow one another, and each would otherwise open a decoder for a few pictures.
    const bool ownDecoder = visible && !audible && c.opt.withVideo && m.src.hasVideo && !m.src.isPicture;
    const std::string srcLane = itemAt < 0   ? lane + "." + std::to_string(layers.size())
                                : ownDecoder ? lane + ".shared"
                                             : lane + "." + tagOf(m.self);
    MediaEffectSettings fx = m.fx;
    fx.showRect = box;
    fx.spanUs = t.spanUs;
    fx.frameWidth = c.W;
    fx.frameHeight = c.H;
    fx.fps = c.fps;
    fx.originFrame = offsetF + h; // past the held / handle frames of a transition
    auto make = [&]() -> Mlt::Producer* {
        // an item is a cut of its source carrying its filters, without a playlist of its own
        if (itemAt >= 0) {
            Mlt::Producer* cut = m.src.isPicture ? pictureCut(c, m.src, frames(c, t.spanUs), srcLane, m.self)
                                                 : plainCut(c, m, t, audible, srcLane, true, visible ? &fx : nullptr);
            if (cut && m.src.isPicture && visible)
                zvAttachMediaEffects(*cut, fx);
            if (cut) {
                cut->set("zv.item", tagOf(m.self).c_str());
                return cut;
            }
        }
        Mlt::Playlist* pl = mediaPlaylist(c, m, t, offsetF, h, tl, audible, srcLane);
        if (!pl)
            return nullptr;
        if (visible)
            zvAttachMediaEffects(*pl, fx);
        if (itemAt >= 0)
            pl->set("zv.item", tagOf(m.self).c_str());
        return pl;
    };
    // an item outside the main track is kept across builds; its key says what it is made of
    // (medium, span and cut in its scene, lane), not where it stands: a ripple moves it
    const std::string itemKey = itemAt >= 0 ? "P" + tagOf(m.self) + ":" + std::to_string(m.rev) + ":" +
                                                  std::to_string(s.status) + ":" + std::to_string(t.spanUs) + ":" +
                                                  std::to_string(t.cutInUs) + ":" + std::to_string(t.cutOutUs) + ":" +
                                                  srcLane + sizeTag(c, m)
                                            : std::string();
    Layer l;
    Mlt::Producer* pl = itemAt >= 0 ? cachedItem(c, itemKey, make, &l.entry) : make();
    if (!pl)
        return;
    l.producer = pl;
    l.audio = audible;
    if (visible && itemAt < 0)
        l.video = compositor(c, box, crop, m.fx.angle, m.fx.flip, m.fx.opacity, m.fx.blendMode, m.src);
    else if (visible)
        l.place = placement(box, crop, m.fx.angle, m.fx.flip, m.fx.opacity, m.fx.blendMode, m.src);
    if (itemAt >= 0) {
        l.key = itemKey;
        l.at = itemAt;
        l.len = std::min(frames(c, t.spanUs), pl->get_playtime());
        if (l.len <= 0) {
            delete pl;
            return;
        }
    }
    layers.push_back(l);
}

// Puts layers on tracks 1.. of tractor `tr` (track 0 is its base), with their transitions.
// `silentBase`: the base gives no sound of its own, so where one layer alone has sound, the
// tractor takes it from that layer's track (its top-most with sound) and no mixer is needed:
// a scaled main-track scene is such a tractor, and each mixer costs a pass over the frame's sound.
void plantLayers(Ctx& c, Mlt::Tractor& tr, std::vector<Layer>& layers, int& nextTrack, bool silentBase = false) {
    const auto audible = std::count_if(layers.begin(), layers.end(), [](const Layer& l) { return l.audio; });
    const bool unmixed = silentBase && audible == 1;
    for (Layer& l : layers) {
        int idx = nextTrack++;
        // a track that is not composited (or mixed) would replace the tractor's picture (or sound)
        const bool mixed = l.audio && c.opt.withAudio;
        l.producer->set("hide", (l.video ? 0 : 1) | (mixed ? 0 : 2));
        tr.set_track(*l.producer, idx);
        // sound first: a video transition before the mix leaves the mixed frame's sound invalid
        if (l.audio && !unmixed)
            addAudioMix(c, tr, idx);
        if (l.video) {
            tr.plant_transition(*l.video, 0, idx);
            delete l.video;
        }
        delete l.producer;
    }
    layers.clear();
}

// The track of each item (first frame, length; in drawing order) when a track holds items of one kind (`trackKind` gets each track's),
// an item going on the lowest track of its kind above every earlier item it overlaps.
std::vector<int> packTracks(const std::vector<std::pair<int, int>>& spans, const std::vector<int>& kinds,
                            std::vector<int>& trackKind) {
    trackKind.clear();
    std::vector<int> track(spans.size(), 0);
    // the items so far by first frame, with the longest length among them, to find overlaps without
    // visiting every earlier item (a project holds thousands of captions)
    std::multimap<int, size_t> byStart;
    int longest = 0;
    for (size_t i = 0; i < spans.size(); ++i) {
        const int from = spans[i].first, to = spans[i].first + spans[i].second;
        int k = 0;
        for (auto it = byStart.lower_bound(from - longest); it != byStart.end() && it->first < to; ++it) {
            const auto& o = spans[it->second];
            if (o.first + o.second > from)
                k = std::max(k, track[it->second] + 1);
        }
        while (k < int(trackKind.size()) && trackKind[k] != kinds[i])
            ++k;
        if (k == int(trackKind.size()))
            trackKind.push_back(kinds[i]);
        track[i] = k;
        byStart.emplace(from, i);
        longest = std::max(longest, spans[i].second);
    }
    return track;
}

// The track of each item (first frame, length; in drawing order): the lowest above every earlier
// item it overlaps in time.
std::vector<int> packTracks(const std::vector<std::pair<int, int>>& spans) {
    std::vector<int> trackKind;
    return packTracks(spans, std::vector<int>(spans.size(), 0), trackKind);
}

// Gives an item's frames its placement (`at`, or "draw nothing" when empty) through its "zv_place"
// filter, made once per item producer. The producer may be kept from an earlier build: its cache
// entry remembers what the filter holds, and an item whose placement did not change (a caption a
// ripple only moved) is not touched.
void placeItem(Ctx& c, Mlt::Producer& item, const std::optional<Placement>& at, SourceCache::Entry* entry) {
    using Placed = SourceCache::Entry::Placed;
    if (entry && (at ? entry->placed == Placed::At && entry->at == *at : entry->placed == Placed::Nothing))
        return;
    ++g_itemsPlaced;
    if (entry) {
        entry->placed = at ? Placed::At : Placed::Nothing;
        if (at)
            entry->at = *at;
    }
    std::unique_ptr<Mlt::Properties> settings;
    if (at) {
        settings = std::make_unique<Mlt::Properties>();
        setPlacement(*settings, *at);
    }
    Mlt::Filter* place = nullptr;
    for (int i = 0; i < item.filter_count() && !place; ++i) {
        Mlt::Filter* f = item.filter(i);
        const char* name = f ? f->get("mlt_service") : nullptr;
        if (name && std::string(name) == "zv_place")
            place = f;
        else
            delete f;
    }
    if (!place) {
        place = new Mlt::Filter(c.profile, "zv_place");
        if (!place->is_valid()) {
            delete place;
            return;
        }
        item.attach(*place);
    }
    // every key written, a missing one as its default: a kept item must not keep a stale value;
    // only what changed is set (each set tells the graph's listeners)
    auto put = [place](const char* name, const char* v) {
        const char* now = place->get(name);
        if (!now || std::strcmp(now, v) != 0)
            place->set(name, v);
    };
    for (const PlacementKey& k : kPlacementKeys) {
        const char* v = settings ? settings->get(k.name) : nullptr;
        if (std::strcmp(k.name, "zv.skip") != 0)
            put(k.name, v ? v : k.fallback);
    }
    put("zv.skip", settings ? "0" : "1");
    delete place;
}

// Plants a group of items (in drawing order) on as few tracks as it can: an item goes on the
// lowest track above every earlier item it overlaps in time, so items that overlap keep their
// order and items that never overlap share a track. A track has one compositor, always active:
// each item's frames carry their own placement (placeItem), and the track's blank frames are
// passed over by MLT, so a frame pays for the items visible at it, not for every item the track
// holds (a compositor per item was visited on every frame, at its frames or not).
void plantPacked(Ctx& c, Mlt::Tractor& tr, std::vector<Layer>& items, int& nextTrack, const std::string& role) {
    std::vector<std::pair<int, int>> spans;
    for (const Layer& l : items)
        spans.emplace_back(l.at, l.len);
    std::vector<int> track = packTracks(spans);
    int tracks = track.empty() ? 0 : *std::max_element(track.begin(), track.end()) + 1;
    for (int k = 0; k < tracks; ++k) {
        std::vector<size_t> on;
        for (size_t i = 0; i < items.size(); ++i)
            if (track[i] == k)
                on.push_back(i);
        std::stable_sort(on.begin(), on.end(), [&](size_t a, size_t b) { return items[a].at < items[b].at; });
        std::vector<TrackGroup> groups;
        int pos = 0;
        bool video = false, audio = false;
        bool anyVideo = false;
        for (size_t i : on)
            anyVideo = anyVideo || items[i].place.has_value();
        for (size_t i : on) {
            Layer& l = items[i];
            if (anyVideo)
                placeItem(c, *l.producer, l.place, l.entry);
            TrackGroup g;
            g.key = std::to_string(l.at - pos) + "+" + l.key + "@" + std::to_string(l.len);
            if (l.at > pos)
                g.entries.push_back({nullptr, 0, l.at - pos});
            g.entries.push_back({l.producer, entryIn(*l.producer), l.len});
            l.producer = nullptr; // the group has it now
            groups.push_back(std::move(g));
            pos = l.at + l.len;
            video = video || l.place.has_value();
            audio = audio || l.audio;
        }
        Mlt::Playlist* pl = realiseTrack(c, role + std::to_string(k), groups);
        int idx = nextTrack++;
        const bool mixed = audio && c.opt.withAudio;
        pl->set("hide", (video ? 0 : 1) | (mixed ? 0 : 2));
        tr.set_track(*pl, idx);
        delete pl;
        if (audio) // sound first, as in plantLayers
            addAudioMix(c, tr, idx);
        if (video) {
            Mlt::Transition composite(c.profile, "zv_composite");
            if (composite.is_valid()) {
                composite.set("always_active", 1);
                tr.plant_transition(composite, 0, idx);
            }
        }
    }
    for (Layer& l : items)
        delete l.producer;
    items.clear();
}

// A scene that is one opaque medium filling the frame at the canvas size needs no compositing:
// its own playlist is the scene (saves a fill and a full-frame copy per frame). A key or a mask
// makes it transparent, and only the compositor lays transparency over the background.
// Whether a box (fractions of the frame) covers a W×H frame to within half a pixel at each edge.
bool fillsFrame(const FRect& box, int W, int H) {
    return std::fabs(box.left) * W <= 0.5 && std::fabs(box.top) * H <= 0.5 && std::fabs(1 - box.right) * W <= 0.5 &&
           std::fabs(1 - box.bottom) * H <= 0.5;
}

bool isPlainFullFrame(const Ctx& c, const Scene& s, const Media& m) {
    if (s.media.size() != 1 || s.status == 0 || !c.opt.withVideo || m.src.isPicture || !m.src.hasVideo ||
        m.src.hasAlpha)
        return false;
    const MediaEffectSettings& f = m.fx;
    if (!m.clipRect.isFull() || (f.angle % 360) != 0 || f.flip != 0 || f.opacity < 1.0 || f.blendMode != 0 ||
        f.displayMode == 1 || !f.zooms.empty() || !f.animation.configPath.empty() || f.chromaKey.enable ||
        !f.maskPath.empty())
        return false;
    // A box fitted to a frame whose shape is a rounding away from the source's (a 616×346 preview
    // of a 16:9 clip) misses the frame's edges by a fraction of a pixel: it fills the frame as
    // shown, and composing it would cost each such clip a tractor, a colour base and a playlist.
    if (m.showRectSet && !fillsFrame(m.showRect, c.W, c.H))
        return false;
    // At another size our decoder scales the picture to the frame as it decodes, as the
    // compositor would scale it into a box that fills the frame: a scaled scene needs no
    // compositing either. A box fitted to another shape leaves bars, which only the compositor draws.
    if (m.src.width != c.W || m.src.height != c.H) {
        const FRect box = placementOf(c, m, false);
        if ((box.right - box.left) * c.W < c.W - 1 || (box.bottom - box.top) * c.H < c.H - 1)
            return false;
    }
    MediaTiming t = mediaTiming(m, s);
    if (t.startUs != s.startUs || t.startUs + t.spanUs != s.endUs)
        return false;
    return m.repeat || double(t.cutOutUs - t.cutInUs) / m.speed >= double(t.spanUs) - 1e6 / c.fps;
}

// A main-track scene as one producer of exactly headF + len + tailF frames; `lane` names its sources.
// `alone`: nothing is added to the producer (no transition handles, no fade), so it may be a cut.
Mlt::Producer* mainSceneProducer(Ctx& c, const Scene& s, int headF, int tailF, bool alone, const std::string& lane) {
    int len = frames(c, s.endUs) - frames(c, s.startUs);
    int total = headF + len + tailF;
    if (total <= 0)
        return nullptr;
    if (s.media.size() == 1) {
        auto m = c.snap.media(s.media.front());
        if (m && isPlainFullFrame(c, s, *m)) {
            MediaTiming t = mediaTiming(*m, s);
            bool audible = m->src.hasAudio && m->factor > 0;
            if (alone && headF == 0 && tailF == 0 && frames(c, t.spanUs) == total)
                if (Mlt::Producer* cut = plainCut(c, *m, t, audible, lane + ".0"))
                    return cut;
            Mlt::Playlist* pl = mediaPlaylist(c, *m, t, 0, headF, tailF, audible, lane + ".0");
            if (pl && pl->get_playtime() == total) {
                zvAttachMediaEffects(*pl, fullFrameEffects(c, *m, t, headF));
                return pl;
            }
            delete pl;
        }
    }
    // background colour of the scene: the first medium's BkColor in mode 0
    std::string bg = "#000000";
    for (void* h : s.media) {
        auto m = c.snap.media(h);
        if (m && m->fx.displayMode == 0 && m->fx.bkColor) {
            bg = colourString(m->fx.bkColor);
            break;
        }
    }
    auto* tr = new Mlt::Tractor(c.profile);
    Mlt::Producer* base = colourProducer(c, bg, total);
    if (!base) {
        delete tr;
        return nullptr;
    }
    if (!c.opt.withVideo)
        base->set("video_index", -1);
    tr->set_track(*base, 0);
    delete base;
    std::vector<Layer> layers;
    for (void* h : s.media) {
        auto m = c.snap.media(h);
        if (m)
            addMediaLayers(c, layers, *m, s, s.startUs, headF, tailF, true, lane);
    }
    // The first layer paints the scene's background itself: the colour producer's picture is
    // then never rendered (it would be converted from RGB with the wrong matrix, and costs a
    // full-frame conversion); the producer stays for the sound of the track.
    if (!layers.empty() && layers.front().video)
        layers.front().video->set("zv.fill", bg.c_str());
    int soundFrom = total, soundTo = 0;
    for (const Layer& l : layers)
        if (l.audio) {
            const auto [from, to] = soundSpan(*l.producer, total);
            soundFrom = std::min(soundFrom, from);
            soundTo = std::max(soundTo, to);
        }
    int next = 1;
    plantLayers(c, *tr, layers, next, true); // the colour base is silent
    tr->set("out", total - 1);
    auto* p = new Mlt::Producer(*tr);
    delete tr;
    setSoundSpan(*p, soundFrom, soundTo);
    return p;
}

// An overlay's or caption's item: its source over `len` frames, looped; tagged with its handle.
Mlt::Playlist* loopedItem(Ctx& c, const SourceInfo& src, int len, const std::string& lane, const void* self) {
    Mlt::Producer* base = sourceProducer(c, src, 1.0, lane);
    if (!base)
        return nullptr;
    auto* pl = newPlaylist(c.profile);
    int srcLen = src.isPicture ? len : std::max(1, base->get_length());
    for (int left = len; left > 0;) {
        int n = std::min(left, srcLen);
        pl->append(*base, 0, n - 1);
        left -= n;
    }
    delete base;
    pl->set("zv.item", tagOf(self).c_str());
    return pl;
}

// A still picture shown `len` frames as an item: a cut of its source, which holds it for ever, with
// no playlist of its own (a playlist costs a producer, its blank and another cut: with hundreds of
// captions, much of the first picture's time). Null where the source cannot give it.
Mlt::Producer* pictureCut(Ctx& c, const SourceInfo& src, int len, const std::string& lane, const void* self) {
    if (!src.isPicture)
        return nullptr;
    Mlt::Producer* base = sourceProducer(c, src, 1.0, lane);
    if (!base)
        return nullptr;
    Mlt::Producer* cut = base->get_length() >= len ? base->cut(0, len - 1) : nullptr;
    delete base;
    if (!cut || !cut->is_valid()) {
        delete cut;
        return nullptr;
    }
    cut->set("zv.item", tagOf(self).c_str());
    return cut;
}

// A main-track scene's producer (mainSceneProducer), faded to black over its last `fade` frames,
// kept across builds while the scene, its media, its handles and its lane stay the same.
Mlt::Producer* mainSceneItem(Ctx& c, const Scene& s, int headF, int tailF, int fade, const std::string& lane,
                             std::string* keyOut = nullptr) {
    // what the producer is made of, not where it stands: a ripple moves it, it is not made again
    std::string key = "S" + tagOf(s.self) + ":" + std::to_string(s.status) + ":" + std::to_string(s.endUs - s.startUs) +
                      ":" + std::to_string(frames(c, s.endUs) - frames(c, s.startUs));
    for (void* h : s.media)
        if (auto m = c.snap.media(h))
            key += ":" + tagOf(h) + "." + std::to_string(m->rev) + sizeTag(c, *m) +
                   (s.media.size() == 1 && isPlainFullFrame(c, s, *m) ? "F" : "");
    key += ":" + std::to_string(headF) + ":" + std::to_string(tailF) + ":" + std::to_string(fade) + ":" + lane;
    if (keyOut)
        *keyOut = key;
    return cachedItem(c, key, [&]() -> Mlt::Producer* {
        Mlt::Producer* sp = mainSceneProducer(c, s, headF, tailF, fade <= 0, lane);
        if (!sp)
            return nullptr;
        sp->set("zv.item", tagOf(s.self).c_str());
        if (fade > 0) {
            int len = frames(c, s.endUs) - frames(c, s.startUs) + headF + tailF;
            Mlt::Filter b(c.profile, "brightness");
            if (b.is_valid()) {
                char anim[64];
                snprintf(anim, sizeof anim, "0=1;%d=0", fade - 1);
                b.set("level", anim);
                b.set_in_and_out(len - fade, len - 1);
                sp->attach(b);
            }
        }
        return sp;
    });
}

// How long a caption's in-animation plays (its own length, else a second).
int64_t captionMotionUs(const Caption& cp) {
    return cp.motionUs > 0 ? cp.motionUs : 1000000;
}

// Whether a row producer can show the caption: a painted one. A picture file stays an item: its
// picture producer scales the picture to the box itself, and where the box is smaller than the
// picture (a subtitle in a small preview) the normalisers scaling it on a row gave other pixels.
bool servedByRow(const SourceInfo& src) {
    return src.service == "zv_caption" && src.width > 0 && src.height > 0;
}

// Plants the captions `on` (indices into `caps` and their frame `spans`, in time order, never
// overlapping) as one row producer on the next track, composited onto track 0.
void plantCaptionRow(Ctx& c, Mlt::Tractor& tr, const std::vector<const Caption*>& caps,
                     const std::vector<std::pair<int, int>>& spans, const std::vector<size_t>& on, int& nextTrack) {
    std::vector<CaptionRowEntry> entries;
    entries.reserve(on.size());
    bool animated = false;
    for (size_t i : on) {
        const Caption& cp = *caps[i];
        CaptionRowEntry e;
        e.at = spans[i].first;
        e.len = spans[i].second;
        e.tag = tagOf(cp.self);
        e.picture = cp.paintedKey;
        e.w = cp.src.width;
        e.h = cp.src.height;
        e.left = cp.rect.left;
        e.top = cp.rect.top;
        e.right = cp.rect.right;
        e.bottom = cp.rect.bottom;
        e.angle = cp.angle;
        if (cp.motion > 0) {
            e.motion = cp.motion;
            e.motionUs = captionMotionUs(cp);
            e.boxW = (double)(cp.rect.right - cp.rect.left);
            e.boxH = (double)(cp.rect.bottom - cp.rect.top);
            animated = true;
        }
        entries.push_back(std::move(e));
    }
    // through the loader: its normalisers scale and convert each picture as they did an item's
    Mlt::Producer row(c.profile, nullptr, "zv_caption_row:");
    if (!row.is_valid() || !setCaptionRowEntries(row.get_producer(), std::move(entries)))
        return;
    ++g_captionRowsMade;
    row.set("eof", "continue"); // past its last caption it shows nothing, not that caption held
    if (animated) {
        Mlt::Filter anim(c.profile, "zv_caption_anim");
        if (anim.is_valid()) {
            anim.set("per_frame", 1);
            row.attach(anim);
        }
    }
    row.set("hide", 2); // no sound
    const int idx = nextTrack++;
    tr.set_track(row, idx);
    Mlt::Transition composite(c.profile, "zv_composite");
    if (composite.is_valid()) {
        composite.set("always_active", 1);
        tr.plant_transition(composite, 0, idx);
    }
}

} // namespace

Mlt::Profile* makeProfile(int width, int height, double fps) {
    // Built by hand, not by Mlt::Profile(): the default constructor loads a preset file, and
    // that load writes MLT's process-wide environment, which races when two graphs are made
    // at once (a preview and an export, or two previews). mlt_profile_close frees this block.
    auto* raw = static_cast<mlt_profile>(calloc(1, sizeof(struct mlt_profile_s)));
    raw->description = strdup("zv"); // cloned by services such as timewarp, which assume a text
    auto* p = new Mlt::Profile(raw);
    int w = width > 0 ? width : 640, h = height > 0 ? height : 360;
    w += w & 1; // 4:2:0 needs even sizes
    h += h & 1;
    p->set_width(w);
    p->set_height(h);
    int num = int(std::lround(fps > 0 ? fps * 1000 : 30000)), den = 1000;
    if (num % 1000 == 0) {
        num /= 1000;
        den = 1;
    }
    p->set_frame_rate(num, den);
    p->set_progressive(1);
    p->set_sample_aspect(1, 1);
    int g = std::gcd(w, h);
    p->set_display_aspect(w / g, h / g);
    p->set_colorspace(709);
    p->set_explicit(1);
    return p;
}

namespace {
Mlt::Tractor* buildGraph(const ModelSnapshot& vv, Mlt::Profile& profile, const GraphOptions& opt,
                         SourceCache& sources);
}

Mlt::Tractor* buildTractor(const ModelSnapshot& vv, Mlt::Profile& profile, const GraphOptions& opt,
                           SourceCache* sources) {
    std::shared_ptr<SourceCache> own;
    if (!sources) {
        own = makeSourceCache();
        sources = own.get();
    }
    ++sources->build;
    Mlt::Tractor* tr = buildGraph(vv, profile, opt, *sources);
    sources->prune();
    return tr;
}

namespace {
Mlt::Tractor* buildGraph(const ModelSnapshot& vv, Mlt::Profile& profile, const GraphOptions& opt,
                         SourceCache& sources) {
    Ctx c{profile, profile.fps(), profile.width(), profile.height(), opt, vv, sources};
    int64_t lengthUs = vv.lengthUs;
    int totalF = std::max(1, frames(c, lengthUs));

    // ---- collect the model, sorted
    using ScenePtr = const Scene*;
    std::vector<ScenePtr> mains, pips, overlays, filters;
    for (void* h : vv.scenes) {
        auto s = vv.scene(h);
        if (!s || !s->added)
            continue;
        if (s->kind == Kind::Scene)
            mains.push_back(s);
        else if (s->kind == Kind::PipScene)
            pips.push_back(s);
        else if (s->kind == Kind::Overlay)
            overlays.push_back(s);
        else
            filters.push_back(s);
    }
    auto byAdd = [](ScenePtr a, ScenePtr b) { return a->addSeq < b->addSeq; };
    std::stable_sort(mains.begin(), mains.end(), byAdd);
    std::stable_sort(pips.begin(), pips.end(), byAdd);
    std::stable_sort(overlays.begin(), overlays.end(), byAdd);
    std::stable_sort(filters.begin(), filters.end(), byAdd);

    // main lanes: lane 0 holds scenes in time order without overlap; an overlapping scene goes
    // to the first lane above where it fits (later-added on top)
    std::vector<std::vector<ScenePtr>> lanes;
    for (auto& s : mains) {
        if (frames(c, s->endUs) <= frames(c, s->startUs))
            continue;
        size_t li = 0;
        for (; li < lanes.size(); ++li) {
            bool clash = false;
            for (auto& o : lanes[li])
                clash = clash || (s->startUs < o->endUs && o->startUs < s->endUs);
            if (!clash)
                break;
        }
        if (li == lanes.size())
            lanes.emplace_back();
        lanes[li].push_back(s);
    }
    for (auto& lane : lanes)
        std::stable_sort(lane.begin(), lane.end(), [](ScenePtr a, ScenePtr b) { return a->startUs < b->startUs; });

    auto* tr = new Mlt::Tractor(profile);
    int nextTrack = 0;

    // ---- track 0: lane 0 with transitions, black in the gaps
    {
        const auto& lane = lanes.empty() ? std::vector<ScenePtr>() : lanes[0];
        std::vector<TrackGroup> groups;
        // a gap: black of its own length (shared by the gaps of that length)
        auto black = [&](int len) {
            TrackGroup g;
            g.key = "K" + std::to_string(len);
            Mlt::Producer* p = cachedItem(c, g.key, [&] {
                Mlt::Producer* b = colourProducer(c, "#000000", len);
                if (b && !opt.withVideo)
                    b->set("video_index", -1);
                return b;
            });
            if (p)
                g.entries.push_back({p, 0, len});
            else
                g.entries.push_back({nullptr, 0, len});
            return g;
        };
        int pos = 0;
        int pendingHead = 0; // head extension of the next scene (second half of a transition)
        bool joined = false; // the scene before mixes into this one: same group
        std::string prevLane = "m0";
        for (size_t i = 0; i < lane.size(); ++i) {
            const Scene& s = *lane[i];
            int f0 = frames(c, s.startUs), f1 = frames(c, s.endUs);
            if (f0 > pos) {
                groups.push_back(black(f0 - pos));
                pos = f0;
                pendingHead = 0;
                joined = false;
            }
            int head = pendingHead, tail = 0;
            pendingHead = 0;
            int d = 0;
            bool nextAdjacent = i + 1 < lane.size() && frames(c, lane[i + 1]->startUs) == f1;
            if (opt.withVideo && s.transition.type != Transition::None && nextAdjacent) {
                d = frames(c, s.transition.durationUs);
                int nextLen = frames(c, lane[i + 1]->endUs) - f1;
                d = std::min({d, 2 * (f1 - f0 - head) - 2, 2 * nextLen - 2});
                if (d >= 2) {
                    tail = d / 2;
                    pendingHead = d - tail;
                } else {
                    d = 0;
                }
            }
            // a scene mixed with the one before plays at the same time as it: their sources are
            // on alternate lanes; others use the first
            const std::string lane = head > 0 && prevLane == "m0" ? "m1" : "m0";
            prevLane = lane;
            int len = f1 - f0 + head + tail;
            // a transition into nothing fades to black, within the scene's last half
            int fade = (opt.withVideo && s.transition.type != Transition::None && !nextAdjacent)
                           ? std::min(frames(c, s.transition.durationUs) / 2, f1 - f0 - head)
                           : 0;
            std::string key;
            Mlt::Producer* sp = mainSceneItem(c, s, head, tail, fade >= 2 ? fade : 0, lane, &key);
            if (!joined)
                groups.emplace_back();
            TrackGroup& g = groups.back();
            if (joined) // this scene's sound in the transition from the one before starts with its own
                g.mixes.back().bFrom = sp ? std::clamp(soundSpan(*sp, len).first, 0, g.mixes.back().len) : 0;
            if (sp) {
                g.entries.push_back({sp, entryIn(*sp), len});
                g.key += key + "@" + std::to_string(len) + "|";
            } else {
                TrackGroup b = black(len);
                g.entries.push_back(b.entries.front());
                g.key += b.key + "|";
            }
            joined = d > 0;
            if (joined) {
                // the transition takes this scene's last d frames
                const int aUntil = sp ? std::clamp(soundSpan(*sp, len).second - (len - d), 0, d) : d;
                g.mixes.push_back({int(g.entries.size()) - 1, d, &s.transition, aUntil, 0});
                g.key += "x" + std::to_string(d) + ":" + std::to_string(int(s.transition.type)) + ":" +
                         std::to_string(s.transition.mode) + ":" + s.transition.path + "|";
            }
            pos = f1;
        }
        if (pos < totalF)
            groups.push_back(black(totalF - pos));
        Mlt::Playlist* pl = realiseTrack(c, "main", groups);
        tr->set_track(*pl, nextTrack++);
        delete pl;
    }

    // ---- extra main lanes (overlaps), then PIP scenes, overlays
    std::vector<Layer> layers;
    for (size_t li = 1; li < lanes.size(); ++li) {
        for (auto& s : lanes[li]) {
            Mlt::Producer* sp = mainSceneItem(c, *s, 0, 0, 0, "x" + std::to_string(li));
            if (!sp)
                continue;
            int f0 = frames(c, s->startUs), len = frames(c, s->endUs) - f0;
            auto* pl = newPlaylist(profile);
            if (f0 > 0)
                pl->blank(f0 - 1);
            pl->append(*sp, entryIn(*sp), entryIn(*sp) + len - 1);
            delete sp;
            Layer l;
            l.producer = pl;
            l.audio = opt.withAudio;
            if (opt.withVideo) {
                l.video = new Mlt::Transition(profile, "zv_composite");
                l.video->set("always_active", 1);
            }
            layers.push_back(l);
        }
    }
    plantLayers(c, *tr, layers, nextTrack);
    // PIP media: their sources' lanes are the tracks they will be packed on
    {
        std::vector<std::pair<const Scene*, const Media*>> items;
        std::vector<std::pair<int, int>> spans;
        for (auto& s : pips)
            for (void* h : s->media)
                if (auto m = vv.media(h)) {
                    MediaTiming t = mediaTiming(*m, *s);
                    items.emplace_back(s, m);
                    spans.emplace_back(frames(c, t.startUs), frames(c, t.spanUs));
                }
        std::vector<int> track = packTracks(spans);
        for (size_t i = 0; i < items.size(); ++i)
            addMediaLayers(c, layers, *items[i].second, *items[i].first, 0, 0, 0, false, "p" + std::to_string(track[i]));
    }
    plantPacked(c, *tr, layers, nextTrack, "pip");
    if (opt.withVideo) {
        for (auto& s : overlays) {
            if (s->status == 0)
                continue;
            int f0 = frames(c, s->startUs), len = frames(c, s->endUs) - f0;
            if (len <= 0)
                continue;
            const std::string key = "O" + tagOf(s->self) + ":" + std::to_string(len) + ":" + sourceKey(s->overlaySrc);
            Layer l;
            Mlt::Producer* pl = cachedItem(
                c, key, [&] { return loopedItem(c, s->overlaySrc, len, "o", s->self); }, &l.entry);
            if (!pl)
                continue;
            l.producer = pl;
            l.place = placement(FRect{}, FRect{}, 0, 0, 1.0, 0, s->overlaySrc);
            l.key = key;
            l.at = f0;
            l.len = len;
            layers.push_back(l);
        }
    }
    plantPacked(c, *tr, layers, nextTrack, "overlay");

    // ---- filters act on everything beneath: nest, then attach
    if (opt.withVideo && !filters.empty()) {
        std::vector<Mlt::Filter*> made;
        for (auto& s : filters) {
            if (s->status == 0)
                continue;
            FilterLayerSettings fs{s->path, s->startUs, s->endUs, c.W, c.H, c.fps};
            Mlt::Filter* f = zvMakeFilterLayer(profile.get_profile(), fs);
            if (f && f->is_valid()) {
                f->set_in_and_out(frames(c, s->startUs), frames(c, s->endUs) - 1);
                made.push_back(f);
            } else {
                delete f;
            }
        }
        if (!made.empty()) {
            tr->set("out", totalF - 1);
            auto* outer = new Mlt::Tractor(profile);
            outer->set_track(*tr, 0);
            delete tr;
            tr = outer;
            nextTrack = 1;
            Mlt::Producer* inner = tr->track(0);
            for (Mlt::Filter* f : made) {
                if (inner)
                    inner->attach(*f);
                delete f;
            }
            delete inner;
        }
    }

    // ---- captions, by level then add order, packed on tracks: a track of painted captions is one
    // row producer whatever the number of its captions; a track of picture files or videos keeps
    // an item per caption
    if (opt.withVideo) {
        std::vector<const Caption*> caps;
        for (void* h : vv.captions) {
            auto cp = vv.caption(h);
            if (cp && cp->added && cp->status && frames(c, cp->endUs) - frames(c, cp->startUs) > 0)
                caps.push_back(cp);
        }
        std::stable_sort(caps.begin(), caps.end(), [](const auto& a, const auto& b) {
            return a->level != b->level ? a->level < b->level : a->seq < b->seq;
        });
        std::vector<std::pair<int, int>> spans;
        for (const Caption* cp : caps)
            spans.emplace_back(frames(c, cp->startUs), frames(c, cp->endUs) - frames(c, cp->startUs));
        // painted captions and the others on tracks of their own kind, so that one picture file or
        // video does not make items of the painted captions beside it
        std::vector<int> kinds;
        for (const Caption* cp : caps)
            kinds.push_back(g_captionRows.load() && servedByRow(cp->src) ? 1 : 0);
        std::vector<int> trackKind;
        const std::vector<int> track = packTracks(spans, kinds, trackKind);
        for (int k = 0; k < int(trackKind.size()); ++k) {
            std::vector<size_t> on;
            for (size_t i = 0; i < caps.size(); ++i)
                if (track[i] == k)
                    on.push_back(i);
            std::stable_sort(on.begin(), on.end(), [&](size_t a, size_t b) { return spans[a].first < spans[b].first; });
            if (on.empty())
                continue;
            if (trackKind[k] == 1) {
                plantCaptionRow(c, *tr, caps, spans, on, nextTrack);
                continue;
            }
            for (size_t i : on) {
                const Caption* cp = caps[i];
                const int f0 = spans[i].first;
                const int len = spans[i].second; // named, not bound: the lambdas below capture it
                char anim[128];
                snprintf(anim, sizeof anim, ":%d:%lld:%g:%g:%g:%g", cp->motion, (long long)cp->motionUs, cp->rect.left,
                         cp->rect.top, cp->rect.right, cp->rect.bottom);
                const std::string key =
                    "C" + tagOf(cp->self) + ":" + std::to_string(len) + ":" + sourceKey(cp->src) + anim;
                Layer l;
                Mlt::Producer* pl = cachedItem(
                    c, key,
                    [&]() -> Mlt::Producer* {
                        Mlt::Producer* p = pictureCut(c, cp->src, len, "c", cp->self);
                        if (!p)
                            p = loopedItem(c, cp->src, len, "c", cp->self);
                        if (p && cp->motion > 0) {
                            CaptionAnimationSettings as;
                            as.motion = cp->motion;
                            as.durationUs = captionMotionUs(*cp);
                            as.rect = cp->rect;
                            zvAttachCaptionAnimation(*p, as);
                        }
                        return p;
                    },
                    &l.entry);
                if (!pl)
                    continue;
                l.producer = pl;
                l.place = placement(cp->rect, FRect{}, cp->angle, 0, 1.0, 0, cp->src);
                l.key = key;
                l.at = f0;
                l.len = len;
                layers.push_back(l);
            }
            plantPacked(c, *tr, layers, nextTrack, "caption" + std::to_string(k) + ".");
        }
    }
    // ---- audio media
    if (opt.withAudio) {
        std::vector<const AudioMedia*> auds;
        for (void* h : vv.audios)
            if (auto a = vv.audio(h))
                auds.push_back(a);
        std::stable_sort(auds.begin(), auds.end(), [](const auto& a, const auto& b) { return a->seq < b->seq; });
        auds.erase(std::remove_if(auds.begin(), auds.end(),
                                  [&](const AudioMedia* a) {
                                      return frames(c, a->endUs) <= frames(c, a->startUs) || a->factor <= 0;
                                  }),
                   auds.end());
        // their sources' lanes are the tracks they will be packed on: media that never sound at
        // once read one source per file, as the clips of the main track do
        std::vector<std::pair<int, int>> spans;
        for (auto& a : auds)
            spans.emplace_back(frames(c, a->startUs), frames(c, a->endUs) - frames(c, a->startUs));
        const std::vector<int> lanes = packTracks(spans);
        for (size_t i = 0; i < auds.size(); ++i) {
            const AudioMedia* a = auds[i];
            int f0 = frames(c, a->startUs), lenF = frames(c, a->endUs) - f0;
            const std::string lane = "a" + std::to_string(lanes[i]);
            int64_t in = a->cutInUs, out = a->cutOutUs;
            if (out <= in) // (0, 0) or out <= in: to the source's end
                out = a->src.durationUs;
            // an item of its own length, kept while what it is made of stays (a ripple moves it)
            char made[160];
            snprintf(made, sizeof made, ":%d:%lld:%lld:%.6f:%g:%lld:%lld:%d:%d", lenF, (long long)in, (long long)out,
                     a->speed, a->factor, (long long)a->fadeInUs, (long long)a->fadeOutUs, a->effect, a->nsLevel);
            const std::string key = "A" + tagOf(a->self) + ":" + sourceKey(a->src) + made + ":" + lane;
            int n = 0;
            Mlt::Producer* item = cachedItem(c, key, [&]() -> Mlt::Producer* {
                Mlt::Producer* base = sourceProducer(c, a->src, a->speed, lane);
                if (!base)
                    return nullptr;
                base->set("video_index", -1);
                double sp = a->speed;
                int inF = int(std::floor(double(in) / sp * c.fps / 1e6 + 1e-6));
                int outF = int(std::ceil(double(out) / sp * c.fps / 1e6 - 1e-6));
                if (base->get_length() > 0)
                    outF = std::min(outF, base->get_length());
                int len = std::min(lenF, outF - inF); // the timeline wins
                // a cut of the lane's source, no playlist of its own: a playlist and the copy of it a
                // voice effect read ahead from were two more services per medium, made at every
                // build and walked at every frame
                Mlt::Producer* cut = len > 0 ? base->cut(inF, inF + len - 1) : nullptr;
                delete base;
                if (!cut || !cut->is_valid()) {
                    delete cut;
                    return nullptr;
                }
                AudioEffectSettings as;
                as.volume = a->factor;
                as.fadeInUs = a->fadeInUs;
                as.fadeOutUs = a->fadeOutUs;
                as.voiceEffect = a->effect;
                as.noiseLevel = a->nsLevel;
                as.speed = a->speed;
                as.spanUs = a->endUs - a->startUs;
                as.sampleRate = opt.sampleRate;
                as.channels = opt.channels;
                shareTwinSources(c, as, a->src, a->speed, lane);
                zvAttachAudioEffects(*cut, as);
                // a cut's frames are numbered as its source's
                addGainAndFades(c, *cut, inF, lenF, a->factor, a->fadeInUs, a->fadeOutUs);
                cut->set("zv.item", tagOf(a->self).c_str());
                return cut;
            });
            if (!item)
                continue;
            n = std::min(lenF, item->get_playtime());
            if (n <= 0) {
                delete item;
                continue;
            }
            Layer l;
            l.producer = item;
            l.audio = true;
            l.key = key;
            l.at = f0;
            l.len = n;
            layers.push_back(l);
        }
    }
    // audio media that never sound at once share a track, one mixer per track
    plantPacked(c, *tr, layers, nextTrack, "audio");
    tr->set("out", totalF - 1);
    return tr;
}
} // namespace

} // namespace zv::engine
