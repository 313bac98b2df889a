// From the built-in catalogue to an exported frame: backdrops, a sticker and a transition of
// the generated bundle are added through their tiles, land on the timeline, and show in the
// exported video.
#include "data/VEMediaHelper.h"
#include "data/VEVirualVideo.h"
#include "library/SourceMaterialItem.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "rdve.h"
#include "support/test_paths.h"
#include "timeline/timeline_test_support.h"

#include <gtest/gtest.h>

namespace {

MaterialItemModelPtr bundleItem(int type, const QString& folder, const QString& name) {
    auto m = std::make_shared<MaterialItemModel>();
    m->materialType = type;
    m->categoryName = folder;
    m->name = name;
    m->update_time = QStringLiteral("1");
    return m;
}

struct Frame {
    std::vector<uint8_t> bgra;
    int w = 320, h = 240;
    QColor at(double fx, double fy) const {
        const uint8_t* p = &bgra[(size_t(fy * h) * w + size_t(fx * w)) * 4];
        return QColor(p[2], p[1], p[0]);
    }
    int count(const std::function<bool(const QColor&)>& test) const {
        int n = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                n += test(at(double(x) / w, double(y) / h)) ? 1 : 0;
        return n;
    }
};

Frame frameAt(const std::string& file, double seconds) {
    Frame f;
    f.bgra.resize(size_t(f.w) * f.h * 4);
    RDVE_SNAPSHOT snap = rdVEMediaSnapshotOpen(file.c_str());
    const bool ok = snap && rdVEMediaSnapshotBGRA(snap, 1, int64_t(seconds * 1e6), f.w, f.h, f.bgra.data()) > 0;
    rdVEMediaSnapshotClose(snap);
    EXPECT_TRUE(ok) << "frame at " << seconds;
    return f;
}

bool isCoral(const QColor& c) { return c.red() > 200 && c.green() > 80 && c.green() < 150 && c.blue() < 130; }
bool isStarYellow(const QColor& c) { return c.red() > 200 && c.green() > 170 && c.blue() < 90; }

} // namespace

TEST(LibraryToTimeline, BundleMaterialsLandOnTheTimelineAndShowInTheExport) {
    qputenv("ZV_MATERIALS_BUNDLE", ZV_TEST_MATERIALS_BUNDLE);
    tltest::TimelineFixture timeline;
    ZVTrackContent& content = *timeline.content;
    ASSERT_NE(VEMediaManager::shareVirualVideo().hVirualVideo(), nullptr);

    // What the timeline panel does with the tiles' notifications: a clip record of the item's
    // file with the kind and name the tile sent, added at the playhead; a transition joins the
    // first main-track clip to the next.
    int owner = 0;
    zv::NotificationCenter::defaultCenter().addObserver(
        &owner, zv::Notification::sourceItemAdd, [&](const zv::NotificationEvent& e) {
            const auto item = e.userInfo.value("materialItem").value<MaterialItemModelPtr>();
            ZVTrackMaterialModelPtr clip = VEMediaHelper::getNetworkMediaInfo(item->materialItemPath);
            clip->setMaterialType(e.userInfo.value("trackMaterialType").toULongLong());
            clip->setName(e.userInfo.value("materialItemName").toString());
            if (clip->materialType() == MaterialTypeTransition) {
                content.addTransitionModel(clip, 0);
            } else {
                content.addMaterialViewWithSeekTime(clip, content.seekTime());
            }
        });

    SourceMaterialItem tile;
    tile.setItemModel(bundleItem(LibraryMaterialBackdrop, "backdrop", "midnight"));
    ASSERT_TRUE(tile.isDowned());
    tile.addImageViewAction();
    tile.setItemModel(bundleItem(LibraryMaterialBackdrop, "backdrop", "coral"));
    content.setSeekTime(5);
    tile.addImageViewAction();
    content.setSeekTime(0);
    tile.setItemModel(bundleItem(LibraryMaterialSticker, "sticker", "star_spin"));
    tile.addImageInPIP();
    tile.setItemModel(bundleItem(LibraryMaterialTransition, "transition", "circle_open"));
    ASSERT_TRUE(tile.itemModel()->materialItemPath.endsWith("circle_open/config.json"));
    tile.addImageViewAction();
    zv::NotificationCenter::defaultCenter().removeObserver(&owner);

    ASSERT_EQ(content.mainTrackMaterialArray().size(), 2);
    const auto& first = content.mainTrackMaterialArray()[0]->materialModel();
    ASSERT_TRUE(first->transitionModel()) << "the transition joined the backdrops";
    EXPECT_TRUE(first->transitionModel()->filePath().endsWith("circle_open/config.json"));

    zvtest::TempDir dir;
    const std::string out = dir.file("library.mp4");
    RDVE_HANDLE vv = VEMediaManager::shareVirualVideo().hVirualVideo();
    ASSERT_GE(rdVESetOutPath(vv, out.c_str()), 0);
    rdVESetVideoCodec(vv, "libx264");
    rdVESetFPS(vv, 10);
    rdVESetVideoBitrate(vv, 2000);
    rdVEEditMediaInit(vv);
    ASSERT_EQ(rdVEEditMedia(vv), 1);

    // The sticker (a yellow star, 2 s) plays over the first backdrop, then is gone.
    EXPECT_GT(frameAt(out, 0.6).count(isStarYellow), 200);
    EXPECT_EQ(frameAt(out, 3.0).count(isStarYellow), 0);
    // The circle opens the coral backdrop from the centre while the sides still show midnight
    // (the frame is letterboxed: samples stay inside the picture).
    const Frame mid = frameAt(out, 4.9);
    EXPECT_TRUE(isCoral(mid.at(0.5, 0.5))) << mid.at(0.5, 0.5).name().toStdString();
    EXPECT_FALSE(isCoral(mid.at(0.06, 0.5))) << mid.at(0.06, 0.5).name().toStdString();
    EXPECT_FALSE(isCoral(frameAt(out, 3.5).at(0.5, 0.5)));
    const Frame late = frameAt(out, 7.0);
    EXPECT_TRUE(isCoral(late.at(0.06, 0.5))) << late.at(0.06, 0.5).name().toStdString() << " " << late.at(0.5, 0.5).name().toStdString();
    QImage(late.bgra.data(), late.w, late.h, QImage::Format_ARGB32).save(zvtest::screenshotPath("library_export_7s.png"));
    QImage(mid.bgra.data(), mid.w, mid.h, QImage::Format_ARGB32).save(zvtest::screenshotPath("library_export_4_9s.png"));
    qunsetenv("ZV_MATERIALS_BUNDLE");
}
