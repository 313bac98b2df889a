#include "platform/MainTurnWatchdog.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMetaEnum>
#include <QPointer>
#include <QThread>

#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cxxabi.h>

namespace zv::MainTurnWatchdog {

namespace {

// An event being delivered under an EventScope, with the time it has spent outside nested events.
struct Frame {
    const char* eventClass = nullptr;
    QString eventObject;
    const char* parentClass = nullptr; // for an unnamed receiver: whose it is (a socket notifier's socket)
    QString detail;                    // what the application says the event runs
    int eventType = 0;
    qint64 resumedNs = 0; // when it last went on running its own code
    qint64 selfNs = 0;    // its own time in this turn so far, up to resumedNs
};

// All of it is touched on the main thread only.
struct State {
    QElapsedTimer clock;
    std::atomic<int> limitMs{0};
    bool turnActive = false;
    qint64 turnStartNs = 0;
    qint64 turnStartCpuNs = 0;
    qint64 turnStartFaults = 0;
    // The event running now (until the next one or the turn's end) and the longest of the turn.
    const char* eventClass = nullptr;
    QString eventObject;
    const char* eventParentClass = nullptr;
    QString eventDetail;
    int eventType = 0;
    qint64 eventStartNs = 0;
    // Time of Unwatched work in this turn, left out of it.
    qint64 unwatchedNs = 0;
    qint64 unwatchedCpuNs = 0;
    qint64 unwatchedFaults = 0;
    QString longestEvent;
    qint64 longestEventNs = -1;
    // The longest named work and the longest dispatched task of the turn (a task may hold named work).
    const char* longestLabel = nullptr;
    qint64 longestLabelNs = -1;
    const std::type_info* longestTask = nullptr;
    qint64 longestTaskNs = -1;
    EventDetail detail = nullptr;
    // Time of the turn spent inside events delivered under an EventScope: the rest is the loop's own
    // work (the window system's queue, timers' bookkeeping), which no event names.
    qint64 insideEventsNs = 0;
    qint64 outermostStartNs = 0; // when the outermost event running now started (or the turn, if later)
    // Once the application times events itself, its event filter stands aside.
    bool scoped = false;
    std::vector<Frame> frames;
    qint64 longestTurnNs = 0;
    std::vector<LongTurn> turns;
};

State& state() {
    static State s;
    return s;
}

qint64 nowNs() {
    State& s = state();
    if (!s.clock.isValid()) {
        s.clock.start();
    }
    return s.clock.nsecsElapsed();
}

qint64 threadCpuNs() {
    timespec t{};
    return clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) == 0 ? qint64(t.tv_sec) * 1000000000 + t.tv_nsec : 0;
}

// Minor page faults of the calling thread so far: one system call, cheap enough for every turn.
qint64 threadMinorFaults() {
    rusage usage{};
    return getrusage(RUSAGE_THREAD, &usage) == 0 ? qint64(usage.ru_minflt) : 0;
}

// Who an unnamed receiver belongs to: a socket notifier says nothing, its socket or process does.
const char* parentClassOf(const QObject* receiver) {
    const QObject* parent = receiver->objectName().isEmpty() ? receiver->parent() : nullptr;
    return parent ? parent->metaObject()->className() : nullptr;
}

QString detailOf(const State& s, QObject* receiver, QEvent* event) {
    return s.detail ? s.detail(receiver, event) : QString();
}

QString describeEvent(const char* className, const QString& objectName, const char* parentClass,
                      const QString& detail, int type) {
    const char* typeName = QMetaEnum::fromType<QEvent::Type>().valueToKey(type);
    QString text = typeName ? QString::fromLatin1(typeName) : QStringLiteral("event %1").arg(type);
    if (type == QEvent::UpdateRequest || type == QEvent::Expose) {
        // What such an event does itself, around the paints it sends, is composing the window and
        // flushing it to the screen.
        text += QStringLiteral(" (flush)");
    }
    text += QStringLiteral(" to ") + QString::fromLatin1(className ? className : "?");
    if (!objectName.isEmpty()) {
        text += QStringLiteral(" \"") + objectName + QLatin1Char('"');
    } else if (parentClass) {
        text += QStringLiteral(" of ") + QString::fromLatin1(parentClass);
    }
    if (!detail.isEmpty()) {
        text += QStringLiteral(" (") + detail + QLatin1Char(')');
    }
    return text;
}

void considerEvent(State& s, const char* className, const QString& objectName, const char* parentClass,
                   const QString& detail, int type, qint64 ran) {
    if (ran > s.longestEventNs) {
        s.longestEventNs = ran;
        s.longestEvent = describeEvent(className, objectName, parentClass, detail, type);
    }
}

void closeEvent(State& s, qint64 now) {
    if (!s.eventClass) {
        return;
    }
    considerEvent(s, s.eventClass, s.eventObject, s.eventParentClass, s.eventDetail, s.eventType,
                  now - s.eventStartNs);
    s.eventClass = nullptr;
    s.eventObject.clear();
    s.eventDetail.clear();
}

QString describeTask(const std::type_info& task) {
    // Demangled only for a report: "Owner::method()::{lambda()#1}" says where the task was written.
    int status = 0;
    char* readable = abi::__cxa_demangle(task.name(), nullptr, nullptr, &status);
    QString text = QStringLiteral("task ") + QString::fromLatin1(status == 0 && readable ? readable : task.name());
    std::free(readable);
    return text;
}

void startTurn(State& s, qint64 now) {
    s.turnActive = true;
    s.turnStartNs = now;
    s.turnStartCpuNs = threadCpuNs();
    s.turnStartFaults = threadMinorFaults();
    s.unwatchedNs = 0;
    s.unwatchedCpuNs = 0;
    s.unwatchedFaults = 0;
    s.eventClass = nullptr;
    s.eventObject.clear();
    s.longestEvent.clear();
    s.longestEventNs = -1;
    s.longestLabel = nullptr;
    s.longestLabelNs = -1;
    s.longestTask = nullptr;
    s.longestTaskNs = -1;
    s.insideEventsNs = 0;
    if (!s.frames.empty()) {
        // A nested loop woke inside an event: its wait was not that event's time.
        s.frames.back().resumedNs = now;
        s.outermostStartNs = now;
    }
}

void finishTurn(State& s, qint64 now) {
    if (!s.turnActive) {
        return;
    }
    closeEvent(s, now);
    if (!s.frames.empty()) {
        // Events still running (a nested loop about to wait inside them): their time so far
        // belongs to this turn.
        s.frames.back().selfNs += now - s.frames.back().resumedNs;
        s.frames.back().resumedNs = now;
        for (Frame& f : s.frames) {
            considerEvent(s, f.eventClass, f.eventObject, f.parentClass, f.detail, f.eventType, f.selfNs);
            f.selfNs = 0;
        }
        s.insideEventsNs += now - s.outermostStartNs;
        s.outermostStartNs = now;
    }
    s.turnActive = false;
    const qint64 ns = now - s.turnStartNs - s.unwatchedNs;
    s.longestTurnNs = std::max(s.longestTurnNs, ns);
    const int limit = s.limitMs.load();
    if (limit <= 0 || ns <= qint64(limit) * 1000000) {
        return;
    }
    LongTurn turn;
    turn.ms = ns / 1000000;
    turn.cpuMs = (threadCpuNs() - s.turnStartCpuNs - s.unwatchedCpuNs) / 1000000;
    turn.pageFaults = threadMinorFaults() - s.turnStartFaults - s.unwatchedFaults;
    // Only with the application's own timing of events is the time outside them known.
    const qint64 outsideNs = s.scoped ? now - s.turnStartNs - s.insideEventsNs : 0;
    if (s.longestEvent.isEmpty()) {
        turn.what = QStringLiteral("work outside any event");
    } else if (outsideNs > s.longestEventNs) {
        // The event loop's own work held the turn: the longest event only ran beside it.
        turn.what = QStringLiteral("work outside any event (%1 ms; longest event %2 ms: %3)")
                        .arg(outsideNs / 1000000)
                        .arg(s.longestEventNs / 1000000)
                        .arg(s.longestEvent);
    } else {
        turn.what = s.longestEvent;
    }
    if (s.longestTask) {
        turn.what += QStringLiteral(" [%1: %2 ms]").arg(describeTask(*s.longestTask)).arg(s.longestTaskNs / 1000000);
    }
    if (s.longestLabel) {
        turn.what +=
            QStringLiteral(" [%1: %2 ms]").arg(QString::fromLatin1(s.longestLabel)).arg(s.longestLabelNs / 1000000);
    }
    std::fprintf(stderr, "main-thread turn of %lld ms (%lld ms on the processor; %lld page faults; limit %d ms): %s\n",
                 static_cast<long long>(turn.ms), static_cast<long long>(turn.cpuMs),
                 static_cast<long long>(turn.pageFaults), limit, turn.what.toLocal8Bit().constData());
    s.turns.push_back(std::move(turn));
}

class Watcher : public QObject {
public:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        State& s = state();
        if (s.scoped || s.limitMs.load() <= 0 || QThread::currentThread() != thread()) {
            return false;
        }
        const qint64 now = nowNs();
        if (!s.turnActive) {
            startTurn(s, now);
        } else {
            closeEvent(s, now);
        }
        s.eventClass = receiver->metaObject()->className();
        s.eventObject = receiver->objectName();
        s.eventParentClass = parentClassOf(receiver);
        s.eventDetail = detailOf(s, receiver, event);
        s.eventType = int(event->type());
        s.eventStartNs = now;
        return false;
    }
};

QPointer<Watcher>& watcher() {
    static QPointer<Watcher> w;
    return w;
}

bool onMainThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace

bool installFromEnvironment() {
    bool ok = false;
    const int limit = qEnvironmentVariableIntValue(kEnvironmentSwitch, &ok);
    if (!ok || limit <= 0) {
        return false;
    }
    install(limit);
    return limitMs() > 0;
}

void install(int limit) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !onMainThread()) {
        return;
    }
    State& s = state();
    s.limitMs.store(std::max(0, limit));
    if (limit <= 0 || watcher()) {
        return;
    }
    auto* w = new Watcher;
    w->setParent(app);
    app->installEventFilter(w);
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(app->thread())) {
        // A wake starts a turn; the loop about to wait ends it.
        QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, w, [] {
            State& st = state();
            const qint64 now = nowNs();
            finishTurn(st, now);
            startTurn(st, now);
        });
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, w, [] { finishTurn(state(), nowNs()); });
    }
    watcher() = w;
}

int limitMs() {
    return state().limitMs.load();
}

void setEventDetail(EventDetail detail) {
    state().detail = detail;
}

std::vector<LongTurn> longTurns() {
    return state().turns;
}

qint64 longestTurnMs() {
    return state().longestTurnNs / 1000000;
}

void clear() {
    State& s = state();
    s.turns.clear();
    s.longestTurnNs = 0;
    s.turnActive = false;
    s.eventClass = nullptr;
    for (Frame& f : s.frames) {
        f.selfNs = 0;
    }
}

void endTurn() {
    if (onMainThread()) {
        finishTurn(state(), nowNs());
    }
}

Label::Label(const char* name) : name_(name) {
    if (state().limitMs.load() > 0 && onMainThread()) {
        startNs_ = nowNs();
    }
}

Label::Label(const std::type_info& task) : Label(static_cast<const char*>(nullptr)) {
    task_ = &task;
}

Label::~Label() {
    if (startNs_ < 0) {
        return;
    }
    State& s = state();
    const qint64 ran = nowNs() - startNs_;
    if (task_ && ran > s.longestTaskNs) {
        s.longestTaskNs = ran;
        s.longestTask = task_;
    } else if (!task_ && ran > s.longestLabelNs) {
        s.longestLabelNs = ran;
        s.longestLabel = name_;
    }
}

Unwatched::Unwatched() {
    if (state().limitMs.load() > 0 && onMainThread()) {
        startNs_ = nowNs();
        startCpuNs_ = threadCpuNs();
        startFaults_ = threadMinorFaults();
    }
}

Unwatched::~Unwatched() {
    if (startNs_ < 0) {
        return;
    }
    State& s = state();
    const qint64 now = nowNs();
    const qint64 ran = now - startNs_;
    s.unwatchedNs += ran;
    s.unwatchedCpuNs += threadCpuNs() - startCpuNs_;
    s.unwatchedFaults += threadMinorFaults() - startFaults_;
    // Nor is it the time of the event it ran in.
    if (!s.frames.empty()) {
        s.frames.back().resumedNs = std::min(s.frames.back().resumedNs + ran, now);
    } else if (s.eventClass) {
        s.eventStartNs = std::min(s.eventStartNs + ran, now);
    }
}

EventScope::EventScope(QObject* receiver, QEvent* event) {
    State& s = state();
    if (s.limitMs.load() <= 0 || !onMainThread()) {
        return;
    }
    active_ = true;
    s.scoped = true;
    const qint64 now = nowNs();
    if (!s.turnActive) {
        startTurn(s, now);
    }
    if (!s.frames.empty()) {
        Frame& outer = s.frames.back();
        outer.selfNs += now - outer.resumedNs;
    } else {
        s.outermostStartNs = now;
    }
    s.frames.push_back({receiver->metaObject()->className(), receiver->objectName(), parentClassOf(receiver),
                        detailOf(s, receiver, event), int(event->type()), now, 0});
}

EventScope::~EventScope() {
    if (!active_) {
        return;
    }
    State& s = state();
    if (s.frames.empty()) {
        return;
    }
    const qint64 now = nowNs();
    Frame done = std::move(s.frames.back());
    s.frames.pop_back();
    if (s.turnActive) {
        considerEvent(s, done.eventClass, done.eventObject, done.parentClass, done.detail, done.eventType,
                      done.selfNs + now - done.resumedNs);
    }
    if (!s.frames.empty()) {
        s.frames.back().resumedNs = now;
    } else if (s.turnActive) {
        s.insideEventsNs += now - std::max(s.outermostStartNs, s.turnStartNs);
    }
}

} // namespace zv::MainTurnWatchdog
