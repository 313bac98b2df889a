#pragma once

#include <QColor>
#include <QPointer>
#include <QString>
#include <QVector>
#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;
class QColorDialog;
class ZVGraphicButton;
class ZVSubtitleStyleStepperView;
class ZVSubtitleStyleColorView;
class ZVSubtitleStyleMultipleChoiceView;
class ZVSubtitleStyleSingleChoiceView;

class ZVSubtitleStyleStepperViewDelegate {
public:
    virtual ~ZVSubtitleStyleStepperViewDelegate() = default;
    virtual void subtitleStyleStepperView(ZVSubtitleStyleStepperView*, qint64 valueDidChange) {}
};
class ZVSubtitleStyleColorViewDeelgate {
public:
    virtual ~ZVSubtitleStyleColorViewDeelgate() = default;
    virtual void subtitleStyleColorView(ZVSubtitleStyleColorView*, const QColor& colorChange) {}
};
class ZVSubtitleStyleMultipleChoiceViewDelegate {
public:
    virtual ~ZVSubtitleStyleMultipleChoiceViewDelegate() = default;
    virtual void subtitleStyleMultipleChoiceView(ZVSubtitleStyleMultipleChoiceView*, qint64 type) {}
};
class ZVSubtitleStyleSingleChoiceViewDelegate {
public:
    virtual ~ZVSubtitleStyleSingleChoiceViewDelegate() = default;
    virtual void subtitleStyleSingleChoiceView(ZVSubtitleStyleSingleChoiceView*, qint64 type) {}
};

// A titled whole-number field with a stepper; typed values are clamped to the range at once.
class ZVSubtitleStyleStepperView : public QWidget {
    Q_OBJECT
public:
    explicit ZVSubtitleStyleStepperView(QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const { return title_; }
    void setMinValue(qint64 v);
    void setMaxValue(qint64 v);
    qint64 minValue() const { return minValue_; }
    qint64 maxValue() const { return maxValue_; }
    // Shows the value and reports it to the delegate, also when the owner sets it.
    void setCurrentValue(qint64 v);
    qint64 currentValue() const { return currentValue_; }
    void setLabelWidth(double w);
    void setSpacing(double s);
    void setTitleAlignment(Qt::Alignment a);
    void setDelegate(ZVSubtitleStyleStepperViewDelegate* d) { delegate_ = d; }

    QLabel* titleLabel() const { return titleLabel_; }
    QLineEdit* numberTextField() const { return numberTextField_; }
    QToolButton* stepUpButton() const { return up_; }
    QToolButton* stepDownButton() const { return down_; }

    // Clamps the typed number to the range, shows it and reports it.
    void updateNumberTF();

protected:
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutRow();
    qint64 clamped(qint64 v) const;

    QString title_;
    qint64 minValue_ = 0;
    qint64 maxValue_ = 150;
    qint64 currentValue_ = 0;
    double labelWidth_ = 54;
    double spacing_ = 12;
    QLabel* titleLabel_;
    QWidget* contentView_;
    QLineEdit* numberTextField_;
    QToolButton* up_;
    QToolButton* down_;
    ZVSubtitleStyleStepperViewDelegate* delegate_ = nullptr;
};

// A titled colour button opening the shared colour panel.
class ZVSubtitleStyleColorView : public QWidget {
    Q_OBJECT
public:
    explicit ZVSubtitleStyleColorView(QWidget* parent = nullptr);
    ~ZVSubtitleStyleColorView() override;

    // Paints the button; reports nothing.
    void setCurrentColor(const QColor& c);
    QColor currentColor() const { return currentColor_; }
    QColor buttonColor() const;
    void setLabelWidth(double w);
    void setSpacing(double s);
    void setTitleAlignment(Qt::Alignment a);
    void setDelegate(ZVSubtitleStyleColorViewDeelgate* d) { delegate_ = d; }
    QLabel* titleLabel() const { return titleLabel_; }
    ZVGraphicButton* colorButton() const { return colorButton_; }

    // The colour panel's choice (with its alpha): paints the button and reports it.
    void didTextChangeColor(const QColor& c);
    // The application's one colour panel; its changes go to the colour control clicked last.
    static QColorDialog* sharedColorPanel();
    // The panel when one was made; null before the first use.
    static QColorDialog* existingColorPanel();
    void ChangeLoanguage();

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void openPanel();

    QColor currentColor_;
    double labelWidth_ = 60;
    double spacing_ = 20;
    QLabel* titleLabel_;
    ZVGraphicButton* colorButton_;
    ZVSubtitleStyleColorViewDeelgate* delegate_ = nullptr;
};

// A titled row of 26-point toggle buttons holding one number.
class ZVSubtitleStyleChoiceRow : public QWidget {
    Q_OBJECT
public:
    qint64 type() const { return type_; }
    const QVector<ZVGraphicButton*>& buttons() const { return buttons_; }
    QLabel* titleLabel() const { return titleLabel_; }
    void ChangeLoanguage();

protected:
    ZVSubtitleStyleChoiceRow(const QString& titleKey, int buttonSpacing, QWidget* parent);
    void resizeEvent(QResizeEvent*) override;
    // A toggle with a drawn picture (kind 0: type letters, 1: alignment bars).
    ZVGraphicButton* addButton(int kind, int index, const char* name);

    qint64 type_ = 0;
    QVector<ZVGraphicButton*> buttons_;

private:
    QString titleKey_;
    int buttonSpacing_;
    QLabel* titleLabel_;
};

// Bold, italic and underline toggles (bits 1, 2, 4).
class ZVSubtitleStyleMultipleChoiceView : public ZVSubtitleStyleChoiceRow {
    Q_OBJECT
public:
    explicit ZVSubtitleStyleMultipleChoiceView(QWidget* parent = nullptr);
    // Selects the buttons of the set bits; reports nothing.
    void setType(qint64 type);
    void setDelegate(ZVSubtitleStyleMultipleChoiceViewDelegate* d) { delegate_ = d; }

private:
    ZVSubtitleStyleMultipleChoiceViewDelegate* delegate_ = nullptr;
};

// Left, centre and right alignment (0, 1, 2), one at a time.
class ZVSubtitleStyleSingleChoiceView : public ZVSubtitleStyleChoiceRow {
    Q_OBJECT
public:
    explicit ZVSubtitleStyleSingleChoiceView(QWidget* parent = nullptr);
    // Selects the button of the index (none outside 0-2); reports nothing.
    void setType(qint64 type);
    void setDelegate(ZVSubtitleStyleSingleChoiceViewDelegate* d) { delegate_ = d; }

private:
    ZVSubtitleStyleSingleChoiceViewDelegate* delegate_ = nullptr;
};
