#pragma once

#include <QPixmap>
#include <QWidget>

// An image view with a top-left origin. It shows one picture, scaled by its scaling rule and centred;
// clicks go on to the view beneath.
class ZVFlippedImageView : public QWidget {
    Q_OBJECT
public:
    // The platform's image scaling rules.
    enum ImageScaling {
        ScaleProportionallyDown = 0,
        ScaleAxesIndependently = 1,
        ScaleNone = 2,
        ScaleProportionallyUpOrDown = 3,
    };

    explicit ZVFlippedImageView(QWidget* parent = nullptr);

    QPixmap image() const { return image_; }
    void setImage(const QPixmap& image);
    ImageScaling imageScaling() const { return scaling_; }
    void setImageScaling(ImageScaling scaling);
    // Opacity of the picture (the owner's dimmed looks).
    void setImageOpacity(double opacity);

    // Where the picture is drawn in a rectangle, by a scaling rule (empty for an empty picture).
    static QRectF imageRect(const QRectF& bounds, const QSizeF& imageSize, ImageScaling scaling);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QPixmap image_;
    ImageScaling scaling_ = ScaleProportionallyDown;
    double opacity_ = 1.0;
};
