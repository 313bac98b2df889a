/*
 * Turns the JSON of a text layout into plain records. TextBodyModel::fromJson reads the body's box
 * and hands the elements of its "text" array, in order, to TextFiledModel::fromJson. Both begin
 * with a default-built record and return it untouched when the value is not an object, so bad
 * input shows up as zero values and not as an error.
 */
#include "data/TextFiledModel.h"

#include "data/ZVSubtitleBaseModel.h"

namespace {

using zv::json::Json;

float single(const Json& o, const char* key) {
    return static_cast<float>(zv::json::getDouble(o, key));
}

// [r, g, b] of 0-255 to an opaque colour; anything else leaves the colour unset.
void readColour(const Json& o, const char* key, QColor& out) {
    const Json* a = zv::json::getArray(o, key);
    // The length must be exactly three: an [r, g, b, a] array leaves `out` alone, which in a new
    // record is an invalid QColor.
    if (!a || a->size() != 3) {
        return;
    }
    ZVNumberArray rgb;
    for (const Json& e : *a) {
        // An element that is no number counts as 0 instead of rejecting the colour, so [255, "x",
        // 10] is passed on as 255, 0, 10.
        rgb.push_back(e.is_number() ? static_cast<float>(e.get<double>()) : 0.0);
    }
    out = ZVSubtitleBaseModel::colorFromArray(rgb);
}

} // namespace

TextFiledModel TextFiledModel::fromJson(const Json& o) {
    TextFiledModel m;
    if (!o.is_object()) {
        return m;
    }
    m.textDelay = single(o, "delay");
    m.textFadeInTime = zv::json::getInt(o, "fadeInTime");
    readColour(o, "backColor", m.textBackColor);
    m.textFontFile = zv::json::getString(o, "fontFile");
    m.textFontName = zv::json::getString(o, "fontName");
    readColour(o, "fontColor", m.textFontColor);
    m.textUseBackClr = zv::json::getInt(o, "useBackClr");
    m.textDuration = zv::json::getInt(o, "duration");
    // Kept as raw JSON with its elements unchecked. Otherwise the member stays an empty array, so
    // it can be iterated either way.
    if (const Json* r = zv::json::getArray(o, "showRect")) {
        m.textShowRect = *r;
    }
    m.textItalic = single(o, "italic");
    m.textAngle = zv::json::getInt(o, "angle");
    m.textFadeOutTime = zv::json::getInt(o, "fadeOutTime");
    m.textBold = zv::json::getInt(o, "bold");
    m.textShadow = single(o, "shadow");
    m.textMotion = single(o, "motion");
    m.textAlpha = single(o, "alpha");
    m.textLevel = single(o, "level");
    m.textMotionTime = single(o, "motionTime");
    m.textFontSize = single(o, "fontSize");
    m.textMultiLine = single(o, "multiLine");
    m.textMaxNum = single(o, "maxNum");
    m.textEditable = zv::json::getInt(o, "editable");
    m.textAlignment = zv::json::getString(o, "alignment");
    m.textContent = zv::json::getString(o, "textContent");
    m.textVertical = zv::json::getInt(o, "vertical");
    return m;
}

TextBodyModel TextBodyModel::fromJson(const Json& o) {
    TextBodyModel m;
    if (!o.is_object()) {
        return m;
    }
    m.height = single(o, "height");
    m.width = single(o, "width");
    m.centerY = single(o, "centerY");
    m.centerX = single(o, "centerX");
    if (const Json* fields = zv::json::getArray(o, "text")) {
        for (const Json& f : *fields) {
            // Elements are not filtered: one that is no object still adds a zero-valued record, so
            // indexes here match those of the JSON array.
            m.textModelArray.push_back(TextFiledModel::fromJson(f));
        }
    }
    if (const Json* back = zv::json::getArray(o, "backgroundArr")) {
        m.backgroundArr = *back;
    }
    return m;
}
