#pragma once

#include "kit/ZVTextMeasure.h"

#include <QRect>
#include <QStringList>
#include <QWidget>

#include <vector>

class CustomBtn;
class SourceToolView;

class SourceToolViewDelegate {
public:
    virtual ~SourceToolViewDelegate() = default;
    virtual void sourceToolView(SourceToolView* view, qint64 selectedAtIndex) = 0;
    virtual void sourceToolViewRefreshFrame(SourceToolView* view, const QRect& frame) = 0;
    virtual void sourceToolViewLastItemFrame(SourceToolView* view, const QRect& frame) {}
};

// The category strip above a catalogue grid: one text button per title, left to right, wrapped
// into 30-point rows; the strip grows to fit and tells its delegate its new frame.
class SourceToolView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 30;

    explicit SourceToolView(QWidget* parent = nullptr);

    const QStringList& dataSource() const { return dataSource_; }
    void setDataSource(const QStringList& titles);
    // Applies the frame and rebuilds the buttons for it.
    void setFrame(const QRect& frame);
    qint64 selectedIndex() const { return selectedIndex_; }
    // Takes effect at the next rebuild.
    void setSelectedIndex(qint64 index) { selectedIndex_ = index; }
    SourceToolViewDelegate* delegate() const { return delegate_; }
    void setDelegate(SourceToolViewDelegate* delegate) { delegate_ = delegate; }
    // Title widths come from here (tests inject fixed widths).
    void setWidthFunction(ZVTextMeasure::WidthFunction fn) { widthOf_ = std::move(fn); }

    const std::vector<CustomBtn*>& buttons() const { return buttons_; }
    void buttonAction(CustomBtn* button);

private:
    void rebuild();

    QStringList dataSource_;
    qint64 selectedIndex_ = 0;
    SourceToolViewDelegate* delegate_ = nullptr;
    ZVTextMeasure::WidthFunction widthOf_;
    std::vector<CustomBtn*> buttons_;
    bool rebuilding_ = false;
};
