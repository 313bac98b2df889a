/*
 * Keeps one panel factory per place in a process-wide table and turns a show type into such a
 * place. Registration overwrites what a slot held; a caller goes from type to slot with
 * slotForType, then fetches the factory, which is empty when none was registered.
 */
#include "kit/ZVEditPanel.h"

#include <array>

namespace ZVEditPanelRegistry {
namespace {
std::array<Factory, size_t(ZVEditPanelSlot::Count)>& factories() {
    // Being local to the function, the table is built on first use, even when a static initialiser
    // registers early.
    static std::array<Factory, size_t(ZVEditPanelSlot::Count)> table;
    return table;
}
} // namespace

void registerFactory(ZVEditPanelSlot slot, Factory factory) {
    // Nothing checks the index: Count is the table's size and lies past its end.
    factories()[size_t(slot)] = std::move(factory);
}

Factory factory(ZVEditPanelSlot slot) {
    return factories()[size_t(slot)];
}

bool slotForType(quint64 type, ZVEditPanelSlot* slot) {
    ZVEditPanelSlot s;
    switch (type) {
    case EditViewShowTypeEdit:
    case EditViewShowTypeText:
        s = ZVEditPanelSlot::Editor;
        break;
    case EditViewShowTypeAddSubtitle:
        s = ZVEditPanelSlot::Subtitle;
        break;
    case EditViewShowTypeTransition:
        s = ZVEditPanelSlot::Transition;
        break;
    case EditViewShowTypeTailor:
        s = ZVEditPanelSlot::Tailor;
        break;
    case EditViewShowTypeZoom:
        s = ZVEditPanelSlot::Zoom;
        break;
    case EditViewShowTypeMosaic:
        s = ZVEditPanelSlot::Mosaic;
        break;
    case EditViewShowTypeRecord:
        s = ZVEditPanelSlot::Record;
        break;
    default:
        return false;
    }
    if (slot) {
        *slot = s;
    }
    return true;
}

} // namespace ZVEditPanelRegistry
