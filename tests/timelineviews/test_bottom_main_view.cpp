// The bottom panel and its editing toolbar: which tools a click enables, the guards of each command,
// zoom steps, the slider, the debounced thumbnail redraw, fit-to-width, and the recording cover.
// Commands go through real clicks on the buttons or the main menu's notifications.
#include "support/hang_bound.h"
#include "support/loop_mark.h"
#include "timelineviews/ZVBottomMainView.h"

#include "data/ZVEditViewManager.h"
#include "data/ZVLanguageManager.h"
#include "data/ZVTrackMaterialModel.h"
#include "kit/YZButton.h"
#include "kit/ZVEventFilterView.h"
#include "kit/ZVGraphicButton.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "support/test_paths.h"
#include "timeline/ZVTrackContent.h"
#include "timeline/ZVTrackContentMenu.h"
#include "timeline/ZVTrackMaterialView.h"
#include "timeline/ZVTrackScrollView.h"
#include "timeline/ZVTrackUndoManager.h"
#include "timelineviews/ZVTrackRuler.h"

#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

namespace N = zv::Notification;
using Codes = QList<int>;

bool privateTree() {
    static zvtest::TempDir root;
    qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(root.path() + "/cache"));
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(root.path() + "/config"));
    return true;
}
const bool kPrivate = privateTree();

void setPanel(quint64 type) {
    ZVEditViewManager::sharedManager().setEditViewShowType(type);
}

// Notifications posted while alive, by name.
struct PostLog {
    QStringList names;
    PostLog() {
        zv::NotificationCenter::defaultCenter().addObserver(
            this, QString(), [this](const zv::NotificationEvent& e) { names << e.name; });
    }
    ~PostLog() { zv::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this)); }
};

TEST(ToolbarEnableRules, ListByKindAndPlayhead) {
    struct Case {
        quint64 type;
        Codes inside, outside;
    } cases[] = {
        {MaterialTypeVideo, {0, 1, 2, 3, 4, 5, 6, 8}, {0, 1, 3, 4, 5, 8}},
        {MaterialTypePhoto, {0, 1, 2, 3, 4, 5}, {0, 1, 3, 4, 5}},
        {MaterialTypeSticker, {0, 1, 2, 3, 4, 5, 6}, {0, 1, 3, 4, 5}},
        {MaterialTypeTitle, {0, 1}, {0, 1}},
        {MaterialTypePIPVideo, {0, 1, 2, 3, 5, 6, 8}, {0, 1, 3, 5, 8}},
        {MaterialTypePIPPhoto, {0, 1, 2, 3, 5}, {0, 1, 3, 5}},
        {MaterialTypePIPSticker, {0, 1, 2, 3, 5}, {0, 1, 3, 5}},
        {MaterialTypeSubtitle, {0, 1}, {0, 1}},
        {MaterialTypeSpeechSubtitle, {0, 1}, {0, 1}},
        {MaterialTypeText, {0, 1}, {0, 1}},
        {MaterialTypeEffect, {0, 1, 2}, {0, 1}},
        {MaterialTypeFilter, {0, 1, 2}, {0, 1}},
        {MaterialTypeOverlay, {0, 1, 2}, {0, 1}},
        {MaterialTypeMusic, {0, 1, 2, 8}, {0, 1, 8}},
        {MaterialTypeVoice, {0, 1, 2, 8}, {0, 1, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(ZVBottomMainView::materialEnableList(c.type, true, false), c.inside);
        EXPECT_EQ(ZVBottomMainView::materialEnableList(c.type, false, false), c.outside);
        // A selected transition leaves delete and edit, except for the effect, filter, overlay and sound kinds.
        const bool keepsOwn = c.type == 10 || c.type >= 12;
        EXPECT_EQ(ZVBottomMainView::materialEnableList(c.type, true, true), (keepsOwn ? c.inside : Codes{0, 1}));
    }
    // A transition clip leaves the list as it was, unless its transition is the selection.
    EXPECT_FALSE(ZVBottomMainView::materialEnableList(MaterialTypeTransition, true, false).has_value());
    EXPECT_EQ(ZVBottomMainView::materialEnableList(MaterialTypeTransition, false, true), (Codes{0, 1}));

    // The panel filter: panels 1 to 7 drop delete, split and freeze frame; none and recording keep all.
    const Codes full{0, 1, 2, 3, 4, 5, 6, 8};
    for (quint64 panel = 0; panel <= 8; ++panel) {
        const bool filters = panel >= 1 && panel <= 7;
        EXPECT_EQ(ZVBottomMainView::panelFilteredList(full, panel), (filters ? Codes{1, 3, 4, 5, 8} : full)) << panel;
    }
}

// ---- The panel, shown and key ----

struct ToolDelegate : BottomToolViewDelegate {
    QStringList calls;
    ZVTrackUndoModelPtr lastModel;
    void bottomToolViewUndoActionWithModel(BottomToolView*, const ZVTrackUndoModelPtr& m) override {
        calls << "undo";
        lastModel = m;
    }
    void bottomToolViewRedoActionWithModel(BottomToolView*, const ZVTrackUndoModelPtr& m) override {
        calls << "redo";
        lastModel = m;
    }
    void bottomToolViewDeleteAction(BottomToolView*, QObject*) override { calls << "delete"; }
    void bottomToolViewEditAction(BottomToolView*, QObject*) override { calls << "edit"; }
    void bottomToolViewSegmentationAction(BottomToolView*, QObject*) override { calls << "split"; }
    void bottomToolViewTailorAction(BottomToolView*, QObject*) override { calls << "tailor"; }
    void bottomToolViewScaleAction(BottomToolView*, QObject*) override { calls << "zoom"; }
    void bottomToolViewMosaicAction(BottomToolView*, QObject*) override { calls << "mosaic"; }
    void bottomToolViewFreezeFrameAction(BottomToolView*, QObject*) override { calls << "freeze"; }
    void bottomToolViewTtsAction(BottomToolView*, QObject*) override { calls << "tts"; }
    void bottomToolViewAsrAction(BottomToolView*, QObject*) override { calls << "asr"; }
    void bottomToolViewExportAction(BottomToolView*, QObject*) override { calls << "export"; }
};

class BottomPanel : public ::testing::Test {
protected:
    void SetUp() override {
        setPanel(EditViewShowTypeNone);
        ZVTrackUndoManager::sharedManager().removeAllRecords();
        ZVLanguageManager::sharedManager().setCurrentLanguageType(ZVLanguageTypeEnglish);
        panel = std::make_unique<ZVBottomMainView>();
        panel->resize(1100, 300);
        panel->show();
        panel->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(panel.get()));
    }
    void TearDown() override {
        panel.reset();
        setPanel(EditViewShowTypeNone);
        ZVTrackUndoManager::sharedManager().removeAllRecords();
    }
    BottomToolView* tool() { return panel->toolView(); }
    ZVTrackMainView* track() { return panel->trackMainView(); }
    void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
    // A clip cell of a kind standing at [x, x + w] of the timeline.
    std::unique_ptr<ZVTrackMaterialView> cell(quint64 type, double x, double w, bool transition = false) {
        auto model = std::make_shared<ZVTrackMaterialModel>();
        model->setMaterialType(type);
        auto c = std::make_unique<ZVTrackMaterialView>();
        c->setMaterialModel(model);
        c->setFrame(QRectF(x, 0, w, 73));
        c->setTransitionSelected(transition);
        return c;
    }
    Codes enabled() {
        Codes out;
        for (int code : {0, 1, 2, 3, 4, 5, 6, 8})
            if (tool()->isToolEnabled(code))
                out << code;
        return out;
    }

    std::unique_ptr<ZVBottomMainView> panel;
};

TEST_F(BottomPanel, ClicksOnTheTimelineSetTheToolbar) {
    // Right after loading every tool looks disabled and undo and redo cannot be clicked.
    EXPECT_EQ(enabled(), Codes{});
    EXPECT_FALSE(tool()->undoButton()->isEnabled());
    EXPECT_FALSE(tool()->redoButton()->isEnabled());

    // A video clip over 100…200 points at 20 points per second: 5 s to 10 s.
    track()->setSecondWidth(20);
    auto video = cell(MaterialTypeVideo, 100, 100);
    struct Case {
        double seek;
        quint64 panel;
        Codes expect;
    } cases[] = {
        {5, EditViewShowTypeNone, {0, 1, 2, 3, 4, 5, 6, 8}},  // on the left edge
        {10, EditViewShowTypeNone, {0, 1, 2, 3, 4, 5, 6, 8}}, // on the right edge
        {10.05, EditViewShowTypeNone, {0, 1, 3, 4, 5, 8}},    // one point past it
        {7, EditViewShowTypeTailor, {1, 3, 4, 5, 8}},          {12, EditViewShowTypeTailor, {1, 3, 4, 5, 8}},
        {7, EditViewShowTypeRecord, {0, 1, 2, 3, 4, 5, 6, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seek);
        setPanel(c.panel);
        track()->setSeekTime(c.seek);
        panel->trackMainViewClickedOnMaterial(track(), video.get());
        EXPECT_EQ(enabled(), c.expect);
        EXPECT_EQ(tool()->enableArray(), c.expect);
    }

    // Music with the clip editor open: edit and speech recognition.
    setPanel(EditViewShowTypeEdit);
    track()->setSeekTime(7);
    auto music = cell(MaterialTypeMusic, 100, 100);
    panel->trackMainViewEditMaterialView(track(), music.get());
    EXPECT_EQ(enabled(), (Codes{1, 8}));
    // A transition clip keeps the list it found, and the panel filter still works on it.
    tool()->setEnableArray({0, 1, 2, 5});
    auto transition = cell(MaterialTypeTransition, 100, 100);
    panel->trackMainViewClickedOnMaterial(track(), transition.get());
    EXPECT_EQ(enabled(), (Codes{1, 5}));
    // A photo whose transition marker is selected: delete and edit, wherever the playhead is.
    setPanel(EditViewShowTypeNone);
    track()->setSeekTime(50);
    auto photo = cell(MaterialTypePhoto, 100, 100, true);
    panel->trackMainViewClickedOnMaterial(track(), photo.get());
    EXPECT_EQ(enabled(), (Codes{0, 1}));

    // Markers: delete and edit, edit alone with a panel open.
    panel->trackMainViewClickedOnTransition(track(), video.get());
    EXPECT_EQ(enabled(), (Codes{0, 1}));
    setPanel(EditViewShowTypeEdit);
    panel->trackMainViewClickedOnZoomView(track(), video.get());
    EXPECT_EQ(enabled(), Codes{1});
    setPanel(EditViewShowTypeNone);
    panel->trackMainViewClickedOnBlank(track());
    EXPECT_EQ(enabled(), Codes{8});
    panel->trackMainViewSelectAll(track());
    EXPECT_EQ(enabled(), Codes{0});
    // Codes without a tool are ignored.
    tool()->setEnableArray({7, 42, 8, 8});
    EXPECT_EQ(enabled(), Codes{8});
}

TEST_F(BottomPanel, CommandGuards) {
    ToolDelegate d;
    tool()->setMDelegate(&d);
    PostLog log;
    tool()->setEnableArray({});
    // A dimmed delete still deletes with no panel or the recording panel open, not with another.
    for (auto [p, acts] : {std::pair{EditViewShowTypeNone, true}, std::pair{EditViewShowTypeRecord, true},
                           std::pair{EditViewShowTypeText, false}}) {
        setPanel(p);
        d.calls.clear();
        click(tool()->deleteButton());
        EXPECT_EQ(d.calls, acts ? QStringList{"delete"} : QStringList{}) << p;
    }
    // Dimmed tools do nothing, by button or by menu.
    setPanel(EditViewShowTypeNone);
    d.calls.clear();
    for (YZButton* b : {tool()->editButton(), tool()->segmentationButton(), tool()->tailorButton(),
                        tool()->zoomButton(), tool()->mosaicButton(), tool()->freezeFrameButton(), tool()->asrButton()})
        click(b);
    for (const QString& n : {N::MenuEditNotification, N::MenuSegmentNotification, N::MenuTailorNotification,
                             N::MenuZoomNotification, N::MenuMosaicNotification, N::MenuFrameFreezeNotification})
        zv::NotificationCenter::defaultCenter().postNotification(n);
    EXPECT_EQ(d.calls, QStringList{});

    // Enabled, per open panel: which commands act and which close the panel first.
    tool()->setEnableArray({0, 1, 2, 3, 4, 5, 6, 8});
    struct Case {
        QString menu;
        quint64 panel;
        QStringList expect;
    } cases[] = {
        {N::MenuSegmentNotification, EditViewShowTypeRecord, {N::RemoveVideoConfig, "split"}},
        {N::MenuSegmentNotification, EditViewShowTypeNone, {"split"}},
        {N::MenuFrameFreezeNotification, EditViewShowTypeZoom, {N::RemoveVideoConfig, "freeze"}},
        {N::MenuEditNotification, EditViewShowTypeEdit, {}},
        {N::MenuEditNotification, EditViewShowTypeText, {}},
        {N::MenuEditNotification, EditViewShowTypeTailor, {"edit"}},
        {N::MenuTailorNotification, EditViewShowTypeTailor, {}},
        {N::MenuTailorNotification, EditViewShowTypeMosaic, {"tailor"}},
        {N::MenuZoomNotification, EditViewShowTypeNone, {"zoom"}},
        {N::MenuMosaicNotification, EditViewShowTypeNone, {"mosaic"}},
        {N::MenuExportFileNotification, EditViewShowTypeText, {N::RemoveVideoConfig, "export"}},
        {N::MenuExportFileNotification, EditViewShowTypeNone, {"export"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.menu.toStdString() + " panel " + std::to_string(c.panel));
        setPanel(c.panel);
        d.calls.clear();
        log.names.clear();
        zv::NotificationCenter::defaultCenter().postNotification(c.menu);
        QStringList seen;
        for (const QString& n : log.names)
            if (n == N::RemoveVideoConfig)
                seen << n;
        seen << d.calls;
        EXPECT_EQ(seen, c.expect);
    }

    // Text to speech and speech recognition hide their explanations and act.
    setPanel(EditViewShowTypeNone);
    d.calls.clear();
    click(tool()->ttsButton());
    click(tool()->asrButton());
    EXPECT_EQ(d.calls, (QStringList{"tts", "asr"}));
    EXPECT_FALSE(tool()->asrButton()->isExplanationShown());

    // With another window key, the menu's commands do nothing; record still opens the recording panel.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    d.calls.clear();
    log.names.clear();
    zv::NotificationCenter::defaultCenter().postNotification(N::MenuDeleteNotification);
    zv::NotificationCenter::defaultCenter().postNotification(N::MenuExportFileNotification);
    zv::NotificationCenter::defaultCenter().postNotification(N::MenuScaleUpNotification);
    EXPECT_EQ(d.calls, QStringList{});
    setPanel(EditViewShowTypeText);
    tool()->recordAction(tool()->recordButton());
    EXPECT_TRUE(log.names.contains(N::RecordViewShowNotification));
}

TEST_F(BottomPanel, SpeechButtonsReachTheWindowsHandedToTheTimeline) {
    QStringList opened;
    ZVTrackContent::setTTSWindowOpener([&](ZVTrackContent*, QWidget* parent) {
        opened << "tts";
        EXPECT_EQ(parent, panel->window());
    });
    ZVTrackContent::setASRWindowOpener([&](ZVTrackContent*, QWidget*) { opened << "asr"; });
    tool()->setEnableArray({});
    click(tool()->ttsButton());
    click(tool()->asrButton()); // dimmed: nothing
    tool()->setEnableArray({ToolCodeASR});
    click(tool()->asrButton());
    EXPECT_EQ(opened, (QStringList{"tts", "asr"}));
    // Without a window to open the commands are inert.
    ZVTrackContent::setTTSWindowOpener({});
    ZVTrackContent::setASRWindowOpener({});
    EXPECT_FALSE(track()->ttsAction());
    EXPECT_FALSE(track()->asrAction());
}

TEST_F(BottomPanel, UndoAndRedo) {
    ToolDelegate d;
    tool()->setMDelegate(&d);
    auto& undo = ZVTrackUndoManager::sharedManager();
    auto first = std::make_shared<ZVTrackUndoModel>(1);
    auto second = std::make_shared<ZVTrackUndoModel>(2);
    undo.registerUndoWithModel(first, {});
    undo.registerUndoWithModel(second, {});
    zv::NotificationCenter::defaultCenter().postNotification(N::UndoRedoStateChangedNotification);
    ASSERT_TRUE(tool()->undoButton()->isEnabled());
    EXPECT_FALSE(tool()->redoButton()->isEnabled());

    // With a panel open, undo does nothing: the stacks and both buttons stay.
    setPanel(EditViewShowTypeEdit);
    click(tool()->undoButton());
    EXPECT_EQ(undo.undoArray().size(), 2);
    EXPECT_TRUE(d.calls.isEmpty());
    EXPECT_TRUE(tool()->undoButton()->isEnabled());
    EXPECT_FALSE(tool()->redoButton()->isEnabled());

    setPanel(EditViewShowTypeNone);
    click(tool()->undoButton());
    EXPECT_EQ(d.calls, QStringList{"undo"});
    EXPECT_EQ(d.lastModel, second);
    EXPECT_TRUE(tool()->undoButton()->isEnabled());
    EXPECT_TRUE(tool()->redoButton()->isEnabled());
    click(tool()->undoButton());
    EXPECT_EQ(d.lastModel, first);
    EXPECT_FALSE(tool()->undoButton()->isEnabled());
    click(tool()->redoButton());
    EXPECT_EQ(d.calls, (QStringList{"undo", "undo", "redo"}));
    EXPECT_EQ(d.lastModel, first);
    EXPECT_TRUE(tool()->undoButton()->isEnabled());
    EXPECT_TRUE(tool()->redoButton()->isEnabled());
}

TEST_F(BottomPanel, ZoomStepsAndSlider) {
    // The timeline opens at 17.5 points per second.
    EXPECT_DOUBLE_EQ(panel->secondWidthScale(), 17.5 / 240);
    EXPECT_DOUBLE_EQ(track()->secondWidth(), 17.5);
    EXPECT_FLOAT_EQ(tool()->sliderSize()->percentage(), float(17.5 / 240));

    VideoSlider* slider = tool()->sliderSize();
    const int y = slider->height() / 2;
    // Pressing at the left end: factor 0, and the timeline shows its least, 1 point per second.
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(0, y));
    EXPECT_DOUBLE_EQ(panel->secondWidthScale(), 0);
    EXPECT_DOUBLE_EQ(track()->secondWidth(), 1);
    // Dragging holds the thumbnails back until the release.
    QTest::mouseMove(slider, QPoint(slider->width() / 2, y));
    EXPECT_FALSE(track()->canDrawPictures());
    EXPECT_NEAR(track()->secondWidth(), 120, 240.0 / slider->width() + 1e-6);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(0, y));
    EXPECT_TRUE(track()->canDrawPictures());
    EXPECT_DOUBLE_EQ(panel->secondWidthScale(), 0);

    // Zooming out at 0 stays at 0; zooming in at 1 stays at 1.
    click(tool()->minishButton());
    EXPECT_DOUBLE_EQ(panel->secondWidthScale(), 0);
    EXPECT_DOUBLE_EQ(track()->secondWidth(), 1);
    EXPECT_FLOAT_EQ(slider->percentage(), 0);
    click(tool()->amplificationButton());
    EXPECT_DOUBLE_EQ(panel->secondWidthScale(), 0.02);
    EXPECT_NEAR(track()->secondWidth(), 4.8, 1e-9);
    EXPECT_FLOAT_EQ(slider->percentage(), 0.02f);
    for (int i = 0; i < 60; ++i)
        zv::NotificationCenter::defaultCenter().postNotification(N::MenuScaleUpNotification);
    EXPECT_DOUBLE_EQ(panel->secondWidthScale(), 1);
    EXPECT_DOUBLE_EQ(track()->secondWidth(), 240);
    EXPECT_FLOAT_EQ(slider->percentage(), 1);
}

TEST_F(BottomPanel, ZoomClicksRedrawOnceTheZoomRests) {
    track()->setCanDrawPictures(false);
    // After each click, the pause a clicking hand leaves before the next, the longest just under the
    // rest. Each pause is a mark on the loop's timeline set before its click, so it falls due before
    // the rest that click restarts however late a busy machine runs the loop; the next click is made
    // when it fires. No thumbnails may have been asked for by then. The last rest is over at a mark
    // set after the last click that falls due well after it (not a fixed wait of 0.8-1 s).
    const int pauses[] = {100, 250, 60, 250, ZVBottomMainView::kZoomRestMs * 9 / 10};
    std::vector<std::unique_ptr<zvtest::LoopMark>> marks;
    std::unique_ptr<zvtest::LoopMark> wellAfter;
    std::vector<int> drewInPause;
    bool stepAllowed = false, restingAfterLastClick = false, drewAfter = false;
    std::function<void(size_t)> clickThenPause = [&](size_t k) {
        if (k < std::size(pauses)) {
            marks.push_back(std::make_unique<zvtest::LoopMark>(pauses[k], [&, k] {
                if (track()->canDrawPictures())
                    drewInPause.push_back(pauses[k]);
                if (k + 1 < std::size(pauses))
                    clickThenPause(k + 1);
            }));
        }
        click(tool()->amplificationButton());
        // Zoom steps themselves never allow the thumbnails back.
        stepAllowed = stepAllowed || track()->canDrawPictures();
        if (k + 1 == std::size(pauses)) {
            restingAfterLastClick = panel->isDelayTimerRunning();
            wellAfter = std::make_unique<zvtest::LoopMark>(ZVBottomMainView::kZoomRestMs + 300,
                                                           [&] { drewAfter = track()->canDrawPictures(); });
        }
    };
    clickThenPause(0);
    ASSERT_TRUE(zv::Dispatch::runMainLoopUntil([&] { return wellAfter && wellAfter->reached(); }, zvtest::kHangMs));
    EXPECT_EQ(drewInPause, std::vector<int>{}) << "thumbnails asked for while the zoom still moved (pauses in ms)";
    EXPECT_FALSE(stepAllowed);
    EXPECT_TRUE(restingAfterLastClick);
    EXPECT_TRUE(drewAfter) << "the thumbnails waited long after the zoom rested";
    EXPECT_FALSE(panel->isDelayTimerRunning());
    // Only one redraw: nothing allows the thumbnails again afterwards.
    track()->setCanDrawPictures(false);
    QTest::qWait(600);
    EXPECT_FALSE(track()->canDrawPictures());
}

TEST_F(BottomPanel, FitToWidth) {
    ZVTrackContent* content = track()->contentView();
    const double width = content->width();
    ASSERT_GT(width, 100);
    const double before = track()->secondWidth();
    // An empty timeline: nothing changes.
    track()->setTrackTotalTime(0);
    click(tool()->adaptScaleButton());
    EXPECT_DOUBLE_EQ(track()->secondWidth(), before);

    track()->setTrackTotalTime(width / 8); // fits at 8 points per second
    content->setScrollOffsetX(35);
    click(tool()->adaptScaleButton());
    EXPECT_EQ(track()->secondWidth(), 8);
    EXPECT_DOUBLE_EQ(panel->secondWidthScale(), 8.0 / 240);
    EXPECT_FLOAT_EQ(tool()->sliderSize()->percentage(), float(8.0 / 240));
    EXPECT_EQ(content->width(), width);
    EXPECT_EQ(content->scrollOffsetX(), 0);
    // Already fitting: nothing is touched (the slider, moved by hand meanwhile, stays).
    tool()->sliderSize()->setPercentage(0.5f);
    click(tool()->adaptScaleButton());
    EXPECT_FLOAT_EQ(tool()->sliderSize()->percentage(), 0.5f);
    EXPECT_DOUBLE_EQ(panel->secondWidthScale(), 8.0 / 240);

    // A project so short that it would need more than 240 points per second gets the widest zoom,
    // and the first step out narrows the clips (a factor kept past 1 would swallow dozens of steps).
    track()->setTrackTotalTime(width / 480);
    click(tool()->adaptScaleButton());
    EXPECT_DOUBLE_EQ(panel->secondWidthScale(), 1);
    EXPECT_DOUBLE_EQ(track()->secondWidth(), 240);
    click(tool()->minishButton());
    EXPECT_DOUBLE_EQ(panel->secondWidthScale(), 0.98);
    EXPECT_NEAR(track()->secondWidth(), 235.2, 1e-9);
    click(tool()->amplificationButton());
    EXPECT_DOUBLE_EQ(panel->secondWidthScale(), 1);
    EXPECT_DOUBLE_EQ(track()->secondWidth(), 240);
}

// Fit shows the whole project from its start, wherever the playhead stood and however far the
// rows were scrolled: a change of scale keeps the playhead's place on screen, which must not scroll
// the start out of sight again. Already at the fitting scale, fit still brings the start back.
TEST_F(BottomPanel, FitShowsTheProjectFromItsStart) {
    ZVTrackContent* content = track()->contentView();
    ZVTrackRuler* ruler = track()->rulerView();
    const double width = content->width();
    ASSERT_GT(width, 100);
    track()->setTrackTotalTime(width / 8); // fits at 8 points per second
    const auto scrolledTo = [&](double x) {
        ruler->setOffsetX(x);
        ruler->repaint(); // the ruler hands its offset to the rows when it paints
        return content->scrollOffsetX();
    };
    for (const bool alreadyFitting : {false, true}) {
        SCOPED_TRACE(alreadyFitting ? "at the fitting scale" : "zoomed out");
        if (!alreadyFitting) {
            track()->setSecondWidth(4); // fitting zooms in: the playhead's place would scroll the start away
        }
        track()->setSeekTime(30);
        ASSERT_EQ(scrolledTo(300), 300);
        click(tool()->adaptScaleButton());
        ruler->repaint();
        EXPECT_EQ(track()->secondWidth(), 8);
        EXPECT_EQ(content->scrollOffsetX(), 0);
        EXPECT_EQ(content->scrollView()->horizontalScrollBar()->value(), 0);
        EXPECT_EQ(ruler->offsetX(), 0);
        EXPECT_DOUBLE_EQ(ruler->seekShowX(), 30 * 8) << "the marker stands at the playhead's time";
    }
}

TEST_F(BottomPanel, RecordingCoverEndsWithEveryStop) {
    ToolDelegate d;
    tool()->setMDelegate(&d);
    tool()->setEnableArray({0, 1, 2, 3, 4, 5, 6, 8});
    auto& nc = zv::NotificationCenter::defaultCenter();
    // A click where the button is on screen lands on whatever is topmost there.
    auto clickAt = [&](QWidget* w) {
        const QPoint at = w->mapTo(panel.get(), w->rect().center());
        QWidget* top = panel->childAt(at);
        ASSERT_NE(top, nullptr);
        QTest::mouseClick(top, Qt::LeftButton, {}, top->mapFrom(panel.get(), at));
    };
    // Stops with a file, with an empty path and with no user info at all each end the recording.
    for (const QVariantMap& stop :
         {QVariantMap{{"recordFilePath", "/tmp/Rec.mp3"}}, QVariantMap{{"recordFilePath", QString()}}, QVariantMap{}}) {
        setPanel(EditViewShowTypeRecord);
        nc.postNotification(N::RecordViewStartNotification);
        ASSERT_TRUE(panel->filterView()->isVisible());
        nc.postNotification(N::RecordViewRecordingNotification, nullptr, {{"totalTime", 1.5}});
        clickAt(tool()->deleteButton());
        clickAt(tool()->editButton());
        EXPECT_TRUE(d.calls.isEmpty()) << "the cover swallows clicks while recording";
        EXPECT_TRUE(panel->filterView()->isVisible());
        nc.postNotification(N::RecordViewStopNotification, nullptr, stop);
        EXPECT_FALSE(panel->filterView()->isVisible());
        EXPECT_FALSE(panel->isRecording());
        clickAt(tool()->deleteButton());
        EXPECT_EQ(d.calls, QStringList{"delete"});
        d.calls.clear();
    }
    // The recording panel went away without a stop: the next click on the cover takes it off.
    nc.postNotification(N::RecordViewStartNotification);
    setPanel(EditViewShowTypeNone);
    clickAt(tool()->deleteButton());
    EXPECT_FALSE(panel->filterView()->isVisible());
    EXPECT_FALSE(panel->isRecording());
    clickAt(tool()->deleteButton());
    EXPECT_EQ(d.calls, QStringList{"delete"});
}

TEST_F(BottomPanel, ToolbarScreenshotsInBothLanguages) {
    tool()->setEnableArray({0, 1, 2, 3, 8});
    auto& lang = ZVLanguageManager::sharedManager();
    for (auto [type, file, title] : {std::tuple{ZVLanguageTypeEnglish, "bottom-toolbar-en.png", "Export"},
                                     std::tuple{ZVLanguageTypeChinese, "bottom-toolbar-zh.png", "导出"}}) {
        lang.setCurrentLanguageType(type);
        zv::NotificationCenter::defaultCenter().postNotification(N::ChangeLanguageNotification);
        QTest::qWait(20);
        EXPECT_EQ(tool()->exportButton()->titleString(), QString::fromUtf8(title));
        EXPECT_EQ(tool()->editButton()->explainString(), localizedString("EditButton.ex"));
        EXPECT_FALSE(tool()->editButton()->explainString().startsWith("EditButton"));
        const QImage shot = panel->grab().toImage();
        EXPECT_TRUE(shot.save(zvtest::screenshotPath(file)));
    }
    lang.setCurrentLanguageType(ZVLanguageTypeEnglish);
}

// The timeline's context menu in its five layouts, side by side, in both languages: the rows are
// drawn on white, the language sets the width.
TEST(TrackContextMenuView, LayoutsScreenshot) {
    auto& lang = ZVLanguageManager::sharedManager();
    for (auto [type, file, width] : {std::tuple{ZVLanguageTypeEnglish, "bottom-context-menus-en.png", 200},
                                     std::tuple{ZVLanguageTypeChinese, "bottom-context-menus-zh.png", 120}}) {
        lang.setCurrentLanguageType(type);
        QWidget host;
        host.resize(5 * (width + 10) + 10, 545);
        QPalette pal = host.palette();
        pal.setColor(QPalette::Window, QColor(31, 31, 31));
        host.setPalette(pal);
        host.setAutoFillBackground(true);
        std::vector<ZVTrackContentMenu*> menus;
        for (int layout = 0; layout < 5; ++layout) {
            auto* menu = new ZVTrackContentMenu(QRectF(10 + layout * (width + 10), 10, 150, 100), &host);
            menu->canPaste = false;
            menu->isCancleMute = layout == 2;
            menu->setMenuType(layout);
            menu->show();
            menus.push_back(menu);
        }
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        const QImage shot = host.grab().toImage();
        for (ZVTrackContentMenu* menu : menus) {
            EXPECT_EQ(menu->width(), width);
            // Near the right edge, below the first row's text: the menu's white background.
            EXPECT_EQ(shot.pixelColor(menu->geometry().right() - 4, menu->geometry().top() + 3), QColor(Qt::white));
        }
        EXPECT_TRUE(shot.save(zvtest::screenshotPath(file)));
    }
    lang.setCurrentLanguageType(ZVLanguageTypeEnglish);
}

} // namespace
