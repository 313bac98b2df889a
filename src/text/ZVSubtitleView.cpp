/*
 * Keeps a rectangle over an area, lets the mouse move or resize it, and draws a picture or caption
 * inside it. The four panel frames hold its edges: setters and drags go through layPanels, which
 * derives cliprect_ from them, and each paint derives it again, so a change to cliprect_ that
 * skips layPanels is lost at the next redraw. A press picks the zone and the grab offset, later
 * moves act on that zone, and the release clears it, with the delegate told at each stage. The
 * arithmetic runs with y upwards; upOf converts events and qtOf converts what is drawn.
 */
#include "text/ZVSubtitleView.h"

#include "kit/QYTextFiledCenter.h"
#include "kit/ZVCropTmpView.h"

#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Indexes both panels_ and panelViews_, so the order must match the initialiser in build().
enum Panel { PanelLeft, PanelRight, PanelTop, PanelBottom };

// Rounds to float, the precision panelEdges() reads back, so a stored rectangle and one derived
// from the panels agree.
QRectF single(double x, double y, double w, double h) {
    return QRectF(float(x), float(y), float(w), float(h));
}

} // namespace

ZVSubtitleView::ZVSubtitleView(const QRectF& frame, QWidget* parent) : QWidget(parent) {
    setGeometry(frame.toAlignedRect());
    oFrame_ = frame;
    cliprect_ = QRectF(0, 0, frame.width(), frame.height());
    build(frame.size());
}

ZVSubtitleView::ZVSubtitleView(QWidget* host, bool freedom) : QWidget(host), freedom_(freedom) {
    const QSizeF size = host ? QSizeF(host->size()) : QSizeF();
    setGeometry(QRect(QPoint(), size.toSize()));
    const double side = std::min(size.width(), size.height());
    cliprect_ = single((size.width() - side) / 2, (size.height() - side) / 2, side, side);
    build(size);
}

void ZVSubtitleView::build(QSizeF size) {
    setObjectName(QStringLiteral("subtitleClipView"));
    setAttribute(Qt::WA_TranslucentBackground);
    // Without tracking, Qt sends moves only while a button is down, and hover() would never run.
    setMouseTracking(true);
    subtitleLb_ = new QYTextFiledCenter(this);
    subtitleLb_->setEditable(false);
    subtitleLb_->setBordered(false);
    subtitleLb_->setBackgroundColor(Qt::transparent);
    subtitleLb_->setDrawsBackground(true);
    subtitleLb_->setGeometry(QRect());
    for (ZVCropTmpView*& panel : panelViews_) {
        panel = new ZVCropTmpView(this);
        panel->setBackgroundColor(QColor(0, 0, 0, 0));
        // The panels only mask; the view beneath them takes the mouse.
        panel->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // The panels open on the rectangle inset by one point; the stored rectangle follows at the first redraw.
    const double w = size.width(), h = size.height();
    // In the order left, right, top, bottom. With y upwards the top strip sits at h - 1: a 400 by
    // 300 view opens with edges 1, 399, 1 and 299, a rectangle of 398 by 298.
    panels_ = {QRectF(0, 0, 1, h), QRectF(w - 1, 0, 1, h), QRectF(0, h - 1, w, 1), QRectF(0, 0, w, 1)};
    for (int i = 0; i < 4; ++i) {
        panelViews_[size_t(i)]->setGeometry(qtOf(panels_[size_t(i)]).toAlignedRect());
    }
}

// ---- panels and the stored rectangle ----

std::array<double, 4> ZVSubtitleView::panelEdges() const {
    return {float(panels_[PanelLeft].width()), float(panels_[PanelRight].x()), float(panels_[PanelBottom].height()),
            float(panels_[PanelTop].y())};
}

// The side panels take the full height and the other two only the span between L and R, so the
// masks never overlap. In a 400 by 300 view, L 100, R 300, B 50, T 250 gives a left panel 100
// wide, a right one from 300, a top one from 250 and a bottom one 50 tall.
void ZVSubtitleView::layPanels(double L, double R, double B, double T) {
    const double W = width(), H = height();
    panels_[PanelLeft] = QRectF(0, 0, L, H);
    panels_[PanelRight] = QRectF(R, 0, W - R, H);
    panels_[PanelTop] = QRectF(L, T, R - L, H - T);
    panels_[PanelBottom] = QRectF(L, 0, R - L, B);
    for (int i = 0; i < 4; ++i) {
        // The widgets get whole points, rounded outwards, and normalized() turns a negative width
        // or height into a valid one. panels_ keeps the exact signed values, which is why edges
        // are read from there and not from the widgets.
        panelViews_[size_t(i)]->setGeometry(qtOf(panels_[size_t(i)]).normalized().toAlignedRect());
    }
    // The stored rectangle follows at once, so that a drag reports the rectangle it made.
    deriveStored();
}

void ZVSubtitleView::layPanelsFromStored() {
    const QRectF& r = cliprect_;
    layPanels(r.x(), r.x() + r.width(), r.y(), r.y() + r.height());
}

void ZVSubtitleView::deriveStored() {
    const auto [L, R, B, T] = panelEdges();
    cliprect_ = single(L, B, R - L, T - B);
}

// The flip in qtOf() depends on the view's height, so the widgets must be placed again after a
// resize. The edges themselves keep their distances from the lower left corner.
void ZVSubtitleView::resizeEvent(QResizeEvent*) {
    for (int i = 0; i < 4; ++i) {
        panelViews_[size_t(i)]->setGeometry(qtOf(panels_[size_t(i)]).normalized().toAlignedRect());
    }
}

// ---- properties ----

void ZVSubtitleView::setType(int t) {
    type_ = t;
    update();
}

void ZVSubtitleView::setScale_Type(int t) {
    scaleType_ = t;
    // Keeps the left edge, the bottom edge and the height, and takes the width from the picture: a
    // height of 100 with a 640 by 480 picture gives about 133.3. Without a picture just the drag
    // rule changes.
    if (t == ClipScaleTypeImage && !subtitle_.isNull() && subtitle_.height() > 0) {
        const QRectF r = cliprect_;
        const double w = float(r.height() * subtitle_.width() / subtitle_.height());
        layPanels(r.x(), r.x() + w, r.y(), r.y() + r.height());
    }
    update();
}

void ZVSubtitleView::setSubtitle(const QImage& picture) {
    subtitle_ = picture;
    update();
}

void ZVSubtitleView::setSubtitleString(const QString& s) {
    subtitleString_ = s;
    update();
}

void ZVSubtitleView::setSubtitleAlph(int percent) {
    subtitleAlph_ = percent;
    update();
}

void ZVSubtitleView::setFrameRect(const QRectF& frame) {
    oFrame_ = frame;
    setGeometry(frame.toAlignedRect());
    update();
}

// Falls back to 1 without a video size, so callers can divide by it.
double ZVSubtitleView::videoAspect() const {
    return videoSize_.width() > 0 && videoSize_.height() > 0 ? videoSize_.width() / videoSize_.height() : 1.0;
}

// ---- the rectangle ----

void ZVSubtitleView::setClipRect(const QRectF& r) {
    // The inner max keeps the upper bound at 10 or more in a tiny view, since std::clamp is
    // undefined when its bounds cross. The position is taken as given.
    const double w = std::clamp(r.width(), 10.0, std::max(10.0, double(width())));
    const double h = std::clamp(r.height(), 10.0, std::max(10.0, double(height())));
    cliprect_ = QRectF(r.x(), r.y(), w, h);
    layPanels(r.x(), r.x() + w, r.y(), r.y() + h);
    update();
}

void ZVSubtitleView::setclipEDGE(const QRectF& r) {
    cliprect_ = r;
    layPanelsFromStored();
    update();
}

// Each argument shifts one edge: x1 left, x2 right, y1 bottom, y2 top. With x 100 and width 200,
// x1 10 and x2 20 give x 110 and width 210, so the right edge goes from 300 to 320.
void ZVSubtitleView::ChangeclipEDGE(float x1, float x2, float y1, float y2) {
    QRectF r = cliprect_;
    r = QRectF(r.x() + x1, r.y() + y1, r.width() - x1 + x2, r.height() - y1 + y2);
    // Past the left or bottom the rectangle slides back with its size kept; past the right or top
    // it is cut instead. At x 300 and width 150 in a frame 400 wide, the width becomes 99.9. The
    // slide comes first because the cut depends on the final origin.
    if (r.x() < 0) {
        r.moveLeft(0);
    }
    if (r.y() < 0) {
        r.moveTop(0);
    }
    if (r.x() + r.width() > oFrame_.width()) {
        r.setWidth(oFrame_.width() - r.x() - 0.1);
    }
    if (r.y() + r.height() > oFrame_.height()) {
        r.setHeight(oFrame_.height() - r.y() - 0.1);
    }
    cliprect_ = r;
    layPanelsFromStored();
    update();
}

// Sets the drag rule and also lays a new centred rectangle, where setScale_Type() keeps the old
// corner. The image case here uses the video's proportions, not the picture's: a 1080 by 1920
// video in a 400 by 300 frame gives 168.75 by 300 at x 115.6.
void ZVSubtitleView::setCropType(int t) {
    scaleType_ = t;
    const double w = oFrame_.width(), h = oFrame_.height(), a = videoAspect();
    QSizeF size;
    switch (t) {
    case ClipScaleTypeFree:
        size = QSizeF(std::min(w, h), std::min(w, h));
        break;
    case ClipScaleTypeVideo:
        size = QSizeF(w, h);
        break;
    case ClipScaleTypeImage:
        if (videoSize_.width() < videoSize_.height()) {
            size = QSizeF(h * a, h);
        } else if (w > h) {
            size = QSizeF(a * h, h);
        } else {
            size = QSizeF(w, w / a);
        }
        break;
    // An unknown type is still stored, but the rectangle stays as it was.
    default:
        update();
        return;
    }
    cliprect_ = single((w - size.width()) / 2, (h - size.height()) / 2, size.width(), size.height());
    layPanelsFromStored();
    update();
}

// The fractions keep y upwards, so y 0 is the bottom of the view.
QRectF ZVSubtitleView::percentOf(const QRectF& r) const {
    const double W = width(), H = height();
    if (W <= 0 || H <= 0) {
        return {}; // a view of no size has no fractions
    }
    return QRectF(r.x() / W, r.y() / H, r.width() / W, r.height() / H);
}

// Video pixels per view point: a 1920 wide video in a 480 wide frame gives 4. It is 0 while the
// frame has no width, and getclipRect() is then all zeros.
double ZVSubtitleView::getclipRectScale() const {
    const float frameWidth = float(oFrame_.width());
    return frameWidth > 0 ? double(float(videoSize_.width())) / frameWidth : 0;
}

// One factor, taken from the widths, scales both axes, so the result is in video pixels when the
// frame has the video's proportions.
QRectF ZVSubtitleView::getclipRect() const {
    const double s = getclipRectScale();
    return QRectF(cliprect_.x() * s, cliprect_.y() * s, cliprect_.width() * s, cliprect_.height() * s);
}

QRectF ZVSubtitleView::getCheckClipRect(const QRectF& r) const {
    const double W = width(), H = height();
    // Acts on a rectangle that overflows the view and is taller in proportion than it, shrinking
    // it to the view's height with its ratio kept: 200 by 600 in a 400 by 300 view becomes 100 by
    // 300.
    if (W > 0 && r.width() > 0 && (r.height() > H || r.width() > W) && r.height() / r.width() > H / W) {
        return QRectF(r.x(), r.y(), float(H * r.width() / r.height()), H);
    }
    return r;
}

// ---- the mouse ----

void ZVSubtitleView::mousePressEvent(QMouseEvent* e) {
    if (!enabled_) {
        return;
    }
    if (delegate_) {
        delegate_->actionMouseMoveBeginForViewBlock(this, QRectF());
    }
    const QPointF p = upOf(e->position());
    const double x = p.x(), y = p.y();
    const double cx = cliprect_.x(), cy = cliprect_.y(), w = cliprect_.width(), h = cliprect_.height();
    // Decides whether the coming drag acts at all. The bands below reach outside the rectangle
    // too, but mouseMoveEvent() ignores a drag whose press was outside.
    isTouchPointInClipRect_ = x >= cx && x < cx + w && y >= cy && y < cy + h;
    int zone = ClipDragZoneMove;
    if (type_ == ClipContentTypeImage) {
        const bool midX = cx + w / 2 - 10 < x && x < cx + w / 2 + 10;
        const bool midY = cy + h / 2 - 10 < y && y < cy + h / 2 + 10;
        auto side = [&](int top, int bottom, int middle) {
            // The corners are tested before the middle, so they win when a low rectangle makes the
            // bands overlap. With cy 50 and h 200, y 245 is the top, y 150 the middle, and y 100
            // yields 0, which drags nothing.
            return std::abs(y - (cy + h)) < 10 ? top : std::abs(y - cy) < 10 ? bottom : midY ? middle : 0;
        };
        if (std::abs(x - cx) < 20) {
            zone = side(ClipDragZoneTopLeft, ClipDragZoneBottomLeft, ClipDragZoneLeft);
        } else if (std::abs(x - (cx + w)) < 20) {
            zone = side(ClipDragZoneTopRight, ClipDragZoneBottomRight, ClipDragZoneRight);
        } else if (std::abs(y - cy) < 10) {
            zone = midX ? ClipDragZoneBottom : 0;
        } else if (std::abs(y - (cy + h)) < 10) {
            zone = midX ? ClipDragZoneTop : 0;
        } else if (cx < x && x < cx + w && cy < y && y < cy + h) {
            zone = ClipDragZoneMove;
        } else {
            return; // outside every band and the rectangle
        }
    }
    moveTouchPoint_ = zone;
    if (zone == ClipDragZoneMove) {
        // The grab point relative to the lower left corner; moveTo() subtracts it so the rectangle
        // does not jump under the pointer.
        left_ = x - cx;
        bottom_ = y - cy;
    }
    if (!hasContent()) {
        return;
    }
    if (!isTouchPointInClipRect_) {
        setCursor(Qt::ArrowCursor);
    } else if (zone == ClipDragZoneLeft || zone == ClipDragZoneRight) {
        setCursor(Qt::SizeHorCursor);
    } else if (zone == ClipDragZoneTop || zone == ClipDragZoneBottom) {
        setCursor(Qt::SizeVerCursor);
    } else {
        setCursor(Qt::ClosedHandCursor);
    }
}

void ZVSubtitleView::moveTo(QPointF p) {
    const double W = width(), H = height(), w = cliprect_.width(), h = cliprect_.height();
    // The inner max pins a rectangle larger than the view to 0 instead of giving clamp crossed
    // bounds. In a 400 wide view with width 200 and left_ 50, a pointer at 390 asks for 340 and
    // gets 200.
    const double x = std::clamp(p.x() - left_, 0.0, std::max(0.0, W - w));
    const double y = std::clamp(p.y() - bottom_, 0.0, std::max(0.0, H - h));
    cliprect_.moveTo(x, y);
    layPanels(x, x + w, y, y + h);
}

void ZVSubtitleView::mouseMoveEvent(QMouseEvent* e) {
    if (!(e->buttons() & Qt::LeftButton)) {
        hover(upOf(e->position()));
        return;
    }
    if (!enabled_ || !isTouchPointInClipRect_) {
        return;
    }
    // Qt keeps sending moves to the pressed widget after the pointer leaves it, so the point is
    // held inside the view before the edges follow it.
    const QPointF p(std::clamp(e->position().x(), 0.0, double(width())),
                    std::clamp(double(height()) - e->position().y(), 0.0, double(height())));
    if (scaleType_ == ClipScaleTypeVideo) {
        mouseMove(p);
        return;
    }
    const int zone = moveTouchPoint_;
    if (zone == ClipDragZoneMove) {
        moveTo(p);
    } else if (zone != ClipDragZoneNone && type_ == ClipContentTypeImage) {
        // Copies of the edges: each case changes those its zone drags, and the untouched ones act
        // as the anchor.
        auto [L, R, B, T] = panelEdges();
        const double px = p.x(), py = p.y(), H = height();
        if (scaleType_ == ClipScaleTypeImage && !subtitle_.isNull() && subtitle_.width() > 0) {
            const double k = double(subtitle_.height()) / subtitle_.width();
            switch (zone) {
            case ClipDragZoneTopLeft:
                L = std::min(px, R - 10);
                T = std::min(B + (R - L) * k, H);
                break;
            case ClipDragZoneTopRight: {
                // The height is capped at the room above B, then the width is cut to match. With L
                // 100, B 100, H 300 and k 0.75, a pointer at 500 asks for a height of 300, gets
                // 200, and R becomes about 366.7.
                const double r0 = std::max(px, L + 10), d = std::min(H - B, (r0 - L) * k);
                R = std::min(r0, L + d / k);
                T = B + d;
                break;
            }
            case ClipDragZoneBottomLeft:
                L = std::min(px, R - 10);
                B = T - (R - L) * k;
                break;
            case ClipDragZoneBottomRight: {
                const double r0 = std::max(px, L + 10), d = std::min(T, (r0 - L) * k);
                R = std::min(r0, L + d / k);
                B = T - d;
                break;
            }
            default:
                return; // edges keep the picture's ratio only by its corners
            }
        } else {
            switch (zone) {
            case ClipDragZoneTopLeft:
                L = std::min(px, R - 10);
                T = std::max(py, B + 10);
                break;
            case ClipDragZoneTopRight:
                R = std::max(px, L + 10);
                T = std::max(py, B + 10);
                break;
            case ClipDragZoneBottomLeft:
                L = std::min(px, R - 10);
                B = std::min(py, T - 10);
                break;
            case ClipDragZoneBottomRight:
                R = std::max(px, L + 10);
                B = std::min(py, T - 10);
                break;
            case ClipDragZoneLeft:
                // The left edge alone stops 40 points short of the right one; the other free drags
                // stop at 10.
                L = std::min(px, R - 40);
                break;
            case ClipDragZoneRight:
                R = std::max(px, L + 10);
                break;
            case ClipDragZoneTop:
                T = std::max(py, B + 10);
                break;
            case ClipDragZoneBottom:
                B = std::min(py, T - 10);
                break;
            default:
                break;
            }
        }
        layPanels(L, R, B, T);
    }
    update();
    if (delegate_) {
        delegate_->actionMouseMovedForViewBlock(this, cliprect_);
    }
}

void ZVSubtitleView::mouseMove(QPointF p) {
    if (!enabled_) {
        return;
    }
    // The pointer's height alone drives this rule; the width follows the video's ratio.
    const double a = videoAspect(), py = p.y(), H = height();
    auto [L, R, B, T] = panelEdges();
    switch (moveTouchPoint_) {
    case ClipDragZoneTopLeft: {
        // The pointer's distance from the opposite edge gives the height, and the ratio gives the
        // width: with a ratio of 2, B 50, R 400 and the pointer at 150, the height is 100 and L
        // becomes 200.
        const double d = py - B;
        L = std::min(R - a * d, R - 10);
        T = std::min(py, H);
        break;
    }
    case ClipDragZoneTopRight: {
        const double d = py - B;
        R = std::max(L + a * d, L + 10);
        T = std::max(py, B + 10);
        break;
    }
    case ClipDragZoneBottomLeft: {
        const double d = T - py;
        L = std::min(R - a * d, R - 10);
        B = std::min(py, T - 10);
        break;
    }
    case ClipDragZoneBottomRight: {
        const double d = T - py;
        R = std::max(L + a * d, L + 10);
        B = std::min(py, T - 10);
        break;
    }
    case ClipDragZoneMove:
        moveTo(p);
        break;
    default:
        break;
    }
    // These edges were read before moveTo() laid the panels, so laying them again would undo the
    // move.
    if (moveTouchPoint_ != ClipDragZoneMove) {
        layPanels(L, R, B, T);
    }
    update();
    if (delegate_) {
        delegate_->actionMouseMovedForViewBlock(this, cliprect_);
    }
}

void ZVSubtitleView::hover(QPointF p) {
    const double x = p.x(), y = p.y();
    const double cx = cliprect_.x(), cy = cliprect_.y(), w = cliprect_.width(), h = cliprect_.height();
    isTouchPointInClipRect_ = x >= cx && x < cx + w && y >= cy && y < cy + h;
    // A zone is held from press to release, and the cursor chosen at the press stays until then.
    if (!hasContent() || moveTouchPoint_ != ClipDragZoneNone) {
        return;
    }
    if (!isTouchPointInClipRect_) {
        setCursor(Qt::ArrowCursor);
        return;
    }
    if (type_ != ClipContentTypeImage) {
        setCursor(Qt::OpenHandCursor);
        return;
    }
    // With the picture's ratio the edge handles do not drag, so they get no resize cursor either.
    const bool pictureRatio = scaleType_ == ClipScaleTypeImage;
    const bool cornerRow = std::abs(y - (cy + h)) < 10 || std::abs(y - cy) < 10;
    if (std::abs(x - cx) < 20 || std::abs(x - (cx + w)) < 20) {
        if (cornerRow || (std::abs(y - (cy + h / 2)) < 10 && !pictureRatio)) {
            setCursor(Qt::SizeHorCursor);
        }
        return;
    }
    if (cornerRow) {
        if (std::abs(x - (cx + w / 2)) < 10 && !pictureRatio) {
            setCursor(Qt::SizeVerCursor);
        }
        return;
    }
    if (cx < x && x < cx + w && cy < y && y < cy + h) {
        setCursor(Qt::OpenHandCursor);
    }
}

void ZVSubtitleView::mouseReleaseEvent(QMouseEvent*) {
    if (!enabled_) {
        return;
    }
    if (hasContent()) {
        setCursor(isTouchPointInClipRect_ ? Qt::OpenHandCursor : Qt::ArrowCursor);
    }
    moveTouchPoint_ = ClipDragZoneNone;
    if (delegate_) {
        // The end is reported in fractions of the view, while the moves before it were reported in
        // points.
        delegate_->actionMouseMoveEndForViewBlock(this, getPercentImageClipRect());
    }
}

// ---- drawing ----

void ZVSubtitleView::paintEvent(QPaintEvent*) {
    deriveStored();
    const auto [L, R, B, T] = panelEdges();
    const QRectF box = qtOf(cliprect_).normalized();
    QPainter painter(this);
    // subtitleAlph_ counts transparency: 0 is opaque, and 30 draws at 0.7.
    const double opacity = 1 - subtitleAlph_ / 100.0;
    if (type_ == ClipContentTypeImage && !subtitle_.isNull()) {
        painter.setOpacity(opacity);
        painter.drawImage(box, subtitle_);
        painter.setOpacity(1);
    } else if (type_ == ClipContentTypeText) {
        QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        if (!subtitleFont_.family().isEmpty()) {
            font = QFont(subtitleFont_.family());
            // A font set in pixels reports a point size of -1, so 12 stands in for it.
            font.setPointSizeF(subtitleFont_.pointSizeF() > 0 ? subtitleFont_.pointSizeF() : 12);
        }
        QColor colour = subtitleColor_.isValid() ? subtitleColor_ : QColor(Qt::white);
        colour.setAlphaF(std::clamp(opacity, 0.0, 1.0));
        if (subtitleString_.isEmpty()) {
            // The space makes hasContent() true, so the cursors respond to an empty caption; the
            // trimmed() test below still leaves out its dashed border.
            subtitleString_ = QStringLiteral(" ");
        }
        // Updated here alone, so getPercentTextClipRect() tells where the last text-mode paint put
        // the caption.
        stringRect_ = cliprect_;
        subtitleLb_->setFont(font);
        subtitleLb_->setTextColor(colour);
        subtitleLb_->setOringeY(orginY_);
        subtitleLb_->setStringValue(subtitleString_);
        subtitleLb_->setGeometry(box.toAlignedRect());
        if (delegate_ && !box.isEmpty()) {
            QImage picture(box.size().toSize(), QImage::Format_ARGB32_Premultiplied);
            // A new QImage holds undefined pixels, so it must be cleared before the label is
            // rendered into it.
            picture.fill(Qt::transparent);
            subtitleLb_->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
            delegate_->DreawImage(picture);
        }
    }
    if (type_ == ClipContentTypeImage) {
        const QColor blue(0, 122, 255);
        const bool cornersOnly = scaleType_ == ClipScaleTypeImage && !subtitle_.isNull();
        // The 10-point squares lie inside the rectangle, hence the 10 taken off at the right and
        // top. The middle ones are centred on their edges: L 100 and R 300 put them at 195 to 205.
        std::vector<QPointF> squares = {{L, B}, {L, T - 10}, {R - 10, T - 10}, {R - 10, B}};
        if (!cornersOnly) {
            const double midY = B + (T - B) / 2 - 5, midX = L + (R - L) / 2 - 5;
            squares.insert(squares.end(), {{L, midY}, {R - 10, midY}, {midX, T - 10}, {midX, B}});
        }
        for (const QPointF& s : squares) {
            painter.fillRect(qtOf(QRectF(s, QSizeF(10, 10))), blue);
        }
    }
    if (!subtitle_.isNull() || !subtitleString_.trimmed().isEmpty()) {
        QPen pen(Qt::white);
        pen.setDashPattern({10, 5});
        painter.setPen(pen);
        painter.drawRect(box);
    }
}
