// The shipped material server's life and its answers: it lives as long as the editor, whichever
// thread started it, comes back when it dies, builds its addresses from where it listens, and
// refuses large request bodies.
#include "library/MaterialServerLauncher.h"
#include "library/NetManager.h"
#include "platform/UserDefaults.h"
#include "support/hang_bound.h"

#include <QProcess>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace {

// One raw HTTP/1.0 exchange, so that headers and bodies are exactly what the test says.
QByteArray exchange(const QString& address, const QByteArray& request) {
    const QUrl url(address);
    QTcpSocket socket;
    socket.connectToHost(url.host(), quint16(url.port()));
    if (!socket.waitForConnected(3000)) {
        return {};
    }
    socket.write(request);
    socket.waitForBytesWritten(3000);
    QByteArray reply;
    while (socket.waitForReadyRead(3000)) {
        reply += socket.readAll();
    }
    return reply + socket.readAll();
}

bool answers(const QString& address) {
    return exchange(address, "GET /api/v1/typedata?type=audio HTTP/1.0\r\n\r\n").startsWith("HTTP/1.1 200");
}

} // namespace

TEST(MaterialServer, OutlivesTheThreadThatStartedItAndComesBackWhenItDies) {
    zv::UserDefaults::standardUserDefaults().removeObjectForKey(MainAPI::MaterialServerAddressKey);
    MaterialServerLauncher& launcher = MaterialServerLauncher::shared();
    launcher.stop();

    // Started from a worker thread that ends at once, as a pool thread does when idle.
    QString address;
    std::unique_ptr<QThread> starter(QThread::create([&] { address = launcher.ensureStarted(); }));
    starter->start();
    ASSERT_TRUE(starter->wait(10000));
    starter.reset();
    ASSERT_TRUE(address.startsWith("http://127.0.0.1:")) << address.toStdString();
    QTest::qWait(700);
    EXPECT_TRUE(answers(address)) << "the server ended with the thread that started it";
    EXPECT_TRUE(launcher.isRunning());

    // Killed behind the editor's back: the launcher sees it at once, without its event loop,
    // and the next request brings a server back.
    const qint64 pid = launcher.processId();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !launcher.isRunning(); }, zvtest::kHangMs));
    const QString again = MainAPI::materialServerAddress();
    ASSERT_FALSE(again.isEmpty());
    EXPECT_NE(launcher.processId(), pid);
    EXPECT_TRUE(answers(again));
    // Catalogue caches of an earlier run name the shipped server's old port: they are read as
    // addresses on the server running now; other servers' addresses stay as they are.
    EXPECT_EQ(MainAPI::addressOnServer("http://127.0.0.1:1/files/audio/a.mp3"), again + "/files/audio/a.mp3");
    EXPECT_EQ(MainAPI::addressOnServer("/files/audio/a.mp3"), again + "/files/audio/a.mp3");
    EXPECT_EQ(MainAPI::addressOnServer("https://cdn.example.net/files/a.mp3"), "https://cdn.example.net/files/a.mp3");
    launcher.stop();
}

TEST(MaterialServer, AddressesComeFromItsOwnAddressAndBodiesAreCapped) {
    std::unique_ptr<QProcess> server;
    const QString address = MaterialServerLauncher::startServer(ZV_TEST_SERVER_BINARY, ZV_TEST_SERVER_ROOT, server);
    ASSERT_FALSE(address.isEmpty());

    // A request that claims another host gets addresses of this server all the same.
    const QByteArray reply =
        exchange(address, "GET /v1/voice/bgmusic HTTP/1.0\r\nHost: files.example.net:8080\r\n\r\n");
    ASSERT_TRUE(reply.startsWith("HTTP/1.1 200")) << reply.left(200).toStdString();
    EXPECT_FALSE(reply.contains("files.example.net"));
    EXPECT_TRUE(reply.contains((address + "/files/").toUtf8())) << reply.left(400).toStdString();

    // A form body of a megabyte is refused unread; a small one is served.
    const QByteArray big(1024 * 1024, 'a');
    const QByteArray post = "POST /api/v1/typedata HTTP/1.0\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                            "Content-Length: " +
                            QByteArray::number(big.size() + 11) + "\r\n\r\ntype=audio&" + big;
    EXPECT_TRUE(exchange(address, post).startsWith("HTTP/1.1 413")) << "an unbounded body";
    const QByteArray small = "POST /api/v1/typedata HTTP/1.0\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                             "Content-Length: 10\r\n\r\ntype=audio";
    EXPECT_TRUE(exchange(address, small).startsWith("HTTP/1.1 200"));
}
