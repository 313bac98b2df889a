// Nothing the editor does at start, save or autosave may delete or empty a file the user still
// needs: the start-up clean-up, saves that do not fit, files that are not project files, damaged
// recent lists, projects too large to be read back, packages that unpack without bound, and
// saves, settings, recent lists and archives killed half-way.
#include "project_test_support.h"

#include "data/UnpackUtil.h"
#include "data/ZVClipLimitValues.h"
#include "data/ZVRecentlyManager.h"
#include "platform/Paths.h"
#include "platform/Plist.h"
#include "platform/UserDefaults.h"
#include "support/fifo_rescue.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

using namespace projtest;

static auto* const kTree = ::testing::AddGlobalTestEnvironment(new PrivateTree);

namespace {

// Main-track clips naming `media` (the writer and the archive only read the records).
ZVMaterialArrayDic timeline(int count, const QString& media = QStringLiteral("/media/clip.mp4")) {
    ZVMaterialArrayDic dic;
    for (int i = 0; i < count; ++i) {
        auto c = std::make_shared<ZVTrackMaterialModel>();
        c->setMedia(std::make_shared<VEMedia>());
        c->setFilePath(media);
        c->setName(QStringLiteral("clip %1").arg(i));
        c->setMediaOriginTime(i);
        c->setMediaRightTime(1);
        dic["0"].push_back(c);
    }
    return dic;
}

size_t clipCount(const QByteArray& bytes) {
    const auto model = ZVProjectModel::fromJsonText(bytes);
    return model && !model->TimeLine.empty() ? model->TimeLine[0].MaterialList.size() : 0;
}

QString recentListPath() {
    return ZVFileManager::sharedManager().recentlyPath() + QStringLiteral("/recently.plist");
}

qint64 deadPid() {
    QProcess gone;
    gone.start(QStringLiteral("true"), {});
    gone.waitForFinished(5000);
    return gone.processId() ? gone.processId() : 999999;
}

void setAge(const QString& path, qint64 secs) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-secs), QFileDevice::FileModificationTime));
}

QStringList editorTemporariesIn(const QString& dir) {
    QStringList out;
    for (const QString& name : QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (zv::isEditorTemporaryName(name)) {
            out << name;
        }
    }
    return out;
}

// Runs this test program again as another editor process running `test` with `env` added; the
// rest of its output line that starts with `marker`.
QString runChild(const QString& test, const QProcessEnvironment& env, const QByteArray& marker) {
    QProcess child;
    QProcessEnvironment all = QProcessEnvironment::systemEnvironment();
    all.insert(env);
    child.setProcessEnvironment(all);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + test});
    EXPECT_TRUE(child.waitForFinished(120000));
    EXPECT_EQ(child.exitCode(), 0);
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        if (line.startsWith(marker)) {
            return QString::fromUtf8(line.mid(marker.size())).trimmed();
        }
    }
    return {};
}

// A child shares the parent's private tree: its drafts, recent list and settings are the parent's.
QProcessEnvironment sharedTree() {
    QProcessEnvironment env;
    for (const char* name : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_VIDEOS_DIR"}) {
        env.insert(QLatin1String(name), qEnvironmentVariable(name));
    }
    return env;
}

void adoptSharedTree(const QByteArray& prefix) {
    for (const char* name : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_VIDEOS_DIR"}) {
        qputenv(name, qgetenv(prefix + name));
    }
}

QProcessEnvironment forChild(const char* mode) {
    QProcessEnvironment env;
    const QProcessEnvironment tree = sharedTree();
    for (const QString& key : tree.keys()) {
        env.insert(QStringLiteral("ZV_NOLOST_") + key, tree.value(key));
    }
    env.insert(QStringLiteral("ZV_NOLOST_MODE"), QLatin1String(mode));
    return env;
}

bool childMode(const char* mode) {
    if (qEnvironmentVariable("ZV_NOLOST_MODE") != QLatin1String(mode)) {
        return false;
    }
    adoptSharedTree("ZV_NOLOST_");
    return true;
}

} // namespace

// ---- The start-up clean-up ----------------------------------------------------------------

// One run of the editor with a new project: autosaved twice (the autosave replaces its first
// file), listed among recent projects, then a normal exit. Prints the project's file.
TEST(NoLostWorkChild, NewProjectRun) {
    if (!childMode("new-project")) {
        GTEST_SKIP() << "runs only as a child of the clean-up test";
    }
    ZVProjectManager pm;
    pm.setIsNewFile(true);
    ASSERT_TRUE(pm.saveDocToDraftWithArray(rows({TrackTypeMain}), timeline(1)));
    ZVRecentlyManager::sharedManager().saveCurrentFileToRecently(pm.projectFile());
    waitForNextSecond();
    ASSERT_TRUE(pm.saveDocToDraftWithArray(rows({TrackTypeMain}), timeline(2)));
    ZVRecentlyManager::sharedManager().saveCurrentFileToRecently(pm.projectFile());
    std::printf("project: %s\n", pm.projectFile().toUtf8().constData());
    std::fflush(stdout);
}

TEST(StartupCleanup, TheProjectsOfEarlierRunsStayAndOnlyTheirLeftoversGo) {
    // Two runs, each with a new project, that ended normally.
    const QString first =
        runChild(QStringLiteral("NoLostWorkChild.NewProjectRun"), forChild("new-project"), "project: ");
    const QString second =
        runChild(QStringLiteral("NoLostWorkChild.NewProjectRun"), forChild("new-project"), "project: ");
    ASSERT_TRUE(QFileInfo::exists(first)) << first.toStdString();
    ASSERT_TRUE(QFileInfo::exists(second)) << second.toStdString();
    ASSERT_NE(first, second);

    // What a killed run leaves: a draft whose successor was written but which was not yet
    // removed, and temporaries of a write, an archive and an export cut off.
    const QString drafts = ZVRecentlyManager::sharedManager().draftSaveDirectory();
    const qint64 gone = deadPid();
    const QString debris = drafts + QStringLiteral("/killed-before.zvp");
    const QString successor = drafts + QStringLiteral("/killed-after.zvp");
    const QString listedDebris = drafts + QStringLiteral("/killed-but-listed.zvp");
    const QString listedSuccessor = drafts + QStringLiteral("/killed-but-listed-after.zvp");
    for (const QString& p : {debris, successor, listedDebris, listedSuccessor}) {
        ASSERT_TRUE(writeText(p, "{\"AspectRation\": 0, \"TimeLine\": []}"));
    }
    setAge(debris, 120);
    setAge(listedDebris, 120);
    ZVRecentlyManager::sharedManager().saveCurrentFileToRecently(listedDebris);
    {
        QFile ledger(ZVProjectManager::draftLedgerPath());
        ASSERT_TRUE(ledger.open(QIODevice::Append));
        ledger.write(QByteArray::number(gone) + '\t' + successor.toUtf8() + '\t' + debris.toUtf8() + '\n');
        ledger.write(QByteArray::number(gone) + '\t' + listedSuccessor.toUtf8() + '\t' + listedDebris.toUtf8() + '\n');
    }
    const QString stale = drafts + QStringLiteral("/.zvedit-tmp-%1-Ab12Cd-x.zvp.zvpart").arg(gone);
    const QString exportFolder = rootPath() + QStringLiteral("/exports");
    const QString staleExport = exportFolder + QStringLiteral("/.zvedit-tmp-%1-Ab12Cd-film.zvpart.mp4").arg(gone);
    // The user's own files that look like copies of a project.
    const QString backup = drafts + QStringLiteral("/Trip.zvp.backup");
    const QString before = drafts + QStringLiteral("/Trip.zvp.before");
    const QString sixLetters = drafts + QStringLiteral("/Trip.zvp.Ab12Cd");
    for (const QString& p : {stale, staleExport, backup, before, sixLetters}) {
        ASSERT_TRUE(writeText(p, "x"));
        setAge(p, 3600);
    }
    ZVProjectManager::noteWorkFolder(exportFolder);

    // The third start.
    const QStringList removed = ZVProjectManager::cleanStaleDrafts();
    EXPECT_EQ(removed, QStringList{debris});
    for (const QString& kept : {first, second, successor, listedDebris, listedSuccessor, backup, before, sixLetters}) {
        EXPECT_TRUE(QFileInfo::exists(kept)) << kept.toStdString();
    }
    EXPECT_EQ(clipCount(readAll(first)), 2u);
    EXPECT_EQ(clipCount(readAll(second)), 2u);
    const QStringList listed = ZVRecentlyManager::sharedManager().recentlyOpenedFile();
    EXPECT_TRUE(listed.contains(first));
    EXPECT_TRUE(listed.contains(second));
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_FALSE(QFileInfo::exists(staleExport));
    // A fourth start finds nothing more to remove.
    EXPECT_TRUE(ZVProjectManager::cleanStaleDrafts().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(first) && QFileInfo::exists(second) && QFileInfo::exists(successor));
}

// A save into a folder of its own (no recent-list entry) that was killed half-way: the next start
// still finds its temporary there, and the project saved before stays.
TEST(StartupCleanup, AKilledSaveInAFolderNeverListedIsCleanedAtTheNextStart) {
    const QString folder = rootPath() + QStringLiteral("/saved-as-elsewhere");
    QDir().mkpath(folder);
    const QString project = folder + QStringLiteral("/Trip.zvp");
    ZVProjectManager pm;
    ASSERT_TRUE(pm.saveDocAsFile(project, rows({TrackTypeMain}), timeline(1)));
    ASSERT_FALSE(ZVRecentlyManager::sharedManager().recentlyOpenedFile().contains(project));
    const QString stale = folder + QStringLiteral("/.zvedit-tmp-%1-Ab12Cd-Trip.zvp.zvpart").arg(deadPid());
    ASSERT_TRUE(writeText(stale, QByteArray(4096, 'x')));
    setAge(stale, 3600);
    ZVProjectManager::cleanStaleDrafts();
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_EQ(clipCount(readAll(project)), 1u);
    // Saved again and again, the folder is noted once.
    ASSERT_TRUE(pm.saveDocToFile(project, rows({TrackTypeMain}), timeline(2)));
    ASSERT_TRUE(pm.saveDocToFile(project, rows({TrackTypeMain}), timeline(3)));
    EXPECT_EQ(readAll(ZVProjectManager::workFolderListPath()).count(folder.toUtf8() + '\n'), 1);
}

// Caption pictures are made again whenever a project opens: those of runs that ended are removed at
// the next start, this run's own are kept.
TEST(StartupCleanup, CaptionPicturesOfEndedRunsGo) {
    const ZVFileManager& files = ZVFileManager::sharedManager();
    const QString own = files.subtitlesImagePath() + QStringLiteral("/mine.png");
    const QString all = QFileInfo(files.subtitlesImagePath()).absolutePath();
    const QString ended = all + QStringLiteral("/%1/theirs.png").arg(deadPid());
    const QString loose = all + QStringLiteral("/older-release.png");
    for (const QString& p : {own, ended, loose}) {
        ASSERT_TRUE(writeText(p, "png"));
    }
    ZVProjectManager::cleanStaleDrafts();
    EXPECT_TRUE(QFileInfo::exists(own));
    EXPECT_FALSE(QFileInfo::exists(ended));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(ended).absolutePath()));
    EXPECT_FALSE(QFileInfo::exists(loose));
}

// ---- Saving ---------------------------------------------------------------------------------

// A small project saved where it does not fit (the file size limit fails writes as a full disk
// does): the save reports it, names the file, and the last good file stays whole.
TEST(SaveFailures, ASaveThatDoesNotFitFailsWithItsReasonAndKeepsTheLastGoodFile) {
    const QString path = rootPath() + QStringLiteral("/full/Trip.zvp");
    QDir().mkpath(QFileInfo(path).absolutePath());
    ZVProjectManager pm;
    ASSERT_TRUE(pm.saveDocAsFile(path, rows({TrackTypeMain}), timeline(1)));
    const QByteArray good = readAll(path);
    ASSERT_LT(good.size(), 16 * 1024);
    bool saved = true;
    bool autosaved = true;
    {
        const FileSizeLimit full(rlim_t(good.size() + 100));
        saved = pm.saveDocToFile(path, rows({TrackTypeMain}), timeline(6));
        const QString saveError = pm.lastSaveError();
        autosaved = pm.saveDocToDraftWithArray(rows({TrackTypeMain}), timeline(6));
        EXPECT_TRUE(saveError.contains(QDir::toNativeSeparators(path))) << saveError.toStdString();
        EXPECT_TRUE(saveError.contains(QStringLiteral("larger than the system allows"))) << saveError.toStdString();
    }
    EXPECT_FALSE(saved);
    EXPECT_FALSE(autosaved);
    EXPECT_TRUE(pm.lastSaveError().contains(QDir::toNativeSeparators(path)));
    EXPECT_EQ(readAll(path), good);
    EXPECT_TRUE(editorTemporariesIn(QFileInfo(path).absolutePath()).isEmpty());
    EXPECT_TRUE(pm.saveDocToFile(path, rows({TrackTypeMain}), timeline(6)));
    EXPECT_TRUE(pm.lastSaveError().isEmpty());
    EXPECT_EQ(clipCount(readAll(path)), 6u);
}

// The writer never makes a file the reader refuses: a project larger than the reader takes is
// not written, and says why.
TEST(SaveFailures, AProjectTooLargeToOpenAgainIsNotWritten) {
    const QString path = rootPath() + QStringLiteral("/huge/Trip.zvp");
    QDir().mkpath(QFileInfo(path).absolutePath());
    ZVProjectManager pm;
    ASSERT_TRUE(pm.saveDocAsFile(path, rows({TrackTypeMain}), timeline(1)));
    const QByteArray good = readAll(path);
    ZVMaterialArrayDic huge = timeline(1);
    huge["0"].front()->setName(QString(int(ZVProjectModel::kMaxFileBytes), QLatin1Char('n')));
    EXPECT_FALSE(pm.saveDocToFile(path, rows({TrackTypeMain}), huge));
    EXPECT_TRUE(pm.lastSaveError().contains(QStringLiteral("64 MB"))) << pm.lastSaveError().toStdString();
    EXPECT_TRUE(pm.lastSaveError().contains(QDir::toNativeSeparators(path)));
    EXPECT_EQ(readAll(path), good);
    // Times past what the reader takes are refused the same way.
    ZVMaterialArrayDic late = timeline(1);
    late["0"].front()->setMediaOriginTime(ZVClipLimits::kMaxTime * 2);
    EXPECT_FALSE(pm.saveDocToFile(path, rows({TrackTypeMain}), late));
    EXPECT_TRUE(pm.lastSaveError().contains(QStringLiteral("StartTimeLine"))) << pm.lastSaveError().toStdString();
    // Said once, not once by the check and again by the save.
    EXPECT_EQ(pm.lastSaveError().count(QStringLiteral("opened again")), 1) << pm.lastSaveError().toStdString();
    EXPECT_EQ(readAll(path), good);
}

// What opens can be saved: a project the writer would refuse is refused at open, with the reason.
TEST(OpenRefusals, AProjectNoSaveCouldKeepDoesNotOpen) {
    const QString dir = rootPath() + QStringLiteral("/unsavable");
    QDir().mkpath(dir);
    const auto project = [](const QByteArray& clips) {
        return QByteArray(R"({"AspectRation": 0, "TimeLine": [{"LineType": 6, "MaterialList": [)") + clips + "]}]}";
    };
    const qint64 maxUs = ZVProjectModel::kMaxTimeUs;
    // Each time in range, but the end the writer stores (start + length) past it.
    const QByteArray late = project(QStringLiteral(R"({"MaterialType": 0, "FilePath": "/m/a.mp4", "StartTimeLine": %1,
        "TotalTime": 2000000, "EndTimeLine": %2, "EndCutTime": 2000000})")
                                        .arg(maxUs - 1000000)
                                        .arg(maxUs)
                                        .toUtf8());
    // Terse clip records the writer writes out whole: past the size the reader takes once saved.
    const QByteArray clip = R"({"MaterialType": 0, "FilePath": "/m/a.mp4", "TotalTime": 1000000, "EndCutTime": 1000000})";
    const std::optional<ZVProjectModel> one = ZVProjectModel::fromJsonText(project(clip));
    const std::optional<ZVProjectModel> two = ZVProjectModel::fromJsonText(project(clip + ",\n" + clip));
    ASSERT_TRUE(one && two);
    const qint64 perClip = qint64(two->toJsonText().size() - one->toJsonText().size());
    ASSERT_GT(perClip, 0);
    QByteArray clips = clip;
    for (qint64 n = 1; n * perClip <= ZVProjectModel::kMaxFileBytes + 100 * perClip; ++n) {
        clips += ",\n" + clip;
    }
    const QByteArray many = project(clips);
    ASSERT_LT(many.size(), ZVProjectModel::kMaxFileBytes);
    const struct {
        const char* name;
        QByteArray bytes;
        const char* said;
    } cases[] = {{"late.zvp", late, "EndTimeLine"}, {"many.zvp", many, "64 MB"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir + QLatin1Char('/') + QLatin1String(c.name);
        ASSERT_TRUE(writeText(path, c.bytes));
        ZVProjectManager pm;
        EXPECT_FALSE(pm.openFile(path, 0));
        EXPECT_TRUE(pm.projectFile().isEmpty());
        EXPECT_TRUE(pm.lastOpenError().contains(QLatin1String(c.said))) << pm.lastOpenError().toStdString();
        EXPECT_EQ(readAll(path), c.bytes);
    }
}

// ---- Files that are not project files ---------------------------------------------------------

TEST(OpenRefusals, DevicesAndFifosAreRefusedAtOnceWithTheirName) {
    const QString dir = rootPath() + QStringLiteral("/devices");
    QDir().mkpath(dir);
    const QString fifo = dir + QStringLiteral("/pipe.zvp");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zeroLink = dir + QStringLiteral("/zero.zvp");
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zeroLink));
    zvtest::FifoRescue rescue(fifo.toStdString());
    for (const QString& path : {QStringLiteral("/dev/zero"), zeroLink, fifo}) {
        ZVProjectManager pm;
        EXPECT_FALSE(pm.openFile(path, AspectRationTypeFromFile)) << path.toStdString();
        EXPECT_TRUE(pm.lastOpenError().contains(path)) << pm.lastOpenError().toStdString();
        EXPECT_TRUE(pm.lastOpenError().contains(QStringLiteral("not a regular file")));
        EXPECT_TRUE(pm.projectFile().isEmpty());
    }
    EXPECT_FALSE(rescue.letGo()) << "the fifo was opened and blocked the read";
    // A recent-projects copy of such a path copies nothing.
    EXPECT_TRUE(ZVRecentlyManager::sharedManager().copyCurrentFile(zeroLink).isEmpty());
}

// ---- The recent-projects list -----------------------------------------------------------------

TEST(RecentListDamage, ADamagedListIsKeptAsideAndItsReadableEntriesGoOn) {
    const QString dir = rootPath() + QStringLiteral("/recent-projects");
    QDir().mkpath(dir);
    QStringList projects;
    for (int i = 0; i < 50; ++i) {
        projects << dir + QStringLiteral("/p%1.zvp").arg(i);
        writeText(projects.back(), "{\"AspectRation\": 0, \"TimeLine\": []}");
    }
    QVariantList whole;
    for (const QString& p : projects) {
        whole << p;
    }
    const QByteArray wholeXml = *zv::plist::toXml(whole);
    QByteArray withNul = wholeXml;
    withNul.replace(QByteArray("p7.zvp"), QByteArray("p\0007.zvp", 7));
    QStringList withoutP7 = projects;
    withoutP7.removeAt(7);
    const struct {
        QByteArray bytes;
        QStringList salvaged;
    } damaged[] = {
        {wholeXml.left(wholeXml.indexOf("p3.zvp") + 20), projects.mid(0, 4)}, // cut short
        {wholeXml.left(wholeXml.lastIndexOf("</plist>")), projects},          // only its last tag lost
        {withNul, withoutP7}, // aborted the editor inside libplist
        {QByteArray("<plist version=\"1.0\"><dict/></plist>"), {}}, // not a list
        {QByteArray("<plist version=\"1.0\"><array><integer>3</integer><string>") + projects[5].toUtf8() +
             "</string></array></plist>",
         {projects[5]}}, // not all strings
    };
    ZVRecentlyManager& recent = ZVRecentlyManager::sharedManager();
    for (const auto& [bytes, salvaged] : damaged) {
        SCOPED_TRACE(bytes.left(120).toStdString());
        QFile::remove(recentListPath() + QStringLiteral(".bad"));
        ASSERT_TRUE(writeText(recentListPath(), bytes));
        EXPECT_EQ(recent.recentlyOpenedFile(), salvaged);
        EXPECT_EQ(readAll(recentListPath() + QStringLiteral(".bad")), bytes);
        EXPECT_TRUE(recent.lastListError().contains(recentListPath())) << recent.lastListError().toStdString();
        // The next save goes on from what was read; the damaged file stays aside.
        EXPECT_TRUE(recent.saveCurrentFileToRecently(projects[0]));
        QStringList expected{projects[0]};
        for (const QString& p : salvaged) {
            if (p != projects[0]) {
                expected << p;
            }
        }
        EXPECT_EQ(recent.recentlyOpenedFile(), expected);
        EXPECT_EQ(readAll(recentListPath() + QStringLiteral(".bad")), bytes);
    }
    // A whole list reads whole and is not moved.
    QFile::remove(recentListPath() + QStringLiteral(".bad"));
    ASSERT_TRUE(writeText(recentListPath(), wholeXml));
    EXPECT_EQ(recent.recentlyOpenedFile(), projects);
    EXPECT_FALSE(QFileInfo::exists(recentListPath() + QStringLiteral(".bad")));
}

// ---- Packages ---------------------------------------------------------------------------------

namespace {

bool makeZip(const QString& path, int entries, qint64 bytesEach) {
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z) {
        return false;
    }
    static QByteArray zeros;
    zeros = QByteArray(qsizetype(bytesEach), '\0');
    for (int i = 0; i < entries; ++i) {
        zip_source_t* s = zip_source_buffer(z, zeros.constData(), zip_uint64_t(zeros.size()), 0);
        if (!s || zip_file_add(z, QStringLiteral("item/f%1.bin").arg(i).toUtf8().constData(), s, 0) < 0) {
            zip_source_free(s);
            zip_discard(z);
            return false;
        }
    }
    return zip_close(z) == 0;
}

} // namespace

TEST(PackageLimits, EveryEntryHasARatioCapAndTheEntryCountIsCapped) {
    const QString dir = rootPath() + QStringLiteral("/zips");
    QDir().mkpath(dir);
    struct Case {
        const char* name;
        int entries;
        qint64 bytesEach;
        bool unpacks;
    };
    const Case cases[] = {
        {"small entries packed a thousandfold", 4, 512 * 1024, false},
        {"more entries than a package holds", int(UnpackUtil::kMaxEntries) + 1, 1, false},
        {"an ordinary package", 3, 300, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString zip = dir + QStringLiteral("/%1.zip").arg(QLatin1String(c.name));
        ASSERT_TRUE(makeZip(zip, c.entries, c.bytesEach));
        const QString out = dir + QStringLiteral("/out-%1").arg(QLatin1String(c.name));
        EXPECT_EQ(UnpackUtil::unzipFileAtPath(zip, out), c.unpacks);
        EXPECT_EQ(QFileInfo::exists(out + QStringLiteral("/item")), c.unpacks) << "a refused package writes nothing";
    }
}

// ---- Killed writes ------------------------------------------------------------------------------

// The stages of a round of writes, each announced on the child's standard output as it begins.
const char* const kWriteStages[] = {"project", "settings", "recent", "archive"};

// One round of the writes the kills cut into: the project (the large version in odd rounds), a
// setting, the recent list and an archive, with `stage` called as each begins.
template <typename Stage>
void writeRound(int round, const QString& dir, ZVProjectManager& pm, zv::UserDefaults& settings, Stage stage) {
    const auto layout = rows({TrackTypeMain});
    const ZVMaterialArrayDic small = timeline(3, dir + QStringLiteral("/media.bin"));
    const ZVMaterialArrayDic project = round % 2 ? timeline(300, dir + QStringLiteral("/media.bin")) : small;
    stage(round, 0);
    pm.saveDocToFile(dir + QStringLiteral("/Trip.zvp"), layout, project);
    stage(round, 1);
    settings.setInteger(round, QStringLiteral("round"));
    stage(round, 2);
    ZVRecentlyManager::sharedManager().saveCurrentFileToRecently(dir + QStringLiteral("/p%1.zvp").arg(round % 7));
    stage(round, 3);
    pm.setArchiveZipFile(dir + QStringLiteral("/Trip.zip"));
    pm.setIsCancelArchive(false);
    pm.archiveDocToZipFile(QString(), layout, small, {});
}

// The child's side: writes round after round from ZV_NOLOST_ROUND on, until it is killed.
TEST(NoLostWorkChild, WriteLoop) {
    if (!childMode("write-loop")) {
        GTEST_SKIP() << "runs only as a child of the kill test";
    }
    const QString dir = qEnvironmentVariable("ZV_NOLOST_DIR");
    ZVProjectManager pm;
    zv::UserDefaults settings(dir + QStringLiteral("/defaults.json"));
    const auto announce = [](int round, int which) {
        std::printf("write-stage %d %s\n", round, kWriteStages[which]);
        std::fflush(stdout);
    };
    for (int i = qEnvironmentVariableIntValue("ZV_NOLOST_ROUND");; ++i) {
        writeRound(i, dir, pm, settings, announce);
    }
}

TEST(KilledWrites, KillsDuringSavesSettingsRecentListsAndArchivesLoseNothing) {
    const QString dir = rootPath() + QStringLiteral("/kills");
    QDir().mkpath(dir);
    {
        QFile media(dir + QStringLiteral("/media.bin"));
        ASSERT_TRUE(media.open(QIODevice::WriteOnly));
        QByteArray block(1 << 20, '\0');
        for (int i = 0; i < block.size(); ++i) {
            block[i] = char(QRandomGenerator::global()->bounded(256));
        }
        for (int i = 0; i < 4; ++i) {
            media.write(block); // incompressible: the zip takes a while
        }
    }
    // Every file exists whole before the first kill, so each kill cuts into a write over an
    // earlier version, and each child is killed in its first round.
    {
        ZVProjectManager pm;
        zv::UserDefaults settings(dir + QStringLiteral("/defaults.json"));
        writeRound(0, dir, pm, settings, [](int, int) {});
        ASSERT_TRUE(QFileInfo::exists(dir + QStringLiteral("/Trip.zip")));
    }
    QProcessEnvironment env = forChild("write-loop");
    env.insert(QStringLiteral("ZV_NOLOST_DIR"), dir);
    QProcessEnvironment all = QProcessEnvironment::systemEnvironment();
    all.insert(env);
    // A few rounds in the ordinary run; ZV_KILL_ROUNDS=1000 for the long run by hand.
    const int rounds = qEnvironmentVariableIsSet("ZV_KILL_ROUNDS") ? qEnvironmentVariableIntValue("ZV_KILL_ROUNDS") : 8;
    // Each round kills a child inside a chosen stage, in turn, after waiting for the child to
    // announce it: however slow the machine, every stage is cut into. The waits have bounds only a
    // hang reaches, and together stay inside the suite's time limit.
    QElapsedTimer whole;
    whole.start();
    const qint64 budgetMs = 420000;
    QRandomGenerator random(4242);
    int zipsSeen = 0;
    for (int round = 0; round < std::max(rounds, 4); ++round) {
        const int target = round % 4;
        // Odd rounds write the large project, so the project's kills cut into the longer write.
        const int childRound = 2 * round + 1;
        SCOPED_TRACE(testing::Message() << "round " << round << ", killed in the " << kWriteStages[target] << " stage");
        QProcess child;
        all.insert(QStringLiteral("ZV_NOLOST_ROUND"), QString::number(childRound));
        child.setProcessEnvironment(all);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=NoLostWorkChild.WriteLoop")});
        ASSERT_TRUE(child.waitForStarted(60000));
        const QByteArray awaited = QByteArray("write-stage ") + QByteArray::number(childRound) + ' ' + kWriteStages[target];
        bool reached = false;
        QElapsedTimer waited;
        waited.start();
        while (!reached && child.state() == QProcess::Running && waited.elapsed() < 120000 &&
               whole.elapsed() < budgetMs) {
            child.waitForReadyRead(500);
            while (!reached && child.canReadLine()) {
                reached = child.readLine().contains(awaited);
            }
        }
        if (!reached) {
            child.kill();
            child.waitForFinished(60000);
            FAIL() << "the child did not begin the stage (it " << (child.exitStatus() == QProcess::CrashExit ? "crashed" : "exited")
                   << " with " << child.exitCode() << " after " << waited.elapsed() << " ms)";
        }
        // Somewhere inside the stage (or just past it): the archive's stage lasts longest.
        const int within = target == 3 ? 300 : 20;
        QThread::msleep(random.bounded(within) * (std::getenv("ZV_SANITIZER_RUN") ? 6 : 1));
        child.kill();
        ASSERT_TRUE(child.waitForFinished(60000));

        // The project is one of the two versions, whole.
        const size_t clips = clipCount(readAll(dir + QStringLiteral("/Trip.zvp")));
        EXPECT_TRUE(clips == 3 || clips == 300) << clips;
        // The settings read as a whole object (nothing moved aside as damaged).
        zv::UserDefaults settings(dir + QStringLiteral("/defaults.json"));
        EXPECT_TRUE(settings.writeRefusal().isEmpty());
        EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/defaults.json.bad")));
        // The recent list is there and reads whole.
        EXPECT_TRUE(zv::plist::readFile(recentListPath()).has_value());
        EXPECT_FALSE(QFileInfo::exists(recentListPath() + QStringLiteral(".bad")));
        // The archive at its name is there and whole: the old one or the new.
        {
            int error = 0;
            zip_t* z = zip_open(QFile::encodeName(dir + QStringLiteral("/Trip.zip")).constData(),
                                ZIP_RDONLY | ZIP_CHECKCONS, &error);
            EXPECT_NE(z, nullptr) << "no whole archive at the chosen name";
            if (z) {
                ++zipsSeen;
                zip_discard(z);
            }
        }
    }
    // The next start removes every leftover of the killed runs.
    ZVProjectManager::cleanStaleDrafts(0);
    EXPECT_EQ(editorTemporariesIn(dir), QStringList());
    std::printf("kill rounds: %d, archives found whole: %d, in %lld ms\n", std::max(rounds, 4), zipsSeen,
                static_cast<long long>(whole.elapsed()));
}

// ---- Numbers out of range -----------------------------------------------------------------------

// Numbers the engine takes as 32-bit codes or multiplies by frame sizes are brought into range at
// read, as the other fields are, so that nothing is cut there or written back as read.
TEST(ReadRanges, OutOfRangeNumbersAreBroughtIntoRangeAtRead) {
    const QByteArray text = R"({"AspectRation": 0, "TimeLine": [{"LineType": 0, "LineIndex": 0, "MaterialList": [
        {"FilePath": "/m/a.mp4", "EndCutTime": 1000000, "Angle": 1000000000000000090, "AudioEffect": 4611686018427387904,
         "AudioNsLevel": 99, "MediaBlend": 999999, "rcMediaPos": {"Left": -1e30, "Top": 0.25, "Right": 1e30, "Bottom": 1},
         "MosaicList": [{"Left": 3e20, "Top": 0, "Right": 1, "Bottom": 1}],
         "TextParam": [{"FontSize": 1000000000000000, "TextAngle": 7200.5, "rcTextPos": {"Top": -2e30}}]},
        {"FilePath": "/m/b.mp4", "EndCutTime": 1000000, "Angle": -90, "AudioEffect": 16, "AudioNsLevel": 3,
         "MediaBlend": 13, "rcMediaPos": {"Left": -0.5, "Top": 0, "Right": 1.5, "Bottom": 1},
         "TextParam": [{"FontSize": 72, "TextAngle": -45.5}]}]}]})";
    std::string problem;
    const auto root = ZVProjectModel::fromJsonText(text, &problem);
    ASSERT_TRUE(root.has_value()) << problem;
    const ZVDocMaterialModel& wild = root->TimeLine[0].MaterialList[0];
    EXPECT_EQ(wild.Angle, 1000000000000000090LL % 360);
    EXPECT_EQ(wild.AudioEffect, 0);
    EXPECT_EQ(wild.AudioNsLevel, 4);
    EXPECT_EQ(wild.MediaBlend, -1);
    EXPECT_EQ(wild.rcMediaPos.Left, -10000.0f);
    EXPECT_EQ(wild.rcMediaPos.Right, 10000.0f);
    EXPECT_EQ(wild.rcMediaPos.Top, 0.25f);
    EXPECT_EQ(wild.MosaicList[0].Left, 10000.0f);
    EXPECT_EQ((*wild.TextParam)[0].FontSize, 1000);
    EXPECT_DOUBLE_EQ((*wild.TextParam)[0].TextAngle, 0.5);
    EXPECT_EQ((*wild.TextParam)[0].rcTextPos.Top, -10000.0f);
    // Values in range stay as they are.
    const ZVDocMaterialModel& tame = root->TimeLine[0].MaterialList[1];
    EXPECT_EQ(tame.Angle, -90);
    EXPECT_EQ(tame.AudioEffect, 16);
    EXPECT_EQ(tame.AudioNsLevel, 3);
    EXPECT_EQ(tame.MediaBlend, 13);
    EXPECT_EQ(tame.rcMediaPos.Left, -0.5f);
    EXPECT_EQ(tame.rcMediaPos.Right, 1.5f);
    EXPECT_EQ((*tame.TextParam)[0].FontSize, 72);
    EXPECT_DOUBLE_EQ((*tame.TextParam)[0].TextAngle, -45.5);
}
