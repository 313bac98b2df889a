/*
 * Turns the speech in timeline clips into subtitle clips. asrAction asks for the language and
 * tracks, start copies the clips into plain values and opens the progress sheet, and
 * progressControllerStartTask recognises them one after another on a worker. Subtitles are added
 * in blocks sent to the main thread, and the last block closes the sheet and calls finish, which
 * schedules the run's deletion. A selected clip has its used part extracted first, while listed
 * clips are recognised from their whole files, so the two modes place sentences by different
 * rules.
 */
#include "speech/ZVASRRun.h"

#include "data/VEVirualVideo.h"
#include "data/ZVEditViewManager.h"
#include "data/ZVFileManager.h"
#include "data/ZVLanguageManager.h"
#include "data/ZVTrackMaterialEngine.h"
#include "kit/ZVHintView.h"
#include "platform/Dispatch.h"
#include "platform/Paths.h"
#include "speech/ZVTTSRun.h"
#include "text/ZVSubtitleToPicture.h"
#include "text/ZVTextServices.h"
#include "timeline/ZVTrackContent.h"
#include "timeline/ZVTrackMaterialView.h"

#include <rdve.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace {

int64_t toUs(double seconds) {
    return int64_t(seconds * 1000000.0);
}

} // namespace

// Copies what the worker needs, so it never reads the live model. Speed and volume come from the
// audio object for audio kinds and otherwise from the first medium; with neither, the defaults
// stay. Only the second branch can mark a clip silent, and there a reversed clip with a reversed
// file uses that file.
ZVASRRun::ASRClip ZVASRRun::ASRClip::fromModel(const ZVTrackMaterialModel& clip) {
    ASRClip c;
    c.materialType = clip.materialType();
    c.isAudio = clip.isAudio() || ZVTrackMaterialModel::isAudioKind(clip.materialType());
    c.origin = clip.mediaOriginTime();
    c.left = clip.mediaLeftTime();
    c.right = clip.mediaRightTime();
    c.total = clip.mediaTotalTime();
    c.path = clip.filePath();
    if (ZVTrackMaterialModel::isAudioKind(clip.materialType()) && clip.audio()) {
        c.speed = clip.audio()->effectiveAudioSpeed();
        c.factor = clip.audio()->audioFactor();
    } else if (clip.media()) {
        c.speed = clip.media()->effectiveVideoSpeed();
        c.factor = clip.media()->audioFactor();
        c.silent = clip.media()->audioMute() || clip.media()->audioSplit();
        if (clip.media()->isReverse() && !clip.media()->reversePath().isEmpty()) {
            c.path = clip.media()->reversePath();
        }
    }
    return c;
}

// Not a child of the timeline: the worker reads the run, which lives until its last step reports.
ZVASRRun::ZVASRRun(ZVTrackContent* content) : content_(content), guard_(this) {}

// An unknown choice takes nothing. asrAction also uses the All choice to test whether the timeline
// has any clip worth recognising.
bool ZVASRRun::trackChoiceTakes(qint64 choice, quint64 type) {
    switch (choice) {
    case ASRTrackChoiceVideo:
        return type == MaterialTypeVideo || type == MaterialTypePIPVideo;
    case ASRTrackChoiceRecord:
        return type == MaterialTypeVoice;
    case ASRTrackChoiceMusic:
        return type == MaterialTypeMusic;
    case ASRTrackChoiceAll:
        return type == MaterialTypeVideo || type == MaterialTypePIPVideo || type == MaterialTypeVoice ||
               type == MaterialTypeMusic;
    default:
        return false;
    }
}

// The extract starts at the clip's cut-in and already plays at its speed, so only the timeline
// origin is added: a sentence at 2.5 in a clip at 10 lands at 12.5. Where separationAudio returns
// the source itself, less than 0.1 s has been trimmed off.
std::vector<ZVASRTextModel> ZVASRRun::oneClipSentences(const std::vector<ZVASRTextModel>& sentences, double origin) {
    std::vector<ZVASRTextModel> out = sentences;
    for (ZVASRTextModel& s : out) {
        s.startTime += origin;
    }
    return out;
}

// Here the times count from the start of the source file, so trim and speed are applied
// afterwards. With origin 10, left 4, right 12 and speed 2, a sentence at 6 lasting 3 lands at 11
// and lasts 1.5. One starting at 3 or 13 is dropped; both limits themselves are kept.
std::vector<ZVASRTextModel> ZVASRRun::listModeSentences(const std::vector<ZVASRTextModel>& sentences,
                                                        const ASRClip& clip) {
    std::vector<ZVASRTextModel> out;
    // Guards the divisions below against a zero or negative speed.
    const double speed = clip.speed > 0 ? clip.speed : 1;
    for (const ZVASRTextModel& s : sentences) {
        if (s.startTime < clip.left || s.startTime > clip.right) {
            continue;
        }
        out.push_back({s.textContent, clip.origin + (s.startTime - clip.left) / speed, s.duration / speed});
    }
    return out;
}

// Returns the file to recognise, or an empty string with `error` filled in. It blocks twice on
// work done by the main thread, so it belongs on the worker.
QString ZVASRRun::separationAudio(const ASRClip& clip, QString* error) {
    if (clip.path.isEmpty() || !QFileInfo(clip.path).isFile()) {
        *error = localizedString(QStringLiteral("ASRLanguageWindow_noSound"));
        return {};
    }
    // An audio clip at normal speed that uses all but less than 0.1 s of its source needs no
    // encode: with total 10, left 0.05 and right 10, 9.9 < 9.95 holds. Any other speed must be
    // encoded for the sentence times to match the timeline.
    if (clip.isAudio && clip.total - 0.1 < clip.right - clip.left && clip.speed == 1) {
        return clip.path;
    }
    const QString out =
        QStringLiteral("%1/%2.mp3")
            .arg(ZVFileManager::sharedManager().audioToTextPath(), QString::number(ZVTTSRun::uniqueMicroseconds()));
    // Encoded under a temporary name and renamed when whole: a kill or a full disk leaves nothing
    // cut off under the extract's name, and the next start removes the temporary.
    const QString partial = zv::temporaryPathFor(out, QStringLiteral("mp3"));
    // Engine objects are made on the main thread; only the encode runs here.
    struct Setup {
        zv::Semaphore done;
        RDVE_HANDLE vv = nullptr;
        bool ok = false;
    };
    auto setup = std::make_shared<Setup>();
    zv::Dispatch::main([setup, clip, partial] {
        setup->vv = rdVEVirtualVideoCreate();
        // Named byte arrays keep the text behind constData alive for the engine calls below.
        const QByteArray path = clip.path.toUtf8(), out8 = partial.toUtf8();
        const int64_t cutIn = toUs(clip.left), cutOut = toUs(clip.right);
        // The sound alone is wanted: the source goes in as an audio medium, pictures are never decoded.
        RDVE_AUDIO a =
            setup->vv ? rdVEAddAudioMedia(setup->vv, path.constData(), cutIn, cutOut, 0, cutOut - cutIn, 1.0) : nullptr;
        if (a) {
            if (clip.factor != 1.f) {
                rdVESetAudioMediaVolFactor(a, clip.factor);
            }
            // The extract begins at 0 and lasts the played length: left 4, right 12 at speed 2
            // gives 4 seconds.
            rdVESetAudioMediaTimeline(a, 0, toUs(clip.right / clip.speed - clip.left / clip.speed));
            rdVESetAudioMediaCutTime(a, cutIn, cutOut);
            rdVESetAudioMediaPlaySpeed(a, clip.speed);
            setup->ok = rdVESetOutPath(setup->vv, out8.constData()) >= 0;
            rdVESetAudioCodec(setup->vv, "mp3");
            rdVESetAudioChannels(setup->vv, 2);
            rdVESetAudioSamples(setup->vv, 44100);
            rdVESetAudioBitrate(setup->vv, 128);
            setup->ok = setup->ok && rdVEEditMediaInit(setup->vv) == RDVE_OK;
        }
        // Signalled outside the branch, so the worker wakes even when the engine object or its
        // audio could not be made.
        setup->done.signal();
    });
    setup->done.wait();
    const bool encoded = setup->ok && rdVEEditMedia(setup->vv) == RDVE_OK;
    auto teardown = std::make_shared<Setup>();
    // Runs after a failed encode too, so the engine object is always released, again on the main
    // thread. The fresh Setup supplies a separate semaphore and result.
    zv::Dispatch::main([setup, teardown] {
        teardown->ok = setup->vv && rdVEEditStop(setup->vv) == RDVE_OK;
        if (setup->vv) {
            rdVEVirtualVideoDestory(setup->vv);
        }
        teardown->done.signal();
    });
    teardown->done.wait();
    // A failed stop or an empty file counts as failure just like a failed encode, and the partial
    // file is then removed.
    if (!encoded || !teardown->ok || QFileInfo(partial).size() <= 0 || !zv::moveTemporaryIntoPlace(partial, out)) {
        QFile::remove(partial);
        *error = localizedString(QStringLiteral("ASRLanguageWindow_extractFailed"));
        return {};
    }
    return out;
}

void ZVASRRun::clearSubtitles(ZVTrackContent* content) {
    // Deletion works on the selection, so whatever the user had selected is dropped first;
    // otherwise it would go along with the subtitles. Deleting waits until the loops are over, so
    // the dictionary is not changed while it is being walked.
    content->clearMaterialSelected();
    ZVTrackMaterialView* first = nullptr;
    for (const auto& cells : std::as_const(*content->materialViewDic())) {
        for (ZVTrackMaterialView* cell : cells) {
            const quint64 type = cell->materialModel() ? cell->materialModel()->materialType() : 0;
            if (type == MaterialTypeSubtitle || type == MaterialTypeSpeechSubtitle) {
                cell->setSelected(1);
                first = first ? first : cell;
            }
        }
    }
    if (first) {
        content->setCurrentDragView(first);
        content->deleteSelectedMaterialView();
    }
}

ZVTrackMaterialView* ZVASRRun::addTextToSubtitleTrack(ZVTrackContent* content, const ZVASRTextModel& sentence) {
    auto clip = std::make_shared<ZVTrackMaterialModel>();
    clip->setMaterialType(MaterialTypeSpeechSubtitle);
    clip->setMediaOriginTime(sentence.startTime);
    clip->setMediaRightTime(sentence.duration);
    clip->setMediaTotalTime(sentence.duration);
    clip->setNonAutoSeek(true);
    // The default style as an inserted subtitle takes it: the presets fitted to this project's frame
    // first (those fitted at launch, before any project, would give a font of a pixel or so).
    std::shared_ptr<ZVSubtitleTextModel> piece = ZVTextServices::defaultSubtitlePiece();
    if (!piece) {
        piece = std::make_shared<ZVSubtitleTextModel>();
    }
    // The text must be set before the box is fitted to it.
    piece->setTextContent(sentence.textContent);
    // Every line's box fits its own text, as a typed one's does (the style's box fits its sample).
    const QSizeF frame = VEMediaManager::shareVirualVideo().videoFrameSize();
    ZVSubtitleToPicture::drawFittingBoxToText(*piece, frame, ZVSubtitleToPicture::projectRatio(frame));
    clip->setSubtitleArray({piece});
    clip->setName(sentence.textContent);
    return content->addMaterialViewWithSeekTime(clip, sentence.startTime);
}

// A selected clip is recognised alone, whereas no selection brings up the track chooser and its
// option to clear subtitles. The speech check covers the whole timeline in both cases, and a null
// `content` ends there.
void ZVASRRun::asrAction(ZVTrackContent* content, QWidget* parent) {
    ZVTrackMaterialView* selected = content ? content->currentDragView() : nullptr;
    ZVTrackMaterialModelPtr clip = selected ? selected->materialModel() : nullptr;
    // The kind of each row, by its first clip: the track chooser offers only the kinds there are.
    QSet<quint64> rowKinds;
    bool anySpeech = false;
    if (content) {
        for (const auto& cells : std::as_const(*content->materialViewDic())) {
            if (!cells.isEmpty() && cells.first()->materialModel()) {
                rowKinds.insert(cells.first()->materialModel()->materialType());
            }
            for (ZVTrackMaterialView* cell : cells) {
                anySpeech = anySpeech || (cell->materialModel() &&
                                          trackChoiceTakes(ASRTrackChoiceAll, cell->materialModel()->materialType()));
            }
        }
    }
    if (!anySpeech) {
        // Nothing on the timeline could hold speech: say so rather than ask for a language.
        if (QWidget* window = parent ? parent : (content ? content->window() : nullptr)) {
            ZVHintView::showHint(localizedString(QStringLiteral("ASRLanguageWindow_noClips")), window);
        }
        return;
    }
    ZVASRLanguageWindowController dialog(!clip, rowKinds, parent ? parent : ZVModal::defaultParent());
    if (ZVModal::run(&dialog) != QDialog::Accepted || !content) {
        return;
    }
    auto* run = new ZVASRRun(content);
    if (clip) {
        run->start(dialog.languageType(), clip, {});
        return;
    }
    if (dialog.clearsExisting()) {
        clearSubtitles(content);
    }
    std::vector<ZVTrackMaterialModelPtr> clips;
    // Rows from the top, clips in row order.
    for (qint64 row = 0; row < content->materialViewDic()->size() + 16; ++row) {
        const auto it = content->materialViewDic()->constFind(QString::number(row));
        if (it == content->materialViewDic()->cend()) {
            continue;
        }
        for (ZVTrackMaterialView* cell : *it) {
            if (cell->materialModel() &&
                trackChoiceTakes(dialog.trackChoice(), cell->materialModel()->materialType())) {
                clips.push_back(cell->materialModel());
            }
        }
    }
    run->start(dialog.languageType(), nullptr, clips);
}

// Main thread; returns once the sheet has closed. A selected clip without a file falls back to the
// list, and an empty list opens a sheet that closes again without a hint. The delegate and tag
// must be set before the sheet starts, since startTask reads them then.
void ZVASRRun::start(qint64 language, const ZVTrackMaterialModelPtr& selected,
                     const std::vector<ZVTrackMaterialModelPtr>& clips) {
    language_ = language;
    oneClip_ = selected && !selected->filePath().isEmpty();
    clips_.clear();
    if (oneClip_) {
        clips_.push_back(ASRClip::fromModel(*selected));
    } else {
        for (const auto& c : clips) {
            if (c) {
                clips_.push_back(ASRClip::fromModel(*c));
            }
        }
    }
    auto* sheet = new ZVASRProgressWindowController(content_ ? content_->window() : ZVModal::defaultParent());
    sheet->setLanguageType(unsigned(language));
    sheet->setMDelegate(this);
    sheet->setViewTag(1);
    sheet->setProgress(0.1);
    sheet->startTaskAndRunModal();
    // The run may already be finished and due for deletion, so only the local pointer is used
    // here.
    sheet->deleteLater();
}

void ZVASRRun::progressControllerStartTask(int viewTag, std::shared_ptr<ZVASRProgressHandle> handle) {
    if (viewTag != 1) {
        return;
    }
    // Worker: reads only the copies made before the sheet opened.
    const QString locale = ZVASRLanguageWindowController::stringFromASRLanguageType(language_);
    QString message;
    // The open flag is checked between clips, so after a close the clip in progress is still
    // worked through.
    for (size_t i = 0; i < clips_.size() && handle->isOpen(); ++i) {
        const ASRClip& clip = clips_[i];
        if (clip.silent) {
            continue;
        }
        QString error;
        const QString path = oneClip_ ? separationAudio(clip, &error) : clip.path;
        if (oneClip_) {
            handle->setProgress(0.25);
        }
        std::vector<ZVASRTextModel> sentences;
        if (path.isEmpty() || !ZVASRTool::recognitionTask(path, locale, &sentences, &error)) {
            // The last error is kept, and a later clip that succeeds does not clear it, so finish
            // can report it alongside added subtitles.
            message = error;
            if (ZVASRTool::modelFolderForLocale(locale).isEmpty()) {
                break; // no model: every clip would fail the same way
            }
            continue; // this clip cannot be read: the next one may
        }
        // One clip moves the bar from 0.1 through 0.25 to 0.65; a list moves it by clip, so the
        // second of four gives 0.5.
        handle->setProgress(oneClip_ ? 0.65 : double(i + 1) / double(clips_.size()));
        const std::vector<ZVASRTextModel> placed =
            oneClip_ ? oneClipSentences(sentences, clip.origin) : listModeSentences(sentences, clip);
        zv::Dispatch::main(guard_, [this, handle, placed] {
            // The user may have closed the sheet, or the timeline may have gone, while this block
            // was waiting. added_ is changed and read only on the main thread, so it needs no
            // lock.
            if (!handle->isOpen() || !content_) {
                return;
            }
            for (const ZVASRTextModel& s : placed) {
                if (addTextToSubtitleTrack(content_, s)) {
                    ++added_;
                }
            }
        });
    }
    // The sheet closes even when the run is gone; the run finishes only while it lives.
    const zv::DispatchGuard guard = guard_;
    zv::Dispatch::main([this, guard, handle, message] {
        // Closed by the user: nothing more is said.
        const bool open = handle->isOpen();
        handle->closeCustomWindow();
        if (guard.isAlive()) {
            finish(added_, message, open);
        }
    });
}

// An error is shown even when some subtitles were added; the general text appears only when none
// were and no error was recorded. A user's close suppresses the hint, but not the notification for
// subtitles already added, nor the finished_ callback.
void ZVASRRun::finish(int added, const QString& message, bool tellUser) {
    // The hint says why nothing came, and only when there was something to recognise.
    if (tellUser && content_ && !clips_.empty() && (added == 0 || !message.isEmpty())) {
        const QString text =
            !message.isEmpty() ? message : localizedString(QStringLiteral("ASRLanguageWindow_noSubtitles"));
        if (QWidget* window = content_->window()) {
            ZVHintView::showHint(text, window);
        }
    }
    if (added > 0 && content_ && ZVEditViewManager::sharedManager().editViewShowType() == 0) {
        content_->postAddSubtitleViewShowNotification();
    }
    if (finished_) {
        finished_(added, message);
    }
    // The run has no parent to free it, so this ends its life; a caller must not keep using it
    // after finished_.
    deleteLater();
}
