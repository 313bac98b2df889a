// Subtitles on a real timeline: a new subtitle, the subtitle panel's OK / Cancel / Reset with one
// undo step, and "apply to all" clip by clip with its cancel.
#include "timeline/timeline_test_support.h"

#include "data/ZVCaptionFontScale.h"
#include "data/ZVEditViewManager.h"
#include "data/ZVLanguageManager.h"
#include "data/ZVProjectManager.h"
#include "data/ZVProjectModel.h"
#include "editing/ZVEditEnum.h"
#include "editing/ZVEditMainView.h"
#include "kit/ZVButton.h"
#include "kit/ZVGraphicButton.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "text/ApplySubtitleViewController.h"
#include "text/OrbitalTextView.h"
#include "text/TextDynamicEffectView.h"
#include "text/TextStyleView.h"
#include "text/ZVAddSubtitleView.h"
#include "text/ZVSubtitleEditView.h"
#include "text/ZVSubtitleStyleManager.h"
#include "text/ZVSubtitleStyleSettingView.h"
#include "text/ZVSubtitleStyleView.h"
#include "text/ZVSubtitleToPicture.h"
#include "text/ZVTextServices.h"
#include "text/ZVVideoSubtitleView.h"
#include "timeline/ZVSubtitleEdits.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QToolButton>

namespace {

// Gives the clip's first piece as a text model. The result is null for a null cell, for a clip
// without pieces and, through the dynamic cast, for a first piece of another kind. Many checks
// below dereference it directly, so they rely on a subtitle or text clip keeping its text piece in
// front.
std::shared_ptr<ZVSubtitleTextModel> textPiece(ZVTrackMaterialView* cell) {
    if (!cell || cell->materialModel()->subtitleArray().empty()) {
        return nullptr;
    }
    return std::dynamic_pointer_cast<ZVSubtitleTextModel>(cell->materialModel()->subtitleArray().front());
}

void click(QWidget* w) {
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// Joins GoogleTest's life cycle with the shared timeline fixture, which brings the timeline
// content, the undo helpers and the consistency check. The helpers here open the panel as the
// timeline would and pass on its end-of-editing notification.
class SubtitleEdits : public ::testing::Test, public tltest::TimelineFixture {
protected:
    // The managers set here are singletons that outlive a test, so each test starts by putting
    // ratio, language and default style back to known values. Otherwise the placeholder text or a
    // default colour could depend on which test ran before.
    void SetUp() override {
        ZVTextServices::install();
        ZVProjectManager::sharedManager().setAspectRationValue(4.0 / 3.0);
        ZVLanguageManager::sharedManager().setCurrentLanguageType(ZVLanguageTypeEnglish);
        ZVSubtitleStyleManager::sharedManager().resetDefaultStyleArray();
    }
    // The observer's handler captures this fixture. Left registered, it would be called on a
    // destroyed object when a later test posts the same notification.
    void TearDown() override { zv::NotificationCenter::defaultCenter().removeObserver(this); }
    // The timeline panel's part: a subtitle whose times changed is placed again.
    void routeEndEditing() {
        // Registered under this, the key that TearDown removes by. A test has to call this before
        // it retimes a subtitle if it expects the clip to be placed anew.
        zv::NotificationCenter::defaultCenter().addObserver(
            this, zv::Notification::AddSubtitleEndEditingNotification, [this](const zv::NotificationEvent& e) {
                content->subtitleEndEditing(e.userInfo.value(zv::NotificationKey::subtitleIndex).toLongLong());
            });
    }
    // Hands the panel the subtitle clips in sorted order together with the index of the selected
    // one, so index 1 means the second clip of that order. It does not show the panel: callers do
    // that first, and again after OK or Cancel has hidden it.
    void open(ZVAddSubtitleView& panel, qint64 index) {
        QVariantList cells;
        for (ZVTrackMaterialView* cell : content->sortedSubtitleCells()) {
            // The pointer is stored as a plain QObject pointer, so a reader must ask the variant
            // for that type and cast back. The variant takes no ownership of the cell.
            cells.append(QVariant::fromValue<QObject*>(cell));
        }
        panel.configure({{zv::NotificationKey::materialViewArray, cells}, {zv::NotificationKey::subtitleIndex, index}});
    }
    // The first type button switches bold; the one after it, used by its index further down,
    // switches italic.
    ZVGraphicButton* boldButton(ZVAddSubtitleView& panel) {
        return panel.styleView()->settingView()->typeView()->buttons()[0];
    }
};

TEST_F(SubtitleEdits, ANewSubtitleCarriesTheDefaultStyleAndIsShownByTheEngine) {
    ZVTrackMaterialView* cell = content->insertSubtitle(1.0);
    ASSERT_NE(cell, nullptr);
    // The shared pointer holds the clip's model for the checks. Neither it nor the cell is read
    // after the undo, which takes the subtitle off the timeline.
    const ZVTrackMaterialModelPtr clip = cell->materialModel();
    EXPECT_EQ(clip->materialType(), quint64(MaterialTypeSubtitle));
    EXPECT_DOUBLE_EQ(clip->mediaOriginTime(), 1.0);
    EXPECT_DOUBLE_EQ(clip->mediaTotalTime(), 5.0);
    const auto piece = textPiece(cell);
    ASSERT_TRUE(piece);
    const auto style = ZVSubtitleStyleManager::sharedManager().defaultStyleModel()->styleModel->style;
    // A default style may carry no text of its own; the new piece then shows the localized
    // placeholder. Both cases are accepted, so the test does not depend on what the style holds.
    EXPECT_EQ(piece->textContent(), style->textContent().isEmpty()
                                        ? localizedString(QStringLiteral("DefaultTextContent"))
                                        : style->textContent());
    EXPECT_EQ(piece->textColor(), style->textColor());
    EXPECT_EQ(clip->name(), piece->textContent());
    EXPECT_NE(piece->hCaption(), nullptr) << "the engine shows the piece";
    // An absolute count: the fixture starts without undo steps, and inserting adds exactly one.
    // The undo below then has to empty the timeline.
    EXPECT_EQ(undoCount(), 1);
    EXPECT_CONSISTENT();
    undo();
    EXPECT_TRUE(content->sortedSubtitleCells().isEmpty());
    EXPECT_CONSISTENT();
}

TEST_F(SubtitleEdits, CancelPutsTheCaptionBackAndOkIsOneUndoStep) {
    ZVTrackMaterialView* cell = content->insertSubtitle(0.0);
    ASSERT_NE(cell, nullptr);
    // The state before any panel session. The step count already includes the insertion, so later
    // counts are compared with it and not with zero. The piece itself is fetched anew for each
    // check, which stays right whether an edit changes it in place or puts another object in the
    // clip.
    const QString text = textPiece(cell)->textContent();
    const bool boldBefore = textPiece(cell)->bold();
    const qsizetype steps = undoCount();
    ZVAddSubtitleView panel;
    panel.resize(700, 560);
    panel.show();

    open(panel, 0);
    click(boldButton(panel));
    // The edit reaches the clip at once, before OK. Cancel therefore has real work to do: it must
    // restore the clip, not merely drop pending values.
    EXPECT_NE(textPiece(cell)->bold(), boldBefore);
    click(panel.cancelButton());
    EXPECT_EQ(textPiece(cell)->bold(), boldBefore);
    EXPECT_NE(textPiece(cell)->hCaption(), nullptr) << "the old caption is back in the engine";
    EXPECT_EQ(undoCount(), steps) << "Cancel leaves no undo step";
    EXPECT_FALSE(panel.isVisible());
    EXPECT_CONSISTENT();

    // Several changes, one OK: one step that undo and redo walk whole.
    panel.show();
    open(panel, 0);
    click(boldButton(panel));
    click(panel.styleView()->settingView()->typeView()->buttons()[1]);
    click(panel.doneButton());
    // Two buttons were clicked but one step is expected, since the undo step belongs to OK and not
    // to each change.
    EXPECT_EQ(undoCount(), steps + 1);
    EXPECT_NE(textPiece(cell)->bold(), boldBefore);
    EXPECT_TRUE(textPiece(cell)->italic());
    undo();
    EXPECT_EQ(textPiece(cell)->bold(), boldBefore);
    // Unlike bold, italic is not compared with a recorded value: this needs a default style that
    // is not italic.
    EXPECT_FALSE(textPiece(cell)->italic());
    EXPECT_EQ(textPiece(cell)->textContent(), text);
    EXPECT_NE(textPiece(cell)->hCaption(), nullptr);
    EXPECT_CONSISTENT();
    redo();
    EXPECT_NE(textPiece(cell)->bold(), boldBefore);
    EXPECT_TRUE(textPiece(cell)->italic());
    EXPECT_CONSISTENT();

    // OK with nothing changed adds no step.
    panel.show();
    open(panel, 0);
    click(panel.doneButton());
    // Undo followed by redo brought the count back to steps + 1, and an OK without changes has to
    // leave it there.
    EXPECT_EQ(undoCount(), steps + 1);
}

TEST_F(SubtitleEdits, ResetGivesTheDefaultStyleAndKeepsTheText) {
    ZVTrackMaterialView* cell = content->insertSubtitle(0.0);
    ASSERT_NE(cell, nullptr);
    // Set on the model before the panel opens, so that the clip's text differs from the default
    // text. Otherwise a Reset that also replaced the text could go unnoticed.
    textPiece(cell)->setTextContent(QStringLiteral("Hello"));
    ZVAddSubtitleView panel;
    panel.resize(700, 560);
    panel.show();
    open(panel, 0);
    // Calls the colour view's handler directly, as if a colour had been picked. The assertion
    // after it makes sure there is a changed colour for Reset to take back.
    panel.styleView()->settingView()->colorView()->didTextChangeColor(QColor(255, 0, 0));
    ASSERT_EQ(textPiece(cell)->textColor(), QColor(255, 0, 0));
    click(panel.resetButton());
    const auto style = ZVSubtitleStyleManager::sharedManager().defaultStyleModel()->styleModel->style;
    EXPECT_EQ(textPiece(cell)->textColor(), style->textColor());
    EXPECT_EQ(textPiece(cell)->textContent(), QStringLiteral("Hello"));
    // Reset must put the default style on the one piece there is; adding a styled piece beside the
    // old one would give 2.
    EXPECT_EQ(cell->materialModel()->subtitleArray().size(), 1u);
    EXPECT_CONSISTENT();
}

TEST_F(SubtitleEdits, ApplyToAllRestylesClipByClipAndCancelStopsBetweenClips) {
    std::vector<ZVTrackMaterialView*> cells;
    // New subtitles last 5 seconds, so starts 6 seconds apart leave gaps: 0 to 5, 6 to 11, 12 to
    // 17 and 18 to 23. No clip has to give way to another.
    for (double t : {0.0, 6.0, 12.0, 18.0}) {
        cells.push_back(content->insertSubtitle(t));
        ASSERT_NE(cells.back(), nullptr);
    }
    // Four different texts, one of them outside ASCII, show that restyling leaves each clip its
    // own words.
    const QStringList texts{"one", "two", "三", "four"};
    for (int i = 0; i < 4; ++i) {
        textPiece(cells[i])->setTextContent(texts[i]);
    }
    // A colour block after the text piece goes: the restyled clip holds the text piece only.
    cells[1]->materialModel()->setSubtitleArray(
        {cells[1]->materialModel()->subtitleArray().front(), std::make_shared<ZVSubtitleColorModel>()});
    // A copy, so that changing the style does not already change the first clip. It still carries
    // the text "one", which must not reach the other clips.
    auto style = std::static_pointer_cast<ZVSubtitleTextModel>(textPiece(cells[0])->copy());
    style->setTextColor(QColor(0, 255, 0));
    style->setBold(!style->bold());

    {
        // Cancelled at the first step: only the first clip changes, wholly.
        ApplySubtitleViewController sheet;
        sheet.setMaterialViewArray(content->sortedSubtitleCells());
        sheet.setTextModel(style);
        // The handler cancels from inside the first progress signal, when one clip is done and the
        // next has not begun. With the sheet as context object, the connection ends with the
        // sheet.
        QObject::connect(&sheet, &ApplySubtitleViewController::progressChanged, &sheet,
                         [&sheet] { sheet.cancelButtonClicked(); });
        sheet.applySubtitleToAll();
        // Runs the event loop until the sheet reports that it is finished, or fails at the
        // timeout. The results are read after that point.
        QTRY_VERIFY(sheet.isFinished());
        // The record holds an entry for the clip that was done before the cancel took effect and
        // none for the three left alone.
        EXPECT_EQ(sheet.record()->entries().size(), 1u);
        EXPECT_EQ(textPiece(cells[0])->textColor(), QColor(0, 255, 0));
        EXPECT_NE(textPiece(cells[1])->textColor(), QColor(0, 255, 0));
        // The second clip still has its text piece and its colour block, so the full run below
        // starts with a clip of two pieces.
        EXPECT_EQ(cells[1]->materialModel()->subtitleArray().size(), 2u);
        EXPECT_CONSISTENT();
    }

    // A fresh sheet goes over all four clips, including the first, which already has the style
    // from the cancelled run.
    ApplySubtitleViewController sheet;
    sheet.setMaterialViewArray(content->sortedSubtitleCells());
    sheet.setTextModel(style);
    std::vector<QString> shown;
    // Reads the label inside the signal, so the label must be up to date before the signal is
    // sent. Four clips make steps of a quarter: one of four gives 25%, the last 100%.
    QObject::connect(&sheet, &ApplySubtitleViewController::progressChanged, &sheet,
                     [&] { shown.push_back(sheet.percentLabel()->stringValue()); });
    sheet.applySubtitleToAll();
    QTRY_VERIFY(sheet.isFinished());
    EXPECT_EQ(shown, (std::vector<QString>{"25%", "50%", "75%", "100%"}));
    EXPECT_EQ(sheet.importProgress()->value(), sheet.importProgress()->maximum());
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // For the second clip this is the drop from two pieces to one. As an assertion it also
        // ends the test before a missing piece is dereferenced.
        ASSERT_EQ(cells[i]->materialModel()->subtitleArray().size(), 1u);
        EXPECT_EQ(textPiece(cells[i])->textContent(), texts[i]);
        EXPECT_EQ(textPiece(cells[i])->textColor(), QColor(0, 255, 0));
        EXPECT_NE(textPiece(cells[i])->hCaption(), nullptr);
    }
    EXPECT_CONSISTENT();

    // Nothing to do closes at once.
    ApplySubtitleViewController empty;
    // Neither clips nor a style were set. The sheet still has to report that it is finished, or
    // whoever waits for it would wait for good; its record exists but is empty.
    empty.applySubtitleToAll();
    QTRY_VERIFY(empty.isFinished());
    EXPECT_TRUE(empty.record()->isEmpty());
}

TEST_F(SubtitleEdits, ApplyToAllFromTheTimelineIsOneUndoStep) {
    ZVTrackMaterialView* a = content->insertSubtitle(0.0);
    ZVTrackMaterialView* b = content->insertSubtitle(6.0);
    ASSERT_TRUE(a && b);
    // Makes the second clip's text differ from the first's. The style below is copied from the
    // first clip, so a copied text would show up as a change here.
    textPiece(b)->setTextContent(QStringLiteral("second"));
    const QColor before = textPiece(b)->textColor();
    auto style = std::static_pointer_cast<ZVSubtitleTextModel>(textPiece(a)->copy());
    style->setTextColor(QColor(0, 0, 255));
    const qsizetype steps = undoCount();
    // Here the timeline runs the whole job and records it for undo, while the test above reads the
    // sheet's own record. The checks follow without a wait, so both clips must be done when the
    // call returns.
    ASSERT_TRUE(content->subtitleApplyAll(style));
    EXPECT_EQ(undoCount(), steps + 1);
    EXPECT_EQ(textPiece(a)->textColor(), QColor(0, 0, 255));
    EXPECT_EQ(textPiece(b)->textColor(), QColor(0, 0, 255));
    EXPECT_EQ(textPiece(b)->textContent(), QStringLiteral("second"));
    EXPECT_CONSISTENT();
    undo();
    EXPECT_EQ(textPiece(b)->textColor(), before);
    EXPECT_EQ(textPiece(b)->textContent(), QStringLiteral("second"));
    EXPECT_NE(textPiece(b)->hCaption(), nullptr);
    EXPECT_CONSISTENT();
    redo();
    EXPECT_EQ(textPiece(b)->textColor(), QColor(0, 0, 255));
    EXPECT_CONSISTENT();
}

// A plain test without the fixture, since a row model needs no timeline. Times are written as
// hours, minutes, seconds and hundredths, so 12.5 becomes 00:00:12.50, and the duration is end
// minus start: 12.5 - 10 = 2.5.
TEST(SubtitleEditRows, TimeTextAndStripes) {
    ZVSubtitleEditModel row;
    row.startTime = 10;
    row.endTime = 12.5;
    EXPECT_EQ(row.timeText(), "00:00:10.00-00:00:12.50");
    EXPECT_DOUBLE_EQ(row.duration(), 2.5);
    for (qint64 i : {0, 1, 2, 5}) {
        row.index = i;
        // Even rows get the darker stripe and odd rows the lighter one: index 5 leaves a remainder
        // of 1, hence 44.
        EXPECT_EQ(row.backgroundColor(), i % 2 ? QColor(44, 44, 44) : QColor(17, 17, 17));
    }
}

TEST_F(SubtitleEdits, TheListRetimesAndRenamesAndOkUndoesItAsOneStep) {
    // Needed for the retiming below: the panel announces changed times, and this handler has the
    // timeline place the clip again.
    routeEndEditing();
    ZVTrackMaterialView* a = content->insertSubtitle(0.0);
    ZVTrackMaterialView* b = content->insertSubtitle(6.0);
    ASSERT_TRUE(a && b);
    // A new clip is named after its text, which may come from the default style. Setting the
    // placeholder text here makes sure that the first row is the one shown as empty.
    a->materialModel()->setName(localizedString(QStringLiteral("DefaultTextContent")));
    const qsizetype steps = undoCount();
    ZVAddSubtitleView panel;
    panel.resize(700, 560);
    panel.show();
    open(panel, 1);
    ZVSubtitleEditView* list = panel.editView();
    ASSERT_TRUE(list->isVisible());
    ASSERT_EQ(list->items().size(), 2);
    EXPECT_EQ(list->items()[0]->inputTextField()->text(), "") << "the placeholder text shows as a placeholder";
    EXPECT_EQ(list->items()[1]->shownColor(), QColor(28, 46, 66)) << "the selected row";
    // Row 0 is not selected and keeps the stripe colour of an even index.
    EXPECT_EQ(list->items()[0]->shownColor(), QColor(17, 17, 17));

    // A zero length is refused; 10 s + 2.5 s moves the clip and its caption.
    std::pair<double, double> answer{3, 0};
    // Replaces the question for a start and a length. The lambda holds the answer by reference, so
    // assigning a new pair changes what the next click on a time button receives.
    list->setTimeAskerForTesting([&answer](double* s, double* d) {
        *s = answer.first;
        *d = answer.second;
        return true;
    });
    // The answer is start 3 with length 0. It is refused as a whole: the start stays 6 as well,
    // instead of being taken over without the length.
    click(list->items()[1]->selectdTimeButton());
    EXPECT_DOUBLE_EQ(b->materialModel()->mediaOriginTime(), 6.0);
    EXPECT_DOUBLE_EQ(b->materialModel()->mediaTotalTime(), 5.0);
    answer = {10, 2.5};
    click(list->items()[1]->selectdTimeButton());
    EXPECT_DOUBLE_EQ(b->materialModel()->mediaOriginTime(), 10.0);
    EXPECT_DOUBLE_EQ(b->materialModel()->mediaTotalTime(), 2.5);
    // The row's label has to follow the accepted times: start 10 plus length 2.5 ends at 12.50.
    EXPECT_EQ(list->items()[1]->titleLabel()->text(), "00:00:10.00-00:00:12.50");
    EXPECT_CONSISTENT();

    // Typing renames the clip and its piece; an emptied text falls back to the placeholder text.
    QLineEdit* field = list->items()[0]->inputTextField();
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClicks(field, "Hi");
    // No Return has been pressed yet, so the name and the piece follow each keystroke.
    EXPECT_EQ(a->materialModel()->name(), "Hi");
    EXPECT_EQ(textPiece(a)->textContent(), "Hi");
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(a->materialModel()->name(), localizedString(QStringLiteral("DefaultTextContent")));
    EXPECT_EQ(textPiece(a)->textContent(), localizedString(QStringLiteral("DefaultTextContent")));
    // The field must be empty again at this point. Had the placeholder been put in as real text,
    // these keys would add to it and the check after the redo would not find exactly "New text".
    QTest::keyClicks(field, "New text");
    QTest::keyClick(field, Qt::Key_Return);

    click(panel.doneButton());
    // The session renamed one clip and retimed the other.
    EXPECT_EQ(undoCount(), steps + 1) << "both clips' edits are one step";
    undo();
    EXPECT_DOUBLE_EQ(b->materialModel()->mediaOriginTime(), 6.0);
    EXPECT_DOUBLE_EQ(b->materialModel()->mediaTotalTime(), 5.0);
    // The second clip's text was never edited and both began with the same default text, so it
    // serves as the expected value, whether that text came from the style or from the placeholder.
    EXPECT_EQ(textPiece(a)->textContent(), textPiece(b)->textContent()) << "both new subtitles' text";
    EXPECT_EQ(a->materialModel()->name(), localizedString(QStringLiteral("DefaultTextContent")));
    EXPECT_CONSISTENT();
    redo();
    EXPECT_DOUBLE_EQ(b->materialModel()->mediaOriginTime(), 10.0);
    EXPECT_EQ(textPiece(a)->textContent(), "New text");
    EXPECT_CONSISTENT();

    // Cancel puts times back too.
    panel.show();
    // Opened after the redo, so the state that Cancel must return to is start 10 and length 2.5,
    // not the original 6 and 5.
    open(panel, 1);
    // The asker set on the edit view earlier is still in use and now answers start 20, length 1.
    answer = {20, 1};
    click(panel.editView()->items()[1]->selectdTimeButton());
    EXPECT_DOUBLE_EQ(b->materialModel()->mediaOriginTime(), 20.0);
    click(panel.cancelButton());
    EXPECT_DOUBLE_EQ(b->materialModel()->mediaOriginTime(), 10.0);
    EXPECT_DOUBLE_EQ(b->materialModel()->mediaTotalTime(), 2.5);
    EXPECT_CONSISTENT();
}

TEST_F(SubtitleEdits, OverlayEditsReachOnlyTheSelectedClipWhileThePanelIsShown) {
    ZVTrackMaterialView* a = content->insertSubtitle(0.0);
    ZVTrackMaterialView* b = content->insertSubtitle(6.0);
    ASSERT_TRUE(a && b);
    ZVAddSubtitleView panel;
    panel.resize(700, 560);
    panel.show();
    // Configures the shown panel several times without closing it in between. The selected clip
    // stays the first, and the checks below must hold all the same.
    for (int i = 0; i < 3; ++i) {
        open(panel, 0);
    }
    // Plays the overlay's part: announces a piece whose text has already been changed. A variant
    // keeps the exact type it was given, so the pointer is first cast to the base model type; a
    // reader asking for that type would get null from one stored as the derived type.
    const auto post = [](const std::shared_ptr<ZVSubtitleTextModel>& piece) {
        zv::NotificationCenter::defaultCenter().postNotification(
            zv::Notification::SubtitleChangeTextInVideoNotification, nullptr,
            {{zv::NotificationKey::subtitleModel,
              QVariant::fromValue(std::static_pointer_cast<ZVSubtitleBaseModel>(piece))}});
    };
    textPiece(a)->setTextContent("typed");
    post(textPiece(a));
    EXPECT_EQ(a->materialModel()->name(), "typed");
    EXPECT_EQ(panel.editView()->items()[0]->inputTextField()->text(), "typed");
    textPiece(b)->setTextContent("other");
    // Recorded before the notification. The second clip is in the panel's list as well, but its
    // row is not the selected one.
    const QString bName = b->materialModel()->name();
    post(textPiece(b));
    EXPECT_EQ(b->materialModel()->name(), bName) << "not the selected clip";
    click(panel.doneButton());
    // The piece itself still takes the text. What must stop once OK has closed the panel is the
    // renaming of the clip.
    textPiece(a)->setTextContent("later");
    post(textPiece(a));
    EXPECT_EQ(a->materialModel()->name(), "typed") << "the panel is closed";
}

} // namespace

// The clip editor's text page: OK makes the clip's change one undo step that undo and redo walk.
TEST_F(SubtitleEdits, TheTextPagesOkIsOneUndoStep) {
    ZVTrackMaterialView* cell = content->insertSubtitle(1.0);
    ASSERT_NE(cell, nullptr);
    const ZVTrackMaterialModelPtr clip = cell->materialModel();
    const qsizetype steps = undoCount();
    OrbitalTextView page;
    page.resize(700, 600);
    page.show();
    page.setMaterialModel(clip, cell);
    page.doneParameters();
    EXPECT_EQ(undoCount(), steps) << "OK without a change leaves no step";

    // The page is given the clip again for a second round, so the step counted after this OK
    // stands for the two clicks below.
    page.setMaterialModel(clip, cell);
    const bool wasBold = textPiece(cell)->bold();
    // The button asked for with 100 switches bold, and the effect button at index 2 sets motion 2.
    // Two different properties changed on two views still make one step.
    click(page.styleView()->typeButton(100));
    click(page.effectView()->buttons()[2]);
    page.doneParameters();
    EXPECT_EQ(undoCount(), steps + 1);
    EXPECT_EQ(textPiece(cell)->bold(), !wasBold);
    EXPECT_EQ(textPiece(cell)->motion(), 2);
    undo();
    EXPECT_EQ(textPiece(cell)->bold(), wasBold);
    EXPECT_EQ(textPiece(cell)->motion(), 0);
    EXPECT_NE(textPiece(cell)->hCaption(), nullptr) << "the engine shows the clip's caption again";
    EXPECT_CONSISTENT();
    redo();
    EXPECT_EQ(textPiece(cell)->bold(), !wasBold);
    EXPECT_EQ(textPiece(cell)->motion(), 2);
    EXPECT_CONSISTENT();
}

// A text clip edited over the preview with the clip editor's text page open: typing, a change made
// on the page and a move are one undo step each, and OK adds none. Each undo and redo puts the
// engine's caption on the picture and place of its state.
TEST_F(SubtitleEdits, TextClipGesturesAndThePagesChangeAreOneStepEachAndOkAddsNone) {
    auto piece = std::make_shared<ZVSubtitleTextModel>();
    piece->setTextContent(QStringLiteral("ab"));
    piece->setFontName(QStringLiteral("Helvetica"));
    piece->setFontSize(ZVCaptionFontScale::kept(30, 240)); // 30 points over the picture
    piece->setRtShow(makeSlideRect(0.3f, 0.4f, 0.6f, 0.5f));
    // Comes after text, font, size and box are set, because the picture is made from the piece as
    // it stands. The checks later expect the engine's caption to use this file path.
    piece->setFilePath(ZVSubtitleToPicture::convertSubtitleText(*piece, QSizeF(320, 240)));
    auto clip = std::make_shared<ZVTrackMaterialModel>();
    clip->setMaterialType(MaterialTypeText);
    clip->setMediaTotalTime(3);
    clip->setMediaRightTime(3);
    clip->setSubtitleArray({piece});
    ZVTrackMaterialView* cell = content->addMaterialViewWithSeekTime(clip, 1.0);
    ASSERT_NE(cell, nullptr);
    // Taken after the clip is placed, so the step for adding it is not counted among the gestures.
    const qsizetype steps = undoCount();

    QWidget window;
    window.resize(320, 240);
    // Owned by the window as its Qt parent. At 320 by 240 it is as large as the size the caption
    // picture was made for, and the piece's box is in fractions of it: a left edge of 0.3 lies 96
    // pixels in.
    auto* overlay = new ZVVideoSubtitleView(&window);
    overlay->setGeometry(0, 0, 320, 240);
    window.show();
    OrbitalTextView page;
    page.resize(700, 600);
    page.show();
    page.setMaterialModel(clip, cell);
    overlay->setMaterialModel(clip);
    // Looked up at each use instead of being kept, so that a text view the overlay has replaced in
    // the meantime is not used by mistake.
    auto box = [&] { return qobject_cast<ZVCropTextView*>(overlay->textViewArray().at(0).data()); };
    ASSERT_TRUE(box());
    const float left = textPiece(cell)->rtShow().left; // the box fitted to its text

    ZVRichTextView* view = box()->richTextView();
    // Near the right edge, so that typing goes on after the existing text: "ab" and "cd" must give
    // "abcd".
    QTest::mouseDClick(view, Qt::LeftButton, {}, QPoint(view->width() - 2, view->height() / 2));
    ASSERT_TRUE(view->editing());
    QTest::keyClicks(view, QStringLiteral("cd"));
    // A click in the window's corner, outside the box, ends the typing; this is the moment its
    // undo step is made.
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(undoCount(), steps + 1) << "typing";
    const float typedLeft = textPiece(cell)->rtShow().left; // the box grew about its centre
    click(page.styleView()->typeButton(100));
    ASSERT_TRUE(textPiece(cell)->bold());
    const float boldLeft = textPiece(cell)->rtShow().left;
    // The global origin is taken before the drag, because the box moves with the pointer and its
    // own coordinates move along.
    const QPoint from(box()->width() / 2, box()->height() / 2), origin = box()->mapToGlobal(QPoint());
    QTest::mousePress(box(), Qt::LeftButton, {}, from);
    EXPECT_EQ(undoCount(), steps + 2) << "the page's change is a step before the move begins";
    // Built by hand so that the event says the left button is held down. A move event names no
    // button of its own, hence NoButton beside the held one.
    QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(30, 0)), QPointF(origin + from + QPoint(30, 0)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box(), &move);
    // The box has moved by now, so the same screen point is converted to its new coordinates.
    // Using the local point of the move again would release 30 pixels further right, 60 from the
    // start.
    QTest::mouseRelease(box(), Qt::LeftButton, {}, box()->mapFromGlobal(origin + from + QPoint(30, 0)));
    EXPECT_EQ(undoCount(), steps + 3) << "the move";
    page.doneParameters();
    // The page's OK alone does not end the editing on the overlay; this notification does, and the
    // overlay then drops its text views.
    zv::NotificationCenter::defaultCenter().postNotification(zv::Notification::EditVideoDoneNotification);
    EXPECT_EQ(undoCount(), steps + 3) << "OK records nothing the steps did not";
    EXPECT_TRUE(overlay->textViewArray().empty());

    // Each state as the engine shows it: the piece's text, boldness and place, its caption's picture.
    struct State {
        QString text;
        bool bold;
        float left;
    };
    // Compares one expected state with both the clip's piece and what the engine holds, then
    // returns the caption's picture so that states can be compared by their pixels.
    auto check = [&](const State& s, const char* when) {
        SCOPED_TRACE(when);
        const auto p = textPiece(cell);
        if (!p) {
            // ASSERT macros need a function that returns nothing. This lambda returns an image, so
            // it records the failure and leaves by hand.
            ADD_FAILURE() << "no text piece";
            return QImage();
        }
        EXPECT_EQ(p->textContent(), s.text);
        EXPECT_EQ(p->bold(), s.bold);
        EXPECT_NEAR(p->rtShow().left, s.left, 1e-4);
        const auto caps = zvtest::describeVirtualVideo(VEMediaManager::shareVirualVideo().hVirualVideo())["captions"];
        int shown = 0;
        for (const auto& c : caps) {
            // Handles in the fixture's foreign set are skipped, so what remains has to be this
            // clip's caption.
            if (!foreign.count(c.value("handle", std::string()))) {
                ++shown;
                EXPECT_EQ(c["status"], 1);
                EXPECT_EQ(QString::fromStdString(c["path"].get<std::string>()), p->filePath());
                EXPECT_NEAR(c["rect"][0].get<double>(), s.left, 1e-4);
            }
        }
        // Exactly one: 2 would mean that an undo or redo left the former caption in the engine, 0
        // that it took the caption away without putting one back.
        EXPECT_EQ(shown, 1);
        EXPECT_CONSISTENT();
        return QImage(p->filePath());
    };
    const float movedLeft = textPiece(cell)->rtShow().left;
    // The drag of 30 pixels over a picture 320 wide shifts the left edge by 30 / 320 = 0.09375.
    EXPECT_NEAR(movedLeft, boldLeft + 30.0f / 320, 1e-4);
    const QImage last = check({"abcd", true, movedLeft}, "after OK");
    undo();
    EXPECT_EQ(check({"abcd", true, boldLeft}, "move undone"), last) << "a move keeps the picture";
    undo();
    const QImage typed = check({"abcd", false, typedLeft}, "page's change undone");
    // Without bold the picture must differ, which shows that undo brought back the earlier picture
    // and not just the flag.
    EXPECT_NE(typed, last);
    undo();
    const QImage original = check({"ab", false, left}, "typing undone");
    // The box and the picture are fitted to the text, so "ab" gives a narrower picture than
    // "abcd".
    EXPECT_LT(original.width(), typed.width());
    EXPECT_EQ(undoCount(), steps);
    redo();
    check({"abcd", false, typedLeft}, "typing redone");
    // Two steps at once, the bold change and then the move, which leads back to the state after
    // OK.
    redo();
    redo();
    EXPECT_EQ(check({"abcd", true, movedLeft}, "all redone"), last);
}

namespace {

// Every placement and caption animation a project file holds, clip by clip in file order.
std::string placementsIn(const std::string& file) {
    const std::optional<ZVProjectModel> m = ZVProjectModel::fromJsonText(QByteArray::fromStdString(file));
    if (!m) {
        return "unreadable";
    }
    std::string out;
    // Nine significant digits are enough to tell any two 32-bit floats apart, so even the smallest
    // drift shows in the text. 0.9536 kept as a float reads 0.953599989.
    const auto rect = [](const ZVDocRect& r) {
        return QStringLiteral(" %1 %2 %3 %4").arg(r.Left, 0, 'g', 9).arg(r.Top, 0, 'g', 9).arg(r.Right, 0, 'g', 9)
            .arg(r.Bottom, 0, 'g', 9).toStdString();
    };
    for (const ZVDocTimeLineModel& row : m->TimeLine) {
        for (const ZVDocMaterialModel& clip : row.MaterialList) {
            out += "kind " + std::to_string(clip.MaterialType) + rect(clip.rcMediaPos);
            // A clip without text parameters counts as one with an empty list. The vector is
            // returned by value, and the loop keeps it alive while it runs.
            for (const ZVDocTextModel& t : clip.TextParam.value_or(std::vector<ZVDocTextModel>{})) {
                out += " | text" + rect(t.rcTextPos) + " animation " + std::to_string(t.Animation) + " for " +
                       std::to_string(t.MotionTime);
            }
            out += '\n';
        }
    }
    return out;
}

} // namespace

// Saved, reopened and saved again, a project holds what it held: placements, caption boxes and a
// text's animation do not move by rounding at each opening, and a chosen animation keeps its second.
TEST_F(SubtitleEdits, AReopenedProjectKeepsItsPlacementsAndAnimations) {
    zvtest::TempDir dir;
    ASSERT_TRUE(tltest::makeToneVideo(dir.file("tone.mp4"), 3));
    ASSERT_TRUE(zvtest::makeColorImage(dir.file("blue.png"), "blue", 64, 48));
    // Moves the play position to the start first, then adds the clip at that same time.
    const auto place = [&](const ZVTrackMaterialModelPtr& m, double start) {
        content->setSeekTime(start);
        return content->addMaterialViewWithSeekTime(m, start);
    };
    auto main = tltest::probedClip(QString::fromStdString(dir.file("tone.mp4")), MaterialTypeVideo, 0, 3);
    auto pip = tltest::probedClip(QString::fromStdString(dir.file("blue.png")), MaterialTypePIPPhoto, 0, 2);
    ASSERT_TRUE(place(main, 0) && place(pip, 0.5));
    // Where drags leave pictures: a third of a pixel down, and a box of its own shape.
    main->media()->setShowRect(makeSlideRect(0, 0.00027f, 1, 1));
    // Takes 0.5 of the width but 0.45 of the height. A 64 by 48 image in a 4:3 picture would fill
    // equal shares of both, so fitting it to its own shape again on opening would change this box.
    pip->media()->setShowRect(makeSlideRect(0.25f, 0.25f, 0.75f, 0.7f));
    ZVTrackMaterialView* subtitle = content->insertSubtitle(0.5);
    ASSERT_TRUE(textPiece(subtitle));
    textPiece(subtitle)->setRtShow(makeSlideRect(0.3f, 0.8836f, 0.7f, 0.9536f));
    auto text = tltest::clip(MaterialTypeText, 2,
                             QStringLiteral(ZV_TEST_MATERIALS_BUNDLE "/text/title_card/config.json"));
    ASSERT_TRUE(place(text, 0.5));
    // The pieces are checked after the clip has been placed, since the next lines take the first
    // one and change it.
    ASSERT_FALSE(text->subtitleArray().empty()) << "the template gave no pieces";
    const ZVSubtitleBaseModelPtr titled = text->subtitleArray().front();
    titled->setRtShow(makeSlideRect(0.2f, 0.79f, 0.8f, 0.89f));
    titled->setMotion(2); // as the animation grid leaves the piece: no length of its own

    const QString path = QString::fromStdString(dir.file("placed.zvp"));
    // Writes the project from what the timeline shows now, not from what a manager read earlier. A
    // save after reopening thus covers the whole way from file to timeline and back.
    const auto save = [&](ZVProjectManager& project) {
        std::vector<ZVTrackCategoryModel> rows(content->dataSourceArray().cbegin(), content->dataSourceArray().cend());
        ZVMaterialArrayDic clips;
        for (auto it = content->materialViewDic()->cbegin(); it != content->materialViewDic()->cend(); ++it) {
            std::vector<ZVTrackMaterialModelPtr> models;
            for (const ZVTrackMaterialView* cell : *it) {
                models.push_back(cell->materialModel());
            }
            clips.insert(it.key(), std::move(models));
        }
        // The project manager is a parameter because the first save uses the writer and each later
        // one the reader that has just opened the file.
        const std::string file =
            project.projectModelWithArray(rows, clips, QString::fromStdString(dir.path())).toJsonText();
        // The file object closes when the lambda ends, which flushes the data before the next
        // opening reads the path.
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(file.data(), qint64(file.size()));
        return file;
    };
    ZVProjectManager writer;
    writer.setAspectRationType(AspectRationType4_3);
    // The reference for all later saves. The two searches below make sure that it holds the
    // subtitle's bottom edge and the chosen animation, since later saves are compared with nothing
    // but this text.
    const std::string saved = placementsIn(save(writer));
    EXPECT_NE(saved.find("0.953599989"), std::string::npos) << saved;
    EXPECT_NE(saved.find("animation 2 for 1"), std::string::npos) << "the chosen animation lasts a second\n"
                                                                  << saved;
    // Each round opens the file that the round before wrote, so an error that grows with each
    // opening has two chances to show.
    for (int opening = 1; opening <= 2; ++opening) {
        ZVProjectManager reader;
        ASSERT_TRUE(reader.openFile(path, AspectRationTypeFromFile)) << reader.lastOpenError().toStdString();
        reader.initProjectData({});
        // Undo records belong to the timeline about to be replaced, so they are removed before its
        // clips go.
        ZVTrackUndoManager::sharedManager().removeAllRecords();
        // The timeline is first emptied to the default rows and then filled from the file, so the
        // clips saved next come from the reader and not from the former timeline.
        content->refreshUIWithCategoryArray(tltest::defaultRows(), {});
        const auto& rows = reader.categoryArray();
        content->refreshUIWithCategoryArray(QList<ZVTrackCategoryModel>(rows.begin(), rows.end()),
                                            reader.materialArrayDic());
        EXPECT_EQ(placementsIn(save(reader)), saved) << "after opening " << opening << " times";
    }
    // The reopened text clip's piece is the saved one: its page shows the animation chosen.
    bool found = false;
    // Going through the container as const keeps the Qt loop from detaching it, which would copy
    // the shared data.
    for (const auto& cells : std::as_const(*content->materialViewDic())) {
        for (ZVTrackMaterialView* cell : cells) {
            if (cell->materialModel()->materialType() == MaterialTypeText) {
                ASSERT_FALSE(cell->materialModel()->subtitleArray().empty());
                EXPECT_EQ(cell->materialModel()->subtitleArray().front()->motion(), 2);
                // Without this flag the test would pass if no text clip came back, as the check
                // inside the loop would never run.
                found = true;
            }
        }
    }
    EXPECT_TRUE(found) << "the text clip did not come back";
}

// OK in a text clip's page names the clip after the text, on its cell and in its record; an empty
// text leaves the name.
TEST_F(SubtitleEdits, OkInATextClipsPageNamesTheClipAfterItsText) {
    auto piece = std::make_shared<ZVSubtitleTextModel>();
    piece->setTextContent(QStringLiteral("ab"));
    piece->setFontName(QStringLiteral("Helvetica"));
    piece->setFontSize(30);
    piece->setRtShow(makeSlideRect(0.3f, 0.4f, 0.6f, 0.5f));
    auto clip = std::make_shared<ZVTrackMaterialModel>();
    clip->setMaterialType(MaterialTypeText);
    clip->setName(QStringLiteral("Template"));
    clip->setMediaTotalTime(3);
    clip->setMediaRightTime(3);
    clip->setSubtitleArray({piece});
    ZVTrackMaterialView* cell = content->addMaterialViewWithSeekTime(clip, 1.0);
    ASSERT_NE(cell, nullptr);
    content->setCurrentDragView(cell);
    ZVEditMainView editor;
    editor.resize(570, 700);
    editor.show();
    // Plays one whole editing session: select the text mode, configure the editor, change the
    // text, press OK. The assertion inside leaves the lambda but not the test.
    auto okWith = [&](const QString& text) {
        ZVEditViewManager::sharedManager().setEditViewShowType(EditViewShowTypeText);
        editor.configure(EditViewShowTypeText, {{zv::NotificationKey::materialModel, QVariant::fromValue(clip)},
                                                {zv::NotificationKey::materialView, QVariant::fromValue(cell)}});
        ASSERT_TRUE(editor.isTextMode());
        // Changed after configure, so the new text counts as an edit of this session. It works
        // through the piece made above, which the clip shares and does not copy.
        piece->setTextContent(text);
        QTest::mouseClick(editor.doneButton(), Qt::LeftButton, {}, editor.doneButton()->rect().center());
    };
    okWith(QStringLiteral("Hello there"));
    EXPECT_EQ(clip->strDisplayText(), QStringLiteral("Hello there"));
    EXPECT_EQ(cell->describeLabel()->stringValue(), QStringLiteral("Hello there"));
    // The language's name of a template does not come back over the user's text.
    zv::NotificationCenter::defaultCenter().postNotification(zv::Notification::ChangeLanguageNotification);
    EXPECT_EQ(cell->describeLabel()->stringValue(), QStringLiteral("Hello there"));
    // An empty text would leave the cell without a readable label, so the name from the session
    // before has to stay, both in the clip's record and on its cell.
    okWith(QString());
    EXPECT_EQ(clip->strDisplayText(), QStringLiteral("Hello there"));
    EXPECT_EQ(cell->describeLabel()->stringValue(), QStringLiteral("Hello there"));
}
