#pragma once

#include "platform/Json.h"

#include <QMap>
#include <QString>

#include <functional>
#include <optional>

// Read-only access to the material catalogues that ship with the editor ("Materials.bundle"):
// category and item lists, an item's usable file and thumbnail, and whether it is present.
// Keeps no state; every call reads the disk again.
class LocalMaterialsManager {
public:
    // "type", "category_id" and "version" of a catalogue request.
    using Request = QMap<QString, QString>;
    // The parsed list, or none when the file is missing or not JSON.
    using Success = std::function<void(const std::optional<zv::json::Json>&)>;
    using Failure = std::function<void(int, const QString&)>;

    // "category.json" of the request's catalogue; the success block runs before the call returns.
    static void backImgAndOpeningContentRequest(const Request& request, const Success& success,
                                                const Failure& failure = {});
    // "SaveList_n.json" of the request's catalogue, n the integer value of "category_id" (0 when
    // it is missing or not a number).
    static void backImgAndOpeningMaterialRequest(const Request& request, const Success& success,
                                                 const Failure& failure = {});

    // The item's thumbnail; the path need not exist.
    static QString readMaterialItemImage(const QString& itemKey, const QString& folder);
    static QString readMaterialItemImage(const QString& itemKey, const QString& folder, const QString& baseName);
    static bool isExistMaterialItem(const QString& itemKey, const QString& folder);
    // The item's usable file for the library kind, or "".
    static QString getMaterialItemFilePath(const QString& itemKey, const QString& folder, int materialType);
    static std::optional<zv::json::Json> getConfig_Dic(const QString& filePath);
    static QString getFolderWithType(const QString& type);
    // A file inside the bundle ("folder/name" without extension, extension); none when missing.
    static std::optional<QString> getMaterialsResource(const QString& name, const QString& type);
    // The bundle: $ZV_MATERIALS_BUNDLE, else "Materials.bundle" of the resources, else the build's.
    static QString getMaterialsResourcePath();

    // The file lists of getMaterialItemFilePath by library kind, in order of preference.
    static QStringList fileEntriesOfType(int materialType);
    // The first relative path below the folder that, lower-cased, contains one of the entries (in
    // entry order) and does not contain `exclude`; "" when none.
    static QString findEntryBelow(const QString& folder, const QStringList& entries, const QString& exclude);

private:
    static void readList(const Request& request, const QString& fileName, const Success& success);
};
