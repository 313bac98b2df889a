// The older track views: the trim handle's click area, its drag limits for media clips, and the
// selectable transition and clip blocks with their watch on clicks elsewhere. Real mouse events.
#include "timelineviews/BaseCutTrackView.h"
#include "timelineviews/BaseTrackBlockView.h"

#include "platform/UserDefaults.h"
#include "support/test_paths.h"

#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace {

bool privateTree() {
    static zvtest::TempDir root;
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(root.path() + "/config"));
    return true;
}
const bool kPrivate = privateTree();

struct Reports : BaseCutTrackViewDelegate {
    struct Report {
        bool finish;
        float value;
        qint64 type;
    };
    std::vector<Report> all;
    void getCutViewMoveValue(float v, qint64 t) override { all.push_back({false, v, t}); }
    void getFinishViewMoveValue(float v, qint64 t) override { all.push_back({true, v, t}); }
};

class TrimHandle : public ::testing::Test {
protected:
    void SetUp() override {
        zv::UserDefaults::standardUserDefaults().setDouble(10.0, QStringLiteral("rulerStep")); // 10 points/s
        host.resize(600, 100);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    }
    // A right (or left) handle 10 by 30 at x for a 5-second media clip standing at 100…130.
    BaseCutTrackView* handle(qint64 type, double x, const QString& kind = ".mp4") {
        auto* h = new BaseCutTrackView(QRectF(x, 0, 10, 30), type, 0, &host);
        h->setCutTrackDelegate(&reports);
        h->setTrackType(kind);
        h->setOriginTime(5);
        h->setOriginX(100);
        h->setOriginMAXX(130);
        h->setClipWidth(30);
        h->show();
        return h;
    }
    // A drag in the host from `from` by dx points.
    void drag(QPoint from, int dx) {
        QTest::mousePress(&host, Qt::LeftButton, {}, from);
        QTest::mouseMove(&host, from + QPoint(dx, 0));
        QTest::mouseRelease(&host, Qt::LeftButton, {}, from + QPoint(dx, 0));
    }

    QWidget host;
    Reports reports;
};

TEST_F(TrimHandle, TakesClicksAroundItselfAndHoldsMediaToItsLength) {
    BaseCutTrackView* h = handle(1, 125);
    EXPECT_EQ(h->hitRect(), QRectF(108, -7, 44, 44));
    // 17 points left of the handle, outside its bounds: the press is the handle's. 40 points right
    // would make the clip 70 points long; it may grow to 50 (5 s at 10 points per second).
    drag(QPoint(108, 20), 40);
    ASSERT_EQ(reports.all.size(), 2u);
    EXPECT_FALSE(reports.all[0].finish);
    EXPECT_FLOAT_EQ(reports.all[0].value, 20);
    EXPECT_TRUE(reports.all[1].finish);
    EXPECT_FLOAT_EQ(reports.all[1].value, 20);
    EXPECT_EQ(reports.all[1].type, 1);
    EXPECT_EQ(h->x(), 150); // the handle stops at the clip's longest end
    EXPECT_FLOAT_EQ(h->moveValue(), 40);

    // Past the area nothing is taken.
    reports.all.clear();
    drag(QPoint(106, 20), 40);
    EXPECT_TRUE(reports.all.empty());
}

TEST_F(TrimHandle, OffsetsForEachCase) {
    struct Case {
        const char* what;
        qint64 type;
        QString kind;
        int dx;
        float offset;
        bool crossedReportsAsDrag;
    } cases[] = {
        {"right, within", 1, ".mp4", 10, 10, false},
        {"right, longer than the source", 1, ".MOV", 40, 20, false},
        {"right, across the left end", 1, ".mp3", -45, -40, true},
        {"left, within", 0, ".mp4", 10, 10, false},
        {"left, longer than the source", 0, ".webm", -40, -20, false},
        {"left, across the right end", 0, ".avi", 35, 20, false},
        {"not a media file: free", 1, ".png", 40, 40, false},
        {"no kind at all: free", 0, "", -40, -40, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reports.all.clear();
        const double x = c.type == 1 ? 125 : 100;
        BaseCutTrackView* h = handle(c.type, x, c.kind);
        drag(QPoint(int(x) + 5, 15), c.dx);
        ASSERT_EQ(reports.all.size(), 2u);
        EXPECT_FLOAT_EQ(reports.all[0].value, c.offset);
        EXPECT_FLOAT_EQ(reports.all[1].value, c.offset);
        EXPECT_EQ(reports.all[1].finish, !c.crossedReportsAsDrag);
        if (!BaseCutTrackView::isMediaType(c.kind)) {
            EXPECT_EQ(h->x(), int(x) + c.dx) << "a free handle follows the pointer";
        }
        delete h;
    }
    // A left handle whose clip is already as long as its source reports 0 when pulled further.
    BaseCutTrackView* full = handle(0, 80);
    full->setOriginX(80);
    full->setOriginMAXX(130);
    full->setClipWidth(50);
    reports.all.clear();
    drag(QPoint(85, 15), -20);
    ASSERT_FALSE(reports.all.empty());
    EXPECT_FLOAT_EQ(reports.all.back().value, 0);
    EXPECT_EQ(full->x(), 80);
}

TEST_F(TrimHandle, NoRulerStepNoScaleNoReport) {
    zv::UserDefaults::standardUserDefaults().setDouble(0.0, QStringLiteral("rulerStep"));
    BaseCutTrackView* h = handle(1, 125);
    drag(QPoint(130, 15), 40);
    EXPECT_TRUE(reports.all.empty());
    EXPECT_EQ(h->x(), 125);
}

struct RemoveLog : BaseTransitionViewDelegate {
    int removed = 0;
    void removeOfView(BaseTransitionView*) override { ++removed; }
};

TEST(TrackBlocks, SelectionFollowsClicksInsideAndOutside) {
    QWidget host;
    host.resize(400, 120);
    auto* transition = new BaseTransitionView(&host);
    transition->setGeometry(20, 20, 60, 40);
    auto* clip = new BaseVideoTrackView(&host);
    clip->setGeometry(200, 20, 120, 40);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    RemoveLog log;
    transition->setTransitionDelegate(&log);

    // A right press on an unselected block offers nothing.
    QTest::mousePress(transition, Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_EQ(transition->contextMenu(), nullptr);
    QTest::mouseRelease(transition, Qt::RightButton, {}, QPoint(10, 10));

    QTest::mouseClick(transition, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(transition->isSelected());
    EXPECT_EQ(transition->borderColor(), BaseTrackBlockView::kSelectedBorder);
    EXPECT_TRUE(transition->isMonitoring());
    // A click inside keeps it selected.
    QTest::mouseClick(transition, Qt::LeftButton, {}, QPoint(30, 30));
    EXPECT_TRUE(transition->isSelected());
    // A right press while selected offers to delete it.
    QTest::mousePress(transition, Qt::RightButton, {}, QPoint(10, 10));
    ASSERT_NE(transition->contextMenu(), nullptr);
    ASSERT_EQ(transition->contextMenu()->actions().size(), 1);
    EXPECT_EQ(transition->contextMenu()->actions()[0]->text(), QString::fromUtf8("删除"));
    transition->contextMenu()->actions()[0]->trigger();
    EXPECT_EQ(log.removed, 1);
    transition->contextMenu()->close();

    // The clip block, selected by its owner, and the transition both drop out at a click elsewhere.
    clip->setIsSelect(true);
    clip->initBorder();
    clip->initMonitor();
    QTest::mouseClick(&host, Qt::LeftButton, {}, QPoint(150, 100));
    EXPECT_FALSE(transition->isSelected());
    EXPECT_FALSE(clip->isSelect());
    EXPECT_EQ(transition->borderColor(), BaseTrackBlockView::kNormalBorder);
    EXPECT_EQ(clip->borderColor(), BaseTrackBlockView::kNormalBorder);
    EXPECT_FALSE(transition->isMonitoring());
    EXPECT_FALSE(clip->isMonitoring());
}

} // namespace
