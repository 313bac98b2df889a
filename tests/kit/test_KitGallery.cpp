// A gallery of the kit's labels, buttons, menu, toast and small views in each of their states, rendered
// offscreen to a PNG. Set ZV_GALLERY_OUT to a file path to keep a copy for a look.
#define QTEST_QPA_MOUSE_HANDLING
#include "kit/CustomBtn.h"
#include "kit/QYTextFiledCenter.h"
#include "kit/RDTextField.h"
#include "kit/YZButton.h"
#include "kit/ZVButton.h"
#include "kit/ZVEventFilterView.h"
#include "kit/ZVFlippedImageView.h"
#include "kit/ZVFlippedView.h"
#include "kit/ZVGraphicButton.h"
#include "kit/ZVGraphicMenu.h"
#include "kit/ZVHintView.h"
#include "kit/ZVLabel.h"
#include "kit/ZVLineView.h"
#include "kit/ZVTextMeasure.h"
#include "kit/ZVTitleMoreView.h"
#include "support/hang_bound.h"
#include "support/test_paths.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Small icons drawn in code: a play triangle, a plus, a gear-like ring.
QPixmap icon(const QString& kind, QColor color, int side = 20) {
    // The pixmap holds twice the side in pixels at a device pixel ratio of 2, so side 20 gives 40
    // by 40 pixels while the painter still works in units from 0 to 20. The ratio is set before
    // the painter opens, which lets the shapes below be placed as plain fractions of the side.
    QPixmap pm(side * 2, side * 2);
    pm.setDevicePixelRatio(2);
    // A new QPixmap has undefined contents, so it has to be cleared or rubbish would show around
    // the shape.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    const double s = side;
    // For side 20 the corners land at (6, 4), (16, 10) and (6, 16).
    if (kind == "play") {
        QPainterPath path;
        path.moveTo(s * 0.3, s * 0.2);
        path.lineTo(s * 0.8, s * 0.5);
        path.lineTo(s * 0.3, s * 0.8);
        path.closeSubpath();
        p.drawPath(path);
    } else if (kind == "plus") {
        // The two bars cross in the centre. For side 20 the upright one covers x 9 to 11 and y 4
        // to 16, and the flat one swaps the axes.
        p.drawRoundedRect(QRectF(s * 0.45, s * 0.2, s * 0.1, s * 0.6), 1, 1);
        p.drawRoundedRect(QRectF(s * 0.2, s * 0.45, s * 0.6, s * 0.1), 1, 1);
    } else {
        // Every other kind ends up here, not just "ring". The pen was switched off above for the
        // filled shapes, so the outline needs its own; for side 20 it is 2 wide on a circle of
        // diameter 10.
        p.setPen(QPen(color, s * 0.1));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(s * 0.25, s * 0.25, s * 0.5, s * 0.5));
    }
    return pm;
}

// The parent owns the label, so callers may drop the returned pointer.
ZVLabel* caption(QWidget* parent, const QString& text, int x, int y) {
    auto* l = new ZVLabel(text, parent);
    l->setGeometry(x, y, 700, 18);
    l->setTextColor(QColor(150, 150, 150));
    l->setFont(ZVTextMeasure::systemFont(11));
    return l;
}

// Controls are laid out in horizontal bands from top to bottom, the window is shown, and only then
// are the menus and the toast added and the pointer moved. One grab of the window at the end feeds
// all the picture checks. Everything made with a parent is freed along with the window on the
// stack.
TEST(KitGallery, RendersEveryControlInEachState) {
    QWidget window;
    window.resize(940, 720);
    window.setAutoFillBackground(true);
    QPalette pal = window.palette();
    // The band check at the end compares pixels with this same grey. If it is changed here alone,
    // every bare background pixel counts as something drawn and that check can no longer fail.
    pal.setColor(QPalette::Window, QColor(53, 53, 53));
    window.setPalette(pal);

    // Labels and fields.
    caption(&window, "ZVLabel / RDTextField / QYTextFiledCenter", 20, 10);
    auto* plain = new ZVLabel("Centred label", &window);
    plain->setGeometry(20, 32, 160, 40);
    // QColor made from a single RGB number ignores the alpha bits, so 0xDADADA is opaque.
    plain->setTextColor(QColor(0xDADADA));
    plain->setAlignment(ZVTextFieldBase::AlignCenter);
    plain->setLayerBackgroundColor(QColor(0x2C2C2C));
    auto* wrapped = new ZVLabel("A long explanation that wraps and is truncated on its last visible line", &window);
    wrapped->setGeometry(190, 32, 170, 40);
    wrapped->setTextColor(Qt::white);
    auto* editing = new ZVLabel("Editing", &window);
    editing->setGeometry(370, 36, 120, 28);
    editing->setEditable(true);
    editing->setTextColor(Qt::white);
    editing->setLayerBackgroundColor(QColor(40, 40, 40));
    editing->setLayerBorder(1, QColor(90, 90, 90));
    editing->setLayerCornerRadius(4);
    auto* placeholder = new ZVLabel(&window);
    placeholder->setGeometry(500, 36, 140, 28);
    placeholder->setEditable(true);
    placeholder->setPlaceholderString("File name", QColor(120, 120, 120), ZVTextMeasure::systemFont(13));
    placeholder->setLayerBackgroundColor(QColor(40, 40, 40));
    placeholder->setLayerCornerRadius(4);
    auto* rd = new RDTextField(&window);
    rd->setGeometry(650, 38, 80, 24);
    rd->setStringValue("25.0");
    auto* qy = new QYTextFiledCenter(&window);
    qy->setGeometry(740, 38, 120, 24);
    qy->setStringValue("Overlay text");
    qy->setTextColor(QColor(255, 210, 80));

    // Graphic buttons in each state.
    caption(&window, "ZVGraphicButton: normal, hover, pressed, selected, disabled, picture only", 20, 86);
    // The order matters: for the first four names the index is also the state number handed to
    // setButtonState below.
    const char* names[] = {"Normal", "Hover", "Pressed", "Selected", "Disabled"};
    for (int i = 0; i < 5; ++i) {
        auto* b = new ZVGraphicButton(&window);
        // Buttons 120 wide at steps of 130 leave gaps of 10. The fifth ends at 540 + 120 = 660,
        // just before the picture-only button at 670.
        b->setGeometry(20 + i * 130, 108, 120, 34);
        b->setTitleFontSize(13);
        b->setNormalImage(icon("plus", Qt::white));
        b->setTitleString(names[i]);
        b->setNormalBackgroundColor(QColor(70, 70, 70));
        b->setHoverBackgroundColor(QColor(90, 90, 90));
        b->setHighlightBackgroundColor(QColor(38, 135, 255));
        b->setSelectedBackgroundColor(QColor(30, 60, 110));
        b->setSelectedBorderColor(QColor(38, 135, 255));
        b->setSelectedBorderWidth(1);
        b->setNormalCornerRadius(6);
        b->setSelectedColor(QColor(120, 180, 255));
        // Disabled is reached through the enable flag, not through a state number.
        if (i == 4) {
            b->setViewEnable(false);
        } else {
            b->setButtonState(unsigned(i));
        }
    }
    auto* iconOnly = new ZVGraphicButton(&window);
    iconOnly->setGeometry(670, 108, 34, 34);
    iconOnly->setNormalImage(icon("play", Qt::white));
    iconOnly->setNormalBackgroundColor(QColor(70, 70, 70));
    // Half of the 34 side, which turns the square into a circle.
    iconOnly->setNormalCornerRadius(17);

    // Push buttons.
    caption(&window, "ZVButton: normal, hover, pressed, selected (bordered), disabled", 20, 156);
    const char* pushNames[] = {"Cancel", "Hover", "Pressed", "Selected", "Disabled"};
    for (int i = 0; i < 5; ++i) {
        auto* b = new ZVButton(pushNames[i], &window);
        // Steps of 110 with a width of 96 leave gaps of 14, and the last button ends at 460 + 96 =
        // 556.
        b->setGeometry(20 + i * 110, 178, 96, 30);
        // Each state has its own radius, so all four are set to keep the corners alike across the
        // row.
        b->setCornerNormalRadius(4);
        b->setCornerHoverRadius(4);
        b->setCornerHighlightRadius(4);
        b->setCornerSelectedRadius(4);
        b->setHasBorder(true);
        if (i == 4) {
            b->setEnabled(false);
        } else {
            b->setButtonState(unsigned(i));
        }
    }

    // Image buttons, title icon and drawn buttons.
    caption(&window, "YZButton (hover shows an explanation), dimmed; ZVTitleMoreView; CustomBtn", 20, 222);
    auto* yz = new YZButton(&window);
    yz->setGeometry(20, 244, 32, 32);
    yz->setDefaultImage(icon("play", QColor(200, 200, 200), 32));
    yz->setSelectedImage(icon("play", QColor(38, 135, 255), 32));
    yz->updateImage();
    // The wait near the end of the test depends on this text: yz is the button the pointer is
    // moved onto, and its explanation has to appear.
    yz->setExplainString("Play (Space)");
    auto* yzDim = new YZButton(&window);
    yzDim->setGeometry(70, 244, 32, 32);
    yzDim->setDefaultImage(icon("play", QColor(200, 200, 200), 32));
    yzDim->updateImage();
    // Same picture as the button beside it, so the dimming can be judged by comparing the two.
    yzDim->setCustomEnabel(false);
    auto* more = new ZVTitleMoreView(&window);
    more->setGeometry(130, 248, 24, 24);
    more->setNormalImage(icon("ring", QColor(200, 200, 200), 24));
    auto* link = new CustomBtn(&window);
    link->setGeometry(190, 244, 110, 32);
    link->setTitle("Open folder");
    link->setFont(ZVTextMeasure::systemFont(14));
    link->setTextAlignment(1);
    link->setIsHighlighted(true);
    auto* greyLink = new CustomBtn(&window);
    greyLink->setGeometry(310, 244, 110, 32);
    greyLink->setTitle("Not now");
    greyLink->setFont(ZVTextMeasure::systemFont(14));
    greyLink->setTextAlignment(1);
    // Set up like the link before it apart from place, title and this flag, so the pair shows what
    // highlighting changes.
    greyLink->setIsHighlighted(false);
    auto* tab = new CustomBtn(&window);
    tab->setGeometry(430, 244, 110, 32);
    tab->setTitle("Top rounded");
    tab->setFont(ZVTextMeasure::systemFont(13));
    tab->setTitleColor(Qt::white);
    tab->setTextAlignment(1);
    tab->setBackgroundColor(QColor(38, 135, 255));
    tab->setRadius(8);
    // Corners are bit flags joined with |, here the upper two only.
    tab->setRectCorners(CustomBtn::TopLeft | CustomBtn::TopRight);
    auto* pressed = new CustomBtn(&window);
    pressed->setGeometry(550, 244, 110, 32);
    pressed->setTitle("Normal");
    pressed->setSelectedTitle("Pressed");
    pressed->setFont(ZVTextMeasure::systemFont(13));
    pressed->setTitleColor(Qt::white);
    pressed->setTextAlignment(1);
    pressed->setBackgroundColor(QColor(80, 80, 80));
    pressed->setSelectedBackgroundColor(QColor(30, 30, 30));
    pressed->setRadius(6);
    // -1 has every bit set, so it includes each corner flag.
    pressed->setRectCorners(-1);
    pressed->setTextUnderLineStyle(3);
    // Puts the button into its pressed look directly, without a mouse event that would have to be
    // held until the grab.
    pressed->setMouseDown(true);

    // Small views.
    caption(&window, "ZVFlippedView with picture, ZVLineView, ZVEventFilterView (dimming)", 20, 330);
    auto* flipped = new ZVFlippedView(&window);
    flipped->setGeometry(20, 352, 120, 60);
    QPixmap gradient(60, 30);
    {
        // The braces end the painter before the pixmap is handed on; a pixmap should not be copied
        // or shown while a painter is still open on it. The fill covers the whole rectangle, so no
        // undefined pixels remain.
        QPainter p(&gradient);
        QLinearGradient g(0, 0, 60, 30);
        g.setColorAt(0, QColor(38, 135, 255));
        g.setColorAt(1, QColor(120, 60, 200));
        p.fillRect(gradient.rect(), g);
    }
    flipped->setBackNormalImage(gradient);
    auto* line = new ZVLineView(&window);
    line->setGeometry(160, 380, 120, 1);
    auto* beneath = new ZVButton("Beneath", &window);
    beneath->setGeometry(300, 362, 100, 30);
    // Siblings made later are stacked on top, so this view has to come after the button it dims.
    // It reaches 10 beyond the button on all four sides: 290 to 410 around 300 to 400 across, and
    // 352 to 402 around 362 to 392 down.
    auto* dim = new ZVEventFilterView(&window);
    dim->setGeometry(290, 352, 120, 50);

    // The pop-up menu and the toast.
    caption(&window, "ZVGraphicMenu (row under the pointer, disabled row, separator) and ZVHintView", 20, 430);
    auto* host = new ZVFlippedView(&window);
    host->setGeometry(20, 452, 900, 250);
    window.show();
    // Focus and pointer moves need a window that is really on screen, so the test stops here if it
    // is not exposed in time.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    editing->becomeFirstResponder();

    auto* menu = new ZVGraphicMenu(host);
    // The height is left at 0 because it is not known yet. It is taken from contentHeight once
    // reloadMenuItems has built the rows.
    menu->resize(180, 0);
    ZVGraphicModel paste("Paste");
    // The flag has to be set before the list is built, since the list holds copies of the models.
    paste.viewEnable = false;
    menu->setDataSource(QList<ZVGraphicModel>{ZVGraphicModel("Copy"), paste, ZVGraphicModel::separator(),
                                              ZVGraphicModel("Delete"), ZVGraphicModel("Split at playhead")});
    menu->reloadMenuItems();
    menu->resize(180, int(menu->contentHeight()));
    menu->showMenuInView(host, QPointF(10, 0));
    ZVHintView::showHint("Project saved", host);
    // A menu shorter than its rows scrolls.
    auto* tall = new ZVGraphicMenu(host);
    // This height stays as given and is not replaced by contentHeight, which is what leaves the
    // eight rows short of room.
    tall->resize(160, 150);
    QList<ZVGraphicModel> many;
    for (int i = 1; i <= 8; ++i) {
        many.push_back(ZVGraphicModel(QStringLiteral("Ratio %1").arg(i)));
    }
    tall->setDataSource(many);
    tall->setGraphicAlignment(2);
    tall->reloadMenuItems();
    tall->showMenuInView(host, QPointF(700, 20));

    // A real pointer move for the explanation (on a real display the enter event comes back from
    // the server a moment later); the menu row shows its hover look by state.
    QCursor::setPos(yz->mapToGlobal(QPoint(10, 10)));
    QTest::mouseMove(yz, QPoint(10, 10));
    // The result of the cast is used at once, so this position must hold a ZVGraphicButton.
    // Counting the separator, index 3 is "Delete".
    qobject_cast<ZVGraphicButton*>(menu->itemViews()[3])->setButtonState(ButtonStateHover);
    // The wait keeps handling events until the explanation is up or the time limit passes.
    // Stopping on failure avoids a picture that lacks it.
    ASSERT_TRUE(QTest::qWaitFor([yz] { return yz->isExplanationShown(); }, zvtest::kHangMs));

    // The grab paints the window together with its child widgets, so the menus and the toast are
    // expected inside host; a separate top-level window would not be in the picture.
    const QImage shot = window.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    zvtest::TempDir dir;
    const QString path = QString::fromStdString(dir.file("kit-gallery.png"));
    // The format follows from the .png ending of the path.
    ASSERT_TRUE(shot.save(path));
    EXPECT_GT(QFile(path).size(), 1000);
    // Something was drawn in every band, not just the window's background.
    for (int y : {52, 125, 193, 260, 380, 500}) {
        // Each y cuts through one band: 52 the labels (32 to 72), 125 the graphic buttons (108 to
        // 142), 193 the push buttons (178 to 208), 260 the image buttons (244 to 276), 380 the
        // small views (352 to 412) and 500 the menu host (452 to 702). Move a band and its y has
        // to follow.
        bool varied = false;
        // The scan starts at the left edge of the content and stops at the first pixel that
        // differs from the background.
        for (int x = 20; x < 700 && !varied; ++x) {
            varied = shot.pixelColor(x, y) != QColor(53, 53, 53);
        }
        EXPECT_TRUE(varied) << "band at y " << y;
    }
    // An unset variable reads as empty, so nothing is copied in a normal run.
    if (const QByteArray out = qgetenv("ZV_GALLERY_OUT"); !out.isEmpty()) {
        // QFile::copy refuses to overwrite, so a picture kept from an earlier run has to go first.
        // A missing file makes the removal fail harmlessly, and its result is ignored.
        QFile::remove(QString::fromLocal8Bit(out));
        EXPECT_TRUE(QFile::copy(path, QString::fromLocal8Bit(out)));
    }
}

} // namespace
