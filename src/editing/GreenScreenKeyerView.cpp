/*
 * Holds one clip's chroma key in its record: an on flag, a colour, two alpha limits and an edge
 * size. Moving a row arrives through sendRow and picking a colour through didTextChangeColor, and
 * both end in sendKey, which reads the whole key back from the record, so a new value has to be
 * stored there before the call. setEnabledLook keeps the rows, the swatch and the answer of
 * keyingEnabled in step.
 */
#include "editing/GreenScreenKeyerView.h"

#include "editing/SetUpMainVideoView.h"
#include "kit/ZVLabel.h"
#include "kit/ZVTextMeasure.h"

#include <QColorDialog>

namespace {
constexpr int kEdgeRow = 0, kLowerRow = 1;

// The record counts in 64 bits and the engine in 32, so a value out of range is pinned to the
// nearest end instead of wrapping: 3000000000 becomes 2147483647.
int32_t asInt32(qint64 v) {
    return int32_t(std::clamp<qint64>(v, INT32_MIN, INT32_MAX));
}
} // namespace

GreenScreenKeyerView::GreenScreenKeyerView(QWidget* parent)
    : ZVEditValueRowsPage(
          {
              {"EdgeTitleLabel.string", "edgeProcessSlider", "edgeProcessTextField", "edgeRefreshButton", 0, 100,
               &VEMedia::nEdgeSize, &VEMedia::setNEdgeSize, nullptr, 50},
              {"AlphaLowThresholdTitleLabel.string", "alphaLowThresholdSlider", "alphaLowThresholdTextField",
               "alphaRefreshButton", 0, 100, &VEMedia::nAlphaLower, &VEMedia::setNAlphaLower, nullptr, 50},
          },
          parent) {
    rowsTop_ = 65;
    selectColorLabel_ = new ZVLabel(contentView());
    selectColorLabel_->setLocalizedKey(QStringLiteral("SelectColorLabel,string"));
    selectColorLabel_->setTextColor(QColor(204, 204, 204));
    selectColorLabel_->setFont(ZVTextMeasure::systemFont(13));
    selectColorLabel_->setMaximumNumberOfLines(1);
    colorSelectView_ = new ZVBackgroundButton(ZVBackgroundButton::Colour, contentView());
    colorSelectView_->setObjectName(QStringLiteral("colorSelectView"));
    connect(colorSelectView_, &QAbstractButton::clicked, this, [this] { selectColorClick(); });
    // With no clip attached yet the page starts locked, both rows at 50, as resetParameters leaves
    // it.
    setEnabledLook(false);
    show(kEdgeRow, 50);
    show(kLowerRow, 50);
}

GreenScreenKeyerView::~GreenScreenKeyerView() {
    // The panel is a child of the window, not of this page, so it has to be deleted here.
    // Disconnecting first keeps its signals away from a page that is being destroyed.
    if (colorPanel_) {
        colorPanel_->disconnect(this);
        colorPanel_->close();
        delete colorPanel_;
    }
}

void GreenScreenKeyerView::sendKey() const {
    const VEMediaPtr& m = media();
    if (!m) {
        return;
    }
    rdVESetMediaChromaKey(m->hMedia(), asInt32(m->nEnable()), asInt32(m->clrR()), asInt32(m->clrG()),
                          asInt32(m->clrB()), asInt32(m->nAlphaLower()), asInt32(m->nAlphaUpper()),
                          asInt32(m->nEdgeSize()));
}

// Row and value are ignored because the engine takes the key as a whole.
void GreenScreenKeyerView::sendRow(int, int) {
    sendKey();
}

void GreenScreenKeyerView::setEnabledLook(bool enabled) {
    enabledLook_ = enabled;
    for (int i = 0; i < rowCount(); ++i) {
        slider(i)->setSlideable(enabled);
        slider(i)->setEnabled(enabled);
        field(i)->setEditable(enabled);
        field(i)->setTextColor(enabled ? QColor(153, 153, 153) : QColor(90, 90, 90));
    }
    // Unlocking leaves the swatch alone; setMedia and didTextChangeColor paint it with the key
    // colour themselves.
    if (!enabled) {
        colorSelectView_->setFillColor(Qt::transparent);
    }
}

void GreenScreenKeyerView::setMedia(const VEMediaPtr& m, const VEMediaPtr& originMedia) {
    ZVEditValueRowsPage::setMedia(m, originMedia);
    if (!m) {
        return;
    }
    const bool on = m->nEnable() == 1;
    setEnabledLook(on);
    if (on) {
        // Only the low eight bits of each channel are used, which keeps them within the 0 to 255
        // that QColor accepts.
        colorSelectView_->setFillColor(QColor(int(m->clrR()) & 0xFF, int(m->clrG()) & 0xFF, int(m->clrB()) & 0xFF));
    }
    sendKey();
}

void GreenScreenKeyerView::selectColorClick() {
    // The panel is built at the first click and reused afterwards. It needs no buttons, since each
    // colour change is applied at once.
    if (!colorPanel_) {
        colorPanel_ = new QColorDialog(window());
        colorPanel_->setObjectName(QStringLiteral("chromaKeyColorPanel"));
        colorPanel_->setOption(QColorDialog::NoButtons);
        connect(colorPanel_, &QColorDialog::currentColorChanged, this,
                [this](const QColor& c) { didTextChangeColor(c); });
    }
    colorPanel_->show();
    colorPanel_->raise();
}

void GreenScreenKeyerView::didTextChangeColor(const QColor& colour) {
    const VEMediaPtr& m = media();
    if (!m || !colour.isValid()) {
        return;
    }
    const QColor rgb = colour.toRgb();
    // Channels are stored as whole numbers from 0 to 255, so a full red of 1.0 becomes 255. Colour
    // and flag go into the record before sendKey reads them.
    m->setClrR(qint64(rgb.redF() * 255));
    m->setClrG(qint64(rgb.greenF() * 255));
    m->setClrB(qint64(rgb.blueF() * 255));
    m->setNEnable(1);
    colorSelectView_->setFillColor(rgb);
    setEnabledLook(true);
    sendKey();
    ZVEditPageRegistry::refreshPreviewSoon(this);
}

void GreenScreenKeyerView::resetParameters() {
    setEnabledLook(false);
    const VEMediaPtr& m = media();
    if (!m) {
        show(kEdgeRow, 50);
        show(kLowerRow, 50);
        return;
    }
    m->setNEnable(0);
    m->setClrR(0);
    m->setClrG(0);
    m->setClrB(0);
    m->setNAlphaLower(50);
    m->setNAlphaUpper(0);
    m->setNEdgeSize(50);
    show(kEdgeRow, 50);
    show(kLowerRow, 50);
    sendKey();
}

void GreenScreenKeyerView::cancelParameters(const ZVTrackMaterialModelPtr&, const VEMediaPtr& o, const VEAudioPtr&) {
    const VEMediaPtr& m = media();
    if (!m || !o) {
        return;
    }
    if (colorPanel_) {
        colorPanel_->hide();
    }
    m->setNEnable(o->nEnable());
    m->setClrR(o->clrR());
    m->setClrG(o->clrG());
    m->setClrB(o->clrB());
    m->setNAlphaLower(o->nAlphaLower());
    m->setNAlphaUpper(o->nAlphaUpper());
    m->setNEdgeSize(o->nEdgeSize());
    sendKey();
}

void GreenScreenKeyerView::doneParameters() {
    // The panel goes with the editor.
    if (colorPanel_) {
        colorPanel_->hide();
    }
}

void GreenScreenKeyerView::resizeEvent(QResizeEvent* event) {
    ZVEditValueRowsPage::resizeEvent(event);
    selectColorLabel_->setGeometry(20, 20, 105, 26);
    colorSelectView_->setGeometry(130, 20, 54, 26);
}
