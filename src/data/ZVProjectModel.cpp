#include "data/ZVProjectModel.h"

#include "data/ZVStringExtension.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Reading uses the sorted object type: its key look-up stays fast on hostile files with many keys.
using Json = nlohmann::json;

// ---- Writing ----

void appendPlainJsonString(std::string& out, const QString& s) {
    const QByteArray utf8 = s.toUtf8();
    out += '"';
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(c));
                out += buf;
            } else {
                out += char(c);
            }
        }
    }
    out += '"';
}

template <typename F> void appendReal(std::string& out, F value) {
    // JSON has no NaN or infinity; the shortest form reads back to the same value.
    if (!std::isfinite(value)) {
        out += '0';
        return;
    }
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, res.ptr);
}

class TextWriter {
public:
    explicit TextWriter(std::string& out, int depth) : out_(out), depth_(depth) {}

    void text(const char* key, const QString& value, ZVDocTextForm form) {
        if (value.isEmpty()) {
            return;
        }
        beginKey(key);
        if (form == ZVDocTextForm::Encoded) {
            out_ += ZVString::projectJsonStringLiteral(value).toUtf8().toStdString();
        } else {
            appendPlainJsonString(out_, value);
        }
    }
    void i64(const char* key, qint64 v) { number(key, std::to_string(v)); }
    void i32(const char* key, qint32 v) { number(key, std::to_string(v)); }
    void u64(const char* key, quint64 v) { number(key, std::to_string(v)); }
    void flag(const char* key, bool v) { number(key, v ? "1" : "0"); }
    void f64(const char* key, double v) {
        beginKey(key);
        appendReal(out_, v);
    }
    void f32(const char* key, float v) {
        beginKey(key);
        appendReal(out_, v);
    }
    template <typename R> void record(const char* key, const R& r) {
        beginKey(key);
        writeObject(out_, r, depth_ + 1);
    }
    template <typename R> void optionalRecord(const char* key, const std::optional<R>& r) {
        if (r) {
            record(key, *r);
        }
    }
    template <typename R> void list(const char* key, const std::vector<R>& items) {
        beginKey(key);
        if (items.empty()) {
            out_ += "[]";
            return;
        }
        out_ += "[\n";
        for (size_t i = 0; i < items.size(); ++i) {
            indent(depth_ + 1);
            writeObject(out_, items[i], depth_ + 1);
            out_ += i + 1 < items.size() ? ",\n" : "\n";
        }
        indent(depth_);
        out_ += ']';
    }
    template <typename R> void optionalList(const char* key, const std::optional<std::vector<R>>& items) {
        if (items) {
            list(key, *items);
        }
    }

    bool wroteAny() const { return count_ > 0; }

    template <typename R> static void writeObject(std::string& out, const R& r, int depth) {
        out += '{';
        TextWriter w(out, depth);
        // fields() is shared with the reader and so not const; writing never changes the record.
        const_cast<R&>(r).fields(w);
        if (w.wroteAny()) {
            out += '\n';
            w.indent(depth);
        }
        out += '}';
    }

private:
    void indent(int depth) { out_.append(size_t(depth) * 2, ' '); }
    void beginKey(const char* key) {
        out_ += count_++ ? ",\n" : "\n";
        indent(depth_ + 1);
        out_ += '"';
        out_ += key;
        out_ += "\": ";
    }
    void number(const char* key, const std::string& digits) {
        beginKey(key);
        out_ += digits;
    }

    std::string& out_;
    int depth_;
    int count_ = 0;
};

// ---- Reading ----

class JsonReader {
public:
    explicit JsonReader(const Json& object) : j_(object) {}

    void text(const char* key, QString& value, ZVDocTextForm form) {
        const Json* v = find(key);
        value = (v && v->is_string()) ? QString::fromStdString(v->get_ref<const std::string&>()) : QString();
        if (form == ZVDocTextForm::Encoded) {
            // The encoding stored a line feed as CR LF: undo it, or every save would add a CR.
            value = ZVString::projectTextFromFile(value);
        }
    }
    void i64(const char* key, qint64& value) { value = readInt<qint64>(key); }
    void i32(const char* key, qint32& value) { value = readInt<qint32>(key); }
    void u64(const char* key, quint64& value) { value = readInt<quint64>(key); }
    void flag(const char* key, bool& value) {
        const Json* v = find(key);
        if (!v) {
            value = false;
        } else if (v->is_boolean()) {
            value = v->get<bool>();
        } else if (v->is_number()) {
            value = v->get<double>() != 0;
        } else {
            value = false;
        }
    }
    void f64(const char* key, double& value) { value = readReal(key); }
    void f32(const char* key, float& value) {
        const double d = readReal(key);
        // Out of float range counts as not finite: the caller's clamps catch it.
        value = std::fabs(d) > double(std::numeric_limits<float>::max()) ? 0.0f : float(d);
    }
    template <typename R> void record(const char* key, R& r) {
        r = R{};
        const Json* v = find(key);
        if (v && v->is_object()) {
            JsonReader sub(*v);
            r.fields(sub);
        }
    }
    template <typename R> void optionalRecord(const char* key, std::optional<R>& r) {
        r.reset();
        const Json* v = find(key);
        if (v && v->is_object()) {
            r.emplace();
            JsonReader sub(*v);
            r->fields(sub);
        }
    }
    template <typename R> void list(const char* key, std::vector<R>& items) {
        items.clear();
        const Json* v = find(key);
        if (v && v->is_array()) {
            readList(*v, items);
        }
    }
    template <typename R> void optionalList(const char* key, std::optional<std::vector<R>>& items) {
        items.reset();
        const Json* v = find(key);
        if (v && v->is_array()) {
            items.emplace();
            readList(*v, *items);
        }
    }

private:
    template <typename R> static void readList(const Json& array, std::vector<R>& items) {
        items.reserve(array.size());
        for (const Json& e : array) {
            if (e.is_object()) {
                R r{};
                JsonReader sub(e);
                r.fields(sub);
                items.push_back(std::move(r));
            }
        }
    }

    const Json* find(const char* key) const {
        if (!j_.is_object()) {
            return nullptr;
        }
        const auto it = j_.find(key);
        return it == j_.end() ? nullptr : &*it;
    }

    double readReal(const char* key) const {
        const Json* v = find(key);
        if (!v || !v->is_number()) {
            return 0;
        }
        const double d = v->get<double>();
        return std::isfinite(d) ? d : 0;
    }

    // Integers keep their value within the target's range; reals are cut toward zero; anything
    // outside the range is clamped to it.
    template <typename I> I readInt(const char* key) const {
        const Json* v = find(key);
        if (!v) {
            return 0;
        }
        using L = std::numeric_limits<I>;
        if (v->is_number_unsigned()) {
            const auto u = v->get<std::uint64_t>();
            return u > std::uint64_t(L::max()) ? L::max() : I(u);
        }
        if (v->is_number_integer()) {
            const auto s = v->get<std::int64_t>();
            if (s < 0 && !L::is_signed) {
                return 0;
            }
            if (L::is_signed && s < std::int64_t(L::min())) {
                return L::min();
            }
            if (s > 0 && std::uint64_t(s) > std::uint64_t(L::max())) {
                return L::max();
            }
            return I(s);
        }
        if (v->is_number_float()) {
            const double d = v->get<double>();
            if (!std::isfinite(d)) {
                return 0;
            }
            if (d <= double(L::min())) {
                return L::min();
            }
            if (d >= double(L::max())) {
                return L::max();
            }
            return I(d);
        }
        if (v->is_boolean()) {
            return v->get<bool>() ? 1 : 0;
        }
        return 0;
    }

    const Json& j_;
};

} // namespace

std::string ZVProjectModel::toJsonText() const {
    std::string out;
    out.reserve(4096 + TimeLine.size() * 4096);
    TextWriter::writeObject(out, *this, 0);
    out += '\n';
    return out;
}

ZVProjectModel ZVProjectModel::fromJson(const nlohmann::json& object) {
    ZVProjectModel root;
    JsonReader reader(object);
    root.fields(reader);
    return root;
}

std::optional<ZVProjectModel> ZVProjectModel::fromJsonText(const QByteArray& bytes) {
    const Json parsed = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        return std::nullopt;
    }
    const auto timeLine = parsed.find("TimeLine");
    if (timeLine != parsed.end() && !timeLine->is_array()) {
        return std::nullopt;
    }
    return fromJson(parsed);
}

quint64 ZVProjectModel::lineTypeForTrackType(quint64 trackType) {
    switch (trackType) {
    case 1:
        return 6;
    case 2:
        return 9;
    case 3:
        return 1;
    case 4:
        return 2;
    case 5:
        return 3;
    case 6:
        return 4;
    case 7:
        return 5;
    default:
        return trackType;
    }
}

quint64 ZVProjectModel::trackTypeForLineType(quint64 lineType) {
    switch (lineType) {
    case 6:
        return 1;
    case 9:
        return 2;
    case 1:
        return 3;
    case 2:
        return 4;
    case 3:
        return 5;
    case 4:
        return 6;
    case 5:
        return 7;
    default:
        return lineType;
    }
}
