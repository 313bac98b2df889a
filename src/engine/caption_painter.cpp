// "zv_caption" (producer): a caption's picture painted by the application when a frame inside the
// caption's time asks for it (rdve_caption.h). A project of ten thousand captions keeps no picture
// on disk and only the latest few in memory.
#include "rdve_caption.h"
#include "services.h"

#include <framework/mlt.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zv::engine {
namespace {

// The function and its context are set and copied as a pair under painterMutex(), so a call never
// mixes one painter's function with another's context. A null fn means there is no painter.
struct Painter {
    RDVE_CAPTION_PAINTER fn = nullptr;
    void* ctx = nullptr;
};

// Never destroyed: captions are let go of (and the painter told) until the engine's own end.
std::mutex& painterMutex() {
    static auto* m = new std::mutex;
    return *m;
}

Painter& painter() {
    static auto* p = new Painter;
    return *p;
}

// Counts calls asking for pixels, including those that fail; a hit in kept() adds nothing, and
// neither does a release.
std::atomic<int64_t> g_paintings{0};

using Picture = CaptionPicture;

// The latest pictures painted, newest first: a caption on screen is painted once, not per frame.
constexpr size_t kPicturesKept = 16;

// Guards kept() alone. It is never held together with painterMutex(), so the two have no locking
// order to respect.
std::mutex& keptMutex() {
    static auto* m = new std::mutex;
    return *m;
}

std::list<std::shared_ptr<const Picture>>& kept() {
    static auto* k = new std::list<std::shared_ptr<const Picture>>;
    return *k;
}

// Key and size must both match, so one caption at two sizes takes two entries. A hit moves to the
// front, which makes the entry dropped by keep() the one least recently used.
std::shared_ptr<const Picture> keptPicture(const std::string& key, int w, int h) {
    std::lock_guard<std::mutex> lock(keptMutex());
    auto& k = kept();
    for (auto it = k.begin(); it != k.end(); ++it) {
        if ((*it)->key == key && (*it)->w == w && (*it)->h == h) {
            k.splice(k.begin(), k, it);
            return k.front();
        }
    }
    return nullptr;
}

// Dropping an entry gives up only the list's reference: whoever still holds the shared_ptr keeps
// the pixels.
std::shared_ptr<const Picture> keep(std::shared_ptr<const Picture> made) {
    std::lock_guard<std::mutex> lock(keptMutex());
    auto& k = kept();
    k.push_front(made);
    while (k.size() > kPicturesKept)
        k.pop_back();
    return made;
}

std::shared_ptr<const Picture> pictureOf(const std::string& key, int w, int h) {
    if (auto found = keptPicture(key, w, h))
        return found;
    // The painter is copied out and called with no lock held, so a slow painting doesn't block
    // other lookups and the callback may itself call rdVESetCaptionPainter without deadlock.
    Painter p;
    {
        std::lock_guard<std::mutex> lock(painterMutex());
        p = painter();
    }
    if (!p.fn)
        return nullptr;
    auto made = std::make_shared<Picture>();
    made->key = key;
    made->w = w;
    made->h = h;
    // Four bytes a pixel, all zero before painting: 1920 by 1080 takes 8,294,400 bytes. The casts
    // make the product size_t rather than int.
    made->rgba.assign(size_t(w) * size_t(h) * 4, 0);
    ++g_paintings;
    // Rows are w * 4 bytes apart, without padding. Any result but 1 discards the picture and keeps
    // nothing, so the next request tries again.
    if (p.fn(p.ctx, key.c_str(), made->rgba.data(), w, h, w * 4) != 1)
        return nullptr;
    return keep(std::move(made));
}

// What the producer shows.
struct Caption {
    std::string key;
    int w = 0, h = 0;
};

int getFrame(mlt_producer producer, mlt_frame_ptr out, int) {
    const auto* self = static_cast<const Caption*>(producer->child);
    mlt_frame frame = mlt_frame_init(MLT_PRODUCER_SERVICE(producer));
    if (!frame)
        return 1;
    // The position is stamped before mlt_producer_prepare_next moves the producer on.
    mlt_frame_set_position(frame, mlt_producer_position(producer));
    showCaptionPicture(frame, self->key, self->w, self->h);
    *out = frame;
    mlt_producer_prepare_next(producer);
    return 0;
}

// The resource is "<width>:<height>:<key>".
void* initProducer(mlt_profile, mlt_service_type, const char*, const void* arg) {
    const char* resource = static_cast<const char*>(arg);
    int w = 0, h = 0, used = 0;
    // %n isn't counted in sscanf's result, and used stays 0 if the second colon is missing.
    // "640:80:a:b" gives used = 7 and the key "a:b", so a key may hold colons but not be empty.
    // The size limit also keeps w * 4 within an int.
    if (!resource || std::sscanf(resource, "%d:%d:%n", &w, &h, &used) != 2 || used <= 0 || !resource[used] ||
        w < 1 || h < 1 || w > 16384 || h > 16384)
        return nullptr;
    mlt_producer producer = newOwnProducer(new Caption{resource + used, w, h}, getFrame, closeOwnProducer<Caption>);
    if (!producer)
        return nullptr;
    mlt_properties pp = MLT_PRODUCER_PROPERTIES(producer);
    mlt_properties_set(pp, "resource", resource);
    mlt_properties_set_int(pp, "meta.media.width", w);
    mlt_properties_set_int(pp, "meta.media.height", h);
    mlt_properties_set_int(pp, "meta.media.progressive", 1);
    mlt_properties_set_double(pp, "aspect_ratio", 1.0);
    mlt_properties_set_position(pp, "length", 0x7fffffff);
    // "out" is the last frame, inclusive, hence one less than the length.
    mlt_properties_set_position(pp, "out", 0x7fffffff - 1);
    return producer;
}

} // namespace

std::shared_ptr<const CaptionPicture> captionPicture(const std::string& key, int w, int h) {
    return pictureOf(key, w, h);
}

// Drops the key's pictures at every size, then tells the painter through the same callback: null
// pixels and zero sizes mark a release, and its result is ignored.
void releasePaintedCaption(const std::string& key) {
    {
        std::lock_guard<std::mutex> lock(keptMutex());
        kept().remove_if([&](const std::shared_ptr<const Picture>& p) { return p->key == key; });
    }
    Painter p;
    {
        std::lock_guard<std::mutex> lock(painterMutex());
        p = painter();
    }
    if (p.fn)
        p.fn(p.ctx, key.c_str(), nullptr, 0, 0, 0);
}

void registerCaptionProducer(mlt_repository repo) {
    mlt_repository_register(repo, mlt_service_producer_type, "zv_caption", (mlt_register_callback)initProducer);
}

} // namespace zv::engine

// A null fn removes the painter; pictureOf then returns null for whatever isn't kept.
extern "C" int32_t rdVESetCaptionPainter(RDVE_CAPTION_PAINTER fn, void* ctx) {
    {
        std::lock_guard<std::mutex> lock(zv::engine::painterMutex());
        zv::engine::painter() = {fn, ctx};
    }
    // Pictures of the painter before are not this one's.
    std::lock_guard<std::mutex> lock(zv::engine::keptMutex());
    zv::engine::kept().clear();
    return 1;
}

// The total runs on across changes of painter.
extern "C" int64_t rdVECaptionPaintings(void) {
    return zv::engine::g_paintings.load();
}
