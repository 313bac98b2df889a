/*
 * rdve_view.h — how the engine's preview reaches a toolkit view, outside the editor's function list.
 *
 * The engine has no toolkit. At start-up the application registers a view factory: rdVEGetPreview
 * calls it (on the calling thread, the main thread) and returns the view it made; the view belongs
 * to the application. The engine then hands that view every new picture through the frame sink,
 * from any thread; the sink copies the pixels before it returns and marshals drawing to its own
 * thread. Pixels are 8-bit R, G, B, A in that byte order, rows top-down, `stride` bytes apart.
 *
 * A view that is about to be destroyed calls rdVEViewDetach: once that returns, no sink call for
 * it is running or will start, whatever the state of its virtual video.
 */
#ifndef ZV_RDVE_VIEW_H
#define ZV_RDVE_VIEW_H

#include "rdve.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef void* (*RDVE_VIEW_FACTORY)(void* ctx);
typedef void (*RDVE_FRAME_SINK)(void* view, const uint8_t* rgba, int32_t width, int32_t height, int32_t stride,
                                int64_t ptsUs);

/* Replaces the process-wide factory and sink (NULL factory: rdVEGetPreview returns NULL). Returns 1. */
int32_t rdVESetViewFactory(RDVE_VIEW_FACTORY factory, RDVE_FRAME_SINK sink, void* ctx);

/* The view stops receiving frames (call it from the view's destructor). */
void rdVEViewDetach(void* view);

/* Playback figures of a vv's preview since its last start (rdVEPreview or continue):
 * frames shown while playing and frames skipped because rendering fell behind. Returns 1,
 * or RDVE_E_HANDLE. */
int32_t rdVEPreviewStats(RDVE_HANDLE vv, int64_t* shown, int64_t* dropped);

/* The span of the timeline's selected main-track clips (startUs >= endUs: none). Deleting them
 * closes the main track up, so the picture then shown at the playhead is the one that stands the
 * span's length after it now (when the span starts at or before the playhead). While paused and
 * left alone, the preview decodes that picture ahead on its sources' second decoders, without
 * showing it and without moving the decoders of the picture shown; any other preview call stops
 * that work at once. A vv without a preview yet ignores it. Returns 1, or RDVE_E_HANDLE. */
int32_t rdVEPreviewHintSelection(RDVE_HANDLE vv, int64_t startUs, int64_t endUs);

#ifdef __cplusplus
}
#endif

#endif /* ZV_RDVE_VIEW_H */
