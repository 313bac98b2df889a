#pragma once

#include "data/ZVTrackMaterialModel.h"
#include "kit/ZVModal.h"

#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QProgressBar;
class ZVButton;
class ZVImportProgressControll;

// One record's element of the local index, made once (on the import's background thread) and
// shared by every later write of the index.
using LocalIndexElementPtr = std::shared_ptr<const zv::json::Json>;

class ZVImportProgressControllDelegate {
public:
    virtual ~ZVImportProgressControllDelegate() = default;
    // After the last file, before the window closes: the probed paths, their records and the
    // records' index elements, in order.
    virtual void importProgress(ZVImportProgressControll* controller, const QStringList& completion,
                                const std::vector<ZVTrackMaterialModelPtr>& batch,
                                const std::vector<LocalIndexElementPtr>& elements) {}
};

// The import window: probes the chosen files on a few background workers at once, shows the
// files in the order chosen as they are read and a percentage, and can be cancelled: the files
// already being read are finished, no other is started. The batch is
// handed to the delegate in memory; the temporary index mirrors it for a crash (at most four
// writes a second, and after the last file) and is emptied at the start of every run, so a run
// that ends early never hands back an older batch.
class ZVImportProgressControll : public ZVModalDialog {
    Q_OBJECT
public:
    using Probe = std::function<ZVTrackMaterialModelPtr(const QString& path)>;

    explicit ZVImportProgressControll(QWidget* parent = nullptr);
    ~ZVImportProgressControll() override;

    // Opens the window application-modal over `parent` and runs the import; returns when it closed.
    static void runImport(const QStringList& paths, ZVImportProgressControllDelegate* delegate, QWidget* parent,
                          const Probe& probe = {});

    void setFileArray(const QStringList& paths) { fileArray_ = paths; }
    void setMDelegate(ZVImportProgressControllDelegate* delegate) { delegate_ = delegate; }
    // The probe of one file (tests replace it); by default the media probe without its picture.
    void setProbe(Probe probe) { probe_ = std::move(probe); }
    void loadLocalData(const QStringList& paths);
    void cancelButtonClicked();
    void closeCustomWindow();

    double progrossVal() const { return progrossVal_; }
    QLabel* fileNameLabel() const { return fileNameLabel_; }
    QLabel* percentLabel() const { return percentLabel_; }
    ZVButton* cancelButton() const { return cancelButton_; }

signals:
    // Each progress update as shown ("33%").
    void progressShown(const QString& percentText);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void changeLanguage();
    void showProgress(const QString& path, int index, int total);

    struct RunState {
        std::atomic<bool> isCancel{false};
    };
    std::shared_ptr<RunState> state_ = std::make_shared<RunState>();
    QStringList fileArray_;
    ZVImportProgressControllDelegate* delegate_ = nullptr;
    Probe probe_;
    double progrossVal_ = 0;
    bool started_ = false;
    QLabel* titleLabel_ = nullptr;
    QLabel* fileNameLabel_ = nullptr;
    QLabel* percentLabel_ = nullptr;
    QProgressBar* importProgress_ = nullptr;
    ZVButton* cancelButton_ = nullptr;
};

// The element of an index file for a record: its properties without the picture or engine handle.
zv::json::Json localIndexElement(const ZVTrackMaterialModel& record);
// The records of an index document's "data" array.
std::vector<ZVTrackMaterialModelPtr> recordsOfLocalIndex(const zv::json::Json& index);
zv::json::Json localIndexOf(const std::vector<ZVTrackMaterialModelPtr>& records);
