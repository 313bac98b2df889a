/*
 * Moves and resizes the text boxes laid on this layer and passes each step on to the engine's
 * caption. Presses and drags come either as notifications from a box or as the layer's own mouse
 * events, and both end in mouseDownAt and mouseDraggedTo. The press records the pointer, the box's
 * frame and the zone hit; each drag step works out a new frame from that record, refits the font
 * where needed and calls updateEngine. Apart from this, updateMouseArea limits the layer's mouse
 * area to its boxes and has to run whenever one appears, vanishes, moves or resizes.
 */
#include "text/ZVTextBgView.h"

#include "data/VEVirualVideo.h"
#include "engine/include/rdve.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "preview/ZVCaptionOverlay.h"
#include "text/ZVCropImageView.h"
#include "text/ZVCropTextView.h"
#include "text/ZVTextField.h"

#include <QChildEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QMouseEvent>

#include <cmath>

namespace N = zv::Notification;
namespace K = zv::NotificationKey;

namespace zv::textbg {

int zoneAt(const QRectF& f, QPointF p) {
    const double x = f.x(), y = f.y(), w = f.width(), h = f.height();
    // Entry 0 is a filler so that the index equals the zone: 1 to 4 are corners, 5 to 8 the
    // middles of edges.
    const QPointF handles[] = {{0, 0},         {x, y + h},         {x + w, y + h},     {x + w, y},    {x, y},
                               {x, y + h / 2}, {x + w / 2, y + h}, {x + w, y + h / 2}, {x + w / 2, y}};
    // Corners come before edges, so they win where the 20-point squares overlap on a small box.
    // For a box at (100, 50) of 200 by 80, the point (105, 125) lies in the square round (100,
    // 130) and gives 1; a point in no square gives 0, which means a move.
    for (int m : {1, 4, 2, 3, 6, 8, 5, 7}) {
        const QPointF o = handles[m] - QPointF(10, 10);
        if (p.x() >= o.x() && p.y() >= o.y() && p.x() < o.x() + 20 && p.y() < o.y() + 20) {
            return m;
        }
    }
    return 0;
}

// Works from the frame at the press, not from the last step, so rounding does not pile up over a
// drag. An empty result means the step is refused.
QRectF resized(int m, const QRectF& down, QSizeF current, QPointF downPoint, QPointF p, bool freeMode) {
    const double ox = float(down.x()), oy = float(down.y()), ow = float(down.width()), oh = float(down.height());
    const double w = current.width(), h = current.height(), px = p.x(), py = p.y();
    QRectF r;
    if (freeMode) {
        switch (m) {
        case 1:
            // In free mode the edges opposite the handle stay put. From (100, 50) of 200 by 80,
            // dragging zone 1 to (80, 150) gives (80, 50) of 220 by 100: the edges at x 300 and y
            // 50 hold.
            r = QRectF(px, oy, ox + ow - px, py - oy);
            break;
        case 2:
            r = QRectF(ox, oy, px - ox, py - oy);
            break;
        case 3:
            r = QRectF(ox, py, px - ox, oy + oh - py);
            break;
        case 4:
            r = QRectF(px, py, ox + ow - px, oy + oh - py);
            break;
        case 5:
            r = QRectF(px, oy, ox + ow - px, oh);
            break;
        case 6:
            r = QRectF(ox, oy, ow, py - oy);
            break;
        case 7:
            r = QRectF(ox, oy, px - ox, oh);
            break;
        case 8:
            r = QRectF(ox, py, ow, oy + oh - py);
            break;
        default:
            return {};
        }
    } else {
        if (w <= 0 || h <= 0) {
            return {};
        }
        // The axis with the larger travel since the press sets the size, and the ratio gives the
        // other side. The dragged corner stays under the pointer, so the opposite edge holds still
        // on the leading axis alone.
        const bool horizontal = std::abs(px - downPoint.x()) > std::abs(py - downPoint.y());
        auto byWidth = [&](double W) { return QSizeF(W, float(W * h / w)); };
        auto byHeight = [&](double H) { return QSizeF(float(H * w / h), H); };
        QSizeF s;
        switch (m) {
        case 1:
            s = horizontal ? byWidth(ox + ow - px) : byHeight(py - oy);
            r = horizontal ? QRectF(QPointF(px, py - s.height()), s) : QRectF(QPointF(px, oy), s);
            break;
        case 2:
            s = horizontal ? byWidth(px - ox) : byHeight(py - oy);
            r = horizontal ? QRectF(QPointF(ox, py - s.height()), s) : QRectF(QPointF(px - s.width(), oy), s);
            break;
        case 3:
            s = horizontal ? byWidth(px - ox) : byHeight(oy + oh - py);
            r = horizontal ? QRectF(QPointF(ox, py), s) : QRectF(QPointF(px - s.width(), py), s);
            break;
        case 4:
            s = horizontal ? byWidth(ox + ow - px) : byHeight(oy + oh - py);
            r = QRectF(QPointF(px, py), s);
            break;
        case 5:
            // An edge handle sets one side and centres the other on the pointer. For zone 7, a 200
            // by 80 box at x 100 dragged to x 350 becomes 250 by 100, reaching 50 points either
            // side of the pointer's y.
            s = byWidth(ox + ow - px);
            r = QRectF(QPointF(px, float(py - s.height() / 2)), s);
            break;
        case 6:
            s = byHeight(py - oy);
            r = QRectF(QPointF(float(px - s.width() / 2), oy), s);
            break;
        case 7:
            s = byWidth(px - ox);
            r = QRectF(QPointF(ox, float(py - s.height() / 2)), s);
            break;
        case 8:
            s = byHeight(oy + oh - py);
            r = QRectF(QPointF(float(px - s.width() / 2), py), s);
            break;
        default:
            return {};
        }
    }
    // Below the smallest box the ratio and the text fit lose their meaning: the step is not taken.
    if (!(r.width() >= kMinWidth && r.height() >= kMinHeight)) {
        return {};
    }
    return r;
}

int fittedFontSize(const QString& text, QSizeF size) {
    // Leaves 5 points of margin on each side. Both can be zero or negative for a tiny box, which
    // is why measure() wraps in at least 1 by 1.
    const double W = size.width() - 10, H = size.height() - 10;
    const auto measure = [&](int s) {
        QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        font.setPointSize(s);
        return QFontMetricsF(font).boundingRect(QRectF(0, 0, std::max(W, 1.0), std::max(H, 1.0)), Qt::TextWordWrap,
                                                text);
    };
    constexpr int kStart = 17, kFloor = 1, kCeiling = 1000;
    const QRectF first = measure(kStart);
    if (W > 0 && H > 0 && first.height() <= H) {
        // A text already as wide as the box at 17 is not enlarged, since a larger size has to stay
        // narrower than W.
        if (first.width() >= W) {
            return kStart;
        }
        // The largest size that still fits, found by halving rather than a point at a time: a tall box
        // would otherwise measure hundreds of sizes on every drag step.
        int lo = kStart, hi = kCeiling;
        while (lo < hi) {
            // lo is a size known to fit. Rounding up makes the loop end: with lo 17 and hi 18,
            // rounding down would try 17 for ever. About ten measurements cover the range from 17
            // to 1000.
            const int mid = (lo + hi + 1) / 2;
            const QRectF r = measure(mid);
            if (r.height() <= H && r.width() < W) {
                lo = mid;
            } else {
                hi = mid - 1;
            }
        }
        return lo;
    }
    int s = kStart;
    // Reached when 17 is too tall or the box has no room inside its margins; goes down a point at
    // a time and settles for 1 even if that does not fit.
    while (s > kFloor) {
        const QRectF r = measure(s);
        if (r.height() <= H && r.width() <= W) {
            break;
        }
        --s;
    }
    return s;
}

} // namespace zv::textbg

ZVTextBgView::ZVTextBgView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("textBgView"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    cropTextView();
    auto& center = zv::NotificationCenter::defaultCenter();
    // Only the boxes laid on this layer are its to move.
    auto ours = [this](const zv::NotificationEvent& e) -> ZVTextField* {
        auto* box = qobject_cast<ZVTextField*>(e.userInfo.value(K::obj).value<QObject*>());
        return box && box->parentWidget() == this && e.object ? box : nullptr;
    };
    // Dereferences the event's object, so ours() has to accept the event first: it rejects one
    // without an object.
    auto at = [this](const zv::NotificationEvent& e) {
        return mapFromGlobal(static_cast<const QMouseEvent*>(e.object)->globalPosition());
    };
    center.addObserver(this, N::MouseDownNotification, [this, ours, at](const zv::NotificationEvent& e) {
        ZVTextField* box = ours(e);
        if (!box) {
            return;
        }
        if (box != editTextField_ && editTextField_) {
            editTextField_->setIsShowBorder(false);
        }
        editTextField_ = box;
        mouseDownAt(at(e));
    });
    center.addObserver(this, N::MouseDraggedNotification, [this, ours, at](const zv::NotificationEvent& e) {
        if (ours(e)) {
            mouseDraggedTo(at(e));
        }
    });
}

ZVTextBgView::~ZVTextBgView() {
    // The observers capture this, so they must go before the layer does.
    zv::NotificationCenter::defaultCenter().removeObserver(this);
}

void ZVTextBgView::childEvent(QChildEvent* e) {
    QWidget::childEvent(e);
    if (e->added() && e->child()->isWidgetType()) {
        // Qt sends this event while the child may still be under construction, when a search by
        // type can miss it. The filter catches its later show or resize and has the area worked
        // out again.
        e->child()->installEventFilter(this);
    }
    if (e->added() || e->removed()) {
        updateMouseArea();
    }
}

bool ZVTextBgView::eventFilter(QObject* watched, QEvent* e) {
    switch (e->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
        // Covers the layer's own children and the overlay's boxes, both of which updateMouseArea()
        // has reporting here. The event still goes on to its receiver.
        if (watched != this && watched->isWidgetType()) {
            updateMouseArea();
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, e);
}

void ZVTextBgView::updateMouseArea() {
    QRegion area;
    for (ZVTextField* box : findChildren<ZVTextField*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (box->isVisibleTo(this)) {
            // The handles in zoneAt() reach 10 points beyond the frame, so the mouse area must
            // too.
            area += box->geometry().adjusted(-10, -10, 10, 10);
        }
    }
    // The caption overlay beside this layer shows its boxes over these (a text on its band): while
    // this layer shows boxes it lies under the overlay, which keeps the mouse on its own boxes only
    // and lets the rest through. The overlay draws nothing itself, so its mask hides nothing.
    if (QWidget* host = parentWidget()) {
        for (QWidget* other : host->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            auto* overlay = dynamic_cast<ZVCaptionOverlay*>(other);
            if (!overlay) {
                continue;
            }
            QRegion kept;
            for (QWidget* box : overlay->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
                box->removeEventFilter(this);
                box->installEventFilter(this);
                if (box->isVisibleTo(overlay)) {
                    kept += box->geometry();
                }
            }
            if (area.isEmpty()) {
                overlay->clearMask();
            } else {
                stackUnder(overlay);
                // Qt takes an empty region as no mask, which would give the overlay the mouse
                // everywhere. One point outside the widget masks all of it instead.
                overlay->setMask(kept.isEmpty() ? QRegion(-1, -1, 1, 1) : kept);
            }
        }
    }
    setAttribute(Qt::WA_TransparentForMouseEvents, area.isEmpty());
    if (area.isEmpty()) {
        clearMask();
    } else {
        setMask(area);
    }
}

ZVCropTextView* ZVTextBgView::cropTextView() {
    if (!cropTextView_) {
        cropTextView_ = new ZVCropTextView(QRectF(rect()), this);
        cropTextView_->hide();
    }
    return cropTextView_;
}

void ZVTextBgView::mouseDownAt(QPointF qp) {
    const QPointF p = up(qp);
    mouseDownPoint_ = p;
    const QRectF f = editTextField_ ? up(editTextField_->frameRect()) : QRectF();
    // The offset from pointer to origin, added back during a move: a box at 100 pressed at 130
    // stores -30, and a pointer at 180 then puts it at 150.
    point_x = float(f.x() - p.x());
    point_y = float(f.y() - p.y());
    mouseDownRect_ = f;
    mousePoint_ = zv::textbg::zoneAt(f, p);
}

void ZVTextBgView::mouseDraggedTo(QPointF qp) {
    ZVTextField* box = editTextField_;
    if (!box) {
        return;
    }
    const QPointF p = up(qp);
    const QRectF now = up(box->frameRect());
    const int m = mousePoint_;
    QRectF next;
    if (m < 1 || m > 8) {
        next = QRectF(float(p.x() + point_x), float(p.y() + point_y), now.width(), now.height());
    } else {
        // A box whose param is isBack() changes width and height independently; the others keep
        // their ratio.
        const bool freeMode = box->param() && box->param()->isBack();
        next = zv::textbg::resized(m, mouseDownRect_, now.size(), mouseDownPoint_, p, freeMode);
        // A refused step leaves the box at the last size that was accepted.
        if (next.isEmpty()) {
            return;
        }
    }
    box->setFrameRect(up(next));
    if (box->param() && !box->param()->textContent().isEmpty() && box->param()->imageaddress().isEmpty()) {
        if (m < 1 || m > 8) {
            box->changeAction(box->param()->textContent());
        } else {
            // The size is searched afresh from the new box at each step, so shrinking and growing
            // back gives the same font size again.
            box->param()->setFontSize(zv::textbg::fittedFontSize(box->contentString(), next.size()));
            box->update();
        }
    }
    updateEngine();
}

void ZVTextBgView::updateEngine() {
    ZVTextField* box = editTextField_;
    if (!box || !box->param()) {
        return;
    }
    box->takePieceCaption();
    SubtitleParam& p = *box->param();
    // Without an engine caption the box saves its result image and the engine calls below are
    // skipped.
    if (!p.caption()) {
        box->saveResultImage();
        return;
    }
    ZVTextField::writeFractions(p, box->frameRect(), QSizeF(float(width()), float(height())));
    const RDVE_HANDLE h = VEMediaManager::shareVirualVideo().hVirualVideo();
    rdVESetCaptionShowRect(h, p.caption(), p.slideRect());
    // The status is 1 when the box is not visible or its param has a picture, and 0 for a visible
    // text without one. The refresh comes last so that the preview takes in both the rectangle and
    // the status.
    const bool status = !box->isVisable() || !p.imageaddress().isEmpty();
    rdVESetCaptionStatus(h, p.caption(), status ? 1 : 0);
    rdVEPreviewRefresh(h);
}

void ZVTextBgView::mousePressEvent(QMouseEvent* e) {
    if (!editTextField_) {
        // With no box chosen yet the press is passed on to the parent widget. Otherwise a press in
        // the 10-point ring round a box, which misses the box itself, still grabs its handle here.
        e->ignore();
        return;
    }
    mouseDownAt(e->position());
}

void ZVTextBgView::mouseMoveEvent(QMouseEvent* e) {
    if (e->buttons() & Qt::LeftButton) {
        mouseDraggedTo(e->position());
    }
}
