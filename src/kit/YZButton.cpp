/*
 * Handles hover for an icon button. Entering sets mouseIn_, swaps the picture, shows the
 * explanation label and tells the delegate; leaving undoes this in the same order. The label is
 * built once on demand and lives in the window's content view while shown, so the button's own
 * bounds don't cut it off. When hidden it has no parent.
 */
#include "kit/YZButton.h"

#include "kit/ZVGraphicMenu.h"
#include "kit/ZVKitImages.h"
#include "kit/ZVLabel.h"
#include "kit/ZVTextMeasure.h"
#include "kit/ZVViewFrame.h"

#include <algorithm>

namespace {

// The topmost visible subview of the window's content view.
QWidget* topmostContentSubview(const QWidget* w) {
    QWidget* content = ZVViewFrame::contentView(w);
    if (!content) {
        return nullptr;
    }
    const auto children = content->children();
    // Qt keeps children in stacking order with the last on top, so the walk from the back meets
    // the topmost first.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto* child = qobject_cast<QWidget*>(*it);
        if (child && !child->isWindow() && child->isVisible()) {
            return child;
        }
    }
    return nullptr;
}

} // namespace

YZButton::YZButton(QWidget* parent) : ZVPlainButton(parent) {
    mouseIn_ = false;
}

YZButton::~YZButton() {
    // The label may live in the window's content view: it goes with its button.
    delete warningLabel_.data();
}

void YZButton::setExplainKey(const QString& key) {
    explainKey_.set(this, key, [this](const QString& text) {
        explainString_ = text;
        // A label on screen is placed again as well as rewritten, because its width follows the
        // text.
        if (isExplanationShown()) {
            warningLabelHiddenOrShow(this, explainString_, false);
        }
    });
}

void YZButton::setCustomEnabel(bool enabled) {
    customEnabel_ = enabled;
    setOpacity(enabled ? 1.0 : 0.4);
}

ZVLabel* YZButton::warningLabel() {
    // The QPointer turns null if the content view was destroyed with the label in it; the next use
    // then builds a new one.
    if (!warningLabel_) {
        warningLabel_ = new ZVLabel();
        warningLabel_->setObjectName(QStringLiteral("explanation"));
        warningLabel_->setAlignment(ZVTextFieldBase::AlignCenter);
        warningLabel_->setFont(ZVTextMeasure::systemFont(12));
        warningLabel_->setTextColor(QColor(223, 223, 223));
        warningLabel_->setLayerBorder(1, QColor(143, 143, 143));
        warningLabel_->setLayerBackgroundColor(QColor(53, 53, 53));
        warningLabel_->setMaximumNumberOfLines(1);
        warningLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    return warningLabel_;
}

bool YZButton::isExplanationShown() const {
    return warningLabel_ && warningLabel_->parentWidget() && warningLabel_->isVisible();
}

void YZButton::changeImage(const QString& imageName, const QString& hoverImageName) {
    defaultImage_ = ZVKitImages::named(imageName);
    selectedImage_ = ZVKitImages::named(hoverImageName);
    updateImage();
}

void YZButton::updateImage() {
    // Without a hover picture the normal one stays, and with neither the button keeps the image it
    // has.
    if (mouseIn_ && !selectedImage_.isNull()) {
        setImage(selectedImage_);
    } else if (!defaultImage_.isNull()) {
        setImage(defaultImage_);
    }
}

void YZButton::enterEvent(QEnterEvent* event) {
    ZVPlainButton::enterEvent(event);
    mouseEntered();
}

void YZButton::leaveEvent(QEvent* event) {
    ZVPlainButton::leaveEvent(event);
    mouseExited();
}

void YZButton::mouseEntered() {
    // A button under an open pop-up menu neither lights up nor explains itself.
    if (qobject_cast<ZVGraphicMenu*>(topmostContentSubview(this))) {
        // mouseIn_ stays as it was and the delegate hears nothing, yet mouseExited() has no such
        // test: a delegate can get an exit without an enter.
        return;
    }
    mouseIn_ = true;
    updateImage();
    warningLabelHiddenOrShow(this, explainString_, false);
    if (mDelegate_) {
        mDelegate_->buttonMouseEnter(this);
    }
}

void YZButton::mouseExited() {
    mouseIn_ = false;
    updateImage();
    warningLabelHiddenOrShow(this, explainString_, true);
    if (mDelegate_) {
        mDelegate_->buttonMouseExited(this);
    }
}

void YZButton::hiddenExplainString() {
    mouseIn_ = false;
    updateImage();
    warningLabelHiddenOrShow(this, explainString_, true);
}

QSizeF YZButton::measureSinglelineStringSize(const QString& text, int fontSize) {
    return ZVTextMeasure::singleLineSize(text, fontSize, 20);
}

QRectF YZButton::explanationFrame(const QRectF& r, double contentWidth, double textWidth) {
    // For a button at x 380, y 10, height 30 in a content view 400 wide, a text 65 wide gives w =
    // 80, x = min(380, 320) = 320 and y = 10 + 30 + 5 = 45.
    const double w = textWidth + 15;
    return QRectF(std::min(r.x(), contentWidth - w), r.y() + r.height() + 5, w, 20);
}

void YZButton::warningLabelHiddenOrShow(QWidget* button, const QString& text, bool isHidden) {
    if (!button) {
        return;
    }
    QWidget* content = ZVViewFrame::contentView(button);
    ZVLabel* label = warningLabel();
    if (content) {
        const QRectF r(QPointF(button->mapTo(content, QPoint(0, 0))), QSizeF(button->size()));
        const QRectF frame = explanationFrame(r, content->width(), measureSinglelineStringSize(text, 12).width());
        label->setGeometry(frame.toRect());
    }
    if (isHidden) {
        // Whatever the text became meanwhile, and wherever the button is now.
        label->hide();
        // Without a parent the label outlives the content view and is left to the button's
        // destructor.
        label->setParent(nullptr);
        return;
    }
    if (text.isEmpty()) {
        return;
    }
    label->setStringValue(text);
    if (!content) {
        return;
    }
    if (label->parentWidget() != content) {
        // setParent() moves a widget to the origin of its new parent, so the frame is saved and
        // set again.
        const QRect g = label->geometry();
        label->setParent(content);
        label->setGeometry(g);
    }
    // Needed after a change of parent too, since setParent() hides the widget. Raising it then
    // puts it above its siblings.
    label->show();
    label->raise();
}
