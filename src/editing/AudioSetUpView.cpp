/*
 * Runs the page of sound settings for one clip: speed, volume, fades, effect and noise reduction.
 * An edit goes at once into the clip's record and on to the engine, with isMusic_ choosing between
 * the VEAudio and the VEMedia; speed applies to music and voice and leaves as notifications
 * instead of an engine call. configData and setMaterialModel have to run before setAudio or
 * setMedia, because those two fill the controls through load. They also set editing_, and the
 * slider, field, effect and noise handlers ignore input while it is false. doneParameters and
 * cancelParameters clear it, the latter after comparing against the original clip.
 */
#include "editing/AudioSetUpView.h"

#include "data/VEVirualVideo.h"
#include "data/ZVLanguageManager.h"
#include "data/ZVTrackMaterialEngine.h"
#include "engine/include/rdve.h"
#include "kit/OnlyIntegerValueFormatter.h"
#include "kit/ZVButton.h"
#include "kit/ZVLabel.h"
#include "kit/ZVTextMeasure.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"

#include <QCheckBox>
#include <QComboBox>
#include <QScrollArea>

#include <cmath>

namespace N = zv::Notification;
namespace K = zv::NotificationKey;

namespace {
constexpr double kMaxFadeSeconds = 5;
// A key's position here is the effect code that audioTypeAction stores and sends to the engine,
// and that load uses to pick the item. Reordering or inserting keys would therefore put a
// different label on codes already stored.
const char* const kEffectKeys[] = {"NoAudioEffect",
                                   "AudioEffect_Male",
                                   "AudioEffect_Female",
                                   "AudioEffect_Griffin",
                                   "AudioEffect_Cartoon",
                                   "AudioEffect_Reverb",
                                   "AudioEffect_Reecho.weak",
                                   "AudioEffect_Reecho.normal",
                                   "AudioEffect_Reecho.medium",
                                   "AudioEffect_Reecho.strong",
                                   "AudioEffect_Room",
                                   "AudioEffect_Stage",
                                   "AudioEffect_KTV",
                                   "AudioEffect_factory",
                                   "AudioEffect_Arena",
                                   "AudioEffect_Dianyin",
                                   "AudioEffect_Other"};
constexpr int kEffectCount = int(std::size(kEffectKeys));

double fieldNumber(const RDTextField* f, double empty) {
    bool ok = false;
    const double v = f->stringValue().trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : empty;
}

// Fractions of a microsecond are cut off, not rounded; 1.25 seconds gives 1250000.
int64_t microseconds(double seconds) {
    return int64_t(seconds * 1000000);
}

// Limits a stored fade to what the slider can show: 1500000 gives 1.5, 7500000 gives 5, and a
// negative value gives 0.
double fadeSeconds(qint64 us) {
    return std::clamp(double(us) / 1000000, 0.0, kMaxFadeSeconds);
}
} // namespace

// The order matters: makeScrollView provides the contentView_ that buildRows parents its controls
// to, and the language handler needs the combo box that buildRows creates.
AudioSetUpView::AudioSetUpView(QWidget* parent) : ZVEditPage(parent) {
    scrollView_ = makeScrollView(&contentView_);
    buildRows();
    auto& nc = zv::NotificationCenter::defaultCenter();
    nc.addObserver(this, N::VideoVolumeChangedNotification, [this](const zv::NotificationEvent&) { volumeChanged(); });
    nc.addObserver(this, N::ChangeLanguageNotification, [this](const zv::NotificationEvent&) { fillEffects(); });
}

AudioSetUpView::~AudioSetUpView() {
    // Both handlers capture this, so a notification posted after the page is gone would otherwise
    // run on a destroyed object.
    zv::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
}

void AudioSetUpView::buildRows() {
    namespace C = ZVEditPageControls;
    // layoutRows finds these titles by index: 0 to 3 are the slider rows from speed to fade-out, 4
    // is the effect and 5 the noise row. Keep both places in step.
    for (const char* key : {"AudioSetup_speed", "AudioSetup_volume", "AudioSetup_fadein", "AudioSetup_fadeout",
                            "AudioSetup_effect", "AudioSetup_noise"}) {
        titles_ << C::title(contentView_, QString::fromLatin1(key));
    }
    // The same limits, 0.1 to 10, are applied to typed speeds in textFieldCommitted.
    speedSlider_ = C::slider(contentView_, 0.1, 10, QStringLiteral("speedSlider"), this);
    speedValTextField_ = C::field(contentView_, QStringLiteral("speedValTextField"), this);
    speedUnitTextField_ = new ZVLabel(QStringLiteral("x"), contentView_);
    speedUnitTextField_->setTextColor(QColor(204, 204, 204));
    speedRefreshBtn_ = C::resetButton(contentView_, QStringLiteral("speedRefreshBtn"));
    // The row works in percent while the record holds a factor, so 100 stands for 1.0 and the top
    // end, 400, for 4.0.
    soundSlider_ = C::slider(contentView_, 0, 400, QStringLiteral("soundSlider"), this);
    soundTextField_ = C::field(contentView_, QStringLiteral("soundTextField"), this);
    soundTextField_->setValidator(new OnlyIntegerValueFormatter(this));
    soundRefreshBtn_ = C::resetButton(contentView_, QStringLiteral("soundRefreshBtn"));
    easeInSlider_ = C::slider(contentView_, 0, kMaxFadeSeconds, QStringLiteral("easeInSlider"), this);
    easeInTextField_ = C::field(contentView_, QStringLiteral("easeInTextField"), this);
    easeInRefreshBtn_ = C::resetButton(contentView_, QStringLiteral("easeInRefreshBtn"));
    easeOutSlider_ = C::slider(contentView_, 0, kMaxFadeSeconds, QStringLiteral("easeOutSlider"), this);
    easeOutTextField_ = C::field(contentView_, QStringLiteral("easeOutTextField"), this);
    easeOutRefreshBtn_ = C::resetButton(contentView_, QStringLiteral("easeOutRefreshBtn"));
    audioComboBox_ = new QComboBox(contentView_);
    audioComboBox_->setObjectName(QStringLiteral("audioComboBox"));
    fillEffects();
    // activated fires on a choice by the user and not on setCurrentIndex, so load and fillEffects
    // can move the selection without writing an effect to the clip.
    connect(audioComboBox_, &QComboBox::activated, this, [this](int index) { audioTypeAction(index); });
    clearNoiseBtn_ = new QCheckBox(contentView_);
    clearNoiseBtn_->setObjectName(QStringLiteral("clearNoiseBtn"));
    // clicked is likewise not sent by setChecked, which lets showNoise tick the box without
    // changing the record.
    connect(clearNoiseBtn_, &QCheckBox::clicked, this, [this] { clearNoiseAction(); });
    // Runs from 0 to 100, which slider divides by 100 before asking noiseStop for the nearest
    // level.
    audioSlider_ = C::slider(contentView_, 0, 100, QStringLiteral("audioSlider"), this);
    // One label for each stop of the noise slider, in the order of levels 1 to 4; layoutRows
    // spreads them along the track.
    for (const char* key : {"clearnoise_lower", "clearnoise_normal", "clearnoise_meadum", "clearnoise_height"}) {
        auto* l = C::title(contentView_, QString::fromLatin1(key));
        l->setFont(ZVTextMeasure::systemFont(10));
        l->setAlignment(ZVTextFieldBase::AlignCenter);
        stopLabels_ << l;
    }

    connect(speedRefreshBtn_, &QAbstractButton::clicked, this, [this] { resetSpeed(); });
    connect(soundRefreshBtn_, &QAbstractButton::clicked, this, [this] { resetVolume(); });
    connect(easeInRefreshBtn_, &QAbstractButton::clicked, this, [this] { resetFades(true, false); });
    connect(easeOutRefreshBtn_, &QAbstractButton::clicked, this, [this] { resetFades(false, true); });
}

// Posts with mouseUp set, so listeners get the finished-change notification as well as the running
// one.
void AudioSetUpView::resetSpeed() {
    speedSlider_->setDoubleValue(1.0);
    speedValTextField_->setStringValue(QStringLiteral("1.0"));
    speedRefreshBtn_->hide();
    postSpeed(1.0, true);
}

void AudioSetUpView::resetVolume() {
    soundSlider_->setDoubleValue(100);
    soundTextField_->setStringValue(QStringLiteral("100"));
    soundRefreshBtn_->hide();
    factorReloadData(1.0f);
}

// Zeroes just the chosen rows, but sendFades then reads both sliders, so the other fade is sent
// again as it stands. With 2 s in and 1.5 s out, resetFades(true, false) sends 0 and 1500000.
void AudioSetUpView::resetFades(bool in, bool out) {
    for (auto [s, f, b, chosen] : {std::tuple{easeInSlider_, easeInTextField_, easeInRefreshBtn_, in},
                                   std::tuple{easeOutSlider_, easeOutTextField_, easeOutRefreshBtn_, out}}) {
        if (chosen) {
            s->setDoubleValue(0);
            f->setStringValue(QStringLiteral("0.00"));
            b->hide();
        }
    }
    sendFades();
}

void AudioSetUpView::fillEffects() {
    // Clearing the box loses the selection, so the index is kept and restored after a language
    // change. On the first fill currentIndex is -1, which becomes 0, the entry for no effect.
    const int current = std::max(0, audioComboBox_->currentIndex());
    audioComboBox_->clear();
    for (const char* key : kEffectKeys) {
        audioComboBox_->addItem(localizedString(QString::fromLatin1(key)));
    }
    audioComboBox_->setCurrentIndex(current);
}

// Maps a slider position from 0 to 1 to the stop the knob snaps to and the level it means. A knob
// let go at 40 comes in as 0.4 and gives stop 33, level 2. The stops must match those in showNoise
// and clearNoiseAction.
std::pair<int, int> AudioSetUpView::noiseStop(double p) {
    if (p < 0.25) {
        return {0, 1};
    }
    if (p < 0.5) {
        return {33, 2};
    }
    if (p < 0.75) {
        return {66, 3};
    }
    return {100, 4};
}

void AudioSetUpView::configData(quint64, quint64 materialType) {
    // Voice clips are edited as music, through their VEAudio.
    setIsMusic(materialType == MaterialTypeMusic || materialType == MaterialTypeVoice);
}

void AudioSetUpView::setIsMusic(bool music) {
    isMusic_ = music;
    layoutRows();
}

void AudioSetUpView::setMaterialModel(const ZVTrackMaterialModelPtr& model, ZVTrackMaterialView*) {
    // Kept for its index, which postSpeed puts into its notifications, and for hasAudioTrack,
    // which volumeChanged checks. Nothing is loaded here, so set it before setAudio, whose load
    // already posts the speed.
    materialModel_ = model;
}

void AudioSetUpView::setMedia(const VEMediaPtr& media, const VEMediaPtr&) {
    media_ = media;
    // The medium is remembered in either mode, but it opens editing and fills the controls just
    // when the page is not in music mode. A null medium closes editing, and load then leaves the
    // controls as they were.
    if (!isMusic_) {
        editing_ = media_ != nullptr;
        load();
    }
}

void AudioSetUpView::setAudio(const VEAudioPtr& audio, const VEAudioPtr&) {
    audio_ = audio;
    if (isMusic_) {
        // The counterpart of setMedia for music and voice: a null audio closes editing.
        editing_ = audio_ != nullptr;
        load();
    }
}

void AudioSetUpView::load() {
    // With editing_ just set from a non-null pointer, the record picked by isMusic_ below can be
    // read without another null check.
    if (!editing_) {
        return;
    }
    float factor = isMusic_ ? audio_->audioFactor() : media_->audioFactor();
    // A negative factor is taken as full volume, 1.0, for display; the record itself is not
    // rewritten here.
    factor = factor < 0 ? 1.0f : factor;
    const qint64 fadeIn = isMusic_ ? audio_->audioFadeIn() : media_->audioFadeIn();
    const qint64 fadeOut = isMusic_ ? audio_->audioFadeOut() : media_->audioFadeOut();
    const qint64 effect = isMusic_ ? audio_->audioEffect() : media_->audioEffect();
    const int level = isMusic_ ? audio_->audioNsLevel() : media_->audioNsLevel();
    const int percent = int(factor * 100);
    soundSlider_->setDoubleValue(percent);
    soundTextField_->setStringValue(QString::number(percent));
    soundRefreshBtn_->setVisible(factor != 1.0f);
    for (auto [s, f, b, us] : {std::tuple{easeInSlider_, easeInTextField_, easeInRefreshBtn_, fadeIn},
                               std::tuple{easeOutSlider_, easeOutTextField_, easeOutRefreshBtn_, fadeOut}}) {
        const double seconds = fadeSeconds(us);
        s->setDoubleValue(seconds);
        f->setStringValue(QString::asprintf("%.2f", seconds));
        b->setVisible(seconds != 0);
    }
    // A code beyond the list shows its last item.
    audioComboBox_->setCurrentIndex(int(std::clamp<qint64>(effect, 0, kEffectCount - 1)));
    showNoise(level);
    if (isMusic_) {
        // A negative speed counts as 1.0. Unlike the rows above, speed is also written back, since
        // postSpeed stores it.
        const double speed = audio_->audioSpeed() < 0 ? 1.0 : audio_->audioSpeed();
        speedSlider_->setDoubleValue(speed);
        speedValTextField_->setStringValue(QString::asprintf("%.1f", speed));
        speedRefreshBtn_->setVisible(speed != 1.0);
        // Merely opening a music or voice clip therefore posts both speed notifications, even if
        // the speed is the one already stored.
        postSpeed(speed, true);
    }
    layoutRows();
}

void AudioSetUpView::showNoise(int level) {
    // Indexed by level: 0 (off) and 1 share the knob position 0, and the check box tells them
    // apart. Levels 2, 3 and 4 sit at 33, 66 and 100; levels outside 0 to 4 are clamped before the
    // lookup.
    static const int stops[] = {0, 0, 33, 66, 100};
    clearNoiseBtn_->setChecked(level > 0);
    audioSlider_->setDoubleValue(stops[std::clamp(level, 0, 4)]);
    audioSlider_->setSlideable(level > 0);
}

// ---- Record and engine ----

void AudioSetUpView::factorReloadData(float factor) {
    // Music is sent the product of the global volume and its own factor: a global 0.5 with a row
    // at 150 gives 0.75. The record keeps the clip's own 1.5, so volumeChanged can multiply afresh
    // later.
    const double global = VEMediaManager::shareVirualVideo().globalVolume();
    if (isMusic_ && audio_) {
        audio_->setAudioFactor(factor);
        rdVESetAudioMediaVolFactor(audio_->hAudio(), global * double(factor));
    } else if (media_) {
        // Must come before the engine call, because mediaVolumeFactor is given the medium itself
        // and not the new factor.
        media_->setAudioFactor(factor);
        // Muted or split-off sound stays silent whatever the row says.
        rdVESetMediaFactor(media_->hMedia(), ZVTrackMaterialEngine::mediaVolumeFactor(*media_, global));
    }
}

void AudioSetUpView::sendFades() {
    // The engine takes both fades in one call, so both sliders are read whichever one moved.
    // Callers have to set the slider before calling this.
    const int64_t in = microseconds(easeInSlider_->doubleValue()), out = microseconds(easeOutSlider_->doubleValue());
    if (isMusic_ && audio_) {
        audio_->setAudioFadeIn(in);
        audio_->setAudioFadeOut(out);
        rdVESetAudioMediaFadeTime(audio_->hAudio(), in, out);
    } else if (media_) {
        media_->setAudioFadeIn(in);
        media_->setAudioFadeOut(out);
        rdVESetMediaFadeTime(media_->hMedia(), in, out);
    }
}

void AudioSetUpView::nsLevelReloadData(int level) {
    // Stores the level and passes it on; 0 turns noise reduction off, 1 to 4 are the stops of the
    // slider.
    if (isMusic_ && audio_) {
        audio_->setAudioNsLevel(level);
        rdVESetAudioMediaNsLevel(audio_->hAudio(), level);
    } else if (media_) {
        media_->setAudioNsLevel(level);
        rdVESetMediaAudioNsLevel(media_->hMedia(), level);
    }
}

void AudioSetUpView::effectReloadData(int code) {
    if (isMusic_ && audio_) {
        audio_->setAudioEffect(code);
        rdVESetAudioMediaEffect(audio_->hAudio(), code);
    } else if (media_) {
        media_->setAudioEffect(code);
        rdVESetMediaAudioEffect(media_->hMedia(), code);
    }
}

void AudioSetUpView::postSpeed(double speed, bool mouseUp) {
    // Speed belongs to the VEAudio alone, so without one there is nothing to store or announce.
    if (!audio_) {
        return;
    }
    audio_->setAudioSpeed(speed);
    // Listeners receive the audio object and the clip's index, or index 0 when no material model
    // has been set. The record already holds the new speed by the time they run.
    const QVariantMap info{{K::audio, QVariant::fromValue(audio_)},
                           {K::indexValue, materialModel_ ? materialModel_->indexValue() : qint64(0)}};
    auto& nc = zv::NotificationCenter::defaultCenter();
    nc.postNotification(N::EditAudioSpeedChangedNotification, nullptr, info);
    // The second notification marks the end of a change. A drag posts just the first until the
    // knob is let go, while resets, typed values, load and cancel post both.
    if (mouseUp) {
        nc.postNotification(N::EditAudioSpeedMouseUpNotification, nullptr, info);
    }
}

void AudioSetUpView::volumeChanged() {
    // Answers a change of the global volume by sending the engine a new product; the clip's own
    // factor and the controls stay untouched. For a medium this happens just when the model says
    // it has an audio track.
    if (!editing_) {
        return;
    }
    const double global = VEMediaManager::shareVirualVideo().globalVolume();
    if (isMusic_ && audio_) {
        rdVESetAudioMediaVolFactor(audio_->hAudio(), global * double(audio_->audioFactor()));
    } else if (media_ && materialModel_ && materialModel_->hasAudioTrack()) {
        rdVESetMediaFactor(media_->hMedia(), ZVTrackMaterialEngine::mediaVolumeFactor(*media_, global));
    }
}

// ---- Controls ----

void AudioSetUpView::slider(VideoSlider* s, bool up) {
    // Called during a drag with up false and on release with up true. Volume and fades are applied
    // on both, speed passes the flag on, and noise waits for the release.
    if (!editing_) {
        return;
    }
    if (s == speedSlider_) {
        const double v = s->doubleValue();
        speedValTextField_->setStringValue(QString::asprintf("%.1f", v));
        speedRefreshBtn_->setVisible(v != 1.0);
        postSpeed(v, up);
    } else if (s == soundSlider_) {
        // Whole percents only: a knob at 137.6 is set back to 137, the field shows 137 and the
        // factor becomes 1.37.
        const int v = int(s->doubleValue());
        s->setDoubleValue(v);
        soundTextField_->setStringValue(QString::number(v));
        soundRefreshBtn_->setVisible(v != 100);
        factorReloadData(float(v) / 100);
    } else if (s == easeInSlider_ || s == easeOutSlider_) {
        const double seconds = s->doubleValue();
        (s == easeInSlider_ ? easeInTextField_ : easeOutTextField_)->setStringValue(QString::asprintf("%.2f", seconds));
        (s == easeInSlider_ ? easeInRefreshBtn_ : easeOutRefreshBtn_)->setVisible(seconds != 0);
        sendFades();
    } else if (s == audioSlider_) {
        if (!up) {
            // Off while the knob moves: the level follows the stop it is let go at.
            nsLevelReloadData(0);
            return;
        }
        // On release the knob jumps to the stop, so clearNoiseAction can later read the level back
        // from the slider's position.
        const auto [stop, level] = noiseStop(s->doubleValue() / 100);
        s->setDoubleValue(stop);
        nsLevelReloadData(level);
    }
}

void AudioSetUpView::actionMouseDownForTextFieldBlock(RDTextField* field) {
    field->becomeFirstResponder();
}

void AudioSetUpView::textFieldCommitted(RDTextField* field) {
    if (!editing_) {
        return;
    }
    if (field == soundTextField_) {
        // Limits typed volume to the slider's range: "650" becomes 400, factor 4.0, and an empty
        // field returns to 100. The result is written back so that field and slider agree.
        const int v = int(std::clamp(fieldNumber(field, 100), 0.0, 400.0));
        soundSlider_->setDoubleValue(v);
        field->setStringValue(QString::number(v));
        soundRefreshBtn_->setVisible(v != 100);
        factorReloadData(float(v) / 100);
    } else if (field == easeInTextField_ || field == easeOutTextField_) {
        // Here an empty or unreadable field means no fade. The slider has to be set before
        // sendFades, which reads the sliders and not the fields.
        const double seconds = std::clamp(fieldNumber(field, 0), 0.0, kMaxFadeSeconds);
        (field == easeInTextField_ ? easeInSlider_ : easeOutSlider_)->setDoubleValue(seconds);
        field->setStringValue(QString::asprintf("%.2f", seconds));
        (field == easeInTextField_ ? easeInRefreshBtn_ : easeOutRefreshBtn_)->setVisible(seconds != 0);
        sendFades();
    } else if (field == speedValTextField_) {
        // Unreadable text gives normal speed and "0" gives 0.1, which keeps the speed above zero.
        // A typed value counts as a finished change, hence the true passed to postSpeed.
        const double v = std::clamp(fieldNumber(field, 1.0), 0.1, 10.0);
        speedSlider_->setDoubleValue(v);
        field->setStringValue(QString::asprintf("%.1f", v));
        speedRefreshBtn_->setVisible(v != 1.0);
        postSpeed(v, true);
    }
}

void AudioSetUpView::audioTypeAction(int index) {
    // The index is the effect code itself; a negative one means no item and is ignored.
    if (editing_ && index >= 0) {
        effectReloadData(index);
    }
}

void AudioSetUpView::clearNoiseAction() {
    if (!editing_) {
        return;
    }
    const bool on = clearNoiseBtn_->isChecked();
    audioSlider_->setSlideable(on);
    // Unticking sends level 0 but leaves the knob where it is, so ticking again brings back the
    // same level.
    if (!on) {
        nsLevelReloadData(0);
        return;
    }
    const int stop = int(audioSlider_->doubleValue());
    // The reverse of the table in showNoise, matching exact stops: 66 gives level 3. Any other
    // position gives -1, and the stored level is then left alone.
    const int level = stop == 0 ? 1 : stop == 33 ? 2 : stop == 66 ? 3 : stop == 100 ? 4 : -1;
    if (level > 0) {
        nsLevelReloadData(level);
    }
}

// ---- Editor calls ----

void AudioSetUpView::resetParameters() {
    // Puts the rows back to neutral values and applies them to the clip straight away. Editing
    // stays open, so cancelParameters can still bring back the original values.
    if (!editing_) {
        return;
    }
    if (isMusic_) {
        resetSpeed();
    }
    resetVolume();
    resetFades(true, true);
    audioComboBox_->setCurrentIndex(0);
    effectReloadData(0);
    showNoise(0);
    nsLevelReloadData(0);
}

void AudioSetUpView::cancelParameters(const ZVTrackMaterialModelPtr&, const VEMediaPtr& originMedia,
                                      const VEAudioPtr& originAudio) {
    if (!editing_) {
        return;
    }
    // Cleared first, so that handlers running during the restore, such as volumeChanged, return at
    // once. The controls are not refreshed; they keep the abandoned values until the next load.
    editing_ = false;
    const double global = VEMediaManager::shareVirualVideo().globalVolume();
    if (isMusic_ && audio_ && originAudio) {
        VEAudio& a = *audio_;
        const VEAudio& o = *originAudio;
        // Each setting is compared with the original, so unchanged ones cause no engine call and
        // no notification. Speed goes through postSpeed so that listeners follow it back too.
        if (a.audioSpeed() != o.audioSpeed()) {
            postSpeed(o.audioSpeed(), true);
        }
        if (a.audioFactor() != o.audioFactor()) {
            a.setAudioFactor(o.audioFactor());
            rdVESetAudioMediaVolFactor(a.hAudio(), global * double(o.audioFactor()));
        }
        // Tested as a pair because the engine call sets both fades together.
        if (a.audioFadeIn() != o.audioFadeIn() || a.audioFadeOut() != o.audioFadeOut()) {
            a.setAudioFadeIn(o.audioFadeIn());
            a.setAudioFadeOut(o.audioFadeOut());
            rdVESetAudioMediaFadeTime(a.hAudio(), o.audioFadeIn(), o.audioFadeOut());
        }
        if (a.audioEffect() != o.audioEffect()) {
            a.setAudioEffect(o.audioEffect());
            rdVESetAudioMediaEffect(a.hAudio(), o.audioEffect());
        }
        if (a.audioNsLevel() != o.audioNsLevel()) {
            a.setAudioNsLevel(o.audioNsLevel());
            rdVESetAudioMediaNsLevel(a.hAudio(), o.audioNsLevel());
        }
    } else if (!isMusic_ && media_ && originMedia) {
        VEMedia& m = *media_;
        const VEMedia& o = *originMedia;
        if (m.audioFactor() != o.audioFactor()) {
            // Restored before mediaVolumeFactor is called, since that works from the medium it is
            // given.
            m.setAudioFactor(o.audioFactor());
            rdVESetMediaFactor(m.hMedia(), ZVTrackMaterialEngine::mediaVolumeFactor(m, global));
        }
        if (m.audioFadeIn() != o.audioFadeIn() || m.audioFadeOut() != o.audioFadeOut()) {
            m.setAudioFadeIn(o.audioFadeIn());
            m.setAudioFadeOut(o.audioFadeOut());
            rdVESetMediaFadeTime(m.hMedia(), o.audioFadeIn(), o.audioFadeOut());
        }
        if (m.audioEffect() != o.audioEffect()) {
            m.setAudioEffect(o.audioEffect());
            rdVESetMediaAudioEffect(m.hMedia(), int32_t(o.audioEffect()));
        }
        if (m.audioNsLevel() != o.audioNsLevel()) {
            m.setAudioNsLevel(o.audioNsLevel());
            rdVESetMediaAudioNsLevel(m.hMedia(), o.audioNsLevel());
        }
    }
}

void AudioSetUpView::doneParameters() {
    // Nothing has to be saved here: each edit was written to the record and passed on when it was
    // made.
    editing_ = false;
}

// ---- Layout ----

void AudioSetUpView::layoutRows() {
    // Fixed columns with a stretching slider. A page 412 wide gives W = 400 and sliderW = 400 -
    // 110 - 56 - 26 - 40 = 168, which puts the field at 288 and the reset button at 352. Narrow
    // pages stop shrinking at W = 320.
    const int W = std::max(320, width() - 12);
    const int sliderX = 110, fieldW = 56, resetW = 26;
    const int sliderW = std::max(60, W - sliderX - fieldW - resetW - 40);
    const int fieldX = sliderX + sliderW + 10, resetX = fieldX + fieldW + 8;
    for (QWidget* w : {static_cast<QWidget*>(titles_[0]), static_cast<QWidget*>(speedSlider_),
                       static_cast<QWidget*>(speedValTextField_), static_cast<QWidget*>(speedUnitTextField_)}) {
        w->setVisible(isMusic_);
    }
    // The button is only hidden here, not shown: in music mode it depends on whether the speed
    // differs from 1.0, which the speed row decides.
    if (!isMusic_) {
        speedRefreshBtn_->hide();
    }
    // Without music the speed row is still placed, hidden, at -25; the step of 40 then brings the
    // volume row to 15, where speed would otherwise stand.
    int y = isMusic_ ? 15 : -25;
    auto row = [&](int title, VideoSlider* s, RDTextField* f, ZVButton* b) {
        titles_[title]->setGeometry(20, y, 85, 26);
        s->setGeometry(sliderX, y + 4, sliderW, 18);
        f->setGeometry(fieldX, y, fieldW, 26);
        b->setGeometry(resetX, y, resetW, 26);
        y += 40;
    };
    row(0, speedSlider_, speedValTextField_, speedRefreshBtn_);
    // row has already moved y on by 40, so this steps back to the speed row.
    speedUnitTextField_->setGeometry(fieldX + fieldW - 2, y - 40, 10, 26);
    row(1, soundSlider_, soundTextField_, soundRefreshBtn_);
    row(2, easeInSlider_, easeInTextField_, easeInRefreshBtn_);
    row(3, easeOutSlider_, easeOutTextField_, easeOutRefreshBtn_);
    titles_[4]->setGeometry(20, y, 85, 26);
    audioComboBox_->setGeometry(sliderX, y, std::min(200, sliderW + fieldW), 26);
    y += 40;
    titles_[5]->setGeometry(20, y, 85, 26);
    clearNoiseBtn_->setGeometry(sliderX, y, 26, 26);
    audioSlider_->setGeometry(sliderX + 30, y + 4, sliderW + fieldW - 30, 18);
    const int trackW = sliderW + fieldW - 30;
    for (int i = 0; i < stopLabels_.size(); ++i) {
        // Centres each 60-wide label on its stop, at thirds of the track. With trackW = 194 the
        // offsets from the slider's left edge are 0, 64, 129 and 194.
        stopLabels_[i]->setGeometry(sliderX + 30 + i * trackW / 3 - 30, y + 24, 60, 16);
    }
    // In music mode y ends at 215, so the minimum of 350 decides the height; y + 50 takes over
    // once enough rows are added.
    contentView_->resize(W, std::max(350, y + 50));
}

void AudioSetUpView::resizeEvent(QResizeEvent* event) {
    ZVEditPage::resizeEvent(event);
    // The scroll view fills the page, and the rows are laid out again because the slider's width
    // follows the page's.
    scrollView_->setGeometry(rect());
    layoutRows();
}
