#pragma once

#include "data/ZVSubtitleBaseModel.h"

#include <QImage>
#include <QSizeF>
#include <QString>

#include <memory>
#include <vector>

// A text template as its description file holds it: a box in the frame and the pieces placed in it.
class ZVSubtitleModel {
public:
    QString name;
    double width = 0;
    double height = 0;
    double centerX = 0;
    double centerY = 0;
    std::vector<std::shared_ptr<ZVSubtitleTextModel>> text;
    std::vector<std::shared_ptr<ZVSubtitleColorModel>> colorRect;
    std::vector<std::shared_ptr<ZVSubtitleImageModel>> Image;
    std::vector<std::shared_ptr<ZVSubtitleVideoModel>> Video;
    std::shared_ptr<ZVSubtitleBackModel> background;

    static ZVSubtitleModel fromJson(const ZVSubtitleBaseModel::Json& object);
};

// Caption pieces to the pictures the engine shows, and text templates to placed pieces. Stateless;
// safe on any thread (each picture has its own image and painter).
class ZVSubtitleToPicture {
public:
    // The pieces of a template file (background, videos, pictures, colour blocks, texts), placed in
    // a frame of `videoSize` pixels and rendered; empty when the file is missing or not JSON.
    static std::vector<ZVSubtitleBaseModelPtr> convertSubtitleJsonToArray(const QString& path, QSizeF videoSize);
    // A transparent PNG of the styled text; writes aspectRatio, numberOfLines, heightPercentage and
    // a fontName that names no font. Empty when the file cannot be written.
    static QString convertSubtitleText(ZVSubtitleTextModel& piece, QSizeF videoSize);
    // The picture convertSubtitleText writes, recording the same in the piece; null when too large.
    static QImage subtitleTextImage(ZVSubtitleTextModel& piece, QSizeF videoSize);
    // Its size alone, recording the same in the piece, without drawing it; empty when too large.
    static QSize subtitleTextSize(ZVSubtitleTextModel& piece, QSizeF videoSize);
    // A PNG filled with the piece's colour at its size in the frame. Empty on failure.
    static QString convertSubtitleColor(ZVSubtitleColorModel& piece, QSizeF videoSize);

    // `folder`/`name` for a file name that stays inside the folder; "" for names with a separator,
    // "." or "..".
    static QString fileInFolder(const QString& folder, const QString& name);
    // A new, unused picture path in the caption picture folder named by the time in microseconds.
    static QString newPicturePath();
    // Fits a text piece's box to its picture: keeps the left edge and height for a single line
    // that is narrower than the box, else keeps the width and takes the height from the picture.
    static void fitToPicture(ZVSubtitleTextModel& piece, double projectRatio);
    // A text placed in a picture of `frame` points with its box as it is: the whole font size (kept at
    // the picture's own scale, ZVCaptionFontScale) that its box is tall, then its box made for that
    // size about the same centre and its picture drawn, as drawFittingBoxToText does. Left as it is
    // without a frame size.
    static void placeAsLaidOut(ZVSubtitleTextModel& piece, QSizeF frame);
    // A text piece as a typed subtitle is shown over a picture of `frame` points: its box, about its
    // centre, as tall as its font size at that picture's scale times its text's height in font sizes
    // and as wide as its picture's proportions give, and its picture drawn from that box (so box and
    // picture have one shape). Without a font size: the box's height, the picture's proportions.
    // Touches only the piece (a piece no one else holds may be drawn on any thread); returns the
    // picture's path.
    static QString drawFittingBoxToText(ZVSubtitleTextModel& piece, QSizeF frame, double ratio);
    // The project's frame width ÷ height, else the frame's, else 16:9.
    static double projectRatio(QSizeF frame);
};
