#include "preview/ZVEnginePreviewView.h"

#include "platform/Dispatch.h"
#include "rdve_view.h"

#include <QPainter>

#include <cstring>

ZVEnginePreviewView::ZVEnginePreviewView(QWidget* parent) : QWidget(parent), guard_(this) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumSize(1, 1);
}

ZVEnginePreviewView::~ZVEnginePreviewView() {
    // the engine may be in the middle of handing us a picture: wait for it and stop it
    rdVEViewDetach(static_cast<QWidget*>(this));
}

void ZVEnginePreviewView::presentFrame(const uint8_t* rgba, int width, int height, int stride, int64_t ptsUs) {
    if (!rgba || width <= 0 || height <= 0 || stride < width * 4)
        return;
    std::lock_guard<std::mutex> lk(mutex_);
    if (pending_.width() != width || pending_.height() != height)
        pending_ = QImage(width, height, QImage::Format_RGBX8888);
    if (pending_.isNull())
        return;
    for (int y = 0; y < height; ++y)
        std::memcpy(pending_.scanLine(y), rgba + size_t(y) * stride, size_t(width) * 4);
    pendingPts_ = ptsUs;
    pendingFresh_ = true;
    if (!takeQueued_) {
        takeQueued_ = true;
        // dropped if this view is destroyed before it runs
        zv::Dispatch::main(guard_, [this] { takePending(); });
    }
}

void ZVEnginePreviewView::takePending() {
    int64_t pts;
    {
        std::lock_guard<std::mutex> lk(mutex_);
        takeQueued_ = false;
        if (!pendingFresh_)
            return;
        pendingFresh_ = false;
        std::swap(current_, pending_); // the old picture's buffer is reused for the next one
        pts = pendingPts_;
    }
    currentPts_ = pts;
    ++frameCount_;
    update();
    emit frameShown(pts);
}

QRectF ZVEnginePreviewView::pictureRect() const {
    if (current_.isNull() || width() <= 0 || height() <= 0)
        return QRectF(rect());
    double ar = double(current_.width()) / current_.height();
    double w = width(), h = height();
    if (w / h > ar)
        return QRectF((w - h * ar) / 2, 0, h * ar, h);
    return QRectF(0, (h - w / ar) / 2, w, w / ar);
}

void ZVEnginePreviewView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (current_.isNull())
        return;
    // the picture is rendered in device pixels and drawn at its size in points: one to one, unless
    // the view changed size since
    QRectF target = pictureRect();
    if (target.size() * devicePixelRatioF() != QSizeF(current_.size()))
        p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, current_);
}
