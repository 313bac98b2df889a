/*
 * Checks the aspect ratios held by the project manager, how a picture is placed in a frame, and
 * the rules of media and audio records: their defaults, which setters mark the project as changed,
 * and what copying and resetting keep or drop. The records report changes to one shared project
 * manager, whose flag outlives a single test. Tests that read that flag therefore set it first,
 * after any edits of their own have raised it. The copy and reset tests for media start from one
 * heavily edited record, so that a value lost or wrongly kept stands out from a blank record's.
 */
#include "data/VEAudio.h"
#include "data/VEMedia.h"
#include "data/ZVProjectManager.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Compares within a few units in the last place of a double. The fractions passed in here, such as
// 0.341796875 (175/512), are exact in binary even at single precision, so rounding to single does
// not disturb them.
void expectRect(const SLIDE_RECT& r, double l, double t, double rr, double b) {
    EXPECT_DOUBLE_EQ(r.left, l);
    EXPECT_DOUBLE_EQ(r.top, t);
    EXPECT_DOUBLE_EQ(r.right, rr);
    EXPECT_DOUBLE_EQ(r.bottom, b);
}

// Setting a kind stores the number and derives a text and a ratio from it. A kind outside the
// table still stores its number but leaves the text and ratio as they were.
TEST(ProjectManager, AspectKindsGiveSinglePrecisionRatiosAndUnknownKindsKeepThePrevious) {
    ZVProjectManager fresh;
    EXPECT_FALSE(fresh.isProjectChanged());
    // Kind 0 means 16:9 only once it has been set: a new manager reports kind 0 with a ratio of
    // 0.0 and no text, so the ratio cannot be used as a divisor yet.
    EXPECT_EQ(fresh.aspectRationType(), 0);
    EXPECT_EQ(fresh.aspectRationValue(), 0.0);
    EXPECT_TRUE(fresh.aspectRationString().isEmpty());

    struct Case {
        int type;
        const char* text;
        double value;
    };
    // The ratios are singles widened to double: 16/9 gives 1.7777777910232544, where a double
    // division would give 1.7777777777777777. Kind -1 has no text and a ratio of exactly 1.0.
    const Case cases[] = {{0, "16:9", 1.7777777910232544},
                          {1, "9:16", 0.5625},
                          {2, "4:3", 1.3333333730697632},
                          {3, "3:4", 0.75},
                          {4, "1:1", 1.0},
                          {5, "6:7", 0.8571428656578064},
                          {-1, "", 1.0}};
    ZVProjectManager pm;
    // One manager goes through all the kinds in turn, so the last case also shows that -1 replaces
    // the 6:7 left before it and does not keep it as kind 7 does below.
    for (const auto& c : cases) {
        pm.setAspectRationType(c.type);
        EXPECT_EQ(pm.aspectRationType(), c.type);
        EXPECT_EQ(pm.aspectRationString(), c.text) << c.type;
        EXPECT_EQ(pm.aspectRationValue(), c.value) << c.type; // exact: the widened single
    }
    // Kind 2 goes first so that there is a known text and ratio to keep. Afterwards the kind reads
    // 7 while the text still says 4:3, so the two need not agree.
    pm.setAspectRationType(2);
    pm.setAspectRationType(7);
    EXPECT_EQ(pm.aspectRationType(), 7);
    EXPECT_EQ(pm.aspectRationString(), "4:3");
    EXPECT_EQ(pm.aspectRationValue(), 1.3333333730697632);
}

// Rectangles are fractions of the frame, from 0 to 1 across and down. The picture keeps its shape,
// touches the frame on its tighter side and is centred on the other.
TEST(MediaFit, FirstPlacementNumbers) {
    expectRect(VEMedia::showMediaInVideo({1920, 1080}, {1280, 720}), 0, 0, 1, 1);
    // At a width of 720 the picture is 720 * 1080 / 1920 = 405 high, which is 0.31640625 of 1280.
    // Half of the remainder, 0.341796875, lies above it and half below.
    expectRect(VEMedia::showMediaInVideo({1920, 1080}, {720, 1280}), 0, 0.341796875, 1, 0.658203125);
    // The picture-in-picture placement is the same fit at half size about the centre: the width 1
    // becomes 0.5 and the height 0.31640625 becomes 0.158203125, so the top is 0.5 - 0.0791015625.
    expectRect(VEMedia::showMediaInPIPVideo({1920, 1080}, {720, 1280}), 0.25, 0.4208984375, 0.75, 0.5791015625);
    // A tall picture in a wide frame fills the height.
    const SLIDE_RECT tall = VEMedia::showMediaInVideo({1080, 1920}, {1920, 1080});
    EXPECT_FLOAT_EQ(tall.top, 0);
    EXPECT_FLOAT_EQ(tall.bottom, 1);
    // The picture is 1080 * 1080 / 1920 = 607.5 wide at full height, leaving 656.25 of the 1920 on
    // each side, or about 0.3418.
    EXPECT_FLOAT_EQ(tall.left, float((1920 - 1080 * 1080.0 / 1920) * 0.5 / 1920));
    // Scaled above 1 the picture may leave the frame, still centred.
    const SLIDE_RECT big = VEMedia::showMediaInVideoScale({1920, 1080}, {1280, 720}, 2.0);
    // A full-frame fit scaled by 2 is 2 wide about the centre 0.5, so it runs from 0.5 - 1 to 0.5
    // + 1.
    expectRect(big, -0.5, -0.5, 1.5, 1.5);
    // Zero or non-finite sizes cannot divide: the picture fills the frame.
    for (const auto& [m, v] : std::vector<std::pair<QSizeF, QSizeF>>{
             {{0, 0}, {1280, 720}}, {{1920, 1080}, {0, 720}}, {{NAN, 1080}, {1280, 720}}, {{1920, 1080}, {1280, -1}}}) {
        const SLIDE_RECT r = VEMedia::showMediaInVideo(m, v);
        EXPECT_TRUE(std::isfinite(r.left) && std::isfinite(r.top) && std::isfinite(r.right) && std::isfinite(r.bottom));
        expectRect(r, 0, 0, 1, 1);
    }
}

TEST(MediaRecord, NewRecordDefaults) {
    VEMedia m;
    EXPECT_EQ(m.hMedia(), nullptr);
    EXPECT_EQ(m.nAlphaLower(), 50);
    EXPECT_EQ(m.nAlphaUpper(), 25);
    EXPECT_EQ(m.nEdgeSize(), 50);
    EXPECT_EQ(m.videoSpeed(), 1);
    EXPECT_EQ(m.mediaBlend(), -1);
    EXPECT_EQ(m.selectedZoom(), -1);
    EXPECT_EQ(m.clipRect(), makeSlideRect(0, 0, 1, 1));
    // The shown rectangle starts empty while the clip rectangle starts as the whole picture: a new
    // record has no place in the frame until one is set.
    EXPECT_EQ(m.showRect(), makeSlideRect(0, 0, 0, 0));
    EXPECT_EQ(m.backgroundColor(), QColor::fromRgbF(0, 0, 0, 1));
    VEZoomModel z;
    EXPECT_EQ(z.rtZoom(), makeSlideRect(0.25f, 0.25f, 0.75f, 0.75f));
    EXPECT_TRUE(z.isAspectRatio());
    VEMosaicModel mo;
    EXPECT_EQ(mo.rtMosaic(), makeSlideRect(0.35f, 0.35f, 0.65f, 0.65f));
    VEDeLogoModel d;
    EXPECT_EQ(d.originRtDeLogo(), makeSlideRect(0.35f, 0.35f, 0.65f, 0.65f));
}

// Every listed setter raises the unsaved-changes flag after storing; the others only store.
TEST(MediaRecord, RaisingSetters) {
    // The setters raise the flag on this shared instance, not on a manager the test could own.
    auto& pm = ZVProjectManager::sharedManager();
    VEMedia m;
    VEAudio a;
    // The lambdas hold the two records by reference, so edits pile up on the same pair. The names
    // serve only to say which setter failed.
    const std::vector<std::pair<const char*, std::function<void()>>> raising = {
        {"videoSpeed", [&] { m.setVideoSpeed(2); }},
        {"isReverse", [&] { m.setIsReverse(true); }},
        {"videoRotate", [&] { m.setVideoRotate(90); }},
        {"videoFlip", [&] { m.setVideoFlip(1); }},
        {"scale", [&] { m.setScale(2); }},
        {"point_x", [&] { m.setPoint_x(3); }},
        {"point_y", [&] { m.setPoint_y(3); }},
        {"alpha", [&] { m.setAlpha(0.5); }},
        {"backgroundType", [&] { m.setBackgroundType(1); }},
        {"contrast", [&] { m.setContrast(1); }},
        {"beautyBigEyeIntensity", [&] { m.setBeautyBigEyeIntensity(1); }},
        {"audioMute", [&] { m.setAudioMute(true); }},
        {"audioFactor", [&] { m.setAudioFactor(0.5); }},
        {"audioNsLevel", [&] { m.setAudioNsLevel(2); }},
        {"nEnable", [&] { m.setNEnable(1); }},
        {"nAlphaUpper", [&] { m.setNAlphaUpper(3); }},
        {"clipRect", [&] { m.setClipRect(makeSlideRect(0.1f, 0.1f, 0.9f, 0.9f)); }},
        {"audio.audioSpeed", [&] { a.setAudioSpeed(2); }},
        {"audio.audioFactor", [&] { a.setAudioFactor(2); }},
        {"audio.audioFadeIn", [&] { a.setAudioFadeIn(5); }},
        {"audio.audioFadeOut", [&] { a.setAudioFadeOut(5); }},
        {"audio.audioEffect", [&] { a.setAudioEffect(1); }},
        {"audio.audioNsLevel", [&] { a.setAudioNsLevel(1); }},
    };
    for (const auto& [name, set] : raising) {
        // Cleared before every call, or the flag raised by one setter would hide a later one that
        // fails to raise it.
        pm.setIsProjectChanged(false);
        set();
        EXPECT_TRUE(pm.isProjectChanged()) << name;
    }
    // Code that changes one of these values and wants the project saved has to raise the flag
    // itself.
    const std::vector<std::pair<const char*, std::function<void()>>> storing = {
        {"showRect", [&] { m.setShowRect(makeSlideRect(0, 0, 1, 1)); }},
        {"displayMode", [&] { m.setDisplayMode(1); }},
        {"audioSplit", [&] { m.setAudioSplit(true); }},
        {"mediaBlend", [&] { m.setMediaBlend(2); }},
        {"clrR", [&] { m.setClrR(200); }},
        {"originClipRect", [&] { m.setOriginClipRect(makeSlideRect(0, 0, 0.5f, 0.5f)); }},
        {"filePath", [&] { m.setFilePath("/x"); }},
    };
    for (const auto& [name, set] : storing) {
        pm.setIsProjectChanged(false);
        set();
        EXPECT_FALSE(pm.isProjectChanged()) << name;
    }
}

// Builds a record with many values away from their defaults. Several setters used here raise the
// shared flag, so a test that checks the flag must set it after this call.
std::shared_ptr<VEMedia> editedMedia() {
    auto m = std::make_shared<VEMedia>();
    // The handles are made-up numbers, not engine objects. The tests only compare them with null
    // and must not hand them to the engine.
    m->setHMedia(reinterpret_cast<RDVE_MEDIA>(0x1234));
    m->setHBackgroundMedia(reinterpret_cast<RDVE_MEDIA>(0x5678));
    m->setFilePath("/media/a.mp4");
    m->setReversePath("/cache/a_rev.mp4");
    m->setVideoSpeed(2.5);
    m->setVideoRotate(90);
    m->setVideoFlip(3);
    m->setScale(1.5f);
    m->setPoint_x(12);
    m->setAlpha(0.25f);
    m->setBackgroundType(2);
    m->setBackgroundImagePath("/pics/bg.png");
    m->setBackgroundColor(QColor(10, 20, 30));
    m->setContrast(7);
    m->setBeautyBlurIntensity(4);
    m->setMediaMask("heart");
    m->setMaConfig("/anim/in.json");
    // Mute and split are both on because copy() drops them and copyKeepingSound() keeps them.
    m->setAudioMute(true);
    m->setAudioSplit(true);
    m->setAudioFactor(0.5f);
    m->setNEnable(1);
    m->setNAlphaLower(70);
    m->setNAlphaUpper(10);
    m->setClipRect(makeSlideRect(0.1f, 0.2f, 0.8f, 0.9f));
    m->setOriginClipRect(makeSlideRect(0.1f, 0.2f, 0.8f, 0.9f));
    m->setShowRect(makeSlideRect(0.0f, 0.1f, 1.0f, 0.9f));
    m->setMediaBlend(3);
    auto z = std::make_shared<VEZoomModel>();
    z->setHZoom(reinterpret_cast<RDVE_REGION>(0x99));
    z->setStartTime(1.5);
    z->setDurationTime(2);
    z->setIsNeedDisplay(true);
    z->setRtZoom(makeSlideRect(0.1f, 0.1f, 0.5f, 0.5f));
    // The lists hold shared pointers, so copying a list alone would leave both records editing the
    // same segment.
    m->zoomModelArrayRef().push_back(z);
    auto mo = std::make_shared<VEMosaicModel>();
    mo->setHMosaic(reinterpret_cast<RDVE_REGION>(0x98));
    mo->setPreMosaic(reinterpret_cast<RDVE_REGION>(0x97));
    mo->setIsSeleted(true);
    mo->setRtMosaic(makeSlideRect(0.2f, 0.2f, 0.4f, 0.4f));
    m->mosaicModelArrayRef().push_back(mo);
    auto d = std::make_shared<VEDeLogoModel>();
    d->setHDeLogo(reinterpret_cast<RDVE_REGION>(0x96));
    d->setRtDeLogo(makeSlideRect(0.6f, 0.6f, 0.7f, 0.7f));
    m->deLogoModelArrayRef().push_back(d);
    m->setSelectedZoom(0);
    m->setSelectedMosaic(0);
    return m;
}

TEST(MediaRecord, CopyIsDeepWithNullHandlesAndNeverMutedNorSplit) {
    auto src = editedMedia();
    // Both states are tried because a copy must neither raise the flag, as the raising setters
    // would, nor clear one that was already up.
    for (bool flag : {false, true}) {
        ZVProjectManager::sharedManager().setIsProjectChanged(flag);
        auto c = src->copy();
        EXPECT_EQ(ZVProjectManager::sharedManager().isProjectChanged(), flag);
        EXPECT_EQ(c->hMedia(), nullptr);
        EXPECT_EQ(c->hBackgroundMedia(), nullptr);
        EXPECT_FALSE(c->audioMute());
        EXPECT_FALSE(c->audioSplit());
        EXPECT_EQ(c->filePath(), "/media/a.mp4");
        EXPECT_EQ(c->reversePath(), "/cache/a_rev.mp4");
        EXPECT_EQ(c->videoSpeed(), 2.5);
        EXPECT_EQ(c->videoFlip(), 3);
        EXPECT_EQ(c->alpha(), 0.25f);
        EXPECT_EQ(c->backgroundColor(), QColor(10, 20, 30));
        EXPECT_EQ(c->mediaMask(), "heart");
        EXPECT_EQ(c->nAlphaLower(), 70);
        EXPECT_EQ(c->clipRect(), src->clipRect());
        EXPECT_EQ(c->showRect(), src->showRect());
        EXPECT_EQ(c->mediaBlend(), 3);
        EXPECT_EQ(c->selectedZoom(), 0);
        ASSERT_EQ(c->zoomModelArray().size(), 1u);
        ASSERT_EQ(c->mosaicModelArray().size(), 1u);
        ASSERT_EQ(c->deLogoModelArray().size(), 1u);
        const auto& z = c->zoomModelArray()[0];
        EXPECT_NE(z, src->zoomModelArray()[0]); // its own record
        EXPECT_EQ(z->hZoom(), nullptr);
        EXPECT_EQ(z->startTime(), 1.5);
        EXPECT_EQ(z->durationTime(), 2);
        EXPECT_TRUE(z->isNeedDisplay());
        EXPECT_EQ(z->rtZoom(), makeSlideRect(0.1f, 0.1f, 0.5f, 0.5f));
        const auto& mo = c->mosaicModelArray()[0];
        EXPECT_EQ(mo->hMosaic(), nullptr);
        EXPECT_EQ(mo->preMosaic(), nullptr);
        // The mosaic's selected mark is dropped, although the zoom's display mark and the record's
        // own selected zoom are carried over.
        EXPECT_FALSE(mo->isSeleted());
        EXPECT_EQ(mo->rtMosaic(), makeSlideRect(0.2f, 0.2f, 0.4f, 0.4f));
        EXPECT_EQ(c->deLogoModelArray()[0]->hDeLogo(), nullptr);
        EXPECT_EQ(c->deLogoModelArray()[0]->rtDeLogo(), makeSlideRect(0.6f, 0.6f, 0.7f, 0.7f));
        // Editing the copy's segment leaves the source's alone.
        z->setStartTime(9);
        // With shared segments this would read 9, and the second pass would then fail on the start
        // time too, since the source is built once for both.
        EXPECT_EQ(src->zoomModelArray()[0]->startTime(), 1.5);
    }
}

// The sound-keeping copy differs from copy() in mute and split; handles still come out null and
// the flag stays down.
TEST(MediaRecord, CopyKeepingSoundKeepsMuteAndSplit) {
    auto src = editedMedia();
    ZVProjectManager::sharedManager().setIsProjectChanged(false);
    auto c = src->copyKeepingSound();
    EXPECT_FALSE(ZVProjectManager::sharedManager().isProjectChanged());
    EXPECT_TRUE(c->audioMute());
    EXPECT_TRUE(c->audioSplit());
    EXPECT_EQ(c->hMedia(), nullptr);
    EXPECT_EQ(c->zoomModelArray()[0]->hZoom(), nullptr);
}

TEST(MediaRecord, SetDefaultValueResetsOnlyTheListedValues) {
    auto m = editedMedia();
    // The edited record leaves the effect and the fade unset, so they are given values here for
    // the reset to undo.
    m->setAudioEffect(3);
    m->setAudioFadeIn(100);
    ZVProjectManager::sharedManager().setIsProjectChanged(false);
    m->setDefaultValue();
    // The reset changes values such as the speed without raising the flag, though their setters
    // would.
    EXPECT_FALSE(ZVProjectManager::sharedManager().isProjectChanged());
    // Reset.
    EXPECT_EQ(m->videoSpeed(), 1);
    EXPECT_EQ(m->scale(), 1);
    EXPECT_EQ(m->alpha(), 1);
    EXPECT_EQ(m->audioFactor(), 1);
    EXPECT_EQ(m->audioEffect(), 0);
    EXPECT_EQ(m->audioFadeIn(), 0);
    EXPECT_EQ(m->nEnable(), 0);
    EXPECT_EQ(m->nAlphaLower(), 50);
    EXPECT_EQ(m->nAlphaUpper(), 25);
    EXPECT_EQ(m->clipRect(), makeSlideRect(0, 0, 1, 1));
    EXPECT_EQ(m->originClipRect(), makeSlideRect(0, 0, 1, 1));
    EXPECT_EQ(m->backgroundColor(), QColor::fromRgbF(0, 0, 0, 1));
    EXPECT_EQ(m->mediaBlend(), -1);
    // The lists are emptied and the selections go back to -1 together, so no selection is left
    // naming a removed segment.
    EXPECT_TRUE(m->zoomModelArray().empty());
    EXPECT_TRUE(m->mosaicModelArray().empty());
    EXPECT_EQ(m->selectedZoom(), -1);
    EXPECT_EQ(m->selectedMosaic(), -1);
    // Kept.
    EXPECT_EQ(m->videoRotate(), 90);
    EXPECT_EQ(m->videoFlip(), 3);
    EXPECT_EQ(m->point_x(), 12);
    EXPECT_EQ(m->contrast(), 7);
    EXPECT_EQ(m->beautyBlurIntensity(), 4);
    EXPECT_EQ(m->mediaMask(), "heart");
    EXPECT_EQ(m->maConfig(), "/anim/in.json");
    EXPECT_EQ(m->backgroundType(), 2);
    EXPECT_EQ(m->backgroundImagePath(), "/pics/bg.png");
    EXPECT_EQ(m->filePath(), "/media/a.mp4");
    EXPECT_EQ(m->showRect(), makeSlideRect(0.0f, 0.1f, 1.0f, 0.9f));
    EXPECT_TRUE(m->audioMute());
    // The record stays tied to its engine object: a reset, unlike a copy, does not null the
    // handle.
    EXPECT_NE(m->hMedia(), nullptr);
}

TEST(AudioRecord, CopyAndDefaults) {
    VEAudio a;
    a.setHAudio(reinterpret_cast<RDVE_AUDIO>(0x42));
    a.setAudioSpeed(1.5);
    a.setAudioFactor(0.3f);
    a.setAudioFadeIn(200000);
    a.setAudioFadeOut(300000);
    a.setAudioEffect(2);
    a.setAudioNsLevel(3);
    for (bool flag : {false, true}) {
        // Set after the edits above, several of which raise the flag themselves.
        ZVProjectManager::sharedManager().setIsProjectChanged(flag);
        auto c = a.copy();
        EXPECT_EQ(ZVProjectManager::sharedManager().isProjectChanged(), flag);
        EXPECT_EQ(c->hAudio(), nullptr);
        EXPECT_EQ(c->audioSpeed(), 1.5);
        EXPECT_EQ(c->audioFactor(), 0.3f);
        EXPECT_EQ(c->audioFadeIn(), 200000);
        EXPECT_EQ(c->audioFadeOut(), 300000);
        EXPECT_EQ(c->audioEffect(), 2);
        EXPECT_EQ(c->audioNsLevel(), 3);
    }
    a.setDefaultValue();
    EXPECT_EQ(a.audioSpeed(), 1);
    EXPECT_EQ(a.audioFactor(), 1);
    EXPECT_EQ(a.audioFadeIn(), 0);
    EXPECT_EQ(a.audioEffect(), 0);
}

TEST(MediaRecord, UnusableSpeedsCountAsOne) {
    VEMedia m;
    VEAudio a;
    // Zero, negative, not-a-number and infinite speeds all read as 1 through the effective
    // getters, so a duration divided by the result stays finite.
    for (double bad : {0.0, -2.0, double(NAN), double(INFINITY)}) {
        m.setVideoSpeed(bad);
        a.setAudioSpeed(bad);
        EXPECT_EQ(m.effectiveVideoSpeed(), 1.0) << bad;
        EXPECT_EQ(a.effectiveAudioSpeed(), 1.0) << bad;
    }
    // A slow but usable speed passes unchanged, so the fallback is not a lower limit of 1, and the
    // record recovers after the infinite value set just before.
    m.setVideoSpeed(0.5);
    EXPECT_EQ(m.effectiveVideoSpeed(), 0.5);
}

} // namespace
