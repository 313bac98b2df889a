#include "platform/MainTurnWatchdog.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMetaEnum>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <ctime>

namespace zv::MainTurnWatchdog {

namespace {

// All of it is touched on the main thread only.
struct State {
    QElapsedTimer clock;
    std::atomic<int> limitMs{0};
    bool turnActive = false;
    qint64 turnStartNs = 0;
    qint64 turnStartCpuNs = 0;
    // The event running now (until the next one or the turn's end) and the longest of the turn.
    const char* eventClass = nullptr;
    QString eventObject;
    int eventType = 0;
    qint64 eventStartNs = 0;
    QString longestEvent;
    qint64 longestEventNs = -1;
    const char* longestLabel = nullptr;
    qint64 longestLabelNs = -1;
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

QString describeEvent(const char* className, const QString& objectName, int type) {
    const char* typeName = QMetaEnum::fromType<QEvent::Type>().valueToKey(type);
    QString text = typeName ? QString::fromLatin1(typeName) : QStringLiteral("event %1").arg(type);
    text += QStringLiteral(" to ") + QString::fromLatin1(className ? className : "?");
    if (!objectName.isEmpty()) {
        text += QStringLiteral(" \"") + objectName + QLatin1Char('"');
    }
    return text;
}

void closeEvent(State& s, qint64 now) {
    if (!s.eventClass) {
        return;
    }
    const qint64 ran = now - s.eventStartNs;
    if (ran > s.longestEventNs) {
        s.longestEventNs = ran;
        s.longestEvent = describeEvent(s.eventClass, s.eventObject, s.eventType);
    }
    s.eventClass = nullptr;
    s.eventObject.clear();
}

void startTurn(State& s, qint64 now) {
    s.turnActive = true;
    s.turnStartNs = now;
    s.turnStartCpuNs = threadCpuNs();
    s.eventClass = nullptr;
    s.eventObject.clear();
    s.longestEvent.clear();
    s.longestEventNs = -1;
    s.longestLabel = nullptr;
    s.longestLabelNs = -1;
}

void finishTurn(State& s, qint64 now) {
    if (!s.turnActive) {
        return;
    }
    closeEvent(s, now);
    s.turnActive = false;
    const qint64 ns = now - s.turnStartNs;
    s.longestTurnNs = std::max(s.longestTurnNs, ns);
    const int limit = s.limitMs.load();
    if (limit <= 0 || ns <= qint64(limit) * 1000000) {
        return;
    }
    LongTurn turn;
    turn.ms = ns / 1000000;
    turn.cpuMs = (threadCpuNs() - s.turnStartCpuNs) / 1000000;
    turn.what = s.longestEvent.isEmpty() ? QStringLiteral("work outside any event") : s.longestEvent;
    if (s.longestLabel) {
        turn.what +=
            QStringLiteral(" [%1: %2 ms]").arg(QString::fromLatin1(s.longestLabel)).arg(s.longestLabelNs / 1000000);
    }
    std::fprintf(stderr, "main-thread turn of %lld ms (%lld ms on the processor; limit %d ms): %s\n",
                 static_cast<long long>(turn.ms), static_cast<long long>(turn.cpuMs), limit,
                 turn.what.toLocal8Bit().constData());
    s.turns.push_back(std::move(turn));
}

class Watcher : public QObject {
public:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        State& s = state();
        if (s.limitMs.load() <= 0 || QThread::currentThread() != thread()) {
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

Label::~Label() {
    if (startNs_ < 0) {
        return;
    }
    State& s = state();
    const qint64 ran = nowNs() - startNs_;
    if (ran > s.longestLabelNs) {
        s.longestLabelNs = ran;
        s.longestLabel = name_;
    }
}

} // namespace zv::MainTurnWatchdog
