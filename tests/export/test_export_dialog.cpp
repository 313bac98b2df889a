// The export dialog: default names, the size and duration texts, the estimate, the output folder's
// listing, the container tiles and tabs, the quality pickers, the advanced settings sheet, and an
// export started from the dialog and read back with FFmpeg.
#include "data/EMBookmark.h"
#include "data/ZVLanguageManager.h"
#include "data/ZVProjectManager.h"
#include "export/ZVExportParameterData.h"
#include "export/ZVExportSuccessWindowController.h"
#include "export/ZVExportViewController.h"
#include "export_test_support.h"
#include "kit/ZVButton.h"
#include "platform/Dispatch.h"
#include "platform/UserDefaults.h"
#include "support/file_readback.h"
#include "support/test_paths.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Drives the export dialog and its parts from plain text helpers up to a complete export, mostly
// by clicking real widgets and reading their labels back. The chosen export parameters live in one
// process-wide model that the dialog, the settings sheet and the tests all reach, so a test can
// change a value on one side and look for it on the other. Language, project ratio and last folder
// are shared in the same way, and the fixtures set the ones they rely on before a test body runs.
// Small recorder structs act as delegates and keep what a view reported.
QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// Opening for writing is enough to create an empty file, which suits tests that look at names and
// not at contents. A failed ASSERT leaves this helper but not its caller: the test is marked as
// failed and carries on.
void touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

// Every clip points at the same generated video, even one of a photo, text or music kind, because
// the dialog tests that use them depend on kind, times and the sound flag. The flag is set by
// hand: the file does hold a tone, yet a clip counts as silent unless sound is true. The first
// call creates the shared media.
ZVTrackMaterialModelPtr clip(quint64 kind, double start, double in, double out, bool sound = false) {
    auto m = zvtest::exportClip(kind, zvtest::ExportMedia::shared().video, start, in, out);
    m->setHasAudioTrack(sound);
    return m;
}

// Fixture for tests that open a whole dialog on an output folder of their own. The window is
// declared after the folder, so it is destroyed first and the dialog never outlives the folder
// object it lists.
class ExportDialog : public ::testing::Test {
protected:
    zvtest::TempDir dir; // the output folder
    std::unique_ptr<ZVExportWindowController> window;

    // Runs before a dialog exists, because the dialog takes its texts, its size list and its
    // folder from these shared settings. English fixes the expected strings, 16:9 leads to 1920 x
    // 1080, and the fresh folder makes default numbers start at 1.
    void SetUp() override {
        ZVLanguageManager::sharedManager().setCurrentLanguageType(ZVLanguageTypeEnglish);
        ZVProjectManager::sharedManager().setAspectRationType(AspectRationType16_9);
        zv::UserDefaults::standardUserDefaults().setString(q(dir.path()), "lastFileDirectoryPath");
    }

    // The fixture owns the window, and the returned controller lives no longer than it does. A
    // second call in the same test builds the new dialog first and then deletes the old one, so
    // pointers from the earlier call must not be used afterwards.
    ZVExportViewController* open(const ZVExportMaterialDic& clips, bool part = false) {
        window.reset(ZVExportViewController::createExportDialog(clips, part));
        return window->contentViewController();
    }
    // A silent 60-s timeline: one picture.
    ZVExportViewController* openSilentMinute() { return open({{0, {clip(MaterialTypePhoto, 0, 0, 60)}}}); }
    // A reference to the shared parameter set, not a copy: what a test writes here is what the
    // dialog and its sheet work with.
    static ZVExportModel& model() { return ZVExportParameterData::shareParameterData().exportModel(); }
};

// The number is the lowest gap, not the highest plus one: with 3 and 1 taken the answer is 2, and
// with just 2 taken it is 1. Names are weighed per extension, so two mp4 files leave 1 free for
// mov. For mp3 the MyAudio file occupies its number while MyVideo_2 does not.
TEST(ExportNames, DefaultNumberIsTheFirstNotTakenInTheFolder) {
    struct Case {
        QStringList files;
        const char* ext;
        int number;
    };
    const Case cases[] = {
        {{}, "mp4", 1},
        {{"MyVideo_1.mp4", "MyVideo_2.mp4"}, "mp4", 3},
        {{"MyVideo_1.mp4", "MyVideo_2.mp4"}, "mov", 1},
        {{"MyVideo_1_2.mp4"}, "mp4", 2}, // a duplicate's name takes 1
        {{"MyVideo_2.mp4"}, "mp4", 1},
        {{"MyVideo_1_a.mp4.mov"}, "mp4", 2}, // any name holding the extension counts
        {{"MyAudio_1.mp3", "MyVideo_2.mp3"}, "mp3", 2},
        {{"notes.mp4", "MyVideo_3.mp4", "MyVideo_1.mp4"}, "mp4", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files.join(',').toStdString() + " " + c.ext);
        EXPECT_EQ(ZVExportViewController::defaultFileNumber(c.files, c.ext), c.number);
    }
}

// Pairs sit on both sides of each unit change. 1024 still reads as KB and 1025 is the first MB
// value, 1025 / 1024 = 1.00; likewise 1048576 KB is 1024.00 MB and one more turns into 1.00 GB.
// Moving a limit by one breaks a row.
TEST(ExportTexts, SizeAndDurationTexts) {
    // Kilobytes are not zero-padded; each language brackets its word as it writes (English with a
    // space and ASCII brackets, Chinese with full-width ones).
    const std::pair<qint64, const char*> sizes[] = {{1024, "1024 KB"},      {1025, "1.00 MB"}, {1048576, "1024.00 MB"},
                                                    {1048577, "1.00 GB"}, {3, "3 KB"},       {0, "0 KB"}};
    // The language manager is shared by the whole process. Taking Chinese first and English second
    // leaves English set when the test ends.
    ZVLanguageManager::sharedManager().setCurrentLanguageType(ZVLanguageTypeChinese);
    for (const auto& [kb, text] : sizes) {
        EXPECT_EQ(ZVExportContentView::fileSizeText(kb), QString::fromUtf8(text) + "（预计）");
    }
    ZVLanguageManager::sharedManager().setCurrentLanguageType(ZVLanguageTypeEnglish);
    for (const auto& [kb, text] : sizes) {
        EXPECT_EQ(ZVExportContentView::fileSizeText(kb), QString::fromUtf8(text) + " (estimated)");
    }
    // Input is in microseconds. 3725500000 is 3725.5 s, or 1 h 2 min 5.5 s; 90000 s gives 25
    // hours, so hours do not wrap at a day. 290000 guards the rounding: 0.29 * 100 in doubles
    // falls just below 29, and cutting that off would print .28.
    const std::pair<qint64, const char*> times[] = {
        {3725500000, "01:02:05.50"}, {90000000000, "25:00:00.00"}, {290000, "00:00:00.29"}, {0, "00:00:00.00"}};
    for (const auto& [us, text] : times) {
        EXPECT_EQ(ZVExportContentView::formatTime(us), text);
    }
}

// Matching ignores case, so clip.MP4 is listed, and it accepts x.mp although that is no complete
// container name. README has no extension, and notes.c and data.json do not match. The names are
// sorted before comparing because the order of the listing is not part of the rule.
TEST(ExportFolder, ListsMediaFilesByExtensionOnlyAndBookmarksNone) {
    zvtest::TempDir dir;
    const QString d = q(dir.path());
    for (const char* name : {"clip.MP4", "notes.c", "README", "x.mp", "song.mp3", "data.json"}) {
        touch(d + "/" + name);
    }
    QDir(d).mkdir("folder.mp4"); // folders are never listed
    QStringList names = ZVExportContentView::mediaFileNames(d);
    names.sort();
    EXPECT_EQ(names, QStringList({"clip.MP4", "song.mp3", "x.mp"}));
    // A folder that does not exist yields an empty list rather than an error, so a stale saved
    // path leaves the listing blank.
    EXPECT_TRUE(ZVExportContentView::mediaFileNames(d + "/missing").isEmpty());

    // The panel is given no folder directly. The stored path is what leads getFileArray to this
    // directory, so it has to be written before the call.
    zv::UserDefaults::standardUserDefaults().setString(d, "lastFileDirectoryPath");
    ZVExportContentView panel;
    panel.getFileArray();
    EXPECT_EQ(panel.fileArray().size(), 3);
    EXPECT_TRUE(EMBookmark::defaultShareBookmark().resolvedPathForFilePath(d + "/clip.MP4").isEmpty())
        << "listing bookmarks nothing";
}

// The estimate is bit rate times seconds times 0.125, which turns kilobits into kilobytes: 5000 *
// 60 * 0.125 = 37500 KB, shown as 37500 / 1024 = 36.62 MB. The audio rate joins the sum when a
// clip carries sound.
TEST_F(ExportDialog, EstimateCountsSoundOnlyForMaterialWithSound) {
    ZVExportViewController* dialog = openSilentMinute();
    EXPECT_EQ(dialog->videoFormatVal(), "mp4");
    EXPECT_EQ(dialog->contentView()->qualityView()->selectedIndex(), 1);
    EXPECT_EQ(model().b(), "5000");
    EXPECT_EQ(dialog->contentView()->fileSize(), 37500);
    EXPECT_EQ(dialog->contentView()->fileSizeLabel()->stringValue(), "36.62 MB (estimated)");
    dialog->grab().save(zvtest::screenshotPath(QStringLiteral("export_dialog_en.png")));
    EXPECT_EQ(dialog->contentView()->durationLabel()->stringValue(), "00:01:00.00");
    EXPECT_EQ(dialog->contentView()->videoSizeLabel()->stringValue(), "1920 x 1080");
    // The dialog is not shown in this test, so isVisible() would be false for every child.
    // isVisibleTo() asks whether the button would appear once its parent does.
    EXPECT_FALSE(dialog->tabView()->audioButton()->isVisibleTo(dialog->tabView())) << "no sound, no audio tab";
    QTest::mouseClick(dialog->contentView()->qualityView()->hightButton(), Qt::LeftButton);
    EXPECT_EQ(dialog->contentView()->fileSize(),
              qint64(60 * ZVExportFormat::defaultBitRateArray("mp4")[0].toInt() * 0.125))
        << "a silent timeline's estimate never adds the audio rate";

    // A new dialog starts again from the container's defaults: the sum below uses 5000 although
    // the previous dialog had just been switched to the high rate. The check that the audio rate
    // is above zero makes sure this estimate really differs from the silent one.
    ZVExportViewController* sound = open({{0, {clip(MaterialTypeVideo, 0, 0, 60, true)}}});
    const int ab = model().ab().toInt();
    ASSERT_GT(ab, 0);
    EXPECT_EQ(sound->contentView()->fileSize(), qint64((5000 + ab) * 60 * 0.125));
    EXPECT_TRUE(sound->tabView()->audioButton()->isVisibleTo(sound->tabView()));
    // mp3 has no bit-rate row: the quality buttons change nothing.
    QTest::mouseClick(sound->tabView()->audioButton(), Qt::LeftButton);
    EXPECT_EQ(sound->videoFormatVal(), "mp3");
    // An audio container has no frame size, and the label then holds a single space, not an empty
    // string. The default name changes its stem as well, from MyVideo to MyAudio.
    EXPECT_EQ(sound->contentView()->videoSizeLabel()->stringValue(), " ");
    EXPECT_EQ(sound->contentView()->nameField()->stringValue(), "MyAudio_1");
    const qint64 before = sound->contentView()->fileSize();
    QTest::mouseClick(sound->contentView()->qualityView()->commonButton(), Qt::LeftButton);
    EXPECT_EQ(sound->contentView()->fileSize(), before);
}

// Exporting selected clips adds up their lengths, 4 + 2 = 6, since they become separate files.
// Exporting the timeline takes the latest end, 18 + 2 = 20, and so includes the gap between the
// clips.
TEST_F(ExportDialog, DurationAndSoundComeFromTheClipsExported) {
    // Two selected clips, 4 s and 2 s long, the later ending at 20 s: one file each, 6 s together.
    const ZVExportMaterialDic clips{{0, {clip(MaterialTypeVideo, 0, 0, 4)}}, {1, {clip(MaterialTypePIPVideo, 18, 0, 2)}}};
    EXPECT_DOUBLE_EQ(ZVExportViewController::exportDuration(clips, true), 6);
    EXPECT_DOUBLE_EQ(ZVExportViewController::exportDuration(clips, false), 20);
    EXPECT_FALSE(ZVExportViewController::containsAudio(clips)) << "video without a sound track";
    // These kinds carry no sound even with the sound flag set, as it is here. The loop after this
    // one shows the reverse: music and voice count as sound with the flag off. For a video clip
    // the flag decides.
    for (quint64 kind : {MaterialTypeText, MaterialTypeFilter, MaterialTypeTransition, MaterialTypePhoto,
                         MaterialTypeSubtitle, MaterialTypeEffect}) {
        EXPECT_FALSE(ZVExportViewController::containsAudio({{2, {clip(kind, 0, 0, 1, true)}}})) << kind;
    }
    for (quint64 kind : {MaterialTypeMusic, MaterialTypeVoice}) {
        EXPECT_TRUE(ZVExportViewController::containsAudio({{6, {clip(kind, 0, 0, 1)}}})) << kind;
    }
    EXPECT_TRUE(ZVExportViewController::containsAudio({{0, {clip(MaterialTypeVideo, 0, 0, 1, true)}}}));
    ZVExportViewController* dialog = open(clips, true);
    EXPECT_EQ(dialog->contentView()->durationLabel()->stringValue(), "00:00:06.00");
}

// The default name is worked out again when the dialog opens, when the container changes and when
// the folder changes. The files therefore have to exist before the step that should notice them.
TEST_F(ExportDialog, NameFollowsContainerFolderAndChoice) {
    touch(q(dir.file("MyVideo_1.mp4")));
    touch(q(dir.file("MyVideo_2.mp4")));
    ZVExportViewController* dialog = openSilentMinute();
    ZVLabel* name = dialog->contentView()->nameField();
    EXPECT_EQ(name->stringValue(), "MyVideo_3");
    // Typing needs a window that is really on screen, because the field's editor has to receive
    // keyboard focus.
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QTest::mouseClick(name, Qt::LeftButton);
    ASSERT_TRUE(name->isEditing()) << "the user can type a name";
    // Selecting everything makes the typed keys replace the default name; without it they would be
    // inserted into the old text.
    name->fieldEditor()->selectAll();
    QTest::keyClicks(name->fieldEditor(), "typed");
    QTest::keyClick(name->fieldEditor(), Qt::Key_Return);
    EXPECT_EQ(name->stringValue(), "typed");
    QTest::mouseClick(dialog->tabView()->videoFormat()->cells()[4], Qt::LeftButton); // mov
    EXPECT_EQ(dialog->videoFormatVal(), "mov");
    EXPECT_EQ(name->stringValue(), "MyVideo_1") << "a container change replaces a typed name";

    zvtest::TempDir other;
    touch(q(other.file("MyVideo_1.mov")));
    // Choosing a folder does three things checked below: it renumbers the name, as MyVideo_1.mov
    // is taken there, saves the path for the next dialog and shows it in the folder field.
    dialog->contentView()->chooseDirectory(q(other.path()));
    EXPECT_EQ(name->stringValue(), "MyVideo_2");
    EXPECT_EQ(zv::UserDefaults::standardUserDefaults().stringForKey("lastFileDirectoryPath"), q(other.path()));
    EXPECT_EQ(dialog->contentView()->directoryField()->stringValue(), q(other.path()));

    // An empty name: Export does nothing.
    name->setStringValue("");
    EXPECT_EQ(dialog->makeExportSuccessWindow(), nullptr);
}

// Keeps the reported codes in order and with repeats, so a missing call, an extra one and a wrong
// order all show up in one comparison.
struct FormatRecorder : ZVExportTabViewDelegate {
    QList<quint64> reported;
    void exportTabViewSelectedFormat(ZVExportTabView*, quint64 format) override { reported << format; }
};

TEST(ExportTiles, GridClicksTabsAndTheAudioPage) {
    // Three columns fit into 320 with margins of 10 and gaps of 20: (320 - 20 - 40) / 3 = 86.67.
    // Tile 4 is then the second in the second row, one width and gap to the right of tile 0 and
    // one height and gap below it, at about (116.67, 137.68).
    const QRectF f0 = ZVExportFormatView::tileFrame(0, 320), f4 = ZVExportFormatView::tileFrame(4, 320);
    EXPECT_NEAR(f0.width(), 86.67, 0.01);
    EXPECT_NEAR(f0.height(), 87.68, 0.01);
    EXPECT_NEAR(f0.x(), 10, 1e-9);
    EXPECT_NEAR(f0.y(), 25, 1e-9);
    EXPECT_NEAR(f4.x(), 10 + 86.67 + 20, 0.01);
    EXPECT_NEAR(f4.y(), 25 + 87.68 + 25, 0.01);

    ZVExportTabView tabs;
    FormatRecorder rec;
    tabs.setMDelegate(&rec);
    tabs.show();
    ASSERT_EQ(tabs.videoFormat()->cells().size(), 6);
    EXPECT_TRUE(tabs.videoFormat()->cells()[0]->selected()) << "tile 0 starts selected, unreported";
    EXPECT_TRUE(rec.reported.isEmpty());
    EXPECT_EQ(tabs.pageCount(), 1);
    EXPECT_FALSE(tabs.audioButton()->isVisible());

    QTest::mouseClick(tabs.videoFormat()->cells()[3], Qt::LeftButton);
    QTest::mouseClick(tabs.videoFormat()->cells()[3], Qt::LeftButton); // again: reported again
    EXPECT_EQ(rec.reported, QList<quint64>({ZVExportFormatMKV, ZVExportFormatMKV}));
    EXPECT_FALSE(tabs.videoFormat()->cells()[0]->selected());

    // Sound adds a second page and reveals its tab. The video page keeps its MKV choice meanwhile,
    // which the report sequence below relies on.
    tabs.setIsContainsAudio(true);
    EXPECT_EQ(tabs.pageCount(), 2);
    EXPECT_TRUE(tabs.audioButton()->isVisible());
    rec.reported.clear();
    // The four reports in order: opening the audio tab gives its initial MP3, the second tile
    // gives AAC, going back to video gives the MKV picked earlier, and returning to audio gives
    // AAC again. Without these repeats the listener would keep the container of the page just
    // left.
    QTest::mouseClick(tabs.audioButton(), Qt::LeftButton);
    EXPECT_EQ(tabs.currentPage(), 1);
    EXPECT_EQ(tabs.lineView()->x(), 109);
    QTest::mouseClick(tabs.audioFormat()->cells()[1], Qt::LeftButton);
    QTest::mouseClick(tabs.videoButton(), Qt::LeftButton);
    QTest::mouseClick(tabs.audioButton(), Qt::LeftButton);
    EXPECT_EQ(rec.reported, QList<quint64>({ZVExportFormatMP3, ZVExportFormatAAC, ZVExportFormatMKV, ZVExportFormatAAC}))
        << "each tab re-reports its page's own choice";

    tabs.setIsContainsAudio(false);
    EXPECT_EQ(tabs.pageCount(), 1);
    EXPECT_FALSE(tabs.audioButton()->isVisible());
    rec.reported.clear();
    tabs.setSelectedIndex(1);
    EXPECT_TRUE(rec.reported.isEmpty()) << "no audio page, nothing to report";
}

TEST(ExportTiles, HoverShowsTheHoverPictureExceptOnTheSelectedTile) {
    ZVExportFormatView page;
    page.resize(320, 371);
    page.setDataSourceArray({ZVExportFormatMP4, ZVExportFormatAVI});
    page.show();
    ZVExportFormatCell* selected = page.cells()[0];
    ZVExportFormatCell* other = page.cells()[1];
    EXPECT_EQ(other->imageName(), "avi");
    // The enter and leave events are sent by hand, so the result does not depend on where the real
    // mouse pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(other, &enter);
    // Cache keys tell whether two image objects share the same content, which identifies the
    // picture shown without comparing pixels.
    EXPECT_EQ(other->shownImage().cacheKey(), other->imageHighlighted().cacheKey());
    QApplication::sendEvent(other, &leave);
    EXPECT_EQ(other->shownImage().cacheKey(), other->imageNormal().cacheKey());
    QApplication::sendEvent(selected, &enter);
    EXPECT_EQ(selected->shownImage().cacheKey(), selected->imageSelected().cacheKey());
}

struct QualityRecorder : ZVExportQualityViewDelegate {
    QList<qint64> reported;
    void qualityViewSelectedIndex(ZVExportQualityView*, qint64 index) override { reported << index; }
};

// Setting the index from code must stay silent, or an owner that updates the view in response to a
// report would be called back by its own change. A click reports each time, even on the button
// already chosen. Indexes 0, 1 and 2 stand for the high, standard and common buttons.
TEST(ExportQuality, SettingShowsWithoutCallbackAClickReports) {
    ZVExportQualityView view;
    view.resize(300, 35);
    QualityRecorder rec;
    view.setMDelegate(&rec);
    view.show();
    view.setSelectedIndex(1);
    EXPECT_TRUE(view.standardButton()->isChecked());
    EXPECT_TRUE(rec.reported.isEmpty());
    // An index without a button is stored as given and leaves all three unchecked, so the view can
    // hold a state that matches no preset.
    view.setSelectedIndex(5);
    EXPECT_EQ(view.selectedIndex(), 5);
    EXPECT_FALSE(view.hightButton()->isChecked() || view.standardButton()->isChecked() || view.commonButton()->isChecked());
    QTest::mouseClick(view.commonButton(), Qt::LeftButton);
    QTest::mouseClick(view.commonButton(), Qt::LeftButton);
    EXPECT_TRUE(view.commonButton()->isChecked()) << "a second click keeps the choice";
    EXPECT_FALSE(view.standardButton()->isChecked());
    EXPECT_EQ(rec.reported, QList<qint64>({2, 2}));
}

// Counts Done calls and keeps the quality index passed along. It starts at -1, which no button
// stands for, so a value that was never reported cannot pass for a real one. The model argument is
// ignored because the tests read the shared set instead.
struct SheetRecorder : ZVSettingViewControllerDelegate {
    int done = 0;
    qint64 quality = -1;
    void settingViewControllerDone(ZVSettingViewController*, ZVExportModel&, qint64 q) override {
        ++done;
        quality = q;
    }
};

// Fixture for the settings sheet without the dialog around it. The recorder is declared before the
// sheet and so outlives it, which keeps the sheet's delegate pointer valid to the end.
class ExportSheet : public ::testing::Test {
protected:
    SheetRecorder rec;
    std::unique_ptr<ZVSettingViewController> sheet;
    void SetUp() override {
        ZVLanguageManager::sharedManager().setCurrentLanguageType(ZVLanguageTypeEnglish);
        ZVProjectManager::sharedManager().setAspectRationType(AspectRationType16_9);
    }
    // Loading the container first resets the shared set to that container's defaults, so edits
    // made to the model before this call are lost. The result also decides the sections: an empty
    // size means no video section, an empty audio codec no audio section. The previous sheet is
    // deleted, and its views with it.
    ZVSettingViewController* open(quint64 format, qint64 quality = 1) {
        ZVExportParameterData::shareParameterData().setParameterArrayWithFormat(format);
        const ZVExportModel& m = ZVExportParameterData::shareParameterData().exportModel();
        sheet = std::make_unique<ZVSettingViewController>(quality, !m.s().isEmpty(), !m.acodec().isEmpty());
        sheet->setMDelegate(&rec);
        sheet->show();
        return sheet.get();
    }
    static ZVExportModel& model() { return ZVExportParameterData::shareParameterData().exportModel(); }
    static QString custom() { return localizedString("Custom"); }
    // Picks "Custom" on a control through its list.
    static void pickCustom(ZVExportPopUpButton* b) { b->selectItemAtIndex(int(b->items().indexOf(custom()))); }
};

TEST_F(ExportSheet, SizesSectionsAndDoneWritesTheControlsBack) {
    EXPECT_EQ(ZVSettingViewController::heightFor(true, true), 560);
    EXPECT_EQ(ZVSettingViewController::heightFor(true, false), 383);
    EXPECT_EQ(ZVSettingViewController::heightFor(false, true), 368);

    ZVSettingViewController* s = open(ZVExportFormatMP4);
    ASSERT_TRUE(s->videoView() && s->audioView());
    model().setS("1000x500"); // a custom size written earlier shows as the title
    // The sheet was filled when it was built, so a later change to the model has to be loaded into
    // the controls explicitly.
    s->videoView()->initParameterData();
    EXPECT_EQ(s->videoView()->resolutionButton()->title(), "1000x500");
    // This has to be a copy taken before the click, since Done writes into the shared set. With a
    // reference the comparison below would hold whatever Done did.
    const ZVExportModel before = model();
    QTest::mouseClick(s->doneButton(), Qt::LeftButton);
    EXPECT_EQ(rec.done, 1);
    EXPECT_EQ(rec.quality, 1);
    for (auto get : {&ZVExportModel::vcodec, &ZVExportModel::s, &ZVExportModel::r, &ZVExportModel::b,
                     &ZVExportModel::acodec, &ZVExportModel::ar, &ZVExportModel::ac, &ZVExportModel::ab}) {
        EXPECT_EQ((model().*get)(), (before.*get)()) << "untouched controls write the set back as it was";
    }

    // Cancel writes nothing and tells no one.
    s = open(ZVExportFormatMP4);
    s->videoView()->encoderButton()->setTitle("changed");
    QTest::mouseClick(s->cancelButton(), Qt::LeftButton);
    EXPECT_NE(model().vcodec(), "changed");
    EXPECT_EQ(rec.done, 1);

    // Audio only: the video section does not exist and is not written.
    s = open(ZVExportFormatMP3);
    EXPECT_EQ(s->videoView(), nullptr);
    s->audioView()->bitRateButton()->selectItemAtIndex(0);
    QTest::mouseClick(s->qualityView()->qualityView()->hightButton(), Qt::LeftButton);
    EXPECT_EQ(s->qualityView()->qualityView()->selectedIndex(), 0) << "the row shows the click";
    QTest::mouseClick(s->doneButton(), Qt::LeftButton);
    EXPECT_EQ(rec.quality, 1) << "without a bit-rate row the index stays the opener's";
    EXPECT_EQ(model().ab(), ZVExportParameterData::shareParameterData().ab().first());
    EXPECT_TRUE(model().s().isEmpty());
}

// Done brings values into range itself, since setStringValue puts text into the fields without an
// editing session. In the first row a width of 100 rises to 240, a height of 5000 drops to 1920,
// an empty frame rate becomes 1 and an empty bit rate 100. The last row already sits within the
// limits and passes through unchanged.
TEST_F(ExportSheet, CustomValuesAreBoundedOnDone) {
    struct Case {
        const char *w, *h, *fps, *rate;
        const char *s, *r, *b;
    };
    const Case cases[] = {
        {"100", "5000", "", "", "240x1920", "1", "100"},
        {"", "720", "0", "0", "240x720", "1", "1"}, // a rate of 0 would make the encoder fall back
        {"240", "1920", "30", "8000", "240x1920", "30", "8000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.w) + "x" + c.h);
        // A new sheet for each row reloads the defaults, so no row inherits the values written by
        // the one before.
        ZVSettingVideoView* v = open(ZVExportFormatMP4)->videoView();
        pickCustom(v->fpsButton());
        pickCustom(v->bitRateButton());
        EXPECT_TRUE(v->fpsCustomLabel()->isVisible());
        EXPECT_TRUE(v->bitRateCustomLabel()->isVisible());
        v->settingPopUpMenu(v->popUpMenu(), long(v->popUpMenu()->titleArray().indexOf(custom())));
        EXPECT_TRUE(v->resolutionWCustomLabel()->isVisible());
        v->resolutionWCustomLabel()->setStringValue(c.w);
        v->resolutionHCustomLabel()->setStringValue(c.h);
        v->fpsCustomLabel()->setStringValue(c.fps);
        v->bitRateCustomLabel()->setStringValue(c.rate);
        QTest::mouseClick(sheet->doneButton(), Qt::LeftButton);
        EXPECT_EQ(model().s(), c.s);
        EXPECT_EQ(model().r(), c.r);
        EXPECT_EQ(model().b(), c.b);
    }
}

// A menu index refers to the complete size list, not to the visible rows. The first size has no
// row, so the row at position 2 carries tag 3, and passing a row position instead of its tag would
// pick the wrong size.
TEST_F(ExportSheet, SizeMenuAndQualityPicks) {
    ZVSettingVideoView* v = open(ZVExportFormatMP4)->videoView();
    const QStringList sizes = v->popUpMenu()->titleArray();
    EXPECT_EQ(sizes, ZVExportParameterData::shareParameterData().s_169());
    EXPECT_EQ(v->popUpMenu()->menuItems().size(), sizes.size() - 1) << "the first size has no row";
    EXPECT_EQ(v->popUpMenu()->menuItems()[2]->viewTag(), 3);
    v->settingPopUpMenu(v->popUpMenu(), 1);
    const QString listed = v->resolutionButton()->title();
    EXPECT_EQ(listed, sizes[1]);
    // Switching to Custom fills both fields from the size chosen last: the part before the x goes
    // to the width, the part after it to the height. The user starts from a usable size instead of
    // empty fields.
    v->settingPopUpMenu(v->popUpMenu(), long(sizes.indexOf(custom())));
    EXPECT_EQ(v->resolutionWCustomLabel()->stringValue(), listed.section('x', 0, 0));
    EXPECT_EQ(v->resolutionHCustomLabel()->stringValue(), listed.section('x', -1));
    v->settingPopUpMenu(v->popUpMenu(), 0);
    EXPECT_FALSE(v->resolutionWCustomLabel()->isVisible());
    EXPECT_EQ(v->resolutionWCustomLabel()->stringValue(), listed.section('x', 0, 0)) << "the fields keep their text";
    v->settingPopUpMenu(v->popUpMenu(), 99);
    EXPECT_EQ(v->resolutionButton()->title(), sizes[0]) << "an index outside the list is ignored";

    const QStringList rates = ZVExportFormat::defaultBitRateArray("mp4");
    // A quality click replaces a listed bit rate with that preset's rate. Once Custom is chosen,
    // the click still moves the quality index, to 2 here, but leaves the custom title and its
    // field alone.
    QTest::mouseClick(sheet->qualityView()->qualityView()->hightButton(), Qt::LeftButton);
    EXPECT_EQ(v->bitRateButton()->title(), rates[0]);
    pickCustom(v->bitRateButton());
    QTest::mouseClick(sheet->qualityView()->qualityView()->commonButton(), Qt::LeftButton);
    EXPECT_EQ(v->bitRateButton()->title(), custom());
    EXPECT_TRUE(v->bitRateCustomLabel()->isVisible());
    EXPECT_EQ(sheet->qualityIndex(), 2);
    v->encoderButton()->selectItemAtIndex(0);
    EXPECT_TRUE(v->bitRateCustomLabel()->isVisible()) << "an encoder pick leaves the field alone";
}

TEST_F(ExportSheet, UpperLimitsApplyOnAClickElsewhere) {
    ZVSettingVideoView* v = open(ZVExportFormatMP4)->videoView();
    pickCustom(v->fpsButton());
    pickCustom(v->bitRateButton());
    v->settingPopUpMenu(v->popUpMenu(), long(v->popUpMenu()->titleArray().indexOf(custom())));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
    // Limits applied when a field loses the edit: 75 fps becomes 60, 0 becomes 1, a width of 2000
    // becomes 1920 and a bit rate of 120000 becomes 99999. A height of 100 stays as typed, so
    // leaving the field does not force a minimum height of 240.
    struct Case {
        ZVLabel* field;
        const char *typed, *kept;
    };
    const Case cases[] = {{v->fpsCustomLabel(), "75", "60"},           {v->fpsCustomLabel(), "60", "60"},
                          {v->fpsCustomLabel(), "0", "1"},             {v->resolutionWCustomLabel(), "2000", "1920"},
                          {v->resolutionHCustomLabel(), "100", "100"}, {v->bitRateCustomLabel(), "120000", "99999"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        QTest::mouseClick(c.field, Qt::LeftButton);
        ASSERT_TRUE(c.field->isEditing());
        c.field->fieldEditor()->selectAll();
        QTest::keyClicks(c.field->fieldEditor(), c.typed);
        QTest::mouseClick(v->encoderButton(), Qt::LeftButton, {}, QPoint(-50, 5)); // on the section, off the field
        EXPECT_FALSE(c.field->isEditing());
        EXPECT_EQ(c.field->stringValue(), c.kept);
    }
    // A click on Done right after typing applies the limit before Done reads the field.
    QTest::mouseClick(v->fpsCustomLabel(), Qt::LeftButton);
    v->fpsCustomLabel()->fieldEditor()->selectAll();
    QTest::keyClicks(v->fpsCustomLabel()->fieldEditor(), "90");
    QTest::mouseClick(sheet->doneButton(), Qt::LeftButton);
    EXPECT_EQ(model().r(), "60");
}

// The whole road: a timeline exported through the dialog's Export button, read back.
TEST_F(ExportDialog, ALanguageChangeKeepsTheChosenParametersAndAudioTitles) {
    // A language change rebuilds the option lists, because their Custom entry is translated, but
    // must not reset the values already chosen. The rate is written after the dialog opens, as
    // opening loads the defaults, and before the sheet is made, so that the sheet starts from it.
    ZVExportViewController* dialog = open({{0, {clip(MaterialTypeVideo, 0, 0, 10, true)}}});
    model().setB("1234");
    std::unique_ptr<ZVSettingWindowController> sheet(dialog->contentView()->makeSettingSheet());
    ZVSettingViewController* s = sheet->contentViewController();
    s->videoView()->fpsButton()->selectItemAtIndex(1);
    s->audioView()->bitRateButton()->selectItemAtIndex(0);
    const QString pickedAudioRate = s->audioView()->bitRateButton()->title();
    ZVLanguageManager::sharedManager().switchLanguageAndNotify(ZVLanguageTypeChinese);
    EXPECT_EQ(model().b(), "1234") << "the dialog keeps the user's parameter set";
    EXPECT_TRUE(ZVExportParameterData::shareParameterData().b().contains(localizedString("Custom")));
    EXPECT_EQ(s->videoView()->fpsButton()->title(), model().r()) << "an unconfirmed video pick is replaced";
    EXPECT_EQ(s->audioView()->bitRateButton()->title(), pickedAudioRate) << "audio titles stay";
    EXPECT_EQ(dialog->contentView()->fileSizeLabel()->stringValue(),
              ZVExportContentView::fileSizeText(dialog->contentView()->fileSize()));
    EXPECT_TRUE(dialog->contentView()->fileSizeLabel()->stringValue().endsWith("（预计）"));
    dialog->grab().save(zvtest::screenshotPath(QStringLiteral("export_dialog_zh.png")));
    // Puts the process-wide language back and lets the views still open here follow the change.
    ZVLanguageManager::sharedManager().switchLanguageAndNotify(ZVLanguageTypeEnglish);
}

TEST_F(ExportDialog, ExportFromTheDialogWritesThePlayableFile) {
    const zvtest::ExportMedia& media = zvtest::ExportMedia::shared();
    // The clip helpers do not check whether the media could be generated, so this stops the test
    // before an export of missing files.
    ASSERT_TRUE(media.ok);
    auto red = clip(MaterialTypeVideo, 0, 0, 2, true);
    auto pip = zvtest::exportClip(MaterialTypePIPPhoto, media.picture, 0, 0, 2);
    // Places the picture in the lower right part of the frame. The pixels read at the end depend
    // on it: (40, 40) lies outside this area and (280, 200) inside, in a frame of 320 x 240.
    pip->media()->setShowRect(makeSlideRect(0.5f, 0.5f, 1, 1));
    ZVExportViewController* dialog = open({{0, {red}}, {1, {pip}}});
    // Small output through the advanced sheet, as a user would set it.
    std::unique_ptr<ZVSettingWindowController> sheetWindow(dialog->contentView()->makeSettingSheet());
    ZVSettingVideoView* v = sheetWindow->contentViewController()->videoView();
    v->settingPopUpMenu(v->popUpMenu(), long(v->popUpMenu()->titleArray().indexOf(localizedString("Custom"))));
    v->resolutionWCustomLabel()->setStringValue("320");
    v->resolutionHCustomLabel()->setStringValue("240");
    v->fpsButton()->selectItemAtIndex(int(v->fpsButton()->items().indexOf("Custom")));
    v->fpsCustomLabel()->setStringValue("10");
    QTest::mouseClick(sheetWindow->contentViewController()->doneButton(), Qt::LeftButton);
    EXPECT_EQ(dialog->contentView()->videoSizeLabel()->stringValue(), "320 x 240");

    // Export: the progress window runs modally over the dialog; this timer acts inside its loop.
    QStringList played;
    ZVExportSuccessController::State end = ZVExportSuccessController::State::Initial;
    // The click on Export blocks until the progress window closes, so whatever should happen
    // meanwhile has to be scheduled beforehand. The window does not exist yet at this point, which
    // is why the timer looks for it among the top-level widgets.
    QTimer user;
    user.setInterval(20);
    QObject::connect(&user, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* progress = dynamic_cast<ZVExportSuccessWindowController*>(w);
            if (!progress || !progress->isVisible()) {
                continue;
            }
            ZVExportSuccessView* view = progress->contentViewController();
            // While the export runs the tick does nothing and the next one looks again 20 ms
            // later. Once it has ended, the timer stops before Play is clicked, so the click
            // happens once.
            if (view->run()->state() == ZVExportSuccessController::State::Running) {
                return;
            }
            user.stop();
            end = view->run()->state();
            // Records the path in place of opening the file, so no player starts during the test.
            // Returning true reports the opening as successful.
            view->setOpenFileAction([&](const QString& p) {
                played << p;
                return true;
            });
            QTest::mouseClick(view->playButton(), Qt::LeftButton);
        }
    });
    user.start();
    QTimer guard; // an export that never ends closes its window, so the test fails instead of hanging
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            w->close();
        }
    });
    guard.start(60000);
    QTest::mouseClick(dialog->exportButton(), Qt::LeftButton); // returns when the progress window closes
    // The state is still Initial if the timer never saw the export end, so a run cut short by the
    // guard fails here before its file is read.
    ASSERT_EQ(end, ZVExportSuccessController::State::Finished);
    const QString out = q(dir.file("MyVideo_1.mp4"));
    EXPECT_EQ(played, QStringList{out}) << "Play opens the file itself";
    EXPECT_EQ(dialog->contentView()->nameField()->stringValue(), "MyVideo_2") << "the next free name after closing";

    const zvtest::FileInfo fi = zvtest::readFileInfo(out.toStdString());
    ASSERT_TRUE(fi.ok);
    EXPECT_EQ(fi.vcodec, "h264");
    EXPECT_EQ(fi.acodec, "aac");
    EXPECT_EQ(fi.width, 320);
    EXPECT_EQ(fi.height, 240);
    EXPECT_NEAR(fi.videoDuration, 2.0, 0.15);
    zvtest::Rgb frame;
    ASSERT_TRUE(zvtest::frameAt(out.toStdString(), 1.0, frame));
    // Channel 0 is red and channel 2 blue. The test asks for more than 200 instead of 255 because
    // lossy coding and colour conversion shift pure colours a little.
    EXPECT_GT(frame.at(40, 40)[0], 200) << "the main clip's red";
    EXPECT_GT(frame.at(280, 200)[2], 200) << "the picture-in-picture's blue";
}

} // namespace
