#include "data/ZVThumbnailCache.h"
#include "fixtures/media_fixtures.h"
#include "platform/Dispatch.h"
#include "rdve_diag.h"
#include "support/hang_bound.h"
#include "support/test_paths.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <mutex>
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

// Polls `done` until it holds or 30 s pass.
bool waitUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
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

// Opening a project asks for a screen of thumbnails at once. Each exact picture of a long-GOP
// source is decoded from its key frame on (hundreds of pictures); the quick picture, the key
// frame's, costs one. Every quick picture comes before any exact one; then the exact pictures come,
// those ranked first (in view) before the margin's, and each is the picture at its own time.
TEST(ThumbnailCache, KeyFramePicturesComeFirstThenTheExactOnesByRank) {
    zvtest::TempDir dir;
    zvtest::IndexedSpec spec;
    spec.frames = 500; // 20 s, key frames at 0 and 10 s
    spec.gop = 250;
    spec.bframes = 0;
    spec.step = kStep;
    const std::string path = dir.file("two-gops.mp4");
    ASSERT_TRUE(zvtest::makeIndexedVideo(path, spec));
    const QSize size(64, 48);

    struct Delivery {
        size_t ask;
        ZVThumbnailCache::Stage stage;
        QImage picture;
        int64_t decodedSoFar;
    };
    std::mutex mutex;
    std::vector<Delivery> deliveries;
    const struct Asked {
        double seconds;
        int rank;
        double keySeconds;
    } asked[] = {{19.5, 0, 10.0}, {5.0, 1, 0.0}, {12.0, 0, 10.0}, {18.0, 0, 10.0}, {3.0, 0, 0.0}};

    ZVThumbnailCache cache;
    cache.setHeld(true);
    const int64_t decodedBefore = rdVEDiagSnapshotPicturesDecoded();
    for (size_t i = 0; i < std::size(asked); ++i) {
        ZVThumbnailCache::Request ask;
        ask.path = QString::fromStdString(path);
        ask.timeUs = micros(asked[i].seconds);
        ask.size = size;
        ask.quickFirst = true;
        ask.rank = asked[i].rank;
        ask.deliver = [&, i](const QImage& picture, ZVThumbnailCache::Stage stage) {
            std::lock_guard lock(mutex);
            deliveries.push_back({i, stage, picture, rdVEDiagSnapshotPicturesDecoded() - decodedBefore});
        };
        cache.request(std::move(ask));
    }
    cache.setHeld(false);
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard lock(mutex);
        return deliveries.size() >= 2 * std::size(asked);
    })) << "not every picture came";

    std::lock_guard lock(mutex);
    ASSERT_EQ(deliveries.size(), 2 * std::size(asked));
    std::vector<size_t> exactOrder;
    for (size_t n = 0; n < deliveries.size(); ++n) {
        const Delivery& d = deliveries[n];
        const int grey = qGray(d.picture.pixel(size.width() / 2, size.height() / 2));
        if (n < std::size(asked)) {
            ASSERT_EQ(d.stage, ZVThumbnailCache::Stage::Quick) << "an exact picture came before a quick one";
            EXPECT_NEAR(grey, expectedGrey(asked[d.ask].keySeconds), 3) << "quick picture of " << asked[d.ask].seconds;
            // Two key frames for five asks: one picture each, not the run from a key frame.
            EXPECT_LE(d.decodedSoFar, 2) << "a quick picture decoded more than its key frame";
        } else {
            ASSERT_EQ(d.stage, ZVThumbnailCache::Stage::Exact);
            EXPECT_NEAR(grey, expectedGrey(asked[d.ask].seconds), 3) << "exact picture of " << asked[d.ask].seconds;
            exactOrder.push_back(d.ask);
        }
    }
    // In view first, forward through the file; the margin's last.
    EXPECT_EQ(exactOrder, (std::vector<size_t>{4, 2, 3, 0, 1}));
    EXPECT_EQ(cache.decodes(), qint64(std::size(asked)));
    // Pictures already made come at once, exact without a quick one.
    ZVThumbnailCache::Stage stage = ZVThumbnailCache::Stage::Failed;
    ZVThumbnailCache::Request again;
    again.path = QString::fromStdString(path);
    again.timeUs = micros(12.0);
    again.size = size;
    again.quickFirst = true;
    again.deliver = [&stage](const QImage&, ZVThumbnailCache::Stage s) { stage = s; };
    cache.request(std::move(again));
    EXPECT_EQ(stage, ZVThumbnailCache::Stage::Exact);
}

// Asks no longer wanted (the cell scrolled away, or went) are dropped before their decode, and an
// unreadable file fails without a picture.
TEST(ThumbnailCache, UnwantedAsksAreDroppedAndUnreadableFilesFail) {
    zvtest::TempDir dir;
    zvtest::IndexedSpec spec;
    spec.frames = 50;
    spec.bframes = 0;
    const std::string path = dir.file("short.mp4");
    ASSERT_TRUE(zvtest::makeIndexedVideo(path, spec));
    const std::string broken = dir.file("broken.mp4");
    { std::ofstream(broken) << "not a video"; }

    ZVThumbnailCache cache;
    cache.setHeld(true);
    std::atomic<bool> wanted{true};
    std::mutex mutex;
    std::vector<std::pair<int, ZVThumbnailCache::Stage>> got;
    const auto ask = [&](const std::string& file, int id, bool quick) {
        ZVThumbnailCache::Request r;
        r.path = QString::fromStdString(file);
        r.timeUs = micros(1.0);
        r.size = QSize(32, 24);
        r.quickFirst = quick;
        if (id == 0) {
            r.wanted = [&wanted] { return wanted.load(); };
        }
        r.deliver = [&, id](const QImage& picture, ZVThumbnailCache::Stage stage) {
            std::lock_guard lock(mutex);
            got.emplace_back(id, stage);
            EXPECT_EQ(picture.isNull(), stage == ZVThumbnailCache::Stage::Dropped ||
                                            stage == ZVThumbnailCache::Stage::Failed);
        };
        cache.request(std::move(r));
    };
    ask(path, 0, true);
    ask(broken, 1, true);
    wanted = false;
    const qint64 decodedBefore = rdVEDiagSnapshotPicturesDecoded();
    cache.setHeld(false);
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard lock(mutex);
        return got.size() == 2;
    }));
    std::lock_guard lock(mutex);
    EXPECT_EQ(rdVEDiagSnapshotPicturesDecoded(), decodedBefore);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::pair<int, ZVThumbnailCache::Stage>>{{0, ZVThumbnailCache::Stage::Dropped},
                                                                         {1, ZVThumbnailCache::Stage::Failed}}));
}

// A reader holds its file, a decoder and its pictures: an editor at rest after a screen of
// thumbnails held them for good (eight files' decoders, 30 MB of 1080p). Once no ask has come for
// the rest time they close, and the next ask opens the file again.
TEST(ThumbnailCache, ReadersCloseOnceNoAskCameForTheRestTime) {
    zvtest::TempDir dir;
    zvtest::IndexedSpec spec;
    spec.frames = 50;
    spec.step = kStep;
    const std::string path = dir.file("rest.mp4");
    ASSERT_TRUE(zvtest::makeIndexedVideo(path, spec));
    const QString file = QString::fromStdString(path);
    // Descriptors of this process open on the file.
    const auto opened = [&] {
        int n = 0;
        for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::Files | QDir::System)) {
            n += fd.symLinkTarget() == file ? 1 : 0;
        }
        return n;
    };

    ZVThumbnailCache cache;
    cache.setReaderRestMs(300);
    for (int round = 0; round < 2; ++round) {
        const double at = 0.5 + round; // not a picture kept from the round before
        const QImage picture = cache.frame(file, micros(at), QSize(32, 24));
        ASSERT_FALSE(picture.isNull()) << "round " << round;
        EXPECT_NEAR(qGray(picture.pixel(16, 12)), expectedGrey(at), 4) << "round " << round;
        EXPECT_EQ(cache.openReaders(), 1) << "round " << round;
        EXPECT_GE(opened(), 1) << "round " << round;
        EXPECT_TRUE(zv::Dispatch::runMainLoopUntil([&] { return cache.openReaders() == 0 && opened() == 0; }, zvtest::kHangMs))
            << "round " << round;
    }
}
