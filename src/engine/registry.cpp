/*
 * Keeps objects in a vector of slots and hands out keys that encode a slot's position, kind and
 * generation. addRaw() fills a slot, reusing the most recently freed one before growing the
 * vector, and remove() empties it and puts its index on the free list. Lookups go through
 * slotOf(), which compares the key with what the slot holds now, so a key from an earlier use of
 * the slot fails on its generation. slotOf() takes no lock itself: its callers hold mutex_, which
 * guards both vectors.
 */
#include "registry.h"

namespace zv::engine {

namespace {
constexpr uintptr_t kIndexBits = 24;
constexpr uintptr_t kIndexMask = (uintptr_t(1) << kIndexBits) - 1;
constexpr uintptr_t kKindShift = 24;
constexpr uintptr_t kGenShift = 32;
constexpr uint32_t kGenMask = 0x7fffffffu;

void* makeKey(uint32_t index, Kind kind, uint32_t gen) {
    // For example, index 0, kind Snapshot (12) and generation 1 give 0x10C000001. The index must
    // stay below kIndexMask, or adding 1 would spill into the kind bits; addRaw() refuses to grow
    // that far.
    uintptr_t v = (uintptr_t(index) + 1) | (uintptr_t(kind) << kKindShift) | (uintptr_t(gen & kGenMask) << kGenShift);
    return reinterpret_cast<void*>(v);
}
} // namespace

const char* kindName(Kind k) {
    switch (k) {
    case Kind::None: return "none";
    case Kind::VirtualVideo: return "virtualVideo";
    case Kind::Scene: return "scene";
    case Kind::PipScene: return "pipScene";
    case Kind::Filter: return "filter";
    case Kind::Overlay: return "overlay";
    case Kind::Media: return "media";
    case Kind::Audio: return "audio";
    case Kind::Caption: return "caption";
    case Kind::Zoom: return "zoom";
    case Kind::Mosaic: return "mosaic";
    case Kind::DeLogo: return "deLogo";
    case Kind::Snapshot: return "snapshot";
    case Kind::Reverse: return "reverse";
    case Kind::Encoder: return "encoder";
    case Kind::View: return "view";
    default: return "?";
    }
}

Registry& Registry::instance() {
    // Never destroyed: handles may be used from static destructors or late threads.
    static Registry* r = new Registry();
    return *r;
}

void* Registry::addRaw(Kind kind, std::shared_ptr<void> obj, const std::type_info* type) {
    if (kind == Kind::None || kind >= Kind::Max)
        return nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        if (slots_.size() >= kIndexMask)
            return nullptr;
        index = uint32_t(slots_.size());
        slots_.emplace_back();
    }
    Slot& s = slots_[index];
    s.obj = std::move(obj);
    s.type = type;
    s.kind = kind;
    // A reused slot still carries the generation that remove() advanced, so the new key differs
    // from the one freed before it.
    return makeKey(index, kind, s.generation);
}

long Registry::slotOf(const void* h) const {
    uintptr_t v = reinterpret_cast<uintptr_t>(h);
    if (v == 0)
        return -1;
    uintptr_t idx1 = v & kIndexMask;
    if (idx1 == 0)
        return -1;
    uint32_t index = uint32_t(idx1 - 1);
    Kind kind = Kind((v >> kKindShift) & 0xff);
    uint64_t gen64 = uint64_t(v) >> kGenShift;
    // Rejects a value with bit 63 set, which makeKey() cannot produce, before the generation is
    // narrowed to 32 bits.
    if (gen64 > kGenMask)
        return -1;
    if (index >= slots_.size())
        return -1;
    const Slot& s = slots_[index];
    if (!s.obj || s.kind != kind || (s.generation & kGenMask) != uint32_t(gen64))
        return -1;
    return long(index);
}

std::shared_ptr<void> Registry::getRaw(const void* h, std::initializer_list<Kind> kinds,
                                       const std::type_info* type) const {
    std::lock_guard<std::mutex> lock(mutex_);
    long i = slotOf(h);
    if (i < 0)
        return nullptr;
    const Slot& s = slots_[size_t(i)];
    bool kindOk = false;
    for (Kind k : kinds)
        kindOk = kindOk || k == s.kind;
    // Compares the type_info objects, not their addresses, since one type may have several of them
    // across shared libraries.
    if (!kindOk || !s.type || *s.type != *type)
        return nullptr;
    return s.obj;
}

std::shared_ptr<void> Registry::remove(const void* h, Kind kind) {
    std::lock_guard<std::mutex> lock(mutex_);
    long i = slotOf(h);
    if (i < 0 || slots_[size_t(i)].kind != kind)
        return nullptr;
    Slot& s = slots_[size_t(i)];
    // The object leaves through the return value, so if this was its last owner, its destructor
    // runs in the caller after the lock is released and may itself use the registry.
    std::shared_ptr<void> obj = std::move(s.obj);
    s.obj.reset();
    s.type = nullptr;
    s.kind = Kind::None;
    s.generation = (s.generation + 1) & kGenMask;
    // After 0x7fffffff the count wraps to 1, skipping 0.
    if (s.generation == 0)
        s.generation = 1;
    free_.push_back(uint32_t(i));
    return obj;
}

std::shared_ptr<void> Registry::removeAny(const void* h) {
    // The lock is dropped between the two calls. If another thread frees h in that gap, remove()
    // finds a changed generation and returns null.
    Kind k = kindOf(h);
    if (k == Kind::None)
        return nullptr;
    return remove(h, k);
}

Kind Registry::kindOf(const void* h) const {
    std::lock_guard<std::mutex> lock(mutex_);
    long i = slotOf(h);
    return i < 0 ? Kind::None : slots_[size_t(i)].kind;
}

size_t Registry::liveCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t n = 0;
    for (const Slot& s : slots_)
        n += s.obj ? 1 : 0;
    return n;
}

size_t Registry::liveCount(Kind kind) const {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t n = 0;
    for (const Slot& s : slots_)
        n += (s.obj && s.kind == kind) ? 1 : 0;
    return n;
}

} // namespace zv::engine
