#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <vector>

class ZVFileManager;
class EMBookmark;
namespace zv {
class UserDefaults;
}

// One cover entry of "recentlyConver.json".
struct ZVProjectConverModel {
    QString projectPath;
    QString projectConverPath;
};

// One entry of the welcome window's recent-project list.
struct WelcomeCollectionModel {
    QString projectPath;
    QString projectName;
    QString converPath;
    QString modificationTime;
    bool isSelected = false;
};

// The recent-projects list ("recently.plist", newest first), the projects' covers
// ("recentlyConver.json" and JPEG files in ProjectConver) and the project save folder (user default
// "DraftSaveDirectory"). Holds nothing in memory: every call reads and writes the files. Main thread.
class ZVRecentlyManager {
public:
    static ZVRecentlyManager& sharedManager();
    // A manager on other stores (tests); null arguments use the shared ones.
    ZVRecentlyManager(ZVFileManager* files, zv::UserDefaults* defaults, EMBookmark* bookmarks);

    // The folder where unnamed projects get their files; never empty. An unusable stored folder
    // is replaced by the Movies folder, for good.
    QString draftSaveDirectory();
    void updateDraftSaveDirectory(const QString& path);
    // The bundle name that names the default save folder inside Movies.
    static QString bundleName();

    // The list files' paths when they exist, else "".
    QString recentlyFilePath() const;
    QString recentlyConverPath() const;
    // The listed projects whose files exist, newest first.
    QStringList recentlyOpenedFile() const;
    // Every listed path, whether its file exists or not. A damaged list (not a well-formed list
    // of strings, cut short, holding a NUL) is moved aside as "recently.plist.bad" and reads as
    // empty, so the next save starts a new list and the old one stays for the user.
    QStringList listedProjects() const { return readList(); }
    // What went wrong with the list files last ("" when nothing did), naming the file.
    QString lastListError() const { return lastListError_; }

    // Puts the path at the head of the list (once); true when the list file was written.
    bool saveCurrentFileToRecently(const QString& path);
    // Writes the picture as a new cover file (a name no other cover has) and returns its path.
    QString saveConverImageToRecently(const QImage& image);
    void updateRecentlyDocFile(const QString& path, const QString& converPath);
    void saveCurrentFileToRecentlyConverImage(const QString& path, const QImage& image);
    void saveCurrentFileToRecentlyConverPath(const QString& path, const QString& converPath);
    void deleteCurrentFileFromRecently(const QStringList& paths);

    void copyCurrentModel(const WelcomeCollectionModel& model);
    // Copies the project beside itself under the copy name; the copy's path, or "" on failure.
    QString copyCurrentFile(const QString& path);

    // The welcome window's entries, in list order, with covers where there are any.
    std::vector<WelcomeCollectionModel> catchWelcomeData();
    static std::optional<ZVProjectConverModel> isHisroryArray(const std::vector<ZVProjectConverModel>& entries,
                                                              const QString& path);

private:
    ZVFileManager& files() const;
    zv::UserDefaults& defaults() const;
    EMBookmark& bookmarks() const;
    QStringList readList() const;
    // The project paths still readable in a damaged list: `value` is the list read whole but of
    // another shape, none when it did not read.
    static QStringList salvagePaths(const QByteArray& bytes, const std::optional<QVariant>& value);
    bool writeList(const QVariantList& list) const;
    // A damaged cover list is set aside (ZVFileManager::readDictionaryFromJsonFile); `problem` says so.
    std::vector<ZVProjectConverModel> readCovers(QString* problem = nullptr) const;

    ZVFileManager* files_;
    zv::UserDefaults* defaults_;
    EMBookmark* bookmarks_;
    mutable QString lastListError_;
};
