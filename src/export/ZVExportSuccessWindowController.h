#pragma once

#include "export/ZVExportSuccessController.h"
#include "export/ZVExportQualityView.h"

#include <QWidget>

#include <functional>

class QCloseEvent;
class QProgressBar;
class ZVButton;
class ZVLabel;

// The export's progress window content: file name, progress, remaining time and state; Cancel
// asks before stopping; a finished export offers to play the file or open its folder. It owns the
// run and starts it when shown through the window.
class ZVExportSuccessView : public QWidget, public ZVExportSuccessControllerDelegate {
    Q_OBJECT
public:
    // Takes the run (it becomes a child of the view).
    explicit ZVExportSuccessView(ZVExportSuccessController* run, QWidget* parent = nullptr);
    ~ZVExportSuccessView() override;

    ZVExportSuccessController* run() const { return run_; }
    // Running with its Cancel button (not asking, not finished).
    bool isCancelStatus() const { return isCancelStatus_; }
    bool isClosed() const { return closed_; }

    void reloadExportData(ZVExportSuccessController* run) override;
    void exportWindowShouldClose(ZVExportSuccessController* run) override;
    void judgeButtonShow();
    void cancelButtonClicked();
    void playButtonClicked();
    void openFileButtonClicked();
    // The window's close button: stops a running export (its files are removed), keeps a finished one.
    void closeButtonAction();
    void ChangeLoanguage();

    // What Play and Open do (the desktop's default application and file manager by default).
    // Opens the written file; false when nothing on this desktop could.
    void setOpenFileAction(std::function<bool(const QString&)> fn) { openFileAction_ = std::move(fn); }
    void setRevealAction(std::function<void(const QString&)> fn) { revealAction_ = std::move(fn); }

    ZVLabel* titleLabel() const { return titleLabel_; }
    QProgressBar* exportProgress() const { return exportProgress_; }
    ZVLabel* exportProgressValLabel() const { return exportProgressValLabel_; }
    ZVLabel* exportAlertTextField() const { return exportAlertTextField_; }
    ZVLabel* remainingTimeTextField() const { return remainingTimeTextField_; }
    ZVLabel* comboBoxTextField() const { return comboBoxTextField_; }
    QWidget* quitBgView() const { return quitBgView_; }
    ZVLabel* questionLabel() const { return questionLabel_; }
    ZVButton* playButton() const { return playButton_; }
    ZVButton* openFileButton() const { return openFileButton_; }
    ZVButton* cancelButton() const { return cancelButton_; }

    static constexpr int kWidth = 480;
    static constexpr int kHeight = 235;

private:
    bool finished() const;
    bool ended() const; // failed or stopped
    // Closes the window, ends its modal loop and lets the dialog refresh its name and listing.
    void closeWindow();
    ZVExportSuccessController* run_;
    bool isCancelStatus_ = false;
    bool closed_ = false;
    std::function<bool(const QString&)> openFileAction_;
    std::function<void(const QString&)> revealAction_;
    ZVLabel* titleLabel_ = nullptr;
    QProgressBar* exportProgress_ = nullptr;
    ZVLabel* exportProgressValLabel_ = nullptr;
    ZVLabel* exportAlertTextField_ = nullptr;
    ZVLabel* remainingTimeTextField_ = nullptr;
    ZVLabel* comboBoxTextField_ = nullptr;
    QWidget* quitBgView_ = nullptr;
    ZVLabel* questionLabel_ = nullptr;
    ZVButton* playButton_ = nullptr;
    ZVButton* openFileButton_ = nullptr;
    ZVButton* cancelButton_ = nullptr;
};

// The progress window: modal over the export dialog; its close button is the view's close action.
class ZVExportSuccessWindowController : public ZVExportContentWindow<ZVExportSuccessView> {
public:
    explicit ZVExportSuccessWindowController(ZVExportSuccessView* content, QWidget* parent = nullptr);
    // Starts the run and runs the window modally until it closes.
    int runModal();

protected:
    void closeEvent(QCloseEvent* event) override;
};
