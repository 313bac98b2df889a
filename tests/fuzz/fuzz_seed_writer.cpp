// Writes the fuzz target's seed corpus: the hand-written seeds plus projects that name media which
// really exist (made here), so that mutants reach probing and the reversed-copy encoder.
#include "fixtures/media_fixtures.h"
#include "project_fuzz_harness.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <utility>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seed_writer <corpus folder>\n");
        return 2;
    }
    const QString corpus = QString::fromLocal8Bit(argv[1]);
    const QString media = projfuzz::fuzzRoot() + QStringLiteral("/media");
    QDir().mkpath(corpus);
    QDir().mkpath(media);
    zvtest::VideoSpec spec;
    spec.seconds = 0.4;
    spec.width = 64;
    spec.height = 48;
    const bool made = zvtest::makeColorVideo((media + QStringLiteral("/clip.mp4")).toStdString(), spec) &&
                      zvtest::makeColorImage((media + QStringLiteral("/pic.png")).toStdString(), "blue", 16, 16) &&
                      zvtest::makeTone((media + QStringLiteral("/tone.wav")).toStdString(), 440, 0.3);
    if (!made) {
        std::fprintf(stderr, "fuzz_seed_writer: could not make the media (is ffmpeg installed?)\n");
        return 1;
    }
    // Nesting far past the readers' limit (a small file that overflowed the stack once copied), and
    // lists of many entries, for every JSON reader.
    const auto deep = [](const QByteArray& head, const QByteArray& tail) {
        return head + QByteArray(70000, '[') + QByteArray(70000, ']') + tail;
    };
    const auto many = [](const QByteArray& head, const QByteArray& entry, int count, const QByteArray& tail) {
        QByteArray text = head;
        for (int i = 0; i < count; ++i) {
            text += (i ? "," : "") + entry;
        }
        return text + tail;
    };
    std::vector<QByteArray> seeds = projfuzz::seedCorpus();
    seeds.push_back(deep(R"({"AspectRation": 1, "TimeLine": )", "}"));
    // Deep inside a clip, under a known key and under one this version does not know (kept when
    // it opens, so its depth must be bounded too).
    seeds.push_back(deep(R"({"AspectRation": 0, "TimeLine": [{"LineType": 0, "MaterialList": [{"Trans": )", "}]}]}"));
    seeds.push_back(deep(R"({"AspectRation": 0, "TimeLine": [{"LineType": 0, "MaterialList": [{"Later": )", "}]}]}"));
    // Large: as many rows of a kind as a project may hold and one more, thousands of clips, a path
    // at PATH_MAX and one past it, a caption-long name and a longer one, a megabyte-long key twice.
    const QByteArray row = R"({"LineType": 6, "MaterialList": []})";
    seeds.push_back(many(R"({"AspectRation": 0, "TimeLine": [)", row, 100, "]}"));
    seeds.push_back(many(R"({"AspectRation": 0, "TimeLine": [)", row, 101, "]}"));
    seeds.push_back(many(R"({"AspectRation": 0, "TimeLine": [{"LineType": 9, "MaterialList": [)",
                         R"({"StartTimeLine": 1000, "EndCutTime": 2000000, "TextParam": [{"Text": "s"}]})", 5000,
                         "]}]}"));
    const auto clip = [](const QByteArray& fields) {
        return R"({"AspectRation": 0, "TimeLine": [{"LineType": 0, "MaterialList": [{)" + fields + "}]}]}";
    };
    for (const int bytes : {4096, 4097}) {
        seeds.push_back(clip(R"("FilePath": ")" + QByteArray(bytes, 'p') + R"(", "EndCutTime": 1000000)"));
    }
    for (const int chars : {65536, 65537}) {
        seeds.push_back(clip(R"("strDisplayText": ")" + QByteArray(chars, 'n') + R"(", "EndCutTime": 1000000)"));
    }
    const QByteArray key(1 << 20, 'k');
    seeds.push_back(R"({"AspectRation": 0, "TimeLine": [], ")" + key + R"(": 1, ")" + key + R"(": 2})");
    // Cut short: the full seed ended in a string, an escape, a number and between records.
    const QByteArray full = projfuzz::seedCorpus().front();
    for (const QByteArray& at : {QByteArray("\\u4e"), QByteArray("\\wipe"), QByteArray("15000"),
                                 QByteArray("}, {")}) {
        const qsizetype cut = full.indexOf(at);
        if (cut > 0) {
            seeds.push_back(full.left(cut + at.size() / 2));
        }
    }
    for (QByteArray& seed : projfuzz::realMediaSeeds(media)) {
        seeds.push_back(std::move(seed));
    }
    for (size_t i = 0; i < seeds.size(); ++i) {
        QFile f(corpus + QStringLiteral("/seed%1.zvp").arg(i));
        if (!f.open(QIODevice::WriteOnly) || f.write(seeds[i]) != seeds[i].size()) {
            return 1;
        }
    }
    // Seeds of the other readers, one folder each beside the projects'.
    const std::pair<const char*, std::vector<QByteArray>> inputs[] = {
        {"settings",
         {R"({"ZVUserLanguage": "en", "rulerStep": 3, "blob": "AAEC", "list": [1, "two"]})",
          deep(R"({"list": )", "}")}},
        {"recentList",
         {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<array>\n"
          "<string>/a/one.zvp</string>\n<string>/a/\xe4\xb8\xad.zvp</string>\n</array>\n</plist>\n",
          // A binary list without its table of offsets.
          QByteArray("bplist00\xa2\x01\x02\x5f\x10\x0a/a/one.zvp\x5f\x10\x0a/a/two.zvp")}},
        {"catalogueReply",
         {R"({"code": 0, "data": [{"id": "7", "name": "Fade", "file": "http://h/f.zip", "cover": "http://h/c.png",
             "update_time": "1", "alias_list": {"en": "Fade"}}]})",
          deep(R"({"code": 0, "data": )", "}"),
          many(R"({"code": 0, "data": [)", R"({"id": "7", "name": "Fade", "file": "http://h/f.zip"})", 20000, "]}")}},
        {"localIndex",
         {R"({"data": [{"filePath": "/m/a.mp4", "name": "a", "materialType": 0, "mediaTotalTime": 2.5,
             "mediaRightTime": 1, "cover": "/m/a.jpg"}]})",
          deep(R"({"data": )", "}"),
          many(R"({"data": [)", R"({"filePath": "/m/a.mp4", "name": "a", "materialType": 0})", 20000, "]}")}},
        {"recentCovers",
         {R"({"historyList": [{"projectPath": "/a/one.zvp", "projectConverPath": "/a/one.jpeg"}]})",
          deep(R"({"historyList": )", "}"),
          many(R"({"historyList": [)", R"({"projectPath": "/a/one.zvp", "projectConverPath": "/c.jpeg"})", 20000,
               "]}")}},
    };
    // Every whole seed also cut short in its middle, as a full disk or a crash leaves a file.
    const auto withCuts = [](std::vector<QByteArray> texts) {
        const size_t whole = texts.size();
        for (size_t i = 0; i < whole; ++i) {
            if (texts[i].size() > 8) {
                texts.push_back(texts[i].left(texts[i].size() / 2));
            }
        }
        return texts;
    };
    const QByteArray musicEntry =
        R"({"name": "rain.mp3", "localUrl": "/home/u/rain.mp3", "isLocal": 1, "volume": 0.3, "isSelected": 0})";
    const QByteArray pieceText =
        R"({"fontName": "Sans", "textContent": "Hi", "fontColor": [255, 255, 255], "stokerColor": [0, 0, 0],
            "strokeWidth": 2, "textShow": [0.1, 0.8, 0.1, 0.05], "alignment": "center", "fontSize": 30})";
    const std::pair<const char*, std::vector<QByteArray>> ownInputs[] = {
        {"ownMusicList",
         {"[" + musicEntry + R"(, 42, "text", )" + musicEntry + "]", deep("[", "]"), many("[", musicEntry, 20000, "]")}},
        {"styleList",
         {R"({"StyleList": [{"DisplayName": "Mine", "thumb": "a.png", "FilePath": "a.json"}, 7]})",
          deep(R"({"StyleList": )", "}"),
          // Each preset makes a text piece (a third of a millisecond): more would only slow the run.
          many(R"({"StyleList": [)", R"({"DisplayName": "Mine", "thumb": "a.png", "FilePath": "a.json"})", 2000,
               "]}")}},
        {"subtitlePiece", {pieceText, deep(R"({"fontColor": )", "}")}},
        {"textTemplate",
         {R"({"name": "t", "width": 0.5, "height": 0.2, "centerX": 0.5, "centerY": 0.8, "text": [)" + pieceText +
              R"(], "colorRect": [{"color": [1, 2, 3], "colorShow": [0, 0, 0, 0]}]})",
          deep(R"({"text": )", "}"), many(R"({"text": [)", pieceText, 1000, "]}")}},
    };
    size_t count = seeds.size();
    std::vector<std::pair<const char*, std::vector<QByteArray>>> all;
    for (const auto& [name, texts] : inputs) {
        all.emplace_back(name, withCuts(texts));
    }
    for (const auto& [name, texts] : ownInputs) {
        all.emplace_back(name, withCuts(texts));
    }
    for (const auto& [name, texts] : all) {
        const QString folder = QFileInfo(corpus).absolutePath() + QLatin1Char('/') + QLatin1String(name);
        QDir().mkpath(folder);
        for (size_t i = 0; i < texts.size(); ++i) {
            QFile f(folder + QStringLiteral("/seed%1").arg(i));
            if (!f.open(QIODevice::WriteOnly) || f.write(texts[i]) != texts[i].size()) {
                return 1;
            }
            ++count;
        }
    }
    std::printf("%zu seeds in %s and beside it\n", count, argv[1]);
    return 0;
}
