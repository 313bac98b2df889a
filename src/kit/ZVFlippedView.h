#pragma once

#include <QPixmap>
#include <QWidget>

// The usual document and content view: top-left origin (Qt's own), with an optional picture stretched
// over its bounds behind its subviews.
class ZVFlippedView : public QWidget {
    Q_OBJECT
public:
    explicit ZVFlippedView(QWidget* parent = nullptr);

    QPixmap backNormalImage() const { return backNormalImage_; }
    void setBackNormalImage(const QPixmap& image);

    // The layer's background, painted behind everything (none by default).
    QColor layerBackgroundColor() const { return layerBackground_; }
    void setLayerBackgroundColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap backNormalImage_;
    QColor layerBackground_;
};
