/*
 * Turns text into speech and puts the sound on the timeline as a voice clip. Control starts in
 * ttsAction, whose window hands the request to a new run; start copies it and opens the progress
 * sheet, whose worker enters progressControllerStartTask. That worker fetches the music, writes
 * and converts the speech, then queues mixAndInsert for the main thread, where the clip is added.
 * The request and failure_ pass between the threads by that hand-over alone, without a lock, so
 * the worker must not use them after queuing it. The run deletes itself in finish.
 */
#include "speech/ZVTTSRun.h"

#include "data/VEMediaHelper.h"
#include "data/ZVFileManager.h"
#include "data/ZVLanguageManager.h"
#include "data/ZVStringExtension.h"
#include "data/ZVSubtitleBaseModel.h"
#include "data/ZVTrackMaterialModel.h"
#include "kit/ZVModal.h"
#include "library/NetManager.h"
#include "platform/Dispatch.h"
#include "platform/OwnFiles.h"
#include "platform/Paths.h"
#include "speech/VECoreEditMediaTool.h"
#include "speech/ZVTTSMainWindowController.h"
#include "speech/ZVTTSManager.h"
#include "timeline/ZVTrackContent.h"
#include "timeline/ZVTrackMaterialView.h"

#include <rdve_convert.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>

// Not a child of the timeline: the worker reads the run, which lives until its last step reports.
ZVTTSRun::ZVTTSRun(ZVTrackContent* content) : content_(content), guard_(this) {}

ZVTTSRun::~ZVTTSRun() = default;

// The result is the clock or one more than the last value handed out, whichever is greater, so two
// calls in one microsecond or a clock set back still give rising values: with 500 handed out and
// the clock at 498, the next is 501.
qint64 ZVTTSRun::uniqueMicroseconds() {
    static std::atomic<qint64> last{0};
    const qint64 now =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    qint64 prev = last.load();
    qint64 next = 0;
    do {
        // A failed exchange loads the current value into prev, so next has to be worked out again
        // on each pass.
        next = std::max(now, prev + 1);
    } while (!last.compare_exchange_weak(prev, next));
    return next;
}

QString ZVTTSRun::speechFileBase(const QString& folder, const QString& text, qint64 microsecondsSinceEpoch) {
    QString part = text.left(5);
    for (QChar& c : part) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.isSpace() ||
            c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) {
            c = QLatin1Char('_');
        }
    }
    // Runs after the replacements, on what is left of the five characters; a text of "..." leaves
    // nothing, and the name is then the stamp alone.
    while (part.startsWith(QLatin1Char('.'))) {
        part.remove(0, 1);
    }
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(microsecondsSinceEpoch / 1000);
    // The date part holds whole seconds, and the rest is the microseconds within that second,
    // padded to six digits: 5000042 falls in second 5 and ends in _000042.
    const QString stamp = when.toString(QStringLiteral("yyyyMMdd_HHmmss")) +
                          QStringLiteral("_%1").arg(microsecondsSinceEpoch % 1000000, 6, 10, QLatin1Char('0'));
    return part.isEmpty() ? QStringLiteral("%1/%2").arg(folder, stamp)
                          : QStringLiteral("%1/%2_%3").arg(folder, part, stamp);
}

QString ZVTTSRun::downloadMusic(ZVTTSMusicModel& music, int timeoutMs) {
    if (!music.localUrl.isEmpty() && QFileInfo(music.localUrl).isFile()) {
        return music.localUrl;
    }
    if (music.url.isEmpty()) {
        return {};
    }
    const QString folder = ZVFileManager::sharedManager().ttsBGMusicDirectory();
    // The name depends on the URL alone, so the same music finds its file again in a later run.
    const QString name = ZVString::MD5ForLower16Bate(music.url);
    const QString cached = NetManager::downloadDestination(music.url, folder, name);
    // An empty file does not count as cached and is downloaded again.
    if (QFileInfo(cached).isFile() && QFileInfo(cached).size() > 0) {
        music.localUrl = cached;
        return cached;
    }
    // The download client completes on the main thread, which this worker must not block.
    struct Wait {
        zv::Semaphore done;
        QString path;
    };
    // Shared with the callback: after a timeout this function has returned, yet the download may
    // still complete and write to path, which a local variable would not survive.
    auto wait = std::make_shared<Wait>();
    zv::Dispatch::main([wait, url = music.url, folder, name] {
        NetManager::downWithUrl(url, folder, name, {}, [wait](const QString& path, bool ok) {
            wait->path = ok ? path : QString();
            wait->done.signal();
        });
    });
    if (!wait->done.wait(timeoutMs)) {
        return {};
    }
    // Read only after the signal, so the callback's write is complete. A failed download leaves
    // path empty and so clears localUrl, while a timeout leaves localUrl as it was.
    music.localUrl = wait->path;
    return wait->path;
}

QString ZVTTSRun::convertCAFAudioToMP3Audio(const QString& path, QString* error) {
    if (path.isEmpty()) {
        return {};
    }
    // Swaps the last three characters, so the path must end in a three-letter extension:
    // speech.caf becomes speech.mp3.
    const QString out = path.left(path.size() - 3) + QStringLiteral("mp3");
    // The encoder writes a temporary beside it, renamed only once whole: a kill or a full disk
    // leaves no MP3 cut off (or empty) under the speech's name.
    const QString partial = zv::temporaryPathFor(out, QStringLiteral("mp3"));
    const QByteArray in8 = path.toUtf8(), partial8 = partial.toUtf8();
    const int rc = zvConvertAudioToMp3_22050(in8.constData(), partial8.constData());
    int code = 0;
    if (rc == 0 && zv::moveTemporaryIntoPlace(partial, out, &code)) {
        return out;
    }
    QFile::remove(partial);
    if (error) {
        *error = rc != 0 ? localizedString(QStringLiteral("TTSReasonNotConverted")).arg(rc)
                         : localizedString(QStringLiteral("FileNotWritten"))
                               .arg(QDir::toNativeSeparators(out), zv::failureReason(code));
    }
    return path;
}

// Both outputs are reset first, so a missing selection or a clip without text gives an empty
// string and 0. The start is that of the clip, not of the text piece within it.
void ZVTTSRun::initialTextForSelection(ZVTrackContent* content, QString* text, double* start) {
    *text = QString();
    *start = 0;
    ZVTrackMaterialView* cell = content ? content->currentDragView() : nullptr;
    if (!cell || cell->selected() == 0 || !cell->materialModel()) {
        return;
    }
    for (const auto& piece : cell->materialModel()->subtitleArray()) {
        if (auto* textPiece = dynamic_cast<ZVSubtitleTextModel*>(piece.get())) {
            *text = textPiece->textContent();
            *start = cell->materialModel()->mediaOriginTime();
            return;
        }
    }
}

void ZVTTSRun::ttsAction(ZVTrackContent* content, QWidget* parent, const QStringList& voiceLanguages) {
    QString text;
    double start = 0;
    initialTextForSelection(content, &text, &start);
    auto* window = new ZVTTSMainWindowController(voiceLanguages, parent ? parent : ZVModal::defaultParent());
    window->setSpeakString(text);
    window->setSpeakStartTime(start);
    // The content may be destroyed while the window is open; the handler then finds a null pointer
    // and starts nothing.
    QPointer<ZVTrackContent> guard(content);
    window->setTransformHandler(
        [guard](const ZVTTSSpeakModel& speak, const std::optional<ZVTTSMusicModel>& music, double startTime) {
            if (guard) {
                (new ZVTTSRun(guard))->start(speak, music, startTime);
            }
        });
    ZVModal::run(window);
    window->deleteLater();
}

void ZVTTSRun::start(const ZVTTSSpeakModel& speak, const std::optional<ZVTTSMusicModel>& music, double startTime) {
    speakModel_ = speak;
    musicModel_ = music;
    startTime_ = startTime;
    if (content_) {
        content_->setSeekTime(startTime);
    }
    auto* sheet = new ZVASRProgressWindowController(content_ ? content_->window() : ZVModal::defaultParent());
    sheet->setProgressType(2);
    sheet->setMDelegate(this);
    // progressControllerStartTask returns without working for any tag but 2, so the two values
    // must change together.
    sheet->setViewTag(2);
    sheet->setProgress(0);
    // Returns when the sheet closes, which may be before the work ends: the worker and the mix
    // hold the shared handle, not the sheet.
    sheet->startTaskAndRunModal();
    sheet->deleteLater();
}

void ZVTTSRun::progressControllerStartTask(int viewTag, std::shared_ptr<ZVASRProgressHandle> handle) {
    if (viewTag != 2) {
        return;
    }
    // Worker: the request was copied before the sheet opened and is not touched on the main thread
    // until the mix, which this worker queues last.
    if (musicModel_) {
        downloadMusic(*musicModel_);
    }
    handle->setProgress(0.1);
    const QString base = speechFileBase(ZVFileManager::sharedManager().ttsTempAudioDirectory(), speakModel_.speakText,
                                        uniqueMicroseconds());
    ZVTTSManager writer;
    QString why;
    // All steps share one progress scale: the music ends at 0.1, the speech fills 0.1 to 0.4 and
    // the mix the rest. Speech half written shows 0.25.
    speakModel_.writedFilePath = writer.writeSpeakModelSync(
        speakModel_, base, [handle](double p) { handle->setProgress(0.1 + 0.3 * p); }, &why);
    if (speakModel_.writedFilePath.isEmpty()) {
        // An empty path does not end the work here: mixAndInsert must still run, as it shows the
        // reason, closes the sheet and ends the run.
        failure_ = localizedString(QStringLiteral("TTSSpeechNotWritten")).arg(why);
    }
    // A conversion that fails is not the end: the speech as written is mixed instead.
    speakModel_.writedFilePath = convertCAFAudioToMP3Audio(speakModel_.writedFilePath);
    zv::Dispatch::main(guard_, [this, handle] { mixAndInsert(handle); });
}

void ZVTTSRun::mixAndInsert(std::shared_ptr<ZVASRProgressHandle> handle) {
    mixTool_ = new VECoreEditMediaTool(this);
    mixTool_->synthesisSpeakAudio(
        speakModel_, musicModel_, [handle](double p) { handle->setProgress(0.4 + 0.6 * p); },
        [this, handle](const QString& path) {
            QString inserted;
            // Taken before the sheet is closed below. If the user has closed it already, neither a
            // clip nor a message appears, even when the mix succeeded.
            const bool waited = handle->isOpen();
            if (waited && !path.isEmpty() && content_) {
                ZVTrackMaterialModelPtr clip = VEMediaHelper::getLocalMediaInfo(path);
                if (clip && clip->mediaTotalTime() > 0) {
                    clip->setMaterialType(MaterialTypeVoice);
                    clip->setMediaOriginTime(startTime_);
                    if (content_->addMaterialViewWithSeekTime(clip, startTime_)) {
                        inserted = path;
                    }
                } else {
                    failure_ = localizedString(QStringLiteral("TTSNoSound")).arg(QDir::toNativeSeparators(path));
                }
            }
            if (waited && content_ && inserted.isEmpty()) {
                // The user waited for a clip: the sheet does not just close on nothing.
                if (failure_.isEmpty()) {
                    failure_ = localizedString(QStringLiteral("TTSNotMixed"))
                                   .arg(QDir::toNativeSeparators(VECoreEditMediaTool::mixOutputPath(
                                       speakModel_.writedFilePath)));
                }
                zv::notice::tell(localizedString(QStringLiteral("TTSNoClip")).arg(failure_));
            }
            handle->closeCustomWindow();
            finish(inserted);
        });
}

// The handler is called while the run still exists. The deletion is deferred because this runs
// inside a callback given to mixTool_, a child of the run that a direct delete would destroy in
// the middle of its call.
void ZVTTSRun::finish(const QString& path) {
    if (finished_) {
        finished_(path);
    }
    deleteLater();
}

// Nothing is torn down here, since the worker may still be reading the run's members; the work
// goes on to mixAndInsert, which ends the run.
void ZVTTSRun::progressControllerClosed(ZVASRProgressWindowController* sheet) {}
