/*
 * Watches mouse presses for the whole application through one event filter and offers them to the
 * registered handlers in turn. eventFilter first drops what does not concern it, then recognises
 * repeated deliveries of the same click by lastKey_, and only then calls the handlers, until one
 * swallows the press. Adding, removing and dispatching all end in updateFilter, which keeps the
 * filter on the application just while there are entries or a swallowed release to stop.
 */
#include "kit/ZVMouseDownMonitor.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>

ZVMouseDownMonitor& ZVMouseDownMonitor::shared() {
    // Lives as long as the application object, which owns it.
    static QPointer<ZVMouseDownMonitor> instance;
    // The QPointer turns null when the application object deletes the monitor, so a later
    // application object gets a new one.
    if (!instance) {
        instance = new ZVMouseDownMonitor();
        instance->setParent(QCoreApplication::instance());
    }
    return *instance;
}

ZVMouseDownMonitor::ZVMouseDownMonitor() = default;

ZVMouseDownMonitor::MonitorId ZVMouseDownMonitor::addLocalMonitor(QObject* owner, Handler handler) {
    auto entry = std::make_shared<Entry>();
    entry->id = nextId_++;
    entry->owner = owner;
    entry->handler = std::move(handler);
    entries_.push_back(entry);
    if (owner) {
        const MonitorId id = entry->id;
        // The connection holds the id and not the entry: if the monitor was removed earlier, the
        // search finds nothing and the call has no effect.
        connect(owner, &QObject::destroyed, this, [this, id] { removeMonitor(id); });
    }
    updateFilter();
    return entry->id;
}

void ZVMouseDownMonitor::removeMonitor(MonitorId id) {
    for (auto& e : entries_) {
        if (e->id == id) {
            // The mark matters during a dispatch: the snapshot there shares this Entry, so a
            // monitor removed by an earlier handler is skipped even though prune has already taken
            // it out of entries_.
            e->removed = true;
        }
    }
    prune();
}

bool ZVMouseDownMonitor::isInstalled(MonitorId id) const {
    // Ids start at 1, so 0 can stand for no monitor.
    return id != 0 && std::any_of(entries_.begin(), entries_.end(),
                                  [id](const auto& e) { return e->id == id && !e->removed && e->owner; });
}

int ZVMouseDownMonitor::monitorCount() const {
    return int(std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return !e->removed && e->owner; }));
}

int ZVMouseDownMonitor::monitorCount(const QObject* owner) const {
    return int(std::count_if(entries_.begin(), entries_.end(),
                             [owner](const auto& e) { return !e->removed && e->owner && e->owner == owner; }));
}

QRectF ZVMouseDownMonitor::globalRect(const QWidget* widget) {
    if (!widget) {
        return {};
    }
    return QRectF(QPointF(widget->mapToGlobal(QPoint(0, 0))), QSizeF(widget->size()));
}

void ZVMouseDownMonitor::prune() {
    entries_.erase(
        std::remove_if(entries_.begin(), entries_.end(), [](const auto& e) { return e->removed || !e->owner; }),
        entries_.end());
    updateFilter();
}

void ZVMouseDownMonitor::updateFilter() {
    auto* app = QCoreApplication::instance();
    if (!app) {
        return;
    }
    // A handler may swallow a press and remove the last monitor; the filter must then stay for the
    // release of that press.
    const bool want = !entries_.empty() || swallowedReleases_ != Qt::NoButton;
    if (want && !filterInstalled_) {
        app->installEventFilter(this);
        filterInstalled_ = true;
    } else if (!want && filterInstalled_) {
        app->removeEventFilter(this);
        filterInstalled_ = false;
    }
}

bool ZVMouseDownMonitor::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseButtonRelease) {
        return false;
    }
    if (!watched->isWidgetType() && !watched->isWindowType()) {
        return false;
    }
    auto* mouse = static_cast<QMouseEvent*>(event);
    const Qt::MouseButton button = mouse->button();

    if (type == QEvent::MouseButtonRelease) {
        // The release that belongs to a swallowed press goes nowhere either (until the next press).
        if (swallowedReleases_.testFlag(button)) {
            event->accept();
            return true;
        }
        return false;
    }

    if (button != Qt::LeftButton && button != Qt::RightButton) {
        return false;
    }
    // While a pop-up (a context menu) has the mouse, its clicks are its own, as a menu's tracking is.
    if (QApplication::activePopupWidget()) {
        return false;
    }
    const EventKey key{mouse->timestamp(), int(type), int(button), mouse->globalPosition()};
    // The same press arrives again for the next receiver, such as the widget after its window. It
    // gets the stored answer, so the handlers do not run twice for one click.
    if (key == lastKey_) {
        if (lastSwallowed_) {
            event->accept();
        }
        return lastSwallowed_;
    }
    lastKey_ = key;
    lastSwallowed_ = false;
    // A new press ends the hold on this button: if no handler swallows it, its release passes as
    // usual.
    swallowedReleases_.setFlag(button, false);

    // Handlers may add or remove monitors (and destroy widgets): run over a snapshot.
    const auto snapshot = entries_;
    for (const auto& e : snapshot) {
        // Checked at each step, since an earlier handler in this same loop may have removed the
        // monitor or destroyed its owner.
        if (e->removed || !e->owner) {
            continue;
        }
        if (e->handler(mouse)) {
            lastSwallowed_ = true;
            break;
        }
    }
    if (lastSwallowed_) {
        swallowedReleases_.setFlag(button, true);
        event->accept();
    }
    // Must follow the setting of the release flag. If a handler removed the last monitor, the
    // filter has already been taken off, and updateFilter puts it back here because a release is
    // still to be stopped.
    prune();
    return lastSwallowed_;
}
