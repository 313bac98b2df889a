// The face-model calls of the engine's C interface: the beauty effects' landmark model.
#include "effects/fx_beauty.h"
#include "rdve.h"

extern "C" int32_t rdVEDlibFaceInit2(const char* modelPath) { return zvfx::faceModelInit(modelPath); }

extern "C" void rdVEDlibFaceUnInit(void) { zvfx::faceModelUninit(); }
