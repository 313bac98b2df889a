// The timeline's context menu (layouts, enable flags, width by language, what a right click picks)
// and the commands it runs on the selection: copy and paste, select all, split audio with its undo,
// part export. Real media; right clicks and entry clicks go through real mouse events.
#include "timeline_test_support.h"

#include "data/VEMediaHelper.h"
#include "data/ZVEditViewManager.h"
#include "data/ZVLanguageManager.h"
#include "fixtures/media_fixtures.h"
#include "kit/ZVFlippedView.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "platform/Paths.h"
#include "timeline/ZVTrackContentMenu.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace tltest;

namespace {

// Called for its effect: it runs while the program's globals are initialised, so before a test
// body reaches the first singleton.
const bool kPrivateTree = usePrivateCacheAndConfig();
constexpr int S = -1; // a separator in the expected entry lists

// The menu's entries as item types (separators -1) and which are enabled.
std::vector<int> itemTypes(ZVTrackContentMenu& menu) {
    // The result keeps the menu's own order. An item that is not a ZVTrackContentMenuItemModel
    // makes the cast null and counts as a separator, so the null test has to come before the
    // isSplit read.
    std::vector<int> out;
    for (const auto& item : menu.dataSource()) {
        const auto* m = dynamic_cast<const ZVTrackContentMenuItemModel*>(item.get());
        out.push_back(m && !m->isSplit ? int(m->itemType) : S);
    }
    return out;
}
// Separators are dropped here, unlike in itemTypes, so a list compared with this one must not
// contain S.
std::vector<int> enabledTypes(ZVTrackContentMenu& menu) {
    std::vector<int> out;
    for (const auto& item : menu.dataSource()) {
        const auto* m = dynamic_cast<const ZVTrackContentMenuItemModel*>(item.get());
        if (m && !m->isSplit && m->viewEnable) {
            out.push_back(int(m->itemType));
        }
    }
    return out;
}
// Returns null when the current layout has no such entry. The pointer is borrowed from the menu's
// data source, so look the entry up again after setMenuType or another right click instead of
// keeping it.
const ZVTrackContentMenuItemModel* entry(ZVTrackContentMenu& menu, quint64 type) {
    for (const auto& item : menu.dataSource()) {
        const auto* m = dynamic_cast<const ZVTrackContentMenuItemModel*>(item.get());
        if (m && !m->isSplit && m->itemType == type) {
            return m;
        }
    }
    return nullptr;
}

// Sets plain fields only; the entries take the values over at the next setMenuType. These 15 flags
// match the 15 of layout 1's 18 entries that go grey with all of them off. isCancleMute is left as
// it was.
void setAllFlags(ZVTrackContentMenu& m, bool on) {
    m.canUndo = m.canRedo = m.canCut = m.canCopy = m.canPaste = m.canTrackSelect = on;
    m.canEdite = m.canTailor = m.canMute = m.canSplitAudio = m.canZoom = m.canMosaic = on;
    m.canSegmentation = m.canFreezeFrame = m.canPartExport = on;
}

TEST(TrackContentMenu, LayoutsEntriesFlagsAndHeights) {
    // Titles and width depend on the language, and the manager is shared by all tests, so the
    // language is fixed before a menu is laid out.
    ZVLanguageManager::sharedManager().setCurrentLanguageType(ZVLanguageTypeEnglish);
    struct Case {
        quint64 type;
        std::vector<int> entries;
        // The expected heights come to 28 per entry and 7 per separator. Layout 0 has 9 entries
        // and 2 separators: 9 * 28 + 2 * 7 = 266. Layout 1 has 18 and 3: 504 + 21 = 525. A new
        // entry in a layout therefore has to raise its height by 28.
        int height;
    } cases[] = {
        {0, {0, 1, 2, 3, 4, S, 6, 7, 8, S, 17}, 266},
        {1, {0, 1, 2, 3, 4, 5, S, 6, 7, 8, S, 9, 10, 11, 12, 13, 14, 15, 16, S, 17}, 525},
        {2, {0, 1, 2, 3, 4, 5, S, 6, 7, 8, S, 9, 11, 15, S, 17}, 385},
        {3, {0, 1, 2, 3, 4, 5, S, 6, 7, 8, S, 9, 15, S, 17}, 357},
        {4, {0, 1, 2, 3, 4, 5, S, 6, 7, 8, S, 15, S, 17}, 329},
        {7, {0, 1, 2, 3, 4, 5, S, 6, 7, 8, S, 15, S, 17}, 329},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // A fresh menu for each case, because isCancleMute is switched on further down and
        // setAllFlags would not switch it off again for the next layout.
        ZVTrackContentMenu menu;
        setAllFlags(menu, true);
        menu.setMenuType(c.type);
        EXPECT_EQ(menu.menuType(), c.type);
        EXPECT_EQ(itemTypes(menu), c.entries);
        EXPECT_EQ(menu.height(), c.height);
        EXPECT_EQ(menu.width(), 200);
        std::vector<int> all;
        for (int t : c.entries) {
            if (t != S) {
                all.push_back(t);
            }
        }
        EXPECT_EQ(enabledTypes(menu), all) << "every entry enabled with every flag on";
        // With every flag off only Delete, Select all and Deselect all are left, and cancel-mute.
        setAllFlags(menu, false);
        // The same type is set again on purpose: this is what carries the cleared flags into the
        // entries.
        menu.setMenuType(c.type);
        std::vector<int> always;
        // Filtering the layout's own entries keeps the expectation right for layout 0, which has
        // no entry 5 and so leaves only 6 and 8.
        for (int t : all) {
            if (t == 5 || t == 6 || t == 8) {
                always.push_back(t);
            }
        }
        EXPECT_EQ(enabledTypes(menu), always);
        // canMute is still off at this point, so an enabled mute entry can only come from
        // isCancleMute.
        menu.isCancleMute = true;
        menu.setMenuType(c.type);
        // Null for a layout without a mute entry, which then has nothing to check.
        if (const auto* mute = entry(menu, TrackMenuItemTypeMute)) {
            EXPECT_TRUE(mute->viewEnable);
            EXPECT_EQ(mute->titleString, localizedString("ZVTrackContentMenu.CancleMute"));
            EXPECT_EQ(mute->titleString, QStringLiteral("Unmute"));
        }
    }
    // A flag changed after the layout was set waits for the next setMenuType.
    ZVTrackContentMenu menu;
    // No flag was set before this call, so the check below also shows that a new menu starts with
    // paste enabled.
    menu.setMenuType(0);
    menu.canPaste = false;
    EXPECT_TRUE(entry(menu, TrackMenuItemTypePaste)->viewEnable);
    menu.setMenuType(0);
    EXPECT_FALSE(entry(menu, TrackMenuItemTypePaste)->viewEnable);
}

TEST(TrackContentMenu, WidthFollowsTheLanguage) {
    auto& lang = ZVLanguageManager::sharedManager();
    ZVTrackContentMenu menu;
    for (auto [type, width, paste] : {std::tuple{ZVLanguageTypeChinese, 120, "粘贴"},
                                      std::tuple{ZVLanguageTypeEnglish, 200, "Paste"}}) {
        // One menu serves both passes: the new language reaches its width and titles through the
        // setMenuType that follows. English comes last and is what the shared manager is left
        // with.
        lang.setCurrentLanguageType(type);
        menu.setMenuType(1);
        EXPECT_EQ(menu.width(), width);
        EXPECT_EQ(entry(menu, TrackMenuItemTypePaste)->titleString, QString::fromUtf8(paste));
    }
}

// Fixture for the tests that need a live timeline. The media files are made once for the suite,
// while the window is shown and activated again for each test. Clips go in through media() and
// add(); the checks then read them back through clipsOfRow() or the views.
class TrackContextMenu : public ::testing::Test, public TimelineFixture {
protected:
    static void SetUpTestSuite() {
        // A function-local static lives until the program ends, so the pointer kept in dir stays
        // valid for every test of the suite.
        static zvtest::TempDir folder;
        dir = &folder;
        zvtest::VideoSpec spec;
        spec.width = 64;
        spec.height = 48;
        // Six seconds leave room for the 3 and 4 second cuts the tests take, and the tone gives
        // the clip the sound that the mute and split-audio checks need.
        spec.seconds = 6;
        spec.fps = 10;
        spec.toneHz = 440;
        ASSERT_TRUE(zvtest::makeColorVideo(dir->file("tone.mp4"), spec));
        ASSERT_TRUE(zvtest::makeColorImage(dir->file("green.png"), "green", 64, 48));
        ASSERT_TRUE(zvtest::makeTone(dir->file("music.wav"), 330, 4));
    }
    void SetUp() override {
        ZVLanguageManager::sharedManager().setCurrentLanguageType(ZVLanguageTypeEnglish);
        content->show();
        content->activateWindow();
        // Activation is asynchronous, and select all and deselect all do nothing in an inactive
        // window, so a test must not start before it has arrived.
        ASSERT_TRUE(QTest::qWaitForWindowActive(content.get()));
    }
    // The handler is static and outlives the test, while the export test's lambda refers to that
    // test's locals. Clearing it keeps a later export from calling into a dead stack frame.
    void TearDown() override { ZVTrackContent::setPartExportHandler({}); }

    static QString file(const char* name) { return QString::fromStdString(dir->file(name)); }
    // Builds a new model on each call. The kind is set after the file is read, so the same picture
    // can serve as a main-track photo or as picture-in-picture. left and right are the cut within
    // the source, in seconds.
    static ZVTrackMaterialModelPtr media(const char* name, quint64 kind, double left, double right) {
        ZVTrackMaterialModelPtr m = VEMediaHelper::getLocalMediaInfo(file(name));
        m->setMaterialType(kind);
        m->setMediaLeftTime(left);
        m->setMediaRightTime(right);
        return m;
    }
    // A main-track clip added at 0 while another is there lands behind it: two 4 second clips end
    // up at 0 to 4 and 4 to 8. The tests count on this when they click at 6 s to hit the second.
    ZVTrackMaterialView* add(const ZVTrackMaterialModelPtr& m, double at = 0) {
        return content->addMaterialViewWithSeekTime(m, at);
    }
    std::vector<ZVTrackMaterialModelPtr> clipsOfRow(qint64 row) {
        std::vector<ZVTrackMaterialModelPtr> out;
        for (ZVTrackMaterialView* cell : content->materialViewsOfTrack(row)) {
            out.push_back(cell->materialModel());
        }
        // Sorted by start time, so that index 1 is the later clip whatever order the row lists its
        // views in.
        std::sort(out.begin(), out.end(),
                  [](const auto& a, const auto& b) { return a->mediaOriginTime() < b->mediaOriginTime(); });
        return out;
    }
    // The result points into d, so d must outlive its use. Null when the clip's scene is not found
    // or holds no media.
    const zv::json::Json* mediumOf(const zv::json::Json& d, const ZVTrackMaterialModelPtr& m) {
        const zv::json::Json* scene = findHandle(d, "scenes", m->hScene());
        return scene && !(*scene)["media"].empty() ? &(*scene)["media"][0] : nullptr;
    }

    static inline zvtest::TempDir* dir = nullptr;
};

TEST_F(TrackContextMenu, RightClickPicksLayoutSelectionAndFlags) {
    content->setFrame(QRectF(0, 0, 800, 600)); // room for the tallest layout
    ZVTrackMaterialView* a = add(media("tone.mp4", MaterialTypeVideo, 0, 4));
    ZVTrackMaterialView* b = add(media("tone.mp4", MaterialTypeVideo, 0, 4));
    content->clearMaterialSelected();

    // Empty timeline, nothing selected: layout 0, nothing to cut, copy, paste or select by row.
    rightClick(9, 0);
    EXPECT_EQ(menu().menuType(), 0u);
    EXPECT_EQ(enabledTypes(menu()), (std::vector<int>{0, 6, 8})) << "undo: the adds left records";
    EXPECT_TRUE(menu().isVisible());

    // A right click on an unselected clip while another is selected makes it the only one.
    a->setSelected(1);
    // The playhead goes to the middle of the second clip, which is what enables the split entry
    // checked below.
    content->setSeekTime(6);
    rightClick(6, 0);
    EXPECT_EQ(menu().menuType(), 1u);
    EXPECT_EQ(b->selected(), 1);
    EXPECT_EQ(a->selected(), 0);
    EXPECT_EQ(content->currentDragView(), b);
    EXPECT_EQ(content->rightClickedTrackKey(), QStringLiteral("0"));
    // The dictionary is keyed by the row's index as text; "0" is the main track.
    EXPECT_EQ(content->selectedMaterialViewDic().value("0"), ZVTrackMaterialViewArray{b});
    EXPECT_TRUE(entry(menu(), TrackMenuItemTypeCut)->viewEnable);
    EXPECT_TRUE(entry(menu(), TrackMenuItemTypeMute)->viewEnable) << "the clip has sound";
    EXPECT_TRUE(entry(menu(), TrackMenuItemTypeSegmentation)->viewEnable);
    EXPECT_FALSE(entry(menu(), TrackMenuItemTypePaste)->viewEnable);
    EXPECT_TRUE(content->grab().save(zvtest::screenshotPath("timeline_context_menu.png")));

    // Split at the playhead needs it more than 0.1 s inside the clip.
    for (auto [seek, on] : {std::pair{4.05, false}, std::pair{4.2, true}, std::pair{7.95, false}, std::pair{2.0, false}}) {
        // The clicked clip spans 4 to 8 s. 4.05 is only 0.05 s past its start and 7.95 only 0.05 s
        // before its end, so both are refused; 4.2 is 0.2 s inside. 2.0 lies in the other clip,
        // which does not count for the one clicked.
        content->setSeekTime(seek);
        rightClick(6, 0);
        EXPECT_EQ(entry(menu(), TrackMenuItemTypeSegmentation)->viewEnable, on) << seek;
    }

    // Already selected clips keep a multiple selection; Copy then enables Paste.
    a->setSelected(1);
    rightClick(1, 0);
    EXPECT_EQ(content->selectedMaterialViewDic().value("0").size(), 2);
    choose(TrackMenuItemTypeCopy);
    EXPECT_FALSE(menu().isVisible()) << "a chosen entry hides the menu";
    EXPECT_EQ(content->copedMaterialDic().value("0").size(), 2);
    // Back on empty timeline: paste depends on what was copied and stays available, while
    // selecting a row needs a clip under the click.
    rightClick(9, 0);
    EXPECT_TRUE(entry(menu(), TrackMenuItemTypePaste)->viewEnable);
    EXPECT_FALSE(entry(menu(), TrackMenuItemTypeTrackSelect)->viewEnable);

    // Muted: the cancel-mute text, always enabled; split-off sound: no mute, no split.
    b->changeVideoMuteState(true);
    rightClick(6, 0);
    EXPECT_EQ(entry(menu(), TrackMenuItemTypeMute)->titleString, QStringLiteral("Unmute"));
    choose(TrackMenuItemTypeMute);
    EXPECT_FALSE(b->materialModel()->media()->audioMute());
    b->splitAudioAtMaterial();
    rightClick(6, 0);
    EXPECT_FALSE(entry(menu(), TrackMenuItemTypeMute)->viewEnable);
    EXPECT_FALSE(entry(menu(), TrackMenuItemTypeSplitAudio)->viewEnable);

    // With a panel open there is no menu.
    menu().hiddenMenuView();
    ZVEditViewManager::sharedManager().setEditViewShowType(EditViewShowTypeEdit);
    rightClick(6, 0);
    EXPECT_FALSE(menu().isVisible());
    // The manager is a shared singleton, so an open panel left here would keep the menu from
    // opening in later tests.
    ZVEditViewManager::sharedManager().setEditViewShowType(EditViewShowTypeNone);
    EXPECT_CONSISTENT();
}

// Escape closes the menu every time, wherever the keyboard's focus is; a right-click on another clip
// while the menu is open opens it again there, for that clip; a left click outside only closes it.
TEST_F(TrackContextMenu, EscapeClosesTheMenuAndARightClickElsewhereOpensItThere) {
    content->setFrame(QRectF(0, 0, 800, 600));
    ZVTrackMaterialView* a = add(media("tone.mp4", MaterialTypeVideo, 0, 4));
    ZVTrackMaterialView* b = add(media("tone.mp4", MaterialTypeVideo, 0, 4));
    content->clearMaterialSelected();
    for (int round = 0; round < 4; ++round) {
        rightClick(1, 0);
        ASSERT_TRUE(menu().isVisible());
        // Even rounds send Escape to the menu, odd ones to the timeline, so four rounds try each
        // receiver twice and show that closing still works after reopening.
        QTest::keyClick(round % 2 ? static_cast<QWidget*>(content.get()) : &menu(), Qt::Key_Escape);
        EXPECT_FALSE(menu().isVisible()) << "Escape " << round + 1 << " left the menu open";
    }

    rightClick(1, 0);
    ASSERT_EQ(content->currentDragView(), a);
    // Kept in the timeline's coordinates because the same point serves for the click and for the
    // expected menu position.
    const QPoint onB = at(6, 0);
    // A single click with the menu still open has to do everything: move the menu, change the
    // current clip and replace the selection.
    QTest::mouseClick(content.get(), Qt::RightButton, {}, onB);
    EXPECT_TRUE(menu().isVisible()) << "the right-click on another clip only closed the menu";
    EXPECT_EQ(content->currentDragView(), b);
    EXPECT_EQ(b->selected(), 1);
    EXPECT_EQ(a->selected(), 0);
    EXPECT_EQ(menu().pos(), ZVGraphicMenu::menuOrigin(QSizeF(content->size()), QSizeF(menu().size()), onB).toPoint())
        << "the menu hangs from the new place";

    // The point lies on the first clip, so a click passed on to the timeline would change the
    // current clip from b to a.
    QTest::mouseClick(content.get(), Qt::LeftButton, {}, at(1, 0));
    EXPECT_FALSE(menu().isVisible());
    EXPECT_EQ(content->currentDragView(), b) << "the click that closes the menu selects nothing";
    EXPECT_CONSISTENT();
}

TEST_F(TrackContextMenu, PasteIntoTheSameRowOrByKindWithCopiesOfTheClips) {
    ZVTrackMaterialView* pip = add(media("green.png", MaterialTypePIPPhoto, 0, 2));
    ZVTrackMaterialView* music = add(media("music.wav", MaterialTypeMusic, 0, 3));
    qint64 pipRow = -1, musicRow = -1;
    // The rows are looked up through the out parameter instead of assumed, since later steps
    // insert a row and shift the indexes.
    content->cellOfMaterial(pip->materialModel(), &pipRow);
    content->cellOfMaterial(music->materialModel(), &musicRow);
    ASSERT_EQ(rowTypes(*content)[pipRow], TrackTypePIP);
    ASSERT_EQ(rowTypes(*content)[musicRow], TrackTypeAudio);
    // Opacity and mute are set to recognisable values before the copy, so that the pasted clip can
    // be told from one with defaults.
    pip->materialModel()->media()->setAlpha(0.5f);
    pip->changeVideoMuteState(true);
    content->clearMaterialSelected();

    // Copy the picture, then change the original: the paste has the values of the copy.
    pip->setSelected(1);
    rightClick(1, pipRow);
    choose(TrackMenuItemTypeCopy);
    // If the copy shared its media with the original, the pasted clip would show 0.9 here instead
    // of 0.5.
    pip->materialModel()->media()->setAlpha(0.9f);
    // The picture ends at 2 s, so 5 s is free space in the same row.
    rightClick(5, pipRow);
    choose(TrackMenuItemTypePaste);
    auto row = clipsOfRow(pipRow);
    ASSERT_EQ(row.size(), 2u);
    EXPECT_DOUBLE_EQ(row[1]->mediaOriginTime(), 5) << "at the time under the right click";
    EXPECT_FLOAT_EQ(row[1]->media()->alpha(), 0.5f);
    EXPECT_TRUE(row[1]->media()->audioMute()) << "paste keeps the mute state";
    EXPECT_NE(row[1], pip->materialModel());
    EXPECT_EQ(content->currentDragView()->materialModel(), row[1]);
    EXPECT_CONSISTENT();
    undo();
    EXPECT_EQ(clipsOfRow(pipRow).size(), 1u) << "the paste is undone clip by clip";

    // Copy the sound clip, then insert a text row above it: its key now names a row of another kind,
    // so the copy goes by its kind to the audio row, at the right-click time.
    content->clearMaterialSelected();
    music->setSelected(1);
    rightClick(1, musicRow);
    choose(TrackMenuItemTypeCopy);
    content->addContent(ZVTrackCategoryModel(TrackTypeText));
    // Guards the premise: if the new row had not shifted the audio row, the paste below would
    // succeed by its key and prove nothing about the kind.
    ASSERT_NE(rowTypes(*content)[musicRow], TrackTypeAudio);
    const auto types = rowTypes(*content);
    const qint64 audioRow = std::find(types.begin(), types.end(), TrackTypeAudio) - types.begin();
    // The click is on row 0, not on the audio row: it supplies the time only, and the row comes
    // from the copied clip's kind.
    rightClick(7, 0);
    choose(TrackMenuItemTypePaste);
    const auto sounds = clipsOfRow(audioRow);
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_DOUBLE_EQ(sounds[1]->mediaOriginTime(), 7);
    EXPECT_TRUE(clipsOfRow(musicRow).empty());
    EXPECT_CONSISTENT();

    // On the scrolled timeline, at a scale whose points are not whole frames, the paste goes to the
    // frame nearest the click: the scroll counted once.
    content->setSecondWidth(37);
    ASSERT_GT(content->scrollOffsetX(), 0) << "the paste at 7 s scrolled the timeline";
    // The earlier copy is still there to paste again. The last sound runs from 7 to 10 s, so 11.3
    // s is free.
    rightClick(11.3, 0);
    choose(TrackMenuItemTypePaste);
    const auto third = clipsOfRow(audioRow);
    ASSERT_EQ(third.size(), 3u);
    EXPECT_TRUE(onFrameGrid(third[2]->mediaOriginTime(), 1e-6)) << third[2]->mediaOriginTime() << " s";
    // The tolerance is one point of click rounding plus half a frame of snapping. A scroll offset
    // counted twice or left out would shift the clip by the offset divided by 37 seconds, far
    // outside it unless the scroll is tiny.
    EXPECT_NEAR(third[2]->mediaOriginTime(), 11.3, 1.0 / 37 + 0.5 / ZVTrackGeometry::kFrameGridRate);
    EXPECT_CONSISTENT();
}

TEST_F(TrackContextMenu, SplitAudioThenUndoGivesTheClipItsSoundBack) {
    ZVTrackMaterialView* cell = add(media("tone.mp4", MaterialTypeVideo, 0, 4));
    const ZVTrackMaterialModelPtr clip = cell->materialModel();
    ASSERT_TRUE(clip->hasAudioTrack());
    // Snapshot from before the split; undo has to bring back an equal one, not just the clip's own
    // flags.
    const zv::json::Json before = canonical(foreign);
    // Describes the virtual video afresh on each call, so it reads the volume factor actually in
    // the engine and not the model's flag. The -1 for a clip that is not found can match neither
    // expected value, 0 or 1.
    const auto factor = [&] {
        const zv::json::Json d = zvtest::describeVirtualVideo(VEMediaManager::shareVirualVideo().hVirualVideo());
        const zv::json::Json* m = mediumOf(d, clip);
        return m ? (*m)["audio"]["factor"].get<double>() : -1.0;
    };
    // Counted after the clip was added, so the difference is the split's alone. Silencing the clip
    // and adding a sound clip must share one record, or a single undo would leave half of the
    // change.
    const auto records = ZVTrackUndoManager::sharedManager().undoArray().size();
    rightClick(2, 0);
    choose(TrackMenuItemTypeSplitAudio);
    EXPECT_EQ(ZVTrackUndoManager::sharedManager().undoArray().size(), records + 1) << "one record";
    EXPECT_TRUE(clip->media()->audioSplit());
    EXPECT_EQ(factor(), 0.0);
    // Row 3 is the audio row the split-off sound goes to.
    auto sound = clipsOfRow(3);
    ASSERT_EQ(sound.size(), 1u);
    EXPECT_EQ(sound[0]->materialType(), MaterialTypeMusic);
    // The split mark belongs to the video clip only; the new sound clip must not carry it.
    EXPECT_FALSE(sound[0]->media()->audioSplit());
    EXPECT_NE(sound[0]->audio()->hAudio(), nullptr);
    EXPECT_CONSISTENT();

    undo();
    EXPECT_TRUE(clipsOfRow(3).empty());
    EXPECT_FALSE(clip->media()->audioSplit());
    EXPECT_EQ(factor(), 1.0);
    EXPECT_EQ(canonical(foreign), before);
    EXPECT_CONSISTENT();
    redo();
    EXPECT_TRUE(clip->media()->audioSplit());
    EXPECT_EQ(factor(), 0.0);
    EXPECT_EQ(clipsOfRow(3).size(), 1u);
    EXPECT_CONSISTENT();
}

TEST_F(TrackContextMenu, SelectAllSelectTrackAndDeselectNeedTheirConditions) {
    ZVTrackMaterialView* a = add(media("green.png", MaterialTypePhoto, 0, 2));
    ZVTrackMaterialView* p = add(media("green.png", MaterialTypePIPPhoto, 0, 2));
    content->clearMaterialSelected();
    content->setCurrentDragView(nullptr);

    // Select track after a right click on empty timeline does nothing.
    rightClick(9, 2);
    // Called directly, because the menu entry is disabled after a click on empty timeline and
    // could not run the command.
    content->selectTrackMaterials();
    // selected() is 0 or 1, so the sum tells neither (0) from both (2) in one check.
    EXPECT_EQ(a->selected() + p->selected(), 0);

    // Select all and deselect all only act while the timeline's window is active.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    content->selectAllMaterial();
    EXPECT_EQ(a->selected() + p->selected(), 0);
    content->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(content.get()));
    // Posted instead of called directly, so that the timeline's subscription is tested too; the
    // checks follow at once and rely on delivery within the call.
    zv::NotificationCenter::defaultCenter().postNotification(zv::Notification::MaterialSelectAllNotification);
    EXPECT_EQ(a->selected() + p->selected(), 2);
    EXPECT_NE(content->currentDragView(), nullptr);

    // Both clips are selected and a right click on a selected clip keeps them so; it is the
    // command that drops the main-track one.
    rightClick(1, 1);
    choose(TrackMenuItemTypeTrackSelect);
    EXPECT_EQ(a->selected(), 0);
    EXPECT_EQ(p->selected(), 1);
    zv::NotificationCenter::defaultCenter().postNotification(zv::Notification::MaterialDeselectAllNotification);
    EXPECT_EQ(a->selected() + p->selected(), 0);
    EXPECT_EQ(content->currentDragView(), nullptr);

    // Select track on a transition marker selects the main track, where the marker lies.
    ZVTrackMaterialView* b = add(media("green.png", MaterialTypePhoto, 0, 2));
    // The main track has just gained a clip; its array is brought up to date before the transition
    // is placed by index.
    content->refreshMainTrackMaterialArray();
    auto t = std::make_shared<ZVTrackMaterialModel>();
    t->setMaterialType(MaterialTypeTransition);
    t->setFilePath(zv::Paths::resourcePath(QStringLiteral("transitions/dissolve/config.json")));
    t->setMediaRightTime(1);
    // Index 0 is the joint between the first two main clips. The first ends at 2 s, which is why
    // the right click below aims there.
    ASSERT_TRUE(content->addTransitionModel(t, 0));
    // Selected beforehand so that the last check shows the command clearing a clip of another row.
    p->setSelected(1);
    rightClick(2, 0);
    ASSERT_EQ(menu().menuType(), 3u) << "the right click missed the marker";
    choose(TrackMenuItemTypeTrackSelect);
    EXPECT_EQ(a->selected() + b->selected(), 2);
    EXPECT_EQ(p->selected(), 0);
}

TEST_F(TrackContextMenu, PartExportTakesSelectedMainAndPictureClipsAndTheirRowsLength) {
    ZVTrackMaterialView* main1 = add(media("tone.mp4", MaterialTypeVideo, 0, 3));
    ZVTrackMaterialView* main2 = add(media("green.png", MaterialTypePhoto, 0, 4));
    // The picture is wanted at 8 s, behind the main clips, which cover 0 to 3 and 3 to 7 s.
    content->setSeekTime(8);
    ZVTrackMaterialView* pip = add(media("green.png", MaterialTypePIPPhoto, 0, 2), 8);
    content->setSeekTime(0);
    ZVTrackMaterialView* sound = add(media("music.wav", MaterialTypeMusic, 0, 3), 0);
    // The expected export length rests on this start time, so the test stops here if the clip
    // landed elsewhere.
    ASSERT_DOUBLE_EQ(pip->materialModel()->mediaOriginTime(), 8);
    content->clearMaterialSelected();
    main1->setSelected(1);
    pip->setSelected(1);
    sound->setSelected(1);

    ZVMaterialViewDic exported;
    double duration = -1;
    bool audio = true;
    int calls = 0;
    ZVTrackContent::setPartExportHandler([&](const ZVMaterialViewDic& clips, double d, bool a) {
        exported = clips;
        duration = d;
        audio = a;
        ++calls;
    });
    // The clicked clip is already selected, so all three stay selected for the export.
    rightClick(1, 0);
    choose(TrackMenuItemTypePartExport);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(menu().isVisible());
    EXPECT_EQ(exported.value("0"), ZVTrackMaterialViewArray{main1});
    EXPECT_EQ(exported.value("1"), ZVTrackMaterialViewArray{pip});
    EXPECT_FALSE(exported.contains("3")) << "sound rows are not exported clip by clip";
    // The picture starts at 8 s and lasts 2 s, so it ends at 10 s, after the main track's 7 s and
    // the sound's 3 s.
    EXPECT_DOUBLE_EQ(duration, 10) << "the picture-in-picture clip ends last, selected or not";
    EXPECT_TRUE(audio) << "a video counts as sound";
    (void)main2;
}

} // namespace
