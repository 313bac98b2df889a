#pragma once

#include "data/ZVProjectManager.h"
#include "kit/ZVProgressSheetWindow.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>

class CustomBtn;
class QCloseEvent;
class QProgressBar;
class ZVButton;
class ZVLabel;

// The project archive sheet's panel: runs the archive of the timeline's rows and clips on a
// background queue, shows its progress, lets the user cancel, and once done shows where the zip
// is, with ways to reveal it. A failed archive shows its error instead; a cancelled one closes.
class ZVArchiveProgressViewController : public QWidget {
    Q_OBJECT
public:
    explicit ZVArchiveProgressViewController(QWidget* parent = nullptr);

    // The timeline's rows and clip cells by row; the run takes its own copy of both lists.
    const std::vector<ZVTrackCategoryModel>& categoryArray() const { return categoryArray_; }
    void setCategoryArray(const std::vector<ZVTrackCategoryModel>& rows) { categoryArray_ = rows; }
    const ZVMaterialArrayDic& materialViewDic() const { return materialViewDic_; }
    void setMaterialViewDic(const ZVMaterialArrayDic& cells) { materialViewDic_ = cells; }
    // The manager whose project is archived (the shared one unless set; tests use their own).
    void setProjectManager(ZVProjectManager* manager) { manager_ = manager; }

    ZVLabel* titleLabel() const { return titleLabel_; }
    ZVLabel* percentLabel() const { return percentLabel_; }
    QProgressBar* archiveProgress() const { return archiveProgress_; }
    ZVLabel* messageLabel() const { return messageLabel_; }
    CustomBtn* archiveFileButton() const { return archiveFileButton_; }
    CustomBtn* serviceButton() const { return serviceButton_; }
    ZVButton* openFolderButton() const { return openFolderButton_; }
    ZVButton* cancelButton() const { return cancelButton_; }
    double progrossVal() const { return progrossVal_; }
    bool isArchived() const { return isArchived_; }
    // The outcome of the finished run (meaningful once isArchived).
    const ZVArchiveResult& result() const { return result_; }

    // Starts the archive on a background queue; returns at once.
    void loadKJDData();
    // NO: running (bar, percentage, Cancel); YES: finished (message, links, open folder, OK).
    void changeSubviewStatues(bool archived);
    void cancelButtonClicked();
    // Asks a running archive to stop (nothing once finished).
    void cancelArchive();
    void openFolderButtonAction();
    void serviceButtonAction();
    void closeCustomWindow();
    void ChangeLoanguage();
    // Shows a fraction (0 to 1) of the archive done. Main thread.
    void showProgress(double fraction);
    // Shows the outcome of a run. Main thread.
    void showResult(const ZVArchiveResult& result);

    // The customer-service page: the address the settings give, with the service desk's key from
    // the setting "CustomerServiceAppKey"; empty when no key is set.
    static QUrl serviceAddress();
    // What revealing a file and opening a page do (the desktop's file manager and browser by default).
    void setRevealAction(std::function<void(const QString&)> action) { revealAction_ = std::move(action); }
    void setOpenUrlAction(std::function<void(const QUrl&)> action) { openUrlAction_ = std::move(action); }
    // Shows `path` selected in the desktop's file manager (its folder when no file manager answers,
    // and when nothing opens that either, the user is told the folder's path over `parent`).
    static void revealInFileViewer(const QString& path, QWidget* parent = nullptr);

private:
    ZVProjectManager& manager() const;

    ZVLabel* titleLabel_ = nullptr;
    ZVLabel* percentLabel_ = nullptr;
    QProgressBar* archiveProgress_ = nullptr;
    ZVLabel* messageLabel_ = nullptr;
    CustomBtn* archiveFileButton_ = nullptr;
    CustomBtn* serviceButton_ = nullptr;
    ZVButton* openFolderButton_ = nullptr;
    ZVButton* cancelButton_ = nullptr;
    double progrossVal_ = 0;
    bool isArchived_ = false;
    std::vector<ZVTrackCategoryModel> categoryArray_;
    ZVMaterialArrayDic materialViewDic_;
    ZVArchiveResult result_;
    ZVProjectManager* manager_ = nullptr;
    std::function<void(const QString&)> revealAction_;
    std::function<void(const QUrl&)> openUrlAction_;
};

// The modal window around the panel; centred, movable by its background. Closing it from the
// title bar cancels a running archive.
class ZVArchiveProgressWindowController : public ZVProgressSheet<ZVArchiveProgressViewController> {
public:
    explicit ZVArchiveProgressWindowController(QWidget* parent = nullptr);

protected:
    void closeEvent(QCloseEvent* event) override;
};
