#pragma once

#include "platform/Dispatch.h"
#include "support/hang_bound.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

namespace zvtest {

// A mark on the main loop's own timeline: a precise single-shot timer `ms` from now, which runs
// `at` when it fires. The loop fires timers in the order they fall due, however late a loaded
// machine runs it, so "the editor's timer had (or had not) fired when the mark fired" is an order of
// events, not a race against a clock: start the mark before the timer it is compared with to see
// that one fire later, after it to see that one fire sooner.
class LoopMark {
public:
    explicit LoopMark(int ms, std::function<void()> at = {}) : timer_(std::make_unique<QTimer>()) {
        timer_->setSingleShot(true);
        timer_->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer_.get(), &QTimer::timeout, [this, at = std::move(at)] {
            reached_ = true;
            if (at)
                at();
        });
        timer_->start(ms);
    }
    LoopMark(const LoopMark&) = delete;
    LoopMark& operator=(const LoopMark&) = delete;

    bool reached() const { return reached_; }
    // Runs the main loop until the mark fires; false only on a hang.
    bool waitReached() {
        return zv::Dispatch::runMainLoopUntil([this] { return reached_; }, kHangMs);
    }

private:
    std::unique_ptr<QTimer> timer_;
    bool reached_ = false;
};

} // namespace zvtest
