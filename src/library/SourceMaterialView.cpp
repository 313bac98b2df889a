/*
 * Fills a library panel with the catalogue of one material kind and places its tab strip, extra
 * button and item grid. Setting the kind starts the whole chain: layout, saved update times,
 * catalogue request, then the category lists, each taken from disk or requested and stored under
 * its category id. The category array, the key array and the tab names share one index, so they
 * must be rebuilt together. Clicks, menu choices and the extra button lead to previews, add
 * requests or notifications, chosen by the current kind.
 */
#include "library/SourceMaterialView.h"

#include "data/ZVFileManager.h"
#include "data/ZVLanguageManager.h"
#include "kit/ZVButton.h"
#include "kit/ZVModal.h"
#include "kit/ZVTextMeasure.h"
#include "library/LocalMaterialsManager.h"
#include "library/SourceMaterialEnum.h"
#include "library/ZVMultiSelectCollectionView.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"

#include <QMouseEvent>

namespace {
const QString kVersion = QStringLiteral("2.14.0.0");
const QString kCategoryFile = QStringLiteral("category.json");
// Both the save and the read of a category's list go through this name, for example
// SaveList_12.json for id 12; a change here orphans the lists already on disk.
QString saveListName(const QString& id) {
    return QStringLiteral("SaveList_%1.json").arg(id);
}
} // namespace

SourceMaterialView::SourceMaterialView(QWidget* parent) : SourceCatalogueView(parent) {
    static const ZVModal::ButtonLook kLook{Qt::white, QColor(0x42, 0x42, 0x42), QColor(0x87, 0xBD, 0xFF),
                                           QColor(0x62, 0xA8, 0xFF), QColor(0x62, 0xA8, 0xFF), 14};
    specialButton_ = ZVModal::makeButton(this, QString(), kLook, 13);
    specialButton_->setGeometry(15, 14, 140, 28);
    connect(specialButton_, &QAbstractButton::clicked, this, [this] { specialButtonAction(); });
    // Stays hidden until setMaterialType finds a kind that uses it.
    specialButton_->hide();
}

// The delegated constructor completes first, so the special button exists by the time
// setMaterialType hides, titles or shows it.
SourceMaterialView::SourceMaterialView(quint64 type, QWidget* parent) : SourceMaterialView(parent) {
    setMaterialType(type);
}

QString SourceMaterialView::folder() const {
    return SourceMaterialEnum::stringFromType(materialType_);
}

bool SourceMaterialView::hidesStrip() const {
    return materialType_ == LibraryMaterialBackdrop || materialType_ == LibraryMaterialTextHead ||
           materialType_ == LibraryMaterialTextEnd;
}

bool SourceMaterialView::showsPreview() const {
    return materialType_ == LibraryMaterialOpening || materialType_ == LibraryMaterialBackdrop ||
           materialType_ == LibraryMaterialSticker;
}

bool SourceMaterialView::hasSpecialButton() const {
    return materialType_ == LibraryMaterialText || materialType_ == LibraryMaterialTransition;
}

void SourceMaterialView::layoutPanel() {
    // Without a strip there is no tab frame to measure, so the grid starts at a fixed 10 and the
    // button placement is skipped.
    if (hidesStrip()) {
        toolView_->hide();
        placeGrid(10);
        return;
    }
    toolView_->show();
    // The strip keeps 15 on each side; the lower bound of 0 stops a panel narrower than 30 from
    // giving it a negative width.
    toolView_->setFrame(QRect(15, 15, std::max(0, width() - 30), toolView_->height()));
    if (materialType_ == LibraryMaterialLocal) {
        return;
    }
    // Replays the last reported tab frame, because a new panel width can change whether the
    // special button still fits beside the tabs.
    sourceToolViewLastItemFrame(toolView_, lastTabFrame_);
}

void SourceMaterialView::setMaterialType(quint64 type) {
    // Must be stored before layoutPanel, which reads it to choose the arrangement.
    materialType_ = type;
    layoutPanel();
    // A panel that already holds categories is only laid out again. After a failed catalogue
    // request the array is still empty, so the next call tries once more.
    if (type == LibraryMaterialMusic || type == LibraryMaterialSoundEffect || !materialCategoryArray_.empty()) {
        return;
    }
    specialButton_->hide();
    if (type == LibraryMaterialText) {
        specialButton_->setTitleKey(QStringLiteral("InsertNewSubtitle"));
        specialButton_->show();
    } else if (type == LibraryMaterialTransition) {
        specialButton_->setTitleKey(QStringLiteral("RandmTransition"));
        specialButton_->show();
    }
    // The saved times have to be in place before loadCatalogue, since loadItems compares against
    // them to choose between disk and request.
    readCategoryUpdateTime();
    loadCatalogue();
}

void SourceMaterialView::readCategoryUpdateTime() {
    updateTimeDic_.clear();
    const zv::json::Json saved = ZVFileManager::sharedManager().readCategoryUpdateTime(folder());
    for (auto it = saved.begin(); it != saved.end(); ++it) {
        // An entry that is not a string is skipped, so its category counts as never saved and its
        // list is requested.
        if (it.value().is_string()) {
            updateTimeDic_.insert(QString::fromStdString(it.key()), zv::json::toQString(it.value()));
        }
    }
}

void SourceMaterialView::saveCategoryUpdateTime(const QString& id, const QString& time) {
    storeUpdateTime(folder(), id, time);
}

void SourceMaterialView::loadCatalogue() {
    const QString f = folder();
    std::optional<zv::json::Json> reply;
    // The callback writes to a local variable by reference, so it has to run before the request
    // returns; the same holds for the request in loadItems.
    LocalMaterialsManager::backImgAndOpeningContentRequest({{QStringLiteral("type"), f}, {QStringLiteral("version"), kVersion}},
                                                           [&reply](const std::optional<zv::json::Json>& r) { reply = r; });
    if (!reply) {
        return;
    }
    storeCatalogueReply(f, *reply, kCategoryFile);
    std::vector<MaterialCategoryModel> categories = MaterialCategoryModel::categoriesOfCatalogue(*reply);
    // The head and end kinds each keep a single category id, 41 or 42. An id that is not a number
    // converts to 0 and is dropped too. Filtering comes before the array is stored, so every later
    // index refers to the filtered list, while the reply saved above stays complete.
    if (materialType_ == LibraryMaterialTextHead || materialType_ == LibraryMaterialTextEnd) {
        const int keep = materialType_ == LibraryMaterialTextHead ? 41 : 42;
        std::erase_if(categories, [keep](const MaterialCategoryModel& c) { return c.materialId.toInt() != keep; });
    }
    materialCategoryArray_ = std::move(categories);
    if (materialCategoryArray_.empty()) {
        return;
    }
    allItemDicKeyArray_.clear();
    toolNameArray_.clear();
    for (qint64 i = 0; i < static_cast<qint64>(materialCategoryArray_.size()); ++i) {
        allItemDicKeyArray_.push_back(materialCategoryArray_[static_cast<size_t>(i)].materialId);
        toolNameArray_.push_back(categoryTitle(i));
    }
    toolView_->setDataSource(toolNameArray_);
    // The "all" category at index 0 has no list of its own when there are others.
    for (qint64 i = materialCategoryArray_.size() > 1 ? 1 : 0; i < static_cast<qint64>(materialCategoryArray_.size());
         ++i) {
        loadItems(i);
    }
    // Shown once every category had its turn, also when the last one could not be read.
    sourceToolView(toolView_, 0);
}

void SourceMaterialView::loadItems(qint64 index) {
    const MaterialCategoryModel& c = materialCategoryArray_[static_cast<size_t>(index)];
    const QString f = folder();
    const auto saved = updateTimeDic_.constFind(c.materialId);
    // An unchanged update time means the list on disk is still current, so no request is made; a
    // missing or different time leads to one.
    if (saved != updateTimeDic_.constEnd() && *saved == c.update_time) {
        analyseItems(index, ZVFileManager::sharedManager().readCategoryItems(f, saveListName(c.materialId)));
        return;
    }
    LocalMaterialsManager::Request request{{QStringLiteral("type"), f}, {QStringLiteral("version"), kVersion}};
    if (!c.materialId.isEmpty()) {
        request.insert(QStringLiteral("category_id"), c.materialId);
    }
    std::optional<zv::json::Json> reply;
    LocalMaterialsManager::backImgAndOpeningMaterialRequest(request,
                                                            [&reply](const std::optional<zv::json::Json>& r) { reply = r; });
    if (!reply) {
        analyseItems(index, zv::json::Json::object()); // no list: an empty tab counting 0
        return;
    }
    ZVFileManager::sharedManager().saveMaterialCategory(f, *reply, saveListName(c.materialId));
    analyseItems(index, *reply);
}

void SourceMaterialView::analyseItems(qint64 index, const zv::json::Json& reply) {
    const MaterialCategoryModel& c = materialCategoryArray_[static_cast<size_t>(index)];
    saveCategoryUpdateTime(c.materialId, c.update_time);
    std::vector<MaterialItemModel> parsed = MaterialItemModel::itemsOfCatalogue(reply);
    std::vector<MaterialItemModelPtr> kept;
    const QString toolName = categoryTitle(index);
    for (MaterialItemModel& item : parsed) {
        // A kind can only come from the list itself; such an item is shown only with a thumbnail.
        if (item.file_thumb.isEmpty() && item.materialType != 0) {
            continue;
        }
        // The item carries the title of its tab here, whereas prepareRecord puts the folder name
        // into categoryName.
        item.toolName = toolName;
        kept.push_back(std::make_shared<MaterialItemModel>(std::move(item)));
    }
    // Counted before the move below, which leaves the vector without its items.
    const size_t count = kept.size();
    allMaterialItemDic_.insert(c.materialId, std::move(kept));
    setTitleCount(index, count);
    toolView_->setDataSource(toolNameArray_);
}

QString SourceMaterialView::categoryTitle(qint64 index) const {
    // Index 0 still gets the "all" title when no category is loaded; any other index out of range
    // gives a dash.
    if (index < 0 || index >= static_cast<qint64>(materialCategoryArray_.size())) {
        return index == 0 ? localizedString(QStringLiteral("ToolAllName")) : QStringLiteral("-");
    }
    const MaterialCategoryModel& c = materialCategoryArray_[static_cast<size_t>(index)];
    if (c.pid == 0) {
        return localizedString(QStringLiteral("ToolAllName"));
    }
    return localizedCatalogueName(c.alias_list, c.name);
}

void SourceMaterialView::prepareRecord(MaterialItemModel& r) const {
    r.categoryName = folder();
    r.setMaterialType(static_cast<int>(materialType_));
}

void SourceMaterialView::sourceToolViewLastItemFrame(SourceToolView*, const QRect& frame) {
    lastTabFrame_ = frame;
    // isHidden reports only an explicit hide, so the strip counts even before the panel itself is
    // on screen. QRect's bottom is y + height - 1, hence the + 1: a strip at y 15 with height 30
    // puts the grid at 55.
    int top = toolView_->isHidden() ? 10 : toolView_->geometry().bottom() + 1 + 10;
    if (hasSpecialButton()) {
        const QRect strip = toolView_->geometry();
        // The tab frame is relative to the strip, so the strip's own x is added to get panel
        // coordinates.
        const int r = strip.x() + frame.x() + frame.width();
        // The button needs a gap of 15 on both sides. With the last tab ending at 275 and a button
        // 140 wide, a panel of 446 keeps it beside the tabs, while 445 moves it below the strip
        // and pushes the grid under it.
        if (width() - 15 > specialButton_->width() + r + 15) {
            specialButton_->move(r + 15, strip.y() + frame.y() + 1);
        } else {
            specialButton_->move(15, strip.bottom() + 1 + 5);
            top = specialButton_->geometry().bottom() + 1 + 15;
        }
    }
    placeGrid(top);
}

void SourceMaterialView::sourceMaterialItemCilcked(SourceMaterialItem* item) {
    // This is a range test on the enum, so it depends on the order of the kinds: a kind inserted
    // between these two would also stop reacting to clicks.
    if (materialType_ >= LibraryMaterialText && materialType_ <= LibraryMaterialOverlay) {
        return;
    }
    if (showsPreview()) {
        postPreview(zv::Notification::sourceAddToPreview, item->itemModel()->materialItemPath);
    }
    item->setIsSelected(true);
    selectOnly(item->viewTag());
}

void SourceMaterialView::sourceMaterialItemRightClicked(SourceMaterialItem* item, QMouseEvent* event) {
    const QString path = item->itemModel()->materialItemPath;
    if (showsPreview()) {
        postPreview(zv::Notification::sourceAddToPreview, path);
    }
    selectOnly(-1);
    menuView_->updateMenuType(showsPreview() ? RightMenuOnline : RightMenuNone, path, {});
    // The menu carries the item and its record because popup returns at once; the choice arrives
    // later in menuView, which reads them from the menu.
    menuView_->itemModel = item->itemModel();
    menuView_->materialModel = item->materialModel();
    // The kinds without a preview ask for RightMenuNone, and a menu left without actions is not
    // opened; neither is one without an event, which supplies the position.
    if (event && !menuView_->actions().isEmpty()) {
        menuView_->popup(event->globalPosition().toPoint());
    }
}

void SourceMaterialView::menuView(BaseMenuView* menu, int code) {
    switch (code) {
    // The second argument tells the two add commands apart: 0 for main, 1 for picture-in-picture.
    case RightMenuClickMain: postItemAddNotification(menu->itemModel, 0); break;
    case RightMenuClickPIP: postItemAddNotification(menu->itemModel, 1); break;
    case RightMenuClickPreview: postPreview(zv::Notification::sourcePreview, menu->resourceFile()); break;
    default: break;
    }
}

// One button serves two kinds, so the kind at the moment of the click decides which notification
// goes out.
void SourceMaterialView::specialButtonAction() {
    if (materialType_ == LibraryMaterialText) {
        zv::NotificationCenter::defaultCenter().postNotification(zv::Notification::SourceInsertSubtitleNotification);
    } else if (materialType_ == LibraryMaterialTransition) {
        zv::NotificationCenter::defaultCenter().postNotification(zv::Notification::SourceRandomTransitionNotification);
    }
}
