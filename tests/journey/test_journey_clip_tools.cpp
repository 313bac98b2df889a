// The clip editor's tools as a user meets them: the Edit menu opens the editor for the selected
// clip, a rotate button turns the picture in the preview, OK keeps it as one undo step.
#include "journey/journey_fixture.h"

#include "fixtures/media_fixtures.h"

#include <QDir>
#include <QFileInfo>

namespace {

using journey::cellsOn;
using journey::Found;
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

} // namespace
