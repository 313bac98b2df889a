/*
 * Lays out and runs a row of tab buttons of which one is selected. Each button's tag is its index
 * in the type list, and that index is what the selection stores and what the delegate receives.
 * The layout first picks one type size for all titles, then computes the tabs' frames from the
 * title widths at that size, and finally places the buttons inside a content view centred in the
 * bar. It runs again after a rebuild, a resize or a language change, because each of these can
 * alter what fits.
 */
#include "editing/ZVEditSegmentView.h"

#include "editing/ZVEditEnum.h"
#include "kit/ZVButton.h"
#include "kit/ZVRetireView.h"
#include "kit/ZVTextMeasure.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"

#include <QFontMetrics>
#include <QResizeEvent>

#include <algorithm>

namespace {
constexpr double kTabWidth = 95;

QColor grey(int v) {
    return QColor(v, v, v);
}
} // namespace

ZVEditSegmentView::ZVEditSegmentView(QWidget* parent) : QWidget(parent) {
    contentView_ = new QWidget(this);
    contentView_->setAutoFillBackground(true);
    QPalette p = contentView_->palette();
    p.setColor(QPalette::Window, grey(25));
    contentView_->setPalette(p);
    // Zero width until the first layout gives the content its real frame.
    contentView_->setGeometry(0, 0, 0, height());
    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { ChangeLoanguage(); });
}

ZVEditSegmentView::~ZVEditSegmentView() {
    // The registered callback holds a bare pointer to this view, so it has to go before the view
    // does.
    zv::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
}

// Three tabs in a bar of 600 get 95 each; ten get 60. With no tabs or no width yet the full 95 is
// returned, which avoids dividing by zero.
double ZVEditSegmentView::tabWidth(int n, double barWidth) {
    // Tabs narrow down when the bar is too small for all of them: every tab stays reachable.
    return n > 0 && barWidth > 0 ? std::min(kTabWidth, barWidth / n) : kTabWidth;
}

// Three tabs in a bar of 600 make a content 285 wide that starts at 157.5.
QRectF ZVEditSegmentView::contentFrame(int n, const QSizeF& size) {
    const double w = tabWidth(n, size.width()) * n;
    return QRectF((size.width() - w) / 2, 0, w, size.height());
}

// Gaps of 1 between the tabs are taken out of their width, so the row fills the content frame
// exactly. For three tabs of 95, each is (285 - 2) / 3 = 94.33 wide, they start at 0, 95.33 and
// 190.67, and the last ends at 285. The x is relative to the content view, not to the bar.
QRectF ZVEditSegmentView::buttonFrame(int i, int n, const QSizeF& size) {
    if (n <= 0) {
        return {};
    }
    const double t = tabWidth(n, size.width());
    const double w = (t * n - n + 1) / n;
    return QRectF(i * w + i, 0, w, size.height());
}

void ZVEditSegmentView::setTitleTypeArray(const QList<quint64>& types) {
    titleTypeArray_ = types;
    ZVRetireViews(buttons_);
    for (int i = 0; i < titleTypeArray_.size(); ++i) {
        auto* b = new ZVButton(contentView_);
        b->setTitle(ZVEditEnum::stringFromTabItemType(titleTypeArray_[i]));
        // Clicks, the selected look and the language change all match buttons by this index.
        b->setTag(i);
        b->setObjectName(QStringLiteral("tab_") + ZVEditEnum::identifierFromTabItemType(titleTypeArray_[i]));
        b->setFont(ZVTextMeasure::systemFont(kTitlePointSize));
        b->setNormalColor(grey(204));
        b->setHoverColor(grey(204));
        b->setHighlightColor(grey(204));
        b->setSelectedColor(QColor(35, 136, 255));
        b->setBackgroundNormalColor(grey(68));
        b->setBackgroundHoverColor(QColor(15, 127, 255));
        b->setBackgroundHighlightColor(QColor(0, 114, 255));
        b->setBackgroundSelectedColor(grey(25));
        b->setBorderNormalWidth(0);
        b->setBorderHoverWidth(0);
        b->setBorderHighlightWidth(0);
        b->setBorderSelectedWidth(1);
        b->setBorderSelectedColor(QColor(35, 136, 255));
        b->setHasBorder(true); // applies the normal look; only the selected state draws a border
        // The selection is only painted here; a rebuild does not call the delegate.
        b->setButtonState(i == currentTag_ ? ButtonStateSelected : ButtonStateNormal);
        connect(b, &QAbstractButton::clicked, this, [this, b] { clickButton(b); });
        b->show();
        buttons_.append(b);
    }
    layoutContent();
}

void ZVEditSegmentView::clickButton(ZVButton* button) {
    // A click on the tab already selected does nothing, so the delegate hears of changes only.
    if (!button || button->tag() == currentTag_) {
        return;
    }
    currentTag_ = button->tag();
    for (ZVButton* b : buttons_) {
        b->setButtonState(b->tag() == currentTag_ ? ButtonStateSelected : ButtonStateNormal);
    }
    title_ = button->title();
    if (delegate_) {
        // Called last, so the delegate already finds the new tag, title and button looks in place.
        delegate_->editSegmentView(this, currentTag_);
    }
}

QList<QRectF> ZVEditSegmentView::tabFrames(const QList<double>& titleWidths, const QSizeF& size) {
    const int n = int(titleWidths.size());
    QList<QRectF> frames;
    // An empty list also counts as fitting and returns no frames, which keeps the divisions by n
    // below away from zero.
    const bool equalFit = std::all_of(titleWidths.begin(), titleWidths.end(),
                                      [&](double w) { return w + kTitlePadding <= buttonFrame(0, n, size).width(); });
    if (equalFit) {
        for (int i = 0; i < n; ++i) {
            frames.append(buttonFrame(i, n, size));
        }
        return frames;
    }
    // Too narrow for equal tabs: each tab as wide as its title, the room left shared out (or, when
    // there is none, every tab narrowed alike).
    double need = 0;
    for (double w : titleWidths) {
        need += w + kTitlePadding;
    }
    // The room is the bar less the gaps of 1 between tabs. Titles 20 and 100 wide need 28 + 108 =
    // 136. In a bar of 150 the room is 149, so each tab gains 6.5 and they become 34.5 and 114.5.
    // In a bar of 120 the room is 119, so both shrink by 0.875 to 24.5 and 94.5. Either way the
    // last tab ends at the bar's right edge.
    const double room = size.width() - (n - 1);
    const double extra = need <= room ? (room - need) / n : 0;
    const double scale = need <= room ? 1 : room / need;
    double x = 0;
    for (double w : titleWidths) {
        const double tab = (w + kTitlePadding) * scale + extra;
        frames.append(QRectF(x, 0, tab, size.height()));
        x += tab + 1;
    }
    return frames;
}

int ZVEditSegmentView::titlePointSize(const QStringList& titles, const QSizeF& size) {
    // Narrow bars take a smaller type, the same for all tabs, rather than cutting a title: equal
    // tabs where a size down to the smallest lets them hold every title, else tabs fitted to them.
    const int n = int(titles.size());
    const double equalTab = buttonFrame(0, n, size).width();
    // This pass tries every size before the next one starts, so equal tabs at 8 points win over
    // fitted tabs at 12.
    for (int points = kTitlePointSize; points >= kMinTitlePointSize; --points) {
        const QList<double> widths = titleWidths(titles, points);
        if (std::all_of(widths.begin(), widths.end(), [&](double w) { return w + kTitlePadding <= equalTab; })) {
            return points;
        }
    }
    // Stops above the smallest size, which is the answer anyway when nothing larger fits.
    for (int points = kTitlePointSize; points > kMinTitlePointSize; --points) {
        double need = 0;
        for (double w : titleWidths(titles, points)) {
            need += w + kTitlePadding;
        }
        if (need <= size.width() - (n - 1)) {
            return points;
        }
    }
    return kMinTitlePointSize;
}

QList<double> ZVEditSegmentView::titleWidths(const QStringList& titles, int points) {
    const QFontMetricsF m(ZVTextMeasure::systemFont(points));
    QList<double> widths;
    for (const QString& t : titles) {
        // Rounded up, so that the fit tests never count a title as narrower than it is.
        widths.append(std::ceil(m.horizontalAdvance(t)));
    }
    return widths;
}

void ZVEditSegmentView::layoutContent() {
    const int n = int(buttons_.size());
    QStringList titles;
    for (ZVButton* b : buttons_) {
        titles << b->title();
    }
    const int points = n > 0 ? titlePointSize(titles, size()) : kTitlePointSize;
    const QList<QRectF> frames = tabFrames(titleWidths(titles, points), size());
    // Right edge of the last tab, gaps included; it gives the content's width when the tabs are
    // fitted to their titles.
    const double used = frames.isEmpty() ? 0 : frames.last().right();
    // Equal tabs are centred as before; tabs fitted to their titles fill the bar.
    const QRectF content = frames.isEmpty() || frames.first().width() == frames.last().width()
                               ? contentFrame(n, size())
                               : QRectF((width() - used) / 2, 0, used, height());
    // Buttons are children of the content view, so centring this one frame moves them all and
    // their own frames need no offset.
    contentView_->setGeometry(content.toRect());
    const QFont font = ZVTextMeasure::systemFont(points);
    for (int i = 0; i < n; ++i) {
        buttons_[i]->setGeometry(frames[i].toRect());
        buttons_[i]->setFont(font);
    }
}

void ZVEditSegmentView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutContent();
}

void ZVEditSegmentView::ChangeLoanguage() {
    const qint64 selected = currentTag_;
    // Clears the way for clickButton, which ignores a tab that is already current. With tab 2
    // selected, the tag drops to 0 and the pick of 2 below goes through, renewing the stored title
    // in the new language and calling the delegate.
    currentTag_ = 0;
    for (int i = 0; i < buttons_.size() && i < titleTypeArray_.size(); ++i) {
        buttons_[i]->setTitle(ZVEditEnum::stringFromTabItemType(titleTypeArray_[i]));
    }
    for (ZVButton* b : buttons_) {
        if (b->tag() == selected) {
            clickButton(b);
        }
    }
    // The new titles have other widths, so type size and frames are worked out afresh.
    layoutContent();
}
