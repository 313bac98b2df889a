// Text to speech on the timeline: file names, the progress sheet, and a request that becomes a
// voice clip whose sound is the speech.
#include "speech/ZVASRProgressWindowController.h"
#include "speech/ZVASRTool.h"
#include "speech/ZVTTSManager.h"
#include "speech/ZVTTSRun.h"
#include "support/hang_bound.h"

#include "kit/ZVLabel.h"
#include "support/file_readback.h"
#include "timeline/timeline_test_support.h"

#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <pocketsphinx.h>

namespace {

// Set during static initialisation, so the folders are switched before the test bodies below can
// read or write cache and config files.
const bool kPrivateFolders = tltest::usePrivateCacheAndConfig();

// Which of `sentences` the English model hears in a file (lower case; "" for none). A grammar of
// whole sentences: pocketsphinx's open vocabulary hears espeak-ng's voice poorly.
std::string heardSentence(const QString& path, const QStringList& sentences) {
    // Each early failure returns text in angle brackets. No sentence of the grammar can equal it,
    // so the caller's comparison fails and prints the reason.
    const QString model = ZVASRTool::modelFolderForLocale(QStringLiteral("en"));
    std::vector<int16_t> pcm;
    if (model.isEmpty() || !ZVASRTool::decodeMono16k(path, &pcm)) {
        return "<no model or no sound>";
    }
    zvtest::TempDir dir;
    const std::string grammar = dir.file("sentences.gram");
    QFile g(QString::fromStdString(grammar));
    if (!g.open(QIODevice::WriteOnly)) {
        return "<no grammar>";
    }
    // The join closes one bracket and opens the next, so every sentence becomes one alternative:
    // "a b" and "c d" give "(a b) | (c d)". Words go in unescaped, so pass plain lower-case words
    // that the dictionary holds.
    g.write("#JSGF V1.0;\ngrammar sentences;\npublic <s> = (" + sentences.join(QStringLiteral(") | (")).toUtf8() +
            ");\n");
    // The decoder opens the grammar by name, so the buffered text has to reach the disk first.
    g.close();
    // Named variables keep the bytes alive while the configuration call reads the pointers from
    // constData().
    const QByteArray hmm = QDir(model).filePath(QStringLiteral("en-us")).toUtf8();
    const QByteArray dict = QDir(model).filePath(QStringLiteral("cmudict-en-us.dict")).toUtf8();
    // Wide beams: with the defaults a slow or fast voice often reaches no sentence's end.
    cmd_ln_t* config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.constData(), "-jsgf", grammar.c_str(), "-dict",
                                   dict.constData(), "-logfn", "/dev/null", "-beam", "1e-80", "-wbeam", "1e-60",
                                   "-pbeam", "1e-80", nullptr);
    ps_decoder_t* decoder = config ? ps_init(config) : nullptr;
    std::string heard = "<no decoder>";
    if (decoder) {
        ps_start_utt(decoder);
        // The last two flags ask for a real search and say that the buffer is the whole utterance,
        // not one block of a stream.
        ps_process_raw(decoder, pcm.data(), pcm.size(), FALSE, TRUE);
        ps_end_utt(decoder);
        int32 score = 0;
        const char* hyp = ps_get_hyp(decoder, &score);
        // The hypothesis belongs to the decoder, so it is copied before ps_free. It is null when
        // no sentence was recognised.
        heard = hyp ? hyp : "";
        ps_free(decoder);
    }
    // ps_init keeps its own reference to the configuration. This one is the caller's and must be
    // dropped even if no decoder was made.
    if (config) {
        cmd_ln_free_r(config);
    }
    return heard;
}

TEST(TTSRunNames, SpeechFilesAreSafeAndUnique) {
    // 2024-01-01 12:00:00.000042 local time.
    const qint64 us = QDateTime(QDate(2024, 1, 1), QTime(12, 0)).toMSecsSinceEpoch() * 1000 + 42;
    struct Case {
        QString text, name;
    };
    // The name is at most five characters of text, an underscore and the time. Slashes,
    // backslashes, newlines and tabs turn into underscores and leading dots go: "../.." becomes
    // ".._..", then "_..", which gives "_.._20240101_120000_000042". With no text left, the
    // joining underscore goes too.
    for (const Case& c :
         {Case{"Hello world", "Hello_20240101_120000_000042"}, Case{"abc", "abc_20240101_120000_000042"},
          Case{"../..", "_.._20240101_120000_000042"}, Case{"a/b\\c", "a_b_c_20240101_120000_000042"},
          Case{"..", "20240101_120000_000042"}, // nothing left but the time
          Case{QString("x\ny\tz"), "x_y_z_20240101_120000_000042"},
          Case{"你好世界呀啊", "你好世界呀_20240101_120000_000042"}}) {
        const QString base = ZVTTSRun::speechFileBase(QStringLiteral("/tmp/T"), c.text, us);
        EXPECT_EQ(base, QStringLiteral("/tmp/T/") + c.name) << c.text.toStdString();
    }
    std::set<qint64> stamps;
    // A tight loop can ask several times within one microsecond. The set drops duplicates, so it
    // reaches 1000 only if every call gave a new value.
    for (int i = 0; i < 1000; ++i) {
        stamps.insert(ZVTTSRun::uniqueMicroseconds());
    }
    EXPECT_EQ(stamps.size(), 1000u);
}

TEST(TTSRunSteps, ConversionAndMusicLookups) {
    zvtest::TempDir dir;
    EXPECT_EQ(ZVTTSRun::convertCAFAudioToMP3Audio(QString()), QString());
    // A file that is not sound: the run goes on with it unconverted.
    const QString junk = QString::fromStdString(dir.file("junk.wav"));
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not sound");
    f.close();
    EXPECT_EQ(ZVTTSRun::convertCAFAudioToMP3Audio(junk), junk);
    // A path with blanks is one argument.
    const QString tone = QString::fromStdString(dir.file("a tone -y.wav"));
    // Split at its blanks, this path would yield a separate "-y.wav" that looks like an option.
    ASSERT_TRUE(zvtest::makeTone(tone.toStdString(), 440, 0.5));
    const QString mp3 = ZVTTSRun::convertCAFAudioToMP3Audio(tone);
    // The result lies beside its source, with only the suffix changed.
    EXPECT_EQ(mp3, QString::fromStdString(dir.file("a tone -y.mp3")));
    EXPECT_TRUE(zvtest::readFileInfo(mp3.toStdString()).hasAudio);

    ZVTTSMusicModel none;
    EXPECT_EQ(ZVTTSRun::downloadMusic(none), QString());
    ZVTTSMusicModel own;
    own.localUrl = tone;
    // A local file is returned under its own path, not under that of a copy.
    EXPECT_EQ(ZVTTSRun::downloadMusic(own), tone);
    // Nothing listens there: the download fails within its time and the run goes on without music.
    ZVTTSMusicModel remote;
    remote.url = QStringLiteral("http://127.0.0.1:9/bgm/track.mp3");
    EXPECT_EQ(ZVTTSRun::downloadMusic(remote, 5000), QString());
}

TEST(TTSProgressSheet, PercentFillCursorAndClosing) {
    // The percentage is cut, not rounded, so 0.999 still reads 99%. Values above 1 are held at
    // 100%.
    for (auto [p, text] : {std::pair{0.0, "0%"}, {0.999, "99%"}, {1.5, "100%"}, {0.1, "10%"}}) {
        EXPECT_EQ(ZVASRProgressWindowController::percentText(p), QString::fromLatin1(text)) << p;
    }
    // An empty bar is still 18 wide, and an overshoot stops at 314, 6 short of the 320 given.
    EXPECT_DOUBLE_EQ(ZVASRProgressWindowController::fillWidth(0, 320), 18);
    EXPECT_DOUBLE_EQ(ZVASRProgressWindowController::fillWidth(1.5, 320), 314);
    // The dots fit a cycle of four ticks: 5 leaves 1 and 7 leaves 3.
    EXPECT_EQ(ZVASRProgressWindowController::cursorText(0), "");
    EXPECT_EQ(ZVASRProgressWindowController::cursorText(5), ".");
    EXPECT_EQ(ZVASRProgressWindowController::cursorText(7), "...");

    struct Delegate : ZVASRProgressControllerDelegate {
        std::atomic<int> started{0};
        int closed = 0;
        std::shared_ptr<ZVASRProgressHandle> handle;
        void progressControllerStartTask(int tag, std::shared_ptr<ZVASRProgressHandle> h) override {
            // The handle is stored before the atomic tag, so whoever sees the tag also sees the
            // handle.
            handle = h;
            started = tag;
        }
        void progressControllerClosed(ZVASRProgressWindowController*) override { ++closed; }
    } delegate;
    // Declared after the delegate, so it is destroyed first and its pointer to the delegate never
    // dangles.
    ZVASRProgressWindowController sheet;
    sheet.setProgressType(2);
    sheet.setMDelegate(&delegate);
    sheet.setViewTag(2);
    sheet.setMessageString(QString()); // keeps the message
    EXPECT_FALSE(sheet.messageLabel()->stringValue().isEmpty());
    sheet.show();
    sheet.startTask();
    ASSERT_TRUE(zv::Dispatch::runMainLoopUntil([&] { return delegate.started == 2; }, zvtest::kHangMs));
    ASSERT_TRUE(delegate.handle && delegate.handle->isOpen());
    delegate.handle->setProgress(0.5);
    // The new value reaches the sheet through the main loop, so the loop must run before the label
    // is read. 0.5 is exact in binary, which makes the equality reliable.
    ASSERT_TRUE(zv::Dispatch::runMainLoopUntil([&] { return sheet.progress() == 0.5; }, zvtest::kHangMs));
    EXPECT_EQ(sheet.progressLabel()->stringValue(), "50%");

    sheet.reject(); // the user closes it
    EXPECT_FALSE(delegate.handle->isOpen());
    EXPECT_EQ(delegate.closed, 1);
    delegate.handle->closeCustomWindow(); // the job's own late close changes nothing
    // Lets any queued close arrive before the count is checked again; without it a second notice
    // could go unseen.
    QCoreApplication::processEvents();
    EXPECT_EQ(delegate.closed, 1);
}

class TTSRunOnTimeline : public ::testing::Test, public tltest::TimelineFixture {};

TEST_F(TTSRunOnTimeline, RequestBecomesAVoiceClipAtItsStart) {
    const auto voices = ZVTTSManager::installedVoices(QStringLiteral("en"));
    ASSERT_FALSE(voices.empty());
    ZVTTSSpeakModel speak;
    speak.speakText = QStringLiteral("Hello world from the editor");
    // Taking the language from an installed voice ensures that the request can be spoken.
    speak.language = voices.front().language;
    speak.volume = 1;
    speak.rate = 0.5;
    // A marker that no run reports. It tells "not finished yet" from an empty path, which means
    // finished without a clip.
    QString result = QStringLiteral("unset");
    auto* run = new ZVTTSRun(content.get());
    run->setFinishedHandler([&](const QString& p) { result = p; });
    run->start(speak, std::nullopt, 12.5); // returns once its sheet closed
    ASSERT_TRUE(zv::Dispatch::runMainLoopUntil([&] { return result != QStringLiteral("unset"); }, zvtest::kHangMs));
    ASSERT_FALSE(result.isEmpty());
    EXPECT_TRUE(result.endsWith(QStringLiteral(".mp3")));

    std::vector<ZVTrackMaterialView*> voiceCells;
    // Looks through every row, so a second voice clip from the same request would be found
    // wherever it landed.
    for (const auto& cells : *content->materialViewDic()) {
        for (ZVTrackMaterialView* cell : cells) {
            if (cell->materialModel()->materialType() == MaterialTypeVoice) {
                voiceCells.push_back(cell);
            }
        }
    }
    ASSERT_EQ(voiceCells.size(), 1u);
    const auto& clip = voiceCells[0]->materialModel();
    EXPECT_EQ(clip->filePath(), result);
    EXPECT_DOUBLE_EQ(clip->mediaOriginTime(), 12.5);
    const zvtest::FileInfo info = zvtest::readFileInfo(result.toStdString());
    // MP3 is stored in whole frames with padding, so the lengths agree only roughly.
    EXPECT_NEAR(clip->mediaTotalTime(), info.audioDuration, 0.1);
    EXPECT_GT(info.audioDuration, 1.0);
    // A level floor, because a silent file could pass the length checks.
    EXPECT_GT(zvtest::rmsBetween(result.toStdString(), 0, info.audioDuration), 0.01);
    // The clip says the words, not only some sound.
    EXPECT_EQ(
        heardSentence(result,
                      {QStringLiteral("hello world from the editor"), QStringLiteral("good morning to everyone here"),
                       QStringLiteral("music under my words"), QStringLiteral("the weather is sunny today")}),
        "hello world from the editor");
    EXPECT_CONSISTENT();
}

TEST_F(TTSRunOnTimeline, NothingSpeakableAddsNoClipAndClosesTheSheet) {
    ZVTTSSpeakModel speak;
    speak.speakText = QStringLiteral("Hello");
    // The text is ordinary; the language is what makes this request fail.
    speak.language = QStringLiteral("xx/none");
    QString result = QStringLiteral("unset");
    auto* run = new ZVTTSRun(content.get());
    run->setFinishedHandler([&](const QString& p) { result = p; });
    run->start(speak, std::nullopt, 3);
    ASSERT_TRUE(zv::Dispatch::runMainLoopUntil([&] { return result != QStringLiteral("unset"); }, zvtest::kHangMs));
    // The handler is called on failure too, with an empty path, so a caller can wait for it either
    // way.
    EXPECT_EQ(result, QString());
    // Checks the type of each clip instead of expecting an empty timeline, so other clips would
    // not disturb the test.
    for (const auto& cells : *content->materialViewDic()) {
        for (ZVTrackMaterialView* cell : cells) {
            EXPECT_NE(cell->materialModel()->materialType(), quint64(MaterialTypeVoice));
        }
    }
}

} // namespace
