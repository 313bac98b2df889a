#pragma once

#include "data/ZVDownload.h"
#include "platform/Json.h"

#include <QString>
#include <QVariantMap>

#include <functional>

class QNetworkAccessManager;

// The web client: JSON requests with a check of the reply envelope ("code", "msg", "data"),
// and file downloads. Class methods only; handlers run on the main thread.
class NetManager {
public:
    enum Method { GET = 0, POST = 1 };
    using Success = std::function<void(const zv::json::Json& reply)>;
    using Failure = std::function<void(qint64 code, const QString& message)>;
    using Progress = std::function<void(qint64 received, qint64 expected)>;
    // The destination path, and whether a complete file of a 2xx reply now stands there.
    using Completion = std::function<void(const QString& path, bool ok)>;
    // The same with the reason of a failure (ZVDownload::errorMessage says it to the user).
    using ResultCompletion = std::function<void(const ZVDownload::Result& result)>;

    // A catalogue reply larger than this is refused unread: real catalogues are a few kilobytes,
    // and a reply is parsed on the main thread.
    static constexpr qint64 kMaxReplyBytes = 2 * 1024 * 1024;

    // The shared client, made on first use and kept until the process ends.
    static QNetworkAccessManager& session();
    // "en-US" with the English interface, else "zh_CN"; fixed when the client is made.
    static QByteArray acceptLanguage();

    // Method 0 GET (parameters in the query), 1 POST (form body); any other sends nothing and
    // calls neither handler. Exactly one handler is called otherwise. A reply over
    // kMaxReplyBytes fails at once with a message that says so.
    static void httpWithMethod(int method, const QString& url, const QVariantMap& parameters, const Success& success,
                               const Failure& failure);
    // Downloads into folder/fileName.<extension of the address's path> through the editor's one
    // download client (ZVDownload): streamed off the main thread to a file beside the destination,
    // renamed over it only when the reply is a 2xx with a complete body within the size cap; on
    // failure nothing is left. The completion runs once, on the main thread; progress too.
    static void downWithUrl(const QString& url, const QString& folder, const QString& fileName,
                            const Progress& progress, const Completion& completion);
    static void downWithUrl(const QString& url, const QString& folder, const QString& fileName,
                            const Progress& progress, const ResultCompletion& completion,
                            qint64 maxBytes = ZVDownload::kMaxDownloadBytes);

    // Where a download of the address lands: "F/42.mp3" for ".../b.mp3?x=1", "F/42." without an extension.
    static QString downloadDestination(const QString& url, const QString& folder, const QString& fileName);
    // The envelope's "code" as an integer: a number or a numeric text; missing or not numeric is 0.
    static qint64 envelopeCode(const zv::json::Json& reply);
};

// The endpoints of the material server and the music server.
class MainAPI : public NetManager {
public:
    // "/api/v1/typedata": "type" is "cloud_music" or "audio".
    static void musicClassifyRequest(const QVariantMap& parameters, const Success& success, const Failure& failure);
    // "/api/v1/appdata": "type" and "category".
    static void musicContentRequest(const QVariantMap& parameters, const Success& success, const Failure& failure);
    // "/v1/voice/bgmusic" of the music server.
    static void ttsBackgroundMusic(const QVariantMap& parameters, const Success& success, const Failure& failure);

    // The settings that name the servers ("http://host:port", no trailing "/"). When the
    // material server's is empty the shipped server is started on a loopback port; the music
    // server defaults to the material server.
    static const QString MaterialServerAddressKey;
    static const QString MusicServerAddressKey;
    static QString materialServerAddress();
    static QString musicServerAddress();

    // Catalogue caches keep what does not change with the server's address: an address on the
    // material server is stored as its path ("/files/a.mp3"), and made an address again on the
    // server the editor talks to now. (The shipped server gets a new port at every start.)
    static zv::json::Json withServerPaths(const zv::json::Json& reply);
    // A stored path or address as an address on the current material server: "/files/a.mp3"
    // gets the current server's origin, and so does an address of an earlier shipped server
    // (loopback, under "/files/") while the shipped server is the one in use. Others stay.
    static QString addressOnServer(const QString& stored);

    // A random identifier made once per installation, in the form of a hardware address, sent
    // where the music server asks for a device id.
    static QString deviceId();
};
