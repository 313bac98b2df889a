#pragma once

#include <QColor>
#include <QPainter>
#include <QWidget>

#include <mutex>

// A view filled with one background colour (none by default). The colour may be set from any thread.
class ZVCropTmpView : public QWidget {
    Q_OBJECT
public:
    explicit ZVCropTmpView(QWidget* parent = nullptr) : QWidget(parent) {}

    QColor backgroundColor() const {
        std::lock_guard lock(mutex_);
        return backgroundColor_;
    }
    void setBackgroundColor(const QColor& color) {
        {
            std::lock_guard lock(mutex_);
            backgroundColor_ = color;
        }
        QMetaObject::invokeMethod(this, qOverload<>(&QWidget::update), Qt::AutoConnection);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const QColor color = backgroundColor();
        if (color.isValid()) {
            QPainter(this).fillRect(rect(), color);
        }
    }

private:
    mutable std::mutex mutex_;
    QColor backgroundColor_;
};
