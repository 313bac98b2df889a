// The sound page in clip mode (a video's own sound) and music mode (an audio item): fields clamp,
// values reach the engine with the project's volume, noise reduction snaps to its stops, Cancel
// writes back what changed, and a closed editor no longer touches its last item.
#include "editing_test_support.h"

#include "editing/AudioSetUpView.h"
#include "editing/ZVEditEnum.h"
#include "engine/include/rdve_diag.h"
#include "kit/ZVButton.h"

#include <QCheckBox>
#include <QComboBox>

using namespace edtest;

namespace {

// Drives the sound page through a whole editor window: values go in by simulated clicks and
// typing, and the results are read back from the page, from the clip's or item's record and, in
// clip mode, from the engine's JSON. The media files are generated once for the suite, while every
// test gets a new window with one video clip already added. Project volume and the diagnostic
// trace outlive a window, so both are put back after each test, before the window goes.
class AudioPage : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Static storage keeps the folder until the process ends, so the plain pointer in dir
        // stays valid for all tests and needs no delete.
        static zvtest::TempDir folder;
        dir = &folder;
        zvtest::VideoSpec spec;
        spec.seconds = 3;
        spec.toneHz = 330;
        ASSERT_TRUE(zvtest::makeColorVideo(dir->file("tone.mp4"), spec));
        ASSERT_TRUE(zvtest::makeTone(dir->file("music.wav"), 440, 3));
    }
    void SetUp() override {
        w = std::make_unique<EditorWindow>();
        cell = w->add(probed(dir->file("tone.mp4"), MaterialTypeVideo, 0, 3));
        // A fatal failure in SetUp skips the test body, so the tests can use cell and media
        // without checking them again.
        ASSERT_NE(cell, nullptr);
        media = cell->materialModel()->media();
    }
    void TearDown() override {
        rdVEDiagSetTrace(0);
        VEMediaManager::shareVirualVideo().setGlobalVolume(1.0);
        w.reset();
    }
    // Opens the clip and reaches the sound page by clicking the tab at the type's position in the
    // tab list. The result is null if that page is not an AudioSetUpView, so callers must check it
    // before use.
    AudioSetUpView* openAudio(ZVTrackMaterialView* c) {
        w->open(c);
        const int index = int(w->editor->editTypeArray().indexOf(EditTabItemTypeAudio));
        EXPECT_GE(index, 0);
        // Tab 0 is already selected after opening and needs no click. The test also keeps a
        // missing tab, index -1, away from at().
        if (index > 0) {
            w->click(w->editor->segmentView()->buttons().at(index));
        }
        auto* page = dynamic_cast<AudioSetUpView*>(w->editor->existingPageForTab(EditTabItemTypeAudio));
        EXPECT_TRUE(page && page->isVisible());
        return page;
    }
    // Reads the engine's side of the media, so a value that only reached the record is caught.
    // Callers pass -1 as the default for an absent key, which none of the expected values equals.
    static zv::json::Json engineAudio(const VEMediaPtr& m) { return EditorWindow::mediaOf(m->hMedia())["audio"]; }

    static zvtest::TempDir* dir;
    std::unique_ptr<EditorWindow> w;
    ZVTrackMaterialView* cell = nullptr;
    VEMediaPtr media;
};
zvtest::TempDir* AudioPage::dir = nullptr;

// The cases fit a range cut into quarters that include their lower end: 0.24 still gives stop 0,
// 0.25 already 33. 0.6 falls in the third quarter, hence 66 and level 3, and 1.0 stays at the top
// stop instead of running past it.
TEST_F(AudioPage, NoiseKnobSnapsToItsStops) {
    const struct {
        double fraction;
        int stop, level;
    } cases[] = {{0.0, 0, 1}, {0.24, 0, 1}, {0.25, 33, 2}, {0.6, 66, 3}, {0.75, 100, 4}, {1.0, 100, 4}};
    for (const auto& c : cases) {
        EXPECT_EQ(AudioSetUpView::noiseStop(c.fraction), std::make_pair(c.stop, c.level)) << c.fraction;
    }
}

TEST_F(AudioPage, ClipModeVolumeFadesEffectNoiseAndCancel) {
    // With a project volume other than 1, the engine's factor differs from the record's, which
    // shows whether the multiplication took place.
    VEMediaManager::shareVirualVideo().setGlobalVolume(0.5);
    media->setAudioEffect(40); // beyond the list
    AudioSetUpView* page = openAudio(cell);
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->isMusic());
    EXPECT_TRUE(page->speedSlider()->isHidden());
    // Effect 40 has no entry among the 17, so the box shows the last one, index 16. The record
    // itself must keep 40, which is checked after Cancel.
    EXPECT_EQ(page->audioComboBox()->currentIndex(), page->audioComboBox()->count() - 1);
    EXPECT_EQ(page->audioComboBox()->count(), 17);

    // The field counts in percent and stops at 400, so 500 becomes factor 4.0.
    w->commit(page->soundTextField(), QStringLiteral("500"));
    EXPECT_EQ(page->soundTextField()->stringValue(), QStringLiteral("400"));
    EXPECT_FLOAT_EQ(media->audioFactor(), 4.0f);
    EXPECT_NEAR(engineAudio(media).value("factor", -1.0), 2.0, 1e-6) << "4.0 times the project's 0.5";
    // An emptied field means the default of 100 %, factor 1.0.
    w->commit(page->soundTextField(), QString());
    EXPECT_FLOAT_EQ(media->audioFactor(), 1.0f);
    EXPECT_FALSE(page->soundRefreshBtn()->isVisible());

    // Fades are typed in seconds and kept in microseconds: 7 is cut to 5 s, 5000000, while 1.5
    // passes as 1500000.
    w->commit(page->easeInTextField(), QStringLiteral("7"));
    EXPECT_EQ(media->audioFadeIn(), 5000000);
    EXPECT_EQ(engineAudio(media).value("fadeInUs", int64_t(-1)), 5000000);
    w->commit(page->easeOutTextField(), QStringLiteral("1.5"));
    EXPECT_EQ(engineAudio(media).value("fadeOutUs", int64_t(-1)), 1500000);

    // The strength knob: off while it moves, the stop's level at the release (60 % gives 66, level 3).
    w->click(page->clearNoiseBtn());
    // Switching noise reduction on starts at level 1, the lowest stop; level 0 means off.
    EXPECT_EQ(media->audioNsLevel(), 1);
    VideoSlider* knob = page->audioSlider();
    const QPoint from(2, knob->height() / 2), to(int(0.6 * (knob->width() - 1)), knob->height() / 2);
    QTest::mousePress(knob, Qt::LeftButton, {}, from);
    QTest::mouseMove(knob, to);
    EXPECT_EQ(media->audioNsLevel(), 0);
    QTest::mouseRelease(knob, Qt::LeftButton, {}, to);
    EXPECT_EQ(media->audioNsLevel(), 3);
    EXPECT_EQ(knob->doubleValue(), 66);
    EXPECT_EQ(engineAudio(media).value("nsLevel", -1), 3);

    // Muted, every volume change sends silence while the record keeps the choice.
    media->setAudioMute(true);
    w->commit(page->soundTextField(), QStringLiteral("200"));
    EXPECT_FLOAT_EQ(media->audioFactor(), 2.0f);
    EXPECT_EQ(engineAudio(media).value("factor", -1.0), 0.0);
    media->setAudioMute(false);

    w->click(w->editor->cancelButton());
    EXPECT_FLOAT_EQ(media->audioFactor(), 1.0f);
    EXPECT_EQ(media->audioFadeIn(), 0);
    EXPECT_EQ(media->audioNsLevel(), 0);
    EXPECT_EQ(media->audioEffect(), 40);
    // Cancel has to reach the engine too: the restored factor 1.0 goes out as 1.0 × 0.5 = 0.5.
    const zv::json::Json a = engineAudio(media);
    EXPECT_NEAR(a.value("factor", -1.0), 0.5, 1e-6);
    EXPECT_EQ(a.value("fadeInUs", int64_t(-1)), 0);
    EXPECT_EQ(a.value("nsLevel", -1), 0);

    // The editor closed: a change of the project's volume leaves its last clip to the timeline, which
    // sets it once.
    rdVEDiagSetTrace(1);
    // This result is dropped so that only lines written after the notification are counted. A
    // second line for the handle would mean that the closed page still reacts.
    takeTrace();
    zv::NotificationCenter::defaultCenter().postNotification(N::VideoVolumeChangedNotification);
    const QString handle = QString::fromStdString(zvtest::handleText(media->hMedia()));
    EXPECT_EQ(takeTrace().filter(QStringLiteral("rdVESetMediaFactor ") + handle).size(), 1);
}

TEST_F(AudioPage, MusicModeSpeedAndReset) {
    ZVTrackMaterialView* music = w->add(probed(dir->file("music.wav"), MaterialTypeMusic, 0, 3), 0);
    ASSERT_NE(music, nullptr);
    const VEAudioPtr audio = music->materialModel()->audio();
    ASSERT_NE(audio, nullptr);
    // Set before opening, so 1.5 is the speed that Cancel has to bring back.
    audio->setAudioSpeed(1.5);
    // Opening tells the timeline the item's speed once, so it re-applies it.
    w->posted.clear();
    w->editor->show();
    w->editor->configure(EditViewShowTypeEdit, {{K::materialView, QVariant::fromValue(music)}});
    ZVEditViewManager::sharedManager().setEditViewShowType(EditViewShowTypeEdit);
    EXPECT_EQ(w->count(N::EditAudioSpeedChangedNotification), 1);
    EXPECT_EQ(w->count(N::EditAudioSpeedMouseUpNotification), 1);
    // Emptied again so that the pair posted by opening does not count towards the typed change.
    w->posted.clear();
    auto* page = dynamic_cast<AudioSetUpView*>(w->editor->existingPageForTab(EditTabItemTypeAudio));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isMusic());
    EXPECT_FALSE(page->speedSlider()->isHidden());
    EXPECT_EQ(page->speedValTextField()->stringValue(), QStringLiteral("1.5"));

    w->commit(page->speedValTextField(), QStringLiteral("1.25"));
    EXPECT_DOUBLE_EQ(audio->audioSpeed(), 1.25);
    EXPECT_EQ(w->count(N::EditAudioSpeedChangedNotification), 1);
    EXPECT_EQ(w->count(N::EditAudioSpeedMouseUpNotification), 1);
    w->commit(page->soundTextField(), QStringLiteral("50"));
    EXPECT_FLOAT_EQ(audio->audioFactor(), 0.5f);

    w->click(w->editor->resetButton());
    EXPECT_DOUBLE_EQ(audio->audioSpeed(), 1.0);
    EXPECT_FLOAT_EQ(audio->audioFactor(), 1.0f);
    // Cancel returns to the values at opening, not to those just before Reset: the speed is 1.5
    // again, not 1.25.
    w->click(w->editor->cancelButton());
    EXPECT_DOUBLE_EQ(audio->audioSpeed(), 1.5);
    EXPECT_FLOAT_EQ(audio->audioFactor(), 1.0f);
}

} // namespace
