/*
 * Shows the media library as a vertical menu with a stack of panels to its right, one panel per
 * menu entry. A left press travels from SourceMenuItem to SourceMenuView, which records the index
 * and restyles its items, then through SourceMainView to SourceTabView, which swaps the visible
 * panel. The entry's position is the key they all share, so the order of the menu table, of the
 * tab view's panels and of kPanelTypes must agree. The video and music tabs switch their own
 * sub-panels in the same way, by segment index. A language-change notification makes the menu and
 * both segment bars fetch their titles again.
 */
#include "library/SourceMainView.h"

#include "data/MaterialItemModel.h"
#include "data/ZVLanguageManager.h"
#include "kit/ZVKitImages.h"
#include "kit/ZVRetireView.h"
#include "kit/ZVTextMeasure.h"
#include "library/SourceLocalView.h"
#include "library/SourceMaterialView.h"
#include "library/SourceMusicView.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"

#include <QLabel>
#include <QMouseEvent>

namespace {
// Auto-fill is what makes a plain child widget paint its Window colour; without it the parent
// would show through. The palette is copied first so that its other roles survive.
void fill(QWidget* w, const QColor& c) {
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, c);
    w->setPalette(p);
}
const QColor kMenuBackground(25, 25, 25);
const QColor kSelectedBackground(55, 55, 55);
constexpr int kBarTop = 20;
constexpr int kBarHeight = 22;
} // namespace

// ---- SourceMenuItem ----

SourceMenuItem::SourceMenuItem(QWidget* parent) : QWidget(parent) {
    fill(this, kMenuBackground);
    imageView_ = new QLabel(this);
    imageView_->setScaledContents(true);
    nameField_ = new QLabel(this);
    nameField_->setAlignment(Qt::AlignCenter);
    nameField_->setFont(ZVTextMeasure::systemFont(14));
    setAttribute(Qt::WA_Hover);
    showNormal();
}

// Writes to the child widgets but not to the stored normal, selected or highlighted values, so any
// look can be rebuilt from those values later.
void SourceMenuItem::applyLook(const QPixmap& image, const QString& text, const QColor& color, const QColor& background) {
    imageView_->setPixmap(image);
    nameField_->setText(text);
    QPalette p = nameField_->palette();
    p.setColor(QPalette::WindowText, color);
    nameField_->setPalette(p);
    fill(this, background);
}

void SourceMenuItem::showNormal() {
    applyLook(image_, textString_, textColor_, kMenuBackground);
}

void SourceMenuItem::showSelected() {
    // Each selected value falls back to its normal one separately. The text test is isNull(), so
    // an empty but non-null string counts as set and would show as blank.
    applyLook(selectedImage.isNull() ? image_ : selectedImage, selectedText.isNull() ? textString_ : selectedText,
         selectedTextColor.isValid() ? selectedTextColor : textColor_, kSelectedBackground);
}

// Applies the look even when the flag has not changed; the setters below rely on this to redraw
// with their new value.
void SourceMenuItem::setSelected(bool selected) {
    selected_ = selected;
    selected ? showSelected() : showNormal();
}

void SourceMenuItem::setImage(const QPixmap& image) {
    image_ = image;
    setSelected(selected_);
}

void SourceMenuItem::setTextString(const QString& text) {
    textString_ = text;
    setSelected(selected_);
}

void SourceMenuItem::setTextColor(const QColor& color) {
    textColor_ = color;
    setSelected(selected_);
}

bool SourceMenuItem::showsImage() const {
    // Must stay the same test as in layoutSubviews(). The 52 is the 34 px picture, a 2 px gap and
    // the 16 px name; a height of 62 leaves margins of exactly 5 and hides the picture, while 63
    // leaves 5.5 and shows it.
    return (height() - 52) / 2.0 > 5;
}

// Centres picture and name as one block, or the name alone when the item is too low. At height 80
// the margin m is 14: the picture spans 14 to 48 and the name 50 to 66. At height 40 the picture
// is hidden and the name starts at 12.
void SourceMenuItem::layoutSubviews() {
    const double m = (height() - 52) / 2.0;
    if (m > 5) {
        // Heights measured from the top: the picture above, the name under it.
        imageView_->setGeometry(QRectF((width() - 34) / 2.0, height() - (m + 18) - 34, 34, 34).toRect());
        nameField_->setGeometry(QRectF(0, height() - m - 16, width(), 16).toRect());
        imageView_->setVisible(true);
    } else {
        imageView_->setVisible(false);
        nameField_->setGeometry(QRectF(0, (height() - 16) / 2.0, width(), 16).toRect());
    }
}

void SourceMenuItem::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutSubviews();
}

void SourceMenuItem::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    // The highlighted picture switches the hover look on: without one, a highlighted text or
    // colour has no effect. The background still follows the selection, so hovering does not make
    // an item look chosen.
    if (!highlightedImage.isNull()) {
        applyLook(highlightedImage, highlightedText.isNull() ? textString_ : highlightedText,
             highlightedTextColor.isValid() ? highlightedTextColor : textColor_, selected_ ? kSelectedBackground : kMenuBackground);
    }
}

void SourceMenuItem::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    // A selected item is left in its hover look. In the menu this makes no visible difference,
    // because rebuild() gives both states the same picture and colour.
    if (!selected_) {
        showNormal();
    }
}

void SourceMenuItem::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && mDelegate) {
        mDelegate->sourceMenuItemCilcked(this);
    }
}

// ---- SourceMenuView ----

SourceMenuView::SourceMenuView(QWidget* parent) : QWidget(parent) {
    fill(this, kMenuBackground);
}

void SourceMenuView::setDataSourceArray(const std::vector<SourceMenuModel>& entries) {
    dataSourceArray_ = entries;
    rebuild();
}

void SourceMenuView::setFrame(const QRect& frame) {
    setGeometry(frame);
    rebuild();
}

// Replaces the items with new ones made from the stored entries, on new data and on each
// setFrame(). The selection survives because it is kept in selectIndex_, not in the items.
void SourceMenuView::rebuild() {
    if (dataSourceArray_.empty() || width() == 0) {
        return;
    }
    // The old items have to leave the list before new ones are appended, since click handling
    // takes a position in items_ to be the entry's index.
    ZVRetireViews(items_);
    const int n = static_cast<int>(dataSourceArray_.size());
    // Kept fractional so that the items fill the whole height: 500 px for 8 entries gives 62.5
    // each, where a whole 62 would leave 4 px uncovered at the bottom.
    const double h = static_cast<double>(height()) / n;
    for (int i = 0; i < n; ++i) {
        const SourceMenuModel& e = dataSourceArray_[static_cast<size_t>(i)];
        auto* item = new SourceMenuItem(this);
        // Entry 0 at the top.
        item->setGeometry(QRectF(0, i * h, width(), h).toRect());
        item->setTextString(e.title);
        item->setTextColor(QColor(147, 147, 147));
        item->selectedTextColor = QColor(94, 155, 210);
        item->highlightedTextColor = QColor(94, 155, 210);
        item->selectedImage = ZVKitImages::named(e.selectedImage);
        item->highlightedImage = item->selectedImage;
        item->setImage(ZVKitImages::named(e.image));
        item->viewTag = i;
        item->mDelegate = this;
        // Comes after the plain selected and highlighted fields, which do not refresh the item
        // when assigned.
        item->setSelected(i == selectIndex_);
        // Qt leaves a child hidden when it is added to a parent that is already visible, so it
        // needs an explicit show().
        item->show();
        items_.push_back(item);
    }
}

// Restyles the items first and then tells the delegate, even when the pressed entry was already
// selected. SourceMainView::showFirstTab() also calls it directly.
void SourceMenuView::sourceMenuItemCilcked(SourceMenuItem* clicked) {
    selectIndex_ = clicked->viewTag;
    for (size_t i = 0; i < items_.size(); ++i) {
        items_[i]->setSelected(static_cast<qint64>(i) == selectIndex_);
    }
    if (mDelegate) {
        mDelegate->sourceMenuView(this, selectIndex_);
    }
}

// ---- SourceVideoTabView ----

SourceVideoTabView::SourceVideoTabView(QWidget* parent) : QWidget(parent) {
    fill(this, kMenuBackground);
    segment_ = new SourceSegmentView(this);
    segment_->setDelegate(this);
    localView_ = new SourceLocalView(this);
    backdropView_ = new SourceMaterialView(this);
    textHeaddropView_ = new SourceMaterialView(this);
    textEnddropView_ = new SourceMaterialView(this);
    backdropView_->hide();
    textHeaddropView_->hide();
    textEnddropView_->hide();
    setTitles();
    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { setTitles(); });
}

// The order of the titles fixes the segment indices that sourceSegmentView() tests: 0 is the local
// panel, 3 the text-end one.
void SourceVideoTabView::setTitles() {
    segment_->setTitleArray({localizedString(QStringLiteral("LocalMaterial")),
                             localizedString(QStringLiteral("BackgroundMaterial")),
                             localizedString(QStringLiteral("TextHead")), localizedString(QStringLiteral("TextEnd"))});
}

void SourceVideoTabView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    segment_->setGeometry((width() - 380) / 2, kBarTop, 380, kBarHeight);
    const int top = kBarTop + kBarHeight;
    // Hidden panels are sized too, so switching segments needs no layout pass here. The panels
    // start at 42, below the bar, and a view lower than that gives them height 0 instead of a
    // negative one.
    for (QWidget* panel : std::initializer_list<QWidget*>{localView_, backdropView_, textHeaddropView_, textEnddropView_}) {
        panel->setGeometry(0, top, width(), std::max(0, height() - top));
    }
}

void SourceVideoTabView::requestMaterialCategory() {
    backdropView_->setMaterialType(LibraryMaterialBackdrop);
    textHeaddropView_->setMaterialType(LibraryMaterialTextHead);
    textEnddropView_->setMaterialType(LibraryMaterialTextEnd);
}

// Exactly one panel shows for an index from 0 to 3; any other index hides all four. The three
// material panels are given the same type as in requestMaterialCategory().
void SourceVideoTabView::sourceSegmentView(SourceSegmentView*, qint64 index) {
    localView_->setVisible(index == 0);
    backdropView_->setVisible(index == 1);
    textHeaddropView_->setVisible(index == 2);
    textEnddropView_->setVisible(index == 3);
    switch (index) {
    // QWidget::update() only schedules a repaint; it does not reload the local media.
    case 0: localView_->update(); break;
    case 1: backdropView_->setMaterialType(LibraryMaterialBackdrop); break;
    case 2: textHeaddropView_->setMaterialType(LibraryMaterialTextHead); break;
    case 3: textEnddropView_->setMaterialType(LibraryMaterialTextEnd); break;
    default: break;
    }
}

// ---- SourceMusicTabView ----

SourceMusicTabView::SourceMusicTabView(QWidget* parent) : QWidget(parent) {
    fill(this, kMenuBackground);
    segment_ = new SourceSegmentView(this);
    segment_->setDelegate(this);
    musicView_ = new SourceMusicView(this);
    audioView_ = new SourceMusicView(this);
    audioView_->hide();
    setTitles();
    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { setTitles(); });
}

void SourceMusicTabView::setTitles() {
    segment_->setTitleArray(
        {localizedString(QStringLiteral("SegmentMusic")), localizedString(QStringLiteral("SegmentSound"))});
}

void SourceMusicTabView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    segment_->setGeometry((width() - 190) / 2, kBarTop, 190, kBarHeight);
    const int top = kBarTop + kBarHeight;
    musicView_->setGeometry(0, top, width(), std::max(0, height() - top));
    audioView_->setGeometry(0, top, width(), std::max(0, height() - top));
}

void SourceMusicTabView::requestMusicCategory() {
    musicView_->setMaterialType(LibraryMaterialMusic);
    audioView_->setMaterialType(LibraryMaterialSoundEffect);
}

// Runs whenever the music tab is selected. It touches neither the segment nor the panels'
// visibility, so it does not itself switch back from the sound-effect panel.
void SourceMusicTabView::loadData() {
    musicView_->setMaterialType(LibraryMaterialMusic);
}

void SourceMusicTabView::sourceSegmentView(SourceSegmentView*, qint64 index) {
    musicView_->setVisible(index == 0);
    audioView_->setVisible(index == 1);
    if (index == 1) {
        audioView_->setMaterialType(LibraryMaterialSoundEffect);
    }
}

// ---- SourceTabView ----

SourceTabView::SourceTabView(QWidget* parent) : QWidget(parent) {
    fill(this, kSelectedBackground);
    contentView_ = new QWidget(this);
    fill(contentView_, kSelectedBackground);
    videoTabView_ = new SourceVideoTabView(contentView_);
    for (size_t i = 0; i < materialViews_.size(); ++i) {
        materialViews_[i] = new SourceMaterialView(contentView_);
    }
    musicTabView_ = new SourceMusicTabView(contentView_);
    // Needs all panels to exist already, because setSelectIndex() hides each one that panels()
    // returns.
    setSelectIndex(0);
    videoTabView_->requestMaterialCategory();
    for (size_t i = 0; i < materialViews_.size(); ++i) {
        materialViews_[i]->setMaterialType(kPanelTypes[i]);
    }
    musicTabView_->requestMusicCategory();
}

// Lists the panels in menu order: video first, then the material views, then music.
std::vector<QWidget*> SourceTabView::panels() const {
    std::vector<QWidget*> out{videoTabView_};
    out.insert(out.end(), materialViews_.begin(), materialViews_.end());
    out.push_back(musicTabView_);
    return out;
}

void SourceTabView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    contentView_->setGeometry(rect().adjusted(2, 2, -2, -2));
    for (QWidget* panel : panels()) {
        panel->setGeometry(contentView_->rect());
    }
}

// Hides everything before showing one panel, so two can't overlap; an index outside 0 to 7 leaves
// the area empty. Indices 1 to 6 are shifted down by one: entry 3, Transition, opens
// materialViews_[2] with kPanelTypes[2].
void SourceTabView::setSelectIndex(qint64 index) {
    for (QWidget* panel : panels()) {
        panel->hide();
    }
    if (index == 0) {
        videoTabView_->show();
        videoTabView_->loadData();
    } else if (index >= 1 && index <= 6) {
        SourceMaterialView* v = materialViews_[static_cast<size_t>(index - 1)];
        v->show();
        v->setMaterialType(kPanelTypes[static_cast<size_t>(index - 1)]);
    } else if (index == 7) {
        musicTabView_->show();
        musicTabView_->loadData();
    }
}

// ---- SourceMainView ----

SourceMainView::SourceMainView(QWidget* parent) : QWidget(parent) {
    menuView_ = new SourceMenuView(this);
    menuView_->mDelegate = this;
    tabView_ = new SourceTabView(this);
    loadMenuData();
    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { loadMenuData(); });
}

// Each row holds a title key, the normal picture and the selected picture. Titles are translated
// at the time of the call, so a language change needs a fresh list. Moving a row changes which
// panel it opens unless SourceTabView is changed with it.
std::vector<SourceMenuModel> SourceMainView::menuEntries() {
    static const char* const table[][3] = {
        {"Material", "btnTabVideo_Normal", "btnTabVideo_Down"},
        {"Text", "btnTabText_Normal", "btnTabText_Down"},
        {"Effect", "btnTabEffect_normal", "btnTabEffect_down"},
        {"Transition", "btnTabTrans_Normal", "btnTabTrans_Down"},
        {"Filter", "btnTabFilter_Normal", "btnTabFilter_Down"},
        {"Overlay", "btnTabOverLay_Normal", "btnTabOverLay_Down"},
        {"Sticker", "btnTabAnimation_Normal", "btnTabAnimation_Down"},
        {"Music", "btnTabMusic_Normal", "btnTabMusic_Down"},
    };
    std::vector<SourceMenuModel> out;
    for (const auto& row : table) {
        out.push_back({localizedString(QString::fromLatin1(row[0])), QString::fromLatin1(row[1]), QString::fromLatin1(row[2])});
    }
    return out;
}

void SourceMainView::loadMenuData() {
    menuView_->setDataSourceArray(menuEntries());
}

// Goes through the click handler so that the menu highlight and the visible panel change together.
// Does nothing when the first entry is already selected or no items have been built.
void SourceMainView::showFirstTab() {
    if (menuView_->selectIndex() != 0 && !menuView_->items().empty()) {
        menuView_->sourceMenuItemCilcked(menuView_->items().front());
    }
}

void SourceMainView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // setFrame() rather than setGeometry(), because the menu items are positioned only in
    // rebuild(), which setFrame() runs.
    menuView_->setFrame(QRect(0, 0, kMenuWidth, height()));
    tabView_->setGeometry(kMenuWidth, 0, std::max(0, width() - kMenuWidth), height());
}

void SourceMainView::sourceMenuView(SourceMenuView*, qint64 index) {
    tabView_->setSelectIndex(index);
}
