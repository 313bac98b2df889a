// The text-to-speech window through its real event handling: the text limit, samples, the
// language pop-up and the request it hands over.
#include "speech/ZVTTSMainWindowController.h"
#include "speech/ZVTTSSamplePicker.h"

#include "data/ZVLanguageManager.h"
#include "kit/ZVEditSliderView.h"
#include "kit/ZVGraphicButton.h"
#include "kit/ZVLabel.h"
#include "speech/ZVASRProgressWindowController.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "support/test_paths.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QTest>
#include <QTextCursor>

#include <gtest/gtest.h>

namespace {

// The order matters, because the tests select by index: 0 is Chinese and 1 is English.
const QStringList kLanguages{QStringLiteral("zh"), QStringLiteral("en"), QStringLiteral("fr")};

// Holds what the window passed to its handler last. The music stays empty when none was handed
// over, and a start of -1 shows that no call has set it.
struct Handover {
    int calls = 0;
    ZVTTSSpeakModel speak;
    std::optional<ZVTTSMusicModel> music;
    double start = -1;
};

// The handler keeps the bare pointer, so the Handover has to outlive the window. The tests declare
// it first, which makes it the last of the two to be destroyed.
std::unique_ptr<ZVTTSMainWindowController> makeWindow(Handover* h) {
    auto w = std::make_unique<ZVTTSMainWindowController>(kLanguages);
    w->setTransformHandler([h](const ZVTTSSpeakModel& s, const std::optional<ZVTTSMusicModel>& m, double t) {
        ++h->calls;
        h->speak = s;
        h->music = m;
        h->start = t;
    });
    w->show();
    return w;
}

void click(QWidget* w) {
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

TEST(TTSWindow, TextLimitCountsTheReplacedSelection) {
    // The arguments are the present length, the selected length and the inserted length, and the
    // result may be at most 3000. The first case gives 3000 - 5 + 1 = 2996 and fits; the last
    // gives 2990 - 5 + 16 = 3001 and is refused.
    EXPECT_TRUE(ZVTTSTextView::canReplace(3000, 5, 1));
    EXPECT_FALSE(ZVTTSTextView::canReplace(3000, 0, 1));
    EXPECT_TRUE(ZVTTSTextView::canReplace(3000, 0, 0)); // deleting
    EXPECT_FALSE(ZVTTSTextView::canReplace(2990, 5, 16));

    Handover h;
    auto w = makeWindow(&h);
    // Text set from code is cut to the first 3000 characters, whereas a key or a paste that would
    // pass the limit is refused as a whole.
    w->setSpeakString(QString(3500, QLatin1Char('a')));
    EXPECT_EQ(w->text().size(), 3000);
    EXPECT_EQ(w->wordCountLabel()->stringValue(), QStringLiteral("3000/3000"));

    ZVTTSTextView* view = w->contentTextView();
    view->setFocus();
    // The cursor goes to the end so that nothing is selected and the key would add a character.
    view->moveCursor(QTextCursor::End);
    QTest::keyClick(view, Qt::Key_B); // full: refused
    EXPECT_EQ(w->text().size(), 3000);

    QTextCursor c = view->textCursor();
    // The first call sets the anchor and the second moves only the cursor, which selects the five
    // characters 10 to 14. Replacing them with one leaves 3000 - 5 + 1 = 2996.
    c.setPosition(10);
    c.setPosition(15, QTextCursor::KeepAnchor);
    view->setTextCursor(c);
    QTest::keyClick(view, Qt::Key_B); // typing over a selected word
    EXPECT_EQ(w->text().size(), 2996);
    EXPECT_EQ(w->text().mid(10, 1), QStringLiteral("b"));
    EXPECT_EQ(w->wordCountLabel()->stringValue(), QStringLiteral("2996/3000"));

    // 2996 + 10 = 3006 is over the limit. There is room for four characters, but none of them is
    // put in.
    QApplication::clipboard()->setText(QString(10, QLatin1Char('c')));
    view->moveCursor(QTextCursor::End);
    QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier); // a paste that would pass the limit: refused whole
    EXPECT_EQ(w->text().size(), 2996);
    // Deleting must go on working this near the limit, so the check can't simply turn away every
    // key.
    QTest::keyClick(view, Qt::Key_Backspace);
    EXPECT_EQ(w->text().size(), 2995);
}

TEST(TTSWindow, SamplesAreAppendedWhole) {
    struct Case {
        QString current, sample, expected;
    };
    const QString full(3000, QLatin1Char('x'));
    // One trailing line break is dropped from the sample, a line break joins it to a text that
    // isn't empty, and the result is cut at 3000. With 2996 characters the line break and "abc"
    // fill the last four places. With 2999 only the line break would fit, so nothing is added. Of
    // two trailing breaks, one stays.
    for (const Case& c : {Case{"", "Hello.\n", "Hello."}, Case{"", "Hello.", "Hello."}, Case{"Hi", "Yo\n", "Hi\nYo"},
                          Case{"Hi", "", "Hi"}, Case{full, "more", full},
                          Case{QString(2996, 'x'), "abcdef", QString(2996, 'x') + "\nabc"},
                          Case{QString(2999, 'x'), "abc", QString(2999, 'x')}, Case{"", "\n", ""},
                          Case{"", "Two\nlines\n\n", "Two\nlines\n"}}) {
        EXPECT_EQ(ZVTTSMainWindowController::appendSample(c.current, c.sample), c.expected)
            << c.current.size() << " + " << c.sample.toStdString();
    }
    // The shipped samples: categories with English and Chinese texts.
    const auto categories = ZVTTSSampleViewController::loadSamples(ZVTTSSampleViewController::samplesPath());
    // Guards the loop below, which checks nothing when no file was loaded.
    ASSERT_GE(categories.size(), 2u);
    bool english = false, chinese = false;
    for (const auto& c : categories) {
        EXPECT_FALSE(c.sampleTextType.isEmpty());
        for (const auto& s : c.sampleTextArray) {
            // Gathered over all samples with |=, so it is enough that one text somewhere contains
            // the word; the same goes for the Chinese character.
            english |= s->contentString.contains(QLatin1String("the"));
            chinese |= s->contentString.contains(QStringLiteral("的"));
        }
    }
    EXPECT_TRUE(english);
    EXPECT_TRUE(chinese);
}

TEST(TTSWindow, LanguagePopUpFollowsTheInterfaceAndListsItsVoices) {
    // "zh-Hans" is matched to the plain "zh" entry by its language part. A language that isn't
    // listed falls back to the first entry, and an empty list gives -1 because there is nothing to
    // select.
    EXPECT_EQ(ZVTTSMainWindowController::initialLanguageIndex(kLanguages, QStringLiteral("en")), 1);
    EXPECT_EQ(ZVTTSMainWindowController::initialLanguageIndex(kLanguages, QStringLiteral("zh-Hans")), 0);
    EXPECT_EQ(ZVTTSMainWindowController::initialLanguageIndex(kLanguages, QStringLiteral("de")), 0);
    EXPECT_EQ(ZVTTSMainWindowController::initialLanguageIndex({}, QStringLiteral("en")), -1);

    Handover h;
    auto w = makeWindow(&h);
    w->setSelectedVoiceLanguageIndex(1);
    // Choosing a language also chooses one of its voices, so the model has to be there before its
    // name is read.
    ASSERT_TRUE(w->roleModel());
    EXPECT_EQ(w->voiceRoleButton()->titleString(), w->roleModel()->nameString);
    // Copied out before the next selection, which replaces the voice the window holds.
    const QString english = w->roleModel()->language;
    w->setSelectedVoiceLanguageIndex(0);
    ASSERT_TRUE(w->roleModel());
    EXPECT_NE(w->roleModel()->language, english);
    EXPECT_TRUE(w->roleModel()->language.contains(QLatin1String("cmn")));
}

TEST(TTSWindow, ConfirmHandsOverTheSlidersValues) {
    Handover h;
    auto w = makeWindow(&h);
    w->setSelectedVoiceLanguageIndex(1);
    // Stored now and handed over unchanged as the third argument when the text is confirmed.
    w->setSpeakStartTime(12.5);
    // Empty text: both buttons look unavailable and do nothing.
    EXPECT_EQ(w->transformButton()->buttonState(), unsigned(ButtonStateSelected));
    EXPECT_EQ(w->auditionButton()->buttonState(), unsigned(ButtonStateSelected));
    // The button still receives the click while it looks unavailable; the request must be held
    // back by what the click runs, and the count shows that it was.
    click(w->transformButton());
    EXPECT_EQ(h.calls, 0);

    // Typed key by key, so the count, the buttons and the placeholder have to react to editing and
    // not only to text set from code.
    QTest::keyClicks(w->contentTextView(), QStringLiteral("Hi"));
    EXPECT_EQ(w->wordCountLabel()->stringValue(), QStringLiteral("2/3000"));
    EXPECT_EQ(w->transformButton()->buttonState(), unsigned(ButtonStateNormal));
    EXPECT_FALSE(w->placeholderLabel()->isVisible());
    // The slider runs in tenths: position 3 reaches the handler as a volume of 0.3.
    w->musicVolumeSlider()->setCurrentValue(3);
    ZVTTSMusicModel music;
    music.name = QStringLiteral("Calm");
    music.localUrl = QStringLiteral("/music/calm.mp3");
    // The window gets its own copy of the model. No volume is set on it here, so the 0.3 checked
    // below has to come from the slider.
    w->selectMusic(std::make_shared<ZVTTSMusicModel>(music));
    EXPECT_EQ(w->musicButton()->titleString(), QStringLiteral("Calm"));
    click(w->transformButton());
    // An ASSERT, because without exactly one call the values below would be those the Handover
    // started with.
    ASSERT_EQ(h.calls, 1);
    EXPECT_EQ(h.speak.speakText, QStringLiteral("Hi"));
    EXPECT_EQ(h.speak.language, w->roleModel()->language);
    // These two sliders weren't moved, so this is what they hand over from the start: full volume,
    // and the middle position for the rate.
    EXPECT_DOUBLE_EQ(h.speak.volume, 1.0);
    EXPECT_DOUBLE_EQ(h.speak.rate, 0.5);
    // Has to come before the next check, which reads through the optional.
    ASSERT_TRUE(h.music);
    EXPECT_DOUBLE_EQ(h.music->volume, 0.3);
    EXPECT_DOUBLE_EQ(h.start, 12.5);
    // Confirming also closes the window.
    EXPECT_FALSE(w->isVisible());
}

TEST(TTSWindow, ClearEmptiesTheTextAndAuditionTogglesItsTitle) {
    Handover h;
    auto w = makeWindow(&h);
    w->setSelectedVoiceLanguageIndex(1);
    // The text must be there before the audition button is pressed, since with an empty text that
    // button does nothing.
    w->setSpeakString(QStringLiteral("Good morning to everyone here"));
    EXPECT_TRUE(w->clearButton()->isVisible());
    click(w->auditionButton());
    // Compared by key and not by the words on show, so the check holds in either interface
    // language.
    EXPECT_EQ(w->auditionButton()->titleKey(), QStringLiteral("TTSMainWindow_audition_stop"));
    // The text is locked while it is spoken, because the word ranges are positions in it and an
    // edit would shift them.
    EXPECT_TRUE(w->contentTextView()->isReadOnly());
    click(w->clearButton()); // not while the audition runs
    EXPECT_FALSE(w->text().isEmpty());
    click(w->auditionButton()); // the second press stops it
    // The title is back and the text unlocked as soon as the click returns, without waiting for
    // the event loop.
    EXPECT_EQ(w->auditionButton()->titleKey(), QStringLiteral("TTSMainWindow_audition_start"));
    EXPECT_FALSE(w->contentTextView()->isReadOnly());
    click(w->clearButton());
    EXPECT_TRUE(w->text().isEmpty());
    EXPECT_EQ(w->wordCountLabel()->stringValue(), QStringLiteral("0/3000"));
    // Emptying the text takes the button back to the unavailable look it has in a new window.
    EXPECT_EQ(w->auditionButton()->buttonState(), unsigned(ButtonStateSelected));
}

// The word being spoken is coloured over the text, not in it: typing before an audition can
// still be undone after it.
TEST(TTSWindow, SpokenWordIsShownWithoutTouchingTheUndoHistory) {
    Handover h;
    auto w = makeWindow(&h);
    w->setSelectedVoiceLanguageIndex(1);
    auto* view = w->contentTextView();
    view->setFocus();
    // Typed and not set from code, so that there is an undo history to preserve.
    QTest::keyClicks(view, QStringLiteral("one two"));
    ASSERT_EQ(w->text(), QStringLiteral("one two"));
    click(w->auditionButton());
    // In "one two" the second word starts at 4 and is 3 long.
    const QVariantMap range{{QStringLiteral("location"), 4}, {QStringLiteral("length"), 3}};
    // The notification is posted by hand, so the check doesn't depend on when the voice reaches a
    // word. It names the audition button as its object, the view the window speaks for.
    zv::NotificationCenter::defaultCenter().postNotification(
        zv::Notification::TTSSpeakRangeNotification, w->auditionButton(), {{zv::NotificationKey::speakRange, range}});
    // Extra selections are painted over the document without changing it, so they add nothing to
    // the undo history. Setting a character format on the text itself would become an undo step.
    const auto marks = view->extraSelections();
    ASSERT_EQ(marks.size(), 1);
    EXPECT_EQ(marks[0].cursor.selectedText(), QStringLiteral("two"));
    // The marked word has to differ from the ordinary text colour, or the mark couldn't be seen.
    EXPECT_NE(marks[0].format.foreground().color(), view->palette().text().color());
    click(w->auditionButton());
    // Stopping takes the mark away; otherwise the last word would stay coloured.
    EXPECT_TRUE(view->extraSelections().isEmpty());
    EXPECT_EQ(w->text(), QStringLiteral("one two"));
    ASSERT_TRUE(view->document()->isUndoAvailable());
    // Qt merges neighbouring keystrokes into one undo step, so the check asks only that the text
    // changed, not for a particular remainder.
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_NE(w->text(), QStringLiteral("one two"));
}

// Both windows in both interface languages, saved for people to look at; a language switch
// re-titles what is open.
TEST(TTSWindow, ShowsItsTextsInEnglishAndChinese) {
    auto& lm = ZVLanguageManager::sharedManager();
    for (unsigned language : {unsigned(ZVLanguageTypeEnglish), unsigned(ZVLanguageTypeChinese)}) {
        // Switched before the window is made, so this part checks the texts a window starts with;
        // the switch with a window open comes at the end.
        lm.switchLanguageAndNotify(language);
        const QString suffix = language == ZVLanguageTypeEnglish ? QStringLiteral("en") : QStringLiteral("zh");
        Handover h;
        auto w = makeWindow(&h);
        w->setSelectedVoiceLanguageIndex(1);
        w->setSpeakString(language == ZVLanguageTypeEnglish ? QStringLiteral("Hello world from the editor.")
                                                            : QStringLiteral("你好，这是一段示例文字。"));
        EXPECT_EQ(w->sampleTextButton()->titleString(),
                  language == ZVLanguageTypeEnglish ? QStringLiteral("Sample text") : QStringLiteral("示例文本"));
        EXPECT_EQ(w->roleSpeedSlider()->nameString(),
                  language == ZVLanguageTypeEnglish ? QStringLiteral("Rate") : QStringLiteral("语速"));
        // Lets the window be laid out and painted before its picture is taken.
        QTest::qWait(50);
        EXPECT_TRUE(w->grab().save(zvtest::screenshotPath(QStringLiteral("tts-window-%1.png").arg(suffix))));

        ZVASRProgressWindowController sheet;
        // Type 2 gives the sheet its text-to-speech title, which is checked below in the language
        // set above.
        sheet.setProgressType(2);
        sheet.setProgress(0.42);
        sheet.show();
        EXPECT_EQ(sheet.titleLabel()->stringValue(),
                  language == ZVLanguageTypeEnglish ? QStringLiteral("Text to speech") : QStringLiteral("文字转语音"));
        QTest::qWait(50);
        EXPECT_TRUE(sheet.grab().save(zvtest::screenshotPath(QStringLiteral("tts-sheet-%1.png").arg(suffix))));
    }
    // Switching with the window open re-reads its texts.
    Handover h;
    auto w = makeWindow(&h);
    // The loop ended in Chinese, so this window opened with Chinese texts and both titles have to
    // change. It also leaves English set in the shared manager.
    lm.switchLanguageAndNotify(ZVLanguageTypeEnglish);
    EXPECT_EQ(w->roleSpeedSlider()->nameString(), QStringLiteral("Rate"));
    EXPECT_EQ(w->sampleTextButton()->titleString(), QStringLiteral("Sample text"));
}

} // namespace
