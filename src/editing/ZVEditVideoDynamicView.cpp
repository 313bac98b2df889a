/*
 * Offers clip animations in a grid of cells grouped by category tabs and applies the chosen one to
 * the open clip with a length set in the duration row. The catalogue is loaded first: categories
 * fill the tabs, each category's entries go into a dictionary keyed by its id, and the grid is
 * built from the shown tab. Cells and page share the same entry records, so the selected flag set
 * in one place is seen in the other. A double click or a committed length ends in
 * setMediaAnimation, which updates the live record, then the engine, then posts a notification
 * with the seek time. The clip's model must be handed over before its medium, because the medium's
 * setter reads the clip's length from the model.
 */
#include "editing/ZVEditVideoDynamicView.h"

#include "data/VETypes.h"
#include "data/VEVirualVideo.h"
#include "data/ZVFileManager.h"
#include "data/ZVLanguageManager.h"
#include "engine/include/rdve.h"
#include "kit/ZVLabel.h"
#include "kit/ZVRetireView.h"
#include "kit/ZVTextMeasure.h"
#include "library/LocalMaterialsManager.h"
#include "library/SourceCatalogueView.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"

#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

#include <algorithm>
#include <cmath>

namespace {

const QString kVersion = QStringLiteral("2.14.0.0");
const QString kCategoryFile = QStringLiteral("category.json");
const QColor kBlue(22, 126, 255);

// The same word is the type sent with requests, the key of the saved lists and the categoryName
// given to each entry, so file lookups by categoryName depend on all three staying equal.
QString catalogueType() {
    return QString::fromLatin1(ZVEditVideoDynamicView::kCatalogueType);
}

// One saved list per category: id 12 gives SaveList_12.json.
QString saveListName(const QString& id) {
    return QStringLiteral("SaveList_%1.json").arg(id);
}

QColor grey(int v) {
    return QColor(v, v, v);
}

QString seconds(double s) {
    return QString::asprintf("%.2f", s);
}

// The picture of the no-animation entry: a struck-through circle.
QPixmap noAnimationPicture(const QSize& size) {
    QPixmap picture(size);
    picture.fill(Qt::black);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(grey(153), 3));
    // The radius follows the shorter side: a 100 x 76 picture gives 76 * 0.28, about 21. The
    // stroke ends 0.7 r away on both axes, which is about 0.99 r from the centre, so it just
    // reaches the circle.
    const double r = std::min(size.width(), size.height()) * 0.28;
    const QPointF c(size.width() / 2.0, size.height() / 2.0);
    p.drawEllipse(c, r, r);
    p.drawLine(c + QPointF(-r * 0.7, r * 0.7), c + QPointF(r * 0.7, -r * 0.7));
    return picture;
}

// A downward arrow onto a line: the mark of a package still to fetch.
void drawDownloadMark(QPainter& p, const QPointF& c, double s, const QColor& colour) {
    // The pen grows with the mark but stays at least 1.5 wide: size 22 gives about 3.7, size 10
    // about 1.7.
    p.setPen(QPen(colour, std::max(1.5, s / 6), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(c + QPointF(0, -s / 2), c + QPointF(0, s / 4));
    p.drawLine(c + QPointF(-s / 3, 0), c + QPointF(0, s / 4));
    p.drawLine(c + QPointF(s / 3, 0), c + QPointF(0, s / 4));
    p.drawLine(c + QPointF(-s / 2, s / 2), c + QPointF(s / 2, s / 2));
}

} // namespace

// ---- The cell ----

ZVEditVideoDynamicItem::ZVEditVideoDynamicItem(QWidget* parent) : QWidget(parent) {
    setFixedSize(kWidth, kHeight);
    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { refreshName(); });
}

// Finds the animation file of an entry, trying the built-in materials before the cache of fetched
// packages. The result is what the page compares with a clip's config to find its entry, and an
// empty path is later taken as no animation.
QString ZVEditVideoDynamicItem::animationFileOf(const MaterialItemModel& item) {
    const QString key = item.itemKey();
    const QString builtIn = LocalMaterialsManager::getMaterialItemFilePath(key, item.categoryName, item.materialType);
    if (!builtIn.isEmpty()) {
        return builtIn;
    }
    // A package fetched earlier lives in the material cache (cacheFolderOfItem refuses unsafe names).
    if (SourceMaterialItem::cacheFolderOfItem(item).isEmpty()) {
        return {};
    }
    return ZVFileManager::sharedManager().getMaterialItemFilePath(key, item.categoryName, item.materialType);
}

// Takes the alias of the current language and falls back to the translated name when there is no
// alias list or the alias is empty. It runs again on each language change, so the name must be
// derived from the record and not kept from earlier.
void ZVEditVideoDynamicItem::refreshName() {
    name_.clear();
    if (!itemModel_) {
        update();
        return;
    }
    if (itemModel_->alias_list) {
        name_ = ZVLanguageManager::isEnglishLanguage() ? itemModel_->alias_list->en_US : itemModel_->alias_list->zh_CN;
    }
    if (name_.isEmpty()) {
        name_ = localizedString(itemModel_->name);
    }
    update();
}

// Cells are reused for other entries, so the picture and the fetched state are cleared before the
// new record is read. Otherwise a cell given a null record would still show the previous one.
void ZVEditVideoDynamicItem::setItemModel(const MaterialItemModelPtr& item) {
    itemModel_ = item;
    materialImage_ = QPixmap();
    isDowned_ = false;
    refreshName();
    if (!item) {
        return;
    }
    setIsSelected(item->isSelected);
    // An empty id marks the no-animation entry. It has no package, so it counts as present and a
    // click never starts a fetch. Its picture is made in the size of the picture area in
    // paintEvent and needs no scaling.
    if (item->materialItemId.isEmpty()) {
        isDowned_ = true;
        materialImage_ = noAnimationPicture(QSize(kWidth - 10, 76));
        return;
    }
    const QString key = item->itemKey();
    // This has to come before the presence check, whose answer may depend on what is dropped here.
    SourceMaterialItem::dropOutdatedPackage(*item);
    isDowned_ = SourceMaterialItem::isItemPresent(*item);
    // The path is filled in only when missing. Without it the entry could not be matched to a
    // clip's config, and choosing it would remove the animation.
    if (isDowned_ && item->materialItemPath.isEmpty()) {
        item->materialItemPath = animationFileOf(*item);
    }
    QPixmap thumb(LocalMaterialsManager::readMaterialItemImage(key, item->categoryName));
    if (thumb.isNull()) {
        const QString cached = ZVFileManager::sharedManager().readMaterialItemImage(key, item->categoryName);
        thumb = cached.isEmpty() ? QPixmap() : QPixmap(cached);
    }
    materialImage_ = thumb;
    update();
}

// Writes the flag through to the shared record as well, so the page sees the choice when it later
// scans the entries of all categories.
void ZVEditVideoDynamicItem::setIsSelected(bool selected) {
    isSelected_ = selected;
    if (itemModel_) {
        itemModel_->isSelected = selected;
    }
    update();
}

// The fetch may end after this cell is deleted or given another entry. The guarded pointer covers
// the first case and the comparison of records the second. An empty usable path leaves the
// download mark in place, so another click can try again.
void ZVEditVideoDynamicItem::downPackage(const MaterialItemModelPtr& item) {
    QPointer<ZVEditVideoDynamicItem> self(this);
    SourceMaterialItem::fetchPackage(item, QStringLiteral("file"), [self, item](const QString& usable, const QString&) {
        if (self && self->itemModel_ == item && !usable.isEmpty()) {
            self->isDowned_ = true;
            self->update();
        }
    });
}

void ZVEditVideoDynamicItem::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF picture(5, 2, kWidth - 10, 76);
    QPainterPath rounded;
    rounded.addRoundedRect(picture, 4, 4);
    p.fillPath(rounded, Qt::black);
    if (!materialImage_.isNull()) {
        p.save();
        p.setClipPath(rounded);
        // The picture is fitted whole and centred, not cropped: a 200 x 100 image in the 100 x 76
        // area is drawn as 100 x 50 with 13 pixels of black above and below.
        const QSizeF fitted = QSizeF(materialImage_.size()).scaled(picture.size(), Qt::KeepAspectRatio);
        p.drawPixmap(QRectF(picture.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted),
                     materialImage_, materialImage_.rect());
        p.restore();
    }
    if (!isDowned_) {
        if (hovered_) {
            p.fillPath(rounded, QColor(0, 0, 0, 77));
            drawDownloadMark(p, picture.center(), 22, Qt::white);
        } else {
            // The badge's centre is 12 from the top and right edges and its radius is 9, which
            // leaves a margin of 3.
            const QPointF badge(picture.right() - 12, picture.top() + 12);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, 150));
            p.drawEllipse(badge, 9, 9);
            drawDownloadMark(p, badge, 10, Qt::white);
        }
    }
    if (isSelected_ || hovered_) {
        p.setPen(QPen(kBlue, 2));
        p.setBrush(Qt::NoBrush);
        // A pen is centred on its path, so the outline of width 2 is moved in by 1 to stay within
        // the picture area.
        p.drawRoundedRect(picture.adjusted(1, 1, -1, -1), 4, 4);
    }
    QFont font = p.font();
    font.setPixelSize(12);
    p.setFont(font);
    p.setPen(grey(185));
    const QRectF text(0, 84, kWidth, 24);
    p.drawText(text, Qt::AlignCenter, p.fontMetrics().elidedText(name_, Qt::ElideRight, kWidth));
}

// A single press only starts the fetch of an absent package. Choosing an entry is left to the
// double click.
void ZVEditVideoDynamicItem::mousePressEvent(QMouseEvent* event) {
    if (!itemModel_ || event->button() != Qt::LeftButton) {
        return;
    }
    if (!isDowned_) {
        downPackage(itemModel_);
        return;
    }
}

void ZVEditVideoDynamicItem::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt reports a double click's second press here; the first one was a single press.
    if (!itemModel_ || event->button() != Qt::LeftButton) {
        return;
    }
    if (!isDowned_) {
        downPackage(itemModel_);
        return;
    }
    // Reached only with the package present, so the page is not asked to apply an entry that still
    // shows the download mark.
    if (mDelegate_) {
        mDelegate_->dynamicItemDoubleClicked(this);
    }
}

void ZVEditVideoDynamicItem::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    hovered_ = true;
    if (itemModel_ && !itemModel_->materialItemId.isEmpty()) {
        // Presence is checked again on hover, because the package can have come or gone since the
        // record was set. An entry that names no package has nothing to fetch and counts as
        // present.
        isDowned_ = itemModel_->file_package.isEmpty() || SourceMaterialItem::isItemPresent(*itemModel_);
    }
    update();
}

void ZVEditVideoDynamicItem::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    hovered_ = false;
    update();
}

// ---- The page ----

ZVEditVideoDynamicView::ZVEditVideoDynamicView(QWidget* parent) : ZVEditPage(parent) {
    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { changeLanguage(); });
    scrollView_ = makeScrollView(&collectionView_);
    scrollView_->setObjectName(QStringLiteral("dynamicScrollView"));
    collectionView_->setObjectName(QStringLiteral("dynamicCollectionView"));
    // The grid's columns follow the visible width, which a page laid out while hidden (the editor
    // opened before the main window is shown) gets only when it shows.
    scrollView_->viewport()->installEventFilter(this);
    toolView_ = new SourceToolView(this);
    toolView_->setObjectName(QStringLiteral("dynamicToolView"));
    // The tool row calls back into this page, and sourceToolViewRefreshFrame moves the scroll
    // view, so the scroll view is made first.
    toolView_->setDelegate(this);
    toolView_->setGeometry(15, 5, std::max(0, width() - 30), SourceToolView::kRowHeight);

    const QFont font = ZVTextMeasure::systemFont(14);
    durationTitleLabel_ = new ZVLabel(this);
    durationTitleLabel_->setLocalizedKey(QStringLiteral("DyAnimicDuration"));
    durationTitleLabel_->setAlignment(ZVTextFieldBase::AlignRight);
    durationTitleLabel_->setFont(font);
    durationTitleLabel_->setTextColor(grey(153));
    durationTitleLabel_->setMaximumNumberOfLines(1);
    durationUnitLabel_ = new ZVLabel(QStringLiteral(" s"), this);
    durationUnitLabel_->setFont(font);
    durationUnitLabel_->setTextColor(grey(153));
    durationSlider_ = ZVEditPageControls::slider(this, 0, 100, QStringLiteral("dynamicDurationSlider"), this);
    durationTextField_ = ZVEditPageControls::field(this, QStringLiteral("dynamicDurationTextField"), this);
    durationTextField_->setFont(font);
    durationTextField_->setTextColor(grey(153));
    durationTextField_->setDrawsBackground(false);

    showDuration();
    setDurationViewEnable(false);
    // The saved times are read before the request, since requestMaterialItems compares them to
    // choose between the saved list and a new one. The request comes last because it fills the
    // grid and switches the duration controls made above.
    readCategoryUpdateTime();
    requestMaterialCategory();
}

ZVEditVideoDynamicView::~ZVEditVideoDynamicView() {
    // The observer's lambda holds a plain pointer to this page, so the registration must not
    // outlive it.
    zv::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
}

// ---- Catalogue ----

ZVEditVideoDynamicView::Kind ZVEditVideoDynamicView::kindOfCategoryName(const QString& name) {
    // The kind is read from words in the category's name, in the current language. The whole-clip
    // word is tested first and wins if a name holds both words; a name with neither counts as an
    // entrance.
    if (name.contains(localizedString(QStringLiteral("Grouping")))) {
        return Kind::WholeClip;
    }
    if (name.contains(localizedString(QStringLiteral("OutTransition")))) {
        return Kind::Exit;
    }
    return Kind::Entrance;
}

void ZVEditVideoDynamicView::readCategoryUpdateTime() {
    updateTimeDic_.clear();
    const zv::json::Json saved = ZVFileManager::sharedManager().readCategoryUpdateTime(catalogueType());
    for (auto it = saved.begin(); it != saved.end(); ++it) {
        // Entries that are not strings are skipped. Their category then has no known time and its
        // list is requested anew.
        if (it.value().is_string()) {
            updateTimeDic_.insert(QString::fromStdString(it.key()), zv::json::toQString(it.value()));
        }
    }
}

void ZVEditVideoDynamicView::requestMaterialCategory() {
    std::optional<zv::json::Json> reply;
    // The callback writes to a local by reference and the result is tested right after the call,
    // so this relies on the callback having run before the call returns. With no reply the
    // catalogue already shown stays as it is.
    LocalMaterialsManager::backImgAndOpeningContentRequest(
        {{QStringLiteral("type"), catalogueType()}, {QStringLiteral("version"), kVersion}},
        [&reply](const std::optional<zv::json::Json>& r) { reply = r; });
    if (!reply) {
        return;
    }
    SourceCatalogueView::storeCatalogueReply(catalogueType(), *reply, kCategoryFile);
    analysisMaterialCategory(*reply);
}

void ZVEditVideoDynamicView::analysisMaterialCategory(const zv::json::Json& reply) {
    std::vector<MaterialCategoryModel> parsed = MaterialCategoryModel::categoriesOfCatalogue(reply);
    // Leaves before anything is cleared, so an empty or unreadable reply does not wipe the current
    // tabs and entries.
    if (parsed.empty()) {
        return;
    }
    const QString first = localizedString(QStringLiteral("InTransition"));
    materialCategoryArray_.clear();
    for (MaterialCategoryModel& c : parsed) {
        // The entrance category goes to the front whatever its pid; others are kept in order only
        // with a pid that is not 0. For example A (pid 5), entrance (pid 0), B (pid 0) becomes
        // entrance, A.
        if (c.name == first) {
            materialCategoryArray_.insert(materialCategoryArray_.begin(), std::move(c));
        } else if (c.pid != 0) {
            materialCategoryArray_.push_back(std::move(c));
        }
    }
    // The titles must all exist before the items are requested, because analysisMaterialItems
    // writes each title with its count back at the same index. A category whose request fails
    // keeps its plain title.
    toolNameArray_.clear();
    for (const MaterialCategoryModel& c : materialCategoryArray_) {
        toolNameArray_.push_back(localizedCatalogueName(c.alias_list, c.name));
    }
    allMaterialItemDic_.clear();
    toolView_->setDataSource(toolNameArray_);
    for (qint64 i = 0; i < qint64(materialCategoryArray_.size()); ++i) {
        requestMaterialItems(i);
    }
    // Shown again from scratch: the entries are new records.
    categorIndex_ = -1;
    // With the index at -1 the early return for an unchanged tab cannot apply, so the first tab is
    // built even if it was already the one shown.
    sourceToolView(toolView_, 0);
    refreshDurationView();
}

// Uses the list saved on disk when the category's update time equals the stored one, and asks for
// a new list otherwise. A failed request leaves the stored time alone, so the times still differ
// and the next load asks again.
void ZVEditVideoDynamicView::requestMaterialItems(qint64 index) {
    const MaterialCategoryModel& c = materialCategoryArray_[size_t(index)];
    const auto saved = updateTimeDic_.constFind(c.materialId);
    if (saved != updateTimeDic_.constEnd() && *saved == c.update_time) {
        analysisMaterialItems(
            ZVFileManager::sharedManager().readCategoryItems(catalogueType(), saveListName(c.materialId)), index);
        return;
    }
    LocalMaterialsManager::Request request{{QStringLiteral("type"), catalogueType()},
                                           {QStringLiteral("version"), kVersion}};
    if (!c.materialId.isEmpty()) {
        request.insert(QStringLiteral("category_id"), c.materialId);
    }
    std::optional<zv::json::Json> reply;
    LocalMaterialsManager::backImgAndOpeningMaterialRequest(
        request, [&reply](const std::optional<zv::json::Json>& r) { reply = r; });
    if (!reply) {
        return;
    }
    // The list is saved before analysisMaterialItems records the new time. In the other order, a
    // stop in between could leave a current time beside an old list, which would then be taken as
    // up to date.
    ZVFileManager::sharedManager().saveMaterialCategory(catalogueType(), *reply, saveListName(c.materialId));
    analysisMaterialItems(*reply, index);
}

void ZVEditVideoDynamicView::saveCategoryUpdateTime(const MaterialCategoryModel& c) {
    if (const auto known = updateTimeDic_.constFind(c.materialId);
        known != updateTimeDic_.constEnd() && *known == c.update_time) {
        return; // unchanged: nothing to write on the main thread
    }
    updateTimeDic_.insert(c.materialId, c.update_time);
    // The file holds the times of all categories together, so the whole dictionary is written even
    // when one time changed.
    zv::json::Json all = zv::json::Json::object();
    for (auto it = updateTimeDic_.constBegin(); it != updateTimeDic_.constEnd(); ++it) {
        all[it.key().toStdString()] = it.value().toStdString();
    }
    ZVFileManager::sharedManager().saveCategoryUpdateTime(catalogueType(), all);
}

void ZVEditVideoDynamicView::analysisMaterialItems(const zv::json::Json& reply, qint64 index) {
    const MaterialCategoryModel& c = materialCategoryArray_[size_t(index)];
    saveCategoryUpdateTime(c);
    std::vector<MaterialItemModelPtr> kept;
    for (MaterialItemModel& item : MaterialItemModel::itemsOfCatalogue(reply)) {
        // Name and type are set before the path is looked up, because animationFileOf uses both to
        // find the file.
        item.categoryName = catalogueType();
        item.materialType = LibraryMaterialClipAnimation;
        // Known before any cell shows the entry: a clip's animation is found in every category.
        item.materialItemPath = ZVEditVideoDynamicItem::animationFileOf(item);
        // An entry with a real id is offered only when its package is at hand; one without an id
        // (0 or not a number) is always offered and fetched on a click.
        if (item.materialItemId.toLongLong() > 0 && !SourceMaterialItem::isItemPresent(item)) {
            continue;
        }
        kept.push_back(std::make_shared<MaterialItemModel>(std::move(item)));
    }
    // Counted before the move below, after which the vector can no longer be relied on for its
    // size.
    const size_t count = kept.size();
    allMaterialItemDic_.insert(c.materialId, std::move(kept));
    // The title is built from the category's name, not from the title already in the array, so
    // loading the items twice does not add a second count.
    toolNameArray_[int(index)] = titleWithCount(localizedCatalogueName(c.alias_list, c.name), count);
    toolView_->setDataSource(toolNameArray_);
}

// ---- Grid ----

void ZVEditVideoDynamicView::sourceToolView(SourceToolView*, qint64 index) {
    // Picking the shown tab again does nothing. A caller that needs a rebuild of the same tab, as
    // setMedia does for a new clip, sets the index and calls refreshCollectionView itself.
    if (index == categorIndex_) {
        return;
    }
    categorIndex_ = index;
    refreshCollectionView(index);
}

void ZVEditVideoDynamicView::refreshCollectionView(qint64 index) {
    if (index < 0 || index >= qint64(materialCategoryArray_.size()) || allMaterialItemDic_.isEmpty()) {
        return;
    }
    dataSourceArray_.clear();
    const QString config = media_ ? media_->maConfig() : QString();
    bool animated = false;
    // Every category is scanned, not just the shown one, so that marks left from another clip are
    // cleared everywhere and the duration row is enabled even when the chosen entry is under
    // another tab.
    for (const MaterialCategoryModel& c : materialCategoryArray_) {
        const std::vector<MaterialItemModelPtr> entries = allMaterialItemDic_.value(c.materialId);
        for (size_t i = 0; i < entries.size(); ++i) {
            const bool chosen = !config.isEmpty() && entries[i]->materialItemPath == config;
            entries[i]->isSelected = chosen;
            if (chosen) {
                // Cell 0 is the no-animation entry, so an entry's place in its list is shifted by
                // one: the entry at 2 sits in cell 3. If several entries share the path, all are
                // marked and the last index is kept.
                currentItemIndex_ = qint64(i) + 1;
                animated = true;
            }
        }
    }
    // A new record is made on each refresh and is given no path, which setMediaAnimation takes as
    // the order to remove the animation.
    auto none = std::make_shared<MaterialItemModel>();
    none->name = QStringLiteral("NoDyAnimicEffect");
    none->categoryName = catalogueType();
    none->materialType = LibraryMaterialClipAnimation;
    none->isSelected = !animated;
    if (!animated) {
        currentItemIndex_ = 0;
    }
    dataSourceArray_.push_back(none);
    for (const MaterialItemModelPtr& e : allMaterialItemDic_.value(materialCategoryArray_[size_t(index)].materialId)) {
        dataSourceArray_.push_back(e);
    }

    // Cells are reused; only the missing ones are made.
    while (items_.size() < dataSourceArray_.size()) {
        auto* item = new ZVEditVideoDynamicItem(collectionView_);
        item->setMDelegate(this);
        items_.push_back(item);
    }
    while (items_.size() > dataSourceArray_.size()) {
        ZVRetireView(items_.back());
        items_.pop_back();
    }
    for (size_t i = 0; i < items_.size(); ++i) {
        items_[i]->setObjectName(QStringLiteral("dynamicItem_%1").arg(i));
        // The tag is the cell's index in dataSourceArray_, by which dynamicItemDoubleClicked finds
        // the entry. Cells and entries must therefore keep the same count and order.
        items_[i]->setViewTag(qint64(i));
        items_[i]->setItemModel(dataSourceArray_[i]);
        // A child widget added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        items_[i]->show();
    }
    layoutGrid();
    setDurationViewEnable(animated);
}

void ZVEditVideoDynamicView::layoutGrid() {
    // Flow of 110 x 114 cells: 40 between cells, 15 between lines; insets 0, 15, 10, 30.
    const int W = std::max(1, scrollView_->viewport()->width());
    const int step = ZVEditVideoDynamicItem::kWidth + 40;
    // n cells need n * 150 - 40 plus insets of 45, since the last one has no gap after it; hence
    // the 40 added back. A width of 600 gives 595 / 150 = 3 cells, and 605 is the first to hold 4.
    // One column is the minimum, which also keeps the divisions below from dividing by zero.
    const int perLine = std::max(1, (W - 15 - 30 + 40) / step);
    for (size_t i = 0; i < items_.size(); ++i) {
        const int col = int(i) % perLine, row = int(i) / perLine;
        items_[i]->move(15 + col * step, row * (ZVEditVideoDynamicItem::kHeight + 15));
    }
    // Rounds up: 7 cells at 3 per line make 3 lines, with a height of 3 * 129 - 15 + 10 = 382.
    // Without cells the sum is negative and is held at 0.
    const int lines = (int(items_.size()) + perLine - 1) / perLine;
    collectionView_->resize(W, std::max(0, lines * (ZVEditVideoDynamicItem::kHeight + 15) - 15 + 10));
}

void ZVEditVideoDynamicView::sourceToolViewRefreshFrame(SourceToolView*, const QRect& frame) {
    const int top = frame.y() + frame.height() + 10;
    // The 35 pixels kept free at the bottom are the duration row of 25 and a gap of 10.
    scrollView_->setGeometry(0, top, width(), std::max(0, height() - top - 35));
    layoutGrid();
}

void ZVEditVideoDynamicView::layoutPage() {
    const int W = width(), H = height();
    toolView_->setFrame(QRect(15, 0, std::max(0, W - 30), toolView_->height()));
    sourceToolViewRefreshFrame(toolView_, toolView_->geometry());
    // The row is 515 wide where there is room; a narrower page shortens the slider.
    const int sliderW = std::clamp(W - 135 - 10 - 70 - 30 - 5, 60, 270);
    durationTitleLabel_->setGeometry(15, H - 25, 110, 25);
    durationSlider_->setGeometry(135, H - 25 + 1, sliderW, 25);
    durationTextField_->setGeometry(135 + sliderW + 10, H - 25, 70, 25);
    durationUnitLabel_->setGeometry(135 + sliderW + 80, H - 25, 30, 25);
}

bool ZVEditVideoDynamicView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scrollView_->viewport() && event->type() == QEvent::Resize) {
        layoutGrid();
    }
    return ZVEditPage::eventFilter(watched, event);
}

void ZVEditVideoDynamicView::resizeEvent(QResizeEvent* event) {
    ZVEditPage::resizeEvent(event);
    layoutPage();
}

// ---- Hand-over, choosing, applying ----

void ZVEditVideoDynamicView::setMaterialModel(const ZVTrackMaterialModelPtr& model, ZVTrackMaterialView*) {
    // Only stored. setMedia reads the clip's length from it, so the new model has to be set before
    // the new medium for the duration row to fit the clip.
    materialModel_ = model;
}

// Opens the tab that holds the clip's animation, or the first tab when none matches; if several
// categories list the file, the last one wins. Before the catalogue is loaded only the medium is
// kept, and analysisMaterialCategory marks its entry later.
void ZVEditVideoDynamicView::setMedia(const VEMediaPtr& media, const VEMediaPtr&) {
    media_ = media;
    if (allMaterialItemDic_.isEmpty()) {
        return;
    }
    const QString config = media_ ? media_->maConfig() : QString();
    qint64 shown = 0;
    for (size_t ci = 0; ci < materialCategoryArray_.size(); ++ci) {
        for (const MaterialItemModelPtr& e : allMaterialItemDic_.value(materialCategoryArray_[ci].materialId)) {
            if (!config.isEmpty() && e->materialItemPath == config) {
                shown = qint64(ci);
            }
        }
    }
    toolView_->setSelectedIndex(shown);
    toolView_->setDataSource(toolNameArray_); // the bar highlights the clip's category
    categorIndex_ = shown;
    refreshCollectionView(shown);
    refreshDurationView();
}

void ZVEditVideoDynamicView::showDuration() {
    // The slider runs from 0 to 100 as a share of the clip's length: 1.5 s of a 6 s clip is 25. A
    // length of 0 would divide by zero, so it shows 0.
    durationSlider_->setDoubleValue(maxDuration_ > 0 ? currentDuration_ / maxDuration_ * 100 : 0);
    durationTextField_->setStringValue(seconds(currentDuration_));
}

void ZVEditVideoDynamicView::refreshDurationView() {
    if (!media_ || !materialModel_) {
        return;
    }
    // A clip without an animation has no stored duration, so the row starts at 1 second. The
    // maximum is the clip's length on the track.
    currentDuration_ = media_->maDurationTime() > 0 ? media_->maDurationTime() : 1.0;
    maxDuration_ = materialModel_->mediaRightTime() - materialModel_->mediaLeftTime();
    showDuration();
}

void ZVEditVideoDynamicView::setDurationViewEnable(bool enabled) {
    durationEnabled_ = enabled;
    durationSlider_->setSlideable(enabled);
    durationTextField_->setEditable(enabled);
    const double alpha = enabled ? 1.0 : 0.7;
    // The field dims by its text: an effect would also take its editor's drawing.
    durationTextField_->setTextColor(QColor(153, 153, 153, enabled ? 255 : 178));
    for (QWidget* w : {static_cast<QWidget*>(durationSlider_), static_cast<QWidget*>(durationUnitLabel_)}) {
        // The opacity effect is made once per widget, which then owns it, and later calls only
        // change its value. The field's text alpha of 178 is the same 0.7 of 255.
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(w);
            w->setGraphicsEffect(effect);
        }
        effect->setOpacity(alpha);
    }
}

ZVEditVideoDynamicView::Kind ZVEditVideoDynamicView::shownKind() const {
    if (categorIndex_ < 0 || categorIndex_ >= qint64(materialCategoryArray_.size())) {
        return Kind::Entrance;
    }
    return kindOfCategoryName(materialCategoryArray_[size_t(categorIndex_)].name);
}

void ZVEditVideoDynamicView::dynamicItemDoubleClicked(ZVEditVideoDynamicItem* item) {
    if (!item || item->viewTag() < 0 || item->viewTag() >= qint64(dataSourceArray_.size())) {
        return;
    }
    currentItemIndex_ = item->viewTag();
    const bool wholeShown = shownKind() == Kind::WholeClip;
    // The previous choice is read from the flags here, before they are cleared below. Moving to a
    // whole-clip animation sets the full length, leaving one sets 1 second, and a change within
    // the same group keeps the length. On a 6 s clip, an entrance of 2 s replaced by an exit stays
    // at 2; a whole-clip choice makes it 6, and an entrance after that 1.
    bool wholeChosen = false;
    for (const MaterialCategoryModel& c : materialCategoryArray_) {
        if (kindOfCategoryName(c.name) != Kind::WholeClip) {
            continue;
        }
        for (const MaterialItemModelPtr& e : allMaterialItemDic_.value(c.materialId)) {
            wholeChosen = wholeChosen || e->isSelected;
        }
    }
    if (wholeShown && !wholeChosen) {
        currentDuration_ = maxDuration_;
    } else if (!wholeShown && wholeChosen) {
        currentDuration_ = 1.0;
    }
    if (currentItemIndex_ == 0) {
        currentDuration_ = 1.0;
    }
    showDuration();
    const MaterialItemModelPtr chosen = dataSourceArray_[size_t(currentItemIndex_)];
    // The cells cover only the shown tab, so the old choice may sit in another category and has to
    // be cleared there through the records.
    for (const MaterialCategoryModel& c : materialCategoryArray_) {
        for (const MaterialItemModelPtr& e : allMaterialItemDic_.value(c.materialId)) {
            e->isSelected = false;
        }
    }
    for (ZVEditVideoDynamicItem* cell : items_) {
        cell->setIsSelected(cell == item);
    }
    chosen->isSelected = true;
    setMediaAnimation(chosen, shownKind());
    setDurationViewEnable(currentItemIndex_ > 0);
}

// Writes the same values to the record and the engine, then asks for a preview. An entry without a
// path removes the animation. Nothing happens until a tab is shown and both the medium and the
// clip's model are set.
void ZVEditVideoDynamicView::setMediaAnimation(const MaterialItemModelPtr& entry, Kind kind) {
    if (categorIndex_ < 0 || categorIndex_ >= qint64(materialCategoryArray_.size()) || !media_ || !materialModel_) {
        return;
    }
    const ZVTrackMaterialModel& clip = *materialModel_;
    double seek = clip.mediaOriginTime();
    if (entry && !entry->materialItemPath.isEmpty()) {
        // A whole-clip animation takes the clip's full length, whatever the duration row holds.
        const double length = kind == Kind::WholeClip ? maxDuration_ : currentDuration_;
        const int end = kind == Kind::Exit ? 1 : 0;
        if (end) {
            // The preview starts where the exit animation begins. With left 10, right 16, origin 2
            // and a length of 1.5, that is 6 + 2 - 1.5 = 6.5.
            seek = (clip.mediaRightTime() - clip.mediaLeftTime()) + clip.mediaOriginTime() - length;
        }
        media_->setMaStartTime(0);
        media_->setMaDurationTime(length);
        media_->setMaConfig(entry->materialItemPath);
        media_->setMaEndAnimation(end);
        // The engine counts in microseconds, so 1.5 s is passed as 1500000. The UTF-8 buffer is a
        // temporary that lives until this call returns.
        rdVESetMediaAnimation(media_->hMedia(), entry->materialItemPath.toUtf8().constData(), end, 0,
                              ZVSecondsToMicroseconds(length));
        postEditDynamicClicked(seek, true);
        return;
    }
    media_->setMaStartTime(0);
    media_->setMaDurationTime(0);
    media_->setMaConfig(QString());
    media_->setMaEndAnimation(0);
    rdVESetMediaAnimation(media_->hMedia(), "", 0, 0, 0);
    postEditDynamicClicked(seek, false);
}

// Sends the clip's present animation again with the new length. The kind is not stored with the
// clip, so the entry is looked up by its file to learn it from its category.
void ZVEditVideoDynamicView::applyCurrentAnimation() {
    if (!media_) {
        return;
    }
    const QString config = media_->maConfig();
    if (config.isEmpty()) {
        return; // no animation to lengthen (the row is disabled then)
    }
    // The shown category is searched first, so a file listed in several categories is sent with
    // the kind of the tab the user is looking at.
    std::vector<size_t> order;
    if (categorIndex_ >= 0 && categorIndex_ < qint64(materialCategoryArray_.size())) {
        order.push_back(size_t(categorIndex_));
    }
    for (size_t i = 0; i < materialCategoryArray_.size(); ++i) {
        if (qint64(i) != categorIndex_) {
            order.push_back(i);
        }
    }
    for (size_t ci : order) {
        for (const MaterialItemModelPtr& e : allMaterialItemDic_.value(materialCategoryArray_[ci].materialId)) {
            if (e->materialItemPath == config) {
                setMediaAnimation(e, kindOfCategoryName(materialCategoryArray_[ci].name));
                return;
            }
        }
    }
    // An animation the catalogue no longer lists keeps its file and end; only the length changes.
    auto kept = std::make_shared<MaterialItemModel>();
    kept->materialItemPath = config;
    setMediaAnimation(kept, media_->maEndAnimation() ? Kind::Exit : Kind::Entrance);
}

void ZVEditVideoDynamicView::postEditDynamicClicked(double seekTime, bool isNeedPlay) {
    // The seek time is set on the shared video before the notification goes out, so observers that
    // read it there already find the new value.
    VEMediaManager::shareVirualVideo().setSeekTime(seekTime);
    zv::NotificationCenter::defaultCenter().postNotification(
        zv::Notification::EditDynamicClickedNotification, nullptr,
        {{zv::NotificationKey::materialModel, QVariant::fromValue(materialModel_)},
         {zv::NotificationKey::seekTime, seekTime},
         {zv::NotificationKey::isNeedPlay, isNeedPlay}});
}

// ---- Duration row ----

void ZVEditVideoDynamicView::actionMouseDownForProgressSliderBlock(QMouseEvent*, VideoSlider*, float progress) {
    // The progress is used as a fraction of the clip, unlike the slider's own 0 to 100: 0.25 of 6
    // s is 1.5 s.
    currentDuration_ = double(progress) * maxDuration_;
    if (currentDuration_ <= 0.1) {
        currentDuration_ = 0.1;
        // The length is held at 0.1 s or more and the knob is moved to match, which is about 1.67
        // on a 6 s clip.
        durationSlider_->setDoubleValue(maxDuration_ > 0 ? 0.1 / maxDuration_ * 100 : 0);
    }
    durationTextField_->setStringValue(seconds(currentDuration_));
}

void ZVEditVideoDynamicView::actionProgressForProgressSliderBlock(QMouseEvent* event, VideoSlider* slider,
                                                                  float progress) {
    // Dragging changes only the length held and shown. The record and the engine get it on
    // release, so the animation is not restarted at every step.
    actionMouseDownForProgressSliderBlock(event, slider, progress);
}

void ZVEditVideoDynamicView::actionMouseUpForProgressSliderBlock(QMouseEvent* event, VideoSlider* slider,
                                                                 float progress) {
    actionMouseDownForProgressSliderBlock(event, slider, progress);
    applyCurrentAnimation();
}

void ZVEditVideoDynamicView::actionMouseDownForTextFieldBlock(RDTextField* field) {
    if (durationEnabled_) {
        field->becomeFirstResponder();
    }
}

void ZVEditVideoDynamicView::actionMouseUpForTextFieldBlock(RDTextField* field) {
    // An empty field stands for the default length, which is the whole clip for a whole-clip tab
    // and 1 second otherwise.
    if (field->stringValue().trimmed().isEmpty()) {
        field->setStringValue(seconds(shownKind() == Kind::WholeClip ? maxDuration_ : 1.0));
    }
    bool ok = false;
    double value = field->stringValue().trimmed().toDouble(&ok);
    // Text such as nan or inf is parsed as a number. NaN fails both comparisons below and would
    // pass through the limits, so it is turned into 0 like unreadable text.
    if (!ok || !std::isfinite(value)) {
        value = 0;
    }
    // The lower limit is applied last, so the length is never below 0.01 even when the clip's
    // length is 0. On a 6 s clip, 9 becomes 6 and unreadable text becomes 0.01.
    value = value >= maxDuration_ ? maxDuration_ : value;
    value = value < 0.01 ? 0.01 : value;
    currentDuration_ = value;
    showDuration();
    applyCurrentAnimation();
}

// ---- Reset, Cancel, language ----

void ZVEditVideoDynamicView::resetParameters() {
    if (dataSourceArray_.empty() || items_.empty()) {
        return;
    }
    // The first cell is the no-animation entry, so Reset takes the same path as a double click on
    // it: marks, duration row, record and engine are all brought in line.
    dynamicItemDoubleClicked(items_.front());
}

// Puts back all four animation values from the opening copy and sends them to the engine from the
// live record, so the two agree. The preview returns to the clip's start, or to 0 without a model,
// and does not play.
void ZVEditVideoDynamicView::cancelParameters(const ZVTrackMaterialModelPtr&, const VEMediaPtr& o, const VEAudioPtr&) {
    if (!media_ || !o) {
        return;
    }
    media_->setMaStartTime(o->maStartTime());
    media_->setMaDurationTime(o->maDurationTime());
    media_->setMaConfig(o->maConfig());
    media_->setMaEndAnimation(o->maEndAnimation());
    rdVESetMediaAnimation(media_->hMedia(), media_->maConfig().toUtf8().constData(), int32_t(media_->maEndAnimation()),
                          ZVSecondsToMicroseconds(media_->maStartTime()),
                          ZVSecondsToMicroseconds(media_->maDurationTime()));
    postEditDynamicClicked(materialModel_ ? materialModel_->mediaOriginTime() : 0, false);
}

void ZVEditVideoDynamicView::changeLanguage() {
    // The tab titles and the words that decide a category's kind depend on the language, so the
    // catalogue is loaded again. The layout follows, since new titles can change the size of the
    // tool row.
    requestMaterialCategory();
    layoutPage();
}
