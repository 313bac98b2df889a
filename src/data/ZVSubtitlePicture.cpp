/*
 * Draws text and colour caption pieces into pictures, through the installed renderer or, function
 * by function, a plain QPainter one. Pictures leave in one of two ways. Either a PNG is written
 * and its path returned, or a caption is registered with the engine under a key and drawn when the
 * engine calls back for pixels. The second way shares a key-to-piece table between the threads
 * that make captions and the engine's rendering threads, so the table has its own mutex, apart
 * from the renderer's. An entry goes in before its caption is created and leaves when the engine
 * reports the key gone.
 */
#include "data/ZVSubtitlePicture.h"

#include "data/ZVCaptionFontScale.h"
#include "data/ZVDeviceInfo.h"
#include "data/ZVFileManager.h"
#include "rdve_caption.h"

#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QThread>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {

QMutex& rendererMutex() {
    static QMutex mutex;
    return mutex;
}

// Read or assign only with rendererMutex() held.
ZVSubtitlePictureRenderer& installed() {
    static ZVSubtitlePictureRenderer renderer;
    return renderer;
}

// Returns a copy, so the callbacks run without the lock: a slow render blocks nobody, and
// replacing the renderer meanwhile leaves a call in progress with its old functions.
ZVSubtitlePictureRenderer current() {
    QMutexLocker lock(&rendererMutex());
    return installed();
}

QString pictureFolder(const QString& directory) {
    QString folder = directory.isEmpty() ? ZVFileManager::sharedManager().subtitlesImagePath() : directory;
    QDir().mkpath(folder);
    return folder;
}

// Gives an empty path both for a null image and for a failed write, so callers have one failure
// value to test.
QString savePng(const QImage& image, const QString& directory) {
    if (image.isNull()) {
        return {};
    }
    // A fresh UUID per picture means that rendering a piece again leaves the file of its earlier
    // picture untouched.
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
    return savePng(plainTextImage(piece, videoSize), directory);
}

QImage ZVSubtitlePicture::plainTextImage(ZVSubtitleTextModel& piece, QSizeF videoSize) {
    QFont font(piece.fontName().isEmpty() ? QStringLiteral("Sans Serif") : piece.fontName());
    const double size = ZVCaptionFontScale::shown(piece.fontSize(), videoSize.height());
    // Rounded to whole pixels and never under 8: a shown size of 20.6 gives 21, one of 5 gives 8.
    font.setPixelSize(std::max(8, static_cast<int>(std::lround(size))));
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
    // Room on every side for the outline, the shadow's offset and antialiased edges. A stroke of
    // 1.5 with a shadow gives ceil(1.5 + 3 + 2) = 7, so text 100.2 wide makes a picture
    // ceil(114.2) = 115 wide.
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
        // Lines align within the widest one. With pad 2, widest 100 and a line of 60, x is 2 for
        // left, 22 for centred and 42 for right.
        double x = pad;
        const double lineWidth = metrics.horizontalAdvance(lines[i]);
        if (piece.textAlignment() == 1) { // centred
            x = pad + (textWidth - lineWidth) / 2;
        } else if (piece.textAlignment() == 2) { // right
            x = pad + textWidth - lineWidth;
        }
        // addText places the baseline, not the top, hence the ascent. With pad 2, ascent 20 and
        // spacing 25, the third line sits at 2 + 20 + 50 = 72.
        path.addText(QPointF(x, pad + metrics.ascent() + i * metrics.lineSpacing()), font, lines[i]);
    }
    // Painting order matters: shadow lowest, then outline, then glyphs.
    if (piece.shadow()) {
        p.fillPath(path.translated(2, 2), piece.shadowColor());
    }
    if (stroke > 0) {
        // The pen is centred on the glyph's edge, so twice the width leaves `stroke` outside; the
        // inner half is painted over by the fill below.
        p.strokePath(path, QPen(piece.borderColor(), stroke * 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    }
    p.fillPath(path, piece.textColor());
    p.end();

    // Taken from the rounded pixel size, padding included, so it matches the picture itself.
    piece.setAspectRatio(static_cast<double>(w) / h);
    return image;
}

namespace {

// What painted captions show, by key: a copy of the piece as it was when its caption was made.
struct PaintedPiece {
    std::shared_ptr<const ZVSubtitleTextModel> piece;
    QSizeF videoSize;
};

// Never destroyed: the engine lets go of its captions' keys as it goes, after static destruction.
QMutex& paintedMutex() {
    static auto* mutex = new QMutex;
    return *mutex;
}

// Use only with paintedMutex() held.
std::unordered_map<std::string, PaintedPiece>& painted() {
    static auto* pieces = new std::unordered_map<std::string, PaintedPiece>;
    return *pieces;
}

QImage textImage(ZVSubtitleTextModel& piece, QSizeF videoSize) {
    const auto r = current();
    return r.subtitleTextImage ? r.subtitleTextImage(piece, videoSize)
                               : ZVSubtitlePicture::plainTextImage(piece, videoSize);
}

// Where painted captions are drawn: a thread of Qt's own. Qt keeps its font engines per thread and
// never frees those of threads it did not start (the engine's rendering threads, made anew as the
// preview starts again). Never destroyed, as the engine may paint until its own end.
QObject* paintingContext() {
    static QObject* const context = [] {
        auto* thread = new QThread;
        thread->setObjectName(QStringLiteral("zv-caption-painter"));
        thread->start();
        auto* o = new QObject;
        o->moveToThread(thread);
        return o;
    }();
    return context;
}

// The engine's painter: on its rendering threads, several at once.
int32_t paintCaption(void*, const char* key, uint8_t* rgba, int32_t width, int32_t height, int32_t stride) {
    PaintedPiece found;
    {
        QMutexLocker lock(&paintedMutex());
        // A null buffer is no request to draw but the notice that the key is finished with.
        if (!rgba) {
            painted().erase(key); // its caption is gone
            return 1;
        }
        const auto it = painted().find(key);
        if (it == painted().end()) {
            return 0;
        }
        // The shared pointer keeps the piece alive if another thread erases the key once the lock
        // is released; drawing happens outside the lock.
        found = it->second;
    }
    // Drawing records proportions in the piece: a copy of its own keeps the shared one unchanged.
    auto piece = std::static_pointer_cast<ZVSubtitleTextModel>(found.piece->copy());
    QImage image;
    // Blocking, so capturing locals by reference is sound. Drawings queue up on the one painting
    // thread, which must never call this itself, as it would wait for itself.
    QMetaObject::invokeMethod(
        paintingContext(), [&] { image = textImage(*piece, found.videoSize); }, Qt::BlockingQueuedConnection);
    if (image.isNull()) {
        return 0;
    }
    // The engine's buffer size wins over the drawn one.
    if (image.width() != width || image.height() != height) {
        image = image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    // Puts bytes in R, G, B, A order with straight alpha, whatever format the renderer returned.
    image.convertTo(QImage::Format_RGBA8888);
    for (int y = 0; y < height; ++y) {
        // Copied row by row because destination rows start `stride` bytes apart, which may be more
        // than width * 4.
        std::memcpy(rgba + size_t(y) * size_t(stride), image.constScanLine(y), size_t(width) * 4);
    }
    return 1;
}

} // namespace

RDVE_CAPTION ZVSubtitlePicture::createPaintedCaption(RDVE_HANDLE vv, ZVSubtitleTextModel& piece, QSizeF videoSize,
                                                     int64_t startUs, int64_t endUs) {
    static std::once_flag registered;
    std::call_once(registered, [] { rdVESetCaptionPainter(&paintCaption, nullptr); });
    const auto r = current();
    // Comes before the copy below, so whatever measuring records in the piece, such as the plain
    // renderer's aspect ratio, is in the copy too.
    const QSize size = r.subtitleTextSize ? r.subtitleTextSize(piece, videoSize)
                                          : plainTextImage(piece, videoSize).size();
    if (size.isEmpty()) {
        return nullptr;
    }
    // One key per caption made: an edited piece gets a caption (and a picture) of its own.
    static std::atomic<quint64> made{0};
    const std::string key = std::to_string(++made);
    {
        QMutexLocker lock(&paintedMutex());
        // Stored before the engine learns the key, since paintCaption fails for an unknown one.
        // Later edits to the caller's piece don't reach this copy.
        painted()[key] = {std::static_pointer_cast<const ZVSubtitleTextModel>(piece.copy()), videoSize};
    }
    return rdVECreatePaintedCaption(vv, key.c_str(), size.width(), size.height(), startUs, endUs, piece.rtShow());
}

QString ZVSubtitlePicture::plainColorPicture(ZVSubtitleColorModel& piece, QSizeF videoSize, const QString& directory) {
    const SLIDE_RECT r = piece.rtShow();
    // rtShow holds fractions of the frame: 0.25 to 0.75 of 1920 gives 960 pixels. An empty or
    // inverted rectangle still gives one pixel.
    const int w = std::max(1, static_cast<int>((r.right - r.left) * videoSize.width()));
    const int h = std::max(1, static_cast<int>((r.bottom - r.top) * videoSize.height()));
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(piece.rgbColor());
    return savePng(image, directory);
}
