#pragma once

#include "data/VEMedia.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>

class QProgressBar;
class QTimer;
class ZVButton;
class ZVLabel;

// The reverse conversion window: writes the reversed copy of a clip's file while a progress bar
// runs, on a background thread; the user can cancel. The copy is written under a temporary name
// and takes its final name only when the encoder reported success, so a file at the final name is
// always whole. Success marks the medium reversed and calls the success block; failure and cancel
// leave no file and call the cancel block (a failure also tells the user why).
class ZVTransferController : public QDialog {
    Q_OBJECT
public:
    explicit ZVTransferController(QWidget* parent = nullptr);
    ~ZVTransferController() override;

    // Where a source's reversed copy lives: the reverse folder and a digest of the source's path,
    // size and modification time, so a changed or another file never takes an old copy.
    static QString reversedFilePath(const QString& sourcePath);

    VEMediaPtr media() const { return media_; }
    void setMedia(const VEMediaPtr& media) { media_ = media; }
    QString runRewardVideoPath() const { return runRewardVideoPath_; }
    void setRunRewardVideoPath(const QString& path) { runRewardVideoPath_ = path; }
    QString titleString() const { return titleString_; }
    void setTitleString(const QString& title);
    QString fileName() const { return fileName_; }
    void setFileName(const QString& name);
    double progressValue() const { return progressValue_; }
    void setTransferSuccessBlock(std::function<void(const QString&)> block) { successBlock_ = std::move(block); }
    void setTransferCancelBlock(std::function<void()> block) { cancelBlock_ = std::move(block); }

    // Starts the conversion and runs the window until it ends; true when the copy was written.
    bool runModal();
    // Starts the conversion (runModal does).
    void start();
    void cancelAction();
    // Escape and every other way out of the window cancel a running conversion.
    void reject() override;

    ZVButton* cancelButton() const { return cancelButton_; }
    QProgressBar* importProgress() const { return importProgress_; }
    ZVLabel* progrossValLabel() const { return progrossValLabel_; }
    // The failure text shown to the user (empty unless the conversion failed).
    QString failureText() const { return failureText_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Job;
    void timerTick();
    void finished(bool ok);
    void layoutView();
    void setProgress(double p);

    VEMediaPtr media_;
    QString runRewardVideoPath_, titleString_, fileName_, failureText_;
    double progressValue_ = 0;
    std::function<void(const QString&)> successBlock_;
    std::function<void()> cancelBlock_;
    std::shared_ptr<Job> job_;
    bool ended_ = false;
    bool succeeded_ = false;

    QTimer* timer_ = nullptr;
    ZVLabel* titleLabel_ = nullptr;
    ZVLabel* fileNameLabel_ = nullptr;
    ZVLabel* progrossValLabel_ = nullptr;
    QProgressBar* importProgress_ = nullptr;
    ZVButton* cancelButton_ = nullptr;
};
