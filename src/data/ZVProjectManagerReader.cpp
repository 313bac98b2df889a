// Rebuilding rows and clip records from an opened project file (runs on a background queue).
#include "data/MediaExtensions.h"
#include "data/UnpackUtil.h"
#include "data/VEMediaHelper.h"
#include "data/ZVCaptionFontScale.h"
#include "data/ZVColor.h"
#include "data/ZVDownload.h"
#include "data/ZVFileManager.h"
#include "data/ZVLanguageManager.h"
#include "data/ZVProjectManager.h"
#include "data/ZVProjectPaths.h"
#include "data/ZVStringExtension.h"
#include "data/ZVTrackCategoryModel.h"
#include "data/ZVTrackMaterialModel.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <optional>
#include <thread>

namespace {

// The extension of a stored path's last component ("" without one).
QString storedExtension(const QString& stored) {
    const QString name = stored.section(QRegularExpression(QStringLiteral("[\\\\/]")), -1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

// The stored FilePath in memory form: cache folder names restored, "/" separators. The leading
// cache folder is matched as a whole component. A path written with "/" separators (its file
// name holds a backslash) keeps its backslashes.
QString readBackFilePath(QString path) {
    for (const auto& [stored, folder] : {std::pair{QStringLiteral("*Music"), QStringLiteral("*cloud_music")},
                                         std::pair{QStringLiteral("*VideoEffect"), QStringLiteral("*effect")}}) {
        if (path.startsWith(stored + QLatin1Char('\\')) || path.startsWith(stored + QLatin1Char('/'))) {
            path = folder + path.mid(stored.size());
        }
    }
    if (!path.contains(QLatin1Char('/'))) {
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    }
    return path;
}

// A path below the online-materials root; "" when the joined path would leave it.
QString underNetMaterial(const QString& netMaterialPath, const QString& relative) {
    return zv::pathBelow(netMaterialPath, relative);
}

// A stored material path ("*" online materials, "@" built-in materials) in memory form; "" when it
// names nothing below its root.
QString materialPath(const QString& stored, const QString& netMaterialPath) {
    if (stored.size() < 2) {
        return {};
    }
    if (stored.startsWith(QLatin1Char('@'))) {
        return ZVProjectPaths::builtInPath(stored);
    }
    QString relative = stored.mid(1);
    if (!relative.contains(QLatin1Char('/'))) {
        relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    }
    return stored.startsWith(QLatin1Char('*')) ? underNetMaterial(netMaterialPath, relative) : QString();
}

// A stored cover in memory form: a prefixed form resolved below its root, any other path as it stands.
QString pathFromForm(const QString& stored, const QString& netMaterialPath) {
    const QString path = readBackFilePath(stored);
    return path.startsWith(QLatin1Char('@')) || path.startsWith(QLatin1Char('*')) ? materialPath(path, netMaterialPath)
                                                                                  : path;
}

// The first folder of `path` below `root` ("" when path is not below it).
QString firstFolderBelow(const QString& root, const QString& path) {
    const QString r = QDir::cleanPath(root);
    const QString p = QDir::cleanPath(path);
    if (!zv::isPathAtOrBelow(r, p) || p == r) {
        return {};
    }
    const QString rest = p.mid(r.size() + 1);
    return rest.contains(QLatin1Char('/')) ? rest.section(QLatin1Char('/'), 0, 0) : QString();
}

SLIDE_RECT slideRect(const ZVDocRect& d) {
    return makeSlideRect(d.Left, d.Top, d.Right, d.Bottom);
}

// A time of a record: its kept exact seconds while they still write as the stored number, else what
// the stored number reads as.
double exactOr(const std::optional<ZVDocSeconds>& kept, std::optional<double> ZVDocSeconds::*field,
               const std::function<bool(double)>& writesAsStored, double readBack) {
    return ZVDocTime::pick(kept ? (*kept).*field : std::nullopt, writesAsStored, readBack);
}

double clipTime(const ZVDocMaterialModel& r, std::optional<double> ZVDocSeconds::*field, quint64 us) {
    return exactOr(
        r.Seconds, field, [us](double s) { return ZVDocTime::unsignedMicroseconds(s) == us; }, ZVDocTime::seconds(us));
}

// A real read from a file: non-finite values give the fallback.
double finiteOr(double value, double fallback) {
    return std::isfinite(value) ? value : fallback;
}

// Where a reversed copy may be written: inside the reverse folder only. A stored destination
// elsewhere keeps its file name but moves into the folder.
QString reverseTarget(const QString& stored, const QString& reverseFolder) {
    const QString root = QDir::cleanPath(reverseFolder);
    const QString clean = QDir::cleanPath(stored);
    if (zv::isPathAtOrBelow(root, clean) && clean != root) {
        return clean;
    }
    const QString name = QFileInfo(clean).fileName();
    if (ZVFileManager::isSafeFileName(name)) {
        return root + QLatin1Char('/') + name;
    }
    return root + QLatin1Char('/') + zv::stablePathDigest(stored) + QStringLiteral(".mp4");
}

constexpr qsizetype kCoversMade = 16; // files of a project opened that get a cover made if they have none

struct OpenContext {
    ZVFileManager& files;
    QString netMaterialPath;
    QString projectFolder;
    QHash<QString, ZVTrackMaterialModelPtr>& localProbes;

    ZVTrackMaterialModelPtr localMediaInfo(const QString& path) {
        auto it = localProbes.find(path);
        if (it == localProbes.end()) {
            // Covers only for the first files: a project of a thousand files spent 25 ms a file
            // decoding and saving first pictures before its first clip was placed; the timeline
            // draws its own pictures of what it shows.
            it = localProbes.insert(path, VEMediaHelper::getLocalMediaInfo(path, localProbes.size() < kCoversMade));
        }
        return (*it)->copy();
    }
};

// New mosaic or logo-removal records, one per stored rectangle.
template <typename Box>
std::vector<std::shared_ptr<Box>> boxes(const std::vector<ZVDocRect>& rects, void (Box::*setRect)(SLIDE_RECT)) {
    std::vector<std::shared_ptr<Box>> out;
    out.reserve(rects.size());
    for (const ZVDocRect& d : rects) {
        auto box = std::make_shared<Box>();
        (box.get()->*setRect)(slideRect(d));
        out.push_back(std::move(box));
    }
    return out;
}

void fillMedium(VEMedia& m, const ZVDocMaterialModel& r, const OpenContext& ctx) {
    m.setMediaSize(QSizeF(double(std::max<qint64>(r.Width, 0)), double(std::max<qint64>(r.Height, 0))));
    m.setShowRect(slideRect(r.rcMediaPos));
    // The speed divides clip lengths: a zero, negative or broken speed plays at normal speed.
    m.setVideoSpeed(ZVSafeRate(r.Speed));
    m.setIsReverse(r.ReversePlay);
    m.setReversePath(r.ReverseFile);
    m.setVideoRotate(r.Angle);
    m.setVideoFlip((r.HFlip ? 1 : 0) + (r.VFlip ? 2 : 0));
    m.setAlpha(float(finiteOr(r.VideoTransparency, 1)));
    m.setBackgroundType(r.bkType);
    m.setBackgroundColor(ZVColor::colorWithDecimalBGRValue(r.bkColor));
    m.setBackgroundImagePath(r.bkImage);
    m.setContrast(r.Contrast);
    m.setSaturability(r.Saturation);
    m.setBrightness(r.Brightness);
    m.setTonality(r.WhiteBalance);
    m.setSharpen(r.Sharp);
    m.setVignetting(r.Vignette);
    m.setBeautyBlurIntensity(r.BeautyBlur);
    m.setBeautyBrightIntensity(r.BeautyBright);
    m.setBeautyToneIntensity(r.BeautyTone);
    m.setBeautyThinFaceIntensity(r.BeautyThinFace);
    m.setBeautyBigEyeIntensity(r.BeautyBigEye);
    m.setAudioMute(r.Mute);
    m.setAudioFactor(float(finiteOr(r.Volume, 1)));
    m.setAudioFadeIn(r.FadeIn);
    m.setAudioFadeOut(r.FadeOut);
    m.setAudioEffect(r.AudioEffect);
    m.setAudioNsLevel(r.AudioNsLevel);
    m.setMediaBlend(r.MediaBlend);
    {
        // The mask is named by the last component of "|Images\MediaMask\detail\<name>.png".
        const QString last = r.MediaMask.section(QRegularExpression(QStringLiteral("[\\\\/]")), -1);
        m.setMediaMask(last.section(QLatin1Char('.'), 0, 0));
    }
    const auto storedAs = [](double us) { return [us](double s) { return s * 1000000.0 == us; }; };
    m.setMaStartTime(exactOr(r.Seconds, &ZVDocSeconds::MA_StartTime, storedAs(r.MA_StartTime),
                             ZVDocTime::plainSeconds(r.MA_StartTime)));
    m.setMaDurationTime(exactOr(r.Seconds, &ZVDocSeconds::MA_DurationTime, storedAs(r.MA_DurationTime),
                                ZVDocTime::plainSeconds(r.MA_DurationTime)));
    if (!r.MA_Config.isEmpty()) {
        m.setMaConfig(materialPath(r.MA_Config, ctx.netMaterialPath));
    }
    m.setMaEndAnimation(r.MA_EndAnimation / 1000000);
    m.setOriginClipRect(slideRect(r.rcCrop));
    std::vector<VEZoomModelPtr> zooms;
    for (const ZVDocZoomModel& z : r.Scale) {
        auto zoom = std::make_shared<VEZoomModel>();
        zoom->setOriginRtZoom(slideRect(z.rect));
        const double start = exactOr(
            z.Seconds, &ZVDocSeconds::StartTimeLine,
            [&z](double s) { return ZVDocTime::microseconds(s) == z.StartTimeLine; },
            ZVDocTime::plainSeconds(double(z.StartTimeLine)));
        zoom->setStartTime(start);
        zoom->setDurationTime(exactOr(
            z.Seconds, &ZVDocSeconds::Duration,
            [&z, start](double s) { return ZVDocTime::microseconds(start + s) == z.EndTimeLine; },
            ZVDocTime::plainSeconds(double(z.EndTimeLine) - double(z.StartTimeLine))));
        zooms.push_back(std::move(zoom));
    }
    m.setZoomModelArray(zooms);
    m.setMosaicModelArray(boxes<VEMosaicModel>(r.MosaicList, &VEMosaicModel::setOriginRtMosaic));
    m.setDeLogoModelArray(boxes<VEDeLogoModel>(r.DelogoList, &VEDeLogoModel::setOriginRtDeLogo));
    if (r.ChromaKey_Enabled) {
        // Files that never stored a key keep the medium's defaults.
        m.setNEnable(1);
        m.setClrR(qint64(r.ChromaKey_Color & 0xFF));
        m.setClrG(qint64((r.ChromaKey_Color >> 8) & 0xFF));
        m.setClrB(qint64((r.ChromaKey_Color >> 16) & 0xFF));
        m.setNAlphaLower(r.AlphaLower);
        m.setNAlphaUpper(r.AlphaUpper);
        m.setNEdgeSize(r.EdgeSize);
    }
}

} // namespace

quint64 ZVProjectManager::switchTrackTypeToMaterialType(const ZVDocMaterialModel& record,
                                                        const QString& netMaterialPath) {
    const QString extension = storedExtension(record.FilePath);
    // Built-in stickers are clips of any video type, told by their folder in the bundle.
    const bool sticker = extension.compare(QLatin1String("webm"), Qt::CaseInsensitive) == 0 ||
                         ZVProjectPaths::isInBundleFolder(
                             ZVProjectPaths::builtInPath(readBackFilePath(record.FilePath)), QStringLiteral("sticker"));
    quint64 kind = MaterialTypeVideo;
    switch (record.MaterialType) {
    case TrackTypeMain:
        kind = sticker                                                                ? MaterialTypeSticker
               : zv::media::isWholeEntryOf(zv::media::pictureExtensions(), extension) ? MaterialTypePhoto
                                                                                      : MaterialTypeVideo;
        break;
    case TrackTypePIP:
        kind = sticker                                                                ? MaterialTypePIPSticker
               : zv::media::isWholeEntryOf(zv::media::pictureExtensions(), extension) ? MaterialTypePIPPhoto
               : zv::media::isWholeEntryOf(zv::media::videoExtensions(), extension)   ? MaterialTypePIPVideo
                                                                                      : MaterialTypeVideo;
        break;
    case TrackTypeSubtitle:
        kind = MaterialTypeSubtitle;
        break;
    case TrackTypeText:
        kind = MaterialTypeText;
        break;
    case TrackTypeEffect: {
        QString path = readBackFilePath(record.FilePath);
        if (path.startsWith(QLatin1Char('*'))) {
            path = netMaterialPath + QLatin1Char('/') + path.mid(1);
        }
        const bool effect =
            firstFolderBelow(netMaterialPath, path) == QLatin1String("effect") ||
            ZVProjectPaths::isInBundleFolder(ZVProjectPaths::builtInPath(path), QStringLiteral("effect"));
        kind = effect ? MaterialTypeEffect : MaterialTypeFilter;
        break;
    }
    case TrackTypeOverlay:
        kind = MaterialTypeOverlay;
        break;
    case TrackTypeAudio:
        kind = MaterialTypeMusic;
        break;
    case TrackTypeRecord:
        kind = MaterialTypeVoice;
        break;
    case TrackTypeTransition:
        kind = MaterialTypeTransition;
        break;
    default:
        break;
    }
    // The writer names the kind where the track and the path would read as another one; a kind
    // that does not belong on the track is not taken.
    if (record.ClipKind && *record.ClipKind <= MaterialTypeVoice && *record.ClipKind != MaterialTypeTransition &&
        ZVTrackCategoryModel::trackTypeForMaterialType(*record.ClipKind) == record.MaterialType) {
        kind = *record.ClipKind;
    }
    if (record.isTextOpening || record.isTextEnding) {
        kind = MaterialTypeTitle;
    }
    return kind;
}

std::vector<std::shared_ptr<ZVSubtitleBaseModel>>
ZVProjectManager::transitionDocSbutitleModelArray(const std::vector<ZVDocTextModel>& records,
                                                  bool sizesAtFrameScale) {
    std::vector<std::shared_ptr<ZVSubtitleBaseModel>> pieces;
    pieces.reserve(records.size());
    for (const ZVDocTextModel& r : records) {
        std::shared_ptr<ZVSubtitleBaseModel> piece;
        if (r.TextType == SubtitleTypeText) {
            auto text = std::make_shared<ZVSubtitleTextModel>();
            text->setFontName(ZVString::projectTextFromFile(r.FontName));
            const QString content = ZVString::projectTextFromFile(r.Text);
            text->setTextContent(content.isEmpty() ? localizedString(QStringLiteral("DefaultTextContent")) : content);
            text->setTextColor(ZVColor::colorWithDecimalBGRValue(r.TextColor));
            text->setFontSize(double(r.FontSize));
            text->setBold(r.Bold != 0);
            text->setItalic(r.Italic != 0);
            text->setUnderline(r.UnderLine != 0);
            text->setTextAlignment(unsigned(std::clamp<qint64>(r.TextAlignment, 0, 2)));
            text->setVertical(r.vertical != 0);
            text->setAlpha(finiteOr(r.Transpancy, 1));
            text->setStrokeWidth(double(r.stokerSize));
            text->setBorderColor(ZVColor::colorWithDecimalBGRValue(r.stokerColor));
            text->setShadow(r.Shadow != 0);
            text->setShadowColor(ZVColor::colorWithDecimalBGRValue(r.ShadowColor));
            piece = text;
        } else if (r.TextType == SubtitleTypeColor) {
            auto colour = std::make_shared<ZVSubtitleColorModel>();
            colour->setRgbColor(ZVColor::colorWithDecimalBGRValue(quint64(std::max<qint64>(r.clrRect, 0))));
            piece = colour;
        } else {
            piece = std::make_shared<ZVSubtitleBaseModel>();
        }
        piece->setRtShow(slideRect(r.rcTextPos));
        if (auto* text = dynamic_cast<ZVSubtitleTextModel*>(piece.get()); text && !sizesAtFrameScale) {
            ZVCaptionFontScale::adoptSizeFromBox(*text, double(ZVProjectModel::kMaxFontSize));
        }
        piece->setAngle(finiteOr(r.TextAngle, 0));
        piece->setMotion(int(std::clamp<qint64>(r.Animation, INT_MIN, INT_MAX)));
        piece->setMotionTime(double(r.MotionTime));
        piece->setSubtitleType(unsigned(std::clamp<qint64>(r.TextType, 0, UINT_MAX)));
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

bool ZVProjectManager::reverseMaterialFile(const QString& sourcePath, const QString& reversePath,
                                           const std::function<bool()>& isCancelled,
                                           const std::function<void(RDVE_REVERSE)>& started) {
    const QString folder = QFileInfo(reversePath).absolutePath();
    if (!QFileInfo::exists(sourcePath) || !QDir().mkpath(folder)) {
        return false;
    }
    // The copy is encoded beside its destination under the editor's temporary name and renamed when
    // complete, so an interrupted encode never leaves a file that a later open would take for
    // finished, and a start after a kill removes what it left.
    const QString partial = zv::temporaryPathFor(reversePath, QFileInfo(reversePath).suffix());
    RDVE_REVERSE reverse = rdVEMediaReverseCreate();
    if (!reverse) {
        return false;
    }
    if (started) {
        started(reverse);
    }
    const QByteArray in = ZVString::charValue(sourcePath);
    const QByteArray out = ZVString::charValue(partial);
    // The encode blocks this queue; a cancelled open stops it from a watcher.
    std::atomic<bool> finished{false};
    std::thread watcher;
    if (isCancelled) {
        watcher = std::thread([&] {
            while (!finished.load()) {
                if (isCancelled()) {
                    rdVEMediaReverseStop(reverse);
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
    }
    bool ok = rdVEMediaReverseSetInputFile(reverse, in.constData()) == 1 &&
              rdVEMediaReverseSetOutputPath(reverse, out.constData()) == 1 && !(isCancelled && isCancelled()) &&
              rdVEMediaReverseEncode(reverse) == 1;
    finished.store(true);
    if (watcher.joinable()) {
        watcher.join();
    }
    rdVEMediaReverseStop(reverse);
    rdVEMediaReverseClose(reverse);
    // A cancel that came as the encoder finished still asks for no file.
    ok = ok && QFileInfo(partial).size() > 0 && !(isCancelled && isCancelled());
    ok = ok && zv::moveTemporaryIntoPlace(partial, reversePath);
    if (!ok) {
        QFile::remove(partial);
    }
    return ok;
}

void ZVProjectManager::fetchMissingPackage(const QString& package, const QString& filePath) {
    if (!package.isEmpty() && !QFileInfo::exists(package)) {
        downPackage(package, filePath);
    }
}

bool ZVProjectManager::downPackage(const QString& packageAddress, const QString& filePath) {
    const QString net = QDir::cleanPath(ZVFileManager::sharedManager().netMaterialPath());
    const QFileInfo file(filePath);
    const QString parent = QDir::cleanPath(file.absolutePath());
    const QString itemName = QFileInfo(parent).fileName();
    const QString grandParent = QFileInfo(parent).absolutePath();
    // A file unpacked into a folder named like its item downloads into the item folder.
    const QString folder = QFileInfo(grandParent).fileName() == itemName ? grandParent : parent;
    const QString fileName = file.fileName().section(QLatin1Char('.'), 0, 0);
    if (!(folder == net || folder.startsWith(net + QLatin1Char('/'))) || !ZVFileManager::isSafeFileName(fileName)) {
        return false;
    }
    const QString escaped =
        QString::fromLatin1(QUrl::toPercentEncoding(packageAddress, QByteArrayLiteral("!$&'()*+,;=:@/?")));
    if (!ZVFileManager::sharedManager().createDirectoryAtPath(folder)) {
        return false;
    }
    bool ok = false;
    const QString stored = ZVDownload::downloadFile(
        escaped, folder, fileName, [this] { return isCancelOpen_.load(); }, downloadStallMs_, &ok);
    if (ok && QFileInfo(stored).fileName().contains(QStringLiteral("zip"))) {
        ok = UnpackUtil::unpackPackage(stored).has_value();
    }
    return ok;
}

std::vector<ZVTrackMaterialModelPtr> ZVProjectManager::transitionDocModelArray(std::vector<ZVDocMaterialModel>& records,
                                                                               quint64 trackType,
                                                                               const ZVProgressBlock& progressBlock) {
    ZVFileManager& files = ZVFileManager::sharedManager();
    OpenContext ctx{files, files.netMaterialPath(), QFileInfo(projectFile()).absolutePath() + QLatin1Char('/'),
                    openProbes_};
    std::vector<ZVTrackMaterialModelPtr> result;
    result.reserve(records.size());
    for (ZVDocMaterialModel& record : records) {
        if (isCancelOpen_.load()) {
            return {};
        }
        record.MaterialType = trackType;
        ZVTrackMaterialModelPtr clip;
        QString full;
        const QString path = readBackFilePath(record.FilePath);
        if (path.startsWith(QLatin1Char('*'))) {
            full = underNetMaterial(ctx.netMaterialPath, path.mid(1));
            QString package;
            if (full.isEmpty()) {
                // A "*" path that climbs out of the material cache names nothing of ours.
            } else if (firstFolderBelow(ctx.netMaterialPath, full) == QLatin1String("cloud_music")) {
                const QString name = files.findMusicNameWithPath(full);
                const QString folder = QFileInfo(full).absolutePath() + QLatin1Char('/');
                const QString unpacked = folder + name + QLatin1Char('/') + name + QStringLiteral(".mp3");
                if (ZVFileManager::isSafeFileName(name) && QFileInfo::exists(unpacked)) {
                    full = unpacked;
                    package = unpacked;
                } else {
                    package = files.findMuiscPackagePath(full);
                }
            } else {
                package = files.findFilePackagePath(full, true);
            }
            if (!package.isEmpty()) {
                fetchMissingPackage(package, full);
                clip = VEMediaHelper::getNetworkMediaInfo(full);
            }
        } else if (path.startsWith(QLatin1Char('@'))) {
            full = ZVProjectPaths::builtInPath(path);
        } else if (path.startsWith(QLatin1Char('?')) ||
                   (trackType != TrackTypeSubtitle && QDir::isRelativePath(path))) {
            full = ZVProjectPaths::resolveRelative(path, ctx.projectFolder);
        } else if (trackType == TrackTypeSubtitle) {
            clip = std::make_shared<ZVTrackMaterialModel>();
            full = path;
        } else {
            full = path;
        }
        if (!clip && !full.isEmpty() && !path.startsWith(QLatin1Char('*')) && QFileInfo::exists(full)) {
            clip = ctx.localMediaInfo(full);
        }
        if (!clip && !record.FilePath.isEmpty()) {
            // Media that is missing (or named outside where it may be) keeps its record: an offline
            // clip, saved back as the file stored it, so no save ever drops it.
            clip = std::make_shared<ZVTrackMaterialModel>();
            clip->setName(QFileInfo(path).fileName());
            clip->setOfflinePath(record.FilePath);
            missingMedia_.append(full.isEmpty() ? record.FilePath : full);
        } else if (!clip) {
            // A record without a path has nothing to probe: it stays as it was stored.
            clip = std::make_shared<ZVTrackMaterialModel>();
        }
        if (!full.isEmpty() && (path.startsWith(QLatin1Char('?')) || QDir::isRelativePath(path)) &&
            !path.startsWith(QLatin1Char('*')) && !path.startsWith(QLatin1Char('@'))) {
            clip->setStoredFilePath(path);
            clip->setStoredFilePathTarget(full);
        }

        if (clip) {
            clip->setMaterialType(switchTrackTypeToMaterialType(record, ctx.netMaterialPath));
            clip->setIsTextOpening(record.isTextOpening);
            clip->setIsTextEnding(record.isTextEnding);

            auto media = std::make_shared<VEMedia>();
            clip->setMedia(media);
            clip->setFilePath(full);
            clip->setName(ZVString::projectTextFromFile(record.strDisplayText));
            clip->setHasAudioTrack(record.HasAudioTrack);
            clip->setIsImage(record.IsImage);
            clip->setIsAudio(record.IsAudio);
            clip->setMediaOriginTime(clipTime(record, &ZVDocSeconds::StartTimeLine, record.StartTimeLine));
            clip->setMediaTotalTime(clipTime(record, &ZVDocSeconds::TotalTime, record.TotalTime));
            clip->setMediaLeftTime(clipTime(record, &ZVDocSeconds::StartCutTime, record.StartCutTime));
            clip->setMediaRightTime(clipTime(record, &ZVDocSeconds::EndCutTime, record.EndCutTime));
            if (!record.MaterialCover.isEmpty()) {
                clip->setCover(pathFromForm(record.MaterialCover, ctx.netMaterialPath));
            }
            if (record.AudioSpeed) {
                clip->audio()->setAudioSpeed(*record.AudioSpeed);
            }

            media->setFilePath(full);
            fillMedium(*media, record, ctx);
            // A clip animation of the material cache comes back with the project as the clip's own
            // package does.
            if (zv::isPathAtOrBelow(ctx.netMaterialPath, media->maConfig())) {
                fetchMissingPackage(files.findFilePackagePath(media->maConfig(), true), media->maConfig());
            }
            if (clip->width() <= 0 && clip->height() <= 0) {
                // Nothing probed (missing media): the stored size stands, or the engine translation
                // would give the medium a size of 0 and the next save would write it.
                clip->setWidth(std::max<qint64>(record.Width, 0));
                clip->setHeight(std::max<qint64>(record.Height, 0));
            }

            if (!record.ReverseFile.isEmpty() && !clip->isOffline()) {
                // A reversed copy is ours only inside the reverse folder; one named elsewhere is
                // made again there, never played from where the file points.
                const QString target = reverseTarget(record.ReverseFile, files.runBackwardVideoPath());
                if (!QFileInfo::exists(target)) {
                    reverseMaterialFile(media->filePath(), target, [this] { return isCancelOpen_.load(); });
                }
                media->setReversePath(target);
            }

            // The placement is the unturned picture's box (the engine turns it about its centre), so
            // its scale is read the same way at every angle: weighing a quarter turn by the frame's
            // ratio grew the picture at each reopening.
            const SLIDE_RECT show = media->showRect();
            if (show.right > show.left && show.bottom > show.top) {
                media->setScale(std::max(show.right - show.left, show.bottom - show.top));
                media->setPlacementStored(true);
            } else {
                // No stored box (or one without area): placed as a clip just added, at full size,
                // rather than at the scale 0 that box would give.
                media->setShowRect({});
            }

            if (record.TextParam && !record.TextParam->empty()) {
                clip->setSubtitleDocArray(
                    transitionDocSbutitleModelArray(*record.TextParam, projectModel_.CaptionFontLines.has_value()));
            }
            if (record.Trans && !record.Trans->TransFile.isEmpty()) {
                const QString transitionPath = materialPath(record.Trans->TransFile, ctx.netMaterialPath);
                const bool shipped = record.Trans->TransFile.startsWith(QLatin1Char('@'));
                const QString package = transitionPath.isEmpty() ? QString()
                                        : shipped                ? transitionPath
                                                                 : files.findFilePackagePath(transitionPath, true);
                if (!shipped) {
                    fetchMissingPackage(package, transitionPath);
                }
                if (!package.isEmpty() && QFileInfo::exists(transitionPath)) {
                    ZVTrackMaterialModelPtr transition = VEMediaHelper::getNetworkMediaInfo(transitionPath);
                    transition->setMaterialType(MaterialTypeTransition);
                    const qint64 span = qint64(record.Trans->EndTimeLine - record.Trans->StartTimeLine);
                    transition->setMediaRightTime(exactOr(
                        record.Trans->Seconds, &ZVDocSeconds::Length,
                        [span](double s) { return ZVDocTime::spanMicroseconds(s) == span; },
                        ZVDocTime::transitionLength(span)));
                    transition->setName(ZVString::projectTextFromFile(record.Trans->strDisplayText));
                    if (!record.Trans->TransCover.isEmpty()) {
                        transition->setCover(pathFromForm(record.Trans->TransCover, ctx.netMaterialPath));
                    }
                    clip->setTransitionModel(transition);
                } else {
                    // Not on this machine: kept as the file had it, so a save does not drop it.
                    clip->setStoredTransition(std::make_shared<const ZVDocTransitionModel>(*record.Trans));
                }
            }
            if (ZVDocHasExtras(record)) {
                clip->setFileRecord(std::make_shared<const ZVDocMaterialModel>(record));
            }
            result.push_back(clip);
        }

        const qint64 done = ++progressCount_;
        const qint64 total = materialCount_.load();
        if (progressBlock && total > 0) {
            progressBlock(double(done) / double(total));
        }
    }
    return result;
}

namespace {

// One row of an opened project: its kind and the track that fills it (none for an empty row).
struct PlannedRow {
    quint64 kind = TrackTypeMain;
    std::optional<size_t> track;
};

// Empty rows a file may ask for, per kind: far above what anyone adds by hand, and a file that
// claims more cannot make the timeline build rows without end.
constexpr qint64 kMaxRecordedRows = 100;

// The rows the project had, from the file's row counters (every row of a kind, empty rows
// included) and each track's place among the rows of its kind. None when the file counts no rows
// (written by hand or by a program that does not count): its rows are then made by the spare rules.
// Subtitle and text rows share one counter: the subtitle rows are those its tracks name.
std::optional<std::vector<PlannedRow>> recordedRows(const std::vector<ZVDocTimeLineModel>& tracks,
                                                    const ZVProjectModel& root) {
    std::array<qint64, 8> counted = {0,
                                     root.PictureInVideoCount,
                                     0,
                                     root.TextCount,
                                     root.FilterCount,
                                     root.OverlayCount,
                                     root.MusicCount,
                                     root.RecordAudioCount};
    if (std::all_of(counted.begin(), counted.end(), [](qint64 n) { return n <= 0; })) {
        return std::nullopt;
    }
    std::array<std::vector<size_t>, 8> ofKind;
    for (size_t t = 0; t < tracks.size(); ++t) {
        if (tracks[t].LineType <= TrackTypeRecord) {
            ofKind[tracks[t].LineType].push_back(t);
        }
    }
    counted[TrackTypeMain] = 1;
    for (const size_t t : ofKind[TrackTypeSubtitle]) {
        counted[TrackTypeSubtitle] =
            std::max(counted[TrackTypeSubtitle], std::clamp<qint64>(tracks[t].LineIndex, 0, kMaxRecordedRows - 1) + 1);
    }
    counted[TrackTypeText] -= counted[TrackTypeSubtitle];

    std::vector<PlannedRow> rows;
    for (quint64 kind = TrackTypeMain; kind <= TrackTypeRecord; ++kind) {
        const std::vector<size_t>& filled = ofKind[kind];
        const qint64 wanted = std::clamp<qint64>(counted[kind], 0, kMaxRecordedRows);
        qint64 empty = std::max<qint64>(wanted - qint64(filled.size()), 0);
        size_t next = 0;
        for (qint64 slot = 0; next < filled.size() || empty > 0; ++slot) {
            // A track goes to its place; tracks that share one, or name one past the rows counted,
            // follow on in their order.
            if (next < filled.size() && (tracks[filled[next]].LineIndex <= slot || empty == 0)) {
                rows.push_back({kind, filled[next++]});
            } else {
                rows.push_back({kind, std::nullopt});
                --empty;
            }
        }
    }
    return rows;
}

// The rows of a file that does not count them: one per track, with the spare rows the editor adds
// beside them.
std::vector<PlannedRow> spareRows(const std::vector<ZVDocTimeLineModel>& tracks) {
    std::vector<PlannedRow> rows;
    std::array<int, 8> count{};
    std::array<bool, 8> spareMade{};
    const auto addRow = [&](quint64 kind, std::optional<size_t> track) {
        rows.push_back({kind, track});
        ++count[kind];
    };
    const auto spare = [&](quint64 kind, bool rule) {
        if (!spareMade[kind] && rule) {
            addRow(kind, std::nullopt);
            spareMade[kind] = true;
        }
    };
    for (size_t t = 0; t < tracks.size(); ++t) {
        const quint64 b = tracks[t].LineType;
        if (b > TrackTypeRecord) {
            continue;
        }
        if (count[TrackTypeMain] == 0 && b != TrackTypeMain) {
            addRow(TrackTypeMain, std::nullopt);
        }
        spare(TrackTypePIP, count[TrackTypePIP] <= 9 && b >= 2);
        spare(TrackTypeSubtitle, count[TrackTypeSubtitle] == 0 && b >= 3);
        spare(TrackTypeText, count[TrackTypeText] <= 9 && b >= 4);
        spare(TrackTypeEffect, count[TrackTypeEffect] == 1 && b >= 5);
        spare(TrackTypeOverlay, count[TrackTypeOverlay] == 1 && b >= 6);
        spare(TrackTypeAudio, count[TrackTypeAudio] <= 9 && b >= 7);

        const int before = count[b];
        addRow(b, t);
        if (t + 1 == tracks.size()) {
            const bool oneMore = ((b == TrackTypePIP || b == TrackTypeText || b == TrackTypeAudio) && before < 10) ||
                                 (b == TrackTypeSubtitle && before == 0) ||
                                 ((b == TrackTypeEffect || b == TrackTypeOverlay) && before < 2) ||
                                 (b == TrackTypeRecord && before <= 9);
            if (oneMore) {
                addRow(b, std::nullopt);
            }
        }
    }
    for (const quint64 kind : {TrackTypePIP, TrackTypeText, TrackTypeAudio}) {
        if (count[kind] == 0) {
            rows.push_back({kind, std::nullopt});
        }
    }
    return rows;
}

} // namespace

void ZVProjectManager::setupTrackData(const std::vector<ZVDocTimeLineModel>& tracks,
                                      const ZVProgressBlock& progressBlock) {
    std::optional<std::vector<PlannedRow>> recorded = recordedRows(tracks, projectModel_);
    const std::vector<PlannedRow> plan = recorded ? std::move(*recorded) : spareRows(tracks);
    std::vector<ZVTrackCategoryModel> rows;
    rows.reserve(plan.size());
    ZVMaterialArrayDic dic;
    for (const PlannedRow& row : plan) {
        rows.emplace_back(row.kind);
        if (row.track) {
            const ZVDocExtras& extras = tracks[*row.track].extras;
            if (extras.is_object() && !extras.empty()) {
                rows.back().setFileExtras(std::make_shared<const ZVDocExtras>(extras));
            }
            std::vector<ZVDocMaterialModel> records = tracks[*row.track].MaterialList;
            dic.insert(QString::number(qint64(rows.size() - 1)),
                       transitionDocModelArray(records, row.kind, progressBlock));
        }
    }
    categoryArray_ = std::move(rows);
    materialArrayDic_ = std::move(dic);
}

void ZVProjectManager::initProjectData(const ZVProgressBlock& progressBlock) {
    std::lock_guard openLock(openMutex_);
    if (projectModel_.TimeLine.empty()) {
        // No clips anywhere; the rows the file counts are still the project's.
        if (const auto plan = recordedRows({}, projectModel_)) {
            categoryArray_.clear();
            for (const PlannedRow& row : *plan) {
                categoryArray_.emplace_back(row.kind);
            }
            materialArrayDic_.clear();
        }
        return;
    }
    std::vector<ZVDocTimeLineModel> ordered;
    for (const ZVDocTimeLineModel& track : projectModel_.TimeLine) {
        if (track.LineType <= TrackTypeRecord) {
            ordered.push_back(track);
        }
    }
    // Stable: tracks equal in kind and index keep their file order.
    std::stable_sort(ordered.begin(), ordered.end(), [](const ZVDocTimeLineModel& a, const ZVDocTimeLineModel& b) {
        return a.LineType != b.LineType ? a.LineType < b.LineType : a.LineIndex < b.LineIndex;
    });
    isCancelOpen_.store(false);
    progressCount_.store(0);
    qint64 total = 0;
    for (const ZVDocTimeLineModel& track : ordered) {
        total += qint64(track.MaterialList.size());
    }
    materialCount_.store(total);

    // Filling records from a file is no edit: the unsaved-changes flag stays as it was.
    ZVProjectManager& shared = sharedManager();
    const bool changed = shared.isProjectChanged();
    openProbes_.clear();
    missingMedia_.clear();
    setupTrackData(ordered, progressBlock);
    missingMedia_.removeDuplicates();
    openProbes_.clear();
    shared.setIsProjectChanged(changed);

    if (isCancelOpen_.load()) {
        // The timeline will hold only part of the file: it becomes a new, unsaved project so that
        // no save ever writes the partial timeline over the opened file.
        std::lock_guard lock(fileMutex_);
        projectFile_.clear();
        ++fileGeneration_;
        autosaveOwnedFile_.clear();
        isNewFile_.store(true);
    }
}
