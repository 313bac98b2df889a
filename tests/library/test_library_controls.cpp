// The library's small controls: the category strip's wrapping, the segment bar, the right-click
// menus' rows and codes, the grid's rubber-band arithmetic, the drop target and the properties
// sheet's texts.
#include "data/ZVLanguageManager.h"
#include "data/ZVTrackMaterialModel.h"
#include "fixtures/media_fixtures.h"
#include "kit/CustomBtn.h"
#include "kit/ZVButton.h"
#include "library/BaseMenuView.h"
#include "library/DragDropFileView.h"
#include "library/SourceSegmentView.h"
#include "library/SourceToolView.h"
#include "library/ZVAttributeController.h"
#include "library/ZVMultiSelectCollectionView.h"
#include "library_test_support.h"
#include "support/freed_memory.h"
#include "support/test_paths.h"
#include "timeline/timeline_test_support.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// The library suites clear the material cache and set the server address while others run.
[[maybe_unused]] const bool kOwnHome = tltest::usePrivateCacheAndConfig();

// Records what the strip reports to its delegate, in order: chosen indexes, new whole-strip frames
// and last-button frames. Because each call is appended, a test can tell one report from two and
// see that none came.
struct StripDelegate : SourceToolViewDelegate {
    std::vector<qint64> chosen;
    std::vector<QRect> refreshed;
    std::vector<QRect> lastItems;
    void sourceToolView(SourceToolView*, qint64 i) override { chosen.push_back(i); }
    void sourceToolViewRefreshFrame(SourceToolView*, const QRect& f) override { refreshed.push_back(f); }
    void sourceToolViewLastItemFrame(SourceToolView*, const QRect& f) override { lastItems.push_back(f); }
};

// Gives each title a fixed width of 100, so the expected positions do not depend on the machine's
// fonts. The width function, delegate and frame are in place before a test hands over titles,
// since the layout needs them. The parent owns the strip, while the delegate is held by address
// and has to outlive the clicks and rebuilds.
SourceToolView* strip(QWidget* parent, StripDelegate& d, int width) {
    auto* s = new SourceToolView(parent);
    s->setWidthFunction([](const QString&, double) { return 100.0; });
    s->setDelegate(&d);
    s->setFrame(QRect(0, 0, width, 30));
    return s;
}

} // namespace

// Traces the wrapping with numbers. A text width of 100 gives a button of 104, and the second
// button starts at 135, 31 past the end of the first. At that pitch the third would run from 270
// to 374, beyond the strip's 300, so it begins a second row at x 0, y 30. Two rows of 30 make the
// height 60, and that growth is reported once.
TEST(CategoryStrip, WrapsIntoRowsAndGrowsOnce) {
    QWidget host;
    StripDelegate d;
    SourceToolView* s = strip(&host, d, 300);
    s->setDataSource({"a", "b", "c"});
    ASSERT_EQ(s->buttons().size(), 3u);
    EXPECT_EQ(s->buttons()[0]->geometry(), QRect(0, 0, 104, 30));
    EXPECT_EQ(s->buttons()[1]->geometry(), QRect(135, 0, 104, 30));
    EXPECT_EQ(s->buttons()[2]->geometry(), QRect(0, 30, 104, 30));
    EXPECT_EQ(s->height(), 60);
    ASSERT_EQ(d.refreshed.size(), 1u);
    EXPECT_EQ(d.refreshed[0].height(), 60);
    ASSERT_FALSE(d.lastItems.empty());
    EXPECT_EQ(d.lastItems.back(), QRect(0, 30, 104, 30));

    // Titles that fit on one row: no new frame, still the last button's frame.
    StripDelegate d2;
    // Two buttons end at 239, inside 300, so the height stays at the 30 it was given and no
    // refresh is due.
    SourceToolView* one = strip(&host, d2, 300);
    one->setDataSource({"a", "b"});
    EXPECT_EQ(one->height(), 30);
    EXPECT_TRUE(d2.refreshed.empty());
    EXPECT_EQ(d2.lastItems.size(), 1u);

    // No titles, or no width, keep the old buttons.
    const std::vector<CustomBtn*> before = one->buttons();
    one->setDataSource({});
    // Compares pointers, not titles: the same button objects must still be there, so an empty list
    // causes no rebuild at all.
    EXPECT_EQ(one->buttons(), before);
}

TEST(CategoryStrip, ClickHighlightsAndReportsEvenTheSameButton) {
    QWidget host;
    host.resize(400, 100);
    StripDelegate d;
    SourceToolView* s = strip(&host, d, 300);
    s->setDataSource({"a", "b", "c"});
    host.show();
    QTest::mouseClick(s->buttons()[1], Qt::LeftButton);
    QTest::mouseClick(s->buttons()[1], Qt::LeftButton);
    // Both clicks must arrive, though the second one changes no selection; a delegate may use the
    // repeat to reload.
    EXPECT_EQ(d.chosen, (std::vector<qint64>{1, 1}));
    EXPECT_EQ(s->selectedIndex(), 1);
    EXPECT_FALSE(s->buttons()[0]->isHighlighted());
    EXPECT_TRUE(s->buttons()[1]->isHighlighted());
    // Setting the index alone changes nothing until the next rebuild.
    s->setSelectedIndex(2);
    EXPECT_TRUE(s->buttons()[1]->isHighlighted());
    // Handing the strip its own titles forces a rebuild, and the new buttons take their highlight
    // from the stored index 2.
    s->setDataSource(s->dataSource());
    EXPECT_TRUE(s->buttons()[2]->isHighlighted());
}

// Choosing "All" on a catalogue page reloads the strip (its title carries the count) from the
// click's own report, so the clicked button is replaced under its click; again when it is already
// chosen. Freed memory is poisoned, so that a button used after its deletion crashes here.
TEST(CategoryStrip, AChoiceThatReloadsTheStripKeepsItsButtonsSound) {
    // Rebuilds the strip from inside the report of a click. The base class records the index
    // first, so the count in the title already includes the click being handled: the first click
    // gives "All(1)".
    struct Reloading : StripDelegate {
        void sourceToolView(SourceToolView* s, qint64 i) override {
            StripDelegate::sourceToolView(s, i);
            s->setDataSource({QStringLiteral("All(%1)").arg(chosen.size()), "b", "c"});
        }
    } d;
    QWidget host;
    host.resize(400, 100);
    SourceToolView* s = strip(&host, d, 300);
    s->setDataSource({"All(0)", "b", "c"});
    host.show();
    {
        // The poison covers just the clicks and the deletions they cause; it ends with this block,
        // before the results are compared.
        zvtest::PoisonFreedMemory poison;
        // Clicks button 0, then 1, then 0 again. The buttons are fetched anew in each pass,
        // because the previous click replaced them and an old pointer would be dead.
        for (int i = 0; i < 3; ++i) {
            QTest::mouseClick(s->buttons()[i == 1 ? 1 : 0], Qt::LeftButton);
            // Qt holds objects passed to deleteLater until the event loop gets to them, and no
            // loop runs between these clicks. Sending the deferred deletes by hand, for all
            // receivers, makes the old buttons go before the next click.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    EXPECT_EQ(d.chosen, (std::vector<qint64>{0, 1, 0}));
    ASSERT_EQ(s->buttons().size(), 3u);
    EXPECT_EQ(s->buttons()[0]->title(), QStringLiteral("All(3)"));
    EXPECT_TRUE(s->buttons()[0]->isHighlighted());
    // Searches the strip's child widgets rather than its own list, so a replaced button that was
    // dropped from the list but not deleted would be counted too.
    EXPECT_EQ(s->findChildren<CustomBtn*>().size(), 3) << "replaced buttons stay in the strip";
}

// The bar numbers its buttons from a base that depends on the title count: 103 for two titles, 100
// for three or four. The content width is the buttons plus one point between neighbours: 2 × 94 +
// 1 = 189 and 4 × 94 + 3 = 379.
TEST(SegmentBar, WidthsTagBasesAndClicks) {
    EXPECT_EQ(SourceSegmentView::buttonWidth(2), 94);
    EXPECT_EQ(SourceSegmentView::buttonWidth(3), 94);
    EXPECT_EQ(SourceSegmentView::buttonWidth(4), 94);

    struct Rec : SourceSegmentViewDelegate {
        std::vector<qint64> clicks;
        void sourceSegmentView(SourceSegmentView*, qint64 i) override { clicks.push_back(i); }
    } rec;
    QWidget host;
    host.resize(400, 40);
    auto* two = new SourceSegmentView(&host);
    two->setGeometry(0, 0, 190, 22);
    two->setDelegate(&rec);
    two->setTitleArray({"Music", "Sound"});
    EXPECT_EQ(two->tagBase(), 103);
    EXPECT_EQ(two->contentWidth(), 189);
    host.show();
    QTest::mouseClick(two->buttons()[0], Qt::LeftButton); // already selected: nothing
    QTest::mouseClick(two->buttons()[1], Qt::LeftButton);
    // One entry for two clicks: the click on the selected segment is not reported. The value is
    // the position 1, not a tag counted from 103.
    EXPECT_EQ(rec.clicks, std::vector<qint64>{1});
    // The selection has moved, so the first button falls back to state 0 and the second takes
    // state 3.
    EXPECT_EQ(two->buttons()[0]->buttonState(), 0u);
    EXPECT_EQ(two->buttons()[1]->buttonState(), 3u);

    SourceSegmentView four;
    four.setTitleArray({"a", "b", "c", "d"});
    EXPECT_EQ(four.tagBase(), 100);
    EXPECT_EQ(four.contentWidth(), 379);
    SourceSegmentView three;
    three.setTitleArray({"a", "b", "c"});
    EXPECT_EQ(three.tagBase(), 100);
    // A tag is the base plus the position: 100 + 1 for the second button.
    EXPECT_EQ(three.buttons()[1]->tag(), 101);
}

// Clicks through the rows of each menu type and compares the codes sent. The language is set first
// because a label is compared with its English text further down.
TEST(RightClickMenu, TypesGiveRowsAndCodes) {
    ZVLanguageManager::sharedManager().setCurrentLanguageString(QStringLiteral("en"));
    struct Rec : BaseMenuViewDelegate {
        std::vector<int> codes;
        void menuView(BaseMenuView*, int code) override { codes.push_back(code); }
    } rec;
    BaseMenuView menu(QStringLiteral("menu"), 3, QString(), {});
    menu.setMDelegate(&rec);
    // Pairs each type with the codes its rows send, from top to bottom. A code is not a row
    // position: type 2 has no row for code 2, so its second row sends 3. Types 5 and 0 give a menu
    // without rows.
    const std::vector<std::pair<int, std::vector<int>>> table = {
        {1, {1, 2, 3, 4, 5, 6}}, {2, {1, 3, 4, 5, 6}}, {3, {1, 2, 3}}, {4, {1, 3}}, {5, {}}, {0, {}}};
    for (const auto& [type, codes] : table) {
        SCOPED_TRACE(type);
        menu.updateMenuType(type, QStringLiteral("/m.mp4"), {2, 5});
        // Fetched after each update, since the rows belong to the type just set. The size is
        // asserted first, so a wrong row count stops the test before the clicks.
        const QList<BaseMenuItemView*> rows = menu.rowViews();
        ASSERT_EQ(rows.size(), static_cast<qsizetype>(codes.size()));
        rec.codes.clear();
        for (BaseMenuItemView* row : rows) {
            QTest::mouseClick(row->contextView(), Qt::LeftButton);
        }
        EXPECT_EQ(rec.codes, codes);
        // The selection handed over with the update must come back unchanged, in the same order
        // and also for types without rows.
        EXPECT_EQ(menu.selectItemArray(), (QList<qint64>{2, 5}));
    }
    // Rows follow the interface language at the next update.
    menu.updateMenuType(2, QString(), {});
    // Keeps a copy of the text, so the comparison still works after the next update. Row 1 of type
    // 2 is the one that sends code 3.
    const QString english = menu.rowViews()[1]->contextView()->itemLabel()->text();
    EXPECT_EQ(english, QStringLiteral("Preview"));
    ZVLanguageManager::sharedManager().setCurrentLanguageType(ZVLanguageTypeChinese);
    menu.updateMenuType(2, QString(), {});
    EXPECT_NE(menu.rowViews()[1]->contextView()->itemLabel()->text(), english);
    // The language manager is shared by the whole process, so English is put back for the tests
    // that follow.
    ZVLanguageManager::sharedManager().setCurrentLanguageType(ZVLanguageTypeEnglish);
}

// Checks the static arithmetic without building a grid, using the default layout. At width 400 the
// three columns have two gaps of 57.5, together 115, which leaves 285 for tiles and insets.
TEST(RubberBand, ColumnsGapAndCellArithmetic) {
    const ZVMultiSelectCollectionView::FlowLayout l;
    EXPECT_EQ(ZVMultiSelectCollectionView::columnsFor(400, l), 3);
    EXPECT_EQ(ZVMultiSelectCollectionView::columnsFor(300, l), 2);
    EXPECT_EQ(ZVMultiSelectCollectionView::columnsFor(200, l), 1);
    EXPECT_DOUBLE_EQ(ZVMultiSelectCollectionView::columnGap(400, 3, l), 57.5);
    EXPECT_EQ(ZVMultiSelectCollectionView::columnGap(200, 1, l), 0); // one column: no division by zero

    // One band over a grid: its width, the band's rectangle in grid coordinates, the number of
    // items and the indexes it must select. The text names the case when it fails.
    struct Case {
        const char* what;
        double width;
        QRectF band;
        qint64 items;
        QList<qint64> expected;
    };
    // Indexes run row by row, so with three columns the tile in row 1, column 2 is 1 × 3 + 2 = 5;
    // that is why a band down the last column gives 2 and 5. Five items fill two rows, and a band
    // starting at y 250 lies below both. A band without width selects nothing, even where it
    // crosses a row.
    const std::vector<Case> cases = {
        {"left of tile 0 to right of tile 2", 400, QRectF(QPointF(5, 10), QPointF(395, 50)), 6, {0, 1, 2}},
        {"gap after tile 0 into tile 1", 400, QRectF(QPointF(105, 10), QPointF(192, 50)), 6, {1}},
        {"column 2 over two rows", 400, QRectF(QPointF(330, 10), QPointF(395, 120)), 7, {2, 5}},
        {"below the last tile", 400, QRectF(QPointF(5, 250), QPointF(300, 290)), 5, {}},
        {"zero width", 400, QRectF(50, 10, 0, 100), 6, {}},
        // One column: a corner in the right inset stays in the only column.
        {"one column, corner right of it", 200, QRectF(QPointF(5, 10), QPointF(150, 200)), 6, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ZVMultiSelectCollectionView::itemsInBand(c.band, c.width, c.items, l), c.expected);
    }
}

// Drags from (100, 100) into each of the four quadrants, past the edges of a 400 by 300 grid. The
// loose corner is clamped first and the rectangle then put in order: (-50, 500) becomes (0, 300),
// giving x 0 to 100 and y 100 to 300.
TEST(RubberBand, BandStaysInsideTheGrid) {
    const QSizeF bounds(400, 300);
    using V = ZVMultiSelectCollectionView;
    EXPECT_EQ(*V::bandFrame({100, 100}, {-50, 500}, bounds), QRectF(0, 100, 100, 200));
    EXPECT_EQ(*V::bandFrame({100, 100}, {-50, -50}, bounds), QRectF(0, 0, 100, 100));
    EXPECT_EQ(*V::bandFrame({100, 100}, {900, -20}, bounds), QRectF(100, 0, 300, 100));
    EXPECT_EQ(*V::bandFrame({100, 100}, {900, 900}, bounds), QRectF(100, 100, 300, 200));
    // Without horizontal movement the result is empty and must not be dereferenced, unlike the
    // four above.
    EXPECT_FALSE(V::bandFrame({100, 100}, {100, 150}, bounds)); // dx = 0: no case, the band stays
}

// Sends the drag events to a child widget; Qt offers a drag enter to the parents in turn until one
// accepts it. The mime data has to outlive the events, which keep just a pointer to it.
TEST(DropTarget, AcceptsFilesAndFoldersRefusesText) {
    struct Rec : DragDropViewDelegate {
        std::vector<QStringList> lists;
        int performed = 0;
        void dragDropView(DragDropFileView*, const QStringList& l) override { lists.push_back(l); }
        void dragDropViewPerformDrag(DragDropFileView*) override { ++performed; }
    } rec;
    QWidget host;
    host.resize(300, 300);
    auto* drop = new DragDropFileView(&host);
    drop->setGeometry(host.rect());
    drop->setDropDelegate(&rec);
    auto* child = new QWidget(drop); // drops on what lies inside reach the target
    child->setGeometry(10, 10, 100, 100);
    host.show();
    zvtest::TempDir dir;

    QMimeData text;
    text.setText(QStringLiteral("some text"));
    QDragEnterEvent refused(QPoint(20, 20), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(child, &refused);
    EXPECT_FALSE(refused.isAccepted());

    QMimeData folder;
    folder.setUrls({QUrl::fromLocalFile(QString::fromStdString(dir.path()))});
    QDragEnterEvent accepted(QPoint(20, 20), Qt::CopyAction, &folder, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(child, &accepted);
    EXPECT_TRUE(accepted.isAccepted());
    EXPECT_EQ(accepted.dropAction(), Qt::CopyAction);
    // Qt passes a drop to the widget that accepted the drag enter, so this event works only after
    // the accepted one above.
    QDropEvent dropped(QPointF(20, 20), Qt::CopyAction, &folder, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(child, &dropped);
    ASSERT_EQ(rec.lists.size(), 1u);
    // The delegate gets the plain local path, not the file URL that the mime data carried.
    EXPECT_EQ(rec.lists[0], QStringList{QString::fromStdString(dir.path())});
    EXPECT_EQ(rec.performed, 1);
}

// Formats a record filled by hand, without a sheet on screen. Size divides by 1024 twice: 1572864
// / 1048576 = 1.50 MB. Bit rates divide by 1000: 2500000 becomes 2500.00 kbps. The total time is
// in seconds, so 180 reads 00:03:00.
TEST(PropertiesSheet, FormatsSizeDurationAndRates) {
    ZVTrackMaterialModel r;
    r.setName(QStringLiteral("trip.mp4"));
    r.setFilePath(QStringLiteral("/m/trip.mp4"));
    r.setFileSize(1572864);
    r.setMediaTotalTime(180);
    r.setIsVideo(true);
    r.setWidth(1920);
    r.setHeight(1080);
    r.setFrameRate(25);
    r.setVideoBitRate(2500000);
    r.setAudioBitRate(128000);
    r.setNChannels(2);
    auto v = ZVAttributeController::valuesOf(r);
    EXPECT_EQ(v[ZVAttributeController::Size], QStringLiteral("1.50 MB"));
    EXPECT_EQ(v[ZVAttributeController::Duration], QStringLiteral("00:03:00"));
    EXPECT_EQ(v[ZVAttributeController::Resolution], QStringLiteral("1920 x 1080"));
    EXPECT_EQ(v[ZVAttributeController::FrameRate], QStringLiteral("25.00 fps"));
    EXPECT_EQ(v[ZVAttributeController::VideoBitRate], QStringLiteral("2500.00 kbps"));
    EXPECT_EQ(v[ZVAttributeController::AudioBitRate], QStringLiteral("128.00 kbps"));
    EXPECT_EQ(v[ZVAttributeController::Channels], QStringLiteral("2"));
}

// Builds the sheet over three generated files: a video with sound, a song and a file that is no
// media at all. The assertions on writing them stop the test early, so a failed fixture is not
// taken for a failed probe.
TEST(PropertiesSheet, ProbesRealFiles) {
    ZVLanguageManager::sharedManager().setCurrentLanguageString(QStringLiteral("en"));
    zvtest::TempDir dir;
    zvtest::VideoSpec spec;
    spec.fps = 25;
    spec.seconds = 2;
    spec.toneHz = 440;
    ASSERT_TRUE(zvtest::makeColorVideo(dir.file("clip.mp4"), spec));
    ASSERT_TRUE(zvtest::makeTone(dir.file("song.mp3"), 440, 1));
    ASSERT_TRUE(zvtest::writeBytes(dir.file("broken.mp4"), "not a video"));

    ZVAttributeController video(QString::fromStdString(dir.file("clip.mp4")));
    EXPECT_EQ(video.valueText(ZVAttributeController::Duration), QStringLiteral("00:00:02"));
    EXPECT_EQ(video.valueText(ZVAttributeController::Resolution), QStringLiteral("320 x 240"));
    EXPECT_EQ(video.valueText(ZVAttributeController::FrameRate), QStringLiteral("25.00 fps"));
    EXPECT_EQ(video.valueText(ZVAttributeController::VideoEncoder), QStringLiteral("h264"));
    EXPECT_EQ(video.titleText(ZVAttributeController::Size), QStringLiteral("Size:"));
    // The sheet is not shown here, so it gets its preferred size by hand before the picture is
    // taken.
    video.resize(video.sizeHint());
    video.grab().save(zvtest::screenshotPath(QStringLiteral("library_properties.png")));

    ZVAttributeController song(QString::fromStdString(dir.file("song.mp3")));
    EXPECT_EQ(song.valueText(ZVAttributeController::AudioEncoder), QStringLiteral("mp3"));
    EXPECT_EQ(song.valueText(ZVAttributeController::Channels), QStringLiteral("2"));
    // A file without a picture leaves the resolution empty instead of showing zeros.
    EXPECT_TRUE(song.valueText(ZVAttributeController::Resolution).isEmpty());

    // An unreadable file still gets a sheet with its name. Duration falls back to zeros while the
    // encoder stays empty. Its 11 bytes are far below 0.01 MB, so the size reads 0.00 MB.
    ZVAttributeController broken(QString::fromStdString(dir.file("broken.mp4")));
    EXPECT_EQ(broken.valueText(ZVAttributeController::Name), QStringLiteral("broken.mp4"));
    EXPECT_EQ(broken.valueText(ZVAttributeController::Duration), QStringLiteral("00:00:00"));
    EXPECT_EQ(broken.valueText(ZVAttributeController::Size), QStringLiteral("0.00 MB"));
    EXPECT_TRUE(broken.valueText(ZVAttributeController::AudioEncoder).isEmpty());
}
