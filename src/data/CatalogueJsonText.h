#pragma once

#include "platform/Json.h"

#include <QString>

#include <vector>

// Catalogue servers write identifiers and stamps as numbers or as texts: both read as text.
namespace zv::catalogue {

inline QString looseText(const zv::json::Json& object, const char* key) {
    if (!object.is_object()) {
        return {};
    }
    const auto it = object.find(key);
    if (it == object.end()) {
        return {};
    }
    return it->is_string()   ? QString::fromStdString(it->template get<std::string>())
           : it->is_number() ? QString::fromStdString(it->dump())
                             : QString();
}

// A mapper field read loosely (above) and written as text, left out when empty.
template <typename T>
void addLooseText(zv::json::Mapper<T>& mapper, const char* key, QString T::*member) {
    mapper.custom(
        key,
        [key, member](const T& o, zv::json::Json& j) {
            if (!(o.*member).isEmpty()) {
                j[key] = (o.*member).toStdString();
            }
        },
        [key, member](T& o, const zv::json::Json& j) { o.*member = looseText(j, key); });
}

// The records of the "data" array of a catalogue document; none when it has no such array.
template <typename T>
std::vector<T> recordsOfCatalogue(const zv::json::Json& catalogue) {
    std::vector<T> records;
    if (const zv::json::Json* data = zv::json::getArray(catalogue, "data")) {
        for (const auto& entry : *data) {
            if (entry.is_object()) {
                records.push_back(T::jsonMapper().fromJson(entry));
            }
        }
    }
    return records;
}

} // namespace zv::catalogue
