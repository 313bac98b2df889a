/*
 * Puts a grid of style presets beside the settings column and passes style choices on to the tab's
 * delegate. The tab takes its list from the style manager in refill and lends it to the grid by
 * pointer, so both sides use the same indexes. A click goes from the canvas to the grid, which
 * marks the preset, then to the tab, which hands the preset's style out; the tab does not write it
 * into the piece itself. Saving a preset or changing the language resets the manager's list and
 * then refills, in that order, so that the grid shows the new list.
 */
#include "text/ZVSubtitleStyleView.h"

#include "data/ZVLanguageManager.h"
#include "kit/ZVInputWindowController.h"
#include "kit/ZVScroller.h"
#include "kit/ZVTextMeasure.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "text/ZVSubtitleStyleSettingView.h"

#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>

#include <algorithm>

namespace {

// A cell is 105 by 102 points: the thumbnail takes the top 84, the title the bottom 16, and 2 stay
// free between them. With the line spacing of 25, rows repeat every 127 points.
constexpr int kItemWidth = 105, kItemHeight = 102, kThumbHeight = 84, kTitleHeight = 16;
constexpr int kLineSpacing = 25, kSectionRight = 15;

QPushButton* makeButton(QWidget* parent, const char* name) {
    auto* b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral(
        "QPushButton { color: rgb(153,153,153); background: rgb(68,68,68); border: none; border-radius: 2px; "
        "font-size: 14px; }"
        "QPushButton:hover { color: white; background: rgb(15,127,255); }"
        "QPushButton:pressed { color: white; background: rgb(0,114,255); }"));
    return b;
}

} // namespace

// ---- preset grid ------------------------------------------------------------------------------

class ZVSubtitleStylePresetCanvas : public QWidget {
public:
    // Made without a parent because the scroll area takes ownership in setWidget. The canvas holds
    // no data: it asks the grid for cells, hits and painting.
    explicit ZVSubtitleStylePresetCanvas(ZVSubtitleStylePresetView* grid) : QWidget(nullptr), grid_(grid) {
        setObjectName(QStringLiteral("presetCollectionView"));
        // Without tracking, Qt sends moves only while a button is held, and cells would not light
        // up under the pointer.
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        grid_->paintCells(p);
    }
    void mouseMoveEvent(QMouseEvent* event) override { hover(grid_->indexAt(event->position().toPoint())); }
    void leaveEvent(QEvent*) override { hover(-1); }
    // Acts on release, and the release position decides which cell is meant. The gaps between rows
    // and the area after the last cell do nothing.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) {
            return;
        }
        const QPoint pos = event->position().toPoint();
        const int i = grid_->indexAt(pos);
        if (i < 0) {
            return;
        }
        // A click is made with the pointer over the cell, so the cell is hovered whatever moves were seen.
        hover(i);
        // This refers to the grid's live list, which closeButtonDidAction shortens, so it must not
        // be indexed with i after that call.
        const auto& presets = grid_->dataSourceArray();
        // The close mark exists only on a user preset's cell.
        if (presets[i]->canClose && grid_->closeRect(i).contains(pos)) {
            grid_->closeButtonDidAction(i);
        } else {
            grid_->selectItemAt(i);
        }
    }

private:
    // Repaints only when the hovered cell changes, not for every move within it. -1 stands for no
    // cell.
    void hover(int index) {
        if (grid_->hovered_ != index) {
            grid_->hovered_ = index;
            update();
        }
    }
    ZVSubtitleStylePresetView* grid_;
};

ZVSubtitleStylePresetView::ZVSubtitleStylePresetView(QWidget* parent) : QWidget(parent) {
    scrollView_ = new QScrollArea(this);
    scrollView_->setFrameShape(QFrame::NoFrame);
    scrollView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollView_->setVerticalScrollBar(new ZVScroller(Qt::Vertical, scrollView_));
    // The canvas is not stretched by the scroll area; reloadData works out its size from the
    // number of rows.
    scrollView_->setWidgetResizable(false);
    scrollView_->setStyleSheet(QStringLiteral("QScrollArea { background: rgb(25,25,25); }"));
    canvas_ = new ZVSubtitleStylePresetCanvas(this);
    scrollView_->setWidget(canvas_);
    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { reloadData(); });
}

ZVSubtitleStylePresetView::~ZVSubtitleStylePresetView() {
    zv::NotificationCenter::defaultCenter().removeObserver(this);
}

// The grid keeps the pointer, not a copy, so the list must outlive its use here, and deletions
// made in the grid show up in the owner's list. Null switches to the grid's own list. After
// changing the list from outside, call this or reloadData again.
void ZVSubtitleStylePresetView::setDataSourceArray(QList<ZVSubtitleStylePresetModelPtr>* presets) {
    presets_ = presets ? presets : &own_;
    reloadData();
}

const QList<ZVSubtitleStylePresetModelPtr>& ZVSubtitleStylePresetView::dataSourceArray() const {
    return *presets_;
}

// A canvas 225 wide gives (225 - 15) / 105 = 2 columns. The minimum of 1 keeps itemRect from
// dividing by zero on a very narrow canvas.
int ZVSubtitleStylePresetView::columns() const {
    const int usable = canvas_->width() - kSectionRight;
    return std::max(1, usable / kItemWidth);
}

// Covers the thumbnail only; the title lies below it. With 2 columns, index 5 is in column 1 of
// row 2, so its corner is at x 105, y 254.
QRect ZVSubtitleStylePresetView::itemRect(int index) const {
    const int c = columns();
    return QRect(index % c * kItemWidth, index / c * (kItemHeight + kLineSpacing), kItemWidth, kThumbHeight);
}

QRect ZVSubtitleStylePresetView::closeRect(int index) const {
    const QRect r = itemRect(index);
    // QRect::right() is the last column inside the rectangle, hence the + 1. For the first cell
    // the mark starts at 105 - 5 - 11 = 89, so 5 points stay free to its right.
    return QRect(r.right() + 1 - 5 - 11, r.top() + 5, 11, 11);
}

// Tests the full 105 by 102 cell, so a click on the title counts as well. The 25 points between
// rows belong to no cell and give -1.
int ZVSubtitleStylePresetView::indexAt(QPoint canvasPoint) const {
    for (int i = 0; i < presets_->size(); ++i) {
        const QRect r = itemRect(i);
        if (QRect(r.topLeft(), QSize(kItemWidth, kItemHeight)).contains(canvasPoint)) {
            return i;
        }
    }
    return -1;
}

void ZVSubtitleStylePresetView::reloadData() {
    // Rounds up to whole rows: 5 presets in 2 columns make (5 + 1) / 2 = 3 rows, 3 * 127 - 25 =
    // 356 points high. An empty list gives 0 rows, and the max stops the height from becoming -25.
    const int rows = (int(presets_->size()) + columns() - 1) / columns();
    canvas_->resize(scrollView_->viewport()->width(), std::max(0, rows * (kItemHeight + kLineSpacing) - kLineSpacing));
    // The list may have shrunk since the last move, so a hover index past its end is dropped.
    if (hovered_ >= presets_->size()) {
        hovered_ = -1;
    }
    canvas_->update();
}

void ZVSubtitleStylePresetView::resizeEvent(QResizeEvent*) {
    scrollView_->setGeometry(rect());
    reloadData();
}

// Leaves exactly one preset marked. The mark is stored in the preset objects, not in the grid, so
// it goes wherever those objects are shared.
void ZVSubtitleStylePresetView::selectItemAt(int index) {
    if (index < 0 || index >= presets_->size()) {
        return;
    }
    for (int k = 0; k < presets_->size(); ++k) {
        (*presets_)[k]->isSelected = k == index;
    }
    reloadData();
    // The delegate is told last: by then the marks are consistent, and nothing after the call
    // depends on the list, which the delegate may replace.
    if (delegate_) {
        delegate_->stylePresetView(this, index);
    }
}

void ZVSubtitleStylePresetView::closeButtonDidAction(int index) {
    if (index < 0 || index >= presets_->size()) {
        return;
    }
    // Taking the preset out shortens the list the tab lent as well. The local pointer keeps hold
    // of it for the manager call at the end, which is given the bare pointer.
    const ZVSubtitleStylePresetModelPtr removed = presets_->takeAt(index);
    // The list shown may change in the deletion: a flag left on a deleted preset selects nothing.
    removed->isSelected = false;
    reloadData();
    ZVSubtitleStyleManager::sharedManager().removePresetModel(removed.get());
}

// Returns a scaled picture for the preset, read from disk once per path. The result is null when
// there is no path or the file cannot be used, and paintCells then leaves the plain tile.
QImage ZVSubtitleStylePresetView::picture(const ZVSubtitleStylePresetModel& preset) {
    // The preset's own picture, or the caption rendered when the list was loaded.
    QString path = preset.imagePath;
    if (path.isEmpty() && preset.styleModel && preset.styleModel->style) {
        path = preset.styleModel->style->filePath();
    }
    if (path.isEmpty()) {
        return {};
    }
    // A null picture counts as a hit too, so a broken or oversized file is not opened again on
    // each repaint.
    const auto hit = pictures_.constFind(path);
    if (hit != pictures_.constEnd()) {
        return *hit;
    }
    QImageReader reader(path);
    const QSize size = reader.size();
    QImage image;
    // The size is read ahead of the pixels so that a huge image is never decoded; 8192 by 8192 is
    // just allowed. The product is computed in 64 bits because two large int sides could overflow.
    if (size.isValid() && qint64(size.width()) * size.height() <= 64 * 1024 * 1024) {
        // Fitted into 210 by 168, twice the thumbnail, to stay sharp on dense screens. A 1920 by
        // 1080 picture becomes 210 by 118.
        image = reader.read().scaled(QSize(2 * kItemWidth, 2 * kThumbHeight), Qt::KeepAspectRatio,
                                     Qt::SmoothTransformation);
    }
    pictures_.insert(path, image);
    return image;
}

void ZVSubtitleStylePresetView::paintCells(QPainter& p) {
    p.fillRect(canvas_->rect(), QColor(25, 25, 25));
    p.setRenderHint(QPainter::Antialiasing);
    const QColor blue(22, 126, 255);
    for (int i = 0; i < presets_->size(); ++i) {
        const ZVSubtitleStylePresetModel& preset = *(*presets_)[i];
        const QRect r = itemRect(i);
        QPainterPath rounded;
        rounded.addRoundedRect(QRectF(r), 4, 4);
        p.fillPath(rounded, QColor(67, 54, 81));
        const QImage image = picture(preset);
        if (!image.isNull()) {
            // The rounded clip is meant for the picture alone; restoring drops it, or it would cut
            // off the title drawn below the thumbnail.
            p.save();
            p.setClipPath(rounded);
            // Brings the double-size picture back to cell points and centres it: 210 by 118 is
            // drawn as 105 by 59.
            const QSize fitted = image.size().scaled(r.size(), Qt::KeepAspectRatio);
            p.drawImage(QRect(r.center() - QPoint(fitted.width() / 2, fitted.height() / 2), fitted), image);
            p.restore();
        }
        const bool hovered = i == hovered_;
        if (preset.isSelected || hovered) {
            p.setPen(QPen(blue, 2));
            p.setBrush(Qt::NoBrush);
            // A 2-point pen straddles its path, so the outline is moved in by 1 to stay within the
            // thumbnail.
            p.drawRoundedRect(QRectF(r).adjusted(1, 1, -1, -1), 4, 4);
        }
        // The mark is drawn on the hovered cell alone, in the same rectangle the canvas tests for
        // clicks, so the two cannot drift apart.
        if (preset.canClose && hovered) {
            const QRectF c = closeRect(i);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, 150));
            p.drawEllipse(c);
            p.setPen(QPen(Qt::white, 1.2));
            p.drawLine(c.topLeft() + QPointF(3, 3), c.bottomRight() - QPointF(3, 3));
            p.drawLine(c.topRight() + QPointF(-3, 3), c.bottomLeft() + QPointF(3, -3));
        }
        p.setPen(QColor(185, 185, 185));
        p.setFont(ZVTextMeasure::systemFont(12));
        // The title starts 86 points below the cell's top and is 100 wide, which keeps 5 points
        // between it and its neighbour; longer text ends in an ellipsis.
        const QRect title(r.left(), r.top() + kItemHeight - kTitleHeight, kItemWidth - 5, kTitleHeight);
        p.drawText(title, Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(preset.titleString, Qt::ElideRight, title.width()));
    }
}

// ---- the tab ----------------------------------------------------------------------------------

ZVSubtitleStyleView::ZVSubtitleStyleView(QWidget* parent) : QWidget(parent) {
    presetView_ = new ZVSubtitleStylePresetView(this);
    presetView_->setObjectName(QStringLiteral("presetView"));
    presetView_->setMDelegate(this);
    // The settings column scrolls where the tab is shorter than its rows (a small screen).
    settingScrollView_ = new QScrollArea(this);
    settingScrollView_->setObjectName(QStringLiteral("settingScrollView"));
    settingScrollView_->setFrameShape(QFrame::NoFrame);
    settingScrollView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    settingScrollView_->setVerticalScrollBar(new ZVScroller(Qt::Vertical, settingScrollView_));
    settingScrollView_->setWidgetResizable(false);
    settingScrollView_->setStyleSheet(QStringLiteral("QScrollArea { background: rgb(25,25,25); }"));
    // Created without a parent, since setWidget on the next lines hands it to the scroll area.
    settingView_ = new ZVSubtitleStyleSettingView;
    settingView_->setObjectName(QStringLiteral("settingView"));
    settingScrollView_->setWidget(settingView_);
    saveButton_ = makeButton(this, "saveButton");
    applyAllButton_ = makeButton(this, "applyAllButton");
    connect(saveButton_, &QPushButton::clicked, this, [this] { saveButtonAction(); });
    connect(applyAllButton_, &QPushButton::clicked, this, [this] { applyAllButtonAction(); });
    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { ChangeLoanguage(); });
    // The texts are set directly instead of through ChangeLoanguage, which would also reset the
    // manager's preset list.
    saveButton_->setText(localizedString(QStringLiteral("SavePreinstall.Btn")));
    applyAllButton_->setText(localizedString(QStringLiteral("UseToAllSubtitle")));
    refill();
}

ZVSubtitleStyleView::~ZVSubtitleStyleView() {
    zv::NotificationCenter::defaultCenter().removeObserver(this);
}

void ZVSubtitleStyleView::refill() {
    // A list of the tab's own, which the grid shares: an index the grid reports names the same preset
    // here even after the grid deleted one.
    dataSourceArray_ = ZVSubtitleStyleManager::sharedManager().defaultStyleArray();
    // Also needed when the address is the same as before: this call is what makes the grid recount
    // its rows and repaint.
    presetView_->setDataSourceArray(&dataSourceArray_);
}

// The piece is shared with the settings column, so edits made there are what saving and applying
// to all will see. Null is allowed: the two buttons then have no style to pass on.
void ZVSubtitleStyleView::setTextModel(const std::shared_ptr<ZVSubtitleTextModel>& model) {
    textModel_ = model;
    settingView_->setTextModel(model);
    refill();
}

void ZVSubtitleStyleView::stylePresetView(ZVSubtitleStylePresetView*, qint64 index) {
    if (index < 0 || index >= dataSourceArray_.size()) {
        return;
    }
    const ZVSubtitleStylePresetModelPtr& preset = dataSourceArray_[index];
    // A preset without a style is still marked in the grid but is not passed on.
    if (preset->styleModel && preset->styleModel->style && delegate_) {
        delegate_->subtitleStyleView(this, preset->styleModel->style);
    }
}

void ZVSubtitleStyleView::saveAsPresetNamed(const QString& name) {
    if (textModel_) {
        ZVSubtitleStylePresetModel preset;
        preset.titleString = name;
        preset.styleModel = std::make_shared<ZVSubtitleStyleModel>();
        // A copy, so later edits of the caption do not change the saved preset. The cast is
        // unchecked and relies on copy() returning the same model type it was called on.
        preset.styleModel->style = std::static_pointer_cast<ZVSubtitleTextModel>(textModel_->copy());
        ZVSubtitleStyleManager::sharedManager().saveAsPreset(preset);
    }
    // Runs even when there was no piece to save. The reset has to come before refill, which takes
    // whatever list the manager holds.
    ZVSubtitleStyleManager::sharedManager().resetDefaultStyleArray();
    refill();
}

void ZVSubtitleStyleView::saveButtonAction() {
    // If a name source has been set, it stands in for the input window; when it returns false,
    // nothing is saved.
    if (nameAsker_) {
        QString name;
        if (nameAsker_(&name)) {
            saveAsPresetNamed(name);
        }
        return;
    }
    // The tab could be deleted before the name arrives. QPointer then turns null, and the callback
    // does nothing instead of using a dead object.
    QPointer<ZVSubtitleStyleView> self(this);
    ZVInputWindowController::runModalForWindowWithTitle(
        localizedString(QStringLiteral("SavePreinstall.title")),
        localizedString(QStringLiteral("SavePreinstall.message")),
        localizedString(QStringLiteral("SavePreinstall.defaultInput")),
        [self](const QString& name) {
            if (self) {
                self->saveAsPresetNamed(name);
            }
        },
        window());
}

// Only hands the current piece to the delegate; going through the other captions is the delegate's
// work.
void ZVSubtitleStyleView::applyAllButtonAction() {
    if (textModel_ && delegate_) {
        delegate_->subtitleStyleViewApplyAll(this, textModel_);
    }
}

// Covers the tab's two buttons and the preset list. The settings column listens for the same
// notification and updates its own titles.
void ZVSubtitleStyleView::ChangeLoanguage() {
    saveButton_->setText(localizedString(QStringLiteral("SavePreinstall.Btn")));
    applyAllButton_->setText(localizedString(QStringLiteral("UseToAllSubtitle")));
    ZVSubtitleStyleManager::sharedManager().resetDefaultStyleArray();
    refill();
}

void ZVSubtitleStyleView::resizeEvent(QResizeEvent*) {
    const int h = height();
    // The settings column keeps its 300 points; in a narrow panel the gap and then the grid give way.
    const int settingsX = std::max(30 + 85, std::min(30 + 243 + 70, width() - 300 - 10));
    // At a width of 700 the settings start at 343 and the grid gets its full 235, room for two
    // columns. At 500 they start at 190 and the grid has 150; at 400 they stop at 115 and it has
    // 75.
    const int gridWidth = std::min(2 * 105 + 15 + 10, settingsX - 30 - 10);
    // The 65 points kept at the bottom hold the buttons: 35 high, 20 below them and 10 above.
    presetView_->setGeometry(30, 10, gridWidth, std::max(0, h - 10 - 65));
    const int columnHeight = std::max(0, h - 10 - 65);
    // Up to 10 points beyond the 300-point column, if the tab is wide enough, leave some room for
    // the scroll bar.
    settingScrollView_->setGeometry(settingsX, 10, std::min(310, std::max(300, width() - settingsX)), columnHeight);
    // Never lower than the column's minimum height of 320, so a shorter tab scrolls instead of
    // squeezing the rows: a 300-point tab shows 225 of them.
    settingView_->resize(300, std::max(settingView_->minimumHeight(), columnHeight));
    saveButton_->setGeometry(40, h - 20 - 35, 130, 35);
    applyAllButton_->setGeometry(width() - 20 - 135, h - 20 - 35, 135, 35);
}
