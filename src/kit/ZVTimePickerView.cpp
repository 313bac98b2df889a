/*
 * Shows a time as four columns in a picker: hours, minutes, seconds and hundredths. The models
 * hold the values; the picker reads them through the data source methods and reports changes
 * through the delegate method, which writes them back. setTimeInterval splits seconds into the
 * models before refreshing the picker, and timeInterval joins them again.
 */
#include "kit/ZVTimePickerView.h"

#include "kit/ZVStepper.h"
#include "kit/ZVViewRefresh.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"

#include <cmath>
#include <cstdint>

// Pads single digits only: 7 gives "07", while 45 and negative values are written as they are.
QString ZVTimePickerModel::valueString() const {
    return (value >= 0 && value <= 9) ? QStringLiteral("0%1").arg(value) : QString::number(value);
}

ZVTimePickerView::ZVTimePickerView(QWidget* parent) : QWidget(parent) {
    // The order is fixed, since setTimeInterval and timeInterval address the columns by index.
    // Each unit is the separator after its column, so timeText gives "01:02:03.45".
    models_ = {std::make_shared<ZVTimePickerModel>(0, 0, 59, QStringLiteral(":")),
               std::make_shared<ZVTimePickerModel>(0, 0, 59, QStringLiteral(":")),
               std::make_shared<ZVTimePickerModel>(0, 0, 59, QStringLiteral(".")),
               std::make_shared<ZVTimePickerModel>(0, 0, 99, QString())};
    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { ChangeLoanguage(); });
    sheetView_ = new ZVPickerView(this);
    sheetView_->setLayerBorder(1, QColor(51, 51, 51));
    // A column stops at its ends: one step down from 00 hours must not make 59 hours.
    sheetView_->stepper()->setValueWraps(false);
    sheetView_->setDataSource(this);
    sheetView_->setDelegate(this);
    sheetView_->setGeometry(rect());
}

void ZVTimePickerView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    sheetView_->setGeometry(rect());
}

void ZVTimePickerView::setTimeInterval(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) {
        seconds = 0;
    }
    // Whole microseconds first: the hundredths of 1.29 s are 29, not the 28 of a truncated float.
    const std::int64_t us = std::llround(seconds * 1e6);
    // For 3723.45 s, us is 3723450000 and whole is 3723: 1 hour, 2 minutes, 3 seconds, and 450000
    // / 10000 = 45 hundredths. Digits below a hundredth are dropped, so 1.299 gives 29.
    const std::int64_t whole = us / 1000000;
    models_[0]->value = static_cast<long>(whole / 3600);
    models_[1]->value = static_cast<long>(whole % 3600 / 60);
    models_[2]->value = static_cast<long>(whole % 60);
    models_[3]->value = static_cast<long>(us % 1000000 / 10000);
    sheetView_->refreshData();
}

double ZVTimePickerView::timeInterval() const {
    // 1, 2, 3 and 45 give 360000 + 12000 + 300 + 45 = 372345, hence 3723.45.
    const std::int64_t hundredths = static_cast<std::int64_t>(models_[0]->value) * 360000 +
                                    static_cast<std::int64_t>(models_[1]->value) * 6000 +
                                    static_cast<std::int64_t>(models_[2]->value) * 100 + models_[3]->value;
    // One division of exact integers: the nearest double to the decimal time shown.
    return static_cast<double>(hundredths) / 100.0;
}

QString ZVTimePickerView::timeText() const {
    QString text;
    for (const auto& m : models_) {
        text += m->valueString() + m->unit;
    }
    return text;
}

std::optional<long> ZVTimePickerView::numberOfComponentsInPickerView(ZVPickerView*) {
    return models_.size();
}

// An unknown component answers 0 here, an empty unit or a maximum of 59 below, and a change
// reported for one is ignored.
long ZVTimePickerView::valueInPickerView(ZVPickerView*, long component) {
    return component >= 0 && component < models_.size() ? models_[component]->value : 0;
}

void ZVTimePickerView::pickerView(ZVPickerView*, long component, long valueDidChange) {
    if (component >= 0 && component < models_.size()) {
        models_[component]->value = valueDidChange;
    }
}

std::optional<QString> ZVTimePickerView::unitStringValueInPickerView(ZVPickerView*, long component) {
    return component >= 0 && component < models_.size() ? models_[component]->unit : QString();
}

std::optional<long> ZVTimePickerView::maxValueInPickerView(ZVPickerView*, long component) {
    return component >= 0 && component < models_.size() ? models_[component]->maxValue : 59;
}

void ZVTimePickerView::ChangeLoanguage() {
    ZVRefreshViewAndSubviews(this);
}
