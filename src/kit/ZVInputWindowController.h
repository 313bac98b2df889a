#pragma once

#include "kit/ZVLabel.h"
#include "kit/ZVModal.h"

#include <QWidget>

#include <functional>

class ZVButton;

// Content of the text input dialog: a title strip, a message, one input field, OK and Cancel.
class ZVInputViewController : public QWidget {
    Q_OBJECT
public:
    using ComplateBlock = std::function<void(const QString&)>;

    ZVInputViewController(const QString& title, const QString& message, const QString& defaultInput,
                          ComplateBlock block, QWidget* parent = nullptr);

    ZVLabel* titleLabel() const { return titleLabel_; }
    QWidget* sheetView() const { return sheetView_; }
    ZVLabel* messageLabel() const { return messageLabel_; }
    ZVLabel* inputTextField() const { return inputTextField_; }
    ZVButton* doneButton() const { return doneButton_; }
    ZVButton* cancelButton() const { return cancelButton_; }

    void doneButtonAction();
    void cancelButtonAction();
    // Hands the text, exactly as typed, to the completion block (when there is one).
    void complete() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutCustomView();
    void ChangeLoanguage();

    ZVLabel* titleLabel_ = nullptr;
    QWidget* sheetView_ = nullptr;
    ZVLabel* messageLabel_ = nullptr;
    ZVLabel* inputTextField_ = nullptr;
    ZVButton* doneButton_ = nullptr;
    ZVButton* cancelButton_ = nullptr;
    ComplateBlock complateBlock_;
};

// The text input dialog: asks for one line of text and hands it to a block on OK.
class ZVInputWindowController : public ZVModalDialog {
    Q_OBJECT
public:
    ZVInputWindowController(const QString& title, const QString& message, const QString& defaultInput,
                            ZVInputViewController::ComplateBlock block, QWidget* parent = nullptr);

    ZVInputViewController* viewController() const { return viewController_; }

    // Runs the dialog window-modally over `parent` (the active window when none); returns when it has
    // closed, after the block has run on OK. Cancel, Escape and the title bar's close call nothing.
    static void runModalForWindowWithTitle(const QString& title, const QString& message, const QString& defaultInput,
                                           ZVInputViewController::ComplateBlock block, QWidget* parent = nullptr);

private:
    ZVInputViewController* viewController_ = nullptr;
};
