#include "data/ZVProjectManager.h"
#include "platform/Paths.h"
#include "shell/WelcomeViewController.h"
#include "shell/WelcomeWindowController.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QVBoxLayout>

#include <clocale>

namespace {

// Stands where the editing window will be: it names the project the welcome window handed over and
// gives the welcome window back when it closes.
class ProjectWindow : public QMainWindow {
public:
    ProjectWindow(const QString& text, QWidget* welcome) : welcome_(welcome) {
        setAttribute(Qt::WA_DeleteOnClose);
        auto* central = new QWidget(this);
        auto* layout = new QVBoxLayout(central);
        auto* label = new QLabel(text, central);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        layout->addWidget(label);
        setCentralWidget(central);
        resize(1024, 640);
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        QMainWindow::closeEvent(event);
        if (welcome_) {
            welcome_->show();
        }
    }

private:
    QPointer<QWidget> welcome_;
};

} // namespace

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

    WelcomeWindowController welcome;
    WelcomeViewController* content = welcome.contentViewController();
    content->setJumpToMainBlock([&welcome, content](const QString& path) {
        static const char* const ratios[] = {"16:9", "9:16", "4:3", "3:4", "1:1", "6:7"};
        const QString text =
            path.isEmpty() ? QStringLiteral("New project, %1").arg(QLatin1String(ratios[content->mainMenuIndex()]))
                           : QFileInfo(path).fileName();
        auto* window = new ProjectWindow(
            text + QStringLiteral("\n\nThe editing window is not assembled yet."), &welcome);
        window->setWindowTitle(text);
        welcome.hide();
        window->show();
    });
    welcome.showWindow();
    return QApplication::exec();
}
