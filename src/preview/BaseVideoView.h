#pragma once
// Hosts the engine's picture of one virtual video in the preview, and publishes its size as the
// reference size of text boxes (the host laid out last wins). Its text-box overlay is created with
// it but placed by the preview content and the text panels, not by the host.
#include <QPointer>
#include <QWidget>

#include <functional>

class BaseVideoView : public QWidget {
    Q_OBJECT
public:
    explicit BaseVideoView(QWidget* parent = nullptr);
    ~BaseVideoView() override;

    QWidget* textBGView() const { return textBGView_; }
    // Shows the overlay where it has been placed in a view tree; an overlay nobody placed stays
    // hidden (it would otherwise open as a window of its own).
    void showTextBGView();
    // The text module's layer replaces the plain one (installed at start-up).
    static void setTextBGViewFactory(std::function<QWidget*()> factory);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void layoutHost();

    QPointer<QWidget> textBGView_;
};
