#pragma once

#include "kit/ZVCenterYTextFieldCell.h"
#include "kit/ZVLocalizedKey.h"
#include "kit/ZVTextFieldBase.h"

class ZVLabel;

class ZVLabelDelegate {
public:
    virtual ~ZVLabelDelegate() = default;
    // A press on the label itself.
    virtual void labelMouseDownInView(ZVLabel* label, QMouseEvent* event) {}
    // The first press elsewhere after the label became first responder.
    virtual void labelMouseDownOutView(ZVLabel* label, QMouseEvent* event) {}
};

// The text field used everywhere as a label and as a small in-place editor. Its text, and the field
// editor while editing, are centred vertically; its last visible line is truncated.
class ZVLabel : public ZVTextFieldBase {
    Q_OBJECT
public:
    explicit ZVLabel(QWidget* parent = nullptr);
    explicit ZVLabel(const QString& text, QWidget* parent = nullptr);

    ZVLabelDelegate* mDelegate() const { return mDelegate_; }
    void setMDelegate(ZVLabelDelegate* delegate) { mDelegate_ = delegate; }

    QRectF drawingRectForBounds(const QRectF& bounds, double textHeight) const override;

    // Shows the translation of a key and shows it again in the new language after each
    // "ChangeLanguageNotification". An empty key stops that (the text stays as it is).
    void setLocalizedKey(const QString& key);
    QString localizedKey() const { return localizedKey_.key(); }

signals:
    void mouseDownInView(ZVLabel* label);
    void mouseDownOutView(ZVLabel* label);

protected:
    void fieldMouseDown(QMouseEvent* event) override;
    void outsideMouseDown(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void initView();
    ZVLabelDelegate* mDelegate_ = nullptr;
    ZVLocalizedKey localizedKey_;
};
