#pragma once
#include <QStringList>

#include <functional>

// Connects the timeline's text-to-speech command to this module's window and run; the voice
// languages are read when the window opens.
void registerSpeechServices(std::function<QStringList()> voiceLanguages);
