/*
 * Paints an image and text button whose look follows four states: enabled, hovered, pressed and
 * selected. Enter and leave drive the hover state and arm or disarm the release, and the press and
 * release handlers change the pressed state. While a mouse button is held, hover is worked out
 * from move events and fed through the same enter and leave handlers. A plain view with a
 * background, a picture and a border is painted here too, without any of that state.
 */
#include "kit/HWNButton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

HWNButton::HWNButton(QWidget* parent) : QAbstractButton(parent) {
    setMouseTracking(true);
}

void HWNButton::setSelected(bool s) {
    selected_ = s;
    update();
}

void HWNButton::setContentTitle(const QString& title) {
    contentTitle_ = title;
    setText(QString()); // the button draws its title itself
    update();
}

void HWNButton::setEnabled(bool e) {
    QAbstractButton::setEnabled(e);
    update();
}

// The order of tests sets the priority: disabled, then hover, then selected, then normal. A
// selected button under the pointer therefore shows its hover or pressed image, and the selected
// one returns when the pointer leaves.
QPixmap HWNButton::stateImage(const QPixmap& on, const QPixmap& down, const QPixmap& normal, const QPixmap& disabled,
                              const QPixmap& sel) const {
    if (!isEnabled()) {
        return disabled;
    }
    if (isUp_) {
        return isDown_ ? down : on;
    }
    if (selected_) {
        return sel;
    }
    return isDown_ ? down : normal;
}

// A state without an icon falls back to the selected or normal one, then to the normal one.
// Backgrounds have no such fallback: a null image there makes the paint pass use the fill colour.
QPixmap HWNButton::currentIcon() const {
    QPixmap icon = stateImage(onImage, downImage, normalImage, disAbleImage, selectedImage);
    if (icon.isNull()) {
        icon = selected_ ? selectedImage : normalImage;
    }
    if (icon.isNull()) {
        icon = normalImage;
    }
    return icon;
}

QPixmap HWNButton::currentBackgroundImage() const {
    return stateImage(onBackgroundImage, downBackgroundImage, normalBackgroundImage, disAbleBackgroundImage,
                      selectedBackgroundImage);
}

QColor HWNButton::currentTitleColor() const {
    if (!isEnabled()) {
        return QColor(173, 173, 173);
    }
    return contentColor.isValid() ? contentColor : QColor(Qt::white);
}

// The title is centred vertically, and its x depends on what shares the row. At width 100 with a
// 16 wide icon, a 40 wide title and a gap of 4, the total is 60 and the default position gives 20
// + 16 + 4 = 40. The titlePosition insets count only when there is neither an icon nor a gap.
QRectF HWNButton::titleRect(const QSizeF& textSize, double iconWidth) const {
    const double W = width(), H = height();
    const double w = textSize.width(), h = textSize.height();
    double x = 0;
    const double y = (H - h) / 2;
    const float L = leftIconWidth;
    if (iconWidth > 0 || L != 0) {
        float c = static_cast<float>(iconWidth) + static_cast<float>(w);
        if (L > 0) {
            c += L;
        }
        if (contentImagePosition == 1) {
            x = iconWidth;
        } else if (contentImagePosition == 2) {
            x = (W - c) / 2;
        } else {
            x = (W - c) / 2 + iconWidth + L;
        }
    } else if (titlePosition) {
        if (titlePosition->left != 0) {
            x += titlePosition->left;
        }
        if (titlePosition->right != 0) {
            // A right inset is measured from the button's right edge: at width 100, a 40 wide
            // title with a right inset of 10 and no left one starts at 50.
            x += W - w - titlePosition->right;
        }
    } else {
        x = (W - w) / 2;
    }
    return QRectF(x, y, w, h);
}

// By default icon and title are centred as one group. With no title the width passed in is 0, so a
// 16 wide icon in a button 100 wide starts at 42.
QRectF HWNButton::iconRect(const QSizeF& iconSize, double titleWidth) const {
    const double W = width(), H = height();
    const double I = iconSize.width();
    double x;
    if (contentImagePosition == 1) {
        x = 0;
    } else if (contentImagePosition == 2) {
        x = static_cast<float>(W) - static_cast<float>(I);
    } else {
        x = (W - (titleWidth + I)) / 2;
    }
    return QRectF(x, (H - iconSize.height()) / 2, I, iconSize.height());
}

void HWNButton::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    if (cornerRadius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(bounds, cornerRadius, cornerRadius);
        p.setClipPath(clip);
    }

    const QPixmap icon = currentIcon();
    // The logical size, not the pixel count: a 32 pixel image with a device pixel ratio of 2 takes
    // up 16.
    const QSizeF iconSize = icon.isNull() ? QSizeF() : icon.deviceIndependentSize();

    const QRectF dirty = event->rect();
    const QPixmap bgImage = currentBackgroundImage();
    if (!bgImage.isNull()) {
        p.drawPixmap(dirty, bgImage, bgImage.rect());
    } else {
        const QColor fill = isEnabled() ? backGroundColor : disAblebackGroundColor;
        if (fill.isValid()) {
            p.fillRect(dirty, fill);
        }
    }

    // The icon is drawn after the title because its position needs this width.
    double titleWidth = 0;
    if (!contentTitle_.isEmpty()) {
        if (!contentColor.isValid()) {
            contentColor = QColor(Qt::white);
        }
        const QFontMetricsF fm(font());
        QRectF measured = fm.boundingRect(QRectF(QPointF(0, 0), bounds.size()), 0, contentTitle_);
        const QRectF tr = titleRect(measured.size(), iconSize.width());
        titleWidth = tr.width();
        p.setFont(font());
        p.setPen(currentTitleColor());
        p.drawText(tr, Qt::AlignLeft | Qt::AlignVCenter, contentTitle_);
        if (underLine) {
            p.drawLine(QPointF(tr.x(), tr.bottom()), QPointF(tr.right(), tr.bottom()));
        }
    }

    if (!icon.isNull()) {
        p.drawPixmap(iconRect(iconSize, titleWidth), icon, icon.rect());
    }

    if (cornerRadius > 0 && bordColor.isValid() && borderWidth > 0) {
        // The clip has to go first, or it would trim the antialiased outer edge of the border.
        p.setClipping(false);
        p.setPen(QPen(bordColor, borderWidth));
        p.setBrush(Qt::NoBrush);
        // A pen draws half its width on each side of the path. Moving the path in by that half, 1
        // for a border of 2, keeps the whole stroke inside the button.
        const double inset = borderWidth / 2.0;
        p.drawRoundedRect(bounds.adjusted(inset, inset, -inset, -inset), cornerRadius, cornerRadius);
    }
}

void HWNButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    // Enter can arrive twice, once made up during a drag and once from Qt after the release; this
    // test makes the callback run once per visit.
    if (isUp_) {
        return;
    }
    isUp_ = true;
    // Arms the release: the action needs this flag, and leaving clears it, so dragging out and
    // letting go does nothing while dragging back in arms it again.
    isCanMouseUp_ = true;
    // Each callback may delete the button: nothing of it after one that did.
    QPointer<HWNButton> self(this);
    if (isEnabled() && mouseEntered) {
        mouseEntered(this);
        if (!self) {
            return;
        }
    }
    if (underLine) {
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ForbiddenCursor);
    }
    update();
}

void HWNButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    if (!isUp_) {
        return;
    }
    isUp_ = false;
    isCanMouseUp_ = false;
    QPointer<HWNButton> self(this);
    if (isEnabled() && mouseExited) {
        mouseExited(this);
        if (!self) {
            return;
        }
    }
    unsetCursor();
    update();
}

void HWNButton::mousePressEvent(QMouseEvent* event) {
    if (isCheckType) {
        // Check buttons leave the press to QAbstractButton, which handles toggling and its
        // signals. Others bypass it and keep only their own pressed flag.
        QAbstractButton::mousePressEvent(event);
        return;
    }
    isDown_ = true;
    update();
}

void HWNButton::mouseMoveEvent(QMouseEvent* event) {
    QAbstractButton::mouseMoveEvent(event);
    // While a button is held the toolkit delays enter and leave until the release: follow the pointer here.
    if (event->buttons() == Qt::NoButton) {
        return;
    }
    const bool inside = rect().contains(event->position().toPoint());
    if (inside && !isUp_) {
        QEnterEvent enter(event->position(), event->scenePosition(), event->globalPosition());
        enterEvent(&enter);
    } else if (!inside && isUp_) {
        QEvent leave(QEvent::Leave);
        leaveEvent(&leave);
    }
}

void HWNButton::mouseReleaseEvent(QMouseEvent* event) {
    QPointer<HWNButton> self(this);
    // Covers a release outside that no move event announced. Leaving first clears the armed flag,
    // so the action below is not sent.
    if (isUp_ && !rect().contains(event->position().toPoint())) {
        QEvent leave(QEvent::Leave);
        leaveEvent(&leave);
        if (!self) {
            return;
        }
    }
    if (isCheckType) {
        // The base class emits its signals from here, and a slot may delete the button, hence the
        // check that follows.
        QAbstractButton::mouseReleaseEvent(event);
        if (!self) {
            return;
        }
    } else {
        isDown_ = false;
        update();
    }
    // Despite its name the action runs on release. It comes last because it may delete the button,
    // and no member is touched after it.
    if (isCanMouseUp_ && mouseDownAction && isEnabled()) {
        mouseDownAction(this);
    }
}

// HWNView

HWNView::HWNView(QWidget* parent) : QWidget(parent) {}

void HWNView::setBackGroundColor(const QColor& c) {
    backGroundColor_ = c;
    update();
}

void HWNView::setBordColor(const QColor& c) {
    bordColor_ = c;
    update();
}

void HWNView::setCornerRadius(float r) {
    cornerRadius_ = r;
    update();
}

void HWNView::setBorderWidth(float w) {
    borderWidth_ = w;
    update();
}

// Unlike in the button, the colour stays beneath the picture instead of being replaced by it, and
// the border is drawn even with a corner radius of 0, in black if no colour was set.
void HWNView::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    QPainterPath clip;
    clip.addRoundedRect(bounds, cornerRadius_, cornerRadius_);
    p.setClipPath(clip);
    const QRectF dirty = event->rect();
    if (backGroundColor_.isValid()) {
        p.fillRect(dirty, backGroundColor_);
    }
    if (!backGroundImage_.isNull()) {
        p.drawPixmap(dirty, backGroundImage_, backGroundImage_.rect());
    }
    if (borderWidth_ > 0) {
        p.setClipping(false);
        p.setPen(QPen(bordColor_.isValid() ? bordColor_ : QColor(Qt::black), borderWidth_));
        p.setBrush(Qt::NoBrush);
        const double inset = borderWidth_ / 2.0;
        p.drawRoundedRect(bounds.adjusted(inset, inset, -inset, -inset), cornerRadius_, cornerRadius_);
    }
}
