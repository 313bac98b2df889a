/*
 * Shared helpers for the text panels: one announces a changed text piece, the others style a panel
 * or build small widgets. A built widget is a child of the parent passed in, which deletes it, so
 * callers place it and keep no ownership.
 */
#include "text/ZVTextPageParts.h"

#include "kit/ZVKitImages.h"
#include "kit/ZVLabel.h"
#include "kit/ZVTextMeasure.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"

#include <QPainter>
#include <QToolButton>
#include <QWidget>

namespace ZVTextPageParts {

void postTextModelChanged(const std::shared_ptr<ZVSubtitleTextModel>& piece) {
    if (!piece) {
        return;
    }
    // The piece is stored under its base pointer type because QVariant matches the exact type: the
    // overlay reads it with value<ZVSubtitleBaseModelPtr>() and would get null from a derived
    // pointer.
    zv::NotificationCenter::defaultCenter().postNotification(
        zv::Notification::SubtitleChangeTextModelNotification, nullptr,
        {{zv::NotificationKey::textModel, QVariant::fromValue(std::static_pointer_cast<ZVSubtitleBaseModel>(piece))}});
}

void setPanelBackground(QWidget* w) {
    // Without auto-fill a plain QWidget does not paint its palette's Window colour.
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, QColor(25, 25, 25));
    w->setPalette(pal);
}

ZVLabel* makePageTitle(QWidget* parent) {
    auto* l = new ZVLabel(parent);
    l->setFont(ZVTextMeasure::systemFont(16));
    l->setAlignment(ZVTextFieldBase::AlignCenter);
    l->setTextColor(QColor(147, 147, 147));
    l->setMaximumNumberOfLines(1);
    return l;
}

QToolButton* makeFontPanelButton(QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QStringLiteral("fontPanelButton"));
    b->setCursor(Qt::PointingHandCursor);
    // The transparent border already takes its pixel, so hovering changes a colour and moves
    // nothing.
    b->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid transparent; border-radius: 4px; }"
                                    "QToolButton:hover { border-color: rgb(15,127,255); }"));
    const QPixmap icon = ZVKitImages::namedOrDrawn(QStringLiteral("edit_font_normal"), {18, 16}, [](QPainter& p) {
        QFont f = ZVTextMeasure::systemFont(13);
        f.setBold(true);
        p.setFont(f);
        p.setPen(QColor(204, 204, 204));
        p.drawText(QRectF(0, 0, 13, 16), Qt::AlignCenter, QStringLiteral("A"));
        p.setPen(QPen(QColor(35, 136, 255), 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(12, 14), QPointF(17, 4));
    });
    b->setIcon(icon);
    b->setIconSize(icon.size());
    // Leaves 4 points at the sides and 3 above and below an 18 by 16 icon.
    b->resize(26, 22);
    return b;
}

} // namespace ZVTextPageParts
