#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QString>

// Suites of one test run share a private home; the library's suites clear the material cache
// and set the server address, so each process keeps its own cache and settings folders.
inline bool useOwnCacheAndSettings(const char* suite) {
    for (const char* var : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME"}) {
        const QString base = qEnvironmentVariable(var, QDir::tempPath());
        const QString own = base + QStringLiteral("/%1-%2").arg(QString::fromLatin1(suite)).arg(QCoreApplication::applicationPid());
        QDir().mkpath(own);
        qputenv(var, own.toUtf8());
    }
    return true;
}
