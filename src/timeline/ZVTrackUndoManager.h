#pragma once

#include "timeline/ZVTrackUndoModel.h"

#include <QList>

#include <functional>

// The one process-wide pair of undo and redo stacks. The manager only moves records between its
// stacks; the finish block given with each call applies them. Main thread only.
class ZVTrackUndoManager {
public:
    using FinishBlock = std::function<void(bool canUndo, bool canRedo, const ZVTrackUndoModelPtr& model)>;

    static ZVTrackUndoManager& sharedManager();

    // Oldest first; the last record is the next to undo (redo).
    const QList<ZVTrackUndoModelPtr>& undoArray() const { return undoArray_; }
    const QList<ZVTrackUndoModelPtr>& redoArray() const { return redoArray_; }

    // Pushes the record and drops everything that could be redone.
    void registerUndoWithModel(const ZVTrackUndoModelPtr& model, const FinishBlock& finishBlock);
    // Moves the newest record to the other stack and calls the block; nothing (no block) when empty.
    void undoWithFinishBlock(const FinishBlock& finishBlock);
    void redoWithFinishBlock(const FinishBlock& finishBlock);

    // Empties both stacks: a project is closed or another one replaces it, and records of the old
    // timeline must never be applied to the new one.
    void removeAllRecords();

    // Counts every record pushed, undone and redone: a save can tell whether the timeline was
    // edited since it last wrote (some edits change no record setter that raises the project's
    // unsaved-changes flag).
    quint64 editCount() const { return editCount_; }

private:
    ZVTrackUndoManager() = default;
    QList<ZVTrackUndoModelPtr> undoArray_;
    QList<ZVTrackUndoModelPtr> redoArray_;
    quint64 editCount_ = 0;
};
