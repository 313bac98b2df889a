// The timeline's right-click menu: what lies under the pointer decides the layout and which entries
// are enabled; a chosen entry runs the timeline's command.
#include "timeline/ZVTrackContent.h"

#include "data/ZVEditViewManager.h"
#include "kit/ZVFlippedView.h"
#include "kit/ZVMouseDownMonitor.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "timeline/ZVTrackContentMenu.h"
#include "timeline/ZVTrackTransitionView.h"
#include "timeline/ZVTrackUndoManager.h"
#include "timeline/ZVTrackZoomView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

namespace {

// Escape closes the open menu, wherever the keyboard's focus is: the key is taken before an Escape
// shortcut of the window or a focused field can have it.
class MenuEscape : public QObject {
public:
    // The menu is passed as QObject parent, so the filter dies with it and menu_ needs no null
    // test. Installed on the application object, it sees a key event before the widget that has
    // the focus does.
    explicit MenuEscape(ZVGraphicMenu* menu) : QObject(menu), menu_(menu) { qApp->installEventFilter(this); }

protected:
    // Qt first sends ShortcutOverride for a key. Accepting it claims the key as plain input, so a
    // window shortcut on Escape does not fire, and the KeyPress that follows arrives here too.
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        // The type test has to stay in front: it guarantees that the event is a QKeyEvent before
        // the cast below reads its key.
        if ((type != QEvent::ShortcutOverride && type != QEvent::KeyPress) || !menu_->isShown() ||
            static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape) {
            return QObject::eventFilter(watched, event);
        }
        event->accept();
        // Hiding waits for the KeyPress. Done at the ShortcutOverride, it would make isShown()
        // false, and the KeyPress that follows would slip through to the focused widget.
        if (type == QEvent::KeyPress) {
            menu_->hiddenMenuView();
        }
        return true;
    }

private:
    ZVGraphicMenu* menu_;
};

} // namespace

// The menu is built on the first call and kept, so the Escape filter, the mouse monitor and the
// click connection are set up once. finishSelectAll() also calls this, so the menu can exist
// before the first right-click.
ZVTrackContentMenu* ZVTrackContent::graphicMenu() {
    if (!graphicMenu_) {
        graphicMenu_ = new ZVTrackContentMenu(QRectF(0, 50, 150, 100), this);
        new MenuEscape(graphicMenu_);
        // A right-click elsewhere closes the menu and goes on, so that the timeline opens it there. This
        // monitor comes before the menu's own, which would take the click for closing alone.
        QPointer<ZVTrackContentMenu> menu(graphicMenu_);
        ZVMouseDownMonitor::shared().addLocalMonitor(graphicMenu_, [menu](QMouseEvent* event) {
            if (menu && menu->isShown() && event->button() == Qt::RightButton &&
                !ZVMouseDownMonitor::globalRect(menu).contains(event->globalPosition())) {
                menu->hiddenMenuView();
            }
            return false;
        });
        connect(graphicMenu_, &ZVGraphicMenu::clickedAtIndex, this,
                [this](ZVGraphicMenu* menu, int index) { graphicMenuClickedAtIndex(menu, index); });
    }
    return graphicMenu_;
}

void ZVTrackContent::postUndoRedoStateChangedNotification() {
    zv::NotificationCenter::defaultCenter().postNotification(zv::Notification::UndoRedoStateChangedNotification);
}

void ZVTrackContent::rightMenuRightMouseDown(QMouseEvent* event) {
    rightMenuRightMouseDown(event->position());
}

// Works in a fixed order: record the selection, find what was hit, set type and flags for that
// hit, then show the menu. The recorded point, row key and selection stay in members, because the
// chosen command runs later and reads them from there.
void ZVTrackContent::rightMenuRightMouseDown(const QPointF& point) {
    ZVTrackContentMenu* menu = graphicMenu();
    const ZVTrackUndoManager& undo = ZVTrackUndoManager::sharedManager();
    menu->canUndo = !undo.undoArray().isEmpty();
    menu->canRedo = !undo.redoArray().isEmpty();

    // The point in the content's coordinates (cells and markers are framed in them).
    const QPointF inContent = contentView()->mapFrom(this, point);
    // Cell and marker frames ignore scrolling, so the horizontal offset is added back: a pointer
    // 100 into the view with a scroll of 250 tests at 350. The rows have no such offset here.
    const QPointF p(inContent.x() + scrollOffsetX_, inContent.y());
    clickedPointValue_ = p;

    // A row gets an entry when its first selected cell is appended, never an empty list. That is
    // why isEmpty() further down can stand for "nothing is selected".
    selectedMaterialViewDic_.clear();
    for (auto it = materialViewDic_->cbegin(); it != materialViewDic_->cend(); ++it) {
        for (auto c = it->crbegin(); c != it->crend(); ++c) {
            if ((*c)->selected() != 0) {
                selectedMaterialViewDic_[it.key()].append(*c);
            }
        }
    }

    // What was hit: a transition marker first, then zoom segments and clips.
    qint64 transitionHit = -1;
    // A marker that is hidden must not catch the click. The first match ends the search, and the
    // index stays at -1 when none matches, which is what lets the clip search below run.
    for (auto it = transitionViewDic_.cbegin(); it != transitionViewDic_.cend(); ++it) {
        if (it.value() && it.value()->isVisibleTo(this) && it.value()->frame().contains(p)) {
            transitionHit = it.key().toLongLong();
            break;
        }
    }
    ZVTrackMaterialView* clipHit = nullptr;
    qint64 zoomHit = -1;
    QString hitKey;
    if (transitionHit < 0) {
        for (auto it = materialViewDic_->cbegin(); it != materialViewDic_->cend() && !clipHit; ++it) {
            // Cells are tried from the end of the row's list, so where two frames overlap the
            // later one is taken.
            for (auto c = it->crbegin(); c != it->crend(); ++c) {
                ZVTrackMaterialView* cell = *c;
                // Zoom segments are framed relative to their cell: for a cell starting at 300, a
                // click at 350 is tested at 50. They are tested before the cell's own frame, so a
                // click on a segment counts as a zoom hit and not as a clip hit.
                const QPointF local = p - cell->frame().topLeft();
                for (qint64 z = cell->zoomViewArray().size() - 1; z >= 0; --z) {
                    if (cell->zoomViewArray()[z]->frame().contains(local)) {
                        zoomHit = z;
                        break;
                    }
                }
                if (zoomHit >= 0 || cell->frame().contains(p)) {
                    clipHit = cell;
                    hitKey = it.key();
                    if (zoomHit < 0) {
                        setCurrentKey(it.key());
                    }
                    break;
                }
            }
        }
    }
    // A transition marker lies on the main track: Select Track on it selects that row.
    rightClickedTrackKey_ = transitionHit >= 0 ? QStringLiteral("0") : hitKey;

    if (transitionHit >= 0 || zoomHit >= 0) {
        if (transitionHit >= 0) {
            transitionIndex_ = transitionHit;
            transitionMouseDown(p.x());
            // The marker's index may lie past the end of the main-track list; null is then passed
            // instead of reading out of range.
            clickedOnTransition(transitionHit < mainTrackMaterialArray_.size() ? mainTrackMaterialArray_[transitionHit]
                                                                              : nullptr);
        } else {
            setCurrentDragView(clipHit);
            setCurrentZoomView(clipHit->zoomViewArray()[zoomHit]);
            clipHit->setZoomSelectedIndex(zoomHit);
            if (mDelegate_) {
                mDelegate_->trackContentClickedOnZoomView(this, clipHit);
            }
        }
        menu->setMenuType(3);
        menu->canUndo = menu->canRedo = menu->canCut = menu->canCopy = false;
        menu->canPaste = menu->canSegmentation = menu->canPartExport = false;
        menu->canTrackSelect = !selectedMaterialViewDic_.isEmpty();
    } else if (clipHit) {
        // Right-clicking a clip that is already selected keeps the whole selection. An unselected
        // one becomes the sole entry, and the record made above is replaced since it predates the
        // change: with A and B selected, a click on C leaves just C for copy and cut.
        if (clipHit->selected() == 0) {
            clearMaterialSelected();
            clipHit->setSelected(1);
            setCurrentDragView(clipHit);
            clickedOnMaterialView(clipHit);
            selectedMaterialViewDic_.clear();
            selectedMaterialViewDic_.insert(hitKey, {clipHit});
        }
        menu->canCut = menu->canCopy = true;
        menu->canTrackSelect = !selectedMaterialViewDic_.isEmpty();
        const ZVTrackMaterialModelPtr m = clipHit->materialModel();
        const VEMediaPtr media = m ? m->media() : nullptr;
        // A cell without a model gets a value meant to match no case and falls to the default, so
        // the cases can use m without a null test.
        switch (m ? m->materialType() : ~0ull) {
        case MaterialTypeVideo:
        case MaterialTypePhoto:
        case MaterialTypeSticker:
            menu->setMenuType(1);
            menu->isCancleMute = media && media->audioMute();
            // Once the sound has been split off, the clip has none of its own left to mute or to
            // split again.
            if (media && media->audioSplit()) {
                menu->canMute = menu->canSplitAudio = false;
            } else {
                menu->canMute = menu->canSplitAudio = m->hasAudioTrack();
            }
            menu->canPartExport = true;
            break;
        case MaterialTypePIPVideo:
        case MaterialTypePIPPhoto:
        case MaterialTypePIPSticker:
            menu->setMenuType(2);
            menu->isCancleMute = media && media->audioMute();
            menu->canMute = m->hasAudioTrack();
            menu->canPartExport = true;
            break;
        case MaterialTypeTitle:
        case MaterialTypeText:
        case MaterialTypeMusic:
        case MaterialTypeVoice:
            menu->setMenuType(3);
            menu->canPartExport = false;
            break;
        case MaterialTypeEffect:
        case MaterialTypeFilter:
        case MaterialTypeOverlay:
            menu->setMenuType(4);
            menu->canPartExport = false;
            break;
        default:
            // Subtitle pieces: the layout of texts (edit and split), never the last click's layout.
            menu->setMenuType(3);
            menu->canPartExport = false;
            break;
        }
        const double o = m ? m->mediaOriginTime() : 0;
        const double length = m ? m->mediaRightTime() - m->mediaLeftTime() : 0;
        // Splitting needs the seek time more than 0.1 inside both ends. A clip from 2.0 with
        // length 3.0 allows it between 2.1 and 4.9; one of length 0.2 or less, or a cell without a
        // model, never does.
        menu->canSegmentation = seekTime_ > o + 0.1 && seekTime_ < o + length - 0.1;
        // Mute and split audio act on the current drag view, not on the recorded selection, so
        // with several clips selected they apply to the one under the pointer.
        setCurrentDragView(clipHit);
    } else {
        menu->setMenuType(0);
        // A click on empty space leaves the selection alone, so cut and copy still work on the
        // clips selected before.
        menu->canCut = menu->canCopy = !selectedMaterialViewDic_.isEmpty();
        menu->canTrackSelect = !rightClickedTrackKey_.isEmpty();
        menu->canSegmentation = menu->canPartExport = false;
    }
    menu->canPaste = !copedMaterialDic_.isEmpty();

    // The menu hangs from the pointer inside the window's content (every Qt view is flipped).
    QWidget* host = window();
    // The type is set again because the branches above call setMenuType() before flags such as
    // canMute and canSegmentation have their values.
    menu->setMenuType(menu->menuType());
    // Placement uses the original widget point, not p, which includes the scroll offset and would
    // shift the menu sideways.
    menu->showMenuInView(host, mapTo(host, point));
}

// While an edit view is open the click is dropped and the menu is left as it is. Separators and
// entries of another model type, for which the cast gives null, are ignored in the same way.
void ZVTrackContent::graphicMenuClickedAtIndex(ZVGraphicMenu* menu, int index) {
    if (ZVEditViewManager::sharedManager().editViewShowType() != EditViewShowTypeNone || !menu || index < 0 ||
        index >= menu->dataSource().size()) {
        return;
    }
    const auto item = std::dynamic_pointer_cast<ZVTrackContentMenuItemModel>(menu->dataSource()[index]);
    if (!item || item->isSplit) {
        return;
    }
    // Becomes null if the timeline is destroyed, so that neither the undo and redo callbacks nor
    // the closing step at the end touch a dead object.
    QPointer<ZVTrackContent> weak(this);
    switch (item->itemType) {
    case TrackMenuItemTypeUndo:
        ZVTrackUndoManager::sharedManager().undoWithFinishBlock([weak](bool, bool, const ZVTrackUndoModelPtr& r) {
            if (weak) {
                weak->undoActionWithModel(r);
            }
        });
        postUndoRedoStateChangedNotification();
        break;
    case TrackMenuItemTypeRedo:
        ZVTrackUndoManager::sharedManager().redoWithFinishBlock([weak](bool, bool, const ZVTrackUndoModelPtr& r) {
            if (weak) {
                weak->redoActionWithModel(r);
            }
        });
        postUndoRedoStateChangedNotification();
        break;
    case TrackMenuItemTypeCut:
        // Copying has to come before deleting: copySelectedMaterialView() skips cells that are no
        // longer in the timeline, so the other order would leave nothing to paste.
        copySelectedMaterialView();
        deleteSelectedMaterialView();
        selectedMaterialViewDic_.clear(); // its cells are gone
        break;
    case TrackMenuItemTypeCopy:
        copySelectedMaterialView();
        break;
    case TrackMenuItemTypePaste:
        pasteMaterials();
        break;
    case TrackMenuItemTypeDelete:
        deleteSelectedMaterialView();
        selectedMaterialViewDic_.clear();
        break;
    case TrackMenuItemTypeSelectAll:
        selectAllMaterial();
        break;
    case TrackMenuItemTypeTrackSelect:
        // Uses the row key recorded at the right-click: after a hit on row 2, the clips of that
        // row are selected and those of the other rows deselected.
        selectTrackMaterials();
        break;
    case TrackMenuItemTypeCancelSelect:
        deSelectAllMaterial();
        break;
    case TrackMenuItemTypeMute:
        muteSelectedMaterialView();
        break;
    case TrackMenuItemTypeSplitAudio:
        splitAudioSelectedMaterialView();
        break;
    case TrackMenuItemTypeSegmentation:
        segmentationSelectedMaterialView();
        break;
    case TrackMenuItemTypeFreezeFrame:
        freezeFrameSelectedMaterialView();
        break;
    case TrackMenuItemTypePartExport:
        // The export dialog runs modally: the menu goes first.
        menu->hiddenMenuView();
        partExportSelectedMaterialView();
        // Returns instead of breaking, since the menu is already hidden and must not be touched
        // again after the dialog.
        return;
    case TrackMenuItemTypeEdite:
        editSelectedMaterialView();
        break;
    case TrackMenuItemTypeTailor:
        tailorSelectedMaterialView();
        break;
    case TrackMenuItemTypeZoom:
        zoomMainTrackMaterialView();
        break;
    case TrackMenuItemTypeMosaic:
        mosaicSelectedMaterialView();
        break;
    default:
        break;
    }
    if (weak) {
        menu->hiddenMenuView();
    }
}
