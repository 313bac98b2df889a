/*
 * Supplies the drawing parts shared by the speech windows: a rounded box, a one-line label and a
 * set of icons. The icons are chosen by name, where the beginning picks the shape and other parts
 * of the name pick its colour or direction. Shapes are mostly scaled from the requested size, so
 * one routine serves several sizes.
 */
#include "speech/ZVSpeechViews.h"

#include "kit/ZVKitImages.h"
#include "kit/ZVLabel.h"
#include "kit/ZVTextMeasure.h"

#include <QPainter>

#include <algorithm>

void ZVSpeechRoundView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path, so moving the box in by half the border width keeps the whole
    // stroke inside the widget. With no border the inset is 0 and the fill reaches the edges.
    const double inset = borderWidth_ / 2;
    const QRectF r = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    p.setPen(borderWidth_ > 0 ? QPen(border_, borderWidth_) : Qt::NoPen);
    p.setBrush(fill_);
    p.drawRoundedRect(r, radius_, radius_);
}

ZVLabel* makeSpeechLabel(QWidget* parent, const QString& key, double size, Qt::Alignment alignment,
                         const QColor& color) {
    auto* label = new ZVLabel(parent);
    label->setBordered(false);
    label->setEditable(false);
    label->setMaximumNumberOfLines(1);
    label->setFont(ZVTextMeasure::systemFont(size));
    label->setTextColor(color);
    // Centre is tested before right, and anything else becomes left; vertical flags are ignored.
    label->setAlignment(alignment & Qt::AlignHCenter ? ZVTextFieldBase::AlignCenter
                        : alignment & Qt::AlignRight ? ZVTextFieldBase::AlignRight
                                                     : ZVTextFieldBase::AlignLeft);
    if (!key.isEmpty()) {
        label->setLocalizedKey(key);
    }
    return label;
}

// The name and size are captured by value for the painting routine. A name that matches none of
// the beginnings below draws nothing, so a new icon family needs its own branch.
QPixmap speechImage(const QString& name, QSize size) {
    return ZVKitImages::namedOrDrawn(name, size, [name, size](QPainter& p) {
        const QRectF r(0, 0, size.width(), size.height());
        const double s = std::min(r.width(), r.height());
        const QPointF c = r.center();
        if (name.startsWith(QLatin1String("tts_role_"))) {
            const bool female = name.endsWith(QLatin1String("tingting"));
            p.setPen(Qt::NoPen);
            p.setBrush(female ? QColor(232, 120, 160) : QColor(64, 140, 230));
            p.drawEllipse(r);
            p.setBrush(QColor(255, 255, 255, 230));
            p.drawEllipse(QRectF(c.x() - s * 0.17, r.height() * 0.2, s * 0.34, s * 0.34));
            // Angles are in sixteenths of a degree, so 180 * 16 is the upper half of the ellipse,
            // closed by a straight line: the shoulders. At 100 by 100 the box starts at y = 58 and
            // the visible half ends at 88.
            p.drawChord(QRectF(c.x() - s * 0.32, r.height() * 0.58, s * 0.64, s * 0.6), 0, 180 * 16);
        } else if (name.startsWith(QLatin1String("tts_music_")) || name.startsWith(QLatin1String("tts_local_icon"))) {
            const bool local = name.startsWith(QLatin1String("tts_local_icon"));
            const QColor ink = !local                                     ? QColor(218, 218, 218)
                               : name.endsWith(QLatin1String("selected")) ? QColor(40, 135, 255)
                                                                          : QColor(153, 153, 153);
            if (!local) {
                p.setPen(Qt::NoPen);
                p.setBrush(name.endsWith(QLatin1String("none")) ? QColor(68, 68, 68) : QColor(52, 92, 150));
                p.drawEllipse(r);
            }
            // The empty choice is a crossed ring, and returning here keeps the note from being
            // drawn over it.
            if (name.endsWith(QLatin1String("none"))) {
                p.setPen(QPen(ink, s * 0.06));
                p.setBrush(Qt::NoBrush);
                p.drawEllipse(QRectF(c.x() - s * 0.25, c.y() - s * 0.25, s * 0.5, s * 0.5));
                p.drawLine(QPointF(c.x() - s * 0.18, c.y() + s * 0.18), QPointF(c.x() + s * 0.18, c.y() - s * 0.18));
                return;
            }
            // A quaver: stem, flag and head.
            const double k = local ? 1.0 : 0.6;
            // The scale is 1 for the local icon, which has no disc, and 0.6 for a note inside its
            // disc. With a side of 100 on a disc, the stem runs from 22.8 above the centre to 15
            // below.
            const double x0 = c.x() - s * 0.2 * k, top = c.y() - s * 0.38 * k, foot = c.y() + s * 0.25 * k;
            p.setPen(QPen(ink, std::max(1.5, s * 0.07 * k)));
            p.drawLine(QPointF(x0 + s * 0.16 * k, top), QPointF(x0 + s * 0.16 * k, foot));
            p.drawLine(QPointF(x0 + s * 0.16 * k, top), QPointF(x0 + s * 0.42 * k, top + s * 0.14 * k));
            p.setPen(Qt::NoPen);
            p.setBrush(ink);
            p.drawEllipse(QPointF(x0 + s * 0.04 * k, foot), s * 0.13 * k, s * 0.1 * k);
        } else if (name.startsWith(QLatin1String("tts_sample_"))) {
            // Chevrons: the category arrows point sideways, expand points down and collapse up.
            const bool hover = name.endsWith(QLatin1String("hover"));
            const bool arrow = name.contains(QLatin1String("_left_")) || name.contains(QLatin1String("_right_"));
            const QColor ink = arrow ? (hover ? QColor(98, 168, 255) : QColor(153, 153, 153))
                                     : (hover ? QColor(0, 113, 255) : QColor(177, 212, 255));
            p.setPen(QPen(ink, std::max(1.5, s * 0.18), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(Qt::NoBrush);
            const double m = 1.5, l = r.left() + m, t = r.top() + m, rt = r.right() - m, b = r.bottom() - m;
            QPolygonF chevron;
            // The direction comes from the middle of the name; a name with none of these parts
            // gets the downward chevron.
            if (name.contains(QLatin1String("_left_"))) {
                chevron << QPointF(rt, t) << QPointF(l, c.y()) << QPointF(rt, b);
            } else if (name.contains(QLatin1String("_right_"))) {
                chevron << QPointF(l, t) << QPointF(rt, c.y()) << QPointF(l, b);
            } else if (name.contains(QLatin1String("_resume_"))) {
                chevron << QPointF(l, b) << QPointF(c.x(), t) << QPointF(rt, b);
            } else {
                chevron << QPointF(l, t) << QPointF(c.x(), b) << QPointF(rt, t);
            }
            p.drawPolyline(chevron);
        } else if (name.startsWith(QLatin1String("icon_close"))) {
            p.setPen(Qt::NoPen);
            // Only a name ending in normal is grey; every other ending gives the blue disc.
            p.setBrush(name.endsWith(QLatin1String("normal")) ? QColor(85, 85, 85) : QColor(40, 135, 255));
            p.drawEllipse(r);
            p.setPen(QPen(Qt::white, s * 0.1));
            // Each arm reaches a fifth of the side from the centre: 4 pixels each way at a side of
            // 20, with a pen 2 wide.
            const double d = s * 0.2;
            p.drawLine(QPointF(c.x() - d, c.y() - d), QPointF(c.x() + d, c.y() + d));
            p.drawLine(QPointF(c.x() - d, c.y() + d), QPointF(c.x() + d, c.y() - d));
        }
    });
}
