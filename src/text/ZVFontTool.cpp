/*
 * Builds the list of caption fonts, picks the default one, maps a requested name to an installed
 * family and shortens family names for display. Listing asks the font database afresh each time
 * and replaces the list held by the shared instance, while resolved names stay in a cache for the
 * life of the process. The default name depends on that list and on the interface language.
 * Outside English a display name depends on the default in turn, so each such label goes through a
 * full listing.
 */
#include "text/ZVFontTool.h"

#include "data/ZVLanguageManager.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QMutex>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// Faces that draw Chinese when the chosen family has no such glyphs.
const QStringList& cjkFallbacks() {
    static const QStringList names{QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans CJK TC"),
                                   QStringLiteral("Noto Sans CJK JP"), QStringLiteral("WenQuanYi Micro Hei"),
                                   QStringLiteral("Droid Sans Fallback")};
    return names;
}

// Gives the family Qt really picks for a request, which may differ from the name asked for.
QString matchedFamily(const QString& name) {
    QFont f(name);
    f.setStyleHint(QFont::AnyStyle, QFont::PreferMatch);
    return QFontInfo(f).family();
}

bool isEnglish() {
    return ZVLanguageManager::sharedManager().isEnglishLanguage();
}

} // namespace

ZVFontTool& ZVFontTool::sharedManager() {
    static ZVFontTool tool;
    return tool;
}

QList<QFont> ZVFontTool::fontArray() const {
    QMutexLocker lock(&mutex_);
    return fontArray_;
}

void ZVFontTool::setFontArray(const QList<QFont>& fonts) {
    QMutexLocker lock(&mutex_);
    fontArray_ = fonts;
}

QString ZVFontTool::resolveFamily(const QString& name) {
    const QString wanted = name.trimmed();
    if (wanted.isEmpty()) {
        return {};
    }
    // One lock covers both lookup and insertion, so threads asking at once do not race on the
    // cache. An unresolved name is cached too, as an empty string, so a font installed later is
    // not noticed for a name already asked for.
    static QMutex mutex;
    static QHash<QString, QString> cache;
    QMutexLocker lock(&mutex);
    const auto hit = cache.constFind(wanted);
    if (hit != cache.constEnd()) {
        return *hit;
    }
    QString family;
    const QStringList families = QFontDatabase::families();
    for (const QString& f : families) {
        if (f.compare(wanted, Qt::CaseInsensitive) == 0) {
            family = f;
            break;
        }
    }
    if (family.isEmpty()) {
        // A PostScript name ("Helvetica", "PingFangSC-Regular") has no family of its own here:
        // fontconfig's aliases give its stand-in. A name fontconfig knows nothing about lands on
        // the same face as a made-up one, and counts as missing.
        const QString matched = matchedFamily(wanted);
        const QString fallback = matchedFamily(QStringLiteral("zv-no-such-font-family"));
        if (!matched.isEmpty() && matched != fallback) {
            family = matched;
        } else {
            // The part before the first hyphen gets a second try: "PingFangSC-Regular" becomes
            // "PingFangSC". A name without a hyphen gives itself back and is not matched twice.
            const QString base = wanted.section(QLatin1Char('-'), 0, 0);
            const QString baseMatched = base != wanted ? matchedFamily(base) : QString();
            if (!baseMatched.isEmpty() && baseMatched != fallback) {
                family = baseMatched;
            }
        }
    }
    cache.insert(wanted, family);
    return family;
}

QFont ZVFontTool::captionFont(const QString& family, double pixelSize) {
    QFont font;
    QStringList families{family};
    for (const QString& f : cjkFallbacks()) {
        if (f != family) {
            families << f;
        }
    }
    font.setFamilies(families);
    // Rounds to the nearest whole pixel and keeps at least 1, since Qt does not accept a pixel
    // size of zero: 23.5 gives 24 and 0.3 gives 1.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QList<QFont> ZVFontTool::getFontNameArray() {
    QList<QFont> fonts;
    if (!isEnglish()) {
        QFont system = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        system.setPointSize(20);
        fonts << system;
    }
    for (const QString& family : QFontDatabase::families()) {
        if (QFontDatabase::isPrivateFamily(family)) {
            continue;
        }
        QFont f(family);
        f.setPointSize(20);
        fonts << f;
    }
    sharedManager().setFontArray(fonts);
    return fonts;
}

QString ZVFontTool::getDefaultFontName() {
    const QList<QFont> fonts = getFontNameArray();
    if (fonts.isEmpty()) {
        return {};
    }
    const QString candidate =
        isEnglish() ? QStringLiteral("Helvetica") : QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    const QString resolved = resolveFamily(candidate);
    for (const QFont& f : fonts) {
        // The candidate itself is handed back even when only its resolved family is in the list,
        // so the result may still need resolveFamily before it names an installed family.
        if (f.family() == candidate || (!resolved.isEmpty() && f.family() == resolved)) {
            return candidate;
        }
    }
    return fonts.first().family();
}

QString ZVFontTool::displayName(const QFont& font) {
    if (!isEnglish() && font.family() == getDefaultFontName()) {
        return QStringLiteral("系统");
    }
    const QStringList parts = font.family().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.isEmpty()) {
        return {};
    }
    // Long names are cut to two words, so "Noto Sans CJK SC" shows as "Noto Sans". A name that
    // begins with a Chinese character keeps only its first word.
    if (validateContainsChinese(font.family()) || parts.size() < 2) {
        return parts.first();
    }
    return parts[0] + QLatin1Char(' ') + parts[1];
}

// Looks at the first character only: "黑体 Bold" passes and "Bold 黑体" does not.
bool ZVFontTool::validateContainsChinese(const QString& s) {
    static const QRegularExpression re(QStringLiteral("^[\u4e00-\u9fa5]"), QRegularExpression::CaseInsensitiveOption);
    return re.match(s).hasMatch();
}

bool ZVFontTool::validateAllChinese(const QString& s) {
    static const QRegularExpression re(QStringLiteral("\\A[\u4e00-\u9fa5]+\\z"));
    return re.match(s).hasMatch();
}

// Needs a Chinese character with at least one character on either side: "a中b" passes, "中" and "中b"
// do not.
bool ZVFontTool::validateContainsChineseT(const QString& s) {
    static const QRegularExpression re(QStringLiteral("\\A.+[\u4e00-\u9fa5].+\\z"));
    return re.match(s).hasMatch();
}

bool ZVFontTool::validateRangeContainsChinese(const QString& s) {
    static const QRegularExpression re(QStringLiteral("[\u4e00-\u9fa5]"));
    return re.match(s).hasMatch();
}

bool ZVFontTool::validateRangeAllChinese(const QString& s) {
    return validateAllChinese(s);
}
