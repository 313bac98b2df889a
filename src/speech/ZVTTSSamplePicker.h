#pragma once
#include "kit/ZVModal.h"
#include "speech/ZVTTSPickerBars.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

class QScrollArea;
class ZVGraphicButton;
class ZVLabel;

// The sample texts shipped with the editor ("TTSSampleText.plist"), by category. A sample's
// `isExpand` is its row's height flag; the models are shared between the full list and the list on show.
struct TTSSampleCellModel {
    QString titleString;
    QString contentString;
    bool isExpand = false;
};
using TTSSampleCellPtr = std::shared_ptr<TTSSampleCellModel>;
struct TTSSampleTypeModel {
    QString sampleTextType;
    std::vector<TTSSampleCellPtr> sampleTextArray;
};

class ZVTTSSampleTableCell;
class ZVTTSSampleTableCellDelegate {
public:
    virtual ~ZVTTSSampleTableCellDelegate() = default;
    virtual void sampleTableCellSelectedText(ZVTTSSampleTableCell*, const QString&) {}
    virtual void sampleTableCellExpandStateChanged(ZVTTSSampleTableCell*, bool) {}
};
class ZVTTSSampleViewController;
class ZVTTSSampleViewControllerDelegate {
public:
    virtual ~ZVTTSSampleViewControllerDelegate() = default;
    virtual void sampleViewControllerSelectedText(ZVTTSSampleViewController*, const QString&) {}
};
class ZVTTSSampleWindowController;
class ZVTTSSampleWindowControllerDelegate {
public:
    virtual ~ZVTTSSampleWindowControllerDelegate() = default;
    virtual void sampleWindowControllerSelectedText(ZVTTSSampleWindowController*, const QString&) {}
};

// One sample's card: title, Use, the text (two lines, or whole when expanded) and Expand / Collapse.
class ZVTTSSampleTableCell : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCollapsedRowHeight = 116;
    explicit ZVTTSSampleTableCell(QWidget* parent = nullptr);

    // The height a text takes in the card's text area on a row of `rowWidth`, wrapped, unlimited.
    static double contentHeight(const QString& text, double rowWidth);
    // A row's height for a sample on a table of `tableWidth` (collapsed rows and no sample: 116).
    static int rowHeight(const TTSSampleCellModel* sample, double tableWidth);

    void setMDelegate(ZVTTSSampleTableCellDelegate* d) { delegate_ = d; }
    const QString& titleString() const { return titleString_; }
    void setTitleString(const QString& title);
    const QString& contentString() const { return contentString_; }
    void setContentString(const QString& content);
    bool isExpand() const { return isExpand_; }
    // The expand button's title and images for the state; the content follows at the next layout.
    void setIsExpand(bool expand);
    int viewTag() const { return viewTag_; }
    void setViewTag(int tag) { viewTag_ = tag; }
    // "ttsSampleCell_<n>" and its parts "ttsSampleTitle_<n>", "ttsSampleSelect_<n>",
    // "ttsSampleContent_<n>", "ttsSampleMore_<n>".
    void setObjectNames(int n);

    void selectButtonAction();
    void moreButtonAction();

    // The card's rounded panel, holding the four views below.
    QWidget* backView() const { return backView_; }
    ZVLabel* titleLabel() const { return titleLabel_; }
    ZVGraphicButton* selectButton() const { return selectButton_; }
    ZVLabel* contentLabel() const { return contentLabel_; }
    ZVGraphicButton* moreButton() const { return moreButton_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutCard();

    QWidget* backView_ = nullptr;
    ZVLabel* titleLabel_ = nullptr;
    ZVGraphicButton* selectButton_ = nullptr;
    ZVLabel* contentLabel_ = nullptr;
    ZVGraphicButton* moreButton_ = nullptr;
    ZVTTSSampleTableCellDelegate* delegate_ = nullptr;
    QString titleString_, contentString_;
    bool isExpand_ = false;
    int viewTag_ = 0;
};

// The picker's content: title, the category bar between its arrows and the selected category's
// cards. It reads the samples once, when made.
class ZVTTSSampleViewController : public QWidget,
                                  public ZVTTSSampleToolViewDelete,
                                  public ZVTTSSampleTableCellDelegate {
    Q_OBJECT
public:
    // `path` empty: the shipped samples.
    explicit ZVTTSSampleViewController(QWidget* parent = nullptr, const QString& path = {});
    ~ZVTTSSampleViewController() override;

    // The samples of a property list, in file order; none when it cannot be read.
    static std::vector<TTSSampleTypeModel> loadSamples(const QString& path);
    static QString samplesPath();

    void setMDelegate(ZVTTSSampleViewControllerDelegate* d) { delegate_ = d; }
    int selectedIndex() const { return selectedIndex_; }
    // Shows category `index`; one outside the list is stored and changes nothing else. The
    // category bar is left as it is.
    void setSelectedIndex(int index);
    void leftButtonAction();
    void rightButtonAction();

    const std::vector<TTSSampleTypeModel>& allDataSourceArray() const { return allDataSourceArray_; }
    const QStringList& toolTitleArray() const { return toolTitleArray_; }
    const std::vector<TTSSampleCellPtr>& currentDataArray() const { return currentDataArray_; }
    int heightOfRow(int row) const;
    // Lays the cards out again (heights from the samples' flags).
    void reloadData();
    // The cards of the rows on show, in row order.
    std::vector<ZVTTSSampleTableCell*> visibleCells() const;

    ZVLabel* titleLabel() const { return titleLabel_; }
    ZVGraphicButton* leftButton() const { return leftButton_; }
    ZVTTSSampleToolView* toolView() const { return toolView_; }
    ZVGraphicButton* rightButton() const { return rightButton_; }
    QScrollArea* scrollView() const { return scrollView_; }
    QWidget* tableView() const { return tableView_; }

    void sampleToolViewClickedAtIndex(ZVTTSSampleToolView*, int index) override;
    void sampleTableCellSelectedText(ZVTTSSampleTableCell*, const QString& text) override;
    void sampleTableCellExpandStateChanged(ZVTTSSampleTableCell* cell, bool expand) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void initDataSource(const QString& path);
    void step(int direction);
    int rowHeightAt(int row, int tableWidth) const;

    ZVTTSSampleViewControllerDelegate* delegate_ = nullptr;
    ZVLabel* titleLabel_ = nullptr;
    ZVGraphicButton* leftButton_ = nullptr;
    ZVTTSSampleToolView* toolView_ = nullptr;
    ZVGraphicButton* rightButton_ = nullptr;
    QScrollArea* scrollView_ = nullptr;
    QWidget* tableView_ = nullptr;
    std::vector<ZVTTSSampleTableCell*> cells_;
    std::vector<TTSSampleTypeModel> allDataSourceArray_;
    QStringList toolTitleArray_;
    std::vector<TTSSampleCellPtr> currentDataArray_;
    int selectedIndex_ = 0;
};

// The sample picker's window, kept by the text-to-speech window and run modally: choosing a sample
// reports its text and closes it; the close box closes it without a report.
class ZVTTSSampleWindowController : public ZVModalDialog, public ZVTTSSampleViewControllerDelegate {
    Q_OBJECT
public:
    static constexpr QSize kSize{720, 560};
    explicit ZVTTSSampleWindowController(QWidget* parent = nullptr, const QString& path = {});
    ~ZVTTSSampleWindowController() override;

    void setMDelegate(ZVTTSSampleWindowControllerDelegate* d) { delegate_ = d; }
    ZVTTSSampleViewController* viewController() const { return viewController_; }

    void sampleViewControllerSelectedText(ZVTTSSampleViewController*, const QString& text) override;

private:
    ZVTTSSampleWindowControllerDelegate* delegate_ = nullptr;
    ZVTTSSampleViewController* viewController_ = nullptr;
};
