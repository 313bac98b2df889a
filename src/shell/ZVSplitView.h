#pragma once

#include <QSplitter>

#include <functional>

// A split view whose dividers are held between limits its owner computes: each drag of a divider is
// clamped to [minimum, maximum] of that divider before the panes move.
class ZVSplitView : public QSplitter {
    Q_OBJECT
public:
    // Divider index (0 is the first) → the allowed positions along the split direction, in the
    // split view's coordinates. A range whose maximum is below its minimum holds the minimum.
    using Limits = std::function<std::pair<int, int>(int divider)>;

    explicit ZVSplitView(Qt::Orientation orientation, QWidget* parent = nullptr);

    void setLimits(Limits limits) { limits_ = std::move(limits); }
    // The position a drag of `divider` to `pos` ends at.
    int constrainedPosition(int divider, int pos) const;
    // Moves a divider as a drag would.
    void dragDivider(int divider, int pos);
    // The divider's position: the end of the pane before it.
    int dividerPosition(int divider) const;

protected:
    QSplitterHandle* createHandle() override;

private:
    Limits limits_;
};
