/*
 * Picks between the English and Simplified Chinese texts and turns keys into words for the rest of
 * the program. At start the stored setting decides, or the environment's locale when nothing is
 * stored, and the choice is kept as a type and a resource name under one mutex. A look-up copies
 * the resource name, loads that language's strings file on first use, keeps the parsed table, and
 * answers with the key itself when there is no entry. The parser drops broken entries one at a
 * time, so one mistake does not cost the whole table.
 */
#include "data/ZVLanguageManager.h"

#include "platform/NotificationCenter.h"
#include "platform/OwnFiles.h"
#include "platform/Notifications.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"

#include <QFile>
#include <QStringList>

namespace {

// Both names serve as the stored setting, as the folder name below strings/ and as the text
// initLanguage searches for, so they cannot be changed in one role alone.
const QString kEnglish = QStringLiteral("en");
const QString kChinese = QStringLiteral("zh-Hans");

// Maps one locale name ("zh_CN.UTF-8", "en-GB", "zh-Hans") to a localisation we ship, or "".
QString shippedLocalisation(QString name) {
    name = name.trimmed();
    // The encoding and the modifier are cut off before the name is split: zh_CN.UTF-8 becomes
    // zh_CN, then zh-CN, then the parts zh and CN, which give zh-Hans.
    const int dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        name.truncate(dot);
    }
    const int at = name.indexOf(QLatin1Char('@'));
    if (at >= 0) {
        name.truncate(at);
    }
    name.replace(QLatin1Char('_'), QLatin1Char('-'));
    const QStringList parts = name.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    if (parts.isEmpty()) {
        return {};
    }
    const QString lang = parts.first().toLower();
    if (lang == QLatin1String("en")) {
        return kEnglish;
    }
    if (lang == QLatin1String("zh")) {
        // The parts after the language are all checked, as script and region can both be present:
        // zh-Hant-CN is refused for its second part, whatever the region says.
        for (int i = 1; i < parts.size(); ++i) {
            const QString p = parts[i].toLower();
            if (p == QLatin1String("hant") || p == QLatin1String("tw") || p == QLatin1String("hk") ||
                p == QLatin1String("mo")) {
                return {}; // traditional script: not shipped
            }
        }
        return kChinese;
    }
    // Names such as C or fr end here. The empty result lets getPreferredLanguage go on to its next
    // candidate.
    return {};
}

bool isSpace(QChar c) {
    return c.isSpace();
}

// The layers below the tables (settings, own files, file writes) word their notices through this:
// any program that can show a translated text has it installed before its first notice.
[[maybe_unused]] const bool kWordsInstalled = [] {
    // This runs during static initialisation and only hands over the function. The manager itself
    // is created when the first text is asked for.
    zv::setWordsLookup([](const QString& key) { return localizedString(key); });
    return true;
}();

} // namespace

ZVLanguageManager& ZVLanguageManager::sharedManager() {
    // The object is never deleted, so texts can still be asked for while other static objects are
    // being destroyed at exit.
    static ZVLanguageManager* manager = new ZVLanguageManager(); // thread-safe static init; lives for the process
    return *manager;
}

bool ZVLanguageManager::isEnglishLanguage() {
    return sharedManager().currentLanguageType() == ZVLanguageTypeEnglish;
}

QString ZVLanguageManager::getPreferredLanguage() {
    QStringList candidates;
    const QString language = qEnvironmentVariable("LANGUAGE");
    if (!language.isEmpty()) {
        // LANGUAGE is a colon-separated list in order of preference and goes ahead of the locale
        // variables: with fr:zh_CN, fr is passed over and zh_CN gives Chinese.
        candidates += language.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    }
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString v = qEnvironmentVariable(var);
        if (!v.isEmpty()) {
            candidates << v;
            // Later variables are not consulted even if this one names a language without a table:
            // LC_ALL=fr_FR with LANG=zh_CN gives English, not Chinese.
            break; // the first set one is the locale in effect
        }
    }
    for (const QString& c : candidates) {
        const QString shipped = shippedLocalisation(c);
        if (!shipped.isEmpty()) {
            return shipped;
        }
    }
    return kEnglish; // the development localisation
}

void ZVLanguageManager::setAppleLanguages(unsigned int type) {
    // No system-wide preferred-languages setting to write on Linux; the stored
    // "ZVUserLanguage" is restored at the next start instead.
    Q_UNUSED(type);
}

QString ZVLanguageManager::resourceNameForType(unsigned int type) {
    // Any type other than Chinese falls back to English.
    return type == ZVLanguageTypeChinese ? kChinese : kEnglish;
}

void ZVLanguageManager::initLanguage() {
    {
        std::lock_guard lock(mutex_);
        // A non-empty resource name marks the language as chosen, so a repeated call changes
        // nothing. The lock is released before setCurrentLanguageType takes it again.
        if (!bundle_.isEmpty()) {
            return;
        }
    }
    const QString s = getCurrentLanguageString();
    // Neither name contains the other, so at most one branch runs for a stored en or zh-Hans. A
    // setting with neither leaves the resource name empty, and localizedString then asks for the
    // preferred language.
    if (s.contains(kEnglish)) {
        setCurrentLanguageType(ZVLanguageTypeEnglish);
    }
    if (s.contains(kChinese)) {
        setCurrentLanguageType(ZVLanguageTypeChinese);
    }
}

QString ZVLanguageManager::getCurrentLanguageString() {
    auto& defaults = zv::UserDefaults::standardUserDefaults();
    QString s = defaults.stringForKey(zv::DefaultsKey::ZVUserLanguage);
    if (s.isEmpty()) {
        s = getPreferredLanguage();
        // The detected language is stored at once, so a later change of the environment no longer
        // affects the choice.
        defaults.setString(s, zv::DefaultsKey::ZVUserLanguage);
    }
    return s;
}

void ZVLanguageManager::setCurrentLanguageString(const QString& name) {
    zv::UserDefaults::standardUserDefaults().setString(name, zv::DefaultsKey::ZVUserLanguage);
}

void ZVLanguageManager::setCurrentLanguageType(unsigned int type) {
    const QString name = resourceNameForType(type);
    {
        // Type and resource name change under one lock, so that another thread does not see one
        // without the other.
        std::lock_guard lock(mutex_);
        currentLanguageType_ = type;
        setAppleLanguages(type);
        bundle_ = name;
    }
    // The setting is written after the lock is released: the settings layer words its notices
    // through localizedString, which needs the same mutex.
    setCurrentLanguageString(name);
}

void ZVLanguageManager::switchLanguageAndNotify(unsigned int type) {
    setCurrentLanguageType(type);
    // The notification follows the change, so receivers that fetch their texts again get the new
    // language.
    zv::NotificationCenter::defaultCenter().postNotification(zv::Notification::ChangeLanguageNotification);
}

unsigned int ZVLanguageManager::currentLanguageType() const {
    std::lock_guard lock(mutex_);
    return currentLanguageType_;
}

QString ZVLanguageManager::bundle() const {
    std::lock_guard lock(mutex_);
    return bundle_;
}

// The caller must hold the mutex, and the returned reference is good only while it is held,
// because an insert or reloadTables can invalidate it.
const QHash<QString, QString>& ZVLanguageManager::tableLocked(const QString& lang) {
    auto it = tables_.find(lang);
    if (it == tables_.end()) {
        // A file that cannot be opened gives an empty table, which is kept as well, so it is not
        // tried again until the tables are cleared.
        it = tables_.insert(lang, loadStringsFile(zv::Paths::resourcePath(QStringLiteral("strings/") + lang +
                                                                          QStringLiteral("/Localizable.strings"))));
    }
    return it.value();
}

QString ZVLanguageManager::lookup(const QString& lang, const QString& key, bool* found) {
    std::lock_guard lock(mutex_);
    const auto& table = tableLocked(lang);
    auto it = table.constFind(key);
    if (found) {
        *found = it != table.constEnd();
    }
    // The text is returned as a copy, so it stays valid after the lock is gone. The found flag
    // tells an empty translation from a missing key.
    return it != table.constEnd() ? it.value() : QString();
}

QString ZVLanguageManager::localizedString(const QString& key) {
    QString lang;
    {
        // The lock covers just the copy of the name, since lookup takes it again.
        std::lock_guard lock(mutex_);
        lang = bundle_;
    }
    if (lang.isEmpty()) {
        lang = getPreferredLanguage(); // no language chosen: the platform's choice answers
    }
    bool found = false;
    QString value = lookup(lang, key, &found);
    return found ? value : key;
}

void ZVLanguageManager::reloadTables() {
    std::lock_guard lock(mutex_);
    // Nothing is read here; the next look-up loads its table afresh.
    tables_.clear();
}

void ZVLanguageManager::resetForTesting() {
    std::lock_guard lock(mutex_);
    currentLanguageType_ = ZVLanguageTypeEnglish;
    // With an empty resource name initLanguage takes effect again. The stored setting is not
    // touched.
    bundle_.clear();
    tables_.clear();
}

QHash<QString, QString> ZVLanguageManager::loadStringsFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    QByteArray bytes = f.readAll();
    QString text;
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        // UTF-16 with a byte-order mark, as some tools write string tables.
        const bool le = bytes.startsWith("\xFF\xFE");
        const auto* data = reinterpret_cast<const uchar*>(bytes.constData()) + 2;
        // Whole 16-bit units are counted after the two mark bytes, so an odd last byte is dropped:
        // 7 bytes give (7 - 2) / 2 = 2 units.
        const qsizetype n = (bytes.size() - 2) / 2;
        text.resize(n);
        for (qsizetype i = 0; i < n; ++i) {
            const ushort u =
                le ? ushort(data[2 * i] | (data[2 * i + 1] << 8)) : ushort((data[2 * i] << 8) | data[2 * i + 1]);
            text[i] = QChar(u);
        }
    } else {
        if (bytes.startsWith("\xEF\xBB\xBF")) {
            bytes.remove(0, 3);
        }
        text = QString::fromUtf8(bytes);
    }
    return parseStringsText(text);
}

QHash<QString, QString> ZVLanguageManager::parseStringsText(const QString& text) {
    QHash<QString, QString> out;
    const qsizetype n = text.size();
    qsizetype i = 0;

    auto skipSpaceAndComments = [&]() {
        while (i < n) {
            if (isSpace(text[i])) {
                ++i;
            } else if (text[i] == QLatin1Char('/') && i + 1 < n && text[i + 1] == QLatin1Char('*')) {
                const qsizetype end = text.indexOf(QLatin1String("*/"), i + 2);
                // A block comment that is not closed swallows the rest of the text.
                i = end < 0 ? n : end + 2;
            } else if (text[i] == QLatin1Char('/') && i + 1 < n && text[i + 1] == QLatin1Char('/')) {
                const qsizetype end = text.indexOf(QLatin1Char('\n'), i + 2);
                i = end < 0 ? n : end + 1;
            } else {
                break;
            }
        }
    };

    // Reads a quoted string at i; false when there is none or it is not closed.
    auto readQuoted = [&](QString& result) -> bool {
        if (i >= n || text[i] != QLatin1Char('"')) {
            return false;
        }
        ++i;
        result.clear();
        while (i < n) {
            const QChar c = text[i++];
            if (c == QLatin1Char('"')) {
                return true;
            }
            if (c != QLatin1Char('\\')) {
                result += c;
                continue;
            }
            if (i >= n) {
                return false;
            }
            const QChar e = text[i++];
            switch (e.unicode()) {
            case 'n':
                result += QLatin1Char('\n');
                break;
            case 't':
                result += QLatin1Char('\t');
                break;
            case 'r':
                result += QLatin1Char('\r');
                break;
            case '0':
                result += QChar(0);
                break;
            case 'u':
            case 'U': {
                bool ok = false;
                const uint code = text.mid(i, 4).toUInt(&ok, 16);
                // The length test matters at the end of the text, where mid() returns fewer than
                // four characters that may still parse as hex. If the escape is not valid, the
                // letter itself is kept and what follows is read as ordinary text.
                if (ok && i + 4 <= n) {
                    result += QChar(char16_t(code));
                    i += 4;
                } else {
                    result += e;
                }
                break;
            }
            default:
                result += e;
                break; // \" \\ \' and anything else: the character itself
            }
        }
        return false;
    };

    auto resync = [&]() {
        // Skip the broken entry: up to the end of its line or its ';', whichever comes first.
        while (i < n && text[i] != QLatin1Char(';') && text[i] != QLatin1Char('\n')) {
            ++i;
        }
        // Stepping over the terminator guarantees progress, so the main loop cannot come back to
        // the same broken entry.
        if (i < n) {
            ++i;
        }
    };

    while (true) {
        skipSpaceAndComments();
        if (i >= n) {
            break;
        }
        const qsizetype entryStart = i;
        QString key;
        QString value;
        if (!readQuoted(key)) {
            // A failed read may have run to the end of the text in search of a closing quote.
            // Going back to the start limits the loss to this entry.
            i = entryStart;
            resync();
            continue;
        }
        skipSpaceAndComments();
        if (i < n && text[i] == QLatin1Char(';')) {
            ++i;
            out.insert(key, key); // "key"; alone maps the key to itself
            continue;
        }
        if (i >= n || text[i] != QLatin1Char('=')) {
            resync();
            continue;
        }
        ++i;
        skipSpaceAndComments();
        const qsizetype valueStart = i;
        if (!readQuoted(value)) {
            i = valueStart;
            resync();
            continue;
        }
        skipSpaceAndComments();
        if (i >= n || text[i] != QLatin1Char(';')) {
            // No closing ';': most likely a quote left open that swallowed the next lines.
            i = valueStart;
            resync();
            continue;
        }
        ++i;
        out.insert(key, value); // a later line for the same key wins
    }
    return out;
}

QString localizedString(const QString& key) {
    return ZVLanguageManager::sharedManager().localizedString(key);
}
