#pragma once

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class ZVButton;

class SetUpSegmentButtonDelegete {
public:
    virtual ~SetUpSegmentButtonDelegete() = default;
    virtual void clickBtn(long index) {}
};

// A row of equal buttons, one per title, exactly one of them selected; a click on another selects it and
// reports its position.
class SetUpSegmentView : public QWidget {
    Q_OBJECT
public:
    explicit SetUpSegmentView(QWidget* parent = nullptr);

    // The button width for n titles in the 700-point row with margin m: (700 − 2m) / n − ⌊n / 2⌋ − 1.
    static float widthForInterval(long titleCount, float interval);

    void init(const QStringList& titles, float interval);
    void initText(const QStringList& titles, float width);
    // Builds one button per title; the buttons of an earlier build are removed and forgotten.
    void initView(const QStringList& titles, double width);

    long currentIndex() const { return currentIndex_; }
    void setCurrentIndex(long index);
    void clickButton(ZVButton* button);

    const QList<ZVButton*>& buttons() const { return buttons_; }
    SetUpSegmentButtonDelegete* setUpsegmentButtonDelegate() const { return delegate_; }
    void setSetUpsegmentButtonDelegate(SetUpSegmentButtonDelegete* d) { delegate_ = d; }
    QWidget* contentView() const { return contentView_; }
    void setContentView(QWidget* v) { contentView_ = v; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutButtons();

    long currentIndex_ = 0;
    QList<ZVButton*> buttons_;
    SetUpSegmentButtonDelegete* delegate_ = nullptr;
    QPointer<QWidget> contentView_;
    QStringList titles_;
    float widthInterval_ = 0;
    double buttonWidth_ = 0;
};
