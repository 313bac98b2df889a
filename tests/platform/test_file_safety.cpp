// Writing and reading files the user needs: full disks, temporaries no user names, files that
// are not regular files, damaged property lists.
#include "platform/Paths.h"
#include "platform/Plist.h"
#include "support/fifo_rescue.h"
#include "support/file_size_limit.h"
#include "support/test_paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zv;

namespace {

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writePlain(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

void setAge(const QString& path, qint64 secs) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite) || QFileInfo(path).isDir());
    if (QFileInfo(path).isDir()) {
        const QByteArray name = QFile::encodeName(path);
        const timespec times[2] = {{time(nullptr) - secs, 0}, {time(nullptr) - secs, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, name.constData(), times, 0), 0);
        return;
    }
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-secs), QFileDevice::FileModificationTime));
}

QStringList entries(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

qint64 deadPid() {
    QProcess gone;
    gone.start(QStringLiteral("true"), {});
    gone.waitForFinished(5000);
    return gone.processId() ? gone.processId() : 999999;
}

using zvtest::FileSizeLimit;

} // namespace

// A project smaller than Qt's write buffer on a disk that takes only part of it: the writer used
// to trust a commit that returned true after its flush failed, and left a cut file.
TEST(AtomicWrite, AWriteThatDoesNotFitFailsWithItsReasonAndKeepsTheOldFile) {
    zvtest::TempDir dir;
    const QString path = q(dir.file("Trip.zvp"));
    const QByteArray old(3000, 'o');
    ASSERT_TRUE(writeFileAtomically(path, old));
    const QByteArray bigger(8000, 'n');
    for (const bool sync : {true, false}) {
        QString why;
        bool written = true;
        {
            const FileSizeLimit limit(4096);
            written = writeFileAtomically(path, bigger, sync, &why);
        }
        EXPECT_FALSE(written) << "sync " << sync;
        EXPECT_TRUE(why.contains(path)) << why.toStdString();
        EXPECT_TRUE(why.contains(QStringLiteral("too large")) || why.contains(QStringLiteral("space")))
            << why.toStdString();
        EXPECT_EQ(readAll(path), old);
        EXPECT_EQ(entries(q(dir.path())), QStringList{QStringLiteral("Trip.zvp")}) << "a temporary was left";
    }
    // With room again the same write goes through and the reason is cleared.
    QString why = QStringLiteral("stale");
    EXPECT_TRUE(writeFileAtomically(path, bigger, true, &why));
    EXPECT_TRUE(why.isEmpty());
    EXPECT_EQ(readAll(path), bigger);
}

// The same on a real full file system, where the test may mount one (root in a private mount
// namespace is not needed: a plain mount is tried and the test skips when it is refused).
TEST(AtomicWrite, AFullFileSystemFailsTheWriteAndKeepsTheOldFile) {
    zvtest::TempDir dir;
    const QString mountPoint = q(dir.file("small"));
    ASSERT_TRUE(QDir().mkpath(mountPoint));
    if (::mount("tmpfs", QFile::encodeName(mountPoint).constData(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "no tmpfs can be mounted here: " << strerror(errno);
    }
    const QString path = mountPoint + QStringLiteral("/Trip.zvp");
    const QByteArray old(3000, 'o');
    EXPECT_TRUE(writeFileAtomically(path, old));
    // Fill the rest of the disk.
    QFile filler(mountPoint + QStringLiteral("/filler"));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    filler.close();
    QString why;
    EXPECT_FALSE(writeFileAtomically(path, QByteArray(12000, 'n'), true, &why));
    EXPECT_TRUE(why.contains(QStringLiteral("No space left"))) << why.toStdString();
    EXPECT_EQ(readAll(path), old);
    EXPECT_EQ(entries(mountPoint), (QStringList{QStringLiteral("Trip.zvp"), QStringLiteral("filler")}));
    ::umount2(QFile::encodeName(mountPoint).constData(), MNT_DETACH);
}

TEST(AtomicWrite, ReadOnlyFoldersAndNonRegularTargetsAreRefusedWithAReason) {
    zvtest::TempDir dir;
    // A FIFO at the target's name is no file to replace (and a folder neither).
    const QString fifo = q(dir.file("pipe.zvp"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QString why;
    EXPECT_FALSE(writeFileAtomically(fifo, "x", true, &why));
    EXPECT_TRUE(why.contains(QStringLiteral("not a regular file"))) << why.toStdString();
    EXPECT_FALSE(writeFileAtomically(q(dir.path()), "x", true, &why));
    // A link to a file is written through; the link stays a link.
    const QString real = q(dir.file("real.zvp"));
    const QString link = q(dir.file("link.zvp"));
    ASSERT_TRUE(writePlain(real, "old"));
    ASSERT_TRUE(QFile::link(real, link));
    EXPECT_TRUE(writeFileAtomically(link, "new"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readAll(real), QByteArray("new"));
    // A file keeps its permissions.
    ASSERT_TRUE(QFile::setPermissions(real, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_TRUE(writeFileAtomically(real, "newer"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    if (geteuid() == 0) {
        return; // root writes into read-only folders
    }
    const QString locked = q(dir.file("locked"));
    ASSERT_TRUE(QDir().mkpath(locked));
    ASSERT_TRUE(writePlain(locked + QStringLiteral("/p.zvp"), "kept"));
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    EXPECT_FALSE(writeFileAtomically(locked + QStringLiteral("/p.zvp"), "lost?", true, &why));
    EXPECT_TRUE(why.contains(QStringLiteral("Permission denied"))) << why.toStdString();
    EXPECT_EQ(readAll(locked + QStringLiteral("/p.zvp")), QByteArray("kept"));
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST(Temporaries, OnlyTheEditorsOwnLeftoversOfGoneProcessesAreRemoved) {
    zvtest::TempDir dir;
    const QString folder = q(dir.path());
    const qint64 gone = deadPid();
    const QString mine = QStringLiteral(".zvedit-tmp-%1-Ab12Cd-Trip.zvp.zvpart").arg(gone);
    const QString zipPart = QStringLiteral(".zvedit-tmp-%1-Xy98Zw-Trip.zip.zvpart.Q1w2E3").arg(gone);
    const QString exportPart = QStringLiteral(".zvedit-tmp-%1-Xy98Zw-Trip.zvpart.mp4").arg(gone);
    const QString workFolder = QStringLiteral(".zvedit-tmp-%1-Kk77Jj-Trip.zvpart").arg(gone);
    const QString running = QStringLiteral(".zvedit-tmp-%1-Ab12Cd-Trip.zvp.zvpart").arg(getpid());
    // The user's own files, among them names an older clean-up took for temporaries.
    const QStringList users = {QStringLiteral("Trip.zvp"),         QStringLiteral("Trip.zvp.backup"),
                               QStringLiteral("Trip.zvp.before"),  QStringLiteral("Trip.zvp.Ab12Cd"),
                               QStringLiteral(".Trip.zvp.Ab12Cd"), QStringLiteral(".zvedit-tmp-notes.txt")};
    for (const QString& name : users + QStringList{mine, zipPart, exportPart, running}) {
        ASSERT_TRUE(writePlain(folder + QLatin1Char('/') + name, "x"));
        setAge(folder + QLatin1Char('/') + name, 3600);
    }
    ASSERT_TRUE(QDir().mkpath(folder + QLatin1Char('/') + workFolder + QStringLiteral("/Trip/Material")));
    ASSERT_TRUE(writePlain(folder + QLatin1Char('/') + workFolder + QStringLiteral("/Trip/Material/a.mp4"), "m"));
    setAge(folder + QLatin1Char('/') + workFolder, 3600);
    // A young leftover may still be someone's: it waits for a later start.
    const QString young = QStringLiteral(".zvedit-tmp-%1-Yy11Yy-New.zvp.zvpart").arg(gone);
    ASSERT_TRUE(writePlain(folder + QLatin1Char('/') + young, "x"));

    EXPECT_EQ(removeStaleTemporaries(folder, 60), 4);
    QStringList expected = users + QStringList{running, young};
    expected.sort();
    EXPECT_EQ(entries(folder), expected);
    for (const QString& name : users) {
        EXPECT_FALSE(isEditorTemporaryName(name)) << name.toStdString();
    }
    // The writer's own temporaries have that form.
    qint64 pid = 0;
    const QString made = QFileInfo(temporarySiblingPath(folder, QStringLiteral("Trip.zvp"))).fileName();
    EXPECT_TRUE(isEditorTemporaryName(made, &pid)) << made.toStdString();
    EXPECT_EQ(pid, qint64(getpid()));
    EXPECT_TRUE(made.endsWith(QStringLiteral("Trip.zvp.zvpart")));
    EXPECT_TRUE(QFileInfo(temporarySiblingPath(folder, QStringLiteral("Trip"), QStringLiteral("mp4")))
                    .fileName()
                    .endsWith(QStringLiteral(".zvpart.mp4")));
}

// Devices and FIFOs named as files are refused at once: /dev/zero would be read until memory
// runs out, a FIFO without a writer would block for ever.
TEST(RegularFiles, DevicesFifosFoldersAndOversizedFilesAreRefusedWithoutBlocking) {
    zvtest::TempDir dir;
    const QString fifo = q(dir.file("project.zvp"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zeroLink = q(dir.file("zero.zvp"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zeroLink));
    const QString big = q(dir.file("big.zvp"));
    ASSERT_TRUE(writePlain(big, QByteArray(2048, 'b')));
    const QString good = q(dir.file("good.zvp"));
    ASSERT_TRUE(writePlain(good, "{}"));
    const QString goodLink = q(dir.file("good-link.zvp"));
    ASSERT_TRUE(QFile::link(good, goodLink));

    struct Case {
        QString path;
        const char* reason;
    };
    const Case refused[] = {{QStringLiteral("/dev/zero"), "not a regular file"},
                            {zeroLink, "not a regular file"},
                            {fifo, "not a regular file"},
                            {q(dir.path()), "folder"},
                            {big, "larger than"},
                            {q(dir.file("missing.zvp")), "No such file"},
                            {QString(), "no file"}};
    zvtest::FifoRescue rescue(fifo.toStdString());
    for (const Case& c : refused) {
        QByteArray data;
        QString why;
        EXPECT_FALSE(readRegularFile(c.path, 1024, &data, &why)) << c.path.toStdString();
        EXPECT_TRUE(why.contains(QLatin1String(c.reason))) << c.path.toStdString() << ": " << why.toStdString();
        EXPECT_TRUE(data.isEmpty());
    }
    EXPECT_FALSE(rescue.letGo()) << "the fifo was opened and blocked the read";
    for (const QString& path : {good, goodLink}) {
        QByteArray data;
        EXPECT_TRUE(readRegularFile(path, 1024, &data));
        EXPECT_EQ(data, QByteArray("{}"));
    }
}

TEST(DamagedFiles, EachDamagedCopyIsKeptAsideUnderTheNextFreeName) {
    zvtest::TempDir dir;
    const QString path = q(dir.file("recently.plist"));
    ASSERT_TRUE(writePlain(path, "first"));
    EXPECT_EQ(keepDamagedFileAside(path), path + QStringLiteral(".bad"));
    ASSERT_TRUE(writePlain(path, "second"));
    EXPECT_EQ(keepDamagedFileAside(path), path + QStringLiteral(".bad2"));
    EXPECT_EQ(readAll(path + QStringLiteral(".bad")), QByteArray("first"));
    EXPECT_EQ(readAll(path + QStringLiteral(".bad2")), QByteArray("second"));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(keepDamagedFileAside(path), QString()); // nothing to move
}

// libplist aborts the process on a string holding a NUL, and takes a list cut short (its closing
// tags lost) as the entries before the cut: both must read as damaged.
TEST(PlistDamage, ListsCutShortOrHoldingANulReadAsDamaged) {
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<array>\n"
                            "<string>/a/one.zvp</string>\n<string>/a/two.zvp</string>\n";
    const QByteArray withNul = head + QByteArray("<string>/a/t\0hree.zvp</string>\n</array>\n</plist>\n", 47);
    const QByteArray damaged[] = {head,
                                  head + "</array>",
                                  head + "<string>/a/thr",
                                  withNul,
                                  QByteArray("bplist00\x00\x01", 10),
                                  QByteArray("\x00\x00\x00", 3)};
    for (const QByteArray& bytes : damaged) {
        EXPECT_FALSE(plist::fromXml(bytes).has_value()) << bytes.toStdString();
    }
    const auto whole = plist::fromXml(head + "</array>\n</plist>\n");
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(whole->toList().size(), 2);
}
