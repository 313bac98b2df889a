// Steps the text chapters share: finding the cells above the main track, dropping a text there, and a
// subtitle with its time sheet.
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
// A subtitle made the user's way: the playhead into the first clip, then the Text tab's Insert subtitle,
// which opens the subtitle panel on it.
void insertSubtitle(Session& s);
// The time sheet from the subtitle row's clock button, once it has the keyboard.
std::optional<Found> openTimeSheet(Session& s);
// The eight number fields of the open time sheet, start then duration, hours to hundredths; read where
// the window manager has put the sheet by now. Each shows two digits, the one taking keys its number so far.
QList<Found> timeFields(Session& s);
// Eight digits typed into the open time sheet's start (group 0) or duration (group 1) from a click on
// its hours: true once the sheet's four fields of it show them. Keys and clicks that came before the
// window manager had placed and focused the sheet are lost, so the click and the digits are given
// again (the same digits: a second time changes nothing) until the sheet holds them.
bool typeTime(Session& s, int group, const QString& digits);

} // namespace journey
