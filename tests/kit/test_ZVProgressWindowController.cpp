/*
 * Runs the progress dialog through real modal loops and checks what ends it: a value of 100 or
 * more, or the title bar's close button. In the first test a delegate sends values from a
 * background thread, while a timer on the main queue watches what the view controller shows. The
 * two sides share only atomics held in the task. The last test leaves the modal loop out, to show
 * that the dialog stores a value at once and the view follows later.
 */
#include "kit/ZVProgressWindowController.h"
#include "support/test_paths.h"

#include "platform/Dispatch.h"

#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

struct CountingTask : ZVProgressControllerDelegate {
    std::atomic<bool> ran{false};
    std::atomic<bool> onMainThread{true};
    std::atomic<bool> midwaySeen{false}; // set by the test once it saw a value below 100
    void progressControllerStartTask(ZVProgressWindowController* controller) override {
        onMainThread = zv::Dispatch::isMainThread();
        for (int p = 10; p <= 100; p += 30) { // 10, 40, 70, 100
            // a busy main thread may see a value late: hold before the end until it was seen
            auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
            // Only 100 waits, because it ends the dialog: sent too early, the probe might never
            // see 10, 40 or 70. The time limit lets the task finish even if nothing was seen.
            while (p == 100 && !midwaySeen.load() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            controller->setProgress(p);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ran = true;
    }
};

struct SilentTask : ZVProgressControllerDelegate {};

} // namespace

TEST(ZVProgressWindowController, TaskRunsInTheBackgroundAndHundredEndsTheDialog) {
    ZVProgressWindowController dialog;
    CountingTask task;
    dialog.setMDelegate(&task);
    dialog.setTitleString(QStringLiteral("Archiving"));
    bool sawMidway = false;
    // A main-queue timer keeps running inside the modal loop.
    zv::Timer probe;
    probe.setInterval(5);
    probe.setHandler([&] {
        if (dialog.isVisible() && dialog.viewController()->progress() > 0 &&
            dialog.viewController()->progress() < 100 && !sawMidway) {
            // Keeps the screenshot to one and releases the worker's wait through midwaySeen below.
            sawMidway = true;
            dialog.grab().save(zvtest::screenshotPath(QStringLiteral("kit-progress.png")));
            task.midwaySeen = true;
        }
    });
    probe.start();
    zv::Dispatch::after(5000, &dialog, [&dialog] { dialog.reject(); }); // safety net only
    const int result = dialog.startTaskAndRunModal();
    probe.stop();
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_TRUE(sawMidway);
    EXPECT_FALSE(task.onMainThread);
    EXPECT_DOUBLE_EQ(dialog.progress(), 100);
    EXPECT_EQ(dialog.viewController()->percentText(), QStringLiteral("100%"));
    EXPECT_FALSE(dialog.isVisible());
    // The modal loop can end while the worker is still in its last sleep, so wait for it before
    // the task and the dialog leave scope.
    zv::Dispatch::runMainLoopUntil([&] { return task.ran.load(); }, 2000);
}

TEST(ZVProgressWindowController, ValuesAboveHundredEndItToo) {
    ZVProgressWindowController dialog;
    zv::Dispatch::after(20, &dialog, [&dialog] { dialog.viewController()->setProgress(140); });
    EXPECT_EQ(ZVModal::run(&dialog), QDialog::Accepted);
    // The text isn't clamped to 100.
    EXPECT_EQ(dialog.viewController()->percentText(), QStringLiteral("140%"));
}

TEST(ZVProgressWindowController, WithoutATaskOnlyTheTitleBarEndsIt) {
    ZVProgressWindowController dialog;
    SilentTask silent;
    dialog.setMDelegate(&silent);
    bool keysIgnored = false;
    zv::Dispatch::after(20, &dialog, [&] {
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QTest::keyClick(&dialog, Qt::Key_Return);
        // Read before close(), which hides the dialog whatever the keys did.
        keysIgnored = dialog.isVisible();
        dialog.close(); // the title bar's close button
    });
    EXPECT_EQ(dialog.startTaskAndRunModal(), QDialog::Rejected);
    EXPECT_TRUE(keysIgnored);
}

TEST(ZVProgressWindowController, BackgroundValuesShowAfterTheMainQueueRuns) {
    ZVProgressWindowController dialog;
    std::thread worker([&dialog] { dialog.setProgress(42); });
    worker.join();
    EXPECT_DOUBLE_EQ(dialog.progress(), 42);
    // The worker has been joined but the main queue hasn't run yet, so the view still shows 0.
    EXPECT_DOUBLE_EQ(dialog.viewController()->progress(), 0);
    zv::Dispatch::runMainLoopUntil([&] { return dialog.viewController()->progress() == 42; }, 1000);
    EXPECT_EQ(dialog.viewController()->percentText(), QStringLiteral("42%"));
}
