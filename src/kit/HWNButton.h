#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFontMetricsF>
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <memory>

// Four edge distances that place a button's title.
class HWNPosition {
public:
    HWNPosition() = default;
    HWNPosition(float top, float left, float bottom, float right)
        : top(top), left(left), bottom(bottom), right(right) {}
    static std::shared_ptr<HWNPosition> initWithTop(float top, float left, float bottom, float right) {
        return std::make_shared<HWNPosition>(top, left, bottom, right);
    }
    float top = 0, left = 0, bottom = 0, right = 0;
};

// A button that paints its background, icon and title for its state (normal, pointer over it, pressed,
// selected, disabled), with an optional underline and callbacks for entering, leaving and clicking.
class HWNButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit HWNButton(QWidget* parent = nullptr);

    QColor backGroundColor, disAblebackGroundColor, bordColor, contentColor;
    long index = 0;
    float cornerRadius = 0;
    float borderWidth = 0;
    // YES: the platform button's own press handling (clicked()); NO: the button tracks the press itself.
    bool isCheckType = false;
    QPixmap onImage, downImage, normalImage, disAbleImage, selectedImage;
    QPixmap onBackgroundImage, downBackgroundImage, normalBackgroundImage, disAbleBackgroundImage,
        selectedBackgroundImage;
    // 1 left edge, 2 right edge, anything else centred with the title.
    long contentImagePosition = 0;
    std::shared_ptr<HWNPosition> titlePosition;
    std::function<void(HWNButton*)> mouseDownAction, mouseExited, mouseEntered;
    bool underLine = false;
    float leftIconWidth = 0;

    bool selected() const { return selected_; }
    void setSelected(bool s);
    QString contentTitle() const { return contentTitle_; }
    void setContentTitle(const QString& title);
    void setEnabled(bool e);

    bool isPointerInside() const { return isUp_; }
    bool isPressed() const { return isDown_; }

    // What the drawing uses for the current state (exposed for checks).
    QPixmap currentIcon() const;
    QPixmap currentBackgroundImage() const;
    QColor currentTitleColor() const;
    // The title's rectangle for text of `textSize` (bounding size) in a button of `bounds`, with an icon of width
    // `iconWidth`.
    QRectF titleRect(const QSizeF& textSize, double iconWidth) const;
    QRectF iconRect(const QSizeF& iconSize, double titleWidth) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPixmap stateImage(const QPixmap& on, const QPixmap& down, const QPixmap& normal, const QPixmap& disabled,
                       const QPixmap& sel) const;

    QString contentTitle_;
    bool selected_ = false;
    bool isUp_ = false;         // pointer inside
    bool isCanMouseUp_ = false; // a click may complete
    bool isDown_ = false;       // pressed
};

// A view with a background colour or picture, rounded corners and a border.
class HWNView : public QWidget {
    Q_OBJECT
public:
    explicit HWNView(QWidget* parent = nullptr);

    QPixmap backGroundImage() const { return backGroundImage_; }
    void setBackGroundImage(const QPixmap& img) { backGroundImage_ = img; }
    QColor backGroundColor() const { return backGroundColor_; }
    void setBackGroundColor(const QColor& c);
    QColor bordColor() const { return bordColor_; }
    void setBordColor(const QColor& c);
    float cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(float r);
    float borderWidth() const { return borderWidth_; }
    void setBorderWidth(float w);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap backGroundImage_;
    QColor backGroundColor_, bordColor_;
    float cornerRadius_ = 0;
    float borderWidth_ = 0;
};
