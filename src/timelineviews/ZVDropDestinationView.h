#pragma once

#include <QPointF>
#include <QString>
#include <QWidget>

class QMimeData;
class ZVDropDestinationView;

// One step of a drag over the timeline: where the pointer is (in the drop view) and what is dragged.
struct ZVDraggingInfo {
    QPointF location;
    const QMimeData* mimeData = nullptr;
    // The dragged clip record's JSON: the library's own type when offered, else the plain text.
    QString payload;
};

// The timeline's side of a drag. Every method is optional.
class ZVDropDestinationViewDelegate {
public:
    virtual ~ZVDropDestinationViewDelegate() = default;
    virtual void dropDestinationViewDraggingEntered(ZVDropDestinationView*, const ZVDraggingInfo&) {}
    virtual void dropDestinationViewDraggingExited(ZVDropDestinationView*, const ZVDraggingInfo&) {}
    virtual void dropDestinationViewDraggingUpdated(ZVDropDestinationView*, const ZVDraggingInfo&) {}
    // True when the timeline took the clip; the drop is reported to the dragging source as done only then.
    virtual bool dropDestinationViewPerformDragOperation(ZVDropDestinationView*, const ZVDraggingInfo&) {
        return false;
    }
    virtual void dropDestinationViewDraggingEnded(ZVDropDestinationView*, const ZVDraggingInfo&) {}
};

// The transparent drop target over the timeline: it accepts drags that carry a clip record as text
// and hands every step to its delegate, which places the clip. Main thread only.
class ZVDropDestinationView : public QWidget {
    Q_OBJECT
public:
    explicit ZVDropDestinationView(QWidget* parent = nullptr);

    ZVDropDestinationViewDelegate* dropDelegate() const { return dropDelegate_; }
    void setDropDelegate(ZVDropDestinationViewDelegate* delegate) { dropDelegate_ = delegate; }

    // The library's own drag type for a clip record, preferred over plain text.
    static const QString kMaterialMimeType;
    static bool acceptsMimeData(const QMimeData* data);
    static QString payloadOf(const QMimeData* data);

    void ChangeLoanguage();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Accepts a step of an acceptable drag with the copy operation; true when the delegate should hear it.
    bool acceptStep(QDragMoveEvent* event);

    ZVDropDestinationViewDelegate* dropDelegate_ = nullptr;
    QPointF lastLocation_;
};
