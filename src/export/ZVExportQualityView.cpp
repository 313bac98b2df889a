/*
 * Builds the small controls used by the export screens and the choice between three export
 * qualities. A click on a radio button reaches buttonAction, which shows the new choice and then
 * tells the delegate. ZVSettingQualityView is that delegate for its inner view: it stores the
 * index and hands it on to its own delegate. An index set from code travels the other way and is
 * reported to nobody, so a caller can sync the view without an echo. The pull-down button opens
 * either its own items, whose pick becomes the title and is signalled, or a menu supplied from
 * outside.
 */
#include "export/ZVExportQualityView.h"

#include "data/ZVLanguageManager.h"
#include "kit/OnlyIntegerValueFormatter.h"
#include "kit/ZVTextMeasure.h"
#include "kit/ZVViewFrame.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"

#include <QMenu>
#include <QPainter>
#include <QRadioButton>

#include <algorithm>
#include <climits>
#include <cmath>

namespace ZVExportLook {

ZVLabel* makeLabel(QWidget* parent, double fontSize, const QColor& color, int alignment, const QString& key) {
    auto* label = new ZVLabel(parent);
    label->setFont(ZVTextMeasure::systemFont(fontSize));
    label->setTextColor(color);
    label->setAlignment(alignment);
    label->setBordered(false);
    label->setEditable(false);
    label->setMaximumNumberOfLines(1);
    // Without a key the label stays empty, for callers such as makeNumberField that set the text
    // themselves.
    if (!key.isEmpty()) {
        label->setLocalizedKey(key);
    }
    return label;
}

ZVLabel* makeNumberField(QWidget* parent, const QString& text, ZVLabelDelegate* delegate) {
    auto* field = makeLabel(parent, 12, QColor(0xCC, 0xCC, 0xCC), ZVTextFieldBase::AlignLeft);
    field->setEditable(true);
    field->setDrawsBackground(true);
    field->setBackgroundColor(QColor(0x1B, 0x1B, 0x1B));
    field->setLayerBorder(1, QColor(0x99, 0x99, 0x99));
    field->setValidator(new OnlyIntegerValueFormatter(field));
    field->setStringValue(text);
    // Attached after the initial text is set, so filling in that text cannot be reported to this
    // delegate.
    field->setMDelegate(delegate);
    field->hide();
    return field;
}

int leadingInt(const QString& text) {
    const QString t = text.trimmed();
    int i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) {
        negative = t[i] == '-';
        ++i;
    }
    long long v = 0;
    for (; i < t.size() && t[i].isDigit(); ++i) {
        // Capping at 2^32 on every digit keeps a long run of digits from overflowing, yet stays
        // above INT_MAX so the final clamp still applies: "99999999999" gives 2147483647, " -12px"
        // gives -12.
        v = std::min<long long>(v * 10 + t[i].digitValue(), 1LL << 32);
    }
    v = negative ? -v : v;
    return int(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

ZVLabel* makeTitleStrip(QWidget* parent, const QString& key) {
    auto* title = makeLabel(parent, 14, Qt::white, ZVTextFieldBase::AlignCenter, key);
    title->setLayerBackgroundColor(QColor(83, 83, 83));
    return title;
}

} // namespace ZVExportLook

// ---- ZVExportPopUpButton ----

ZVExportPopUpButton::ZVExportPopUpButton(QWidget* parent) : QPushButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    setFont(ZVTextMeasure::systemFont(12));
    connect(this, &QPushButton::clicked, this, &ZVExportPopUpButton::showList);
}

void ZVExportPopUpButton::selectItemAtIndex(int i) {
    // An index outside the list leaves the title alone and emits nothing. Picking the item already
    // shown does emit again.
    if (i < 0 || i >= items_.size()) {
        return;
    }
    setTitle(items_[i]);
    emit chosen(this);
}

void ZVExportPopUpButton::showList() {
    if (customMenu_) {
        // Picks in this menu do not pass through selectItemAtIndex, so they neither change the
        // title nor emit `chosen` from here.
        customMenu_->popup(mapToGlobal(QPoint(0, height())));
        return;
    }
    QMenu menu(this);
    for (int i = 0; i < items_.size(); ++i) {
        QAction* a = menu.addAction(items_[i]);
        connect(a, &QAction::triggered, this, [this, i] { selectItemAtIndex(i); });
    }
    // exec blocks until the list closes, which is why the menu can live on the stack.
    menu.exec(mapToGlobal(QPoint(0, height())));
}

void ZVExportPopUpButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QColor(0x55, 0x55, 0x55));
    p.setBrush(underMouse() ? QColor(0x3A, 0x3A, 0x3A) : QColor(0x2C, 0x2C, 0x2C));
    p.drawRoundedRect(r, 4, 4);
    p.setPen(QColor(0xCC, 0xCC, 0xCC));
    p.setFont(font());
    // The 8 and 20 pixel margins add up to the 28 taken off for eliding. At a width of 100 the
    // text gets 72 pixels and ends at 80, just before the arrow, which spans 83 to 91.
    p.drawText(rect().adjusted(8, 0, -20, 0), Qt::AlignVCenter | Qt::AlignLeft,
               p.fontMetrics().elidedText(text(), Qt::ElideRight, width() - 28));
    // The pull-down arrow.
    const double x = width() - 13, y = height() / 2.0;
    p.setBrush(QColor(0xCC, 0xCC, 0xCC));
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygonF({QPointF(x - 4, y - 2), QPointF(x + 4, y - 2), QPointF(x, y + 3)}));
}

// ---- ZVExportQualityView ----

ZVExportQualityView::ZVExportQualityView(QWidget* parent) : QWidget(parent) {
    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { ChangeLoanguage(); });
    ZVViewFrame::setBackgroundColor(this, QColor(0x1B, 0x1B, 0x1B));
    for (int i = 0; i < 3; ++i) {
        auto* b = new QRadioButton(this);
        // With auto-exclusion on, Qt would refuse to uncheck the current button, and an index
        // outside 0-2 could not clear all three. Exclusivity is kept by setSelectedIndex instead.
        b->setAutoExclusive(false);
        b->setFocusPolicy(Qt::NoFocus);
        b->setFont(ZVTextMeasure::systemFont(14));
        connect(b, &QAbstractButton::clicked, this, [this, i] { buttonAction(i); });
        buttons_[i] = b;
    }
    ChangeLoanguage();
    setSelectedIndex(0);
}

void ZVExportQualityView::resizeEvent(QResizeEvent*) {
    const int w = width(), h = height();
    buttons_[0]->setGeometry(0, 0, 85, h);
    // Centred between the outer two. The three need 85 + 95 + 85 = 265 pixels; any narrower and
    // they overlap.
    buttons_[1]->setGeometry(int(std::floor(w / 2.0 - 47.5)), 0, 95, h);
    buttons_[2]->setGeometry(w - 85, 0, 85, h);
}

void ZVExportQualityView::setSelectedIndex(qint64 index) {
    selectedIndex_ = index;
    for (int i = 0; i < 3; ++i) {
        // setChecked does not emit clicked, so this never loops back into buttonAction.
        buttons_[i]->setChecked(i == index);
    }
}

void ZVExportQualityView::buttonAction(qint64 index) {
    // Clicking the button that is already on has just toggled it off, since it is not
    // auto-exclusive; this turns it back on. It also runs before the delegate call, so a delegate
    // reading selectedIndex sees the new value.
    setSelectedIndex(index);
    if (delegate_) {
        delegate_->qualityViewSelectedIndex(this, selectedIndex_);
    }
}

void ZVExportQualityView::ChangeLoanguage() {
    // The order is that of the indexes used by setSelectedIndex and the delegate.
    static const char* keys[3] = {"HightButton", "StandardButton", "CommonButton"};
    for (int i = 0; i < 3; ++i) {
        buttons_[i]->setText(localizedString(QString::fromLatin1(keys[i])));
        buttons_[i]->setStyleSheet(QStringLiteral("QRadioButton { color: #CCCCCC; }"));
    }
    update();
}

// ---- ZVSettingQualityView ----

ZVSettingQualityView::ZVSettingQualityView(QWidget* parent) : QWidget(parent) {
    ZVViewFrame::setBackgroundColor(this, QColor(0x1B, 0x1B, 0x1B));
    nameLabel_ = ZVExportLook::makeLabel(this, 16, QColor(0x99, 0x99, 0x99), ZVTextFieldBase::AlignLeft,
                                         QStringLiteral("QualityLabel"));
    qualityView_ = new ZVExportQualityView(this);
    qualityView_->setMDelegate(this);
    // Brings the inner view, which starts at 0, in line with this row's own initial index of 1.
    qualityView_->setSelectedIndex(1);
}

void ZVSettingQualityView::resizeEvent(QResizeEvent*) {
    nameLabel_->setGeometry(0, 0, 75, 35);
    qualityView_->setGeometry(50, 35, width() - 100, 35);
}

void ZVSettingQualityView::setSelectedIndex(qint64 index) {
    selectedIndex_ = index;
    qualityView_->setSelectedIndex(index);
}

void ZVSettingQualityView::qualityViewSelectedIndex(ZVExportQualityView*, qint64 index) {
    // The inner view has already updated its buttons, so storing the index is enough here.
    selectedIndex_ = index;
    if (delegate_) {
        delegate_->settingQualitySelectedIndex(this, index);
    }
}
