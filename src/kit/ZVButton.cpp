/*
 * Turns pointer events and setter calls into a button state, and that state into painted pixels.
 * The pointer handlers go through setButtonState, which drops an unchanged state, to
 * updateButtonApperaceWithState, which copies one entry of s_ into the layer fields, the title
 * colour and the picture. paintEvent reads those copies, so editing a style entry alone changes
 * nothing on screen. Both constructors run commonInitialize before anything that reads the styles.
 */
#include "kit/ZVButton.h"

#include "kit/ZVTextMeasure.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

ZVButton::ZVButton(QWidget* parent) : QAbstractButton(parent) {
    commonInitialize();
}

ZVButton::ZVButton(const QString& title, QWidget* parent) : QAbstractButton(parent) {
    commonInitialize();
    setTitle(title);
}

// Fills only what is still unset, meaning a border width of 0 or an invalid colour. Radius and
// picture get no default, so corners start square and no picture is drawn.
void ZVButton::commonInitialize() {
    const double widths[4] = {1, 1, 1, 2};
    const QRgb borders[4] = {0xC4C5CC, 0xC4C5CC, 0xC4C5CC, 0x6482FA};
    const QRgb titles[4] = {0x616266, 0x616266, 0x616266, 0x5574F2};
    const QRgb backgrounds[4] = {0xF2F3FA, 0xF2F3FA, 0xE8E9EB, 0xE0E7FF};
    for (int i = 0; i < 4; ++i) {
        if (s_[i].borderWidth == 0) {
            s_[i].borderWidth = widths[i];
        }
        if (!s_[i].borderColor.isValid()) {
            s_[i].borderColor = QColor(borders[i]);
        }
        if (!s_[i].titleColor.isValid()) {
            s_[i].titleColor = QColor(titles[i]);
        }
        if (!s_[i].background.isValid()) {
            s_[i].background = QColor(backgrounds[i]);
        }
    }
    QAbstractButton::setFont(ZVTextMeasure::systemFont(13));
    // Applies the look for the first time, so it has to follow the filling of s_.
    setCanSelected(true);
    // Clicks do not take the keyboard focus from a field being edited; Tab still reaches the button.
    setFocusPolicy(Qt::TabFocus);
    setFontColor(s_[0].titleColor);
}

void ZVButton::setCanSelected(bool can) {
    canSelected_ = can;
    updateButtonApperaceWithState(buttonState_);
}

void ZVButton::setHasBorder(bool has) {
    hasBorder_ = has;
    updateButtonApperaceWithState(buttonState_);
}

void ZVButton::setButtonState(unsigned state) {
    // Re-entering the current state applies nothing, even if its style was edited since;
    // setHasBorder re-applies the look without a state change.
    if (state == buttonState_) {
        return;
    }
    buttonState_ = state;
    selected_ = state == ButtonStateSelected;
    updateButtonApperaceWithState(state);
}

void ZVButton::updateButtonApperaceWithState(unsigned state) {
    // s_ has four entries, so a state above 3 must not index it; the previous look then stays.
    if (state > ButtonStateSelected) {
        return;
    }
    ++lookApplications_;
    const Style& s = s_[state];
    // A state without a picture keeps the one shown before: with only the normal picture set,
    // hovering still shows it.
    if (!s.image.isNull()) {
        defaultImage_ = s.image;
    }
    setFontColor(s.titleColor);
    layerRadius_ = s.radius;
    if (hasBorder_) {
        layerBorderWidth_ = s.borderWidth;
        layerBorderColor_ = s.borderColor;
    } else {
        layerBorderWidth_ = 0;
        layerBorderColor_ = Qt::transparent;
    }
    layerBackground_ = s.background;
    update();
}

void ZVButton::setTitle(const QString& title) {
    setText(title);
    setFontColor(s_[0].titleColor);
    updateGeometry();
}

void ZVButton::setTitleKey(const QString& key) {
    titleKey_.set(this, key, [this](const QString& text) { setTitle(text); });
}

void ZVButton::setFont(const QFont& font) {
    QAbstractButton::setFont(font);
    setFontColor(s_[0].titleColor);
    updateGeometry();
}

void ZVButton::setFontColor(const QColor& color) {
    if (titleColor_ != color) {
        titleColor_ = color;
        update();
    }
}

void ZVButton::setAlignment(int alignment) {
    alignment_ = alignment;
    update();
}

QSize ZVButton::sizeHint() const {
    const QFontMetricsF fm(font());
    // A title 50 wide with a picture 16 wide gives 50 + 24 + 16 + 4 = 94.
    double w = fm.horizontalAdvance(text()) + 24;
    if (!defaultImage_.isNull()) {
        w += defaultImage_.deviceIndependentSize().width() + 4;
    }
    return QSize(int(std::ceil(w)), int(std::ceil(fm.height())) + 12);
}

bool ZVButton::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange) {
        updateButtonApperaceWithState(buttonState_);
    }
    return QAbstractButton::event(event);
}

void ZVButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    mouseEntered();
}

void ZVButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    mouseExited();
}

void ZVButton::mouseEntered() {
    hover_ = true;
    if (!selected_) {
        setButtonState(ButtonStateHover);
    }
}

void ZVButton::mouseExited() {
    hover_ = false;
    if (!selected_) {
        setButtonState(ButtonStateNormal);
    }
}

void ZVButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        mouseUp_ = false;
        if (isEnabled() && !selected_) {
            setButtonState(ButtonStateHighlight);
        }
    }
    QAbstractButton::mousePressEvent(event);
}

void ZVButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        mouseUp_ = true;
        // The state is reset before the base handler runs, because that handler emits clicked(): a
        // slot that sets ButtonStateSelected is then not overwritten by this reset.
        if (isEnabled() && !selected_) {
            setButtonState(ButtonStateNormal);
        }
    }
    QAbstractButton::mouseReleaseEvent(event);
}

void ZVButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) {
        painter.setOpacity(0.5);
    }
    const QRectF bounds(rect());
    // Limits the radius to half the shorter side: on an 80 by 24 button a radius of 20 is drawn as
    // 12.
    const double r = std::clamp(layerRadius_, 0.0, std::min(bounds.width(), bounds.height()) / 2);
    if (layerBackground_.isValid()) {
        QPainterPath path;
        path.addRoundedRect(bounds, r, r);
        painter.fillPath(path, layerBackground_);
    }
    if (layerBorderWidth_ > 0 && layerBorderColor_.isValid() && layerBorderColor_.alpha() > 0) {
        // A stroke is centred on its path, so rectangle and radius shrink by half the width to
        // keep the border inside the button: width 2 and radius 12 give an inset of 1 and a radius
        // of 11.
        const double w = layerBorderWidth_;
        painter.setPen(QPen(layerBorderColor_, w));
        painter.setBrush(Qt::NoBrush);
        const double inner = std::max(0.0, r - w / 2);
        painter.drawRoundedRect(bounds.adjusted(w / 2, w / 2, -w / 2, -w / 2), inner, inner);
    }

    // Picture, then title, as one group placed by the alignment.
    const QFontMetricsF fm(font());
    const double tw = text().isEmpty() ? 0 : fm.horizontalAdvance(text());
    QSizeF imageSize;
    if (!defaultImage_.isNull()) {
        imageSize = defaultImage_.deviceIndependentSize();
        // Pictures are shrunk to fit but not enlarged: 32 by 32 in a button 24 high becomes 20 by
        // 20.
        if (imageSize.height() > bounds.height() - 4 && imageSize.height() > 0) {
            imageSize.scale(imageSize.width(), bounds.height() - 4, Qt::KeepAspectRatio);
        }
    }
    const double gap = (!imageSize.isEmpty() && tw > 0) ? 4 : 0;
    // In a button 100 wide, a picture 16 wide and a title 40 wide make a group of 60, which starts
    // at 20 when centred, at 8 on the left and at 32 on the right.
    const double groupWidth = imageSize.width() + gap + tw;
    double x = (bounds.width() - groupWidth) / 2;
    if (alignment_ == 0) {
        x = 8;
    } else if (alignment_ == 1) {
        x = bounds.width() - 8 - groupWidth;
    }
    // A group wider than the button starts at 2, so the overflow is taken from the title's end.
    x = std::max(x, 2.0);
    if (!imageSize.isEmpty()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(QRectF(QPointF(x, (bounds.height() - imageSize.height()) / 2), imageSize), defaultImage_,
                           QRectF(defaultImage_.rect()));
        x += imageSize.width() + gap;
    }
    if (tw > 0) {
        painter.setFont(font());
        painter.setPen(titleColor_);
        const QRectF textRect(x, 0, std::min(tw, bounds.width() - x), bounds.height());
        // The extra half pixel keeps rounding from eliding a title that just fits.
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         fm.elidedText(text(), Qt::ElideRight, textRect.width() + 0.5));
    }
    if (hasFocus()) {
        // A thin focus ring for keyboard users.
        painter.setOpacity(1);
        painter.setPen(QPen(QColor(100, 130, 250, 200), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(bounds.adjusted(1, 1, -1, -1), std::max(0.0, r - 1), std::max(0.0, r - 1));
    }
}
