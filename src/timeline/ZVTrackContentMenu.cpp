/*
 * Builds the context menu's entries for one layout at a time. A caller sets the public flags, then
 * calls setMenuType, which makes a fresh list of entries, sums their height, resizes the menu and
 * hands the list to the base class. The constructor settles the looks and leaves the menu hidden.
 */
#include "timeline/ZVTrackContentMenu.h"

#include "data/ZVLanguageManager.h"

#include <memory>

ZVTrackContentMenu::ZVTrackContentMenu(const QRectF& frame, QWidget* parent) : ZVGraphicMenu(parent) {
    setGeometry(frame.toRect());
    setItemHeigh(28);
    setItemTextSize(13);
    setMenuBackgroundColor(Qt::white);
    setItemTextNormalColor(QColor(55, 55, 55));
    // The menu is exactly as tall as its entries: no margin above or below, so it never scrolls.
    ZVEdgeInsets insets = edgeInset();
    insets.top = insets.bottom = 0;
    setEdgeInset(insets);
    hide();
}

void ZVTrackContentMenu::setMenuType(quint64 type) {
    menuType_ = type;
    // Layouts above 4 show what layout 4 shows.
    const quint64 t = std::min<quint64>(type, 4);
    QList<Item> items;
    double height = 0;
    // List and height grow together in these two helpers, so the menu's size can't drift from what
    // it shows. The height uses itemHeigh(), which must be set before the layout is.
    auto entry = [&](quint64 itemType, const char* key, bool enabled) {
        auto item = std::make_shared<ZVTrackContentMenuItemModel>();
        item->itemType = itemType;
        item->titleString = localizedString(QString::fromLatin1(key));
        item->viewEnable = enabled;
        items.append(item);
        height += itemHeigh();
    };
    auto separator = [&] {
        auto item = std::make_shared<ZVTrackContentMenuItemModel>();
        item->isSplit = true;
        items.append(item);
        height += kSeparatorHeight;
    };
    entry(TrackMenuItemTypeUndo, "ZVTrackContentMenu.Undo", canUndo);
    entry(TrackMenuItemTypeRedo, "ZVTrackContentMenu.Redo", canRedo);
    entry(TrackMenuItemTypeCut, "ZVTrackContentMenu.Cut", canCut);
    entry(TrackMenuItemTypeCopy, "ZVTrackContentMenu.Copy", canCopy);
    entry(TrackMenuItemTypePaste, "ZVTrackContentMenu.Paste", canPaste);
    if (t != 0) {
        entry(TrackMenuItemTypeDelete, "ZVTrackContentMenu.Delete", true);
    }
    separator();
    entry(TrackMenuItemTypeSelectAll, "ZVTrackContentMenu.SelectAll", true);
    entry(TrackMenuItemTypeTrackSelect, "ZVTrackContentMenu.TrackSelect", canTrackSelect);
    entry(TrackMenuItemTypeCancelSelect, "ZVTrackContentMenu.CancelSelect", true);
    separator();
    if (t >= 1 && t <= 3) {
        entry(TrackMenuItemTypeEdite, "ZVTrackContentMenu.Edite", canEdite);
    }
    if (t == 1) {
        entry(TrackMenuItemTypeTailor, "ZVTrackContentMenu.Tailor", canTailor);
    }
    if (t == 1 || t == 2) {
        // Both labels carry the same command. Unmuting stays enabled whatever canMute says, so a
        // muted clip can be turned back on.
        if (isCancleMute) {
            entry(TrackMenuItemTypeMute, "ZVTrackContentMenu.CancleMute", true);
        } else {
            entry(TrackMenuItemTypeMute, "ZVTrackContentMenu.Mute", canMute);
        }
    }
    if (t == 1) {
        entry(TrackMenuItemTypeSplitAudio, "ZVTrackContentMenu.SplitAudio", canSplitAudio);
        entry(TrackMenuItemTypeZoom, "ZVTrackContentMenu.Zoom", canZoom);
        entry(TrackMenuItemTypeMosaic, "ZVTrackContentMenu.Mosaic", canMosaic);
    }
    if (t != 0) {
        entry(TrackMenuItemTypeSegmentation, "ZVTrackContentMenu.Segmentation", canSegmentation);
    }
    if (t == 1) {
        entry(TrackMenuItemTypeFreezeFrame, "ZVTrackContentMenu.FreezeFrame", canFreezeFrame);
    }
    // In layout 0 the separator before the clip commands already stands right above the export
    // entry; another one would leave two in a row.
    if (t != 0) {
        separator();
    }
    entry(TrackMenuItemTypePartExport, "ZVTrackContentMenu.PartExport", canPartExport);

    // Layout 0 has 9 entries and 2 separators, 9 * 28 + 2 * 7 = 266 points; layout 1 has 18 and 3,
    // which makes 525. English labels get the wider menu.
    const int width = ZVLanguageManager::isEnglishLanguage() ? 200 : 120;
    setGeometry(QRect(pos(), QSize(width, qRound(height))));
    dataSource().clear();
    dataSource().append(items);
    reloadMenuItems();
}
