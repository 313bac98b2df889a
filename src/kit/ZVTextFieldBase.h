#pragma once

#include "kit/ZVMouseDownMonitor.h"

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QValidator>
#include <QWidget>

class QLineEdit;

// The kit's text field: a view that draws a string (wrapped, its last visible line truncated) and, when
// editable or selectable, edits it in place with a field editor. Its defaults are those of a label: not
// editable, not selectable, no border, no background. Once it is first responder it watches the
// application's mouse-downs and ends editing on the first click outside itself (a stepper beside it
// excepted); that monitor is dropped with the field.
class ZVTextFieldBase : public QWidget {
    Q_OBJECT
public:
    // Text alignment numbers of the editor's platform: 0 left, 1 right, 2 centre, 3 justified, 4 natural.
    enum TextAlignment { AlignLeft = 0, AlignRight = 1, AlignCenter = 2, AlignJustified = 3, AlignNatural = 4 };

    explicit ZVTextFieldBase(QWidget* parent = nullptr);
    ~ZVTextFieldBase() override;

    QString stringValue() const { return stringValue_; }
    void setStringValue(const QString& text);
    int intValue() const;
    double doubleValue() const;
    void setIntValue(int value) { setStringValue(QString::number(value)); }

    QFont font() const { return font_; }
    void setFont(const QFont& font);
    QColor textColor() const { return textColor_; }
    void setTextColor(const QColor& color);
    int alignment() const { return alignment_; }
    void setAlignment(int alignment);
    Qt::Alignment qtHorizontalAlignment() const;

    // The field's own background, drawn only while drawsBackground is set.
    QColor backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const QColor& color);
    bool drawsBackground() const { return drawsBackground_; }
    void setDrawsBackground(bool draws);
    // A thin border around the field (bordered or bezeled).
    bool isBordered() const { return bordered_; }
    void setBordered(bool bordered);
    bool isBezeled() const { return bezeled_; }
    void setBezeled(bool bezeled);

    // The backing layer's look: background, border and corner radius.
    QColor layerBackgroundColor() const { return layerBackground_; }
    void setLayerBackgroundColor(const QColor& color);
    void setLayerBorder(double width, const QColor& color);
    void setLayerCornerRadius(double radius);

    bool isEditable() const { return editable_; }
    void setEditable(bool editable);
    bool isSelectable() const { return selectable_ || editable_; }
    void setSelectable(bool selectable);
    bool refusesFirstResponder() const { return refusesFirstResponder_; }
    void setRefusesFirstResponder(bool refuses);

    // 0 means as many lines as fit; 1 keeps the text on one line.
    int maximumNumberOfLines() const { return maximumNumberOfLines_; }
    void setMaximumNumberOfLines(int lines);
    bool truncatesLastVisibleLine() const { return truncatesLastVisibleLine_; }
    void setTruncatesLastVisibleLine(bool truncates);

    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    QString placeholderString() const { return placeholder_; }
    void setPlaceholderString(const QString& text);
    // A placeholder in a colour and font of its own.
    void setPlaceholderString(const QString& text, const QColor& color, const QFont& font);

    // Checks typed text while editing (a formatter's partial-string check); not owned.
    void setValidator(const QValidator* validator);
    const QValidator* validator() const { return validator_; }

    // The insertion point's colour in the field editor.
    void customizeCursorColor(const QColor& color);
    QColor cursorColor() const { return cursorColor_; }

    // Becomes first responder: installs the outside-click monitor, then starts editing when the field is
    // editable or selectable. Answers whether it took the focus.
    virtual bool becomeFirstResponder();
    // Ends editing, keeping the typed text (commit) or not.
    void endEditing(bool commit = true);
    bool isEditing() const;
    QLineEdit* fieldEditor() const { return editor_; }

    // The outside-click monitor, installed on becoming first responder (nothing when one is installed).
    void addLocalMonitor();
    bool hasLocalMonitor() const;

    // Where the text is drawn inside the bounds, for a text of the given height.
    virtual QRectF drawingRectForBounds(const QRectF& bounds, double textHeight) const;
    // The height the text needs at the given width (limited by maximumNumberOfLines).
    double textHeightForWidth(double width) const;
    // The margin left and right of the drawn text inside the bounds.
    static constexpr double kTextInset = 2;
    // The same for any text and font: wrapped at `width`, at most `maxLines` lines (0: no limit).
    static double textHeight(const QString& text, const QFont& font, double width, int maxLines = 0);
    // The lines of the string as they are drawn now (the last visible one truncated).
    QStringList displayedLines() const;

    QSize sizeHint() const override;

signals:
    void controlTextDidBeginEditing(ZVTextFieldBase* field);
    void controlTextDidChange(ZVTextFieldBase* field);
    void controlTextDidEndEditing(ZVTextFieldBase* field);
    // Return in the field editor.
    void action(ZVTextFieldBase* field);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // A press on the field: by default it starts editing when the field can.
    virtual void fieldMouseDown(QMouseEvent* event);
    // The monitor saw a mouse-down outside the field (before editing ends).
    virtual void outsideMouseDown(QMouseEvent* event);
    // Draws the layer and the field's background and border.
    void drawFieldBackground(QPainter& painter) const;
    // Draws text into a rectangle with the field's wrapping, truncation and alignment.
    void drawText(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
                  const QColor& color) const;
    QStringList visibleLines(const QSizeF& size, const QString& text, const QFont& font) const;

private:
    void startEditing(const QPoint* clickPos);
    void placeEditor();
    void updateFocusPolicy();
    void handleOutsideClick(QMouseEvent* event);
    bool isStepperBesideMe(const QWidget* widget) const;

    QString stringValue_;
    QString valueBeforeEditing_;
    QFont font_;
    QColor textColor_{Qt::black};
    int alignment_ = AlignLeft;
    QColor backgroundColor_{Qt::white};
    bool drawsBackground_ = false;
    bool bordered_ = false;
    bool bezeled_ = false;
    QColor layerBackground_;
    QColor layerBorderColor_;
    double layerBorderWidth_ = 0;
    double layerCornerRadius_ = 0;
    bool editable_ = false;
    bool selectable_ = false;
    bool refusesFirstResponder_ = false;
    int maximumNumberOfLines_ = 0;
    bool truncatesLastVisibleLine_ = true;
    int tag_ = 0;
    QString placeholder_;
    QColor placeholderColor_;
    QFont placeholderFont_;
    bool hasPlaceholderFont_ = false;
    QPointer<const QValidator> validator_;
    QColor cursorColor_;
    QLineEdit* editor_ = nullptr;
    bool ending_ = false;
    ZVMouseDownMonitor::MonitorId monitor_ = 0;
};
