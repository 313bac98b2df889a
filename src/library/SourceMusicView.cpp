/*
 * Loads an online catalogue one category at a time and hands the results to the strip and grid
 * inherited from the base class. setMaterialType starts the chain, start asks for the categories,
 * buildCategories fills the strip, and loadItems walks on from index 1, passing each cached or
 * fetched list to handleItems. The steps share musicCategoryArray_, updateTimeDic_ and loading_,
 * and an array index ties each reply to its category. A failed request ends the chain through
 * tellFailure. Clicks and menu choices leave the panel as notifications.
 */
#include "library/SourceMusicView.h"

#include "data/ZVFileManager.h"
#include "data/ZVLanguageManager.h"
#include "kit/ZVHintView.h"
#include "library/SourceMaterialEnum.h"
#include "library/ZVMultiSelectCollectionView.h"
#include "platform/Notifications.h"

#include <QMouseEvent>
#include <QPointer>

namespace {
const QString kCategoryFile = QStringLiteral("category.json");
QString saveListName(const QString& id) {
    return QStringLiteral("SaveList_%1.json").arg(id);
}
// Turns strings and whole numbers into text, so an id sent as 12 or as "12" gives the same key and
// update times can be compared as text. A missing key, null, a fraction or another kind of value
// gives an empty string.
QString textOf(const zv::json::Json& object, const char* key) {
    // Identifiers and times may come as numbers.
    const auto it = object.find(key);
    if (it == object.end()) {
        return {};
    }
    if (it->is_string()) {
        return zv::json::toQString(*it);
    }
    if (it->is_number_integer()) {
        return QString::number(it->get<qint64>());
    }
    return {};
}
std::shared_ptr<MaterialAliasModel> aliasOf(const zv::json::Json& object) {
    const zv::json::Json* a = zv::json::getObject(object, "alias_list");
    if (!a) {
        return nullptr;
    }
    return std::make_shared<MaterialAliasModel>(MaterialAliasModel::jsonMapper().fromJson(*a));
}
} // namespace

MusicCategoryModel MusicCategoryModel::fromJson(const zv::json::Json& o) {
    MusicCategoryModel c;
    c.musicId = textOf(o, "id");
    c.name = textOf(o, "name");
    c.icon = textOf(o, "icon");
    c.updatetime = textOf(o, "updatetime");
    c.alias_list = aliasOf(o);
    return c;
}

SourceMusicView::SourceMusicView(QWidget* parent) : SourceCatalogueView(parent) {
    // Until an item is right-clicked the menu has no file and no record.
    menuView_->updateMenuType(RightMenuOnline, QString(), {});
    requests_.classify = MainAPI::musicClassifyRequest;
    requests_.content = MainAPI::musicContentRequest;
}

QString SourceMusicView::folder() const {
    return SourceMaterialEnum::stringFromType(materialType_);
}

// loading_ keeps a second chain from starting while replies are pending, and a filled array keeps
// a loaded catalogue from being fetched again. Other types are only stored.
void SourceMusicView::setMaterialType(quint64 type) {
    materialType_ = type;
    if ((type == LibraryMaterialMusic || type == LibraryMaterialSoundEffect) && musicCategoryArray_.empty() && !loading_) {
        start();
    }
}

void SourceMusicView::start() {
    ZVFileManager& files = ZVFileManager::sharedManager();
    updateTimeDic_.clear();
    const zv::json::Json cached = files.readCategoryItems(folder(), kCategoryFile);
    // Leaving updateTimeDic_ empty in this case makes the time comparison in loadItems fail for
    // each category, so all their lists are fetched anew.
    const zv::json::Json* data = zv::json::getArray(cached, "data");
    // A development catalogue in the cache means every saved time is unreliable.
    const bool devCatalogue = data && !data->empty() && data->front().is_object() &&
                              zv::json::getString(data->front(), "icon").contains(QStringLiteral("video_clip_dev"));
    if (!devCatalogue) {
        const zv::json::Json saved = files.readCategoryUpdateTime(folder());
        for (auto it = saved.begin(); it != saved.end(); ++it) {
            if (it.value().is_string()) {
                updateTimeDic_.insert(QString::fromStdString(it.key()), zv::json::toQString(it.value()));
            }
        }
    }
    loading_ = true;
    // The reply may arrive after the panel is destroyed, so the callbacks hold a guarded pointer
    // and test it before touching any member.
    QPointer<SourceMusicView> self(this);
    requests_.classify(
        {{QStringLiteral("type"), folder()}},
        [self](const zv::json::Json& reply) {
            if (!self) {
                return;
            }
            storeCatalogueReply(self->folder(), MainAPI::withServerPaths(reply), kCategoryFile);
            self->buildCategories(reply);
        },
        [self](qint64 code, const QString& message) {
            if (self) {
                self->loading_ = false; // the next time the panel gets its type it tries again
                self->tellFailure(code, message);
            }
        });
}

// Slot 0 holds an empty record for the all-items entry, so server categories begin at 1. With two
// categories the array has three entries, loadItems handles 1 and 2, and the call with 3 ends the
// load.
void SourceMusicView::buildCategories(const zv::json::Json& reply) {
    musicCategoryArray_.assign(1, MusicCategoryModel{});
    if (const zv::json::Json* data = zv::json::getArray(reply, "data")) {
        for (const zv::json::Json& o : *data) {
            if (o.is_object()) {
                musicCategoryArray_.push_back(MusicCategoryModel::fromJson(o));
            }
        }
    }
    // These keys run parallel to musicCategoryArray_. The all-items record has no id of its own,
    // so "0" stands in its place.
    allItemDicKeyArray_ = {QStringLiteral("0")};
    toolNameArray_.clear();
    for (qint64 i = 0; i < static_cast<qint64>(musicCategoryArray_.size()); ++i) {
        if (i > 0) {
            allItemDicKeyArray_.push_back(musicCategoryArray_[static_cast<size_t>(i)].musicId);
        }
        toolNameArray_.push_back(categoryTitle(i));
    }
    toolView_->setDataSource(toolNameArray_);
    loadItems(1);
}

// Each step starts the next only when its own list is handled, so requests never overlap and
// categories are filled in order. Running past the last index is the normal end and clears
// loading_.
void SourceMusicView::loadItems(qint64 index) {
    if (index >= static_cast<qint64>(musicCategoryArray_.size())) {
        loading_ = false;
        return;
    }
    const MusicCategoryModel& c = musicCategoryArray_[static_cast<size_t>(index)];
    const auto saved = updateTimeDic_.constFind(c.musicId);
    // An equal time means the saved list is still current: category 7 is then read from
    // SaveList_7.json without a request. A category with no saved time, or a different one, is
    // fetched.
    if (saved != updateTimeDic_.constEnd() && *saved == c.updatetime) {
        handleItems(index, ZVFileManager::sharedManager().readCategoryItems(folder(), saveListName(c.musicId)));
        loadItems(index + 1);
        return;
    }
    QPointer<SourceMusicView> self(this);
    requests_.content(
        {{QStringLiteral("type"), folder()}, {QStringLiteral("category"), c.musicId}},
        [self, index](const zv::json::Json& reply) {
            if (!self) {
                return;
            }
            // Only the index travels with the request, so the id is looked up again here; the
            // reference c belongs to the call that sent it.
            const QString id = self->musicCategoryArray_[static_cast<size_t>(index)].musicId;
            ZVFileManager::sharedManager().saveMaterialCategory(self->folder(), MainAPI::withServerPaths(reply),
                                                                saveListName(id));
            self->handleItems(index, reply);
            self->loadItems(index + 1);
        },
        [self](qint64 code, const QString& message) {
            if (self) {
                self->loading_ = false; // the chain stops: later categories wait for the next load
                self->tellFailure(code, message);
            }
        });
}

// Takes fetched and cached lists alike. The update time is stored here, after a fetched list has
// been saved, so a failed request leaves the old time in place and the category is asked for again
// on a later load.
void SourceMusicView::handleItems(qint64 index, const zv::json::Json& reply) {
    const MusicCategoryModel& c = musicCategoryArray_[static_cast<size_t>(index)];
    storeUpdateTime(folder(), c.musicId, c.updatetime);
    std::vector<MaterialItemModelPtr> items;
    if (const zv::json::Json* data = zv::json::getArray(reply, "data")) {
        for (const zv::json::Json& o : *data) {
            if (!o.is_object()) {
                continue;
            }
            auto m = std::make_shared<MaterialItemModel>();
            m->materialItemId = textOf(o, "id");
            // This is the item's own category field; the list itself is filed under the id of the
            // category that was requested.
            m->category_id = textOf(o, "category");
            m->name = textOf(o, "name");
            m->alias = textOf(o, "alias");
            m->alias_list = aliasOf(o);
            m->file = MainAPI::addressOnServer(textOf(o, "file"));
            m->file_package = m->file;
            m->cover = MainAPI::addressOnServer(textOf(o, "cover"));
            // The category's version: a downloaded file is outdated once the category changes.
            m->update_time = c.updatetime;
            m->materialType = static_cast<int>(materialType_);
            m->categoryName = folder();
            items.push_back(std::move(m));
        }
    }
    // The count must be read before the vector is moved into the dictionary, as the moved-from
    // vector can't be relied on for its size.
    const size_t count = items.size();
    allMaterialItemDic_.insert(c.musicId, std::move(items));
    setTitleCount(index, count);
    toolView_->setDataSource(toolNameArray_);
    // The all-items list is shown only once the last category is in, so it isn't built from a
    // partial catalogue.
    if (index == static_cast<qint64>(musicCategoryArray_.size()) - 1) {
        showCategoryList(0);
    }
}

// For example, code -1 with a message shows that message, while code 500 shows the
// CatalogueUnavailable text. The signal carries the same text as the hint.
void SourceMusicView::tellFailure(qint64 code, const QString& message) {
    // The client's own failures (negative codes) come translated; a server's "msg" is its own
    // text in whatever language, so the user reads ours.
    const QString text =
        code < 0 && !message.isEmpty() ? message : localizedString(QStringLiteral("CatalogueUnavailable"));
    ZVHintView::showHint(text, window());
    emit catalogueFailed(text);
}

QString SourceMusicView::categoryTitle(qint64 index) const {
    // Index 0 and anything outside the array get the all-items title, so the array is not read out
    // of range.
    if (index <= 0 || index >= static_cast<qint64>(musicCategoryArray_.size())) {
        return localizedString(QStringLiteral("ToolAllName"));
    }
    const MusicCategoryModel& c = musicCategoryArray_[static_cast<size_t>(index)];
    return localizedCatalogueName(c.alias_list, c.name);
}

void SourceMusicView::sourceMaterialItemCilcked(SourceMaterialItem* item) {
    postPreview(zv::Notification::sourceAddToPreview, item->itemModel()->materialItemPath);
    item->setIsSelected(true);
    selectOnly(item->viewTag());
}

void SourceMusicView::sourceMaterialItemRightClicked(SourceMaterialItem* item, QMouseEvent* event) {
    const QString path = item->itemModel()->materialItemPath;
    postPreview(zv::Notification::sourceAddToPreview, path);
    // The selection is reset with -1 instead of the item's tag, unlike a left click, which selects
    // the item.
    selectOnly(-1);
    menuView_->updateMenuType(RightMenuMusic, path, {});
    // Both records must be on the menu before it pops up, because menuView reads itemModel from it
    // when an entry is chosen. Without an event the menu is prepared but not opened.
    menuView_->itemModel = item->itemModel();
    menuView_->materialModel = item->materialModel();
    if (event) {
        menuView_->popup(event->globalPosition().toPoint());
    }
}

// Preview sends only the file path; the main entry sends the whole item record. Other codes are
// ignored here.
void SourceMusicView::menuView(BaseMenuView* menu, int code) {
    if (code == RightMenuClickPreview) {
        postPreview(zv::Notification::sourcePreview, menu->resourceFile());
    } else if (code == RightMenuClickMain) {
        postItemAddNotification(menu->itemModel, 0);
    }
}
