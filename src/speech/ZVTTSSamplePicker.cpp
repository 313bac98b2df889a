#include "speech/ZVTTSSamplePicker.h"

#include "data/ZVLanguageManager.h"
#include "platform/Paths.h"
#include "platform/Plist.h"

#include "kit/ZVGraphicButton.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>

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

ZVTTSSamplePicker::ZVTTSSamplePicker(QWidget* parent, const QString& path)
    : ZVModalDialog(parent), categories_(loadSamples(path.isEmpty() ? samplesPath() : path)) {
    setWindowTitle(localizedString(QStringLiteral("TTSMainWindow_sampleText")));
    resize(560, 480);
    setStyleSheet(QStringLiteral("QDialog { background: rgb(27,27,27); } QListWidget { background: rgb(39,39,39); "
                                 "color: rgb(218,218,218); }"));
    auto arrow = [this](const QString& title, const QString& name, int direction) {
        auto* b = new ZVGraphicButton(this);
        b->setObjectName(name);
        b->setTitleFontSize(18);
        b->setNormalColor(QColor(153, 153, 153));
        b->setHoverColor(QColor(98, 168, 255));
        b->setHighlightColor(QColor(37, 136, 255));
        b->setTitleString(title);
        b->setAction([this, direction](ZVGraphicButton*) { step(direction); });
        return b;
    };
    leftButton_ = arrow(QStringLiteral("‹"), QStringLiteral("ttsSampleLeft"), -1);
    rightButton_ = arrow(QStringLiteral("›"), QStringLiteral("ttsSampleRight"), 1);
    toolView_ = new ZVTTSSampleToolView(this);
    toolView_->setObjectName(QStringLiteral("ttsSampleCategoryBar"));
    toolView_->setMDelegate(this);
    list_ = new QListWidget(this);
    list_->setWordWrap(true);
    buttons_ = new QWidget(this);
    auto* row = new QHBoxLayout(buttons_);
    row->setContentsMargins(0, 0, 0, 0);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, buttons_);
    box->button(QDialogButtonBox::Ok)->setText(localizedString(QStringLiteral("TTSSampleCell_select")));
    row->addWidget(box);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto pick = [this] {
        if (QListWidgetItem* item = list_->currentItem()) {
            selectedText_ = item->data(Qt::UserRole).toString();
            accept();
        }
    };
    connect(box, &QDialogButtonBox::accepted, this, pick);
    connect(list_, &QListWidget::itemDoubleClicked, this, pick);
    QStringList titles;
    for (const TTSSampleTypeModel& type : categories_) {
        titles << localizedString(type.sampleTextType);
    }
    resizeEvent(nullptr);
    toolView_->setDataSource(titles);
    toolView_->setSelectedIndex(0);
    setSelectedIndex(0);
}

void ZVTTSSamplePicker::resizeEvent(QResizeEvent*) {
    const int w = width(), h = height();
    leftButton_->setGeometry(12, 12, 20, 30);
    toolView_->setGeometry(42, 12, std::max(0, w - 84), 30);
    rightButton_->setGeometry(w - 32, 12, 20, 30);
    toolView_->setDataSource(toolView_->dataSource());
    toolView_->setSelectedIndex(selectedIndex_);
    buttons_->setGeometry(12, h - 44, w - 24, 32);
    list_->setGeometry(12, 54, w - 24, std::max(0, h - 54 - 56));
}

void ZVTTSSamplePicker::sampleToolViewClickedAtIndex(ZVTTSSampleToolView*, int index) {
    setSelectedIndex(index);
}

void ZVTTSSamplePicker::step(int direction) {
    const int s = selectedIndex_, c = int(categories_.size());
    int t = direction < 0 ? (s > 0 ? s - 1 : 0) : (s >= 0 ? s + 1 : 0);
    t = std::min(t, c - 1);
    setSelectedIndex(t);
    toolView_->setSelectedIndex(selectedIndex_);
}

void ZVTTSSamplePicker::setSelectedIndex(int index) {
    selectedIndex_ = index;
    if (index < 0 || index >= int(categories_.size())) {
        return;
    }
    list_->clear();
    for (const TTSSampleCellModel& sample : categories_[size_t(index)].sampleTextArray) {
        auto* item = new QListWidgetItem(sample.titleString + QStringLiteral("\n") + sample.contentString, list_);
        item->setData(Qt::UserRole, sample.contentString);
    }
    list_->setCurrentRow(0);
}
