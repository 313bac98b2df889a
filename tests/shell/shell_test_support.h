// Shared set-up of the shell suites: the private tree, the shell's services, a generated clip and
// projects written from it, and a way to wait on the main loop.
#pragma once

#include "data/project_test_support.h"
#include "fixtures/media_fixtures.h"

#include "data/ZVEditViewManager.h"
#include "data/ZVLanguageManager.h"
#include "data/ZVRecentlyManager.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "shell/AppDelegate.h"

#include <QApplication>
#include <QDateTime>

#include <memory>

namespace shelltest {

// The shell's services once per process, after the private tree is in place.
class Services : public ::testing::Environment {
public:
    void SetUp() override {
        AppDelegate::registerServices();
        ZVLanguageManager::sharedManager().setCurrentLanguageType(ZVLanguageTypeEnglish);
    }
};

// A two-second colour clip with sound, made once per process.
inline QString sampleVideo() {
    static const QString path = [] {
        const std::string p = projtest::PrivateTree::root().file("sample.mp4");
        zvtest::VideoSpec spec;
        spec.color = "0x2060C0";
        spec.seconds = 2;
        spec.toneHz = 440;
        return zvtest::makeColorVideo(p, spec) ? QString::fromStdString(p) : QString();
    }();
    return path;
}

// A 16:9 project whose main track holds `clips` one-second cuts of the sample clip, one after another.
inline bool writeProject(const QString& path, int clips) {
    ZVProjectManager pm;
    pm.setAspectRationType(AspectRationType16_9);
    std::vector<ZVTrackMaterialModelPtr> row;
    for (int i = 0; i < clips; ++i) {
        row.push_back(projtest::clip(sampleVideo(), MaterialTypeVideo, i, 0, 1));
    }
    ZVMaterialArrayDic dic;
    dic.insert(QStringLiteral("0"), row);
    return pm.saveDocToFile(path, projtest::rows({TrackTypeMain}), dic);
}

// The editor launched as main.cpp launches it, with no project open; the test stands in for the user
// at warnings and file panels.
inline std::unique_ptr<AppDelegate> launchedEditor(AppDelegate::WarningHandler warn, AppDelegate::SavePanel save,
                                                   AppDelegate::OpenPanel open) {
    ZVProjectManager::sharedManager().clearProjectData();
    auto app = std::make_unique<AppDelegate>();
    app->setWarningHandler(std::move(warn));
    app->setSavePanel(std::move(save));
    app->setOpenPanel(std::move(open));
    app->applicationWillFinishLaunching();
    app->applicationDidFinishLaunching();
    return app;
}

inline bool waitFor(const std::function<bool()>& done, int timeoutMs = 10000) {
    return zv::Dispatch::runMainLoopUntil(done, timeoutMs);
}

// Counts the notifications of one name posted while it lives.
class Counter {
public:
    explicit Counter(const QString& name) {
        id_ = zv::NotificationCenter::defaultCenter().addObserver(
            this, name, [this](const zv::NotificationEvent& e) {
                ++count;
                last = e.userInfo;
            });
    }
    ~Counter() { zv::NotificationCenter::defaultCenter().removeObserver(id_); }
    Counter(const Counter&) = delete;
    Counter& operator=(const Counter&) = delete;
    int count = 0;
    QVariantMap last;

private:
    zv::NotificationCenter::ObserverId id_ = 0;
};

} // namespace shelltest
