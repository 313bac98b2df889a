#include "platform/Dispatch.h"
#include "platform/MainTurnWatchdog.h"
#include "support/hang_bound.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <ctime>
#include <sys/mman.h>
#include <unistd.h>
#include <functional>

namespace W = zv::MainTurnWatchdog;

namespace {

void busy(int ms) {
    QThread::msleep(ms);
}

// Runs the real event loop (which waits between turns) for a while.
void spinWaitingLoop(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the loop until the work under test has run (however late a busy machine runs it), then lets
// it wait once: the turn that ran the work is over.
void runUntilRanThenWait(const bool& ran) {
    ASSERT_TRUE(zv::Dispatch::runMainLoopUntil([&] { return ran; }, zvtest::kHangMs));
    spinWaitingLoop(50);
}

} // namespace

TEST(MainTurnWatchdog, RecordsOnlyTurnsOverTheLimitWithWhatRan) {
    qputenv(W::kEnvironmentSwitch, "50");
    ASSERT_TRUE(W::installFromEnvironment());
    EXPECT_EQ(W::limitMs(), 50);
    for (bool waiting : {true, false}) {
        SCOPED_TRACE(waiting ? "a loop that waits" : "a loop run by hand");
        W::clear();
        bool ran = false, lastRan = false;
        qint64 slowTook = -1;
        QEventLoop loop;
        zv::Dispatch::main([] { busy(5); });
        zv::Dispatch::after(20, [&] {
            QElapsedTimer took;
            took.start();
            {
                W::Label label("slow task");
                busy(90);
            }
            ran = true;
            slowTook = took.elapsed();
            // The next task comes a long wait later: a turn that went on over the wait would be
            // longer than the task by that much, however a busy machine stretches the task.
            zv::Dispatch::after(1000, [&] {
                busy(5);
                lastRan = true;
                loop.quit();
            });
        });
        if (waiting) {
            QTimer::singleShot(zvtest::kHangMs, &loop, &QEventLoop::quit);
            loop.exec();
        } else {
            zv::Dispatch::runMainLoopUntil([&] { return lastRan; }, zvtest::kHangMs);
        }
        ASSERT_TRUE(ran && lastRan);
        const std::vector<W::LongTurn> turns = W::longTurns();
        ASSERT_EQ(turns.size(), 1u);
        EXPECT_GE(turns[0].ms, 85);
        EXPECT_LT(turns[0].ms, slowTook + 1000) << "the turn must end when the loop goes back to waiting";
        EXPECT_TRUE(turns[0].what.contains(QStringLiteral("slow task"))) << turns[0].what.toStdString();
        EXPECT_TRUE(turns[0].what.contains(QStringLiteral("Timer"))) << turns[0].what.toStdString();
        EXPECT_GE(W::longestTurnMs(), 85);
    }
}

TEST(MainTurnWatchdog, OffRecordsNothingAndSetUpIsNotATurn) {
    W::install(50);
    busy(80); // a test's own set-up outside the loop
    W::clear();
    spinWaitingLoop(50);
    EXPECT_TRUE(W::longTurns().empty());

    W::install(0);
    zv::Dispatch::main([] { busy(80); });
    spinWaitingLoop(150);
    EXPECT_TRUE(W::longTurns().empty());
    qputenv(W::kEnvironmentSwitch, "0");
    EXPECT_FALSE(W::installFromEnvironment());
}

// A turn that waits (for a core, a lock, a sleep) is as long as one that computes, but only the
// second spends the main thread's processor time: tests on a shared machine judge that.
TEST(MainTurnWatchdog, TellsProcessorTimeFromWaiting) {
    W::install(50);
    W::clear();
    zv::Dispatch::after(10, [] { busy(90); });
    zv::Dispatch::after(150, [] {
        // 90 ms of this thread's own processor time, however long other processes make it take.
        const auto cpuMs = [] {
            timespec t{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
            return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
        };
        const qint64 start = cpuMs();
        volatile quint64 sink = 0;
        while (cpuMs() - start < 90) {
            sink = sink + 1;
        }
    });
    zv::Dispatch::runMainLoopUntil([&] { return W::longTurns().size() >= 2; }, zvtest::kHangMs);
    const std::vector<W::LongTurn> turns = W::longTurns();
    W::install(0);
    ASSERT_GE(turns.size(), 2u);
    EXPECT_GE(turns[0].ms, 85);
    EXPECT_LT(turns[0].cpuMs, 30) << "a sleeping turn spent the processor";
    EXPECT_GE(turns[1].ms, 85);
    EXPECT_GE(turns[1].cpuMs, 85) << "a computing turn showed no processor time";
    EXPECT_LE(turns[1].cpuMs, turns[1].ms + 1);
}

namespace {

// Maps `pages` fresh pages and writes to each once: a minor page fault apiece.
void touchFreshPages(long pages) {
    if (pages == 0) {
        return;
    }
    const long pageSize = sysconf(_SC_PAGESIZE);
    const size_t bytes = size_t(pages * pageSize);
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(p, MAP_FAILED);
    // One huge page would take 512 pages' touches in one fault.
    madvise(p, bytes, MADV_NOHUGEPAGE);
    for (long i = 0; i < pages; ++i) {
        static_cast<volatile char*>(p)[i * pageSize] = 1;
    }
    munmap(p, bytes);
}

} // namespace

// A long turn counts the pages the main thread touched fresh in it (a new window's backing store is
// thousands), but not those of a test's own tooling nor of the turns before.
TEST(MainTurnWatchdog, CountsTheTurnsPageFaults) {
    constexpr long kPages = 3000;
    const struct {
        long workPages, toolPages;
    } cases[] = {{kPages, 0}, {0, kPages}};
    W::install(50);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "work " << c.workPages << " pages, tool " << c.toolPages << " pages");
        W::clear();
        bool ran = false;
        zv::Dispatch::after(5, [&] {
            {
                W::Unwatched tool;
                touchFreshPages(c.toolPages);
            }
            touchFreshPages(c.workPages);
            busy(70);
            ran = true;
        });
        runUntilRanThenWait(ran);
        const std::vector<W::LongTurn> turns = W::longTurns();
        ASSERT_EQ(turns.size(), 1u);
        if (c.workPages > 0) {
            EXPECT_GE(turns[0].pageFaults, c.workPages);
        } else {
            EXPECT_LT(turns[0].pageFaults, kPages / 2) << "the tool's pages were charged to the turn";
        }
    }
    W::install(0);
}

namespace {

// Sends `nested` to `inner` while it handles its own event, and sleeps before or after.
class Sender : public QObject {
public:
    QObject* inner = nullptr;
    int ownMs = 0;
    int nestedMs = 0;
    bool ran = false;
    bool event(QEvent* e) override {
        if (e->type() != QEvent::User) {
            return QObject::event(e);
        }
        QEvent nested(QEvent::Type(QEvent::User + 1));
        QCoreApplication::sendEvent(inner, &nested);
        busy(ownMs);
        ran = true;
        return true;
    }
};

class Sleeper : public QObject {
public:
    int ms = 0;
    bool ran = false;
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User + 1) {
            busy(ms);
            ran = true;
            return true;
        }
        return QObject::event(e);
    }
};

} // namespace

// An event that sends another and then works on (a window's update request flushing after the
// last paint it sent) is charged its own time, not the nested event's.
TEST(MainTurnWatchdog, ChargesEachEventOnlyItsOwnTime) {
    const struct {
        int outerMs, innerMs;
        const char* blamed;
    } cases[] = {{90, 0, "outer"}, {0, 90, "inner"}};
    W::install(50);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.blamed);
        Sleeper inner;
        inner.setObjectName(QStringLiteral("inner"));
        inner.ms = c.innerMs;
        Sender outer;
        outer.setObjectName(QStringLiteral("outer"));
        outer.inner = &inner;
        outer.ownMs = c.outerMs;
        W::clear();
        QCoreApplication::postEvent(&outer, new QEvent(QEvent::User));
        runUntilRanThenWait(outer.ran);
        const std::vector<W::LongTurn> turns = W::longTurns();
        ASSERT_EQ(turns.size(), 1u);
        EXPECT_TRUE(turns[0].what.contains(QStringLiteral("\"%1\"").arg(QLatin1String(c.blamed))))
            << turns[0].what.toStdString();
    }
    W::install(0);
}

// A task handed to the main thread is named by the function that handed it over, guarded or not.
TEST(MainTurnWatchdog, NamesADispatchedTaskByWhereItCameFrom) {
    QObject guard;
    bool ran = false;
    const std::vector<std::function<void()>> dispatches = {
        [&] {
            zv::Dispatch::main([&] {
                busy(80);
                ran = true;
            });
        },
        [&] {
            zv::Dispatch::after(5, &guard, [&] {
                busy(80);
                ran = true;
            });
        },
    };
    W::install(50);
    for (const auto& dispatch : dispatches) {
        W::clear();
        ran = false;
        dispatch();
        runUntilRanThenWait(ran);
        const std::vector<W::LongTurn> turns = W::longTurns();
        ASSERT_EQ(turns.size(), 1u);
        EXPECT_TRUE(turns[0].what.contains(QStringLiteral("[task MainTurnWatchdog_NamesADispatchedTask")))
            << turns[0].what.toStdString();
    }
    W::install(0);
}

// An unnamed receiver (a socket notifier) is told by whose it is; a test's own tooling that answers
// inside a turn is left out of it, the editor's work around it still counts. The tool sleeps far
// longer than the work, so a turn charged with it is longer than the tool's own measured time,
// however a loaded machine stretches both.
TEST(MainTurnWatchdog, NamesAnUnnamedReceiverByItsOwnerAndLeavesUnwatchedWorkOut) {
    const struct {
        int workMs, toolMs;
        bool recorded;
    } cases[] = {{90, 0, true}, {5, 300, false}, {70, 300, true}};
    W::install(50);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "work " << c.workMs << " ms, tool " << c.toolMs << " ms");
        QTimer owner; // a class of Qt's own, so the name is not this test's
        Sleeper inner; // no class of its own in Qt's eyes: a QObject
        inner.setParent(&owner);
        inner.ms = c.workMs;
        W::clear();
        qint64 toolTook = 0;
        bool ran = false;
        zv::Dispatch::after(5, [&] {
            {
                W::Unwatched tool;
                QElapsedTimer t;
                t.start();
                busy(c.toolMs);
                toolTook = t.elapsed();
            }
            QEvent e(QEvent::Type(QEvent::User + 1));
            QCoreApplication::sendEvent(&inner, &e);
            ran = true;
        });
        runUntilRanThenWait(ran);
        const std::vector<W::LongTurn> turns = W::longTurns();
        ASSERT_EQ(turns.size(), c.recorded ? 1u : 0u);
        if (c.recorded) {
            if (c.toolMs > 0) {
                EXPECT_LT(turns[0].ms, toolTook) << "the tool's time was charged to the turn";
            }
            EXPECT_TRUE(turns[0].what.contains(QStringLiteral("to QObject of QTimer")))
                << "the tool's time was charged to the task around it: " << turns[0].what.toStdString();
        }
    }
    W::install(0);
}

// Work the loop does outside any event (here a slot on the dispatcher's wake, as the window system's
// queue is handled) is the turn's cause when it outlasts every event: the short event that happened
// to run beside it is not blamed.
TEST(MainTurnWatchdog, WorkOutsideEventsIsNamedAsSuchWhenItHoldsTheTurn) {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    ASSERT_NE(dispatcher, nullptr);
    W::install(50);
    const struct {
        int outsideMs, eventMs;
        bool outsideBlamed;
    } cases[] = {{90, 5, true}, {5, 90, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "outside " << c.outsideMs << " ms, event " << c.eventMs << " ms");
        Sleeper event;
        event.setObjectName(QStringLiteral("beside"));
        event.ms = c.eventMs;
        bool armed = false;
        const QMetaObject::Connection wake = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [&] {
            if (armed) {
                armed = false;
                busy(c.outsideMs);
                QEvent e(QEvent::Type(QEvent::User + 1));
                QCoreApplication::sendEvent(&event, &e);
            }
        });
        W::clear();
        zv::Dispatch::after(20, [&] { armed = true; });
        runUntilRanThenWait(event.ran);
        QObject::disconnect(wake);
        const std::vector<W::LongTurn> turns = W::longTurns();
        ASSERT_EQ(turns.size(), 1u);
        EXPECT_EQ(turns[0].what.startsWith(QStringLiteral("work outside any event")), c.outsideBlamed)
            << turns[0].what.toStdString();
        EXPECT_TRUE(turns[0].what.contains(QStringLiteral("\"beside\""))) << turns[0].what.toStdString();
    }
    W::install(0);
}

// The application may say what an event runs (the command a menu's release triggers): a long turn
// reports it with the event.
TEST(MainTurnWatchdog, ReportsWhatTheApplicationSaysAnEventRuns) {
    W::setEventDetail([](QObject* receiver, QEvent* event) {
        return event->type() == QEvent::User + 1 ? QStringLiteral("command of ") + receiver->objectName() : QString();
    });
    const auto reset = qScopeGuard([] { W::setEventDetail(nullptr); });
    W::install(50);
    Sleeper event;
    event.setObjectName(QStringLiteral("item"));
    event.ms = 80;
    W::clear();
    QCoreApplication::postEvent(&event, new QEvent(QEvent::Type(QEvent::User + 1)));
    runUntilRanThenWait(event.ran);
    const std::vector<W::LongTurn> turns = W::longTurns();
    ASSERT_EQ(turns.size(), 1u);
    EXPECT_TRUE(turns[0].what.contains(QStringLiteral("\"item\" (command of item)"))) << turns[0].what.toStdString();
    W::install(0);
}
