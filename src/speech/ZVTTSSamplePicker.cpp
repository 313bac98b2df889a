#include "speech/ZVTTSSamplePicker.h"

#include "data/ZVLanguageManager.h"
#include "platform/Paths.h"
#include "platform/Plist.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

std::vector<TTSSampleTypeModel> ZVTTSSamplePicker::loadSamples(const QString& path) {
    std::vector<TTSSampleTypeModel> out;
    const std::optional<QVariant> root = zv::plist::readFile(path);
    if (!root) {
        return out;
    }
    for (const QVariant& c : root->toList()) {
        const QVariantMap category = c.toMap();
        TTSSampleTypeModel type;
        type.sampleTextType = category.value(QStringLiteral("sampleTextType")).toString();
        for (const QVariant& s : category.value(QStringLiteral("sampleTextArray")).toList()) {
            const QVariantMap sample = s.toMap();
            type.sampleTextArray.push_back({sample.value(QStringLiteral("titleString")).toString(),
                                            sample.value(QStringLiteral("contentString")).toString()});
        }
        out.push_back(std::move(type));
    }
    return out;
}

QString ZVTTSSamplePicker::samplesPath() {
    return zv::Paths::resourcePath(QStringLiteral("TTSSampleText.plist"));
}

ZVTTSSamplePicker::ZVTTSSamplePicker(QWidget* parent) : ZVModalDialog(parent), categories_(loadSamples(samplesPath())) {
    setWindowTitle(localizedString(QStringLiteral("TTSMainWindow_sampleText")));
    resize(560, 480);
    setStyleSheet(
        QStringLiteral("QDialog { background: rgb(27,27,27); } QListWidget { background: rgb(39,39,39); "
                       "color: rgb(218,218,218); } QComboBox { background: rgb(68,68,68); color: rgb(218,218,218); }"));
    auto* layout = new QVBoxLayout(this);
    categoryBox_ = new QComboBox(this);
    for (const TTSSampleTypeModel& type : categories_) {
        categoryBox_->addItem(localizedString(type.sampleTextType));
    }
    list_ = new QListWidget(this);
    list_->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(localizedString(QStringLiteral("TTSSampleCell_select")));
    layout->addWidget(categoryBox_);
    layout->addWidget(list_, 1);
    layout->addWidget(buttons);
    connect(categoryBox_, &QComboBox::currentIndexChanged, this, [this](int i) { showCategory(i); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto pick = [this] {
        if (QListWidgetItem* item = list_->currentItem()) {
            selectedText_ = item->data(Qt::UserRole).toString();
            accept();
        }
    };
    connect(buttons, &QDialogButtonBox::accepted, this, pick);
    connect(list_, &QListWidget::itemDoubleClicked, this, pick);
    showCategory(0);
}

void ZVTTSSamplePicker::showCategory(int index) {
    list_->clear();
    if (index < 0 || index >= int(categories_.size())) {
        return;
    }
    for (const TTSSampleCellModel& sample : categories_[size_t(index)].sampleTextArray) {
        auto* item = new QListWidgetItem(sample.titleString + QStringLiteral("\n") + sample.contentString, list_);
        item->setData(Qt::UserRole, sample.contentString);
    }
    list_->setCurrentRow(0);
}
