#pragma once

#include "platform/Json.h"

#include <QColor>
#include <QString>

#include <vector>

// One text field of a text layout, read from JSON under keys of its own ("delay" → textDelay, …).
// Colours travel as [r, g, b] of 0-255 and become opaque colours; a missing key keeps its zero value.
class TextFiledModel {
public:
    float textDelay = 0;
    qint64 textFadeInTime = 0;
    QColor textBackColor;
    QString textFontFile;
    QString textFontName;
    QColor textFontColor;
    qint64 textUseBackClr = 0;
    qint64 textDuration = 0;
    zv::json::Json textShowRect = zv::json::Json::array();
    float textItalic = 0;
    qint64 textAngle = 0;
    qint64 textFadeOutTime = 0;
    qint64 textBold = 0;
    float textShadow = 0;
    float textMotion = 0;
    float textAlpha = 0;
    float textLevel = 0;
    float textMotionTime = 0;
    float textFontSize = 0;
    float textMultiLine = 0;
    float textMaxNum = 0;
    qint64 textEditable = 0;
    QString textAlignment;
    QString textContent;
    qint64 textVertical = 0;

    // Anything but an object gives a record of zero values.
    static TextFiledModel fromJson(const zv::json::Json& object);
};

// A text layout body: its box (fractions of the frame) and its text fields (JSON key "text").
class TextBodyModel {
public:
    float height = 0;
    float width = 0;
    float centerY = 0;
    float centerX = 0;
    std::vector<TextFiledModel> textModelArray;
    zv::json::Json backgroundArr = zv::json::Json::array();

    static TextBodyModel fromJson(const zv::json::Json& object);
};
