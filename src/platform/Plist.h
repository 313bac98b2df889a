#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// XML property lists. Values map to QVariant: dictionary ↔ QVariantMap, array ↔
// QVariantList, string ↔ QString, integer ↔ qint64, real ↔ double, boolean ↔ bool,
// data ↔ QByteArray, date ↔ QDateTime (UTC).
namespace zv::plist {

// Only a well-formed XML property list reads; one cut short, holding a NUL in a string, or in
// the binary form gives nullopt.
std::optional<QVariant> fromXml(const QByteArray& xml);
std::optional<QByteArray> toXml(const QVariant& value);

// The largest property-list file read.
inline constexpr qint64 kMaxFileBytes = 16LL * 1024 * 1024;

// Reads a regular file holding an XML property list; nullopt when missing, not a regular file,
// larger than kMaxFileBytes or malformed.
std::optional<QVariant> readFile(const QString& path);
// Writes an XML property list through a temporary file and a rename; `error` says why it failed.
bool writeFile(const QString& path, const QVariant& value, QString* error = nullptr);

} // namespace zv::plist
