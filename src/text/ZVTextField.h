#pragma once

#include "data/SubtitleParam.h"
#include "data/ZVSubtitleBaseModel.h"
#include "data/ZVTrackMaterialModel.h"

#include <QColor>
#include <QFont>
#include <QWidget>

// One caption of a text clip over the preview, drawn from its caption parameters. The box fits its
// size to the text, shows a dashed orange frame with eight squares while edited, and owns the engine
// caption that shows the same text in the video: when editing ends it saves its drawing as a PNG in
// the subtitle picture cache and creates, or only moves, that caption. It moves nothing itself: it
// posts its presses, drags and releases ("MouseDownNotification" and the like, the event as object
// and the box under "obj") for the overlay that edits it.
class ZVTextField : public QWidget {
    Q_OBJECT
public:
    explicit ZVTextField(const QRectF& frame = {}, QWidget* parent = nullptr);

    const SubtitleParamPtr& param() const { return param_; }
    void setParam(const SubtitleParamPtr& p) { param_ = p; }
    const SubtitleParamPtr& oldparam() const { return oldparam_; }
    void setOldparam(const SubtitleParamPtr& p) { oldparam_ = p; }
    const SubtitleParamPtr& orignparam() const { return orignparam_; }
    void setOrignparam(const SubtitleParamPtr& p) { orignparam_ = p; }

    bool isVisable() const { return isVisable_; }
    // Shows the box and hides the engine caption, or the other way round (saving the picture first
    // when there is no caption yet).
    void setIsVisable(bool visible);
    void editFiled() { setIsVisable(!isVisable_); }
    bool isShowContent() const { return isShowContent_; }
    void setIsShowContent(bool on);
    bool isShowBorder() const { return isShowBorder_; }
    void setIsShowBorder(bool on);
    bool isNeed() const { return isNeed_; }
    void setIsNeed(bool on) { isNeed_ = on; }
    QColor shadowColor() const { return shadowColor_; }
    void setShadowColor(const QColor& c) { shadowColor_ = c; }
    QColor bordColor() const { return bordColor_; }
    void setBordColor(const QColor& c) { bordColor_ = c; }
    float angle() const { return angle_; }
    void setAngle(float a) { angle_ = a; }
    int alignmentType() const { return alignmentType_; }
    void setAlignmentType(int t) { alignmentType_ = t; }

    // A text clip's box shows one of the clip's pieces (ZVTextClipBoxes): ending its editing writes
    // what it changed into the piece instead of making a caption of its own.
    void setPiece(const ZVSubtitleBaseModelPtr& piece, const ZVTrackMaterialModelPtr& clip);
    ZVSubtitleBaseModelPtr piece() const { return piece_.lock(); }
    ZVTrackMaterialModelPtr clip() const { return clip_.lock(); }
    bool isBound() const { return bound_; }
    // The record as last drawn from, or written into, the piece: what the box changed since is what
    // it gives the piece, so edits others made to the piece meanwhile are not undone by stale values.
    const SubtitleParamPtr& drawnParam() const { return drawnParam_; }
    void setDrawnParam(const SubtitleParamPtr& p) { drawnParam_ = p; }
    // Out of editing and out of sight, without a word to the engine.
    void rest();
    // A bound box names its piece's engine caption, which others may have made anew meanwhile.
    void takePieceCaption();

    // The string shown and where it was last laid (the box's own coordinates).
    const QString& contentString() const { return contentString_; }
    QRectF contentFrame() const { return contentFrame_; }
    // The box's frame in its overlay (fractional; widgets keep whole points).
    QRectF frameRect() const { return frame_; }
    void setFrameRect(const QRectF& frame);

    // Refits the box to `text` about its centre and redraws it.
    void changeAction(const QString& text);
    void changeAndDisplay(const QString& text) { changeAction(text); }
    // Ends editing: with `rerender` the picture is drawn again and the caption made anew; without it
    // an existing caption only takes the box's place.
    void disEdit(bool rerender);
    // Draws the box into a PNG of the subtitle picture cache and writes its place into the record.
    void saveResultImage();
    // Makes the engine caption of `p` on the timeline's video.
    static void addToVirualVideo(const SubtitleParamPtr& p);

    // The paragraph alignment of an alignment number: 0/3 left, 1/4 centre, 2/5 right, else centre.
    static Qt::Alignment alignmentFor(int type);
    // The font a record draws with: bold system font, its named font, or the system font.
    static QFont fontFor(const SubtitleParam& p);
    // The rotation shown while edited: the record's angle, a quarter turn more for vertical text.
    static double shownAngle(const SubtitleParam& p) { return p.angle() + (p.vertical() ? 90 : 0); }
    // The record's rectangle for a box `frame` in an overlay of `area`: fractions from the top left.
    static void writeFractions(SubtitleParam& p, const QRectF& frame, QSizeF area);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    void draw(QPainter& painter, bool withFrame);
    void post(const QString& name, QMouseEvent* e);
    QSizeF areaSize() const;

    SubtitleParamPtr param_;
    SubtitleParamPtr oldparam_;
    SubtitleParamPtr orignparam_;
    bool isVisable_ = false;
    bool isShowContent_ = false;
    bool isShowBorder_ = false;
    bool isNeed_ = false;
    QColor shadowColor_ = Qt::red;
    QColor bordColor_;
    float angle_ = 0;
    int alignmentType_ = 0;
    QString contentString_;
    QRectF contentFrame_;
    QRectF frame_;
    std::weak_ptr<ZVSubtitleBaseModel> piece_;
    std::weak_ptr<ZVTrackMaterialModel> clip_;
    bool bound_ = false;
    SubtitleParamPtr drawnParam_;
    bool isDragged_ = false;
    QPointF downPoint_;
};
