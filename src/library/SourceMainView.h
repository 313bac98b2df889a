#pragma once

#include "library/SourceSegmentView.h"

#include <QColor>
#include <QPixmap>
#include <QWidget>

#include <array>
#include <vector>

class QLabel;
class SourceLocalView;
class SourceMaterialView;
class SourceMenuItem;
class SourceMenuView;
class SourceMusicView;

// One entry of the library's tab menu.
struct SourceMenuModel {
    QString title; // already localised
    QString image;
    QString selectedImage;
};

class SourceMenuItemDelegate {
public:
    virtual ~SourceMenuItemDelegate() = default;
    virtual void sourceMenuItemCilcked(SourceMenuItem* item) = 0;
};

// One entry of the tab menu: a picture above its name, or the name alone when the entry is too low.
class SourceMenuItem : public QWidget {
    Q_OBJECT
public:
    explicit SourceMenuItem(QWidget* parent = nullptr);

    void setSelected(bool selected);
    bool selected() const { return selected_; }
    void setImage(const QPixmap& image);
    void setTextString(const QString& text);
    void setTextColor(const QColor& color);
    QPixmap selectedImage, highlightedImage;
    QString selectedText, highlightedText;
    QColor selectedTextColor, highlightedTextColor;
    qint64 viewTag = 0;
    SourceMenuItemDelegate* mDelegate = nullptr;

    QLabel* imageView() const { return imageView_; }
    QLabel* nameField() const { return nameField_; }
    // Whether the picture is shown (the entry is higher than 62 points).
    bool showsImage() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void applyLook(const QPixmap& image, const QString& text, const QColor& color, const QColor& background);
    void showNormal();
    void showSelected();
    void layoutSubviews();

    QPixmap image_;
    QString textString_;
    QColor textColor_{147, 147, 147};
    bool selected_ = false;
    QLabel* imageView_ = nullptr;
    QLabel* nameField_ = nullptr;
};

class SourceMenuView;
class SourceMenuViewDelegate {
public:
    virtual ~SourceMenuViewDelegate() = default;
    virtual void sourceMenuView(SourceMenuView* view, qint64 selectedAtIndex) = 0;
};

// The library's vertical tab menu.
class SourceMenuView : public QWidget, public SourceMenuItemDelegate {
    Q_OBJECT
public:
    explicit SourceMenuView(QWidget* parent = nullptr);
    void setDataSourceArray(const std::vector<SourceMenuModel>& entries);
    void setFrame(const QRect& frame);
    qint64 selectIndex() const { return selectIndex_; }
    const std::vector<SourceMenuItem*>& items() const { return items_; }
    SourceMenuViewDelegate* mDelegate = nullptr;
    void sourceMenuItemCilcked(SourceMenuItem* item) override;

private:
    void rebuild();
    std::vector<SourceMenuModel> dataSourceArray_;
    std::vector<SourceMenuItem*> items_;
    qint64 selectIndex_ = 0;
};

// The video tab: local media, backdrops, text openings and text endings under a segment bar.
class SourceVideoTabView : public QWidget, public SourceSegmentViewDelegate {
    Q_OBJECT
public:
    explicit SourceVideoTabView(QWidget* parent = nullptr);
    SourceSegmentView* segmentView() const { return segment_; }
    SourceLocalView* localView() const { return localView_; }
    SourceMaterialView* backdropView() const { return backdropView_; }
    SourceMaterialView* textHeaddropView() const { return textHeaddropView_; }
    SourceMaterialView* textEnddropView() const { return textEnddropView_; }
    void requestMaterialCategory();
    void loadData() {}
    void sourceSegmentView(SourceSegmentView* view, qint64 clickedAtIndex) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void setTitles();
    SourceSegmentView* segment_;
    SourceLocalView* localView_;
    SourceMaterialView* backdropView_;
    SourceMaterialView* textHeaddropView_;
    SourceMaterialView* textEnddropView_;
};

// The music tab: music and sound effects under a segment bar.
class SourceMusicTabView : public QWidget, public SourceSegmentViewDelegate {
    Q_OBJECT
public:
    explicit SourceMusicTabView(QWidget* parent = nullptr);
    SourceSegmentView* segmentView() const { return segment_; }
    SourceMusicView* musicView() const { return musicView_; }
    SourceMusicView* audioView() const { return audioView_; }
    void requestMusicCategory();
    void loadData();
    void sourceSegmentView(SourceSegmentView* view, qint64 clickedAtIndex) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void setTitles();
    SourceSegmentView* segment_;
    SourceMusicView* musicView_;
    SourceMusicView* audioView_;
};

// The tab view: eight panels, one shown at a time.
class SourceTabView : public QWidget {
    Q_OBJECT
public:
    // The catalogue kinds of the material panels of tabs 1 to 6.
    static constexpr std::array<quint64, 6> kPanelTypes{3, 6, 7, 8, 9, 10};

    explicit SourceTabView(QWidget* parent = nullptr);
    void setSelectIndex(qint64 index);
    SourceVideoTabView* videoTabView() const { return videoTabView_; }
    // Tabs 1 to 6: text, effect, transition, filter, overlay, sticker.
    SourceMaterialView* materialView(int tab) const { return materialViews_[static_cast<size_t>(tab - 1)]; }
    SourceMusicTabView* musicTabView() const { return musicTabView_; }
    // The eight panels in tab order.
    std::vector<QWidget*> panels() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* contentView_;
    SourceVideoTabView* videoTabView_;
    std::array<SourceMaterialView*, 6> materialViews_{};
    SourceMusicTabView* musicTabView_;
};

// The media library: the tab menu on the left, the tab view beside it.
class SourceMainView : public QWidget, public SourceMenuViewDelegate {
    Q_OBJECT
public:
    static constexpr int kMenuWidth = 90;

    explicit SourceMainView(QWidget* parent = nullptr);
    SourceMenuView* menuView() const { return menuView_; }
    SourceTabView* tabView() const { return tabView_; }
    void loadMenuData();
    // The first tab, as a new window opens on.
    void showFirstTab();
    // The eight entries (the music one last); the menu offers all of them.
    static std::vector<SourceMenuModel> menuEntries();
    void sourceMenuView(SourceMenuView* view, qint64 selectedAtIndex) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    SourceMenuView* menuView_;
    SourceTabView* tabView_;
};
