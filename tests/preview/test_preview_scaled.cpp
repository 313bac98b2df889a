// The picture area on a scaled display (this suite runs with QT_SCALE_FACTOR=2): the engine
// renders the preview in device pixels, not in points, so the picture is not stretched.
#include "data/VEMediaHelper.h"
#include "data/VEVirualVideo.h"
#include "fixtures/media_fixtures.h"
#include "platform/Dispatch.h"
#include "preview/BaseVideoView.h"
#include "preview/EngineViewFactory.h"
#include "preview/ZVEnginePreviewView.h"
#include "preview/ZVVideoContentView.h"
#include "preview_test_support.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

namespace {

ZVEnginePreviewView* engineViewIn(QWidget* host) {
    return host->findChild<ZVEnginePreviewView*>(QString(), Qt::FindDirectChildrenOnly);
}

// Waits until the host's engine view shows a red picture of the size.
bool waitForPictureOfSize(QWidget* host, QSize size) {
    return zv::Dispatch::runMainLoopUntil(
        [&] {
            auto* v = engineViewIn(host);
            return v && v->frameCount() > 0 && v->currentFrame().size() == size &&
                   qRed(v->currentFrame().pixel(size.width() / 2, size.height() / 2)) > 200;
        },
        8000);
}

} // namespace

TEST(PreviewScaled, PicturesAreRenderedInDevicePixels) {
    zv::preview::registerEngineViewFactory();
    zvtest::TempDir dir;
    const std::string image = dir.file("red.png");
    ASSERT_TRUE(zvtest::makeColorImage(image, "0xE00000", 320, 180));
    {
        pvtest::PictureWindow w;
        ASSERT_DOUBLE_EQ(w.content->devicePixelRatioF(), 2.0) << "QT_SCALE_FACTOR=2 not in effect";
        w.content->createTrackVirualVideo();
        auto m = VEMediaHelper::getLocalMediaInfo(QString::fromStdString(image));
        ASSERT_TRUE(m);
        w.content->addMaterialToPreviewVirualVideo(m);
        QWidget* host = w.content->previewVideoView();
        ASSERT_EQ(host->size(), QSize(640, 360));
        auto* view = engineViewIn(host);
        ASSERT_TRUE(view);
        EXPECT_TRUE(waitForPictureOfSize(host, QSize(1280, 720)))
            << "shown " << view->currentFrame().width() << "x" << view->currentFrame().height();
        // The picture is shown unscaled: a grab in device pixels has the engine's colour.
        const QImage grabbed = host->grab().toImage();
        EXPECT_EQ(grabbed.size(), QSize(1280, 720));
        EXPECT_NEAR(qRed(grabbed.pixel(640, 360)), 224, 24);

        // A resize follows in device pixels too.
        w.window.resize(480, 270);
        w.content->resize(480, 270);
        EXPECT_TRUE(waitForPictureOfSize(host, QSize(960, 540)))
            << "shown " << view->currentFrame().width() << "x" << view->currentFrame().height();
        w.content->deletePreviewVirualVideo();
    }
    auto& vv = VEMediaManager::shareVirualVideo();
    vv.removeAllScene();
    vv.virtualVideoDestory();
}
