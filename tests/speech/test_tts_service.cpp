// The speech service on espeak-ng: the slider mappings, writing speech to a file, and the
// audition's notifications.
#include "speech/ZVTTSManager.h"
#include "support/hang_bound.h"

#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "support/file_readback.h"
#include "support/file_size_limit.h"
#include "support/test_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <QTest>

#include <gtest/gtest.h>

namespace N = zv::Notification;

namespace {

// The language field of a voice is also the identifier that speaking and writing take. With no
// English voice installed this gives an empty string, which the voices test below rules out.
QString englishVoice() {
    const auto voices = ZVTTSManager::installedVoices(QStringLiteral("en"));
    return voices.empty() ? QString() : voices.front().language;
}

TEST(TTSMapping, UtteranceRateFollowsTheSliderForBothDefaults) {
    struct Case {
        double r, d, expected;
    };
    // The expected values lie on two straight lines that meet at slider 0.5, where the result is
    // the default itself: from 0.01 at 0.1 up to the default, then on to 0.89 at 1.0. For default
    // 0.5 and slider 0.7 that is 0.5 + 0.2 * 0.78 = 0.656; for default 0.35 and slider 0.2 it is
    // 0.01 + 0.1 * 0.85 = 0.095.
    for (const Case& c : {Case{0.1, 0.5, 0.01}, Case{0.2, 0.5, 0.1325}, Case{0.5, 0.5, 0.5}, Case{0.7, 0.5, 0.656},
                          Case{1.0, 0.5, 0.89}, Case{0.2, 0.35, 0.095}, Case{0.6, 0.35, 0.458}, Case{1.0, 0.35, 0.89},
                          // outside 0.1 to 1: the default
                          Case{0.05, 0.5, 0.5}, Case{5, 0.5, 0.5}, Case{10, 0.35, 0.35}}) {
        // Compared with a tolerance because these decimal fractions have no exact binary form.
        EXPECT_NEAR(ZVTTSManager::utteranceRate(c.r, c.d), c.expected, 1e-5) << "r " << c.r << " d " << c.d;
    }
}

TEST(TTSMapping, WordsPerMinuteTableTruncates) {
    // Steps of 16 up to position 5, then of 104 up to position 10. Position 7 would be 388 in
    // exact arithmetic, but 0.7 - 0.5 comes out just under 0.2 in binary, and cutting off the
    // fraction leaves 387. Rounding to nearest would break this entry.
    const int expected[] = {116, 132, 148, 164, 180, 284, 387, 492, 596, 700};
    for (int position = 1; position <= 10; ++position) {
        EXPECT_EQ(ZVTTSManager::sayWordsPerMinute(position / 10.0), expected[position - 1]) << position;
    }
    // A position below 0.1 or above 1.0 isn't clamped to the nearest end: both give 180, the value
    // of the middle position.
    EXPECT_EQ(ZVTTSManager::sayWordsPerMinute(0.005), 180);
    EXPECT_EQ(ZVTTSManager::sayWordsPerMinute(1.5), 180);
}

TEST(TTSMapping, VolumeIsClampedAndEspeakRateIsMonotonic) {
    // Values below 0 are raised to 0 and values above 1 lowered to 1; those in between pass
    // through unchanged.
    EXPECT_EQ(ZVTTSManager::utteranceVolume(-1), 0.f);
    EXPECT_EQ(ZVTTSManager::utteranceVolume(10), 1.f); // a new request's 10 speaks at full volume
    EXPECT_FLOAT_EQ(ZVTTSManager::utteranceVolume(0.3), 0.3f);
    // 0.01 and 0.89 are the lowest and highest results in the utterance rate cases above, so the
    // ends of the slider land on 80 and 450, espeak's own limits, and 0.5 lands on its normal
    // speed of 175.
    EXPECT_EQ(ZVTTSManager::espeakWordsPerMinute(0.5f), 175);
    EXPECT_EQ(ZVTTSManager::espeakWordsPerMinute(0.01f), 80);
    EXPECT_EQ(ZVTTSManager::espeakWordsPerMinute(0.89f), 450);
    EXPECT_LT(ZVTTSManager::espeakWordsPerMinute(0.3f), ZVTTSManager::espeakWordsPerMinute(0.7f));
}

TEST(TTSVoices, ChineseMeansMandarinAndEnglishHasVoices) {
    const auto zh = ZVTTSManager::installedVoices(QStringLiteral("zh"));
    // Without this an empty list would skip the loop and pass.
    ASSERT_FALSE(zh.empty());
    for (const auto& v : zh) {
        // cmn is the ISO 639-3 code for Mandarin, so another Chinese language listed under zh
        // would fail here.
        EXPECT_TRUE(v.language.contains(QLatin1String("cmn"))) << v.language.toStdString();
        // What the list offers must be accepted by the lookup in the same spelling, since callers
        // pass the identifier on as it is.
        EXPECT_TRUE(ZVTTSManager::isVoiceInstalled(v.language));
    }
    EXPECT_FALSE(englishVoice().isEmpty());
    EXPECT_FALSE(ZVTTSManager::isVoiceInstalled(QStringLiteral("no/such-voice")));
}

TEST(TTSWrite, WritesSpeechOfTheTextsLengthAndRefusesWhatCannotBeSpoken) {
    zvtest::TempDir dir;
    ZVTTSManager manager;
    ZVTTSSpeakModel m;
    m.speakText = QStringLiteral("Hello world, this is a test of the editor.");
    m.language = englishVoice();
    m.volume = 1;
    m.rate = 0.5;
    std::vector<double> progress;
    // The destination is given without an extension; the writer adds .wav and returns the full
    // path.
    const QString base = QString::fromStdString(dir.file("Hello_1"));
    // The synchronous form returns only when the writing is over, so the progress values can be
    // read straight afterwards.
    const QString path = manager.writeSpeakModelSync(m, base, [&](double p) { progress.push_back(p); });
    ASSERT_EQ(path, base + QStringLiteral(".wav"));
    const zvtest::FileInfo info = zvtest::readFileInfo(path.toStdString());
    ASSERT_TRUE(info.hasAudio);
    // The limits are wide because the exact length depends on which English voice is installed
    // first.
    EXPECT_GT(info.audioDuration, 1.5);
    EXPECT_LT(info.audioDuration, 6.0);
    // A file of the right length could still be silent, so its mean level has to be above a small
    // threshold.
    EXPECT_GT(zvtest::rmsBetween(path.toStdString(), 0, info.audioDuration), 0.01);
    // An ASSERT, because back() on an empty vector is undefined.
    ASSERT_FALSE(progress.empty());
    // Equal neighbours are allowed; progress may stand still but not go back.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);

    // A faster rate gives shorter speech.
    m.rate = 1.0;
    const QString fast = manager.writeSpeakModelSync(m, QString::fromStdString(dir.file("fast")));
    ASSERT_FALSE(fast.isEmpty());
    // The speech must be shorter by more than a fifth, so a small difference in length isn't
    // enough to pass.
    EXPECT_LT(zvtest::readFileInfo(fast.toStdString()).audioDuration, info.audioDuration * 0.8);

    // Each of these completes with "" and leaves no file.
    struct Case {
        const char* what;
        QString text, voice, destination;
    };
    const QString voice = englishVoice();
    // One thing is wrong in each case, so a failure points at its cause. On Linux no folder can be
    // created under /proc, even by root, which makes the last destination fail for any user.
    for (const Case& c :
         {Case{"empty text", {}, voice, QString::fromStdString(dir.file("a"))},
          Case{"empty destination", QStringLiteral("Hi"), voice, {}},
          Case{"unknown voice", QStringLiteral("Hi"), QStringLiteral("xx/none"), QString::fromStdString(dir.file("b"))},
          Case{"unwritable folder", QStringLiteral("Hi"), voice, QStringLiteral("/proc/no/such/dir/c")}}) {
        ZVTTSSpeakModel bad;
        bad.speakText = c.text;
        bad.language = c.voice;
        EXPECT_EQ(manager.writeSpeakModelSync(bad, c.destination), QString()) << c.what;
        // For the empty destination this looks for a file called just ".wav" in the working
        // directory, which is what adding the extension to nothing would produce.
        EXPECT_FALSE(QFileInfo::exists(c.destination + QStringLiteral(".wav"))) << c.what;
    }
}

// A NUL in the text is spoken past, not taken as its end; a disk that is full leaves no file at the
// destination, not even an empty one.
TEST(TTSWrite, ANulSpeaksOnAndAFullDiskLeavesNoFile) {
    zvtest::TempDir dir;
    ZVTTSManager manager;
    ZVTTSSpeakModel m;
    m.language = englishVoice();
    m.volume = 1;
    m.rate = 0.5;
    m.speakText = QStringLiteral("Hello.");
    // The part before the NUL is written alone first, to give a length to compare with.
    const QString head = manager.writeSpeakModelSync(m, QString::fromStdString(dir.file("head")));
    ASSERT_FALSE(head.isEmpty());
    m.speakText = QStringLiteral("Hello.") + QChar(0) + QStringLiteral("And the rest of what was typed, all of it.");
    const QString whole = manager.writeSpeakModelSync(m, QString::fromStdString(dir.file("whole")));
    ASSERT_FALSE(whole.isEmpty());
    // If the text ended at the NUL, both files would last equally long. The rest has many more
    // words than the head, so three times the length is a low bar.
    EXPECT_GT(zvtest::readFileInfo(whole.toStdString()).audioDuration,
              3 * zvtest::readFileInfo(head.toStdString()).audioDuration);

    const QString full = QString::fromStdString(dir.file("full"));
    {
        // The limit covers this block only. 4096 bytes hold far less than the speech of the long
        // text still in the model, so the write must fail part of the way through.
        const zvtest::FileSizeLimit limit(4096);
        EXPECT_EQ(manager.writeSpeakModelSync(m, full), QString());
    }
    EXPECT_FALSE(QFileInfo::exists(full + QStringLiteral(".wav")));
    // Hidden files are listed too, so a temporary file left under a dotted name is noticed. Once
    // the two good recordings are taken out, nothing may remain.
    QStringList left = QDir(QString::fromStdString(dir.path())).entryList(QDir::Files | QDir::Hidden);
    left.removeAll(QStringLiteral("head.wav"));
    left.removeAll(QStringLiteral("whole.wav"));
    EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
}

TEST(TTSWrite, AsyncWriteCompletesOnceEvenForEmptyText) {
    ZVTTSManager manager;
    int calls = 0;
    // A value the completion would not deliver, so an empty result can be told from one that never
    // came.
    QString got = QStringLiteral("unset");
    // The completion moves its work to the main thread, so the counter and the result are touched
    // only where the test reads them. The path is copied into the inner block because the
    // reference may be gone by the time that block runs.
    manager.writeSpeakModel(ZVTTSSpeakModel{}, QStringLiteral("/tmp/x"), {}, [&](const QString& p) {
        zv::Dispatch::main([&, p] {
            ++calls;
            got = p;
        });
    });
    // The wait has an upper limit, so a completion that never comes is a failed test and not one
    // that hangs.
    ASSERT_TRUE(zv::Dispatch::runMainLoopUntil([&] { return calls > 0; }, zvtest::kHangMs));
    EXPECT_EQ(got, QString());
    EXPECT_EQ(calls, 1);
}

// Names and objects grow together, one entry for each notification, so the same index in both
// describes the same event. Ranges gets an entry only for a spoken word, so its indexes don't line
// up with the other two.
struct Recorder {
    std::vector<std::string> names;
    std::vector<const void*> objects;
    std::vector<QVariantMap> ranges;
    Recorder() {
        auto& nc = zv::NotificationCenter::defaultCenter();
        for (const QString& n : {N::TTSDidStartSpeechNotification, N::TTSDidFinishSpeechNotification,
                                 N::TTSDidCancelSpeechNotification, N::TTSSpeakRangeNotification}) {
            // The name is captured by value, since the loop variable refers to an element of a
            // temporary list that is gone after the constructor. Registering with this as the
            // observer lets the destructor remove all four at once.
            nc.addObserver(this, n, [this, n](const zv::NotificationEvent& e) {
                names.push_back(n.toStdString());
                // Stored as a bare address to compare with, never followed, so it doesn't matter
                // whether the sender still exists.
                objects.push_back(e.object);
                if (n == N::TTSSpeakRangeNotification) {
                    ranges.push_back(e.userInfo.value(zv::NotificationKey::speakRange).toMap());
                }
            });
        }
    }
    // The handlers hold a pointer to this object, so they have to be removed before its vectors
    // are destroyed.
    ~Recorder() { zv::NotificationCenter::defaultCenter().removeObserver(this); }
};

TEST(TTSAudition, NotificationsInOrderWithTheSpeakingView) {
    ZVTTSManager manager;
    QObject view;
    manager.setCurrentSpeakView(&view);
    // Declared last and so destroyed first: it stops listening before the view and the manager go.
    Recorder rec;

    manager.stopSpeak(); // nothing speaking: still announced
    ASSERT_EQ(rec.names, std::vector<std::string>{"TTSDidCancelSpeechNotification"});
    EXPECT_EQ(rec.objects[0], &view);

    // Only the names are cleared. The objects keep their earlier entry, so from here on their
    // indexes no longer match the names.
    rec.names.clear();
    manager.speak(QStringLiteral("one"), QStringLiteral("xx/none")); // no such voice: nothing at all
    EXPECT_TRUE(rec.names.empty());
    EXPECT_FALSE(manager.isSpeaking());

    const QString text = QStringLiteral("Good morning to you all");
    manager.speak(text, englishVoice());
    EXPECT_TRUE(manager.isSpeaking());
    manager.speak(text, englishVoice()); // the second stops the first, then starts
    // An ASSERT, because three entries are read next and the wait below calls back() on the list.
    ASSERT_GE(rec.names.size(), 3u);
    EXPECT_EQ(rec.names[0], "TTSDidStartSpeechNotification");
    // The cancel follows the first start directly, so the interrupted speech announced no words
    // and the ranges collected below come from the second one alone.
    EXPECT_EQ(rec.names[1], "TTSDidCancelSpeechNotification");
    EXPECT_EQ(rec.names[2], "TTSDidStartSpeechNotification");

    ASSERT_TRUE(
        zv::Dispatch::runMainLoopUntil([&] { return rec.names.back() == "TTSDidFinishSpeechNotification"; }, zvtest::kHangMs));
    EXPECT_FALSE(manager.isSpeaking());
    // Every word was announced once, as UTF-16 ranges of the text, in order.
    std::vector<QString> words;
    for (const QVariantMap& r : rec.ranges) {
        // mid() counts in UTF-16 units, the same units as the ranges. For "morning" the location
        // is 5 and the length 7.
        words.push_back(text.mid(r.value("location").toInt(), r.value("length").toInt()));
    }
    EXPECT_EQ(words, (std::vector<QString>{"Good", "morning", "to", "you", "all"}));
}

TEST(TTSAudition, StopEndsTheAuditionWithoutAFinish) {
    ZVTTSManager manager;
    QObject view;
    manager.setCurrentSpeakView(&view);
    Recorder rec;
    manager.speak(QStringLiteral("This sentence is long enough to be stopped half way through."), englishVoice());
    // Stopped in the same turn, before the test runs the event loop, so a finish already on its
    // way would have to arrive later.
    manager.stopSpeak();
    EXPECT_FALSE(manager.isSpeaking());
    // Leaves time for a late finish or word notification to turn up; the exact list below would
    // then be longer than two.
    QTest::qWait(300);
    QCoreApplication::processEvents();
    EXPECT_EQ(rec.names, (std::vector<std::string>{"TTSDidStartSpeechNotification", "TTSDidCancelSpeechNotification"}));
}

} // namespace
