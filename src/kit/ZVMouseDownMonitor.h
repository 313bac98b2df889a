#pragma once

#include <QMouseEvent>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The application's local monitor of left and right mouse-down events, shared by every control that must
// notice a click elsewhere (editing fields end their edit, pop-up menus close). One application event
// filter serves all monitors; each monitor belongs to an owner and is dropped when the owner dies, so a
// handler is never called into a destroyed control.
class ZVMouseDownMonitor : public QObject {
    Q_OBJECT
public:
    using MonitorId = std::uint64_t;
    // Called with each left or right mouse-down (double clicks included) before any widget sees it.
    // Return true to swallow the click: the press and its release then reach no widget.
    using Handler = std::function<bool(QMouseEvent* event)>;

    static ZVMouseDownMonitor& shared();

    // Installs a monitor; handlers run in the order they were added, and a swallowed click goes no further.
    MonitorId addLocalMonitor(QObject* owner, Handler handler);
    void removeMonitor(MonitorId id);

    bool isInstalled(MonitorId id) const;
    // Monitors alive now (all of them, or those of one owner).
    int monitorCount() const;
    int monitorCount(const QObject* owner) const;

    // The rectangle of a widget in global coordinates, for the handlers' inside tests.
    static QRectF globalRect(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ZVMouseDownMonitor();
    void prune();
    void updateFilter();

    struct Entry {
        MonitorId id = 0;
        QPointer<QObject> owner;
        Handler handler;
        bool removed = false;
    };
    std::vector<std::shared_ptr<Entry>> entries_;
    MonitorId nextId_ = 1;
    bool filterInstalled_ = false;

    // One physical click reaches the filter once per receiver (window, widget, parents): it is handled once.
    struct EventKey {
        quint64 timestamp = 0;
        int type = 0;
        int button = 0;
        QPointF globalPos;
        bool operator==(const EventKey& o) const {
            return timestamp == o.timestamp && type == o.type && button == o.button && globalPos == o.globalPos;
        }
    };
    EventKey lastKey_;
    bool lastSwallowed_ = false;
    Qt::MouseButtons swallowedReleases_;
};
