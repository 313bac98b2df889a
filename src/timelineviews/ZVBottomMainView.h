#pragma once

#include <QPointer>
#include <QWidget>

class ZVTrackMainView;

// The lower half of the main window: the editing toolbar above the timeline panel. The main
// window's controller reaches the timeline only through the four calls below.
class ZVBottomMainView : public QWidget {
    Q_OBJECT
public:
    explicit ZVBottomMainView(QWidget* parent = nullptr);
    ~ZVBottomMainView() override;

    // The toolbar's place above the timeline; empty until the toolbar is built.
    QWidget* toolView() const { return toolView_; }
    ZVTrackMainView* trackMainView() const { return trackMainView_; }

    // Rebuilds rows and clip cells from the project the project manager has just read.
    void refreshBottomView();
    // Writes the open project (the autosave's write); false when the write failed.
    bool saveDocToDraft();
    // Writes the project and records it in the recent list (closing the window); false on failure.
    bool saveProjectAndConver();
    // Ends a running archive progress window.
    void closePopupWindows();

private:
    QPointer<QWidget> toolView_;
    QPointer<ZVTrackMainView> trackMainView_;
};
