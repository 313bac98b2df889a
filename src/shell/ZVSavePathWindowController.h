#pragma once

#include "kit/ZVModal.h"

#include <QWidget>

#include <functional>

class ZVButton;
class ZVLabel;

// Content of the project save-folder dialog: the folder shown, a button that picks another one (handed to
// the block at once, the dialog stays open) and one that reveals it in the file browser.
class ZVSavePathViewController : public QWidget {
    Q_OBJECT
public:
    using ComplateBlock = std::function<void(const QString&)>;
    // Asks for a folder starting at `start`; "" when the user cancels.
    using FolderPanel = std::function<QString(QWidget* parent, const QString& start)>;
    using RevealAction = std::function<void(const QString& path)>;

    explicit ZVSavePathViewController(QWidget* parent = nullptr);

    QString path() const { return path_; }
    void setPath(const QString& path);
    void setComplateBlock(ComplateBlock block) { complateBlock_ = std::move(block); }
    void setFolderPanel(FolderPanel panel) { folderPanel_ = std::move(panel); }
    void setRevealAction(RevealAction action) { revealAction_ = std::move(action); }

    ZVLabel* titleLabel() const { return titleLabel_; }
    QWidget* sheetView() const { return sheetView_; }
    ZVLabel* savePathTitleLabel() const { return savePathTitleLabel_; }
    QWidget* pathView() const { return pathView_; }
    ZVLabel* pathLabel() const { return pathLabel_; }
    ZVButton* folderButton() const { return folderButton_; }
    ZVButton* openButton() const { return openButton_; }
    ZVLabel* describeLabel() const { return describeLabel_; }

    void folderButtonAction();
    void openButtonAction();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutCustomView();
    void ChangeLoanguage();

    QString path_;
    ComplateBlock complateBlock_;
    FolderPanel folderPanel_;
    RevealAction revealAction_;
    ZVLabel* titleLabel_ = nullptr;
    QWidget* sheetView_ = nullptr;
    ZVLabel* savePathTitleLabel_ = nullptr;
    QWidget* pathView_ = nullptr;
    ZVLabel* pathLabel_ = nullptr;
    ZVButton* folderButton_ = nullptr;
    ZVButton* openButton_ = nullptr;
    ZVLabel* describeLabel_ = nullptr;
};

// The project save-folder dialog; closed by its window's close button only.
class ZVSavePathWindowController : public ZVModalDialog {
    Q_OBJECT
public:
    ZVSavePathWindowController(const QString& path, ZVSavePathViewController::ComplateBlock block,
                               QWidget* parent = nullptr);

    ZVSavePathViewController* viewController() const { return viewController_; }

    // Runs the dialog window-modally and returns when it has closed.
    static void runModalForWindowWithPath(const QString& path, ZVSavePathViewController::ComplateBlock block,
                                          QWidget* parent = nullptr);

private:
    ZVSavePathViewController* viewController_ = nullptr;
};
