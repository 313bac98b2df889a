#pragma once
// The fixed benchmark timeline (two 1080p clips with a 1-s dissolve, a quarter-size
// picture-in-picture for 10 s, a caption picture for 3 s, music with a 2-s fade-in), shared by the
// export and preview benchmarks. Media in `d` (made by their run.sh): a.mp4, b.mp4, pip.mp4,
// caption.png, music.m4a. Frame size and output settings are the caller's.
#include "rdve.h"

#include <string>

inline RDVE_HANDLE makeBenchTimeline(const std::string& d) {
    RDVE_HANDLE vv = rdVEVirtualVideoCreate();
    const SLIDE_RECT full{0, 0, 1, 1};
    // two clips, 1 s dissolve centred on 10 s
    RDVE_SCENE s1 = rdVECreateScene(0, 10000000);
    RDVE_MEDIA m1 = rdVESceneAddMedia(s1, (d + "/a.mp4").c_str());
    rdVESetMediaShowRect(m1, full);
    rdVESetMediaCutTime(m1, 0, 10000000);
    rdVESetMediaTimeLine(m1, 0, 10000000);
    rdVESetMediaFactor(m1, 0.0f);
    rdVEAddScene(vv, s1);
    RDVE_SCENE s2 = rdVECreateScene(10000000, 20000000);
    RDVE_MEDIA m2 = rdVESceneAddMedia(s2, (d + "/b.mp4").c_str());
    rdVESetMediaShowRect(m2, full);
    rdVESetMediaCutTime(m2, 1000000, 11000000);
    rdVESetMediaTimeLine(m2, 0, 10000000);
    rdVESetMediaFactor(m2, 0.0f);
    rdVEAddScene(vv, s2);
    rdVEDeleteSceneTransition(vv, s1);
    rdVESetSceneTransitionMode(vv, s1, 3);
    rdVESetSceneTransitionWithGrayImage(vv, s1, "", 1000000);
    // quarter-size picture-in-picture, 5..15 s, bottom right
    RDVE_SCENE pip = rdVECreatePIPScene(5000000, 15000000);
    RDVE_MEDIA pm = rdVESceneAddMedia(pip, (d + "/pip.mp4").c_str());
    rdVESetMediaShowRect(pm, SLIDE_RECT{0.5f, 0.5f, 1, 1});
    rdVESetMediaFactor(pm, 0.0f);
    rdVEAddScene(vv, pip);
    // caption picture 2..5 s
    RDVE_CAPTION c =
        rdVECreateCaption(vv, (d + "/caption.png").c_str(), 2000000, 5000000, SLIDE_RECT{0.25f, 0.8f, 0.75f, 0.95f});
    rdVEAddCaption(vv, 0, c);
    // music with a 2 s fade-in
    RDVE_AUDIO a = rdVEAddAudioMedia(vv, (d + "/music.m4a").c_str(), 0, 20000000, 0, 20000000, 1.0);
    rdVESetAudioMediaFadeTime(a, 2000000, 0);
    return vv;
}

// The export settings every export benchmark uses: H.264 at 30 fps with 44.1-kHz stereo AAC at
// 128 kbit/s, into `out` at the given frame size.
inline void setBenchExportSettings(RDVE_HANDLE vv, const std::string& out, int width, int height) {
    rdVESetFrameSize(vv, width, height);
    rdVESetOutPath(vv, out.c_str());
    rdVESetVideoCodec(vv, "libx264");
    rdVESetFPS(vv, 30);
    rdVESetAudioCodec(vv, "aac");
    rdVESetAudioChannels(vv, 2);
    rdVESetAudioSamples(vv, 44100);
    rdVESetAudioBitrate(vv, 128);
}
