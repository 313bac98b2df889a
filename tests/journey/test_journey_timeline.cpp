// The timeline under the pointer: scrolling it with the wheel.
#include "journey/journey_fixture.h"

#include <climits>

namespace {

using journey::cellsOn;
using journey::Found;

// Shift with the wheel, and a wheel tilted sideways, scroll the timeline sideways: the clips and the
// ruler move together.
TEST_F(Journey, WheelScrollsTheTimelineSideways) {
    // A project of its own: the zoom steps below need room to zoom in, whatever earlier chapters left.
    ASSERT_NO_FATAL_FAILURE(freshProjectWithClip());
    ASSERT_NO_FATAL_FAILURE(closeOtherWindows());
    const std::optional<Found> ruler = s.widget(QStringLiteral("ZVTrackRuler"));
    const std::optional<Found> row = s.widget(QStringLiteral("row0"));
    ASSERT_TRUE(ruler && row);
    auto first = [&] {
        const QList<Found> cells = cellsOn(s, QStringLiteral("row0"));
        return cells.isEmpty() ? std::optional<Found>() : cells.first();
    };
    // Zoomed in, so that the first clip stays in sight while the steps below scroll. Its right end
    // is what moves on screen: the timeline lays out only what is in sight, so a clip that begins
    // left of the view starts at the view's edge.
    const int narrow = first() ? first()->rect().width() : 0;
    for (int i = 0; i < 12; ++i) {
        ASSERT_TRUE(s.clickWidget(QStringLiteral("tool_plus")));
    }
    ASSERT_TRUE(first());
    ASSERT_GT(first()->rect().width(), std::max(200, narrow)) << "the zoom buttons did not zoom in";
    const QPoint over = first()->seen().center();
    const int start = first()->rect().right();
    struct Step {
        const char* what;
        int button;
        const char* holding;
        int direction; // of the clips on screen: -1 to the left, +1 back to the right
    };
    const Step steps[] = {
        {"Shift and the wheel down", 5, "shift", -1},
        {"Shift and the wheel up", 4, "shift", +1},
        {"the wheel tilted right", 7, "", -1},
        {"the wheel tilted left", 6, "", +1},
    };
    for (const Step& step : steps) {
        const int before = first() ? first()->rect().right() : INT_MIN;
        const QImage rulerBefore = s.grab(ruler->seen());
        s.wheel(over, step.button, 2, QLatin1String(step.holding));
        s.pause(150);
        ASSERT_TRUE(first()) << step.what << " took the clip out of sight";
        const int moved = first()->rect().right() - before;
        EXPECT_GT(moved * step.direction, 10) << step.what << " moved the clips by " << moved;
        EXPECT_NE(s.grab(ruler->seen()), rulerBefore) << step.what << " left the ruler where it was";
    }
    s.screenshot(QStringLiteral("timeline-wheel"));
    EXPECT_EQ(first()->rect().right(), start) << "scrolling back and forth ends where it began";
    ASSERT_TRUE(s.clickWidget(QStringLiteral("tool_fit")));
}

} // namespace
