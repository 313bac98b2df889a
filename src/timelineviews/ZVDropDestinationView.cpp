/*
 * Turns Qt's drag events into delegate calls that carry the position, the mime data and the
 * decoded text. Enter and move share acceptStep(), which remembers the position and tells Qt
 * whether the drag is welcome; leave has no position of its own and uses the remembered one. A
 * drop is accepted only if the delegate takes it, and is followed by the ended call either way.
 * The delegate is a plain pointer that is not owned, so it must be cleared or outlive this view.
 */
#include "timelineviews/ZVDropDestinationView.h"

#include "data/ZVTrackMaterialModel.h"

#include "kit/ZVViewRefresh.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"

#include <QDragEnterEvent>
#include <QMimeData>

const QString ZVDropDestinationView::kMaterialMimeType = QString::fromLatin1(ZVTrackMaterialModel::kDragMimeType);

ZVDropDestinationView::ZVDropDestinationView(QWidget* parent) : QWidget(parent) {
    // Without this Qt delivers none of the drag events handled below.
    setAcceptDrops(true);
    setAttribute(Qt::WA_TranslucentBackground);
    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { ChangeLoanguage(); });
}

void ZVDropDestinationView::ChangeLoanguage() {
    ZVRefreshViewAndSubviews(this);
}

bool ZVDropDestinationView::acceptsMimeData(const QMimeData* data) {
    // Only real text: Qt counts a drag of files as text too (their URLs).
    return data && (data->hasFormat(kMaterialMimeType) || data->hasFormat(QStringLiteral("text/plain")));
}

// Only decodes UTF-8; whether the text is a usable clip record is left to the delegate.
QString ZVDropDestinationView::payloadOf(const QMimeData* data) {
    if (!data)
        return {};
    if (data->hasFormat(kMaterialMimeType))
        return QString::fromUtf8(data->data(kMaterialMimeType));
    return QString::fromUtf8(data->data(QStringLiteral("text/plain")));
}

bool ZVDropDestinationView::acceptStep(QDragMoveEvent* event) {
    // Stored before the type check, so that a refused drag also has a position to report when it
    // leaves.
    lastLocation_ = event->position();
    if (!acceptsMimeData(event->mimeData())) {
        event->ignore();
        return false;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // The callers use dropDelegate_ without a check of their own and rely on this result for it.
    return dropDelegate_ != nullptr;
}

void ZVDropDestinationView::dragEnterEvent(QDragEnterEvent* event) {
    if (acceptStep(event))
        dropDelegate_->dropDestinationViewDraggingEntered(
            this, {event->position(), event->mimeData(), payloadOf(event->mimeData())});
}

void ZVDropDestinationView::dragMoveEvent(QDragMoveEvent* event) {
    if (acceptStep(event))
        dropDelegate_->dropDestinationViewDraggingUpdated(
            this, {event->position(), event->mimeData(), payloadOf(event->mimeData())});
}

void ZVDropDestinationView::dragLeaveEvent(QDragLeaveEvent*) {
    // Qt ends a refused or cancelled drag with a leave: the exit and the end both reach the delegate.
    if (dropDelegate_) {
        // Neither call has mime data or a payload, so a delegate must not read them here.
        dropDelegate_->dropDestinationViewDraggingExited(this, {lastLocation_, nullptr, {}});
        dropDelegate_->dropDestinationViewDraggingEnded(this, {lastLocation_, nullptr, {}});
    }
}

void ZVDropDestinationView::dropEvent(QDropEvent* event) {
    const ZVDraggingInfo info{event->position(), event->mimeData(), payloadOf(event->mimeData())};
    const bool taken = dropDelegate_ && dropDelegate_->dropDestinationViewPerformDragOperation(this, info);
    if (taken) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
    // Checked again because the delegate may have been replaced or cleared while it handled the
    // drop.
    if (dropDelegate_)
        dropDelegate_->dropDestinationViewDraggingEnded(this, info);
}
