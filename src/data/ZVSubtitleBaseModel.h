#pragma once

#include "data/VETypes.h"

#include <QColor>
#include <QString>
#include <QVector>

#include <nlohmann/json.hpp>

#include <memory>

// The kind of a caption piece: 0 text, 1 colour block, 2 picture, 4 video or template background.
enum SubtitleType : unsigned int {
    SubtitleTypeText = 0,
    SubtitleTypeColor = 1,
    SubtitleTypePicture = 2,
    SubtitleTypeVideo = 4,
};

// JSON forms of caption pieces: a colour is [r, g, b] of 0-255, a place in a template box is
// [left, top, right inset, bottom inset].
using ZVNumberArray = QVector<double>;

// One caption piece of a clip (the base of the caption model family). Reading JSON goes through the
// setters, so a key sets its live value on the way; keys a document lacks keep the initial values.
class ZVSubtitleBaseModel {
public:
    using Json = nlohmann::ordered_json;

    ZVSubtitleBaseModel() = default;
    virtual ~ZVSubtitleBaseModel() = default;

    // A deep copy of the piece with no engine caption (hCaption null): the copy gets its own
    // caption when its clip is translated.
    virtual std::shared_ptr<ZVSubtitleBaseModel> copy() const;

    // Sets every field named by a key of `object` (an object; anything else changes nothing).
    virtual void setValuesFromJson(const Json& object);
    // The stored fields under their property names; live colours and rectangles travel only as
    // their array forms, and the engine handle never.
    virtual Json toJson() const;

    ZV_PROPERTY(unsigned int, subtitleType, setSubtitleType, SubtitleTypeText);
    ZV_PROPERTY(RDVE_CAPTION, hCaption, setHCaption, nullptr);
    ZV_PROPERTY_REF(QString, filePath, setFilePath);
    ZV_PROPERTY(bool, editable, setEditable, false);
    ZV_PROPERTY(int, level, setLevel, 0);
    ZV_PROPERTY(SLIDE_RECT, rtShow, setRtShow, {});
    ZV_PROPERTY(qint64, nTimelineStart, setNTimelineStart, 0);
    ZV_PROPERTY(qint64, nTimelineEnd, setNTimelineEnd, 0);
    ZV_PROPERTY(int, motion, setMotion, 0);
    ZV_PROPERTY(double, motionTime, setMotionTime, 0);
    ZV_PROPERTY(double, duration, setDuration, 0);
    ZV_PROPERTY(double, angle, setAngle, 0);
    ZV_PROPERTY(double, fadeInTime, setFadeInTime, 0);
    ZV_PROPERTY(double, fadeOutTime, setFadeOutTime, 0);
    ZV_PROPERTY(bool, delay, setDelay, false);

public:
    const ZVNumberArray& rtShowArray() const { return rtShowArray_; }
    // Exactly four numbers are left, top, right, bottom as they stand; any other count zeroes rtShow.
    void setRtShowArray(const ZVNumberArray& values);

    // [r, g, b] of 0-255: opaque; any other count: the clear colour.
    static QColor colorFromArray(const ZVNumberArray& rgb);
    static ZVNumberArray arrayFromColor(const QColor& colour);
    // [left, top, right inset, bottom inset] of a box: the rectangle inside it; the zero rectangle
    // unless there are exactly four numbers.
    static SLIDE_RECT rectFromInsets(const ZVNumberArray& insets);

protected:
    ZVSubtitleBaseModel(const ZVSubtitleBaseModel&) = default;
    ZVSubtitleBaseModel& operator=(const ZVSubtitleBaseModel&) = default;

    ZVNumberArray rtShowArray_;
};

// A text piece.
class ZVSubtitleTextModel : public ZVSubtitleBaseModel {
public:
    ZVSubtitleTextModel() { setSubtitleType(SubtitleTypeText); }
    std::shared_ptr<ZVSubtitleBaseModel> copy() const override;
    void setValuesFromJson(const Json& object) override;
    Json toJson() const override;

    ZV_PROPERTY_REF(QString, textContent, setTextContent);
    ZV_PROPERTY_REF(QString, fontFile, setFontFile);
    ZV_PROPERTY_REF(QString, fontName, setFontName);
    ZV_PROPERTY(double, fontSize, setFontSize, 50);
    ZV_PROPERTY(double, standardFontSize, setStandardFontSize, 0);
    ZV_PROPERTY(QColor, textColor, setTextColor, QColor(Qt::white));
    ZV_PROPERTY(bool, bold, setBold, false);
    ZV_PROPERTY(bool, italic, setItalic, false);
    ZV_PROPERTY(bool, underline, setUnderline, false);
    ZV_PROPERTY(unsigned int, textAlignment, setTextAlignment, 0);
    ZV_PROPERTY(bool, vertical, setVertical, false);
    ZV_PROPERTY(double, strokeWidth, setStrokeWidth, 0);
    ZV_PROPERTY(QColor, borderColor, setBorderColor, QColor(Qt::white));
    ZV_PROPERTY(bool, shadow, setShadow, false);
    ZV_PROPERTY(QColor, shadowColor, setShadowColor, QColor(Qt::black));
    ZV_PROPERTY(bool, useBackClr, setUseBackClr, false);
    ZV_PROPERTY(QColor, backgroundColor, setBackgroundColor, QColor(Qt::transparent));
    // Opacity of the glyphs. A piece that never had one is drawn opaque: a missing opacity must
    // not make a caption invisible.
    ZV_PROPERTY(double, alpha, setAlpha, 1);
    ZV_PROPERTY(SLIDE_RECT, textShow, setTextShow, {});
    // Width ÷ height of the last rendered picture (0 until rendered).
    ZV_PROPERTY(double, aspectRatio, setAspectRatio, 0);
    ZV_PROPERTY(int, multiLine, setMultiLine, 0);
    ZV_PROPERTY(qint64, numberOfLines, setNumberOfLines, 0);
    // Height of the rendered text block in multiples of the font size (0 until rendered).
    ZV_PROPERTY(double, heightPercentage, setHeightPercentage, 0);

public:
    const ZVNumberArray& fontColor() const { return fontColor_; }
    void setFontColor(const ZVNumberArray& rgb);
    const ZVNumberArray& stokerColor() const { return stokerColor_; }
    void setStokerColor(const ZVNumberArray& rgb);
    const ZVNumberArray& shadowColorArray() const { return shadowColorArray_; }
    void setShadowColorArray(const ZVNumberArray& rgb);
    const ZVNumberArray& backColor() const { return backColor_; }
    void setBackColor(const ZVNumberArray& rgb);
    double backColorAlpha() const { return backColorAlpha_; }
    void setBackColorAlpha(double alpha);
    void setBackColor(const ZVNumberArray& rgb, double alpha);
    const QString& alignment() const { return alignment_; }
    // "left", "center", "right" (exact case) set textAlignment; other strings are only stored.
    void setAlignment(const QString& alignment);
    const ZVNumberArray& showRect() const { return showRect_; }
    void setShowRect(const ZVNumberArray& insets);

    // Fills the JSON array forms from the live colours and rectangle before the piece is written.
    void fillArrayForms();

protected:
    ZVSubtitleTextModel(const ZVSubtitleTextModel&) = default;

    ZVNumberArray fontColor_;
    ZVNumberArray stokerColor_;
    ZVNumberArray shadowColorArray_;
    ZVNumberArray backColor_;
    double backColorAlpha_ = 0;
    QString alignment_;
    ZVNumberArray showRect_;
};

// A colour block piece.
class ZVSubtitleColorModel : public ZVSubtitleBaseModel {
public:
    ZVSubtitleColorModel() { setSubtitleType(SubtitleTypeColor); }
    std::shared_ptr<ZVSubtitleBaseModel> copy() const override;
    void setValuesFromJson(const Json& object) override;
    Json toJson() const override;

    ZV_PROPERTY(QColor, rgbColor, setRgbColor, QColor(Qt::black));
    ZV_PROPERTY(SLIDE_RECT, colorShow, setColorShow, {});

public:
    const ZVNumberArray& color() const { return color_; }
    void setColor(const ZVNumberArray& rgb);
    const ZVNumberArray& showRect() const { return showRect_; }
    void setShowRect(const ZVNumberArray& insets);

protected:
    ZVSubtitleColorModel(const ZVSubtitleColorModel&) = default;

    ZVNumberArray color_;
    ZVNumberArray showRect_;
};

// A picture of a text template.
class ZVSubtitleImageModel : public ZVSubtitleBaseModel {
public:
    ZVSubtitleImageModel() { setSubtitleType(SubtitleTypePicture); }
    std::shared_ptr<ZVSubtitleBaseModel> copy() const override;
    void setValuesFromJson(const Json& object) override;

    ZV_PROPERTY_REF(QString, name, setName);
    ZV_PROPERTY(SLIDE_RECT, imageShow, setImageShow, {});

public:
    const ZVNumberArray& showRect() const { return showRect_; }
    void setShowRect(const ZVNumberArray& insets);

protected:
    ZVSubtitleImageModel(const ZVSubtitleImageModel&) = default;

    ZVNumberArray showRect_;
};

// A video of a text template.
class ZVSubtitleVideoModel : public ZVSubtitleBaseModel {
public:
    ZVSubtitleVideoModel() { setSubtitleType(SubtitleTypeVideo); }
    std::shared_ptr<ZVSubtitleBaseModel> copy() const override;
    void setValuesFromJson(const Json& object) override;

    ZV_PROPERTY_REF(QString, imagePath, setImagePath);
    ZV_PROPERTY_REF(QString, videoPath, setVideoPath);
    ZV_PROPERTY_REF(QString, name, setName);
    ZV_PROPERTY_REF(QString, thumb, setThumb);
    ZV_PROPERTY(SLIDE_RECT, videoShow, setVideoShow, {});

public:
    const ZVNumberArray& showRect() const { return showRect_; }
    void setShowRect(const ZVNumberArray& insets);

protected:
    ZVSubtitleVideoModel(const ZVSubtitleVideoModel&) = default;

    ZVNumberArray showRect_;
};

// The background picture of a text template; only `count` above 0 has behaviour.
class ZVSubtitleBackModel : public ZVSubtitleBaseModel {
public:
    ZVSubtitleBackModel() { setSubtitleType(SubtitleTypeVideo); }
    std::shared_ptr<ZVSubtitleBaseModel> copy() const override;
    void setValuesFromJson(const Json& object) override;

    ZV_PROPERTY_REF(QString, type, setType);
    ZV_PROPERTY(int, count, setCount, 0);
    ZV_PROPERTY(int, stretchability, setStretchability, 0);

protected:
    ZVSubtitleBackModel(const ZVSubtitleBackModel&) = default;
};

using ZVSubtitleBaseModelPtr = std::shared_ptr<ZVSubtitleBaseModel>;
using ZVSubtitleTextModelPtr = std::shared_ptr<ZVSubtitleTextModel>;
