#pragma once
#include "data/ZVTrackMaterialModel.h"
#include "kit/ZVModal.h"
#include "platform/DispatchGuard.h"
#include "speech/ZVASRLanguageWindowController.h"
#include "speech/ZVASRProgressWindowController.h"
#include "speech/ZVASRTool.h"

#include <QObject>
#include <QPointer>

#include <vector>

class ZVTrackContent;
class ZVTrackMaterialView;

// Speech recognition into subtitle clips: the selected clip (its used part, extracted), or every
// clip of the chosen tracks (their own files, times mapped through each clip's cut and speed).
class ZVASRRun : public QObject, public ZVASRProgressControllerDelegate {
    Q_OBJECT
public:
    // What the worker needs of a clip, copied on the main thread.
    struct ASRClip {
        QString path;
        quint64 materialType = 0;
        bool isAudio = false;
        double origin = 0, left = 0, right = 0, total = 0, speed = 1;
        float factor = 1;
        bool silent = false; // muted, or its sound split off
        static ASRClip fromModel(const ZVTrackMaterialModel& clip);
    };

    explicit ZVASRRun(ZVTrackContent* content);

    static bool trackChoiceTakes(qint64 choice, quint64 materialType);
    // A selected clip's sentences (times of its extracted sound) at timeline times.
    static std::vector<ZVASRTextModel> oneClipSentences(const std::vector<ZVASRTextModel>& sentences, double origin);
    // A whole source's sentences kept where the clip uses the source, at timeline times.
    static std::vector<ZVASRTextModel> listModeSentences(const std::vector<ZVASRTextModel>& sentences,
                                                         const ASRClip& clip);
    // The sound of the part of the source a clip uses, at its speed and volume, as an MP3 in the
    // recognition folder; an uncut sound clip is its own file. "" with `error` when it fails.
    // Blocks: call it off the main thread.
    static QString separationAudio(const ASRClip& clip, QString* error);
    // Every subtitle clip (kinds 7 and 8) leaves the rows and the engine, as one undoable delete.
    static void clearSubtitles(ZVTrackContent* content);
    static ZVTrackMaterialView* addTextToSubtitleTrack(ZVTrackContent* content, const ZVASRTextModel& sentence);

    // The toolbar's command: the dialogs, then the run.
    static void asrAction(ZVTrackContent* content, QWidget* parent);

    // Runs behind the sheet (modal; returns when it closes). An empty list with `selected` set
    // recognises that clip alone.
    void start(qint64 language, const ZVTrackMaterialModelPtr& selected,
               const std::vector<ZVTrackMaterialModelPtr>& clips);
    void setFinishedHandler(std::function<void(int added, const QString& message)> h) { finished_ = std::move(h); }

    void progressControllerStartTask(int viewTag, std::shared_ptr<ZVASRProgressHandle> handle) override;

private:
    void finish(int added, const QString& message, bool tellUser);

    QPointer<ZVTrackContent> content_;
    qint64 language_ = ASRLanguageTypeEn;
    bool oneClip_ = false;
    std::vector<ASRClip> clips_;
    int added_ = 0;
    std::function<void(int, const QString&)> finished_;
    zv::DispatchGuard guard_; // made on the main thread; the sheet's worker carries it back
};
