// The text edit panel of the clip editor: its style page, its text box and its animation chooser,
// driven through their real mouse and key handling; a chosen animation seen in an exported file.
#include "data/VEVirualVideo.h"
#include "data/ZVCaptionFontScale.h"
#include "data/ZVLanguageManager.h"
#include "data/ZVProjectManager.h"
#include "data/ZVTrackMaterialEngine.h"
#include "export/ZVExportParameterData.h"
#include "export/ZVExportSuccessController.h"
#include "export/export_test_support.h"
#include "kit/ZVStepper.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "preview/BaseVideoView.h"
#include "preview/EngineViewFactory.h"
#include "preview/ZVVideoContentView.h"
#include "preview/ZVVideoMainView.h"
#include "support/engine_describe.h"
#include "support/file_readback.h"
#include "support/hang_bound.h"
#include "support/test_paths.h"
#include "text/OrbitalTextView.h"
#include "text/TextDynamicEffectView.h"
#include "text/TextStyleView.h"
#include "text/VerbalContentView.h"
#include "text/ZVFontPanel.h"
#include "text/ZVSubtitleToPicture.h"
#include "text/ZVTextBgView.h"
#include "text/ZVTextClipBoxes.h"
#include "text/ZVTextField.h"
#include "text/ZVTextServices.h"
#include "text_export_support.h"
#include "timeline/ZVTrackMaterialView.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

namespace N = zv::Notification;

// Counts one notification while alive and keeps the last piece it carried.
struct Posts {
    int count = 0;
    ZVSubtitleBaseModelPtr last;
    // Delivery runs this lambda on the live object, so a Posts must sit in the scope whose posts
    // it should count. A post that carries no piece still raises the count and sets `last` back to
    // null.
    explicit Posts(const QString& name) {
        zv::NotificationCenter::defaultCenter().addObserver(this, name, [this](const zv::NotificationEvent& e) {
            ++count;
            last = e.userInfo.value(zv::NotificationKey::textModel).value<ZVSubtitleBaseModelPtr>();
            // Some notifications carry the piece under textModel and others under subtitleModel.
            // The second key is tried only when the first gives no piece, so one helper serves
            // them all.
            if (!last) {
                last = e.userInfo.value(zv::NotificationKey::subtitleModel).value<ZVSubtitleBaseModelPtr>();
            }
        });
    }
    // The registered lambda holds `this`. Without this call, a post made after the scope ends
    // would write into a dead object.
    ~Posts() { zv::NotificationCenter::defaultCenter().removeObserver(this); }
};

void click(QWidget* w) {
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// Replaces the field's whole content as a user would and ends the edit with Return. With an empty
// `text`, keyClicks sends nothing, so the Backspace over the selection leaves the field empty;
// this is how the tests enter "no value".
void typeAndEnd(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

// A fresh piece that several tests take as their starting point. Its place is in fractions of the
// picture: from 0.2 to 0.8 across and from 0.4 to 0.6 down, which over 320 x 180 is 192 x 36
// points. Tests that measure pixels set their own place and size.
std::shared_ptr<ZVSubtitleTextModel> textPiece() {
    auto t = std::make_shared<ZVSubtitleTextModel>();
    t->setTextContent(QStringLiteral("Hello"));
    t->setFontSize(40);
    t->setRtShow(makeSlideRect(0.2f, 0.4f, 0.8f, 0.6f));
    return t;
}

class TextEditPanel : public ::testing::Test {
protected:
    // The language and the aspect ratio live in shared managers that outlive a test, so they are
    // set again here and no test depends on what an earlier one left behind.
    void SetUp() override {
        ZVTextServices::install();
        ZVLanguageManager::sharedManager().setCurrentLanguageType(ZVLanguageTypeEnglish);
        ZVProjectManager::sharedManager().setAspectRationType(AspectRationType16_9);
    }
};

} // namespace

// The rows run in order on one page with one piece, so each starts from the values the row before
// it left, and the checks after the loop start from the last row of each field.
TEST_F(TextEditPanel, StyleFieldsClampWhatIsTyped) {
    TextStyleView page;
    page.resize(306, 600);
    page.show();
    auto piece = textPiece();
    auto param = std::make_shared<SubtitleParam>();
    page.setTextModel(piece);
    page.setParam(param);
    struct Case {
        QLineEdit* field;
        const char* typed;
        const char* shown;
        std::function<double()> applied;
        double expected;
    };
    // `applied` reads the value back after the typing, from the piece or from the box's record.
    // The expected number is in the model's unit, not the field's: opacity typed as 40 is stored
    // as 0.4, and 150 is cut to 100 and stored as 1.0.
    const Case cases[] = {
        {page.sizeTextField(), "200", "150", [&] { return piece->fontSize(); }, 150},
        {page.sizeTextField(), "", "1", [&] { return piece->fontSize(); }, 1},
        // The box's record holds the piece's size as the box shows it, at the picture's scale.
        {page.sizeTextField(), "0", "1", [&] { return param->fontSize(); },
         ZVCaptionFontScale::shown(1, ZVTextClipBoxes::layer()->height())},
        {page.rotateTextField(), "500", "360", [&] { return piece->angle(); }, 360},
        {page.alphaTextField(), "150", "100", [&] { return piece->alpha(); }, 1.0},
        {page.alphaTextField(), "40", "40", [&] { return piece->alpha(); }, 0.4},
        {page.stokerTextField(), "45", "30", [&] { return piece->strokeWidth(); }, 30},
        {page.stokerTextField(), "", "0", [&] { return piece->strokeWidth(); }, 0},
    };
    // The counter is made anew for each row. Typing "200" takes a Backspace, three digits and a
    // Return, yet one post is expected: the value is applied when the edit ends, not at every key.
    // The third row must post as well, although the size already stands at 1.
    for (const Case& c : cases) {
        Posts posts(N::SubtitleChangeTextModelNotification);
        typeAndEnd(c.field, QString::fromLatin1(c.typed));
        EXPECT_EQ(c.field->text(), QString::fromLatin1(c.shown)) << c.field->objectName().toStdString() << c.typed;
        EXPECT_DOUBLE_EQ(c.applied(), c.expected) << c.field->objectName().toStdString() << c.typed;
        EXPECT_EQ(posts.count, 1);
        EXPECT_EQ(posts.last, piece);
    }
    EXPECT_EQ(page.alphaSlider()->value(), 40) << "the opacity field moves the slider";
    EXPECT_TRUE(page.alphaRefreshBtn()->isEnabled());
    page.alphaSlider()->setValue(100);
    EXPECT_FALSE(page.alphaRefreshBtn()->isEnabled()) << "at 100 % the reset has nothing to do";
    EXPECT_DOUBLE_EQ(param->alpha(), 1.0) << "the slider also writes the box's record";
    // The outline stepper stays within 0-30 however often it is stepped.
    for (int i = 0; i < 40; ++i) {
        // The last row above left the outline at 0, so the forty steps climb the whole range and
        // go on pressing against its upper end.
        page.stokerStepper()->step(+1);
    }
    EXPECT_EQ(page.stokerTextField()->text(), "30");
    EXPECT_DOUBLE_EQ(piece->strokeWidth(), 30);
    // The resets leave the other value alone.
    page.rotateSlider()->setValue(90);
    // Opacity still stands at 100 here, so this button is disabled and the click must do nothing.
    // The click after the slider moves to 50 is the one that resets, and the 90 degrees must
    // survive both.
    click(page.alphaRefreshBtn());
    page.alphaSlider()->setValue(50);
    click(page.alphaRefreshBtn());
    EXPECT_DOUBLE_EQ(piece->alpha(), 1.0);
    EXPECT_DOUBLE_EQ(piece->angle(), 90);
    // The same check the other way round: resetting the rotation must leave the opacity at 0.3.
    page.alphaSlider()->setValue(30);
    click(page.rotateRefreshBtn());
    EXPECT_DOUBLE_EQ(piece->angle(), 0);
    EXPECT_DOUBLE_EQ(piece->alpha(), 0.3);
}

// The font button opens the shared font panel on the piece's font; a font picked there restyles the
// piece and the box as it is picked, and the panel closes with the page.
TEST_F(TextEditPanel, FontPanelOpensOnThePieceAndAppliesWhatIsPicked) {
    const QStringList families = QFontDatabase::families();
    // One family is the piece's and the other is picked later, so the pick is a real change.
    ASSERT_GE(families.size(), 2);
    TextStyleView page;
    page.resize(306, 600);
    page.show();
    auto piece = textPiece();
    piece->setFontName(families[0]);
    piece->setFontSize(37.6);
    auto param = std::make_shared<SubtitleParam>();
    // 22 differs from both the piece's 37.6 and the 30 picked below, so a size that leaked from
    // the panel into the box's record would show.
    param->setFontSize(22);
    page.setTextModel(piece);
    page.setParam(param);
    Posts posts(N::SubtitleChangeTextModelNotification);
    click(page.textFontBtn());
    QFontDialog* panel = ZVFontPanel::existingFontPanel();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->currentFont().family(), families[0]);
    // The fraction is dropped, not rounded: 37.6 opens as 37, not 38.
    EXPECT_EQ(panel->currentFont().pointSize(), 37) << "the piece's size, whole";
    // Loading the piece's font into the panel must not come back as a pick. If it did, opening the
    // panel would already cut the piece's size from 37.6 to 37.
    EXPECT_EQ(posts.count, 0) << "opening the panel is not a choice";

    QFont picked(families[1]);
    picked.setPointSize(30);
    // Setting the dialog's font from code raises the same change signal as a pick by hand, so the
    // page's handler runs without any clicks inside the dialog.
    panel->setCurrentFont(picked);
    // The family is compared with what the dialog reports, not with the requested name, because
    // the dialog may settle on another form of it.
    EXPECT_EQ(piece->fontName(), panel->currentFont().family());
    EXPECT_EQ(param->fontName(), piece->fontName());
    EXPECT_DOUBLE_EQ(piece->fontSize(), 30);
    EXPECT_DOUBLE_EQ(param->fontSize(), 22) << "the box's size is not the panel's";
    EXPECT_EQ(page.sizeTextField()->text(), "30");
    // One pick can arrive as several changes, family and size for instance, so only a lower bound
    // holds here.
    EXPECT_GE(posts.count, 1);
    EXPECT_EQ(posts.last, piece);

    // A piece without a font name opens the panel on the interface font, at the size field's size
    // when the piece has none.
    auto plain = textPiece();
    plain->setFontSize(0);
    page.setTextModel(plain);
    // Text set from code does not count as a finished edit, so the piece's size stays 0 and the 18
    // can reach the panel only through the field. The last check of this test relies on that 0
    // too.
    page.sizeTextField()->setText(QStringLiteral("18"));
    click(page.textFontBtn());
    EXPECT_EQ(page.panelFont().pointSize(), 18);

    // Once the page is gone from the screen, the panel goes too and a late pick changes nothing.
    page.hide();
    EXPECT_FALSE(panel->isVisible());
    // The dialog is shared and outlives the page's showing, so it can still report a font after
    // the page is hidden. Both the post count and the piece's size must then stay as they are.
    const int before = posts.count;
    panel->setCurrentFont(QFont(families[0], 12));
    EXPECT_EQ(posts.count, before);
    EXPECT_DOUBLE_EQ(plain->fontSize(), 0);
}

TEST_F(TextEditPanel, TogglesAlignmentAndShadowFollowThePiece) {
    TextStyleView page;
    page.resize(306, 600);
    page.show();
    auto piece = textPiece();
    piece->setBold(true);
    piece->setTextAlignment(1);
    auto param = std::make_shared<SubtitleParam>();
    page.setTextModel(piece);
    page.setParam(param);
    // Button tags are 800 plus the alignment's number, so a piece with alignment 1 checks 801.
    EXPECT_TRUE(page.alignmentButton(801)->isChecked());
    EXPECT_TRUE(page.typeButton(100)->isChecked());
    Posts posts(N::SubtitleChangeTextModelNotification);
    click(page.typeButton(100));
    EXPECT_FALSE(piece->bold()) << "the first click on a bold piece's button turns bold off";
    EXPECT_FALSE(page.typeButton(100)->isChecked());
    EXPECT_EQ(posts.count, 1);

    // A checkable button would normally flip when clicked. The chosen one has to stay down, and
    // since nothing changed, nothing is posted.
    click(page.alignmentButton(801));
    EXPECT_EQ(posts.count, 1) << "the chosen alignment again changes nothing";
    EXPECT_TRUE(page.alignmentButton(801)->isChecked());
    click(page.alignmentButton(800));
    EXPECT_EQ(posts.count, 2);
    EXPECT_EQ(piece->textAlignment(), 0u);
    EXPECT_FALSE(page.alignmentButton(801)->isChecked());
    click(page.alignmentButton(802));
    EXPECT_EQ(piece->textAlignment(), 2u);
    EXPECT_FALSE(param->vertical());
    // The vertical choice is kept in the box's record alone: 804 gives alignmentType 4 and sets
    // vertical there, while the piece gets plain alignment 0.
    click(page.alignmentButton(804));
    EXPECT_EQ(piece->textAlignment(), 0u) << "a vertical alignment lays the text from the left";
    EXPECT_TRUE(param->vertical());
    EXPECT_EQ(param->alignmentType(), 4);
    EXPECT_EQ(page.selectBtnId(), 804);

    // The shadow's colour can be chosen only while there is a shadow.
    EXPECT_FALSE(page.shadowColorBtn()->isEnabled());
    click(page.shadowBtn());
    EXPECT_TRUE(piece->shadow());
    EXPECT_TRUE(param->shadow());
    EXPECT_TRUE(page.shadowColorBtn()->isEnabled());
    // Calls the handler a colour choice ends in, so no colour dialog is needed. The alpha of 128
    // must reach both the piece and the record.
    page.shadowColorBtn()->didTextChangeColor(QColor(10, 200, 30, 128));
    EXPECT_EQ(piece->shadowColor(), QColor(10, 200, 30, 128));
    EXPECT_EQ(param->shadowColor(), QColor(10, 200, 30, 128));
    // The outline and the shadow have a colour button each; this choice must not reach the
    // shadow's colour set just above.
    page.stokerColorBtn()->didTextChangeColor(QColor(200, 0, 0));
    EXPECT_EQ(piece->borderColor(), QColor(200, 0, 0));
    EXPECT_EQ(piece->shadowColor(), QColor(10, 200, 30, 128));
}

// Whatever the way there (a click on any of the six, a piece loaded, the record shown), exactly one
// alignment button shows the choice, and it is the current one.
TEST_F(TextEditPanel, OneAlignmentButtonShowsTheChoiceAtATime) {
    TextStyleView page;
    page.resize(306, 600);
    page.show();
    auto param = std::make_shared<SubtitleParam>();
    page.setTextModel(textPiece());
    page.setParam(param);
    // Returns the checked tags as a list, so that comparing it with a single tag fails both when
    // no button is down and when two are.
    auto chosen = [&] {
        QList<int> down;
        for (int tag = 800; tag <= 805; ++tag) {
            if (page.alignmentButton(tag)->isChecked()) {
                down << tag;
            }
        }
        return down;
    };
    // The order takes in steps within the vertical group, steps between it and the horizontal
    // buttons in both directions, and a second click on 805, which must not release it.
    for (int tag : {803, 804, 805, 801, 803, 805, 805, 800, 804}) {
        SCOPED_TRACE(tag);
        click(page.alignmentButton(tag));
        EXPECT_EQ(chosen(), QList<int>{tag});
    }
    // Another piece loaded over a vertical choice shows the piece's own alignment alone; the record's
    // vertical alignment shown after it takes its place.
    auto other = textPiece();
    other->setTextAlignment(2);
    // The loop ended on 804, a vertical choice. Loading a piece with alignment 2 must release that
    // button and check 802, although the record has not been changed yet.
    page.setTextModel(other);
    EXPECT_EQ(chosen(), QList<int>{802});
    param->setAlignmentType(5);
    page.refresFont();
    EXPECT_EQ(chosen(), QList<int>{805});
    click(page.alignmentButton(803));
    EXPECT_EQ(chosen(), QList<int>{803});
}

TEST_F(TextEditPanel, PanelShowsThePagesForThePieceKindAndPostsOnlyWithAPiece) {
    OrbitalTextView panel;
    panel.resize(700, 620);
    panel.show();
    Posts done(N::SubtitleDoneClickedInEditNotification);
    // The colour panel is one shared object, so it can be open whichever page asked for it. OK has
    // to close it even when there is no piece and nothing is posted.
    QColorDialog* colours = ZVSubtitleStyleColorView::sharedColorPanel();
    colours->show();
    panel.doneButtonAction();
    EXPECT_EQ(done.count, 0) << "no piece, nothing to finish";
    EXPECT_FALSE(colours->isVisible()) << "OK closes a colour panel the page opened";

    auto picture = std::make_shared<ZVSubtitleImageModel>();
    picture->setSubtitleType(1);
    panel.setSubtitleModel(picture);
    // A picture piece has no text to style, so only the animation chooser stays; the text piece
    // set next brings the style page back.
    EXPECT_FALSE(panel.styleView()->isVisible());
    EXPECT_TRUE(panel.effectView()->isVisible());
    auto piece = textPiece();
    panel.setSubtitleModel(piece);
    EXPECT_TRUE(panel.styleView()->isVisible());
    EXPECT_EQ(panel.styleView()->textContentView()->contentTextView()->toPlainText(), "Hello");
    // The picture is only saved for a person to look at; no check reads it.
    panel.grab().save(zvtest::screenshotPath("text_edit_panel_en.png"));

    // Typing goes into the piece; an emptied box empties it.
    Posts changes(N::SubtitleChangeTextModelNotification);
    QPlainTextEdit* box = panel.styleView()->textContentView()->contentTextView();
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(piece->textContent(), QString());
    EXPECT_GE(changes.count, 1);
    QTest::keyClicks(box, QStringLiteral("Hi"));
    EXPECT_EQ(piece->textContent(), "Hi");

    // A language switch keeps the piece's text, in the piece and in the box.
    const int before = changes.count;
    // Switching there and back rebuilds the labels twice. The text box must not be refilled with a
    // default text, nor may a refill be taken for typing, so the post count has to stand still.
    ZVLanguageManager::sharedManager().switchLanguageAndNotify(ZVLanguageTypeChinese);
    panel.grab().save(zvtest::screenshotPath("text_edit_panel_zh.png"));
    ZVLanguageManager::sharedManager().switchLanguageAndNotify(ZVLanguageTypeEnglish);
    EXPECT_EQ(piece->textContent(), "Hi");
    EXPECT_EQ(box->toPlainText(), "Hi");
    EXPECT_EQ(changes.count, before);

    panel.doneButtonAction();
    EXPECT_EQ(done.count, 1);
    EXPECT_EQ(done.last, piece);
}

TEST_F(TextEditPanel, AnimationGridChoosesAndPlaysOnTheSecondClick) {
    TextDynamicEffectView chooser;
    chooser.resize(280, 600);
    chooser.show();
    ASSERT_EQ(chooser.buttons().size(), 13) << "the shipped animations";
    // Each shipped animation has a picture of its own, and the pictures of the slides show the text
    // coming from its side.
    const auto lightIn = [](const QImage& image, const QRect& area) {
        // Counts pixels brighter than 90 of 255, a measure of how much of the lit drawing falls
        // inside `area`.
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                n += qGray(image.pixel(x, y)) > 90;
            }
        }
        return n;
    };
    for (int i = 0; i < 13; ++i) {
        const QImage& a = chooser.buttons()[i]->picture();
        ASSERT_FALSE(a.isNull()) << chooser.buttons()[i]->text().toStdString();
        EXPECT_GT(lightIn(a, a.rect()), 200) << "a blank picture for " << chooser.buttons()[i]->text().toStdString();
        // Each picture is compared with all those before it, which covers every pair once.
        for (int j = 0; j < i; ++j) {
            EXPECT_NE(a, chooser.buttons()[j]->picture()) << i << " looks like " << j;
        }
    }
    // Buttons 2, 3 and 4 are the slides from the left, the right and the top. Each must have more
    // light in the strip on its own side than in the opposite one, by more than 50 pixels, so a
    // few stray ones decide nothing.
    const QImage& fromLeft = chooser.buttons()[2]->picture();
    const QRect left(0, 0, fromLeft.width() / 5, fromLeft.height());
    const QRect right(fromLeft.width() * 4 / 5, 0, fromLeft.width() / 5, fromLeft.height());
    EXPECT_GT(lightIn(fromLeft, left), lightIn(fromLeft, right) + 50);
    const QImage& fromRight = chooser.buttons()[3]->picture();
    EXPECT_GT(lightIn(fromRight, right), lightIn(fromRight, left) + 50);
    const QImage& fromTop = chooser.buttons()[4]->picture();
    const QRect top(0, 0, fromTop.width(), fromTop.height() / 4);
    const QRect bottom(0, fromTop.height() * 3 / 4, fromTop.width(), fromTop.height() / 4);
    EXPECT_GT(lightIn(fromTop, top), lightIn(fromTop, bottom) + 50);
    const QStringList seven = {"a", "b", "c", "d", "e", "f", "g"};
    chooser.buildGrid(seven, seven);
    ASSERT_EQ(chooser.buttons().size(), 7);
    // Buttons are 100 points square and 120 apart. Seven in two columns make four rows, and 4 *
    // 120 less the last gap of 20 is 460. The sixth, index 5, is in row 2, column 1: x is 30 + 120
    // = 150 and y is 2 * 120 = 240.
    EXPECT_EQ(chooser.effectContentView()->height(), 460);
    EXPECT_EQ(chooser.buttons()[6]->geometry(), QRect(30, 360, 100, 100)) << "the seventh alone on the left";
    EXPECT_EQ(chooser.buttons()[5]->geometry(), QRect(150, 240, 100, 100));
    // As many columns as the width holds, centred when the margin would not leave room.
    const struct {
        int width;
        QRect sixth;
        int height;
    } widths[] = {
        {200, QRect(30, 600, 100, 100), 7 * 120 - 20},  // too narrow for two
        {240, QRect(125, 240, 100, 100), 460},          // two without the margin
        {420, QRect(270, 120, 100, 100), 3 * 120 - 20}, // three
    };
    for (const auto& c : widths) {
        chooser.resize(c.width, 600);
        EXPECT_EQ(chooser.buttons()[5]->geometry(), c.sixth) << c.width;
        EXPECT_EQ(chooser.effectContentView()->height(), c.height) << c.width;
    }
    chooser.resize(280, 600);

    auto piece = textPiece();
    auto param = std::make_shared<SubtitleParam>();
    chooser.setParam(param);
    chooser.setSubtitleModel(piece);
    // A border of 2 marks the chosen button. The new piece has no animation, so the first one
    // carries it.
    EXPECT_EQ(chooser.buttons()[0]->borderWidth(), 2);
    click(chooser.buttons()[3]);
    // The button's index is the animation's number.
    EXPECT_EQ(piece->motion(), 3);
    EXPECT_EQ(param->motion(), 3);
    EXPECT_DOUBLE_EQ(param->motionTime(), 1.0) << "an animation without a length gets a second";
    EXPECT_DOUBLE_EQ(param->fadeInTime(), 1'000'000);
    EXPECT_DOUBLE_EQ(piece->motionTime(), 0) << "the piece's own length is left";
    // The earlier record already holds a length of one second, so only a new one can show that
    // choosing no animation sets none.
    auto fresh = std::make_shared<SubtitleParam>();
    chooser.setParam(fresh);
    click(chooser.buttons()[0]);
    EXPECT_DOUBLE_EQ(fresh->motionTime(), 0) << "no animation, no length";

    Posts plays(N::SubtitleChangeMotionInEditNotification);
    // Two clicks in a row on different buttons are two choices. Playing needs the second click on
    // the button already chosen, as the pair on button 5 shows.
    click(chooser.buttons()[2]);
    click(chooser.buttons()[5]);
    EXPECT_EQ(plays.count, 0);
    click(chooser.buttons()[5]);
    EXPECT_EQ(plays.count, 1);
    EXPECT_EQ(plays.last, piece);
    // Playing uses up the pair of clicks, so the next one counts as a first click again: choose,
    // play, choose.
    click(chooser.buttons()[5]);
    EXPECT_EQ(plays.count, 1) << "a third click only chooses again";
    EXPECT_EQ(chooser.buttons()[5]->borderWidth(), 2);
    EXPECT_EQ(chooser.buttons()[2]->borderWidth(), 0);

    // A negative animation shows the first button; one past the list changes nothing.
    auto negative = textPiece();
    // The negative number is also corrected in the piece itself, which then holds 0.
    negative->setMotion(-1);
    chooser.setSubtitleModel(negative);
    EXPECT_EQ(negative->motion(), 0);
    EXPECT_EQ(chooser.buttons()[0]->borderWidth(), 2);
    auto beyond = textPiece();
    // The grid still holds the seven buttons built above, so 9 is past its end here, though it
    // would be a valid index among the thirteen shipped ones. The piece keeps its 9 and the border
    // stays where the piece before it left it.
    beyond->setMotion(9);
    chooser.setSubtitleModel(beyond);
    EXPECT_EQ(beyond->motion(), 9);
    EXPECT_EQ(chooser.buttons()[0]->borderWidth(), 2);

    // Settings text that is not a list of animations gives no buttons.
    QStringList pictures, names;
    // The four inputs are an empty text, an array at the top level, a Data array holding a string
    // instead of an object, and broken JSON.
    for (const char* bad : {"", "[1,2]", "{\"Data\": [\"x\"]}", "{not json"}) {
        TextDynamicEffectView::readSettings(QByteArray(bad), &pictures, &names);
        EXPECT_TRUE(names.isEmpty()) << bad;
    }
}

// The animation preview on the timeline's picture: the caption is made again with the animation,
// played from its start, and after the animation's second the preview pauses and the box takes over.
TEST_F(TextEditPanel, AnimationPreviewStoresASecondAndStopsAfterIt) {
    auto& video = VEMediaManager::shareVirualVideo();
    // This test makes its own engine video and lends it to the shared one, so it must also take it
    // back and destroy it at the end.
    const RDVE_HANDLE vv = rdVEVirtualVideoCreate();
    ASSERT_NE(vv, nullptr);
    ASSERT_GT(rdVESetFrameSize(vv, 320, 180), 0);
    video.setHVirualVideo(vv);
    video.setVideoFrameSize(QSizeF(320, 180));
    auto piece = textPiece();
    // Draws the text into a picture file on disk, which the caption is then made from. The file
    // belongs to the test and is removed once it is done.
    piece->setFilePath(ZVSubtitleToPicture::convertSubtitleText(*piece, QSizeF(320, 180)));
    auto clip = zvtest::exportClip(MaterialTypeText, "", 1, 0, 3);
    clip->setSubtitleArray({piece});
    ZVTrackMaterialEngine().addSubtitle(piece, clip, 0);
    ASSERT_NE(piece->hCaption(), nullptr);

    OrbitalTextView panel;
    panel.resize(700, 600);
    panel.show();
    panel.setMaterialModel(clip, nullptr);
    ASSERT_EQ(panel.subtitleModel(), piece);
    EffectButton* fade = panel.effectView()->buttons()[1];
    // The clock starts before the animation does, so the time measured can only be longer than the
    // playing itself, never shorter.
    const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    panel.reloadDataAfterDoubleClicking(fade);
    EXPECT_DOUBLE_EQ(piece->motionTime(), 1.0);
    // There must still be exactly one caption: the one made again with the animation replaces the
    // first instead of joining it.
    auto caps = zvtest::describeVirtualVideo(vv)["captions"];
    ASSERT_EQ(caps.size(), 1u);
    EXPECT_EQ(caps[0]["animation"], 1);
    EXPECT_EQ(caps[0]["animationUs"], 1'000'000);
    EXPECT_EQ(caps[0]["status"], 1) << "the engine shows the caption while it plays";
    // The main loop has to run here, or the step that ends the preview would never be carried out.
    // kHangMs only bounds the wait if it never comes.
    ASSERT_TRUE(zv::Dispatch::runMainLoopUntil(
        [&] { return zvtest::describeVirtualVideo(vv)["captions"][0]["status"] == 0; }, zvtest::kHangMs));
    // 950 instead of 1000 leaves room for a timer that fires slightly early.
    EXPECT_GE(clock.elapsed(), 950) << "the box takes over once the animation's second is over";

    QFile::remove(piece->filePath());
    // The order matters: the captions go while their video still exists, then the shared object
    // lets go of the handle, and only then is the video destroyed. Otherwise the shared object
    // would be left with a dead handle for later tests.
    ZVTrackMaterialEngine().removeTextMaterialOfVirualVideo();
    video.setHVirualVideo(nullptr);
    rdVEVirtualVideoDestory(vv);
}

// The text page at the clip editor's width lays the animations out in two columns.
TEST_F(TextEditPanel, ThePageAtTheEditorsWidthShowsTwoColumnsOfAnimations) {
    OrbitalTextView page;
    page.resize(570, 700);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    const QList<EffectButton*>& buttons = page.effectView()->buttons();
    ASSERT_GE(buttons.size(), 2);
    EXPECT_EQ(buttons[1]->y(), buttons[0]->y()) << "the second animation is not beside the first";
    // Buttons are 100 points wide, so a distance above 100 means the two do not overlap.
    EXPECT_GT(buttons[1]->x(), buttons[0]->x() + 100);
    // Both columns lie left of the style page and inside the chooser.
    const QRect second = buttons[1]->geometry().translated(buttons[1]->parentWidget()->mapTo(&page, QPoint()));
    EXPECT_LE(second.right(), page.styleView()->geometry().left());
}

// A text clip opened from its cell (the double click lets the preview's clip cell go), then an
// animation clicked twice in its page: the preview plays the clip's captions once, alone, and goes
// back to the timeline by itself.
TEST_F(TextEditPanel, TheSecondClickPlaysTheClipOpenedByADoubleClick) {
    zv::preview::registerEngineViewFactory();
    ZVVideoMainView hub;
    hub.resize(676, 498);
    hub.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&hub));
    ZVVideoContentView* picture = hub.contentView();
    picture->createTrackVirualVideo();
    auto piece = textPiece();
    piece->setFilePath(ZVSubtitleToPicture::convertSubtitleText(*piece, QSizeF(320, 180)));
    auto clip = zvtest::exportClip(MaterialTypeText, "", 1, 0, 3);
    clip->setFilePath(piece->filePath());
    clip->setSubtitleArray({piece});
    ZVTrackMaterialView cell;
    cell.setMaterialModel(clip);
    auto& center = zv::NotificationCenter::defaultCenter();
    center.postNotification(N::ShowTextSetsNotification, nullptr,
                            {{zv::NotificationKey::materialModel, QVariant::fromValue(clip)},
                             {zv::NotificationKey::materialView, QVariant::fromValue(&cell)}});
    center.postNotification(N::TrackMaterialHiddenCropBox);
    // The condition under test: the preview no longer holds a cell, so playing has to find the
    // clip by what the first notification gave it.
    ASSERT_EQ(picture->materialView(), nullptr);

    // This chooser is not connected to the hub in any way; its second click can reach the preview
    // only through the notification centre.
    TextDynamicEffectView chooser;
    chooser.resize(280, 600);
    chooser.show();
    chooser.setSubtitleModel(piece);
    click(chooser.buttons()[2]);
    EXPECT_TRUE(picture->trackVideoView()->isVisible()) << "a first click only chooses";
    click(chooser.buttons()[2]);
    ASSERT_TRUE(picture->previewVideoView()->isVisible()) << "the second click played nothing";
    ASSERT_NE(picture->previewVirualVideo(), nullptr);
    const auto caps = zvtest::describeVirtualVideo(picture->previewVirualVideo()->hVirualVideo())["captions"];
    // One caption, with animation 2, shows that the preview's own video holds just this clip's
    // text and the choice made in the grid.
    ASSERT_EQ(caps.size(), 1u);
    EXPECT_EQ(caps[0]["animation"], 2);
    EXPECT_TRUE(zv::Dispatch::runMainLoopUntil([&] { return picture->trackVideoView()->isVisible(); }, zvtest::kHangMs))
        << "the preview did not go back to the timeline";
    // The video made for the preview is temporary and must be gone once the timeline is back.
    EXPECT_EQ(picture->previewVirualVideo(), nullptr);
    QFile::remove(piece->filePath());
}

// A fade chosen in the grid reaches the export: the text is faint at the start and whole later.
TEST_F(TextEditPanel, AChosenFadeShowsInTheExport) {
    ASSERT_TRUE(zvtest::ExportMedia::shared().ok);
    zvtest::TempDir dir;
    auto clip = zvtest::exportClip(MaterialTypeVideo, zvtest::ExportMedia::shared().video, 0, 0, 3);
    clip->media()->setAudioMute(true);
    auto text = zvtest::exportClip(MaterialTypeText, "", 0, 0, 3);
    auto piece = textPiece();
    piece->setTextContent(QStringLiteral("WWWW"));
    piece->setFontSize(60);
    // Place, picture size and the sampled area below belong together; a change to one needs the
    // others changed too.
    piece->setRtShow(makeSlideRect(0.1f, 0.3f, 0.9f, 0.7f));
    piece->setFilePath(ZVSubtitleToPicture::convertSubtitleText(*piece, QSizeF(320, 180)));
    text->setSubtitleArray({piece});
    TextDynamicEffectView chooser;
    chooser.setSubtitleModel(piece);
    click(chooser.buttons()[1]);
    ASSERT_EQ(piece->motion(), 1);

    QString written;
    ASSERT_TRUE(
        zvtest::exportSmallVideo({{0, {clip}}, {3, {text}}}, QString::fromStdString(dir.file("fade.mp4")), &written));
    auto whiteAt = [&](double t) {
        zvtest::Rgb frame;
        EXPECT_TRUE(zvtest::frameAt(written.toStdString(), t, frame));
        int white = 0;
        // The sampled area is the text's place on a 320 x 180 frame: 0.3 and 0.7 of 180 are rows
        // 54 and 126, and 0.1 and 0.9 of 320 are columns 32 and 288.
        for (int y = 54; y < 126; ++y) {
            for (int x = 32; x < 288; ++x) {
                const uint8_t* p = frame.at(x, y);
                // All three channels must pass 200, so a half-faded letter or a bright coloured
                // part of the video does not count as text.
                white += p[0] > 200 && p[1] > 200 && p[2] > 200 ? 1 : 0;
            }
        }
        return white;
    };
    // 0.1 s falls at the start of the fade; 2.0 s is well past it and still inside the
    // three-second clip. The early count must be under a quarter of the late one, which leaves
    // room for bright pixels of the video itself.
    const int early = whiteAt(0.1), late = whiteAt(2.0);
    EXPECT_GT(late, 500) << "the text is drawn once the fade is over";
    EXPECT_LT(early * 4, late) << "and faint while it fades in";
    QFile::remove(piece->filePath());
}
