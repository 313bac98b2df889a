#pragma once

#include "kit/ZVEditPanel.h"

class ZVAddSubtitleView;

// The text module's subtitle panel in the main window's panel place.
class ZVSubtitlePanel : public ZVEditPanel {
    Q_OBJECT
public:
    explicit ZVSubtitlePanel(QWidget* parent = nullptr);
    void configure(quint64 type, const QVariantMap& userInfo) override;
    void removePanel() override;
    ZVAddSubtitleView* subtitleView() const { return view_; }

    // Plugs the panel into the registry.
    static void registerPanel();

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    ZVAddSubtitleView* view_;
};
