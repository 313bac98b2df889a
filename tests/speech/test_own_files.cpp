// The files the editor keeps for the user and writes back (presets, own music, recent projects and
// their covers, the local-media index, settings, the material caches), found damaged in each way
// such a file is found: each is kept aside whole as "<name>.bad", the user is told, what can still
// be read is used, and the editor's next write keeps what was read without touching the copy.
#include "data/ZVFileManager.h"
#include "data/ZVRecentlyManager.h"
#include "own_files_test_support.h"
#include "platform/OwnFiles.h"
#include "platform/Paths.h"
#include "platform/Plist.h"
#include "platform/UserDefaults.h"
#include "speech/ZVTTSManager.h"
#include "speech/ZVTTSMusicLocalView.h"
#include "speech/ZVTTSRun.h"
#include "support/file_size_limit.h"
#include "support/hang_bound.h"
#include "text/ZVSubtitleStyleManager.h"
#include "timeline/timeline_test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

const bool kPrivateFolders = tltest::usePrivateCacheAndConfig();

using Json = zv::json::Json;

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

using speechtest::removeWithCopies;
using speechtest::writeAll;

QStringList copiesOf(const QString& path) {
    const QFileInfo file(path);
    return QDir(file.absolutePath()).entryList({file.fileName() + QStringLiteral(".bad*")});
}

Json jsonAt(const QString& path) {
    const std::optional<Json> doc = zv::json::readFile(path);
    return doc ? *doc : Json();
}

QStringList stringsOf(const Json* list, const char* key) {
    QStringList out;
    if (list && list->is_array()) {
        for (const Json& e : *list) {
            if (e.is_object()) {
                out << zv::json::getString(e, key);
            }
        }
    }
    return out;
}

// One kept file: where it lives, its whole form holding the named entries (with `foreign`, entries
// of no kind the editor reads between the first two), what the editor does with it (read it, add
// the entry "new", write it back) and the entries the file holds afterwards.
struct Reader {
    const char* name;
    QString path;
    bool isList; // an array of records somewhere in it (foreign entries make sense)
    std::function<QByteArray(const QStringList&, bool foreign)> whole;
    std::function<void()> readChangeWrite;
    std::function<QStringList()> entries;
};

QByteArray jsonText(const Json& j) {
    return QByteArray::fromStdString(j.dump(2));
}

Json records(const QStringList& names, const char* key, bool foreign, const char* second = nullptr) {
    Json list = Json::array();
    for (const QString& n : names) {
        Json e = {{key, n.toStdString()}};
        if (second) {
            e[second] = "/m/" + n.toStdString();
        }
        list.push_back(e);
        if (foreign && list.size() == 1) {
            list.push_back(42);
            list.push_back("a line of text");
        }
    }
    return list;
}

QByteArray plistOf(const QStringList& paths) {
    QVariantList list;
    for (const QString& p : paths) {
        list << QStringLiteral("/p/%1.zvp").arg(p);
    }
    return *zv::plist::toXml(list);
}

std::vector<Reader> readers() {
    ZVFileManager& files = ZVFileManager::sharedManager();
    const QString styleList = ZVSubtitleStyleManager::presetFolder() + QStringLiteral("/StyleList.json");
    const QString settings = zv::Paths::configRoot() + QStringLiteral("/defaults-under-test.json");
    const QString catalogue = files.netMaterialPath() + QStringLiteral("/text/SaveList_7.json");
    return {
        {"style presets", styleList, true,
         [](const QStringList& n, bool f) { return jsonText({{"StyleList", records(n, "DisplayName", f)}}); },
         [] {
             // As the user gets there: the Style tab shows the list, then the preset is saved.
             ZVSubtitleStyleManager::sharedManager().getStyleDataFromPresetJson();
             ZVSubtitleStylePresetModel preset;
             preset.titleString = QStringLiteral("new");
             preset.styleModel = std::make_shared<ZVSubtitleStyleModel>();
             preset.styleModel->style = std::make_shared<ZVSubtitleTextModel>();
             ZVSubtitleStyleManager::sharedManager().saveAsPreset(preset);
         },
         [styleList] {
             const Json j = jsonAt(styleList);
             return stringsOf(zv::json::getArray(j, "StyleList"), "DisplayName");
         }},
        {"own music", files.ttsLocalMusicPath(), true,
         [](const QStringList& n, bool f) { return jsonText(records(n, "name", f, "localUrl")); },
         [path = files.ttsLocalMusicPath()] {
             {
                 ZVTTSMusicLocalView panel(nullptr, path);
                 ASSERT_TRUE(zv::Dispatch::runMainLoopUntil([&] { return !panel.isLoading(); }, zvtest::kHangMs));
                 panel.openFile(QStringLiteral("/m/new"));
             } // written as the panel goes
             ZVTTSMusicLocalView::waitForWrites();
         },
         [path = files.ttsLocalMusicPath()] {
             const Json j = jsonAt(path);
             return stringsOf(&j, "name");
         }},
        {"recent covers", files.recentlyPath() + QStringLiteral("/recentlyConver.json"), true,
         [](const QStringList& n, bool f) { return jsonText({{"historyList", records(n, "projectPath", f)}}); },
         [] { ZVRecentlyManager::sharedManager().updateRecentlyDocFile(QStringLiteral("new"), QStringLiteral("/c.jpg")); },
         [path = files.recentlyPath() + QStringLiteral("/recentlyConver.json")] {
             const Json j = jsonAt(path);
             return stringsOf(zv::json::getArray(j, "historyList"), "projectPath");
         }},
        {"local-media index", files.netMaterialPath() + QStringLiteral("/local/category.json"), false,
         [](const QStringList& n, bool f) { return jsonText({{"data", records(n, "name", f)}}); },
         [&files] {
             Json index = files.readLocalMaterial();
             index["data"].push_back({{"name", "new"}});
             files.saveLocalMaterial(index);
         },
         [path = files.netMaterialPath() + QStringLiteral("/local/category.json")] {
             const Json j = jsonAt(path);
             return stringsOf(zv::json::getArray(j, "data"), "name");
         }},
        {"material catalogue", catalogue, false,
         [](const QStringList& n, bool f) { return jsonText({{"data", records(n, "name", f)}}); },
         [&files] {
             Json list = files.readCategoryItems(QStringLiteral("text"), QStringLiteral("SaveList_7.json"));
             list["data"].push_back({{"name", "new"}});
             files.saveMaterialCategory(QStringLiteral("text"), list, QStringLiteral("SaveList_7.json"));
         },
         [catalogue] {
             const Json j = jsonAt(catalogue);
             return stringsOf(zv::json::getArray(j, "data"), "name");
         }},
        {"settings", settings, false,
         [](const QStringList& n, bool) {
             Json j = Json::object();
             for (const QString& k : n) {
                 j[k.toStdString()] = "set";
             }
             return jsonText(j);
         },
         [settings] {
             zv::UserDefaults defaults(settings);
             defaults.setString(QStringLiteral("set"), QStringLiteral("new"));
             defaults.synchronize();
         },
         [settings] {
             QStringList keys;
             const Json j = jsonAt(settings);
             if (j.is_object()) {
                 for (auto it = j.begin(); it != j.end(); ++it) {
                     keys << QString::fromStdString(it.key());
                 }
             }
             return keys;
         }},
        {"recent projects", files.recentlyPath() + QStringLiteral("/recently.plist"), false,
         [](const QStringList& n, bool) { return plistOf(n); },
         [] { ZVRecentlyManager::sharedManager().saveCurrentFileToRecently(QStringLiteral("/p/new.zvp")); },
         [path = files.recentlyPath() + QStringLiteral("/recently.plist")] {
             QStringList names;
             const std::optional<QVariant> list = zv::plist::readFile(path);
             for (const QVariant& v : list ? list->toList() : QVariantList()) {
                 names << QFileInfo(v.toString()).completeBaseName();
             }
             return names;
         }},
    };
}

QByteArray utf16(const QByteArray& utf8) {
    QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    return encoder.encode(QString::fromUtf8(utf8));
}

// A binary property list of the paths, cut where its table of offsets begins.
QByteArray binaryListCutShort(const QStringList& names) {
    QByteArray b = "bplist00";
    b += char(0xA0 | names.size());
    for (int i = 0; i < names.size(); ++i) {
        b += char(i + 1);
    }
    for (const QString& n : names) {
        const QByteArray p = QStringLiteral("/p/%1.zvp").arg(n).toLatin1();
        b += char(0x5F);
        b += char(0x10);
        b += char(p.size());
        b += p;
    }
    return b + QByteArray("\x08\x0c", 2); // the first two offsets, then nothing
}

struct Damage {
    const char* what;
    std::function<QByteArray(const Reader&)> bytes; // empty result: not applicable to this reader
    QStringList kept;                                 // of a, b, c: what the editor still has after
    bool keptForList = true;                          // `kept` also for the recent list's own form
};

const QStringList kAll{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};

std::vector<Damage> damages() {
    const auto isPlist = [](const Reader& r) { return r.path.endsWith(QLatin1String(".plist")); };
    return {
        {"cut short in its last entry",
         [isPlist](const Reader& r) {
             const QByteArray whole = r.whole(kAll, false);
             const QByteArray last = isPlist(r) ? QByteArray("/p/c") : QByteArray("\"c\"");
             return whole.left(whole.lastIndexOf(last) + last.size() - 1);
         },
         {QStringLiteral("a"), QStringLiteral("b")}},
        {"nested too deeply",
         [isPlist](const Reader& r) {
             return isPlist(r) ? QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\">") +
                                     QByteArray("<array>").repeated(5000) + QByteArray("</array>").repeated(5000) +
                                     QByteArray("</plist>")
                               : QByteArray("{\"x\": ") + QByteArray(70000, '[') + QByteArray(70000, ']') + "}";
         },
         {}},
        {"of the wrong kind at the top",
         [isPlist](const Reader& r) {
             if (isPlist(r)) {
                 QVariantMap map;
                 for (const QString& n : kAll) {
                     map.insert(n, QStringLiteral("/p/%1.zvp").arg(n));
                 }
                 return *zv::plist::toXml(map);
             }
             return r.whole(kAll, false).startsWith('[') ? QByteArray(R"({"a": "b"})") : QByteArray(R"(["a", "b"])");
         },
         {}, false},
        {"in UTF-16", [](const Reader& r) { return utf16(r.whole(kAll, false)); }, kAll},
        {"a binary list cut short",
         [isPlist](const Reader& r) { return isPlist(r) ? binaryListCutShort(kAll) : QByteArray(); }, kAll},
        {"empty", [](const Reader&) { return QByteArray(""); }, {}},
    };
}

class OwnFiles : public ::testing::Test {
protected:
    void SetUp() override { zv::notice::clearForTesting(); }
};

TEST_F(OwnFiles, EveryDamagedFileIsKeptAsideTheUserToldAndWhatReadsIsKept) {
    for (const Reader& reader : readers()) {
        for (const Damage& damage : damages()) {
            const QByteArray bytes = damage.bytes(reader);
            if (bytes.isNull()) {
                continue;
            }
            SCOPED_TRACE(std::string(reader.name) + ", " + damage.what);
            removeWithCopies(reader.path);
            zv::notice::clearForTesting();
            writeAll(reader.path, bytes);

            reader.readChangeWrite();

            // The damaged file is kept whole beside it, and the user was told where.
            const QString bad = reader.path + QStringLiteral(".bad");
            EXPECT_EQ(readAll(bad), bytes);
            const QStringList told = zv::notice::toldSoFar();
            EXPECT_TRUE(std::any_of(told.cbegin(), told.cend(),
                                    [&](const QString& t) { return t.contains(QDir::toNativeSeparators(bad)); }))
                << told.join(QLatin1Char('\n')).toStdString();
            // What could be read of it went on, with the change made.
            QStringList expected = damage.keptForList || !reader.path.endsWith(QLatin1String(".plist"))
                                       ? damage.kept
                                       : kAll;
            QStringList now = reader.entries();
            EXPECT_TRUE(now.contains(QStringLiteral("new")) || now.contains(QStringLiteral("set")))
                << now.join(' ').toStdString();
            now.removeAll(QStringLiteral("new"));
            now.removeAll(QStringLiteral("set"));
            EXPECT_EQ(now, expected);

            // The file written is whole: a second round sets nothing more aside and tells nothing.
            zv::notice::clearForTesting();
            reader.readChangeWrite();
            EXPECT_EQ(copiesOf(reader.path), QStringList{QStringLiteral("%1.bad").arg(QFileInfo(reader.path).fileName())});
            EXPECT_TRUE(zv::notice::toldSoFar().isEmpty()) << zv::notice::toldSoFar().join('\n').toStdString();
        }
    }
}

// Entries of no kind the editor reads are not damage: nothing is set aside, and they are written
// back where they stood.
TEST_F(OwnFiles, EntriesOfAnotherKindAreKeptInTheirPlaces) {
    for (const Reader& reader : readers()) {
        if (!reader.isList) {
            continue;
        }
        SCOPED_TRACE(reader.name);
        removeWithCopies(reader.path);
        writeAll(reader.path, reader.whole(kAll, true));
        reader.readChangeWrite();
        EXPECT_TRUE(copiesOf(reader.path).isEmpty());
        EXPECT_TRUE(zv::notice::toldSoFar().isEmpty()) << zv::notice::toldSoFar().join('\n').toStdString();
        const QByteArray text = readAll(reader.path);
        const int foreign = text.indexOf("42"), line = text.indexOf("a line of text");
        ASSERT_GE(foreign, 0) << text.toStdString();
        ASSERT_GE(line, 0) << text.toStdString();
        // Between the first and the second entry, as they were.
        EXPECT_LT(text.indexOf("\"a\""), foreign);
        EXPECT_LT(line, text.indexOf("\"b\""));
        EXPECT_EQ(reader.entries(), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                                                 QStringLiteral("new")}));
    }
}

// A file that cannot be read at all (here a pipe stands at its name) is neither moved nor written
// over, and the user is told.
TEST_F(OwnFiles, AFileThatCannotBeReadIsLeftAndNotReplaced) {
    for (const Reader& reader : readers()) {
        SCOPED_TRACE(reader.name);
        removeWithCopies(reader.path);
        QDir().mkpath(QFileInfo(reader.path).absolutePath());
        ASSERT_EQ(::mkfifo(QFile::encodeName(reader.path).constData(), 0600), 0);
        zv::notice::clearForTesting();
        reader.readChangeWrite();
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(reader.path).constData(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the file at the name was replaced";
        EXPECT_TRUE(copiesOf(reader.path).isEmpty());
        EXPECT_FALSE(zv::notice::toldSoFar().isEmpty());
        QFile::remove(reader.path);
        zv::releaseOverwriteProtection(reader.path);
    }
}

// ---- A full disk ----------------------------------------------------------------------------

bool toldAbout(const char* words) {
    const QStringList told = zv::notice::toldSoFar();
    return std::any_of(told.cbegin(), told.cend(), [&](const QString& t) { return t.contains(QLatin1String(words)); });
}

class FullDisk : public ::testing::Test, public tltest::TimelineFixture {
protected:
    void SetUp() override { zv::notice::clearForTesting(); }
};

// A language chosen (or any setting) where the settings file cannot be written is said not to last.
TEST_F(FullDisk, ASettingThatCannotBeSavedIsTold) {
    const QString path = zv::Paths::configRoot() + QStringLiteral("/full-disk-settings.json");
    removeWithCopies(path);
    zv::UserDefaults defaults(path);
    {
        const zvtest::FileSizeLimit limit(8);
        defaults.setString(QStringLiteral("zh-Hans"), QStringLiteral("ZVUserLanguage"));
        defaults.synchronize();
    }
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(toldAbout("settings could not be saved")) << zv::notice::toldSoFar().join('\n').toStdString();
}

// An entry deleted from the own-music list where the list cannot be written: the old list stays
// whole, and the user is told the deletion does not last.
TEST_F(FullDisk, AMusicListChangeThatCannotBeSavedIsTold) {
    const QString path = ZVFileManager::sharedManager().ttsLocalMusicPath();
    removeWithCopies(path);
    const QByteArray two = R"([{"name": "a.mp3", "localUrl": "/m/a.mp3"}, {"name": "b.mp3", "localUrl": "/m/b.mp3"}])";
    writeAll(path, two);
    {
        ZVTTSMusicLocalView panel(nullptr, path);
        panel.resize(864, 511);
        panel.show();
        ASSERT_TRUE(zv::Dispatch::runMainLoopUntil([&] { return !panel.isLoading(); }, zvtest::kHangMs));
        ASSERT_EQ(panel.visibleCells().size(), 2u);
        panel.musicLocalCellDeletedMusic(panel.visibleCells()[0], panel.dataSourceArray()[0]);
        ASSERT_EQ(panel.dataSourceArray().size(), 1u);
        {
            const zvtest::FileSizeLimit limit(8);
            panel.resetDataSourceToJson();
            ZVTTSMusicLocalView::waitForWrites();
        }
        EXPECT_TRUE(toldAbout("own music could not be saved")) << zv::notice::toldSoFar().join('\n').toStdString();
        EXPECT_EQ(readAll(path), two);
    } // with room again, the panel's last write keeps the deletion
    ZVTTSMusicLocalView::waitForWrites();
    EXPECT_EQ(jsonAt(path).size(), 1u);
}

// Text to speech that cannot write its speech makes no clip and says why.
TEST_F(FullDisk, SpeechThatCannotBeWrittenIsTold) {
    QString result;
    speechtest::speakOnAFullDisk(content.get(), QStringLiteral("Hello world from a full disk"), &result);
    EXPECT_EQ(result, QString());
    EXPECT_TRUE(toldAbout("No speech clip was made. The speech could not be written"))
        << zv::notice::toldSoFar().join('\n').toStdString();
    EXPECT_TRUE(toldAbout("larger than the system allows")) << zv::notice::toldSoFar().join('\n').toStdString();
}

} // namespace
