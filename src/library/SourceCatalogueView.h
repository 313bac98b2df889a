#pragma once

#include "library/BaseMenuView.h"
#include "library/SourceMaterialItem.h"
#include "library/SourceToolView.h"
#include "platform/Json.h"

#include <QHash>
#include <QMap>
#include <QStringList>
#include <QWidget>

#include <vector>

class SourceGridScrollView;
class ZVMultiSelectCollectionView;

// What the material and music catalogue panels share: a category strip whose first entry lists
// every loaded item, a grid of tiles over the shown records (the same record objects as the
// per-category lists, so a selection mark is seen in both), a right-click menu, and titles that
// carry each category's item count.
class SourceCatalogueView : public QWidget,
                            public SourceToolViewDelegate,
                            public SourceMaterialItemDelegate,
                            public BaseMenuViewDelegate {
    Q_OBJECT
public:
    // Caches a catalogue reply under `folder`, writing only when it differs from the cached one
    // (reading it back costs less than a write on the main thread).
    static void storeCatalogueReply(const QString& folder, const zv::json::Json& reply, const QString& fileName);
    explicit SourceCatalogueView(QWidget* parent = nullptr);
    ~SourceCatalogueView() override;

    quint64 materialType() const { return materialType_; }
    SourceToolView* toolView() const { return toolView_; }
    SourceGridScrollView* scrollView() const { return scrollView_; }
    ZVMultiSelectCollectionView* collectionView() const;
    BaseMenuView* menuView() const { return menuView_; }
    qint64 categorIndex() const { return categorIndex_; }
    const QStringList& toolNameArray() const { return toolNameArray_; }
    const QStringList& allItemDicKeyArray() const { return allItemDicKeyArray_; }
    const std::vector<MaterialItemModelPtr>& dataSourceArray() const { return dataSourceArray_; }
    const QHash<QString, std::vector<MaterialItemModelPtr>>& allMaterialItemDic() const { return allMaterialItemDic_; }
    const QMap<QString, QString>& updateTimeDic() const { return updateTimeDic_; }
    // Every loaded record, in category order (what the first strip entry lists).
    std::vector<MaterialItemModelPtr> allLoadedItems() const;

    // SourceToolViewDelegate
    void sourceToolView(SourceToolView* view, qint64 selectedAtIndex) override;
    void sourceToolViewRefreshFrame(SourceToolView* view, const QRect& frame) override;

    // Posts "sourceItemAdd" for the record: the timeline kind for the option (0 main track,
    // 1 picture-in-picture), the Chinese alias as the name when there is one.
    void postItemAddNotification(const MaterialItemModelPtr& record, int optType);

protected:
    // The strip title of category i in the current language (no count).
    virtual QString categoryTitle(qint64 index) const = 0;
    // Whether choosing the entry already shown does nothing.
    virtual bool ignoresSameCategory() const { return true; }
    // Fills a tile's record before the tile shows it.
    virtual void prepareRecord(MaterialItemModel& record) const {}
    // Rebuilds the titles in the current language, keeping the counts.
    void relabel();
    void changeLanguage();
    // Title i with its count suffix.
    void setTitleCount(qint64 index, size_t count);
    // Marks the record at `index` of the shown list (none: -1) and unmarks every other one.
    void selectOnly(qint64 index);
    void resizeEvent(QResizeEvent* event) override;
    virtual void layoutPanel();
    // Places the grid from `top` to the panel's bottom.
    void placeGrid(int top);
    void reloadGrid();
    void showCategoryList(qint64 index);
    void postPreview(const QString& name, const QString& path);
    // Keeps a category's update time and writes the times of the catalogue in `folder`; an
    // unchanged time writes nothing (every category passes here each time the panel is built).
    void storeUpdateTime(const QString& folder, const QString& id, const QString& time);

    quint64 materialType_ = 0;
    SourceToolView* toolView_ = nullptr;
    SourceGridScrollView* scrollView_ = nullptr;
    BaseMenuView* menuView_ = nullptr;
    qint64 categorIndex_ = -1;
    QStringList toolNameArray_;
    QStringList allItemDicKeyArray_;
    QHash<QString, std::vector<MaterialItemModelPtr>> allMaterialItemDic_;
    QMap<QString, QString> updateTimeDic_;
    std::vector<MaterialItemModelPtr> dataSourceArray_;
};

// "title(count)".
QString titleWithCount(const QString& title, size_t count);
// The part of a title from its first "(" on ("" without one).
QString countSuffixOf(const QString& title);
// The alias of the interface language, else the name, else "-".
QString localizedCatalogueName(const std::shared_ptr<MaterialAliasModel>& alias, const QString& name);
