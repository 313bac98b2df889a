#pragma once

#include "export/ZVExportContentView.h"
#include "export/ZVExportFormatView.h"
#include "export/ZVExportSuccessController.h"
#include "kit/ZVModal.h"

#include <QPointer>
#include <QWidget>

class ZVButton;
class ZVExportSuccessWindowController;
class ZVExportWindowController;

// The export dialog: container tiles on the left, the settings panel on the right, and Export,
// which runs the export in the progress window over the dialog.
class ZVExportViewController : public QWidget, public ZVExportTabViewDelegate, public ZVExportContentViewDelegate {
    Q_OBJECT
public:
    explicit ZVExportViewController(QWidget* parent = nullptr);

    // Opens the dialog for the timeline's clips (row → records) and returns when it closes.
    // `isPartExport`: each clip to a file of its own.
    static int showExportDialog(const ZVExportMaterialDic& clips, bool isPartExport, QWidget* parent = nullptr);
    // The same dialog, built and loaded but not shown (what showExportDialog runs).
    static ZVExportWindowController* createExportDialog(const ZVExportMaterialDic& clips, bool isPartExport,
                                                         QWidget* parent = nullptr);
    // What is exported, in seconds: the timeline's end, or for one file per clip the sum of the
    // clips' lengths (those files together are what the estimate is about).
    static double exportDuration(const ZVExportMaterialDic& clips, bool isPartExport);
    // Whether the clips exported carry sound: music, voice-over, and video clips with a sound track.
    static bool containsAudio(const ZVExportMaterialDic& clips);
    // The first free number of the default name among the folder's file names.
    static int defaultFileNumber(const QStringList& fileArray, const QString& ext);

    // ---- Set by the opener, in this order, before viewDidLoad ----
    const ZVExportMaterialDic& materialViewDic() const { return materialViewDic_; }
    void setMaterialViewDic(const ZVExportMaterialDic& dic) { materialViewDic_ = dic; }
    double duration() const { return duration_; }
    void setDuration(double d) { duration_ = d; }
    bool isPartExport() const { return isPartExport_; }
    void setIsPartExport(bool v) { isPartExport_ = v; }
    bool isContainsAudio() const { return isContainsAudio_; }
    void setIsContainsAudio(bool v);
    // Registers, lays out and selects the first container and Standard quality.
    void viewDidLoad();

    quint64 exportFormat() const { return exportFormat_; }
    const QString& videoFormatVal() const { return videoFormatVal_; }
    const QStringList& currentBitRateArray() const { return currentBitRateArray_; }
    bool hasVideo() const { return hasVideo_; }
    bool hasAudio() const { return hasAudio_; }
    ZVLabel* titleLabel() const { return titleLabel_; }
    ZVExportTabView* tabView() const { return tabView_; }
    ZVExportContentView* contentView() const { return contentView_; }
    ZVButton* exportButton() const { return exportButton_; }

    void exportTabViewSelectedFormat(ZVExportTabView* view, quint64 format) override;
    void exportContentSelectedIndex(ZVExportContentView* view, qint64 index) override;
    void fileNameDefaultSetting();
    void judgeVideo(int i);
    void exportButtonAction();
    // The run and its window for the current choice (null when the choice is incomplete).
    ZVExportSuccessWindowController* makeExportSuccessWindow();
    void showExportSuccessWindowController();
    void ChangeLoanguage();

    static constexpr int kWidth = 900; // the settings panel (width − 440) holds its quality row
    static constexpr int kHeight = 500;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showEstimate();
    ZVExportMaterialDic materialViewDic_;
    double duration_ = 0;
    bool isPartExport_ = false;
    bool isContainsAudio_ = false;
    quint64 exportFormat_ = 0;
    QString videoFormatVal_;
    QStringList currentBitRateArray_;
    bool hasVideo_ = false, hasAudio_ = false;
    ZVLabel* titleLabel_ = nullptr;
    ZVExportTabView* tabView_ = nullptr;
    ZVExportContentView* contentView_ = nullptr;
    ZVButton* exportButton_ = nullptr;
};

// The dialog's modal window.
class ZVExportWindowController : public ZVExportContentWindow<ZVExportViewController> {
public:
    using ZVExportContentWindow::ZVExportContentWindow;
};
