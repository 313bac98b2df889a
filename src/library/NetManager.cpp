/*
 * Sends catalogue requests and file downloads through the download client and maps stored
 * catalogue paths to the server in use. A MainAPI endpoint goes through postToServer, which starts
 * the shipped server on a background thread when no address is configured and none runs, then
 * through postTo to httpWithMethod, where a reply must pass transport, type, JSON and envelope
 * checks before success is called. The server address is worked out anew for each request, because
 * the shipped server's port is known only once it runs. The process shares one network manager,
 * the language header fixed with it, and a path resolver registered during static initialisation.
 */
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
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <memory>
#include <utility>

namespace {

constexpr int kRequestTimeoutMs = 15000;

// Compared without regard to case and after any parameters are cut off, so entries here are bare
// types without "; charset=...".
const QStringList kAcceptedTypes = {"application/json", "text/html",       "text/json", "text/plain",
                                    "text/javascript",  "text/xml"};

// A function-local static, so it is constructed on first use and does not depend on the order in
// which static objects are initialised. session() writes it once together with the manager.
QByteArray& fixedAcceptLanguage() {
    static QByteArray value;
    return value;
}

// Runs fn on the main thread's loop, later, never inline.
void onMain(std::function<void()> fn) {
    // The application object is the context, so fn runs on its thread even when the caller is a
    // worker without an event loop of its own.
    QTimer::singleShot(0, QCoreApplication::instance(), std::move(fn));
}

// "text/html; charset=utf-8" is compared as "text/html". A missing header is accepted too:
// httpWithMethod still requires the body to parse as a JSON object, so the type is only a first
// sieve.
bool acceptedContentType(const QString& header) {
    const QString type = header.section(';', 0, 0).trimmed();
    return type.isEmpty() || kAcceptedTypes.contains(type, Qt::CaseInsensitive) ||
           type.startsWith(QLatin1String("image/"), Qt::CaseInsensitive);
}

QUrlQuery formOf(const QVariantMap& parameters) {
    QUrlQuery query;
    for (auto it = parameters.begin(); it != parameters.end(); ++it) {
        // Values are encoded before they enter the query, so "a&b" travels as "a%26b" instead of
        // ending the item at the "&". Keys are added as they are and must not need encoding.
        query.addQueryItem(it.key(), QString::fromUtf8(QUrl::toPercentEncoding(it.value().toString())));
    }
    return query;
}

// Guards the creation of sessionManager and its handover to the cleanup routine. It is not
// recursive, so code that runs under it must not call session().
QMutex sessionMutex;
QNetworkAccessManager* sessionManager = nullptr;

} // namespace

// The lock makes two first callers share one manager. A manager is a QObject bound to a thread, so
// one first asked for on a worker is moved to the application's thread. Without an application
// object it stays where it was made and no cleanup is registered.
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
                    // Swapping leaves sessionManager null, so a later session() call cannot return
                    // the manager that is about to be deleted.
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
    // Must come first: session() fills the value, and before it has run the header would be empty.
    session();
    return fixedAcceptLanguage();
}

// Zero means success to httpWithMethod, so a reply without "code" counts as a success. The text "
// 12 " gives 12, while "abc", true or null give 0.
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
        // A text that is not a whole number, or is too large for 64 bits, leaves ok false and
        // falls back to 0.
        return ok ? v : 0;
    }
    return 0;
}

// Builds one form and uses it as query or body, then judges the reply in stages: size, transport,
// content type, JSON shape, envelope code. Each failing stage calls failure and returns, which
// keeps it to one handler per request. The handlers are called without a test for empty, so
// callers must pass callable ones.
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
    request.setRawHeader("Accept-Language", acceptLanguage());
    // Redirects are followed, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QByteArray body;
    if (method == POST) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
        body = form.toString(QUrl::FullyEncoded).toUtf8();
    }
    // Sent from the download client's workers: a reply is read off the main thread as it
    // arrives, and one over the cap is refused before it is held.
    ZVDownload::Options options;
    options.stallTimeoutMs = kRequestTimeoutMs;
    options.maxBytes = kMaxReplyBytes;
    // The handlers are captured by value because this call returns before the reply arrives.
    ZVDownload::requestAsync(request, body, method == POST, options, [success, failure](const ZVDownload::Reply& r) {
        if (r.error == ZVDownload::Error::TooLarge) {
            failure(-qint64(QNetworkReply::UnknownContentError), localizedString(QStringLiteral("CatalogueTooLarge")));
            return;
        }
        if (r.error != ZVDownload::Error::None) {
            // Transport failures are negative, as the callers expect of the platform's codes.
            failure(-qint64(r.error == ZVDownload::Error::HttpStatus ? QNetworkReply::ContentNotFoundError
                                                                     : QNetworkReply::UnknownNetworkError),
                    localizedString(QStringLiteral("CatalogueUnavailable")));
            return;
        }
        if (!acceptedContentType(r.contentType)) {
            failure(-qint64(QNetworkReply::UnknownContentError),
                    localizedString(QStringLiteral("CatalogueUnreadable")));
            return;
        }
        // Through the one reader: a reply nested without bound would overflow the stack further on.
        const std::optional<zv::json::Json> parsed =
            zv::json::parse(std::string_view(r.body.constData(), size_t(r.body.size())));
        // Well-formed JSON such as [] or 3 is refused like broken text, since an envelope can only
        // be an object.
        if (!parsed || !parsed->is_object()) {
            failure(-qint64(QNetworkReply::UnknownContentError),
                    localizedString(QStringLiteral("CatalogueUnreadable")));
            return;
        }
        // The server's own code is passed on unchanged: {"code": 401, "msg": "no"} calls
        // failure(401, "no"). On success the handler receives the whole envelope, not just its
        // "data".
        const qint64 code = envelopeCode(*parsed);
        if (code != 0) {
            failure(code, zv::json::getString(*parsed, "msg"));
            return;
        }
        success(*parsed);
    });
}

QString NetManager::downloadDestination(const QString& url, const QString& folder, const QString& fileName) {
    return ZVDownload::destination(url, folder, fileName);
}

void NetManager::downWithUrl(const QString& url, const QString& folder, const QString& fileName,
                             const Progress& progress, const Completion& completion) {
    // Wraps the path-and-flag handler in one that takes a Result and forwards to the other
    // overload. An empty completion is allowed here because the wrapper tests it. No size is
    // passed, so the default cap applies.
    downWithUrl(url, folder, fileName, progress, ResultCompletion([completion](const ZVDownload::Result& result) {
                    if (completion) {
                        completion(result.path, result.ok());
                    }
                }));
}

void NetManager::downWithUrl(const QString& url, const QString& folder, const QString& fileName,
                             const Progress& progress, const ResultCompletion& completion, qint64 maxBytes) {
    ZVDownload::Options options;
    options.maxBytes = maxBytes;
    // options.progress stays unset when the caller gave no handler, so an empty function is never
    // called. Otherwise both numbers are copied into the task sent to the main thread.
    if (progress) {
        options.progress = [progress](qint64 received, qint64 total) {
            zv::Dispatch::main([progress, received, total] { progress(received, total); });
        };
    }
    ZVDownload::fetchAsync(url, folder, fileName, options, completion);
}

// ---- MainAPI --------------------------------------------------------------------------------

namespace {
// Downloads of a catalogue's server paths go to the server in use, started first when none runs.
[[maybe_unused]] const bool kServerPathsResolved = [] {
    ZVDownload::setServerPathResolver([](const QString& path) {
        const QString origin = MainAPI::materialServerAddress();
        return origin.isEmpty() ? path : origin + path;
    });
    return true;
}();
} // namespace

const QString MainAPI::MaterialServerAddressKey = QStringLiteral("MaterialServerAddress");
const QString MainAPI::MusicServerAddressKey = QStringLiteral("MusicServerAddress");

// The configured address wins; without one the shipped server is started, so the call can block
// until it listens. The result may be empty, which postTo and the path resolver test for.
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
    // Tested after the slashes are cut, so a setting of just "/" counts as unset and falls back to
    // the material server.
    return address.isEmpty() ? materialServerAddress() : address;
}

namespace {

void postTo(const QString& base, const char* path, const QVariantMap& parameters, const NetManager::Success& success,
            const NetManager::Failure& failure) {
    // Without a server the failure is queued rather than called here, so a caller is not
    // re-entered before its request call has returned. The code it gets is -1.
    if (base.isEmpty()) {
        onMain([failure] {
            failure(-qint64(QNetworkReply::ConnectionRefusedError),
                    localizedString(QStringLiteral("CatalogueNoServer")));
        });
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
    // Either setting is enough: musicServerAddress falls back to the material server's setting, so
    // with one of them present the shipped server need not be started.
    const bool configured = !defaults.stringForKey(configuredKey).trimmed().isEmpty() ||
                            !defaults.stringForKey(MainAPI::MaterialServerAddressKey).trimmed().isEmpty();
    if (configured || MaterialServerLauncher::shared().isRunning()) {
        postTo(address(), path, parameters, success, failure);
        return;
    }
    zv::Dispatch::global([address, path, parameters, success, failure] {
        MaterialServerLauncher::shared().ensureStarted();
        // Back on the main thread before posting. address() is asked only now, after the start, so
        // that it sees the port the server got.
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

namespace {

// The material server's origin now, without starting it; "" when none is known.
QString currentServerOrigin(bool* shipped) {
    QString address =
        zv::UserDefaults::standardUserDefaults().stringForKey(MainAPI::MaterialServerAddressKey).trimmed();
    *shipped = address.isEmpty();
    if (address.isEmpty()) {
        address = MaterialServerLauncher::shared().runningAddress();
    }
    while (address.endsWith(QLatin1Char('/'))) {
        address.chop(1);
    }
    return address;
}

// Walks arrays and objects recursively and changes string values in place; object keys are left
// alone.
void replaceServerAddresses(zv::json::Json& node, const QString& origin) {
    if (node.is_string()) {
        const QString text = zv::json::toQString(node);
        if (text.startsWith(origin + QLatin1Char('/'))) {
            node = text.mid(origin.size()).toStdString();
        }
    } else if (node.is_array() || node.is_object()) {
        for (auto& child : node) {
            replaceServerAddresses(child, origin);
        }
    }
}

} // namespace

// Works on a copy, so the reply the caller holds keeps its full addresses. With no known origin
// the copy is returned unchanged.
zv::json::Json MainAPI::withServerPaths(const zv::json::Json& reply) {
    bool shipped = false;
    const QString origin = currentServerOrigin(&shipped);
    zv::json::Json stored = reply;
    if (!origin.isEmpty()) {
        replaceServerAddresses(stored, origin);
    }
    return stored;
}

QString MainAPI::addressOnServer(const QString& stored) {
    bool shipped = false;
    const QString origin = currentServerOrigin(&shipped);
    // A leading "//" names a host, not a path on the server, so such an address is not given the
    // origin.
    if (stored.startsWith(QLatin1Char('/')) && !stored.startsWith(QLatin1String("//"))) {
        return origin.isEmpty() ? stored : origin + stored;
    }
    // Only with the shipped server in use: a configured server may not hold what an old loopback
    // address pointed to.
    if (shipped && !origin.isEmpty()) {
        const QUrl url(stored);
        const bool loopback = url.host() == QLatin1String("127.0.0.1") || url.host() == QLatin1String("localhost");
        if (url.scheme() == QLatin1String("http") && loopback && url.path().startsWith(QLatin1String("/files/"))) {
            return origin + stored.mid(stored.indexOf(QLatin1String("/files/")));
        }
    }
    return stored;
}

QString MainAPI::deviceId() {
    static QMutex mutex;
    // Held from the read to the write, so two threads asking at once cannot make and store two
    // different ids.
    QMutexLocker lock(&mutex);
    static const QString key = QStringLiteral("InstallationDeviceId");
    zv::UserDefaults& defaults = zv::UserDefaults::standardUserDefaults();
    QString id = defaults.stringForKey(key);
    if (id.isEmpty()) {
        // Locally administered, unicast: never the address of a real interface.
        QByteArray bytes(6, 0);
        // One 32-bit value fills bytes 0 to 3; the low 16 bits of tail supply bytes 4 and 5.
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), 1);
        const quint32 tail = QRandomGenerator::system()->generate();
        bytes[4] = char(tail & 0xff);
        bytes[5] = char((tail >> 8) & 0xff);
        // Clears the two lowest bits and sets the second: 0xab becomes 0xa8, then 0xaa. It must
        // follow the random fill, which would overwrite it.
        bytes[0] = char((bytes[0] & 0xfc) | 0x02);
        QStringList parts;
        for (char b : bytes) {
            // The cast to quint8 keeps a byte above 0x7f from being formatted as a negative number
            // where char is signed. Padding to two digits writes 0x0a as "0a", so the id has a
            // fixed length.
            parts << QStringLiteral("%1").arg(quint8(b), 2, 16, QLatin1Char('0'));
        }
        id = parts.join(QLatin1Char(':'));
        defaults.setString(id, key);
    }
    return id;
}
