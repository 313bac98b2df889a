// Chapters on undo giving back exactly what was there. They run after the chapters of
// test_journey.cpp on the same editor, and add clips only at the end of the main track.
#include "journey/journey_fixture.h"

#include <QFileInfo>

namespace {

using journey::cellsOn;
using journey::Found;

// A transition dropped on a junction is one step of the history: undo takes that transition away
// (and nothing else), redo puts it back.
TEST_F(Journey, UndoTakesADroppedTransitionAwayAndRedoPutsItBack) {
    ASSERT_NO_FATAL_FAILURE(ensureClipOnMainTrack());
    closeOtherWindows();
    s.key(QStringLiteral("Escape"));
    // A new clip at the end, so that the junction before it has no transition yet.
    // The tile must be the clip's own: until the click on Media is handled, the library still
    // shows the tiles of the page an earlier chapter left, transitions among them.
    ASSERT_TRUE(s.clickWidget(QStringLiteral("QWidget"), {.text = QStringLiteral("Media")}));
    ASSERT_TRUE(s.clickWidget(QStringLiteral("QWidget"), {.text = QStringLiteral("Local")}));
    std::optional<Found> tile;
    ASSERT_TRUE(s.waitFor([&] { return (tile = journey::tileNamed(s, QFileInfo(journey::greenClip()).fileName())).has_value(); }))
        << "no tile of the imported clip on the Media tab";
    const int clipsBefore = cellsOn(s, QStringLiteral("row0")).size();
    QList<Found> cells = cellsOn(s, QStringLiteral("row0"));
    s.drag(tile->center(), cells.last().seen().topRight() + QPoint(60, cells.last().seen().height() / 2));
    ASSERT_TRUE(s.waitFor([&] { return cellsOn(s, QStringLiteral("row0")).size() == clipsBefore + 1; }));
    const int clips = clipsBefore + 1;
    cells = cellsOn(s, QStringLiteral("row0"));
    const int markers = s.widgets(QStringLiteral("ZVTrackTransitionView")).size();

    ASSERT_TRUE(s.clickWidget(QStringLiteral("QWidget"), {.text = QStringLiteral("Transition")}));
    const std::optional<Found> library = s.widget(QStringLiteral("SourceMainView"));
    ASSERT_TRUE(library);
    tile = s.waitWidget(QStringLiteral("SourceMaterialItem"), {.in = library->seen()});
    ASSERT_TRUE(tile) << "no transition tiles";
    const Found& lead = cells[cells.size() - 2];
    s.drag(tile->center(), QPoint(lead.seen().left() + 6, lead.seen().center().y()));
    ASSERT_TRUE(s.waitFor([&] { return s.widgets(QStringLiteral("ZVTrackTransitionView")).size() == markers + 1; }))
        << "the transition did not land on the junction";

    const auto state = [&] {
        return std::make_pair(int(cellsOn(s, QStringLiteral("row0")).size()),
                              int(s.widgets(QStringLiteral("ZVTrackTransitionView")).size()));
    };
    const std::pair<const char*, std::pair<int, int>> steps[] = {
        {"ctrl+z", {clips, markers}}, {"ctrl+shift+z", {clips, markers + 1}}, {"ctrl+z", {clips, markers}}};
    for (const auto& [combo, want] : steps) {
        s.key(QLatin1String(combo));
        EXPECT_TRUE(s.waitFor([&, want = want] { return state() == want; }, 3000))
            << combo << " left " << state().first << " clips and " << state().second << " transitions, not "
            << want.first << " and " << want.second;
    }
    s.screenshot(QStringLiteral("transition-undone"));
}

} // namespace
