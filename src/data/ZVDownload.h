#pragma once

#include <QString>

#include <functional>

// A blocking download for background queues, of the shape the media library's client offers:
// the file lands in `folder` as `fileName` + "." + the extension of the address's path. It ends
// on completion, failure, a stall longer than `stallTimeoutMs`, or when `isCancelled` answers
// true (polled). Only http and https addresses are fetched. Returns the destination path (where
// the file was to be stored, as the client does) and sets *ok.
namespace ZVDownload {
QString downloadFile(const QString& address, const QString& folder, const QString& fileName,
                     const std::function<bool()>& isCancelled, int stallTimeoutMs, bool* ok);
} // namespace ZVDownload
