#pragma once

#include "kit/ZVModal.h"

#include <QPointer>
#include <QWidget>

#include <atomic>

class QLabel;
class QProgressBar;
class ZVProgressWindowController;

// The progress panel: a title, a percentage and a bar; at 100 % it ends the dialog that holds it.
class ZVProgressViewController : public QWidget {
    Q_OBJECT
public:
    explicit ZVProgressViewController(QWidget* parent = nullptr);

    QString titleString() const { return titleString_; }
    void setTitleString(const QString& title);
    double progress() const { return progress_; }
    // Main thread only.
    void setProgress(double value);
    QString percentText() const;

    // Ends the modal loop and closes the window that holds the panel.
    void closeCustomWindow();

private:
    void ChangeLoanguage();

    QLabel* titleLabel_ = nullptr;
    QLabel* percentLabel_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QString titleString_;
    double progress_ = 0;
    bool titleSet_ = false;
};

class ZVProgressControllerDelegate {
public:
    virtual ~ZVProgressControllerDelegate() = default;
    // Runs on a background queue and does the whole task, reporting through setProgress().
    virtual void progressControllerStartTask(ZVProgressWindowController* controller) {}
};

// A modal progress window over a task that its delegate performs on a background queue. The owner keeps
// the controller alive until the task has finished (the task holds a plain pointer to it).
class ZVProgressWindowController : public ZVModalDialog {
    Q_OBJECT
public:
    explicit ZVProgressWindowController(QWidget* parent = nullptr);

    ZVProgressControllerDelegate* mDelegate() const { return delegate_; }
    void setMDelegate(ZVProgressControllerDelegate* d) { delegate_ = d; }

    QString titleString() const { return titleString_; }
    void setTitleString(const QString& title);
    double progress() const { return progress_; }
    // Any thread: the value is stored at once and reaches the panel on the main queue.
    void setProgress(double value);

    ZVProgressViewController* viewController() const { return viewController_; }

    void startTask();
    // Starts the task, then runs the window modally until the panel reaches 100 % or the window is closed.
    int startTaskAndRunModal();

private:
    ZVProgressControllerDelegate* delegate_ = nullptr;
    QString titleString_;
    std::atomic<double> progress_{0};
    ZVProgressViewController* viewController_ = nullptr;
    QPointer<ZVProgressViewController> viewGuard_; // copied by other threads, made on the main thread
};
