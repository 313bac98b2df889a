/*
 * Drives a modal text prompt from inside its own event loop and checks what the completion block
 * receives. runDialog queues a timer and then enters the blocking modal call; the timer finds the
 * active dialog and hands it to the test's drive function, which has to close the dialog so that
 * the call can return. The block's text comes back as an optional, so a dialog that ends without
 * calling the block stays distinct from one accepted with empty text.
 */
#include "kit/ZVButton.h"
#include "support/test_paths.h"
#include "kit/ZVInputWindowController.h"

#include "data/ZVLanguageManager.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>

namespace {

// Gives null both when no modal widget is active and when the active one is of another type.
ZVInputWindowController* openDialog() {
    return qobject_cast<ZVInputWindowController*>(QApplication::activeModalWidget());
}

// Runs the dialog; `drive` is called once it is on screen, from a main-queue timer inside the modal loop.
std::optional<QString> runDialog(const std::function<void(ZVInputWindowController*)>& drive, bool withBlock = true,
                                 const QString& defaultInput = QStringLiteral("Preset 1")) {
    std::optional<QString> result;
    bool driven = false;
    // Queued ahead of the modal call, because nothing after that call runs until the dialog has
    // closed.
    zv::Dispatch::after(30, [&] {
        ZVInputWindowController* dialog = openDialog();
        EXPECT_NE(dialog, nullptr);
        if (dialog) {
            QTest::qWait(20); // the first field takes the focus once the window shows
            drive(dialog);
        }
        driven = true;
    });
    ZVInputViewController::ComplateBlock block;
    // Otherwise the block stays default-constructed, which is the case of a caller that wants no
    // answer.
    if (withBlock) {
        block = [&](const QString& text) { result = text; };
    }
    ZVInputWindowController::runModalForWindowWithTitle(QStringLiteral("Save style"), QStringLiteral("Preset name:"),
                                                        defaultInput, block);
    EXPECT_TRUE(driven);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    return result;
}

void typeText(ZVInputWindowController* dialog, const QString& text) {
    ZVLabel* field = dialog->viewController()->inputTextField();
    // A failed ASSERT leaves only this helper; the calling drive function still goes on to its
    // next step.
    ASSERT_TRUE(field->isEditing()); // focus starts in the field
    // The selection makes the first key replace the default input. With an empty text no key is
    // sent and the selection stays, ready for the Backspace in the "empty text" row.
    field->fieldEditor()->selectAll();
    QTest::keyClicks(field->fieldEditor(), text);
}

} // namespace

TEST(ZVInputWindowController, BlockRunsOnlyOnOk) {
    struct Row {
        const char* name;
        std::function<void(ZVInputWindowController*)> drive;
        // nullopt means the block must not run; an empty QString means it must run, with empty
        // text.
        std::optional<QString> expected;
    };
    const Row rows[] = {
        {"ok button",
         [](ZVInputWindowController* d) {
             // The surrounding spaces are expected back, so the input must not be trimmed.
             typeText(d, QStringLiteral(" Warm tones "));
             d->grab().save(zvtest::screenshotPath(QStringLiteral("kit-input.png")));
             QTest::mouseClick(d->viewController()->doneButton(), Qt::LeftButton);
         },
         QStringLiteral(" Warm tones ")},
        {"empty text",
         [](ZVInputWindowController* d) {
             typeText(d, QString());
             QTest::keyClick(d->viewController()->inputTextField()->fieldEditor(), Qt::Key_Backspace);
             QTest::mouseClick(d->viewController()->doneButton(), Qt::LeftButton);
         },
         QString()},
        {"return key",
         [](ZVInputWindowController* d) {
             typeText(d, QStringLiteral("Night"));
             QTest::keyClick(d->viewController()->inputTextField()->fieldEditor(), Qt::Key_Return);
         },
         QStringLiteral("Night")},
        {"cancel button",
         [](ZVInputWindowController* d) { QTest::mouseClick(d->viewController()->cancelButton(), Qt::LeftButton); },
         std::nullopt},
        {"escape while editing",
         [](ZVInputWindowController* d) {
             typeText(d, QStringLiteral("abc"));
             // One Escape has to end the edit and close the dialog too, or the modal call would
             // not return.
             QTest::keyClick(d->viewController()->inputTextField()->fieldEditor(), Qt::Key_Escape);
         },
         std::nullopt},
        {"title bar close", [](ZVInputWindowController* d) { d->close(); }, std::nullopt},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(runDialog(row.drive), row.expected) << row.name;
    }
}

TEST(ZVInputWindowController, OkWithoutBlockJustCloses) {
    EXPECT_EQ(
        runDialog(
            [](ZVInputWindowController* d) { QTest::mouseClick(d->viewController()->doneButton(), Qt::LeftButton); },
            false),
        std::nullopt);
}

TEST(ZVInputWindowController, LanguageChangeRetitlesOnlyTheButtons) {
    auto& languages = ZVLanguageManager::sharedManager();
    // The manager is shared by the whole process, so its language is put back at the end.
    const unsigned before = languages.currentLanguageType();
    languages.setCurrentLanguageType(ZVLanguageTypeEnglish);
    const auto result = runDialog([&](ZVInputWindowController* d) {
        ZVInputViewController* vc = d->viewController();
        EXPECT_EQ(vc->doneButton()->title(), QStringLiteral("OK"));
        typeText(d, QStringLiteral("Kept"));
        languages.setCurrentLanguageType(ZVLanguageTypeChinese);
        // The language is set before this post, so an observer that looks up its strings on
        // receipt finds the Chinese ones.
        zv::NotificationCenter::defaultCenter().postNotification(zv::Notification::ChangeLanguageNotification);
        EXPECT_EQ(vc->doneButton()->title(), QStringLiteral("确定"));
        EXPECT_EQ(vc->cancelButton()->title(), QStringLiteral("取消"));
        // Title and message came from the caller as finished strings, so they stay as they were
        // passed.
        EXPECT_EQ(vc->titleLabel()->stringValue(), QStringLiteral("Save style"));
        EXPECT_EQ(vc->messageLabel()->stringValue(), QStringLiteral("Preset name:"));
        d->grab().save(zvtest::screenshotPath(QStringLiteral("kit-input-zh.png")));
        QTest::mouseClick(vc->doneButton(), Qt::LeftButton);
    });
    // The text typed before the switch must survive it.
    EXPECT_EQ(result, QStringLiteral("Kept"));
    languages.setCurrentLanguageType(before);
}
