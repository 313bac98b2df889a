#pragma once

#include <QMutex>
#include <QString>

#include <memory>

class QProcess;

// Starts the material server that ships with the editor on a free loopback port, the first
// time an address is needed and none is set, and stops it when the application quits. The
// server lives as long as the editor's process (it watches the pipe of its standard input, which
// only the editor holds); when it dies anyway, the next request that needs it starts a new one.
class MaterialServerLauncher {
public:
    static MaterialServerLauncher& shared();

    // "http://127.0.0.1:<port>" of the running server, started now when needed; "" when it
    // cannot be started.
    QString ensureStarted();
    // Whether the server runs and answers at a known address, without waiting: false while
    // another thread is starting it, and false once the process has ended, whichever thread
    // watches it.
    bool isRunning();
    // The running server's address, "" when none runs; never starts one.
    QString runningAddress();
    // The running server's process id, 0 when none runs.
    qint64 processId();
    void stop();

    // Starts a server process over `root` on a free loopback port; the address it answers on,
    // or "" (the process is then gone). For tests and for ensureStarted.
    static QString startServer(const QString& binary, const QString& root, std::unique_ptr<QProcess>& process);
    // The shipped server program and its content folder ($ZV_MATERIAL_SERVER / $ZV_MATERIAL_SERVER_ROOT,
    // else beside the executable and in the resources, else the build tree's).
    static QString serverBinary();
    static QString serverRoot();

    ~MaterialServerLauncher();

private:
    MaterialServerLauncher() = default;
    // Whether process_ still runs; the caller holds mutex_.
    bool aliveLocked() const;
    QMutex mutex_;
    std::unique_ptr<QProcess> process_;
    QString address_;
};
