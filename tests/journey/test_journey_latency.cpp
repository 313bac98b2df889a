// Edits onto another file as a user makes them, and the picture right after: the playhead put on the
// first clip with the ruler and left there a moment, that clip deleted with its right-click menu,
// and the next clip (another file, the picture under the playhead some thirty pictures past its only
// key frame) shown at its own picture, which the preview decoded ahead while the playhead rested;
// then a step of that clip's speed on the clip editor's speed row shows the picture at t x speed
// (the new speed's source takes over the decoder of the picture shown); a trim before the playhead
// shows the picture it brings there.
#include "journey/journey_fixture.h"

#include "fixtures/media_fixtures.h"

#include <cmath>

namespace {

using journey::cellsOn;
using journey::Found;

constexpr double kFps = 25;
constexpr int kStep = 2; // frame n is a grey of luma 2n

// Four seconds whose every frame has a grey of its own, in one key frame.
QString latencyRamp() {
    return journey::madeMedia(QStringLiteral("latency-ramp.mp4"), [](const std::string& path) {
        return zvtest::makeIndexedVideo(path, 100, kFps, 320, 240, kStep);
    });
}

class Latency : public Journey {
protected:
    // The preview shows the ramp's picture at `seconds` into its file (within a frame or so).
    bool showsRampAt(double seconds) {
        return s.waitFor([&] {
            return std::abs(journey::previewCentreGrey(s) - journey::indexedGrey(seconds, kFps, kStep)) <= 2 * kStep + 2;
        });
    }
    std::string grey() { return std::to_string(journey::previewCentreGrey(s)); }
    // A new project of the red clip and the ramp after it, fitted in the timeline; the ruler.
    void redThenRamp(std::optional<Found>* ruler) {
        ASSERT_NO_FATAL_FAILURE(freshProjectWithClip(journey::redClip()));
        ASSERT_NO_FATAL_FAILURE(importAndDropOnMainTrack(latencyRamp()));
        ASSERT_TRUE(s.waitFor([&] { return cellsOn(s, QStringLiteral("row0")).size() == 2; }));
        ASSERT_TRUE(s.clickWidget(QStringLiteral("tool_fit")));
        s.pause(300);
        *ruler = s.widget(QStringLiteral("ZVTrackRuler"));
        ASSERT_TRUE(*ruler);
    }
};

TEST_F(Latency, ARippleOntoAnotherFileAndASpeedStepShowTheirOwnPictures) {
    std::optional<Found> ruler;
    ASSERT_NO_FATAL_FAILURE(redThenRamp(&ruler));
    QList<Found> cells = cellsOn(s, QStringLiteral("row0"));
    ASSERT_EQ(cells.size(), 2);
    // The playhead 40% into the red clip (about 1.2 s), nothing selected, left there a moment.
    s.click(QPoint(cells[0].seen().left() + cells[0].seen().width() * 2 / 5, ruler->seen().center().y()));
    ASSERT_TRUE(s.waitFor([&] { return journey::shownTime(s) > 0.8; })) << "the playhead did not move";
    const double t = journey::shownTime(s);
    ASSERT_LT(t, 2.0);
    s.pause(800);

    ASSERT_NO_FATAL_FAILURE(chooseFromTimelineMenu(cells[0].center(), QStringLiteral("Delete")));
    ASSERT_TRUE(s.waitFor([&] { return cellsOn(s, QStringLiteral("row0")).size() == 1; }))
        << "the red clip is still on the main track";
    EXPECT_NEAR(journey::shownTime(s), t, 0.05) << "the playhead moved";
    EXPECT_TRUE(showsRampAt(t)) << "after the delete, at " << t << " s the preview shows grey " << grey()
                                << ", not the ramp's " << journey::indexedGrey(t, kFps, kStep);
    s.screenshot(QStringLiteral("latency-after-ripple"));

    // The ramp clip, now under the playhead, a little faster: the picture at t x speed.
    cells = cellsOn(s, QStringLiteral("row0"));
    ASSERT_EQ(cells.size(), 1);
    s.click(QPoint(cells[0].seen().left() + 4, cells[0].seen().center().y()));
    ASSERT_TRUE(s.clickWidget(QStringLiteral("tool_edit")));
    ASSERT_TRUE(s.waitFor([&] { return s.widget(QStringLiteral("ZVEditMainView")).has_value(); }))
        << "the clip editor did not open";
    ASSERT_TRUE(s.clickWidget(QStringLiteral("tab_video")));
    const std::optional<Found> field = s.waitWidget(QStringLiteral("speedValueTextField"));
    ASSERT_TRUE(field) << "no speed row on the video page";
    s.click(field->center());
    s.key(QStringLiteral("ctrl+a"));
    s.type(QStringLiteral("1.2"));
    s.click(s.widget(QStringLiteral("EditSegmentView"))->seen().bottomLeft() + QPoint(4, 30));
    const double now = journey::shownTime(s);
    EXPECT_TRUE(showsRampAt(now * 1.2)) << "at " << now << " s and speed 1.2 the preview shows grey " << grey()
                                        << ", not " << journey::indexedGrey(now * 1.2, kFps, kStep);
    s.screenshot(QStringLiteral("latency-after-speed"));
    ASSERT_TRUE(s.clickWidget(QStringLiteral("EditDoneButton")));
}

// The red clip's end pulled in with the mouse (held a moment before the release) while the playhead
// stands in the ramp clip after it: the ramp moves left by what the trim took out, and the preview
// shows its picture that far further on.
TEST_F(Latency, ATrimBeforeThePlayheadShowsThePictureItBringsThere) {
    std::optional<Found> ruler;
    ASSERT_NO_FATAL_FAILURE(redThenRamp(&ruler));
    const QList<double> whole = journey::clipLengths(s, QStringLiteral("row0"));
    ASSERT_EQ(whole.size(), 2);
    QList<Found> cells = cellsOn(s, QStringLiteral("row0"));
    ASSERT_EQ(cells.size(), 2);
    // The playhead 0.6 s or so into the ramp clip.
    s.click(QPoint(cells[1].seen().left() + cells[1].seen().width() * 3 / 20, ruler->seen().center().y()));
    ASSERT_TRUE(s.waitFor([&] { return journey::shownTime(s) > whole[0] + 0.2; })) << "the playhead did not move";
    const double t = journey::shownTime(s);
    ASSERT_TRUE(showsRampAt(t - whole[0])) << "before the trim the preview shows grey " << grey();

    const QRect red = cells[0].seen();
    const QPoint edge(red.right() - 4, red.center().y());
    s.beginDrag(edge);
    s.dragTo(edge - QPoint(red.width() / 3, 0));
    s.pause(800); // the hand rests before letting go
    s.endDrag();
    ASSERT_TRUE(s.waitFor([&] {
        const QList<double> now = journey::clipLengths(s, QStringLiteral("row0"));
        return now.size() == 2 && now[0] < whole[0] - 0.5;
    })) << "the trim did not shorten the red clip";
    const double cut = whole[0] - journey::clipLengths(s, QStringLiteral("row0"))[0];
    EXPECT_NEAR(journey::shownTime(s), t, 0.05) << "the playhead moved";
    EXPECT_TRUE(showsRampAt(t - whole[0] + cut)) << "after a trim of " << cut << " s the preview shows grey " << grey()
                                                 << ", not the ramp's "
                                                 << journey::indexedGrey(t - whole[0] + cut, kFps, kStep);
    s.screenshot(QStringLiteral("latency-after-trim"));
}

} // namespace
