#pragma once

#include "kit/ZVProgressSheetWindow.h"

#include <QPointer>
#include <QWidget>

class QProgressBar;
class QCloseEvent;
class ZVButton;
class ZVLabel;
class ZVOpenProgressViewController;
class ZVProjectManager;

// The look the project progress dialogs share: white one-line labels in the system font 14, the
// slim blue bar (steps of a hundredth of a percent) and the outlined dialog button.
namespace ZVProjectProgressLook {
// Sizes the panel, fills it grey and gives it its title band across the top; returns the band.
ZVLabel* setUpPanel(QWidget* panel, const QSize& size);
ZVLabel* makeLabel(QWidget* parent, int alignment);
QProgressBar* makeBar(QWidget* parent);
void setBarPercent(QProgressBar* bar, double percent);
double barPercent(const QProgressBar* bar);
// `rounded`: corner radius 3 in every state, else the button's default corners.
ZVButton* makeButton(QWidget* parent, bool rounded);
} // namespace ZVProjectProgressLook

// Receives the outcome of a project open. After a cancel, openProgressCompleted still follows
// once the rebuild has returned: a delegate must accept both.
class ZVOpenProgressVCDelegate {
public:
    virtual ~ZVOpenProgressVCDelegate() = default;
    virtual void openProgressCompleted(ZVOpenProgressViewController* controller) {}
    virtual void openProgressCanceled(ZVOpenProgressViewController* controller) {}
};

// The project open dialog's panel: runs the rebuild of the opened project into rows and clips on
// a background queue, shows its progress and lets the user cancel. The owner keeps the panel (and
// its window) alive until openProgressCompleted; a panel destroyed earlier sends nothing more.
class ZVOpenProgressViewController : public QWidget {
    Q_OBJECT
public:
    explicit ZVOpenProgressViewController(QWidget* parent = nullptr);

    ZVOpenProgressVCDelegate* mDelegate() const { return delegate_; }
    void setMDelegate(ZVOpenProgressVCDelegate* delegate) { delegate_ = delegate; }
    // The manager whose project is rebuilt (the shared one unless set; tests use their own).
    void setProjectManager(ZVProjectManager* manager) { manager_ = manager; }

    ZVLabel* titleLabel() const { return titleLabel_; }
    ZVLabel* messageLabel() const { return messageLabel_; }
    ZVLabel* percentLabel() const { return percentLabel_; }
    QProgressBar* importProgress() const { return importProgress_; }
    ZVButton* cancelButton() const { return cancelButton_; }
    // The last progress shown, in percent.
    double progrossVal() const { return progrossVal_; }
    // The bar's value in percent (the bar counts hundredths of a percent).
    double barValue() const;

    // Starts the rebuild on a background queue; returns at once.
    void loadKJDData();
    void cancelButtonClicked();
    void closeCustomWindow();
    void ChangeLoanguage();
    // Shows a fraction (0 to 1) of the rebuild done. Main thread.
    void showProgress(double fraction);

private:
    void finish();

    ZVLabel* titleLabel_ = nullptr;
    ZVLabel* messageLabel_ = nullptr;
    ZVLabel* percentLabel_ = nullptr;
    QProgressBar* importProgress_ = nullptr;
    ZVButton* cancelButton_ = nullptr;
    double progrossVal_ = 0;
    ZVOpenProgressVCDelegate* delegate_ = nullptr;
    ZVProjectManager* manager_ = nullptr;
};

// The modal window around the panel; centred, movable by its background. Closing it from the title
// bar ends the modal loop without cancelling the rebuild.
class ZVOpenProgressWindowController : public ZVProgressSheet<ZVOpenProgressViewController> {
public:
    explicit ZVOpenProgressWindowController(QWidget* parent = nullptr);

protected:
    void closeEvent(QCloseEvent* event) override;
};
