#pragma once

#include "data/VETypes.h"

#include <QColor>
#include <QString>

#include <memory>

// The kind of a caption piece: 0 text, 1 colour block, 2 picture, 4 video or template background.
enum SubtitleType : unsigned int {
    SubtitleTypeText = 0,
    SubtitleTypeColor = 1,
    SubtitleTypePicture = 2,
    SubtitleTypeVideo = 4,
};

// One caption piece of a clip (the base of the caption model family; the text subsystem adds
// more kinds by subclassing and overriding copy()).
class ZVSubtitleBaseModel {
public:
    ZVSubtitleBaseModel() = default;
    virtual ~ZVSubtitleBaseModel() = default;

    // A deep copy of the piece with no engine caption (hCaption null): the copy gets its own
    // caption when its clip is translated.
    virtual std::shared_ptr<ZVSubtitleBaseModel> copy() const;

    ZV_PROPERTY(unsigned int, subtitleType, setSubtitleType, SubtitleTypeText);
    ZV_PROPERTY(RDVE_CAPTION, hCaption, setHCaption, nullptr);
    ZV_PROPERTY_REF(QString, filePath, setFilePath);
    ZV_PROPERTY(SLIDE_RECT, rtShow, setRtShow, {});
    ZV_PROPERTY(qint64, nTimelineStart, setNTimelineStart, 0);
    ZV_PROPERTY(qint64, nTimelineEnd, setNTimelineEnd, 0);
    ZV_PROPERTY(int, motion, setMotion, 0);
    ZV_PROPERTY(double, motionTime, setMotionTime, 0);
    ZV_PROPERTY(double, angle, setAngle, 0);

protected:
    ZVSubtitleBaseModel(const ZVSubtitleBaseModel&) = default;
    ZVSubtitleBaseModel& operator=(const ZVSubtitleBaseModel&) = default;
};

// A text piece.
class ZVSubtitleTextModel : public ZVSubtitleBaseModel {
public:
    ZVSubtitleTextModel() { setSubtitleType(SubtitleTypeText); }
    std::shared_ptr<ZVSubtitleBaseModel> copy() const override;

    ZV_PROPERTY_REF(QString, fontName, setFontName);
    ZV_PROPERTY_REF(QString, textContent, setTextContent);
    ZV_PROPERTY(QColor, textColor, setTextColor, QColor(Qt::white));
    ZV_PROPERTY(QColor, borderColor, setBorderColor, QColor(Qt::white));
    ZV_PROPERTY(QColor, shadowColor, setShadowColor, QColor(Qt::black));
    ZV_PROPERTY(double, fontSize, setFontSize, 50);
    // Height of the rendered text block in multiples of the font size (0 until rendered).
    ZV_PROPERTY(double, heightPercentage, setHeightPercentage, 0);
    ZV_PROPERTY(double, alpha, setAlpha, 1);
    ZV_PROPERTY(double, strokeWidth, setStrokeWidth, 0);
    ZV_PROPERTY(double, aspectRatio, setAspectRatio, 0);
    ZV_PROPERTY(bool, bold, setBold, false);
    ZV_PROPERTY(bool, italic, setItalic, false);
    ZV_PROPERTY(bool, underline, setUnderline, false);
    ZV_PROPERTY(bool, vertical, setVertical, false);
    ZV_PROPERTY(bool, shadow, setShadow, false);
    ZV_PROPERTY(unsigned int, textAlignment, setTextAlignment, 0);
    ZV_PROPERTY(int, multiLine, setMultiLine, 0);

protected:
    ZVSubtitleTextModel(const ZVSubtitleTextModel&) = default;
};

// A colour block piece.
class ZVSubtitleColorModel : public ZVSubtitleBaseModel {
public:
    ZVSubtitleColorModel() { setSubtitleType(SubtitleTypeColor); }
    std::shared_ptr<ZVSubtitleBaseModel> copy() const override;

    ZV_PROPERTY(QColor, rgbColor, setRgbColor, QColor(Qt::black));

protected:
    ZVSubtitleColorModel(const ZVSubtitleColorModel&) = default;
};

using ZVSubtitleBaseModelPtr = std::shared_ptr<ZVSubtitleBaseModel>;
