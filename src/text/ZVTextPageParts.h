#pragma once

#include "data/ZVSubtitleBaseModel.h"

#include <memory>

class QToolButton;
class QWidget;
class ZVLabel;

// Pieces the text panels share.
namespace ZVTextPageParts {

// "SubtitleChangeTextModelNotification" for a changed text piece (the preview redraws it); nothing
// for a null piece.
void postTextModelChanged(const std::shared_ptr<ZVSubtitleTextModel>& piece);
// The grey 25 background of the text panels.
void setPanelBackground(QWidget* w);
// A page heading: system font 16, centred, one line, grey 147.
ZVLabel* makePageTitle(QWidget* parent);
// The button beside a font list that opens the font panel: 26 by 22, an "A" with a pen, no title.
QToolButton* makeFontPanelButton(QWidget* parent);

} // namespace ZVTextPageParts
