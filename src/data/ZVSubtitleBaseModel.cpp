/*
 * Keeps the values of subtitle items in step between two forms, the number arrays found in project
 * JSON and the colours and rectangles used for drawing, and moves them to and from JSON. The array
 * setters store the array as given and derive the other form from it, so toJson can write back
 * what was read. On loading, each kind lets the base class read the shared keys first, then reads
 * its own through lenient readers that call a setter only when the key is present. Copies take
 * over the values but not the engine caption.
 */
#include "data/ZVSubtitleBaseModel.h"

#include <algorithm>
#include <cmath>

namespace {

using Json = ZVSubtitleBaseModel::Json;

// The pointer refers into `object` and is valid only while that lives unchanged. A key whose value
// is JSON null is still present and does not give nullptr.
const Json* member(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// Numbers read leniently: a flag may be written true or 1, a number as a string.
bool readDouble(const Json& object, const char* key, double* out) {
    const Json* v = member(object, key);
    // False means the key is absent, and *out is then left untouched; a present but unreadable
    // value returns true with 0.
    if (!v) {
        return false;
    }
    if (v->is_number()) {
        *out = v->get<double>();
    } else if (v->is_boolean()) {
        *out = v->get<bool>() ? 1 : 0;
    } else if (v->is_string()) {
        bool ok = false;
        *out = QString::fromStdString(v->get<std::string>()).toDouble(&ok);
        // An overflowing text such as "1e400" gives infinity with ok false, so the result is reset
        // here rather than trusted to be 0.
        if (!ok) {
            *out = 0;
        }
    } else {
        *out = 0;
    }
    // Qt also accepts the texts "inf" and "nan" as numbers with ok true; this stops them from
    // reaching the setters and integer conversions.
    if (!std::isfinite(*out)) {
        *out = 0;
    }
    return true;
}

// The setter runs only for a key that is present, so an absent key leaves the model's current
// value in place instead of resetting it.
template <typename Setter> void readNumber(const Json& object, const char* key, Setter set) {
    double d = 0;
    if (readDouble(object, key, &d)) {
        set(d);
    }
}

// Any number other than 0 is on. The string "1" is on too, but the quoted word "true" does not
// parse as a number and reads as off.
template <typename Setter> void readFlag(const Json& object, const char* key, Setter set) {
    double d = 0;
    if (readDouble(object, key, &d)) {
        set(d != 0);
    }
}

template <typename Setter> void readString(const Json& object, const char* key, Setter set) {
    // A present value of another kind passes a null string to the setter, which differs from an
    // absent key, where the setter is not called.
    if (const Json* v = member(object, key)) {
        set(v->is_string() ? QString::fromStdString(v->get<std::string>()) : QString());
    }
}

// An array of numbers; a value of another kind reads as the empty array (what the conversions
// turn into the clear colour or the zero rectangle).
template <typename Setter> void readArray(const Json& object, const char* key, Setter set) {
    const Json* v = member(object, key);
    if (!v) {
        return;
    }
    ZVNumberArray values;
    if (v->is_array()) {
        for (const Json& e : *v) {
            // An entry that is not a number keeps its place as 0, so the array length, which the
            // conversions check, stays the same: [255, "x", 0] is still a colour, 255, 0, 0.
            values.push_back(e.is_number() ? e.get<double>() : 0.0);
        }
    }
    set(values);
}

Json arrayJson(const ZVNumberArray& values) {
    // Starting from an explicit array makes an empty input come out as [] and not as null.
    Json a = Json::array();
    for (double v : values) {
        a.push_back(v);
    }
    return a;
}

qint64 toInt64(double d) {
    // The negated test also catches NaN, for which every comparison is false. The limits sit just
    // inside the qint64 range because casting a double outside it is undefined; what passes is cut
    // toward zero, so 1.9 gives 1 and -1.9 gives -1.
    if (!(d > -9.2e18 && d < 9.2e18)) {
        return 0;
    }
    return static_cast<qint64>(d);
}

int toInt32(double d) {
    // Both bounds are exclusive, so -2147483648 itself also reads as 0.
    if (!(d > -2147483648.0 && d < 2147483648.0)) {
        return 0;
    }
    return static_cast<int>(d);
}

} // namespace

// ---- conversions ------------------------------------------------------------------------------

QColor ZVSubtitleBaseModel::colorFromArray(const ZVNumberArray& rgb) {
    // Without exactly three components the result is fully transparent, while a valid array is
    // always opaque. Components run from 0 to 255: {255, 128, 0} becomes about 1.0, 0.502, 0.
    if (rgb.size() != 3) {
        return QColor(Qt::transparent);
    }
    QColor c;
    c.setRgbF(static_cast<float>(rgb[0]) / 255.0f, static_cast<float>(rgb[1]) / 255.0f,
              static_cast<float>(rgb[2]) / 255.0f, 1.0f);
    return c;
}

ZVNumberArray ZVSubtitleBaseModel::arrayFromColor(const QColor& colour) {
    // Colours held in another model such as HSV are converted first. Alpha is not carried in the
    // array; the background colour keeps its own in backColorAlpha_.
    const QColor c = colour.toRgb();
    return {double(c.red()), double(c.green()), double(c.blue())};
}

SLIDE_RECT ZVSubtitleBaseModel::rectFromInsets(const ZVNumberArray& insets) {
    if (insets.size() != 4) {
        return makeSlideRect(0, 0, 0, 0);
    }
    // The third and fourth values are distances from the far edges, in fractions of 1: {0.1, 0.2,
    // 0.1, 0.2} gives 0.1, 0.2, 0.9, 0.8. Four zeros therefore give the full area 0, 0, 1, 1,
    // whereas an array of the wrong length gives the zero rectangle.
    return makeSlideRect(float(insets[0]), float(insets[1]), float(1.0 - insets[2]), float(1.0 - insets[3]));
}

void ZVSubtitleBaseModel::setRtShowArray(const ZVNumberArray& values) {
    // These four values are used as they stand, unlike the insets taken by the setShowRect
    // methods. The array is stored even when its length is wrong and the rectangle falls back to
    // zero.
    rtShowArray_ = values;
    rtShow_ = values.size() == 4 ? makeSlideRect(float(values[0]), float(values[1]), float(values[2]), float(values[3]))
                                 : makeSlideRect(0, 0, 0, 0);
}

void ZVSubtitleTextModel::setFontColor(const ZVNumberArray& rgb) {
    fontColor_ = rgb;
    setTextColor(colorFromArray(rgb));
}

void ZVSubtitleTextModel::setStokerColor(const ZVNumberArray& rgb) {
    stokerColor_ = rgb;
    setBorderColor(colorFromArray(rgb));
}

void ZVSubtitleTextModel::setShadowColorArray(const ZVNumberArray& rgb) {
    shadowColorArray_ = rgb;
    setShadowColor(colorFromArray(rgb));
}

void ZVSubtitleTextModel::setBackColor(const ZVNumberArray& rgb) {
    backColor_ = rgb;
    // Colour and opacity arrive through separate setters, so each stores its half and rebuilds the
    // background from both; the order of the two calls does not matter.
    setBackColor(backColor_, backColorAlpha_);
}

void ZVSubtitleTextModel::setBackColorAlpha(double alpha) {
    backColorAlpha_ = alpha;
    setBackColor(backColor_, backColorAlpha_);
}

void ZVSubtitleTextModel::setBackColor(const ZVNumberArray& rgb, double alpha) {
    QColor c = colorFromArray(rgb);
    // An invalid array must stay transparent. Setting the alpha regardless would turn the clear
    // colour into visible black.
    if (rgb.size() == 3) {
        // Only the derived colour gets the clamped value; backColorAlpha_ keeps the number as
        // given, and toJson writes that.
        c.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
    }
    setBackgroundColor(c);
}

void ZVSubtitleTextModel::setAlignment(const QString& alignment) {
    // The word is kept whatever it is, but one other than the three below, including an empty one,
    // leaves the numeric alignment unchanged.
    alignment_ = alignment;
    if (alignment == QLatin1String("left")) {
        setTextAlignment(0);
    } else if (alignment == QLatin1String("center")) {
        setTextAlignment(1);
    } else if (alignment == QLatin1String("right")) {
        setTextAlignment(2);
    }
}

void ZVSubtitleTextModel::setShowRect(const ZVNumberArray& insets) {
    showRect_ = insets;
    setTextShow(rectFromInsets(insets));
}

// Goes the opposite way to the setters: it rebuilds the arrays from the current colours and
// rectangle, so that toJson writes those values. It assigns the fields directly, which leaves the
// derived forms alone, and it does not touch backColor_ or showRect_.
void ZVSubtitleTextModel::fillArrayForms() {
    fontColor_ = arrayFromColor(textColor());
    stokerColor_ = arrayFromColor(borderColor());
    shadowColorArray_ = arrayFromColor(shadowColor());
    const SLIDE_RECT r = rtShow();
    rtShowArray_ = {r.left, r.top, r.right, r.bottom};
}

void ZVSubtitleColorModel::setColor(const ZVNumberArray& rgb) {
    color_ = rgb;
    setRgbColor(colorFromArray(rgb));
}

void ZVSubtitleColorModel::setShowRect(const ZVNumberArray& insets) {
    showRect_ = insets;
    setColorShow(rectFromInsets(insets));
}

void ZVSubtitleImageModel::setShowRect(const ZVNumberArray& insets) {
    showRect_ = insets;
    setImageShow(rectFromInsets(insets));
}

void ZVSubtitleVideoModel::setShowRect(const ZVNumberArray& insets) {
    showRect_ = insets;
    setVideoShow(rectFromInsets(insets));
}

// ---- copies: each kind copies itself whole and drops the engine caption -------------------------

std::shared_ptr<ZVSubtitleBaseModel> ZVSubtitleBaseModel::copy() const {
    std::shared_ptr<ZVSubtitleBaseModel> c(new ZVSubtitleBaseModel(*this));
    // The copy constructor runs first and the caption is cleared afterwards; otherwise two models
    // would refer to the same engine caption.
    c->setHCaption(nullptr);
    return c;
}

std::shared_ptr<ZVSubtitleBaseModel> ZVSubtitleTextModel::copy() const {
    // Each kind constructs its own type because the base version would copy only the base part and
    // lose the text fields. A new kind needs a copy() of its own for the same reason.
    std::shared_ptr<ZVSubtitleTextModel> c(new ZVSubtitleTextModel(*this));
    c->setHCaption(nullptr);
    return c;
}

std::shared_ptr<ZVSubtitleBaseModel> ZVSubtitleColorModel::copy() const {
    std::shared_ptr<ZVSubtitleColorModel> c(new ZVSubtitleColorModel(*this));
    c->setHCaption(nullptr);
    return c;
}

std::shared_ptr<ZVSubtitleBaseModel> ZVSubtitleImageModel::copy() const {
    std::shared_ptr<ZVSubtitleImageModel> c(new ZVSubtitleImageModel(*this));
    c->setHCaption(nullptr);
    return c;
}

std::shared_ptr<ZVSubtitleBaseModel> ZVSubtitleVideoModel::copy() const {
    std::shared_ptr<ZVSubtitleVideoModel> c(new ZVSubtitleVideoModel(*this));
    c->setHCaption(nullptr);
    return c;
}

std::shared_ptr<ZVSubtitleBaseModel> ZVSubtitleBackModel::copy() const {
    std::shared_ptr<ZVSubtitleBackModel> c(new ZVSubtitleBackModel(*this));
    c->setHCaption(nullptr);
    return c;
}

// ---- JSON -------------------------------------------------------------------------------------

void ZVSubtitleBaseModel::setValuesFromJson(const Json& o) {
    // Anything but an object is ignored and leaves the model as it was.
    if (!o.is_object()) {
        return;
    }
    readNumber(o, "subtitleType", [this](double d) { setSubtitleType(d >= 0 && d < 4.3e9 ? unsigned(d) : 0); });
    readString(o, "filePath", [this](const QString& s) { setFilePath(s); });
    readFlag(o, "editable", [this](bool b) { setEditable(b); });
    readNumber(o, "level", [this](double d) { setLevel(toInt32(d)); });
    // Goes through the setter so that the stored array and the rectangle change together.
    readArray(o, "rtShowArray", [this](const ZVNumberArray& a) { setRtShowArray(a); });
    readNumber(o, "nTimelineStart", [this](double d) { setNTimelineStart(toInt64(d)); });
    readNumber(o, "nTimelineEnd", [this](double d) { setNTimelineEnd(toInt64(d)); });
    readNumber(o, "motion", [this](double d) { setMotion(toInt32(d)); });
    readNumber(o, "motionTime", [this](double d) { setMotionTime(d); });
    readNumber(o, "duration", [this](double d) { setDuration(d); });
    readNumber(o, "angle", [this](double d) { setAngle(d); });
    readNumber(o, "fadeInTime", [this](double d) { setFadeInTime(d); });
    readNumber(o, "fadeOutTime", [this](double d) { setFadeOutTime(d); });
    readFlag(o, "delay", [this](bool b) { setDelay(b); });
}

ZVSubtitleBaseModel::Json ZVSubtitleBaseModel::toJson() const {
    Json o = Json::object();
    o["subtitleType"] = subtitleType();
    // An empty path is left out, so loading the result does not call setFilePath at all.
    if (!filePath().isEmpty()) {
        o["filePath"] = filePath().toStdString();
    }
    // Flags are written as 1 or 0; readFlag accepts these as well as true and false.
    o["editable"] = editable() ? 1 : 0;
    o["level"] = level();
    if (!rtShowArray_.isEmpty()) {
        o["rtShowArray"] = arrayJson(rtShowArray_);
    }
    o["nTimelineStart"] = nTimelineStart();
    o["nTimelineEnd"] = nTimelineEnd();
    o["motion"] = motion();
    o["motionTime"] = motionTime();
    o["duration"] = duration();
    o["angle"] = angle();
    o["fadeInTime"] = fadeInTime();
    o["fadeOutTime"] = fadeOutTime();
    o["delay"] = delay() ? 1 : 0;
    return o;
}

void ZVSubtitleTextModel::setValuesFromJson(const Json& o) {
    if (!o.is_object()) {
        return;
    }
    // The check in the base method returns only from that call, which is why each kind tests for
    // an object itself before going on to its own keys.
    ZVSubtitleBaseModel::setValuesFromJson(o);
    readString(o, "textContent", [this](const QString& s) { setTextContent(s); });
    readString(o, "fontFile", [this](const QString& s) { setFontFile(s); });
    readString(o, "fontName", [this](const QString& s) { setFontName(s); });
    readNumber(o, "fontSize", [this](double d) { setFontSize(d); });
    readNumber(o, "standardFontSize", [this](double d) { setStandardFontSize(d); });
    readArray(o, "fontColor", [this](const ZVNumberArray& a) { setFontColor(a); });
    readFlag(o, "bold", [this](bool b) { setBold(b); });
    readFlag(o, "italic", [this](bool b) { setItalic(b); });
    readFlag(o, "underline", [this](bool b) { setUnderline(b); });
    // The number before the string: a file that holds both agrees with what the settings panel
    // last wrote only through the number, so the number has the last word.
    readString(o, "alignment", [this](const QString& s) { setAlignment(s); });
    // Runs after setAlignment and so replaces the number derived from the word: "right" together
    // with 1 ends as 1. A number outside 0 to 2 becomes 0, the value that "left" maps to.
    readNumber(o, "textAlignment", [this](double d) { setTextAlignment(d >= 0 && d <= 2 ? unsigned(d) : 0); });
    readFlag(o, "vertical", [this](bool b) { setVertical(b); });
    readNumber(o, "strokeWidth", [this](double d) { setStrokeWidth(d); });
    readArray(o, "stokerColor", [this](const ZVNumberArray& a) { setStokerColor(a); });
    readFlag(o, "shadow", [this](bool b) { setShadow(b); });
    readArray(o, "shadowColorArray", [this](const ZVNumberArray& a) { setShadowColorArray(a); });
    readFlag(o, "useBackClr", [this](bool b) { setUseBackClr(b); });
    readArray(o, "backColor", [this](const ZVNumberArray& a) { setBackColor(a); });
    // When only this key is present, the new opacity is combined with the background array the
    // model already holds.
    readNumber(o, "backColorAlpha", [this](double d) { setBackColorAlpha(d); });
    readNumber(o, "alpha", [this](double d) { setAlpha(d); });
    readArray(o, "showRect", [this](const ZVNumberArray& a) { setShowRect(a); });
    readNumber(o, "aspectRatio", [this](double d) { setAspectRatio(d); });
    readNumber(o, "multiLine", [this](double d) { setMultiLine(toInt32(d)); });
    readNumber(o, "numberOfLines", [this](double d) { setNumberOfLines(toInt64(d)); });
    readNumber(o, "heightPercentage", [this](double d) { setHeightPercentage(d); });
}

ZVSubtitleBaseModel::Json ZVSubtitleTextModel::toJson() const {
    Json o = ZVSubtitleBaseModel::toJson();
    o["textContent"] = textContent().toStdString();
    if (!fontFile().isEmpty()) {
        o["fontFile"] = fontFile().toStdString();
    }
    o["fontName"] = fontName().toStdString();
    o["fontSize"] = fontSize();
    o["standardFontSize"] = standardFontSize();
    // The three colour arrays without a guard are written even when empty, and an empty one reads
    // back as the clear colour. A model whose colours were set in the other form should have
    // fillArrayForms called before this.
    o["fontColor"] = arrayJson(fontColor_);
    o["bold"] = bold() ? 1 : 0;
    o["italic"] = italic() ? 1 : 0;
    o["underline"] = underline() ? 1 : 0;
    // Both alignment forms may be written; on loading, the number below decides.
    if (!alignment_.isEmpty()) {
        o["alignment"] = alignment_.toStdString();
    }
    o["textAlignment"] = textAlignment();
    o["vertical"] = vertical() ? 1 : 0;
    o["strokeWidth"] = strokeWidth();
    o["stokerColor"] = arrayJson(stokerColor_);
    o["shadow"] = shadow() ? 1 : 0;
    o["shadowColorArray"] = arrayJson(shadowColorArray_);
    o["useBackClr"] = useBackClr() ? 1 : 0;
    if (!backColor_.isEmpty()) {
        o["backColor"] = arrayJson(backColor_);
    }
    o["backColorAlpha"] = backColorAlpha_;
    o["alpha"] = alpha();
    if (!showRect_.isEmpty()) {
        o["showRect"] = arrayJson(showRect_);
    }
    o["aspectRatio"] = aspectRatio();
    o["multiLine"] = multiLine();
    o["numberOfLines"] = numberOfLines();
    o["heightPercentage"] = heightPercentage();
    return o;
}

void ZVSubtitleColorModel::setValuesFromJson(const Json& o) {
    if (!o.is_object()) {
        return;
    }
    ZVSubtitleBaseModel::setValuesFromJson(o);
    readArray(o, "color", [this](const ZVNumberArray& a) { setColor(a); });
    readArray(o, "showRect", [this](const ZVNumberArray& a) { setShowRect(a); });
}

ZVSubtitleBaseModel::Json ZVSubtitleColorModel::toJson() const {
    Json o = ZVSubtitleBaseModel::toJson();
    // A model that never received an array still writes its colour, taken from rgbColor(). A
    // stored array has priority and is written as it was given.
    o["color"] = arrayJson(color_.isEmpty() ? arrayFromColor(rgbColor()) : color_);
    if (!showRect_.isEmpty()) {
        o["showRect"] = arrayJson(showRect_);
    }
    return o;
}

void ZVSubtitleImageModel::setValuesFromJson(const Json& o) {
    if (!o.is_object()) {
        return;
    }
    ZVSubtitleBaseModel::setValuesFromJson(o);
    readString(o, "name", [this](const QString& s) { setName(s); });
    // The array holds insets, so setShowRect also derives the image rectangle from it.
    readArray(o, "showRect", [this](const ZVNumberArray& a) { setShowRect(a); });
}

void ZVSubtitleVideoModel::setValuesFromJson(const Json& o) {
    if (!o.is_object()) {
        return;
    }
    ZVSubtitleBaseModel::setValuesFromJson(o);
    // The two paths belong to this kind alone and are read in addition to the shared filePath from
    // the base class.
    readString(o, "imagePath", [this](const QString& s) { setImagePath(s); });
    readString(o, "videoPath", [this](const QString& s) { setVideoPath(s); });
    readString(o, "name", [this](const QString& s) { setName(s); });
    readString(o, "thumb", [this](const QString& s) { setThumb(s); });
    readArray(o, "showRect", [this](const ZVNumberArray& a) { setShowRect(a); });
}

void ZVSubtitleBackModel::setValuesFromJson(const Json& o) {
    if (!o.is_object()) {
        return;
    }
    ZVSubtitleBaseModel::setValuesFromJson(o);
    readString(o, "type", [this](const QString& s) { setType(s); });
    // toInt32 cuts fractions toward zero and gives 0 for numbers beyond the int range, so 2.7 is
    // stored as 2.
    readNumber(o, "count", [this](double d) { setCount(toInt32(d)); });
    readNumber(o, "stretchability", [this](double d) { setStretchability(toInt32(d)); });
}
