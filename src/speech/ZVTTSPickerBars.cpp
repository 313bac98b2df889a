/*
 * Builds the widgets the pickers share: a page bar, a category bar, a card and the grid that
 * places cards. The bars keep no list of their buttons but read them from the children of a
 * container widget, so child order is button order and reparenting a button removes it from the
 * bar. A click updates the bar's own state first and then goes to the delegate. The grid skips
 * hidden cards, so showing or hiding cards has to come before a call to layoutPickerGrid.
 */
#include "speech/ZVTTSPickerBars.h"

#include "kit/ZVGraphicButton.h"
#include "kit/ZVLabel.h"
#include "kit/ZVTextMeasure.h"
#include "kit/ZVViewFrame.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "speech/ZVSpeechViews.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace N = zv::Notification;

namespace {
const QColor kBlue(40, 135, 255);

ZVGraphicButton* makePageButton(QWidget* parent) {
    auto* b = new ZVGraphicButton(parent);
    b->setTitleFontSize(12);
    b->setNormalColor(Qt::white);
    b->setHoverColor(Qt::white);
    b->setHighlightColor(Qt::white);
    b->setSelectedColor(Qt::white);
    b->setNormalCornerRadius(4);
    b->setHoverCornerRadius(4);
    b->setHighlightCornerRadius(4);
    b->setSelectedCornerRadius(4);
    b->setNormalBackgroundColor(QColor(39, 39, 39));
    b->setHoverBackgroundColor(kBlue);
    b->setHighlightBackgroundColor(kBlue);
    b->setSelectedBackgroundColor(kBlue);
    return b;
}
// Takes a button out of its row at once and deletes it once control is back in the event loop
// (it may be the sender of the click being handled); the bar still owns it until then.
void retireButton(ZVGraphicButton* b, QWidget* bar) {
    // Changing the parent takes the button out of the container's children at once, so the next
    // look at the row no longer counts it. Deleting it here instead could destroy a button whose
    // click handler is still running.
    b->hide();
    b->setParent(bar);
    // A child hidden explicitly stays hidden when its parent is shown, so the button cannot
    // reappear with the bar before it is deleted.
    b->hide();
    b->deleteLater();
}
void styleSpeechCardButton(ZVGraphicButton* b) {
    b->setTitleFontSize(12);
    b->setNormalColor(QColor(153, 153, 153));
    b->setNormalBackgroundColor(QColor(39, 39, 39));
    b->setNormalBorderColor(QColor(85, 85, 85));
    b->setHoverColor(QColor(39, 39, 39));
    b->setHoverBackgroundColor(kBlue);
    b->setHoverBorderColor(kBlue);
    b->setHighlightColor(QColor(39, 39, 39));
    b->setHighlightBackgroundColor(kBlue);
    b->setHighlightBorderColor(kBlue);
    b->setSelectedColor(QColor(39, 39, 39));
    b->setSelectedBackgroundColor(kBlue);
    b->setSelectedBorderColor(kBlue);
    b->setNormalBorderWidth(1);
    b->setHoverBorderWidth(1);
    b->setHighlightBorderWidth(1);
    b->setSelectedBorderWidth(1);
    b->setNormalCornerRadius(2);
    b->setHoverCornerRadius(2);
    b->setHighlightCornerRadius(2);
    b->setSelectedCornerRadius(2);
}
} // namespace

// ---- page bar ----

ZVTTSPageToolView::ZVTTSPageToolView(QWidget* parent) : QWidget(parent) {
    // The handler captures this, so the destructor must remove the observer. Only the two end
    // buttons carry translated titles; the page numbers need no update.
    zv::NotificationCenter::defaultCenter().addObserver(this, N::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) {
                                                            lastPageButton_->ChangeLoanguage();
                                                            nextPageButton_->ChangeLoanguage();
                                                            update();
                                                        });
    ZVViewFrame::setBackgroundColor(this, QColor(27, 27, 27));
    lastPageButton_ = makePageButton(this);
    lastPageButton_->setTitleKey(QStringLiteral("TTSPageToolView_page_up"));
    lastPageButton_->setAction([this](ZVGraphicButton*) { lastPageButtonAction(); });
    lastPageButton_->setObjectName(QStringLiteral("ttsPageUp"));
    nextPageButton_ = makePageButton(this);
    nextPageButton_->setTitleKey(QStringLiteral("TTSPageToolView_page_down"));
    nextPageButton_->setAction([this](ZVGraphicButton*) { nextPageButtonAction(); });
    nextPageButton_->setObjectName(QStringLiteral("ttsPageDown"));
    pageContentView_ = new QWidget(this);
    // Has to come last, since it lays out both end buttons and fills the content view.
    refreshUI();
}

ZVTTSPageToolView::~ZVTTSPageToolView() {
    zv::NotificationCenter::defaultCenter().removeObserver(this);
}

// Leaves currentPage_ alone, so it may lie beyond the new total until the next choice; no number
// is marked in that case. A total of zero or less leaves only the two end buttons.
void ZVTTSPageToolView::setTotalPage(int total) {
    totalPage_ = total;
    refreshUI();
}

// Qt keeps children in the order they were added, so a button's position in this list is its
// position in the row.
std::vector<ZVGraphicButton*> ZVTTSPageToolView::pageButtons() const {
    std::vector<ZVGraphicButton*> out;
    for (QObject* o : pageContentView_->children()) {
        if (auto* b = qobject_cast<ZVGraphicButton*>(o)) {
            out.push_back(b);
        }
    }
    return out;
}

// Centres n buttons, each 30 wide with gaps of 20, and puts the end buttons 20 away on either
// side. For n = 5 in a bar 600 wide, w is 230: the row starts at 185, the left button at 105 and
// the right one at 435. For n = 0, w is -20, which is why the content width is clamped to zero;
// the end buttons then sit 20 apart.
void ZVTTSPageToolView::layoutBar(int n) {
    const int w = 30 * n + 20 * (n - 1);
    const int y = (height() - 24) / 2;
    pageContentView_->setGeometry((width() - w) / 2, y, std::max(w, 0), 24);
    lastPageButton_->setGeometry((width() - w) / 2 - 80, y, 60, 24);
    nextPageButton_->setGeometry((width() + w) / 2 + 20, y, 60, 24);
}

void ZVTTSPageToolView::resizeEvent(QResizeEvent*) {
    layoutBar(std::max(0, std::min(totalPage_, maxShowPage_)));
}

void ZVTTSPageToolView::refreshUI() {
    const int n = std::max(0, std::min(totalPage_, maxShowPage_));
    layoutBar(n);
    // Buttons are reused: the one whose click led here may still be inside its own handler.
    std::vector<ZVGraphicButton*> existing = pageButtons();
    // Only the surplus at the end is retired, so the remaining buttons keep their places and new
    // ones are appended after them.
    for (size_t k = size_t(n); k < existing.size(); ++k) {
        retireButton(existing[k], this);
    }
    for (int k = 1; k <= n; ++k) {
        ZVGraphicButton* b = k <= int(existing.size()) ? existing[size_t(k - 1)] : makePageButton(pageContentView_);
        b->setGeometry(50 * (k - 1), 0, 30, 24);
        // A provisional number; reloadData() below writes the final title, which for a long list
        // may be a gap or a higher page.
        b->setTitleString(QString::number(k));
        b->setObjectName(QStringLiteral("ttsPage_%1").arg(k - 1));
        b->setAction([this](ZVGraphicButton* sender) { pageButtonAction(sender); });
        // Qt does not show a child added to an already visible parent, so a new button needs this
        // call.
        b->show();
    }
    reloadData();
}

// Works out each title from the slot, the total t and the current page c. With 20 pages and eleven
// buttons, page 3 gives 1 to 7, a gap, 18 19 20; page 10 gives 1 2 3, a gap, 9 10 11, a gap, 18 19
// 20; page 18 gives 1 2 3, a gap, then 14 to 20.
void ZVTTSPageToolView::reloadData() {
    const int t = totalPage_, c = currentPage_;
    const std::vector<ZVGraphicButton*> buttons = pageButtons();
    const int n = int(buttons.size());
    const QString gap = QStringLiteral("...");
    for (int i = 0; i < n; ++i) {
        ZVGraphicButton* b = buttons[size_t(i)];
        // Buttons are reused, so the selected or disabled state from the last round must be
        // cleared before the new title decides it.
        b->setButtonState(ButtonStateNormal);
        b->setViewEnable(true);
        QString title;
        if (t <= 11) {
            title = QString::number(i + 1);
        } else if (i >= 8) {
            // The slots from the ninth on count back from the end: with t = 20 and n = 11, slot 8
            // shows 20 - 11 + 8 + 1 = 18. This test precedes those on c, so these slots do not
            // depend on the current page.
            title = QString::number(t - n + i + 1);
        } else if (c <= 6) {
            title = i == 7 ? gap : QString::number(i + 1);
        } else {
            switch (i) {
            case 3:
                title = gap;
                break;
            case 4:
                // Slots 4 to 6 show the current page between its neighbours. The minimum stops
                // them at t - 6, t - 5 and t - 4, so near the end they do not run into the last
                // slots: for t = 20 and c = 18 they show 14, 15 and 16.
                title = QString::number(std::min(t - 6, c - 1));
                break;
            case 5:
                title = QString::number(std::min(t - 5, c));
                break;
            case 6:
                title = QString::number(std::min(t - 4, c + 1));
                break;
            case 7:
                // The second gap closes once at most five pages follow the current one. For t =
                // 20, page 14 still has the gap, while page 15 shows 17 here and the row runs on
                // from 14 to 20.
                title = t - c > 5 ? gap : QString::number(t - 3);
                break;
            default:
                title = QString::number(i + 1);
            }
        }
        b->setTitleString(title);
        if (title == gap) {
            b->setViewEnable(false);
        } else if (title.toInt() == c) {
            b->setButtonState(ButtonStateSelected);
        }
    }
}

// The page is stored before the delegate is called, so the delegate can already read it from the
// bar. The delegate may also delete the bar, hence the guarded pointer before the titles are
// redrawn.
void ZVTTSPageToolView::choose(int page) {
    currentPage_ = page;
    QPointer<ZVTTSPageToolView> self(this);
    if (delegate_) {
        delegate_->pageToolViewSelectdPage(this, page);
    }
    if (self) {
        reloadData();
    }
}

void ZVTTSPageToolView::pageButtonAction(ZVGraphicButton* button) {
    // The title doubles as the page number, so titles must stay plain digits. A gap parses as 0
    // and is ignored.
    const int page = button ? button->titleString().toInt() : 0;
    if (page > 0) {
        choose(page);
    }
}

void ZVTTSPageToolView::lastPageButtonAction() {
    // When the list has shrunk below the current page, this goes to the last page instead of one
    // back: from page 7 of 3 it goes to 3. Page 1, or an empty list, gives 1.
    const int p = currentPage_ > totalPage_ ? totalPage_ : currentPage_ - 1;
    choose(p > 0 ? p : 1);
}

void ZVTTSPageToolView::nextPageButtonAction() {
    // Stays on the last page when already there, yet still tells the delegate. With no pages the
    // result is lifted from 0 to 1.
    const int p = std::min(currentPage_ + 1, totalPage_);
    choose(p > 0 ? p : 1);
}

// ---- category bar ----

ZVTTSSampleToolView::ZVTTSSampleToolView(QWidget* parent) : QWidget(parent) {
    // The titles arrive as finished strings, not keys, so a change of language only repaints here;
    // translated titles need a new call to setDataSource().
    zv::NotificationCenter::defaultCenter().addObserver(this, N::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { update(); });
    ZVViewFrame::setBackgroundColor(this, QColor(25, 25, 25));
    contentView_ = new QWidget(this);
    markView_ = new QWidget(this);
    ZVViewFrame::setBackgroundColor(markView_, kBlue);
    markView_->setObjectName(QStringLiteral("ttsCategoryMark"));
    // Stays hidden until setSelectedIndex() is given an index that has a button; setDataSource()
    // only places it.
    markView_->hide();
}

ZVTTSSampleToolView::~ZVTTSSampleToolView() {
    zv::NotificationCenter::defaultCenter().removeObserver(this);
}

std::vector<ZVGraphicButton*> ZVTTSSampleToolView::buttons() const {
    std::vector<ZVGraphicButton*> out;
    for (QObject* o : contentView_->children()) {
        if (auto* b = qobject_cast<ZVGraphicButton*>(o)) {
            out.push_back(b);
        }
    }
    return out;
}

// Replaces the whole row but keeps selectedIndex_, so the same position is marked again if the new
// list is long enough. Buttons take the bar's height at this moment, so the bar needs its size
// beforehand.
void ZVTTSSampleToolView::setDataSource(const QStringList& titles) {
    dataSource_ = titles;
    for (ZVGraphicButton* b : buttons()) {
        retireButton(b, this);
    }
    contentView_->setGeometry(0, 0, width(), height());
    const int h = height();
    int x = 0;
    for (int i = 0; i < titles.size(); ++i) {
        // Rounded up so the text is not clipped: a title 40.3 wide gives 41 + 8 = 49, and the next
        // button starts at 49 + 20 = 69.
        const int w = int(std::ceil(ZVTextMeasure::systemTextWidth(titles[i], 14))) + 8;
        auto* b = new ZVGraphicButton(contentView_);
        b->setGeometry(x, 0, w, h);
        b->setTitleFontSize(14);
        b->setNormalColor(QColor(153, 153, 153));
        b->setHoverColor(QColor(153, 153, 153));
        b->setHighlightColor(QColor(153, 153, 153));
        b->setSelectedColor(kBlue);
        b->setGraphicAlignment(2);
        b->setTitleString(titles[i]);
        b->setViewTag(i);
        b->setObjectName(QStringLiteral("ttsCategory_%1").arg(i));
        b->setAction([this](ZVGraphicButton* sender) { buttonAction(sender); });
        if (i == selectedIndex_) {
            b->setButtonState(ButtonStateSelected);
            markView_->setGeometry(x, h - 2, w, 2);
        }
        b->show();
        x += w + 20;
    }
    // The retired buttons were just made children of this bar and stacked above the mark, so it is
    // brought back to the top.
    markView_->raise();
}

void ZVTTSSampleToolView::setSelectedIndex(int index) {
    // Stored before the range check, so an index set before the titles exist is used by a later
    // setDataSource(). An index without a button leaves the present marks as they are.
    selectedIndex_ = index;
    const std::vector<ZVGraphicButton*> all = buttons();
    if (index < 0 || index >= int(all.size())) {
        return;
    }
    markView_->setVisible(!hiddenHighlight_);
    for (int i = 0; i < int(all.size()); ++i) {
        ZVGraphicButton* b = all[size_t(i)];
        if (i == index && !hiddenHighlight_) {
            b->setButtonState(ButtonStateSelected);
            markView_->setGeometry(b->x(), b->height() - 2, b->width(), 2);
        } else {
            b->setButtonState(ButtonStateNormal);
        }
    }
}

// The index is remembered while the highlight is hidden, so switching it back on marks the same
// category again.
void ZVTTSSampleToolView::setHiddenHighlight(bool hidden) {
    hiddenHighlight_ = hidden;
    setSelectedIndex(selectedIndex_);
}

void ZVTTSSampleToolView::buttonAction(ZVGraphicButton* button) {
    // The mark moves before the delegate hears of it. The button is not touched after that call,
    // so the delegate may replace the titles and retire it.
    setSelectedIndex(button->viewTag());
    if (delegate_) {
        delegate_->sampleToolViewClickedAtIndex(this, selectedIndex_);
    }
}

// ---- cards and grid ----

ZVTTSPickerCard::ZVTTSPickerCard(QWidget* parent) : QWidget(parent) {
    // The size must be set first, because the positions below are computed from width() and
    // height(). The two buttons end up 10 apart, with 12 left to the right and bottom edges.
    resize(kSize);
    iconImageView_ = new QLabel(this);
    iconImageView_->setGeometry(12, 12, 50, 59);
    titleLabel_ = makeSpeechLabel(this, {}, 14, Qt::AlignLeft, Qt::white);
    titleLabel_->setMaximumNumberOfLines(2);
    titleLabel_->setGeometry(77, 12, width() - 89, 59);
    auditionButton_ = new ZVGraphicButton(this);
    styleSpeechCardButton(auditionButton_);
    auditionButton_->setGeometry(width() - 142, height() - 36, 60, 24);
    applyButton_ = new ZVGraphicButton(this);
    styleSpeechCardButton(applyButton_);
    applyButton_->setGeometry(width() - 72, height() - 36, 60, 24);
}

void ZVTTSPickerCard::setObjectNames(const QString& prefix, int n) {
    setObjectName(QStringLiteral("%1Card_%2").arg(prefix).arg(n));
    titleLabel_->setObjectName(QStringLiteral("%1Name_%2").arg(prefix).arg(n));
    auditionButton_->setObjectName(QStringLiteral("%1Listen_%2").arg(prefix).arg(n));
    applyButton_->setObjectName(QStringLiteral("%1Apply_%2").arg(prefix).arg(n));
}

void ZVTTSPickerCard::setKeys(const QString& apply, const QString& inUse, const QString& auditionStart) {
    applyKey_ = apply;
    inUseKey_ = inUse;
    auditionStartKey_ = auditionStart;
    auditionButton_->setTitleKey(auditionStart);
    // The apply button's title depends on both the keys and the selection, so it is worked out
    // again here; keys and selection may be set in either order.
    setIsSelected(isSelected_);
}

void ZVTTSPickerCard::setIcon(const QString& imageName) {
    const QPixmap image = speechImage(imageName, QSize(50, 50));
    QPixmap out(50, 59);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    // A radius of 25 is half the width, which rounds the icon's ends into half circles. The image,
    // 50 high, is drawn 4 down in the 59 available, so it sits about in the middle.
    clip.addRoundedRect(QRectF(0, 0, 50, 59), 25, 25);
    p.setClipPath(clip);
    p.drawPixmap(QRect(0, 4, 50, 50), image);
    p.end();
    iconImageView_->setPixmap(out);
}

void ZVTTSPickerCard::setIsSelected(bool selected) {
    isSelected_ = selected;
    applyButton_->setTitleKey(selected ? inUseKey_ : applyKey_);
    applyButton_->setButtonState(selected ? ButtonStateSelected : ButtonStateNormal);
    update();
}

void ZVTTSPickerCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int border = borderWidth();
    // A pen of width 0 would still draw a one-pixel line in Qt, so no border needs NoPen.
    p.setPen(border ? QPen(kBlue, border) : Qt::NoPen);
    p.setBrush(QColor(39, 39, 39));
    // The half-pixel inset puts a one-pixel antialiased border on whole pixels instead of blurring
    // it over two.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
}

void ZVTTSPickerCard::enterEvent(QEnterEvent*) {
    hovered_ = true;
    update();
}

void ZVTTSPickerCard::leaveEvent(QEvent*) {
    hovered_ = false;
    update();
}

void ZVTTSPickerCard::hideEvent(QHideEvent*) {
    // A card that leaves the view shows the start title when it comes back.
    auditionButton_->setTitleKey(auditionStartKey_);
    // Cleared here without relying on a leave event, so a card hidden under the pointer does not
    // come back as hovered.
    hovered_ = false;
}

void layoutPickerGrid(const std::vector<QWidget*>& cards, QScrollArea* scrollView, QWidget* collectionView) {
    // From the scroll area's own frame: its viewport is laid out only once it shows.
    const QSize item = ZVTTSPickerCard::kSize;
    // Tests isHidden() because isVisible() is also false for cards whose window has not been shown
    // yet, and the grid may be laid out before that.
    const int all = int(std::count_if(cards.begin(), cards.end(), [](QWidget* c) { return !c->isHidden(); }));
    const int fullWidth = scrollView->width();
    // The first pass assumes no scroll bar, to find out whether one is needed. With margins of 12
    // on both sides, cards 200 wide in an area of 660 give 636 / 200 = 3 columns.
    const int fullColumns = std::max(1, (fullWidth - 24) / item.width());
    const int fullRows = (all + fullColumns - 1) / fullColumns;
    // The height is 12 above, the rows with 20 between them, and 16 below: two rows of cards 100
    // high need 12 + 200 + 20 + 16 = 248.
    const bool scrolls = 12 + fullRows * item.height() + std::max(0, fullRows - 1) * 20 + 16 > scrollView->height();
    const int viewport = fullWidth - (scrolls ? scrollView->verticalScrollBar()->sizeHint().width() : 0);
    // Counted again because the scroll bar takes width and may cost a column.
    const int columns = std::max(1, (viewport - 24) / item.width());
    // Spreads the spare width between the columns: 636 - 600 leaves 36, so two gaps of 18. A
    // single column has no gap, and the test avoids dividing by zero.
    const int gap = columns > 1 ? (viewport - 24 - columns * item.width()) / (columns - 1) : 0;
    int n = 0;
    for (QWidget* card : cards) {
        if (card->isHidden()) {
            continue;
        }
        // n counts only the cards that are placed, so hidden ones leave no holes. With three
        // columns, n = 4 goes to the second row, second column.
        card->move(12 + (n % columns) * (item.width() + gap), 12 + (n / columns) * (item.height() + 20));
        ++n;
    }
    const int rows = (n + columns - 1) / columns;
    // At least as tall as the scroll area, so a short or empty grid still fills it with the
    // document's background.
    collectionView->resize(viewport,
                           std::max(scrollView->height(), 12 + rows * item.height() + std::max(0, rows - 1) * 20 + 16));
}

ZVLabel* makePickerTitle(QWidget* parent, const QString& key) {
    ZVLabel* title = makeSpeechLabel(parent, key, 14, Qt::AlignCenter, Qt::white);
    title->setLayerBackgroundColor(QColor(83, 83, 83));
    return title;
}

QScrollArea* makePickerScrollArea(QWidget* parent, QWidget** document, const QString& documentName) {
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Made without a parent because setWidget() below hands it to the scroll area, which then owns
    // and deletes it.
    auto* doc = new QWidget;
    doc->setObjectName(documentName);
    ZVViewFrame::setBackgroundColor(doc, QColor(27, 27, 27));
    ZVViewFrame::setBackgroundColor(scroll->viewport(), QColor(27, 27, 27));
    // The scroll area is not told to resize its widget, so the document keeps the size that
    // layoutPickerGrid() gives it. The caller gets the document through the out pointer, which
    // must not be null.
    scroll->setWidget(doc);
    *document = doc;
    return scroll;
}
