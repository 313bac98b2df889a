#pragma once
// Guards for work that leaves the main thread and reports back to it.
#include "platform/Dispatch.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace zv {

// A weak reference to an object, made from it on the main thread before the work starts, copied on
// any thread, and asked whether the object lives only on the main thread (Dispatch::main and after
// do that). A QPointer made or read on a worker reads the object itself, which the main thread may
// be destroying at that moment; so does Dispatch::main(QObject*, fn), which refuses such calls.
class DispatchGuard {
public:
    DispatchGuard() = default; // guards nothing: blocks given it never run
    // On the main thread only; elsewhere it is refused (an empty guard, an error logged, and an
    // abort in debug builds).
    explicit DispatchGuard(QObject* object);

    // Main thread only.
    bool isAlive() const { return !object_.isNull(); }

private:
    QPointer<QObject> object_;
};

namespace Dispatch {

// As main(fn) and after(ms, fn), dropped when the guarded object has died before the block runs.
// Any thread.
void main(const DispatchGuard& guard, std::function<void()> fn);
void after(int ms, const DispatchGuard& guard, std::function<void()> fn);

} // namespace Dispatch

} // namespace zv
