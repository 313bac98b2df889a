#pragma once

#include "data/ZVRecentlyManager.h"

#include <QWidget>

class QMouseEvent;
class ZVFlippedImageView;
class ZVGraphicButton;
class ZVLabel;
class WelcomeCollectionItem;

class WelcomeCollectionItemDelegate {
public:
    virtual ~WelcomeCollectionItemDelegate() = default;
    virtual void welcomeCollectionItemCilcked(WelcomeCollectionItem* item, QMouseEvent* event) {}
    virtual void welcomeCollectionItemDeleteEvent(WelcomeCollectionItem* item, QMouseEvent* event) {}
    virtual void welcomeCollectionItemRightClicked(WelcomeCollectionItem* item, QMouseEvent* event) {}
};

// One recent project as a row of the welcome window: cover, name, modification time and a delete button.
// The shared record lives in the controller's lists; the tile keeps a copy for display only.
class WelcomeCollectionItem : public QWidget {
    Q_OBJECT
public:
    explicit WelcomeCollectionItem(QWidget* parent = nullptr);

    const WelcomeCollectionModel& itemModel() const { return itemModel_; }
    void setItemModel(const WelcomeCollectionModel& model);
    bool isShowSelecte() const { return isShowSelecte_; }
    void setIsShowSelecte(bool show);
    int viewTag() const { return viewTag_; }
    void setViewTag(int tag) { viewTag_ = tag; }
    WelcomeCollectionItemDelegate* mDelegate() const { return mDelegate_; }
    void setMDelegate(WelcomeCollectionItemDelegate* delegate) { mDelegate_ = delegate; }
    // Marked as selected in manage mode.
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);

    ZVFlippedImageView* contentImageView() const { return contentImageView_; }
    ZVLabel* nameLabel() const { return nameLabel_; }
    ZVLabel* timeLabel() const { return timeLabel_; }
    ZVGraphicButton* deleteButton() const { return deleteButton_; }

    void selectButtonAction();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void finishItemModel(); // the labels and selection of the model set
    WelcomeCollectionModel itemModel_;
    QString shownCover_; // the cover file (and its time) asked for or shown; empty for none
    bool isShowSelecte_ = false;
    bool selected_ = false;
    int viewTag_ = 0;
    WelcomeCollectionItemDelegate* mDelegate_ = nullptr;
    ZVFlippedImageView* contentImageView_ = nullptr;
    ZVLabel* nameLabel_ = nullptr;
    ZVLabel* timeLabel_ = nullptr;
    ZVGraphicButton* deleteButton_ = nullptr;
};
