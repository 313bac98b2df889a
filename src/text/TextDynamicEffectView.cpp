/*
 * Draws a grid of picture buttons for caption animations and writes the chosen one into the edited
 * piece and its box record. The button titles and pictures come from a JSON resource, and a
 * button's position in the list is the animation number that gets stored. A mouse release goes
 * from the button to its delegate, the chooser, which moves the highlight and updates the data; a
 * second release on the same button then posts a notification carrying the piece. Showing another
 * piece runs the same selection code, so highlight and data change together.
 */
#include "text/TextDynamicEffectView.h"

#include "data/ZVLanguageManager.h"
#include "kit/ZVLabel.h"
#include "kit/ZVRetireView.h"
#include "kit/ZVScroller.h"
#include "kit/ZVTextMeasure.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "platform/Paths.h"
#include "text/ZVTextPageParts.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

#include <algorithm>

namespace {
// Both pitches are the button size plus the gap (100 + 20), and the height formula in
// layoutButtons takes off the last gap as a literal 20, so these numbers have to change together.
constexpr int kButtonSize = 100, kRowPitch = 120, kColumnPitch = 120, kGap = 20, kLeftColumn = 30;
constexpr qint64 kFadeUs = 1'000'000;
} // namespace

// ---- button -----------------------------------------------------------------------------------

EffectButton::EffectButton(QWidget* parent) : QPushButton(parent) {
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
}

void EffectButton::setBorderWidth(int w) {
    borderWidth_ = w;
    update();
}

void EffectButton::mousePressEvent(QMouseEvent* event) {
    // No pressed look and no click: the button acts on mouse-up.
    event->accept();
}

// The delegate is told of the choice before the count is looked at, so a double click reaches it
// with the new animation already stored. The first release moves the count from 0 to 1; the second
// finds 1, reports the double click and sets it back to 0, so a third release starts a new pair.
void EffectButton::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton) {
        return;
    }
    if (delegate_) {
        delegate_->effectButtonMouseUp(this);
    }
    const qint64 before = doubleClickCount_;
    doubleClickCount_ = before + 1;
    if (before > 0) {
        if (delegate_) {
            delegate_->effectButtonDoubleClickMouseUp(this);
        }
        doubleClickCount_ = 0;
    }
}

void EffectButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform); // pictures are drawn at twice the cell's size
    const int w = width();
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 3, 3);
    p.setClipPath(clip);
    const QRect pictureRect((w - 100) / 2, 0, 100, 80);
    if (!picture_.isNull()) {
        p.drawImage(pictureRect, picture_);
    } else {
        // No picture shipped: a dark tile with the first letters of the title.
        p.fillRect(pictureRect, QColor(45, 45, 45));
        p.setPen(QColor(255, 255, 255, 120));
        p.setFont(ZVTextMeasure::systemFont(22));
        p.drawText(pictureRect, Qt::AlignCenter, QStringLiteral("Aa"));
    }
    QFont f = ZVTextMeasure::systemFont(12);
    p.setFont(f);
    p.setPen(QColor(255, 255, 255, 153));
    const QString title = p.fontMetrics().elidedText(text(), Qt::ElideRight, w);
    const int t = std::min(w, p.fontMetrics().horizontalAdvance(title));
    p.drawText(QRect((w - t) / 2, 80, t, 20), Qt::AlignCenter, title);
    if (borderWidth_ > 0) {
        // The rounded clip would cut the outer edge of the stroke. The rectangle is inset by half
        // the pen width instead, 1 pixel for a border of 2, which keeps the whole line inside the
        // widget.
        p.setClipping(false);
        p.setPen(QPen(QColor(255, 165, 0), borderWidth_));
        p.setBrush(Qt::NoBrush);
        const double inset = borderWidth_ / 2.0;
        p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 3, 3);
    }
}

// ---- chooser ----------------------------------------------------------------------------------

TextDynamicEffectView::TextDynamicEffectView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("textDynamicEffectView"));
    ZVTextPageParts::setPanelBackground(this);
    titleLabel_ = ZVTextPageParts::makePageTitle(this);
    titleLabel_->setStringValue(localizedString(QStringLiteral("DynamicEffect")));
    dynamicScrollView_ = new QScrollArea(this);
    dynamicScrollView_->setFrameShape(QFrame::NoFrame);
    dynamicScrollView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    dynamicScrollView_->setVerticalScrollBar(new ZVScroller(Qt::Vertical, dynamicScrollView_));
    dynamicScrollView_->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget { background: rgb(25,25,25); }"));
    effectContentView_ = new QWidget;
    effectContentView_->setObjectName(QStringLiteral("effectContentView"));
    ZVTextPageParts::setPanelBackground(effectContentView_);
    effectContentView_->resize(280, 1180);
    dynamicScrollView_->setWidget(effectContentView_);
    QFile file(zv::Paths::resourcePath(QStringLiteral("Setting.txt")));
    QStringList pictures, names;
    if (file.open(QIODevice::ReadOnly)) {
        // At most 1 MiB is read; a longer text would be cut off, fail to parse and leave the grid
        // empty, just as a file that can't be opened does.
        readSettings(file.read(1 << 20), &pictures, &names);
    }
    buildGrid(pictures, names);
    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { ChangeLoanguage(); });
}

TextDynamicEffectView::~TextDynamicEffectView() {
    // The observer's callback holds a bare this, so it must be gone before the object is.
    zv::NotificationCenter::defaultCenter().removeObserver(this);
}

// Both lists are cleared first, so text that isn't a JSON object leaves them empty. An entry that
// isn't a string becomes an empty string rather than being skipped, which keeps pictures and names
// paired by index.
void TextDynamicEffectView::readSettings(const QByteArray& text, QStringList* pictures, QStringList* names) {
    pictures->clear();
    names->clear();
    const QJsonDocument doc = QJsonDocument::fromJson(text);
    if (!doc.isObject()) {
        return;
    }
    for (const QJsonValue& v : doc.object().value(QStringLiteral("Data")).toArray()) {
        pictures->append(v.toString());
    }
    for (const QJsonValue& v : doc.object().value(QStringLiteral("Name")).toArray()) {
        names->append(v.toString());
    }
}

void TextDynamicEffectView::buildGrid(const QStringList& pictures, const QStringList& names) {
    ZVRetireViews(buttons_);
    const int n = int(names.size());
    effectContentView_->resize(std::max(280, width() - 10), effectContentView_->height());
    for (int i = 0; i < n; ++i) {
        auto* b = new EffectButton(effectContentView_);
        b->setObjectName(QStringLiteral("effectButton%1").arg(i));
        // The tag equals the button's index in buttons_; setSubtitleModel relies on this when it
        // uses a motion number as an index.
        b->setTag(i);
        b->setDelegate(this);
        b->setText(names[i]);
        // A title without a picture name gets no picture: the grid needs one name per title.
        if (i < pictures.size() && !pictures[i].isEmpty()) {
            b->setPicture(QImage(zv::Paths::resourcePath(QStringLiteral("images/%1.jpg").arg(pictures[i]))));
        }
        b->show();
        buttons_.append(b);
    }
    layoutButtons();
}

void TextDynamicEffectView::layoutButtons() {
    // As many columns as the grid's width holds; the first keeps its margin of 30 where that leaves
    // the columns room, else the columns are centred.
    const int W = effectContentView_->width();
    // The last column needs no gap after it, hence the added kGap: a width of 280 gives 300 / 120
    // = 2 columns with a span of 220, and the left margin stays 30 because 280 >= 250. At 230
    // there are still 2 columns, but the margin becomes (230 - 220) / 2 = 5.
    const int columns = std::max(1, (W + kGap) / kColumnPitch);
    const int span = columns * kColumnPitch - kGap;
    const int left = W >= kLeftColumn + span ? kLeftColumn : std::max(0, (W - span) / 2);
    const int n = int(buttons_.size());
    for (int i = 0; i < n; ++i) {
        buttons_[i]->setGeometry(left + i % columns * kColumnPitch, i / columns * kRowPitch, kButtonSize, kButtonSize);
    }
    // Rows are rounded up: 5 buttons in 2 columns make 3 rows and a height of 3 * 120 - 20 = 340.
    // With no buttons the result would be -20, so it is held at 0.
    effectContentView_->resize(W, std::max(0, (n + columns - 1) / columns * kRowPitch - 20));
}

void TextDynamicEffectView::resizeEvent(QResizeEvent*) {
    titleLabel_->setGeometry(0, 20, 280, 20);
    dynamicScrollView_->setGeometry(0, 60, width(), std::max(0, height() - 60));
    // The viewport's width is known only after the scroll view's layout: take the scroller off here.
    effectContentView_->resize(std::max(1, width() - 10), effectContentView_->height());
    layoutButtons();
}

void TextDynamicEffectView::effectButtonMouseUp(EffectButton* button) {
    const int k = button->tag();
    for (EffectButton* b : buttons_) {
        if (b->tag() == k) {
            b->setBorderWidth(2);
        } else {
            b->setBorderWidth(0);
            // Clearing the other counts means only two releases in a row on one button pair up:
            // after A, B, A the last release counts as A's first.
            b->setDoubleClickCount(0);
        }
    }
    if (param_) {
        param_->setMotion(k);
        param_->setFadeInTime(kFadeUs);
        param_->setFadeOutTime(kFadeUs);
        // A motion time that is already set is kept; only a zero time is replaced, and only when
        // the chosen motion isn't 0.
        if (param_->motion() != 0 && param_->motionTime() == 0) {
            param_->setMotionTime(1.0f);
        }
    }
    if (subtitleModel_) {
        subtitleModel_->setMotion(k);
    }
}

void TextDynamicEffectView::effectButtonDoubleClickMouseUp(EffectButton*) {
    if (!subtitleModel_) {
        return;
    }
    zv::NotificationCenter::defaultCenter().postNotification(
        zv::Notification::SubtitleChangeMotionInEditNotification, nullptr,
        {{zv::NotificationKey::subtitleModel, QVariant::fromValue(subtitleModel_)}});
}

void TextDynamicEffectView::setSubtitleModel(const ZVSubtitleBaseModelPtr& piece) {
    subtitleModel_ = piece;
    if (!piece) {
        return;
    }
    // A negative motion selects button 0, and the call below then writes 0 back to the piece. The
    // upper check covers numbers beyond the grid, including an empty one.
    const int k = std::max(0, piece->motion());
    if (k < buttons_.size()) {
        effectButtonMouseUp(buttons_[k]);
    }
}

void TextDynamicEffectView::ChangeLoanguage() {
    titleLabel_->setStringValue(localizedString(QStringLiteral("DynamicEffect")));
    for (QWidget* w : findChildren<QWidget*>()) {
        w->update();
    }
}
