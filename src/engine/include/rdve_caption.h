/*
 * rdve_caption.h — captions whose pictures are drawn when they are shown, outside the editor's
 * function list.
 *
 * A caption made from a picture file needs the file for as long as it lives, and a project of
 * ten thousand captions then keeps ten thousand pictures on disk and open. A painted caption names
 * its picture by a key instead: the engine asks the application's painter for it when a frame
 * inside the caption's time is rendered (preview or export), keeps a few of the latest painted
 * pictures, and lets the others go.
 *
 * The painter is called on the engine's rendering threads, several at once; it fills `rgba`
 * (8-bit R, G, B, A in that byte order, alpha not premultiplied, rows top-down, `stride` bytes
 * apart) with the picture of `key` at `width` x `height` and returns 1, or 0 when it has none.
 * When a painted caption is deleted (with its virtual video too), the painter is called once more
 * for its key with `rgba` NULL: the key is not asked for again and its picture may be forgotten.
 */
#ifndef ZV_RDVE_CAPTION_H
#define ZV_RDVE_CAPTION_H

#include "rdve.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t (*RDVE_CAPTION_PAINTER)(void* ctx, const char* key, uint8_t* rgba, int32_t width, int32_t height,
                                        int32_t stride);

/* Replaces the process-wide painter (NULL: painted captions show nothing). Returns 1. */
int32_t rdVESetCaptionPainter(RDVE_CAPTION_PAINTER painter, void* ctx);

/* As rdVECreateCaption, for a picture of width x height (1..16384) painted when shown. `key`
 * (non-empty, without a NUL) names the picture to the painter; pictures kept from an earlier
 * painting are found by key and size, so a key names one picture for the process's life. */
RDVE_CAPTION rdVECreatePaintedCaption(RDVE_HANDLE vv, const char* key, int32_t width, int32_t height, int64_t startUs,
                                      int64_t endUs, SLIDE_RECT rect);

/* How many pictures the painter has been asked for since the process started (for tests). */
int64_t rdVECaptionPaintings(void);

#ifdef __cplusplus
}
#endif

#endif /* ZV_RDVE_CAPTION_H */
