// The catalogue panels: the built-in catalogues with their counts, cache and update times, the
// text head and end filters, selection over shared records, menus and notifications; the music
// and sound panels against the material server: request counts on first and cached starts,
// changed versions, the development-catalogue reset, a chain that stops on a failure.
#include "data/ZVFileManager.h"
#include "data/ZVLanguageManager.h"
#include "data/ZVTrackMaterialModel.h"
#include "kit/CustomBtn.h"
#include "kit/ZVButton.h"
#include "library/MaterialServerLauncher.h"
#include "library/NetManager.h"
#include "library/SourceMaterialView.h"
#include "library/SourceMusicView.h"
#include "library/ZVMultiSelectCollectionView.h"
#include "library_test_support.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "platform/UserDefaults.h"
#include "support/hang_bound.h"
#include "support/test_paths.h"
#include "timeline/timeline_test_support.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using zv::json::Json;

namespace {

// The library suites clear the material cache and set the server address while others run.
[[maybe_unused]] const bool kOwnHome = tltest::usePrivateCacheAndConfig();

// Creates the parent folder first, as callers write into folders that do not exist yet. A fatal
// assertion in a helper leaves just the helper: a failed write marks the test failed, but the
// caller goes on.
void writeJson(const QString& path, const Json& j) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_TRUE(zv::json::writeFile(path, j, 2));
}

// Ids and names are the prefix plus a running index: items("1", 3, "a") gives ids a0, a1, a2 and
// names "a 0", "a 1", "a 2". With n = 0 the list is there but empty.
Json items(const QString& category, int n, const QString& prefix) {
    Json a = Json::array();
    for (int i = 0; i < n; ++i) {
        a.push_back({{"id", QStringLiteral("%1%2").arg(prefix).arg(i).toStdString()},
                     {"category_id", category.toStdString()},
                     {"name", QStringLiteral("%1 %2").arg(prefix).arg(i).toStdString()},
                     {"update_time", "1"}});
    }
    // The built-in catalogues wrap their records in a "data" object; the music files written
    // further down are bare arrays.
    return Json{{"data", a}};
}

// An empty name leaves out both the name and the alias list, and the panel then titles the
// category "-". The Chinese alias is the name plus "-zh", so a title shows which language it was
// built in.
Json category(const char* id, int pid, const char* name, const char* time = "1") {
    Json c{{"id", id}, {"pid", pid}, {"update_time", time}};
    if (*name) {
        c["name"] = name;
        c["alias_list"] = {{"en-US", name}, {"zh-CN", std::string(name) + "-zh"}};
    }
    return c;
}

// Counts flags on the records, not highlighted tiles. The records are shared between the tabs, so
// a result of 1 after two clicks means the first choice was cleared.
int selectedCount(const std::vector<MaterialItemModelPtr>& list) {
    return static_cast<int>(std::count_if(list.begin(), list.end(), [](const auto& r) { return r->isSelected; }));
}

// Panels read a catalogue folder that each test writes anew into its own temporary directory and
// names through ZV_MATERIALS_BUNDLE. The material cache lies outside that directory and outlives a
// test, so SetUp has to empty it.
class MaterialCatalogue : public ::testing::Test {
protected:
    // The cache goes first: lists left by an earlier test carry the same ids and times and would
    // be used in place of the files written here.
    void SetUp() override {
        ZVLanguageManager::sharedManager().setCurrentLanguageType(ZVLanguageTypeEnglish);
        QDir(ZVFileManager::sharedManager().netMaterialPath()).removeRecursively();
        bundle = QString::fromStdString(dir.path());
        qputenv("ZV_MATERIALS_BUNDLE", bundle.toUtf8());
        // Effects and stickers get identical files, so both panels show 3 + 2 = 5 items.
        for (const char* folder : {"effect", "sticker"}) {
            const QString f = bundle + "/" + folder;
            // An "all" category, A with 3 items, B with 2, and a nameless one without a list.
            writeJson(f + "/category.json",
                      Json{{"data", {category("0", 0, "All"), category("1", 1, "A"), category("2", 1, "B"),
                                     category("3", 1, "")}}});
            writeJson(f + "/SaveList_1.json", items("1", 3, "a"));
            writeJson(f + "/SaveList_2.json", items("2", 2, "b"));
        }
        // Text has no "all" entry. Ids 41 and 42 matter: the head panel keeps the first of them
        // and the end panel the second.
        writeJson(bundle + "/text/category.json",
                  Json{{"data", {category("40", 1, "Plain"), category("41", 1, "Heads"), category("42", 1, "Ends")}}});
        // The prefix takes in the category id, so category 40 holds t400 and t401 and no id occurs
        // in two categories.
        for (const char* id : {"40", "41", "42"}) {
            writeJson(bundle + "/text/SaveList_" + id + ".json", items(id, 2, QString("t") + id));
        }
    }
    // The variable belongs to the process; left set, it would point later tests at this test's
    // folder.
    void TearDown() override { qunsetenv("ZV_MATERIALS_BUNDLE"); }

    // Setting the type loads the catalogue before it returns, so callers may read titles and lists
    // at once, without turning the main loop. The music panel differs: it has to be waited for.
    std::unique_ptr<SourceMaterialView> panel(quint64 type) {
        auto v = std::make_unique<SourceMaterialView>();
        v->resize(400, 500);
        v->setMaterialType(type);
        return v;
    }

    zvtest::TempDir dir;
    QString bundle;
};

} // namespace

TEST_F(MaterialCatalogue, CountsEveryCategoryAndListsAllOnTabZero) {
    auto v = panel(LibraryMaterialEffect);
    EXPECT_EQ(v->toolNameArray(), (QStringList{"All(5)", "A(3)", "B(2)", "-(0)"}));
    EXPECT_EQ(v->categorIndex(), 0);
    // Records stand in category order: A's three at 0 to 2, B's two at 3 and 4. That is why index
    // 3 below is compared with B's first record.
    ASSERT_EQ(v->dataSourceArray().size(), 5u);
    EXPECT_EQ(v->collectionView()->numberOfItems(), 5);
    // The "all" list holds the very records of the category lists.
    EXPECT_EQ(v->dataSourceArray()[3].get(), v->allMaterialItemDic().value("2")[0].get());
    // The first three files have counterparts in the catalogue folder; category_updatetime.json
    // does not, it is the panel's own note of the times it has loaded.
    const QString cache = ZVFileManager::sharedManager().netMaterialPath() + "/effect/";
    for (const char* f : {"category.json", "SaveList_1.json", "SaveList_2.json", "category_updatetime.json"}) {
        EXPECT_TRUE(QFile::exists(cache + f)) << f;
    }

    // Choosing B through the strip, then B again (nothing happens the second time).
    v->show();
    // Strip buttons follow the title order, with "All" at 0, so button 2 is B.
    QTest::mouseClick(v->toolView()->buttons()[2], Qt::LeftButton);
    EXPECT_EQ(v->categorIndex(), 2);
    EXPECT_EQ(v->dataSourceArray().size(), 2u);
    v->sourceToolView(v->toolView(), 2);
    EXPECT_EQ(v->dataSourceArray().size(), 2u);

    // A language change while B is shown: the first entry still counts every loaded item.
    ZVLanguageManager::sharedManager().switchLanguageAndNotify(ZVLanguageTypeChinese);
    // B's two records are on show, so a total taken from the visible list would read (2) instead
    // of (5).
    EXPECT_EQ(v->toolNameArray()[0], localizedString("ToolAllName") + "(5)");
    EXPECT_EQ(v->toolNameArray()[1], QStringLiteral("A-zh(3)"));
    // Without an alias list there is nothing to translate, so the title stays "-" in both
    // languages.
    EXPECT_EQ(v->toolNameArray()[3], QStringLiteral("-(0)"));
    // The language manager is shared by the whole process, so the switch is undone for whatever
    // runs next.
    ZVLanguageManager::sharedManager().switchLanguageAndNotify(ZVLanguageTypeEnglish);
}

// Builds the panel three times over one cache: to fill it, to read it with unchanged times, and to
// refresh a single category whose time moved from "1" to "2".
TEST_F(MaterialCatalogue, UnchangedUpdateTimesReadTheCache) {
    // The panel is dropped at once; what counts is the cache it leaves behind.
    panel(LibraryMaterialEffect);
    // The built-in list changes but its category keeps its time: the cached copy still answers.
    writeJson(bundle + "/effect/SaveList_1.json", items("1", 1, "a"));
    // Nothing unchanged is written again when the panel is built (it is built on the main thread).
    const QString cache = ZVFileManager::sharedManager().netMaterialPath() + "/effect/";
    // A date far in the past makes a rewrite plain to see, however fast the test runs or coarse
    // the file system's time stamps are.
    const QDateTime old(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC);
    for (const char* f : {"category.json", "category_updatetime.json"}) {
        // A file time can be set only on an open file. ReadWrite keeps the content, where
        // WriteOnly alone would empty the file.
        QFile file(cache + f);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite) && file.setFileTime(old, QFileDevice::FileModificationTime)) << f;
    }
    // The catalogue's list for A is down to one item by now, so a count of 3 can come only from
    // the cached copy.
    EXPECT_EQ(panel(LibraryMaterialEffect)->toolNameArray()[1], QStringLiteral("A(3)"));
    for (const char* f : {"category.json", "category_updatetime.json"}) {
        EXPECT_EQ(QFileInfo(cache + f).lastModified(), old) << f;
    }
    // A new time for A: read from the catalogue again, and the stored time follows.
    writeJson(bundle + "/effect/category.json",
              Json{{"data", {category("0", 0, "All"), category("1", 1, "A", "2"), category("2", 1, "B")}}});
    auto v = panel(LibraryMaterialEffect);
    // A's shortened list is read at last: 1 + 2 = 3. The nameless category is gone from the
    // catalogue, and its title goes with it.
    EXPECT_EQ(v->toolNameArray(), (QStringList{"All(3)", "A(1)", "B(2)"}));
    EXPECT_EQ(v->updateTimeDic().value("1"), QStringLiteral("2"));
    EXPECT_EQ(zv::json::getString(ZVFileManager::sharedManager().readCategoryUpdateTime("effect"), "1"), "2");
    // The counterpart of the check above: a changed category list does get written again.
    EXPECT_NE(QFileInfo(cache + "category.json").lastModified(), old);
}

TEST_F(MaterialCatalogue, TextHeadsAndEndsKeepOneCategoryWithoutStrip) {
    auto heads = panel(LibraryMaterialTextHead);
    ASSERT_EQ(heads->materialCategoryArray().size(), 1u);
    EXPECT_EQ(heads->materialCategoryArray()[0].materialId, QStringLiteral("41"));
    // The panel has not been shown, so isVisible() would be false in any case; isHidden() tells
    // that the strip itself was hidden.
    EXPECT_TRUE(heads->toolView()->isHidden());
    EXPECT_EQ(heads->dataSourceArray().size(), 2u);
    auto ends = panel(LibraryMaterialTextEnd);
    ASSERT_EQ(ends->materialCategoryArray().size(), 1u);
    EXPECT_EQ(ends->materialCategoryArray()[0].materialId, QStringLiteral("42"));

    // The text panel carries the insert-subtitle button.
    auto text = panel(LibraryMaterialText);
    // A child counts as visible only once its window is shown, so this has to come before the
    // visibility check and the click.
    text->show();
    PostedNotifications posted({zv::Notification::SourceInsertSubtitleNotification});
    ASSERT_TRUE(text->specialButton()->isVisible());
    QTest::mouseClick(text->specialButton(), Qt::LeftButton);
    EXPECT_EQ(posted.count(zv::Notification::SourceInsertSubtitleNotification), 1);
}

// Selection is a flag on the record, and both tabs list the same records. A choice made on one tab
// must therefore clear the flag of the earlier one and show on the other tab.
TEST_F(MaterialCatalogue, OneSelectionAcrossSharedRecordsAndMenus) {
    auto v = panel(LibraryMaterialSticker);
    PostedNotifications posted({zv::Notification::sourceAddToPreview, zv::Notification::sourceItemAdd});
    ZVMultiSelectCollectionView* grid = v->collectionView();
    v->sourceMaterialItemCilcked(grid->itemAtIndex(0));
    v->sourceMaterialItemCilcked(grid->itemAtIndex(3)); // B's first item, shown on tab 0
    EXPECT_EQ(selectedCount(v->dataSourceArray()), 1);
    EXPECT_TRUE(v->dataSourceArray()[3]->isSelected);
    // The tiles have to follow the records: the new one lights up and the old one goes dark
    // without a reload of the grid.
    EXPECT_TRUE(grid->itemAtIndex(3)->isSelected());
    EXPECT_FALSE(grid->itemAtIndex(0)->isSelected());
    EXPECT_EQ(posted.count(zv::Notification::sourceAddToPreview), 2);
    // Index 3 on the "all" tab is index 0 on B's tab, since A's three records come first.
    v->sourceToolView(v->toolView(), 2);
    EXPECT_TRUE(v->dataSourceArray()[0]->isSelected); // the same record, seen from B's tab

    // Right-click: the catalogue menu; its add rows post the sticker kinds with the record.
    v->sourceMaterialItemRightClicked(grid->itemAtIndex(1), nullptr);
    // The record chosen above is in the list on show, so 0 means that the right-click cleared its
    // flag.
    EXPECT_EQ(selectedCount(v->dataSourceArray()), 0);
    EXPECT_EQ(v->menuView()->rightMenuType(), RightMenuOnline);
    // The handler is called directly, in the way a chosen row would reach it, so no popup has to
    // open.
    v->menuView(v->menuView(), RightMenuClickMain);
    v->menuView(v->menuView(), RightMenuClickPIP);
    std::vector<quint64> kinds;
    // Previews are recorded in the same list, so they are skipped by name. The order of the rest
    // is kept: main track first, then picture-in-picture.
    for (const auto& e : posted.events) {
        if (e.name == zv::Notification::sourceItemAdd) {
            kinds.push_back(e.userInfo.value("trackMaterialType").toULongLong());
            // Compares pointers: the notification must carry the panel's own record, not an equal
            // copy. On B's tab, index 1 is "b 1".
            EXPECT_EQ(e.userInfo.value("materialItem").value<MaterialItemModelPtr>().get(), v->dataSourceArray()[1].get());
            EXPECT_EQ(e.userInfo.value("materialItemName").toString(), QStringLiteral("b 1"));
        }
    }
    EXPECT_EQ(kinds, (std::vector<quint64>{MaterialTypeSticker, MaterialTypePIPSticker}));

    // The effect panel offers no menu rows and no preview.
    auto effects = panel(LibraryMaterialEffect);
    // The clicks above already posted previews, so the effect panel is measured against the count
    // so far, not against zero.
    const int previews = posted.count(zv::Notification::sourceAddToPreview);
    effects->sourceMaterialItemRightClicked(effects->collectionView()->itemAtIndex(0), nullptr);
    EXPECT_TRUE(effects->menuView()->actions().isEmpty());
    EXPECT_EQ(posted.count(zv::Notification::sourceAddToPreview), previews);
}

namespace {

// A material server over a folder the test writes, and request counters around the client.
class MusicCatalogue : public ::testing::Test {
protected:
    // The files are written before the server starts, and its address is stored before a panel is
    // made, as the requests go to the stored address.
    void SetUp() override {
        ZVLanguageManager::sharedManager().setCurrentLanguageType(ZVLanguageTypeEnglish);
        QDir(ZVFileManager::sharedManager().netMaterialPath()).removeRecursively();
        root = QString::fromStdString(dir.path());
        writeCategories({{"1", "1", "Calm", ""}, {"2", "1", "Upbeat", ""}, {"3", "1", "", ""}});
        // Categories 1, 2 and 3 get 2, 3 and 4 items, 9 together, so a count tells which list it
        // came from.
        for (int c = 1; c <= 3; ++c) {
            writeItems(QString::number(c), c + 1);
        }
        // Returns the address and hands the process over through the last argument. An empty
        // address means that the server did not start, and the test body is then not run.
        address = MaterialServerLauncher::startServer(ZV_TEST_SERVER_BINARY, root, server);
        ASSERT_FALSE(address.isEmpty());
        zv::UserDefaults::standardUserDefaults().setString(address, MainAPI::MaterialServerAddressKey);
    }
    // Runs after a failed SetUp too, and after tests that stopped the server themselves; resetting
    // an empty pointer does nothing.
    void TearDown() override {
        zv::UserDefaults::standardUserDefaults().removeObjectForKey(MainAPI::MaterialServerAddressKey);
        server.reset();
    }

    struct Cat {
        const char* id;
        const char* time;
        const char* name;
        const char* icon;
    };
    // May be called again while the server runs: the next load sees the new list. An empty name
    // leaves the key out, which the panel shows as "-".
    void writeCategories(const std::vector<Cat>& cats) {
        Json a = Json::array();
        for (const Cat& c : cats) {
            Json j{{"id", c.id}, {"updatetime", c.time}, {"icon", c.icon}, {"type", "cloud_music"}};
            if (*c.name) {
                j["name"] = c.name;
            }
            a.push_back(j);
        }
        writeJson(root + "/cloud_music/typedata.json", a);
    }
    void writeItems(const QString& c, int n) {
        Json a = Json::array();
        for (int i = 0; i < n; ++i) {
            // The item's own time is "0", a value no category uses, so a loaded item with "1" or
            // "7" must have taken it from its category. The server puts its address in place of
            // {{BASE}} when it answers.
            a.push_back({{"id", QStringLiteral("%1%2").arg(c).arg(i).toStdString()},
                         {"category", c.toStdString()},
                         {"name", QStringLiteral("song %1-%2").arg(c).arg(i).toStdString()},
                         {"alias_list", {{"en-US", "English"}, {"zh-CN", "中文名"}}},
                         {"file", "{{BASE}}/files/song.mp3"},
                         {"updatetime", "0"}});
        }
        writeJson(root + "/cloud_music/appdata_" + c + ".json", a);
    }

    // A music panel whose requests are counted; returns when its loading ended.
    std::unique_ptr<SourceMusicView> load() {
        auto v = std::make_unique<SourceMusicView>();
        v->resize(400, 500);
        // The wrappers count and then pass the call on, so the answers still come from the real
        // server. They hold a pointer to the fixture, which outlives the panels made in a test.
        SourceMusicView::Requests r;
        r.classify = [this](const QVariantMap& p, const NetManager::Success& s, const NetManager::Failure& f) {
            ++classify;
            MainAPI::musicClassifyRequest(p, s, f);
        };
        r.content = [this](const QVariantMap& p, const NetManager::Success& s, const NetManager::Failure& f) {
            contentCategories.push_back(p.value("category").toString());
            MainAPI::musicContentRequest(p, s, f);
        };
        // Must come before the type is set: that call starts the loading, and its first request
        // would otherwise go uncounted.
        v->setRequests(r);
        v->setMaterialType(LibraryMaterialMusic);
        SourceMusicView* raw = v.get();
        // The replies arrive through the main loop, so it has to turn while waiting. EXPECT is
        // used because ASSERT cannot stand in a function that returns a value.
        EXPECT_TRUE(zv::Dispatch::runMainLoopUntil([raw] { return !raw->isLoading(); }, zvtest::kHangMs));
        return v;
    }

    zvtest::TempDir dir;
    QString root;
    QString address;
    std::unique_ptr<QProcess> server;
    // Both counters run on over several loads; a test clears them when it wants the requests of
    // one start alone.
    int classify = 0;
    QStringList contentCategories;
};

} // namespace

TEST_F(MusicCatalogue, FirstStartThenCachedStartThenChangedVersion) {
    auto first = load();
    EXPECT_EQ(classify, 1);
    // The lists are asked for in catalogue order, which FailedCategoryStopsTheChain relies on.
    EXPECT_EQ(contentCategories, (QStringList{"1", "2", "3"}));
    EXPECT_EQ(first->categorIndex(), 0);
    EXPECT_EQ(first->toolNameArray(), (QStringList{"All(9)", "Calm(2)", "Upbeat(3)", "-(4)"}));
    EXPECT_EQ(first->dataSourceArray().size(), 9u);
    const QString cache = ZVFileManager::sharedManager().netMaterialPath() + "/cloud_music/";
    for (const char* f : {"category.json", "SaveList_1.json", "SaveList_2.json", "SaveList_3.json",
                          "category_updatetime.json"}) {
        EXPECT_TRUE(QFile::exists(cache + f)) << f;
    }

    classify = 0;
    contentCategories.clear();
    auto cached = load();
    // The category list is asked for even with a full cache, as its versions decide which item
    // lists are out of date. Here none are, so no content request follows.
    EXPECT_EQ(classify, 1);
    EXPECT_TRUE(contentCategories.isEmpty());
    EXPECT_EQ(cached->toolNameArray(), first->toolNameArray());

    // Category 2 has a new version: only it is asked for, and its items carry the new time.
    writeCategories({{"1", "1", "Calm", ""}, {"2", "7", "Upbeat", ""}, {"3", "1", "", ""}});
    contentCategories.clear();
    auto changed = load();
    // Cached versions are 1, 1, 1 and the server now says 1, 7, 1, so category 2 alone differs.
    EXPECT_EQ(contentCategories, QStringList{"2"});
    for (const MaterialItemModelPtr& item : changed->allMaterialItemDic().value("2")) {
        EXPECT_EQ(item->update_time, QStringLiteral("7"));
    }
    EXPECT_EQ(changed->allMaterialItemDic().value("1")[0]->update_time, QStringLiteral("1"));
}

TEST_F(MusicCatalogue, CachedListsFollowTheServerToItsNewAddress) {
    // The folder has to exist before the file can be opened, hence the order inside the assertion
    // below. The bytes are there for the download at the end.
    QFile song(root + "/files/song.mp3");
    ASSERT_TRUE(QDir().mkpath(root + "/files") && song.open(QIODevice::WriteOnly));
    song.write(QByteArray(2048, 's'));
    // Closing flushes the bytes, so the server finds the whole file.
    song.close();
    auto first = load();
    ASSERT_FALSE(first->dataSourceArray().empty());
    EXPECT_TRUE(first->dataSourceArray()[0]->file.startsWith(address + "/files/"));
    QFile cached(ZVFileManager::sharedManager().netMaterialPath() + "/cloud_music/SaveList_1.json");
    ASSERT_TRUE(cached.open(QIODevice::ReadOnly));
    const QByteArray text = cached.readAll();
    // The cache holds the path without the server's address, which is joined on again when a list
    // is read. With the address stored, cached songs would point at a server that is gone.
    EXPECT_FALSE(text.contains(address.toUtf8())) << "the cache keeps no port";
    EXPECT_TRUE(text.contains("\"/files/song.mp3\""));

    // The server comes back elsewhere (as the shipped one does at every start): the lists come
    // from the cache, and their addresses are the new server's.
    server.reset();
    address = MaterialServerLauncher::startServer(ZV_TEST_SERVER_BINARY, root, server);
    ASSERT_FALSE(address.isEmpty());
    // The new address has to be stored before the panel loads, since cached paths are completed
    // with the address stored at that time.
    zv::UserDefaults::standardUserDefaults().setString(address, MainAPI::MaterialServerAddressKey);
    contentCategories.clear();
    auto again = load();
    EXPECT_TRUE(contentCategories.isEmpty());
    ASSERT_EQ(again->dataSourceArray().size(), 9u);
    for (const MaterialItemModelPtr& item : again->dataSourceArray()) {
        EXPECT_TRUE(item->file.startsWith(address + "/files/")) << item->file.toStdString();
    }
    zvtest::TempDir into;
    bool done = false, ok = false;
    NetManager::downWithUrl(again->dataSourceArray()[0]->file, QString::fromStdString(into.path()), "song", nullptr,
                            [&](const QString&, bool success) {
                                done = true;
                                ok = success;
                            });
    // The completion arrives through the main loop, and its result may be read only after it has
    // run.
    ASSERT_TRUE(zv::Dispatch::runMainLoopUntil([&] { return done; }, zvtest::kHangMs));
    EXPECT_TRUE(ok) << "a download from the cached list reaches the server of now";
}

TEST_F(MusicCatalogue, AFailedCatalogueIsToldInTheInterfaceLanguage) {
    // The address stays stored but nothing listens there, so the category request itself fails.
    server.reset();
    ZVLanguageManager::sharedManager().setCurrentLanguageType(ZVLanguageTypeChinese);
    auto v = std::make_unique<SourceMusicView>();
    // The spy is attached before loading starts, so that the signal cannot slip by.
    QSignalSpy failed(v.get(), &SourceMusicView::catalogueFailed);
    v->setMaterialType(LibraryMaterialMusic);
    ASSERT_TRUE(failed.wait(10000));
    EXPECT_EQ(failed.at(0).at(0).toString(), localizedString("CatalogueUnavailable"));
    // Should the lookup give back the key itself for a missing entry, the comparison above would
    // pass on the bare key; this rules that out.
    EXPECT_NE(localizedString("CatalogueUnavailable"), QStringLiteral("CatalogueUnavailable"));
    ZVLanguageManager::sharedManager().setCurrentLanguageType(ZVLanguageTypeEnglish);
}

TEST_F(MusicCatalogue, DevelopmentCatalogueInTheCacheResetsEveryTime) {
    // The marker is in the icon address of the first category; the versions all stay "1".
    writeCategories({{"1", "1", "Calm", "http://x/video_clip_dev/a.png"}, {"2", "1", "Upbeat", ""}, {"3", "1", "", ""}});
    load();
    // With unchanged versions a second start would ask for no list at all, so the three requests
    // below come from the reset alone.
    contentCategories.clear();
    load(); // the cached first category names the development catalogue: everything again
    EXPECT_EQ(contentCategories, (QStringList{"1", "2", "3"}));
}

TEST_F(MusicCatalogue, FailedCategoryStopsTheChain) {
    // The server can no longer answer for category 2, while 1 and 3 are still in place.
    QFile::remove(root + "/cloud_music/appdata_2.json");
    auto v = load();
    // Category 3 is missing from the requests although its file is there: the chain ends at the
    // first failure.
    EXPECT_EQ(contentCategories, (QStringList{"1", "2"}));
    // A count appears only for a list that was loaded. "All" goes without one, as a total of 2
    // would pass for the whole catalogue.
    EXPECT_EQ(v->toolNameArray(), (QStringList{"All", "Calm(2)", "Upbeat", "-"}));
    EXPECT_EQ(v->categorIndex(), -1); // the all-items entry is not chosen
    EXPECT_TRUE(v->dataSourceArray().empty());

    // A server that is down: no categories at all, and the next type setting tries again.
    server.reset();
    auto down = load();
    EXPECT_TRUE(down->musicCategoryArray().empty());
    EXPECT_TRUE(down->toolNameArray().isEmpty());
    // The counter was not cleared: one category request from the first load and one from this one.
    EXPECT_EQ(classify, 2);
}

TEST_F(MusicCatalogue, TitlesSelectionAndAdd) {
    auto v = load();
    // The nameless category stays "-" after a language change; the first entry counts all.
    v->sourceToolView(v->toolView(), 2);
    ZVLanguageManager::sharedManager().switchLanguageAndNotify(ZVLanguageTypeChinese);
    EXPECT_EQ(v->toolNameArray()[0], localizedString("ToolAllName") + "(9)");
    EXPECT_EQ(v->toolNameArray()[3], QStringLiteral("-(4)"));
    ZVLanguageManager::sharedManager().switchLanguageAndNotify(ZVLanguageTypeEnglish);

    // Back on the "all" tab, Calm is at 0 and 1, Upbeat at 2 to 4 and the nameless category at 5
    // to 8; the indexes used below follow from that.
    v->sourceToolView(v->toolView(), 0);
    PostedNotifications posted({zv::Notification::sourceAddToPreview, zv::Notification::sourceItemAdd});
    ZVMultiSelectCollectionView* grid = v->collectionView();
    v->sourceMaterialItemCilcked(grid->itemAtIndex(0));
    v->sourceMaterialItemCilcked(grid->itemAtIndex(3)); // in the second category's part
    EXPECT_EQ(selectedCount(v->dataSourceArray()), 1);
    EXPECT_TRUE(v->dataSourceArray()[3]->isSelected);
    EXPECT_EQ(posted.count(zv::Notification::sourceAddToPreview), 2);

    v->sourceMaterialItemRightClicked(grid->itemAtIndex(4), nullptr);
    EXPECT_EQ(v->menuView()->rightMenuType(), RightMenuMusic);
    EXPECT_EQ(v->menuView()->rowViews().size(), 2);
    v->menuView(v->menuView(), RightMenuClickMain);
    // Fatal on purpose: the code below takes the last recorded event, which must exist and be the
    // add.
    ASSERT_EQ(posted.count(zv::Notification::sourceItemAdd), 1);
    const auto& add = posted.events.back();
    EXPECT_EQ(add.userInfo.value("trackMaterialType").toULongLong(), MaterialTypeMusic);
    EXPECT_EQ(add.userInfo.value("materialItemName").toString(), QStringLiteral("中文名")); // even in English
    // Again the panel's own record, Upbeat's third song, and not a copy.
    EXPECT_EQ(add.userInfo.value("materialItem").value<MaterialItemModelPtr>().get(), v->dataSourceArray()[4].get());
}
