// The preview follows the timeline: what is dropped shows at once, without a seek.
#include "journey/journey_fixture.h"

namespace {

using journey::cellsOn;
using journey::Found;
using journey::previewPixels;

// The share of the picture (every second pixel each way) that is neither the clip's green, nor the
// black around it, nor the blue of the selection box drawn over a selected sticker.
double foreignShare(const QImage& img) {
    int count = 0, all = 0;
    for (int y = 0; y < img.height(); y += 2) {
        for (int x = 0; x < img.width(); x += 2, ++all) {
            const QColor c = img.pixelColor(x, y);
            const bool selectionBlue = c.blue() > c.red() + 60 && c.blue() > c.green();
            count += !journey::isGreen(c) && !selectionBlue && c.value() > 80 && c.saturation() > 100;
        }
    }
    return all ? double(count) / all : 0;
}

// A sticker dragged from the library onto the row above the main track shows in the preview at
// once, over the clip's picture.
TEST_F(Journey, DroppedStickerShowsInThePreviewAtOnce) {
    ASSERT_NO_FATAL_FAILURE(freshProjectWithClip());
    const QList<Found> cells = cellsOn(s, QStringLiteral("row0"));
    ASSERT_FALSE(cells.isEmpty());
    const std::optional<Found> ruler = s.widget(QStringLiteral("ZVTrackRuler"));
    ASSERT_TRUE(ruler);
    // The playhead a little into the first clip.
    s.click(QPoint(cells[0].seen().left() + 20, ruler->seen().center().y()));
    s.pause(500);
    const QImage before = previewPixels(s);
    ASSERT_FALSE(before.isNull());
    const double foreignBefore = foreignShare(before);

    ASSERT_TRUE(s.clickWidget(QStringLiteral("QWidget"), {.text = QStringLiteral("Sticker")}));
    const std::optional<Found> library = s.widget(QStringLiteral("SourceMainView"));
    ASSERT_TRUE(library);
    const std::optional<Found> tile =
        s.waitWidget(QStringLiteral("SourceMaterialItem"), {.in = library->seen()}, 20000);
    ASSERT_TRUE(tile) << "no sticker tiles";
    s.pause(500); // the tile's picture comes in
    const std::optional<Found> row = s.widget(QStringLiteral("row1"));
    ASSERT_TRUE(row);
    const int layersBefore = s.clips(QStringLiteral("row1")).size();
    ASSERT_TRUE(s.dragAndDrop(tile->center(), QPoint(cells[0].seen().left() + 10, row->seen().center().y())));
    ASSERT_TRUE(s.waitFor([&] { return s.clips(QStringLiteral("row1")).size() > layersBefore; }, 5000))
        << "the sticker was not dropped";
    // At once: a moment for the frame to be drawn, and no seek.
    QImage after;
    EXPECT_TRUE(s.waitFor(
        [&] {
            after = previewPixels(s);
            return foreignShare(after) > foreignBefore + 0.01;
        },
        3000))
        << "the preview did not show the dropped sticker: " << foreignShare(after);
    s.screenshot(QStringLiteral("sticker-dropped"));
    s.key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(s.waitFor([&] { return s.clips(QStringLiteral("row1")).size() == layersBefore; }, 3000));
    ASSERT_TRUE(s.clickWidget(QStringLiteral("QWidget"), {.text = QStringLiteral("Media")}));
}

} // namespace
