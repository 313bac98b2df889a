// Writers cut off (killed, or the machine stopped) outside the project folders: a speech killed
// while its MP3 is written and a package killed while it is unpacked leave nothing cut off under a
// file's name, nor does the sound extracted for recognition while it is written; and the start-up
// clean-up removes what ended writers left in every folder of the cache tree that writers put
// temporaries in.
#include "data/UnpackUtil.h"
#include "data/ZVFileManager.h"
#include "fixtures/media_fixtures.h"
#include "platform/Dispatch.h"
#include "platform/Paths.h"
#include "speech/ZVASRRun.h"
#include "speech/ZVTTSManager.h"
#include "speech/ZVTTSRun.h"
#include "support/file_readback.h"
#include "support/test_paths.h"
#include "timeline/timeline_test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <atomic>
#include <functional>
#include <map>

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

// Kills the child (with no chance to clean up) as soon as a file of `folder` that `watched` picks has
// bytes on the disk; false when the child ended first.
bool killOnceWriting(QProcess& child, const QString& folder, const std::function<bool(const QFileInfo&)>& watched) {
    bool caught = false;
    QElapsedTimer waited;
    waited.start();
    while (!caught && child.state() != QProcess::NotRunning && waited.elapsed() < 300000) {
        for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
            if (watched(f) && f.size() > 0) {
                ::kill(pid_t(child.processId()), SIGKILL);
                caught = true;
                break;
            }
        }
        QThread::usleep(200);
    }
    child.waitForFinished(30000);
    return caught;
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
        {"a package's folders nested deep", net + QStringLiteral("/text/Title/Title/a/b/c/d/e/f")},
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
    const auto mp3 = [](const QFileInfo& f) { return f.fileName().endsWith(QLatin1String(".mp3")); };
    ASSERT_TRUE(killOnceWriting(child, folder, mp3)) << "the child ended before its MP3 was being written";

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

// ---- A package killed while it is unpacked ---------------------------------------------------

namespace {

// Every file below `folder` (hidden ones too), as paths relative to it.
QStringList filesBelow(const QString& folder) {
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        out << QDir(folder).relativeFilePath(it.next());
    }
    return out;
}

} // namespace

TEST(UnpackKillChild, UnpacksAPackage) {
    const QString zip = qEnvironmentVariable("ZV_UNPACK_KILL_ZIP");
    if (zip.isEmpty()) {
        GTEST_SKIP() << "runs only as a child of the kill test";
    }
    EXPECT_TRUE(UnpackUtil::unzipFileAtPath(zip, qEnvironmentVariable("ZV_UNPACK_KILL_TO")));
}

// A package of one large file (that packs no smaller) unpacked into the material cache, the unpacking
// killed while the file is being written: nothing cut off under the file's name, and the next start
// removes what the killed unpacking left, however deep in the package's folders.
TEST(UnpackKill, AKilledUnpackingLeavesNothingCutOffAndItsLeftoversGoAtTheNextStart) {
    ZVFileManager& files = ZVFileManager::sharedManager();
    const QString kind = files.netMaterialPath() + QStringLiteral("/text");
    const QString item = kind + QStringLiteral("/Heavy");
    QDir(item).removeRecursively();
    const QString source = item + QStringLiteral("/source/Heavy/a/b/c/d/e");
    ASSERT_TRUE(QDir().mkpath(source));
    QByteArray noise(48 * 1024 * 1024, Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
    {
        QFile f(source + QStringLiteral("/big.bin"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(noise), noise.size());
    }
    const QString zip = item + QStringLiteral("/Heavy.zip");
    ASSERT_TRUE(UnpackUtil::createZipFileWithDirectory(item + QStringLiteral("/source"), zip, QString(), {}, {}));
    QDir(item + QStringLiteral("/source")).removeRecursively();

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZV_UNPACK_KILL_ZIP"), zip);
    env.insert(QStringLiteral("ZV_UNPACK_KILL_TO"), kind);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=UnpackKillChild.*")});
    ASSERT_TRUE(child.waitForStarted(10000));
    const QString deep = kind + QStringLiteral("/Heavy/a/b/c/d/e");
    // Killed as soon as the file has bytes on the disk, under whatever name.
    ASSERT_TRUE(killOnceWriting(child, deep, [](const QFileInfo&) { return true; }))
        << "the child ended before the file was being written";

    // Under its own name the file is whole (the kill may come just after the rename), never cut off.
    const QFileInfo whole(deep + QStringLiteral("/big.bin"));
    if (whole.exists()) {
        EXPECT_EQ(whole.size(), noise.size()) << "a cut-off file at its name";
    }
    files.removeWriterLeftovers(0);
    QStringList left = filesBelow(kind + QStringLiteral("/Heavy"));
    left.removeAll(QStringLiteral("Heavy.zip"));
    left.removeAll(QStringLiteral("a/b/c/d/e/big.bin"));
    EXPECT_TRUE(left.isEmpty()) << "left by the killed unpacking: " << left.join(' ').toStdString();
    QDir(item).removeRecursively();
    QDir(kind + QStringLiteral("/Heavy")).removeRecursively();
}

// ---- The sound extracted for recognition ------------------------------------------------------

// Watched while it is written: whatever stands under a name that is not the editor's temporary is
// already whole, so a kill at any moment leaves nothing cut off there.
TEST(RecognitionExtract, NothingCutOffEverStandsUnderTheExtractsName) {
    zvtest::TempDir dir;
    const std::string tone = dir.file("tone.wav");
    ASSERT_TRUE(zvtest::makeTone(tone, 440, 30));
    ZVASRRun::ASRClip clip;
    clip.path = QString::fromStdString(tone);
    clip.materialType = MaterialTypeMusic;
    clip.isAudio = true;
    clip.left = 1;
    clip.right = 29; // a part of the file: its sound is extracted
    clip.total = 30;
    const QString folder = ZVFileManager::sharedManager().audioToTextPath();
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);

    std::atomic<bool> done{false};
    QString out, error;
    zv::Dispatch::global([&] {
        out = ZVASRRun::separationAudio(clip, &error);
        done = true;
    });
    std::map<QString, qint64> smallestSeen; // per name, the smallest size it was seen with
    const auto watch = [&] {
        for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
            if (!zv::isEditorTemporaryName(f.fileName())) {
                const auto [at, fresh] = smallestSeen.emplace(f.fileName(), f.size());
                at->second = std::min(at->second, f.size());
            }
        }
        return done.load();
    };
    ASSERT_TRUE(zv::Dispatch::runMainLoopUntil(watch, 120000));
    ASSERT_FALSE(out.isEmpty()) << error.toStdString();
    const QFileInfo whole(out);
    ASSERT_TRUE(smallestSeen.count(whole.fileName()));
    for (const auto& [name, size] : smallestSeen) {
        EXPECT_EQ(size, QFileInfo(folder + QLatin1Char('/') + name).size())
            << name.toStdString() << " stood cut off (" << size << " bytes) under its name";
    }
    EXPECT_NEAR(zvtest::readFileInfo(out.toStdString()).audioDuration, 28.0, 0.2);
    EXPECT_TRUE(editorTemporariesIn(folder).isEmpty()) << editorTemporariesIn(folder).join(' ').toStdString();
}
