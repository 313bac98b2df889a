/*
 * Shows one library item as a tile with a thumbnail, a name, a download badge and add buttons that
 * appear on hover. Giving the tile a model resets its look and decides whether the item counts as
 * present. A left click fetches a missing item; a present one is added through a notification
 * posted by a button, or dragged out as JSON. Tiles are reused, so late results are matched
 * against the item, and for pictures against a fill counter too, before they touch the widget.
 * Unpacking and picture decoding run on workers and hand their results back to the main thread.
 */
#include "library/SourceMaterialItem.h"

#include "data/UnpackUtil.h"
#include "data/VEMediaHelper.h"
#include "data/ZVDownload.h"
#include "data/ZVFileManager.h"
#include "data/ZVLanguageManager.h"
#include "data/ZVTrackCategoryModel.h"
#include "kit/UndraggedImageView.h"
#include "kit/YZButton.h"
#include "kit/ZVHintView.h"
#include "kit/ZVKitImages.h"
#include "kit/ZVLabel.h"
#include "library/LocalMaterialsManager.h"
#include "library/LocalThumbnailCache.h"
#include "library/NetManager.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"

#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QNetworkRequest>
#include <QPainter>
#include <QPointer>
#include <QUrl>

namespace {

constexpr int kThumbHeight = 60;
// How far a pressed pointer must travel along either axis before a drag starts: a move of 9 by 9
// does nothing yet, while 10 by 0 drags.
constexpr int kDragThreshold = 10;
constexpr int kThumbTimeoutMs = 15000;
// Far above any tile picture.
constexpr qint64 kThumbMaxBytes = 8LL * 1024 * 1024;
const QColor kFrameColour(0x28, 0x87, 0xFF);
const QColor kThumbBackground(0x19, 0x19, 0x19);
const QColor kNameColour(0xB9, 0xB9, 0xB9);
// Characters a query keeps unescaped, as the catalogue's addresses are written.
const QByteArray kQueryKeeps = "!$&'()*+,;=:@/?-._~%";

// The percent sign is among the kept characters, so an address that already holds %20 is not
// escaped twice. A plain space becomes %20, and letters outside ASCII become their UTF-8 escapes.
QString percentEncodedAddress(const QString& address) {
    return QString::fromUtf8(QUrl::toPercentEncoding(address, kQueryKeeps));
}

// Small pictures drawn here so the tile needs no image files.
QPixmap drawnIcon(int size, const std::function<void(QPainter&, int)>& draw) {
    QPixmap pixmap(size, size);
    // A new QPixmap holds undefined pixels, so it must be cleared before antialiased edges are
    // blended onto it.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p, size);
    return pixmap;
}

// A supplied picture wins and keeps its own size; the size argument applies only to the drawn
// fallback. Callers that lay out the result must therefore ask the pixmap for its size.
QPixmap namedOrDrawn(const QString& name, int size, const std::function<void(QPainter&, int)>& draw) {
    const QPixmap named = ZVKitImages::named(name);
    return named.isNull() ? drawnIcon(size, draw) : named;
}

QPixmap addIcon() {
    return namedOrDrawn(QStringLiteral("ico_add"), 18, [](QPainter& p, int s) {
        p.setPen(Qt::NoPen);
        p.setBrush(kFrameColour);
        p.drawEllipse(0, 0, s, s);
        p.setPen(QPen(Qt::white, 2));
        p.drawLine(QPointF(s / 2.0, 4), QPointF(s / 2.0, s - 4));
        p.drawLine(QPointF(4, s / 2.0), QPointF(s - 4, s / 2.0));
    });
}

QPixmap pipIcon() {
    return namedOrDrawn(QStringLiteral("ico_pip"), 18, [](QPainter& p, int s) {
        p.setPen(Qt::NoPen);
        p.setBrush(kFrameColour);
        p.drawEllipse(0, 0, s, s);
        p.setPen(QPen(Qt::white, 1.5));
        p.setBrush(Qt::NoBrush);
        // At size 18 this outline is 11 by 8 from (3.5, 5), and the filled inset below is 4 by 3
        // from (9, 9), which puts it in the outline's lower right quarter.
        p.drawRect(QRectF(3.5, 5, s - 7, s - 10));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(s / 2.0, s / 2.0, s / 2.0 - 5, s / 2.0 - 6));
    });
}

// The shaft and arrow head scale with the size while the outer margin stays at 3 units, so one
// drawing serves both the small badge and the larger hover overlay.
QPixmap downloadIcon(int size) {
    return namedOrDrawn(QStringLiteral("ico_xz2"), size, [](QPainter& p, int s) {
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(s / 2.0, 3), QPointF(s / 2.0, s * 0.65));
        p.drawLine(QPointF(s * 0.28, s * 0.45), QPointF(s / 2.0, s * 0.68));
        p.drawLine(QPointF(s * 0.72, s * 0.45), QPointF(s / 2.0, s * 0.68));
        p.drawLine(QPointF(3, s - 3), QPointF(s - 3, s - 3));
    });
}

// Falls back to a drawn note, so a tile without a supplied picture still shows something: orange
// for imgSoundEffect, the frame blue for any other name.
QPixmap namedPicture(const QString& name) {
    const QPixmap named = ZVKitImages::named(name);
    if (!named.isNull()) {
        return named;
    }
    // A music note on a dark tile stands in for the audio pictures.
    return drawnIcon(60, [name](QPainter& p, int s) {
        p.fillRect(0, 0, s, s, QColor(0x2a, 0x2a, 0x2a));
        p.setPen(Qt::NoPen);
        p.setBrush(name == QLatin1String("imgSoundEffect") ? QColor(0xF5, 0xA6, 0x23) : kFrameColour);
        p.drawEllipse(QPointF(s * 0.4, s * 0.68), s * 0.12, s * 0.09);
        p.drawRect(QRectF(s * 0.48, s * 0.22, s * 0.05, s * 0.46));
        p.drawRect(QRectF(s * 0.48, s * 0.22, s * 0.2, s * 0.07));
    });
}

bool isAudioKind(int type) {
    return type == LibraryMaterialMusic || type == LibraryMaterialSoundEffect;
}

} // namespace

// Builds the children once; later fills only change their content and visibility. The picture,
// name, badge and both frames ignore the mouse, so presses over them reach the tile's own
// handlers, while the buttons take their clicks themselves.
SourceMaterialItem::SourceMaterialItem(QWidget* parent) : QWidget(parent) {
    setFixedSize(kWidth, kHeight);
    // Moves now arrive with no button held as well, which is why mouseMoveEvent tests the buttons
    // before it considers a drag.
    setMouseTracking(true);

    auto* image = new UndraggedImageView(this);
    image->setAttribute(Qt::WA_TransparentForMouseEvents);
    image->setAutoFillBackground(true);
    image->setImageScaling(ZVFlippedImageView::ScaleProportionallyUpOrDown);
    materialImageView_ = image;

    auto* name = new ZVLabel(this);
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
    name->setTextColor(kNameColour);
    name->setAlignment(Qt::AlignHCenter);
    QFont font = name->font();
    font.setPixelSize(11);
    name->setFont(font);
    nameField_ = name;

    auto* badge = new QLabel(this);
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    badge->setPixmap(downloadIcon(14));
    badge->setFixedSize(16, 16);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(QStringLiteral("background: rgba(0,0,0,0.5); border-radius: 3px;"));
    badge->hide();
    downImageView_ = badge;

    auto* mask = new QFrame(this);
    mask->setAttribute(Qt::WA_TransparentForMouseEvents);
    mask->setStyleSheet(QStringLiteral("QFrame { background: transparent; border: 2px solid #2887FF; }"));
    mask->hide();
    maskView_ = mask;

    auto* notDown = new QLabel(this);
    notDown->setAttribute(Qt::WA_TransparentForMouseEvents);
    notDown->setPixmap(downloadIcon(22));
    notDown->setAlignment(Qt::AlignCenter);
    notDown->setStyleSheet(QStringLiteral("QLabel { background: rgba(0,0,0,0.3); border: 2px solid #2887FF; }"));
    notDown->hide();
    notDownView_ = notDown;

    // One icon serves every state, and the button takes the icon's size. A supplied picture of
    // another size therefore changes the button, and layoutSubviews places it by that size.
    auto makeButton = [this](const QPixmap& icon) {
        auto* b = new YZButton(this);
        b->setImage(icon);
        b->setDefaultImage(icon);
        b->setSelectedImage(icon);
        b->setFixedSize(icon.size());
        b->hide();
        return b;
    };
    leftAddButton_ = makeButton(addIcon());
    centerAddButton_ = makeButton(addIcon());
    pipAddButton_ = makeButton(pipIcon());
    // The left and centre buttons run the same action and differ in place and explanation: the
    // left one appears beside the collage button, the centre one alone.
    connect(leftAddButton_, &QAbstractButton::clicked, this, [this] { addButtonAction(); });
    connect(centerAddButton_, &QAbstractButton::clicked, this, [this] { addButtonAction(); });
    connect(pipAddButton_, &QAbstractButton::clicked, this, [this] { pipAddButtonAction(); });

    // The image view fills its background from the Window role. enterEvent turns that colour black
    // and leaveEvent puts this one back.
    QPalette palette = image->palette();
    palette.setColor(QPalette::Window, kThumbBackground);
    image->setPalette(palette);

    zv::NotificationCenter::defaultCenter().addObserver(
        this, zv::Notification::ChangeLanguageNotification,
        [this](const zv::NotificationEvent&) { refreshExplainStrings(); });
    // Runs after the buttons exist, because their positions are computed from their sizes.
    layoutSubviews();
    refreshExplainStrings();
}

SourceMaterialItem::~SourceMaterialItem() = default;

void SourceMaterialItem::layoutSubviews() {
    materialImageView_->setGeometry(0, 0, kWidth, kThumbHeight);
    nameField_->setGeometry(0, kThumbHeight + 2, kWidth, kHeight - kThumbHeight - 2);
    downImageView_->move(kWidth - 18, 2);
    const QRect frame(0, 0, kWidth - 1, kThumbHeight);
    maskView_->setGeometry(frame);
    notDownView_->setGeometry(frame);
    // With the drawn icons of 18 the two corner buttons sit at y = 60 - 18 - 4 = 38, and the
    // centre button at y = (60 - 18) / 2 = 21.
    leftAddButton_->move(4, kThumbHeight - leftAddButton_->height() - 4);
    pipAddButton_->move(kWidth - pipAddButton_->width() - 5, kThumbHeight - pipAddButton_->height() - 4);
    centerAddButton_->move((kWidth - centerAddButton_->width()) / 2, (kThumbHeight - centerAddButton_->height()) / 2);
}

void SourceMaterialItem::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutSubviews();
    refreshExplainStrings();
}

// Gives the localisation key that names the destination row. A row without a case of its own, the
// main one included, is described as the main video.
QString SourceMaterialItem::centerAddKey(quint64 trackType) {
    switch (trackType) {
    case TrackTypePIP:
        return QStringLiteral("AddCollage");
    case TrackTypeSubtitle:
        return QStringLiteral("AddToSubtitleTrack");
    case TrackTypeText:
        return QStringLiteral("AddToTextTrack");
    case TrackTypeEffect:
        return QStringLiteral("AddToEffectTrack");
    case TrackTypeOverlay:
        return QStringLiteral("AddToOverlayTrack");
    case TrackTypeAudio:
        return QStringLiteral("AddToAudioTrack");
    case TrackTypeRecord:
        return QStringLiteral("AddToRecordTrack");
    case TrackTypeTransition:
        return QStringLiteral("AddTransitionToMainTrack");
    default:
        return QStringLiteral("AddMainVideo");
    }
}

// Has to run again whenever the model or the language changes, since the centre button's text
// depends on both. Without an item the row is the main one, so the centre button reads like the
// left one.
void SourceMaterialItem::refreshExplainStrings() {
    leftAddButton_->setExplainString(localizedString(QStringLiteral("AddMainVideo")));
    // The centre button adds to the row the item's kind goes to: it says which.
    const quint64 row = itemModel_ ? ZVTrackCategoryModel::trackTypeForMaterialType(
                                         itemModel_->switchMaterialTypeToTrackType(itemModel_->materialType, 0))
                                   : quint64(TrackTypeMain);
    centerAddButton_->setExplainString(localizedString(centerAddKey(row)));
    pipAddButton_->setExplainString(localizedString(QStringLiteral("AddCollage")));
}

// The alias in the interface language comes first, then the plain name. In English with an empty
// en_US alias this gives the plain name even if zh_CN is set; addImageViewAction treats that case
// differently.
QString SourceMaterialItem::displayName() const {
    if (!itemModel_) {
        return {};
    }
    const auto& aliases = itemModel_->alias_list;
    const QString localised =
        !aliases ? QString() : (ZVLanguageManager::isEnglishLanguage() ? aliases->en_US : aliases->zh_CN);
    return localised.isEmpty() ? itemModel_->name : localised;
}

// Builds root/category/key, so category "effect" with key "a1" ends in effect/a1. An empty result
// means that a name was refused or the path would leave the root, and callers must take it as
// having no folder at all.
QString SourceMaterialItem::cacheFolderOfItem(const MaterialItemModel& item) {
    const QString key = item.itemKey();
    const QString root = QDir::cleanPath(ZVFileManager::sharedManager().netMaterialPath());
    if (!ZVFileManager::isSafeFileName(item.categoryName) || !ZVFileManager::isSafeFileName(key)) {
        return {};
    }
    const QString folder = QDir::cleanPath(root + QLatin1Char('/') + item.categoryName + QLatin1Char('/') + key);
    // Names come from the server: the folder must stay inside the cache even through links.
    const QString resolvedRoot = QFileInfo(root).canonicalFilePath();
    // The parent is resolved rather than the folder itself, because the folder may not exist
    // before the first download and canonicalFilePath gives an empty string for a missing path.
    // When the parent or root does not resolve, the plain text comparison at the end decides.
    const QString resolvedParent = QFileInfo(QFileInfo(folder).absolutePath()).canonicalFilePath();
    // The slash added to the root keeps a sibling with a longer name out: for a root ending in
    // "net", a path under "net2" does not match.
    if (!resolvedParent.isEmpty() && !resolvedRoot.isEmpty() && resolvedParent != resolvedRoot &&
        !resolvedParent.startsWith(resolvedRoot + QLatin1Char('/'))) {
        return {};
    }
    return folder.startsWith(root + QLatin1Char('/')) ? folder : QString();
}

// Answers anew on each call instead of relying on isDowned_. enterEvent uses this to bring the
// flag up to date, for example when the item was fetched while another tile showed it.
bool SourceMaterialItem::isItemPresent(const MaterialItemModel& item) {
    if (item.materialType == LibraryMaterialLocal) {
        return true;
    }
    const QString key = item.itemKey();
    if (LocalMaterialsManager::isExistMaterialItem(key, item.categoryName)) {
        return true;
    }
    // The folder test stands first, so an item whose names were refused is not looked up in the
    // cache here.
    return !cacheFolderOfItem(item).isEmpty() &&
           !ZVFileManager::sharedManager().getMaterialItemFilePath(key, item.categoryName, item.materialType).isEmpty();
}

// Chooses the button layout: true gives the pair with the collage button, false the single centre
// button. For local files the extension in the name decides, so a video or picture gets the pair
// and other files do not.
bool SourceMaterialItem::judgeShowPIPIcon() const {
    if (!itemModel_) {
        return false;
    }
    switch (itemModel_->materialType) {
    case LibraryMaterialOpening:
    case LibraryMaterialBackdrop:
    case LibraryMaterialSticker:
        return true;
    case LibraryMaterialLocal: {
        const QString extension = libraryExtensionOf(itemModel_->name);
        return libraryExtensionMatches(VideoExtensions, extension) ||
               libraryExtensionMatches(PictureExtensions, extension);
    }
    default:
        return false;
    }
}

// Keeps the copy that setItemModel and showEvent test to see whether a picture is still needed, so
// pictures have to go through here and not straight to the view.
void SourceMaterialItem::setImage(const QPixmap& image) {
    materialImage_ = image;
    materialImageView_->setImage(image);
}

// Must not be called for local files, which have no cached package. With a stored stamp of "1" and
// an item stamp of "2", the package and folder go and "2" is written, so the next tile finds equal
// stamps and does nothing. An item with no stamp yet takes the same path.
void SourceMaterialItem::dropOutdatedPackage(const MaterialItemModel& item) {
    const QString key = item.itemKey();
    const ZVFileManager& cache = ZVFileManager::sharedManager();
    // A changed item drops its cached package and gets the new stamp (its folder is made).
    const std::optional<QString> stamp = cache.readMaterialItem(key, item.categoryName);
    if (!stamp || *stamp != item.update_time) {
        cache.removeMaterialItem(key, item.categoryName);
        // Downloaded files count as present, so everything of the old version goes, not only
        // its unpacked folder: the new version is fetched on the next click.
        const QString folder = cacheFolderOfItem(item);
        // QDir takes an empty path as the working directory, so a refused folder must not reach
        // the recursive removal.
        if (!folder.isEmpty()) {
            QDir(folder).removeRecursively();
        }
        // Only a change is written: every tile shown passes here.
        cache.saveMaterialItemUpdateTime(key, item.categoryName, item.update_time);
    }
}

// Points the tile at another item, or at none when given null. The counter rises before anything
// else, so a picture still on its way for the previous fill is dropped, and the old item's
// picture, buttons and frames are cleared before the new state is applied.
void SourceMaterialItem::setItemModel(const MaterialItemModelPtr& item) {
    ++fillGeneration_;
    itemModel_ = item;
    refreshExplainStrings();
    downImageView_->hide();
    setImage(QPixmap());
    hiddenButton();
    maskView_->hide();
    notDownView_->hide();
    if (!item) {
        nameField_->setStringValue(QString());
        isDowned_ = false;
        return;
    }
    nameField_->setStringValue(displayName());
    // The selection is kept in the model, so it comes back when a reused tile shows the same item
    // again.
    setIsSelected(item->isSelected);

    if (item->materialType == LibraryMaterialMusic) {
        setImage(namedPicture(QStringLiteral("imgMusic")));
    } else if (item->materialType == LibraryMaterialSoundEffect) {
        setImage(namedPicture(QStringLiteral("imgSoundEffect")));
    }

    // Local files are done here: they have no stamp, no cache folder and nothing to download.
    if (item->materialType == LibraryMaterialLocal) {
        isDowned_ = true;
        showLocalThumb();
        return;
    }

    const QString key = item->itemKey();
    const ZVFileManager& cache = ZVFileManager::sharedManager();
    // Has to come before the presence check, or an outdated package would still count as present
    // and its path would be used.
    dropOutdatedPackage(*item);

    const bool present = isItemPresent(*item);
    // A path the model already carries is kept. Only a present item without one is looked up, with
    // built-in material asked before the cache.
    QString path = item->materialItemPath;
    if (present && path.isEmpty()) {
        path = LocalMaterialsManager::getMaterialItemFilePath(key, item->categoryName, item->materialType);
        if (path.isEmpty()) {
            path = cache.getMaterialItemFilePath(key, item->categoryName, item->materialType);
        }
    }
    isDowned_ = present;
    downImageView_->setVisible(!present);
    item->materialItemPath = path;
    if ((item->materialType == LibraryMaterialText || item->materialType == LibraryMaterialTextHead ||
         item->materialType == LibraryMaterialTextEnd) &&
        path.isEmpty()) {
        // A text item without a path gets the config.json that belongs beside its built-in
        // thumbnail: for a picture at text/a/thumb.png that is text/a/config.json. This fills only
        // the path; isDowned_ keeps the value set above.
        const QString thumb = LocalMaterialsManager::readMaterialItemImage(key, item->categoryName);
        if (!thumb.isEmpty()) {
            item->materialItemPath = QFileInfo(thumb).absolutePath() + QStringLiteral("/config.json");
        }
    }
    // Audio tiles already have their fixed picture. For the rest the network is asked only when no
    // thumbnail is found on disk.
    if (!isAudioKind(item->materialType)) {
        loadBuiltInThumb();
        if (materialImage_.isNull()) {
            fetchThumb();
        }
    }
}

void SourceMaterialItem::showLocalThumb() {
    // Found, decoded and fitted to the tile off the main thread; until then the tile stays dark.
    const qreal ratio = devicePixelRatioF();
    // The size is in device pixels, so at a ratio of 2 the 60 units of height ask for 120 rows and
    // the picture stays sharp.
    const QSize size = (QSizeF(kWidth, kThumbHeight) * ratio).toSize();
    LocalThumbnailCache& cache = LocalThumbnailCache::shared();
    const auto shown = [this](const QPixmap& picture) {
        setImage(picture.isNull() ? namedPicture(QStringLiteral("imgMusic")) : picture);
    };
    // An entry holding a null pixmap differs from no entry: the first means the file has no
    // picture and shows the note at once, the second starts a load.
    if (const std::optional<QPixmap> picture = cache.cached(itemModel_->materialItemPath, size)) {
        shown(*picture);
        return;
    }
    const MaterialItemModelPtr item = itemModel_;
    // The item alone could not tell a second fill with the same item from the first, so the
    // counter is captured with it.
    const quint64 generation = fillGeneration_;
    cache.load(item->materialItemPath, item->file_thumb, size, ratio, this,
               [this, item, generation, shown](const QPixmap& picture) {
                   // The tile may show another file by now.
                   if (itemModel_ == item && fillGeneration_ == generation) {
                       shown(picture);
                   }
               });
}

// Leaves the current picture untouched when nothing is found, which lets setItemModel test
// materialImage_ afterwards and go on to the server.
void SourceMaterialItem::loadBuiltInThumb() {
    if (!itemModel_) {
        return;
    }
    const QString thumb = LocalMaterialsManager::readMaterialItemImage(itemModel_->itemKey(), itemModel_->categoryName);
    // An empty or unreadable path gives a null pixmap, so the one test below covers both.
    QPixmap picture(thumb);
    if (picture.isNull()) {
        // A thumbnail fetched earlier from the server stays in the item's cache folder.
        const QString cached =
            ZVFileManager::sharedManager().readMaterialItemImage(itemModel_->itemKey(), itemModel_->categoryName);
        picture = cached.isEmpty() ? QPixmap() : QPixmap(cached);
    }
    if (!picture.isNull()) {
        setImage(picture);
    }
}

// Asks the server for the thumbnail and returns at once. A missing address, another scheme or a
// failed transfer leaves the tile without a picture and reports nothing, since the item itself
// stays usable.
void SourceMaterialItem::fetchThumb() {
    if (!itemModel_ || itemModel_->file_thumb.isEmpty()) {
        return;
    }
    const QUrl url(percentEncodedAddress(itemModel_->file_thumb), QUrl::TolerantMode);
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) {
        return;
    }
    QNetworkRequest request(url);
    // Follows redirects from http to https but refuses those that lead from https back to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // Read on the download client's workers within a cap: a server that sends without end costs
    // neither memory nor the main thread's turns.
    ZVDownload::Options options;
    options.stallTimeoutMs = kThumbTimeoutMs;
    options.maxBytes = kThumbMaxBytes;
    const MaterialItemModelPtr item = itemModel_;
    const quint64 generation = fillGeneration_;
    // The tile may be destroyed before the reply comes. The pointer is tested only on the main
    // thread, where widgets are deleted, while the captured item lets the reply be stored without
    // a tile.
    QPointer<SourceMaterialItem> self(this);
    ZVDownload::requestAsync(request, {}, false, options, [item, generation, self](const ZVDownload::Reply& reply) {
        if (reply.error != ZVDownload::Error::None) {
            return;
        }
        // Stored before any look at the tile, so loadBuiltInThumb can find the picture later even
        // if this tile has moved on.
        ZVFileManager::sharedManager().saveMaterialItemImageData(item->itemKey(), item->categoryName, reply.body);
        // Decoded off the main thread: a small file may still be a large picture.
        const QByteArray bytes = reply.body;
        zv::Dispatch::global([bytes, item, generation, self] {
            // A QImage may be filled on a worker, but a QPixmap belongs to the GUI thread, so the
            // conversion waits until the main thread has the result.
            QImage picture;
            picture.loadFromData(bytes);
            if (picture.isNull()) {
                return;
            }
            zv::Dispatch::main([picture, item, generation, self] {
                // The tile may show another item by now: a late picture belongs to the item that asked.
                if (self && self->itemModel_ == item && self->fillGeneration_ == generation) {
                    self->setImage(QPixmap::fromImage(picture));
                }
            });
        });
    });
}

// Writes the state through to the model as well, so it outlives this tile's use for the item.
// Deselecting also removes the add buttons; selecting does not bring them up.
void SourceMaterialItem::setIsSelected(bool selected) {
    isSelected_ = selected;
    if (itemModel_) {
        itemModel_->isSelected = selected;
    }
    maskView_->setVisible(selected);
    if (!selected) {
        hiddenButton();
    }
}

void SourceMaterialItem::hiddenButton() {
    for (YZButton* button : {leftAddButton_, centerAddButton_, pipAddButton_}) {
        // A button hidden under the pointer (a drag from it, a right-click on it) hears no leave, and
        // its explanation lives in the window's content: it goes with the button.
        if (button->mouseIn() || button->isExplanationShown()) {
            button->hiddenExplainString();
        }
        button->hide();
    }
}

// Shows either the corner pair or the single centre button, never both, so a change of layout
// needs no separate hiding.
void SourceMaterialItem::showCenterButton(bool showPip) {
    leftAddButton_->setVisible(showPip);
    pipAddButton_->setVisible(showPip);
    centerAddButton_->setVisible(!showPip);
    // enterEvent raises the download overlay over its siblings, so the buttons have to be lifted
    // again to stay visible and clickable.
    leftAddButton_->raise();
    pipAddButton_->raise();
    centerAddButton_->raise();
}

// Switches the tile to its present look as soon as a fetch or unpacking succeeds, without waiting
// for the pointer to enter again. With isDowned_ set, the next left press selects the item instead
// of downloading it.
void SourceMaterialItem::markPresent(const QString& path) {
    isDowned_ = true;
    if (itemModel_) {
        itemModel_->materialItemPath = path;
    }
    downImageView_->hide();
    maskView_->show();
    notDownView_->hide();
    showCenterButton(judgeShowPIPIcon());
}

void SourceMaterialItem::addButtonAction() {
    addImageViewAction();
}

void SourceMaterialItem::pipAddButtonAction() {
    addImageInPIP();
}

// With a track record the tile takes the local route, which posts the record itself. Otherwise the
// notification carries the library item together with its track type and name.
void SourceMaterialItem::addImageViewAction() {
    if (!itemModel_) {
        return;
    }
    if (materialModel_) {
        postAddLocalItemNotification();
        return;
    }
    const MaterialItemModel& item = *itemModel_;
    QString name = displayName();
    // The English interface without an English alias prefers the Chinese alias to the plain name.
    if (ZVLanguageManager::isEnglishLanguage() && item.alias_list && item.alias_list->en_US.isEmpty() &&
        !item.alias_list->zh_CN.isEmpty()) {
        name = item.alias_list->zh_CN;
    }
    QVariantMap info{{QStringLiteral("trackMaterialType"), item.switchMaterialTypeToTrackType(item.materialType, 0)},
                     {QStringLiteral("materialItemName"), name},
                     {QStringLiteral("materialItem"), QVariant::fromValue(itemModel_)}};
    // The key is added only when there is an alias list, so observers must expect it to be absent.
    // addImageInPIP does not send it at all.
    if (item.alias_list) {
        info.insert(QStringLiteral("alias_list"), QVariant::fromValue(item.alias_list));
    }
    zv::NotificationCenter::defaultCenter().postNotification(zv::Notification::sourceItemAdd, nullptr, info);
}

// Differs from addImageViewAction in passing 1 to the track type mapping, and in preferring the
// Chinese alias whatever the interface language, with the plain name used when that alias is
// empty.
void SourceMaterialItem::addImageInPIP() {
    if (!itemModel_) {
        return;
    }
    const MaterialItemModel& item = *itemModel_;
    const QString zh = item.alias_list ? item.alias_list->zh_CN : QString();
    const QVariantMap info{
        {QStringLiteral("trackMaterialType"), item.switchMaterialTypeToTrackType(item.materialType, 1)},
        {QStringLiteral("materialItemName"), zh.isEmpty() ? item.name : zh},
        {QStringLiteral("materialItem"), QVariant::fromValue(itemModel_)}};
    zv::NotificationCenter::defaultCenter().postNotification(zv::Notification::sourceItemAdd, nullptr, info);
}

// A total time of 0 is taken to mean that the file was not read yet, so it is read here, on the
// calling thread, before the notification goes out. A record that already has a time is posted as
// it is.
void SourceMaterialItem::postAddLocalItemNotification() {
    if (!materialModel_ || !itemModel_) {
        return;
    }
    const quint64 t = itemModel_->switchMaterialTypeToTrackType(itemModel_->materialType, 0);
    materialModel_->setMaterialType(t);
    if (materialModel_->mediaTotalTime() == 0) {
        ZVTrackMaterialModelPtr probed = VEMediaHelper::getLocalMediaInfo(materialModel_->filePath());
        if (probed->isVideo() && probed->media()) {
            probed->media()->setDefaultValue();
        }
        // The probe returns a new record, so the type set on the old one has to be set again.
        probed->setMaterialType(t);
        materialModel_ = probed;
        // The delegate receives the replacement, so that whoever holds the records can keep the
        // same one as the tile.
        if (delegate_) {
            delegate_->sourceMaterialItem(this, probed);
        }
    }
    zv::NotificationCenter::defaultCenter().postNotification(
        zv::Notification::sourceLocalItemAdd, nullptr,
        {{QStringLiteral("trackMaterialModel"), QVariant::fromValue(materialModel_)}});
}

namespace {
// The cache folders of the items being downloaded: tiles are reused, so the state is the item's.
QSet<QString>& downloadingFolders() {
    static QSet<QString> folders;
    return folders;
}
} // namespace

// Compares folders rather than model pointers, so two models of one item give the same answer.
// fetchPackage turns an empty folder away before inserting, so a refused item does not read as
// downloading.
bool SourceMaterialItem::isDownloading() const {
    return itemModel_ && downloadingFolders().contains(cacheFolderOfItem(*itemModel_));
}

// Brings back the badge that downPackage hid, so the item can be seen as missing and clicked
// again. The message signal goes out before the one that ends the download.
void SourceMaterialItem::reportDownloadFailure(const QString& message) {
    downImageView_->setVisible(!isDowned_);
    if (QWidget* view = window()) {
        ZVHintView::showHint(message, view);
    }
    emit downloadFailed(message);
    emit downloadFinished(false);
}

// Returns true only when a transfer was started; after false, done is not called. On success done
// gets the path and an empty message, on failure an empty path and the message. No tile is touched
// here, so the caller decides whether the result still matters to it.
bool SourceMaterialItem::fetchPackage(const MaterialItemModelPtr& item, const QString& fileName,
                                      const std::function<void(const QString&, const QString&)>& done) {
    if (!item || item->file_package.isEmpty()) {
        return false;
    }
    const QString url = percentEncodedAddress(item->file_package);
    const QString folder = cacheFolderOfItem(*item);
    // Making the directory stands last because it changes the disk: a refused folder or file name
    // leaves nothing behind.
    if (folder.isEmpty() || !ZVFileManager::isSafeFileName(fileName) ||
        !ZVFileManager::sharedManager().createDirectoryAtPath(folder)) {
        return false;
    }
    if (downloadingFolders().contains(folder)) {
        return false; // one transfer per item; its end re-enables the tile
    }
    // Marked before the transfer starts and unmarked first in its completion, on failure too, or
    // the item could not be requested again.
    downloadingFolders().insert(folder);
    NetManager::downWithUrl(url, folder, fileName, nullptr,
                            NetManager::ResultCompletion([item, folder, done](const ZVDownload::Result& result) {
                                downloadingFolders().remove(folder);
                                if (!result.ok()) {
                                    done({}, ZVDownload::errorMessage(result.error));
                                    return; // the item stays missing: no partial file or error page is kept
                                }
                                const QString& path = result.path;
                                // Compared without regard to case, so "A.ZIP" is unpacked as well.
                                // Any other file is taken as the usable material itself.
                                if (QFileInfo(path).suffix().compare(QLatin1String("zip"), Qt::CaseInsensitive) != 0) {
                                    item->materialItemPath = path;
                                    done(path, {});
                                    return;
                                }
                                // Unpacked off the main thread: a large package takes seconds.
                                zv::Dispatch::global([item, path, done] {
                                    QString usable;
                                    // A failed unpacking and a package without a usable file both
                                    // leave the path empty, and so end in the same report below.
                                    if (UnpackUtil::unpackPackage(path)) {
                                        usable = ZVFileManager::sharedManager().getMaterialItemFilePath(
                                            item->itemKey(), item->categoryName, item->materialType);
                                    }
                                    zv::Dispatch::main([item, usable, done] {
                                        if (usable.isEmpty()) {
                                            // A package without a usable file does not make the item present.
                                            done({}, localizedString(QStringLiteral("DownloadUnusablePackage")));
                                            return;
                                        }
                                        // The path goes into the shared item on the main thread,
                                        // whether or not a tile still shows that item.
                                        item->materialItemPath = usable;
                                        done(usable, {});
                                    });
                                });
                            }));
    return true;
}

// Packages of the effect category are saved under the fixed name "file", others under the item's
// name. A null item gives an empty name, and fetchPackage turns it away.
void SourceMaterialItem::downPackage(const MaterialItemModelPtr& item) {
    const QString fileName = item && item->categoryName == QLatin1String("effect") ? QStringLiteral("file")
                                                                                   : (item ? item->name : QString());
    QPointer<SourceMaterialItem> self(this);
    const bool started = fetchPackage(item, fileName, [self, item](const QString& usable, const QString& error) {
        // The tile may be gone or show another item by the time the transfer ends. The item then
        // has its path already, and this tile neither changes nor emits anything.
        if (!self || self->itemModel_ != item) {
            return;
        }
        if (usable.isEmpty()) {
            self->reportDownloadFailure(error);
            return;
        }
        self->markPresent(usable);
        emit self->downloadFinished(true);
    });
    // The badge goes only when a transfer really began and the tile shows that very item; after a
    // refused start it stays as it was.
    if (started && itemModel_ == item) {
        downImageView_->hide();
    }
}

// Unpacks on the calling thread, unlike fetchPackage. Without an item, after a failed unpacking or
// with no usable file it returns false and leaves the tile's look as it was.
bool SourceMaterialItem::unarchiveFile(const QString& zipPath) {
    if (!itemModel_ || !UnpackUtil::unpackPackage(zipPath)) {
        return false;
    }
    const QString path = ZVFileManager::sharedManager().getMaterialItemFilePath(
        itemModel_->itemKey(), itemModel_->categoryName, itemModel_->materialType);
    if (path.isEmpty()) {
        return false; // a package without a usable file does not make the item present
    }
    markPresent(path);
    return true;
}

void SourceMaterialItem::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    // Showing a button under the pointer makes the toolkit report the entry again, while this one is
    // handled: only a change of the hover state does anything.
    if (hovered_) {
        return;
    }
    // Set before any button is shown; set later, the nested entry would pass the test above and
    // run all this again.
    hovered_ = true;
    // Presence decides the hover look: a present item gets the blue frame and add buttons, a
    // missing one the dimmed overlay with the download arrow, which also replaces the small badge.
    const bool present = itemModel_ && isItemPresent(*itemModel_);
    isDowned_ = present;
    maskView_->setVisible(present);
    notDownView_->setVisible(!present);
    notDownView_->raise();
    downImageView_->hide();
    hiddenButton();
    if (present) {
        showCenterButton(judgeShowPIPIcon());
    }
    QPalette palette = materialImageView_->palette();
    palette.setColor(QPalette::Window, Qt::black);
    materialImageView_->setPalette(palette);
}

// Undoes the hover look without asking the disk again: the frame stays for a selected tile, and
// the badge follows isDowned_ as the last fill, entry or download left it.
void SourceMaterialItem::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    hovered_ = false;
    hiddenButton();
    maskView_->setVisible(isSelected_);
    notDownView_->hide();
    downImageView_->setVisible(!isDowned_);
    QPalette palette = materialImageView_->palette();
    palette.setColor(QPalette::Window, kThumbBackground);
    materialImageView_->setPalette(palette);
}

// Restores the picture that hideEvent dropped. No transfer starts here: a thumbnail fetched
// earlier was stored in the cache folder, where loadBuiltInThumb looks for it.
void SourceMaterialItem::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!itemModel_) {
        return;
    }
    const int type = itemModel_->materialType;
    if (type == LibraryMaterialLocal) {
        showLocalThumb();
    } else if (type == LibraryMaterialMusic) {
        setImage(namedPicture(QStringLiteral("imgMusic")));
    } else if (type == LibraryMaterialSoundEffect) {
        setImage(namedPicture(QStringLiteral("imgSoundEffect")));
    } else if (materialImage_.isNull()) {
        loadBuiltInThumb();
    }
}

void SourceMaterialItem::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    hovered_ = false; // a hidden tile hears no leave
    // Releases the picture while the tile is out of sight. The null image is also what tells
    // showEvent to load it again.
    setImage(QPixmap());
}

// A left press selects a present item or starts the download of a missing one. A right press opens
// the menu only for present items, and not for the text head and text end kinds.
void SourceMaterialItem::mousePressEvent(QMouseEvent* event) {
    if (!itemModel_) {
        return;
    }
    if (event->button() == Qt::RightButton) {
        if (!isDowned_ || itemModel_->materialType == LibraryMaterialTextHead ||
            itemModel_->materialType == LibraryMaterialTextEnd) {
            return;
        }
        hiddenButton();
        // The menu opens at once: its items follow the file's name, and its times come later.
        probeInBackground();
        if (delegate_) {
            delegate_->sourceMaterialItemRightClicked(this, event);
        }
        return;
    }
    if (event->button() != Qt::LeftButton) {
        return;
    }
    if (isDowned_) {
        // Kept in the frame's coordinates, and draggingItemView maps its point the same way, so
        // the two can be subtracted directly.
        originPoint_ = maskView_->mapFrom(this, event->position());
        if (delegate_) {
            delegate_->sourceMaterialItemCilcked(this);
        }
    } else {
        downPackage(itemModel_);
    }
}

// Starts a probe only for a record that has no total time yet and is not being probed already, so
// two quick right clicks on one file read it once.
void SourceMaterialItem::probeInBackground() {
    if (!materialModel_ || materialModel_->mediaTotalTime() != 0 || probing_ == materialModel_) {
        return;
    }
    const ZVTrackMaterialModelPtr asked = materialModel_;
    probing_ = asked;
    const QPointer<SourceMaterialItem> self(this);
    const QString path = asked->filePath();
    zv::Dispatch::global([self, asked, path] {
        ZVTrackMaterialModelPtr probed = VEMediaHelper::getLocalMediaInfo(path);
        zv::Dispatch::main([self, asked, probed] {
            if (self) {
                self->probeFinished(asked, probed);
            }
        });
    });
}

void SourceMaterialItem::probeFinished(const ZVTrackMaterialModelPtr& asked, const ZVTrackMaterialModelPtr& probed) {
    // A probe for a newer record may be running by now, and its mark must stay; only the mark of
    // this probe is cleared.
    if (probing_ == asked) {
        probing_.reset();
    }
    // The tile may show another file by now, or have its record replaced meanwhile.
    if (materialModel_ != asked) {
        return;
    }
    // The probed record is a new object, so it takes over the type of the one it replaces.
    probed->setMaterialType(asked->materialType());
    materialModel_ = probed;
    if (delegate_) {
        delegate_->sourceMaterialItem(this, probed);
    }
}

void SourceMaterialItem::mouseMoveEvent(QMouseEvent* event) {
    if ((event->buttons() & Qt::LeftButton) && isDowned_) {
        draggingItemView(event);
    }
}

// Turns the record into JSON text through the model's own mapper. draggingItemView offers the same
// bytes under both of its data types.
QByteArray SourceMaterialItem::dragPayload(const ZVTrackMaterialModel& model) {
    return QByteArray::fromStdString(ZVTrackMaterialModel::jsonMapper().toJson(model).dump());
}

// Returns false without an item or while the pointer is still within the threshold. It returns
// true after the drag has ended, because the session below runs until the drop or its
// cancellation.
bool SourceMaterialItem::draggingItemView(QMouseEvent* event) {
    if (!itemModel_) {
        return false;
    }
    const QPointF point = maskView_->mapFrom(this, event->position());
    if (std::abs(point.x() - originPoint_.x()) < kDragThreshold &&
        std::abs(point.y() - originPoint_.y()) < kDragThreshold) {
        return false;
    }
    const quint64 t = itemModel_->switchMaterialTypeToTrackType(itemModel_->materialType, 0);
    const QString n = displayName();
    // Without a record of its own, as for a downloaded item, the tile builds one from the item's
    // path for this drag.
    ZVTrackMaterialModelPtr c = materialModel_;
    if (!c) {
        c = VEMediaHelper::getNetworkMediaInfo(itemModel_->materialItemPath);
    }
    if (c->mediaTotalTime() == 0) {
        ZVTrackMaterialModelPtr probed = VEMediaHelper::getLocalMediaInfo(c->filePath());
        probed->setMaterialType(t);
        // Only a tile that already had a record keeps the probed one and tells the delegate. A
        // record built for this drag is not stored.
        if (materialModel_) {
            materialModel_ = probed;
            if (delegate_) {
                delegate_->sourceMaterialItem(this, probed);
            }
        }
        c = probed;
    }
    // Repeated for records that had a time and so skipped the probe above.
    c->setMaterialType(t);
    if (!n.isEmpty()) {
        // The drop carries the name shown on the tile. When c is the tile's own record, that
        // record is renamed too.
        c->setName(n);
    }
    c->setHasTextVideo(t == MaterialTypeTitle);

    auto* data = new QMimeData;
    const QByteArray payload = dragPayload(*c);
    // The timeline prefers its own type; plain text stays for other drop targets.
    data->setData(QString::fromLatin1(ZVTrackMaterialModel::kDragMimeType), payload);
    data->setData(QStringLiteral("text/plain"), payload);
    // The pointer carries the system's icon for the file type, not the thumbnail. The hot spot of
    // (16, 16) given below is the centre of a 32 by 32 icon.
    const QPixmap icon = QFileIconProvider().icon(QFileInfo(itemModel_->materialItemPath)).pixmap(32, 32);
    // The drag may start from an add button: neither the buttons nor their explanations stay behind.
    hiddenButton();
    beginDraggingSession(data, icon, QPoint(16, 16));
    return true;
}

// The drag object takes ownership of the data, so the caller must neither delete it nor use it
// again afterwards.
void SourceMaterialItem::beginDraggingSession(QMimeData* data, const QPixmap& image, const QPoint& hotSpot) {
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    if (!image.isNull()) {
        drag->setPixmap(image);
        drag->setHotSpot(hotSpot);
    }
    // Only copying is offered, so a drop target cannot ask for the library's file to be moved. The
    // call returns when the drag is over.
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}
