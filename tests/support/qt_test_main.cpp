#include "support/pointer.h"

#include "platform/MainTurnWatchdog.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <clocale>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {
// CTest runs suites side by side in one test environment: each gets a home, settings, caches,
// drafts and documents of its own, so that no suite reads what another is writing (the draft
// folder, the recent list, the user defaults). The runtime folder stays shared for the sound server.
void privateTree(const char* argv0) {
    const QByteArray root = qgetenv("ZV_TEST_ROOT");
    if (root.isEmpty()) {
        return;
    }
    const QString base = QString::fromLocal8Bit(root) + QStringLiteral("/suites/") +
                         QFileInfo(QString::fromLocal8Bit(argv0)).fileName() + QLatin1Char('.') +
                         QString::number(::getpid());
    const std::pair<const char*, const char*> dirs[] = {
        {"HOME", "home"},          {"XDG_CONFIG_HOME", "config"}, {"XDG_CACHE_HOME", "cache"},
        {"XDG_DATA_HOME", "data"}, {"XDG_VIDEOS_DIR", "videos"},  {"XDG_DOCUMENTS_DIR", "documents"},
    };
    for (const auto& [var, name] : dirs) {
        const QString path = base + QLatin1Char('/') + QLatin1String(name);
        QDir().mkpath(path);
        qputenv(var, QFile::encodeName(path));
    }
}
} // namespace

// Every suite runs inside a real QApplication so that event loops, timers and
// widgets behave as they do in the editor.
int main(int argc, char** argv) {
    privateTree(argv[0]);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    zv::MainTurnWatchdog::Watched<QApplication> app(argc, argv);
    // The editor's main sets "C" numbers for libraries that follow the locale. The locale run
    // (ZV_KEEP_LOCALE=1 under a comma-decimal locale) keeps the environment's, so code that reads
    // or writes numbers through the C locale shows up there.
    if (qEnvironmentVariableIntValue("ZV_KEEP_LOCALE") != 1) {
        std::setlocale(LC_NUMERIC, "C");
    }
    zvtest::trackPointer();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
