// Writers cut off (killed, or the machine stopped) outside the project folders: a speech killed
// while its MP3 is written leaves nothing under the MP3's name, and the start-up clean-up removes
// what ended writers left in every folder of the cache tree that writers put temporaries in.
#include "data/ZVFileManager.h"
#include "platform/Paths.h"
#include "speech/ZVTTSManager.h"
#include "speech/ZVTTSRun.h"
#include "support/file_readback.h"
#include "timeline/timeline_test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <signal.h>

namespace {

const bool kPrivateFolders = tltest::usePrivateCacheAndConfig();

qint64 deadPid() {
    QProcess gone;
    gone.start(QStringLiteral("true"), {});
    gone.waitForFinished(5000);
    return gone.processId() ? gone.processId() : 999999;
}

void plant(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(8 * 1024, 'x'));
}

QStringList editorTemporariesIn(const QString& folder) {
    QStringList out;
    for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (zv::isEditorTemporaryName(name)) {
            out << name;
        }
    }
    return out;
}

} // namespace

// Every folder a writer of the cache tree puts its temporary in (a cut-off download is 8 MB and
// more, a music list 2 to 33 MB), with what a writer of an ended run left, a file of the user's and
// a temporary of a run still going: the clean-up takes the first only.
TEST(WriterLeftovers, TheStartUpCleanUpKnowsEveryFolderWritersLeaveTemporariesIn) {
    ZVFileManager& files = ZVFileManager::sharedManager();
    const QString net = files.netMaterialPath();
    const struct {
        const char* writer;
        QString folder;
    } places[] = {
        {"recent list", files.recentlyPath()},
        {"recent covers", files.projectConverPath()},
        {"style presets", files.subtitleStylePath()},
        {"own-music list", files.textToAudioPath()},
        {"speech, its MP3 and the mix", files.ttsTempAudioDirectory()},
        {"background music download", files.ttsBGMusicDirectory()},
        {"recognition extracts", files.audioToTextPath()},
        {"recordings", files.recordOutputDirectory()},
        {"freeze frames", files.freezeFramePath()},
        {"reversed copies", files.runBackwardVideoPath()},
        {"catalogue lists", net + QStringLiteral("/cloud_music")},
        {"music download", net + QStringLiteral("/cloud_music/Rain")},
        {"package download", net + QStringLiteral("/text/Title")},
        {"unpacked package", net + QStringLiteral("/text/Title/Title/fonts")},
        {"local-media index", net + QStringLiteral("/local")},
        {"local thumbnail", net + QStringLiteral("/local/1234567890")},
    };
    const qint64 dead = deadPid();
    for (const auto& place : places) {
        plant(place.folder + QStringLiteral("/.zvedit-tmp-%1-AbC123-cut off.zvpart").arg(dead));
        plant(place.folder + QStringLiteral("/.zvedit-tmp-%1-XyZ789-song.zvpart.mp3").arg(dead));
        plant(place.folder + QStringLiteral("/keep.mp3"));
        plant(zv::temporarySiblingPath(place.folder, QStringLiteral("being written")));
    }
    files.removeWriterLeftovers(0);
    for (const auto& place : places) {
        SCOPED_TRACE(place.writer);
        const QStringList left = editorTemporariesIn(place.folder);
        ASSERT_EQ(left.size(), 1) << left.join(' ').toStdString();
        qint64 pid = 0;
        EXPECT_TRUE(zv::isEditorTemporaryName(left.front(), &pid));
        EXPECT_EQ(pid, QCoreApplication::applicationPid()) << "a running writer's temporary was taken";
        EXPECT_TRUE(QFileInfo::exists(place.folder + QStringLiteral("/keep.mp3")));
    }
}

// ---- A speech killed while it is written ------------------------------------------------------

// The run's own steps, as its worker takes them: the speech written, then converted to MP3. Its
// text is long, so that the conversion takes a while to be caught in.
TEST(TTSKillChild, WritesASpeechAndItsMP3) {
    const QString cache = qEnvironmentVariable("ZV_TTS_KILL_CACHE");
    if (cache.isEmpty()) {
        GTEST_SKIP() << "runs only as a child of the kill test";
    }
    qputenv("XDG_CACHE_HOME", cache.toUtf8());
    const auto voices = ZVTTSManager::installedVoices(QStringLiteral("en"));
    ASSERT_FALSE(voices.empty());
    ZVTTSSpeakModel speak;
    speak.language = voices.front().language;
    speak.volume = 1;
    speak.rate = 0.5;
    for (int i = 0; i < 80; ++i) {
        speak.speakText += QStringLiteral("This is sentence %1 of a long text that is spoken and then converted. ").arg(i);
    }
    const QString base = ZVTTSRun::speechFileBase(ZVFileManager::sharedManager().ttsTempAudioDirectory(),
                                                  speak.speakText, ZVTTSRun::uniqueMicroseconds());
    ZVTTSManager writer;
    const QString wav = writer.writeSpeakModelSync(speak, base);
    ASSERT_FALSE(wav.isEmpty());
    EXPECT_FALSE(ZVTTSRun::convertCAFAudioToMP3Audio(wav).isEmpty());
}

TEST(TTSKill, AKilledSpeechLeavesNothingAtTheMP3sNameAndItsLeftoversGoAtTheNextStart) {
    const QString folder = ZVFileManager::sharedManager().ttsTempAudioDirectory();
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZV_TTS_KILL_CACHE"), qEnvironmentVariable("XDG_CACHE_HOME"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=TTSKillChild.WritesASpeechAndItsMP3")});
    ASSERT_TRUE(child.waitForStarted(10000));
    // Killed as soon as any MP3 of it has bytes on the disk, under whatever name.
    bool caught = false;
    QElapsedTimer waited;
    waited.start();
    while (!caught && child.state() != QProcess::NotRunning && waited.elapsed() < 300000) {
        for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
            if (f.fileName().endsWith(QLatin1String(".mp3")) && f.size() > 0) {
                ::kill(pid_t(child.processId()), SIGKILL);
                caught = true;
                break;
            }
        }
        QThread::usleep(500);
    }
    child.waitForFinished(30000);
    ASSERT_TRUE(caught) << "the child ended before its MP3 was being written";

    // An MP3 under its own name is whole (the kill may come just after the rename), never cut off.
    QString wav;
    for (const QFileInfo& f : QDir(folder).entryInfoList({QStringLiteral("*.wav")}, QDir::Files)) {
        wav = f.filePath();
    }
    ASSERT_FALSE(wav.isEmpty());
    const double spoken = zvtest::readFileInfo(wav.toStdString()).audioDuration;
    ASSERT_GT(spoken, 10.0);
    for (const QFileInfo& f : QDir(folder).entryInfoList({QStringLiteral("*.mp3")}, QDir::Files)) {
        EXPECT_NEAR(zvtest::readFileInfo(f.filePath().toStdString()).audioDuration, spoken, 0.2)
            << f.fileName().toStdString() << " is a cut-off MP3 at its name (" << f.size() << " bytes)";
    }
    // The next start removes what the killed run left.
    ZVFileManager::sharedManager().removeWriterLeftovers(0);
    EXPECT_TRUE(editorTemporariesIn(folder).isEmpty()) << editorTemporariesIn(folder).join(' ').toStdString();
}
