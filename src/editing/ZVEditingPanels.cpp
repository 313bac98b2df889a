/*
 * Ties slot and page keys to the widget classes that serve them. ZVEditPanelRegistry is filled by
 * panel slot and ZVEditPageRegistry by page number. An entry is a lambda that captures nothing and
 * builds its widget when called, so registering creates no widget by itself. Code that asks for a
 * panel or page must therefore run after registerPanels().
 */
#include "editing/ZVEditingPanels.h"

#include "editing/AudioSetUpView.h"
#include "editing/GreenScreenKeyerView.h"
#include "editing/SetUpMainVideoView.h"
#include "editing/ZVEditBlendView.h"
#include "editing/ZVEditEnum.h"
#include "editing/ZVEditMainView.h"
#include "editing/ZVEditTransView.h"
#include "editing/ZVEditVideoDynamicView.h"
#include "editing/ZVEditValueRowsPage.h"
#include "editing/ZVMosaicView.h"
#include "editing/ZVTailorView.h"

namespace zv::editing {

void registerPanels() {
    // The parent handed to a factory goes on to the widget's constructor. By Qt's parent rule the
    // widget is then deleted with that parent; with a null parent the caller would have to delete
    // it.
    ZVEditPanelRegistry::registerFactory(ZVEditPanelSlot::Editor,
                                         [](QWidget* parent) { return new ZVEditMainView(parent); });
    ZVEditPanelRegistry::registerFactory(ZVEditPanelSlot::Transition,
                                         [](QWidget* parent) { return new ZVEditTransView(parent); });
    ZVEditPanelRegistry::registerFactory(ZVEditPanelSlot::Tailor, [](QWidget* parent) { return new ZVTailorView(parent); });
    ZVEditPanelRegistry::registerFactory(ZVEditPanelSlot::Zoom, [](QWidget* parent) { return new ZVZoomView(parent); });
    ZVEditPanelRegistry::registerFactory(ZVEditPanelSlot::Mosaic, [](QWidget* parent) { return new ZVMosaicView(parent); });
    // The main-track page has the plain key 0, while the pages below use EditTabItemType values; a
    // tab type equal to 0 would share its key.
    ZVEditPageRegistry::registerPage(0, [](QWidget* parent) { return new SetUpMainVideoView(parent); });
    ZVEditPageRegistry::registerPage(EditTabItemTypePipVideo,
                                     [](QWidget* parent) { return new SetUpVideoView(parent); });
    ZVEditPageRegistry::registerPage(EditTabItemTypePalette, [](QWidget* parent) { return new PaletteView(parent); });
    ZVEditPageRegistry::registerPage(EditTabItemTypeSkin, [](QWidget* parent) { return new SkinMainView(parent); });
    ZVEditPageRegistry::registerPage(EditTabItemTypeBlend, [](QWidget* parent) { return new ZVEditBlendView(parent); });
    ZVEditPageRegistry::registerPage(EditTabItemTypeAudio, [](QWidget* parent) { return new AudioSetUpView(parent); });
    ZVEditPageRegistry::registerPage(EditTabItemTypeGreenScreen,
                                     [](QWidget* parent) { return new GreenScreenKeyerView(parent); });
    ZVEditPageRegistry::registerPage(EditTabItemTypeDynamicEffect,
                                     [](QWidget* parent) { return new ZVEditVideoDynamicView(parent); });
    ZVEditPageRegistry::registerPage(EditTabItemTypeMask,
                                     [](QWidget* parent) { return new ZVEditMaskImageView(parent); });
}

} // namespace zv::editing
