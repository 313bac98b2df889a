/*
 * Reads files through a caller's decoder and settles what becomes of one that fails: it is renamed
 * aside, or left in place with its path marked as not to be overwritten. readOwnFile drives this,
 * calling readRegularFile, then the decoder, then keepDamagedFileAside, and reports trouble
 * through notice::tellOnce. writeFileAtomically consults the same set of protected paths before it
 * replaces anything. Three process-wide states (notices, protected paths, the words lookup) each
 * have their own mutex, and installed callbacks are copied out under the lock and called after it
 * is released.
 */
#include "platform/OwnFiles.h"

#include "platform/Dispatch.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace zv {

namespace {

// `told` is the record toldSoFar() returns, `toldOnce` the texts tellOnce() will not repeat, and
// `waiting` those that came up for showing while no teller was installed.
struct Notices {
    std::mutex mutex;
    std::function<void(const QString&)> teller;
    QStringList told;
    QSet<QString> toldOnce;
    QStringList waiting;
};

Notices& notices() {
    static Notices n;
    return n;
}

void showOnMainThread(const QString& text) {
    // The teller is looked up when the notice is shown: one removed meanwhile is not called.
    Dispatch::main([text] {
        // The teller is copied under the lock and called without it: the mutex is not recursive,
        // so a teller that itself calls tell() would otherwise deadlock.
        std::function<void(const QString&)> teller;
        {
            Notices& n = notices();
            std::lock_guard lock(n.mutex);
            teller = n.teller;
            if (!teller) {
                n.waiting << text;
                return;
            }
        }
        teller(text);
    });
}

struct Protected {
    std::mutex mutex;
    QSet<QString> paths;
};

Protected& protectedFiles() {
    static Protected p;
    return p;
}

// The key is absolute and cleaned, so "/a/x/../list" and "/a/list" are one entry. Links are not
// resolved, which is why writeFileAtomically asks about both the link and its target.
QString protectionKey(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

struct WordsLookup {
    std::mutex mutex;
    std::function<QString(const QString&)> lookup;
};

WordsLookup& wordsLookup() {
    static WordsLookup w;
    return w;
}

std::function<QString(const QString&)> currentWordsLookup() {
    WordsLookup& w = wordsLookup();
    std::lock_guard lock(w.mutex);
    return w.lookup;
}

} // namespace

// With a lookup installed its answer is used even when empty. Callers fill %1, %2 and so on
// afterwards, so a translated text needs the same placeholders as `english`.
QString words(const char* key, const char* english) {
    const auto lookup = currentWordsLookup();
    return lookup ? lookup(QString::fromLatin1(key)) : QString::fromUtf8(english);
}

void setWordsLookup(std::function<QString(const QString&)> lookup) {
    WordsLookup& w = wordsLookup();
    std::lock_guard lock(w.mutex);
    w.lookup = std::move(lookup);
}

QString failureReason(int code) {
    const auto lookup = currentWordsLookup();
    // Copied into a QString at once, since a later strerror call may reuse the buffer.
    const QString system = QString::fromLocal8Bit(std::strerror(code));
    if (!lookup) {
        return system; // no interface language here: the system's own words
    }
    // Hides the free words() inside this function, so that one fetched lookup serves the whole
    // switch even if another thread replaces it meanwhile.
    const auto words = [&lookup](const char* key) { return lookup(QString::fromLatin1(key)); };
    switch (code) {
    case ENOSPC:
    case EDQUOT:
        return words("SaveReasonDiskFull");
    case EACCES:
    case EPERM:
    case EROFS:
        return words("SaveReasonReadOnly");
    case EISDIR:
        return words("SaveReasonNotAFile");
    case ENOENT:
    case ENOTDIR:
        return words("SaveReasonNoFolder");
    case EFBIG:
        return words("SaveReasonFileTooLarge");
    case EIO:
        return words("SaveReasonDiskError");
    case ENAMETOOLONG:
        return words("SaveReasonNameTooLong");
    case EMFILE:
    case ENFILE:
        return words("SaveReasonTooManyOpen");
    default:
        return words("SaveReasonSystem").arg(system);
    }
}

namespace notice {

void tell(const QString& text) {
    if (text.isEmpty()) {
        return;
    }
    qWarning("%s", qPrintable(text));
    {
        Notices& n = notices();
        std::lock_guard lock(n.mutex);
        n.told << text;
    }
    // Called with the mutex released, because the step given to Dispatch::main locks it again.
    showOnMainThread(text);
}

// The whole text is the key, so the same file failing for another reason is told again. Test and
// insert share one lock, so of two threads with the same text only one goes on to tell().
void tellOnce(const QString& text) {
    {
        Notices& n = notices();
        std::lock_guard lock(n.mutex);
        if (n.toldOnce.contains(text)) {
            return;
        }
        n.toldOnce.insert(text);
    }
    tell(text);
}

void setTeller(std::function<void(const QString&)> teller) {
    QStringList waiting;
    {
        Notices& n = notices();
        std::lock_guard lock(n.mutex);
        n.teller = std::move(teller);
        if (n.teller) {
            // The queue is emptied under the lock, so each waiting text is handed on once. If the
            // teller is removed before a text is shown, showOnMainThread puts it back in the
            // queue. An empty teller leaves the queue alone.
            waiting = std::exchange(n.waiting, {});
        }
    }
    for (const QString& text : waiting) {
        showOnMainThread(text);
    }
}

QStringList toldSoFar() {
    Notices& n = notices();
    std::lock_guard lock(n.mutex);
    return n.told;
}

// The installed teller stays; only the recorded texts are dropped.
void clearForTesting() {
    Notices& n = notices();
    std::lock_guard lock(n.mutex);
    n.told.clear();
    n.toldOnce.clear();
    n.waiting.clear();
}

} // namespace notice

void protectFromOverwrite(const QString& path) {
    Protected& p = protectedFiles();
    std::lock_guard lock(p.mutex);
    p.paths.insert(protectionKey(path));
}

void releaseOverwriteProtection(const QString& path) {
    Protected& p = protectedFiles();
    std::lock_guard lock(p.mutex);
    // With nothing protected, the key need not be worked out.
    if (!p.paths.isEmpty()) {
        p.paths.remove(protectionKey(path));
    }
}

bool isProtectedFromOverwrite(const QString& path) {
    Protected& p = protectedFiles();
    std::lock_guard lock(p.mutex);
    return !p.paths.isEmpty() && p.paths.contains(protectionKey(path));
}

// Each outcome also settles the protection of the path: missing, read whole or set aside lifts it,
// left in place sets it. A later successful read therefore makes the file writable again without a
// restart.
OwnFileRead readOwnFile(const QString& path, const QString& what, qint64 maxBytes,
                        const std::function<bool(const QByteArray&, bool*)>& decode) {
    OwnFileRead r;
    const QFileInfo info(path);
    // exists() follows links, so a link to nothing needs the second test. It counts as present,
    // fails to open below, and ends as LeftInPlace.
    if (!info.exists() && !info.isSymLink()) {
        releaseOverwriteProtection(path);
        return r;
    }
    const QString shown = QDir::toNativeSeparators(path);
    QByteArray bytes;
    QString why;
    if (!readRegularFile(path, maxBytes, &bytes, &why)) {
        r.state = OwnFileState::LeftInPlace;
        // The arguments go in with a single arg() call, so a "%1" inside a file name is not taken
        // for a placeholder.
        r.problem = words("OwnFileUnreadable", "%1 (%2) cannot be read: %3. It is left as it is and not replaced.")
                        .arg(what, shown, why);
        protectFromOverwrite(path);
        notice::tellOnce(r.problem);
        return r;
    }
    bool salvaged = false;
    // An answer of true settles it; whatever the decoder put in `salvaged` is then ignored.
    if (decode(bytes, &salvaged)) {
        r.state = OwnFileState::Read;
        releaseOverwriteProtection(path);
        return r;
    }
    r.salvaged = salvaged;
    // The move waits until decoding has failed, and comes before any caller can save, so the
    // damaged bytes survive the next write.
    const QString aside = keepDamagedFileAside(path);
    if (aside.isEmpty()) {
        r.state = OwnFileState::LeftInPlace;
        r.problem = words("OwnFileNotMovedAside",
                          "%1 (%2) is damaged and could not be moved aside; it is left as it is and not replaced.")
                        .arg(what, shown);
        protectFromOverwrite(path);
    } else {
        r.state = OwnFileState::SetAside;
        r.keptAs = aside;
        r.problem =
            (salvaged ? words("OwnFileSetAsideSalvaged",
                              "%1 (%2) was damaged; it is kept as %3, and what could still be read of it is used.")
                      : words("OwnFileSetAsideLost",
                              "%1 (%2) was damaged; it is kept as %3, and nothing of it could be read."))
                .arg(what, shown, QDir::toNativeSeparators(aside));
        // The name is free now, so the next save may create a fresh file there.
        releaseOverwriteProtection(path);
    }
    notice::tellOnce(r.problem);
    return r;
}

QByteArray asUtf8Text(const QByteArray& bytes, bool* converted) {
    if (converted) {
        *converted = false;
    }
    // Past the end this gives 0x100, which equals no byte value but does pass a "!= 0" test. The
    // size checks below are for that: a lone zero byte would otherwise look like UTF-16BE.
    const auto at = [&bytes](qsizetype i) { return i < bytes.size() ? quint8(bytes[i]) : 0x100; };
    QStringConverter::Encoding encoding = QStringConverter::Utf8;
    qsizetype skip = 0;
    // The UTF-32 marks go first, because FF FE 00 00 also begins with the UTF-16LE mark FF FE. The
    // guesses without a mark follow the same order: 7B 00 00 00 is UTF-32LE, 7B 00 22 00 UTF-16LE.
    if (at(0) == 0xFF && at(1) == 0xFE && at(2) == 0 && at(3) == 0) {
        encoding = QStringConverter::Utf32LE, skip = 4;
    } else if (at(0) == 0 && at(1) == 0 && at(2) == 0xFE && at(3) == 0xFF) {
        encoding = QStringConverter::Utf32BE, skip = 4;
    } else if (at(0) == 0xFF && at(1) == 0xFE) {
        encoding = QStringConverter::Utf16LE, skip = 2;
    } else if (at(0) == 0xFE && at(1) == 0xFF) {
        encoding = QStringConverter::Utf16BE, skip = 2;
    } else if (bytes.size() >= 4 && at(0) != 0 && at(1) == 0 && at(2) == 0 && at(3) == 0) {
        encoding = QStringConverter::Utf32LE; // '{' then three zero bytes: no text of ours starts so
    } else if (bytes.size() >= 4 && at(0) == 0 && at(1) == 0 && at(2) == 0 && at(3) != 0) {
        encoding = QStringConverter::Utf32BE;
    } else if (bytes.size() >= 2 && at(0) != 0 && at(1) == 0) {
        encoding = QStringConverter::Utf16LE;
    } else if (bytes.size() >= 2 && at(0) == 0 && at(1) != 0) {
        encoding = QStringConverter::Utf16BE;
    }
    if (encoding == QStringConverter::Utf8) {
        return bytes;
    }
    // Stateless makes a sequence cut off at the end an error, not something held for a next call.
    // On an error the bytes go back unchanged and `converted` stays false.
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(QByteArrayView(bytes.constData() + skip, bytes.size() - skip));
    if (decoder.hasError()) {
        return bytes;
    }
    if (converted) {
        *converted = true;
    }
    return text.toUtf8();
}

// Goes level by level, so parents come before their children. Depth 0 gives the root alone, depth
// 1 adds its direct subfolders, and a root that is no folder gives an empty list.
QStringList foldersBelow(const QString& root, int depth) {
    QStringList all;
    if (!QFileInfo(root).isDir()) {
        return all;
    }
    QStringList level{root};
    for (int d = 0; d <= depth && !level.isEmpty(); ++d) {
        all += level;
        // The deepest level is listed in the result but not itself read for subfolders.
        if (d == depth) {
            break;
        }
        QStringList next;
        for (const QString& folder : level) {
            // Links are not followed: a link to elsewhere is not the editor's folder.
            const QDir dir(folder);
            for (const QString& name :
                 dir.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
                next << folder + QLatin1Char('/') + name;
            }
        }
        level = std::move(next);
    }
    return all;
}

} // namespace zv
