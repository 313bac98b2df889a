// The preview's picture area: its layout, the file kinds of the single-item preview, and picking
// and editing clips and caption pieces on the picture through real mouse events.
#include "data/ZVCaptionFontScale.h"
#include "data/ZVProjectManager.h"
#include "data/ZVSubtitleBaseModel.h"
#include "fixtures/media_fixtures.h"
#include "kit/ZVFlippedView.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "preview/BaseVideoView.h"
#include "preview/ZVPreviewGeometry.h"
#include "preview/ZVVideoContentView.h"
#include "preview_test_support.h"
#include "support/test_paths.h"
#include "timeline/ZVTrackMaterialView.h"

#include <QLabel>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace N = zv::Notification;
namespace K = zv::NotificationKey;
using zv::preview::PreviewFileKind;

namespace {

SLIDE_RECT rectOf(QRectF box, QSizeF area) {
    return *zv::preview::placementOfBox(box, area);
}

// Placements are single precision: equal to a few ulps.
::testing::AssertionResult sameRect(const SLIDE_RECT& a, const SLIDE_RECT& b) {
    const float d = std::max({std::abs(a.left - b.left), std::abs(a.top - b.top), std::abs(a.right - b.right),
                              std::abs(a.bottom - b.bottom)});
    if (d < 1e-6f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.left << "," << a.top << "," << a.right << "," << a.bottom
                                         << ") vs (" << b.left << "," << b.top << "," << b.right << "," << b.bottom
                                         << ")";
}

// Every notification of the given names posted while it lives.
struct Heard {
    std::vector<zv::NotificationEvent> events;
    QVariantMap lastObject;
    explicit Heard(std::initializer_list<QString> names) {
        for (const QString& n : names)
            zv::NotificationCenter::defaultCenter().addObserver(this, n, [this](const zv::NotificationEvent& e) {
                events.push_back(e);
                if (e.name == N::cropboxLocationNoti && e.object)
                    lastObject = *static_cast<const QVariantMap*>(e.object);
            });
    }
    ~Heard() { zv::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this)); }
    int count(const QString& name) const {
        return int(std::count_if(events.begin(), events.end(), [&](auto& e) { return e.name == name; }));
    }
    const zv::NotificationEvent* last(const QString& name) const {
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (it->name == name)
                return &*it;
        return nullptr;
    }
};

TEST(PreviewGeometry, PictureAreaFollowsTheProjectsAspectRatio) {
    struct Case {
        QSize view;
        double ratio;
        QRectF area;
    };
    QWidget window;
    auto* content = new ZVVideoContentView(&window);
    window.show();
    for (const Case& c : {Case{{800, 450}, 16.0 / 9, {0, 0, 800, 450}}, Case{{1000, 450}, 16.0 / 9, {100, 0, 800, 450}},
                          Case{{800, 600}, 16.0 / 9, {0, 75, 800, 450}},
                          Case{{800, 450}, 9.0 / 16, {273.4375, 0, 253.125, 450}}}) {
        EXPECT_EQ(zv::preview::pictureAreaRect(QSizeF(c.view), c.ratio), c.area) << c.view.width() << "x" << c.view.height();
        ZVProjectManager::sharedManager().setAspectRationValue(c.ratio);
        window.resize(c.view);
        content->resize(c.view);
        EXPECT_EQ(content->videoBackView()->geometry(), c.area.toRect());
        // every picture layer covers the picture area
        EXPECT_EQ(content->trackVideoView()->geometry(), QRect(QPoint(), c.area.toRect().size()));
        EXPECT_EQ(content->cropBoxView()->geometry(), QRect(QPoint(), c.area.toRect().size()));
        EXPECT_EQ(content->trackVirualVideo().videoFrameSize(), QSizeF(c.area.toRect().size()));
    }
}

TEST(PreviewGeometry, HostsPublishTheirSizeAndKeepTheirDrags) {
    struct Behind : QWidget {
        int moves = 0;
        void mouseMoveEvent(QMouseEvent*) override { ++moves; }
    } behind;
    auto* host = new BaseVideoView(&behind);
    behind.show();
    host->setGeometry(10, 10, 320, 180);
    EXPECT_EQ(VECodeParam::sharedSingleton().textBgSize(), QSizeF(320, 180));
    EXPECT_EQ(host->textBGView()->geometry(), QRect(10, 10, 320, 180));
    host->resize(400, 225);
    EXPECT_EQ(VECodeParam::sharedSingleton().textBgSize(), QSizeF(400, 225));
    pvtest::dragTo(host, {50, 50});
    EXPECT_EQ(behind.moves, 0);
}

TEST(PreviewGeometry, FileKindsOfTheSingleItemPreview) {
    struct Case {
        const char* path;
        PreviewFileKind kind;
    };
    for (Case c : {Case{"/m/Song.MP3", PreviewFileKind::Audio},
                   {"/m/a.wm", PreviewFileKind::Audio}, // found inside ".wma"
                   {"/m/a.rmvb", PreviewFileKind::Video},
                   {"/m/a.rm", PreviewFileKind::Audio},
                   {"/m/clip.Mp4", PreviewFileKind::Video},
                   {"/m/photo.png", PreviewFileKind::Still},
                   {"/m.dir/readme", PreviewFileKind::Still}, // no dot in the name: tested whole
                   {"/m/mkv", PreviewFileKind::Video},
                   {"/m/a.b", PreviewFileKind::NotShown},
                   {"/m/x", PreviewFileKind::NotShown}}) {
        EXPECT_EQ(zv::preview::previewFileKind(QString::fromUtf8(c.path)), c.kind) << c.path;
    }
}

TEST(PreviewGeometry, SnapsToTheMiddleAndEdgesWithinFivePoints) {
    const QSizeF area(640, 360);
    struct Case {
        QRectF box;
        double angle;
        QPointF snapped;
        int hLine, vLine;
    };
    for (const Case& c : {
             Case{{3, 100, 100, 50}, 0, {0, 100}, -1, 0},
             // turned by 90 degrees the bounding box is 50 wide: its left edge goes on 0
             Case{{-22, 100, 100, 50}, 90, {-25, 100}, -1, 0},
             Case{{275, 100, 100, 50}, 0, {270, 100}, -1, 1},  // centre 5 from the middle
             Case{{275.5, 100, 100, 50}, 0, {275.5, 100}, -1, -1}, // 5.5: no snap
             Case{{200, 306, 100, 50}, 0, {200, 310}, 2, -1},
             Case{{536, 150, 100, 50}, 0, {540, 155}, 1, 2},
         }) {
        auto s = zv::preview::snapBox(c.box, c.angle, area);
        EXPECT_EQ(s.box.topLeft(), c.snapped) << c.box.x() << "," << c.box.y();
        EXPECT_EQ(s.box.size(), c.box.size());
        EXPECT_EQ(s.horizontalLine, c.hLine) << c.box.x() << "," << c.box.y();
        EXPECT_EQ(s.verticalLine, c.vLine) << c.box.x() << "," << c.box.y();
    }
    EXPECT_FALSE(zv::preview::placementOfBox(QRectF(0, 0, 10, 10), QSizeF(0, 360)));
}

// A 640 x 360 picture with cells built from clip records, as the timeline hands them over.
class PictureEditing : public ::testing::Test, public pvtest::PictureWindow {
protected:
    static void SetUpTestSuite() {
        dir = new zvtest::TempDir;
        image = QString::fromStdString(dir->file("blue.png"));
        ASSERT_TRUE(zvtest::makeColorImage(image.toStdString(), "blue", 64, 36));
    }
    static void TearDownTestSuite() { delete dir; }

    void SetUp() override {
        content->setTotalTime(10);
        dic = std::make_shared<ZVMaterialViewDic>();
        content->setMaterialViewDic(dic);
        VEMediaManager::shareVirualVideo().setSeekTime(1);
    }
    void TearDown() override {
        delete content;
        qDeleteAll(cells);
        VEMediaManager::shareVirualVideo().setSeekTime(0);
    }

    // A clip on a row at [origin, origin + cut / speed) showing its media at box (points).
    ZVTrackMaterialView* clip(int row, QRectF box, double origin = 0, double cut = 5, double speed = 1,
                              qint64 rotate = 0, quint64 kind = MaterialTypePIPVideo) {
        auto m = std::make_shared<ZVTrackMaterialModel>();
        m->setMaterialType(kind);
        m->setMediaOriginTime(origin);
        m->setMediaLeftTime(0);
        m->setMediaRightTime(cut);
        m->setMediaTotalTime(cut);
        if (!box.isEmpty()) {
            auto media = VEMedia::initWithPath(image);
            media->setShowRect(rectOf(box, {640, 360}));
            media->setVideoRotate(rotate);
            media->setVideoSpeed(speed);
            media->setMediaSize(QSizeF(1920, 1080));
            m->setMedia(media);
        }
        auto* cell = new ZVTrackMaterialView;
        cell->setMaterialModel(m);
        cells.push_back(cell);
        (*dic)[QString::number(row)].append(cell);
        return cell;
    }
    static std::shared_ptr<ZVSubtitleTextModel> piece(QRectF box, double heightPercentage = 0) {
        auto p = std::make_shared<ZVSubtitleTextModel>();
        p->setRtShow(rectOf(box, {640, 360}));
        p->setHeightPercentage(heightPercentage);
        return p;
    }
    // A press, a drag and a release on the crop box, in picture coordinates.
    void dragBox(QPointF from, QPointF to) { pvtest::gesture(content->cropBoxView(), from, to); }
    void click(QPointF at) { QTest::mouseClick(content, Qt::LeftButton, {}, at.toPoint()); }
    ZVTrackMaterialView* clicked(const Heard& h) const {
        auto* e = h.last(N::VideoClickOnMediaNotification);
        return e ? e->userInfo.value(K::materialView).value<ZVTrackMaterialView*>() : nullptr;
    }

    static inline zvtest::TempDir* dir = nullptr;
    static inline QString image;
    ZVMaterialViewDicPtr dic;
    std::vector<ZVTrackMaterialView*> cells;
};

TEST_F(PictureEditing, HitTestVisitsUpperRowsFirstOverTheClipsTimelineSpan) {
    Heard heard({N::VideoClickOnMediaNotification, N::VideoDoubleClickOnMediaNotification});
    const QRectF full(0, 0, 640, 360);
    auto* low = clip(0, full, 0, 10);
    auto* high = clip(1, full, 0, 10);
    // cut 0..4 at twice the speed covers [0, 2) on the timeline, not [0, 4)
    auto* fast = clip(7, full, 0, 4, 2);
    auto* later = clip(3, full, 2, 5);
    struct Case {
        double playhead;
        ZVTrackMaterialView* hit;
    };
    for (Case c : {Case{1, fast}, {1.99, fast}, {2, later}, {3, later}, {7.5, high}}) {
        VEMediaManager::shareVirualVideo().setSeekTime(c.playhead);
        click({320, 180});
        EXPECT_EQ(clicked(heard), c.hit) << c.playhead;
        EXPECT_EQ(content->materialView(), c.hit);
        EXPECT_EQ(content->media(), c.hit->materialModel()->media());
        EXPECT_TRUE(content->cropBoxView()->isVisible());
    }
    (void)low;
    EXPECT_EQ(heard.count(N::VideoClickOnMediaNotification), 5);

    // the second press of a double click tells only of the double click and leaves no box
    QTest::mouseDClick(content, Qt::LeftButton, {}, QPoint(320, 180));
    EXPECT_EQ(heard.count(N::VideoDoubleClickOnMediaNotification), 1);
    EXPECT_FALSE(content->cropBoxView()->isVisible());
}

// Over a clip whose file is missing the picture is black: a notice names the file while a frame of
// that clip is shown, the uppermost offline clip first, and goes when the frame leaves it.
TEST_F(PictureEditing, OfflineClipsAreNamedOverTheirFrames) {
    // The path as project files store it.
    clip(0, QRectF(0, 0, 640, 360), 0, 4)->materialModel()->setOfflinePath(QStringLiteral("\\gone\\main.mp4"));
    clip(0, QRectF(0, 0, 640, 360), 4, 4);
    clip(2, QRectF(0, 0, 320, 180), 2, 4, 2)->materialModel()->setOfflinePath(QStringLiteral("/media/pip.mov"));
    struct Case {
        double seconds;
        const char* file; // the notice's file, or null when none shows
    };
    for (const Case c : {Case{0, "main.mp4"},
                         {1.99, "main.mp4"},
                         {2, "pip.mov"},
                         {3.99, "pip.mov"},
                         {4, nullptr},
                         {-1, nullptr},
                         {100, nullptr}}) {
        const ZVTrackMaterialModelPtr found = ZVVideoContentView::offlineClipAt(*dic, c.seconds);
        content->refreshOfflineNotice(c.seconds);
        if (!c.file) {
            EXPECT_EQ(found, nullptr) << c.seconds;
            EXPECT_FALSE(content->offlineNotice()->isVisible()) << c.seconds;
            continue;
        }
        ASSERT_NE(found, nullptr) << c.seconds;
        EXPECT_TRUE(found->offlinePath().endsWith(QLatin1String(c.file))) << c.seconds;
        EXPECT_TRUE(content->offlineNotice()->isVisible()) << c.seconds;
        EXPECT_TRUE(content->offlineNotice()->text().endsWith(QLatin1Char(' ') + QLatin1String(c.file)))
            << content->offlineNotice()->text().toStdString();
        EXPECT_TRUE(content->videoBackView()->rect().contains(content->offlineNotice()->geometry()));
    }
    // Not over a single library file shown instead of the timeline.
    content->trackVideoView()->hide();
    content->refreshOfflineNotice(1);
    EXPECT_FALSE(content->offlineNotice()->isVisible());
    content->showTrackVirualVideo();
}

TEST_F(PictureEditing, TurnedClipsAndLaterCaptionPiecesWin) {
    Heard heard({N::VideoClickOnMediaNotification});
    // 200 x 100 about the centre (320, 180), turned upright: x 270..370, y 80..280
    auto* turned = clip(1, {220, 130, 200, 100}, 0, 5, 1, 90);
    auto* text = clip(0, {}, 0, 5, 1, 0, MaterialTypeText);
    auto& pieces = text->materialModel()->subtitleArrayRef();
    pieces.push_back(piece({10, 10, 200, 60}));
    pieces.push_back(piece({100, 40, 200, 60}));

    click({230, 180}); // inside the unturned box only: falls through to the row below, which has no piece there
    EXPECT_EQ(heard.count(N::VideoClickOnMediaNotification), 0);
    click({320, 100}); // inside the turned box only
    EXPECT_EQ(clicked(heard), turned);
    EXPECT_EQ(content->cropBoxView()->angle(), 90);
    EXPECT_FALSE(content->cropBoxView()->isHiddenCircle());

    click({150, 50}); // where both pieces overlap: the later one
    EXPECT_EQ(clicked(heard), text);
    EXPECT_EQ(text->materialModel()->selectedSubtitle(), 1);
    EXPECT_TRUE(content->captionSelected());
    EXPECT_EQ(content->media(), nullptr);
    EXPECT_FALSE(content->cropBoxView()->isVisible());
    click({20, 20});
    EXPECT_EQ(text->materialModel()->selectedSubtitle(), 0);

    // nothing is picked outside the picture or with no cells
    content->resize(800, 360); // the picture is 640 wide, 80 points in
    const int before = heard.count(N::VideoClickOnMediaNotification);
    click({40, 180});
    dic->clear();
    click({400, 180});
    EXPECT_EQ(heard.count(N::VideoClickOnMediaNotification), before);
}

TEST_F(PictureEditing, DraggingTheBoxMovesTheSelectedClipAndReportsItsPlaceOnRelease) {
    Heard heard({N::VideoCropBoxMouseUpNotification, N::cropboxLocationNoti, N::VideoCropBoxAngleChangedNotification});
    auto* cell = clip(1, {100, 100, 320, 180});
    const VEMediaPtr media = cell->materialModel()->media();
    const SLIDE_RECT origin = media->showRect();
    // the press selects the clip through the box, then the same gesture drags it
    click({200, 150});
    dragBox({200, 150}, {250, 170});
    const SLIDE_RECT moved = rectOf({150, 120, 320, 180}, {640, 360});
    EXPECT_TRUE(sameRect(media->showRect(), moved));
    EXPECT_TRUE(sameRect(content->rtShow(), moved));
    EXPECT_FALSE(content->horizontalLineView()->isVisible()); // release hides the lines

    ASSERT_EQ(heard.count(N::VideoCropBoxMouseUpNotification), 1);
    const auto* up = heard.last(N::VideoCropBoxMouseUpNotification);
    EXPECT_EQ(up->userInfo.value(K::originRtShow).value<SLIDE_RECT>(), origin);
    EXPECT_TRUE(sameRect(up->userInfo.value(K::rtShow).value<SLIDE_RECT>(), moved));
    EXPECT_EQ(up->userInfo.value(K::media).value<VEMediaPtr>(), media);

    // a 1920 x 1080 clip 320 points wide in a 640 x 360 picture is at half scale
    EXPECT_EQ(heard.lastObject.value("x").toString(), "150");
    EXPECT_EQ(heard.lastObject.value("y").toString(), "120");
    EXPECT_DOUBLE_EQ(heard.lastObject.value("scale").toDouble(), 0.5);
    EXPECT_FLOAT_EQ(media->scale(), 0.5f);

    // dragged with its centre 4 points off the middle: snapped onto it, the line shown until release
    const QPointF c = content->cropBoxView()->clipRect().center();
    CropBoxView* box = content->cropBoxView();
    QTest::mousePress(box, Qt::LeftButton, {}, c.toPoint());
    const QPointF to = c + QPointF(320 - c.x() + 4, 0);
    pvtest::dragTo(box, to);
    EXPECT_TRUE(content->verticalLineView()->isVisible());
    EXPECT_EQ(content->verticalLineView()->geometry(), QRect(319, 0, 2, 360));
    EXPECT_DOUBLE_EQ(content->cropBoxView()->clipRect().center().x(), 320);
    QTest::mouseRelease(box, Qt::LeftButton, {}, to.toPoint());
    EXPECT_FALSE(content->verticalLineView()->isVisible());

    // turning writes whole degrees into the clip
    const QPointF handle = box->circleFrame().center();
    dragBox(handle, box->clipRect().center() - QPointF(0, 100));
    EXPECT_EQ(media->videoRotate(), 180);
    EXPECT_EQ(heard.last(N::VideoCropBoxAngleChangedNotification)->userInfo.value(K::videoAngle).toDouble(), 180);
}

TEST_F(PictureEditing, ACaptionDragLeavesTheClipAloneAndRecordsNoUndo) {
    Heard heard({N::VideoCropBoxMouseUpNotification, N::cropboxLocationNoti});
    // a clip with a picture and two caption pieces away from it
    auto* cell = clip(1, {400, 200, 160, 90});
    const SLIDE_RECT clipPlace = cell->materialModel()->media()->showRect();
    auto& pieces = cell->materialModel()->subtitleArrayRef();
    pieces.push_back(piece({40, 40, 200, 40}, 0));   // not rendered yet: no height ratio
    pieces.push_back(piece({40, 120, 200, 40}, 0.5));

    struct Case {
        QPointF at;
        qint64 index;
        double fontSize; // 50 is the default: left alone
    };
    // 60 points ÷ 0.5 over the 360-point picture, kept at the picture's own scale.
    for (Case c : {Case{{100, 140}, 1, 120 * ZVCaptionFontScale::kFrameLines / 360}, Case{{100, 60}, 0, 50}}) {
        click(c.at);
        ASSERT_TRUE(content->captionSelected());
        ASSERT_EQ(cell->materialModel()->selectedSubtitle(), c.index);
        auto text = std::static_pointer_cast<ZVSubtitleTextModel>(pieces[size_t(c.index)]);
        content->showCropBoxWithSubtitleModel(text);
        EXPECT_TRUE(content->cropBoxView()->isHiddenCircle());
        // a bottom-right corner dragged out to 1.5 times its distance: 300 x 60 about the same centre
        const QRectF b = content->cropBoxView()->clipRect();
        dragBox(b.bottomRight(), b.center() + (b.bottomRight() - b.center()) * 1.5);
        const QRectF expected(b.center().x() - 150, b.center().y() - 30, 300, 60);
        EXPECT_TRUE(sameRect(text->rtShow(), rectOf(expected, {640, 360})));
        EXPECT_NEAR(text->fontSize(), c.fontSize, 1e-4);
        EXPECT_FALSE(std::isnan(text->rtShow().left));
    }
    EXPECT_EQ(cell->materialModel()->media()->showRect(), clipPlace);
    EXPECT_EQ(heard.count(N::VideoCropBoxMouseUpNotification), 0);
    EXPECT_EQ(heard.count(N::cropboxLocationNoti), 0);
}

TEST_F(PictureEditing, LocationReportSkipsEmptyCropsAndTheBoxHidesWithoutATimeline) {
    Heard heard({N::cropboxLocationNoti});
    auto* cell = clip(1, {0, 0, 320, 180});
    const VEMediaPtr media = cell->materialModel()->media();
    content->setMaterialView(cell);
    content->setMedia(media);
    content->showCropBoxWithMedia(media);
    ASSERT_TRUE(content->cropBoxView()->isVisible());
    struct Case {
        QSizeF size;
        SLIDE_RECT crop;
        bool reported;
        double scale;
    };
    for (const Case& c : {Case{{1920, 1080}, makeSlideRect(0, 0, 1, 1), true, 0.5},
                          // half the width cropped away: a 960 x 1080 picture fits 320 wide
                          Case{{1920, 1080}, makeSlideRect(0, 0, 0.5, 1), true, 1.0},
                          Case{{1920, 1080}, makeSlideRect(0.3, 0.2, 0.3, 0.8), false, 0},
                          Case{{1920, 1080}, makeSlideRect(0, 0.5, 1, 0.5), false, 0},
                          Case{{0, 1080}, makeSlideRect(0, 0, 1, 1), false, 0}}) {
        media->setScale(7);
        media->setMediaSize(c.size);
        media->setOriginClipRect(c.crop);
        const int before = heard.count(N::cropboxLocationNoti);
        content->postCropboxLocationNotification();
        EXPECT_EQ(heard.count(N::cropboxLocationNoti) - before, c.reported ? 1 : 0);
        EXPECT_FLOAT_EQ(media->scale(), c.reported ? float(c.scale) : 7.f);
    }
    content->setTotalTime(0);
    content->showCropBoxWithMedia(media);
    EXPECT_FALSE(content->cropBoxView()->isVisible());
}

TEST_F(PictureEditing, TheTimelineHandsOverItsCellsByNotification) {
    auto other = std::make_shared<ZVMaterialViewDic>();
    QVariantMap info;
    info.insert(K::materialViewDic, QVariant::fromValue(other));
    zv::NotificationCenter::defaultCenter().postNotification(N::TrackViewInitializeNotification, nullptr, info);
    EXPECT_EQ(content->materialViewDic(), other);
    // taken out of its window, the view stops listening
    content->setParent(nullptr);
    zv::NotificationCenter::defaultCenter().postNotification(N::TrackViewInitializeNotification, nullptr, {});
    EXPECT_EQ(content->materialViewDic(), other);
}

} // namespace
