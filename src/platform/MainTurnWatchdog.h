#pragma once

#include <QString>

#include <typeinfo>
#include <vector>

class QEvent;
class QObject;

// Watches the main thread's turns (one wake of the event loop until it waits again) and records
// each that runs over a limit, with what ran longest in it. Off unless switched on, by the
// environment (ZV_MAIN_TURN_LIMIT_MS=50) or by a test or benchmark.
namespace zv::MainTurnWatchdog {

// The environment switch: a limit in milliseconds; unset, empty or 0 leaves the watchdog off.
inline constexpr const char* kEnvironmentSwitch = "ZV_MAIN_TURN_LIMIT_MS";

struct LongTurn {
    qint64 ms = 0;
    // The main thread's own processor time in the turn: unlike `ms`, not stretched when other
    // processes keep the thread waiting for a core.
    qint64 cpuMs = 0;
    // The main thread's minor page faults in the turn: first touches of fresh memory (a new
    // window's backing store), each a trip into the kernel that shows in `cpuMs`.
    qint64 pageFaults = 0;
    QString what; // the event (type and receiver) or labelled work that ran longest in the turn
};

// Reads the switch and installs the watchdog when it holds a limit; true when watching. A long
// turn is also written to stderr ("main-thread turn of N ms (M ms on the processor; F page faults ..."), so a run that checks stderr fails on it.
bool installFromEnvironment();
// Watches with the given limit (0 stops watching). Needs the application object; main thread only.
void install(int limitMs);
int limitMs();

// What was recorded since the last clear(), oldest first.
std::vector<LongTurn> longTurns();
// The longest turn seen since the last clear(), whether over the limit or not.
qint64 longestTurnMs();
// Forgets what was recorded, and the turn in progress (a test's own set-up is not a turn).
void clear();
// Ends the turn in progress: for loops that run events by hand without ever waiting.
void endTurn();

// Says more of an event than its type and receiver: what it is about to run (the command a menu
// item's release triggers). Called as each event starts, on the main thread; returns "" when it
// has nothing to add. The application sets one, since only it knows its widgets.
using EventDetail = QString (*)(QObject* receiver, QEvent* event);
void setEventDetail(EventDetail detail);

// Names work on the main thread for the turn it runs in (a dispatched task, a save's snapshot):
// a long turn is reported by the longest labelled work when there is one.
class Label {
public:
    explicit Label(const char* name);
    // A task named by its function's type: a lambda's names the function it was written in.
    explicit Label(const std::type_info& task);
    ~Label();
    Label(const Label&) = delete;
    Label& operator=(const Label&) = delete;

private:
    const char* name_ = nullptr;
    const std::type_info* task_ = nullptr;
    qint64 startNs_ = -1; // -1: not watching
};

// Work of a test's own tooling on the main thread (a probe answering what is on screen): its time
// is left out of the turn it runs in, which is timed as if it had not run. The editor never uses it.
class Unwatched {
public:
    Unwatched();
    ~Unwatched();
    Unwatched(const Unwatched&) = delete;
    Unwatched& operator=(const Unwatched&) = delete;

private:
    qint64 startNs_ = -1; // -1: not watching
    qint64 startCpuNs_ = 0;
    qint64 startFaults_ = 0;
};

// Times one event delivery, for an application's notify(): each event is charged only the time it
// spends outside the events it sends in turn, so that the flush after a window's last paint shows
// as the window's own update and a dialog built inside a click shows as the click.
class EventScope {
public:
    EventScope(QObject* receiver, QEvent* event);
    ~EventScope();
    EventScope(const EventScope&) = delete;
    EventScope& operator=(const EventScope&) = delete;

private:
    bool active_ = false;
};

// The application class with every event timed: `Watched<QApplication> app(argc, argv);`.
// Without it the watchdog still works from an event filter, which charges a nested event's
// successors to it.
template <class App> class Watched : public App {
public:
    using App::App;
    bool notify(QObject* receiver, QEvent* event) override {
        EventScope scope(receiver, event);
        return App::notify(receiver, event);
    }
};

} // namespace zv::MainTurnWatchdog
