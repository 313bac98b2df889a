#pragma once

#include "kit/ZVTextFieldBase.h"

class RDTextField;

class RDTextFieldDelegate {
public:
    virtual ~RDTextFieldDelegate() = default;
    // A click on the field (which does not start editing by itself).
    virtual void actionMouseDownForTextFieldBlock(RDTextField* field) {}
    // The first press outside the field after it became first responder.
    virtual void actionMouseUpForTextFieldBlock(RDTextField* field) {}
};

// An editable field that reports its clicks to a mouse delegate instead of starting to edit, and the end
// of editing by an outside click. The owner starts editing with becomeFirstResponder().
class RDTextField : public ZVTextFieldBase {
    Q_OBJECT
public:
    explicit RDTextField(QWidget* parent = nullptr);

    RDTextFieldDelegate* mouseDelegate() const { return mouseDelegate_; }
    void setMouseDelegate(RDTextFieldDelegate* delegate) { mouseDelegate_ = delegate; }

signals:
    void mouseDownForTextField(RDTextField* field);
    void mouseUpForTextField(RDTextField* field);

protected:
    // Numbers sit in the middle of the field, as in the field editor that replaces them.
    QRectF drawingRectForBounds(const QRectF& bounds, double textHeight) const override;
    void fieldMouseDown(QMouseEvent* event) override;
    void outsideMouseDown(QMouseEvent* event) override;

private:
    RDTextFieldDelegate* mouseDelegate_ = nullptr;
};
