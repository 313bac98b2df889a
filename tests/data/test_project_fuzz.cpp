// A bounded run of mutated project files through the reader: no crash, no hang, nothing written.
#include "project_test_support.h"

#include "fuzz/project_fuzz_harness.h"

#include <algorithm>
#include <cstdlib>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <time.h>

#include <nlohmann/json.hpp>

using namespace projtest;

static auto* const kTree = ::testing::AddGlobalTestEnvironment(new PrivateTree);

namespace {

// The process's processor time: what an input costs, not how long a loaded machine keeps it waiting.
qint64 processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

const char* const kTokens[] = {"{",
                               "}",
                               "[",
                               "]",
                               "\"",
                               ",",
                               ":",
                               "-1",
                               "0",
                               "1e308",
                               "-1e308",
                               "null",
                               "true",
                               "\"\"",
                               "1.5",
                               "\"LineType\": 8",
                               "\"Speed\": 0",
                               "\"?\"",
                               "\"*..\\\\..\\\\x\"",
                               "\\u4e2d",
                               "\\ud800",
                               "18446744073709551615",
                               "-9223372036854775808",
                               "[[[[[["};

QByteArray mutate(QByteArray bytes, QRandomGenerator& random) {
    const int steps = 1 + int(random.bounded(4));
    for (int s = 0; s < steps; ++s) {
        const qsizetype size = bytes.size();
        const qsizetype at = size ? qsizetype(random.bounded(quint32(size))) : 0;
        switch (random.bounded(5)) {
        case 0: // flip a byte
            if (size) {
                bytes[at] = char(random.bounded(256));
            }
            break;
        case 1: // cut a range
            bytes.remove(at, qsizetype(random.bounded(64)));
            break;
        case 2: // duplicate a range
            bytes.insert(at, bytes.mid(at, qsizetype(random.bounded(256))));
            break;
        case 3: // insert a token
            bytes.insert(at, kTokens[random.bounded(quint32(std::size(kTokens)))]);
            break;
        default: // truncate
            bytes.truncate(at);
            break;
        }
    }
    return bytes;
}

// Keeps the file valid JSON but puts hostile values in random places: wrong kinds, extremes, paths
// that climb out of their folders, huge counts.
QByteArray mutateValues(const QByteArray& seed, QRandomGenerator& random) {
    nlohmann::json flat = nlohmann::json::parse(seed.toStdString()).flatten();
    std::vector<std::string> keys;
    for (auto it = flat.begin(); it != flat.end(); ++it) {
        keys.push_back(it.key());
    }
    const nlohmann::json values[] = {-1,
                                     1000000,
                                     0.5,
                                     0,
                                     1,
                                     8,
                                     9,
                                     90,
                                     270,
                                     -1e308,
                                     1e308,
                                     4.9e-324,
                                     std::numeric_limits<int64_t>::min(),
                                     std::numeric_limits<uint64_t>::max(),
                                     true,
                                     nullptr,
                                     "",
                                     "*..\\..\\..\\x.png",
                                     "?..\\..\\y",
                                     "*cloud_music\\..\\..\\z.mp3",
                                     "/nonexistent/../../r.mp4",
                                     "\r\n\u0000"};
    const int steps = 1 + int(random.bounded(3));
    for (int s = 0; s < steps && !keys.empty(); ++s) {
        nlohmann::json& slot = flat[keys[random.bounded(quint32(keys.size()))]];
        const auto pick = [&] { return values[random.bounded(quint32(std::size(values)))]; };
        nlohmann::json value = pick();
        // Most values keep their kind, so the mutant passes the reader's kind checks and drives the
        // row and clip rebuilding; the rest test the refusals.
        for (int tries = 0; tries < 16 && random.bounded(8) != 0 && value.is_string() != slot.is_string(); ++tries) {
            value = pick();
        }
        slot = std::move(value);
    }
    // Flattening turns an empty list into null: a seed's empty lists come back empty.
    nlohmann::json back = flat.unflatten();
    if (back.is_object() && back.value("TimeLine", nlohmann::json()).is_null()) {
        back["TimeLine"] = nlohmann::json::array();
    }
    return QByteArray::fromStdString(back.dump());
}

QStringList outputsSnapshot() {
    // Everything the process may write to, except the input folder.
    QStringList all;
    for (const char* sub : {"cache", "config", "videos"}) {
        all += filesBelow(rootPath() + QLatin1Char('/') + QLatin1String(sub));
    }
    return all;
}

// Opens the bytes as the editor does and lays the main track out end to end as the timeline does;
// whatever opened, the writer must then save, and the reader open what it saved.
::testing::AssertionResult savesWhatOpens(const QByteArray& bytes, const QString& input) {
    if (!writeText(input, bytes)) {
        return ::testing::AssertionFailure() << "could not write the input";
    }
    ZVProjectManager pm;
    if (!pm.openFile(input, AspectRationTypeFromFile)) {
        return ::testing::AssertionSuccess(); // refused: nothing the user could edit or save
    }
    pm.initProjectData({});
    ZVMaterialArrayDic clips = pm.materialArrayDic();
    for (size_t i = 0; i < pm.categoryArray().size(); ++i) {
        if (pm.categoryArray()[i].trackType() != TrackTypeMain) {
            continue;
        }
        std::vector<ZVTrackMaterialModelPtr>& row = clips[QString::number(i)];
        std::stable_sort(row.begin(), row.end(), [](const auto& a, const auto& b) {
            return a->mediaOriginTime() < b->mediaOriginTime();
        });
        double at = 0;
        for (const ZVTrackMaterialModelPtr& c : row) {
            c->setMediaOriginTime(at);
            at += c->timelineLength();
        }
    }
    const ZVProjectModel model =
        pm.projectModelWithArray(pm.categoryArray(), clips, QFileInfo(input).absolutePath());
    const std::string text = model.toJsonText();
    const std::string refusal = ZVProjectModel::writeRefusal(model, text.size());
    if (!refusal.empty()) {
        return ::testing::AssertionFailure() << "opened, but no save can keep it: " << refusal;
    }
    std::string why;
    if (!ZVProjectModel::fromJsonText(QByteArray::fromStdString(text), &why)) {
        return ::testing::AssertionFailure() << "saved, but it does not open again: " << why;
    }
    return ::testing::AssertionSuccess();
}

} // namespace

// The reader judges the main track as the timeline will lay it out (end to end), with the writer's
// limits: a project that opens can be saved, whatever the starts the file stored.
TEST(ProjectFuzz, TheMainTrackIsJudgedLaidOutEndToEnd) {
    const QString input = rootPath() + QStringLiteral("/input/main.zvp");
    const auto project = [](const std::vector<std::string>& clips) {
        std::string list;
        for (const std::string& c : clips) {
            list += (list.empty() ? "" : ",") + c;
        }
        return QByteArray::fromStdString(R"({"AspectRation": 0, "TimeLine": [{"LineType": 0, "MaterialList": [)" +
                                         list + "]}]}");
    };
    const auto hourPictures = [](int n) {
        const std::string picture =
            R"({"FilePath": "\/nowhere\/p.png", "IsImage": 1, "TotalTime": 3600000000, "EndCutTime": 3600000000})";
        return std::vector<std::string>(size_t(n), picture);
    };
    struct Case {
        const char* name;
        QByteArray bytes;
        bool opens;
    };
    const Case cases[] = {
        // Each starts at 0 and ends within the day, but laid out they take 30 hours.
        {"thirty one-hour pictures at 0", project(hourPictures(30)), false},
        {"twenty-three one-hour pictures at 0", project(hourPictures(23)), true},
        // 13 hours of source at half speed take 26 hours of timeline.
        {"a slowed clip", project({R"({"FilePath": "\/nowhere\/v.mp4", "Speed": 0.5, "TotalTime": 46800000000,
                                      "EndCutTime": 46800000000})"}),
         false},
        // A short cut of a day-long source, after two hours of others, would end past the day.
        {"a long source after others",
         project({R"({"FilePath": "\/nowhere\/v.mp4", "TotalTime": 86400000000, "EndCutTime": 3600000000})",
                  hourPictures(2)[0], hourPictures(2)[1]}),
         false},
    };
    for (const Case& c : cases) {
        ZVProjectManager pm;
        writeText(input, c.bytes);
        EXPECT_EQ(pm.openFile(input, AspectRationTypeFromFile), c.opens) << c.name;
        if (!c.opens) {
            EXPECT_TRUE(pm.lastOpenError().contains(QStringLiteral("main track"))) << pm.lastOpenError().toStdString();
        }
        EXPECT_TRUE(savesWhatOpens(c.bytes, input)) << c.name;
    }
}

TEST(ProjectFuzz, MutatedFilesOpenSafely) {
    const QString input = rootPath() + QStringLiteral("/input/fuzz.zvp");
    QDir().mkpath(QFileInfo(input).absolutePath());
    ZVFileManager::sharedManager(); // its folders exist before the snapshot
    const std::vector<QByteArray> seeds = projfuzz::seedCorpus();
    // The seeds are projects.
    for (const QByteArray& seed : seeds) {
        ASSERT_TRUE(projfuzz::openProjectBytes(seed, input)) << seed.left(80).toStdString();
    }
    const QStringList before = outputsSnapshot();

    QRandomGenerator random(20261214);
    QElapsedTimer total;
    total.start();
    qint64 slowest = 0;
    int runs = 0;
    int opened = 0;
    // At least 200 mutants however slow the machine (a sanitizer run with leak checking is); then
    // bounded by count and by time, so CI stays quick.
    while (runs < 200 || (runs < 1500 && total.elapsed() < 15000)) {
        const QByteArray& seed = seeds[random.bounded(quint32(seeds.size()))];
        const QByteArray bytes = random.bounded(2) ? mutate(seed, random) : mutateValues(seed, random);
        const qint64 one = processCpuMs();
        const bool opens = projfuzz::openProjectBytes(bytes, input);
        opened += opens ? 1 : 0;
        slowest = std::max(slowest, processCpuMs() - one);
        ++runs;
        // What the reader takes, the writer can save.
        if (opens) {
            EXPECT_TRUE(savesWhatOpens(bytes, input)) << bytes.left(300).toStdString();
        }
    }
    // Enough mutants still open to drive the row and clip rebuilding, not just the parser (the
    // reader refuses every value out of its field's range, so most value mutants are refused).
    EXPECT_GE(opened, runs / 8) << opened << " of " << runs;
    std::printf("%d mutants, %d opened as projects\n", runs, opened);
    EXPECT_LT(slowest, 2000) << "one input took " << slowest << " ms of processor time";
    EXPECT_EQ(outputsSnapshot(), before);
}

TEST(ProjectFuzz, TruncatedEmptyAndPathologicalFiles) {
    const QString input = rootPath() + QStringLiteral("/input/edge.zvp");
    QDir().mkpath(QFileInfo(input).absolutePath());
    const QByteArray seed = projfuzz::seedCorpus().front();
    EXPECT_FALSE(projfuzz::openProjectBytes(QByteArray(), input));
    for (qsizetype cut = 1; cut < seed.size(); cut += 97) {
        EXPECT_FALSE(projfuzz::openProjectBytes(seed.left(cut), input)) << cut;
    }
    // Deep nesting and many keys end quickly and without a crash. The sanitizers make the parser
    // two hundred times slower on these shapes, so they get a tenth of the size.
    const int n = std::getenv("ZV_SANITIZER_RUN") ? 10000 : 100000;
    const qint64 cpuBefore = processCpuMs();
    EXPECT_FALSE(projfuzz::openProjectBytes(QByteArray(2 * n, '['), input));
    QByteArray deep = "{\"AspectRation\": 0, \"TimeLine\": [{\"MaterialList\": [{\"Trans\": ";
    deep += QByteArray(n, '[') + QByteArray(n, ']') + "}]}]}";
    EXPECT_FALSE(projfuzz::openProjectBytes(deep, input)); // a list where a record belongs
    QByteArray unknownDeep = "{\"AspectRation\": 0, \"TimeLine\": [], \"Other\": ";
    unknownDeep += QByteArray(n, '[') + QByteArray(n, ']') + "}";
    // Nesting past the JSON reader's depth limit is refused even under a key the format does not know.
    EXPECT_FALSE(projfuzz::openProjectBytes(unknownDeep, input));
    QByteArray keys = "{\"AspectRation\": 0, ";
    for (int i = 0; i < n; ++i) {
        keys += "\"k" + QByteArray::number(i) + "\": " + QByteArray::number(i) + ",";
    }
    keys += "\"TimeLine\": []}";
    EXPECT_TRUE(projfuzz::openProjectBytes(keys, input));
    QByteArray tracks = "{\"AspectRation\": 0, \"TimeLine\": [";
    for (int i = 0; i < n / 2; ++i) {
        tracks += "{\"LineType\": " + QByteArray::number(i % 10) + ", \"LineIndex\": " + QByteArray::number(-i) + "},";
    }
    tracks += "{}]}";
    // More rows than a project may hold are refused before one is made.
    EXPECT_FALSE(projfuzz::openProjectBytes(tracks, input));
    EXPECT_LT(processCpuMs() - cpuBefore, std::getenv("ZV_SANITIZER_RUN") ? 30000 : 10000);
}
