// The timeline panel's notifications: what the editor's panels tell the timeline, and what the
// timeline tells the preview and the main window.
#include "timelineviews/ZVTrackMainView.h"
#include "timelineviews/ZVTrackMainViewRecords.h"

#include "data/MaterialAliasModel.h"
#include "data/MaterialItemModel.h"
#include "data/VEMediaHelper.h"
#include "data/VEVirualVideo.h"
#include "data/ZVEditViewManager.h"
#include "data/ZVLanguageManager.h"
#include "engine/include/rdve.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "timeline/ZVTrackMaterialView.h"

#include <QImage>

namespace N = zv::Notification;
namespace K = zv::NotificationKey;

namespace {
// Times arrive as single-precision numbers from the transport bar and the panels.
double singlePrecision(const QVariant& v) {
    // Rounds to the nearest float and widens again, so 0.1 comes out as about 0.1000000015. A
    // missing or non-numeric value reads as 0.
    return double(float(v.toDouble()));
}

template <class T>
T valueOf(const QVariantMap& info, const QString& key) {
    // A missing key or a value of another type gives a default-constructed T, which is null for
    // the pointer types. That is why the handlers test what they get here before they use it.
    return info.value(key).value<T>();
}

void post(const QString& name, const QVariantMap& info = {}) {
    // The sender is left null, so an observer can tell these notifications apart only by name and
    // by what the map holds.
    zv::NotificationCenter::defaultCenter().postNotification(name, nullptr, info);
}
} // namespace

// For handlers that read the notification's values. The closure holds a plain pointer to the
// panel, and the registration is made under the same pointer as observer.
void ZVTrackMainView::observe(const QString& name, void (ZVTrackMainView::*handler)(const QVariantMap&)) {
    zv::NotificationCenter::defaultCenter().addObserver(
        this, name, [this, handler](const zv::NotificationEvent& e) { (this->*handler)(e.userInfo); });
}

// For handlers that need no values from the notification. A lambda without parameters selects this
// overload, while a pointer to a member function selects the other one, so both kinds can stand in
// one list in initNotification.
void ZVTrackMainView::observe(const QString& name, std::function<void()> handler) {
    zv::NotificationCenter::defaultCenter().addObserver(
        this, name, [handler = std::move(handler)](const zv::NotificationEvent&) { handler(); });
}

void ZVTrackMainView::toolRefresh() {
    // Works from the current clip at the moment of the call, so a handler that changes the
    // selection has to do so before calling this.
    updateBottomToolStatus(contentView()->currentDragView());
}

void ZVTrackMainView::initNotification() {
    // The lambdas below capture this pointer by value, so the content view has to exist before
    // this runs, and they stay with that view. The member handlers ask contentView() again on each
    // notification.
    ZVTrackContent* c = contentView();
    observe(N::sourceItemAdd, &ZVTrackMainView::addTrackData);
    observe(N::sourceLocalItemAdd, &ZVTrackMainView::addTrackLocalData);
    observe(N::SourceRandomTransitionNotification, [c] { c->randomTransition(); });
    observe(N::MenuFileArchiveProjectNotification, [c] { c->archiveProject(); });
    observe(N::VideoCropBoxMouseUpNotification, &ZVTrackMainView::videoCropBoxMouseUpNotification);
    observe(N::VideoClickOnMediaNotification, &ZVTrackMainView::videoClickOnMediaNotification);
    observe(N::VideoDoubleClickOnMediaNotification, &ZVTrackMainView::videoDoubleClickOnMediaNotification);
    observe(N::VideoSliderSeekChangedNotification, &ZVTrackMainView::videoSliderSeekChanged);
    observe(N::VideoSliderTimerRunningNotification, &ZVTrackMainView::videoSliderTimerRunning);
    // The level is read from the shared virtual video and not from the notification, so it has to
    // be stored there before the notification is posted.
    observe(N::VideoVolumeChangedNotification,
            [c] { c->globalVolumeChanged(VEMediaManager::shareVirualVideo().globalVolume()); });
    observe(N::AddSubtitleBeginEditingNotification, &ZVTrackMainView::addSubtitleBeginEditingNotification);
    observe(N::AddSubtitleEndEditingNotification, &ZVTrackMainView::addSubtitleEndEditingNotification);
    observe(N::AddSubtitleViewClosedNotification, [this] { toolRefresh(); });
    // Registered directly because the lambda needs the event but calls the content view, which
    // neither form of observe() covers. The cast gives null when the model is missing or is not a
    // ZVSubtitleTextModel, and that null is passed on.
    zv::NotificationCenter::defaultCenter().addObserver(
        this, N::AddSubtitleApplyAllNotification, [c](const zv::NotificationEvent& e) {
            c->subtitleApplyAll(std::dynamic_pointer_cast<ZVSubtitleTextModel>(
                valueOf<ZVSubtitleBaseModelPtr>(e.userInfo, K::textModel)));
        });
    observe(N::SourceInsertSubtitleNotification, [this, c] {
        // The new subtitle opens in the subtitle panel, as the one being edited.
        if (ZVTrackMaterialView* cell = c->insertSubtitle(seekTime_)) {
            c->setCurrentDragView(cell);
            c->selectCurrentMaterialView();
            c->postAddSubtitleViewShowNotification();
        }
    });
    observe(N::EditVideoSpeedChangedNotification, &ZVTrackMainView::videoSpeedChangedNotification);
    observe(N::EditVideoSpeedMouseUpNotification, &ZVTrackMainView::videoSpeedMouseUpNotification);
    observe(N::EditVideoRedrawPicturesNotification, &ZVTrackMainView::videoRedrawPicturesNotification);
    observe(N::EditAudioSpeedChangedNotification, &ZVTrackMainView::audioSpeedChangedNotification);
    observe(N::EditAudioSpeedMouseUpNotification, &ZVTrackMainView::audioSpeedMouseUpNotification);
    observe(N::EditVideoDoneNotification, &ZVTrackMainView::editVideoDoneNotification);
    observe(N::EditVideoCancelNotification, [this] { toolRefresh(); });
    // While the time is being changed only the transition's view is updated; the virtual video
    // follows once the panel is done. The index is read at each notification, so it is the
    // transition current at that moment.
    observe(N::TransTimeChangedNotification, [c] { c->updateTransitionViewFrameAtIndex(c->transitionIndex()); });
    observe(N::TransDoneActionNotification, [c] {
        c->updateTransitionViewFrameAtIndex(c->transitionIndex());
        c->updateVirualVideoTransitionAtIndex(c->transitionIndex());
    });
    observe(N::TailorDoneActionNotification, &ZVTrackMainView::tailorDoneActionNotification);
    observe(N::TailorCancelActionNotification, &ZVTrackMainView::tailorCancelActionNotification);
    observe(N::ZoomDoneActionNotification, &ZVTrackMainView::zoomDoneActionNotification);
    // The content view handles the cancel first, then the delegate is told of a click on blank,
    // and the tools are refreshed last so that they show the clip that is current after both.
    observe(N::ZoomCancelActionNotification, [this, c] {
        c->zoomCancelActionNotification();
        if (mDelegate_)
            mDelegate_->trackMainViewClickedOnBlank(this);
        toolRefresh();
    });
    observe(N::MosaicCancelActionNotification, [this] { toolRefresh(); });
    observe(N::MosaicDoneActionNotification, &ZVTrackMainView::mosaicDoneActionNotification);
    auto& centre = zv::NotificationCenter::defaultCenter();
    centre.addObserver(this, N::RecordViewStartNotification, [c](const zv::NotificationEvent&) { c->startRecord(); });
    centre.addObserver(this, N::RecordViewRecordingNotification, [c](const zv::NotificationEvent& e) {
        c->recordingAudio(e.userInfo.value(K::totalTime).toFloat());
    });
    // The file path comes from the notification; if it is missing, stopRecord receives an empty
    // string.
    centre.addObserver(this, N::RecordViewStopNotification, [c](const zv::NotificationEvent& e) {
        c->stopRecord(e.userInfo.value(K::recordFilePath).toString());
    });
}

// ---- Additions from the library ----

ZVTrackMaterialModelPtr ZVTrackMainView::libraryItemRecord(const QVariantMap& info) {
    // Turns a library notification into a track record, or returns null if the item is missing,
    // has no path, or yields no media info. addTrackData then adds nothing.
    const auto item = valueOf<std::shared_ptr<MaterialItemModel>>(info, K::materialItem);
    if (!item || item->materialItemPath.isEmpty())
        return nullptr;
    const auto alias = valueOf<std::shared_ptr<MaterialAliasModel>>(info, K::alias_list);
    const QString itemName = info.value(K::materialItemName).toString();
    // The alias name is chosen in steps: the English one if the interface is English and it is
    // filled in, else the Chinese one if filled in, else the item's own name. An English interface
    // with an empty en_US therefore shows zh_CN.
    QString aliasName = itemName;
    if (alias && ZVLanguageManager::isEnglishLanguage() && !alias->en_US.isEmpty())
        aliasName = alias->en_US;
    else if (alias && !alias->zh_CN.isEmpty())
        aliasName = alias->zh_CN;

    ZVTrackMaterialModelPtr record = VEMediaHelper::getNetworkMediaInfo(item->materialItemPath);
    if (!record)
        return nullptr;
    // The type sent with the notification is only a starting value. The switch below replaces it
    // for three categories, so this line has to stay ahead of it.
    record->setMaterialType(info.value(K::trackMaterialType).toULongLong());
    // The item's own name wins; the alias name is used only when that is empty.
    record->setName(itemName.isEmpty() ? aliasName : itemName);
    record->setAlias_list(alias);
    // Category 43 gives a text; 42 and 41 both give a title and differ in the flag, ending for 42
    // and opening for 41. Any other category, or one that is not a number, keeps the type from the
    // notification.
    switch (item->category_id.toInt()) {
    case 43:
        record->setMaterialType(MaterialTypeText);
        break;
    case 42:
        record->setMaterialType(MaterialTypeTitle);
        record->setIsTextEnding(true);
        break;
    case 41:
        record->setMaterialType(MaterialTypeTitle);
        record->setIsTextOpening(true);
        break;
    default:
        break;
    }
    // Has to follow the switch, because it depends on the final type. An item whose notification
    // already said MaterialTypeTitle gets the flag too, even if its category is none of the three.
    record->setHasTextVideo(record->materialType() == MaterialTypeTitle);
    return record;
}

void ZVTrackMainView::addTrackData(const QVariantMap& info) {
    // The record goes in at the panel's playhead, which the slider handlers below keep up to date.
    // Local items, by contrast, are added with time 0.
    if (ZVTrackMaterialModelPtr record = libraryItemRecord(info))
        contentView()->addMaterialViewWithSeekTime(record, seekTime_);
}

void ZVTrackMainView::addTrackLocalData(const QVariantMap& info) {
    const ZVTrackMaterialModelPtr record = valueOf<ZVTrackMaterialModelPtr>(info, K::trackMaterialModel);
    if (!record)
        return;
    // A sound has no cover: loading an empty path only warns.
    if ((record->thumImage().isNull() || record->thumImage().width() == 0) && !record->cover().isEmpty())
        record->setThumImage(VEMediaHelper::recordThumb(QImage(record->cover())));
    // The content view gets a copy, so the record that was posted does not itself go onto the
    // track. A thumbnail made above was set on the posted record first, so the copy is taken after
    // it.
    contentView()->addMaterialViewWithSeekTime(record->copy(), 0);
}

// ---- The preview ----

void ZVTrackMainView::videoCropBoxMouseUpNotification(const QVariantMap& info) {
    const VEMediaPtr media = valueOf<VEMediaPtr>(info, K::media);
    if (!media)
        return;
    // Without rtShow the medium's present placement counts as the new one. Without originRtShow
    // the old one is a default rectangle, so the comparison below will normally find a move.
    const SLIDE_RECT changed = info.contains(K::rtShow) ? valueOf<SLIDE_RECT>(info, K::rtShow) : media->showRect();
    const SLIDE_RECT origin = info.contains(K::originRtShow) ? valueOf<SLIDE_RECT>(info, K::originRtShow) : SLIDE_RECT{};
    // A click on the picture that selects the clip moves nothing: no step, and the redo stack stays.
    if (origin == changed)
        return;
    // The step is tied to the current clip, not to one named in the notification. With no current
    // clip the record is made with a null clip.
    ZVTrackMaterialView* cell = contentView()->currentDragView();
    contentView()->registerEditMedia(
        ZVTrackMainViewRecords::cropBoxMove(cell ? cell->materialModel() : nullptr, media, origin, changed));
}

void ZVTrackMainView::videoClickOnMediaNotification(const QVariantMap& info) {
    ZVTrackMaterialView* cell = valueOf<ZVTrackMaterialView*>(info, K::materialView);
    if (!cell || !cell->materialModel())
        return;
    // selectCurrentMaterialView takes no cell, so the clicked one must be made current first. The
    // subtitle case below relies on this as well, since its notification is posted without naming
    // a cell.
    contentView()->setCurrentDragView(cell);
    contentView()->selectCurrentMaterialView();
    // Texts and titles open the text settings and both kinds of subtitle open the subtitle panel.
    // Every other type, including one added later without a case here, gets the general
    // configuration view.
    switch (cell->materialModel()->materialType()) {
    case MaterialTypeText:
    case MaterialTypeTitle:
        postShowTextSetsNotification(cell);
        break;
    case MaterialTypeSubtitle:
    case MaterialTypeSpeechSubtitle:
        contentView()->postAddSubtitleViewShowNotification();
        break;
    default:
        postVideoConfigView(cell);
        break;
    }
}

void ZVTrackMainView::videoDoubleClickOnMediaNotification(const QVariantMap& info) {
    ZVTrackMaterialView* cell = valueOf<ZVTrackMaterialView*>(info, K::materialView);
    if (!cell || !cell->materialModel())
        return;
    // A double click on the picture edits its clip as the toolbar's Edit does.
    contentView()->setCurrentDragView(cell);
    // The clicked cell becomes the current one before the editor opens, because the handlers that
    // run when an editor is done look up the clip through currentDragView().
    contentView()->selectCurrentMaterialView();
    trackContentEditMaterialView(contentView(), cell);
}

double ZVTrackMainView::timelineTimeOfSliderTime(double sliderTime) const {
    const quint64 p = ZVEditViewManager::sharedManager().editViewShowType();
    const bool clipAlone = p == EditViewShowTypeTailor || p == EditViewShowTypeZoom || p == EditViewShowTypeMosaic;
    if (clipAlone && currentSelectedView_ && currentSelectedView_->materialModel())
        return sliderTime + currentSelectedView_->materialModel()->mediaOriginTime();
    return sliderTime;
}

void ZVTrackMainView::videoSliderSeekChanged(const QVariantMap& info) {
    // The panel's own playhead follows too: a catalogue item added next lands where the playhead shows.
    setSeekTime(timelineTimeOfSliderTime(singlePrecision(info.value(K::sliderSeekTime))));
}

void ZVTrackMainView::videoSliderTimerRunning(const QVariantMap& info) {
    const double t = timelineTimeOfSliderTime(singlePrecision(info.value(K::sliderSeekTime)));
    // The playhead moves first and the tracks then scroll to the same converted time. Using the
    // raw slider time for either would put them apart in the views that show one clip alone.
    setSeekTime(t);
    contentView()->scrollContentView(t);
    if (!mDelegate_)
        return;
    // The delegate is told on each tick as if the current clip, or blank space when there is none,
    // had been clicked.
    if (ZVTrackMaterialView* cell = contentView()->currentDragView())
        mDelegate_->trackMainViewClickedOnMaterial(this, cell);
    else
        mDelegate_->trackMainViewClickedOnBlank(this);
}

// ---- Subtitles, speed and thumbnails ----

void ZVTrackMainView::addSubtitleBeginEditingNotification(const QVariantMap& info) {
    // A missing index reads as 0, which cannot be told from the first index, so the sender has to
    // include it. The same holds for indexValue in the speed and redraw handlers.
    contentView()->subtitleBeginEditing(info.value(K::subtitleIndex).toLongLong());
}

void ZVTrackMainView::addSubtitleEndEditingNotification(const QVariantMap& info) {
    contentView()->subtitleEndEditing(info.value(K::subtitleIndex).toLongLong());
}

void ZVTrackMainView::videoSpeedChangedNotification(const QVariantMap& info) {
    // Runs while the speed is being changed; videoSpeedMouseUpNotification does the closing step
    // when the mouse is released. Without a medium there is no speed to read and nothing happens.
    if (const VEMediaPtr media = valueOf<VEMediaPtr>(info, K::media))
        contentView()->videoSpeedChange(media->videoSpeed(), info.value(K::indexValue).toLongLong());
}

void ZVTrackMainView::videoSpeedMouseUpNotification(const QVariantMap& info) {
    if (const VEMediaPtr media = valueOf<VEMediaPtr>(info, K::media))
        contentView()->videoSpeedMouseUp(media->videoSpeed(), info.value(K::indexValue).toLongLong());
    // Posted whether or not a medium came along, and after the content view has dealt with the new
    // speed, so seekTime_ and trackTotalTime_ are read as they stand then.
    postTrackMaterialClickedNotification(seekTime_, trackTotalTime_);
}

void ZVTrackMainView::videoRedrawPicturesNotification(const QVariantMap& info) {
    contentView()->redrawPicturesAtIndex(info.value(K::indexValue).toLongLong());
}

void ZVTrackMainView::audioSpeedChangedNotification(const QVariantMap& info) {
    if (const VEAudioPtr audio = valueOf<VEAudioPtr>(info, K::audio))
        contentView()->audioSpeedChange(audio->audioSpeed(), info.value(K::indexValue).toLongLong());
}

void ZVTrackMainView::audioSpeedMouseUpNotification(const QVariantMap& info) {
    // Unlike the video counterpart, this posts nothing afterwards.
    if (const VEAudioPtr audio = valueOf<VEAudioPtr>(info, K::audio))
        contentView()->audioSpeedMouseUp(audio->audioSpeed(), info.value(K::indexValue).toLongLong());
}

// ---- Editing panels done ----

void ZVTrackMainView::editVideoDoneNotification(const QVariantMap& info) {
    // Picture and sound are checked separately, so one OK can register two steps, the picture's
    // first. Each needs a result with an engine handle, and each is skipped when original and
    // result give the same JSON. If no original was sent there is nothing to compare with, and the
    // result counts as changed.
    toolRefresh();
    ZVTrackMaterialView* cell = contentView()->currentDragView();
    // Shared by both records below, so the two steps name the same clip, or both name none.
    const ZVTrackMaterialModelPtr clip = cell ? cell->materialModel() : nullptr;
    // An editor closed with OK after no change leaves nothing to undo.
    const VEMediaPtr media = valueOf<VEMediaPtr>(info, K::trackMedia);
    const VEMediaPtr originMedia = valueOf<VEMediaPtr>(info, K::originMedia);
    if (media && media->hMedia() &&
        !(originMedia && VEMedia::jsonMapper().toJson(*originMedia) == VEMedia::jsonMapper().toJson(*media)))
        contentView()->registerEditMedia(ZVTrackMainViewRecords::editMaterial(clip, originMedia, media));
    const VEAudioPtr audio = valueOf<VEAudioPtr>(info, K::changedAudio);
    const VEAudioPtr originAudio = valueOf<VEAudioPtr>(info, K::originAudio);
    if (audio && audio->hAudio() &&
        !(originAudio && VEAudio::jsonMapper().toJson(*originAudio) == VEAudio::jsonMapper().toJson(*audio)))
        contentView()->registerEditMusic(ZVTrackMainViewRecords::editMusic(clip, originAudio, audio));
}

void ZVTrackMainView::tailorCancelActionNotification(const QVariantMap& info) {
    toolRefresh();
    // This time is used as it arrives, without timelineTimeOfSliderTime, so the sender has to give
    // it on the timeline's clock. The panel, the engine and the timeline-point observers all get
    // the same value.
    const double t = singlePrecision(info.value(K::trackSeekTime));
    setSeekTime(t);
    engineSeek(t, true);
    postTimelinePointNotification(t);
}

void ZVTrackMainView::tailorDoneActionNotification(const QVariantMap& info) {
    // Closing the crop panel needs the same return to the timeline whether it was confirmed or
    // cancelled, so the cancel handler runs first and the undo step is added after it.
    tailorCancelActionNotification(info);
    ZVTrackMaterialView* cell = contentView()->currentDragView();
    const VEMediaPtr before = valueOf<VEMediaPtr>(info, K::originMedia);
    const VEMediaPtr after = valueOf<VEMediaPtr>(info, K::trackMedia);
    // tailorMedia reads both media without testing them, so the step is registered only when both
    // have arrived. The playhead has been restored by then in any case.
    if (before && after)
        contentView()->registerTailorMedia(
            ZVTrackMainViewRecords::tailorMedia(cell ? cell->materialModel() : nullptr, before, after));
}

void ZVTrackMainView::zoomDoneActionNotification(const QVariantMap& info) {
    toolRefresh();
    const VEZoomModelPtr zoom = valueOf<VEZoomModelPtr>(info, K::zoomModel);
    if (!zoom)
        return;
    // The flag tells a segment that was already there from a new one. A new one has no earlier
    // state to go back to, so the content view handles it and no change record is made.
    if (!zoom->isNeedDisplay()) {
        contentView()->zoomDoneActionNotification(); // a newly drawn segment: recorded as added
        return;
    }
    ZVTrackMaterialView* cell = contentView()->currentDragView();
    // Without a current clip the record carries a null clip and index -1. The index is the cell's
    // selected zoom segment at this moment, so the selection must not have moved since the panel
    // opened.
    contentView()->registerChangeZoom(ZVTrackMainViewRecords::changeZoom(
        cell ? cell->materialModel() : nullptr, cell ? cell->zoomSelectedIndex() : -1,
        valueOf<VEZoomModelPtr>(info, K::originZoomModel), zoom));
}

void ZVTrackMainView::mosaicDoneActionNotification(const QVariantMap& info) {
    // The tools are refreshed even if the notification lacks one of the media and no step can be
    // made.
    toolRefresh();
    const VEMediaPtr before = valueOf<VEMediaPtr>(info, K::originMedia);
    const VEMediaPtr after = valueOf<VEMediaPtr>(info, K::trackMedia);
    if (!before || !after)
        return;
    ZVTrackMaterialView* cell = contentView()->currentDragView();
    contentView()->registerMosaicMedia(
        ZVTrackMainViewRecords::mosaicMedia(cell ? cell->materialModel() : nullptr, before, after));
}

// ---- Posting ----

void ZVTrackMainView::postTimelinePointNotification(double t) {
    post(N::timelinePoint, {{K::trackSeekTime, t}});
}

void ZVTrackMainView::postTimelineSliderNotification(double t) {
    // The value goes out under trackTotalTime, not under trackSeekTime as in
    // postTimelinePointNotification; observers have to read the matching key.
    post(N::timelineSlider, {{K::trackTotalTime, t}});
}

void ZVTrackMainView::postTrackMaterialClickedNotification(double t, double total) {
    post(N::TrackMaterialClicked, {{K::trackSeekTime, t}, {K::trackTotalTime, total}});
}

void ZVTrackMainView::postTrackMaterialHiddenCropBoxNotification() {
    post(N::TrackMaterialHiddenCropBox);
}

void ZVTrackMainView::postTrackMaterialShowCropBoxNotification(ZVTrackMaterialView* cell, double t, double total) {
    QVariantMap info{{K::trackSeekTime, t}, {K::trackTotalTime, total}, {K::materialView, QVariant::fromValue(cell)}};
    // A null cell, or one without a record or medium, is allowed here: the notification still goes
    // out, with a null handle and a default rectangle.
    const VEMediaPtr media = cell && cell->materialModel() ? cell->materialModel()->media() : nullptr;
    // The handle is wrapped as void*, so an observer has to read it back as exactly that type. It
    // is a bare pointer and does not keep the medium alive.
    info.insert(QStringLiteral("materialMeida"),
                QVariant::fromValue(static_cast<void*>(media ? media->hMedia() : nullptr)));
    info.insert(K::materialRectShow, QVariant::fromValue(media ? media->showRect() : SLIDE_RECT{}));
    post(N::TrackMaterialShowCropBox, info);
}

void ZVTrackMainView::postVideoConfigView(ZVTrackMaterialView* cell) {
    post(N::videoConfigView, {{K::materialView, QVariant::fromValue(cell)}});
}

void ZVTrackMainView::postShowTextSetsNotification(ZVTrackMaterialView* cell) {
    // The cell must not be null here or in the posting methods below, since its record is fetched
    // without a test.
    post(N::ShowTextSetsNotification, {{K::materialModel, QVariant::fromValue(cell->materialModel())},
                                       {K::materialView, QVariant::fromValue(cell)}});
}

void ZVTrackMainView::postTransViewShowNotification(ZVTrackMaterialView* cell) {
    post(N::TransViewShowNotification, {{K::materialModel, QVariant::fromValue(cell->materialModel())},
                                        {K::materialView, QVariant::fromValue(cell)}});
}

void ZVTrackMainView::postTailorViewShowNotification(ZVTrackMaterialView* cell) {
    // seekTime is the panel's playhead on the timeline's clock, as it is for the zoom and mosaic
    // panels. postTailorTimeLineChangedNotification uses the same key for a time counted from the
    // clip's start.
    post(N::TailorViewShowNotification,
         {{K::materialModel, QVariant::fromValue(cell->materialModel())}, {K::seekTime, seekTime_}});
}

void ZVTrackMainView::postZoomViewShowNotification(ZVTrackMaterialView* cell) {
    post(N::ZoomViewShowNotification,
         {{K::materialModel, QVariant::fromValue(cell->materialModel())}, {K::seekTime, seekTime_}});
}

void ZVTrackMainView::postMosaicViewShowNotification(ZVTrackMaterialView* cell) {
    post(N::MosaicViewShowNotification,
         {{K::materialModel, QVariant::fromValue(cell->materialModel())}, {K::seekTime, seekTime_}});
}

void ZVTrackMainView::postTailorTimeLineChangedNotification(ZVTrackMaterialView* cell) {
    // The reverse of timelineTimeOfSliderTime: with the playhead at 15.5 and a clip whose
    // mediaOriginTime is 12, the panel receives 3.5. With the playhead ahead of the clip the
    // result is negative, as nothing clamps it. The cell's record must exist too, because its
    // origin time is read.
    post(N::TailorTimeLineChangedNotification,
         {{K::materialModel, QVariant::fromValue(cell->materialModel())},
          {K::seekTime, seekTime_ - cell->materialModel()->mediaOriginTime()}});
}

void ZVTrackMainView::postZoomTimeLineChangedNotification(ZVTrackMaterialView* cell) {
    // Same conversion to the clip's own time as for the crop panel; the two have to change
    // together with timelineTimeOfSliderTime, or slider and playhead would drift apart.
    post(N::ZoomTimeLineChangedNotification,
         {{K::materialModel, QVariant::fromValue(cell->materialModel())},
          {K::seekTime, seekTime_ - cell->materialModel()->mediaOriginTime()}});
}
