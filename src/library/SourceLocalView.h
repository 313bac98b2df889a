#pragma once

#include "library/BaseMenuView.h"
#include "library/DragDropFileView.h"
#include "library/SourceMaterialItem.h"
#include "library/ZVImportProgressControll.h"
#include "library/ZVMultiSelectCollectionView.h"

#include <QSet>
#include <QWidget>

#include <functional>
#include <vector>

class QMenu;
class QPushButton;
class ZVButton;

// The user's own media (library kind 0): import from files, folders, drops and recordings,
// kept across launches in the local media index; a filter by kind, a grid with rubber-band
// selection, a placeholder while empty, and a right-click menu.
class SourceLocalView : public QWidget,
                        public ZVImportProgressControllDelegate,
                        public DragDropViewDelegate,
                        public ZVMultiSelectCollectionViewDelegagte,
                        public BaseMenuViewDelegate,
                        public DotRectangularViewDelegate,
                        public SourceMaterialItemDelegate {
    Q_OBJECT
public:
    enum FilterRow { FilterAll = 1, FilterAudio = 2, FilterVideo = 3, FilterPicture = 4 };
    // Chooses the files of an import (files and folders); none when cancelled.
    using OpenPanel = std::function<QStringList(QWidget* parent)>;

    explicit SourceLocalView(QWidget* parent = nullptr);
    ~SourceLocalView() override;

    const std::vector<ZVTrackMaterialModelPtr>& allLocalDataArray() const { return allLocalDataArray_; }
    const std::vector<MaterialItemModelPtr>& allMaterialArray() const { return allMaterialArray_; }
    const std::vector<ZVTrackMaterialModelPtr>& localDataArray() const { return localDataArray_; }
    const std::vector<MaterialItemModelPtr>& dataSourceArray() const { return dataSourceArray_; }
    const QSet<QString>& localPathSet() const { return localPathSet_; }
    const QList<qint64>& selectedArray() const { return selectedArray_; }

    ZVMultiSelectCollectionView* collectionView() const { return scrollView_->collectionView(); }
    SourceGridScrollView* scrollView() const { return scrollView_; }
    DragDropFileView* dropView() const { return dropView_; }
    DotRectangularView* placeholder() const { return placeholder_; }
    BaseMenuView* menuView() const { return menuView_; }
    QPushButton* filterButton() const { return filterButton_; }
    ZVButton* importButton() const { return importButton_; }
    void setOpenPanel(OpenPanel panel) { openPanel_ = std::move(panel); }
    // The probe the import runs with (tests slow it down or fail it).
    void setImportProbe(ZVImportProgressControll::Probe probe) { importProbe_ = std::move(probe); }

    void initLocalData();
    // Adds records to the library; `elements` are their index elements when already made (one
    // per record), else they are made here.
    void addArrayToLocalData(const std::vector<ZVTrackMaterialModelPtr>& records,
                             const std::vector<LocalIndexElementPtr>& elements = {});
    void importButtonHandle();
    // Keeps media files not yet in the library and runs the import window over them.
    void openFiles(const QStringList& paths);
    void popUpButtonAction(int row);
    void recordViewStopNotification(const QString& recordFilePath);
    void pushAttributeVc(const QString& path);

    // Whether a name is shown under a filter row.
    static bool filterMatches(int row, const QString& name);

    // Delegates
    void importProgress(ZVImportProgressControll* controller, const QStringList& completion,
                        const std::vector<ZVTrackMaterialModelPtr>& batch,
                        const std::vector<LocalIndexElementPtr>& elements) override;
    void dragDropView(DragDropFileView* view, const QStringList& didReceiveList) override;
    void multiSelectCollectionViewMouseDown(ZVMultiSelectCollectionView* view) override;
    void multiSelectCollectionView(ZVMultiSelectCollectionView* view, const QList<qint64>& multiSelected) override;
    void menuView(BaseMenuView* menu, int clickedWithType) override;
    void dotRectangularViewClick() override { importButtonHandle(); }
    void sourceMaterialItemCilcked(SourceMaterialItem* item) override;
    void sourceMaterialItemRightClicked(SourceMaterialItem* item, QMouseEvent* event) override;
    void sourceMaterialItem(SourceMaterialItem* item, const ZVTrackMaterialModelPtr& updateLocalJson) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshTexts();
    void saveIndex();
    void showEverything();
    void updatePlaceholder();
    void unselectAll();
    void removeTargets(const QList<qint64>& targets, const QString& path);
    static MaterialItemModelPtr tileRecordOf(const ZVTrackMaterialModel& record);

    std::vector<ZVTrackMaterialModelPtr> allLocalDataArray_;
    std::vector<MaterialItemModelPtr> allMaterialArray_;
    // Each entry's index element, beside allLocalDataArray_: an index write joins them on the
    // index's queue instead of serialising every record on the main thread.
    std::vector<LocalIndexElementPtr> allIndexElements_;
    std::vector<ZVTrackMaterialModelPtr> localDataArray_;
    std::vector<MaterialItemModelPtr> dataSourceArray_;
    QSet<QString> localPathSet_;
    QList<qint64> selectedArray_;

    ZVButton* importButton_ = nullptr;
    QPushButton* filterButton_ = nullptr;
    QMenu* filterMenu_ = nullptr;
    // The filter row whose entries show (its title is the filter's title).
    int filterRow_ = FilterAll;
    DragDropFileView* dropView_ = nullptr;
    SourceGridScrollView* scrollView_ = nullptr;
    DotRectangularView* placeholder_ = nullptr;
    BaseMenuView* menuView_ = nullptr;
    OpenPanel openPanel_;
    ZVImportProgressControll::Probe importProbe_;
};
