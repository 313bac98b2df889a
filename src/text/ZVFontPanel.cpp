#include "text/ZVFontPanel.h"

#include "kit/ZVTextMeasure.h"

#include <QApplication>
#include <QEvent>
#include <QFontDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

namespace {

struct Target {
    QPointer<QObject> owner;
    ZVFontPanel::ChangeFont changeFont;
};

Target& target() {
    static Target t;
    return t;
}

// The panel goes with the page that opened it: a choice made after that page closed would change a
// piece outside its panel's OK and Cancel.
class OwnerWatch : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide && watched == target().owner) {
            target() = {};
            if (QFontDialog* panel = ZVFontPanel::existingFontPanel()) {
                panel->hide();
            }
        }
        return false;
    }
};

QPointer<QFontDialog>& panelSlot() {
    static QPointer<QFontDialog> panel;
    return panel;
}

} // namespace

namespace ZVFontPanel {

QFontDialog* existingFontPanel() {
    return panelSlot();
}

QFontDialog* sharedFontPanel() {
    QPointer<QFontDialog>& panel = panelSlot();
    if (!panel) {
        panel = new QFontDialog();
        panel->setObjectName(QStringLiteral("fontPanel"));
        panel->setAttribute(Qt::WA_DeleteOnClose, false);
        // Choices apply as they are made, as the colour panel's do: there is nothing to confirm.
        panel->setOption(QFontDialog::NoButtons, true);
        panel->setOption(QFontDialog::DontUseNativeDialog, true);
        (new OwnerWatch(panel))->setObjectName(QStringLiteral("fontPanelOwnerWatch"));
        QObject::connect(panel, &QFontDialog::currentFontChanged, panel, [](const QFont& font) {
            Target& t = target();
            if (t.owner && t.changeFont) {
                t.changeFont(font);
            }
        });
        QObject::connect(qApp, &QObject::destroyed, [] { delete panelSlot().data(); });
    }
    return panel;
}

void openFontPanel(const QFont& font, QObject* owner, ChangeFont changeFont) {
    QFontDialog* panel = sharedFontPanel();
    auto* watch = panel->findChild<QObject*>(QStringLiteral("fontPanelOwnerWatch"), Qt::FindDirectChildrenOnly);
    if (target().owner) {
        target().owner->removeEventFilter(watch);
    }
    target() = {};
    panel->setCurrentFont(font);
    target() = {owner, std::move(changeFont)};
    if (owner) {
        owner->installEventFilter(watch);
    }
    if (!panel->isVisible()) {
        // Beside the editor's panels, near the top left of the screen, keeping its own size.
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            panel->move(screen->availableGeometry().topLeft() + QPoint(300, 200));
        }
    }
    panel->show();
    panel->raise();
    panel->activateWindow();
}

QFont panelFont(const QString& name, int size) {
    const int points = size > 0 ? size : 20;
    // The panel speaks in points.
    QFont f = name.isEmpty() ? ZVTextMeasure::systemFont(points) : QFont(name);
    f.setPointSize(points);
    return f;
}

} // namespace ZVFontPanel
