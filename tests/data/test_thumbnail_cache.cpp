#include "data/ZVThumbnailCache.h"
#include "fixtures/media_fixtures.h"
#include "support/test_paths.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace {

constexpr double kFps = 25;
constexpr int kStep = 8; // frame n is grey (n * 8) % 256

int64_t micros(double seconds) {
    return int64_t(seconds * 1e6);
}

// The grey a picture shows of frame luma (n * 8) % 256, a video-range level.
int expectedGrey(double seconds) {
    const int luma = (int(seconds * kFps + 1e-6) * kStep) % 256; // the frame that has begun by then
    return std::clamp((luma - 16) * 255 / 219, 0, 255);
}

} // namespace

// A screen of cells asks for many pictures of one file at once. Served as they arrived, each ask
// earlier than the last sent the decoder back to the key frame and through every frame again (a
// long-GOP source took seconds); served in time order the decoder goes through the file once.
TEST(ThumbnailCache, WaitingAsksForOneFileAreServedInTimeOrder) {
    zvtest::TempDir dir;
    zvtest::IndexedSpec spec;
    spec.frames = 500; // 20 s with one key frame: a picture at its end decodes the whole file
    spec.gop = 500;
    spec.bframes = 0;
    spec.step = kStep;
    const std::string path = dir.file("long-gop.mp4");
    ASSERT_TRUE(zvtest::makeIndexedVideo(path, spec));
    const QString file = QString::fromStdString(path);
    const QSize size(64, 48);

    ZVThumbnailCache cache;
    std::vector<double> asked = {19.5};
    // Later asks come while the first decodes, latest time first.
    for (double t = 16.0; t > 0; t -= 2.0) {
        asked.push_back(t);
    }
    std::vector<QImage> pictures(asked.size());
    std::vector<std::thread> askers;
    for (size_t i = 0; i < asked.size(); ++i) {
        askers.emplace_back([&, i] { pictures[i] = cache.frame(file, micros(asked[i]), size); });
        std::this_thread::sleep_for(std::chrono::milliseconds(i == 0 ? 20 : 3));
    }
    for (std::thread& t : askers) {
        t.join();
    }

    EXPECT_EQ(cache.decodes(), qint64(asked.size()));
    // After the first, the earliest waiting ask goes back once; every other one lies ahead.
    EXPECT_LE(cache.backwardReads(), 1) << "asks were served out of time order";
    for (size_t i = 0; i < asked.size(); ++i) {
        ASSERT_FALSE(pictures[i].isNull()) << "no picture at " << asked[i] << " s";
        const int grey = qGray(pictures[i].pixel(size.width() / 2, size.height() / 2));
        EXPECT_NEAR(grey, expectedGrey(asked[i]), 3) << "the picture at " << asked[i] << " s is another frame's";
    }
}
