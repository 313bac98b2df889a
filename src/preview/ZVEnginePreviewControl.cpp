#include "preview/ZVEnginePreviewControl.h"

#include "platform/Dispatch.h"

#include <QPointer>

#include <cmath>
#include <limits>
#include <map>
#include <mutex>

namespace zv::preview {

int64_t toEngineTime(double seconds) {
    const double us = std::trunc(seconds * 1'000'000.0);
    if (!std::isfinite(us) || us <= 0)
        return 0;
    if (us >= double(std::numeric_limits<int64_t>::max()))
        return std::numeric_limits<int64_t>::max();
    return int64_t(us);
}

void playFromStopped(RDVE_HANDLE vv, double seconds) {
    rdVEPreviewPause(vv);
    rdVEPreviewSeek(vv, toEngineTime(seconds));
    rdVEPreviewConintue(vv);
}

void resumeFromPause(RDVE_HANDLE vv, double seconds) {
    rdVEPreviewSeek(vv, toEngineTime(seconds));
    rdVEPreviewConintue(vv);
}

void pauseAndSeek(RDVE_HANDLE vv, double seconds) {
    rdVEPreviewPause(vv);
    rdVEPreviewSeek(vv, toEngineTime(seconds));
}

void showFirstFrame(RDVE_HANDLE vv, double seconds) {
    rdVEPreview(vv);
    rdVEPreviewPause(vv);
    if (seconds > 0)
        rdVEPreviewSeek(vv, toEngineTime(seconds));
}

void refreshLater(RDVE_HANDLE vv, QObject* guard, int delayMs) {
    // a stale handle only makes the engine answer with an error
    auto run = [vv] { rdVEPreviewRefresh(vv); };
    if (guard)
        Dispatch::after(delayMs, guard, run);
    else
        Dispatch::after(delayMs, run);
}

namespace {

// Registrations are keyed by a number handed to the engine as its context: a late report names
// a number, never a pointer, so it cannot reach an owner that is gone.
struct Registration {
    RDVE_HANDLE vv = nullptr;
    QPointer<QObject> owner;
    std::function<void()> onFinish;
    QMetaObject::Connection destroyed;
};

struct Registry {
    std::mutex mutex;
    std::map<uint64_t, Registration> byId; // touched on the main thread only, but read below
    std::map<RDVE_HANDLE, uint64_t> idOfVV;
    uint64_t next = 1;
};

Registry& registry() {
    static Registry r;
    return r;
}

int32_t onEngineFinish(void* context, void*) {
    const auto id = uint64_t(reinterpret_cast<uintptr_t>(context));
    Dispatch::main([id] {
        std::function<void()> fn;
        {
            auto& r = registry();
            std::lock_guard lk(r.mutex);
            auto it = r.byId.find(id);
            if (it == r.byId.end() || !it->second.owner)
                return;
            fn = it->second.onFinish;
        }
        if (fn)
            fn();
    });
    return 1;
}

// Removes id's registration; with the engine's side when it is still vv's current one.
void dropRegistration(uint64_t id) {
    RDVE_HANDLE vv = nullptr;
    QMetaObject::Connection conn;
    {
        auto& r = registry();
        std::lock_guard lk(r.mutex);
        auto it = r.byId.find(id);
        if (it == r.byId.end())
            return;
        vv = it->second.vv;
        conn = it->second.destroyed;
        r.byId.erase(it);
        auto cur = r.idOfVV.find(vv);
        if (cur != r.idOfVV.end() && cur->second == id)
            r.idOfVV.erase(cur);
        else
            vv = nullptr;
    }
    QObject::disconnect(conn);
    // after this returns the engine makes no further call with the old context
    if (vv)
        rdVESetPreviewPlayFinishCallback(vv, nullptr, nullptr);
}

} // namespace

bool setPlayFinishCallback(RDVE_HANDLE vv, QObject* owner, std::function<void()> onFinish) {
    if (!vv || !owner)
        return false;
    clearPlayFinishCallback(vv);
    uint64_t id;
    {
        auto& r = registry();
        std::lock_guard lk(r.mutex);
        id = r.next++;
        r.byId[id] = Registration{vv, owner, std::move(onFinish), {}};
        r.idOfVV[vv] = id;
    }
    auto conn = QObject::connect(owner, &QObject::destroyed, [id] { dropRegistration(id); });
    {
        auto& r = registry();
        std::lock_guard lk(r.mutex);
        auto it = r.byId.find(id);
        if (it != r.byId.end())
            it->second.destroyed = conn;
    }
    if (rdVESetPreviewPlayFinishCallback(vv, &onEngineFinish, reinterpret_cast<void*>(uintptr_t(id))) < 0) {
        dropRegistration(id);
        return false;
    }
    return true;
}

void clearPlayFinishCallback(RDVE_HANDLE vv) {
    uint64_t id = 0;
    {
        auto& r = registry();
        std::lock_guard lk(r.mutex);
        auto it = r.idOfVV.find(vv);
        if (it == r.idOfVV.end())
            return;
        id = it->second;
    }
    dropRegistration(id);
}

int playFinishRegistrations() {
    auto& r = registry();
    std::lock_guard lk(r.mutex);
    return int(r.byId.size());
}

} // namespace zv::preview
