#pragma once

namespace zvtest {

// While one lives, memory given back with delete is filled with 0xCC and kept until the scope ends
// instead of being freed: an object used after its deletion then reads garbage pointers and crashes
// on the spot. Without it freed memory usually still holds the old values, and a use after free
// passes unnoticed outside a sanitizer build.
class PoisonFreedMemory {
public:
    PoisonFreedMemory();
    ~PoisonFreedMemory();
    PoisonFreedMemory(const PoisonFreedMemory&) = delete;
    PoisonFreedMemory& operator=(const PoisonFreedMemory&) = delete;
};

} // namespace zvtest
