#include "editing/ZVEditingPanels.h"

#include "editing/SetUpMainVideoView.h"
#include "editing/ZVEditMainView.h"
#include "editing/ZVEditTransView.h"
#include "editing/ZVMosaicView.h"
#include "editing/ZVTailorView.h"

namespace zv::editing {

void registerPanels() {
    ZVEditPanelRegistry::registerFactory(ZVEditPanelSlot::Editor,
                                         [](QWidget* parent) { return new ZVEditMainView(parent); });
    ZVEditPanelRegistry::registerFactory(ZVEditPanelSlot::Transition,
                                         [](QWidget* parent) { return new ZVEditTransView(parent); });
    ZVEditPanelRegistry::registerFactory(ZVEditPanelSlot::Tailor, [](QWidget* parent) { return new ZVTailorView(parent); });
    ZVEditPanelRegistry::registerFactory(ZVEditPanelSlot::Zoom, [](QWidget* parent) { return new ZVZoomView(parent); });
    ZVEditPanelRegistry::registerFactory(ZVEditPanelSlot::Mosaic, [](QWidget* parent) { return new ZVMosaicView(parent); });
    ZVEditPageRegistry::registerPage(0, [](QWidget* parent) { return new SetUpMainVideoView(parent); });
}

} // namespace zv::editing
