/*
 * Turns file drags over a widget into delegate calls, and paints a dashed placeholder that reports
 * clicks. In the drop view, enter, move and drop events pass through acceptFiles, which answers
 * the drag source and yields the local paths; the delegate hears of them only when that list is
 * not empty. Both views hold a plain delegate pointer they do not own, check it for null before
 * calling, and repaint when the language changes.
 */
#include "library/DragDropFileView.h"

#include "data/ZVLanguageManager.h"
#include "kit/ZVKitImages.h"
#include "kit/ZVTextMeasure.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QUrl>

DragDropFileView::DragDropFileView(QWidget* parent) : QWidget(parent) {
    setAcceptDrops(true);
    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { update(); });
}

QStringList DragDropFileView::filePathsOf(const QMimeData* data) {
    QStringList paths;
    if (!data || !data->hasUrls()) {
        return paths;
    }
    // Addresses that are not local are dropped one by one, so a drag of a web link and two files
    // yields two paths.
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) {
            paths.push_back(url.toLocalFile());
        }
    }
    return paths;
}

namespace {
// The files a drag carries, accepting it as a copy; none (and the drag refused) otherwise.
QStringList acceptFiles(QDropEvent* event) {
    const QStringList files = DragDropFileView::filePathsOf(event->mimeData());
    if (files.isEmpty()) {
        event->ignore();
        return files;
    }
    // Naming the copy action keeps a source that offered a move from removing its originals; it
    // takes accept() rather than acceptProposedAction(), which would put the proposed action back.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return files;
}
} // namespace

void DragDropFileView::dragEnterEvent(QDragEnterEvent* event) {
    // acceptFiles stands first so that the drag is answered even when no delegate is set.
    if (!acceptFiles(event).isEmpty() && dropDelegate_) {
        dropDelegate_->dragDropViewDraggingEntered(this);
    }
}

void DragDropFileView::dragMoveEvent(QDragMoveEvent* event) {
    const QStringList files = acceptFiles(event);
    if (!files.isEmpty() && dropDelegate_) {
        dropDelegate_->dragDropViewDraggingUpdate(this, event->position(), files);
    }
}

void DragDropFileView::dragLeaveEvent(QDragLeaveEvent*) {
    if (dropDelegate_) {
        dropDelegate_->dragDropViewDraggingExited(this);
    }
}

void DragDropFileView::dropEvent(QDropEvent* event) {
    const QStringList files = acceptFiles(event);
    if (!files.isEmpty() && dropDelegate_) {
        dropDelegate_->dragDropView(this, files);
        dropDelegate_->dragDropViewPerformDrag(this);
    }
}

DotRectangularView::DotRectangularView(QWidget* parent) : QWidget(parent) {
    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { update(); });
}

QString DotRectangularView::hintText() const {
    return localizedString(QStringLiteral("DotRectangularTitleLabel"));
}

void DotRectangularView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen dash(Qt::white, 1);
    dash.setDashPattern({5, 5});
    p.setPen(dash);
    // Half a pixel of inset keeps the 1-wide line inside the widget, whose edge would otherwise
    // cut it.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    // The 10 upwards makes room for the hint: at height 200 the picture spans y 60 to 120 and the
    // text 132 to 148.
    const QPointF centre(width() / 2.0, height() / 2.0 - 10);
    const QRectF picture(centre.x() - 30, centre.y() - 30, 60, 60);
    const QPixmap plus = ZVKitImages::named(QStringLiteral("imgSmallAdd"));
    if (!plus.isNull()) {
        p.drawPixmap(picture.toRect(), plus);
    } else {
        p.setPen(QPen(QColor(0x99, 0x99, 0x99), 3));
        p.drawLine(QPointF(centre.x() - 18, centre.y()), QPointF(centre.x() + 18, centre.y()));
        p.drawLine(QPointF(centre.x(), centre.y() - 18), QPointF(centre.x(), centre.y() + 18));
    }
    p.setPen(QColor(0x99, 0x99, 0x99));
    p.setFont(ZVTextMeasure::systemFont(14));
    p.drawText(QRectF(width() / 2.0 - 160, picture.bottom() + 12, 320, 16), Qt::AlignCenter, hintText());
}

void DotRectangularView::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    if (delegate_) {
        // The press itself counts, with whichever button; no release is awaited.
        delegate_->dotRectangularViewClick();
    }
}
