#pragma once

#include "kit/ZVLocalizedKey.h"

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <optional>

// A flat button that draws itself: a filled rectangle or shape with chosen rounded corners, a vertically
// centred title with optional underline or strikethrough, a separate look while pressed and an optional
// pointing-hand cursor. A press and release inside sends its action.
class CustomBtn : public QWidget {
    Q_OBJECT
public:
    using Action = std::function<void(CustomBtn* sender)>;
    // Corner bits of rectCorners.
    enum Corner { TopLeft = 1, TopRight = 2, BottomLeft = 4, BottomRight = 8 };

    explicit CustomBtn(QWidget* parent = nullptr);

    bool mouseDown() const { return mouseDown_; }
    void setMouseDown(bool down);
    void setAction(Action action) { action_ = std::move(action); }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    bool isHighlighted() const { return isHighlighted_; }
    // YES: blue (40, 135, 255) underlined title; NO: grey 197/255 plain title.
    void setIsHighlighted(bool highlighted);
    bool isHandCursor() const { return isHandCursor_; }
    void setIsHandCursor(bool hand) { isHandCursor_ = hand; }
    double radius() const { return radius_; }
    void setRadius(double radius);
    // 0 square; -1 all corners rounded; otherwise a set of Corner bits.
    int rectCorners() const { return rectCorners_; }
    void setRectCorners(int corners);
    // A null title stands for none (drawn as "按钮"); an empty one draws nothing.
    QString title() const { return title_; }
    void setTitle(const QString& title);
    // The title as the translation of a key, translated again on each language change.
    void setTitleKey(const QString& key);
    QString selectedTitle() const { return selectedTitle_; }
    void setSelectedTitle(const QString& title);
    // 0 left, 1 centre, anything else right.
    int textAlignment() const { return textAlignment_; }
    void setTextAlignment(int alignment);
    // 0 none, 1 single underline, 2 double underline, 3 single strikethrough, 4 double strikethrough.
    int textUnderLineStyle() const { return textUnderLineStyle_; }
    void setTextUnderLineStyle(int style);
    QColor titleColor() const { return titleColor_; }
    void setTitleColor(const QColor& color);
    QColor selectedTitleColor() const { return selectedTitleColor_; }
    void setSelectedTitleColor(const QColor& color);
    std::optional<QFont> font() const { return font_; }
    void setFont(const QFont& font);
    std::optional<QFont> selectedFont() const { return selectedFont_; }
    void setSelectedFont(const QFont& font);
    QPixmap backgroundImage() const { return backgroundImage_; }
    void setBackgroundImage(const QPixmap& image);
    QPixmap selectedBackgroundImage() const { return selectedBackgroundImage_; }
    void setSelectedBackgroundImage(const QPixmap& image);
    QColor backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const QColor& color);
    QColor selectedBackgroundColor() const { return selectedBackgroundColor_; }
    void setSelectedBackgroundColor(const QColor& color);

    // What a drawing pass uses now (pressed values while mouseDown, then the defaults).
    struct Look {
        QString title;
        QFont font;
        QColor titleColor;
        QColor background; // invalid: clear
        QPixmap backgroundImage;
    };
    Look currentLook() const;
    // Where the title lands for a title of size (tw, th) in bounds of the given size.
    static QRectF titleRect(const QSizeF& bounds, const QSizeF& titleSize, int textAlignment);
    // The background's outline for the corner rule.
    static QPainterPath backgroundPath(const QRectF& rect, int rectCorners, double radius);
    // How many redraws the setters asked for (a setter given the value it has asks for none).
    int displayRequests() const { return displayRequests_; }

signals:
    void clicked(CustomBtn* sender);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setNeedsDisplay();

    bool mouseDown_ = false;
    Action action_;
    int tag_ = 0;
    bool isHighlighted_ = false;
    bool isHandCursor_ = false;
    double radius_ = 0;
    int rectCorners_ = 0;
    QString title_;
    QString selectedTitle_;
    int textAlignment_ = 0;
    int textUnderLineStyle_ = 0;
    QColor titleColor_;
    QColor selectedTitleColor_;
    std::optional<QFont> font_;
    std::optional<QFont> selectedFont_;
    QPixmap backgroundImage_;
    QPixmap selectedBackgroundImage_;
    QColor backgroundColor_;
    QColor selectedBackgroundColor_;
    int displayRequests_ = 0;
    ZVLocalizedKey titleKey_;
};
