/*
 * Keeps a text overlay aligned with a preview host widget and passes the host's size to
 * VECodeParam. The overlay comes from an optional shared factory, which must be set before a host
 * is constructed to have an effect on it.
 */
#include "preview/BaseVideoView.h"

#include "data/VEVirualVideo.h"

#include <QMouseEvent>

namespace {
// A function-local static is built on first use, so installing a factory does not depend on the
// order of static initialisation.
std::function<QWidget*()>& textBGViewFactory() {
    static std::function<QWidget*()> factory;
    return factory;
}
} // namespace

void BaseVideoView::setTextBGViewFactory(std::function<QWidget*()> factory) {
    textBGViewFactory() = std::move(factory);
}

BaseVideoView::BaseVideoView(QWidget* parent) : QWidget(parent) {
    textBGView_ = textBGViewFactory() ? textBGViewFactory()() : new QWidget;
    textBGView_->setObjectName(QStringLiteral("textBGView"));
    textBGView_->setAttribute(Qt::WA_TranslucentBackground);
    textBGView_->setGeometry(geometry());
}

// The QPointer is null if a view tree has already deleted the overlay.
BaseVideoView::~BaseVideoView() {
    // owned here until a view tree takes it
    if (textBGView_ && !textBGView_->parentWidget())
        delete textBGView_;
}

void BaseVideoView::showTextBGView() {
    if (textBGView_ && textBGView_->parentWidget())
        textBGView_->show();
}

void BaseVideoView::layoutHost() {
    VECodeParam::sharedSingleton().setTextBgSize(QSizeF(size()));
    if (textBGView_)
        textBGView_->setGeometry(geometry());
}

void BaseVideoView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutHost();
}

// geometry() is in the parent's coordinates, so a move alone shifts the overlay too.
void BaseVideoView::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (textBGView_)
        textBGView_->setGeometry(geometry());
}

void BaseVideoView::mouseMoveEvent(QMouseEvent* event) {
    // a drag over the picture ends here: the views behind it must not scroll or drag with it
    event->accept();
}
