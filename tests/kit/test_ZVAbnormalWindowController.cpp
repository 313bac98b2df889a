/*
 * Runs the warning dialog modally and checks who is told when it ends, and that its texts follow
 * the language. Since a modal run blocks its caller, the helper first schedules an action, then
 * starts the dialog, and the action operates it from inside the dialog's own event loop. Delegates
 * append to a string, so a table can compare which calls arrived and in what order.
 */
#include "kit/ZVAbnormalWindowController.h"
#include "support/test_paths.h"
#include "kit/ZVButton.h"

#include "data/ZVLanguageManager.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <string>

namespace {

// Implements only the done method.
struct DoneOnly : ZVAbnormalWindowControllerDelegate {
    // One entry is added per call, so a button that reported twice would give "done;done;" and
    // fail the comparison.
    std::string calls;
    void abnormalWindowControllerDoneClicked(ZVAbnormalWindowController*, ZVButton*) override { calls += "done;"; }
};

// Adds the deny method, which the delegate interface lets an implementer leave out, and notes
// whether the dialog was still visible during the call.
struct Both : DoneOnly {
    bool dialogVisibleWhenTold = false;
    void abnormalWindowControllerDenyClicked(ZVAbnormalWindowController* wc, ZVButton*) override {
        calls += "deny;";
        dialogVisibleWhenTold = wc->isVisible();
    }
};

// The drive action has to end the dialog, or runModal does not return. The calls pointer is read
// after that, so it holds what the delegate recorded during the run; a null pointer gives an empty
// string.
std::string run(ZVAbnormalWindowControllerDelegate* delegate,
                const std::function<void(ZVAbnormalWindowController*)>& drive, std::string* calls,
                int* result = nullptr) {
    ZVAbnormalWindowController dialog;
    dialog.setMDelegate(delegate);
    bool driven = false;
    // Has to be scheduled before runModal, which returns only once the dialog has ended. The
    // captured locals stay alive because this function is still waiting there.
    zv::Dispatch::after(30, &dialog, [&] {
        EXPECT_EQ(QApplication::activeModalWidget(), &dialog);
        drive(&dialog);
        driven = true;
    });
    const int r = dialog.runModal();
    if (result) {
        *result = r;
    }
    EXPECT_TRUE(driven);
    EXPECT_FALSE(dialog.isVisible());
    return calls ? *calls : std::string();
}

} // namespace

TEST(ZVAbnormalWindowController, ButtonsTellTheDelegateTheTitleBarDoesNot) {
    struct Row {
        const char* name;
        std::function<void(ZVAbnormalWindowController*)> drive;
        const char* doneOnly;
        const char* both;
    };
    // Return acts like the yes button, while Escape and closing the window tell neither delegate.
    // The deny row is where the two expectations differ, since the first delegate has no deny
    // method.
    const Row rows[] = {
        {"yes",
         [](ZVAbnormalWindowController* d) { QTest::mouseClick(d->viewController()->yesButton(), Qt::LeftButton); },
         "done;", "done;"},
        {"deny",
         [](ZVAbnormalWindowController* d) { QTest::mouseClick(d->viewController()->denyButton(), Qt::LeftButton); },
         "", "deny;"},
        {"return", [](ZVAbnormalWindowController* d) { QTest::keyClick(d, Qt::Key_Return); }, "done;", "done;"},
        {"escape", [](ZVAbnormalWindowController* d) { QTest::keyClick(d, Qt::Key_Escape); }, "", ""},
        {"title bar", [](ZVAbnormalWindowController* d) { d->close(); }, "", ""},
    };
    for (const Row& row : rows) {
        DoneOnly doneOnly;
        EXPECT_EQ(run(&doneOnly, row.drive, &doneOnly.calls), row.doneOnly) << row.name;
        Both both;
        EXPECT_EQ(run(&both, row.drive, &both.calls), row.both) << row.name;
        if (std::string(row.name) == "deny") {
            EXPECT_TRUE(both.dialogVisibleWhenTold); // the delegate works while the dialog is still up
        }
    }
    // Without a delegate both buttons just end the dialog.
    int result = -1;
    // The result starts at -1, which is neither Rejected (0) nor Accepted (1), so a missing result
    // cannot pass for a rejection.
    run(
        nullptr,
        [](ZVAbnormalWindowController* d) { QTest::mouseClick(d->viewController()->denyButton(), Qt::LeftButton); },
        nullptr, &result);
    EXPECT_EQ(result, QDialog::Rejected);
}

TEST(ZVAbnormalWindowController, LanguageChangeRereadsAllFourTexts) {
    auto& languages = ZVLanguageManager::sharedManager();
    const unsigned before = languages.currentLanguageType();
    // Starting from English makes the later switch to Chinese a real change, whatever language was
    // active before.
    languages.setCurrentLanguageType(ZVLanguageTypeEnglish);
    run(
        nullptr,
        [&](ZVAbnormalWindowController* d) {
            ZVAbnormalViewController* vc = d->viewController();
            EXPECT_EQ(vc->yesButton()->title(), localizedString(QStringLiteral("AbnormalView_YES")));
            d->grab().save(zvtest::screenshotPath(QStringLiteral("kit-warning.png")));
            // The language is set before the notification goes out, because the dialog looks its
            // texts up again when it hears of the change.
            languages.setCurrentLanguageType(ZVLanguageTypeChinese);
            zv::NotificationCenter::defaultCenter().postNotification(zv::Notification::ChangeLanguageNotification);
            EXPECT_EQ(vc->titleLabel()->stringValue(), QStringLiteral("提示"));
            EXPECT_EQ(vc->contentLabel()->stringValue(), QStringLiteral("确定要清空列表吗？"));
            EXPECT_EQ(vc->yesButton()->title(), QStringLiteral("确定"));
            EXPECT_EQ(vc->denyButton()->title(), QStringLiteral("取消"));
            d->grab().save(zvtest::screenshotPath(QStringLiteral("kit-warning-zh.png")));
            d->close();
        },
        nullptr);
    // Puts back the language found at the start, so tests that run later in the process are not
    // affected.
    languages.setCurrentLanguageType(before);
}
