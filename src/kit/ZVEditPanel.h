#pragma once

#include "data/ZVEditViewManager.h"

#include <QRect>
#include <QVariantMap>
#include <QWidget>

#include <functional>

// One editing panel of the main window, shown over the library panel in place of it. The panels
// live in their own modules; each registers a factory here and the main window makes the panel on
// the first show request and keeps it for its lifetime. It sits in the kit so that the panel modules,
// which lie below the shell, can implement it.
class ZVEditPanel : public QWidget {
    Q_OBJECT
public:
    explicit ZVEditPanel(QWidget* parent = nullptr) : QWidget(parent) {}

    // Fills the panel for the show request of `type` (an EditViewShowType) from the notification's
    // user info.
    virtual void configure(quint64 type, const QVariantMap& userInfo) = 0;
    // The panel's own way out: it applies its Done action when it holds a clip, or it takes itself
    // out and sets the shown type back to none.
    virtual void removePanel() = 0;
};

// The panels by place; the clip editor serves both the clip and the text request.
enum class ZVEditPanelSlot { Editor = 0, Subtitle, Transition, Tailor, Zoom, Mosaic, Record, Count };

namespace ZVEditPanelRegistry {

using Factory = std::function<ZVEditPanel*(QWidget* libraryPanel)>;

// The factory of a place; an empty one takes it away. Main thread.
void registerFactory(ZVEditPanelSlot slot, Factory factory);
Factory factory(ZVEditPanelSlot slot);
// The place that shows a panel type; false for none (0) and unknown types.
bool slotForType(quint64 type, ZVEditPanelSlot* slot);

} // namespace ZVEditPanelRegistry
