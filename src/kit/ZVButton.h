/*
 * Draws a push button whose look comes from four stored styles, one per ButtonState, and follows
 * the pointer to move between them. The style setters only write to the stored table. A change of
 * state, setHasBorder, setCanSelected or a new parent copies the current state's style into the
 * fields that painting reads, so a caller sets the styles first and then triggers one of these.
 * While selected_ is true the pointer handlers leave the state alone, and the owner ends that with
 * setButtonState.
 */
#pragma once

#include "kit/ZVButtonState.h"
#include "kit/ZVLocalizedKey.h"

#include <QAbstractButton>
#include <QColor>
#include <QPixmap>

#include <array>

// The kit's text push button: a title (and optional picture) on a painted background with a corner
// radius and an optional border, each styled per ButtonState. Clicks are the button's clicked() signal.
class ZVButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit ZVButton(QWidget* parent = nullptr);
    explicit ZVButton(const QString& title, QWidget* parent = nullptr);

    bool selected() const { return selected_; }
    // Changes only the flag: state and look stay as they are, but while it is true pointer events
    // no longer change the state. The next state change sets the flag afresh.
    void setSelected(bool selected) { selected_ = selected; }
    bool hover() const { return hover_; }
    void setHover(bool hover) { hover_ = hover; }
    bool mouseUp() const { return mouseUp_; }
    void setMouseUp(bool up) { mouseUp_ = up; }
    QPixmap defaultImage() const { return defaultImage_; }
    // Replaces the drawn picture without asking for a repaint; the next applied look overrides it
    // if that state has a picture.
    void setDefaultImage(const QPixmap& image) { defaultImage_ = image; }
    bool canSelected() const { return canSelected_; }
    void setCanSelected(bool can);
    bool hasBorder() const { return hasBorder_; }
    // Re-applies the current look, so pending style edits show too. Border widths and colours have
    // no visible effect while this is false.
    void setHasBorder(bool has);
    unsigned buttonState() const { return buttonState_; }
    // Does nothing when the state is unchanged; otherwise selected() becomes true for
    // ButtonStateSelected and false for any other state.
    void setButtonState(unsigned state);

    // Per-state styles; setting one shows at the next state change or re-application.
    double cornerNormalRadius() const { return s_[0].radius; }
    // The radius is stored as given; painting limits it to half the button's shorter side.
    void setCornerNormalRadius(double r) { s_[0].radius = r; }
    double cornerHoverRadius() const { return s_[1].radius; }
    void setCornerHoverRadius(double r) { s_[1].radius = r; }
    double cornerHighlightRadius() const { return s_[2].radius; }
    void setCornerHighlightRadius(double r) { s_[2].radius = r; }
    double cornerSelectedRadius() const { return s_[3].radius; }
    void setCornerSelectedRadius(double r) { s_[3].radius = r; }
    double borderNormalWidth() const { return s_[0].borderWidth; }
    void setBorderNormalWidth(double w) { s_[0].borderWidth = w; }
    double borderHoverWidth() const { return s_[1].borderWidth; }
    void setBorderHoverWidth(double w) { s_[1].borderWidth = w; }
    double borderHighlightWidth() const { return s_[2].borderWidth; }
    void setBorderHighlightWidth(double w) { s_[2].borderWidth = w; }
    double borderSelectedWidth() const { return s_[3].borderWidth; }
    void setBorderSelectedWidth(double w) { s_[3].borderWidth = w; }
    QColor borderNormalColor() const { return s_[0].borderColor; }
    void setBorderNormalColor(const QColor& c) { s_[0].borderColor = c; }
    QColor borderHoverColor() const { return s_[1].borderColor; }
    void setBorderHoverColor(const QColor& c) { s_[1].borderColor = c; }
    QColor borderHighlightColor() const { return s_[2].borderColor; }
    void setBorderHighlightColor(const QColor& c) { s_[2].borderColor = c; }
    QColor borderSelectedColor() const { return s_[3].borderColor; }
    void setBorderSelectedColor(const QColor& c) { s_[3].borderColor = c; }
    QColor normalColor() const { return s_[0].titleColor; }
    // This is also the colour that setTitle and setFont give the title, even in another state.
    void setNormalColor(const QColor& c) { s_[0].titleColor = c; }
    QColor hoverColor() const { return s_[1].titleColor; }
    void setHoverColor(const QColor& c) { s_[1].titleColor = c; }
    QColor highlightColor() const { return s_[2].titleColor; }
    void setHighlightColor(const QColor& c) { s_[2].titleColor = c; }
    QColor selectedColor() const { return s_[3].titleColor; }
    void setSelectedColor(const QColor& c) { s_[3].titleColor = c; }
    QPixmap normalImage() const { return s_[0].image; }
    // A null picture means that entering the state keeps whatever picture is already drawn.
    void setNormalImage(const QPixmap& i) { s_[0].image = i; }
    QPixmap hoverImage() const { return s_[1].image; }
    void setHoverImage(const QPixmap& i) { s_[1].image = i; }
    QPixmap highlightImage() const { return s_[2].image; }
    void setHighlightImage(const QPixmap& i) { s_[2].image = i; }
    QPixmap selectedImage() const { return s_[3].image; }
    void setSelectedImage(const QPixmap& i) { s_[3].image = i; }
    QColor backgroundNormalColor() const { return s_[0].background; }
    void setBackgroundNormalColor(const QColor& c) { s_[0].background = c; }
    QColor backgroundHoverColor() const { return s_[1].background; }
    void setBackgroundHoverColor(const QColor& c) { s_[1].background = c; }
    QColor backgroundHighlightColor() const { return s_[2].background; }
    void setBackgroundHighlightColor(const QColor& c) { s_[2].background = c; }
    QColor backgroundSelectedColor() const { return s_[3].background; }
    void setBackgroundSelectedColor(const QColor& c) { s_[3].background = c; }

    QString title() const { return text(); }
    // Sets the title and colours it with normalColor, whatever the state.
    void setTitle(const QString& title);
    // Hides the non-virtual QWidget::setFont, so a call through a QWidget pointer skips the
    // recolouring and the geometry update done here.
    void setFont(const QFont& font);
    // The title as the translation of a key, translated again on each language change.
    void setTitleKey(const QString& key);
    QString titleKey() const { return titleKey_.key(); }
    // Recolours the title when the colour differs from the one it has.
    void setFontColor(const QColor& color);
    QColor titleColor() const { return titleColor_; }
    // Title alignment: 0 left, 1 right, 2 centre (the default).
    int alignment() const { return alignment_; }
    void setAlignment(int alignment);
    // Ignores its argument; setHasBorder is what turns the border on or off.
    void setBordered(bool) {}
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    // What is drawn now.
    QColor layerBackgroundColor() const { return layerBackground_; }
    double layerCornerRadius() const { return layerRadius_; }
    double layerBorderWidth() const { return layerBorderWidth_; }
    QColor layerBorderColor() const { return layerBorderColor_; }
    // How many times a state's look was applied (a look is applied once per change).
    int lookApplications() const { return lookApplications_; }

    // Measured with the picture now drawn, so it can differ between states whose pictures have
    // different widths.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    // Called by enterEvent and leaveEvent after the base class has handled the event; an override
    // that does not call this version loses the hover state changes.
    virtual void mouseEntered();
    virtual void mouseExited();

private:
    // One state's look. A zero border width and invalid colours count as unset and are filled in
    // during construction.
    struct Style {
        double radius = 0;
        double borderWidth = 0;
        QColor borderColor;
        QColor titleColor;
        QPixmap image;
        QColor background;
    };
    void commonInitialize();
    void updateButtonApperaceWithState(unsigned state);

    bool selected_ = false;
    bool hover_ = false;
    bool mouseUp_ = false;
    QPixmap defaultImage_;
    bool canSelected_ = true;
    bool hasBorder_ = false;
    unsigned buttonState_ = ButtonStateNormal;
    // Indexed by ButtonState, so the order is normal, hover, highlight, selected.
    std::array<Style, 4> s_;
    QColor titleColor_;
    int alignment_ = 2;
    int tag_ = 0;
    // The applied copy of a style, read by paintEvent; without hasBorder_ the border width is 0
    // and its colour transparent.
    QColor layerBackground_;
    double layerRadius_ = 0;
    double layerBorderWidth_ = 0;
    QColor layerBorderColor_;
    int lookApplications_ = 0;
    ZVLocalizedKey titleKey_;
};
