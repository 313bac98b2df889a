/*
 * Opens the modal time dialog again and again, operates it from inside its own event loop and
 * checks which start time and duration its completion block receives. Every test goes through
 * runDialog(), which queues the steps first and then blocks until the dialog closes. An empty
 * result means that the block was not called, as after a cancel. The tests type into the pickers'
 * fields, click the stepper and the buttons, and switch the language while the dialog is open.
 */
#include "data/ZVLanguageManager.h"
#include "kit/ZVButton.h"
#include "kit/ZVPickerView.h"
#include "kit/ZVStepper.h"
#include "kit/ZVTimeSelectedItemView.h"
#include "kit/ZVTimeSelectedWindowController.h"
#include "support/test_paths.h"

#include "platform/Dispatch.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>
#include <utility>

namespace {

using Times = std::pair<double, double>;

// Returns what the block received, or nothing if it was never called or withBlock is false. The
// local variables are captured by reference, which works because the modal call below doesn't
// return before the dialog has closed.
std::optional<Times> runDialog(double start, double duration,
                               const std::function<void(ZVTimeSelectedWindowController*)>& drive,
                               bool withBlock = true) {
    std::optional<Times> result;
    bool driven = false;
    // Queued before the modal call, which blocks: the steps can only run from the dialog's own
    // event loop.
    zv::Dispatch::after(30, [&] {
        auto* dialog = qobject_cast<ZVTimeSelectedWindowController*>(QApplication::activeModalWidget());
        EXPECT_NE(dialog, nullptr);
        if (dialog) {
            QTest::qWait(20);
            drive(dialog);
        }
        driven = true;
    });
    ZVTimeSelectedViewController::ComplateBlock block;
    if (withBlock) {
        block = [&](double s, double d) { result = Times(s, d); };
    }
    ZVTimeSelectedWindowController::runModalWithStartTime(start, duration, block);
    // Tells a dialog that closed without calling the block from one whose steps never ran, since
    // both leave the result empty.
    EXPECT_TRUE(driven);
    return result;
}

// Joins the picker's fields, hours to hundredths, with spaces, so ten seconds reads "00 00 10 00".
QString shown(ZVTimeSelectedItemView* row) {
    QString text;
    for (ZVLabel* field : row->selectorView()->sheetView()->titleLabels()) {
        text += field->stringValue() + QLatin1Char(' ');
    }
    return text.trimmed();
}

void clickOk(ZVTimeSelectedWindowController* d) {
    QTest::mouseClick(d->viewController()->doneButton(), Qt::LeftButton);
}

} // namespace

TEST(ZVTimeSelectedWindowController, OkReturnsWhatThePickersHold) {
    // Untouched times come back unchanged, to the hundredth.
    const Times untouched[] = {{0, 0}, {1.29, 12.5}, {3725.5, 0.29}};
    for (const Times& t : untouched) {
        // The doubles are compared exactly, so a conversion that truncates would show up: 0.29 *
        // 100 is slightly below 29 in binary, yet 29 hundredths must come back.
        EXPECT_EQ(runDialog(t.first, t.second, clickOk), t) << t.first;
    }
    const auto zeros = runDialog(0, 0, [](ZVTimeSelectedWindowController* d) {
        EXPECT_EQ(shown(d->viewController()->startTimeView()), QStringLiteral("00 00 00 00"));
        EXPECT_EQ(shown(d->viewController()->durationView()), QStringLiteral("00 00 00 00"));
        d->grab().save(zvtest::screenshotPath(QStringLiteral("kit-timeselected.png")));
        clickOk(d);
    });
    EXPECT_EQ(zeros, Times(0, 0));
}

TEST(ZVTimeSelectedWindowController, EditedPickersAreWhatTheBlockGets) {
    const auto edited = runDialog(1.29, 5, [](ZVTimeSelectedWindowController* d) {
        // Focus starts in the first field: the start time's hours.
        ZVPickerView* start = d->viewController()->startTimeView()->selectorView()->sheetView();
        ASSERT_TRUE(start->titleLabels()[0]->isEditing());
        ZVLabel* minutes = start->titleLabels()[1];
        // The click moves the editing to the minutes. Typing 2 over the selected text makes the
        // start 2 * 60 + 1.29 = 121.29.
        QTest::mouseClick(minutes, Qt::LeftButton, {}, minutes->rect().center());
        minutes->fieldEditor()->selectAll();
        QTest::keyClicks(minutes->fieldEditor(), QStringLiteral("2"));
        ZVPickerView* duration = d->viewController()->durationView()->selectorView()->sheetView();
        ZVLabel* hundredths = duration->titleLabels()[3];
        QTest::mouseClick(hundredths, Qt::LeftButton, {}, hundredths->rect().center());
        // The stepper acts on the field being edited, hence the click on the hundredths first. A
        // press near its top adds one hundredth: 5 becomes 5.01.
        QTest::mouseClick(duration->stepper(), Qt::LeftButton, {}, QPoint(6, 3));
        d->grab().save(zvtest::screenshotPath(QStringLiteral("kit-timeselected-edited.png")));
        // Return in a field accepts the dialog just as the OK button does.
        QTest::keyClick(hundredths->fieldEditor(), Qt::Key_Return);
    });
    EXPECT_EQ(edited, Times(121.29, 5.01));
}

TEST(ZVTimeSelectedWindowController, CancelEscapeAndTitleBarCallNothing) {
    struct Row {
        const char* name;
        std::function<void(ZVTimeSelectedWindowController*)> drive;
    };
    const Row rows[] = {
        {"cancel",
         [](ZVTimeSelectedWindowController* d) {
             QTest::mouseClick(d->viewController()->cancelButton(), Qt::LeftButton);
         }},
        {"escape", [](ZVTimeSelectedWindowController* d) { QTest::keyClick(d, Qt::Key_Escape); }},
        {"title bar", [](ZVTimeSelectedWindowController* d) { d->close(); }},
    };
    for (const Row& row : rows) {
        // The times 2 and 3 are valid, so an empty result comes from the way the dialog was closed
        // and not from a refusal.
        EXPECT_EQ(runDialog(2, 3, row.drive), std::nullopt) << row.name;
    }
}

TEST(ZVTimeSelectedWindowController, OkWithoutABlockOnlyCloses) {
    EXPECT_EQ(runDialog(2, 3, clickOk, false), std::nullopt);
    // The result is empty with or without a close here, so the missing modal widget is what proves
    // that OK closed the dialog.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(ZVTimeSelectedWindowController, LanguageSwitchWhileOpenRetitlesEverything) {
    runDialog(1, 2, [](ZVTimeSelectedWindowController* d) {
        ZVTimeSelectedViewController* c = d->viewController();
        const QStringList english = {c->titleLabel()->stringValue(), c->startTimeView()->title(),
                                     c->durationView()->title(), c->doneButton()->title(), c->cancelButton()->title()};
        EXPECT_EQ(english, QStringList({"Set time", "Start", "Duration", "OK", "Cancel"}));
        // The open dialog has to retitle itself on the notification; it is not built again.
        ZVLanguageManager::sharedManager().switchLanguageAndNotify(ZVLanguageTypeChinese);
        const QStringList chinese = {c->titleLabel()->stringValue(), c->startTimeView()->title(),
                                     c->durationView()->title(), c->doneButton()->title(), c->cancelButton()->title()};
        d->grab().save(zvtest::screenshotPath(QStringLiteral("kit-timeselected-zh.png")));
        // The language manager is shared by the whole process, so English is restored before the
        // checks that follow.
        ZVLanguageManager::sharedManager().switchLanguageAndNotify(ZVLanguageTypeEnglish);
        for (int i = 0; i < english.size(); ++i) {
            EXPECT_NE(chinese[i], english[i]) << i;
        }
        EXPECT_EQ(chinese[0], QStringLiteral("设置时间"));
        clickOk(d);
    });
}

// Typed from the first field, the digits fill hours to hundredths; an end past a day is refused in the
// sheet with a message and the block is not called until the times end in time.
TEST(ZVTimeSelectedWindowController, TypedTimesFillInOrderAndALateEndIsRefused) {
    const auto typed = runDialog(1, 5, [](ZVTimeSelectedWindowController* d) {
        ASSERT_TRUE(d->viewController()->startTimeView()->selectorView()->sheetView()->titleLabels()[0]->isEditing());
        for (char k : std::string("00001000")) {
            // The focus widget is looked up for each key because a full field passes the focus on:
            // after two digits the next key belongs to the next field.
            QTest::keyClick(QApplication::focusWidget(), k);
        }
        ZVLabel* hours = d->viewController()->durationView()->selectorView()->sheetView()->titleLabels()[0];
        QTest::mouseClick(hours, Qt::LeftButton, {}, hours->rect().center());
        ASSERT_TRUE(hours->isEditing());
        // Selecting the old text lets the first digits replace it instead of adding to it.
        hours->fieldEditor()->selectAll();
        for (char k : std::string("00000250")) {
            QTest::keyClick(QApplication::focusWidget(), k);
        }
        EXPECT_EQ(shown(d->viewController()->startTimeView()), QStringLiteral("00 00 10 00"));
        EXPECT_EQ(shown(d->viewController()->durationView()), QStringLiteral("00 00 02 50"));
        clickOk(d);
    });
    // 00 00 10 00 is 10 seconds, and 00 00 02 50 is 2.5.
    EXPECT_EQ(typed, Times(10, 2.5));

    int refusals = 0;
    const auto late = runDialog(1, 5, [&refusals](ZVTimeSelectedWindowController* d) {
        ZVTimeSelectedSheetView* sheet = d->viewController()->sheetView();
        EXPECT_FALSE(sheet->messageLabel()->isVisible());
        for (char k : std::string("59000000")) {
            QTest::keyClick(QApplication::focusWidget(), k);
        }
        // The hours field itself accepts 59; the check against the day's length comes only with
        // OK.
        clickOk(d);
        EXPECT_TRUE(d->isVisible()) << "a start at 59 hours was taken";
        EXPECT_TRUE(sheet->messageLabel()->isVisible());
        EXPECT_TRUE(sheet->messageLabel()->stringValue().contains(QStringLiteral("24"))) <<
            sheet->messageLabel()->stringValue().toStdString();
        d->grab().save(zvtest::screenshotPath(QStringLiteral("kit-timeselected-refused.png")));
        // Counts each OK that left the dialog open. The total is checked after it has closed.
        refusals += d->isVisible();
        // One hundredth past the day is refused; ending at the day's end is taken.
        d->viewController()->startTimeView()->setTime(24 * 3600 - 5);
        // 86395 + 5.01 = 86400.01, just over the 86400 seconds of a day. With 5 the sum is exactly
        // 86400, which is allowed.
        d->viewController()->durationView()->setTime(5.01);
        clickOk(d);
        refusals += d->isVisible();
        d->viewController()->durationView()->setTime(5);
        clickOk(d);
    });
    EXPECT_EQ(refusals, 2);
    EXPECT_EQ(late, Times(24 * 3600 - 5, 5));
}
