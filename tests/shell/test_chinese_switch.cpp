// The first switch to Chinese after launch: the face that draws Chinese is loaded while the editor
// waits for its first click, so the switch costs the main thread what later switches do. Its own
// process: a suite that had drawn Chinese before would have the face loaded already.
#include "shell_test_support.h"

#include "shell/WelcomeWindowController.h"

#include <QAction>
#include <QTest>

#include <algorithm>
#include <time.h>

namespace {

auto* const kTree = ::testing::AddGlobalTestEnvironment(new projtest::PrivateTree);
auto* const kServices = ::testing::AddGlobalTestEnvironment(new shelltest::Services);

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

} // namespace

TEST(ChineseSwitch, TheFirstSwitchCostsWhatLaterOnesDo) {
    auto app = shelltest::launchedEditor([](const QString&) {}, {}, {});
    WelcomeWindowController* welcome = app->welcomeWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(welcome));
    // The editor left alone a moment after launch, as a user reads the window before a click.
    QTest::qWait(600);
    welcome->grab(); // the window drawn once in English, as the screen has it

    // Processor time on the main thread of a switch and of drawing the window in the new language.
    const auto switchTo = [&](const char* item) {
        const double start = threadCpuMs();
        app->menuItem(QLatin1String(item))->trigger();
        QCoreApplication::sendPostedEvents();
        welcome->grab();
        return threadCpuMs() - start;
    };
    const double first = switchTo("Menu_Chinese");
    std::vector<double> later;
    for (int i = 0; i < 3; ++i) {
        switchTo("Menu_English");
        later.push_back(switchTo("Menu_Chinese"));
    }
    std::sort(later.begin(), later.end());
    switchTo("Menu_English");
    // Without the face and the strings loaded beforehand the first switch took 16-20 ms, later
    // ones about 2 ms.
    EXPECT_LT(first, later[1] * 2 + 5) << "first " << first << " ms, later (median) " << later[1] << " ms";
}
