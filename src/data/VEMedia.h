#pragma once

#include "data/VETypes.h"
#include "data/ZVProjectManager.h"
#include "platform/Json.h"

#include <QColor>
#include <QSizeF>
#include <QString>

#include <memory>
#include <vector>

// One zoom segment of a clip.
class VEZoomModel {
public:
    VEZoomModel() { setDefaultValue(); }
    VEZoomModel(VEZoomModel&&) = default;
    VEZoomModel& operator=(VEZoomModel&&) = default;

    void setDefaultValue();
    // A copy with no engine region.
    std::shared_ptr<VEZoomModel> copy() const;
    static const zv::json::Mapper<VEZoomModel>& jsonMapper();

    ZV_PROPERTY(RDVE_REGION, hZoom, setHZoom, nullptr);
    ZV_PROPERTY(SLIDE_RECT, originRtZoom, setOriginRtZoom, {});
    ZV_PROPERTY(SLIDE_RECT, rtZoom, setRtZoom, {});
    ZV_PROPERTY(bool, isAspectRatio, setIsAspectRatio, true);
    ZV_PROPERTY(double, startTime, setStartTime, 0);
    ZV_PROPERTY(double, durationTime, setDurationTime, 0);
    ZV_PROPERTY(bool, isNeedDisplay, setIsNeedDisplay, false);

private:
    VEZoomModel(const VEZoomModel&) = default; // copies go through copy(): handles are never shared
};

// One mosaic box of a clip.
class VEMosaicModel {
public:
    VEMosaicModel() { setDefaultValue(); }
    VEMosaicModel(VEMosaicModel&&) = default;
    VEMosaicModel& operator=(VEMosaicModel&&) = default;

    void setDefaultValue();
    std::shared_ptr<VEMosaicModel> copy() const;
    static const zv::json::Mapper<VEMosaicModel>& jsonMapper();

    ZV_PROPERTY(bool, isSeleted, setIsSeleted, false);
    ZV_PROPERTY(RDVE_REGION, hMosaic, setHMosaic, nullptr);
    ZV_PROPERTY(RDVE_REGION, preMosaic, setPreMosaic, nullptr);
    ZV_PROPERTY(SLIDE_RECT, originRtMosaic, setOriginRtMosaic, {});
    ZV_PROPERTY(SLIDE_RECT, rtMosaic, setRtMosaic, {});

private:
    VEMosaicModel(const VEMosaicModel&) = default;
};

// One logo-removal box of a clip.
class VEDeLogoModel {
public:
    VEDeLogoModel() { setDefaultValue(); }
    VEDeLogoModel(VEDeLogoModel&&) = default;
    VEDeLogoModel& operator=(VEDeLogoModel&&) = default;

    void setDefaultValue();
    std::shared_ptr<VEDeLogoModel> copy() const;
    static const zv::json::Mapper<VEDeLogoModel>& jsonMapper();

    ZV_PROPERTY(RDVE_REGION, hDeLogo, setHDeLogo, nullptr);
    ZV_PROPERTY(RDVE_REGION, preDeLogo, setPreDeLogo, nullptr);
    ZV_PROPERTY(SLIDE_RECT, originRtDeLogo, setOriginRtDeLogo, {});
    ZV_PROPERTY(SLIDE_RECT, rtDeLogo, setRtDeLogo, {});

private:
    VEDeLogoModel(const VEDeLogoModel&) = default;
};

using VEZoomModelPtr = std::shared_ptr<VEZoomModel>;
using VEMosaicModelPtr = std::shared_ptr<VEMosaicModel>;
using VEDeLogoModelPtr = std::shared_ptr<VEDeLogoModel>;

// Every picture, timing and sound setting of a clip's medium, plus its engine handle.
class VEMedia {
public:
    VEMedia();
    VEMedia(VEMedia&&) = default;
    VEMedia& operator=(VEMedia&&) = default;

    // Starts access to the path and creates a detached engine medium for it (the single-item
    // preview's way); does not set filePath.
    static std::shared_ptr<VEMedia> initWithPath(const QString& path);

    // Resets speed, scale, opacity, sound, chroma key, crop, background colour, blend and the
    // region lists; everything else keeps its value. Does not mark the project changed.
    void setDefaultValue();

    // The deep copy: no engine handles, and the copy is neither muted nor split off
    // (a music copy of split-off sound relies on that). Leaves the unsaved-changes flag as it was.
    std::shared_ptr<VEMedia> copy() const;
    // As copy(), but keeping audioMute and audioSplit: for clip edits that keep the clip's
    // sound state (split, freeze, paste).
    std::shared_ptr<VEMedia> copyKeepingSound() const;

    // First placement of a w × h picture centred in a W × H frame, as fractions of the frame.
    static SLIDE_RECT showMediaInVideo(QSizeF media, QSizeF video);
    static SLIDE_RECT showMediaInPIPVideo(QSizeF media, QSizeF video);
    static SLIDE_RECT showMediaInVideoScale(QSizeF media, QSizeF video, double scale);

    // The speed to divide by: a zero, negative or non-finite videoSpeed counts as 1.
    double effectiveVideoSpeed() const { return ZVSafeRate(videoSpeed_); }

    static const zv::json::Mapper<VEMedia>& jsonMapper();

    ZV_PROPERTY(RDVE_MEDIA, hMedia, setHMedia, nullptr);
    ZV_PROPERTY_REF(QString, filePath, setFilePath);
    ZV_PROPERTY_REF(QString, reversePath, setReversePath);
    ZV_PROPERTY(QSizeF, mediaSize, setMediaSize, QSizeF(0, 0));
    ZV_PROPERTY(bool, isInPIP, setIsInPIP, false);
    ZV_PROPERTY(SLIDE_RECT, showRect, setShowRect, {});
    // The placement as a project file holds it: the first translation takes it as it stands instead
    // of working it out again from scale and crop, which moved it by rounding at every reopening.
    ZV_PROPERTY(bool, placementStored, setPlacementStored, false);
    ZV_PROPERTY_RAISES(double, videoSpeed, setVideoSpeed, 1);
    ZV_PROPERTY_RAISES(bool, isReverse, setIsReverse, false);
    ZV_PROPERTY_RAISES(qint64, videoRotate, setVideoRotate, 0);
    ZV_PROPERTY_RAISES(qint64, videoFlip, setVideoFlip, 0);
    ZV_PROPERTY_RAISES(float, scale, setScale, 1);
    ZV_PROPERTY_RAISES(float, point_x, setPoint_x, 0);
    ZV_PROPERTY_RAISES(float, point_y, setPoint_y, 0);
    ZV_PROPERTY_RAISES(float, alpha, setAlpha, 1);
    ZV_PROPERTY_RAISES(qint64, backgroundType, setBackgroundType, 0);
    ZV_PROPERTY(QColor, backgroundColor, setBackgroundColor, QColor::fromRgbF(0, 0, 0, 1));
    ZV_PROPERTY(int, displayMode, setDisplayMode, 0);
    ZV_PROPERTY_REF(QString, backgroundImagePath, setBackgroundImagePath);
    ZV_PROPERTY(RDVE_MEDIA, hBackgroundMedia, setHBackgroundMedia, nullptr);
    ZV_PROPERTY_RAISES(qint64, contrast, setContrast, 0);
    ZV_PROPERTY_RAISES(qint64, saturability, setSaturability, 0);
    ZV_PROPERTY_RAISES(qint64, brightness, setBrightness, 0);
    ZV_PROPERTY_RAISES(qint64, tonality, setTonality, 0);
    ZV_PROPERTY_RAISES(qint64, sharpen, setSharpen, 0);
    ZV_PROPERTY_RAISES(qint64, vignetting, setVignetting, 0);
    ZV_PROPERTY_RAISES(qint64, beautyBlurIntensity, setBeautyBlurIntensity, 0);
    ZV_PROPERTY_RAISES(qint64, beautyBrightIntensity, setBeautyBrightIntensity, 0);
    ZV_PROPERTY_RAISES(qint64, beautyToneIntensity, setBeautyToneIntensity, 0);
    ZV_PROPERTY_RAISES(qint64, beautyThinFaceIntensity, setBeautyThinFaceIntensity, 0);
    ZV_PROPERTY_RAISES(qint64, beautyBigEyeIntensity, setBeautyBigEyeIntensity, 0);
    ZV_PROPERTY(qint64, mediaBlend, setMediaBlend, -1);
    ZV_PROPERTY_REF(QString, mediaMask, setMediaMask);
    ZV_PROPERTY(double, maStartTime, setMaStartTime, 0);
    ZV_PROPERTY(double, maDurationTime, setMaDurationTime, 0);
    ZV_PROPERTY_REF(QString, maConfig, setMaConfig);
    ZV_PROPERTY(qint64, maEndAnimation, setMaEndAnimation, 0);
    ZV_PROPERTY(bool, audioSplit, setAudioSplit, false);
    ZV_PROPERTY_RAISES(bool, audioMute, setAudioMute, false);
    ZV_PROPERTY_RAISES(float, audioFactor, setAudioFactor, 1);
    ZV_PROPERTY_RAISES(qint64, audioFadeIn, setAudioFadeIn, 0);
    ZV_PROPERTY_RAISES(qint64, audioFadeOut, setAudioFadeOut, 0);
    ZV_PROPERTY_RAISES(qint64, audioEffect, setAudioEffect, 0);
    ZV_PROPERTY_RAISES(int, audioNsLevel, setAudioNsLevel, 0);
    ZV_PROPERTY_RAISES(qint64, nEnable, setNEnable, 0);
    ZV_PROPERTY(qint64, clrR, setClrR, 0);
    ZV_PROPERTY(qint64, clrG, setClrG, 0);
    ZV_PROPERTY(qint64, clrB, setClrB, 0);
    ZV_PROPERTY_RAISES(qint64, nAlphaLower, setNAlphaLower, 50);
    ZV_PROPERTY_RAISES(qint64, nAlphaUpper, setNAlphaUpper, 25);
    ZV_PROPERTY_RAISES(qint64, nEdgeSize, setNEdgeSize, 50);
    ZV_PROPERTY(qint64, startTime, setStartTime, 0);
    ZV_PROPERTY(SLIDE_RECT, originClipRect, setOriginClipRect, makeSlideRect(0, 0, 1, 1));
    ZV_PROPERTY_RAISES(SLIDE_RECT, clipRect, setClipRect, makeSlideRect(0, 0, 1, 1));
    ZV_PROPERTY(bool, isAspectRatio, setIsAspectRatio, true);
    // The lists hold shared records: the timeline's markers and panels edit the same objects.
    ZV_PROPERTY_REF(std::vector<VEZoomModelPtr>, zoomModelArray, setZoomModelArray);
    ZV_PROPERTY(qint64, selectedZoom, setSelectedZoom, -1);
    ZV_PROPERTY_REF(std::vector<VEMosaicModelPtr>, mosaicModelArray, setMosaicModelArray);
    ZV_PROPERTY(qint64, selectedMosaic, setSelectedMosaic, -1);
    ZV_PROPERTY_REF(std::vector<VEDeLogoModelPtr>, deLogoModelArray, setDeLogoModelArray);
    ZV_PROPERTY(qint64, selectedDeLogo, setSelectedDeLogo, -1);

public:
    std::vector<VEZoomModelPtr>& zoomModelArrayRef() { return zoomModelArray_; }
    std::vector<VEMosaicModelPtr>& mosaicModelArrayRef() { return mosaicModelArray_; }
    std::vector<VEDeLogoModelPtr>& deLogoModelArrayRef() { return deLogoModelArray_; }

private:
    VEMedia(const VEMedia&) = default;
    std::shared_ptr<VEMedia> copyImpl(bool keepSound) const;
};

using VEMediaPtr = std::shared_ptr<VEMedia>;

// JSON forms shared by the record mappers.
namespace zv::json {
Json slideRectToJson(const SLIDE_RECT& r);
SLIDE_RECT slideRectFromJson(const Json& object, std::string_view key, SLIDE_RECT fallback = {});
} // namespace zv::json
