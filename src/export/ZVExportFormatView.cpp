/*
 * Lets the user pick an export container from tabbed pages of picture tiles. A click travels
 * upward through delegates: the tile reports to its page, the page marks that tile alone as
 * selected and passes its container code on, and the tab view forwards the code to its own
 * delegate. Building a page reports nothing. A page lays out its tiles for the size it has when it
 * receives its codes, so it has to be sized first. The audio page is created and deleted as sound
 * is switched on and off.
 */
#include "export/ZVExportFormatView.h"

#include "data/ZVLanguageManager.h"
#include "export/ZVExportModel.h"
#include "kit/ZVKitImages.h"
#include "kit/ZVRetireView.h"
#include "kit/ZVTextMeasure.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"

#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>

namespace {

const QColor kDark(27, 27, 27);
const QColor kPanel(44, 44, 44);
const QColor kBorder(75, 75, 75);

// A tile picture drawn when the images hold none: the container's name on the state's colours.
QPixmap drawnTile(const QString& name, int state) {
    // The 172 by 174 canvas has the same 86:87 proportion that tileFrame gives a tile, so apart
    // from rounding it is scaled into the cell without distortion.
    QPixmap pm(172, 174);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor fill = state == 2 ? QColor(27, 112, 255) : state == 1 ? QColor(58, 58, 58) : QColor(36, 36, 36);
    p.setBrush(fill);
    p.setPen(QPen(state == 0 ? kBorder : QColor(41, 126, 255), state == 0 ? 2 : 4));
    p.drawRoundedRect(QRectF(4, 4, 164, 166), 12, 12);
    QFont f = ZVTextMeasure::boldSystemFont(40);
    p.setFont(f);
    p.setPen(state == 0 ? QColor(204, 204, 204) : Qt::white);
    p.drawText(QRectF(0, 20, 172, 100), Qt::AlignCenter, name.toUpper());
    p.setFont(ZVTextMeasure::systemFont(20));
    p.drawText(QRectF(0, 110, 172, 40), Qt::AlignCenter, QStringLiteral(".") + name);
    return pm;
}

} // namespace

// ---- ZVExportFormatCell ----

ZVExportFormatCell::ZVExportFormatCell(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_Hover);
    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { update(); });
}

void ZVExportFormatCell::setExportFormat(quint64 format) {
    exportFormat_ = format;
    // Named by its container, so that tools driving the window can find it.
    setObjectName(QStringLiteral("format_") + ZVExportFormat::stringFromFormat(format));
    setImageName(ZVExportFormat::stringFromFormat(format));
}

void ZVExportFormatCell::setImageName(const QString& name) {
    imageName_ = name;
    imageNormal_ = ZVKitImages::named(name + QStringLiteral("_normal"));
    imageHighlighted_ = ZVKitImages::named(name + QStringLiteral("_on"));
    imageSelected_ = ZVKitImages::named(name + QStringLiteral("_selected"));
    // The hover picture is replaced together with the normal one, so a drawn tile does not change
    // to a loaded picture on hover. Beside a loaded normal picture, a missing hover picture stays
    // null and enterEvent skips it.
    if (imageNormal_.isNull()) {
        imageNormal_ = drawnTile(name, 0);
        imageHighlighted_ = drawnTile(name, 1);
    }
    if (imageSelected_.isNull()) {
        imageSelected_ = drawnTile(name, 2);
    }
    showImage(selected_ ? imageSelected_ : imageNormal_);
}

void ZVExportFormatCell::setSelected(bool selected) {
    selected_ = selected;
    showImage(selected ? imageSelected_ : imageNormal_);
}

void ZVExportFormatCell::showImage(const QPixmap& image) {
    // Only the address is kept, so the argument has to be one of this cell's own pixmap members; a
    // temporary would be gone before paintEvent reads it.
    shown_ = &image;
    update();
}

void ZVExportFormatCell::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.fillRect(rect(), kDark);
    p.drawPixmap(rect(), *shown_);
    // The pen is 0.5 wide and centred on its path, so the 0.25 inset keeps the whole outline
    // inside the widget.
    p.setPen(QPen(kBorder, 0.5));
    p.drawRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25));
}

void ZVExportFormatCell::mousePressEvent(QMouseEvent*) {
    // The tile marks itself even without a delegate; clearing the other tiles is left to the
    // page's setSelectedIndex.
    setSelected(true);
    if (delegate_) {
        delegate_->formatCellClicked(this, true);
    }
}

void ZVExportFormatCell::enterEvent(QEnterEvent*) {
    if (!selected_ && !imageHighlighted_.isNull()) {
        showImage(imageHighlighted_);
    }
}

void ZVExportFormatCell::leaveEvent(QEvent*) {
    // A selected tile ignores hover in both directions, so its look survives the pointer leaving
    // after a click.
    if (!selected_) {
        showImage(imageNormal_);
    }
}

// ---- ZVExportFormatView ----

ZVExportFormatView::ZVExportFormatView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("ZVExportFormatView { background: rgb(27,27,27); border: 1px solid rgb(75,75,75); }"));
    scrollView_ = new QScrollArea(this);
    scrollView_->setFrameShape(QFrame::NoFrame);
    scrollView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollView_->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: rgb(44,44,44); }"));
    // Created without a parent because setWidget takes ownership. The scroll area does not resize
    // it by default, so setDataSourceArray sets its size.
    document_ = new QWidget;
    scrollView_->setWidget(document_);
}

QRectF ZVExportFormatView::tileFrame(int i, double w) {
    const double tw = (w - 60) / 3;
    const double th = tw * 87 / 86;
    const int column = i % 3, row = i / 3;
    return QRectF(column * (tw + 20) + 10, row * (th + 25) + 25, tw, th);
}

void ZVExportFormatView::setDataSourceArray(const QList<quint64>& codes) {
    dataSourceArray_ = codes;
    ZVRetireViews(cells_);
    scrollView_->setGeometry(rect());
    const double w = width();
    double bottom = 0;
    for (int i = 0; i < codes.size(); ++i) {
        auto* cell = new ZVExportFormatCell(document_);
        const QRectF f = tileFrame(i, w);
        cell->setGeometry(f.toRect());
        bottom = f.bottom();
        cell->setExportFormat(codes[i]);
        cell->setMDelegate(this);
        // The tag has to equal the position in cells_: setSelectedIndex compares tags to find the
        // tile to highlight but takes the container from cells_[k].
        cell->setSelecteTag(i);
        cell->setSelected(i == 0);
        cell->show();
        cells_.append(cell);
    }
    // Leaves 25 pixels under the last row and is at least as high as the page. Six tiles at width
    // 320 end at about 225.3, which gives 250, so a page 371 high gets a document of 371.
    document_->resize(int(w), std::max(int(bottom + 25), height()));
}

void ZVExportFormatView::setSelectedIndex(qint64 k) {
    selectedIndex_ = k;
    if (cells_.isEmpty()) {
        return;
    }
    // An index that matches no tag, such as -1, clears every tile and then fails the range check
    // below, so nothing is reported.
    for (ZVExportFormatCell* cell : cells_) {
        cell->setSelected(cell->selecteTag() == k);
    }
    if (k >= 0 && k < cells_.size() && delegate_) {
        delegate_->formatViewSelectedFormat(this, cells_[k]->exportFormat());
    }
}

void ZVExportFormatView::formatCellClicked(ZVExportFormatCell* cell, bool) {
    setSelectedIndex(cell->selecteTag());
}

// ---- ZVExportTabView ----

namespace {
QPushButton* makeTabButton(QWidget* parent, int x) {
    auto* b = new QPushButton(parent);
    b->setGeometry(x, 0, 108, 35);
    b->setFont(ZVTextMeasure::systemFont(14));
    b->setFocusPolicy(Qt::NoFocus);
    b->setFlat(true);
    return b;
}
void styleTabButton(QPushButton* b, bool selected, const QColor& title) {
    const QColor bg = selected ? kPanel : kDark;
    const QColor border = selected ? kBorder : QColor(51, 51, 51);
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid %2; color: rgba(%3,%4,%5,%6); }")
                         .arg(bg.name(), border.name())
                         .arg(title.red())
                         .arg(title.green())
                         .arg(title.blue())
                         .arg(title.alpha()));
}
} // namespace

ZVExportTabView::ZVExportTabView(QWidget* parent) : QWidget(parent) {
    // Qt holds back the resize event of a widget that is not yet shown, so resizeEvent does not
    // run here, before tabView_ exists.
    resize(320, 405);
    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { ChangeLoanguage(); });
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("ZVExportTabView { background: rgb(27,27,27); }"));
    videoButton_ = makeTabButton(this, 0);
    audioButton_ = makeTabButton(this, 108);
    connect(videoButton_, &QPushButton::clicked, this, [this] { setSelectedIndex(0); });
    connect(audioButton_, &QPushButton::clicked, this, [this] { setSelectedIndex(1); });
    tabView_ = new QStackedWidget(this);
    tabView_->setGeometry(0, 34, width(), height() - 34);
    lineView_ = new QWidget(this);
    lineView_->setAttribute(Qt::WA_StyledBackground);
    lineView_->setStyleSheet(QStringLiteral("background: rgb(44,44,44);"));
    videoFormat_ = new ZVExportFormatView;
    // The size has to be set before the codes, because setDataSourceArray computes the tile frames
    // from it.
    videoFormat_->resize(tabView_->size());
    tabView_->addWidget(videoFormat_);
    videoFormat_->setDataSourceArray({ZVExportFormatMP4, ZVExportFormatAVI, ZVExportFormatWMV, ZVExportFormatMKV,
                                      ZVExportFormatMOV, ZVExportFormatGIF});
    videoFormat_->setMDelegate(this);
    audioButton_->hide();
    ChangeLoanguage();
    applyTabLook();
}

void ZVExportTabView::resizeEvent(QResizeEvent*) {
    tabView_->setGeometry(0, 34, width(), height() - 34);
    applyTabLook();
}

int ZVExportTabView::pageCount() const {
    return tabView_->count();
}

int ZVExportTabView::currentPage() const {
    return tabView_->currentIndex();
}

void ZVExportTabView::applyTabLook() {
    const QColor title(255, 255, 255, 128);
    styleTabButton(videoButton_, selectedIndex_ == 0, title);
    styleTabButton(audioButton_, selectedIndex_ == 1, title);
    // The strip covers the seam at y 34, where the 35-pixel buttons overlap the page by one pixel,
    // and hides the chosen button's lower border. It starts one pixel inside that button, at 0 + 1
    // or 108 + 1.
    lineView_->setGeometry(selectedIndex_ == 1 ? 109 : 1, 34, 107, 2);
    lineView_->raise();
}

void ZVExportTabView::setIsContainsAudio(bool a) {
    isContainsAudio_ = a;
    // The page count serves as the state, so repeating a call with the same value neither adds a
    // second page nor deletes one twice.
    if (a && tabView_->count() == 1) {
        audioFormat_ = new ZVExportFormatView;
        audioFormat_->resize(tabView_->size());
        tabView_->addWidget(audioFormat_);
        audioFormat_->setDataSourceArray({ZVExportFormatMP3, ZVExportFormatAAC});
        audioFormat_->setMDelegate(this);
        tabView_->setCurrentIndex(0);
    } else if (!a && tabView_->count() == 2) {
        QWidget* last = tabView_->widget(1);
        // removeWidget only takes the page out of the stack, so it is deleted here, and
        // audioFormat_ is cleared to keep setSelectedIndex from using it.
        tabView_->removeWidget(last);
        delete last;
        audioFormat_ = nullptr;
    }
    audioButton_->setVisible(tabView_->count() == 2);
}

void ZVExportTabView::setSelectedIndex(qint64 t) {
    selectedIndex_ = t;
    applyTabLook();
    if (t == 0) {
        // Handing the page its own index makes it report its container again, so the delegate
        // learns the one that goes with the new tab; an untouched audio page sends MP3. The report
        // comes before the page is switched, while selectedIndex() already returns t.
        videoFormat_->setSelectedIndex(videoFormat_->selectedIndex());
    } else if (t == 1 && audioFormat_) {
        audioFormat_->setSelectedIndex(audioFormat_->selectedIndex());
    }
    if (t >= 0 && t < tabView_->count()) {
        tabView_->setCurrentIndex(int(t));
    }
}

void ZVExportTabView::formatViewSelectedFormat(ZVExportFormatView*, quint64 format) {
    if (delegate_) {
        delegate_->exportTabViewSelectedFormat(this, format);
    }
}

void ZVExportTabView::ChangeLoanguage() {
    videoButton_->setText(localizedString(QStringLiteral("VideoTrack")));
    audioButton_->setText(localizedString(QStringLiteral("Audio")));
    applyTabLook();
}
