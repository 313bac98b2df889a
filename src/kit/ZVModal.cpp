/*
 * Gives dialogs a common way to run, end and look. run blocks in exec() until something calls
 * accept, reject or done on the dialog: a key handled by ZVModalDialog, or a view inside it
 * through stopModal. The result then travels back through exec(), and run decides from it whether
 * the OK callback is called. makeButton builds the matching buttons from a ButtonLook.
 */
#include "kit/ZVModal.h"

#include "kit/ZVButton.h"
#include "kit/ZVTextMeasure.h"

#include <QApplication>
#include <QKeyEvent>
#include <QShortcut>
#include <QTimer>

ZVModalDialog::ZVModalDialog(QWidget* parent) : QDialog(parent) {
    setWindowModality(Qt::WindowModal);
    // A shortcut, so that Escape cancels even while a field editor (which keeps Escape for itself) has focus.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] { escapeAction_ ? escapeAction_() : reject(); });
}

void ZVModalDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (initialFocus_) {
        // The zero timer puts the action into a later turn of the event loop, after the show event
        // has been handled. With the dialog as context it is dropped if the dialog dies first. It
        // is queued at each show, not just the first.
        QTimer::singleShot(0, this, [this] {
            activateWindow();
            initialFocus_();
        });
    }
}

void ZVModalDialog::keyPressEvent(QKeyEvent* event) {
    // The Enter key of the number pad carries KeypadModifier, so that one and Shift are let
    // through; Ctrl+Return, for example, goes to QDialog instead.
    if (event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) {
        QDialog::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Handled here, Return never reaches QDialog's own search for a default button.
        returnAction_ ? returnAction_() : accept();
        event->accept();
        return;
    case Qt::Key_Escape:
        escapeAction_ ? escapeAction_() : reject();
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

namespace ZVModal {

QWidget* defaultParent() {
    // A running modal dialog comes first, so that a dialog opened from it is stacked on it.
    if (QWidget* w = QApplication::activeModalWidget()) {
        return w;
    }
    return QApplication::activeWindow();
}

int run(QDialog* dialog, const std::function<void()>& onOk) {
    if (!dialog) {
        return QDialog::Rejected;
    }
    // exec() makes a dialog application-modal when no modality was chosen, so a plain QDialog
    // needs this to block only its parent's windows.
    dialog->setWindowModality(Qt::WindowModal);
    const int result = dialog->exec();
    // The dialog is closed but not destroyed at this point, so the callback can still read its
    // fields.
    if (result == QDialog::Accepted && onOk) {
        onOk();
    }
    return result;
}

void keepOnlyCloseButton(QWidget* window) {
    // Without CustomizeWindowHint the window manager is offered every function of a window.
    window->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

bool stopModal(QWidget* view, int result) {
    // The search starts at the view itself, so a dialog may also pass itself; the innermost dialog
    // is the one that ends.
    for (QWidget* w = view; w; w = w->parentWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(w)) {
            dialog->done(result);
            return true;
        }
    }
    return false;
}

const ButtonLook kDoneButtonLook{Qt::white, QColor(38, 135, 255), QColor(15, 127, 255), QColor(0, 114, 255), {}, 2};
const ButtonLook kCancelButtonLook{Qt::white, QColor(68, 68, 68), QColor(15, 127, 255), QColor(0, 114, 255), {}, 2};

ZVButton* makeButton(QWidget* parent, const QString& title, const ButtonLook& look, double fontSize) {
    auto* button = new ZVButton(parent);
    button->setFont(ZVTextMeasure::systemFont(fontSize));
    button->setNormalColor(look.title);
    button->setHoverColor(look.title);
    button->setHighlightColor(look.title);
    button->setSelectedColor(look.title);
    button->setBackgroundNormalColor(look.normal);
    button->setBackgroundHoverColor(look.hover);
    button->setBackgroundHighlightColor(look.highlight);
    // An invalid colour means that none was given: both looks above leave it out, so their
    // selected background is the highlight one, QColor(0, 114, 255).
    button->setBackgroundSelectedColor(look.selected.isValid() ? look.selected : look.highlight);
    button->setCornerNormalRadius(look.radius);
    button->setCornerHoverRadius(look.radius);
    button->setCornerHighlightRadius(look.radius);
    button->setCornerSelectedRadius(look.radius);
    button->setTitle(title);
    button->setCanSelected(true); // applies the look of the current state
    // A click on the button leaves the keyboard focus in the field being edited.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace ZVModal
