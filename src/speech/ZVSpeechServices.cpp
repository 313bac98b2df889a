/*
 * Hands the timeline two callbacks that open the speech windows, and registers the record panel's
 * factory.
 */
#include "speech/ZVSpeechServices.h"

#include "speech/ZVASRRun.h"
#include "speech/ZVRecordView.h"
#include "speech/ZVTTSRun.h"
#include "timeline/ZVTrackContent.h"

void registerSpeechServices(std::function<QStringList()> voiceLanguages) {
    ZVTrackContent::setTTSWindowOpener([voiceLanguages](ZVTrackContent* content, QWidget* parent) {
        // Without a language function, the window gets an empty list.
        ZVTTSRun::ttsAction(content, parent, voiceLanguages ? voiceLanguages() : QStringList());
    });
    ZVTrackContent::setASRWindowOpener(
        [](ZVTrackContent* content, QWidget* parent) { ZVASRRun::asrAction(content, parent); });
    registerRecordPanel();
}
