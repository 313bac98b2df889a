#include "library/MaterialServerLauncher.h"

#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <sys/wait.h>

#include <csignal>

namespace {

constexpr int kStartTimeoutMs = 5000;

QString firstExisting(const QStringList& candidates, bool wantDirectory) {
    for (const QString& c : candidates) {
        const QFileInfo info(c);
        if (!c.isEmpty() && (wantDirectory ? info.isDir() : info.isExecutable())) {
            return info.absoluteFilePath();
        }
    }
    return {};
}

// Whether the child `pid` has not ended. QProcess learns of the end only through its owning
// thread's event loop, which may be busy or another thread's: ask the system, without reaping.
bool childAlive(qint64 pid) {
    if (pid <= 0 || ::kill(pid_t(pid), 0) != 0) {
        return false;
    }
    siginfo_t info{};
    if (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
        return true; // not a child we can ask about: the signal test above stands
    }
    return info.si_pid == 0;
}

} // namespace

MaterialServerLauncher& MaterialServerLauncher::shared() {
    static MaterialServerLauncher* launcher = new MaterialServerLauncher; // lives to the end: stop() is wired to quit
    return *launcher;
}

MaterialServerLauncher::~MaterialServerLauncher() { stop(); }

QString MaterialServerLauncher::serverBinary() {
    QStringList candidates{qEnvironmentVariable("ZV_MATERIAL_SERVER")};
    if (QCoreApplication::instance()) {
        candidates << QCoreApplication::applicationDirPath() + QStringLiteral("/zv-material-server");
    }
#ifdef ZV_BUILD_SERVER_BINARY
    candidates << QStringLiteral(ZV_BUILD_SERVER_BINARY);
#endif
    return firstExisting(candidates, false);
}

QString MaterialServerLauncher::serverRoot() {
    QStringList candidates{qEnvironmentVariable("ZV_MATERIAL_SERVER_ROOT"),
                           zv::Paths::resourcePath(QStringLiteral("MaterialServer"))};
#ifdef ZV_BUILD_SERVER_ROOT
    candidates << QStringLiteral(ZV_BUILD_SERVER_ROOT);
#endif
    return firstExisting(candidates, true);
}

QString MaterialServerLauncher::startServer(const QString& binary, const QString& root,
                                            std::unique_ptr<QProcess>& process) {
    process.reset();
    if (binary.isEmpty() || root.isEmpty()) {
        return {};
    }
    auto p = std::make_unique<QProcess>();
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Port 0: the server binds a free port itself and reports it, so no other program can
    // take the port between a probe and the bind.
    p->start(binary, {QStringLiteral("--root"), root, QStringLiteral("--host"), QStringLiteral("127.0.0.1"),
                      QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--exit-with-parent")});
    if (!p->waitForStarted(kStartTimeoutMs)) {
        return {};
    }
    static const QRegularExpression kListening(QStringLiteral("^listening (http://127\\.0\\.0\\.1:\\d+)"));
    QByteArray output;
    QDeadlineTimer deadline(kStartTimeoutMs);
    while (!deadline.hasExpired() && p->state() == QProcess::Running) {
        if (!p->canReadLine() && !p->waitForReadyRead(int(deadline.remainingTime()))) {
            continue;
        }
        while (p->canReadLine()) {
            const QRegularExpressionMatch m = kListening.match(QString::fromUtf8(p->readLine()).trimmed());
            if (m.hasMatch()) {
                process = std::move(p);
                return m.captured(1);
            }
        }
    }
    p->kill();
    p->waitForFinished(1000);
    return {};
}

QString MaterialServerLauncher::ensureStarted() {
    QMutexLocker lock(&mutex_);
    if (aliveLocked() && !address_.isEmpty()) {
        return address_;
    }
    if (process_) {
        // A server that died: its object belongs to the main thread, which deletes it.
        QProcess* gone = process_.release();
        if (gone->thread() == QThread::currentThread()) {
            delete gone;
        } else {
            gone->deleteLater();
        }
    }
    address_ = startServer(serverBinary(), serverRoot(), process_);
    // Started off the main thread, the process still belongs with the application's other objects.
    if (process_ && QCoreApplication::instance()) {
        process_->moveToThread(QCoreApplication::instance()->thread());
    }
    if (!address_.isEmpty() && QCoreApplication::instance()) {
        static bool wired = false;
        if (!wired) {
            wired = true;
            QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] {
                MaterialServerLauncher::shared().stop();
            });
        }
    }
    return address_;
}

bool MaterialServerLauncher::isRunning() {
    if (!mutex_.tryLock()) {
        return false;
    }
    const bool running = aliveLocked() && !address_.isEmpty();
    mutex_.unlock();
    return running;
}

QString MaterialServerLauncher::runningAddress() {
    QMutexLocker lock(&mutex_);
    return aliveLocked() ? address_ : QString();
}

qint64 MaterialServerLauncher::processId() {
    QMutexLocker lock(&mutex_);
    return aliveLocked() ? process_->processId() : 0;
}

bool MaterialServerLauncher::aliveLocked() const {
    return process_ && process_->state() == QProcess::Running && childAlive(process_->processId());
}

void MaterialServerLauncher::stop() {
    QMutexLocker lock(&mutex_);
    if (process_) {
        process_->terminate();
        if (!process_->waitForFinished(2000)) {
            process_->kill();
            process_->waitForFinished(1000);
        }
        process_.reset();
    }
    address_.clear();
}
