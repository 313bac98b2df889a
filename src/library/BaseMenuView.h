#pragma once

#include "data/MaterialItemModel.h"
#include "data/ZVTrackMaterialModel.h"
#include "kit/BaseMenuItemView.h"
#include "library/SourceMaterialItem.h"

#include <QMenu>
#include <QStringList>

#include <memory>
#include <vector>

class BaseMenuView;

// What a menu row asks for; the same code means the same action in every panel.
enum RightMenuClickType : int {
    RightMenuClickMain = 1,
    RightMenuClickPIP = 2,
    RightMenuClickPreview = 3,
    RightMenuClickRemove = 4,
    RightMenuClickOpen = 5,
    RightMenuClickProperties = 6,
};

// Which rows a menu shows: 1 local video or picture, 2 local audio, 3 catalogue material,
// 4 music or sound, 5 (and anything else) none.
enum RightMenuType : int {
    RightMenuLocalMovie = 1,
    RightMenuLocalMusic = 2,
    RightMenuOnline = 3,
    RightMenuMusic = 4,
    RightMenuNone = 5,
};

class BaseMenuViewDelegate {
public:
    virtual ~BaseMenuViewDelegate() = default;
    virtual void menuView(BaseMenuView* menu, int clickedWithType) = 0;
};

// The right-click menu of the library's tiles: made once per panel and re-typed before each use.
class BaseMenuView : public QMenu, public BaseMenuItemViewDelegate {
    Q_OBJECT
public:
    struct Row {
        const char* key;
        int code;
    };
    // The rows of a menu type, top to bottom (none for an unknown type).
    static std::vector<Row> rowsOfType(qint64 type);

    BaseMenuView(const QString& title, qint64 menuType, const QString& resourceFile,
                 const QList<qint64>& selectItems, QWidget* parent = nullptr);

    void updateMenuType(qint64 menuType, const QString& resourceFile, const QList<qint64>& selectItems);

    qint64 rightMenuType() const { return rightMenuType_; }
    const QString& resourceFile() const { return resourceFile_; }
    const QList<qint64>& selectItemArray() const { return selectItemArray_; }
    BaseMenuViewDelegate* mDelegate() const { return delegate_; }
    void setMDelegate(BaseMenuViewDelegate* delegate) { delegate_ = delegate; }
    MaterialItemModelPtr itemModel;
    ZVTrackMaterialModelPtr materialModel;

    // The row views in order (for tests and for the look).
    QList<BaseMenuItemView*> rowViews() const;

    void menuItemViewClicked(BaseMenuItemView* item) override;

private:
    void initItems();

    qint64 rightMenuType_ = 0;
    QString resourceFile_;
    QList<qint64> selectItemArray_;
    BaseMenuViewDelegate* delegate_ = nullptr;
};
