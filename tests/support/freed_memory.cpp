#include "support/freed_memory.h"

#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>

// Replaces the program's delete (a program may): only suites that use PoisonFreedMemory link this file.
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

namespace zvtest {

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

} // namespace zvtest
