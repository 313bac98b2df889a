#pragma once

#include "data/ZVSubtitleBaseModel.h"
#include "text/ZVSubtitleStyleManager.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QPushButton;
class ZVSubtitleStyleSettingView;
class ZVSubtitleStylePresetView;
class ZVSubtitleStyleView;

class ZVSubtitleStylePresetViewDelegate {
public:
    virtual ~ZVSubtitleStylePresetViewDelegate() = default;
    virtual void stylePresetView(ZVSubtitleStylePresetView*, qint64 selectedIndex) {}
};

// The grid of caption style presets: picture and title, highlight on the chosen one, a close mark
// on the user's own presets.
class ZVSubtitleStylePresetView : public QWidget {
    Q_OBJECT
public:
    explicit ZVSubtitleStylePresetView(QWidget* parent = nullptr);
    void setDataSourceArray(const QList<ZVSubtitleStylePresetModelPtr>& presets);
    const QList<ZVSubtitleStylePresetModelPtr>& dataSourceArray() const { return presets_; }
    void setDelegate(ZVSubtitleStylePresetViewDelegate* d) { delegate_ = d; }
    // The item's tile and its close mark in the grid's coordinates.
    QRect itemRect(int index) const;
    QRect closeRect(int index) const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage picture(const ZVSubtitleStylePresetModel& preset);

    QList<ZVSubtitleStylePresetModelPtr> presets_;
    QHash<QString, QImage> pictures_; // read once per path, not on every paint
    ZVSubtitleStylePresetViewDelegate* delegate_ = nullptr;
};

class ZVSubtitleStyleViewDelegate {
public:
    virtual ~ZVSubtitleStyleViewDelegate() = default;
    virtual void subtitleStyleView(ZVSubtitleStyleView*, const std::shared_ptr<ZVSubtitleTextModel>& selectedSubtitle) {
    }
    virtual void subtitleStyleViewApplyAll(ZVSubtitleStyleView*, const std::shared_ptr<ZVSubtitleTextModel>&) {}
};

// The Style tab of the subtitle panel: presets on the left, settings on the right, save-as-preset
// and apply-to-all below.
class ZVSubtitleStyleView : public QWidget, public ZVSubtitleStylePresetViewDelegate {
    Q_OBJECT
public:
    explicit ZVSubtitleStyleView(QWidget* parent = nullptr);
    ~ZVSubtitleStyleView() override;

    void setTextModel(const std::shared_ptr<ZVSubtitleTextModel>& model);
    std::shared_ptr<ZVSubtitleTextModel> textModel() const { return textModel_; }
    void setMDelegate(ZVSubtitleStyleViewDelegate* d) { delegate_ = d; }
    ZVSubtitleStylePresetView* presetView() const { return presetView_; }
    ZVSubtitleStyleSettingView* settingView() const { return settingView_; }
    QPushButton* saveButton() const { return saveButton_; }
    QPushButton* applyAllButton() const { return applyAllButton_; }
    const QList<ZVSubtitleStylePresetModelPtr>& dataSourceArray() const { return dataSourceArray_; }

    void stylePresetView(ZVSubtitleStylePresetView*, qint64 index) override;
    void saveButtonAction();
    // Saves the current style under `name` (the input dialog's confirmed text).
    void saveAsPresetNamed(const QString& name);
    void applyAllButtonAction();
    void ChangeLoanguage();

    // The dialog that asks for a preset name; tests put their own answer in.
    using NameAsker = std::function<bool(QString* name)>;
    void setNameAskerForTesting(NameAsker asker) { nameAsker_ = std::move(asker); }

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void refill();

    std::shared_ptr<ZVSubtitleTextModel> textModel_;
    ZVSubtitleStylePresetView* presetView_;
    ZVSubtitleStyleSettingView* settingView_;
    QPushButton* saveButton_;
    QPushButton* applyAllButton_;
    QList<ZVSubtitleStylePresetModelPtr> dataSourceArray_;
    ZVSubtitleStyleViewDelegate* delegate_ = nullptr;
    NameAsker nameAsker_;
};
