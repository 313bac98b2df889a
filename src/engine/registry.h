#pragma once
// The handle registry of zvengine.
//
// Every handle the C API hands out (RDVE_HANDLE, RDVE_SCENE, ..., APIENC_HANDLE) is a key
// into this registry, never a pointer to an object. A key packs
//
//     bits  0..23  slot index + 1    (so that no valid key is 0)
//     bits 24..31  kind              (Kind below)
//     bits 32..62  generation        (bumped each time the slot is freed)
//
// into a uintptr_t cast to void*. A null, stale (freed), or wrong-kind key is rejected
// with a null result, never dereferenced. Objects are held by std::shared_ptr, so an
// object looked up on one thread stays alive while another thread removes its handle.
//
// Usage (thread-safe; every call takes one short internal lock):
//
//     using zv::engine::Registry; using zv::engine::Kind;
//     void* h = Registry::instance().add(Kind::Snapshot, std::make_shared<Snapshot>(...));
//     std::shared_ptr<Snapshot> s = Registry::instance().get<Snapshot>(h, Kind::Snapshot);
//     if (!s) return RDVE_E_HANDLE;                    // null, stale or wrong kind
//     Registry::instance().remove(h, Kind::Snapshot);   // returns the object (or null)
//
// Handles of a kind in the scene family (Scene, PipScene, Filter, Overlay) are all
// accepted where a scene is expected: use getAny<T>(h, {kinds...}) or kindOf(h).
//
// The stored type must match the kind: the registry keeps a type tag beside each object and
// get<T>() also checks it, so a wrong cast is impossible even if two kinds shared a value.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <typeinfo>
#include <vector>

namespace zv::engine {

enum class Kind : uint8_t {
    None = 0,
    VirtualVideo = 1, // RDVE_HANDLE
    Scene = 2,        // RDVE_SCENE from rdVECreateScene (main track)
    PipScene = 3,     // RDVE_SCENE from rdVECreatePIPScene
    Filter = 4,       // RDVE_SCENE from rdVEAddFilter
    Overlay = 5,      // RDVE_SCENE from rdVEAddOverlay
    Media = 6,        // RDVE_MEDIA
    Audio = 7,        // RDVE_AUDIO
    Caption = 8,      // RDVE_CAPTION
    Zoom = 9,         // RDVE_REGION (zoom segment)
    Mosaic = 10,      // RDVE_REGION (mosaic box)
    DeLogo = 11,      // RDVE_REGION (de-logo box)
    Snapshot = 12,    // RDVE_SNAPSHOT
    Reverse = 13,     // RDVE_REVERSE
    Encoder = 14,     // APIENC_HANDLE
    View = 15,        // reserved for the preview
    Max
};

const char* kindName(Kind k);

class Registry {
public:
    static Registry& instance();

    // Registers obj under kind and returns its new handle (never null unless obj is null
    // or the registry is full: 2^24 live handles).
    template <class T> void* add(Kind kind, std::shared_ptr<T> obj) {
        if (!obj)
            return nullptr;
        return addRaw(kind, std::static_pointer_cast<void>(obj), &typeid(T));
    }

    // The object of handle h if h is live, of kind `kind`, and holds a T; else null.
    template <class T> std::shared_ptr<T> get(const void* h, Kind kind) const {
        return std::static_pointer_cast<T>(getRaw(h, {kind}, &typeid(T)));
    }

    // As get(), accepting any of the listed kinds.
    template <class T> std::shared_ptr<T> getAny(const void* h, std::initializer_list<Kind> kinds) const {
        return std::static_pointer_cast<T>(getRaw(h, kinds, &typeid(T)));
    }

    // Frees the handle (it becomes stale) and returns its object, or null when h is not a live
    // handle of that kind. The object itself dies when its last shared_ptr goes.
    std::shared_ptr<void> remove(const void* h, Kind kind);
    // Frees the handle whatever its kind; returns the object or null.
    std::shared_ptr<void> removeAny(const void* h);

    // Kind of a live handle, Kind::None for null, stale or malformed keys.
    Kind kindOf(const void* h) const;
    bool isLive(const void* h) const { return kindOf(h) != Kind::None; }

    // Number of live handles (all kinds, or one kind): tests use it to find leaks.
    size_t liveCount() const;
    size_t liveCount(Kind kind) const;

    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

private:
    Registry() = default;
    struct Slot {
        std::shared_ptr<void> obj;
        const std::type_info* type = nullptr;
        uint32_t generation = 1;
        Kind kind = Kind::None;
    };
    void* addRaw(Kind kind, std::shared_ptr<void> obj, const std::type_info* type);
    std::shared_ptr<void> getRaw(const void* h, std::initializer_list<Kind> kinds, const std::type_info* type) const;
    // Index of the live slot h designates, or -1.
    long slotOf(const void* h) const;

    mutable std::mutex mutex_;
    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
};

} // namespace zv::engine
