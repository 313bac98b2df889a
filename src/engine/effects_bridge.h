#pragma once
// The seam between the engine's graph and the effect services.
//
// Whenever the graph (re)builds the producer of a medium, of an audio medium, of a filter
// layer or of a transition, it calls one of the hooks below with a plain copy of every
// effect value the setters stored. The hooks attach MLT filters to the producer (or set
// properties the engine's services read); they must not keep references to the settings.
//
// Picture chain of a medium, in order:
//     source producer (zv_video at any speed / pixbuf; avformat, timewarp for sound alone) in its own playlist
//       -> zvAttachMediaEffects(): colour, beauty, chroma key, mask, mosaic / de-logo regions,
//          zoom, clip animation ..., on the *uncropped* source picture at its own size
//       -> compositor "zv_composite" (services.h): crop (clipRect, mapped to source
//          orientation), flip, placement (showRect), rotation (angle), opacity, blend mode
//          (property "blend_mode"; modes != 0 are drawn by zvCompositeBlendHook)
// Every rectangle a caller gives is drawn on the picture as shown (turned and flipped): the crop
// (settings.clipRect) in fractions of the whole shown picture, region boxes and zoom segments in
// fractions of the cropped picture as shown. shownToSource is the one mapping back to the
// source's own orientation; the graph uses it for the crop, zvAttachMediaEffects for the regions.
//
// Frame properties effect filters may set (doubles) on the frames they process, in their
// process() function (before any get_image), read by zv_composite:
//     "zv.zoom.left/top/right/bottom"  the part of the cropped picture shown, filling the box
//                                      (zoom segments)
//     "zv.anim.opacity"  multiplier, default 1
//     "zv.anim.scale"    multiplier of the box size about its centre, default 1
//     "zv.anim.dx", "zv.anim.dy"  offsets of the box in fractions of the frame, default 0
//     "zv.anim.angle"    degrees added clockwise, default 0
//
// Trap: never wrap a borrowed mlt_profile in Mlt::Profile(mlt_profile): its destructor closes it.
// Create services with the mlt_profile constructors, e.g. Mlt::Filter(producer.get_profile(), "id").
//
// Sound chain of a medium's own sound or of an audio medium:
//     source -> speed (timewarp, pitch kept) -> zvAttachAudioEffects(): voice effect, noise
//     reduction -> gain and fades ("volume" filters)

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct mlt_profile_s;
typedef struct mlt_profile_s* mlt_profile;

namespace Mlt {
class Producer;
class Transition;
class Filter;
} // namespace Mlt

namespace zv::engine {

struct FRect { // a SLIDE_RECT: fractions, origin top-left
    float left = 0, top = 0, right = 1, bottom = 1;
    bool isFull() const { return left == 0 && top == 0 && right == 1 && bottom == 1; }
    bool operator==(const FRect&) const = default;
};

// A rectangle of the picture as shown, in fractions of the same picture in the source's own
// orientation. The compositor crops, then flips (bit 0 left-right, bit 1 top-bottom), then turns
// by `angle` clockwise; this undoes the turn, then the flip. Only quarter turns move the
// rectangle: other angles turn the box on the frame, not the picture inside it.
FRect shownToSource(const FRect& shown, int angle, int flip);

// A rectangle given in fractions of `outer` (itself fractions of a picture), in fractions of that picture.
FRect within(const FRect& outer, const FRect& inner);

struct ZoomRegion {
    uint64_t id = 0;         // stable id (not the C handle)
    int64_t startUs = 0;     // from the medium's start on the timeline, speed not applied
    int64_t durationUs = 0;
    FRect rect;              // fractions of the cropped picture as shown
};

struct BoxRegion {           // mosaic or de-logo box, for the medium's whole span
    uint64_t id = 0;
    FRect rect;              // fractions of the cropped picture as shown
};

struct ChromaKeySettings {
    bool enable = false;
    int32_t r = 0, g = 0, b = 0;   // 0..255
    int32_t alphaLower = 50;       // 0..100
    int32_t alphaUpper = 25;       // 0..100
    int32_t edgeSize = 50;         // 0..100
    bool operator==(const ChromaKeySettings&) const = default;
};

struct ClipAnimation {             // configPath empty = none
    std::string configPath;
    int32_t endAnimation = 0;      // 1: anchored to the clip's end
    int64_t startUs = 0;
    int64_t durationUs = 0;
    bool operator==(const ClipAnimation&) const = default;
};

// Every picture value a medium's setters store, in the ranges the setters take.
struct MediaEffectSettings {
    // colour (-100..100; vignette 0..100); 0 neutral
    int32_t contrast = 0, saturation = 0, bright = 0, whiteBalance = 0, sharp = 0, vignette = 0;
    // beauty (0..100; thin face and big eye -100..100)
    int32_t beautyBlur = 0, beautyBright = 0, beautyTone = 0, thinFace = 0, bigEye = 0;
    int32_t blendMode = 0;         // codes, 0 normal (applied by zv_composite, "blend_mode")
    std::string maskPath;          // "" none
    ChromaKeySettings chromaKey;
    // background of a main-track medium: displayMode 0 plain (bkColor fills the
    // frame), 1 blurred copy behind, 3 background picture (cover the frame)
    int32_t displayMode = 0;
    uint32_t bkColor = 0;          // packed: R bits 8-15, G 16-23, B 24-31; 0 black = none
    bool mainTrack = true;         // false for PIP media: bkColor and mode 1 are ignored
    std::vector<ZoomRegion> zooms; // in add order; the later-added wins on overlap
    std::vector<BoxRegion> mosaics;
    std::vector<BoxRegion> delogos;
    ClipAnimation animation;
    int32_t angle = 0;             // degrees clockwise (placement; drawn by zv_composite)
    int32_t flip = 0;              // bit 0 left-right, bit 1 top-bottom (drawn by zv_composite)
    double opacity = 1.0;          // drawn by zv_composite
    FRect showRect;                // placement in the frame
    FRect clipRect;                // crop, drawn on the picture as shown (applied by zv_composite)
    // context
    int64_t spanUs = 0;            // the medium's length on the timeline (after speed)
    double speed = 1.0;
    int32_t frameWidth = 0, frameHeight = 0; // the vv's canvas
    double fps = 25.0;
    bool isPicture = false;        // still picture
    // Position, in the producer handed to zvAttachMediaEffects, of the medium's first frame on the
    // timeline (time 0 of zoom segments and animations); -1: the producer's first non-blank frame.
    int32_t originFrame = -1;
};

// Every sound value an audio setter stores (medium's own sound or audio medium).
struct AudioEffectSettings {
    double volume = 1.0;           // applied by the graph
    int64_t fadeInUs = 0, fadeOutUs = 0; // applied by the graph
    int32_t voiceEffect = 0;       // 0..16
    int32_t noiseLevel = 0;        // 0..4
    double speed = 1.0;            // applied by the graph (timewarp, pitch kept)
    int64_t spanUs = 0;            // length on the timeline
    int32_t sampleRate = 48000;    // of the graph
    int32_t channels = 2;
    // Where the voice effect's read-ahead copy takes its sound: given a source of the clip, a new
    // handle to a sound-only producer of that source that the caller keeps open (shared by the
    // clips that never sound at once), or null for a fresh producer of the copy's own.
    std::function<Mlt::Producer*(Mlt::Producer& source)> twinSource;
};

// A filter layer (rdVEAddFilter): ".frag" shader or effect "config.json" acting on everything
// beneath it.
struct FilterLayerSettings {
    std::string path;
    int64_t startUs = 0, endUs = 0;  // absolute on the vv timeline
    int32_t frameWidth = 0, frameHeight = 0;
    double fps = 25.0;
};

// A caption's animation (rdVESetCaptionAnimation / …AnimationTime).
struct CaptionAnimationSettings {
    int32_t motion = 0;            // code 1…12, 0 none (see effects/fx_animation.h)
    int64_t durationUs = 0;        // played in from the caption's start
    FRect rect;                    // the caption's box in the frame
    int32_t originFrame = -1;      // position of the caption's first frame in its producer (-1: first non-blank)
};

} // namespace zv::engine

// Hooks implemented in src/engine/effects/effects_bridge.cpp. Called by the graph
// builder on the thread that edits the vv (main thread) or builds an export graph.
// Each returns nothing: a failing effect leaves the picture/sound unchanged.

// Attach the picture effects of a medium (colour, beauty, chroma key, mask, zoom / mosaic /
// de-logo regions, clip animation) to `producer`, whose picture is the uncropped source.
void zvAttachMediaEffects(Mlt::Producer& producer, const zv::engine::MediaEffectSettings& s);

// Attach the filter that makes the blurred full-frame copy of display mode 1 to a second
// producer of the same source (the engine places it beneath the medium, covering the frame).
void zvAttachBlurFill(Mlt::Producer& producer, const zv::engine::MediaEffectSettings& s);

// Attach voice effect and noise reduction to a sound producer.
void zvAttachAudioEffects(Mlt::Producer& producer, const zv::engine::AudioEffectSettings& s);

// Make the filter of a filter layer (rdVEAddFilter). The engine attaches the returned filter
// to the vv's tractor (so it acts on everything composed beneath: scenes, PIP, overlays; never
// on captions, which the engine composes after it) with in/out set to the layer's frames.
// Return null when the path cannot be used: the layer then draws nothing. The caller owns
// the returned object.
Mlt::Filter* zvMakeFilterLayer(mlt_profile profile, const zv::engine::FilterLayerSettings& s);

// Make a shader transition (".frag" or "config.json") for two main-track scenes, an MLT
// transition with the usual a_track/b_track/in/out that the engine sets. Return null to let
// the engine draw a cross-dissolve instead (a shader that fails must not crash). The
// caller owns the returned object.
Mlt::Transition* zvMakeShaderTransition(mlt_profile profile, const char* path);

// Attach the in-animation of a caption to the caption's producer (positions counted from the
// caption's start). Sets the "zv.anim.*" frame properties for zv_composite and reveals the
// picture itself for the typewriter-like kinds.
void zvAttachCaptionAnimation(Mlt::Producer& producer, const zv::engine::CaptionAnimationSettings& s);

// The face-landmark model for beauty (rdVEDlibFaceInit2 / rdVEDlibFaceUnInit): 1, or -3 when
// the path is NULL or names no model. Loads in the background.
int zvFaceModelInit(const char* path);
void zvFaceModelUninit();
