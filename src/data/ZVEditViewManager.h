#pragma once

#include <QtGlobal>

#include <atomic>

// Which editing panel the main window shows.
enum EditViewShowType : quint64 {
    EditViewShowTypeNone = 0,
    EditViewShowTypeEdit = 1,
    EditViewShowTypeText = 2,
    EditViewShowTypeAddSubtitle = 3,
    EditViewShowTypeTransition = 4,
    EditViewShowTypeTailor = 5,
    EditViewShowTypeZoom = 6,
    EditViewShowTypeMosaic = 7,
    EditViewShowTypeRecord = 8,
};

// The process-wide record of the open editing panel. The shell writes it when a panel opens, each
// panel writes 0 when it closes; readers look at it at the moment the user acts (there is no
// change notification).
class ZVEditViewManager {
public:
    static ZVEditViewManager& sharedManager();

    quint64 editViewShowType() const { return editViewShowType_.load(std::memory_order_relaxed); }
    void setEditViewShowType(quint64 type) { editViewShowType_.store(type, std::memory_order_relaxed); }

private:
    ZVEditViewManager() = default;
    std::atomic<quint64> editViewShowType_{EditViewShowTypeNone};
};
