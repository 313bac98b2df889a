// The text box of a text clip over the preview and the layer that moves and resizes it: the handle
// zones, the free and ratio-keeping resize rules, the text fit, the record's fractions, the picture it
// saves and the caption it gives a real engine, driven through real mouse events.
#include "data/VEVirualVideo.h"
#include "data/ZVFileManager.h"
#include "platform/NotificationCenter.h"
#include "rdve.h"
#include "support/engine_describe.h"
#include "support/test_paths.h"
#include "data/ZVTrackMaterialModel.h"
#include "text/OrbitalTextView.h"
#include "text/ZVTextBgView.h"
#include "text/ZVTextField.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPalette>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

namespace tb = zv::textbg;

QString cacheRoot() {
    static QTemporaryDir dir;
    return dir.path();
}

SubtitleParamPtr textParam(const QString& text) {
    auto p = std::make_shared<SubtitleParam>();
    p->setTextContent(text);
    p->setFontSize(24);
    p->setFontColor(Qt::white);
    p->setAlpha(1);
    p->setNTimelineStart(2'000'000);
    p->setNTimelineEnd(3'000'000);
    return p;
}

class TextField : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Before the file manager first names its folders: pictures go to this run's own cache.
        qputenv("XDG_CACHE_HOME", cacheRoot().toUtf8());
    }
    void SetUp() override {
        vv = rdVEVirtualVideoCreate();
        ASSERT_NE(vv, nullptr);
        ASSERT_GT(rdVESetFrameSize(vv, 800, 450), 0);
        VEMediaManager::shareVirualVideo().setHVirualVideo(vv);
        window.resize(800, 450);
        QPalette back = window.palette(); // a green picture under the boxes
        back.setColor(QPalette::Window, QColor(QStringLiteral("#2e8b57")));
        window.setPalette(back);
        window.setAutoFillBackground(true);
        layer = new ZVTextBgView(&window);
        layer->setGeometry(0, 0, 800, 450);
        window.show();
    }
    void TearDown() override {
        VEMediaManager::shareVirualVideo().setHVirualVideo(nullptr);
        rdVEVirtualVideoDestory(vv);
    }
    zv::json::Json captions() { return zvtest::describeVirtualVideo(vv)["captions"]; }
    // A drag as the window system delivers it: press, moves with the button held, release.
    // The points are where the widget was at the press: a dragged box moves under the pointer.
    static void drag(QWidget* w, QPoint from, QPoint to) {
        const QPoint origin = w->mapToGlobal(QPoint(0, 0));
        QTest::mousePress(w, Qt::LeftButton, {}, from);
        for (int i = 1; i <= 4; ++i) {
            const QPoint at = from + (to - from) * i / 4;
            QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(origin + at), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(w, &move);
        }
        QTest::mouseRelease(w, Qt::LeftButton, {}, to);
    }

    RDVE_HANDLE vv = nullptr;
    QWidget window;
    ZVTextBgView* layer = nullptr;
};

} // namespace

TEST(TextBgGeometry, HandleZonesAreTwentyPointSquaresTestedCornersFirst) {
    const QRectF big(100, 100, 200, 100); // y upwards: the top left corner is (100, 200)
    EXPECT_EQ(tb::zoneAt(big, {109, 191}), 1);
    EXPECT_EQ(tb::zoneAt(big, {111, 189}), 0) << "inside, off the handles: a move";
    EXPECT_EQ(tb::zoneAt(big, {300, 100}), 3);
    EXPECT_EQ(tb::zoneAt(big, {200, 200}), 6);
    EXPECT_EQ(tb::zoneAt(big, {100, 150}), 5);
    EXPECT_EQ(tb::zoneAt(big, {310, 150}), 0) << "the far edge of a zone is outside it";
    EXPECT_EQ(tb::zoneAt(QRectF(100, 100, 200, 10), {100, 105}), 1) << "overlapping zones: the earlier wins";
}

TEST(TextBgGeometry, ResizeRulesFreeAndRatioKeeping) {
    const QRectF down(100, 100, 200, 100);
    const QSizeF size = down.size();
    // The top right corner dragged right by 100 and up by 20: free follows the pointer, the ratio-keeping
    // mode takes the width and derives the height, the corner at the pointer.
    EXPECT_EQ(tb::resized(2, down, size, {300, 200}, {400, 220}, true), QRectF(100, 100, 300, 120));
    EXPECT_EQ(tb::resized(2, down, size, {300, 200}, {400, 220}, false), QRectF(100, 70, 300, 150));
    // The same corner dragged mostly up: the height drives.
    EXPECT_EQ(tb::resized(2, down, size, {300, 200}, {310, 250}, false), QRectF(10, 100, 300, 150));
    // The left middle: free moves the left edge only; the ratio-keeping mode centres on the pointer.
    EXPECT_EQ(tb::resized(5, down, size, {100, 150}, {50, 170}, true), QRectF(50, 100, 250, 100));
    EXPECT_EQ(tb::resized(5, down, size, {100, 150}, {50, 170}, false), QRectF(50, 107.5, 250, 125));
    // The bottom middle dragged down keeps the top edge.
    const QRectF lower = tb::resized(8, down, size, {200, 100}, {200, 60}, false);
    EXPECT_DOUBLE_EQ(lower.y() + lower.height(), 200);
    EXPECT_DOUBLE_EQ(lower.y(), 60);
    // Past the smallest box (or past the opposite edge) the step is not taken.
    EXPECT_TRUE(tb::resized(7, down, size, {300, 150}, {110, 150}, true).isEmpty());
    EXPECT_TRUE(tb::resized(3, down, size, {300, 100}, {50, 100}, false).isEmpty());
    EXPECT_TRUE(tb::resized(3, down, QSizeF(0, 0), {300, 100}, {350, 90}, false).isEmpty());
}

TEST(TextBgGeometry, TheTextFitGrowsShrinksAndStopsAtOnePoint) {
    const int roomy = tb::fittedFontSize(QStringLiteral("Hi"), QSizeF(400, 200));
    EXPECT_GT(roomy, 17);
    EXPECT_LE(roomy, 200);
    const int tight = tb::fittedFontSize(QStringLiteral("A long caption line"), QSizeF(60, 20));
    EXPECT_LT(tight, 17);
    EXPECT_GE(tight, 1);
    EXPECT_EQ(tb::fittedFontSize(QStringLiteral("Anything"), QSizeF(8, 8)), 1) << "no room: the floor";
}

TEST(TextFieldRules, AlignmentTableAndFractions) {
    const std::pair<int, Qt::Alignment> table[] = {{0, Qt::AlignLeft},    {1, Qt::AlignHCenter}, {2, Qt::AlignRight},
                                                   {3, Qt::AlignLeft},    {4, Qt::AlignHCenter}, {5, Qt::AlignRight},
                                                   {6, Qt::AlignHCenter}, {-1, Qt::AlignHCenter}};
    for (const auto& [type, align] : table) {
        EXPECT_EQ(ZVTextField::alignmentFor(type), align) << type;
    }
    SubtitleParam p;
    // 200 × 50 at (100, 100) from the top of an 800 × 450 overlay.
    ZVTextField::writeFractions(p, QRectF(100, 100, 200, 50), QSizeF(800, 450));
    EXPECT_DOUBLE_EQ(p.left(), 0.125);
    EXPECT_DOUBLE_EQ(p.right(), 0.375);
    EXPECT_NEAR(p.top(), 100.0 / 450, 1e-9);
    EXPECT_NEAR(p.bottom(), 150.0 / 450, 1e-9);
    p.setVertical(true);
    p.setAngle(10);
    EXPECT_EQ(ZVTextField::shownAngle(p), 100);
}

TEST_F(TextField, EndingAnEditRendersTheTextAndMakesTheCaption) {
    auto param = textParam(QStringLiteral("Hello"));
    param->setMotion(3);
    param->setMotionTime(0.2f);
    param->setAngle(12.7);
    auto* box = new ZVTextField(QRectF(300, 200, 10, 10), layer);
    box->setParam(param);
    box->setIsVisable(true);
    box->changeAction(param->textContent());
    EXPECT_GT(box->frameRect().width(), 40) << "the box fits its text";
    EXPECT_NEAR(box->frameRect().center().x(), 305, 1) << "about its centre";

    box->disEdit(false);
    EXPECT_TRUE(captions().empty()) << "only moving a box without caption reaches no engine";

    box->setIsShowBorder(true);
    box->disEdit(true);
    const auto caps = captions();
    ASSERT_EQ(caps.size(), 1u);
    EXPECT_EQ(caps[0]["startUs"], 2'000'000);
    EXPECT_EQ(caps[0]["endUs"], 5'000'000);
    EXPECT_EQ(caps[0]["animationUs"], 700'000) << "at least 0.7 s";
    EXPECT_EQ(caps[0]["angle"], 12);
    EXPECT_EQ(caps[0]["status"], 1);
    const QString path = QString::fromStdString(caps[0]["path"].get<std::string>());
    EXPECT_EQ(path, param->resultaddress());
    EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(ZVFileManager::sharedManager().subtitlesImagePath()).absolutePath());
    EXPECT_NEAR(caps[0]["rect"][0].get<double>(), box->frameRect().x() / 800, 1e-4);
    // The picture holds the white letters and none of the orange edit frame.
    const QImage picture(path);
    ASSERT_FALSE(picture.isNull());
    int white = 0, orange = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            white += c.alpha() > 200 && c.red() > 200 && c.green() > 200 && c.blue() > 200;
            orange += c.alpha() > 200 && c.red() > 200 && c.green() > 120 && c.green() < 200 && c.blue() < 60;
        }
    }
    EXPECT_GT(white, 30);
    EXPECT_EQ(orange, 0);

    // Shown for editing, the engine leaves the caption to the box; resting, it shows it again.
    box->setIsVisable(true);
    EXPECT_EQ(captions()[0]["status"], 0);
    box->setIsVisable(false);
    EXPECT_EQ(captions()[0]["status"], 1);
    // Made again, the caption replaces its old self.
    param->setMotionTime(1.5f);
    ZVTextField::addToVirualVideo(param);
    ASSERT_EQ(captions().size(), 1u);
    EXPECT_EQ(captions()[0]["animationUs"], 1'500'000);
}

TEST_F(TextField, DraggingTheBoxMovesItAndItsCaptionAndAHandleResizesTheText) {
    auto param = textParam(QStringLiteral("Move me"));
    auto* box = new ZVTextField(QRectF(300, 200, 10, 10), layer);
    box->setParam(param);
    box->setIsVisable(true);
    box->changeAction(param->textContent());
    box->disEdit(true); // a caption to move
    box->setIsVisable(true);
    ASSERT_TRUE(param->caption());
    const QRectF start = box->frameRect();

    // Pressed inside, away from the handles: the box keeps its offset to the pointer.
    const QPoint inside = QPoint(int(start.width() / 2), int(start.height() / 2));
    drag(box, inside, inside + QPoint(-60, 40));
    EXPECT_EQ(layer->mousePoint(), 0);
    EXPECT_TRUE(box->isShowBorder());
    const QRectF moved = box->frameRect();
    EXPECT_NEAR(moved.x(), start.x() - 60, 1.5);
    EXPECT_NEAR(moved.y(), start.y() + 40, 1.5);
    EXPECT_NEAR(param->left(), moved.x() / 800, 1e-4);
    EXPECT_NEAR(param->top(), moved.y() / 450, 1e-4);
    auto caps = captions();
    EXPECT_NEAR(caps[0]["rect"][0].get<double>(), param->left(), 1e-5);
    EXPECT_NEAR(caps[0]["rect"][1].get<double>(), param->top(), 1e-5);
    EXPECT_EQ(caps[0]["status"], 0) << "still edited: the box shows the text";

    // The right middle handle's zone reaches beside the box: pressed there, on the layer, it widens
    // the box keeping its ratio, and the font follows the box.
    const double fontBefore = param->fontSize();
    const QPoint handle = QPoint(int(moved.right()) + 5, int(moved.center().y()));
    drag(layer, handle, handle + QPoint(80, 0));
    EXPECT_EQ(layer->mousePoint(), 7);
    const QRectF wider = box->frameRect();
    EXPECT_NEAR(wider.width(), moved.width() + 80 + 5, 2);
    EXPECT_NEAR(wider.width() / wider.height(), moved.width() / moved.height(), 0.05);
    EXPECT_GT(param->fontSize(), fontBefore);
    EXPECT_NEAR(captions()[0]["rect"][2].get<double>(), wider.right() / 800, 1e-4);
    window.grab().save(zvtest::screenshotPath(QStringLiteral("text_field_resized.png")));
}

TEST_F(TextField, APressOnAnotherBoxMakesItTheEditedOne) {
    auto* a = new ZVTextField(QRectF(100, 100, 120, 40), layer);
    auto* b = new ZVTextField(QRectF(400, 300, 120, 40), layer);
    for (ZVTextField* box : {a, b}) {
        box->setParam(textParam(QStringLiteral("x")));
        box->setIsVisable(true);
    }
    QTest::mouseClick(a, Qt::LeftButton, {}, QPoint(60, 20));
    EXPECT_EQ(layer->editTextField(), a);
    EXPECT_TRUE(a->isShowBorder());
    b->param()->setTextContent(QStringLiteral("中文字幕"));
    b->changeAction(b->param()->textContent());
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(b->width() / 2, b->height() / 2));
    EXPECT_EQ(layer->editTextField(), b);
    window.grab().save(zvtest::screenshotPath(QStringLiteral("text_field_chinese.png")));
    EXPECT_FALSE(a->isShowBorder()) << "the earlier box's frame goes";
    // A box of another layer is not this one's to take.
    ZVTextBgView other;
    auto* foreign = new ZVTextField(QRectF(10, 10, 50, 20), &other);
    foreign->setParam(textParam(QStringLiteral("y")));
    QTest::mouseClick(foreign, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(layer->editTextField(), b);
}

// The clip editor's text page takes a text clip's boxes: the last is the edited one, a press makes
// another the edited one, Cancel puts each back to its record at its last press (keeping its caption)
// and OK ends every box with its picture drawn again.
TEST_F(TextField, TheTextPageEditsTheClipsBoxesAndCancelGoesBackToTheLastPress) {
    QList<QPointer<ZVTextField>> boxes;
    int x = 40;
    for (const char* text : {"one", "two", "three"}) {
        auto* box = new ZVTextField(QRectF(x, 100, 150, 40), layer);
        box->setParam(textParam(QString::fromUtf8(text)));
        box->changeAction(box->param()->textContent());
        boxes.append(box);
        x += 250;
    }
    auto piece = std::make_shared<ZVSubtitleTextModel>();
    piece->setTextContent(QStringLiteral("three"));
    auto clip = std::make_shared<ZVTrackMaterialModel>();
    clip->setMaterialType(MaterialTypeText);
    clip->setSubtitleArray({piece});
    clip->setTextParamFields(boxes);
    OrbitalTextView page;
    page.resize(570, 600);
    page.setMaterialModel(clip, nullptr);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(boxes[i]->isVisable()) << i;
        EXPECT_FALSE(boxes[i]->isShowBorder()) << i;
    }
    ZVTextField* last = boxes[2];
    EXPECT_TRUE(last->isShowBorder());
    EXPECT_TRUE(last->isHidden()) << "the overlay edits the last box";
    EXPECT_EQ(layer->editTextField(), last);
    EXPECT_EQ(page.param(), last->param());
    ASSERT_TRUE(last->orignparam());
    EXPECT_NE(last->orignparam(), last->param());
    EXPECT_EQ(page.doneText(), QStringLiteral("three"));

    ZVTextField* first = boxes[0];
    QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(75, 20));
    EXPECT_EQ(page.param(), first->param());
    EXPECT_EQ(layer->editTextField(), first);
    ASSERT_TRUE(first->orignparam());
    first->param()->setTextContent(QStringLiteral("changed"));
    first->param()->setFontSize(60);
    page.cancelParameters(clip, nullptr, nullptr);
    EXPECT_EQ(first->param()->textContent(), QStringLiteral("one"));
    EXPECT_DOUBLE_EQ(first->param()->fontSize(), 24);
    EXPECT_TRUE(first->param()->caption()) << "the box's caption is made again";
    EXPECT_FALSE(first->isVisable());
    EXPECT_EQ(captions().size(), 3u) << "each box ended with its caption";

    page.param()->setTextContent(QString());
    EXPECT_TRUE(page.doneText().isEmpty()) << "an empty record names nothing";
    page.setMaterialModel(clip, nullptr);
    page.doneParameters();
    for (const QPointer<ZVTextField>& box : boxes) {
        EXPECT_FALSE(box->isVisable());
        EXPECT_TRUE(box->param()->caption());
    }
    EXPECT_EQ(captions().size(), 3u) << "each box's caption made again, none added";
}
