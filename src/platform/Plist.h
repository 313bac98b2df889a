#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// XML property lists. Values map to QVariant: dictionary ↔ QVariantMap, array ↔
// QVariantList, string ↔ QString, integer ↔ qint64, real ↔ double, boolean ↔ bool,
// data ↔ QByteArray, date ↔ QDateTime (UTC).
namespace zv::plist {

std::optional<QVariant> fromXml(const QByteArray& xml);
std::optional<QByteArray> toXml(const QVariant& value);

// Reads a file (XML or binary property list); nullopt when missing or malformed.
std::optional<QVariant> readFile(const QString& path);
// Writes an XML property list through a temporary file and a rename.
bool writeFile(const QString& path, const QVariant& value);

} // namespace zv::plist
