/*
 * Exercises a panel that joins a ruler, a header column and the scrolling timeline rows, and
 * checks that an action on one leaves the others in step. The fixture builds a fresh panel for
 * each test and records two streams, the owner's delegate calls and the posted notifications,
 * which are compared as ordered lists. Adding a clip clicks and seeks by itself, so clear()
 * usually comes just before the action under test. The playhead is held by the panel, the ruler,
 * the rows and the shared preview video, hence the repeated seekTime checks.
 */
#include "timelineviews/ZVTrackMainView.h"

#include "data/VEMediaHelper.h"
#include "data/VEVirualVideo.h"
#include "data/ZVEditViewManager.h"
#include "data/ZVLanguageManager.h"
#include "data/ZVProjectManager.h"
#include "data/ZVSubtitleBaseModel.h"
#include "fixtures/media_fixtures.h"
#include "kit/YZButton.h"
#include "kit/ZVLabel.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "support/test_paths.h"
#include "timeline/ZVTrackGeometry.h"
#include "timeline/ZVTrackMaterialView.h"
#include "timeline/ZVTrackContentMenu.h"
#include "timeline/ZVTrackScrollView.h"
#include "timeline/ZVTrackUndoManager.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

namespace N = zv::Notification;
namespace K = zv::NotificationKey;

// Holds copies of the name and the user info, so both can be examined after the delivery is over.
struct Posted {
    QString name;
    QVariantMap info;
};

// Each callback appends one word, so a single list comparison checks which calls came and in what
// order.
struct PanelDelegate : ZVTrackMainViewDelegate {
    QStringList calls;
    void trackMainViewClickedOnMaterial(ZVTrackMainView*, ZVTrackMaterialView*) override { calls << "material"; }
    void trackMainViewClickedOnTransition(ZVTrackMainView*, ZVTrackMaterialView*) override { calls << "transition"; }
    void trackMainViewClickedOnZoomView(ZVTrackMainView*, ZVTrackMaterialView*) override { calls << "zoom"; }
    void trackMainViewZoomMaterialView(ZVTrackMainView*, ZVTrackMaterialView*) override { calls << "zoomTool"; }
    void trackMainViewClickedOnBlank(ZVTrackMainView*) override { calls << "blank"; }
    void trackMainViewSelectAll(ZVTrackMainView*) override { calls << "all"; }
};

class TrackMainView : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The folder is a function static, so the files
    // outlive the single tests, and dir merely points at it.
    static void SetUpTestSuite() {
        static zvtest::TempDir folder;
        dir = &folder;
        ASSERT_TRUE(zvtest::makeColorImage(dir->file("blue.png"), "blue", 64, 48));
        zvtest::VideoSpec spec;
        spec.width = 64;
        spec.height = 48;
        spec.seconds = 6;
        ASSERT_TRUE(zvtest::makeColorVideo(dir->file("green.mp4"), spec));
    }
    void SetUp() override {
        ZVEditViewManager::sharedManager().setEditViewShowType(EditViewShowTypeNone);
        // When SetUp is run a second time on the same fixture, the new panel is built before the
        // assignment deletes the old one, so two panels exist for a moment.
        panel = std::make_unique<ZVTrackMainView>();
        panel->setMDelegate(&delegate);
        panel->resize(1000, 300);
        // One observer records notifications of different names in the order it hears them. It is
        // added after the panel is built, so anything posted during construction is not in the
        // list. The lambda captures this, which ties its life to the fixture.
        zv::NotificationCenter::defaultCenter().addObserver(this, QString(), [this](const zv::NotificationEvent& e) {
            posted.push_back({e.name, e.userInfo});
        });
    }
    void TearDown() override {
        // The observer was registered under this as its key and writes to posted; left in place,
        // it would be called after the fixture is gone.
        zv::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
        ZVEditViewManager::sharedManager().setEditViewShowType(EditViewShowTypeNone);
    }

    // Reads a real file and then overrides the kind, so the same blue picture can serve as a
    // photo, a title or a text clip. The range 0 to seconds is source time: 4 seconds at speed 2
    // take up 2 on the timeline. The model must carry a media object because the speed is set on
    // it; clips without one are built by hand in the tests.
    static ZVTrackMaterialModelPtr media(const char* name, quint64 kind, double seconds, double speed = 1) {
        ZVTrackMaterialModelPtr m = VEMediaHelper::getLocalMediaInfo(QString::fromStdString(dir->file(name)));
        m->setMaterialType(kind);
        m->setMediaLeftTime(0);
        m->setMediaRightTime(seconds);
        m->media()->setVideoSpeed(speed);
        return m;
    }
    // The time is a request: the main track packs its clips from 0, so a title clip added at 2
    // starts at 0. The real start is in the model's mediaOriginTime. A failed add is reported here
    // but does not stop the test, so the caller can still get a null cell.
    ZVTrackMaterialView* add(const ZVTrackMaterialModelPtr& m, double at) {
        panel->contentView()->setSeekTime(at);
        ZVTrackMaterialView* cell = panel->contentView()->addMaterialViewWithSeekTime(m, at);
        EXPECT_NE(cell, nullptr);
        return cell;
    }
    // Leaves out undo state and slider updates, so the expected lists hold only the posts a rule
    // is about. last() still finds the names skipped here.
    QStringList names() const {
        QStringList out;
        for (const auto& p : posted)
            if (p.name != N::UndoRedoStateChangedNotification && p.name != N::timelineSlider)
                out << p.name;
        return out;
    }
    // Searches from the newest post backwards. The pointer leads into the vector, so it holds only
    // until another post is recorded or the list is cleared.
    const Posted* last(const QString& name) const {
        for (auto it = posted.rbegin(); it != posted.rend(); ++it)
            if (it->name == name)
                return &*it;
        return nullptr;
    }
    // Forgets what adding clips told and set (adds report their own clicks and seeks).
    void clear() {
        posted.clear();
        delegate.calls.clear();
        panel->setCurrentSelectedView(nullptr);
    }

    static zvtest::TempDir* dir;
    std::unique_ptr<ZVTrackMainView> panel;
    PanelDelegate delegate;
    std::vector<Posted> posted;
};
zvtest::TempDir* TrackMainView::dir = nullptr;

TEST_F(TrackMainView, GeometryAndScale) {
    panel->setFrame(QRectF(0, 0, 600, 200));
    // The header column takes 90 points of width and the ruler 30 of height; the rows get the
    // rest, 600 - 90 = 510 by 200 - 30 = 170.
    EXPECT_EQ(panel->rulerView()->geometry(), QRect(90, 0, 510, 30));
    EXPECT_EQ(panel->categoryView()->geometry(), QRect(0, 30, 90, 170));
    EXPECT_EQ(panel->contentView()->geometry(), QRect(90, 30, 510, 170));
    EXPECT_EQ(panel->manageButton()->geometry(), QRect(0, 0, 90, 30));

    // The scale is held between 1 and 240 points per second: 0.5 becomes 1, 500 becomes 240 and
    // 120 passes unchanged. The limited value has to reach the ruler and the rows, or the same
    // second would stand at a different x in each.
    for (auto [asked, stored] : {std::pair{0.5, 1.0}, {500.0, 240.0}, {120.0, 120.0}}) {
        panel->setSecondWidth(asked);
        EXPECT_DOUBLE_EQ(panel->secondWidth(), stored);
        EXPECT_DOUBLE_EQ(panel->rulerView()->secondWidth(), stored);
        EXPECT_DOUBLE_EQ(panel->contentView()->secondWidth(), stored);
    }
    // The header column and the content start with the same five rows.
    EXPECT_EQ(panel->categoryView()->dataSourceArray(), panel->contentView()->dataSourceArray());
    EXPECT_EQ(panel->categoryView()->itemArray().size(), 5);
}

TEST_F(TrackMainView, AddTrackMenuAndLanguage) {
    ZVLanguageManager::sharedManager().switchLanguageAndNotify(ZVLanguageTypeEnglish);
    NSTrackMenuView* menu = panel->menuView();
    ASSERT_EQ(menu->itemArray().size(), 6);
    EXPECT_EQ(menu->height(), 217);
    EXPECT_EQ(menu->itemArray()[0]->titleLabel()->stringValue(), "Add picture-in-picture track");

    // The corner button opens the menu below it; a picture-in-picture track then joins both the
    // header column and the rows, beside the first one.
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    QTest::mouseClick(panel->manageButton(), Qt::LeftButton);
    ASSERT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->geometry(), QRect(60, 8, menu->width(), 217));
    QTest::mouseClick(menu->itemArray()[0], Qt::LeftButton);
    EXPECT_FALSE(menu->isVisible());
    // The two lists are kept separately, so a new track must go in at the same index in both;
    // otherwise headers would stand beside the wrong rows.
    QList<quint64> headerTypes, rowTypes;
    for (const auto& r : panel->categoryView()->dataSourceArray())
        headerTypes << r.trackType();
    for (const auto& r : panel->contentView()->dataSourceArray())
        rowTypes << r.trackType();
    EXPECT_EQ(headerTypes, (QList<quint64>{0, 1, 1, 3, 6, 7}));
    EXPECT_EQ(rowTypes, headerTypes);
    // Index 2 is the new row, placed behind the first of its type and therefore numbered 2.
    EXPECT_EQ(panel->categoryView()->itemArray()[2]->numberLable()->stringValue(), "2");

    // The separator is no entry: a click there changes nothing.
    QTest::mouseClick(panel->manageButton(), Qt::LeftButton);
    QTest::mouseClick(menu->contentView(), Qt::LeftButton, {}, QPoint(80, 176));
    // Five starting rows and the one added above make 6, so an entry triggered by mistake would
    // show in this count.
    EXPECT_EQ(panel->contentView()->dataSourceArray().size(), 6);

    EXPECT_EQ(panel->manageButton()->toolTip(), "Add a track or remove empty tracks") << "the + says what it does";
    ZVLanguageManager::sharedManager().switchLanguageAndNotify(ZVLanguageTypeChinese);
    EXPECT_EQ(menu->itemArray().size(), 6) << "the rebuilt menu keeps no stale rows";
    EXPECT_EQ(menu->itemArray()[0]->titleLabel()->stringValue(), "添加画中画轨道");
    EXPECT_EQ(panel->manageButton()->toolTip(), "添加轨道或删除空轨道");
    // Switching back shows that the menu can be rebuilt more than once, and it leaves the shared
    // language manager on English.
    ZVLanguageManager::sharedManager().switchLanguageAndNotify(ZVLanguageTypeEnglish);
    EXPECT_EQ(menu->itemArray()[0]->titleLabel()->stringValue(), "Add picture-in-picture track");
    EXPECT_EQ(panel->manageButton()->toolTip(), "Add a track or remove empty tracks");
}

// Every title of the add-track menu shows whole, in both languages, and the menu keeps one width
// through a language switch ("Add picture-in-…" was cut at the Part's 176 points).
TEST_F(TrackMainView, AddTrackMenuTitlesShowWhole) {
    NSTrackMenuView* menu = panel->menuView();
    int width = -1;
    // English comes twice, so the way back from Chinese is compared as well; the starting width of
    // -1 skips the comparison on the first pass.
    for (auto language : {ZVLanguageTypeEnglish, ZVLanguageTypeChinese, ZVLanguageTypeEnglish}) {
        ZVLanguageManager::sharedManager().switchLanguageAndNotify(language);
        ASSERT_EQ(menu->itemArray().size(), 6);
        EXPECT_GE(menu->width(), 176);
        if (width >= 0) {
            EXPECT_EQ(menu->width(), width) << "the width changes with the language";
        }
        width = menu->width();
        for (ZVTrackMenuItem* row : menu->itemArray()) {
            const QString title = row->titleLabel()->stringValue();
            // A single line equal to the title means the text was neither wrapped nor shortened.
            EXPECT_EQ(row->titleLabel()->displayedLines(), QStringList{title}) << title.toStdString() << " is cut";
            // The mask drops the vertical bits of the alignment, so only the horizontal part is
            // compared.
            EXPECT_EQ(row->titleLabel()->qtHorizontalAlignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft)
                << title.toStdString() << " does not start at the row's icon";
            EXPECT_EQ(row->width(), menu->width() - 6);
        }
    }
}

TEST_F(TrackMainView, RulerHeadersAndRowsScrollTogether) {
    panel->resize(700, 160);
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    panel->setSecondWidth(100);
    // Both scroll bars need a range: the extra rows make the content taller than the 160-point
    // panel, and the clip of 30 seconds at 100 points per second is 3000 points wide.
    for (int i = 0; i < 3; ++i)
        panel->contentView()->addContent(ZVTrackCategoryModel(TrackTypeAudio));
    add(media("blue.png", MaterialTypePhoto, 30), 0);
    ZVTrackScrollView* rows = panel->contentView()->scrollView();
    ASSERT_GT(rows->verticalScrollBar()->maximum(), 0);

    rows->verticalScrollBar()->setValue(60);
    rows->horizontalScrollBar()->setValue(400);
    EXPECT_EQ(panel->categoryView()->scrollView()->verticalScrollBar()->value(), 60);
    EXPECT_DOUBLE_EQ(panel->rulerView()->offsetX(), 400);

    // The wheel over the rows, down to their very end and back: the headers follow every step (the
    // rows' view is shorter by its horizontal scroll bar, so it scrolls further than the headers'
    // own content would).
    QScrollBar* headers = panel->categoryView()->scrollView()->verticalScrollBar();
    // A positive count turns the wheel up and a negative one down, one notch being 120. The
    // position is the centre of the viewport, given in local and in global coordinates as a real
    // event would have it.
    auto wheel = [&](int notches) {
        const QPointF at = rows->viewport()->rect().center();
        QWheelEvent e(at, rows->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(rows->viewport(), &e);
    };
    // The limit of 40 steps keeps a view that never reaches its end from looping forever; the
    // expectation after the loop then fails instead.
    for (int step = 0; step < 40 && rows->verticalScrollBar()->value() < rows->verticalScrollBar()->maximum(); ++step) {
        wheel(-1);
        EXPECT_EQ(headers->value(), rows->verticalScrollBar()->value()) << "down, step " << step;
    }
    EXPECT_EQ(rows->verticalScrollBar()->value(), rows->verticalScrollBar()->maximum()) << "the rows went back up";
    // At the maximum the rows cannot move any more, so the headers must not run on by themselves.
    wheel(-1);
    EXPECT_EQ(headers->value(), rows->verticalScrollBar()->value()) << "past the end";
    wheel(1);
    EXPECT_EQ(headers->value(), rows->verticalScrollBar()->value()) << "up";

    // Scrolling the headers moves the rows; the ruler's redraw keeps the rows under the playhead.
    panel->categoryView()->scrollToY(20);
    EXPECT_EQ(rows->verticalScrollBar()->value(), 20);
    panel->setSeekTime(5);
    panel->rulerView()->setOffsetX(100);
    // The rows are moved while the ruler paints, so setting the offset is not enough. repaint()
    // paints at once, where update() would wait for the event loop.
    panel->rulerView()->repaint();
    EXPECT_EQ(rows->horizontalScrollBar()->value(), 100);
    EXPECT_DOUBLE_EQ(panel->contentView()->scrollOffsetX(), 100);

    // Zooming in keeps the playhead under the marker (x = 400): the rows scroll to 5 × 200 − 400.
    ASSERT_DOUBLE_EQ(panel->rulerView()->seekShowX(), 400);
    panel->setSecondWidth(200);
    panel->rulerView()->repaint();
    EXPECT_DOUBLE_EQ(panel->rulerView()->seekShowX(), 400);
    EXPECT_EQ(rows->horizontalScrollBar()->value(), 600);
}

TEST_F(TrackMainView, LoadingAProject) {
    // The flag is raised before each load so that its lowering can be seen: loading a project must
    // not leave it marked as changed.
    ZVProjectManager::sharedManager().setIsProjectChanged(true);
    // An empty row list falls back to the initial rows; the panel does not end up without tracks.
    panel->refreshUIWithCategoryArray({}, {});
    EXPECT_EQ(panel->categoryView()->dataSourceArray(), ZVTrackMainView::initialRows());
    EXPECT_EQ(panel->contentView()->dataSourceArray(), ZVTrackMainView::initialRows());
    EXPECT_FALSE(ZVProjectManager::sharedManager().isProjectChanged());

    const QList<ZVTrackCategoryModel> rows{ZVTrackCategoryModel(0), ZVTrackCategoryModel(6), ZVTrackCategoryModel(6)};
    ZVProjectManager::sharedManager().setIsProjectChanged(true);
    panel->refreshUIWithCategoryArray(rows, {});
    EXPECT_EQ(panel->categoryView()->dataSourceArray(), rows);
    EXPECT_EQ(panel->contentView()->dataSourceArray(), rows);
    EXPECT_FALSE(ZVProjectManager::sharedManager().isProjectChanged());
}

TEST_F(TrackMainView, SelectionIsReportedToTheOwner) {
    ZVTrackMaterialView* cell = add(media("blue.png", MaterialTypePhoto, 3), 0);
    clear();
    panel->updateBottomToolStatus(nullptr);
    panel->updateBottomToolStatus(cell);
    // Index 0 is a real segment and not a sign for none: the report changes from material to zoom.
    cell->setZoomSelectedIndex(0);
    panel->updateBottomToolStatus(cell);
    cell->setTransitionSelected(true); // a transition wins over a zoom segment
    panel->updateBottomToolStatus(cell);
    EXPECT_EQ(delegate.calls, (QStringList{"blank", "material", "zoom", "transition"}));
}

// Clicks on clips by the open panel and the clip's kind: where the playhead goes, what is posted.
TEST_F(TrackMainView, ClickRulesByPanelAndKind) {
    struct Case {
        const char* what;
        quint64 panel;
        quint64 kind; // of a 3-s clip placed at 2 s on its row
        double playhead;
        // Where a rule moves the playhead into the clip, it lands 0.05 s after the start: 2.05 for
        // a clip at 2, and 0.05 for a title clip packed to 0. With the crop panel the clip from 2
        // to 5 shows the limit: 4.97 jumps to 2.05, while 3 stays.
        double expectedPlayhead;
        QStringList expectedPosts;
        bool cropBoxCell; // currentSelectedView is the clicked cell afterwards
    };
    const QStringList clicked{N::TrackMaterialClicked};
    const std::vector<Case> cases = {
        {"clip editor: into the clip even from inside",
         EditViewShowTypeEdit,
         MaterialTypePIPPhoto,
         3,
         2.05,
         {N::videoConfigView, N::TrackMaterialClicked, N::TrackMaterialShowCropBox},
         true},
        {"crop panel in the clip's last 0.03 s",
         EditViewShowTypeTailor,
         MaterialTypePIPPhoto,
         4.97,
         2.05,
         {N::TailorViewShowNotification},
         false},
        {"crop panel inside the clip stays",
         EditViewShowTypeTailor,
         MaterialTypePIPPhoto,
         3,
         3,
         {N::TailorViewShowNotification},
         false},
        {"mosaic panel with a text clip",
         EditViewShowTypeMosaic,
         MaterialTypeText,
         0.5,
         2.05,
         {N::ShowTextSetsNotification, N::TrackMaterialClicked, N::TrackMaterialHiddenCropBox},
         true},
        {"zoom panel: only the playhead", EditViewShowTypeZoom, MaterialTypePIPPhoto, 1, 1, {}, false},
        {"no panel: a title clip shows its box",
         EditViewShowTypeNone,
         MaterialTypeTitle,
         0.7,
         0.7,
         {N::TrackMaterialClicked, N::TrackMaterialShowCropBox},
         true},
        {"clip editor: a title clip opens the text panel",
         EditViewShowTypeEdit,
         MaterialTypeTitle,
         0.7,
         0.05,
         {N::ShowTextSetsNotification, N::TrackMaterialClicked, N::TrackMaterialHiddenCropBox},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a fresh panel and no open tool, so the fixture's own steps are run again
        // by hand. They stay paired, because the framework's final TearDown matches the last SetUp
        // here.
        TearDown();
        SetUp();
        const bool mainTrack = c.kind == MaterialTypeTitle; // packed from 0
        ZVTrackMaterialModelPtr m = media("blue.png", c.kind, 3);
        if (c.kind == MaterialTypeText || mainTrack) // text clips show their box through a caption piece
            m->setSubtitleArray({std::make_shared<ZVSubtitleTextModel>()});
        ZVTrackMaterialView* cell = add(m, 2);
        const double origin = cell->materialModel()->mediaOriginTime();
        // The expected times in the table are absolute, so they mean something only if the clip
        // starts where the table assumes.
        ASSERT_DOUBLE_EQ(origin, mainTrack ? 0 : 2);
        // The cases that expect a crop box need a clip with a picture or a caption piece, so this
        // is settled before the click.
        ASSERT_TRUE(cell->materialModel()->media()->hMedia() || !cell->materialModel()->subtitleArray().empty());
        // The tool and the playhead are set after the clip is added, because adding clicks and
        // seeks by itself. The clear() that follows drops what these steps recorded.
        ZVEditViewManager::sharedManager().setEditViewShowType(c.panel);
        panel->contentView()->setSeekTime(c.playhead);
        clear();
        panel->contentView()->clickedOnMaterialView(cell);
        EXPECT_EQ(delegate.calls, QStringList{"material"});
        // The panel, the ruler and the rows each answer for their own playhead, so a click that
        // moved only one of them fails here.
        EXPECT_NEAR(panel->seekTime(), c.expectedPlayhead, 1e-9);
        EXPECT_NEAR(panel->rulerView()->seekTime(), c.expectedPlayhead, 1e-9);
        EXPECT_NEAR(panel->contentView()->seekTime(), c.expectedPlayhead, 1e-9);
        EXPECT_EQ(names(), c.expectedPosts);
        EXPECT_EQ(panel->currentSelectedView() == cell, c.cropBoxCell);
        // The crop and zoom cases do not post this, so the time it carries is checked only where
        // it was sent.
        if (const Posted* p = last(N::TrackMaterialClicked)) {
            EXPECT_NEAR(p->info.value(K::trackSeekTime).toDouble(), c.expectedPlayhead, 1e-9);
        }
    }
}

TEST_F(TrackMainView, ClipWithoutPictureHidesTheCropBox) {
    // No media object is set on this model, so there is no picture to draw a crop box around.
    auto music = std::make_shared<ZVTrackMaterialModel>();
    music->setMaterialType(MaterialTypeMusic);
    music->setMediaRightTime(2);
    music->setMediaTotalTime(2);
    ZVTrackMaterialView* cell = add(music, 0);
    panel->setCurrentSelectedView(cell);
    clear();
    panel->contentView()->clickedOnMaterialView(cell);
    EXPECT_EQ(names(), (QStringList{N::TrackMaterialClicked, N::TrackMaterialHiddenCropBox}));
    EXPECT_EQ(panel->currentSelectedView(), nullptr);
}

TEST_F(TrackMainView, TheClipsSpeedCountsInItsEnd) {
    // 4 s of source at double speed: 2 s on the timeline.
    ZVTrackMaterialView* cell = add(media("green.mp4", MaterialTypePIPVideo, 4, 2), 1);
    ASSERT_DOUBLE_EQ(cell->materialModel()->timelineEnd(), 3);
    ZVEditViewManager::sharedManager().setEditViewShowType(EditViewShowTypeTailor);
    panel->contentView()->setSeekTime(4); // past the shown end, inside the unsped length
    // The clip ends at 1 + 4 / 2 = 3, while its source length alone would end it at 1 + 4 = 5. The
    // playhead at 4 counts as outside only if the speed is taken into account, and then it moves
    // to 1 + 0.05.
    panel->contentView()->clickedOnMaterialView(cell);
    EXPECT_NEAR(panel->seekTime(), 1.05, 1e-9);

    // The ruler holds a seek to the current drag clip while the crop tool is open, so the click at
    // 0, before the clip's start, ends at the same 1.05.
    panel->contentView()->setCurrentDragView(cell);
    QTest::mouseClick(panel->rulerView(), Qt::LeftButton, {}, QPoint(0, 10)); // offset 0: 0 s
    EXPECT_NEAR(panel->seekTime(), 1.05, 1e-9);
}

TEST_F(TrackMainView, TransitionAndDoubleClickRules) {
    ZVTrackMaterialView* first = add(media("blue.png", MaterialTypePhoto, 3), 0);
    // This clip is added at 0 as well, but the main track packs its clips and it follows the first
    // one. The junction is at 3, so a second before it is 2.
    add(media("blue.png", MaterialTypePhoto, 3), 0);
    ZVEditViewManager::sharedManager().setEditViewShowType(EditViewShowTypeEdit);
    panel->contentView()->setSeekTime(5);
    clear();
    panel->contentView()->clickedOnTransition(first);
    EXPECT_EQ(delegate.calls, QStringList{"transition"});
    EXPECT_NEAR(panel->seekTime(), 2, 1e-9) << "a second before the junction";
    EXPECT_EQ(names(), (QStringList{N::videoConfigView, N::TrackMaterialClicked, N::TrackMaterialShowCropBox}));

    // A double click from outside the clip: into it, with the box at the earlier playhead.
    ZVEditViewManager::sharedManager().setEditViewShowType(EditViewShowTypeNone);
    panel->contentView()->setSeekTime(5);
    clear();
    panel->contentView()->doubleClickedOnMaterial(first);
    EXPECT_NEAR(panel->seekTime(), 0.05, 1e-9);
    EXPECT_EQ(names(), (QStringList{N::videoConfigView, N::TrackMaterialClicked, N::TrackMaterialShowCropBox}));
    EXPECT_NEAR(last(N::TrackMaterialClicked)->info.value(K::trackSeekTime).toDouble(), 0.05, 1e-9);
    EXPECT_NEAR(last(N::TrackMaterialShowCropBox)->info.value(K::trackSeekTime).toDouble(), 5, 1e-9);
}

TEST_F(TrackMainView, RulerSeeksStayInsideTheClipUnderAClipTool) {
    panel->resize(1000, 300);
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    panel->setSecondWidth(100);
    ZVTrackMaterialView* clip = add(media("blue.png", MaterialTypePIPPhoto, 4), 5);
    // Shorter than the two margins of 0.05 s together, so they overlap: start plus margin is
    // 12.05, end minus margin 12.03. A click behind the clip must land on the latter.
    ZVTrackMaterialView* tiny = add(media("blue.png", MaterialTypePIPPhoto, 0.08), 12);
    ASSERT_DOUBLE_EQ(clip->materialModel()->mediaOriginTime(), 5);
    panel->rulerView()->setOffsetX(0);
    // One of the clicks goes to 12.5 s, past the end of the last clip at 12.08, so the ruler's
    // range is set wide enough for it.
    panel->rulerView()->setMaxSeekTime(20);

    // With a clip tool open, a click is held 0.05 s inside the selected clip, which runs from 5 to
    // 9: 2 becomes 5.05 and 9.5 becomes 8.95. With no tool open, the click at 2 stays at 2
    // although a clip is selected.
    struct Case {
        quint64 panel;
        ZVTrackMaterialView* selected;
        double clickAt; // seconds at scale 100, offset 0
        double playhead;
        QString posted;
    } cases[] = {
        {EditViewShowTypeMosaic, clip, 2.0, 5.05, N::ZoomTimeLineChangedNotification},
        {EditViewShowTypeZoom, clip, 9.5, 8.95, N::ZoomTimeLineChangedNotification},
        {EditViewShowTypeTailor, tiny, 12.5, 12.08 - 0.05, N::TailorTimeLineChangedNotification},
        {EditViewShowTypeNone, clip, 2.0, 2.0, N::timelinePoint},
    };
    for (const Case& c : cases) {
        ZVEditViewManager::sharedManager().setEditViewShowType(c.panel);
        panel->contentView()->setCurrentDragView(c.selected);
        clear();
        QTest::mouseClick(panel->rulerView(), Qt::LeftButton, {}, QPoint(qRound(c.clickAt * 100), 10));
        EXPECT_NEAR(panel->seekTime(), c.playhead, 1e-9) << c.clickAt;
        EXPECT_NEAR(panel->contentView()->seekTime(), c.playhead, 1e-9);
        EXPECT_NEAR(VEMediaManager::shareVirualVideo().seekTime(), c.playhead, 1e-9);
        ASSERT_NE(last(c.posted), nullptr) << c.posted.toStdString();
        // The clip tools are told the time within the clip, not on the timeline: 5.05 - 5 = 0.05
        // in the first case.
        if (c.panel != EditViewShowTypeNone) {
            EXPECT_NEAR(last(c.posted)->info.value(K::seekTime).toDouble(),
                        c.playhead - c.selected->materialModel()->mediaOriginTime(), 1e-9);
        }
    }
    // 5.05 has no exact binary form, yet the conversion to whole microseconds must not come out
    // one short.
    EXPECT_EQ(ZVTrackGeometry::toMicroseconds(5.0 + 0.05), 5050000);
}

TEST_F(TrackMainView, PreviewSliderMovesThePanelsOwnPlayhead) {
    ZVTrackMaterialView* cell = add(media("blue.png", MaterialTypePIPPhoto, 3), 10);
    ZVEditViewManager::sharedManager().setEditViewShowType(EditViewShowTypeZoom);
    panel->setCurrentSelectedView(cell);
    // With a clip tool open, the slider's time counts from the start of the selected clip: 10 +
    // 1.5 = 11.5.
    zv::NotificationCenter::defaultCenter().postNotification(N::VideoSliderSeekChangedNotification, nullptr,
                                                             {{K::sliderSeekTime, 1.5}});
    EXPECT_DOUBLE_EQ(panel->rulerView()->seekTime(), 11.5);
    EXPECT_DOUBLE_EQ(panel->contentView()->seekTime(), 11.5);
    EXPECT_DOUBLE_EQ(panel->seekTime(), 11.5) << "a catalogue item added now lands at the shown playhead";

    // Playback: the playhead follows and the owner hears about the selection.
    ZVEditViewManager::sharedManager().setEditViewShowType(EditViewShowTypeNone);
    // With no current clip, the playback notice makes the owner hear blank. The slider's time is
    // now taken as timeline time, so 2.25 stays 2.25.
    panel->contentView()->setCurrentDragView(nullptr);
    clear();
    zv::NotificationCenter::defaultCenter().postNotification(N::VideoSliderTimerRunningNotification, nullptr,
                                                             {{K::sliderSeekTime, 2.25}});
    EXPECT_DOUBLE_EQ(panel->seekTime(), 2.25);
    EXPECT_EQ(delegate.calls, QStringList{"blank"});
}

TEST_F(TrackMainView, AClickOnThePreviewSelectsTheClip) {
    ZVTrackMaterialView* photo = add(media("blue.png", MaterialTypePIPPhoto, 3), 0);
    ZVTrackMaterialView* title = add(media("blue.png", MaterialTypeTitle, 3), 0);
    // The clip's kind decides which settings are asked for: the photo leads to the clip settings,
    // the title to the text settings.
    for (auto [cell, expected] : {std::pair{photo, N::videoConfigView}, {title, N::ShowTextSetsNotification}}) {
        clear();
        zv::NotificationCenter::defaultCenter().postNotification(N::VideoClickOnMediaNotification, nullptr,
                                                                 {{K::materialView, QVariant::fromValue(cell)}});
        EXPECT_EQ(panel->contentView()->currentDragView(), cell);
        EXPECT_EQ(cell->selected(), 1);
        // The panel answers the outer notification by posting another, which is delivered in full
        // before the outer one gets to the recorder. The inner name therefore comes first in the
        // list.
        EXPECT_EQ(names(), (QStringList{expected, N::VideoClickOnMediaNotification})) << "posted while it is delivered";
    }
}

TEST_F(TrackMainView, SelectingAClipOfAnyRowKeepsTheRedoStack) {
    panel->show();
    panel->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel.get()));
    ZVTrackUndoManager& undo = ZVTrackUndoManager::sharedManager();
    // The undo manager is shared, so records of earlier tests are dropped first; the counts below
    // would otherwise include them.
    undo.removeAllRecords();
    ZVTrackContent* content = panel->contentView();
    auto captionClip = [](quint64 kind) {
        auto m = std::make_shared<ZVTrackMaterialModel>();
        m->setMaterialType(kind);
        m->setMediaRightTime(2);
        m->setMediaTotalTime(2);
        return m;
    };
    const std::pair<const char*, ZVTrackMaterialView*> rows[] = {
        {"main track", add(media("green.mp4", MaterialTypeVideo, 3), 0)},
        {"picture-in-picture", add(media("blue.png", MaterialTypePIPPhoto, 2), 0.5)},
        {"sticker", add(media("green.mp4", MaterialTypePIPSticker, 2), 3)},
        {"text", add(captionClip(MaterialTypeText), 0.5)},
        {"subtitle", add(captionClip(MaterialTypeSubtitle), 0.5)},
    };
    // Something to redo before each way of selecting: one more clip, added and taken back.
    const auto somethingToRedo = [&] {
        add(media("blue.png", MaterialTypePhoto, 1), 0);
        undo.undoWithFinishBlock(
            [&](bool, bool, const ZVTrackUndoModelPtr& r) { content->undoActionWithModel(r); });
        ASSERT_EQ(undo.redoArray().size(), 1);
    };

    // The cell's centre in the timeline view's own coordinates.
    const auto centre = [&](ZVTrackMaterialView* cell) {
        return cell->frame().center() - QPointF(content->scrollOffsetX(), content->scrollOffsetY());
    };
    const struct {
        const char* way;
        std::function<void(ZVTrackMaterialView*)> select;
    } ways[] = {
        {"click",
         [&](ZVTrackMaterialView* cell) {
             // Press and release are at the same point, so this stays a click and does not become
             // a drag.
             content->mouseDown(centre(cell), 1);
             content->mouseUp(centre(cell));
         }},
        {"select all from the keyboard",
         [&](ZVTrackMaterialView*) {
             zv::NotificationCenter::defaultCenter().postNotification(N::MaterialSelectAllNotification);
         }},
        {"Select Track",
         [&](ZVTrackMaterialView* cell) {
             content->rightMenuRightMouseDown(content->contentView()->mapTo(content, centre(cell).toPoint()));
             ZVTrackContentMenu* menu = content->graphicMenu();
             ASSERT_TRUE(menu->isVisible());
             // The entry is found by its type, so its position and the language do not matter. The
             // entries and their widgets share one index. Separators and entries of another class
             // are passed over.
             for (qsizetype i = 0; i < menu->dataSource().size(); ++i) {
                 const auto* e = dynamic_cast<const ZVTrackContentMenuItemModel*>(menu->dataSource()[i].get());
                 if (e && !e->isSplit && e->itemType == TrackMenuItemTypeTrackSelect) {
                     QTest::mouseClick(menu->itemViews()[i], Qt::LeftButton);
                     return;
                 }
             }
             FAIL() << "no Select Track entry";
         }},
        {"click on the picture",
         [&](ZVTrackMaterialView* cell) {
             auto& center = zv::NotificationCenter::defaultCenter();
             center.postNotification(N::VideoClickOnMediaNotification, nullptr,
                                     {{K::materialView, QVariant::fromValue(cell)}});
             // The press and release land on the crop box the picture shows, moving nothing.
             if (const VEMediaPtr m = cell->materialModel()->media()) {
                 center.postNotification(N::VideoCropBoxMouseUpNotification, nullptr,
                                         {{K::media, QVariant::fromValue(m)},
                                          {K::rtShow, QVariant::fromValue(m->showRect())},
                                          {K::originRtShow, QVariant::fromValue(m->showRect())}});
             }
         }},
    };
    for (const auto& [row, cell] : rows) {
        for (const auto& w : ways) {
            SCOPED_TRACE(std::string(row) + ", " + w.way);
            ASSERT_TRUE(cell);
            // A fatal assertion inside a lambda leaves only the lambda. Passing it on here keeps
            // the selection from being tried with no redo record to lose.
            ASSERT_NO_FATAL_FAILURE(somethingToRedo());
            // The clips themselves were added as undo steps, so the count is taken just before the
            // selection and compared with itself, not with a fixed number.
            const qsizetype undos = undo.undoArray().size();
            w.select(cell);
            // One of the ways opens the context menu, so it is closed after each round and cannot
            // stand in the way of the next.
            content->graphicMenu()->hiddenMenuView();
            EXPECT_EQ(undo.redoArray().size(), 1) << "the redo stack was emptied";
            EXPECT_EQ(undo.undoArray().size(), undos) << "a selection became an undo step";
        }
    }
    undo.removeAllRecords();
}

TEST_F(TrackMainView, ContentSeekMovesEverythingAndClearsTheBox) {
    ZVTrackMaterialView* cell = add(media("blue.png", MaterialTypePIPPhoto, 3), 0);
    panel->setCurrentSelectedView(cell);
    clear();
    // Calls the delegate method directly, in place of a seek made in the rows. The panel has to
    // pass the time on to the ruler and the preview video and tell its owner that nothing is
    // selected.
    panel->trackContentSeekTimeChanged(panel->contentView(), 1.25);
    EXPECT_EQ(panel->currentSelectedView(), nullptr);
    EXPECT_DOUBLE_EQ(panel->rulerView()->seekTime(), 1.25);
    EXPECT_DOUBLE_EQ(VEMediaManager::shareVirualVideo().seekTime(), 1.25);
    EXPECT_EQ(names(), (QStringList{N::timelinePoint, N::TrackMaterialHiddenCropBox}));
    EXPECT_EQ(delegate.calls, QStringList{"blank"});

    // The timeline's length reaches the ruler and the preview.
    panel->trackContentMaxSeekTimeChanged(panel->contentView(), 7.5);
    EXPECT_DOUBLE_EQ(panel->trackTotalTime(), 7.5);
    EXPECT_DOUBLE_EQ(panel->rulerView()->maxSeekTime(), 7.5);
    // names() skips this notification, so it is looked up through last().
    EXPECT_DOUBLE_EQ(last(N::timelineSlider)->info.value(K::trackTotalTime).toDouble(), 7.5);
}

TEST_F(TrackMainView, ScreenshotWithAProject) {
    panel->resize(1000, 320);
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    panel->setSecondWidth(60);
    add(media("green.mp4", MaterialTypeVideo, 6), 0);
    add(media("blue.png", MaterialTypePhoto, 4), 0);
    add(media("blue.png", MaterialTypePIPPhoto, 3), 2);
    add(media("blue.png", MaterialTypeText, 2.5), 4);
    auto music = std::make_shared<ZVTrackMaterialModel>();
    music->setMaterialType(MaterialTypeMusic);
    music->setMediaRightTime(8);
    music->setMediaTotalTime(8);
    add(music, 1);
    panel->setSeekTime(3);
    // Lets the event loop run, so that pending layout and paint events are handled before the
    // picture is taken.
    QTest::qWait(50);
    const QImage shot = panel->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(zvtest::screenshotPath(QStringLiteral("timelineviews-panel.png"))));
    // The playhead marker on the ruler at 3 s (60 pt/s) and a header row icon column.
    EXPECT_EQ(shot.pixelColor(90 + 180, 26), QColor(39, 135, 255));
}

} // namespace
