/*
 * Checks a timeline clip cell from the record it shows down to its pixels. The small helpers build
 * records in memory and wrap each in a cell; tests then change the record, scale or selection and
 * read back frames, markers, labels and colours. Thumbnail tests share one generated video and
 * must run the main loop, because pictures arrive there after the request has returned. One test
 * drives the engine through the shared virtual video and removes its clip at the end. The
 * interface language is shared by the whole process too, so tests that switch it put the old value
 * back.
 */
#include "data/VEVirualVideo.h"
#include "data/ZVLanguageManager.h"
#include "fixtures/media_fixtures.h"
#include "kit/ZVFlippedImageView.h"
#include "kit/ZVLabel.h"
#include "platform/Dispatch.h"
#include "platform/Json.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "rdve_diag.h"
#include "support/pointer.h"
#include "support/test_paths.h"
#include "timeline/ZVTrackColors.h"
#include "timeline/ZVTrackContentItem.h"
#include "timeline/ZVTrackMaterialView.h"
#include "timeline/ZVTrackTransitionView.h"
#include "timeline/ZVTrackZoomView.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QPointer>
#include <QTest>

namespace {

// Times are in seconds: origin is the place on the timeline, left and right are the cut within the
// source. No file path is set, so the record has no engine medium until a test adds it to the
// virtual video.
ZVTrackMaterialModelPtr material(quint64 kind, double origin, double left, double right) {
    auto m = std::make_shared<ZVTrackMaterialModel>();
    m->setMaterialType(kind);
    m->setMediaOriginTime(origin);
    m->setMediaLeftTime(left);
    m->setMediaRightTime(right);
    m->setName("clip name");
    return m;
}

VEZoomModelPtr zoomSegment(double start, double duration) {
    auto z = std::make_shared<VEZoomModel>();
    z->setStartTime(start);
    z->setDurationTime(duration);
    return z;
}

// A cell made the way the timeline makes one: provisional width 10 on a 73-pt row.
std::unique_ptr<ZVTrackMaterialView> cellFor(const ZVTrackMaterialModelPtr& m, double secondWidth, double height = 73) {
    // The width of 10 lasts until both the record and the scale are known; y and height are kept
    // from here. The tracking areas come last because they are worked out from the final width.
    auto cell = std::make_unique<ZVTrackMaterialView>(QRectF(0, 2, 10, height));
    cell->setMaterialModel(m);
    cell->setSecondWidth(secondWidth);
    cell->customUpdateTrackingAreas();
    return cell;
}

// The rule is x = origin × secondWidth and width = (right − left) ÷ speed × secondWidth. In the
// first row 10 s at speed 2 take 5 s on the timeline, and 5 × 50 gives 250.
TEST(TrackMaterialView, FramesItselfFromTimesAndSpeed) {
    struct Case {
        quint64 kind;
        double videoSpeed, audioSpeed;
        double origin, left, right, secondWidth;
        double x, width;
    };
    const Case cases[] = {
        {MaterialTypeVideo, 2, 1, 1, 0, 10, 50, 50, 250},    // sped-up video
        {MaterialTypeVoice, 1, 0.5, 0, 1, 5, 50, 0, 400},    // slowed-down recording
        {MaterialTypePIPSticker, 4, 1, 2, 0, 8, 10, 20, 20}, // stickers follow the video speed
        {MaterialTypePhoto, 3, 1, 0, 0, 3, 100, 0, 300},     // photos always play at 1
        {MaterialTypeMusic, 1, 0, 0, 0, 2, 100, 0, 200},     // a broken speed counts as 1
        {MaterialTypeVideo, -1, 1, 0.5, 0, 2, 120, 60, 240},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        auto m = material(c.kind, c.origin, c.left, c.right);
        // Both speeds are set for every kind, so reading the wrong one shows up in the width: the
        // voice row would come out 200 wide instead of 4 ÷ 0.5 × 50 = 400.
        m->media()->setVideoSpeed(c.videoSpeed);
        m->audio()->setAudioSpeed(c.audioSpeed);
        auto cell = cellFor(m, c.secondWidth);
        EXPECT_DOUBLE_EQ(cell->frame().x(), c.x);
        EXPECT_DOUBLE_EQ(cell->frame().width(), c.width);
        EXPECT_DOUBLE_EQ(cell->frame().y(), 2);
        EXPECT_DOUBLE_EQ(cell->frame().height(), 73);
    }
    // Moved from outside: the widget is never read back; the frame from the times stays the truth
    // and the next placement puts the widget back on it.
    auto moved = cellFor(material(MaterialTypeMusic, 1.01, 0, 4), 50, 33);
    // The frame keeps its fraction, 1.01 × 50 = 50.5, while the widget has whole pixels. Reading
    // the frame back from the widget would lose the half point.
    const QRectF truth = moved->frame();
    EXPECT_DOUBLE_EQ(truth.x(), 50.5);
    moved->setGeometry(30, 40, 300, 33);
    moved->show();
    // Delivers the pending move and resize events, which must not alter the frame.
    QApplication::processEvents();
    EXPECT_EQ(moved->frame(), truth);
    moved->placeWidget();
    // 50.5 rounds up to 51 for the widget.
    EXPECT_EQ(moved->geometry(), QRect(51, 2, 200, 33));
    // The label starts 23 pt in, after the icon, and stops 4 pt before the right edge, which makes
    // the 27.
    EXPECT_EQ(moved->nameLabel()->width(), 200 - 27);
    // Before a scale is known the frame from creation stays.
    ZVTrackMaterialView early(QRectF(5, 2, 10, 33));
    early.setMaterialModel(material(MaterialTypeMusic, 3, 0, 4));
    EXPECT_EQ(early.frame(), QRectF(5, 2, 10, 33));
    // The record set before stays in place, so callers cannot clear a cell by passing null.
    early.setMaterialModel(nullptr);
    EXPECT_NE(early.materialModel(), nullptr) << "a missing record is ignored";
}

TEST(TrackMaterialView, ShowsPictureIconAndLabelsByKind) {
    QImage thumb(160, 90, QImage::Format_RGB32);
    thumb.fill(Qt::red);
    auto video = material(MaterialTypeVideo, 0, 0, 4);
    video->setThumImage(thumb);
    auto cell = cellFor(video, 50);
    EXPECT_FALSE(cell->contentImageView()->isHidden());
    // 73 × 160 ÷ 90 = 129.8, rounded to 130. The slots of the thumbnail strip cut the fraction off
    // instead.
    EXPECT_EQ(cell->contentImageView()->geometry(), QRect(0, 0, 130, 73)) << "picture width follows its ratio";
    EXPECT_FALSE(cell->iconImageView()->isHidden());
    EXPECT_FALSE(cell->nameLabel()->isHidden());
    EXPECT_TRUE(cell->describeLabel()->isHidden());
    EXPECT_EQ(cell->nameLabel()->stringValue(), "clip name");
    EXPECT_EQ(cell->nameLabel()->geometry(), QRect(23, 2, 200 - 27, 20));

    auto music = material(MaterialTypeMusic, 0, 0, 4);
    auto audioCell = cellFor(music, 50, 33);
    EXPECT_TRUE(audioCell->contentImageView()->isHidden()) << "no thumbnail, no picture";
    EXPECT_FALSE(audioCell->iconImageView()->isHidden());
    EXPECT_FALSE(audioCell->nameLabel()->isHidden());
    // Cells of one kind share one icon, not a picture drawn for each of a thousand clips.
    auto otherVideoCell = cellFor(material(MaterialTypeVideo, 4, 0, 4), 50);
    // Copies of a Qt image share their pixel data and their cache key, so equal keys mean that one
    // picture serves both cells.
    EXPECT_EQ(otherVideoCell->iconImageView()->image().cacheKey(), cell->iconImageView()->image().cacheKey());
    EXPECT_NE(audioCell->iconImageView()->image().cacheKey(), cell->iconImageView()->image().cacheKey());

    auto subtitle = material(MaterialTypeSubtitle, 0, 0, 4);
    auto subtitleCell = cellFor(subtitle, 50, 33);
    EXPECT_FALSE(subtitleCell->describeLabel()->isHidden());
    EXPECT_TRUE(subtitleCell->nameLabel()->isHidden());
    EXPECT_TRUE(subtitleCell->iconImageView()->isHidden());

    auto transition = material(MaterialTypeTransition, 0, 0, 1);
    auto transitionCell = cellFor(transition, 50);
    // A transition is shown as a badge on a clip's cell, so a cell holding a transition record
    // itself keeps all its parts hidden.
    for (const ZVTrackCellPart* part :
         {transitionCell->contentImageView(), transitionCell->iconImageView(), transitionCell->nameLabel(),
          transitionCell->describeLabel(), transitionCell->transitionImageView()}) {
        EXPECT_TRUE(part->isHidden());
    }
}

TEST(TrackMaterialView, SelectionBadgeAndZoomMarkers) {
    auto m = material(MaterialTypeVideo, 0, 0, 8); // 400 pt at 50 pt/s
    auto cell = cellFor(m, 50);
    // Adding does two things: it appends the segment to the medium's list and creates the marker.
    // The medium's selected segment follows the newest one, so it is 1 after two additions.
    auto* first = cell->addZoomModelToTrackView(zoomSegment(0, 2));
    auto* last = cell->addZoomModelToTrackView(zoomSegment(6, 2));
    EXPECT_EQ(m->media()->zoomModelArray().size(), 2u);
    EXPECT_EQ(m->media()->selectedZoom(), 1);
    EXPECT_DOUBLE_EQ(first->frame().x(), 2) << "a segment at 0 s starts 2 pt inside";
    EXPECT_DOUBLE_EQ(first->frame().width(), 100);
    EXPECT_DOUBLE_EQ(first->frame().y(), (73 - 30) / 2.0);
    // 6 s × 50 = 300, and the full 100 pt would end exactly at the cell's edge of 400. With 98 the
    // marker stops at 398, which mirrors the 2 pt kept free at the left.
    EXPECT_DOUBLE_EQ(last->frame().x(), 300);
    EXPECT_DOUBLE_EQ(last->frame().width(), 98) << "a segment reaching the right edge is 2 pt narrower";

    cell->setZoomSelectedIndex(1);
    EXPECT_TRUE(last->isSelected());
    EXPECT_FALSE(first->isSelected());
    // With two markers the valid indexes are 0 and 1. For 2 the cell keeps the number, but neither
    // the markers nor the medium's own selection move.
    cell->setZoomSelectedIndex(2);
    EXPECT_EQ(cell->zoomSelectedIndex(), 2);
    EXPECT_TRUE(last->isSelected()) << "an index past the markers is only stored";
    EXPECT_EQ(m->media()->selectedZoom(), 1);

    // Selected beforehand so that selecting the cell has something to clear. Selecting the cell
    // drops the transition and zoom selections, and the medium's selected segment becomes -1.
    cell->setTransitionSelected(true);
    cell->setSelected(1);
    EXPECT_EQ(cell->borderColor(), QColor(0xFF, 0xED, 0xD1));
    EXPECT_FALSE(cell->transitionSelected());
    EXPECT_FALSE(last->isSelected());
    EXPECT_EQ(m->media()->selectedZoom(), -1);
    // Set again because selecting the cell has just cleared it; the next call must leave it alone.
    cell->setTransitionSelected(true);
    cell->setSelected(0);
    EXPECT_EQ(cell->borderColor(), QColor(0x2E, 0x36, 0x4E));
    EXPECT_TRUE(cell->transitionSelected()) << "deselecting changes only the border";

    // Transition badge: the transition's length, at most the cell's width less 4.
    auto transition = material(MaterialTypeTransition, 0, 0, 1.5);
    // The badge sits 2 pt inside the right edge and is centred vertically: 1.5 s × 50 = 75 wide,
    // so it starts at 400 − 75 − 2 = 323.
    cell->refreshTransitionImageView(transition);
    EXPECT_FALSE(cell->transitionImageView()->isHidden());
    EXPECT_EQ(m->transitionModel(), transition);
    EXPECT_EQ(cell->transitionImageView()->geometry(), QRectF(400 - 75 - 2, (73 - 30) / 2.0, 75, 30).toRect());
    // 20 s would need 1000 pt. The limit of 400 − 4 leaves 396, with 2 pt free on either side.
    auto longTransition = material(MaterialTypeTransition, 0, 0, 20);
    cell->refreshTransitionImageView(longTransition);
    EXPECT_EQ(cell->transitionImageView()->geometry().width(), 396);
    EXPECT_EQ(cell->transitionImageView()->geometry().x(), 2);
    // A new scale lays the visible badge out at one second.
    cell->setSecondWidth(25);
    // The cell is now 8 × 25 = 200 pt wide and the badge 25, although the transition it stands for
    // lasts 20 s.
    EXPECT_EQ(cell->transitionImageView()->geometry(), QRectF(200 - 25 - 2, (73 - 30) / 2.0, 25, 30).toRect());

    // Deleting: indexes outside the markers change nothing.
    cell->deleteZoomViewAtIndex(-1);
    cell->deleteZoomViewAtIndex(2);
    EXPECT_EQ(cell->zoomViewArray().size(), 2);
    EXPECT_EQ(m->media()->zoomModelArray().size(), 2u);
    // Without an engine medium only the marker goes.
    cell->deleteZoomViewAtIndex(0);
    EXPECT_EQ(cell->zoomViewArray().size(), 1);
    EXPECT_EQ(m->media()->zoomModelArray().size(), 2u);
    cell->updateZoomView();
    EXPECT_EQ(cell->zoomViewArray().size(), 2) << "rebuilt from the medium's segments";
}

TEST(TrackMaterialView, ResizeZonesShowTheResizeCursor) {
    // Declared before the cells so that it is destroyed after them. A Qt parent deletes the
    // children it still has, and these live on the stack.
    QWidget row;
    row.resize(600, 80);
    auto m = material(MaterialTypeMusic, 1, 0, 4);
    ZVTrackMaterialView wide(QRectF(0, 2, 10, 73), &row);
    wide.setMaterialModel(m);
    wide.setSecondWidth(50); // x 50, 200 wide
    wide.customUpdateTrackingAreas();
    EXPECT_EQ(wide.leftArea(), QRectF(1, 0, 15, 73));
    // Both zones are 15 wide and lie 1 pt inside the edges: 1 to 16 on the left, 184 to 199 on the
    // right.
    EXPECT_EQ(wide.rightArea(), QRectF(200 - 15 - 1, 0, 15, 73));

    // An origin of 8 s puts this cell at 400 pt, clear of the wide one at 50 to 250, so it cannot
    // take the pointer moves meant for that one.
    auto narrowRecord = material(MaterialTypeMusic, 8, 0, 0.4);
    ZVTrackMaterialView narrow(QRectF(0, 2, 10, 73), &row);
    narrow.setMaterialModel(narrowRecord);
    narrow.setSecondWidth(50); // 20 pt wide
    narrow.customUpdateTrackingAreas();
    EXPECT_EQ(narrow.leftArea().width(), 10) << "narrower than 30 pt: half the width each";
    // Half of 20 is 10, and 20 − 10 − 1 puts the zone at 9.
    EXPECT_EQ(narrow.rightArea(), QRectF(9, 0, 10, 73));

    row.show();
    // The pointer moves below need a window that is really on screen, so the test stops here if it
    // does not appear.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
    // Starts from the middle, outside both zones, so that the change of cursor at x 5 comes from
    // entering the left zone.
    ASSERT_TRUE(zvtest::movePointer(&wide, QPoint(100, 30)));
    EXPECT_EQ(wide.cursor().shape(), Qt::ArrowCursor);
    ASSERT_TRUE(zvtest::movePointer(&wide, QPoint(5, 30)));
    EXPECT_EQ(wide.cursor().shape(), Qt::SizeHorCursor);
    ASSERT_TRUE(zvtest::movePointer(&wide, QPoint(100, 30)));
    EXPECT_EQ(wide.cursor().shape(), Qt::ArrowCursor) << "leaving the zone restores the arrow";
    ASSERT_TRUE(zvtest::movePointer(&wide, QPoint(192, 30)));
    EXPECT_EQ(wide.cursor().shape(), Qt::SizeHorCursor);

    // Zoom markers: zones as wide as the marker when it is narrower than 15 pt.
    ZVTrackZoomView marker;
    marker.setFrame(QRectF(0, 0, 12, 30));
    marker.customUpdateTrackingAreas();
    EXPECT_EQ(marker.leftArea(), QRectF(0, 0, 12, 30));
    EXPECT_EQ(marker.rightArea(), QRectF(0, 0, 12, 30));
    marker.setIsSelected(true);
    EXPECT_EQ(marker.layerBorderWidth(), 2);
    EXPECT_EQ(marker.layerBorderColor(), QColor(0xFF, 0xED, 0xD1));
}

// The label is looked up in order: the alias of the current language, the Chinese alias, the
// record's name. Each step below removes or adds one source and checks which text takes its place.
TEST(TrackMaterialView, RelabelsFromTheAliasesOnALanguageChange) {
    auto m = material(MaterialTypeFilter, 0, 0, 2);
    m->setName("name");
    auto alias = std::make_shared<MaterialAliasModel>();
    alias->zh_CN = QStringLiteral("暖色");
    m->setAlias_list(alias);
    auto cell = cellFor(m, 50, 33);
    // The language belongs to the whole process, so it is remembered here and restored at the end.
    // The checks in between do not abort the test, so the restoring line is reached even when one
    // of them fails.
    const unsigned before = ZVLanguageManager::isEnglishLanguage() ? ZVLanguageTypeEnglish : ZVLanguageTypeChinese;
    ZVLanguageManager::sharedManager().switchLanguageAndNotify(ZVLanguageTypeEnglish);
    EXPECT_EQ(cell->describeLabel()->stringValue(), QStringLiteral("暖色")) << "no English alias: the Chinese one";
    alias->en_US = "Warm";
    // The record shares the alias object, but editing it notifies nobody. The cell reads the texts
    // again when the notification arrives, even though the language has not changed.
    zv::NotificationCenter::defaultCenter().postNotification(zv::Notification::ChangeLanguageNotification);
    EXPECT_EQ(cell->describeLabel()->stringValue(), "Warm");
    EXPECT_EQ(cell->nameLabel()->stringValue(), "Warm");
    ZVLanguageManager::sharedManager().switchLanguageAndNotify(ZVLanguageTypeChinese);
    EXPECT_EQ(cell->describeLabel()->stringValue(), QStringLiteral("暖色"));
    // The English alias is still "Warm", yet it is not used in its place: in Chinese an empty
    // alias leads straight to the record's name.
    alias->zh_CN.clear();
    zv::NotificationCenter::defaultCenter().postNotification(zv::Notification::ChangeLanguageNotification);
    EXPECT_EQ(cell->describeLabel()->stringValue(), "name");
    ZVLanguageManager::sharedManager().switchLanguageAndNotify(before);
}

TEST(TrackMarkers, TransitionMarkerAndRowBackground) {
    ZVTrackTransitionView transition;
    transition.setTransitionSelected(true);
    EXPECT_EQ(transition.layerBorderWidth(), 2);
    EXPECT_EQ(transition.layerBorderColor(), QColor(0xFF, 0xED, 0xD1));
    transition.setTransitionSelected(false);
    EXPECT_EQ(transition.layerBorderWidth(), 1);
    EXPECT_EQ(transition.layerBorderColor(), QColor(0xDA, 0xDA, 0xDA));

    ZVTrackContentItem row(QRect(0, 0, 50, 33), nullptr);
    const QImage shot = row.grab().toImage();
    // The middle of the 50 × 33 row, well away from its edges.
    EXPECT_EQ(shot.pixelColor(25, 16), QColor(0x14, 0x14, 0x14));
}

TEST(TrackMaterialThumbnails, SlotAndSourceTimes) {
    EXPECT_DOUBLE_EQ(ZVTrackMaterialView::thumbnailSlotWidth(1920, 1080, 73), 129);
    // The exact width decides which slots are in view; the whole number of points above is what
    // they are drawn with.
    EXPECT_NEAR(ZVTrackMaterialView::thumbnailChoiceWidth(1920, 1080, 73), 129.777, 1e-3);
    EXPECT_EQ(ZVTrackMaterialView::snapshotWidth(1920, 1080), 533);
    // A clip cut in at 0 shows the frame at 0.1 s first; never later than 0.1 s before the end.
    EXPECT_EQ(ZVTrackMaterialView::thumbnailSourceTime(0, 129, 120, 1, 0, 10), 100000);
    // Slot 1 starts 129 pt in, which is 1 s at 129 pt per second. Speed 2 makes that 2 s of
    // source, and the cut at 1 s brings it to 3 s, given in microseconds.
    EXPECT_EQ(ZVTrackMaterialView::thumbnailSourceTime(1, 129, 129, 2, 1, 10), 3000000);
    // 50 × 129 ÷ 10 asks for 645 s, so the limit of 10 − 0.1 s applies.
    EXPECT_EQ(ZVTrackMaterialView::thumbnailSourceTime(50, 129, 10, 1, 0, 10), 9900000);
}

// The tests of this fixture read one generated video, made once before the first of them and
// deleted with its directory after the last. A test may add files of its own but must leave
// indexed.mp4 as it is.
class TrackMaterialPictures : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The video below has 30 frames at 10 per second, so it lasts 3 s, and its brightest frame
        // is 29 × 8 = 232, still within the grey range.
        dir = new zvtest::TempDir();
        // Frame n is grey n × 8: a thumbnail shows which source time it came from.
        ASSERT_TRUE(zvtest::makeIndexedVideo(dir->file("indexed.mp4"), 30, 10, 160, 90, 8));
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    // Size and length are filled in by hand to match the generated file; the slot width follows
    // from this 160 × 90.
    static ZVTrackMaterialModelPtr videoClip() {
        auto m = material(MaterialTypeVideo, 0, 0, 3);
        m->setIsVideo(true);
        m->setWidth(160);
        m->setHeight(90);
        m->setMediaTotalTime(3);
        m->media()->setFilePath(QString::fromStdString(dir->file("indexed.mp4")));
        return m;
    }
    // Waits until `count` slots show their exact pictures (a key frame's comes first).
    static bool waitForPictures(ZVTrackMaterialView& cell, int count) {
        // Counting the slots is not enough, since a slot may still show the key frame's picture,
        // which belongs to another time. The keys are slot numbers written as strings. The result
        // is false when the limit passes first.
        return zv::Dispatch::runMainLoopUntil(
            [&] {
                const auto& shown = cell.drawPictureDictionary();
                return shown.size() == count && std::all_of(shown.keyBegin(), shown.keyEnd(), [&](const QString& n) {
                           return cell.pictureIsExact(n.toInt());
                       });
            },
            10000);
    }
    static inline zvtest::TempDir* dir = nullptr;
};

TEST_F(TrackMaterialPictures, VisibleSlotsComeFromSnapshotsAndLeaveWhenScrolledAway) {
    auto m = videoClip();
    // 3 s at 200 pt/s: 600 pt; 40-pt row, 16:9 → 71-pt slots (71.1 for choosing).
    auto cell = cellFor(m, 200, 40);
    ASSERT_DOUBLE_EQ(cell->frame().width(), 600);
    // The last visible slot is 300 ÷ 71.1 = 4.2, so 4. There is nothing before slot 0, which
    // leaves one margin slot and six in all.
    cell->drawPicturesOfVideo(300, 0); // slots 0..4 are visible, and 5 is the margin
    ASSERT_TRUE(waitForPictures(*cell, 6));
    cell->grab(QRect(0, 0, 400, 40)).save(zvtest::screenshotPath(QStringLiteral("cell-thumbnails.png")));
    for (int n = 0; n < 5; ++n) {
        ZVFlippedImageView* view = cell->drawPictureDictionary().value(QString::number(n));
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->geometry(), QRect(n * 71, 0, 71, 40));
    }
    // Slot 2 starts at 142 pt = 0.71 s: frame 7, grey 56.
    const QImage slot2 = cell->drawPictureDictionary().value("2")->image().toImage();
    const QColor grey = slot2.pixelColor(slot2.width() / 2, slot2.height() / 2);
    // Neighbouring frames differ by 8, so a tolerance of 12 allows for encoding loss and at most
    // one frame of error.
    EXPECT_NEAR(grey.red(), 56, 12);
    const QImage slot0 = cell->drawPictureDictionary().value("0")->image().toImage();
    EXPECT_NEAR(slot0.pixelColor(slot0.width() / 2, slot0.height() / 2).red(), 8, 12) << "0.1 s into the source";

    // Scroll right: slots left of the view go, those in view stay, new ones come.
    ZVFlippedImageView* kept = cell->drawPictureDictionary().value("4");
    // 290 ÷ 71.1 = 4.08 and 590 ÷ 71.1 = 8.3. No margin slot follows 8, because slot 9 would start
    // at 640, past the clip's 600 pt, so the count is six again.
    cell->drawPicturesOfVideo(300, 290); // 290..590: slots 4..8, and 3 is the margin
    ASSERT_TRUE(waitForPictures(*cell, 6));
    EXPECT_EQ(cell->drawPictureDictionary().value("4"), kept) << "a slot that stays in view is not drawn again";
    EXPECT_FALSE(cell->drawPictureDictionary().contains("2"));
    EXPECT_TRUE(cell->drawPictureDictionary().contains("3"));
    EXPECT_TRUE(cell->drawPictureDictionary().contains("8"));
    // The last slot runs past the clip's end (568..639 of 600): it keeps its size and the cell cuts
    // it, where a picture shrunk into the 32 pt left showed dark bands.
    EXPECT_EQ(cell->drawPictureDictionary().value("8")->geometry(), QRect(8 * 71, 0, 71, 40));

    // The cell ends left of the visible part: every thumbnail goes.
    cell->drawPicturesOfVideo(300, 700);
    EXPECT_TRUE(cell->drawPictureDictionary().isEmpty());
    // A new scale drops them too.
    cell->drawPicturesOfVideo(300, 0);
    ASSERT_TRUE(waitForPictures(*cell, 6));
    // The scale changes what a slot stands for: slot 1 starts 0.355 s into the clip at 200 pt per
    // second but 0.71 s at 100.
    cell->setSecondWidth(100);
    EXPECT_TRUE(cell->drawPictureDictionary().isEmpty());
    QApplication::processEvents();
    // The condition is never true, so the loop runs for the whole time and gives pictures already
    // on their way the chance to arrive.
    zv::Dispatch::runMainLoopUntil([] { return false; }, 300);
    EXPECT_TRUE(cell->drawPictureDictionary().isEmpty()) << "late pictures of the old scale are dropped";
}

TEST_F(TrackMaterialPictures, PicturesOfSlotsScrolledAwayMeanwhileAreDropped) {
    auto m = videoClip();
    auto cell = cellFor(m, 200, 40);
    cell->drawPicturesOfVideo(300, 0);   // job for 0..4
    // The main loop has not run between the two calls, so pictures asked for by the first may
    // arrive after the second has moved the view. Slots 0 to 2 are then no longer wanted, while 3
    // to 5 are in both ranges.
    cell->drawPicturesOfVideo(300, 290); // at once scrolled on: 3..8 kept
    zv::Dispatch::runMainLoopUntil([] { return false; }, 1500);
    QStringList keys = cell->drawPictureDictionary().keys();
    // The test does not depend on the dictionary's order. With single digits, sorting as text is
    // also sorting by number.
    keys.sort();
    EXPECT_EQ(keys, QStringList({"3", "4", "5", "6", "7", "8"}));
}

TEST_F(TrackMaterialPictures, ReversedClipTakesItsFramesFromTheReverseFile) {
    zvtest::VideoSpec spec;
    spec.width = 160;
    spec.height = 90;
    spec.seconds = 3;
    // The indexed video is pure grey, with equal red and green, so a picture with much red and
    // little green can only have come from this file.
    spec.color = "red";
    ASSERT_TRUE(zvtest::makeColorVideo(dir->file("reversed.mp4"), spec));
    auto m = videoClip();
    m->media()->setIsReverse(true);
    m->media()->setReversePath(QString::fromStdString(dir->file("reversed.mp4")));
    auto cell = cellFor(m, 200, 40);
    cell->drawPicturesOfVideo(100, 0);
    // 100 ÷ 71.1 = 1.4: slots 0 and 1 are visible and 2 is the margin.
    ASSERT_TRUE(waitForPictures(*cell, 3));
    const QImage picture = cell->drawPictureDictionary().value("1")->image().toImage();
    const QColor c = picture.pixelColor(picture.width() / 2, picture.height() / 2);
    EXPECT_GT(c.red(), 200);
    EXPECT_LT(c.green(), 60);
}

TEST_F(TrackMaterialPictures, PhotosGetNoneAndADeadCellIsNotTouched) {
    // Everything but the kind stays as for a video, the readable file included, so the missing
    // thumbnails are due to the kind alone.
    auto photo = videoClip();
    photo->setMaterialType(MaterialTypePIPPhoto);
    auto photoCell = cellFor(photo, 200, 40);
    photoCell->drawPicturesOfVideo(300, 0);
    zv::Dispatch::runMainLoopUntil([] { return false; }, 200);
    EXPECT_TRUE(photoCell->drawPictureDictionary().isEmpty());

    // The job copied what it needs and holds the cell weakly: the cell and record may go.
    auto m = videoClip();
    auto cell = cellFor(m, 200, 40);
    cell->drawPicturesOfVideo(600, 0);
    QPointer<ZVTrackMaterialView> watch(cell.get());
    // The cell and then the record go before the main loop has run again, while the pictures for
    // the whole clip are still being made.
    cell.reset();
    m.reset();
    EXPECT_TRUE(watch.isNull());
    // Late pictures would reach the deleted cell during this run. There is no value to compare;
    // the test passes by getting to its end without a crash.
    zv::Dispatch::runMainLoopUntil([] { return false; }, 1000);
    SUCCEED();
}

TEST(TrackMaterialView, EngineOperationsOnTheSharedVirtualVideo) {
    zvtest::TempDir dir;
    ASSERT_TRUE(zvtest::makeColorImage(dir.file("p.png"), "yellow", 160, 90));
    VEVirualVideo& V = VEMediaManager::shareVirualVideo();
    ASSERT_NE(V.hVirualVideo(), nullptr);
    // The engine and its wrapper object are each told the frame size, and the two must agree.
    rdVESetFrameSize(V.hVirualVideo(), 320, 180);
    V.setVideoFrameSize(QSizeF(320, 180));

    auto m = material(MaterialTypePhoto, 0, 0, 4);
    m->setFilePath(QString::fromStdString(dir.file("p.png")));
    m->setWidth(160);
    m->setHeight(90);
    ZVTrackMaterialView cell(QRectF(0, 0, 10, 73));
    // The other order from cellFor: the scale comes first and the record arrives with the next
    // call, which also builds the engine side. The frame is again 4 × 50 = 200.
    cell.setSecondWidth(50);
    cell.addMaterialToVirualVideo(m);
    EXPECT_EQ(cell.materialModel(), m);
    EXPECT_DOUBLE_EQ(cell.frame().width(), 200);
    ASSERT_NE(m->media()->hMedia(), nullptr);

    auto zoom = zoomSegment(0.5, 1);
    cell.addZoomModelToTrackView(zoom);
    // The call before made the list entry and the marker; this one creates the segment in the
    // engine and fills in its handle.
    cell.addZoomModelToVirualVideo(zoom);
    ASSERT_NE(zoom->hZoom(), nullptr);
    // The test sets no rectangle, so this is what a segment gets by itself: the middle half of the
    // picture in each direction.
    EXPECT_EQ(zoom->rtZoom(), makeSlideRect(0.25f, 0.25f, 0.75f, 0.75f));
    // Changing the record does not reach the engine until updateZoomTimeline hands the new times
    // over.
    zoom->setStartTime(1);
    cell.updateZoomTimeline(zoom);
    char* text = rdVEDiagDescribe(V.hVirualVideo());
    const auto described = zv::json::parse(text ? text : "");
    // The description belongs to the caller and must be returned through the engine's own
    // function. It is freed before the check that could end the test early.
    rdVEDiagFree(text);
    ASSERT_TRUE(described.has_value());
    bool found = false;
    for (const auto& scene : (*described)["scenes"]) {
        for (const auto& media : scene["media"]) {
            for (const auto& z : media["zooms"]) {
                // The engine counts in microseconds: the start moved from 0.5 s to 1 s, and the
                // duration is still the 1 s given at creation.
                found = found || (z["startUs"] == 1000000 && z["durationUs"] == 1000000);
            }
        }
    }
    EXPECT_TRUE(found) << described->dump();

    // With an engine medium present the deletion goes all the way: the marker, the segment in the
    // list and the engine handle.
    cell.deleteZoomViewAtIndex(0);
    EXPECT_TRUE(m->media()->zoomModelArray().empty());
    EXPECT_EQ(zoom->hZoom(), nullptr);

    auto shader = material(MaterialTypeTransition, 0, 0, 1);
    shader->setFilePath(QString::fromStdString(zvtest::sourceResources()) + "/transitions/dissolve/config.json");
    cell.addTranitionToMaterial(shader);
    EXPECT_EQ(m->transitionModel(), shader);
    cell.refreshTransitionImageView(shader);
    // Removing undoes all three places: the engine's transition, the badge and the record's link
    // to it.
    cell.removeTransitionMaterialOfVirualVideo();
    EXPECT_TRUE(cell.transitionImageView()->isHidden());
    EXPECT_EQ(m->transitionModel(), nullptr);

    // The virtual video outlives this test, so the clip is taken out again; the record's handles
    // are cleared with it.
    cell.removeMaterialOfVirualVideo();
    EXPECT_EQ(m->hScene(), nullptr);
    EXPECT_EQ(m->media()->hMedia(), nullptr);
}

// A clip whose file is missing shows a badge and the file's name, in both languages; a clip whose
// file is there shows neither.
TEST(TrackMaterialView, OfflineClipShowsABadgeAndTheFileName) {
    // Counts the pixels that have exactly the badge's colour. Blended pixels at the edges of the
    // badge and its text do not count.
    const auto badgePixels = [](const QImage& shot) {
        int n = 0;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                n += shot.pixelColor(x, y) == ZVTrackColors::offlineBadge();
            }
        }
        return n;
    };
    auto there = material(MaterialTypeVideo, 0, 0, 4);
    auto therecell = cellFor(there, 60);
    therecell->show();
    EXPECT_EQ(badgePixels(therecell->grab().toImage()), 0);

    auto gone = material(MaterialTypeVideo, 0, 0, 4);
    gone->setName(QStringLiteral("holiday.mp4"));
    // The path of the missing file is what marks the clip as offline; the first record differs in
    // having none.
    gone->setOfflinePath(QStringLiteral("/media/away/holiday.mp4"));
    auto cell = cellFor(gone, 60);
    cell->show();
    const unsigned before = ZVLanguageManager::isEnglishLanguage() ? ZVLanguageTypeEnglish : ZVLanguageTypeChinese;
    ZVLanguageManager::sharedManager().switchLanguageAndNotify(ZVLanguageTypeEnglish);
    const QImage english = cell->grab().toImage();
    ZVLanguageManager::sharedManager().switchLanguageAndNotify(ZVLanguageTypeChinese);
    const QImage chinese = cell->grab().toImage();
    // Restored before the checks that can end the test early, so a failure to save an image does
    // not leave the language switched for later tests.
    ZVLanguageManager::sharedManager().switchLanguageAndNotify(before);
    ASSERT_TRUE(english.save(zvtest::screenshotPath(QStringLiteral("cell-offline-en.png"))));
    ASSERT_TRUE(chinese.save(zvtest::screenshotPath(QStringLiteral("cell-offline-zh.png"))));
    EXPECT_GT(badgePixels(english), 200) << "no offline badge";
    EXPECT_GT(badgePixels(chinese), 200);
    EXPECT_NE(chinese, english) << "the badge's word follows the language";
}

TEST(TrackMaterialView, Screenshot) {
    QWidget row;
    row.resize(820, 160);
    row.setStyleSheet("background: #141414");
    // The cells are children of the row but owned here. Being declared after the row, they are
    // destroyed first and take themselves off it, so nothing is deleted twice.
    std::vector<std::unique_ptr<ZVTrackMaterialView>> cells;
    // Places a clip at origin × 60 and returns the cell, which stays owned by the vector. The
    // origins below keep clips on one line apart: the title starts at 4.2 × 60 = 252, after the
    // video's 240.
    const auto place = [&](quint64 kind, double origin, double length, const char* name, double y, double h) {
        auto m = material(kind, origin, 0, length);
        m->setName(name);
        cells.push_back(std::make_unique<ZVTrackMaterialView>(QRectF(0, y, 10, h), &row));
        cells.back()->setMaterialModel(m);
        cells.back()->setSecondWidth(60);
        return cells.back().get();
    };
    QImage thumb(160, 90, QImage::Format_RGB32);
    thumb.fill(QColor(200, 60, 40));
    auto video = material(MaterialTypeVideo, 0, 0, 4);
    video->setThumImage(thumb);
    video->setName("holiday.mp4");
    ZVTrackMaterialView videoCell(QRectF(0, 2, 10, 73), &row);
    videoCell.setMaterialModel(video);
    videoCell.setSecondWidth(60);
    videoCell.addZoomModelToTrackView(zoomSegment(1, 1.5));
    videoCell.refreshTransitionImageView(material(MaterialTypeTransition, 0, 0, 1));
    videoCell.setSelected(1);
    place(MaterialTypeText, 4.2, 3, "Title text", 2, 73);
    place(MaterialTypeMusic, 0, 6, "song.mp3", 80, 33);
    place(MaterialTypeFilter, 6.5, 4, "Warm filter", 80, 33);

    row.show();
    const QImage shot = row.grab().toImage();
    ASSERT_TRUE(shot.save(zvtest::screenshotPath(QStringLiteral("cell-row.png"))));
    // The selected border is drawn above the picture.
    EXPECT_EQ(shot.pixelColor(1, 40), QColor(0xFF, 0xED, 0xD1));
    // The picture is 130 pt wide, so x 100 is inside it. The zoom marker spans x 60 to 150 but
    // begins at y 2 + 21.5, well below row 5.
    EXPECT_EQ(shot.pixelColor(100, 5), QColor(200, 60, 40)) << "the clip's picture at its left end";
}

} // namespace
