/*
 * Fills the widget with one flat colour and closes the top-level window holding it, through done()
 * for a dialog and close() otherwise.
 */
#include "kit/PopViewController.h"

#include <QDialog>
#include <QPainter>

PopViewController::PopViewController(QWidget* parent) : QWidget(parent) {}

void PopViewController::quit() {
    QWidget* win = window();
    if (auto* dialog = qobject_cast<QDialog*>(win)) {
        dialog->done(QDialog::Rejected); // ends exec() as well
    } else if (win) {
        win->close();
    }
}

void PopViewController::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), QColor(46, 53, 59));
}
