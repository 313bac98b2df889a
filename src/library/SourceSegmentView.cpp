/*
 * Builds a row of tagged buttons from a title list and reports a changed choice to the delegate.
 * Setting titles fixes the tag base and button width and then rebuilds the row; a click turns the
 * tag back into an index.
 */
#include "library/SourceSegmentView.h"

#include "kit/ZVButton.h"
#include "kit/ZVModal.h"
#include "kit/ZVRetireView.h"
#include "kit/ZVTextMeasure.h"

SourceSegmentView::SourceSegmentView(QWidget* parent) : QWidget(parent) {}

int SourceSegmentView::buttonWidth(int n) {
    // Three titles give (285 - 3 + 1) / 3 = 94, and contentWidth is then 3 * 94 + 2 = 284. A
    // single title gets 95, and zero is kept out of the division.
    return n > 0 ? (95 * n - n + 1) / n : 0;
}

int SourceSegmentView::contentWidth() const {
    const int n = static_cast<int>(buttons_.size());
    return n > 0 ? n * buttonWidth_ + (n - 1) : 0;
}

void SourceSegmentView::setTitleArray(const QStringList& titles) {
    titleArray_ = titles;
    // Two titles get tags 103 and 104, three get 100 to 102. Subtract tagBase_ to get an index.
    tagBase_ = titles.size() == 2 ? 103 : 100;
    buttonWidth_ = buttonWidth(static_cast<int>(titles.size()));
    rebuild();
}

void SourceSegmentView::rebuild() {
    currentTag_ = tagBase_;
    ZVRetireViews(buttons_);
    for (int i = 0; i < titleArray_.size(); ++i) {
        static const ZVModal::ButtonLook kLook{QColor(204, 204, 204), QColor(68, 68, 68), QColor(15, 127, 255),
                                               QColor(0, 114, 255), QColor(38, 135, 255), 0};
        ZVButton* b = ZVModal::makeButton(this, titleArray_[i], kLook, 12);
        b->setTag(tagBase_ + i);
        b->setSelectedColor(Qt::white);
        b->setButtonState(i == selectedIndex_ ? ButtonStateSelected : ButtonStateNormal);
        connect(b, &QAbstractButton::clicked, this, [this, b] { clickButton(b); });
        b->show();
        buttons_.push_back(b);
    }
    currentTag_ = tagBase_ + static_cast<int>(selectedIndex_);
    layoutButtons();
}

void SourceSegmentView::layoutButtons() {
    for (size_t i = 0; i < buttons_.size(); ++i) {
        buttons_[i]->setGeometry(static_cast<int>(i) * (buttonWidth_ + 1), 0, buttonWidth_, height());
    }
}

void SourceSegmentView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutButtons();
}

void SourceSegmentView::clickButton(ZVButton* button) {
    // Compares with the button last shown as selected, so a second click on it sends nothing.
    if (button->tag() == currentTag_) {
        return;
    }
    selectedIndex_ = button->tag() - tagBase_;
    currentTag_ = button->tag();
    for (ZVButton* b : buttons_) {
        b->setButtonState(b->tag() == currentTag_ ? ButtonStateSelected : ButtonStateNormal);
    }
    // The delegate is told last, when selectedIndex and the button states already agree.
    if (delegate_) {
        delegate_->sourceSegmentView(this, selectedIndex_);
    }
}
