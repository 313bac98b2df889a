/*
 * Describes one caption as a set of independent properties: text, font, colours, placement, timing
 * and the engine's handle. Most are plain values declared through the property macros; the
 * animation time has a setter written by hand because it depends on the animation. The constructor
 * supplies the working defaults, and slideRect turns the four edge values into the engine's
 * rectangle.
 */
#pragma once

#include "data/VETypes.h"

#include <QColor>
#include <QRectF>
#include <QString>

#include <memory>

// The parameters of one caption drawn from a text box over the preview.
// Colours that are "none" are invalid QColors.
class SubtitleParam {
public:
    // Replaces several of the defaults written in the property lines below: alpha starts at 1
    // instead of 0, fontSize at 50 instead of 0, and editable and useBackClr at true. A changed
    // default there has no effect for a property that the constructor also sets.
    SubtitleParam();

    // A copy of every property; the engine caption handle is the same (copy and source name one caption).
    std::shared_ptr<SubtitleParam> copy() const;
    // The same as copy(): both results can be modified.
    std::shared_ptr<SubtitleParam> mutableCopy() const { return copy(); }

    double motionTime() const { return motionTime_; }
    // Seconds in single precision; with an animation set, 0 means one second.
    void setMotionTime(float seconds);

    ZV_PROPERTY_REF(QString, subtitleName, setSubtitleName);
    // Not set by the constructor, so it stays an empty rectangle until a caller fills it, unlike
    // showRect, which starts with a size.
    ZV_PROPERTY(QRectF, rect, setRect, QRectF());
    ZV_PROPERTY(QRectF, percentClipRect, setPercentClipRect, QRectF());
    ZV_PROPERTY_REF(QString, textContent, setTextContent);
    ZV_PROPERTY_REF(QString, fontFile, setFontFile);
    ZV_PROPERTY_REF(QString, fontName, setFontName);
    ZV_PROPERTY(QColor, fontColor, setFontColor, QColor());
    ZV_PROPERTY(QColor, backColor, setBackColor, QColor());
    ZV_PROPERTY_REF(QString, backIcon, setBackIcon);
    ZV_PROPERTY(qint64, type, setType, 0);
    ZV_PROPERTY(double, fontSize, setFontSize, 0);
    ZV_PROPERTY(double, fadeInTime, setFadeInTime, 0);
    ZV_PROPERTY(double, fadeOutTime, setFadeOutTime, 0);
    ZV_PROPERTY(bool, vertical, setVertical, false);
    ZV_PROPERTY(bool, editable, setEditable, false);
    ZV_PROPERTY(bool, useBackClr, setUseBackClr, false);
    ZV_PROPERTY(bool, italic, setItalic, false);
    ZV_PROPERTY(bool, bold, setBold, false);
    // Set this before the motion time. setMotionTime looks at the animation in force when it is
    // called, so a time of 0 stored while motion is 0 stays 0 until the time is set again or the
    // caption is copied.
    ZV_PROPERTY(int, motion, setMotion, 0);
    ZV_PROPERTY(bool, shadow, setShadow, false);
    ZV_PROPERTY(QRectF, showRect, setShowRect, QRectF());
    ZV_PROPERTY(double, angle, setAngle, 0);
    ZV_PROPERTY(double, alpha, setAlpha, 0);
    ZV_PROPERTY(double, level, setLevel, 0);
    ZV_PROPERTY(double, multiLine, setMultiLine, 0);
    ZV_PROPERTY(double, maxNum, setMaxNum, 0);
    ZV_PROPERTY(double, centerX, setCenterX, 0);
    ZV_PROPERTY(double, centerY, setCenterY, 0);
    ZV_PROPERTY(double, height, setHeight, 0);
    ZV_PROPERTY(double, width, setWidth, 0);
    ZV_PROPERTY(double, ver, setVer, 0);
    ZV_PROPERTY_REF(QString, alignment, setAlignment);
    ZV_PROPERTY(bool, selected, setSelected, false);
    ZV_PROPERTY(bool, delay, setDelay, false);
    ZV_PROPERTY(double, strokeWidth, setStrokeWidth, 0);
    ZV_PROPERTY(bool, underline, setUnderline, false);
    // Held apart from the alignment text; the constructor starts the pair at 1 and "left".
    ZV_PROPERTY(int, alignmentType, setAlignmentType, 0);
    ZV_PROPERTY(QColor, shadowColor, setShadowColor, QColor());
    ZV_PROPERTY(QColor, bordColor, setBordColor, QColor());
    ZV_PROPERTY_REF(QString, imageaddress, setImageaddress);
    ZV_PROPERTY_REF(QString, resultaddress, setResultaddress);
    ZV_PROPERTY(double, nTimelineStart, setNTimelineStart, 0);
    ZV_PROPERTY(double, nTimelineEnd, setNTimelineEnd, 0);
    // slideRect reads these four edges and nothing else, narrowing them to float. It does not look
    // at rect, showRect or the centre and size values, so a caption moved through those gives the
    // engine its old rectangle until the edges are set too.
    ZV_PROPERTY(double, left, setLeft, 0);
    ZV_PROPERTY(double, right, setRight, 0);
    ZV_PROPERTY(double, top, setTop, 0);
    ZV_PROPERTY(double, bottom, setBottom, 0);
    // Null until a caption is assigned. The class has no destructor that releases the handle, so
    // its lifetime is managed outside, and copies go on naming it after this object is gone.
    ZV_PROPERTY(RDVE_CAPTION, caption, setCaption, nullptr);
    ZV_PROPERTY(bool, isBack, setIsBack, false);
    ZV_PROPERTY(QRectF, backrect, setBackrect, QRectF());

public:
    // The caption rectangle as the engine takes it.
    SLIDE_RECT slideRect() const { return makeSlideRect(float(left_), float(top_), float(right_), float(bottom_)); }

private:
    // Declared by hand rather than by macro, so that outside code can change it only through the
    // rule in setMotionTime.
    double motionTime_ = 0;
};

using SubtitleParamPtr = std::shared_ptr<SubtitleParam>;
