// The recent-projects list, covers, copies and the project save folder.
#include "project_test_support.h"

#include "data/EMBookmark.h"
#include "data/ZVLanguageManager.h"
#include "data/ZVRecentlyManager.h"
#include "platform/Paths.h"
#include "platform/Plist.h"
#include "platform/UserDefaults.h"

#include <QImage>

using namespace projtest;

// Runs the recent-projects manager against real files and reads back the plist, the cover JSON and
// the defaults to check what was stored. Each test starts from a fixture that clears the list
// files and covers under the shared file manager, then creates small project files in its own
// temporary folder. The tests cover list order and covers, a list with no covers, the naming of
// copies, and the choice of save folder. The environment is registered during static
// initialisation, so it is in place before the tests run, and GoogleTest owns and deletes the
// object.
static auto* const kTree = ::testing::AddGlobalTestEnvironment(new PrivateTree);

namespace {

// GoogleTest builds a new fixture for each test, so the members start fresh, but the file manager
// is a shared singleton whose files outlast a test. That is why SetUp has to clear them.
class Recent : public ::testing::Test {
protected:
    void SetUp() override {
        ZVFileManager& files = ZVFileManager::sharedManager();
        // A missing file only makes remove return false, which is ignored, so the first test to
        // run needs no special case.
        QFile::remove(files.recentlyPath() + QStringLiteral("/recently.plist"));
        QFile::remove(files.recentlyPath() + QStringLiteral("/recentlyConver.json"));
        // Removing the whole folder also drops cover images left by earlier tests, which would
        // upset the count of exactly two files checked below.
        QDir(files.projectConverPath()).removeRecursively();
        QDir().mkpath(files.projectConverPath());
        QDir(dir.path().c_str()).mkpath(QStringLiteral("p"));
    }

    QString project(const QString& name) {
        const QString path = QString::fromStdString(dir.path()) + QStringLiteral("/p/") + name;
        writeText(path, "{\"AspectRation\": 0, \"TimeLine\": []}");
        return path;
    }

    // Reads the plist directly instead of asking the manager, so entries whose project file is
    // gone still show up. A plist that can't be read gives an empty list.
    QStringList stored() const {
        QStringList out;
        const auto v =
            zv::plist::readFile(ZVFileManager::sharedManager().recentlyPath() + QStringLiteral("/recently.plist"));
        for (const QVariant& item : v ? v->toList() : QVariantList()) {
            out << item.toString();
        }
        return out;
    }

    // Declaration order matters: defaults needs the folder, bookmarks points at defaults, and
    // recent points at both. Destruction runs in reverse, so no pointer outlives its target.
    zvtest::TempDir dir;
    zv::UserDefaults defaults{QString::fromStdString(dir.file("defaults.json"))};
    EMBookmark bookmarks{&defaults};
    ZVRecentlyManager recent{nullptr, &defaults, &bookmarks};
};

} // namespace

TEST_F(Recent, FirstSaveOrderingUniquenessAndCovers) {
    const QString a = project(QStringLiteral("A.zvp"));
    const QString b = project(QStringLiteral("B.zvp"));
    const QString c = project(QStringLiteral("C.zvp"));
    EXPECT_TRUE(recent.recentlyFilePath().isEmpty());
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    recent.saveCurrentFileToRecentlyConverImage(a, picture);
    EXPECT_EQ(stored(), QStringList{a});
    auto entries = recent.catchWelcomeData();
    // ASSERT rather than EXPECT, because indexing entries[0] on an empty result would be
    // undefined.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].projectName, QStringLiteral("A"));
    EXPECT_FALSE(entries[0].converPath.isEmpty());
    EXPECT_FALSE(QImage(entries[0].converPath).isNull());
    EXPECT_FALSE(entries[0].modificationTime.isEmpty());

    // An empty cover path still lists the project, just without a picture; B relies on this
    // further down.
    recent.saveCurrentFileToRecentlyConverPath(b, QString());
    recent.saveCurrentFileToRecentlyConverImage(c, picture);
    EXPECT_EQ(stored(), (QStringList{c, b, a}));
    recent.saveCurrentFileToRecently(a); // third moves to the head; no path twice
    EXPECT_EQ(stored(), (QStringList{a, c, b}));

    // Two covers in the same second get two files.
    entries = recent.catchWelcomeData();
    ASSERT_EQ(entries.size(), 3u);
    // The order is now A, C, B, so entries 0 and 1 are the two projects saved with a picture.
    EXPECT_NE(entries[0].converPath, entries[1].converPath);
    EXPECT_TRUE(entries[2].converPath.isEmpty()); // B has no cover
    EXPECT_EQ(QDir(ZVFileManager::sharedManager().projectConverPath()).entryList(QDir::Files).size(), 2);

    // Deleting keeps the cover entry; saving again updates it instead of adding a second one.
    recent.deleteCurrentFileFromRecently({c});
    EXPECT_EQ(stored(), (QStringList{a, b}));
    recent.saveCurrentFileToRecentlyConverPath(c, QStringLiteral("/covers/new.jpeg"));
    // Reads the raw cover file, since a duplicate record for C might not show in the welcome data.
    const zv::json::Json covers =
        ZVFileManager::sharedManager().readDictionaryFromJsonFile(recent.recentlyConverPath());
    int forC = 0;
    for (const auto& e : covers["historyList"]) {
        if (zv::json::getString(e, "projectPath") == c) {
            ++forC;
            EXPECT_EQ(zv::json::getString(e, "projectConverPath"), QStringLiteral("/covers/new.jpeg"));
        }
    }
    EXPECT_EQ(forC, 1);

    // Projects whose files are gone are hidden but stay listed.
    QFile::remove(b);
    // Saving C again put it back at the head, giving C, A, B; with B's file removed, C and A
    // remain visible.
    EXPECT_EQ(recent.recentlyOpenedFile(), (QStringList{c, a}));
    EXPECT_TRUE(stored().contains(b));
}

TEST_F(Recent, ProjectsWithoutAnyCoverListAreStillShown) {
    const QString a = project(QStringLiteral("Solo.v2.zvp"));
    // A null image produces no cover and no cover list, so the welcome data has to be built from
    // the plist alone.
    recent.saveCurrentFileToRecentlyConverImage(a, QImage());
    EXPECT_TRUE(recent.recentlyConverPath().isEmpty());
    const auto entries = recent.catchWelcomeData();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].projectPath, a);
    // The display name stops at the first dot, so "Solo.v2.zvp" shows as "Solo", not "Solo.v2".
    EXPECT_EQ(entries[0].projectName, QStringLiteral("Solo"));
    EXPECT_TRUE(entries[0].converPath.isEmpty());
}

TEST_F(Recent, CopyNames) {
    const QString s = localizedString(QStringLiteral("CopyCurrentFileEndName"));
    // With an empty suffix the first expected copy name would equal its source, and the cases
    // would prove nothing.
    ASSERT_FALSE(s.isEmpty());
    const QString folder = QString::fromStdString(dir.path()) + QStringLiteral("/p/");
    struct Case {
        QString source;
        QStringList existing;
        QString copy;
    };
    // With s as the suffix, "Trip" becomes "Trip"+s, or "Trip"+s+"2" if that is taken. A source
    // already ending in s goes straight to "2". One ending in s+"3" loses the digit and gains a
    // second s, while s+"x" is treated as an ordinary name and kept whole.
    const std::vector<Case> cases = {
        {QStringLiteral("Trip"), {}, QStringLiteral("Trip") + s},
        {QStringLiteral("Trip"), {QStringLiteral("Trip") + s}, QStringLiteral("Trip") + s + QStringLiteral("2")},
        {QStringLiteral("Trip") + s, {}, QStringLiteral("Trip") + s + QStringLiteral("2")},
        {QStringLiteral("Trip") + s + QStringLiteral("3"), {}, QStringLiteral("Trip") + s + s},
        {QStringLiteral("Trip") + s + QStringLiteral("x"), {}, QStringLiteral("Trip") + s + QStringLiteral("x") + s},
    };
    for (const Case& c : cases) {
        // Copies left by the previous case would count as taken names and change the next result.
        QDir(folder).removeRecursively();
        const QString source = project(c.source + QStringLiteral(".zvp"));
        for (const QString& e : c.existing) {
            project(e + QStringLiteral(".zvp"));
        }
        EXPECT_EQ(recent.copyCurrentFile(source), folder + c.copy + QStringLiteral(".zvp")) << c.source.toStdString();
        EXPECT_EQ(readAll(folder + c.copy + QStringLiteral(".zvp")), readAll(source));
    }

    // Copying from the welcome list puts the copy at the head with the same cover.
    QDir(folder).removeRecursively();
    const QString trip = project(QStringLiteral("Trip.zvp"));
    recent.saveCurrentFileToRecentlyConverPath(trip, QStringLiteral("/covers/trip.jpeg"));
    WelcomeCollectionModel entry;
    entry.projectPath = trip;
    entry.converPath = QStringLiteral("/covers/trip.jpeg");
    recent.copyCurrentModel(entry);
    const QString copy = folder + QStringLiteral("Trip") + s + QStringLiteral(".zvp");
    // value(0) yields an empty string on an empty list, so a failure is reported instead of
    // crashing.
    EXPECT_EQ(stored().value(0), copy);
    const auto entries = recent.catchWelcomeData();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0].converPath, QStringLiteral("/covers/trip.jpeg"));
}

TEST_F(Recent, SaveFolder) {
    const QString movies = zv::Paths::moviesDirectory();
    // With nothing stored yet, the call picks a subfolder of Movies, creates it and records it in
    // the defaults.
    const QString first = recent.draftSaveDirectory();
    EXPECT_EQ(first, movies + QLatin1Char('/') + ZVRecentlyManager::bundleName());
    EXPECT_TRUE(QFileInfo(first).isDir());
    EXPECT_EQ(defaults.stringForKey(zv::DefaultsKey::DraftSaveDirectory), first);

    const QString chosen = QString::fromStdString(dir.file("chosen"));
    recent.updateDraftSaveDirectory(chosen);
    EXPECT_EQ(recent.draftSaveDirectory(), chosen); // made on use
    EXPECT_TRUE(QFileInfo(chosen).isDir());
    // An empty path is ignored, so the earlier choice stays stored.
    recent.updateDraftSaveDirectory(QString());
    EXPECT_EQ(defaults.stringForKey(zv::DefaultsKey::DraftSaveDirectory), chosen);

    // A stored folder that cannot be made (a file is in the way) falls back to Movies for good.
    const QString blocked = QString::fromStdString(dir.file("blocked"));
    // A regular file can't hold a subfolder, so creating "blocked/sub" is bound to fail.
    writeText(blocked, "a file");
    recent.updateDraftSaveDirectory(blocked + QStringLiteral("/sub"));
    // The fallback is Movies itself, without the bundle-name subfolder used for the first default,
    // and it overwrites the stored choice.
    EXPECT_EQ(recent.draftSaveDirectory(), movies);
    EXPECT_EQ(defaults.stringForKey(zv::DefaultsKey::DraftSaveDirectory), movies);
}
