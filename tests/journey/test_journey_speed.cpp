// A clip's speed as a user sets it on the clip editor's video page: a drag of the speed slider
// changes the picture under the playhead, a typed speed shows the source's picture at t x speed,
// the clip's length follows, OK is one undo step.
#include "journey/journey_fixture.h"

#include "fixtures/media_fixtures.h"

#include <algorithm>
#include <cmath>

namespace {

using journey::cellsOn;
using journey::Found;

constexpr double kFps = 25;
constexpr int kStep = 2; // frame n is a grey of luma 2n

// Four seconds whose every frame has a grey of its own.
QString greyRamp() {
    return journey::madeMedia(QStringLiteral("ramp.mp4"), [](const std::string& path) {
        return zvtest::makeIndexedVideo(path, 100, kFps, 320, 240, kStep);
    });
}

// The grey the preview shows for the source's picture at `seconds`.
int greyAt(double seconds) {
    return journey::indexedGrey(seconds, kFps, kStep);
}

int centreGrey(journey::Session& s) {
    return journey::previewCentreGrey(s);
}

class Speed : public Journey {
protected:
    // The preview shows the source's picture at `seconds` (within a frame or so either way).
    bool showsSourceAt(double seconds) {
        return s.waitFor([&] { return std::abs(centreGrey(s) - greyAt(seconds)) <= 2 * kStep + 2; });
    }
    void waitEditor(bool open) {
        ASSERT_TRUE(s.waitFor([&] { return s.widget(QStringLiteral("ZVEditMainView")).has_value() == open; }))
            << (open ? "the clip editor did not open" : "the clip editor did not close");
    }
};

TEST_F(Speed, TheSpeedRowRetimesThePictureAndTheClip) {
    ASSERT_NO_FATAL_FAILURE(freshProjectWithClip(greyRamp()));
    ASSERT_TRUE(s.clickWidget(QStringLiteral("tool_fit")));
    s.pause(300);
    const QList<Found> cells = cellsOn(s, QStringLiteral("row0"));
    ASSERT_EQ(cells.size(), 1);
    const QList<double> before = journey::clipLengths(s, QStringLiteral("row0"));
    ASSERT_EQ(before.size(), 1);
    ASSERT_NEAR(before[0], 4.0, 0.05);
    // The playhead about a quarter into the clip (under 2 s, so that it stays in the clip at speed 2),
    // the clip selected.
    const std::optional<Found> ruler = s.widget(QStringLiteral("ZVTrackRuler"));
    ASSERT_TRUE(ruler);
    const QRect clip = cells[0].seen();
    const int x = clip.left() + clip.width() * 3 / 10;
    s.click(QPoint(x, ruler->seen().center().y()));
    s.click(QPoint(x, clip.center().y()));
    ASSERT_TRUE(s.waitFor([&] { return journey::shownTime(s) > 0.5; })) << "the playhead did not move into the clip";
    const double t = journey::shownTime(s);
    ASSERT_LT(t, 1.9);
    ASSERT_TRUE(showsSourceAt(t)) << "at " << t << " s the preview shows grey " << centreGrey(s) << ", not "
                                  << greyAt(t);
    const int plain = centreGrey(s);

    ASSERT_TRUE(s.clickWidget(QStringLiteral("tool_edit")));
    ASSERT_NO_FATAL_FAILURE(waitEditor(true));
    ASSERT_TRUE(s.clickWidget(QStringLiteral("tab_video")));
    // A drag of the slider's knob (speed 1 sits near its left end) to the right: a faster clip
    // shows a later, lighter picture under the playhead.
    const std::optional<Found> slider = s.waitWidget(QStringLiteral("speedSlider"));
    ASSERT_TRUE(slider) << "no speed row on the video page";
    const QRect r = slider->seen();
    s.drag(QPoint(r.left() + r.width() / 11, r.center().y()), QPoint(r.left() + r.width() / 5, r.center().y()));
    EXPECT_TRUE(s.waitFor([&] { return centreGrey(s) > plain + 2 * kStep + 2; }))
        << "the slider's new speed did not reach the picture (grey " << centreGrey(s) << ")";

    // A typed speed: exactly twice as fast.
    const std::optional<Found> field = s.widget(QStringLiteral("speedValueTextField"));
    ASSERT_TRUE(field);
    s.click(field->center());
    s.key(QStringLiteral("ctrl+a"));
    s.type(QStringLiteral("2"));
    s.click(s.widget(QStringLiteral("EditSegmentView"))->seen().bottomLeft() + QPoint(4, 30));
    EXPECT_TRUE(showsSourceAt(2 * t)) << "at " << t << " s and speed 2 the preview shows grey " << centreGrey(s)
                                      << ", not " << greyAt(2 * t);
    s.screenshot(QStringLiteral("clip-editor-speed"));
    ASSERT_TRUE(s.clickWidget(QStringLiteral("EditDoneButton")));
    ASSERT_NO_FATAL_FAILURE(waitEditor(false));
    EXPECT_TRUE(s.waitFor([&] {
        const QList<double> now = journey::clipLengths(s, QStringLiteral("row0"));
        return now.size() == 1 && std::abs(now[0] - 2.0) < 0.05;
    })) << "the clip at speed 2 is not 2 s long";

    s.key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(s.waitFor([&] {
        return journey::sameLengths(journey::clipLengths(s, QStringLiteral("row0")), before, 0.05);
    })) << "undo did not give the clip its length back";
    EXPECT_TRUE(showsSourceAt(t)) << "undo left grey " << centreGrey(s) << " at " << t << " s";
}

} // namespace
