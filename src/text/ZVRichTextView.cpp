/*
 * Shows a styled caption and lets the user edit it in place with the keyboard, the mouse or an
 * input method. Changes to the text or to a style that affects layout go through textChanged,
 * which rebuilds the layout, then the frame, then the caret, since the later steps read the
 * earlier ones. Edits work on a copy of the text, pass it to setContentText and then set the
 * selection against what was stored. The view also filters the application's events, so that a
 * press outside it can end the edit.
 */
#include "text/ZVRichTextView.h"

#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "text/ZVFontTool.h"
#include "text/ZVTextCaretView.h"

#include <QApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kCaretWidth = 1.5;

// A range kept inside a text of `size` units.
ZVTextRange clampRange(ZVTextRange r, int size) {
    // The location is clamped first and the length then gets what is left: {8, 5} in a text of 10
    // becomes {8, 2}. An unset range would turn into an empty one at the end of the text, so
    // callers test isSet beforehand.
    const int loc = std::clamp(r.location, 0, size);
    return {loc, std::clamp(r.length, 0, size - loc)};
}

} // namespace

ZVRichTextView::ZVRichTextView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("captionTextView"));
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_InputMethodEnabled, true);
    setAttribute(Qt::WA_TranslucentBackground);
    font_ = QFont(ZVFontTool::getDefaultFontName());
    font_.setPointSizeF(30);
    textMarginX_ = font_.pointSizeF() * textMarginXPercentage_;
    textMarginY_ = font_.pointSizeF() * textMarginYPercentage_;
    caret_ = new ZVTextCaretView(this);
    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { update(); });
    textChanged();
}

ZVRichTextView::~ZVRichTextView() {
    removeMonitor();
}

void ZVRichTextView::setAutoSetFrame(bool on) {
    autoSetFrame_ = on;
    autoRefreshFrame();
}

// ---- styling ----

void ZVRichTextView::setContentText(const QString& text) {
    // The stored text is never empty: clearing it leaves one space, which counts as a real
    // character for ranges and for the input method.
    const QString stored = text.isEmpty() ? QStringLiteral(" ") : text;
    if (stored == contentText_) {
        return;
    }
    contentText_ = stored;
    // The ranges must fit the new text before textChanged runs, because that places the caret from
    // selected_.
    clampRanges();
    textChanged();
    if (delegate_) {
        delegate_->richTextViewContentTextChanged(this, contentText_);
    }
}

void ZVRichTextView::setFont(const QFont& font) {
    if (font == font_ && font.pointSizeF() == font_.pointSizeF()) {
        return;
    }
    font_ = font;
    textMarginX_ = font_.pointSizeF() * textMarginXPercentage_;
    textMarginY_ = font_.pointSizeF() * textMarginYPercentage_;
    // Taken off first, so that the selectionChanged call inside textChanged can attach the caret
    // afresh at its new place and height.
    caret_->detach();
    textChanged();
    if (delegate_) {
        delegate_->richTextViewFontChanged(this, font_);
    }
}

// Each generated setter does nothing for an equal value and otherwise lays the text out again. The
// delegate hears of these changes only through the frame callback, and only with autoSetFrame on.
#define ZV_RICH_SETTER(Name, Type, member)                                                                             \
    void ZVRichTextView::Name(Type v) {                                                                                \
        if (member == v) {                                                                                             \
            return;                                                                                                    \
        }                                                                                                              \
        member = v;                                                                                                    \
        textChanged();                                                                                                 \
    }
ZV_RICH_SETTER(setFontColor, const QColor&, fontColor_)
ZV_RICH_SETTER(setIsBold, bool, isBold_)
ZV_RICH_SETTER(setItalic, double, italic_)
ZV_RICH_SETTER(setIsUnderLine, bool, isUnderLine_)
ZV_RICH_SETTER(setBorderWidth, qint64, borderWidth_)
ZV_RICH_SETTER(setBorderColor, const QColor&, borderColor_)
ZV_RICH_SETTER(setHasShadow, bool, hasShadow_)
ZV_RICH_SETTER(setShadowColor, const QColor&, shadowColor_)
#undef ZV_RICH_SETTER

void ZVRichTextView::setTextAlignment(quint64 alignment) {
    // 1 centres and 2 aligns right, as layoutOrigin shows. There is no test for an equal value, so
    // each call lays the text out again.
    textAlignment_ = alignment;
    caret_->detach();
    textChanged();
}

void ZVRichTextView::setTextAlpha(double alpha) {
    textAlpha_ = std::clamp(alpha, 0.0, 1.0);
    // The caret draws itself apart from paintEvent, so it has to be given the same opacity. Alpha
    // does not alter the layout, and a repaint is enough.
    caret_->setOpacity(textAlpha_);
    update();
}

// ---- layout ----

ZVCaptionLayout::Style ZVRichTextView::captionStyle(double fontSize) const {
    ZVCaptionLayout::Style style;
    // A font name that no installed family answers to falls back to the default font. The family
    // stays empty if that one does not resolve either.
    style.family = ZVFontTool::resolveFamily(font_.family());
    if (style.family.isEmpty()) {
        style.family = ZVFontTool::resolveFamily(ZVFontTool::getDefaultFontName());
    }
    // A QFont sized in pixels reports a point size of -1, which becomes 1 here.
    style.fontSize = fontSize > 0 ? fontSize : 1;
    style.bold = isBold_;
    // The slant is a number in this class but only on or off in the layout: any value other than 0
    // means italic.
    style.italic = italic_ != 0;
    style.underline = isUnderLine_;
    style.alignment = textAlignment_ <= 2 ? int(textAlignment_) : 0;
    style.textColor = fontColor_;
    style.boldColor = fontColor_;
    style.strokeWidth = double(borderWidth_);
    style.strokeColor = borderColor_;
    style.shadow = hasShadow_;
    style.shadowColor = shadowColor_;
    return style;
}

QSize ZVRichTextView::textSizeAt(double fontSize) const {
    // Measures with a temporary layout, so the one on screen and the view's font stay as they are.
    return ZVCaptionLayout(contentText_, captionStyle(fontSize)).pictureSize();
}

void ZVRichTextView::textChanged() {
    layout_ = std::make_unique<ZVCaptionLayout>(contentText_, captionStyle(font_.pointSizeF()));

    numberOfLines_ = layout_->lines().size();
    // Without lines, lineHeight_ keeps its former value.
    if (!layout_->lines().isEmpty()) {
        const auto& first = layout_->lines().first();
        lineHeight_ = first.ascent + first.descent;
    }
    autoRefreshFrame();
    selectionChanged();
    update();
}

QSize ZVRichTextView::textSize() const {
    return layout_ ? layout_->pictureSize() : QSize();
}

double ZVRichTextView::heightPercentage() const {
    return layout_ ? layout_->heightPercentage() : 0;
}

void ZVRichTextView::autoRefreshFrame() {
    if (!autoSetFrame_ || !layout_) {
        return;
    }
    // Only the size follows the text; the top left corner stays where it is. The delegate is told
    // on each pass, even when the frame did not change.
    const QRect frame(pos(), layout_->pictureSize());
    if (frame != geometry()) {
        setGeometry(frame);
    }
    if (delegate_) {
        delegate_->richTextViewFrameChanged(this, frame);
    }
}

QPointF ZVRichTextView::layoutOrigin() const {
    if (!layout_) {
        return {};
    }
    // A view wider than its text keeps the text aligned within the view.
    const double spare = width() - layout_->pictureSize().width();
    // With a view 200 wide and a picture 120 wide, spare is 80: centred text starts at x 40 and
    // right-aligned text at x 80. Drawing, caret, highlights and hit testing all use this origin,
    // so they stay in step.
    if (textAlignment_ == 1) {
        return {spare / 2, 0};
    }
    if (textAlignment_ == 2) {
        return {spare, 0};
    }
    return {};
}

void ZVRichTextView::resizeEvent(QResizeEvent*) {
    // The layout does not depend on the view's width, so a resize only moves the caret along with
    // layoutOrigin.
    selectionChanged();
}

// ---- geometry ----

ZVTextRange ZVRichTextView::rangeIntersection(ZVTextRange a, ZVTextRange b) {
    if (!a.isSet() || !b.isSet()) {
        return {};
    }
    // {2, 5} and {4, 6} share units 4 to 6 and give {4, 3}. Ranges that merely touch give an unset
    // range, not an empty one.
    const int lo = std::max(a.location, b.location);
    const int hi = std::min(a.end(), b.end());
    return hi > lo ? ZVTextRange{lo, hi - lo} : ZVTextRange{};
}

QRectF ZVRichTextView::caretRectForIndex(int index) const {
    if (!layout_) {
        return {};
    }
    const int li = layout_->lineForIndex(index);
    if (li < 0) {
        return {};
    }
    const auto& line = layout_->lines()[li];
    const QPointF o = layoutOrigin();
    return QRectF(o.x() + layout_->caretXForIndex(li, index), o.y() + line.top, kCaretWidth,
                  line.ascent + line.descent);
}

int ZVRichTextView::closestIndexToPoint(QPointF p) const {
    if (!layout_) {
        return 0;
    }
    const int index = layout_->indexAtPoint(p - layoutOrigin());
    // The space laid out on an empty last line is not part of the text.
    return std::min(index, int(contentText_.size()));
}

QRectF ZVRichTextView::firstRectForRange(ZVTextRange r) const {
    if (!layout_ || !r.isSet()) {
        return {};
    }
    for (int i = 0; i < layout_->lines().size(); ++i) {
        const auto& line = layout_->lines()[i];
        // Counting an empty line as one unit long lets a range that starts there find it. A range
        // over several lines is cut at the end of its first line.
        if (r.location >= line.start && r.location < line.start + std::max(1, line.length)) {
            const int end = std::min(r.end(), line.start + line.length);
            const double x0 = layout_->caretXForIndex(i, r.location);
            const double x1 = layout_->caretXForIndex(i, end);
            return QRectF(x0, line.top, x1 - x0, line.ascent + line.descent).translated(layoutOrigin());
        }
    }
    return {};
}

QVector<QRectF> ZVRichTextView::highlightRects(ZVTextRange r) const {
    QVector<QRectF> rects;
    if (!editing_ || !layout_ || !r.isSet() || r.length == 0) {
        return rects;
    }
    for (int i = 0; i < layout_->lines().size(); ++i) {
        const auto& line = layout_->lines()[i];
        const ZVTextRange part = rangeIntersection({line.start, line.length}, r);
        if (!part.isSet()) {
            continue;
        }
        const double x0 = layout_->caretXForIndex(i, part.location);
        const double x1 = layout_->caretXForIndex(i, part.end());
        rects.push_back(QRectF(x0, line.top, x1 - x0, line.ascent + line.descent).translated(layoutOrigin()));
    }
    return rects;
}

// ---- drawing ----

void ZVRichTextView::drawText(QPainter& p) const {
    if (!layout_) {
        return;
    }
    // The painter may belong to a caller, so its transform is put back afterwards.
    p.save();
    p.translate(layoutOrigin());
    layout_->draw(p);
    p.restore();
}

void ZVRichTextView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setOpacity(textAlpha_);
    // Highlights go down before the text so that the glyphs stay on top. Where selection and
    // composition overlap, the half-transparent black is laid twice and looks darker.
    for (const ZVTextRange& r : {selected_, marked_}) {
        for (const QRectF& rect : highlightRects(r)) {
            p.fillRect(rect, QColor(0, 0, 0, 128));
        }
    }
    drawText(p);
}

void ZVRichTextView::changeEvent(QEvent* e) {
    if (e->type() == QEvent::LanguageChange) {
        update();
    }
    QWidget::changeEvent(e);
}

// ---- editing state ----

void ZVRichTextView::clampRanges() {
    const int n = int(contentText_.size());
    // selected_ always holds a set range, {0, 0} at the least, while marked_ may be unset when
    // there is no composition.
    selected_ = clampRange(selected_.isSet() ? selected_ : ZVTextRange{0, 0}, n);
    if (marked_.isSet()) {
        marked_ = clampRange(marked_, n);
    }
}

void ZVRichTextView::setEditing(bool on) {
    editing_ = on;
    // Turning editing on does not take the focus. Turning it off leaves the event filter in place
    // until a press outside the view or the destructor removes it.
    if (on) {
        addMonitor();
    }
    selectionChanged();
}

void ZVRichTextView::setSelectedTextRange(ZVTextRange r) {
    selected_ = clampRange(r.isSet() ? r : ZVTextRange{0, 0}, int(contentText_.size()));
    selectionChanged();
}

void ZVRichTextView::setMarkedTextRange(ZVTextRange r) {
    marked_ = r.isSet() ? clampRange(r, int(contentText_.size())) : ZVTextRange{};
    selectionChanged();
}

void ZVRichTextView::selectionChanged() {
    if (!caret_) {
        return;
    }
    // The caret shows only while editing with nothing selected; a selection is shown by its
    // highlight instead.
    if (!editing_ || selected_.length != 0) {
        caret_->detach();
    } else {
        // toAlignedRect rounds outwards to whole pixels: a caret 1.5 wide at x 10.2 covers 10 to
        // 12.
        caret_->setGeometry(caretRectForIndex(selected_.location).toAlignedRect());
        if (!caret_->isAttached()) {
            caret_->attach();
        } else {
            caret_->delayBlink();
        }
    }
    update();
    if (hasFocus()) {
        QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle | Qt::ImCursorPosition);
    }
}

// ---- text input ----

void ZVRichTextView::insertText(const QString& text, ZVTextRange replacement) {
    // An explicit replacement wins, then the running composition, then the selection. This is how
    // committed text takes the place of the composition it came from.
    ZVTextRange range = replacement.isSet() ? replacement : (marked_.isSet() ? marked_ : selected_);
    range = clampRange(range, int(contentText_.size()));
    int c = selected_.location;
    const int formerLength = selected_.length;
    QString stored = contentText_;
    stored.replace(range.location, range.length, text);
    // A caret at or behind the replaced part moves by the change in length. Typing "ab" at caret 5
    // gives 7; replacing {1, 3} with "x" while the caret is at 5 gives 5 + 1 - 3 = 3. A caret
    // before the end of that part stays put.
    if (c >= range.end()) {
        c += int(text.size()) - range.length;
    }
    // Cleared before the text is stored, so a delegate called from setContentText does not see a
    // composition that has ended.
    marked_ = {};
    setContentText(stored);
    // A selection that reached past the shortened text ends at the text's end.
    setSelectedTextRange({c, formerLength});
}

void ZVRichTextView::setMarkedText(const QString& text, ZVTextRange selectedRange, ZVTextRange replacement) {
    ZVTextRange range = replacement.isSet() ? replacement : (marked_.isSet() ? marked_ : selected_);
    range = clampRange(range, int(contentText_.size()));
    const int a = range.location;
    QString stored = contentText_;
    stored.replace(range.location, range.length, text);
    // Set before the text is stored, so clampRanges and the delegate already work with the new
    // composition. Empty text removes the composition and leaves no marked range.
    marked_ = text.isEmpty() ? ZVTextRange{} : ZVTextRange{a, int(text.size())};
    setContentText(stored);
    const ZVTextRange keptMarked = marked_;
    // selectedRange counts from the start of the composition: with the composition at 4, {2, 0}
    // puts the caret at 6.
    setSelectedTextRange(
        {a + (selectedRange.isSet() ? selectedRange.location : 0), selectedRange.isSet() ? selectedRange.length : 0});
    marked_ = keptMarked.isSet() ? clampRange(keptMarked, int(contentText_.size())) : ZVTextRange{};
    selectionChanged();
}

void ZVRichTextView::unmarkText() {
    // Only the mark goes; the composed text stays as ordinary text.
    marked_ = {};
    selectionChanged();
}

namespace {
// Units to remove before or after `at` so that a surrogate pair goes whole.
int unitsBefore(const QString& s, int at) {
    // A character outside the basic plane, such as most emoji, takes two units. Removing only one
    // of them would leave half a pair in the text.
    return (at >= 2 && s[at - 1].isLowSurrogate() && s[at - 2].isHighSurrogate()) ? 2 : 1;
}
int unitsAfter(const QString& s, int at) {
    return (at + 1 < s.size() && s[at].isHighSurrogate() && s[at + 1].isLowSurrogate()) ? 2 : 1;
}
} // namespace

void ZVRichTextView::deleteBackward() {
    QString stored = contentText_;
    int caret = selected_.location;
    // One kind of removal per call: the composition first, else the selection, else the character
    // before the caret. At the start of the text with neither, nothing is removed.
    if (marked_.isSet()) {
        stored.remove(marked_.location, marked_.length);
        caret = marked_.location;
    } else if (selected_.length > 0) {
        // The caret needs no change here, since the selection's location is already where the
        // removed part began.
        stored.remove(selected_.location, selected_.length);
    } else if (caret > 0) {
        const int n = unitsBefore(stored, caret);
        stored.remove(caret - n, n);
        caret -= n;
    }
    marked_ = {};
    setContentText(stored);
    setSelectedTextRange({caret, 0});
}

void ZVRichTextView::deleteForward() {
    if (marked_.isSet() || selected_.length > 0) {
        deleteBackward(); // a composition or a selection goes as it does backwards
        return;
    }
    const int caret = selected_.location;
    if (caret >= contentText_.size()) {
        return; // nothing after the caret
    }
    QString stored = contentText_;
    // What follows the caret closes up to it, so the caret index stays the same.
    stored.remove(caret, unitsAfter(stored, caret));
    setContentText(stored);
    setSelectedTextRange({caret, 0});
}

// ---- events ----

void ZVRichTextView::mousePressEvent(QMouseEvent* e) {
    // A single press only takes the focus, which starts the outside-click monitor but not editing.
    setFocus(Qt::MouseFocusReason);
    e->accept();
}

void ZVRichTextView::mouseDoubleClickEvent(QMouseEvent* e) {
    // Editing starts at the second press; its release only places the caret again.
    setFocus(Qt::MouseFocusReason);
    placeCaret(e->position());
    e->accept();
}

void ZVRichTextView::mouseReleaseEvent(QMouseEvent* e) {
    // Before editing has begun, a release does nothing, so a plain click does not place a caret.
    if (editing_) {
        placeCaret(e->position());
    }
}

void ZVRichTextView::placeCaret(QPointF at) {
    // The composition's mark is dropped but its text stays. Both ranges must be in place before
    // setEditing, which positions the caret from them.
    marked_ = {};
    selected_ = {closestIndexToPoint(at), 0};
    setEditing(true);
}

bool ZVRichTextView::event(QEvent* e) {
    // While the text is edited, plain keys are typing: Space, the arrows and Delete must not reach
    // the window's play and edit commands first. Keys with Ctrl or Alt stay the window's.
    if (e->type() == QEvent::ShortcutOverride && editing_) {
        const auto* key = static_cast<QKeyEvent*>(e);
        // Accepting the override makes Qt deliver the key as an ordinary press instead of running
        // a shortcut. Shift is not in the test, so capitals count as typing.
        if (!(key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier))) {
            e->accept();
            return true;
        }
    }
    return QWidget::event(e);
}

void ZVRichTextView::keyPressEvent(QKeyEvent* e) {
    if (!editing_) {
        // An ignored key goes on to the parent widget.
        e->ignore();
        return;
    }
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        insertText(QStringLiteral("\n"));
        return;
    case Qt::Key_Backspace:
        deleteBackward();
        return;
    case Qt::Key_Delete:
        deleteForward();
        return;
    case Qt::Key_Escape:
        // Losing the focus ends the edit through focusOutEvent, which also tells the delegate. The
        // text typed so far is kept.
        clearFocus();
        return;
    default:
        break;
    }
    const QString text = e->text();
    // Tab and other control characters are not printable and fall through to ignore. Alt is not
    // tested, so a key that yields printable text with Alt held is still inserted.
    if (!text.isEmpty() && text.at(0).isPrint() && !(e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
        insertText(text);
        return;
    }
    e->ignore(); // caret movement and shortcuts are not this view's
}

void ZVRichTextView::inputMethodEvent(QInputMethodEvent* e) {
    if (!editing_) {
        e->ignore();
        return;
    }
    ZVTextRange replacement;
    // The input method gives the replacement relative to the caret: start -2 and length 2 at caret
    // 5 mean {3, 2}. With both values 0 the range stays unset, and insertText chooses the range
    // itself.
    if (e->replacementLength() > 0 || e->replacementStart() != 0) {
        replacement =
            clampRange({selected_.location + e->replacementStart(), e->replacementLength()}, int(contentText_.size()));
    }
    const bool hadMarked = marked_.isSet();
    // The commit goes in before the new preedit text, as one event can carry both. insertText
    // clears the mark, so the next composition starts at the selection it leaves instead of
    // overwriting the committed text. An empty commit with a replacement deletes that range.
    if (!e->commitString().isEmpty() || replacement.isSet()) {
        insertText(e->commitString(), replacement);
    } else if (hadMarked && e->preeditString().isEmpty()) {
        setMarkedText(QString(), {0, 0}); // the composition was cancelled
    }
    if (!e->preeditString().isEmpty()) {
        // The cursor sits at the end of the preedit text unless the event carries a cursor
        // attribute, whose position is kept within that text.
        int cursor = int(e->preeditString().size());
        for (const QInputMethodEvent::Attribute& a : e->attributes()) {
            if (a.type == QInputMethodEvent::Cursor) {
                cursor = std::clamp(a.start, 0, int(e->preeditString().size()));
            }
        }
        setMarkedText(e->preeditString(), {cursor, 0});
    }
    e->accept();
}

QVariant ZVRichTextView::inputMethodQuery(Qt::InputMethodQuery query) const {
    switch (query) {
    case Qt::ImEnabled:
        return editing_;
    case Qt::ImCursorRectangle:
        return caretRectForIndex(selected_.location);
    case Qt::ImCursorPosition:
        // Positions count from the start of the whole text, which matches the surrounding text
        // returned below. That text includes any running composition, because it is stored in
        // contentText_.
        return selected_.location;
    case Qt::ImAnchorPosition:
        return selected_.location + selected_.length;
    case Qt::ImSurroundingText:
        return contentText_;
    case Qt::ImCurrentSelection:
        return contentText_.mid(selected_.location, selected_.length);
    case Qt::ImFont:
        return font_;
    default:
        return QWidget::inputMethodQuery(query);
    }
}

void ZVRichTextView::focusInEvent(QFocusEvent* e) {
    // The monitor starts with the focus, before any editing, and addMonitor ignores a second call
    // from setEditing.
    addMonitor();
    QWidget::focusInEvent(e);
}

void ZVRichTextView::addMonitor() {
    if (!monitoring_) {
        // Filtering the whole application is needed because a press on a widget that takes no
        // focus would not make this view lose it.
        qApp->installEventFilter(this);
        monitoring_ = true;
    }
}

void ZVRichTextView::focusOutEvent(QFocusEvent* e) {
    // A pop-up of the input method or another window coming forward does not end the edit.
    if (e->reason() == Qt::PopupFocusReason || e->reason() == Qt::ActiveWindowFocusReason) {
        QWidget::focusOutEvent(e);
        return;
    }
    // Remembered first because setEditing clears the flag. The delegate is thus called with
    // editing() already false, and only if an edit was running.
    const bool wasEditing = editing_;
    setEditing(false);
    if (wasEditing && delegate_) {
        delegate_->richTextViewEndEdit(this);
    }
    QWidget::focusOutEvent(e);
}

void ZVRichTextView::removeMonitor() {
    if (monitoring_) {
        qApp->removeEventFilter(this);
        monitoring_ = false;
    }
}

bool ZVRichTextView::eventFilter(QObject* watched, QEvent* event) {
    // Qt also sends a press to the window object, which is not a widget; this test passes over
    // that one.
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::LeftButton || me->button() == Qt::RightButton) {
            // The press may have landed on another widget, so its global position is mapped into
            // this view. A press on a child widget within the bounds counts as inside.
            const QPoint local = mapFromGlobal(me->globalPosition().toPoint());
            if (!rect().contains(local)) {
                removeMonitor();
                // With the focus, clearFocus ends the edit through focusOutEvent, which calls the
                // delegate. An edit started by setEditing without the focus has no such event, so
                // it is ended and reported here. The two branches keep the delegate from being
                // told twice.
                if (hasFocus()) {
                    clearFocus();
                } else if (editing_) {
                    setEditing(false);
                    if (delegate_) {
                        delegate_->richTextViewEndEdit(this);
                    }
                }
            }
        }
    }
    // The press is not consumed, so the widget that was clicked still receives it.
    return QWidget::eventFilter(watched, event);
}
