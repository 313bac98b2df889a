#pragma once

#include <QString>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// JSON helpers and a small object mapper for the editor's record classes.
// Key order is kept as inserted (stable diffs). Nothing here throws across its boundary.
namespace zv::json {

using Json = nlohmann::ordered_json;

// The deepest nesting of arrays and objects read. Copying, printing or walking a tree recurses once
// a level, so a small file of 70 000 nested arrays would overflow the stack; no file or reply of
// the editor's comes near this.
inline constexpr int kMaxDepth = 256;
// Whether arrays and objects in `text` nest deeper than kMaxDepth (strings are skipped).
bool nestsTooDeep(std::string_view text);
// The reason parse gives for such text.
inline constexpr const char* kTooDeepReason = "arrays or objects are nested more than 256 levels deep";

// Parses text; a bad document, or one nested deeper than kMaxDepth, gives nullopt (and the reason
// in *error).
std::optional<Json> parse(std::string_view text, std::string* error = nullptr);
// The largest JSON file read (a regular file only).
inline constexpr std::int64_t kMaxFileBytes = 256LL * 1024 * 1024;
std::optional<Json> readFile(const QString& path, std::string* error = nullptr);
// Serialises (indent < 0: compact) and writes through a temporary file and a rename.
bool writeFile(const QString& path, const Json& value, int indent = -1, bool waitForDisk = true,
               QString* error = nullptr);
std::string dump(const Json& value, int indent = -1);

// Lenient readers: a missing key or a value of another kind reads as the zero value.
std::int64_t getInt(const Json& object, std::string_view key);
double getDouble(const Json& object, std::string_view key);
bool getBool(const Json& object, std::string_view key); // true, 1 or "1"/"true"
QString getString(const Json& object, std::string_view key);
const Json* getObject(const Json& object, std::string_view key); // null unless an object
const Json* getArray(const Json& object, std::string_view key);  // null unless an array

QString toQString(const Json& value); // "" unless a string
Json fromQString(const QString& s);

// Per-class key table. Reading: missing keys read as zero values, unknown keys are
// ignored. Writing: flags as 0/1; empty text, absent records and empty lists omitted.
template <typename T> class Mapper {
public:
    using Write = std::function<void(const T&, Json&)>;
    using Read = std::function<void(T&, const Json&)>;

    template <typename V> Mapper& number(const char* key, V T::*member) {
        static_assert(std::is_arithmetic_v<V> && !std::is_same_v<V, bool>);
        fields_.push_back({key, [key, member](const T& o, Json& j) { j[key] = o.*member; },
                           [key, member](T& o, const Json& j) {
                               if constexpr (std::is_floating_point_v<V>) {
                                   o.*member = static_cast<V>(getDouble(j, key));
                               } else {
                                   o.*member = static_cast<V>(getInt(j, key));
                               }
                           }});
        return *this;
    }

    Mapper& flag(const char* key, bool T::*member) {
        fields_.push_back({key, [key, member](const T& o, Json& j) { j[key] = (o.*member) ? 1 : 0; },
                           [key, member](T& o, const Json& j) { o.*member = getBool(j, key); }});
        return *this;
    }

    Mapper& text(const char* key, QString T::*member) {
        fields_.push_back({key,
                           [key, member](const T& o, Json& j) {
                               if (!(o.*member).isEmpty()) {
                                   j[key] = (o.*member).toStdString();
                               }
                           },
                           [key, member](T& o, const Json& j) { o.*member = getString(j, key); }});
        return *this;
    }

    template <typename R> Mapper& record(const char* key, std::shared_ptr<R> T::*member, const Mapper<R>& sub) {
        fields_.push_back({key,
                           [key, member, sub](const T& o, Json& j) {
                               if (o.*member) {
                                   j[key] = sub.toJson(*(o.*member));
                               }
                           },
                           [key, member, sub](T& o, const Json& j) {
                               const Json* v = getObject(j, key);
                               o.*member = v ? std::make_shared<R>(sub.fromJson(*v)) : nullptr;
                           }});
        return *this;
    }

    template <typename R> Mapper& list(const char* key, std::vector<R> T::*member, const Mapper<R>& sub) {
        fields_.push_back({key,
                           [key, member, sub](const T& o, Json& j) {
                               if (!(o.*member).empty()) {
                                   Json a = Json::array();
                                   for (const auto& r : o.*member) {
                                       a.push_back(sub.toJson(r));
                                   }
                                   j[key] = std::move(a);
                               }
                           },
                           [key, member, sub](T& o, const Json& j) {
                               (o.*member).clear();
                               if (const Json* a = getArray(j, key)) {
                                   for (const auto& e : *a) {
                                       if (e.is_object()) {
                                           (o.*member).push_back(sub.fromJson(e));
                                       }
                                   }
                               }
                           }});
        return *this;
    }

    // Any other property, through a pair of functions.
    Mapper& custom(const char* key, Write write, Read read) {
        fields_.push_back({key, std::move(write), std::move(read)});
        return *this;
    }

    Json toJson(const T& object) const {
        Json j = Json::object();
        for (const auto& f : fields_) {
            f.write(object, j);
        }
        return j;
    }

    void read(T& object, const Json& j) const {
        if (!j.is_object()) {
            return;
        }
        for (const auto& f : fields_) {
            f.read(object, j);
        }
    }

    T fromJson(const Json& j) const {
        T object{};
        read(object, j);
        return object;
    }

private:
    struct Field {
        const char* key;
        Write write;
        Read read;
    };
    std::vector<Field> fields_;
};

} // namespace zv::json
