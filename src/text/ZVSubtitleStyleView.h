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
class QScrollArea;
class QPainter;
class ZVSubtitleStyleSettingView;
class ZVSubtitleStylePresetView;
class ZVSubtitleStyleView;

class ZVSubtitleStylePresetViewDelegate {
public:
    virtual ~ZVSubtitleStylePresetViewDelegate() = default;
    virtual void stylePresetView(ZVSubtitleStylePresetView*, qint64 selectedIndex) {}
};

// The grid of caption style presets: 105 x 102 cells (picture over title) in a vertical scroll view.
// A click selects a preset (its flag, a blue frame) and reports its index; the pointer over a cell
// frames it and, on the user's own presets, shows a close mark that deletes the preset at once.
class ZVSubtitleStylePresetView : public QWidget {
    Q_OBJECT
public:
    explicit ZVSubtitleStylePresetView(QWidget* parent = nullptr);
    ~ZVSubtitleStylePresetView() override;
    // The owner's list: the grid edits this very list, so a deletion is seen by its owner too.
    void setDataSourceArray(QList<ZVSubtitleStylePresetModelPtr>* presets);
    const QList<ZVSubtitleStylePresetModelPtr>& dataSourceArray() const;
    void setMDelegate(ZVSubtitleStylePresetViewDelegate* d) { delegate_ = d; }
    // The cells' canvas (inside the scroll view) and a cell's thumbnail and close mark on it.
    QWidget* collectionView() const { return canvas_; }
    QRect itemRect(int index) const;
    QRect closeRect(int index) const;
    int hoveredIndex() const { return hovered_; }
    int indexAt(QPoint canvasPoint) const;

    void selectItemAt(int index);
    void closeButtonDidAction(int index);
    void reloadData();

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    friend class ZVSubtitleStylePresetCanvas;
    void paintCells(QPainter& p);
    QImage picture(const ZVSubtitleStylePresetModel& preset);
    int columns() const;

    QScrollArea* scrollView_;
    QWidget* canvas_;
    QList<ZVSubtitleStylePresetModelPtr> own_; // until an owner hands in its list
    QList<ZVSubtitleStylePresetModelPtr>* presets_ = &own_;
    QHash<QString, QImage> pictures_; // read once per path, not on every paint
    int hovered_ = -1;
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
    QScrollArea* settingScrollView() const { return settingScrollView_; }
    QPushButton* saveButton() const { return saveButton_; }
    QPushButton* applyAllButton() const { return applyAllButton_; }
    // The presets shown; the grid deletes from this same list.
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
    QScrollArea* settingScrollView_;
    ZVSubtitleStyleSettingView* settingView_;
    QPushButton* saveButton_;
    QPushButton* applyAllButton_;
    QList<ZVSubtitleStylePresetModelPtr> dataSourceArray_;
    ZVSubtitleStyleViewDelegate* delegate_ = nullptr;
    NameAsker nameAsker_;
};
