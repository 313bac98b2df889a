/*
 * Drives the shared colour panel through each way of closing it and checks what its OK block
 * receives, then checks the packed colour number and the colour well that reports clicks to a
 * delegate. The panel runs modally, so a helper queues the user's action first and only then opens
 * it; control returns once that action has closed the panel. Since the panel is one shared
 * instance, every run sets the block and the colour anew.
 */
#include "kit/CustomColorPanel.h"
#include "support/test_paths.h"
#include "kit/SelectedColorView.h"
#include "kit/ZVButton.h"

#include "platform/Dispatch.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>

namespace {

// Counts calls, so that a doubled report shows up as well as a missing one.
struct Clicks : selectColorMouseDownDelegate {
    int count = 0;
    void selectColorClick() override { ++count; }
};

// Returns the packed value given to the OK block, or nullopt when the block was not called or
// `withBlock` is false.
std::optional<std::uint32_t> runPanel(const QColor& color, const std::function<void(CustomColorPanel*)>& drive,
                                      bool withBlock = true) {
    CustomColorPanel* panel = CustomColorPanel::shareInstance();
    std::optional<std::uint32_t> reported;
    // The block writes to a local of this call, so it must not be called after the return; the
    // next run replaces it before opening the panel.
    panel->setOkBlock(withBlock ? CustomColorPanel::OkBlock([&](std::uint32_t v, const QColor&) { reported = v; })
                                : CustomColorPanel::OkBlock());
    panel->setCurrentColor(color);
    bool driven = false;
    // Has to be queued before initView, which blocks: the timer fires inside the panel's own event
    // loop.
    zv::Dispatch::after(30, [&] {
        EXPECT_EQ(QApplication::activeModalWidget(), panel);
        drive(panel);
        driven = true;
    });
    panel->initView();
    EXPECT_TRUE(driven);
    EXPECT_FALSE(panel->isVisible());
    return reported;
}

void clickOk(CustomColorPanel* p) {
    QTest::mouseClick(p->colorOkButton(), Qt::LeftButton);
}

} // namespace

TEST(CustomColorPanel, PackingPutsBlueInTheTopByte) {
    struct Row {
        QColor color;
        std::uint32_t packed;
    };
    // Red is shifted by 8 bits, green by 16 and blue by 24, with the lowest byte left zero: red
    // 255 gives 255 * 256 = 65280.
    const Row rows[] = {
        {QColor(255, 0, 0), 65280u},
        {QColor(0, 0, 255), 0xFF000000u}, // the top bit is set: the value needs 32 unsigned bits
        {QColor(255, 255, 255), 0xFFFFFF00u},
        {QColor(0, 0, 0), 0u},
        {QColor(0, 255, 0), 0x00FF0000u},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(CustomColorPanel::packedValue(row.color), row.packed) << row.color.name().toStdString();
    }
}

TEST(CustomColorPanel, OkReportsTheColourOtherWaysOutDoNot) {
    EXPECT_EQ(CustomColorPanel::shareInstance(), CustomColorPanel::shareInstance());
    EXPECT_EQ(runPanel(QColor(0, 0, 255),
                       [](CustomColorPanel* p) {
                           EXPECT_EQ(p->buttonStrip()->height(), 55);
                           EXPECT_EQ(p->colorOkButton()->geometry(), QRect(p->buttonStrip()->width() - 60, 10, 50, 26));
                           // QRect::right() is x + width - 1, hence the + 1. Cancel ends 70 from
                           // the strip's right edge and OK starts at 60, a gap of 10.
                           EXPECT_EQ(p->colorCancelButton()->geometry().right() + 1, p->buttonStrip()->width() - 70);
                           p->grab().save(zvtest::screenshotPath(QStringLiteral("kit-colorpanel.png")));
                           clickOk(p);
                       }),
              0xFF000000u);
    EXPECT_EQ(runPanel(QColor(255, 0, 0), [](CustomColorPanel* p) { QTest::keyClick(p, Qt::Key_Return); }), 65280u);
    EXPECT_EQ(runPanel(QColor(255, 0, 0),
                       [](CustomColorPanel* p) { QTest::mouseClick(p->colorCancelButton(), Qt::LeftButton); }),
              std::nullopt);
    EXPECT_EQ(runPanel(QColor(255, 0, 0), [](CustomColorPanel* p) { QTest::keyClick(p, Qt::Key_Escape); }),
              std::nullopt);
    EXPECT_EQ(runPanel(QColor(255, 0, 0), [](CustomColorPanel* p) { p->close(); }), std::nullopt);
    // With an empty block, OK must still close the panel, and nothing is reported.
    EXPECT_EQ(runPanel(QColor(255, 0, 0), clickOk, false), std::nullopt);
}

TEST(SelectedColorView, ClickTellsTheDelegateOnce) {
    QWidget window;
    window.resize(120, 40);
    auto* well = new SelectedColorView(&window);
    well->setGeometry(10, 8, 56, 22);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(well, Qt::LeftButton, {}, QPoint(20, 10)); // no delegate: nothing happens
    Clicks clicks;
    well->setPDelegate(&clicks);
    QTest::mouseClick(well, Qt::LeftButton, {}, QPoint(20, 10));
    // One, not two: the click made before the delegate was set is not delivered later.
    EXPECT_EQ(clicks.count, 1);
    EXPECT_EQ(well->colorBackImageView()->geometry(), QRect(0, 1, 38, 20));
    EXPECT_EQ(well->downArrowImageView()->geometry(), QRect(38, 3, 16, 16));
    window.grab().save(zvtest::screenshotPath(QStringLiteral("kit-colorwell-none.png")));
    well->setSwatchColor(QColor(0, 200, 80));
    // The middle of the swatch, which starts at (0, 1) and is 38 by 20.
    EXPECT_EQ(well->grab().toImage().pixelColor(19, 11), QColor(0, 200, 80));
    window.grab().save(zvtest::screenshotPath(QStringLiteral("kit-colorwell.png")));
}
