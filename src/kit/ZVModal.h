#pragma once

#include <QColor>
#include <QDialog>

#include <functional>

class QKeyEvent;
class QShowEvent;
class ZVButton;

// The kit's modal pattern, shared by every dialog: a window-modal QDialog run with exec().
// A dialog ends by its OK road (accept) or its Cancel road (reject); closing it from the
// title bar takes the Cancel road. Nested modal loops keep main-queue timers and
// zv::Dispatch::main blocks running, since exec() spins a full event loop.
class ZVModalDialog : public QDialog {
    Q_OBJECT
public:
    explicit ZVModalDialog(QWidget* parent = nullptr);

    // What Return/Enter and Escape do; by default accept() and reject().
    void setReturnAction(std::function<void()> fn) { returnAction_ = std::move(fn); }
    void setEscapeAction(std::function<void()> fn) { escapeAction_ = std::move(fn); }

    // Run once the window shows: puts the keyboard focus in the dialog's first field.
    void setInitialFocusAction(std::function<void()> fn) { initialFocus_ = std::move(fn); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    std::function<void()> returnAction_;
    std::function<void()> escapeAction_;
    std::function<void()> initialFocus_;
};

namespace ZVModal {

// Runs `dialog` window-modally (over its parent's window; callers pass defaultParent() when they have none)
// and returns exec()'s result. `onOk` runs only when the dialog ended on its OK road.
int run(QDialog* dialog, const std::function<void()>& onOk = {});

// The window a dialog should be modal to when its caller names none.
QWidget* defaultParent();

// Gives a dialog's window a title bar with the close button alone (no minimise or maximise).
void keepOnlyCloseButton(QWidget* window);

// Ends the modal loop of the dialog that holds `view` with `result`; false when `view` is in none.
bool stopModal(QWidget* view, int result);

// The look of a dialog button: title colour, background per state (normal, hover, highlight, selected), radius.
struct ButtonLook {
    QColor title;
    QColor normal, hover, highlight, selected;
    double radius = 2;
};
// The dialogs' OK (blue) and Cancel (grey) looks.
extern const ButtonLook kDoneButtonLook;
extern const ButtonLook kCancelButtonLook;
// A ZVButton of the dialogs: the system font at `fontSize`, no border, the look in every state.
ZVButton* makeButton(QWidget* parent, const QString& title, const ButtonLook& look, double fontSize = 14);

} // namespace ZVModal
