// The clip animation page driven through its cells, slider and field with a real timeline, preview
// and engine: its catalogue (bar order, counts, which entries are offered), what a choice sends to
// the engine and where the preview plays from, the length row's limits, Reset, Cancel and undo.
#include "editing_test_support.h"
#include "support/hang_bound.h"

#include "data/ZVFileManager.h"
#include "editing/ZVEditEnum.h"
#include "editing/ZVEditVideoDynamicView.h"
#include "kit/ZVButton.h"
#include "library/SourceCatalogueView.h"
#include "library/SourceToolView.h"
#include "preview/ZVEnginePreviewView.h"

#include <QDir>
#include <QFile>

using namespace edtest;

namespace {

// The arguments of the last rdVESetMediaAnimation in a trace: config, end, start, length.
QStringList lastAnimationCall(const QStringList& trace) {
    // Splitting on spaces and skipping two words leaves the arguments from the config path on.
    // Empty parts are kept, so a cleared animation still gives four items, the first one empty. A
    // space inside the path would shift the items after it.
    const QStringList calls = trace.filter(QStringLiteral("rdVESetMediaAnimation "));
    return calls.isEmpty() ? QStringList() : calls.last().split(' ').mid(2);
}

// Each test gets a new window with the same two clips, while the media files are made once for the
// suite. Most expected times below follow from the video clip starting at 10 s and lasting 6 s.
class AnimationPage : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Static, so the folder outlives this function and the files stay available to the whole
        // suite.
        static zvtest::TempDir folder;
        dir = &folder;
        zvtest::VideoSpec grey;
        grey.color = "0xB0B0B0";
        grey.seconds = 6;
        ASSERT_TRUE(zvtest::makeColorVideo(dir->file("grey.mp4"), grey));
        ASSERT_TRUE(zvtest::makeColorImage(dir->file("blue.png"), "0x2040E0", 320, 240));
    }
    void SetUp() override {
        // Packages fetched by an earlier run would count as present, so the cache is emptied
        // before a page can read the catalogue.
        QDir(ZVFileManager::sharedManager().netMaterialPath() + "/mediaAnimate").removeRecursively();
        VEVirualVideo& vv = VEMediaManager::shareVirualVideo();
        // The shared virtual video outlives a single test. It is emptied and torn down before the
        // new window sets its frame size and adds clips.
        vv.removeAllScene();
        vv.virtualVideoDestory();
        vv.setDisplayRatio(0);
        w = std::make_unique<EditorWindow>();
        // A 10-s picture first, so the video clip starts at 10 s on the timeline.
        ASSERT_NE(w->add(probed(dir->file("blue.png"), MaterialTypePhoto, 0, 10)), nullptr);
        cell = w->add(probed(dir->file("grey.mp4"), MaterialTypeVideo, 0, 6), 10);
        ASSERT_NE(cell, nullptr);
        media = cell->materialModel()->media();
        // Guards the base of the later sums: seek times such as 10 s and 14 s are wrong if the
        // clip starts elsewhere.
        ASSERT_DOUBLE_EQ(cell->materialModel()->mediaOriginTime(), 10);
        // Drops whatever adding the clips recorded, so a test can expect exactly one step after
        // OK.
        ZVTrackUndoManager::sharedManager().removeAllRecords();
    }
    void TearDown() override {
        // The trace is a setting of the engine, not of the window, so it is switched off here for
        // the tests that follow.
        rdVEDiagSetTrace(0);
        w.reset();
    }

    ZVEditVideoDynamicView* openPage(ZVTrackMaterialView* c) {
        w->open(c);
        // The position in the type list doubles as the button position in the segment bar. A
        // missing type gives -1, which is reported and then skips the click.
        const int index = int(w->editor->editTypeArray().indexOf(EditTabItemTypeDynamicEffect));
        EXPECT_GE(index, 0);
        if (index >= 0) {
            w->click(w->editor->segmentView()->buttons().at(index));
        }
        auto* page = dynamic_cast<ZVEditVideoDynamicView*>(w->editor->existingPageForTab(EditTabItemTypeDynamicEffect));
        EXPECT_TRUE(page && page->isVisible());
        return page;
    }
    // The bar index of the category whose title starts with `title`.
    static int category(ZVEditVideoDynamicView* page, const QString& title) {
        for (int i = 0; i < page->toolNameArray().size(); ++i) {
            // The bracket that opens the count is part of the match, so "In" finds "In(3)" but not
            // a longer title that merely begins with those letters.
            if (page->toolNameArray()[i].startsWith(title + '(')) {
                return i;
            }
        }
        return -1;
    }
    static void showCategory(ZVEditVideoDynamicView* page, const QString& title) {
        const int i = category(page, title);
        ASSERT_GE(i, 0) << title.toStdString();
        // Calls the page's selection handler directly instead of clicking the bar, so the test
        // does not depend on the tab being scrolled into view.
        page->sourceToolView(page->toolView(), i);
    }
    // The grid cell of the entry named `name` in the category shown.
    static ZVEditVideoDynamicItem* cellNamed(ZVEditVideoDynamicView* page, const QString& name) {
        for (ZVEditVideoDynamicItem* item : page->items()) {
            // A cell may have no entry behind it, so the model is checked before its name is read.
            if (item->itemModel() && item->itemModel()->name == name) {
                return item;
            }
        }
        return nullptr;
    }
    static void doubleClick(QWidget* item) {
        QTest::mouseDClick(item, Qt::LeftButton, {}, QPoint(item->width() / 2, 30));
    }
    // Searches from the newest back and returns null when there is none. The pointer leads into
    // the recorded list, so it must be used before another notification is added or the list is
    // cleared.
    const Posted* lastDynamicPost() const {
        for (auto it = w->posted.rbegin(); it != w->posted.rend(); ++it) {
            if (it->name == N::EditDynamicClickedNotification) {
                return &*it;
            }
        }
        return nullptr;
    }
    // The centre pixel of the preview's picture of the timeline at `seconds`.
    QColor frameAt(double seconds) {
        // Gives an invalid colour when no preview is visible or no matching frame arrives, which
        // is why the first caller checks validity.
        RDVE_HANDLE vv = VEMediaManager::shareVirualVideo().hVirualVideo();
        ZVEnginePreviewView* view = nullptr;
        for (ZVEnginePreviewView* v : w->picture->findChildren<ZVEnginePreviewView*>()) {
            if (v->isVisible()) {
                view = v;
            }
        }
        if (!view) {
            return {};
        }
        // The engine counts in microseconds: 10.05 s becomes 10050000.
        const qint64 wanted = qint64(seconds * 1000000);
        QColor seen;
        bool arrived = false;
        QMetaObject::Connection c = QObject::connect(view, &ZVEnginePreviewView::frameShown, [&](qint64 pts) {
            // Accepts a frame less than 50 ms from the wanted time, as a seek lands on a frame of
            // the video and not on the exact instant. Frames from elsewhere on the timeline are
            // ignored.
            if (std::abs(pts - wanted) < 50000 && !view->currentFrame().isNull()) {
                const QImage f = view->currentFrame();
                seen = f.pixelColor(f.width() / 2, f.height() / 2);
                arrived = true;
            }
        });
        rdVEPreviewPause(vv);
        rdVEPreviewSeek(vv, wanted);
        rdVEPreviewRefresh(vv);
        EXPECT_TRUE(QTest::qWaitFor([&] { return arrived; }, zvtest::kHangMs)) << seconds;
        // A picture made before the last change may still have been on its way: ask once more.
        arrived = false;
        rdVEPreviewRefresh(vv);
        EXPECT_TRUE(QTest::qWaitFor([&] { return arrived; }, zvtest::kHangMs)) << seconds;
        // The slot refers to local variables, so it must be disconnected before they go out of
        // scope.
        QObject::disconnect(c);
        return seen;
    }
    static void dragTo(VideoSlider* s, double fraction) {
        // The drag starts at the middle and ends at a share of the width. Subtracting one keeps a
        // fraction of 1 on the last pixel inside the slider.
        const QPoint start(s->width() / 2, s->height() / 2), end(int(fraction * (s->width() - 1)), s->height() / 2);
        QTest::mousePress(s, Qt::LeftButton, {}, start);
        QTest::mouseMove(s, end);
        QTest::mouseRelease(s, Qt::LeftButton, {}, end);
    }

    static zvtest::TempDir* dir;
    std::unique_ptr<EditorWindow> w;
    ZVTrackMaterialView* cell = nullptr;
    VEMediaPtr media;
};
zvtest::TempDir* AnimationPage::dir = nullptr;

TEST_F(AnimationPage, CatalogueOrdersCategoriesAndAClipWithoutAnimationShowsNone) {
    ZVEditVideoDynamicView* page = openPage(cell);
    ASSERT_NE(page, nullptr);
    // The "all" category is dropped; "In" comes first; every title carries its count.
    ASSERT_EQ(page->materialCategoryArray().size(), 3u);
    EXPECT_EQ(page->materialCategoryArray()[0].name, QStringLiteral("In"));
    for (int i = 0; i < 3; ++i) {
        // The index follows the order of the bar, so titles and categories are checked as pairs.
        // The title count must equal the entries offered, not the entries listed in the catalogue.
        const auto entries = page->itemsOfCategory(page->materialCategoryArray()[size_t(i)].materialId);
        EXPECT_FALSE(entries.empty());
        EXPECT_EQ(page->toolNameArray()[i],
                  titleWithCount(localizedCatalogueName(page->materialCategoryArray()[size_t(i)].alias_list,
                                                        page->materialCategoryArray()[size_t(i)].name),
                                 entries.size()));
        for (const auto& e : entries) {
            // An animation the material server serves as a package is offered and fetched on a press.
            EXPECT_TRUE(QFile::exists(e->materialItemPath) || e->file_package.startsWith(QStringLiteral("/files/")))
                << e->name.toStdString();
        }
    }
    EXPECT_EQ(ZVEditVideoDynamicView::kindOfCategoryName("In"), ZVEditVideoDynamicView::Kind::Entrance);
    EXPECT_EQ(ZVEditVideoDynamicView::kindOfCategoryName("Out"), ZVEditVideoDynamicView::Kind::Exit);
    EXPECT_EQ(ZVEditVideoDynamicView::kindOfCategoryName("Loop"), ZVEditVideoDynamicView::Kind::WholeClip);

    // Never animated: the no-animation cell is marked, the row reads 1.00 and is disabled.
    ASSERT_FALSE(page->items().empty());
    // The first grid cell stands for no animation, so in the other tests real entries start at
    // index 1.
    EXPECT_TRUE(page->items()[0]->isSelected());
    EXPECT_EQ(page->durationTextField()->stringValue(), QStringLiteral("1.00"));
    EXPECT_FALSE(page->durationEnabled());
    // The limit is the cut length of the clip, 6 s here, and not its end on the timeline at 16 s.
    EXPECT_DOUBLE_EQ(page->maxDuration(), 6);
}

// A page laid out before its window shows (the editor made while a project opens at launch) has its
// columns when it shows.
TEST_F(AnimationPage, AGridLaidOutWhileHiddenHasItsColumnsOnItsFirstShow) {
    // A bare host stands in for the editor window, so the page receives its clip and fills its
    // grid before anything has been shown.
    QWidget host;
    host.resize(570, 600);
    auto* page = new ZVEditVideoDynamicView(&host);
    page->setGeometry(host.rect());
    page->setMaterialModel(cell->materialModel(), cell);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    ASSERT_GE(page->items().size(), 3u);
    // In a grid of one column the second cell would sit below the first; here it must share its
    // row and lie to the right.
    EXPECT_EQ(page->items()[1]->y(), page->items()[0]->y()) << "the grid is one column";
    EXPECT_GT(page->items()[1]->x(), page->items()[0]->x());
}

TEST_F(AnimationPage, EntranceAnimatesTheStartPlaysFromItAndOkIsOneUndoStep) {
    ZVEditVideoDynamicView* page = openPage(cell);
    ASSERT_NE(page, nullptr);
    // The reference picture is taken before any choice. The source grey has a red value of 176, so
    // more than 120 shows that the clip is drawn and not a black frame or the blue picture, whose
    // red is 32.
    const QColor before = frameAt(10.05);
    ASSERT_TRUE(before.isValid());
    EXPECT_GT(before.red(), 120);

    showCategory(page, "In");
    ZVEditVideoDynamicItem* fade = cellNamed(page, "fade_in");
    ASSERT_NE(fade, nullptr);
    // A single press chooses nothing.
    QTest::mouseClick(fade, Qt::LeftButton, {}, QPoint(50, 30));
    EXPECT_TRUE(media->maConfig().isEmpty());
    rdVEDiagSetTrace(1);
    // Discards what is already in the trace, so the call read next comes from the double click.
    takeTrace();
    doubleClick(fade);
    const QStringList call = lastAnimationCall(takeTrace());
    ASSERT_EQ(call.size(), 4);
    EXPECT_TRUE(call[0].endsWith("fade_in/config.json")) << call[0].toStdString();
    // An entrance has end flag 0 and start 0, and the default 1.00 s reaches the engine as 1000000
    // microseconds.
    EXPECT_EQ(call.mid(1), (QStringList{"0", "0", "1000000"}));
    EXPECT_EQ(media->maConfig(), fade->itemModel()->materialItemPath);
    EXPECT_DOUBLE_EQ(media->maDurationTime(), 1.0);
    EXPECT_EQ(media->maEndAnimation(), 0);
    const Posted* post = lastDynamicPost();
    ASSERT_NE(post, nullptr);
    // Playback starts where the clip starts on the timeline, at 10 s, so the new entrance is seen
    // at once.
    EXPECT_DOUBLE_EQ(post->info.value(K::seekTime).toDouble(), 10.0);
    EXPECT_TRUE(post->info.value(K::isNeedPlay).toBool());
    EXPECT_TRUE(fade->isSelected());
    EXPECT_FALSE(page->items()[0]->isSelected());
    EXPECT_TRUE(page->durationEnabled());

    // The clip's first frame fades up from black; its middle is as before.
    const QColor start = frameAt(10.05);
    // At 10.05 s the one-second fade is about a twentieth done, so the picture must be under half
    // as bright as before. At 13 s it has been over for two seconds, and the colour may differ
    // only by a small rendering tolerance.
    const QColor middle = frameAt(13);
    EXPECT_LT(start.red() + start.green() + start.blue(), (before.red() + before.green() + before.blue()) / 2);
    EXPECT_NEAR(middle.red(), before.red(), 12);

    // OK records one step; undo takes the animation off the record and the engine.
    w->click(w->editor->doneButton());
    ASSERT_EQ(ZVTrackUndoManager::sharedManager().undoArray().size(), 1);
    // The manager hands over the record and the timeline applies it, so the test has to connect
    // the two.
    ZVTrackUndoManager::sharedManager().undoWithFinishBlock(
        [&](bool, bool, const ZVTrackUndoModelPtr& r) { w->timeline->contentView()->undoActionWithModel(r); });
    EXPECT_TRUE(media->maConfig().isEmpty());
    // The fallback "?" tells an absent value from an empty one: a clip missing from the
    // description would fail here.
    EXPECT_EQ(EditorWindow::mediaOf(media->hMedia())["animation"].value("config", std::string("?")), "");
    const QColor undone = frameAt(10.05);
    EXPECT_NEAR(undone.red(), before.red(), 12);
}

TEST_F(AnimationPage, LengthRowKeepsToItsLimitsAndAnExitEndsAtTheClipsEnd) {
    ZVEditVideoDynamicView* page = openPage(cell);
    ASSERT_NE(page, nullptr);
    showCategory(page, "Out");
    ZVEditVideoDynamicItem* out = cellNamed(page, "fade_out");
    ASSERT_NE(out, nullptr);
    doubleClick(out);
    // The exit flag is what places the animation at the end; the start argument checked below
    // stays 0.
    EXPECT_EQ(media->maEndAnimation(), 1);
    // Tracing begins after the exit is chosen, so the call examined next belongs to the typed
    // length.
    rdVEDiagSetTrace(1);
    takeTrace();
    // A 2-s exit of a 6-s clip at 10 s starts at 6 + 10 - 2 = 14 s.
    w->commit(page->durationTextField(), "2");
    EXPECT_EQ(lastAnimationCall(takeTrace()).mid(1), (QStringList{"1", "0", "2000000"}));
    ASSERT_NE(lastDynamicPost(), nullptr);
    EXPECT_DOUBLE_EQ(lastDynamicPost()->info.value(K::seekTime).toDouble(), 14.0);

    // Each typed text is paired with what the row must show afterwards. Zero is raised to 0.01 and
    // 99 is cut to the clip's 6.00. Text that is no number ends at 0.01 too, but an empty field
    // goes back to the default 1.00.
    struct Case {
        const char* typed;
        const char* shown;
    } cases[] = {{"0", "0.01"}, {"99", "6.00"}, {"abc", "0.01"}, {"", "1.00"}, {"2.5", "2.50"}};
    for (const Case& c : cases) {
        w->commit(page->durationTextField(), c.typed);
        EXPECT_EQ(page->durationTextField()->stringValue(), QString::fromLatin1(c.shown)) << c.typed;
        // The stored length must equal the corrected text, so the row and the clip cannot drift
        // apart.
        EXPECT_DOUBLE_EQ(media->maDurationTime(), QString::fromLatin1(c.shown).toDouble()) << c.typed;
    }
    // The slider's left end is 0.10 s.
    dragTo(page->durationSlider(), 0);
    EXPECT_EQ(page->durationTextField()->stringValue(), QStringLiteral("0.10"));
    EXPECT_DOUBLE_EQ(media->maDurationTime(), 0.1);

    // A whole-clip entry runs the cut length; going back to an entrance sets 1.00 again.
    showCategory(page, "Loop");
    ASSERT_GE(page->items().size(), 2u);
    doubleClick(page->items()[1]);
    // The 0.10 left by the slider is replaced by the full six seconds, and the end flag set by the
    // exit returns to 0.
    EXPECT_EQ(page->durationTextField()->stringValue(), QStringLiteral("6.00"));
    EXPECT_DOUBLE_EQ(media->maDurationTime(), 6.0);
    EXPECT_EQ(media->maEndAnimation(), 0);
    showCategory(page, "In");
    doubleClick(page->items()[1]);
    // The six seconds of the whole-clip entry are not carried over to the entrance, although they
    // would be within its limit.
    EXPECT_EQ(page->durationTextField()->stringValue(), QStringLiteral("1.00"));
}

TEST_F(AnimationPage, LengthChangeWhileAnotherCategoryShowsKeepsTheClipsAnimation) {
    ZVEditVideoDynamicView* page = openPage(cell);
    ASSERT_NE(page, nullptr);
    showCategory(page, "In");
    // The last entrance: its position lies beyond the whole-clip category's short list.
    ZVEditVideoDynamicItem* last = page->items().back();
    // The path is copied now because the next category shows its own entries, and the cell may no
    // longer stand for this one.
    const QString chosen = last->itemModel()->materialItemPath;
    doubleClick(last);
    showCategory(page, "Loop");
    // Confirms the setup: the remembered position still belongs to the entrances and is past the
    // end of the list now shown. Looking up the clip's animation in the shown list by that
    // position would miss.
    ASSERT_LT(page->dataSourceArray().size(), size_t(page->currentItemIndex()) + 1);
    EXPECT_TRUE(page->durationEnabled());
    // The chosen entry is not part of this category, so nothing is marked, yet the length row
    // stays enabled because the clip is still animated.
    for (ZVEditVideoDynamicItem* item : page->items()) {
        EXPECT_FALSE(item->isSelected());
    }
    w->commit(page->durationTextField(), "2");
    // Only the length may change; the config and the entrance flag must be those chosen earlier.
    EXPECT_EQ(media->maConfig(), chosen);
    EXPECT_DOUBLE_EQ(media->maDurationTime(), 2.0);
    EXPECT_EQ(media->maEndAnimation(), 0);
}

TEST_F(AnimationPage, ResetAndCancelPutTheClipBack) {
    ZVEditVideoDynamicView* page = openPage(cell);
    ASSERT_NE(page, nullptr);
    showCategory(page, "In");
    doubleClick(page->items()[1]);
    ASSERT_FALSE(media->maConfig().isEmpty());
    rdVEDiagSetTrace(1);
    takeTrace();
    w->click(w->editor->resetButton());
    // Clearing is sent to the engine as an explicit call with no config and zero times, not just
    // dropped from the clip's record.
    EXPECT_EQ(lastAnimationCall(takeTrace()), (QStringList{"", "0", "0", "0"}));
    EXPECT_TRUE(media->maConfig().isEmpty());
    // The page still announces the change, but with nothing to show off it does not ask for
    // playback.
    EXPECT_FALSE(lastDynamicPost()->info.value(K::isNeedPlay).toBool());
    EXPECT_EQ(page->durationTextField()->stringValue(), QStringLiteral("1.00"));
    EXPECT_FALSE(page->durationEnabled());
    EXPECT_TRUE(page->items()[0]->isSelected());

    // An animated clip: several choices, then Cancel sends the hand-over values again.
    doubleClick(page->items()[2]);
    // OK makes this choice the clip's accepted state, which is what a later Cancel has to return
    // to.
    w->click(w->editor->doneButton());
    const QString kept = media->maConfig();
    ASSERT_FALSE(kept.isEmpty());
    page = openPage(cell);
    // On reopening, the page must already show the category of the clip's animation with its entry
    // marked.
    EXPECT_TRUE(cellNamed(page, page->dataSourceArray()[size_t(page->currentItemIndex())]->name)->isSelected());
    showCategory(page, "Out");
    doubleClick(page->items()[1]);
    // Both the entry and the length now differ from the accepted state, so Cancel has to restore
    // the two together.
    w->commit(page->durationTextField(), "3");
    takeTrace();
    w->click(w->editor->cancelButton());
    EXPECT_EQ(media->maConfig(), kept);
    const QStringList call = lastAnimationCall(takeTrace());
    EXPECT_EQ(call.value(0), kept);
    // The values are those of the kept entrance, flag 0 and one second, and not the flag 1 and
    // three seconds of the exit just tried.
    EXPECT_EQ(call.mid(1), (QStringList{"0", "0", "1000000"}));
    EXPECT_FALSE(lastDynamicPost()->info.value(K::isNeedPlay).toBool());
}

// A catalogue of the test's own: what is offered, and a package fetched earlier counts.
TEST(AnimationCatalogue, OffersPresentEntriesAndThoseWithoutIdAndFindsFetchedPackages) {
    zvtest::TempDir bundle;
    const QString root = QString::fromStdString(bundle.path());
    const QString cache = ZVFileManager::sharedManager().netMaterialPath() + "/mediaAnimate";
    QDir(cache).removeRecursively();
    // Creates the parent folders as needed. A failed open ends this helper only, so it shows up as
    // a test failure while the test goes on.
    auto write = [](const QString& path, const QByteArray& text) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    const QByteArray config = R"({"name":"x","kind":"in","keyframes":[{"t":0,"opacity":0},{"t":1,"opacity":1}]})";
    // The order and parents are mixed on purpose: "In" is listed last and must come out first,
    // while "Out" stays because its parent is not 0.
    write(root + "/mediaAnimate/category.json",
          R"({"data":[{"id":"1","name":"All","pid":0,"update_time":"1"},
                      {"id":"3","name":"Out","pid":1,"update_time":"1"},
                      {"id":"5","name":"Extra","pid":0,"update_time":"1"},
                      {"id":"2","name":"In","pid":0,"update_time":"1"}]})");
    // Each entry covers one case. "here" has a bundle folder, "missing" has no files, "later" has
    // id 0 and a package to fetch, and "fetched" exists only in the cache. The last name would
    // lead out of its own folder and must not be offered.
    write(root + "/mediaAnimate/SaveList_2.json",
          R"({"data":[{"id":"1","category_id":"2","name":"here","update_time":"1"},
                      {"id":"7","category_id":"2","name":"missing","update_time":"1"},
                      {"id":"0","category_id":"2","name":"later","update_time":"1","file_package":"http://127.0.0.1:9/p.zip"},
                      {"id":"8","category_id":"2","name":"fetched","update_time":"1"},
                      {"id":"9","category_id":"2","name":"../x","update_time":"1"}]})");
    // An empty list still leaves its category in the bar, with a count of zero.
    write(root + "/mediaAnimate/SaveList_3.json", R"({"data":[]})");
    write(root + "/mediaAnimate/2_here/config.json", config);
    write(cache + "/2_fetched/config.json", config);
    // The saved update time equals the one in the list, so the cached copy counts as current.
    write(cache + "/2_fetched/updatetime.json", R"({"update_time":"1"})");
    // The variable must be set before the page is constructed, as the page reads its catalogue
    // from there. It is removed right afterwards so later tests use the normal bundle.
    qputenv("ZV_MATERIALS_BUNDLE", root.toUtf8());
    ZVEditVideoDynamicView page;
    page.resize(600, 400);
    qunsetenv("ZV_MATERIALS_BUNDLE");

    // "In" goes first although its pid is 0; other categories with pid 0 are left out.
    ASSERT_EQ(page.materialCategoryArray().size(), 2u);
    EXPECT_EQ(page.materialCategoryArray()[0].name, QStringLiteral("In"));
    EXPECT_EQ(page.toolNameArray(), (QStringList{"In(3)", "Out(0)"}));
    QStringList names;
    for (const auto& e : page.itemsOfCategory("2")) {
        names << e->name;
    }
    EXPECT_EQ(names, (QStringList{"here", "later", "fetched"}));
    // Three offered entries plus the leading no-animation cell make four, so cell 1 matches entry
    // 0.
    ASSERT_EQ(page.items().size(), 4u);
    EXPECT_TRUE(page.items()[1]->isDowned());
    EXPECT_FALSE(page.items()[2]->isDowned()); // no id: offered, fetched on a press
    EXPECT_TRUE(page.items()[3]->isDowned());
    // The entry resolves to the config in the cache, since the bundle has no folder for it.
    EXPECT_EQ(page.itemsOfCategory("2")[2]->materialItemPath, cache + "/2_fetched/config.json");
    // The cache is shared with the application's other tests, so the planted package is taken out
    // again.
    QDir(cache).removeRecursively();
}

} // namespace
