#pragma once

#include <QPoint>
#include <QWidget>

#include <optional>

class WelcomeViewController;
class ZVRecentlyManager;

// The welcome window: a fixed-size window around WelcomeViewController. The application creates it once;
// it is hidden while a project is open and shown again when the editing window closes.
class WelcomeWindowController : public QWidget {
    Q_OBJECT
public:
    explicit WelcomeWindowController(ZVRecentlyManager* recently = nullptr, QWidget* parent = nullptr);

    WelcomeViewController* contentViewController() const { return content_; }
    // Shows the window centred on its screen and brings it to the front.
    void showWindow();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    WelcomeViewController* content_ = nullptr;
    // Where a press on the background began, until it becomes a move or is released.
    std::optional<QPoint> pressedAt_;
};
