// Saving and the autosave: naming of new projects, failures that must not lose the last good file,
// and a save loop killed with SIGKILL that must always leave a complete project behind.
#include "project_test_support.h"

#include "data/ZVRecentlyManager.h"
#include "data/ZVStringExtension.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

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

void waitForNextSecond() {
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    while (QDateTime::currentSecsSinceEpoch() == now) {
        QThread::msleep(20);
    }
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

    // The next write fails (its name is taken by a folder): the last good file stays, and stays named.
    waitForNextSecond();
    const QDateTime now = QDateTime::currentDateTime();
    for (int s = 0; s < 4; ++s) {
        QDir().mkpath(saveFolder + QLatin1Char('/') + ZVDate::stringValue(now.addSecs(s)) + QStringLiteral(".zvp"));
    }
    EXPECT_FALSE(pm.saveDocToDraftWithArray(layout, timeline(3)));
    EXPECT_EQ(pm.projectFile(), second);
    EXPECT_EQ(clipCount(readAll(second)), 2u);
    for (int s = 0; s < 4; ++s) {
        QDir(saveFolder + QLatin1Char('/') + ZVDate::stringValue(now.addSecs(s)) + QStringLiteral(".zvp"))
            .removeRecursively();
    }

    // Save as: the project is that file from now on; later autosaves go there, and the old
    // time-stamped file, which the autosave made, is not touched by them either.
    const QString named = rootPath() + QStringLiteral("/named.zvp");
    ASSERT_TRUE(pm.saveDocAsFile(named, layout, timeline(4)));
    EXPECT_FALSE(pm.isNewFile());
    ASSERT_TRUE(pm.saveDocToDraftWithArray(layout, timeline(5)));
    EXPECT_EQ(pm.projectFile(), named);
    EXPECT_EQ(clipCount(readAll(named)), 5u);
    EXPECT_TRUE(QFileInfo::exists(second));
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
        pm.saveDocToFile(path, layout, i % 2 ? big : small);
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
    int sawBig = 0;
    int sawSmall = 0;
    for (int round = 0; round < 16; ++round) {
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=ProjectAutosaveChild.SaveLoop")});
        ASSERT_TRUE(child.waitForStarted(5000));
        // Let it write at least once, then kill it at a random moment of its loop.
        for (int i = 0; i < 500 && !QFileInfo::exists(path); ++i) {
            QThread::msleep(10);
        }
        QThread::msleep(20 + random.bounded(80));
        child.kill(); // SIGKILL
        ASSERT_TRUE(child.waitForFinished(5000));
        const size_t clips = clipCount(readAll(path));
        ASSERT_TRUE(clips == 3 || clips == 400) << "round " << round << ": " << clips << " clips";
        (clips == 400 ? sawBig : sawSmall)++;
    }
    EXPECT_EQ(sawBig + sawSmall, 16);
}
