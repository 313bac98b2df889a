#pragma once
#include "kit/ZVModal.h"

#include <QPointer>
#include <QString>

#include <atomic>
#include <memory>

class ZVASRProgressWindowController;
class ZVSpeechRoundView;
class ZVLabel;

namespace zv {
class Timer;
}

// What a job holds of its sheet: progress and closing, safe from any thread, and whether the
// user has closed it. Each sheet has its own, so a late result of one job never touches another's.
class ZVASRProgressHandle : public std::enable_shared_from_this<ZVASRProgressHandle> {
public:
    bool isOpen() const { return open_.load(); }
    void setProgress(double progress);
    void setMessageString(const QString& message);
    // Closes the sheet (on the main thread) when it is still open.
    void closeCustomWindow();

private:
    friend class ZVASRProgressWindowController;
    QPointer<ZVASRProgressWindowController> sheet_; // read on the main thread only
    std::atomic<bool> open_{false};
};

class ZVASRProgressControllerDelegate {
public:
    virtual ~ZVASRProgressControllerDelegate() = default;
    // Runs on a background worker; the job reports through the handle and closes it when done.
    virtual void progressControllerStartTask(int viewTag, std::shared_ptr<ZVASRProgressHandle> handle) {}
    // Main thread, once per sheet, whoever closed it.
    virtual void progressControllerClosed(ZVASRProgressWindowController* sheet) {}
};

// The small modal sheet in front of the editor while a speech job runs: title, a bar with its
// percentage and a message with an animated ellipsis. The user may close it at any moment.
class ZVASRProgressWindowController : public ZVModalDialog {
    Q_OBJECT
public:
    static constexpr QSize kSize{560, 220};

    explicit ZVASRProgressWindowController(QWidget* parent = nullptr);
    ~ZVASRProgressWindowController() override;

    // 1 speech recognition, 2 text to speech.
    int viewTag() const { return viewTag_; }
    void setViewTag(int tag) { viewTag_ = tag; }
    unsigned languageType() const { return languageType_; }
    void setLanguageType(unsigned type) { languageType_ = type; }
    void setMDelegate(ZVASRProgressControllerDelegate* delegate) { delegate_ = delegate; }

    unsigned progressType() const { return progressType_; }
    void setProgressType(unsigned type);
    double progress() const { return progress_; }
    void setProgress(double progress);
    void setTitleString(const QString& title);
    void setMessageString(const QString& message);

    std::shared_ptr<ZVASRProgressHandle> handle() const { return handle_; }
    // Queues the job on a background worker; returns at once.
    void startTask();
    // startTask, then runs the sheet modally until it closes.
    int startTaskAndRunModal();
    void closeCustomWindow();

    // The fill's width for a track of `trackWidth` and its percentage text.
    static double fillWidth(double progress, double trackWidth);
    static QString percentText(double progress);
    static QString cursorText(int ticks);

    ZVLabel* titleLabel() const { return titleLabel_; }
    ZVLabel* progressLabel() const { return progressLabel_; }
    ZVLabel* messageLabel() const { return messageLabel_; }
    ZVLabel* cursorLabel() const { return cursorLabel_; }
    ZVSpeechRoundView* progressContentView() const { return progressContentView_; }

protected:
    void done(int result) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ChangeLoanguage();
    void layoutCustomView();

    int viewTag_ = 0;
    unsigned languageType_ = 0;
    unsigned progressType_ = 0;
    double progress_ = 0;
    QString messageString_;
    int totalNumber_ = 0;
    bool closedReported_ = false;
    ZVASRProgressControllerDelegate* delegate_ = nullptr;
    std::shared_ptr<ZVASRProgressHandle> handle_;

    ZVLabel* titleLabel_ = nullptr;
    ZVSpeechRoundView* progressBackView_ = nullptr;
    ZVSpeechRoundView* progressContentView_ = nullptr;
    ZVLabel* progressLabel_ = nullptr;
    ZVLabel* messageLabel_ = nullptr;
    ZVLabel* cursorLabel_ = nullptr;
    zv::Timer* cursorTimer_ = nullptr;
};
