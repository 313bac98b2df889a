#pragma once

#include <QString>

namespace zv {
class UserDefaults;
}

// Remembers the files and folders the user chose, so later runs may open them.
// No sandbox here: a bookmark is the canonical path plus the file's identity (device, inode),
// stored in the user defaults under "Access:" + the stable digest of the path.
class EMBookmark {
public:
    static EMBookmark& defaultShareBookmark();

    // A store on other user defaults (tests); the shared one uses the standard defaults.
    explicit EMBookmark(zv::UserDefaults* defaults = nullptr);

    static QString bookmarkKeyForPath(const QString& path);

    // Stores the bookmark of an existing path (replacing an earlier one); false and nothing stored otherwise.
    bool saveOpenFileToBookmarkWithFilePath(const QString& path);
    // True when a bookmark is stored for the path and its location is still readable.
    // False needs no special handling: callers go on and open the path anyway.
    bool BookmarkStartAccessingSecurityScopedResourceWithFilePath(const QString& path);
    void BookmarkStopAccessingSecurityScopedResourceWithFilePath(const QString& path);
    // Removes the stored bookmark; true when one was stored.
    bool removeFileBookmarkInfoWithFilePath(const QString& path);

    // The location a stored bookmark resolves to ("" when none is stored).
    QString resolvedPathForFilePath(const QString& path);
    // The store the bookmarks live in (to batch many bookmarks into one write).
    zv::UserDefaults& defaults();

private:
    zv::UserDefaults* defaults_;
};
