// The picture area on the real engine: a library file shown alone, sound files shown through a
// picture and heard through their own medium, the play-finish callback bound to its owner, and a
// picture-in-picture clip picked on the timeline's picture.
#include "data/VEMediaHelper.h"
#include "data/ZVFileManager.h"
#include "data/ZVProjectManager.h"
#include "data/ZVTrackMaterialEngine.h"
#include "fixtures/media_fixtures.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "preview/BaseVideoView.h"
#include "preview/EngineViewFactory.h"
#include "preview/ZVEnginePreviewControl.h"
#include "preview/ZVEnginePreviewView.h"
#include "preview/ZVVideoContentView.h"
#include "preview_test_support.h"
#include "support/engine_describe.h"
#include "support/hang_bound.h"
#include "support/test_paths.h"
#include "timeline/ZVTrackMaterialView.h"

#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

using zv::json::Json;

namespace {

bool near(QRgb c, int r, int g, int b, int tol = 40) {
    return std::abs(qRed(c) - r) <= tol && std::abs(qGreen(c) - g) <= tol && std::abs(qBlue(c) - b) <= tol;
}

ZVEnginePreviewView* engineViewIn(QWidget* host) {
    return host->findChild<ZVEnginePreviewView*>(QString(), Qt::FindDirectChildrenOnly);
}

class PreviewEngine : public ::testing::Test, public pvtest::PictureWindow {
protected:
    static void SetUpTestSuite() {
        zv::preview::registerEngineViewFactory();
        dir = new zvtest::TempDir;
        zvtest::VideoSpec green;
        green.color = "0x00C000";
        green.width = 320;
        green.height = 180;
        green.seconds = 2;
        video = QString::fromStdString(dir->file("green.mp4"));
        picture = QString::fromStdString(dir->file("red.png"));
        tone = QString::fromStdString(dir->file("tone.wav"));
        ASSERT_TRUE(zvtest::makeColorVideo(video.toStdString(), green));
        ASSERT_TRUE(zvtest::makeColorImage(picture.toStdString(), "0xE00000", 160, 90));
        ASSERT_TRUE(zvtest::makeTone(tone.toStdString(), 440, 1.5));
    }
    static void TearDownTestSuite() { delete dir; }

    void SetUp() override { content->createTrackVirualVideo(); }
    void TearDown() override {
        delete content;
        // the next picture area builds its own engine picture, as after an aspect-ratio change
        auto& vv = VEMediaManager::shareVirualVideo();
        vv.removeAllScene();
        vv.virtualVideoDestory();
        vv.setDisplayRatio(0);
        vv.setGlobalVolume(1);
    }
    Json describeSingle() { return zvtest::describeVirtualVideo(content->previewVirualVideo()->hVirualVideo()); }
    // Waits for a picture in the host whose pixel at `at` has the colour.
    bool waitForColour(QWidget* host, QPoint at, int r, int g, int b) {
        return zv::Dispatch::runMainLoopUntil(
            [&] {
                auto* v = engineViewIn(host);
                return v && v->frameCount() > 0 && near(host->grab().toImage().pixel(at), r, g, b);
            },
            8000);
    }

    // A 2-second clip of a file, placed on the picture at `show`.
    static ZVTrackMaterialModelPtr twoSeconds(quint64 kind, const QString& path, SLIDE_RECT show, QSizeF size) {
        auto m = std::make_shared<ZVTrackMaterialModel>();
        m->setMaterialType(kind);
        m->setFilePath(path);
        m->setMediaLeftTime(0);
        m->setMediaRightTime(2);
        m->setMediaTotalTime(2);
        m->setMedia(std::make_shared<VEMedia>());
        m->media()->setShowRect(show);
        m->media()->setMediaSize(size);
        return m;
    }
    // The clips as the timeline's cells (the first on the main row, the next on row 1), shown at 0.5 s.
    void showAtHalfASecond(const std::vector<std::pair<ZVTrackMaterialView*, ZVTrackMaterialModelPtr>>& clips) {
        auto dic = std::make_shared<ZVMaterialViewDic>();
        int row = 0;
        for (const auto& [cell, model] : clips) {
            cell->setMaterialModel(model);
            (*dic)[QString::number(row++)].append(cell);
        }
        content->setMaterialViewDic(dic);
        content->setTotalTime(2);
        VEMediaManager::shareVirualVideo().setSeekTime(0.5);
        zv::preview::showFirstFrame(VEMediaManager::shareVirualVideo().hVirualVideo(), 0.5);
    }

    static inline zvtest::TempDir* dir = nullptr;
    static inline QString video, picture, tone;
};

TEST_F(PreviewEngine, ALibraryFileIsBuiltOnceAndAgainAfterItsVideoWasDeleted) {
    auto m = VEMediaHelper::getLocalMediaInfo(video);
    ASSERT_TRUE(m);
    content->addMaterialToPreviewVirualVideo(m);
    EXPECT_TRUE(content->previewVideoView()->isVisible());
    EXPECT_FALSE(content->trackVideoView()->isVisible());
    const RDVE_HANDLE first = content->previewVirualVideo()->hVirualVideo();
    Json d = describeSingle();
    ASSERT_EQ(d["scenes"].size(), 1u) << d.dump();
    const std::string scene = d["scenes"][0]["handle"];
    EXPECT_EQ(d["scenes"][0]["endUs"], int64_t(m->mediaTotalTime() * 1e6));
    EXPECT_TRUE(waitForColour(content->previewVideoView(), {320, 180}, 0, 192, 0));

    content->addMaterialToPreviewVirualVideo(m); // the same file: nothing rebuilt
    d = describeSingle();
    ASSERT_EQ(d["scenes"].size(), 1u);
    EXPECT_EQ(d["scenes"][0]["handle"], scene);

    content->deletePreviewVirualVideo();
    EXPECT_EQ(content->previewVirualVideo(), nullptr);
    EXPECT_EQ(content->currentPreviewPath(), QString());
    EXPECT_EQ(engineViewIn(content->previewVideoView()), nullptr);
    EXPECT_LT(rdVEPreviewRefresh(first), 0); // the engine object is gone
    content->addMaterialToPreviewVirualVideo(m);
    ASSERT_TRUE(content->previewVirualVideo());
    d = describeSingle();
    ASSERT_EQ(d["scenes"].size(), 1u);
    EXPECT_NE(d["scenes"][0]["handle"], scene);

    // a still lasts 5 s; a one-letter extension shows an empty single item
    auto still = VEMediaHelper::getLocalMediaInfo(picture);
    content->addMaterialToPreviewVirualVideo(still);
    d = describeSingle();
    ASSERT_EQ(d["scenes"].size(), 1u);
    EXPECT_EQ(d["scenes"][0]["endUs"], 5'000'000);
    EXPECT_TRUE(waitForColour(content->previewVideoView(), {320, 180}, 224, 0, 0));
    const QString odd = QString::fromStdString(dir->file("red.p"));
    QFile::copy(picture, odd);
    auto oddModel = VEMediaHelper::getLocalMediaInfo(picture);
    oddModel->setFilePath(odd);
    content->addMaterialToPreviewVirualVideo(oddModel);
    EXPECT_EQ(describeSingle()["scenes"].size(), 0u);
    EXPECT_TRUE(content->previewVideoView()->isVisible());

    content->showTrackVirualVideo();
    EXPECT_TRUE(content->trackVideoView()->isVisible());
    EXPECT_FALSE(content->previewVideoView()->isVisible());
}

TEST_F(PreviewEngine, ASoundFileWithoutCoverShowsThePictureAndIsHeardAtTheProjectVolume) {
    content->controlTheVolume(0.6);
    auto m = VEMediaHelper::getLocalMediaInfo(tone);
    ASSERT_TRUE(m);
    ASSERT_TRUE(m->cover().isEmpty());
    content->addMaterialToPreviewVirualVideo(m);
    Json d = describeSingle();
    ASSERT_EQ(d["scenes"].size(), 1u) << d.dump();
    ASSERT_EQ(d["scenes"][0]["media"].size(), 1u);
    EXPECT_EQ(d["scenes"][0]["media"][0]["path"], ZVFileManager::sharedManager().audioBGImagePath().toStdString());
    EXPECT_NEAR(d["scenes"][0]["media"][0]["audio"]["factor"].get<double>(), 0.6, 1e-6);
    ASSERT_EQ(d["audioMedias"].size(), 1u);
    EXPECT_EQ(d["audioMedias"][0]["path"], tone.toStdString());
    EXPECT_NEAR(d["audioMedias"][0]["factor"].get<double>(), 0.6, 1e-6);
    ASSERT_TRUE(content->hPreviewAudio());
    // the picture for sound is not black
    EXPECT_TRUE(zv::Dispatch::runMainLoopUntil(
        [&] {
            auto* v = engineViewIn(content->previewVideoView());
            return v && v->frameCount() > 0 && !near(v->grab().toImage().pixel(320, 180), 0, 0, 0, 8);
        },
        zvtest::kHangMs));

    // the volume slider reaches both the sound and the picture medium
    content->controlTheVolume(0.25);
    EXPECT_DOUBLE_EQ(VEMediaManager::shareVirualVideo().globalVolume(), 0.25);
    d = describeSingle();
    EXPECT_NEAR(d["audioMedias"][0]["factor"].get<double>(), 0.25, 1e-6);
    EXPECT_NEAR(d["scenes"][0]["media"][0]["audio"]["factor"].get<double>(), 0.25, 1e-6);

    // another file clears the sound medium
    content->addMaterialToPreviewVirualVideo(VEMediaHelper::getLocalMediaInfo(picture));
    EXPECT_EQ(content->hPreviewAudio(), nullptr);
    EXPECT_EQ(describeSingle()["audioMedias"].size(), 0u);
}

TEST_F(PreviewEngine, TheFinishCallbackNeverReachesAGoneOwner) {
    auto still = VEMediaHelper::getLocalMediaInfo(video);
    content->addMaterialToPreviewVirualVideo(still);
    const RDVE_HANDLE vv = content->previewVirualVideo()->hVirualVideo();
    int heard = 0;
    auto* owner = new QObject;
    ASSERT_TRUE(zv::preview::setPlayFinishCallback(vv, owner, [&] { ++heard; }));
    EXPECT_EQ(zv::preview::playFinishRegistrations(), 1);
    zv::preview::pauseAndSeek(vv, 0.8);
    EXPECT_TRUE(zv::Dispatch::runMainLoopUntil([&] { return rdVEGetCurrentPlaybackTime(vv) == 800'000; }, zvtest::kHangMs));
    zv::preview::resumeFromPause(vv, 1.6);
    ASSERT_TRUE(zv::Dispatch::runMainLoopUntil([&] { return heard == 1; }, zvtest::kHangMs));

    // registered again, then the owner goes while the clip plays to its end
    ASSERT_TRUE(zv::preview::setPlayFinishCallback(vv, owner, [&] { ++heard; }));
    EXPECT_EQ(zv::preview::playFinishRegistrations(), 1); // the new one replaced the old
    zv::preview::playFromStopped(vv, 1.6);
    delete owner;
    EXPECT_EQ(zv::preview::playFinishRegistrations(), 0);
    QTest::qWait(1200);
    EXPECT_EQ(heard, 1);
    EXPECT_GT(rdVEGetCurrentPlaybackTime(vv), 1'600'000);

    // deleting the single item drops its registration too
    QObject keeper;
    ASSERT_TRUE(zv::preview::setPlayFinishCallback(content->previewVirualVideo()->hVirualVideo(), &keeper, [] {}));
    content->deletePreviewVirualVideo();
    EXPECT_EQ(zv::preview::playFinishRegistrations(), 0);
}

TEST_F(PreviewEngine, APictureInPictureClipIsPickedOnTheTimelinesPicture) {
    auto main = twoSeconds(MaterialTypeVideo, video, makeSlideRect(0, 0, 1, 1), QSizeF(320, 180));
    auto pip = twoSeconds(MaterialTypePIPPhoto, picture, makeSlideRect(0.5f, 0.15f, 0.9f, 0.6f), QSizeF(160, 90));
    ZVTrackMaterialEngine mainEngine, pipEngine;
    mainEngine.addMaterialToVirualVideo(main);
    pipEngine.addMaterialToVirualVideo(pip);
    ASSERT_TRUE(pip->media()->hMedia());

    ZVTrackMaterialView mainCell, pipCell;
    showAtHalfASecond({{&mainCell, main}, {&pipCell, pip}});
    QWidget* host = content->trackVideoView();
    ASSERT_TRUE(waitForColour(host, {100, 300}, 0, 192, 0));
    ASSERT_TRUE(waitForColour(host, {450, 130}, 224, 0, 0));

    QTest::mouseClick(content, Qt::LeftButton, {}, QPoint(450, 130));
    ASSERT_EQ(content->media(), pip->media());
    ASSERT_TRUE(content->cropBoxView()->isVisible());
    EXPECT_EQ(content->cropBoxView()->clipRect().toRect(), QRect(320, 54, 256, 162));

    // the box is drawn over the picture: dashes on its edges, handles at its corners
    const QImage shot = window.grab().toImage();
    // the engine draws at the picture's size, not at the size the view had when it was made
    EXPECT_EQ(engineViewIn(host)->currentFrame().size(), QSize(640, 360));
    EXPECT_TRUE(shot.save(zvtest::screenshotPath(QStringLiteral("preview-pip-crop-box.png"))));
    EXPECT_TRUE(near(shot.pixel(320, 54), 38, 135, 255));  // corner handle
    EXPECT_TRUE(near(shot.pixel(448, 216), 38, 135, 255)); // bottom middle handle
    int white = 0;
    for (int x = 340; x < 420; ++x)
        white += near(shot.pixel(x, 54), 255, 255, 255, 30);
    EXPECT_GT(white, 20);
    EXPECT_LT(white, 60); // dashed, not solid
    EXPECT_TRUE(near(shot.pixel(450, 130), 224, 0, 0)); // the inside is not filled
    EXPECT_TRUE(content->cropBoxView()->circleView()->isVisible());

    // dragging moves the clip in the engine: its red follows to the left half
    pvtest::gesture(content->cropBoxView(), {450, 130}, {450 - 300, 130});
    EXPECT_NEAR(pip->media()->showRect().left, 20.0 / 640, 1e-6);
    EXPECT_TRUE(waitForColour(host, {150, 130}, 224, 0, 0));
    EXPECT_TRUE(waitForColour(host, {500, 130}, 0, 192, 0));

    pipEngine.removeMaterialOfVirualVideo();
    mainEngine.removeMaterialOfVirualVideo();
}

// The clip editor's turn reaches the picture by itself: the preview stood still on the
// unturned picture until something else asked for a new one.
TEST_F(PreviewEngine, ATurnOfTheSelectedClipRedrawsThePicture) {
    // Left half red, right half blue, so that a turn moves the colours.
    const QString halves = QString::fromStdString(dir->file("halves.png"));
    QImage image(320, 180, QImage::Format_RGB32);
    image.fill(QColor(0, 0, 224));
    for (int y = 0; y < 180; ++y)
        for (int x = 0; x < 160; ++x)
            image.setPixelColor(x, y, QColor(224, 0, 0));
    ASSERT_TRUE(image.save(halves));
    auto clip = twoSeconds(MaterialTypePhoto, halves, makeSlideRect(0, 0, 1, 1), QSizeF(320, 180));
    ZVTrackMaterialEngine engine;
    engine.addMaterialToVirualVideo(clip);
    ASSERT_TRUE(clip->media()->hMedia());
    ZVTrackMaterialView cell;
    showAtHalfASecond({{&cell, clip}});
    QWidget* host = content->trackVideoView();
    ASSERT_TRUE(waitForColour(host, {250, 180}, 224, 0, 0));
    ASSERT_TRUE(waitForColour(host, {390, 180}, 0, 0, 224));
    // Whatever the first picture asked for has been drawn before the turn.
    QTest::qWait(300);

    clip->media()->setVideoRotate(90);
    zv::NotificationCenter::defaultCenter().postNotification(zv::Notification::EditVideoRotateNotification,
                                                             clip->media().get());
    // Turned a quarter: the halves lie one above the other, the centre column shows both colours.
    EXPECT_TRUE(zv::Dispatch::runMainLoopUntil(
        [&] {
            const QImage shot = host->grab().toImage();
            const QRgb top = shot.pixel(320, 120), bottom = shot.pixel(320, 240);
            return (near(top, 224, 0, 0) && near(bottom, 0, 0, 224)) ||
                   (near(top, 0, 0, 224) && near(bottom, 224, 0, 0));
        },
        zvtest::kHangMs))
        << "the picture did not turn";
    engine.removeMaterialOfVirualVideo();
}

} // namespace
