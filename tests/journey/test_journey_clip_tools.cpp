// The clip editor's tools as a user meets them: the Edit menu opens the editor for the selected
// clip, a rotate button turns the picture in the preview, OK keeps it as one undo step.
#include "journey/journey_fixture.h"

namespace {

using journey::cellsOn;
using journey::Found;
using journey::previewPixels;

// The columns of the preview's middle row that show picture rather than the black around it.
int pictureWidth(const QImage& preview) {
    if (preview.isNull()) {
        return -1;
    }
    const int y = preview.height() / 2;
    int first = -1, last = -1;
    for (int x = 0; x < preview.width(); ++x) {
        const QColor c = preview.pixelColor(x, y);
        if (c.red() + c.green() + c.blue() > 90) {
            first = first < 0 ? x : first;
            last = x;
        }
    }
    return first < 0 ? 0 : last - first + 1;
}

class ClipTools : public Journey {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ensureClipOnMainTrack());
        ASSERT_NO_FATAL_FAILURE(closeOtherWindows());
    }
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
    // Waits until the picture's width in the preview settles on a value `test` accepts.
    bool widthBecomes(const std::function<bool(int)>& test, int* seen) {
        return s.waitFor([&] {
            *seen = pictureWidth(previewPixels(s));
            return test(*seen);
        });
    }
};

TEST_F(ClipTools, RotateFromTheEditMenuTurnsThePreviewAndUndoes) {
    const QList<Found> cells = cellsOn(s, QStringLiteral("row0"));
    ASSERT_FALSE(cells.isEmpty());
    ASSERT_NO_FATAL_FAILURE(seekAndSelect(cells[0]));
    int before = -1;
    // A landscape clip fills more of the 16:9 preview's width than it does turned on its side.
    ASSERT_TRUE(widthBecomes([](int w) { return w > 0; }, &before)) << "no picture in the preview";

    ASSERT_TRUE(s.chooseMenu({QStringLiteral("Menu_Edit"), QStringLiteral("Menu_EditClip")}));
    ASSERT_NO_FATAL_FAILURE(waitEditor(true));
    ASSERT_TRUE(s.clickWidget(QStringLiteral("rightRotateBtn")));
    int turned = -1;
    EXPECT_TRUE(widthBecomes([&](int w) { return w > 0 && w < before * 0.85; }, &turned))
        << "the picture did not turn: " << before << " columns before, " << turned << " after";
    s.screenshot(QStringLiteral("clip-tools-rotated"));
    ASSERT_TRUE(s.clickWidget(QStringLiteral("EditDoneButton")));
    ASSERT_NO_FATAL_FAILURE(waitEditor(false));
    int kept = -1;
    EXPECT_TRUE(widthBecomes([&](int w) { return std::abs(w - turned) <= 4; }, &kept)) << "OK lost the turn";

    s.key(QStringLiteral("ctrl+z"));
    int undone = -1;
    EXPECT_TRUE(widthBecomes([&](int w) { return std::abs(w - before) <= 4; }, &undone))
        << "undo left the picture turned (" << undone << " columns, " << before << " before)";
    s.key(QStringLiteral("ctrl+shift+z"));
    int redone = -1;
    EXPECT_TRUE(widthBecomes([&](int w) { return std::abs(w - turned) <= 4; }, &redone)) << "redo did not turn it";
    s.key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(widthBecomes([&](int w) { return std::abs(w - before) <= 4; }, &undone));
}

} // namespace
