#include "data/ZVDownload.h"

#include "data/ZVLanguageManager.h"
#include "platform/Dispatch.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <cerrno>

namespace ZVDownload {

namespace {

// Bytes taken from the socket per read: memory stays bounded whatever the body's size.
constexpr qint64 kChunkBytes = 1024 * 1024;
constexpr int kPollMs = 100;
constexpr int kWorkers = 4;

std::atomic<bool> shuttingDown{false};

QMutex resolverMutex;
ServerPathResolver& serverPathResolver() {
    static ServerPathResolver resolver;
    return resolver;
}

// Downloads block their thread for as long as the transfer lasts: they get threads of their
// own, so a slow server never starves the global pool.
QThreadPool* workers() {
    static QMutex mutex;
    static QThreadPool* pool = nullptr;
    QMutexLocker lock(&mutex);
    if (!pool) {
        pool = new QThreadPool;
        pool->setMaxThreadCount(kWorkers);
        // Transfers still running when the application goes end at their next poll.
        qAddPostRoutine([] {
            shuttingDown = true;
            QThreadPool* gone = nullptr;
            {
                QMutexLocker l(&mutex);
                std::swap(gone, pool);
            }
            delete gone; // waits for the workers
        });
    }
    return pool;
}

bool statusOk(const QNetworkReply* reply) {
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return status >= 200 && status < 300;
}

// Runs one request on the calling thread's own loop and hands the body of a 2xx reply to `sink`
// as it arrives (false from the sink: WriteFailed). Bounded: at most options.maxBytes, announced
// or counted; a complete body as long as its Content-Length says.
Error transferOnce(QNetworkRequest request, const QByteArray* postBody, const Options& options,
                   const std::function<bool(const QByteArray&)>& sink, QString* contentType) {
    // The loop comes first so that a worker thread has its event dispatcher before any network object.
    QEventLoop loop;
    QNetworkAccessManager manager;
    request.setTransferTimeout(options.stallTimeoutMs);
    // A compressed body is inflated by Qt past the read buffer's limit (memory grew without bound,
    // then delivery stopped); media and catalogues gain little from compression.
    request.setRawHeader("Accept-Encoding", "identity");
    QNetworkReply* reply = postBody ? manager.post(request, *postBody) : manager.get(request);
    // Qt reads the socket only as far as this ahead of us: memory stays bounded however fast
    // the server sends. Qt's HTTP thread learns the limit only from a change made after the
    // request has started, and a request with a body starts on the next turn of this loop, after
    // this call: set it again behind that start, so that it arrives before the first byte of the reply.
    reply->setReadBufferSize(kChunkBytes);
    QMetaObject::invokeMethod(
        reply, [reply] { reply->setReadBufferSize(kChunkBytes); }, Qt::QueuedConnection);

    Error error = Error::None;
    qint64 received = 0;
    qint64 expected = -1;
    const auto fail = [&](Error e) {
        if (error == Error::None) {
            error = e;
        }
        reply->abort();
    };
    const auto drain = [&] {
        while (error == Error::None && reply->bytesAvailable() > 0) {
            const QByteArray chunk = reply->read(kChunkBytes);
            received += chunk.size();
            if (received > options.maxBytes) {
                fail(Error::TooLarge);
            } else if (!sink(chunk)) {
                fail(Error::WriteFailed);
            }
        }
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&] {
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid() && !statusOk(reply) &&
            reply->attribute(QNetworkRequest::RedirectionTargetAttribute).isNull()) {
            fail(Error::HttpStatus); // an error page is never read, however long
            return;
        }
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid()) {
            expected = length.toLongLong();
            if (expected > options.maxBytes) {
                fail(Error::TooLarge);
            }
        }
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        drain();
        if (error == Error::None && options.progress) {
            options.progress(received, expected);
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer poll;
    poll.setInterval(kPollMs);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (shuttingDown || (options.isCancelled && options.isCancelled())) {
            fail(Error::Cancelled);
        }
    });
    poll.start();
    if (!reply->isFinished()) {
        loop.exec();
    }
    poll.stop();

    if (error == Error::None) {
        if (reply->error() != QNetworkReply::NoError) {
            error = statusOk(reply) || !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()
                        ? Error::Network
                        : Error::HttpStatus;
        } else if (!statusOk(reply)) {
            error = Error::HttpStatus;
        } else {
            drain();
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            if (error == Error::None && length.isValid() && length.toLongLong() != received) {
                error = Error::Incomplete;
            }
        }
    }
    if (contentType) {
        *contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString();
    }
    delete reply;
    return error;
}

Error transfer(const QNetworkRequest& request, const QByteArray* postBody, const Options& options,
               const std::function<bool(const QByteArray&)>& sink, QString* contentType = nullptr) {
    const Error error = transferOnce(request, postBody, options, sink, contentType);
    // The network objects post their own clean-up to this worker thread, whose loop does not run
    // again after the transfer: run it now, or every transfer leaves it behind.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return error;
}

} // namespace

QString destination(const QString& address, const QString& folder, const QString& fileName) {
    const QString beforeQuery = address.section(QLatin1Char('?'), 0, 0);
    const QString last = QUrl(beforeQuery).path().section(QLatin1Char('/'), -1);
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    QString extension = dot < 0 ? QString() : last.mid(dot + 1);
    // The extension comes from the server: only a plain one may end up in a file name.
    static const QRegularExpression kPlain(QStringLiteral("^[A-Za-z0-9]{0,16}$"));
    if (!kPlain.match(extension).hasMatch()) {
        extension.clear();
    }
    return QStringLiteral("%1/%2.%3").arg(folder, fileName, extension);
}

void setServerPathResolver(ServerPathResolver resolver) {
    QMutexLocker lock(&resolverMutex);
    serverPathResolver() = std::move(resolver);
}

QString addressOnServer(const QString& address) {
    if (!address.startsWith(QLatin1Char('/')) || address.startsWith(QLatin1String("//"))) {
        return address;
    }
    ServerPathResolver resolver;
    {
        QMutexLocker lock(&resolverMutex);
        resolver = serverPathResolver();
    }
    if (resolver) {
        return resolver(address);
    }
    QString origin =
        zv::UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("MaterialServerAddress")).trimmed();
    while (origin.endsWith(QLatin1Char('/'))) {
        origin.chop(1);
    }
    return origin.isEmpty() ? address : origin + address;
}

Result fetch(const QString& stored, const QString& folder, const QString& fileName, const Options& options) {
    Result result;
    result.path = destination(stored, folder, fileName);
    const QString address = addressOnServer(stored);
    const QUrl url(address);
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        result.error = Error::BadAddress;
        return result;
    }
    // The file lands in `folder` and nowhere else, whatever the name says.
    const bool plainName = !fileName.isEmpty() && !fileName.contains(QLatin1Char('/')) &&
                           fileName != QLatin1String(".") && fileName != QLatin1String("..");
    if (!plainName || !QFileInfo(folder).isDir()) {
        result.error = Error::NoFolder;
        return result;
    }

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // Through the one atomic write: a full disk fails the download, and only a whole file is put in place.
    int code = 0;
    bool transferred = false;
    const bool written = zv::writeFileAtomically(
        result.path,
        [&](const zv::PieceWriter& write) {
            transferred = true;
            result.error = transfer(request, nullptr, options, [&write](const QByteArray& chunk) {
                return write(chunk.constData(), chunk.size());
            });
            return result.error == Error::None;
        },
        true, nullptr, &code);
    // Not transferred: the temporary file could not even be made.
    if (!written && (!transferred || result.error == Error::None)) {
        result.error = code == ENOENT ? Error::NoFolder : Error::WriteFailed;
    }
    return result;
}

void fetchAsync(const QString& address, const QString& folder, const QString& fileName, const Options& options,
                std::function<void(const Result&)> completion) {
    auto finish = [completion](const Result& r) {
        if (completion) {
            zv::Dispatch::main([completion, r] { completion(r); });
        }
    };
    if (shuttingDown) {
        finish(Result{destination(address, folder, fileName), Error::Cancelled});
        return;
    }
    workers()->start(
        [address, folder, fileName, options, finish] { finish(fetch(address, folder, fileName, options)); });
}

void requestAsync(const QNetworkRequest& request, const QByteArray& postBody, bool post, const Options& options,
                  std::function<void(const Reply&)> completion) {
    auto finish = [completion](const Reply& r) {
        if (completion) {
            zv::Dispatch::main([completion, r] { completion(r); });
        }
    };
    if (shuttingDown) {
        finish(Reply{Error::Cancelled, {}, {}});
        return;
    }
    workers()->start([request, postBody, post, options, finish] {
        Reply reply;
        reply.error = transfer(
            request, post ? &postBody : nullptr, options,
            [&reply](const QByteArray& chunk) {
                reply.body += chunk;
                return true;
            },
            &reply.contentType);
        if (reply.error != Error::None) {
            reply.body.clear();
        }
        finish(reply);
    });
}

QString errorMessage(Error error) {
    switch (error) {
    case Error::None:
        return {};
    case Error::TooLarge:
        return localizedString(QStringLiteral("DownloadTooLarge"));
    case Error::NoFolder:
    case Error::WriteFailed:
        return localizedString(QStringLiteral("DownloadNotSaved"));
    case Error::HttpStatus:
    case Error::BadAddress:
        return localizedString(QStringLiteral("DownloadNotOnServer"));
    case Error::Incomplete:
    case Error::Network:
    case Error::Cancelled:
        break;
    }
    return localizedString(QStringLiteral("DownloadFailedRetry"));
}

QString downloadFile(const QString& address, const QString& folder, const QString& fileName,
                     const std::function<bool()>& isCancelled, int stallTimeoutMs, bool* ok) {
    Options options;
    options.isCancelled = isCancelled;
    options.stallTimeoutMs = stallTimeoutMs;
    const Result result = fetch(address, folder, fileName, options);
    if (ok) {
        *ok = result.ok();
    }
    return result.path;
}

} // namespace ZVDownload
