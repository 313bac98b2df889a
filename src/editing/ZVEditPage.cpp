#include "editing/ZVEditPage.h"

#include "data/VEVirualVideo.h"
#include "engine/include/rdve.h"
#include "kit/ZVScroller.h"
#include "platform/Dispatch.h"

#include <QHash>
#include <QScrollArea>

QScrollArea* ZVEditPage::makeScrollView(QWidget** content) {
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(25, 25, 25));
    setPalette(pal);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBar(new ZVScroller(Qt::Vertical));
    scroll->setPalette(pal);
    *content = new QWidget;
    (*content)->setAutoFillBackground(true);
    (*content)->setPalette(pal);
    scroll->setWidget(*content);
    return scroll;
}

namespace ZVEditPageRegistry {
namespace {
QHash<quint64, Factory>& factories() {
    static QHash<quint64, Factory> table;
    return table;
}
} // namespace

quint64 pageKeyForTab(quint64 tabType) {
    if (tabType <= 2) {
        return 0;
    }
    if (tabType <= 5) {
        return 3;
    }
    return tabType;
}

void registerPage(quint64 pageKey, Factory factory) {
    factories().insert(pageKey, std::move(factory));
}

Factory factory(quint64 pageKey) {
    return factories().value(pageKey);
}

void refreshPreviewSoon(QObject* guard) {
    zv::Dispatch::after(100, guard, [] {
        if (RDVE_HANDLE h = VEMediaManager::shareVirualVideo().hVirualVideo()) {
            rdVEPreviewRefresh(h);
        }
    });
}

} // namespace ZVEditPageRegistry
