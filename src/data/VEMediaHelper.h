#pragma once

#include "rdve.h"

#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <memory>

class ZVTrackMaterialModel;

// Turns media files into clip records (kind from the extension, length and stream facts from the
// engine's probe) and takes single frames as pictures. Keeps no state: safe on any thread.
class VEMediaHelper {
public:
    // A new record for a user's local file; a file the engine cannot read gives a record with only
    // its path, name, size, zoom 0 and volume 100.
    // `makeCover` false: a video without a cover made earlier gets none now (decoding and saving
    // its first picture is most of the time a probe takes).
    static std::shared_ptr<ZVTrackMaterialModel> getLocalMediaInfo(const QString& path, bool makeCover = true);
    // A new record for a downloaded library material; the caller sets its kind and names.
    static std::shared_ptr<ZVTrackMaterialModel> getNetworkMediaInfo(const QString& path);

    // The frame at 1 µs, scaled to the given height when the size is taller (never up).
    static QImage firstFrameOfMedia(const QString& path, QSizeF mediaSize, double thumbHeight);
    // The picture a clip record and its timeline cell keep (at most kRecordThumbHeight high): the
    // cover file keeps the large one. A record per clip held a 600-pixel picture, and its cell a copy
    // of it: 5 MB a clip, gigabytes at a thousand clips of as many files.
    static constexpr int kRecordThumbHeight = 96;
    static QImage recordThumb(const QImage& picture);
    static QImage snapshotFrameOfMedia(const QString& path, int64_t mediaTimeUs, QSizeF mediaSize, double thumbHeight);
    // PNG bytes of a BGRA buffer of width × height pixels; swaps it to RGBA in place.
    static QByteArray BGRASaveImgFile(int width, int height, uint8_t* buffer);

    // The kind lists: picture, sound, video and shader files.
    static bool isPictureFile(const QString& path);
    static bool isSoundFile(const QString& path);
    static bool isVideoFile(const QString& path);
    static bool isShaderFile(const QString& path);

    // The engine's probe with zero-filled outputs; true when it succeeded.
    static bool probeMedia(const QString& path, int64_t* durationUs, RDVE_AUDIO_INFO* audio, RDVE_VIDEO_INFO* video);
    // The picture stream of a file at its own pixel size (display orientation): a video's frame at
    // `timeUs`, or a sound file's artwork. Null when there is none.
    static QImage fullFrameOfMedia(const QString& path, int64_t timeUs);
    static QImage artworkOfMedia(const QString& path);
};
