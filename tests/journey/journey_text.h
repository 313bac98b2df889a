// Steps the text chapters share: finding the cells above the main track and dropping a text there.
#pragma once

#include "journey/journey_fixture.h"

#include <optional>

namespace journey {

// Cells off the main track, left to right.
QList<Found> upperCells(Session& s);
// The playhead on the ruler above a point of the timeline.
void playheadAt(Session& s, int x);
// The cell off the main track whose name strip shows `name`, if there is one.
std::optional<Found> upperCellNamed(Session& s, const QString& name);
// The name the one cell off the main track shows; empty unless there is exactly one, named.
QString soleUpperCellName(Session& s);
// A text from the Text tab's first tile, dropped over the first clip: it lands on the text row. Its cell.
void dropText(Session& s, std::optional<Found>& cell);

} // namespace journey
