/*
 * Gives tests their places on disk: a uniquely named temporary folder that lives as long as its
 * object, a resources path fixed at build time, and a screenshot path whose folder is created on
 * request.
 */
#include "support/test_paths.h"

#include <QDir>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace zvtest {

TempDir::TempDir() {
    std::string base = std::filesystem::temp_directory_path().string() + "/zvtest-XXXXXX";
    // mkdtemp writes the chosen name over the six X's in base itself, so path_ can be taken from
    // it only after this call.
    if (!mkdtemp(base.data())) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    path_ = base;
}

TempDir::~TempDir() {
    // With an error_code a failed removal is ignored; the throwing form would end the program from
    // inside a destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string sourceResources() { return ZV_SOURCE_RESOURCES; }

QString screenshotPath(const QString& fileName) {
    QString dir = qEnvironmentVariable("ZV_SCREENSHOT_DIR");
    if (dir.isEmpty()) {
        dir = QDir::tempPath() + QStringLiteral("/zv-screenshots");
    }
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + fileName;
}

} // namespace zvtest
