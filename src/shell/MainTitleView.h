#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QMenu;
class ZVLabel;
class ZVTitleMoreView;

// The band across the top of the main window: the project's file name in the middle, the time of
// the last autosave on the right, a menu of service links behind the more icon; a double click
// zooms the window.
class MainTitleView : public QWidget {
    Q_OBJECT
public:
    using UrlAction = std::function<void(const QString& url)>;

    explicit MainTitleView(QWidget* parent = nullptr);

    ZVLabel* openFileLabel() const { return openFileLabel_; }
    ZVLabel* saveDraftLabel() const { return saveDraftLabel_; }
    // Both made on first use.
    ZVTitleMoreView* moreImageView();
    QMenu* moreMenu() const { return moreMenu_; }
    const QString& titleString() const { return titleString_; }

    // Shows the file name; an empty one leaves the label as it was.
    void setTitleString(const QString& title);
    // "Autosaved  HH:mm" with the current time.
    void updateSaveDraftTime();
    // The autosave failed: says so with the reason, instead of a time.
    void showSaveDraftFailed(const QString& reason);
    bool saveDraftFailed() const { return saveDraftFailed_; }
    // No file name and no autosave line, as the bar first shows.
    void reset();
    // Rebuilds the more menu in the current language (when it exists).
    void setNeedsLayout(bool needs);
    void closePopupWindows() {}
    void initMoreMenu();
    // Opens links (the desktop's browser unless set).
    void setUrlAction(UrlAction action) { urlAction_ = std::move(action); }
    // Pops the more menu up under the icon; the test hook replaces the blocking pop-up.
    void setMenuPopup(std::function<void(QMenu*, QPoint)> popup) { menuPopup_ = std::move(popup); }

    static constexpr int kHeight = 38;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void layoutViews();
    void openLink(const QString& key);

    ZVLabel* openFileLabel_ = nullptr;
    ZVLabel* saveDraftLabel_ = nullptr;
    QPointer<ZVTitleMoreView> moreImageView_;
    QMenu* moreMenu_ = nullptr;
    QString titleString_;
    bool saveDraftFailed_ = false;
    bool doubleClicking_ = false;
    UrlAction urlAction_;
    std::function<void(QMenu*, QPoint)> menuPopup_;
};
