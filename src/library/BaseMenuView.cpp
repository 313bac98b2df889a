/*
 * Fills a context menu with the rows of a chosen type and turns a click on a row into an action
 * code for the delegate. One table, rowsOfType(), serves both ends: initItems() numbers the rows
 * by their place in it, and menuItemViewClicked() uses that number to find the code again. The
 * file and the selection are only stored for reading back; they do not affect the rows.
 */
#include "library/BaseMenuView.h"

#include "data/ZVLanguageManager.h"

// The order here fixes each row's index, and the same index means different actions in different
// types: 1 is RightMenuClickPIP for RightMenuLocalMovie but RightMenuClickPreview for
// RightMenuLocalMusic.
std::vector<BaseMenuView::Row> BaseMenuView::rowsOfType(qint64 type) {
    switch (type) {
    case RightMenuLocalMovie:
        return {{"BaseMenu_LocalMovie_main", RightMenuClickMain},         {"BaseMenu_LocalMovie_pip", RightMenuClickPIP},
                {"BaseMenu_LocalMovie_preview", RightMenuClickPreview},   {"BaseMenu_LocalMovie_remove", RightMenuClickRemove},
                {"BaseMenu_LocalMovie_open", RightMenuClickOpen},         {"BaseMenu_LocalMovie_properties", RightMenuClickProperties}};
    case RightMenuLocalMusic:
        return {{"BaseMenu_LocalMusic_main", RightMenuClickMain},       {"BaseMenu_LocalMusic_preview", RightMenuClickPreview},
                {"BaseMenu_LocalMusic_remove", RightMenuClickRemove},   {"BaseMenu_LocalMusic_open", RightMenuClickOpen},
                {"BaseMenu_LocalMusic_properties", RightMenuClickProperties}};
    case RightMenuOnline:
        return {{"BaseMenu_Online_main", RightMenuClickMain},
                {"BaseMenu_Online_pip", RightMenuClickPIP},
                {"BaseMenu_Online_preview", RightMenuClickPreview}};
    case RightMenuMusic:
        return {{"BaseMenu_Music_main", RightMenuClickMain}, {"BaseMenu_Music_preview", RightMenuClickPreview}};
    default:
        return {};
    }
}

BaseMenuView::BaseMenuView(const QString& title, qint64 menuType, const QString& resourceFile,
                           const QList<qint64>& selectItems, QWidget* parent)
    : QMenu(title, parent) {
    updateMenuType(menuType, resourceFile, selectItems);
}

void BaseMenuView::updateMenuType(qint64 menuType, const QString& resourceFile, const QList<qint64>& selectItems) {
    rightMenuType_ = menuType;
    resourceFile_ = resourceFile;
    selectItemArray_ = selectItems;
    initItems(); // rows are rebuilt on every update, so they follow the interface language
}

void BaseMenuView::initItems() {
    // actions() returns a list of its own, so removing entries inside the loop does not disturb
    // it. deleteLater() keeps an old row alive until control is back in the event loop, in case
    // the update was started from that row's own click.
    for (QAction* a : actions()) {
        removeAction(a);
        a->deleteLater();
    }
    setMinimumWidth(180);
    const std::vector<Row> rows = rowsOfType(rightMenuType_);
    for (size_t i = 0; i < rows.size(); ++i) {
        // The row carries its index, not its code; the code is looked up on the click.
        auto* row = new BaseMenuItemView(localizedString(QString::fromLatin1(rows[i].key)), static_cast<long>(i), this);
        row->setDelegate(this);
        addAction(row);
    }
}

QList<BaseMenuItemView*> BaseMenuView::rowViews() const {
    QList<BaseMenuItemView*> out;
    for (QAction* a : actions()) {
        // Actions of another kind, such as separators, are left out.
        if (auto* row = qobject_cast<BaseMenuItemView*>(a)) {
            out.push_back(row);
        }
    }
    return out;
}

void BaseMenuView::menuItemViewClicked(BaseMenuItemView* item) {
    const std::vector<Row> rows = rowsOfType(rightMenuType_);
    const long i = item->currentIndex();
    // The index is checked against the present type's table, as a row may outlive a change of
    // type: index 5 exists for RightMenuLocalMovie, but RightMenuMusic has only 0 and 1. Without a
    // delegate the click is dropped.
    if (!delegate_ || i < 0 || i >= static_cast<long>(rows.size())) {
        return;
    }
    delegate_->menuView(this, rows[static_cast<size_t>(i)].code);
}
