#include "shell/ZVSingleInstance.h"

#include "platform/Paths.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

namespace {
// A hand-over is one line per path, then an empty line; anything longer is not ours.
constexpr qint64 kMaxMessage = 1 << 20;
} // namespace

ZVSingleInstance::ZVSingleInstance(const QString& key, QObject* parent)
    : QObject(parent), name_(serverName(key)) {}

ZVSingleInstance::~ZVSingleInstance() = default;

QString ZVSingleInstance::serverName(const QString& key) {
    const QByteArray scope = (zv::Paths::configRoot() + QLatin1Char('\n') + key).toUtf8();
    return QStringLiteral("zvedit-%1-%2")
        .arg(getuid())
        .arg(QString::fromLatin1(QCryptographicHash::hash(scope, QCryptographicHash::Md5).toHex().left(12)));
}

bool ZVSingleInstance::handOver(const QStringList& files, int timeoutMs) const {
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (!socket.waitForConnected(timeoutMs)) {
        return false;
    }
    QByteArray message;
    for (const QString& file : files) {
        message += QFileInfo(file).absoluteFilePath().toUtf8() + '\n';
    }
    message += '\n';
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs)) {
        return false;
    }
    // The editor answers once it has the message, so this process does not end before it is read.
    socket.waitForReadyRead(timeoutMs);
    socket.disconnectFromServer();
    return true;
}

bool ZVSingleInstance::listen(std::function<void(const QStringList&)> receiver) {
    receiver_ = std::move(receiver);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(name_)) {
        // A socket left by a killed editor: nobody answered handOver, so it is stale.
        QLocalServer::removeServer(name_);
        if (!server_->listen(name_)) {
            return false;
        }
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->bytesAvailable() > kMaxMessage) {
                    socket->abort();
                    return;
                }
                const QByteArray data = socket->peek(socket->bytesAvailable());
                if (!data.endsWith("\n\n") && data != "\n") {
                    return; // not whole yet
                }
                socket->readAll();
                QStringList files;
                for (const QByteArray& line : data.split('\n')) {
                    if (!line.isEmpty()) {
                        files << QString::fromUtf8(line);
                    }
                }
                socket->write("ok\n");
                socket->flush();
                // Handed on in a turn of its own once this handler has answered, so that the open
                // is the turn's named work rather than the socket's.
                QMetaObject::invokeMethod(this, [this, files] { deliver(files); }, Qt::QueuedConnection);
            });
        }
    });
    return true;
}

void ZVSingleInstance::deliver(const QStringList& files) {
    pending_.push_back(files);
    if (delivering_) {
        // An open waits for its file in a nested loop, where another hand-over can arrive: it is
        // opened after the first, never inside it.
        return;
    }
    delivering_ = true;
    while (!pending_.empty()) {
        const QStringList next = pending_.front();
        pending_.erase(pending_.begin());
        if (receiver_) {
            receiver_(next);
        }
    }
    delivering_ = false;
}
