#pragma once

#include "platform/Dispatch.h"
#include "platform/OwnFiles.h"
#include "speech/ZVTTSManager.h"
#include "speech/ZVTTSRun.h"
#include "support/file_size_limit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace speechtest {

inline void writeAll(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// The file and every copy of it kept aside go; nothing protects its name any more.
inline void removeWithCopies(const QString& path) {
    const QFileInfo file(path);
    QFile::remove(path);
    for (const QString& name : QDir(file.absolutePath()).entryList({file.fileName() + QStringLiteral(".bad*")})) {
        QFile::remove(file.absolutePath() + QLatin1Char('/') + name);
    }
    zv::releaseOverwriteProtection(path);
}

// Text to speech run on `content` where nothing past a few bytes can be written; `result` gets
// the clip's path the run reports ("" when it made none).
inline void speakOnAFullDisk(ZVTrackContent* content, const QString& text, QString* result) {
    const auto voices = ZVTTSManager::installedVoices(QStringLiteral("en"));
    ASSERT_FALSE(voices.empty());
    ZVTTSSpeakModel speak;
    speak.speakText = text;
    speak.language = voices.front().language;
    speak.volume = 1;
    speak.rate = 0.5;
    *result = QStringLiteral("unset");
    const zvtest::FileSizeLimit limit(4096);
    auto* run = new ZVTTSRun(content);
    run->setFinishedHandler([result](const QString& p) { *result = p; });
    run->start(speak, std::nullopt, 1);
    ASSERT_TRUE(zv::Dispatch::runMainLoopUntil([result] { return *result != QStringLiteral("unset"); }, 60000));
}

} // namespace speechtest
