#pragma once
// Probing a media file with libavformat directly (no MLT graph): duration, picture size in
// display orientation, rotation, frame rate, sound format and codecs. Used by
// rdVEGetMediaInfoLite and by the engine's own media code. Safe on any thread.

#include <cstdint>
#include <string>

namespace zv::engine {

struct ProbeInfo {
    int64_t durationUs = 0; // 0 for pictures
    bool isPicture = false; // a still (or animated GIF/WebP) picture
    int streams = 0;        // streams in the container

    struct Audio {
        std::string codec; // "" when there is no sound
        int channels = 0;
        int bitRate = 0; // bit/s
        int sampleRate = 0;
    } audio;

    struct Video {
        std::string codec; // "" when there is no picture
        int width = 0;     // display orientation (rotation applied)
        int height = 0;
        int codedWidth = 0; // as stored
        int codedHeight = 0;
        int rotation = 0; // clockwise degrees: 0, 90, 180, 270
        int bitRate = 0;  // bit/s
        double fps = 0;   // 0 for pictures and cover art
        double dar = 0;   // display aspect ratio width / height
        bool coverArt = false;
    } video;
};

// Fills `out` for the file at `path`. Returns 1 on success, RDVE_E_ARG for a null or empty
// path, RDVE_E_IO when the file cannot be opened or holds no sound and no picture (text,
// truncated or unknown files).
int probeMedia(const char* path, ProbeInfo& out);

// A codec name into a record's 64-byte field: cut at 63 bytes, always NUL-terminated.
void copyCodecName(char (&dst)[64], const std::string& src);

} // namespace zv::engine
