/*
 * Defines the shared strings that posters and observers use to find each other through the
 * notification centre. A poster passes a constant from the first namespace as the name and fills
 * the user-info map under constants from the second; an observer registers with the same name
 * constant and reads the map with the same keys. The centre matches names by whole-string
 * equality, and the map looks its keys up the same way, so nothing works by prefix, by
 * case-insensitive match or by family. Both groups are plain QString constants, so the compiler
 * can't tell a key from a name, and the namespace written at the point of use is what shows which
 * is meant.
 */
#pragma once

#include <QString>

// Every notification name and user-info key the editor posts or reads. The spellings
// (odd ones included) are part of the contract between subsystems: use these constants
// so that a misspelling does not compile.

namespace zv {

namespace Notification {
// Inline gives the whole program one object per constant, however many files include this header.
// QStringLiteral builds the character data at compile time, so the copies kept by observers and
// events share it and allocate no text. The list runs alphabetically, ignoring case, which puts
// near-identical names side by side; keep to that order when adding one, so that a duplicate is
// easy to spot.
inline const QString AddSubtitleApplyAllNotification = QStringLiteral("AddSubtitleApplyAllNotification");
inline const QString AddSubtitleBeginEditingNotification = QStringLiteral("AddSubtitleBeginEditingNotification");
inline const QString AddSubtitleEndEditingNotification = QStringLiteral("AddSubtitleEndEditingNotification");
inline const QString AddSubtitleViewClosedNotification = QStringLiteral("AddSubtitleViewClosedNotification");
// Differs from the next constant by two letters, and the centre treats them as unrelated: an
// observer of one is not called when the other is posted.
inline const QString AddSubtitleViewShowedNotification = QStringLiteral("AddSubtitleViewShowedNotification");
inline const QString AddSubtitleViewShowNotification = QStringLiteral("AddSubtitleViewShowNotification");
inline const QString ChangeLanguageNotification = QStringLiteral("ChangeLanguageNotification");
// Lower-case first letter and a shortened suffix, both part of the value. QString equality is
// case-sensitive, so a hand-typed CropboxLocationNoti would match no observer of this name.
inline const QString cropboxLocationNoti = QStringLiteral("cropboxLocationNoti");
inline const QString DeLogoAddActionNotification = QStringLiteral("DeLogoAddActionNotification");
// A registration holds a single name, so code that needs both this and the mouse-up name below
// must call addObserver twice. An empty name is no short cut, as it receives every notification
// posted.
inline const QString EditAudioSpeedChangedNotification = QStringLiteral("EditAudioSpeedChangedNotification");
inline const QString EditAudioSpeedMouseUpNotification = QStringLiteral("EditAudioSpeedMouseUpNotification");
inline const QString EditButtonOptionDoneNotification = QStringLiteral("EditButtonOptionDoneNotification");
inline const QString EditDynamicClickedNotification = QStringLiteral("EditDynamicClickedNotification");
inline const QString EditVideoCancelNotification = QStringLiteral("EditVideoCancelNotification");
inline const QString EditVideoChangeRtShowNotification = QStringLiteral("EditVideoChangeRtShowNotification");
inline const QString EditVideoDoneNotification = QStringLiteral("EditVideoDoneNotification");
// Three names in this family contain Reset: this one, EditVideoResetCenterNotification and
// EditVideoResetNotification. Each is matched separately, so posting the shortest does not reach
// observers of the other two.
inline const QString EditVideoLocationResetNotification = QStringLiteral("EditVideoLocationResetNotification");
inline const QString EditVideoRedrawPicturesNotification = QStringLiteral("EditVideoRedrawPicturesNotification");
inline const QString EditVideoResetCenterNotification = QStringLiteral("EditVideoResetCenterNotification");
inline const QString EditVideoResetNotification = QStringLiteral("EditVideoResetNotification");
inline const QString EditVideoRotateNotification = QStringLiteral("EditVideoRotateNotification");
inline const QString EditVideoSpeedChangedNotification = QStringLiteral("EditVideoSpeedChangedNotification");
inline const QString EditVideoSpeedMouseUpNotification = QStringLiteral("EditVideoSpeedMouseUpNotification");
inline const QString EditVideoZoomNotification = QStringLiteral("EditVideoZoomNotification");
// The material names act on their own as well: Deselect, Select and Selected differ by a few
// letters, and a wrong pick still compiles, since each is a valid constant.
inline const QString MaterialDeselectAllNotification = QStringLiteral("MaterialDeselectAllNotification");
inline const QString MaterialSelectAllNotification = QStringLiteral("MaterialSelectAllNotification");
inline const QString MaterialSelectedDeleteNotification = QStringLiteral("MaterialSelectedDeleteNotification");
inline const QString MenuAdaptScaleNotification = QStringLiteral("MenuAdaptScaleNotification");
// Begining and Seleted are spelled this way in both the identifier and the string, here and in the
// related names below. A text search for the usual spelling misses them, so search for the
// constant as it stands.
inline const QString MenuBeginingOfProjectNotification = QStringLiteral("MenuBeginingOfProjectNotification");
inline const QString MenuBeginingOfSeletedSegmentNotification = QStringLiteral("MenuBeginingOfSeletedSegmentNotification");
inline const QString MenuDeleteNotification = QStringLiteral("MenuDeleteNotification");
inline const QString MenuEditNotification = QStringLiteral("MenuEditNotification");
inline const QString MenuEndingOfProjectNotification = QStringLiteral("MenuEndingOfProjectNotification");
inline const QString MenuEndingOfSeletedSegmentNotification = QStringLiteral("MenuEndingOfSeletedSegmentNotification");
inline const QString MenuExportFileNotification = QStringLiteral("MenuExportFileNotification");
inline const QString MenuFileArchiveProjectNotification = QStringLiteral("MenuFileArchiveProjectNotification");
// Carries a name and nothing more: whatever an observer needs beyond it must travel in the object
// pointer or the user-info map of the post.
inline const QString MenuFileOpenProjectNotification = QStringLiteral("MenuFileOpenProjectNotification");
inline const QString MenuFileSaveProjectNotification = QStringLiteral("MenuFileSaveProjectNotification");
inline const QString MenuFrameFreezeNotification = QStringLiteral("MenuFrameFreezeNotification");
inline const QString MenuFullScreenNotification = QStringLiteral("MenuFullScreenNotification");
inline const QString MenuImportFileNotification = QStringLiteral("MenuImportFileNotification");
// Not linked to the Mosaic names further down. The centre forwards nothing from one name to
// another, so an observer of this one has to post any follow-up itself. The same goes for the
// Tailor and Zoom menu names and their families.
inline const QString MenuMosaicNotification = QStringLiteral("MenuMosaicNotification");
// The Next names have Previous counterparts with the same endings (EditPoints, Frame, Second), so
// a change to the handling of one usually has a twin to check.
inline const QString MenuNextEditPointsNotification = QStringLiteral("MenuNextEditPointsNotification");
inline const QString MenuNextFrameNotification = QStringLiteral("MenuNextFrameNotification");
inline const QString MenuNextSecondNotification = QStringLiteral("MenuNextSecondNotification");
inline const QString MenuPlayPauseNotification = QStringLiteral("MenuPlayPauseNotification");
inline const QString MenuPreviousEditPointsNotification = QStringLiteral("MenuPreviousEditPointsNotification");
inline const QString MenuPreviousFrameNotification = QStringLiteral("MenuPreviousFrameNotification");
inline const QString MenuPreviousSecondNotification = QStringLiteral("MenuPreviousSecondNotification");
inline const QString MenuQuitFullScreenNotification = QStringLiteral("MenuQuitFullScreenNotification");
inline const QString MenuScaleDownNotification = QStringLiteral("MenuScaleDownNotification");
inline const QString MenuScaleUpNotification = QStringLiteral("MenuScaleUpNotification");
inline const QString MenuSegmentNotification = QStringLiteral("MenuSegmentNotification");
inline const QString MenuStopNotification = QStringLiteral("MenuStopNotification");
inline const QString MenuTailorNotification = QStringLiteral("MenuTailorNotification");
inline const QString MenuZoomNotification = QStringLiteral("MenuZoomNotification");
// The Mosaic, Tailor, Trans and Zoom families look alike but don't hold the same set. Mosaic has
// an add and a delete action and no time-line name; Tailor has a time-line name and neither of
// those actions; Zoom says AddToVideo where Mosaic says AddAction. Check that a name exists before
// copying a handler from one family to another.
inline const QString MosaicAddActionNotification = QStringLiteral("MosaicAddActionNotification");
inline const QString MosaicCancelActionNotification = QStringLiteral("MosaicCancelActionNotification");
inline const QString MosaicCropBoxChangedNotification = QStringLiteral("MosaicCropBoxChangedNotification");
inline const QString MosaicDeleteActionNotification = QStringLiteral("MosaicDeleteActionNotification");
inline const QString MosaicDoneActionNotification = QStringLiteral("MosaicDoneActionNotification");
inline const QString MosaicViewShowNotification = QStringLiteral("MosaicViewShowNotification");
// Following down, drag and up takes three registrations. Give them the same owner, and a single
// removeObserver(owner) drops the three together; with separate ids each would have to be removed
// by itself.
inline const QString MouseDownNotification = QStringLiteral("MouseDownNotification");
inline const QString MouseDraggedNotification = QStringLiteral("MouseDraggedNotification");
inline const QString MouseUpNotification = QStringLiteral("MouseUpNotification");
inline const QString RecordViewRecordingNotification = QStringLiteral("RecordViewRecordingNotification");
inline const QString RecordViewShowNotification = QStringLiteral("RecordViewShowNotification");
inline const QString RecordViewStartNotification = QStringLiteral("RecordViewStartNotification");
inline const QString RecordViewStopNotification = QStringLiteral("RecordViewStopNotification");
// Has no Notification suffix, like several names below, so neither a search nor a check can rely
// on the suffix to find every name.
inline const QString RemoveVideoConfig = QStringLiteral("RemoveVideoConfig");
inline const QString ShowTextSetsNotification = QStringLiteral("ShowTextSetsNotification");
inline const QString sourceAddToPreview = QStringLiteral("sourceAddToPreview");
inline const QString sourceDeletePreview = QStringLiteral("sourceDeletePreview");
inline const QString SourceInsertSubtitleNotification = QStringLiteral("SourceInsertSubtitleNotification");
// Neither this nor sourceLocalItemAdd covers the other: code that must react to both has to
// observe both.
inline const QString sourceItemAdd = QStringLiteral("sourceItemAdd");
inline const QString sourceLocalItemAdd = QStringLiteral("sourceLocalItemAdd");
inline const QString sourcePreview = QStringLiteral("sourcePreview");
inline const QString SourceRandomTransitionNotification = QStringLiteral("SourceRandomTransitionNotification");
inline const QString SubtitleChangeFrameInVideoNotification = QStringLiteral("SubtitleChangeFrameInVideoNotification");
inline const QString SubtitleChangeMotionInEditNotification = QStringLiteral("SubtitleChangeMotionInEditNotification");
// Shares its first 18 characters with SubtitleChangeTextModelNotification and differs after them,
// so read to the end of the name when choosing between the two.
inline const QString SubtitleChangeTextInVideoNotification = QStringLiteral("SubtitleChangeTextInVideoNotification");
inline const QString SubtitleChangeTextModelNotification = QStringLiteral("SubtitleChangeTextModelNotification");
inline const QString SubtitleDoneClickedInEditNotification = QStringLiteral("SubtitleDoneClickedInEditNotification");
inline const QString SubtitleExchangeModelInVideoNotification = QStringLiteral("SubtitleExchangeModelInVideoNotification");
inline const QString SubtitleResetClickedInEditNotification = QStringLiteral("SubtitleResetClickedInEditNotification");
inline const QString TailorCancelActionNotification = QStringLiteral("TailorCancelActionNotification");
inline const QString TailorCropBoxChangedNotification = QStringLiteral("TailorCropBoxChangedNotification");
inline const QString TailorDoneActionNotification = QStringLiteral("TailorDoneActionNotification");
inline const QString TailorTimeLineChangedNotification = QStringLiteral("TailorTimeLineChangedNotification");
inline const QString TailorViewShowNotification = QStringLiteral("TailorViewShowNotification");
// Written with a small l in line, whereas the Tailor and Zoom names use TimeLine; a case-sensitive
// search for one form misses the other.
inline const QString timelinePoint = QStringLiteral("timelinePoint");
inline const QString timelineSlider = QStringLiteral("timelineSlider");
// This is the whole beginning of the next name, 20 characters against 32. Equality compares
// complete strings, so posting this one does not call observers of
// TrackMaterialClickedNotification, nor the other way round.
inline const QString TrackMaterialClicked = QStringLiteral("TrackMaterialClicked");
inline const QString TrackMaterialClickedNotification = QStringLiteral("TrackMaterialClickedNotification");
// The counterpart below says Show, not Shown, so the pair can't be derived from each other by
// swapping one word form.
inline const QString TrackMaterialHiddenCropBox = QStringLiteral("TrackMaterialHiddenCropBox");
inline const QString TrackMaterialShowCropBox = QStringLiteral("TrackMaterialShowCropBox");
inline const QString TrackViewInitializeNotification = QStringLiteral("TrackViewInitializeNotification");
inline const QString TransDoneActionNotification = QStringLiteral("TransDoneActionNotification");
inline const QString TransTimeChangedNotification = QStringLiteral("TransTimeChangedNotification");
inline const QString TransViewShowNotification = QStringLiteral("TransViewShowNotification");
// The five Did names are separate events to the centre, which keeps no speech state and enforces
// no order among them; an observer that needs the current state must track it from the ones it
// receives.
inline const QString TTSDidCancelSpeechNotification = QStringLiteral("TTSDidCancelSpeechNotification");
inline const QString TTSDidContinueSpeechNotification = QStringLiteral("TTSDidContinueSpeechNotification");
inline const QString TTSDidFinishSpeechNotification = QStringLiteral("TTSDidFinishSpeechNotification");
inline const QString TTSDidPauseSpeechNotification = QStringLiteral("TTSDidPauseSpeechNotification");
inline const QString TTSDidStartSpeechNotification = QStringLiteral("TTSDidStartSpeechNotification");
inline const QString TTSSpeakRangeNotification = QStringLiteral("TTSSpeakRangeNotification");
inline const QString UndoRedoStateChangedNotification = QStringLiteral("UndoRedoStateChangedNotification");
// Ration is spelled the same way in the key aspectRationType, so keep the two in step with their
// existing uses.
inline const QString VideoAspectRationChangedNotification = QStringLiteral("VideoAspectRationChangedNotification");
inline const QString VideoClickOnMediaNotification = QStringLiteral("VideoClickOnMediaNotification");
// Reads like a user-info key but is a notification name. Used as a key it would still compile, and
// a lookup under it would find nothing unless the poster made the same mix-up.
inline const QString videoConfigView = QStringLiteral("videoConfigView");
inline const QString VideoCropBoxAngleChangedNotification = QStringLiteral("VideoCropBoxAngleChangedNotification");
inline const QString VideoCropBoxMouseUpNotification = QStringLiteral("VideoCropBoxMouseUpNotification");
inline const QString VideoDoubleClickOnMediaNotification = QStringLiteral("VideoDoubleClickOnMediaNotification");
inline const QString VideoShowSubtitlesNotification = QStringLiteral("VideoShowSubtitlesNotification");
inline const QString VideoSliderSeekChangedNotification = QStringLiteral("VideoSliderSeekChangedNotification");
inline const QString VideoSliderTimerRunningNotification = QStringLiteral("VideoSliderTimerRunningNotification");
inline const QString VideoVolumeChangedNotification = QStringLiteral("VideoVolumeChangedNotification");
// Posted by the data layer right before it destroys an engine virtual video; object: the handle.
inline const QString VirualVideoWillDestroyNotification = QStringLiteral("VirualVideoWillDestroyNotification");
// Observers that pass a sender are filtered by the posting object as well as by name, so a post of
// any name here without an object reaches just those registered with a null sender.
inline const QString ZoomAddToVideoNotification = QStringLiteral("ZoomAddToVideoNotification");
inline const QString ZoomCancelActionNotification = QStringLiteral("ZoomCancelActionNotification");
inline const QString ZoomCropBoxChangedNotification = QStringLiteral("ZoomCropBoxChangedNotification");
inline const QString ZoomDoneActionNotification = QStringLiteral("ZoomDoneActionNotification");
inline const QString ZoomTimeLineChangedNotification = QStringLiteral("ZoomTimeLineChangedNotification");
inline const QString ZoomViewShowNotification = QStringLiteral("ZoomViewShowNotification");
} // namespace Notification

namespace NotificationKey {
// Keys index a QVariantMap. Looking up an absent key with value() gives an invalid QVariant, and
// toInt() on that gives 0, the same as a stored 0; call contains() first where the difference
// matters. This key has an underscore while the others are in camel case.
inline const QString alias_list = QStringLiteral("alias_list");
inline const QString aspectRationType = QStringLiteral("aspectRationType");
inline const QString audio = QStringLiteral("audio");
// Distinct from audio and originAudio, so one map can carry the three together without any
// overwriting another.
inline const QString changedAudio = QStringLiteral("changedAudio");
inline const QString clipFrame = QStringLiteral("clipFrame");
inline const QString filePath = QStringLiteral("filePath");
inline const QString indexValue = QStringLiteral("indexValue");
inline const QString isNeedPlay = QStringLiteral("isNeedPlay");
// An exact key, not a prefix: a map filled under materialItemName has no entry for materialItem.
inline const QString materialItem = QStringLiteral("materialItem");
inline const QString materialItemName = QStringLiteral("materialItemName");
inline const QString materialModel = QStringLiteral("materialModel");
inline const QString materialRectShow = QStringLiteral("materialRectShow");
// The view, its Array form and its Dic form are separate entries. The key says nothing of the type
// stored, so poster and reader must agree on it; value<T>() returns a default-constructed T when
// the stored value can't be converted.
inline const QString materialView = QStringLiteral("materialView");
inline const QString materialViewArray = QStringLiteral("materialViewArray");
inline const QString materialViewDic = QStringLiteral("materialViewDic");
inline const QString media = QStringLiteral("media");
inline const QString mediaSize = QStringLiteral("mediaSize");
// An entry in the map, separate from the event's own object field. The centre's sender filter
// looks at that field alone, so a pointer stored under this key has no effect on who is called.
inline const QString obj = QStringLiteral("obj");
inline const QString originAudio = QStringLiteral("originAudio");
inline const QString originMedia = QStringLiteral("originMedia");
inline const QString originRtShow = QStringLiteral("originRtShow");
inline const QString originZoomModel = QStringLiteral("originZoomModel");
inline const QString recordFilePath = QStringLiteral("recordFilePath");
inline const QString rtShow = QStringLiteral("rtShow");
// Three seek-time keys exist, this one, sliderSeekTime and trackSeekTime, and none stands in for
// another. No unit is part of the key, so both ends have to use the same one.
inline const QString seekTime = QStringLiteral("seekTime");
inline const QString sliderSeekTime = QStringLiteral("sliderSeekTime");
inline const QString speakRange = QStringLiteral("speakRange");
inline const QString subtitleIndex = QStringLiteral("subtitleIndex");
inline const QString subtitleModel = QStringLiteral("subtitleModel");
inline const QString textModel = QStringLiteral("textModel");
inline const QString textParamFields = QStringLiteral("textParamFields");
// As with the seek times, trackTotalTime is a different entry: a reader that asks for this key
// does not get the track's value as a fallback.
inline const QString totalTime = QStringLiteral("totalTime");
inline const QString trackMaterialModel = QStringLiteral("trackMaterialModel");
inline const QString trackMaterialType = QStringLiteral("trackMaterialType");
inline const QString trackMedia = QStringLiteral("trackMedia");
inline const QString trackSeekTime = QStringLiteral("trackSeekTime");
inline const QString trackTotalTime = QStringLiteral("trackTotalTime");
inline const QString transitionModel = QStringLiteral("transitionModel");
inline const QString videoAngle = QStringLiteral("videoAngle");
// Inserting a second value under the same key replaces the first, so a post that needs to carry
// two models must put them under two keys, such as this one and originZoomModel.
inline const QString zoomModel = QStringLiteral("zoomModel");
} // namespace NotificationKey

} // namespace zv
