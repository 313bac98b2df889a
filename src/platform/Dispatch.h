#pragma once

#include <QObject>
#include <QPointer>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class QThreadPool;
class QTimer;

namespace zv {

// Stand-ins for the main queue, global queues, delayed blocks and serial queues.
namespace Dispatch {

// Runs `fn` on the main (GUI) thread's event loop, later, never inline.
void main(std::function<void()> fn);

// As main(), but dropped when `guard` dies first. Main thread only: workers carry a DispatchGuard.
void main(QObject* guard, std::function<void()> fn);

// Runs `fn` on a background thread of the editor's own pool (never Qt's global pool, which Qt's
// image and paint code wait on).
void global(std::function<void()> fn);
// The editor's background pool that global() and serial queues run on.
QThreadPool& pool();

// Runs `fn` on the main thread after `ms` milliseconds (dropped if `guard` dies first; main thread only).
void after(int ms, std::function<void()> fn);
void after(int ms, QObject* guard, std::function<void()> fn);

// True on the main (GUI) thread.
bool isMainThread();

// Runs the main loop until `done` returns true or `timeoutMs` passes; returns done().
// For tests and for waits that must keep main-queue work flowing.
bool runMainLoopUntil(const std::function<bool()>& done, int timeoutMs);

} // namespace Dispatch

// Runs blocks one after another, in order, on one background thread at a time.
class SerialQueue {
public:
    explicit SerialQueue(QString label = {});
    ~SerialQueue(); // waits for the queued blocks to finish

    void async(std::function<void()> fn);
    void sync(std::function<void()> fn); // runs fn on the queue and waits for it
    const QString& label() const { return label_; }

private:
    struct State;
    std::shared_ptr<State> state_;
    QString label_;
};

// A repeating timer on the main thread. A timer owned by (parented to) a destroyed
// object never fires again.
class Timer : public QObject {
    Q_OBJECT
public:
    explicit Timer(QObject* parent = nullptr);
    ~Timer() override;

    void setInterval(int ms);
    int interval() const;
    void setHandler(std::function<void()> fn);
    void start();
    void start(int ms);
    // The first tick on the next turn of the main loop, then one every interval (a dispatch timer
    // whose start time is now).
    void startNow();
    void stop();
    bool isActive() const;

private:
    QTimer* timer_;
    std::function<void()> handler_;
    int interval_ = 0; // what the ticks after an immediate first one keep to
};

// A counting semaphore with an optional time-out.
class Semaphore {
public:
    explicit Semaphore(int value = 0) : value_(value) {}
    void signal();
    void wait();
    // Returns false when the time-out passed before a signal.
    bool wait(int timeoutMs);

private:
    std::mutex mutex_;
    std::condition_variable cond_;
    int value_;
};

// Runs fn exactly once for a given flag, thread-safely.
using OnceFlag = std::once_flag;
template <typename Fn>
void once(OnceFlag& flag, Fn&& fn) {
    std::call_once(flag, std::forward<Fn>(fn));
}

} // namespace zv
