#pragma once
#include <QStringList>

#include <functional>

// Connects the timeline's text-to-speech and recognition commands to this module's windows and
// runs, and plugs in the voice-over panel; the voice languages are read when the text-to-speech
// window opens.
void registerSpeechServices(std::function<QStringList()> voiceLanguages);
