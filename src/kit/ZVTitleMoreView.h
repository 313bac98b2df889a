#pragma once

#include "kit/ZVFlippedImageView.h"

// An icon that swaps between a normal, a hover and a pressed picture, stretched to the view. A press and
// release inside it is reported by clicked().
class ZVTitleMoreView : public ZVFlippedImageView {
    Q_OBJECT
public:
    explicit ZVTitleMoreView(QWidget* parent = nullptr);
    ~ZVTitleMoreView() override;

    QPixmap normalImage() const { return normalImage_; }
    void setNormalImage(const QPixmap& image);
    QPixmap hoverImage() const { return hoverImage_; }
    void setHoverImage(const QPixmap& image) { hoverImage_ = image; }
    QPixmap highlightImage() const { return highlightImage_; }
    void setHighlightImage(const QPixmap& image) { highlightImage_ = image; }

    void click() {}
    void ChangeLoanguage();

signals:
    void clicked(ZVTitleMoreView* sender);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPixmap normalImage_;
    QPixmap hoverImage_;
    QPixmap highlightImage_;
};
