#pragma once

#include "preview/ZVCaptionOverlay.h"
#include "text/ZVCropImageView.h"
#include "text/ZVCropTextView.h"

#include <QPointer>
#include <memory>
#include <vector>

// The layer over the preview picture on which the caption pieces of one clip are edited: a text box
// per text piece, a picture box per piece with a file. While it is up the engine does not draw the
// clip's captions (the boxes show them); when editing ends every text piece is drawn again and every
// piece goes back to the engine. What the boxes report is written back into the pieces and announced.
// The box list holds one entry per piece, null where a piece has no box.
class ZVVideoSubtitleView : public ZVCaptionOverlay, public ZVCropTextViewDelegate, public ZVCropImageViewDelegate {
public:
    explicit ZVVideoSubtitleView(QWidget* parent = nullptr);
    ~ZVVideoSubtitleView() override;

    const ZVTrackMaterialModelPtr& materialModel() const { return materialModel_; }
    void setMaterialModel(const ZVTrackMaterialModelPtr& clip) override;
    ZVTrackMaterialModelPtr editedClip() const override { return materialModel_; }
    void endEditing() override;

    const std::vector<QPointer<QWidget>>& textViewArray() const { return boxes_; }
    qint64 selectedSubtitle() const { return selectedSubtitle_; }
    qint64 clickedIndex() const { return clickedIndex_; }

    // A panel changed the selected text piece: the box takes its place and style.
    void subtitleChangeTextInEdit(const ZVSubtitleBaseModelPtr& piece);
    // Every piece back to the engine; with a piece given the boxes are cleared 0.1 s later.
    void subtitleDoneClickedInEdit(const ZVSubtitleBaseModelPtr& piece);

    // The placement rule: a piece's rectangle in the overlay and back.
    QRectF boxRect(const SLIDE_RECT& r) const;
    SLIDE_RECT slideRect(const QRectF& box) const;
    // The upright rectangle a box of `size` turned by `degrees` covers (folded into 0-90°).
    static QSizeF turnedHitSize(QSizeF size, double degrees);

    void cropTextViewClipRectChanged(ZVCropTextView* box, const QRectF& rect) override;
    void cropTextViewContentTextChanged(ZVCropTextView* box, const QString& text) override;
    void cropTextViewFontChanged(ZVCropTextView* box, const QFont& font) override;
    void cropTextViewMouseDown(ZVCropTextView* box, QMouseEvent* event) override;
    void cropTextViewEditEnded(ZVCropTextView* box) override;
    void cropImageViewClipRectChanged(ZVCropImageView* box, const QRectF& rect) override;
    void cropImageViewMouseDown(ZVCropImageView* box, QMouseEvent* event) override;

    // Installs this overlay as the preview's.
    static void install();
    // Whether an overlay is editing `clip` and makes each of its changes an undo step of its own (text
    // and title clips): the panel that opened it then records nothing more at its OK.
    static bool recordsStepsOf(const ZVTrackMaterialModelPtr& clip);
    // A piece of `clip` was changed on the text-box layer: its box here takes the piece's place and
    // look again, so that what this overlay later gives the engine is the piece as it is.
    static void followPiece(const ZVTrackMaterialModelPtr& clip, const ZVSubtitleBaseModelPtr& piece);
    // The text-box layer shows the pieces of `clip` that it has visible boxes for: their boxes here
    // step aside meanwhile (one box per piece on the picture).
    static void stepAsideForTextBoxes(const ZVTrackMaterialModelPtr& clip);

protected:
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    ZVSubtitleBaseModelPtr pieceAt(qint64 tag) const;
    void select(qint64 index);
    void clearBoxes();
    void post(const QString& name, const ZVSubtitleBaseModelPtr& piece);
    // On a text clip every move, resize or typing session is one undo step: the pieces as the last
    // step left them against the pieces now.
    void registerTextEdit();
    void follow(const ZVSubtitleBaseModelPtr& piece);
    // Gives a text box its piece as it stands. Showing is no edit: the box lays the text out at the
    // picture's scale now, and what it reports meanwhile is not written back into the piece (over a
    // picture of another size the text's box differs from the piece's place by rounding).
    void showPiece(ZVCropTextView& box, const std::shared_ptr<ZVSubtitleTextModel>& piece);

    ZVTrackMaterialModelPtr materialModel_;
    std::vector<QPointer<QWidget>> boxes_;
    // The pieces the boxes were made for: a piece someone else put in the clip meanwhile (a panel's
    // Cancel, an undo) is theirs to show, not the box's.
    std::vector<std::weak_ptr<ZVSubtitleBaseModel>> boxPieces_;
    // Copies of the clip's pieces as the last undo step left them.
    std::vector<ZVSubtitleBaseModelPtr> committedPieces_;
    // Copies of the pieces as they were last given to the engine: a piece that still shows the same
    // keeps its picture (drawn again at the overlay's size it would change by rounding at every
    // opening), and the selection marks found on them come back when nothing else was selected.
    std::vector<ZVSubtitleBaseModelPtr> givenPieces_;
    std::vector<bool> givenEditable_;
    qint64 givenSelected_ = -1;
    void putSelectionMarksBack();
    qint64 selectedSubtitle_ = -1;
    qint64 clickedIndex_ = -1;
    bool showingPiece_ = false;
    QPointF startPoint_;
    QRectF originRect_;
};
