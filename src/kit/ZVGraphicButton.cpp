/*
 * Acts as a push button made of a picture, a title and a painted background with border. Setters
 * and resizes lead to relayout, where layoutFor computes the two frames and setTitleString applies
 * them. applyStateLook then picks colours, picture and layer values for the current state, falling
 * back to the normal style where a state sets none; paintEvent draws only the resulting layer_,
 * while the children draw picture and title. Mouse events move the state between normal, hover and
 * highlight, and the selected state stays until code changes it.
 */
#include "kit/ZVGraphicButton.h"

#include "kit/ZVFlippedImageView.h"
#include "kit/ZVLabel.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

QRect pixelRect(const QRectF& r) {
    return QRect(int(std::lround(r.x())), int(std::lround(r.y())), int(std::lround(r.width())),
                 int(std::lround(r.height())));
}

bool usablePicture(const QSizeF& size) {
    return size.width() > 0 && size.height() > 0 && std::isfinite(size.width()) && std::isfinite(size.height());
}

} // namespace

ZVGraphicButton::ZVGraphicButton(QWidget* parent) : QWidget(parent) {
    initView();
}

ZVGraphicButton::~ZVGraphicButton() {
    // The observer's callback captures this, so it must not outlive the button.
    zv::NotificationCenter::defaultCenter().removeObserver(this);
}

void ZVGraphicButton::initView() {
    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { ChangeLoanguage(); });
    width_ = ZVTextMeasure::system();
    viewEnable_ = true;
    graphicInterval_ = 4;
    edgeInset_ = {};
    titleFontSize_ = 14;
    graphicAlignment_ = 2;
    buttonState_ = ButtonStateNormal;
    styles_[0].textColor = Qt::white;
    styles_[0].cornerRadius = 0;
    styles_[0].borderWidth = 0;
    // Minus one marks a radius or width as not set, so that these states follow the normal style
    // until they get their own.
    for (int i = 1; i < 4; ++i) {
        styles_[i].cornerRadius = -1;
        styles_[i].borderWidth = -1;
    }
    layer_ = {};

    // Picture and title let the mouse through, so a press on either is the control's press.
    imageView_ = new ZVFlippedImageView(this);
    imageView_->setAttribute(Qt::WA_TransparentForMouseEvents);
    titleLabel_ = new ZVLabel(this);
    titleLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
    titleLabel_->setMaximumNumberOfLines(1);
    titleLabel_->setTextColor(Qt::white);
    titleLabel_->setFont(ZVTextMeasure::systemFont(titleFontSize_));
    titleLabel_->setAlignment(graphicAlignment_);
    titleLabel_->setGeometry(0, 0, 0, 0);
    imageView_->setGeometry(0, 0, 0, 0);
    setFocusPolicy(Qt::NoFocus);
}

void ZVGraphicButton::setTextWidthFunction(ZVTextMeasure::WidthFunction width) {
    // An empty function falls back to the system measure, so width_ can be called after this.
    width_ = width ? std::move(width) : ZVTextMeasure::system();
    relayout();
}

// Places picture and title inside the insets without touching the widget. A graphicAlignment of 1
// puts the content at the right, 2 in the middle and other values at the left; an imageAlignment
// of 1 puts the picture after the title, other values before it. With neither picture nor title
// both flags stay false.
ZVGraphicButton::Layout ZVGraphicButton::layoutFor(const QSizeF& frameSize, const ZVEdgeInsets& in,
                                                   int graphicAlignment, unsigned imageAlignment,
                                                   double graphicInterval, const QString& title, double titleFontSize,
                                                   const QSizeF& imageSize, const ZVTextMeasure::WidthFunction& width) {
    Layout out;
    const double W = frameSize.width() - in.left - in.right;
    const double H = frameSize.height() - in.top - in.bottom;
    // An empty picture has no proportions to fit: it is left out of the layout instead of giving NaN frames.
    const bool picture = usablePicture(imageSize);
    const bool hasTitle = !title.isEmpty();

    if (!hasTitle && picture) {
        // Each side is limited on its own, so the frame may lose the picture's proportions. The
        // image view restores them with its default scaling: a 60 x 60 picture in 40 x 30 gets a
        // 40 x 30 frame and is drawn 30 x 30 in its middle.
        const double w = std::min(W, imageSize.width());
        const double h = std::min(H, imageSize.height());
        double x = in.left;
        if (graphicAlignment == 1) {
            x += W - w;
        } else if (graphicAlignment == 2) {
            x += (W - w) / 2;
        }
        out.hasImage = true;
        out.imageFrame = QRectF(x, in.top + H / 2 - h / 2, w, h);
    } else if (hasTitle && !picture) {
        out.hasTitle = true;
        out.titleFrame = QRectF(in.left, in.top, W, H);
    } else if (hasTitle && picture) {
        // Fits the picture to the height but never enlarges it. In 100 x 30 without insets, a 60 x
        // 60 picture becomes 30 x 30. A title measured at 40 counts as 48, so with an interval of
        // 4 the centred content starts at (100 - 30 - 4 - 48) / 2 = 9 and the title at 43. Content
        // too wide for the button is not shortened; centred, it starts left of the inset.
        const double pw = std::min(H * imageSize.width() / imageSize.height(), imageSize.width());
        const double ph = std::min(H, imageSize.height());
        const double tw = (width ? width(title, titleFontSize) : 0) + 8;
        double x0 = in.left;
        if (graphicAlignment == 1) {
            x0 = in.left + W - pw - graphicInterval - tw;
        } else if (graphicAlignment == 2) {
            x0 = in.left + (W - pw - graphicInterval - tw) / 2;
        }
        const double py = in.top + H / 2 - ph / 2;
        out.hasImage = out.hasTitle = true;
        if (imageAlignment == 1) {
            out.titleFrame = QRectF(x0, in.top, tw, H);
            out.imageFrame = QRectF(x0 + tw + graphicInterval, py, pw, ph);
        } else {
            out.imageFrame = QRectF(x0, py, pw, ph);
            out.titleFrame = QRectF(x0 + pw + graphicInterval, in.top, tw, H);
        }
    }
    return out;
}

// Stores the title, lays it out with the given picture and finishes with the state's look. The
// picture given here serves for measuring and is not stored in a style; while the button is
// enabled, applyStateLook replaces it with the picture of the current state.
void ZVGraphicButton::setTitleString(const QString& title, const QPixmap& image) {
    // Kept for every later layout (a resize, a change of state): else the next one drops the title.
    titleString_ = title;
    // A default QSizeF has sides of -1, which usablePicture rejects, so a null picture gives the
    // layout for a title alone.
    const QSizeF imageSize = image.isNull() ? QSizeF() : image.deviceIndependentSize();
    const Layout l = layoutFor(QSizeF(size()), edgeInset_, graphicAlignment_, imageAlignment_, graphicInterval_, title,
                               titleFontSize_, imageSize, width_);
    if (l.hasImage) {
        imageView_->setGeometry(pixelRect(l.imageFrame));
        imageView_->setImage(image);
    }
    if (l.hasTitle) {
        titleLabel_->setGeometry(pixelRect(l.titleFrame));
        titleLabel_->setStringValue(title);
        titleLabel_->setFont(ZVTextMeasure::systemFont(titleFontSize_));
        titleLabel_->setAlignment(graphicAlignment_);
    } else if (title.isEmpty()) {
        // A cleared title must not leave the old text showing.
        titleLabel_->setStringValue(QString());
    }
    applyStateLook();
}

// Repeats the layout with the stored title and the normal picture. Setters that change an input of
// layoutFor call it, as does every resize.
void ZVGraphicButton::relayout() {
    setTitleString(titleString_, normalImage());
}

void ZVGraphicButton::setEdgeInset(const ZVEdgeInsets& insets) {
    edgeInset_ = insets;
    relayout();
}

void ZVGraphicButton::setGraphicAlignment(int alignment) {
    graphicAlignment_ = alignment;
    relayout();
}

void ZVGraphicButton::setImageAlignment(unsigned alignment) {
    imageAlignment_ = alignment;
    relayout();
}

void ZVGraphicButton::setGraphicInterval(double interval) {
    graphicInterval_ = interval;
    relayout();
}

void ZVGraphicButton::setTitleString(const QString& title) {
    titleString_ = title;
    relayout();
}

void ZVGraphicButton::setNormalImage(const QPixmap& image) {
    styles_[0].image = image;
    relayout();
}

// Outside the selected state the picture is only stored; applyStateLook shows it once that state
// comes.
void ZVGraphicButton::setSelectedImage(const QPixmap& image) {
    styles_[3].image = image;
    if (buttonState_ == ButtonStateSelected) {
        setTitleString(titleString_, image);
    }
}

// Changes the label's font at once, while the frames keep their size until the next relayout
// measures the title with the new one.
void ZVGraphicButton::setTitleFontSize(double size) {
    titleFontSize_ = size;
    if (!titleString_.isEmpty()) {
        titleLabel_->setFont(ZVTextMeasure::systemFont(size));
    }
}

void ZVGraphicButton::setTitleColor(const QColor& color) {
    titleLabel_->setTextColor(color);
}

// An empty title needs no colour yet: the layout that brings a text ends in applyStateLook, which
// sets it.
void ZVGraphicButton::setNormalColor(const QColor& color) {
    styles_[0].textColor = color;
    if (!titleString_.isEmpty()) {
        setTitleColor(color);
    }
}

void ZVGraphicButton::setSelectedColor(const QColor& color) {
    styles_[3].textColor = color;
    if (buttonState_ == ButtonStateSelected && !titleString_.isEmpty()) {
        setTitleColor(color);
    }
}

void ZVGraphicButton::setNormalBackgroundColor(const QColor& color) {
    styles_[0].background = color;
    layer_.background = color;
    update();
}

// The setters for the selected style always store their value but touch layer_ only while the
// button is selected; otherwise the selected look would show early.
void ZVGraphicButton::setSelectedBackgroundColor(const QColor& color) {
    styles_[3].background = color;
    if (buttonState_ == ButtonStateSelected) {
        layer_.background = color;
        update();
    }
}

void ZVGraphicButton::setNormalCornerRadius(double radius) {
    styles_[0].cornerRadius = radius;
    layer_.cornerRadius = radius;
    update();
}

void ZVGraphicButton::setSelectedCornerRadius(double radius) {
    styles_[3].cornerRadius = radius;
    if (buttonState_ == ButtonStateSelected) {
        layer_.cornerRadius = radius;
        update();
    }
}

void ZVGraphicButton::setNormalBorderWidth(double width) {
    styles_[0].borderWidth = width;
    layer_.borderWidth = width;
    update();
}

void ZVGraphicButton::setSelectedBorderWidth(double width) {
    styles_[3].borderWidth = width;
    if (buttonState_ == ButtonStateSelected) {
        layer_.borderWidth = width;
        update();
    }
}

void ZVGraphicButton::setNormalBorderColor(const QColor& color) {
    styles_[0].borderColor = color;
    layer_.borderColor = color;
    update();
}

void ZVGraphicButton::setSelectedBorderColor(const QColor& color) {
    styles_[3].borderColor = color;
    if (buttonState_ == ButtonStateSelected) {
        layer_.borderColor = color;
        update();
    }
}

// The state is kept while the look is dimmed, so enabling the button again brings back, for
// example, its selected look.
void ZVGraphicButton::setViewEnable(bool enable) {
    viewEnable_ = enable;
    applyStateLook();
}

void ZVGraphicButton::setButtonState(unsigned state) {
    buttonState_ = state;
    applyStateLook();
}

// Resolves one state's style against the normal one. With a normal radius of 6, a radius of -1
// gives 6 and a radius of 0 gives square corners; an invalid colour likewise gives the normal
// colour.
void ZVGraphicButton::setLayerFromStyle(const StateStyle& s) {
    const StateStyle& n = styles_[0];
    layer_.background = s.background.isValid() ? s.background : n.background;
    // A negative radius or width stands for the normal one; 0 itself counts.
    layer_.cornerRadius = s.cornerRadius < 0 ? n.cornerRadius : s.cornerRadius;
    layer_.borderWidth = s.borderWidth < 0 ? n.borderWidth : s.borderWidth;
    layer_.borderColor = s.borderColor.isValid() ? s.borderColor : n.borderColor;
}

// Derives title colour, picture and layer_ from the stored styles, so it can be repeated at any
// time. Being disabled goes before the state: the title takes the normal colour at 35 % opacity
// and the picture stays as it was.
void ZVGraphicButton::applyStateLook() {
    const StateStyle& n = styles_[0];
    if (!viewEnable_) {
        QColor dim = n.textColor;
        if (dim.isValid()) {
            dim.setAlphaF(0.35);
        }
        setTitleColor(dim);
        layer_ = {n.background, n.cornerRadius, n.borderWidth, n.borderColor};
    } else if (buttonState_ == ButtonStateNormal) {
        setTitleColor(n.textColor);
        imageView_->setImage(n.image);
        layer_ = {n.background, n.cornerRadius, n.borderWidth, n.borderColor};
    } else if (buttonState_ <= ButtonStateSelected) {
        const StateStyle& s = styles_[buttonState_];
        setTitleColor(s.textColor.isValid() ? s.textColor : n.textColor);
        imageView_->setImage(!s.image.isNull() ? s.image : n.image);
        setLayerFromStyle(s);
    }
    update();
}

void ZVGraphicButton::setTitleKey(const QString& key) {
    // The text goes through setTitleString, so it is stored and laid out like any other title.
    titleKey_.set(this, key, [this](const QString& text) { setTitleString(text); });
}

// A translated title can have another width, so the button's own frames are computed again before
// the children are refreshed.
void ZVGraphicButton::ChangeLoanguage() {
    updateGeometry();
    relayout();
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        child->updateGeometry();
        child->update();
    }
}

void ZVGraphicButton::paintEvent(QPaintEvent*) {
    const bool fill = layer_.background.isValid() && layer_.background.alpha() > 0;
    const bool border = layer_.borderWidth > 0 && layer_.borderColor.isValid();
    if (!fill && !border) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    const double maxRadius = std::min(bounds.width(), bounds.height()) / 2;
    // A radius above half the shorter side is cut to that half: 40 on a 100 x 30 button becomes
    // 15, which gives round ends.
    const double r = std::clamp(layer_.cornerRadius, 0.0, maxRadius);
    if (fill) {
        QPainterPath path;
        path.addRoundedRect(bounds, r, r);
        painter.fillPath(path, layer_.background);
    }
    if (border) {
        // The border lies inside the bounds, as a layer's border does.
        const double w = layer_.borderWidth;
        painter.setPen(QPen(layer_.borderColor, w));
        painter.setBrush(Qt::NoBrush);
        // A pen draws half its width on each side of its path, so the path moves inwards by half
        // the border and its radius shrinks as much: a width of 2 with radius 15 gives an inset of
        // 1 and radius 14.
        const double inner = std::max(0.0, r - w / 2);
        painter.drawRoundedRect(bounds.adjusted(w / 2, w / 2, -w / 2, -w / 2), inner, inner);
    }
}

void ZVGraphicButton::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The frames depend on the button's size, so each resize computes them again from the stored
    // title.
    relayout();
}

void ZVGraphicButton::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        update();
    }
}

// Clearing mouseDown_ here also means that a press begun under the old parent no longer ends in a
// click. A selected button stays selected, and the event still goes on to QWidget.
bool ZVGraphicButton::event(QEvent* event) {
    if (event->type() == QEvent::ParentAboutToChange || event->type() == QEvent::ParentChange) {
        // Moving into another view: hover and press looks fall back to normal.
        mouseDown_ = false;
        if (buttonState_ != ButtonStateSelected) {
            buttonState_ = ButtonStateNormal;
        }
        applyStateLook();
    }
    return QWidget::event(event);
}

void ZVGraphicButton::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    mouseEntered();
}

void ZVGraphicButton::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    mouseExited();
}

void ZVGraphicButton::mouseEntered() {
    // Selection outranks hovering: the pointer coming or going must not undo it.
    if (buttonState_ != ButtonStateSelected) {
        setButtonState(ButtonStateHover);
    }
}

void ZVGraphicButton::mouseExited() {
    if (buttonState_ != ButtonStateSelected) {
        setButtonState(ButtonStateNormal);
    }
}

// Sends the parent a copy with the position in the parent's coordinates, so that accepting or
// ignoring it there does not change the original event. sendEvent returns only after the parent
// has handled it, and that handler may delete this button.
void ZVGraphicButton::forwardToSuperview(QMouseEvent* event) {
    QWidget* superview = parentWidget();
    if (!superview) {
        return;
    }
    QMouseEvent copy(event->type(), mapToParent(event->position()), event->scenePosition(), event->globalPosition(),
                     event->button(), event->buttons(), event->modifiers(), event->pointingDevice());
    QCoreApplication::sendEvent(superview, &copy);
}

void ZVGraphicButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        // Ignored events go on to the parent, so other mouse buttons remain available to it.
        event->ignore();
        return;
    }
    event->accept();
    if (canTransmitEvents_) {
        forwardToSuperview(event);
    }
    if (rect().contains(event->position().toPoint())) {
        // Remembered until the release, since a click counts only when press and release both fall
        // inside the button.
        mouseDown_ = true;
        update();
    }
    if (buttonState_ != ButtonStateSelected) {
        setButtonState(ButtonStateHighlight);
    }
}

// Ends a press: the parent hears of it first if events are passed on, then the state is set, and
// last the click is reported. Parent and action may each delete the button, so self is checked
// after both.
void ZVGraphicButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    QPointer<ZVGraphicButton> self(this);
    if (canTransmitEvents_) {
        forwardToSuperview(event);
        if (!self) {
            return;
        }
    }
    const bool inside = rect().contains(event->position().toPoint());
    if (buttonState_ != ButtonStateSelected) {
        // Set before the action runs, so that a state chosen by the action, such as selected,
        // stays in place.
        setButtonState(inside ? ButtonStateHover : ButtonStateNormal);
    }
    if (mouseDown_) {
        // Cleared before the action, which may run an event loop of its own: another release
        // arriving there must not count as a second click.
        mouseDown_ = false;
        update();
        if (inside) {
            if (action_) {
                // The stored action runs before the signal, so receivers of clicked see what it
                // has already changed.
                action_(this);
            }
            if (self) {
                emit clicked(this);
            }
        }
    }
}
