#pragma once

#include "data/ZVTrackMaterialModel.h"
#include "kit/ZVModal.h"

#include <QString>

#include <array>

class QLabel;
class ZVButton;

// The properties sheet of a local media file: name, location, duration and size, and for video
// and sound the codecs, picture size, frame rate, bit rates and channels. The file is probed
// afresh each time the sheet opens.
class ZVAttributeController : public ZVModalDialog {
    Q_OBJECT
public:
    enum Row {
        Name, Location, Duration, Size, VideoInfo, VideoEncoder, Resolution, FrameRate, VideoBitRate,
        AudioInfo, AudioEncoder, Channels, AudioBitRate, RowCount
    };

    explicit ZVAttributeController(const QString& filePath, QWidget* parent = nullptr);
    // Opens the sheet application-modal for the file; returns when it closed.
    static void showAttributes(const QString& filePath, QWidget* parent);

    const QString& filePath() const { return filePath_; }
    QString valueText(Row row) const;
    QString titleText(Row row) const;
    ZVButton* okButton() const { return okButton_; }
    void okButtonAction();
    void reloadDataOfAttribute();

    // The value texts of a probed record ("" where a row shows nothing for the file's kind).
    static std::array<QString, RowCount> valuesOf(const ZVTrackMaterialModel& record);

private:
    void changeLanguage();

    QString filePath_;
    QLabel* titleLabel_ = nullptr;
    std::array<QLabel*, RowCount> titles_{};
    std::array<QLabel*, RowCount> values_{};
    ZVButton* okButton_ = nullptr;
};
