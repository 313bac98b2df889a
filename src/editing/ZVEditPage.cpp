/*
 * Shared parts for the clip editor's pages: a dark scroll view, the controls of a value row in one
 * common look, a table of page factories, and the redraw of the preview. A tab type is first
 * turned into a page key, and that key finds the factory which builds the page. Sliders and fields
 * get a delegate and an object name, so the page that owns them hears of each edit.
 */
#include "editing/ZVEditPage.h"

#include "data/VEVirualVideo.h"
#include "engine/include/rdve.h"
#include "kit/RDTextField.h"
#include "kit/VideoSlider.h"
#include "kit/ZVButton.h"
#include "kit/ZVLabel.h"
#include "kit/ZVScroller.h"
#include "kit/ZVTextMeasure.h"
#include "platform/Dispatch.h"

#include <QHash>
#include <QScrollArea>

QScrollArea* ZVEditPage::makeScrollView(QWidget** content) {
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(25, 25, 25));
    setPalette(pal);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBar(new ZVScroller(Qt::Vertical));
    scroll->setPalette(pal);
    *content = new QWidget;
    (*content)->setAutoFillBackground(true);
    (*content)->setPalette(pal);
    // The scroll view now owns the content but does not resize it, so the page must size the
    // content itself whenever its rows or width change.
    scroll->setWidget(*content);
    return scroll;
}

namespace ZVEditPageControls {

ZVLabel* title(QWidget* parent, const QString& key) {
    auto* l = new ZVLabel(parent);
    l->setLocalizedKey(key);
    l->setTextColor(QColor(204, 204, 204));
    l->setFont(ZVTextMeasure::systemFont(13));
    l->setMaximumNumberOfLines(1);
    return l;
}

VideoSlider* slider(QWidget* parent, double minimum, double maximum, const QString& name,
                    ProgressSliderDelegate* delegate) {
    auto* s = new VideoSlider(parent, true);
    s->setObjectName(name);
    s->setMinValue(minimum);
    s->setMaxValue(maximum);
    s->setPDelegate(delegate);
    s->setHighlighted(true);
    return s;
}

RDTextField* field(QWidget* parent, const QString& name, RDTextFieldDelegate* delegate) {
    auto* f = new RDTextField(parent);
    f->setObjectName(name);
    f->setEditable(true);
    f->setTextColor(Qt::white);
    f->setAlignment(ZVTextFieldBase::AlignCenter);
    f->setLayerBorder(1, QColor(153, 153, 153));
    f->setDrawsBackground(true);
    f->setBackgroundColor(QColor(40, 40, 40));
    f->customizeCursorColor(Qt::white);
    f->setMouseDelegate(delegate);
    return f;
}

ZVButton* resetButton(QWidget* parent, const QString& name) {
    auto* b = new ZVButton(parent);
    b->setObjectName(name);
    b->setTitle(QStringLiteral("\u21BA"));
    b->setFont(ZVTextMeasure::systemFont(15));
    b->setNormalColor(QColor(204, 204, 204));
    b->setHoverColor(Qt::white);
    b->setHighlightColor(QColor(35, 136, 255));
    b->setBackgroundNormalColor(QColor(45, 45, 45));
    b->setBackgroundHoverColor(QColor(68, 68, 68));
    b->setBackgroundHighlightColor(QColor(30, 30, 30));
    b->setCornerNormalRadius(2);
    b->setCornerHoverRadius(2);
    b->setCornerHighlightRadius(2);
    b->setHasBorder(false);
    // Hidden until the page finds that the row's value differs from its neutral one.
    b->hide();
    return b;
}

} // namespace ZVEditPageControls

namespace ZVEditPageRegistry {
namespace {
QHash<quint64, Factory>& factories() {
    // Built at the first call, so pages may register during static initialisation in whatever
    // order their modules start.
    static QHash<quint64, Factory> table;
    return table;
}
} // namespace

// Tab 1 gives 0 and tab 4 gives 3; from 6 up a tab is its own key, so kTextPage (100) passes
// through unchanged.
quint64 pageKeyForTab(quint64 tabType) {
    if (tabType <= 2) {
        return 0;
    }
    if (tabType <= 5) {
        return 3;
    }
    return tabType;
}

void registerPage(quint64 pageKey, Factory factory) {
    // A second registration under the same key replaces the first.
    factories().insert(pageKey, std::move(factory));
}

Factory factory(quint64 pageKey) {
    // An unknown key yields an empty function; test it before calling, since calling an empty one
    // throws.
    return factories().value(pageKey);
}

void refreshPreviewNow() {
    if (RDVE_HANDLE h = VEMediaManager::shareVirualVideo().hVirualVideo()) {
        rdVEPreviewRefresh(h);
    }
}

void refreshPreviewSoon(QObject* guard) {
    // The engine handle is looked up when the delay ends, not captured here.
    zv::Dispatch::after(100, guard, [] { refreshPreviewNow(); });
}

} // namespace ZVEditPageRegistry
