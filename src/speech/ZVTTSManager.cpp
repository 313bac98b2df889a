/*
 * Turns text into speech with espeak-ng, then either plays it through PulseAudio or writes it to a
 * WAV file. Both paths meet in synthesize(), which holds the process-wide engine lock while
 * synthCallback collects samples and word timings. An audition starts in speakWithModel, runs on a
 * worker and reports through onMainIfCurrent, which drops reports from an audition that was
 * stopped or replaced. File writes are told apart by a generation counter instead, so that a newer
 * write makes an older one give up.
 */
#include "speech/ZVTTSManager.h"

#include "data/ZVLanguageManager.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <espeak-ng/speak_lib.h>
#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

namespace N = zv::Notification;

namespace {

// espeak-ng keeps one synthesiser per process: every use goes through this lock.
std::mutex& engineLock() {
    // Not recursive: code that holds this lock must not call a function that takes it. That is why
    // synthesize() asks isVoiceInstalled() before it locks.
    static std::mutex m;
    return m;
}

// Carries one run's destinations to the C callback. The pointers are borrowed from synthesize()'s
// arguments and locals, so they are valid only during that run.
struct SynthContext {
    std::vector<int16_t>* samples = nullptr;
    std::vector<ZVTTSManager::Word>* words = nullptr;
    std::vector<int> utf16Offsets; // per code point, plus one past the end
    const std::atomic<bool>* cancel = nullptr;
    const ZVTTSManager::Progress* progress = nullptr;
    int totalChars = 0;
};
SynthContext* g_context = nullptr; // guarded by engineLock()

// espeak-ng calls this with a chunk of sound and an event list closed by a terminator. Returning 1
// aborts the synthesis and 0 continues it, so a cancel takes effect at the end of the current
// chunk.
int synthCallback(short* wav, int count, espeak_EVENT* events) {
    SynthContext* c = g_context;
    if (!c) {
        return 1;
    }
    // The end of the synthesis is signalled with a null wav; events passed along with it are still
    // read below.
    if (wav && count > 0) {
        c->samples->insert(c->samples->end(), wav, wav + count);
    }
    for (espeak_EVENT* e = events; e && e->type != espeakEVENT_LIST_TERMINATED; ++e) {
        if (e->type != espeakEVENT_WORD) {
            continue;
        }
        // Positions count code points from 1; the window highlights UTF-16 ranges.
        const int last = int(c->utf16Offsets.size()) - 1;
        // For the text "a😀b" the offsets are 0, 1, 3, 4. A word at position 2 with length 1 gives
        // from = 1 and to = 2, hence location 1 and length 2 in UTF-16. The clamps keep both
        // indexes inside the table whatever the engine reports.
        const int from = std::clamp(e->text_position - 1, 0, last);
        const int to = std::clamp(from + e->length, from, last);
        if (to == from) {
            continue; // the end-of-text mark, not a word
        }
        c->words->push_back({e->audio_position, c->utf16Offsets[from], c->utf16Offsets[to] - c->utf16Offsets[from]});
        // Progress is the end of the word over the whole text: position 11 and length 5 of 40
        // characters gives 15 / 40 = 0.375. The inner test matters because calling an empty
        // std::function throws.
        if (c->progress && *c->progress && c->totalChars > 0) {
            (*c->progress)(std::min(1.0, double(e->text_position - 1 + e->length) / c->totalChars));
        }
    }
    return (c->cancel && c->cancel->load()) ? 1 : 0;
}

// Call with engineLock() held. The first result is kept for the life of the process, so a failed
// initialisation is not tried again. In synchronous mode espeak-ng plays nothing itself and hands
// the sound to the callback.
int ensureEngine() {
    static int sampleRate = [] {
        const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0);
        if (rate > 0) {
            espeak_SetSynthCallback(synthCallback);
        }
        return rate;
    }();
    return sampleRate;
}

// MBROLA voices are listed whether or not their diphone data is installed; without it they say nothing.
bool canSpeakWith(const espeak_VOICE* v) {
    const QString id = QString::fromUtf8(v->identifier);
    if (!id.startsWith(QLatin1String("mb/mb-"))) {
        return true;
    }
    // "mb/mb-de4-en" becomes "de4-en" and then "de4", so the data is looked for at
    // /usr/share/mbrola/de4.
    const QString data = id.mid(6).section(QLatin1Char('-'), 0, 0);
    return QFileInfo::exists(QStringLiteral("/usr/share/mbrola/") + data);
}

// Each entry in espeak-ng's language list is a priority byte followed by a NUL-terminated tag.
// Skipping that byte gives the first tag; the remaining ones are not read.
QString voiceLanguage(const espeak_VOICE* v) {
    return (v && v->languages && v->languages[0]) ? QString::fromUtf8(v->languages + 1) : QString();
}

} // namespace

QVariantMap ZVTTSManager::speakRangeInfo(const Word& w) {
    return {{zv::NotificationKey::speakRange,
             QVariantMap{{QStringLiteral("location"), w.location}, {QStringLiteral("length"), w.length}}}};
}

// Shared by the manager and the worker, so it lives until both let go. The flags are atomic
// because the two sides run on different threads.
struct ZVTTSManager::Audition {
    std::atomic<bool> stop{false};
    std::atomic<bool> speaking{true};
};

ZVTTSManager::ZVTTSManager() : auditionText_(QStringLiteral("ZV Editor")) {}

// Does not wait for the worker, which owns its share of the Audition and sees the flag at its next
// check.
ZVTTSManager::~ZVTTSManager() {
    if (audition_) {
        audition_->stop = true;
    }
}

ZVTTSManager& ZVTTSManager::sharedManager() {
    static ZVTTSManager* manager = new ZVTTSManager;
    return *manager;
}

float ZVTTSManager::utteranceRate(double r, double d) {
    if (r > 0.5 && r <= 1) {
        return float((0.89 - d) * 2 * (r - 0.5) + d);
    }
    if (r >= 0.1 && r <= 0.5) {
        return float((d - 0.01) / 0.4 * (r - 0.1) + 0.01);
    }
    return float(d);
}

// 0.25 gives 140, 0.5 gives 180, 0.75 gives 440 and 1 gives 700; a value outside 0.01 to 1 gives
// 180.
int ZVTTSManager::sayWordsPerMinute(double r) {
    double wpm = 180;
    if (r >= 0.5 && r <= 1) {
        wpm = (r - 0.5) * 2 * 520 + 180;
    } else if (r >= 0.01 && r < 0.5) {
        wpm = r * 2 * 80 + 100;
    }
    return int(wpm);
}

float ZVTTSManager::utteranceVolume(double v) {
    return v <= 0 ? 0.f : (v >= 1 ? 1.f : float(v));
}

// The slope changes at the default rate so that 0.5 lands exactly on 175. Below it 0.3 gives 136,
// above it 0.6 gives 246; the clamp pins anything beyond the ends to 80 or 450.
int ZVTTSManager::espeakWordsPerMinute(float u) {
    const double rate = std::clamp(double(u), 0.01, 0.89);
    if (rate <= kDefaultUtteranceRate) {
        return int(std::lround(80 + (175 - 80) * (rate - 0.01) / (kDefaultUtteranceRate - 0.01)));
    }
    return int(std::lround(175 + (450 - 175) * (rate - kDefaultUtteranceRate) / (0.89 - kDefaultUtteranceRate)));
}

std::vector<ZVTTSVoiceRoleModel> ZVTTSManager::installedVoices(const QString& languageCode) {
    std::vector<ZVTTSVoiceRoleModel> out;
    const QString wanted = languageCode == QLatin1String("zh") ? QStringLiteral("cmn") : languageCode;
    std::lock_guard lock(engineLock());
    if (ensureEngine() <= 0) {
        return out;
    }
    // The list belongs to the engine, so it is read and copied into models while the lock is held.
    const espeak_VOICE** voices = espeak_ListVoices(nullptr);
    for (int i = 0; voices && voices[i]; ++i) {
        const QString language = voiceLanguage(voices[i]);
        // Only the voice's tag is cut to its primary part: "en" matches both "en-us" and "en-gb",
        // while a caller passing "en-US" would match nothing.
        if (language.section(QLatin1Char('-'), 0, 0).compare(wanted, Qt::CaseInsensitive) != 0 ||
            !canSpeakWith(voices[i])) {
            continue;
        }
        ZVTTSVoiceRoleModel m;
        // espeak-ng uses 2 for female; a voice that states no gender gets the male picture.
        m.imageString = voices[i]->gender == 2 ? QStringLiteral("tts_role_tingting") : QStringLiteral("tts_role_male");
        m.nameString = QString::fromUtf8(voices[i]->name);
        m.language = QString::fromUtf8(voices[i]->identifier);
        out.push_back(std::move(m));
    }
    // By name, then identifier: the order the voice picker pages through.
    std::sort(out.begin(), out.end(), [](const ZVTTSVoiceRoleModel& a, const ZVTTSVoiceRoleModel& b) {
        return a.nameString != b.nameString ? a.nameString < b.nameString : a.language < b.language;
    });
    // Done after the sort, so the order is that of the raw names with their underscores.
    for (ZVTTSVoiceRoleModel& m : out) {
        m.nameString.replace(QLatin1Char('_'), QLatin1Char(' '));
    }
    return out;
}

int ZVTTSManager::defaultVoiceIndex(const std::vector<ZVTTSVoiceRoleModel>& voices, const QString& languageCode) {
    // The language's own voice ("en-US" for English, "cmn" for Chinese): the one a user expects first.
    const QString wanted = languageCode == QLatin1String("zh") ? QStringLiteral("cmn") : languageCode;
    // The suffix loop is the outer one, so a "/en-us" voice wins even when "/en" comes earlier in
    // the list. The leading slash keeps "mb/mb-de4-en" from passing as the plain English voice.
    for (const QString& suffix : {QStringLiteral("/") + wanted + QStringLiteral("-us"), QStringLiteral("/") + wanted}) {
        for (size_t i = 0; i < voices.size(); ++i) {
            if (voices[i].language.endsWith(suffix, Qt::CaseInsensitive)) {
                return int(i);
            }
        }
    }
    return voices.empty() ? -1 : 0;
}

// Takes the engine lock itself, so it waits for a synthesis in progress. The identifier must match
// exactly, including case.
bool ZVTTSManager::isVoiceInstalled(const QString& identifier) {
    if (identifier.isEmpty()) {
        return false;
    }
    std::lock_guard lock(engineLock());
    if (ensureEngine() <= 0) {
        return false;
    }
    const QByteArray id = identifier.toUtf8();
    const espeak_VOICE** voices = espeak_ListVoices(nullptr);
    for (int i = 0; voices && voices[i]; ++i) {
        if (id == voices[i]->identifier) {
            return true;
        }
    }
    return false;
}

bool ZVTTSManager::synthesize(const ZVTTSSpeakModel& model, Synthesis* out, const Progress& progress,
                              const std::atomic<bool>* cancel) {
    // A request refused here leaves `*out` untouched. After a later failure or a cancel it may
    // hold part of the sound, so use it only when the result is true.
    if (model.speakText.isEmpty() || model.language.isEmpty() || !out || !isVoiceInstalled(model.language)) {
        return false;
    }
    std::lock_guard lock(engineLock());
    const int sampleRate = ensureEngine();
    if (sampleRate <= 0 || espeak_SetVoiceByName(model.language.toUtf8().constData()) != EE_OK) {
        return false;
    }
    // The engine keeps its parameters between runs, so all three are set each time. On espeak-ng's
    // scales 100 is normal volume and 50 normal pitch; a volume of 0.8 becomes 80.
    espeak_SetParameter(espeakRATE, espeakWordsPerMinute(utteranceRate(model.rate)), 0);
    espeak_SetParameter(espeakVOLUME, int(std::lround(utteranceVolume(model.volume) * 100)), 0);
    espeak_SetParameter(espeakPITCH, 50, 0);

    *out = Synthesis{};
    out->sampleRate = sampleRate;
    SynthContext context;
    context.samples = &out->samples;
    context.words = &out->words;
    context.cancel = cancel;
    context.progress = &progress;
    // The engine reads the text as a C string: a NUL would end it there and silently drop the rest.
    // A space in its place keeps every other character at its offset.
    QString text = model.speakText;
    text.replace(QChar(0), QLatin1Char(' '));
    // One entry per code point: a surrogate pair adds the offset of its high half and skips the
    // low one, while an unpaired half counts by itself. "a😀b" yields 0, 1, 3 and the end mark 4,
    // so totalChars is 3.
    for (int i = 0; i < text.size(); ++i) {
        context.utf16Offsets.push_back(i);
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
        }
    }
    context.utf16Offsets.push_back(int(text.size()));
    context.totalChars = int(context.utf16Offsets.size()) - 1;

    const QByteArray utf8 = text.toUtf8();
    // Set once the context is complete and cleared before it goes out of scope; a callback that
    // finds null stops at once.
    g_context = &context;
    const espeak_ERROR rc = espeak_Synth(utf8.constData(), size_t(utf8.size()) + 1, 0, POS_CHARACTER, 0,
                                         espeakCHARS_UTF8, nullptr, nullptr);
    espeak_Synchronize();
    g_context = nullptr;
    // The cancel flag is checked as well as the return code, and a run without samples counts as a
    // failure, so a true result always carries sound.
    if (rc != EE_OK || (cancel && cancel->load()) || out->samples.empty()) {
        return false;
    }
    if (progress) {
        progress(1.0);
    }
    return true;
}

bool ZVTTSManager::writeWav(const QString& path, const Synthesis& s, QString* error) {
    if (path.isEmpty() || s.samples.empty() || s.sampleRate <= 0) {
        if (error) {
            *error = localizedString(QStringLiteral("TTSReasonNoSound"));
        }
        return false;
    }
    const quint32 dataBytes = quint32(s.samples.size() * sizeof(int16_t));
    auto u32 = [](quint32 v) {
        const char b[4] = {char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff), char((v >> 24) & 0xff)};
        return QByteArray(b, 4);
    };
    auto u16 = [](quint16 v) {
        const char b[2] = {char(v & 0xff), char((v >> 8) & 0xff)};
        return QByteArray(b, 2);
    };
    QByteArray header;
    // The RIFF size leaves out its own 8 bytes: 4 for "WAVE", 24 for the format chunk and 8 for
    // the data chunk's head make 36, plus the samples.
    header += "RIFF" + u32(36 + dataBytes) + "WAVE";
    // In order: chunk size, PCM, one channel, sample rate, bytes per second, bytes per frame, bits
    // per sample. At 22050 Hz the byte rate is 44100. A change of channels or sample width has to
    // reach all the dependent fields.
    header += "fmt " + u32(16) + u16(1) + u16(1) + u32(quint32(s.sampleRate)) + u32(quint32(s.sampleRate) * 2) +
              u16(2) + u16(16);
    header += "data" + u32(dataBytes);
    // The samples are written as the machine holds them: WAV is little-endian, as is every
    // machine the editor runs on.
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
    // Through the one atomic write: a full disk leaves no file at the path, not even an empty one.
    return zv::writeFileAtomically(
        path,
        [&](const zv::PieceWriter& write) {
            return write(header.constData(), header.size()) &&
                   write(reinterpret_cast<const char*>(s.samples.data()), qint64(dataBytes));
        },
        true, error);
}

// The view is held by a QPointer, so one destroyed meanwhile arrives as a null object.
void ZVTTSManager::post(const QString& name, const QVariantMap& info) {
    zv::NotificationCenter::defaultCenter().postNotification(name, currentSpeakView_.data(), info);
}

bool ZVTTSManager::isSpeaking() const {
    return audition_ && audition_->speaking.load();
}

// Volume and rate keep the model's defaults, 10 and 5, which the mappings turn into full volume
// and the default rate of 175 words per minute.
void ZVTTSManager::speak(const QString& text, const QString& language) {
    ZVTTSSpeakModel model;
    model.speakText = text;
    model.language = language;
    speakWithModel(model);
}

void ZVTTSManager::speakWithModel(const ZVTTSSpeakModel& model) {
    // A request that cannot be spoken returns before the stop below, so the current audition plays
    // on and nothing is posted.
    if (model.speakText.isEmpty() || model.language.isEmpty() || !isVoiceInstalled(model.language)) {
        return;
    }
    // A normal finish leaves audition_ set, so a cancel notification also precedes the next start
    // after an audition that ended by itself.
    if (audition_) {
        stopSpeak();
    }
    // A new object rather than reset flags: the old worker keeps seeing its own `stop`, and
    // onMainIfCurrent can tell the two auditions apart by pointer.
    audition_ = std::make_shared<Audition>();
    std::shared_ptr<Audition> audition = audition_;
    QPointer<ZVTTSManager> self(this);
    // Started at once so that the control changes its title on this turn; the sound follows.
    post(N::TTSDidStartSpeechNotification);
    zv::Dispatch::global([self, audition, model] {
        if (!audition->stop) {
            // The manager is only read through the guard on the main thread; the worker needs none of it.
            ZVTTSManager::runAuditionWorker(self, audition, model);
        }
    });
}

void ZVTTSManager::onMainIfCurrent(const QPointer<ZVTTSManager>& self, const std::shared_ptr<Audition>& audition,
                                   std::function<void(ZVTTSManager*)> fn) {
    // The conditions are tested when the block runs, not when it is queued, because a stop or a
    // new audition may come in between.
    zv::Dispatch::main([self, audition, fn = std::move(fn)] {
        if (self && self->audition_ == audition && !audition->stop) {
            fn(self.data());
        }
    });
}

void ZVTTSManager::runAuditionWorker(QPointer<ZVTTSManager> self, std::shared_ptr<Audition> audition,
                                     const ZVTTSSpeakModel& model) {
    Synthesis s;
    // The audition's stop flag doubles as the cancel flag, so a stop also ends the synthesis
    // before any sound is played.
    const bool made = synthesize(model, &s, {}, &audition->stop);
    auto postWord = [&](const Word& w) {
        onMainIfCurrent(self, audition,
                        [w](ZVTTSManager* m) { m->post(N::TTSSpeakRangeNotification, speakRangeInfo(w)); });
    };
    // `speaking` is cleared before the post, so an observer that asks isSpeaking() gets false.
    // After a stop this does nothing, as stopSpeak has already posted the cancel.
    auto finish = [&] {
        onMainIfCurrent(self, audition, [audition](ZVTTSManager* m) {
            audition->speaking = false;
            m->post(N::TTSDidFinishSpeechNotification);
        });
    };
    if (!made) {
        finish();
        return;
    }
    pa_sample_spec spec{PA_SAMPLE_S16LE, uint32_t(s.sampleRate), 1};
    int error = 0;
    pa_simple* stream =
        pa_simple_new(nullptr, "zvedit", PA_STREAM_PLAYBACK, nullptr, "audition", &spec, nullptr, nullptr, &error);
    // 50-ms pieces: a stop is heard within one piece, and word ranges follow what was played.
    const size_t piece = size_t(s.sampleRate / 20);
    const auto begun = std::chrono::steady_clock::now();
    size_t nextWord = 0;
    // `at` and `n` count samples, not bytes. At 22050 Hz a piece is 1102 samples, and the last one
    // is whatever remains.
    for (size_t at = 0; at < s.samples.size() && !audition->stop; at += piece) {
        const size_t n = std::min(piece, s.samples.size() - at);
        if (stream) {
            // A failed write drops the stream, and the rest of the audition is paced by the clock.
            // Setting it to null also prevents a second free after the loop.
            if (pa_simple_write(stream, s.samples.data() + at, n * sizeof(int16_t), &error) < 0) {
                pa_simple_free(stream);
                stream = nullptr;
            }
        }
        if (!stream) {
            // No sound server: keep the audition's pace so that the window behaves the same.
            std::this_thread::sleep_until(begun + std::chrono::milliseconds((at + n) * 1000 / s.sampleRate));
        }
        // Sound handed over but still buffered has not been heard, so the latency, given in
        // microseconds, is taken off. After 11020 samples at 22050 Hz, 499 ms are written; with
        // 200000 µs of latency, words starting by 299 ms are posted.
        int64_t playedMs = int64_t((at + n) * 1000 / size_t(s.sampleRate));
        if (stream) {
            playedMs -= int64_t(pa_simple_get_latency(stream, &error) / 1000);
        }
        for (; nextWord < s.words.size() && s.words[nextWord].startMs <= playedMs; ++nextWord) {
            postWord(s.words[nextWord]);
        }
    }
    if (stream) {
        // Draining waits for the buffered sound to play out, which a stop must not do.
        if (!audition->stop) {
            pa_simple_drain(stream, &error);
        }
        pa_simple_free(stream);
    }
    // Words the last piece reached before the drain.
    for (; !audition->stop && nextWord < s.words.size(); ++nextWord) {
        postWord(s.words[nextWord]);
    }
    finish();
}

void ZVTTSManager::stopSpeak() {
    if (audition_) {
        audition_->stop = true;
        audition_->speaking = false;
        audition_.reset();
    }
    // Posted even when no audition exists, so observers must accept a cancel without a start.
    post(N::TTSDidCancelSpeechNotification);
}

QString ZVTTSManager::writeSpeakModelSync(const ZVTTSSpeakModel& model, const QString& destination,
                                          const Progress& progress, QString* error) {
    const auto failed = [error](const QString& why) {
        if (error) {
            *error = why;
        }
        return QString();
    };
    if (model.speakText.isEmpty() || destination.isEmpty()) {
        return failed(localizedString(QStringLiteral("TTSReasonNoText")));
    }
    // The suffix is appended, not exchanged: "talk.mp3" becomes "talk.mp3.wav".
    const QString path = destination + QStringLiteral(".wav");
    // Names the file last asked for, whether or not it gets written.
    audioFilePath_ = path;
    // A newer write makes this one stop at its next piece of sound.
    const quint64 generation = ++writeGeneration_;
    struct Watch {
        std::atomic<bool> cancel{false};
    } watch;
    Synthesis s;
    std::atomic<bool>* cancel = &watch.cancel;
    std::atomic<quint64>* latest = &writeGeneration_;
    // Runs inside synthCallback at each reported word. If write 4 is running when write 5 starts,
    // the next report of 4 sees 5, sets the flag, and that same callback returns 1.
    const Progress report = [&](double p) {
        if (latest->load() != generation) {
            cancel->store(true);
        }
        if (progress) {
            progress(p);
        }
    };
    // The second test catches a newer write that began after the last progress report.
    if (!synthesize(model, &s, report, cancel) || writeGeneration_.load() != generation) {
        return failed(localizedString(QStringLiteral("TTSReasonVoiceFailed")));
    }
    return writeWav(path, s, error) ? path : QString();
}

void ZVTTSManager::writeSpeakModel(const ZVTTSSpeakModel& model, const QString& destination, Progress progress,
                                   Success success) {
    // `this` is captured unguarded, so the manager must outlive the write. `progress` runs on the
    // worker too, and an empty path is the only sign of failure `success` gets.
    zv::Dispatch::global([this, model, destination, progress = std::move(progress), success = std::move(success)] {
        const QString path = writeSpeakModelSync(model, destination, progress);
        if (success) {
            success(path);
        }
    });
}
