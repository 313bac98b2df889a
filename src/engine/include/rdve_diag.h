/*
 * rdve_diag.h — diagnostics of zvengine, outside the editor's function list.
 *
 * rdVEDiagDescribe: a JSON text describing a virtual video as the engine holds it: frame size,
 * ratio, length, export settings; every scene / PIP scene / filter / overlay with its times,
 * status, transition and media (every setting, regions, timing as drawn); captions; audio media.
 * Times are µs. Handles appear as hexadecimal strings ("0x…") so tests can match them.
 * The text is malloc'd: free it with rdVEDiagFree. NULL for a bad handle.
 *
 * The call trace: when enabled, every rdVE… call is recorded as one line
 * ("rdVESetMediaShowRect 0x… 0 0 1 1"); rdVEDiagTakeTrace returns and clears the lines so far.
 * ZV_ENGINE_TRACE=1 in the environment enables it from the start (and also prints to stderr).
 */
#ifndef ZV_RDVE_DIAG_H
#define ZV_RDVE_DIAG_H

#include "rdve.h"

#ifdef __cplusplus
extern "C" {
#endif

char *rdVEDiagDescribe(RDVE_HANDLE vv);
void rdVEDiagFree(void *text);

void rdVEDiagSetTrace(int32_t enable);
char *rdVEDiagTakeTrace(void);

/* The consistency check: brings the preview's graph of vv up to date (the preview is made if
 * needed; while playing, the graph playing is checked) and compares it with the model: every
 * scene, PIP medium, overlay, caption and audio medium that is drawn or heard is in the graph
 * once, at its frames, nothing else is, the length agrees, and the graph is built from the vv's
 * current version; main-track transitions are of the model's kind (and present where both scenes
 * leave room for them), overlapping PIP media and captions are drawn in the model's order (PIP
 * scenes in add order, captions by level and add order), the usable filter layers act at their
 * frames, and PIP media are placed with their opacity, blend mode, angle and flip.
 * NULL when they agree, else a malloc'd text of the differences (free with rdVEDiagFree). Waits at
 * most timeoutMs for the preview's worker. */
char *rdVEDiagCheckGraph(RDVE_HANDLE vv, int32_t timeoutMs);

/* Number of preview worker threads still running, those of released previews included (a
 * release waits for its worker only a moment; the worker ends on its own). */
int64_t rdVEDiagPreviewWorkers(void);

/* Graphs the previews have built since the start (a refresh of an unchanged model builds none),
 * pictures the video decoders have decoded since the start, and pictures a paused preview has
 * decoded ahead to the end for the selection hinted by rdVEPreviewHintSelection. */
int64_t rdVEDiagPreviewBuilds(void);
int64_t rdVEDiagPicturesDecoded(void);
int64_t rdVEDiagDecodeAheadRuns(void);

/* Tests: work a wish, a release or a stop may end (a paused preview readying playback or decoding
 * ahead, counted in pictures; a preview's graph build, counted in sources opened; an export, counted
 * in frames) that has come to its `steps`-th step waits there until it is stopped; 0 lifts the hold.
 * With it a test's wish, release or stop always comes while such work runs.
 * rdVEDiagStoppableWorkHeld counts the work waiting. */
void rdVEDiagHoldStoppableWork(int32_t steps);
int32_t rdVEDiagStoppableWorkHeld(void);

/* Number of live engine handles (all kinds): tests use it to find leaks. */
int64_t rdVEDiagLiveHandles(void);

/* Number of picture scalers the engine's render threads hold (freed when a thread ends). */
int64_t rdVEDiagLiveScalers(void);

/* Number of picture scalers the engine's render threads have made since the start: tests use it
 * to check that scalers are made once per size and format, not per picture. */
int64_t rdVEDiagScalersMade(void);

/* Video decoders open now and the decoding threads they hold. A source opens its decoder on its
 * first picture and closes it once it has not been asked for a picture for the idle time, so a
 * timeline of many clips keeps only the few it is showing open. */
int64_t rdVEDiagOpenDecoders(void);
int64_t rdVEDiagDecoderThreads(void);

/* Sets that idle time in milliseconds (0: the default, 3 s). */
void rdVEDiagSetDecoderIdleMs(int32_t ms);

/* Sound readers the video sources have opened since the start: a source opens its file's sound
 * when its sound is first asked for, so a paused preview, which asks for pictures alone, opens none. */
int64_t rdVEDiagSoundReadersOpened(void);

/* Picture buffers allocated for decoders since the start: a decoder takes the buffers earlier
 * decoders have let go of, so opening another source of a size already seen allocates none. */
int64_t rdVEDiagPictureBuffersMade(void);

/* Video codecs opened since the start. A source whose file has no decoder open takes, where it
 * can, the codec another file of the same coding let go of (or, for a paused picture, one that
 * picture does not show) instead of opening one. */
int64_t rdVEDiagCodecsOpened(void);
/* Bytes of decoded pictures held now (by decoders and frames in use) and bytes let go of and kept
 * for the decoders to come; past a bound the rest is given back to the system. Either may be null. */
void rdVEDiagPictureMemory(int64_t* held, int64_t* idle);

/* Sources (opened files) and items (a clip's, caption's or audio medium's producer) that graph
 * builds have made since the start: tests use them to check that a rebuild makes only what an
 * edit changed (a resize or a ripple makes nothing new). */
int64_t rdVEDiagSourcesOpened(void);
int64_t rdVEDiagItemsMade(void);

/* Playlists that graph builds have made since the start (tracks, their chunks and the items that
 * need one of their own). A plain full-frame clip goes into its track as a cut of its source and
 * makes none. */
int64_t rdVEDiagPlaylistsMade(void);

/* Row producers of captions that graph builds have made since the start: a track of painted
 * captions is one row, however many captions it shows. */
int64_t rdVEDiagCaptionRowsMade(void);
/* With 0, graphs built from now on make an item of every caption instead, as for video captions
 * (to compare the two); 1 (the default) makes rows again. */
void rdVEDiagSetCaptionRows(int32_t enable);

/* Voice-effect and noise-reduction filter graphs built since the start and alive now: a clip's
 * graph is built when its sound is first asked for and freed after its last frame, so an export
 * builds one per clip that has an effect and ends holding none. */
int64_t rdVEDiagAudioGraphsBuilt(void);
int64_t rdVEDiagAudioGraphsLive(void);
/* The most of them alive at once since the last call (the next count starts from those alive). */
int64_t rdVEDiagTakeAudioGraphsPeak(void);

/* Pictures the snapshot readers have decoded since the start, shown or not (every packet given to
 * their decoders): a key frame's picture (mode 0) costs one, an exact picture every one from its key
 * frame on. */
int64_t rdVEDiagSnapshotPicturesDecoded(void);

#ifdef __cplusplus
}
#endif

#endif /* ZV_RDVE_DIAG_H */
