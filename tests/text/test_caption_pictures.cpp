// Caption pictures and text templates: sizes, lines, strokes, fonts (Latin and Chinese), files, and
// the placement of a template's pieces in the frame.
#include "data/VEVirualVideo.h"
#include "data/ZVCaptionFontScale.h"
#include "data/ZVProjectManager.h"
#include "support/test_paths.h"
#include "text/ZVCaptionLayout.h"
#include "text/ZVFontTool.h"
#include "text/ZVSubtitleStyleManager.h"
#include "text/ZVSubtitleToPicture.h"
#include "text/ZVTextServices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QTextLayout>

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

namespace {

// No font size is set here, so in the tests that render the piece directly the height of the box
// decides how large the glyphs come out. The box is given in fractions of the frame, not in
// pixels.
std::shared_ptr<ZVSubtitleTextModel> piece(const QString& text, SLIDE_RECT box) {
    auto t = std::make_shared<ZVSubtitleTextModel>();
    t->setTextContent(text);
    t->setRtShow(box);
    t->setFontName(QStringLiteral("Helvetica"));
    return t;
}

// Columns of the row `y` where the picture is not transparent: first and last.
std::pair<int, int> inkColumns(const QImage& image, int y) {
    // Only pixels more than half opaque count, so the faint antialiased rim of a glyph does not
    // move the result. A row without ink leaves both at -1, and last minus first is one less than
    // the number of columns spanned.
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x) {
        if (qAlpha(image.pixel(x, y)) > 128) {
            if (first < 0) {
                first = x;
            }
            last = x;
        }
    }
    return {first, last};
}

// Uses the same opacity threshold as inkColumns, so 0 means that no pixel is more than half
// opaque, not that each one is fully transparent.
int inkPixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            n += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
        }
    }
    return n;
}

// The ASSERT inside returns from this helper only: the calling test records the failure but runs
// on. The file is closed when `f` goes out of scope, so the text is on disk before the caller has
// the template read.
void writeTemplate(const QString& folder, const char* json) {
    QDir().mkpath(folder);
    QFile f(folder + "/config.json");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(json);
}

class CaptionPictures : public ::testing::Test {
protected:
    // The project ratio lives in a manager shared by the whole process, and the box test at the
    // end of this fixture changes it for every frame it tries. Setting it here gives each test the
    // same start, whatever ran before it.
    void SetUp() override { ZVProjectManager::sharedManager().setAspectRationValue(16.0 / 9.0); }
};

// The render both reads and writes heightPercentage: it divides the box height by the value it
// finds, then stores the new picture's own height in font sizes. Dividing the picture's height by
// the stored value therefore gives back the font size that was used.
TEST_F(CaptionPictures, TheFontSizeFollowsTheBoxHeightAndTheReferenceHeight) {
    // The picture is about font size × heightPercentage tall (margins rounded up).
    struct Case {
        QSizeF frame;
        float boxHeight;
        double heightPercentage;
        double fontSize;
    };
    // Worked through: 12 % of 720 is 86.4, and 86.4 / 1.2 gives 72. With a stored height of 2.0
    // the same box gives 86.4 / 2.0 = 43.2. A box without height offers nothing to divide, and the
    // size is then a fixed 40.
    const Case cases[] = {
        {QSizeF(0, 0), 0.12f, 0, 720 * 0.12 / 1.2},       // no frame: reference 720, divisor 1.2
        {QSizeF(640, 360), 0.12f, 0, 720 * 0.12 / 1.2},   // twice the frame height
        {QSizeF(640, 360), 0.12f, 2.0, 720 * 0.12 / 2.0}, // the last picture's height in font sizes
        {QSizeF(640, 360), 0.0f, 0, 40},                  // an empty box
    };
    for (const Case& c : cases) {
        auto t = piece(QStringLiteral("Hg"), makeSlideRect(0.1f, 0.5f, 0.9f, 0.5f + c.boxHeight));
        // Must come before the render, which takes it as the divisor. The 0 in the table stands
        // for a piece not measured yet and selects the divisor 1.2.
        t->setHeightPercentage(c.heightPercentage);
        const QString path = ZVSubtitleToPicture::convertSubtitleText(*t, c.frame);
        ASSERT_FALSE(path.isEmpty());
        const QImage image(path);
        EXPECT_NEAR(image.height() / t->heightPercentage(), c.fontSize, 3) << c.fontSize;
        // The tolerance is this tight because the ratio has to come from the finished picture's
        // whole pixels. A ratio taken from the fractional layout size, before the margins are
        // rounded up, would miss it.
        EXPECT_NEAR(t->aspectRatio(), double(image.width()) / image.height(), 1e-9);
        EXPECT_EQ(t->numberOfLines(), 1);
    }
}

// An empty caption still has to give a real picture with a height, or there would be nothing to
// place in its box. The checks are one line, a loadable image and no ink at all.
TEST_F(CaptionPictures, EmptyTextIsOneSpaceAndATrailingNewlineMakesAnEmptyLine) {
    auto empty = piece(QString(), makeSlideRect(0, 0.8f, 1, 0.9f));
    const QImage blank(ZVSubtitleToPicture::convertSubtitleText(*empty, QSizeF(640, 360)));
    ASSERT_FALSE(blank.isNull());
    EXPECT_EQ(empty->numberOfLines(), 1);
    EXPECT_EQ(inkPixels(blank), 0);

    // Both pieces have the same box, so they get the same font size. The box does not shrink the
    // glyphs to make room for the second line, which is why the two-line picture must be clearly
    // taller.
    auto two = piece(QStringLiteral("A\n"), makeSlideRect(0, 0.8f, 1, 0.9f));
    auto one = piece(QStringLiteral("A"), makeSlideRect(0, 0.8f, 1, 0.9f));
    const QImage twoLines(ZVSubtitleToPicture::convertSubtitleText(*two, QSizeF(640, 360)));
    const QImage oneLine(ZVSubtitleToPicture::convertSubtitleText(*one, QSizeF(640, 360)));
    EXPECT_EQ(two->numberOfLines(), 2);
    EXPECT_GT(twoLines.height(), oneLine.height() * 1.6);
    // The expected growth is one bare line, taken as the one-line height less 0.2, plus 0.05. If
    // one line measured 1.35 font sizes, the second would add 0.05 + 1.15 = 1.2, give or take
    // 0.05.
    EXPECT_NEAR(two->heightPercentage() - one->heightPercentage(), 0.05 + (one->heightPercentage() - 0.2), 0.05);
}

TEST_F(CaptionPictures, BoldAndOutlineStrokesWidenTheGlyphsByTheirPercentOfTheFontSize) {
    // Font size 600 (a 0×0 frame, a full-height box): 1 % of the font size is 6 pixels.
    auto make = [](bool bold, double stroke) {
        auto t = piece(QStringLiteral("I"), makeSlideRect(0, 0, 1, 1));
        t->setHeightPercentage(1.2);
        t->setTextColor(QColor(0, 255, 0));
        t->setBorderColor(QColor(255, 0, 0));
        t->setBold(bold);
        t->setStrokeWidth(stroke);
        return t;
    };
    // The distance is one column short of the true width, but equally so for each picture, so it
    // cancels out in the differences compared below.
    auto width = [](const QImage& img) {
        const auto [a, b] = inkColumns(img, img.height() / 2);
        return b - a;
    };
    auto plain = make(false, 0);
    auto bold = make(true, 0);
    auto outline = make(false, 2);
    auto both = make(true, 2);
    const QImage p(ZVSubtitleToPicture::convertSubtitleText(*plain, {}));
    const QImage b(ZVSubtitleToPicture::convertSubtitleText(*bold, {}));
    const QImage o(ZVSubtitleToPicture::convertSubtitleText(*outline, {}));
    const QImage bo(ZVSubtitleToPicture::convertSubtitleText(*both, {}));
    // A stroke is centred on the glyph's edge, so half of it shows on each side and the stem grows
    // by the full stroke width. At 6 pixels per percent that makes 4 × 6 = 24 for bold, 2 × 6 = 12
    // for the outline and 6 × 6 = 36 for both together.
    EXPECT_NEAR(width(b) - width(p), 24, 3) << "bold strokes 4 % in the text colour";
    EXPECT_NEAR(width(o) - width(p), 12, 3) << "an outline of 2 %";
    EXPECT_NEAR(width(bo) - width(p), 36, 3) << "an outline of 2 % on bold text strokes 6 %";
    const int y = b.height() / 2;
    // Two pixels in from the first inked column lies past the antialiased rim but still within the
    // stroke, which reaches about 12 pixels out from the plain stem. The colour read there is the
    // stroke's and not the fill's.
    const QRgb boldEdge = b.pixel(inkColumns(b, y).first + 2, y);
    EXPECT_GT(qGreen(boldEdge), 200);
    EXPECT_LT(qRed(boldEdge), 60);
    // With bold and outline together the outer edge has to be the border colour, so the widened
    // stroke is painted red and not in the green of the text. Row `y` comes from the bold picture
    // and still crosses the stem in this slightly taller one.
    const QRgb outlineEdge = bo.pixel(inkColumns(bo, y).first + 2, y);
    EXPECT_GT(qRed(outlineEdge), 200);
    EXPECT_LT(qGreen(outlineEdge), 60);
}

// The first render uses a model whose alpha was never set, the second an explicit 0. The two must
// differ: 0 means invisible and cannot also serve as the mark for "no opacity given".
TEST_F(CaptionPictures, APieceWithoutOpacityDrawsOpaqueGlyphs) {
    auto t = piece(QStringLiteral("Hello"), makeSlideRect(0, 0.8f, 1, 0.9f));
    const QImage image(ZVSubtitleToPicture::convertSubtitleText(*t, QSizeF(640, 360)));
    EXPECT_GT(inkPixels(image), 100);
    t->setAlpha(0);
    EXPECT_EQ(inkPixels(QImage(ZVSubtitleToPicture::convertSubtitleText(*t, QSizeF(640, 360)))), 0);
}

// The piece is unchanged between the two calls, so a file name derived from its content would
// repeat. The first file must also outlast the second render, because a path handed out earlier
// may still be in use.
TEST_F(CaptionPictures, EveryRenderingWritesItsOwnFile) {
    auto t = piece(QStringLiteral("x"), makeSlideRect(0, 0.8f, 1, 0.9f));
    const QString a = ZVSubtitleToPicture::convertSubtitleText(*t, {});
    const QString b = ZVSubtitleToPicture::convertSubtitleText(*t, {});
    ZVSubtitleColorModel colour;
    // Half of 1280 is 640 pixels and a quarter of 720 is 180. The block's name is compared with a
    // text picture's name too, since both kinds must stay apart.
    colour.setRtShow(makeSlideRect(0, 0, 0.5f, 0.25f));
    const QString c = ZVSubtitleToPicture::convertSubtitleColor(colour, {});
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    EXPECT_TRUE(QFileInfo::exists(a) && QFileInfo::exists(b));
    EXPECT_NEAR(QImage(c).width(), 640, 1) << "a 0×0 frame draws blocks against 1280×720";
    EXPECT_NEAR(QImage(c).height(), 180, 1);
}

TEST_F(CaptionPictures, FontNamesResolveThroughFontconfigWithAChineseFallback) {
    // An unknown family gives an empty string and not some nearest match. That is what lets the
    // renderer notice the case and choose the default font itself.
    EXPECT_FALSE(ZVFontTool::resolveFamily(QStringLiteral("Helvetica")).isEmpty());
    EXPECT_TRUE(ZVFontTool::resolveFamily(QStringLiteral("No Such Font Anywhere")).isEmpty());

    auto missing = piece(QStringLiteral("Text"), makeSlideRect(0, 0.8f, 1, 0.9f));
    missing->setFontName(QStringLiteral("No Such Font Anywhere"));
    EXPECT_FALSE(ZVSubtitleToPicture::convertSubtitleText(*missing, {}).isEmpty());
    // The renderer writes the font it really used back into the piece, so the name kept in the
    // model agrees with the picture.
    EXPECT_EQ(missing->fontName(), ZVFontTool::getDefaultFontName());
    auto unnamed = piece(QStringLiteral("Text"), makeSlideRect(0, 0.8f, 1, 0.9f));
    unnamed->setFontName(QString());
    ZVSubtitleToPicture::convertSubtitleText(*unnamed, {});
    EXPECT_FALSE(unnamed->fontName().isEmpty());

    // Chinese glyphs in a Latin family come from a CJK face, not as empty boxes.
    QTextLayout layout(QStringLiteral("你好"), ZVFontTool::captionFont(ZVFontTool::resolveFamily("Helvetica"), 40));
    // Glyph runs exist only once the text has been laid out, hence the begin, create line and end
    // sequence before they are read.
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    bool cjk = false;
    // One run from a family with CJK in its name is enough. The check depends on such a font being
    // installed where the tests run.
    for (const QGlyphRun& run : layout.glyphRuns()) {
        cjk = cjk || run.rawFont().familyName().contains(QStringLiteral("CJK"));
    }
    EXPECT_TRUE(cjk);

    // Both languages, as people see them.
    for (const QString& text : {QStringLiteral("Hello, captions"), QStringLiteral("你好，字幕 Mixed 文字")}) {
        auto t = piece(text, makeSlideRect(0.1f, 0.8f, 0.9f, 0.9f));
        t->setBold(true);
        t->setStrokeWidth(8);
        t->setBorderColor(Qt::black);
        t->setShadow(true);
        const QString path = ZVSubtitleToPicture::convertSubtitleText(*t, QSizeF(1280, 720));
        const QImage image(path);
        EXPECT_GT(inkPixels(image), image.width() * image.height() / 10) << text.toStdString();
        // The caption picture is transparent around its glyphs, so it is painted over a solid
        // colour to give a screenshot on which the black outline and the shadow can be judged.
        QImage shot(image.size(), QImage::Format_RGB32);
        shot.fill(QColor(40, 90, 140));
        {
            // The inner block ends the painter before the image is saved; a QPainter should be
            // finished with its device before the device is used elsewhere.
            QPainter p(&shot);
            p.drawImage(0, 0, image);
        }
        // 0x4f60 is the first character of the Chinese sample, so the text itself chooses the file
        // name.
        shot.save(zvtest::screenshotPath(text.contains(QChar(0x4f60)) ? "caption_zh.png" : "caption_en.png"));
    }
}

TEST_F(CaptionPictures, ATemplateBoxPlacesItsPiecesInTheFrame) {
    zvtest::TempDir dir;
    const QString folder = QString::fromStdString(dir.file("box"));
    // The template's box is centred at (0.5, 0.8) and measures 0.5 by 0.2, so it spans 0.25 to
    // 0.75 across and 0.7 to 0.9 down. Each showRect holds insets from the left, top, right and
    // bottom edges in fractions of that box, and four zeros fill it.
    writeTemplate(folder, R"({"name": "box", "width": 0.5, "height": 0.2, "centerX": 0.5, "centerY": 0.8,
        "background": {"count": 1},
        "Image": [{"name": "pic.png", "showRect": [0, 0, 0, 0]}, {"name": "../outside.png", "showRect": [0, 0, 0, 0]}],
        "Video": [{"name": "clip.mp4", "thumb": "clip.jpg", "showRect": [0.5, 0, 0, 0.5]}],
        "colorRect": [{"color": [255, 0, 0], "showRect": [0, 0, 0, 0]}],
        "text": [{"textContent": "Title", "fontColor": [255, 255, 255], "showRect": [0, 0, 0, 0]}]})");
    const auto pieces = ZVSubtitleToPicture::convertSubtitleJsonToArray(folder + "/config.json", QSizeF(640, 360));
    // The result follows its own order and not that of the JSON: background, video, the two
    // images, colour block, text. The indices below rely on it.
    ASSERT_EQ(pieces.size(), 6u);
    EXPECT_TRUE(dynamic_cast<ZVSubtitleBackModel*>(pieces[0].get()));
    EXPECT_EQ(pieces[0]->filePath(), folder + "/box0.png");
    EXPECT_TRUE(dynamic_cast<ZVSubtitleVideoModel*>(pieces[1].get()));
    EXPECT_EQ(pieces[1]->filePath(), folder + "/clip.mp4");
    const SLIDE_RECT v = pieces[1]->rtShow();
    // Left is 0.25 + 0.5 × 0.5 = 0.5, and bottom is 0.9 - 0.5 × 0.2 = 0.8. The piece's path names
    // the clip, not its thumbnail.
    EXPECT_FLOAT_EQ(v.left, 0.5f);
    EXPECT_FLOAT_EQ(v.bottom, 0.8f);
    const SLIDE_RECT p = pieces[2]->rtShow();
    EXPECT_FLOAT_EQ(p.left, 0.25f);
    EXPECT_FLOAT_EQ(p.top, 0.7f);
    EXPECT_FLOAT_EQ(p.right, 0.75f);
    EXPECT_FLOAT_EQ(p.bottom, 0.9f);
    EXPECT_EQ(pieces[2]->filePath(), folder + "/pic.png");
    // The refused image keeps its place in the list with an empty path, so the pieces after it do
    // not move up.
    EXPECT_TRUE(pieces[3]->filePath().isEmpty()) << "a name that leaves the folder is refused";
    const QImage block(pieces[4]->filePath());
    // The block is drawn at its size in the given frame: 0.5 × 640 = 320 by 0.2 × 360 = 72.
    EXPECT_NEAR(block.width(), 320, 1);
    EXPECT_NEAR(block.height(), 72, 1);
    auto* text = dynamic_cast<ZVSubtitleTextModel*>(pieces[5].get());
    ASSERT_TRUE(text);
    EXPECT_TRUE(QFileInfo::exists(text->filePath()));
    // A one-line title narrower than the box keeps about the box's left edge and height, with the
    // text's proportions: as tall as the whole font size (at the picture's own scale) that height gives,
    // shown in the frame's points, about the middle of the box's height, and as wide as its picture.
    const SLIDE_RECT t = text->rtShow();
    EXPECT_EQ(text->fontSize(), std::round(text->fontSize()));
    EXPECT_NEAR(ZVCaptionFontScale::shown(text->fontSize(), 360) * text->heightPercentage(),
                (double(t.bottom) - t.top) * 360, 1e-3);
    EXPECT_NEAR((double(t.top) + t.bottom) / 2, 0.8, 1e-5);
    EXPECT_NEAR(double(t.bottom) - t.top, 0.2, 0.01);
    EXPECT_NEAR(t.left, 0.25, 0.01);
    EXPECT_NEAR((double(t.right) - t.left) * 640 / ((double(t.bottom) - t.top) * 360), text->aspectRatio(), 1e-3);

    const QString bare = QString::fromStdString(dir.file("bare"));
    // A width of 0 means the template has no box of its own, and the pieces are placed in the
    // whole frame. The insets 0.1, 0.2, 0.3 and 0.4 then give right = 1 - 0.3 = 0.7 and bottom = 1
    // - 0.4 = 0.6.
    writeTemplate(bare, R"({"name": "bare", "width": 0, "background": {"count": 1},
        "Image": [{"name": "p.png", "showRect": [0.1, 0.2, 0.3, 0.4]}]})");
    const auto own = ZVSubtitleToPicture::convertSubtitleJsonToArray(bare + "/config.json", QSizeF(640, 360));
    ASSERT_EQ(own.size(), 2u);
    EXPECT_TRUE(own[0]->rtShow() == makeSlideRect(0, 0, 1, 1));
    EXPECT_TRUE(own[1]->rtShow() == makeSlideRect(0.1f, 0.2f, 0.7f, 0.6f));

    // Text that does not parse and a file that does not exist end the same way, in an empty list,
    // so a caller has one failure case to handle.
    writeTemplate(QString::fromStdString(dir.file("broken")), "not json");
    EXPECT_TRUE(
        ZVSubtitleToPicture::convertSubtitleJsonToArray(QString::fromStdString(dir.file("broken/config.json")), {})
            .empty());
    EXPECT_TRUE(
        ZVSubtitleToPicture::convertSubtitleJsonToArray(QString::fromStdString(dir.file("none.json")), {}).empty());
}

// Every way a caption gets its box (a typed or recognised line, a styled text, a template's text, a
// style preset) over frames of either shape and several sizes: the box has its picture's proportions,
// is as tall as its font size asks, and the picture drawn again from the box is the same.
TEST_F(CaptionPictures, BoxAndPictureHaveOneShapeForEveryKindOfCaption) {
    zvtest::TempDir dir;
    const QString folder = QString::fromStdString(dir.file("title"));
    writeTemplate(folder, R"({"name": "title", "width": 0.6, "height": 0.3, "centerX": 0.5, "centerY": 0.4,
        "text": [{"textContent": "A title\nin two lines", "fontSize": 64, "fontColor": [255, 255, 255],
                  "showRect": [0, 0, 1, 0.5]}]})");
    using Make = std::function<std::shared_ptr<ZVSubtitleTextModel>(QSizeF frame, double fontSize)>;
    // The text and the style function are captured by value because the returned maker runs long
    // after this call has ended. Font size and style go in before the fit, since both change the
    // picture's shape. An empty style function tests false and is skipped.
    auto typed = [](const QString& text, const std::function<void(ZVSubtitleTextModel&)>& style) -> Make {
        return [text, style](QSizeF frame, double fontSize) {
            auto t = piece(text, makeSlideRect(0.3f, 0.85f, 0.7f, 0.95f));
            t->setFontSize(fontSize);
            if (style) {
                style(*t);
            }
            ZVSubtitleToPicture::drawFittingBoxToText(*t, frame, ZVSubtitleToPicture::projectRatio(frame));
            return t;
        };
    };
    // Each maker takes a frame and a font size, but the template's text and the default subtitle
    // bring their own size and ignore the one passed. Seven kinds over four frames and three sizes
    // make 84 combinations.
    const std::pair<const char*, Make> kinds[] = {
        {"a typed subtitle", typed(QStringLiteral("Hello there"), {})},
        {"a short recognised line", typed(QStringLiteral("go"), {})},
        {"a long recognised line", typed(QStringLiteral("and then turn left at the second crossing of the road"), {})},
        {"a styled text", typed(QStringLiteral("Styled, two\nlines"),
                                [](ZVSubtitleTextModel& t) {
                                    t.setBold(true);
                                    t.setItalic(true);
                                    t.setUnderline(true);
                                    t.setStrokeWidth(6);
                                    t.setShadow(true);
                                    t.setTextAlignment(1);
                                })},
        {"a template's text",
         [&](QSizeF frame, double) {
             const auto pieces = ZVSubtitleToPicture::convertSubtitleJsonToArray(folder + "/config.json", frame);
             // Any other number of pieces, or a piece that is not text, becomes a null pointer,
             // which the ASSERT in the loop reports under the kind's name.
             return pieces.size() == 1 ? std::dynamic_pointer_cast<ZVSubtitleTextModel>(pieces[0]) : nullptr;
         }},
        {"a subtitle inserted in the default style",
         [](QSizeF, double) { return ZVTextServices::defaultSubtitlePiece(); }},
        {"a style preset",
         [](QSizeF frame, double fontSize) {
             auto t = piece(QStringLiteral("Preset"), makeSlideRect(0, 0, 1, 1));
             t->setFontSize(fontSize);
             ZVSubtitleStyleManager::fitPreset(*t, frame.width(), frame.height(),
                                               ZVSubtitleToPicture::projectRatio(frame));
             return t;
         }},
    };
    auto& timeline = VEMediaManager::shareVirualVideo();
    // The timeline is shared by the whole process, so its frame is kept here and put back after
    // the loop.
    const QSizeF timelineFrame = timeline.videoFrameSize();
    for (const QSizeF frame : {QSizeF(640, 360), QSizeF(1280, 720), QSizeF(1920, 1080), QSizeF(1080, 1920)}) {
        // The default subtitle's maker passes no frame on, so the project ratio and the timeline's
        // frame both have to match the current case before any piece is made.
        ZVProjectManager::sharedManager().setAspectRationValue(frame.width() / frame.height());
        timeline.setVideoFrameSize(frame);
        for (const double fontSize : {27.0, 50.0, 91.0}) {
            for (const auto& [kind, make] : kinds) {
                SCOPED_TRACE(QStringLiteral("%1 of %2 points in a %3x%4 frame")
                                 .arg(QLatin1String(kind))
                                 .arg(fontSize)
                                 .arg(frame.width())
                                 .arg(frame.height())
                                 .toStdString());
                const std::shared_ptr<ZVSubtitleTextModel> t = make(frame, fontSize);
                ASSERT_TRUE(t);
                const SLIDE_RECT r = t->rtShow();
                // The edges are floats. Widening them to double before subtracting keeps the
                // difference from being rounded once more, which matters against the tight limits
                // below.
                const QSizeF box(frame.width() * (double(r.right) - r.left), frame.height() * (double(r.bottom) - r.top));
                // The picture the engine draws from the box and stretches over it: one shape, or the text
                // is squeezed.
                auto drawn = std::static_pointer_cast<ZVSubtitleTextModel>(t->copy());
                const QSize picture = ZVSubtitleToPicture::subtitleTextSize(*drawn, frame);
                ASSERT_FALSE(picture.isEmpty());
                const double shape = double(picture.width()) / picture.height();
                // The limit is relative: a picture four times as wide as tall may differ by 0.008.
                EXPECT_NEAR(box.width() / box.height(), shape, 2e-3 * shape)
                    << "a box " << box.width() << " × " << box.height() << " for a picture " << picture.width()
                    << " × " << picture.height();
                // As tall as its kept font size, at the frame's scale, times its height in font sizes.
                EXPECT_NEAR(box.height(),
                            ZVCaptionFontScale::shown(t->fontSize(), frame.height()) *
                                std::max(double(1.2f), t->heightPercentage()),
                            0.01);
                EXPECT_EQ(QImage(t->filePath()).size(), picture)
                    << "the picture made with the box is not the one its box gives";
            }
        }
    }
    timeline.setVideoFrameSize(timelineFrame);
}

} // namespace
