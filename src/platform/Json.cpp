#include "platform/Json.h"

#include "platform/Paths.h"

#include <QFile>

#include <cmath>

namespace zv::json {

bool nestsTooDeep(std::string_view text) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxDepth) {
                return true;
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

std::optional<Json> parse(std::string_view text, std::string* error) {
    if (nestsTooDeep(text)) {
        if (error) {
            *error = kTooDeepReason;
        }
        return std::nullopt;
    }
    Json j = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded()) {
        if (error) {
            *error = "not a JSON document";
        }
        return std::nullopt;
    }
    return j;
}

std::optional<Json> readFile(const QString& path, std::string* error) {
    QByteArray bytes;
    QString why;
    // Only regular files: a device named here would be read without end, a FIFO would block.
    if (!readRegularFile(path, kMaxFileBytes, &bytes, &why)) {
        if (error) {
            *error = "cannot read " + path.toStdString() + ": " + why.toStdString();
        }
        return std::nullopt;
    }
    return parse(std::string_view(bytes.constData(), size_t(bytes.size())), error);
}

std::string dump(const Json& value, int indent) {
    // Replace invalid UTF-8 rather than throw.
    return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

bool writeFile(const QString& path, const Json& value, int indent, bool waitForDisk, QString* error) {
    const std::string text = dump(value, indent);
    return writeFileAtomically(path, QByteArray(text.data(), qsizetype(text.size())), waitForDisk, error);
}

static const Json* find(const Json& object, std::string_view key) {
    if (!object.is_object()) {
        return nullptr;
    }
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::int64_t getInt(const Json& object, std::string_view key) {
    const Json* v = find(object, key);
    if (!v) {
        return 0;
    }
    if (v->is_number_integer()) {
        return v->get<std::int64_t>();
    }
    if (v->is_number_float()) {
        // Out of range (or not finite) reads as 0, like any value of the wrong kind; the cast
        // itself would be undefined there.
        const double d = v->get<double>();
        return d >= -9223372036854775808.0 && d < 9223372036854775808.0 ? static_cast<std::int64_t>(d) : 0;
    }
    if (v->is_boolean()) {
        return v->get<bool>() ? 1 : 0;
    }
    if (v->is_string()) {
        return QString::fromStdString(v->get<std::string>()).toLongLong();
    }
    return 0;
}

double getDouble(const Json& object, std::string_view key) {
    const Json* v = find(object, key);
    if (!v) {
        return 0;
    }
    if (v->is_number()) {
        return v->get<double>();
    }
    if (v->is_boolean()) {
        return v->get<bool>() ? 1 : 0;
    }
    if (v->is_string()) {
        return QString::fromStdString(v->get<std::string>()).toDouble();
    }
    return 0;
}

bool getBool(const Json& object, std::string_view key) {
    const Json* v = find(object, key);
    if (!v) {
        return false;
    }
    if (v->is_boolean()) {
        return v->get<bool>();
    }
    if (v->is_number()) {
        return v->get<double>() != 0;
    }
    if (v->is_string()) {
        const std::string s = v->get<std::string>();
        return s == "1" || s == "true" || s == "YES" || s == "yes";
    }
    return false;
}

QString getString(const Json& object, std::string_view key) {
    const Json* v = find(object, key);
    return v ? toQString(*v) : QString();
}

const Json* getObject(const Json& object, std::string_view key) {
    const Json* v = find(object, key);
    return v && v->is_object() ? v : nullptr;
}

const Json* getArray(const Json& object, std::string_view key) {
    const Json* v = find(object, key);
    return v && v->is_array() ? v : nullptr;
}

QString toQString(const Json& value) {
    if (!value.is_string()) {
        return {};
    }
    const auto& s = value.get_ref<const std::string&>();
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

Json fromQString(const QString& s) {
    return Json(s.toStdString());
}

} // namespace zv::json
