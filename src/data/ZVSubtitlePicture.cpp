#include "data/ZVSubtitlePicture.h"

#include "data/ZVDeviceInfo.h"
#include "data/ZVFileManager.h"

#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace {

QMutex& rendererMutex() {
    static QMutex mutex;
    return mutex;
}

ZVSubtitlePictureRenderer& installed() {
    static ZVSubtitlePictureRenderer renderer;
    return renderer;
}

ZVSubtitlePictureRenderer current() {
    QMutexLocker lock(&rendererMutex());
    return installed();
}

QString pictureFolder(const QString& directory) {
    QString folder = directory.isEmpty() ? ZVFileManager::sharedManager().subtitlesImagePath() : directory;
    QDir().mkpath(folder);
    return folder;
}

QString savePng(const QImage& image, const QString& directory) {
    if (image.isNull()) {
        return {};
    }
    const QString path = pictureFolder(directory) + "/" + QUuid::createUuid().toString(QUuid::WithoutBraces) + ".png";
    return ZVImage::writeImageAtomically(image, path, "png") ? path : QString();
}

} // namespace

void ZVSubtitlePicture::installRenderer(const ZVSubtitlePictureRenderer& renderer) {
    QMutexLocker lock(&rendererMutex());
    installed() = renderer;
}

QString ZVSubtitlePicture::convertSubtitleText(ZVSubtitleTextModel& piece, QSizeF videoSize) {
    const auto r = current();
    return r.convertSubtitleText ? r.convertSubtitleText(piece, videoSize) : plainTextPicture(piece, videoSize);
}

QString ZVSubtitlePicture::convertSubtitleColor(ZVSubtitleColorModel& piece, QSizeF videoSize) {
    const auto r = current();
    return r.convertSubtitleColor ? r.convertSubtitleColor(piece, videoSize) : plainColorPicture(piece, videoSize);
}

std::vector<ZVSubtitleBaseModelPtr> ZVSubtitlePicture::convertSubtitleJsonToArray(const QString& path,
                                                                                  QSizeF videoSize) {
    const auto r = current();
    // Template descriptions are the text subsystem's format: without its renderer none can be read.
    return r.convertSubtitleJsonToArray ? r.convertSubtitleJsonToArray(path, videoSize)
                                        : std::vector<ZVSubtitleBaseModelPtr>{};
}

QString ZVSubtitlePicture::plainTextPicture(ZVSubtitleTextModel& piece, QSizeF videoSize, const QString& directory) {
    // Font sizes are authored for a 1080-line frame.
    const double frameHeight = videoSize.height() > 0 ? videoSize.height() : 1080.0;
    QFont font(piece.fontName().isEmpty() ? QStringLiteral("Sans Serif") : piece.fontName());
    font.setPixelSize(std::max(8, static_cast<int>(std::lround(piece.fontSize() * frameHeight / 1080.0))));
    font.setBold(piece.bold());
    font.setItalic(piece.italic());
    font.setUnderline(piece.underline());

    const QString text = piece.textContent().isEmpty() ? QStringLiteral(" ") : piece.textContent();
    const QStringList lines = text.split('\n');
    const QFontMetricsF metrics(font);
    double textWidth = 1;
    for (const QString& line : lines) {
        textWidth = std::max(textWidth, metrics.horizontalAdvance(line));
    }
    const double stroke = std::max(0.0, piece.strokeWidth());
    const double pad = std::ceil(stroke + (piece.shadow() ? 3 : 0) + 2);
    const int w = static_cast<int>(std::ceil(textWidth + 2 * pad));
    const int h = static_cast<int>(std::ceil(metrics.lineSpacing() * lines.size() + 2 * pad));

    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(std::clamp(piece.alpha(), 0.0, 1.0));
    QPainterPath path;
    for (int i = 0; i < lines.size(); ++i) {
        double x = pad;
        const double lineWidth = metrics.horizontalAdvance(lines[i]);
        if (piece.textAlignment() == 1) { // centred
            x = pad + (textWidth - lineWidth) / 2;
        } else if (piece.textAlignment() == 2) { // right
            x = pad + textWidth - lineWidth;
        }
        path.addText(QPointF(x, pad + metrics.ascent() + i * metrics.lineSpacing()), font, lines[i]);
    }
    if (piece.shadow()) {
        p.fillPath(path.translated(2, 2), piece.shadowColor());
    }
    if (stroke > 0) {
        p.strokePath(path, QPen(piece.borderColor(), stroke * 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    }
    p.fillPath(path, piece.textColor());
    p.end();

    piece.setAspectRatio(static_cast<double>(w) / h);
    return savePng(image, directory);
}

QString ZVSubtitlePicture::plainColorPicture(ZVSubtitleColorModel& piece, QSizeF videoSize, const QString& directory) {
    const SLIDE_RECT r = piece.rtShow();
    const int w = std::max(1, static_cast<int>((r.right - r.left) * videoSize.width()));
    const int h = std::max(1, static_cast<int>((r.bottom - r.top) * videoSize.height()));
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(piece.rgbColor());
    return savePng(image, directory);
}
