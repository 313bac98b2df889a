#pragma once
// A view for preview tests: the engine's frame sink keeps the last picture (RGBA) and counts them.
// Register with rdVESetViewFactory(&makeView, &sink, nullptr).
#include "rdve.h"
#include "rdve_view.h"
#include "stoppable_work.h"
#include "support/hang_bound.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace {

// What the engine believes is a view: it keeps the last picture and counts them.
struct TestView {
    std::mutex m;
    std::condition_variable cv;
    int frames = 0;
    int w = 0, h = 0;
    int64_t pts = -1;
    std::vector<uint8_t> rgba;

    struct Shot {
        int frames;
        int w, h;
        int64_t pts;
        std::vector<uint8_t> rgba;
        const uint8_t* at(int x, int y) const { return &rgba[(size_t(y) * w + x) * 4]; }
    };
    Shot shot() {
        std::lock_guard<std::mutex> lk(m);
        return {frames, w, h, pts, rgba};
    }
    // Waits until a picture satisfying `ok` arrived; false on time-out.
    bool waitFor(const std::function<bool(const Shot&)>& ok, std::chrono::milliseconds limit = std::chrono::milliseconds(zvtest::kHangMs)) {
        std::unique_lock<std::mutex> lk(m);
        return cv.wait_for(lk, limit, [&] { return frames > 0 && ok(Shot{frames, w, h, pts, rgba}); });
    }
};

void* makeView(void*) {
    return new TestView;
}
void sink(void* view, const uint8_t* rgba, int32_t w, int32_t h, int32_t stride, int64_t pts) {
    auto* v = static_cast<TestView*>(view);
    std::lock_guard<std::mutex> lk(v->m);
    v->w = w;
    v->h = h;
    v->pts = pts;
    v->rgba.resize(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        std::copy(rgba + size_t(y) * stride, rgba + size_t(y) * stride + w * 4, v->rgba.begin() + size_t(y) * w * 4);
    ++v->frames;
    v->cv.notify_all();
}

// The vvs a test opened, each with a preview and its view. Released when the set ends: every vv
// first, then the views, which the engine may draw into until their vv is gone.
struct PreviewSet {
    std::vector<RDVE_HANDLE> vvs;
    std::vector<TestView*> views;

    PreviewSet() = default;
    PreviewSet(const PreviewSet&) = delete;
    PreviewSet& operator=(const PreviewSet&) = delete;
    ~PreviewSet() {
        for (RDVE_HANDLE vv : vvs)
            rdVEVirtualVideoDestory(vv);
        for (TestView* v : views) {
            rdVEViewDetach(v);
            delete v;
        }
    }

    // A vv of w x h (at fps when given) with a preview; its view in *view when asked.
    RDVE_HANDLE open(int w, int h, TestView** view = nullptr, double fps = 0) {
        RDVE_HANDLE vv = rdVEVirtualVideoCreate();
        EXPECT_NE(vv, nullptr);
        vvs.push_back(vv);
        EXPECT_GE(rdVESetFrameSize(vv, w, h), 0);
        EXPECT_GE(rdVESetDisplayRatio(vv, float(w) / h), 0);
        if (fps > 0) {
            EXPECT_GE(rdVESetFPS(vv, fps), 0);
        }
        EXPECT_GE(rdVEPreviewInit(vv), 0);
        auto* v = static_cast<TestView*>(rdVEGetPreview(vv));
        EXPECT_NE(v, nullptr);
        views.push_back(v);
        if (view)
            *view = v;
        return vv;
    }
};

} // namespace
