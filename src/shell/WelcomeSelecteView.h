/*
 * Declares the manage bar and the interface through which it drives its owner. The bar knows only
 * how much is selected, not which entries, so the owner changes its own records on each action and
 * sets the state again when a single entry changes.
 */
#pragma once

#include <QWidget>

class ZVGraphicButton;
class WelcomeSelecteView;

// The methods have empty bodies, so an owner overrides just those it needs.
class WelcomeSelecteViewDelegate {
public:
    virtual ~WelcomeSelecteViewDelegate() = default;
    virtual void selecteViewStateChanged(WelcomeSelecteView* view, unsigned state) {}
    virtual void selecteViewAllSelectedAction(WelcomeSelecteView* view, ZVGraphicButton* sender) {}
    // Sent both when Select all is pressed with everything selected and as the first action of
    // Cancel.
    virtual void selecteViewAllUnselectedAction(WelcomeSelecteView* view, ZVGraphicButton* sender) {}
    virtual void selecteViewDeleteAction(WelcomeSelecteView* view, ZVGraphicButton* sender) {}
    virtual void selecteViewCancelAllAction(WelcomeSelecteView* view, ZVGraphicButton* sender) {}
};

// The recent list's manage bar: Select all, Delete and Cancel. Its state says how much of the shown
// list is selected (0 nothing, 1 some, 2 all) and decides whether Delete acts.
class WelcomeSelecteView : public QWidget {
    Q_OBJECT
public:
    explicit WelcomeSelecteView(QWidget* parent = nullptr);

    unsigned viewState() const { return viewState_; }
    // Takes 0, 1 or 2, updates the buttons and informs the delegate.
    void setViewState(unsigned state);
    WelcomeSelecteViewDelegate* mDelegate() const { return mDelegate_; }
    // The pointer is kept, not owned: the delegate must outlive the bar or be replaced by null
    // first.
    void setMDelegate(WelcomeSelecteViewDelegate* delegate) { mDelegate_ = delegate; }

    ZVGraphicButton* selecteAllButton() const { return selecteAllButton_; }
    ZVGraphicButton* deleteButton() const { return deleteButton_; }
    ZVGraphicButton* cancelButton() const { return cancelButton_; }
    QWidget* leftLineView() const { return leftLineView_; }
    QWidget* rightLineView() const { return rightLineView_; }
    QColor backgroundColor() const { return background_; }

    // The sender is only handed on to the delegate.
    void selecteAllButtonAction(ZVGraphicButton* sender);
    void deleteButtonAction(ZVGraphicButton* sender);
    void cancelButtonAction(ZVGraphicButton* sender);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void ChangeLoanguage();

    unsigned viewState_ = 0;
    WelcomeSelecteViewDelegate* mDelegate_ = nullptr;
    ZVGraphicButton* selecteAllButton_ = nullptr;
    ZVGraphicButton* deleteButton_ = nullptr;
    ZVGraphicButton* cancelButton_ = nullptr;
    QWidget* leftLineView_ = nullptr;
    QWidget* rightLineView_ = nullptr;
    // Has no default here; the constructor sets it.
    QColor background_;
};
