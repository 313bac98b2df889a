#include "timelineviews/ZVBottomMainView.h"

#include "data/ZVProjectManager.h"
#include "timeline/ZVTrackContent.h"
#include "timelineviews/ZVTrackMainView.h"

#include <QVBoxLayout>

ZVBottomMainView::ZVBottomMainView(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(31, 31, 31));
    setPalette(pal);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    toolView_ = new QWidget(this);
    toolView_->setFixedHeight(44);
    trackMainView_ = new ZVTrackMainView(this);
    layout->addWidget(toolView_);
    layout->addWidget(trackMainView_, 1);
}

ZVBottomMainView::~ZVBottomMainView() = default;

void ZVBottomMainView::refreshBottomView() {
    ZVProjectManager& pm = ZVProjectManager::sharedManager();
    const auto& rows = pm.categoryArray();
    trackMainView_->refreshUIWithCategoryArray(QList<ZVTrackCategoryModel>(rows.begin(), rows.end()),
                                              pm.materialArrayDic());
}

bool ZVBottomMainView::saveDocToDraft() {
    return trackMainView_->saveDocToDraft();
}

bool ZVBottomMainView::saveProjectAndConver() {
    return trackMainView_->contentView()->saveProjectAndConver();
}

void ZVBottomMainView::closePopupWindows() {
    trackMainView_->contentView()->closeArchiveWC();
}
