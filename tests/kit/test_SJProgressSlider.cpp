/*
 * Drives the slider with mouse events and with setProgress, and checks the frames of its track,
 * fill and handle along with the calls its delegate receives. The recorder keeps those calls in
 * order, so both their kind and their number can be checked. Pointer positions are clamped to the
 * track, and a disabled slider neither moves nor reports.
 */
#include "kit/SJProgressSlider.h"
#include "support/test_paths.h"

#include <QTest>
#include <gtest/gtest.h>

#include <vector>

namespace {

struct Recorder : SJProgressSliderDelegate {
    std::vector<std::pair<char, float>> calls;
    void actionMouseDownForProgressSliderBlock(SJProgressSlider*, float p) override { calls.push_back({'d', p}); }
    void actionProgressForProgressSliderBlock(SJProgressSlider*, float p) override { calls.push_back({'p', p}); }
    void actionMouseUpForProgressSliderBlock(SJProgressSlider*, float p) override { calls.push_back({'u', p}); }
};

} // namespace

TEST(SJProgressSlider, PartsAndDragging) {
    QWidget window;
    window.resize(260, 40);
    auto* slider = new SJProgressSlider(QRect(10, 5, 220, 20), &window);
    Recorder recorder;
    slider->setSjDelegate(&recorder);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // The track is 8 high and centred in the height of 20, hence y 6. The handle is a square as
    // high as the slider.
    EXPECT_EQ(slider->trackFrame(), QRectF(0, 6, 220, 8));
    EXPECT_EQ(slider->handleFrame(), QRectF(0, 0, 20, 20));

    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(-30, 10));
    // A press makes two calls, the press itself and then a progress step. The point at x -30 is
    // left of the track, so the progress is held at 0.
    ASSERT_EQ(recorder.calls.size(), 2u);
    EXPECT_EQ(recorder.calls[0].first, 'd');
    EXPECT_FLOAT_EQ(recorder.calls[1].second, 0.0f);
    EXPECT_DOUBLE_EQ(slider->handleFrame().x(), 0);

    QTest::mouseMove(slider, QPoint(500, 10));
    EXPECT_FLOAT_EQ(slider->progress(), 1.0f);
    // At the end the handle's right edge meets the track's, so its left edge travels only 220 - 20
    // = 200.
    EXPECT_DOUBLE_EQ(slider->handleFrame().right(), slider->trackFrame().right());
    QTest::mouseMove(slider, QPoint(110, 10));
    // 110 of 220 is one half, and the fill is as wide as the pointer's x.
    EXPECT_FLOAT_EQ(slider->progress(), 0.5f);
    EXPECT_DOUBLE_EQ(slider->fillFrame().width(), 110);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(110, 10));
    EXPECT_EQ(recorder.calls.back().first, 'u');
    EXPECT_FLOAT_EQ(recorder.calls.back().second, 0.5f);
    window.grab().save(zvtest::screenshotPath(QStringLiteral("kit-sjslider.png")));

    // Disabled: nothing moves and nobody is told.
    recorder.calls.clear();
    slider->setDisable(true);
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(slider, QPoint(200, 10));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(200, 10));
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_FLOAT_EQ(slider->progress(), 0.5f);
}

TEST(SJProgressSlider, SetProgressScalesByMaxValue) {
    SJProgressSlider slider(QRect(0, 0, 220, 20));
    struct Row {
        std::int64_t maxValue;
        double handleX;
    };
    // The handle sits at progress / maximum * 200, so 0.5 gives 100 for a maximum of 1 and 1 for a
    // maximum of 100.
    for (const Row& row : {Row{1, 100}, Row{100, 1}}) {
        slider.setMaxValue(row.maxValue);
        slider.setProgress(0.5f);
        EXPECT_DOUBLE_EQ(slider.handleFrame().x(), row.handleX) << row.maxValue;
    }
    // Without a maximum the handle stays where it is instead of dividing by zero.
    slider.setMaxValue(0);
    slider.setProgress(0.9f);
    // The 1 is left over from the last row above. The progress is still stored although the handle
    // does not move.
    EXPECT_DOUBLE_EQ(slider.handleFrame().x(), 1);
    EXPECT_FLOAT_EQ(slider.progress(), 0.9f);
}
