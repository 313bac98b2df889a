#pragma once

#include "data/ZVSubtitleBaseModel.h"
#include "rdve.h"

#include <QImage>
#include <QSizeF>
#include <QString>

#include <functional>
#include <vector>

// Turns caption pieces into the pictures the engine shows. The text subsystem installs its
// renderer at start-up; until then a plain one draws the text (font, size, colour, outline) and
// the colour blocks, so a caption never goes missing from the picture.
struct ZVSubtitlePictureRenderer {
    // PNG path of the piece's text for a frame size; also records the picture's width ÷ height
    // in the piece (aspectRatio). Empty on failure.
    std::function<QString(ZVSubtitleTextModel& piece, QSizeF videoSize)> convertSubtitleText;
    // PNG path filled with the piece's colour. Empty on failure.
    std::function<QString(ZVSubtitleColorModel& piece, QSizeF videoSize)> convertSubtitleColor;
    // The pieces of a text template's description file, placed and rendered; empty when unreadable.
    std::function<std::vector<ZVSubtitleBaseModelPtr>(const QString& path, QSizeF videoSize)>
        convertSubtitleJsonToArray;
    // The picture convertSubtitleText writes, not written (recording the same in the piece); null
    // on failure. And its size alone, without drawing it; empty on failure.
    std::function<QImage(ZVSubtitleTextModel& piece, QSizeF videoSize)> subtitleTextImage;
    std::function<QSize(ZVSubtitleTextModel& piece, QSizeF videoSize)> subtitleTextSize;
};

class ZVSubtitlePicture {
public:
    // Replaces the renderer; a missing function falls back to the plain one.
    static void installRenderer(const ZVSubtitlePictureRenderer& renderer);

    static QString convertSubtitleText(ZVSubtitleTextModel& piece, QSizeF videoSize);
    static QString convertSubtitleColor(ZVSubtitleColorModel& piece, QSizeF videoSize);
    static std::vector<ZVSubtitleBaseModelPtr> convertSubtitleJsonToArray(const QString& path, QSizeF videoSize);

    // The engine caption of a text piece whose picture is drawn only when a frame shows it
    // (rdve_caption.h), in preview and export alike: no file, and only the latest few pictures kept.
    // Records in the piece what convertSubtitleText does. Null on failure.
    static RDVE_CAPTION createPaintedCaption(RDVE_HANDLE vv, ZVSubtitleTextModel& piece, QSizeF videoSize,
                                             int64_t startUs, int64_t endUs);

    // The plain renderer, into `directory` (the cache's subtitle-picture folder when empty).
    static QString plainTextPicture(ZVSubtitleTextModel& piece, QSizeF videoSize, const QString& directory = {});
    static QImage plainTextImage(ZVSubtitleTextModel& piece, QSizeF videoSize);
    static QString plainColorPicture(ZVSubtitleColorModel& piece, QSizeF videoSize, const QString& directory = {});
};
