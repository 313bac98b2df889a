// The clip-rectangle overlay: press zones, the free, picture-ratio and video-ratio drag rules, the
// setters that must survive a redraw, and what its delegate hears, through real mouse events.
#include "support/test_paths.h"
#include "text/ZVSubtitleView.h"

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct Heard : ZVSubtitleViewDelegate {
    int begins = 0, moves = 0, ends = 0, pictures = 0;
    QRectF lastMoved, lastEnd;
    QSize pictureSize;
    void actionMouseMoveBeginForViewBlock(ZVSubtitleView*, const QRectF&) override { ++begins; }
    void actionMouseMovedForViewBlock(ZVSubtitleView*, const QRectF& r) override {
        ++moves;
        lastMoved = r;
    }
    void actionMouseMoveEndForViewBlock(ZVSubtitleView*, const QRectF& r) override {
        ++ends;
        lastEnd = r;
    }
    void DreawImage(const QImage& picture) override {
        ++pictures;
        pictureSize = picture.size();
    }
};

// A 400 × 300 view in image mode with a 2:1 picture and the rectangle (100, 100, 200, 100), y upwards.
class SubtitleClipView : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(400, 300);
        QPalette back = window.palette();
        back.setColor(QPalette::Window, QColor(QStringLiteral("#404040")));
        window.setPalette(back);
        window.setAutoFillBackground(true);
        view = new ZVSubtitleView(QRectF(0, 0, 400, 300), &window);
        view->setDelegate(&heard);
        QImage picture(80, 40, QImage::Format_ARGB32);
        picture.fill(Qt::green);
        view->setSubtitle(picture);
        view->setType(ClipContentTypeImage);
        view->setClipRect(QRectF(100, 100, 200, 100));
        window.show();
    }
    // A point given with y upwards, as the view's rules are written, in the widget's own terms.
    QPoint at(double x, double y) const { return QPoint(int(x), int(view->height() - y)); }
    void drag(QPointF from, QPointF to) {
        QTest::mousePress(view, Qt::LeftButton, {}, at(from.x(), from.y()));
        QMouseEvent move(QEvent::MouseMove, QPointF(at(to.x(), to.y())), QPointF(view->mapToGlobal(at(to.x(), to.y()))),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &move);
        QTest::mouseRelease(view, Qt::LeftButton, {}, at(to.x(), to.y()));
    }
    QRectF edges() const {
        const auto [L, R, B, T] = view->panelEdges();
        return QRectF(L, B, R - L, T - B);
    }

    QWidget window;
    ZVSubtitleView* view = nullptr;
    Heard heard;
};

} // namespace

TEST_F(SubtitleClipView, PressZonesAndAPressBesideTheRectangleMovesNothing) {
    struct Case {
        QPointF press;
        int zone;
    };
    const Case cases[] = {
        {{105, 195}, ClipDragZoneTopLeft},     {{295, 195}, ClipDragZoneTopRight}, {{105, 105}, ClipDragZoneBottomLeft},
        {{295, 105}, ClipDragZoneBottomRight}, {{110, 150}, ClipDragZoneLeft},     {{290, 150}, ClipDragZoneRight},
        {{200, 195}, ClipDragZoneTop},         {{200, 105}, ClipDragZoneBottom},   {{160, 150}, ClipDragZoneMove}};
    for (const Case& c : cases) {
        QTest::mousePress(view, Qt::LeftButton, {}, at(c.press.x(), c.press.y()));
        EXPECT_EQ(view->moveTouchPoint(), c.zone) << c.press.x() << "," << c.press.y();
        QTest::mouseRelease(view, Qt::LeftButton, {}, at(c.press.x(), c.press.y()));
        EXPECT_EQ(view->moveTouchPoint(), ClipDragZoneNone);
    }
    EXPECT_EQ(heard.begins, 9);
    EXPECT_EQ(heard.ends, 9);
    EXPECT_NEAR(heard.lastEnd.x(), 0.25, 1e-9) << "the release reports fractions of the view";
    EXPECT_NEAR(heard.lastEnd.height(), 100.0 / 300, 1e-9);

    // Just left of the left edge: a zone is taken, yet the drag does nothing, the press being outside.
    const int moves = heard.moves;
    drag({95, 150}, {40, 150});
    EXPECT_EQ(edges(), QRectF(100, 100, 200, 100));
    EXPECT_EQ(heard.moves, moves);
    // Far outside every band: no zone.
    QTest::mousePress(view, Qt::LeftButton, {}, at(20, 20));
    EXPECT_EQ(view->moveTouchPoint(), ClipDragZoneNone);
    QTest::mouseRelease(view, Qt::LeftButton, {}, at(20, 20));
}

TEST_F(SubtitleClipView, FreeRuleLimitsAndMovesStayInTheView) {
    view->setScale_Type(ClipScaleTypeFree);
    drag({110, 150}, {390, 150}); // the left edge alone stops 40 short of the right
    EXPECT_EQ(edges(), QRectF(260, 100, 40, 100));
    view->setClipRect(QRectF(100, 100, 200, 100));
    drag({290, 150}, {10, 150}); // the right edge stops 10 past the left
    EXPECT_EQ(edges(), QRectF(100, 100, 10, 100));
    view->setClipRect(QRectF(100, 100, 200, 100));
    drag({105, 195}, {50, 250}); // the top left corner follows the pointer
    EXPECT_EQ(edges(), QRectF(50, 100, 250, 150));
    EXPECT_EQ(heard.lastMoved, QRectF(50, 100, 250, 150)) << "a resize reports the rectangle it made";
    view->setClipRect(QRectF(100, 100, 200, 100));
    drag({160, 150}, {500, 400}); // a move ends at the view's corner
    EXPECT_EQ(edges(), QRectF(200, 200, 200, 100));
    EXPECT_EQ(view->getclipRectFrame(), QRectF(200, 200, 200, 100));
}

TEST_F(SubtitleClipView, PictureRatioUsesCornersOnlyAndVideoRatioFollowsTheHeight) {
    window.grab().save(zvtest::screenshotPath(QStringLiteral("subtitle_clip_view_image.png")));
    view->setClipRect(QRectF(100, 20, 200, 100));
    view->setScale_Type(ClipScaleTypeImage); // a 2:1 picture: the width follows the height
    EXPECT_EQ(edges(), QRectF(100, 20, 200, 100));
    const int moves = heard.moves;
    drag({110, 70}, {50, 70}); // an edge: ignored, unheard
    EXPECT_EQ(edges(), QRectF(100, 20, 200, 100));
    EXPECT_EQ(heard.moves, moves);
    drag({105, 25}, {0, 25}); // the bottom left corner may take the bottom edge below 0
    EXPECT_EQ(edges(), QRectF(0, -30, 300, 150));

    view->setVideoSize(QSizeF(1600, 900));
    view->setScale_Type(ClipScaleTypeVideo);
    view->setClipRect(QRectF(100, 100, 200, 100));
    drag({105, 195}, {105, 50}); // the top left corner below the bottom edge stays there
    const QRectF e = edges();
    EXPECT_DOUBLE_EQ(e.y() + e.height(), 50);
    EXPECT_DOUBLE_EQ(e.x(), 290);
}

TEST_F(SubtitleClipView, SettersClampAndSurviveTheNextRedraw) {
    view->setClipRect(QRectF(-5, 10, 4, 1000));
    EXPECT_EQ(view->getclipRectFrame(), QRectF(-5, 10, 10, 300)) << "10 wide at least, the view's height at most";

    view->setClipRect(QRectF(10, 10, 100, 100));
    view->ChangeclipEDGE(-30, 0, 0, 0); // x below 0 comes back to 0; the width keeps the change
    EXPECT_EQ(view->getclipRectFrame(), QRectF(0, 10, 130, 100));
    view->grab();
    EXPECT_EQ(view->getclipRectFrame(), QRectF(0, 10, 130, 100)) << "the mask panels follow the edge change";

    view->setVideoSize(QSizeF(1600, 900));
    for (const auto& [type, rect] :
         {std::pair{ClipScaleTypeFree, QRectF(50, 0, 300, 300)}, std::pair{ClipScaleTypeVideo, QRectF(0, 0, 400, 300)},
          std::pair{ClipScaleTypeImage, QRectF(-66.5f, 0, 533, 300)}}) {
        view->setCropType(type);
        view->grab();
        const QRectF r = view->getclipRectFrame();
        EXPECT_NEAR(r.x(), rect.x(), 0.5) << type;
        EXPECT_NEAR(r.width(), rect.width(), 0.5) << type;
        EXPECT_NEAR(r.height(), rect.height(), 0.5) << type;
    }
    EXPECT_DOUBLE_EQ(view->getclipRectScale(), 4);
    EXPECT_DOUBLE_EQ(view->getCheckClipRect(QRectF(0, 0, 100, 600)).width(), 50);
    EXPECT_EQ(view->getCheckClipRect(QRectF(0, 0, 800, 100)), QRectF(0, 0, 800, 100));

    // A view made over a host has no reference frame until it is given one, and no size gives no fractions.
    QWidget host;
    host.resize(0, 0);
    ZVSubtitleView over(&host, true);
    EXPECT_TRUE(over.freedom());
    EXPECT_EQ(over.getclipRectScale(), 0);
    const QRectF f = over.getPercentImageClipRect();
    EXPECT_TRUE(std::isfinite(f.x()) && std::isfinite(f.width()));
}

TEST_F(SubtitleClipView, TextModeHandsItsDelegateTheCaptionPicture) {
    view->setType(ClipContentTypeText);
    view->setSubtitleString(QString());
    view->grab();
    EXPECT_EQ(view->subtitleString(), QStringLiteral(" ")) << "an empty caption becomes a space";
    EXPECT_GE(heard.pictures, 1);
    EXPECT_EQ(heard.pictureSize, QSize(200, 100));
    EXPECT_EQ(view->getPercentTextClipRect(), QRectF(0.25, 100.0 / 300, 0.5, 100.0 / 300));
    // Only a space and no picture in text mode: no outline, and no debugging colour anywhere.
    view->setSubtitle(QImage());
    const QImage bare = view->grab().toImage();
    int lit = 0;
    for (int y = 0; y < bare.height(); ++y) {
        for (int x = 0; x < bare.width(); ++x) {
            const QRgb c = bare.pixel(x, y);
            lit += qAlpha(c) > 0 && qRed(c) > 150 && qGreen(c) < 80 && qBlue(c) < 80;
        }
    }
    EXPECT_EQ(lit, 0);
    // With a caption the outline shows; text mode takes presses only as moves.
    view->setSubtitleString(QStringLiteral("Hi 字幕"));
    const QImage framed = view->grab().toImage();
    window.grab().save(zvtest::screenshotPath(QStringLiteral("subtitle_clip_view_text.png")));
    auto white = [](const QImage& im) {
        int n = 0;
        for (int y = 0; y < im.height(); ++y) {
            for (int x = 0; x < im.width(); ++x) {
                n += qAlpha(im.pixel(x, y)) > 200 && qRed(im.pixel(x, y)) > 200 && qBlue(im.pixel(x, y)) > 200;
            }
        }
        return n;
    };
    EXPECT_GT(white(framed), white(bare) + 300) << white(framed) << " " << white(bare);
    QTest::mousePress(view, Qt::LeftButton, {}, at(105, 195));
    EXPECT_EQ(view->moveTouchPoint(), ClipDragZoneMove);
    QTest::mouseRelease(view, Qt::LeftButton, {}, at(105, 195));
}
