// Launch in a process where nothing has started the engine yet: MLT's modules load on a background
// thread, so the first window's turn does not hold them (most of a second), and what needs the
// engine at launch (the default caption styles) is done once it is up.
#include "shell_test_support.h"

#include "shell/WelcomeWindowController.h"
#include "text/ZVSubtitleStyleManager.h"

#include <QFile>
#include <QThreadPool>

#include <condition_variable>
#include <mutex>

namespace {

auto* const kTree = ::testing::AddGlobalTestEnvironment(new projtest::PrivateTree);
auto* const kServices = ::testing::AddGlobalTestEnvironment(new shelltest::Services);

// MLT's modules are loaded by the engine's start, never before.
bool mltModulesLoaded() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/mlt-7/libmlt");
}

TEST(Launch, TheEngineStartsOnABackgroundThreadAndTheStylesFollow) {
    ASSERT_FALSE(mltModulesLoaded()) << "something started the engine before the launch";
    // Every background thread is held, so the engine cannot start until the launch has returned,
    // unless the main thread starts it itself.
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    const int threads = zv::Dispatch::pool().maxThreadCount();
    for (int i = 0; i < threads; ++i) {
        zv::Dispatch::global([&] {
            std::unique_lock lock(mutex);
            released.wait_for(lock, std::chrono::seconds(30), [&] { return release; });
        });
    }
    const auto letGo = [&] {
        std::lock_guard lock(mutex);
        release = true;
        released.notify_all();
    };

    AppDelegate app;
    app.applicationWillFinishLaunching();
    app.applicationDidFinishLaunching();
    const bool loadedInLaunch = mltModulesLoaded();
    const bool shown = app.welcomeWindow() && app.welcomeWindow()->isVisible();
    letGo();
    EXPECT_TRUE(shown);
    EXPECT_FALSE(loadedInLaunch) << "the launch started the engine on the main thread";
    EXPECT_FALSE(app.engineStarted());

    ASSERT_TRUE(shelltest::waitFor([&] { return app.engineStarted(); }, 60000));
    EXPECT_TRUE(mltModulesLoaded());
    EXPECT_FALSE(ZVSubtitleStyleManager::sharedManager().defaultStyleArray().isEmpty());
    EXPECT_NE(ZVSubtitleStyleManager::sharedManager().defaultStyleModel(), nullptr);
}

} // namespace
