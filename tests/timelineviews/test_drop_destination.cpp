/*
 * Sends a ZVDropDestinationView synthetic drag events through QApplication and checks both
 * answers: what the event reports back to Qt and what the delegate hears. The drag helper plays
 * one whole gesture and returns the event's answers, while DropDelegate logs its callbacks in
 * order and keeps the payload of the last drop. The test reuses one view and one delegate for its
 * cases, so logged steps carry over until they are cleared.
 */
#include "timelineviews/ZVDropDestinationView.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

struct DropDelegate : ZVDropDestinationViewDelegate {
    QStringList steps;
    QString payload;
    // The verdict handed back from the perform callback; setting it to false shows whether a
    // refusal reaches the drop event.
    bool takes = true;
    void dropDestinationViewDraggingEntered(ZVDropDestinationView*, const ZVDraggingInfo&) override {
        steps << "entered";
    }
    void dropDestinationViewDraggingUpdated(ZVDropDestinationView*, const ZVDraggingInfo&) override {
        steps << "updated";
    }
    void dropDestinationViewDraggingExited(ZVDropDestinationView*, const ZVDraggingInfo&) override {
        steps << "exited";
    }
    bool dropDestinationViewPerformDragOperation(ZVDropDestinationView*, const ZVDraggingInfo& info) override {
        steps << "perform";
        payload = info.payload;
        return takes;
    }
    void dropDestinationViewDraggingEnded(ZVDropDestinationView*, const ZVDraggingInfo&) override {
        steps << "ended";
    }
};

// One drag over the view through its real handlers: enter, move, then drop or leave.
struct DragRun {
    bool enterAccepted = false;
    Qt::DropAction enterAction = Qt::IgnoreAction;
    bool dropAccepted = false;
};

// sendEvent delivers synchronously, so each answer can be read from the event as soon as the call
// returns. The move is sent even after a refused enter, which Qt would not do in a real drag, so
// the refused case covers a stray move and leave as well.
DragRun drag(ZVDropDestinationView& view, const QMimeData& data, bool drop) {
    DragRun run;
    QDragEnterEvent enter(QPoint(20, 10), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &enter);
    run.enterAccepted = enter.isAccepted();
    // Copy and move are both offered, so this tells which of the two the view settled on.
    run.enterAction = enter.dropAction();
    QDragMoveEvent move(QPoint(30, 10), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &move);
    if (drop) {
        QDropEvent dropEvent(QPointF(30, 10), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &dropEvent);
        run.dropAccepted = dropEvent.isAccepted();
    } else {
        QDragLeaveEvent leave;
        QApplication::sendEvent(&view, &leave);
    }
    return run;
}

TEST(DropDestination, AcceptsClipRecordsOnlyAndReportsTheTimelinesVerdict) {
    ZVDropDestinationView view;
    DropDelegate d;
    view.setDropDelegate(&d);
    view.resize(200, 100);

    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.mp4"))});
    DragRun run = drag(view, files, false);
    EXPECT_FALSE(run.enterAccepted);
    EXPECT_TRUE(d.steps.isEmpty()) << "a drag of files is refused before the timeline hears of it";

    // A drag that leaves again: the timeline hears the exit and the end.
    QMimeData text;
    text.setText(QStringLiteral("{\"plain\":1}"));
    run = drag(view, text, false);
    EXPECT_TRUE(run.enterAccepted);
    EXPECT_EQ(d.steps, (QStringList{"entered", "updated", "exited", "ended"}));
    // The log only grows, so it is emptied here to compare the steps of the next drag alone.
    d.steps.clear();
    run = drag(view, text, true);
    EXPECT_TRUE(run.enterAccepted);
    EXPECT_EQ(run.enterAction, Qt::CopyAction);
    EXPECT_TRUE(run.dropAccepted);
    EXPECT_EQ(d.steps, (QStringList{"entered", "updated", "perform", "ended"}));
    EXPECT_EQ(d.payload, "{\"plain\":1}");

    // A drop the timeline refuses is not reported as done.
    d.takes = false;
    // From here on the steps are no longer compared, only the verdict and the payload, so the log
    // is left to grow.
    run = drag(view, text, true);
    EXPECT_FALSE(run.dropAccepted);

    // The library's own type wins over the plain text beside it.
    QMimeData both;
    both.setText(QStringLiteral("other"));
    both.setData(ZVDropDestinationView::kMaterialMimeType, QByteArray("{\"clip\":2}"));
    d.takes = true;
    run = drag(view, both, true);
    EXPECT_TRUE(run.dropAccepted);
    EXPECT_EQ(d.payload, "{\"clip\":2}");

    // Without a delegate an acceptable drag is still answered with a copy, but no drop is done.
    view.setDropDelegate(nullptr);
    run = drag(view, text, true);
    EXPECT_TRUE(run.enterAccepted);
    EXPECT_FALSE(run.dropAccepted);
}

} // namespace
