#include "timelineviews/ZVTrackIcons.h"

#include "kit/ZVKitImages.h"

#include <QPainter>
#include <QPainterPath>

namespace ZVTrackIcons {

QPixmap icon(const QString& name, int size) {
    if (name.isEmpty())
        return {};
    QPixmap shipped = ZVKitImages::named(name);
    if (!shipped.isNull())
        return shipped.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);

    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0xB0, 0xB0, 0xB0);
    p.setPen(QPen(ink, 1.5));
    const double s = size;
    const QRectF box(s * 0.15, s * 0.25, s * 0.7, s * 0.5);
    if (name == QLatin1String("film")) {
        p.drawRect(box);
        for (int i = 0; i < 4; ++i) {
            const double x = box.left() + 2 + i * (box.width() - 4) / 4;
            p.fillRect(QRectF(x, box.top() + 1.5, 2, 2), ink);
            p.fillRect(QRectF(x, box.bottom() - 3.5, 2, 2), ink);
        }
    } else if (name == QLatin1String("imgTimeLine_PictureInVideo")) {
        p.drawRect(box);
        p.fillRect(QRectF(box.center().x(), box.center().y(), box.width() / 2 - 2, box.height() / 2 - 2), ink);
    } else if (name == QLatin1String("wrords")) {
        QFont f = p.font();
        f.setPixelSize(int(s * 0.7));
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRectF(0, 0, s, s), Qt::AlignCenter, QStringLiteral("T"));
    } else if (name == QLatin1String("imgTimeLine_Effect")) {
        QPainterPath star;
        for (int i = 0; i < 10; ++i) {
            const double r = (i % 2 == 0) ? s * 0.4 : s * 0.17;
            const double a = -M_PI / 2 + i * M_PI / 5;
            const QPointF pt(s / 2 + r * std::cos(a), s / 2 + r * std::sin(a));
            i == 0 ? star.moveTo(pt) : star.lineTo(pt);
        }
        star.closeSubpath();
        p.drawPath(star);
    } else if (name == QLatin1String("imgTimeLine_Overlay")) {
        p.drawRect(QRectF(s * 0.15, s * 0.15, s * 0.45, s * 0.45));
        p.drawRect(QRectF(s * 0.4, s * 0.4, s * 0.45, s * 0.45));
    } else if (name == QLatin1String("music")) {
        p.drawLine(QPointF(s * 0.62, s * 0.2), QPointF(s * 0.62, s * 0.7));
        p.drawLine(QPointF(s * 0.62, s * 0.2), QPointF(s * 0.82, s * 0.3));
        p.setBrush(ink);
        p.drawEllipse(QPointF(s * 0.5, s * 0.72), s * 0.13, s * 0.1);
    } else if (name == QLatin1String("track_record") || name == QLatin1String("microphone")) {
        p.drawRoundedRect(QRectF(s * 0.38, s * 0.15, s * 0.24, s * 0.42), s * 0.12, s * 0.12);
        p.drawArc(QRectF(s * 0.28, s * 0.3, s * 0.44, s * 0.4), 180 * 16, 180 * 16);
        p.drawLine(QPointF(s * 0.5, s * 0.7), QPointF(s * 0.5, s * 0.85));
    } else {
        p.drawEllipse(QRectF(s * 0.3, s * 0.3, s * 0.4, s * 0.4));
    }
    return pm;
}

} // namespace ZVTrackIcons
