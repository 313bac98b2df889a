// The style controls, the settings column, the style tab and the subtitle panel, driven through
// their real mouse and key handling.
#include "data/VEVirualVideo.h"
#include "data/ZVLanguageManager.h"
#include "data/ZVProjectManager.h"
#include "kit/ZVButtonState.h"
#include "kit/ZVGraphicButton.h"
#include "kit/ZVLabel.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "support/test_paths.h"
#include "text/ZVAddSubtitleView.h"
#include "text/ZVCropTextView.h"
#include "text/ZVFontPanel.h"
#include "text/ZVSubtitleStyleManager.h"
#include "text/ZVSubtitleStyleSettingView.h"
#include "text/ZVSubtitleStyleView.h"
#include "text/ZVTextServices.h"
#include "text/ZVVideoSubtitleView.h"
#include "timeline/ZVTrackMaterialView.h"

#include "kit/SetUpSegmentView.h"
#include "kit/ZVButton.h"
#include <QComboBox>
#include <QFontDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// One list takes the reports of all three kinds of control, in the order they arrive. A test that
// connects several controls to one object must know which one it used last.
struct Reports : ZVSubtitleStyleStepperViewDelegate,
                 ZVSubtitleStyleMultipleChoiceViewDelegate,
                 ZVSubtitleStyleSingleChoiceViewDelegate {
    std::vector<qint64> values;
    void subtitleStyleStepperView(ZVSubtitleStyleStepperView*, qint64 v) override { values.push_back(v); }
    void subtitleStyleMultipleChoiceView(ZVSubtitleStyleMultipleChoiceView*, qint64 t) override { values.push_back(t); }
    void subtitleStyleSingleChoiceView(ZVSubtitleStyleSingleChoiceView*, qint64 t) override { values.push_back(t); }
};

// Counts "SubtitleChangeTextModelNotification" while alive.
struct ChangeCounter {
    int count = 0;
    ChangeCounter() {
        zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::SubtitleChangeTextModelNotification,
                                                            [this](const zv::NotificationEvent&) { ++count; });
    }
    ~ChangeCounter() { zv::NotificationCenter::defaultCenter().removeObserver(this); }
};

void click(QWidget* w) {
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// Sends real key events, so the field sees each intermediate text: "200" passes through "2" and
// "20". Clearing first means that an empty `text` leaves an empty field. Return is not pressed, so
// a control that waits for the end of editing has not been committed yet.
void typeInto(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

class StyleViews : public ::testing::Test {
protected:
    // Positions are shown in pixels of the timeline's frame, so the numbers expected in the tests
    // below hold for 1920 × 1080. The frame and the language are shared by the process and other
    // tests change them, so each test sets them afresh.
    void SetUp() override {
        ZVTextServices::install();
        VEMediaManager::shareVirualVideo().setVideoFrameSize(QSizeF(1920, 1080));
        ZVProjectManager::sharedManager().setAspectRationValue(16.0 / 9.0);
        ZVLanguageManager::sharedManager().setCurrentLanguageType(ZVLanguageTypeEnglish);
    }
};

TEST_F(StyleViews, TheStepperClampsTypedValuesAndReportsEveryValue) {
    ZVSubtitleStyleStepperView stepper;
    stepper.resize(110, 25);
    stepper.setMinValue(0);
    stepper.setMaxValue(150);
    Reports r;
    // The delegate is connected after the limits, so nothing reported during the set-up ends up
    // among the values checked.
    stepper.setDelegate(&r);
    stepper.show();
    typeInto(stepper.numberTextField(), "200");
    // The limit is applied while typing: no Return was sent, and the field's text itself has
    // already been replaced by 150.
    EXPECT_EQ(stepper.numberTextField()->text(), "150");
    EXPECT_EQ(stepper.currentValue(), 150);
    ASSERT_FALSE(r.values.empty());
    EXPECT_EQ(r.values.back(), 150);
    typeInto(stepper.numberTextField(), "-5");
    EXPECT_EQ(stepper.numberTextField()->text(), "0");
    EXPECT_EQ(r.values.back(), 0);
    click(stepper.stepUpButton());
    // The step starts from the value clamped before it, 0, and adds one.
    EXPECT_EQ(r.values.back(), 1);
    stepper.setCurrentValue(42);
    EXPECT_EQ(r.values.back(), 42) << "a value set in code is reported too";
}

TEST_F(StyleViews, TypeTogglesReportBitsAndAlignmentIsOneAtATime) {
    ZVSubtitleStyleMultipleChoiceView type;
    type.resize(300, 26);
    Reports r;
    type.setDelegate(&r);
    type.show();
    // The type is a sum of bits, one for each button: bold is 1 and italic 2. Clicking italic
    // gives 1 + 2 = 3, clicking it again takes the 2 away, and 7 = 1 + 2 + 4 lights every button.
    type.setType(1);
    click(type.buttons()[1]);
    EXPECT_EQ(r.values.back(), 3) << "italic joins bold";
    click(type.buttons()[1]);
    EXPECT_EQ(r.values.back(), 1);
    type.setType(7);
    for (ZVGraphicButton* b : type.buttons()) {
        EXPECT_EQ(b->buttonState(), unsigned(ButtonStateSelected));
    }
    const size_t reported = r.values.size();
    type.setType(0);
    // Unlike the stepper, which also reports values set in code, this control reports clicks only.
    EXPECT_EQ(r.values.size(), reported) << "setting the type reports nothing";

    ZVSubtitleStyleSingleChoiceView align;
    align.resize(300, 24);
    align.setDelegate(&r);
    align.show();
    // The alignment is the index of the chosen button and not a sum of bits, so a click has to
    // clear the button that was lit before.
    align.setType(2);
    EXPECT_EQ(align.buttons()[2]->buttonState(), unsigned(ButtonStateSelected));
    EXPECT_EQ(align.buttons()[0]->buttonState(), unsigned(ButtonStateNormal));
    click(align.buttons()[0]);
    // The last value in the shared list was 1, from the type buttons, so a 0 can only come from
    // this click.
    EXPECT_EQ(r.values.back(), 0);
    EXPECT_EQ(align.buttons()[0]->buttonState(), unsigned(ButtonStateSelected));
    EXPECT_EQ(align.buttons()[2]->buttonState(), unsigned(ButtonStateNormal));
}

TEST_F(StyleViews, ShowingACaptionChangesNothingInItAndPlacesItsCentre) {
    ZVSubtitleStyleSettingView panel;
    panel.resize(300, 400);
    panel.show();
    auto model = std::make_shared<ZVSubtitleTextModel>();
    model->setFontSize(37.6);
    model->setStrokeWidth(2.5);
    model->setRtShow(makeSlideRect(0.25f, 0.75f, 0.75f, 1.0f));
    const SLIDE_RECT before = model->rtShow();
    ChangeCounter changes;
    // Filling the panel sets its steppers, and a stepper reports values set in code as well. The
    // panel must not treat these as edits, or the whole numbers shown would overwrite 37.6 and 2.5
    // in the caption.
    panel.setTextModel(model);
    EXPECT_EQ(changes.count, 0);
    EXPECT_DOUBLE_EQ(model->fontSize(), 37.6) << "filling the controls writes nothing back";
    EXPECT_DOUBLE_EQ(model->strokeWidth(), 2.5);
    EXPECT_TRUE(model->rtShow() == before);
    // The fraction is cut off and not rounded: 37.6 is shown as 37.
    EXPECT_EQ(panel.sizeStepperView()->numberTextField()->text(), "37");
    ZVSubtitleStylePositionView* pos = panel.positionView();
    // The ranges reach the same distance past both sides of the frame: 950 across (1920 + 950 =
    // 2870) and 260 down (1080 + 260 = 1340).
    EXPECT_EQ(pos->xMinValue(), -950);
    EXPECT_EQ(pos->xMaxValue(), 2870);
    EXPECT_EQ(pos->yMinValue(), -260);
    EXPECT_EQ(pos->yMaxValue(), 1340);
    // The centre is the middle of the box in pixels: (0.25 + 0.75) / 2 × 1920 = 960 and (0.75 +
    // 1.0) / 2 × 1080 = 945. The default is half the width and nine tenths of the height, 0.9 ×
    // 1080 = 972.
    EXPECT_EQ(pos->xValue(), 960);
    EXPECT_EQ(pos->yValue(), 945);
    EXPECT_EQ(pos->xDefaultValue(), 960);
    EXPECT_EQ(pos->yDefaultValue(), 972);

    typeInto(pos->xInputView()->inputTextField(), "480");
    // Return commits the position. 480 / 1920 puts the centre at 0.25, and the box keeps its width
    // of 0.5, so it runs from 0 to 0.5. Its vertical place is untouched, and the move counts as
    // one change.
    QTest::keyClick(pos->xInputView()->inputTextField(), Qt::Key_Return);
    EXPECT_NEAR(model->rtShow().left, 0.0, 1e-6);
    EXPECT_NEAR(model->rtShow().right, 0.5, 1e-6);
    EXPECT_FLOAT_EQ(model->rtShow().top, 0.75f);
    EXPECT_EQ(changes.count, 1);

    click(panel.shadowButton());
    EXPECT_TRUE(model->shadow());
    click(panel.shadowButton());
    EXPECT_FALSE(model->shadow());
    EXPECT_EQ(changes.count, 3);

    click(panel.typeView()->buttons()[0]);
    click(panel.alignView()->buttons()[2]);
    typeInto(panel.sizeStepperView()->numberTextField(), "160");
    EXPECT_TRUE(model->bold());
    EXPECT_EQ(model->textAlignment(), 2u);
    // 160 was typed, so the panel's size stepper has an upper limit of 150, and the caption
    // receives the limited value.
    EXPECT_DOUBLE_EQ(model->fontSize(), 150);
    panel.strokeColorView()->didTextChangeColor(QColor(10, 20, 30, 128));
    EXPECT_EQ(model->borderColor(), QColor(10, 20, 30, 128)) << "the colour panel's alpha comes along";
}

// A subtitle clip on a cell, as the timeline holds it.
struct SubtitleClip {
    ZVTrackMaterialView cell;
    std::shared_ptr<ZVSubtitleTextModel> piece = std::make_shared<ZVSubtitleTextModel>();
    // The test keeps a pointer to the same piece the material model holds, so edits made through
    // the panel can be read from `piece`. Once a preset replaces the clip's piece, this pointer
    // still refers to the old one.
    explicit SubtitleClip(const QString& text) {
        auto model = std::make_shared<ZVTrackMaterialModel>();
        model->setMaterialType(MaterialTypeSubtitle);
        model->setMediaTotalTime(2);
        model->setMediaRightTime(2);
        piece->setTextContent(text);
        piece->setRtShow(makeSlideRect(0.3f, 0.85f, 0.7f, 0.95f));
        piece->setFontSize(40);
        model->setSubtitleArray({piece});
        cell.setMaterialModel(model);
    }
};

TEST_F(StyleViews, ThePanelRedrawsTheSelectedCaptionOnEveryChangeAndAppliesPresets) {
    ZVSubtitleStyleManager::sharedManager().resetDefaultStyleArray();
    // Both clips are declared before the panel and so are destroyed after it. The panel is handed
    // plain pointers to their cells and must not outlive them.
    SubtitleClip first(QStringLiteral("First line"));
    SubtitleClip second(QStringLiteral("第二行字幕"));
    ZVAddSubtitleView panel;
    panel.resize(700, 520);
    panel.show();
    QVariantList cells{QVariant::fromValue<QObject*>(&first.cell), QVariant::fromValue<QObject*>(&second.cell)};
    // The index picks the second of the two cells, which is why every check below looks at
    // `second` and the first clip serves as the control.
    panel.configure({{zv::NotificationKey::materialViewArray, cells}, {zv::NotificationKey::subtitleIndex, 1}});
    ASSERT_EQ(panel.styleView()->textModel(), second.piece);
    click(panel.segmentView()->buttons()[1]);
    ASSERT_TRUE(panel.styleView()->isVisible());

    click(panel.styleView()->settingView()->typeView()->buttons()[0]);
    EXPECT_TRUE(second.piece->bold());
    const QString drawn = second.piece->filePath();
    EXPECT_FALSE(drawn.isEmpty()) << "the change is drawn at once";
    typeInto(panel.styleView()->settingView()->sizeStepperView()->numberTextField(), "80");
    EXPECT_NE(second.piece->filePath(), drawn);
    // Font sizes count on a picture 1080 lines tall, so with a text height of 1.2 font sizes a
    // size of 80 gives 96 lines, a box of about 0.089 of the frame.
    EXPECT_NEAR(second.piece->rtShow().bottom - second.piece->rtShow().top,
                80 * second.piece->heightPercentage() / 1080, 0.01)
        << "the box follows the font size";
    // A piece that was never drawn has no file, so an empty path shows that the first clip was not
    // rendered at all.
    EXPECT_TRUE(first.piece->filePath().isEmpty()) << "the other subtitle is left alone";

    // A preset becomes the clip's only piece, with the clip's own text; the box over the preview
    // shows and edits the new piece.
    ZVVideoSubtitleView overlay;
    overlay.resize(640, 360);
    // The overlay gets the same material model as the cell. It must therefore notice when the
    // panel swaps the piece inside that model, although nothing is called on the overlay itself.
    overlay.setMaterialModel(second.cell.materialModel());
    const QList<ZVCropTextView*> boxes = overlay.findChildren<ZVCropTextView*>();
    ASSERT_EQ(boxes.size(), 1);
    ZVSubtitleStylePresetView* grid = panel.styleView()->presetView();
    ASSERT_FALSE(grid->dataSourceArray().isEmpty());
    QTest::mouseClick(grid->collectionView(), Qt::LeftButton, {}, grid->itemRect(0).center());
    // Read again from the clip, because the preset is applied by putting a new piece into the
    // array and not by changing the old one.
    const auto replaced =
        std::dynamic_pointer_cast<ZVSubtitleTextModel>(second.cell.materialModel()->subtitleArray()[0]);
    ASSERT_TRUE(replaced);
    EXPECT_EQ(boxes[0]->textModel(), replaced) << "the box over the preview still shows the old style";
    EXPECT_NE(replaced, second.piece);
    EXPECT_EQ(replaced->textContent(), QStringLiteral("第二行字幕"));
    EXPECT_EQ(panel.styleView()->textModel(), replaced);
    EXPECT_EQ(replaced->textColor(), grid->dataSourceArray()[0]->styleModel->style->textColor());

    for (unsigned language : {ZVLanguageTypeEnglish, ZVLanguageTypeChinese}) {
        ZVLanguageManager::sharedManager().setCurrentLanguageType(language);
        // The language is set before the notification goes out, so views that relabel themselves
        // on receiving it look their texts up in the new language.
        zv::NotificationCenter::defaultCenter().postNotification(zv::Notification::ChangeLanguageNotification);
        panel.grab().save(zvtest::screenshotPath(language == ZVLanguageTypeEnglish ? "subtitle_style_en.png"
                                                                                   : "subtitle_style_zh.png"));
    }
    ZVLanguageManager::sharedManager().setCurrentLanguageType(ZVLanguageTypeEnglish);
    panel.resize(460, 520); // a narrow library area: the settings column stays whole
    QScrollArea* column = panel.styleView()->settingScrollView();
    // The column's left edge plus the full width of the settings must fit into the tab, and the
    // grid has to end before the column begins. In a narrow panel it is the grid that gives up
    // width.
    EXPECT_LE(column->geometry().left() + panel.styleView()->settingView()->width(), panel.styleView()->width());
    EXPECT_LE(grid->geometry().right(), column->geometry().left());
    panel.grab().save(zvtest::screenshotPath("subtitle_style_narrow.png"));

    // Apply to all goes to the timeline with the style shown.
    ZVSubtitleBaseModelPtr asked;
    // The address of `asked` is the observer's key and the callback holds a reference to it, so
    // the observer is removed before the variable goes out of scope.
    zv::NotificationCenter::defaultCenter().addObserver(
        &asked, zv::Notification::AddSubtitleApplyAllNotification, [&asked](const zv::NotificationEvent& e) {
            // QVariant hands the pointer back only as the type it was stored under, so the sender
            // has to store a base model pointer; otherwise `asked` stays null.
            asked = e.userInfo.value(zv::NotificationKey::textModel).value<ZVSubtitleBaseModelPtr>();
        });
    click(panel.styleView()->applyAllButton());
    zv::NotificationCenter::defaultCenter().removeObserver(&asked);
    // The notification carries the very piece shown in the tab, the one the preset put there, and
    // not a copy.
    EXPECT_EQ(asked, replaced);

    click(panel.doneButton());
    EXPECT_FALSE(panel.isVisible());
}

TEST_F(StyleViews, SavingAPresetAddsItLastAndTheGridRemovesUserPresets) {
    ZVSubtitleStyleView tab;
    tab.resize(700, 900);
    tab.show();
    auto model = std::make_shared<ZVSubtitleTextModel>();
    model->setTextColor(QColor(250, 200, 0));
    model->setRtShow(makeSlideRect(0.3f, 0.85f, 0.7f, 0.95f));
    tab.setTextModel(model);
    const qsizetype before = tab.dataSourceArray().size();
    // Takes the place of the modal name dialog, which would otherwise block the test. It returns
    // true for a confirmed name and false for a cancelled dialog.
    tab.setNameAskerForTesting([](QString* name) {
        *name = QStringLiteral("Mine");
        return true;
    });
    click(tab.saveButton());
    ASSERT_EQ(tab.dataSourceArray().size(), before + 1);
    const ZVSubtitleStylePresetModelPtr mine = tab.dataSourceArray().last();
    EXPECT_EQ(mine->titleString, "Mine");
    EXPECT_TRUE(mine->canClose);
    EXPECT_EQ(model->textContent(), QString()) << "the tab's own model is not altered";
    tab.setNameAskerForTesting([](QString*) { return false; });
    click(tab.saveButton());
    EXPECT_EQ(tab.dataSourceArray().size(), before + 1) << "a cancelled dialog saves nothing";

    ZVSubtitleStylePresetView* grid = tab.presetView();
    // A saved preset goes to the end of the list, so the last index is the one saved above.
    const int index = int(grid->dataSourceArray().size()) - 1;
    // The mouse has to be over the cell before the click, since the close mark belongs to the
    // hovered cell.
    QTest::mouseMove(grid->collectionView(), grid->itemRect(index).center());
    QTest::mouseClick(grid->collectionView(), Qt::LeftButton, {}, grid->closeRect(index).center());
    EXPECT_EQ(grid->dataSourceArray().size(), before);
    // Reading the presets again shows that the removal reached the stored list and not just the
    // grid's copy of it.
    ZVSubtitleStyleManager::sharedManager().resetDefaultStyleArray();
    EXPECT_EQ(ZVSubtitleStyleManager::sharedManager().defaultStyleArray().size(), before);
}

// Finished edits and position pairs are kept apart, so a test can count each kind of report by
// itself.
struct InputReports : ZVSubtitleStyleInputViewDelegate, ZVSubtitleStylePositionViewDelegate {
    std::vector<qint64> ended;
    std::vector<std::pair<qint64, qint64>> pairs;
    void subtitleStyleInputViewValueDidEndEditing(ZVSubtitleStyleInputView*, qint64 v) override { ended.push_back(v); }
    void subtitleStylePositionView(ZVSubtitleStylePositionView*, qint64 x, qint64 y) override {
        pairs.emplace_back(x, y);
    }
};

TEST_F(StyleViews, NumberInputClampsToItsBoundsWhenEditingEnds) {
    struct Case {
        qint64 min, max;
        const char* typed;
        qint64 shown;
    };
    // Text that is no number, such as an empty field or a lone minus sign, counts as 0. In the
    // last case 30 is raised to the minimum 50 and then lowered to the maximum 10, so the upper
    // limit has the final word.
    const Case cases[] = {
        {-100, 100, "250", 100}, {-100, 100, "-300", -100}, {-100, 100, "", 0}, {-100, 100, "-", 0},
        {-100, 100, "42", 42},   {0, 0, "77", 0},           {50, 10, "30", 10}, // a maximum below the minimum wins
    };
    for (const Case& c : cases) {
        // A fresh control for each case keeps the text and limits of one case out of the next.
        ZVSubtitleStyleInputView input;
        input.resize(120, 25);
        input.show();
        InputReports reports;
        input.setDelegate(&reports);
        input.setMinValue(c.min);
        input.setMaxValue(c.max);
        typeInto(input.inputTextField(), QString::fromLatin1(c.typed));
        EXPECT_TRUE(reports.ended.empty()) << "typing alone reports nothing";
        QTest::keyClick(input.inputTextField(), Qt::Key_Return);
        EXPECT_EQ(input.inputTextField()->text(), QString::number(c.shown)) << c.typed;
        // One Return must give exactly one report, although the key both ends the edit and
        // rewrites the text when the value was out of range.
        ASSERT_EQ(reports.ended.size(), 1u) << c.typed;
        EXPECT_EQ(reports.ended[0], c.shown) << c.typed;
    }
}

TEST_F(StyleViews, PositionResetReportsTwiceAndFollowsTheDefaults) {
    ZVSubtitleStylePositionView pos;
    pos.resize(300, 25);
    pos.show();
    EXPECT_EQ(pos.xInputView()->minValue(), -100);
    EXPECT_EQ(pos.xInputView()->maxValue(), 100);
    InputReports reports;
    pos.setDelegate(&reports);
    pos.setXDefaultValue(960);
    pos.setYDefaultValue(972);
    // Values set in code are not held to the input's limits: 200 lies above the initial maximum of
    // 100 and still appears unchanged in the pair reported below.
    pos.setXValue(100);
    pos.setYValue(200);
    EXPECT_FALSE(pos.resetButton()->isHidden());
    // Setting the values may have reported pairs already; these are dropped so that only the reset
    // is compared.
    reports.pairs.clear();
    click(pos.resetButton());
    // The reset sets X first and then Y, and each step reports the whole pair. The first pair
    // therefore still has the old Y of 200, and a receiver has to cope with that passing state.
    const std::vector<std::pair<qint64, qint64>> expected{{960, 200}, {960, 972}};
    EXPECT_EQ(reports.pairs, expected);
    EXPECT_TRUE(pos.resetButton()->isHidden());
    pos.setXDefaultValue(0); // new defaults alone leave the button as it was
    EXPECT_TRUE(pos.resetButton()->isHidden());
    // A typed value goes through the clamp, then sets the pair.
    pos.setXRange(-50, 2000);
    typeInto(pos.xInputView()->inputTextField(), "5000");
    QTest::keyClick(pos.xInputView()->inputTextField(), Qt::Key_Return);
    // 5000 is cut to the new maximum of 2000, and the pair takes its Y from the value the reset
    // left, 972.
    EXPECT_EQ(reports.pairs.back(), std::make_pair(qint64(2000), qint64(972)));
    EXPECT_EQ(pos.xValue(), 2000);
}

TEST_F(StyleViews, FontRowReportsOnlyAChoiceOfAListedFont) {
    struct FontReports : ZVSubTitleStyleFontViewDelegate {
        std::vector<std::pair<QString, qint64>> got;
        void subTitleStyleFontView(ZVSubTitleStyleFontView*, const QString& name, qint64 size) override {
            got.emplace_back(name, size);
        }
    } reports;
    ZVSubTitleStyleFontView row;
    row.resize(300, 26);
    row.show();
    EXPECT_EQ(row.fontSize(), 20);
    row.setDelegate(&reports);
    const int count = row.comboBox()->count();
    ASSERT_GT(count, 1);
    // Each list entry keeps its family name as item data, and selecting goes by that name and not
    // by the index.
    row.setSelectedFontName(row.comboBox()->itemData(1).toString());
    EXPECT_TRUE(reports.got.empty()) << "showing the caption's font is not a choice";
    // Valid indices run from 0 to count - 1, so count and -1 are the nearest values outside on
    // either side.
    row.comboBoxSelectionDidChange(count); // one past the end names no font
    row.comboBoxSelectionDidChange(-1);
    EXPECT_TRUE(reports.got.empty());
    row.setFontSize(33);
    row.comboBoxSelectionDidChange(count - 1);
    // A single report also shows that setting the size to 33 told the delegate nothing; the size
    // only travels along with a choice of font.
    ASSERT_EQ(reports.got.size(), 1u);
    EXPECT_EQ(reports.got[0].first, row.comboBox()->itemData(count - 1).toString());
    EXPECT_EQ(reports.got[0].second, 33);
    EXPECT_EQ(row.selectedFontName(), reports.got[0].first);
    EXPECT_EQ(row.selectFontNameIndex(), count - 1);
}

// The position reset lands on the defaults, and showing the caption again (as every redraw does)
// still shows them: a centre kept in single precision reads back as the pixel it was set to.
TEST_F(StyleViews, PositionResetStaysDoneWhenTheCaptionIsShownAgain) {
    // Most of these frames do not divide evenly: half of 525 is 262.5, and nine tenths of 296 is
    // 266.4. Going from pixels to a float fraction and back can then land just beside the whole
    // number.
    for (const QSizeF frame : {QSizeF(526, 296), QSizeF(525, 295), QSizeF(614, 345), QSizeF(1366, 768)}) {
        VEMediaManager::shareVirualVideo().setVideoFrameSize(frame);
        ZVSubtitleStyleSettingView panel;
        panel.resize(300, 400);
        auto model = std::make_shared<ZVSubtitleTextModel>();
        model->setRtShow(makeSlideRect(0.3f, 0.85f, 0.7f, 0.95f));
        panel.setTextModel(model);
        ZVSubtitleStylePositionView* pos = panel.positionView();
        // Moves the caption away from its default first, so that the reset has something to undo.
        typeInto(pos->xInputView()->inputTextField(), "100");
        QTest::keyClick(pos->xInputView()->inputTextField(), Qt::Key_Return);
        // Called directly because this panel is never shown, and a mouse click needs a visible
        // button.
        pos->resetButtonAction();
        // Makes the panel work the position out again from the caption's box, instead of repeating
        // the numbers the reset put into the fields.
        panel.setTextModel(model);
        EXPECT_EQ(pos->xValue(), pos->xDefaultValue()) << frame.width() << "x" << frame.height();
        EXPECT_EQ(pos->yValue(), pos->yDefaultValue()) << frame.width() << "x" << frame.height();
        EXPECT_TRUE(pos->resetButton()->isHidden()) << frame.width() << "x" << frame.height();
    }
}

// The shadow switch carries its caption in both languages, through a resize and a click.
TEST_F(StyleViews, TheShadowSwitchIsCaptioned) {
    for (unsigned language : {unsigned(ZVLanguageTypeEnglish), unsigned(ZVLanguageTypeChinese)}) {
        // The language is switched before the panel is built, so its texts are looked up in that
        // language from the start.
        ZVLanguageManager::sharedManager().switchLanguageAndNotify(language);
        ZVSubtitleStyleSettingView panel;
        panel.resize(300, 400);
        panel.show();
        // The resize lays the rows out again and the click changes the button's state; either
        // could lose or squash the label, so the checks come after both.
        panel.resize(340, 420);
        click(panel.shadowButton());
        const QString title = localizedString(QStringLiteral("ShadowButton.title"));
        EXPECT_FALSE(title.isEmpty());
        EXPECT_EQ(panel.shadowButton()->titleLabel()->stringValue(), title) << language;
        EXPECT_TRUE(panel.shadowButton()->titleLabel()->isVisible()) << language;
        EXPECT_GT(panel.shadowButton()->titleLabel()->width(), 10) << language;
        panel.grab().save(zvtest::screenshotPath(QStringLiteral("subtitle-style-settings-%1.png").arg(language)));
    }
    ZVLanguageManager::sharedManager().switchLanguageAndNotify(ZVLanguageTypeEnglish);
}

// A typed centre, negative or not, is the centre shown after each commit and after each showing of
// the caption that follows it (as every redraw does), however often the edit ends again.
TEST_F(StyleViews, TypedPositionsStayAsTypedOverCommitsAndRedraws) {
    ZVSubtitleStyleSettingView panel;
    panel.resize(300, 400);
    panel.show();
    auto model = std::make_shared<ZVSubtitleTextModel>();
    model->setRtShow(makeSlideRect(0.25f, 0.75f, 0.75f, 1.0f));
    panel.setTextModel(model);
    ZVSubtitleStylePositionView* pos = panel.positionView();
    for (ZVSubtitleStyleInputView* input : {pos->xInputView(), pos->yInputView()}) {
        const bool x = input == pos->xInputView();
        // All these values lie inside both position ranges of a 1920 × 1080 frame, so no clamp
        // takes part. The small ones on both sides of zero catch cutting towards zero, which moves
        // a negative value the opposite way from a positive one.
        for (qint64 typed : {-5, -1, -250, 0, 1, 3, 7, 333, 961}) {
            SCOPED_TRACE((x ? "X " : "Y ") + std::to_string(typed));
            typeInto(input->inputTextField(), QString::number(typed));
            QTest::keyClick(input->inputTextField(), Qt::Key_Return);
            // Repeating the round matters: an error of one pixel for each commit would add up,
            // while a single pass could hide it.
            for (int commit = 0; commit < 3; ++commit) {
                panel.setTextModel(model);
                EXPECT_EQ(x ? pos->xValue() : pos->yValue(), typed) << "after commit " << commit;
                EXPECT_EQ(input->inputTextField()->text(), QString::number(typed)) << "after commit " << commit;
                // Ends the edit without any typing. The field then commits the number it shows, so
                // that number has to lead back to the same box.
                input->controlTextDidEndEditing(); // the edit ends again: a click elsewhere
            }
        }
    }
}

// A short tab (a small screen): the settings column ends above the buttons, its rows stay in its
// width and it scrolls to its last row.
TEST_F(StyleViews, TheSettingsColumnScrollsInAShortTab) {
    ZVSubtitleStyleView tab;
    tab.resize(570, 296);
    tab.show();
    QScrollArea* column = tab.settingScrollView();
    EXPECT_LT(column->geometry().bottom(), tab.saveButton()->geometry().top());
    // The column scrolls down a short tab but keeps its full width of 300, so the rows are not
    // squeezed sideways.
    EXPECT_EQ(tab.settingView()->width(), 300);
    column->verticalScrollBar()->setValue(column->verticalScrollBar()->maximum());
    // The viewport and the rows have different parents, so both are mapped into the tab's
    // coordinates before they are compared.
    const QRect shown(column->viewport()->mapTo(&tab, QPoint()), column->viewport()->size());
    // The two views are of different classes, and the list in braces needs one element type, hence
    // the casts to QWidget.
    for (const QWidget* row : {static_cast<QWidget*>(tab.settingView()->fontView()),
                               static_cast<QWidget*>(tab.settingView()->positionView())}) {
        const QRect at(row->mapTo(&tab, QPoint()), row->size());
        EXPECT_GE(at.left(), shown.left());
        EXPECT_LE(at.right(), shown.right());
    }
    const QWidget* position = tab.settingView()->positionView();
    // Checked with the bar at its maximum, so the whole row must fit into what can be seen at the
    // very end.
    EXPECT_TRUE(shown.contains(QRect(position->mapTo(&tab, QPoint()), position->size())))
        << "the position row cannot be brought into sight";
}

// The row's font button: the panel opens on the selected font at the row's size; a pick is reported
// with the panel's own size, and the settings column writes it into the caption.
TEST_F(StyleViews, FontPanelPickReachesTheCaption) {
    ZVSubtitleStyleSettingView settings;
    settings.resize(300, 700);
    settings.show();
    auto caption = std::make_shared<ZVSubtitleTextModel>();
    caption->setFontSize(44);
    caption->setRtShow(makeSlideRect(0.2f, 0.8f, 0.8f, 0.9f));
    settings.setTextModel(caption);
    ZVSubTitleStyleFontView* row = settings.fontView();
    ASSERT_GT(row->comboBox()->count(), 1);
    const QString first = row->comboBox()->itemData(0).toString();
    const QString second = row->comboBox()->itemData(1).toString();
    // Starting from the first font makes the later pick of the second a real change, which the
    // dialog then announces.
    row->setSelectedFontName(first);
    ASSERT_TRUE(row->textFontBtn()->isVisible());
    QTest::mouseClick(row->textFontBtn(), Qt::LeftButton);
    // The dialog is not owned by the row; it is fetched through ZVFontPanel, so the test works on
    // the same one the button opened.
    QFontDialog* panel = ZVFontPanel::existingFontPanel();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(row->panelFont().family(), first);
    EXPECT_EQ(row->panelFont().pointSize(), 44) << "the caption's size";

    int redraws = 0;
    zv::NotificationCenter::defaultCenter().addObserver(&redraws, zv::Notification::SubtitleChangeTextModelNotification,
                                                        [&](const zv::NotificationEvent&) { ++redraws; });
    QFont picked(second);
    picked.setPointSize(26);
    // Changing the dialog's current font stands for the user's pick: it makes the dialog signal
    // the new font.
    panel->setCurrentFont(picked);
    // Removed at once because the callback refers to the local counter.
    zv::NotificationCenter::defaultCenter().removeObserver(&redraws);
    // Compared with the family the dialog reports and not with the name passed in, since the
    // dialog is the source of what gets written.
    EXPECT_EQ(caption->fontName(), panel->currentFont().family());
    // 26 comes from the dialog while the row stays at 44, so the size written to the caption
    // travels with the pick.
    EXPECT_DOUBLE_EQ(caption->fontSize(), 26);
    EXPECT_EQ(row->selectedFontName(), caption->fontName());
    EXPECT_EQ(row->fontSize(), 44) << "the row keeps its own size";
    EXPECT_GE(redraws, 1);
    // Hiding the settings must take the font dialog along; left open, it would go on editing a
    // caption whose controls are gone.
    settings.hide();
    EXPECT_FALSE(panel->isVisible());
}

// A user preset as the style manager saves it, with its picture.
ZVSubtitleStylePresetModelPtr savedPreset(const QString& name) {
    ZVSubtitleStylePresetModel preset;
    preset.titleString = name;
    preset.styleModel = std::make_shared<ZVSubtitleStyleModel>();
    auto style = std::make_shared<ZVSubtitleTextModel>();
    style->setTextColor(QColor(255, 0, 0));
    preset.styleModel->style = style;
    ZVSubtitleStyleManager::sharedManager().saveAsPreset(preset);
    // The list is read again so that the preset returned is the one loaded from disk and not the
    // object just filled in. A null result means the save did not reach the list.
    ZVSubtitleStyleManager::sharedManager().resetDefaultStyleArray();
    const auto all = ZVSubtitleStyleManager::sharedManager().defaultStyleArray();
    for (const auto& p : all) {
        // Both conditions are needed: a built-in preset could have the same title, but only the
        // user's presets can be closed.
        if (p->canClose && p->titleString == name) {
            return p;
        }
    }
    return nullptr;
}

TEST_F(StyleViews, PresetGridSelectsHoversAndDeletesFromTheOwnersList) {
    // Saved before the tab is built, so that the tab finds the preset when it fills its list.
    const ZVSubtitleStylePresetModelPtr mine = savedPreset(QStringLiteral("Deletable"));
    ASSERT_TRUE(mine);
    ZVSubtitleStyleView tab;
    tab.resize(700, 900);
    tab.show();
    auto model = std::make_shared<ZVSubtitleTextModel>();
    model->setRtShow(makeSlideRect(0.3f, 0.85f, 0.7f, 0.95f));
    tab.setTextModel(model);
    ZVSubtitleStylePresetView* grid = tab.presetView();
    QWidget* cells = grid->collectionView();
    // A reference to the tab's own list, so the deletion below can be seen through it without
    // fetching it again.
    const auto& list = tab.dataSourceArray();
    ASSERT_GE(list.size(), 3);
    int user = -1;
    for (int i = 0; i < list.size(); ++i) {
        // The tab may hold other objects for the same presets, so they are matched by picture
        // path, which differs for each save.
        if (list[i]->canClose && list[i]->imagePath == mine->imagePath) {
            user = i;
        }
    }
    // At least 1, because the preset just before it is clicked after the deletion.
    ASSERT_GE(user, 1);
    EXPECT_EQ(grid->itemRect(0).size(), QSize(105, 84));
    // With two columns, index 2 is the first cell of the second row, and its top is 102 + 25 =
    // 127.
    EXPECT_EQ(grid->itemRect(2).top(), 127) << "two columns, rows 102 + 25 apart";

    struct Picks : ZVSubtitleStylePresetViewDelegate {
        std::vector<qint64> got;
        void stylePresetView(ZVSubtitleStylePresetView*, qint64 i) override { got.push_back(i); }
    } picks;
    // Takes the tab's place as the grid's delegate, so from here on clicks are recorded and not
    // applied to the caption.
    grid->setMDelegate(&picks);
    QTest::mouseClick(cells, Qt::LeftButton, {}, grid->itemRect(1).center());
    EXPECT_EQ(picks.got, std::vector<qint64>{1});
    for (int i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i]->isSelected, i == 1) << i;
    }
    // A built-in preset hovered has no close mark: a click there selects it.
    QTest::mouseMove(cells, grid->itemRect(0).center());
    EXPECT_EQ(grid->hoveredIndex(), 0);
    QTest::mouseClick(cells, Qt::LeftButton, {}, grid->closeRect(0).center());
    EXPECT_EQ(picks.got.back(), 0);
    cells->grab().save(zvtest::screenshotPath("subtitle_preset_grid.png"));

    // Deleting the selected user preset: gone from the owner's list and the file, nothing selected.
    QTest::mouseClick(cells, Qt::LeftButton, {}, grid->itemRect(user).center());
    const qsizetype before = list.size();
    // Keeps the preset alive after it leaves the list, so its path can still be compared at the
    // end.
    const ZVSubtitleStylePresetModelPtr doomed = list[user];
    QTest::mouseMove(cells, grid->itemRect(user).center());
    QTest::mouseClick(cells, Qt::LeftButton, {}, grid->closeRect(user).center());
    EXPECT_EQ(list.size(), before - 1);
    EXPECT_FALSE(list.contains(doomed));
    // The selected preset itself is deleted, and the selection must not pass to the one that moves
    // into its place.
    EXPECT_TRUE(std::none_of(list.begin(), list.end(), [](const auto& p) { return p->isSelected; }));
    // The owner's indices still name the presets the grid shows.
    picks.got.clear();
    // Clicks the neighbour before the gap. The reported index and the selected flag must name the
    // same preset, which they would not if the grid kept a list of its own that still held the
    // deleted one.
    QTest::mouseClick(cells, Qt::LeftButton, {}, grid->itemRect(user - 1).center());
    EXPECT_EQ(picks.got, std::vector<qint64>{user - 1});
    EXPECT_TRUE(list[user - 1]->isSelected);
    ZVSubtitleStyleManager::sharedManager().resetDefaultStyleArray();
    for (const auto& p : ZVSubtitleStyleManager::sharedManager().defaultStyleArray()) {
        EXPECT_NE(p->imagePath, doomed->imagePath) << "removed from StyleList.json";
    }
}

} // namespace
