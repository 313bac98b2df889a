/*
 * rdve.h — the engine's C functions as the editor calls them (zvengine).
 *
 * Every function of the editor's engine ("rdVE…", "rdSet…") and of its recording
 * encoder ("apiEncoder…", "apiEncode…"): 141 functions, with the editor's names and
 * spellings (Destory, Conintue, Scence, TimeLine/Timeline, Medias, apiEncode…).
 *
 * Conventions:
 *  - handles are opaque keys into a registry (kind + generation), never raw pointers;
 *    a null, stale or wrong-kind handle returns RDVE_E_HANDLE (or NULL, 0.0, 0);
 *  - times and lengths are int64_t whole microseconds, truncated;
 *  - SLIDE_RECT: fractions (left, top, right, bottom) of the frame, origin top-left;
 *  - paths are absolute UTF-8; the engine copies every string it keeps;
 *  - success is 1 (RDVE_OK), failures are negative, creators return NULL;
 *  - the engine initialises itself lazily, once, thread-safely.
 */
#ifndef ZV_RDVE_H
#define ZV_RDVE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void *RDVE_HANDLE;   /* virtual video ("project", "vv") */
typedef void *RDVE_SCENE;    /* scene, PIP scene, and also filter and overlay handles (used as scenes) */
typedef void *RDVE_MEDIA;    /* medium in a scene, or a detached medium */
typedef void *RDVE_AUDIO;    /* audio medium of a vv */
typedef void *RDVE_CAPTION;  /* caption of a vv */
typedef void *RDVE_REGION;   /* zoom, mosaic or de-logo region of a medium */
typedef void *RDVE_SNAPSHOT; /* snapshot reader */
typedef void *RDVE_REVERSE;  /* reverse encoder */
typedef void *RDVE_VIEW;     /* toolkit view from rdVEGetPreview (a QWidget* in the team's Qt build) */
typedef void *APIENC_HANDLE; /* recording encoder (libMediaEncoder) */

typedef struct SLIDE_RECT {
    float left, top, right, bottom;
} SLIDE_RECT; /* by value */

typedef int32_t (*RDVE_PLAY_FINISH_CALLBACK)(void *context, void *reserved); /* returns 1 */

#define RDVE_OK 1                /* success is 1, never 0: some callers test >= 0, others > 0 */
#define RDVE_E_HANDLE (-1)       /* null, stale or wrong-kind handle */
#define RDVE_E_ARG (-2)          /* bad argument (NaN, negative speed, empty range, ...) */
#define RDVE_E_IO (-3)           /* cannot open / read / write a file */
#define RDVE_E_UNSUPPORTED (-4)  /* not supported (yet) */
#define RDVE_E_STATE (-5)        /* e.g. encode not initialised, nothing to encode */

/* Probe records, declared before the prototype. */
typedef struct RDVE_AUDIO_INFO { /* sound record; all zero when the file has no sound stream */
    char codecName[64];          /* NUL-terminated codec name -> `audioEncoder` */
    int32_t channels;            /* -> `nChannels`; > 0 means the file has sound */
    int32_t bitRate;             /* bit/s -> `audioBitRate` */
    int32_t sampleRate;          /* Hz; not read by the editor */
} RDVE_AUDIO_INFO;

typedef struct RDVE_VIDEO_INFO { /* video record; all zero when there is no picture stream */
    char codecName[64];          /* -> `videoEncoder` */
    int32_t width, height;       /* pixels, display orientation; cover art counts */
    int32_t bitRate;             /* bit/s -> `videoBitRate` */
    double fps;                  /* -> `frameRate` (stored single) */
    double dar;                  /* display aspect ratio, width / height -> `videoAspect` */
} RDVE_VIDEO_INFO;

/* Recording encoder audio packet: 16 bytes, caller-owned, valid during the call. */
typedef struct APIENC_AUDIO_PACKET {
    const uint8_t *data; /* offset 0: interleaved samples (s32, ch0 ch1 ch0 ch1 ...) */
    int32_t size;        /* offset 8: byte count */
    int32_t reserved;    /* offset 12: padding */
} APIENC_AUDIO_PACKET;

/* ---- 2.1 Virtual video (8) ---------------------------------------------------------- */
RDVE_HANDLE rdVEVirtualVideoCreate(void);
int32_t rdVEVirtualVideoDestory(RDVE_HANDLE vv);
int32_t rdVESetFrameSize(RDVE_HANDLE vv, int32_t width, int32_t height);
int32_t rdVESetDisplayRatio(RDVE_HANDLE vv, float ratio);
int32_t rdVEAddScene(RDVE_HANDLE vv, RDVE_SCENE scene);
int32_t rdVEClearScenes(RDVE_HANDLE vv);
int32_t rdVEClearCaptions(RDVE_HANDLE vv);
int32_t rdVEClearAudioMedias(RDVE_HANDLE vv);

/* ---- 2.2 Scenes and picture-in-picture scenes (5) ----------------------------------- */
RDVE_SCENE rdVECreateScene(int64_t startUs, int64_t endUs);
RDVE_SCENE rdVECreatePIPScene(int64_t startUs, int64_t endUs);
int32_t rdVEDeleteScene(RDVE_SCENE scene);
int32_t rdVEUpdateSceneTimeline(RDVE_SCENE scene, int64_t startUs, int64_t endUs);
int32_t rdVESetSceneStatus(RDVE_SCENE scene, int32_t status);

/* ---- 2.3 Media in a scene (4) ------------------------------------------------------- */
RDVE_MEDIA rdVESceneAddMedia(RDVE_SCENE scene, const char *path);
RDVE_MEDIA rdVESceneCreateMedia(const char *path);
int32_t rdVESceneAddMediaHandle(RDVE_SCENE scene, RDVE_MEDIA media);
int32_t rdVESceneDeleteMedia(RDVE_MEDIA media);

/* ---- 2.3 Media setters (30) --------------------------------------------------------- */
int32_t rdVESetMediaShowRect(RDVE_MEDIA m, SLIDE_RECT rect);
int32_t rdVESetMediaClip(RDVE_MEDIA m, SLIDE_RECT crop);
int32_t rdVESetMediaDisplayMode(RDVE_MEDIA m, int32_t mode);
int32_t rdVESetMediaBkColor(RDVE_MEDIA m, uint32_t packedColour);
int32_t rdVESetMediaRepeat(RDVE_MEDIA m, int32_t repeat);
int32_t rdVESetMediaTimeLine(RDVE_MEDIA m, int64_t startUs, int64_t endUs);
int32_t rdVESetMediaCutTime(RDVE_MEDIA m, int64_t inUs, int64_t outUs);
int32_t rdVESetMediaPlaySpeed(RDVE_MEDIA m, double speed);
int32_t rdVESetMediaAnimationAngle(RDVE_MEDIA m, int32_t degrees);
int32_t rdVESetMediaFlip(RDVE_MEDIA m, int32_t code);
int32_t rdVESetMediaContrast(RDVE_MEDIA m, int32_t v);
int32_t rdVESetMediaSaturation(RDVE_MEDIA m, int32_t v);
int32_t rdVESetMediaBright(RDVE_MEDIA m, int32_t v);
int32_t rdVESetMediaWhiteBalance(RDVE_MEDIA m, int32_t v);
int32_t rdVESetMediaSharp(RDVE_MEDIA m, int32_t v);
int32_t rdVESetMediaVignette(RDVE_MEDIA m, int32_t v);
int32_t rdVESetMediaBeautyBlurIntensity(RDVE_MEDIA m, int32_t v);
int32_t rdVESetMediaBeautyBrightIntensity(RDVE_MEDIA m, int32_t v);
int32_t rdVESetMediaBeautyToneIntensity(RDVE_MEDIA m, int32_t v);
int32_t rdVESetMediaThinFaceIntensity(RDVE_MEDIA m, int32_t v);
int32_t rdVESetMediaBigEyeIntensity(RDVE_MEDIA m, int32_t v);
int32_t rdVESetMediaBlendMode(RDVE_MEDIA m, int32_t mode);
int32_t rdVESetMediaMaskImg(RDVE_MEDIA m, const char *pngPath);
int32_t rdVESetMediaAnimation(RDVE_MEDIA m, const char *configPath, int32_t endAnimation, int64_t startUs,
                              int64_t durationUs);
int32_t rdVESetMediaFactor(RDVE_MEDIA m, float factor);
int32_t rdVESetMediaFadeTime(RDVE_MEDIA m, int64_t fadeInUs, int64_t fadeOutUs);
int32_t rdVESetMediaAudioEffect(RDVE_MEDIA m, int32_t code);
int32_t rdVESetMediaAudioNsLevel(RDVE_MEDIA m, int32_t level);
int32_t rdVESetMediaTransparency(RDVE_MEDIA m, double opacity);
int32_t rdVESetMediaChromaKey(RDVE_MEDIA m, int32_t enable, int32_t r, int32_t g, int32_t b, int32_t alphaLower,
                              int32_t alphaUpper, int32_t edgeSize);

/* ---- 2.4 Zoom, mosaic and de-logo regions (12) -------------------------------------- */
RDVE_REGION rdVEMediaAddZoom(RDVE_MEDIA m, int64_t startUs, int64_t durationUs, SLIDE_RECT rect);
int32_t rdVEMediaUpdateZoom(RDVE_MEDIA m, RDVE_REGION zoom, int64_t startUs, int64_t durationUs, SLIDE_RECT rect);
int32_t rdVEMediaDeleteZoom(RDVE_MEDIA m, RDVE_REGION zoom);
int32_t rdVEMediaClearZoom(RDVE_MEDIA m);
RDVE_REGION rdVEMediaAddMosaic(RDVE_MEDIA m, SLIDE_RECT rect);
int32_t rdVEMediaUpdateMosaic(RDVE_MEDIA m, RDVE_REGION mosaic, SLIDE_RECT rect);
int32_t rdVEMediaDeleteMosaic(RDVE_MEDIA m, RDVE_REGION mosaic);
int32_t rdVEMediaClearMosaic(RDVE_MEDIA m);
RDVE_REGION rdVEMediaAddDeLogo(RDVE_MEDIA m, SLIDE_RECT rect);
int32_t rdVEMediaUpdateDeLogo(RDVE_MEDIA m, RDVE_REGION delogo, SLIDE_RECT rect);
int32_t rdVEMediaDeleteDeLogo(RDVE_MEDIA m, RDVE_REGION delogo);
int32_t rdVEMediaClearDeLogo(RDVE_MEDIA m);

/* ---- 2.5 Filters (1) and 2.6 Overlays (1) ------------------------------------------- */
RDVE_SCENE rdVEAddFilter(RDVE_HANDLE vv, const char *path, int64_t startUs, int64_t endUs);
RDVE_SCENE rdVEAddOverlay(RDVE_HANDLE vv, const char *path, int64_t startUs, int64_t endUs);

/* ---- 2.7 Transitions (4) ------------------------------------------------------------ */
int32_t rdVEDeleteSceneTransition(RDVE_HANDLE vv, RDVE_SCENE scene);
int32_t rdVESetSceneTransitionMode(RDVE_HANDLE vv, RDVE_SCENE scene, int32_t mode);
int32_t rdVESetSceneTransitionWithShader(RDVE_HANDLE vv, RDVE_SCENE scene, const char *path, int64_t durationUs);
int32_t rdVESetSceneTransitionWithGrayImage(RDVE_HANDLE vv, RDVE_SCENE scene, const char *path, int64_t durationUs);

/* ---- 2.8 Audio media and setters (9) ------------------------------------------------ */
RDVE_AUDIO rdVEAddAudioMedia(RDVE_HANDLE vv, const char *path, int64_t cutInUs, int64_t cutOutUs, int64_t startUs,
                             int64_t endUs, double factor);
int32_t rdVEDeleteAudioMedia(RDVE_AUDIO a);
int32_t rdVESetAudioMediaVolFactor(RDVE_AUDIO a, double factor);
int32_t rdVESetAudioMediaTimeline(RDVE_AUDIO a, int64_t startUs, int64_t endUs);
int32_t rdVESetAudioMediaCutTime(RDVE_AUDIO a, int64_t inUs, int64_t outUs);
int32_t rdVESetAudioMediaPlaySpeed(RDVE_AUDIO a, double speed);
int32_t rdVESetAudioMediaFadeTime(RDVE_AUDIO a, int64_t fadeInUs, int64_t fadeOutUs);
int32_t rdVESetAudioMediaEffect(RDVE_AUDIO a, int32_t code);
int32_t rdVESetAudioMediaNsLevel(RDVE_AUDIO a, int32_t level);

/* ---- 2.9 Captions (9) --------------------------------------------------------------- */
RDVE_CAPTION rdVECreateCaption(RDVE_HANDLE vv, const char *picturePath, int64_t startUs, int64_t endUs,
                               SLIDE_RECT rect);
int32_t rdVEAddCaption(RDVE_HANDLE vv, int32_t level, RDVE_CAPTION caption);
int32_t rdVEDeleteCaption(RDVE_HANDLE vv, RDVE_CAPTION caption);
int32_t rdVESetCaptionAnimation(RDVE_HANDLE vv, RDVE_CAPTION c, int32_t motion);
int32_t rdVESetCaptionAnimationTime(RDVE_HANDLE vv, RDVE_CAPTION c, int64_t durationUs);
int32_t rdVESetCaptionStatus(RDVE_HANDLE vv, RDVE_CAPTION c, int32_t status);
int32_t rdVESetCaptionAngle(RDVE_HANDLE vv, RDVE_CAPTION c, int32_t degrees);
int32_t rdVESetCaptionShowRect(RDVE_HANDLE vv, RDVE_CAPTION c, SLIDE_RECT rect);
int32_t rdVESetCaptionTimeLine(RDVE_HANDLE vv, RDVE_CAPTION c, int64_t startUs, int64_t endUs);

/* ---- 2.10 Preview and playback, with finish callback (11) --------------------------- */
int32_t rdVEPreviewInit(RDVE_HANDLE vv);
RDVE_VIEW rdVEGetPreview(RDVE_HANDLE vv);
int32_t rdVEPreview(RDVE_HANDLE vv);
int32_t rdVEPreviewPause(RDVE_HANDLE vv);
int32_t rdVEPreviewConintue(RDVE_HANDLE vv);
int32_t rdVEPreviewSeek(RDVE_HANDLE vv, int64_t positionUs);
int32_t rdVEPreviewSeek2(RDVE_HANDLE vv, int64_t positionUs, int32_t flags);
int32_t rdVEPreviewStop(RDVE_HANDLE vv);
int32_t rdVEPreviewRefresh(RDVE_HANDLE vv);
int64_t rdVEGetCurrentPlaybackTime(RDVE_HANDLE vv);
int32_t rdVESetPreviewPlayFinishCallback(RDVE_HANDLE vv, RDVE_PLAY_FINISH_CALLBACK fn, void *context);

/* ---- 2.11 Export encoding, progress and stop (12) ----------------------------------- */
int32_t rdVESetOutPath(RDVE_HANDLE vv, const char *path);
int32_t rdVESetVideoCodec(RDVE_HANDLE vv, const char *encoderName);
int32_t rdVESetFPS(RDVE_HANDLE vv, double fps);
int32_t rdVESetVideoBitrate(RDVE_HANDLE vv, int32_t kbps);
int32_t rdVESetAudioCodec(RDVE_HANDLE vv, const char *encoderName);
int32_t rdVESetAudioChannels(RDVE_HANDLE vv, int32_t channels);
int32_t rdVESetAudioSamples(RDVE_HANDLE vv, int32_t sampleRateHz);
int32_t rdVESetAudioBitrate(RDVE_HANDLE vv, int32_t kbps);
int32_t rdVEEditMediaInit(RDVE_HANDLE vv);
int32_t rdVEEditMedia(RDVE_HANDLE vv);
int32_t rdVEEditStop(RDVE_HANDLE vv);
double rdVEEditProgressEx(RDVE_HANDLE vv);

/* ---- 2.12 Probing (1) --------------------------------------------------------------- */
int32_t rdVEGetMediaInfoLite(const char *path, int64_t *durationUs, RDVE_AUDIO_INFO *audio, RDVE_VIDEO_INFO *video);

/* ---- 2.13 Snapshots (3) ------------------------------------------------------------- */
RDVE_SNAPSHOT rdVEMediaSnapshotOpen(const char *path);
int32_t rdVEMediaSnapshotBGRA(RDVE_SNAPSHOT s, int32_t mode, int64_t timeUs, int32_t width, int32_t height,
                              uint8_t *buffer);
int32_t rdVEMediaSnapshotClose(RDVE_SNAPSHOT s);

/* ---- 2.14 Reverse encoding (7) ------------------------------------------------------ */
RDVE_REVERSE rdVEMediaReverseCreate(void);
int32_t rdVEMediaReverseSetInputFile(RDVE_REVERSE r, const char *path);
int32_t rdVEMediaReverseSetOutputPath(RDVE_REVERSE r, const char *path);
int32_t rdVEMediaReverseEncode(RDVE_REVERSE r);
double rdVEMediaReverseGetProgress(RDVE_REVERSE r);
int32_t rdVEMediaReverseStop(RDVE_REVERSE r);
int32_t rdVEMediaReverseClose(RDVE_REVERSE r);

/* ---- 2.15 Face model (2) ------------------------------------------------------------ */
int32_t rdVEDlibFaceInit2(const char *modelPath);
void rdVEDlibFaceUnInit(void);

/* ---- 2.16 Bottom-most medium (1) ---------------------------------------------------- */
int32_t rdSetMediaScenceBottomMost(RDVE_SCENE scene, RDVE_MEDIA media);

/* ---- 2.17 Recording encoder libMediaEncoder (21) ------------------------------------ */
APIENC_HANDLE apiEncoderCreate(void);
int32_t apiEncoderSetOutputPath(APIENC_HANDLE h, const char *path);
int32_t apiEncoderSetAudioSrcContext(APIENC_HANDLE h, int32_t channels, int32_t sampleRate, int32_t sampleFormat);
int32_t apiEncoderSetAudioBitrate(APIENC_HANDLE h, double bitrate);
int32_t apiEncoderSetAudioEncodeContext(APIENC_HANDLE h, int32_t channels, int32_t sampleRate);
int32_t apiEncoderSetLimitTime(APIENC_HANDLE h, int64_t limit);
int32_t apiEncoderSetLimitSize(APIENC_HANDLE h, int64_t limitBytes);
int32_t apiEncoderEncode(APIENC_HANDLE h);
int32_t apiEncoderPushAudio(APIENC_HANDLE h, const APIENC_AUDIO_PACKET *packet);
int32_t apiEncodePushVideoTrailer(APIENC_HANDLE h);
int32_t apiEncodePushAudioTrailer(APIENC_HANDLE h);
int32_t apiEncodeIsDone(APIENC_HANDLE h);
int32_t apiEncoderClose(APIENC_HANDLE h);
int64_t apiEncoderGetFileSize(APIENC_HANDLE h);
int64_t apiEncoderGetEncodedTimestamp(APIENC_HANDLE h);
/* The video half: never used by the recorder. */
int32_t apiEncoderSetImageSize(APIENC_HANDLE h, int32_t w, int32_t hgt);
int32_t apiEncoderSetImageFormat(APIENC_HANDLE h, int32_t format /* 1000 */);
int32_t apiEncoderSetOutputSize(APIENC_HANDLE h, int32_t w, int32_t hgt);
int32_t apiEncoderSetFps(APIENC_HANDLE h, float fps);
int32_t apiEncoderSetVideoBitrate(APIENC_HANDLE h, double bitrate);
int32_t apiEncoderPushVideo(APIENC_HANDLE h, const uint8_t *frame, int64_t pts);

#ifdef __cplusplus
}
#endif

#endif /* ZV_RDVE_H */
