#pragma once

#include <QByteArray>
#include <QString>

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
bool writeFileAtomically(const QString& path, const QByteArray& data, bool waitForDisk = true);

} // namespace zv
