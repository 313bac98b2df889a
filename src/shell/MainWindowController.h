#pragma once

#include <QMainWindow>

class HomeViewController;

// The main editing window around HomeViewController. It opens filling the screen's usable area and
// moves by its background; its close button runs the content's close flow (save, back to the
// welcome window) instead of closing directly.
class MainWindowController : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindowController(QWidget* parent = nullptr);

    HomeViewController* contentViewController() const { return content_; }
    void setContentViewController(HomeViewController* content);
    // Fills the usable area of the window's screen (never below the layout's minimum).
    void zoom();
    // Centred on its screen.
    void center();
    // While hidden: readies the first show's paint for any size the window manager may maximise it to.
    void prefaultFirstPaint();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    HomeViewController* content_ = nullptr;
};
