// Colour looks for filter layers: a 3D LUT (".cube") or a look "config.json" of ours, both
// turned into one 3D table applied with trilinear interpolation.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zvfx {

struct Look {
    int n = 0;                 // lattice size per axis
    std::vector<float> table;  // n^3 RGB triples (0…1), red fastest
    float intensity = 1;       // mix with the original, 0…1
    int vignette = 0;          // 0…100, applied after the table
    std::vector<uint8_t> fast; // the table as bytes (4 per entry), made by loadLook
    std::string warning;       // set when a programmable filter fell back to the default kernel
};

// Programmable (fragment) filters run on the CPU as one of these named kernels, baked into a
// table: mono, sepia, invert, warm, cool, vivid, fade. A GLSL ".frag" names its kernel with a
// "zv-filter: <kernel>" comment, else by its file name; a "config.json" is programmable when its
// "type" or "kind" is "fragment", "shader" or "glsl", or it names a "shader"/"fragment" file,
// and names its kernel with "kernel", "filter" or "effect", else through that file. A kernel we
// do not have falls back to mono, with a warning.
extern const char* const kDefaultFilterKernel;

// ".cube": LUT_3D_SIZE and the table (DOMAIN_MIN/MAX 0…1 only).
// "config.json": { "lut": "file.cube" (relative to the file), "contrast": v, "saturation": v,
//   "brightness": v, "whitebalance": v (colour page ranges), "vignette": 0…100, "intensity": 0…1 }
//   (a ".frag" holding such an object is read the same way), or a programmable filter (above).
bool loadLook(const std::string& path, Look& look, std::string* error = nullptr);
void applyLookRgba(const Look& look, uint8_t* img, int w, int h);

} // namespace zvfx
