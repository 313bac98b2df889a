#include "library/NetManager.h"

#include "data/ZVLanguageManager.h"
#include "library/MaterialServerLauncher.h"
#include "platform/Dispatch.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <memory>
#include <utility>

namespace {

constexpr int kRequestTimeoutMs = 15000;

const QStringList kAcceptedTypes = {"application/json", "text/html",       "text/json", "text/plain",
                                    "text/javascript",  "text/xml"};

QByteArray& fixedAcceptLanguage() {
    static QByteArray value;
    return value;
}

// Runs fn on the main thread's loop, later, never inline.
void onMain(std::function<void()> fn) {
    QTimer::singleShot(0, QCoreApplication::instance(), std::move(fn));
}

bool acceptedContentType(const QNetworkReply* reply) {
    const QString type = reply->header(QNetworkRequest::ContentTypeHeader).toString().section(';', 0, 0).trimmed();
    return type.isEmpty() || kAcceptedTypes.contains(type, Qt::CaseInsensitive) ||
           type.startsWith(QLatin1String("image/"), Qt::CaseInsensitive);
}

QUrlQuery formOf(const QVariantMap& parameters) {
    QUrlQuery query;
    for (auto it = parameters.begin(); it != parameters.end(); ++it) {
        query.addQueryItem(it.key(), QString::fromUtf8(QUrl::toPercentEncoding(it.value().toString())));
    }
    return query;
}

QMutex sessionMutex;
QNetworkAccessManager* sessionManager = nullptr;

} // namespace

QNetworkAccessManager& NetManager::session() {
    QMutexLocker lock(&sessionMutex);
    if (!sessionManager) {
        sessionManager = new QNetworkAccessManager;
        if (QCoreApplication::instance()) {
            if (sessionManager->thread() != QCoreApplication::instance()->thread()) {
                sessionManager->moveToThread(QCoreApplication::instance()->thread());
            }
            // Its HTTP thread still delivers events while the application object is destroyed
            // unless it goes first.
            qAddPostRoutine([] {
                QNetworkAccessManager* gone = nullptr;
                {
                    QMutexLocker l(&sessionMutex);
                    std::swap(gone, sessionManager);
                }
                delete gone; // outside the lock: what its replies notify may ask for the session
            });
        }
        // The header follows the language at creation, for the rest of the process.
        fixedAcceptLanguage() = ZVLanguageManager::isEnglishLanguage() ? "en-US" : "zh_CN";
    }
    return *sessionManager;
}

QByteArray NetManager::acceptLanguage() {
    session();
    return fixedAcceptLanguage();
}

qint64 NetManager::envelopeCode(const zv::json::Json& reply) {
    if (!reply.is_object()) {
        return 0;
    }
    const auto it = reply.find("code");
    if (it == reply.end()) {
        return 0;
    }
    if (it->is_number()) {
        return it->get<qint64>();
    }
    if (it->is_string()) {
        bool ok = false;
        const qint64 v = QString::fromStdString(it->get<std::string>()).trimmed().toLongLong(&ok);
        return ok ? v : 0;
    }
    return 0;
}

void NetManager::httpWithMethod(int method, const QString& url, const QVariantMap& parameters, const Success& success,
                                const Failure& failure) {
    if (method != GET && method != POST) {
        return;
    }
    QUrl address(url);
    const QUrlQuery form = formOf(parameters);
    if (method == GET && !parameters.isEmpty()) {
        address.setQuery(form);
    }
    QNetworkRequest request(address);
    request.setTransferTimeout(kRequestTimeoutMs);
    request.setRawHeader("Accept-Language", acceptLanguage());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = nullptr;
    if (method == POST) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
        reply = session().post(request, form.toString(QUrl::FullyEncoded).toUtf8());
    } else {
        reply = session().get(request);
    }
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, success, failure] {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            // Transport failures are negative, as the callers expect of the platform's codes.
            failure(-qint64(reply->error()), reply->errorString());
            return;
        }
        if (!acceptedContentType(reply)) {
            failure(-qint64(QNetworkReply::UnknownContentError), QStringLiteral("unaccepted content type"));
            return;
        }
        const QByteArray body = reply->readAll();
        const zv::json::Json json = zv::json::Json::parse(body.constData(), body.constData() + body.size(), nullptr,
                                                          false);
        if (json.is_discarded() || !json.is_object()) {
            failure(-qint64(QNetworkReply::UnknownContentError), QStringLiteral("the reply is not a JSON object"));
            return;
        }
        const qint64 code = envelopeCode(json);
        if (code != 0) {
            failure(code, zv::json::getString(json, "msg"));
            return;
        }
        success(json);
    });
}

QString NetManager::downloadDestination(const QString& url, const QString& folder, const QString& fileName) {
    const QString beforeQuery = url.section(QLatin1Char('?'), 0, 0);
    const QString last = QUrl(beforeQuery).path().section(QLatin1Char('/'), -1);
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : last.mid(dot + 1);
    return QStringLiteral("%1/%2.%3").arg(folder, fileName, extension);
}

void NetManager::downWithUrl(const QString& url, const QString& folder, const QString& fileName,
                             const Progress& progress, const Completion& completion) {
    const QString destination = downloadDestination(url, folder, fileName);
    auto finish = [completion, destination](bool ok) {
        if (completion) {
            onMain([completion, destination, ok] { completion(destination, ok); });
        }
    };
    const QUrl address(url);
    if (!address.isValid() || (address.scheme() != QLatin1String("http") && address.scheme() != QLatin1String("https"))) {
        finish(false);
        return;
    }
    // Written beside the destination and renamed over it at the end, so a failed transfer
    // never leaves a partial file or an error page under the item's name.
    auto file = std::make_shared<QSaveFile>(destination);
    if (!QFileInfo(folder).isDir() || !file->open(QIODevice::WriteOnly)) {
        finish(false);
        return;
    }
    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = session().get(request);
    auto written = std::make_shared<qint64>(0);
    auto failedWrite = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, file, written, failedWrite] {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray chunk = reply->readAll();
        if (status >= 200 && status < 300 && !*failedWrite) {
            *failedWrite = file->write(chunk) != chunk.size();
            *written += chunk.size();
        }
    });
    if (progress) {
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                         [progress](qint64 received, qint64 total) { progress(received, total); });
    }
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, file, written, failedWrite, finish] {
        reply->deleteLater();
        const QByteArray rest = reply->readAll();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const bool statusOk = status >= 200 && status < 300;
        if (statusOk && !rest.isEmpty() && !*failedWrite) {
            *failedWrite = file->write(rest) != rest.size();
            *written += rest.size();
        }
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        const bool complete = !length.isValid() || length.toLongLong() == *written;
        const bool ok = reply->error() == QNetworkReply::NoError && statusOk && complete && !*failedWrite &&
                        file->commit();
        if (!ok) {
            file->cancelWriting();
        }
        finish(ok);
    });
}

// ---- MainAPI --------------------------------------------------------------------------------

const QString MainAPI::MaterialServerAddressKey = QStringLiteral("MaterialServerAddress");
const QString MainAPI::MusicServerAddressKey = QStringLiteral("MusicServerAddress");

QString MainAPI::materialServerAddress() {
    QString address = zv::UserDefaults::standardUserDefaults().stringForKey(MaterialServerAddressKey).trimmed();
    if (address.isEmpty()) {
        address = MaterialServerLauncher::shared().ensureStarted();
    }
    while (address.endsWith(QLatin1Char('/'))) {
        address.chop(1);
    }
    return address;
}

QString MainAPI::musicServerAddress() {
    QString address = zv::UserDefaults::standardUserDefaults().stringForKey(MusicServerAddressKey).trimmed();
    while (address.endsWith(QLatin1Char('/'))) {
        address.chop(1);
    }
    return address.isEmpty() ? materialServerAddress() : address;
}

namespace {

void postTo(const QString& base, const char* path, const QVariantMap& parameters, const NetManager::Success& success,
            const NetManager::Failure& failure) {
    if (base.isEmpty()) {
        onMain([failure] { failure(-qint64(QNetworkReply::ConnectionRefusedError), QStringLiteral("no server")); });
        return;
    }
    NetManager::httpWithMethod(NetManager::POST, base + QLatin1String(path), parameters, success, failure);
}

// Posts to the server `address` names. When that is the shipped server and it is not up yet, it
// is started on a background thread first: starting waits until the server listens, which on a
// busy machine took longer than the whole library panel's first showing.
void postToServer(QString (*address)(), const QString& configuredKey, const char* path, const QVariantMap& parameters,
                  const NetManager::Success& success, const NetManager::Failure& failure) {
    const zv::UserDefaults& defaults = zv::UserDefaults::standardUserDefaults();
    const bool configured = !defaults.stringForKey(configuredKey).trimmed().isEmpty() ||
                            !defaults.stringForKey(MainAPI::MaterialServerAddressKey).trimmed().isEmpty();
    if (configured || MaterialServerLauncher::shared().isRunning()) {
        postTo(address(), path, parameters, success, failure);
        return;
    }
    zv::Dispatch::global([address, path, parameters, success, failure] {
        MaterialServerLauncher::shared().ensureStarted();
        onMain([address, path, parameters, success, failure] { postTo(address(), path, parameters, success, failure); });
    });
}

} // namespace

void MainAPI::musicClassifyRequest(const QVariantMap& parameters, const Success& success, const Failure& failure) {
    postToServer(&MainAPI::materialServerAddress, MaterialServerAddressKey, "/api/v1/typedata", parameters, success,
                 failure);
}

void MainAPI::musicContentRequest(const QVariantMap& parameters, const Success& success, const Failure& failure) {
    postToServer(&MainAPI::materialServerAddress, MaterialServerAddressKey, "/api/v1/appdata", parameters, success,
                 failure);
}

void MainAPI::ttsBackgroundMusic(const QVariantMap& parameters, const Success& success, const Failure& failure) {
    postToServer(&MainAPI::musicServerAddress, MusicServerAddressKey, "/v1/voice/bgmusic", parameters, success, failure);
}

QString MainAPI::deviceId() {
    static QMutex mutex;
    QMutexLocker lock(&mutex);
    static const QString key = QStringLiteral("InstallationDeviceId");
    zv::UserDefaults& defaults = zv::UserDefaults::standardUserDefaults();
    QString id = defaults.stringForKey(key);
    if (id.isEmpty()) {
        // Locally administered, unicast: never the address of a real interface.
        QByteArray bytes(6, 0);
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), 1);
        const quint32 tail = QRandomGenerator::system()->generate();
        bytes[4] = char(tail & 0xff);
        bytes[5] = char((tail >> 8) & 0xff);
        bytes[0] = char((bytes[0] & 0xfc) | 0x02);
        QStringList parts;
        for (char b : bytes) {
            parts << QStringLiteral("%1").arg(quint8(b), 2, 16, QLatin1Char('0'));
        }
        id = parts.join(QLatin1Char(':'));
        defaults.setString(id, key);
    }
    return id;
}
