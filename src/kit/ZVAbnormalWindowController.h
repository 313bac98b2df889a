#pragma once

#include "kit/ZVLabel.h"
#include "kit/ZVModal.h"

#include <QLabel>
#include <QWidget>

class ZVAbnormalViewController;
class ZVAbnormalWindowController;
class ZVButton;

class ZVAbnormalVCDelegate {
public:
    virtual ~ZVAbnormalVCDelegate() = default;
    virtual void abnormalViewControllerDoneClicked(ZVAbnormalViewController* vc, ZVButton* button) {}
    virtual void abnormalViewControllerDenyClicked(ZVAbnormalViewController* vc, ZVButton* button) {}
};

class ZVAbnormalWindowControllerDelegate {
public:
    virtual ~ZVAbnormalWindowControllerDelegate() = default;
    virtual void abnormalWindowControllerDoneClicked(ZVAbnormalWindowController* wc, ZVButton* button) {}
    virtual void abnormalWindowControllerDenyClicked(ZVAbnormalWindowController* wc, ZVButton* button) {}
};

// Content of the warning dialog: a title strip, a warning picture, one line of message, Yes and Deny.
class ZVAbnormalViewController : public QWidget {
    Q_OBJECT
public:
    explicit ZVAbnormalViewController(QWidget* parent = nullptr);

    ZVAbnormalVCDelegate* mDelegate() const { return delegate_; }
    void setMDelegate(ZVAbnormalVCDelegate* d) { delegate_ = d; }
    // Kept for the caller; the message shown is always the table's warning text.
    QString messageString;

    QWidget* titleBgView() const { return titleBgView_; }
    ZVLabel* titleLabel() const { return titleLabel_; }
    QLabel* warnImgView() const { return warnImgView_; }
    ZVLabel* contentLabel() const { return contentLabel_; }
    ZVButton* yesButton() const { return yesButton_; }
    ZVButton* denyButton() const { return denyButton_; }

    void yesButtonCicked();
    void denyButtonClicked();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void viewDidLayout();

    ZVAbnormalVCDelegate* delegate_ = nullptr;
    QWidget* titleBgView_ = nullptr;
    ZVLabel* titleLabel_ = nullptr;
    QLabel* warnImgView_ = nullptr;
    ZVLabel* contentLabel_ = nullptr;
    ZVButton* yesButton_ = nullptr;
    ZVButton* denyButton_ = nullptr;
};

// The warning dialog. The caller creates it, sets itself as mDelegate and runs it with runModal();
// Yes and Deny tell the delegate before the dialog ends; the title bar's close and Escape tell nobody.
class ZVAbnormalWindowController : public ZVModalDialog, public ZVAbnormalVCDelegate {
    Q_OBJECT
public:
    explicit ZVAbnormalWindowController(QWidget* parent = nullptr);

    ZVAbnormalWindowControllerDelegate* mDelegate() const { return delegate_; }
    void setMDelegate(ZVAbnormalWindowControllerDelegate* d) { delegate_ = d; }
    QString messageString() const { return messageString_; }
    void setMessageString(const QString& message);
    ZVAbnormalViewController* viewController() const { return viewController_; }

    int runModal();

    void abnormalViewControllerDoneClicked(ZVAbnormalViewController* vc, ZVButton* button) override;
    void abnormalViewControllerDenyClicked(ZVAbnormalViewController* vc, ZVButton* button) override;

private:
    ZVAbnormalWindowControllerDelegate* delegate_ = nullptr;
    QString messageString_;
    ZVAbnormalViewController* viewController_ = nullptr;
};
