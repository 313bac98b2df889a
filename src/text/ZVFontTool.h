#pragma once

#include <QFont>
#include <QList>
#include <QMutex>
#include <QString>

// The installed font families, the default caption font and the names shown in font lists.
// Font names may be family names or PostScript names ("Helvetica"); both resolve through
// fontconfig, and glyphs a family lacks (Chinese in a Latin face) come from a CJK-capable face.
class ZVFontTool {
public:
    static ZVFontTool& sharedManager();

    // One 20-point font per installed family, in the system's order; the system font first when
    // the interface is not English. Also stored in fontArray.
    static QList<QFont> getFontNameArray();
    // "Helvetica" (English interface) or the system font's name when a listed font answers to it,
    // else the first listed family, else "".
    static QString getDefaultFontName();
    // The short name of a font list entry.
    static QString displayName(const QFont& font);

    // The family a caption font name draws with, or "" when no installed font answers to it.
    static QString resolveFamily(const QString& name);
    // A font of `family` at a pixel size with the CJK-capable fallback behind it.
    static QFont captionFont(const QString& family, double pixelSize);

    static bool validateContainsChinese(const QString& s);
    static bool validateAllChinese(const QString& s);
    static bool validateContainsChineseT(const QString& s);
    static bool validateRangeContainsChinese(const QString& s);
    static bool validateRangeAllChinese(const QString& s);

    // Read and replaced under a lock: captions are also rendered off the main thread.
    QList<QFont> fontArray() const;
    void setFontArray(const QList<QFont>& fonts);

private:
    mutable QMutex mutex_;
    QList<QFont> fontArray_;
};
