#include "support/pointer.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <optional>

namespace zvtest {

namespace {

// Remembers where the last mouse event that reached a window happened: the toolkit drops a
// window-system move to the spot it last saw.
class PointerTracker : public QObject {
public:
    std::optional<QPoint> last;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            if (watched->isWindowType()) {
                last = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            }
            break;
        default:
            break;
        }
        return false;
    }
};

PointerTracker* tracker() {
    static PointerTracker* t = [] {
        auto* created = new PointerTracker;
        created->setParent(qApp);
        qApp->installEventFilter(created);
        return created;
    }();
    return t;
}

} // namespace

void trackPointer() {
    tracker();
}

bool movePointer(QWidget* widget, QPoint pos) {
    PointerTracker* seen = tracker();
    const QPoint global = widget->mapToGlobal(pos);
    QWidget* target = QApplication::widgetAt(global);
    if (target && seen->last == global && QCursor::pos() != global) {
        // The toolkit would drop the move as one to where it last saw the pointer, and with it the
        // enter and leave: step beside the spot first.
        const QPoint aside = widget->rect().contains(pos + QPoint(1, 0)) ? pos + QPoint(1, 0) : pos - QPoint(1, 0);
        if (!movePointer(widget, aside)) {
            return false;
        }
    }
    // No move comes when the pointer already rests there, nor when the toolkit last saw it there.
    const bool moves = QCursor::pos() != global && seen->last != global;
    QCursor::setPos(global);
    QGuiApplication::sync();
    const bool inside = target && (target == widget || widget->isAncestorOf(target));
    return QTest::qWaitFor(
        [&] {
            return widget->underMouse() == inside && (!target || target->underMouse()) &&
                   (!target || !moves || seen->last == global);
        },
        2000);
}

} // namespace zvtest
