/*
 * Edits one clip's speed, direction, rotation, flip, zoom, position, opacity and background, on
 * the main track or, with pip_ set, as picture-in-picture. configData picks the rows for the kind
 * of item and setMedia attaches the clip's record and fills the controls. User changes are written
 * to the record and then passed on, either straight to the engine or as a notification about that
 * record. The crop box reports back through notifications that the page hears from setMedia until
 * Done or Cancel. Reversing swaps the engine medium for one opened from another file, so the
 * stored handle changes with it.
 */
#include "editing/SetUpMainVideoView.h"

#include "data/EMBookmark.h"
#include "data/VETypes.h"
#include "data/VEVirualVideo.h"
#include "data/ZVLanguageManager.h"
#include "data/ZVTrackMaterialEngine.h"
#include "editing/ZVEditEnum.h"
#include "editing/ZVTransferController.h"
#include "engine/include/rdve.h"
#include "kit/ZVButton.h"
#include "kit/ZVEventMaskView.h"
#include "kit/ZVLabel.h"
#include "kit/ZVScroller.h"
#include "kit/ZVTextMeasure.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "timeline/ZVTrackContent.h"
#include "timeline/ZVTrackMaterialView.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStandardPaths>

#include <cmath>

namespace N = zv::Notification;
namespace K = zv::NotificationKey;

namespace {
QColor grey(int v) {
    return QColor(v, v, v);
}

// The function-local static is built at the first call and shared by all pages, so a chooser set
// once serves each of them. While it is empty, pictureAction opens the file dialog.
std::function<QString(QWidget*)>& pictureChooser() {
    static std::function<QString(QWidget*)> chooser;
    return chooser;
}

// Reads a field; empty text gives `empty`.
double fieldValue(const RDTextField* f, double empty) {
    const QString text = f->stringValue().trimmed();
    bool ok = false;
    const double v = text.toDouble(&ok);
    return text.isEmpty() || !ok || !std::isfinite(v) ? empty : v;
}

// Pins a 64-bit record value to the 32-bit range of the engine calls: 3000000000 becomes
// 2147483647 rather than a wrapped negative number.
int32_t asInt32(qint64 v) {
    return int32_t(std::clamp<qint64>(v, INT32_MIN, INT32_MAX));
}
} // namespace

// ---- Background buttons ----

ZVBackgroundButton::ZVBackgroundButton(Kind kind, QWidget* parent) : QAbstractButton(parent), kind_(kind) {
    setCursor(Qt::PointingHandCursor);
}

void ZVBackgroundButton::setChosen(bool chosen) {
    chosen_ = chosen;
    update();
}

void ZVBackgroundButton::setFillColor(const QColor& colour) {
    colour_ = colour;
    update();
}

void ZVBackgroundButton::setPicture(const QPixmap& picture) {
    picture_ = picture;
    update();
}

void ZVBackgroundButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The half-point inset centres the one-point border on whole pixels, so it is drawn sharp and
    // stays inside the widget: a 60 by 40 button gets a frame from 0.5 to 59.5 across.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (kind_ == Blur) {
        QLinearGradient g(r.topLeft(), r.topRight());
        g.setColorAt(0, Qt::red);
        g.setColorAt(1, Qt::black);
        p.fillRect(r, g);
    } else if (kind_ == Picture && !picture_.isNull()) {
        p.fillRect(r, Qt::black);
        p.drawPixmap(r.toRect(), picture_.scaled(r.size().toSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    } else {
        // This branch serves the colour kind and a picture button that has no picture yet; the
        // latter is black with a plus sign as the invitation to choose one.
        p.fillRect(r, kind_ == Colour ? colour_ : QColor(Qt::black));
        if (kind_ == Picture) {
            p.setPen(grey(153));
            p.drawText(r, Qt::AlignCenter, QStringLiteral("+"));
        }
    }
    p.setPen(QPen(chosen_ ? QColor(Qt::yellow) : grey(153), 1));
    p.drawRect(r);
}

// ---- Page ----

SetUpMainVideoView::SetUpMainVideoView(QWidget* parent) : SetUpMainVideoView(parent, false) {}

// pip_ has to be set before buildRows runs, because the row titles depend on it. The transparency
// row starts out shown only on the picture-in-picture page, until configData decides by item type.
SetUpMainVideoView::SetUpMainVideoView(QWidget* parent, bool pictureInPicture)
    : ZVEditPage(parent), pip_(pictureInPicture), showAlpha_(pictureInPicture) {
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(33, 30, 30));
    setPalette(pal);
    scrollView_ = new QScrollArea(this);
    scrollView_->setFrameShape(QFrame::NoFrame);
    scrollView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollView_->setVerticalScrollBar(new ZVScroller(Qt::Vertical));
    contentView_ = new QWidget;
    contentView_->setAutoFillBackground(true);
    pal.setColor(QPalette::Window, QColor(25, 25, 25));
    contentView_->setPalette(pal);
    scrollView_->setPalette(pal);
    // The scroll area takes ownership of the content widget here, which is why that widget is
    // created without a parent.
    scrollView_->setWidget(contentView_);
    buildRows();
    // The mask is a child of the page itself and is created after the scroll area, so it can cover
    // all the rows. It stays hidden until paletteAction opens the colour panel.
    eventMaskView_ = new ZVEventMaskView(this);
    eventMaskView_->hide();
}

SetUpMainVideoView::~SetUpMainVideoView() {
    // The registered callbacks capture this, so they have to be gone before the page is. The
    // colour panel is disconnected for the same reason: closing it would otherwise run
    // closeApplication in the middle of destruction. As a child of the page, the panel is deleted
    // by Qt afterwards.
    zv::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
    if (colorPanel_) {
        colorPanel_->disconnect(this);
        colorPanel_->close();
    }
}

// Replaces the file dialog of pictureAction for all pages at once. The chooser gets the page as
// its argument and returns a path, or an empty string for a cancelled choice; passing an empty
// function brings the dialog back.
void SetUpMainVideoView::setPictureChooser(std::function<QString(QWidget*)> chooser) {
    pictureChooser() = std::move(chooser);
}

// Creates each row's widgets once, for both kinds of page; layoutRows later places them and hides
// those that do not apply. The helpers below give titles, sliders, fields and buttons a common
// look and make the page the delegate of sliders and fields, so that their events arrive in slider
// and textFieldCommitted.
void SetUpMainVideoView::buildRows() {
    auto title = [this](const char* key, int tag) {
        auto* l = new ZVLabel(contentView_);
        l->setLocalizedKey(QString::fromLatin1(key));
        l->setTextColor(grey(204));
        l->setFont(ZVTextMeasure::systemFont(13));
        l->setMaximumNumberOfLines(1);
        // The tag is the only link between a title and its row: layoutRows finds titles by it, so
        // a number changed here has to change there too.
        l->setTag(tag);
        titles_.append(l);
        return l;
    };
    auto slider = [this](double lo, double hi, const char* name) {
        auto* s = new VideoSlider(contentView_, true);
        s->setObjectName(QString::fromLatin1(name));
        s->setMinValue(lo);
        s->setMaxValue(hi);
        s->setPDelegate(this);
        s->setHighlighted(true);
        return s;
    };
    auto field = [this](const char* name, int tag) {
        auto* f = new RDTextField(contentView_);
        f->setObjectName(QString::fromLatin1(name));
        f->setEditable(true);
        f->setTextColor(Qt::white);
        f->setAlignment(ZVTextFieldBase::AlignCenter);
        f->setLayerBorder(1, grey(153));
        f->setDrawsBackground(true);
        f->setBackgroundColor(grey(40));
        f->customizeCursorColor(Qt::white);
        f->setMouseDelegate(this);
        f->setTag(tag);
        return f;
    };
    auto button = [this](const QString& glyph, const char* name, const char* tip) {
        auto* b = new ZVButton(contentView_);
        b->setObjectName(QString::fromLatin1(name));
        b->setTitle(glyph);
        b->setFont(ZVTextMeasure::systemFont(15));
        b->setNormalColor(grey(204));
        b->setHoverColor(Qt::white);
        b->setHighlightColor(QColor(35, 136, 255));
        b->setBackgroundNormalColor(grey(45));
        b->setBackgroundHoverColor(grey(68));
        b->setBackgroundHighlightColor(grey(30));
        b->setCornerNormalRadius(2);
        b->setCornerHoverRadius(2);
        b->setCornerHighlightRadius(2);
        b->setHasBorder(false);
        if (tip) {
            b->setToolTip(localizedString(QString::fromLatin1(tip)));
        }
        return b;
    };
    const QString resetGlyph = QStringLiteral("\u21BA");

    // Both kinds of page get the same tag and differ only in the text key, so the layout code
    // needs no second set of numbers.
    title(pip_ ? "Set_video_speed.title" : "Set_mainv_speed.title", 1000);
    // The range matches the clamp in textFieldCommitted, 0.1 to 10 times; a change to one needs
    // the same change to the other.
    speedSlider_ = slider(0.1, 10, "speedSlider");
    speedValueTextField_ = field("speedValueTextField", 0);
    speedUnitTextField_ = new ZVLabel(QStringLiteral("x"), contentView_);
    speedUnitTextField_->setTextColor(grey(204));
    speedRefreshBtn_ = button(resetGlyph, "speedRefreshBtn", nullptr);
    connect(speedRefreshBtn_, &QAbstractButton::clicked, this, [this] { resetSpeedAction(); });

    title("Set_mainv_reverse.title", 2000);
    reverseBtn_ = new QCheckBox(contentView_);
    reverseBtn_->setObjectName(QStringLiteral("reverseBtn"));
    connect(reverseBtn_, &QCheckBox::clicked, this, [this] { playbackReveserAction(); });

    title(pip_ ? "Set_video_angle.title" : "Set_mainv_angle.title", 4000);
    rotateSlider_ = slider(0, 360, "rotateSlider");
    rotateTextField_ = field("rotateTextField", 0);
    leftRotateBtn_ = button(QStringLiteral("\u27F2"), "leftRotateBtn", "LeftRotateBtn.ex");
    rightRotateBtn_ = button(QStringLiteral("\u27F3"), "rightRotateBtn", "RightRotateBtn.ex");
    rotateRefreshBtn_ = button(resetGlyph, "rotateRefreshBtn", nullptr);
    connect(leftRotateBtn_, &QAbstractButton::clicked, this, [this] { leftRotateAction(); });
    connect(rightRotateBtn_, &QAbstractButton::clicked, this, [this] { rightRotateAction(); });
    connect(rotateRefreshBtn_, &QAbstractButton::clicked, this, [this] { resetRotateAction(); });

    title(pip_ ? "Set_video_Flp.title" : "Set_mainv_Flp.title", 3000);
    horMirrorBtn_ = button(QStringLiteral("\u21C6"), "horMirrorBtn", "HorMirrorBtn.ex");
    vetMirrorBtn_ = button(QStringLiteral("\u21C5"), "vetMirrorBtn", "VetMirrorBtn.ex");
    connect(horMirrorBtn_, &QAbstractButton::clicked, this, [this] { leftFlipAction(); });
    connect(vetMirrorBtn_, &QAbstractButton::clicked, this, [this] { topFlipAction(); });

    title(pip_ ? "Set_video_zoom.title" : "Set_mainv_zoom.title", 5000);
    zoomSlider_ = slider(0, 400, "zoomSlider");
    scaleTextField_ = field("scaleTextField", 0);
    refreshScaleBtn_ = button(resetGlyph, "refreshScaleBtn", nullptr);
    connect(refreshScaleBtn_, &QAbstractButton::clicked, this, [this] { resetZoomAction(); });

    title(pip_ ? "Set_video_point.title" : "Set_mainv_point.title", 6000);
    pointxTextField_ = field("pointxTextField", 200);
    pointyTextField_ = field("pointyTextField", 201);
    // The validators are static because the fields are handed their address, and one object serves
    // each page built. This pattern also lets an empty text and a lone minus through, since both
    // occur while typing; textFieldCommitted turns them into 0.
    static const QRegularExpressionValidator integers(QRegularExpression(QStringLiteral("-?\\d*")));
    pointxTextField_->setValidator(&integers);
    pointyTextField_->setValidator(&integers);
    resetShowRectBtn_ = button(QStringLiteral("\u25CE"), "resetShowRectBtn", nullptr);
    connect(resetShowRectBtn_, &QAbstractButton::clicked, this, [this] { resetShowRectActiob(); });

    title("Set_video_alpha.title", 8000);
    alphaVideoSlider_ = slider(0, 100, "alphaVideoSlider");
    alphaTextField_ = field("alphaTextField", 101);
    // Without a minus sign in the pattern, a transparency can only be typed as zero or more; the
    // upper limit of 100 is applied when the text is committed.
    static const QRegularExpressionValidator wholeNumbers(QRegularExpression(QStringLiteral("\\d*")));
    alphaTextField_->setValidator(&wholeNumbers);
    alphaRefreshButton_ = button(resetGlyph, "alphaRefreshButton", nullptr);
    connect(alphaRefreshButton_, &QAbstractButton::clicked, this, [this] { alphaRefreshAction(); });

    title("Set_mainv_back.title", 7000);
    cunseBgColorBtn_ = new ZVBackgroundButton(ZVBackgroundButton::Colour, contentView_);
    cunseBgColorBtn_->setObjectName(QStringLiteral("cunseBgColorBtn"));
    mohuBgColorBtn_ = new ZVBackgroundButton(ZVBackgroundButton::Blur, contentView_);
    mohuBgColorBtn_->setObjectName(QStringLiteral("mohuBgColorBtn"));
    imageBgColorBtn_ = new ZVBackgroundButton(ZVBackgroundButton::Picture, contentView_);
    imageBgColorBtn_->setObjectName(QStringLiteral("imageBgColorBtn"));
    connect(cunseBgColorBtn_, &QAbstractButton::clicked, this, [this] { paletteAction(); });
    connect(mohuBgColorBtn_, &QAbstractButton::clicked, this, [this] { fuzzyAction(); });
    connect(imageBgColorBtn_, &QAbstractButton::clicked, this, [this] { pictureAction(); });
    title("Set_mainv_color.title", 7001);
    title("Set_mainv_blur.title", 7002);
    title("Set_mainv_image.title", 7003);
}

// Places the rows from top to bottom and decides which are visible. It relies on showSpeed_,
// showAlpha_ and speedTop_ from configData and on the "shown" property of the speed and
// transparency reset buttons, so it has to run again after any of them changes without a direct
// show or hide.
void SetUpMainVideoView::layoutRows() {
    const int W = std::max(320, scrollView_->viewport()->width());
    // The row titles' column is as wide as its longest title ("Background" needs more than the 75
    // points the other titles share), so that no title is cut.
    int titleW = 75;
    for (const ZVLabel* l : titles_) {
        // Tags 7001 to 7003 are the captions beneath the background buttons. They do not stand in
        // the title column, so their length must not widen it.
        if (l->tag() < 7001 || l->tag() > 7003) {
            titleW = std::max(titleW, int(std::ceil(QFontMetricsF(l->font()).horizontalAdvance(l->stringValue()))) + 6);
        }
    }
    const int sliderX = 20 + titleW + 5, fieldW = 56, resetW = 26;
    // The slider takes what the fixed columns leave, but at least 60 points. At the smallest width
    // of 320 with a title column of 75, the slider starts at 100 and is 68 wide, the field starts
    // at 178 and the reset button at 274, ending at 300 with a margin of 20.
    const int sliderW = std::max(60, W - sliderX - fieldW - resetW - 3 * 10 - 40);
    const int fieldX = sliderX + sliderW + 10, resetX = fieldX + fieldW + 30 + 10;
    auto titleFor = [this](int tag) -> ZVLabel* {
        for (ZVLabel* l : titles_) {
            if (l->tag() == tag) {
                return l;
            }
        }
        return nullptr;
    };
    // The title is used without a null check, so each tag passed here must have been created in
    // buildRows.
    auto row = [&](int tag, int y) { titleFor(tag)->setGeometry(20, y, titleW, 26); };
    const int top = speedTop_;
    for (QWidget* w : {static_cast<QWidget*>(titleFor(1000)), static_cast<QWidget*>(speedSlider_),
                       static_cast<QWidget*>(speedValueTextField_), static_cast<QWidget*>(speedUnitTextField_),
                       static_cast<QWidget*>(speedRefreshBtn_), static_cast<QWidget*>(titleFor(2000)),
                       static_cast<QWidget*>(reverseBtn_)}) {
        // The speed reset button needs both the row and its own "shown" mark, which is false until
        // a speed other than 1 sets it. On the picture-in-picture page the reverse title and box
        // stay hidden whatever the item is.
        w->setVisible(showSpeed_ && (w != speedRefreshBtn_ || speedRefreshBtn_->property("shown").toBool()) &&
                      (!pip_ || (w != titleFor(2000) && w != reverseBtn_)));
    }
    for (QWidget* w : {static_cast<QWidget*>(titleFor(8000)), static_cast<QWidget*>(alphaVideoSlider_),
                       static_cast<QWidget*>(alphaTextField_)}) {
        w->setVisible(showAlpha_);
    }
    // Showing the row must not bring back a reset button that has nothing to reset, hence the
    // extra test of its mark.
    alphaRefreshButton_->setVisible(showAlpha_ && alphaRefreshButton_->property("shown").toBool());
    for (QWidget* w : {static_cast<QWidget*>(titleFor(7000)), static_cast<QWidget*>(titleFor(7001)),
                       static_cast<QWidget*>(titleFor(7002)), static_cast<QWidget*>(titleFor(7003)),
                       static_cast<QWidget*>(cunseBgColorBtn_), static_cast<QWidget*>(mohuBgColorBtn_),
                       static_cast<QWidget*>(imageBgColorBtn_)}) {
        w->setVisible(!pip_);
    }
    row(1000, top);
    speedSlider_->setGeometry(sliderX, top + 4, sliderW, 18);
    speedValueTextField_->setGeometry(fieldX, top, fieldW, 26);
    speedUnitTextField_->setGeometry(fieldX + fieldW + 4, top, 20, 26);
    speedRefreshBtn_->setGeometry(resetX, top, resetW, 26);
    row(2000, top + 40);
    reverseBtn_->setGeometry(sliderX, top + 40, 26, 26);
    // The picture-in-picture page has no reverse row: rotation follows the speed row.
    int y = pip_ ? top + 40 : top + 80;
    row(4000, y);
    // The slider gives up 64 points for the two quarter-turn buttons, which share its column: each
    // is 26 wide, with a gap of 6 before it.
    rotateSlider_->setGeometry(sliderX, y + 4, sliderW - 2 * (resetW + 6), 18);
    leftRotateBtn_->setGeometry(sliderX + sliderW - 2 * resetW - 6, y, resetW, 26);
    rightRotateBtn_->setGeometry(sliderX + sliderW - resetW, y, resetW, 26);
    rotateTextField_->setGeometry(fieldX, y, fieldW, 26);
    rotateRefreshBtn_->setGeometry(resetX, y, resetW, 26);
    y += 40;
    row(3000, y);
    horMirrorBtn_->setGeometry(sliderX, y, 36, 26);
    vetMirrorBtn_->setGeometry(sliderX + 46, y, 36, 26);
    y += 40;
    // The row height is added only when the row is shown, so a hidden transparency row leaves no
    // gap and zoom moves up in its place.
    if (showAlpha_) {
        row(8000, y);
        alphaVideoSlider_->setGeometry(sliderX, y + 4, sliderW, 18);
        alphaTextField_->setGeometry(fieldX, y, fieldW, 26);
        alphaRefreshButton_->setGeometry(resetX, y, resetW, 26);
        y += 40;
    }
    row(5000, y);
    zoomSlider_->setGeometry(sliderX, y + 4, sliderW, 18);
    scaleTextField_->setGeometry(fieldX, y, fieldW, 26);
    refreshScaleBtn_->setGeometry(resetX, y, resetW, 26);
    y += 40;
    row(6000, y);
    pointxTextField_->setGeometry(sliderX, y, 70, 26);
    pointyTextField_->setGeometry(sliderX + 80, y, 70, 26);
    resetShowRectBtn_->setGeometry(sliderX + 160, y, resetW, 26);
    y += 40;
    // Picture-in-picture has no background row, so the layout ends here. The mask is sized on both
    // ways out, because it has to cover the page and not just the content.
    if (pip_) {
        contentView_->resize(W, std::max(386, y + 20));
        eventMaskView_->setGeometry(rect());
        return;
    }
    row(7000, y);
    int x = sliderX;
    for (auto [b, tag] :
         {std::pair{cunseBgColorBtn_, 7001}, std::pair{mohuBgColorBtn_, 7002}, std::pair{imageBgColorBtn_, 7003}}) {
        b->setGeometry(x, y, 60, 40);
        // The caption is 20 points wider than its button and starts 10 points earlier, so both
        // share the same centre. Buttons lie 80 apart, which lets the captions touch without
        // overlapping.
        titleFor(tag)->setGeometry(x - 10, y + 44, 80, 20);
        titleFor(tag)->setAlignment(ZVTextFieldBase::AlignCenter);
        x += 80;
    }
    contentView_->resize(W, std::max(366, y + 80));
    eventMaskView_->setGeometry(rect());
}

void SetUpMainVideoView::resizeEvent(QResizeEvent* event) {
    ZVEditPage::resizeEvent(event);
    // The scroll area is sized before the rows because layoutRows takes its width from the
    // viewport.
    scrollView_->setGeometry(rect());
    layoutRows();
}

// ---- Observation ----

void SetUpMainVideoView::observe() {
    stopObserving();
    auto& nc = zv::NotificationCenter::defaultCenter();
    nc.addObserver(this, N::cropboxLocationNoti,
                   [this](const zv::NotificationEvent& e) { cropboxLocation(e.userInfo); });
    nc.addObserver(this, N::VideoCropBoxAngleChangedNotification,
                   [this](const zv::NotificationEvent& e) { cropBoxAngleChanged(e.userInfo); });
    nc.addObserver(this, N::EditVideoDoneNotification, [this](const zv::NotificationEvent&) { closeApplication(); });
    nc.addObserver(this, N::EditVideoCancelNotification, [this](const zv::NotificationEvent&) { closeApplication(); });
    observing_ = true;
}

void SetUpMainVideoView::stopObserving() {
    zv::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
    observing_ = false;
}

// ---- Editor calls ----

void SetUpMainVideoView::configData(quint64 tabType, quint64) {
    isShowColorPanel_ = false;
    // Pictures have no speed; stickers on a picture-in-picture row keep their own transparency.
    showSpeed_ = tabType != EditTabItemTypePhoto && tabType != EditTabItemTypePipPhoto;
    showAlpha_ = pip_ && tabType != EditTabItemTypePipSticker;
    // On the main-track page the rotation row stands 80 below this value. With speed shown that is
    // 15 + 80 = 95; for a photo it is -60 + 80 = 20, so rotation moves up to the top while the
    // hidden speed and reverse rows lie above it.
    speedTop_ = showSpeed_ ? 15 : -60;
    speedValueTextField_->setStringValue(QString::asprintf("%.1f", speedSlider_->doubleValue()));
    scaleTextField_->setStringValue(pip_ ? QString::asprintf("%.1f", zoomSlider_->doubleValue())
                                         : QString::number(int(zoomSlider_->doubleValue())));
    reverseBtn_->setChecked(media_ && media_->isReverse());
    cunseBgColorBtn_->setFillColor(Qt::black);
    layoutRows();
}

void SetUpMainVideoView::setMaterialModel(const ZVTrackMaterialModelPtr& model, ZVTrackMaterialView* cell) {
    materialModel_ = model;
    cell_ = cell;
}

RDVE_MEDIA SetUpMainVideoView::hMedia() const {
    return media_ ? media_->hMedia() : nullptr;
}

void SetUpMainVideoView::setMedia(const VEMediaPtr& media, const VEMediaPtr& originMedia) {
    // A null clip is ignored altogether: the page keeps the previous record and its observers.
    if (!media) {
        return;
    }
    observe();
    isShowColorPanel_ = false;
    // The record has to be in place before the calls below, since videoRotateAcion and the
    // notifications work on media_ and not on an argument.
    media_ = media;
    originMedia_ = originMedia;
    cunseBgColorBtn_->setFillColor(media_->backgroundColor());
    // The controls show the record; nothing is written back, so opening a clip never moves a value
    // (a slider's single precision would turn 0.7 into 0.69 and so on at every opening).
    speedSlider_->setDoubleValue(media_->videoSpeed());
    speedValueTextField_->setStringValue(QString::asprintf("%.1f", media_->videoSpeed()));
    // Only the mark is set at this point; the layoutRows call at the end turns it into visibility,
    // together with the rules for the row.
    speedRefreshBtn_->setProperty("shown", media_->videoSpeed() != 1.0);
    postVideoSpeedChangedNotification();
    videoRotateAcion(media_->videoRotate());
    reverseBtn_->setChecked(media_->isReverse());
    zoomShown(double(media_->scale()) * 100);
    if (pip_) {
        // Shown as whole per cent, the record keeps its own opacity until the user moves the row.
        const qint64 t = std::clamp<qint64>(qint64((1.0 - double(media_->alpha())) * 100), 0, 100);
        alphaVideoSlider_->setDoubleValue(double(t));
        alphaTextField_->setStringValue(QString::number(t));
        alphaRefreshButton_->setProperty("shown", t != 0);
    } else {
        configMediaBackground(media_);
    }
    postVideoZoomNotification();
    // The copy takes the position the preview just reported for the box: a record's own position
    // can be stale (a clip placed by dropping it), and Cancel would move the clip there.
    if (originMedia_) {
        originMedia_->setPoint_x(media_->point_x());
        originMedia_->setPoint_y(media_->point_y());
    }
    layoutRows();
}

// The record already holds each change, so Done has nothing to store; it only stops listening to
// the crop box and lifts the mask.
void SetUpMainVideoView::doneParameters() {
    stopObserving();
    eventMaskView_->hide();
}

// ---- Speed ----

void SetUpMainVideoView::slider(VideoSlider* s) {
    if (!media_) {
        return;
    }
    const double value = s->doubleValue();
    if (s == speedSlider_) {
        speedChanged(value, false);
    } else if (s == rotateSlider_) {
        videoRotateAcion(qint64(value));
    } else if (s == zoomSlider_) {
        zoomShown(value);
        // The picture-in-picture page keeps the slider's fractions.
        media_->setScale(float((pip_ ? value : std::floor(value)) / 100));
        postVideoZoomNotification();
    } else if (s == alphaVideoSlider_) {
        alphaChanged(qint64(value));
    }
}

void SetUpMainVideoView::actionMouseUpForProgressSliderBlock(QMouseEvent*, VideoSlider* s, float) {
    // The final position goes through slider first, so the record already has the last speed when
    // listeners hear of the release. That second message comes once per drag, while the changed
    // message comes with each step.
    slider(s);
    if (s == speedSlider_ && media_) {
        postVideoSpeedMouseUpNotification();
    }
}

void SetUpMainVideoView::speedChanged(double shown, bool mouseUp) {
    speedValueTextField_->setStringValue(QString::asprintf("%.1f", shown));
    // The mark is kept for the next layoutRows, and the direct call below shows or hides the
    // button at once; with only one of the two, the button would be wrong either now or after a
    // resize.
    speedRefreshBtn_->setProperty("shown", shown != 1.0);
    speedRefreshBtn_->setVisible(showSpeed_ && shown != 1.0);
    // The slider's value is cut to hundredths, so 1.239 is stored as 1.23 while the field shows
    // 1.2.
    media_->setVideoSpeed(std::floor(shown * 100) / 100);
    postVideoSpeedChangedNotification();
    if (mouseUp) {
        postVideoSpeedMouseUpNotification();
    }
}

void SetUpMainVideoView::resetSpeedAction() {
    if (!media_) {
        return;
    }
    speedSlider_->setDoubleValue(1.0);
    speedValueTextField_->setStringValue(QStringLiteral("1.0"));
    media_->setVideoSpeed(1.0);
    speedRefreshBtn_->setProperty("shown", false);
    speedRefreshBtn_->hide();
    // A click has no drag and release of its own, so both messages are posted here and listeners
    // see the same sequence as after a slider movement.
    postVideoSpeedChangedNotification();
    postVideoSpeedMouseUpNotification();
}

// ---- Fields ----

void SetUpMainVideoView::actionMouseDownForTextFieldBlock(RDTextField* field) {
    field->becomeFirstResponder();
}

void SetUpMainVideoView::textFieldCommitted(RDTextField* field) {
    if (!media_) {
        return;
    }
    if (field == speedValueTextField_) {
        // Empty or unreadable text means normal speed, and 25 is held at 10. The typed number is
        // stored uncut, so 1.234 stays 1.234 although the field then shows 1.2.
        const double v = std::clamp(fieldValue(field, 1.0), 0.1, 10.0);
        speedSlider_->setDoubleValue(v);
        speedValueTextField_->setStringValue(QString::asprintf("%.1f", v));
        speedRefreshBtn_->setProperty("shown", v != 1.0);
        speedRefreshBtn_->setVisible(showSpeed_ && v != 1.0);
        media_->setVideoSpeed(v);
        postVideoSpeedChangedNotification();
        postVideoSpeedMouseUpNotification();
    } else if (field == rotateTextField_) {
        qint64 v = qint64(fieldValue(field, 0));
        // Negative angles become 0 and angles over a full turn are wrapped, so 450 gives 90 and
        // 720 gives 0. Exactly 360 is left as it is, because the slider reaches it too.
        if (v < 0) {
            v = 0;
        } else if (v > 360) {
            v %= 360;
        }
        videoRotateAcion(v);
    } else if (field == alphaTextField_) {
        alphaChanged(std::clamp<qint64>(qint64(fieldValue(field, 0)), 0, 100));
    } else if (field == scaleTextField_) {
        // Empty text gives the default zoom on the picture-in-picture page and the slider's
        // present whole value on the main one. Fractions are cut and the result is kept within the
        // slider's 0 to 400, so 55.5 is stored as 0.55.
        double v = std::floor(fieldValue(field, pip_ ? defaultZoom() : std::floor(zoomSlider_->doubleValue())));
        v = std::clamp(v, 0.0, 400.0);
        media_->setScale(float(v / 100));
        postVideoZoomNotification();
        zoomShown(v);
    } else if (field == pointxTextField_ || field == pointyTextField_) {
        // Both fields are tidied and read whichever of them was committed, since the position is
        // sent as a pair. The validator allows an empty text and a lone minus, and both count as
        // 0.
        for (RDTextField* f : {pointxTextField_, pointyTextField_}) {
            if (f->stringValue().trimmed().isEmpty() || f->stringValue().trimmed() == QStringLiteral("-")) {
                f->setStringValue(QStringLiteral("0"));
            }
        }
        media_->setPoint_x(float(pointxTextField_->stringValue().toInt()));
        media_->setPoint_y(float(pointyTextField_->stringValue().toInt()));
        postVideoLocationNotification();
    }
}

// ---- Rotation and flip ----

void SetUpMainVideoView::videoRotateAcion(qint64 angle) {
    if (!media_) {
        return;
    }
    media_->setVideoRotate(angle);
    rotateRefreshBtn_->setVisible(angle != 0);
    rotateSlider_->setDoubleValue(double(angle));
    rotateTextField_->setStringValue(QString::number(angle));
    postVideoRotateNotification();
}

void SetUpMainVideoView::leftRotateAction() {
    if (!media_) {
        return;
    }
    // The remainder keeps the sign of its left side in C++, so turning left from 30 gives -60, and
    // adding 360 makes that 300.
    qint64 a = (media_->videoRotate() - 90) % 360;
    if (a < 0) {
        a += 360;
    }
    videoRotateAcion(a);
}

void SetUpMainVideoView::rightRotateAction() {
    if (media_) {
        // The sum wraps at a full turn: 270 goes to 0 and 300 to 30.
        videoRotateAcion((media_->videoRotate() + 90) % 360);
    }
}

void SetUpMainVideoView::resetRotateAction() {
    videoRotateAcion(0);
}

void SetUpMainVideoView::leftFlipAction() {
    if (!media_) {
        return;
    }
    const qint64 f = media_->videoFlip();
    if (f >= 0 && f <= 3) {
        // The flip is a pair of bits, and this button toggles the lowest: 0 and 1 change places,
        // as do 2 and 3, so the other direction is kept. A value outside 0 to 3 is left untouched.
        // No notification exists for flips here, so the engine is told directly and the preview
        // refreshed.
        media_->setVideoFlip(f ^ 1);
        rdVESetMediaFlip(hMedia(), asInt32(media_->videoFlip()));
        ZVEditPageRegistry::refreshPreviewNow();
    }
}

void SetUpMainVideoView::topFlipAction() {
    if (!media_) {
        return;
    }
    const qint64 f = media_->videoFlip();
    if (f >= 0 && f <= 3) {
        // The second bit is toggled without touching the first, so 0 and 2 change places, and so
        // do 1 and 3.
        media_->setVideoFlip(f ^ 2);
        rdVESetMediaFlip(hMedia(), asInt32(media_->videoFlip()));
        ZVEditPageRegistry::refreshPreviewNow();
    }
}

// Updates the controls only and posts nothing, so a turn made on the crop box is not sent back to
// it. The angle in the message merely decides on the reset button, with its fraction dropped;
// slider and field show the angle of the record.
void SetUpMainVideoView::cropBoxAngleChanged(const QVariantMap& info) {
    if (!media_) {
        return;
    }
    rotateRefreshBtn_->setVisible(qint64(info.value(K::videoAngle).toDouble()) != 0);
    rotateSlider_->setDoubleValue(double(media_->videoRotate()));
    rotateTextField_->setStringValue(QString::number(media_->videoRotate()));
}

// ---- Zoom and position ----

void SetUpMainVideoView::zoomShown(double percent) {
    zoomSlider_->setDoubleValue(percent);
    scaleTextField_->setStringValue(QString::asprintf("%.1f", percent));
    refreshScaleBtn_->setVisible(percent != defaultZoom());
}

void SetUpMainVideoView::resetZoomAction() {
    if (!media_) {
        return;
    }
    zoomShown(defaultZoom());
    media_->setScale(float(defaultZoom() / 100));
    postVideoZoomNotification();
}

void SetUpMainVideoView::alphaChanged(qint64 transparency) {
    if (!media_) {
        return;
    }
    alphaVideoSlider_->setDoubleValue(double(transparency));
    alphaTextField_->setStringValue(QString::number(transparency));
    alphaRefreshButton_->setProperty("shown", transparency != 0);
    alphaRefreshButton_->setVisible(showAlpha_ && transparency != 0);
    // The row counts transparency in per cent, while record and engine want opacity: 30 becomes
    // 0.7, and 0 is fully opaque.
    const double opacity = 1.0 - double(transparency) / 100;
    media_->setAlpha(float(opacity));
    rdVESetMediaTransparency(hMedia(), opacity);
    ZVEditPageRegistry::refreshPreviewNow();
}

void SetUpMainVideoView::alphaRefreshAction() {
    alphaChanged(0);
}

void SetUpMainVideoView::resetShowRectActiob() {
    postVideoResetCenterNotification();
}

// The crop box was moved or scaled in the preview, and its position is copied into the fields and
// the record. Nothing is posted from here, which keeps the box from being told of its own
// movement.
void SetUpMainVideoView::cropboxLocation(const QVariantMap& info) {
    if (!media_) {
        return;
    }
    pointxTextField_->setStringValue(info.value(QStringLiteral("x")).toString());
    pointyTextField_->setStringValue(info.value(QStringLiteral("y")).toString());
    media_->setPoint_x(float(pointxTextField_->stringValue().toDouble()));
    media_->setPoint_y(float(pointyTextField_->stringValue().toDouble()));
    // The message carries a factor, so 0.5 is shown as 50. Only the controls change; the record's
    // scale is not written here.
    zoomShown(info.value(QStringLiteral("scale")).toDouble() * 100);
}

// ---- Posting ----

void SetUpMainVideoView::postSpeedNotification(const QString& name) {
    zv::NotificationCenter::defaultCenter().postNotification(
        name, nullptr,
        {{K::media, QVariant::fromValue(media_)}, {K::indexValue, materialModel_ ? materialModel_->indexValue() : 0}});
}

void SetUpMainVideoView::postVideoSpeedChangedNotification() {
    postSpeedNotification(N::EditVideoSpeedChangedNotification);
}

void SetUpMainVideoView::postVideoSpeedMouseUpNotification() {
    postSpeedNotification(N::EditVideoSpeedMouseUpNotification);
}

void SetUpMainVideoView::postVideoRotateNotification() {
    zv::NotificationCenter::defaultCenter().postNotification(N::EditVideoRotateNotification, media_.get());
}

void SetUpMainVideoView::postVideoZoomNotification() {
    zv::NotificationCenter::defaultCenter().postNotification(N::EditVideoZoomNotification, media_.get());
}

void SetUpMainVideoView::postVideoLocationNotification() {
    zv::NotificationCenter::defaultCenter().postNotification(N::EditVideoLocationResetNotification, media_.get());
}

void SetUpMainVideoView::postVideoResetCenterNotification() {
    zv::NotificationCenter::defaultCenter().postNotification(N::EditVideoResetCenterNotification, media_.get());
}

// ---- Reverse ----

QString SetUpMainVideoView::reversedFileOfSource() const {
    return ZVTransferController::reversedFilePath(media_->filePath());
}

// Runs after the click, when the check box already shows the wanted state. Going back uses the
// clip's own file; going to reverse uses an existing reversed file or has one made first. On each
// failure revert puts record and box back together.
void SetUpMainVideoView::playbackReveserAction() {
    if (!media_ || !materialModel_) {
        return;
    }
    const quint64 kind = materialModel_->materialType();
    // Stickers and images have nothing to play backwards, so the click is undone on the spot.
    if (kind == MaterialTypeSticker || kind == MaterialTypePIPSticker || materialModel_->isImage()) {
        reverseBtn_->setChecked(false);
        media_->setIsReverse(false);
        return;
    }
    const bool was = media_->isReverse();
    const QString oldReversePath = media_->reversePath();
    auto revert = [&] {
        media_->setIsReverse(was);
        media_->setReversePath(oldReversePath);
        reverseBtn_->setChecked(was);
    };
    if (!reverseBtn_->isChecked()) {
        // When the record already has the wanted direction there is nothing to swap, and
        // rebuilding the medium would be wasted work; the test of was further down does the same
        // for the other direction.
        if (!was) {
            return;
        }
        media_->setIsReverse(false);
        if (!changeMediaVideo(media_->filePath())) {
            revert();
        }
        return;
    }
    if (was) {
        return;
    }
    // The flag is set before the medium is exchanged, so changeMediaVideo works from a record that
    // already describes the new state.
    media_->setIsReverse(true);
    const QString P = reversedFileOfSource();
    // A reversed file made earlier is used again, which saves the conversion. An empty file does
    // not count as one.
    if (QFileInfo(P).isFile() && QFileInfo(P).size() > 0) {
        media_->setReversePath(P);
        if (!changeMediaVideo(P)) {
            revert();
        }
        return;
    }
    ZVTransferController transfer(window());
    transfer.setFileName(localizedString(QStringLiteral("Converting")));
    transfer.setTitleString(localizedString(QStringLiteral("Reverse")));
    transfer.setRunRewardVideoPath(P);
    transfer.setMedia(media_);
    bool replaced = false;
    // The block captures local variables by reference, which works because runModal below is
    // called while they still exist. Success needs both parts: the conversion has to finish, and
    // the new medium has to replace the old one.
    transfer.setTransferSuccessBlock([&](const QString& path) {
        media_->setReversePath(path);
        replaced = changeMediaVideo(path);
    });
    if (!transfer.runModal() || !replaced) {
        revert();
    }
}

// Exchanges the clip's engine medium for one opened from the given file. Each return of false
// comes before the record, the cut window or the old medium is touched, so the caller need only
// restore the fields it changed itself. Inside this function K is the item model and hides the
// namespace alias of the same name.
bool SetUpMainVideoView::changeMediaVideo(const QString& path) {
    const ZVTrackMaterialModelPtr K = materialModel_;
    const VEMediaPtr R = media_;
    if (!K || !R || !K->hScene() || path.isEmpty()) {
        return false;
    }
    // Access to the file has to be opened before the engine tries to read it, as a sandboxed
    // application on macOS needs for files outside its container.
    EMBookmark::defaultShareBookmark().BookmarkStartAccessingSecurityScopedResourceWithFilePath(path);
    RDVE_MEDIA fresh = rdVESceneAddMedia(K->hScene(), path.toUtf8().constData());
    if (!fresh) {
        return false;
    }
    rdVESetMediaShowRect(fresh, R->showRect());
    rdVESetMediaDisplayMode(fresh, 0);
    // Every setting of the clip, its in and out animation and its regions included: the new medium
    // plays like the old one, only from the other file.
    ZVTrackMaterialEngine::applyMediaSettings(fresh, *R, VEMediaManager::shareVirualVideo().globalVolume());

    // The cut window read from the other end of the file.
    ZVTrackContent::mirrorCutWindow(*K);
    const double s = R->effectiveVideoSpeed();
    // The times are taken only now because mirrorCutWindow has just changed the model they are
    // built from.
    const ZVClipTimes t(*K);
    rdVEUpdateSceneTimeline(K->hScene(), t.S, t.Es(s));
    // The medium's times count from the start of its scene, so they begin at 0 and span the
    // scene's length: a scene from 2 to 7 gives 0 to 5.
    rdVESetMediaTimeLine(fresh, 0, t.Es(s) - t.S);
    rdVESetMediaCutTime(fresh, t.L, t.R);
    rdVESetMediaPlaySpeed(fresh, s);

    // The old medium goes only after its replacement is complete. Its handle is dead from here on,
    // so the record and the Cancel copy both take the new one; otherwise a later Cancel would
    // leave with a handle to a deleted medium.
    rdVESceneDeleteMedia(R->hMedia());
    R->setHMedia(fresh);
    if (originMedia_) {
        originMedia_->setHMedia(fresh);
    }
    // The background comes last because it is applied through the record's handle, which must
    // already be the new one.
    configMediaBackground(R);
    return true;
}

// ---- Reset and Cancel ----

void SetUpMainVideoView::resetParameters() {
    eventMaskView_->hide();
    if (!media_) {
        return;
    }
    // The picture-in-picture page resets only what it offers: speed and transparency where their
    // rows are shown, and no direction or background.
    if (pip_) {
        if (showSpeed_) {
            resetSpeedAction();
        }
        if (showAlpha_) {
            alphaRefreshAction();
        }
        videoRotateAcion(0);
        media_->setVideoFlip(0);
        rdVESetMediaFlip(hMedia(), 0);
        resetZoomAction();
        postVideoResetCenterNotification();
        return;
    }
    // Direction goes first because changing it builds a new medium, and the settings below then
    // act on that one. If the exchange fails, flag and box return to reversed and the rest is
    // reset all the same.
    if (media_->isReverse()) {
        reverseBtn_->setChecked(false);
        media_->setIsReverse(false);
        if (!changeMediaVideo(media_->filePath())) {
            media_->setIsReverse(true);
            reverseBtn_->setChecked(true);
        }
    }
    resetSpeedAction();
    videoRotateAcion(0);
    media_->setVideoFlip(0);
    rdVESetMediaFlip(hMedia(), 0);
    resetZoomAction();
    postVideoResetCenterNotification();
    // Type 0 is the plain colour, here opaque black. The path of a chosen picture is not cleared,
    // so pictureAction can switch back to it without asking.
    media_->setBackgroundType(0);
    media_->setBackgroundColor(QColor::fromRgbF(0, 0, 0, 1));
    media_->setDisplayMode(0);
    configMediaBackground(media_);
}

// Puts the values of the copy back one by one. Observing stops first, so crop box messages set off
// by the notifications below can no longer write into the record through cropboxLocation.
void SetUpMainVideoView::cancelParameters(const ZVTrackMaterialModelPtr&, const VEMediaPtr& O, const VEAudioPtr&) {
    stopObserving();
    eventMaskView_->hide();
    if (!media_ || !O) {
        return;
    }
    // Speed comes before direction, because changeMediaVideo works out the new medium's times from
    // the record's speed.
    if (media_->videoSpeed() != O->videoSpeed()) {
        media_->setVideoSpeed(O->videoSpeed());
        postVideoSpeedChangedNotification();
        postVideoSpeedMouseUpNotification();
    }
    if (media_->isReverse() != O->isReverse()) {
        const bool was = media_->isReverse();
        const QString wasPath = media_->reversePath();
        media_->setIsReverse(O->isReverse());
        media_->setReversePath(O->reversePath());
        // The file follows the direction being restored. If the exchange fails, the record keeps
        // the direction and path of the medium that is still playing.
        if (!changeMediaVideo(O->isReverse() ? O->reversePath() : O->filePath())) {
            media_->setIsReverse(was);
            media_->setReversePath(wasPath);
        }
    }
    if (media_->videoRotate() != O->videoRotate()) {
        media_->setVideoRotate(O->videoRotate());
        rdVESetMediaAnimationAngle(hMedia(), asInt32(O->videoRotate()));
        postVideoRotateNotification();
    }
    if (media_->videoFlip() != O->videoFlip()) {
        media_->setVideoFlip(O->videoFlip());
        rdVESetMediaFlip(hMedia(), asInt32(O->videoFlip()));
    }
    media_->setClipRect(O->clipRect());
    rdVESetMediaClip(hMedia(), O->clipRect());
    media_->setScale(O->scale());
    postVideoZoomNotification();
    media_->setPoint_x(O->point_x());
    media_->setPoint_y(O->point_y());
    postVideoLocationNotification();
    // The preview places the box at whole points: the clip goes back to its very own placement.
    media_->setShowRect(O->showRect());
    // Scale and position are set a second time because the notifications above hand the record to
    // listeners, and these values have to be the copy's own at the end.
    media_->setScale(O->scale());
    media_->setPoint_x(O->point_x());
    media_->setPoint_y(O->point_y());
    if (hMedia()) {
        rdVESetMediaShowRect(hMedia(), O->showRect());
    }
    zv::NotificationCenter::defaultCenter().postNotification(N::EditVideoChangeRtShowNotification, media_.get());
    if (media_->alpha() != O->alpha()) {
        media_->setAlpha(O->alpha());
        rdVESetMediaTransparency(hMedia(), double(O->alpha()));
    }
    // Without a background row there is nothing more to restore.
    if (pip_) {
        return;
    }
    // The whole background comes back, not only its colour: type, colour, mode and picture.
    media_->setBackgroundType(O->backgroundType());
    media_->setBackgroundColor(O->backgroundColor());
    media_->setDisplayMode(O->displayMode());
    media_->setBackgroundImagePath(O->backgroundImagePath());
    configMediaBackground(media_);
}

// ---- Background ----

void SetUpMainVideoView::chooseButton(ZVBackgroundButton* button) {
    for (ZVBackgroundButton* b : {cunseBgColorBtn_, mohuBgColorBtn_, imageBgColorBtn_}) {
        b->setChosen(b == button);
    }
    lastButton_ = button;
}

// Brings buttons, swatch and engine into line with the record's background and asks for a refresh.
// It does not change the record, so callers store type, colour, mode and path first. Types 0, 1
// and 2 stand for colour, blur and picture.
void SetUpMainVideoView::configMediaBackground(const VEMediaPtr& record) {
    if (!record) {
        return;
    }
    switch (record->backgroundType()) {
    case 0:
        chooseButton(cunseBgColorBtn_);
        break;
    case 1:
        chooseButton(mohuBgColorBtn_);
        break;
    case 2:
        chooseButton(imageBgColorBtn_);
        break;
    default:
        chooseButton(nullptr);
        break;
    }
    cunseBgColorBtn_->setFillColor(record->backgroundColor());
    if (!record->backgroundImagePath().isEmpty()) {
        imageBgColorBtn_->setPicture(QPixmap(record->backgroundImagePath()));
    }
    // The cell holds the clip's background picture medium; it applies the fill to the engine.
    if (cell_) {
        cell_->configMediaBackground(record);
    } else if (record->hMedia()) {
        rdVESetMediaDisplayMode(record->hMedia(), 0);
        rdVESetMediaBkColor(record->hMedia(), ZVTrackMaterialEngine::packedBackgroundColor(record->backgroundColor()));
    }
    ZVEditPageRegistry::refreshPreviewSoon(this);
}

void SetUpMainVideoView::paletteAction() {
    if (!media_) {
        return;
    }
    chooseButton(cunseBgColorBtn_);
    // With blur or a picture active, the first click only returns to the stored colour; a click
    // while colour is already active opens the panel.
    if (media_->backgroundType() != 0) {
        media_->setBackgroundType(0);
        media_->setDisplayMode(0);
        configMediaBackground(media_);
        return;
    }
    isShowColorPanel_ = true;
    // The panel is built once and kept. The flag tested in its colour handler lets changes through
    // only while the panel is open for this page's background, and finished leads to
    // closeApplication, so the mask is lifted however the user closes it.
    if (!colorPanel_) {
        colorPanel_ = new QColorDialog(this);
        colorPanel_->setObjectName(QStringLiteral("BackgroundColorPanel"));
        colorPanel_->setOption(QColorDialog::ShowAlphaChannel);
        colorPanel_->setOption(QColorDialog::DontUseNativeDialog);
        colorPanel_->setWindowFlag(Qt::Tool);
        connect(colorPanel_, &QColorDialog::currentColorChanged, this, [this](const QColor& c) {
            if (isShowColorPanel_) {
                changeTextColor(c);
            }
        });
        connect(colorPanel_, &QDialog::finished, this, [this] { closeApplication(); });
    }
    {
        // Presetting the colour would emit currentColorChanged and write to the record as if the
        // user had picked something, so signals are held back for the moment.
        const QSignalBlocker quiet(colorPanel_);
        colorPanel_->setCurrentColor(media_->backgroundColor());
    }
    colorPanel_->show();
    colorPanel_->raise();
    // The mask is sized again, shown and raised, so it lies over the rows for as long as the panel
    // is open.
    eventMaskView_->setGeometry(rect());
    eventMaskView_->show();
    eventMaskView_->raise();
}

void SetUpMainVideoView::changeTextColor(const QColor& colour) {
    if (!media_) {
        return;
    }
    QColor c = colour.toRgb();
    // Only red, green and blue come from the panel; the background keeps the alpha it had.
    c.setAlphaF(media_->backgroundColor().alphaF());
    media_->setBackgroundColor(c);
    media_->setDisplayMode(0);
    if (media_->backgroundType() != 0) {
        media_->setBackgroundType(0);
    }
    configMediaBackground(media_);
}

void SetUpMainVideoView::closeApplication() {
    // The flag falls first, so a late colour change is ignored. Signals are blocked during the
    // hide, so nothing connected to the panel runs from here. This is also safe to call when no
    // panel was ever built.
    isShowColorPanel_ = false;
    if (colorPanel_ && colorPanel_->isVisible()) {
        const QSignalBlocker quiet(colorPanel_);
        colorPanel_->hide();
    }
    eventMaskView_->hide();
}

void SetUpMainVideoView::fuzzyAction() {
    if (!media_) {
        return;
    }
    // Blur needs both values, background type 1 and display mode 1.
    media_->setBackgroundType(1);
    media_->setDisplayMode(1);
    configMediaBackground(media_);
}

void SetUpMainVideoView::pictureAction() {
    if (!media_) {
        return;
    }
    // A picture chosen earlier is simply switched on again. Choosing another takes a click while
    // the picture is already active, or a clip that has none yet.
    if (media_->backgroundType() != 2 && !media_->backgroundImagePath().isEmpty()) {
        media_->setBackgroundType(2);
        configMediaBackground(media_);
        return;
    }
    chooseButton(imageBgColorBtn_);
    QString path;
    if (pictureChooser()) {
        path = pictureChooser()(this);
    } else {
        path = QFileDialog::getOpenFileName(this, QString(),
                                            QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
                                            QStringLiteral("(*.jpg *.jpeg *.bmp *.png *.gif *.tiff)"));
    }
    // An empty path means the choice was cancelled. The picture button was marked before asking,
    // so the marks are set again from the unchanged record.
    if (path.isEmpty()) {
        configMediaBackground(media_);
        return;
    }
    media_->setBackgroundType(2);
    media_->setBackgroundImagePath(path);
    media_->setDisplayMode(0);
    // The bookmark is stored before configMediaBackground loads the picture from the path.
    EMBookmark::defaultShareBookmark().saveOpenFileToBookmarkWithFilePath(path);
    configMediaBackground(media_);
}
