#pragma once
// The engine's own MLT services (registered by ensureInit()).
//
// "zv_composite" (transition): places B into a box of A with rotation, flip, opacity and alpha;
// properties zv.left/top/right/bottom, zv.angle, zv.flip, zv.opacity, blend_mode (see
// services.cpp). Blend modes other than 0 are drawn by zvCompositeBlendHook when the effect
// services set it (a plain function pointer, set once at registration time in zvRegisterEffectServices).

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <framework/mlt.h>
#include <framework/mlt_types.h>

namespace zv::engine {

// A producer of the engine's own over `self` (its child), with its frame getter and its close;
// nullptr, with `self` deleted, when MLT refuses it.
template <class T>
mlt_producer newOwnProducer(T* self, int (*getFrame)(mlt_producer, mlt_frame_ptr, int), void (*close)(mlt_producer)) {
    auto* producer = static_cast<mlt_producer>(calloc(1, sizeof(struct mlt_producer_s)));
    if (!producer || mlt_producer_init(producer, self) != 0) {
        free(producer);
        delete self;
        return nullptr;
    }
    producer->get_frame = getFrame;
    producer->close = reinterpret_cast<mlt_destructor>(close);
    producer->close_object = producer;
    return producer;
}

// The close of a producer made by newOwnProducer whose child needs only deleting.
template <class T>
void closeOwnProducer(mlt_producer producer) {
    delete static_cast<T*>(producer->child);
    producer->close = nullptr;
    mlt_producer_close(producer);
    free(producer);
}

struct BlendRequest {
    mlt_image_format format;   // of both images: yuv420p, yuv422 or rgba
    uint8_t* dst;              // A, W x H, writable
    int W, H;
    const uint8_t* src;        // B, sw x sh (the box size when not rotated and not flipped)
    const uint8_t* srcAlpha;   // sw x sh or null (opaque); rgba carries its own alpha
    int sw, sh;
    int bw, bh;                // the box size in A
    int x0, y0;                // box top-left in A (pixels), on the chroma grid
    double cosA, sinA;         // rotation about the box centre, clockwise
    bool flipX, flipY;
    double opacity;            // 0..1
    int blendMode;             // code, never 0 here
    int rx, ry, rw, rh;        // the part of B shown (crop), in B's pixels
};

// Returns true when it drew the blend; false falls back to normal compositing.
using BlendHook = bool (*)(const BlendRequest&);
extern BlendHook zvCompositeBlendHook;

// zv_composite's placement settings with their defaults. A "zv_place" filter holding them puts
// them on each frame of its item ("blend_mode" as "zv.blend_mode"), so that one compositor per
// track places every item of the track its own way.
struct PlacementKey {
    const char* name;
    const char* fallback;
};
inline constexpr PlacementKey kPlacementKeys[] = {
    {"zv.left", "0"},      {"zv.top", "0"},        {"zv.right", "1"},       {"zv.bottom", "1"},   {"zv.angle", "0"},
    {"zv.flip", "0"},      {"zv.opacity", "1"},    {"zv.crop.left", "0"},   {"zv.crop.top", "0"}, {"zv.crop.right", "1"},
    {"zv.crop.bottom", "1"}, {"zv.srcw", "0"},     {"zv.srch", "0"},        {"blend_mode", "0"},  {"zv.skip", "0"}};

void registerEngineServices(mlt_repository repo);

// "zv_video" (producer, video_producer.cpp): decodes a file's pictures itself.
void registerVideoProducer(mlt_repository repo);
// "zv_caption" (producer, caption_painter.cpp): a painted caption's picture (rdve_caption.h).
void registerCaptionProducer(mlt_repository repo);
// Tells the painter a painted caption's key is no longer used (its caption is deleted).
void releasePaintedCaption(const std::string& key);
// A painted caption's picture, 8-bit R, G, B, A (not premultiplied), rows top-down, asked of the
// painter by key, from the few kept. Null when there is none.
struct CaptionPicture {
    std::string key;
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
};
std::shared_ptr<const CaptionPicture> captionPicture(const std::string& key, int w, int h);
// Makes `frame` show that picture at its own size, in RGBA, when its image is asked for.
void showCaptionPicture(mlt_frame frame, const std::string& picture, int w, int h);

// "zv_caption_row" (producer, caption_row.cpp): a whole track of painted captions that never overlap,
// each frame the picture of the caption at its position with that caption's placement and
// animation settings on it (what a "zv_place" and a "zv_caption_anim" filter put on an item's
// frames), and a blank frame between them. A track costs one producer however many captions it shows.
struct CaptionRowEntry {
    int at = 0, len = 0; // frames on the track
    std::string tag;     // the caption's handle, as items are tagged ("zv.item")
    std::string picture; // the painted caption's key
    int w = 0, h = 0; // the picture's size
    // placement, as zv_composite reads it
    double left = 0, top = 0, right = 1, bottom = 1;
    int angle = 0;
    // in-animation: code (0 none), its length, and the box it moves
    int motion = 0;
    int64_t motionUs = 0;
    double boxW = 1, boxH = 1;
};
void registerCaptionRowProducer(mlt_repository repo);
// Gives a row made by the factory ("zv_caption_row") its captions, in time order, never overlapping.
// False for another producer.
bool setCaptionRowEntries(mlt_producer row, std::vector<CaptionRowEntry> entries);
// The captions of a row, in time order (nothing for another producer).
void forEachCaptionRowEntry(mlt_producer row, const std::function<void(const CaptionRowEntry&)>& fn);
// Its decoders open now, the decoding threads they hold, and how long one rests before it
// closes (0: the default).
int64_t openDecoders();
int64_t decoderThreadsInUse();
void setDecoderIdleMs(int64_t ms);
// Plays a "zv_video" source at `speed`, made just now: the picture at position p is the one at
// p / fps x speed + phase seconds, its length follows the speed, and its sound is time-stretched
// with the pitch kept. False (and nothing changed) for another producer or a speed that is not positive.
bool setVideoProducerSpeed(mlt_producer producer, double speed, double phase = 0);
// Keeps the pitch of a "timewarp" producer's sound at its speed. Its own pitch keeper takes the sound
// at the sped-up rate (the rate asked for times the speed), which the keeper refuses above about four
// times 48 kHz: faster, the sound is brought back to the rate asked for first and its pitch then.
void keepPitchOfWarpedSound(mlt_producer producer, double speed);
// Sound readers its sources have opened since the start (one per source, on the first sound asked).
int64_t soundReadersOpened();
// Pictures its decoders have decoded since the start.
int64_t picturesDecoded();
// Files whose stream info its sources read (which decodes pictures): a source reads it before its
// first frame, and at once only where the container's header does not tell the size, rate and length.
int64_t streamInfosRead();
// While one lives, the pictures this thread asks zv_video sources for are decoded ahead: on each
// source's second decoder, left where a later ask of the same picture takes it over (and the
// picture handed back is black where the source's own decoder is about as near). The thread's
// ff::DecodeCancel stops the decoding early. For the preview's worker, on a graph no other
// thread renders.
class DecodeAheadScope {
public:
    DecodeAheadScope();
    ~DecodeAheadScope();
    DecodeAheadScope(const DecodeAheadScope&) = delete;
    DecodeAheadScope& operator=(const DecodeAheadScope&) = delete;
};
// While one lives, this thread makes a paused picture: a zv_video source that opens its decoder
// for it may take over the codec of a resting decoder of another file coded the same way that
// the picture has not asked for (the picture shown before an edit), instead of opening a new one.
class StillPictureScope {
public:
    StillPictureScope();
    ~StillPictureScope();
    StillPictureScope(const StillPictureScope&) = delete;
    StillPictureScope& operator=(const StillPictureScope&) = delete;
};
// Closes a zv_video source's second decoder and what it decoded ahead (other producers: nothing).
void dropDecodedAhead(mlt_producer producer);

} // namespace zv::engine
