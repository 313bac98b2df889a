#pragma once

#include <QHash>
#include <QString>

#include <mutex>

// The interface language: English or Simplified Chinese, switchable while running.
// Texts are keys looked up in resources/strings/<lang>/Localizable.strings.
enum ZVLanguageType : unsigned int {
    ZVLanguageTypeEnglish = 0,
    ZVLanguageTypeChinese = 1,
};

class ZVLanguageManager {
public:
    static ZVLanguageManager& sharedManager();

    // True when the shared manager's current language is English (the layout test everyone uses).
    static bool isEnglishLanguage();
    // The first of the preferred localisations this application has ("en" or "zh-Hans"),
    // from LANGUAGE / LC_ALL / LC_MESSAGES / LANG.
    static QString getPreferredLanguage();
    // The platform's preferred languages for the next start cannot be set from here on Linux;
    // the stored "ZVUserLanguage" is what the next start reads. Kept for callers.
    static void setAppleLanguages(unsigned int type);
    // Resource name of a language type; anything unknown counts as English.
    static QString resourceNameForType(unsigned int type);

    // Restores the stored language at start (before the first window).
    void initLanguage();
    // The stored resource name; on first use the preferred localisation is stored and returned.
    QString getCurrentLanguageString();
    void setCurrentLanguageString(const QString& name);
    // Switches the language. Posts nothing: the caller posts "ChangeLanguageNotification".
    void setCurrentLanguageType(unsigned int type);
    // The language command's model side: switches, then posts "ChangeLanguageNotification"
    // with no object so every view re-reads its texts.
    void switchLanguageAndNotify(unsigned int type);

    unsigned int currentLanguageType() const;
    // The resource name that answers lookups now ("" until a language is set).
    QString bundle() const;

    // The translation of `key` in the current table; the key itself when missing.
    QString localizedString(const QString& key);
    // The translation in a given language's table (no fallback); nullopt-like empty
    // QString with *found=false when missing.
    QString lookup(const QString& lang, const QString& key, bool* found = nullptr);

    // Drops the cached tables (files re-read on next lookup).
    void reloadTables();

    // Parses the text of a Localizable.strings file ("key" = "value"; with \" \\ \n \t \r \uXXXX
    // escapes and /* */ and // comments). A malformed entry is skipped up to the next ';'.
    static QHash<QString, QString> parseStringsText(const QString& text);
    static QHash<QString, QString> loadStringsFile(const QString& path);

    // Forgets the language (tests).
    void resetForTesting();

private:
    ZVLanguageManager() = default;
    const QHash<QString, QString>& tableLocked(const QString& lang);

    mutable std::recursive_mutex mutex_;
    unsigned int currentLanguageType_ = ZVLanguageTypeEnglish;
    QString bundle_; // empty: no language set; the platform's choice answers
    QHash<QString, QHash<QString, QString>> tables_;
};

// The key translated in the current language; a missing key shows the key.
QString localizedString(const QString& key);
