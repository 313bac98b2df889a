/*
 * Converts XML property lists to QVariant trees and back through libplist. Reading goes from
 * readFile to fromXml, which has Qt check the whole document before libplist parses it and
 * toVariant walks the nodes. Writing goes the other way: fromVariant builds a node tree, toXml
 * turns it into text and writeFile replaces the file atomically. Both directions hold the "C"
 * number format while libplist works on text, and free the tree through a guard on its root.
 */
#include "platform/Plist.h"

#include "platform/Paths.h"

#include <QDateTime>
#include <QFile>
#include <QTimeZone>
#include <QXmlStreamReader>

#include <plist/plist.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <memory>

namespace zv::plist {

namespace {

// libplist reads and writes <real> with the C library's number functions, which follow
// LC_NUMERIC: under a comma-decimal locale "0.5" would read as 0. The calling thread uses the
// "C" numbers while a conversion runs, whatever the process locale is.
class CNumbersOnThisThread {
public:
    CNumbersOnThisThread() {
        // Made once and never freed, since any thread may be using it. If newlocale fails,
        // previous_ stays null and the destructor restores nothing.
        static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", nullptr);
        previous_ = c ? uselocale(c) : nullptr;
    }
    ~CNumbersOnThisThread() {
        if (previous_) {
            uselocale(previous_);
        }
    }
    // A copy would restore the old locale a second time, perhaps in the middle of another
    // conversion.
    CNumbersOnThisThread(const CNumbersOnThisThread&) = delete;
    CNumbersOnThisThread& operator=(const CNumbersOnThisThread&) = delete;

private:
    locale_t previous_ = nullptr;
};

// Property-list dates count seconds from 2001-01-01 UTC.
const QDateTime& referenceDate() {
    static const QDateTime ref(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return ref;
}

// plist_free on a root frees everything below it, so only roots go into a Node; the items
// toVariant visits are borrowed from their parent.
struct NodeDeleter {
    void operator()(void* p) const { plist_free(static_cast<plist_t>(p)); }
};
using Node = std::unique_ptr<void, NodeDeleter>;

// `damaged` is raised by what libplist would abort the process on (a string holding a NUL).
QVariant toVariant(plist_t node, int depth, bool& damaged) {
    // Bounds the recursion. The root has depth 0, and a node more than 256 levels below it reads
    // as an invalid QVariant without raising `damaged`.
    if (!node || depth > 256) {
        return {};
    }
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return bool(b);
    }
    case PLIST_UINT: {
        uint64_t v = 0;
        plist_get_uint_val(node, &v);
        // Mirrors the cast in fromVariant: -1 is handed over there as 2^64 - 1, and that value
        // casts back to -1 here.
        return qint64(v);
    }
    case PLIST_REAL: {
        double d = 0;
        plist_get_real_val(node, &d);
        return d;
    }
    case PLIST_STRING: {
        // The pointer and its length: libplist's copying getter asserts that they agree.
        uint64_t length = 0;
        const char* s = plist_get_string_ptr(node, &length);
        // strlen stops at the first NUL, so a four-byte string with a NUL in third place measures
        // 2 against a length of 4.
        if (!s || std::strlen(s) != length || length > uint64_t(std::numeric_limits<qsizetype>::max())) {
            // Nothing lowers the flag again: one bad string at any depth makes fromXml reject the
            // whole document, although the walk itself goes on.
            damaged = true;
            return {};
        }
        return QString::fromUtf8(s, qsizetype(length));
    }
    case PLIST_DATA: {
        char* d = nullptr;
        uint64_t len = 0;
        plist_get_data_val(node, &d, &len);
        // The bytes are copied because the getter's buffer belongs to this code, which frees it on
        // the next line.
        QByteArray out(d ? d : "", qsizetype(len));
        std::free(d);
        return out;
    }
    case PLIST_DATE: {
        int32_t sec = 0;
        int32_t usec = 0;
        plist_get_date_val(node, &sec, &usec);
        // 1 s and 500000 µs give 1500 ms; anything below a millisecond is dropped. Dates before
        // 2001 have negative seconds.
        return referenceDate().addMSecs(qint64(sec) * 1000 + usec / 1000);
    }
    case PLIST_ARRAY: {
        QVariantList list;
        const uint32_t n = plist_array_get_size(node);
        for (uint32_t i = 0; i < n; ++i) {
            // An item of an unsupported kind still takes its place as an invalid QVariant, so the
            // indexes match the file's.
            list.push_back(toVariant(plist_array_get_item(node, i), depth + 1, damaged));
        }
        return list;
    }
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        // A null value marks the end. Each key is a fresh copy to be freed on every turn, and the
        // iterator is freed after the loop. The map sorts by key, so the file's order is not kept.
        for (;;) {
            char* key = nullptr;
            plist_t val = nullptr;
            plist_dict_next_item(node, it, &key, &val);
            if (!val) {
                std::free(key);
                break;
            }
            map.insert(QString::fromUtf8(key ? key : ""), toVariant(val, depth + 1, damaged));
            std::free(key);
        }
        std::free(it);
        return map;
    }
    default:
        return {};
    }
}

// Returns a new tree the caller must free, or null when the value has no property-list form. A
// child put into an array or dictionary belongs to that container from then on.
plist_t fromVariant(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Bool:
        return plist_new_bool(v.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return plist_new_uint(uint64_t(v.toLongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return plist_new_real(v.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        return plist_new_data(b.constData(), uint64_t(b.size()));
    }
    case QMetaType::QDateTime: {
        const qint64 ms = referenceDate().msecsTo(v.toDateTime());
        // Division and remainder both carry the sign, so -1500 ms splits into -1 s and -500000 µs,
        // which add up to the same instant.
        return plist_new_date(int32_t(ms / 1000), int32_t((ms % 1000) * 1000));
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        plist_t arr = plist_new_array();
        for (const QVariant& e : v.toList()) {
            // An entry without a property-list form is left out and later ones move up, since a
            // null node cannot be stored.
            if (plist_t item = fromVariant(e)) {
                plist_array_append_item(arr, item);
            }
        }
        return arr;
    }
    case QMetaType::QVariantMap: {
        plist_t dict = plist_new_dict();
        // Kept in a local because begin() and end() must come from the same map; two toMap() calls
        // would give two.
        const QVariantMap map = v.toMap();
        for (auto it = map.begin(); it != map.end(); ++it) {
            if (plist_t item = fromVariant(it.value())) {
                plist_dict_set_item(dict, it.key().toUtf8().constData(), item);
            }
        }
        return dict;
    }
    default:
        // Other types are written as their text when QVariant can make one. An invalid QVariant
        // cannot, and ends as null.
        if (v.canConvert<QString>()) {
            return plist_new_string(v.toString().toUtf8().constData());
        }
        return nullptr;
    }
}

// Reads to the very end, because a document cut short shows its error only there. atEnd() is also
// true after an error, so the loop stops on broken input.
bool isWellFormedXml(const QByteArray& xml) {
    QXmlStreamReader reader(xml);
    bool sawPlist = false;
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("plist")) {
            sawPlist = true;
        }
    }
    return !reader.hasError() && sawPlist;
}

} // namespace

std::optional<QVariant> fromXml(const QByteArray& xml) {
    // Only the XML form, and only a well-formed document: libplist takes a list cut short as the
    // entries before the cut, and its binary reader hands out keys that abort on reading.
    if (xml.isEmpty() || !isWellFormedXml(xml)) {
        return std::nullopt;
    }
    plist_t root = nullptr;
    // Must be in place before the parse, which is where the text of a <real> becomes a double.
    const CNumbersOnThisThread numbers;
    plist_from_memory(xml.constData(), uint32_t(xml.size()), &root);
    if (!root) {
        return std::nullopt;
    }
    Node guard(root);
    bool damaged = false;
    QVariant value = toVariant(root, 0, damaged);
    if (damaged) {
        return std::nullopt;
    }
    return value;
}

std::optional<QByteArray> toXml(const QVariant& value) {
    plist_t root = fromVariant(value);
    if (!root) {
        return std::nullopt;
    }
    Node guard(root);
    char* xml = nullptr;
    uint32_t len = 0;
    // Needed here and not around fromVariant: a double becomes text only when the XML is made.
    const CNumbersOnThisThread numbers;
    plist_to_xml(root, &xml, &len);
    if (!xml) {
        return std::nullopt;
    }
    QByteArray out(xml, qsizetype(len));
    plist_to_xml_free(xml);
    return out;
}

std::optional<QVariant> readFile(const QString& path) {
    QByteArray bytes;
    if (!readRegularFile(path, kMaxFileBytes, &bytes)) {
        return std::nullopt;
    }
    return fromXml(bytes);
}

bool writeFile(const QString& path, const QVariant& value, QString* error) {
    // Converted before the file is touched, so a value that cannot be expressed leaves the old
    // file as it was.
    const auto xml = toXml(value);
    if (!xml) {
        if (error) {
            *error = QStringLiteral("%1 could not be written: the value has no property-list form").arg(path);
        }
        return false;
    }
    return writeFileAtomically(path, *xml, true, error);
}

} // namespace zv::plist
