#pragma once

#include "data/ZVSubtitleBaseModel.h"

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
};

class ZVSubtitlePicture {
public:
    // Replaces the renderer; a missing function falls back to the plain one.
    static void installRenderer(const ZVSubtitlePictureRenderer& renderer);

    static QString convertSubtitleText(ZVSubtitleTextModel& piece, QSizeF videoSize);
    static QString convertSubtitleColor(ZVSubtitleColorModel& piece, QSizeF videoSize);
    static std::vector<ZVSubtitleBaseModelPtr> convertSubtitleJsonToArray(const QString& path, QSizeF videoSize);

    // The plain renderer, into `directory` (the cache's subtitle-picture folder when empty).
    static QString plainTextPicture(ZVSubtitleTextModel& piece, QSizeF videoSize, const QString& directory = {});
    static QString plainColorPicture(ZVSubtitleColorModel& piece, QSizeF videoSize, const QString& directory = {});
};
