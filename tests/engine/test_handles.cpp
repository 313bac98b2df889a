// Handles: every function with NULL, a freed handle and a handle of the wrong kind fails
// (negative, NULL or 0) and crashes nothing; the registry's generations; deleting an owner
// frees what it owns; the JSON description and the trace.
#include "fixtures/media_fixtures.h"
#include "rdve.h"
#include "rdve_diag.h"
#include "registry.h"
#include "support/test_paths.h"

#include <functional>
#include <vector>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using zv::engine::Kind;
using zv::engine::Registry;

// A rectangle the creators accept with live handles, so a refusal in the calls below comes from
// the handle.
const SLIDE_RECT R{0, 0, 1, 1};

// Each call gets the same handle in every handle position; creators must return NULL, status
// calls a negative number, the double getter 0.
struct Call {
    const char* name;
    std::function<int64_t(void*)> fn; // < 0 or == 0 (for creators/getters) on failure
    // Entries that leave this out are status calls and must return a negative number; those that
    // set it must return exactly 0.
    bool zeroIsFailure = false;
};

// The creator entries keep a bare pointer into media's text, so the string must outlive the
// returned list and must not be changed while the list is in use.
std::vector<Call> everyCall(const std::string& media) {
    const char* p = media.c_str();
    // Reduces a returned pointer to 1 or 0, so that the check does not depend on the address,
    // which could look negative as a signed number.
    auto ptr = [](void* x) { return x ? int64_t(1) : int64_t(0); };
    // The two time and progress getters are compared with zero instead of being cast, so a wrong
    // answer of 0.4 becomes 1 and is caught rather than cut down to 0. The order of entries does
    // not matter as long as each call refuses its handle and changes nothing.
    return {
        {"rdVESetFrameSize", [](void* h) { return rdVESetFrameSize(h, 320, 240); }},
        {"rdVESetDisplayRatio", [](void* h) { return rdVESetDisplayRatio(h, 1.5f); }},
        {"rdVEAddScene", [](void* h) { return rdVEAddScene(h, h); }},
        {"rdVEClearScenes", [](void* h) { return rdVEClearScenes(h); }},
        {"rdVEClearCaptions", [](void* h) { return rdVEClearCaptions(h); }},
        {"rdVEClearAudioMedias", [](void* h) { return rdVEClearAudioMedias(h); }},
        {"rdVEDeleteScene", [](void* h) { return rdVEDeleteScene(h); }},
        {"rdVEUpdateSceneTimeline", [](void* h) { return rdVEUpdateSceneTimeline(h, 0, 10); }},
        {"rdVESetSceneStatus", [](void* h) { return rdVESetSceneStatus(h, 1); }},
        {"rdVESceneAddMedia", [=](void* h) { return ptr(rdVESceneAddMedia(h, p)); }, true},
        {"rdVESceneAddMediaHandle", [](void* h) { return rdVESceneAddMediaHandle(h, h); }},
        {"rdVESceneDeleteMedia", [](void* h) { return rdVESceneDeleteMedia(h); }},
        {"rdSetMediaScenceBottomMost", [](void* h) { return rdSetMediaScenceBottomMost(h, h); }},
        {"rdVESetMediaShowRect", [](void* h) { return rdVESetMediaShowRect(h, R); }},
        {"rdVESetMediaClip", [](void* h) { return rdVESetMediaClip(h, R); }},
        {"rdVESetMediaDisplayMode", [](void* h) { return rdVESetMediaDisplayMode(h, 1); }},
        {"rdVESetMediaBkColor", [](void* h) { return rdVESetMediaBkColor(h, 0xFF00); }},
        {"rdVESetMediaRepeat", [](void* h) { return rdVESetMediaRepeat(h, 1); }},
        {"rdVESetMediaTimeLine", [](void* h) { return rdVESetMediaTimeLine(h, 0, 10); }},
        {"rdVESetMediaCutTime", [](void* h) { return rdVESetMediaCutTime(h, 0, 10); }},
        {"rdVESetMediaPlaySpeed", [](void* h) { return rdVESetMediaPlaySpeed(h, 2.0); }},
        {"rdVESetMediaAnimationAngle", [](void* h) { return rdVESetMediaAnimationAngle(h, 90); }},
        {"rdVESetMediaFlip", [](void* h) { return rdVESetMediaFlip(h, 1); }},
        {"rdVESetMediaContrast", [](void* h) { return rdVESetMediaContrast(h, 10); }},
        {"rdVESetMediaSaturation", [](void* h) { return rdVESetMediaSaturation(h, 10); }},
        {"rdVESetMediaBright", [](void* h) { return rdVESetMediaBright(h, 10); }},
        {"rdVESetMediaWhiteBalance", [](void* h) { return rdVESetMediaWhiteBalance(h, 10); }},
        {"rdVESetMediaSharp", [](void* h) { return rdVESetMediaSharp(h, 10); }},
        {"rdVESetMediaVignette", [](void* h) { return rdVESetMediaVignette(h, 10); }},
        {"rdVESetMediaBeautyBlurIntensity", [](void* h) { return rdVESetMediaBeautyBlurIntensity(h, 10); }},
        {"rdVESetMediaBeautyBrightIntensity", [](void* h) { return rdVESetMediaBeautyBrightIntensity(h, 10); }},
        {"rdVESetMediaBeautyToneIntensity", [](void* h) { return rdVESetMediaBeautyToneIntensity(h, 10); }},
        {"rdVESetMediaThinFaceIntensity", [](void* h) { return rdVESetMediaThinFaceIntensity(h, 10); }},
        {"rdVESetMediaBigEyeIntensity", [](void* h) { return rdVESetMediaBigEyeIntensity(h, 10); }},
        {"rdVESetMediaBlendMode", [](void* h) { return rdVESetMediaBlendMode(h, 1); }},
        {"rdVESetMediaMaskImg", [](void* h) { return rdVESetMediaMaskImg(h, ""); }},
        {"rdVESetMediaAnimation", [](void* h) { return rdVESetMediaAnimation(h, "", 0, 0, 0); }},
        {"rdVESetMediaFactor", [](void* h) { return rdVESetMediaFactor(h, 1.0f); }},
        {"rdVESetMediaFadeTime", [](void* h) { return rdVESetMediaFadeTime(h, 0, 0); }},
        {"rdVESetMediaAudioEffect", [](void* h) { return rdVESetMediaAudioEffect(h, 1); }},
        {"rdVESetMediaAudioNsLevel", [](void* h) { return rdVESetMediaAudioNsLevel(h, 1); }},
        {"rdVESetMediaTransparency", [](void* h) { return rdVESetMediaTransparency(h, 0.5); }},
        {"rdVESetMediaChromaKey", [](void* h) { return rdVESetMediaChromaKey(h, 1, 0, 255, 0, 50, 25, 50); }},
        {"rdVEMediaAddZoom", [=](void* h) { return ptr(rdVEMediaAddZoom(h, 0, 10, R)); }, true},
        {"rdVEMediaUpdateZoom", [](void* h) { return rdVEMediaUpdateZoom(h, h, 0, 10, R); }},
        {"rdVEMediaDeleteZoom", [](void* h) { return rdVEMediaDeleteZoom(h, h); }},
        {"rdVEMediaClearZoom", [](void* h) { return rdVEMediaClearZoom(h); }},
        {"rdVEMediaAddMosaic", [=](void* h) { return ptr(rdVEMediaAddMosaic(h, R)); }, true},
        {"rdVEMediaUpdateMosaic", [](void* h) { return rdVEMediaUpdateMosaic(h, h, R); }},
        {"rdVEMediaDeleteMosaic", [](void* h) { return rdVEMediaDeleteMosaic(h, h); }},
        {"rdVEMediaClearMosaic", [](void* h) { return rdVEMediaClearMosaic(h); }},
        {"rdVEMediaAddDeLogo", [=](void* h) { return ptr(rdVEMediaAddDeLogo(h, R)); }, true},
        {"rdVEMediaUpdateDeLogo", [](void* h) { return rdVEMediaUpdateDeLogo(h, h, R); }},
        {"rdVEMediaDeleteDeLogo", [](void* h) { return rdVEMediaDeleteDeLogo(h, h); }},
        {"rdVEMediaClearDeLogo", [](void* h) { return rdVEMediaClearDeLogo(h); }},
        {"rdVEAddFilter", [=](void* h) { return ptr(rdVEAddFilter(h, p, 0, 10)); }, true},
        {"rdVEAddOverlay", [=](void* h) { return ptr(rdVEAddOverlay(h, p, 0, 10)); }, true},
        {"rdVEDeleteSceneTransition", [](void* h) { return rdVEDeleteSceneTransition(h, h); }},
        {"rdVESetSceneTransitionMode", [](void* h) { return rdVESetSceneTransitionMode(h, h, 3); }},
        {"rdVESetSceneTransitionWithShader", [](void* h) { return rdVESetSceneTransitionWithShader(h, h, "x.frag", 1); }},
        {"rdVESetSceneTransitionWithGrayImage",
         [](void* h) { return rdVESetSceneTransitionWithGrayImage(h, h, "x.jpg", 1); }},
        {"rdVEAddAudioMedia", [=](void* h) { return ptr(rdVEAddAudioMedia(h, p, 0, 0, 0, 10, 1.0)); }, true},
        {"rdVEDeleteAudioMedia", [](void* h) { return rdVEDeleteAudioMedia(h); }},
        {"rdVESetAudioMediaVolFactor", [](void* h) { return rdVESetAudioMediaVolFactor(h, 1.0); }},
        {"rdVESetAudioMediaTimeline", [](void* h) { return rdVESetAudioMediaTimeline(h, 0, 10); }},
        {"rdVESetAudioMediaCutTime", [](void* h) { return rdVESetAudioMediaCutTime(h, 0, 10); }},
        {"rdVESetAudioMediaPlaySpeed", [](void* h) { return rdVESetAudioMediaPlaySpeed(h, 1.0); }},
        {"rdVESetAudioMediaFadeTime", [](void* h) { return rdVESetAudioMediaFadeTime(h, 0, 0); }},
        {"rdVESetAudioMediaEffect", [](void* h) { return rdVESetAudioMediaEffect(h, 1); }},
        {"rdVESetAudioMediaNsLevel", [](void* h) { return rdVESetAudioMediaNsLevel(h, 1); }},
        {"rdVECreateCaption", [=](void* h) { return ptr(rdVECreateCaption(h, p, 0, 10, R)); }, true},
        {"rdVEAddCaption", [](void* h) { return rdVEAddCaption(h, 0, h); }},
        {"rdVEDeleteCaption", [](void* h) { return rdVEDeleteCaption(h, h); }},
        {"rdVESetCaptionAnimation", [](void* h) { return rdVESetCaptionAnimation(h, h, 1); }},
        {"rdVESetCaptionAnimationTime", [](void* h) { return rdVESetCaptionAnimationTime(h, h, 10); }},
        {"rdVESetCaptionStatus", [](void* h) { return rdVESetCaptionStatus(h, h, 1); }},
        {"rdVESetCaptionAngle", [](void* h) { return rdVESetCaptionAngle(h, h, 1); }},
        {"rdVESetCaptionShowRect", [](void* h) { return rdVESetCaptionShowRect(h, h, R); }},
        {"rdVESetCaptionTimeLine", [](void* h) { return rdVESetCaptionTimeLine(h, h, 0, 10); }},
        {"rdVEPreviewInit", [](void* h) { return rdVEPreviewInit(h); }},
        {"rdVEGetPreview", [=](void* h) { return ptr(rdVEGetPreview(h)); }, true},
        {"rdVEPreview", [](void* h) { return rdVEPreview(h); }},
        {"rdVEPreviewPause", [](void* h) { return rdVEPreviewPause(h); }},
        {"rdVEPreviewConintue", [](void* h) { return rdVEPreviewConintue(h); }},
        {"rdVEPreviewSeek", [](void* h) { return rdVEPreviewSeek(h, 10); }},
        {"rdVEPreviewSeek2", [](void* h) { return rdVEPreviewSeek2(h, 10, 0); }},
        {"rdVEPreviewStop", [](void* h) { return rdVEPreviewStop(h); }},
        {"rdVEPreviewRefresh", [](void* h) { return rdVEPreviewRefresh(h); }},
        {"rdVEGetCurrentPlaybackTime", [](void* h) { return rdVEGetCurrentPlaybackTime(h) ? 1 : 0; }, true},
        {"rdVESetPreviewPlayFinishCallback",
         [](void* h) { return rdVESetPreviewPlayFinishCallback(h, nullptr, nullptr); }},
        {"rdVESetOutPath", [](void* h) { return rdVESetOutPath(h, "/tmp/x.mp4"); }},
        {"rdVESetVideoCodec", [](void* h) { return rdVESetVideoCodec(h, "libx264"); }},
        {"rdVESetFPS", [](void* h) { return rdVESetFPS(h, 25); }},
        {"rdVESetVideoBitrate", [](void* h) { return rdVESetVideoBitrate(h, 100); }},
        {"rdVESetAudioCodec", [](void* h) { return rdVESetAudioCodec(h, "aac"); }},
        {"rdVESetAudioChannels", [](void* h) { return rdVESetAudioChannels(h, 2); }},
        {"rdVESetAudioSamples", [](void* h) { return rdVESetAudioSamples(h, 44100); }},
        {"rdVESetAudioBitrate", [](void* h) { return rdVESetAudioBitrate(h, 128); }},
        {"rdVEEditMediaInit", [](void* h) { return rdVEEditMediaInit(h); }},
        {"rdVEEditMedia", [](void* h) { return rdVEEditMedia(h); }},
        {"rdVEEditStop", [](void* h) { return rdVEEditStop(h); }},
        {"rdVEEditProgressEx", [](void* h) { return rdVEEditProgressEx(h) != 0.0 ? 1 : 0; }, true},
        {"rdVEVirtualVideoDestory", [](void* h) { return rdVEVirtualVideoDestory(h); }},
    };
}

// Uses EXPECT so that one run reports all the calls that accept a bad handle, each by name and
// with the sort of handle it was given.
void expectAllFail(const std::vector<Call>& calls, void* h, const char* what) {
    for (const Call& c : calls) {
        int64_t r = c.fn(h);
        // A creator or getter that returned a negative number would fail too: its failure value is
        // 0 and nothing else.
        if (c.zeroIsFailure)
            EXPECT_EQ(r, 0) << c.name << " with " << what;
        else
            EXPECT_LT(r, 0) << c.name << " with " << what;
    }
}

// Runs the whole table with NULL, then with six freed handles, then with two addresses that were
// never handles. As the creators in the table must fail as well, the table itself should add no
// live handles.
TEST(Handles, EveryCallRejectsNullStaleAndWrongKindHandles) {
    zvtest::TempDir dir;
    std::string media = dir.file("m.mp4");
    zvtest::VideoSpec s;
    s.seconds = 1;
    // The tone gives the file a sound track, because the same file is used as an audio medium
    // below.
    s.toneHz = 440;
    ASSERT_TRUE(zvtest::makeColorVideo(media, s));
    auto calls = everyCall(media);
    // every composition and export function that takes a handle (the creators without one are the other 4)
    EXPECT_EQ(calls.size(), 103u);
    // The count is compared with this starting value and not with 0, since other tests in the same
    // process may have left handles alive.
    int64_t live0 = rdVEDiagLiveHandles();
    expectAllFail(calls, nullptr, "NULL");
    // a freed handle of each kind
    RDVE_HANDLE vv = rdVEVirtualVideoCreate();
    // Ownership runs from the scene to its medium and on to the zoom region, while the audio
    // medium and the caption belong to vv. Two deletions therefore have to free all six handles.
    RDVE_SCENE sc = rdVECreateScene(0, 1000000);
    RDVE_MEDIA m = rdVESceneAddMedia(sc, media.c_str());
    RDVE_REGION z = rdVEMediaAddZoom(m, 0, 100, R);
    RDVE_AUDIO a = rdVEAddAudioMedia(vv, media.c_str(), 0, 0, 0, 1000000, 1.0);
    RDVE_CAPTION c = rdVECreateCaption(vv, media.c_str(), 0, 1000000, R);
    // If one of these were null, its turn in the stale loop would merely repeat the NULL case.
    ASSERT_TRUE(vv && sc && m && z && a && c);
    ASSERT_GE(rdVEAddScene(vv, sc), 0);
    // The scene is deleted while vv still lists it, so destroying vv next must cope with a scene
    // that has already gone.
    EXPECT_EQ(rdVEDeleteScene(sc), 1); // frees its medium and the region
    EXPECT_EQ(rdVEVirtualVideoDestory(vv), 1); // frees the audio medium and the caption
    // Any child left behind by its owner would keep this count above the starting value.
    EXPECT_EQ(rdVEDiagLiveHandles(), live0);
    // The freed handle fills all handle positions of a call, so this loop makes 6 * 103 = 618
    // calls.
    for (void* stale : {vv, sc, m, z, a, c})
        expectAllFail(calls, stale, "a freed handle");
    // garbage that is not a handle at all
    int local = 0;
    // This address is readable, so a call that followed it might not crash; the returned value is
    // what gives the mistake away.
    expectAllFail(calls, &local, "a stack address");
    // This number is unlikely to be mapped memory, so a call that followed it before looking it up
    // would probably crash the test.
    expectAllFail(calls, reinterpret_cast<void*>(uintptr_t(0xdeadbeef)), "0xdeadbeef");
}

// The handles here are alive, unlike in the test above, and the exact error code is checked.
// Handles pass as plain void pointers, so the compiler accepts a scene where a medium is wanted
// and the check has to happen at run time.
TEST(Handles, WrongKindHandlesAreRefused) {
    zvtest::TempDir dir;
    std::string media = dir.file("m.mp4");
    zvtest::VideoSpec s;
    s.seconds = 1;
    ASSERT_TRUE(zvtest::makeColorVideo(media, s));
    RDVE_HANDLE vv = rdVEVirtualVideoCreate();
    RDVE_SCENE sc = rdVECreateScene(0, 1000000);
    RDVE_MEDIA m = rdVESceneAddMedia(sc, media.c_str());
    // This medium is created outside any scene, so no scene will free it and the test deletes it
    // itself near the end.
    RDVE_MEDIA other = rdVESceneCreateMedia(media.c_str());
    ASSERT_TRUE(vv && sc && m && other);
    EXPECT_EQ(rdVESetFrameSize(sc, 10, 10), RDVE_E_HANDLE);
    EXPECT_EQ(rdVESetMediaFlip(sc, 1), RDVE_E_HANDLE);
    EXPECT_EQ(rdVESetMediaFlip(vv, 1), RDVE_E_HANDLE);
    EXPECT_EQ(rdVEAddScene(vv, m), RDVE_E_HANDLE);
    EXPECT_EQ(rdVEDeleteScene(m), RDVE_E_HANDLE);
    // A creator has no status to return, so the same refusal shows as a null pointer.
    EXPECT_EQ(rdVESceneAddMedia(m, media.c_str()), nullptr);
    // a region belongs to its medium: another medium cannot touch it (reverse swap)
    RDVE_REGION mo = rdVEMediaAddMosaic(m, R);
    ASSERT_NE(mo, nullptr);
    // Both handles are alive and of the right kind; the call has to fail on ownership alone.
    EXPECT_EQ(rdVEMediaUpdateMosaic(other, mo, R), RDVE_E_HANDLE);
    EXPECT_EQ(rdVEMediaDeleteMosaic(other, mo), RDVE_E_HANDLE);
    EXPECT_EQ(rdVEMediaUpdateZoom(m, mo, 0, 10, R), RDVE_E_HANDLE); // a mosaic is not a zoom
    // The region still works with its own medium, which shows that the three refused calls neither
    // deleted nor detached it.
    EXPECT_EQ(rdVEMediaUpdateMosaic(m, mo, R), 1);
    // after the medium is deleted its regions are stale
    EXPECT_EQ(rdVESceneDeleteMedia(m), 1);
    // Both arguments are stale by now, the medium because it was deleted and the region because it
    // went with it.
    EXPECT_EQ(rdVEMediaUpdateMosaic(m, mo, R), RDVE_E_HANDLE);
    // captions take their own vv
    RDVE_HANDLE vv2 = rdVEVirtualVideoCreate();
    // The caption is bound to vv when it is created; it is never added to the timeline, and the
    // ownership check must hold all the same.
    RDVE_CAPTION c = rdVECreateCaption(vv, media.c_str(), 0, 100, R);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(rdVESetCaptionStatus(vv2, c, 0), RDVE_E_HANDLE);
    EXPECT_EQ(rdVESetCaptionStatus(nullptr, c, 0), RDVE_E_HANDLE);
    // The rightful owner succeeds after two refusals, so the caption itself was valid throughout.
    EXPECT_EQ(rdVESetCaptionStatus(vv, c, 0), 1);
    EXPECT_EQ(rdVESceneDeleteMedia(other), 1);
    rdVEDeleteScene(sc);
    rdVEVirtualVideoDestory(vv);
    rdVEVirtualVideoDestory(vv2);
}

// Works on the registry directly with a plain int, which shows that an entry remembers the type of
// its object as well as its kind. A lookup needs a current handle, the right kind and the right
// type; if one of them is wrong it gives null.
TEST(Registry, GenerationsKindsAndTypes) {
    Registry& r = Registry::instance();
    // The test keeps its own reference, so the int outlives its removal. A null from a later
    // lookup therefore means a stale handle and not a destroyed object.
    auto obj = std::make_shared<int>(7);
    void* h = r.add(Kind::Snapshot, obj);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(r.kindOf(h), Kind::Snapshot);
    EXPECT_EQ(*r.get<int>(h, Kind::Snapshot), 7);
    EXPECT_EQ(r.get<int>(h, Kind::Reverse), nullptr);    // wrong kind
    EXPECT_EQ(r.get<double>(h, Kind::Snapshot), nullptr); // wrong type
    // Removal hands back the object the first time and null the second time, so a double delete
    // can be told from a real one.
    EXPECT_NE(r.remove(h, Kind::Snapshot), nullptr);
    EXPECT_EQ(r.get<int>(h, Kind::Snapshot), nullptr); // stale
    EXPECT_EQ(r.remove(h, Kind::Snapshot), nullptr);
    void* h2 = r.add(Kind::Snapshot, std::make_shared<int>(8)); // reuses the slot, new generation
    EXPECT_NE(h2, h);
    // The old handle must not reach the new object: without the generation check it would read 8
    // here.
    EXPECT_EQ(r.get<int>(h, Kind::Snapshot), nullptr);
    EXPECT_EQ(*r.get<int>(h2, Kind::Snapshot), 8);
    // The registry is one shared instance, so an entry left here would still be alive when later
    // tests run.
    r.remove(h2, Kind::Snapshot);
}

// Builds a small composition with distinct values, then reads them back from the JSON description
// and looks for two of the calls in the trace.
TEST(Diagnostics, DescribeListsScenesMediaSettingsCaptionsAudioAndTransitions) {
    zvtest::TempDir dir;
    std::string media = dir.file("m.mp4");
    zvtest::VideoSpec s;
    s.seconds = 2;
    s.toneHz = 440;
    ASSERT_TRUE(zvtest::makeColorVideo(media, s));
    rdVEDiagSetTrace(1);
    // The text taken here is thrown away; the trace searched at the end is taken after the calls
    // below.
    free(rdVEDiagTakeTrace());
    RDVE_HANDLE vv = rdVEVirtualVideoCreate();
    RDVE_SCENE sc = rdVECreateScene(0, 2000000);
    RDVE_MEDIA m = rdVESceneAddMedia(sc, media.c_str());
    rdVESetMediaShowRect(m, SLIDE_RECT{0.1f, 0.2f, 0.9f, 0.8f});
    rdVESetMediaAnimationAngle(m, 45);
    rdVESetMediaPlaySpeed(m, 2.0);
    rdVEMediaAddZoom(m, 100, 500, SLIDE_RECT{0.25f, 0.25f, 0.75f, 0.75f});
    rdVEAddScene(vv, sc);
    // The test never creates this image. The description has to report the transition as it was
    // requested, by type and duration.
    rdVESetSceneTransitionWithGrayImage(vv, sc, "/x/wipe.jpg", 800000);
    RDVE_CAPTION c = rdVECreateCaption(vv, media.c_str(), 100, 900, R);
    // Creating a caption and placing it are separate steps; this call is what the "added" flag
    // checked below stands for.
    rdVEAddCaption(vv, 0, c);
    rdVEAddAudioMedia(vv, media.c_str(), 0, 0, 0, 1500000, 1.0);
    char* text = rdVEDiagDescribe(vv);
    ASSERT_NE(text, nullptr);
    // The parser builds its own copy of the data, so the text can be freed straight after.
    // Malformed JSON throws, which gtest reports as a failure.
    auto j = nlohmann::json::parse(text);
    rdVEDiagFree(text);
    // Indexing a missing element of a non-const json array quietly adds a null one, so the size is
    // checked first.
    ASSERT_EQ(j["scenes"].size(), 1u);
    auto scene = j["scenes"][0];
    EXPECT_EQ(scene["kind"], "scene");
    EXPECT_EQ(scene["endUs"], 2000000);
    EXPECT_EQ(scene["transition"]["type"], "grayImage");
    EXPECT_EQ(scene["transition"]["durationUs"], 800000);
    auto med = scene["media"][0];
    EXPECT_EQ(med["angle"], 45);
    EXPECT_EQ(med["speed"], 2.0);
    // 0.2 has no exact binary form, so it is read back as a float and compared with a small
    // tolerance; 45 and 2.0 are exact and are compared directly.
    EXPECT_FLOAT_EQ(med["showRect"][1].get<float>(), 0.2f);
    EXPECT_EQ(med["zooms"][0]["startUs"], 100);
    EXPECT_EQ(j["captions"][0]["startUs"], 100);
    EXPECT_EQ(j["captions"][0]["added"], true);
    EXPECT_EQ(j["audioMedias"][0]["endUs"], 1500000);
    // The length comes from the scene's timeline. The two-second clip at double speed lasts one
    // second and the audio ends at 1.5 seconds, yet the total stays at 2 seconds, and the
    // transition on this single scene takes nothing off.
    EXPECT_EQ(j["lengthUs"], 2000000);
    char* trace = rdVEDiagTakeTrace();
    // Copied into a string so that the engine's buffer can be released before the searches.
    std::string t = trace;
    rdVEDiagFree(trace);
    EXPECT_NE(t.find("rdVESetMediaAnimationAngle"), std::string::npos);
    EXPECT_NE(t.find("rdVEAddCaption"), std::string::npos);
    // The switch takes no handle, so it is not tied to vv and has to be turned off explicitly.
    rdVEDiagSetTrace(0);
    EXPECT_EQ(rdVEDiagDescribe(nullptr), nullptr);
    rdVEVirtualVideoDestory(vv);
}

// What adding a medium reads of its file, whether the header alone answers (H.264 in MP4) or the
// pictures must be looked at (a codec that may carry alpha): the same as a probe says, and alpha
// only where the pictures have it.
TEST(Diagnostics, AddedMediaReadTheirSourceAsTheProbeDoes) {
    zvtest::TempDir dir;
    // The encode options choose the codec and pixel format, and alpha says what the engine must
    // then report for that file.
    struct Case {
        const char* name;
        std::vector<std::string> encode;
        bool alpha;
    };
    // The two .mov files share a codec and differ in pixel format, so the codec alone cannot
    // settle whether there is alpha.
    const Case cases[] = {
        {"plain.mp4", {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac"}, false},
        {"alpha.mov", {"-c:v", "qtrle", "-pix_fmt", "argb", "-an"}, true},
        {"opaque.mov", {"-c:v", "qtrle", "-pix_fmt", "rgb24", "-an"}, false},
    };
    for (const Case& c : cases) {
        std::string path = dir.file(c.name);
        std::vector<std::string> args = {"-f", "lavfi", "-i", "testsrc2=s=96x64:r=25:d=1.2,format=rgba",
                                         "-f", "lavfi", "-i", "sine=f=440:d=1.2"};
        // ffmpeg applies options to the next file named, so these must come after both inputs and
        // before the output path.
        args.insert(args.end(), c.encode.begin(), c.encode.end());
        args.push_back("-shortest");
        args.push_back(path);
        ASSERT_TRUE(zvtest::runFfmpeg(args)) << c.name;
        int64_t dur = 0;
        RDVE_VIDEO_INFO vi{};
        // The probe runs first, and its duration and width are the reference for what the engine
        // reads when the medium is added.
        ASSERT_EQ(rdVEGetMediaInfoLite(path.c_str(), &dur, nullptr, &vi), RDVE_OK) << c.name;
        RDVE_HANDLE vv = rdVEVirtualVideoCreate();
        // The scene lasts 1 second and the file about 1.2, so a description that gave the scene's
        // length as the source's duration would fail below.
        RDVE_SCENE sc = rdVECreateScene(0, 1000000);
        ASSERT_NE(rdVESceneAddMedia(sc, path.c_str()), nullptr) << c.name;
        ASSERT_GE(rdVEAddScene(vv, sc), 0);
        char* text = rdVEDiagDescribe(vv);
        ASSERT_NE(text, nullptr);
        // The parsed document is a temporary that dies at the end of this statement. Plain auto
        // copies the node out of it; a reference would be left dangling.
        auto src = nlohmann::json::parse(text)["scenes"][0]["media"][0]["source"];
        rdVEDiagFree(text);
        EXPECT_EQ(src["hasVideo"], true) << c.name;
        EXPECT_EQ(src["width"], 96) << c.name;
        EXPECT_EQ(src["height"], 64) << c.name;
        EXPECT_EQ(src["width"], vi.width) << c.name;
        EXPECT_NEAR(src["fps"].get<double>(), 25.0, 0.01) << c.name;
        // The duration must match the probe to the microsecond.
        EXPECT_EQ(src["durationUs"].get<int64_t>(), dur) << c.name;
        // Against the nominal 1.2 seconds a tenth either way is allowed, so 1.1 to 1.3 passes,
        // because encoded streams end on whole frames.
        EXPECT_NEAR(src["durationUs"].get<int64_t>(), 1200000, 100000) << c.name;
        EXPECT_EQ(src["hasAlpha"], c.alpha) << c.name;
        rdVEVirtualVideoDestory(vv);
    }
}

} // namespace
