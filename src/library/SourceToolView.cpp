/*
 * Places category titles as text buttons in wrapped rows and resizes itself to the rows it needs.
 * New titles and new frames both go through rebuild, which reports the last button's frame and any
 * new height to the delegate. Clicks update the highlight before the delegate hears of them.
 */
#include "library/SourceToolView.h"

#include "kit/CustomBtn.h"
#include "kit/ZVRetireView.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"

namespace {
const QColor kBackground(25, 25, 25);
constexpr double kFontSize = 13;
constexpr int kGap = 35; // advance after a title: 4 points of button padding and a 31-point gap
} // namespace

SourceToolView::SourceToolView(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, kBackground);
    setPalette(p);
    widthOf_ = [](const QString& text, double size) {
        return ZVTextMeasure::singleLineSize(text, size, kRowHeight).width();
    };
    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { update(); });
}

void SourceToolView::setDataSource(const QStringList& titles) {
    dataSource_ = titles;
    rebuild();
}

// Wrapping depends on the width, so change it through here: a plain setGeometry moves the strip
// without rebuilding its rows.
void SourceToolView::setFrame(const QRect& frame) {
    setGeometry(frame);
    rebuild();
}

void SourceToolView::rebuild() {
    const int w = width();
    // Titles set before the strip has a width wait here until setFrame supplies one.
    if (dataSource_.isEmpty() || w == 0) {
        return;
    }
    // A click on a category may reload the strip: the clicked button is still in its handler.
    ZVRetireViews(buttons_);
    double x = 0;
    int y = 0;
    QRect last;
    for (int i = 0; i < dataSource_.size(); ++i) {
        const double tw = widthOf_(dataSource_[i], kFontSize);
        // With a width of 300 and titles 50 wide, buttons start at 0, 85 and 170; the fourth would
        // need 255 + 50 + 35 = 340, so it opens the next row.
        if (x + tw + kGap >= w) {
            x = 0;
            y += kRowHeight;
        }
        auto* b = new CustomBtn(this);
        b->setTitle(dataSource_[i]);
        b->setTitleColor(QColor(197, 197, 197));
        b->setBackgroundColor(kBackground);
        b->setTextAlignment(1);
        b->setFont(ZVTextMeasure::systemFont(kFontSize));
        b->setIsHighlighted(i == selectedIndex_);
        b->setTag(i);
        b->setAction([this](CustomBtn* sender) { buttonAction(sender); });
        last = QRect(qRound(x), y, qRound(tw + 4), kRowHeight);
        b->setGeometry(last);
        b->show();
        buttons_.push_back(b);
        x = last.x() + tw + kGap;
    }
    const int needed = y + kRowHeight;
    // The flag limits this to one nested pass, even if the widget does not take the requested
    // height. The delegate gets the last item's frame from that pass first, then the new strip
    // frame.
    if (needed != height() && !rebuilding_) {
        rebuilding_ = true;
        setFrame(QRect(pos(), QSize(w, needed)));
        rebuilding_ = false;
        if (delegate_) {
            delegate_->sourceToolViewRefreshFrame(this, geometry());
        }
        return; // the nested rebuild placed the buttons and reported the last one
    }
    if (delegate_) {
        delegate_->sourceToolViewLastItemFrame(this, last);
    }
}

void SourceToolView::buttonAction(CustomBtn* button) {
    selectedIndex_ = button->tag();
    for (CustomBtn* b : buttons_) {
        b->setIsHighlighted(b->tag() == selectedIndex_);
    }
    // Called last because the delegate may reload the strip and replace the buttons. A click on
    // the selected title is reported too.
    if (delegate_) {
        delegate_->sourceToolView(this, selectedIndex_);
    }
}
