/*
 * Hosts a ZVAddSubtitleView that fills an edit panel. removePanel just forwards to the view; the
 * panel is hidden in the view's removed handler instead.
 */
#include "shell/ZVSubtitlePanel.h"

#include "text/ZVAddSubtitleView.h"

ZVSubtitlePanel::ZVSubtitlePanel(QWidget* parent) : ZVEditPanel(parent) {
    setObjectName(QStringLiteral("subtitlePanel"));
    view_ = new ZVAddSubtitleView(this);
    view_->setRemovedHandler([this] { hide(); });
}

void ZVSubtitlePanel::configure(quint64, const QVariantMap& userInfo) {
    view_->show();
    view_->configure(userInfo);
}

void ZVSubtitlePanel::removePanel() {
    view_->removeAddSubtitleView();
}

void ZVSubtitlePanel::resizeEvent(QResizeEvent*) {
    view_->setGeometry(rect());
}

void ZVSubtitlePanel::registerPanel() {
    // Each call of the factory makes a new panel, owned by the library widget it is given.
    ZVEditPanelRegistry::registerFactory(ZVEditPanelSlot::Subtitle,
                                         [](QWidget* library) { return new ZVSubtitlePanel(library); });
}
