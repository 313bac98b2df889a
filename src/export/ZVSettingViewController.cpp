/*
 * Builds the advanced export settings sheet and moves values between its controls and the shared
 * parameter set. Construction fills the pop-ups from the option lists and the current model; later
 * picks live in the widgets. A quality pick passes through the sheet into the video section's bit
 * rate title. Done reads the widgets back into the model, ends the modal run and then tells the
 * delegate, while Cancel just ends the run. A pop-up's title is its value, so the custom case is
 * found by comparing titles.
 */
#include "export/ZVSettingViewController.h"

#include "data/ZVLanguageManager.h"
#include "data/ZVProjectManager.h"
#include "export/ZVExportParameterData.h"
#include "kit/ZVButton.h"
#include "kit/ZVKitImages.h"
#include "kit/ZVViewFrame.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"

#include <QEvent>
#include <QLineEdit>
#include <QPainter>

namespace {

const QColor kCaption(0x99, 0x99, 0x99);
const QColor kSheet(0x1B, 0x1B, 0x1B);

// Looked up again at each call, so the comparison follows the current language. A pop-up row
// counts as custom when its text equals this string exactly.
QString customTitle() {
    return localizedString(QStringLiteral("Custom"));
}

ZVLabel* caption(QWidget* parent, const char* key) {
    return ZVExportLook::makeLabel(parent, 12, kCaption, ZVTextFieldBase::AlignRight, QString::fromLatin1(key));
}

ZVLabel* sectionTitle(QWidget* parent, const char* key) {
    return ZVExportLook::makeLabel(parent, 16, kCaption, ZVTextFieldBase::AlignLeft, QString::fromLatin1(key));
}

// Clears first, so a refill does not append a second set of rows. The title comes from the model,
// not the list, so a stored value missing from `items` is still passed on.
void fill(ZVExportPopUpButton* button, const QStringList& items, const QString& value) {
    button->removeAllItems();
    button->addItems(items);
    button->setTitle(value);
}

// The warning sign drawn when the images hold none.
QPixmap warningImage(const QColor& color) {
    QPixmap pm(30, 30);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QRectF(1, 1, 28, 28));
    // The mark has the sheet's own colour, so it looks cut out of the disc. The round cap also
    // turns the single point below into a visible dot.
    p.setPen(QPen(QColor(0x1B, 0x1B, 0x1B), 3.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(15, 7), QPointF(15, 17));
    p.drawPoint(QPointF(15, 23));
    return pm;
}

QPixmap namedOr(const char* name, const QColor& color) {
    QPixmap pm = ZVKitImages::named(QString::fromLatin1(name));
    return pm.isNull() ? warningImage(color) : pm;
}

// The grid both sections share: the title, the encoder at the top left, a control at the top
// right, and a captioned control at the bottom right.
void placeSectionGrid(QWidget* name, QWidget* encoderCaption, QWidget* encoder, QWidget* topRight,
                      QWidget* bottomRightCaption, QWidget* bottomRight, int w) {
    // `w` is the section's width, 535 in a 640 wide sheet. The right control then spans 351 to
    // 511, leaving 24 for the warning button, and its caption ends at 341, 10 before it. The left
    // column keeps the same gap: 90 to 100.
    name->setGeometry(0, 0, 75, 26);
    encoderCaption->setGeometry(0, 36, 90, 20);
    encoder->setGeometry(100, 36, 160, 26);
    topRight->setGeometry(w - 184, 36, 160, 26);
    bottomRightCaption->setGeometry(w - 284, 91, 90, 20);
    bottomRight->setGeometry(w - 184, 91, 160, 26);
}

} // namespace

// ---- ZVSettingVideoView ----

ZVSettingVideoView::ZVSettingVideoView(QWidget* parent) : QWidget(parent) {
    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { ChangeLoanguage(); });
    ZVViewFrame::setBackgroundColor(this, kSheet);
    nameLabel_ = sectionTitle(this, "VideoTrack");
    // The four pop-ups share one slot, and the tag tells popUpButtonAction which custom field to
    // toggle. The encoder's 0 matches no case there, as it has no such field.
    auto makeButton = [this](int tag) {
        auto* b = new ZVExportPopUpButton(this);
        b->setTag(tag);
        connect(b, &ZVExportPopUpButton::chosen, this, &ZVSettingVideoView::popUpButtonAction);
        return b;
    };
    encoderLabel_ = caption(this, "EncoderLabel");
    encoderButton_ = makeButton(0);
    fpsLabel_ = caption(this, "FpsLabel");
    fpsButton_ = makeButton(100);
    fpsCustomLabel_ = ZVExportLook::makeNumberField(this, QStringLiteral("25"), this);
    warningButton_ = new ZVButton(this);
    warningButton_->setNormalImage(namedOr("export_warning", QColor(0x99, 0x99, 0x99)));
    warningButton_->setHoverImage(namedOr("export_warning_blue", QColor(41, 126, 255)));
    warningButton_->setHighlightImage(warningButton_->hoverImage());
    for (auto set : {&ZVButton::setBackgroundNormalColor, &ZVButton::setBackgroundHoverColor,
                     &ZVButton::setBackgroundHighlightColor, &ZVButton::setBackgroundSelectedColor}) {
        (warningButton_->*set)(Qt::transparent);
    }
    warningButton_->setCanSelected(true);
    warningButton_->installEventFilter(this);
    resolutionLabel_ = caption(this, "ResolutionLabel");
    resolutionButton_ = makeButton(200);
    resolutionWCustomLabel_ = ZVExportLook::makeNumberField(this, QStringLiteral("1280"), this);
    resolutionXLabel_ = ZVExportLook::makeLabel(this, 12, kCaption, ZVTextFieldBase::AlignCenter);
    resolutionXLabel_->setStringValue(QStringLiteral("X"));
    resolutionXLabel_->hide();
    resolutionHCustomLabel_ = ZVExportLook::makeNumberField(this, QStringLiteral("720"), this);
    bitRateLabel_ = caption(this, "BitRateLabel");
    bitRateButton_ = makeButton(300);
    bitRateCustomLabel_ = ZVExportLook::makeNumberField(this, QStringLiteral("5000"), this);
    warningValView_ = new QWidget(this);
    warningValView_->setAttribute(Qt::WA_StyledBackground);
    warningValView_->setStyleSheet(QStringLiteral("background: #353535; border: 0.5px solid #8F8F8F;"));
    warningValLabel_ = ZVExportLook::makeLabel(warningValView_, 12, kCaption, ZVTextFieldBase::AlignLeft,
                                               QStringLiteral("WarningValLabel"));
    warningValLabel_->setMaximumNumberOfLines(4);
    warningValView_->hide();
    popUpMenu_ = new ZVSettingPopUpMenu(QString(), this);
    popUpMenu_->setMDelegate(this);
    // Must come last: it fills the pop-ups and the resolution menu created above.
    initParameterData();
}

ZVSettingVideoView::~ZVSettingVideoView() {
    // Cuts the link first, so the menu cannot call back into this view while it is being
    // destroyed.
    popUpMenu_->setMDelegate(nullptr);
}

void ZVSettingVideoView::resizeEvent(QResizeEvent*) {
    const int w = width();
    placeSectionGrid(nameLabel_, encoderLabel_, encoderButton_, fpsButton_, bitRateLabel_, bitRateButton_, w);
    fpsLabel_->setGeometry(w - 284, 36, 90, 20);
    warningButton_->setGeometry(w - 24, 40, 15, 15);
    fpsCustomLabel_->setGeometry(w - 181, 66, 153, 23);
    warningValView_->setGeometry(w - 194, 68, 180, 80);
    warningValLabel_->setGeometry(5, 0, 170, 75);
    // Starts at -30 with a width of 120, so it still ends at 90 like the encoder caption while
    // leaving more room for its text.
    resolutionLabel_->setGeometry(-30, 91, 120, 20);
    resolutionButton_->setGeometry(100, 91, 160, 26);
    resolutionWCustomLabel_->setGeometry(103, 123, 60, 20);
    resolutionXLabel_->setGeometry(164, 123, 15, 20);
    resolutionHCustomLabel_->setGeometry(180, 123, 60, 20);
    bitRateCustomLabel_->setGeometry(w - 181, 121, 153, 20);
    // The warning panel covers y 68 to 148, across the custom frame rate field and the bit rate
    // control, so it has to be on top.
    warningValView_->raise();
}

bool ZVSettingVideoView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == warningButton_) {
        if (event->type() == QEvent::Enter) {
            warningValView_->show();
        } else if (event->type() == QEvent::Leave) {
            warningValView_->hide();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ZVSettingVideoView::initParameterData() {
    ZVExportParameterData& data = ZVExportParameterData::shareParameterData();
    const ZVExportModel& m = data.exportModel();
    fill(encoderButton_, data.vcodec(), m.vcodec());
    fill(fpsButton_, data.r(), m.r());
    resolutionButton_->removeAllItems();
    // The frame sizes depend on the project's aspect ratio and live in a separate menu, whose
    // picks arrive in settingPopUpMenu. A ratio with no list gives null: the menu is detached, and
    // the button just shows the stored size.
    if (const QStringList* sizes = data.sizeListForRatio(ZVProjectManager::sharedManager().aspectRationValue())) {
        resolutionButton_->setPopUpMenu(popUpMenu_);
        popUpMenu_->clear(); // the menu appends rows: a refill starts from none
        popUpMenu_->setTitleArray(*sizes);
    } else {
        resolutionButton_->setPopUpMenu(nullptr);
    }
    resolutionButton_->setTitle(m.s());
    fill(bitRateButton_, data.b(), m.b());
}

void ZVSettingVideoView::setBitRateSting(const QString& rate) {
    if (bitRateButton_->title() != customTitle()) {
        bitRateButton_->setTitle(rate);
    }
}

void ZVSettingVideoView::showResolutionFields(bool shown) {
    resolutionWCustomLabel_->setVisible(shown);
    resolutionXLabel_->setVisible(shown);
    resolutionHCustomLabel_->setVisible(shown);
}

// Toggles visibility only, so a custom field keeps its text when the user picks a listed value and
// later returns to "Custom".
void ZVSettingVideoView::popUpButtonAction(ZVExportPopUpButton* button) {
    const bool custom = button->title() == customTitle();
    switch (button->tag()) {
    case 100:
        fpsCustomLabel_->setVisible(custom);
        break;
    case 200:
        showResolutionFields(custom);
        break;
    case 300:
        bitRateCustomLabel_->setVisible(custom);
        break;
    default:
        break;
    }
}

void ZVSettingVideoView::settingPopUpMenu(ZVSettingPopUpMenu* menu, long index) {
    // Read before the title is replaced: the old size seeds the custom fields below.
    const QString previous = resolutionButton_->title();
    if (index < 0 || index >= menu->titleArray().size()) {
        return;
    }
    resolutionButton_->setTitle(menu->titleArray().at(int(index)));
    if (resolutionButton_->title() == customTitle()) {
        showResolutionFields(true);
        // Splits the old size around the separator: "1280x720" puts 1280 in the width field and
        // 720 in the height field.
        const int first = previous.indexOf(QLatin1Char('x'));
        const int last = previous.lastIndexOf(QLatin1Char('x'));
        resolutionWCustomLabel_->setStringValue(first < 0 ? previous : previous.left(first));
        resolutionHCustomLabel_->setStringValue(last < 0 ? previous : previous.mid(last + 1));
    } else {
        showResolutionFields(false);
    }
}

void ZVSettingVideoView::labelMouseDownOutView(ZVLabel* label, QMouseEvent*) {
    // Frame rate is held to 1 … 60, bit rate to 1 … 99999, and sizes get just the upper limit of
    // 1920. For example, a frame rate of 75 becomes 60 and 0 becomes 1, but a width of 100 stays
    // until Done raises it to 240 in clampedSizeText.
    int upper = 0;
    bool rate = false;
    if (label == fpsCustomLabel_) {
        upper = 60;
        rate = true;
    } else if (label == resolutionWCustomLabel_ || label == resolutionHCustomLabel_) {
        upper = 1920;
    } else if (label == bitRateCustomLabel_) {
        upper = 99999;
        rate = true;
    } else {
        return;
    }
    // During editing the current text is taken from the field editor instead of the label, which
    // is why a correction below is written to both.
    const QString text = label->isEditing() ? label->fieldEditor()->text() : label->stringValue();
    if (text.trimmed().isEmpty()) {
        return; // Done gives an empty field its default
    }
    const int v = ZVExportLook::leadingInt(text);
    // A rate of 0 would make the encoder fall back silently: 1 is the least.
    const int bounded = v > upper ? upper : (rate && v < 1 ? 1 : v);
    // A value within its limits is left exactly as typed.
    if (bounded != v) {
        if (label->isEditing()) {
            label->fieldEditor()->setText(QString::number(bounded));
        }
        label->setStringValue(QString::number(bounded));
    }
}

// Refills from the option lists and the parameter set, so the titles go back to the stored values
// and not to picks that Done has yet to write.
void ZVSettingVideoView::ChangeLoanguage() {
    initParameterData();
    update();
}

// ---- ZVSettingAudioView ----

ZVSettingAudioView::ZVSettingAudioView(QWidget* parent) : QWidget(parent) {
    ZVViewFrame::setBackgroundColor(this, kSheet);
    nameLabel_ = sectionTitle(this, "Audio");
    // Needs no tag or connection: there are no custom fields to toggle, and Done reads the titles
    // directly.
    auto makeButton = [this] {
        auto* b = new ZVExportPopUpButton(this);
        return b;
    };
    encoderLabel_ = caption(this, "EncoderLabel");
    encoderButton_ = makeButton();
    samplingLabel_ = caption(this, "SamplingLabel");
    samplingButton_ = makeButton();
    soundLabel_ = caption(this, "SoundLabel");
    soundButton_ = makeButton();
    bitRateLabel_ = caption(this, "BitRateLabel");
    bitRateButton_ = makeButton();
    initParameterData();
}

void ZVSettingAudioView::resizeEvent(QResizeEvent*) {
    const int w = width();
    placeSectionGrid(nameLabel_, encoderLabel_, encoderButton_, samplingButton_, bitRateLabel_, bitRateButton_, w);
    samplingLabel_->setGeometry(w - 314, 36, 120, 20);
    soundLabel_->setGeometry(0, 91, 90, 20);
    soundButton_->setGeometry(100, 91, 160, 26);
}

void ZVSettingAudioView::initParameterData() {
    ZVExportParameterData& data = ZVExportParameterData::shareParameterData();
    const ZVExportModel& m = data.exportModel();
    fill(encoderButton_, data.acodec(), m.acodec());
    fill(samplingButton_, data.ar(), m.ar());
    fill(soundButton_, data.ac(), m.ac());
    fill(bitRateButton_, data.ab(), m.ab());
}

// ---- ZVSettingViewController ----

ZVSettingViewController::ZVSettingViewController(qint64 qualityIndex, bool hasVideo, bool hasAudio, QWidget* parent)
    : QWidget(parent), qualityIndex_(qualityIndex), hasVideo_(hasVideo), hasAudio_(hasAudio) {
    resize(kWidth, heightFor(hasVideo, hasAudio));
    ZVViewFrame::setBackgroundColor(this, kSheet);
    titleLabel_ = ZVExportLook::makeTitleStrip(this, QStringLiteral("ExportSets"));
    qualityView_ = new ZVSettingQualityView(this);
    qualityView_->setMDelegate(this);
    // A section that is left out keeps a null pointer, which the layout, the quality pick and Done
    // test before using it.
    if (hasVideo_) {
        videoView_ = new ZVSettingVideoView(this);
    }
    if (hasAudio_) {
        audioView_ = new ZVSettingAudioView(this);
    }
    cancelButton_ = ZVModal::makeButton(this, QString(), ZVModal::ButtonLook{Qt::white, QColor(0x44, 0x44, 0x44),
                                                                             QColor(0x0F, 0x7F, 0xFF),
                                                                             QColor(0x00, 0x72, 0xFF), {}, 2});
    cancelButton_->setTitleKey(QStringLiteral("CancelBtn"));
    connect(cancelButton_, &QAbstractButton::clicked, this, [this] { cancelButtonAction(); });
    doneButton_ = ZVModal::makeButton(this, QString(), ZVModal::ButtonLook{Qt::white, QColor(0x26, 0x87, 0xFF),
                                                                           QColor(0x0F, 0x7F, 0xFF),
                                                                           QColor(0x00, 0x72, 0xFF), {}, 2});
    doneButton_->setTitleKey(QStringLiteral("OkBtn"));
    connect(doneButton_, &QAbstractButton::clicked, this, [this] { doneButtonAction(); });
    // Loaded before the index is set below, because settingQualitySelectedIndex ignores any index
    // while this list is empty.
    currentBitRateArray_ =
        ZVExportFormat::defaultBitRateArray(ZVExportParameterData::shareParameterData().exportFormatString());
    qualityView_->setSelectedIndex(qualityIndex_);
}

int ZVSettingViewController::heightFor(bool hasVideo, bool hasAudio) {
    // Gives 560 with both sections, 383 for video alone, 368 for audio alone and 191 for neither.
    // The 177 is a section's 167 plus the gap of 10 used in resizeEvent, so change them together.
    // With both, audio ends at 499 and the buttons start at 500.
    return (hasVideo ? 560 : 368) - (hasAudio ? 0 : 177);
}

void ZVSettingViewController::resizeEvent(QResizeEvent*) {
    const int w = width(), h = height();
    titleLabel_->setGeometry(0, 0, w, 35);
    qualityView_->setGeometry(60, 60, w - 105, 70);
    // The audio section moves up into the video section's place when there is no video: it starts
    // at 155 instead of 332.
    int top = 155;
    if (videoView_) {
        videoView_->setGeometry(60, top, w - 105, 167);
        top += 167 + 10;
    }
    if (audioView_) {
        audioView_->setGeometry(60, top, w - 105, 167);
    }
    cancelButton_->setGeometry(w / 2 - 125, h - 60, 100, 35);
    doneButton_->setGeometry(w / 2 + 25, h - 60, 100, 35);
}

void ZVSettingViewController::settingQualitySelectedIndex(ZVSettingQualityView*, qint64 index) {
    // An index without a bit rate entry changes nothing, so the previous quality stays the one
    // reported by Done.
    if (index < 0 || index >= currentBitRateArray_.size()) {
        return;
    }
    qualityIndex_ = index;
    if (videoView_) {
        videoView_->setBitRateSting(currentBitRateArray_.at(int(index)));
    }
}

// Edits stay in the widgets until Done, so ending the run is enough to drop them.
void ZVSettingViewController::cancelButtonAction() {
    ZVModal::stopModal(this, QDialog::Rejected);
}

QString ZVSettingViewController::clampedSizeText(const QString& text) {
    QString t = text;
    // Works on text and returns text: empty or "100" gives "240", "2500" gives "1920", and "1080"
    // comes back unchanged.
    if (t.trimmed().isEmpty() || ZVExportLook::leadingInt(t) <= 239) {
        t = QStringLiteral("240");
    }
    if (ZVExportLook::leadingInt(t) >= 1921) {
        t = QStringLiteral("1920");
    }
    return t;
}

void ZVSettingViewController::doneButtonAction() {
    ZVExportModel& p = ZVExportParameterData::shareParameterData().exportModel();
    const QString custom = customTitle();
    // A typed rate below 1 (or none) would make the encoder fall back silently.
    auto rateText = [](const QString& typed, const char* fallback) {
        // An empty field takes the caller's fallback, "1" for frame rate and "100" for bit rate,
        // whereas a typed "0" becomes "1" in both cases.
        if (typed.trimmed().isEmpty()) {
            return QString::fromLatin1(fallback);
        }
        return ZVExportLook::leadingInt(typed) < 1 ? QStringLiteral("1") : typed;
    };
    if (videoView_) {
        const ZVSettingVideoView* v = videoView_;
        // There is no field for a custom encoder, so that title leaves the stored codec as it was.
        if (v->encoderButton()->title() != custom) {
            p.setVcodec(v->encoderButton()->title());
        }
        p.setR(v->fpsButton()->title() == custom ? rateText(v->fpsCustomLabel()->stringValue(), "1")
                                                 : v->fpsButton()->title());
        if (v->resolutionButton()->title() == custom) {
            // Joined with a lower-case x, the separator settingPopUpMenu looks for when it splits
            // a size.
            p.setS(clampedSizeText(v->resolutionWCustomLabel()->stringValue()) + QLatin1Char('x') +
                   clampedSizeText(v->resolutionHCustomLabel()->stringValue()));
        } else {
            p.setS(v->resolutionButton()->title());
        }
        p.setB(v->bitRateButton()->title() == custom ? rateText(v->bitRateCustomLabel()->stringValue(), "100")
                                                     : v->bitRateButton()->title());
    }
    if (audioView_) {
        p.setAcodec(audioView_->encoderButton()->title());
        p.setAr(audioView_->samplingButton()->title());
        p.setAc(audioView_->soundButton()->title());
        p.setAb(audioView_->bitRateButton()->title());
    }
    // The model is complete before the modal run ends, and the delegate is called after that. It
    // receives the shared object itself by reference, so changes it makes there persist.
    ZVModal::stopModal(this, QDialog::Accepted);
    if (delegate_) {
        delegate_->settingViewControllerDone(this, p, qualityIndex_);
    }
}
