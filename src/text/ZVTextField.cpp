/*
 * Draws a text or picture box over the preview and keeps it in step with an engine caption.
 * changeAction fits the frame around its centre, and draw paints the record in param_ either on
 * the widget or into a PNG that can serve as the caption's picture. A box bound to a piece ends
 * its editing through ZVTextClipBoxes::commit, while an unbound one makes and replaces its caption
 * here. The engine caption is switched off while the box is edited and on again afterwards. Mouse
 * events change only the box's flags and go out as notifications.
 */
#include "text/ZVTextField.h"

#include "data/VEVirualVideo.h"
#include "data/ZVDeviceInfo.h"
#include "data/ZVFileManager.h"
#include "data/ZVStringExtension.h"
#include "engine/include/rdve.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "text/ZVTextClipBoxes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace N = zv::Notification;
namespace K = zv::NotificationKey;

namespace {

// The inset is half a handle square, so the dashed border runs through the middle of the handles.
constexpr double kFrameInset = 2.5, kSquare = 5;

RDVE_HANDLE timelineVideo() {
    return VEMediaManager::shareVirualVideo().hVirualVideo();
}

QRectF singleRect(double x, double y, double w, double h) {
    return QRectF(float(x), float(y), float(w), float(h));
}

// The text laid out in lines `width` wide with the paragraph's alignment, as one path.
QPainterPath textPath(const QString& text, const QFont& font, double width, Qt::Alignment align) {
    QPainterPath path;
    double y = 0;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font);
        QTextOption option(align);
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            const double w = line.naturalTextWidth();
            const double x = (align & Qt::AlignRight) ? width - w : (align & Qt::AlignHCenter) ? (width - w) / 2 : 0;
            QPainterPath piece;
            piece.addText(QPointF(x, y + line.ascent()), font, paragraph.mid(line.textStart(), line.textLength()));
            path.addPath(piece);
            y += line.height();
        }
        layout.endLayout();
        if (paragraph.isEmpty()) {
            y += QFontMetricsF(font).height();
        }
    }
    return path;
}

} // namespace

ZVTextField::ZVTextField(const QRectF& frame, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("textField"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFrameRect(frame);
}

void ZVTextField::setFrameRect(const QRectF& frame) {
    frame_ = frame;
    setGeometry(frame.toAlignedRect());
}

void ZVTextField::setIsShowContent(bool on) {
    isShowContent_ = on;
    update();
}

void ZVTextField::setIsShowBorder(bool on) {
    isShowBorder_ = on;
    update();
}

// Falls back from the parent's size to the shared text background and then to 1920 by 1080, so
// both sides of the result are above zero.
QSizeF ZVTextField::areaSize() const {
    const QSizeF area = parentWidget() ? QSizeF(parentWidget()->size()) : QSizeF();
    if (area.width() > 0 && area.height() > 0) {
        return QSizeF(float(area.width()), float(area.height()));
    }
    const QSizeF bg = VECodeParam::sharedSingleton().textBgSize();
    return bg.width() > 0 && bg.height() > 0 ? bg : QSizeF(1920, 1080);
}

// Types 0 to 5 repeat in threes, so 4 is centred like 1; any value outside that range is centred
// too.
Qt::Alignment ZVTextField::alignmentFor(int type) {
    switch (type) {
    case 0:
    case 3:
        return Qt::AlignLeft;
    case 2:
    case 5:
        return Qt::AlignRight;
    default:
        return Qt::AlignHCenter;
    }
}

QFont ZVTextField::fontFor(const SubtitleParam& p) {
    const double size = p.fontSize() > 0 ? p.fontSize() : 1;
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // The named family is used only for a caption that isn't bold and only if it is installed;
    // otherwise the system font stays. The style is set after this choice because assigning a new
    // QFont would discard it.
    if (!p.bold() && !p.fontName().isEmpty() && QFontDatabase::hasFamily(p.fontName())) {
        font = QFont(p.fontName());
    }
    font.setBold(p.bold());
    font.setPointSizeF(size);
    font.setItalic(p.italic());
    font.setUnderline(p.underline());
    return font;
}

// Stores the edges as fractions of the area: x 480 and width 960 in an area 1920 wide give left
// 0.25 and right 0.75. An empty side counts as 1, which avoids a division by zero.
void ZVTextField::writeFractions(SubtitleParam& p, const QRectF& f, QSizeF area) {
    const double W = area.width() > 0 ? area.width() : 1, H = area.height() > 0 ? area.height() : 1;
    p.setLeft(f.x() / W);
    p.setRight((f.x() + f.width()) / W);
    p.setTop(f.y() / H);
    p.setBottom((f.y() + f.height()) / H);
}

// ---- drawing ----

void ZVTextField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    draw(painter, true);
}

void ZVTextField::draw(QPainter& painter, bool withFrame) {
    if (!param_) {
        return;
    }
    const SubtitleParam& p = *param_;
    const double W = frame_.width(), H = frame_.height();
    // Only the framed drawing is turned. The saved picture stays upright because addToVirualVideo
    // gives the angle to the engine caption, and turning both would apply it twice.
    const bool framed = withFrame && isVisable_ && isShowBorder_;
    painter.setRenderHint(QPainter::Antialiasing);
    if (framed && shownAngle(p) != 0) {
        // Turned clockwise on screen about the box's centre.
        painter.translate(W / 2, H / 2);
        painter.rotate(shownAngle(p));
        painter.translate(-W / 2, -H / 2);
    }
    if (!p.imageaddress().isEmpty()) {
        // saveResultImage switches the content off before drawing, so a picture box leaves its
        // saved image empty; addToVirualVideo takes the picture's own file for such a box.
        if (isShowContent_) {
            const QImage picture(p.imageaddress());
            if (!picture.isNull()) {
                painter.drawImage(QRectF(0, 0, W, H), picture);
            }
        }
    } else if (isVisable_ || !p.caption() || isShowContent_) {
        // A resting box whose caption exists draws no text, since the engine shows it. The callers
        // of saveResultImage in this class reach it with no caption set, so the text does get into
        // the saved picture.
        if (p.backColor().isValid()) {
            painter.fillRect(QRectF(kFrameInset, kFrameInset, W - 5, H - 5), p.backColor());
        }
        const QFont font = fontFor(p);
        const QSizeF size = Help::sizeLineFeedWithFont(font, areaSize(), contentString_);
        const double textWidth = W - 5;
        // The text keeps 2.5 free on either side and is centred in height: text 50 high in a frame
        // of 80 starts at 15, and text taller than the frame starts at a negative y.
        const QRectF textRect = singleRect((W - textWidth) / 2, (H - size.height()) / 2, textWidth, size.height());
        contentFrame_ = textRect;
        const QPainterPath path = textPath(contentString_, font, textRect.width(), alignmentFor(p.alignmentType()))
                                      .translated(textRect.topLeft());
        const double opacity = std::clamp(p.alpha(), 0.0, 1.0);
        if (p.shadow()) {
            QColor shadow = p.shadowColor().isValid() ? p.shadowColor() : shadowColor_;
            painter.fillPath(path.translated(2, 2), shadow);
        }
        QColor colour = p.fontColor().isValid() ? p.fontColor() : QColor(Qt::white);
        colour.setAlphaF(opacity);
        painter.fillPath(path, colour);
        if (p.strokeWidth() > 0) {
            // p refers to the same record as param_, so the white stored here is what bordColor()
            // returns just below, and it stays in the record.
            if (!p.bordColor().isValid()) {
                param_->setBordColor(Qt::white);
            }
            QColor stroke = p.bordColor();
            stroke.setAlphaF(opacity);
            // The pen straddles the outline and is painted after the fill: a width of 4 covers 2
            // inside the letter and adds 2 outside.
            painter.strokePath(path, QPen(stroke, float(p.strokeWidth())));
        }
    }
    if (framed) {
        const QColor orange(255, 165, 0);
        QPen pen(orange);
        pen.setDashPattern({10, 5});
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(kFrameInset, kFrameInset, W - 2 * kFrameInset, H - 2 * kFrameInset));
        // Top left corners of the handle squares, at the four corners and the middles of the
        // sides. In a frame 60 high the left middle one starts at 27.5, which centres it on 30.
        const QPointF corners[] = {{0, 0},
                                   {0, H - kSquare},
                                   {W - kSquare, H - kSquare},
                                   {W - kSquare, 0},
                                   {0, H / 2 - kSquare / 2},
                                   {W / 2 - kSquare / 2, H - kSquare},
                                   {W - kSquare, H / 2 - kSquare / 2},
                                   {W / 2 - kSquare / 2, 0}};
        for (const QPointF& c : corners) {
            painter.fillRect(QRectF(c, QSizeF(kSquare, kSquare)), orange);
        }
    }
}

// ---- fitting, showing, ending ----

void ZVTextField::changeAction(const QString& text) {
    if (!param_) {
        return;
    }
    const SubtitleParam& p = *param_;
    QSizeF size;
    // This holds for a background block or any picture. Their size comes from showRect as
    // fractions of the text background, so 0.5 by 0.5 of 1280 by 720 gives 640 by 360, and `text`
    // is ignored.
    if ((p.isBack() && p.imageaddress().isEmpty()) || !p.imageaddress().isEmpty()) {
        const QSizeF bg = VECodeParam::sharedSingleton().textBgSize();
        size = QSizeF(bg.width() * p.showRect().width(), bg.height() * p.showRect().height());
    } else {
        contentString_ = text;
        size = Help::sizeLineFeedWithFont(fontFor(p), areaSize(), text);
    }
    // The centre is read before the frame changes, so the box grows or shrinks evenly on all
    // sides.
    const QPointF c = frame_.center();
    setFrameRect(singleRect(c.x() - size.width() / 2, c.y() - size.height() / 2, size.width(), size.height()));
    update();
    if (!isVisable_ && !p.caption()) {
        saveResultImage();
    }
}

void ZVTextField::setIsVisable(bool visible) {
    // The piece's caption may have been made anew since the record was filled, so the handle is
    // fetched before its status is switched.
    takePieceCaption();
    isVisable_ = visible;
    setVisible(visible);
    setIsShowContent(visible);
    const RDVE_HANDLE h = timelineVideo();
    RDVE_CAPTION caption = param_ ? param_->caption() : nullptr;
    if (visible) {
        if (caption) {
            rdVESetCaptionStatus(h, caption, 0); // the box shows it while edited
        }
    } else if (caption) {
        rdVESetCaptionStatus(h, caption, 1);
    } else {
        // This ends by setting the widget's visibility from isVisable_, which therefore has to be
        // set before the call.
        saveResultImage();
    }
    rdVEPreviewRefresh(h);
}

void ZVTextField::setPiece(const ZVSubtitleBaseModelPtr& piece, const ZVTrackMaterialModelPtr& clip) {
    piece_ = piece;
    clip_ = clip;
    // Kept as a flag of its own: makeBoxes takes a bound box whose clip() is null for one whose
    // clip is gone and deletes it, while an unbound box is left to whoever gave it to the clip.
    bound_ = bool(piece);
}

void ZVTextField::takePieceCaption() {
    if (const ZVSubtitleBaseModelPtr p = piece(); p && param_) {
        param_->setCaption(p->hCaption());
    }
}

// Sets the flags directly, since setIsVisable would also switch the engine caption and refresh the
// preview.
void ZVTextField::rest() {
    isVisable_ = false;
    isShowContent_ = false;
    isShowBorder_ = false;
    hide();
}

void ZVTextField::disEdit(bool rerender) {
    // Cleared first, because saveResultImage takes the widget's final visibility from it.
    isVisable_ = false;
    update();
    if (!param_) {
        return;
    }
    if (bound_) {
        // The piece is what the engine, the export and the project show: it takes the change and
        // its own caption is made again (or only shown again when nothing changed).
        ZVTextClipBoxes::commit(*this);
        hide();
        return;
    }
    const RDVE_HANDLE h = timelineVideo();
    if (rerender) {
        // The caption goes before the picture is made: draw leaves out the text of a resting box
        // that still has one. Clearing the handle also keeps addToVirualVideo from deleting it a
        // second time.
        if (param_->caption()) {
            rdVEDeleteCaption(h, param_->caption());
            param_->setCaption(nullptr);
        }
        saveResultImage();
        addToVirualVideo(param_);
    } else if (param_->caption()) {
        const int32_t result = rdVESetCaptionShowRect(h, param_->caption(), param_->slideRect());
        rdVESetCaptionStatus(h, param_->caption(), 1);
        if (result > 0) {
            rdVEPreviewRefresh(h);
        }
    }
}

void ZVTextField::saveResultImage() {
    if (!param_) {
        return;
    }
    show();
    setIsShowContent(false);
    if (!param_->resultaddress().isEmpty()) {
        QFile::remove(param_->resultaddress());
    }
    // Rounded up so that no fraction is cut off, and at least 1 because a QImage without width or
    // height can't be painted on: 120.2 by 40 gives 121 by 40.
    const QSize size(std::max(1, int(std::ceil(frame_.width()))), std::max(1, int(std::ceil(frame_.height()))));
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        // The inner block ends the painter before the picture is written.
        QPainter painter(&picture);
        // The engine's picture is the caption alone, never the edit frame around it.
        draw(painter, false);
    }
    const QString folder = ZVFileManager::sharedManager().subtitlesImagePath();
    QDir().mkpath(folder);
    // Two boxes saved within the same microsecond tick must not share a file.
    QString path = QDir(folder).filePath(Help::getTimestampFileName(QStringLiteral("png")));
    // The earlier suffix is cut off before a new one is added, so a taken 5.png leads to 5-1.png
    // and then 5-2.png, not 5-1-2.png.
    for (int n = 1; QFileInfo::exists(path); ++n) {
        path = QDir(folder).filePath(QFileInfo(path).completeBaseName().section(QLatin1Char('-'), 0, 0) +
                                     QStringLiteral("-%1.png").arg(n));
    }
    if (ZVImage::writeImageAtomically(picture, path, "png")) {
        param_->setResultaddress(path);
    }
    // The record's fractions must be current before slideRect() is read, both below and in
    // addToVirualVideo when disEdit calls it next.
    writeFractions(*param_, frame_, areaSize());
    if (param_->caption()) {
        const RDVE_HANDLE h = timelineVideo();
        const int32_t result = rdVESetCaptionShowRect(h, param_->caption(), param_->slideRect());
        rdVESetCaptionStatus(h, param_->caption(), 1);
        if (result > 0) {
            rdVEPreviewRefresh(h);
        }
    }
    // A box being edited stays in sight while it is dragged; a resting one hides behind its caption.
    setVisible(isVisable_);
}

void ZVTextField::addToVirualVideo(const SubtitleParamPtr& p) {
    if (!p) {
        return;
    }
    const RDVE_HANDLE h = timelineVideo();
    if (p->caption()) {
        rdVEDeleteCaption(h, p->caption());
        p->setCaption(nullptr);
    }
    const QString file = !p->imageaddress().isEmpty() ? p->imageaddress() : p->resultaddress();
    const int64_t start = int64_t(std::trunc(p->nTimelineStart()));
    // nTimelineEnd holds a length here, not a point in time: start 2,000,000 and length 3,000,000
    // end at 5,000,000.
    const int64_t end = int64_t(std::trunc(p->nTimelineStart() + p->nTimelineEnd()));
    const RDVE_CAPTION caption = rdVECreateCaption(h, file.toUtf8().constData(), start, end, p->slideRect());
    if (!caption) {
        return; // no caption: the box keeps none and nothing more reaches the engine
    }
    p->setCaption(caption);
    rdVEAddCaption(h, 0, caption);
    rdVESetCaptionAnimation(h, caption, p->motion());
    // The time is scaled by a million and kept at 700,000 or more: 0.5 is raised to that floor,
    // while 1.5 gives 1,500,000.
    rdVESetCaptionAnimationTime(h, caption, std::max<int64_t>(700'000, int64_t(std::trunc(p->motionTime() * 1e6))));
    rdVESetCaptionStatus(h, caption, 1);
    rdVESetCaptionAngle(h, caption, int32_t(std::trunc(p->angle())));
    rdVEPreviewRefresh(h);
}

// ---- the mouse, told to the overlay ----

void ZVTextField::post(const QString& name, QMouseEvent* e) {
    // The box travels with the event so that an observer can tell which box was pressed.
    zv::NotificationCenter::defaultCenter().postNotification(name, e, {{K::obj, QVariant::fromValue<QObject*>(this)}});
}

void ZVTextField::mousePressEvent(QMouseEvent* e) {
    isDragged_ = false;
    downPoint_ = e->position();
    // The border must be on before any drag, since mouseMoveEvent ignores moves on a box without
    // it.
    setIsShowBorder(true);
    post(N::MouseDownNotification, e);
}

void ZVTextField::mouseMoveEvent(QMouseEvent* e) {
    if (!(e->buttons() & Qt::LeftButton) || !isVisable_ || !isShowBorder_) {
        return;
    }
    // A null point counts as no press recorded, so the move first acts as a press and observers
    // get the down notification before the drag.
    if (downPoint_ == QPointF()) {
        mousePressEvent(e);
    }
    isDragged_ = e->position() != downPoint_;
    post(N::MouseDraggedNotification, e);
}

void ZVTextField::mouseReleaseEvent(QMouseEvent* e) {
    isDragged_ = false;
    post(N::MouseUpNotification, e);
}
