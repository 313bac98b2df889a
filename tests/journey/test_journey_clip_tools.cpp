// The clip editor's tools as a user meets them: the Edit menu opens the editor for the selected
// clip, where a rotate button turns the picture and the reverse box plays the clip backwards; a
// double-click on a transition opens its length panel; Edit > Zoom draws a zoom segment's box. Each is
// judged by the preview's pixels and the timeline.
#include "journey/journey_fixture.h"

#include "fixtures/media_fixtures.h"

#include <QDir>
#include <QFileInfo>

namespace {

using journey::cellsOn;
using journey::Found;
using journey::isGreen;
using journey::madeMedia;
using journey::previewPixels;

// 4 s of 320 x 240: the left half red, the right half blue, so that a turn shows in the layout.
QString redBlueClip() {
    static const QString path = [] {
        const QString p = QDir::home().filePath(QStringLiteral("media/red-blue.mp4"));
        QDir().mkpath(QFileInfo(p).absolutePath());
        const bool made =
            zvtest::runFfmpeg({"-f", "lavfi", "-i", "color=c=red:s=160x240:r=25:d=4", "-f", "lavfi", "-i",
                               "color=c=blue:s=160x240:r=25:d=4", "-filter_complex", "[0][1]hstack,format=yuv420p",
                               "-c:v", "libx264", "-colorspace", "bt709", p.toStdString()});
        return made ? p : QString();
    }();
    return path;
}

// 4 s of 160 x 120: red for the first two seconds, blue for the last two, so that a clip played
// backwards starts blue.
QString redThenBlueClip() {
    return madeMedia(QStringLiteral("red-then-blue.mp4"), [](const std::string& path) {
        return zvtest::runFfmpeg({"-f", "lavfi", "-i", "color=c=red:s=160x120:r=25:d=2", "-f", "lavfi", "-i",
                                  "color=c=blue:s=160x120:r=25:d=2", "-filter_complex",
                                  "[0][1]concat=n=2,format=yuv420p", "-c:v", "libx264", "-colorspace", "bt709", path});
    });
}

// 4 s of plain red at 160 x 120.
QString redClip() {
    return madeMedia(QStringLiteral("red.mp4"), [](const std::string& path) {
        return zvtest::runFfmpeg({"-f", "lavfi", "-i", "color=c=red:s=160x120:r=25:d=4", "-vf", "format=yuv420p",
                                  "-c:v", "libx264", "-colorspace", "bt709", path});
    });
}

bool isRed(const QColor& c) {
    return c.red() > 150 && c.green() < 90 && c.blue() < 90;
}

bool isBlue(const QColor& c) {
    return c.blue() > 150 && c.red() < 90 && c.green() < 90;
}

// Where red and blue lie about the preview's centre: 'h' side by side (red left), 'v' one above
// the other, '?' anything else.
char layout(const QImage& p) {
    if (p.isNull()) {
        return '?';
    }
    const int cx = p.width() / 2, cy = p.height() / 2, d = p.height() / 6;
    const QColor left = p.pixelColor(cx - d, cy), right = p.pixelColor(cx + d, cy);
    const QColor top = p.pixelColor(cx, cy - d), bottom = p.pixelColor(cx, cy + d);
    if (isRed(left) && isBlue(right) && !(isRed(top) && isBlue(bottom))) {
        return 'h';
    }
    if ((isRed(top) && isBlue(bottom)) || (isBlue(top) && isRed(bottom))) {
        return 'v';
    }
    return '?';
}

class ClipTools : public Journey {
protected:
    // A project of its own: after earlier chapters the playhead and the zoom are wherever they left them.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(freshProjectWithClip()); }
    // The playhead into the clip, the clip selected.
    void seekAndSelect(const Found& cell) {
        const std::optional<Found> ruler = s.widget(QStringLiteral("ZVTrackRuler"));
        ASSERT_TRUE(ruler);
        s.click(QPoint(cell.seen().center().x(), ruler->seen().center().y()));
        s.click(cell.center());
    }
    void waitEditor(bool open) {
        ASSERT_TRUE(s.waitFor([&] { return s.widget(QStringLiteral("ZVEditMainView")).has_value() == open; }))
            << (open ? "the clip editor did not open" : "the clip editor did not close");
    }
    bool layoutBecomes(char wanted) {
        return s.waitFor([&] { return layout(previewPixels(s)) == wanted; });
    }
    // The playhead to x on screen (a click on the ruler there).
    void seekToX(int x) {
        const std::optional<Found> ruler = s.widget(QStringLiteral("ZVTrackRuler"));
        ASSERT_TRUE(ruler);
        s.click(QPoint(x, ruler->seen().center().y()));
    }
    // The preview's pixel at a fraction of its width and height.
    static QColor previewAt(const QImage& p, double fx, double fy) {
        return p.isNull() ? QColor() : p.pixelColor(int(p.width() * fx), int(p.height() * fy));
    }
    bool centreBecomes(const std::function<bool(const QColor&)>& wanted, int timeoutMs = 10000) {
        return s.waitFor([&] { return wanted(previewAt(previewPixels(s), 0.5, 0.5)); }, timeoutMs);
    }
};

TEST_F(ClipTools, RotateFromTheEditMenuTurnsThePreviewAndUndoes) {
    ASSERT_NO_FATAL_FAILURE(importAndDrop(redBlueClip(), QStringLiteral("row0")));
    const QList<Found> cells = cellsOn(s, QStringLiteral("row0"));
    ASSERT_FALSE(cells.isEmpty());
    ASSERT_NO_FATAL_FAILURE(seekAndSelect(cells.last()));
    ASSERT_TRUE(layoutBecomes('h')) << "the red and blue clip does not show side by side";

    ASSERT_TRUE(s.chooseMenu({QStringLiteral("Menu_Edit"), QStringLiteral("Menu_EditClip")}));
    ASSERT_NO_FATAL_FAILURE(waitEditor(true));
    ASSERT_TRUE(s.clickWidget(QStringLiteral("rightRotateBtn")));
    EXPECT_TRUE(layoutBecomes('v')) << "the picture did not turn in the preview";
    s.screenshot(QStringLiteral("clip-tools-rotated"));
    ASSERT_TRUE(s.clickWidget(QStringLiteral("EditDoneButton")));
    ASSERT_NO_FATAL_FAILURE(waitEditor(false));
    EXPECT_TRUE(layoutBecomes('v')) << "OK lost the turn";

    s.key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(layoutBecomes('h')) << "undo left the picture turned";
    s.key(QStringLiteral("ctrl+shift+z"));
    EXPECT_TRUE(layoutBecomes('v')) << "redo did not turn it again";
    s.key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(layoutBecomes('h'));
}

// The reverse box makes a reversed copy (behind its progress window) and the clip plays backwards:
// a second into a red-then-blue clip the preview shows blue. OK keeps it as one undo step.
TEST_F(ClipTools, ReverseInTheClipEditorPlaysTheClipBackwardsAndUndoes) {
    ASSERT_NO_FATAL_FAILURE(importAndDrop(redThenBlueClip(), QStringLiteral("row0")));
    const QList<Found> cells = cellsOn(s, QStringLiteral("row0"));
    ASSERT_FALSE(cells.isEmpty());
    // A quarter into the clip, where it is red; the clip clicked at the same place.
    const QRect clip = cells.last().rect();
    const int x = clip.left() + clip.width() / 4;
    ASSERT_NO_FATAL_FAILURE(seekToX(x));
    s.click(QPoint(x, cells.last().seen().center().y()));
    ASSERT_TRUE(centreBecomes(isRed)) << "the clip's first half does not show red";

    ASSERT_TRUE(s.chooseMenu({QStringLiteral("Menu_Edit"), QStringLiteral("Menu_EditClip")}));
    ASSERT_NO_FATAL_FAILURE(waitEditor(true));
    ASSERT_TRUE(s.clickWidget(QStringLiteral("reverseBtn")));
    // The conversion runs behind its window; then the clip plays from its other end.
    EXPECT_TRUE(centreBecomes(isBlue, 30000)) << "the reversed clip does not start blue";
    EXPECT_TRUE(s.waitFor([&] { return !s.widget(QStringLiteral("ZVTransferController")); }))
        << "the conversion window stayed";
    s.screenshot(QStringLiteral("clip-tools-reversed"));
    ASSERT_TRUE(s.clickWidget(QStringLiteral("EditDoneButton")));
    ASSERT_NO_FATAL_FAILURE(waitEditor(false));
    EXPECT_TRUE(centreBecomes(isBlue)) << "OK lost the reverse";

    s.key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(centreBecomes(isRed)) << "undo left the clip reversed";
    s.key(QStringLiteral("ctrl+shift+z"));
    EXPECT_TRUE(centreBecomes(isBlue)) << "redo did not reverse it again";
}

// A double-click on a transition opens its length panel; a length typed there widens the marker and the
// mix reaches further into the first clip; Cancel keeps the length from before.
TEST_F(ClipTools, TransitionLengthPanelWidensTheMixAndCancelKeepsIt) {
    ASSERT_NO_FATAL_FAILURE(importAndDrop(redClip(), QStringLiteral("row0")));
    QList<Found> cells = cellsOn(s, QStringLiteral("row0"));
    ASSERT_EQ(cells.size(), 2);
    const int markers = s.widgets(QStringLiteral("ZVTrackTransitionView")).size();
    Found tile;
    ASSERT_NO_FATAL_FAILURE(firstLibraryTile(QStringLiteral("Transition"), &tile));
    ASSERT_TRUE(s.dragAndDrop(tile.center(), QPoint(cells[0].seen().left() + 6, cells[0].seen().center().y())));
    std::optional<Found> marker;
    ASSERT_TRUE(s.waitFor([&] {
        const QList<Found> all = s.widgets(QStringLiteral("ZVTrackTransitionView"));
        marker = all.size() == markers + 1 ? std::optional<Found>(all.last()) : std::nullopt;
        return marker.has_value();
    })) << "the transition did not land on the junction";
    // The whole project in sight, so that no marker is cut by the view's edge (a small screen shows
    // less of the timeline).
    ASSERT_TRUE(s.clickWidget(QStringLiteral("tool_fit")));
    s.pause(300);
    const QList<Found> fitted = s.widgets(QStringLiteral("ZVTrackTransitionView"));
    ASSERT_GT(fitted.size(), markers);
    const int oneSecond = fitted[markers].rect().width();
    const auto aboutThreeSeconds = [&](int width) { return std::abs(width - 3 * oneSecond) <= 2 + oneSecond / 10; };

    // The mix lies across the junction, half before it: 0.75 s before the junction the first clip
    // still shows alone beside a 1-s mix, and a quarter of a 3-s mix has passed.
    cells = cellsOn(s, QStringLiteral("row0"));
    const QJsonArray clips = s.clips(QStringLiteral("row0"));
    ASSERT_EQ(clips.size(), 2);
    const double perSecond = cells[0].rect().width() / clips[0].toObject().value("length").toDouble();
    const int before = cells[1].rect().left() - int(0.75 * perSecond);
    const auto redShare = [&] {
        const QImage p = previewPixels(s);
        int red = 0;
        for (int y = 0; y < p.height(); y += 2) {
            for (int x = 0; x < p.width(); x += 2) {
                red += isRed(p.pixelColor(x, y));
            }
        }
        return p.isNull() ? 0.0 : 4.0 * red / (double(p.width()) * p.height());
    };
    ASSERT_NO_FATAL_FAILURE(seekToX(before));
    ASSERT_TRUE(centreBecomes(isGreen)) << "the first clip does not show 0.75 s before the junction";
    s.pause(300);
    EXPECT_LT(redShare(), 0.002) << "the second clip shows outside a 1-s mix";

    const auto setLength = [&](const QString& typed, const QString& button) {
        const QList<Found> all = s.widgets(QStringLiteral("ZVTrackTransitionView"));
        ASSERT_GT(all.size(), markers);
        s.doubleClick(all[markers].center());
        const std::optional<Found> panel = s.waitWidget(QStringLiteral("ZVEditTransView"));
        ASSERT_TRUE(panel) << "a double-click on the transition opened no panel";
        ASSERT_TRUE(s.clickWidget(QStringLiteral("TransitionDurationField")));
        s.key(QStringLiteral("ctrl+a"));
        s.type(typed);
        s.key(QStringLiteral("Return"));
        s.pause(200);
        s.screenshot(QStringLiteral("transition-length-panel"), panel->seen());
        ASSERT_TRUE(s.clickWidget(button));
        ASSERT_TRUE(s.waitFor([&] { return !s.widget(QStringLiteral("ZVEditTransView")); })) << "the panel stayed";
    };
    const auto markerWidth = [&] {
        const QList<Found> all = s.widgets(QStringLiteral("ZVTrackTransitionView"));
        return all.size() > markers ? all[markers].rect().width() : 0;
    };
    ASSERT_NO_FATAL_FAILURE(setLength(QStringLiteral("3"), QStringLiteral("TransDoneButton")));
    EXPECT_TRUE(s.waitFor([&] { return aboutThreeSeconds(markerWidth()); }))
        << "the marker is " << markerWidth() << " wide, a 1-s one " << oneSecond;
    // The double-click moved the playhead into the mix: back to 0.75 s before the junction.
    ASSERT_NO_FATAL_FAILURE(seekToX(before));
    EXPECT_TRUE(s.waitFor([&] { return redShare() > 0.005; }))
        << "the 3-s mix does not reach 0.75 s before the junction: " << redShare();
    s.screenshot(QStringLiteral("transition-length-done"));

    ASSERT_NO_FATAL_FAILURE(setLength(QStringLiteral("5"), QStringLiteral("TransCancelButton")));
    EXPECT_TRUE(s.waitFor([&] { return aboutThreeSeconds(markerWidth()); }))
        << "Cancel left the marker " << markerWidth() << " wide, a 1-s one " << oneSecond;
}

} // namespace
