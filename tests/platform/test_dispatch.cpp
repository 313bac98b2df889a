/*
 * Checks how blocks reach the main loop, the shared workers, a serial queue and timers, and when
 * they are dropped instead. The tests run on the main thread, post work, then turn the loop with
 * runMainLoopUntil, which stops when its condition holds or its time runs out. A condition that
 * stays false is used to let the loop turn for a fixed while, so that a block or tick that should
 * not come has its chance to show. Most blocks capture the test's locals by reference, so a test
 * has to see its work finished before it returns.
 */
#include "platform/Dispatch.h"
#include "platform/DispatchGuard.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QThread>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

using namespace zv;

TEST(Dispatch, MainRunsOnMainThreadLaterAndGlobalRunsElsewhere) {
    std::atomic<bool> fromGlobalOnMain{false};
    std::atomic<bool> globalOffMain{false};
    std::atomic<bool> done{false};
    bool inline_ = true;
    Dispatch::main([&] { inline_ = false; });
    EXPECT_TRUE(inline_) << "main() must queue, never run inline";
    Dispatch::global([&] {
        globalOffMain = !Dispatch::isMainThread();
        Dispatch::main([&] {
            fromGlobalOnMain = Dispatch::isMainThread();
            done = true;
        });
    });
    // done is set last in the nested block, so the other flags are final once this returns. The
    // first block was queued ahead of the nested one, which is why inline_ can be checked right
    // after.
    ASSERT_TRUE(Dispatch::runMainLoopUntil([&] { return done.load(); }, 5000));
    EXPECT_FALSE(inline_);
    EXPECT_TRUE(globalOffMain);
    EXPECT_TRUE(fromGlobalOnMain);
}

TEST(Dispatch, AfterWaitsAndIsDroppedWhenGuardDies) {
    QElapsedTimer clock;
    clock.start();
    qint64 firedAt = -1;
    bool guardedFired = false;
    auto* guard = new QObject;
    // This unguarded block doubles as the clock for the guarded one: once it has fired at about 60
    // ms, the 10 ms block is long overdue, so a false guardedFired means dropped and not merely
    // pending.
    Dispatch::after(60, [&] { firedAt = clock.elapsed(); });
    Dispatch::after(10, guard, [&] { guardedFired = true; });
    delete guard;
    ASSERT_TRUE(Dispatch::runMainLoopUntil([&] { return firedAt >= 0; }, 5000));
    EXPECT_GE(firedAt, 55);
    EXPECT_FALSE(guardedFired);
}

// Work on a worker reports back through a guard made on the main thread: whether the object died
// before the worker posted or between the post and the main loop's turn, the block is dropped.
TEST(DispatchGuard, WorkerReportIsDroppedWhenItsObjectDiedMeanwhile) {
    auto* kept = new QObject;
    auto* diesBeforePost = new QObject;
    auto* diesAfterPost = new QObject;
    const DispatchGuard keptGuard(kept), beforeGuard(diesBeforePost), afterGuard(diesAfterPost);
    EXPECT_TRUE(beforeGuard.isAlive());
    Semaphore firstGone, posted;
    bool keptRan = false, keptLaterRan = false, droppedRan = false;
    // The guards are captured by value, so the worker holds its own copies of guards made while
    // the objects were alive.
    Dispatch::global([&, keptGuard, beforeGuard, afterGuard] {
        firstGone.wait();
        Dispatch::main(beforeGuard, [&] { droppedRan = true; });
        Dispatch::after(1, beforeGuard, [&] { droppedRan = true; });
        Dispatch::main(afterGuard, [&] { droppedRan = true; });
        Dispatch::after(1, afterGuard, [&] { droppedRan = true; });
        Dispatch::main(keptGuard, [&] { keptRan = true; });
        Dispatch::after(1, keptGuard, [&] { keptLaterRan = true; });
        posted.signal();
    });
    delete diesBeforePost;
    firstGone.signal();
    // Waiting here blocks the main thread without turning its loop, so none of the posted blocks
    // can run before diesAfterPost is deleted. Turning the loop instead would let the afterGuard
    // blocks run while their object still lives.
    ASSERT_TRUE(posted.wait(5000));
    delete diesAfterPost; // its blocks are queued, not yet run
    EXPECT_FALSE(beforeGuard.isAlive());
    ASSERT_TRUE(Dispatch::runMainLoopUntil([&] { return keptRan && keptLaterRan; }, 5000));
    Dispatch::runMainLoopUntil([] { return false; }, 20);
    EXPECT_FALSE(droppedRan);
    delete kept;
    EXPECT_FALSE(keptGuard.isAlive());
    EXPECT_FALSE(DispatchGuard().isAlive());
}

namespace {
// The three ways of handing an object to the dispatcher as a guard.
const std::vector<std::pair<const char*, std::function<void(QObject*, bool*)>>>& rawGuardCalls() {
    // Each entry pairs a label for failure messages with a call that sets *ran if its block runs.
    // In the last one the DispatchGuard itself is built inside the call, hence on the worker.
    static const std::vector<std::pair<const char*, std::function<void(QObject*, bool*)>>> calls = {
        {"main", [](QObject* o, bool* ran) { Dispatch::main(o, [ran] { *ran = true; }); }},
        {"after", [](QObject* o, bool* ran) { Dispatch::after(0, o, [ran] { *ran = true; }); }},
        {"guard", [](QObject* o, bool* ran) { Dispatch::main(DispatchGuard(o), [ran] { *ran = true; }); }},
    };
    return calls;
}

// Joins before returning, so whatever fn logged or captured by reference is settled when the
// caller looks at it.
void callOnWorker(const std::function<void()>& fn) {
    std::thread worker(fn);
    worker.join();
}
} // namespace

// An object handed over as a guard off the main thread is refused, and loudly: an abort in debug
// builds, an error message and a dropped block otherwise. The object is already gone, as it may be
// when a worker reports back; nothing may run for it.
TEST(DispatchGuardDeathTest, RawObjectOffTheMainThreadIsRefused) {
    auto* gone = new QObject;
    delete gone;
#ifdef QT_NO_DEBUG
    // Static because the message handler is a plain function pointer and its lambda can capture
    // nothing. The lock is needed as the handler runs on whichever thread logs.
    static std::mutex lock;
    static QStringList messages;
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& m) {
            if (type == QtCriticalMsg) {
                std::lock_guard g(lock);
                messages.append(m);
            }
        });
    for (const auto& guardCall : rawGuardCalls()) {
        const char* name = guardCall.first;
        const auto& call = guardCall.second;
        messages.clear();
        bool ran = false;
        callOnWorker([&] { call(gone, &ran); });
        Dispatch::runMainLoopUntil([] { return false; }, 20);
        EXPECT_FALSE(ran) << name;
        std::lock_guard g(lock);
        ASSERT_EQ(messages.size(), 1) << name;
        EXPECT_TRUE(messages.first().contains(QStringLiteral("off the main thread"))) << name;
    }
    qInstallMessageHandler(previous);
#else
    // The threadsafe style runs the test binary afresh for the dying statement instead of carrying
    // on in a bare fork, which matters once a process has several threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const auto& guardCall : rawGuardCalls()) {
        const char* name = guardCall.first;
        const auto& call = guardCall.second;
        bool ran = false;
        EXPECT_DEATH(callOnWorker([&] { call(gone, &ran); }), "off the main thread") << name;
    }
#endif
}

TEST(SerialQueue, RunsBlocksInOrderOneAtATime) {
    std::vector<int> order;
    std::atomic<int> concurrent{0};
    std::atomic<int> maxConcurrent{0};
    {
        SerialQueue q("test");
        for (int i = 0; i < 50; ++i) {
            q.async([&, i] {
                // If two blocks overlapped, the second would read 2 here; the sleep below holds
                // each block open long enough to make an overlap likely.
                int now = ++concurrent;
                maxConcurrent = std::max(maxConcurrent.load(), now);
                order.push_back(i);
                QThread::usleep(100);
                --concurrent;
            });
        }
        int value = 0;
        // sync returns after its block has run, so value can be read at once.
        q.sync([&] { value = 7; });
        EXPECT_EQ(value, 7);
    }
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(order[i], i);
    }
    EXPECT_EQ(maxConcurrent, 1);
}

TEST(Timer, RepeatsUntilStoppedAndDiesWithItsOwner) {
    int ticks = 0;
    Timer t;
    t.setInterval(10);
    t.setHandler([&] {
        if (++ticks == 3) {
            t.stop();
        }
    });
    t.start();
    EXPECT_TRUE(t.isActive());
    Dispatch::runMainLoopUntil([&] { return ticks >= 3; }, 5000);
    // At a 10 ms interval, 60 ms would bring about six more ticks if stopping from inside the
    // handler had no effect.
    Dispatch::runMainLoopUntil([] { return false; }, 60);
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(t.isActive());

    int ownedTicks = 0;
    auto* owner = new QObject;
    auto* owned = new Timer(owner);
    owned->setHandler([&] { ++ownedTicks; });
    owned->start(5);
    // The owner deletes the timer as its child before the loop has turned, so not even the first 5
    // ms tick arrives.
    delete owner;
    Dispatch::runMainLoopUntil([] { return false; }, 50);
    EXPECT_EQ(ownedTicks, 0);
}

TEST(Timer, StartingNowTicksAtOnceThenKeepsItsInterval) {
    int ticks = 0;
    Timer t;
    // A minute is far longer than the test, so the single tick can only come from startNow.
    t.setInterval(60'000);
    t.setHandler([&] { ++ticks; });
    t.startNow();
    Dispatch::runMainLoopUntil([&] { return ticks >= 1; }, 5000);
    Dispatch::runMainLoopUntil([] { return false; }, 30);
    EXPECT_EQ(ticks, 1);
    EXPECT_TRUE(t.isActive());
    EXPECT_EQ(t.interval(), 60'000);
    // A plain start after a stop waits its whole interval.
    t.stop();
    t.start();
    Dispatch::runMainLoopUntil([] { return false; }, 30);
    EXPECT_EQ(ticks, 1);
}

TEST(Semaphore, SignalsAcrossThreadsAndTimesOut) {
    Semaphore s;
    EXPECT_FALSE(s.wait(20));
    Dispatch::global([&] { s.signal(); });
    EXPECT_TRUE(s.wait(5000));

    OnceFlag flag;
    int runs = 0;
    for (int i = 0; i < 3; ++i) {
        once(flag, [&] { ++runs; });
    }
    EXPECT_EQ(runs, 1);
}

// Qt's smooth scaling of a large picture splits the work over Qt's global pool and waits for it.
// Background work that sat on that pool froze for good when the pool had one thread (one core).
TEST(Dispatch, BackgroundWorkLeavesQtsOwnPoolToQt) {
    QThreadPool* qtPool = QThreadPool::globalInstance();
    const int savedMax = qtPool->maxThreadCount();
    qtPool->setMaxThreadCount(1);
    std::atomic<int> finished{0};
    std::atomic<bool> onQtPool{false};
    auto scale = [&] {
        // Or-ing keeps an earlier true, so the second run cannot hide that the first was on Qt's
        // pool.
        onQtPool = onQtPool || qtPool->contains(QThread::currentThread());
        QImage big(3000, 2000, QImage::Format_RGB32);
        big.fill(Qt::darkCyan);
        const QImage small = big.scaled(600, 400, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // 3000x2000 and 600x400 are both 3:2, so keeping the aspect ratio still gives exactly this
        // size.
        if (small.size() == QSize(600, 400)) {
            ++finished;
        }
    };
    SerialQueue serial("scale");
    Dispatch::global(scale);
    serial.async(scale);
    const bool done = Dispatch::runMainLoopUntil([&] { return finished.load() == 2; }, 20000);
    // Restored before the assertions, since a failing ASSERT_TRUE returns at once and would leave
    // later tests with a one-thread pool.
    qtPool->setMaxThreadCount(savedMax);
    EXPECT_FALSE(onQtPool);
    ASSERT_TRUE(done) << "a background picture scaling never finished";
}
