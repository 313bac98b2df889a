#include "platform/Dispatch.h"
#include "platform/DispatchGuard.h"

#include "platform/MainTurnWatchdog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMetaObject>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>

namespace zv {

namespace Dispatch {

static QObject* mainContext() {
    // QCoreApplication lives on the main thread; queued calls on it run there.
    return QCoreApplication::instance();
}

// The task under the watchdog's label of its own type, which names where it was written: the
// queued call that runs it says only "MetaCall" or "Timer".
static std::function<void()> labelled(std::function<void()> fn) {
    const std::type_info& task = fn.target_type();
    return [fn = std::move(fn), &task] {
        MainTurnWatchdog::Label label(task);
        fn();
    };
}

static void post(std::function<void()> fn) {
    if (QObject* ctx = mainContext()) {
        QMetaObject::invokeMethod(ctx, std::move(fn), Qt::QueuedConnection);
    }
}

void main(std::function<void()> fn) {
    post(labelled(std::move(fn)));
}

// A guard taken off the main thread reads an object that may be half destroyed there: refused
// loudly, so that a new caller shows up in the first test run that reaches it.
static bool refusedOffMainThread(const char* call) {
    if (isMainThread()) {
        return false;
    }
    qCritical("%s: an object was given as a guard off the main thread, where it may be in its destructor; "
              "the block is dropped. Make a zv::DispatchGuard on the main thread before the work starts.",
              call);
    Q_ASSERT_X(false, call, "object guard taken off the main thread");
    return true;
}

static std::function<void()> guarded(DispatchGuard guard, std::function<void()> fn) {
    return [guard = std::move(guard), fn = std::move(fn)] {
        if (guard.isAlive()) {
            fn();
        }
    };
}

void main(const DispatchGuard& guard, std::function<void()> fn) {
    post(guarded(guard, labelled(std::move(fn))));
}

void main(QObject* guard, std::function<void()> fn) {
    if (!refusedOffMainThread("zv::Dispatch::main")) {
        main(DispatchGuard(guard), std::move(fn));
    }
}

QThreadPool& pool() {
    // Never Qt's global pool: Qt's smooth image scaling and its painter split their work over that
    // pool and wait for it, so a task of ours holding its threads (one on a single core) froze them.
    static QThreadPool* const editorPool = [] {
        auto* p = new QThreadPool;
        p->setObjectName(QStringLiteral("zv-background"));
        // Tasks wait on one another (a serial queue's block, a download): never fewer than four.
        p->setMaxThreadCount(std::max(4, QThread::idealThreadCount()));
        // As Qt's own pool is, it is drained when the application object goes.
        qAddPostRoutine([] { pool().waitForDone(); });
        return p;
    }();
    return *editorPool;
}

void global(std::function<void()> fn) {
    pool().start(std::move(fn));
}

static void postAfter(int ms, std::function<void()> fn) {
    post([ms, fn = std::move(fn)]() mutable {
        QTimer::singleShot(ms, Qt::PreciseTimer, mainContext(), std::move(fn));
    });
}

void after(int ms, std::function<void()> fn) {
    postAfter(ms, labelled(std::move(fn)));
}

void after(int ms, const DispatchGuard& guard, std::function<void()> fn) {
    postAfter(ms, guarded(guard, labelled(std::move(fn))));
}

void after(int ms, QObject* guard, std::function<void()> fn) {
    if (!refusedOffMainThread("zv::Dispatch::after")) {
        after(ms, DispatchGuard(guard), std::move(fn));
    }
}

bool isMainThread() {
    QObject* ctx = mainContext();
    return ctx && QThread::currentThread() == ctx->thread();
}

bool runMainLoopUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() >= timeoutMs) {
            return done();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        MainTurnWatchdog::endTurn(); // this loop never waits, so the dispatcher never says where turns end
        QThread::msleep(1);
    }
    return true;
}

} // namespace Dispatch

DispatchGuard::DispatchGuard(QObject* object) {
    if (!Dispatch::refusedOffMainThread("zv::DispatchGuard")) {
        object_ = object;
    }
}

struct SerialQueue::State {
    std::mutex mutex;
    std::condition_variable idle;
    std::deque<std::function<void()>> pending;
    bool running = false;
};

SerialQueue::SerialQueue(QString label) : state_(std::make_shared<State>()), label_(std::move(label)) {}

SerialQueue::~SerialQueue() {
    std::unique_lock lock(state_->mutex);
    state_->idle.wait(lock, [this] { return !state_->running && state_->pending.empty(); });
}

void SerialQueue::async(std::function<void()> fn) {
    std::shared_ptr<State> s = state_;
    {
        std::lock_guard lock(s->mutex);
        s->pending.push_back(std::move(fn));
        if (s->running) {
            return;
        }
        s->running = true;
    }
    // One drain task at a time keeps the blocks in order.
    Dispatch::pool().start([s] {
        for (;;) {
            std::function<void()> next;
            {
                std::lock_guard lock(s->mutex);
                if (s->pending.empty()) {
                    s->running = false;
                    s->idle.notify_all();
                    return;
                }
                next = std::move(s->pending.front());
                s->pending.pop_front();
            }
            next();
        }
    });
}

void SerialQueue::sync(std::function<void()> fn) {
    Semaphore done;
    async([&] {
        fn();
        done.signal();
    });
    done.wait();
}

Timer::Timer(QObject* parent) : QObject(parent), timer_(new QTimer(this)) {
    connect(timer_, &QTimer::timeout, this, [this] {
        if (timer_->interval() != interval_) {
            timer_->setInterval(interval_); // after an immediate first tick
        }
        if (handler_) {
            handler_();
        }
    });
}

Timer::~Timer() = default;

void Timer::setInterval(int ms) {
    interval_ = ms;
    timer_->setInterval(ms);
}
int Timer::interval() const { return interval_; }
void Timer::setHandler(std::function<void()> fn) { handler_ = std::move(fn); }
void Timer::start() { timer_->start(interval_); }
void Timer::start(int ms) {
    interval_ = ms;
    timer_->start(ms);
}
void Timer::startNow() { timer_->start(0); }
void Timer::stop() { timer_->stop(); }
bool Timer::isActive() const { return timer_->isActive(); }

void Semaphore::signal() {
    std::lock_guard lock(mutex_);
    ++value_;
    cond_.notify_one();
}

void Semaphore::wait() {
    std::unique_lock lock(mutex_);
    cond_.wait(lock, [this] { return value_ > 0; });
    --value_;
}

bool Semaphore::wait(int timeoutMs) {
    std::unique_lock lock(mutex_);
    if (!cond_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return value_ > 0; })) {
        return false;
    }
    --value_;
    return true;
}

} // namespace zv
