#pragma once

#include "data/ZVSubtitleBaseModel.h"
#include "text/ZVRichTextView.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class ZVCropTextView;

class ZVCropTextViewDelegate {
public:
    virtual ~ZVCropTextViewDelegate() = default;
    virtual void cropTextViewClipRectChanged(ZVCropTextView*, const QRectF&) {}
    virtual void cropTextViewContentTextChanged(ZVCropTextView*, const QString&) {}
    virtual void cropTextViewFontChanged(ZVCropTextView*, const QFont&) {}
    virtual void cropTextViewMouseDown(ZVCropTextView*, QMouseEvent*) {}
    // A move, a resize or a typing session ended (the mouse went up, the text edit ended).
    virtual void cropTextViewEditEnded(ZVCropTextView*) {}
};

// The box of one caption text over the preview: the styled text (a ZVRichTextView sized to it),
// and while selected a dashed outline with eight handles. Dragging inside moves the box; a handle
// changes the font size, and the box keeps its centre while the text grows or shrinks. A turned box
// is drawn turned and only moves; a double-click shows it upright and edits the text.
// Coordinates are the owner's (y downwards); the widget's frame is `clipRect` grown by 4 points
// (for a turned box, the upright rectangle around it).
class ZVCropTextView : public QWidget, private ZVRichTextViewDelegate {
    Q_OBJECT
public:
    explicit ZVCropTextView(const QRectF& frame, QWidget* parent = nullptr);

    qint64 viewTag() const { return viewTag_; }
    void setViewTag(qint64 tag) { viewTag_ = tag; }
    void setMDelegate(ZVCropTextViewDelegate* d) { delegate_ = d; }

    QRectF clipRect() const { return clipRect_; }
    void setClipRect(const QRectF& rect);
    const std::shared_ptr<ZVSubtitleTextModel>& textModel() const { return textModel_; }
    void setTextModel(const std::shared_ptr<ZVSubtitleTextModel>& piece);

    bool editabled() const { return editabled_; }
    void setEditabled(bool on);
    bool isNotSendDelegate() const { return isNotSendDelegate_; }
    void setIsNotSendDelegate(bool on) { isNotSendDelegate_ = on; }
    double angle() const { return angle_; }
    void setAngle(double degrees);
    int touchPositon() const { return touchPositon_; }

    // How a handle resizes the box. Off (subtitles): the pulled side gives the text's height and the
    // box follows the text about its centre. On (text-track texts): the box is pulled with its ratio
    // kept and the text takes the largest whole font size whose box fits in the pulled rectangle.
    bool fitsTextToBox() const { return fitsTextToBox_; }
    void setFitsTextToBox(bool on) { fitsTextToBox_ = on; }
    // The largest whole font size, counted from 17, whose text box fits in `room` (at least 1). The
    // size is the piece's: over a picture of known height, one kept at the picture's scale.
    double fittedFontSize(QSizeF room) const;

    // The height of the picture the box lies over: a piece's font size is kept at the picture's own
    // scale (ZVCaptionFontScale::shown) and the box shows it at this one. 0: shown as kept.
    double pictureHeight() const { return pictureHeight_; }
    void setPictureHeight(double h) { pictureHeight_ = h; }
    // The piece's font size for the font the box shows now (what a font report means).
    double keptFontSize() const { return keptFontSize_; }

    // 1 when there is no text.
    double heightPercentage() const;
    ZVRichTextView* richTextView() const { return richTextView_; }

    // The smallest height a handle drag leaves.
    static constexpr double kMinHeight = 16;
    static constexpr double kFitStartSize = 17;
    static constexpr double kFitMaxSize = 1000;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void richTextViewFrameChanged(ZVRichTextView*, const QRect&) override;
    void richTextViewContentTextChanged(ZVRichTextView*, const QString&) override;
    void richTextViewFontChanged(ZVRichTextView*, const QFont&) override;
    void richTextViewEndEdit(ZVRichTextView*) override;

    void placeFrame();
    // Shows the font at the size a piece keeps as `kept`, `shown` points over the picture.
    void setFontSizes(double kept, double shown);
    // Point in the upright frame (y downwards) for a point in the widget.
    QPointF toBox(QPointF widgetPoint) const;
    bool press(QMouseEvent* e, QPointF boxPoint);
    void drag(QPointF parentPoint);
    void release(QMouseEvent* e);

    qint64 viewTag_ = 0;
    ZVCropTextViewDelegate* delegate_ = nullptr;
    ZVRichTextView* richTextView_ = nullptr;
    QRectF clipRect_;
    std::shared_ptr<ZVSubtitleTextModel> textModel_;
    bool editabled_ = false;
    bool isNotSendDelegate_ = false;
    bool fitsTextToBox_ = false;
    // While a piece is applied, what the text view reports is the piece itself, not an edit.
    bool applyingPiece_ = false;
    double pictureHeight_ = 0;
    double keptFontSize_ = 0;
    double angle_ = 0;
    int touchPositon_ = 0;
    QPointF startPoint_;
    QRectF originRect_;
};
