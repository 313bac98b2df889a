#pragma once

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>
#include <QtGlobal>

#include <functional>

// The editor's one download client: the media library's tiles, the project reader and the
// timeline's transition packages all fetch through it. The body is streamed to a temporary file
// beside the destination and renamed over it only when the reply is a 2xx whose body is complete
// (as long as its Content-Length says) and within the size cap; on any failure nothing is left
// and an older file under the destination's name survives. Only http and https are fetched.
namespace ZVDownload {

// Far above any material package or song of a real catalogue.
constexpr qint64 kMaxDownloadBytes = 256LL * 1024 * 1024;
constexpr int kDefaultStallMs = 30000;

enum class Error {
    None = 0,
    BadAddress,  // not an http(s) address
    NoFolder,    // the folder is missing or the temporary file cannot be made
    Network,     // no connection, refused, reset, stalled
    HttpStatus,  // the server answered with a status outside 2xx
    Incomplete,  // fewer bytes than announced
    TooLarge,    // announced or received more than the cap
    WriteFailed, // the disk refused the bytes or the rename
    Cancelled,
};

struct Options {
    // Polled about ten times a second; true aborts the transfer.
    std::function<bool()> isCancelled;
    // A transfer that receives nothing for this long fails.
    int stallTimeoutMs = kDefaultStallMs;
    qint64 maxBytes = kMaxDownloadBytes;
    // Received and expected bytes (expected -1 when unknown), on the downloading thread.
    std::function<void(qint64, qint64)> progress;
};

struct Result {
    QString path; // where the file was to be stored, also after a failure
    Error error = Error::Network;
    bool ok() const { return error == Error::None; }
};

// Catalogues keep their files' addresses as paths on the material server ("/files/..."), since the
// server's address changes from run to run. A download of such a path goes to the server in use at
// that moment: the resolver's answer, or without one the server the setting "MaterialServerAddress"
// names. The resolver may start the server, so it is called on the downloading thread, never the main one.
using ServerPathResolver = std::function<QString(const QString& path)>;
void setServerPathResolver(ServerPathResolver resolver);
// The full address of a download: a server path made absolute as above, anything else unchanged.
QString addressOnServer(const QString& address);

// "F/42.mp3" for ".../b.mp3?x=1" into F as "42"; "F/42." when the address's path has no extension.
QString destination(const QString& address, const QString& folder, const QString& fileName);

// Blocking: runs its own event loop on the calling thread (any thread; a background queue's as
// the project reader's). Never call it on the main thread.
Result fetch(const QString& address, const QString& folder, const QString& fileName, const Options& options = {});

// The same on the client's own worker threads; `completion` runs once, on the main thread.
void fetchAsync(const QString& address, const QString& folder, const QString& fileName, const Options& options,
                std::function<void(const Result&)> completion);

// A request whose whole body is wanted in memory (a catalogue reply), with the same bounds: run on
// the client's worker threads, each with its own connection; `completion` runs once, on the
// main thread. POST sends `postBody` when `post` is set.
struct Reply {
    Error error = Error::Network;
    QByteArray body; // empty unless the request succeeded
    QString contentType;
};
void requestAsync(const QNetworkRequest& request, const QByteArray& postBody, bool post, const Options& options,
                  std::function<void(const Reply&)> completion);

// What a user reads about a failed download, in the interface language ("" for success).
QString errorMessage(Error error);

// The older blocking form the project reader and the timeline call.
QString downloadFile(const QString& address, const QString& folder, const QString& fileName,
                     const std::function<bool()>& isCancelled, int stallTimeoutMs, bool* ok);

} // namespace ZVDownload
