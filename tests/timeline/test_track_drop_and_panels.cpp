// Drops from the library (the payload, where a kind goes, the live shadow, the drop), the clip
// panels' entry points, zoom segments added at the playhead, saving and the export call.
#include "timeline_test_support.h"

#include "data/VEMediaHelper.h"
#include "data/ZVEditViewManager.h"
#include "data/ZVRecentlyManager.h"
#include "fixtures/media_fixtures.h"
#include "support/test_paths.h"

#include <QFileInfo>
#include <QMimeData>
#include <gtest/gtest.h>

using namespace tltest;

namespace {

// Drives a timeline's content object through its public calls and checks the records, cell frames,
// shadow and shared managers afterwards. A drag test goes through entered, then updated, then
// either exited or perform, and reads the insert index, row and shadow between the calls. Media
// files are made once for the suite, while each test gets its own timeline and recorder. At the
// starting scale a second is 120 points wide, which explains most of the x values. The initialiser
// here is at namespace scope, so the cache and config choice is made before the tests run.
const bool kPrivateTree = usePrivateCacheAndConfig();

// Records which panel the timeline asked its owner for.
struct PanelDelegate : RecordingDelegate {
    // Requests in call order. Tests compare the whole vector, so a missing, extra or reordered
    // request fails; a test with several rounds clears it between them.
    std::vector<std::string> panels;
    // The overrides drop their arguments, so a test learns which panel was asked for but not for
    // which cell. The pauses counter that tests read comes from the base recorder.
    void trackContentEditMaterialView(ZVTrackContent*, ZVTrackMaterialView*) override { panels.push_back("edit"); }
    void trackContentTailorMaterialView(ZVTrackContent*, ZVTrackMaterialView*) override { panels.push_back("tailor"); }
    void trackContentZoomMaterialView(ZVTrackContent*, ZVTrackMaterialView*) override { panels.push_back("zoom"); }
    void trackContentMosaicMaterialView(ZVTrackContent*, ZVTrackMaterialView*) override { panels.push_back("mosaic"); }
};

// The timeline comes from TimelineFixture, which is a plain class and not a gtest one, so the
// frame grid test can also build further timelines as local objects, one for each scale.
class TrackDropAndPanels : public ::testing::Test, public TimelineFixture {
protected:
    static void SetUpTestSuite() {
        // The local static makes the folder on the first call and keeps it until the program ends,
        // so the media outlive each test. The pointer below only borrows it and is null before
        // this has run.
        static zvtest::TempDir folder;
        dir = &folder;
        ASSERT_TRUE(makeToneVideo(dir->file("tone10.mp4"), 10, 10));
        ASSERT_TRUE(zvtest::makeColorImage(dir->file("red.png"), "red", 64, 48));
    }
    // gtest builds a new fixture object for each test, so the recorder attached here starts empty
    // each time.
    void SetUp() override { content->setMDelegate(&panels); }
    // Both settings outlive the fixture: the panel type sits in a shared manager and the opener is
    // set through a static call. The export test's opener captures a local vector by reference, so
    // leaving it installed would let a later call write to a vector that is gone.
    void TearDown() override {
        ZVEditViewManager::sharedManager().setEditViewShowType(EditViewShowTypeNone);
        ZVTrackContent::setExportDialogOpener({});
    }

    static QString file(const char* name) { return QString::fromStdString(dir->file(name)); }
    // The length is whatever the caller asks for, since an image has none of its own: photo(2)
    // takes 2 x 120 = 240 points on the main track.
    static ZVTrackMaterialModelPtr photo(double seconds) { return clip(MaterialTypePhoto, seconds, file("red.png")); }
    // The trim is in source seconds, so (0, 3) gives a 3 s clip out of the 10 s file. The kind is
    // a parameter so that the same file can arrive as a main-track or a picture-in-picture video.
    static ZVTrackMaterialModelPtr video(quint64 kind, double left, double right) {
        return probedClip(file("tone10.mp4"), kind, left, right);
    }
    // A drag as the library makes it: the record under our own type.
    static std::unique_ptr<QMimeData> libraryDrag(const ZVTrackMaterialModelPtr& m) {
        // Callers pass .get() of the returned temporary, so the data dies at the end of the
        // statement that enters the drag. The later updated and perform calls get no data and must
        // work from what entering took out of it.
        auto data = std::make_unique<QMimeData>();
        data->setData(ZVTrackContent::kClipDragMimeType, m->dragPayload().toUtf8());
        return data;
    }
    // Gives a y that falls inside the row whatever its height. The row is used as an index
    // unchecked, so it must exist.
    double rowMiddle(qint64 row) const {
        const QRectF f = content->contentItemArray()[row]->frame();
        return f.y() + f.height() / 2;
    }
    // The first match from the top wins, which matters where several rows share a kind: the spare
    // picture-in-picture row further down is not the one returned. With no match the result is -1,
    // which is not a usable index.
    qint64 rowOfType(quint64 type) const {
        for (qint64 i = 0; i < content->dataSourceArray().size(); ++i) {
            if (content->dataSourceArray()[i].trackType() == type) {
                return i;
            }
        }
        return -1;
    }
    QRectF shadow() { return content->dragDropShadowView()->frame(); }
    // Positions come in array order, so comparing the whole vector checks the order of the clips
    // and the gaps between them at once.
    std::vector<double> mainXs() {
        std::vector<double> xs;
        for (ZVTrackMaterialView* cell : content->mainTrackMaterialArray()) {
            xs.push_back(cell->frame().x());
        }
        return xs;
    }

    PanelDelegate panels;
    static inline zvtest::TempDir* dir = nullptr;
};

// ---- Where a material goes ---------------------------------------------------------------------------

TEST_F(TrackDropAndPanels, ConvertMaterialTypeTable) {
    // The row field is the type of the row under the pointer, not its index, and want is the type
    // the conversion must answer with for that pairing.
    struct Case {
        quint64 kind;
        bool sound, video, textVideo;
        quint64 row;
        quint64 want;
    };
    // The flags decide as well as the kind. Kind 4 over row type 0 gives 0 when it has sound or is
    // a video, but 1 when neither holds; over row type 6 it gives 6 with sound and 1 as a video
    // without sound.
    const Case cases[] = {
        {0, false, true, false, 0, 0},   {0, false, true, false, 1, 1},   {0, false, true, false, 3, 0},
        {0, true, true, false, 6, 6},    {0, false, true, false, 6, 0},   {0, false, true, false, 7, 0},
        {1, false, false, false, 1, 1},  {2, false, false, false, 6, 0},  {3, false, false, false, 3, 3},
        {3, false, false, false, 1, 0},  {4, false, false, false, 0, 1},  {4, false, true, false, 0, 0},
        {4, true, false, false, 0, 0},   {4, false, true, false, 3, 1},   {4, true, true, false, 6, 6},
        {4, false, true, false, 6, 1},   {5, false, false, false, 0, 0},  {6, false, false, false, 7, 1},
        {7, false, false, false, 2, 0},  {8, false, false, false, 6, 0},  {9, false, false, true, 0, 0},
        {9, false, false, false, 0, 3},  {9, false, false, true, 1, 3},   {10, false, false, false, 0, 4},
        {12, false, false, false, 6, 4}, {11, false, false, false, 0, 8}, {13, false, false, false, 1, 5},
        {14, false, true, false, 0, 0},  {14, true, false, false, 0, 6},  {14, false, true, false, 1, 1},
        {14, true, false, false, 1, 6},  {14, false, true, false, 3, 6},  {15, false, false, false, 0, 7},
    };
    for (const Case& k : cases) {
        // A new model for each case with just these four properties set, so no flag carries over
        // from the case before and the conversion has to manage without a file or a length.
        ZVTrackMaterialModel m;
        m.setMaterialType(k.kind);
        m.setHasAudioTrack(k.sound);
        m.setIsVideo(k.video);
        m.setHasTextVideo(k.textVideo);
        EXPECT_EQ(ZVTrackContent::convertMaterialType(m, k.row), k.want)
            << "kind " << k.kind << " sound " << k.sound << " video " << k.video << " over row type " << k.row;
    }
}

// The drag payload: our own type carries a record; any other application's text only when it is
// a whole, valid clip record; nothing malformed crashes or becomes a clip.
TEST_F(TrackDropAndPanels, DragPayloadsAreCheckedBeforeTheyBecomeClips) {
    // The record travels as JSON text and is parsed into a new object, so the path and the length
    // are compared below, not the pointers.
    auto record = photo(3);
    record->setName(QStringLiteral("red"));
    EXPECT_NE(ZVTrackContent::dragDropModelFromMimeData(libraryDrag(record).get()), nullptr);
    const auto back = ZVTrackContent::dragDropModelFromMimeData(libraryDrag(record).get());
    EXPECT_EQ(back->filePath(), record->filePath());
    EXPECT_EQ(back->mediaTotalTime(), 3);

    QMimeData text;
    text.setText(record->dragPayload());
    EXPECT_NE(ZVTrackContent::dragDropModelFromMimeData(&text), nullptr) << "a whole record as plain text";

    struct Refused {
        const char* payload;
        bool alsoAsOwnType; // false: only plain text must name a file and a length
    };
    // The rows cover text that is no JSON object, a missing or empty path or length, a kind that
    // is negative, fractional, a string or one past the 15 used in the table above, a length that
    // is negative, absurd or a word, and a trim whose left edge 3 lies after its right edge 1.
    const Refused refused[] = {
        {"hello world", true},
        {"", true},
        {"{", true},
        {"[1, 2]", true},
        {R"({"materialType": 1})", false},
        {R"({"materialType": 1, "filePath": "", "mediaTotalTime": 2})", false},
        {R"({"materialType": 16, "filePath": "/a.png", "mediaTotalTime": 2})", true},
        {R"({"materialType": -1, "filePath": "/a.png", "mediaTotalTime": 2})", true},
        {R"({"materialType": 1.5, "filePath": "/a.png", "mediaTotalTime": 2})", true},
        {R"({"materialType": "1", "filePath": "/a.png", "mediaTotalTime": 2})", true},
        {R"({"materialType": 1, "filePath": "/a.png", "mediaTotalTime": -2})", true},
        {R"({"materialType": 1, "filePath": "/a.png", "mediaTotalTime": 1e300})", true},
        {R"({"materialType": 1, "filePath": "/a.png", "mediaTotalTime": "two"})", true},
        {R"({"materialType": 1, "filePath": "/a.png", "mediaTotalTime": 2, "mediaLeftTime": 3, "mediaRightTime": 1})",
         true},
    };
    for (const Refused& r : refused) {
        QMimeData plain;
        plain.setText(QString::fromUtf8(r.payload));
        EXPECT_EQ(ZVTrackContent::dragDropModelFromMimeData(&plain), nullptr) << r.payload;
        QMimeData ours;
        ours.setData(ZVTrackContent::kClipDragMimeType, QByteArray(r.payload));
        // This checks both directions. Where the flag is false the own type must yield a clip, so
        // a record with just a kind is refused as plain text but accepted from the library.
        EXPECT_EQ(ZVTrackContent::dragDropModelFromMimeData(&ours) == nullptr, r.alsoAsOwnType)
            << "own type: " << r.payload;
    }
    EXPECT_EQ(ZVTrackContent::dragDropModelFromMimeData(nullptr), nullptr);

    // A refused drag shows nothing and drops nothing.
    ZVTrackContent& c = *content;
    QMimeData junk;
    junk.setText(QStringLiteral("some words from an editor"));
    // Entering answers false for a refusal, yet the updated and perform calls are made all the
    // same: with no model from entering, they must leave the shadow hidden and the row empty.
    EXPECT_FALSE(c.dropDestinationViewDraggingEntered(nullptr, &junk, QPointF(10, rowMiddle(0))));
    c.dropDestinationViewDraggingUpdated(nullptr, QPointF(10, rowMiddle(0)));
    EXPECT_TRUE(c.dragDropShadowView()->isHidden());
    EXPECT_FALSE(c.dropDestinationViewPerformDragOperation(nullptr, QPointF(10, rowMiddle(0))));
    EXPECT_TRUE(c.materialViewsOfTrack(0).isEmpty());
    EXPECT_CONSISTENT();
}

// ---- The shadow -----------------------------------------------------------------------------------

TEST_F(TrackDropAndPanels, ShadowOpensAGapOnTheMainTrackAndClosesItOnExit) {
    ZVTrackContent& c = *content;
    // Seek time 6 is at or past the end of the track on each pass, which holds 0, 2 and 4 s by
    // then, so each photo is appended and the cells start at 0, 240 and 480.
    for (int i = 0; i < 3; ++i) {
        c.addMaterialViewWithSeekTime(photo(2), 6);
    }
    ASSERT_EQ(mainXs(), (std::vector<double>{0, 240, 480}));
    const double y = rowMiddle(0);
    ASSERT_TRUE(c.dropDestinationViewDraggingEntered(nullptr, libraryDrag(photo(1)).get(), QPointF(250, y)));
    // Entering does not place the gap by the pointer yet: x 250 is over the second clip, but the
    // index is 3, the end of the track, until the first updated call. The shadow already has the
    // dragged clip's width, 1 s or 120 points.
    EXPECT_EQ(c.dropInsertIndex(), 3);
    EXPECT_EQ(shadow().width(), 120);

    struct Step {
        double x;
        qint64 insert;
        double shadowX;
        std::vector<double> xs;
    };
    // The order matters, because each step starts from the layout the last one left. After the
    // first, the second clip covers 360 to 600, so 370 hits it. In the fourth, 60 lies in the gap
    // from 0 to 120, and a pointer held still there must not make the cells jump.
    const Step steps[] = {
        {250, 1, 240, {0, 360, 600}}, // over the second clip: the gap opens before it
        {370, 2, 480, {0, 240, 600}}, // over the clip right after the gap: the gap moves behind it
        {60, 0, 0, {120, 360, 600}},  // over the first clip
        {60, 0, 0, {120, 360, 600}},  // over the gap itself: nothing moves
        {900, 3, 720, {0, 240, 480}}, // past the end
    };
    for (const Step& s : steps) {
        c.dropDestinationViewDraggingUpdated(nullptr, QPointF(s.x, y));
        EXPECT_EQ(c.dropInsertIndex(), s.insert) << "x " << s.x;
        EXPECT_EQ(shadow().x(), s.shadowX) << "x " << s.x;
        EXPECT_EQ(mainXs(), s.xs) << "x " << s.x;
        EXPECT_FALSE(c.dragDropShadowView()->isHidden());
        EXPECT_EQ(c.dragDropTrackIndex(), 0);
    }
    // Only the cells moved: the records stayed, and leaving puts every cell back.
    EXPECT_EQ(c.mainTrackMaterialArray()[1]->materialModel()->mediaOriginTime(), 2);
    // The last step left the gap at the end, where no cell is displaced. Opening it before the
    // second clip again gives the exit something to put back.
    c.dropDestinationViewDraggingUpdated(nullptr, QPointF(250, y));
    c.dropDestinationViewDraggingExited(nullptr, QPointF(250, -5));
    EXPECT_TRUE(c.dragDropShadowView()->isHidden());
    EXPECT_EQ(mainXs(), (std::vector<double>{0, 240, 480}));
    EXPECT_CONSISTENT();
}

TEST_F(TrackDropAndPanels, ShadowFindsTheRowOfItsKindAndAvoidsItsClips) {
    ZVTrackContent& c = *content;
    c.addMaterialViewWithSeekTime(photo(4), 0);
    c.setSeekTime(0);
    c.addMaterialViewWithSeekTime(clip(MaterialTypePIPPhoto, 2, file("red.png")), 0);
    const qint64 pip = rowOfType(TrackTypePIP);
    const qint64 audio = rowOfType(TrackTypeAudio);
    // The search further down walks upwards from the audio row, so a picture-in-picture row has to
    // lie above it. The check also rules out -1 for the audio row.
    ASSERT_GT(audio, pip);

    auto dragged = clip(MaterialTypePhoto, 1, file("red.png"));
    ASSERT_TRUE(c.dropDestinationViewDraggingEntered(nullptr, libraryDrag(dragged).get(), {}));
    // Over the picture-in-picture row a photo becomes a picture-in-picture photo; touching the
    // clip there, the shadow waits behind it.
    c.dropDestinationViewDraggingUpdated(nullptr, QPointF(60, rowMiddle(pip)));
    EXPECT_EQ(c.dragDropModel()->materialType(), MaterialTypePIPPhoto);
    EXPECT_EQ(c.dragDropTrackIndex(), pip);
    EXPECT_EQ(shadow().x(), 240);
    EXPECT_EQ(shadow().y(), c.contentItemArray()[pip]->frame().y());
    // The clip on this row is 2 s long and covers 0 to 240. That is why x 60 was moved to 240,
    // while 300 is free and is used as it stands.
    c.dropDestinationViewDraggingUpdated(nullptr, QPointF(300, rowMiddle(pip)));
    EXPECT_EQ(shadow().x(), 300);
    // Over the audio row it aims at the nearest picture-in-picture row above (the block's spare row).
    qint64 nearest = audio;
    // The loop has no lower bound and relies on a picture-in-picture row above the audio row.
    while (c.dataSourceArray()[nearest].trackType() != TrackTypePIP) {
        --nearest;
    }
    ASSERT_GT(nearest, pip);
    c.dropDestinationViewDraggingUpdated(nullptr, QPointF(400, rowMiddle(audio)));
    EXPECT_EQ(c.dragDropTrackIndex(), nearest);
    EXPECT_EQ(shadow().x(), 400);
    // Dropped: it lands on that row at the shadow's place and the playhead follows.
    EXPECT_TRUE(c.dropDestinationViewPerformDragOperation(nullptr, QPointF(400, rowMiddle(audio))));
    const auto cells = c.materialViewsOfTrack(nearest);
    ASSERT_EQ(cells.size(), 1);
    // 400 points at 120 a second are 3.333... s, a value no double holds exactly, so the
    // comparison allows a microsecond.
    EXPECT_NEAR(cells.last()->materialModel()->mediaOriginTime(), 400.0 / 120, 1e-6);
    EXPECT_EQ(cells.last()->materialModel()->materialType(), MaterialTypePIPPhoto);
    EXPECT_NEAR(c.seekTime(), 400.0 / 120, 1e-6);
    EXPECT_TRUE(c.dragDropShadowView()->isHidden());
    EXPECT_EQ(c.dragDropModel(), nullptr);
    EXPECT_CONSISTENT();
}

TEST_F(TrackDropAndPanels, DropsOnTheMainTrackAndOnAJunction) {
    ZVTrackContent& c = *content;
    c.addMaterialViewWithSeekTime(photo(2), 0);
    c.addMaterialViewWithSeekTime(photo(2), 2);
    const double y = rowMiddle(0);

    // A picture-in-picture video over the main track becomes a video there.
    ASSERT_TRUE(c.dropDestinationViewDraggingEntered(nullptr, libraryDrag(video(MaterialTypePIPVideo, 0, 3)).get(), {}));
    // The two photos end at 480, so x 500 is past the last clip and the video is appended, which
    // makes the total 2 + 2 + 3 = 7 s.
    c.dropDestinationViewDraggingUpdated(nullptr, QPointF(500, y));
    EXPECT_EQ(c.dragDropModel()->materialType(), MaterialTypeVideo);
    EXPECT_TRUE(c.dropDestinationViewPerformDragOperation(nullptr, QPointF(500, y)));
    ASSERT_EQ(c.mainTrackMaterialArray().size(), 3);
    EXPECT_EQ(c.mainTrackMaterialArray().last()->materialModel()->materialType(), MaterialTypeVideo);
    EXPECT_DOUBLE_EQ(c.maxSeekTime(), 7);
    EXPECT_CONSISTENT();

    // A transition marks the junction at the end of the clip under the pointer, one second wide.
    auto transition = clip(MaterialTypeTransition, 1, file("red.png"));
    ASSERT_TRUE(c.dropDestinationViewDraggingEntered(nullptr, libraryDrag(transition).get(), {}));
    c.dropDestinationViewDraggingUpdated(nullptr, QPointF(100, y));
    const QRectF first = c.mainTrackMaterialArray().first()->frame();
    // The mark is laid back from the clip's right edge by its own 120 points and 2 more, so it
    // ends 2 points short of the junction.
    EXPECT_EQ(shadow().x(), first.right() - 120 - 2);
    EXPECT_EQ(shadow().width(), 120);
    EXPECT_EQ(shadow().height(), 30);
    EXPECT_TRUE(c.dropDestinationViewPerformDragOperation(nullptr, QPointF(100, y)));
    // The transition is kept in the record of the clip before the junction, so that record is
    // where to look for it.
    EXPECT_NE(c.mainTrackMaterialArray().first()->materialModel()->transitionModel(), nullptr);
    EXPECT_CONSISTENT();
}

// In an hour-long project, at scales whose points are not whole frames and scrolled deep into it, a
// material dropped on another row lands, shows its shadow and puts the playhead on a whole frame
// of the grid, the one nearest the pointer.
TEST_F(TrackDropAndPanels, DropsOnOtherRowsLandOnTheFrameGrid) {
    const struct {
        double scale;     // points a second
        double scrolledTo; // seconds at the visible area's left edge
        double pointerX;  // in the visible area
    } cases[] = {{12.7, 1800, 401}, {7.9, 3000, 333}, {3.1, 0, 517}, {31.9, 3500, 250}, {120, 60, 613}, {1, 0, 499}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.scale << " points a second at " << k.scrolledTo << " s");
        TimelineFixture f;
        ZVTrackContent& c = *f.content;
        // The hour-long clip on the main track puts the scrolled positions inside the project: the
        // furthest is 3500 + 250 / 31.9, about 3508 s.
        c.addMaterialViewWithSeekTime(photo(3600), 0);
        const qint64 pip = 1;
        ASSERT_EQ(c.dataSourceArray()[pip].trackType(), TrackTypePIP);
        c.setSecondWidth(k.scale);
        c.setScrollOffsetX(k.scrolledTo * k.scale);
        const QPointF at(k.pointerX, c.contentItemArray()[pip]->frame().center().y());
        ASSERT_TRUE(c.dropDestinationViewDraggingEntered(nullptr, libraryDrag(photo(2)).get(), at));
        c.dropDestinationViewDraggingUpdated(nullptr, at);
        // The pointer is given in the visible area, so the scroll offset is added before dividing.
        // In the first case 401 + 1800 x 12.7 = 23261 points, which at 12.7 points a second is
        // about 1831.575 s.
        const double pointer = (k.pointerX + c.scrollOffsetX()) / k.scale;
        // Frames are evenly spaced in seconds and rarely fall on whole points, so the shadow's x
        // is turned back into seconds before the grid check.
        EXPECT_TRUE(onFrameGrid(c.dragDropShadowView()->frame().x() / k.scale, 1e-9)) << "the shadow between frames";
        ASSERT_TRUE(c.dropDestinationViewPerformDragOperation(nullptr, at));
        const auto cells = c.materialViewsOfTrack(pip);
        ASSERT_EQ(cells.size(), 1);
        const double start = cells.first()->materialModel()->mediaOriginTime();
        EXPECT_TRUE(onFrameGrid(start, 1e-6)) << start << " s is between frames";
        // The nearest frame is at most half a frame away, with a microsecond for rounding. Cutting
        // down to the frame before would pass the grid check but could miss by almost a whole
        // frame here.
        EXPECT_NEAR(start, pointer, 0.5 / ZVTrackGeometry::kFrameGridRate + 1e-6);
        EXPECT_DOUBLE_EQ(c.seekTime(), start);
        EXPECT_EQ(joined(f.problems()), "");
    }
}

// ---- Panels and zoom segments ---------------------------------------------------------------------

TEST_F(TrackDropAndPanels, PanelsOpenForTheCurrentClipExceptWhileZooming) {
    ZVTrackContent& c = *content;
    ZVTrackMaterialView* cell = c.addMaterialViewWithSeekTime(photo(3), 0);
    c.setCurrentDragView(nullptr);
    c.editSelectedMaterialView();
    EXPECT_TRUE(panels.panels.empty()) << "no current clip";
    c.setCurrentDragView(cell);
    for (quint64 open : {EditViewShowTypeNone, EditViewShowTypeZoom}) {
        ZVEditViewManager::sharedManager().setEditViewShowType(open);
        panels.panels.clear();
        // The counter is not reset between rounds, so each round measures the change: three calls
        // add 3 with no panel open and 0 with the zoom panel open.
        const int pauses = panels.pauses;
        c.editSelectedMaterialView();
        c.tailorSelectedMaterialView();
        c.mosaicSelectedMaterialView();
        if (open == EditViewShowTypeNone) {
            EXPECT_EQ(panels.panels, (std::vector<std::string>{"edit", "tailor", "mosaic"}));
            EXPECT_EQ(panels.pauses, pauses + 3);
        } else {
            EXPECT_TRUE(panels.panels.empty());
            EXPECT_EQ(panels.pauses, pauses);
        }
    }
}

TEST_F(TrackDropAndPanels, ZoomSegmentStartsAfterTheSegmentItWouldOverlap) {
    struct Case {
        double s0;
        std::vector<std::pair<double, double>> existing; // start, duration
        double start, duration;
    };
    // All rows use a 10 s span, and a new segment lasts 4 s or what is left. With 7 to 8 taken,
    // playhead 5 would cover 5 to 9, so the start moves to 8 and 2 s remain. In the last row it
    // moves from 1 to 2 and again to 5. With 3 to 10 taken there is no room behind, so it stays at
    // 2 despite the overlap.
    const Case cases[] = {
        {2, {}, 2, 4}, {8, {}, 8, 2}, {2, {{1, 3}}, 4, 4}, {2, {{3, 7}}, 2, 4}, {2, {{7, 1}}, 2, 4}, {5, {{7, 1}}, 8, 2},
        {1, {{0, 2}, {2, 3}}, 5, 4},
    };
    for (const Case& k : cases) {
        std::vector<VEZoomModelPtr> zooms;
        for (auto [a, d] : k.existing) {
            auto z = std::make_shared<VEZoomModel>();
            z->setStartTime(a);
            z->setDurationTime(d);
            zooms.push_back(z);
        }
        const double start = ZVTrackContent::newZoomStart(zooms, k.s0, 10);
        EXPECT_EQ(start, k.start) << "playhead " << k.s0 << " with " << k.existing.size() << " segment(s)";
        EXPECT_EQ(ZVTrackContent::newZoomDuration(start, 10), k.duration);
    }
    // A segment that runs to the clip's end as the arithmetic gives it, a fraction of a microsecond
    // short of the span: the clip is full, and the new segment starts at the playhead (a segment
    // after it would last no time the engine counts, and the engine would refuse it).
    const double span = 1.373;
    auto last = std::make_shared<VEZoomModel>();
    last->setStartTime(0.271);
    last->setDurationTime(span - 0.271);
    // Guards the premise: if the sum did not round to just under the span, the check below would
    // pass without testing the shortfall.
    ASSERT_LT(last->startTime() + last->durationTime(), span);
    EXPECT_EQ(ZVTrackContent::newZoomStart({last}, 0.6, span), 0.6);
}

TEST_F(TrackDropAndPanels, ZoomAtThePlayheadFindsTheClipByItsTimelineLength) {
    ZVTrackContent& c = *content;
    c.addMaterialViewWithSeekTime(photo(2), 0);
    auto sped = video(MaterialTypeVideo, 0, 10);
    sped->media()->setVideoSpeed(2); // 10 s of source in 5 s of timeline
    ZVTrackMaterialView* fast = c.addMaterialViewWithSeekTime(sped, 2);
    // A reference to the clip's live list, so the checks below see segments come and go without
    // fetching it again.
    const auto& zooms = fast->materialModel()->media()->zoomModelArray();

    c.setSeekTime(2 + 6); // past the clip's end on the timeline (inside its source span)
    c.zoomMainTrackMaterialView();
    EXPECT_TRUE(zooms.empty());
    EXPECT_TRUE(panels.panels.empty());

    c.setSeekTime(2 + 1); // two seconds into the source
    c.zoomMainTrackMaterialView();
    ASSERT_EQ(zooms.size(), 1u);
    // Segment times are source seconds: one timeline second into the clip at speed 2 is second 2
    // of the file. The full 4 s fit, as 8 s of source remain.
    EXPECT_EQ(zooms[0]->startTime(), 2);
    EXPECT_EQ(zooms[0]->durationTime(), 4);
    EXPECT_DOUBLE_EQ(c.seekTime(), 3);
    EXPECT_EQ(c.currentDragView(), fast);
    ASSERT_NE(c.currentZoomView(), nullptr);
    EXPECT_EQ(c.currentZoomView()->zoomModel(), zooms[0]);
    EXPECT_EQ(fast->zoomSelectedIndex(), 0);
    EXPECT_EQ(panels.panels, std::vector<std::string>{"zoom"});
    EXPECT_TRUE(c.originZoomModelArray().empty());

    // Cancel before the panel applied it: the segment goes.
    c.zoomCancelActionNotification();
    EXPECT_TRUE(zooms.empty());
    EXPECT_EQ(c.currentZoomView(), nullptr);
    EXPECT_EQ(c.currentDragView(), nullptr);

    // Applied by the panel (engine region, shown): Cancel keeps it.
    c.setSeekTime(2 + 1);
    c.zoomMainTrackMaterialView();
    ASSERT_EQ(zooms.size(), 1u);
    RDVE_MEDIA m = fast->materialModel()->media()->hMedia();
    ASSERT_NE(m, nullptr);
    // The engine counts in microseconds, so 2 s and 4 s become 2000000 and 4000000. The handle
    // goes into the model that the clip's own list holds, which is how Cancel can find it there.
    zooms[0]->setHZoom(rdVEMediaAddZoom(m, 2000000, 4000000, SLIDE_RECT{0, 0, 0.5f, 0.5f}));
    zooms[0]->setIsNeedDisplay(true);
    c.zoomCancelActionNotification();
    EXPECT_EQ(zooms.size(), 1u);
    EXPECT_EQ(c.currentDragView(), fast);
    EXPECT_CONSISTENT();
}

// ---- Saving and export ------------------------------------------------------------------------------

TEST_F(TrackDropAndPanels, SaveClearsTheUnsavedFlagOnlyWhenTheFileWasWritten) {
    ZVTrackContent& c = *content;
    c.addMaterialViewWithSeekTime(photo(3), 0);
    c.setSeekTime(1.25);
    ZVProjectManager& pm = ZVProjectManager::sharedManager();
    zvtest::TempDir out;
    const QString good = QString::fromStdString(out.file("saved.zvproj"));
    struct Case {
        QString path;
        bool written;
    };
    // The failing paths come first, and the changed flag is set again in each round, so a flag
    // that is still set after them was left alone by the failed save.
    const Case cases[] = {
        {QString(), false},
        {QStringLiteral("/proc/zv-no-such-folder/project.zvproj"), false},
        {good, true},
    };
    for (const Case& k : cases) {
        pm.setProjectFile(k.path);
        pm.setIsProjectChanged(true);
        EXPECT_EQ(c.saveProject(), k.written) << k.path.toStdString();
        EXPECT_EQ(pm.isProjectChanged(), !k.written) << k.path.toStdString();
        // The times are handed to the manager in microseconds even when nothing gets written. The
        // first round already fails, so a match there cannot stem from an earlier successful save.
        EXPECT_EQ(pm.totalTime(), 3000000);
        EXPECT_EQ(pm.seekTime(), 1250000);
    }
    EXPECT_TRUE(QFileInfo(good).size() > 0);
}

TEST_F(TrackDropAndPanels, SaveWithCoverRecordsTheRecentEntry) {
    ZVTrackContent& c = *content;
    // The manager is shared by the tests and may still hold a path from another one. With an empty
    // path the save has to choose a file itself, which is why the path is read back from the
    // manager afterwards.
    ZVProjectManager::sharedManager().setProjectFile(QString());
    ZVProjectManager::sharedManager().setIsNewFile(true);
    // Rows without a clip are the user's project too: written and listed.
    ASSERT_FALSE(c.dataSourceArray().isEmpty());
    ASSERT_TRUE(c.saveProjectAndConver()) << "rows without a clip";
    EXPECT_TRUE(ZVRecentlyManager::sharedManager().recentlyOpenedFile().contains(
        ZVProjectManager::sharedManager().projectFile()));
    c.addMaterialViewWithSeekTime(clip(MaterialTypePIPPhoto, 2, file("red.png")), 0);
    ASSERT_TRUE(c.saveProjectAndConver()) << "an empty main track saves with no picture";
    const QString file = ZVProjectManager::sharedManager().projectFile();
    ASSERT_FALSE(file.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_TRUE(ZVRecentlyManager::sharedManager().recentlyOpenedFile().contains(file));
}

TEST_F(TrackDropAndPanels, ExportHandsTheClipsByRowToTheDialog) {
    ZVTrackContent& c = *content;
    std::vector<ZVTrackContent::ZVExportClips> opened;
    ZVTrackContent::setExportDialogOpener([&](const ZVTrackContent::ZVExportClips& clips, bool part, QWidget*) {
        EXPECT_FALSE(part);
        // The clips arrive by reference, so they are copied for the checks that run after the
        // export call has returned.
        opened.push_back(clips);
        return 0;
    });
    EXPECT_FALSE(c.exportAction());
    EXPECT_TRUE(opened.empty()) << "an empty timeline opens no dialog";
    const auto a = c.addMaterialViewWithSeekTime(photo(2), 0)->materialModel();
    const auto b = c.addMaterialViewWithSeekTime(clip(MaterialTypePIPPhoto, 1, file("red.png")), 0)->materialModel();
    const int pauses = panels.pauses;
    EXPECT_TRUE(c.exportAction());
    EXPECT_EQ(panels.pauses, pauses + 1);
    ASSERT_EQ(opened.size(), 1u);
    const qint64 pip = rowOfType(TrackTypePIP);
    EXPECT_EQ(opened[0].size(), 2u);
    // The lists hold shared pointers, and comparing those compares addresses, so the dialog must
    // get the timeline's own records and not copies of them.
    EXPECT_EQ(opened[0][0], QList<ZVTrackMaterialModelPtr>{a});
    EXPECT_EQ(opened[0][pip], QList<ZVTrackMaterialModelPtr>{b});
}

} // namespace
