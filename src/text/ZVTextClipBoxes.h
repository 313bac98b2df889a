#pragma once

#include "data/SubtitleParam.h"
#include "data/ZVSubtitleBaseModel.h"
#include "data/ZVTrackMaterialModel.h"

#include <QRectF>
#include <QSizeF>

class ZVTextBgView;
class ZVTextField;

// The text boxes of text and title clips: one `ZVTextField` per caption piece, kept in the clip's
// `textParamFields` and laid on the preview's text-box layer. The pieces stay the one record that the
// preview, the export and the project read: a box's record is drawn from its piece whenever the clip
// is handed to the editor, and what the box changed (place, font size, text) is written back into
// the piece when its editing ends; the box shares the piece's engine caption, never has one of its own.
namespace ZVTextClipBoxes {

// Makes the boxes when a text clip is placed and lets the preview lay its text-box layer.
void install();

bool isTextClip(const ZVTrackMaterialModel& clip);
// The preview's text-box layer; without a preview a hidden one of the video's frame size.
ZVTextBgView* layer();

// Gives `clip` one box per piece (reusing the boxes already made for those pieces), each showing its
// piece as it is now and resting hidden. Clips of other kinds get none.
void makeBoxes(const ZVTrackMaterialModelPtr& clip);

// The record a piece is shown with over a picture `pictureHeight` points high (its font size at that
// picture's scale; 0: as the piece keeps it), and the box rectangle of a record in an area (fractions
// of it).
SubtitleParamPtr paramOf(const ZVSubtitleBaseModel& piece, double pictureHeight = 0);
QRectF frameOf(const SubtitleParam& p, QSizeF area);

// Writes what `box` changed since its piece was last drawn into it back into the piece; a changed
// piece is drawn again and its engine caption made anew, an unchanged one only shown again. True
// when the piece changed.
bool commit(ZVTextField& box);

// The box of `piece` in `clip`, if any.
ZVTextField* boxOf(const ZVTrackMaterialModel& clip, const ZVSubtitleBaseModel* piece);
// Whether the text-box layer shows `piece` now (the caption overlay then shows no box for it).
bool showsPiece(const ZVTrackMaterialModel& clip, const ZVSubtitleBaseModel* piece);

} // namespace ZVTextClipBoxes
