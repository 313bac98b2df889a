#pragma once

#include <QStringList>
#include <QWidget>

class DragDropFileView;
class QDragEnterEvent;
class QDropEvent;
class QMimeData;

class DragDropViewDelegate {
public:
    virtual ~DragDropViewDelegate() = default;
    virtual void dragDropViewDraggingEntered(DragDropFileView* view) {}
    virtual void dragDropViewDraggingUpdate(DragDropFileView* view, const QPointF& location, const QStringList& files) {}
    virtual void dragDropViewDraggingExited(DragDropFileView* view) {}
    virtual void dragDropView(DragDropFileView* view, const QStringList& didReceiveList) {}
    virtual void dragDropViewPerformDrag(DragDropFileView* view) {}
};

// Accepts files and folders dragged from a file manager (local file addresses) and refuses
// everything else, such as plain text and the library's own tiles.
class DragDropFileView : public QWidget {
    Q_OBJECT
public:
    explicit DragDropFileView(QWidget* parent = nullptr);
    DragDropViewDelegate* dropDelegate() const { return dropDelegate_; }
    void setDropDelegate(DragDropViewDelegate* delegate) { dropDelegate_ = delegate; }
    // The local paths a drag carries; empty when it carries none.
    static QStringList filePathsOf(const QMimeData* data);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    DragDropViewDelegate* dropDelegate_ = nullptr;
};

class DotRectangularViewDelegate {
public:
    virtual ~DotRectangularViewDelegate() = default;
    virtual void dotRectangularViewClick() = 0;
};

// The dashed placeholder of an empty local library: a plus and a hint; a click starts an import.
class DotRectangularView : public QWidget {
    Q_OBJECT
public:
    explicit DotRectangularView(QWidget* parent = nullptr);
    DotRectangularViewDelegate* mDelegate() const { return delegate_; }
    void setMDelegate(DotRectangularViewDelegate* delegate) { delegate_ = delegate; }
    QString hintText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    DotRectangularViewDelegate* delegate_ = nullptr;
};
