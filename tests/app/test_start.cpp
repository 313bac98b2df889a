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

// The editor cleans what killed editors left behind when it starts: their drafts go except the
// newest, kept for recovery.
TEST(AppStart, StartingTheEditorRemovesDraftsOfKilledEditorsButTheNewest) {
    QProcess gone;
    gone.start(QStringLiteral("true"), {});
    ASSERT_TRUE(gone.waitForFinished(5000));
    const qint64 deadPid = gone.processId() ? gone.processId() : 999999;

    const QString drafts = ZVRecentlyManager::sharedManager().draftSaveDirectory();
    QFile ledger(ZVProjectManager::draftLedgerPath());
    QDir().mkpath(QFileInfo(ledger).absolutePath());
    ASSERT_TRUE(ledger.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QStringList made;
    for (int i = 0; i < 3; ++i) {
        const QString draft = drafts + QStringLiteral("/killed-at-start%1.zvp").arg(i);
        ASSERT_TRUE(writeDraft(draft, 300 - i * 60));
        ledger.write(QByteArray::number(deadPid) + '\t' + draft.toUtf8() + '\n');
        made << draft;
    }
    ledger.close();

    QProcess editor;
    editor.setProcessChannelMode(QProcess::ForwardedChannels);
    editor.start(QStringLiteral(ZV_APP_EXECUTABLE), {});
    ASSERT_TRUE(editor.waitForStarted(10000));
    QElapsedTimer waited;
    waited.start();
    while ((QFileInfo::exists(made[0]) || QFileInfo::exists(made[1])) && waited.elapsed() < 30000 &&
           editor.state() == QProcess::Running) {
        QThread::msleep(50);
    }
    const bool stillRunning = editor.state() == QProcess::Running;
    editor.kill();
    editor.waitForFinished(5000);

    EXPECT_TRUE(stillRunning) << "the editor ended during start-up";
    EXPECT_FALSE(QFileInfo::exists(made[0]));
    EXPECT_FALSE(QFileInfo::exists(made[1]));
    EXPECT_TRUE(QFileInfo::exists(made[2]));
    QFile::remove(made[2]);
}
