/*
 * Reads the categories of a material catalogue from JSON through one table that ties each key to a
 * field, the nested alias record included.
 */
#include "library/MaterialCategoryModel.h"

#include "data/CatalogueJsonText.h"

const zv::json::Mapper<MaterialCategoryModel>& MaterialCategoryModel::jsonMapper() {
    // Built once, on the first call, and kept to the end, so the returned reference stays valid.
    static const zv::json::Mapper<MaterialCategoryModel> mapper = [] {
        using zv::catalogue::addLooseText;
        zv::json::Mapper<MaterialCategoryModel> m;
        addLooseText(m, "id", &MaterialCategoryModel::materialId);
        addLooseText(m, "update_time", &MaterialCategoryModel::update_time);
        m.text("name", &MaterialCategoryModel::name)
            .number("pid", &MaterialCategoryModel::pid)
            .record("alias_list", &MaterialCategoryModel::alias_list, MaterialAliasModel::jsonMapper());
        return m;
    }();
    return mapper;
}

std::vector<MaterialCategoryModel> MaterialCategoryModel::categoriesOfCatalogue(const zv::json::Json& catalogue) {
    return zv::catalogue::recordsOfCatalogue<MaterialCategoryModel>(catalogue);
}
