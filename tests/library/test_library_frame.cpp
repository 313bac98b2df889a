// The library frame over the generated catalogues and the material server: the tab menu and its
// panels, entry heights, language changes, the video tab's segments, how long building it takes,
// and a picture of every tab with content.
#include "data/ZVFileManager.h"
#include "fixtures/media_fixtures.h"
#include "data/ZVLanguageManager.h"
#include "data/VEMediaHelper.h"
#include "kit/ZVButton.h"
#include "library/MaterialServerLauncher.h"
#include "library/NetManager.h"
#include "library/SourceLocalView.h"
#include "library/SourceMainView.h"
#include "library/SourceMaterialView.h"
#include "library/SourceMusicView.h"
#include "library/ZVImportProgressControll.h"
#include "library/ZVMultiSelectCollectionView.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "platform/UserDefaults.h"
#include "library_test_support.h"
#include "support/hang_bound.h"
#include "support/test_paths.h"
#include "timeline/timeline_test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The library suites clear the material cache and set the server address while others run.
[[maybe_unused]] const bool kOwnHome = tltest::usePrivateCacheAndConfig();

// Runs one material server for the whole suite and lets the tests find it through the user
// defaults. What a test could leave behind, the language and the downloaded materials, is reset
// before each one.
class LibraryFrame : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        qputenv("ZV_MATERIALS_BUNDLE", ZV_TEST_MATERIALS_BUNDLE);
        // The server's process is handed back through the last argument and kept in the static
        // pointer, so it lives as long as the suite. An empty address means it did not start; the
        // assertion then returns before an unusable address is stored.
        address = MaterialServerLauncher::startServer(ZV_TEST_SERVER_BINARY, ZV_TEST_SERVER_ROOT, server);
        ASSERT_FALSE(address.isEmpty());
        zv::UserDefaults::standardUserDefaults().setString(address, MainAPI::MaterialServerAddressKey);
    }
    // Undoes the set-up: the stored address goes before the server it points to. Destroying a
    // QProcess ends a process that is still running, so resetting the pointer is enough to stop
    // it.
    static void TearDownTestSuite() {
        zv::UserDefaults::standardUserDefaults().removeObjectForKey(MainAPI::MaterialServerAddressKey);
        server.reset();
        qunsetenv("ZV_MATERIALS_BUNDLE");
    }
    void SetUp() override {
        ZVLanguageManager::sharedManager().setCurrentLanguageType(ZVLanguageTypeEnglish);
        // Removes earlier downloads, so that a server item starts each test as not yet downloaded;
        // the timeline test below asserts exactly that.
        QDir(ZVFileManager::sharedManager().netMaterialPath()).removeRecursively();
    }
    // True once neither the music list nor the sound list is loading. It says nothing about
    // success, so the tests look at the contents separately.
    static bool musicLoaded(SourceMainView& v) {
        SourceMusicTabView* m = v.tabView()->musicTabView();
        return !m->musicView()->isLoading() && !m->audioView()->isLoading();
    }
    static inline std::unique_ptr<QProcess> server;
    static inline QString address;
};

// Lists the indexes of the panels that are not hidden. It asks isHidden, the panel's own flag,
// rather than isVisible, which would also be false whenever a parent is not on screen.
std::vector<int> visiblePanels(SourceTabView* tabs) {
    std::vector<int> out;
    const auto panels = tabs->panels();
    for (size_t i = 0; i < panels.size(); ++i) {
        if (!panels[i]->isHidden()) {
            out.push_back(static_cast<int>(i));
        }
    }
    return out;
}

} // namespace

// Walks from the start panel to entry 4, through a language change and back to the video tab. The
// one-element lists prove both that the right panel is shown and that the others are hidden.
TEST_F(LibraryFrame, MenuShowsOnePanelAndKeepsItsEntryAcrossLanguages) {
    SourceMainView v;
    v.resize(600, 640);
    v.show();
    EXPECT_EQ(visiblePanels(v.tabView()), std::vector<int>{0});
    const auto& items = v.menuView()->items();
    ASSERT_EQ(items.size(), 8u);
    QTest::mouseClick(items[4], Qt::LeftButton); // "Filter"
    EXPECT_EQ(visiblePanels(v.tabView()), std::vector<int>{4});
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i]->selected(), i == 4) << i;
    }
    EXPECT_EQ(v.tabView()->materialView(4)->materialType(), LibraryMaterialFilter);

    const QString english = v.menuView()->items()[4]->nameField()->text();
    // This call also announces the change, which is what makes an open menu renew its texts;
    // set-up uses the plain setter because no frame exists yet.
    ZVLanguageManager::sharedManager().switchLanguageAndNotify(ZVLanguageTypeChinese);
    // The entries are read from the menu again instead of through the earlier reference, so the
    // checks hold even if the change replaced them.
    ASSERT_EQ(v.menuView()->items().size(), 8u);
    EXPECT_NE(v.menuView()->items()[4]->nameField()->text(), english);
    EXPECT_TRUE(v.menuView()->items()[4]->selected());
    ZVLanguageManager::sharedManager().switchLanguageAndNotify(ZVLanguageTypeEnglish);

    // The video tab's third segment shows the text openings alone.
    SourceVideoTabView* video = v.tabView()->videoTabView();
    // The filter panel is still in front. The video tab must come back first, because isVisible is
    // false for a view whose parent is hidden.
    QTest::mouseClick(v.menuView()->items()[0], Qt::LeftButton);
    QTest::mouseClick(video->segmentView()->buttons()[2], Qt::LeftButton);
    EXPECT_TRUE(video->textHeaddropView()->isVisible());
    EXPECT_FALSE(video->localView()->isVisible());
    EXPECT_FALSE(video->backdropView()->isVisible());
    EXPECT_FALSE(video->textEnddropView()->isVisible());
}

// Tests both sides of the limit. At 62 the name stands alone and is centred: (62 - 16) / 2 = 23.
// One point more brings the picture in.
TEST_F(LibraryFrame, EntryShowsItsPictureOnlyAbove62Points) {
    SourceMenuItem item;
    // Shown before it is resized, because Qt holds back the resize events of a hidden widget and
    // the layout would not follow at once.
    item.show();
    item.resize(90, 62);
    EXPECT_FALSE(item.showsImage());
    EXPECT_EQ(item.nameField()->geometry(), QRect(0, 23, 90, 16));
    item.resize(90, 63);
    EXPECT_TRUE(item.showsImage());
    // The picture above the name.
    EXPECT_LT(item.imageView()->geometry().bottom(), item.nameField()->geometry().top());
}

TEST_F(LibraryFrame, EveryTabWithContent) {
    zvtest::TempDir dir;
    zvtest::VideoSpec spec;
    spec.seconds = 1;
    ASSERT_TRUE(zvtest::makeColorVideo(dir.file("beach.mp4"), spec));
    QImage image(160, 90, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    ASSERT_TRUE(image.save(QString::fromStdString(dir.file("sky.png"))));
    std::vector<ZVTrackMaterialModelPtr> records{
        VEMediaHelper::getLocalMediaInfo(QString::fromStdString(dir.file("beach.mp4"))),
        VEMediaHelper::getLocalMediaInfo(QString::fromStdString(dir.file("sky.png")))};
    // Saved before the frame is built, so that the local view finds the two files in the index
    // when it loads.
    ASSERT_TRUE(ZVFileManager::sharedManager().saveLocalMaterial(localIndexOf(records)));

    // Every built-in catalogue loads while the frame is built: measure what that costs.
    QElapsedTimer clock;
    clock.start();
    SourceMainView v;
    // Read directly after the constructor, so neither the resizing and showing nor the wait for
    // the server's lists counts towards the build time.
    const qint64 buildMs = clock.elapsed();
    v.resize(560, 640);
    v.show();
    std::printf("library frame built with every catalogue in %lld ms\n", static_cast<long long>(buildMs));
    RecordProperty("build_ms", static_cast<int>(buildMs));
    // The music and sound lists arrive from the server while the main loop runs, so it has to be
    // driven here. The time limit turns a missing answer into a failure instead of an endless
    // wait.
    ASSERT_TRUE(zv::Dispatch::runMainLoopUntil([&] { return musicLoaded(v); }, zvtest::kHangMs));

    // Entries 1 to 6 are plain material views. Entry 0, the video tab, and entry 7, the music tab,
    // have views of their own and are checked separately.
    for (int tab = 1; tab <= 6; ++tab) {
        EXPECT_GT(v.tabView()->materialView(tab)->dataSourceArray().size(), 0u) << tab;
    }
    SourceMusicTabView* music = v.tabView()->musicTabView();
    EXPECT_GT(music->musicView()->dataSourceArray().size(), 0u);
    EXPECT_GT(music->audioView()->dataSourceArray().size(), 0u);
    SourceVideoTabView* videoTab = v.tabView()->videoTabView();
    EXPECT_EQ(videoTab->localView()->allLocalDataArray().size(), 2u);
    EXPECT_GT(videoTab->backdropView()->dataSourceArray().size(), 0u);
    EXPECT_GT(videoTab->textHeaddropView()->dataSourceArray().size(), 0u);
    EXPECT_GT(videoTab->textEnddropView()->dataSourceArray().size(), 0u);

    auto shot = [&](const QString& name) {
        QTest::qWait(150); // thumbnails are read on the main queue
        v.grab().save(zvtest::screenshotPath(QStringLiteral("library_%1.png").arg(name)));
    };
    // File names in the order of the menu entries, matched by index; a reordered menu would put
    // pictures under the wrong names.
    const char* names[] = {"local", "text", "effect", "transition", "filter", "overlay", "sticker", "music"};
    for (int i = 0; i < 8; ++i) {
        QTest::mouseClick(v.menuView()->items()[static_cast<size_t>(i)], Qt::LeftButton);
        shot(QString::fromLatin1(names[i]));
    }
    QTest::mouseClick(music->segmentView()->buttons()[1], Qt::LeftButton);
    shot(QStringLiteral("sound"));
    QTest::mouseClick(v.menuView()->items()[0], Qt::LeftButton);
    SourceVideoTabView* video = v.tabView()->videoTabView();
    // Segment 0 was already taken as "local", so the loop starts at 1 and the name index is one
    // behind the segment.
    const char* segments[] = {"backdrop", "textopening", "textending"};
    for (int s = 1; s <= 3; ++s) {
        QTest::mouseClick(video->segmentView()->buttons()[static_cast<size_t>(s)], Qt::LeftButton);
        shot(QString::fromLatin1(segments[s - 1]));
    }
}

// Follows an item from its tile through the right-click menu and the notification to a clip on a
// real timeline, once for a built-in sticker and once for music that must be downloaded first.
TEST_F(LibraryFrame, StickerAndMusicFromTheCataloguesLandOnTheTimeline) {
    SourceMainView v;
    v.resize(560, 640);
    v.show();
    ASSERT_TRUE(zv::Dispatch::runMainLoopUntil([&] { return musicLoaded(v); }, zvtest::kHangMs));

    // What the timeline panel does with "sourceItemAdd": a clip of the item's file, of the kind sent.
    tltest::TimelineFixture timeline;
    std::vector<ZVTrackMaterialView*> added;
    // Just its address is used, as the key under which the observer is added and later removed.
    int owner = 0;
    zv::NotificationCenter::defaultCenter().addObserver(&owner, zv::Notification::sourceItemAdd,
                                                        [&](const zv::NotificationEvent& e) {
        const auto item = e.userInfo.value("materialItem").value<MaterialItemModelPtr>();
        ZVTrackMaterialModelPtr clip = VEMediaHelper::getNetworkMediaInfo(item->materialItemPath);
        // The kind comes from the notification and not from the file, so a picture file can become
        // a sticker clip. It has to be set before the clip is added to the timeline.
        clip->setMaterialType(e.userInfo.value("trackMaterialType").toULongLong());
        added.push_back(timeline.content->addMaterialViewWithSeekTime(clip, 0));
    });
    // A right-click on a present tile, then the menu's first row (add to the timeline).
    auto addThroughMenu = [](SourceCatalogueView* panel, SourceMaterialItem* tile) {
        QTest::mouseClick(tile, Qt::RightButton, {}, QPoint(40, 40));
        ASSERT_FALSE(panel->menuView()->rowViews().isEmpty());
        QTest::mouseClick(panel->menuView()->rowViews()[0]->contextView(), Qt::LeftButton);
        EXPECT_FALSE(panel->menuView()->isVisible());
    };

    QTest::mouseClick(v.menuView()->items()[6], Qt::LeftButton);
    SourceMaterialView* stickers = v.tabView()->materialView(6);
    SourceMaterialItem* star = stickers->collectionView()->itemAtIndex(0);
    ASSERT_TRUE(star->isDowned());
    addThroughMenu(stickers, star);

    // A music item is downloaded from the server by its first click, then added.
    QTest::mouseClick(v.menuView()->items()[7], Qt::LeftButton);
    SourceMusicView* music = v.tabView()->musicTabView()->musicView();
    SourceMaterialItem* song = music->collectionView()->itemAtIndex(0);
    ASSERT_FALSE(song->isDowned());
    // The spy must exist before the click, or a download that ends quickly would go unnoticed.
    QSignalSpy downloaded(song, &SourceMaterialItem::downloadFinished);
    QTest::mouseClick(song, Qt::LeftButton, {}, QPoint(40, 40));
    // The count is asked first because wait reacts only to a new signal: if the download had
    // already finished, it would sit out the full 15 seconds and fail.
    ASSERT_TRUE(downloaded.count() > 0 || downloaded.wait(15000));
    // The signal's first argument tells whether the download succeeded, since it is also sent with
    // false.
    ASSERT_TRUE(downloaded.first().first().toBool());
    ASSERT_TRUE(song->isDowned());
    addThroughMenu(music, song);
    // The handler holds references to the timeline and the list of this test, so it is taken off
    // the shared centre before they go out of scope.
    zv::NotificationCenter::defaultCenter().removeObserver(&owner);

    ASSERT_EQ(added.size(), 2u);
    ASSERT_NE(added[0], nullptr);
    ASSERT_NE(added[1], nullptr);
    EXPECT_EQ(added[0]->materialModel()->materialType(), MaterialTypeSticker);
    EXPECT_EQ(added[1]->materialModel()->materialType(), MaterialTypeMusic);
    // The clip must point to a file that is really on disk, and the duration below shows that the
    // downloaded file could be read as media.
    EXPECT_TRUE(QFileInfo(added[1]->materialModel()->filePath()).isFile());
    EXPECT_GT(added[1]->materialModel()->mediaTotalTime(), 0);
    EXPECT_EQ(tltest::joined(timeline.problems()), "");
}
