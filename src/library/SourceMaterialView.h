#pragma once

#include "library/MaterialCategoryModel.h"
#include "library/SourceCatalogueView.h"

#include <vector>

class ZVButton;

// The library panel of one built-in catalogue (openings, backdrops, text heads and ends, texts,
// effects, transitions, filters, overlays, stickers). The catalogue is read the first time the
// panel is given its type, and every list is copied to the downloaded-material cache; a category
// whose update time still matches the cache is read from there.
class SourceMaterialView : public SourceCatalogueView {
    Q_OBJECT
public:
    explicit SourceMaterialView(QWidget* parent = nullptr);
    SourceMaterialView(quint64 type, QWidget* parent);

    // Lays the panel out for the type and loads the catalogue the first time.
    void setMaterialType(quint64 type);
    const std::vector<MaterialCategoryModel>& materialCategoryArray() const { return materialCategoryArray_; }
    ZVButton* specialButton() const { return specialButton_; }
    void specialButtonAction();

    void sourceToolViewLastItemFrame(SourceToolView* view, const QRect& frame) override;
    void sourceMaterialItemCilcked(SourceMaterialItem* item) override;
    void sourceMaterialItemRightClicked(SourceMaterialItem* item, QMouseEvent* event) override;
    using SourceCatalogueView::menuView;
    void menuView(BaseMenuView* menu, int clickedWithType) override;

protected:
    QString categoryTitle(qint64 index) const override;
    void prepareRecord(MaterialItemModel& record) const override;
    void layoutPanel() override;

private:
    bool hidesStrip() const;
    bool showsPreview() const;
    bool hasSpecialButton() const;
    void readCategoryUpdateTime();
    void loadCatalogue();
    void loadItems(qint64 index);
    void analyseItems(qint64 index, const zv::json::Json& reply);
    void saveCategoryUpdateTime(const QString& id, const QString& time);
    QString folder() const;

    std::vector<MaterialCategoryModel> materialCategoryArray_;
    ZVButton* specialButton_ = nullptr;
    QRect lastTabFrame_;
};
