#pragma once

#include "data/ZVSubtitleBaseModel.h"
#include "kit/ZVProgressSheetWindow.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>

class QCloseEvent;
class QProgressBar;
class ZVButton;
class ZVLabel;
class ZVTrackMaterialView;
class ZVUndoEditSubtitleModel;

// The progress panel of "apply to all": every subtitle clip takes the style's text piece with its own
// text. Pictures are drawn on a background queue; each clip's pieces and engine captions change on
// the main thread, one clip at a time, so Cancel stops between two clips and leaves every clip
// either as it was or wholly restyled.
class ApplySubtitleViewController : public QWidget {
    Q_OBJECT
public:
    explicit ApplySubtitleViewController(QWidget* parent = nullptr);
    ~ApplySubtitleViewController() override;

    void setMaterialViewArray(const QList<ZVTrackMaterialView*>& cells);
    void setTextModel(const std::shared_ptr<ZVSubtitleTextModel>& model) { textModel_ = model; }

    // Starts the pass (the progress sheet calls it when it runs); returns at once. Without a style
    // or clips the sheet closes at once.
    void loadKJDData() { applySubtitleToAll(); }
    void applySubtitleToAll();
    void cancelButtonClicked();
    void closeCustomWindow();
    void ChangeLoanguage();

    // What the pass changed so far (one undo step); never null.
    const std::shared_ptr<ZVUndoEditSubtitleModel>& record() const { return record_; }
    bool isFinished() const { return finished_; }
    double progrossVal() const { return progrossVal_; }
    ZVLabel* titleLabel() const { return titleLabel_; }
    ZVLabel* percentLabel() const { return percentLabel_; }
    QProgressBar* importProgress() const { return importProgress_; }
    ZVButton* cancelButton() const { return cancelButton_; }

signals:
    // After each restyled clip, in percent.
    void progressChanged(double percent);

private:
    void applyAtIndex(qsizetype index);
    void finish();

    QList<QPointer<ZVTrackMaterialView>> cells_;
    std::shared_ptr<ZVSubtitleTextModel> textModel_;
    std::shared_ptr<ZVUndoEditSubtitleModel> record_;
    bool cancelled_ = false;
    bool finished_ = false;
    double progrossVal_ = 0;
    ZVLabel* titleLabel_;
    ZVLabel* percentLabel_;
    QProgressBar* importProgress_;
    ZVButton* cancelButton_;
};

// The modal window around the panel; its close button cancels like the panel's Cancel.
class ApplySubtitleWindowController : public ZVProgressSheet<ApplySubtitleViewController> {
public:
    explicit ApplySubtitleWindowController(QWidget* parent = nullptr);

    // Restyles `cells` with `style` behind the modal sheet and returns what changed.
    static std::shared_ptr<ZVUndoEditSubtitleModel>
    run(const QList<ZVTrackMaterialView*>& cells, const std::shared_ptr<ZVSubtitleTextModel>& style, QWidget* parent);

protected:
    void closeEvent(QCloseEvent* event) override;
};
