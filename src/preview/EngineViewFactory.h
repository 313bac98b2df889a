#pragma once
// Connects the engine's preview to Qt: after this, rdVEGetPreview returns a new
// ZVEnginePreviewView (as QWidget*, owned by whoever adds it to a host) and the engine's pictures
// reach it. The application calls it once at start-up, on the main thread, before any preview is
// set up.
namespace zv::preview {

void registerEngineViewFactory();

} // namespace zv::preview
