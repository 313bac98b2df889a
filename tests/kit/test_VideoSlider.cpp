/*
 * Checks the slider from two sides. The fixture tests send it pointer and key events and watch its
 * value, its highlight and the calls to its delegate; the cell tests check the bar and knob
 * rectangles and sample pixels of the painted result. Pointer input is reported to the delegate,
 * while values set by code are not. The knob takes up the last part of the width, so the filled
 * part ends before the right edge even at the maximum.
 */
#include "kit/VideoSlider.h"
#include "support/pointer.h"
#include "support/test_paths.h"
#include "kit/ZVSliderCell.h"

#include <QTest>
#include <gtest/gtest.h>

#include <vector>

namespace {

struct Call {
    char kind; // 'd' press, 'p' drag step, 'u' release
    float progress;
};

// Keeps the calls in order, so a test can check the latest one or that none came.
struct Recorder : ProgressSliderDelegate {
    std::vector<Call> calls;
    void actionMouseDownForProgressSliderBlock(QMouseEvent*, VideoSlider*, float p) override {
        calls.push_back({'d', p});
    }
    void actionProgressForProgressSliderBlock(QMouseEvent*, VideoSlider*, float p) override {
        calls.push_back({'p', p});
    }
    void actionMouseUpForProgressSliderBlock(QMouseEvent*, VideoSlider*, float p) override {
        calls.push_back({'u', p});
    }
};

// Overrides the release call alone, which shows that a delegate may leave out the other two.
struct ReleaseOnly : ProgressSliderDelegate {
    int releases = 0;
    void actionMouseUpForProgressSliderBlock(QMouseEvent*, VideoSlider*, float) override { ++releases; }
};

// Gives each test a shown window with a slideable slider 200 wide and a range of 0 to 100, so a
// pointer at local x stands for x / 200 of the range. The window owns the slider.
struct SliderFixture : ::testing::Test {
    QWidget window;
    VideoSlider* slider = nullptr;
    Recorder recorder;
    void SetUp() override {
        window.resize(300, 60);
        slider = new VideoSlider(&window);
        slider->setGeometry(50, 10, 200, 25);
        slider->setMinValue(0);
        slider->setMaxValue(100);
        slider->setSlideable(true);
        slider->setPDelegate(&recorder);
        // Park the pointer off the slider, so that showing the window hovers nothing.
        ASSERT_TRUE(zvtest::movePointer(&window, QPoint(5, 55)));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
};

} // namespace

TEST_F(SliderFixture, PointerFractionIsClampedToTheWidth) {
    struct Row {
        int x;
        double value;
        float fraction;
    };
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(50, 12));
    // Unlike a drag, the press makes one call only. 50 of 200 is 0.25, which is 25 in the range.
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0].kind, 'd');
    EXPECT_FLOAT_EQ(recorder.calls[0].progress, 0.25f);
    EXPECT_DOUBLE_EQ(slider->doubleValue(), 25);

    // The first two points lie outside the slider and are clamped to its ends; 150 of 200 gives
    // 0.75.
    const Row drags[] = {{250, 100, 1.0f}, {-20, 0, 0.0f}, {150, 75, 0.75f}};
    for (const Row& row : drags) {
        QTest::mouseMove(slider, QPoint(row.x, 12));
        ASSERT_FALSE(recorder.calls.empty());
        EXPECT_EQ(recorder.calls.back().kind, 'p') << row.x;
        EXPECT_FLOAT_EQ(recorder.calls.back().progress, row.fraction) << row.x;
        EXPECT_DOUBLE_EQ(slider->doubleValue(), row.value) << row.x;
    }
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(150, 12));
    EXPECT_EQ(recorder.calls.back().kind, 'u');
    EXPECT_FLOAT_EQ(recorder.calls.back().progress, 0.75f);
}

TEST_F(SliderFixture, NotSlideableIgnoresThePointerAndHover) {
    slider->setSlideable(false);
    slider->setPercentage(0.5f);
    // This move comes before any press, so it tests hovering; the moves after the press test
    // dragging.
    QTest::mouseMove(slider, QPoint(20, 12));
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(10, 12));
    QTest::mouseMove(slider, QPoint(190, 12));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(190, 12));
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_DOUBLE_EQ(slider->doubleValue(), 50);
    EXPECT_FALSE(slider->isHighlighted());
}

TEST_F(SliderFixture, ReleaseOnlyDelegateHearsOncePerGesture) {
    ReleaseOnly releaseOnly;
    slider->setPDelegate(&releaseOnly);
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(10, 12));
    QTest::mouseMove(slider, QPoint(60, 12));
    QTest::mouseMove(slider, QPoint(120, 12));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(120, 12));
    EXPECT_EQ(releaseOnly.releases, 1);
}

TEST_F(SliderFixture, ProgrammaticValuesAndKeysDoNotReachTheDelegate) {
    slider->setPercentage(0.3f);
    slider->setDoubleValue(80);
    EXPECT_TRUE(recorder.calls.empty());
    // The slider is given keyboard focus first, so that the keys are really sent to it and their
    // lack of effect means something.
    slider->setFocusPolicy(Qt::StrongFocus);
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Right);
    QTest::keyClick(slider, Qt::Key_Left);
    EXPECT_DOUBLE_EQ(slider->doubleValue(), 80);
    EXPECT_TRUE(recorder.calls.empty());
}

TEST_F(SliderFixture, HoverShowsTheKnobForGood) {
    // The pointer goes to a free corner first, so that the new slider does not appear underneath
    // it and start out highlighted.
    ASSERT_TRUE(zvtest::movePointer(&window, QPoint(5, 5)));
    auto* fresh = new VideoSlider(&window);
    fresh->setGeometry(50, 35, 200, 25);
    fresh->setSlideable(true);
    // A child added after its parent was shown stays hidden until it is shown itself.
    fresh->show();
    slider = fresh;
    EXPECT_FALSE(slider->isHighlighted());
    ASSERT_TRUE(zvtest::movePointer(slider, QPoint(100, 12)));
    EXPECT_TRUE(slider->isHighlighted());
    ASSERT_TRUE(zvtest::movePointer(&window, QPoint(5, 5)));
    // Leaving the slider does not take the highlight away again.
    EXPECT_TRUE(slider->isHighlighted());
}

TEST_F(SliderFixture, ZeroWidthSkipsTheUpdate) {
    slider->setPercentage(0.5f);
    // The value is set while the slider still has a width. Afterwards a pointer position has no
    // fraction, so press and release report nothing and the 50 stays.
    slider->resize(0, 25);
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(0, 12));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(0, 12));
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_DOUBLE_EQ(slider->doubleValue(), 50);
}

TEST(RulerSliderCell, FilledPartEndsWhereTheKnobFits) {
    VideoSlider slider;
    slider.resize(200, 25);
    slider.setMinValue(0);
    slider.setMaxValue(100);
    RulerSliderCell cell;
    const QRectF bar = cell.barRect(slider.size(), QRectF(0, 0, 200, 25));
    // The bar is 3 high and centred in 25: (25 - 3) / 2 = 11.
    EXPECT_EQ(bar, QRectF(0, 11, 200, 3));

    struct Row {
        double value;
        double filled;
    };
    // The filled part is the fraction of 190, which is the width of 200 less 10 for the knob: half
    // gives 95 and the maximum gives 190.
    for (const Row& row : {Row{0, 0}, Row{50, 95}, Row{100, 190}}) {
        slider.setDoubleValue(row.value);
        QRectF left;
        ASSERT_TRUE(cell.computeLeftBarRect(slider, bar, &left));
        EXPECT_DOUBLE_EQ(left.width(), row.filled) << row.value;
        // knobRect starts from the filled part kept in the cell, so this has to be stored before
        // the knob is asked for.
        cell.leftBarRect = left;
        EXPECT_DOUBLE_EQ(cell.knobRect().left(), row.filled);
    }
    EXPECT_DOUBLE_EQ(cell.knobRect().right(), 200); // at the maximum the knob meets the right edge
    EXPECT_DOUBLE_EQ(cell.knobRect().center().y(), bar.center().y());

    // An empty range has no fraction: nothing is computed and nothing divides by zero.
    slider.setMaxValue(0);
    QRectF left;
    EXPECT_FALSE(cell.computeLeftBarRect(slider, bar, &left));
    // The range is made valid again, so that the next refusal can come only from the width of 0.
    slider.setMaxValue(100);
    slider.resize(0, 25);
    EXPECT_FALSE(cell.computeLeftBarRect(slider, bar, &left));
}

TEST(RulerSliderCell, KnobDrawnOnlyWhileHighlighted) {
    VideoSlider slider;
    slider.resize(200, 25);
    slider.setMinValue(0);
    slider.setMaxValue(100);
    slider.setDoubleValue(100);
    // At the maximum the knob spans x 190 to 200, so x 195 lies beyond the filled part and takes
    // the knob's colour only when the knob is drawn.
    auto knobPixel = [&] {
        const QImage img = slider.grab().toImage();
        return img.pixelColor(195, 10);
    };
    EXPECT_EQ(knobPixel(), slider.palette().color(QPalette::Window)); // past the filled part, no knob
    slider.setHighlighted(true);
    EXPECT_EQ(knobPixel(), QColor(0x9D9D9D));
    slider.grab().save(zvtest::screenshotPath(QStringLiteral("kit-videoslider.png")));
}

TEST(SliderCells, GalleryOfEveryCell) {
    QWidget gallery;
    gallery.resize(260, 200);
    gallery.setStyleSheet(QStringLiteral("background: rgb(40,40,40)"));
    auto* ruler = new VideoSlider(&gallery);
    ruler->setGeometry(10, 10, 200, 20);
    ruler->setMaxValue(100);
    ruler->setDoubleValue(40);
    ruler->setHighlighted(true);
    auto* video = new VideoSlider(&gallery);
    video->setGeometry(10, 40, 200, 20);
    // The slider takes ownership of the cell, so each slider needs one of its own.
    video->setCell(std::make_unique<VideoSliderCell>());
    video->setMaxValue(100);
    video->setDoubleValue(70);
    video->setHighlighted(true);
    auto* lad = new LADSlider(&gallery);
    lad->setGeometry(220, 10, 24, 130);
    lad->setMaxValue(100);
    lad->setDoubleValue(30);
    auto* level = new RulerSlider(&gallery);
    level->setGeometry(10, 70, 12, 114);
    level->setVertical(true);
    level->setCell(std::make_unique<RSSliderCells>());
    level->setMaxValue(100);
    level->setDoubleValue(60);
    const QImage img = gallery.grab().toImage();
    // The samples are in gallery coordinates, so each slider's position has to be added to a point
    // inside it; moving a slider means moving its sample.
    EXPECT_EQ(img.pixelColor(20, 20), QColor(0x9D9D9D));   // ruler's filled part
    EXPECT_EQ(img.pixelColor(60, 49), QColor(0x167EFF));   // the video cell's bar keeps the top of its rectangle
    // The level bar spans y 70 to 184. At 60 of 100 a fill from the bottom reaches up to about 116
    // and covers y 170, while one from the top would end near 138 and miss it.
    EXPECT_EQ(img.pixelColor(15, 170), QColor(Qt::green)); // the level bar fills from the bottom
    gallery.grab().save(zvtest::screenshotPath(QStringLiteral("kit-slidercells.png")));
}
