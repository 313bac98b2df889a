#pragma once

namespace zv::editing {

// Plugs the clip editor, its main-track page and the transition length panel into the main
// window's panel area (ZVEditPanelRegistry, ZVEditPageRegistry). Main thread, once at start-up.
void registerPanels();

} // namespace zv::editing
