/*
 * Builds an editor page from a table of rows, each tying a slider, a number field and a reset
 * button to a getter and setter of the media record and to an engine function. Slider moves,
 * committed text and resets all go through one routine that writes the record, sends the value to
 * the engine and brings the controls into line. Until a media record is handed over, edits are
 * ignored. Cancel takes another path and writes back only what differs from the editor's copy. The
 * two pages at the end supply their tables, and the second also has the engine load a face model.
 */
#include "editing/ZVEditValueRowsPage.h"

#include "data/VEVirualVideo.h"
#include "data/ZVEditViewManager.h"
#include "data/ZVLanguageManager.h"
#include "kit/OnlyIntegerValueFormatter.h"
#include "kit/ZVButton.h"
#include "kit/ZVLabel.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "platform/Paths.h"

#include <QFontMetrics>
#include <QScrollArea>

#include <cmath>

ZVEditValueRowsPage::ZVEditValueRowsPage(std::vector<ZVEditValueRow> rows, QWidget* parent)
    : ZVEditPage(parent), rows_(std::move(rows)) {
    // Comes first, because it creates the content widget that the controls below take as parent.
    scrollView_ = makeScrollView(&contentView_);
    unsignedFormatter_ = new OnlyIntegerValueFormatter(this);
    signedFormatter_ = new OnlyIntegerValueHaveMinusFormatter(this);

    // Control set i belongs to row i; the rest of the class relies on both vectors having the same
    // order and length.
    for (size_t i = 0; i < rows_.size(); ++i) {
        const ZVEditValueRow& r = rows_[i];
        Controls c;
        c.title = ZVEditPageControls::title(contentView_, QString::fromLatin1(r.titleKey));
        c.slider =
            ZVEditPageControls::slider(contentView_, r.minimum, r.maximum, QString::fromLatin1(r.sliderName), this);
        c.field = ZVEditPageControls::field(contentView_, QString::fromLatin1(r.fieldName), this);
        // A row that cannot go below 0 does not let a minus sign be typed.
        c.field->setValidator(r.minimum < 0 ? signedFormatter_ : unsignedFormatter_);
        c.field->setStringValue(QStringLiteral("0"));
        c.reset = ZVEditPageControls::resetButton(contentView_, QString::fromLatin1(r.resetName));
        // The click handler keeps the index, not a pointer to the controls, since the vector can
        // move its elements as it grows.
        const int row = int(i);
        connect(c.reset, &QAbstractButton::clicked, this, [this, row] {
            resetRow(row);
            ZVEditPageRegistry::refreshPreviewSoon(this);
        });
        controls_.push_back(c);
    }
    // Title widths change with the language, and the slider column starts where the titles end.
    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { layoutRows(); });
}

ZVEditValueRowsPage::~ZVEditValueRowsPage() {
    // The registered callback holds a bare pointer to this page.
    zv::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
}

// For a row from -100 to 100, "150" gives 100 and "-250" gives -100. Empty text, letters or a
// number too long for 64 bits give 0. Parsing in 64 bits lets "3000000000" clamp to 100 instead of
// failing as an int would.
int ZVEditValueRowsPage::clampedFieldValue(const QString& text, int minimum, int maximum) {
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok) {
        return 0;
    }
    return int(std::clamp<qint64>(v, minimum, maximum));
}

// Touches the controls only, not the record or the engine; the reset button shows just while there
// is something to reset.
void ZVEditValueRowsPage::show(int row, int value) {
    const Controls& c = controls_[size_t(row)];
    c.slider->setDoubleValue(value);
    c.field->setStringValue(QString::number(value));
    c.reset->setVisible(value != rows_[size_t(row)].neutral);
}

// A row may have no engine function and then lives in the record alone. Callers must have checked
// that a media record is set.
void ZVEditValueRowsPage::sendRow(int row, int value) {
    if (const auto engine = rows_[size_t(row)].engine) {
        engine(media_->hMedia(), value);
    }
}

// The single path for edits. It needs a media record, a valid row and a value already within the
// row's range, because it checks none of these itself.
void ZVEditValueRowsPage::apply(int row, int value) {
    const ZVEditValueRow& r = rows_[size_t(row)];
    ((*media_).*(r.set))(value);
    sendRow(row, value);
    show(row, value);
}

// The editor's copy is not kept here, since cancelParameters is handed it again. With a null
// record the controls keep their last values and edits do nothing.
void ZVEditValueRowsPage::setMedia(const VEMediaPtr& media, const VEMediaPtr&) {
    media_ = media;
    if (!media_) {
        return;
    }
    // The controls follow the record, reset buttons included, so a clip opened with settings shows
    // how to take them off.
    for (int i = 0; i < rowCount(); ++i) {
        const ZVEditValueRow& r = rows_[size_t(i)];
        // Clamped for display only: a stored 130 shows as 100 in a row that ends there, while the
        // record keeps 130 until the user edits the row.
        show(i, int(std::clamp<qint64>(((*media_).*(r.get))(), r.minimum, r.maximum)));
    }
}

void ZVEditValueRowsPage::sliderMoved(VideoSlider* slider) {
    if (!media_) {
        return;
    }
    for (int i = 0; i < rowCount(); ++i) {
        if (controls_[size_t(i)].slider == slider) {
            // Rounds to whole numbers, halves away from zero: 12.5 becomes 13 and -12.5 becomes
            // -13. The rounded value is also set back on the slider.
            apply(i, int(std::lround(slider->doubleValue())));
            ZVEditPageRegistry::refreshPreviewNow();
            return;
        }
    }
}

void ZVEditValueRowsPage::actionMouseDownForTextFieldBlock(RDTextField* field) {
    field->becomeFirstResponder();
}

void ZVEditValueRowsPage::textFieldCommitted(RDTextField* field) {
    if (!media_) {
        return;
    }
    for (int i = 0; i < rowCount(); ++i) {
        if (controls_[size_t(i)].field == field) {
            const ZVEditValueRow& r = rows_[size_t(i)];
            // The value used is written back into the field, so a typed "150" turns into 100 in
            // front of the user.
            apply(i, clampedFieldValue(field->stringValue(), r.minimum, r.maximum));
            ZVEditPageRegistry::refreshPreviewSoon(this);
            return;
        }
    }
}

// Leaves the redraw of the preview to the caller; the reset button's handler asks for one.
void ZVEditValueRowsPage::resetRow(int row) {
    if (media_ && row >= 0 && row < rowCount()) {
        apply(row, rows_[size_t(row)].neutral);
    }
}

void ZVEditValueRowsPage::resetParameters() {
    for (int i = 0; i < rowCount(); ++i) {
        resetRow(i);
    }
}

void ZVEditValueRowsPage::cancelParameters(const ZVTrackMaterialModelPtr&, const VEMediaPtr& originMedia,
                                           const VEAudioPtr&) {
    if (!media_ || !originMedia) {
        return;
    }
    for (const ZVEditValueRow& r : rows_) {
        const qint64 was = ((*originMedia).*(r.get))();
        // Rows that still hold their original value are skipped, which spares the engine needless
        // calls.
        if (((*media_).*(r.get))() != was) {
            ((*media_).*(r.set))(was);
            // The row's index comes from its address, as the vector is contiguous. The value is
            // limited to what the engine's 32-bit argument can hold, not to the row's range, so an
            // original outside that range goes back as it was.
            sendRow(int(&r - rows_.data()), int32_t(std::clamp<qint64>(was, INT32_MIN, INT32_MAX)));
        }
    }
}

void ZVEditValueRowsPage::layoutRows() {
    const int W = std::max(320, scrollView_->viewport()->width());
    // The title column takes the widest title of the language shown, so that none is cut.
    int titleW = 110;
    for (size_t i = 0; i < controls_.size(); ++i) {
        // Measured from the key instead of the label's text, so it does not matter whether the
        // labels have already switched language.
        const QString text = localizedString(QString::fromLatin1(rows_[i].titleKey));
        titleW = std::max(titleW, QFontMetrics(controls_[i].title->font()).horizontalAdvance(text) + 12);
    }
    const int sliderX = 20 + titleW, fieldW = 56, resetW = 26;
    // The 40 covers the left margin of 20 and the gaps of 10 and 8, and leaves 2. In a viewport
    // 500 wide with a title column of 110, the slider starts at 130 and is 248 wide, the field
    // starts at 388 and the reset button at 452.
    const int sliderW = std::max(60, W - sliderX - fieldW - resetW - 40);
    int y = rowsTop_;
    for (const Controls& c : controls_) {
        c.title->setGeometry(20, y, titleW - 5, 26);
        c.slider->setGeometry(sliderX, y + 4, sliderW, 18);
        c.field->setGeometry(sliderX + sliderW + 10, y, fieldW, 26);
        c.reset->setGeometry(sliderX + sliderW + 10 + fieldW + 8, y, resetW, 26);
        y += 45;
    }
    // The scroll view does not size its content, so the height set here decides how far the page
    // scrolls.
    contentView_->resize(W, y + 10);
}

void ZVEditValueRowsPage::resizeEvent(QResizeEvent* event) {
    ZVEditPage::resizeEvent(event);
    // Must precede the layout, which reads the viewport's new width.
    scrollView_->setGeometry(rect());
    layoutRows();
}

// ---- The two pages ----

PaletteView::PaletteView(QWidget* parent)
    : ZVEditValueRowsPage(
          {
              {"gA2-MR-YTo.title", "contrastSlider", "contrastValueTextField", "contrastRefreshButton", -100, 100,
               &VEMedia::contrast, &VEMedia::setContrast, rdVESetMediaContrast},
              {"GBq-RP-lgO.title", "saturabilitySlider", "saturabilityValueTextField", "saturabilityRefreshButton",
               -100, 100, &VEMedia::saturability, &VEMedia::setSaturability, rdVESetMediaSaturation},
              {"GZ5-Gu-7KE.title", "brightnessSlider", "brightnessValueTextField", "brightRefreshButton", -100, 100,
               &VEMedia::brightness, &VEMedia::setBrightness, rdVESetMediaBright},
              {"pmz-ht-yDg.title", "tonalitySlider", "tonalityValueTextField", "tonalityRefreshButton", -100, 100,
               &VEMedia::tonality, &VEMedia::setTonality, rdVESetMediaWhiteBalance},
              {"jyb-rd-xAq.title", "sharpenSlider", "sharpenValueTextField", "sharpenRefreshButton", -100, 100,
               &VEMedia::sharpen, &VEMedia::setSharpen, rdVESetMediaSharp},
              {"nk0-iM-sbB.title", "vignettingSlider", "vignettingValueTextField", "vignetttingRefreshButton", 0, 100,
               &VEMedia::vignetting, &VEMedia::setVignetting, rdVESetMediaVignette},
          },
          parent) {}

// The first three rows start at 0 and so accept no minus sign; the last two run from -100 to 100.
// The face model is requested at construction, ahead of the first tab set-up.
SkinMainView::SkinMainView(QWidget* parent)
    : ZVEditValueRowsPage(
          {
              {"blurIntensity.title", "blurIntensitySlider", "blurIntensityValueLabel", "blurIntensityBtn", 0, 100,
               &VEMedia::beautyBlurIntensity, &VEMedia::setBeautyBlurIntensity, rdVESetMediaBeautyBlurIntensity},
              {"brightIntensity.title", "brightIntensitySlider", "brightIntensityValueLabel", "brightIntensityBtn", 0,
               100, &VEMedia::beautyBrightIntensity, &VEMedia::setBeautyBrightIntensity,
               rdVESetMediaBeautyBrightIntensity},
              {"toneIntensity.title", "toneIntensitySlider", "toneIntensityValueLabel", "toneIntensityBtn", 0, 100,
               &VEMedia::beautyToneIntensity, &VEMedia::setBeautyToneIntensity, rdVESetMediaBeautyToneIntensity},
              {"thinFace.title", "thinFaceSlider", "thinFaceValTextField", "thinFaceRefreshBtn", -100, 100,
               &VEMedia::beautyThinFaceIntensity, &VEMedia::setBeautyThinFaceIntensity, rdVESetMediaThinFaceIntensity},
              {"bigEye.title", "bigEyeSlider", "bigEyeValTextField", "bigEyeRefreshBtn", -100, 100,
               &VEMedia::beautyBigEyeIntensity, &VEMedia::setBeautyBigEyeIntensity, rdVESetMediaBigEyeIntensity},
          },
          parent) {
    startVEDlibFace();
}

// Set-up for a tab requests the model again, but only while some edit view is showing.
void SkinMainView::configData(quint64, quint64) {
    if (ZVEditViewManager::sharedManager().editViewShowType() != EditViewShowTypeNone) {
        startVEDlibFace();
    }
}

// Keep the conversion inside the call: the pointer refers to a temporary buffer that is freed when
// the statement ends.
void SkinMainView::startVEDlibFace() {
    const QString path = zv::Paths::resourcePath(QStringLiteral("face_small.dat"));
    // The engine loads the model in the background and ignores a second request for the same file.
    rdVEDlibFaceInit2(path.toUtf8().constData());
}
