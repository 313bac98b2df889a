// The main-track page driven through its controls with a real timeline, preview and engine: speed,
// rotation, flip, zoom, background and reverse, OK as one undo step, Cancel restoring the clip and
// the engine, Reset; the reverse conversion window.
#include "editing_test_support.h"

#include "data/ZVFileManager.h"
#include "data/ZVTrackMaterialEngine.h"
#include "editing/SetUpMainVideoView.h"
#include "editing/ZVTransferController.h"
#include "kit/ZVButton.h"
#include "platform/Dispatch.h"
#include "support/file_readback.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>

using namespace edtest;

namespace {

// Each test gets a fresh window holding one clip: a 12.0 s file cut from 2.5 s to 10.0 s, so 7.5 s
// of source. The scene lengths and mirrored windows expected below come from these figures, and
// changing the cut changes them all. The media files are made once for the suite.
class MainTrackPage : public ::testing::Test {
protected:
    // The folder is a function static, so it outlives each window that reads from it; `dir` only
    // points to it.
    static void SetUpTestSuite() {
        static zvtest::TempDir folder;
        dir = &folder;
        zvtest::IndexedSpec twelve;
        twelve.frames = 300; // 12.0 s at 25 fps
        twelve.step = 1;
        twelve.bframes = 0;
        ASSERT_TRUE(zvtest::makeIndexedVideo(dir->file("twelve.mp4"), twelve));
        ASSERT_TRUE(zvtest::makeIndexedVideo(dir->file("short.mp4"), 40, 25, 64, 48, 6));
        ASSERT_TRUE(zvtest::makeColorImage(dir->file("back.png"), "green", 64, 48));
        ASSERT_TRUE(zvtest::writeBytes(dir->file("broken.mp4"), std::string(4096, 'x')));
    }
    // A failed assertion here keeps the test body from running, so the tests use the pointers
    // without checking them again. The history is emptied after the add and before the page opens;
    // a later count of one step therefore means the page's own step.
    void SetUp() override {
        w = std::make_unique<EditorWindow>();
        cell = w->add(probed(dir->file("twelve.mp4"), MaterialTypeVideo, 2.5, 10.0));
        ASSERT_NE(cell, nullptr);
        clip = cell->materialModel();
        media = clip->media();
        ZVTrackUndoManager::sharedManager().removeAllRecords(); // the add's own step
        w->open(cell);
        // The cast is not checked at run time: tab 0 must hold the main video page, and the null
        // check below only catches a page that was not built.
        page = static_cast<SetUpMainVideoView*>(w->editor->existingPageForTab(0));
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(page->isVisible());
    }
    // The picture chooser is static and outlives the window. One test installs a lambda that holds
    // a local counter by reference, so the chooser has to be cleared before another test can reach
    // it.
    void TearDown() override {
        SetUpMainVideoView::setPictureChooser({});
        w.reset();
    }
    // The handle is read from the record at each call, so the answer follows the record when its
    // medium is replaced.
    static zv::json::Json engineMedia(const VEMediaPtr& m) { return EditorWindow::mediaOf(m->hMedia()); }
    // Describes the whole engine video in a form that two moments can be compared by. Handles go
    // because a rebuilt object has a new one with the same settings, and the top-level length goes
    // too; differences in the rest of the description still count.
    zv::json::Json canonicalEngine() const {
        zv::json::Json d = zvtest::describeVirtualVideo(VEMediaManager::shareVirualVideo().hVirualVideo());
        zvtest::stripHandles(d);
        d.erase("lengthUs");
        return d;
    }

    static zvtest::TempDir* dir;
    std::unique_ptr<EditorWindow> w;
    // `cell` and `page` are plain pointers to widgets of the window; they are not to be used once
    // `w` is reset.
    ZVTrackMaterialView* cell = nullptr;
    ZVTrackMaterialModelPtr clip;
    VEMediaPtr media;
    SetUpMainVideoView* page = nullptr;
};
zvtest::TempDir* MainTrackPage::dir = nullptr;

TEST_F(MainTrackPage, RotationFieldAndButtonsTurnThePicture) {
    // Whole turns are taken off only above 360: 361 gives 1 and 725 gives 725 - 720 = 5, while 360
    // itself stays. A negative entry ends at 0, not at 340. The field must then show the stored
    // angle instead of the typed text.
    const struct {
        const char* typed;
        qint64 angle;
    } typed[] = {{"360", 360}, {"361", 1}, {"725", 5}, {"-20", 0}, {"90", 90}};
    for (const auto& c : typed) {
        SCOPED_TRACE(c.typed);
        w->commit(page->rotateTextField(), QString::fromLatin1(c.typed));
        EXPECT_EQ(media->videoRotate(), c.angle);
        EXPECT_EQ(page->rotateTextField()->stringValue(), QString::number(c.angle));
        // The preview turns the engine medium.
        EXPECT_EQ(engineMedia(media).value("angle", -1), int(c.angle));
    }
    // The loop left the angle at 90, so it is put to 0 first. The left button then gives 270 and
    // the right one 270 + 90 = 360, stored as 0: the buttons wrap a full turn that the field would
    // keep.
    w->commit(page->rotateTextField(), QStringLiteral("0"));
    EXPECT_FALSE(page->rotateRefreshBtn()->isVisible());
    w->click(page->leftRotateBtn());
    EXPECT_EQ(media->videoRotate(), 270);
    EXPECT_TRUE(page->rotateRefreshBtn()->isVisible());
    w->click(page->rightRotateBtn());
    EXPECT_EQ(media->videoRotate(), 0);
    EXPECT_EQ(engineMedia(media).value("angle", -1), 0);
}

TEST_F(MainTrackPage, FlipButtonsToggleTheirBit) {
    // Bit 0 is the horizontal flip and bit 1 the vertical one. The walk 0, 1, 3, 2, 0 sets and
    // clears each bit while the other is in a different state, so a button that overwrote the
    // whole value would fail. Each row starts where the one before ended; their order matters.
    const struct {
        ZVButton* button;
        qint64 from, to;
    } cases[] = {{page->horMirrorBtn(), 0, 1},
                 {page->vetMirrorBtn(), 1, 3},
                 {page->horMirrorBtn(), 3, 2},
                 {page->vetMirrorBtn(), 2, 0}};
    rdVEDiagSetTrace(1);
    // The result is dropped on purpose: calls made before the first click must not count as that
    // click's refresh.
    takeTrace();
    for (const auto& c : cases) {
        ASSERT_EQ(media->videoFlip(), c.from);
        w->click(c.button);
        EXPECT_EQ(media->videoFlip(), c.to);
        EXPECT_EQ(engineMedia(media).value("flip", -1), int(c.to));
        // A paused preview draws a change only when asked: the flip showed late or never.
        EXPECT_TRUE(takeTrace().filter(QStringLiteral("rdVEPreviewRefresh")).size() > 0);
    }
    // The trace switch takes no window or medium, so it belongs to the engine as a whole and is
    // turned off again by hand.
    rdVEDiagSetTrace(0);
}

TEST_F(MainTrackPage, SpeedAndZoomFieldsClampAndOpeningNeverDrifts) {
    // An empty field means the default 1.0, 12 stops at the ceiling of 10 and 0.05 at the floor of
    // 0.1. The reset button shows for any speed but the default. The row with 2 has to stay last,
    // since the scene length below is worked out from it.
    const struct {
        const char* typed;
        double speed;
        bool resetShown;
    } speeds[] = {{"", 1.0, false}, {"12", 10.0, true}, {"0.05", 0.1, true}, {"2", 2.0, true}};
    for (const auto& c : speeds) {
        SCOPED_TRACE(c.typed);
        w->commit(page->speedValueTextField(), QString::fromLatin1(c.typed));
        EXPECT_DOUBLE_EQ(media->videoSpeed(), c.speed);
        EXPECT_EQ(page->speedRefreshBtn()->isVisible(), c.resetShown);
    }
    // The timeline re-times the clip: 7.5 s of source at speed 2.
    const zv::json::Json scene = EditorWindow::sceneOf(clip->hScene());
    // Engine times are in microseconds: (10.0 - 2.5) / 2 = 3.75 s, or 3'750'000. Keys absent from
    // the scene would give a length of 0 and fail.
    EXPECT_EQ(scene.value("endUs", int64_t(0)) - scene.value("startUs", int64_t(0)), 3'750'000);

    // The field is in per cent and the record holds a factor: 150 gives 1.5, 450 would give 4.5
    // and stops at 4.0, and -5 stops at 0.
    const struct {
        const char* typed;
        float scale;
    } zooms[] = {{"450", 4.0f}, {"-5", 0.0f}, {"150", 1.5f}};
    for (const auto& c : zooms) {
        SCOPED_TRACE(c.typed);
        w->commit(page->scaleTextField(), QString::fromLatin1(c.typed));
        EXPECT_FLOAT_EQ(media->scale(), c.scale);
    }

    // Values a single-precision slider cannot hold survive any number of openings.
    media->setVideoSpeed(0.7);
    media->setScale(0.678f);
    // OK closes with the values as the page holds them, so a page that wrote its rounded slider
    // position into the record on opening would show it after these rounds.
    for (int i = 0; i < 3; ++i) {
        w->click(w->editor->doneButton());
        w->open(cell);
    }
    // The nearest single-precision number to 0.7 is about 0.69999999, far outside what this
    // comparison of doubles allows; one pass through a float is enough to fail.
    EXPECT_DOUBLE_EQ(media->videoSpeed(), 0.7);
    EXPECT_EQ(page->speedValueTextField()->stringValue(), QStringLiteral("0.7"));
}

TEST_F(MainTrackPage, BackgroundColourBlurAndPicture) {
    // The first click chooses the colour fill (already chosen): it opens the colour panel.
    w->click(page->cunseBgColorBtn());
    // The panel is asserted before use because the loop below works through its pointer.
    ASSERT_TRUE(page->isShowColorPanel());
    ASSERT_NE(page->colorPanel(), nullptr);
    EXPECT_TRUE(page->eventMaskView()->isVisible());
    // Red sits in bits 8 to 15, green in 16 to 23 and blue in 24 to 31, with the low byte 0. Full
    // red is therefore 255 * 256 = 65'280 and full blue 255 * 16'777'216.
    const struct {
        QColor colour;
        uint32_t packed;
    } colours[] = {{Qt::red, 65'280u}, {Qt::blue, 255u * 16'777'216u}, {Qt::white, 0xFFFFFF00u}, {Qt::black, 0u}};
    for (const auto& c : colours) {
        page->colorPanel()->setCurrentColor(c.colour);
        // The fallback of 1 cannot equal an expected value, since these all have a zero low byte;
        // a missing key fails even for black.
        EXPECT_EQ(engineMedia(media).value("bkColor", uint32_t(1)), c.packed);
        EXPECT_EQ(engineMedia(media).value("displayMode", -1), 0);
    }
    // The loop ended on black, which is also the default. Red is chosen last so that the return
    // from blur can tell a remembered colour from a default one.
    page->colorPanel()->setCurrentColor(Qt::red);
    page->closeApplication();
    EXPECT_FALSE(page->eventMaskView()->isVisible());

    w->click(page->mohuBgColorBtn());
    EXPECT_EQ(media->backgroundType(), 1);
    EXPECT_EQ(engineMedia(media).value("displayMode", -1), 1);
    // Back to the colour: the old colour again, without the panel.
    w->click(page->cunseBgColorBtn());
    EXPECT_EQ(media->backgroundType(), 0);
    EXPECT_EQ(engineMedia(media).value("bkColor", uint32_t(1)), 65'280u);
    EXPECT_FALSE(page->colorPanel()->isVisible());

    // A picture on a clip at speed 2 spans the clip's sped-up length.
    w->commit(page->speedValueTextField(), QStringLiteral("2"));
    // Counts how often the page asks for a picture; the lambda holds it by reference and hands
    // back a path at once, with no dialog to wait for.
    int asked = 0;
    SetUpMainVideoView::setPictureChooser([&](QWidget*) {
        ++asked;
        return QString::fromStdString(dir->file("back.png"));
    });
    w->click(page->imageBgColorBtn());
    EXPECT_EQ(asked, 1);
    ASSERT_NE(media->hBackgroundMedia(), nullptr);
    const zv::json::Json scene = EditorWindow::sceneOf(clip->hScene());
    EXPECT_EQ(scene.value("endUs", int64_t(0)) - scene.value("startUs", int64_t(0)), 3'750'000);
    // Blur drops the background medium but must leave the chosen path in place. The next click on
    // the picture button builds a medium from that path, and so the count stays at 1.
    w->click(page->mohuBgColorBtn());
    EXPECT_EQ(media->hBackgroundMedia(), nullptr);
    w->click(page->imageBgColorBtn()); // the same picture again, no dialog
    EXPECT_EQ(asked, 1);
    EXPECT_NE(media->hBackgroundMedia(), nullptr);
}

TEST_F(MainTrackPage, CancelRestoresRecordAndEngineOkIsOneUndoStep) {
    // Taken with the page already open, so anything that opening does to the engine is part of the
    // baseline. The copy below is a separate record, and the edits that follow do not move it.
    const zv::json::Json before = canonicalEngine();
    const VEMediaPtr copy = media->copyKeepingSound();
    w->commit(page->speedValueTextField(), QStringLiteral("2"));
    w->click(page->rightRotateBtn());
    w->click(page->horMirrorBtn());
    w->commit(page->scaleTextField(), QStringLiteral("50"));
    SetUpMainVideoView::setPictureChooser([](QWidget*) { return QString::fromStdString(dir->file("back.png")); });
    w->click(page->imageBgColorBtn());
    // Without this the comparison after Cancel could pass because no edit had ever reached the
    // engine.
    ASSERT_NE(canonicalEngine(), before);
    w->click(w->editor->cancelButton());
    EXPECT_DOUBLE_EQ(media->videoSpeed(), copy->videoSpeed());
    EXPECT_EQ(media->videoRotate(), copy->videoRotate());
    EXPECT_EQ(media->videoFlip(), copy->videoFlip());
    EXPECT_FLOAT_EQ(media->scale(), copy->scale());
    EXPECT_EQ(media->backgroundType(), copy->backgroundType());
    EXPECT_EQ(media->backgroundImagePath(), copy->backgroundImagePath());
    EXPECT_EQ(media->hBackgroundMedia(), nullptr);
    // Comparing the whole description also covers engine settings that the checks above do not
    // name.
    EXPECT_EQ(canonicalEngine(), before);
    EXPECT_TRUE(ZVTrackUndoManager::sharedManager().undoArray().isEmpty());

    // OK keeps the changes as one undo step; undo and redo move the record and the engine.
    w->open(cell);
    w->click(page->rightRotateBtn());
    w->click(page->vetMirrorBtn());
    // Snapshot of the engine before OK. Redo at the end must arrive at exactly this state: a right
    // turn to 90 and the vertical flip bit.
    const zv::json::Json after = canonicalEngine();
    w->click(w->editor->doneButton());
    ASSERT_EQ(ZVTrackUndoManager::sharedManager().undoArray().size(), 1);
    // The size assertion above makes the index valid.
    EXPECT_EQ(ZVTrackUndoManager::sharedManager().undoArray()[0]->undoType(), quint64(UndoTypeEditMaterial));
    ZVTrackContent* content = w->timeline->contentView();
    // The manager picks the step and passes its record to the block; the timeline's content then
    // applies it. The checks follow directly, so the block has to run before the call returns.
    ZVTrackUndoManager::sharedManager().undoWithFinishBlock(
        [&](bool, bool, const ZVTrackUndoModelPtr& r) { content->undoActionWithModel(r); });
    EXPECT_EQ(media->videoRotate(), 0);
    EXPECT_EQ(media->videoFlip(), 0);
    EXPECT_EQ(canonicalEngine(), before);
    ZVTrackUndoManager::sharedManager().redoWithFinishBlock(
        [&](bool, bool, const ZVTrackUndoModelPtr& r) { content->redoActionWithModel(r); });
    EXPECT_EQ(media->videoRotate(), 90);
    EXPECT_EQ(canonicalEngine(), after);
}

// Speed, rotation, flip and background are all moved off their defaults first. The zoom is left
// alone and must still read 1.0 afterwards, the main track's default.
TEST_F(MainTrackPage, ResetBringsTheDefaultsBack) {
    w->commit(page->speedValueTextField(), QStringLiteral("3"));
    w->click(page->leftRotateBtn());
    w->click(page->horMirrorBtn());
    w->click(page->mohuBgColorBtn());
    w->click(w->editor->resetButton());
    EXPECT_DOUBLE_EQ(media->videoSpeed(), 1.0);
    EXPECT_EQ(media->videoRotate(), 0);
    EXPECT_EQ(media->videoFlip(), 0);
    EXPECT_FLOAT_EQ(media->scale(), 1.0f);
    EXPECT_EQ(media->backgroundType(), 0);
    // The fallbacks differ from the defaults, so a missing key is not mistaken for a value that
    // was reset.
    const zv::json::Json m = engineMedia(media);
    EXPECT_EQ(m.value("flip", -1), 0);
    EXPECT_EQ(m.value("displayMode", -1), 0);
    EXPECT_EQ(m.value("bkColor", uint32_t(1)), 0u);
}

TEST_F(MainTrackPage, SourceReplacementMirrorsTheCutWindowAndAFailureChangesNothing) {
    // Kept only to compare with; the old handle is not used to reach a medium after the
    // replacement.
    RDVE_MEDIA old = media->hMedia();
    ASSERT_TRUE(page->changeMediaVideo(QString::fromStdString(dir->file("twelve.mp4"))));
    // The window is measured from the other end of the 12 s file: left is 12 - 10.0 = 2.0 and
    // right is 12 - 2.5 = 9.5. Its length stays 7.5 s, and a second replacement brings back 2.5
    // and 10.0.
    EXPECT_DOUBLE_EQ(clip->mediaLeftTime(), 2.0);
    EXPECT_DOUBLE_EQ(clip->mediaRightTime(), 9.5);
    EXPECT_NE(media->hMedia(), old);
    EXPECT_EQ(w->editor->originMedia()->hMedia(), media->hMedia()) << "Cancel and undo address the new medium";
    const zv::json::Json m = engineMedia(media);
    ASSERT_TRUE(m["cutTime"].is_array());
    // The engine holds the same window as the record, in microseconds.
    EXPECT_EQ(m["cutTime"][0].get<int64_t>(), 2'000'000);
    EXPECT_EQ(m["cutTime"][1].get<int64_t>(), 9'500'000);
    ASSERT_TRUE(page->changeMediaVideo(QString::fromStdString(dir->file("twelve.mp4"))));
    EXPECT_DOUBLE_EQ(clip->mediaLeftTime(), 2.5);
    EXPECT_DOUBLE_EQ(clip->mediaRightTime(), 10.0);

    old = media->hMedia();
    // The new file has to be opened before the old medium or the window is touched; both must be
    // unchanged after a refusal.
    EXPECT_FALSE(page->changeMediaVideo(QString::fromStdString(dir->file("missing.mp4"))));
    EXPECT_EQ(media->hMedia(), old);
    EXPECT_DOUBLE_EQ(clip->mediaLeftTime(), 2.5);
}

// ---- Reverse ----

TEST(ReverseConversion, TheReversedCopyStartsWithTheSourcesLastFrame) {
    static zvtest::TempDir folder;
    // 40 frames at 25 fps last 1.6 s, and the last one, frame 39, starts at 39 / 25 = 1.56 s.
    ASSERT_TRUE(zvtest::makeIndexedVideo(folder.file("short.mp4"), 40, 25, 64, 48, 6));
    EditorWindow w;
    ZVTrackMaterialView* cell = w.add(probed(folder.file("short.mp4"), MaterialTypeVideo, 0.2, 1.0));
    ZVTrackUndoManager::sharedManager().removeAllRecords();
    ASSERT_NE(cell, nullptr);
    const VEMediaPtr media = cell->materialModel()->media();
    w.open(cell);
    auto* page = static_cast<SetUpMainVideoView*>(w.editor->existingPageForTab(0));

    // Worked out from the source path before anything is converted. The page must arrive at the
    // same name, which is also how a later reverse finds the finished copy.
    const QString target = ZVTransferController::reversedFilePath(media->filePath());
    EXPECT_TRUE(target.startsWith(ZVFileManager::sharedManager().runBackwardVideoPath()));
    EXPECT_EQ(QFileInfo(target).completeBaseName().size(), 32);
    w.click(page->reverseBtn()); // runs the conversion window until it ends
    ASSERT_TRUE(media->isReverse());
    EXPECT_EQ(media->reversePath(), target);
    ASSERT_TRUE(QFileInfo(target).size() > 0);
    EXPECT_EQ(EditorWindow::mediaOf(media->hMedia()).value("path", std::string()), target.toStdString());

    // Compares the green value at the centre of the 64 by 48 picture, with 3 levels allowed for
    // encoding. The lower bound of 150 is needed as well: two equal pictures from the start of the
    // file would pass the first check.
    zvtest::Rgb first, last;
    ASSERT_TRUE(zvtest::frameAt(target.toStdString(), 0, first));
    ASSERT_TRUE(zvtest::frameAt(folder.file("short.mp4"), 1.56, last));
    EXPECT_NEAR(first.at(32, 24)[1], last.at(32, 24)[1], 3);
    EXPECT_GT(first.at(32, 24)[1], 150) << "frame 39 of the source, not its start";

    // OK after a reverse asks the timeline to redraw the clip's pictures before it records the step.
    w.click(w.editor->doneButton());
    const QStringList names = w.names();
    // Asserted first because indexOf gives -1 for an absent name, and -1 would satisfy the order
    // check below.
    ASSERT_TRUE(names.contains(N::EditVideoRedrawPicturesNotification));
    EXPECT_LT(names.indexOf(N::EditVideoRedrawPicturesNotification), names.indexOf(N::EditVideoDoneNotification));

    // The window is read from the other end of the 1.6-s file; undo and redo move it with the file.
    const ZVTrackMaterialModelPtr clip = cell->materialModel();
    // Right and left change places: 1.6 - 1.0 = 0.6 and 1.6 - 0.2 = 1.4. The small tolerance is
    // for the subtraction in doubles.
    EXPECT_NEAR(clip->mediaLeftTime(), 0.6, 1e-6);
    EXPECT_NEAR(clip->mediaRightTime(), 1.4, 1e-6);
    ZVTrackContent* content = w.timeline->contentView();
    ZVTrackUndoManager::sharedManager().undoWithFinishBlock(
        [&](bool, bool, const ZVTrackUndoModelPtr& r) { content->undoActionWithModel(r); });
    // File, flag and window must go back together; the old window on the new file would show a
    // different part of the source.
    EXPECT_FALSE(media->isReverse());
    EXPECT_NEAR(clip->mediaLeftTime(), 0.2, 1e-6);
    EXPECT_NEAR(clip->mediaRightTime(), 1.0, 1e-6);
    EXPECT_EQ(EditorWindow::mediaOf(media->hMedia()).value("path", std::string()), folder.file("short.mp4"));
    ZVTrackUndoManager::sharedManager().redoWithFinishBlock(
        [&](bool, bool, const ZVTrackUndoModelPtr& r) { content->redoActionWithModel(r); });
    EXPECT_TRUE(media->isReverse());
    EXPECT_NEAR(clip->mediaLeftTime(), 0.6, 1e-6);

    // Back to the source, then reversed again: the copy is found and no window runs.
    w.open(cell);
    w.click(page->reverseBtn());
    EXPECT_FALSE(media->isReverse());
    // A conversion window would run its own event loop, and the timer would fire there and count
    // it. If none opens, the timer waits for processEvents and finds no modal widget. It has to
    // fire before the test ends, since it writes to this local.
    int windows = 0;
    QTimer::singleShot(0, [&] { windows += QApplication::activeModalWidget() ? 1 : 0; });
    w.click(page->reverseBtn());
    QCoreApplication::processEvents();
    EXPECT_TRUE(media->isReverse());
    EXPECT_EQ(windows, 0);
}

TEST(ReverseConversion, CancelAndFailureLeaveNoFileAndUntick) {
    static zvtest::TempDir folder;
    zvtest::IndexedSpec longer;
    longer.frames = 750; // long enough to be cancelled while it runs
    ASSERT_TRUE(zvtest::makeIndexedVideo(folder.file("long.mp4"), longer));
    ASSERT_TRUE(zvtest::writeBytes(folder.file("broken.mp4"), std::string(4096, 'x')));
    EditorWindow w;
    // 750 frames at 25 fps make 30 s, so the clip uses the whole file.
    ZVTrackMaterialView* cell = w.add(probed(folder.file("long.mp4"), MaterialTypeVideo, 0, 30));
    ASSERT_NE(cell, nullptr);
    const VEMediaPtr media = cell->materialModel()->media();
    w.open(cell);
    auto* page = static_cast<SetUpMainVideoView*>(w.editor->existingPageForTab(0));
    const RDVE_MEDIA before = media->hMedia();
    const QDir reverseDir(ZVFileManager::sharedManager().runBackwardVideoPath());
    const QStringList earlier = reverseDir.entryList(QDir::Files | QDir::Hidden); // other tests' copies
    // Lists what this test has added to the shared folder: the files there now, less those present
    // at the start. Hidden files count too, so a partial file under a hidden name is not
    // overlooked.
    auto written = [&] {
        QStringList now = reverseDir.entryList(QDir::Files | QDir::Hidden);
        for (const QString& name : earlier) {
            now.removeAll(name);
        }
        return now;
    };

    // Queued before the click because the click does not return while the window runs; the timer
    // fires inside the window's own event loop. The cast gives null for no window or another kind
    // of window.
    QTimer::singleShot(0, [] {
        auto* t = qobject_cast<ZVTransferController*>(QApplication::activeModalWidget());
        ASSERT_NE(t, nullptr);
        EditorWindow::click(t->cancelButton());
    });
    w.click(page->reverseBtn());
    EXPECT_FALSE(media->isReverse());
    EXPECT_FALSE(page->reverseBtn()->isChecked());
    // A cancelled conversion must leave the clip on the medium it had, not on a new one for the
    // same file.
    EXPECT_EQ(media->hMedia(), before);
    // The encoding thread stops and removes what it wrote.
    EXPECT_TRUE(zv::Dispatch::runMainLoopUntil([&] { return written().isEmpty(); }, 10'000))
        << written().join(QLatin1Char(' ')).toStdString();

    // A file the encoder cannot read: no copy, the box unticked, and the user is told.
    media->setFilePath(QString::fromStdString(folder.file("broken.mp4")));
    w.click(page->reverseBtn());
    EXPECT_FALSE(media->isReverse());
    EXPECT_FALSE(page->reverseBtn()->isChecked());
    // (the cancelled encoder's thread may still be removing its partial file)
    EXPECT_TRUE(zv::Dispatch::runMainLoopUntil([&] { return written().isEmpty(); }, 10'000));
    // The box is looked up by object name and is still there after the click returned, so the
    // failure path does not wait for the user. The test closes it itself.
    auto* warning = w.window.findChild<QMessageBox*>(QStringLiteral("ReverseFailedWarning"));
    ASSERT_NE(warning, nullptr);
    warning->close();
}

} // namespace
