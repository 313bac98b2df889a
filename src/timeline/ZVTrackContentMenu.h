#pragma once

#include "kit/ZVGraphicMenu.h"
#include "kit/ZVGraphicModel.h"

#include <QtGlobal>

// The commands of the timeline's context menu.
enum TrackMenuItemType : quint64 {
    TrackMenuItemTypeUndo = 0,
    TrackMenuItemTypeRedo = 1,
    TrackMenuItemTypeCut = 2,
    TrackMenuItemTypeCopy = 3,
    TrackMenuItemTypePaste = 4,
    TrackMenuItemTypeDelete = 5,
    TrackMenuItemTypeSelectAll = 6,
    TrackMenuItemTypeTrackSelect = 7,
    TrackMenuItemTypeCancelSelect = 8,
    TrackMenuItemTypeEdite = 9,
    TrackMenuItemTypeTailor = 10,
    TrackMenuItemTypeMute = 11,
    TrackMenuItemTypeSplitAudio = 12,
    TrackMenuItemTypeZoom = 13,
    TrackMenuItemTypeMosaic = 14,
    TrackMenuItemTypeSegmentation = 15,
    TrackMenuItemTypeFreezeFrame = 16,
    TrackMenuItemTypePartExport = 17,
};

// One entry of the context menu; a separator keeps item type 0 and is no command.
class ZVTrackContentMenuItemModel : public ZVGraphicModel {
public:
    quint64 itemType = 0;
};

// The timeline's right-click menu: its entries follow a layout (menuType 0-4: empty timeline,
// main-track clip, picture-in-picture clip, titles/texts/sound/markers, effects/filters/overlays)
// and the enable flags as they are when the layout is set.
class ZVTrackContentMenu : public ZVGraphicMenu {
    Q_OBJECT
public:
    explicit ZVTrackContentMenu(const QRectF& frame = QRectF(0, 50, 150, 100), QWidget* parent = nullptr);

    quint64 menuType() const { return menuType_; }
    // Stores the layout and rebuilds the entries, width and height from the flags as they are now.
    void setMenuType(quint64 type);

    bool canUndo = true;
    bool canRedo = true;
    bool canCut = true;
    bool canCopy = true;
    bool canPaste = true;
    bool canTrackSelect = true;
    bool canEdite = true;
    bool canTailor = true;
    bool canMute = true;
    bool canSplitAudio = true;
    bool canZoom = true;
    bool canMosaic = true;
    bool canSegmentation = true;
    bool canFreezeFrame = true;
    bool canPartExport = true;
    bool isCancleMute = false;

    static constexpr double kSeparatorHeight = 7;

private:
    quint64 menuType_ = 0;
};
