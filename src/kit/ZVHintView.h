#pragma once

#include <QPointer>
#include <QWidget>

class ZVLabel;

// The kit's toast: a rounded light box with one line of text, put into a view for three seconds.
class ZVHintView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLifeMs = 3000;

    explicit ZVHintView(QWidget* parent = nullptr);

    // Shows the text centred near the top of the view and takes it away 3 seconds later. Several toasts may
    // be shown at once; each goes after its own 3 seconds. Returns the toast (none without a view).
    static ZVHintView* showHint(const QString& text, QWidget* view);
    // The toast's frame in a view of the given width, for a text of the given width.
    static QRectF hintFrame(double viewWidth, double textWidth);

    ZVLabel* hintLabel() const { return hintLabel_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    ZVLabel* hintLabel_ = nullptr;
};
