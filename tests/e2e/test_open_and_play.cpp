// A large project as a user opens and plays it, in the whole editor on the offscreen platform: the
// picture at the playhead is the right one (every clip under the playhead in it), no later part of
// the load replaces it and the preview is not moved clip by clip; Play shows moving pictures
// without rebuilding the preview. How soon either comes is the editor benchmark's figure: these
// wait for the events with hang bounds only.
#include "data/project_test_support.h"
#include "editor_session.h"
#include "mixed_project.h"
#include "fixtures/media_fixtures.h"
#include "support/file_readback.h"
#include "support/hang_bound.h"

#include "data/VEMediaHelper.h"
#include "data/VEVirualVideo.h"
#include "data/ZVProjectManager.h"
#include "data/ZVTrackMaterialModel.h"
#include "engine/include/rdve_diag.h"
#include "platform/Dispatch.h"
#include "preview/ZVEnginePreviewView.h"
#include "preview/ZVVideoMainView.h"
#include "shell/AppDelegate.h"
#include "shell/HomeViewController.h"
#include "timeline/ZVTrackContent.h"
#include "timelineviews/ZVBottomMainView.h"
#include "timelineviews/ZVTrackMainView.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

auto* const kTree = ::testing::AddGlobalTestEnvironment(new projtest::PrivateTree);

bool sanitized() {
    return std::getenv("ZV_SANITIZER_RUN") != nullptr;
}

using e2e::samePicture;
using e2e::timelinePreview;

struct Picture {
    double ms; // since the open
    QImage image;
};

class OpenAndPlay : public ::testing::Test {
protected:
    void SetUp() override {
        const QString video = QString::fromStdString(dir.file("clip.mp4"));
        const QString picture = QString::fromStdString(dir.file("blue.png"));
        // with sound: playing opens the sound of what it plays
        zvtest::IndexedSpec spec;
        spec.frames = 75;
        spec.audio = "sin(2*PI*440*t):s=48000:c=stereo:d=3";
        ASSERT_TRUE(zvtest::makeIndexedVideo(video.toStdString(), spec));
        videoPath = video.toStdString();
        ASSERT_TRUE(zvtest::makeColorImage(picture.toStdString(), "0x2050C0", 160, 90));
        clips = sanitized() ? 200 : 1000;
        const QString project = QString::fromStdString(dir.file("big.zvp"));
        e2e::MixedProject shape;
        shape.pipPlacement = makeSlideRect(0.6f, 0.6f, 0.9f, 0.9f);
        shape.playhead = savedPlayhead();
        ASSERT_TRUE(e2e::writeMixedProject(video, picture, clips, project, shape));

        rdVEDiagSetTrace(1);
        QElapsedTimer sinceOpen;
        sinceOpen.start();
        int seen = 0;
        home = e2e::openProject(
            app, project,
            [&](ZVTrackContent* c) { return c->materialViewDic()->value(QStringLiteral("0")).size() == clips / 2; },
            sanitized() ? 300000 : 120000,
            [&](AppDelegate& a) {
                HomeViewController* h = a.homeVC();
                ZVEnginePreviewView* view = h ? timelinePreview(h) : nullptr;
                if (view && view->frameCount() != seen) {
                    seen = view->frameCount();
                    pictures.push_back({sinceOpen.nsecsElapsed() / 1e6, view->currentFrame()});
                }
            });
        if (char* trace = rdVEDiagTakeTrace()) {
            openingTrace = QString::fromUtf8(trace);
            std::free(trace);
        }
        rdVEDiagSetTrace(0);
        ASSERT_NE(home, nullptr) << "the project did not open";
        preview = timelinePreview(home);
        ASSERT_NE(preview, nullptr);
    }

    // Where the project was saved with its playhead.
    virtual double savedPlayhead() const { return 0.0; }
    void expectOpeningPictureIsCompleteAndStays();

    zvtest::TempDir dir;
    std::unique_ptr<AppDelegate> app;
    HomeViewController* home = nullptr;
    ZVEnginePreviewView* preview = nullptr;
    std::vector<Picture> pictures;
    QString openingTrace; // the engine calls the open made
    std::string videoPath;
    int clips = 0;
};

// Saved with its playhead on the second picture in picture and the third main-track clip.
class OpenAtSavedPlayhead : public OpenAndPlay {
protected:
    double savedPlayhead() const override { return 4.5; }
};

TEST_F(OpenAndPlay, TheOpeningPictureIsCompleteAndStays) {
    expectOpeningPictureIsCompleteAndStays();
}

TEST_F(OpenAtSavedPlayhead, TheOpeningPictureIsTheSavedPlayheadsFromTheFirstOn) {
    expectOpeningPictureIsCompleteAndStays();
}

// Every clip under the playhead is in the picture: the blue picture in picture in its box, the
// video's first grey elsewhere.
static bool boxIsBlue(const QImage& picture) {
    const QRgb box = picture.pixel(int(picture.width() * 0.75), int(picture.height() * 0.75));
    return qBlue(box) > qRed(box) + 60;
}
static bool mainIsGrey(const QImage& picture) {
    const QRgb main = picture.pixel(picture.width() / 4, picture.height() / 4);
    return std::abs(qRed(main) - qBlue(main)) < 30;
}

void OpenAndPlay::expectOpeningPictureIsCompleteAndStays() {
    ZVTrackContent* content = home->bottomMainView()->trackMainView()->contentView();
    EXPECT_EQ(content->seekTime(), savedPlayhead()) << "an opened project starts where it was saved";
    // Placing a clip moves the preview to it when a user adds one; placing a project's clips does
    // not: the preview is sent to the opening picture when it is complete, and once more at the end.
    int moves = 0;
    for (const QString& line : openingTrace.split(QLatin1Char('\n'))) {
        const QString call = line.section(QLatin1Char(' '), 0, 0);
        moves += (call == QLatin1String("rdVEPreview") || call == QLatin1String("rdVEPreviewSeek") ||
                  call == QLatin1String("rdVEPreviewConintue"))
                     ? 1
                     : 0;
    }
    EXPECT_LE(moves, 6) << "the preview was moved " << moves << " times while the project was placed";
    // The picture once everything is placed: waited for (however long the placing and the preview
    // take), then watched a while longer for any later picture that would replace it.
    int shown = preview->frameCount();
    const auto record = [&] {
        if (preview->frameCount() != shown) {
            shown = preview->frameCount();
            pictures.push_back({-1, preview->currentFrame()});
        }
    };
    zv::Dispatch::runMainLoopUntil(
        [&] {
            record();
            const QImage now = preview->currentFrame();
            return !content->isLoading() && !now.isNull() && boxIsBlue(now) && mainIsGrey(now);
        },
        sanitized() ? 300000 : 120000);
    QElapsedTimer quiet;
    quiet.start();
    zv::Dispatch::runMainLoopUntil(
        [&] {
            const int before = shown;
            record();
            if (shown != before) {
                quiet.restart();
            }
            return quiet.elapsed() > 1500;
        },
        20000);
    const QImage settled = preview->currentFrame();
    ASSERT_FALSE(settled.isNull());
    EXPECT_TRUE(boxIsBlue(settled)) << "no picture in picture at the playhead";
    EXPECT_TRUE(mainIsGrey(settled)) << "the main track's grey is not at the playhead";

    int first = -1;
    for (size_t i = 0; i < pictures.size(); ++i) {
        if (samePicture(pictures[i].image, settled)) {
            first = int(i);
            break;
        }
    }
    ASSERT_GE(first, 0) << "the settled picture never came while opening";
    for (size_t i = size_t(first) + 1; i < pictures.size(); ++i) {
        EXPECT_TRUE(samePicture(pictures[i].image, settled))
            << "a later picture replaced the opening one (" << pictures[i].ms << " ms after the open)";
    }
}

TEST_F(OpenAndPlay, PlayShowsMovingPicturesSoonAfterTheCommand) {
    ASSERT_TRUE(zv::Dispatch::runMainLoopUntil([&] { return preview->frameCount() > 0; }, zvtest::kHangMs));
    // The preview's graph of the whole project is built first (a user looks before pressing Play):
    // what is timed is the start of playing, not the build.
    char* disagreement = rdVEDiagCheckGraph(VEMediaManager::shareVirualVideo().hVirualVideo(), 60000);
    EXPECT_EQ(disagreement, nullptr) << disagreement;
    std::free(disagreement);
    // The user looks a while: long enough for idle decoders to close (a short idle time stands in
    // for the usual seconds).
    rdVEDiagSetDecoderIdleMs(200);
    zv::Dispatch::runMainLoopUntil([] { return false; }, 1000);
    const int64_t paused = preview->currentPts();
    const int64_t decodedBefore = rdVEDiagPicturesDecoded();
    const int64_t buildsBefore = rdVEDiagPreviewBuilds();
    const int64_t soundsBefore = rdVEDiagSoundReadersOpened();
    QElapsedTimer clock;
    clock.start();
    app->menuItem(QStringLiteral("Menu_PlayPause"))->trigger();
    ASSERT_TRUE(zv::Dispatch::runMainLoopUntil([&] { return preview->currentPts() > paused; }, zvtest::kHangMs))
        << "playing showed no later picture";
    const double ms = clock.nsecsElapsed() / 1e6;
    const int64_t decoded = rdVEDiagPicturesDecoded() - decodedBefore;
    const int64_t builds = rdVEDiagPreviewBuilds() - buildsBefore;
    const int64_t sounds = rdVEDiagSoundReadersOpened() - soundsBefore;
    const QImage moving = preview->currentFrame();
    const int64_t movingPts = preview->currentPts();
    app->menuItem(QStringLiteral("Menu_PlayPause"))->trigger();
    rdVEDiagSetDecoderIdleMs(0);
    // the first moving picture is the one of its time (the main track's first clip plays its
    // source from the start): the source's own grey there
    zvtest::Rgb want;
    ASSERT_TRUE(zvtest::frameAt(videoPath, (std::llround(movingPts * 25 / 1e6) + 0.5) / 25, want));
    const uint8_t* w = want.at(want.w / 2, want.h / 2);
    const QRgb got = moving.pixel(moving.width() / 4, moving.height() / 4);
    EXPECT_NEAR(qGreen(got), w[1], 6) << "the picture at " << movingPts << " us";
    // Play starts from the graph the paused preview built; how soon is the editor benchmark's figure.
    EXPECT_EQ(builds, 0) << "Play rebuilt the preview's graph";
    std::printf("play start: %.0f ms, %lld pictures decoded, %lld sound readers opened\n", ms, (long long)decoded,
                (long long)sounds);
}

} // namespace
