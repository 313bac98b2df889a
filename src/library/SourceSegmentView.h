#pragma once

#include <QStringList>
#include <QWidget>

#include <vector>

class SourceSegmentView;
class ZVButton;

class SourceSegmentViewDelegate {
public:
    virtual ~SourceSegmentViewDelegate() = default;
    virtual void sourceSegmentView(SourceSegmentView* view, qint64 clickedAtIndex) {}
};

// The segment bar: two to four equally wide buttons side by side, one selected.
class SourceSegmentView : public QWidget {
    Q_OBJECT
public:
    explicit SourceSegmentView(QWidget* parent = nullptr);

    const QStringList& titleArray() const { return titleArray_; }
    void setTitleArray(const QStringList& titles);
    const std::vector<ZVButton*>& buttons() const { return buttons_; }
    qint64 selectedIndex() const { return selectedIndex_; }
    // Takes effect at the next rebuild.
    void setSelectedIndex(qint64 index) { selectedIndex_ = index; }
    SourceSegmentViewDelegate* delegate() const { return delegate_; }
    void setDelegate(SourceSegmentViewDelegate* delegate) { delegate_ = delegate; }
    void clickButton(ZVButton* button);

    int tagBase() const { return tagBase_; }
    // Each button's width for n titles: (95n - n + 1) / n in whole numbers, 94 for two to four.
    static int buttonWidth(int n);
    // The width the buttons take with their 1-point gaps.
    int contentWidth() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void layoutButtons();

    QStringList titleArray_;
    std::vector<ZVButton*> buttons_;
    SourceSegmentViewDelegate* delegate_ = nullptr;
    qint64 selectedIndex_ = 0;
    int tagBase_ = 100;
    int currentTag_ = 100;
    int buttonWidth_ = 0;
};
