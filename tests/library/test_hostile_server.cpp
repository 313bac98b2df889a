// The library's client against a server that misbehaves: garbage, replies and downloads far
// larger than any catalogue, a body cut short, a server that stalls, names that climb out of the
// cache. Each ends with a clear message; memory stays bounded, the main thread keeps turning, and
// nothing is written outside the folder a download was meant for.
#include "data/MaterialItemModel.h"
#include "data/ZVDownload.h"
#include "data/ZVFileManager.h"
#include "data/ZVLanguageManager.h"
#include "library/NetManager.h"
#include "library/SourceMaterialItem.h"
#include "support/file_size_limit.h"
#include "support/hang_bound.h"
#include "support/test_paths.h"

#include <httplib.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

namespace {

constexpr size_t kHuge = 400ull * 1024 * 1024;

qint64 residentBytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
        }
    }
    return 0;
}

// The main thread's longest stretch of processor time between two turns of the main loop while it
// lives. Processor time, not the clock: on a loaded machine the thread may wait for a core without
// holding anything.
class TurnWatch {
public:
    TurnWatch() {
        last_ = threadCpuMs();
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = threadCpuMs();
            longest_ = std::max(longest_, now - last_);
            last_ = now;
        });
        timer_.start();
    }
    qint64 longestMs() const { return longest_; }

private:
    static qint64 threadCpuMs() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
    }
    QTimer timer_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

class Hostile : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ZVLanguageManager::sharedManager().setCurrentLanguageType(ZVLanguageTypeEnglish);
        server = std::make_unique<httplib::Server>();
        server->Post("/garbage", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string("\x01\xff{{{ not a catalogue", 22), "text/plain");
        });
        // Small, but nested far deeper than any catalogue: copying such a tree overflowed the stack.
        server->Post("/deep", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"code": 0, "data": )" + std::string(70000, '[') + std::string(70000, ']') + "}",
                            "application/json");
        });
        // Announced as 400 MB; sends as long as the client reads.
        server->Post("/huge", [](const httplib::Request&, httplib::Response& res) { huge(res, true); });
        server->Get("/files/huge.mp4", [](const httplib::Request&, httplib::Response& res) { huge(res, true); });
        // No length at all: only what the client counts can stop it.
        server->Post("/endless", [](const httplib::Request&, httplib::Response& res) { huge(res, false); });
        // The same without end in chunks, as a catalogue behind a proxy may answer a POST.
        server->Post("/endless-chunks", [](const httplib::Request&, httplib::Response& res) { noise(res); });
        server->Get("/files/endless.png", [](const httplib::Request&, httplib::Response& res) { noise(res); });
        server->Get("/files/endless.mp4", [](const httplib::Request&, httplib::Response& res) { huge(res, false); });
        server->Get("/files/chunked.mp4", [](const httplib::Request&, httplib::Response& res) { chunked(res); });
        server->Get("/files/short.mp3", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(1000, "audio/mpeg", [](size_t offset, size_t, httplib::DataSink& sink) {
                if (offset >= 500) {
                    return false; // the connection drops half way
                }
                const std::string half(500, 'x');
                return sink.write(half.data(), half.size());
            });
        });
        server->Get("/files/slow.mp3", [](const httplib::Request&, httplib::Response& res) {
            for (int i = 0; i < 800 && !stopping; ++i) { // up to 40 s
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            res.set_content("late", "audio/mpeg");
        });
        server->Get("/files/fine.mp3", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(3000, 'm'), "audio/mpeg");
        });
        const int port = server->bind_to_any_port("127.0.0.1");
        ASSERT_GT(port, 0);
        address = QStringLiteral("http://127.0.0.1:%1").arg(port);
        thread = std::thread([] { server->listen_after_bind(); });
    }
    static void TearDownTestSuite() {
        stopping = true;
        server->stop();
        thread.join();
        server.reset();
    }
    static void huge(httplib::Response& res, bool withLength) {
        const auto provider = [](size_t, httplib::DataSink& sink) {
            const std::string& block = incompressible();
            return !stopping && sink.write(block.data(), block.size());
        };
        if (withLength) {
            res.set_content_provider(kHuge, "application/json",
                                     [provider](size_t, size_t, httplib::DataSink& sink) { return provider(0, sink); });
        } else {
            res.set_content_provider("application/json", provider);
        }
    }

    // Incompressible chunks without end; `noiseEnded` counts the replies whose client went away.
    static void noise(httplib::Response& res) {
        res.set_chunked_content_provider(
            "application/octet-stream",
            [](size_t, httplib::DataSink& sink) {
                const std::string& block = incompressible();
                return !stopping && sink.write(block.data(), block.size());
            },
            [](bool) { ++noiseEnded; });
    }
    // Bytes that do not compress, so that what arrives is what was sent.
    static const std::string& incompressible() {
        static const std::string block = [] {
            std::string b(64 * 1024, '\0');
            uint32_t x = 2463534242u;
            for (char& c : b) {
                x ^= x << 13;
                x ^= x >> 17;
                x ^= x << 5;
                c = char(x & 0xff);
            }
            return b;
        }();
        return block;
    }

    // Compressible, and compressed when the client accepts it: only what arrives may count.
    static void chunked(httplib::Response& res) {
        res.set_chunked_content_provider("application/json", [](size_t, httplib::DataSink& sink) {
            static const std::string block(64 * 1024, 'q');
            return !stopping && sink.write(block.data(), block.size());
        });
    }

    static inline std::unique_ptr<httplib::Server> server;
    static inline std::thread thread;
    static inline QString address;
    static inline std::atomic<bool> stopping{false};
    static inline std::atomic<int> noiseEnded{0};
};

struct Outcome {
    int calls = 0;
    bool ok = false;
    QString message;
};

Outcome request(const QString& url) {
    Outcome o;
    NetManager::httpWithMethod(
        NetManager::POST, url, {{"type", "audio"}},
        [&o](const zv::json::Json&) {
            ++o.calls;
            o.ok = true;
        },
        [&o](qint64, const QString& message) {
            ++o.calls;
            o.message = message;
        });
    EXPECT_TRUE(QTest::qWaitFor([&o] { return o.calls > 0; }, zvtest::kHangMs)) << url.toStdString();
    return o;
}

struct Fetched {
    int calls = 0;
    ZVDownload::Result result;
};

Fetched download(const QString& url, const QString& folder, const QString& name, qint64 cap) {
    Fetched f;
    NetManager::downWithUrl(url, folder, name, nullptr, NetManager::ResultCompletion([&f](const ZVDownload::Result& r) {
                                ++f.calls;
                                f.result = r;
                            }),
                            cap);
    EXPECT_TRUE(QTest::qWaitFor([&f] { return f.calls > 0; }, zvtest::kHangMs)) << url.toStdString();
    return f;
}

QStringList filesUnder(const QString& root) {
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files << it.next();
    }
    return files;
}

} // namespace

// What the process may grow by while hostile replies run. A sanitizer build keeps freed memory in
// its quarantine (up to 256 MB), so there only that much more is allowed.
static qint64 growthLimit() {
    return (std::getenv("ZV_SANITIZER_RUN") ? 256ll + 64 : 64ll) * 1024 * 1024;
}

TEST_F(Hostile, CatalogueRepliesThatAreGarbageOrHugeFailWithAMessage) {
    request(address + "/garbage"); // the client is made once per process, before the watch
    const qint64 before = residentBytes();
    TurnWatch turns;
    struct Case {
        const char* path;
        const char* key;
    };
    for (const Case& c : {Case{"/garbage", "CatalogueUnreadable"}, Case{"/deep", "CatalogueUnreadable"},
                          Case{"/huge", "CatalogueTooLarge"},
                          Case{"/endless", "CatalogueTooLarge"}, Case{"/endless-chunks", "CatalogueTooLarge"}}) {
        const Outcome o = request(address + c.path);
        EXPECT_EQ(o.calls, 1) << c.path;
        EXPECT_FALSE(o.ok) << c.path;
        EXPECT_EQ(o.message, localizedString(c.key)) << c.path;
        EXPECT_NE(o.message, QString::fromLatin1(c.key)) << "the message is in the string table";
    }
    EXPECT_LT(residentBytes() - before, growthLimit());
    EXPECT_LT(turns.longestMs(), 100) << "the main thread held a reply";
}

TEST_F(Hostile, DownloadsThatAreHugeShortOrStalledLeaveNothing) {
    zvtest::TempDir dir;
    const QString root = QString::fromStdString(dir.path());
    const QString cache = root + "/cache";
    QDir().mkpath(cache);
    const qint64 before = residentBytes();
    TurnWatch turns;

    struct Case {
        const char* file;
        qint64 cap;
        ZVDownload::Error error;
    };
    const Case cases[] = {
        {"huge.mp4", ZVDownload::kMaxDownloadBytes, ZVDownload::Error::TooLarge},    // refused on its announced length
        {"endless.mp4", 8 * 1024 * 1024, ZVDownload::Error::TooLarge},               // refused at the cap
        {"short.mp3", ZVDownload::kMaxDownloadBytes, ZVDownload::Error::Incomplete}, // cut short
        {"missing.mp3", ZVDownload::kMaxDownloadBytes, ZVDownload::Error::HttpStatus},
    };
    for (const Case& c : cases) {
        const Fetched f = download(address + "/files/" + c.file, cache, "item", c.cap);
        EXPECT_EQ(f.calls, 1) << c.file;
        // A body cut short shows as a dropped connection or as missing bytes, as the transport sees it.
        const bool cutShort = c.error == ZVDownload::Error::Incomplete && f.result.error == ZVDownload::Error::Network;
        EXPECT_TRUE(f.result.error == c.error || cutShort) << c.file << " " << int(f.result.error);
        EXPECT_FALSE(ZVDownload::errorMessage(f.result.error).isEmpty());
    }
    EXPECT_TRUE(filesUnder(root).isEmpty()) << filesUnder(root).join(' ').toStdString();
    EXPECT_LT(residentBytes() - before, growthLimit());
    EXPECT_LT(turns.longestMs(), 100);

    // A stalled transfer ends after the stall time with a message, not never.
    ZVDownload::Options quick;
    quick.stallTimeoutMs = 400;
    ZVDownload::Result stalled;
    std::thread worker([&] { stalled = ZVDownload::fetch(address + "/files/slow.mp3", cache, "slow", quick); });
    worker.join();
    EXPECT_EQ(int(stalled.error), int(ZVDownload::Error::Network));
    EXPECT_EQ(ZVDownload::errorMessage(stalled.error), localizedString("DownloadFailedRetry"));
}

// A disk that is full (writes past a size fail) fails a small download, which leaves nothing at its
// name, not even an empty file.
TEST_F(Hostile, ADownloadOntoAFullDiskFailsAndLeavesNoFile) {
    zvtest::TempDir dir;
    const QString cache = QString::fromStdString(dir.path()) + "/cache";
    QDir().mkpath(cache);
    ZVDownload::Result result;
    {
        const zvtest::FileSizeLimit full(1000);
        std::thread worker([&] { result = ZVDownload::fetch(address + "/files/fine.mp3", cache, "fine", {}); });
        worker.join();
    }
    EXPECT_EQ(int(result.error), int(ZVDownload::Error::WriteFailed));
    EXPECT_TRUE(filesUnder(cache).isEmpty()) << filesUnder(cache).join(' ').toStdString();
    // With room, the same download is whole.
    std::thread worker([&] { result = ZVDownload::fetch(address + "/files/fine.mp3", cache, "fine", {}); });
    worker.join();
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(QFileInfo(result.path).size(), 3000);
}

TEST_F(Hostile, NamesNeverLeadOutOfTheFolder) {
    zvtest::TempDir dir;
    const QString root = QString::fromStdString(dir.path());
    const QString cache = root + "/a/cache";
    QDir().mkpath(cache);
    // Names and address paths that would climb out: the file lands in the folder or nowhere.
    for (const QString& name : {QStringLiteral(".."), QStringLiteral("../escape"), QStringLiteral("/tmp/x")}) {
        const Fetched f = download(address + "/files/fine.mp3", cache, name, ZVDownload::kMaxDownloadBytes);
        EXPECT_FALSE(f.result.ok()) << name.toStdString();
    }
    const Fetched odd =
        download(address + "/files/fine.%2F..%2F..%2Fevil", cache, "item", ZVDownload::kMaxDownloadBytes);
    EXPECT_EQ(odd.result.path, cache + "/item.") << "an extension that is not plain is dropped";
    EXPECT_EQ(ZVDownload::destination("http://h/x/a.m/../../b", cache, "item"), cache + "/item.");
    const Fetched fine = download(address + "/files/fine.mp3", cache, "item", ZVDownload::kMaxDownloadBytes);
    EXPECT_TRUE(fine.result.ok());
    for (const QString& f : filesUnder(root)) {
        EXPECT_TRUE(f.startsWith(cache + "/")) << f.toStdString();
    }
    EXPECT_TRUE(QFileInfo(cache + "/item.mp3").size() == 3000);
}

TEST_F(Hostile, ATileThumbnailWithoutEndIsCutOffAtItsCap) {
    const int ended = noiseEnded;
    const qint64 before = residentBytes();
    SourceMaterialItem tile;
    auto remote = std::make_shared<MaterialItemModel>();
    remote->materialType = LibraryMaterialSticker;
    remote->categoryName = QStringLiteral("sticker");
    remote->name = QStringLiteral("endless_thumb");
    remote->update_time = QStringLiteral("1");
    remote->file_thumb = address + "/files/endless.png";
    tile.setItemModel(remote);
    TurnWatch turns; // from here the transfer runs while the main loop turns
    EXPECT_TRUE(QTest::qWaitFor([&] { return noiseEnded > ended; }, zvtest::kHangMs)) << "the client never let go";
    EXPECT_LT(residentBytes() - before, growthLimit());
    EXPECT_LT(turns.longestMs(), 100) << "the main thread held the reply";
    const QString kept = ZVFileManager::sharedManager().readMaterialItemImage(remote->itemKey(), remote->categoryName);
    EXPECT_FALSE(QFileInfo::exists(kept)) << "nothing of it is kept: " << kept.toStdString();
}
