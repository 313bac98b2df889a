// libFuzzer target: any bytes as a project file must open without crashing or hanging.
#include "project_fuzz_harness.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdint>
#include <cstdlib>

namespace {
QString inputPath;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A private cache and config tree: the reader must write nothing, and nothing of the user's is read.
    const QString root = projfuzz::fuzzRoot();
    QDir().mkpath(root + QStringLiteral("/input"));
    qputenv("XDG_CACHE_HOME", (root + QStringLiteral("/cache")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/config")).toUtf8());
    // One input file per process: parallel workers (-jobs, -workers) must not overwrite each other's.
    inputPath = root + QStringLiteral("/input/fuzz-%1.zvp").arg(QCoreApplication::applicationPid());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    projfuzz::openProjectBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), inputPath);
    return 0;
}
