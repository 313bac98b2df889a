// Cropping and mosaic as a user meets them: the Edit menu opens the panel for the selected clip, the
// box is dragged on the still frame, Done shows the result in the preview, and undo takes it back.
#include "journey/journey_fixture.h"

#include "fixtures/media_fixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>

namespace {

using journey::cellsOn;
using journey::Found;
using journey::previewPixels;

// 4 s of 320 x 240: the left half red, the right half a black and white checkerboard of 4-pixel squares.
QString halvesClip() {
    return journey::madeMedia(QStringLiteral("halves.mp4"), [](const std::string& path) {
        return zvtest::runFfmpeg({"-f",
                                  "lavfi",
                                  "-i",
                                  "color=c=red:s=160x240:r=25:d=4",
                                  "-f",
                                  "lavfi",
                                  "-i",
                                  "color=c=black:s=160x240:r=25:d=4",
                                  "-filter_complex",
                                  "[1]geq=lum='if(mod(floor(X/4)+floor(Y/4),2),235,16)':cb=128:cr=128[c];[0][c]hstack,"
                                  "scale=out_color_matrix=bt709:out_range=tv,format=yuv420p",
                                  "-c:v",
                                  "libx264",
                                  "-qp",
                                  "0",
                                  "-colorspace",
                                  "bt709",
                                  "-color_primaries",
                                  "bt709",
                                  "-color_trc",
                                  "bt709",
                                  path});
    });
}

bool isRed(const QColor& c) {
    return c.red() > 150 && c.green() < 90 && c.blue() < 90;
}

// The share of pixels of an area that are mid-grey rather than black, white or coloured.
double greyShare(const QImage& img, const QRect& area) {
    int grey = 0, all = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = img.pixelColor(x, y);
            grey += c.green() > 60 && c.green() < 190 && std::abs(c.red() - c.green()) < 40;
            ++all;
        }
    }
    return all ? double(grey) / all : 0;
}

// Where a point of the 4:3 source shows in the 16:9 preview (the picture is fitted and centred).
QPoint inPreview(const QImage& preview, double fx, double fy) {
    const double h = preview.height(), w = h * 4 / 3;
    const double x0 = (preview.width() - w) / 2;
    return QPoint(int(x0 + fx * w), int(fy * h));
}

class JourneyCrop : public Journey {
protected:
    // The chapter's clip, alone under the playhead and selected.
    Found selectOwnClip() {
        Found cell;
        [&] {
            ASSERT_NO_FATAL_FAILURE(freshProjectWithClip());
            // Earlier chapters may have left the library on another of its pages.
            ASSERT_TRUE(s.clickWidget(QStringLiteral("QWidget"), {.text = QStringLiteral("Media")}));
            ASSERT_TRUE(s.waitWidget(QStringLiteral("importButton")));
            ASSERT_NO_FATAL_FAILURE(importAndDropOnMainTrack(halvesClip()));
            cell = cellsOn(s, QStringLiteral("row0")).last();
            const std::optional<Found> ruler = s.widget(QStringLiteral("ZVTrackRuler"));
            ASSERT_TRUE(ruler);
            s.click(QPoint(cell.center().x(), ruler->seen().center().y()));
            s.click(cell.center());
            ASSERT_TRUE(s.waitFor([&] {
                const QImage p = previewPixels(s);
                return !p.isNull() && isRed(p.pixelColor(inPreview(p, 0.25, 0.5)));
            })) << "the preview does not show the chapter's clip";
        }();
        return cell;
    }
};

TEST_F(JourneyCrop, CropDoneShowsTheCropAndUndoTakesItBack) {
    ensureEditor();
    selectOwnClip();
    if (HasFatalFailure()) {
        return;
    }
    ASSERT_TRUE(s.chooseMenu({QStringLiteral("Menu_Edit"), QStringLiteral("Menu_Crop")}));
    std::optional<Found> box = s.waitWidget(QStringLiteral("cropBoxView"));
    ASSERT_TRUE(box) << "Edit > Crop opened no crop box";
    const std::optional<Found> panel = s.widget(QStringLiteral("ZVTailorView"));
    ASSERT_TRUE(panel);
    s.pause(500);
    s.screenshot(QStringLiteral("crop-panel"), panel->seen());

    // The top-left handle to the middle of the picture: the locked box keeps the right half's bottom.
    const QRect r = box->rect().adjusted(4, 4, -4, -4);
    s.drag(r.topLeft() + QPoint(2, 2), r.topLeft() + QPoint(r.width() / 2, 0));
    s.pause(300);
    s.screenshot(QStringLiteral("crop-dragged"), panel->seen());
    ASSERT_TRUE(s.clickWidget(QStringLiteral("ZVTailorViewDoneButton")));
    EXPECT_TRUE(s.waitFor([&] { return !s.widget(QStringLiteral("ZVTailorView")); })) << "Done left the panel open";

    auto leftIsRed = [&] {
        const QImage p = previewPixels(s);
        return !p.isNull() && isRed(p.pixelColor(inPreview(p, 0.25, 0.5)));
    };
    EXPECT_TRUE(s.waitFor([&] { return !leftIsRed(); })) << "the preview still shows the red half";
    s.screenshot(QStringLiteral("crop-done"));
    s.key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(s.waitFor(leftIsRed, 5000)) << "undo did not bring the whole picture back";
    s.key(QStringLiteral("ctrl+shift+z"));
    EXPECT_TRUE(s.waitFor([&] { return !leftIsRed(); }, 5000)) << "redo did not crop again";
    s.key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(s.waitFor(leftIsRed, 5000));
}

TEST_F(JourneyCrop, AMovedMosaicBoxShowsBlocksInThePreview) {
    ensureEditor();
    // The clip of the crop chapter, selected again.
    QList<Found> cells = cellsOn(s, QStringLiteral("row0"));
    ASSERT_FALSE(cells.isEmpty());
    s.click(cells.last().center());
    ASSERT_TRUE(s.chooseMenu({QStringLiteral("Menu_Edit"), QStringLiteral("Menu_Mosaic")}));
    const std::optional<Found> panel = s.waitWidget(QStringLiteral("ZVMosaicView"));
    ASSERT_TRUE(panel) << "Edit > Mosaic opened no panel";
    const QImage before = previewPixels(s);
    const QRect area(inPreview(before, 0.62, 0.42), inPreview(before, 0.78, 0.58));
    ASSERT_LT(greyShare(before, area), 0.5) << "the checkerboard shows sharp before the mosaic";

    ASSERT_TRUE(s.clickWidget(QStringLiteral("MosaicAddMosaicButton")));
    std::optional<Found> item = s.waitWidget(QStringLiteral("MosaicItem"));
    ASSERT_TRUE(item);
    const std::optional<Found> still = s.widget(QStringLiteral("tailorImageView"));
    ASSERT_TRUE(still);
    // From the centre of the picture to the middle of its checkerboard half.
    s.drag(item->rect().center(), item->rect().center() + QPoint(still->rect().width() * 20 / 100, 0));
    s.pause(300);
    s.screenshot(QStringLiteral("mosaic-panel"), panel->seen());
    ASSERT_TRUE(s.clickWidget(QStringLiteral("MosaicDoneButton")));
    EXPECT_TRUE(s.waitFor([&] { return !s.widget(QStringLiteral("ZVMosaicView")); }));
    EXPECT_TRUE(s.waitFor([&] { return greyShare(previewPixels(s), area) > 0.8; }))
        << "no mosaic blocks in the preview: " << greyShare(previewPixels(s), area);
    s.screenshot(QStringLiteral("mosaic-done"));
    s.key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(s.waitFor([&] { return greyShare(previewPixels(s), area) < 0.5; }, 5000)) << "undo kept the mosaic";
}

} // namespace
