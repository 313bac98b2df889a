/*
 * Shows the user's own media files as a filterable tile grid and keeps the index of them on disk.
 * Files from the import button, a drop or a finished recording all pass through openFiles, which
 * drops known and unsupported ones and starts an import; its batches come back through
 * importProgress to addArrayToLocalData. Three full lists (records, tile records, index elements)
 * share one position per entry, as do the two lists of what the filter shows. Each change to the
 * library must touch all the lists concerned and then call saveIndex. Selections are positions in
 * the shown list, so they go stale when entries are removed.
 */
#include "library/SourceLocalView.h"

#include "data/VEMediaHelper.h"
#include "data/ZVFileManager.h"
#include "data/ZVLanguageManager.h"
#include "kit/ZVButton.h"
#include "kit/ZVDesktopLink.h"
#include "kit/ZVKitImages.h"
#include "kit/ZVModal.h"
#include "kit/ZVTextMeasure.h"
#include "library/SourceMaterialEnum.h"
#include "library/ZVAttributeController.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>

namespace {
const QColor kBackground(0x19, 0x19, 0x19);
// Indexed by filter row, so the order must match the filter constants. The menu offers rows 1 to
// 4; entry 0 is not among them.
const char* const kFilterKeys[] = {"AllItem", "AllItem2", "AudioItem", "VideoItem", "PicItem"};

// Files and folders may be chosen: Open with a folder among the chosen items takes it (its media are
// imported), where the toolkit's dialog would only step into it. A double click still steps in.
class FilesAndFoldersDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

protected:
    // With a folder among existing choices it calls QDialog::accept directly and so bypasses
    // QFileDialog's handling, which would open the folder instead of returning it. Choices without
    // a folder, or with a name that does not exist, still get the dialog's usual checks.
    void accept() override {
        const QStringList chosen = selectedFiles();
        const bool folder =
            std::any_of(chosen.begin(), chosen.end(), [](const QString& p) { return QFileInfo(p).isDir(); });
        // A typed name that is not on the disk must not slip through beside a folder, hence the
        // test of all the chosen paths.
        const bool allThere =
            std::all_of(chosen.begin(), chosen.end(), [](const QString& p) { return QFileInfo::exists(p); });
        if (folder && allThere) {
            QDialog::accept();
            return;
        }
        QFileDialog::accept();
    }
};

// Runs modally and returns the chosen paths, or an empty list when cancelled, which
// importButtonHandle takes as nothing to do.
QStringList defaultOpenPanel(QWidget* parent) {
    FilesAndFoldersDialog dialog(parent);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    // The platform's own dialog could not take a folder among files.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setDirectory(QStandardPaths::writableLocation(QStandardPaths::MoviesLocation));
    QStringList patterns;
    // Turns the comma-separated extensions into one name filter: "mp4, mov" becomes "Media (*.mp4
    // *.mov)". The trim matters, as a blank inside a pattern would split it.
    for (const QString& e : ZVFileManager::mediaExtensionList().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        patterns.push_back(QStringLiteral("*.") + e.trimmed());
    }
    dialog.setNameFilter(QStringLiteral("Media (%1)").arg(patterns.join(QLatin1Char(' '))));
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
}
} // namespace

// Creates the widgets first, then registers for notifications, then sets the texts and loads the
// library. The last two steps use the menu, button, grid and placeholder, so they must stay at the
// end.
SourceLocalView::SourceLocalView(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, kBackground);
    setPalette(p);

    static const ZVModal::ButtonLook kImportLook{QColor(0xC5, 0xC5, 0xC5), QColor(0x33, 0x33, 0x33),
                                                 QColor(0x42, 0x42, 0x42), QColor(0x42, 0x42, 0x42),
                                                 QColor(0x42, 0x42, 0x42), 0};
    importButton_ = ZVModal::makeButton(this, QString(), kImportLook, 14);
    importButton_->setObjectName(QStringLiteral("importButton"));
    importButton_->setNormalImage(ZVKitImages::named(QStringLiteral("ico_daoru")));
    connect(importButton_, &QAbstractButton::clicked, this, [this] { importButtonHandle(); });

    filterButton_ = new QPushButton(this);
    filterButton_->setStyleSheet(
        QStringLiteral("QPushButton { color: #C5C5C5; background: #333333; border: none; text-align: left; padding-left: 8px; }"));
    filterMenu_ = new QMenu(filterButton_);
    filterButton_->setMenu(filterMenu_);

    dropView_ = new DragDropFileView(this);
    dropView_->setDropDelegate(this);
    // The grid and the placeholder sit inside the drop target, so drops on them reach it.
    scrollView_ = new SourceGridScrollView(dropView_);
    collectionView()->setMDelegate(this);
    collectionView()->setDataSource([this] { return static_cast<int>(dataSourceArray_.size()); },
                                    [this](SourceMaterialItem* tile, int i) {
                                        // One position is used for both shown lists, so they must
                                        // have the same length and order, or a tile would show one
                                        // file and act on another.
                                        const size_t k = static_cast<size_t>(i);
                                        tile->setItemModel(dataSourceArray_[k]);
                                        tile->setMaterialModel(localDataArray_[k]);
                                        tile->setIsSelected(dataSourceArray_[k]->isSelected);
                                        // The tag is the tile's position in the shown lists;
                                        // sourceMaterialItem and the right-click handler use it to
                                        // find the entry again.
                                        tile->setViewTag(i);
                                        tile->setDelegate(this);
                                    });
    placeholder_ = new DotRectangularView(dropView_);
    placeholder_->setMDelegate(this);
    menuView_ = new BaseMenuView(QStringLiteral("menu"), RightMenuLocalMovie, QStringLiteral(" "), {}, this);
    menuView_->setMDelegate(this);
    // Held as a replaceable function; importButtonHandle calls whatever is set and treats an empty
    // one like a cancelled dialog.
    openPanel_ = defaultOpenPanel;

    auto& centre = zv::NotificationCenter::defaultCenter();
    centre.addObserver(this, zv::Notification::ChangeLanguageNotification,
                       [this](const zv::NotificationEvent&) { refreshTexts(); });
    centre.addObserver(this, zv::Notification::MenuImportFileNotification,
                       [this](const zv::NotificationEvent&) { importButtonHandle(); });
    centre.addObserver(this, zv::Notification::RecordViewStopNotification, [this](const zv::NotificationEvent& e) {
        recordViewStopNotification(e.userInfo.value(zv::NotificationKey::recordFilePath).toString());
    });
    refreshTexts();
    initLocalData();
}

SourceLocalView::~SourceLocalView() = default;

void SourceLocalView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    importButton_->setGeometry(20, 15, 100, 30);
    filterButton_->setGeometry(width() - 20 - 120, 15, 120, 30);
    const int top = 15 + 30 + 15;
    // Sized before the grid, which takes its size from the drop target. The top is 60: a 15-pixel
    // margin, the 30-pixel buttons and 15 more.
    dropView_->setGeometry(0, top, width(), std::max(0, height() - top));
    scrollView_->setGeometry(0, 0, dropView_->width(), dropView_->height());
    // 50 / 90 / 70 / 70 from the panel's edges, in the drop target's coordinates.
    placeholder_->setGeometry(50, 90 - top, std::max(0, width() - 50 - 70), std::max(0, height() - 90 - 70));
}

void SourceLocalView::refreshTexts() {
    // Emptied first because the texts are rebuilt on each language change; without it the four
    // entries would be added again.
    filterMenu_->clear();
    for (int row = 1; row < 5; ++row) {
        QAction* a = filterMenu_->addAction(localizedString(QString::fromLatin1(kFilterKeys[row])));
        connect(a, &QAction::triggered, this, [this, row] { popUpButtonAction(row); });
    }
    // The title names the entries shown, in the new language ("Show" would hide which filter is on).
    filterButton_->setText(localizedString(QString::fromLatin1(kFilterKeys[filterRow_])));
    importButton_->setTitle(localizedString(QStringLiteral("ImportBtn")));
    importButton_->setFontColor(Qt::white);
    placeholder_->update();
}

// Makes the display record for a tile from a media record. Nothing in it points back to the media
// record: the two are tied together by their equal position in the lists.
MaterialItemModelPtr SourceLocalView::tileRecordOf(const ZVTrackMaterialModel& record) {
    auto m = std::make_shared<MaterialItemModel>();
    m->name = record.name();
    m->file_thumb = record.cover();
    m->materialItemPath = record.filePath();
    m->update_time = QString();
    m->categoryName = SourceMaterialEnum::stringFromType(LibraryMaterialLocal);
    m->materialType = LibraryMaterialLocal;
    return m;
}

// Clears all lists before reading, since addArrayToLocalData appends and a second load would
// double the entries. That call also saves, so files that vanished since the last run leave the
// stored index here.
void SourceLocalView::initLocalData() {
    allLocalDataArray_.clear();
    allMaterialArray_.clear();
    allIndexElements_.clear();
    localDataArray_.clear();
    dataSourceArray_.clear();
    localPathSet_.clear();
    selectedArray_.clear();
    addArrayToLocalData(recordsOfLocalIndex(ZVFileManager::sharedManager().readLocalMaterial()));
}

void SourceLocalView::saveIndex() {
    // The lambda holds its own copy of the pointer list, and the elements are const, so the
    // library can change while the index is being written. The JSON is put together inside the
    // lambda, not by the caller. The stored form is an object with the entries in an array under
    // "data".
    ZVFileManager::sharedManager().saveLocalMaterialInBackground([elements = allIndexElements_] {
        zv::json::Json data = zv::json::Json::array();
        for (const LocalIndexElementPtr& e : elements) {
            data.push_back(*e);
        }
        return zv::json::Json{{"data", std::move(data)}};
    });
}

void SourceLocalView::addArrayToLocalData(const std::vector<ZVTrackMaterialModelPtr>& records,
                                          const std::vector<LocalIndexElementPtr>& elements) {
    // Ready-made index elements are used only when there is one for each record. With 3 records
    // and no elements, as in the initial load, each element is built here from its record.
    const bool made = elements.size() == records.size();
    for (size_t i = 0; i < records.size(); ++i) {
        const ZVTrackMaterialModelPtr& r = records[i];
        // The record is kept without its image, so the library does not hold a picture per entry;
        // the tile record gets the cover instead.
        r->setThumImage(QImage());
        if (!QFileInfo::exists(r->filePath())) {
            continue; // gone from the disk: dropped from the library without a word
        }
        // These three appends belong together. Skipping one would shift later entries, and removal
        // and filtering would then pair the wrong records.
        allLocalDataArray_.push_back(r);
        allMaterialArray_.push_back(tileRecordOf(*r));
        // A null element in an otherwise matching list is rebuilt from its record as well.
        allIndexElements_.push_back(made && elements[i] ? elements[i]
                                                        : std::make_shared<const zv::json::Json>(localIndexElement(*r)));
    }
    saveIndex();
    showEverything();
    // showEverything lists all entries, so the filter row and the button's text go back to "all"
    // with it. Otherwise a language change would label the full list with the old filter.
    filterRow_ = FilterAll;
    filterButton_->setText(localizedString(QStringLiteral("AllItem2")));
}

// Copies the full lists into the shown ones and rebuilds the path set to match. The placeholder is
// updated last because its visibility depends on the new list.
void SourceLocalView::showEverything() {
    localDataArray_ = allLocalDataArray_;
    dataSourceArray_ = allMaterialArray_;
    localPathSet_.clear();
    for (const ZVTrackMaterialModelPtr& r : localDataArray_) {
        localPathSet_.insert(r->filePath());
    }
    collectionView()->reloadData();
    updatePlaceholder();
}

void SourceLocalView::updatePlaceholder() {
    placeholder_->setVisible(dataSourceArray_.empty());
    if (placeholder_->isVisible()) {
        // Placeholder and grid are siblings inside the drop target, so the placeholder is raised
        // to lie over the empty grid.
        placeholder_->raise();
    }
}

// When no window is active the first test fails and the panel opens all the same. Chosen folders
// are expanded to files before openFiles filters them.
void SourceLocalView::importButtonHandle() {
    // Only for the window the user works in (the menu command reaches every panel).
    if (QApplication::activeWindow() && window() != QApplication::activeWindow()) {
        return;
    }
    const QStringList chosen = openPanel_ ? openPanel_(this) : QStringList();
    if (chosen.isEmpty()) {
        return;
    }
    openFiles(ZVFileManager::sharedManager().findFilesInDirectorys(chosen));
}

void SourceLocalView::dragDropView(DragDropFileView*, const QStringList& paths) {
    openFiles(ZVFileManager::sharedManager().findFilesInDirectorys(paths));
}

void SourceLocalView::recordViewStopNotification(const QString& path) {
    // A stop notification without a path carries no recording and is ignored.
    if (!path.isEmpty()) {
        openFiles({path});
    }
}

// Keeps paths with a supported extension that the library does not hold yet. For a library with
// a.mp4, the list a.mp4, b.mp4, b.mp4 leaves just b.mp4. The results do not come back from here
// but through importProgress.
void SourceLocalView::openFiles(const QStringList& paths) {
    // Known files are looked up among all entries, not only those the filter shows.
    QSet<QString> known;
    for (const ZVTrackMaterialModelPtr& r : allLocalDataArray_) {
        known.insert(r->filePath());
    }
    QStringList kept;
    for (const QString& path : paths) {
        if (libraryExtensionMatches(MediaExtensions, libraryExtensionOf(path)) && !known.contains(path)) {
            known.insert(path); // a file chosen twice in one import is imported once
            kept.push_back(path);
        }
    }
    ZVImportProgressControll::runImport(kept, this, this, importProbe_);
}

// Each call appends its batch, saves the index and shows the whole library, so a filter chosen
// while an import runs is reset by the next batch.
void SourceLocalView::importProgress(ZVImportProgressControll*, const QStringList&,
                                     const std::vector<ZVTrackMaterialModelPtr>& batch,
                                     const std::vector<LocalIndexElementPtr>& elements) {
    addArrayToLocalData(batch, elements);
}

// Decides by the extension of the entry's name, not by the file's content. An unknown row matches
// nothing.
bool SourceLocalView::filterMatches(int row, const QString& name) {
    const QString extension = libraryExtensionOf(name);
    switch (row) {
    case FilterAll: return true;
    case FilterAudio: return libraryExtensionMatches(AudioExtensions, extension);
    case FilterVideo: return libraryExtensionMatches(VideoExtensions, extension);
    case FilterPicture: return libraryExtensionMatches(PictureExtensions, extension);
    default: return false;
    }
}

void SourceLocalView::popUpButtonAction(int row) {
    // Also keeps the row inside kFilterKeys, which is indexed with it below.
    if (row < FilterAll || row > FilterPicture) {
        return;
    }
    filterRow_ = row;
    filterButton_->setText(localizedString(QString::fromLatin1(kFilterKeys[row])));
    localDataArray_.clear();
    dataSourceArray_.clear();
    localPathSet_.clear();
    // Filters from the full lists each time, so going from audio to video does not search within
    // the audio entries. Position i is valid in both full lists, and both shown lists are extended
    // together to stay in step.
    for (size_t i = 0; i < allLocalDataArray_.size(); ++i) {
        if (filterMatches(row, allLocalDataArray_[i]->name())) {
            localDataArray_.push_back(allLocalDataArray_[i]);
            dataSourceArray_.push_back(allMaterialArray_[i]);
            localPathSet_.insert(allLocalDataArray_[i]->filePath());
        }
    }
    collectionView()->reloadData();
    updatePlaceholder();
}

// Reloads just the tiles that were marked, and the records are changed before the grid is asked to
// redraw them.
void SourceLocalView::unselectAll() {
    QList<qint64> changed;
    for (size_t i = 0; i < dataSourceArray_.size(); ++i) {
        if (dataSourceArray_[i]->isSelected) {
            dataSourceArray_[i]->isSelected = false;
            changed.push_back(static_cast<qint64>(i));
        }
    }
    collectionView()->reloadItems(changed);
}

void SourceLocalView::sourceMaterialItemCilcked(SourceMaterialItem* item) {
    zv::NotificationCenter::defaultCenter().postNotification(
        zv::Notification::sourceAddToPreview, nullptr, {{zv::NotificationKey::filePath, item->itemModel()->materialItemPath}});
    selectedArray_.clear();
    // Must run before the clicked item is marked, or it would clear that mark again. Emptying
    // selectedArray_ as well matters to the menu, which adds nothing while a rubber-band selection
    // exists.
    unselectAll();
    item->itemModel()->isSelected = true;
    // The tile is told directly because the reload in unselectAll covers just the tiles that lost
    // their mark.
    item->setIsSelected(true);
}

void SourceLocalView::multiSelectCollectionViewMouseDown(ZVMultiSelectCollectionView*) {
    selectedArray_.clear();
    unselectAll();
}

// The indexes replace the former selection as a whole: going from {1, 2} to {2, 3} unmarks 1,
// marks 3 and reloads those two tiles, leaving 2 alone.
void SourceLocalView::multiSelectCollectionView(ZVMultiSelectCollectionView*, const QList<qint64>& indexes) {
    selectedArray_ = indexes;
    QList<qint64> changed;
    for (size_t i = 0; i < dataSourceArray_.size(); ++i) {
        const bool want = indexes.contains(static_cast<qint64>(i));
        if (dataSourceArray_[i]->isSelected != want) {
            dataSourceArray_[i]->isSelected = want;
            changed.push_back(static_cast<qint64>(i));
        }
    }
    collectionView()->reloadItems(changed);
}

// Previews the clicked file, then decides what the menu acts on. With fewer than two items
// selected the target is the clicked tile. With more it is the whole selection, so with {1, 3}
// selected a click on 5 still gives {1, 3}, while the path passed along is that of 5.
void SourceLocalView::sourceMaterialItemRightClicked(SourceMaterialItem* item, QMouseEvent* event) {
    const QString path = item->itemModel()->materialItemPath;
    zv::NotificationCenter::defaultCenter().postNotification(zv::Notification::sourceAddToPreview, nullptr,
                                                             {{zv::NotificationKey::filePath, path}});
    QList<qint64> targets;
    if (selectedArray_.size() < 2) {
        unselectAll();
        targets = {item->viewTag()};
    } else {
        targets = selectedArray_;
        if (!targets.contains(item->viewTag())) {
            item->setIsSelected(false);
        }
    }
    const int type = libraryExtensionMatches(AudioExtensions, libraryExtensionOf(path)) ? RightMenuLocalMusic
                                                                                          : RightMenuLocalMovie;
    menuView_->updateMenuType(type, path, targets);
    // Set before the menu opens because its two add entries need both models. Without an event the
    // menu is prepared but not shown.
    menuView_->itemModel = item->itemModel();
    menuView_->materialModel = item->materialModel();
    if (event) {
        menuView_->popup(event->globalPosition().toPoint());
    }
}

void SourceLocalView::menuView(BaseMenuView* menu, int code) {
    const QString path = menu->resourceFile();
    switch (code) {
    case RightMenuClickMain:
    case RightMenuClickPIP: {
        // A rubber-band selection of any size adds nothing.
        if (!selectedArray_.isEmpty() || !menu->materialModel || !menu->itemModel) {
            return;
        }
        // A total time of 0 marks a record that has not been probed yet.
        if (menu->materialModel->mediaTotalTime() == 0) {
            // chosen before the tile's background probe came back: the clip needs its times now
            menu->materialModel = VEMediaHelper::getLocalMediaInfo(path);
        }
        const int opt = code == RightMenuClickMain ? 0 : 1;
        // The track type depends on the choice made in the menu, 0 for the main track and 1 for
        // picture-in-picture, so it is set on the record just before the record is posted.
        menu->materialModel->setMaterialType(
            menu->itemModel->switchMaterialTypeToTrackType(menu->itemModel->materialType, opt));
        zv::NotificationCenter::defaultCenter().postNotification(
            zv::Notification::sourceLocalItemAdd, nullptr,
            {{zv::NotificationKey::trackMaterialModel, QVariant::fromValue(menu->materialModel)}});
        return;
    }
    case RightMenuClickPreview:
        zv::NotificationCenter::defaultCenter().postNotification(zv::Notification::sourcePreview, nullptr,
                                                                 {{zv::NotificationKey::filePath, path}});
        return;
    case RightMenuClickRemove: removeTargets(menu->selectItemArray(), path); return;
    case RightMenuClickOpen:
        ZVDesktopLink::showFolderOf(path, this);
        return;
    case RightMenuClickProperties:
        // The path is captured by value, since the lambda runs 200 ms later, when this call and
        // its local variables are gone.
        zv::Dispatch::after(200, this, [this, path] { pushAttributeVc(path); });
        return;
    default: return;
    }
}

// Takes positions in the shown list and removes those entries from the full and the shown lists.
// The index is saved once after the loop, not per entry.
void SourceLocalView::removeTargets(const QList<qint64>& targets, const QString& path) {
    QList<qint64> sorted = targets;
    std::sort(sorted.begin(), sorted.end()); // removal shifts later positions: walk in ascending order
    qint64 k = 0;
    for (qint64 index : sorted) {
        // k counts the entries removed so far. For targets 4 and 1 the walk is 1, then 4 - 1 = 3,
        // which is where the entry from position 4 has moved.
        const qint64 p = index - k;
        if (p < 0 || p >= static_cast<qint64>(dataSourceArray_.size())) {
            continue;
        }
        const MaterialItemModelPtr tile = dataSourceArray_[static_cast<size_t>(p)];
        // Under a filter the shown position differs from the full one, so the entry is looked up
        // by its pointer. The full lists then share the position found.
        const auto j = std::find(allMaterialArray_.begin(), allMaterialArray_.end(), tile);
        if (j == allMaterialArray_.end()) {
            continue;
        }
        const size_t jj = static_cast<size_t>(j - allMaterialArray_.begin());
        // A copy of the shared pointer, not a reference: the record is erased from the lists below
        // while its path is still needed.
        const ZVTrackMaterialModelPtr record = allLocalDataArray_[jj];
        std::erase(localDataArray_, record);
        localPathSet_.remove(record->filePath());
        allLocalDataArray_.erase(allLocalDataArray_.begin() + static_cast<std::ptrdiff_t>(jj));
        allIndexElements_.erase(allIndexElements_.begin() + static_cast<std::ptrdiff_t>(jj));
        allMaterialArray_.erase(j);
        dataSourceArray_.erase(dataSourceArray_.begin() + p);
        // Counted only after a real removal; a skipped target shifts nothing.
        ++k;
    }
    saveIndex();
    updatePlaceholder();
    collectionView()->reloadData();
    zv::NotificationCenter::defaultCenter().postNotification(zv::Notification::sourceDeletePreview, nullptr,
                                                             {{zv::NotificationKey::filePath, path}});
    // The stored positions refer to the list before the removal and would now name other entries.
    selectedArray_.clear();
}

// Swaps a record for its probed version in the shown list, in the full list and, if it is the one
// held, in the menu. A null update or a tag outside the shown list is ignored. The tile record
// stays as it is, so the selection mark is kept.
void SourceLocalView::sourceMaterialItem(SourceMaterialItem* item, const ZVTrackMaterialModelPtr& updated) {
    const qint64 i = item->viewTag();
    if (!updated || i < 0 || i >= static_cast<qint64>(localDataArray_.size())) {
        return;
    }
    // Kept before the overwrite because the full list and the menu are searched by this old
    // pointer; the tile's position is valid in the shown list alone.
    const ZVTrackMaterialModelPtr old = localDataArray_[static_cast<size_t>(i)];
    localDataArray_[static_cast<size_t>(i)] = updated;
    if (menuView_->materialModel == old) {
        menuView_->materialModel = updated; // the open menu adds the probed record
    }
    const auto j = std::find(allLocalDataArray_.begin(), allLocalDataArray_.end(), old);
    if (j != allLocalDataArray_.end()) {
        *j = updated;
        // Puts a new element in place instead of editing the old one, so a save already under way
        // keeps reading the element it captured.
        allIndexElements_[static_cast<size_t>(j - allLocalDataArray_.begin())] =
            std::make_shared<const zv::json::Json>(localIndexElement(*updated));
    }
    saveIndex();
}

void SourceLocalView::pushAttributeVc(const QString& path) {
    ZVAttributeController::showAttributes(path, this);
}
