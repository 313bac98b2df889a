#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPixmap>

// A borderless platform button: its picture (scaled down to fit, centred) and title on an optional
// background, drawn at the button's opacity. Pressing changes nothing of the look. The kit's picture
// buttons build on it.
class ZVPlainButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit ZVPlainButton(QWidget* parent = nullptr);

    QPixmap image() const { return image_; }
    void setImage(const QPixmap& image);
    QColor backgroundColor() const { return background_; }
    void setPaintedBackgroundColor(const QColor& color);
    QColor titleColor() const { return titleColor_; }
    void setPaintedTitleColor(const QColor& color);
    // The whole button's opacity (dimmed looks).
    double opacity() const { return opacity_; }
    void setOpacity(double opacity);
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap image_;
    QColor background_;
    QColor titleColor_{Qt::white};
    double opacity_ = 1.0;
    int tag_ = 0;
};
