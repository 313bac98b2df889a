#pragma once

#include "editing/ZVEditPage.h"
#include "kit/RDTextField.h"
#include "kit/VideoSlider.h"
#include "library/MaterialCategoryModel.h"
#include "library/SourceMaterialItem.h"
#include "library/SourceToolView.h"

#include <QHash>
#include <QMap>
#include <QPixmap>

#include <vector>

class QScrollArea;
class ZVEditVideoDynamicItem;
class ZVLabel;

class ZVEditVideoDynamicItemDelegate {
public:
    virtual ~ZVEditVideoDynamicItemDelegate() = default;
    virtual void dynamicItemDoubleClicked(ZVEditVideoDynamicItem* item) {}
};

// A cell of the animation grid: the entry's thumbnail and name, a badge while its package is
// missing (a press downloads it) and a blue border while chosen or under the pointer. A double
// click on a present entry chooses it.
class ZVEditVideoDynamicItem : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 110;
    static constexpr int kHeight = 114;

    explicit ZVEditVideoDynamicItem(QWidget* parent = nullptr);

    const MaterialItemModelPtr& itemModel() const { return itemModel_; }
    void setItemModel(const MaterialItemModelPtr& item);
    qint64 viewTag() const { return viewTag_; }
    void setViewTag(qint64 tag) { viewTag_ = tag; }
    bool isSelected() const { return isSelected_; }
    void setIsSelected(bool selected);
    bool isDowned() const { return isDowned_; }
    bool isHovered() const { return hovered_; }
    QString name() const { return name_; }
    void setMDelegate(ZVEditVideoDynamicItemDelegate* d) { mDelegate_ = d; }
    // Fetches a missing package into the material cache; the entry becomes usable when a file of
    // it is found there.
    void downPackage(const MaterialItemModelPtr& item);

    // The entry's animation file: the bundle's, else the material cache's; "" when neither has one.
    static QString animationFileOf(const MaterialItemModel& item);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void refreshName();

    MaterialItemModelPtr itemModel_;
    QPixmap materialImage_;
    QString name_;
    qint64 viewTag_ = 0;
    bool isSelected_ = false;
    bool isDowned_ = false;
    bool hovered_ = false;
    ZVEditVideoDynamicItemDelegate* mDelegate_ = nullptr;
};

// The clip animation page: one entrance, exit or whole-clip animation from the built-in catalogue
// and its length. A double click on an entry applies it to the clip and plays the preview from
// where the animation starts; the length row applies the animation in use with the new length.
class ZVEditVideoDynamicView : public ZVEditPage,
                               public SourceToolViewDelegate,
                               public ZVEditVideoDynamicItemDelegate,
                               public ProgressSliderDelegate,
                               public RDTextFieldDelegate {
    Q_OBJECT
public:
    enum class Kind { Entrance, Exit, WholeClip };
    static constexpr const char* kCatalogueType = "mediaAnimate";

    explicit ZVEditVideoDynamicView(QWidget* parent = nullptr);
    ~ZVEditVideoDynamicView() override;

    void setMaterialModel(const ZVTrackMaterialModelPtr& model, ZVTrackMaterialView* cell) override;
    void setMedia(const VEMediaPtr& media, const VEMediaPtr& originMedia) override;
    void resetParameters() override;
    void cancelParameters(const ZVTrackMaterialModelPtr& model, const VEMediaPtr& originMedia,
                          const VEAudioPtr& originAudio) override;

    void sourceToolView(SourceToolView* view, qint64 selectedAtIndex) override;
    void sourceToolViewRefreshFrame(SourceToolView* view, const QRect& frame) override;
    void dynamicItemDoubleClicked(ZVEditVideoDynamicItem* item) override;
    void actionMouseDownForProgressSliderBlock(QMouseEvent* event, VideoSlider* slider, float progress) override;
    void actionProgressForProgressSliderBlock(QMouseEvent* event, VideoSlider* slider, float progress) override;
    void actionMouseUpForProgressSliderBlock(QMouseEvent* event, VideoSlider* slider, float progress) override;
    void actionMouseDownForTextFieldBlock(RDTextField* field) override;
    void actionMouseUpForTextFieldBlock(RDTextField* field) override;

    // The catalogue: reads the cached update times, then the categories and their entries.
    void requestMaterialCategory();
    // A category's kind, by its name against the texts of "Grouping" and "OutTransition".
    static Kind kindOfCategoryName(const QString& name);

    const std::vector<MaterialCategoryModel>& materialCategoryArray() const { return materialCategoryArray_; }
    const QStringList& toolNameArray() const { return toolNameArray_; }
    std::vector<MaterialItemModelPtr> itemsOfCategory(const QString& id) const { return allMaterialItemDic_.value(id); }
    const std::vector<MaterialItemModelPtr>& dataSourceArray() const { return dataSourceArray_; }
    const std::vector<ZVEditVideoDynamicItem*>& items() const { return items_; }
    qint64 categorIndex() const { return categorIndex_; }
    qint64 currentItemIndex() const { return currentItemIndex_; }
    double currentDuration() const { return currentDuration_; }
    double maxDuration() const { return maxDuration_; }
    bool durationEnabled() const { return durationEnabled_; }
    SourceToolView* toolView() const { return toolView_; }
    VideoSlider* durationSlider() const { return durationSlider_; }
    RDTextField* durationTextField() const { return durationTextField_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void readCategoryUpdateTime();
    void analysisMaterialCategory(const zv::json::Json& reply);
    void requestMaterialItems(qint64 index);
    void analysisMaterialItems(const zv::json::Json& reply, qint64 index);
    void saveCategoryUpdateTime(const MaterialCategoryModel& category);
    void refreshCollectionView(qint64 index);
    void layoutGrid();
    void layoutPage();
    void refreshDurationView();
    void setDurationViewEnable(bool enabled);
    void showDuration();
    Kind shownKind() const;
    // Writes the entry (none: no animation) into the clip and the engine, and shows it playing.
    void setMediaAnimation(const MaterialItemModelPtr& entry, Kind kind);
    // Applies the clip's animation with the length shown, found by its file in the catalogue
    // (the shown category first): the grid may show another category than the one it is from.
    void applyCurrentAnimation();
    void postEditDynamicClicked(double seekTime, bool isNeedPlay);
    void changeLanguage();

    ZVTrackMaterialModelPtr materialModel_;
    VEMediaPtr media_;

    SourceToolView* toolView_ = nullptr;
    QScrollArea* scrollView_ = nullptr;
    QWidget* collectionView_ = nullptr;
    ZVLabel* durationTitleLabel_ = nullptr;
    ZVLabel* durationUnitLabel_ = nullptr;
    VideoSlider* durationSlider_ = nullptr;
    RDTextField* durationTextField_ = nullptr;
    std::vector<ZVEditVideoDynamicItem*> items_;

    qint64 categorIndex_ = -1;
    std::vector<MaterialCategoryModel> materialCategoryArray_;
    QStringList toolNameArray_;
    QHash<QString, std::vector<MaterialItemModelPtr>> allMaterialItemDic_;
    QMap<QString, QString> updateTimeDic_;
    std::vector<MaterialItemModelPtr> dataSourceArray_;
    qint64 currentItemIndex_ = 0;
    double currentDuration_ = 1.0;
    double maxDuration_ = 5.0;
    bool durationEnabled_ = false;
};
