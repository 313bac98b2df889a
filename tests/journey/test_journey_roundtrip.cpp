// Chapters on undo giving back exactly what was there, each on a project of its own.
#include "journey/journey_fixture.h"

#include <QFileInfo>

namespace {

using journey::cellsOn;
using journey::Found;

// A transition dropped on a junction is one step of the history: undo takes that transition away
// (and nothing else), redo puts it back.
TEST_F(Journey, UndoTakesADroppedTransitionAwayAndRedoPutsItBack) {
    ASSERT_NO_FATAL_FAILURE(freshProjectWithClip());
    // A second clip, so that there is a junction without a transition.
    Found tile;
    ASSERT_NO_FATAL_FAILURE(localTile(journey::greenClip(), &tile));
    const int clipsBefore = s.clips(QStringLiteral("row0")).size();
    ASSERT_NO_FATAL_FAILURE(dropTileAfterLastClip(tile, QStringLiteral("row0")));
    const int clips = clipsBefore + 1;
    const QList<Found> cells = cellsOn(s, QStringLiteral("row0"));
    ASSERT_GE(cells.size(), 2);
    const int markers = s.widgets(QStringLiteral("ZVTrackTransitionView")).size();

    ASSERT_TRUE(s.clickWidget(QStringLiteral("QWidget"), {.text = QStringLiteral("Transition")}));
    const std::optional<Found> library = s.widget(QStringLiteral("SourceMainView"));
    ASSERT_TRUE(library);
    const std::optional<Found> transition = s.waitWidget(QStringLiteral("SourceMaterialItem"), {.in = library->seen()});
    ASSERT_TRUE(transition) << "no transition tiles";
    const Found& lead = cells[cells.size() - 2];
    ASSERT_TRUE(s.dragAndDrop(transition->center(), QPoint(lead.seen().left() + 6, lead.seen().center().y())));
    ASSERT_TRUE(s.waitFor([&] { return s.widgets(QStringLiteral("ZVTrackTransitionView")).size() == markers + 1; }))
        << "the transition did not land on the junction";

    const auto state = [&] {
        return std::make_pair(int(s.clips(QStringLiteral("row0")).size()),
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
