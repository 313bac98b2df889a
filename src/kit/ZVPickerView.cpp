/*
 * Shows a row of number fields with one stepper and passes the user's changes to a data source.
 * build asks the data source for the columns and the delegate for their units, then layoutColumns
 * places them. Typed digits are caught by the event filter and go to typeDigit, other edits go
 * through updateLabelIntValue, and steps go through stepperAction. selectedIndex_ is the column
 * the stepper works on, while typingColumn_ and typed_ track the number being typed, which may be
 * in another column.
 */
#include "kit/ZVPickerView.h"

#include "kit/ZVRetireView.h"
#include "kit/ZVStepper.h"
#include "kit/ZVTextMeasure.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>

namespace {
constexpr double kDefaultWidth = 16;
constexpr long kDefaultMin = 0;
constexpr long kDefaultMax = 59;
constexpr double kUnitWidth = 8;
constexpr double kFontSize = 12;

// A column's number field: its columns are only a few points wide, so the digits use the whole width
// instead of the label's usual side insets.
class ZVPickerField : public ZVLabel {
public:
    using ZVLabel::ZVLabel;
    QRectF drawingRectForBounds(const QRectF& bounds, double textHeight) const override {
        return ZVCenterYTextFieldCell::drawingRectForBounds(bounds, textHeight);
    }
};

// Pads a single character, so 7 becomes 07; an empty text and longer ones stay as they are.
QString twoDigits(const QString& text) {
    return text.size() == 1 ? QStringLiteral("0") + text : text;
}
} // namespace

ZVPickerView::ZVPickerView(QWidget* parent) : QWidget(parent) {
    // Made before build runs, because layoutColumns reads the stepper's size.
    stepper_ = new ZVStepper(this);
    stepper_->setAction([this](ZVStepper*) { stepperAction(); });
    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { ChangeLoanguage(); });
    build();
}

void ZVPickerView::setDataSource(ZVPickerViewDataSource* ds) {
    dataSource_ = ds;
    // Both setters rebuild, so the source and the delegate can be set in either order.
    refreshData();
}

void ZVPickerView::setDelegate(ZVPickerViewDelegate* d) {
    delegate_ = d;
    refreshData();
}

void ZVPickerView::refreshData() {
    build();
}

void ZVPickerView::build() {
    // No answer keeps the present columns and only lays them out again, while an answer of 0
    // removes them.
    const std::optional<long> count = dataSource_ ? dataSource_->numberOfComponentsInPickerView(this) : std::nullopt;
    if (count) {
        ZVRetireViews(titleLabels_);
        ZVRetireViews(unitLabels_);
        for (long i = 0; i < *count; ++i) {
            auto* field = new ZVPickerField(this);
            field->setSelectable(true);
            field->setEditable(true);
            field->setTextColor(Qt::white);
            field->setFont(ZVTextMeasure::systemFont(kFontSize));
            field->setMaximumNumberOfLines(1);
            // Set before the signals are connected, so the first text cannot come back as an edit.
            field->setStringValue(getStringValue(i));
            field->setMDelegate(this);
            connect(field, &ZVTextFieldBase::controlTextDidChange, this, &ZVPickerView::controlTextDidChange);
            connect(field, &ZVTextFieldBase::controlTextDidEndEditing, this, &ZVPickerView::controlTextDidEndEditing);
            connect(field, &ZVTextFieldBase::controlTextDidBeginEditing, this, [this, field] {
                if (QLineEdit* editor = field->fieldEditor()) {
                    editor->setTextMargins(-2, 0, -2, 0); // the editor's digits sit where the drawn ones do
                    // Lets eventFilter see the keys before the editor does. Installing the same
                    // filter again on a later edit does not make it run twice.
                    editor->installEventFilter(this);
                }
                // A field reached with the keyboard becomes the column that typing and stepping address,
                // as a clicked one does.
                if (titleLabels_.indexOf(field) != selectedIndex_) {
                    selectColumnOf(field);
                }
                // Forgetting the earlier digits makes the first one typed replace the number: with
                // 07 shown, typing 4 gives 4, not 74.
                typingColumn_ = titleLabels_.indexOf(field);
                typed_.clear();
            });
            field->show();
            titleLabels_.append(field);
            if (delegate_) {
                if (std::optional<QString> unit = delegate_->unitStringValueInPickerView(this, i)) {
                    auto* unitLabel = new ZVLabel(*unit, this);
                    unitLabel->setTextColor(Qt::white);
                    unitLabel->setFont(ZVTextMeasure::systemFont(kFontSize));
                    unitLabel->setAlignment(ZVTextFieldBase::AlignCenter);
                    unitLabel->show();
                    // layoutColumns pairs units with fields by position in the lists, so a
                    // delegate that gives no unit for one column must give none for the columns
                    // after it.
                    unitLabels_.append(unitLabel);
                }
            }
        }
    }
    layoutColumns();
}

void ZVPickerView::layoutColumns() {
    for (int i = 0; i < titleLabels_.size(); ++i) {
        ZVLabel* field = titleLabels_[i];
        const double w = getItemWidth(i);
        const int h = field->sizeHint().height();
        // Each column takes its width plus 8 for the unit, after a margin of 2: at the default
        // width of 16 the third column starts at 2 * 24 + 2 = 50. The column's own width is
        // multiplied, so the formula suits columns of equal width.
        const double x = i * (w + kUnitWidth) + 2;
        field->setGeometry(QRectF(x, (height() - h) / 2.0, w, h).toRect());
        if (i < unitLabels_.size()) {
            ZVLabel* unit = unitLabels_[i];
            const int uh = unit->sizeHint().height();
            unit->setGeometry(QRectF(x + w, (height() - uh) / 2.0, kUnitWidth, uh).toRect());
        }
    }
    const QSize s = stepper_->size();
    stepper_->move(width() - s.width(), (height() - s.height()) / 2);
}

void ZVPickerView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutColumns();
}

long ZVPickerView::getValue(long column) const {
    return dataSource_ ? dataSource_->valueInPickerView(const_cast<ZVPickerView*>(this), column) : 0;
}

QString ZVPickerView::getStringValue(long column) const {
    return twoDigits(QString::number(getValue(column)));
}

double ZVPickerView::getItemWidth(long column) const {
    auto* self = const_cast<ZVPickerView*>(this);
    // The same default serves a missing delegate and one that does not answer; the two range
    // getters below work alike.
    return delegate_ ? delegate_->pickerViewWidthForComponent(self, column).value_or(kDefaultWidth) : kDefaultWidth;
}

long ZVPickerView::getMinValue(long column) const {
    auto* self = const_cast<ZVPickerView*>(this);
    return delegate_ ? delegate_->minValueInPickerView(self, column).value_or(kDefaultMin) : kDefaultMin;
}

long ZVPickerView::getMaxValue(long column) const {
    auto* self = const_cast<ZVPickerView*>(this);
    return delegate_ ? delegate_->maxValueInPickerView(self, column).value_or(kDefaultMax) : kDefaultMax;
}

void ZVPickerView::setSelectedIndex(long column) {
    // Stored without a range check; stepperAction tests the index before using it.
    selectedIndex_ = column;
    stepper_->setIntValue(static_cast<int>(getValue(column)));
    if (delegate_) {
        delegate_->pickerViewDidSelectedComponent(this, column);
    }
}

void ZVPickerView::labelMouseDownInView(ZVLabel* label, QMouseEvent*) {
    // The mouse path to a selection; a field reached by keyboard is selected by the begin-editing
    // handler in build.
    label->setSelectable(true);
    selectColumnOf(label);
}

void ZVPickerView::selectColumnOf(ZVLabel* field) {
    setSelectedIndex(titleLabels_.indexOf(field));
    stepper_->setMinValue(getMinValue(selectedIndex_));
    stepper_->setMaxValue(getMaxValue(selectedIndex_));
}

void ZVPickerView::stepperAction() {
    // The index may be out of range when there are no columns or a rebuild has left fewer of them.
    if (selectedIndex_ < 0 || selectedIndex_ >= titleLabels_.size()) {
        return;
    }
    ZVLabel* field = titleLabels_[selectedIndex_];
    field->setIntValue(stepper_->intValue());
    field->setStringValue(twoDigits(field->stringValue()));
    if (dataSource_) {
        dataSource_->pickerView(this, selectedIndex_, stepper_->intValue());
    }
}

bool ZVPickerView::inputShouldNumber(const QString& text) {
    // Digits with at most one dot between them: 12 and 1.5 match, while -3, .5 and 5. do not. The
    // range is not checked here.
    static const QRegularExpression pattern(QStringLiteral("^[0-9]+([.]{0,1}[0-9]+){0,1}$"));
    return !text.isEmpty() && pattern.match(text).hasMatch();
}

long ZVPickerView::columnOf(ZVTextFieldBase* field) const {
    const qsizetype i = titleLabels_.indexOf(static_cast<ZVLabel*>(field));
    // A field that is not in the list counts as the selected column, so callers do not get -1 for
    // it.
    return i >= 0 ? i : selectedIndex_;
}

void ZVPickerView::controlTextDidChange(ZVTextFieldBase* field) {
    if (!inputShouldNumber(field->stringValue())) {
        // Text that is no number, an emptied field included, gives way to the data source's value.
        // Returning here leaves the source and typed_ untouched.
        field->setIntValue(static_cast<int>(getValue(columnOf(field))));
        return;
    }
    updateLabelIntValue(field);
    // An edit other than a typed digit (a deletion, a paste) is where further digits go on from.
    typingColumn_ = columnOf(field);
    // Read after the limits were applied: a paste of 75 with a maximum of 59 is remembered as 59.
    typed_ = field->stringValue();
}

// Handles a digit key in place of the line editor: the digit joins those already typed, and the
// limited result goes to the field, the stepper and the data source. With a range of 0 to 59, 4
// shows 4, and a 2 after it shows 42 and fills the column. It returns true so that the editor does
// not insert the digit as well.
bool ZVPickerView::typeDigit(int column, QChar digit) {
    ZVLabel* field = titleLabels_[column];
    if (typingColumn_ != column) {
        typingColumn_ = column;
        typed_.clear();
    }
    typed_ += digit;
    const long max = getMaxValue(column);
    const long min = getMinValue(column);
    // Only the value is limited; typed_ keeps the raw digits, so 7 and then 5 with a maximum of 59
    // shows 59 and still counts as two digits.
    const long value = std::clamp<long>(typed_.toLong(), min, max);
    field->setStringValue(QString::number(value));
    if (column == selectedIndex_) {
        stepper_->setIntValue(static_cast<int>(value));
    }
    if (dataSource_) {
        dataSource_->pickerView(this, column, value);
    }
    // Full when it holds as many digits as its largest value: the next column takes the keys.
    if (typed_.size() < QString::number(max).size()) {
        return true;
    }
    // Leading zeros count as digits, so 0 and then 7 also fills a column whose maximum is 59. In
    // the last column the focus stays, and the cleared text makes the next digit start a new
    // number.
    typed_.clear();
    if (column + 1 < titleLabels_.size()) {
        field->endEditing(true);
        titleLabels_[column + 1]->becomeFirstResponder();
    }
    return true;
}

void ZVPickerView::updateLabelIntValue(ZVTextFieldBase* field) {
    // A field's text always goes to its own column, also when it ends its edit after another was selected.
    const long column = columnOf(field);
    // The maximum is applied first and the minimum second, so the minimum wins should the two ever
    // cross.
    long v = std::min<long>(getMaxValue(column), field->intValue());
    field->setIntValue(static_cast<int>(v));
    v = std::max<long>(getMinValue(column), field->intValue());
    field->setIntValue(static_cast<int>(v));
    // The stepper follows its own column only; a field whose edit ends after another column was
    // selected must not overwrite that column's value.
    if (column == selectedIndex_) {
        stepper_->setIntValue(field->intValue());
    }
    if (dataSource_) {
        dataSource_->pickerView(this, column, field->intValue());
    }
}

bool ZVPickerView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // isDigit also accepts the digits of other scripts, hence the ASCII test. With Ctrl, Meta
        // or Alt held the key stays a shortcut.
        if (text.size() == 1 && text.at(0).isDigit() && text.at(0).unicode() < 128 &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier))) {
            for (int i = 0; i < titleLabels_.size(); ++i) {
                if (titleLabels_[i]->fieldEditor() == watched) {
                    return typeDigit(i, text.at(0));
                }
            }
        }
        const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
        // Shift+Tab can arrive as Key_Backtab or as Key_Tab with the Shift modifier; both mean
        // backward.
        const bool backward = key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && !forward);
        if (forward || backward) {
            // Tab steps through the columns; past either end it leaves the picker as usual.
            for (int i = 0; i < titleLabels_.size(); ++i) {
                if (titleLabels_[i]->fieldEditor() == watched) {
                    const int next = forward ? i + 1 : i - 1;
                    if (next < 0 || next >= titleLabels_.size()) {
                        break;
                    }
                    // The old edit is ended before the next column takes the keyboard, so its
                    // number is limited and padded first.
                    titleLabels_[i]->endEditing(true);
                    titleLabels_[next]->becomeFirstResponder();
                    return true;
                }
            }
        }
    }
    // The base version returns false, so a key not handled above goes on to the editor.
    return QWidget::eventFilter(watched, event);
}

void ZVPickerView::controlTextDidEndEditing(ZVTextFieldBase* field) {
    updateLabelIntValue(field);
    // Padding comes last because updateLabelIntValue writes the plain number, without a leading
    // zero.
    field->setStringValue(twoDigits(field->stringValue()));
}

void ZVPickerView::ChangeLoanguage() {
    updateGeometry();
}

void ZVPickerView::setLayerBorder(double width, const QColor& color) {
    borderWidth_ = width;
    borderColor_ = color;
    update();
}

void ZVPickerView::paintEvent(QPaintEvent*) {
    if (borderWidth_ <= 0 || !borderColor_.isValid()) {
        return;
    }
    QPainter p(this);
    // A pen is centred on its line, so half the width is taken off each side to keep the stroke
    // inside: a border of 2 is inset by 1.
    const double inset = borderWidth_ / 2;
    p.setPen(QPen(borderColor_, borderWidth_));
    p.drawRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset));
}
