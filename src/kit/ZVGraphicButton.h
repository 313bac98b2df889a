/*
 * Declares a widget that keeps one style record for each of four button states and, apart from
 * that table, a record of the look its layer has now. The normal, hover, highlight and selected
 * accessors are thin views of entries 0 to 3 of the table; the layer getters read the current look
 * instead. The hover and highlight setters only store, so a value given through them has to be
 * carried over from the table before it is seen. Picture and title frames come from a static
 * function that works purely on its arguments. ZVGraphicMenu uses this control for its rows and
 * identifies them by view tag.
 */
#pragma once

#include "kit/ZVButtonState.h"
#include "kit/ZVLocalizedKey.h"
#include "kit/ZVTextMeasure.h"

#include <QColor>
#include <QPixmap>
#include <QWidget>

#include <array>
#include <functional>

class ZVFlippedImageView;
class ZVLabel;

// The kit's image-and-title control (not a push button): an optional picture and an optional one-line
// title side by side, styled per ButtonState with its own text colour, picture, background, corner radius
// and border for each state. A click (press and release inside) is reported through the action callback
// and the clicked() signal.
class ZVGraphicButton : public QWidget {
    Q_OBJECT
public:
    using Action = std::function<void(ZVGraphicButton* sender)>;

    explicit ZVGraphicButton(QWidget* parent = nullptr);
    ~ZVGraphicButton() override;

    // Frames of the picture and the title for a frame size (the layout of setTitleString(title, image)).
    struct Layout {
        // A default Layout has neither part and its frames are null rectangles, so test the flag
        // before using the matching frame.
        bool hasImage = false;
        QRectF imageFrame;
        bool hasTitle = false;
        QRectF titleFrame;
    };
    // Being static, it can read no widget state: frame size, insets, font size and even the width
    // measurement are passed in. The same inputs can therefore be laid out without creating a
    // control.
    static Layout layoutFor(const QSizeF& frameSize, const ZVEdgeInsets& insets, int graphicAlignment,
                            unsigned imageAlignment, double graphicInterval, const QString& title, double titleFontSize,
                            const QSizeF& imageSize, const ZVTextMeasure::WidthFunction& width);

    // Takes the title, lays out picture and title for it and this picture, then re-applies the
    // state's look.
    void setTitleString(const QString& title, const QPixmap& image);

    bool mouseDown() const { return mouseDown_; }
    ZVFlippedImageView* imageView() const { return imageView_; }
    ZVLabel* titleLabel() const { return titleLabel_; }
    // Plain storage for the owner. ZVGraphicMenu puts the row's data-source index here and reads
    // it back when the row is clicked.
    int viewTag() const { return viewTag_; }
    void setViewTag(int tag) { viewTag_ = tag; }
    // Reads the control's own flag, not QWidget::isEnabled(). ZVGraphicMenu::menuItemAction tests
    // it and drops the click of a row where it is false.
    bool viewEnable() const { return viewEnable_; }
    void setViewEnable(bool enable);
    bool canTransmitEvents() const { return canTransmitEvents_; }
    void setCanTransmitEvents(bool can) { canTransmitEvents_ = can; }
    ZVEdgeInsets edgeInset() const { return edgeInset_; }
    void setEdgeInset(const ZVEdgeInsets& insets);
    int graphicAlignment() const { return graphicAlignment_; }
    void setGraphicAlignment(int alignment);
    unsigned imageAlignment() const { return imageAlignment_; }
    void setImageAlignment(unsigned alignment);
    double graphicInterval() const { return graphicInterval_; }
    void setGraphicInterval(double interval);
    unsigned buttonState() const { return buttonState_; }
    // Can also be called from outside to reset the look: ZVGraphicMenu puts a row back to
    // ButtonStateNormal once its click has been reported.
    void setButtonState(unsigned state);
    QString titleString() const { return titleString_; }
    void setTitleString(const QString& title);
    double titleFontSize() const { return titleFontSize_; }
    void setTitleFontSize(double size);

    // The fixed index order for this and the other style accessors is 0 normal, 1 hover, 2
    // highlight, 3 selected. Changing it means changing every group together.
    QColor normalColor() const { return styles_[0].textColor; }
    QColor hoverColor() const { return styles_[1].textColor; }
    QColor highlightColor() const { return styles_[2].textColor; }
    QColor selectedColor() const { return styles_[3].textColor; }
    void setNormalColor(const QColor& color);
    // Writes the table only: the title on screen keeps its present colour until the hover style is
    // next applied. The same holds for the other inline hover and highlight setters.
    void setHoverColor(const QColor& color) { styles_[1].textColor = color; }
    void setHighlightColor(const QColor& color) { styles_[2].textColor = color; }
    void setSelectedColor(const QColor& color);

    // Returns the stored picture of one state, which need not be the one on display; a state
    // without a picture gives a null pixmap.
    QPixmap normalImage() const { return styles_[0].image; }
    QPixmap hoverImage() const { return styles_[1].image; }
    QPixmap highlightImage() const { return styles_[2].image; }
    QPixmap selectedImage() const { return styles_[3].image; }
    void setNormalImage(const QPixmap& image);
    void setHoverImage(const QPixmap& image) { styles_[1].image = image; }
    void setHighlightImage(const QPixmap& image) { styles_[2].image = image; }
    void setSelectedImage(const QPixmap& image);

    QColor normalBackgroundColor() const { return styles_[0].background; }
    QColor hoverBackgroundColor() const { return styles_[1].background; }
    QColor highlightBackgroundColor() const { return styles_[2].background; }
    QColor selectedBackgroundColor() const { return styles_[3].background; }
    void setNormalBackgroundColor(const QColor& color);
    void setHoverBackgroundColor(const QColor& color) { styles_[1].background = color; }
    void setHighlightBackgroundColor(const QColor& color) { styles_[2].background = color; }
    void setSelectedBackgroundColor(const QColor& color);

    // Reads the table, where a radius that was not set is -1. For the radius in effect use
    // layerCornerRadius().
    double normalCornerRadius() const { return styles_[0].cornerRadius; }
    double hoverCornerRadius() const { return styles_[1].cornerRadius; }
    double highlightCornerRadius() const { return styles_[2].cornerRadius; }
    double selectedCornerRadius() const { return styles_[3].cornerRadius; }
    void setNormalCornerRadius(double radius);
    void setHoverCornerRadius(double radius) { styles_[1].cornerRadius = radius; }
    void setHighlightCornerRadius(double radius) { styles_[2].cornerRadius = radius; }
    void setSelectedCornerRadius(double radius);

    double normalBorderWidth() const { return styles_[0].borderWidth; }
    double hoverBorderWidth() const { return styles_[1].borderWidth; }
    double highlightBorderWidth() const { return styles_[2].borderWidth; }
    double selectedBorderWidth() const { return styles_[3].borderWidth; }
    void setNormalBorderWidth(double width);
    void setHoverBorderWidth(double width) { styles_[1].borderWidth = width; }
    void setHighlightBorderWidth(double width) { styles_[2].borderWidth = width; }
    void setSelectedBorderWidth(double width);

    QColor normalBorderColor() const { return styles_[0].borderColor; }
    QColor hoverBorderColor() const { return styles_[1].borderColor; }
    QColor highlightBorderColor() const { return styles_[2].borderColor; }
    QColor selectedBorderColor() const { return styles_[3].borderColor; }
    void setNormalBorderColor(const QColor& color);
    void setHoverBorderColor(const QColor& color) { styles_[1].borderColor = color; }
    void setHighlightBorderColor(const QColor& color) { styles_[2].borderColor = color; }
    void setSelectedBorderColor(const QColor& color);

    // What the layer shows now.
    QColor layerBackgroundColor() const { return layer_.background; }
    // Starts at 0 rather than the table's -1, so callers get a drawable radius even before a style
    // is applied.
    double layerCornerRadius() const { return layer_.cornerRadius; }
    double layerBorderWidth() const { return layer_.borderWidth; }
    QColor layerBorderColor() const { return layer_.borderColor; }

    // Replaces the previous callback, so there is one action at a time; further listeners can
    // connect to clicked(). Whatever the callback captures must live as long as it can be called.
    void setAction(Action action) { action_ = std::move(action); }
    // How title widths are measured (the system font by default).
    void setTextWidthFunction(ZVTextMeasure::WidthFunction width);

    // The title as the translation of a key, translated again on each language change.
    void setTitleKey(const QString& key);
    // Gives the key itself; the text on display is titleString().
    QString titleKey() const { return titleKey_.key(); }
    // Re-lays the control and its subviews out after a language change (and re-reads a keyed title).
    void ChangeLoanguage();

signals:
    // Carries the sender, so one slot can serve several controls.
    void clicked(ZVGraphicButton* sender);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    // The pointer entered or left the control's one tracking region.
    virtual void mouseEntered();
    virtual void mouseExited();

private:
    // One row of the style table. Radius and border width start at -1, which no real measure uses,
    // so an untouched value can be told from an explicit 0. Colours start invalid and the picture
    // null for the same purpose.
    struct StateStyle {
        QColor textColor;
        QPixmap image;
        QColor background;
        double cornerRadius = -1;
        double borderWidth = -1;
        QColor borderColor;
    };
    // The resolved look, with no notion of unset sizes: its radius and width start at 0, meaning
    // square corners and no border.
    struct LayerLook {
        QColor background;
        double cornerRadius = 0;
        double borderWidth = 0;
        QColor borderColor;
    };
    void initView();
    void relayout();
    void applyStateLook();
    void setLayerFromStyle(const StateStyle& style);
    void setTitleColor(const QColor& color);
    void forwardToSuperview(QMouseEvent* event);

    bool mouseDown_ = false;
    ZVFlippedImageView* imageView_ = nullptr;
    ZVLabel* titleLabel_ = nullptr;
    int viewTag_ = 0;
    bool viewEnable_ = true;
    bool canTransmitEvents_ = false;
    ZVEdgeInsets edgeInset_;
    // Starts at 2, but ZVGraphicMenu overrides it on its rows with its own setting, which starts
    // at 0.
    int graphicAlignment_ = 2;
    unsigned imageAlignment_ = 0;
    double graphicInterval_ = 4;
    unsigned buttonState_ = ButtonStateNormal;
    QString titleString_;
    double titleFontSize_ = 14;
    // Exactly four entries, indexed by the fixed order of the accessors and not by the value of
    // buttonState_.
    std::array<StateStyle, 4> styles_;
    // A separate copy, so editing a table entry leaves it as it was until a style is transferred.
    LayerLook layer_;
    // Empty until setAction is called. Calling an empty std::function throws, so test it before
    // use.
    Action action_;
    ZVTextMeasure::WidthFunction width_;
    ZVLocalizedKey titleKey_;
};
