/*
 * Holds the option lists of one container at a time, taken from a property list read once at
 * construction. Choosing a format replaces the lists, adds the localized custom entry to the
 * sizes, frame rates and video bit rates, and then fills the parameter set from the first entries.
 * The size list is picked by the project's aspect ratio as it stands at that moment. If the file
 * cannot be read, the option tables stay empty.
 */
#include "export/ZVExportParameterData.h"

#include "data/ZVLanguageManager.h"
#include "data/ZVProjectManager.h"
#include "platform/Paths.h"
#include "platform/Plist.h"

#include <cmath>

namespace {

QStringList stringList(const QVariant& value) {
    QStringList out;
    for (const QVariant& v : value.toList()) {
        out << v.toString();
    }
    return out;
}

bool isArray(const QVariant& value) {
    return value.metaType().id() == QMetaType::QVariantList;
}

} // namespace

ZVExportParameterData& ZVExportParameterData::shareParameterData() {
    static ZVExportParameterData shared(zv::Paths::resourcePath(QStringLiteral("config.plist")));
    return shared;
}

ZVExportParameterData::ZVExportParameterData(const QString& configPath) {
    if (const auto read = zv::plist::readFile(configPath)) {
        configDictionary_ = read->toMap();
    }
}

QStringList* ZVExportParameterData::sizeListForRatio(double ratio) {
    if (!std::isfinite(ratio)) {
        return nullptr;
    }
    // Flooring to thousandths gives whole keys: 9/16 = 0.5625 becomes 562, 16/9 = 1.7777 becomes
    // 1777 and 6/7 becomes 857. The finite check has to come first, because converting infinity or
    // NaN to an integer is undefined.
    switch (static_cast<qint64>(std::floor(ratio * 1000))) {
    case 562:
        return &s_916_;
    case 1777:
        return &s_169_;
    case 1333:
        return &s_43_;
    case 750:
        return &s_34_;
    case 1000:
        return &s_11_;
    case 857:
        return &s_67_;
    default:
        return nullptr;
    }
}

void ZVExportParameterData::setParameterArrayWithFormat(quint64 format) {
    exportFormatString_ = ZVExportFormat::stringFromFormat(format);
    if (exportFormatString_.isEmpty()) {
        return;
    }
    // Only the chosen container's table: a key it lacks must not keep another container's list.
    formatDictionary_ = configDictionary_.value(exportFormatString_).toMap();
    const QVariantMap& f = formatDictionary_;

    struct Slot {
        const char* key;
        QStringList* list;
    };
    const Slot video[] = {{"vcodec", &vcodec_}, {"s_169", &s_169_}, {"s_916", &s_916_},
                          {"s_43", &s_43_},     {"s_34", &s_34_},   {"s_11", &s_11_},
                          {"s_67", &s_67_},     {"b", &b_},         {"r", &r_}};
    const Slot audio[] = {{"acodec", &acodec_}, {"ab", &ab_}, {"ar", &ar_}, {"ac", &ac_}};
    // This one key decides for the whole video table: unless it holds an array, all nine video
    // lists are emptied, whatever else the table contains.
    const bool hasVideoTable = isArray(f.value("vcodec"));
    for (const Slot& slot : video) {
        *slot.list = hasVideoTable ? stringList(f.value(slot.key)) : QStringList();
    }
    const QString custom = localizedString(QStringLiteral("Custom"));
    // After this none of these eight lists is empty, which the first() calls on sizes, b_ and r_
    // below depend on. vcodec_ is left out, so its being empty still tells that there is no video
    // table.
    for (QStringList* list : {&r_, &s_916_, &s_169_, &s_43_, &s_34_, &s_11_, &s_67_, &b_}) {
        list->append(custom);
    }
    const bool hasAudioTable = isArray(f.value("acodec"));
    for (const Slot& slot : audio) {
        *slot.list = hasAudioTable ? stringList(f.value(slot.key)) : QStringList();
    }

    exportModel_ = ZVExportModel(); // every field empty, so width and height 0
    if (!vcodec_.isEmpty()) {
        exportModel_.setVcodec(vcodec_.first());
        if (const QStringList* sizes = sizeListForRatio(ZVProjectManager::sharedManager().aspectRationValue())) {
            exportModel_.setS(sizes->first());
        }
        exportModel_.setB(b_.first());
        exportModel_.setR(r_.first());
    }
    if (!acodec_.isEmpty()) {
        exportModel_.setAcodec(acodec_.first());
        exportModel_.setAb(ab_.isEmpty() ? QString("") : ab_.first());
        exportModel_.setAr(ar_.isEmpty() ? QString("") : ar_.first());
        exportModel_.setAc(ac_.isEmpty() ? QString("") : ac_.first());
    }
}
