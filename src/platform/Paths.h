#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Standard folders, resources and file helpers shared by every module.
namespace zv {

// The application identifier, used for folder names.
inline const QString kAppIdentifier = QStringLiteral("zvedit");

namespace Paths {

QString cachesRoot();         // $XDG_CACHE_HOME/zvedit (created on use)
QString configRoot();         // $XDG_CONFIG_HOME/zvedit (created on use)
QString moviesDirectory();    // the user's videos folder (XDG_VIDEOS_DIR, user-dirs.dirs, else ~/Videos)
QString documentsDirectory(); // the user's documents folder (likewise, else ~/Documents)
QString temporaryDirectory(); // the system's temporary folder
QString homeDirectory();

// The resources folder: $ZV_RESOURCES_DIR, else found relative to the executable
// (resources/ beside it or above it, or ../share/zvedit/resources), else the source tree's.
QString resourcesRoot();
QString resourcePath(const QString& relative); // resourcesRoot() + "/" + relative
// The built-in material bundle: $ZV_MATERIALS_BUNDLE, else Materials.bundle in the resources
// folder, else the one the build made (runs from the build tree).
QString materialsBundleRoot();

} // namespace Paths

// `relative` joined to `root` and normalised; "" when the result is not strictly below root
// (".." climbing out, an absolute relative part). Compared by whole components, never by text prefix.
QString pathBelow(const QString& root, const QString& relative);
// Whether `path` (normalised) is `root` itself or lies below it, by whole components.
bool isPathAtOrBelow(const QString& root, const QString& path);

// A digest of a path that is the same on every run and machine (lower-case MD5 hex of its UTF-8).
QString stablePathDigest(const QString& path);
QString md5Hex(const QByteArray& data);

// Writes the whole file through a temporary file in the same folder and a rename,
// so the old content survives any failure. Creates missing parent folders. With
// `waitForDisk` false the data is not synced first: for caches that can be made again,
// where waiting for the disk on every write costs more than a copy lost to a power cut.
// Every write, the size on disk, the sync and the rename are checked; on failure `error`
// (when given) says which file and why ("... could not be written: No space left on device").
// A link to a regular file is written through (the link stays); a path naming anything but a
// regular file (a folder, a device, a FIFO) is refused. `errorCode` gets the failure's errno
// (EISDIR for a path that is not a regular file), so that callers can word it in the user's language.
bool writeFileAtomically(const QString& path, const QByteArray& data, bool waitForDisk = true,
                         QString* error = nullptr, int* errorCode = nullptr);
// Writes one piece of a file's content; false once a write failed (nothing more is taken).
using PieceWriter = std::function<bool(const char* data, qint64 size)>;
// The same, for content too large to hold whole (a download): `produce` writes it piece by piece
// and returns false to give up (ECANCELED), which, like any failed piece, leaves the old file.
bool writeFileAtomically(const QString& path, const std::function<bool(const PieceWriter&)>& produce,
                         bool waitForDisk = true, QString* error = nullptr, int* errorCode = nullptr);

// The editor's own temporary files and working folders beside a user's file are named
// ".zvedit-tmp-<pid>-<6 letters or digits>-<name>.zvpart", with `extension` after that when the
// file's kind is read from its name (an export's container). libzip's own temporary for such a
// file adds "." and 6 more letters or digits. No user picks such a name, so a start-up clean-up
// can tell these from the user's files.
QString temporarySiblingPath(const QString& folder, const QString& name, const QString& extension = {});
// For a writer that makes the file itself (an encoder): a temporary name beside `target`, ending
// in `extension` when the writer reads the file's kind from its name.
QString temporaryPathFor(const QString& target, const QString& extension = {});
// Puts a finished temporary under `target`'s name (replacing what is there). On failure the
// temporary is removed and `errorCode` (when given) gets the errno.
bool moveTemporaryIntoPlace(const QString& temporary, const QString& target, int* errorCode = nullptr);
// Whether a file name is one temporarySiblingPath makes (or libzip's temporary of one); `pid`
// receives the process that made it.
bool isEditorTemporaryName(const QString& fileName, qint64* pid = nullptr);
// Makes a fresh working folder named as temporarySiblingPath does; "" when it cannot.
QString makeTemporarySiblingFolder(const QString& folder, const QString& name, QString* error = nullptr);
// Removes the editor's temporaries in `folder` that a process no longer running left and that are
// older than `staleAfterSecs`; the number removed. Anything else in the folder is left alone.
int removeStaleTemporaries(const QString& folder, qint64 staleAfterSecs);

// Whether a process of that id runs (one of another user's included).
bool isProcessRunning(qint64 pid);

// Reads a file that must be a regular file (links to one included) of at most `maxBytes`:
// a device, a FIFO or a socket is refused without blocking, and a larger file unread. On
// failure `error` says why (without the path).
bool readRegularFile(const QString& path, qint64 maxBytes, QByteArray* data, QString* error = nullptr);

// Moves a damaged file aside as "<path>.bad" (then ".bad2", ".bad3", …: no earlier copy is
// replaced). The name it now has, or "" when it could not be moved.
QString keepDamagedFileAside(const QString& path);

} // namespace zv
