// Feeds one project file's bytes to the reader the way opening a project does: read the root,
// then rebuild rows and clips. Shared by the libFuzzer target and the bounded corpus run.
#pragma once

#include "data/ZVProjectManager.h"
#include "data/ZVProjectModel.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

namespace projfuzz {

// Writes `bytes` to `inputPath` and opens it. Returns whether the file opened as a project.
inline bool openProjectBytes(const QByteArray& bytes, const QString& inputPath) {
    {
        QFile f(inputPath);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
            return false;
        }
    }
    ZVProjectManager pm;
    const bool opened = pm.openFile(inputPath, AspectRationTypeFromFile);
    if (opened) {
        pm.initProjectData([](double fraction) {
            if (!(fraction >= 0 && fraction <= 1)) {
                __builtin_trap(); // progress outside 0..1 is a reader fault
            }
        });
    }
    return opened;
}

// Seeds: project texts in the file's own form, naming media that do not exist (so that nothing
// is probed, downloaded or encoded) and every path form the reader resolves.
inline std::vector<QByteArray> seedCorpus() {
    const char* material = R"({"MaterialType": 0, "FilePath": "%1", "strDisplayText": "\u4e2d\r\nx",
      "StartTimeLine": 1500000, "TotalTime": 2000000, "StartCutTime": 0, "EndCutTime": 1000000,
      "Trans": {"TransFile": "*transition\\wipe\\wipe.png", "StartTimeLine": 500000, "EndTimeLine": 1500000,
                "Seconds": {"Length": 1.0000004}},
      "Width": 320, "Height": 240, "rcMediaPos": {"Top": 0, "Bottom": 1, "Left": 0, "Right": 1},
      "Speed": 1, "ReversePlay": 1, "ReverseFile": "/nonexistent/r.mp4", "Angle": 90, "HFlip": 1, "VFlip": 0,
      "VideoTransparency": 1, "bkColor": 255, "MediaBlend": -1, "MediaMask": "|Images\\MediaMask\\detail\\heart.png",
      "MA_StartTime": 0, "MA_DurationTime": 500000, "MA_Config": "*mediaAnimate\\a\\a.json", "Volume": 1,
      "rcCrop": {"Top": 0, "Bottom": 1, "Left": 0, "Right": 1},
      "Scale": [{"Top": 0, "Bottom": 1, "Left": 0, "Right": 1, "StartTimeLine": 0, "EndTimeLine": 500000,
                 "Seconds": {"StartTimeLine": 1e-7, "Duration": 0.5000001}}],
      "MosaicList": [{"Top": 0, "Bottom": 0.5, "Left": 0, "Right": 0.5}], "DelogoList": [{"Top": 0.1, "Bottom": 0.2, "Left": 0.1, "Right": 0.2}],
      "TextParam": [{"rcTextPos": {"Top": 0}, "TextType": 0, "Text": "", "FontSize": 30},
                    {"TextType": 1, "clrRect": 255}, {"TextType": 2}],
      "ChromaKey_Enabled": 1, "ChromaKey_Color": 65280, "isTextOpening": 0,
      "Seconds": {"StartTimeLine": 1.5000003, "EndCutTime": 0.3333333, "MA_DurationTime": 0.5000002}})";
    const auto record = [&](const char* path) { return QString::fromUtf8(material).arg(QLatin1String(path)); };
    std::vector<QByteArray> seeds;
    QString tracks;
    const std::pair<int, const char*> layout[] = {
        {0, "/nonexistent/a.mp4"},  {6, "?Material\\\\b.webm"},         {9, "subtitle"},
        {1, "*text\\\\t\\\\t.png"}, {2, "*VideoEffect\\\\fx\\\\f.mp4"}, {3, "*overlay\\\\o\\\\o.png"},
        {4, "*Music\\\\abc.mp3"},   {5, "/nonexistent/v.wav"}};
    for (const auto& [lineType, path] : layout) {
        tracks += (tracks.isEmpty() ? QString() : QStringLiteral(",")) +
                  QStringLiteral(R"({"LineType": %1, "LineIndex": 0, "MaterialList": [%2, %2], "Used": 1})")
                      .arg(lineType)
                      .arg(record(path));
    }
    seeds.push_back(
        QStringLiteral(R"({"AspectRation": 3, "TotalTime": 5000000, "TimeLine": [%1]})").arg(tracks).toUtf8());
    seeds.push_back(QByteArrayLiteral(R"({"AspectRation": 0, "TimeLine": [{"LineType": 6, "LineIndex": 1}, {"LineType": 6}]})"));
    seeds.push_back(QByteArrayLiteral(R"({"AspectRation": 5, "TimeLine": []})"));
    // Keys a newer version wrote, at every level: kept and written back.
    seeds.push_back(QByteArrayLiteral(R"({"AspectRation": 1, "Next": {"a": [1, {"b": null}]}, "TimeLine": [
      {"LineType": 0, "Lane": "x", "MaterialList": [{"FilePath": "\/nonexistent\/a.mp4", "EndCutTime": 1000000,
        "Grade": [0.5, "warm"], "rcMediaPos": {"Top": 0, "Depth": 2}, "rcCrop": {"Feather": 1},
        "Trans": {"TransFile": "*transition\\w\\w.png", "EndTimeLine": 500000, "Curve": "ease"},
        "Scale": [{"EndTimeLine": 100000, "Ease": 1, "Seconds": {"Later": true}}],
        "MosaicList": [{"Shape": "round"}], "DelogoList": [{"Blur": 3}],
        "TextParam": [{"TextType": 0, "Text": "t", "Glow": 4, "rcTextPos": {"Skew": 1}}],
        "Seconds": {"StartTimeLine": 0, "Newer": 1}}]}]})"));
    return seeds;
}

// The fuzz target's private tree (cache, config, inputs, media of the real-media seeds):
// $ZV_FUZZ_ROOT (the build tree's, set by `make fuzz`), else one under the temporary folder.
inline QString fuzzRoot() {
    const QString root = qEnvironmentVariable("ZV_FUZZ_ROOT");
    return (root.isEmpty() ? QDir::tempPath() : root) + QStringLiteral("/zv-fuzz-project");
}

// Projects naming media in `mediaDir` that exist (clip.mp4, pic.png, tone.wav): probing, a reversed
// copy to encode, "?" paths beside the project file, shipped materials.
inline std::vector<QByteArray> realMediaSeeds(const QString& mediaDir) {
    QString dir = mediaDir;
    dir.replace(QLatin1Char('/'), QStringLiteral("\\\\"));
    const QString clip = QStringLiteral(R"({"FilePath": "%1\\clip.mp4", "StartTimeLine": %2, "TotalTime": 400000,
      "EndCutTime": 400000, "Speed": 1.5, "ReversePlay": 1, "ReverseFile": "%3",
      "Trans": {"TransFile": "@transitions\\dissolve\\config.json", "StartTimeLine": 200000, "EndTimeLine": 600000},
      "MA_Config": "@animations\\fade_in\\config.json", "MA_DurationTime": 200000, "Volume": 0.5})");
    const QString pic = QStringLiteral(R"({"FilePath": "%1\\pic.png", "StartTimeLine": 0, "EndCutTime": 5000000})");
    const QString tone = QStringLiteral(R"({"FilePath": "%1\\tone.wav", "EndCutTime": 300000, "FadeIn": 100000})");
    const auto project = [](const QString& tracks) {
        return QStringLiteral(R"({"AspectRation": 0, "TimeLine": [%1]})").arg(tracks).toUtf8();
    };
    const auto track = [](int lineType, const QString& list) {
        return QStringLiteral(R"({"LineType": %1, "LineIndex": 0, "MaterialList": [%2]})").arg(lineType).arg(list);
    };
    return {
        project(track(0, clip.arg(dir).arg(0).arg(QStringLiteral("reversed.mp4")) + QLatin1Char(',') +
                             clip.arg(dir).arg(400000).arg(QString())) +
                QLatin1Char(',') + track(6, pic.arg(dir)) + QLatin1Char(',') + track(4, tone.arg(dir))),
        project(track(0, pic.arg(QStringLiteral("?..\\\\media"))) + QLatin1Char(',') + track(5, tone.arg(dir))),
    };
}

} // namespace projfuzz
