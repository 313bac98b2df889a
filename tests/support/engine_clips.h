#pragma once

#include "rdve.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace zvtest {

// A scene of [startUs, endUs) on the main track holding `path` over the whole frame from its
// start; the medium, or null (with a test failure) when the file or the scene was refused.
inline RDVE_MEDIA addFullFrameClip(RDVE_HANDLE vv, const std::string& path, int64_t startUs, int64_t endUs) {
    RDVE_SCENE sc = rdVECreateScene(startUs, endUs);
    RDVE_MEDIA m = rdVESceneAddMedia(sc, path.c_str());
    EXPECT_NE(m, nullptr) << path;
    if (!m)
        return nullptr;
    rdVESetMediaShowRect(m, SLIDE_RECT{0, 0, 1, 1});
    rdVESetMediaTimeLine(m, 0, endUs - startUs);
    const int32_t added = rdVEAddScene(vv, sc);
    EXPECT_GE(added, 0);
    return added >= 0 ? m : nullptr;
}

} // namespace zvtest
