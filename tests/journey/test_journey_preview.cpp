// The preview follows the timeline: what is dropped shows at once, without a seek.
#include "journey/journey_fixture.h"

namespace {

using journey::cellsOn;
using journey::Found;
using journey::previewPixels;

// Pixels of the picture that are not the clip's green nor the black around it (the selection box's
// thin lines are few).
int foreignPixels(const QImage& img) {
    int count = 0;
    for (int y = 0; y < img.height(); y += 2) {
        for (int x = 0; x < img.width(); x += 2) {
            const QColor c = img.pixelColor(x, y);
            count += !journey::isGreen(c) && c.value() > 80 && c.saturation() > 100;
        }
    }
    return count;
}

// A sticker dragged from the library onto the row above the main track shows in the preview at
// once, over the clip's picture.
TEST_F(Journey, DroppedStickerShowsInThePreviewAtOnce) {
    ASSERT_NO_FATAL_FAILURE(ensureClipOnMainTrack());
    const QList<Found> cells = cellsOn(s, QStringLiteral("row0"));
    ASSERT_FALSE(cells.isEmpty());
    const std::optional<Found> ruler = s.widget(QStringLiteral("ZVTrackRuler"));
    ASSERT_TRUE(ruler);
    // The playhead a little into the first clip.
    s.click(QPoint(cells[0].seen().left() + 20, ruler->seen().center().y()));
    s.pause(500);
    const QImage before = previewPixels(s);
    ASSERT_FALSE(before.isNull());
    const int foreignBefore = foreignPixels(before);

    ASSERT_TRUE(s.clickWidget(QStringLiteral("QWidget"), {.text = QStringLiteral("Sticker")}));
    const std::optional<Found> library = s.widget(QStringLiteral("SourceMainView"));
    ASSERT_TRUE(library);
    const std::optional<Found> tile =
        s.waitWidget(QStringLiteral("SourceMaterialItem"), {.in = library->seen()}, 20000);
    ASSERT_TRUE(tile) << "no sticker tiles";
    s.pause(500); // the tile's picture comes in
    const std::optional<Found> row = s.widget(QStringLiteral("row1"));
    ASSERT_TRUE(row);
    const int layersBefore = s.widgets(QStringLiteral("ZVTrackMaterialView")).size();
    s.drag(tile->center(), QPoint(cells[0].seen().left() + 10, row->seen().center().y()));
    ASSERT_TRUE(s.waitFor([&] { return s.widgets(QStringLiteral("ZVTrackMaterialView")).size() > layersBefore; }, 5000))
        << "the sticker was not dropped";
    // At once: a moment for the frame to be drawn, and no seek.
    QImage after;
    EXPECT_TRUE(s.waitFor(
        [&] {
            after = previewPixels(s);
            return foreignPixels(after) > foreignBefore + 1000;
        },
        1500))
        << "the preview did not show the dropped sticker";
    s.screenshot(QStringLiteral("sticker-dropped"));
    s.key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(
        s.waitFor([&] { return s.widgets(QStringLiteral("ZVTrackMaterialView")).size() == layersBefore; }, 3000));
    ASSERT_TRUE(s.clickWidget(QStringLiteral("QWidget"), {.text = QStringLiteral("Media")}));
}

} // namespace
