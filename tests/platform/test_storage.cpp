/*
 * Checks what is kept on disk: settings, JSON with its record mapper, property lists, folders and
 * atomic file writes. The persistence tests write through one object and judge the result through
 * a fresh one or a plain QFile, so that the file and not the memory is tested. Settings are
 * written in the background, so a test calls synchronize() before it looks at the write count or
 * the file's time. Bad input comes back as an empty result, a zero value or false, with no
 * exception for the caller to catch.
 */
#include "platform/Json.h"
#include "platform/Paths.h"
#include "platform/Plist.h"
#include "platform/UserDefaults.h"
#include "support/test_paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>
#include <clocale>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace zv;

namespace {
QString q(const std::string& s) {
    return QString::fromStdString(s);
}
} // namespace

TEST(UserDefaults, TypedValuesPersistAcrossInstances) {
    zvtest::TempDir dir;
    const QString path = q(dir.file("cfg/defaults.json"));
    {
        // The scope destroys this instance without a synchronize(), so the values must have
        // reached the file by the end of its life.
        UserDefaults d(path);
        d.setString("中文 text", DefaultsKey::ZVUserLanguage);
        d.setInteger(-42, DefaultsKey::rulerStep);
        d.setDouble(0.25, "ratio");
        d.setBool(true, "flag");
        // The length is given because the data starts with a zero byte, which would end a C string
        // at once.
        d.setData(QByteArray("\x00\x01\xff", 3), "blob");
        d.setObject(QVariantList{1, "two"}, "list");
    }
    UserDefaults d(path);
    EXPECT_EQ(d.stringForKey(DefaultsKey::ZVUserLanguage), "中文 text");
    EXPECT_EQ(d.integerForKey(DefaultsKey::rulerStep), -42);
    EXPECT_DOUBLE_EQ(d.doubleForKey("ratio"), 0.25);
    EXPECT_TRUE(d.boolForKey("flag"));
    EXPECT_EQ(d.dataForKey("blob"), QByteArray("\x00\x01\xff", 3));
    EXPECT_EQ(d.objectForKey("list").toList().size(), 2);
    // Absent keys read as zero values.
    EXPECT_EQ(d.stringForKey("missing"), "");
    EXPECT_EQ(d.integerForKey("missing"), 0);
    EXPECT_FALSE(d.boolForKey("missing"));
    d.removeObjectForKey("flag");
    // A second instance opened while d is still alive must already see the removal.
    EXPECT_FALSE(UserDefaults(path).contains("flag"));
}

TEST(UserDefaults, SettingTheStoredValueAgainLeavesTheFileAlone) {
    zvtest::TempDir dir;
    const QString path = q(dir.file("defaults.json"));
    UserDefaults d(path);
    d.setString("a", "k");
    d.setData(QByteArray("\x01\x02", 2), "blob");
    // A time one hour back makes any rewrite show, however coarse the file system's time stamps
    // are.
    const QDateTime old = QDateTime::currentDateTimeUtc().addSecs(-3600);
    const auto age = [&] {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadWrite));
        f.setFileTime(old, QFileDevice::FileModificationTime);
    };
    const auto untouched = [&] { return QFileInfo(path).lastModified().toUTC() == old.toUTC(); };
    // Pending writes have to finish before the file is aged; a late one would renew the time stamp
    // and look like a rewrite caused by the repeated values below.
    d.synchronize();
    age();
    d.setString("a", "k");
    d.setData(QByteArray("\x01\x02", 2), "blob");
    d.synchronize();
    EXPECT_TRUE(untouched());
    // The counter-check: a value that really differs does change the file, so the check above
    // cannot pass merely because nothing is ever written.
    d.setString("b", "k");
    d.synchronize();
    EXPECT_FALSE(untouched());
    EXPECT_EQ(UserDefaults(path).stringForKey("k"), "b");
}

// Bookmarking 500 imported files rewrote and flushed the whole file 500 times on the main thread.
TEST(UserDefaults, ChangesAreWrittenOffTheCallerAndABatchWritesOnce) {
    zvtest::TempDir dir;
    const QString path = q(dir.file("defaults.json"));
    UserDefaults d(path);
    {
        UserDefaults::Batch batch(d);
        {
            UserDefaults::Batch inner(d);
            for (int i = 0; i < 500; ++i) {
                d.setString(QString::number(i), QStringLiteral("bookmark%1").arg(i));
            }
        }
        // Still inside the outer batch, even an explicit synchronize() writes nothing: only the
        // end of the outermost batch releases the 500 changes.
        d.synchronize();
        EXPECT_EQ(d.writeCount(), 0) << "an inner batch's end must not write";
        EXPECT_FALSE(QFileInfo::exists(path));
    }
    d.synchronize();
    EXPECT_EQ(d.writeCount(), 1);
    EXPECT_EQ(UserDefaults(path).stringForKey("bookmark499"), "499");

    // Outside a batch, a burst of changes is written by a few writes, not one per change.
    const int before = d.writeCount();
    for (int i = 0; i < 200; ++i) {
        d.setInteger(i, "counter");
    }
    d.synchronize();
    // How many of the 200 changes share a write depends on the timing of the background writer, so
    // the count is only bounded: at least one write, fewer than 50.
    EXPECT_GE(d.writeCount(), before + 1);
    EXPECT_LT(d.writeCount(), before + 50);
    // Merging writes may drop values in between but not the last one, 199.
    EXPECT_EQ(UserDefaults(path).integerForKey("counter"), 199);
}

TEST(UserDefaults, CorruptFileReadsEmptyAndIsKeptAside) {
    zvtest::TempDir dir;
    const QString path = q(dir.file("defaults.json"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{ not json");
    f.close();
    UserDefaults d(path);
    // The constructor has already read the file and put the bad one aside, so the copy can be
    // checked before anything is set.
    EXPECT_FALSE(d.contains("anything"));
    QFile bad(path + ".bad");
    ASSERT_TRUE(bad.open(QIODevice::ReadOnly));
    EXPECT_EQ(bad.readAll(), QByteArray("{ not json"));
    d.setString("x", "k");
    // The new setting goes to the normal path, which holds valid JSON again.
    EXPECT_EQ(UserDefaults(path).stringForKey("k"), "x");
}

TEST(UserDefaults, EveryCorruptCopyIsKeptAndAnUnreadableFileIsNeverOverwritten) {
    zvtest::TempDir dir;
    const QString path = q(dir.file("defaults.json"));
    // The QFile is closed when the lambda returns, so the broken text is on disk before the next
    // UserDefaults opens it.
    const auto corrupt = [&](const QByteArray& text) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    };
    corrupt("{ first");
    // The temporary is destroyed at the end of the statement. The next corrupt() relies on that: a
    // write still pending could replace the second broken text before it is ever read.
    UserDefaults(path).setString("x", "k");
    corrupt("{ second");
    UserDefaults(path).setString("y", "k");
    const auto read = [](const QString& p) {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    EXPECT_EQ(read(path + ".bad"), QByteArray("{ first"));
    // The second copy takes the next free name, so the first one survives.
    EXPECT_EQ(read(path + ".bad2"), QByteArray("{ second"));
    EXPECT_EQ(UserDefaults(path).stringForKey("k"), "y");

    // A file we may not read is someone's settings: a new setting must not replace it.
    if (geteuid() == 0) {
        // The skip returns from the test here; the checks of the two corrupt copies have already
        // run.
        GTEST_SKIP() << "root reads every file";
    }
    // The file can now be written but not read, so it is the class's own refusal, and not the file
    // system, that keeps the old settings.
    QFile::setPermissions(path, QFileDevice::WriteOwner);
    UserDefaults locked(path);
    EXPECT_FALSE(locked.writeRefusal().isEmpty());
    locked.setString("z", "other");
    EXPECT_EQ(locked.stringForKey("other"), "z"); // kept for this run
    // New instances need read permission to inspect the file. The locked one is still alive and
    // must not use the chance to write its value.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(UserDefaults(path).stringForKey("k"), "y");
    EXPECT_FALSE(UserDefaults(path).contains("other"));
}

struct Inner {
    int a = 0;
};
// One field for each kind the mapper handles: integer, floating-point number, flag, text, a nested
// record that is null when absent, and a list of records.
struct Record {
    int count = 0;
    double speed = 0;
    bool enabled = false;
    QString name;
    std::shared_ptr<Inner> inner;
    std::vector<Inner> items;
};

// Built on first use and kept until the program ends, so the reference stays valid for
// recordMapper(), which passes it on for both the nested record and the list.
static const json::Mapper<Inner>& innerMapper() {
    static const auto m = json::Mapper<Inner>().number("a", &Inner::a);
    return m;
}
// The exact dump in the test below expects the keys in the order they are registered here.
static const json::Mapper<Record>& recordMapper() {
    static const auto m = json::Mapper<Record>()
                              .number("Count", &Record::count)
                              .number("Speed", &Record::speed)
                              .flag("Enabled", &Record::enabled)
                              .text("Name", &Record::name)
                              .record("Inner", &Record::inner, innerMapper())
                              .list("Items", &Record::items, innerMapper());
    return m;
}

TEST(JsonMapper, WritesFlagsAsNumbersOmitsEmptiesAndReadsLeniently) {
    Record r;
    r.count = 3;
    r.speed = 1.5;
    r.enabled = true;
    json::Json j = recordMapper().toJson(r);
    // The name is empty, inner is null and items has no entries, so three of the six keys are left
    // out.
    EXPECT_EQ(json::dump(j), R"({"Count":3,"Speed":1.5,"Enabled":1})");

    r.name = "名字";
    r.inner = std::make_shared<Inner>(Inner{7});
    r.items = {Inner{1}, Inner{2}};
    const Record back = recordMapper().fromJson(recordMapper().toJson(r));
    EXPECT_EQ(back.name, "名字");
    ASSERT_TRUE(back.inner);
    EXPECT_EQ(back.inner->a, 7);
    ASSERT_EQ(back.items.size(), 2u);
    EXPECT_EQ(back.items[1].a, 2);

    // Missing keys are zero values, unknown keys are ignored, wrong kinds read as zero.
    auto parsed = json::parse(R"({"Count":"12","Enabled":"1","Unknown":[1,2],"Inner":5,"Items":[{"a":4},3]})");
    ASSERT_TRUE(parsed);
    // The text "12" reads as 12 and "1" as true. Speed is missing and stays 0, 5 is no object and
    // leaves inner null, and the 3 in the list is dropped instead of becoming an Inner with a ==
    // 0.
    const Record lenient = recordMapper().fromJson(*parsed);
    EXPECT_EQ(lenient.count, 12);
    EXPECT_TRUE(lenient.enabled);
    EXPECT_EQ(lenient.speed, 0);
    EXPECT_FALSE(lenient.inner);
    ASSERT_EQ(lenient.items.size(), 1u);
    EXPECT_EQ(lenient.items[0].a, 4);
}

TEST(Json, IntegersOutOfRangeReadAsZero) {
    // "edge" is 2 to the power 63, one more than the largest signed 64-bit integer. That largest
    // value rounds to the same double, so a range check that only refuses greater values would let
    // it through. In range, the fraction is cut towards zero: -3.9 gives -3.
    const json::Json j = {{"big", 1e300}, {"small", -1e300}, {"edge", 9223372036854775808.0}, {"ok", -3.9}};
    EXPECT_EQ(json::getInt(j, "big"), 0);
    EXPECT_EQ(json::getInt(j, "small"), 0);
    EXPECT_EQ(json::getInt(j, "edge"), 0);
    EXPECT_EQ(json::getInt(j, "ok"), -3);
}

TEST(Numbers, ReadAndWrittenWithADotWhateverTheLocale) {
    // The locale run (ZV_KEEP_LOCALE=1) must really have a comma-decimal locale, or this proves nothing.
    if (qEnvironmentVariableIntValue("ZV_KEEP_LOCALE") == 1) {
        ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    }
    const auto read = plist::fromXml(R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>r</key><real>0.5</real></dict></plist>)");
    ASSERT_TRUE(read);
    // A conversion that followed a comma locale would stop at the dot and read 0.
    EXPECT_DOUBLE_EQ(read->toMap().value("r").toDouble(), 0.5);
    const auto written = plist::toXml(QVariantMap{{"r", 0.25}});
    ASSERT_TRUE(written);
    // The closing tag is left out of the search so that further digits after 0.25 do not matter.
    EXPECT_TRUE(written->contains("<real>0.25")) << written->toStdString();
    EXPECT_EQ(json::dump(json::Json{{"r", 0.5}}), R"({"r":0.5})");
}

TEST(Json, BadDocumentsAreErrorsNotExceptions) {
    std::string err;
    // In turn: no text, an unclosed object, an unclosed array, a cut-off literal and a key without
    // a value.
    for (const char* text : {"", "{", "[1,", "nul", "{\"a\":}"}) {
        EXPECT_FALSE(json::parse(text, &err)) << text;
    }
    EXPECT_FALSE(json::readFile("/nonexistent/file.json"));
    zvtest::TempDir dir;
    const QString path = q(dir.file("a/b.json"));
    json::Json j = {{"z", 1}, {"a", "x"}};
    ASSERT_TRUE(json::writeFile(path, j));
    auto back = json::readFile(path);
    ASSERT_TRUE(back);
    // Key order is kept as written.
    EXPECT_EQ(json::dump(*back), R"({"z":1,"a":"x"})");
}

TEST(Json, NestingDeeperThanTheLimitIsRefusedAtEveryReader) {
    // Wraps inner in the given number of arrays: nested(2, "1") gives [[1]].
    const auto nested = [](int levels, const std::string& inner = {}) {
        return std::string(size_t(levels), '[') + inner + std::string(size_t(levels), ']');
    };
    std::string err;
    // 70 000 levels in 140 KB overflowed the stack once the tree was copied.
    EXPECT_FALSE(json::parse(nested(70000), &err));
    EXPECT_EQ(err, json::kTooDeepReason);
    // The object around the arrays is a level too, so this is exactly one over the limit.
    EXPECT_FALSE(json::parse(R"({"a":)" + nested(json::kMaxDepth) + "}"));
    // At the limit, and brackets inside strings (escaped quotes too) do not count.
    EXPECT_TRUE(json::parse(nested(json::kMaxDepth)));
    // A scanner that took the escaped quote for the end of the string would count the 20 brackets
    // after it and refuse a document that is one level below the limit.
    EXPECT_TRUE(json::parse(nested(json::kMaxDepth - 1, R"("\"[[[[[[[[[[[[[[[[[[[[")") + "\n"));
    zvtest::TempDir dir;
    const QString path = q(dir.file("deep.json"));
    const std::string deep = R"({"historyList":)" + nested(70000) + "}";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(deep.data(), qint64(deep.size()));
    f.close();
    // Reading a file applies the same limit and passes the reason on through err.
    EXPECT_FALSE(json::readFile(path, &err));
    EXPECT_NE(err.find("nested"), std::string::npos) << err;
}

TEST(Plist, RoundTripsEveryValueKind) {
    zvtest::TempDir dir;
    const QString path = q(dir.file("recently.plist"));
    // In UTC and without milliseconds, because a property list stores its dates as whole seconds
    // in UTC.
    const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);
    QVariantMap root{{"name", "项目 1"},
                     {"count", qint64(-3)},
                     {"ratio", 0.5},
                     {"flag", true},
                     {"data", QByteArray("\x01\x02", 2)},
                     {"date", when},
                     {"list", QVariantList{qint64(1), "b", QVariantMap{{"k", "v"}}}}};
    ASSERT_TRUE(plist::writeFile(path, root));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("<?xml"));
    auto back = plist::readFile(path);
    ASSERT_TRUE(back);
    const QVariantMap m = back->toMap();
    EXPECT_EQ(m["name"].toString(), "项目 1");
    EXPECT_EQ(m["count"].toLongLong(), -3);
    EXPECT_DOUBLE_EQ(m["ratio"].toDouble(), 0.5);
    EXPECT_TRUE(m["flag"].toBool());
    EXPECT_EQ(m["data"].toByteArray(), QByteArray("\x01\x02", 2));
    EXPECT_EQ(m["date"].toDateTime(), when);
    const QVariantList list = m["list"].toList();
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[2].toMap()["k"].toString(), "v");

    // Text that is no property list and a file that does not exist both give an empty result.
    EXPECT_FALSE(plist::fromXml("garbage"));
    EXPECT_FALSE(plist::readFile(q(dir.file("missing.plist"))));
}

TEST(Paths, DigestIsStableAndFoldersFollowTheEnvironment) {
    // Fixed value: the digest keys stored files and user defaults across runs and machines.
    EXPECT_EQ(stablePathDigest("/home/user/a.mp4"), md5Hex("/home/user/a.mp4"));
    EXPECT_EQ(md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_NE(stablePathDigest("/a"), stablePathDigest("/b"));

    zvtest::TempDir dir;
    qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(dir.file("cache")));
    EXPECT_EQ(Paths::cachesRoot(), q(dir.file("cache/zvedit")));
    // Asking for the root also creates it: nothing in this test makes the zvedit folder.
    EXPECT_TRUE(QDir(Paths::cachesRoot()).exists());
    qputenv("XDG_VIDEOS_DIR", QByteArray::fromStdString(dir.file("vids")));
    // Unlike the cache folder, the videos folder is used as given, with no subfolder added.
    EXPECT_EQ(Paths::moviesDirectory(), q(dir.file("vids")));
    EXPECT_TRUE(QFile::exists(Paths::resourcePath("strings")));
}

TEST(Paths, AtomicWriteReplacesWholeFileAndCreatesFolders) {
    for (const bool waitForDisk : {true, false}) {
        zvtest::TempDir dir;
        const QString path = q(dir.file("x/y/z.txt"));
        ASSERT_TRUE(writeFileAtomically(path, "first", waitForDisk));
        // The second text is shorter on purpose: writing over the old bytes without replacing the
        // file would leave "2irst".
        ASSERT_TRUE(writeFileAtomically(path, "2", waitForDisk));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "2");
        // no temporary left beside it (they are hidden files)
        EXPECT_EQ(QDir(q(dir.file("x/y"))).entryList(QDir::Files | QDir::Hidden).size(), 1) << waitForDisk;
        // No folder can be made under /proc, even by root, so this failure does not depend on who
        // runs the test.
        EXPECT_FALSE(writeFileAtomically("/proc/forbidden/file", "x", waitForDisk));
    }
}
