#pragma once
// The view the engine draws a virtual video's picture into (made by the engine's view factory,
// see EngineViewFactory.h). Pictures arrive from engine threads; the newest one is painted on the
// main thread, letter-boxed to the view's size on black, with QPainter so that overlays can sit on
// top as child or sibling widgets.
#include "platform/DispatchGuard.h"

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <mutex>

class ZVEnginePreviewView : public QWidget {
    Q_OBJECT
public:
    explicit ZVEnginePreviewView(QWidget* parent = nullptr);
    ~ZVEnginePreviewView() override;

    // Any thread: copies the picture (8-bit RGBA rows) and schedules a repaint. Pictures that
    // arrive faster than the main thread paints replace each other.
    void presentFrame(const uint8_t* rgba, int width, int height, int stride, int64_t ptsUs);

    // Main thread: the picture painted now, its time, and how many pictures were taken so far.
    QImage currentFrame() const { return current_; }
    int64_t currentPts() const { return currentPts_; }
    int frameCount() const { return frameCount_; }
    // Where the picture lies inside the view (the letter-box), in view coordinates.
    QRectF pictureRect() const;

signals:
    void frameShown(qint64 ptsUs);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void takePending();

    std::mutex mutex_; // guards pending_*
    QImage pending_;
    int64_t pendingPts_ = 0;
    bool pendingFresh_ = false;
    bool takeQueued_ = false;
    zv::DispatchGuard guard_; // made on the main thread; engine threads carry it back

    QImage current_;
    int64_t currentPts_ = -1;
    int frameCount_ = 0;
};
