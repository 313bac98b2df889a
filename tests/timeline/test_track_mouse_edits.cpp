// Editing the timeline with the mouse: the real handlers driven by synthetic events at chosen
// positions, on generated media, with records, cells and engine checked after each edit.
#include "timeline_test_support.h"

#include "data/VEMediaHelper.h"
#include "data/ZVEditViewManager.h"
#include "fixtures/media_fixtures.h"
#include "rdve_diag.h"
#include "support/test_paths.h"
#include "timeline/ZVTrackContentItem.h"
#include "timeline/ZVTrackZoomView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

using namespace tltest;

namespace {

const bool kPrivateTree = usePrivateCacheAndConfig();

struct ClickDelegate : RecordingDelegate {
    std::vector<ZVTrackMaterialView*> doubleClicked;
    std::vector<ZVTrackMaterialView*> zoomClicked;
    void trackContentDoubleClickedOnMaterial(ZVTrackContent*, ZVTrackMaterialView* v) override {
        doubleClicked.push_back(v);
    }
    void trackContentClickedOnZoomView(ZVTrackContent*, ZVTrackMaterialView* v) override { zoomClicked.push_back(v); }
};

class TrackMouseEdits : public ::testing::Test, public TimelineFixture {
protected:
    static void SetUpTestSuite() {
        static zvtest::TempDir folder;
        dir = &folder;
        zvtest::VideoSpec spec;
        spec.width = 64;
        spec.height = 48;
        spec.seconds = 8;
        ASSERT_TRUE(zvtest::makeColorVideo(dir->file("red.mp4"), spec));
        ASSERT_TRUE(zvtest::makeColorImage(dir->file("blue.png"), "blue", 64, 48));
        ASSERT_TRUE(zvtest::makeTone(dir->file("music.wav"), 330, 4));
    }
    void SetUp() override { content->setMDelegate(&clicks); }
    void TearDown() override { ZVEditViewManager::sharedManager().setEditViewShowType(EditViewShowTypeNone); }

    static QString file(const char* name) { return QString::fromStdString(dir->file(name)); }
    static ZVTrackMaterialModelPtr media(const char* name, quint64 kind, double left, double right, double speed = 1) {
        ZVTrackMaterialModelPtr m = VEMediaHelper::getLocalMediaInfo(file(name));
        m->setMaterialType(kind);
        m->setMediaLeftTime(left);
        m->setMediaRightTime(right);
        m->media()->setVideoSpeed(speed);
        return m;
    }
    // A still of `points` at the default scale (120 points a second).
    static ZVTrackMaterialModelPtr still(quint64 kind, double points) {
        return media("blue.png", kind, 0, points / 120);
    }
    ZVTrackMaterialView* add(const ZVTrackMaterialModelPtr& m, qint64 row, double atPoints) {
        ZVTrackMaterialView* cell = content->addMaterialViewToTrackWithIndex(m, row);
        if (row != 0) {
            m->setMediaOriginTime(atPoints / content->secondWidth());
            cell->refreshFrame();
            cell->updateSceneTimeline(m, 0);
            content->resetMaxSeekTime();
        }
        content->refreshMainTrackMaterialArray();
        return cell;
    }
    double rowY(qint64 row) const { return content->contentItemArray()[row]->frame().y() + 10; }

    void send(QEvent::Type type, QPointF p, Qt::MouseButtons buttons, ulong time) {
        QMouseEvent e(type, p, content->mapToGlobal(p), Qt::LeftButton, buttons, Qt::NoModifier);
        e.setTimestamp(time);
        QApplication::sendEvent(content.get(), &e);
    }
    void press(QPointF p, QEvent::Type type = QEvent::MouseButtonPress) {
        clock += type == QEvent::MouseButtonPress ? 5000 : 100;
        send(type, p, Qt::LeftButton, clock);
    }
    void move(QPointF p) { send(QEvent::MouseMove, p, Qt::LeftButton, clock); }
    void release(QPointF p) { send(QEvent::MouseButtonRelease, p, Qt::NoButton, clock); }
    // Press, two moves on the way and release at `to`.
    void drag(QPointF from, QPointF to) {
        press(from);
        move((from + to) / 2);
        move(to);
        release(to);
    }
    std::vector<ZVTrackMaterialModelPtr> mainOrder() const {
        std::vector<ZVTrackMaterialModelPtr> out;
        for (const ZVTrackMaterialView* c : content->mainTrackMaterialArray()) {
            out.push_back(c->materialModel());
        }
        return out;
    }
    std::shared_ptr<ZVUndoChangeContentModel> contentRecord() const {
        const auto& r = content->lastMouseUndoRecord();
        return r && r->undoType() == UndoTypeChangeContent ? std::static_pointer_cast<ZVUndoChangeContentModel>(r)
                                                           : nullptr;
    }

    static zvtest::TempDir* dir;
    ClickDelegate clicks;
    ulong clock = 100000;
};

zvtest::TempDir* TrackMouseEdits::dir = nullptr;

TEST_F(TrackMouseEdits, PressZonesAndClickCounts) {
    ZVTrackMaterialView* wide = add(still(MaterialTypePhoto, 100), 0, 0);
    ZVTrackMaterialView* narrow = add(still(MaterialTypePhoto, 20), 0, 0);
    ASSERT_NEAR(narrow->frame().x(), 100, 1e-3);
    struct Case {
        ZVTrackMaterialView* cell;
        double offset;
        bool left, right;
    };
    const Case cases[] = {{wide, 0, false, false},  {wide, 10, true, false},  {wide, 20, false, false},
                          {wide, 85, false, true},  {wide, 99, false, true},  {narrow, 9, true, false},
                          {narrow, 10, true, true}, {narrow, 11, false, true}};
    for (const Case& c : cases) {
        const QPointF p(c.cell->frame().x() + c.offset, rowY(0));
        press(p);
        EXPECT_EQ(content->isDragViewLeft(), c.left) << c.cell->frame().width() << " at " << c.offset;
        EXPECT_EQ(content->isDragViewRight(), c.right) << c.cell->frame().width() << " at " << c.offset;
        EXPECT_EQ(content->currentDragView(), c.cell);
        EXPECT_NE(c.cell->selected(), 0);
        release(p);
    }

    // Double click: the playhead 0.05 s into the clip before the owner hears of it; a third click
    // selects but tells nothing.
    const QPointF p(narrow->frame().x() + 5, rowY(0));
    press(p);
    release(p);
    press(p, QEvent::MouseButtonDblClick);
    release(p);
    ASSERT_EQ(clicks.doubleClicked.size(), 1u);
    EXPECT_NEAR(content->seekTime(), narrow->materialModel()->mediaOriginTime() + 0.05, 1e-9);
    const size_t singles = clicks.clicked.size();
    wide->setSelected(1);
    press(p, QEvent::MouseButtonDblClick);
    release(p);
    EXPECT_EQ(clicks.doubleClicked.size(), 1u);
    EXPECT_EQ(clicks.clicked.size(), singles);
    EXPECT_EQ(wide->selected(), 0);
    EXPECT_NE(narrow->selected(), 0);
}

// On screen a press lands on the clip's own widget first; the timeline must still get it.
TEST_F(TrackMouseEdits, PressesOnClipWidgetsReachTheTimeline) {
    ZVTrackMaterialView* cell = add(still(MaterialTypePhoto, 100), 0, 0);
    content->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(content.get()));
    const QPoint inCell(50, 20);
    QTest::mousePress(cell, Qt::LeftButton, {}, inCell);
    QTest::mouseMove(cell, inCell + QPoint(200, 0));
    EXPECT_EQ(content->currentDragView(), cell);
    EXPECT_TRUE(content->isMouseDowned());
    QTest::mouseRelease(cell, Qt::LeftButton, {}, inCell);
    EXPECT_FALSE(content->isMouseDowned());
    content->hide();
}

TEST_F(TrackMouseEdits, MainTrackReleaseKeepsSwapsOrInserts) {
    struct Case {
        int dragged;
        double dx;
        std::vector<int> order; // clip numbers after the release
        bool recorded;
    };
    const Case cases[] = {
        {0, 30, {0, 1, 2}, false},   {0, -30, {0, 1, 2}, false}, {0, 31, {1, 0, 2}, true},
        {0, 100, {1, 0, 2}, true},   {0, 201, {1, 2, 0}, true},  {2, -31, {0, 2, 1}, true},
        {2, -500, {2, 0, 1}, true},  {2, 60, {0, 1, 2}, false},  {2, 101, {0, 1, 2}, true},
        {0, -40, {0, 1, 2}, true},
    };
    for (const Case& c : cases) {
        TimelineFixture f;
        std::swap(content, f.content); // each case on a fresh timeline
        content->setMDelegate(&clicks);
        std::vector<ZVTrackMaterialModelPtr> clips;
        for (int i = 0; i < 3; ++i) {
            clips.push_back(still(MaterialTypePhoto, 100));
            add(clips.back(), 0, 0);
        }
        ZVTrackMaterialView* cell = content->mainTrackMaterialArray()[c.dragged];
        const QPointF from(cell->frame().x() + 50, rowY(0));
        drag(from, from + QPointF(c.dx, 0));
        std::vector<ZVTrackMaterialModelPtr> want;
        for (int i : c.order) {
            want.push_back(clips[i]);
        }
        EXPECT_EQ(mainOrder(), want) << "clip " << c.dragged << " by " << c.dx;
        EXPECT_EQ(content->lastMouseUndoRecord() != nullptr, c.recorded) << "clip " << c.dragged << " by " << c.dx;
        if (const auto r = contentRecord()) {
            EXPECT_TRUE(r->isInMainTrack());
            EXPECT_EQ(r->materialModel(), clips[c.dragged]);
            EXPECT_NEAR(r->premierOriginTime(), c.dragged * 100 / 120.0, 1e-5);
            EXPECT_DOUBLE_EQ(r->changedOriginTime(), clips[c.dragged]->mediaOriginTime());
        }
        EXPECT_EQ(joined(consistencyProblems(*content, f.foreign)), "");
        std::swap(content, f.content);
    }
}

TEST_F(TrackMouseEdits, AttachedClipsRideWithTheMainTrackAndComeBack) {
    ZVTrackMaterialView* a = add(still(MaterialTypePhoto, 100), 0, 0);
    add(still(MaterialTypePhoto, 100), 0, 0);
    const qint64 textRow = 2;
    ASSERT_EQ(content->dataSourceArray()[textRow].trackType(), TrackTypeText);
    const auto inside = clip(MaterialTypeText, 0.5);
    const auto atEnd = clip(MaterialTypeText, 0.5);
    add(inside, textRow, 120); // inside the second clip
    add(atEnd, textRow, 100);  // exactly at the first clip's right end: it belongs to the second

    const QPointF from(a->frame().x() + 50, rowY(0));
    drag(from, from + QPointF(31, 0)); // swap: the second clip goes to 0, the first follows it
    EXPECT_NEAR(inside->mediaOriginTime(), 20 / 120.0, 1e-9);
    EXPECT_NEAR(atEnd->mediaOriginTime(), 0, 1e-9);
    EXPECT_CONSISTENT();

    const auto r = contentRecord();
    ASSERT_TRUE(r);
    ASSERT_EQ(r->attachedStarts().size(), 2u);
    content->restoreAttachedStarts(r, true);
    EXPECT_NEAR(inside->mediaOriginTime(), 1.0, 1e-9);
    EXPECT_NEAR(atEnd->mediaOriginTime(), 100 / 120.0, 1e-9);
    EXPECT_NEAR(content->cellOfMaterial(inside)->frame().x(), 120, 1e-6);
    content->restoreAttachedStarts(r, false);
    EXPECT_NEAR(inside->mediaOriginTime(), 20 / 120.0, 1e-9);

    // Through the undo stack the whole move goes back and comes again, attached clips included.
    undo();
    EXPECT_NEAR(a->materialModel()->mediaOriginTime(), 0, 1e-9);
    EXPECT_NEAR(inside->mediaOriginTime(), 1.0, 1e-9);
    EXPECT_NEAR(atEnd->mediaOriginTime(), 100 / 120.0, 1e-9);
    EXPECT_CONSISTENT();
    redo();
    EXPECT_NEAR(inside->mediaOriginTime(), 20 / 120.0, 1e-9);
    EXPECT_NEAR(atEnd->mediaOriginTime(), 0, 1e-9);
    EXPECT_CONSISTENT();
}

// A text riding on a main-track clip that runs past the main track ends the timeline: where the
// move, its undo and its redo leave it, the end follows.
TEST_F(TrackMouseEdits, TheTimelineEndFollowsAnAttachedClipThroughUndoAndRedo) {
    ZVTrackMaterialView* a = add(still(MaterialTypePhoto, 100), 0, 0);
    add(still(MaterialTypePhoto, 100), 0, 0);
    const auto text = clip(MaterialTypeText, 3);
    add(text, 2, 120); // inside the second clip
    ASSERT_NEAR(content->maxSeekTime(), 4, 1e-9);

    const QPointF from(a->frame().x() + 50, rowY(0));
    drag(from, from + QPointF(31, 0)); // swap: the text comes forward with the second clip
    ASSERT_NEAR(text->mediaOriginTime(), 20 / 120.0, 1e-9);
    EXPECT_NEAR(content->maxSeekTime(), 20 / 120.0 + 3, 1e-9);
    EXPECT_CONSISTENT();
    undo();
    EXPECT_NEAR(text->mediaOriginTime(), 1, 1e-9);
    EXPECT_NEAR(content->maxSeekTime(), 4, 1e-9) << "undone";
    EXPECT_CONSISTENT();
    redo();
    EXPECT_NEAR(content->maxSeekTime(), 20 / 120.0 + 3, 1e-9) << "redone";
    EXPECT_CONSISTENT();
}

TEST_F(TrackMouseEdits, OtherRowMoveSnapsAndLandsOnTheFrameGrid) {
    const qint64 pip = 1;
    struct Case {
        double scale;
        double dx;
        bool snaps;
    };
    for (const Case& c : {Case{120, 355.1, true}, Case{120, 355, false}, Case{37, 233, false}}) {
        TimelineFixture f;
        std::swap(content, f.content);
        content->setMDelegate(&clicks);
        content->setSecondWidth(c.scale);
        const auto moved = media("blue.png", MaterialTypePIPPhoto, 0, 100 / 120.0);
        const auto other = media("blue.png", MaterialTypePIPPhoto, 0, 0.5);
        ZVTrackMaterialView* cell = add(moved, pip, 0);
        add(other, pip, 300.0 / 120 * c.scale);
        const double otherEnd = other->timelineEnd();
        const QPointF from(cell->frame().center().x(), rowY(pip));
        press(from);
        move(from + QPointF(c.dx / 2, 0));
        move(from + QPointF(c.dx, 0));
        EXPECT_EQ(!content->leftLineView()->isHidden(), c.snaps);
        release(from + QPointF(c.dx, 0));
        if (c.snaps) {
            EXPECT_DOUBLE_EQ(moved->mediaOriginTime(), otherEnd);
        } else {
            EXPECT_TRUE(onFrameGrid(moved->mediaOriginTime())) << moved->mediaOriginTime();
            EXPECT_NEAR(moved->mediaOriginTime() * c.scale, c.dx, c.scale / 60);
        }
        const auto r = contentRecord();
        ASSERT_TRUE(r);
        EXPECT_FALSE(r->isInMainTrack());
        EXPECT_DOUBLE_EQ(r->changedOriginTime(), moved->mediaOriginTime());
        EXPECT_EQ(joined(consistencyProblems(*content, f.foreign)), "");
        std::swap(content, f.content);
    }
}

TEST_F(TrackMouseEdits, PipClipChangesRowWithRowBookkeeping) {
    const auto m = media("blue.png", MaterialTypePIPPhoto, 0, 1);
    ZVTrackMaterialView* cell = add(m, 1, 0);
    ASSERT_EQ(content->dataSourceArray()[2].trackType(), TrackTypePIP); // a spare row came with the first clip
    const QPointF from(cell->frame().x() + 60, rowY(1));
    drag(from, QPointF(from.x() + 48, rowY(2)));
    const auto& r = content->lastMouseUndoRecord();
    ASSERT_TRUE(r);
    ASSERT_EQ(r->undoType(), UndoTypeChangeTrack);
    const auto t = std::static_pointer_cast<ZVUndoChangeTrackModel>(r);
    EXPECT_EQ(t->fromIndex(), 1);
    EXPECT_EQ(t->deletedTrackIndex(), 1);
    EXPECT_EQ(t->trackType(), TrackTypePIP);
    EXPECT_TRUE(onFrameGrid(t->toTime()));
    EXPECT_DOUBLE_EQ(t->toTime(), m->mediaOriginTime());
    EXPECT_CONSISTENT();

    // An audio clip never leaves the audio rows: dragged over the main track it stays on the first one.
    const auto music = media("music.wav", MaterialTypeMusic, 0, 2);
    qint64 firstAudio = -1;
    for (qint64 i = 0; i < content->dataSourceArray().size() && firstAudio < 0; ++i) {
        if (content->dataSourceArray()[i].trackType() == TrackTypeAudio) {
            firstAudio = i;
        }
    }
    ZVTrackMaterialView* mc = add(music, firstAudio, 0);
    qint64 musicRow = -1;
    content->cellOfMaterial(music, &musicRow);
    const QPointF mfrom(mc->frame().x() + 60, rowY(musicRow));
    press(mfrom);
    move(QPointF(mfrom.x(), rowY(0)));
    EXPECT_EQ(mc->frame().y(), content->contentItemArray()[firstAudio]->frame().y());
    release(QPointF(mfrom.x(), rowY(0)));
    EXPECT_EQ(content->cellOfMaterial(music, &musicRow), mc);
    EXPECT_EQ(musicRow, firstAudio);
    EXPECT_CONSISTENT();
}

TEST_F(TrackMouseEdits, MainTrackTrimLimits) {
    // Lengthening the start of a video clip cut in at 2 s stops where the cut-in reaches 0.
    for (const double speed : {1.0, 2.0}) {
        TimelineFixture f;
        std::swap(content, f.content);
        const auto v = media("red.mp4", MaterialTypeVideo, 2, 4, speed);
        ZVTrackMaterialView* cell = add(v, 0, 0);
        const auto next = still(MaterialTypePhoto, 60);
        add(next, 0, 0);
        const double w0 = cell->frame().width();
        const QPointF from(cell->frame().x() + 5, rowY(0));
        press(from);
        move(from - QPointF(200, 0));
        move(from - QPointF(400, 0));
        EXPECT_NEAR(next->mediaOriginTime(), v->timelineEnd(), 1e-9) << "the next clip follows while dragging";
        release(from - QPointF(400, 0));
        EXPECT_NEAR(cell->frame().width() - w0, 240 / speed, 1e-6) << "speed " << speed;
        EXPECT_NEAR(v->mediaLeftTime(), 0, 1e-9);
        EXPECT_NEAR(next->mediaOriginTime(), v->timelineEnd(), 1e-9);
        EXPECT_EQ(joined(consistencyProblems(*content, f.foreign)), "");
        std::swap(content, f.content);
    }

    // Shortening: at least 4 points cut, at least 4 points left; the right end likewise.
    struct Case {
        double width;
        bool leftEdge;
        double travel;
        double widthAfter;
    };
    // A frame is 4 points at this scale; a travel between frames lands on the nearest one.
    const Case cases[] = {{100, true, 1, 96},   {100, true, 48, 52},   {100, true, 49, 52}, {20, true, 30, 4},
                          {100, false, -97, 4}, {100, false, -42, 56}, {100, true, 0, 100}};
    for (const Case& c : cases) {
        TimelineFixture f;
        std::swap(content, f.content);
        const auto m = still(MaterialTypePhoto, c.width);
        ZVTrackMaterialView* cell = add(m, 0, 0);
        const auto next = still(MaterialTypePhoto, 60);
        add(next, 0, 0);
        const QPointF from(c.leftEdge ? 2 : c.width - 2, rowY(0));
        drag(from, from + QPointF(c.travel, 0));
        EXPECT_NEAR(cell->frame().width(), c.widthAfter, 1e-6) << c.width << (c.leftEdge ? " left " : " right ")
                                                                << c.travel;
        EXPECT_DOUBLE_EQ(m->mediaOriginTime(), 0);
        EXPECT_NEAR(next->mediaOriginTime(), m->timelineEnd(), 1e-6);
        const auto r = contentRecord();
        ASSERT_TRUE(r);
        EXPECT_DOUBLE_EQ(r->premierRightTime() - r->premierLeftTime(), c.width / 120);
        EXPECT_DOUBLE_EQ(r->changedRightTime() - r->changedLeftTime(), m->mediaRightTime() - m->mediaLeftTime());
        EXPECT_TRUE(onFrameGrid(m->timelineLength()));
        EXPECT_EQ(joined(consistencyProblems(*content, f.foreign)), "");
        std::swap(content, f.content);
    }
}

// While a main-track clip is shortened, the preview is told the span the release takes out, as a
// selection to delete: it decodes ahead the picture the trim brings under the playhead. From the
// end: the span after the new end; from the start: the span from the clip's start.
TEST_F(TrackMouseEdits, AShorteningTrimTellsThePreviewTheSpanItTakesOut) {
    for (const bool leftEdge : {false, true}) {
        SCOPED_TRACE(leftEdge ? "start" : "end");
        TimelineFixture f;
        std::swap(content, f.content);
        const auto m = still(MaterialTypePhoto, 100);
        add(m, 0, 0);
        add(still(MaterialTypePhoto, 60), 0, 0);
        const double before = m->timelineLength();
        rdVEDiagSetTrace(1);
        free(rdVEDiagTakeTrace());
        const QPointF from(leftEdge ? 2 : 98, rowY(0));
        const QPointF to = from + QPointF(leftEdge ? 40 : -40, 0);
        press(from);
        move(to);
        char* trace = rdVEDiagTakeTrace();
        const QString calls = QString::fromUtf8(trace ? trace : "");
        free(trace);
        release(to);
        rdVEDiagSetTrace(0);
        const double cut = before - m->timelineLength();
        ASSERT_GT(cut, 0);
        const qint64 s = leftEdge ? 0 : qRound64(m->timelineLength() * 1e6);
        const QRegularExpression hint(QStringLiteral("rdVEPreviewHintSelection \\S+ (\\d+) (\\d+)"));
        QRegularExpressionMatch found; // the last one the drag sent
        for (auto it = hint.globalMatch(calls); it.hasNext();) {
            found = it.next();
        }
        ASSERT_TRUE(found.hasMatch()) << calls.toStdString();
        EXPECT_NEAR(found.captured(1).toLongLong(), s, 1);
        EXPECT_NEAR(found.captured(2).toLongLong(), s + qRound64(cut * 1e6), 1);
        std::swap(content, f.content);
    }
}

TEST_F(TrackMouseEdits, OtherRowTrimsStayInTheirSourceAndOnTheGrid) {
    qint64 audio = 0;
    while (content->dataSourceArray()[audio].trackType() != TrackTypeAudio) {
        ++audio;
    }
    const auto music = media("music.wav", MaterialTypeMusic, 0.5, 2);
    ZVTrackMaterialView* cell = add(music, audio, 200);
    qint64 row = -1;
    content->cellOfMaterial(music, &row);
    // The left edge stops where the cut-in reaches 0 (60 points before it).
    QPointF from(200 + 3, rowY(row));
    drag(from, from - QPointF(150, 0));
    EXPECT_NEAR(music->mediaLeftTime(), 0, 1e-9);
    EXPECT_NEAR(music->mediaOriginTime(), 140 / 120.0, 1e-9);
    EXPECT_CONSISTENT();
    // The right edge keeps 4 points and commits what the last drag showed.
    from = QPointF(cell->frame().right() - 3, rowY(row));
    press(from);
    move(from - QPointF(500, 0));
    const double shown = cell->frame().width();
    release(from - QPointF(500, 0));
    EXPECT_NEAR(cell->frame().width(), 4, 1e-6);
    EXPECT_NEAR(cell->frame().width(), shown, 1e-9);
    // At an odd scale the trimmed end lands on the frame grid, not on a whole point.
    content->setSecondWidth(37);
    from = QPointF(cell->frame().right() - 1, rowY(row));
    drag(from, from + QPointF(45.3, 0));
    EXPECT_TRUE(onFrameGrid(music->timelineEnd())) << music->timelineEnd();
    EXPECT_CONSISTENT();
}

TEST_F(TrackMouseEdits, ZoomSegmentsMoveAndResizeInsideTheirClip) {
    const auto m = still(MaterialTypePhoto, 240);
    ZVTrackMaterialView* cell = add(m, 0, 0);
    for (double start : {0.5, 1.0, 1.5}) {
        auto zoom = std::make_shared<VEZoomModel>();
        zoom->setStartTime(start);
        zoom->setDurationTime(20 / 120.0);
        cell->addZoomModelToTrackView(zoom);
    }
    const VEZoomModelPtr first = m->media()->zoomModelArray()[0];
    auto markerPoint = [&](double offset) {
        const QRectF f = cell->zoomViewArray().last()->frame();
        return QPointF(cell->frame().x() + f.x() + offset, cell->frame().y() + f.center().y());
    };
    // Pressing the first of three makes it the last of both lists, selected; 20-point segment: the
    // middle starts a right resize.
    QPointF p(cell->frame().x() + 60 + 10, cell->frame().y() + cell->frame().height() / 2);
    press(p);
    EXPECT_EQ(m->media()->zoomModelArray().back(), first);
    EXPECT_EQ(m->media()->selectedZoom(), 2);
    EXPECT_EQ(cell->zoomViewArray().last()->zoomModel(), first);
    EXPECT_TRUE(content->isZoomViewLeft() && content->isZoomViewRight());
    EXPECT_EQ(clicks.zoomClicked.size(), 1u);
    EXPECT_EQ(cell->selected(), 0);
    move(p + QPointF(-200, 0)); // right resize towards the start: 4 points remain
    EXPECT_DOUBLE_EQ(cell->zoomViewArray().last()->frame().width(), 4);
    release(p + QPointF(-200, 0));
    EXPECT_NEAR(first->durationTime(), 4 / 120.0, 1e-9);

    // Widen it again from the right, then move it: 2 points inside the clip at either end.
    drag(markerPoint(3.9), markerPoint(3.9) + QPointF(96, 0));
    EXPECT_NEAR(first->durationTime(), 100 / 120.0, 1e-9);
    drag(markerPoint(50), markerPoint(50) - QPointF(300, 0));
    EXPECT_DOUBLE_EQ(cell->zoomViewArray().last()->frame().x(), 2);
    drag(markerPoint(50), markerPoint(50) + QPointF(400, 0));
    EXPECT_DOUBLE_EQ(cell->zoomViewArray().last()->frame().right(), 240 - 2);
    // The left edge keeps 4 points.
    drag(markerPoint(2), markerPoint(2) + QPointF(300, 0));
    EXPECT_DOUBLE_EQ(cell->zoomViewArray().last()->frame().width(), 4);
    const auto& r = content->lastMouseUndoRecord();
    ASSERT_TRUE(r);
    ASSERT_EQ(r->undoType(), UndoTypeChangeZoom);
    const auto z = std::static_pointer_cast<ZVUndoChangeZoomModel>(r);
    EXPECT_EQ(z->materialModel(), m);
    EXPECT_NEAR(z->originZoomModel()->durationTime(), 100 / 120.0, 1e-9);
    EXPECT_NEAR(z->changedZoomModel()->durationTime(), 4 / 120.0, 1e-9);
    EXPECT_NEAR(first->startTime(), 234 / 120.0, 1e-9); // its end stayed 2 points before the clip end
}

// A segment wider than its clip (the clip trimmed or sped up after the segment was made), moved by its
// body either way: its start stays 2 points inside the clip, as the engine and the project file need
// a segment that starts within its clip, and its end runs on past the clip's end.
TEST_F(TrackMouseEdits, ZoomSegmentWiderThanItsClipKeepsItsStartInsideIt) {
    const auto m = still(MaterialTypePhoto, 120);
    ZVTrackMaterialView* cell = add(m, 0, 0);
    auto zoom = std::make_shared<VEZoomModel>();
    zoom->setStartTime(0.5);
    zoom->setDurationTime(150 / 120.0);
    cell->addZoomModelToTrackView(zoom);
    for (const double dx : {-40.0, 40.0}) {
        SCOPED_TRACE("moved by " + std::to_string(dx));
        const QRectF f = cell->zoomViewArray().last()->frame();
        const QPointF body(cell->frame().x() + f.x() + 40, cell->frame().y() + f.center().y());
        drag(body, body + QPointF(dx, 0));
        EXPECT_DOUBLE_EQ(cell->zoomViewArray().last()->frame().x(), 2);
        EXPECT_NEAR(zoom->startTime(), 2 / 120.0, 1e-9);
        EXPECT_NEAR(zoom->durationTime(), f.width() / 120.0, 1e-9);
    }
}

TEST_F(TrackMouseEdits, MarqueeSelectsWhatItTouches) {
    ZVTrackMaterialView* a = add(still(MaterialTypePhoto, 100), 0, 0);
    ZVTrackMaterialView* b = add(still(MaterialTypePhoto, 100), 0, 0);
    const auto pip = media("blue.png", MaterialTypePIPPhoto, 0, 1);
    ZVTrackMaterialView* c = add(pip, 1, 120);
    const QPointF start(600, rowY(0));
    press(start);
    move(start + QPointF(5, 5));
    EXPECT_FALSE(content->isMarqueeShow());
    move(start + QPointF(6, 0));
    EXPECT_TRUE(content->isMarqueeShow());
    EXPECT_TRUE(content->dragView()->frame().isEmpty());
    move(start + QPointF(6, 1));
    EXPECT_EQ(content->dragView()->frame().size(), QSizeF(6, 1));
    // Up and left past the corner: clamped to the view's origin.
    move(QPointF(-50, -50));
    EXPECT_EQ(content->dragView()->frame(), QRectF(0, 0, start.x(), start.y()));
    EXPECT_NE(a->selected(), 0);
    EXPECT_TRUE(b->transitionSelected());
    // Back to touch only the second clip and the picture-in-picture clip.
    move(QPointF(150, rowY(1)));
    EXPECT_EQ(a->selected(), 0);
    EXPECT_NE(b->selected(), 0);
    EXPECT_NE(c->selected(), 0);
    release(QPointF(150, rowY(1)));
    ASSERT_FALSE(clicks.clicked.empty());
    EXPECT_TRUE(clicks.clicked.back() == b || clicks.clicked.back() == c);
    EXPECT_EQ(content->currentDragView(), clicks.clicked.back());
    EXPECT_TRUE(content->lastMouseUndoRecord() == nullptr);

    // Touching nothing: every mark cleared, the owner hears of no clip.
    press(QPointF(600, rowY(1)));
    move(QPointF(700, rowY(1) + 5));
    release(QPointF(700, rowY(1) + 5));
    EXPECT_EQ(clicks.clicked.back(), nullptr);
    EXPECT_EQ(b->selected(), 0);

    // A press and release on empty space moves the playhead there (scrolled by 100 points).
    content->setScrollOffsetX(100);
    press(QPointF(250, rowY(1)));
    release(QPointF(252, rowY(1)));
    EXPECT_NEAR(content->seekTime(), std::min(352 / 120.0, content->maxSeekTime()), 1e-9);
    content->setScrollOffsetX(0);
}

TEST_F(TrackMouseEdits, OpenPanelsGateEditing) {
    const auto m = still(MaterialTypePhoto, 100);
    ZVTrackMaterialView* a = add(m, 0, 0);
    ZVTrackMaterialView* b = add(still(MaterialTypePhoto, 100), 0, 0);
    ZVEditViewManager::sharedManager().setEditViewShowType(EditViewShowTypeEdit);
    drag(QPointF(50, rowY(0)), QPointF(200, rowY(0)));
    EXPECT_NE(a->selected(), 0);
    EXPECT_DOUBLE_EQ(m->mediaOriginTime(), 0);
    EXPECT_TRUE(content->lastMouseUndoRecord() == nullptr);
    ZVEditViewManager::sharedManager().setEditViewShowType(EditViewShowTypeZoom);
    drag(QPointF(150, rowY(0)), QPointF(150, rowY(0)));
    EXPECT_NE(a->selected(), 0);
    EXPECT_EQ(b->selected(), 0);
    ZVEditViewManager::sharedManager().setEditViewShowType(EditViewShowTypeNone);

    // A click on another row tells the owner at the press and again at the release; on the main
    // track only at the press.
    const auto pip = media("blue.png", MaterialTypePIPPhoto, 0, 1);
    ZVTrackMaterialView* c = add(pip, 1, 300);
    size_t before = clicks.clicked.size();
    drag(QPointF(350, rowY(1)), QPointF(350, rowY(1)));
    EXPECT_EQ(clicks.clicked.size(), before + 2);
    EXPECT_EQ(clicks.clicked.back(), c);
    before = clicks.clicked.size();
    drag(QPointF(150, rowY(0)), QPointF(150, rowY(0)));
    EXPECT_EQ(clicks.clicked.size(), before + 1);
}

} // namespace

// The preview hears which span of the main track a delete would take out, once per turn: the
// selected clips when they lie end to end, nothing when a gap parts them or once they are deleted.
TEST_F(TrackMouseEdits, SelectedMainTrackClipsAreHintedToThePreview) {
    ZVTrackMaterialView* a = add(still(MaterialTypePhoto, 120), 0, 0);
    ZVTrackMaterialView* b = add(still(MaterialTypePhoto, 240), 0, 0);
    ZVTrackMaterialView* c = add(still(MaterialTypePhoto, 120), 0, 0);
    ASSERT_NEAR(c->materialModel()->mediaOriginTime(), 3, 1e-9);
    rdVEDiagSetTrace(1);
    free(rdVEDiagTakeTrace());
    // the hints given since the last call, one "start end" each
    auto hints = [] {
        QCoreApplication::processEvents();
        char* t = rdVEDiagTakeTrace();
        std::istringstream lines(t ? t : "");
        free(t);
        std::vector<std::string> out;
        for (std::string line; std::getline(lines, line);) {
            std::istringstream words(line);
            std::string fn, vv, start, end;
            if (words >> fn >> vv >> start >> end && fn == "rdVEPreviewHintSelection") {
                out.push_back(start + " " + end);
            }
        }
        return out;
    };
    const QPointF inB(b->frame().center().x(), rowY(0));
    press(inB);
    release(inB);
    EXPECT_EQ(hints(), std::vector<std::string>{"1000000 3000000"});
    c->setSelected(1);
    EXPECT_EQ(hints(), std::vector<std::string>{"1000000 4000000"});
    b->setSelected(0);
    a->setSelected(1);
    EXPECT_EQ(hints(), std::vector<std::string>{"0 0"}) << "a and c with b between them";
    a->setSelected(0);
    EXPECT_EQ(hints(), std::vector<std::string>{"3000000 4000000"});
    c->setSelected(1); // no change: no hint
    EXPECT_EQ(hints(), std::vector<std::string>{});
    press(inB);
    release(inB);
    content->deleteSelectedMaterialView();
    EXPECT_EQ(hints(), std::vector<std::string>{"0 0"});
    rdVEDiagSetTrace(0);
}
