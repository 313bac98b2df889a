/*
 * Supplies the timeline's row icons and toolbar pictures by name. Both public functions first ask
 * for a shipped picture through one shared helper; if none exists they get a clear square canvas
 * and paint a line drawing chosen by comparing the name. Shapes are mostly placed as fractions of
 * the requested size, so one drawing serves different sizes. Row icons use a fixed grey, toolbar
 * pictures the caller's ink. A name with neither a picture nor a drawing ends as a small circle,
 * so a missing icon still shows something.
 */
#include "timelineviews/ZVTrackIcons.h"

#include "kit/ZVKitImages.h"

#include <QPainter>
#include <QPainterPath>

namespace ZVTrackIcons {

namespace {
// The shipped picture of that name at the size, or a clear canvas to draw on (`drawn` says which).
QPixmap shippedOrCanvas(const QString& name, int size, bool* drawn) {
    // A null pixmap is the sign that no picture ships under this name. The flag must be set on
    // both paths, because the callers decide by it whether to paint over the result.
    QPixmap shipped = ZVKitImages::named(name);
    *drawn = shipped.isNull();
    // The aspect ratio is kept, so a picture that is not square comes back smaller on one side: 48
    // x 24 at size 24 gives 24 x 12.
    if (!*drawn)
        return shipped.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPixmap pm(size, size);
    // A new QPixmap has undefined contents, so it has to be cleared before anything is painted on
    // it.
    pm.fill(Qt::transparent);
    return pm;
}
} // namespace

// An empty name gives a null pixmap and no fallback circle, which lets a row without an icon stay
// blank.
QPixmap icon(const QString& name, int size) {
    if (name.isEmpty())
        return {};
    bool drawn = false;
    QPixmap pm = shippedOrCanvas(name, size, &drawn);
    if (!drawn)
        return pm;
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0xB0, 0xB0, 0xB0);
    p.setPen(QPen(ink, 1.5));
    const double s = size;
    // Shared frame of the film and picture-in-picture icons; at size 24 it starts at (3.6, 6) and
    // is 16.8 wide and 12 high.
    const QRectF box(s * 0.15, s * 0.25, s * 0.7, s * 0.5);
    if (name == QLatin1String("film")) {
        p.drawRect(box);
        for (int i = 0; i < 4; ++i) {
            // Spreads four holes along each edge, starting 2 pixels in. At size 24 they begin at x
            // = 5.6, 9.3, 13.0 and 16.7; the 2 pixel hole size does not scale with the icon.
            const double x = box.left() + 2 + i * (box.width() - 4) / 4;
            p.fillRect(QRectF(x, box.top() + 1.5, 2, 2), ink);
            p.fillRect(QRectF(x, box.bottom() - 3.5, 2, 2), ink);
        }
    } else if (name == QLatin1String("imgTimeLine_PictureInVideo")) {
        p.drawRect(box);
        // The inner picture fills the lower right quarter, stopping 2 pixels short of the frame so
        // that the outline stays visible.
        p.fillRect(QRectF(box.center().x(), box.center().y(), box.width() / 2 - 2, box.height() / 2 - 2), ink);
    } else if (name == QLatin1String("wrords")) {
        QFont f = p.font();
        f.setPixelSize(int(s * 0.7));
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRectF(0, 0, s, s), Qt::AlignCenter, QStringLiteral("T"));
    } else if (name == QLatin1String("imgTimeLine_Effect")) {
        QPainterPath star;
        // Ten points, 36 degrees apart, alternate between the outer and inner radius to make five
        // tips. The start angle of -90 degrees puts the first tip at the top, since y grows
        // downwards: at size 24 it lies at (12, 2.4).
        for (int i = 0; i < 10; ++i) {
            const double r = (i % 2 == 0) ? s * 0.4 : s * 0.17;
            const double a = -M_PI / 2 + i * M_PI / 5;
            const QPointF pt(s / 2 + r * std::cos(a), s / 2 + r * std::sin(a));
            i == 0 ? star.moveTo(pt) : star.lineTo(pt);
        }
        // Draws the last edge, from the tenth point back to the first; the loop adds nine edges.
        star.closeSubpath();
        p.drawPath(star);
    } else if (name == QLatin1String("imgTimeLine_Overlay")) {
        p.drawRect(QRectF(s * 0.15, s * 0.15, s * 0.45, s * 0.45));
        p.drawRect(QRectF(s * 0.4, s * 0.4, s * 0.45, s * 0.45));
    } else if (name == QLatin1String("music")) {
        p.drawLine(QPointF(s * 0.62, s * 0.2), QPointF(s * 0.62, s * 0.7));
        p.drawLine(QPointF(s * 0.62, s * 0.2), QPointF(s * 0.82, s * 0.3));
        // The brush is set after the stem and flag, for the note head alone. The head reaches to
        // 0.63 of the width and so touches the stem at 0.62.
        p.setBrush(ink);
        p.drawEllipse(QPointF(s * 0.5, s * 0.72), s * 0.13, s * 0.1);
    } else if (name == QLatin1String("microphone")) {
        // The subtitle row (its picture keeps the row model's name): a caption box with two lines of text,
        // so that it is not taken for the recording row's microphone.
        p.drawRoundedRect(QRectF(s * 0.12, s * 0.22, s * 0.76, s * 0.56), s * 0.08, s * 0.08);
        p.drawLine(QPointF(s * 0.26, s * 0.44), QPointF(s * 0.74, s * 0.44));
        p.drawLine(QPointF(s * 0.34, s * 0.6), QPointF(s * 0.66, s * 0.6));
    } else if (name == QLatin1String("track_record")) {
        p.drawRoundedRect(QRectF(s * 0.38, s * 0.15, s * 0.24, s * 0.42), s * 0.12, s * 0.12);
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
        // Starting at 180 and spanning 180 degrees gives the lower half, whose lowest point at 0.7
        // is where the stand begins.
        p.drawArc(QRectF(s * 0.28, s * 0.3, s * 0.44, s * 0.4), 180 * 16, 180 * 16);
        p.drawLine(QPointF(s * 0.5, s * 0.7), QPointF(s * 0.5, s * 0.85));
    } else {
        p.drawEllipse(QRectF(s * 0.3, s * 0.3, s * 0.4, s * 0.4));
    }
    return pm;
}

} // namespace ZVTrackIcons

namespace ZVTrackIcons {

// Unlike icon(), this has no special case for an empty name. The ink affects drawn pictures; a
// shipped one keeps its own colours.
QPixmap toolIcon(const QString& name, const QColor& ink, int size) {
    bool drawn = false;
    QPixmap pm = shippedOrCanvas(name, size, &drawn);
    if (!drawn)
        return pm;
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The stroke grows with the icon: size 28 gives a width of 2.
    p.setPen(QPen(ink, size / 14.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const double s = size;
    auto pt = [s](double x, double y) { return QPointF(s * x, s * y); };
    // Draws two strokes from the tip towards the side given by dx. With dx = 1 they run to the
    // right, so the arrow points left; -1 mirrors it.
    auto arrowHead = [&](QPointF tip, double dx) {
        p.drawLine(tip, tip + QPointF(dx * s * 0.16, -s * 0.14));
        p.drawLine(tip, tip + QPointF(dx * s * 0.16, s * 0.14));
    };
    if (name == QLatin1String("tool_undo") || name == QLatin1String("tool_redo")) {
        const bool undo = name == QLatin1String("tool_undo");
        QPainterPath path;
        // Redo is undo mirrored about the middle: each x becomes 1 - x, as in 0.22 and 0.78.
        // Change both values of a pair together.
        const double x0 = undo ? 0.22 : 0.78, x1 = undo ? 0.62 : 0.38;
        path.moveTo(pt(x0, 0.4));
        path.lineTo(pt(x1, 0.4));
        path.cubicTo(pt(undo ? 0.9 : 0.1, 0.4), pt(undo ? 0.9 : 0.1, 0.8), pt(x1, 0.8));
        path.lineTo(pt(undo ? 0.4 : 0.6, 0.8));
        p.drawPath(path);
        arrowHead(pt(x0, 0.4), undo ? 1 : -1);
    } else if (name == QLatin1String("tool_delete")) {
        p.drawLine(pt(0.2, 0.28), pt(0.8, 0.28));
        p.drawLine(pt(0.4, 0.28), pt(0.42, 0.18));
        p.drawLine(pt(0.42, 0.18), pt(0.58, 0.18));
        p.drawLine(pt(0.58, 0.18), pt(0.6, 0.28));
        // A polyline stays open at the top, where the lid line drawn above closes the bin.
        p.drawPolyline(QPolygonF{pt(0.28, 0.28), pt(0.32, 0.84), pt(0.68, 0.84), pt(0.72, 0.28)});
        p.drawLine(pt(0.44, 0.4), pt(0.44, 0.72));
        p.drawLine(pt(0.56, 0.4), pt(0.56, 0.72));
    } else if (name == QLatin1String("tool_edit")) {
        p.drawPolygon(QPolygonF{pt(0.22, 0.78), pt(0.26, 0.62), pt(0.66, 0.22), pt(0.78, 0.34), pt(0.38, 0.74)});
        p.drawLine(pt(0.58, 0.3), pt(0.7, 0.42));
    } else if (name == QLatin1String("tool_split")) {
        p.drawLine(pt(0.5, 0.14), pt(0.5, 0.86));
        p.drawRect(QRectF(pt(0.14, 0.34), pt(0.42, 0.66)));
        p.drawRect(QRectF(pt(0.58, 0.34), pt(0.86, 0.66)));
    } else if (name == QLatin1String("tool_tailor")) {
        p.drawPolyline(QPolygonF{pt(0.3, 0.12), pt(0.3, 0.7), pt(0.88, 0.7)});
        p.drawPolyline(QPolygonF{pt(0.12, 0.3), pt(0.7, 0.3), pt(0.7, 0.88)});
    } else if (name == QLatin1String("tool_zoom")) {
        p.drawEllipse(QRectF(pt(0.16, 0.16), pt(0.66, 0.66)));
        p.drawLine(pt(0.6, 0.6), pt(0.84, 0.84));
        p.drawLine(pt(0.3, 0.41), pt(0.52, 0.41));
        p.drawLine(pt(0.41, 0.3), pt(0.41, 0.52));
    } else if (name == QLatin1String("tool_mosaic")) {
        // Three cells of 0.2 cover 0.2 to 0.8 of each side. Cells with an even i + j are filled,
        // which makes the four corners and the centre solid.
        const double c = 0.2, w = 0.6 / 3;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                const QRectF cell(pt(c + i * w, c + j * w), QSizeF(s * w, s * w));
                (i + j) % 2 ? p.drawRect(cell) : p.fillRect(cell, ink);
            }
    } else if (name == QLatin1String("tool_freeze")) {
        p.drawRect(QRectF(pt(0.16, 0.24), pt(0.84, 0.76)));
        p.drawLine(pt(0.5, 0.34), pt(0.5, 0.66));
        p.drawLine(pt(0.36, 0.42), pt(0.64, 0.58));
        p.drawLine(pt(0.36, 0.58), pt(0.64, 0.42));
    } else if (name == QLatin1String("tool_asr")) {
        p.drawRect(QRectF(pt(0.14, 0.22), pt(0.86, 0.78)));
        QFont f = p.font();
        // A pixel size ties the letters to the icon rather than to the screen's resolution.
        f.setPixelSize(int(s * 0.34));
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRectF(pt(0.14, 0.22), pt(0.86, 0.78)), Qt::AlignCenter, QStringLiteral("CC"));
    } else if (name == QLatin1String("tool_record")) {
        p.drawRoundedRect(QRectF(pt(0.38, 0.12), pt(0.62, 0.56)), s * 0.12, s * 0.12);
        p.drawArc(QRectF(pt(0.26, 0.3), pt(0.74, 0.7)), 180 * 16, 180 * 16);
        p.drawLine(pt(0.5, 0.7), pt(0.5, 0.86));
        p.drawLine(pt(0.38, 0.86), pt(0.62, 0.86));
    } else if (name == QLatin1String("tool_tts")) {
        QFont f = p.font();
        f.setPixelSize(int(s * 0.56));
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRectF(pt(0.04, 0.1), pt(0.6, 0.9)), Qt::AlignCenter, QStringLiteral("T"));
        // From -60 degrees over 120 degrees is the right-hand part of the ellipse, so both arcs
        // bulge away from the letter like sound waves.
        p.drawArc(QRectF(pt(0.5, 0.34), pt(0.7, 0.66)), -60 * 16, 120 * 16);
        p.drawArc(QRectF(pt(0.5, 0.22), pt(0.86, 0.78)), -60 * 16, 120 * 16);
    } else if (name == QLatin1String("tool_fit")) {
        p.drawLine(pt(0.14, 0.5), pt(0.86, 0.5));
        arrowHead(pt(0.14, 0.5), 1);
        arrowHead(pt(0.86, 0.5), -1);
        p.drawLine(pt(0.08, 0.22), pt(0.08, 0.78));
        p.drawLine(pt(0.92, 0.22), pt(0.92, 0.78));
    } else if (name == QLatin1String("tool_minus") || name == QLatin1String("tool_plus")) {
        // Plus and minus share the circle and the bar; plus adds the upright stroke.
        p.drawEllipse(QRectF(pt(0.16, 0.16), pt(0.84, 0.84)));
        p.drawLine(pt(0.34, 0.5), pt(0.66, 0.5));
        if (name == QLatin1String("tool_plus"))
            p.drawLine(pt(0.5, 0.34), pt(0.5, 0.66));
    } else if (name == QLatin1String("export_white")) {
        p.drawPolyline(QPolygonF{pt(0.2, 0.56), pt(0.2, 0.84), pt(0.8, 0.84), pt(0.8, 0.56)});
        p.drawLine(pt(0.5, 0.14), pt(0.5, 0.64));
        p.drawLine(pt(0.5, 0.14), pt(0.34, 0.3));
        p.drawLine(pt(0.5, 0.14), pt(0.66, 0.3));
    } else {
        p.drawEllipse(QRectF(pt(0.3, 0.3), pt(0.7, 0.7)));
    }
    return pm;
}

} // namespace ZVTrackIcons
