#pragma once

#include "editing/ZVEditPage.h"
#include "engine/include/rdve.h"
#include "kit/RDTextField.h"
#include "kit/VideoSlider.h"

#include <vector>

class QScrollArea;
class QValidator;
class ZVButton;
class ZVLabel;

// One whole-number setting of a clip's medium shown as a row: title, slider, value field and a
// reset button that is shown while the value is not the row's neutral one.
struct ZVEditValueRow {
    const char* titleKey;
    const char* sliderName;
    const char* fieldName;
    const char* resetName;
    int minimum;
    int maximum;
    qint64 (VEMedia::*get)() const;
    void (VEMedia::*set)(qint64);
    int32_t (*engine)(RDVE_MEDIA, int32_t); // null: the page sends the row itself (sendRow)
    int neutral = 0;
};

// A clip editor page made of value rows. Every change goes at once into the live record and the
// engine medium and reaches the preview; Reset sets every row to its neutral value, Cancel writes
// back only the rows that differ from the opening copy.
class ZVEditValueRowsPage : public ZVEditPage, public ProgressSliderDelegate, public RDTextFieldDelegate {
    Q_OBJECT
public:
    ZVEditValueRowsPage(std::vector<ZVEditValueRow> rows, QWidget* parent = nullptr);
    ~ZVEditValueRowsPage() override;

    void setMedia(const VEMediaPtr& media, const VEMediaPtr& originMedia) override;
    void resetParameters() override;
    void cancelParameters(const ZVTrackMaterialModelPtr& model, const VEMediaPtr& originMedia,
                          const VEAudioPtr& originAudio) override;

    // A row's value from its slider (drag and release alike), from a committed field, from its reset
    // button.
    void sliderMoved(VideoSlider* slider);
    void textFieldCommitted(RDTextField* field);
    void resetRow(int row);

    // The value a field's text stands for in a row: empty (or a lone sign) is 0, else clamped.
    static int clampedFieldValue(const QString& text, int minimum, int maximum);

    int rowCount() const { return int(rows_.size()); }
    ZVLabel* title(int row) const { return controls_[size_t(row)].title; }
    VideoSlider* slider(int row) const { return controls_[size_t(row)].slider; }
    RDTextField* field(int row) const { return controls_[size_t(row)].field; }
    ZVButton* resetButton(int row) const { return controls_[size_t(row)].reset; }
    const VEMediaPtr& media() const { return media_; }

    void actionProgressForProgressSliderBlock(QMouseEvent*, VideoSlider* s, float) override { sliderMoved(s); }
    void actionMouseUpForProgressSliderBlock(QMouseEvent*, VideoSlider* s, float) override { sliderMoved(s); }
    void actionMouseDownForTextFieldBlock(RDTextField* field) override;
    void actionMouseUpForTextFieldBlock(RDTextField* field) override { textFieldCommitted(field); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Hands a row's value, already in the record, to the engine.
    virtual void sendRow(int row, int value);
    // Shows a value in a row's controls without writing it.
    void show(int row, int value);
    QWidget* contentView() const { return contentView_; }
    int rowsTop_ = 15;

private:
    struct Controls {
        ZVLabel* title = nullptr;
        VideoSlider* slider = nullptr;
        RDTextField* field = nullptr;
        ZVButton* reset = nullptr;
    };
    void apply(int row, int value);
    void layoutRows();

    std::vector<ZVEditValueRow> rows_;
    std::vector<Controls> controls_;
    VEMediaPtr media_;
    QScrollArea* scrollView_ = nullptr;
    QWidget* contentView_ = nullptr;
    QValidator* unsignedFormatter_ = nullptr;
    QValidator* signedFormatter_ = nullptr;
};

// The colour page: contrast, saturation, brightness, white balance, sharpen and vignette.
class PaletteView : public ZVEditValueRowsPage {
    Q_OBJECT
public:
    explicit PaletteView(QWidget* parent = nullptr);
};

// The beauty page: smoothing, brightening, skin tone, thin face and big eyes. It hands the engine
// the shipped face model when it is made and whenever its tab is set up for an open editor.
class SkinMainView : public ZVEditValueRowsPage {
    Q_OBJECT
public:
    explicit SkinMainView(QWidget* parent = nullptr);
    void configData(quint64 tabType, quint64 materialType) override;
    static void startVEDlibFace();
};
