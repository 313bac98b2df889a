#pragma once

#include "data/ZVSubtitleBaseModel.h"
#include "data/ZVTrackMaterialModel.h"

#include <QWidget>

#include <functional>

// The layer over the picture on which a clip's caption pieces are edited. The preview lays it out
// and shows or hides it; the text module installs the real one (setFactory) at start-up, and
// without it the layer is an empty, click-through surface.
class ZVCaptionOverlay : public QWidget {
public:
    using Factory = std::function<ZVCaptionOverlay*(QWidget* parent)>;

    explicit ZVCaptionOverlay(QWidget* parent = nullptr) : QWidget(parent) {}

    // The clip whose pieces are edited now (null: none).
    virtual void setMaterialModel(const ZVTrackMaterialModelPtr&) {}
    virtual ZVTrackMaterialModelPtr editedClip() const { return nullptr; }
    // Editing ends: the pieces go back to the engine and the boxes are cleared.
    virtual void endEditing() {}

    static void setFactory(Factory factory);
    static ZVCaptionOverlay* create(QWidget* parent);
};
