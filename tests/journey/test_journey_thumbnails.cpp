// The thumbnails along a clip, as a user sees them after putting a long-GOP clip on the timeline:
// each slot first shows its key frame's picture at once, then the picture at its own time. The clip
// has one key frame and grows brighter frame by frame, so slots that kept their key frame's picture
// would all be black.
#include "journey/journey_fixture.h"

#include "fixtures/media_fixtures.h"

namespace {

using journey::cellsOn;
using journey::Found;

// Thirty seconds of 4:3 with one key frame, black at first and brightening to white by 2.2 s.
QString rampClip() {
    return journey::madeMedia(QStringLiteral("thumbs-ramp.mp4"), [](const std::string& path) {
        return zvtest::runFfmpeg({"-f", "lavfi", "-i", "color=c=black:s=320x240:r=25:d=30", "-vf",
                                  "geq=lum='min(235,16+N*4)':cb=128:cr=128", "-c:v", "libx264", "-preset", "ultrafast",
                                  "-g", "750", "-bf", "0", "-pix_fmt", "yuv420p", "-colorspace", "bt709",
                                  "-color_primaries", "bt709", "-color_trc", "bt709", path});
    });
}

int greyAt(const QImage& screen, QPoint p) {
    return screen.valid(p) ? qGray(screen.pixel(p)) : -1;
}

} // namespace

TEST_F(Journey, ThumbnailsShowThePicturesAtTheirOwnTimes) {
    ASSERT_NO_FATAL_FAILURE(freshProjectWithClip(rampClip()));
    ASSERT_TRUE(s.waitFor([&] { return cellsOn(s, QStringLiteral("row0")).size() == 1; }));
    const Found cell = cellsOn(s, QStringLiteral("row0")).first();
    const QRect seen = cell.seen();
    // Slots are as wide as the picture at the cell's height (4:3); the first is 0.1 s in (near black).
    const int slot = cell.rect().height() * 4 / 3;
    ASSERT_GT(slot, 0);
    const int y = seen.top() + seen.height() * 2 / 3; // below the clip's name
    const int last = (seen.right() - cell.rect().left()) / slot - 1;
    ASSERT_GE(last, 1) << "the clip shows fewer than two whole slots";
    const QPoint first(cell.rect().left() + slot / 2, y);
    const QPoint later(cell.rect().left() + last * slot + slot / 2, y);
    // The later slot's own picture is clearly brighter than the first one's.
    const bool ownPictures = s.waitFor(
        [&] {
            const QImage screen = s.grab();
            return greyAt(screen, later) - greyAt(screen, first) > 30;
        },
        15000);
    s.screenshot(QStringLiteral("thumbnails-own-times"), seen.adjusted(-4, -4, 4, 4));
    EXPECT_TRUE(ownPictures) << "slot " << last << " shows grey " << greyAt(s.grab(), later) << ", slot 0 "
                             << greyAt(s.grab(), first);
}
