#pragma once
#include "speech/ZVTTSModels.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The speech service on espeak-ng: auditions (spoken through PulseAudio, paced by the clock when
// no sound server answers, so the window behaves the same) and speech written to WAV files.
// Notifications carry `currentSpeakView` as their object.
class ZVTTSManager : public QObject {
    Q_OBJECT
public:
    using Progress = std::function<void(double)>;
    using Success = std::function<void(const QString&)>;

    // The synthesiser's default utterance rate in the slider mapping.
    static constexpr double kDefaultUtteranceRate = 0.5;

    struct Word {
        int startMs = 0;
        int location = 0; // UTF-16 offset in the request's text
        int length = 0;   // UTF-16 length
    };
    struct Synthesis {
        std::vector<int16_t> samples; // mono
        int sampleRate = 0;
        std::vector<Word> words;
        double durationSeconds() const { return sampleRate > 0 ? double(samples.size()) / sampleRate : 0; }
    };

    // The user info of "TTSSpeakRangeNotification": "speakRange" holds {"location", "length"}, a UTF-16
    // range of the request's text.
    static QVariantMap speakRangeInfo(const Word& word);

    ZVTTSManager();
    ~ZVTTSManager() override;
    static ZVTTSManager& sharedManager();

    // Slider value (0.1 to 1) to utterance rate; anything outside falls back to `d`.
    static float utteranceRate(double rate, double d = kDefaultUtteranceRate);
    // The words-per-minute table of the slider positions (truncated).
    static int sayWordsPerMinute(double rate);
    static float utteranceVolume(double volume);
    // Utterance rate (0.01 to 0.89, default 0.5) to espeak-ng's words per minute (80 to 450, 175).
    static int espeakWordsPerMinute(float utteranceRate);

    // Installed voices whose language's primary code is `languageCode` ("zh" reads Mandarin), by name
    // then identifier; names are shown with blanks for underscores.
    static std::vector<ZVTTSVoiceRoleModel> installedVoices(const QString& languageCode);
    // The voice chosen before the user picks one: the language's own, else the first; -1 for none.
    static int defaultVoiceIndex(const std::vector<ZVTTSVoiceRoleModel>& voices, const QString& languageCode);
    static bool isVoiceInstalled(const QString& identifier);

    // Synthesises a request into memory; false for empty text, an unknown voice, a cancel or a
    // synthesiser failure. `cancel` may be null.
    static bool synthesize(const ZVTTSSpeakModel& model, Synthesis* out, const Progress& progress = {},
                           const std::atomic<bool>* cancel = nullptr);
    // 16-bit mono WAV, written under a temporary name and renamed; false when nothing was written
    // (`error` then says why).
    static bool writeWav(const QString& path, const Synthesis& synthesis, QString* error = nullptr);

    QString auditionText() const { return auditionText_; }
    QObject* currentSpeakView() const { return currentSpeakView_; }
    void setCurrentSpeakView(QObject* view) { currentSpeakView_ = view; }

    bool isSpeaking() const;
    void speak(const QString& text, const QString& language);
    void speakWithModel(const ZVTTSSpeakModel& model);
    void stopSpeak();

    // Writes the speech to `destination` + ".wav" and returns that path, or "" when the text is
    // empty, the destination empty, the voice unknown or the file could not be written. Blocks;
    // safe on any thread. A later write stops one still running, which then returns "". `error`
    // says what failed.
    QString writeSpeakModelSync(const ZVTTSSpeakModel& model, const QString& destination,
                                const Progress& progress = {}, QString* error = nullptr);
    // The same on a worker; `success` runs once, on that worker.
    void writeSpeakModel(const ZVTTSSpeakModel& model, const QString& destination, Progress progress, Success success);
    QString audioFilePath() const { return audioFilePath_; }

private:
    struct Audition;
    void post(const QString& name, const QVariantMap& info = {});
    static void runAuditionWorker(QPointer<ZVTTSManager> self, std::shared_ptr<Audition> audition,
                                  const ZVTTSSpeakModel& model);
    // Runs `fn` on the main thread while `audition` is still this manager's current one.
    static void onMainIfCurrent(const QPointer<ZVTTSManager>& self, const std::shared_ptr<Audition>& audition,
                                std::function<void(ZVTTSManager*)> fn);

    QString auditionText_;
    QPointer<QObject> currentSpeakView_;
    std::shared_ptr<Audition> audition_;
    std::atomic<quint64> writeGeneration_{0};
    QString audioFilePath_;
};
