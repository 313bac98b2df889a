/*
 * Turns strings, dates, times and fonts into the texts and measures the program stores or shows;
 * apart from font registration, no call leaves state behind for the next. Project texts pass one
 * UTF-16 unit at a time through appendProjectUnit, either plain or as a full JSON literal, and
 * projectTextFromFile undoes the line-break part after JSON decoding. Clock texts made from
 * microseconds share clockFields, which splits the time once so that the formats differ only in
 * the last digits. The measuring functions use Qt font metrics and so need a running
 * QGuiApplication.
 */
#include "data/ZVStringExtension.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QStringList>
#include <QTextLayout>

#include <cmath>

namespace ZVString {

QByteArray charValue(const QString& s) {
    return s.toUtf8();
}

bool isValidRange(const QString& s, Range range) {
    // The location must lie before the end, so an empty string has no valid range, not even one of
    // length 0.
    return range.location != Range::NotFound && range.location >= 0 && range.length >= 0 && range.location < s.size() &&
           range.length <= s.size();
}

bool contains(const QString& s, const QString& other) {
    return s.contains(other);
}

Range rangeBetween(const QString& s, const QString& start, const QString& end, Range range) {
    if (range.location < 0 || range.length < 0 || range.location + range.length > s.size()) {
        return {};
    }
    // The lazy .*? stops at the first possible end text, and since a dot does not match a line
    // feed, the text in between must not contain one.
    const QRegularExpression re(start + QStringLiteral(".*?") + end);
    if (!re.isValid()) {
        return {};
    }
    const QString within = s.mid(range.location, range.length);
    const QRegularExpressionMatch m = re.match(within);
    if (!m.hasMatch()) {
        return {};
    }
    Range r;
    // Capture positions count from the start of `within`, so range.location is added back. For
    // "x<b>hi</b>" with "<b>" and "</b>", the match starts at 1 and is 9 long, giving location 0 +
    // 1 + 3 = 4 and length 9 - 3 - 4 = 2, which is "hi".
    r.location = range.location + m.capturedStart() + start.size();
    r.length = m.capturedLength() - start.size() - end.size();
    if (r.length < 0) {
        return {};
    }
    return r;
}

Range rangeBetween(const QString& s, const QString& start, const QString& end) {
    return rangeBetween(s, start, end, Range{0, s.size()});
}

QString subStringFromString(const QString& s, const QString& other) {
    const qsizetype i = s.indexOf(other);
    if (i < 0) {
        // Null means no match; a match at the very end of s gives an empty string that is not
        // null, so isNull() tells the two apart.
        return QString();
    }
    return s.mid(i + other.size());
}

QSizeF textStringSize(const QString& text, double fontSize) {
    QFont font = QGuiApplication::font();
    font.setPointSizeF(fontSize > 0 ? fontSize : 13);
    const QFontMetricsF fm(font);
    const QRectF r = fm.boundingRect(QRectF(0, 0, 100, 20), Qt::TextWordWrap, text);
    // Text that cannot wrap or fit may measure larger than the layout box, hence the cut to 100 ×
    // 20.
    return QSizeF(std::min(r.width(), 100.0), std::min(r.height(), 20.0));
}

double ratioValue(const QString& s) {
    const QStringList parts = s.split(QLatin1Char(':'));
    if (parts.size() != 2) {
        return 0;
    }
    // Text that is no number converts to 0, so "x:9" gives 0, and "16:x" ends in the zero-divisor
    // case below.
    const float a = parts[0].trimmed().toFloat();
    const float b = parts[1].trimmed().toFloat();
    if (b == 0.0f || !std::isfinite(a) || !std::isfinite(b)) {
        return 0;
    }
    // The division is done in float and then widened: "16:9" gives about 1.7777778, which is not
    // equal to the double 16.0 / 9.0.
    return double(a / b);
}

namespace {
QString md5Hex(const QString& s) {
    QByteArray bytes = s.toUtf8();
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0) {
        bytes.truncate(zero); // the C-string form ends at the first zero byte
    }
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}
} // namespace

QString MD5ForLower32Bate(const QString& s) {
    return md5Hex(s);
}
QString MD5ForUpper32Bate(const QString& s) {
    return md5Hex(s).toUpper();
}
QString MD5ForLower16Bate(const QString& s) {
    // The short form is the middle of the long one: digits 8 to 23 of the 32.
    return md5Hex(s).mid(8, 16);
}
QString MD5ForUpper16Bate(const QString& s) {
    return MD5ForUpper32Bate(s).mid(8, 16);
}

namespace {
// Appends one unit in the project encoding; with `json`, also escapes what would end or break a
// JSON string (quotes, backslashes, control characters).
void appendProjectUnit(QString& out, QChar c, bool json) {
    const char16_t u = c.unicode();
    if (u >= 0x4E01 && u <= 0x9FFE) {
        out += QString::asprintf("\\u%04x", unsigned(u));
    } else if (u == u'\n') {
        // A JSON reader decodes these four characters to CR LF, which projectTextFromFile folds
        // back to the single LF.
        out += QStringLiteral("\\r\\n");
    } else if (!json) {
        out += c;
    } else if (u == u'"') {
        out += QStringLiteral("\\\"");
    } else if (u == u'\\') {
        out += QStringLiteral("\\\\");
    } else if (u == u'\r') {
        // A CR LF in the text is written as \r\r\n, decodes to CR CR LF, and is folded back to CR
        // LF, so it survives a save and reload.
        out += QStringLiteral("\\r");
    } else if (u == u'\t') {
        out += QStringLiteral("\\t");
    } else if (u < 0x20) {
        out += QString::asprintf("\\u%04x", unsigned(u));
    } else {
        out += c;
    }
}
} // namespace

QString utf8ToUnicode(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        appendProjectUnit(out, c, false);
    }
    return out;
}

QString projectJsonStringLiteral(const QString& s) {
    QString out;
    out.reserve(s.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : s) {
        appendProjectUnit(out, c, true);
    }
    out += QLatin1Char('"');
    return out;
}

QString projectTextFromFile(const QString& s) {
    QString out = s;
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return out;
}

} // namespace ZVString

namespace ZVDate {

QString stringValue(const QDateTime& date) {
    return date.toLocalTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
}

QString hhssStringValue(const QDateTime& date) {
    return date.toLocalTime().toString(QStringLiteral("HH:mm"));
}

QString monthToSecondStringValue(const QDateTime& date) {
    // The calendar year: a week-based year would show the neighbouring year around New Year.
    return date.toLocalTime().toString(QStringLiteral("yyyy/MM/dd  HH:mm"));
}

} // namespace ZVDate

namespace {

struct ClockFields {
    qint64 hours, minutes, seconds, micros;
};

ClockFields clockFields(qint64 microseconds) {
    // Negative times show as 0. One microsecond of tolerance: a time typed in hundredths and
    // truncated to microseconds (2.01 s → 2,009,999 µs) must show the hundredths typed.
    const qint64 us = microseconds <= 0 ? 0 : (microseconds == INT64_MAX ? microseconds : microseconds + 1);
    const qint64 whole = us / 1000000;
    // Only the hours are left without a modulus. 3,661,500,000 µs gives whole = 3661, so 1 h, 1
    // min, 1 s and 500,001 µs, the extra one being the tolerance.
    return {whole / 3600, (whole / 60) % 60, whole % 60, us % 1000000};
}

} // namespace

QString ZVTime::formatTime(qint64 microseconds) {
    const auto f = clockFields(microseconds);
    return QString::asprintf("%02lld:%02lld:%02lld", f.hours, f.minutes, f.seconds);
}

QString ZVTime::getHHMMSSMSTime(qint64 microseconds) {
    const auto f = clockFields(microseconds);
    // micros is below 1,000,000, so the division gives 0 to 99 and cuts rather than rounds.
    return QString::asprintf("%02lld:%02lld:%02lld.%02lld", f.hours, f.minutes, f.seconds, f.micros / 10000);
}

QString ZVTime::getHHMMSSTSTime(qint64 microseconds) {
    const auto f = clockFields(microseconds);
    return QString::asprintf("%02lld:%02lld:%02lld.%01lld", f.hours, f.minutes, f.seconds, f.micros / 100000);
}

QString ZVTime::getMMSSFromSS(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) {
        seconds = 0;
    }
    // Whole hundredths in double with a small tolerance, so 2.3 s shows 02.30, not 02.29.
    const double hundredthsTotal = std::floor(seconds * 100.0 + 1e-6);
    // Converting a double beyond the qint64 range is undefined, so huge values are pinned first. A
    // normal 3725.5 s gives 372,550 hundredths and prints 01:02:05.50.
    const qint64 total = hundredthsTotal > 9.2e18 ? INT64_MAX : qint64(hundredthsTotal);
    const qint64 whole = total / 100;
    const qint64 hundredths = total % 100;
    return QString::asprintf("%02lld:%02lld:%02lld.%02lld", whole / 3600, (whole % 3600) / 60, whole % 60, hundredths);
}

QString ZVTime::getMMSSFromSS(const QString& seconds) {
    return getMMSSFromSS(seconds.trimmed().toDouble());
}

double ZVTime::getTimeIntervalWithHHMMSSMS(const QString& text) {
    const QStringList fields = text.trimmed().split(QLatin1Char(':'));
    if (fields.size() != 3) {
        return 0;
    }
    // A field that is no whole number counts as 0 instead of rejecting the text; only the field
    // count does that.
    const double hours = fields[0].trimmed().toLongLong();
    const double minutes = fields[1].trimmed().toLongLong();
    const QString last = fields[2].trimmed();
    const qsizetype dot = last.indexOf(QLatin1Char('.'));
    double seconds = 0;
    double fraction = 0;
    if (dot < 0) {
        seconds = last.toLongLong();
    } else {
        seconds = last.left(dot).toLongLong();
        // The digits follow the last dot while the seconds end at the first, so "3.1.5" reads as
        // 3.5.
        const QString digits = last.mid(last.lastIndexOf(QLatin1Char('.')) + 1);
        bool ok = false;
        const qint64 value = digits.toLongLong(&ok);
        // A tail that is negative, not a number or longer than nine digits adds nothing.
        // "01:02:03.45" gives 45 / 10² = 0.45 and a total of 3600 + 120 + 3 + 0.45 = 3723.45.
        if (ok && value >= 0 && !digits.isEmpty() && digits.size() <= 9) {
            fraction = double(value) / std::pow(10.0, double(digits.size())); // ".5" is 0.5 s
        }
    }
    return hours * 3600 + minutes * 60 + seconds + fraction;
}

QString Help::getTimestampFileName(const QString& extension) {
    // The clock is read in milliseconds, so the last three digits are always 000.
    const qint64 us = QDateTime::currentMSecsSinceEpoch() * 1000;
    return QString::number(us) + QLatin1Char('.') + extension;
}

QRectF Help::getHeightOfText(const QString& text, double width, double height, const QFont* font) {
    QFont f = font ? *font : QGuiApplication::font();
    // The 30-point size applies only to the application font; a font passed in keeps its own size.
    if (!font) {
        f.setPointSizeF(30);
    }
    const QFontMetricsF fm(f);
    const QRectF r = fm.boundingRect(QRectF(0, 0, std::max(0.0, width), std::max(0.0, height)), Qt::TextWordWrap, text);
    // The width returned is the one asked for, not the measured one. With a measured top of 0, the
    // height is the text height plus 4.
    return QRectF(r.x(), r.y(), width, 2 * r.y() + r.height() + 4);
}

QSizeF Help::sizeLineFeedWithFont(const QFont& font, QSizeF maxSize, const QString& text) {
    const QFontMetricsF fm(font);
    const QStringList lines = text.split(QLatin1Char('\n'));
    float w = 0;
    double h1 = 10;
    for (const QString& line : lines) {
        // Flags of 0 and a very wide box keep each line unwrapped, so w becomes the widest line
        // and h1 the sum of the line heights plus 10.
        const QRectF r = fm.boundingRect(QRectF(0, 0, 1e6, maxSize.height()), 0, line);
        w = std::max(w, float(r.width()));
        h1 += r.height();
    }
    w = std::min(double(w), maxSize.width());
    // A text box w wide, sized to fit its wrapped text.
    const QRectF fit = fm.boundingRect(QRectF(0, 0, std::max(1.0, double(w)), 1e6), Qt::TextWordWrap, text);
    const double wv = fit.width() + 10;
    const double h3 = getHeightOfText(text, maxSize.width(), 600, &font).height();
    // Only h1 is capped by maxSize; when the wrapped height h3 is larger it wins, so the result
    // can be taller than maxSize.height().
    return QSizeF(std::min(wv, maxSize.width()), std::max(h3, std::min(h1, maxSize.height())));
}

QStringList Help::customFontArrayWithPath(const QString& path) {
    if (path.isEmpty()) {
        return {};
    }
    const int id = QFontDatabase::addApplicationFont(path);
    // Qt returns -1 for a font it cannot load. Nothing here unregisters a loaded one, so its
    // families stay usable after the call.
    if (id < 0) {
        return {};
    }
    return QFontDatabase::applicationFontFamilies(id);
}
