#pragma once

#include <QWidget>

// Content of a popover or small window: its frame is painted (46, 53, 59); quit() closes its window and
// ends the modal run it was shown in.
class PopViewController : public QWidget {
    Q_OBJECT
public:
    explicit PopViewController(QWidget* parent = nullptr);

    void quit();

protected:
    void paintEvent(QPaintEvent* event) override;
};
