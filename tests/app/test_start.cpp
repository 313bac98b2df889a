#include "data/ZVProjectManager.h"
#include "data/ZVRecentlyManager.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

namespace {

bool writeDraft(const QString& path, int ageSecs) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    f.write("{}");
    f.close();
    const QDateTime when = QDateTime::currentDateTime().addSecs(-ageSecs);
    return f.open(QIODevice::ReadWrite) && f.setFileTime(when, QFileDevice::FileModificationTime);
}

} // namespace

// The editor cleans what earlier runs left behind when it starts, through its real start-up:
// every project a run ended with stays (drafts of runs that ended normally or were killed alike),
// a draft a killed autosave had already replaced goes, and so do the editor's own temporaries;
// the user's files that look like copies stay.
TEST(AppStart, StartingTheEditorKeepsEveryProjectAndRemovesOnlyLeftovers) {
    QProcess gone;
    gone.start(QStringLiteral("true"), {});
    ASSERT_TRUE(gone.waitForFinished(5000));
    const qint64 deadPid = gone.processId() ? gone.processId() : 999999;

    const QString drafts = ZVRecentlyManager::sharedManager().draftSaveDirectory();
    QFile ledger(ZVProjectManager::draftLedgerPath());
    QDir().mkpath(QFileInfo(ledger).absolutePath());
    ASSERT_TRUE(ledger.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QStringList projects;
    for (int i = 0; i < 3; ++i) {
        const QString draft = drafts + QStringLiteral("/run%1.zvp").arg(i);
        ASSERT_TRUE(writeDraft(draft, 300 - i * 60));
        ledger.write(QByteArray::number(deadPid) + '\t' + draft.toUtf8() + '\n');
        projects << draft;
    }
    const QString replaced = drafts + QStringLiteral("/replaced.zvp");
    const QString successor = drafts + QStringLiteral("/successor.zvp");
    ASSERT_TRUE(writeDraft(replaced, 200));
    ASSERT_TRUE(writeDraft(successor, 100));
    ledger.write(QByteArray::number(deadPid) + '\t' + successor.toUtf8() + '\t' + replaced.toUtf8() + '\n');
    ledger.close();
    projects << successor;
    const QString temporary = drafts + QStringLiteral("/.zvedit-tmp-%1-Ab12Cd-run0.zvp.zvpart").arg(deadPid);
    ASSERT_TRUE(writeDraft(temporary, 3600));
    const QStringList users = {drafts + QStringLiteral("/Trip.zvp.backup"), drafts + QStringLiteral("/Trip.zvp.before"),
                               drafts + QStringLiteral("/Trip.zvp.Ab12Cd")};
    for (const QString& path : users) {
        ASSERT_TRUE(writeDraft(path, 3600));
    }

    QProcess editor;
    editor.setProcessChannelMode(QProcess::SeparateChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZV_STARTUP_TIMING"), QStringLiteral("1"));
    editor.setProcessEnvironment(env);
    editor.start(QStringLiteral(ZV_APP_EXECUTABLE), {});
    ASSERT_TRUE(editor.waitForStarted(10000));
    // The clean-up runs before the first window; the window's line says it is over.
    QByteArray err;
    QElapsedTimer waited;
    waited.start();
    while (!err.contains("first window shown") && waited.elapsed() < 60000 && editor.state() == QProcess::Running) {
        editor.waitForReadyRead(100);
        err += editor.readAllStandardError();
    }
    const bool stillRunning = editor.state() == QProcess::Running;
    editor.kill();
    editor.waitForFinished(5000);

    EXPECT_TRUE(stillRunning) << "the editor ended during start-up";
    EXPECT_TRUE(err.contains("first window shown")) << err.toStdString();
    for (const QString& path : projects + users) {
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(replaced));
    EXPECT_FALSE(QFileInfo::exists(temporary));
    for (const QString& path : projects + users) {
        QFile::remove(path);
    }
}
