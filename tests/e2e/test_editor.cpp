// One user's journey through the real windows: start, create a 16:9 project from the welcome
// window, import a generated clip and a folder through the local media panel, drag the clip onto
// the timeline, add a sticker and a song from the catalogues, play a second, let the autosave write, quit to the
// welcome window, start again and open the project from the recent list: the clip is there, at the
// same times.
#include "data/project_test_support.h"
#include "fixtures/media_fixtures.h"

#include "data/VEMediaHelper.h"
#include "data/ZVLanguageManager.h"
#include "data/ZVProjectManager.h"
#include "kit/ZVGraphicButton.h"
#include "kit/ZVLabel.h"
#include "library/MaterialServerLauncher.h"
#include "library/SourceLocalView.h"
#include "library/SourceMainView.h"
#include "library/SourceMaterialEnum.h"
#include "library/SourceMaterialItem.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "preview/ZVEnginePreviewView.h"
#include "preview/ZVVideoMainView.h"
#include "preview/ZVVideoToolView.h"
#include "shell/AppDelegate.h"
#include "shell/HomeViewController.h"
#include "shell/MainTitleView.h"
#include "shell/MainWindowController.h"
#include "shell/WelcomeViewController.h"
#include "shell/WelcomeWindowController.h"
#include "support/test_paths.h"
#include "timeline/ZVTrackContent.h"
#include "timeline/ZVTrackMaterialView.h"
#include "timelineviews/BottomToolView.h"
#include "timelineviews/ZVBottomMainView.h"
#include "timelineviews/ZVTrackMainView.h"

#include <QAction>
#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace N = zv::Notification;

namespace {

auto* const kTree = ::testing::AddGlobalTestEnvironment(new projtest::PrivateTree);

bool waitFor(const std::function<bool()>& done, int timeoutMs = 10000) {
    return zv::Dispatch::runMainLoopUntil(done, timeoutMs);
}

struct ClipTimes {
    double origin, left, right;
};

std::vector<ClipTimes> mainTrackTimes(HomeViewController* home) {
    std::vector<ClipTimes> out;
    ZVTrackContent* track = home->bottomMainView()->trackMainView()->contentView();
    for (const ZVTrackMaterialView* cell : track->materialViewDic()->value(QStringLiteral("0"))) {
        const auto m = cell->materialModel();
        out.push_back({m->mediaOriginTime(), m->mediaLeftTime(), m->mediaRightTime()});
    }
    return out;
}

ZVEnginePreviewView* timelinePreview(HomeViewController* home) {
    for (ZVEnginePreviewView* view : home->videoMainView()->findChildren<ZVEnginePreviewView*>()) {
        if (view->isVisible()) {
            return view;
        }
    }
    return nullptr;
}

// The preview shows the generated clip's green picture.
bool showsClip(HomeViewController* home) {
    ZVEnginePreviewView* view = timelinePreview(home);
    if (!view || view->currentFrame().isNull()) {
        return false;
    }
    const QImage frame = view->currentFrame();
    const QColor c = frame.pixelColor(frame.width() / 2, frame.height() / 2);
    return c.green() > 120 && c.red() < 90 && c.blue() < 120;
}

void grab(QWidget* w, const char* name) {
    w->grab().save(zvtest::screenshotPath(QLatin1String(name)));
}

TEST(Editor, CreateEditPlayAutosaveQuitAndReopen) {
    const std::string clipPath = projtest::PrivateTree::root().file("journey.mp4");
    zvtest::VideoSpec spec;
    spec.color = "0x30A050";
    spec.seconds = 3;
    spec.toneHz = 330;
    ASSERT_TRUE(zvtest::makeColorVideo(clipPath, spec));

    AppDelegate::registerServices();
    ZVLanguageManager::sharedManager().setCurrentLanguageType(ZVLanguageTypeEnglish);
    auto app = std::make_unique<AppDelegate>();

    // Start: the welcome window comes up key.
    app->applicationWillFinishLaunching();
    app->applicationDidFinishLaunching();
    ASSERT_TRUE(QTest::qWaitForWindowActive(app->welcomeWindow()));

    // Create a 16:9 project with the welcome window's own button.
    WelcomeViewController* welcome = app->welcomeView();
    ASSERT_EQ(welcome->mainMenuIndex(), int(AspectRationType16_9));
    QTest::mouseClick(welcome->createButton(), Qt::LeftButton, {}, welcome->createButton()->rect().center());
    ASSERT_NE(app->mainWC(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(app->mainWC()));
    HomeViewController* home = app->homeVC();
    EXPECT_FALSE(app->welcomeWindow()->isVisible());
    EXPECT_EQ(ZVProjectManager::sharedManager().aspectRationString(), QStringLiteral("16:9"));

    // Import the clip and a folder (a picture and a tone) through the local media panel's drop
    // target, as a drop from the file manager does: the import window runs and closes.
    SourceLocalView* local = home->sourceMainView()->tabView()->videoTabView()->localView();
    const QString clipFile = QString::fromStdString(clipPath);
    const QString folder = QString::fromStdString(projtest::PrivateTree::root().file("imports"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(zvtest::makeColorImage((folder + "/still.png").toStdString(), "red", 320, 180));
    ASSERT_TRUE(zvtest::makeTone((folder + "/hum.wav").toStdString(), 220, 1.0));
    local->dragDropView(nullptr, {clipFile, folder});
    // A window system hands the focus back to the main window when the import window closes; the
    // offscreen platform does not, and the toolbar acts only in the key window.
    app->mainWC()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(app->mainWC()));
    QStringList imported;
    ZVTrackMaterialModelPtr clipEntry;
    for (const ZVTrackMaterialModelPtr& r : local->allLocalDataArray()) {
        imported.push_back(r->name());
        if (r->filePath() == clipFile) {
            clipEntry = r;
        }
    }
    imported.sort();
    EXPECT_EQ(imported, (QStringList{"hum.wav", "journey.mp4", "still.png"}));
    ASSERT_NE(clipEntry, nullptr);
    EXPECT_NEAR(clipEntry->mediaTotalTime(), 3.0, 0.1);

    // Drag the clip's tile onto the main track: the payload the tile puts on the drag, over the
    // main row of the timeline.
    ZVTrackContent* content = home->bottomMainView()->trackMainView()->contentView();
    const auto rowOfType = [&content](quint64 type) -> qint64 {
        for (qint64 i = 0; i < content->dataSourceArray().size(); ++i) {
            if (content->dataSourceArray()[i].trackType() == type) {
                return i;
            }
        }
        return -1;
    };
    {
        QMimeData drag;
        drag.setData(QString::fromLatin1(ZVTrackMaterialModel::kDragMimeType),
                     SourceMaterialItem::dragPayload(*clipEntry));
        const qint64 mainRow = rowOfType(TrackTypeMain);
        ASSERT_GE(mainRow, 0);
        const QRectF row = content->contentItemArray()[mainRow]->frame();
        const QPointF at(10, row.y() + row.height() / 2);
        // The drag's steps go where the window system would send them: to the widget under the
        // pointer, from which they travel up to the first one that takes drops.
        QWidget* under = content->childAt(at.toPoint());
        ASSERT_NE(under, nullptr);
        const QPoint local = under->mapFrom(content, at.toPoint());
        QDragEnterEvent enter(local, Qt::CopyAction, &drag, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(under, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDragMoveEvent move(local, Qt::CopyAction, &drag, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(under, &move);
        ASSERT_TRUE(move.isAccepted());
        QDropEvent drop(QPointF(local), Qt::CopyAction, &drag, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(under, &drop);
        ASSERT_TRUE(drop.isAccepted());
    }
    std::vector<ClipTimes> before = mainTrackTimes(home);
    ASSERT_EQ(before.size(), 1u);
    EXPECT_NEAR(before[0].right - before[0].left, 3.0, 0.1);
    EXPECT_EQ(content->materialViewsOfTrack(rowOfType(TrackTypeMain)).front()->materialModel()->filePath(), clipFile);

    // The preview shows the clip's picture at the playhead.
    EXPECT_TRUE(waitFor([&] { return showsClip(home); }));

    // Split the clip with the toolbar at a click on it, then take the split back with undo.
    {
        ZVTrackMainView* track = home->bottomMainView()->trackMainView();
        ZVTrackMaterialView* cell = track->contentView()->materialViewDic()->value(QStringLiteral("0")).front();
        BottomToolView* tools = home->bottomMainView()->toolView();
        QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(cell->width() / 2, cell->height() / 2));
        track->setSeekTime(1.5);
        QTest::mouseClick(tools->segmentationButton(), Qt::LeftButton);
        EXPECT_EQ(mainTrackTimes(home).size(), 2u);
        QTest::mouseClick(tools->undoButton(), Qt::LeftButton);
        const std::vector<ClipTimes> undone = mainTrackTimes(home);
        ASSERT_EQ(undone.size(), 1u);
        EXPECT_NEAR(undone[0].right, before[0].right, 1e-6);
        // Stop brings the playhead back to the start for the play below.
        zv::NotificationCenter::defaultCenter().postNotification(N::MenuStopNotification);
    }

    // Play one second from the menu: pictures reach the preview and the clock moves.
    ZVEnginePreviewView* preview = nullptr;
    ASSERT_TRUE(waitFor([&] { return (preview = timelinePreview(home)) != nullptr; }));
    const int framesBefore = preview->frameCount();
    ZVVideoToolView* bar = home->videoMainView()->toolView();
    app->menuItem(QStringLiteral("Menu_PlayPause"))->trigger();
    QElapsedTimer played;
    played.start();
    // A second of playing (a loaded or sanitized machine may take a while to start).
    EXPECT_TRUE(waitFor([&] { return bar->seekTime() >= 1.0 && preview->frameCount() - framesBefore > 10; }, 15000))
        << bar->seekTime() << " s, " << preview->frameCount() - framesBefore << " frames";
    app->menuItem(QStringLiteral("Menu_PlayPause"))->trigger();
    EXPECT_LT(bar->seekTime(), played.elapsed() / 1000.0 + 0.5);
    // Paused, each frame step (back, back, on) shows the picture at its new time: the frame the
    // graph places that time on, the nearest one.
    for (YZButton* step : {bar->previousFrameButton(), bar->previousFrameButton(), bar->nextFrameButton()}) {
        const double from = bar->seekTime();
        QTest::mouseClick(step, Qt::LeftButton);
        ASSERT_NE(bar->seekTime(), from);
        const int64_t at = std::llround(bar->seekTime() * 1e6);
        auto showsStep = [&] {
            const int64_t pts = preview->currentPts();
            return std::llabs(at - pts) <= 20000 && showsClip(home);
        };
        EXPECT_TRUE(waitFor(showsStep)) << "at " << at << " us, shown " << preview->currentPts();
    }
    grab(app->mainWC(), "shell-e2e-main.png");

    // The autosave's next tick writes the project and says so in the title bar.
    ZVLabel* saved = home->titleView()->saveDraftLabel();
    saved->setStringValue(QStringLiteral("  "));
    ASSERT_TRUE(waitFor([&] { return saved->stringValue().startsWith(QStringLiteral("Autosaved")); },
                        HomeViewController::kDraftInterval + 2000));
    const QString projectFile = ZVProjectManager::sharedManager().projectFile();
    ASSERT_FALSE(projectFile.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(projectFile));
    grab(home->titleView(), "shell-e2e-title.png");

    // Quit the main window: back to the welcome window.
    app->mainWC()->close();
    ASSERT_TRUE(QTest::qWaitForWindowActive(app->welcomeWindow()));

    // Start again and open the project from the recent list.
    app.reset();
    app = std::make_unique<AppDelegate>();
    app->applicationWillFinishLaunching();
    app->applicationDidFinishLaunching();
    ASSERT_TRUE(QTest::qWaitForWindowActive(app->welcomeWindow()));
    welcome = app->welcomeView();
    ASSERT_FALSE(welcome->items().empty());
    // A new project's every save takes a fresh time-stamped name in the same folder (the previous
    // one goes once the new one is written): the recent list names the last.
    const QString reopened = welcome->searchSourceArray().front().projectPath;
    EXPECT_EQ(QFileInfo(reopened).absolutePath(), QFileInfo(projectFile).absolutePath());
    ASSERT_TRUE(QFileInfo::exists(reopened));
    WelcomeCollectionItem* recent = welcome->items().front();
    QTest::mouseClick(recent, Qt::LeftButton, {}, recent->rect().center());
    ASSERT_NE(app->homeVC(), nullptr);
    ASSERT_TRUE(waitFor([&] { return app->homeVC()->isOpenedFile(); }, 10000));
    home = app->homeVC();
    EXPECT_EQ(ZVProjectManager::sharedManager().projectFile(), reopened);
    const std::vector<ClipTimes> after = mainTrackTimes(home);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_NEAR(after[0].origin, before[0].origin, 1e-6);
    EXPECT_NEAR(after[0].left, before[0].left, 1e-6);
    EXPECT_NEAR(after[0].right, before[0].right, 1e-6);
    // The reopened project shows its picture without being played.
    EXPECT_TRUE(waitFor([&] { return showsClip(home); }));

    // A sticker of the built-in catalogue and a song of the material server (a local process
    // over a generated song) through their tiles: each lands on its own row.
    content = home->bottomMainView()->trackMainView()->contentView();
    {
        zvtest::TempDir serverRoot;
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(serverRoot.file("files"))));
        ASSERT_TRUE(zvtest::makeTone(serverRoot.file("files/lullaby.mp3"), 440, 2.0));
        std::unique_ptr<QProcess> server;
        const QString address = MaterialServerLauncher::startServer(ZV_TEST_SERVER_BINARY,
                                                                    QString::fromStdString(serverRoot.path()), server);
        ASSERT_FALSE(address.isEmpty());
        SourceMaterialItem tile;
        auto sticker = std::make_shared<MaterialItemModel>();
        sticker->materialType = LibraryMaterialSticker;
        sticker->categoryName = QStringLiteral("sticker");
        sticker->name = QStringLiteral("star_spin");
        sticker->update_time = QStringLiteral("1");
        tile.setItemModel(sticker);
        ASSERT_TRUE(tile.isDowned());
        tile.addImageInPIP();
        auto song = std::make_shared<MaterialItemModel>();
        song->materialType = LibraryMaterialMusic;
        song->categoryName = QStringLiteral("cloud_music");
        song->name = QStringLiteral("lullaby");
        song->update_time = QStringLiteral("1");
        song->file_package = address + QStringLiteral("/files/lullaby.mp3");
        tile.setItemModel(song);
        QSignalSpy downloaded(&tile, &SourceMaterialItem::downloadFinished);
        tile.downPackage(song);
        ASSERT_TRUE(downloaded.wait(15000));
        ASSERT_TRUE(downloaded.at(0).at(0).toBool());
        tile.setItemModel(song);
        ASSERT_TRUE(tile.isDowned());
        tile.addImageViewAction();

        const auto onlyCellOf = [&](quint64 trackType) -> ZVTrackMaterialModelPtr {
            const qint64 row = rowOfType(trackType);
            if (row < 0 || content->materialViewsOfTrack(row).size() != 1) {
                return nullptr;
            }
            return content->materialViewsOfTrack(row).front()->materialModel();
        };
        const ZVTrackMaterialModelPtr pip = onlyCellOf(TrackTypePIP);
        ASSERT_NE(pip, nullptr);
        EXPECT_EQ(pip->materialType(), quint64(MaterialTypePIPSticker));
        EXPECT_TRUE(pip->filePath().contains(QStringLiteral("star_spin")));
        const ZVTrackMaterialModelPtr music = onlyCellOf(TrackTypeAudio);
        ASSERT_NE(music, nullptr);
        EXPECT_EQ(music->materialType(), quint64(MaterialTypeMusic));
        EXPECT_TRUE(music->filePath().endsWith(QStringLiteral("lullaby.mp3")));
        EXPECT_NEAR(music->mediaTotalTime(), 2.0, 0.2);
        EXPECT_EQ(mainTrackTimes(home).size(), 1u) << "neither landed on the main track";
        server.reset();
    }

    // Switch the language from the Help menu: the menu bar and the title bar follow.
    app->menuItem(QStringLiteral("Menu_Chinese"))->trigger();
    QMenu* file = app->menuItem(QStringLiteral("Menu_File"))->menu();
    EXPECT_EQ(app->mainWC()->menuBar()->actions().first()->text(), QStringLiteral("文件"));
    EXPECT_TRUE(home->titleView()->saveDraftLabel()->stringValue().startsWith(QStringLiteral("已自动保存")));
    waitFor([] { return false; }, 200); // the menu bar lays its new titles out
    grab(app->mainWC(), "shell-e2e-main-zh.png");
    file->popup(app->mainWC()->mapToGlobal(QPoint(0, 30)));
    grab(file, "shell-e2e-menu-file-zh.png");
    file->hide();
    app->menuItem(QStringLiteral("Menu_English"))->trigger();
    EXPECT_EQ(file->title(), QStringLiteral("File"));
    file->popup(app->mainWC()->mapToGlobal(QPoint(0, 30)));
    grab(file, "shell-e2e-menu-file-en.png");
    file->hide();
    app->mainWC()->close();
    app.reset();
}

} // namespace
