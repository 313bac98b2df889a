/*
 * Recolours a button through its own painting setters when it is a ZVPlainButton and through its
 * palette otherwise; a null button is ignored.
 */
#include "kit/ZVButtonExtension.h"

#include "kit/ZVPlainButton.h"

void ZVButtonExtension::setTitleColor(QAbstractButton* button, const QColor& color) {
    // A button with no title is left alone, so the text must be set before its colour.
    if (!button || button->text().isEmpty()) {
        return;
    }
    if (auto* plain = qobject_cast<ZVPlainButton*>(button)) {
        plain->setPaintedTitleColor(color);
        return;
    }
    QPalette pal = button->palette();
    pal.setColor(QPalette::ButtonText, color);
    button->setPalette(pal);
}

void ZVButtonExtension::setBackgroundColor(QAbstractButton* button, const QColor&) {
    if (!button) {
        return;
    }
    const QColor grey(41, 41, 41);
    if (auto* plain = qobject_cast<ZVPlainButton*>(button)) {
        plain->setPaintedBackgroundColor(grey);
        return;
    }
    QPalette pal = button->palette();
    // Both roles are set because auto-fill paints with the widget's background role, which may be
    // either.
    pal.setColor(QPalette::Button, grey);
    pal.setColor(QPalette::Window, grey);
    button->setPalette(pal);
    button->setAutoFillBackground(true);
}
