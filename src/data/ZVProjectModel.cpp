#include "data/ZVProjectModel.h"

#include "data/VETypes.h"
#include "data/ZVStringExtension.h"
#include "platform/Json.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_set>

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
    void optionalF64(const char* key, const std::optional<double>& v) {
        if (v) {
            f64(key, *v);
        }
    }
    void optionalU64(const char* key, const std::optional<quint64>& v) {
        if (v) {
            u64(key, *v);
        }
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

    void extras(const ZVDocExtras& e) {
        if (!e.is_object()) {
            return;
        }
        for (auto it = e.begin(); it != e.end(); ++it) {
            out_ += count_++ ? ",\n" : "\n";
            indent(depth_ + 1);
            out_ += nlohmann::json(it.key()).dump();
            out_ += ": ";
            out_ += it.value().dump();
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

// Reading is strict: a value of the wrong kind is refused with the field's place in the file
// rather than replaced by a default that a later save would write back. Integral reals stand
// for integers when they convert exactly; flags are 0, 1, true or false.
class JsonReader {
public:
    JsonReader(const Json& object, std::string where, std::string& error)
        : j_(object), where_(std::move(where)), error_(error) {}

    void text(const char* key, QString& value, ZVDocTextForm form) {
        value.clear();
        const Json* v = find(key);
        if (!v) {
            return;
        }
        if (!v->is_string()) {
            fail(key, "is not a text");
            return;
        }
        value = QString::fromStdString(v->get_ref<const std::string&>());
        if (form == ZVDocTextForm::Encoded) {
            // The encoding stored a line feed as CR LF: undo it, or every save would add a CR.
            value = ZVString::projectTextFromFile(value);
        }
    }
    void i64(const char* key, qint64& value) { value = readInt<qint64>(key); }
    void i32(const char* key, qint32& value) { value = readInt<qint32>(key); }
    void u64(const char* key, quint64& value) { value = readInt<quint64>(key); }
    void flag(const char* key, bool& value) {
        value = false;
        const Json* v = find(key);
        if (!v) {
            return;
        }
        if (v->is_boolean()) {
            value = v->get<bool>();
        } else if (v->is_number() && (v->get<double>() == 0 || v->get<double>() == 1)) {
            value = v->get<double>() == 1;
        } else {
            fail(key, "is not 0 or 1");
        }
    }
    void f64(const char* key, double& value) { value = readReal(key); }
    void optionalF64(const char* key, std::optional<double>& value) {
        value.reset();
        if (j_.contains(key)) {
            value = readReal(key);
        }
    }
    void optionalU64(const char* key, std::optional<quint64>& value) {
        value.reset();
        if (j_.contains(key)) {
            value = readInt<quint64>(key);
        }
    }
    void f32(const char* key, float& value) {
        const double d = readReal(key);
        if (std::fabs(d) > double(std::numeric_limits<float>::max())) {
            fail(key, "is out of range");
            value = 0;
            return;
        }
        value = float(d);
    }
    template <typename R> void record(const char* key, R& r) {
        r = R{};
        if (const Json* v = findKind(key, &Json::is_object, "is not an object")) {
            JsonReader sub(*v, place(key), error_);
            r.fields(sub);
        }
    }
    template <typename R> void optionalRecord(const char* key, std::optional<R>& r) {
        r.reset();
        if (const Json* v = findKind(key, &Json::is_object, "is not an object")) {
            r.emplace();
            JsonReader sub(*v, place(key), error_);
            r->fields(sub);
        }
    }
    template <typename R> void list(const char* key, std::vector<R>& items) {
        items.clear();
        if (const Json* v = findKind(key, &Json::is_array, "is not a list")) {
            readList(*v, key, items);
        }
    }
    template <typename R> void optionalList(const char* key, std::optional<std::vector<R>>& items) {
        items.reset();
        if (const Json* v = findKind(key, &Json::is_array, "is not a list")) {
            items.emplace();
            readList(*v, key, *items);
        }
    }

    // Keys the record does not know are kept with their values, to be written back as they came.
    void extras(ZVDocExtras& e) {
        e = nullptr;
        if (found_ == j_.size()) {
            return;
        }
        for (auto it = j_.begin(); it != j_.end(); ++it) {
            const std::string& key = it.key();
            const bool known = std::any_of(asked_.begin(), asked_.end(), [&](const char* k) { return key == k; });
            if (!known) {
                e[key] = it.value();
            }
        }
    }

private:
    template <typename R> void readList(const Json& array, const char* key, std::vector<R>& items) {
        items.reserve(array.size());
        for (size_t i = 0; i < array.size() && error_.empty(); ++i) {
            const std::string at = place(key) + '[' + std::to_string(i) + ']';
            if (!array[i].is_object()) {
                error_ = at + " is not an object";
                return;
            }
            R r{};
            JsonReader sub(array[i], at, error_);
            r.fields(sub);
            items.push_back(std::move(r));
        }
    }

    std::string place(const char* key) const { return where_.empty() ? key : where_ + '.' + key; }

    void fail(const char* key, const char* why) {
        if (error_.empty()) {
            error_ = place(key) + ' ' + why;
        }
    }

    const Json* find(const char* key) {
        asked_.push_back(key);
        const auto it = j_.find(key);
        if (it == j_.end()) {
            return nullptr;
        }
        ++found_;
        return &*it;
    }

    const Json* findKind(const char* key, bool (Json::*is)() const noexcept, const char* why) {
        const Json* v = find(key);
        if (v && !(v->*is)()) {
            fail(key, why);
            return nullptr;
        }
        return v;
    }

    double readReal(const char* key) {
        const Json* v = find(key);
        if (!v) {
            return 0;
        }
        if (!v->is_number()) {
            fail(key, "is not a number");
            return 0;
        }
        return v->get<double>();
    }

    // Integers must fit the field; a real is taken only when it is a whole number in range.
    template <typename I> I readInt(const char* key) {
        const Json* v = find(key);
        if (!v) {
            return 0;
        }
        using L = std::numeric_limits<I>;
        if (v->is_number_unsigned()) {
            const auto u = v->get<std::uint64_t>();
            if (u <= std::uint64_t(L::max())) {
                return I(u);
            }
        } else if (v->is_number_integer()) {
            const auto s = v->get<std::int64_t>();
            if ((s >= 0 || L::is_signed) && (s < 0 || std::uint64_t(s) <= std::uint64_t(L::max())) &&
                (!L::is_signed || s >= std::int64_t(L::min()))) {
                return I(s);
            }
        } else if (v->is_number_float()) {
            const double d = v->get<double>();
            // 2^63 and 2^64 are exact doubles; the bounds keep the cast defined.
            const double upper = L::is_signed ? 9223372036854775808.0 : 18446744073709551616.0;
            if (d == std::trunc(d) && d >= double(L::min()) && d < upper && d <= double(L::max())) {
                return I(d);
            }
        } else {
            fail(key, "is not a number");
            return 0;
        }
        fail(key, "is out of range");
        return 0;
    }

    const Json& j_;
    std::string where_;
    std::string& error_;
    // The keys this record knows (asked for, present or not) and how many of them were present.
    std::vector<const char*> asked_;
    std::size_t found_ = 0;
};

struct ParseStopped {
    std::string why;
};

// Text lengths, per key: a path within PATH_MAX bytes, a caption, a name. Reports the first text
// over its bound with its place in the file.
class TextBounds {
public:
    explicit TextBounds(std::string& error, std::string where = {}) : error_(error), where_(std::move(where)) {}

    void text(const char* key, const QString& value, ZVDocTextForm) {
        // A UTF-16 unit takes at most 3 UTF-8 bytes: short texts fit every bound.
        if (!error_.empty() || value.size() <= ZVProjectModel::kMaxNameChars / 4) {
            return;
        }
        const std::string k = key;
        if (isPath(k)) {
            if (value.toUtf8().size() > ZVProjectModel::kMaxPathBytes) {
                fail(key, std::to_string(ZVProjectModel::kMaxPathBytes) + " bytes");
            }
        } else if (k == "Text" || k == "strDisplayText") {
            // A subtitle or text clip is named after its caption.
            if (value.size() > ZVProjectModel::kMaxCaptionChars) {
                fail(key, std::to_string(ZVProjectModel::kMaxCaptionChars) + " characters");
            }
        } else if (value.size() > ZVProjectModel::kMaxNameChars) {
            fail(key, std::to_string(ZVProjectModel::kMaxNameChars) + " characters");
        }
    }
    template <typename T> void i64(const char*, T&) {}
    template <typename T> void i32(const char*, T&) {}
    template <typename T> void u64(const char*, T&) {}
    template <typename T> void flag(const char*, T&) {}
    template <typename T> void f64(const char*, T&) {}
    template <typename T> void optionalF64(const char*, T&) {}
    template <typename T> void optionalU64(const char*, T&) {}
    template <typename T> void f32(const char*, T&) {}
    void extras(const ZVDocExtras&) {}
    template <typename R> void record(const char* key, R& r) {
        TextBounds sub(error_, place(key));
        r.fields(sub);
    }
    template <typename R> void optionalRecord(const char* key, std::optional<R>& r) {
        if (r) {
            record(key, *r);
        }
    }
    template <typename R> void list(const char* key, std::vector<R>& items) {
        for (size_t i = 0; i < items.size() && error_.empty(); ++i) {
            TextBounds sub(error_, place(key) + '[' + std::to_string(i) + ']');
            items[i].fields(sub);
        }
    }
    template <typename R> void optionalList(const char* key, std::optional<std::vector<R>>& items) {
        if (items) {
            list(key, *items);
        }
    }

private:
    static bool isPath(const std::string& key) {
        static const std::unordered_set<std::string> paths = {"MaterialPath", "FilePath",  "MaterialCover",
                                                              "ReverseFile",  "bkImage",   "MediaMask",
                                                              "MA_Config",    "TransFile", "TransCover"};
        return paths.count(key) > 0;
    }
    std::string place(const char* key) const { return where_.empty() ? key : where_ + '.' + key; }
    void fail(const char* key, const std::string& bound) {
        error_ = place(key) + " is longer than " + bound;
    }

    std::string& error_;
    std::string where_;
};

// One rule per field for numbers the editor shows and plays. Times beyond what the timeline can
// show and speeds it cannot play are refused (clamping them would silently change the edit);
// levels are clamped to the range their controls offer.
class RangeCheck {
public:
    // With `clamp` false nothing is changed: only what the reader would refuse is reported.
    explicit RangeCheck(std::string& error, bool clamp = true) : error_(error), clamp_(clamp) {}

    void project(ZVProjectModel& root) {
        // The editor keeps one of its six frames: another number would be saved back as 16:9.
        if (root.AspectRation < AspectRation16_9 || root.AspectRation > AspectRation6_7) {
            refuse("AspectRation");
        }
        rows(root);
        texts(root);
        for (const ZVDocTimeLineModel& track : root.TimeLine) {
            if (track.LineType == 0) {
                mainTrack(track);
            }
        }
        for (size_t t = 0; t < root.TimeLine.size(); ++t) {
            auto& list = root.TimeLine[t].MaterialList;
            // Clips on a kind of row the editor cannot show would be dropped by the next save.
            if (!list.empty() && !isKnownLineType(root.TimeLine[t].LineType) && error_.empty()) {
                error_ = "TimeLine[" + std::to_string(t) + "].LineType " + std::to_string(root.TimeLine[t].LineType) +
                         " is a kind of row this editor does not know";
            }
            for (size_t m = 0; m < list.size(); ++m) {
                material(list[m], "TimeLine[" + std::to_string(t) + "].MaterialList[" + std::to_string(m) + "].");
            }
        }
    }

private:
    static constexpr qint64 AspectRation16_9 = 0;
    static constexpr qint64 AspectRation6_7 = 5;

    // Every row becomes a widget: a file may not ask for more than anyone makes by hand.
    void rows(const ZVProjectModel& root) {
        const qint64 most = ZVProjectModel::kMaxRowsOfKind;
        const std::pair<const char*, qint64> counters[] = {
            {"PictureInVideoCount", root.PictureInVideoCount}, {"FilterCount", root.FilterCount},
            {"OverlayCount", root.OverlayCount},               {"MusicCount", root.MusicCount},
            {"RecordAudioCount", root.RecordAudioCount},       {"TextCount", root.TextCount / 2}};
        for (const auto& [key, n] : counters) {
            if (n > most) {
                refuse(key);
            }
        }
        std::array<qint64, 10> ofKind{};
        for (size_t t = 0; t < root.TimeLine.size(); ++t) {
            const quint64 kind = root.TimeLine[t].LineType;
            if (kind < ofKind.size() && ++ofKind[kind] > most && error_.empty()) {
                error_ = "TimeLine[" + std::to_string(t) + "] is one row more than the " + std::to_string(most) +
                         " rows of its kind a project may hold";
            }
        }
        if (root.TimeLine.size() > ofKind.size() * size_t(most) && error_.empty()) {
            error_ = "TimeLine holds more rows than a project may hold";
        }
    }

    // The main track is laid out end to end, whatever the stored starts say: every clip must still
    // fit the timeline's length after any of the others, as the writer stores start + source length.
    void mainTrack(const ZVDocTimeLineModel& track) {
        const auto& list = track.MaterialList;
        std::vector<double> lengths(list.size());
        double total = 0;
        for (size_t m = 0; m < list.size(); ++m) {
            const ZVDocMaterialModel& r = list[m];
            const double cut = r.EndCutTime > r.StartCutTime ? double(r.EndCutTime - r.StartCutTime) : 0.0;
            // The longest the clip can be laid out: at its speed when slower than normal (a picture
            // plays at normal speed), one microsecond over for rounding.
            const double speed = r.Speed > 0 ? std::min(r.Speed, 1.0) : 1.0;
            lengths[m] = std::ceil(cut / speed) + 1;
            total += lengths[m];
        }
        const double most = double(ZVProjectModel::kMaxTimeUs);
        if (total > most && error_.empty()) {
            error_ = "the main track laid out end to end runs past " + std::to_string(qint64(ZVClipLimits::kMaxTime) / 3600) +
                     " hours (" + std::to_string(qint64(total / 1e6)) + " s)";
        }
        for (size_t m = 0; m < list.size() && error_.empty(); ++m) {
            const double start = total - lengths[m];
            if (start > most || start + double(list[m].TotalTime) > most) {
                error_ = "the main track laid out end to end runs past " + std::to_string(qint64(ZVClipLimits::kMaxTime) / 3600) +
                         " hours (MaterialList[" + std::to_string(m) + "] would end at " +
                         std::to_string(qint64((start + double(list[m].TotalTime)) / 1e6)) + " s)";
            }
        }
    }

    void texts(ZVProjectModel& root) {
        TextBounds bounds(error_);
        root.fields(bounds);
    }

    // The row kinds the reader builds rows for (a stored 7 reads as the voice row).
    static bool isKnownLineType(quint64 lineType) { return ZVProjectModel::trackTypeForLineType(lineType) <= 7; }
    void material(ZVDocMaterialModel& r, const std::string& at) {
        time(at + "StartTimeLine", r.StartTimeLine);
        time(at + "TotalTime", r.TotalTime);
        time(at + "EndTimeLine", r.EndTimeLine);
        // The writer stores the end as start + length: a file whose own end is in range but whose
        // sum is not would open and then never save.
        if (r.StartTimeLine <= quint64(ZVProjectModel::kMaxTimeUs) && r.TotalTime <= quint64(ZVProjectModel::kMaxTimeUs)) {
            time(at + "EndTimeLine", r.StartTimeLine + r.TotalTime);
        }
        time(at + "StartCutTime", r.StartCutTime);
        time(at + "EndCutTime", r.EndCutTime);
        // A cut that runs backwards has no content: kept, it would close the main track up over it.
        if (r.EndCutTime < r.StartCutTime && error_.empty()) {
            error_ = at + "EndCutTime comes before the cut's start";
        }
        if (r.Trans) {
            time(at + "Trans.StartTimeLine", r.Trans->StartTimeLine);
            time(at + "Trans.EndTimeLine", r.Trans->EndTimeLine);
        }
        for (size_t i = 0; i < r.Scale.size(); ++i) {
            const std::string zoom = at + "Scale[" + std::to_string(i) + "].";
            signedTime(zoom + "StartTimeLine", r.Scale[i].StartTimeLine);
            signedTime(zoom + "EndTimeLine", r.Scale[i].EndTimeLine);
        }
        // 0 is "never set" in older files and plays at normal speed.
        if (r.Speed != 0 && !(r.Speed >= ZVProjectModel::kMinSpeed && r.Speed <= ZVProjectModel::kMaxSpeed)) {
            refuse(at + "Speed");
        }
        if (r.AudioSpeed &&
            !(*r.AudioSpeed >= ZVProjectModel::kMinSpeed && *r.AudioSpeed <= ZVProjectModel::kMaxSpeed)) {
            refuse(at + "AudioSpeed");
        }
        if (!clamp_) {
            return;
        }
        r.Volume = std::clamp(r.Volume, 0.0f, ZVProjectModel::kMaxVolume);
        r.VideoTransparency = std::clamp(r.VideoTransparency, 0.0f, 1.0f);
        // Numbers the engine takes as 32-bit codes and placements it multiplies by frame sizes:
        // out of range they would be cut or overflow there, and be written back as read.
        r.Angle = turn(r.Angle);
        if (r.AudioEffect < 0 || r.AudioEffect > kLastVoiceEffect) {
            r.AudioEffect = 0; // what the engine plays for an unknown code
        }
        r.AudioNsLevel = std::clamp(r.AudioNsLevel, 0, kMaxNoiseLevel);
        if (r.MediaBlend < -1 || r.MediaBlend > kLastBlendMode) {
            r.MediaBlend = -1; // no blend mode
        }
        for (ZVDocRect* rect : {&r.rcMediaPos, &r.rcCrop}) {
            place(*rect);
        }
        for (ZVDocZoomModel& zoom : r.Scale) {
            place(zoom.rect);
        }
        for (std::vector<ZVDocRect>* list : {&r.MosaicList, &r.DelogoList}) {
            for (ZVDocRect& rect : *list) {
                place(rect);
            }
        }
        r.MA_StartTime = std::clamp(r.MA_StartTime, 0.0, double(ZVProjectModel::kMaxTimeUs));
        r.MA_DurationTime = std::clamp(r.MA_DurationTime, 0.0, double(ZVProjectModel::kMaxTimeUs));
        if (r.TextParam) {
            for (ZVDocTextModel& t : *r.TextParam) {
                t.Transpancy = std::clamp(t.Transpancy, 0.0, 1.0);
                t.FontSize = std::clamp<qint64>(t.FontSize, 0, ZVProjectModel::kMaxFontSize);
                if (!std::isfinite(t.TextAngle)) {
                    t.TextAngle = 0;
                } else if (std::fabs(t.TextAngle) > 3600) {
                    t.TextAngle = std::fmod(t.TextAngle, 360.0);
                }
                place(t.rcTextPos);
            }
        }
    }
    static constexpr qint64 kLastVoiceEffect = 16;
    static constexpr qint32 kMaxNoiseLevel = 4;
    static constexpr qint64 kLastBlendMode = 13;
    // Placements are fractions of the frame; a clip may stand well outside it, not without bound.
    static constexpr float kMaxPlace = 10000;
    // A turn beyond ten whole turns keeps only its angle within one.
    static qint64 turn(qint64 degrees) { return degrees < -3600 || degrees > 3600 ? degrees % 360 : degrees; }
    static void place(ZVDocRect& r) {
        for (float* v : {&r.Left, &r.Top, &r.Right, &r.Bottom}) {
            *v = std::isfinite(*v) ? std::clamp(*v, -kMaxPlace, kMaxPlace) : 0.0f;
        }
    }
    void time(const std::string& at, quint64 us) {
        if (us > quint64(ZVProjectModel::kMaxTimeUs)) {
            refuse(at);
        }
    }
    void signedTime(const std::string& at, qint64 us) {
        if (us < 0 || us > ZVProjectModel::kMaxTimeUs) {
            refuse(at);
        }
    }
    void refuse(const std::string& at) {
        if (error_.empty()) {
            error_ = at + " is out of range";
        }
    }
    std::string& error_;
    bool clamp_;
};

} // namespace

qint64 ZVDocTime::microseconds(double seconds) {
    const double us = seconds * 1000000.0;
    const double nearest = std::round(us);
    // N µs read as N / 1e6 s must write N again, not N - 1, or every open-and-save cycle would
    // shorten times by 1 µs.
    if (std::isfinite(us) && std::fabs(nearest) < 9.2e18 && std::fabs(us - nearest) <= std::fabs(us) * 1e-12) {
        return qint64(nearest);
    }
    return ZVSecondsToMicroseconds(seconds);
}

quint64 ZVDocTime::unsignedMicroseconds(double seconds) {
    const qint64 us = microseconds(seconds);
    return us > 0 ? quint64(us) : 0;
}

double ZVDocTime::seconds(quint64 us) {
    return ZVMicrosecondsToSeconds(int64_t(std::min<quint64>(us, quint64(INT64_MAX))));
}

double ZVDocTime::plainSeconds(double us) {
    return std::isfinite(us) ? std::max(0.0, us) / 1000000.0 : 0.0;
}

qint64 ZVDocTime::spanMicroseconds(double seconds) {
    const double us = std::max(0.0, seconds) * 1000000.0;
    return std::isfinite(us) && us < 9.2e18 ? std::llround(us) : 0;
}

double ZVDocTime::transitionLength(qint64 span) {
    return double(float(double(std::max<qint64>(span, 0)) / 1000000.0));
}

std::optional<double> ZVDocTime::keep(double exact, double readBack) {
    // Unequal finite doubles differ in their bits (only -0.0 and 0.0 compare equal, one time).
    if (std::isfinite(exact) && exact >= 0 && exact != readBack) {
        return exact;
    }
    return std::nullopt;
}

double ZVDocTime::pick(const std::optional<double>& kept, const std::function<bool(double)>& writesAsStored,
                       double readBack) {
    if (kept && std::isfinite(*kept) && *kept >= 0 && writesAsStored(*kept)) {
        return *kept;
    }
    return readBack;
}

std::string ZVProjectModel::writeRefusal(const ZVProjectModel& root, std::size_t textBytes) {
    if (textBytes > std::size_t(kMaxFileBytes)) {
        return "the project would take " + std::to_string(textBytes / (1024 * 1024)) + " MB, more than the " +
               std::to_string(kMaxFileBytes / (1024 * 1024)) + " MB a project file may hold";
    }
    std::string problem;
    // Reports only: no value is changed when clamping is off. (Callers say the file could not be
    // opened again, once.)
    RangeCheck(problem, false).project(const_cast<ZVProjectModel&>(root));
    return problem;
}

std::string ZVProjectModel::toJsonText() const {
    std::string out;
    out.reserve(4096 + TimeLine.size() * 4096);
    TextWriter::writeObject(out, *this, 0);
    out += '\n';
    return out;
}

ZVProjectModel ZVProjectModel::fromJson(const nlohmann::json& object, std::string* error) {
    ZVProjectModel root;
    std::string problem;
    if (object.is_object()) {
        JsonReader reader(object, std::string(), problem);
        root.fields(reader);
        if (problem.empty()) {
            RangeCheck(problem).project(root);
        }
    } else {
        problem = "the document is not an object";
    }
    if (error) {
        *error = problem;
    }
    return root;
}

std::optional<ZVProjectModel> ZVProjectModel::fromJsonText(const QByteArray& bytes, std::string* error,
                                                           const std::function<bool()>& cancelled) {
    std::string problem;
    const auto refuse = [&](std::string why) -> std::optional<ZVProjectModel> {
        if (error) {
            *error = std::move(why);
        }
        return std::nullopt;
    };
    if (bytes.size() > kMaxFileBytes) {
        return refuse("the file is larger than " + std::to_string(kMaxFileBytes / (1024 * 1024)) + " MB");
    }
    if (zv::json::nestsTooDeep(std::string_view(bytes.constData(), size_t(bytes.size())))) {
        return refuse(std::string("the file's ") + zv::json::kTooDeepReason);
    }
    // Keys seen per open object: a repeated key would silently replace the first value.
    std::vector<std::unordered_set<std::string>> seen;
    std::size_t events = 0;
    // By depth: an object starting at depth d reports its keys at depth d + 1. (The end of a
    // skipped object is not reported, so the sets are found by depth rather than kept as a stack.)
    const Json::parser_callback_t watch = [&](int depth, Json::parse_event_t event, Json& value) {
        if ((++events & 0xFFFF) == 0 && cancelled && cancelled()) {
            throw ParseStopped{"opening was cancelled"};
        }
        switch (event) {
        case Json::parse_event_t::object_start:
            seen.resize(size_t(depth) + 1);
            seen[size_t(depth)].clear();
            return true;
        case Json::parse_event_t::key: {
            const std::string& key = value.get_ref<const std::string&>();
            if (depth < 1 || size_t(depth) > seen.size() || !seen[size_t(depth) - 1].insert(key).second) {
                // A hostile key may be megabytes long: the message names its start.
                const std::string shown = key.size() > 64 ? key.substr(0, 64) + "..." : key;
                throw ParseStopped{"the key \"" + shown + "\" appears twice in one object"};
            }
            return true; // unknown keys too: they are written back as they came
        }
        default:
            return true;
        }
    };
    Json parsed;
    try {
        parsed = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), watch, false);
    } catch (const ParseStopped& stop) {
        return refuse(stop.why);
    }
    if (parsed.is_discarded()) {
        return refuse("the file is not JSON text");
    }
    if (!parsed.is_object()) {
        return refuse("the file is not a JSON object");
    }
    // Every file the editor writes has these; without them the text is some other JSON.
    for (const char* key : {"AspectRation", "TimeLine"}) {
        if (!parsed.contains(key)) {
            return refuse(std::string("the key \"") + key + "\" is missing");
        }
    }
    ZVProjectModel root = fromJson(parsed, &problem);
    if (!problem.empty()) {
        return refuse(problem);
    }
    return root;
}

namespace {

bool any(const ZVDocExtras& e) {
    return e.is_object() && !e.empty();
}

bool secondsHaveExtras(const std::optional<ZVDocSeconds>& s) {
    return s && any(s->extras);
}

template <typename R, typename F> void graftList(std::vector<R>& written, const std::vector<R>& read, F graft) {
    for (size_t i = 0; i < written.size() && i < read.size(); ++i) {
        graft(written[i], read[i]);
    }
}

void graftSeconds(std::optional<ZVDocSeconds>& written, const std::optional<ZVDocSeconds>& read) {
    if (secondsHaveExtras(read)) {
        if (!written) {
            written.emplace();
        }
        written->extras = read->extras;
    }
}

} // namespace

bool ZVDocHasExtras(const ZVDocMaterialModel& r) {
    const auto rects = [](const std::vector<ZVDocRect>& list) {
        return std::any_of(list.begin(), list.end(), [](const ZVDocRect& x) { return any(x.extras); });
    };
    return any(r.extras) || any(r.rcMediaPos.extras) || any(r.rcCrop.extras) || secondsHaveExtras(r.Seconds) ||
           (r.Trans && (any(r.Trans->extras) || secondsHaveExtras(r.Trans->Seconds))) ||
           std::any_of(r.Scale.begin(), r.Scale.end(),
                       [](const ZVDocZoomModel& z) { return any(z.extras) || secondsHaveExtras(z.Seconds); }) ||
           rects(r.MosaicList) || rects(r.DelogoList) ||
           (r.TextParam && std::any_of(r.TextParam->begin(), r.TextParam->end(), [](const ZVDocTextModel& t) {
                return any(t.extras) || any(t.rcTextPos.extras);
            }));
}

void ZVDocGraftExtras(ZVDocMaterialModel& written, const ZVDocMaterialModel& read) {
    written.extras = read.extras;
    written.rcMediaPos.extras = read.rcMediaPos.extras;
    written.rcCrop.extras = read.rcCrop.extras;
    graftSeconds(written.Seconds, read.Seconds);
    if (written.Trans && read.Trans) {
        written.Trans->extras = read.Trans->extras;
        graftSeconds(written.Trans->Seconds, read.Trans->Seconds);
    }
    graftList(written.Scale, read.Scale, [](ZVDocZoomModel& w, const ZVDocZoomModel& r) {
        w.extras = r.extras;
        graftSeconds(w.Seconds, r.Seconds);
    });
    const auto rect = [](ZVDocRect& w, const ZVDocRect& r) { w.extras = r.extras; };
    graftList(written.MosaicList, read.MosaicList, rect);
    graftList(written.DelogoList, read.DelogoList, rect);
    if (written.TextParam && read.TextParam) {
        graftList(*written.TextParam, *read.TextParam, [](ZVDocTextModel& w, const ZVDocTextModel& r) {
            w.extras = r.extras;
            w.rcTextPos.extras = r.rcTextPos.extras;
        });
    }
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
