// The web client against the real material server, started on a free loopback port: the reply
// envelope, the endpoints, downloads that report failure, and the server the editor starts itself.
#include "data/ZVLanguageManager.h"
#include "library/MaterialServerLauncher.h"
#include "library/NetManager.h"
#include "platform/UserDefaults.h"
#include "support/test_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Records what a request reports. Successes and failures are counted apart, so a test can tell a
// wrong handler from a repeated one. The handlers capture `this`, so the object must stay in place
// until the request has answered.
struct Outcome {
    int successes = 0;
    int failures = 0;
    zv::json::Json reply;
    qint64 code = 0;
    QString message;
    NetManager::Success success() {
        return [this](const zv::json::Json& r) {
            ++successes;
            reply = r;
        };
    }
    NetManager::Failure failure() {
        return [this](qint64 c, const QString& m) {
            ++failures;
            code = c;
            message = m;
        };
    }
    // Runs the event loop, which the replies need, until the first answer or for ten seconds. It
    // returns at that first answer, so a test that must rule out a second one has to wait longer.
    bool waitForOne() { return QTest::qWaitFor([this] { return successes + failures > 0; }, 10000); }
};

// The same for downloads, which have one completion for both results. The path is kept on failure
// too, and `calls` shows whether the completion came more than once.
struct Download {
    bool done = false;
    bool ok = false;
    QString path;
    int calls = 0;
    NetManager::Completion completion() {
        return [this](const QString& p, bool success) {
            ++calls;
            done = true;
            ok = success;
            path = p;
        };
    }
    // Waits for the completion and not for success: true means only that the download ended, so
    // `ok` has to be checked separately.
    bool wait() { return QTest::qWaitFor([this] { return done; }, 10000); }
};

class WebClient : public ::testing::Test {
protected:
    // Every test gets its own server process. A failed assertion here makes gtest skip the test
    // body, but TearDown still runs.
    void SetUp() override {
        address = MaterialServerLauncher::startServer(ZV_TEST_SERVER_BINARY, ZV_TEST_SERVER_ROOT, server);
        ASSERT_TRUE(address.startsWith("http://127.0.0.1:")) << address.toStdString();
        // With this address stored, MainAPI requests go to the fixture's server; without one, they
        // would start the shipped server.
        zv::UserDefaults::standardUserDefaults().setString(address, MainAPI::MaterialServerAddressKey);
    }
    void TearDown() override {
        zv::UserDefaults::standardUserDefaults().removeObjectForKey(MainAPI::MaterialServerAddressKey);
        server.reset(); // ends the process
    }
    std::unique_ptr<QProcess> server;
    QString address;
};

} // namespace

// Numbers and numeric text count alike. A code that is missing, null or not numeric reads as 0,
// the same value that a good reply carries.
TEST(WebClientEnvelope, CodeIsANumberOrNumericText) {
    struct Case {
        const char* json;
        qint64 code;
    };
    const Case cases[] = {{R"({"code": 0})", 0},   {R"({"code": "0"})", 0},  {R"({"msg": "no code"})", 0},
                          {R"({"code": 200, "msg": "x"})", 200}, {R"({"code": "17"})", 17},
                          {R"({"code": "abc"})", 0}, {R"({"code": null})", 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(NetManager::envelopeCode(zv::json::Json::parse(c.json)), c.code) << c.json;
    }
}

// The name is folder, item key and the extension of the URL's path. The query is cut off first, so
// "song.mp3?sign=1.zip" gives mp3 and not zip. A path without an extension leaves a bare trailing
// dot, and "zipper" shows that "zip" inside a name does not decide the type.
TEST(WebClientEnvelope, DownloadNaming) {
    EXPECT_EQ(NetManager::downloadDestination("http://h/a/b.mp3?x=1", "F", "42"), "F/42.mp3");
    EXPECT_EQ(NetManager::downloadDestination("http://h/song.mp3?sign=1.zip", "F", "42"), "F/42.mp3");
    EXPECT_EQ(NetManager::downloadDestination("http://h/a/b", "F", "42"), "F/42.");
    EXPECT_EQ(NetManager::downloadDestination("http://h/pkg/zipper.mp3", "F", "zipper"), "F/zipper.mp3");
}

TEST_F(WebClient, CataloguesAnswerWithTheEnvelope) {
    Outcome categories;
    MainAPI::musicClassifyRequest({{"type", "cloud_music"}}, categories.success(), categories.failure());
    ASSERT_TRUE(categories.waitForOne());
    ASSERT_EQ(categories.successes, 1);
    EXPECT_EQ(NetManager::envelopeCode(categories.reply), 0);
    const zv::json::Json* data = zv::json::getArray(categories.reply, "data");
    ASSERT_TRUE(data);
    ASSERT_EQ(data->size(), 2u);
    // The next request uses this id, so the test follows the catalogue as served instead of
    // assuming an id.
    const QString firstId = zv::json::getString((*data)[0], "id");

    Outcome items;
    MainAPI::musicContentRequest({{"type", "audio"}, {"category", firstId}}, items.success(), items.failure());
    ASSERT_TRUE(items.waitForOne());
    ASSERT_EQ(items.successes, 1);
    const zv::json::Json* list = zv::json::getArray(items.reply, "data");
    ASSERT_TRUE(list && !list->empty());
    const QString file = zv::json::getString((*list)[0], "file");
    // The server listens on a free port, so file addresses must be built from where it runs and
    // cannot be fixed in the catalogue.
    EXPECT_TRUE(file.startsWith(address + "/files/audio/")) << file.toStdString();

    // A failure the server reports reaches the failure handler with its code and message, once.
    Outcome refused;
    MainAPI::musicContentRequest({{"type", "../cloud_music"}, {"category", "1"}}, refused.success(), refused.failure());
    ASSERT_TRUE(refused.waitForOne());
    // waitForOne() has returned at the first answer; the extra time would let a second call show
    // up in the counts below.
    QTest::qWait(50);
    EXPECT_EQ(refused.successes, 0);
    EXPECT_EQ(refused.failures, 1);
    // A code reported by the server itself is passed on as it is, here 1, while transport failures
    // have negative codes, so callers can tell the two apart by sign.
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(refused.message, "unknown type");

    Outcome music;
    MainAPI::ttsBackgroundMusic({{"client", "mac"}, {"source", "385"}, {"device_id", MainAPI::deviceId()}},
                                music.success(), music.failure());
    ASSERT_TRUE(music.waitForOne());
    ASSERT_EQ(music.successes, 1);
    // Here "data" is an object keyed by text and not an array, so it is read with getObject and
    // each group holds its own "list".
    const zv::json::Json* bg = zv::json::getObject(music.reply, "data");
    ASSERT_TRUE(bg && bg->contains("1"));
    EXPECT_FALSE((*bg)["1"]["list"].empty());
}

TEST_F(WebClient, OtherMethodsSendNothingAndTransportFailuresAreNegative) {
    Outcome none;
    // For a method that is neither GET nor POST no handler is called at all, not even the failure
    // one, so a caller must not wait for an answer.
    NetManager::httpWithMethod(2, address + "/api/v1/typedata", {{"type", "audio"}}, none.success(), none.failure());
    // A fixed wait, because there is no event to wait for when nothing should happen.
    QTest::qWait(300);
    EXPECT_EQ(none.successes + none.failures, 0);

    Outcome get;
    NetManager::httpWithMethod(NetManager::GET, address + "/api/v1/typedata", {{"type", "audio"}}, get.success(),
                               get.failure());
    ASSERT_TRUE(get.waitForOne());
    EXPECT_EQ(get.successes, 1) << "parameters go in the query of a GET";

    Outcome missing;
    // The server is up but has no such endpoint, so this failure comes from the HTTP reply and not
    // from an envelope; it still gets a negative code.
    NetManager::httpWithMethod(NetManager::POST, address + "/no/such/endpoint", {}, missing.success(),
                               missing.failure());
    ASSERT_TRUE(missing.waitForOne());
    EXPECT_EQ(missing.failures, 1);
    EXPECT_LT(missing.code, 0);
}

TEST_F(WebClient, DownloadsReportSuccessOnlyForACompleteFile) {
    zvtest::TempDir dir;
    const QString folder = QString::fromStdString(dir.path());
    // The file the server reads, used to compare sizes and so catch a download that was cut short.
    const QString source = QString(ZV_TEST_SERVER_ROOT) + "/files/cloud_music/calm_morning.mp3";

    Download good;
    NetManager::downWithUrl(address + "/files/cloud_music/calm_morning.mp3?sign=1", folder, "42", nullptr,
                            good.completion());
    ASSERT_TRUE(good.wait());
    EXPECT_TRUE(good.ok);
    // The name comes from the key "42" and the extension from the URL, with "?sign=1" left out.
    EXPECT_EQ(good.path, folder + "/42.mp3");
    EXPECT_EQ(QFileInfo(good.path).size(), QFileInfo(source).size());

    // An error page is never kept under the item's name, and an older file there survives.
    QFile old(folder + "/old.mp3");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("previous");
    old.close();
    Download notFound;
    NetManager::downWithUrl(address + "/files/cloud_music/missing.mp3", folder, "old", nullptr,
                            notFound.completion());
    ASSERT_TRUE(notFound.wait());
    EXPECT_FALSE(notFound.ok);
    // The intended destination is reported even though nothing was stored there.
    EXPECT_EQ(notFound.path, folder + "/old.mp3");
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "previous");
    old.close();

    Download fresh;
    NetManager::downWithUrl(address + "/files/audio/nothing_here.mp3", folder, "fresh", nullptr, fresh.completion());
    ASSERT_TRUE(fresh.wait());
    EXPECT_FALSE(fresh.ok);
    EXPECT_FALSE(QFileInfo::exists(folder + "/fresh.mp3"));

    // Paths that climb out of the served folder are refused.
    Download climb;
    // "%2f" is an encoded slash, so the last part decodes to "../bgmusic.json", one level above
    // the served files. Encoded, it is not a plain ".." step that could be resolved before the
    // server sees it.
    NetManager::downWithUrl(address + "/files/..%2fbgmusic.json", folder, "climb", nullptr, climb.completion());
    ASSERT_TRUE(climb.wait());
    EXPECT_FALSE(climb.ok);

    Download noFolder;
    // The destination folder does not exist and is not created for the download; the completion
    // still arrives, with the path that was meant.
    NetManager::downWithUrl(address + "/files/audio/ding.mp3", folder + "/absent", "x", nullptr,
                            noFolder.completion());
    ASSERT_TRUE(noFolder.wait()) << "the completion always comes";
    EXPECT_FALSE(noFolder.ok);
    EXPECT_EQ(noFolder.path, folder + "/absent/x.mp3");

    // Nothing but finished files is left in the folder.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), (QStringList{"42.mp3", "old.mp3"}));
    // Each of the five was waited for and so has at least one call; a sum of 5 therefore means
    // exactly one each.
    EXPECT_EQ(good.calls + notFound.calls + fresh.calls + climb.calls + noFolder.calls, 5);
}

TEST(WebClientServer, StartsTheShippedServerWhenNoAddressIsSet) {
    // An address left in the defaults would be used as it is, and no server would be started.
    zv::UserDefaults::standardUserDefaults().removeObjectForKey(MainAPI::MaterialServerAddressKey);
    const QString address = MainAPI::materialServerAddress();
    ASSERT_TRUE(address.startsWith("http://127.0.0.1:")) << address.toStdString();
    EXPECT_EQ(MainAPI::materialServerAddress(), address) << "one server per run";
    Outcome categories;
    MainAPI::musicClassifyRequest({{"type", "audio"}}, categories.success(), categories.failure());
    ASSERT_TRUE(categories.waitForOne());
    EXPECT_EQ(categories.successes, 1);
    MaterialServerLauncher::shared().stop();

    Outcome afterStop;
    // The old address is passed directly, so nothing looks the server up and starts it again, as
    // the MainAPI request further down does.
    NetManager::httpWithMethod(NetManager::POST, address + "/api/v1/typedata", {{"type", "audio"}},
                               afterStop.success(), afterStop.failure());
    ASSERT_TRUE(afterStop.waitForOne());
    EXPECT_EQ(afterStop.failures, 1) << "the server stopped with its owner";

    // A catalogue request while the server is down starts it on a background thread: the call
    // returns before the server runs, and the answer comes once it listens.
    Outcome restarted;
    MainAPI::musicClassifyRequest({{"type", "audio"}}, restarted.success(), restarted.failure());
    // Checked straight after the call: if the request waited for the server to start, it would
    // already be running here.
    EXPECT_FALSE(MaterialServerLauncher::shared().isRunning());
    ASSERT_TRUE(restarted.waitForOne());
    EXPECT_EQ(restarted.successes, 1);
    EXPECT_TRUE(MaterialServerLauncher::shared().isRunning());
    // The launcher is shared by the whole process, so its server is stopped here and not left to
    // later tests.
    MaterialServerLauncher::shared().stop();
}

TEST(WebClientServer, DeviceIdIsRandomPerInstallationInHardwareAddressForm) {
    const QString id = MainAPI::deviceId();
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{2}(:[0-9a-f]{2}){5}$").match(id).hasMatch()) << id.toStdString();
    // Random, but not drawn anew for each call: a second call has to give the same id.
    EXPECT_EQ(MainAPI::deviceId(), id);
    // The two lowest bits of the first byte are compared: bit 0 must be clear (unicast) and bit 1
    // set (locally administered). 0xa6 passes, since 0xa6 & 0x03 is 2; 0xa4 gives 0 and 0xa7 gives
    // 3, so both fail.
    EXPECT_EQ(id.left(2).toInt(nullptr, 16) & 0x03, 0x02) << "locally administered, unicast";
}

TEST(WebClientServer, AcceptLanguageIsFixedWhenTheClientIsMade) {
    ZVLanguageManager::sharedManager().setCurrentLanguageString(QStringLiteral("zh-Hans"));
    // Compared only with itself later and not with a given text, because an earlier request in the
    // same process may already have fixed the value under another language.
    const QByteArray first = NetManager::acceptLanguage();
    ZVLanguageManager::sharedManager().setCurrentLanguageString(QStringLiteral("en"));
    EXPECT_EQ(NetManager::acceptLanguage(), first);
}
