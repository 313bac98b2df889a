/*
 * Moves shared records between an undo and a redo list, with the newest at the end of each. The
 * stacks are changed before the finish block runs, so its two flags describe the state after the
 * step. A null record or an empty stack returns early, without a block call or a count.
 */
#include "timeline/ZVTrackUndoManager.h"

ZVTrackUndoManager& ZVTrackUndoManager::sharedManager() {
    // Never destroyed: records may hold views, which must not outlive the application object.
    static ZVTrackUndoManager* instance = new ZVTrackUndoManager();
    return *instance;
}

void ZVTrackUndoManager::registerUndoWithModel(const ZVTrackUndoModelPtr& model, const FinishBlock& finishBlock) {
    if (!model) {
        return;
    }
    undoArray_.append(model);
    ++editCount_;
    // Dropped records may be the last holders of off-screen cells: release them outside the list.
    QList<ZVTrackUndoModelPtr> dropped;
    dropped.swap(redoArray_);
    dropped.clear();
    if (finishBlock) {
        finishBlock(!undoArray_.isEmpty(), !redoArray_.isEmpty(), model);
    }
}

void ZVTrackUndoManager::undoWithFinishBlock(const FinishBlock& finishBlock) {
    if (undoArray_.isEmpty()) {
        return;
    }
    ZVTrackUndoModelPtr model = undoArray_.takeLast();
    redoArray_.append(model);
    // Undoing counts up too: one edit and its undo make 2, not 0.
    ++editCount_;
    if (finishBlock) {
        finishBlock(!undoArray_.isEmpty(), !redoArray_.isEmpty(), model);
    }
}

void ZVTrackUndoManager::redoWithFinishBlock(const FinishBlock& finishBlock) {
    if (redoArray_.isEmpty()) {
        return;
    }
    ZVTrackUndoModelPtr model = redoArray_.takeLast();
    undoArray_.append(model);
    ++editCount_;
    if (finishBlock) {
        finishBlock(!undoArray_.isEmpty(), !redoArray_.isEmpty(), model);
    }
}

void ZVTrackUndoManager::removeAllRecords() {
    // Swapping first means the members are already empty when the locals release the records on
    // return.
    QList<ZVTrackUndoModelPtr> undo;
    QList<ZVTrackUndoModelPtr> redo;
    undo.swap(undoArray_);
    redo.swap(redoArray_);
}
