/*
 * Gives a new caption its starting values and keeps the rule that ties the animation time to the
 * animation, both when the time is set and when a caption is copied.
 */
#include "data/SubtitleParam.h"

#include "data/ZVLanguageManager.h"

SubtitleParam::SubtitleParam() {
    percentClipRect_ = QRectF(0, 0, 0, 0);
    delay_ = false;
    fadeInTime_ = 0;
    fontFile_ = QStringLiteral("");
    fontName_ = QStringLiteral(".AppleSystemUIFont");
    fontColor_ = QColor(Qt::white);
    useBackClr_ = true;
    // The values go through single precision, so the left edge is the float nearest to 0.2 and
    // does not compare equal to the double 0.2.
    showRect_ = QRectF(double(0.2f), double(0.4f), double(0.13f), double(0.1f));
    italic_ = false;
    angle_ = 0;
    fadeOutTime_ = 0;
    bold_ = false;
    shadow_ = false;
    motion_ = 0;
    alpha_ = 1;
    level_ = 0;
    motionTime_ = 0;
    fontSize_ = 50;
    multiLine_ = 0;
    maxNum_ = 0;
    editable_ = true;
    alignment_ = QStringLiteral("left");
    // Translated once, at construction; a later change of language leaves this text as it is.
    textContent_ = localizedString(QStringLiteral("EnterTextContent"));
    vertical_ = false;
    alignmentType_ = 1;
    shadowColor_ = QColor(Qt::black);
    bordColor_ = QColor(Qt::white);
    imageaddress_.clear();
    resultaddress_.clear();
    nTimelineStart_ = 0;
    nTimelineEnd_ = 3000000;
    backrect_ = QRectF(0, 0, 0, 0);
    isBack_ = false;
    backColor_ = QColor(); // no background colour
}

void SubtitleParam::setMotionTime(float seconds) {
    motionTime_ = (motion_ != 0 && seconds == 0.0f) ? 1.0 : double(seconds);
}

std::shared_ptr<SubtitleParam> SubtitleParam::copy() const {
    auto c = std::make_shared<SubtitleParam>(*this);
    // Applies the time rule again: a source with motion 2 and time 0 yields a copy with time 1,
    // while the source keeps 0.
    c->setMotionTime(float(motionTime_));
    return c;
}
