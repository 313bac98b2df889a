// The export's progress window: running, asking and finished states, the per-clip layout, the
// close button's two meanings, and screenshots of the dialog, its tabs, the advanced sheet and the
// progress window in English and Chinese.
#include "data/ZVLanguageManager.h"
#include "support/hang_bound.h"
#include "data/ZVProjectManager.h"
#include "export/ZVExportParameterData.h"
#include "export/ZVExportSuccessWindowController.h"
#include "export/ZVExportViewController.h"
#include "export_test_support.h"
#include "kit/ZVButton.h"
#include "kit/ZVLabel.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "platform/UserDefaults.h"
#include "rdve_diag.h"

#include <QDir>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using State = ZVExportSuccessController::State;

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// Looks the key up in the language set at the time of the call, so an expectation compares with
// what the window should show in that language. SetUp picks English, and only the screenshots test
// switches it.
QString t(const char* key) {
    return localizedString(QString::fromLatin1(key));
}

// Holds one export window at a time. The fixture owns the window alone; view is a plain pointer
// that each start replaces, so tests use it between a start and the reset of that window. The run
// is reached through view->run().
class ProgressWindow : public ::testing::Test {
protected:
    zvtest::TempDir dir;
    std::unique_ptr<ZVExportSuccessWindowController> window;
    ZVExportSuccessView* view = nullptr;
    // Counts calls of the run's refresh block over the whole test. It is not reset by start, so a
    // test that closes two windows expects 2 at the end.
    int refreshes = 0;
    // The number of live engine handles before the test makes a run. A count back at or below it
    // means the run's project has been released.
    int64_t baseline = 0;

    void SetUp() override {
        // A fatal failure in SetUp keeps gtest from running the test body, so no test works on
        // clips that could not be generated.
        ASSERT_TRUE(zvtest::ExportMedia::shared().ok);
        ZVLanguageManager::sharedManager().setCurrentLanguageType(ZVLanguageTypeEnglish);
        ZVProjectManager::sharedManager().setAspectRationType(AspectRationType16_9);
        baseline = rdVEDiagLiveHandles();
    }
    void TearDown() override {
        // The window goes first, then the main loop turns for up to 10 s until the handle count is
        // back at the baseline. Otherwise handles still being released would be counted into the
        // next test's baseline and hide a leak there.
        window.reset();
        zv::Dispatch::runMainLoopUntil([&] { return rdVEDiagLiveHandles() <= baseline; }, 10000);
    }

    // A run of `seconds` of the test clip (one file per clip when `part`), its progress read as
    // `progress` (by default a creeping one) until the encode ends, shown in its window.
    void start(double seconds, bool part = false, std::function<double(RDVE_HANDLE)> progress = {}) {
        ZVExportParameterData& d = ZVExportParameterData::shareParameterData();
        d.setParameterArrayWithFormat(ZVExportFormatMP4);
        // The length picks the workload: 12 s at 30 frames a second is 360 frames of 640x360, long
        // enough to be clicked on while it runs, whereas 1 s at 10 is ten frames of 160x90 and
        // soon done.
        d.exportModel().setS(seconds > 3 ? "640x360" : "160x90");
        d.exportModel().setR(seconds > 3 ? "30" : "10");
        auto* run = new ZVExportSuccessController;
        const auto& src = zvtest::ExportMedia::shared().video;
        ZVExportMaterialDic clips{{0, {zvtest::exportClip(MaterialTypeVideo, src, 0, 0, seconds)}}};
        // A second row gives a per-clip run two clips to write, so its finished state stands for
        // several files and not for one that could be played.
        if (part) {
            clips[1] = {zvtest::exportClip(MaterialTypePIPVideo, src, 0, 0, seconds)};
        }
        run->setMaterialDic(clips);
        run->setIsPartExport(part);
        run->setHasVideo(true);
        run->setHasAudio(true);
        run->setFileName("out.mp4");
        run->setFilePath(q(dir.file("out.mp4")));
        run->setDirectoryPath(q(dir.path()));
        run->setRefreshBlock([this] { ++refreshes; });
        run->setEncodeTimerInterval(50);
        // The poll runs 20 times faster than in the editor, and so would its stall rule: the
        // progress shown is the test's own (the run's suite covers the engine's).
        run->setProgressReader(progress ? std::move(progress) : creeping(1));
        // The view is built around a fully configured run and shown before saveVideo, so that the
        // window is already there for the first state the run reports.
        view = new ZVExportSuccessView(run);
        window = std::make_unique<ZVExportSuccessWindowController>(view);
        window->show();
        run->saveVideo();
        ASSERT_EQ(run->state(), State::Running);
    }
    // A progress that keeps growing slowly below 100, so a slow encode (sanitizers) never looks
    // stalled while the test holds the display below the finished state.
    static std::function<double(RDVE_HANDLE)> creeping(double from) {
        // std::function copies its lambda, so the value sits behind a shared pointer and each copy
        // goes on from the same number. Each read adds 0.01: creeping(50) answers 50.01, 50.02 and
        // so on, and needs a hundred reads to leave "50.".
        auto p = std::make_shared<double>(from);
        return [p](RDVE_HANDLE) { return *p = std::min(*p + 0.01, 99.0); };
    }
    // Here n is a total since the run began, not a number of further ticks. To wait for two more,
    // pass the current timerActionCount() plus 2.
    bool ticks(int n) {
        return zv::Dispatch::runMainLoopUntil([&] { return view->run()->timerActionCount() >= n; }, 5000);
    }
    // True for any state other than Running, a failure included, so callers check afterwards which
    // state it was.
    bool ends() {
        return zv::Dispatch::runMainLoopUntil([&] { return view->run()->state() != State::Running; }, 60000);
    }
    // Hidden files are left out because QDir::Hidden is not asked for, so a dot-named temporary
    // would not show up in this list.
    QStringList files() const { return QDir(q(dir.path())).entryList(QDir::Files); }
    // Asks whether the widget would be visible if its parent were. That reads the widget's own
    // shown or hidden setting, whatever state the window around it is in.
    static bool shown(QWidget* w) { return w->isVisibleTo(w->parentWidget()); }
};

// Walks the close question both ways on one run: ask, go back, ask again, confirm. The 12 s clip
// keeps the real encode busy through all the clicks, and the creeping progress keeps the display
// below its finished state.
TEST_F(ProgressWindow, RunningAskingAndBackThenOkStopsAndDeletes) {
    start(12, false, creeping(50));
    ASSERT_TRUE(ticks(3));
    EXPECT_EQ(view->exportAlertTextField()->stringValue(), t("Converting"));
    EXPECT_EQ(view->titleLabel()->stringValue(), "out.mp4");
    // Only the start of the text is fixed, since the reader adds 0.01 with each read and the
    // number of reads by now may vary. The next check ties the label to the run's own text.
    EXPECT_TRUE(view->exportProgressValLabel()->stringValue().startsWith("50."));
    EXPECT_EQ(view->exportProgressValLabel()->stringValue(), view->run()->percentText());
    EXPECT_TRUE(shown(view->cancelButton()));
    EXPECT_FALSE(shown(view->playButton()) || shown(view->openFileButton()));
    EXPECT_TRUE(shown(view->comboBoxTextField()));
    EXPECT_TRUE(view->isCancelStatus());

    QTest::mouseClick(view->cancelButton(), Qt::LeftButton);
    // Two more polls pass while the question is up. This shows that the timer goes on and that a
    // tick's redraw does not put the running layout back over the question.
    ASSERT_TRUE(ticks(view->run()->timerActionCount() + 2));
    EXPECT_TRUE(shown(view->quitBgView()));
    EXPECT_EQ(view->questionLabel()->stringValue(), t("ExportVideoDesc"));
    // The question borrows the two buttons of the finished state: play becomes OK and open becomes
    // Cancel. Their titles and their effect therefore depend on the state, which the finishing
    // test checks from the other side.
    EXPECT_EQ(view->playButton()->title(), t("OkBtn"));
    EXPECT_EQ(view->openFileButton()->title(), t("CancelBtn"));
    EXPECT_TRUE(shown(view->playButton()) && shown(view->openFileButton()));
    EXPECT_FALSE(shown(view->cancelButton()));
    EXPECT_FALSE(view->isCancelStatus());
    EXPECT_EQ(view->run()->state(), State::Running) << "the export goes on while asking";

    QTest::mouseClick(view->openFileButton(), Qt::LeftButton); // the question's way back
    EXPECT_FALSE(shown(view->quitBgView()));
    EXPECT_TRUE(shown(view->cancelButton()));
    EXPECT_FALSE(shown(view->playButton()));
    EXPECT_TRUE(view->isCancelStatus());

    QTest::mouseClick(view->cancelButton(), Qt::LeftButton);
    // No main loop turn lies between this click and the checks below, so the stop, the closing and
    // the refresh all have to happen inside the click itself.
    QTest::mouseClick(view->playButton(), Qt::LeftButton); // OK
    EXPECT_EQ(view->run()->state(), State::Stopped);
    EXPECT_TRUE(view->isClosed());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(refreshes, 1);
    // The state is Stopped at once, but the encode still has to return and let go of its project.
    // The folder is looked at after that, when the encoder can no longer be writing there.
    ASSERT_TRUE(zv::Dispatch::runMainLoopUntil([&] { return rdVEDiagLiveHandles() <= baseline; }, zvtest::kHangMs));
    EXPECT_TRUE(files().isEmpty()) << files().join(' ').toStdString();
}

// The question must not outlive the export it asks about. When the run ends by itself, the
// finished layout replaces the question and gives the two shared buttons their other titles back.
TEST_F(ProgressWindow, FinishingWhileAskingShowsTheFinishedState) {
    start(1, false, creeping(10));
    QTest::mouseClick(view->cancelButton(), Qt::LeftButton); // before the first tick
    ASSERT_TRUE(shown(view->quitBgView()));
    ASSERT_TRUE(ends());
    ASSERT_EQ(view->run()->state(), State::Finished) << view->run()->failureMessage().toStdString();
    EXPECT_FALSE(shown(view->quitBgView()));
    EXPECT_EQ(view->exportAlertTextField()->stringValue(), t("ExportVideoSuc"));
    EXPECT_EQ(view->playButton()->title(), t("PlayBtn"));
    EXPECT_EQ(view->openFileButton()->title(), t("OpenDir"));
    EXPECT_TRUE(shown(view->playButton()) && shown(view->openFileButton()));
    EXPECT_FALSE(shown(view->cancelButton()));
    EXPECT_FALSE(shown(view->comboBoxTextField()) || shown(view->remainingTimeTextField()));
    // The button starts 10 right of the middle, which leaves the left half to the play button. The
    // per-clip layout below has no play button and places it differently.
    EXPECT_EQ(view->openFileButton()->x(), ZVExportSuccessView::kWidth / 2 + 10);
    EXPECT_EQ(view->exportProgress()->value(), view->exportProgress()->maximum());

    QStringList revealed;
    // The test's action takes the place of the one that shows the file to the user, so the click
    // only records the path. It has to be set before the click.
    view->setRevealAction([&](const QString& p) { revealed << p; });
    QTest::mouseClick(view->openFileButton(), Qt::LeftButton);
    // The path handed over is that of the exported file, not of its folder, even though the
    // button's title speaks of opening the directory.
    EXPECT_EQ(revealed, QStringList{q(dir.file("out.mp4"))});
    EXPECT_TRUE(view->isClosed());
    EXPECT_EQ(refreshes, 1);
}

TEST_F(ProgressWindow, PerClipFinishedShowsOneCentredOpenButton) {
    start(1, true);
    ASSERT_TRUE(ends());
    ASSERT_EQ(view->run()->state(), State::Finished) << view->run()->failureMessage().toStdString();
    EXPECT_FALSE(shown(view->playButton()));
    EXPECT_TRUE(shown(view->openFileButton()));
    // Starting 60 left of the middle centres a button 120 wide, compared with 10 right of the
    // middle when the play button stands beside it.
    EXPECT_EQ(view->openFileButton()->x(), ZVExportSuccessView::kWidth / 2 - 60);
    EXPECT_EQ(files().size(), 2);
}

// The same close() is tried on a running export and on a finished one. Both close the view and
// call the refresh block, but only the first stops the run and takes its file away.
TEST_F(ProgressWindow, CloseButtonStopsARunningExportAndKeepsAFinishedOne) {
    start(12, false, creeping(30));
    ASSERT_TRUE(ticks(1));
    window->close(); // the title bar's close button
    EXPECT_EQ(view->run()->state(), State::Stopped);
    EXPECT_TRUE(view->isClosed());
    EXPECT_EQ(refreshes, 1);
    ASSERT_TRUE(zv::Dispatch::runMainLoopUntil([&] { return rdVEDiagLiveHandles() <= baseline; }, zvtest::kHangMs));
    EXPECT_TRUE(files().isEmpty()) << files().join(' ').toStdString();

    // The first window is dropped before start makes another, so the two runs do not overlap and
    // view does not refer to the old one while the new one is set up.
    window.reset();
    start(1);
    ASSERT_TRUE(ends());
    ASSERT_EQ(view->run()->state(), State::Finished);
    window->close();
    EXPECT_TRUE(view->isClosed());
    // One refresh for each of the two closed windows, since the counter runs on from the first
    // half of the test.
    EXPECT_EQ(refreshes, 2);
    EXPECT_EQ(files(), QStringList{"out.mp4"}) << "a finished file stays";
}

TEST_F(ProgressWindow, AFailedRunShowsItsMessageAndOneButtonThatCloses) {
    ZVExportParameterData::shareParameterData().setParameterArrayWithFormat(ZVExportFormatMP4);
    // Built by hand because start requires the run to be Running right after saveVideo, which a
    // run whose only clip cannot be opened need not be.
    auto* run = new ZVExportSuccessController;
    run->setMaterialDic({{0, {zvtest::exportClip(MaterialTypeVideo, "/nonexistent/clip.mp4", 0, 0, 1)}}});
    run->setFileName("out.mp4");
    run->setFilePath(q(dir.file("out.mp4")));
    run->setDirectoryPath(q(dir.path()));
    view = new ZVExportSuccessView(run);
    window = std::make_unique<ZVExportSuccessWindowController>(view);
    window->show();
    run->saveVideo();
    ASSERT_TRUE(ends());
    ASSERT_EQ(run->state(), State::Failed);
    EXPECT_EQ(view->exportAlertTextField()->stringValue(), run->failureMessage());
    EXPECT_FALSE(shown(view->playButton()) || shown(view->openFileButton()));
    ASSERT_TRUE(shown(view->cancelButton()));
    // The cancel button is the one left in the failed state and is retitled OK. Clicking it here
    // closes the window without asking, unlike the same click during a run.
    EXPECT_EQ(view->cancelButton()->title(), t("OkBtn"));
    QTest::mouseClick(view->cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(view->isClosed());
}

// Screenshots for people to look at; the checks only make sure each picture has content.
TEST_F(ProgressWindow, Screenshots) {
    zvtest::TempDir out;
    // The folder belongs to a TempDir that lives to the end of the test, so the stored path stays
    // valid while the dialogs of both languages are open.
    zv::UserDefaults::standardUserDefaults().setString(q(out.path()), "lastFileDirectoryPath");
    // grab() renders the widget itself into a picture, so the result does not depend on other
    // windows lying over it.
    auto save = [](QWidget* w, const QString& name) {
        const QImage img = w->grab().toImage();
        EXPECT_GT(img.width(), 100);
        EXPECT_TRUE(img.save(zvtest::screenshotPath(name)));
    };
    // English comes first and Chinese last, so the loop ends in Chinese and the switch back after
    // it is needed for later tests that compare English text. Each pass makes new windows after
    // the switch.
    for (auto [lang, tag] : {std::pair{ZVLanguageTypeEnglish, "en"}, std::pair{ZVLanguageTypeChinese, "zh"}}) {
        ZVLanguageManager::sharedManager().switchLanguageAndNotify(lang);
        const QString sfx = QStringLiteral("-%1.png").arg(QString::fromLatin1(tag));
        std::unique_ptr<ZVExportWindowController> dialog(ZVExportViewController::createExportDialog(
            {{0, {zvtest::exportClip(MaterialTypeVideo, zvtest::ExportMedia::shared().video, 0, 0, 12)}},
             {6, {zvtest::exportClip(MaterialTypeMusic, zvtest::ExportMedia::shared().tone, 0, 0, 12)}}},
            false));
        dialog->show();
        ZVExportViewController* c = dialog->contentViewController();
        save(dialog.get(), "export-dialog-video" + sfx);
        QTest::mouseClick(c->tabView()->audioButton(), Qt::LeftButton);
        save(dialog.get(), "export-dialog-audio" + sfx);
        QTest::mouseClick(c->tabView()->videoButton(), Qt::LeftButton);
        std::unique_ptr<ZVSettingWindowController> sheet(c->contentView()->makeSettingSheet());
        sheet->show();
        ZVSettingVideoView* v = sheet->contentViewController()->videoView();
        // The last entry is found from the list's size, so added entries do not break the test.
        // The list must not be empty, or the index would be -1.
        v->fpsButton()->selectItemAtIndex(int(v->fpsButton()->items().size() - 1));
        v->settingPopUpMenu(v->popUpMenu(), long(v->popUpMenu()->titleArray().size() - 1));
        save(sheet.get(), "export-sheet" + sfx);
        sheet->close();

        // A constant value makes the picture the same on each run. Standing still counts towards
        // the stall rule, which is no trouble here because the pictures are taken within a few
        // ticks.
        start(12, false, [](RDVE_HANDLE) { return 42.0; });
        // The remaining time is hidden during the first two ticks, so the running picture waits
        // for the third.
        ASSERT_TRUE(ticks(3));
        save(window.get(), "export-progress-running" + sfx);
        QTest::mouseClick(view->cancelButton(), Qt::LeftButton);
        save(window.get(), "export-progress-asking" + sfx);
        // Closing stops the long run, and the reset clears the way for the short one, which writes
        // to the same folder under the same requested name.
        window->close();
        window.reset();
        start(1);
        ASSERT_TRUE(ends());
        save(window.get(), "export-progress-finished" + sfx);
        window->close();
        window.reset();
    }
    ZVLanguageManager::sharedManager().switchLanguageAndNotify(ZVLanguageTypeEnglish);
}

} // namespace
