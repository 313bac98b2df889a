// Reading a still picture (PNG, JPEG …) with FFmpeg into RGBA at a requested size.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zvfx {

// Whether path names a regular file. A pipe, a device or a directory given where a file is read
// would block its reader (a FIFO's open waits for a writer), so every reader of a named file asks.
bool isRegularFile(const std::string& path);

// Decodes the first picture of `path` and scales it to w x h RGBA (w, h <= 0: native size,
// returned through them). False when the file cannot be read.
bool loadImageRgba(const std::string& path, int& w, int& h, std::vector<uint8_t>& rgba);

// A mask from a picture: its alpha when the picture has any transparency, else its luminance.
bool loadMask(const std::string& path, int w, int h, std::vector<uint8_t>& mask);

} // namespace zvfx
