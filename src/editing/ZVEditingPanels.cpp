#include "editing/ZVEditingPanels.h"

#include "editing/SetUpMainVideoView.h"
#include "editing/ZVEditMainView.h"
#include "editing/ZVEditTransView.h"

namespace zv::editing {

void registerPanels() {
    ZVEditPanelRegistry::registerFactory(ZVEditPanelSlot::Editor,
                                         [](QWidget* parent) { return new ZVEditMainView(parent); });
    ZVEditPanelRegistry::registerFactory(ZVEditPanelSlot::Transition,
                                         [](QWidget* parent) { return new ZVEditTransView(parent); });
    ZVEditPageRegistry::registerPage(0, [](QWidget* parent) { return new SetUpMainVideoView(parent); });
}

} // namespace zv::editing
