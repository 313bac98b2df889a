#include "platform/Json.h"

#include "platform/OwnFiles.h"
#include "platform/Paths.h"

#include <QFile>

#include <cmath>
#include <string>
#include <vector>

namespace zv::json {

namespace {

// Calls `visit(i, c)` for every bracket and comma of `text` outside strings, until it answers false.
template <typename Visit> void scanStructure(std::string_view text, Visit&& visit) {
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
        } else if ((c == '[' || c == '{' || c == ']' || c == '}' || c == ',') && !visit(i, c)) {
            return;
        }
    }
}

} // namespace

bool nestsTooDeep(std::string_view text) {
    int depth = 0;
    bool tooDeep = false;
    scanStructure(text, [&](size_t, char c) {
        if (c == '[' || c == '{') {
            tooDeep = ++depth > kMaxDepth;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
        return !tooDeep;
    });
    return tooDeep;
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

std::optional<Json> salvage(std::string_view text) {
    if (nestsTooDeep(text)) {
        return std::nullopt;
    }
    // Places where a value has just ended (before a comma, after a bracket), with the brackets
    // then open; the last few are tried, latest first.
    struct Cut {
        size_t end;
        std::string open;
    };
    constexpr size_t kTried = 8;
    std::vector<Cut> cuts;
    std::string open;
    const auto note = [&](size_t end) {
        if (cuts.size() == kTried) {
            cuts.erase(cuts.begin());
        }
        cuts.push_back({end, open});
    };
    scanStructure(text, [&](size_t i, char c) {
        if (c == '[' || c == '{') {
            open.push_back(c);
            if (c == '[') {
                note(i + 1); // an empty list; an empty record would stand for an entry not there
            }
        } else if (c == ']' || c == '}') {
            if (!open.empty()) {
                open.pop_back();
            }
            note(i + 1);
        } else if (open.size() == 1 || (!open.empty() && open.back() == '[')) {
            // A comma: the value before it is whole. Not inside a record within the document: a
            // record cut short is left out whole rather than kept without some of its fields.
            note(i);
        }
        return true;
    });
    for (auto it = cuts.rbegin(); it != cuts.rend(); ++it) {
        std::string closed(text.substr(0, it->end));
        for (auto b = it->open.rbegin(); b != it->open.rend(); ++b) {
            closed.push_back(*b == '[' ? ']' : '}');
        }
        Json j = Json::parse(closed, nullptr, /*allow_exceptions=*/false);
        if (!j.is_discarded()) {
            return j;
        }
    }
    return std::nullopt;
}

OwnFileRead readOwnFile(const QString& path, const QString& what, Root root, Json* out) {
    const auto ofKind = [root](const Json& j) { return root == Root::Object ? j.is_object() : j.is_array(); };
    *out = root == Root::Object ? Json::object() : Json::array();
    return zv::readOwnFile(path, what, kMaxFileBytes, [&](const QByteArray& raw, bool* salvaged) {
        bool converted = false;
        const QByteArray bytes = asUtf8Text(raw, &converted);
        const std::string_view text(bytes.constData(), size_t(bytes.size()));
        std::optional<Json> doc = parse(text);
        if (doc && ofKind(*doc)) {
            *out = std::move(*doc);
            // Text in another encoding is not the editor's: it is kept as it was, its content used.
            *salvaged = converted;
            return !converted;
        }
        if (!doc) {
            std::optional<Json> part = salvage(text);
            if (part && ofKind(*part) && !part->empty()) {
                *out = std::move(*part);
                *salvaged = true;
            }
        }
        return false;
    });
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
