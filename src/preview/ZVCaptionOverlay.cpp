/*
 * Builds the caption layer with the installed factory or, when none is set or it returns null,
 * falls back to a plain layer that ignores the mouse.
 */
#include "preview/ZVCaptionOverlay.h"

namespace {
ZVCaptionOverlay::Factory& factory() {
    static ZVCaptionOverlay::Factory f;
    return f;
}
} // namespace

void ZVCaptionOverlay::setFactory(Factory f) {
    factory() = std::move(f);
}

ZVCaptionOverlay* ZVCaptionOverlay::create(QWidget* parent) {
    ZVCaptionOverlay* overlay = factory() ? factory()(parent) : nullptr;
    if (!overlay) {
        overlay = new ZVCaptionOverlay(parent);
        overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    return overlay;
}
