/*
 * Drives the timeline's content model through clip adds, row changes, scale changes and playhead
 * moves, then compares cell frames, clip times, row keys and engine scenes with worked numbers.
 * Clips enter through addMaterialViewWithSeekTime, which picks the row and start itself, or
 * addMaterialViewToTrackWithIndex, which is told the row. Positions are points, at 120 per second
 * until a test changes the scale, while the engine's times are microseconds. The delegate records
 * what was reported, so tests clear its lists before the step they measure. A main-track reorder
 * needs its calls in order: refresh the array, mark the track changed, pack the cells, then
 * re-time the scenes.
 */
#include "support/hang_bound.h"
#include "timeline_test_support.h"

#include "data/ZVClipLimits.h"
#include "data/ZVProjectManager.h"
#include "fixtures/media_fixtures.h"
#include "platform/Dispatch.h"
#include "support/engine_describe.h"
#include "support/test_paths.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tltest;

namespace {

// GoogleTest constructs a new object of this class for each test, so what TimelineFixture holds
// starts fresh. The engine's virtual video and the shared project manager are reached through
// static accessors instead and are not members of it.
class TrackContentModel : public ::testing::Test, public TimelineFixture {};

// refreshSeekTime takes a position in points and clamps it to the timeline, while setSeekTime
// takes seconds and stores them as given. With a 4-s clip, -50 points becomes 0 s, and 120 * 9 =
// 1080 points is 9 s, cut to 4.
TEST_F(TrackContentModel, SeekClampAndEndOfTimeline) {
    ZVTrackContent& c = *content;
    c.addMaterialViewWithSeekTime(clip(MaterialTypePIPPhoto, 4), 0);
    EXPECT_DOUBLE_EQ(c.maxSeekTime(), 4);
    EXPECT_CONSISTENT();

    // Cleared after the add so that the list compared below holds just the two refreshes.
    delegate.seekTimes.clear();
    c.refreshSeekTime(-50);
    EXPECT_EQ(c.seekTime(), 0);
    c.refreshSeekTime(120 * 9);
    EXPECT_DOUBLE_EQ(c.seekTime(), 4) << "never beyond the end";
    EXPECT_EQ(delegate.seekTimes, (std::vector<double>{0, 4}));

    c.setSeekTime(-3);
    EXPECT_EQ(c.seekTime(), -3) << "stored unchanged";
    EXPECT_EQ(delegate.seekTimes.size(), 2u) << "and not reported";
    // The playhead view follows the unclamped time too: -3 s is -360 points, and the line sits
    // half a point to the left of that before rounding.
    EXPECT_EQ(c.seekView()->geometry().x(), qRound(-3 * 120 - 0.5));
}

// setSeekTime accepts 5 s although there are no clips. Recomputing the end gives 0, and that step,
// not the setter, brings the playhead back inside the timeline and reports it.
TEST_F(TrackContentModel, EmptyTimelineEndsAtZeroAndPullsThePlayheadBack) {
    ZVTrackContent& c = *content;
    c.setSeekTime(5);
    delegate.maxSeekTimes.clear();
    c.resetMaxSeekTime();
    EXPECT_EQ(c.maxSeekTime(), 0);
    EXPECT_EQ(delegate.maxSeekTimes, (std::vector<double>{0})) << "an equal end is reported too";
    EXPECT_EQ(c.seekTime(), 0);
    ASSERT_FALSE(delegate.seekTimes.empty());
    EXPECT_EQ(delegate.seekTimes.back(), 0);
}

// The scale turns seconds into points, so only x and width may follow it; row positions and times
// stay. The picture-in-picture clip goes from x 180 and width 300 to x 360 and width 600, still
// 1.5 s and 2.5 s.
TEST_F(TrackContentModel, DoublingTheScaleDoublesPositionsNotTheDuration) {
    ZVTrackContent& c = *content;
    c.addMaterialViewWithSeekTime(clip(MaterialTypePhoto, 2), 0);
    c.addMaterialViewWithSeekTime(clip(MaterialTypePhoto, 3), 0);
    // Set before the next add because a picture-in-picture clip starts from the playhead, not from
    // the time argument of 0. It covers 1.5 to 4 s, so the photos, 0 to 2 and 2 to 5, still decide
    // the end.
    c.setSeekTime(1.5);
    ZVTrackMaterialView* pip = c.addMaterialViewWithSeekTime(clip(MaterialTypePIPPhoto, 2.5), 0);
    // Frames are kept by value, since the cells themselves change when the scale does.
    std::vector<std::pair<ZVTrackMaterialView*, QRectF>> before;
    for (const auto& cells : *c.materialViewDic()) {
        for (auto* cell : cells) {
            before.emplace_back(cell, cell->frame());
        }
    }
    const double end = c.maxSeekTime();
    EXPECT_DOUBLE_EQ(end, 5);
    EXPECT_DOUBLE_EQ(seconds(pip), 1.5);
    EXPECT_CONSISTENT();

    c.setSecondWidth(240);
    for (const auto& [cell, f] : before) {
        EXPECT_DOUBLE_EQ(cell->frame().x(), 2 * f.x());
        EXPECT_DOUBLE_EQ(cell->frame().width(), 2 * f.width());
        EXPECT_DOUBLE_EQ(cell->frame().y(), f.y());
    }
    EXPECT_DOUBLE_EQ(c.maxSeekTime(), end);
    EXPECT_CONSISTENT();

    // NaN needs a case of its own because ordered comparisons with it are false, so a plain test
    // for zero or less would let it through. The 240 set above must survive all three values.
    for (double bad : {0.0, -120.0, std::numeric_limits<double>::quiet_NaN()}) {
        c.setSecondWidth(bad);
        EXPECT_EQ(c.secondWidth(), 240) << "a scale that cannot divide is refused";
    }
}

// Width is source length divided by speed, times 120, for kinds that have a rate: 4 s at speed 4
// is 1 s, or 120 points. Zero, negative and NaN speeds must fall back to 1 and give 480.
TEST_F(TrackContentModel, ClipWidthFollowsTheRateOfItsKind) {
    ZVTrackContent& c = *content;
    struct Case {
        quint64 kind;
        double speed;
        double width;
    } cases[] = {
        {MaterialTypePIPSticker, 2, 240}, // half its 4-s source span
        {MaterialTypePIPPhoto, 2, 480},   // a photo ignores speed
        {MaterialTypePIPVideo, 0, 480},   // a speed that cannot divide counts as 1
        {MaterialTypePIPVideo, -1, 480},  {MaterialTypePIPVideo, std::numeric_limits<double>::quiet_NaN(), 480},
        {MaterialTypePIPVideo, 4, 120},
    };
    // The cases share one timeline and the speed is set before the add, because the width is read
    // from the cell right after it. A non-finite length from one bad speed would show in the
    // timeline's end, which is checked after each add.
    for (const Case& k : cases) {
        auto m = clip(k.kind, 4);
        m->setMedia(std::make_shared<VEMedia>());
        m->media()->setVideoSpeed(k.speed);
        ZVTrackMaterialView* cell = c.addMaterialViewWithSeekTime(m, 0);
        ASSERT_NE(cell, nullptr);
        EXPECT_DOUBLE_EQ(cell->frame().width(), k.width) << k.kind << " " << k.speed;
        EXPECT_TRUE(std::isfinite(c.maxSeekTime()));
        EXPECT_CONSISTENT();
    }
}

// Separates three steps: refreshMainTrackMaterialArray sorts by the models' start times,
// setIsMainTrackViewChanged permits a move, and resetMainTrackMaterialView packs the clips in
// array order.
TEST_F(TrackContentModel, MainTrackKeepsOrderAndPacksEndToEnd) {
    ZVTrackContent& c = *content;
    auto* a = c.addMaterialViewWithSeekTime(clip(MaterialTypePhoto, 2), 0);
    auto* b = c.addMaterialViewWithSeekTime(clip(MaterialTypePhoto, 3), 0);
    auto* d = c.addMaterialViewWithSeekTime(clip(MaterialTypePhoto, 1), 0);
    EXPECT_EQ(seconds(a), 0);
    EXPECT_EQ(seconds(b), 2);
    EXPECT_EQ(seconds(d), 5);
    EXPECT_EQ(c.mainTrackMaterialArray(), (ZVTrackMaterialViewArray{a, b, d}));

    // d dragged onto a's start: equal starts keep the clip map's order (a before d).
    d->materialModel()->setMediaOriginTime(0);
    // Sorting leaves the cells where they are: with starts a 0, d 0 and b 2 the array becomes a,
    // d, b, yet d's model still says 0 until the packing below.
    c.refreshMainTrackMaterialArray();
    EXPECT_EQ(c.mainTrackMaterialArray(), (ZVTrackMaterialViewArray{a, d, b}));

    c.resetMainTrackMaterialView();
    EXPECT_EQ(seconds(b), 2) << "nothing moves until the track is marked changed";

    // Packing adds up the durations in the new order: a (2 s) at 0, d (1 s) at 2, b (3 s) at 3,
    // ending at 6. The pass clears the mark itself, so a later reorder has to set it again.
    c.setIsMainTrackViewChanged(true);
    c.resetMainTrackMaterialView();
    EXPECT_FALSE(c.isMainTrackViewChanged());
    EXPECT_DOUBLE_EQ(a->materialModel()->mediaOriginTime(), 0);
    EXPECT_DOUBLE_EQ(d->materialModel()->mediaOriginTime(), 2);
    EXPECT_DOUBLE_EQ(b->materialModel()->mediaOriginTime(), 3);
    EXPECT_DOUBLE_EQ(seconds(d), 2);
    EXPECT_DOUBLE_EQ(seconds(b), 3);
    EXPECT_DOUBLE_EQ(c.maxMainSeekTime(), 6);
}

// Returns a snapshot of the shared engine timeline. A test that changes clip times has to call it
// again to see the new ones.
zv::json::Json describeTimeline() {
    return zvtest::describeVirtualVideo(VEMediaManager::shareVirualVideo().hVirualVideo());
}

// The handle as text. The trace test uses it whole, while sceneOf cuts off its first two
// characters, so the text must have at least two.
std::string hex(const void* p) {
    return zvtest::handleText(p);
}

// The engine scene of a clip as the engine describes it (null when absent).
zv::json::Json sceneOf(const zv::json::Json& d, RDVE_SCENE h) {
    // Matching on the end of the handle ignores a differing prefix or leading zeros: a wanted
    // "7f10" is found in "0x00007f10".
    const std::string want = hex(h).substr(2);
    for (const auto& s : d.value("scenes", zv::json::Json::array())) {
        const std::string handle = s.value("handle", std::string());
        // The length test must come first: the sizes are unsigned, so subtracting a longer wanted
        // text from a shorter handle would wrap to a huge position and compare() would throw.
        if (handle.size() >= want.size() && handle.compare(handle.size() - want.size(), want.size(), want) == 0) {
            return s;
        }
    }
    // An empty value means the scene was not found; callers test is_null() before trusting the
    // times.
    return {};
}

// Checks that packing the main track reaches the engine and not just the cells. Real image files
// are used, and both scene handles are asserted before the engine's description is searched for
// them.
TEST_F(TrackContentModel, PackedMainTrackIsRetimedInTheEngine) {
    ASSERT_NE(VEMediaManager::shareVirualVideo().hVirualVideo(), nullptr);
    zvtest::TempDir dir;
    const std::string red = dir.file("red.png");
    const std::string blue = dir.file("blue.png");
    ASSERT_TRUE(zvtest::makeColorImage(red, "red", 320, 240));
    ASSERT_TRUE(zvtest::makeColorImage(blue, "blue", 320, 240));

    ZVTrackContent& c = *content;
    auto* a = c.addMaterialViewWithSeekTime(clip(MaterialTypePhoto, 2, QString::fromStdString(red)), 0);
    auto* b = c.addMaterialViewWithSeekTime(clip(MaterialTypePhoto, 3, QString::fromStdString(blue)), 0);
    ASSERT_NE(a->materialModel()->hScene(), nullptr);
    ASSERT_NE(b->materialModel()->hScene(), nullptr);

    auto d = describeTimeline();
    auto sb = sceneOf(d, b->materialModel()->hScene());
    ASSERT_FALSE(sb.is_null()) << d.dump();
    // Engine times are microseconds: b follows the 2-s clip a, so it runs from 2000000 to 5000000.
    // The default of -1 makes a missing field fail the comparison.
    EXPECT_EQ(sb.value("startUs", -1), 2000000);
    EXPECT_EQ(sb.value("endUs", -1), 5000000);
    EXPECT_CONSISTENT();

    // b moved before a; packing and re-timing put it at 0 and a after it.
    b->materialModel()->setMediaOriginTime(-10.0 / 120);
    // The start of -10/120 s sorts b strictly before a. A start of 0 would tie with a and leave a
    // first. The next calls must keep this order: the packing uses the sorted array, and the scene
    // times are taken after the packing.
    c.refreshMainTrackMaterialArray();
    c.setIsMainTrackViewChanged(true);
    c.resetMainTrackMaterialView();
    c.resetMainTrackSceneTime();

    // Described afresh, since the earlier snapshot still holds the old times. b now takes 0 to 3 s
    // and a follows from 3 to 5 s.
    d = describeTimeline();
    sb = sceneOf(d, b->materialModel()->hScene());
    auto sa = sceneOf(d, a->materialModel()->hScene());
    ASSERT_FALSE(sa.is_null());
    EXPECT_EQ(sb.value("startUs", -1), 0);
    EXPECT_EQ(sb.value("endUs", -1), 3000000);
    EXPECT_EQ(sa.value("startUs", -1), 3000000);
    EXPECT_EQ(sa.value("endUs", -1), 5000000);
    EXPECT_CONSISTENT();
}

// ---- Adding ----

TEST_F(TrackContentModel, PictureInPictureGapSearch) {
    ZVTrackContent& c = *content;
    c.setSeekTime(0);
    c.addMaterialViewWithSeekTime(clip(MaterialTypePIPPhoto, 4), 0);
    c.setSeekTime(6);
    c.addMaterialViewWithSeekTime(clip(MaterialTypePIPPhoto, 3), 0);

    // The row holds 0 to 4 and 6 to 9, so the gap from 4 to 6 is 2 s wide and the playhead stands
    // inside the first clip. A 2-s clip is not put there and goes behind the last one, at 9; the
    // argument 55 plays no part.
    c.setSeekTime(2);
    auto* two = c.addMaterialViewWithSeekTime(clip(MaterialTypePIPPhoto, 2), 55);
    EXPECT_DOUBLE_EQ(seconds(two), 9) << "a gap exactly as wide is not used";
    EXPECT_DOUBLE_EQ(two->materialModel()->mediaOriginTime(), 9);
    EXPECT_DOUBLE_EQ(c.seekTime(), 9) << "the playhead jumps to the new clip";
    EXPECT_CONSISTENT();

    // The add above moved the playhead to 9, so it is put back before the same search is tried
    // with 1.5 s, which is less than the gap and lands at 4.
    c.setSeekTime(2);
    auto* small = c.addMaterialViewWithSeekTime(clip(MaterialTypePIPPhoto, 1.5), 0);
    EXPECT_DOUBLE_EQ(seconds(small), 4);
    EXPECT_EQ(c.materialViewsOfTrack(1).size(), 4);
    EXPECT_CONSISTENT();
}

// The gap search does not apply when the playhead lies before the row's first clip. The new clip
// covers 0.5 to 3.5 and the old one 1 to 5, so a row's clips may overlap and code that walks a row
// must not assume otherwise.
TEST_F(TrackContentModel, ClipBeforeEveryOtherStartsAtThePlayheadEvenOverlapping) {
    ZVTrackContent& c = *content;
    c.setSeekTime(1);
    c.addMaterialViewWithSeekTime(clip(MaterialTypePIPPhoto, 4), 0);
    c.setSeekTime(0.5);
    auto* cell = c.addMaterialViewWithSeekTime(clip(MaterialTypePIPPhoto, 3), 0);
    EXPECT_DOUBLE_EQ(seconds(cell), 0.5);
    EXPECT_CONSISTENT();
}

TEST_F(TrackContentModel, WhichKindsTakeTheGivenTime) {
    ZVTrackContent& c = *content;
    c.setSeekTime(2);
    auto* text = c.addMaterialViewWithSeekTime(clip(MaterialTypeText, 1), 7);
    EXPECT_DOUBLE_EQ(seconds(text), 7);
    // Set again so that the effect's expected start does not depend on what adding the text did to
    // the playhead.
    c.setSeekTime(2);
    auto* effect = c.addMaterialViewWithSeekTime(clip(MaterialTypeEffect, 1), 7);
    EXPECT_DOUBLE_EQ(seconds(effect), 2) << "an effect starts from the current playhead";
    EXPECT_EQ(c.addMaterialViewWithSeekTime(nullptr, 1), nullptr);
    EXPECT_EQ(c.addMaterialViewWithSeekTime(clip(16, 1), 1), nullptr) << "an unknown kind has no row";
    // The two refused adds, a null clip and an unknown kind, must not use up an id, so only the
    // text and the effect are counted.
    EXPECT_EQ(c.indexValueArray().size(), 2);
    EXPECT_CONSISTENT();
}

// Titles hold the ends of the main track. With a at 0 to 2 and the closing title at 2, a new 3-s
// clip takes 2 to 5 and pushes the title to 5. The 1-s opening title then shifts all of them by
// one second.
TEST_F(TrackContentModel, OpeningAndClosingTitles) {
    ZVTrackContent& c = *content;
    auto* a = c.addMaterialViewWithSeekTime(clip(MaterialTypePhoto, 2), 0);
    auto closing = clip(MaterialTypeTitle, 1);
    // The flag is set before the add because the placement depends on it; the same holds for the
    // opening title below.
    closing->setIsTextEnding(true);
    auto* t = c.addMaterialViewWithSeekTime(closing, 0);
    EXPECT_DOUBLE_EQ(seconds(t), 2);

    auto* b = c.addMaterialViewWithSeekTime(clip(MaterialTypePhoto, 3), 0);
    EXPECT_DOUBLE_EQ(seconds(b), 2) << "a clip goes where the closing title began";
    EXPECT_DOUBLE_EQ(seconds(t), 5);
    EXPECT_DOUBLE_EQ(t->materialModel()->mediaOriginTime(), 5);
    EXPECT_CONSISTENT();

    auto opening = clip(MaterialTypeTitle, 1);
    opening->setIsTextOpening(true);
    auto* o = c.addMaterialViewWithSeekTime(opening, 0);
    EXPECT_DOUBLE_EQ(seconds(o), 0);
    EXPECT_DOUBLE_EQ(seconds(a), 1);
    EXPECT_DOUBLE_EQ(seconds(b), 3);
    EXPECT_DOUBLE_EQ(seconds(t), 6);
    EXPECT_DOUBLE_EQ(b->materialModel()->mediaOriginTime(), 3);
    // The opening title was added last but must come first both in the sorted main-track array and
    // in row 0's own list.
    EXPECT_EQ(c.mainTrackMaterialArray(), (ZVTrackMaterialViewArray{o, a, b, t}));
    EXPECT_EQ(c.materialViewsOfTrack(0), (ZVTrackMaterialViewArray{o, a, b, t})) << "the list is kept sorted";
    EXPECT_CONSISTENT();
}

TEST_F(TrackContentModel, IdsCountEveryPlacementAndTheFirstAddStartsThePreview) {
    ZVTrackContent& c = *content;
    rdVEDiagSetTrace(1);
    // Takes and drops whatever was traced before, so the next take covers the first add alone. The
    // caller owns the returned buffer, and free() accepts null.
    free(rdVEDiagTakeTrace());
    auto* first = c.addMaterialViewWithSeekTime(clip(MaterialTypePhoto, 1), 0);
    char* trace = rdVEDiagTakeTrace();
    // A std::string must not be built from a null pointer, so no trace becomes an empty string.
    const std::string firstTrace = trace ? trace : "";
    free(trace);
    auto* second = c.addMaterialViewWithSeekTime(clip(MaterialTypeMusic, 1), 0);
    trace = rdVEDiagTakeTrace();
    const std::string secondTrace = trace ? trace : "";
    free(trace);
    rdVEDiagSetTrace(0);

    EXPECT_EQ(first->materialModel()->indexValue(), 0);
    EXPECT_EQ(second->materialModel()->indexValue(), 1);
    EXPECT_EQ(c.indexValueArray(), (QList<qint64>{0, 1}));
    EXPECT_CONSISTENT();
    // The timeline starts the preview and pauses it at once (the translation's own seeks differ).
    const std::string handle = hex(VEMediaManager::shareVirualVideo().hVirualVideo());
    // Searched for as two adjacent lines, so another engine call between the start and the pause
    // would fail the test too.
    const std::string startAndPause = "rdVEPreview " + handle + "\nrdVEPreviewPause " + handle;
    EXPECT_NE(firstTrace.find(startAndPause), std::string::npos) << firstTrace;
    EXPECT_EQ(secondTrace.find(startAndPause), std::string::npos) << "only into an empty timeline\n" << secondTrace;
}

// A type's first clip leaves one empty row of that type below it, within a limit per type. The
// expected lists are row types from top to bottom, and the position in the list is the row's
// index.
TEST_F(TrackContentModel, SpareRowsByType) {
    ZVTrackContent& c = *content;
    c.addMaterialViewWithSeekTime(clip(MaterialTypePIPPhoto, 1), 0);
    EXPECT_EQ(rowTypes(c), (std::vector<quint64>{0, 1, 1, 3, 6, 7})) << "one empty picture-in-picture row below";
    EXPECT_EQ(delegate.addedRows, (std::vector<quint64>{1}));
    // This clip joins row 1, which is already filled, so row 2 is still the spare and no row is
    // added.
    c.addMaterialViewWithSeekTime(clip(MaterialTypePIPPhoto, 1), 0);
    EXPECT_EQ(rowTypes(c).size(), 6u) << "adds use the first row of their type";

    // Subtitles never get a spare row.
    c.addMaterialViewWithSeekTime(clip(MaterialTypeSubtitle, 1), 0);
    EXPECT_EQ(rowTypes(c), (std::vector<quint64>{0, 1, 1, 2, 3, 6, 7}));
    EXPECT_CONSISTENT();

    // Effects stop at two rows.
    c.addMaterialViewWithSeekTime(clip(MaterialTypeEffect, 1), 0);
    EXPECT_EQ(rowTypes(c), (std::vector<quint64>{0, 1, 1, 2, 3, 4, 4, 6, 7}));
    // Index 6 is the second effect row in the list above. Filling it uses up the spare, and the
    // limit of two keeps a third from appearing.
    c.addMaterialViewToTrackWithIndex(clip(MaterialTypeEffect, 1), 6);
    EXPECT_EQ(rowTypes(c), (std::vector<quint64>{0, 1, 1, 2, 3, 4, 4, 6, 7}));

    // Picture-in-picture stops at ten rows.
    for (int filled = 2; filled <= 10; ++filled) {
        // Each pass fills the current spare, which creates the next one at index filled + 1. The
        // pass for 10 fills the last allowed row, so no eleventh appears and all ten hold clips.
        c.addMaterialViewToTrackWithIndex(clip(MaterialTypePIPPhoto, 1), filled);
    }
    qint64 pipRows = 0;
    for (auto t : rowTypes(c)) {
        pipRows += t == 1;
    }
    EXPECT_EQ(pipRows, 10);
    for (qint64 i = 1; i <= 10; ++i) {
        EXPECT_FALSE(c.materialViewsOfTrack(i).isEmpty()) << i;
    EXPECT_CONSISTENT();
    }
}

TEST_F(TrackContentModel, NewRowGoesByTypeAndKeysBelowMoveDown) {
    ZVTrackContent& c = *content;
    auto* music = c.addMaterialViewWithSeekTime(clip(MaterialTypeMusic, 2), 0);
    ASSERT_EQ(rowTypes(c), (std::vector<quint64>{0, 1, 3, 6, 6, 7}));
    EXPECT_EQ(c.materialViewsOfTrack(3), (ZVTrackMaterialViewArray{music}));

    // Overlays have no row at first, so the add inserts two, the clip's and a spare, at indexes 3
    // and 4, between types 3 and 6. The music's key must go from 3 to 5, or its cell would belong
    // to an overlay row.
    auto* overlay = c.addMaterialViewWithSeekTime(clip(MaterialTypeOverlay, 1), 0);
    EXPECT_EQ(rowTypes(c), (std::vector<quint64>{0, 1, 3, 5, 5, 6, 6, 7}));
    EXPECT_EQ(c.materialViewsOfTrack(3), (ZVTrackMaterialViewArray{overlay}));
    EXPECT_EQ(c.materialViewsOfTrack(5), (ZVTrackMaterialViewArray{music})) << "renumbered by the two new rows";
    EXPECT_TRUE(c.materialViewsOfTrack(4).isEmpty());
    EXPECT_TRUE(c.materialViewsOfTrack(6).isEmpty());
    EXPECT_FALSE(c.materialViewDic()->contains(QStringLiteral("8")));
    // Every cell stands in its row's band.
    for (auto it = c.materialViewDic()->cbegin(); it != c.materialViewDic()->cend(); ++it) {
        // The dictionary's keys are row indexes written as text, so they are turned back into
        // numbers to find the row view.
        const double rowY = c.contentItemArray()[it.key().toLongLong()]->frame().y();
        for (auto* cell : *it) {
            EXPECT_DOUBLE_EQ(cell->frame().y(), rowY) << it.key().toStdString();
        }
    }
    ASSERT_EQ(c.contentItemArray().size(), c.dataSourceArray().size());
    // Rows of types 0 and 1 take 75 points and the others here 35, so index 3 starts at 185. All
    // eight rows and the 10 points below them make 370.
    EXPECT_DOUBLE_EQ(c.contentItemArray()[3]->frame().y(), 75 + 75 + 35);
    EXPECT_DOUBLE_EQ(c.contentFrame().height(), 75 + 75 + 6 * 35 + 10);
    EXPECT_CONSISTENT();
}

TEST_F(TrackContentModel, EmptiedRowCollapsesItsBlock) {
    ZVTrackContent& c = *content;
    // Picture-in-picture rows 1 and 2 hold clips, row 3 is the spare; music below.
    c.addMaterialViewWithSeekTime(clip(MaterialTypePIPPhoto, 1), 0);
    auto* second = c.addMaterialViewToTrackWithIndex(clip(MaterialTypePIPPhoto, 1), 2);
    c.addMaterialViewWithSeekTime(clip(MaterialTypeMusic, 1), 0);
    ASSERT_EQ(rowTypes(c), (std::vector<quint64>{0, 1, 1, 1, 3, 6, 6, 7}));
    auto* music = c.materialViewsOfTrack(5).value(0);
    ASSERT_NE(music, nullptr);

    // Row 1 emptied (its clip deleted).
    for (auto* cell : c.materialViewDic()->take(QStringLiteral("1"))) {
        delete cell;
    }
    // Both the emptied row and the spare go, leaving one picture-in-picture row. The second clip's
    // key changes from 2 to 1 and the music's from 5 to 3, and the cells have to move to the new
    // rows' positions.
    EXPECT_EQ(c.autoDeleteTrackWithIndex(1), 1);
    EXPECT_EQ(rowTypes(c), (std::vector<quint64>{0, 1, 3, 6, 6, 7}));
    EXPECT_EQ(c.materialViewsOfTrack(1), (ZVTrackMaterialViewArray{second}));
    EXPECT_EQ(c.materialViewsOfTrack(3), (ZVTrackMaterialViewArray{music})) << "keys below moved up by 2";
    EXPECT_DOUBLE_EQ(second->frame().y(), 75);
    EXPECT_DOUBLE_EQ(music->frame().y(), c.contentItemArray()[3]->frame().y());

    EXPECT_EQ(c.autoDeleteTrackWithIndex(1), 1) << "a filled row stays";
    // Row 0 has no clips in this test either, so it is its place as the main track that keeps it.
    EXPECT_EQ(c.autoDeleteTrackWithIndex(0), 0);
    EXPECT_EQ(rowTypes(c).front(), 0u) << "the main track is never removed";
}

// Remove all empty tracks takes away every row without a clip but the main track, default and spare
// rows too (putting them back at once left the timeline as it was); filled rows close up in order.
TEST_F(TrackContentModel, RemovingAllEmptyRowsLeavesTheMainTrackAndTheFilledRows) {
    ZVTrackContent& c = *content;
    auto* pip = c.addMaterialViewWithSeekTime(clip(MaterialTypePIPPhoto, 1), 0);
    // Six extra rows join the six present after the first add, with several of the same type, so
    // the removal has to cope with runs of empty rows and not just single ones.
    for (quint64 t : {3, 3, 4, 6, 6, 7}) {
        c.addContent(ZVTrackCategoryModel(t));
    }
    ASSERT_EQ(rowTypes(c).size(), 12u);
    // The music goes in at index 9 with empty rows above it, so its key has to fall from 9 to 2
    // when they are removed.
    auto* music = c.addMaterialViewToTrackWithIndex(clip(MaterialTypeMusic, 1), 9);
    ASSERT_NE(music, nullptr);

    c.deleteEmptyContents();
    EXPECT_EQ(rowTypes(c), (std::vector<quint64>{0, 1, 6}));
    EXPECT_EQ(c.materialViewsOfTrack(1), (ZVTrackMaterialViewArray{pip}));
    EXPECT_EQ(c.materialViewsOfTrack(2), (ZVTrackMaterialViewArray{music}));
    EXPECT_EQ(c.contentItemArray().size(), 3);
    EXPECT_DOUBLE_EQ(music->frame().y(), c.contentItemArray()[2]->frame().y());
    // An empty main track stays; nothing else is left to remove.
    c.deleteEmptyContents();
    EXPECT_EQ(rowTypes(c), (std::vector<quint64>{0, 1, 6}));
    EXPECT_GT(delegate.categoryArrays, 0);
    EXPECT_CONSISTENT();
}

// A project file with a speed of 1e-9 and a start of 2^63 µs is refused by the reader with the
// field named; the same numbers handed over in a record are brought into range before any width
// or engine time is derived from them.
TEST_F(TrackContentModel, HostileTimesFromAFileAreClampedBeforeTheyReachTheTimeline) {
    zvtest::TempDir dir;
    const std::string video = dir.file("v.mp4");
    zvtest::VideoSpec spec;
    spec.seconds = 1;
    ASSERT_TRUE(zvtest::makeColorVideo(video, spec));
    QString stored = QString::fromStdString(video);
    // Each slash becomes two backslashes, which JSON reads back as one, so the stored path has
    // backslash separators.
    stored.replace(QLatin1Char('/'), QStringLiteral("\\\\"));
    const std::string clipJson = R"({"FilePath": ")" + stored.toStdString() +
                                 R"(", "MaterialType": 1, "strDisplayText": "far", "StartTimeLine": 9223372036854775808,)"
                                 R"( "StartCutTime": 0, "EndCutTime": 1000000, "Speed": 1e-9})";
    const std::string text = R"({"AspectRation": 0, "TimeLine": [{"LineType": 6, "LineIndex": 0, "MaterialList": [)" +
                             clipJson + "]}]}";
    const QString path = QString::fromStdString(dir.file("hostile.zvp"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::fromStdString(text));
    f.close();

    ZVProjectManager pm;
    EXPECT_FALSE(pm.openFile(path, AspectRationTypeFromFile));
    EXPECT_TRUE(pm.lastOpenError().contains(QStringLiteral("StartTimeLine"))) << pm.lastOpenError().toStdString();

    ZVTrackMaterialModelPtr read = clip(MaterialTypePIPVideo, 1, QString::fromStdString(video));
    // The same 2^63 µs in the model's unit, about 9.2e12 s. It is set directly on the clip, past
    // the reader's check, so the add itself has to bring it into range.
    read->setMediaOriginTime(9223372036854775808.0 / 1e6);
    read->media()->setVideoSpeed(1e-9);

    // As a project is loaded: at the time the file gives, no undo record.
    ZVTrackContent& c = *content;
    c.setRegistersUndo(false);
    read->setNonAutoSeek(true);
    ZVTrackMaterialView* cell = c.addMaterialViewToTrackWithIndex(read, 1);
    ASSERT_NE(cell, nullptr);
    EXPECT_DOUBLE_EQ(read->media()->videoSpeed(), ZVClipLimits::kMinSpeed);
    EXPECT_DOUBLE_EQ(read->mediaOriginTime(), ZVClipLimits::kMaxTime);
    EXPECT_DOUBLE_EQ(cell->frame().x(), ZVClipLimits::kMaxTime * 120);
    EXPECT_DOUBLE_EQ(cell->frame().width(), 1 / ZVClipLimits::kMinSpeed * 120);
    // The 10 is the length in seconds of this 1-s clip at the lowest speed, 1 / kMinSpeed, so it
    // has to change along with that limit.
    EXPECT_DOUBLE_EQ(c.maxSeekTime(), ZVClipLimits::kMaxTime + 10);
    ASSERT_NE(read->hScene(), nullptr);
    EXPECT_CONSISTENT();

    // Scrolled to it, it is on screen where its time says.
    c.show();
    // One second past the clip's start is well inside its 10 s. The view is shown first because
    // isVisible() is false for a child of a hidden widget.
    c.scrollContentView(ZVClipLimits::kMaxTime + 1);
    EXPECT_TRUE(cell->isVisible());
    EXPECT_CONSISTENT();
}

TEST_F(TrackContentModel, TransitionGoesToTheJunctionUnderThePlayhead) {
    ZVTrackContent& c = *content;
    auto* a = c.addMaterialViewWithSeekTime(clip(MaterialTypePhoto, 1), 0);
    auto* b = c.addMaterialViewWithSeekTime(clip(MaterialTypePhoto, 1), 0);
    auto* d = c.addMaterialViewWithSeekTime(clip(MaterialTypePhoto, 1), 0);
    // With no clip selected, the junction has to come from the playhead alone.
    a->setSelected(0);
    b->setSelected(0);
    d->setSelected(0);

    // On the boundary of a and b, b not last: the junction after b.
    c.setSeekTime(1);
    auto t1 = clip(MaterialTypeTransition, 2);
    EXPECT_EQ(c.addMaterialViewWithSeekTime(t1, 1), nullptr) << "a transition makes no cell";
    // The index is the position in the main track of the clip before the junction: b is 1 in a, b,
    // d. The transition is stored on that clip's model, and the view dictionary uses the same
    // number as text.
    EXPECT_EQ(c.transitionIndex(), 1);
    EXPECT_EQ(b->materialModel()->transitionModel(), t1);
    EXPECT_DOUBLE_EQ(t1->mediaRightTime(), 1) << "a new transition lasts one second";
    ASSERT_TRUE(c.transitionViewDic().contains(QStringLiteral("1")));
    EXPECT_EQ(c.currentDragView(), b);
    EXPECT_EQ(delegate.clickedTransitions.back(), b);
    EXPECT_CONSISTENT();

    // On the boundary of b and the last clip: the junction after b again (replacing its transition).
    c.setSeekTime(2);
    auto t2 = clip(MaterialTypeTransition, 3);
    c.addTransitionMaterialView(t2);
    EXPECT_EQ(c.transitionIndex(), 1);
    EXPECT_EQ(b->materialModel()->transitionModel(), t2);

    // Inside the last clip only: nothing attached.
    c.setSeekTime(2.5);
    // At 2.5 s the playhead is inside d, which has no clip after it, so there is no junction to
    // attach to.
    auto t3 = clip(MaterialTypeTransition, 1);
    c.addTransitionMaterialView(t3);
    EXPECT_EQ(d->materialModel()->transitionModel(), nullptr);
    EXPECT_EQ(a->materialModel()->transitionModel(), nullptr);
    EXPECT_CONSISTENT();
}

} // namespace

namespace {

TEST_F(TrackContentModel, AddsAreAutosavedOnceAfterTheEvent) {
    ZVTrackContent& c = *content;
    c.addMaterialViewWithSeekTime(clip(MaterialTypePhoto, 1), 0);
    c.addMaterialViewWithSeekTime(clip(MaterialTypePIPPhoto, 1), 0);
    // Both adds leave a single save pending, which runs only once the main loop turns. The loop
    // therefore has to be run before the file can be looked for.
    EXPECT_TRUE(c.isDraftSavePending());
    ASSERT_TRUE(zv::Dispatch::runMainLoopUntil([&] { return !c.isDraftSavePending(); }, zvtest::kHangMs));
    // A cleared pending mark only says that the main loop has done its part; reading the file
    // before the queue is finished could find it absent or incomplete.
    ZVProjectManager::sharedManager().waitForSaves(); // written on the save queue
    const QString file = ZVProjectManager::sharedManager().projectFile();
    ASSERT_FALSE(file.isEmpty());
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << file.toStdString();
    const auto json = zv::json::parse(saved.readAll().toStdString());
    ASSERT_TRUE(json.has_value());
    EXPECT_NE(json->dump().find("MaterialList"), std::string::npos);
}

} // namespace

namespace {

// The row list and the row views can differ in number: an empty list is stored but the five views
// stay, so code that indexes one by the other must check both sizes.
TEST_F(TrackContentModel, NewRowListRebuildsRowViewsButAnEmptyOneLeavesThem) {
    ZVTrackContent& c = *content;
    ASSERT_EQ(c.contentItemArray().size(), 5);
    c.setDataSourceArray({});
    EXPECT_TRUE(c.dataSourceArray().isEmpty());
    EXPECT_EQ(c.contentItemArray().size(), 5) << "the old row views stay";

    QList<ZVTrackCategoryModel> rows{ZVTrackCategoryModel(0), ZVTrackCategoryModel(2)};
    c.setDataSourceArray(rows);
    ASSERT_EQ(c.contentItemArray().size(), 2);
    // The second row starts below the 75-point main row. Its view is 33 points high in a 35-point
    // band, and with no clips it is one and a half times the 800-point view width, 1200.
    EXPECT_EQ(c.contentItemArray()[1]->frame(), QRectF(0, 75, 1.5 * 800, 33));
    EXPECT_DOUBLE_EQ(c.contentFrame().height(), 75 + 35 + 10);
    EXPECT_EQ(c.dataSourceArray()[1].imageString(), QStringLiteral("microphone"));
    EXPECT_FALSE(c.dataSourceArray()[1].isWide());
}

} // namespace
