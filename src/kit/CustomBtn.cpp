/*
 * Draws a button entirely from its stored properties and turns a left press and release into an
 * action and a signal. Most appearance setters compare before storing and ask for a redraw only
 * when the value differs. A paint pass first resolves those properties into one Look, with the
 * pressed values laid over the normal ones, then fills the background outline and lays out the
 * title line by line. The mouse handlers only flip the pressed state, which selects the Look, and
 * on a release inside run the action before the signal.
 */
#include "kit/CustomBtn.h"

#include "kit/ZVTextMeasure.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// Stores the value and returns true only if it differs from the old one; the setters use the
// result to decide whether a redraw is due.
template <typename T> bool changeValue(T& slot, const T& value) {
    if (slot == value) {
        return false;
    }
    slot = value;
    return true;
}

// Pixmaps are compared by cache key, not by pixels: a copy of the same pixmap counts as unchanged,
// while the same picture loaded a second time counts as a change and costs one redraw.
bool changeImage(QPixmap& slot, const QPixmap& value) {
    if (slot.cacheKey() == value.cacheKey()) {
        return false;
    }
    slot = value;
    return true;
}

// QString treats a null and an empty string as equal, but here they draw differently: null falls
// back to a default title and empty draws none. The extra isNull() test makes a switch between the
// two count as a change.
bool changeTitle(QString& slot, const QString& value) {
    if (slot == value && slot.isNull() == value.isNull()) {
        return false;
    }
    slot = value;
    return true;
}

} // namespace

CustomBtn::CustomBtn(QWidget* parent) : QWidget(parent) {
    // Without the hover attribute Qt does not repaint the button merely because the pointer enters
    // or leaves; no part of the Look depends on hover.
    setAttribute(Qt::WA_Hover, false);
}

void CustomBtn::setNeedsDisplay() {
    // Only a button on screen (in a view) is redrawn.
    if (parentWidget() || isWindow()) {
        // Counts requests, not paints: Qt may merge several update() calls into one paint event.
        ++displayRequests_;
        update();
    }
}

void CustomBtn::setMouseDown(bool down) {
    if (changeValue(mouseDown_, down)) {
        setNeedsDisplay();
    }
}

// Overwrites the title colour and the underline style, so custom values for either must be set
// after this call. Both go through their setters: a fresh button that is highlighted asks for two
// redraws, and highlighting it again asks for none.
void CustomBtn::setIsHighlighted(bool highlighted) {
    isHighlighted_ = highlighted;
    if (highlighted) {
        setTitleColor(QColor(40, 135, 255));
        setTextUnderLineStyle(1);
    } else {
        setTitleColor(QColor(197, 197, 197));
        setTextUnderLineStyle(0);
    }
}

void CustomBtn::setRadius(double radius) {
    if (changeValue(radius_, radius)) {
        setNeedsDisplay();
    }
}

void CustomBtn::setRectCorners(int corners) {
    if (changeValue(rectCorners_, corners)) {
        setNeedsDisplay();
    }
}

void CustomBtn::setTitle(const QString& title) {
    if (changeTitle(title_, title)) {
        setNeedsDisplay();
    }
}

void CustomBtn::setTitleKey(const QString& key) {
    // The text goes through setTitle, so a translation equal to the current title causes no
    // redraw.
    titleKey_.set(this, key, [this](const QString& text) { setTitle(text); });
}

void CustomBtn::setSelectedTitle(const QString& title) {
    if (changeTitle(selectedTitle_, title)) {
        setNeedsDisplay();
    }
}

void CustomBtn::setTextAlignment(int alignment) {
    if (changeValue(textAlignment_, alignment)) {
        setNeedsDisplay();
    }
}

void CustomBtn::setTextUnderLineStyle(int style) {
    if (changeValue(textUnderLineStyle_, style)) {
        setNeedsDisplay();
    }
}

void CustomBtn::setTitleColor(const QColor& color) {
    if (changeValue(titleColor_, color)) {
        setNeedsDisplay();
    }
}

void CustomBtn::setSelectedTitleColor(const QColor& color) {
    if (changeValue(selectedTitleColor_, color)) {
        setNeedsDisplay();
    }
}

void CustomBtn::setFont(const QFont& font) {
    // Wrapped in an optional to compare with a slot that may be unset: the first font given counts
    // as a change, even if it looks like the default.
    if (changeValue(font_, std::optional<QFont>(font))) {
        setNeedsDisplay();
    }
}

void CustomBtn::setSelectedFont(const QFont& font) {
    if (changeValue(selectedFont_, std::optional<QFont>(font))) {
        setNeedsDisplay();
    }
}

void CustomBtn::setBackgroundImage(const QPixmap& image) {
    if (changeImage(backgroundImage_, image)) {
        setNeedsDisplay();
    }
}

void CustomBtn::setSelectedBackgroundImage(const QPixmap& image) {
    if (changeImage(selectedBackgroundImage_, image)) {
        setNeedsDisplay();
    }
}

void CustomBtn::setBackgroundColor(const QColor& color) {
    if (changeValue(backgroundColor_, color)) {
        setNeedsDisplay();
    }
}

void CustomBtn::setSelectedBackgroundColor(const QColor& color) {
    if (changeValue(selectedBackgroundColor_, color)) {
        setNeedsDisplay();
    }
}

// Resolves each property by itself, so a pressed button given only a selected title colour changes
// its colour and keeps its normal title, font and background. An empty but non-null selected title
// counts as given and makes the title vanish while pressed.
CustomBtn::Look CustomBtn::currentLook() const {
    Look look;
    if (mouseDown_) {
        look.title = !selectedTitle_.isNull() ? selectedTitle_ : title_;
        const auto font = selectedFont_ ? selectedFont_ : font_;
        look.font = font ? *font : QFont();
        look.titleColor = selectedTitleColor_.isValid() ? selectedTitleColor_ : titleColor_;
        look.background = selectedBackgroundColor_.isValid() ? selectedBackgroundColor_ : backgroundColor_;
        look.backgroundImage = !selectedBackgroundImage_.isNull() ? selectedBackgroundImage_ : backgroundImage_;
        // With neither font set, the pressed state needs the same 17 system font as the normal
        // state, or the title would change size on a press.
        if (!(selectedFont_ || font_)) {
            look.font = ZVTextMeasure::systemFont(17);
        }
    } else {
        look.title = title_;
        look.font = font_ ? *font_ : ZVTextMeasure::systemFont(17);
        look.titleColor = titleColor_;
        look.background = backgroundColor_;
        look.backgroundImage = backgroundImage_;
    }
    if (look.title.isNull()) {
        look.title = QStringLiteral("按钮");
    }
    if (!look.titleColor.isValid()) {
        look.titleColor = Qt::black;
    }
    return look;
}

// Places the title block, centred vertically in every case. In bounds of 100 by 30 a title of 40
// by 16 gets y = 7, and x = 0, 30 or 60 for left, centre and right.
QRectF CustomBtn::titleRect(const QSizeF& bounds, const QSizeF& titleSize, int textAlignment) {
    double x = bounds.width() - titleSize.width();
    if (textAlignment == 0) {
        x = 0;
    } else if (textAlignment == 1) {
        x = (bounds.width() - titleSize.width()) / 2;
    }
    return QRectF(x, (bounds.height() - titleSize.height()) / 2, titleSize.width(), titleSize.height());
}

QPainterPath CustomBtn::backgroundPath(const QRectF& r, int corners, double radius) {
    QPainterPath path;
    if (corners == 0) {
        path.addRect(r);
        return path;
    }
    const double maxR = std::min(r.width(), r.height()) / 2;
    // A radius over half the shorter side would make neighbouring arcs overlap. At 80 by 24 the
    // limit is 12, so a radius of 20 is drawn as 12, and a negative one as 0.
    const double rr = std::clamp(radius, 0.0, maxR);
    if (corners == -1) {
        path.addRoundedRect(r, rr, rr);
        return path;
    }
    // Corners whose bit is not set get a radius of 0 and stay square. A value of 5 is TopLeft plus
    // BottomLeft and rounds the left side only.
    const double tl = (corners & TopLeft) ? rr : 0;
    const double tr = (corners & TopRight) ? rr : 0;
    const double bl = (corners & BottomLeft) ? rr : 0;
    const double br = (corners & BottomRight) ? rr : 0;
    path.moveTo(r.left() + tl, r.top());
    path.lineTo(r.right() - tr, r.top());
    if (tr > 0) {
        // The outline runs clockwise from the top left. Qt measures arc angles counter-clockwise
        // from three o'clock, so each corner sweeps -90 degrees: this one starts at 90, the top of
        // its circle, and ends at 0, the right side. The box is twice the radius because it holds
        // the full circle.
        path.arcTo(QRectF(r.right() - 2 * tr, r.top(), 2 * tr, 2 * tr), 90, -90);
    }
    path.lineTo(r.right(), r.bottom() - br);
    if (br > 0) {
        path.arcTo(QRectF(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
    }
    path.lineTo(r.left() + bl, r.bottom());
    if (bl > 0) {
        path.arcTo(QRectF(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    }
    path.lineTo(r.left(), r.top() + tl);
    if (tl > 0) {
        path.arcTo(QRectF(r.left(), r.top(), 2 * tl, 2 * tl), 180, -90);
    }
    path.closeSubpath();
    return path;
}

void CustomBtn::paintEvent(QPaintEvent*) {
    const Look look = currentLook();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());

    QBrush brush;
    // An image wins over a colour. A pressed button with a normal image and only a selected
    // background colour therefore still shows the image.
    if (!look.backgroundImage.isNull()) {
        brush = QBrush(look.backgroundImage); // tiled
    } else if (look.background.isValid()) {
        brush = QBrush(look.background);
    }
    if (brush.style() != Qt::NoBrush) {
        painter.fillPath(backgroundPath(bounds, rectCorners_, radius_), brush);
    }

    if (look.title.isEmpty()) {
        return;
    }
    // The title wrapped at the bounds' width; its size places it.
    QTextLayout layout(look.title, look.font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double th = 0;
    double tw = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        // Keeps the line width positive even when the button has no width.
        line.setLineWidth(std::max(1.0, bounds.width()));
        // Lines are stacked at x = 0 with th as the running height; the horizontal alignment is
        // added only when drawing, once the widest line is known.
        line.setPosition(QPointF(0, th));
        th += line.height();
        tw = std::max(tw, line.naturalTextWidth());
    }
    layout.endLayout();
    const QRectF place = titleRect(bounds.size(), QSizeF(tw, th), textAlignment_);

    painter.setPen(look.titleColor);
    const QFontMetricsF fm(look.font);
    const double lineWidth = std::max(1.0, fm.lineWidth());
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        // Each line aligned within the title's block, as the paragraph alignment of the block does.
        double dx = place.x();
        if (textAlignment_ == 1) {
            dx += (tw - line.naturalTextWidth()) / 2;
        } else if (textAlignment_ != 0) {
            dx += tw - line.naturalTextWidth();
        }
        line.draw(&painter, QPointF(dx, place.y()));
        // The line's own y is its offset within the layout. Draw adds it by itself, but the rules
        // below need it added here.
        const double baseline = place.y() + line.y() + line.ascent();
        const double x0 = dx;
        const double x1 = dx + line.naturalTextWidth();
        auto rule = [&](double y) { painter.fillRect(QRectF(x0, y, x1 - x0, lineWidth), look.titleColor); };
        switch (textUnderLineStyle_) {
        case 1:
            rule(baseline + fm.underlinePos());
            break;
        case 2:
            // The two rules straddle the single position. With a thickness of 1 they start at -1
            // and +1.5 from it, leaving a gap of 1.5 between them.
            rule(baseline + fm.underlinePos() - lineWidth);
            rule(baseline + fm.underlinePos() + lineWidth * 1.5);
            break;
        case 3:
            // Qt gives the strikeout position as a distance above the baseline, so it is
            // subtracted, while the underline position lies below and is added.
            rule(baseline - fm.strikeOutPos());
            break;
        case 4:
            rule(baseline - fm.strikeOutPos() - lineWidth);
            rule(baseline - fm.strikeOutPos() + lineWidth * 1.5);
            break;
        default:
            break;
        }
    }
}

void CustomBtn::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    if (isHandCursor_) {
        setCursor(Qt::PointingHandCursor);
    }
}

void CustomBtn::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (isHandCursor_) {
        setCursor(Qt::ArrowCursor);
    }
}

void CustomBtn::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        // Ignoring the event lets other buttons, such as a right click, pass on to the parent
        // widget.
        event->ignore();
        return;
    }
    event->accept();
    if (rect().contains(event->position().toPoint())) {
        setMouseDown(true);
    }
}

// Qt keeps sending the mouse to the widget that took the press, so a release outside also arrives
// here: it ends the pressed look but sends no action.
void CustomBtn::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    if (mouseDown_) {
        // The pressed state is cleared before the action runs, so the action sees a button already
        // at rest, and nothing has to be reset if it deletes the button.
        setMouseDown(false);
        if (rect().contains(event->position().toPoint())) {
            // The action may delete the button (a strip rebuilt by the click): nothing of it after that.
            QPointer<CustomBtn> self(this);
            if (action_) {
                action_(this);
            }
            if (self) {
                emit clicked(this);
            }
        }
    }
}
