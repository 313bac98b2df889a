#include "text/ZVTextPageParts.h"

#include "kit/ZVLabel.h"
#include "kit/ZVTextMeasure.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"

#include <QWidget>

namespace ZVTextPageParts {

void postTextModelChanged(const std::shared_ptr<ZVSubtitleTextModel>& piece) {
    if (!piece) {
        return;
    }
    zv::NotificationCenter::defaultCenter().postNotification(
        zv::Notification::SubtitleChangeTextModelNotification, nullptr,
        {{zv::NotificationKey::textModel, QVariant::fromValue(std::static_pointer_cast<ZVSubtitleBaseModel>(piece))}});
}

void setPanelBackground(QWidget* w) {
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, QColor(25, 25, 25));
    w->setPalette(pal);
}

ZVLabel* makePageTitle(QWidget* parent) {
    auto* l = new ZVLabel(parent);
    l->setFont(ZVTextMeasure::systemFont(16));
    l->setAlignment(ZVTextFieldBase::AlignCenter);
    l->setTextColor(QColor(147, 147, 147));
    l->setMaximumNumberOfLines(1);
    return l;
}

} // namespace ZVTextPageParts
