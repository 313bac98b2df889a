#pragma once

#include "platform/Json.h"
#include "rdve_diag.h"

#include <cstdio>
#include <string>

namespace zvtest {

// The engine's own description of a virtual video, parsed (null JSON for a bad handle).
inline zv::json::Json describeVirtualVideo(RDVE_HANDLE vv) {
    char* text = rdVEDiagDescribe(vv);
    if (!text) {
        return {};
    }
    auto parsed = zv::json::parse(text);
    rdVEDiagFree(text);
    return parsed ? *parsed : zv::json::Json{};
}

// The description without its "handle" members, at any depth: two translations of the same clips
// compare equal.
inline void stripHandles(zv::json::Json& j) {
    if (j.is_object()) {
        j.erase("handle");
        for (auto& [k, v] : j.items()) {
            stripHandles(v);
        }
    } else if (j.is_array()) {
        for (auto& v : j) {
            stripHandles(v);
        }
    }
}

// A handle as the engine's traces print it ("0x…").
inline std::string handleText(const void* p) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%p", p);
    return buf;
}

} // namespace zvtest
