// The engine under many edits: a random sequence of edits on a generated project, the running
// preview graph checked against the model after each one (rdVEDiagCheckGraph), and at checkpoints
// its pictures compared with the same project built from scratch in a fresh virtual video.
// Also: captions that never overlap share one track, and setters never wait for the preview.
#include "fixtures/media_fixtures.h"
#include "preview_test_view.h"
#include "rdve.h"
#include "rdve_diag.h"
#include "rdve_view.h"
#include "support/hang_bound.h"
#include "support/test_paths.h"
#include "vv_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <condition_variable>
#include <fstream>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr int W = 64, H = 48;
constexpr int64_t kFrameUs = 40000; // 25 fps sources

using View = TestView;

// The picture shown at t (a frame time) after a seek and a refresh; empty on time-out.
std::vector<uint8_t> pictureAt(RDVE_HANDLE vv, View* v, int64_t t) {
    int before;
    {
        std::lock_guard<std::mutex> lk(v->m);
        before = v->frames;
    }
    rdVEPreviewSeek(vv, t);
    rdVEPreviewRefresh(vv);
    std::unique_lock<std::mutex> lk(v->m);
    if (!v->cv.wait_for(lk, std::chrono::milliseconds(zvtest::kHangMs), [&] { return v->frames > before && v->pts == t; }))
        return {};
    return v->rgba;
}

std::string checkGraph(RDVE_HANDLE vv) {
    char* r = rdVEDiagCheckGraph(vv, zvtest::kHangMs);
    std::string s = r ? r : "";
    rdVEDiagFree(r);
    return s;
}

// The project as the test made it: enough to build it again from scratch.
struct Clip {
    RDVE_SCENE scene = nullptr;
    RDVE_MEDIA media = nullptr;
    int src = 0;
    int64_t start = 0, end = 0, cutIn = 0;
    double speed = 1;
    int bright = 0;
    bool transition = false;
    SLIDE_RECT rect{0, 0, 1, 1};
};
struct Pip {
    RDVE_SCENE scene = nullptr;
    RDVE_MEDIA media = nullptr;
    int src = 0;
    int64_t start = 0, end = 0;
    SLIDE_RECT rect{};
};
struct Cap {
    RDVE_CAPTION caption = nullptr;
    int pic = 0;
    int64_t start = 0, end = 0;
    int level = 0;
    SLIDE_RECT rect{};
};
struct Sound {
    RDVE_AUDIO audio = nullptr;
    int64_t start = 0, end = 0;
};

class Scale : public ::testing::Test {
protected:
    static inline zvtest::TempDir* dir = nullptr;
    static inline std::vector<std::string> sources, pictures;
    static inline std::string tone;

    static void SetUpTestSuite() {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        rdVESetViewFactory(&makeView, &sink, nullptr);
        dir = new zvtest::TempDir;
        const char* colours[] = {"red", "0x2060c0", "yellow"};
        for (int i = 0; i < 3; ++i) {
            std::string p = dir->path() + "/src" + std::to_string(i) + ".mp4";
            if (i == 0) { // B-frames, sound, another size than the frame's
                zvtest::IndexedSpec spec;
                spec.frames = 75;
                spec.step = 3;
                spec.bframes = 2;
                spec.audio = "sin(2*PI*440*t):s=44100:c=stereo:d=3";
                ASSERT_TRUE(zvtest::makeIndexedVideo(p, spec)) << p;
            } else { // the frame's size: full-frame clips take the plain path
                ASSERT_TRUE(zvtest::makeIndexedVideo(p, 75, 25, W, H, 3 + 2 * i)) << p;
            }
            sources.push_back(p);
            std::string pic = dir->path() + "/cap" + std::to_string(i) + ".png";
            ASSERT_TRUE(zvtest::makeColorImage(pic, colours[i], 32, 16));
            pictures.push_back(pic);
        }
        tone = dir->path() + "/tone.wav";
        ASSERT_TRUE(zvtest::makeTone(tone, 330, 3));
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }

    PreviewSet previews;
    RDVE_HANDLE newVV(View** view) { return previews.open(W, H, view); }

    // ---- building pieces (the same calls for the edited project and its fresh copy)
    static void applyClip(Clip& c) {
        rdVEUpdateSceneTimeline(c.scene, c.start, c.end);
        rdVESetMediaCutTime(c.media, c.cutIn, 0);
        rdVESetMediaPlaySpeed(c.media, c.speed);
        rdVESetMediaBright(c.media, c.bright);
    }
    static void applyTransition(RDVE_HANDLE vv, const Clip& c) {
        if (c.transition)
            rdVESetSceneTransitionWithGrayImage(vv, c.scene, nullptr, 400000);
        else
            rdVEDeleteSceneTransition(vv, c.scene);
    }
    static void addClip(RDVE_HANDLE vv, Clip& c) {
        c.scene = rdVECreateScene(c.start, c.end);
        c.media = rdVESceneAddMedia(c.scene, sources[size_t(c.src)].c_str());
        rdVESetMediaShowRect(c.media, c.rect);
        applyClip(c);
        rdVEAddScene(vv, c.scene);
        applyTransition(vv, c);
    }
    static void addPip(RDVE_HANDLE vv, Pip& p) {
        p.scene = rdVECreatePIPScene(p.start, p.end);
        p.media = rdVESceneAddMedia(p.scene, sources[size_t(p.src)].c_str());
        rdVESetMediaShowRect(p.media, p.rect);
        rdVESetMediaFactor(p.media, p.src == 0 ? 0.5f : 0.f);
        rdVEAddScene(vv, p.scene);
    }
    // `n` clips of `len` one after another from the start, cut from the sources in turn
    static std::vector<Clip> addRow(RDVE_HANDLE vv, size_t n, int64_t len) {
        std::vector<Clip> clips(n);
        for (size_t i = 0; i < n; ++i) {
            clips[i].src = int(i % 3);
            clips[i].start = int64_t(i) * len;
            clips[i].end = clips[i].start + len;
            addClip(vv, clips[i]);
        }
        return clips;
    }
    static void addCaption(RDVE_HANDLE vv, Cap& c) {
        c.caption = rdVECreateCaption(vv, pictures[size_t(c.pic)].c_str(), c.start, c.end, c.rect);
        rdVEAddCaption(vv, c.level, c.caption);
    }
    static void addSound(RDVE_HANDLE vv, Sound& s) {
        s.audio = rdVEAddAudioMedia(vv, tone.c_str(), 0, 0, s.start, s.end, 0.7);
    }
};

int maxDiff(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size() || a.empty())
        return 256;
    int d = 0;
    for (size_t i = 0; i < a.size(); ++i)
        d = std::max(d, std::abs(int(a[i]) - int(b[i])));
    return d;
}

// "" when the centre of picture `p` (shown at t) is the indexed grey of frame `frame` of source
// `src` (source i paints frame n with luma n * (3 + 2i) mod 256), else what differs.
std::string showsSourceFrame(const std::vector<uint8_t>& p, int64_t t, int src, int frame) {
    if (p.size() != size_t(W) * H * 4)
        return "no picture at " + std::to_string(t);
    const int luma = (frame * (3 + 2 * src)) % 256;
    if (luma < 24 || luma > 230)
        return ""; // clipped by the range conversion: not telling
    const int want = std::clamp(int(std::lround((luma - 16) * 255.0 / 219.0)), 0, 255);
    const int got = p[(size_t(H / 2) * W + W / 2) * 4];
    return std::abs(got - want) <= 3 ? ""
                                     : "at " + std::to_string(t) + ": grey " + std::to_string(got) + ", frame " +
                                           std::to_string(frame) + " is " + std::to_string(want);
}

// Kept tracks in chunks of a few entries, so that every edit meets chunk edges; restored after.
struct SmallChunks {
    explicit SmallChunks(int entries) { zv::engine::setTrackChunkEntries(entries); }
    ~SmallChunks() { zv::engine::setTrackChunkEntries(0); }
};

TEST_F(Scale, RandomEditsKeepTheGraphConsistentAndEqualToAFreshBuild) {
    SmallChunks small(2);
    View* view = nullptr;
    RDVE_HANDLE vv = newVV(&view);
    std::mt19937 rng(1234);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto frameTime = [&](int lo, int hi) { return int64_t(pick(lo, hi)) * kFrameUs; };
    auto rect = [&] {
        float l = pick(0, 50) / 100.f, t = pick(0, 50) / 100.f;
        return SLIDE_RECT{l, t, l + pick(20, 50) / 100.f, t + pick(20, 50) / 100.f};
    };
    std::vector<Clip> clips;
    std::vector<Pip> pips;
    std::vector<Cap> caps;
    std::vector<Sound> sounds;
    const int64_t horizon = 200 * kFrameUs; // 8 s

    auto newClip = [&] {
        Clip c;
        c.src = pick(0, 2);
        c.start = frameTime(0, 180);
        c.end = c.start + frameTime(5, 40);
        c.cutIn = frameTime(0, 30);
        addClip(vv, c);
        clips.push_back(c);
    };
    for (int i = 0; i < 6; ++i)
        newClip();

    // ZV_SCALE_EDITS=2000 for the long run; the suite's default keeps CI quick
    const char* env = getenv("ZV_SCALE_EDITS");
    const int edits = env && atoi(env) > 0 ? atoi(env) : 300;
    const int checkpoint = std::max(1, edits / 4);
    for (int e = 0; e < edits; ++e) {
        int op = pick(0, 15);
        std::string what;
        if (op == 0 && clips.size() < 14) {
            what = "add clip";
            newClip();
        } else if (op == 1 && clips.size() > 2) {
            what = "remove clip";
            size_t i = size_t(pick(0, int(clips.size()) - 1));
            rdVEDeleteScene(clips[i].scene);
            clips.erase(clips.begin() + long(i));
        } else if (op == 2 && !clips.empty()) {
            what = "move clip";
            Clip& c = clips[size_t(pick(0, int(clips.size()) - 1))];
            int64_t len = c.end - c.start;
            c.start = std::min(frameTime(0, 190), horizon - len);
            c.start = std::max<int64_t>(0, c.start);
            c.end = c.start + len;
            applyClip(c);
        } else if (op == 3 && !clips.empty()) {
            what = "re-time clip";
            Clip& c = clips[size_t(pick(0, int(clips.size()) - 1))];
            c.end = c.start + frameTime(3, 40);
            c.cutIn = frameTime(0, 30);
            applyClip(c);
        } else if (op == 4 && !clips.empty() && clips.size() < 14) {
            what = "cut clip";
            Clip& c = clips[size_t(pick(0, int(clips.size()) - 1))];
            if (c.end - c.start >= 4 * kFrameUs) {
                int64_t at = c.start + ((c.end - c.start) / kFrameUs / 2) * kFrameUs;
                Clip second = c;
                second.cutIn = c.cutIn + int64_t(double(at - c.start) * c.speed);
                second.start = at;
                second.transition = false;
                c.end = at;
                applyClip(c);
                addClip(vv, second);
                clips.push_back(second);
            }
        } else if (op == 5 && !clips.empty()) {
            what = "speed";
            Clip& c = clips[size_t(pick(0, int(clips.size()) - 1))];
            const double speeds[] = {0.5, 1.0, 1.0, 2.0};
            c.speed = speeds[pick(0, 3)];
            applyClip(c);
        } else if (op == 6 && !clips.empty()) {
            what = "effect";
            Clip& c = clips[size_t(pick(0, int(clips.size()) - 1))];
            c.bright = pick(-60, 60);
            applyClip(c);
        } else if (op == 7 && !clips.empty()) {
            what = "transition";
            Clip& c = clips[size_t(pick(0, int(clips.size()) - 1))];
            c.transition = !c.transition;
            applyTransition(vv, c);
        } else if (op == 8 && caps.size() < 10) {
            what = "add caption";
            Cap c;
            c.pic = pick(0, 2);
            c.start = frameTime(0, 190);
            c.end = c.start + frameTime(3, 30);
            c.level = pick(0, 2);
            c.rect = rect();
            addCaption(vv, c);
            caps.push_back(c);
        } else if (op == 9 && !caps.empty()) {
            what = "move caption";
            Cap& c = caps[size_t(pick(0, int(caps.size()) - 1))];
            int64_t len = c.end - c.start;
            c.start = frameTime(0, 190);
            c.end = c.start + len;
            rdVESetCaptionTimeLine(vv, c.caption, c.start, c.end);
            c.rect = rect();
            rdVESetCaptionShowRect(vv, c.caption, c.rect);
        } else if (op == 10 && !caps.empty()) {
            what = "remove caption";
            size_t i = size_t(pick(0, int(caps.size()) - 1));
            rdVEDeleteCaption(vv, caps[i].caption);
            caps.erase(caps.begin() + long(i));
        } else if (op == 11 && pips.size() < 6) {
            what = "add pip";
            Pip p;
            p.src = pick(0, 2);
            p.start = frameTime(0, 190);
            p.end = p.start + frameTime(5, 40);
            p.rect = rect();
            addPip(vv, p);
            pips.push_back(p);
        } else if (op == 12 && !pips.empty()) {
            what = "move pip";
            Pip& p = pips[size_t(pick(0, int(pips.size()) - 1))];
            int64_t len = p.end - p.start;
            p.start = frameTime(0, 190);
            p.end = p.start + len;
            rdVEUpdateSceneTimeline(p.scene, p.start, p.end);
            p.rect = rect();
            rdVESetMediaShowRect(p.media, p.rect);
        } else if (op == 13 && !pips.empty()) {
            what = "remove pip";
            size_t i = size_t(pick(0, int(pips.size()) - 1));
            rdVEDeleteScene(pips[i].scene);
            pips.erase(pips.begin() + long(i));
        } else if (op == 14 && sounds.size() < 3) {
            what = "add sound";
            Sound s;
            s.start = frameTime(0, 150);
            s.end = s.start + frameTime(10, 50);
            addSound(vv, s);
            sounds.push_back(s);
        } else if (op == 15 && !sounds.empty()) {
            what = "remove sound";
            size_t i = size_t(pick(0, int(sounds.size()) - 1));
            rdVEDeleteAudioMedia(sounds[i].audio);
            sounds.erase(sounds.begin() + long(i));
        } else {
            continue;
        }
        std::string diff = checkGraph(vv);
        ASSERT_EQ(diff, "") << "after edit " << e << " (" << what << ")";

        if ((e + 1) % checkpoint == 0) {
            // the same project from scratch, in the same order, its tracks in one chunk each
            zv::engine::setTrackChunkEntries(1 << 30);
            View* freshView = nullptr;
            RDVE_HANDLE fresh = newVV(&freshView);
            for (Clip c : clips)
                addClip(fresh, c);
            for (Pip p : pips)
                addPip(fresh, p);
            for (Cap c : caps)
                addCaption(fresh, c);
            for (Sound s : sounds)
                addSound(fresh, s);
            ASSERT_EQ(checkGraph(fresh), "");
            for (int k = 0; k < 4; ++k) {
                int64_t t = frameTime(0, 199);
                std::vector<uint8_t> a = pictureAt(vv, view, t), b = pictureAt(fresh, freshView, t);
                ASSERT_FALSE(a.empty());
                EXPECT_LE(maxDiff(a, b), 2) << "at " << t << " after edit " << e;
            }
            rdVEVirtualVideoDestory(fresh);
            previews.vvs.erase(std::find(previews.vvs.begin(), previews.vvs.end(), fresh));
            zv::engine::setTrackChunkEntries(2);
        }
    }
}

// Captions that never overlap need no track each; drawing order holds where they do overlap.
TEST_F(Scale, CaptionsThatNeverOverlapComposeOnOneTrackInLevelOrder) {
    View* view = nullptr;
    RDVE_HANDLE vv = newVV(&view);
    Clip c;
    c.end = 100 * kFrameUs;
    addClip(vv, c);
    // two overlapping captions over the same box: the higher level is drawn on top whatever the
    // order they were added in; many others around them do not overlap
    Cap top{nullptr, 2, 10 * kFrameUs, 20 * kFrameUs, 5, SLIDE_RECT{0, 0, 1, 1}};
    Cap low{nullptr, 0, 10 * kFrameUs, 20 * kFrameUs, 1, SLIDE_RECT{0, 0, 1, 1}};
    addCaption(vv, top);
    addCaption(vv, low);
    std::vector<Cap> others;
    for (int i = 0; i < 30; ++i) {
        others.push_back({nullptr, 1, (20 + 2 * i) * kFrameUs, (21 + 2 * i) * kFrameUs, i % 3, SLIDE_RECT{0, 0, 1, 1}});
        addCaption(vv, others.back());
    }
    const int64_t playlists = rdVEDiagPlaylistsMade();
    EXPECT_EQ(checkGraph(vv), "");
    // a caption is a cut of its picture, not a playlist: the tracks and their chunks alone
    EXPECT_LE(rdVEDiagPlaylistsMade() - playlists, 10);
    std::vector<uint8_t> a = pictureAt(vv, view, 15 * kFrameUs);
    ASSERT_FALSE(a.empty());
    // yellow (level 5) over red (level 1)
    const uint8_t* px = &a[(size_t(H / 2) * W + W / 2) * 4];
    EXPECT_GT(px[0], 200);
    EXPECT_GT(px[1], 200);
    EXPECT_LT(px[2], 80);
    std::vector<uint8_t> b = pictureAt(vv, view, 22 * kFrameUs); // blue caption 0x2060c0
    ASSERT_FALSE(b.empty());
    px = &b[(size_t(H / 2) * W + W / 2) * 4];
    EXPECT_GT(px[2], 150);
    EXPECT_LT(px[0], 80);

    // moved later by a frame, the blue caption shows there, and its old first frame shows the
    // clip beneath (a dark grey)
    rdVESetCaptionTimeLine(vv, others[1].caption, 23 * kFrameUs, 24 * kFrameUs);
    std::vector<uint8_t> moved = pictureAt(vv, view, 23 * kFrameUs), left = pictureAt(vv, view, 22 * kFrameUs);
    ASSERT_FALSE(moved.empty());
    ASSERT_FALSE(left.empty());
    EXPECT_GT(moved[(size_t(H / 2) * W + W / 2) * 4 + 2], 150);
    EXPECT_LT(left[(size_t(H / 2) * W + W / 2) * 4 + 2], 80);
    EXPECT_EQ(checkGraph(vv), "");
}

// The check compares what the graph does with what the model says, not only what is in it: a
// model change that failed to reach the graph (here: made without marking the vv as changed) shows
// as a transition of another kind, two items drawn in the wrong order, a filter layer too many
// or a medium placed with other settings.
TEST_F(Scale, TheCheckSeesTransitionsDrawingOrderFilterLayersAndPlacement) {
    View* view = nullptr;
    RDVE_HANDLE vv = newVV(&view);
    Clip a, b;
    a.end = b.start = 40 * kFrameUs;
    b.end = 80 * kFrameUs;
    a.transition = true;
    addClip(vv, a);
    addClip(vv, b);
    Cap top{nullptr, 2, 10 * kFrameUs, 20 * kFrameUs, 5, SLIDE_RECT{0, 0, 1, 1}};
    Cap low{nullptr, 0, 15 * kFrameUs, 25 * kFrameUs, 1, SLIDE_RECT{0, 0, 1, 1}};
    addCaption(vv, top);
    addCaption(vv, low);
    Pip pip{nullptr, nullptr, 1, 50 * kFrameUs, 70 * kFrameUs, SLIDE_RECT{0.5f, 0.5f, 1, 1}};
    addPip(vv, pip);
    ASSERT_GE(rdVESetMediaTransparency(pip.media, 0.5), 0);
    const std::string look = dir->path() + "/mono.frag";
    std::ofstream(look) << "/* zv-filter: mono */ void main() {}\n";
    RDVE_SCENE filter = rdVEAddFilter(vv, look.c_str(), 30 * kFrameUs, 60 * kFrameUs);
    ASSERT_NE(filter, nullptr);
    ASSERT_GE(rdVEAddScene(vv, filter), 0);
    ASSERT_EQ(checkGraph(vv), "");

    // each change unmarked, checked, then undone the same way
    auto unmarked = [&](auto lookup, const void* h, auto change) {
        std::lock_guard<std::recursive_mutex> lk(zv::engine::modelMutex());
        auto o = lookup(h);
        ASSERT_NE(o, nullptr);
        change(*o);
        ++o->rev; // a new copy in the next snapshot, the vv's version unchanged
    };
    struct Case {
        const char* what;
        std::function<void(bool)> change; // true: make the change, false: undo it
    };
    const Case cases[] = {
        {"joined by", [&](bool on) {
             unmarked(zv::engine::lookupScene, a.scene, [&](zv::engine::Scene& s) {
                 s.transition.type = on ? zv::engine::Transition::Shader : zv::engine::Transition::GrayImage;
             });
         }},
        {"drawn above", [&](bool on) {
             unmarked(zv::engine::lookupCaption, top.caption, [&](zv::engine::Caption& c) { c.level = on ? 0 : 5; });
         }},
        {"filter layers", [&](bool on) {
             unmarked(zv::engine::lookupScene, filter, [&](zv::engine::Scene& s) { s.status = on ? 0 : 1; });
         }},
        {"placed with", [&](bool on) {
             unmarked(zv::engine::lookupMedia, pip.media, [&](zv::engine::Media& m) { m.fx.blendMode = on ? 3 : 0; });
         }},
    };
    for (const Case& c : cases) {
        c.change(true);
        EXPECT_NE(checkGraph(vv).find(c.what), std::string::npos) << c.what << ": " << checkGraph(vv);
        c.change(false);
        EXPECT_EQ(checkGraph(vv), "") << c.what;
    }
}

// Setters made while the preview rebuilds a large graph reach the graph: the build works from a copy
// of the model, and the next one takes what changed meanwhile. (How long a setter takes meanwhile is
// the scale benchmark's "longest C call while the preview rebuilds".)
TEST_F(Scale, SettersMadeWhileThePreviewRebuildsReachTheGraph) {
    View* view = nullptr;
    RDVE_HANDLE vv = newVV(&view);
    std::vector<Clip> clips = addRow(vv, 150, 4 * kFrameUs);
    ASSERT_EQ(checkGraph(vv), "");
    for (int round = 0; round < 20; ++round) {
        rdVESetMediaBright(clips[size_t(round)].media, round);
        rdVEPreviewRefresh(vv); // the worker rebuilds now
        for (int k = 0; k < 20; ++k)
            rdVESetMediaContrast(clips[size_t(k)].media, k + round);
    }
    EXPECT_EQ(checkGraph(vv), "");
}

// What graph builds made since the start: sources opened and items made.
struct Made {
    int64_t sources = rdVEDiagSourcesOpened(), items = rdVEDiagItemsMade();
};

// A setter given the value its object holds changes nothing: the object keeps its revision and its
// vv its version (a new revision makes the object's item again in the next graph), and another
// value still counts. A file named again counts as a change: it may have been written anew.
TEST_F(Scale, ASetterGivenTheValueItHoldsChangesNothing) {
    View* view = nullptr;
    RDVE_HANDLE vv = newVV(&view);
    Clip clip;
    clip.end = 20 * kFrameUs;
    addClip(vv, clip);
    RDVE_MEDIA m = clip.media;
    RDVE_SCENE sc = clip.scene;
    Cap cap{nullptr, 0, 0, 10 * kFrameUs, 1, SLIDE_RECT{0.1f, 0.1f, 0.4f, 0.3f}};
    addCaption(vv, cap);
    RDVE_CAPTION c = cap.caption;
    Sound sound{nullptr, 0, 20 * kFrameUs};
    addSound(vv, sound);
    RDVE_AUDIO a = sound.audio;
    const SLIDE_RECT boxes[2] = {{0.1f, 0.1f, 0.5f, 0.5f}, {0.2f, 0.2f, 0.6f, 0.6f}};
    RDVE_REGION zoom = rdVEMediaAddZoom(m, 0, kFrameUs, boxes[0]);
    RDVE_REGION mosaic = rdVEMediaAddMosaic(m, boxes[0]);
    RDVE_REGION delogo = rdVEMediaAddDeLogo(m, boxes[0]);
    ASSERT_TRUE(m && sc && c && a && zoom && mosaic && delogo);
    const std::string mask = pictures[0], config = dir->path() + "/anim.json";

    // each setter with value 0 or 1 (different from each other); the object whose revision it moves
    struct Case {
        const char* name;
        void* object;
        std::function<int32_t(int)> set;
    };
    auto colour = [&](int32_t (*fn)(RDVE_MEDIA, int32_t)) { return [=](int v) { return fn(m, 10 + v); }; };
    const std::vector<Case> cases = {
        {"FrameSize", vv, [&](int v) { return rdVESetFrameSize(vv, W * (1 + v), H * (1 + v)); }},
        {"DisplayRatio", vv, [&](int v) { return rdVESetDisplayRatio(vv, v ? 1.5f : float(W) / H); }},
        {"FPS", vv, [&](int v) { return rdVESetFPS(vv, 25 + 5 * v); }},
        {"VideoBitrate", vv, [&](int v) { return rdVESetVideoBitrate(vv, 1000 + v); }},
        {"VideoCodec", vv, [&](int v) { return rdVESetVideoCodec(vv, v ? "hevc" : "h264"); }},
        {"AudioCodec", vv, [&](int v) { return rdVESetAudioCodec(vv, v ? "mp3" : "aac"); }},
        {"AudioChannels", vv, [&](int v) { return rdVESetAudioChannels(vv, 1 + v); }},
        {"AudioSamples", vv, [&](int v) { return rdVESetAudioSamples(vv, v ? 48000 : 44100); }},
        {"AudioBitrate", vv, [&](int v) { return rdVESetAudioBitrate(vv, 128 + v); }},
        {"SceneTimeline", sc, [&](int v) { return rdVEUpdateSceneTimeline(sc, 0, (20 + v) * kFrameUs); }},
        {"SceneStatus", sc, [&](int v) { return rdVESetSceneStatus(sc, 1 - v); }},
        {"TransitionMode", sc, [&](int v) { return rdVESetSceneTransitionMode(vv, sc, 3 - v); }},
        {"Dissolve", sc, [&](int v) { return rdVESetSceneTransitionWithGrayImage(vv, sc, nullptr, 400000 + v); }},
        {"NoTransition", sc,
         [&](int v) { return v ? rdVESetSceneTransitionWithShader(vv, sc, nullptr, 1) : rdVEDeleteSceneTransition(vv, sc); }},
        {"ShowRect", m, [&](int v) { return rdVESetMediaShowRect(m, boxes[v]); }},
        {"Clip", m, [&](int v) { return rdVESetMediaClip(m, boxes[v]); }},
        {"DisplayMode", m, [&](int v) { return rdVESetMediaDisplayMode(m, v); }},
        {"BkColor", m, [&](int v) { return rdVESetMediaBkColor(m, 0xFF00u << (8 * v)); }},
        {"Repeat", m, [&](int v) { return rdVESetMediaRepeat(m, v); }},
        {"TimeLine", m, [&](int v) { return rdVESetMediaTimeLine(m, v * kFrameUs, 10 * kFrameUs); }},
        {"CutTime", m, [&](int v) { return rdVESetMediaCutTime(m, v * kFrameUs, 0); }},
        {"PlaySpeed", m, [&](int v) { return rdVESetMediaPlaySpeed(m, 1.0 + v); }},
        {"AnimationAngle", m, [&](int v) { return rdVESetMediaAnimationAngle(m, 90 * v); }},
        {"Flip", m, [&](int v) { return rdVESetMediaFlip(m, v); }},
        {"Contrast", m, colour(rdVESetMediaContrast)},
        {"Saturation", m, colour(rdVESetMediaSaturation)},
        {"Bright", m, colour(rdVESetMediaBright)},
        {"WhiteBalance", m, colour(rdVESetMediaWhiteBalance)},
        {"Sharp", m, colour(rdVESetMediaSharp)},
        {"Vignette", m, colour(rdVESetMediaVignette)},
        {"BeautyBlur", m, colour(rdVESetMediaBeautyBlurIntensity)},
        {"BeautyBright", m, colour(rdVESetMediaBeautyBrightIntensity)},
        {"BeautyTone", m, colour(rdVESetMediaBeautyToneIntensity)},
        {"ThinFace", m, colour(rdVESetMediaThinFaceIntensity)},
        {"BigEye", m, colour(rdVESetMediaBigEyeIntensity)},
        {"BlendMode", m, [&](int v) { return rdVESetMediaBlendMode(m, 3 * v); }},
        {"NoMask", m, [&](int v) { return rdVESetMediaMaskImg(m, v ? mask.c_str() : nullptr); }},
        {"NoAnimation", m, [&](int v) { return rdVESetMediaAnimation(m, v ? config.c_str() : "", 0, 0, kFrameUs); }},
        {"Factor", m, [&](int v) { return rdVESetMediaFactor(m, 0.5f + float(v)); }},
        {"FadeTime", m, [&](int v) { return rdVESetMediaFadeTime(m, v * kFrameUs, 0); }},
        {"AudioEffect", m, [&](int v) { return rdVESetMediaAudioEffect(m, 2 + v); }},
        {"AudioNsLevel", m, [&](int v) { return rdVESetMediaAudioNsLevel(m, 1 + v); }},
        {"Transparency", m, [&](int v) { return rdVESetMediaTransparency(m, 0.5 + 0.25 * v); }},
        {"ChromaKey", m, [&](int v) { return rdVESetMediaChromaKey(m, 1, 0, 255 - v, 0, 50, 25, 50); }},
        {"Zoom", m, [&](int v) { return rdVEMediaUpdateZoom(m, zoom, 0, kFrameUs, boxes[v]); }},
        {"Mosaic", m, [&](int v) { return rdVEMediaUpdateMosaic(m, mosaic, boxes[v]); }},
        {"DeLogo", m, [&](int v) { return rdVEMediaUpdateDeLogo(m, delogo, boxes[v]); }},
        {"AudioVolFactor", a, [&](int v) { return rdVESetAudioMediaVolFactor(a, 0.5 + v); }},
        {"AudioTimeline", a, [&](int v) { return rdVESetAudioMediaTimeline(a, v * kFrameUs, 20 * kFrameUs); }},
        {"AudioCutTime", a, [&](int v) { return rdVESetAudioMediaCutTime(a, v * kFrameUs, 0); }},
        {"AudioPlaySpeed", a, [&](int v) { return rdVESetAudioMediaPlaySpeed(a, 1.0 + v); }},
        {"AudioFadeTime", a, [&](int v) { return rdVESetAudioMediaFadeTime(a, 0, v * kFrameUs); }},
        {"AudioMediaEffect", a, [&](int v) { return rdVESetAudioMediaEffect(a, 2 + v); }},
        {"AudioMediaNsLevel", a, [&](int v) { return rdVESetAudioMediaNsLevel(a, 1 + v); }},
        {"CaptionAnimation", c, [&](int v) { return rdVESetCaptionAnimation(vv, c, 1 + v); }},
        {"CaptionAnimationTime", c, [&](int v) { return rdVESetCaptionAnimationTime(vv, c, (1 + v) * kFrameUs); }},
        {"CaptionStatus", c, [&](int v) { return rdVESetCaptionStatus(vv, c, 1 - v); }},
        {"CaptionAngle", c, [&](int v) { return rdVESetCaptionAngle(vv, c, 45 * v); }},
        {"CaptionShowRect", c, [&](int v) { return rdVESetCaptionShowRect(vv, c, boxes[v]); }},
        {"CaptionTimeLine", c, [&](int v) { return rdVESetCaptionTimeLine(vv, c, 0, (10 + v) * kFrameUs); }},
    };
    // the object's revision (0 for a vv, which has none) and its vv's version
    auto marks = [&](void* h) {
        using namespace zv::engine;
        std::lock_guard<std::recursive_mutex> lk(modelMutex());
        uint64_t rev = 0;
        if (auto o = lookupMedia(h))
            rev = o->rev;
        else if (auto s = lookupScene(h))
            rev = s->rev;
        else if (auto au = lookupAudio(h))
            rev = au->rev;
        else if (auto ca = lookupCaption(h))
            rev = ca->rev;
        return std::pair{rev, lookupVV(vv)->version};
    };
    for (const Case& k : cases) {
        ASSERT_EQ(k.set(0), RDVE_OK) << k.name;
        const auto held = marks(k.object);
        EXPECT_EQ(k.set(0), RDVE_OK) << k.name;
        EXPECT_EQ(marks(k.object), held) << k.name << " given the value it holds";
        ASSERT_EQ(k.set(1), RDVE_OK) << k.name;
        const auto changed = marks(k.object);
        EXPECT_GT(changed.second, held.second) << k.name << " given another value";
        if (k.object != vv) {
            EXPECT_GT(changed.first, held.first) << k.name << " given another value";
        }
    }

    // a mask, an animation or a transition picture named again is read again
    const std::vector<Case> files = {
        {"Mask", m, [&](int) { return rdVESetMediaMaskImg(m, mask.c_str()); }},
        {"Animation", m, [&](int) { return rdVESetMediaAnimation(m, config.c_str(), 0, 0, kFrameUs); }},
        {"GrayImage", sc, [&](int) { return rdVESetSceneTransitionWithGrayImage(vv, sc, mask.c_str(), 400000); }},
    };
    for (const Case& k : files) {
        ASSERT_EQ(k.set(0), RDVE_OK) << k.name;
        const auto held = marks(k.object);
        ASSERT_EQ(k.set(0), RDVE_OK) << k.name;
        EXPECT_GT(marks(k.object).first, held.first) << k.name << " named again";
    }
}

// Setters that re-send what a project holds (the clip pages' OK, a ripple's later clips) leave the
// preview's graph as it is: a refresh builds nothing and makes no item again.
TEST_F(Scale, ResentValuesBuildNothing) {
    View* view = nullptr;
    RDVE_HANDLE vv = newVV(&view);
    std::vector<Clip> clips = addRow(vv, 3, 10 * kFrameUs);
    clips[1].transition = true;
    applyTransition(vv, clips[1]);
    Pip pip{nullptr, nullptr, 1, 5 * kFrameUs, 25 * kFrameUs, SLIDE_RECT{0.5f, 0.5f, 1, 1}};
    addPip(vv, pip);
    Cap cap{nullptr, 2, 0, 15 * kFrameUs, 1, SLIDE_RECT{0.1f, 0.1f, 0.4f, 0.3f}};
    addCaption(vv, cap);
    Sound sound{nullptr, 0, 30 * kFrameUs};
    addSound(vv, sound);
    auto resend = [&] {
        for (Clip& c : clips) {
            applyClip(c); // timing, speed and brightness
            applyTransition(vv, c);
            rdVESetMediaFlip(c.media, 0);
            rdVESetMediaTransparency(c.media, 1.0);
            rdVESetMediaAnimationAngle(c.media, 0);
        }
        rdVESetMediaShowRect(pip.media, pip.rect);
        rdVESetMediaFactor(pip.media, 0.f);
        rdVESetCaptionShowRect(vv, cap.caption, cap.rect);
        rdVESetCaptionAngle(vv, cap.caption, 0);
        rdVESetAudioMediaVolFactor(sound.audio, 0.7);
        rdVESetAudioMediaTimeline(sound.audio, sound.start, sound.end);
        rdVESetFrameSize(vv, W, H);
    };
    resend(); // what the first build saw, stored once
    const int64_t t = 8 * kFrameUs;
    const std::vector<uint8_t> shown = pictureAt(vv, view, t);
    ASSERT_FALSE(shown.empty());
    const Made before;
    const int64_t builds = rdVEDiagPreviewBuilds();
    resend();
    EXPECT_EQ(pictureAt(vv, view, t), shown);
    EXPECT_EQ(rdVEDiagPreviewBuilds(), builds);
    const Made after;
    EXPECT_EQ(after.items, before.items);
    EXPECT_EQ(after.sources, before.sources);
    EXPECT_EQ(checkGraph(vv), "");
}

// A resize of the preview re-scales what is open: it opens no source and makes no item again, and
// shows what a project built at the new size shows (scaled full-frame clips, a PIP scene, a caption,
// audio media with a voice effect).
TEST_F(Scale, AResizeMakesNothingAgainAndShowsWhatAFreshBuildShows) {
    auto build = [&](RDVE_HANDLE vv) {
        std::vector<Clip> clips(3);
        for (int i = 0; i < 3; ++i) {
            clips[size_t(i)].src = i; // the first is another size than the frame's: scaled
            clips[size_t(i)].start = i * 20 * kFrameUs;
            clips[size_t(i)].end = (i + 1) * 20 * kFrameUs;
            addClip(vv, clips[size_t(i)]);
        }
        Pip pip{nullptr, nullptr, 1, 5 * kFrameUs, 30 * kFrameUs, SLIDE_RECT{0.5f, 0.5f, 1, 1}};
        addPip(vv, pip);
        Cap cap{nullptr, 2, 0, 15 * kFrameUs, 1, SLIDE_RECT{0.1f, 0.1f, 0.4f, 0.3f}};
        addCaption(vv, cap);
        for (int k = 0; k < 2; ++k) {
            Sound s{nullptr, k * 30 * kFrameUs, k * 30 * kFrameUs + 20 * kFrameUs};
            addSound(vv, s);
            ASSERT_GE(rdVESetAudioMediaEffect(s.audio, 5 + k), 0);
        }
    };
    View* view = nullptr;
    RDVE_HANDLE vv = newVV(&view);
    build(vv);
    const int64_t t = 10 * kFrameUs;
    ASSERT_FALSE(pictureAt(vv, view, t).empty());
    const Made before;
    rdVESetFrameSize(vv, 2 * W, 2 * H);
    std::vector<uint8_t> resized = pictureAt(vv, view, t);
    ASSERT_FALSE(resized.empty());
    EXPECT_EQ(view->shot().w, 2 * W);
    const Made after;
    EXPECT_EQ(after.sources, before.sources);
    EXPECT_EQ(after.items, before.items);
    EXPECT_EQ(checkGraph(vv), "");

    View* freshView = nullptr;
    RDVE_HANDLE fresh = newVV(&freshView);
    rdVESetFrameSize(fresh, 2 * W, 2 * H);
    build(fresh);
    EXPECT_LE(maxDiff(resized, pictureAt(fresh, freshView, t)), 2);
}

// A ripple (the first clip deleted, every later one moved back by its length, its timing and speed
// sent again as the timeline sends them) moves what is built: it opens no source and makes no clip's
// item again, and the main track loses its first clip and gets a longer gap at its end (a sound goes
// on after the clips) instead of having every clip put back.
// Items of the packed tracks keep their placement, moved along or not: none is placed again, and one
// whose box changes is placed again alone.
TEST_F(Scale, ARippleMakesNothingAgain) {
    View* view = nullptr;
    RDVE_HANDLE vv = newVV(&view);
    std::vector<Clip> clips = addRow(vv, 12, 10 * kFrameUs);
    Pip pip{nullptr, nullptr, 2, 30 * kFrameUs, 50 * kFrameUs, SLIDE_RECT{0.5f, 0.5f, 1, 1}};
    addPip(vv, pip);
    Cap cap{nullptr, 1, 35 * kFrameUs, 45 * kFrameUs, 1, SLIDE_RECT{0.1f, 0.1f, 0.4f, 0.3f}};
    addCaption(vv, cap);
    Sound sound{nullptr, 20 * kFrameUs, 130 * kFrameUs};
    addSound(vv, sound);
    ASSERT_FALSE(pictureAt(vv, view, 40 * kFrameUs).empty());
    const Made before;
    const int64_t changedBefore = zv::engine::graphGroupsChanged();
    const int64_t placedBefore = zv::engine::graphItemsPlaced();
    rdVEDeleteScene(clips[0].scene);
    for (size_t i = 1; i < clips.size(); ++i) {
        clips[i].start -= 10 * kFrameUs;
        clips[i].end -= 10 * kFrameUs;
        rdVEUpdateSceneTimeline(clips[i].scene, clips[i].start, clips[i].end);
        rdVESetMediaCutTime(clips[i].media, clips[i].cutIn, 0);
        rdVESetMediaPlaySpeed(clips[i].media, clips[i].speed);
        rdVESetMediaShowRect(clips[i].media, SLIDE_RECT{0, 0, 1, 1});
    }
    ASSERT_FALSE(pictureAt(vv, view, 40 * kFrameUs).empty());
    const Made after;
    EXPECT_EQ(after.sources, before.sources);
    EXPECT_EQ(after.items, before.items + 1); // the gap of its new length alone
    EXPECT_LE(zv::engine::graphGroupsChanged() - changedBefore, 3);
    EXPECT_EQ(zv::engine::graphItemsPlaced(), placedBefore);
    EXPECT_EQ(checkGraph(vv), "");

    // the caption moves along with its clip: moved on the timeline, not on the picture
    rdVESetCaptionTimeLine(vv, cap.caption, cap.start - 10 * kFrameUs, cap.end - 10 * kFrameUs);
    ASSERT_FALSE(pictureAt(vv, view, 30 * kFrameUs).empty());
    EXPECT_EQ(zv::engine::graphItemsPlaced(), placedBefore);
    EXPECT_EQ(checkGraph(vv), "");

    // the check compares each item's placement with the model's
    rdVESetMediaShowRect(pip.media, SLIDE_RECT{0, 0, 0.5f, 0.5f});
    ASSERT_FALSE(pictureAt(vv, view, 30 * kFrameUs).empty());
    EXPECT_EQ(zv::engine::graphItemsPlaced(), placedBefore + 1);
    EXPECT_EQ(checkGraph(vv), "");
}

// Plain full-frame clips go into the main track as cuts of their sources, without a playlist each
// (a playlist costs a producer, its blank and another cut: at a thousand clips most of the first
// picture's time). Every clip still shows its own source frames, also after a ripple, a swap of two
// clips and a transition that joins two of them.
TEST_F(Scale, PlainClipsAreCutsOfTheirSourcesAndShowTheirFrames) {
    View* view = nullptr;
    RDVE_HANDLE vv = newVV(&view);
    const int64_t len = 4 * kFrameUs;
    std::vector<Clip> clips(30);
    for (size_t i = 0; i < clips.size(); ++i) {
        clips[i].src = 1 + int(i % 2); // the frame's size: plain clips
        clips[i].start = int64_t(i) * len;
        clips[i].end = clips[i].start + len;
        clips[i].cutIn = int64_t((i * 7) % 40) * kFrameUs;
        addClip(vv, clips[i]);
    }
    auto showsItsFrame = [&](const Clip& c, int64_t t) {
        return showsSourceFrame(pictureAt(vv, view, t), t, c.src, int((c.cutIn + t - c.start) / kFrameUs));
    };
    auto checkAll = [&](const char* step) {
        for (size_t i = 0; i < clips.size(); i += 3)
            for (int64_t off : {int64_t(0), 2 * kFrameUs})
                EXPECT_EQ(showsItsFrame(clips[i], clips[i].start + off), "") << step << ", clip " << i;
        EXPECT_EQ(checkGraph(vv), "") << step;
    };
    const int64_t playlists = rdVEDiagPlaylistsMade();
    checkAll("built");
    // the track and its chunk, not one per clip
    EXPECT_LE(rdVEDiagPlaylistsMade() - playlists, 4);

    rdVEDeleteScene(clips[0].scene);
    clips.erase(clips.begin());
    for (Clip& c : clips) {
        c.start -= len;
        c.end -= len;
        rdVEUpdateSceneTimeline(c.scene, c.start, c.end);
    }
    checkAll("ripple");

    std::swap(clips[4].start, clips[5].start);
    std::swap(clips[4].end, clips[5].end);
    std::swap(clips[4], clips[5]);
    applyClip(clips[4]);
    applyClip(clips[5]);
    checkAll("swap");

    clips[10].transition = true;
    applyTransition(vv, clips[10]);
    checkAll("transition");
}

// A clip fitted to a frame whose shape is a rounding away from its own (the editor fits a 16:9 clip
// into a 616×346 preview: a box a tenth of a pixel in from each side) fills the frame as shown: it
// is a plain cut too, not a composed scene with a colour base and a playlist of its own, and shows
// its frames. A box three pixels in is composed, its bars drawn.
TEST_F(Scale, ClipsFittedToWithinAPixelOfTheFrameArePlainCuts) {
    View* view = nullptr;
    RDVE_HANDLE vv = newVV(&view);
    const int64_t len = 4 * kFrameUs;
    const float in = 0.1f / W; // a tenth of a pixel
    std::vector<Clip> clips(12);
    for (size_t i = 0; i < clips.size(); ++i) {
        clips[i].src = 1 + int(i % 2);
        clips[i].start = int64_t(i) * len;
        clips[i].end = clips[i].start + len;
        clips[i].cutIn = int64_t(10 + i) * kFrameUs; // frames whose greys tell them apart
        clips[i].rect = i % 2 ? SLIDE_RECT{in, 0, 1 - in, 1} : SLIDE_RECT{0, in, 1, 1 - in};
        addClip(vv, clips[i]);
    }
    const int64_t playlists = rdVEDiagPlaylistsMade();
    for (size_t i = 0; i < clips.size(); i += 3)
        EXPECT_EQ(showsSourceFrame(pictureAt(vv, view, clips[i].start + kFrameUs), clips[i].start + kFrameUs,
                                   clips[i].src, int(11 + i)),
                  "")
            << "clip " << i;
    EXPECT_EQ(checkGraph(vv), "");
    EXPECT_LE(rdVEDiagPlaylistsMade() - playlists, 4) << "the track and its chunk, not one per clip";

    // three pixels in at each side: black bars either side of the picture
    clips[0].rect = SLIDE_RECT{3.0f / W, 0, 1 - 3.0f / W, 1};
    rdVESetMediaShowRect(clips[0].media, clips[0].rect);
    const std::vector<uint8_t> barred = pictureAt(vv, view, kFrameUs);
    ASSERT_FALSE(barred.empty());
    for (int x : {0, W - 1}) {
        const uint8_t* px = &barred[(size_t(H / 2) * W + size_t(x)) * 4];
        EXPECT_LT(px[0] + px[1] + px[2], 30) << "column " << x;
    }
    EXPECT_EQ(checkGraph(vv), "");
}

// Silent picture-in-picture clips are cuts of their sources too, placed by their zv_place filters:
// each shows its own source frames at its times, also after it moves.
TEST_F(Scale, SilentPipClipsAreCutsOfTheirSourcesAndShowTheirFrames) {
    View* view = nullptr;
    RDVE_HANDLE vv = newVV(&view);
    Clip base;
    base.src = 1;
    base.end = 60 * kFrameUs;
    addClip(vv, base);
    std::vector<Pip> pips;
    std::vector<int64_t> cutIns;
    for (int i = 0; i < 8; ++i) {
        pips.push_back({nullptr, nullptr, 2, (2 + 7 * i) * kFrameUs, (6 + 7 * i) * kFrameUs, SLIDE_RECT{0, 0, 1, 1}});
        addPip(vv, pips.back()); // source 2: silent
        cutIns.push_back(int64_t(3 * i) * kFrameUs);
        rdVESetMediaCutTime(pips.back().media, cutIns.back(), cutIns.back() + 4 * kFrameUs);
    }
    // the centre is covered by the PIP clip
    auto showsItsFrame = [&](size_t i, int64_t t) {
        return showsSourceFrame(pictureAt(vv, view, t), t, pips[i].src,
                                int((cutIns[i] + t - pips[i].start) / kFrameUs));
    };
    const int64_t playlists = rdVEDiagPlaylistsMade();
    for (size_t i = 0; i < pips.size(); ++i)
        for (int64_t off : {int64_t(0), 3 * kFrameUs})
            EXPECT_EQ(showsItsFrame(i, pips[i].start + off), "") << "PIP " << i;
    EXPECT_EQ(checkGraph(vv), "");
    // the tracks and their chunks, not one per clip
    EXPECT_LE(rdVEDiagPlaylistsMade() - playlists, 6);

    pips[3].start += kFrameUs;
    pips[3].end += kFrameUs;
    rdVEUpdateSceneTimeline(pips[3].scene, pips[3].start, pips[3].end);
    for (int64_t off : {int64_t(0), 3 * kFrameUs})
        EXPECT_EQ(showsItsFrame(3, pips[3].start + off), "") << "moved";
    EXPECT_EQ(checkGraph(vv), "");
}

// A long main track is kept in chunks: building it, editing one clip and a ripple each make MLT walk
// a few chunks' entries per change, not the whole track (a flat playlist of n clips walks n²/2
// entries to build and n per change), and every clip still plays at its frames.
TEST_F(Scale, ALongTrackIsWalkedAChunkAtATime) {
    View* view = nullptr;
    RDVE_HANDLE vv = newVV(&view);
    const size_t n = 600;
    const int64_t len = 2 * kFrameUs;
    std::vector<Clip> clips = addRow(vv, n, len);
    const int cap = zv::engine::kDefaultChunkEntries;
    int64_t walked = zv::engine::graphEntriesWalked();
    auto walkedNow = [&] {
        const int64_t before = walked;
        walked = zv::engine::graphEntriesWalked();
        return walked - before;
    };
    // the check waits for the graph of the model as it is now: every build up to it is counted
    ASSERT_FALSE(pictureAt(vv, view, 0).empty());
    EXPECT_EQ(checkGraph(vv), "");
    EXPECT_LT(walkedNow(), int64_t(n) * 2 * cap); // flat: 180 000

    clips[n / 2].bright = 40;
    applyClip(clips[n / 2]);
    ASSERT_FALSE(pictureAt(vv, view, clips[n / 2].start).empty());
    EXPECT_EQ(checkGraph(vv), "");
    EXPECT_LT(walkedNow(), 6 * cap); // flat: 1 200

    rdVEDeleteScene(clips[0].scene);
    for (size_t i = 1; i < n; ++i)
        rdVEUpdateSceneTimeline(clips[i].scene, clips[i].start - len, clips[i].end - len);
    ASSERT_FALSE(pictureAt(vv, view, 0).empty());
    EXPECT_EQ(checkGraph(vv), "");
    EXPECT_LT(walkedNow(), 6 * cap);
}

// Audio media that never sound at once read one source per file (and one for the voice effect's
// read-ahead), however many of them there are.
TEST_F(Scale, AudioMediaThatNeverOverlapShareTheirSources) {
    auto opened = [&](int count) {
        View* view = nullptr;
        RDVE_HANDLE vv = newVV(&view);
        Clip c;
        c.src = 1;
        c.end = 100 * kFrameUs;
        addClip(vv, c);
        const Made before;
        for (int k = 0; k < count; ++k) {
            Sound s{nullptr, k * 20 * kFrameUs, k * 20 * kFrameUs + 15 * kFrameUs};
            addSound(vv, s);
            rdVESetAudioMediaEffect(s.audio, 5 + k % 3);
        }
        EXPECT_FALSE(pictureAt(vv, view, 0).empty());
        EXPECT_EQ(checkGraph(vv), "");
        return rdVEDiagSourcesOpened() - before.sources;
    };
    const int64_t one = opened(1);
    EXPECT_GE(one, 2); // the clip's and the sound's
    EXPECT_EQ(opened(5), one);
}

// A full-frame clip of another size than the frame's is scaled by its decoder, without the
// compositor: its picture is the one the compositor makes (the scene with a second medium in a
// corner is composited).
TEST_F(Scale, AScaledFullFrameClipLooksAsComposited) {
    View* plainView = nullptr;
    RDVE_HANDLE plain = newVV(&plainView);
    Clip a;
    a.end = 20 * kFrameUs;
    addClip(plain, a);
    View* compView = nullptr;
    RDVE_HANDLE comp = newVV(&compView);
    Clip b;
    b.end = 20 * kFrameUs;
    addClip(comp, b);
    RDVE_MEDIA corner = rdVESceneAddMedia(b.scene, sources[1].c_str());
    ASSERT_NE(corner, nullptr);
    rdVESetMediaShowRect(corner, SLIDE_RECT{0, 0, 0.25f, 0.25f});
    rdVESetMediaTimeLine(corner, 0, 20 * kFrameUs);
    const int64_t t = 7 * kFrameUs;
    std::vector<uint8_t> p = pictureAt(plain, plainView, t), q = pictureAt(comp, compView, t);
    ASSERT_EQ(p.size(), size_t(W) * H * 4);
    ASSERT_EQ(q.size(), p.size());
    int worst = 0;
    for (int y = H / 4 + 1; y < H; ++y)
        for (int x = 0; x < W; ++x)
            for (int k = 0; k < 3; ++k)
                worst = std::max(worst,
                                 std::abs(int(p[(size_t(y) * W + x) * 4 + k]) - int(q[(size_t(y) * W + x) * 4 + k])));
    EXPECT_LE(worst, 3);
}

} // namespace
