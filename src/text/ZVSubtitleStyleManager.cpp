/*
 * Builds the list of caption style presets and the one a new subtitle copies, and keeps the user's
 * own presets on disk. A reset reads the built-in list for the interface language, fits its
 * presets to the current frame, and adoptBuiltInPresets then stores them with the user's saved
 * presets behind. The reset runs in one go or one preset per main-loop turn; both raise the same
 * counter, by which a stepped reset sees that a newer one has started. Saving and removing change
 * the files and not the list in memory, which shows them after the next reset.
 */
#include "text/ZVSubtitleStyleManager.h"

#include "data/VEVirualVideo.h"
#include "data/ZVCaptionFontScale.h"
#include "data/ZVFileManager.h"
#include "data/ZVLanguageManager.h"
#include "data/ZVProjectManager.h"
#include "data/ZVStringExtension.h"
#include "platform/Dispatch.h"
#include "platform/Json.h"
#include "platform/OwnFiles.h"
#include "platform/Paths.h"
#include "platform/Plist.h"
#include "text/ZVFontTool.h"
#include "text/ZVSubtitleToPicture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace {

using Json = ZVSubtitleBaseModel::Json;

// Empty means no override, and bundleFolder then uses the program's resources. The function-local
// static is created on first use, so it does not depend on the start-up order of other globals.
QString& bundleOverride() {
    static QString folder;
    return folder;
}

// Asked anew at each call: a stepped reset compares two readings to notice that the frame changed
// while it was working.
QSizeF frameSize() {
    return VEMediaManager::shareVirualVideo().videoFrameSize();
}

// An unreadable file and a document that is not an object, such as a bare array, both come back as
// a null Json, so the caller cannot tell them apart.
Json readJsonObject(const QString& path) {
    const std::optional<Json> doc = zv::json::readFile(path);
    return doc && doc->is_object() ? *doc : Json();
}

} // namespace

// ---- records ----------------------------------------------------------------------------------

std::shared_ptr<ZVSubtitleStyleModel> ZVSubtitleStyleModel::fromJson(const Json& o) {
    // Null is returned just for a non-object. An object without "style" still gives a model, with
    // its style left null, so callers must test both pointers.
    if (!o.is_object()) {
        return nullptr;
    }
    auto m = std::make_shared<ZVSubtitleStyleModel>();
    if (const Json* style = zv::json::getObject(o, "style")) {
        m->style = std::make_shared<ZVSubtitleTextModel>();
        m->style->setValuesFromJson(*style);
    }
    m->name = zv::json::getString(o, "name");
    m->thumb = zv::json::getString(o, "thumb");
    return m;
}

ZVStyleListModel ZVStyleListModel::fromJson(const Json& o) {
    ZVStyleListModel list;
    // A file without a "StyleList" array reads as an empty list, not as an error.
    const Json* items = o.is_object() ? zv::json::getArray(o, "StyleList") : nullptr;
    if (!items) {
        return list;
    }
    for (const Json& e : *items) {
        // A non-object entry is left out here but stays in the file, because saving and removing
        // edit the raw JSON and do not write this list back.
        if (!e.is_object()) {
            continue;
        }
        // The marker counts by its presence alone; its value is not compared with kFrameLines.
        list.StyleList.append({zv::json::getString(e, "DisplayName"), zv::json::getString(e, "thumb"),
                               zv::json::getString(e, "FilePath"), e.contains(ZVCaptionFontScale::kMarkerKey)});
    }
    return list;
}

Json ZVStyleListModel::toJson() const {
    Json items = Json::array();
    for (const ZVStyleItemModel& item : StyleList) {
        Json entry{{"DisplayName", item.DisplayName.toStdString()},
                   {"thumb", item.thumb.toStdString()},
                   {"FilePath", item.FilePath.toStdString()}};
        // An entry without the marker must stay without it: the reader would otherwise take its
        // old preview-point size for one at frame scale and skip the conversion.
        if (item.sizesAtFrameScale) {
            entry[ZVCaptionFontScale::kMarkerKey] = int(ZVCaptionFontScale::kFrameLines);
        }
        items.push_back(std::move(entry));
    }
    return Json{{"StyleList", items}};
}

std::shared_ptr<ZVSubtitleStyleModel> ZVSubtitleStylePresetModel::convertJsonToStyleModel(const QString& path) {
    if (path.isEmpty()) {
        return nullptr;
    }
    const std::optional<Json> doc = zv::json::readFile(path);
    if (!doc || !doc->is_object()) {
        return nullptr;
    }
    std::shared_ptr<ZVSubtitleStyleModel> model = ZVSubtitleStyleModel::fromJson(*doc);
    // A model without a style has nothing to fit and is returned as it is. The fit uses the frame
    // of this moment, so the result is out of date once the frame size changes.
    if (model && model->style) {
        const QSizeF frame = frameSize();
        ZVSubtitleStyleManager::fitPreset(*model->style, frame.width(), frame.height(),
                                          ZVSubtitleToPicture::projectRatio(frame));
    }
    return model;
}

// ---- the manager ------------------------------------------------------------------------------

ZVSubtitleStyleManager& ZVSubtitleStyleManager::sharedManager() {
    static ZVSubtitleStyleManager manager;
    return manager;
}

QString ZVSubtitleStyleManager::bundleFolder() {
    return bundleOverride().isEmpty() ? zv::Paths::resourcePath(QStringLiteral("SubtitleStyle")) : bundleOverride();
}

void ZVSubtitleStyleManager::setBundleFolderForTesting(const QString& folder) {
    bundleOverride() = folder;
}

QString ZVSubtitleStyleManager::presetFolder() {
    const QString folder = ZVFileManager::sharedManager().subtitleStylePath();
    // Created on each request, so callers can write into it at once, also after the folder was
    // deleted while the program ran.
    QDir().mkpath(folder);
    return folder;
}

// Coordinates are fractions of the frame, so a picture's shape has to be divided by the frame's
// shape before it can be compared with the box. A picture 8 times as wide as high in a 16:9
// project gives k = 8 / (16/9) = 4.5: its box is 4.5 times as wide as high in fractions.
SLIDE_RECT ZVSubtitleStyleManager::fitPresetRect(SLIDE_RECT r, double aspect, int multiLine, double ratio) {
    const double h = double(r.bottom) - double(r.top);
    const double w = double(r.right) - double(r.left);
    // Written as a negated test so that NaN is caught along with zero and negative sizes; such a
    // box is returned unchanged.
    if (!(h > 0) || !(w > 0)) {
        return r;
    }
    const double r0 = w / h;
    const double a = aspect != 0 ? aspect : r0;
    // A project ratio that is zero, negative or not finite falls back to 16:9, which keeps the
    // division below defined.
    const double p = ratio > 0 && std::isfinite(ratio) ? ratio : 16.0 / 9.0;
    const double k = a / p;
    if (!(k > 0) || !std::isfinite(k)) {
        return r;
    }
    // A single line in a strip that is too wide keeps its height and is narrowed about the middle
    // of the frame. With the strip 0.85 to 0.95 and k = 4.5 the width is 4.5 × 0.1 = 0.45, so the
    // box runs from 0.275 to 0.725.
    if (r0 > k && multiLine <= 1) {
        r.left = float(0.5 - k * h * 0.5);
        r.right = float(0.5 + k * h * 0.5);
        return r;
    }
    if (multiLine > 1) {
        // The strip is three frames wide: several lines take their height from the frame's width,
        // not the strip's, or the caption would be three frames tall.
        r.left = std::max(r.left, 0.0f);
        // Both edges must be cut before the height is worked out below, since that height follows
        // from the remaining width.
        r.right = std::min(r.right, 1.0f);
    }
    // The top stays and the bottom moves. Several lines with k = 9 over the full width get a
    // height of 1/9, so the box ends near 0.961. A single line too long for the strip lands here
    // too: with k = 36 the strip's width of 3 gives a height of 0.083, less than the 0.1 it had.
    r.bottom = float(double(r.top) + (double(r.right) - double(r.left)) / k);
    return r;
}

void ZVSubtitleStyleManager::fitPreset(ZVSubtitleTextModel& style, double W, double H, double ratio) {
    // The font has to be settled before the text is measured, because the measured proportions
    // depend on it.
    if (style.fontName().isEmpty()) {
        style.setFontName(ZVFontTool::getDefaultFontName());
    }
    // The starting strip reaches one frame past either side, so its centre is at 0.5, the point
    // fitPresetRect narrows about. It also replaces any box stored in the preset file.
    style.setRtShow(makeSlideRect(-1.0f, 0.85f, 2.0f, 0.95f));
    ZVSubtitleToPicture::subtitleTextSize(style, QSizeF(W, H)); // the text's proportions
    // Uses the aspect ratio and line count as they stand after the measuring call, so the two
    // lines cannot change places.
    style.setRtShow(fitPresetRect(style.rtShow(), style.aspectRatio(), style.multiLine(), ratio));
    // A whole font size for that height, and the box made for it as for any text: box and picture have
    // one shape, and a new subtitle made from the preset does not move when it is first shown.
    const double frameHeight = H > 0 ? H : 720;
    // Without a known frame the layout still gets a real size: W and H of 0 with a ratio of 16:9
    // give 1280 × 720.
    const double frameWidth = W > 0 ? W : frameHeight * (ratio > 0 && std::isfinite(ratio) ? ratio : 16.0 / 9.0);
    ZVSubtitleToPicture::placeAsLaidOut(style, QSizeF(frameWidth, frameHeight));
}

QVariantList ZVSubtitleStyleManager::bundleEntries() const {
    // The language is read at each call, but resetDefaultStyleArrayForFrame compares just the
    // frame size. After a change of language alone a full reset is needed to swap the lists.
    const bool english = ZVLanguageManager::sharedManager().currentLanguageType() == ZVLanguageTypeEnglish;
    const QString list = bundleFolder() + (english ? QStringLiteral("/SubtitleStyleSetting_en.plist")
                                                   : QStringLiteral("/SubtitleStyleSetting.plist"));
    const std::optional<QVariant> entries = zv::plist::readFile(list);
    return entries ? entries->toList() : QVariantList();
}

ZVSubtitleStylePresetModelPtr ZVSubtitleStyleManager::bundlePreset(const QVariant& entry) const {
    const QString folder = bundleFolder();
    const QVariantMap d = entry.toMap();
    auto preset = std::make_shared<ZVSubtitleStylePresetModel>();
    preset->titleString = d.value(QStringLiteral("titleString")).toString();
    preset->imageString = d.value(QStringLiteral("imageString")).toString();
    preset->jsonName = d.value(QStringLiteral("jsonName")).toString();
    const QString json = ZVSubtitleToPicture::fileInFolder(folder, preset->jsonName + QStringLiteral(".json"));
    // A missing preset file drops the entry, while a missing picture further down just leaves
    // imagePath empty. A file that exists but cannot be parsed gives a preset whose styleModel is
    // null, so users of the list must check for that.
    if (preset->jsonName.isEmpty() || json.isEmpty() || !QFileInfo::exists(json)) {
        return nullptr;
    }
    preset->styleModel = ZVSubtitleStylePresetModel::convertJsonToStyleModel(json);
    const QString picture = ZVSubtitleToPicture::fileInFolder(folder, preset->imageString + QStringLiteral(".png"));
    preset->imagePath = !preset->imageString.isEmpty() && QFileInfo::exists(picture) ? picture : QString();
    return preset;
}

// Entries that give no preset are skipped, so positions in the result can differ from those in the
// plist.
QList<ZVSubtitleStylePresetModelPtr> ZVSubtitleStyleManager::getStyleDataFromBundle() const {
    QList<ZVSubtitleStylePresetModelPtr> presets;
    for (const QVariant& entry : bundleEntries()) {
        if (ZVSubtitleStylePresetModelPtr preset = bundlePreset(entry)) {
            presets.append(preset);
        }
    }
    return presets;
}

// Unlike the built-in presets, these are not fitted to the frame: box and size come from the saved
// file.
QList<ZVSubtitleStylePresetModelPtr> ZVSubtitleStyleManager::getStyleDataFromPresetJson() const {
    QList<ZVSubtitleStylePresetModelPtr> presets;
    const QString folder = presetFolder();
    const ZVStyleListModel list = ZVStyleListModel::fromJson(readPresetList(folder));
    for (const ZVStyleItemModel& item : list.StyleList) {
        auto preset = std::make_shared<ZVSubtitleStylePresetModel>();
        preset->titleString = item.DisplayName;
        auto style = std::make_shared<ZVSubtitleTextModel>();
        const QString file = ZVSubtitleToPicture::fileInFolder(folder, item.FilePath);
        if (!file.isEmpty()) {
            style->setValuesFromJson(readJsonObject(file));
            // Entries without the marker hold a font size in preview points, so the size is taken
            // from the box instead. Doing this to a marked entry would replace a size that is
            // already right.
            if (!item.sizesAtFrameScale) {
                ZVCaptionFontScale::adoptSizeFromBox(*style, double(ZVProjectModel::kMaxFontSize));
            }
        }
        preset->styleModel = std::make_shared<ZVSubtitleStyleModel>();
        preset->styleModel->style = style;
        // This path is what removePresetModel later compares to find the entry, so it must not be
        // altered on a loaded preset.
        preset->imagePath = ZVSubtitleToPicture::fileInFolder(folder, item.thumb);
        preset->canClose = true;
        presets.append(preset);
    }
    return presets;
}

void ZVSubtitleStyleManager::resetDefaultStyleArrayForFrame() {
    // fittedFrame_ starts at -1 × -1 and there is no default model yet, so the first call resets.
    // Later calls with an unchanged frame cost just the comparison.
    if (fittedFrame_ != frameSize() || !defaultStyleModel_) {
        resetDefaultStyleArray();
    }
}

void ZVSubtitleStyleManager::resetDefaultStyleArray() {
    // Raising the counter makes a stepped reset still under way give up its own result, which
    // would otherwise overwrite this one.
    ++resets_;
    fittedFrame_ = frameSize();
    adoptBuiltInPresets(getStyleDataFromBundle());
}

void ZVSubtitleStyleManager::resetDefaultStyleArrayInSteps(std::function<void()> done) {
    struct Steps {
        quint64 reset;
        QSizeF frame;
        QVariantList entries;
        QList<ZVSubtitleStylePresetModelPtr> builtIn;
        std::function<void()> done;
    };
    // The counter value, the frame and the entries are taken now and travel with the steps. Later
    // turns compare the first two with the present state to decide whether to go on.
    auto steps = std::make_shared<Steps>(Steps{++resets_, frameSize(), bundleEntries(), {}, std::move(done)});
    // The manager lives as long as the program: the steps need no guard. Each posted step holds
    // the chain; the last one lets it go.
    auto chain = std::make_shared<std::function<void()>>();
    // The posted closure owns the chain, while the chain knows itself just through a weak pointer.
    // A strong one would be a cycle that is never freed.
    const auto post = [](const std::shared_ptr<std::function<void()>>& step) {
        zv::Dispatch::main([step] { (*step)(); });
    };
    *chain = [this, steps, post, self = std::weak_ptr<std::function<void()>>(chain)] {
        // One entry is used up per turn, so three entries take four turns: three to fit and a last
        // one to adopt. A newer reset or a changed frame ends the fitting at the next turn, and
        // the partial list is not adopted.
        if (steps->reset == resets_ && frameSize() == steps->frame && !steps->entries.isEmpty()) {
            if (ZVSubtitleStylePresetModelPtr preset = bundlePreset(steps->entries.takeFirst())) {
                steps->builtIn.append(preset);
            }
            // The lock succeeds because the closure now running still holds the chain.
            post(self.lock());
            return;
        }
        if (steps->reset == resets_) {
            if (frameSize() == steps->frame) {
                fittedFrame_ = steps->frame;
                adoptBuiltInPresets(steps->builtIn);
            } else {
                // Presets fitted so far have the old frame's shape and are dropped. The full reset
                // does the rest within this turn, so a second change cannot keep the steps going
                // for ever.
                resetDefaultStyleArray(); // the frame changed on the way
            }
        } // else another reset came: what it made stands
        // Reached on each of the three endings: adopted, redone for a new frame, or overtaken by
        // another reset. The caller can therefore rely on being told once.
        if (steps->done) {
            steps->done();
        }
    };
    post(chain);
}

void ZVSubtitleStyleManager::adoptBuiltInPresets(const QList<ZVSubtitleStylePresetModelPtr>& builtIn) {
    defaultStyleArray_ = builtIn;
    // Taken before the user's presets are appended, so it points at the last built-in one; with no
    // built-in presets it is -1.
    defaultIndex_ = builtIn.size() - 1;
    defaultStyleModel_ = builtIn.isEmpty() ? nullptr : builtIn.last();
    if (!defaultStyleModel_ || !defaultStyleModel_->styleModel || !defaultStyleModel_->styleModel->style) {
        // New subtitles must always have a style to copy: a white caption with a black outline.
        auto style = std::make_shared<ZVSubtitleTextModel>();
        style->setFontColor({255, 255, 255});
        style->setStokerColor({0, 0, 0});
        style->setStrokeWidth(3);
        style->setAlignment(QStringLiteral("center"));
        const QSizeF frame = frameSize();
        fitPreset(*style, frame.width(), frame.height(), ZVSubtitleToPicture::projectRatio(frame));
        defaultStyleModel_ = std::make_shared<ZVSubtitleStylePresetModel>();
        defaultStyleModel_->styleModel = std::make_shared<ZVSubtitleStyleModel>();
        defaultStyleModel_->styleModel->style = style;
    }
    defaultStyleArray_.append(getStyleDataFromPresetJson());
}

// Writes the picture, then the preset file, then the list. With the list last, a failure on the
// way leaves no entry pointing at a preset file that was not written.
bool ZVSubtitleStyleManager::saveAsPreset(const ZVSubtitleStylePresetModel& preset) {
    if (!preset.styleModel || !preset.styleModel->style) {
        return false;
    }
    ZVSubtitleTextModel& text = *preset.styleModel->style;
    const QString folder = presetFolder();
    const QString listPath = folder + QStringLiteral("/StyleList.json");
    QString problem;
    Json root = readPresetList(folder, &problem);
    if (zv::isProtectedFromOverwrite(listPath)) {
        // The user's list is there but could not be read: a list of this one preset must not replace it.
        zv::notice::tell(localizedString(QStringLiteral("StylePresetNotSaved")).arg(preset.titleString, problem));
        return false;
    }
    const ZVStyleListModel list = ZVStyleListModel::fromJson(root);

    // Two saves within one second would share the stamp: the later one takes the next free suffix.
    const QString base = ZVDate::stringValue(QDateTime::currentDateTime());
    QString stamp = base;
    // Files are checked as well as entries, because removing a preset leaves its files behind
    // under a stamp no longer listed. If both the base and base_2 are taken, the new preset
    // becomes base_3.
    auto taken = [&](const QString& s) {
        if (QFileInfo::exists(folder + "/" + s + ".json") || QFileInfo::exists(folder + "/" + s + ".png")) {
            return true;
        }
        return std::any_of(list.StyleList.cbegin(), list.StyleList.cend(),
                           [&](const ZVStyleItemModel& i) { return i.FilePath == s + ".json"; });
    };
    for (int n = 2; taken(stamp); ++n) {
        stamp = base + QStringLiteral("_%1").arg(n);
    }

    // A sample word gives the picture something to show. The preset's own text is lost here, which
    // is why the caller should hand over a copy.
    text.setTextContent(QStringLiteral("Text"));
    text.fillArrayForms();
    const QString picture = ZVSubtitleToPicture::convertSubtitleText(text, QSizeF(0, 0));
    const QString thumb = folder + "/" + stamp + ".png";
    QString why;
    QByteArray pictureBytes;
    if (!picture.isEmpty() && !QFileInfo::exists(thumb) && zv::readRegularFile(picture, 64LL << 20, &pictureBytes)) {
        // Through a temporary: a kill leaves no half picture under the preset's name.
        zv::writeFileAtomically(thumb, pictureBytes, true, &why);
    }
    // The text is emptied before the piece is turned into JSON, so the sample word does not end up
    // in the preset file.
    text.setTextContent(QString());
    const QByteArray json = QByteArray::fromStdString(zv::json::dump(text.toJson(), 2));
    // An error while writing the picture fills `why` and stops the save. Having no picture at all
    // leaves it empty, and the preset is still saved.
    if (why.isEmpty() && zv::writeFileAtomically(folder + "/" + stamp + ".json", json, true, &why)) {
        // The list is changed in place: entries this version does not read stay as they are.
        Json& entries = root["StyleList"];
        // On the first save the key does not exist yet; indexing creates it as null, which is
        // replaced by an empty array here.
        if (!entries.is_array()) {
            entries = Json::array();
        }
        // New entries carry the marker, so loading them leaves the font size as saved.
        entries.push_back(Json{{"DisplayName", preset.titleString.toStdString()},
                               {"thumb", (stamp + ".png").toStdString()},
                               {"FilePath", (stamp + ".json").toStdString()},
                               {ZVCaptionFontScale::kMarkerKey, int(ZVCaptionFontScale::kFrameLines)}});
        if (zv::json::writeFile(listPath, root, 2, true, &why)) {
            return true;
        }
    }
    zv::notice::tell(localizedString(QStringLiteral("StylePresetNotSaved")).arg(preset.titleString, why));
    return false;
}

void ZVSubtitleStyleManager::removePresetModel(const ZVSubtitleStylePresetModel* preset) {
    if (!preset) {
        return;
    }
    const QString folder = presetFolder();
    const QString listPath = folder + QStringLiteral("/StyleList.json");
    Json root = readPresetList(folder);
    // The key is tested first because indexing a missing one would add it to the object.
    Json* entries = root.is_object() && root.contains("StyleList") ? &root["StyleList"] : nullptr;
    if (!entries || !entries->is_array()) {
        return;
    }
    for (auto it = entries->begin(); it != entries->end(); ++it) {
        // The picture's full path identifies the preset, as titles may repeat. A preset with an
        // empty imagePath matches nothing, since the left side has at least the slash.
        if (it->is_object() && folder + "/" + zv::json::getString(*it, "thumb") == preset->imagePath) {
            // Erasing invalidates the iterator, so the loop must not continue; the method returns
            // after this first match whether or not the list could be written.
            entries->erase(it);
            QString why;
            if (!zv::json::writeFile(listPath, root, 2, true, &why)) {
                zv::notice::tell(
                    localizedString(QStringLiteral("StylePresetStillListed")).arg(preset->titleString, why));
            }
            return;
        }
    }
}

Json ZVSubtitleStyleManager::readPresetList(const QString& folder, QString* problem) {
    return ZVFileManager::sharedManager().readDictionaryFromJsonFile(folder + QStringLiteral("/StyleList.json"),
                                                                     problem);
}
