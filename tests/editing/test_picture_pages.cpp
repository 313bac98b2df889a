// The colour, beauty, picture-in-picture, blend and mask pages driven through their controls with a
// real timeline, preview and engine: fields clamp to their rows, changes reach the engine and the
// preview picture, Cancel writes back exactly what changed, Reset clears every row, OK is one undo step.
#include "editing_test_support.h"
#include "support/hang_bound.h"

#include "data/ZVLanguageManager.h"
#include "editing/GreenScreenKeyerView.h"
#include "editing/SetUpMainVideoView.h"
#include "editing/ZVEditBlendView.h"
#include "editing/ZVEditEnum.h"
#include "editing/ZVEditSegmentView.h"
#include "editing/ZVEditValueRowsPage.h"
#include "engine/include/rdve_diag.h"
#include "kit/ZVButton.h"
#include "kit/ZVLabel.h"
#include "preview/ZVEnginePreviewView.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFontInfo>

using namespace edtest;

namespace {

// The colour setters among them, with their values.
QStringList colourCalls(const QStringList& trace) {
    // Static so the list is built once; the names are matched whole, and other engine calls in the
    // trace are passed over.
    static const QStringList names = {"rdVESetMediaContrast",     "rdVESetMediaSaturation", "rdVESetMediaBright",
                                      "rdVESetMediaWhiteBalance", "rdVESetMediaSharp",      "rdVESetMediaVignette"};
    QStringList out;
    for (const QString& l : trace) {
        // A trace line is split at its spaces: the first word is the call, the second is dropped
        // and the rest are the values. A line of the form "rdVESetMediaSharp h 0" becomes
        // "rdVESetMediaSharp 0", which can be compared between runs. The order of the calls is
        // kept.
        if (names.contains(l.section(' ', 0, 0))) {
            out << l.section(' ', 0, 0) + ' ' + l.section(' ', 2);
        }
    }
    return out;
}

// Tests here read real preview pictures. The grey clip lies on the main track, and several tests
// lay a red one over it, so a change to the upper clip shows as a move between red and grey. The
// engine's shared video is cleared before each window is built.
class PicturePages : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static zvtest::TempDir folder;
        dir = &folder;
        zvtest::VideoSpec grey;
        // The grey has a red value of 0x80 = 128 and the red clip below one of 0xE0 = 224. The
        // limit of 180 used in the tests lies between them and tells which clip is on top.
        grey.color = "0x807060";
        grey.seconds = 4;
        ASSERT_TRUE(zvtest::makeColorVideo(dir->file("grey.mp4"), grey));
        zvtest::VideoSpec red;
        red.color = "0xE02020";
        red.seconds = 4;
        ASSERT_TRUE(zvtest::makeColorVideo(dir->file("red.mp4"), red));
        ASSERT_TRUE(zvtest::makeColorImage(dir->file("blue.png"), "0x2040E0", 320, 240));
    }
    void SetUp() override {
        // Each test's window gets its own preview: the shared video's view died with the last window.
        VEVirualVideo& vv = VEMediaManager::shareVirualVideo();
        // The shared video outlives a test, so its scenes, its engine object and its display ratio
        // are all cleared before the new window is made; otherwise a test would start with what
        // the last one left.
        vv.removeAllScene();
        vv.virtualVideoDestory();
        vv.setDisplayRatio(0);
        w = std::make_unique<EditorWindow>();
        cell = w->add(probed(dir->file("grey.mp4"), MaterialTypeVideo, 0, 4));
        ASSERT_NE(cell, nullptr);
        media = cell->materialModel()->media();
        // The add above records a step of its own, which must not be counted with the step that OK
        // makes.
        ZVTrackUndoManager::sharedManager().removeAllRecords();
    }
    // Runs after a failed assertion too, so a test may leave the trace on and stop anywhere.
    void TearDown() override {
        rdVEDiagSetTrace(0);
        w.reset();
    }

    // Opens the editor on a cell and shows the page of a tab.
    template <class Page> Page* openTab(ZVTrackMaterialView* c, quint64 tab) {
        // The clip is opened first because its kind decides which tabs exist. A tab's place in the
        // type list is used as its place among the buttons, so both must keep the same order. A
        // tab the clip does not have gives -1, and no button is clicked.
        w->open(c);
        const int index = int(w->editor->editTypeArray().indexOf(tab));
        EXPECT_GE(index, 0);
        if (index >= 0) {
            w->click(w->editor->segmentView()->buttons().at(index));
        }
        // The dynamic cast gives null for a page of another type. The checks are EXPECT because an
        // ASSERT cannot be used in a function that returns a value; callers assert the pointer
        // themselves.
        auto* page = dynamic_cast<Page*>(w->editor->existingPageForTab(tab));
        EXPECT_NE(page, nullptr);
        EXPECT_TRUE(page && page->isVisible());
        return page;
    }

    // Gives the first visible preview below the picture panel, or null when none is shown; the
    // caller handles null.
    ZVEnginePreviewView* preview() const {
        for (ZVEnginePreviewView* v : w->picture->findChildren<ZVEnginePreviewView*>()) {
            if (v->isVisible()) {
                return v;
            }
        }
        return nullptr;
    }
    // The preview's centre (or another point, as fractions) once a frame is shown.
    QColor shown(QPointF at = {0.5, 0.5}) const {
        // With no preview or no frame yet the answer is an invalid colour, which the waiting
        // functions test with isValid() before they compare.
        ZVEnginePreviewView* v = preview();
        if (!v || v->currentFrame().isNull()) {
            return {};
        }
        const QImage f = v->currentFrame();
        // Fractions are scaled to the last pixel, not to the size: in a frame 320 wide, 0.5 gives
        // pixel 159 and 1.0 gives 319, still inside the image.
        return f.pixelColor(int(at.x() * (f.width() - 1)), int(at.y() * (f.height() - 1)));
    }
    // Asks the engine to draw once, then waits until the channels add up to more than 60. The grey
    // clip adds up to 128 + 112 + 96 = 336, well clear of a black frame. Running out of time is
    // reported, but the function still returns what is shown.
    QColor firstFrame(QPointF at = {0.5, 0.5}) {
        rdVEPreviewRefresh(VEMediaManager::shareVirualVideo().hVirualVideo());
        // The first pictures may still be black while the clip's source opens.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const QColor c = shown(at);
                return c.isValid() && c.red() + c.green() + c.blue() > 60;
            },
            zvtest::kHangMs));
        return shown(at);
    }
    // Waits until the shown colour is no longer `before` (by more than a rounding step).
    bool changesFrom(const QColor& before, QPointF at = {0.5, 0.5}) {
        // Only waits and never asks for a redraw, so a pass after an edit also shows that the edit
        // itself refreshed the preview. False means that five seconds went by without a change.
        return QTest::qWaitFor(
            [&] {
                const QColor c = shown(at);
                // Adds the differences of the three channels. A shift of 8 in each makes exactly
                // 24 and does not count yet.
                return c.isValid() && std::abs(c.red() - before.red()) + std::abs(c.green() - before.green()) +
                                              std::abs(c.blue() - before.blue()) >
                                          24;
            },
            5000);
    }
    static zv::json::Json engineMedia(const VEMediaPtr& m) { return EditorWindow::mediaOf(m->hMedia()); }
    // Drags with real mouse events from near the left end. The target is a pixel, for example
    // int(0.95 * 200) = 190 on a slider 201 wide, so the value reached depends on the width and
    // callers should check a range, not an exact number.
    static void dragTo(VideoSlider* s, double fraction) {
        const QPoint start(2, s->height() / 2), end(int(fraction * (s->width() - 1)), s->height() / 2);
        QTest::mousePress(s, Qt::LeftButton, {}, start);
        QTest::mouseMove(s, end);
        QTest::mouseRelease(s, Qt::LeftButton, {}, end);
    }
    static void undo(ZVTrackContent* content) {
        ZVTrackUndoManager::sharedManager().undoWithFinishBlock(
            [&](bool, bool, const ZVTrackUndoModelPtr& r) { content->undoActionWithModel(r); });
    }
    static void redo(ZVTrackContent* content) {
        ZVTrackUndoManager::sharedManager().redoWithFinishBlock(
            [&](bool, bool, const ZVTrackUndoModelPtr& r) { content->redoActionWithModel(r); });
    }

    static zvtest::TempDir* dir;
    std::unique_ptr<EditorWindow> w;
    ZVTrackMaterialView* cell = nullptr;
    VEMediaPtr media;
};
zvtest::TempDir* PicturePages::dir = nullptr;

TEST_F(PicturePages, FieldsKeepToTheirRowsRange) {
    // Empty text and a lone minus count as 0. -40 in a row starting at 0 becomes 0. The last entry
    // is larger than a 32-bit int can hold and must still end at the maximum, not wrap round or
    // turn into 0.
    struct Case {
        const char* text;
        int minimum, maximum, expected;
    } cases[] = {{"250", -100, 100, 100}, {"-250", -100, 100, -100}, {"", -100, 100, 0}, {"-", -100, 100, 0},
                 {"-40", 0, 100, 0},      {"150", 0, 100, 100},      {"37", 0, 100, 37}, {"99999999999", 0, 100, 100}};
    for (const Case& c : cases) {
        EXPECT_EQ(ZVEditValueRowsPage::clampedFieldValue(QString::fromLatin1(c.text), c.minimum, c.maximum), c.expected)
            << c.text;
    }

    auto* colour = openTab<PaletteView>(cell, EditTabItemTypePalette);
    ASSERT_NE(colour, nullptr);
    // One entry has to arrive in five places: the record, the engine, the slider, the field and
    // the reset button. 250 is stored as 100 in each that holds a number.
    w->commit(colour->field(0), QStringLiteral("250"));
    EXPECT_EQ(media->contrast(), 100);
    EXPECT_EQ(engineMedia(media)["colour"].value("contrast", 0), 100);
    EXPECT_EQ(colour->slider(0)->doubleValue(), 100);
    EXPECT_TRUE(colour->resetButton(0)->isVisible());
    // An emptied field is a real entry of 0: the value is written, the text is filled in again and
    // the reset button goes.
    w->commit(colour->field(0), QString());
    EXPECT_EQ(media->contrast(), 0);
    EXPECT_EQ(colour->field(0)->stringValue(), QStringLiteral("0"));
    EXPECT_FALSE(colour->resetButton(0)->isVisible());
    // The vignette cannot go negative: the minus sign is refused as it is typed.
    w->commit(colour->field(5), QStringLiteral("-40"));
    // 40, not 0: since the minus never enters the field, the text committed is "40". The clamping
    // function would have turned "-40" into 0 in this row.
    EXPECT_EQ(media->vignetting(), 40);
    EXPECT_EQ(engineMedia(media)["colour"].value("vignette", 0), 40);

    auto* beauty = openTab<SkinMainView>(cell, EditTabItemTypeSkin);
    ASSERT_NE(beauty, nullptr);
    // This row takes negative values, so -150 stops at -100 where a row starting at 0 would stop
    // at 0.
    w->commit(beauty->field(3), QStringLiteral("-150"));
    EXPECT_EQ(media->beautyThinFaceIntensity(), -100);
    EXPECT_EQ(engineMedia(media)["beauty"].value("thinFace", 0), -100);
    w->commit(beauty->field(0), QStringLiteral("150"));
    EXPECT_EQ(media->beautyBlurIntensity(), 100);
    EXPECT_EQ(engineMedia(media)["beauty"].value("blur", 0), 100);
}

TEST_F(PicturePages, ColourSliderReachesThePreviewOkIsOneUndoStepCancelWritesBackOnlyWhatChanged) {
    // Taken before the page opens; it is the picture that undo has to bring back.
    const QColor before = firstFrame();
    auto* colour = openTab<PaletteView>(cell, EditTabItemTypePalette);
    ASSERT_NE(colour, nullptr);
    dragTo(colour->slider(2), 0.95); // brightness up
    EXPECT_GT(media->brightness(), 50);
    EXPECT_TRUE(colour->resetButton(2)->isVisible());
    EXPECT_EQ(colour->field(2)->stringValue(), QString::number(media->brightness()));
    // The preview draws on its own time, so the test waits for a change before it compares
    // brightness.
    ASSERT_TRUE(changesFrom(before));
    EXPECT_GT(shown().red(), before.red());

    // OK: one undo step; undo brings the record, the engine and the picture back.
    w->click(w->editor->doneButton());
    ASSERT_EQ(ZVTrackUndoManager::sharedManager().undoArray().size(), 1);
    // The wait after undo is measured from this picture, not from the first one, which undo is
    // meant to match again.
    const QColor brighter = shown();
    undo(w->timeline->contentView());
    EXPECT_EQ(media->brightness(), 0);
    EXPECT_EQ(engineMedia(media)["colour"].value("bright", -1), 0);
    // A paused preview may keep the old frame, and changesFrom() does not ask for a new one.
    rdVEPreviewRefresh(VEMediaManager::shareVirualVideo().hVirualVideo());
    ASSERT_TRUE(changesFrom(brighter));
    EXPECT_NEAR(shown().red(), before.red(), 8);
    redo(w->timeline->contentView());
    EXPECT_GT(media->brightness(), 50);

    // Cancel after two changes calls exactly those two setters; Reset calls all six with 0.
    media->setSharpen(0);
    colour = openTab<PaletteView>(cell, EditTabItemTypePalette);
    EXPECT_TRUE(colour->resetButton(2)->isVisible()) << "a clip opened with a value shows its reset button";
    EXPECT_FALSE(colour->resetButton(0)->isVisible());
    // Rows 0 and 4 are contrast and sharpness. The trace starts only after both edits, so the
    // setters they called are not taken for Cancel's.
    w->commit(colour->field(0), QStringLiteral("30"));
    w->commit(colour->field(4), QStringLiteral("-20"));
    rdVEDiagSetTrace(1);
    takeTrace();
    w->click(w->editor->cancelButton());
    const QStringList cancelled = colourCalls(takeTrace());
    // Brightness was already set when the page opened and was not touched since. Its setter must
    // stay out of the list, and its value must survive the Cancel.
    EXPECT_EQ(cancelled, (QStringList{"rdVESetMediaContrast 0", "rdVESetMediaSharp 0"}));
    EXPECT_EQ(media->contrast(), 0);
    EXPECT_GT(media->brightness(), 50);

    openTab<PaletteView>(cell, EditTabItemTypePalette);
    // Drops the calls that opening the page made, leaving only those of Reset.
    takeTrace();
    w->click(w->editor->resetButton());
    // The comparison is exact: each setter once, in row order, including rows already at 0.
    EXPECT_EQ(colourCalls(takeTrace()),
              (QStringList{"rdVESetMediaContrast 0", "rdVESetMediaSaturation 0", "rdVESetMediaBright 0",
                           "rdVESetMediaWhiteBalance 0", "rdVESetMediaSharp 0", "rdVESetMediaVignette 0"}));
    EXPECT_EQ(media->brightness(), 0);
    w->click(w->editor->cancelButton());
}

TEST_F(PicturePages, PictureInPictureTransparencyZoomAndRowsByKind) {
    ZVTrackMaterialView* pip = w->add(probed(dir->file("red.mp4"), MaterialTypePIPVideo, 0, 4), 0);
    ASSERT_NE(pip, nullptr);
    const VEMediaPtr m = pip->materialModel()->media();
    firstFrame();
    // The second clip needs time to open, and until then the grey one may be on screen; the
    // reference colour is read only after red has arrived.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown().red() > 180; }, zvtest::kHangMs))
        << "the red clip lies over the grey one";
    const QColor before = shown();

    // Kept as a copy, because the zoom further down changes the clip's box and Cancel must return
    // it here.
    const SLIDE_RECT placed = m->showRect();
    auto* page = openTab<SetUpVideoView>(pip, EditTabItemTypePipVideo);
    ASSERT_NE(page, nullptr);
    // This kind of clip shares the page class with the main track but has no reverse or background
    // controls.
    EXPECT_TRUE(page->alphaVideoSlider()->isVisible());
    EXPECT_TRUE(page->speedSlider()->isVisible());
    EXPECT_FALSE(page->reverseBtn()->isVisible());
    EXPECT_FALSE(page->cunseBgColorBtn()->isVisible());

    // The field shows transparency while the record and the engine hold opacity, 1 - t / 100. 150
    // stops at 100 and gives opacity 0, an empty field gives 1, and 40 gives 0.6.
    w->commit(page->alphaTextField(), QStringLiteral("150"));
    EXPECT_FLOAT_EQ(m->alpha(), 0.0f);
    EXPECT_DOUBLE_EQ(engineMedia(m).value("opacity", -1.0), 0.0);
    EXPECT_EQ(page->alphaTextField()->stringValue(), QStringLiteral("100"));
    ASSERT_TRUE(changesFrom(before)) << "a fully transparent clip shows the one under it";
    w->commit(page->alphaTextField(), QString());
    EXPECT_FLOAT_EQ(m->alpha(), 1.0f);
    EXPECT_FALSE(page->alphaRefreshButton()->isVisible());
    w->commit(page->alphaTextField(), QStringLiteral("40"));
    EXPECT_NEAR(m->alpha(), 0.6f, 1e-6);

    // The zoom slider keeps its fractions; Reset zooms back to 50 per cent.
    page->zoomSlider()->setDoubleValue(37.5);
    // The test sets the slider in code and then calls the page's handler itself. 37.5 / 100 =
    // 0.375 must arrive whole, with no rounding to 37 or 38.
    page->slider(page->zoomSlider());
    EXPECT_FLOAT_EQ(m->scale(), 0.375f);
    EXPECT_EQ(page->scaleTextField()->stringValue(), QStringLiteral("37.5"));

    // Cancel puts the opacity back in the record and the engine, and leaves the clip where it was.
    w->click(w->editor->cancelButton());
    EXPECT_NEAR(m->showRect().left, placed.left, 1e-3);
    EXPECT_NEAR(m->showRect().top, placed.top, 1e-3);
    // The first number of the engine's box is its left edge; record and engine are both checked
    // because Cancel has to write to both.
    EXPECT_NEAR(engineMedia(m)["showRect"][0].get<double>(), placed.left, 1e-3);
    EXPECT_FLOAT_EQ(m->alpha(), 1.0f);
    EXPECT_DOUBLE_EQ(engineMedia(m).value("opacity", -1.0), 1.0);

    // An opacity of 0.333 shows as 66 per cent transparency and is not rewritten by opening.
    m->setAlpha(0.333f);
    page = openTab<SetUpVideoView>(pip, EditTabItemTypePipVideo);
    // (1 - 0.333) * 100 = 66.7 is cut to 66, not rounded. If opening wrote the shown number back,
    // the opacity would become 0.34 and the next check would fail.
    EXPECT_EQ(page->alphaTextField()->stringValue(), QStringLiteral("66"));
    EXPECT_FLOAT_EQ(m->alpha(), 0.333f);
    EXPECT_TRUE(page->alphaRefreshButton()->isVisible());
    w->click(w->editor->resetButton());
    EXPECT_FLOAT_EQ(m->alpha(), 1.0f);
    // Half size is the default zoom of an overlaid clip, unlike the 1.0 of a clip on the main
    // track.
    EXPECT_FLOAT_EQ(m->scale(), 0.5f);
    w->click(w->editor->cancelButton());

    // A picture has no speed row; a sticker no transparency row, and its Reset leaves the opacity.
    page->configData(EditTabItemTypePipPhoto, MaterialTypePIPPhoto);
    // Cancel may have taken the page off the screen, and then isVisible() is false for each
    // control. isHidden() asks only whether the row itself was hidden.
    EXPECT_TRUE(page->speedSlider()->isHidden());
    EXPECT_FALSE(page->alphaVideoSlider()->isHidden());
    page->configData(EditTabItemTypePipSticker, MaterialTypePIPSticker);
    EXPECT_FALSE(page->speedSlider()->isHidden());
    EXPECT_TRUE(page->alphaVideoSlider()->isHidden());
    m->setAlpha(0.5f);
    // With no transparency row on the page, Reset must not touch a value the user cannot see
    // there.
    page->resetParameters();
    EXPECT_FLOAT_EQ(m->alpha(), 0.5f);
}

TEST_F(PicturePages, BlendAndMaskGridsMarkByValueAndCancelPutsNoneBack) {
    ZVTrackMaterialView* pip = w->add(probed(dir->file("red.mp4"), MaterialTypePIPVideo, 0, 4), 0);
    ASSERT_NE(pip, nullptr);
    const VEMediaPtr m = pip->materialModel()->media();
    // -1 in the record means that no mode was ever chosen; 0 is not the same thing here.
    ASSERT_EQ(m->mediaBlend(), -1);
    // A point inside the clip's box near its corner: a round mask hides it.
    const SLIDE_RECT r = m->showRect();
    // Six per cent in from the top left of the clip's box: with edges at 0.2 and 0.8 the point
    // lies at 0.2 + 0.06 * 0.6 = 0.236 of the picture.
    const QPointF inCorner(r.left + 0.06 * (r.right - r.left), r.top + 0.06 * (r.bottom - r.top));
    firstFrame();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown().red() > 180 && shown(inCorner).red() > 180; }, zvtest::kHangMs));
    const QColor before = shown();
    const QColor corner = shown(inCorner);

    auto* blend = openTab<ZVEditBlendView>(pip, EditTabItemTypeBlend);
    ASSERT_NE(blend, nullptr);
    // Asserted because entries 1 and 12 are used below without another check.
    ASSERT_EQ(blend->count(), 14);
    EXPECT_EQ(blend->item(1)->title(), QStringLiteral("Multiply"));
    EXPECT_EQ(blend->selectedIndex(), -1) << "a clip that never had a mode marks nothing";
    QTest::mouseClick(blend->item(1), Qt::LeftButton, {}, blend->item(1)->rect().center());
    EXPECT_EQ(blend->selectedIndex(), 1);
    EXPECT_EQ(m->mediaBlend(), 1);
    EXPECT_EQ(engineMedia(m).value("blendMode", -1), 1);
    // Multiplying brings the red value from 224 to about 224 * 128 / 255 = 112, far more than the
    // wait needs.
    ASSERT_TRUE(changesFrom(before)) << "red multiplied over grey is darker";
    w->click(w->editor->cancelButton());
    // The record returns to -1 while the engine is given 0, its own value for no blending.
    EXPECT_EQ(m->mediaBlend(), -1);
    EXPECT_EQ(engineMedia(m).value("blendMode", -1), 0);

    // Opening a clip with a mode marks the entry of that mode; Reset writes entry 0's mode.
    m->setMediaBlend(12);
    blend = openTab<ZVEditBlendView>(pip, EditTabItemTypeBlend);
    EXPECT_EQ(blend->selectedIndex(), 12);
    EXPECT_EQ(blend->dataSourceArray()[12].type, 12);
    w->click(w->editor->resetButton());
    EXPECT_EQ(m->mediaBlend(), blend->dataSourceArray()[0].type);
    // Reset chooses entry 0, which is not the same as choosing nothing. It is still an edit within
    // this opening, so the Cancel that follows brings back 12.
    EXPECT_EQ(blend->selectedIndex(), 0);
    w->click(w->editor->cancelButton());
    EXPECT_EQ(m->mediaBlend(), 12);

    // Mask: a circle hides the corners; Cancel to a clip without a mask takes it off the engine.
    m->setMediaBlend(-1);
    // Record and engine are set back one by one, so that the mask pictures below are not changed
    // by a blend mode.
    rdVESetMediaBlendMode(m->hMedia(), 0);
    auto* mask = openTab<ZVEditMaskImageView>(pip, EditTabItemTypeMask);
    ASSERT_NE(mask, nullptr);
    ASSERT_GE(mask->count(), 2);
    // Unlike the blend grid, this one has an entry for none, so a clip without a mask marks entry
    // 0 and not -1.
    EXPECT_EQ(mask->selectedIndex(), 0) << "no mask marks the entry without one";
    QTest::mouseClick(mask->item(1), Qt::LeftButton, {}, mask->item(1)->rect().center());
    EXPECT_EQ(m->mediaMask(), mask->dataSourceArray()[1].maskImageString);
    const std::string path = engineMedia(m).value("maskImg", std::string());
    // The record keeps the entry's own string, while the engine needs the path of a file that
    // exists.
    EXPECT_TRUE(QFileInfo(QString::fromStdString(path)).isFile()) << path;
    ASSERT_TRUE(changesFrom(corner, inCorner)) << "the corner shows the grey clip under the circle";
    w->click(w->editor->cancelButton());
    EXPECT_TRUE(m->mediaMask().isEmpty());
    EXPECT_EQ(engineMedia(m).value("maskImg", std::string("x")), "");

    // The lists follow the interface language.
    ZVLanguageManager::sharedManager().setCurrentLanguageType(1);
    zv::NotificationCenter::defaultCenter().postNotification(N::ChangeLanguageNotification);
    // The pages stay built while the language changes; each rereads its titles on the
    // notification, and the number of entries must not change.
    EXPECT_NE(blend->item(1)->title(), QStringLiteral("Multiply"));
    EXPECT_EQ(blend->count(), 14);
    // The language belongs to a shared manager and outlives this window, so it is set back and
    // announced again for the tests that follow.
    ZVLanguageManager::sharedManager().setCurrentLanguageType(0);
    zv::NotificationCenter::defaultCenter().postNotification(N::ChangeLanguageNotification);
}

// No clip kind shows the chroma-key page: it is driven here as the editor would drive it.
TEST_F(PicturePages, ChromaKeyTurnsOnWithAColourAndCancelOrResetTurnsItOff) {
    ZVTrackMaterialView* pip = w->add(probed(dir->file("red.mp4"), MaterialTypePIPVideo, 0, 4), 0);
    ASSERT_NE(pip, nullptr);
    const VEMediaPtr m = pip->materialModel()->media();
    firstFrame();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown().red() > 180; }, zvtest::kHangMs));
    const QColor before = shown();

    GreenScreenKeyerView page;
    page.resize(500, 300);
    static_cast<QWidget&>(page).show(); // the page's own show() fills a row
    // Does the editor's part: it makes a copy of the clip to go back to and gives it the clip's
    // own engine handle, so both records address the one medium. The copy is returned because
    // cancelParameters() needs it.
    auto open = [&] {
        const VEMediaPtr origin = m->copyKeepingSound();
        origin->setHMedia(m->hMedia());
        page.setMedia(m, origin);
        return origin;
    };
    VEMediaPtr origin = open();
    EXPECT_FALSE(page.keyingEnabled());
    EXPECT_FALSE(page.field(0)->isEditable()) << "no colour, no edge to set";
    // Reads the engine afresh at each call, so it can be used after every step.
    auto key = [&] { return engineMedia(m)["chromaKey"]; };
    rdVEDiagSetTrace(1);
    takeTrace();
    page.didTextChangeColor(QColor::fromRgbF(0, 1, 0, 1));
    const QStringList sent = takeTrace().filter(QStringLiteral("rdVESetMediaChromaKey"));
    // Choosing a colour must reach the engine as one call that carries everything, not as one call
    // per value.
    ASSERT_EQ(sent.size(), 1);
    // The tail of the call is the switch, then red, green and blue as 0 to 255, then both
    // thresholds and the edge. These last three are read from the record, so the engine must
    // receive what the record holds.
    EXPECT_TRUE(sent[0].endsWith(
        QStringLiteral(" 1 0 255 0 %1 %2 %3").arg(m->nAlphaLower()).arg(m->nAlphaUpper()).arg(m->nEdgeSize())))
        << sent[0].toStdString();
    EXPECT_TRUE(page.keyingEnabled());
    EXPECT_TRUE(page.field(0)->isEditable());

    // The clip's own red keyed out shows the grey clip under it.
    page.didTextChangeColor(QColor(0xE0, 0x20, 0x20));
    // Once the clip's own colour is keyed, the red value on screen falls from about 224 to the
    // grey clip's 128, below the limit of 180.
    EXPECT_EQ(key().value("r", -1), 0xE0);
    ASSERT_TRUE(changesFrom(before)) << "the keyed colour still shows";
    EXPECT_LT(shown().red(), 180);

    // Row 1 is the lower threshold. 150 stops at 100, and its reset button returns to 50, not to
    // 0.
    w->commit(page.field(1), QStringLiteral("150"));
    EXPECT_EQ(m->nAlphaLower(), 100);
    EXPECT_EQ(key().value("alphaLower", -1), 100);
    EXPECT_TRUE(page.resetButton(1)->isVisible());
    w->click(page.resetButton(1));
    EXPECT_EQ(m->nAlphaLower(), 50);
    EXPECT_FALSE(page.resetButton(1)->isVisible());

    // Cancel back to a clip without a key turns keying off in the engine.
    page.cancelParameters(pip->materialModel(), origin, nullptr);
    EXPECT_EQ(m->nEnable(), 0);
    EXPECT_EQ(key().value("enable", -1), 0);

    // A record with a zero edge and threshold shows them, each with its way back to 50.
    m->setNEdgeSize(0);
    m->setNAlphaLower(0);
    // Opened again so that the page reads the zeros from the record. 0 is a valid setting and must
    // not be taken for one that was never made.
    origin = open();
    EXPECT_EQ(page.field(0)->stringValue(), QStringLiteral("0"));
    EXPECT_EQ(page.field(1)->stringValue(), QStringLiteral("0"));
    EXPECT_TRUE(page.resetButton(0)->isVisible());
    EXPECT_TRUE(page.resetButton(1)->isVisible());

    // Keying is turned on first, so that Reset has a key to remove.
    page.didTextChangeColor(QColor(0, 200, 0));
    page.resetParameters();
    const zv::json::Json k = key();
    // The seven values are compared as one list, so a failure prints them together. The fallback
    // of -1 makes a missing key fail even where 0 is expected.
    EXPECT_EQ(std::vector<int>({k.value("enable", -1), k.value("r", -1), k.value("g", -1), k.value("b", -1),
                                k.value("alphaLower", -1), k.value("alphaUpper", -1), k.value("edgeSize", -1)}),
              std::vector<int>({0, 0, 0, 0, 50, 0, 50}));
    EXPECT_FALSE(page.keyingEnabled());
    EXPECT_FALSE(page.resetButton(0)->isVisible());
}

// Opens seven tabs in each language and saves a picture of the editor for each in the temporary
// folder. The pictures are not compared with stored ones; the check made on each is the background
// colour near the page's lower right corner.
TEST_F(PicturePages, ScreenshotsInEnglishAndChinese) {
    ZVTrackMaterialView* pip = w->add(probed(dir->file("red.mp4"), MaterialTypePIPVideo, 0, 4), 0);
    ASSERT_NE(pip, nullptr);
    const QString out = QDir::temp().filePath(QStringLiteral("zv-editor-shots"));
    QDir().mkpath(out);
    for (int language : {0, 1}) {
        ZVLanguageManager::sharedManager().setCurrentLanguageType(language);
        zv::NotificationCenter::defaultCenter().postNotification(N::ChangeLanguageNotification);
        for (quint64 tab :
             {EditTabItemTypePipVideo, EditTabItemTypePalette, EditTabItemTypeSkin, EditTabItemTypeBlend,
              EditTabItemTypeMask, EditTabItemTypeDynamicEffect, EditTabItemTypeAudio}) {
            // The base class is enough here, since the tabs have pages of different types and only
            // common widget functions are used.
            ZVEditPage* page = openTab<ZVEditPage>(pip, tab);
            ASSERT_NE(page, nullptr);
            // Lets pending layout and paint events run before the picture is taken.
            QCoreApplication::processEvents();
            const QImage shot = w->editor->grab().toImage();
            // The page draws on the editor's dark grey, never on a light default.
            EXPECT_LT(shot.pixelColor(page->mapTo(w->editor, QPoint(page->width() - 3, page->height() - 3))).red(), 60);
            shot.save(
                out +
                QStringLiteral("/%1-%2.png").arg(ZVEditEnum::identifierFromTabItemType(tab), language ? "zh" : "en"));
            // Each tab is opened from a clip without edits, so one picture does not depend on the
            // one before.
            w->click(w->editor->cancelButton());
        }
    }
    ZVLanguageManager::sharedManager().setCurrentLanguageType(0);
    zv::NotificationCenter::defaultCenter().postNotification(N::ChangeLanguageNotification);
}

// Measures the titles with the fonts the widgets really use, so a longer translation, a larger
// font or a narrower editor that would cut a title off fails here.
TEST_F(PicturePages, TabAndRowTitlesAreWholeInBothLanguages) {
    // A picture-in-picture clip has the most tabs (seven); the editor is the library's width.
    ZVTrackMaterialView* pip = w->add(probed(dir->file("red.mp4"), MaterialTypePIPVideo, 0, 4), 0);
    ASSERT_NE(pip, nullptr);
    for (int language : {0, 1}) {
        ZVLanguageManager::sharedManager().setCurrentLanguageType(language);
        zv::NotificationCenter::defaultCenter().postNotification(N::ChangeLanguageNotification);
        // Opened after the language change, so the widths are measured on titles in the new
        // language.
        w->open(pip);
        const QList<ZVButton*>& tabs = w->editor->segmentView()->buttons();
        ASSERT_EQ(tabs.size(), 7);
        for (ZVButton* tab : tabs) {
            EXPECT_LE(QFontMetrics(tab->font()).horizontalAdvance(tab->title()), tab->width())
                << language << " " << tab->title().toStdString();
            EXPECT_GE(tab->font().pixelSize(), ZVEditSegmentView::kMinTitlePointSize); // points are logical pixels
            // the interface's own face, as everywhere else (a font of no family came out serif)
            EXPECT_EQ(QFontInfo(tab->font()).family().toStdString(),
                      QFontInfo(QApplication::font()).family().toStdString());
        }
        for (quint64 tab : {EditTabItemTypePalette, EditTabItemTypeSkin}) {
            auto* page = openTab<ZVEditValueRowsPage>(pip, tab);
            ASSERT_NE(page, nullptr);
            for (int row = 0; row < page->rowCount(); ++row) {
                const ZVLabel* title = page->title(row);
                EXPECT_LE(QFontMetrics(title->font()).horizontalAdvance(title->stringValue()), title->width())
                    << language << " " << title->stringValue().toStdString();
                // right() in Qt is the last column inside the rectangle: a title at 10 with width
                // 80 ends at 89, and a slider starting at 90 passes. Both positions are taken from
                // the same parent.
                EXPECT_LT(title->geometry().right(), page->slider(row)->geometry().left());
                EXPECT_EQ(QFontInfo(title->font()).family().toStdString(),
                          QFontInfo(QApplication::font()).family().toStdString());
            }
        }
        w->click(w->editor->cancelButton());
    }
    // Shared state again: later tests expect language 0, as in "Multiply" above.
    ZVLanguageManager::sharedManager().setCurrentLanguageType(0);
    zv::NotificationCenter::defaultCenter().postNotification(N::ChangeLanguageNotification);
}

} // namespace
