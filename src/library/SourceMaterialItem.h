#pragma once

#include "data/MaterialItemModel.h"
#include "data/ZVTrackMaterialModel.h"

#include <QMetaType>
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <memory>

class QMimeData;
class SourceMaterialItem;
class UndraggedImageView;
class YZButton;
class ZVLabel;

using MaterialItemModelPtr = std::shared_ptr<MaterialItemModel>;
Q_DECLARE_METATYPE(MaterialItemModelPtr)
Q_DECLARE_METATYPE(std::shared_ptr<MaterialAliasModel>)
Q_DECLARE_METATYPE(ZVTrackMaterialModelPtr)

class SourceMaterialItemDelegate {
public:
    virtual ~SourceMaterialItemDelegate() = default;
    virtual void sourceMaterialItemCilcked(SourceMaterialItem* item) {}
    virtual void sourceMaterialItemRightClicked(SourceMaterialItem* item, QMouseEvent* event) {}
    virtual void sourceMaterialItem(SourceMaterialItem* item, const ZVTrackMaterialModelPtr& updateLocalJson) {}
};

// The tile of every library grid: one item's thumbnail and name, whether it is on disk, the
// download of a missing item on click, add buttons on hover and the drag onto the timeline.
class SourceMaterialItem : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 80;
    static constexpr int kHeight = 84;

    explicit SourceMaterialItem(QWidget* parent = nullptr);
    ~SourceMaterialItem() override;

    const MaterialItemModelPtr& itemModel() const { return itemModel_; }
    // Fills the tile from the item (presence, path, name, picture).
    void setItemModel(const MaterialItemModelPtr& item);
    const ZVTrackMaterialModelPtr& materialModel() const { return materialModel_; }
    void setMaterialModel(const ZVTrackMaterialModelPtr& model) { materialModel_ = model; }
    qint64 viewTag() const { return viewTag_; }
    void setViewTag(qint64 tag) { viewTag_ = tag; }
    SourceMaterialItemDelegate* delegate() const { return delegate_; }
    void setDelegate(SourceMaterialItemDelegate* delegate) { delegate_ = delegate; }
    bool isSelected() const { return isSelected_; }
    void setIsSelected(bool selected);
    bool isDowned() const { return isDowned_; }
    const QPixmap& materialImage() const { return materialImage_; }
    QPointF originPoint() const { return originPoint_; }

    void hiddenButton();
    // YES: the left and picture-in-picture buttons; NO: the centre button alone.
    void showCenterButton(bool showPip);
    void addButtonAction();
    void pipAddButtonAction();
    void addImageViewAction();
    void addImageInPIP();
    // Downloads a missing item into the material cache, then unpacks it when it is a zip. While
    // the item downloads, further clicks start nothing; a failure ends the download with a
    // message (a toast in the tile's window, downloadFailed) and the next click tries again.
    void downPackage(const MaterialItemModelPtr& item);
    // The download behind downPackage, for any cell: fetches the item's package into its cache
    // folder as `fileName` and unpacks a zip; `done` runs once on the main thread with the usable
    // file (also stored as the item's path), or "" and what the user is to be told. False when
    // nothing started (no package, a name that could leave the cache, a transfer already running).
    static bool fetchPackage(const MaterialItemModelPtr& item, const QString& fileName,
                             const std::function<void(const QString& usable, const QString& error)>& done);
    // Whether the shown item is being downloaded.
    bool isDownloading() const;
    // Unpacks a downloaded package and makes its usable file the item's path; false when refused.
    bool unarchiveFile(const QString& zipPath);
    void postAddLocalItemNotification();
    bool judgeShowPIPIcon() const;
    // Starts the drag when the pointer moved 10 points or more from the press; true when it did.
    bool draggingItemView(QMouseEvent* event);

    // The name shown: the alias of the interface language when there is one, else the name.
    QString displayName() const;
    // Present: the bundle holds the item, or the material cache holds a usable file of it
    // (local items always are).
    static bool isItemPresent(const MaterialItemModel& item);
    // Where a downloaded item lives (netMaterialPath/category/key); "" when a name from the
    // catalogue could leave the cache.
    static QString cacheFolderOfItem(const MaterialItemModel& item);
    // Drops what the material cache holds of an item whose update time changed, and stamps it.
    static void dropOutdatedPackage(const MaterialItemModel& item);
    // The drag payload: the clip record as the timeline reads it back.
    static QByteArray dragPayload(const ZVTrackMaterialModel& model);

    // The thumbnail view, the add buttons and the overlays (for the panels' layout and for tests).
    UndraggedImageView* materialImageView() const { return materialImageView_; }
    YZButton* leftAddButton() const { return leftAddButton_; }
    YZButton* centerAddButton() const { return centerAddButton_; }
    YZButton* pipAddButton() const { return pipAddButton_; }
    QWidget* maskView() const { return maskView_; }
    QWidget* notDownView() const { return notDownView_; }
    QWidget* downImageView() const { return downImageView_; }
    ZVLabel* nameField() const { return nameField_; }

signals:
    // A download or unpacking of the shown item finished (ok: the item is now present).
    void downloadFinished(bool ok);
    // The shown item's download or unpacking failed; `message` is what the user was told.
    void downloadFailed(const QString& message);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Runs the platform's drag; tests replace it to look at what would be dragged.
    virtual void beginDraggingSession(QMimeData* data, const QPixmap& image, const QPoint& hotSpot);

private:
    void setImage(const QPixmap& image);
    void loadBuiltInThumb();
    // The picture of a local file: from the loaded ones at once, else when loaded in the background.
    void showLocalThumb();
    void fetchThumb();
    void markPresent(const QString& path);
    // Ends the shown item's download as failed, telling the user why.
    void reportDownloadFailure(const QString& message);
    void refreshExplainStrings();
    // The string key of the centre add button's explanation for items that go to a row of this kind.
    static QString centerAddKey(quint64 trackType);
    void layoutSubviews();
    // A record without times (an index from before they were kept) is probed off the main thread;
    // the result replaces it when the tile still shows it.
    void probeInBackground();
    void probeFinished(const ZVTrackMaterialModelPtr& asked, const ZVTrackMaterialModelPtr& probed);

    MaterialItemModelPtr itemModel_;
    ZVTrackMaterialModelPtr materialModel_;
    ZVTrackMaterialModelPtr probing_; // the record whose probe runs
    qint64 viewTag_ = 0;
    bool isSelected_ = false;
    bool isDowned_ = false;
    bool hovered_ = false; // the pointer's entry has been handled and its leave has not come yet
    SourceMaterialItemDelegate* delegate_ = nullptr;
    QPixmap materialImage_;
    QPointF originPoint_;
    quint64 fillGeneration_ = 0; // a thumbnail fetched for an earlier fill is dropped

    // Children of the tile, alive as long as it is.
    UndraggedImageView* materialImageView_ = nullptr;
    QWidget* downImageView_ = nullptr;
    ZVLabel* nameField_ = nullptr;
    YZButton* leftAddButton_ = nullptr;
    YZButton* centerAddButton_ = nullptr;
    YZButton* pipAddButton_ = nullptr;
    QWidget* maskView_ = nullptr;
    QWidget* notDownView_ = nullptr;
};
