// A ripple as a user makes one: the first clip of the main track deleted with its right-click menu,
// the next clip moves to the start, and the preview shows that clip there (the engine moves what it
// built instead of building it again, and its picture must follow; the right-click selected the clip,
// so the preview had decoded that picture ahead).
#include "journey/journey_fixture.h"

namespace {

using journey::cellsOn;
using journey::Found;

bool isRed(const QColor& c) {
    return c.isValid() && c.red() > 150 && c.green() < 90 && c.blue() < 90;
}

QColor previewCentre(journey::Session& s) {
    const QImage p = journey::previewPixels(s);
    return p.isNull() ? QColor() : p.pixelColor(p.width() / 2, p.height() / 2);
}

} // namespace

TEST_F(Journey, DeletingTheFirstClipShowsTheNextOneAtTheStart) {
    ASSERT_NO_FATAL_FAILURE(freshProjectWithClip());
    ASSERT_NO_FATAL_FAILURE(importAndDropOnMainTrack(journey::redClip()));
    ASSERT_TRUE(s.waitFor([&] { return cellsOn(s, QStringLiteral("row0")).size() == 2; }));
    const QList<double> before = journey::clipLengths(s, QStringLiteral("row0"));
    ASSERT_EQ(before.size(), 2);
    const std::optional<Found> ruler = s.widget(QStringLiteral("ZVTrackRuler"));
    ASSERT_TRUE(ruler);
    // the playhead into the green clip first: it shows green there
    QList<Found> cells = cellsOn(s, QStringLiteral("row0"));
    s.click(QPoint(cells[0].seen().left() + cells[0].seen().width() / 4, ruler->seen().center().y()));
    ASSERT_TRUE(s.waitFor([&] { return journey::isGreen(previewCentre(s)); })) << "the green clip is not shown";

    ASSERT_NO_FATAL_FAILURE(chooseFromTimelineMenu(cells[0].center(), QStringLiteral("Delete")));
    ASSERT_TRUE(s.waitFor([&] { return cellsOn(s, QStringLiteral("row0")).size() == 1; }))
        << "the green clip is still on the main track";
    EXPECT_TRUE(journey::sameLengths(journey::clipLengths(s, QStringLiteral("row0")), {before[1]}));
    // the red clip now starts the timeline: the preview shows it under the playhead at once (the
    // picture the editor decoded ahead while the green clip was selected), and after a seek there
    EXPECT_TRUE(s.waitFor([&] { return isRed(previewCentre(s)); }))
        << "the preview shows " << previewCentre(s).name().toStdString() << " under the playhead after the delete";
    cells = cellsOn(s, QStringLiteral("row0"));
    ASSERT_EQ(cells.size(), 1);
    s.click(QPoint(cells[0].seen().left() + cells[0].seen().width() / 4, ruler->seen().center().y()));
    EXPECT_TRUE(s.waitFor([&] { return isRed(previewCentre(s)); }))
        << "the preview shows " << previewCentre(s).name().toStdString() << " at the start after the delete";
}
