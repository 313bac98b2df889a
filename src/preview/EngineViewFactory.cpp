#include "preview/EngineViewFactory.h"

#include "preview/ZVEnginePreviewView.h"
#include "rdve_view.h"

namespace zv::preview {
namespace {

// The engine calls this on the main thread, inside rdVEGetPreview.
void* makeView(void*) {
    return static_cast<QWidget*>(new ZVEnginePreviewView);
}

void sink(void* view, const uint8_t* rgba, int32_t width, int32_t height, int32_t stride, int64_t ptsUs) {
    auto* v = static_cast<ZVEnginePreviewView*>(static_cast<QWidget*>(view));
    v->presentFrame(rgba, width, height, stride, ptsUs);
}

} // namespace

void registerEngineViewFactory() {
    rdVESetViewFactory(&makeView, &sink, nullptr);
}

} // namespace zv::preview
