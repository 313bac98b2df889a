#pragma once

#include "rdve.h"
#include "support/file_readback.h"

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

// Exports the vv as it stands to `out` (H.264 at 25 fps) and reads back the frame shown at `seconds`.
inline Rgb exportedFrame(RDVE_HANDLE vv, const std::string& out, double seconds) {
    EXPECT_GE(rdVESetOutPath(vv, out.c_str()), 0);
    rdVESetVideoCodec(vv, "libx264");
    rdVESetFPS(vv, 25);
    rdVESetVideoBitrate(vv, 8000);
    rdVEEditMediaInit(vv);
    EXPECT_EQ(rdVEEditMedia(vv), 1);
    EXPECT_EQ(rdVEEditStop(vv), 1);
    Rgb f;
    EXPECT_TRUE(frameAt(out, seconds, f)) << out;
    return f;
}

} // namespace zvtest
