#include "data/ZVProjectManager.h"
#include "platform/Paths.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QVBoxLayout>

#include <clocale>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // QApplication takes the numeric locale from the environment; the engine's
    // property strings need a dot as decimal separator.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(zv::kAppIdentifier);
    QApplication::setApplicationDisplayName(QStringLiteral("ZV Editor"));
    // Editors that were killed leave their autosave drafts and interrupted writes behind; the
    // newest draft stays for recovery.
    ZVProjectManager::cleanStaleDrafts();

    QMainWindow window;
    auto* central = new QWidget(&window);
    auto* layout = new QVBoxLayout(central);
    auto* title = new QLabel(QStringLiteral("ZV Editor"), central);
    title->setAlignment(Qt::AlignCenter);
    QFont f = title->font();
    f.setPointSize(28);
    f.setBold(true);
    title->setFont(f);
    layout->addWidget(title);
    window.setCentralWidget(central);
    window.resize(1024, 640);
    window.show();
    return QApplication::exec();
}
