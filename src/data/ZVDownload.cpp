#include "data/ZVDownload.h"

#include "platform/Paths.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace ZVDownload {

QString downloadFile(const QString& address, const QString& folder, const QString& fileName,
                     const std::function<bool()>& isCancelled, int stallTimeoutMs, bool* ok) {
    if (ok) {
        *ok = false;
    }
    const QUrl url(address);
    const QString extension = QFileInfo(url.path()).suffix();
    const QString destination =
        folder + QLatin1Char('/') + fileName + (extension.isEmpty() ? QString() : QLatin1Char('.') + extension);
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        return destination;
    }

    // Runs its own event loop: the calling queue blocks, as the reader expects, but stays cancellable.
    // The loop comes first so that a worker thread has its event dispatcher before any network object.
    QEventLoop loop;
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setTransferTimeout(stallTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = manager.get(request);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer poll;
    poll.setInterval(100);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (isCancelled && isCancelled()) {
            reply->abort();
        }
    });
    poll.start();
    if (!reply->isFinished()) {
        loop.exec();
    }
    poll.stop();
    const bool success = reply->error() == QNetworkReply::NoError;
    const QByteArray data = success ? reply->readAll() : QByteArray();
    reply->deleteLater();
    if (success && zv::writeFileAtomically(destination, data)) {
        if (ok) {
            *ok = true;
        }
    }
    return destination;
}

} // namespace ZVDownload
