/*
 * Shows the user's own music files as a scrolling list where one can be added, chosen or removed,
 * and keeps that list in a JSON file. The constructor starts a load on a serial queue; until
 * listLoaded runs on the main thread, added files wait in pendingFiles_ and nothing is saved.
 * Later changes go to dataSourceArray_ and are followed by reloadData, which binds a small pool of
 * reused rows to the part in sight. The destructor queues the save, working from a snapshot.
 * Entries of the file that are not objects are carried along and written back in place.
 */
#include "speech/ZVTTSMusicLocalView.h"

#include "data/ZVFileManager.h"
#include "data/ZVLanguageManager.h"
#include "kit/ZVGraphicButton.h"
#include "kit/ZVLabel.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "platform/Dispatch.h"
#include "platform/DispatchGuard.h"
#include "platform/OwnFiles.h"
#include "platform/Paths.h"
#include "speech/ZVSpeechViews.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <limits>

namespace N = zv::Notification;

namespace {
const QColor kBox(39, 39, 39);
const QColor kGrey(153, 153, 153);
const QColor kBlue(40, 135, 255);

void fill(QWidget* w, const QColor& color) {
    // A plain child widget does not paint its palette's window colour unless auto-fill is on.
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, color);
    w->setPalette(pal);
}

ZVGraphicButton* makeTextButton(QWidget* parent, const QString& key) {
    auto* b = new ZVGraphicButton(parent);
    b->setTitleFontSize(14);
    b->setNormalColor(kGrey);
    b->setHoverColor(QColor(98, 168, 255));
    b->setHighlightColor(QColor(37, 136, 255));
    b->setSelectedColor(kBlue);
    b->setGraphicAlignment(1);
    b->setTitleKey(key);
    return b;
}

// The panel's default file chooser, run modally; a cancelled dialog gives an empty path, which
// uploadButtonAction ignores.
QString defaultOpenPanel(QWidget* parent) {
    QFileDialog dialog(parent);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDirectory(zv::Paths::documentsDirectory());
    dialog.setNameFilter(QStringLiteral("Audio (*.mp3 *.aac *.flac *.m4a *.wav)"));
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                   : QString();
}

// Every read and write of a list file, in the order asked: a panel opened while the last one's
// list is still being written reads what that write leaves, never the list before it.
zv::SerialQueue& listFileQueue() {
    static zv::SerialQueue queue(QStringLiteral("tts-local-music-list"));
    return queue;
}

// Objects become models; anything else is kept in `foreign` with the number of models read before
// it. [A, 7, B] gives the list A, B and one foreign entry {1, 7}. A root that is not an array
// gives an empty list, and a null `foreign` drops the other entries.
std::vector<ZVTTSMusicPtr> parseList(const QString& path, QString* problem, ZVTTSForeignEntries* foreign) {
    std::vector<ZVTTSMusicPtr> out;
    const zv::json::Json root = ZVFileManager::sharedManager().readArrayFromJsonFile(path, problem);
    if (!root.is_array()) {
        return out;
    }
    out.reserve(root.size());
    for (const zv::json::Json& e : root) {
        if (e.is_object()) {
            out.push_back(std::make_shared<ZVTTSMusicModel>(ZVTTSMusicModel::jsonMapper().fromJson(e)));
        } else if (foreign) {
            foreign->push_back({out.size(), e});
        }
    }
    return out;
}

// What one entry writes: its texts never change once it is listed, so the entry itself is shared
// with the writer; the values the speech window and the picker change are taken as they are now.
struct EntrySnapshot {
    std::shared_ptr<const ZVTTSMusicModel> entry;
    double volume;
    bool isAudition, isSelected, isLocal;
};

// Call it on the thread that changes the entries, before the work is queued, so that the copied
// values belong to one moment.
std::vector<EntrySnapshot> snapshotOf(const std::vector<ZVTTSMusicPtr>& list) {
    std::vector<EntrySnapshot> snapshot;
    snapshot.reserve(list.size());
    for (const ZVTTSMusicPtr& m : list) {
        snapshot.push_back({m, m->volume, m->isAudition, m->isSelected, m->isLocal});
    }
    return snapshot;
}

bool saveList(const std::vector<EntrySnapshot>& list, const ZVTTSForeignEntries& foreign, const QString& path) {
    zv::json::Json root = zv::json::Json::array();
    size_t nextForeign = 0;
    // Writes the foreign entries due before item `before`, relying on their being in file order.
    // With items A, B and the entry {1, 7}, nothing is due at item 0 and 7 goes out at item 1,
    // which restores [A, 7, B].
    const auto foreignUpTo = [&](size_t before) {
        for (; nextForeign < foreign.size() && foreign[nextForeign].before <= before; ++nextForeign) {
            root.push_back(foreign[nextForeign].value);
        }
    };
    for (size_t i = 0; i < list.size(); ++i) {
        foreignUpTo(i);
        // The copy takes its texts from the shared entry; the four values that can change are then
        // overwritten from the snapshot, so the file shows the list as it was when the save was
        // asked for.
        ZVTTSMusicModel m = *list[i].entry;
        m.volume = list[i].volume;
        m.isAudition = list[i].isAudition;
        m.isSelected = list[i].isSelected;
        m.isLocal = list[i].isLocal;
        root.push_back(ZVTTSMusicModel::jsonMapper().toJson(m));
    }
    // Flushes the foreign entries that follow the last item, which is all of them when the list is
    // empty.
    foreignUpTo(std::numeric_limits<size_t>::max());
    QString why;
    if (!zv::json::writeFile(path, root, 4, true, &why)) {
        // Entries deleted or added would come back or go at the next start, unseen.
        zv::notice::tell(localizedString(QStringLiteral("OwnMusicNotSaved")).arg(why));
        return false;
    }
    return true;
}

} // namespace

// What the queue hands to the main thread in one move, so that loading does not touch the view's
// members from the queue.
struct ZVTTSMusicLocalView::LoadedList {
    std::vector<ZVTTSMusicPtr> list;
    ZVTTSForeignEntries foreign;
    QSet<QString> paths;
    QString problem;
    bool fileKept = false;
};

// ---- row ----

ZVTTSMusicLocalCell::ZVTTSMusicLocalCell(QWidget* parent) : QWidget(parent) {
    iconImageView_ = new QLabel(this);
    nameLabel_ = makeSpeechLabel(this, {}, 14, Qt::AlignLeft | Qt::AlignVCenter, kGrey);
    useButton_ = makeTextButton(this, QStringLiteral("TTSMusicItem_apply"));
    // The row changes nothing itself: it passes itself and its model to the delegate, and the
    // panel finds the entry through the row's viewTag.
    useButton_->setAction([this](ZVGraphicButton*) {
        if (delegate_) {
            delegate_->musicLocalCellSelectedMusic(this, musicModel_);
        }
    });
    deleteButton_ = new ZVGraphicButton(this);
    deleteButton_->setNormalImage(speechImage(QStringLiteral("icon_close_normal"), QSize(17, 17)));
    deleteButton_->setHoverImage(speechImage(QStringLiteral("icon_close_hover"), QSize(17, 17)));
    deleteButton_->setHighlightImage(speechImage(QStringLiteral("icon_close_down"), QSize(17, 17)));
    deleteButton_->setAction([this](ZVGraphicButton*) {
        if (delegate_) {
            delegate_->musicLocalCellDeletedMusic(this, musicModel_);
        }
    });
    // Last, because it sets the icon, the label and the use button, which must exist by then.
    setIsSelected(false);
}

void ZVTTSMusicLocalCell::resizeEvent(QResizeEvent*) {
    const int w = width(), h = height();
    iconImageView_->setGeometry(12, (h - 20) / 2, 20, 20);
    // The 143 pixels are the 38 to the left of the name plus what follows it: 6 + 60 for the use
    // button, 6 + 17 for the delete button and a margin of 16. In a row 340 wide the name ends at
    // 235, and the buttons start at 241 and 307. QRect::right() is one less than x + width, hence
    // the + 1 below.
    nameLabel_->setGeometry(38, 0, std::max(0, w - 143), h);
    useButton_->setGeometry(nameLabel_->geometry().right() + 1 + 6, 0, 60, h);
    deleteButton_->setGeometry(useButton_->geometry().right() + 1 + 6, (h - 17) / 2, 17, 17);
}

// Rows are reused, so everything shown from the previous model is replaced here; a null model
// leaves a blank, unselected row.
void ZVTTSMusicLocalCell::setMusicModel(const ZVTTSMusicPtr& model) {
    musicModel_ = model;
    nameLabel_->setStringValue(model ? model->name : QString());
    setToolTip(model ? model->localUrl : QString());
    setIsSelected(model && model->isSelected);
}

void ZVTTSMusicLocalCell::setIsSelected(bool selected) {
    isSelected_ = selected;
    iconImageView_->setPixmap(speechImage(
        selected ? QStringLiteral("tts_local_icon_selected") : QStringLiteral("tts_local_icon_nomal"), QSize(20, 20)));
    nameLabel_->setTextColor(selected ? kBlue : kGrey);
    useButton_->setTitleKey(selected ? QStringLiteral("TTSMusicItem_in_use") : QStringLiteral("TTSMusicItem_apply"));
    useButton_->setButtonState(selected ? ButtonStateSelected : ButtonStateNormal);
    update();
}

void ZVTTSMusicLocalCell::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), isSelected_ ? QColor(30, 30, 30) : kBox);
}

// ---- panel ----

ZVTTSMusicLocalView::ZVTTSMusicLocalView(QWidget* parent, const QString& listPath)
    : QWidget(parent), listPath_(listPath.isEmpty() ? ZVFileManager::sharedManager().ttsLocalMusicPath() : listPath),
      openPanel_(defaultOpenPanel) {
    fill(this, QColor(27, 27, 27));
    contentView_ = new QWidget(this);
    contentView_->setObjectName(QStringLiteral("ttsLocalMusicBox"));
    fill(contentView_, kBox);
    titleLabel_ = makeSpeechLabel(contentView_, QStringLiteral("ZVTTSMusicLocalView_titleString"), 14,
                                  Qt::AlignLeft | Qt::AlignVCenter, kGrey);
    clearButton_ = makeTextButton(contentView_, QStringLiteral("ZVTTSMusicLocalView_clear"));
    clearButton_->setObjectName(QStringLiteral("ttsLocalMusicClear"));
    clearButton_->setAction([this](ZVGraphicButton*) { clearButtonAction(); });
    scrollView_ = new QScrollArea(contentView_);
    scrollView_->setFrameShape(QFrame::NoFrame);
    scrollView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tableView_ = new QWidget;
    fill(tableView_, kBox);
    // The scroll area takes ownership of the table, which is why it was created without a parent.
    scrollView_->setWidget(tableView_);
    fill(scrollView_->viewport(), kBox);
    // Scrolling has to rebind the rows, since widgets exist only for the part of the list in
    // sight.
    connect(scrollView_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { reloadData(); });

    uploadButton_ = new ZVGraphicButton(this);
    uploadButton_->setObjectName(QStringLiteral("ttsLocalMusicAdd"));
    uploadButton_->setTitleFontSize(14);
    uploadButton_->setNormalColor(Qt::white);
    uploadButton_->setHoverColor(Qt::white);
    uploadButton_->setHighlightColor(Qt::white);
    uploadButton_->setNormalCornerRadius(4);
    uploadButton_->setHoverCornerRadius(4);
    uploadButton_->setHighlightCornerRadius(4);
    uploadButton_->setNormalBackgroundColor(QColor(38, 135, 255));
    uploadButton_->setHoverBackgroundColor(QColor(15, 127, 255));
    uploadButton_->setHighlightBackgroundColor(QColor(0, 114, 255));
    uploadButton_->setTitleKey(QStringLiteral("ZVTTSMusicLocalView_add_local"));
    uploadButton_->setAction([this](ZVGraphicButton*) { uploadButtonAction(); });
    messageLabel_ =
        makeSpeechLabel(this, QStringLiteral("ZVTTSMusicLocalView_messageString"), 12, Qt::AlignCenter, kGrey);
    messageLabel_->setObjectName(QStringLiteral("ttsLocalMusicMessage"));
    zv::NotificationCenter::defaultCenter().addObserver(this, N::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { ChangeLoanguage(); });

    // Comes last because it updates the message and lays out the widgets created above.
    loadList();
}

ZVTTSMusicLocalView::~ZVTTSMusicLocalView() {
    // The notification centre must not call back into a destroyed panel. The save queued next
    // holds its own copies and does not refer to the panel.
    zv::NotificationCenter::defaultCenter().removeObserver(this);
    resetDataSourceToJson();
}

void ZVTTSMusicLocalView::loadList() {
    // A list of a hundred thousand files takes seconds to parse: the window answers meanwhile.
    isLoading_ = true;
    showMessage();
    reloadData();
    const zv::DispatchGuard guard(this);
    const QString path = listPath_;
    // The panel may be destroyed while this runs, so the block works only on `path` and `loaded`;
    // `this` is merely passed on, together with the guard, to the main-thread call.
    listFileQueue().async([this, guard, path] {
        auto loaded = std::make_shared<LoadedList>();
        loaded->list = parseList(path, &loaded->problem, &loaded->foreign);
        // Asked straight after the read, in the same turn of the queue. When it is true,
        // resetDataSourceToJson leaves the file alone.
        loaded->fileKept = zv::isProtectedFromOverwrite(path);
        loaded->paths.reserve(qsizetype(loaded->list.size()));
        for (const ZVTTSMusicPtr& m : loaded->list) {
            // Nothing read from the file is in use.
            m->isSelected = false;
            if (!m->localUrl.isEmpty()) {
                loaded->paths.insert(m->localUrl);
            }
        }
        zv::Dispatch::main(guard, [this, loaded] { listLoaded(std::move(*loaded)); });
    });
}

void ZVTTSMusicLocalView::listLoaded(LoadedList&& loaded) {
    // Must be false before the waiting files are opened below, or openFile would put them back in
    // the waiting list.
    isLoading_ = false;
    dataSourceArray_ = std::move(loaded.list);
    foreignEntries_ = std::move(loaded.foreign);
    musicPathSet_ = std::move(loaded.paths);
    listProblem_ = std::move(loaded.problem);
    listFileKept_ = loaded.fileKept;
    showMessage();
    // These files were chosen during the load. They join after the file's own entries, and
    // openFile skips those the file already lists.
    const QStringList added = std::exchange(pendingFiles_, {});
    for (const QString& path : added) {
        openFile(path);
    }
    // Needed even though openFile reloads, because there may have been no waiting files or none
    // that were new.
    reloadData();
}

void ZVTTSMusicLocalView::showMessage() {
    // A problem goes in place of the hint, where the user looks when the list comes up empty.
    if (isLoading_ || listProblem_.isEmpty()) {
        messageLabel_->setMaximumNumberOfLines(1);
        messageLabel_->setToolTip(QString());
        messageLabel_->setLocalizedKey(isLoading_ ? QStringLiteral("ZVTTSMusicLocalView_loading")
                                                  : QStringLiteral("ZVTTSMusicLocalView_messageString"));
        return;
    }
    messageLabel_->setLocalizedKey(QString());
    messageLabel_->setMaximumNumberOfLines(4);
    messageLabel_->setStringValue(listProblem_);
    messageLabel_->setToolTip(listProblem_);
}

// Blocks until the reads and writes queued earlier are done. Entries that are not objects are left
// out of the result.
std::vector<ZVTTSMusicPtr> ZVTTSMusicLocalView::readList(const QString& path, QString* problem) {
    std::vector<ZVTTSMusicPtr> out;
    listFileQueue().sync([&] { out = parseList(path, problem, nullptr); });
    return out;
}

bool ZVTTSMusicLocalView::writeList(const std::vector<ZVTTSMusicPtr>& list, const QString& path) {
    bool written = false;
    // The snapshot is taken on the calling thread, before the queue gets the work. No foreign
    // entries are passed, so the file will hold just the given list.
    listFileQueue().sync([&, snapshot = snapshotOf(list)] { written = saveList(snapshot, {}, path); });
    return written;
}

void ZVTTSMusicLocalView::waitForWrites() {
    // The empty block gets its turn after everything queued before it, so returning means that
    // work has ended.
    listFileQueue().sync([] {});
}

// Queues a save of the list as it stands, foreign entries included, and returns without waiting;
// nothing in memory changes.
void ZVTTSMusicLocalView::resetDataSourceToJson() {
    // Before the file has been read the list is not the user's whole list. A failed write leaves the
    // last good file; the list stays in memory.
    if (isLoading_ || listFileKept_) {
        return;
    }
    // The snapshot is what the list is now, taken at a few pointers' cost: a hundred thousand entries
    // copied whole held the main thread for a tenth of a second at every close. Making and writing
    // the file's text is the queue's work.
    listFileQueue().async([snapshot = snapshotOf(dataSourceArray_), foreign = foreignEntries_, path = listPath_] {
        saveList(snapshot, foreign, path);
    });
}

void ZVTTSMusicLocalView::resizeEvent(QResizeEvent*) {
    contentView_->setGeometry(12, 12, 350, std::max(0, height() - 24));
    const int bw = contentView_->width(), bh = contentView_->height();
    titleLabel_->setGeometry(12, 5, bw - 70, 29);
    clearButton_->setGeometry(bw - 58, 5, 46, 29);
    scrollView_->setGeometry(0, 39, bw, std::max(0, bh - 39));
    // The height decides how many rows are needed, and the button and message are placed from the
    // new width.
    reloadData();
}

std::vector<ZVTTSMusicLocalCell*> ZVTTSMusicLocalView::visibleCells() const {
    // The pool never shrinks, so the rows past shownCells_ are hidden leftovers with old models.
    return {cells_.begin(), cells_.begin() + std::min<size_t>(size_t(shownCells_), cells_.size())};
}

void ZVTTSMusicLocalView::reloadData() {
    // From the scroll area's own frame: its viewport is laid out only once it shows.
    const int rows = int(dataSourceArray_.size());
    const int rowsHeight = rows * ZVTTSMusicLocalCell::kHeight;
    // The scroll bar's width is given up only when the rows do not fit the height.
    const int w = scrollView_->width() -
                  (rowsHeight > scrollView_->height() ? scrollView_->verticalScrollBar()->sizeHint().width() : 0);
    // The table gets the full height of the list, so the scroll range is right although few row
    // widgets exist. Shrinking it can pull the scroll bar back and run this method again through
    // valueChanged, so the position is read only afterwards.
    tableView_->resize(w, std::max(scrollView_->height(), rowsHeight));
    // Rows only for the part of the list in sight (and one more): a list of a hundred thousand
    // files costs no more widgets than one of ten. Rows are kept and reused: the one whose button
    // led here may still be inside its handler.
    const int first = std::clamp(scrollView_->verticalScrollBar()->value() / ZVTTSMusicLocalCell::kHeight, 0,
                                 std::max(0, rows - 1));
    // The division rounds down and the first row may be half scrolled out, hence + 2. With rows 40
    // high, a view of 300 and an offset of 50, first is 1 and up to 9 rows are shown, covering 40
    // to 400. An empty list gives 0.
    const int shown = std::min(rows - first, scrollView_->height() / ZVTTSMusicLocalCell::kHeight + 2);
    while (int(cells_.size()) < shown) {
        auto* cell = new ZVTTSMusicLocalCell(tableView_);
        cell->setObjectName(QStringLiteral("ttsLocalMusicRow_%1").arg(cells_.size()));
        cell->useButton()->setObjectName(QStringLiteral("ttsLocalMusicUse_%1").arg(cells_.size()));
        cell->deleteButton()->setObjectName(QStringLiteral("ttsLocalMusicDelete_%1").arg(cells_.size()));
        cell->setMDelegate(this);
        cells_.push_back(cell);
    }
    shownCells_ = std::max(0, shown);
    for (size_t i = 0; i < cells_.size(); ++i) {
        ZVTTSMusicLocalCell* cell = cells_[i];
        if (int(i) < shownCells_) {
            const int row = first + int(i);
            cell->setGeometry(0, row * ZVTTSMusicLocalCell::kHeight, w, ZVTTSMusicLocalCell::kHeight);
            // Model and tag are set together: the handlers look the entry up by the tag, so a row
            // whose tag lagged behind would act on another entry.
            cell->setMusicModel(dataSourceArray_[size_t(row)]);
            cell->setViewTag(row);
            cell->show();
        } else {
            cell->hide();
        }
    }
    // Also the case during a load that starts with no entries: the box is hidden and the button
    // and message take the full width.
    if (dataSourceArray_.empty()) {
        hiddenTableView();
    } else {
        showTableView();
    }
}

void ZVTTSMusicLocalView::showTableView() {
    contentView_->show();
    const int right = contentView_->geometry().right() + 1;
    // Centred in the space to the right of the box. The box ends at 362, so in a panel 700 wide
    // the button starts at 362 + (700 - 362 - 120) / 2 = 471.
    uploadButton_->setGeometry(right + (width() - right - 120) / 2, 188, 120, 30);
    messageLabel_->setGeometry(right + 12, uploadButton_->geometry().bottom() + 1 + 16,
                               std::max(0, width() - right - 24), messageHeight());
}

int ZVTTSMusicLocalView::messageHeight() const {
    // Sixteen pixels a line, for the one or four lines that showMessage allows. The condition has
    // to stay the same as the one there.
    return isLoading_ || listProblem_.isEmpty() ? 16 : 64;
}

void ZVTTSMusicLocalView::hiddenTableView() {
    contentView_->hide();
    uploadButton_->setGeometry((width() - 120) / 2, 188, 120, 30);
    messageLabel_->setGeometry(12, uploadButton_->geometry().bottom() + 1 + 16, std::max(0, width() - 24),
                               messageHeight());
}

void ZVTTSMusicLocalView::ChangeLoanguage() {
    // Rebinding the visible rows sets the title key of their use buttons again.
    reloadData();
    update();
}

// Leaves the delegate uninformed, unlike a delete or a clear that removes the music in use.
void ZVTTSMusicLocalView::clearSelectedState() {
    for (const ZVTTSMusicPtr& m : dataSourceArray_) {
        m->isSelected = false;
    }
    reloadData();
}

void ZVTTSMusicLocalView::uploadButtonAction() {
    const QString path = openPanel_ ? openPanel_(this) : QString();
    if (!path.isEmpty()) {
        openFile(path);
    }
}

void ZVTTSMusicLocalView::openFile(const QString& path) {
    // listLoaded replaces the whole list, so an entry added now would be lost; the path waits
    // instead, once however often it is chosen.
    if (isLoading_) {
        if (!path.isEmpty() && !pendingFiles_.contains(path)) {
            pendingFiles_.append(path);
        }
        return;
    }
    // musicPathSet_ mirrors the localUrl values in the list, so a duplicate is found without a
    // search. Adding, deleting and clearing must update both. Paths are compared as plain text.
    if (path.isEmpty() || musicPathSet_.contains(path)) {
        return;
    }
    auto m = std::make_shared<ZVTTSMusicModel>();
    m->name = QFileInfo(path).fileName();
    m->localUrl = path;
    m->isLocal = true;
    dataSourceArray_.push_back(std::move(m));
    musicPathSet_.insert(path);
    reloadData();
}

void ZVTTSMusicLocalView::musicLocalCellSelectedMusic(ZVTTSMusicLocalCell* cell, const ZVTTSMusicPtr& model) {
    const int row = cell->viewTag();
    if (row < 0 || row >= int(dataSourceArray_.size())) {
        return;
    }
    // Clears every other flag in the same pass, so one entry at most is in use.
    for (size_t i = 0; i < dataSourceArray_.size(); ++i) {
        dataSourceArray_[i]->isSelected = int(i) == row;
    }
    reloadData();
    if (delegate_) {
        delegate_->musicLocalViewSelectedMusic(this, model);
    }
}

void ZVTTSMusicLocalView::musicLocalCellDeletedMusic(ZVTTSMusicLocalCell* cell, const ZVTTSMusicPtr& model) {
    const int row = cell->viewTag();
    // The pointer comparison makes sure that the row still stands for the entry the button was
    // showing; if not, nothing is deleted.
    if (row < 0 || row >= int(dataSourceArray_.size()) || dataSourceArray_[size_t(row)] != model) {
        return;
    }
    // The delegate is told while the entry is still in the list.
    if (model->isSelected && delegate_) {
        delegate_->musicLocalCellDeleteSelected(this);
    }
    // `model` refers to the row's own member, which reloadData rebinds to another entry.
    // Everything that needs the deleted one must therefore come before the reload.
    musicPathSet_.remove(model->localUrl);
    dataSourceArray_.erase(dataSourceArray_.begin() + row);
    // Foreign entries behind the deleted item move up by one. In [A, 7, B] the 7 has `before` 1:
    // deleting A makes it 0 and saves [7, B], while deleting B leaves it at 1 and saves [A, 7].
    for (ZVTTSForeignEntry& f : foreignEntries_) {
        f.before -= f.before > size_t(row) ? 1 : 0;
    }
    reloadData();
}

void ZVTTSMusicLocalView::clearButtonAction() {
    // The clearing itself happens in abnormalWindowControllerDoneClicked, which the dialog calls
    // through its delegate; closing it any other way leaves the list alone.
    ZVAbnormalWindowController confirm(this);
    confirm.setMDelegate(this);
    confirm.runModal();
}

void ZVTTSMusicLocalView::abnormalWindowControllerDoneClicked(ZVAbnormalWindowController*, ZVButton*) {
    bool inUse = false;
    // Gathered before the list is emptied, so the delegate hears about it once at most.
    for (const ZVTTSMusicPtr& m : dataSourceArray_) {
        inUse |= m->isSelected;
    }
    // The speech window must not keep a music that is no longer listed.
    if (inUse && delegate_) {
        delegate_->musicLocalCellDeleteSelected(this);
    }
    dataSourceArray_.clear();
    // Clearing also forgets the entries that could not be shown, so the next save writes an empty
    // array.
    foreignEntries_.clear();
    musicPathSet_.clear();
    reloadData();
}
