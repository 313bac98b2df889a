/*
 * Lists subtitle clips as editable rows and writes edits back into the clips.
 * setMaterialViewArray() and setSubtitleIndex() supply the clip views and the selected position,
 * and rebuildRows() makes the rows once both are valid. A row holds a copy of its clip's range and
 * text and passes clicks and typing to the list, which finds the clip, changes it and posts
 * notifications. subtitleIndex_ ties this together: it names the selected clip and goes out with
 * the begin and end editing notifications, so a row is selected before a write that relies on it.
 */
#include "text/ZVSubtitleEditView.h"

#include "data/ZVLanguageManager.h"
#include "data/ZVStringExtension.h"
#include "kit/ZVButton.h"
#include "kit/ZVModal.h"
#include "kit/ZVRetireView.h"
#include "kit/ZVTimeSelectedWindowController.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "timeline/ZVTrackMaterialView.h"

#include <QEnterEvent>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int kRowHeight = 40;
const QColor kSelectedRow(28, 46, 66);

QString rowText(const ZVTrackMaterialModel& clip) {
    // A subtitle still holding the placeholder shows an empty field with the placeholder.
    return clip.name() == localizedString(QStringLiteral("DefaultTextContent")) ? QString() : clip.name();
}

// Null when the clip has no pieces or its first piece isn't a text piece, so callers test the
// result before writing to it.
std::shared_ptr<ZVSubtitleTextModel> firstTextPiece(const ZVTrackMaterialModel& clip) {
    return clip.subtitleArray().empty() ? nullptr
                                        : std::dynamic_pointer_cast<ZVSubtitleTextModel>(clip.subtitleArray().front());
}

// A clock face: grey, blue under the pointer, darker blue while pressed.
QIcon clockIcon() {
    QIcon icon;
    const std::pair<QIcon::Mode, QColor> looks[] = {{QIcon::Normal, QColor(190, 190, 190)},
                                                    {QIcon::Active, QColor(135, 189, 255)},
                                                    {QIcon::Selected, QColor(98, 168, 255)}};
    for (const auto& [mode, colour] : looks) {
        for (int scale : {1, 2}) {
            QPixmap pm(14 * scale, 14 * scale);
            pm.setDevicePixelRatio(scale);
            pm.fill(Qt::transparent);
            QPainter p(&pm);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(colour, 1.4));
            p.drawEllipse(QRectF(1, 1, 12, 12));
            p.drawLine(QPointF(7, 7), QPointF(7, 3.5));
            p.drawLine(QPointF(7, 7), QPointF(9.5, 8.5));
            icon.addPixmap(pm, mode);
        }
    }
    return icon;
}

void postTextModel(const std::shared_ptr<ZVSubtitleTextModel>& piece) {
    QVariantMap info;
    info.insert(zv::NotificationKey::textModel,
                QVariant::fromValue(std::static_pointer_cast<ZVSubtitleBaseModel>(piece)));
    zv::NotificationCenter::defaultCenter().postNotification(zv::Notification::SubtitleChangeTextModelNotification,
                                                             nullptr, info);
}
} // namespace

QString ZVSubtitleEditModel::timeText() const {
    return ZVTime::getMMSSFromSS(QString::asprintf("%f", startTime)) + QLatin1Char('-') +
           ZVTime::getMMSSFromSS(QString::asprintf("%f", endTime));
}

QColor ZVSubtitleEditModel::backgroundColor() const {
    const int g = index % 2 == 0 ? 17 : 44;
    return QColor(g, g, g);
}

// ---- Row ----

ZVSubtitleEditViewItem::ZVSubtitleEditViewItem(ZVSubtitleEditView* list, QWidget* parent)
    : QWidget(parent), list_(list) {
    setObjectName(QStringLiteral("subtitleEditRow"));
    setFixedHeight(kRowHeight);
    titleLabel_ = new QLabel(this);
    titleLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    titleLabel_->setStyleSheet(QStringLiteral("color: white; font-size: 12px;"));
    titleLabel_->setText(QStringLiteral("00:00:16.00-00:00:20.00"));
    timeButton_ = new QToolButton(this);
    timeButton_->setObjectName(QStringLiteral("subtitleTimeButton"));
    timeButton_->setAutoRaise(true);
    timeButton_->setIcon(clockIcon());
    timeButton_->setIconSize(QSize(14, 14));
    timeButton_->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    connect(timeButton_, &QToolButton::clicked, this, [this] { list_->timeButtonClicked(this); });
    input_ = new QLineEdit(this);
    input_->setObjectName(QStringLiteral("subtitleTextField"));
    input_->setFrame(false);
    input_->setStyleSheet(
        QStringLiteral("QLineEdit { color: rgb(250,250,250); background: transparent; font-size: 14px; }"));
    input_->installEventFilter(this);
    // textEdited fires for typing but not for setText(), so a text put in by setModel() isn't
    // taken for the user's and written back.
    connect(input_, &QLineEdit::textEdited, this, [this](const QString& text) {
        isEditing_ = true;
        // Stored before the list is told: textDidChange() may select this row, which calls
        // setModel() with a copy of model_. With the old content in that copy, setModel() would
        // overwrite what was just typed.
        model_.content = text;
        list_->textDidChange(this, text);
        update();
    });
    // Qt sends editingFinished on Return and again when the field loses focus. The flag lets the
    // first one through and drops the next, and it also ignores a visit in which nothing was
    // typed.
    connect(input_, &QLineEdit::editingFinished, this, [this] {
        if (!isEditing_) {
            return;
        }
        isEditing_ = false;
        list_->endEditing(this, input_->text());
        update();
    });
    ChangeLoanguage();
}

void ZVSubtitleEditViewItem::ChangeLoanguage() {
    QPalette p = input_->palette();
    p.setColor(QPalette::PlaceholderText, QColor(250, 250, 250, 204));
    input_->setPalette(p);
    // The same key as in rowText(): a clip that still carries the placeholder name shows an empty
    // field, and these words appear in it as the hint.
    input_->setPlaceholderText(localizedString(QStringLiteral("DefaultTextContent")));
}

void ZVSubtitleEditViewItem::setModel(const ZVSubtitleEditModel& model) {
    model_ = model;
    titleLabel_->setText(model.timeText());
    // Setting the same text again would move the caret to the end, which matters when this row is
    // selected in the middle of typing.
    if (input_->text() != model.content) {
        input_->setText(model.content);
    }
    update();
}

QColor ZVSubtitleEditViewItem::shownColor() const {
    return model_.isSelected || hovered_ || isEditing_ ? kSelectedRow : model_.backgroundColor();
}

void ZVSubtitleEditViewItem::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), shownColor());
    // The same offset as sep in resizeEvent(), which places the text field after this two-pixel
    // divider. Change both together.
    const int x = timeButton_->geometry().right() + 4;
    p.fillRect(QRect(x, 0, 2, height()), QColor(39, 39, 39));
}

void ZVSubtitleEditViewItem::resizeEvent(QResizeEvent*) {
    const int cy = height() / 2;
    // As wide as the longest range needs in the font in use (fonts differ from system to system).
    const int labelW =
        std::max(145, titleLabel_->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00.00-00:00:00.00")) + 4);
    titleLabel_->setGeometry(12, cy - 8, labelW, 16);
    // QRect::right() is left + width - 1. With the smallest label, 145 wide, the label ends at
    // 156, the button runs from 161 to 174, the divider is at 178 and the text field begins at 178
    // + 2 + 17 = 197.
    timeButton_->setGeometry(titleLabel_->geometry().right() + 5, cy - 7, 14, 14);
    const int sep = timeButton_->geometry().right() + 4;
    input_->setGeometry(sep + 2 + 17, 0, std::max(0, width() - (sep + 2 + 17)), height());
}

void ZVSubtitleEditViewItem::mousePressEvent(QMouseEvent*) {
    list_->selectedItemAtIndex(model_.index);
}

// The line edit consumes its own mouse presses, so they are watched here to select the row as
// well. The base class returns false, so the field still gets the press and places the caret.
bool ZVSubtitleEditViewItem::eventFilter(QObject* watched, QEvent* event) {
    if (watched == input_ && event->type() == QEvent::MouseButtonPress) {
        list_->selectedItemAtIndex(model_.index);
    }
    return QWidget::eventFilter(watched, event);
}

void ZVSubtitleEditViewItem::enterEvent(QEnterEvent*) {
    hovered_ = true;
    update();
}

void ZVSubtitleEditViewItem::leaveEvent(QEvent*) {
    hovered_ = false;
    update();
}

// ---- List ----

ZVSubtitleEditView::ZVSubtitleEditView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("subtitleEditView"));
    ZVModal::ButtonLook look{Qt::white, QColor(66, 66, 66), QColor(135, 189, 255), QColor(98, 168, 255), {}, 14};
    addButton_ = ZVModal::makeButton(this, QString(), look, 13);
    addButton_->setObjectName(QStringLiteral("insertSubtitleButton"));
    connect(addButton_, &QAbstractButton::clicked, this, [] {
        zv::NotificationCenter::defaultCenter().postNotification(zv::Notification::SourceInsertSubtitleNotification);
    });
    scrollView_ = new QScrollArea(this);
    scrollView_->setFrameShape(QFrame::NoFrame);
    scrollView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollView_->setWidgetResizable(true);
    rowsView_ = new QWidget;
    rowsView_->setAutoFillBackground(true);
    QPalette pal = rowsView_->palette();
    pal.setColor(QPalette::Window, QColor(25, 25, 25));
    rowsView_->setPalette(pal);
    scrollView_->setPalette(pal);
    rowsLayout_ = new QVBoxLayout(rowsView_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(0);
    // The stretch stays last and takes up spare height, so a few rows sit at the top instead of
    // spreading out. rebuildRows() inserts in front of it.
    rowsLayout_->addStretch(1);
    scrollView_->setWidget(rowsView_);
    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { ChangeLoanguage(); });
    ChangeLoanguage();
}

ZVSubtitleEditView::~ZVSubtitleEditView() {
    zv::NotificationCenter::defaultCenter().removeObserver(this);
}

void ZVSubtitleEditView::ChangeLoanguage() {
    addButton_->setTitle(localizedString(QStringLiteral("InsertNewSubtitle")));
    for (ZVSubtitleEditViewItem* item : std::as_const(items_)) {
        item->ChangeLoanguage();
    }
    // The button's width depends on the language, so the layout is worked out again. resizeEvent()
    // doesn't use its argument, which makes null acceptable here.
    resizeEvent(nullptr);
}

void ZVSubtitleEditView::resizeEvent(QResizeEvent*) {
    const int w = ZVLanguageManager::isEnglishLanguage() ? 140 : 90;
    addButton_->setGeometry(25, 20, w, 28);
    const int top = 20 + 28 + 18;
    scrollView_->setGeometry(20, top, std::max(0, width() - 20), std::max(0, height() - top - 50));
}

// Kept as QPointers: a clip view destroyed elsewhere turns to null here instead of dangling, and
// cellAt() then reports it as absent.
void ZVSubtitleEditView::setMaterialViewArray(const QList<ZVTrackMaterialView*>& cells) {
    cells_.clear();
    for (ZVTrackMaterialView* c : cells) {
        cells_.append(c);
    }
    rebuildRows();
}

void ZVSubtitleEditView::setSubtitleIndex(qint64 index) {
    subtitleIndex_ = index;
    rebuildRows();
}

// Null for an index out of range, a destroyed view or a view without a model, so a caller that
// gets a pointer may use materialModel() without another test.
ZVTrackMaterialView* ZVSubtitleEditView::cellAt(qint64 index) const {
    if (index < 0 || index >= cells_.size() || !cells_[index] || !cells_[index]->materialModel()) {
        return nullptr;
    }
    return cells_[index].data();
}

void ZVSubtitleEditView::rebuildRows() {
    // The clips and the index may be set in either order, and subtitleIndex_ starts at -1, so the
    // first rows appear when both are valid. Otherwise the rows already shown are left alone.
    if (cells_.isEmpty() || subtitleIndex_ < 0 || subtitleIndex_ >= cells_.size()) {
        return;
    }
    ZVRetireViews(items_);
    for (qint64 i = 0; i < cells_.size(); ++i) {
        ZVTrackMaterialView* cell = cellAt(i);
        if (!cell) {
            continue;
        }
        const ZVTrackMaterialModel& clip = *cell->materialModel();
        ZVSubtitleEditModel row;
        row.startTime = clip.mediaOriginTime();
        row.endTime = clip.mediaOriginTime() + clip.mediaTotalTime();
        row.content = rowText(clip);
        // The position in cells_, not the count of rows made so far, so cellAt() finds the right
        // clip even after a skipped cell.
        row.index = i;
        row.isSelected = i == subtitleIndex_;
        auto* item = new ZVSubtitleEditViewItem(this, rowsView_);
        item->setModel(row);
        rowsLayout_->insertWidget(rowsLayout_->count() - 1, item);
        items_.append(item);
    }
}

void ZVSubtitleEditView::reloadDataAtIndex(qint64 index) {
    ZVTrackMaterialView* cell = cellAt(index);
    if (!cell || index >= items_.size()) {
        return;
    }
    ZVSubtitleEditModel row = items_[index]->model();
    row.content = rowText(*cell->materialModel());
    items_[index]->setModel(row);
}

void ZVSubtitleEditView::postWithIndex(const QString& name) {
    QVariantMap info;
    info.insert(zv::NotificationKey::subtitleIndex, subtitleIndex_);
    if (name == zv::Notification::AddSubtitleBeginEditingNotification) {
        QVariantList cells;
        for (const QPointer<ZVTrackMaterialView>& cell : std::as_const(cells_)) {
            // A destroyed view goes in as a null pointer, so positions in this list still match
            // subtitleIndex_.
            cells.append(QVariant::fromValue(static_cast<QObject*>(cell.data())));
        }
        info.insert(zv::NotificationKey::materialViewArray, cells);
    }
    zv::NotificationCenter::defaultCenter().postNotification(name, nullptr, info);
}

// Selects without rebuilding, so the text field being used keeps its focus and caret. Going from
// row 2 to row 5 resets just those two. Choosing the selected row again still calls the delegate
// and posts the notification.
void ZVSubtitleEditView::selectedItemAtIndex(qint64 index) {
    subtitleIndex_ = index;
    for (ZVSubtitleEditViewItem* item : std::as_const(items_)) {
        ZVSubtitleEditModel row = item->model();
        if (row.isSelected != (row.index == index)) {
            row.isSelected = row.index == index;
            item->setModel(row);
        }
    }
    if (cells_.isEmpty()) {
        return;
    }
    if (delegate_) {
        delegate_->subtitleEditView(this, subtitleIndex_);
    }
    postWithIndex(zv::Notification::AddSubtitleBeginEditingNotification);
}

void ZVSubtitleEditView::timeButtonClicked(ZVSubtitleEditViewItem* item) {
    // Selecting first sets subtitleIndex_ to this row, which the clip lookup and the notification
    // below depend on.
    selectedItemAtIndex(item->model().index);
    double start = item->model().startTime;
    double duration = item->model().duration();
    bool chosen = false;
    if (timeAsker_) {
        chosen = timeAsker_(&start, &duration);
    } else {
        ZVTimeSelectedWindowController::runModalWithStartTime(
            start, duration,
            [&](double s, double d) {
                start = s;
                duration = d;
                chosen = true;
            },
            window());
    }
    // A subtitle of no length would vanish from the timeline and the picture: the old range stays.
    if (!chosen || duration <= 0 || start < 0) {
        return;
    }
    ZVSubtitleEditModel row = item->model();
    // For example, a subtitle from 16 to 20 is offered as 16 and 4. An answer of 18 and 3 makes
    // the row run from 18 to 21, and the clip gets an origin time of 18 and total and right times
    // of 3.
    row.startTime = start;
    row.endTime = start + duration;
    item->setModel(row);
    ZVTrackMaterialView* cell = cellAt(subtitleIndex_);
    if (!cell) {
        return;
    }
    const ZVTrackMaterialModelPtr clip = cell->materialModel();
    clip->setMediaOriginTime(start);
    clip->setMediaTotalTime(duration);
    clip->setMediaRightTime(duration);
    postWithIndex(zv::Notification::AddSubtitleEndEditingNotification);
}

void ZVSubtitleEditView::textDidChange(ZVSubtitleEditViewItem* item, const QString& text) {
    // The row typed in is the one written, even when the keyboard reached it without a click.
    if (item->model().index != subtitleIndex_) {
        selectedItemAtIndex(item->model().index);
    }
    ZVTrackMaterialView* cell = cellAt(subtitleIndex_);
    if (!cell) {
        return;
    }
    // The text is written both to the clip's name, which rowText() reads, and to its first text
    // piece. An emptied field leaves them empty until endEditing() puts the placeholder in.
    cell->materialModel()->setName(text);
    if (const auto piece = firstTextPiece(*cell->materialModel())) {
        piece->setTextContent(text);
        postTextModel(piece);
    }
    cell->update();
}

// Finds the clip by the row's own index, not by subtitleIndex_, so the text goes to the clip it
// was typed for even if the selection has moved on.
void ZVSubtitleEditView::endEditing(ZVSubtitleEditViewItem* item, const QString& text) {
    ZVTrackMaterialView* cell = cellAt(item->model().index);
    if (!cell) {
        return;
    }
    // An empty subtitle is stored as the placeholder words, and rowText() turns those back into an
    // empty field, so the clip has text while the row shows only the hint.
    const QString final = text.isEmpty() ? localizedString(QStringLiteral("DefaultTextContent")) : text;
    cell->materialModel()->setName(final);
    cell->update();
    if (const auto piece = firstTextPiece(*cell->materialModel())) {
        piece->setTextContent(final);
        postWithIndex(zv::Notification::AddSubtitleEndEditingNotification);
        postTextModel(piece);
    }
}
