/*
 * Checks that the wrapper objects and the engine objects behind them stay in step. The tests
 * change a wrapper, then ask the engine's diagnostic calls what it really holds: a count of live
 * handles, or a description searched for a handle or file name. Media go into a scene and the
 * scene into a virtual video, and each wrapper lists a child only after the engine has accepted
 * it. Failed steps must leave neither a stray engine object nor a changed list.
 */
#include "data/VEVirualVideo.h"
#include "fixtures/media_fixtures.h"
#include "platform/Json.h"
#include "rdve_diag.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

namespace {

// The text belongs to the caller and is released with rdVEDiagFree once parsed, before either
// return value is built. A null text or one that does not parse gives an empty value, so a search
// in it simply fails.
zv::json::Json describe(RDVE_HANDLE vv) {
    char* text = rdVEDiagDescribe(vv);
    if (!text) {
        return {};
    }
    auto parsed = zv::json::parse(text);
    rdVEDiagFree(text);
    return parsed ? *parsed : zv::json::Json{};
}

std::string hex(const void* p) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%p", p);
    return buf;
}

TEST(EngineWrappers, RefusedFrameSizeLeavesNoEngineObjectAndKeepsEarlierValues) {
    VEVirualVideo vv;
    ASSERT_NE(vv.hVirualVideo(), nullptr);
    vv.setVideoFrameSize(QSizeF(640, 360));
    vv.setDisplayRatio(16.0 / 9.0);
    // Counted while vv already owns its engine object, so before - 1 means that this object is
    // gone and no other took its place.
    const int64_t before = rdVEDiagLiveHandles();
    EXPECT_EQ(vv.createPreviewWithDisplayRatio(16.0 / 9.0, QSizeF(-5, 0)), nullptr);
    EXPECT_EQ(vv.hVirualVideo(), nullptr);
    EXPECT_EQ(vv.videoFrameSize(), QSizeF(640, 360));
    EXPECT_EQ(vv.displayRatio(), 16.0 / 9.0);
    EXPECT_EQ(rdVEDiagLiveHandles(), before - 1) << "the refused engine object is destroyed";
}

TEST(EngineWrappers, PreviewSetUpOnANullHandleCreatesAnEngineObjectFirst) {
    VEVirualVideo vv;
    ASSERT_TRUE(vv.virtualVideoDestory());
    EXPECT_EQ(vv.hVirualVideo(), nullptr) << "no dangling handle after destroying";
    EXPECT_FALSE(vv.virtualVideoDestory()) << "nothing left to destroy";

    RDVE_VIEW view = vv.createPreviewWithDisplayRatio(9.0 / 16.0, QSizeF(360.7, 640.2));
    // Frame size and ratio reached a new engine object (they are stored only on success of their step).
    EXPECT_EQ(vv.videoFrameSize(), QSizeF(360.7, 640.2));
    EXPECT_EQ(vv.displayRatio(), 9.0 / 16.0);
    // Both outcomes are accepted, since a preview may not be available where the tests run. What
    // must hold is that view and engine object exist together or not at all.
    if (view) {
        ASSERT_NE(vv.hVirualVideo(), nullptr);
        const auto d = describe(vv.hVirualVideo());
        EXPECT_EQ(d.dump().find("360") != std::string::npos, true) << d.dump();
    } else {
        EXPECT_EQ(vv.hVirualVideo(), nullptr) << "a failed preview leaves no engine object";
    }
}

TEST(EngineWrappers, ScenesAddRemoveAndClear) {
    VEVirualVideo vv;
    ASSERT_NE(vv.hVirualVideo(), nullptr);
    ASSERT_GE(rdVESetFrameSize(vv.hVirualVideo(), 320, 240), 0);

    auto scene = VEScene::initWithStartTime(0, 2000000);
    ASSERT_NE(scene->hScene(), nullptr);
    vv.addScene(scene);
    EXPECT_EQ(vv.hSceneSet().size(), 1u);
    const std::string described = describe(vv.hVirualVideo()).dump();
    // The "0x" prefix is dropped, so only the digits of the handle have to appear in the
    // description.
    EXPECT_NE(described.find(hex(scene->hScene()).substr(2)), std::string::npos) << described;

    // A scene the engine refuses (no engine scene) leaves the set unchanged.
    auto empty = std::make_shared<VEScene>();
    vv.addScene(empty);
    EXPECT_EQ(vv.hSceneSet().size(), 1u);

    vv.removeScene(scene);
    EXPECT_TRUE(vv.hSceneSet().empty());

    auto again = VEScene::initWithStartTime(0, 1000000);
    vv.addScene(again);
    ASSERT_EQ(vv.hSceneSet().size(), 1u);
    vv.removeAllScene();
    EXPECT_TRUE(vv.hSceneSet().empty());

    // Without an engine object, clearing changes nothing, the set included.
    auto third = VEScene::initWithStartTime(0, 1000000);
    vv.addScene(third);
    ASSERT_EQ(vv.hSceneSet().size(), 1u);
    // The handle is kept aside and put back at the end, so that vv holds its own engine object
    // again when it goes out of scope.
    RDVE_HANDLE h = vv.hVirualVideo();
    vv.setHVirualVideo(nullptr);
    vv.removeAllScene();
    EXPECT_EQ(vv.hSceneSet().size(), 1u);
    vv.setHVirualVideo(h);
}

TEST(EngineWrappers, SceneTimesReplaceTheEngineSceneWithoutLeaking) {
    const int64_t before = rdVEDiagLiveHandles();
    VEScene scene;
    // With the start at 500000 and the end at 0 there is no valid span, so the engine scene has to
    // wait for setEndTime.
    scene.setStartTime(500000); // end still 0: stored, no scene
    EXPECT_EQ(scene.startTime(), 500000);
    EXPECT_EQ(scene.hScene(), nullptr);
    EXPECT_EQ(rdVEDiagLiveHandles(), before);

    scene.setEndTime(2500000);
    ASSERT_NE(scene.hScene(), nullptr);
    EXPECT_EQ(rdVEDiagLiveHandles(), before + 1);
    RDVE_SCENE first = scene.hScene();
    // Each setter swaps in a new engine scene, so two replacements happen here while the live
    // count stays at one above the start.
    scene.setStartTime(1000000);
    scene.setEndTime(3000000);
    EXPECT_NE(scene.hScene(), first);
    EXPECT_EQ(scene.startTime(), 1000000);
    EXPECT_EQ(scene.endTime(), 3000000);
    EXPECT_EQ(rdVEDiagLiveHandles(), before + 1) << "each replaced engine scene is deleted";
    EXPECT_LT(rdVEDeleteScene(first), 0) << "the old handle is stale";
    // This scene was never added to a virtual video, so the test deletes the engine scene itself.
    EXPECT_GE(rdVEDeleteScene(scene.hScene()), 0);
}

TEST(EngineWrappers, DetachedMediaJoinAndLeaveAScene) {
    zvtest::TempDir dir;
    const std::string clip = dir.file("red.mp4");
    ASSERT_TRUE(zvtest::makeColorVideo(clip, {}));
    auto media = VEMedia::initWithPath(QString::fromStdString(clip));
    ASSERT_NE(media->hMedia(), nullptr);
    EXPECT_TRUE(media->filePath().isEmpty()) << "the path is the caller's to set";
    EXPECT_EQ(media->nAlphaLower(), 50);
    // A missing file still yields a wrapper object; callers have to look at hMedia() to notice the
    // failure.
    EXPECT_EQ(VEMedia::initWithPath(QString::fromStdString(dir.file("missing.mp4")))->hMedia(), nullptr);

    VEVirualVideo vv;
    ASSERT_GE(rdVESetFrameSize(vv.hVirualVideo(), 320, 240), 0);
    auto scene = VEScene::initWithStartTime(0, 2000000);
    scene->addMedia(media);
    ASSERT_EQ(scene->hmediaSet().size(), 1u);
    vv.addScene(scene);
    // The file name can reach this description only through the scene, which shows that addMedia
    // passed the medium on to the engine.
    const std::string described = describe(vv.hVirualVideo()).dump();
    EXPECT_NE(described.find("red.mp4"), std::string::npos) << described;

    // A medium the engine does not know is refused and not listed.
    auto stranger = std::make_shared<VEMedia>();
    scene->addMedia(stranger);
    EXPECT_EQ(scene->hmediaSet().size(), 1u);

    scene->removeMedia(media);
    EXPECT_TRUE(scene->hmediaSet().empty());
}

TEST(EngineWrappers, SharedVirtualVideoIsOneObject) {
    VEVirualVideo& a = VEMediaManager::shareVirualVideo();
    VEVirualVideo& b = VEMediaManager::shareVirualVideo();
    EXPECT_EQ(&a, &b);
    EXPECT_NE(a.hVirualVideo(), nullptr);
    // The object is shared by the whole process, so this value holds only while no earlier test
    // changes the volume.
    EXPECT_EQ(a.globalVolume(), 1.0);
    EXPECT_EQ(&VECodeParam::sharedSingleton(), &VECodeParam::sharedSingleton());
    EXPECT_NE(&VECodeParam::sharedSingleton(), &VECodeParam::previewSharedSingleton());
}

} // namespace
