#pragma once
#include "kit/ZVAbnormalWindowController.h"
#include "speech/ZVTTSModels.h"

#include <QSet>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QScrollArea;
class ZVGraphicButton;
class ZVLabel;
class ZVTTSMusicLocalCell;
class ZVTTSMusicLocalView;

using ZVTTSMusicPtr = std::shared_ptr<ZVTTSMusicModel>;

// An entry of the list file that is not a music record (another version's, or one written by
// hand): it is not shown, and is written back where it stood, after `before` music entries.
struct ZVTTSForeignEntry {
    size_t before = 0;
    zv::json::Json value;
};
using ZVTTSForeignEntries = std::vector<ZVTTSForeignEntry>;

class ZVTTSMusicLocalViewDelegate {
public:
    virtual ~ZVTTSMusicLocalViewDelegate() = default;
    virtual void musicLocalViewSelectedMusic(ZVTTSMusicLocalView*, const ZVTTSMusicPtr&) {}
    virtual void musicLocalCellDeleteSelected(ZVTTSMusicLocalView*) {}
};

class ZVTTSMusicLocalCellDelegate {
public:
    virtual ~ZVTTSMusicLocalCellDelegate() = default;
    virtual void musicLocalCellSelectedMusic(ZVTTSMusicLocalCell*, const ZVTTSMusicPtr&) {}
    virtual void musicLocalCellDeletedMusic(ZVTTSMusicLocalCell*, const ZVTTSMusicPtr&) {}
};

// One row of the local list: icon, file name, use and delete.
class ZVTTSMusicLocalCell : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 40;
    explicit ZVTTSMusicLocalCell(QWidget* parent = nullptr);

    void setMDelegate(ZVTTSMusicLocalCellDelegate* d) { delegate_ = d; }
    const ZVTTSMusicPtr& musicModel() const { return musicModel_; }
    void setMusicModel(const ZVTTSMusicPtr& model);
    bool isSelected() const { return isSelected_; }
    void setIsSelected(bool selected);
    int viewTag() const { return viewTag_; }
    void setViewTag(int tag) { viewTag_ = tag; }

    ZVLabel* nameLabel() const { return nameLabel_; }
    ZVGraphicButton* useButton() const { return useButton_; }
    ZVGraphicButton* deleteButton() const { return deleteButton_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    ZVTTSMusicLocalCellDelegate* delegate_ = nullptr;
    ZVTTSMusicPtr musicModel_;
    QLabel* iconImageView_ = nullptr;
    ZVLabel* nameLabel_ = nullptr;
    ZVGraphicButton* useButton_ = nullptr;
    ZVGraphicButton* deleteButton_ = nullptr;
    bool isSelected_ = false;
    int viewTag_ = 0;
};

// The user's own music files for text to speech, kept in "LocalMusic.json" of the cache's
// TextToAudio folder. Entries name files by path; the files are never copied or moved.
class ZVTTSMusicLocalView : public QWidget,
                            public ZVTTSMusicLocalCellDelegate,
                            public ZVAbnormalWindowControllerDelegate {
    Q_OBJECT
public:
    // `listPath` empty: the cache folder's "LocalMusic.json".
    explicit ZVTTSMusicLocalView(QWidget* parent = nullptr, const QString& listPath = {});
    ~ZVTTSMusicLocalView() override;

    void setMDelegate(ZVTTSMusicLocalViewDelegate* d) { delegate_ = d; }
    const std::vector<ZVTTSMusicPtr>& dataSourceArray() const { return dataSourceArray_; }

    // Reads entries from a list file: a missing file or anything but an array gives none. A file that
    // does not read is set aside (ZVFileManager::readArrayFromJsonFile) and `problem` says so.
    // Both wait for the list writes already queued by panels, and are run in turn with them.
    static std::vector<ZVTTSMusicPtr> readList(const QString& path, QString* problem = nullptr);
    static bool writeList(const std::vector<ZVTTSMusicPtr>& list, const QString& path);
    // Returns once the list writes queued so far have landed.
    static void waitForWrites();

    // The list file is read off the main thread as the panel is made; until it has been read the
    // panel says so, shows no rows and writes nothing.
    bool isLoading() const { return isLoading_; }

    void clearSelectedState();
    // Writes the list file (queued; the panel's list as it is now); never over a list file that could
    // not be read and is still in place, nor before it has been read.
    void resetDataSourceToJson();
    // What went wrong reading the list file ("" when it read or was missing); shown under the list.
    const QString& listProblem() const { return listProblem_; }
    // Adds a file (nothing for an empty path or one already listed).
    void openFile(const QString& path);
    void uploadButtonAction();
    void clearButtonAction();
    // Where the open panel is asked for a file; tests answer it themselves.
    void setOpenPanel(std::function<QString(QWidget*)> panel) { openPanel_ = std::move(panel); }

    void musicLocalCellSelectedMusic(ZVTTSMusicLocalCell* cell, const ZVTTSMusicPtr& model) override;
    void musicLocalCellDeletedMusic(ZVTTSMusicLocalCell* cell, const ZVTTSMusicPtr& model) override;
    void abnormalWindowControllerDoneClicked(ZVAbnormalWindowController*, ZVButton*) override;

    QWidget* contentView() const { return contentView_; }
    ZVGraphicButton* uploadButton() const { return uploadButton_; }
    ZVGraphicButton* clearButton() const { return clearButton_; }
    ZVLabel* messageLabel() const { return messageLabel_; }
    // The rows made for the part of the list in sight, top first.
    std::vector<ZVTTSMusicLocalCell*> visibleCells() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct LoadedList;
    void loadList();
    void listLoaded(LoadedList&& loaded);
    void showMessage();
    void reloadData();
    void showTableView();
    void hiddenTableView();
    int messageHeight() const;
    void ChangeLoanguage();

    ZVTTSMusicLocalViewDelegate* delegate_ = nullptr;
    QString listPath_;
    QString listProblem_;
    // The list file did not read and still stands at its name: the list shown is not the user's.
    bool listFileKept_ = false;
    bool isLoading_ = false;
    // Files added while the list is still being read, added after its entries.
    QStringList pendingFiles_;
    std::function<QString(QWidget*)> openPanel_;
    QWidget* contentView_ = nullptr;
    ZVLabel* titleLabel_ = nullptr;
    ZVGraphicButton* clearButton_ = nullptr;
    QScrollArea* scrollView_ = nullptr;
    QWidget* tableView_ = nullptr;
    ZVGraphicButton* uploadButton_ = nullptr;
    ZVLabel* messageLabel_ = nullptr;
    std::vector<ZVTTSMusicLocalCell*> cells_;
    int shownCells_ = 0; // the first cells, showing the rows in sight
    std::vector<ZVTTSMusicPtr> dataSourceArray_;
    ZVTTSForeignEntries foreignEntries_;
    QSet<QString> musicPathSet_;
};
