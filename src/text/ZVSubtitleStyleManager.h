#pragma once

#include <functional>
#include <QVariantList>

#include "data/ZVSubtitleBaseModel.h"

#include <QList>
#include <QSizeF>
#include <QString>

#include <memory>

// One caption style preset file: the styled text piece with a name and a picture name.
class ZVSubtitleStyleModel {
public:
    std::shared_ptr<ZVSubtitleTextModel> style;
    QString name;
    QString thumb;

    static std::shared_ptr<ZVSubtitleStyleModel> fromJson(const ZVSubtitleBaseModel::Json& object);
};

// One entry of the user's preset list file.
struct ZVStyleItemModel {
    QString DisplayName;
    QString thumb;
    QString FilePath;
    // The entry's preset keeps its font size at a 1080-line picture's scale (ZVCaptionFontScale);
    // entries written before hold preview points.
    bool sizesAtFrameScale = false;
};

// The user's preset list file.
struct ZVStyleListModel {
    QList<ZVStyleItemModel> StyleList;

    static ZVStyleListModel fromJson(const ZVSubtitleBaseModel::Json& object);
    ZVSubtitleBaseModel::Json toJson() const;
};

// One preset of the list and of the preset grid.
class ZVSubtitleStylePresetModel {
public:
    QString titleString;
    QString imageString; // built-in: picture resource name without ".png"
    QString jsonName;    // built-in: preset resource name without ".json"
    QString imagePath;   // the picture; the identity of a user preset
    std::shared_ptr<ZVSubtitleStyleModel> styleModel;
    bool canClose = false;
    bool isSelected = false;

    // A preset file fitted to the current frame; null for an empty path, an unreadable file or one
    // that holds no JSON object.
    static std::shared_ptr<ZVSubtitleStyleModel> convertJsonToStyleModel(const QString& path);
};
using ZVSubtitleStylePresetModelPtr = std::shared_ptr<ZVSubtitleStylePresetModel>;

// The caption style presets: the built-in ones of the interface language, then the user's.
class ZVSubtitleStyleManager {
public:
    static ZVSubtitleStyleManager& sharedManager();

    const QList<ZVSubtitleStylePresetModelPtr>& defaultStyleArray() const { return defaultStyleArray_; }
    void setDefaultStyleArray(const QList<ZVSubtitleStylePresetModelPtr>& a) { defaultStyleArray_ = a; }
    qint64 defaultIndex() const { return defaultIndex_; }
    // The preset a new subtitle copies. Never null after a reset: without built-in presets it is a
    // plain white caption at the bottom of the frame.
    ZVSubtitleStylePresetModelPtr defaultStyleModel() const { return defaultStyleModel_; }

    // Reads every preset file again and fits the built-in presets to the current frame.
    void resetDefaultStyleArray();
    // The same reset a built-in preset a turn of the main loop (each is drawn to a picture, too long
    // for one turn at launch), then `done`; a reset made meanwhile is kept and ends it early.
    void resetDefaultStyleArrayInSteps(std::function<void()> done);
    // Resets when the timeline's frame size is not the one the presets were fitted to (or none yet).
    void resetDefaultStyleArrayForFrame();
    QList<ZVSubtitleStylePresetModelPtr> getStyleDataFromBundle() const;
    QList<ZVSubtitleStylePresetModelPtr> getStyleDataFromPresetJson() const;
    // Writes the preset's picture and file and appends it to the user's list; alters the given text
    // piece (hand it a copy). False when nothing was written.
    bool saveAsPreset(const ZVSubtitleStylePresetModel& preset);
    // Takes the user preset whose picture is the preset's out of the list file (its files stay).
    void removePresetModel(const ZVSubtitleStylePresetModel* preset);

    // The folder of the built-in presets (the resources' "SubtitleStyle"); tests point it elsewhere.
    static QString bundleFolder();
    static void setBundleFolderForTesting(const QString& folder);
    // The user preset folder ("SubtitleStyle" of the cache tree).
    static QString presetFolder();

    // Places a built-in preset in a frame of W × H pixels: one strip at 85-95 % of the height,
    // narrowed about the centre to a single-line picture's shape or grown down for several lines,
    // then given the whole font size that height holds and the box made for it
    // (ZVSubtitleToPicture::placeAsLaidOut).
    static void fitPreset(ZVSubtitleTextModel& style, double W, double H, double projectRatio);
    // The box part of the fit: the strip `r` shaped for a picture of width ÷ height `aspect` (0: the
    // strip's own shape) in a project of frame width ÷ height `projectRatio`.
    static SLIDE_RECT fitPresetRect(SLIDE_RECT r, double aspect, int multiLine, double projectRatio);

    // The user's preset list file of the folder, read as every list the editor writes back is
    // (ZVFileManager::readDictionaryFromJsonFile: a damaged one is set aside and the user told).
    static ZVSubtitleBaseModel::Json readPresetList(const QString& folder, QString* problem = nullptr);

private:
    // The built-in presets' list entries, read but not yet fitted (null: none, or unreadable).
    QVariantList bundleEntries() const;
    // One entry fitted to the current frame; null when its files are missing.
    ZVSubtitleStylePresetModelPtr bundlePreset(const QVariant& entry) const;
    // Takes the built-in presets (then the user's) as the list a new subtitle chooses from.
    void adoptBuiltInPresets(const QList<ZVSubtitleStylePresetModelPtr>& builtIn);

    QList<ZVSubtitleStylePresetModelPtr> defaultStyleArray_;
    quint64 resets_ = 0; // counts the resets, for a stepped one to see that another came
    qint64 defaultIndex_ = -1;
    ZVSubtitleStylePresetModelPtr defaultStyleModel_;
    QSizeF fittedFrame_{-1, -1};
};
