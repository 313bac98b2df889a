/*
 * Lets the user pick a ready-made text from a property list, grouped into categories, each sample
 * shown as a card that can be expanded. The controller loads the samples, keeps the chosen
 * category in currentDataArray_ and lets reloadData map its rows onto a pool of reused cells. The
 * models are shared pointers, so a card's expanded state is kept when the user changes category
 * and comes back. A chosen text travels from cell to view controller to window to the window's
 * delegate, and the modal window is stopped after that.
 */
#include "speech/ZVTTSSamplePicker.h"

#include "data/ZVLanguageManager.h"
#include "kit/ZVGraphicButton.h"
#include "kit/ZVLabel.h"
#include "kit/ZVScroller.h"
#include "kit/ZVTextMeasure.h"
#include "kit/ZVViewFrame.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "platform/Paths.h"
#include "platform/Plist.h"
#include "speech/ZVSpeechViews.h"

#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace N = zv::Notification;

namespace {
const QColor kBackground(27, 27, 27);
const QColor kCardText(218, 218, 218);
// A collapsed card shows its text in this fixed height, whatever the text's length; only an
// expanded one is measured.
constexpr int kCollapsedContentHeight = 36;
// The card's panel is inset 12 on the left and 22 on the right of the row; its text 12 either side.
constexpr int kPanelInset = 34;
constexpr int kContentInset = 24;
constexpr double kContentFontSize = 12;
} // namespace

// ---- card ----

ZVTTSSampleTableCell::ZVTTSSampleTableCell(QWidget* parent) : QWidget(parent) {
    ZVViewFrame::setBackgroundColor(this, kBackground);
    backView_ = new ZVSpeechRoundView(QColor(39, 39, 39), 4, this);

    titleLabel_ = makeSpeechLabel(backView_, {}, 14, Qt::AlignLeft, kCardText);

    selectButton_ = new ZVGraphicButton(backView_);
    selectButton_->setTitleFontSize(14);
    selectButton_->setNormalColor(kCardText);
    selectButton_->setHoverColor(QColor(98, 168, 255));
    selectButton_->setHighlightColor(QColor(37, 136, 255));
    selectButton_->setNormalBorderColor(kCardText);
    selectButton_->setHoverBorderColor(QColor(98, 168, 255));
    selectButton_->setHighlightBorderColor(QColor(37, 136, 255));
    selectButton_->setNormalBorderWidth(1);
    selectButton_->setHoverBorderWidth(1);
    selectButton_->setHighlightBorderWidth(1);
    selectButton_->setNormalCornerRadius(4);
    selectButton_->setHoverCornerRadius(4);
    selectButton_->setHighlightCornerRadius(4);
    selectButton_->setTitleKey(QStringLiteral("TTSSampleCell_select"));
    selectButton_->setAction([this](ZVGraphicButton*) { selectButtonAction(); });

    contentLabel_ = new ZVLabel(backView_);
    contentLabel_->setBordered(false);
    contentLabel_->setEditable(false);
    // No limit on lines, so an expanded card can show the whole text; the label's height alone
    // decides how much is seen.
    contentLabel_->setMaximumNumberOfLines(0);
    contentLabel_->setFont(ZVTextMeasure::systemFont(kContentFontSize));
    contentLabel_->setTextColor(kCardText);
    contentLabel_->setAlignment(ZVTextFieldBase::AlignLeft);

    moreButton_ = new ZVGraphicButton(backView_);
    moreButton_->setTitleFontSize(14);
    moreButton_->setNormalColor(QColor(177, 212, 255));
    moreButton_->setHoverColor(QColor(0, 113, 255));
    moreButton_->setHighlightColor(QColor(0, 113, 255));
    moreButton_->setGraphicInterval(6);
    moreButton_->setGraphicAlignment(1);
    moreButton_->setImageAlignment(1);
    moreButton_->setAction([this](ZVGraphicButton*) { moreButtonAction(); });
    // Gives the button its first images and title, so it must follow the creation of moreButton_.
    setIsExpand(false);
}

// Measures the text at the width the label really gets, less the text field's own inset on both
// sides: a row 600 wide leaves 542 minus twice kTextInset. The insets and the font must stay the
// same as those used in layoutCard and the constructor, or the last line may be cut off.
double ZVTTSSampleTableCell::contentHeight(const QString& text, double rowWidth) {
    const double width = rowWidth - kPanelInset - kContentInset - 2 * ZVTextFieldBase::kTextInset;
    return std::ceil(ZVTextFieldBase::textHeight(text, ZVTextMeasure::systemFont(kContentFontSize), width));
}

int ZVTTSSampleTableCell::rowHeight(const TTSSampleCellModel* sample, double tableWidth) {
    if (!sample || !sample->isExpand) {
        return kCollapsedRowHeight;
    }
    // The 84 covers all that layoutCard puts around the text. With a text 100 high the row is 184
    // and its panel 174; the text spans 41 to 141, the expand button 143 to 162, and 12 remain
    // below it. Changing a position there means changing this number. A short text never makes the
    // row lower than a collapsed one.
    return std::max(kCollapsedRowHeight, int(contentHeight(sample->contentString, tableWidth)) + 84);
}

void ZVTTSSampleTableCell::setTitleString(const QString& title) {
    titleString_ = title;
    titleLabel_->setStringValue(title);
}

void ZVTTSSampleTableCell::setContentString(const QString& content) {
    contentString_ = content;
    contentLabel_->setStringValue(content);
}

// Changes only the button's look and the flag that layoutCard reads. It neither moves anything nor
// stores the state in the sample, so callers have to do both.
void ZVTTSSampleTableCell::setIsExpand(bool expand) {
    isExpand_ = expand;
    const QString image = expand ? QStringLiteral("tts_sample_resume_") : QStringLiteral("tts_sample_expand_");
    const QSize size(10, 6);
    const QPixmap hover = speechImage(image + QStringLiteral("hover"), size);
    moreButton_->setHoverImage(hover);
    moreButton_->setHighlightImage(hover);
    // The spelling "nomal" is part of the image name that is looked up, here and for the arrows,
    // so it cannot be changed on its own.
    moreButton_->setNormalImage(speechImage(image + QStringLiteral("nomal"), size));
    // Keeps the button's state: the pointer may still be over it.
    moreButton_->setTitleKey(expand ? QStringLiteral("TTSSampleCell_pack_up") : QStringLiteral("TTSSampleCell_expand"));
}

void ZVTTSSampleTableCell::setObjectNames(int n) {
    setObjectName(QStringLiteral("ttsSampleCell_%1").arg(n));
    titleLabel_->setObjectName(QStringLiteral("ttsSampleTitle_%1").arg(n));
    selectButton_->setObjectName(QStringLiteral("ttsSampleSelect_%1").arg(n));
    contentLabel_->setObjectName(QStringLiteral("ttsSampleContent_%1").arg(n));
    moreButton_->setObjectName(QStringLiteral("ttsSampleMore_%1").arg(n));
}

void ZVTTSSampleTableCell::resizeEvent(QResizeEvent*) {
    layoutCard();
}

void ZVTTSSampleTableCell::layoutCard() {
    const int cw = width(), ch = height();
    // The row is 10 higher than its panel, which leaves the gap between one card and the next. The
    // clamps keep the sizes from going negative while the row is still tiny.
    const int bw = std::max(0, cw - kPanelInset), bh = std::max(0, ch - 10);
    backView_->setGeometry(12, 0, bw, bh);
    titleLabel_->setGeometry(12, 10, bw / 2, 24);
    selectButton_->setGeometry(bw - 78, 10, 66, 24);
    const int contentHeight =
        isExpand_ ? int(ZVTTSSampleTableCell::contentHeight(contentString_, cw)) : kCollapsedContentHeight;
    contentLabel_->setGeometry(12, 41, std::max(0, bw - kContentInset), contentHeight);
    moreButton_->setGeometry(bw - 100, bh - 31, 88, 19);
}

void ZVTTSSampleTableCell::selectButtonAction() {
    // Reset before the delegate is told, because that call can close the window while the button
    // still has its pressed look.
    selectButton_->setButtonState(ButtonStateNormal);
    if (delegate_) {
        delegate_->sampleTableCellSelectedText(this, contentString_);
    }
}

void ZVTTSSampleTableCell::moreButtonAction() {
    setIsExpand(!isExpand_);
    // Needed besides the resize event: a short text can leave the row at the same height in both
    // states, and then no resize comes to place the content.
    layoutCard();
    if (delegate_) {
        // The owner stores the new state in the sample and lays out all rows again, which moves
        // the cards below this one.
        delegate_->sampleTableCellExpandStateChanged(this, isExpand_);
    }
}

// ---- content ----

std::vector<TTSSampleTypeModel> ZVTTSSampleViewController::loadSamples(const QString& path) {
    // An unreadable file gives an empty list, not an error. Missing keys become empty strings or
    // false, and the entry is still added, so rows and categories keep the file's order and
    // number.
    std::vector<TTSSampleTypeModel> out;
    const std::optional<QVariant> root = zv::plist::readFile(path);
    if (!root) {
        return out;
    }
    for (const QVariant& c : root->toList()) {
        const QVariantMap category = c.toMap();
        TTSSampleTypeModel type;
        type.sampleTextType = category.value(QStringLiteral("sampleTextType")).toString();
        for (const QVariant& s : category.value(QStringLiteral("sampleTextArray")).toList()) {
            const QVariantMap sample = s.toMap();
            // Held by shared pointer, so the copy of the array in currentDataArray_ refers to the
            // same samples and a change of isExpand reaches both.
            auto model = std::make_shared<TTSSampleCellModel>();
            model->titleString = sample.value(QStringLiteral("titleString")).toString();
            model->contentString = sample.value(QStringLiteral("contentString")).toString();
            model->isExpand = sample.value(QStringLiteral("isExpand")).toBool();
            type.sampleTextArray.push_back(std::move(model));
        }
        out.push_back(std::move(type));
    }
    return out;
}

QString ZVTTSSampleViewController::samplesPath() {
    return zv::Paths::resourcePath(QStringLiteral("TTSSampleText.plist"));
}

ZVTTSSampleViewController::ZVTTSSampleViewController(QWidget* parent, const QString& path) : QWidget(parent) {
    ZVViewFrame::setBackgroundColor(this, kBackground);
    titleLabel_ = makePickerTitle(this, QStringLiteral("TTSMainWindow_sampleText"));
    auto arrow = [this](const QString& image, const QString& name) {
        auto* b = new ZVGraphicButton(this);
        b->setObjectName(name);
        b->setHoverImage(speechImage(image + QStringLiteral("hover"), QSize(10, 16)));
        b->setNormalImage(speechImage(image + QStringLiteral("nomal"), QSize(10, 16)));
        return b;
    };
    leftButton_ = arrow(QStringLiteral("tts_sample_left_"), QStringLiteral("ttsSampleLeft"));
    leftButton_->setAction([this](ZVGraphicButton*) { leftButtonAction(); });
    toolView_ = new ZVTTSSampleToolView(this);
    toolView_->setObjectName(QStringLiteral("ttsSampleCategoryBar"));
    toolView_->setMDelegate(this);
    rightButton_ = arrow(QStringLiteral("tts_sample_right_"), QStringLiteral("ttsSampleRight"));
    rightButton_->setAction([this](ZVGraphicButton*) { rightButtonAction(); });

    scrollView_ = new QScrollArea(this);
    scrollView_->setObjectName(QStringLiteral("ttsSampleScroll"));
    scrollView_->setFrameShape(QFrame::NoFrame);
    scrollView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollView_->setVerticalScrollBar(new ZVScroller(Qt::Vertical));
    ZVViewFrame::setBackgroundColor(scrollView_->viewport(), kBackground);
    tableView_ = new QWidget;
    tableView_->setObjectName(QStringLiteral("ttsSampleTable"));
    ZVViewFrame::setBackgroundColor(tableView_, kBackground);
    // The scroll area takes ownership of the table. It does not resize the table by itself, so
    // reloadData has to set its size.
    scrollView_->setWidget(tableView_);

    zv::NotificationCenter::defaultCenter().addObserver(this, N::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { reloadData(); });
    // Comes last, as it fills the category bar and lays out the table, both of which must exist by
    // then.
    initDataSource(path.isEmpty() ? samplesPath() : path);
}

ZVTTSSampleViewController::~ZVTTSSampleViewController() {
    // The registered handler captures this object, so it must not outlive it.
    zv::NotificationCenter::defaultCenter().removeObserver(this);
}

void ZVTTSSampleViewController::initDataSource(const QString& path) {
    allDataSourceArray_ = loadSamples(path);
    toolTitleArray_.clear();
    for (const TTSSampleTypeModel& type : allDataSourceArray_) {
        toolTitleArray_ << type.sampleTextType;
    }
    toolView_->setDataSource(toolTitleArray_);
    toolView_->setSelectedIndex(selectedIndex_);
    currentDataArray_.clear();
    // An index outside the loaded categories, as when the file could not be read, leaves the table
    // empty.
    if (selectedIndex_ >= 0 && selectedIndex_ < int(allDataSourceArray_.size())) {
        currentDataArray_ = allDataSourceArray_[size_t(selectedIndex_)].sampleTextArray;
    }
    reloadData();
}

void ZVTTSSampleViewController::resizeEvent(QResizeEvent*) {
    const int w = width(), h = height();
    titleLabel_->setGeometry(0, 0, w, 35);
    leftButton_->setGeometry(12, 51, 10, 16);
    // The 84 is 42 on each side: an arrow 10 wide, 12 from the edge, with 20 between it and the
    // bar. At a width of 600 the bar runs from 42 to 558 and the right arrow from 578 to 588.
    const QSize bar(std::max(0, w - 84), 30);
    toolView_->setGeometry(42, 45, bar.width(), bar.height());
    rightButton_->setGeometry(w - 22, 51, 10, 16);
    scrollView_->setGeometry(0, 87, std::max(0, w - 12), std::max(0, h - 87));
    // The bar places its titles by its own height when given them.
    toolView_->setDataSource(toolTitleArray_);
    toolView_->setSelectedIndex(selectedIndex_);
    // The width decides how the texts wrap, so the row heights have to be worked out again.
    reloadData();
}

// The index is stored even when it is out of range, but the rows shown then stay as they are. The
// category bar is not told; a caller that did not come from the bar must do that itself, as step
// does.
void ZVTTSSampleViewController::setSelectedIndex(int index) {
    selectedIndex_ = index;
    if (index < 0 || index >= int(allDataSourceArray_.size())) {
        return;
    }
    currentDataArray_ = allDataSourceArray_[size_t(index)].sampleTextArray;
    reloadData();
    // A new category starts at its top. This is not part of reloadData, because expanding a card
    // also reloads and must not throw the user back to the first row.
    scrollView_->verticalScrollBar()->setValue(0);
}

void ZVTTSSampleViewController::step(int direction) {
    const int s = selectedIndex_, c = int(toolTitleArray_.size());
    // Stops at both ends instead of wrapping round: with three categories, a step right from 2
    // gives 3 and is cut to 2, and a step left from 0 stays at 0. With no categories the result is
    // -1, which is stored without touching the rows; from -1 either direction leads to 0 once
    // there are categories.
    int t = direction < 0 ? (s > 0 ? s - 1 : 0) : (s >= 0 ? s + 1 : 0);
    t = std::min(t, c - 1);
    setSelectedIndex(t);
    toolView_->setSelectedIndex(selectedIndex_);
}

void ZVTTSSampleViewController::leftButtonAction() {
    step(-1);
}

void ZVTTSSampleViewController::rightButtonAction() {
    step(1);
}

int ZVTTSSampleViewController::rowHeightAt(int row, int tableWidth) const {
    const bool inside = row >= 0 && row < int(currentDataArray_.size());
    // A row out of range is passed on as null, which counts as a collapsed row.
    return ZVTTSSampleTableCell::rowHeight(inside ? currentDataArray_[size_t(row)].get() : nullptr, tableWidth);
}

// Uses the table's present width, so the answer fits the layout made by the last reloadData.
int ZVTTSSampleViewController::heightOfRow(int row) const {
    return rowHeightAt(row, tableView_->width());
}

// Lays out the whole table from currentDataArray_: it settles the width, adds cells if there are
// too few, fills and stacks one cell a row, and hides the spare ones. It may be called at any time
// after the views exist, and each change of data, width or expanded state has to end in it.
void ZVTTSSampleViewController::reloadData() {
    const int rows = int(currentDataArray_.size());
    auto total = [&](int width) {
        int sum = 0;
        for (int r = 0; r < rows; ++r) {
            sum += rowHeightAt(r, width);
        }
        return sum;
    };
    // The scroller takes its width from the table only when the rows overflow the view.
    int width = scrollView_->width();
    // One test is enough: narrower text wraps to as many lines or more, so rows that overflow at
    // the full width still do so beside the scroll bar.
    if (total(width) > scrollView_->height()) {
        width -= scrollView_->verticalScrollBar()->sizeHint().width();
    }
    width = std::max(0, width);
    // The pool only grows. A category with five rows after one with eight keeps eight cells and
    // hides three, ready for the next change.
    while (int(cells_.size()) < rows) {
        auto* cell = new ZVTTSSampleTableCell(tableView_);
        cell->setObjectNames(int(cells_.size()));
        cell->setMDelegate(this);
        cells_.push_back(cell);
    }
    int y = 0;
    for (int r = 0; r < int(cells_.size()); ++r) {
        ZVTTSSampleTableCell* cell = cells_[size_t(r)];
        if (r >= rows) {
            cell->hide();
            continue;
        }
        const TTSSampleCellModel& sample = *currentDataArray_[size_t(r)];
        cell->setTitleString(sample.titleString);
        cell->setContentString(sample.contentString);
        // The tag ties the cell to its row; sampleTableCellExpandStateChanged uses it to find the
        // sample to update.
        cell->setViewTag(r);
        // A reused card shows its row's state, so its button never says the opposite of its height.
        cell->setIsExpand(sample.isExpand);
        const int h = rowHeightAt(r, width);
        // Set after the text and the expanded state, because the resize event this may cause
        // places the label from both.
        cell->setGeometry(0, y, width, h);
        // Needed for a new cell too, since a child added to a window already on screen starts
        // hidden.
        cell->show();
        y += h;
    }
    // The height is the sum of the rows, from which the scroll area takes its range.
    tableView_->resize(width, y);
}

std::vector<ZVTTSSampleTableCell*> ZVTTSSampleViewController::visibleCells() const {
    std::vector<ZVTTSSampleTableCell*> out;
    for (ZVTTSSampleTableCell* cell : cells_) {
        // Tests whether the cell was hidden by reloadData, not whether it is on screen: rows
        // scrolled out of view count, and so do those of a window not shown yet.
        if (!cell->isHidden()) {
            out.push_back(cell);
        }
    }
    return out;
}

void ZVTTSSampleViewController::sampleToolViewClickedAtIndex(ZVTTSSampleToolView*, int index) {
    setSelectedIndex(index);
}

void ZVTTSSampleViewController::sampleTableCellSelectedText(ZVTTSSampleTableCell*, const QString& text) {
    if (delegate_) {
        delegate_->sampleViewControllerSelectedText(this, text);
    }
    // Stopped only after the delegate has the text, so the text has been delivered by the time the
    // modal call returns. Without a delegate the window still closes.
    ZVModal::stopModal(this, QDialog::Accepted);
}

void ZVTTSSampleViewController::sampleTableCellExpandStateChanged(ZVTTSSampleTableCell* cell, bool expand) {
    const int row = cell->viewTag();
    // The tag comes from the last layout, so it is checked against the rows there are now.
    if (row < 0 || row >= int(currentDataArray_.size())) {
        return;
    }
    // Stored before the reload, which takes both the row heights and the buttons' titles from the
    // samples.
    currentDataArray_[size_t(row)]->isExpand = expand;
    reloadData();
}

// ---- window ----

ZVTTSSampleWindowController::ZVTTSSampleWindowController(QWidget* parent, const QString& path) : ZVModalDialog(parent) {
    setObjectName(QStringLiteral("ZVTTSSampleWindowController"));
    setWindowTitle(localizedString(QStringLiteral("TTSMainWindow_sampleText")));
    setFixedSize(kSize);
    // Return must not choose anything: only a card's Use does.
    setReturnAction([] {});
    // Building the view also loads the samples, from the given path or, when that is empty, from
    // the application's own list.
    viewController_ = new ZVTTSSampleViewController(this, path);
    viewController_->setGeometry(0, 0, kSize.width(), kSize.height());
    viewController_->setMDelegate(this);
    zv::NotificationCenter::defaultCenter().addObserver(
        this, N::ChangeLanguageNotification, [this](const zv::NotificationEvent&) {
            // The title was set as finished text, not as a key, so it has to be looked up again
            // for the new language.
            setWindowTitle(localizedString(QStringLiteral("TTSMainWindow_sampleText")));
        });
}

ZVTTSSampleWindowController::~ZVTTSSampleWindowController() {
    zv::NotificationCenter::defaultCenter().removeObserver(this);
}

// Only passes the text on. The view controller closes the window when this returns, so it must not
// be closed here as well.
void ZVTTSSampleWindowController::sampleViewControllerSelectedText(ZVTTSSampleViewController*, const QString& text) {
    if (delegate_) {
        delegate_->sampleWindowControllerSelectedText(this, text);
    }
}
