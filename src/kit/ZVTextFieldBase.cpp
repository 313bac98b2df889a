/*
 * Draws a string inside a widget and lays a line edit over it while the user edits. An edit starts
 * from a click, from Tab or from a call, lasts while the line edit is visible, and ends through
 * endEditing, which keeps the typed text or restores the earlier one. Both sides share
 * stringValue_: typing writes it, and painting, measuring and the next edit read it. Measuring and
 * drawing use the same line layout and the same line spacing, so a height computed for a width
 * agrees with the lines painted there.
 */
#include "kit/ZVTextFieldBase.h"

#include "kit/ZVRetireView.h"
#include "kit/ZVTextMeasure.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// The lines of a text laid out at a width; `maxLines` 0 keeps them all, 1 keeps the text on one line.
struct LaidOutLine {
    int start = 0;
    int length = 0;
};

// Records each line as a start and a length within the text. Only the limits 0 and 1 matter here:
// with a limit of 2 or more the whole text is still laid out, and the callers cut the list down.
// Empty text gives an empty list, so callers must check before indexing.
std::vector<LaidOutLine> layoutLines(const QString& text, const QFont& font, double width, int maxLines) {
    std::vector<LaidOutLine> lines;
    if (text.isEmpty()) {
        return lines;
    }
    if (maxLines == 1) {
        // One line: a newline in the text does not break it.
        lines.push_back({0, int(text.size())});
        return lines;
    }
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        // A line has no usable text range until its width is set, so this comes before the range
        // is read. The floor of 1 gives the layout a positive width even when the caller passes
        // zero or a negative one.
        line.setLineWidth(std::max(1.0, width));
        lines.push_back({line.textStart(), line.textLength()});
    }
    layout.endLayout();
    return lines;
}

} // namespace

ZVTextFieldBase::ZVTextFieldBase(QWidget* parent) : QWidget(parent), font_(ZVTextMeasure::systemFont(13)) {
    placeholderColor_ = QColor(0, 0, 0, 64);
    // The flags still hold their defaults here, so a new field takes no focus and shows the arrow
    // cursor.
    updateFocusPolicy();
}

ZVTextFieldBase::~ZVTextFieldBase() {
    if (monitor_) {
        ZVMouseDownMonitor::shared().removeMonitor(monitor_);
    }
    // A receiver of Return may delete the field while the editor is still in its key handler.
    ZVRetireView(editor_);
}

void ZVTextFieldBase::setStringValue(const QString& text) {
    stringValue_ = text;
    // Equal text is left alone because setText moves the cursor: a receiver of
    // controlTextDidChange can write the same string back without disturbing the typing. A hidden
    // editor is not updated, since startEditing fills it again.
    if (editor_ && editor_->isVisible() && editor_->text() != text) {
        editor_->setText(text);
    }
    updateGeometry();
    update();
}

// Drops the fraction instead of rounding: "7.9" gives 7 and "-7.9" gives -7.
int ZVTextFieldBase::intValue() const {
    return int(std::trunc(doubleValue()));
}

double ZVTextFieldBase::doubleValue() const {
    // Reads the leading number and ignores what follows, as the platform's fields do.
    const QString s = stringValue_.trimmed();
    // Takes an optional sign, then digits and points: "12.5 pt" stops at the space and gives 12.5.
    // An exponent is not part of the scan, so "1e5" gives 1. When the scanned part is no number,
    // as with "", "-" or "1.2.3", the result is 0.
    int end = 0;
    if (end < s.size() && (s[end] == '-' || s[end] == '+')) {
        ++end;
    }
    while (end < s.size() && (s[end].isDigit() || s[end] == '.')) {
        ++end;
    }
    bool ok = false;
    const double v = s.left(end).toDouble(&ok);
    return ok ? v : 0.0;
}

void ZVTextFieldBase::setFont(const QFont& font) {
    font_ = font;
    if (editor_) {
        editor_->setFont(font_);
        // Runs after font_ is set, because the editor's height and position are computed from that
        // font.
        placeEditor();
    }
    updateGeometry();
    update();
}

void ZVTextFieldBase::setTextColor(const QColor& color) {
    textColor_ = color;
    if (editor_) {
        QPalette pal = editor_->palette();
        pal.setColor(QPalette::Text, textColor_);
        editor_->setPalette(pal);
    }
    update();
}

void ZVTextFieldBase::setAlignment(int alignment) {
    alignment_ = alignment;
    if (editor_) {
        editor_->setAlignment(qtHorizontalAlignment() | Qt::AlignVCenter);
    }
    update();
}

Qt::Alignment ZVTextFieldBase::qtHorizontalAlignment() const {
    switch (alignment_) {
    case AlignRight:
        return Qt::AlignRight;
    case AlignCenter:
        return Qt::AlignHCenter;
    case AlignJustified:
        return Qt::AlignJustify;
    // Natural alignment and unknown numbers both end up on the left.
    default:
        return Qt::AlignLeft;
    }
}

void ZVTextFieldBase::setBackgroundColor(const QColor& color) {
    backgroundColor_ = color;
    update();
}

void ZVTextFieldBase::setDrawsBackground(bool draws) {
    drawsBackground_ = draws;
    update();
}

void ZVTextFieldBase::setBordered(bool bordered) {
    bordered_ = bordered;
    // The frame is part of drawingRectForBounds, from which the editor takes its vertical
    // position, so a visible editor must be placed again.
    placeEditor();
    update();
}

void ZVTextFieldBase::setBezeled(bool bezeled) {
    bezeled_ = bezeled;
    placeEditor();
    update();
}

void ZVTextFieldBase::setLayerBackgroundColor(const QColor& color) {
    layerBackground_ = color;
    update();
}

void ZVTextFieldBase::setLayerBorder(double width, const QColor& color) {
    layerBorderWidth_ = width;
    layerBorderColor_ = color;
    update();
}

void ZVTextFieldBase::setLayerCornerRadius(double radius) {
    layerCornerRadius_ = radius;
    update();
}

void ZVTextFieldBase::setEditable(bool editable) {
    editable_ = editable;
    if (editor_) {
        editor_->setReadOnly(!editable_);
    }
    updateFocusPolicy();
}

void ZVTextFieldBase::setSelectable(bool selectable) {
    selectable_ = selectable;
    updateFocusPolicy();
}

void ZVTextFieldBase::setRefusesFirstResponder(bool refuses) {
    refusesFirstResponder_ = refuses;
    updateFocusPolicy();
}

// Must run after a change to editable_, selectable_ or refusesFirstResponder_, since focus policy
// and cursor are derived from all three. An editable field counts as selectable even when
// selectable_ is false.
void ZVTextFieldBase::updateFocusPolicy() {
    // A label takes no focus; an editable field takes it by click and by Tab.
    setFocusPolicy(isSelectable() && !refusesFirstResponder_ ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(isSelectable() && !refusesFirstResponder_ ? Qt::IBeamCursor : Qt::ArrowCursor);
}

void ZVTextFieldBase::setMaximumNumberOfLines(int lines) {
    // A negative count becomes 0, which means no limit.
    maximumNumberOfLines_ = std::max(0, lines);
    updateGeometry();
    update();
}

void ZVTextFieldBase::setTruncatesLastVisibleLine(bool truncates) {
    truncatesLastVisibleLine_ = truncates;
    update();
}

void ZVTextFieldBase::setPlaceholderString(const QString& text) {
    placeholder_ = text;
    if (editor_) {
        editor_->setPlaceholderText(text);
    }
    update();
}

// Sets the colour and font first, then lets the plain overload store the text and repaint. That
// overload leaves both as they are, so a later change of text alone keeps this look.
void ZVTextFieldBase::setPlaceholderString(const QString& text, const QColor& color, const QFont& font) {
    placeholderColor_ = color;
    placeholderFont_ = font;
    hasPlaceholderFont_ = true;
    if (editor_) {
        QPalette pal = editor_->palette();
        pal.setColor(QPalette::PlaceholderText, placeholderColor_);
        editor_->setPalette(pal);
    }
    setPlaceholderString(text);
}

void ZVTextFieldBase::setValidator(const QValidator* validator) {
    validator_ = validator;
    if (editor_) {
        editor_->setValidator(validator);
    }
}

void ZVTextFieldBase::customizeCursorColor(const QColor& color) {
    cursorColor_ = color;
}

// The editor object is kept after an edit and only hidden, so its existence says nothing; its
// visibility is the editing state.
bool ZVTextFieldBase::isEditing() const {
    return editor_ && editor_->isVisible();
}

bool ZVTextFieldBase::becomeFirstResponder() {
    if (refusesFirstResponder_ || !isSelectable()) {
        return false;
    }
    addLocalMonitor();
    // No click position is passed, so the edit starts with the whole text selected.
    startEditing(nullptr);
    return true;
}

// Ending an edit does not remove the monitor. After Escape, for example, it stays installed until
// the next click outside the field or until the field is destroyed, and the check below keeps a
// new edit from adding a second one.
void ZVTextFieldBase::addLocalMonitor() {
    if (hasLocalMonitor()) {
        return;
    }
    // The monitor holds the field weakly: a field that dies takes its monitor with it.
    QPointer<ZVTextFieldBase> self(this);
    monitor_ = ZVMouseDownMonitor::shared().addLocalMonitor(this, [self](QMouseEvent* event) {
        if (self) {
            self->handleOutsideClick(event);
        }
        return false; // the click always goes on to its target
    });
}

bool ZVTextFieldBase::hasLocalMonitor() const {
    return ZVMouseDownMonitor::shared().isInstalled(monitor_);
}

// Besides spin boxes and ZVStepper, a widget can count as a stepper by carrying a true "zvStepper"
// property.
bool ZVTextFieldBase::isStepperBesideMe(const QWidget* widget) const {
    return widget != this && (qobject_cast<const QAbstractSpinBox*>(widget) || widget->inherits("ZVStepper") ||
                              widget->property("zvStepper").toBool());
}

void ZVTextFieldBase::handleOutsideClick(QMouseEvent* event) {
    QWidget* keyWindow = QApplication::activeWindow();
    // With no active window the click is ignored, and both the edit and the monitor stay.
    if (!keyWindow) {
        return;
    }
    const QPointF point = event->globalPosition();
    // Only direct children of the same parent count as being beside the field; a stepper nested in
    // another container ends the edit like other widgets do.
    if (QWidget* superview = parentWidget()) {
        const auto siblings = superview->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        for (QWidget* sibling : siblings) {
            if (isStepperBesideMe(sibling) && sibling->width() > 0 &&
                ZVMouseDownMonitor::globalRect(sibling).contains(point)) {
                return; // stepping a numeric field keeps its edit going
            }
        }
    }
    if (ZVMouseDownMonitor::globalRect(this).contains(point)) {
        return;
    }
    // outsideMouseDown is virtual and an override may delete the field, hence the weak pointer and
    // the check after the call.
    QPointer<ZVTextFieldBase> self(this);
    outsideMouseDown(event);
    if (!self) {
        return;
    }
    // The window gives up its first responder, which ends any editing in it.
    if (QWidget* focus = QApplication::focusWidget(); focus && focus->window() == window()) {
        focus->clearFocus();
    }
    // When the editor loses the focus above, the event filter only posts an ending. This call
    // commits the text at once, and the posted one then finds no edit running and does nothing.
    endEditing(true);
    ZVMouseDownMonitor::shared().removeMonitor(monitor_);
    monitor_ = 0;
}

void ZVTextFieldBase::outsideMouseDown(QMouseEvent*) {}

void ZVTextFieldBase::fieldMouseDown(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !isSelectable() || refusesFirstResponder_) {
        event->ignore(); // a label passes the click to the view beneath
        return;
    }
    // While an edit is running, a press on the field's own area changes nothing: the cursor and
    // the selection stay where they are.
    if (!isEditing()) {
        addLocalMonitor();
        const QPoint pos = event->position().toPoint();
        startEditing(&pos);
    }
}

void ZVTextFieldBase::mousePressEvent(QMouseEvent* event) {
    event->accept();
    fieldMouseDown(event);
}

// Focus gained by a click is left to fieldMouseDown, which puts the cursor at the clicked place
// instead of selecting everything. Focus that returns with the window or after a popup starts no
// edit. If an edit is already running, the focus is handed on to the editor.
void ZVTextFieldBase::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // Tabbing into the field starts editing it, with the whole text selected.
    if (!isEditing() && event->reason() != Qt::MouseFocusReason && event->reason() != Qt::ActiveWindowFocusReason &&
        event->reason() != Qt::PopupFocusReason) {
        becomeFirstResponder();
    } else if (isEditing()) {
        editor_->setFocus(event->reason());
    }
}

// The editor is created and connected once, on the first edit, and reused afterwards. A null
// clickPos selects the whole text; otherwise the position, in the field's coordinates, decides
// where the cursor goes.
void ZVTextFieldBase::startEditing(const QPoint* clickPos) {
    if (!editor_) {
        editor_ = new QLineEdit(this);
        editor_->setFrame(false);
        editor_->setAttribute(Qt::WA_MacShowFocusRect, false);
        editor_->setAutoFillBackground(false);
        editor_->installEventFilter(this);
        editor_->hide();
        // textEdited fires for the user's changes but not for setText, so setting the string from
        // code does not emit controlTextDidChange.
        connect(editor_, &QLineEdit::textEdited, this, [this](const QString& text) {
            stringValue_ = text;
            emit controlTextDidChange(this);
        });
        // Return reports the end of editing and then the action, but the editor stays open with
        // its text selected, so typing can go on. With a validator set, QLineEdit emits this only
        // for acceptable input.
        connect(editor_, &QLineEdit::returnPressed, this, [this] {
            stringValue_ = editor_->text();
            valueBeforeEditing_ = stringValue_; // Return commits: Escape goes back to this text
            // Each receiver may delete the field (a panel rebuilt by the typed value).
            QPointer<ZVTextFieldBase> self(this);
            emit controlTextDidEndEditing(this);
            if (!self) {
                return;
            }
            emit action(this);
            if (self && editor_) {
                editor_->selectAll();
            }
        });
    }
    if (isEditing()) {
        return;
    }
    // Kept for Escape. The settings below are applied at each start because some setters change
    // only the field and leave an existing editor untouched.
    valueBeforeEditing_ = stringValue_;
    editor_->setFont(font_);
    QPalette pal = editor_->palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, textColor_);
    pal.setColor(QPalette::PlaceholderText, placeholderColor_);
    editor_->setPalette(pal);
    editor_->setAlignment(qtHorizontalAlignment() | Qt::AlignVCenter);
    editor_->setReadOnly(!editable_);
    editor_->setValidator(validator_);
    editor_->setPlaceholderText(placeholder_);
    editor_->setText(stringValue_);
    // The editor needs its geometry before the click below can be mapped into its coordinates.
    placeEditor();
    editor_->show();
    editor_->setFocus(clickPos ? Qt::MouseFocusReason : Qt::TabFocusReason);
    if (clickPos) {
        editor_->setCursorPosition(editor_->cursorPositionAt(editor_->mapFromParent(*clickPos)));
    } else {
        editor_->selectAll();
    }
    update();
    emit controlTextDidBeginEditing(this);
}

// Does nothing when no edit is running, so several endings of one edit send a single signal.
// ending_ is set while focus is dropped and the editor hidden, which keeps the event filter from
// posting another ending for that focus loss.
void ZVTextFieldBase::endEditing(bool commit) {
    if (!isEditing() || ending_) {
        return;
    }
    ending_ = true;
    // Typing has already written to stringValue_, so cancelling must put the earlier text back.
    // That restoring emits no controlTextDidChange; receivers learn of it from
    // controlTextDidEndEditing.
    stringValue_ = commit ? editor_->text() : valueBeforeEditing_;
    // Drop the focus first so that hiding the editor does not hand it on to the next field.
    if (editor_->hasFocus()) {
        editor_->clearFocus();
    }
    editor_->hide();
    ending_ = false;
    update();
    emit controlTextDidEndEditing(this);
}

// Centres the editor vertically on the text rectangle. With a font height of 15 the editor is 17
// high; in an unframed field 23 high the centre is 11.5, so the editor starts at y = 3.
void ZVTextFieldBase::placeEditor() {
    if (!editor_) {
        return;
    }
    const QFontMetricsF fm(font_);
    const double editorHeight = std::ceil(fm.height()) + 2;
    const QRectF textRect = drawingRectForBounds(QRectF(rect()), fm.height());
    double y = textRect.center().y() - editorHeight / 2;
    // Keeps the editor inside the field. If the field is shorter than the editor, the upper bound
    // becomes 0 instead of negative, which std::clamp requires, and the height is cut to the
    // field's.
    y = std::clamp(y, 0.0, std::max(0.0, height() - editorHeight));
    // The line edit keeps its own 2-point text margin, the same as the drawn text's inset.
    editor_->setGeometry(QRect(0, int(std::lround(y)), width(), int(std::min<double>(editorHeight, height()))));
}

bool ZVTextFieldBase::eventFilter(QObject* watched, QEvent* event) {
    if (watched == editor_) {
        // Switching windows or opening a popup such as the context menu also takes the focus, but
        // must not end the edit. The posted ending checks the focus again, so an editor that has
        // regained it by then goes on editing.
        if (event->type() == QEvent::FocusOut && !ending_) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
                // Posted: the editor is still inside its focus change here.
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        if (editor_ && !editor_->hasFocus()) {
                            endEditing(true);
                        }
                    },
                    Qt::QueuedConnection);
            }
        } else if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            // Returning true afterwards keeps the key from reaching the line edit.
            endEditing(false);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ZVTextFieldBase::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeEditor();
}

void ZVTextFieldBase::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        update();
    }
}

// Ignores the text height and leaves the text at the top. An override can use the height to
// position the text, and the editor follows because placeEditor calls this method too.
QRectF ZVTextFieldBase::drawingRectForBounds(const QRectF& bounds, double) const {
    const double frame = (bordered_ || bezeled_) ? 1 : 0;
    return bounds.adjusted(kTextInset + frame, frame, -kTextInset - frame, -frame);
}

// An empty field is measured by its placeholder, in the placeholder's own font if it has one, just
// as paintEvent draws it.
double ZVTextFieldBase::textHeightForWidth(double width) const {
    const QString& text = stringValue_.isEmpty() ? placeholder_ : stringValue_;
    const QFont& font = (stringValue_.isEmpty() && hasPlaceholderFont_) ? placeholderFont_ : font_;
    return textHeight(text, font, width, maximumNumberOfLines_);
}

double ZVTextFieldBase::textHeight(const QString& text, const QFont& font, double width, int maxLines) {
    const QFontMetricsF fm(font);
    const auto lines = layoutLines(text, font, width, maxLines);
    int n = std::max<int>(1, int(lines.size()));
    if (maxLines > 0) {
        n = std::min(n, maxLines);
    }
    // The first line counts with its full height and each further one adds the line spacing: 3
    // lines of height 16 and spacing 18 need 16 + 2 * 18 = 52. Empty text still gets the height of
    // one line.
    return fm.height() + (n - 1) * fm.lineSpacing();
}

// Measures the text as a single line; for wrapped text use textHeightForWidth. An advance of 50
// gives a width of 50 + 4 + 4 = 58.
QSize ZVTextFieldBase::sizeHint() const {
    const QFontMetricsF fm(font_);
    const double w = fm.horizontalAdvance(stringValue_.isEmpty() ? placeholder_ : stringValue_) + 2 * kTextInset + 4;
    return QSize(int(std::ceil(w)), int(std::ceil(fm.height())) + 4);
}

// Paints from back to front: layer background, field background, thin border, layer border. Only
// the layer parts follow the corner radius.
void ZVTextFieldBase::drawFieldBackground(QPainter& painter) const {
    const QRectF bounds = QRectF(rect());
    const double r = std::max(0.0, layerCornerRadius_);
    if (layerBackground_.isValid() && layerBackground_.alpha() > 0) {
        QPainterPath path;
        path.addRoundedRect(bounds, r, r);
        painter.fillPath(path, layerBackground_);
    }
    if (drawsBackground_ && backgroundColor_.isValid()) {
        painter.fillRect(bounds, backgroundColor_);
    }
    if (bordered_ || bezeled_) {
        painter.setPen(QPen(bezeled_ ? QColor(0, 0, 0, 90) : QColor(0, 0, 0, 140), 1));
        painter.setBrush(Qt::NoBrush);
        // A pen is centred on its path, so an inset of half its width keeps the whole stroke
        // inside the bounds. The layer border below does the same with w / 2.
        painter.drawRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    if (layerBorderWidth_ > 0 && layerBorderColor_.isValid()) {
        const double w = layerBorderWidth_;
        painter.setPen(QPen(layerBorderColor_, w));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(bounds.adjusted(w / 2, w / 2, -w / 2, -w / 2), r, r);
    }
}

// Turns the layout into the strings to draw. With font height 16 and spacing 18, a height of 40
// fits floor(24 / 18) + 1 = 2 lines; the small added term keeps an exact fit from being lost to
// rounding.
QStringList ZVTextFieldBase::visibleLines(const QSizeF& size, const QString& text, const QFont& font) const {
    QStringList out;
    if (text.isEmpty() || size.width() <= 0) {
        return out;
    }
    const QFontMetricsF fm(font);
    const auto lines = layoutLines(text, font, size.width(), maximumNumberOfLines_);
    // Lines that fit in the height (always at least one), up to the maximum number of lines.
    int visible = std::max(1, int(std::floor((size.height() - fm.height()) / fm.lineSpacing() + 1e-6)) + 1);
    if (maximumNumberOfLines_ > 0) {
        visible = std::min(visible, maximumNumberOfLines_);
    }
    // The height may have room for more lines than the text has, and the loop indexes the layout
    // directly.
    visible = std::min<int>(visible, int(lines.size()));
    for (int i = 0; i < visible; ++i) {
        // The last visible line carries the rest of the text, cut off with an ellipsis.
        const bool truncated = i == visible - 1 && truncatesLastVisibleLine_;
        // If lines start at 0, 6 and 11 in "alpha beta gamma" and two are visible, the second
        // takes "beta gamma" and is then shortened. Without truncation it is just "beta".
        QString line = truncated ? text.mid(lines[i].start) : text.mid(lines[i].start, lines[i].length);
        line.replace('\n', ' ');
        line = line.trimmed();
        if (truncated && fm.horizontalAdvance(line) > size.width() + 0.5) {
            line = fm.elidedText(line, Qt::ElideRight, size.width());
        }
        out.push_back(line);
    }
    return out;
}

void ZVTextFieldBase::drawText(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
                               const QColor& color) const {
    const QStringList lines = visibleLines(rect.size(), text, font);
    if (lines.isEmpty()) {
        return;
    }
    const QFontMetricsF fm(font);
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    // The first line is drawn even when the rectangle is too low for it, so drawing is limited to
    // the widget's own area.
    painter.setClipRect(QRectF(0, 0, width(), height()));
    // Lines are drawn one by one, and justified text is drawn flush left.
    const Qt::Alignment align = qtHorizontalAlignment() == Qt::AlignJustify ? Qt::AlignLeft : qtHorizontalAlignment();
    for (int i = 0; i < lines.size(); ++i) {
        const QRectF lineRect(rect.x(), rect.y() + i * fm.lineSpacing(), rect.width(), fm.height());
        painter.drawText(lineRect, align | Qt::AlignTop | Qt::TextSingleLine, lines[i]);
    }
    painter.restore();
}

// Uses the same rectangle as paintEvent but only the string itself: an empty field gives an empty
// list even while its placeholder is shown.
QStringList ZVTextFieldBase::displayedLines() const {
    const QRectF bounds(rect());
    const QRectF textRect = drawingRectForBounds(bounds, textHeightForWidth(bounds.width() - 2 * kTextInset));
    return visibleLines(textRect.size(), stringValue_, font_);
}

void ZVTextFieldBase::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Painted during an edit as well, because the editor's base colour is transparent and this
    // shows through it.
    drawFieldBackground(painter);
    if (isEditing()) {
        return; // the field editor shows the text
    }
    const bool showPlaceholder = stringValue_.isEmpty() && !placeholder_.isEmpty();
    const QString& text = showPlaceholder ? placeholder_ : stringValue_;
    const QFont& font = (showPlaceholder && hasPlaceholderFont_) ? placeholderFont_ : font_;
    QColor color = showPlaceholder ? placeholderColor_ : textColor_;
    if (!isEnabled()) {
        // Halves the opacity the colour already has, so a translucent placeholder fades further
        // when the field is disabled.
        color.setAlphaF(color.alphaF() * 0.5);
    }
    const QRectF bounds(rect());
    const QRectF textRect = drawingRectForBounds(bounds, textHeightForWidth(bounds.width() - 2 * kTextInset));
    drawText(painter, textRect, text, font, color);
}
