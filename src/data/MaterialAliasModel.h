/*
 * Holds the translated names of one catalogue item together with the mapping that reads and writes
 * them as JSON.
 */
#pragma once

#include "platform/Json.h"

#include <QString>

#include <memory>

// A catalogue item's names in other languages (JSON keys "en-US", "zh-CN", "zh-TW").
class MaterialAliasModel {
public:
    // The copy is a separate object: changing its names leaves this one as it was.
    std::shared_ptr<MaterialAliasModel> copy() const { return std::make_shared<MaterialAliasModel>(*this); }
    static const zv::json::Mapper<MaterialAliasModel>& jsonMapper();

    QString en_US;
    QString zh_CN;
    QString zh_TW;
};

inline const zv::json::Mapper<MaterialAliasModel>& MaterialAliasModel::jsonMapper() {
    // Built once, on the first call; callers may keep the reference until the program exits.
    static const zv::json::Mapper<MaterialAliasModel> m = [] {
        zv::json::Mapper<MaterialAliasModel> m;
        m.text("en-US", &MaterialAliasModel::en_US);
        m.text("zh-CN", &MaterialAliasModel::zh_CN);
        m.text("zh-TW", &MaterialAliasModel::zh_TW);
        return m;
    }();
    return m;
}
