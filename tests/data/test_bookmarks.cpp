/*
 * Checks the store of file bookmarks through its whole cycle: save, start access, stop, remove.
 * Each test works on its own defaults file in a temporary folder, so no state passes between
 * tests. The second one covers paths that are missing, empty or deleted after saving, and a folder
 * in place of a file.
 */
#include "data/EMBookmark.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"
#include "support/test_paths.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// A failed assertion here leaves only this helper; the calling test is marked failed but runs on.
void touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

TEST(Bookmarks, SaveStartRemove) {
    zvtest::TempDir dir;
    zv::UserDefaults defaults(QString::fromStdString(dir.file("defaults.json")));
    EMBookmark bookmarks(&defaults);
    const QString file = QString::fromStdString(dir.file("clip.mp4"));
    touch(file);

    const QString key = EMBookmark::bookmarkKeyForPath(file);
    // Pins the key's form, prefix plus path digest; entries already stored under it would be lost
    // if either part changed.
    EXPECT_EQ(key, "Access:" + zv::stablePathDigest(file));

    EXPECT_FALSE(bookmarks.BookmarkStartAccessingSecurityScopedResourceWithFilePath(file)) << "never saved";
    EXPECT_TRUE(bookmarks.saveOpenFileToBookmarkWithFilePath(file));
    EXPECT_TRUE(defaults.contains(key));
    EXPECT_TRUE(bookmarks.BookmarkStartAccessingSecurityScopedResourceWithFilePath(file));
    bookmarks.BookmarkStopAccessingSecurityScopedResourceWithFilePath(file);

    // Saved to the file at once: another store on the same file sees it (the next run).
    zv::UserDefaults nextRun(defaults.filePath());
    EMBookmark later(&nextRun);
    EXPECT_TRUE(later.BookmarkStartAccessingSecurityScopedResourceWithFilePath(file));

    // Saving again replaces the entry; one key per path.
    EXPECT_TRUE(bookmarks.saveOpenFileToBookmarkWithFilePath(file));
    EXPECT_EQ(defaults.objectForKey(key).toMap().value("path").toString(), file);

    EXPECT_TRUE(bookmarks.removeFileBookmarkInfoWithFilePath(file));
    // The second removal finds no entry and must report false, so the result tells whether
    // something was removed.
    EXPECT_FALSE(bookmarks.removeFileBookmarkInfoWithFilePath(file));
    EXPECT_FALSE(bookmarks.BookmarkStartAccessingSecurityScopedResourceWithFilePath(file));
}

TEST(Bookmarks, MissingPathsStoreNothingAndVanishedFilesDoNotResolve) {
    zvtest::TempDir dir;
    zv::UserDefaults defaults(QString::fromStdString(dir.file("defaults.json")));
    EMBookmark bookmarks(&defaults);
    const QString missing = QString::fromStdString(dir.file("nothing-here.mov"));
    EXPECT_FALSE(bookmarks.saveOpenFileToBookmarkWithFilePath(missing));
    EXPECT_FALSE(defaults.contains(EMBookmark::bookmarkKeyForPath(missing)));
    EXPECT_FALSE(bookmarks.saveOpenFileToBookmarkWithFilePath(""));

    // A folder can be bookmarked too (save folders).
    EXPECT_TRUE(bookmarks.saveOpenFileToBookmarkWithFilePath(QString::fromStdString(dir.path())));

    const QString gone = QString::fromStdString(dir.file("gone.png"));
    touch(gone);
    ASSERT_TRUE(bookmarks.saveOpenFileToBookmarkWithFilePath(gone));
    QFile::remove(gone);
    // The entry is still stored, so this fails because of the file's absence and not for want of a
    // bookmark.
    EXPECT_FALSE(bookmarks.BookmarkStartAccessingSecurityScopedResourceWithFilePath(gone));
}

} // namespace
