// The engine's effect services for MLT (filters and a transition), registered by
// zvRegisterEffectServices(). Their properties are listed with each name.
#pragma once

#include <framework/mlt.h>

namespace zvfx {

// Filters (picture):
//   zv_colour        contrast saturation brightness whitebalance sharpen vignette (ints, panel ranges)
//   zv_regions       mosaic, delogo: "l,t,r,b;…" boxes (fractions of the picture the filter sees);
//                    zoom: "startUs,durUs,l,t,r,b;…" (times from the medium's start; published as
//                    the frame properties zv.zoom.* for the compositor);
//                    origin (frame position of the medium's start), time_scale (default 1)
//   zv_chromakey     r g b lower upper edge (panel values)
//   zv_mask          resource (picture path; alpha, else luminance, becomes the clip's alpha)
//   zv_beauty        blur bright tone thin eye (panel values); needs the face model for thin/eye
//   zv_animation     resource (animation file), end, start_us, duration_us, span_us, box_w, box_h, origin;
//                    publishes zv.anim.* frame properties for the compositor
//   zv_caption_anim  motion, duration_us, box_w, box_h, origin (same properties; reveals itself);
//                    per_frame 1: each frame carries its caption's own settings instead (the
//                    kCaption* frame properties below), as the frames of a row of captions do
//   zv_blurfill      (none): heavy, cheap blur for the blurred background fill
//   zv_look          resource: a ".cube" 3D LUT, a look "config.json" of ours or a fragment filter run as a CPU kernel
// Filter (sound):
//   zv_audiofx       effect (0…16), noise (0…4)
// Transition:
//   zv_shader_transition  resource (package) or kind (name); progress (optional override, 0…1)
void registerServices(mlt_repository repo);

// Every animation frame property the compositor reads (doubles).
inline constexpr const char* kAnimOpacity = "zv.anim.opacity";
inline constexpr const char* kAnimScale = "zv.anim.scale";
inline constexpr const char* kAnimDx = "zv.anim.dx";
inline constexpr const char* kAnimDy = "zv.anim.dy";
inline constexpr const char* kAnimAngle = "zv.anim.angle";
// A frame's own caption animation, read by a "zv_caption_anim" filter with per_frame set: code (int),
// length (int64 microseconds), the frame's position from the caption's start (int) and the box (doubles).
inline constexpr const char* kCaptionMotion = "zv.caption.motion";
inline constexpr const char* kCaptionDurationUs = "zv.caption.duration_us";
inline constexpr const char* kCaptionOffset = "zv.caption.offset";
inline constexpr const char* kCaptionBoxW = "zv.caption.box_w";
inline constexpr const char* kCaptionBoxH = "zv.caption.box_h";
// The zoom segment's part of the cropped picture shown in the box (doubles, set only in a segment).
inline constexpr const char* kZoomLeft = "zv.zoom.left";
inline constexpr const char* kZoomTop = "zv.zoom.top";
inline constexpr const char* kZoomRight = "zv.zoom.right";
inline constexpr const char* kZoomBottom = "zv.zoom.bottom";

} // namespace zvfx
