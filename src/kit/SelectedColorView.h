#pragma once

#include <QColor>
#include <QLabel>
#include <QWidget>

class selectColorMouseDownDelegate {
public:
    virtual ~selectColorMouseDownDelegate() = default;
    virtual void selectColorClick() {}
};

// A settings panel's colour well: a swatch with a drop-down arrow inside a thin grey frame.
// A click is reported to the delegate, which opens the colour panel and shows its choice in the swatch.
class SelectedColorView : public QWidget {
    Q_OBJECT
public:
    explicit SelectedColorView(QWidget* parent = nullptr);

    selectColorMouseDownDelegate* pDelegate() const { return delegate_; }
    void setPDelegate(selectColorMouseDownDelegate* d) { delegate_ = d; }

    // The swatch shows the "no colour" picture until the owner gives it a colour.
    QLabel* colorBackImageView() const { return colorBackImageView_; }
    QLabel* downArrowImageView() const { return downArrowImageView_; }
    void setSwatchColor(const QColor& color);
    void clearSwatchColor();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void ChangeLoanguage();

    selectColorMouseDownDelegate* delegate_ = nullptr;
    QLabel* colorBackImageView_ = nullptr;
    QLabel* downArrowImageView_ = nullptr;
};
