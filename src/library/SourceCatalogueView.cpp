/*
 * Drives the category strip, tile grid and right-click menu that the catalogue panels have in
 * common. A choice on the strip reaches showCategoryList, which copies that category's records, or
 * those of all categories for the first entry, into the shown list and reloads the grid. Titles,
 * keys and strip positions share one index, so the title and key lists must stay in the same
 * order. Records are shared pointers, so a selection mark set through the shown list also shows in
 * the category lists. Update times and replies are written to the cache only when they changed.
 */
#include "library/SourceCatalogueView.h"

#include "data/ZVFileManager.h"
#include "data/ZVLanguageManager.h"
#include "library/ZVMultiSelectCollectionView.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"

QString titleWithCount(const QString& title, size_t count) {
    return QStringLiteral("%1(%2)").arg(title).arg(count);
}

QString countSuffixOf(const QString& title) {
    const qsizetype i = title.indexOf(QLatin1Char('('));
    return i < 0 ? QString() : title.mid(i);
}

// An alias that lacks text in the interface language falls through to the name; the other
// language's text is not tried.
QString localizedCatalogueName(const std::shared_ptr<MaterialAliasModel>& alias, const QString& name) {
    if (alias) {
        const QString a = ZVLanguageManager::isEnglishLanguage() ? alias->en_US : alias->zh_CN;
        if (!a.isEmpty()) {
            return a;
        }
    }
    return name.isEmpty() ? QStringLiteral("-") : name;
}

SourceCatalogueView::SourceCatalogueView(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0x19, 0x19, 0x19));
    setPalette(p);
    toolView_ = new SourceToolView(this);
    // The width is clamped because a panel narrower than the two 15-pixel margins would otherwise
    // give a negative size.
    toolView_->setGeometry(15, 15, std::max(0, width() - 30), SourceToolView::kRowHeight);
    toolView_->setDelegate(this);
    scrollView_ = new SourceGridScrollView(this);
    scrollView_->setGeometry(0, 40, width(), std::max(0, height() - 40));
    // Both callbacks read dataSourceArray_ at the time the grid asks, so a change of that list has
    // to be followed by reloadGrid or the tiles go on showing the old records.
    collectionView()->setDataSource([this] { return static_cast<int>(dataSourceArray_.size()); },
                                    [this](SourceMaterialItem* tile, int i) {
                                        const MaterialItemModelPtr& record = dataSourceArray_[static_cast<size_t>(i)];
                                        // Must precede setItemModel, so that the tile receives a
                                        // record already filled in by the derived panel.
                                        prepareRecord(*record);
                                        tile->setItemModel(record);
                                        tile->setIsSelected(record->isSelected);
                                        tile->setViewTag(i);
                                        tile->setDelegate(this);
                                    });
    menuView_ = new BaseMenuView(QStringLiteral("menu"), RightMenuOnline, QString(), {}, this);
    menuView_->setMDelegate(this);
    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { changeLanguage(); });
}

SourceCatalogueView::~SourceCatalogueView() = default;

ZVMultiSelectCollectionView* SourceCatalogueView::collectionView() const {
    return scrollView_->collectionView();
}

std::vector<MaterialItemModelPtr> SourceCatalogueView::allLoadedItems() const {
    std::vector<MaterialItemModelPtr> all;
    // Walks the key list rather than the hash, whose iteration order is undefined. A key without a
    // loaded list is skipped.
    for (const QString& key : allItemDicKeyArray_) {
        const auto it = allMaterialItemDic_.constFind(key);
        if (it != allMaterialItemDic_.constEnd()) {
            all.insert(all.end(), it->begin(), it->end());
        }
    }
    return all;
}

// Builds the title afresh from categoryTitle, so an old count is replaced rather than followed by
// a second one. An index outside the title list is ignored. The strip is not told: the caller
// still has to hand it the new titles.
void SourceCatalogueView::setTitleCount(qint64 index, size_t count) {
    if (index < 0 || index >= toolNameArray_.size()) {
        return;
    }
    toolNameArray_[index] = titleWithCount(categoryTitle(index), count);
}

void SourceCatalogueView::sourceToolView(SourceToolView*, qint64 index) {
    // Guards choices made on the strip only. Code that calls showCategoryList directly rebuilds
    // the list even for the category already shown.
    if (ignoresSameCategory() && index == categorIndex_) {
        return;
    }
    showCategoryList(index);
}

// An index above 0 shows that category, and one whose key or list is not there yet gives an empty
// grid. Index 0 or below gathers all loaded records and refreshes the first title's count, since
// more categories may have loaded since it was last written.
void SourceCatalogueView::showCategoryList(qint64 index) {
    categorIndex_ = index;
    if (index > 0) {
        dataSourceArray_.clear();
        if (index < allItemDicKeyArray_.size()) {
            dataSourceArray_ = allMaterialItemDic_.value(allItemDicKeyArray_[index]);
        }
    } else {
        dataSourceArray_ = allLoadedItems();
        if (!toolNameArray_.isEmpty()) {
            toolNameArray_[0] = titleWithCount(localizedString(QStringLiteral("ToolAllName")), dataSourceArray_.size());
            toolView_->setDataSource(toolNameArray_);
        }
    }
    reloadGrid();
}

void SourceCatalogueView::sourceToolViewRefreshFrame(SourceToolView*, const QRect& frame) {
    // Leaves a 10-pixel gap under the strip: at y 15 with height 60 the grid starts at 85. With
    // the strip hidden it starts at 10.
    placeGrid(toolView_->isHidden() ? 10 : frame.y() + frame.height() + 10);
}

void SourceCatalogueView::placeGrid(int top) {
    scrollView_->setGeometry(0, top, width(), std::max(0, height() - top));
}

void SourceCatalogueView::reloadGrid() {
    collectionView()->reloadData();
}

void SourceCatalogueView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutPanel();
}

void SourceCatalogueView::layoutPanel() {
    toolView_->setFrame(QRect(15, 15, std::max(0, width() - 30), toolView_->height()));
    // QRect::bottom() is y + height - 1, so the added 1 makes this the same position that
    // sourceToolViewRefreshFrame computes.
    placeGrid(toolView_->isHidden() ? 10 : toolView_->geometry().bottom() + 1 + 10);
}

// Collects the positions whose mark really changes and reloads just those tiles. An index of -1
// equals no position, so it clears the whole selection.
void SourceCatalogueView::selectOnly(qint64 index) {
    QList<qint64> changed;
    for (size_t i = 0; i < dataSourceArray_.size(); ++i) {
        const bool want = static_cast<qint64>(i) == index;
        if (dataSourceArray_[i]->isSelected != want) {
            dataSourceArray_[i]->isSelected = want;
            changed.push_back(static_cast<qint64>(i));
        }
    }
    collectionView()->reloadItems(changed);
}

void SourceCatalogueView::relabel() {
    for (qint64 i = 0; i < toolNameArray_.size(); ++i) {
        // The count is carried over from the old title: "Music(12)" keeps "(12)" behind the newly
        // translated name.
        toolNameArray_[i] = categoryTitle(i) + countSuffixOf(toolNameArray_[i]);
    }
    toolView_->setDataSource(toolNameArray_);
    reloadGrid();
}

// Before any titles exist there is nothing to translate. The first title is rewritten after
// relabel, which would otherwise leave its old count, and so the strip is given the list a second
// time.
void SourceCatalogueView::changeLanguage() {
    if (toolNameArray_.isEmpty()) {
        return;
    }
    relabel();
    // The first entry counts every loaded item, whatever category is shown now.
    toolNameArray_[0] = titleWithCount(localizedString(QStringLiteral("ToolAllName")), allLoadedItems().size());
    toolView_->setDataSource(toolNameArray_);
}

void SourceCatalogueView::postPreview(const QString& name, const QString& path) {
    zv::NotificationCenter::defaultCenter().postNotification(name, nullptr,
                                                             {{zv::NotificationKey::filePath, path}});
}

// The track type is derived from the record's material type and optType, and the record itself
// travels along as a shared pointer, so receivers see the same object the tile shows. A null
// record posts nothing.
void SourceCatalogueView::postItemAddNotification(const MaterialItemModelPtr& record, int optType) {
    if (!record) {
        return;
    }
    const QString zh = record->alias_list ? record->alias_list->zh_CN : QString();
    QVariantMap info;
    info.insert(zv::NotificationKey::trackMaterialType,
                QVariant::fromValue<qulonglong>(record->switchMaterialTypeToTrackType(record->materialType, optType)));
    info.insert(zv::NotificationKey::materialItemName, zh.isEmpty() ? record->name : zh);
    info.insert(zv::NotificationKey::materialItem, QVariant::fromValue(record));
    zv::NotificationCenter::defaultCenter().postNotification(zv::Notification::sourceItemAdd, nullptr, info);
}

void SourceCatalogueView::storeUpdateTime(const QString& folder, const QString& id, const QString& time) {
    if (const auto known = updateTimeDic_.constFind(id); known != updateTimeDic_.constEnd() && *known == time) {
        return;
    }
    updateTimeDic_.insert(id, time);
    // The file is written whole from all times known so far, not just the one that changed, so the
    // other categories' entries survive the write.
    zv::json::Json all = zv::json::Json::object();
    for (auto it = updateTimeDic_.constBegin(); it != updateTimeDic_.constEnd(); ++it) {
        all[it.key().toStdString()] = it.value().toStdString();
    }
    ZVFileManager::sharedManager().saveCategoryUpdateTime(folder, all);
}

void SourceCatalogueView::storeCatalogueReply(const QString& folder, const zv::json::Json& reply,
                                              const QString& fileName) {
    const ZVFileManager& files = ZVFileManager::sharedManager();
    if (files.readCategoryItems(folder, fileName) != reply) {
        files.saveMaterialCategory(folder, reply, fileName);
    }
}
