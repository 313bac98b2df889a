#pragma once

#include <cstddef>

// Gives the heap the allocator keeps free back to the system. glibc keeps freed memory in its
// heaps for the next allocations and returns only the top of each heap; graph rebuilds, decoders
// and pictures of many sizes leave hundreds of megabytes free in the middle of them, which stay
// resident (at 1000 clips: 200 MB a minute after opening, 400 MB after 500 edits).
namespace zv::HeapTrim {

// Every `intervalMs` while the process rests (uses under a quarter of a core), on a background
// thread: when more than `keepBytes` is held free, it is returned (malloc_trim). Also limits the heaps to kArenas (unless the user set MALLOC_ARENA_MAX or
// a GLIBC_TUNABLES arena_max): glibc gives threads heaps of their own, up to eight per core, and
// memory one thread's heap frees is reused only by the threads on that heap; the decoders,
// render threads and workers of the editor left a third of its resident memory free in them.
// Starts once; later calls change nothing. Main thread, before the engine starts.
constexpr int kArenas = 4;
void start(int intervalMs = 2000, std::size_t keepBytes = std::size_t(32) << 20);

// Returns the free heap to the system when more than `keepBytes` of it is held; whether it did.
// Any thread (it takes each heap's lock in turn for a few milliseconds).
bool trimIfMoreFreeThan(std::size_t keepBytes);

// Bytes the allocator holds free in its heaps.
std::size_t freeBytes();

} // namespace zv::HeapTrim
