// Face beautification: dlib face detection (HOG) and 68 landmarks drive skin smoothing,
// brightening and tone inside the face area, and landmark warps for face thinning and eye
// enlarging. With no face in the picture nothing changes.
#pragma once

#include <framework/mlt.h>

#include <cstdint>
#include <vector>

namespace zvfx {

// The landmark model: a dlib shape predictor file, or a small text file naming one (the
// application's "face_small.dat"). Loads in the background; 1 when accepted, -3 when the
// file (or the one it names) is missing. The same path again is a no-op.
int faceModelInit(const char* path);
void faceModelUninit();
// Waits (at most `ms`) for a pending model load (starting one when the model was let go of); true
// when a model is ready.
bool faceModelWait(int ms);
// The model is let go of when no beauty filter that has drawn is alive and none has used it for
// `ms` (30 s unless set).
bool faceModelLoaded();
void setFaceModelIdleMs(int ms);

struct BeautyParams {
    int blur = 0, bright = 0, tone = 0, thin = 0, eye = 0; // panel ranges: 0…100, thin/eye -100…100
    bool neutral() const { return !blur && !bright && !tone && !thin && !eye; }
};

struct Face {
    float x = 0, y = 0, w = 0, h = 0; // pixels of the frame
    std::vector<float> pts;           // 68 (x, y) pairs, empty without a model
};

// Detects faces in an RGBA picture (detection runs on a copy at most 480 pixels wide).
std::vector<Face> detectFaces(const uint8_t* rgba, int w, int h);
// Fills in the landmarks of faces whose box is known (no-op without a model).
void fitLandmarks(const uint8_t* rgba, int w, int h, std::vector<Face>& faces);
void applyBeautyRgba(uint8_t* img, int w, int h, const std::vector<Face>& faces, const BeautyParams& p);

// MLT get_image of the "zv_beauty" filter (blur bright tone thin eye; "face_rect"
// "x,y,w,h" in fractions replaces detection, for diagnostics).
int beautyGetImage(mlt_frame frame, uint8_t** image, mlt_image_format* format, int* width, int* height, int writable);

} // namespace zvfx
