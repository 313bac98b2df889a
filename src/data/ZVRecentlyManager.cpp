/*
 * Keeps the list of recently opened projects, latest first, and a second list that pairs projects
 * with cover pictures, both as files in the recentlyPath() folder. Each operation reads its list
 * from disk, changes it in memory and writes it back whole; neither list is cached. A project list
 * that does not parse as expected is searched for absolute paths, and these are written back once
 * the damaged file has been set aside. The two lists are joined only by the project's exact path
 * text, so both must spell it alike. The same class settles the drafts folder and duplicates
 * project files.
 */
#include "data/ZVRecentlyManager.h"

#include "data/EMBookmark.h"
#include "data/ZVFileManager.h"
#include "data/ZVLanguageManager.h"
#include "data/ZVProjectModel.h"
#include "data/ZVStringExtension.h"
#include "platform/Json.h"
#include "platform/OwnFiles.h"
#include "platform/Paths.h"
#include "platform/Plist.h"
#include "platform/UserDefaults.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QVariant>

namespace {
const QString kRecentlyList = QStringLiteral("recently.plist");
// The spelling is part of the name on disk: with another one, cover lists already stored would no
// longer be found.
const QString kRecentlyCovers = QStringLiteral("recentlyConver.json");
} // namespace

ZVRecentlyManager& ZVRecentlyManager::sharedManager() {
    static ZVRecentlyManager manager(nullptr, nullptr, nullptr);
    return manager;
}

ZVRecentlyManager::ZVRecentlyManager(ZVFileManager* files, zv::UserDefaults* defaults, EMBookmark* bookmarks)
    : files_(files), defaults_(defaults), bookmarks_(bookmarks) {}

// A null pointer from the constructor means the shared object, which is fetched at each use and
// not while the manager is being built. The two accessors below follow the same rule.
ZVFileManager& ZVRecentlyManager::files() const {
    return files_ ? *files_ : ZVFileManager::sharedManager();
}
zv::UserDefaults& ZVRecentlyManager::defaults() const {
    return defaults_ ? *defaults_ : zv::UserDefaults::standardUserDefaults();
}
EMBookmark& ZVRecentlyManager::bookmarks() const {
    return bookmarks_ ? *bookmarks_ : EMBookmark::defaultShareBookmark();
}

QString ZVRecentlyManager::bundleName() {
    return QStringLiteral("ZV Editor");
}

// Settles the folder as well as returning it: the result goes back into the defaults. A stored
// folder that cannot be made is therefore replaced there by the movies folder, and the next call
// starts from that.
QString ZVRecentlyManager::draftSaveDirectory() {
    const QString stored = defaults().stringForKey(zv::DefaultsKey::DraftSaveDirectory);
    QString chosen;
    if (!stored.isEmpty()) {
        chosen = files().createDirectoryAtPath(stored) ? stored : zv::Paths::moviesDirectory();
    } else {
        const QString movies = zv::Paths::moviesDirectory();
        files().createDirectoryAtPath(movies);
        // Access to the movies folder is bookmarked and started before the folder below it is
        // made, since a sandboxed process needs that access to create anything inside.
        bookmarks().saveOpenFileToBookmarkWithFilePath(movies);
        bookmarks().BookmarkStartAccessingSecurityScopedResourceWithFilePath(movies);
        const QString own = movies + QLatin1Char('/') + bundleName();
        chosen = files().createDirectoryAtPath(own) ? own : movies;
    }
    files().createDirectoryAtPath(chosen);
    bookmarks().BookmarkStartAccessingSecurityScopedResourceWithFilePath(chosen);
    defaults().setString(chosen, zv::DefaultsKey::DraftSaveDirectory);
    return chosen;
}

// Only records the choice and its bookmark. Creating the folder and starting access to it are left
// to the next draftSaveDirectory() call. An empty path keeps the earlier choice.
void ZVRecentlyManager::updateDraftSaveDirectory(const QString& path) {
    if (path.isEmpty()) {
        return;
    }
    bookmarks().saveOpenFileToBookmarkWithFilePath(path);
    defaults().setString(path, zv::DefaultsKey::DraftSaveDirectory);
}

// The empty result means that no list has been written yet; deleteCurrentFileFromRecently() uses
// it as that test.
QString ZVRecentlyManager::recentlyFilePath() const {
    const QString path = files().recentlyPath() + QLatin1Char('/') + kRecentlyList;
    return QFileInfo::exists(path) ? path : QString();
}

QString ZVRecentlyManager::recentlyConverPath() const {
    const QString path = files().recentlyPath() + QLatin1Char('/') + kRecentlyCovers;
    return QFileInfo::exists(path) ? path : QString();
}

QStringList ZVRecentlyManager::readList() const {
    QStringList list;
    const QString path = files().recentlyPath() + QLatin1Char('/') + kRecentlyList;
    const zv::OwnFileRead read = zv::readOwnFile(
        path, localizedString(QStringLiteral("OwnFileRecentList")), zv::plist::kMaxFileBytes,
        [&list](const QByteArray& bytes, bool* salvaged) {
            const std::optional<QVariant> value = zv::plist::fromXml(bytes);
            // Only an array made of strings alone counts as whole. With "/a.zvp", 5, "/b.zvp" the
            // number clears the flag, and the salvage below rebuilds the list as the two paths.
            bool whole = value && value->typeId() == QMetaType::QVariantList;
            if (whole) {
                for (const QVariant& item : value->toList()) {
                    if (item.typeId() == QMetaType::QString) {
                        list << item.toString();
                    } else {
                        whole = false;
                    }
                }
            }
            if (!whole) {
                // The assignment discards what the loop had gathered so far, so no entry is listed
                // twice.
                list = salvagePaths(bytes, value);
                *salvaged = !list.isEmpty();
            }
            return whole;
        });
    // Set only on a problem: a later read without one leaves the earlier text in place.
    if (!read.problem.isEmpty()) {
        lastListError_ = read.problem;
    }
    // Writing back is tied to the set-aside state, because in other states the damaged file may
    // still be at this path and its contents would be lost.
    if (read.state == zv::OwnFileState::SetAside && !list.isEmpty()) {
        // The damaged file is kept aside; the entries that could be read are listed again.
        writeList(QVariantList(list.cbegin(), list.cend()));
    }
    return list;
}

namespace {

// Decoding puts the replacement character where bytes were invalid, so a path holding one no
// longer names the original file.
bool isListedPath(const QString& p) {
    return p.startsWith(QLatin1Char('/')) && !p.contains(QChar(0)) && !p.contains(QChar::ReplacementCharacter);
}

// Every text of a property list of another shape (a dictionary at the top, lists inside lists).
void pathsInValue(const QVariant& value, int depth, QStringList& out) {
    // Bounds the recursion, so that deeply nested data cannot exhaust the stack; what lies deeper
    // is left out.
    if (depth > 256) {
        return;
    }
    if (value.typeId() == QMetaType::QString) {
        if (isListedPath(value.toString())) {
            out << value.toString();
        }
    } else if (value.typeId() == QMetaType::QVariantList) {
        for (const QVariant& v : value.toList()) {
            pathsInValue(v, depth + 1, out);
        }
    } else if (value.typeId() == QMetaType::QVariantMap) {
        // Keys are not searched, only values. The map is sorted by key, so paths come out in key
        // order and not in file order.
        for (const QVariant& v : value.toMap()) {
            pathsInValue(v, depth + 1, out);
        }
    }
}

// The strings of a binary property list, even one cut short (its table of offsets, at the end,
// is the first part lost): each object is found by its marker, in the order written.
QStringList pathsInBinaryList(const QByteArray& b) {
    QStringList out;
    // Read as unsigned, since a plain char may be signed and a byte from 0x80 up would then give
    // negative shifts and lengths.
    const auto byte = [&b](qsizetype i) { return quint8(b[i]); };
    qsizetype i = 8; // after "bplist00"
    while (i < b.size()) {
        // The high half of a marker is the type and the low half the length: 0x5A announces ten
        // ASCII characters.
        const int type = byte(i) >> 4;
        if (type != 5 && type != 6) { // ASCII and UTF-16 strings
            ++i;
            continue;
        }
        qint64 length = byte(i) & 0xF;
        qsizetype start = i + 1;
        // A low half of F means that an integer object with the real length follows. For 5F 10 14
        // the byte 10 gives a width of 1 << 0 = 1, 14 gives a length of 20, and the text starts
        // three bytes after the marker.
        if (length == 0xF) {
            if (start >= b.size() || (byte(start) >> 4) != 1) {
                ++i;
                continue;
            }
            const int width = 1 << (byte(start) & 0xF);
            // At most four length bytes are taken, so the length fits in 32 bits and doubling it
            // below cannot overflow.
            if (width > 4 || start + 1 + width > b.size()) {
                ++i;
                continue;
            }
            length = 0;
            for (int k = 0; k < width; ++k) {
                length = (length << 8) | byte(start + 1 + k);
            }
            start += 1 + width;
        }
        // UTF-16 lengths count two-byte units, not bytes.
        const qint64 size = type == 5 ? length : length * 2;
        // The size is compared with the bytes left, which also rejects a string whose end was cut
        // off. The scan then moves on by one byte only, because this marker may have been a chance
        // value in front of a real one.
        if (length <= 0 || size > b.size() - start) {
            ++i;
            continue;
        }
        QString text;
        bool plain = true;
        if (type == 5) {
            for (qsizetype k = start; k < start + size && plain; ++k) {
                plain = byte(k) >= 0x20 && byte(k) < 0x7F;
            }
            text = QString::fromLatin1(b.constData() + start, size);
        } else {
            for (qsizetype k = start; k < start + size; k += 2) {
                // Property lists store UTF-16 with the high byte first, whatever the machine's own
                // order.
                const QChar c(char16_t((byte(k) << 8) | byte(k + 1)));
                plain = plain && c.category() != QChar::Other_Control && c.category() != QChar::Other_Surrogate;
                text += c;
            }
        }
        if (plain && isListedPath(text)) {
            out << text;
            // Jumps over the accepted text, as its letters would otherwise be tried as markers:
            // "a" is 0x61, which reads as a UTF-16 string of one unit. A rejected text is not
            // skipped, since a real string may begin inside it.
            i = start + size;
        } else {
            ++i;
        }
    }
    return out;
}

} // namespace

// Picks the route by how far parsing got: a parsed value of the wrong shape is walked, a binary
// list is scanned by markers, and the rest is searched as XML text. A parsed value without paths
// gives an empty list; the raw bytes are not searched as well.
QStringList ZVRecentlyManager::salvagePaths(const QByteArray& bytes, const std::optional<QVariant>& value) {
    QStringList paths;
    if (value) {
        pathsInValue(*value, 0, paths);
        return paths;
    }
    if (bytes.startsWith("bplist")) {
        return pathsInBinaryList(bytes);
    }
    // What an XML list cut short, broken elsewhere or stored as UTF-16 still holds whole: its
    // <string> entries that name files by absolute path.
    static const QRegularExpression entry(QStringLiteral("<string>([^<]*)</string>"));
    const QString text = QString::fromUtf8(zv::asUtf8Text(bytes));
    for (auto it = entry.globalMatch(text); it.hasNext();) {
        QString p = it.next().captured(1);
        // The ampersand has to come last. A file named "a&lt;b" is stored as "a&amp;lt;b";
        // decoding &amp; first would make "&lt;" of it and then "<", which is another name.
        p.replace(QLatin1String("&lt;"), QLatin1String("<"))
            .replace(QLatin1String("&gt;"), QLatin1String(">"))
            .replace(QLatin1String("&quot;"), QLatin1String("\""))
            .replace(QLatin1String("&apos;"), QLatin1String("'"))
            .replace(QLatin1String("&amp;"), QLatin1String("&"));
        if (isListedPath(p)) {
            paths << p;
        }
    }
    return paths;
}

// Missing files are left out of the result but stay in the stored list, so a project on an
// unmounted volume shows up again once the volume is back.
QStringList ZVRecentlyManager::recentlyOpenedFile() const {
    QStringList existing;
    for (const QString& path : readList()) {
        if (!path.isEmpty() && QFileInfo::exists(path)) {
            existing << path;
        }
    }
    return existing;
}

// Moves the path to the front and drops its older entries: saving C into A, B, C gives C, A, B.
// Paths are compared as text, so two spellings of one file remain two entries.
bool ZVRecentlyManager::saveCurrentFileToRecently(const QString& path) {
    if (path.isEmpty()) {
        return false;
    }
    QVariantList list{path};
    for (const QString& other : readList()) {
        if (other != path) {
            list << other;
        }
    }
    return writeList(list);
}

QString ZVRecentlyManager::saveConverImageToRecently(const QImage& image) {
    // Covers written within the same second get their own files: a shared name would give two
    // projects one picture.
    const QString folder = files().projectConverPath();
    const QString stamp = ZVDate::stringValue(QDateTime::currentDateTime());
    QString path = folder + QLatin1Char('/') + stamp + QStringLiteral(".jpeg");
    // Counting starts at 2, so the covers of one second are named stamp.jpeg, stamp_2.jpeg,
    // stamp_3.jpeg.
    for (int n = 2; QFileInfo::exists(path) && n < 100000; ++n) {
        path = folder + QLatin1Char('/') + stamp + QLatin1Char('_') + QString::number(n) + QStringLiteral(".jpeg");
    }
    QString why;
    if (!zv::writeFileAtomically(path, ZVFileManager::imageToJpegData(image), true, &why)) {
        zv::notice::tellOnce(localizedString(QStringLiteral("RecentCoverNotSaved")).arg(why));
    }
    return path;
}

// A missing file is the normal state before the first cover is stored: the result is empty and
// `problem` stays untouched. Array items that are not objects are skipped.
std::vector<ZVProjectConverModel> ZVRecentlyManager::readCovers(QString* problem) const {
    std::vector<ZVProjectConverModel> entries;
    const QString path = recentlyConverPath();
    if (path.isEmpty()) {
        return entries;
    }
    const zv::json::Json root = files().readDictionaryFromJsonFile(path, problem);
    if (const zv::json::Json* list = zv::json::getArray(root, "historyList")) {
        for (const zv::json::Json& e : *list) {
            if (e.is_object()) {
                entries.push_back({zv::json::getString(e, "projectPath"), zv::json::getString(e, "projectConverPath")});
            }
        }
    }
    return entries;
}

// Sets the cover of one project, adding an entry if there is none. An empty converPath removes the
// cover but keeps the entry with its other keys.
void ZVRecentlyManager::updateRecentlyDocFile(const QString& path, const QString& converPath) {
    QString problem;
    const QString file = files().recentlyPath() + QLatin1Char('/') + kRecentlyCovers;
    zv::json::Json root = files().readDictionaryFromJsonFile(file, &problem);
    if (!problem.isEmpty()) {
        lastListError_ = problem;
        // A list that could not be read and is still in place is not written over.
        if (zv::isProtectedFromOverwrite(file)) {
            return;
        }
    }
    // The entries are changed in place: what this version does not know of them stays.
    zv::json::Json& list = root["historyList"];
    // `list` refers into root, so the edits below are saved along with it. A missing list, or a
    // value of another type, starts again as an empty array.
    if (!list.is_array()) {
        list = zv::json::Json::array();
    }
    const std::string project = path.toStdString();
    bool matched = false;
    for (zv::json::Json& e : list) {
        // The loop goes on after a match, so that repeated entries for one project all get the
        // same cover.
        if (e.is_object() && zv::json::getString(e, "projectPath") == path) {
            if (converPath.isEmpty()) {
                e.erase("projectConverPath");
            } else {
                e["projectConverPath"] = converPath.toStdString();
            }
            matched = true;
        }
    }
    if (!matched) {
        zv::json::Json item = zv::json::Json::object();
        if (!path.isEmpty()) {
            item["projectPath"] = project;
        }
        if (!converPath.isEmpty()) {
            item["projectConverPath"] = converPath.toStdString();
        }
        list.push_back(std::move(item));
    }
    if (!files().saveJsonData(root, file)) {
        zv::notice::tellOnce(localizedString(QStringLiteral("RecentCoversNotSaved"))
                                 .arg(QDir::toNativeSeparators(file)));
    }
}

void ZVRecentlyManager::saveCurrentFileToRecentlyConverImage(const QString& path, const QImage& image) {
    // The order of the tests matters, because the middle one does the saving: a project with a
    // null image is still listed, just without a cover, and a project that could not be listed
    // gets no cover entry.
    if (path.isEmpty() || !saveCurrentFileToRecently(path) || image.isNull()) {
        return;
    }
    updateRecentlyDocFile(path, saveConverImageToRecently(image));
}

void ZVRecentlyManager::saveCurrentFileToRecentlyConverPath(const QString& path, const QString& converPath) {
    // As with an image, the project is listed before the empty cover path ends the call.
    if (path.isEmpty() || !saveCurrentFileToRecently(path) || converPath.isEmpty()) {
        return;
    }
    updateRecentlyDocFile(path, converPath);
}

// Removes entries from the project list only; the project files, the cover list and the pictures
// stay. Without a stored list it returns early, so no empty one is created.
void ZVRecentlyManager::deleteCurrentFileFromRecently(const QStringList& paths) {
    if (paths.isEmpty() || recentlyFilePath().isEmpty()) {
        return;
    }
    QVariantList kept;
    for (const QString& path : readList()) {
        if (!paths.contains(path)) {
            kept << path;
        }
    }
    writeList(kept);
}

bool ZVRecentlyManager::writeList(const QVariantList& list) const {
    const QString path = files().recentlyPath() + QLatin1Char('/') + kRecentlyList;
    // readList() cannot get the entries of an existing file that is unreadable, so a list built on
    // its result lacks them. Writing it would replace them all, hence the refusal.
    if (QFileInfo::exists(path) && !QFileInfo(path).isReadable()) {
        lastListError_ = localizedString(QStringLiteral("RecentListProtected"))
                             .arg(QDir::toNativeSeparators(path));
        return false;
    }
    QString why;
    if (!zv::plist::writeFile(files().recentlyPath() + QLatin1Char('/') + kRecentlyList, list, &why)) {
        lastListError_ = why;
        zv::notice::tellOnce(localizedString(QStringLiteral("RecentListNotSaved")).arg(why));
        return false;
    }
    return true;
}

// The copy shares the original's picture file: only the path is entered for it. Each step needs
// the one before, so a failed copy is neither listed nor given a cover.
void ZVRecentlyManager::copyCurrentModel(const WelcomeCollectionModel& model) {
    if (model.projectPath.isEmpty()) {
        return;
    }
    const QString copy = copyCurrentFile(model.projectPath);
    if (!copy.isEmpty() && saveCurrentFileToRecently(copy) && !model.converPath.isEmpty()) {
        updateRecentlyDocFile(copy, model.converPath);
    }
}

// Writes the copy beside the original under the first free name and returns its path, or an empty
// string on failure. With the suffix " copy", "A.zvp" gives "A copy.zvp", and copying "A
// copy2.zvp" while "A copy.zvp" exists gives "A copy3.zvp", not "A copy2 copy.zvp".
QString ZVRecentlyManager::copyCurrentFile(const QString& path) {
    // Only the file's own extension goes: ".zvp" elsewhere in the path is part of a name.
    QString base = path;
    if (base.endsWith(QLatin1String(".zvp"), Qt::CaseInsensitive)) {
        base.chop(4);
    }
    const QString suffix = localizedString(QStringLiteral("CopyCurrentFileEndName"));
    QString stem;
    const qsizetype at = suffix.isEmpty() ? -1 : base.lastIndexOf(suffix);
    if (at < 0) {
        stem = base + suffix;
    } else if (base.endsWith(suffix)) {
        stem = base;
    } else {
        // The search covered the whole path, so the suffix may sit in a folder's name. For "/x
        // copy/A" the tail is "/A", which is no number, and the suffix is added as usual.
        const QString tail = base.mid(at + suffix.size());
        bool allDigits = !tail.isEmpty();
        for (const QChar c : tail) {
            // isDigit() also accepts digits of other scripts, so the range test limits the counter
            // to 0 to 9.
            allDigits = allDigits && c.isDigit() && c.unicode() < 128;
        }
        bool ok = false;
        const qlonglong number = tail.toLongLong(&ok);
        // A tail of 0, or one too large for the integer, counts as part of the name and gets a
        // suffix of its own.
        stem = (allDigits && ok && number >= 1) ? base.left(base.size() - tail.size()) + suffix : base + suffix;
    }
    QString candidate = stem + QStringLiteral(".zvp");
    for (int n = 2; QFileInfo(candidate).isReadable() && n < 100000; ++n) {
        candidate = stem + QString::number(n) + QStringLiteral(".zvp");
    }
    // The loop stops at the first name that is not readable, which may still be an existing file.
    // Returning here keeps that file from being written over.
    if (QFileInfo::exists(candidate)) {
        return {};
    }
    // Only a project file is copied: a device or a FIFO at the path would be read without end.
    QByteArray bytes;
    // Both steps report into lastListError_, and a failed read skips the write, so the text logged
    // belongs to the step that failed.
    if (!zv::readRegularFile(path, ZVProjectModel::kMaxFileBytes, &bytes, &lastListError_) ||
        !zv::writeFileAtomically(candidate, bytes, true, &lastListError_)) {
        qWarning("%s: %s", qPrintable(path), qPrintable(lastListError_));
        return {};
    }
    return candidate;
}

// Returns a copy of the first entry whose path matches exactly, or no value when none does.
std::optional<ZVProjectConverModel> ZVRecentlyManager::isHisroryArray(const std::vector<ZVProjectConverModel>& entries,
                                                                      const QString& path) {
    for (const ZVProjectConverModel& e : entries) {
        if (e.projectPath == path) {
            return e;
        }
    }
    return std::nullopt;
}

std::vector<WelcomeCollectionModel> ZVRecentlyManager::catchWelcomeData() {
    std::vector<WelcomeCollectionModel> result;
    const QStringList paths = recentlyOpenedFile();
    // Projects without any cover list are still shown, just without pictures.
    const std::vector<ZVProjectConverModel> covers = readCovers();
    for (const QString& path : paths) {
        WelcomeCollectionModel m;
        m.projectPath = path;
        m.projectName = QFileInfo(path).fileName().section(QLatin1Char('.'), 0, 0);
        // Without a matching entry converPath keeps its initial value. Whether the picture still
        // exists is not checked here.
        if (const auto cover = isHisroryArray(covers, path)) {
            m.converPath = cover->projectConverPath;
        }
        // The date is invalid if the file vanished after the list was filtered; the current time
        // then stands in for it.
        const QDateTime modified = QFileInfo(path).lastModified();
        m.modificationTime =
            ZVDate::monthToSecondStringValue(modified.isValid() ? modified : QDateTime::currentDateTime());
        result.push_back(std::move(m));
    }
    return result;
}
