#pragma once

#include <QByteArray>
#include <QFont>
#include <QSizeF>
#include <QString>

// Shared string operations: the engine's C-string form, ranges, digests, ratios and the
// project string encoding.
namespace ZVString {

// A range in UTF-16 units; location NotFound means none.
struct Range {
    static constexpr qsizetype NotFound = -1;
    qsizetype location = NotFound;
    qsizetype length = 0;
    bool found() const { return location != NotFound; }
    bool operator==(const Range&) const = default;
};

// The UTF-8 bytes handed to the engine (zero-terminated through constData()).
QByteArray charValue(const QString& s);
bool isValidRange(const QString& s, Range range);
bool contains(const QString& s, const QString& other);
// What lies between the first match of "<start>.*?<end>" (start and end read as pattern text)
// within `range`; NotFound when nothing matches or the pattern is invalid.
Range rangeBetween(const QString& s, const QString& start, const QString& end, Range range);
Range rangeBetween(const QString& s, const QString& start, const QString& end);
// The rest of s after the first occurrence of `other`; a null QString when it does not occur.
QString subStringFromString(const QString& s, const QString& other);
// The bounding size of `text` in the application font of that size, within 100 × 20 points.
QSizeF textStringSize(const QString& text, double fontSize);
// "a:b" → a ÷ b (single precision); 0 for any other text or a zero divisor.
double ratioValue(const QString& s);

QString MD5ForLower32Bate(const QString& s);
QString MD5ForUpper32Bate(const QString& s);
QString MD5ForLower16Bate(const QString& s);
QString MD5ForUpper16Bate(const QString& s);

// The project string encoding: U+4E01…U+9FFE become "\uxxxx" and a line feed the four
// characters \r\n; everything else is kept. The result stands in JSON text unescaped.
QString utf8ToUnicode(const QString& s);
inline QString unicodeString(const QString& s) {
    return utf8ToUnicode(s);
}
// A complete JSON string literal (with quotes) of a project text: the project encoding above,
// plus JSON escapes for quotes, backslashes and control characters, so any text stays valid JSON.
QString projectJsonStringLiteral(const QString& s);
// A text read back from a project file: the CR LF that the encoding wrote for a line feed becomes
// LF again, so save/open cycles do not add a CR each time.
QString projectTextFromFile(const QString& s);

} // namespace ZVString

// Date texts in the local time zone.
class QDateTime;
namespace ZVDate {
QString stringValue(const QDateTime& date);     // "yyyyMMdd_HHmmss"
QString hhssStringValue(const QDateTime& date); // "HH:mm"
// "yyyy/MM/dd  HH:mm" (two spaces), with the calendar year.
QString monthToSecondStringValue(const QDateTime& date);
} // namespace ZVDate

// Clock texts. Fields are zero-padded and cut, not rounded; hours are not limited to 24.
class ZVTime {
public:
    static QString formatTime(qint64 microseconds);       // "HH:MM:SS"
    static QString getHHMMSSMSTime(qint64 microseconds);  // "HH:MM:SS.cc"
    static QString getHHMMSSTSTime(qint64 microseconds);  // "HH:MM:SS.t"
    static QString getMMSSFromSS(double seconds);         // "HH:MM:SS.cc"
    static QString getMMSSFromSS(const QString& seconds); // the same from a number as text
    // "HH:MM:SS.cc" → seconds; 0 unless there are exactly three fields. The fraction is decimal:
    // ".5" is half a second, ".45" 0.45 s; a last field without "." is whole seconds.
    static double getTimeIntervalWithHHMMSSMS(const QString& text);
};

// Text measuring and small file-name helpers.
class Help {
public:
    // "<microseconds since 1970>.<extension>"
    static QString getTimestampFileName(const QString& extension);
    static QRectF getHeightOfText(const QString& text, double width, double height, const QFont* font = nullptr);
    static QSizeF sizeLineFeedWithFont(const QFont& font, QSizeF maxSize, const QString& text);
    // The family names of the fonts in a font file (registered with the application); empty when none.
    static QStringList customFontArrayWithPath(const QString& path);
};
