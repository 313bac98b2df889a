#pragma once

#include "data/MaterialAliasModel.h"
#include "platform/Json.h"

#include <QString>

#include <memory>
#include <vector>

// One category (tab) of a material catalogue. A "pid" of 0 marks the catalogue's "all" category.
class MaterialCategoryModel {
public:
    QString materialId; // JSON "id"
    QString update_time;
    QString name;
    qint64 pid = 0;
    std::shared_ptr<MaterialAliasModel> alias_list;

    static const zv::json::Mapper<MaterialCategoryModel>& jsonMapper();
    // The records of the "data" array of a category document; none when it has no such array.
    static std::vector<MaterialCategoryModel> categoriesOfCatalogue(const zv::json::Json& catalogue);
};
