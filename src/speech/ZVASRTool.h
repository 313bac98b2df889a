#pragma once
#include <QString>

#include <vector>

// One recognised sentence; times in seconds from the start of the recognised file.
struct ZVASRTextModel {
    QString textContent;
    double startTime = 0;
    double duration = 0;
};

// Speech to timed sentences with pocketsphinx (offline; Debian's English model). A language
// without a model on this system is refused with a message that names the missing model.
class ZVASRTool {
public:
    struct Segment {
        QString text;
        double start = 0;
        double duration = 0;
    };
    // Touching segments join one sentence (joined by `separator`); any gap starts a new one.
    static std::vector<ZVASRTextModel> mergeSegments(const std::vector<Segment>& segments, const QString& separator);

    // The model folder for a locale ("en", "zh-Hans", ...); "" when none is installed.
    static QString modelFolderForLocale(const QString& locale);
    // What the user reads when a locale has no model.
    static QString missingModelMessage(const QString& locale);

    // Recognises the sound of a media file. False with `error` set when the locale has no model or
    // the file has no readable sound; true with an empty list when nothing was said. Blocks: call
    // it off the main thread.
    static bool recognitionTask(const QString& path, const QString& locale, std::vector<ZVASRTextModel>* sentences,
                                QString* error);

    // The first channel of a file's sound as 16 kHz mono signed 16-bit samples; false when unreadable.
    static bool decodeMono16k(const QString& path, std::vector<int16_t>* samples);
};
