// Saving and the autosave: naming of new projects, failures that must not lose the last good file,
// and a save loop killed with SIGKILL that must always leave a complete project behind.
#include "project_test_support.h"
#include "support/hang_bound.h"

#include "data/ZVRecentlyManager.h"
#include "data/ZVStringExtension.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <cstdlib>
#include <unistd.h>

using namespace projtest;

static auto* const kTree = ::testing::AddGlobalTestEnvironment(new PrivateTree);

namespace {

// A timeline of `count` main-track clips (no probing: the writer only reads the records).
ZVMaterialArrayDic timeline(int count) {
    ZVMaterialArrayDic dic;
    for (int i = 0; i < count; ++i) {
        auto c = std::make_shared<ZVTrackMaterialModel>();
        c->setMedia(std::make_shared<VEMedia>());
        c->setFilePath(QStringLiteral("/media/clip%1.mp4").arg(i));
        c->setName(QString::fromUtf8("片段 %1").arg(i));
        c->setMediaOriginTime(i);
        c->setMediaRightTime(1);
        auto zoom = std::make_shared<VEZoomModel>();
        zoom->setDurationTime(0.5);
        c->media()->zoomModelArrayRef().push_back(zoom);
        dic["0"].push_back(c);
    }
    return dic;
}

size_t clipCount(const QByteArray& bytes) {
    const auto model = ZVProjectModel::fromJsonText(bytes);
    if (!model || model->TimeLine.empty()) {
        return 0;
    }
    return model->TimeLine[0].MaterialList.size();
}

QStringList projectsIn(const QString& dir) {
    return QDir(dir).entryList({QStringLiteral("*.zvp")}, QDir::Files, QDir::Name);
}

void setModified(const QString& path, qint64 secondsFromNow) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(secondsFromNow), QFileDevice::FileModificationTime));
}

} // namespace

TEST(ProjectAutosave, NewProjectsKeepOneTimeStampedFileAndNeverLoseIt) {
    const QString saveFolder = ZVRecentlyManager::sharedManager().draftSaveDirectory();
    for (const QString& f : projectsIn(saveFolder)) {
        QFile::remove(saveFolder + QLatin1Char('/') + f);
    }
    ZVProjectManager pm;
    pm.setIsNewFile(true);
    const auto layout = rows({TrackTypeMain});
    ASSERT_TRUE(pm.saveDocToDraftWithArray(layout, timeline(1)));
    const QString first = pm.projectFile();
    EXPECT_TRUE(first.startsWith(saveFolder + QLatin1Char('/')));
    EXPECT_EQ(projectsIn(saveFolder).size(), 1);

    waitForNextSecond();
    ASSERT_TRUE(pm.saveDocToDraftWithArray(layout, timeline(2)));
    const QString second = pm.projectFile();
    EXPECT_NE(second, first);
    EXPECT_EQ(projectsIn(saveFolder), QStringList{QFileInfo(second).fileName()});
    EXPECT_EQ(clipCount(readAll(second)), 2u);

    // Something else stands at the next stamp's name: it is not written over, the project gets
    // the next free name, and the file it replaces goes only after that.
    waitForNextSecond();
    const QDateTime now = QDateTime::currentDateTime();
    QStringList taken;
    for (int s = 0; s < 4; ++s) {
        taken << saveFolder + QLatin1Char('/') + ZVDate::stringValue(now.addSecs(s)) + QStringLiteral(".zvp");
        ASSERT_TRUE(writeText(taken.back(), "another project"));
    }
    ASSERT_TRUE(pm.saveDocToDraftWithArray(layout, timeline(3)));
    const QString third = pm.projectFile();
    EXPECT_FALSE(taken.contains(third));
    EXPECT_TRUE(third.endsWith(QStringLiteral("_2.zvp"))) << third.toStdString();
    EXPECT_FALSE(QFileInfo::exists(second));
    for (const QString& path : taken) {
        EXPECT_EQ(readAll(path), QByteArray("another project"));
        QFile::remove(path);
    }

    // The next write fails (the disk takes no more): the last good file stays, and stays named.
    {
        const FileSizeLimit full(16);
        EXPECT_FALSE(pm.saveDocToDraftWithArray(layout, timeline(4)));
    }
    EXPECT_EQ(pm.projectFile(), third);
    EXPECT_EQ(clipCount(readAll(third)), 3u);
    EXPECT_EQ(projectsIn(saveFolder), QStringList{QFileInfo(third).fileName()});

    // Save as: the project is that file from now on; later autosaves go there, and the old
    // time-stamped file, which the autosave made, is not touched by them either.
    const QString named = rootPath() + QStringLiteral("/named.zvp");
    ASSERT_TRUE(pm.saveDocAsFile(named, layout, timeline(4)));
    EXPECT_FALSE(pm.isNewFile());
    ASSERT_TRUE(pm.saveDocToDraftWithArray(layout, timeline(5)));
    EXPECT_EQ(pm.projectFile(), named);
    EXPECT_EQ(clipCount(readAll(named)), 5u);
    EXPECT_TRUE(QFileInfo::exists(third));
}

TEST(ProjectAutosave, AFileTheAutosaveDidNotMakeIsNeverDeleted) {
    const QString users = rootPath() + QStringLiteral("/users-own.zvp");
    ZVProjectManager pm;
    const auto layout = rows({TrackTypeMain});
    ASSERT_TRUE(pm.saveDocToFile(users, layout, timeline(1)));
    const QByteArray before = readAll(users);
    pm.setProjectFile(users);
    pm.setIsNewFile(true); // e.g. a new project in another ratio that still names the old file
    ASSERT_TRUE(pm.saveDocToDraftWithArray(layout, timeline(2)));
    EXPECT_NE(pm.projectFile(), users);
    EXPECT_EQ(readAll(users), before);
    QFile::remove(pm.projectFile());

    // An opened project is written back into its own file.
    ZVProjectManager opened;
    ASSERT_TRUE(opened.openFile(users, AspectRationTypeFromFile));
    opened.setIsNewFile(false);
    ASSERT_TRUE(opened.saveDocToDraftWithArray(layout, timeline(3)));
    EXPECT_EQ(opened.projectFile(), users);
    EXPECT_EQ(clipCount(readAll(users)), 3u);
    // A missing folder is a failure, not a silent success.
    EXPECT_FALSE(opened.saveDocToFile(rootPath() + QStringLiteral("/no/such/dir/p.zvp"), layout, timeline(1)));
}

// The child's side: saves two projects of different sizes in turn, for ever, until it is killed.
TEST(ProjectAutosaveChild, SaveLoop) {
    const QString path = qEnvironmentVariable("ZV_PROJ_SAVE_LOOP");
    if (path.isEmpty()) {
        GTEST_SKIP() << "runs only as the child of the crash test";
    }
    ZVProjectManager pm;
    const auto layout = rows({TrackTypeMain});
    const ZVMaterialArrayDic small = timeline(3);
    const ZVMaterialArrayDic big = timeline(400);
    for (unsigned i = 0;; ++i) {
        QElapsedTimer took;
        took.start();
        pm.saveDocToFile(path, layout, i % 2 ? big : small);
        if (i % 2) {
            // Building the big project takes far longer than the small one (ten times longer
            // under the sanitizers): resting as long as it took keeps each size on disk for a
            // similar share of the time, so kills find both.
            QThread::msleep(std::max<qint64>(50, took.elapsed()));
        }
    }
}

TEST(ProjectAutosave, KilledInTheMiddleOfSavingLeavesACompleteFile) {
    const QString dir = rootPath() + QStringLiteral("/crash");
    QDir().mkpath(dir);
    const QString path = dir + QStringLiteral("/loop.zvp");
    QFile::remove(path);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZV_PROJ_SAVE_LOOP"), path);
    QRandomGenerator random(12345);
    // Kills are spread over a few of the child's save cycles, however fast this build saves.
    qint64 cycleMs = 0;
    {
        ZVProjectManager pm;
        QElapsedTimer took;
        took.start();
        pm.saveDocToFile(dir + QStringLiteral("/timing.zvp"), rows({TrackTypeMain}), timeline(400));
        cycleMs = 2 * std::max<qint64>(50, took.elapsed()) + 20;
    }
    int sawBig = 0;
    int sawSmall = 0;
    for (int round = 0; round < 16; ++round) {
        QFile::remove(path); // each round waits for its own child's first save
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=ProjectAutosaveChild.SaveLoop")});
        ASSERT_TRUE(child.waitForStarted(5000));
        // Let it write at least once (a sanitizer build recording whole allocation stacks starts
        // slowly), then kill it at a random moment of its loop.
        QElapsedTimer firstSave;
        firstSave.start();
        while (!QFileInfo::exists(path) && firstSave.elapsed() < 60000) {
            QThread::msleep(10);
        }
        ASSERT_TRUE(QFileInfo::exists(path)) << "round " << round << ": the child never saved";
        QThread::msleep(20 + random.bounded(int(2 * cycleMs)));
        child.kill(); // SIGKILL
        ASSERT_TRUE(child.waitForFinished(5000));
        const size_t clips = clipCount(readAll(path));
        ASSERT_TRUE(clips == 3 || clips == 400) << "round " << round << ": " << clips << " clips";
        (clips == 400 ? sawBig : sawSmall)++;
    }
    // Kills landed while either size was the file's: the rounds were not all alike.
    EXPECT_GT(sawBig, 0);
    EXPECT_GT(sawSmall, 0);
}

// A killed editor's last draft is its project's only copy: the start-up clean-up keeps it, and
// removes only the editor's own temporaries, never a user's file named like an old temporary.
TEST(ProjectAutosave, DraftsOfKilledEditorsStayAtStartAndOnlyTheirTemporariesGo) {
    const QString drafts = ZVRecentlyManager::sharedManager().draftSaveDirectory();
    QProcess gone;
    gone.start(QStringLiteral("true"), {});
    ASSERT_TRUE(gone.waitForFinished(5000));
    const qint64 deadPid = gone.processId() ? gone.processId() : 999999;
    QStringList made;
    QFile ledger(ZVProjectManager::draftLedgerPath());
    QDir().mkpath(QFileInfo(ledger).absolutePath());
    ASSERT_TRUE(ledger.open(QIODevice::WriteOnly | QIODevice::Truncate));
    for (int i = 0; i < 3; ++i) {
        const QString draft = drafts + QStringLiteral("/killed%1.zvp").arg(i);
        ASSERT_TRUE(writeText(draft, "{}"));
        setModified(draft, -100 + i * 10);
        ledger.write(QByteArray::number(deadPid) + '\t' + draft.toUtf8() + '\n');
        made << draft;
    }
    ledger.close();
    const QString users = drafts + QStringLiteral("/mine.zvp");
    const QString usersLookalike = drafts + QStringLiteral("/mine.zvp.Ab12Cd");
    const QString temporary = drafts + QStringLiteral("/.zvedit-tmp-%1-Ab12Cd-mine.zvp.zvpart").arg(deadPid);
    writeText(users, "{}");
    for (const QString& path : {usersLookalike, temporary}) {
        writeText(path, "{");
        setModified(path, -3600);
    }

    EXPECT_TRUE(ZVProjectManager::cleanStaleDrafts().isEmpty());
    for (const QString& path : made + QStringList{users, usersLookalike}) {
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(temporary));
    for (const QString& path : made + QStringList{users, usersLookalike}) {
        QFile::remove(path);
    }
}

TEST(ProjectAutosave, AFailedAutosaveIsReportedAndKeepsTheLastGoodFile) {
    const QString dir = rootPath() + QStringLiteral("/readonly");
    const QString path = dir + QStringLiteral("/p.zvp");
    QDir().mkpath(dir);
    ZVProjectManager pm;
    ASSERT_TRUE(pm.saveDocAsFile(path, rows({TrackTypeMain}), timeline(2)));
    const QByteArray good = readAll(path);
    // A target that cannot be written (a folder stands at its name) fails for every user.
    ZVProjectManager blocked;
    blocked.setProjectFile(dir);
    EXPECT_FALSE(blocked.saveDocToDraftWithArray(rows({TrackTypeMain}), timeline(1)));
    EXPECT_TRUE(blocked.lastSaveError().contains(dir));
    EXPECT_TRUE(QFileInfo(dir).isDir());
    if (geteuid() == 0) {
        GTEST_SKIP() << "root writes into read-only folders";
    }
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    EXPECT_FALSE(pm.saveDocToDraftWithArray(rows({TrackTypeMain}), timeline(5)));
    EXPECT_FALSE(pm.lastSaveError().isEmpty());
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(readAll(path), good);
}

// Saves in the background: the records are copied when the save is asked for, the writes land in
// the order asked, each result reaches the main thread, and a failure raises the unsaved flag again.
TEST(ProjectAutosave, BackgroundSavesWriteTheirSnapshotsInOrderAndReportOnTheMainThread) {
    const QString dir = rootPath() + QStringLiteral("/background");
    QDir().mkpath(dir);
    const QString path = dir + QStringLiteral("/p.zvp");
    ZVProjectManager pm;
    ASSERT_TRUE(pm.saveDocAsFile(path, rows({TrackTypeMain}), timeline(1)));

    std::vector<std::pair<int, bool>> results;
    bool reportedOnMain = true;
    ZVMaterialArrayDic big = timeline(400);
    pm.setIsProjectChanged(true);
    pm.saveDocToFileInBackground(path, rows({TrackTypeMain}), big, [&](bool written) {
        reportedOnMain = reportedOnMain && zv::Dispatch::isMainThread();
        results.emplace_back(1, written);
    });
    EXPECT_FALSE(pm.isProjectChanged()) << "the snapshot is taken: the flag drops at once";
    // Changing the records after the call does not reach the file being written.
    big["0"].resize(10);
    pm.saveDocToDraftInBackground(rows({TrackTypeMain}), timeline(3), [&](bool written) {
        reportedOnMain = reportedOnMain && zv::Dispatch::isMainThread();
        results.emplace_back(2, written);
    });
    pm.waitForSaves();
    EXPECT_EQ(clipCount(readAll(path)), 3u) << "the second save landed after the first";
    ASSERT_TRUE(zv::Dispatch::runMainLoopUntil([&] { return results.size() == 2; }, zvtest::kHangMs));
    EXPECT_EQ(results, (std::vector<std::pair<int, bool>>{{1, true}, {2, true}}));
    EXPECT_TRUE(reportedOnMain);

    // The first save's own snapshot: 400 clips, though the records shrank before it was written.
    // Nor does a record changed in place after the call: the snapshot holds its own values.
    const QString other = dir + QStringLiteral("/q.zvp");
    ZVMaterialArrayDic records = timeline(50);
    pm.saveDocToFileInBackground(other, rows({TrackTypeMain}), records, {});
    records["0"][0]->setFilePath(QStringLiteral("/media/changed.mp4"));
    records["0"][0]->media()->setVideoSpeed(3);
    records["0"].clear();
    pm.waitForSaves();
    const QByteArray written = readAll(other);
    EXPECT_EQ(clipCount(written), 50u);
    const auto model = ZVProjectModel::fromJsonText(written);
    ASSERT_TRUE(model && !model->TimeLine.empty());
    EXPECT_EQ(model->TimeLine[0].MaterialList[0].FilePath, QStringLiteral("\\media\\clip0.mp4"));
    EXPECT_EQ(model->TimeLine[0].MaterialList[0].Speed, 1);

    // A write that fails says why and leaves the project marked unsaved.
    bool failed = false;
    pm.saveDocToFileInBackground(dir, rows({TrackTypeMain}), timeline(2), [&](bool written) { failed = !written; });
    pm.waitForSaves();
    ASSERT_TRUE(zv::Dispatch::runMainLoopUntil([&] { return failed; }, zvtest::kHangMs));
    EXPECT_TRUE(pm.isProjectChanged());
    EXPECT_TRUE(pm.lastSaveError().contains(QDir::toNativeSeparators(dir)));
}

// A Save As that fails leaves the project where it was: same file, same kind, later saves and
// autosaves to it. Only a whole file becomes the project's.
TEST(ProjectAutosave, AFailedSaveAsLeavesTheProjectWhereItWas) {
    const QString dir = rootPath() + QStringLiteral("/saveas");
    QDir().mkpath(dir + QStringLiteral("/a folder.zvp"));
    const QString project = dir + QStringLiteral("/p.zvp");
    struct Target {
        const char* why;
        QString path;
    };
    std::vector<Target> targets = {
        {"a folder stands at its name", dir + QStringLiteral("/a folder.zvp")},
        {"its folder does not exist", dir + QStringLiteral("/gone/q.zvp")},
    };
    // A folder no one may write into, root included.
    if (QFile probe(QStringLiteral("/sys/zv-probe.zvp")); !probe.open(QIODevice::WriteOnly)) {
        targets.push_back({"a read-only folder", QStringLiteral("/sys/q.zvp")});
    } else {
        probe.remove();
    }
    for (const Target& t : targets) {
        for (const bool background : {false, true}) {
            SCOPED_TRACE(std::string(t.why) + (background ? ", in the background" : ""));
            ZVProjectManager pm;
            ASSERT_TRUE(pm.saveDocAsFile(project, rows({TrackTypeMain}), timeline(1)));
            pm.setIsProjectChanged(true);
            bool failed = false;
            if (background) {
                pm.saveDocAsFileInBackground(t.path, rows({TrackTypeMain}), timeline(2),
                                             [&](bool written) { failed = !written; });
                pm.waitForSaves();
                ASSERT_TRUE(zv::Dispatch::runMainLoopUntil([&] { return failed; }, zvtest::kHangMs));
            } else {
                EXPECT_FALSE(pm.saveDocAsFile(t.path, rows({TrackTypeMain}), timeline(2)));
            }
            EXPECT_EQ(pm.projectFile(), project);
            EXPECT_FALSE(pm.isNewFile());
            EXPECT_TRUE(pm.isProjectChanged()) << "the edits are still unsaved";
            // The error names the file and says "could not be saved" once each.
            const QString error = pm.lastSaveError();
            const QString file = QDir::toNativeSeparators(t.path);
            EXPECT_EQ(error.count(file), 1) << error.toStdString();
            EXPECT_EQ(error.count(QStringLiteral("could not be saved")), 1) << error.toStdString();
            EXPECT_EQ(pm.lastSaveCause().count(file), 1);
            EXPECT_EQ(pm.lastSaveCause().count(QStringLiteral("could not be saved")), 0);
            // The autosave still writes the project's own file.
            ASSERT_TRUE(pm.saveDocToDraftWithArray(rows({TrackTypeMain}), timeline(3)));
            EXPECT_EQ(clipCount(readAll(project)), 3u);
            EXPECT_FALSE(QFileInfo(t.path).isFile());
        }
    }
    // A new project's failed Save As keeps it new: its autosave still takes a time-stamped name.
    ZVProjectManager fresh;
    fresh.setIsNewFile(true);
    EXPECT_FALSE(fresh.saveDocAsFile(targets[1].path, rows({TrackTypeMain}), timeline(1)));
    EXPECT_TRUE(fresh.isNewFile());
    EXPECT_TRUE(fresh.projectFile().isEmpty());
    // One that lands makes the chosen file the project's.
    bool written = false;
    fresh.saveDocAsFileInBackground(dir + QStringLiteral("/named.zvp"), rows({TrackTypeMain}), timeline(1),
                                    [&](bool ok) { written = ok; });
    fresh.waitForSaves();
    ASSERT_TRUE(zv::Dispatch::runMainLoopUntil([&] { return written; }, zvtest::kHangMs));
    EXPECT_EQ(fresh.projectFile(), dir + QStringLiteral("/named.zvp"));
    EXPECT_FALSE(fresh.isNewFile());
}

// An autosave still queued when another project is opened must not write into the new project's file.
TEST(ProjectAutosave, AQueuedAutosaveOfTheProjectBeforeNeverLandsInTheNextOne) {
    const QString dir = rootPath() + QStringLiteral("/switch");
    QDir().mkpath(dir);
    const QString first = dir + QStringLiteral("/first.zvp");
    const QString second = dir + QStringLiteral("/second.zvp");
    ZVProjectManager pm;
    ASSERT_TRUE(pm.saveDocAsFile(first, rows({TrackTypeMain}), timeline(1)));
    ASSERT_TRUE(pm.saveDocToFile(second, rows({TrackTypeMain}), timeline(7)));
    // A slow first save keeps the queue busy while the autosave waits behind it.
    pm.saveDocToFileInBackground(dir + QStringLiteral("/slow.zvp"), rows({TrackTypeMain}), timeline(3000), {});
    bool reported = false;
    pm.saveDocToDraftInBackground(rows({TrackTypeMain}), timeline(2), [&](bool) { reported = true; });
    pm.setProjectFile(second); // the next project is named before the queued autosave runs
    pm.waitForSaves();
    zv::Dispatch::runMainLoopUntil([] { return false; }, 100);
    EXPECT_EQ(clipCount(readAll(second)), 7u);
    EXPECT_EQ(clipCount(readAll(first)), 1u);
    EXPECT_FALSE(reported) << "a dropped snapshot reports nothing";
}

namespace {

double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

} // namespace

// The main thread's part of a background save only copies the records: the path forms, the order in
// time and the text are the save queue's work. Judged on the calling thread's processor time, best
// of several tries, against making the file's whole model there, so a busy machine does not decide.
TEST(ProjectAutosave, TheMainThreadsPartOfABackgroundSaveIsTheCopyOnly) {
    const QString dir = rootPath() + QStringLiteral("/cheap");
    QDir().mkpath(dir);
    ZVProjectManager pm;
    ASSERT_TRUE(pm.saveDocAsFile(dir + QStringLiteral("/p.zvp"), rows({TrackTypeMain}), timeline(1)));
    ZVMaterialArrayDic clips = timeline(1000);
    for (const auto& clip : clips["0"]) {
        clip->setCover(dir + QStringLiteral("/covers/") + clip->name() + QStringLiteral(".jpeg"));
    }
    double whole = 1e9;
    double mainPart = 1e9;
    for (int attempt = 0; attempt < 8; ++attempt) {
        double start = threadCpuMs();
        const ZVProjectModel model = pm.projectModelWithArray(rows({TrackTypeMain}), clips, dir);
        whole = std::min(whole, threadCpuMs() - start);
        ASSERT_EQ(model.TimeLine.at(0).MaterialList.size(), 1000u);
        start = threadCpuMs();
        pm.saveDocToDraftInBackground(rows({TrackTypeMain}), clips, {});
        mainPart = std::min(mainPart, threadCpuMs() - start);
        pm.waitForSaves();
    }
    // The copy is all allocations, which the sanitizer's allocator makes several times dearer and
    // far less even (a quarter of the whole here, 0.35 to 0.62 under it); doing the whole model on
    // the main thread would still be 1 or more.
    const double share = std::getenv("ZV_SANITIZER_RUN") ? 0.85 : 0.5;
    EXPECT_LT(mainPart, whole * share) << "the main thread spent " << mainPart << " ms of the " << whole
                                     << " ms that making the whole model takes";
    EXPECT_EQ(clipCount(readAll(pm.projectFile())), 1000u);
}
