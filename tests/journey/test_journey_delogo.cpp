// Logo removal as a user meets it: Edit > Mosaic, the logo-removal button puts a box on the still
// frame, Done erases the fine detail under the box in the preview, and undo brings the detail back.
#include "journey/journey_fixture.h"

namespace {

using journey::cellsOn;
using journey::Found;
using journey::checkerClip;
using journey::inPreview;
using journey::previewPixels;
using journey::spread;

class JourneyDelogo : public Journey {};

TEST_F(JourneyDelogo, ALogoBoxErasesTheDetailUnderItInThePreview) {
    ASSERT_NO_FATAL_FAILURE(freshProjectWithClip(checkerClip()));
    const Found cell = cellsOn(s, QStringLiteral("row0")).last();
    const std::optional<Found> ruler = s.widget(QStringLiteral("ZVTrackRuler"));
    ASSERT_TRUE(ruler);
    s.click(QPoint(cell.center().x(), ruler->seen().center().y()));
    s.click(cell.center());
    // The whole picture is sharp before: every area of it has a wide spread of greys.
    const QRect middle = [&] {
        const QImage p = previewPixels(s);
        return QRect(inPreview(p, 0.4, 0.4), inPreview(p, 0.6, 0.6));
    }();
    ASSERT_TRUE(s.waitFor([&] { return spread(previewPixels(s), middle) > 60; }))
        << "the preview does not show the checkerboard: " << spread(previewPixels(s), middle);

    ASSERT_TRUE(s.chooseMenu({QStringLiteral("Menu_Edit"), QStringLiteral("Menu_Mosaic")}));
    const std::optional<Found> panel = s.waitWidget(QStringLiteral("ZVMosaicView"));
    ASSERT_TRUE(panel) << "Edit > Mosaic opened no panel";
    ASSERT_TRUE(s.clickWidget(QStringLiteral("MosaicAddDeLogoButton")));
    const std::optional<Found> item = s.waitWidget(QStringLiteral("DeLogoItem"));
    ASSERT_TRUE(item) << "the logo-removal button put no box on the frame";
    const std::optional<Found> still = s.widget(QStringLiteral("tailorImageView"));
    ASSERT_TRUE(still);
    // The box in fractions of the still frame, its inside away from the handles and the box's edges.
    const QRectF frame(still->rect());
    const QRectF box(item->rect());
    const double l = (box.left() - frame.left()) / frame.width(), t = (box.top() - frame.top()) / frame.height();
    const double r = (box.right() - frame.left()) / frame.width(), b = (box.bottom() - frame.top()) / frame.height();
    ASSERT_GT(r - l, 0.1);
    ASSERT_GT(b - t, 0.1);
    s.screenshot(QStringLiteral("delogo-panel"), panel->seen());
    ASSERT_TRUE(s.clickWidget(QStringLiteral("MosaicDoneButton")));
    EXPECT_TRUE(s.waitFor([&] { return !s.widget(QStringLiteral("ZVMosaicView")); })) << "Done left the panel open";

    const QImage shown = previewPixels(s);
    const double dx = (r - l) * 0.2, dy = (b - t) * 0.2;
    const QRect inside(inPreview(shown, l + dx, t + dy), inPreview(shown, r - dx, b - dy));
    // Outside the box on the left of the picture (the box starts right of it or the check is skipped).
    const QRect outside(inPreview(shown, 0.02, 0.1), inPreview(shown, std::max(0.04, l - 0.04), 0.9));
    EXPECT_TRUE(s.waitFor([&] { return spread(previewPixels(s), inside) < 20; }))
        << "the checkerboard shows through the logo box: " << spread(previewPixels(s), inside);
    if (l > 0.1) {
        EXPECT_GT(spread(previewPixels(s), outside), 60) << "the picture beside the box lost its detail";
    }
    s.screenshot(QStringLiteral("delogo-done"));
    s.key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(s.waitFor([&] { return spread(previewPixels(s), inside) > 60; }, 5000))
        << "undo kept the logo box: " << spread(previewPixels(s), inside);
}

} // namespace
