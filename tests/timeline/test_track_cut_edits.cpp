// Delete, split and freeze frame with their undo steps, live speed changes, the global volume and
// the subtitle row's hooks, on real media, checked against the engine's own description.
#include "timeline_test_support.h"

#include "data/VEMediaHelper.h"
#include "data/ZVEditViewManager.h"
#include "data/ZVFileManager.h"
#include "data/ZVProjectManager.h"
#include "fixtures/media_fixtures.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "support/test_paths.h"
#include "timeline/ZVTrackTransitionView.h"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>

using namespace tltest;

namespace {

// The constant exists for the call that initialises it. Namespace-scope initialisers run before
// the first test starts, so the call has done its work before any fixture or shared manager is
// used here.
const bool kPrivateTree = usePrivateCacheAndConfig();

// The media files are made once for the whole suite and tests treat them as read-only, while each
// test builds its own timeline from them. Tests edit through `content`, then compare three views
// of the result: the clip records, the cells on the track, and the engine's description.
class TrackCutEdits : public ::testing::Test, public TimelineFixture {
protected:
    static void SetUpTestSuite() {
        dir = new zvtest::TempDir();
        // 30 s at 4 fps, frame n grey 2n: a picture tells its source time (18 s → grey 144).
        zvtest::IndexedSpec spec;
        // 120 frames at step 2 end at grey 238, still inside the 8-bit range, so each frame keeps
        // a grey of its own. A longer video or a larger step would pass 255, and a picture would
        // no longer tell its source time.
        spec.frames = 120;
        spec.fps = 4;
        spec.step = 2;
        spec.gop = 8;
        spec.bframes = 0;
        ASSERT_TRUE(zvtest::makeIndexedVideo(dir->file("indexed.mp4"), spec));
        ASSERT_TRUE(makeToneVideo(dir->file("tone.mp4"), 4));
        ASSERT_TRUE(zvtest::makeColorImage(dir->file("blue.png"), "blue", 64, 48));
        ASSERT_TRUE(zvtest::makeTone(dir->file("music.wav"), 330, 4));
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    // The panel type lives in a shared manager that outlives the test. Left set, a panel opened by
    // one test would make the next test's deletes do nothing.
    void TearDown() override { ZVEditViewManager::sharedManager().setEditViewShowType(EditViewShowTypeNone); }

    // Dereferences `dir`, so it works between the suite's set-up and tear-down, not in a
    // namespace-scope or static initialiser.
    static QString file(const char* name) { return QString::fromStdString(dir->file(name)); }

    // A probed clip of `path` as `kind`, cut from `left` to `right` of its source at `speed`.
    static ZVTrackMaterialModelPtr media(const char* name, quint64 kind, double left, double right, double speed = 1) {
        return probedClip(file(name), kind, left, right, speed);
    }
    static ZVTrackMaterialModelPtr photo(quint64 kind, double seconds) { return media("blue.png", kind, 0, seconds); }
    // `at` is a request, not a promise. Main track clips are packed one after another, so a clip
    // added at the default 0 behind a 5-second photo starts at 5 s.
    ZVTrackMaterialView* add(const ZVTrackMaterialModelPtr& m, double at = 0) {
        return content->addMaterialViewWithSeekTime(m, at);
    }
    // The result points into `d`, so the description has to outlive it. Callers keep the
    // description in a named variable, or copy the value out within the same expression. Handles
    // are read from the clip's record at the time of the call.
    const zv::json::Json* sceneOf(const zv::json::Json& d, const ZVTrackMaterialModelPtr& m) {
        return findHandle(d, "scenes", m->hScene());
    }
    // Reads the engine's graph as it stands now. A description taken before an edit, an undo or a
    // redo doesn't follow it, so tests call this again after each change they want to see.
    zv::json::Json describe() {
        return zvtest::describeVirtualVideo(VEMediaManager::shareVirualVideo().hVirualVideo());
    }
    // The form used for whole-state equality: taken before an edit it is compared after undo, and
    // taken after the edit it is compared after redo.
    zv::json::Json engine() { return canonical(foreign); }

    static inline zvtest::TempDir* dir = nullptr;
};

// ---- Split ---------------------------------------------------------------------------------------

TEST_F(TrackCutEdits, SplitAtSpeedTwoCutsTheSourceAtTwiceTheTimelineDistance) {
    ZVTrackContent& c = *content;
    add(photo(MaterialTypePhoto, 5));
    // 20 s of source at speed 2 last 10 s on the timeline. Behind the 5-second photo the clip
    // therefore runs from 5 to 15 s.
    ZVTrackMaterialView* cell = add(media("indexed.mp4", MaterialTypeVideo, 10, 30, 2));
    const ZVTrackMaterialModelPtr R = cell->materialModel();
    ASSERT_DOUBLE_EQ(R->mediaOriginTime(), 5);
    ASSERT_DOUBLE_EQ(R->timelineEnd(), 15);
    const zv::json::Json before = engine();
    const auto records = undoCount();

    // The playhead is 4 s into the clip, which at speed 2 is 8 s of source, so the cut falls at
    // source time 10 + 8 = 18 s. Forgetting the speed would give 14. The clip just added is the
    // one cut, with no selection call needed.
    c.setSeekTime(9);
    c.segmentationSelectedMaterialView();
    EXPECT_EQ(undoCount(), records + 1);
    EXPECT_EQ(delegate.pauses, 1) << "playback stops at the playhead first";
    EXPECT_DOUBLE_EQ(R->mediaLeftTime(), 10);
    EXPECT_DOUBLE_EQ(R->mediaRightTime(), 18);
    EXPECT_DOUBLE_EQ(R->timelineLength(), 4);
    ZVTrackMaterialView* second = c.currentDragView();
    ASSERT_NE(second, cell);
    const ZVTrackMaterialModelPtr N = second->materialModel();
    // The second part plays source 18 to 30 s, 12 s at speed 2, so it lasts 6 s and ends at 15 s,
    // where the whole clip ended. A split must not move anything that follows.
    EXPECT_DOUBLE_EQ(N->mediaOriginTime(), 9);
    EXPECT_DOUBLE_EQ(N->mediaLeftTime(), 18);
    EXPECT_DOUBLE_EQ(N->mediaRightTime(), 30);
    EXPECT_DOUBLE_EQ(N->timelineEnd(), 15);
    EXPECT_NE(second->selected(), 0);
    EXPECT_EQ(cell->selected(), 0);
    EXPECT_FALSE(c.indexValueArray().count(N->indexValue()) > 1) << "a fresh clip id";
    EXPECT_NE(N->indexValue(), R->indexValue());
    ASSERT_FALSE(delegate.clicked.empty());
    EXPECT_EQ(delegate.clicked.back(), second);
    const zv::json::Json d = describe();
    const zv::json::Json* scene = sceneOf(d, N);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ((*scene)["startUs"], 9000000);
    EXPECT_EQ((*scene)["endUs"], 15000000);
    // `cutTime` is in source time while `startUs` and `endUs` are in timeline time, all in
    // microseconds. That is why the same cut reads 18000000 here and 9000000 above.
    EXPECT_EQ((*scene)["media"][0]["cutTime"], zv::json::Json::parse("[18000000, 30000000]"));
    EXPECT_CONSISTENT();
    const zv::json::Json after = engine();

    undo();
    // The second part's record is held by `N`, so it can still be looked up after the undo has
    // taken its cell off the track.
    EXPECT_EQ(c.cellOfMaterial(N), nullptr);
    EXPECT_DOUBLE_EQ(R->mediaRightTime(), 30);
    EXPECT_EQ(engine(), before);
    EXPECT_CONSISTENT();
    redo();
    EXPECT_EQ(engine(), after);
    EXPECT_CONSISTENT();
}

TEST_F(TrackCutEdits, SplitNeedsMoreThanHalfASecondFromEitherEdge) {
    ZVTrackContent& c = *content;
    // A 4-second picture-in-picture picture from 0 s.
    ZVTrackMaterialView* cell = add(photo(MaterialTypePIPPhoto, 4));
    // The limit is strict on both sides of the 4-second clip: at 0.5 and 3.5 s one part would last
    // exactly half a second and the split is refused, while 0.6 and 3.4 s leave 0.6 s and pass.
    const struct {
        double at;
        bool splits;
    } cases[] = {{0.5, false}, {0.6, true}, {3.4, true}, {3.5, false}, {2, true}};
    for (const auto& k : cases) {
        // A split hands the selection to the second part, which the undo then removes, so the clip
        // has to be selected again for each case.
        selectOnly({cell});
        const auto records = undoCount();
        c.setSeekTime(k.at);
        c.segmentationSelectedMaterialView();
        EXPECT_EQ(undoCount(), records + (k.splits ? 1 : 0)) << k.at;
        EXPECT_EQ(c.materialViewsOfTrack(1).size(), k.splits ? 2 : 1) << k.at;
        // The clip starts at 0 s and plays at speed 1, so its source end after the cut equals the
        // playhead time. A refused split leaves it at 4.
        EXPECT_DOUBLE_EQ(cell->materialModel()->mediaRightTime(), k.splits ? k.at : 4) << k.at;
        EXPECT_CONSISTENT();
        if (k.splits) {
            undo();
            EXPECT_EQ(c.materialViewsOfTrack(1).size(), 1);
            EXPECT_CONSISTENT();
        }
    }
    // No selection, no current clip: nothing happens, not even a pause.
    c.clearMaterialSelected();
    c.setCurrentDragView(nullptr);
    // The counters are read after the loop, because the splits above have already added pauses and
    // undo steps have come and gone.
    const int pauses = delegate.pauses;
    const auto records = undoCount();
    c.setSeekTime(2);
    c.segmentationSelectedMaterialView();
    c.freezeFrameSelectedMaterialView();
    c.deleteSelectedMaterialView();
    EXPECT_EQ(undoCount(), records);
    EXPECT_EQ(delegate.pauses, pauses);
    EXPECT_EQ(c.materialViewsOfTrack(1).size(), 1);
}

TEST_F(TrackCutEdits, SplitMovesTheTransitionToTheSecondPart) {
    ZVTrackContent& c = *content;
    ZVTrackMaterialView* first = add(media("indexed.mp4", MaterialTypeVideo, 0, 6));
    add(photo(MaterialTypePhoto, 3));
    auto transition = clip(MaterialTypeTransition, 1);
    // The index names the clip before the junction, and that clip's record holds the transition.
    // Here it is the 6-second video, with the photo after it.
    ASSERT_TRUE(c.addTransitionModel(transition, 0));
    const zv::json::Json before = engine();
    selectOnly({first});
    c.setSeekTime(2);
    c.segmentationSelectedMaterialView();
    ZVTrackMaterialView* second = c.currentDragView();
    ASSERT_EQ(c.mainTrackMaterialArray().size(), 3);
    // The cut creates a new junction inside the old clip. The transition belongs to the junction
    // with the photo, so it has to leave the first part; staying there it would play between two
    // halves of the same video.
    EXPECT_EQ(c.mainTrackMaterialArray()[1], second);
    EXPECT_EQ(first->materialModel()->transitionModel(), nullptr);
    EXPECT_EQ(second->materialModel()->transitionModel(), transition);
    // One marker, on the junction between the second part (2–6 s) and the picture.
    ASSERT_EQ(c.transitionViewDic().size(), 1);
    // Markers are keyed by the position of the clip before the junction, written as text. The
    // second part now sits at position 1, so the marker is found under "1".
    ASSERT_TRUE(c.transitionViewDic().contains("1"));
    EXPECT_DOUBLE_EQ(c.transitionViewDic().value("1")->frame().center().x(), 6 * c.secondWidth());
    const zv::json::Json d = describe();
    EXPECT_EQ((*sceneOf(d, first->materialModel()))["transition"]["type"], "none");
    EXPECT_NE((*sceneOf(d, second->materialModel()))["transition"]["type"], "none");
    EXPECT_CONSISTENT();

    undo();
    EXPECT_EQ(first->materialModel()->transitionModel(), transition);
    EXPECT_EQ(engine(), before);
    EXPECT_CONSISTENT();
}

// The copy a cut makes keeps the clip's mute and split-off sound and its caption pieces.
TEST_F(TrackCutEdits, PartsKeepMuteSplitOffSoundAndCaptions) {
    ZVTrackContent& c = *content;
    ZVTrackMaterialView* muted = add(media("tone.mp4", MaterialTypeVideo, 0, 4));
    muted->changeVideoMuteState(true);
    ZVTrackMaterialView* splitOff = add(media("tone.mp4", MaterialTypePIPVideo, 0, 4));
    splitOff->splitAudioAtMaterial();
    auto subtitle = clip(MaterialTypeSubtitle, 3);
    auto piece = std::make_shared<ZVSubtitleTextModel>();
    piece->setTextContent(QStringLiteral("hello"));
    subtitle->setSubtitleArray({piece});
    ZVTrackMaterialView* words = add(subtitle);
    ASSERT_FALSE(c.getSubtitleKey().isEmpty());

    // All three clips cover 1 s (the videos last 4 s, the subtitle 3 s), so a single call has to
    // cut each of them on its own row.
    selectOnly({muted, splitOff, words});
    c.setSeekTime(1);
    c.segmentationSelectedMaterialView();
    const zv::json::Json d = describe();
    for (ZVTrackMaterialView* cell : {muted, splitOff}) {
        qint64 row = -1;
        // The lookup also reports the row the clip sits on, which saves the test from relying on
        // row numbers that shift as spare rows appear.
        ASSERT_NE(c.cellOfMaterial(cell->materialModel(), &row), nullptr);
        const auto parts = c.materialViewsOfTrack(row);
        ASSERT_EQ(parts.size(), 2);
        for (ZVTrackMaterialView* part : parts) {
            const zv::json::Json* scene = sceneOf(d, part->materialModel());
            ASSERT_NE(scene, nullptr);
            EXPECT_EQ((*scene)["media"][0]["audio"]["factor"], 0.0) << "row " << row << ": the part stays silent";
        }
        // Both flags give the engine a factor of 0, so the silence checked above can't tell them
        // apart. The new part must carry the same flag as its source and not the other one, or a
        // later unmute would act on the wrong state.
        EXPECT_EQ(parts[1]->materialModel()->media()->audioMute(), cell == muted);
        EXPECT_EQ(parts[1]->materialModel()->media()->audioSplit(), cell == splitOff);
    }
    const auto subtitles = c.materialViewsOfTrack(c.getSubtitleKey().toLongLong());
    ASSERT_EQ(subtitles.size(), 2);
    for (ZVTrackMaterialView* part : subtitles) {
        ASSERT_EQ(part->materialModel()->subtitleArray().size(), 1u);
        const auto* text = dynamic_cast<ZVSubtitleTextModel*>(part->materialModel()->subtitleArray()[0].get());
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->textContent(), QStringLiteral("hello"));
    }
    // The pieces are shared pointers, so copying just the list would leave both parts holding the
    // same object, and editing one caption would change the other. Comparing the pointers catches
    // this where comparing the text can't.
    EXPECT_NE(subtitles[0]->materialModel()->subtitleArray()[0], subtitles[1]->materialModel()->subtitleArray()[0])
        << "each part its own pieces";
    EXPECT_CONSISTENT();
}

// A segment starting less than a microsecond before the cut: the piece before the cut would last no
// time the engine counts (it refuses such a segment), so the whole segment goes to the part after.
TEST_F(TrackCutEdits, SplitLeavesNoPieceOfASegmentShorterThanTheEnginesMicrosecond) {
    ZVTrackContent& c = *content;
    ZVTrackMaterialView* cell = add(media("indexed.mp4", MaterialTypeVideo, 0, 6));
    auto zoom = std::make_shared<VEZoomModel>();
    // The segment starts 0.4 microseconds before the cut and runs to about 3 s, so nearly all of
    // it lies in the second part. Splitting it at exactly 2 s would leave a first piece 0.4
    // microseconds long.
    zoom->setStartTime(2 - 4e-7);
    zoom->setDurationTime(1);
    cell->addZoomModelToTrackView(zoom);
    cell->addZoomModelToVirualVideo(zoom);
    selectOnly({cell});
    c.setSeekTime(2);
    c.segmentationSelectedMaterialView();
    ASSERT_EQ(c.mainTrackMaterialArray().size(), 2);
    EXPECT_TRUE(cell->materialModel()->media()->zoomModelArray().empty());
    const auto& after = c.mainTrackMaterialArray()[1]->materialModel()->media()->zoomModelArray();
    ASSERT_EQ(after.size(), 1u);
    // Compared in whole microseconds, as the start may keep a tiny fraction from the subtraction
    // in doubles.
    EXPECT_EQ(ZVSecondsToMicroseconds(after[0]->startTime()), 0);
    EXPECT_CONSISTENT();
}

TEST_F(TrackCutEdits, SplitGivesEachPieceTheZoomSegmentsItHolds) {
    ZVTrackContent& c = *content;
    ZVTrackMaterialView* cell = add(media("indexed.mp4", MaterialTypeVideo, 0, 6));
    // One segment wholly after the cut, one across it.
    for (const auto& [start, length] : {std::pair{3.16, 2.84}, std::pair{1.0, 1.5}}) {
        auto zoom = std::make_shared<VEZoomModel>();
        zoom->setStartTime(start);
        zoom->setDurationTime(length);
        cell->addZoomModelToTrackView(zoom);
        cell->addZoomModelToVirualVideo(zoom);
    }
    const ZVTrackMaterialModelPtr R = cell->materialModel();
    // Gives each segment as start and end in microseconds, sorted so that the order of the array
    // doesn't matter. The end is converted from the sum of start and duration; converting the two
    // separately and adding them could be off by one.
    auto spans = [](const ZVTrackMaterialModelPtr& m) {
        std::vector<std::pair<int64_t, int64_t>> out;
        for (const VEZoomModelPtr& z : m->media()->zoomModelArray()) {
            out.emplace_back(ZVSecondsToMicroseconds(z->startTime()),
                             ZVSecondsToMicroseconds(z->startTime() + z->durationTime()));
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    using Spans = std::vector<std::pair<int64_t, int64_t>>;
    const Spans whole = spans(R);
    const zv::json::Json before = engine();
    selectOnly({cell});
    c.setSeekTime(2);
    c.segmentationSelectedMaterialView();
    ASSERT_EQ(c.mainTrackMaterialArray().size(), 2);
    const ZVTrackMaterialModelPtr N = c.mainTrackMaterialArray()[1]->materialModel();
    // Segment times count from the start of their clip. Cut at 2 s, the one from 1.0 to 2.5 s
    // becomes 1.0 to 2.0 in the first part and 0 to 0.5 in the second. The one from 3.16 to 6.0 s
    // shifts back by 2 s to 1.16 to 4.0.
    const Spans first{{1000000, 2000000}};
    const Spans second{{0, 500000}, {1160000, 4000000}};
    EXPECT_EQ(spans(R), first);
    EXPECT_EQ(spans(N), second);
    // The cells must be rebuilt to match the records: one segment view is left on the first part
    // and two stand on the second.
    EXPECT_EQ(cell->zoomViewArray().size(), 1);
    EXPECT_EQ(c.mainTrackMaterialArray()[1]->zoomViewArray().size(), 2);
    EXPECT_CONSISTENT();
    // The saved segments of each piece end within it.
    std::vector<ZVTrackCategoryModel> rows(c.dataSourceArray().cbegin(), c.dataSourceArray().cend());
    ZVMaterialArrayDic clips;
    clips.insert(QStringLiteral("0"), {R, N});
    const ZVProjectModel saved = ZVProjectManager::sharedManager().projectModelWithArray(rows, clips);
    std::vector<std::vector<qint64>> ends;
    for (const ZVDocTimeLineModel& line : saved.TimeLine) {
        for (const ZVDocMaterialModel& piece : line.MaterialList) {
            if (piece.MaterialType != MaterialTypeVideo) {
                continue;
            }
            std::vector<qint64> e;
            for (const ZVDocZoomModel& z : piece.Scale) {
                // At speed 1 a piece lasts as long as its source range, so that range is the limit
                // for a segment's end. The cast to unsigned also catches a negative end, which
                // would turn into a huge number and fail.
                EXPECT_LE(quint64(z.EndTimeLine), piece.EndCutTime - piece.StartCutTime);
                e.push_back(z.EndTimeLine);
            }
            std::sort(e.begin(), e.end());
            ends.push_back(e);
        }
    }
    // Ends are sorted within a piece, but the pieces stay in document order, first part then
    // second. The crossing segment shows up in both: as 2 s in the first and 0.5 s in the second.
    EXPECT_EQ(ends, (std::vector<std::vector<qint64>>{{2000000}, {500000, 4000000}}));
    const zv::json::Json after = engine();

    undo();
    EXPECT_EQ(spans(R), whole);
    EXPECT_EQ(engine(), before);
    EXPECT_CONSISTENT();
    redo();
    EXPECT_EQ(spans(R), first);
    ASSERT_EQ(c.mainTrackMaterialArray().size(), 2);
    // The second part is looked up on the track again, so the check holds whether redo puts back
    // the same record or makes a new one.
    EXPECT_EQ(spans(c.mainTrackMaterialArray()[1]->materialModel()), second);
    EXPECT_EQ(engine(), after);
    EXPECT_CONSISTENT();
}

// ---- Freeze frame --------------------------------------------------------------------------------

TEST_F(TrackCutEdits, FreezeFrameInsertsATwoSecondStillOfTheFrameAtTheCut) {
    ZVTrackContent& c = *content;
    add(photo(MaterialTypePhoto, 5));
    ZVTrackMaterialView* cell = add(media("indexed.mp4", MaterialTypeVideo, 10, 30, 2));
    ZVTrackMaterialView* last = add(photo(MaterialTypePhoto, 3));
    ASSERT_DOUBLE_EQ(last->materialModel()->mediaOriginTime(), 15);
    const ZVTrackMaterialModelPtr R = cell->materialModel();
    const zv::json::Json before = engine();
    const auto records = undoCount();

    selectOnly({cell});
    c.setSeekTime(9);
    // The video runs from 5 to 15 s. Cut at 9 s it ends there, the still takes 9 to 11 s, the rest
    // takes 11 to 17 s and the closing photo moves from 15 to 17 s. That makes five clips where
    // there were three.
    c.freezeFrameSelectedMaterialView();
    ASSERT_EQ(undoCount(), records + 1);
    ASSERT_EQ(c.mainTrackMaterialArray().size(), 5);
    EXPECT_EQ(c.mainTrackMaterialArray()[1], cell);
    const ZVTrackMaterialModelPtr P = c.mainTrackMaterialArray()[2]->materialModel();
    const ZVTrackMaterialModelPtr A = c.mainTrackMaterialArray()[3]->materialModel();
    EXPECT_DOUBLE_EQ(R->mediaRightTime(), 18);
    EXPECT_DOUBLE_EQ(R->timelineEnd(), 9);
    EXPECT_EQ(P->materialType(), MaterialTypePhoto);
    EXPECT_DOUBLE_EQ(P->mediaOriginTime(), 9);
    EXPECT_DOUBLE_EQ(P->timelineEnd(), 11);
    EXPECT_DOUBLE_EQ(A->mediaOriginTime(), 11);
    EXPECT_DOUBLE_EQ(A->mediaLeftTime(), 18);
    EXPECT_DOUBLE_EQ(A->mediaRightTime(), 30);
    EXPECT_DOUBLE_EQ(last->materialModel()->mediaOriginTime(), 17) << "later clips move 2 s later";
    // The playhead moves to the end of the still, where the rest begins, and the rest becomes the
    // current clip. Another edit right away would thus act on moving pictures and not on the
    // still.
    EXPECT_DOUBLE_EQ(c.seekTime(), 11);
    EXPECT_EQ(c.currentDragView(), c.mainTrackMaterialArray()[3]);
    EXPECT_EQ(c.mainTrackMaterialArray()[4], last);

    // The still is a file of the frame at source time 18 s (frame 72: luma 144, grey 149 in RGB;
    // the frames a second either side are 9 levels away).
    EXPECT_TRUE(P->name().endsWith(QStringLiteral("_1800"))) << P->name().toStdString();
    EXPECT_TRUE(P->filePath().startsWith(ZVFileManager::sharedManager().freezeFramePath()));
    // Loading the picture from disk proves that the file was written and can be decoded, which the
    // record's path alone doesn't show.
    const QImage still(P->filePath());
    ASSERT_FALSE(still.isNull());
    const QColor centre = still.pixelColor(still.width() / 2, still.height() / 2);
    // Video luma spans 16 to 235, so 144 becomes (144 − 16) × 255 / 219 ≈ 149. A frame one second
    // away differs by 8 in luma, about 9 in RGB, so a tolerance of 2 allows for coding loss
    // without accepting it.
    EXPECT_NEAR(centre.red(), 149, 2);
    EXPECT_NEAR(centre.green(), 149, 2);
    const zv::json::Json d = describe();
    const zv::json::Json* scene = sceneOf(d, P);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ((*scene)["startUs"], 9000000);
    EXPECT_EQ((*scene)["endUs"], 11000000);
    EXPECT_EQ((*scene)["media"][0]["path"], P->filePath().toStdString());
    EXPECT_CONSISTENT();
    const zv::json::Json after = engine();

    undo();
    EXPECT_EQ(c.mainTrackMaterialArray().size(), 3);
    EXPECT_EQ(c.cellOfMaterial(P), nullptr);
    // One undo has to take back all parts of the step together: the still and the rest go, the
    // first part gets its full source range again, and the last photo returns to 15 s.
    EXPECT_DOUBLE_EQ(R->mediaRightTime(), 30);
    EXPECT_DOUBLE_EQ(last->materialModel()->mediaOriginTime(), 15);
    EXPECT_EQ(engine(), before);
    EXPECT_CONSISTENT();
    redo();
    EXPECT_EQ(engine(), after);
    EXPECT_CONSISTENT();

    // The second number is the source time in hundredths, in 64 bits: 40 minutes do not wrap.
    EXPECT_TRUE(ZVTrackContent::freezeFrameName("/a.mp4", 2400LL * 1000000).endsWith(QStringLiteral("_240000")));
    // The source path takes part in the name, so stills of the same moment in two videos don't
    // overwrite each other.
    EXPECT_NE(ZVTrackContent::freezeFrameName("/a.mp4", 1), ZVTrackContent::freezeFrameName("/b.mp4", 1));
}

TEST_F(TrackCutEdits, RedoneFreezeFrameKeepsTheStillAndTheRestBeforeTheNextClip) {
    // A cut off the microsecond grid, as a pointer gives it: packed in whole microseconds, the next clip
    // starts a fraction of one before the rest's own start.
    ZVTrackContent& c = *content;
    ZVTrackMaterialView* a = add(photo(MaterialTypePhoto, 2));
    ZVTrackMaterialView* b = add(media("indexed.mp4", MaterialTypeVideo, 0, 3));
    ZVTrackMaterialView* next = add(photo(MaterialTypePhoto, 2));
    selectOnly({b});
    // The video runs from 2 to 5 s, so this cuts it 1.667 s in. The still then ends near 5.667 s
    // and the rest near 7 s, and none of the three can be written exactly in microseconds.
    const double t = 11.0 / 3;
    c.setSeekTime(t);
    c.freezeFrameSelectedMaterialView();
    ASSERT_EQ(c.mainTrackMaterialArray().size(), 5);
    // A copy and not a reference, because undo and redo change the row while the original order is
    // still needed for comparison.
    const ZVTrackMaterialViewArray done = c.mainTrackMaterialArray();
    const ZVTrackMaterialModelPtr still = done[2]->materialModel();
    const ZVTrackMaterialModelPtr rest = done[3]->materialModel();
    ASSERT_EQ(done[4], next);
    const double restStart = rest->mediaOriginTime();
    const double nextStart = next->materialModel()->mediaOriginTime();
    // The second round starts from the state the first redo left. An error that builds up, or an
    // undo step that redo restores incompletely, shows up there and not in the first round.
    for (int round = 0; round < 2; ++round) {
        undo();
        ASSERT_EQ(c.mainTrackMaterialArray(), (ZVTrackMaterialViewArray{a, b, next}));
        redo();
        const ZVTrackMaterialViewArray& now = c.mainTrackMaterialArray();
        ASSERT_EQ(now.size(), 5);
        EXPECT_EQ(now[2]->materialModel(), still) << "round " << round;
        EXPECT_EQ(now[3]->materialModel(), rest) << "round " << round;
        EXPECT_EQ(now[4], next) << "round " << round;
        // Plain equality on doubles is meant: redo has to restore the stored starts bit for bit,
        // since a rounded value could change which of two neighbouring clips comes first.
        EXPECT_EQ(rest->mediaOriginTime(), restStart);
        EXPECT_EQ(next->materialModel()->mediaOriginTime(), nextStart);
        EXPECT_CONSISTENT();
    }
}

TEST_F(TrackCutEdits, FreezeFrameByKind) {
    ZVTrackContent& c = *content;
    ZVTrackMaterialView* pip = add(media("indexed.mp4", MaterialTypePIPVideo, 0, 6));
    ZVTrackMaterialView* next = add(photo(MaterialTypePIPPhoto, 2), 0);
    ASSERT_EQ(c.materialViewsOfTrack(1), (ZVTrackMaterialViewArray{pip, next}));
    ASSERT_DOUBLE_EQ(next->materialModel()->mediaOriginTime(), 6);
    selectOnly({pip});
    c.setSeekTime(4.6); // the rest (1.4 s) is shorter than the still
    // The still covers 4.6 to 6.6 s and the rest 6.6 to 8 s. The next picture stays at 6 s and
    // overlaps both, because rows other than the main one keep the starts the user gave them.
    c.freezeFrameSelectedMaterialView();
    const auto row = c.materialViewsOfTrack(1);
    ASSERT_EQ(row.size(), 4);
    EXPECT_EQ(row[2]->materialModel()->materialType(), MaterialTypePIPPhoto);
    EXPECT_DOUBLE_EQ(row[3]->materialModel()->mediaOriginTime(), 6.6);
    EXPECT_DOUBLE_EQ(next->materialModel()->mediaOriginTime(), 6) << "other rows do not pack";
    EXPECT_CONSISTENT();
    undo();
    EXPECT_EQ(c.materialViewsOfTrack(1).size(), 2);
    redo();
    EXPECT_EQ(c.materialViewsOfTrack(1).size(), 4) << "redo puts both the still and the rest back";
    EXPECT_CONSISTENT();

    // On the main track a rest shorter than the still stays right after it: the next clip follows.
    ZVTrackMaterialView* main = add(media("indexed.mp4", MaterialTypeVideo, 0, 6));
    ZVTrackMaterialView* following = add(photo(MaterialTypePhoto, 2));
    selectOnly({main});
    c.setSeekTime(4.6);
    // The rest would start at 6.6 s, later than the 6 s where the next clip still stands. Ordering
    // the row by those starts would put the next clip between the still and the rest, so the order
    // has to come from the cut. Packed, the next clip starts at 6 + 2 = 8 s.
    c.freezeFrameSelectedMaterialView();
    ASSERT_EQ(c.mainTrackMaterialArray().size(), 4);
    EXPECT_EQ(c.mainTrackMaterialArray()[0], main);
    EXPECT_EQ(c.mainTrackMaterialArray()[2], c.currentDragView());
    EXPECT_EQ(c.mainTrackMaterialArray()[3], following);
    EXPECT_DOUBLE_EQ(following->materialModel()->mediaOriginTime(), 8);
    EXPECT_CONSISTENT();
    undo();
    EXPECT_DOUBLE_EQ(following->materialModel()->mediaOriginTime(), 6);
    redo();
    EXPECT_EQ(c.mainTrackMaterialArray()[3], following);
    EXPECT_CONSISTENT();

    // Photos and texts are not frozen.
    const auto records = undoCount();
    ZVTrackMaterialView* picture = add(photo(MaterialTypePhoto, 4));
    selectOnly({picture});
    // Two seconds from either edge of the 4-second photo, so the refusal comes from the kind of
    // clip and not from the distance to an edge.
    c.setSeekTime(picture->materialModel()->mediaOriginTime() + 2);
    c.freezeFrameSelectedMaterialView();
    EXPECT_EQ(undoCount(), records + 1) << "only the add";
    EXPECT_EQ(c.mainTrackMaterialArray().size(), 5);
}

// ---- Delete --------------------------------------------------------------------------------------

TEST_F(TrackCutEdits, DeleteClosesTheMainTrackAndRemovesEmptiedRows) {
    ZVTrackContent& c = *content;
    ZVTrackMaterialView* a = add(photo(MaterialTypePhoto, 2));
    ZVTrackMaterialView* b = add(media("indexed.mp4", MaterialTypeVideo, 0, 3));
    ZVTrackMaterialView* cc = add(photo(MaterialTypePhoto, 4));
    // The transition belongs to the second clip, the one deleted below, so the test also covers
    // what becomes of a transition when its clip goes.
    ASSERT_TRUE(c.addTransitionModel(clip(MaterialTypeTransition, 1), 1)); // b → c
    ZVTrackMaterialView* pip = add(photo(MaterialTypePIPPhoto, 2), 0);
    ZVTrackMaterialView* music = add(media("music.wav", MaterialTypeMusic, 0, 4), 0);
    // Placing a clip on the rows of type 1 and type 6 gave each a spare row of the same type below
    // it, hence the doubled entries.
    ASSERT_EQ(rowTypes(c), (std::vector<quint64>{0, 1, 1, 3, 6, 6, 7}));
    const zv::json::Json before = engine();
    const auto rowsBefore = rowTypes(c);
    // The record is kept apart from its cell, since delete takes the cell off the track and the
    // checks after undo need something that is still valid.
    const ZVTrackMaterialModelPtr bRecord = b->materialModel();

    // Three rows are touched in one call: the main row, which has to close its gap, and two rows
    // that become empty. All of it must come back with a single undo.
    selectOnly({b, pip, music});
    c.deleteSelectedMaterialView();
    EXPECT_EQ(delegate.pauses, 1);
    EXPECT_EQ(c.mainTrackMaterialArray().size(), 2);
    EXPECT_DOUBLE_EQ(cc->materialModel()->mediaOriginTime(), 2) << "the gap closes";
    EXPECT_TRUE(c.transitionViewDic().isEmpty()) << "the deleted clip's transition went with it";
    EXPECT_EQ(rowTypes(c), (std::vector<quint64>{0, 1, 3, 6, 7})) << "emptied spare rows go";
    EXPECT_EQ(c.currentDragView(), nullptr);
    auto record =
        std::dynamic_pointer_cast<ZVUndoDeleteMaterialModel>(ZVTrackUndoManager::sharedManager().undoArray().last());
    ASSERT_TRUE(record);
    // Two rows disappear, one of type 1 and one of type 6. The main row loses a clip but stays, so
    // it appears among the deleted clips under "0" and not among the deleted rows.
    EXPECT_EQ(record->deletedTrackDic().keys().size(), 2);
    EXPECT_EQ(record->deletedMaterialDic().value("0"), QList<ZVTrackMaterialModelPtr>{bRecord});
    EXPECT_CONSISTENT();
    const zv::json::Json after = engine();

    undo();
    EXPECT_EQ(rowTypes(c), rowsBefore);
    EXPECT_DOUBLE_EQ(cc->materialModel()->mediaOriginTime(), 5);
    EXPECT_EQ(bRecord->transitionModel() != nullptr, true) << "the transition comes back with its clip";
    EXPECT_EQ(engine(), before);
    EXPECT_CONSISTENT();
    redo();
    EXPECT_EQ(rowTypes(c), (std::vector<quint64>{0, 1, 3, 6, 7}));
    EXPECT_EQ(engine(), after);
    EXPECT_CONSISTENT();
    (void)a;
}

TEST_F(TrackCutEdits, DeleteOnlyWithoutPanelsOrWithTheRecordingPanel) {
    ZVTrackContent& c = *content;
    ZVTrackMaterialView* pip = add(photo(MaterialTypePIPPhoto, 2), 0);
    // Walks the panel types by value, so it needs them to be consecutive between these two names,
    // and the recording type to lie outside the range. A panel type that should permit deleting
    // must not be placed in between.
    for (quint64 panel = EditViewShowTypeEdit; panel <= EditViewShowTypeMosaic; ++panel) {
        ZVEditViewManager::sharedManager().setEditViewShowType(panel);
        selectOnly({pip});
        c.deleteSelectedMaterialView();
        EXPECT_EQ(c.materialViewsOfTrack(1).size(), 1) << panel;
    }
    ZVEditViewManager::sharedManager().setEditViewShowType(EditViewShowTypeRecord);
    // The clip is still selected from the last round of the loop, where the delete was refused.
    c.deleteSelectedMaterialView();
    EXPECT_TRUE(c.materialViewsOfTrack(1).isEmpty());
    EXPECT_CONSISTENT();

    // Only a transition selected: it goes as a step of its own (undo gives it back), no row changes.
    ZVEditViewManager::sharedManager().setEditViewShowType(EditViewShowTypeNone);
    add(photo(MaterialTypePhoto, 2));
    ZVTrackMaterialView* second = add(photo(MaterialTypePhoto, 2));
    ASSERT_TRUE(c.addTransitionModel(clip(MaterialTypeTransition, 1), 0));
    c.clearMaterialSelected();
    // A transition is marked as selected on the cell of the clip before it. With the clip
    // selection cleared first, delete finds the transition and no clip to remove.
    c.mainTrackMaterialArray()[0]->setTransitionSelected(true);
    const auto records = undoCount();
    const auto rows = rowTypes(c);
    c.deleteSelectedMaterialView();
    EXPECT_TRUE(c.transitionViewDic().isEmpty());
    EXPECT_EQ(c.mainTrackMaterialArray().size(), 2);
    EXPECT_EQ(undoCount(), records + 1);
    EXPECT_EQ(rowTypes(c), rows);
    undo();
    EXPECT_EQ(c.transitionViewDic().size(), 1);
    EXPECT_CONSISTENT();
    (void)second;
}

TEST_F(TrackCutEdits, DeleteWithAZoomSegmentCurrentRemovesOnlyThatSegment) {
    ZVTrackContent& c = *content;
    ZVTrackMaterialView* cell = add(media("indexed.mp4", MaterialTypeVideo, 0, 6));
    ZVTrackMaterialView* other = add(photo(MaterialTypePIPPhoto, 2), 0);
    for (double start : {1.0, 3.0}) {
        auto zoom = std::make_shared<VEZoomModel>();
        zoom->setStartTime(start);
        zoom->setDurationTime(1);
        cell->addZoomModelToTrackView(zoom);
        cell->addZoomModelToVirualVideo(zoom);
    }
    // The description is a temporary that dies at the end of this expression. Returning by plain
    // `auto` copies the JSON array out in time; a reference or pointer would dangle.
    auto zooms = [&] { return (*sceneOf(describe(), cell->materialModel()))["media"][0]["zooms"]; };
    ASSERT_EQ(zooms().size(), 2u);
    const zv::json::Json before = engine();
    c.clearMaterialSelected();
    // Sets up three competing targets: a selected clip, a different current clip, and a current
    // zoom segment on it. The segment has to win, so neither clip may be deleted.
    other->setSelected(1);
    c.setCurrentDragView(cell);
    cell->setZoomSelectedIndex(0);
    c.setCurrentZoomView(cell->zoomViewArray()[0]);
    const auto records = undoCount();

    c.deleteSelectedMaterialView();
    ASSERT_EQ(zooms().size(), 1u);
    EXPECT_EQ(zooms()[0]["startUs"], 3000000);
    EXPECT_EQ(cell->materialModel()->media()->zoomModelArray().size(), 1u);
    // The view of the removed segment is gone, so the current one must be cleared with it. A stale
    // pointer would send the next delete to a segment that no longer exists.
    EXPECT_EQ(c.currentZoomView(), nullptr);
    EXPECT_EQ(c.cellOfMaterial(other->materialModel()), other) << "the selection of other clips is untouched";
    EXPECT_NE(other->selected(), 0);
    ASSERT_EQ(undoCount(), records + 1);
    EXPECT_EQ(ZVTrackUndoManager::sharedManager().undoArray().last()->undoType(), UndoTypeDeleteZoom);
    const zv::json::Json after = engine();

    undo();
    EXPECT_EQ(engine(), before);
    EXPECT_EQ(cell->zoomViewArray().size(), 2);
    redo();
    EXPECT_EQ(engine(), after);
    EXPECT_CONSISTENT();
}

TEST_F(TrackCutEdits, RemovedRowsAreRecordedUnderTheirOldKeys) {
    using Rows = QList<ZVTrackCategoryModel>;
    auto rows = [](std::initializer_list<quint64> types) {
        Rows out;
        for (quint64 t : types) {
            out.append(ZVTrackCategoryModel(t));
        }
        return out;
    };
    // The emptied bottom row, a spare row, and a default row brought back in the same place.
    auto removed = ZVTrackContent::setDeletedTrackDic(rows({0, 1, 3, 6, 7, 7}), rows({0, 1, 3, 6, 7}), {"5"});
    EXPECT_EQ(removed.keys(), QStringList{"5"});
    // Both rows at positions 1 and 2 have type 1, so the types alone can't tell which one went.
    // The emptied key decides for position 1.
    removed = ZVTrackContent::setDeletedTrackDic(rows({0, 1, 1, 3, 6}), rows({0, 1, 3, 6}), {"1"});
    EXPECT_EQ(removed.keys(), QStringList{"1"});
    removed = ZVTrackContent::setDeletedTrackDic(rows({0, 1, 3, 6, 7}), rows({0, 1, 3, 6, 7}), {"1"});
    EXPECT_TRUE(removed.isEmpty()) << "a default row came back in the emptied row's place";
    // With no emptied keys given, the difference in types is enough: type 2 is missing from the
    // new rows, and it stood at position 1.
    removed = ZVTrackContent::setDeletedTrackDic(rows({0, 2, 3, 6, 7}), rows({0, 3, 6, 7}), {});
    EXPECT_EQ(removed.keys(), QStringList{"1"});
    EXPECT_EQ(removed.value("1").trackType(), 2u);
    // Both picture-in-picture rows held clips; the first was emptied, the second moved up and a
    // spare row followed it: the first is the removed one (walking by type alone would say the
    // text row went).
    removed = ZVTrackContent::setDeletedTrackDic(rows({0, 1, 1, 3}), rows({0, 1, 1, 3}), {"1"}, {0, 2, -1, 3});
    EXPECT_EQ(removed.keys(), QStringList{"1"});
}

// ---- Speed, volume -------------------------------------------------------------------------------

TEST_F(TrackCutEdits, LiveSpeedResizesFramesAndTheReleaseRetimes) {
    ZVTrackContent& c = *content;
    ZVTrackMaterialView* cell = add(media("indexed.mp4", MaterialTypeVideo, 0, 10));
    ZVTrackMaterialView* b = add(photo(MaterialTypePhoto, 5));
    ZVTrackMaterialView* d = add(photo(MaterialTypePhoto, 5));
    const double sw = c.secondWidth();
    const qint64 id = cell->materialModel()->indexValue();

    cell->materialModel()->media()->setVideoSpeed(2); // the panel writes the speed, then tells
    // While the slider moves, just the frames follow: 10 s at speed 2 is 5 s wide, and the two
    // photos slide to 5 and 10 s. The records keep their starts, so the total length stays at 20 s
    // until the release.
    c.videoSpeedChange(2, id);
    EXPECT_DOUBLE_EQ(cell->frame().width(), 5 * sw);
    EXPECT_DOUBLE_EQ(b->frame().x(), 5 * sw);
    EXPECT_DOUBLE_EQ(d->frame().x(), 10 * sw);
    EXPECT_DOUBLE_EQ(b->materialModel()->mediaOriginTime(), 10) << "records wait for the release";
    EXPECT_DOUBLE_EQ(c.maxSeekTime(), 20);

    // One seek of the preview at the release, once every later clip has its start: a seek before
    // that had the preview build a graph of the half-moved clips first.
    rdVEDiagSetTrace(1);
    // Takes and discards whatever was traced up to now, so the count below covers the release
    // alone. The returned text is owned by the caller and has to be freed.
    free(rdVEDiagTakeTrace());
    c.videoSpeedMouseUp(2, id);
    char* trace = rdVEDiagTakeTrace();
    const QString calls = QString::fromUtf8(trace ? trace : "");
    free(trace);
    // Tracing is a global switch of the engine, so it is turned off again before the test goes on.
    rdVEDiagSetTrace(0);
    EXPECT_EQ(calls.count(QStringLiteral("rdVEPreviewSeek")), 1) << calls.toStdString();
    EXPECT_DOUBLE_EQ(b->materialModel()->mediaOriginTime(), 5);
    EXPECT_DOUBLE_EQ(d->materialModel()->mediaOriginTime(), 10);
    EXPECT_DOUBLE_EQ(c.maxSeekTime(), 15);
    const zv::json::Json desc = describe();
    EXPECT_EQ((*sceneOf(desc, cell->materialModel()))["endUs"], 5000000);
    EXPECT_EQ((*sceneOf(desc, d->materialModel()))["startUs"], 10000000);
    EXPECT_CONSISTENT();

    // On another row only the clip changes, overlapping what follows; an unknown id changes nothing.
    c.setSeekTime(0);
    ZVTrackMaterialView* pip = add(media("indexed.mp4", MaterialTypePIPVideo, 0, 4), 0);
    c.setSeekTime(4);
    ZVTrackMaterialView* after = add(photo(MaterialTypePIPPhoto, 2), 0);
    ASSERT_EQ(c.materialViewsOfTrack(1).size(), 2);
    // 4 s at half speed last 8 s, so the clip now reaches over the picture that starts at 4 s.
    // That picture must stay put, as on this row later clips aren't packed.
    pip->materialModel()->media()->setVideoSpeed(0.5);
    c.videoSpeedChange(0.5, pip->materialModel()->indexValue());
    c.videoSpeedMouseUp(0.5, pip->materialModel()->indexValue());
    EXPECT_DOUBLE_EQ(pip->materialModel()->timelineEnd(), 8);
    EXPECT_DOUBLE_EQ(after->materialModel()->mediaOriginTime(), 4);
    c.videoSpeedMouseUp(1, 9999);
    EXPECT_CONSISTENT();

    // Sound clips go by their audio speed through the same path.
    ZVTrackMaterialView* music = add(media("music.wav", MaterialTypeMusic, 0, 4), 0);
    // A sound clip keeps its speed on its audio part and not on its media part. 4 s at speed 2
    // give a cell 2 s wide.
    music->materialModel()->audio()->setAudioSpeed(2);
    c.audioSpeedChange(2, music->materialModel()->indexValue());
    EXPECT_DOUBLE_EQ(music->frame().width(), 2 * sw);
    c.audioSpeedMouseUp(2, music->materialModel()->indexValue());
    EXPECT_CONSISTENT();
}

TEST_F(TrackCutEdits, GlobalVolumeReachesEveryClipButSilentOnes) {
    ZVTrackContent& c = *content;
    ZVTrackMaterialView* plain = add(media("tone.mp4", MaterialTypeVideo, 0, 4));
    ZVTrackMaterialView* quiet = add(media("tone.mp4", MaterialTypeVideo, 0, 4));
    quiet->materialModel()->media()->setAudioFactor(0.8f);
    ZVTrackMaterialView* splitOff = add(media("tone.mp4", MaterialTypePIPVideo, 0, 4), 0);
    splitOff->splitAudioAtMaterial();
    ZVTrackMaterialView* muted = add(media("tone.mp4", MaterialTypeVideo, 0, 4));
    muted->changeVideoMuteState(true);
    ZVTrackMaterialView* music = add(media("music.wav", MaterialTypeMusic, 0, 4), 0);
    music->materialModel()->audio()->setAudioFactor(0.6);

    // The global volume multiplies each clip's own factor and doesn't replace it: 0.8 becomes 0.4
    // and 0.6 becomes 0.3. Writing 0.5 into every clip would lose those settings and give muted
    // and split-off clips their sound back.
    c.globalVolumeChanged(0.5);
    const zv::json::Json d = describe();
    auto factor = [&](ZVTrackMaterialView* cell) {
        return (*sceneOf(d, cell->materialModel()))["media"][0]["audio"]["factor"].get<double>();
    };
    // The comparison needs a tolerance because a factor set as a float, such as 0.8f, isn't
    // exactly 0.8 once read as a double.
    EXPECT_NEAR(factor(plain), 0.5, 1e-6);
    EXPECT_NEAR(factor(quiet), 0.4, 1e-6);
    EXPECT_EQ(factor(splitOff), 0.0);
    EXPECT_EQ(factor(muted), 0.0);
    // Music has no scene in the engine's description. It is listed under the audio media and found
    // by its audio handle.
    const zv::json::Json* audio = findHandle(d, "audioMedias", music->materialModel()->audio()->hAudio());
    ASSERT_NE(audio, nullptr);
    EXPECT_NEAR((*audio)["factor"].get<double>(), 0.3, 1e-6);
}

// ---- Subtitle row --------------------------------------------------------------------------------

TEST_F(TrackCutEdits, SubtitlePanelGetsTheRowInTimeOrder) {
    ZVTrackContent& c = *content;
    int posts = 0;
    QVariantMap info;
    // The callback writes to `posts` and `info`, which are locals of this test, so the observer
    // has to be removed at the end, before they go out of scope. `this` is the key for removing
    // it.
    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::AddSubtitleViewShowNotification,
                                                        [&](const auto& n) {
                                                            ++posts;
                                                            info = n.userInfo;
                                                        });
    c.postAddSubtitleViewShowNotification();
    EXPECT_EQ(posts, 0) << "no subtitle row";
    c.subtitleBeginEditing(0); // only clears selections

    ZVTrackMaterialView* late = add(clip(MaterialTypeSubtitle, 1), 6);
    ZVTrackMaterialView* early = add(clip(MaterialTypeSubtitle, 1), 1);
    ZVTrackMaterialView* same = add(clip(MaterialTypeSubtitle, 1), 6);
    const QString key = c.getSubtitleKey();
    ASSERT_FALSE(key.isEmpty());
    // Before the panel opens, the row keeps the order in which the clips were added: 6 s, 1 s, 6
    // s.
    ASSERT_EQ(c.materialViewsOfTrack(key.toLongLong()), (ZVTrackMaterialViewArray{late, early, same}));
    c.setCurrentDragView(same);
    c.postAddSubtitleViewShowNotification();
    ASSERT_EQ(posts, 1);
    // Opening the panel sorts the row itself, not just the list it sends. The two clips at 6 s
    // keep the order in which they were added, so the sort has to be stable, or the panel's
    // positions could point to the wrong one.
    EXPECT_EQ(c.materialViewsOfTrack(key.toLongLong()), (ZVTrackMaterialViewArray{early, late, same}));
    EXPECT_EQ(info.value(zv::NotificationKey::subtitleIndex).toInt(), 2);
    EXPECT_EQ(info.value(zv::NotificationKey::materialViewArray).toList().size(), 3);

    // A clip of another row current: position 0.
    ZVTrackMaterialView* pip = add(photo(MaterialTypePIPPhoto, 1), 0);
    c.setCurrentDragView(pip);
    c.postAddSubtitleViewShowNotification();
    EXPECT_EQ(info.value(zv::NotificationKey::subtitleIndex).toInt(), 0);

    // The panel's index refers to the sorted row, so 1 is the first clip at 6 s. Editing selects
    // that clip alone and moves the playhead to its start.
    c.subtitleBeginEditing(1);
    EXPECT_NE(late->selected(), 0);
    EXPECT_EQ(pip->selected(), 0);
    EXPECT_DOUBLE_EQ(c.seekTime(), 6);
    // The row has three clips, so 7 is out of range. The selection is still cleared, but the
    // playhead stays where it was.
    c.subtitleBeginEditing(7);
    EXPECT_EQ(late->selected(), 0);
    EXPECT_DOUBLE_EQ(c.seekTime(), 6);

    // The panel lengthened a subtitle: its cell and its caption follow.
    early->materialModel()->setMediaTotalTime(3);
    c.subtitleEndEditing(0);
    EXPECT_DOUBLE_EQ(early->frame().width(), 3 * c.secondWidth());
    EXPECT_CONSISTENT();
    zv::NotificationCenter::defaultCenter().removeObserver(this);
}

} // namespace
