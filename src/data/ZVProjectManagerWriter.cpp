// Writing the timeline as a project file, and the autosave's file naming.
#include "data/ZVCaptionFontScale.h"
#include "data/ZVColor.h"
#include "data/ZVDeviceInfo.h"
#include "data/ZVFileManager.h"
#include "data/ZVLanguageManager.h"
#include "data/ZVProjectManager.h"
#include "data/ZVWriteFailure.h"
#include "data/ZVProjectPaths.h"
#include "data/ZVRecentlyManager.h"
#include "data/ZVStringExtension.h"
#include "data/ZVTrackMaterialModel.h"
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>

#include <signal.h>

#include <cerrno>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

using ZVDocTime::keep;
using ZVDocTime::microseconds;
using ZVDocTime::unsignedMicroseconds;

// The record's exact seconds, or none when every time reads back as it is.
std::optional<ZVDocSeconds> nonEmpty(const ZVDocSeconds& s) {
    return s.isEmpty() ? std::nullopt : std::optional<ZVDocSeconds>(s);
}

qint64 truncated(double value) {
    if (!std::isfinite(value)) {
        return 0;
    }
    return qint64(std::clamp(value, -9.2e18, 9.2e18));
}

ZVDocRect docRect(const SLIDE_RECT& r) {
    ZVDocRect d;
    d.Left = r.left;
    d.Top = r.top;
    d.Right = r.right;
    d.Bottom = r.bottom;
    return d;
}

// The file's form of a path: the online-materials root as "*" and "\" separators.
QString onlineForm(const QString& path, const QString& netMaterialPath) {
    const QString root = QDir::cleanPath(netMaterialPath) + QLatin1Char('/');
    return path.startsWith(root) ? QLatin1Char('*') + path.mid(root.size()) : path;
}

// A material's file form: built-in materials in their "@" form (so a project reopens on any
// machine and whichever tree the editor runs from), the online-materials root as "*", else the
// path itself.
QString materialForm(const QString& path, const QString& netMaterialPath) {
    const QString builtIn = ZVProjectPaths::builtInForm(path);
    return builtIn.isEmpty() ? onlineForm(path, netMaterialPath) : builtIn;
}

// The file's "\" separators. A path whose names hold a backslash keeps its "/" separators, so
// the reader can tell the two apart and the name comes back intact.
QString fileSeparators(QString path) {
    if (!path.contains(QLatin1Char('\\'))) {
        path.replace(QLatin1Char('/'), QLatin1Char('\\'));
    }
    return path;
}

// Only a whole ".jpeg" extension is stored as ".jpg".
QString coverForm(QString cover) {
    if (cover.endsWith(QLatin1String(".jpeg"), Qt::CaseInsensitive)) {
        cover.chop(5);
        cover += QStringLiteral(".jpg");
    }
    return cover;
}

quint64 chromaKeyColor(const VEMedia& media) {
    const auto byte = [](qint64 v) { return quint64(std::clamp<qint64>(v, 0, 255)); };
    return byte(media.clrB()) * 65536 + byte(media.clrG()) * 256 + byte(media.clrR());
}

void fillMedium(ZVDocMaterialModel& r, const VEMedia& media) {
    r.Width = truncated(media.mediaSize().width());
    r.Height = truncated(media.mediaSize().height());
    r.rcMediaPos = docRect(media.showRect());
    r.Speed = media.videoSpeed();
    r.ReversePlay = media.isReverse();
    r.ReverseFile = media.reversePath();
    if (media.isReverse()) {
        r.MaterialPath = media.reversePath();
        r.materialPathForm = ZVDocTextForm::Plain;
    }
    r.Angle = media.videoRotate();
    r.HFlip = media.videoFlip() == 1 || media.videoFlip() == 3;
    r.VFlip = media.videoFlip() == 2 || media.videoFlip() == 3;
    r.VideoTransparency = media.alpha();
    r.bkType = media.backgroundType();
    r.bkColor = ZVColor::decimalBGRIntValue(media.backgroundColor());
    r.bkImage = media.backgroundImagePath();
    r.Contrast = media.contrast();
    r.Saturation = media.saturability();
    r.Brightness = media.brightness();
    r.WhiteBalance = media.tonality();
    r.Sharp = media.sharpen();
    r.Vignette = media.vignetting();
    r.BeautyBlur = media.beautyBlurIntensity();
    r.BeautyBright = media.beautyBrightIntensity();
    r.BeautyTone = media.beautyToneIntensity();
    r.BeautyThinFace = media.beautyThinFaceIntensity();
    r.BeautyBigEye = media.beautyBigEyeIntensity();
    // -1 means no blend mode; writing 0 would reopen the clip with the list's first mode.
    r.MediaBlend = media.mediaBlend();
    if (!media.mediaMask().isEmpty()) {
        r.MediaMask = QStringLiteral("|Images\\MediaMask\\detail\\") + media.mediaMask() + QStringLiteral(".png");
    }
    r.MA_StartTime = media.maStartTime() * 1000000.0;
    r.MA_DurationTime = media.maDurationTime() * 1000000.0;
    ZVDocSeconds exact = r.Seconds.value_or(ZVDocSeconds{});
    exact.MA_StartTime = keep(media.maStartTime(), ZVDocTime::plainSeconds(r.MA_StartTime));
    exact.MA_DurationTime = keep(media.maDurationTime(), ZVDocTime::plainSeconds(r.MA_DurationTime));
    r.Seconds = nonEmpty(exact);
    r.MA_EndAnimation = truncated(double(media.maEndAnimation()) * 1000000.0);
    r.EdgeSize = media.nEdgeSize();
    r.AlphaLower = media.nAlphaLower();
    r.AlphaUpper = media.nAlphaUpper();
    r.Mute = media.audioMute();
    r.Volume = media.audioFactor();
    r.FadeIn = media.audioFadeIn();
    r.FadeOut = media.audioFadeOut();
    r.AudioEffect = media.audioEffect();
    r.AudioNsLevel = media.audioNsLevel();
    r.rcCrop = docRect(media.originClipRect());
    for (const VEZoomModelPtr& zoom : media.zoomModelArray()) {
        if (!zoom) {
            continue;
        }
        ZVDocZoomModel z;
        z.rect = docRect(zoom->originRtZoom());
        z.StartTimeLine = microseconds(zoom->startTime());
        z.EndTimeLine = microseconds(zoom->startTime() + zoom->durationTime());
        ZVDocSeconds exact;
        exact.StartTimeLine = keep(zoom->startTime(), ZVDocTime::plainSeconds(double(z.StartTimeLine)));
        exact.Duration =
            keep(zoom->durationTime(), ZVDocTime::plainSeconds(double(z.EndTimeLine) - double(z.StartTimeLine)));
        z.Seconds = nonEmpty(exact);
        r.Scale.push_back(z);
    }
    for (const VEMosaicModelPtr& mosaic : media.mosaicModelArray()) {
        if (mosaic) {
            r.MosaicList.push_back(docRect(mosaic->originRtMosaic()));
        }
    }
    for (const VEDeLogoModelPtr& logo : media.deLogoModelArray()) {
        if (logo) {
            r.DelogoList.push_back(docRect(logo->originRtDeLogo()));
        }
    }
    r.ChromaKey_Enabled = media.nEnable() != 0;
    r.ChromaKey_Color = chromaKeyColor(media);
}

// The stored span is centred on the clip's cut-out point, counted in whole microseconds: the span
// read back (a float number of seconds) rounds to the very span written, so the transition keeps
// its length and place through any number of saves. Only the length is read back, so a span reaching
// before the source's start (the fields are unsigned) starts at 0 and keeps its whole length.
void centreOnCutOut(ZVDocTransitionModel& t, const ZVTrackMaterialModel& clip, double length) {
    const qint64 out = microseconds(clip.mediaRightTime());
    const qint64 span = ZVDocTime::spanMicroseconds(length);
    const qint64 start = std::max<qint64>(out - span / 2, 0);
    t.StartTimeLine = quint64(start);
    t.EndTimeLine = quint64(start + span);
}

// The transition's record but its file forms, which finishClip makes.
ZVDocTransitionModel transitionRecord(const ZVTrackMaterialModel& clip, const ZVTrackMaterialModel& transition) {
    ZVDocTransitionModel t;
    t.strDisplayText = transition.strDisplayText().isEmpty() ? transition.name() : transition.strDisplayText();
    t.strMaterialType =
        transition.filePath().contains(QStringLiteral(".frag")) ? QStringLiteral("shader") : QStringLiteral("image");
    centreOnCutOut(t, clip, transition.mediaRightTime());
    ZVDocSeconds exact;
    exact.Length =
        keep(transition.mediaRightTime(), ZVDocTime::transitionLength(qint64(t.EndTimeLine - t.StartTimeLine)));
    t.Seconds = nonEmpty(exact);
    return t;
}

// One clip as the writer needs it, copied from the live record on the main thread: plain values,
// so that the path forms (string work that grows with the clips) are made on the save queue.
struct ClipCapture {
    ZVDocMaterialModel record; // every field but those the path forms make
    QString filePath;
    QString cover;
    QString storedFilePath;
    QString storedFilePathTarget;
    QString maConfig;
    QString transitionFile;
    QString transitionCover;
    QString offlinePath;
    quint64 kind = 0;
    bool hasMedia = false;
    bool liveTransition = false;
    bool offline = false;
};

ClipCapture captureClip(const ZVTrackMaterialModel& clip, quint64 lineType) {
    ClipCapture c;
    ZVDocMaterialModel& r = c.record;
    r.MaterialType = lineType;
    c.kind = clip.materialType();
    r.isTextOpening = clip.isTextOpening();
    r.isTextEnding = clip.isTextEnding();
    c.filePath = clip.filePath();
    c.cover = clip.cover();
    c.storedFilePath = clip.storedFilePath();
    c.storedFilePathTarget = clip.storedFilePathTarget();
    r.strDisplayText = clip.strDisplayText().isEmpty() ? clip.name() : clip.strDisplayText();
    r.HasAudioTrack = clip.hasAudioTrack();
    r.IsImage = clip.isImage();
    r.IsAudio = clip.isAudio();
    r.StartTimeLine = unsignedMicroseconds(clip.mediaOriginTime());
    r.TotalTime = unsignedMicroseconds(clip.mediaTotalTime());
    r.EndTimeLine = r.StartTimeLine + r.TotalTime;
    r.StartCutTime = unsignedMicroseconds(clip.mediaLeftTime());
    r.EndCutTime = unsignedMicroseconds(clip.mediaRightTime());
    {
        ZVDocSeconds exact;
        exact.StartTimeLine = keep(clip.mediaOriginTime(), ZVDocTime::seconds(r.StartTimeLine));
        exact.TotalTime = keep(clip.mediaTotalTime(), ZVDocTime::seconds(r.TotalTime));
        exact.StartCutTime = keep(clip.mediaLeftTime(), ZVDocTime::seconds(r.StartCutTime));
        exact.EndCutTime = keep(clip.mediaRightTime(), ZVDocTime::seconds(r.EndCutTime));
        r.Seconds = nonEmpty(exact);
    }
    // Encoded: the material path is the file path's form; a reversed medium names its own file.
    r.materialPathForm = ZVDocTextForm::Encoded;
    if (clip.media()) {
        c.hasMedia = true;
        c.maConfig = clip.media()->maConfig();
        fillMedium(r, *clip.media());
    }
    if (clip.isOffline()) {
        c.offline = true;
        c.offlinePath = clip.offlinePath();
    }
    if (!clip.subtitleArray().empty()) {
        r.TextParam = ZVProjectManager::transitionSubtitleModelArray(clip.subtitleArray());
    } else if (clip.subtitleDocArray() && !clip.subtitleDocArray()->empty()) {
        // Pieces read from a file that no translation has taken over yet are still the clip's captions.
        r.TextParam = ZVProjectManager::transitionSubtitleModelArray(*clip.subtitleDocArray());
    }
    if (clip.transitionModel()) {
        r.Trans = transitionRecord(clip, *clip.transitionModel());
        c.liveTransition = true;
        c.transitionFile = clip.transitionModel()->filePath();
        c.transitionCover = clip.transitionModel()->cover();
    } else if (clip.storedTransition()) {
        r.Trans = *clip.storedTransition();
        const double span = double(r.Trans->EndTimeLine) - double(r.Trans->StartTimeLine);
        centreOnCutOut(*r.Trans, clip, std::max(0.0, span) / 1000000.0);
    }
    if (ZVTrackMaterialModel::isAudioKind(clip.materialType()) && clip.audio()) {
        r.AudioSpeed = clip.audio()->audioSpeed();
    }
    if (clip.fileRecord()) {
        ZVDocGraftExtras(r, *clip.fileRecord());
    }
    return c;
}

// The file's forms of the captured paths. Needs a RootsScope on the calling thread.
ZVDocMaterialModel finishClip(ClipCapture&& c, const QString& netMaterialPath, const QString& targetFolder) {
    ZVDocMaterialModel r = std::move(c.record);
    QString filePath = c.filePath;
    QString cover = c.cover;
    const QString builtIn = ZVProjectPaths::builtInForm(filePath);
    if (!builtIn.isEmpty()) {
        filePath = builtIn;
    } else if (zv::isPathAtOrBelow(netMaterialPath, filePath)) {
        filePath = onlineForm(filePath, netMaterialPath);
        cover = onlineForm(cover, netMaterialPath);
    } else if (!c.storedFilePath.isEmpty() && !targetFolder.isEmpty() && c.storedFilePathTarget == filePath &&
               ZVProjectPaths::resolveRelative(c.storedFilePath, targetFolder) == filePath) {
        filePath = c.storedFilePath;
    }
    const QString builtInCover = ZVProjectPaths::builtInForm(cover);
    if (!builtInCover.isEmpty()) {
        cover = builtInCover;
    }
    r.FilePath = fileSeparators(filePath);
    if (r.FilePath.startsWith(QLatin1String("*effect\\"))) {
        r.FilePath = QStringLiteral("*VideoEffect") + r.FilePath.mid(7);
    }
    r.MaterialCover = coverForm(fileSeparators(cover));
    if (r.materialPathForm == ZVDocTextForm::Encoded) {
        r.MaterialPath = r.FilePath;
    }
    if (c.hasMedia) {
        r.MA_Config = fileSeparators(materialForm(c.maConfig, netMaterialPath));
    }
    if (c.offline) {
        // Media missing at open: the path goes back exactly as the file had it.
        r.FilePath = c.offlinePath;
        r.MaterialPath = r.FilePath;
        r.materialPathForm = ZVDocTextForm::Encoded;
    }
    if (c.liveTransition && r.Trans) {
        r.Trans->TransFile = fileSeparators(materialForm(c.transitionFile, netMaterialPath));
        r.Trans->TransCover = fileSeparators(materialForm(c.transitionCover, netMaterialPath));
    }
    // The reader tells most kinds by the track and the file; where that would give another one,
    // the record names it.
    ZVDocMaterialModel asRead = r;
    asRead.MaterialType = ZVProjectModel::trackTypeForLineType(r.MaterialType);
    asRead.ClipKind.reset();
    if (ZVProjectManager::switchTrackTypeToMaterialType(asRead, netMaterialPath) != c.kind) {
        r.ClipKind = c.kind;
    }
    return r;
}

// Every row in time order (stable: clips at one time keep the timeline's order), so a reader
// placing them one by one meets them as the timeline had them.
void sortByStart(std::vector<ZVDocMaterialModel>& records) {
    std::stable_sort(records.begin(), records.end(), [](const ZVDocMaterialModel& a, const ZVDocMaterialModel& b) {
        return a.StartTimeLine < b.StartTimeLine;
    });
}

void raiseCounter(ZVProjectModel& root, quint64 trackType) {
    switch (trackType) {
    case TrackTypePIP:
        ++root.PictureInVideoCount;
        break;
    case TrackTypeSubtitle:
    case TrackTypeText:
        ++root.TextCount;
        break;
    case TrackTypeEffect:
        ++root.FilterCount;
        break;
    case TrackTypeOverlay:
        ++root.OverlayCount;
        break;
    case TrackTypeAudio:
        ++root.MusicCount;
        break;
    case TrackTypeRecord:
        ++root.RecordAudioCount;
        break;
    default:
        break;
    }
}

} // namespace

std::vector<ZVDocTextModel>
ZVProjectManager::transitionSubtitleModelArray(const std::vector<std::shared_ptr<ZVSubtitleBaseModel>>& pieces) {
    std::vector<ZVDocTextModel> records;
    records.reserve(pieces.size());
    for (const auto& piece : pieces) {
        if (!piece) {
            continue;
        }
        ZVDocTextModel t;
        t.rcTextPos = docRect(piece->rtShow());
        t.TextAngle = piece->angle();
        t.Animation = piece->motion();
        // The file keeps whole seconds only (a format limit). A chosen animation without a length
        // plays one second: that is what is saved, not 0.
        const double motionTime = piece->motion() != 0 && !(piece->motionTime() > 0) ? 1.0 : piece->motionTime();
        t.MotionTime = truncated(motionTime);
        t.TextType = piece->subtitleType();
        if (const auto* text = dynamic_cast<const ZVSubtitleTextModel*>(piece.get())) {
            t.FontName = text->fontName();
            t.Text = text->textContent();
            t.TextColor = ZVColor::decimalBGRIntValue(text->textColor());
            t.FontSize = truncated(text->fontSize());
            t.Bold = text->bold() ? 1 : 0;
            t.Italic = text->italic() ? 1 : 0;
            t.UnderLine = text->underline() ? 1 : 0;
            t.TextAlignment = text->textAlignment() % 3;
            t.vertical = text->vertical() ? 1 : 0;
            t.Transpancy = text->alpha();
            t.stokerSize = truncated(text->strokeWidth());
            t.stokerColor = ZVColor::decimalBGRIntValue(text->borderColor());
            t.Shadow = text->shadow() ? 1 : 0;
            t.ShadowColor = ZVColor::decimalBGRIntValue(text->shadowColor());
        } else if (const auto* colour = dynamic_cast<const ZVSubtitleColorModel*>(piece.get())) {
            t.clrRect = qint64(ZVColor::decimalBGRIntValue(colour->rgbColor()));
        }
        records.push_back(std::move(t));
    }
    return records;
}

std::vector<ZVDocMaterialModel>
ZVProjectManager::transitionModelArray(const std::vector<ZVTrackMaterialModelPtr>& clips, quint64 lineType,
                                       const ZVProgressBlock& progressBlock, const QString& targetFolder) {
    std::vector<ZVDocMaterialModel> result;
    result.reserve(clips.size());
    const QString& net = ZVFileManager::sharedManager().netMaterialPath();
    for (const ZVTrackMaterialModelPtr& clip : clips) {
        if (clip) {
            result.push_back(finishClip(captureClip(*clip, lineType), net, targetFolder));
        }
        const qint64 done = ++progressCount_;
        const qint64 total = materialCount_.load();
        if (progressBlock && total > 0) {
            progressBlock(double(done) / double(total) * 0.5);
        }
    }
    sortByStart(result);
    return result;
}

// The timeline as the writer needs it, copied on the main thread. What is left (the path forms,
// the machine's description, the order in time) needs no live record.
struct ZVProjectSnapshot {
    ZVProjectModel root; // the file's head and its rows, their clip lists still empty
    std::vector<std::vector<ClipCapture>> clips; // one list per row of root.TimeLine
    QString netMaterialPath;
};

std::shared_ptr<ZVProjectSnapshot>
ZVProjectManager::snapshotWithArray(const std::vector<ZVTrackCategoryModel>& categoryArray,
                                    const ZVMaterialArrayDic& materialViewDic) {
    auto snapshot = std::make_shared<ZVProjectSnapshot>();
    snapshot->netMaterialPath = ZVFileManager::sharedManager().netMaterialPath();
    ZVProjectModel& root = snapshot->root;
    root.AspectRation = aspectRationType_;
    root.extras = projectModel_.extras; // what a newer version keeps at the top of the file
    root.TotalTime = totalTime_;
    root.SeekTime = seekTime_;
    root.ProjectVer = DeviceInfo::getAppVersion();
    root.CaptionFontLines = quint64(ZVCaptionFontScale::kFrameLines);
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            root.ScreenWidth = screen->geometry().width();
            root.ScreenHeight = screen->geometry().height();
        }
    }

    quint64 previousKind = 0;
    size_t runStart = 0;
    for (size_t i = 0; i < categoryArray.size(); ++i) {
        const quint64 kind = categoryArray[i].trackType();
        ZVDocTimeLineModel track;
        track.LineType = ZVProjectModel::lineTypeForTrackType(kind);
        raiseCounter(root, kind);
        if (kind == previousKind) {
            track.LineIndex = qint64(i - runStart);
        } else {
            runStart = i;
            previousKind = kind;
            track.LineIndex = 0;
        }
        track.Used = true;
        if (const auto& extras = categoryArray[i].fileExtras()) {
            track.extras = *extras;
        }
        std::vector<ClipCapture> captured;
        const auto cells = materialViewDic.constFind(QString::number(qint64(i)));
        if (cells != materialViewDic.cend()) {
            captured.reserve(cells->size());
            for (const ZVTrackMaterialModelPtr& clip : *cells) {
                if (clip) {
                    captured.push_back(captureClip(*clip, track.LineType));
                }
            }
        }
        if (!captured.empty()) {
            root.TimeLine.push_back(std::move(track));
            snapshot->clips.push_back(std::move(captured));
        }
    }
    return snapshot;
}

ZVProjectModel ZVProjectManager::modelFromSnapshot(ZVProjectSnapshot& snapshot, const QString& targetFolder) {
    const ZVProjectPaths::RootsScope roots;
    ZVProjectModel root = std::move(snapshot.root);
    root.DisplayDevice = DeviceInfo::getDisplayDevice();
    root.OperatingSystem = DeviceInfo::getOperatingSystem();
    for (size_t row = 0; row < root.TimeLine.size() && row < snapshot.clips.size(); ++row) {
        std::vector<ZVDocMaterialModel>& records = root.TimeLine[row].MaterialList;
        records.reserve(snapshot.clips[row].size());
        for (ClipCapture& clip : snapshot.clips[row]) {
            records.push_back(finishClip(std::move(clip), snapshot.netMaterialPath, targetFolder));
        }
        sortByStart(records);
    }
    snapshot.clips.clear();
    return root;
}

ZVProjectModel ZVProjectManager::projectModelWithArray(const std::vector<ZVTrackCategoryModel>& categoryArray,
                                                       const ZVMaterialArrayDic& materialViewDic,
                                                       const QString& targetFolder) {
    return modelFromSnapshot(*snapshotWithArray(categoryArray, materialViewDic), targetFolder);
}

bool ZVProjectManager::writeModel(const QString& filePath, const ZVProjectModel& root, QString* reason) {
    if (filePath.isEmpty()) {
        *reason = localizedString(QStringLiteral("SaveProjectNoFile"));
        return false;
    }
    const QString folder = QFileInfo(filePath).absolutePath();
    if (!QFileInfo(folder).isDir()) {
        *reason = localizedString(QStringLiteral("SaveReasonNoFolder"));
        return false;
    }
    const std::string text = root.toJsonText();
    // Never a file the reader refuses: the last good file stays instead.
    const std::string refusal = ZVProjectModel::writeRefusal(root, text.size());
    if (!refusal.empty()) {
        *reason = localizedString(QStringLiteral("SaveReasonUnreadable")).arg(QString::fromStdString(refusal));
        return false;
    }
    // A save killed half-way leaves its temporary here: the next start must look in this folder
    // even when the project never reached the recent list.
    noteWorkFolder(folder);
    int code = 0;
    if (!zv::writeFileAtomically(filePath, QByteArray(text.data(), qsizetype(text.size())), true, nullptr, &code)) {
        *reason = writeFailureReason(code);
        return false;
    }
    return true;
}

void ZVProjectManager::noteSaveResult(bool written, const QString& filePath, const QString& reason) {
    std::lock_guard lock(fileMutex_);
    lastSaveFile_ = written ? QString() : filePath;
    lastSaveReason_ = written ? QString() : reason;
}

QString ZVProjectManager::lastSaveError() const {
    std::lock_guard lock(fileMutex_);
    if (lastSaveFile_.isEmpty()) {
        return lastSaveReason_;
    }
    return localizedString(QStringLiteral("SaveProjectFailedTo")).arg(QDir::toNativeSeparators(lastSaveFile_)) +
           QStringLiteral(": ") + lastSaveReason_;
}

QString ZVProjectManager::lastSaveCause() const {
    std::lock_guard lock(fileMutex_);
    if (lastSaveFile_.isEmpty()) {
        return lastSaveReason_;
    }
    return QDir::toNativeSeparators(lastSaveFile_) + QStringLiteral(": ") + lastSaveReason_;
}

bool ZVProjectManager::saveDocToFile(const QString& filePath, const std::vector<ZVTrackCategoryModel>& categoryArray,
                                     const ZVMaterialArrayDic& materialViewDic) {
    const ZVProjectModel root = projectModelWithArray(categoryArray, materialViewDic, QFileInfo(filePath).absolutePath());
    bool written = false;
    QString why;
    // Behind any save still queued, so that an older snapshot never lands over this one.
    saveQueue_.sync([&] { written = writeModel(filePath, root, &why); });
    noteSaveResult(written, filePath, why);
    return written;
}

void ZVProjectManager::saveDocToFileInBackground(const QString& filePath,
                                                 const std::vector<ZVTrackCategoryModel>& categoryArray,
                                                 const ZVMaterialArrayDic& materialViewDic, ZVSaveDone done) {
    std::shared_ptr<ZVProjectSnapshot> snapshot = snapshotWithArray(categoryArray, materialViewDic);
    // An edit made while the file is written raises the flag again.
    setIsProjectChanged(false);
    const quint64 generation = fileGeneration();
    saveQueue_.async([this, filePath, snapshot, generation, done = std::move(done)] {
        const ZVProjectModel root = modelFromSnapshot(*snapshot, QFileInfo(filePath).absolutePath());
        QString why;
        const bool written = writeModel(filePath, root, &why);
        noteSaveResult(written, filePath, why);
        if (!written && fileGeneration() == generation) {
            setIsProjectChanged(true);
        }
        if (done) {
            zv::Dispatch::main([done, written] { done(written); });
        }
    });
}

void ZVProjectManager::saveDocToDraftInBackground(const std::vector<ZVTrackCategoryModel>& categoryArray,
                                                  const ZVMaterialArrayDic& materialViewDic, ZVSaveDone done) {
    std::shared_ptr<ZVProjectSnapshot> snapshot = snapshotWithArray(categoryArray, materialViewDic);
    const QString folder = draftFolder();
    const quint64 generation = fileGeneration();
    saveQueue_.async([this, snapshot, folder, generation, done = std::move(done)] {
        const ZVProjectModel root = modelFromSnapshot(*snapshot, folder);
        bool dropped = false;
        const bool written = writeDraft(root, generation, &dropped);
        if (done && !dropped) {
            zv::Dispatch::main([done, written] { done(written); });
        }
    });
}

void ZVProjectManager::waitForSaves() {
    saveQueue_.sync([] {});
}

bool ZVProjectManager::saveDocAsFile(const QString& filePath, const std::vector<ZVTrackCategoryModel>& categoryArray,
                                     const ZVMaterialArrayDic& materialViewDic) {
    const quint64 generation = fileGeneration();
    if (!saveDocToFile(filePath, categoryArray, materialViewDic)) {
        return false;
    }
    adoptSavedFile(filePath, generation);
    return true;
}

void ZVProjectManager::saveDocAsFileInBackground(const QString& filePath,
                                                 const std::vector<ZVTrackCategoryModel>& categoryArray,
                                                 const ZVMaterialArrayDic& materialViewDic, ZVSaveDone done) {
    std::shared_ptr<ZVProjectSnapshot> snapshot = snapshotWithArray(categoryArray, materialViewDic);
    const bool wasChanged = isProjectChanged();
    setIsProjectChanged(false);
    const quint64 generation = fileGeneration();
    saveQueue_.async([this, filePath, snapshot, generation, wasChanged, done = std::move(done)] {
        const ZVProjectModel root = modelFromSnapshot(*snapshot, QFileInfo(filePath).absolutePath());
        QString why;
        const bool written = writeModel(filePath, root, &why);
        noteSaveResult(written, filePath, why);
        if (written) {
            adoptSavedFile(filePath, generation);
        } else if (wasChanged && fileGeneration() == generation) {
            setIsProjectChanged(true);
        }
        if (done) {
            zv::Dispatch::main([done, written] { done(written); });
        }
    });
}

void ZVProjectManager::adoptSavedFile(const QString& filePath, quint64 generation) {
    // Only a whole file becomes the project's: a failed save as leaves every later save and
    // autosave going where they went. A project replaced meanwhile keeps its own file.
    std::lock_guard lock(fileMutex_);
    if (fileGeneration_ != generation) {
        return;
    }
    projectFile_ = filePath;
    ++fileGeneration_;
    autosaveOwnedFile_.clear();
    isNewFile_.store(false);
}

QString ZVProjectManager::draftLedgerPath() {
    return ZVFileManager::sharedManager().draftPath() + QStringLiteral("/autosaves.list");
}

QString ZVProjectManager::workFolderListPath() {
    return ZVFileManager::sharedManager().draftPath() + QStringLiteral("/workfolders.list");
}

void ZVProjectManager::noteWorkFolder(const QString& folder) {
    // Saves call this every time: a folder already noted is not added again.
    static std::mutex noting;
    std::lock_guard lock(noting);
    const QByteArray line = QFileInfo(folder).absoluteFilePath().toUtf8();
    QFile list(workFolderListPath());
    if (list.open(QIODevice::ReadOnly) && list.readAll().split('\n').contains(line)) {
        return;
    }
    list.close();
    if (QDir().mkpath(QFileInfo(list).absolutePath()) && list.open(QIODevice::Append)) {
        list.write(line + '\n');
    }
}

QStringList ZVProjectManager::cleanStaleDrafts(qint64 staleAfterSecs) {
    struct Entry {
        qint64 pid = 0;
        QString path;
        QString replaced; // the draft this one took over from, "" for the first
        QByteArray line;
    };
    std::vector<Entry> entries;
    QFile ledger(draftLedgerPath());
    if (ledger.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : ledger.readAll().split('\n')) {
            const QList<QByteArray> fields = line.split('\t');
            if (fields.size() < 2 || fields[0].toLongLong() <= 0) {
                continue;
            }
            const QString path = QString::fromUtf8(fields[1]);
            if (QFileInfo::exists(path)) {
                entries.push_back(
                    {fields[0].toLongLong(), path, fields.size() > 2 ? QString::fromUtf8(fields[2]) : QString(), line});
            }
        }
        ledger.close();
    }
    const auto running = [](qint64 pid) { return pid != QCoreApplication::applicationPid() && zv::isProcessRunning(pid); };
    const QStringList listed = ZVRecentlyManager::sharedManager().listedProjects();
    QStringList removed;
    QByteArray kept;
    QSet<QString> folders;
    for (const Entry& e : entries) {
        folders.insert(QFileInfo(e.path).absolutePath());
        if (running(e.pid)) {
            kept += e.line + '\n'; // a running editor's own draft
            continue;
        }
        // Every draft a run ended with, normally or killed, is the only copy of its project. Only
        // a draft whose successor was written whole before the run was killed (so it was never
        // removed) is debris, and even then not when the user has it in the recent list or
        // saved it since its successor was written.
        const QFileInfo previous(e.replaced);
        const QFileInfo successor(e.path);
        if (!e.replaced.isEmpty() && previous.isFile() && successor.size() > 0 && !listed.contains(e.replaced) &&
            previous.lastModified() <= successor.lastModified() && QFile::remove(e.replaced)) {
            removed << e.replaced;
        }
    }
    // Leftovers of atomic writes, archives and exports that were cut off: only names this
    // editor makes, and only when the process that made them is gone.
    const ZVFileManager& files = ZVFileManager::sharedManager();
    for (const QString& own : {ZVRecentlyManager::sharedManager().draftSaveDirectory(), files.draftPath(),
                               files.recentlyPath(), zv::Paths::configRoot()}) {
        folders.insert(own);
    }
    for (const QString& path : listed) {
        folders.insert(QFileInfo(path).absolutePath());
    }
    QFile work(workFolderListPath());
    if (work.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : work.readAll().split('\n')) {
            if (!line.isEmpty()) {
                folders.insert(QString::fromUtf8(line));
            }
        }
        work.close();
    }
    QByteArray stillInUse;
    for (const QString& folder : folders) {
        zv::removeStaleTemporaries(folder, staleAfterSecs);
        for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System)) {
            if (zv::isEditorTemporaryName(name)) {
                stillInUse += folder.toUtf8() + '\n'; // a running editor's, or too young: next time
                break;
            }
        }
    }
    files.removeCaptionPicturesOfEndedRuns();
    QString why;
    if (!zv::writeFileAtomically(workFolderListPath(), stillInUse, true, &why) ||
        !zv::writeFileAtomically(draftLedgerPath(), kept, true, &why)) {
        qWarning("%s", qPrintable(why));
    }
    return removed;
}

bool ZVProjectManager::saveDocToDraftWithArray(const std::vector<ZVTrackCategoryModel>& categoryArray,
                                               const ZVMaterialArrayDic& materialViewDic) {
    const ZVProjectModel root = projectModelWithArray(categoryArray, materialViewDic, draftFolder());
    const quint64 generation = fileGeneration();
    bool written = false;
    saveQueue_.sync([&] { written = writeDraft(root, generation, nullptr); });
    return written;
}

QString ZVProjectManager::draftFolder() const {
    const QString file = projectFile();
    return draftTakesNewName(file) ? ZVRecentlyManager::sharedManager().draftSaveDirectory()
                                   : QFileInfo(file).absolutePath();
}

bool ZVProjectManager::draftTakesNewName(const QString& projectFile) const {
    // A new project's draft gets a fresh name in the draft folder; an opened one is written in place.
    return isNewFile_.load() || projectFile.isEmpty();
}

bool ZVProjectManager::writeDraft(const ZVProjectModel& root, quint64 generation, bool* dropped) {
    QString previous;
    QString target;
    {
        std::lock_guard lock(fileMutex_);
        if (fileGeneration_ != generation) {
            // Another project is open now: this snapshot is not its content.
            if (dropped) {
                *dropped = true;
            }
            return false;
        }
        previous = projectFile_;
    }
    if (draftTakesNewName(previous)) {
        // A new project gets a fresh time-stamped name at every save.
        // Another project (of another run, or saved within the same second) may have the stamp:
        // it is never written over.
        const QString stem = ZVRecentlyManager::sharedManager().draftSaveDirectory() + QLatin1Char('/') +
                             ZVDate::stringValue(QDateTime::currentDateTime());
        target = stem + QStringLiteral(".zvp");
        for (int n = 2; (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) && n < 100000; ++n) {
            target = stem + QLatin1Char('_') + QString::number(n) + QStringLiteral(".zvp");
        }
    } else {
        target = previous;
    }
    QString why;
    if (!writeModel(target, root, &why)) {
        noteSaveResult(false, target, why);
        return false; // the previous file, if any, is still the project; lastSaveError says why
    }
    noteSaveResult(true, target, {});
    std::lock_guard lock(fileMutex_);
    if (fileGeneration_ != generation) {
        return true; // written for the project that was open; the one open now keeps its file
    }
    if (target != previous) {
        // Remembered with our process id and the draft it takes over from, so a later start can
        // tell a copy a killed editor had no time to remove from a project's only copy.
        QFile ledger(draftLedgerPath());
        const QString replaced = !previous.isEmpty() && previous == autosaveOwnedFile_ ? previous : QString();
        if (QDir().mkpath(QFileInfo(ledger).absolutePath()) && ledger.open(QIODevice::Append)) {
            ledger.write(QByteArray::number(QCoreApplication::applicationPid()) + '\t' + target.toUtf8() + '\t' +
                         replaced.toUtf8() + '\n');
        }
        // Only a file this autosave made itself may go, and only now that its successor exists.
        if (!previous.isEmpty() && previous == autosaveOwnedFile_) {
            QFile::remove(previous);
        }
        autosaveOwnedFile_ = target;
    }
    projectFile_ = target;
    return true;
}
