/*
 * Provides the defaults, copies and JSON form of a media clip and of its zoom, mosaic and de-logo
 * records, and calculates where a picture sits in a frame. Each type's jsonMapper is one table for
 * both writing and reading, and VEMedia's table nests those of the three record types through
 * addSharedList. Rectangles pass through slideRectToJson and slideRectFromJson as objects of four
 * edges. VEMedia's copies duplicate the nested records too, so that a clip and its copy can be
 * edited independently.
 */
#include "data/VEMedia.h"

#include "data/ZVColor.h"

namespace zv::json {

Json slideRectToJson(const SLIDE_RECT& r) {
    Json j = Json::object();
    j["left"] = r.left;
    j["top"] = r.top;
    j["right"] = r.right;
    j["bottom"] = r.bottom;
    return j;
}

SLIDE_RECT slideRectFromJson(const Json& object, std::string_view key, SLIDE_RECT fallback) {
    // `fallback` is used whole or not at all: it replaces a rectangle that is missing or no
    // object, but does not fill in a single absent edge of one that is there.
    const Json* r = getObject(object, key);
    if (!r) {
        return fallback;
    }
    return makeSlideRect(float(getDouble(*r, "left")), float(getDouble(*r, "top")), float(getDouble(*r, "right")),
                         float(getDouble(*r, "bottom")));
}

} // namespace zv::json

namespace {

using zv::json::Json;
using zv::json::Mapper;

// A SLIDE_RECT property as a nested object {left, top, right, bottom}.
template <typename T>
void addRect(Mapper<T>& m, const char* key, SLIDE_RECT (T::*get)() const, void (T::*set)(SLIDE_RECT)) {
    // The lambdas keep `key` as a bare pointer and outlive this call inside the mapper, so it must
    // be a string literal or live equally long. Reading goes through the property's setter, and
    // the lambda does not test for the key: without one, the setter receives slideRectFromJson's
    // default fallback.
    m.custom(
        key, [key, get](const T& o, Json& j) { j[key] = zv::json::slideRectToJson((o.*get)()); },
        [key, set](T& o, const Json& j) { (o.*set)(zv::json::slideRectFromJson(j, key)); });
}

// A list of shared records written with the element's own mapper.
template <typename T, typename R>
void addSharedList(Mapper<T>& m, const char* key, std::vector<std::shared_ptr<R>>& (T::*ref)(),
                   const std::vector<std::shared_ptr<R>>& (T::*get)() const) {
    // Two accessors are needed because the writer sees a const object while the reader refills the
    // object's own vector in place.
    m.custom(
        key,
        [key, get](const T& o, Json& j) {
            const auto& list = (o.*get)();
            // An empty list writes no key at all, and the reader turns a missing key back into an
            // empty list.
            if (list.empty()) {
                return;
            }
            Json a = Json::array();
            for (const auto& r : list) {
                // Null entries are dropped and later ones move up: a list of a, null, b is written
                // as two elements, and b is read back at index 1.
                if (r) {
                    a.push_back(R::jsonMapper().toJson(*r));
                }
            }
            j[key] = std::move(a);
        },
        [key, ref](T& o, const Json& j) {
            auto& list = (o.*ref)();
            // Cleared before the key is looked up, so reading replaces the old records instead of
            // adding to them, even when the key is missing or holds no array.
            list.clear();
            if (const Json* a = zv::json::getArray(j, key)) {
                for (const auto& e : *a) {
                    // Elements that are no objects are skipped; the others become new records that
                    // this list alone owns.
                    if (e.is_object()) {
                        list.push_back(std::make_shared<R>(R::jsonMapper().fromJson(e)));
                    }
                }
            }
        });
}

// Edges are fractions: this box is centred and takes half the width and height, from 0.25 to 0.75.
const SLIDE_RECT kZoomDefault = makeSlideRect(0.25f, 0.25f, 0.75f, 0.75f);
// Also centred, but 0.3 of the width and height, from 0.35 to 0.65.
const SLIDE_RECT kBoxDefault = makeSlideRect(0.35f, 0.35f, 0.65f, 0.65f);

} // namespace

// ---- VEZoomModel, VEMosaicModel, VEDeLogoModel ----------------------------------------------------------------

void VEZoomModel::setDefaultValue() {
    // Not a full reset: startTime_, durationTime_, isNeedDisplay_ and the handle keep their
    // values.
    originRtZoom_ = kZoomDefault;
    rtZoom_ = kZoomDefault;
    isAspectRatio_ = true;
}

std::shared_ptr<VEZoomModel> VEZoomModel::copy() const {
    // The memberwise copy takes over every field, including ones added later, so only the engine
    // handle has to be dropped: it stays with the source.
    auto c = std::shared_ptr<VEZoomModel>(new VEZoomModel(*this));
    c->hZoom_ = nullptr;
    return c;
}

const zv::json::Mapper<VEZoomModel>& VEZoomModel::jsonMapper() {
    static const Mapper<VEZoomModel> m = [] {
        Mapper<VEZoomModel> m;
        addRect(m, "originRtZoom", &VEZoomModel::originRtZoom, &VEZoomModel::setOriginRtZoom);
        addRect(m, "rtZoom", &VEZoomModel::rtZoom, &VEZoomModel::setRtZoom);
        m.flag("isAspectRatio", &VEZoomModel::isAspectRatio_);
        m.number("startTime", &VEZoomModel::startTime_);
        m.number("durationTime", &VEZoomModel::durationTime_);
        m.flag("isNeedDisplay", &VEZoomModel::isNeedDisplay_);
        return m;
    }();
    return m;
}

void VEMosaicModel::setDefaultValue() {
    originRtMosaic_ = kBoxDefault;
    rtMosaic_ = kBoxDefault;
}

std::shared_ptr<VEMosaicModel> VEMosaicModel::copy() const {
    // Starts from a new record instead of a memberwise copy, so a field added to the class is lost
    // in copies unless it is also assigned here.
    auto c = std::make_shared<VEMosaicModel>();
    c->originRtMosaic_ = originRtMosaic_;
    c->rtMosaic_ = rtMosaic_;
    return c; // handles null, not selected
}

const zv::json::Mapper<VEMosaicModel>& VEMosaicModel::jsonMapper() {
    static const Mapper<VEMosaicModel> m = [] {
        Mapper<VEMosaicModel> m;
        // The selection is saved although copy() drops it. The key's spelling is part of the saved
        // format: with another one, flags already written would no longer be found.
        m.flag("isSeleted", &VEMosaicModel::isSeleted_);
        addRect(m, "originRtMosaic", &VEMosaicModel::originRtMosaic, &VEMosaicModel::setOriginRtMosaic);
        addRect(m, "rtMosaic", &VEMosaicModel::rtMosaic, &VEMosaicModel::setRtMosaic);
        return m;
    }();
    return m;
}

void VEDeLogoModel::setDefaultValue() {
    originRtDeLogo_ = kBoxDefault;
    rtDeLogo_ = kBoxDefault;
}

std::shared_ptr<VEDeLogoModel> VEDeLogoModel::copy() const {
    // Field by field as in VEMosaicModel::copy, so new fields need a line here too.
    auto c = std::make_shared<VEDeLogoModel>();
    c->originRtDeLogo_ = originRtDeLogo_;
    c->rtDeLogo_ = rtDeLogo_;
    return c;
}

const zv::json::Mapper<VEDeLogoModel>& VEDeLogoModel::jsonMapper() {
    static const Mapper<VEDeLogoModel> m = [] {
        Mapper<VEDeLogoModel> m;
        addRect(m, "originRtDeLogo", &VEDeLogoModel::originRtDeLogo, &VEDeLogoModel::setOriginRtDeLogo);
        addRect(m, "rtDeLogo", &VEDeLogoModel::rtDeLogo, &VEDeLogoModel::setRtDeLogo);
        return m;
    }();
    return m;
}

// ---- VEMedia ---------------------------------------------------------------------------------------------------

VEMedia::VEMedia() {
    setDefaultValue();
}

void VEMedia::setDefaultValue() {
    // Resets only the fields listed here. Paths, mediaSize_, showRect, rotation, flip, the picture
    // adjustments and the mute and split flags keep their values, so calling this on a clip in use
    // does not make it equal to a new one.
    videoSpeed_ = 1;
    scale_ = 1;
    alpha_ = 1;
    audioFactor_ = 1;
    audioNsLevel_ = 0;
    audioFadeIn_ = 0;
    audioFadeOut_ = 0;
    audioEffect_ = 0;
    nEnable_ = 0;
    nAlphaLower_ = 50;
    nAlphaUpper_ = 25;
    nEdgeSize_ = 50;
    originClipRect_ = makeSlideRect(0, 0, 1, 1);
    clipRect_ = makeSlideRect(0, 0, 1, 1);
    isAspectRatio_ = true;
    backgroundColor_ = QColor::fromRgbF(0, 0, 0, 1);
    mediaBlend_ = -1;
    zoomModelArray_.clear();
    // A selection is an index into its list, so it has to be reset together with the list; an old
    // index would point past the end of the emptied one.
    selectedZoom_ = -1;
    mosaicModelArray_.clear();
    selectedMosaic_ = -1;
    deLogoModelArray_.clear();
    selectedDeLogo_ = -1;
}

std::shared_ptr<VEMedia> VEMedia::copy() const {
    return copyImpl(false);
}

std::shared_ptr<VEMedia> VEMedia::copyKeepingSound() const {
    return copyImpl(true);
}

std::shared_ptr<VEMedia> VEMedia::copyImpl(bool keepSound) const {
    // Copying stores values directly and never marks the project changed.
    auto c = std::shared_ptr<VEMedia>(new VEMedia(*this));
    // The memberwise copy also took the engine handles, which must stay with the source clip
    // alone.
    c->hMedia_ = nullptr;
    c->hBackgroundMedia_ = nullptr;
    // Only mute and split depend on `keepSound`; volume, fades, effect and noise level are copied
    // either way.
    if (!keepSound) {
        c->audioMute_ = false;
        c->audioSplit_ = false;
    }
    // Copying the vector copied only the shared pointers, so until these loops run both clips hold
    // the same records and an edit to one would change the other. Null entries stay null, which
    // keeps positions in step with the selected indexes.
    for (auto& z : c->zoomModelArray_) {
        z = z ? z->copy() : nullptr;
    }
    for (auto& m : c->mosaicModelArray_) {
        m = m ? m->copy() : nullptr;
    }
    for (auto& d : c->deLogoModelArray_) {
        d = d ? d->copy() : nullptr;
    }
    return c;
}

namespace {

// Fits the whole picture into the frame at its own aspect ratio, multiplies that size by `factor`,
// centres it and returns the edges as fractions of the frame.
SLIDE_RECT fitRect(QSizeF media, QSizeF video, double factor) {
    const double w = media.width();
    const double h = media.height();
    const double W = video.width();
    const double H = video.height();
    // Nothing to fit without real sizes: the picture fills the frame.
    if (!(w > 0) || !(h > 0) || !(W > 0) || !(H > 0) || !std::isfinite(w) || !std::isfinite(h) || !std::isfinite(W) ||
        !std::isfinite(H) || !std::isfinite(factor)) {
        // The negated comparisons reject NaN as well as zero and negative sizes; `w <= 0` would
        // let NaN through.
        return makeSlideRect(0, 0, 1, 1);
    }
    double width;
    double height;
    // A relatively wider picture fills the frame's width, any other its height. For 1920x1080 in a
    // 1080x1920 frame, 1.78 >= 0.56 gives width 1080 and height 1080 * 1080 / 1920 = 607.5; with
    // factor 1 the edges are left 0, top about 0.342, right 1, bottom about 0.658.
    if (w / h >= W / H) {
        width = W;
        height = h * W / w;
    } else {
        width = w * H / h;
        height = H;
    }
    // The factor is not limited to 1: a picture shaped like the frame with factor 2 gets edges
    // from -0.5 to 1.5, reaching outside the frame. Factor 0 shrinks the rectangle to the centre
    // point.
    width *= factor;
    height *= factor;
    const float left = float((W - width) * 0.5 / W);
    const float top = float((H - height) * 0.5 / H);
    // The far edges are the near ones plus the extent, so right - left stays width / W up to float
    // rounding.
    const float right = float(width / W + double(left));
    const float bottom = float(height / H + double(top));
    return makeSlideRect(left, top, right, bottom);
}

} // namespace

SLIDE_RECT VEMedia::showMediaInVideo(QSizeF media, QSizeF video) {
    return fitRect(media, video, 1.0);
}

SLIDE_RECT VEMedia::showMediaInPIPVideo(QSizeF media, QSizeF video) {
    // Half the fitted size: a picture shaped like the frame covers 0.25 to 0.75 in both
    // directions.
    return fitRect(media, video, 0.5);
}

SLIDE_RECT VEMedia::showMediaInVideoScale(QSizeF media, QSizeF video, double scale) {
    // `scale` multiplies the fitted size, not the picture's pixel size, so 1 gives the same result
    // as showMediaInVideo.
    return fitRect(media, video, scale);
}

const zv::json::Mapper<VEMedia>& VEMedia::jsonMapper() {
    // The table is built once, on the first call, and shared by all clips. The engine handles have
    // no entry because they mean nothing in a saved file.
    static const Mapper<VEMedia> m = [] {
        Mapper<VEMedia> m;
        m.text("filePath", &VEMedia::filePath_);
        m.text("reversePath", &VEMedia::reversePath_);
        m.custom(
            "mediaSize",
            [](const VEMedia& o, Json& j) {
                j["mediaSize"] = Json{{"width", o.mediaSize_.width()}, {"height", o.mediaSize_.height()}};
            },
            [](VEMedia& o, const Json& j) {
                const Json* s = zv::json::getObject(j, "mediaSize");
                // Without the object the size becomes 0 x 0, which fitRect answers with the full
                // frame.
                o.mediaSize_ =
                    s ? QSizeF(zv::json::getDouble(*s, "width"), zv::json::getDouble(*s, "height")) : QSizeF(0, 0);
            });
        m.flag("isInPIP", &VEMedia::isInPIP_);
        addRect(m, "showRect", &VEMedia::showRect, &VEMedia::setShowRect);
        m.number("videoSpeed", &VEMedia::videoSpeed_);
        m.flag("isReverse", &VEMedia::isReverse_);
        m.number("videoRotate", &VEMedia::videoRotate_);
        m.number("videoFlip", &VEMedia::videoFlip_);
        m.number("scale", &VEMedia::scale_);
        m.number("point_x", &VEMedia::point_x_);
        m.number("point_y", &VEMedia::point_y_);
        m.number("alpha", &VEMedia::alpha_);
        m.number("backgroundType", &VEMedia::backgroundType_);
        m.custom(
            "backgroundColor",
            [](const VEMedia& o, Json& j) { j["backgroundColor"] = ZVColor::decimalBGRIntValue(o.backgroundColor_); },
            [](VEMedia& o, const Json& j) {
                // The key is tested first so that a missing colour becomes opaque black, as in
                // setDefaultValue, instead of whatever a substitute number would convert to.
                o.backgroundColor_ =
                    j.contains("backgroundColor")
                        ? ZVColor::colorWithDecimalBGRValue(quint64(zv::json::getInt(j, "backgroundColor")))
                        : QColor::fromRgbF(0, 0, 0, 1);
            });
        m.number("displayMode", &VEMedia::displayMode_);
        m.text("backgroundImagePath", &VEMedia::backgroundImagePath_);
        m.number("contrast", &VEMedia::contrast_);
        m.number("saturability", &VEMedia::saturability_);
        m.number("brightness", &VEMedia::brightness_);
        m.number("tonality", &VEMedia::tonality_);
        m.number("sharpen", &VEMedia::sharpen_);
        m.number("vignetting", &VEMedia::vignetting_);
        m.number("beautyBlurIntensity", &VEMedia::beautyBlurIntensity_);
        m.number("beautyBrightIntensity", &VEMedia::beautyBrightIntensity_);
        m.number("beautyToneIntensity", &VEMedia::beautyToneIntensity_);
        m.number("beautyThinFaceIntensity", &VEMedia::beautyThinFaceIntensity_);
        m.number("beautyBigEyeIntensity", &VEMedia::beautyBigEyeIntensity_);
        m.number("mediaBlend", &VEMedia::mediaBlend_);
        m.text("mediaMask", &VEMedia::mediaMask_);
        m.number("maStartTime", &VEMedia::maStartTime_);
        m.number("maDurationTime", &VEMedia::maDurationTime_);
        m.text("maConfig", &VEMedia::maConfig_);
        m.number("maEndAnimation", &VEMedia::maEndAnimation_);
        // Both flags are saved as they stand, although copy() clears them.
        m.flag("audioSplit", &VEMedia::audioSplit_);
        m.flag("audioMute", &VEMedia::audioMute_);
        m.number("audioFactor", &VEMedia::audioFactor_);
        m.number("audioFadeIn", &VEMedia::audioFadeIn_);
        m.number("audioFadeOut", &VEMedia::audioFadeOut_);
        m.number("audioEffect", &VEMedia::audioEffect_);
        m.number("audioNsLevel", &VEMedia::audioNsLevel_);
        m.number("nEnable", &VEMedia::nEnable_);
        m.number("clrR", &VEMedia::clrR_);
        m.number("clrG", &VEMedia::clrG_);
        m.number("clrB", &VEMedia::clrB_);
        m.number("nAlphaLower", &VEMedia::nAlphaLower_);
        m.number("nAlphaUpper", &VEMedia::nAlphaUpper_);
        m.number("nEdgeSize", &VEMedia::nEdgeSize_);
        m.number("startTime", &VEMedia::startTime_);
        addRect(m, "originClipRect", &VEMedia::originClipRect, &VEMedia::setOriginClipRect);
        // Reads straight into the field, unlike originClipRect above, whose setter runs through
        // addRect.
        m.custom(
            "clipRect", [](const VEMedia& o, Json& j) { j["clipRect"] = zv::json::slideRectToJson(o.clipRect_); },
            [](VEMedia& o, const Json& j) { o.clipRect_ = zv::json::slideRectFromJson(j, "clipRect"); });
        m.flag("isAspectRatio", &VEMedia::isAspectRatio_);
        // The nested records use their own type's mapper, so a field added to that mapper is saved
        // with the clip without a change here.
        addSharedList(m, "zoomModelArray", &VEMedia::zoomModelArrayRef, &VEMedia::zoomModelArray);
        m.number("selectedZoom", &VEMedia::selectedZoom_);
        addSharedList(m, "mosaicModelArray", &VEMedia::mosaicModelArrayRef, &VEMedia::mosaicModelArray);
        m.number("selectedMosaic", &VEMedia::selectedMosaic_);
        addSharedList(m, "deLogoModelArray", &VEMedia::deLogoModelArrayRef, &VEMedia::deLogoModelArray);
        m.number("selectedDeLogo", &VEMedia::selectedDeLogo_);
        return m;
    }();
    return m;
}
