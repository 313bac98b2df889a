#pragma once
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <vector>

class ZVGraphicButton;

class ZVTTSPageToolView;
class ZVTTSPageToolViewDelete {
public:
    virtual ~ZVTTSPageToolViewDelete() = default;
    virtual void pageToolViewSelectdPage(ZVTTSPageToolView*, int) {}
};

// The page numbers under the voice and music pickers: at most eleven number buttons, the first and
// last pages always in view and "..." for each run of pages left out, with previous and next.
// It keeps no list: the owner says how many pages there are and pages its own list on a choice.
class ZVTTSPageToolView : public QWidget {
    Q_OBJECT
public:
    explicit ZVTTSPageToolView(QWidget* parent = nullptr);
    ~ZVTTSPageToolView() override;

    void setMDelegate(ZVTTSPageToolViewDelete* d) { delegate_ = d; }
    int totalPage() const { return totalPage_; }
    // Rebuilds the buttons.
    void setTotalPage(int total);
    int currentPage() const { return currentPage_; }
    // Stored only: the buttons follow at the next reloadData or refreshUI.
    void setCurrentPage(int page) { currentPage_ = page; }
    int maxShowPage() const { return maxShowPage_; }
    void setMaxShowPage(int n) { maxShowPage_ = n; }

    void refreshUI();
    void reloadData();

    void pageButtonAction(ZVGraphicButton* button);
    void lastPageButtonAction();
    void nextPageButtonAction();

    // The number buttons in order, and the two arrows.
    std::vector<ZVGraphicButton*> pageButtons() const;
    ZVGraphicButton* lastPageButton() const { return lastPageButton_; }
    ZVGraphicButton* nextPageButton() const { return nextPageButton_; }
    QWidget* pageContentView() const { return pageContentView_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void choose(int page);
    void layoutBar(int n);

    ZVTTSPageToolViewDelete* delegate_ = nullptr;
    ZVGraphicButton* lastPageButton_ = nullptr;
    QWidget* pageContentView_ = nullptr;
    ZVGraphicButton* nextPageButton_ = nullptr;
    int maxShowPage_ = 11;
    int totalPage_ = 24;
    int currentPage_ = 1;
};

class ZVTTSSampleToolView;
class ZVTTSSampleToolViewDelete {
public:
    virtual ~ZVTTSSampleToolViewDelete() = default;
    virtual void sampleToolViewClickedAtIndex(ZVTTSSampleToolView*, int) {}
};

// A row of category titles with a short blue underline below the selected one. It neither
// scrolls nor wraps; the titles are shown as given.
class ZVTTSSampleToolView : public QWidget {
    Q_OBJECT
public:
    explicit ZVTTSSampleToolView(QWidget* parent = nullptr);
    ~ZVTTSSampleToolView() override;

    void setMDelegate(ZVTTSSampleToolViewDelete* d) { delegate_ = d; }
    const QStringList& dataSource() const { return dataSource_; }
    void setDataSource(const QStringList& titles);
    int selectedIndex() const { return selectedIndex_; }
    void setSelectedIndex(int index);
    bool hiddenHighlight() const { return hiddenHighlight_; }
    void setHiddenHighlight(bool hidden);
    void buttonAction(ZVGraphicButton* button);

    std::vector<ZVGraphicButton*> buttons() const;
    QWidget* markView() const { return markView_; }

private:
    ZVTTSSampleToolViewDelete* delegate_ = nullptr;
    QWidget* contentView_ = nullptr;
    QWidget* markView_ = nullptr;
    QStringList dataSource_;
    int selectedIndex_ = 0;
    bool hiddenHighlight_ = false;
};

class QLabel;
class QScrollArea;
class ZVLabel;

// A card of the voice and music pickers (276 × 132): round icon, title, audition and apply
// buttons. Its border shows the item in use and follows the pointer.
class ZVTTSPickerCard : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize kSize{276, 132};
    explicit ZVTTSPickerCard(QWidget* parent = nullptr);

    bool isSelected() const { return isSelected_; }
    // The in-use look: border and the apply button's title and state.
    void setIsSelected(bool selected);
    int viewTag() const { return viewTag_; }
    void setViewTag(int tag) { viewTag_ = tag; }
    ZVLabel* titleLabel() const { return titleLabel_; }
    ZVGraphicButton* auditionButton() const { return auditionButton_; }
    ZVGraphicButton* applyButton() const { return applyButton_; }
    // "<prefix>Card_<n>" and its parts "<prefix>Name_<n>", "<prefix>Listen_<n>", "<prefix>Apply_<n>".
    void setObjectNames(const QString& prefix, int n);
    // The border drawn now.
    int borderWidth() const { return hovered_ || isSelected_ ? 1 : 0; }

protected:
    // The keys of the apply button's two titles and the audition button's start title.
    void setKeys(const QString& apply, const QString& inUse, const QString& auditionStart);
    void setIcon(const QString& imageName);
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QLabel* iconImageView_ = nullptr;
    ZVLabel* titleLabel_ = nullptr;
    ZVGraphicButton* auditionButton_ = nullptr;
    ZVGraphicButton* applyButton_ = nullptr;
    QString applyKey_, inUseKey_, auditionStartKey_;
    bool isSelected_ = false;
    bool hovered_ = false;
    int viewTag_ = 0;
};

// The pickers' grid: a vertical flow of cards (insets 12, 12, 16, 12; 20 between lines; the
// spare width of a line shared between its cards) in the scroll area's document view.
void layoutPickerGrid(const std::vector<QWidget*>& cards, QScrollArea* scrollView, QWidget* collectionView);

// Pages a picker's list: the bar shows page `page` of ⌈count ÷ 9⌉ and `pageItems` gets the page's
// items (none past the end). False, and nothing changed, when the list is empty.
template <typename T>
bool pagePickerList(int page, const std::vector<T>& all, std::vector<T>* pageItems, ZVTTSPageToolView* bar) {
    constexpr int kPageSize = 9;
    const int count = int(all.size());
    if (count == 0) {
        return false;
    }
    bar->setCurrentPage(page);
    bar->setTotalPage((count + kPageSize - 1) / kPageSize);
    pageItems->clear();
    for (int i = std::max(0, (page - 1) * kPageSize); page >= 1 && i < std::min(page * kPageSize, count); ++i) {
        pageItems->push_back(all[size_t(i)]);
    }
    return true;
}

// Shows one card a page item: cards are made as needed (`make(index)`), kept and reused; `fill`
// gives card i its item; the rest hide; then the grid is laid out.
template <typename Card, typename T, typename Make, typename Fill>
void fillPickerCards(std::vector<Card*>& cards, const std::vector<T>& pageItems, QScrollArea* scrollView,
                     QWidget* collectionView, Make make, Fill fill) {
    while (cards.size() < pageItems.size()) {
        cards.push_back(make(int(cards.size())));
    }
    for (size_t i = 0; i < cards.size(); ++i) {
        if (i < pageItems.size()) {
            fill(cards[i], pageItems[i]);
            cards[i]->setViewTag(int(i));
            cards[i]->show();
        } else {
            cards[i]->hide();
        }
    }
    layoutPickerGrid({cards.begin(), cards.end()}, scrollView, collectionView);
}

// The pickers' title strip.
ZVLabel* makePickerTitle(QWidget* parent, const QString& key);
// A scroll area of the pickers, its document view returned through `document`.
QScrollArea* makePickerScrollArea(QWidget* parent, QWidget** document, const QString& documentName);
