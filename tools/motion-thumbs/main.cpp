// Draws one picture per caption animation: a sample caption at three moments of its entrance, the
// earlier ones faint, with the place where it lands outlined. The moments come from the engine's
// own animation curves, so a picture moves the way the engine will move the text.
#include "effects/fx_animation.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cstdio>

namespace {

constexpr QSize kPicture(200, 160);
const QRectF kBox(45, 55, 110, 50);

void drawCaption(QPainter& p, const zvfx::AnimState& s, double fade) {
    p.save();
    p.translate(kBox.center() + QPointF(s.dx * kBox.width(), s.dy * kBox.height()));
    p.rotate(s.angle);
    p.scale(s.scale, s.scale);
    p.setOpacity(std::clamp(double(s.opacity), 0.0, 1.0) * fade);
    const QRectF local(-kBox.width() / 2, -kBox.height() / 2, kBox.width(), kBox.height());
    // The engine reveals the picture itself from its left or top edge.
    p.setClipRect(QRectF(local.topLeft(), QSizeF(local.width() * s.revealX, local.height() * s.revealY)));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(35, 136, 255));
    p.drawRoundedRect(local.adjusted(0, local.height() - 6, 0, 0), 2, 2);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(34);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(local.adjusted(0, -4, 0, -4), Qt::AlignCenter, QStringLiteral("Abc"));
    p.restore();
}

QImage picture(int code) {
    QImage img(kPicture, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient bg(0, 0, 0, kPicture.height());
    bg.setColorAt(0, QColor(58, 58, 62));
    bg.setColorAt(1, QColor(30, 30, 34));
    p.fillRect(img.rect(), bg);
    if (code <= 0) {
        drawCaption(p, zvfx::AnimState{}, 1.0);
        return img;
    }
    // Where the caption lands.
    p.setPen(QPen(QColor(255, 255, 255, 90), 1.5, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(kBox.adjusted(-4, -4, 4, 4));
    const struct {
        float t;
        double fade;
    } moments[] = {{0.12f, 0.3}, {0.32f, 0.55}, {0.6f, 1.0}};
    for (const auto& m : moments) {
        drawCaption(p, zvfx::captionAnimation(code, m.t), m.fade);
    }
    return img;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: zv-motion-thumbs SETTING.txt IMAGES-FOLDER\n");
        return 2;
    }
    QFile settings(QString::fromLocal8Bit(argv[1]));
    if (!settings.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    // The n-th picture name belongs to animation code n.
    const QJsonArray names =
        QJsonDocument::fromJson(settings.readAll()).object().value(QStringLiteral("Data")).toArray();
    int failed = 0;
    for (int code = 0; code < names.size(); ++code) {
        const QString path = QString::fromLocal8Bit(argv[2]) + QLatin1Char('/') + names[code].toString() + ".jpg";
        if (!picture(code).save(path, "JPG", 88)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            ++failed;
        }
    }
    return failed ? 1 : 0;
}
