#include "platform/Dispatch.h"
#include "platform/HeapTrim.h"
#include "support/hang_bound.h"
#include "support/resident_memory.h"

#include <rdve_asan.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// About 200 MB of the heap written and freed but for one block in 16 and the last one, so that the
// allocator can give back no heap's top: it stays resident as free heap.
std::vector<void*> fragmentedHeap() {
    constexpr size_t kBlock = 64 << 10; // below the size glibc maps on its own
    std::vector<void*> blocks;
    for (int i = 0; i < 3200; ++i) {
        void* p = std::malloc(kBlock);
        std::memset(p, i & 0xff, kBlock);
        blocks.push_back(p);
    }
    std::vector<void*> kept;
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (i % 16 == 0 || i + 1 == blocks.size()) {
            kept.push_back(blocks[i]);
        } else {
            std::free(blocks[i]);
        }
    }
    return kept;
}

void release(const std::vector<void*>& kept) {
    for (void* p : kept) {
        std::free(p);
    }
}

// The address sanitizer's allocator stands in for glibc's heap, which these tests are about.
#if defined(ZV_ASAN)
#define SKIP_WITHOUT_GLIBC_HEAP() GTEST_SKIP() << "glibc's heap is replaced by the sanitizer's allocator"
#else
#define SKIP_WITHOUT_GLIBC_HEAP() (void)0
#endif

} // namespace

TEST(HeapTrim, FreeHeapPastTheKeptAmountGoesBackToTheSystem) {
    SKIP_WITHOUT_GLIBC_HEAP();
    const std::vector<void*> kept = fragmentedHeap();
    const double before = zvtest::residentMb();
    EXPECT_GT(zv::HeapTrim::freeBytes(), size_t(150) << 20);
    EXPECT_FALSE(zv::HeapTrim::trimIfMoreFreeThan(size_t(1) << 40)) << "less free than the kept amount: left alone";
    EXPECT_GT(zvtest::residentMb(), before - 20);
    EXPECT_TRUE(zv::HeapTrim::trimIfMoreFreeThan(size_t(32) << 20));
    EXPECT_LT(zvtest::residentMb(), before - 120);
    release(kept);
}

// Started once by the application, the trim runs by itself on its interval.
TEST(HeapTrim, StartedItTrimsOnItsInterval) {
    SKIP_WITHOUT_GLIBC_HEAP();
    zv::HeapTrim::start(100);
    const std::vector<void*> kept = fragmentedHeap();
    const double before = zvtest::residentMb();
    EXPECT_TRUE(zv::Dispatch::runMainLoopUntil([&] { return zvtest::residentMb() < before - 120; }, zvtest::kHangMs));
    release(kept);
}
