#include "support/freed_memory.h"

#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>

#include <rdve_asan.h>

#if defined(ZV_ASAN)
#define ZV_FREED_MEMORY_CHECKED 1
#endif

// Replaces the program's delete (a program may). The support library is linked into every suite, so
// in an AddressSanitizer build, which owns delete and finds a use after free itself, it stays out.
#ifndef ZV_FREED_MEMORY_CHECKED
namespace {
bool gPoisoning = false;
// A fixed store: growing a container here would itself delete memory.
constexpr int kKeptMax = 1 << 16;
void* gKept[kKeptMax];
int gKeptCount = 0;

void release(void* p) {
    if (!p) {
        return;
    }
    if (gPoisoning && gKeptCount < kKeptMax) {
        std::memset(p, 0xCC, malloc_usable_size(p));
        gKept[gKeptCount++] = p;
        return;
    }
    std::free(p);
}
} // namespace

void operator delete(void* p) noexcept {
    release(p);
}

void operator delete(void* p, std::size_t) noexcept {
    release(p);
}
#endif

namespace zvtest {

#ifndef ZV_FREED_MEMORY_CHECKED
PoisonFreedMemory::PoisonFreedMemory() {
    gPoisoning = true;
}

PoisonFreedMemory::~PoisonFreedMemory() {
    gPoisoning = false;
    for (int i = 0; i < gKeptCount; ++i) {
        std::free(gKept[i]);
    }
    gKeptCount = 0;
}
#else
PoisonFreedMemory::PoisonFreedMemory() = default;
PoisonFreedMemory::~PoisonFreedMemory() = default;
#endif

} // namespace zvtest
