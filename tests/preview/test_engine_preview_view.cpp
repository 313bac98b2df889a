// The engine's preview view: pictures from other threads, letter-boxing, resizes, and the whole
// road from the engine through the registered factory.
#include "fixtures/media_fixtures.h"
#include "platform/Dispatch.h"
#include "preview/EngineViewFactory.h"
#include "preview/ZVEnginePreviewView.h"
#include "rdve.h"
#include "support/engine_clips.h"
#include "support/hang_bound.h"
#include "support/test_paths.h"

#include <QImage>
#include <QPointer>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

bool near(QRgb c, int r, int g, int b, int tol = 30) {
    return std::abs(qRed(c) - r) <= tol && std::abs(qGreen(c) - g) <= tol && std::abs(qBlue(c) - b) <= tol;
}

// A w x h picture of one colour, with rows padded like a real producer's might be.
std::vector<uint8_t> solid(int w, int h, int stride, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> px(size_t(stride) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[size_t(y) * stride + x * 4];
            p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
        }
    return px;
}

TEST(EnginePreviewView, LetterBoxesThePictureFromAnotherThread) {
    ZVEnginePreviewView view;
    view.resize(400, 200);
    auto px = solid(160, 120, 160 * 4 + 16, 255, 0, 0);
    std::thread([&] { view.presentFrame(px.data(), 160, 120, 160 * 4 + 16, 40'000); }).join();
    ASSERT_TRUE(zv::Dispatch::runMainLoopUntil([&] { return view.frameCount() == 1; }, zvtest::kHangMs));
    EXPECT_EQ(view.currentPts(), 40'000);

    struct Case {
        int w, h;
        QPoint picture, barA, barB; // inside the picture, and in the two bars
    };
    // 4:3 in a wide view: bars left and right; in a tall view: bars above and below
    for (const Case& c :
         {Case{400, 200, {200, 100}, {30, 100}, {370, 100}}, Case{200, 400, {100, 200}, {100, 60}, {100, 340}},
          Case{320, 240, {5, 5}, {314, 234}, {160, 120}}}) {
        view.resize(c.w, c.h);
        QImage shot = view.grab().toImage();
        ASSERT_EQ(shot.size(), QSize(c.w, c.h));
        EXPECT_TRUE(near(shot.pixel(c.picture), 255, 0, 0)) << c.w << "x" << c.h;
        bool exact = c.w * 3 == c.h * 4;
        EXPECT_TRUE(near(shot.pixel(c.barA), exact ? 255 : 0, 0, 0)) << c.w << "x" << c.h;
        EXPECT_TRUE(near(shot.pixel(c.barB), exact ? 255 : 0, 0, 0)) << c.w << "x" << c.h;
    }
    view.resize(400, 200);
    QRectF r = view.pictureRect();
    EXPECT_NEAR(r.width(), 266.67, 0.5);
    EXPECT_NEAR(r.left(), 66.67, 0.5);

    // a burst of pictures from a thread: the newest one is painted
    std::thread([&] {
        for (int i = 0; i < 20; ++i) {
            auto p = solid(160, 120, 160 * 4, 0, 0, uint8_t(i * 10));
            view.presentFrame(p.data(), 160, 120, 160 * 4, i);
        }
    }).join();
    ASSERT_TRUE(zv::Dispatch::runMainLoopUntil([&] { return view.currentPts() == 19; }, zvtest::kHangMs));
    EXPECT_TRUE(near(view.grab().toImage().pixel(200, 100), 0, 0, 190));
}

TEST(EnginePreviewView, ShowsTheEnginesPictureThroughTheFactory) {
    zv::preview::registerEngineViewFactory();
    zvtest::TempDir dir;
    std::string clip = dir.file("green.mp4");
    zvtest::VideoSpec spec;
    spec.color = "0x00C000";
    spec.seconds = 2;
    spec.width = 320;
    spec.height = 180;
    spec.toneHz = 440;
    ASSERT_TRUE(zvtest::makeColorVideo(clip, spec));

    RDVE_HANDLE vv = rdVEVirtualVideoCreate();
    ASSERT_NE(vv, nullptr);
    ASSERT_GE(rdVESetFrameSize(vv, 320, 180), 0);
    ASSERT_GE(rdVESetDisplayRatio(vv, 16.f / 9.f), 0);
    ASSERT_GE(rdVEPreviewInit(vv), 0);
    QPointer<QWidget> host = new QWidget;
    host->resize(480, 360);
    auto* w = static_cast<QWidget*>(rdVEGetPreview(vv));
    ASSERT_NE(w, nullptr);
    auto* view = qobject_cast<ZVEnginePreviewView*>(w);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(rdVEGetPreview(vv), static_cast<void*>(w)) << "one view per preview";
    w->setParent(host);
    w->setGeometry(host->rect());

    ASSERT_NE(zvtest::addFullFrameClip(vv, clip, 0, 2'000'000), nullptr);
    rdVEPreview(vv);
    rdVEPreviewPause(vv);
    rdVEPreviewSeek(vv, 1'000'000);
    ASSERT_TRUE(zv::Dispatch::runMainLoopUntil([&] { return view->currentPts() == 1'000'000; }, zvtest::kHangMs));
    QImage shot = host->grab().toImage();
    shot.save(zvtest::screenshotPath(QStringLiteral("preview-engine-view.png")));
    // 16:9 picture in a 4:3 host: black above and below, the clip's green in the middle
    EXPECT_TRUE(near(shot.pixel(240, 180), 0, 192, 0, 40));
    EXPECT_TRUE(near(shot.pixel(240, 20), 0, 0, 0));
    EXPECT_TRUE(near(shot.pixel(240, 340), 0, 0, 0));

    // the host goes while the engine plays into its view: nothing reaches the dead view
    rdVEPreviewConintue(vv);
    ASSERT_TRUE(zv::Dispatch::runMainLoopUntil([&] { return view->frameCount() > 3; }, zvtest::kHangMs));
    delete host;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    zv::Dispatch::runMainLoopUntil([] { return false; }, 100);
    EXPECT_EQ(rdVEVirtualVideoDestory(vv), 1);
}

} // namespace
