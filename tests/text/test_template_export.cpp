// The built-in text templates, opening and closing titles drawn: every one reads into placed,
// rendered pieces, and an export of a title over a generated clip shows its text, in English and
// in Chinese.
#include "data/VEVirualVideo.h"
#include "data/ZVProjectManager.h"
#include "data/ZVSubtitlePicture.h"
#include "data/ZVTrackMaterialEngine.h"
#include "export/ZVExportParameterData.h"
#include "export/ZVExportSuccessController.h"
#include "export/export_test_support.h"
#include "platform/Dispatch.h"
#include "support/engine_describe.h"
#include "support/file_readback.h"
#include "support/test_paths.h"
#include "text/ZVTextServices.h"
#include "text_export_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// Searches the text folder and its subfolders for config.json files. A directory walk promises no
// order, so the sort makes failures come up in the same sequence on each run. A missing folder
// yields an empty list, not an error.
QStringList builtInTemplates() {
    QStringList paths;
    QDirIterator it(QStringLiteral(ZV_TEST_MATERIALS_BUNDLE "/text"), {QStringLiteral("config.json")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        paths << it.next();
    }
    paths.sort();
    return paths;
}

// Pixels the glyphs cover.
int inkPixels(const QImage& image) {
    // Counts pixels whose alpha is above 128, so faint antialiased edges are not taken for ink. A
    // null image has zero height and gives 0.
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            n += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
        }
    }
    return n;
}

class TemplateExport : public ::testing::Test {
protected:
    void SetUp() override {
        // The project manager is shared by the whole process, so the 16:9 ratio is set again ahead
        // of each test instead of being inherited from whatever ran before.
        ZVTextServices::install();
        ZVProjectManager::sharedManager().setAspectRationType(AspectRationType16_9);
    }
};

TEST_F(TemplateExport, EveryBuiltInTemplateDrawsItsText) {
    const QStringList templates = builtInTemplates();
    // Without this floor a missing folder would give an empty list, and the loop below would pass
    // without checking anything.
    ASSERT_GE(templates.size(), 8);
    for (const QString& path : templates) {
        const auto pieces = ZVSubtitlePicture::convertSubtitleJsonToArray(path, QSizeF(640, 360));
        ASSERT_FALSE(pieces.empty()) << path.toStdString();
        int texts = 0;
        for (const ZVSubtitleBaseModelPtr& piece : pieces) {
            ASSERT_FALSE(piece->filePath().isEmpty()) << path.toStdString();
            const SLIDE_RECT r = piece->rtShow();
            // The rectangle is held in fractions of the frame, so 0 to 1 spans it on both axes
            // whatever its pixel size.
            EXPECT_TRUE(r.left >= 0 && r.right <= 1 && r.top >= 0 && r.bottom <= 1 && r.left < r.right)
                << path.toStdString() << " stays in the frame";
            if (dynamic_cast<ZVSubtitleTextModel*>(piece.get())) {
                ++texts;
                const QImage image(piece->filePath());
                // More than a twentieth of the picture must be ink: a 200 by 40 picture needs over
                // 400 such pixels. A file that does not load has size zero, and 0 > 0 is false, so
                // that case fails as well.
                EXPECT_GT(inkPixels(image), image.width() * image.height() / 20) << path.toStdString();
                // Centred titles stay centred once their box is fitted to the text.
                EXPECT_NEAR((r.left + r.right) / 2, 0.5, 0.06) << path.toStdString();
            }
        }
        EXPECT_EQ(texts, 1) << path.toStdString();
    }
}

TEST_F(TemplateExport, ATitleOnTheTimelineBecomesOneEngineCaptionPerPiece) {
    VEVirualVideo video;
    ASSERT_NE(video.hVirualVideo(), nullptr);
    ASSERT_GE(rdVESetFrameSize(video.hVirualVideo(), 320, 180), 0);
    video.setVideoFrameSize(QSizeF(320, 180));
    ZVTrackMaterialEngine engine;
    engine.setVirualVideo(&video);
    // The three titles go into the same engine and video, so their captions add up for the count
    // after the loop: 3 titles of 2 pieces give 6.
    for (const char* name : {"title_card", "credits", "lower_third"}) {
        const QString path = QStringLiteral(ZV_TEST_MATERIALS_BUNDLE "/text/") + name + "/config.json";
        auto model = zvtest::exportClip(MaterialTypeTitle, path.toStdString(), 0, 0, 2);
        model->setMediaTotalTime(2);
        engine.setUpText(path, model, 0);
        ASSERT_EQ(model->subtitleArray().size(), 2u) << name << ": a band and a text";
        for (const ZVSubtitleBaseModelPtr& piece : model->subtitleArray()) {
            EXPECT_NE(piece->hCaption(), nullptr) << name;
            EXPECT_TRUE(QFileInfo::exists(piece->filePath())) << name;
        }
    }
    const zv::json::Json captions = zvtest::describeVirtualVideo(video.hVirualVideo())["captions"];
    EXPECT_EQ(captions.size(), 6u);
}

TEST_F(TemplateExport, AnExportedTitleShowsItsTextOverTheClipInEnglishAndChinese) {
    ASSERT_TRUE(zvtest::ExportMedia::shared().ok);
    const QString title = QStringLiteral(ZV_TEST_MATERIALS_BUNDLE "/text/title_card/config.json");
    ASSERT_TRUE(QFileInfo::exists(title));
    zvtest::TempDir dir;
    // The empty text leaves the template's own words in place; the second round replaces them.
    for (const QString& text : {QString(), QStringLiteral("你好世界")}) {
        auto clip = zvtest::exportClip(MaterialTypeVideo, zvtest::ExportMedia::shared().video, 0, 0, 2);
        clip->media()->setAudioMute(true);
        auto titleClip = zvtest::exportClip(MaterialTypeTitle, title.toStdString(), 0, 0, 2);
        // Read afresh in each round, because the loop below changes the text inside these pieces
        // and a shared array would carry it into the next round.
        auto pieces = ZVSubtitlePicture::convertSubtitleJsonToArray(title, QSizeF(320, 180));
        for (const ZVSubtitleBaseModelPtr& p : pieces) {
            if (auto* t = dynamic_cast<ZVSubtitleTextModel*>(p.get()); t && !text.isEmpty()) {
                t->setTextContent(text);
            }
        }
        titleClip->setSubtitleArray(pieces);

        const QString out = QString::fromStdString(dir.file(text.isEmpty() ? "en.mp4" : "zh.mp4"));
        QString written;
        ASSERT_TRUE(zvtest::exportSmallVideo({{0, {clip}}, {3, {titleClip}}}, out, &written));

        zvtest::Rgb frame;
        // The frame is read from the path the export hands back, not from the one that was asked
        // for.
        ASSERT_TRUE(zvtest::frameAt(written.toStdString(), 1.0, frame));
        // The band covers the middle fifth of the height; the text is white on it; the red clip
        // shows above and below.
        int white = 0;
        int dark = 0;
        // On a 180-pixel frame the middle fifth is rows 72 to 107, so rows 75 to 104 stay 3 pixels
        // clear of the band's edges. The scan covers 30 x 240 = 7200 pixels; the limits below ask
        // for about 2 percent white and 21 percent dark, which leaves room for colours blurred by
        // compression.
        for (int y = 75; y < 105; ++y) {
            for (int x = 40; x < 280; ++x) {
                const uint8_t* p = frame.at(x, y);
                white += p[0] > 180 && p[1] > 180 && p[2] > 180 ? 1 : 0;
                dark += p[0] < 70 && p[1] < 70 && p[2] < 70 ? 1 : 0;
            }
        }
        EXPECT_GT(white, 150) << "the title's text is drawn";
        EXPECT_GT(dark, 1500) << "on its band";
        EXPECT_GT(frame.at(160, 20)[0], 180) << "the clip's red above it";
        EXPECT_LT(frame.at(160, 20)[1], 80);
        // QImage wraps this buffer without copying it, so frame has to outlive shot. The row
        // length is passed because QImage otherwise assumes rows padded to a multiple of 4 bytes.
        QImage shot(frame.px.data(), frame.w, frame.h, frame.w * 3, QImage::Format_RGB888);
        shot.save(zvtest::screenshotPath(text.isEmpty() ? "title_export_en.png" : "title_export_zh.png"));
    }
}

} // namespace
