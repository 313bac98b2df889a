#pragma once

#include "export/ZVExportQualityView.h"
#include "export/ZVSettingViewController.h"

#include <QStringList>
#include <QWidget>

#include <functional>

class QScrollArea;
class ZVButton;
class ZVExportContentView;

class ZVExportContentViewDelegate {
public:
    virtual ~ZVExportContentViewDelegate() = default;
    // The user pressed one of the three quality buttons.
    virtual void exportContentSelectedIndex(ZVExportContentView* view, qint64 index) {}
};

// The export dialog's settings: name, output folder, quality, resolution (with the advanced
// sheet), duration and size estimate. It owns the output folder (user default
// "lastFileDirectoryPath", else a folder in the user's videos folder) and lists the media files in it.
class ZVExportContentView : public QWidget, public ZVExportQualityViewDelegate, public ZVSettingViewControllerDelegate {
    Q_OBJECT
public:
    explicit ZVExportContentView(QWidget* parent = nullptr);

    ZVExportContentViewDelegate* mDelegate() const { return delegate_; }
    void setMDelegate(ZVExportContentViewDelegate* d) { delegate_ = d; }
    double duration() const { return duration_; }
    void setDuration(double seconds);
    qint64 fileSize() const { return fileSize_; }
    void setFileSize(qint64 kilobytes);
    bool hasVideo() const { return hasVideo_; }
    void setHasVideo(bool v) { hasVideo_ = v; }
    bool hasAudio() const { return hasAudio_; }
    void setHasAudio(bool v) { hasAudio_ = v; }
    // Whether the exported material has sound: a silent timeline's estimate never counts an audio rate.
    bool isContainsAudio() const { return isContainsAudio_; }
    void setIsContainsAudio(bool v) { isContainsAudio_ = v; }
    void setDirectoryClickBlock(std::function<void()> fn) { directoryClickBlock_ = std::move(fn); }
    const QStringList& fileArray() const { return fileArray_; }
    // Re-lists the media files of the output folder (names only; nothing is bookmarked).
    void getFileArray();
    // The folder the export goes to: the remembered one, else the default one (created).
    QString outputDirectory() const;
    void setDirectoryFieldText(const QString& path);
    // The folder chooser; a confirmed folder is remembered and listed.
    void directoryFileButtonAction();
    // Takes a folder as the chooser does when the user confirms it.
    void chooseDirectory(const QString& path);
    void advancedButtonAction();
    // The sheet the advanced button opens, sized for the current flags (not shown).
    ZVSettingWindowController* makeSettingSheet();

    void qualityViewSelectedIndex(ZVExportQualityView* view, qint64 index) override;
    void settingViewControllerDone(ZVSettingViewController* sheet, ZVExportModel& model, qint64 qualityIndex) override;
    void ChangeLoanguage();

    ZVLabel* nameField() const { return nameField_; }
    ZVLabel* directoryField() const { return directoryField_; }
    ZVButton* directoryFileButton() const { return directoryFileButton_; }
    ZVExportQualityView* qualityView() const { return qualityView_; }
    ZVLabel* videoSizeLabel() const { return videoSizeLabel_; }
    ZVLabel* durationLabel() const { return durationLabel_; }
    ZVLabel* fileSizeLabel() const { return fileSizeLabel_; }
    ZVButton* advancedButton() const { return advancedButton_; }

    // "HH:MM:SS.hh" of microseconds (hours not wrapped).
    static QString formatTime(qint64 microseconds);
    // "05 KB（…）", "1.00 MB（…）", "1.00 GB（…）" with the word of "Prediction".
    static QString fileSizeText(qint64 kilobytes);
    // Kilobytes of `seconds` at the set's video bit rate, plus its audio rate when `withAudio`.
    static qint64 estimateFileSize(double seconds, const ZVExportModel& model, bool withAudio);
    // The plain files directly in `folder` whose extension is a media extension.
    static QStringList mediaFileNames(const QString& folder);
    // The default output folder: the videos folder's "ZV Editor".
    static QString defaultDirectory();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void saveBookmark();
    ZVExportContentViewDelegate* delegate_ = nullptr;
    double duration_ = 0;
    qint64 fileSize_ = 0;
    bool hasVideo_ = false, hasAudio_ = false, isContainsAudio_ = true;
    std::function<void()> directoryClickBlock_;
    QStringList fileArray_;
    ZVLabel* titles_[6] = {};
    ZVLabel* nameField_ = nullptr;
    QWidget* directoryView_ = nullptr;
    QScrollArea* dirScrollView_ = nullptr;
    ZVLabel* directoryField_ = nullptr;
    ZVButton* directoryFileButton_ = nullptr;
    ZVExportQualityView* qualityView_ = nullptr;
    ZVLabel* videoSizeLabel_ = nullptr;
    ZVLabel* durationLabel_ = nullptr;
    ZVLabel* fileSizeLabel_ = nullptr;
    ZVButton* advancedButton_ = nullptr;
};
