// The items of the generated catalogue that the material server ships as zip packages.
#pragma once

#include "data/MaterialItemModel.h"
#include "platform/Json.h"

#include <QDir>

#include <algorithm>
#include <memory>
#include <vector>

namespace zvtest {

// Every packaged item of the bundle's catalogue `folder` (once, though several lists name it), as
// the library reads it for a tile of library type `type`.
inline std::vector<MaterialItemModelPtr> servedPackages(const QString& bundle, const char* folder, int type) {
    const QDir catalogue(bundle + QLatin1Char('/') + QLatin1String(folder));
    std::vector<MaterialItemModelPtr> packaged;
    for (const QString& list : catalogue.entryList({QStringLiteral("SaveList_*.json")}, QDir::Files, QDir::Name)) {
        const auto parsed = zv::json::readFile(catalogue.filePath(list));
        if (!parsed) {
            continue;
        }
        for (MaterialItemModel& record : MaterialItemModel::itemsOfCatalogue(*parsed)) {
            record.categoryName = QLatin1String(folder);
            record.setMaterialType(type);
            if (!record.file_package.isEmpty() &&
                std::none_of(packaged.begin(), packaged.end(),
                             [&record](const auto& p) { return p->itemKey() == record.itemKey(); })) {
                packaged.push_back(std::make_shared<MaterialItemModel>(record));
            }
        }
    }
    return packaged;
}

} // namespace zvtest
