/*
 * Places a styled text in a box over its parent and turns mouse input into moves or font size
 * changes. Mouse events arrive either at this widget or, through the event filter, from the text
 * view inside it; both routes end in press, drag and release. A move writes clipRect_ directly,
 * while a handle sets a font size and the box is then fitted to the text about its centre. Reports
 * from the text view pass through here to the delegate. The picture height is only stored when
 * set, so it has to be known before a piece is applied for the sizes to use it.
 */
#include "text/ZVCropTextView.h"

#include "data/ZVCaptionFontScale.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "text/ZVCropBoxGeometry.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace cb = zv::cropbox;

ZVCropTextView::ZVCropTextView(const QRectF& frame, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("captionTextBox"));
    setAttribute(Qt::WA_TranslucentBackground);
    richTextView_ = new ZVRichTextView(this);
    richTextView_->setMDelegate(this);
    // The text view covers the inside of an upright box and would otherwise receive the presses
    // meant to drag it.
    richTextView_->installEventFilter(this);
    // Set before automatic sizing is switched on, because a frame report is placed about the
    // centre of clipRect_.
    clipRect_ = cb::clipOf(frame);
    placeFrame();
    richTextView_->setAutoSetFrame(true);
    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { update(); });
}

void ZVCropTextView::setClipRect(const QRectF& rect) {
    clipRect_ = rect;
    placeFrame();
}

void ZVCropTextView::placeFrame() {
    const QRectF frame = cb::frameOf(clipRect_);
    QRectF shown = frame;
    if (angle_ != 0) {
        // QTransform applies the last call first: the centre goes to the origin, the turn happens
        // there, and the centre goes back. A 100 × 40 frame turned by 90 degrees needs a widget of
        // 40 × 100.
        QTransform t;
        t.translate(frame.center().x(), frame.center().y());
        t.rotate(angle_);
        t.translate(-frame.center().x(), -frame.center().y());
        shown = t.mapRect(frame);
    }
    setGeometry(shown.toAlignedRect());
    // An upright box shows its text view; a turned one draws the text itself.
    richTextView_->setVisible(angle_ == 0);
    // pos() must be read after setGeometry, since the child's place is relative to the widget's
    // new corner.
    const QPointF textAt = frame.topLeft() + QPointF(cb::kInset, cb::kInset) - QPointF(pos());
    richTextView_->move(textAt.toPoint());
    update();
}

QPointF ZVCropTextView::toBox(QPointF widgetPoint) const {
    const QRectF frame = cb::frameOf(clipRect_);
    // Goes to the parent's coordinates first, as the frame and its centre are given there, and
    // then undoes the turn made in placeFrame.
    QPointF p = widgetPoint + QPointF(pos());
    if (angle_ != 0) {
        QTransform t;
        t.translate(frame.center().x(), frame.center().y());
        t.rotate(-angle_);
        t.translate(-frame.center().x(), -frame.center().y());
        p = t.map(p);
    }
    return p - frame.topLeft();
}

void ZVCropTextView::setTextModel(const std::shared_ptr<ZVSubtitleTextModel>& piece) {
    // A null piece is stored too, but the box goes on showing what it had.
    textModel_ = piece;
    if (!piece) {
        return;
    }
    // Stays on until the last setter has run, so that text and font reports caused by them are not
    // passed on as edits.
    applyingPiece_ = true;
    editabled_ = piece->editable();
    const double shown = ZVCaptionFontScale::shown(piece->fontSize(), pictureHeight_);
    // A piece without a usable size is shown at 1 point, and keptFontSize_ gets the value matching
    // that point.
    const bool sized = piece->fontSize() > 0 && shown > 0;
    keptFontSize_ = sized ? piece->fontSize() : ZVCaptionFontScale::kept(1, pictureHeight_);
    QFont font(piece->fontName());
    font.setPointSizeF(sized ? shown : 1);
    richTextView_->setFont(font);
    richTextView_->setContentText(piece->textContent());
    richTextView_->setFontColor(piece->textColor());
    richTextView_->setIsBold(piece->bold());
    richTextView_->setItalic(piece->italic() ? double(0.3f) : 0);
    richTextView_->setIsUnderLine(piece->underline());
    richTextView_->setTextAlignment(piece->textAlignment());
    // The fraction is dropped, so 2.7 becomes 2. Infinite and NaN widths become 0, because
    // converting them to an integer is undefined.
    richTextView_->setBorderWidth(qint64(std::isfinite(piece->strokeWidth()) ? std::trunc(piece->strokeWidth()) : 0));
    richTextView_->setBorderColor(piece->borderColor());
    richTextView_->setHasShadow(piece->shadow());
    richTextView_->setShadowColor(piece->shadowColor());
    richTextView_->setTextAlpha(piece->alpha());
    angle_ = piece->angle();
    applyingPiece_ = false;
    placeFrame();
}

void ZVCropTextView::setFontSizes(double kept, double shown) {
    // Stored before the font changes, so a delegate called from setFont already reads the matching
    // keptFontSize().
    keptFontSize_ = kept;
    QFont font = richTextView_->font();
    font.setPointSizeF(shown);
    richTextView_->setFont(font);
}

void ZVCropTextView::setEditabled(bool on) {
    editabled_ = on;
    update();
}

void ZVCropTextView::setAngle(double degrees) {
    angle_ = degrees;
    placeFrame();
}

double ZVCropTextView::heightPercentage() const {
    return richTextView_ ? richTextView_->heightPercentage() : 1;
}

// ---- drawing ----

void ZVCropTextView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = cb::frameOf(clipRect_);
    // Moves the origin to the frame's centre, turns there and steps back by half the size; from
    // then on (0, 0) is the frame's top left corner, turned or not.
    p.translate(frame.center() - QPointF(pos()));
    p.rotate(angle_);
    p.translate(-frame.width() / 2, -frame.height() / 2);
    if (angle_ != 0) {
        p.save();
        p.translate(cb::kInset, cb::kInset);
        // The hidden text view does not paint for a turned box, so its opacity has to be applied
        // here.
        p.setOpacity(richTextView_->textAlpha());
        richTextView_->drawText(p);
        p.restore();
    }
    if (editabled_) {
        cb::drawHandles(p, frame.size(), {5, 2});
    }
}

// ---- mouse ----

bool ZVCropTextView::press(QMouseEvent* e, QPointF boxPoint) {
    if (!parentWidget()) {
        return false;
    }
    // Comes before the selection check, so a delegate that selects the box during this call lets
    // the same press begin a drag.
    if (delegate_) {
        delegate_->cropTextViewMouseDown(this, e);
    }
    if (!editabled_) {
        return true;
    }
    // A press on a selected box lets text and font reports through again, whatever the owner had
    // set.
    isNotSendDelegate_ = false;
    startPoint_ = parentWidget()->mapFromGlobal(e->globalPosition());
    originRect_ = clipRect_;
    // A turned box only moves; its handles are not where the upright ones would be.
    touchPositon_ = angle_ != 0 ? cb::ZoneMove : cb::zoneAt(boxPoint, cb::frameOf(clipRect_).size());
    return true;
}

void ZVCropTextView::drag(QPointF parentPoint) {
    if (!parentWidget() || !editabled_ || touchPositon_ == cb::ZoneNone) {
        return;
    }
    const QPointF d = parentPoint - startPoint_;
    // Moves are left to the switch below in both modes.
    if (fitsTextToBox_ && touchPositon_ != cb::ZoneMove) {
        const QRectF pulled = cb::lockedResize(touchPositon_, originRect_, startPoint_, parentPoint, kMinHeight);
        clipRect_ = pulled; // the text's new size is placed about this centre
        const double kept = fittedFontSize(pulled.size());
        setFontSizes(kept, ZVCaptionFontScale::shown(kept, pictureHeight_));
        const QSizeF text(richTextView_->textSize());
        // The text seldom fills the pulled rectangle exactly, so the box shrinks to it about the
        // same centre: text of 280 × 80 in a pull of 300 × 90 leaves 10 at each side and 5 above
        // and below.
        clipRect_ = QRectF(pulled.center() - QPointF(text.width() / 2, text.height() / 2), text);
        placeFrame();
        return;
    }
    const double h0 = originRect_.height();
    double h = h0;
    switch (touchPositon_) {
    case cb::ZoneMove:
        setClipRect(cb::moved(originRect_, d, QSizeF(parentWidget()->size())));
        return;
    case cb::ZoneBottomLeft:
    case cb::ZoneLeft:
    case cb::ZoneTopLeft:
        // Left and right handles, corners included, turn sideways motion into height: pulling a
        // left one 10 points outwards makes the text 10 points higher. Vertical motion counts only
        // for the top and bottom handles.
        h = h0 - d.x();
        break;
    case cb::ZoneTop:
        h = h0 - d.y();
        break;
    case cb::ZoneTopRight:
    case cb::ZoneRight:
    case cb::ZoneBottomRight:
        h = h0 + d.x();
        break;
    case cb::ZoneBottom:
        h = h0 + d.y();
        break;
    default:
        return;
    }
    h = std::max(h, kMinHeight);
    const double hp = heightPercentage();
    // heightPercentage() is the text height in font sizes, so a height of 120 at 1.5 gives 80
    // points. The fallback avoids a division by zero, and the font stays at 1 point or more.
    const double shown = std::max(1.0, h / (hp > 0 ? hp : 1));
    // clipRect_ is not written on this path; the box follows when the text view reports its new
    // frame.
    setFontSizes(ZVCaptionFontScale::kept(shown, pictureHeight_), shown);
}

double ZVCropTextView::fittedFontSize(QSizeF room) const {
    // Measures at the size shown on screen, because room is in screen points while the count runs
    // over the piece's own sizes.
    auto textAt = [&](double kept) {
        return richTextView_->textSizeAt(ZVCaptionFontScale::shown(kept, pictureHeight_));
    };
    auto fits = [&](double size) {
        const QSize t = textAt(size);
        return t.width() <= room.width() && t.height() <= room.height();
    };
    // The text's box grows about in step with the font, so the count from 17 starts near its end.
    const QSize start = textAt(kFitStartSize);
    double s = kFitStartSize;
    if (start.width() > 0 && start.height() > 0) {
        // The tighter side decides: if 17 takes 100 × 25 and the room is 340 × 100, the scale is
        // 3.4 and the search starts at 57.
        const double scale = std::min(room.width() / start.width(), room.height() / start.height());
        s = std::clamp(std::floor(kFitStartSize * scale), 1.0, kFitMaxSize);
    }
    // The estimate can be off either way, as text does not grow exactly in step with its font.
    // Counting up stops before the first size that does not fit; counting down stops at 1 even if
    // that is still too large.
    if (fits(s)) {
        while (s < kFitMaxSize && fits(s + 1)) {
            ++s;
        }
    } else {
        while (s > 1 && !fits(s)) {
            --s;
        }
    }
    return s;
}

void ZVCropTextView::release(QMouseEvent*) {
    if (!editabled_) {
        return;
    }
    if (delegate_) {
        // A press that moved nothing leaves the piece where it is.
        if (clipRect_ != originRect_) {
            delegate_->cropTextViewClipRectChanged(this, clipRect_);
        }
        // Sent after a plain click as well, so it does not by itself mean that something changed.
        delegate_->cropTextViewEditEnded(this);
    }
}

void ZVCropTextView::mousePressEvent(QMouseEvent* e) {
    const QPointF b = toBox(e->position());
    const QRectF frame(QPointF(), cb::frameOf(clipRect_).size());
    if (angle_ != 0 && !frame.contains(b)) {
        e->ignore(); // outside the turned box: the overlay beneath may pick another
        return;
    }
    press(e, b);
}

void ZVCropTextView::mouseMoveEvent(QMouseEvent* e) {
    if (parentWidget()) {
        drag(parentWidget()->mapFromGlobal(e->globalPosition()));
    }
}

void ZVCropTextView::mouseReleaseEvent(QMouseEvent* e) {
    release(e);
}

void ZVCropTextView::mouseDoubleClickEvent(QMouseEvent* e) {
    // The text is edited upright; ending the edit turns it back.
    const QPointF b = toBox(e->position());
    // The click was mapped with the old angle just above; after setAngle the same widget point
    // would map to another place in the box.
    if (editabled_ && angle_ != 0) {
        setAngle(0);
    }
    richTextView_->setFocus(Qt::MouseFocusReason);
    // The text view's corner lies one inset inside the frame, hence the shift. sendEvent delivers
    // at once, so both events can live on the stack.
    QMouseEvent inText(QEvent::MouseButtonDblClick, b - QPointF(cb::kInset, cb::kInset), e->globalPosition(),
                       e->button(), e->buttons(), e->modifiers());
    QCoreApplication::sendEvent(richTextView_, &inText);
    // This widget took the real press and will get its release, so the text view needs one of its
    // own to finish the click.
    QMouseEvent up(QEvent::MouseButtonRelease, b - QPointF(cb::kInset, cb::kInset), e->globalPosition(), e->button(),
                   Qt::NoButton, e->modifiers());
    QCoreApplication::sendEvent(richTextView_, &up);
}

bool ZVCropTextView::eventFilter(QObject* watched, QEvent* event) {
    // While the text is being edited the mouse belongs to the text view, and the box neither moves
    // nor resizes.
    if (watched == richTextView_ && !richTextView_->editing()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            // The point goes from the text view to this widget and on to the frame, since zones
            // are measured from the frame's corner.
            press(e, toBox(richTextView_->mapToParent(e->position())));
            break;
        }
        case QEvent::MouseMove:
            if (parentWidget()) {
                drag(parentWidget()->mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition()));
            }
            break;
        case QEvent::MouseButtonRelease:
            release(static_cast<QMouseEvent*>(event));
            break;
        case QEvent::MouseButtonDblClick:
            if (editabled_ && angle_ != 0) {
                setAngle(0);
            }
            break;
        default:
            break;
        }
    }
    // The base filter returns false, so the text view still receives the events handled above.
    return QWidget::eventFilter(watched, event);
}

// ---- reports from the text ----

void ZVCropTextView::richTextViewFrameChanged(ZVRichTextView*, const QRect& f) {
    // Only the size of the reported frame is used: with the centre at (100, 50), a 60 × 20 text
    // puts the box at (70, 40).
    const QPointF c = clipRect_.center();
    clipRect_ = QRectF(c - QPointF(f.width() / 2.0, f.height() / 2.0), QSizeF(f.size()));
    placeFrame();
    // Neither flag holds this report back, so a change of size while a piece is applied reaches
    // the delegate too.
    if (delegate_) {
        delegate_->cropTextViewClipRectChanged(this, clipRect_);
    }
}

void ZVCropTextView::richTextViewContentTextChanged(ZVRichTextView*, const QString& text) {
    // The owner mutes reports with one flag and setTextModel with the other; either is enough.
    if (!isNotSendDelegate_ && !applyingPiece_ && delegate_) {
        delegate_->cropTextViewContentTextChanged(this, text);
    }
}

void ZVCropTextView::richTextViewFontChanged(ZVRichTextView*, const QFont& font) {
    if (!isNotSendDelegate_ && !applyingPiece_ && delegate_) {
        delegate_->cropTextViewFontChanged(this, font);
    }
}

void ZVCropTextView::richTextViewEndEdit(ZVRichTextView*) {
    // A double-click set the angle to 0 for editing; the piece still holds the real one.
    if (textModel_) {
        setAngle(textModel_->angle());
    }
    if (delegate_) {
        delegate_->cropTextViewEditEnded(this);
    }
}
