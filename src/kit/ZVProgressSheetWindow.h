#pragma once

#include "kit/ZVModal.h"

#include <QPoint>

class QMouseEvent;

// The window of the project progress dialogs: a fixed size, centred on the screen, movable by
// its background, holding one panel that fills it.
class ZVProgressSheetWindow : public ZVModalDialog {
    Q_OBJECT
public:
    ZVProgressSheetWindow(const QSize& size, QWidget* parent);

protected:
    // Makes `content` the window's only child view.
    void setContentView(QWidget* content);
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QPoint dragOffset_;
};

// The window around one kind of progress panel: Return does nothing, Escape is the panel's cancel
// (or OK) button, and running it starts the panel's work first.
template <class Panel> class ZVProgressSheet : public ZVProgressSheetWindow {
public:
    ZVProgressSheet(const QSize& size, QWidget* parent) : ZVProgressSheetWindow(size, parent) {
        setReturnAction([] {});
        setEscapeAction([this] {
            if (content_) {
                content_->cancelButtonClicked();
            }
        });
    }

    Panel* contentViewController() const { return content_; }
    // Makes the panel the window's content (a panel is made when none is set).
    void setContentViewController(Panel* content) {
        if (content_ != content) {
            content_ = content;
            setContentView(content_);
        }
    }
    // Starts the panel's work and runs the window modally until the panel ends it.
    int runModal() {
        if (!content_) {
            setContentViewController(new Panel(this));
        }
        content_->loadKJDData();
        return ZVModal::run(this);
    }

protected:
    Panel* content_ = nullptr;
};
