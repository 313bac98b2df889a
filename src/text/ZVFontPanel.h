#pragma once

#include <QFont>

#include <functional>

class QFontDialog;
class QObject;

// The process-wide font panel: one font chooser window that stays open beside the editor. Whoever
// opened it last is its target and receives every font the user picks in it, as it is picked.
namespace ZVFontPanel {
using ChangeFont = std::function<void(const QFont&)>;

// The panel, made on first use.
QFontDialog* sharedFontPanel();
// The panel when it has been made, else null.
QFontDialog* existingFontPanel();
// Shows the panel with `font` selected and makes `owner` its target: each font the user then picks
// goes to `changeFont` until another owner opens the panel or `owner` is destroyed. Showing `font`
// reports nothing.
void openFontPanel(const QFont& font, QObject* owner, ChangeFont changeFont);
// The font a panel opens with: `name` at `size` points, or the interface font of that size when no
// name is given.
QFont panelFont(const QString& name, int size);
} // namespace ZVFontPanel
