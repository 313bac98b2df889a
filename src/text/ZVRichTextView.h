#pragma once

#include "text/ZVCaptionLayout.h"

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QWidget>

#include <limits>
#include <memory>

class ZVRichTextView;
class ZVTextCaretView;

// A range of UTF-16 units; a location of kNotFound means no range.
struct ZVTextRange {
    static constexpr int kNotFound = std::numeric_limits<int>::max();
    int location = kNotFound;
    int length = 0;
    bool isSet() const { return location != kNotFound; }
    int end() const { return location + length; }
    bool operator==(const ZVTextRange&) const = default;
};

class ZVRichTextViewDelegate {
public:
    virtual ~ZVRichTextViewDelegate() = default;
    virtual void richTextViewFrameChanged(ZVRichTextView*, const QRect&) {}
    virtual void richTextViewContentTextChanged(ZVRichTextView*, const QString&) {}
    virtual void richTextViewFontChanged(ZVRichTextView*, const QFont&) {}
    virtual void richTextViewEndEdit(ZVRichTextView*) {}
};

// The styled caption text edited in place over the preview. It lays out and draws with the caption
// pictures' own rules (ZVCaptionLayout), so the box shows what the engine will show. A double-click
// starts editing at the clicked character; typing, input-method composition, Return, Backspace and
// Delete change the text; a click outside ends editing. The font's point size is the size in the
// view's own units.
class ZVRichTextView : public QWidget {
public:
    explicit ZVRichTextView(QWidget* parent = nullptr);
    ~ZVRichTextView() override;

    void setMDelegate(ZVRichTextViewDelegate* d) { delegate_ = d; }
    bool autoSetFrame() const { return autoSetFrame_; }
    void setAutoSetFrame(bool on);

    const QString& contentText() const { return contentText_; }
    void setContentText(const QString& text);
    const QFont& font() const { return font_; }
    void setFont(const QFont& font);
    QColor fontColor() const { return fontColor_; }
    void setFontColor(const QColor& c);
    bool isBold() const { return isBold_; }
    void setIsBold(bool on);
    double italic() const { return italic_; }
    void setItalic(double slant);
    bool isUnderLine() const { return isUnderLine_; }
    void setIsUnderLine(bool on);
    quint64 textAlignment() const { return textAlignment_; }
    void setTextAlignment(quint64 alignment);
    qint64 borderWidth() const { return borderWidth_; }
    void setBorderWidth(qint64 width);
    QColor borderColor() const { return borderColor_; }
    void setBorderColor(const QColor& c);
    bool hasShadow() const { return hasShadow_; }
    void setHasShadow(bool on);
    QColor shadowColor() const { return shadowColor_; }
    void setShadowColor(const QColor& c);
    double textAlpha() const { return textAlpha_; }
    void setTextAlpha(double alpha);

    double textMarginX() const { return textMarginX_; }
    double textMarginY() const { return textMarginY_; }
    qint64 numberOfLines() const { return numberOfLines_; }
    double lineHeight() const { return lineHeight_; }
    // Height of the laid-out text in font sizes, as the caption picture measures it.
    double heightPercentage() const;

    bool editing() const { return editing_; }
    void setEditing(bool on);
    ZVTextRange selectedTextRange() const { return selected_; }
    void setSelectedTextRange(ZVTextRange r);
    ZVTextRange markedTextRange() const { return marked_; }
    void setMarkedTextRange(ZVTextRange r);

    // Geometry in view coordinates.
    int closestIndexToPoint(QPointF p) const;
    QRectF caretRectForIndex(int index) const;
    QRectF firstRectForRange(ZVTextRange r) const;
    static ZVTextRange rangeIntersection(ZVTextRange a, ZVTextRange b);
    // Highlight rectangles of a range, one per line it touches (empty unless editing).
    QVector<QRectF> highlightRects(ZVTextRange r) const;

    // Editing operations (the input-method client's).
    void insertText(const QString& text, ZVTextRange replacement = {});
    void setMarkedText(const QString& text, ZVTextRange selectedRange, ZVTextRange replacement = {});
    void unmarkText();
    void deleteBackward();
    void deleteForward();

    ZVTextCaretView* caretView() const { return caret_; }
    // Draws the text (no highlights) with the view's top left at the painter's origin; the box
    // over the preview draws a turned text with it.
    void drawText(QPainter& painter) const;
    // The size the text needs: the caption picture's size for the text.
    QSize textSize() const;
    // The size the text would need at another font size, all else as it stands.
    QSize textSizeAt(double fontSize) const;

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    bool event(QEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void inputMethodEvent(QInputMethodEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent*) override;

private:
    ZVCaptionLayout::Style captionStyle(double fontSize) const;
    void textChanged();
    void autoRefreshFrame();
    void selectionChanged();
    QPointF layoutOrigin() const;
    void addMonitor();
    void removeMonitor();
    void clampRanges();
    void placeCaret(QPointF at);

    ZVRichTextViewDelegate* delegate_ = nullptr;
    bool autoSetFrame_ = false;
    bool editing_ = false;
    ZVTextRange marked_;
    ZVTextRange selected_{0, 0};
    QString contentText_ = QStringLiteral(" ");
    QFont font_;
    QColor fontColor_ = Qt::black;
    bool isBold_ = false;
    double italic_ = 0;
    bool isUnderLine_ = false;
    quint64 textAlignment_ = 0;
    qint64 borderWidth_ = 0;
    QColor borderColor_ = Qt::black;
    bool hasShadow_ = false;
    QColor shadowColor_ = Qt::black;
    double textAlpha_ = 1;
    double textMarginXPercentage_ = 0.25;
    double textMarginYPercentage_ = double(0.1f);
    double lineSpacePercentage_ = double(0.05f);
    double textMarginX_ = 0;
    double textMarginY_ = 0;
    qint64 numberOfLines_ = 0;
    double lineHeight_ = 0;
    std::unique_ptr<ZVCaptionLayout> layout_;
    ZVTextCaretView* caret_ = nullptr;
    bool monitoring_ = false;
};
