/*
 * Builds a row of equally wide buttons and moves the selection between them. init() derives the
 * width from an interval and initText() takes it as given; both end in initView(), which tags each
 * button with its position. Layout, selection and clicks work from that tag. A click passes
 * through clickButton() to setCurrentIndex() and then to the delegate, while setting the index
 * from code reports nothing.
 */
#include "kit/SetUpSegmentView.h"

#include "kit/ZVButton.h"
#include "kit/ZVTextMeasure.h"

#include <algorithm>
#include <cmath>

SetUpSegmentView::SetUpSegmentView(QWidget* parent) : QWidget(parent) {
    setCurrentIndex(0);
}

float SetUpSegmentView::widthForInterval(long titleCount, float interval) {
    if (titleCount <= 0) {
        return 0;
    }
    // The inner division drops the fraction: 5 titles with an interval of 10 give 680 / 5 - 2 - 1
    // = 133.
    return (700.0f - 2 * interval) / static_cast<float>(titleCount) - static_cast<float>(titleCount / 2) - 1;
}

void SetUpSegmentView::init(const QStringList& titles, float interval) {
    // Stored before initView(), because layoutButtons() takes the left margin from it.
    widthInterval_ = interval;
    titles_ = titles;
    initView(titles, widthForInterval(titles.size(), interval));
}

void SetUpSegmentView::initText(const QStringList& titles, float width) {
    titles_ = titles;
    initView(titles, width);
}

void SetUpSegmentView::initView(const QStringList& titles, double width) {
    for (ZVButton* old : findChildren<ZVButton*>(Qt::FindDirectChildrenOnly)) {
        // Deletion waits for the event loop, so a rebuild started from a button's own click does
        // not destroy it mid-signal; hide() takes it off the screen at once.
        old->deleteLater();
        old->hide();
    }
    // A rebuild starts afresh, so the selection counts only the buttons on screen.
    buttons_.clear();
    buttonWidth_ = width;
    for (qsizetype i = 0; i < titles.size(); ++i) {
        auto* button = new ZVButton(this);
        button->setFont(ZVTextMeasure::systemFont(13));
        button->setHasBorder(true);
        button->setAlignment(2);
        QColor dim(0xFFFFFF);
        dim.setAlphaF(0.5);
        button->setNormalColor(dim);
        button->setSelectedColor(Qt::white);
        button->setBackgroundNormalColor(QColor(0x191919));
        button->setBackgroundHoverColor(QColor(0x2388FF));
        button->setBackgroundSelectedColor(QColor(Qt::black));
        button->setBorderNormalWidth(1);
        button->setBorderNormalColor(QColor(Qt::black));
        button->setBorderHoverWidth(1);
        button->setBorderHoverColor(QColor(0x2388FF));
        button->setBorderHighlightColor(QColor(0x2388FF));
        button->setBorderSelectedWidth(1);
        button->setBorderSelectedColor(QColor(0x2388FF));
        button->setTitle(titles[i]);
        button->setTag(static_cast<int>(i));
        button->setCanSelected(true); // shows the colours just set
        if (i == 0) {
            button->setButtonState(ButtonStateSelected);
        }
        connect(button, &QAbstractButton::clicked, this, [this, button] { clickButton(button); });
        button->show();
        buttons_.append(button);
    }
    layoutButtons();
}

void SetUpSegmentView::layoutButtons() {
    const double margin = std::trunc(widthInterval_);
    for (ZVButton* button : buttons_) {
        const int i = button->tag();
        // The added i leaves one pixel between neighbours: with width 133 and margin 10, button 2
        // starts at 266 + 10 + 2 = 278.
        const double x = buttonWidth_ * i + margin + i;
        button->setGeometry(QRectF(x, 0, buttonWidth_, height()).toRect());
    }
}

void SetUpSegmentView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutButtons();
}

void SetUpSegmentView::setCurrentIndex(long index) {
    // With 3 buttons, 7 becomes 2 and -1 becomes 0. An empty row skips this, since clamp needs an
    // upper bound no lower than 0, and stores the index as given.
    if (!buttons_.isEmpty()) {
        index = std::clamp<long>(index, 0, buttons_.size() - 1);
    }
    currentIndex_ = index;
    for (ZVButton* button : buttons_) {
        button->setButtonState(button->tag() == index ? ButtonStateSelected : ButtonStateNormal);
    }
}

void SetUpSegmentView::clickButton(ZVButton* button) {
    // Pressing the selected button again changes nothing and is not reported.
    if (!button || button->tag() == currentIndex_) {
        return;
    }
    const long tag = button->tag();
    setCurrentIndex(tag);
    if (delegate_) {
        delegate_->clickBtn(tag);
    }
}
