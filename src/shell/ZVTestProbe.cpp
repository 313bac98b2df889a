/*
 * Answers questions about the running editor's interface over a local socket, one line of JSON for
 * each line of request. startIfRequested creates the probe when the environment names a socket;
 * the constructor wires each connection to answer, which picks a helper by the request's first
 * word and builds the reply from the live widgets and models. Most widget replies are built by
 * describe, so its keys are the shared vocabulary of the protocol. Apart from that, an
 * application-wide event filter records drag and drop events in one static DragTrace, which the
 * drag request reads back.
 */
#include "shell/ZVTestProbe.h"

#include "data/VEVirualVideo.h"
#include "data/ZVSubtitleBaseModel.h"
#include "kit/CustomBtn.h"
#include "kit/ZVGraphicButton.h"
#include "kit/ZVTextFieldBase.h"
#include "platform/MainTurnWatchdog.h"
#include "timeline/ZVTrackContent.h"
#include "timeline/ZVTrackMaterialView.h"
#include "timeline/ZVTrackUndoManager.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QWidget>

#include <algorithm>

namespace {

// The first matching kind decides, and the window title is tried last, so a label shown as a
// window of its own reports its text rather than its title. A widget of no known kind gives an
// empty string.
QString shownText(const QWidget* w) {
    if (const auto* b = qobject_cast<const QAbstractButton*>(w)) {
        return b->text();
    }
    if (const auto* l = qobject_cast<const QLabel*>(w)) {
        return l->text();
    }
    if (const auto* e = qobject_cast<const QLineEdit*>(w)) {
        return e->text();
    }
    if (const auto* e = qobject_cast<const QPlainTextEdit*>(w)) {
        return e->toPlainText();
    }
    if (const auto* g = dynamic_cast<const ZVGraphicButton*>(w)) {
        return g->titleString();
    }
    if (const auto* c = qobject_cast<const CustomBtn*>(w)) {
        return c->title();
    }
    if (const auto* t = dynamic_cast<const ZVTextFieldBase*>(w)) {
        return t->stringValue();
    }
    if (w->isWindow()) {
        return w->windowTitle();
    }
    return {};
}

// The prefix lets one object hold several rectangles: "v" writes vx, vy, vw and vh beside the
// plain x, y, w and h.
void putRect(QJsonObject& o, const QRect& r, const char* prefix = "") {
    const QString p = QLatin1String(prefix);
    o[p + QStringLiteral("x")] = r.x();
    o[p + QStringLiteral("y")] = r.y();
    o[p + QStringLiteral("w")] = r.width();
    o[p + QStringLiteral("h")] = r.height();
}

// Keys that fit one kind of widget are left out for the others, so a reader must treat a missing
// key as not applicable rather than false.
QJsonObject describe(const QWidget* w) {
    QJsonObject o;
    o[QStringLiteral("class")] = QString::fromLatin1(w->metaObject()->className());
    o[QStringLiteral("name")] = w->objectName();
    o[QStringLiteral("text")] = shownText(w);
    // Whether a plain label's whole text fits (a cut text loses its end).
    if (const auto* l = qobject_cast<const QLabel*>(w); l && !l->text().isEmpty() && l->textFormat() != Qt::RichText) {
        o[QStringLiteral("textWidth")] = l->fontMetrics().horizontalAdvance(l->text());
        // A QLabel keeps its margin on both sides: contents 100 wide with a margin of 4 leave room
        // for 92, and a longer textWidth means a cut text.
        o[QStringLiteral("textRoom")] = l->contentsRect().width() - 2 * l->margin();
    }
    // A clip cell's name is painted, not a child's text: a subtitle shows its words there.
    if (const auto* cell = dynamic_cast<const ZVTrackMaterialView*>(w); cell && cell->materialModel()) {
        o[QStringLiteral("clipName")] = cell->materialModel()->name();
        const ZVTrackCellPart* label = cell->describeLabel()->isHidden() ? cell->nameLabel() : cell->describeLabel();
        o[QStringLiteral("clipLabel")] = label->stringValue();
        o[QStringLiteral("clipLength")] = cell->materialModel()->timelineLength();
        o[QStringLiteral("clipSelected")] = cell->selected() != 0;
        // A caption's box in frame pixels and its text picture's proportions: a box of other
        // proportions draws the text squeezed or stretched.
        const auto& pieces = cell->materialModel()->subtitleArray();
        const auto* text = pieces.empty() ? nullptr : dynamic_cast<const ZVSubtitleTextModel*>(pieces.front().get());
        const QSizeF frame = VEMediaManager::shareVirualVideo().videoFrameSize();
        // rtShow is taken as fractions of the frame: left 0.25 and right 0.75 on a frame 1920 wide
        // give a box 960 wide. Without a text piece in front or a frame size above zero, the
        // caption keys are left out.
        if (text && frame.width() > 0 && frame.height() > 0) {
            const SLIDE_RECT r = text->rtShow();
            o[QStringLiteral("captionBoxWidth")] = (double(r.right) - r.left) * frame.width();
            o[QStringLiteral("captionBoxHeight")] = (double(r.bottom) - r.top) * frame.height();
            o[QStringLiteral("captionTextAspect")] = text->aspectRatio();
        }
    }
    // Whether a kit label shows its whole text (a cut one ends in an ellipsis).
    if (const auto* f = dynamic_cast<const ZVTextFieldBase*>(w); f && !f->stringValue().isEmpty()) {
        // Wrapping alone does not count as a cut. The drawn lines "Save" and "as" join to "Save
        // as", which equals the simplified form of "Save  as"; simplifying also keeps doubled
        // spaces and line breaks in the source from looking like a difference.
        o[QStringLiteral("textCut")] = f->displayedLines().join(QLatin1Char(' ')) != f->stringValue().simplified();
    }
    o[QStringLiteral("tip")] = w->toolTip();
    // A category of a library strip shows its choice as a link look.
    if (const auto* c = qobject_cast<const CustomBtn*>(w)) {
        o[QStringLiteral("highlighted")] = c->isHighlighted();
    }
    o[QStringLiteral("visible")] = w->isVisible();
    // A graphic button (a row of the timeline's menu) stays an enabled widget and draws itself off.
    const auto* g = dynamic_cast<const ZVGraphicButton*>(w);
    o[QStringLiteral("enabled")] = w->isEnabled() && (!g || g->viewEnable());
    o[QStringLiteral("window")] = w->isWindow();
    o[QStringLiteral("active")] = w->window()->isActiveWindow();
    putRect(o, QRect(w->mapToGlobal(QPoint(0, 0)), w->size()));
    // The part a user can see: clipped by every parent (scroll areas show a part of their content).
    QRect seen = w->isVisible() ? QRect(w->mapToGlobal(QPoint(0, 0)), w->size()) : QRect();
    // Walks up to the widget's own window and stops there, since a window is not clipped by its
    // parent. A widget 300 high at y 500 inside a parent covering 400 to 599 keeps 500 to 599, so
    // vh is 100. A hidden or fully clipped widget ends with vw and vh of 0.
    for (const QWidget* c = w; !c->isWindow() && c->parentWidget() && !seen.isEmpty(); c = c->parentWidget()) {
        seen &= QRect(c->parentWidget()->mapToGlobal(QPoint(0, 0)), c->parentWidget()->size());
    }
    putRect(o, seen, "v");
    return o;
}

// Serves menus and menu bars alike. Separators and hidden actions are skipped, so positions in the
// result need not match those in actions(). A submenu is merely flagged here; once open it is a
// top level widget and windows() lists its items.
QJsonArray menuItems(const QWidget* menuOrBar) {
    QJsonArray items;
    const auto* menu = qobject_cast<const QMenu*>(menuOrBar);
    const auto* bar = qobject_cast<const QMenuBar*>(menuOrBar);
    for (QAction* a : menuOrBar->actions()) {
        if (a->isSeparator() || !a->isVisible()) {
            continue;
        }
        QJsonObject o;
        o[QStringLiteral("id")] = a->property("identifier").toString();
        o[QStringLiteral("text")] = a->text();
        o[QStringLiteral("enabled")] = a->isEnabled();
        o[QStringLiteral("submenu")] = a->menu() != nullptr;
        o[QStringLiteral("shortcut")] = a->shortcut().toString();
        const QRect r = menu ? menu->actionGeometry(a) : bar ? bar->actionGeometry(a) : QRect();
        putRect(o, QRect(menuOrBar->mapToGlobal(r.topLeft()), r.size()));
        // Whether the whole item text fits its row (a cut text shows an ellipsis or nothing).
        const QFontMetrics fm(menuOrBar->font());
        // The ampersand that marks a mnemonic is not drawn, so "&File" is measured as "File".
        o[QStringLiteral("textWidth")] = fm.horizontalAdvance(QString(a->text()).remove(QLatin1Char('&')));
        items.append(o);
    }
    return items;
}

bool matches(const QWidget* w, const QString& selector) {
    if (w->objectName() == selector) {
        return true;
    }
    // Climbing the superclasses lets a base class name select its subclasses: "QAbstractButton"
    // also finds a QPushButton. Names must match whole and in case.
    for (const QMetaObject* m = w->metaObject(); m; m = m->superClass()) {
        if (QLatin1String(m->className()) == selector) {
            return true;
        }
    }
    return false;
}

// Hidden widgets are listed too; a caller that wants shown ones has to check the visible key.
QJsonValue widgets(const QString& selector) {
    QJsonArray out;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        QList<QWidget*> all = top->findChildren<QWidget*>();
        all.prepend(top);
        for (QWidget* w : all) {
            if (matches(w, selector)) {
                out.append(describe(w));
            }
        }
    }
    return out;
}

QJsonValue windows() {
    QJsonArray out;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) {
            continue;
        }
        QJsonObject o = describe(top);
        putRect(o, top->frameGeometry(), "frame");
        if (qobject_cast<QMenu*>(top)) {
            o[QStringLiteral("items")] = menuItems(top);
        }
        if (auto* bar = top->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly)) {
            o[QStringLiteral("menubar")] = menuItems(bar);
        }
        out.append(o);
    }
    return out;
}

QJsonValue screen() {
    QJsonObject o;
    const QScreen* s = QGuiApplication::primaryScreen();
    putRect(o, s->geometry());
    putRect(o, s->availableGeometry(), "avail");
    return o;
}

// What the timeline holds, row by row, from its records rather than its widgets: a tool that waits
// for an edit then sees clips scrolled out of sight too.
QJsonValue clips() {
    QJsonArray rows;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        for (const ZVTrackContent* content : top->findChildren<ZVTrackContent*>()) {
            const QList<ZVTrackCategoryModel>& kinds = content->dataSourceArray();
            for (qsizetype i = 0; i < kinds.size(); ++i) {
                QList<const ZVTrackMaterialModel*> models;
                // The cells are looked up by the row's index written as a string, so the index
                // must follow dataSourceArray. A row without cells still gets an entry, with an
                // empty clips list.
                for (const ZVTrackMaterialView* cell : content->materialViewDic()->value(QString::number(i))) {
                    if (cell->materialModel()) {
                        models << cell->materialModel().get();
                    }
                }
                // Sorted by start time so that the order does not depend on how the cells are
                // stored; clips with equal starts keep their cell order.
                std::stable_sort(models.begin(), models.end(), [](const auto* a, const auto* b) {
                    return a->mediaOriginTime() < b->mediaOriginTime();
                });
                QJsonArray list;
                for (const ZVTrackMaterialModel* m : models) {
                    list.append(QJsonObject{{QStringLiteral("start"), m->mediaOriginTime()},
                                            {QStringLiteral("length"), m->timelineLength()},
                                            {QStringLiteral("type"), qint64(m->materialType())},
                                            {QStringLiteral("name"), m->name()}});
                }
                rows.append(QJsonObject{{QStringLiteral("name"), QStringLiteral("row%1").arg(kinds[i].trackType())},
                                        {QStringLiteral("clips"), list}});
            }
        }
    }
    return rows;
}

// Drags and drops as the editor's widgets receive them, for a tool to wait on each stage of a drag.
struct DragTrace {
    QPoint lastMove{-1, -1}; // global, of the last drag enter or move a widget received
    // Both counters run from the start of the process and are not reset, so a tool compares two
    // answers to see whether something happened between them.
    qint64 moves = 0;
    qint64 drops = 0;
};
DragTrace& dragTrace() {
    static DragTrace trace;
    return trace;
}

QJsonValue drags() {
    QJsonArray ids;
    for (QWidget* w : QApplication::allWidgets()) {
        // A QDrag is a child of its source widget, which is how a running drag is found. Its
        // address in hexadecimal serves purely as an identity, to tell one drag from the next.
        for (const QDrag* d : w->findChildren<QDrag*>(QString(), Qt::FindDirectChildrenOnly)) {
            ids.append(QString::number(reinterpret_cast<quintptr>(d), 16));
        }
    }
    const DragTrace& t = dragTrace();
    return QJsonObject{{QStringLiteral("drags"), ids},
                       {QStringLiteral("moves"), t.moves},
                       {QStringLiteral("x"), t.lastMove.x()},
                       {QStringLiteral("y"), t.lastMove.y()},
                       {QStringLiteral("drops"), t.drops}};
}

} // namespace

ZVTestProbe::ZVTestProbe(QObject* parent) : QObject(parent), server_(new QLocalServer(this)) {
    qApp->installEventFilter(this);
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = server_->nextPendingConnection()) {
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            connect(s, &QLocalSocket::readyRead, s, [s] {
                // The probe is the test's eye, not the editor: its answers are left out of the turns.
                zv::MainTurnWatchdog::Unwatched probing;
                // One signal can bring several requests, or part of one: whole lines are answered
                // in order and an unfinished line stays buffered until its rest arrives. Compact
                // JSON holds no raw line break, so the added newline ends the reply.
                while (s->canReadLine()) {
                    s->write(answer(s->readLine().trimmed()) + '\n');
                }
                s->flush();
            });
        }
    });
}

bool ZVTestProbe::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // The widget check makes the cast below valid and leaves out drag events sent to other
    // objects, such as a QWindow. QDragEnterEvent derives from QDragMoveEvent, so one cast serves
    // both types. The event is passed on unchanged.
    if ((type == QEvent::DragEnter || type == QEvent::DragMove) && watched->isWidgetType()) {
        DragTrace& t = dragTrace();
        t.lastMove =
            static_cast<QWidget*>(watched)->mapToGlobal(static_cast<QDragMoveEvent*>(event)->position().toPoint());
        ++t.moves;
    } else if (type == QEvent::Drop && watched->isWidgetType()) {
        ++dragTrace().drops;
    }
    return QObject::eventFilter(watched, event);
}

ZVTestProbe* ZVTestProbe::startIfRequested(QObject* parent) {
    const QString name = qEnvironmentVariable("ZV_TEST_PROBE");
    if (name.isEmpty()) {
        return nullptr;
    }
    auto* probe = new ZVTestProbe(parent);
    // A socket file left by an ended process would make listen fail on Unix, so the name is
    // cleared first. Two running editors therefore must not be given the same name.
    QLocalServer::removeServer(name);
    if (!probe->server_->listen(name)) {
        qWarning("zvedit: the test probe cannot listen on %s", qPrintable(name));
        delete probe;
        return nullptr;
    }
    return probe;
}

// Splits off the verb and keeps the rest whole, spaces included: "at 120 45" gives the verb "at"
// and the argument "120 45". An unknown verb still gets a reply, so a client waiting for a line is
// not left hanging.
QByteArray ZVTestProbe::answer(const QByteArray& request) {
    const QString line = QString::fromUtf8(request);
    const QString verb = line.section(QLatin1Char(' '), 0, 0);
    const QString arg = line.section(QLatin1Char(' '), 1);
    QJsonObject reply;
    if (verb == QLatin1String("widgets")) {
        reply[QStringLiteral("widgets")] = widgets(arg);
    } else if (verb == QLatin1String("windows")) {
        reply[QStringLiteral("windows")] = windows();
    } else if (verb == QLatin1String("screen")) {
        reply[QStringLiteral("screen")] = screen();
    } else if (verb == QLatin1String("focus")) {
        QWidget* f = QApplication::focusWidget();
        QWidget* a = QApplication::activeWindow();
        // These three keys are present in each focus reply, with a JSON null where there is no
        // such widget.
        reply[QStringLiteral("focus")] = f ? QJsonValue(describe(f)) : QJsonValue();
        reply[QStringLiteral("activeWindow")] = a ? QJsonValue(describe(a)) : QJsonValue();
        QWidget* p = QApplication::activePopupWidget();
        reply[QStringLiteral("popup")] = p ? QJsonValue(describe(p)) : QJsonValue();
    } else if (verb == QLatin1String("clips")) {
        reply[QStringLiteral("rows")] = clips();
    } else if (verb == QLatin1String("drag")) {
        reply[QStringLiteral("drag")] = drags();
    } else if (verb == QLatin1String("undo")) {
        // How many steps the undo and redo keys can take: a tool undoes exactly what it did.
        const ZVTrackUndoManager& undo = ZVTrackUndoManager::sharedManager();
        reply[QStringLiteral("undo")] = int(undo.undoArray().size());
        reply[QStringLiteral("redo")] = int(undo.redoArray().size());
    } else if (verb == QLatin1String("at")) {
        const QWidget* w = QApplication::widgetAt(arg.section(QLatin1Char(' '), 0, 0).toInt(),
                                                  arg.section(QLatin1Char(' '), 1, 1).toInt());
        QJsonArray chain;
        // Lists the widget under the global point first, then its parents outwards, so a tool can
        // check that its target is not covered. A point over none of the editor's widgets gives an
        // empty array.
        for (; w; w = w->parentWidget()) {
            chain.append(describe(w));
        }
        reply[QStringLiteral("at")] = chain;
    } else {
        reply[QStringLiteral("error")] = QStringLiteral("unknown request");
    }
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}
