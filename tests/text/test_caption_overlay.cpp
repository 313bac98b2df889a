// The caption overlay over the preview: one box per piece, selection, the reports written back into
// the pieces, turned boxes picked by the overlay, and the pieces handed back to a real engine.
#include "data/VEVirualVideo.h"
#include "data/ZVCaptionFontScale.h"
#include "data/ZVLanguageManager.h"
#include "data/ZVProjectManager.h"
#include "data/ZVTrackMaterialEngine.h"
#include "kit/ZVButton.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "rdve.h"
#include "support/engine_describe.h"
#include "text/ZVAddSubtitleView.h"
#include "text/ZVSubtitleToPicture.h"
#include "text/ZVTextServices.h"
#include "text/ZVVideoSubtitleView.h"
#include "timeline/ZVTrackUndoManager.h"
#include "timeline/ZVTrackUndoModel.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

namespace {

namespace N = zv::Notification;

// Records the names of three caption notifications in the order they arrive, and the piece carried
// by the latest one. It hears only what is posted during its lifetime, so where a test creates it
// decides which events count. The callbacks capture this, so the destructor has to unregister
// them.
struct Heard {
    QStringList names;
    ZVSubtitleBaseModelPtr last;
    Heard() {
        for (const QString& n : {N::SubtitleChangeTextInVideoNotification, N::SubtitleChangeFrameInVideoNotification,
                                 N::SubtitleExchangeModelInVideoNotification}) {
            zv::NotificationCenter::defaultCenter().addObserver(this, n, [this](const zv::NotificationEvent& e) {
                names.push_back(e.name);
                last = e.userInfo.value(zv::NotificationKey::subtitleModel).value<ZVSubtitleBaseModelPtr>();
            });
        }
    }
    ~Heard() { zv::NotificationCenter::defaultCenter().removeObserver(this); }
};

// The rectangle is in fractions of the picture. The font size is left at the model's initial
// value, and tests that depend on a size set it themselves.
std::shared_ptr<ZVSubtitleTextModel> textPiece(const QString& text, SLIDE_RECT r) {
    auto t = std::make_shared<ZVSubtitleTextModel>();
    t->setTextContent(text);
    t->setFontName(QStringLiteral("Helvetica"));
    t->setRtShow(r);
    return t;
}

// Holds an overlay of 640 by 360, the same 16:9 shape as the project, so fractions map straight to
// widget points: 0.5 across is 320 and 0.5 down is 180. The expected numbers in the tests rely on
// this.
class CaptionOverlay : public ::testing::Test {
protected:
    void SetUp() override {
        ZVTextServices::install();
        ZVLanguageManager::sharedManager().setCurrentLanguageType(ZVLanguageTypeEnglish);
        ZVProjectManager::sharedManager().setAspectRationValue(16.0 / 9.0);
        ASSERT_TRUE(dir.isValid());
        QImage png(40, 20, QImage::Format_ARGB32);
        png.fill(Qt::blue);
        picturePath = dir.filePath(QStringLiteral("p.png"));
        ASSERT_TRUE(png.save(picturePath));
        window.resize(640, 360);
        // The window is the overlay's parent and deletes it, so the plain pointer in the fixture
        // owns nothing.
        overlay = new ZVVideoSubtitleView(&window);
        overlay->setGeometry(0, 0, 640, 360);
        window.show();
    }
    // Empties the overlay while the window and the temporary folder with the picture still exist.
    void TearDown() override { overlay->setMaterialModel(nullptr); }

    // The clip starts at second 2 and runs from 0 to 3 in its media, so it covers seconds 2 to 5
    // of the timeline. It is a subtitle clip; tests about text clips change the type before they
    // hand it to the overlay.
    ZVTrackMaterialModelPtr clip(std::vector<ZVSubtitleBaseModelPtr> pieces, qint64 selected) {
        auto m = std::make_shared<ZVTrackMaterialModel>();
        m->setMaterialType(MaterialTypeSubtitle);
        m->setMediaOriginTime(2);
        m->setMediaLeftTime(0);
        m->setMediaRightTime(3);
        m->setSubtitleArray(std::move(pieces));
        m->setSelectedSubtitle(selected);
        return m;
    }

    QTemporaryDir dir;
    QString picturePath;
    QWidget window;
    ZVVideoSubtitleView* overlay = nullptr;
};

} // namespace

TEST_F(CaptionOverlay, OneEntryPerPieceAndNoSelectionOutOfRange) {
    auto text = textPiece(QStringLiteral("Hi"), makeSlideRect(0.1f, 0.1f, 0.5f, 0.1f + 60.0f / 360));
    // Size 0 stands for a piece without a size. The box is 60 points high, and 60 / 0.5 gives the
    // 120 points expected at the end.
    text->setFontSize(0);
    text->setHeightPercentage(0.5);
    auto picture = std::make_shared<ZVSubtitleImageModel>();
    picture->setFilePath(picturePath);
    picture->setRtShow(makeSlideRect(0.5f, 0.5f, 0.75f, 0.75f));
    auto noFile = std::make_shared<ZVSubtitleImageModel>();
    // One index below the range and one above it: with three pieces the valid ones are 0 to 2.
    // Both must end as -1, with no piece editable.
    for (qint64 selected : {qint64(-1), qint64(7)}) {
        overlay->setMaterialModel(clip({text, picture, noFile}, selected));
        ASSERT_EQ(overlay->textViewArray().size(), 3u);
        EXPECT_NE(qobject_cast<ZVCropTextView*>(overlay->textViewArray()[0].data()), nullptr);
        auto* pictureBox = qobject_cast<ZVCropImageView*>(overlay->textViewArray()[1].data());
        ASSERT_NE(pictureBox, nullptr);
        EXPECT_TRUE(pictureBox->hasImage());
        // From the fractions: 0.5 * 640 = 320, 0.5 * 360 = 180, 0.25 * 640 = 160 and 0.25 * 360 =
        // 90.
        EXPECT_EQ(pictureBox->clipRect(), QRectF(320, 180, 160, 90));
        EXPECT_EQ(overlay->textViewArray()[2].data(), nullptr) << "a piece without a file holds a place";
        EXPECT_EQ(overlay->selectedSubtitle(), -1);
        EXPECT_FALSE(text->editable());
        EXPECT_FALSE(picture->editable());
    }
    // Kept at the picture's own scale: 120 points over this 360-point picture.
    EXPECT_NEAR(text->fontSize(), 120 * ZVCaptionFontScale::kFrameLines / 360, 1e-3)
        << "a piece without a size takes box height ÷ heightPercentage";
}

TEST_F(CaptionOverlay, AZeroHeightPercentageStillGivesAFiniteSize) {
    auto text = textPiece(QStringLiteral("Hi"), makeSlideRect(0.1f, 0.1f, 0.5f, 0.3f));
    text->setFontSize(0);
    // The box is 72 points high, and dividing that by a zero percentage would give infinity, which
    // would then be kept in the piece as its font size.
    text->setHeightPercentage(0);
    overlay->setMaterialModel(clip({text}, 0));
    EXPECT_TRUE(std::isfinite(text->fontSize()));
    EXPECT_GT(text->fontSize(), 0);
}

TEST_F(CaptionOverlay, ClickingABoxSelectsItsPieceEverywhere) {
    auto a = textPiece(QStringLiteral("A"), makeSlideRect(0.05f, 0.05f, 0.3f, 0.2f));
    auto b = std::make_shared<ZVSubtitleImageModel>();
    b->setFilePath(picturePath);
    b->setRtShow(makeSlideRect(0.5f, 0.5f, 0.8f, 0.8f));
    auto m = clip({a, b}, 0);
    overlay->setMaterialModel(m);
    EXPECT_TRUE(a->editable());
    // Created after the clip is shown, so that the exact list checked below holds just what the
    // click posts.
    Heard heard;
    auto* pictureBox = qobject_cast<ZVCropImageView*>(overlay->textViewArray()[1].data());
    QTest::mouseClick(pictureBox, Qt::LeftButton, {}, pictureBox->rect().center());
    EXPECT_EQ(overlay->selectedSubtitle(), 1);
    // The selection lives in several places: the overlay's index, the clip's index, the editable
    // flag of each piece and the one of each box. A click has to move all of them together,
    // clearing the old piece as well as setting the new one.
    EXPECT_EQ(m->selectedSubtitle(), 1);
    EXPECT_FALSE(a->editable());
    EXPECT_TRUE(b->editable());
    EXPECT_TRUE(pictureBox->editabled());
    EXPECT_FALSE(qobject_cast<ZVCropTextView*>(overlay->textViewArray()[0].data())->editabled());
    EXPECT_EQ(heard.names, QStringList{N::SubtitleExchangeModelInVideoNotification});
    EXPECT_EQ(heard.last, ZVSubtitleBaseModelPtr(b));
}

// The hit area is the upright rectangle around the turned box. At 90 degrees width and height
// change places, and at 45 each side is (200 + 50) / √2, about 176.8. An angle of 135 must give
// the same as 45; a cosine taken with its sign would make it smaller.
TEST_F(CaptionOverlay, TurnedHitAreasFoldIntoTheFirstQuadrant) {
    const QSizeF s(200, 50);
    const QSizeF at90 = ZVVideoSubtitleView::turnedHitSize(s, 90);
    EXPECT_NEAR(at90.width(), 50, 1e-9);
    EXPECT_NEAR(at90.height(), 200, 1e-9);
    const QSizeF at135 = ZVVideoSubtitleView::turnedHitSize(s, 135);
    const QSizeF at45 = ZVVideoSubtitleView::turnedHitSize(s, 45);
    EXPECT_NEAR(at135.width(), at45.width(), 1e-9);
    EXPECT_NEAR(at45.width(), 250 / std::sqrt(2.0), 1e-9);
}

TEST_F(CaptionOverlay, TheOverlayMovesATurnedBoxAndWritesItsPlaceOnRelease) {
    auto turned = textPiece(QStringLiteral("Turned"), makeSlideRect(0.4f, 0.4f, 0.6f, 0.5f));
    turned->setFontSize(24);
    turned->setAngle(90);
    auto upright = textPiece(QStringLiteral("Up"), makeSlideRect(0.0f, 0.0f, 0.2f, 0.1f));
    overlay->setMaterialModel(clip({turned, upright}, 0));
    auto* box = qobject_cast<ZVCropTextView*>(overlay->textViewArray()[0].data());
    // The expected place is worked out from the box as shown, not from the piece's rectangle,
    // because the box may be fitted to its text.
    const QRectF before = box->clipRect();
    const QPoint at = before.center().toPoint();
    // The press goes to the overlay itself, not to the box: for a turned piece the overlay does
    // the picking and dragging, and clickedIndex() names the piece from press to release.
    QTest::mousePress(overlay, Qt::LeftButton, {}, at);
    EXPECT_EQ(overlay->clickedIndex(), 0);
    // The move event is built by hand so that it carries the left button as held together with a
    // matching global position.
    QMouseEvent move(QEvent::MouseMove, QPointF(at + QPoint(30, 20)),
                     QPointF(overlay->mapToGlobal(at + QPoint(30, 20))), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(overlay, &move);
    QTest::mouseRelease(overlay, Qt::LeftButton, {}, at + QPoint(30, 20));
    EXPECT_EQ(overlay->clickedIndex(), -1);
    EXPECT_EQ(box->angle(), 90);
    EXPECT_NEAR(turned->rtShow().left, float((before.x() + 30) / 640), 1e-5);
    EXPECT_NEAR(turned->rtShow().top, float((before.y() + 20) / 360), 1e-5);
    // An upright piece is its box's business: the overlay does not pick it.
    QTest::mousePress(overlay, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(overlay->clickedIndex(), -1);
    QTest::mouseRelease(overlay, Qt::LeftButton, {}, QPoint(10, 10));
}

TEST_F(CaptionOverlay, TypingAndMovingReachThePieceAndEndingGivesTheEngineTheBox) {
    auto& video = VEMediaManager::shareVirualVideo();
    // Makes a real engine project and registers it with the shared manager, which is how the
    // overlay and the material engine get at it. The frame is the size of the overlay, so box and
    // engine fractions agree.
    const RDVE_HANDLE vv = rdVEVirtualVideoCreate();
    ASSERT_NE(vv, nullptr);
    ASSERT_GT(rdVESetFrameSize(vv, 640, 360), 0);
    video.setHVirualVideo(vv);
    video.setVideoFrameSize(QSizeF(640, 360));

    auto text = textPiece(QStringLiteral("ab"), makeSlideRect(0.3f, 0.4f, 0.6f, 0.5f));
    text->setFontSize(ZVCaptionFontScale::kept(30, 360)); // 30 points over the picture
    auto m = clip({text}, 0);
    // The picture is drawn and named before addSubtitle(), because the engine's caption shows that
    // file.
    text->setFilePath(ZVSubtitleToPicture::convertSubtitleText(*text, QSizeF(640, 360)));
    const QString firstPicture = text->filePath();
    ZVTrackMaterialEngine().addSubtitle(text, m, 0);
    ASSERT_NE(text->hCaption(), nullptr);

    overlay->setMaterialModel(m);
    auto caps = zvtest::describeVirtualVideo(vv)["captions"];
    ASSERT_EQ(caps.size(), 1u);
    EXPECT_EQ(caps[0]["status"], 0) << "the engine leaves the caption to the box while it is edited";

    Heard heard;
    auto* box = qobject_cast<ZVCropTextView*>(overlay->textViewArray()[0].data());
    ZVRichTextView* view = box->richTextView();
    // A double click starts the typing. Two points from the right edge puts the caret behind "ab",
    // so the keys append and give "abcd"; further left they would land inside the text.
    QTest::mouseDClick(view, Qt::LeftButton, {}, QPoint(view->width() - 2, view->height() / 2));
    ASSERT_TRUE(view->editing());
    QTest::keyClicks(view, QStringLiteral("cd"));
    EXPECT_EQ(text->textContent(), "abcd");
    EXPECT_TRUE(heard.names.contains(N::SubtitleChangeTextInVideoNotification));
    EXPECT_TRUE(heard.names.contains(N::SubtitleChangeFrameInVideoNotification)) << "the box grew with the text";
    // Takes the keyboard from the text, so that the press below is a drag of the box and not part
    // of the typing.
    view->clearFocus();

    // Move the box 40 points right.
    const QRectF before = box->clipRect();
    // The box moves under the pointer during the drag, so its global corner is taken once, before
    // the press. Positions built from it stay where the pointer really is, and the release is
    // mapped back into the box at its new place.
    const QPoint origin = box->mapToGlobal(QPoint(0, 0));
    const QPoint from(box->width() / 2, box->height() / 2);
    QTest::mousePress(box, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(40, 0)), QPointF(origin + from + QPoint(40, 0)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box, &move);
    QTest::mouseRelease(box, Qt::LeftButton, {}, box->mapFromGlobal(origin + from + QPoint(40, 0)));
    // 40 points over a width of 640 move the left edge by 0.0625.
    EXPECT_NEAR(text->rtShow().left, float((before.x() + 40) / 640), 1e-5);

    // Noted before the editing ends, so the check further down shows that the engine receives
    // exactly the place the user left the box at.
    const SLIDE_RECT placed = text->rtShow();
    // Ends the editing: the boxes go, the piece gets a picture of its new text, and the engine
    // shows the caption again with that picture and place.
    overlay->endEditing();
    EXPECT_TRUE(overlay->textViewArray().empty());
    caps = zvtest::describeVirtualVideo(vv)["captions"];
    ASSERT_EQ(caps.size(), 1u);
    EXPECT_EQ(caps[0]["status"], 1);
    // The clip's 2 seconds of origin and 3 seconds of length, in microseconds.
    EXPECT_EQ(caps[0]["startUs"], 2'000'000);
    EXPECT_EQ(caps[0]["endUs"], 5'000'000);
    EXPECT_EQ(QString::fromStdString(caps[0]["path"].get<std::string>()), text->filePath());
    EXPECT_NEAR(caps[0]["rect"][0].get<double>(), placed.left, 1e-5);
    EXPECT_NEAR(caps[0]["rect"][3].get<double>(), placed.bottom, 1e-5);
    // The new picture holds the typed text: wider than the two letters' box was.
    const QImage picture(text->filePath());
    ASSERT_FALSE(picture.isNull());
    // The box was measured after the typing, and moving it did not change its size, so its ratio
    // is that of "abcd". A picture still showing "ab" would be clearly narrower.
    EXPECT_NEAR(double(picture.width()) / picture.height(), before.width() / before.height(), 0.15);

    // The new text goes to a new file and the first one stays on disk, so the test removes both.
    EXPECT_NE(text->filePath(), firstPicture);
    QFile::remove(text->filePath());
    QFile::remove(firstPicture);
    // The shared manager lets go of the handle before the project is destroyed; otherwise later
    // tests would find a dead handle there.
    video.setHVirualVideo(nullptr);
    rdVEVirtualVideoDestory(vv);
}

// The subtitle panel's Done ends the editing on the picture: the engine shows the captions again.
TEST_F(CaptionOverlay, ThePanelsDoneGivesTheCaptionsBackToTheEngine) {
    const RDVE_HANDLE vv = rdVEVirtualVideoCreate();
    ASSERT_NE(vv, nullptr);
    ASSERT_GT(rdVESetFrameSize(vv, 640, 360), 0);
    VEMediaManager::shareVirualVideo().setHVirualVideo(vv);
    auto text = textPiece(QStringLiteral("Sub"), makeSlideRect(0.3f, 0.7f, 0.7f, 0.8f));
    // This size is in the kept scale, not in points over this picture; the test does not depend on
    // how large the text appears.
    text->setFontSize(24);
    text->setFilePath(ZVSubtitleToPicture::convertSubtitleText(*text, QSizeF(640, 360)));
    auto m = clip({text}, 0);
    ZVTrackMaterialEngine().addSubtitle(text, m, 0);
    overlay->setMaterialModel(m);
    // Checks the starting state, so that the 1 found after the click can only come from Done.
    ASSERT_EQ(zvtest::describeVirtualVideo(vv)["captions"][0]["status"], 0);

    // The panel is built without being given the overlay or the clip, so its button has to reach
    // the overlay through something they share.
    ZVAddSubtitleView panel;
    panel.show();
    QTest::mouseClick(panel.doneButton(), Qt::LeftButton);
    EXPECT_TRUE(overlay->textViewArray().empty());
    const auto caps = zvtest::describeVirtualVideo(vv)["captions"];
    ASSERT_EQ(caps.size(), 1u);
    EXPECT_EQ(caps[0]["status"], 1);

    QFile::remove(text->filePath());
    // As above, the manager's handle is cleared before the project behind it is destroyed.
    VEMediaManager::shareVirualVideo().setHVirualVideo(nullptr);
    rdVEVirtualVideoDestory(vv);
}

// On a text clip every gesture is an undo step of its own, holding the pieces before and after it
// with the picture each was shown with; a click that changes nothing is none.
TEST_F(CaptionOverlay, OnATextClipEachMoveAndEachTypingIsOneUndoStep) {
    ZVTrackUndoManager& undo = ZVTrackUndoManager::sharedManager();
    // The manager is shared by the whole process, so steps left by an earlier test would spoil the
    // counts below.
    undo.removeAllRecords();
    auto text = textPiece(QStringLiteral("ab"), makeSlideRect(0.3f, 0.4f, 0.6f, 0.5f));
    text->setFontSize(ZVCaptionFontScale::kept(30, 360)); // 30 points over the picture
    text->setFilePath(ZVSubtitleToPicture::convertSubtitleText(*text, QSizeF(640, 360)));
    const QString firstPicture = text->filePath();
    auto m = clip({text}, 0);
    // The type decides whether gestures are recorded, so it is set before the overlay receives the
    // clip.
    m->setMaterialType(MaterialTypeText);
    overlay->setMaterialModel(m);
    auto* box = qobject_cast<ZVCropTextView*>(overlay->textViewArray()[0].data());
    ASSERT_NE(box, nullptr);
    // Gives null when the step is of another kind, which is why it is asserted before use. The
    // index must exist, so the size of the list is asserted first.
    auto record = [&](qsizetype i) { return std::dynamic_pointer_cast<ZVUndoEditTextModel>(undo.undoArray().at(i)); };
    auto textOf = [](const std::vector<ZVSubtitleBaseModelPtr>& pieces) {
        return std::static_pointer_cast<ZVSubtitleTextModel>(pieces.at(0));
    };

    // The piece is already selected, so this click changes neither selection nor place.
    QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
    EXPECT_TRUE(undo.undoArray().isEmpty()) << "a click is no edit";

    const QRectF before = box->clipRect();
    const QPoint origin = box->mapToGlobal(QPoint(0, 0));
    const QPoint from(box->width() / 2, box->height() / 2);
    QTest::mousePress(box, Qt::LeftButton, {}, from);
    // Several moves within one drag: a step recorded per move would give three instead of one.
    // Each distance counts from the press, so the last one, 40, is the whole shift and not a
    // further 40 on top of 25.
    for (int dx : {10, 25, 40}) {
        QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(dx, 0)), QPointF(origin + from + QPoint(dx, 0)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box, &move);
    }
    QTest::mouseRelease(box, Qt::LeftButton, {}, box->mapFromGlobal(origin + from + QPoint(40, 0)));
    ASSERT_EQ(undo.undoArray().size(), 1) << "one drag, one step";
    ASSERT_TRUE(record(0));
    EXPECT_EQ(record(0)->undoType(), quint64(UndoTypeEditText));
    // The step has to refer to the same clip object, not to a copy, for undo to act on the clip in
    // the timeline.
    EXPECT_EQ(record(0)->materialModel(), m);
    // Showing the piece wrote nothing into it: the step starts from its place as given.
    EXPECT_FLOAT_EQ(textOf(record(0)->originSubtitleArray())->rtShow().left, 0.3f) << "the piece's place as given";
    // The changed side holds the box as dropped, measured from the box as shown, while the
    // original side keeps the piece's own 0.3.
    EXPECT_NEAR(textOf(record(0)->changedSubtitleArray())->rtShow().left, float((before.x() + 40) / 640), 1e-5);
    EXPECT_EQ(textOf(record(0)->changedSubtitleArray())->filePath(), firstPicture) << "a move keeps the picture";

    ZVRichTextView* view = box->richTextView();
    QTest::mouseDClick(view, Qt::LeftButton, {}, QPoint(view->width() - 2, view->height() / 2));
    ASSERT_TRUE(view->editing());
    QTest::keyClicks(view, QStringLiteral("cd"));
    EXPECT_EQ(undo.undoArray().size(), 1) << "typing is one step when it ends, not one per key";
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(5, 5)); // a click beside the box ends it
    ASSERT_EQ(undo.undoArray().size(), 2);
    ASSERT_TRUE(record(1));
    EXPECT_EQ(textOf(record(1)->originSubtitleArray())->textContent(), QStringLiteral("ab"));
    EXPECT_EQ(textOf(record(1)->changedSubtitleArray())->textContent(), QStringLiteral("abcd"));
    // Both sides of a step hold pieces with their own file path, so going back to "ab" finds the
    // first picture again. That is why both files must outlive the gesture and are removed only at
    // the end.
    const QString typedPicture = textOf(record(1)->changedSubtitleArray())->filePath();
    EXPECT_NE(typedPicture, firstPicture) << "the step names a picture of the typed text";
    EXPECT_EQ(typedPicture, text->filePath());
    EXPECT_GT(QImage(typedPicture).width(), QImage(firstPicture).width());

    // A subtitle clip's edits are its panel's single step.
    undo.removeAllRecords();
    // The overlay is emptied before the clip changes its type and is then given it again, so it
    // takes up the same clip under the new type.
    overlay->setMaterialModel(nullptr);
    m->setMaterialType(MaterialTypeSubtitle);
    overlay->setMaterialModel(m);
    box = qobject_cast<ZVCropTextView*>(overlay->textViewArray()[0].data());
    // The press point was measured on the narrower box of "ab" and still lies inside the box of
    // "abcd".
    QTest::mousePress(box, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(20, 0)), QPointF(box->mapToGlobal(from + QPoint(20, 0))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box, &move);
    QTest::mouseRelease(box, Qt::LeftButton, {}, from + QPoint(20, 0));
    EXPECT_TRUE(undo.undoArray().isEmpty());
    overlay->setMaterialModel(nullptr);
    QFile::remove(firstPicture);
    QFile::remove(typedPicture);
}

// On a text clip a handle pulls the box with its ratio kept, the pulled corner or side following the
// pointer, and the text takes the largest whole font size whose box fits in what was pulled.
TEST_F(CaptionOverlay, OnATextClipAHandleKeepsTheRatioAndFitsTheFont) {
    // pulled gives the rectangle that the handle and the kept ratio alone would make, before a
    // font size is chosen. The real box is then checked against it.
    struct Case {
        const char* name;
        QPointF handle; // in fractions of the box
        QPoint by;
        std::function<QRectF(const QRectF&)> pulled; // from the box at the press
    };
    const Case cases[] = {
        {"bottom-right, sideways",
         {1, 1},
         {60, 10},
         [](const QRectF& o) {
             // The width leads, since 60 is the larger share of its side. A box of 100 by 50
             // becomes 160 by 80, and with its bottom 10 lower its top ends 20 above the old one.
             const double w = o.width() + 60, h = w * o.height() / o.width();
             return QRectF(o.left(), o.bottom() + 10 - h, w, h); // the corner on the pointer, the left side kept
         }},
        {"top-left, upwards",
         {0, 0},
         {-5, -30},
         [](const QRectF& o) {
             // The height leads: 100 by 50 becomes 160 by 80. The top goes up by 30, which leaves
             // the bottom at 50, and the left edge follows the pointer by 5, so the rest of the
             // extra width goes to the right.
             const double h = o.height() + 30, w = h * o.width() / o.height();
             return QRectF(o.left() - 5, o.top() - 30, w, h); // the bottom kept
         }},
        {"left side",
         {0, 0.5},
         {-40, 7},
         [](const QRectF& o) {
             // A side handle sets one dimension and the ratio gives the other: 100 by 50 becomes
             // 140 by 70. The right side stays, and the pointer's 7 points down move the middle
             // line, not the height.
             const double w = o.width() + 40, h = w * o.height() / o.width();
             return QRectF(o.right() - w, o.center().y() + 7 - h / 2, w, h); // centred on the pointer
         }},
        {"bottom side, inwards",
         {0.5, 1},
         {3, -15},
         [](const QRectF& o) {
             // Pulling inwards shrinks both dimensions: 100 by 50 becomes 70 by 35. The top stays
             // and the centre moves 3 to the right.
             const double h = o.height() - 15, w = h * o.width() / o.height();
             return QRectF(o.center().x() + 3 - w / 2, o.top(), w, h);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto text = textPiece(QStringLiteral("Title"), makeSlideRect(0.3f, 0.4f, 0.6f, 0.5f));
        text->setFontSize(ZVCaptionFontScale::kept(30, 360)); // 30 points over the picture
        auto m = clip({text}, 0);
        m->setMaterialType(MaterialTypeText);
        overlay->setMaterialModel(m);
        auto* box = qobject_cast<ZVCropTextView*>(overlay->textViewArray()[0].data());
        ASSERT_NE(box, nullptr);
        const QRectF o = box->clipRect();
        // Turns the fractions into a point on the box's edge: 1, 1 is the bottom-right corner and
        // 0, 0.5 the middle of the left side.
        const QPointF at = o.topLeft() + QPointF(c.handle.x() * o.width(), c.handle.y() * o.height());
        const QPoint from = box->mapFromParent(at.toPoint());
        // Taken before the press, because the box moves and changes size during the pull; the
        // pointer positions must not follow it.
        const QPoint origin = box->mapToGlobal(QPoint(0, 0));
        QTest::mousePress(box, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 3; ++step) { // the last step decides; each starts from the press
            // Multiplying before dividing makes the last step exact: 60, 10 is reached by way of
            // 20, 3 and 40, 7. Had each step started from the box of the step before, the pull
            // would add up to more than 60.
            const QPoint to = from + c.by * step / 3;
            QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(origin + to), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(box, &move);
        }
        QTest::mouseRelease(box, Qt::LeftButton, {}, box->mapFromGlobal(origin + from + c.by));

        const QRectF want = c.pulled(o);
        const QRectF got = box->clipRect();
        // The piece keeps its size in the scale of the frame lines, and that number is the whole
        // one. shown() turns it into points over this picture of 360, which may be a fraction.
        const double s = text->fontSize();
        EXPECT_EQ(s, std::floor(s)) << "a whole font size";
        const QSize bigger = box->richTextView()->textSizeAt(ZVCaptionFontScale::shown(s + 1, 360));
        // Together with the two checks after it this proves the largest size: the chosen one fits
        // in both directions, and the next whole one sticks out in at least one.
        EXPECT_TRUE(bigger.width() > want.width() || bigger.height() > want.height()) << "a larger size fits too";
        EXPECT_LE(got.width(), want.width() + 1e-9);
        EXPECT_LE(got.height(), want.height() + 1e-9);
        // The fitted box is usually a little smaller than the pulled one and sits in its middle,
        // so the centres are compared and not the corners.
        EXPECT_NEAR(got.center().x(), want.center().x(), 1);
        EXPECT_NEAR(got.center().y(), want.center().y(), 1);
        // The text fills the pulled box along one side, within about a font size.
        EXPECT_GT(std::max(got.width() / want.width(), got.height() / want.height()),
                  1 - 2 / ZVCaptionFontScale::shown(s, 360));
        EXPECT_NEAR(text->rtShow().left, float(got.left() / 640), 1e-5) << "the piece takes the box";
        EXPECT_NEAR(text->rtShow().bottom, float(got.bottom() / 360), 1e-5);
        // Emptied after each case, so that the next one starts with a new box for its own piece.
        overlay->setMaterialModel(nullptr);
    }
}

// A subtitle restyled in its panel while its box lies over a preview smaller than its frame, then
// closed: what it shows is the box and the picture the panel made for it (what the panel's undo step
// holds, so redo shows the same), and the picture has the box's shape.
TEST_F(CaptionOverlay, ASubtitleRestyledInItsPanelKeepsTheBoxAndPictureMadeForItWhenClosed) {
    auto& vv = VEMediaManager::shareVirualVideo();
    // The frame size belongs to the shared manager, so it is noted here and put back at the end
    // for the tests that follow.
    const QSizeF was = vv.videoFrameSize();
    // Twice the overlay in each direction. A picture drawn at the overlay's scale would have
    // another pixel size than one drawn for the frame, and the size check below would show it.
    const QSizeF frame(1280, 720);
    vv.setVideoFrameSize(frame);
    const double ratio = ZVSubtitleToPicture::projectRatio(frame);
    for (const double fontSize : {40.0, 63.0}) {
        SCOPED_TRACE(fontSize);
        auto text = textPiece(QStringLiteral("Restyled caption"), makeSlideRect(0.3f, 0.8f, 0.7f, 0.9f));
        text->setFontSize(fontSize);
        // Gives the piece its first box and picture before the overlay shows it, as a caption
        // placed earlier would have.
        ZVSubtitleToPicture::drawFittingBoxToText(*text, frame, ratio);
        overlay->setMaterialModel(clip({text}, 0));
        text->setBold(true); // as the panel's style tab restyles it
        // Redraws the piece directly while the overlay's box is still up. The overlay is not told,
        // so on closing it must not write its own older box or a picture of its own over this
        // result.
        ZVSubtitleToPicture::drawFittingBoxToText(*text, frame, ratio);
        // Noted after the second drawing: the bold text's box is the one that has to survive, not
        // the first.
        const SLIDE_RECT made = text->rtShow();
        const QSize picture = QImage(text->filePath()).size();
        overlay->endEditing();
        const SLIDE_RECT now = text->rtShow();
        EXPECT_TRUE(now == made) << "closing moved the subtitle";
        EXPECT_EQ(QImage(text->filePath()).size(), picture) << "closing drew another picture";
        const QSize shown = QImage(text->filePath()).size();
        // Compares the box's ratio in frame pixels with the picture's ratio. The edges are floats,
        // so they are widened before subtracting, and the tolerance is 0.2 percent of the ratio:
        // for a picture of 400 by 50 that is 8 ± 0.016.
        EXPECT_NEAR((double(now.right) - now.left) * frame.width() / ((double(now.bottom) - now.top) * frame.height()),
                    double(shown.width()) / shown.height(), 2e-3 * shown.width() / shown.height())
            << "the picture is squeezed into its box";
    }
    vv.setVideoFrameSize(was);
}
