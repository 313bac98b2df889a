#include "text/ZVSubtitleToPicture.h"

#include "data/ZVCaptionFontScale.h"
#include "data/ZVDeviceInfo.h"
#include "data/ZVFileManager.h"
#include "data/ZVProjectManager.h"
#include "data/ZVTrackMaterialEngine.h"
#include "platform/Json.h"
#include "text/ZVCaptionLayout.h"
#include "text/ZVFontTool.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRectF>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

using Json = ZVSubtitleBaseModel::Json;

// Larger pictures than this are never useful as captions and would only exhaust memory.
constexpr int kMaxPictureSide = 16384;
constexpr double kMaxFontSize = 4000;

template <typename Piece> std::vector<std::shared_ptr<Piece>> readPieces(const Json& o, const char* key) {
    std::vector<std::shared_ptr<Piece>> pieces;
    const auto it = o.find(key);
    if (it == o.end() || !it->is_array()) {
        return pieces;
    }
    for (const Json& e : *it) {
        auto piece = std::make_shared<Piece>();
        piece->setValuesFromJson(e);
        pieces.push_back(piece);
    }
    return pieces;
}

double number(const Json& o, const char* key) {
    const double d = zv::json::getDouble(o, key);
    return std::isfinite(d) ? d : 0;
}

bool writePng(const QImage& image, const QString& path) {
    return ZVImage::writeImageAtomically(image, path, "png", -1, 0);
}

} // namespace

ZVSubtitleModel ZVSubtitleModel::fromJson(const Json& o) {
    ZVSubtitleModel m;
    if (!o.is_object()) {
        return m;
    }
    m.name = zv::json::getString(o, "name");
    m.width = number(o, "width");
    m.height = number(o, "height");
    m.centerX = number(o, "centerX");
    m.centerY = number(o, "centerY");
    m.text = readPieces<ZVSubtitleTextModel>(o, "text");
    m.colorRect = readPieces<ZVSubtitleColorModel>(o, "colorRect");
    m.Image = readPieces<ZVSubtitleImageModel>(o, "Image");
    m.Video = readPieces<ZVSubtitleVideoModel>(o, "Video");
    if (const Json* back = zv::json::getObject(o, "background")) {
        m.background = std::make_shared<ZVSubtitleBackModel>();
        m.background->setValuesFromJson(*back);
    }
    return m;
}

QString ZVSubtitleToPicture::fileInFolder(const QString& folder, const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QChar(0))) {
        return {};
    }
    return folder + QLatin1Char('/') + name;
}

QString ZVSubtitleToPicture::newPicturePath() {
    // Two renderings in one microsecond still get two files: stamps only ever grow.
    static std::atomic<qint64> last{0};
    const QString folder = ZVFileManager::sharedManager().subtitlesImagePath();
    QDir().mkpath(folder);
    qint64 stamp = QDateTime::currentMSecsSinceEpoch() * 1000;
    qint64 previous = last.load();
    do {
        stamp = std::max(stamp, previous + 1);
    } while (!last.compare_exchange_weak(previous, stamp));
    QString path = folder + QStringLiteral("/%1.png").arg(stamp);
    while (QFileInfo::exists(path)) {
        stamp = ++last;
        path = folder + QStringLiteral("/%1.png").arg(stamp);
    }
    return path;
}

namespace {

// A picture's reference height: twice the frame's, or 720 without a frame.
double referenceHeight(QSizeF videoSize) {
    return videoSize.width() > 0 && videoSize.height() > 0 ? 2 * videoSize.height() : 720;
}

// The text's height in font sizes that a box's height is divided by.
double heightDivisor(const ZVSubtitleTextModel& piece) {
    return std::max(double(1.2f), piece.heightPercentage());
}

// Picture font sizes go by 1024ths of a pixel: a box made for a size gives that very size back, though
// its edges are kept only to single precision (the error stays far below a 1024th up to 4K frames).
double onSizeGrid(double s) {
    return std::round(s * 1024) / 1024;
}

// The font size of the piece's picture in a frame of `videoSize`: its box's height in font sizes.
double pictureFontSize(const ZVSubtitleTextModel& piece, QSizeF videoSize) {
    const SLIDE_RECT box = piece.rtShow();
    const double s =
        onSizeGrid(referenceHeight(videoSize) * (double(box.bottom) - double(box.top)) / heightDivisor(piece));
    return s > 0 && std::isfinite(s) ? std::min(s, kMaxFontSize) : 40;
}

// The style of the piece's text at font size `s`; names a font that exists in the piece.
ZVCaptionLayout::Style styleOf(ZVSubtitleTextModel& piece, double s) {
    if (piece.fontName().isEmpty()) {
        piece.setFontName(ZVFontTool::getDefaultFontName());
    }
    QString family = ZVFontTool::resolveFamily(piece.fontName());
    if (family.isEmpty()) {
        piece.setFontName(ZVFontTool::getDefaultFontName());
        family = ZVFontTool::resolveFamily(piece.fontName());
    }

    ZVCaptionLayout::Style style;
    style.family = family;
    style.fontSize = s;
    style.bold = piece.bold();
    style.italic = piece.italic();
    style.underline = piece.underline();
    style.alignment = piece.textAlignment() <= 2 ? int(piece.textAlignment()) : 0;
    QColor fill = piece.textColor().isValid() ? piece.textColor() : QColor(Qt::white);
    fill.setAlphaF(static_cast<float>(std::clamp(piece.alpha(), 0.0, 1.0)));
    style.textColor = fill;
    // The bold stroke is part of the glyphs: it fades with them.
    style.boldColor = fill;
    style.strokeWidth = std::isfinite(piece.strokeWidth()) ? std::min(piece.strokeWidth(), 1000.0) : 0;
    style.strokeColor = piece.borderColor();
    style.shadow = piece.shadow();
    style.shadowColor = piece.shadowColor();
    return style;
}

// Records the picture's proportions and lines in the piece; false for a picture too large to make.
bool recordLayout(ZVSubtitleTextModel& piece, const ZVCaptionLayout& layout) {
    const QSize size = layout.pictureSize();
    if (size.width() > kMaxPictureSide || size.height() > kMaxPictureSide) {
        return false;
    }
    piece.setAspectRatio(double(size.width()) / double(size.height()));
    if (!layout.lines().isEmpty()) {
        piece.setNumberOfLines(layout.lines().size());
        piece.setHeightPercentage(layout.heightPercentage());
    }
    return true;
}

} // namespace

QSize ZVSubtitleToPicture::subtitleTextSize(ZVSubtitleTextModel& piece, QSizeF videoSize) {
    const ZVCaptionLayout layout(piece.textContent(), styleOf(piece, pictureFontSize(piece, videoSize)));
    return recordLayout(piece, layout) ? layout.pictureSize() : QSize();
}

QImage ZVSubtitleToPicture::subtitleTextImage(ZVSubtitleTextModel& piece, QSizeF videoSize) {
    const ZVCaptionLayout layout(piece.textContent(), styleOf(piece, pictureFontSize(piece, videoSize)));
    if (!recordLayout(piece, layout)) {
        return {};
    }
    QImage image(layout.pictureSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        layout.draw(painter);
    }
    return image;
}

QString ZVSubtitleToPicture::convertSubtitleText(ZVSubtitleTextModel& piece, QSizeF videoSize) {
    const QImage image = subtitleTextImage(piece, videoSize);
    if (image.isNull()) {
        return {};
    }
    const QString path = newPicturePath();
    return writePng(image, path) ? path : QString();
}

QString ZVSubtitleToPicture::convertSubtitleColor(ZVSubtitleColorModel& piece, QSizeF videoSize) {
    double fw = videoSize.width();
    double fh = videoSize.height();
    if (!(fw > 0 && fh > 0)) {
        fw = 1280;
        fh = 720;
    }
    const SLIDE_RECT r = piece.rtShow();
    const double w = std::ceil((double(r.right) - double(r.left)) * fw);
    const double h = std::ceil((double(r.bottom) - double(r.top)) * fh);
    if (!(w >= 1 && h >= 1 && w <= kMaxPictureSide && h <= kMaxPictureSide)) {
        return {};
    }
    QImage image(int(w), int(h), QImage::Format_ARGB32);
    image.fill(piece.rgbColor());
    const QString path = newPicturePath();
    return writePng(image, path) ? path : QString();
}

double ZVSubtitleToPicture::projectRatio(QSizeF frame) {
    const double r = ZVProjectManager::sharedManager().aspectRationValue();
    if (r > 0 && std::isfinite(r)) {
        return r;
    }
    return frame.width() > 0 && frame.height() > 0 ? frame.width() / frame.height() : 16.0 / 9.0;
}

namespace {

// Puts the piece's box about its centre at the size `text` (points of a picture W × H points). The box
// keeps its centre only to single precision: a few turns reach the place that lays out to itself, as
// the caption box over the preview will when it shows it.
void placeAbout(ZVSubtitleTextModel& piece, QSizeF text, double W, double H) {
    for (int turn = 0; turn < 4; ++turn) {
        const SLIDE_RECT r = piece.rtShow();
        const QRectF box(W * r.left, H * r.top, W * (double(r.right) - r.left), H * (double(r.bottom) - r.top));
        const QRectF laid(box.center() - QPointF(text.width() / 2, text.height() / 2), text);
        const SLIDE_RECT next =
            makeSlideRect(float(laid.left() / W), float(laid.top() / H), float((laid.left() + laid.width()) / W),
                          float((laid.top() + laid.height()) / H));
        if (next.left == r.left && next.top == r.top && next.right == r.right && next.bottom == r.bottom) {
            break;
        }
        piece.setRtShow(next);
    }
}

// The piece's box made for its font size over a picture W × H points, about its centre, and its
// picture drawn from it. The box is as tall as the font size shown at the picture's scale times the
// text's height in font sizes, and as wide as the picture's proportions give; drawn from that box the
// picture takes that very font size again (pictureFontSize), so box and picture have one shape.
QString fitBoxToFontSize(ZVSubtitleTextModel& piece, double W, double H) {
    const double R = referenceHeight(QSizeF(W, H));
    const double s =
        std::clamp(onSizeGrid(ZVCaptionFontScale::shown(piece.fontSize(), H) * R / H), 1.0, kMaxFontSize);
    const ZVCaptionLayout layout(piece.textContent(), styleOf(piece, s));
    if (!recordLayout(piece, layout)) {
        piece.setFilePath(QString());
        return {};
    }
    const double tall = s * heightDivisor(piece) / R * H;
    placeAbout(piece, QSizeF(piece.aspectRatio() * tall, tall), W, H);
    const QString picture = ZVSubtitleToPicture::convertSubtitleText(piece, QSizeF(W, H));
    piece.setFilePath(picture);
    return picture;
}

} // namespace

QString ZVSubtitleToPicture::drawFittingBoxToText(ZVSubtitleTextModel& piece, QSizeF frame, double ratio) {
    const double H = frame.height() > 0 ? frame.height() : 720;
    const double W = frame.width() > 0 ? frame.width() : H * ratio;
    if (piece.fontSize() > 0 && W > 0) {
        return fitBoxToFontSize(piece, W, H);
    }
    // Without a font size the box keeps its height and takes the picture's proportions.
    const SLIDE_RECT r = piece.rtShow();
    const double cx = (double(r.left) + double(r.right)) / 2;
    const QString picture = convertSubtitleText(piece, frame);
    piece.setFilePath(picture);
    const double h = double(r.bottom) - double(r.top);
    const double w = piece.aspectRatio() > 0 ? piece.aspectRatio() * h / ratio : double(r.right) - double(r.left);
    piece.setRtShow(makeSlideRect(float(cx - w / 2), r.top, float(cx + w / 2), r.bottom));
    return picture;
}

void ZVSubtitleToPicture::fitToPicture(ZVSubtitleTextModel& piece, double projectRatio) {
    ZVTrackMaterialEngine::fitTextBox(piece, projectRatio);
}

void ZVSubtitleToPicture::placeAsLaidOut(ZVSubtitleTextModel& piece, QSizeF frame) {
    const double W = frame.width(), H = frame.height();
    if (!(W > 0 && H > 0)) {
        return;
    }
    const SLIDE_RECT placed = piece.rtShow();
    const double tall = double(placed.bottom) - double(placed.top);
    if (!std::isfinite(tall)) {
        return;
    }
    // A whole size of the picture's own scale, so that the project file, which keeps whole sizes,
    // holds it exactly; the box is then made for it.
    const double kept = ZVCaptionFontScale::keptForBox(tall, piece.heightPercentage());
    piece.setFontSize(std::clamp(kept, 1.0, kMaxFontSize));
    fitBoxToFontSize(piece, W, H);
}

std::vector<ZVSubtitleBaseModelPtr> ZVSubtitleToPicture::convertSubtitleJsonToArray(const QString& path,
                                                                                    QSizeF videoSize) {
    std::vector<ZVSubtitleBaseModelPtr> pieces;
    const std::optional<Json> doc = zv::json::readFile(path);
    if (!doc || !doc->is_object()) {
        return pieces;
    }
    const ZVSubtitleModel model = ZVSubtitleModel::fromJson(*doc);
    const QString folder = QFileInfo(path).absolutePath();
    const double W = model.width;
    const double H = model.height;
    const double ox = model.centerX - W / 2;
    const double oy = model.centerY - H / 2;
    auto place = [&](SLIDE_RECT own) {
        if (W == 0) {
            return own;
        }
        return makeSlideRect(float(ox + double(own.left) * W), float(oy + double(own.top) * H),
                             float(ox + double(own.right) * W), float(oy + double(own.bottom) * H));
    };

    if (model.background && model.background->count() > 0) {
        auto& back = model.background;
        back->setRtShow(W == 0 ? makeSlideRect(0, 0, 1, 1)
                               : makeSlideRect(float(ox), float(oy), float(ox + W), float(oy + H)));
        const QString name = model.name.isEmpty() ? QString() : model.name + QStringLiteral("0.png");
        back->setFilePath(fileInFolder(folder, name));
        pieces.push_back(back);
    }
    for (const auto& video : model.Video) {
        video->setRtShow(place(video->videoShow()));
        video->setVideoPath(fileInFolder(folder, video->name()));
        video->setImagePath(fileInFolder(folder, video->thumb()));
        video->setFilePath(video->videoPath());
        pieces.push_back(video);
    }
    for (const auto& image : model.Image) {
        image->setRtShow(place(image->imageShow()));
        image->setFilePath(fileInFolder(folder, image->name()));
        pieces.push_back(image);
    }
    for (const auto& colour : model.colorRect) {
        colour->setRtShow(place(colour->colorShow()));
        colour->setFilePath(convertSubtitleColor(*colour, videoSize));
        pieces.push_back(colour);
    }
    const double ratio = projectRatio(videoSize);
    for (const auto& text : model.text) {
        text->setRtShow(place(text->textShow()));
        text->setFilePath(convertSubtitleText(*text, videoSize));
        fitToPicture(*text, ratio);
        placeAsLaidOut(*text, videoSize);
        pieces.push_back(text);
    }
    return pieces;
}
