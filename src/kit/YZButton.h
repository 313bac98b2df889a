#pragma once

#include "kit/ZVLocalizedKey.h"
#include "kit/ZVPlainButton.h"

#include <QPointer>

class YZButton;
class ZVLabel;

class YZButtonDelegate {
public:
    virtual ~YZButtonDelegate() = default;
    virtual void buttonMouseEnter(YZButton* button) {}
    virtual void buttonMouseExited(YZButton* button) {}
};

// The kit's icon button: it swaps to its hover picture under the pointer and shows a small explanation
// label below itself, unless a graphic pop-up menu lies over the window's content.
class YZButton : public ZVPlainButton {
    Q_OBJECT
public:
    explicit YZButton(QWidget* parent = nullptr);
    ~YZButton() override;

    QPixmap defaultImage() const { return defaultImage_; }
    void setDefaultImage(const QPixmap& image) { defaultImage_ = image; }
    QPixmap selectedImage() const { return selectedImage_; }
    void setSelectedImage(const QPixmap& image) { selectedImage_ = image; }
    bool mouseIn() const { return mouseIn_; }
    QString explainString() const { return explainString_; }
    void setExplainString(const QString& text) { explainString_ = text; }
    // The explanation as the translation of a key, translated again on each language change.
    void setExplainKey(const QString& key);
    bool customEnabel() const { return customEnabel_; }
    // Only the look: 40 % opacity when NO. Clicks still send the action; owners test the flag.
    void setCustomEnabel(bool enabled);
    YZButtonDelegate* mDelegate() const { return mDelegate_; }
    void setMDelegate(YZButtonDelegate* delegate) { mDelegate_ = delegate; }

    // The explanation label, created on first use.
    ZVLabel* warningLabel();
    bool isExplanationShown() const;

    // Pictures by application image name: normal and hover.
    void changeImage(const QString& imageName, const QString& hoverImageName);
    void updateImage();
    // Back to the outside look without a leave event (the delegate is not told).
    void hiddenExplainString();
    // Places the explanation below `button` and shows or hides it.
    void warningLabelHiddenOrShow(QWidget* button, const QString& text, bool isHidden);

    static QSizeF measureSinglelineStringSize(const QString& text, int fontSize);
    // The explanation's frame in the content view: below the button (5 points under its lower edge), from
    // its left edge, pushed left to stay inside a content view of the given width.
    static QRectF explanationFrame(const QRectF& buttonInContent, double contentWidth, double textWidth);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    virtual void mouseEntered();
    virtual void mouseExited();

    bool mouseIn_ = false;

private:
    QPixmap defaultImage_;
    QPixmap selectedImage_;
    QString explainString_;
    QPointer<ZVLabel> warningLabel_;
    bool customEnabel_ = true;
    YZButtonDelegate* mDelegate_ = nullptr;
    ZVLocalizedKey explainKey_;
};
