#include "data/MaterialItemModel.h"

namespace {

// Catalogues write ids and times as numbers or texts depending on the server version.
void readLooseText(QString& out, const zv::json::Json& object, const char* key) {
    out.clear();
    if (!object.is_object()) {
        return;
    }
    const auto it = object.find(key);
    if (it == object.end()) {
        return;
    }
    if (it->is_string()) {
        out = QString::fromStdString(it->get<std::string>());
    } else if (it->is_number()) {
        out = QString::fromStdString(it->dump());
    }
}

zv::json::Mapper<MaterialItemModel>::Read looseText(const char* key, QString MaterialItemModel::*member) {
    return [key, member](MaterialItemModel& o, const zv::json::Json& j) { readLooseText(o.*member, j, key); };
}

zv::json::Mapper<MaterialItemModel>::Write plainText(const char* key, QString MaterialItemModel::*member) {
    return [key, member](const MaterialItemModel& o, zv::json::Json& j) {
        if (!(o.*member).isEmpty()) {
            j[key] = (o.*member).toStdString();
        }
    };
}

} // namespace

const zv::json::Mapper<MaterialItemModel>& MaterialItemModel::jsonMapper() {
    static const zv::json::Mapper<MaterialItemModel> mapper = [] {
        zv::json::Mapper<MaterialItemModel> m;
        m.custom("id", plainText("id", &MaterialItemModel::materialItemId),
                 looseText("id", &MaterialItemModel::materialItemId))
            .text("name", &MaterialItemModel::name)
            .text("file", &MaterialItemModel::file)
            .text("file_package", &MaterialItemModel::file_package)
            .text("file_thumb", &MaterialItemModel::file_thumb)
            .custom("update_time", plainText("update_time", &MaterialItemModel::update_time),
                    looseText("update_time", &MaterialItemModel::update_time))
            .text("categoryName", &MaterialItemModel::categoryName)
            .number("materialType", &MaterialItemModel::materialType)
            .text("materialItemPath", &MaterialItemModel::materialItemPath);
        return m;
    }();
    return mapper;
}

std::vector<MaterialItemModel> MaterialItemModel::itemsOfCatalogue(const zv::json::Json& catalogue) {
    std::vector<MaterialItemModel> items;
    if (const zv::json::Json* data = zv::json::getArray(catalogue, "data")) {
        for (const auto& entry : *data) {
            if (entry.is_object()) {
                items.push_back(jsonMapper().fromJson(entry));
            }
        }
    }
    return items;
}
