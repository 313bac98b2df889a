/*
 * Turns the text parameters of an export into the whole numbers the encoder takes, and names the
 * containers and their default bit rates. The rate and channel getters parse the stored text anew
 * on each call, while width and height are worked out when the size text is set. Text without a
 * leading number counts as 0.
 */
#include "export/ZVExportModel.h"

#include <QHash>

#include <algorithm>

namespace {

// The leading whole number of a decimal text ("29.97" gives 29), 0 when there is none.
int wholeValue(const QString& text) {
    const QString t = text.trimmed();
    qsizetype end = 0;
    if (end < t.size() && (t[end] == '-' || t[end] == '+')) {
        ++end;
    }
    while (end < t.size() && t[end].isDigit()) {
        ++end;
    }
    bool ok = false;
    const qint64 v = t.left(end).toLongLong(&ok);
    // A lone sign, or more digits than 64 bits can hold, fails to parse and gives 0; a value that
    // parses but exceeds 32 bits is clamped.
    return ok ? static_cast<int>(std::clamp<qint64>(v, INT32_MIN, INT32_MAX)) : 0;
}

} // namespace

QString ZVExportFormat::stringFromFormat(quint64 format) {
    static const char* const names[] = {"mp4", "avi", "wmv", "mkv", "mov", "gif", "mp3", "aac"};
    return format < std::size(names) ? QString::fromLatin1(names[format]) : QString();
}

QStringList ZVExportFormat::defaultBitRateArray(const QString& container) {
    static const QHash<QString, QStringList> table = {
        {"mp4", {"7000", "5000", "4000"}}, {"avi", {"8000", "5000", "3000"}}, {"wmv", {"5000", "4000", "3000"}},
        {"mkv", {"8000", "4000", "3000"}}, {"mov", {"8000", "5000", "4000"}}, {"gif", {"7000", "5000", "4000"}},
    };
    return table.value(container);
}

void ZVExportModel::setS(const QString& v) {
    s_ = v;
    if (v.isEmpty()) {
        width_ = 0;
        height_ = 0;
        return;
    }
    const QStringList parts = v.split('x');
    width_ = parts.size() > 1 ? wholeValue(parts.first()) : 0;
    height_ = parts.size() > 1 ? wholeValue(parts.last()) : 0;
}

int ZVExportModel::frameRateValue() const {
    return std::max(1, wholeValue(r_));
}

int ZVExportModel::videoBitRateValue() const {
    return std::max(1, wholeValue(b_));
}

int ZVExportModel::audioBitRateValue() const {
    return std::max(1, wholeValue(ab_));
}

int ZVExportModel::sampleRateValue() const {
    // There is no floor of 1 here: an empty sample rate stays 0, as does an empty channel count
    // below.
    return wholeValue(ar_);
}

int ZVExportModel::channelsValue() const {
    return wholeValue(ac_);
}
