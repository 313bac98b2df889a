// The text-to-speech window's pickers through their real event handling: the page and category
// bars, the voice picker, the background-music picker with the music server and the local list,
// and the music heard during an audition (read back from what goes to the sound output).
#include "speech/ZVTTSMainWindowController.h"
#include "speech/ZVTTSMusicLocalView.h"
#include "speech/ZVTTSMusicPicker.h"
#include "speech/ZVTTSMusicPlayer.h"
#include "speech/ZVTTSPickerBars.h"
#include "speech/ZVTTSVoiceRolePicker.h"
#include "support/hang_bound.h"

#include "data/ZVLanguageManager.h"
#include "fixtures/media_fixtures.h"
#include "kit/ZVAbnormalWindowController.h"
#include "kit/ZVButton.h"
#include "kit/ZVEditSliderView.h"
#include "kit/ZVGraphicButton.h"
#include "kit/ZVLabel.h"
#include "kit/ZVTextMeasure.h"
#include "library/MaterialServerLauncher.h"
#include "library/NetManager.h"
#include "platform/Dispatch.h"
#include "platform/MainTurnWatchdog.h"
#include "platform/UserDefaults.h"
#include "speech/ZVTTSManager.h"
#include "speech/modal_wait.h"
#include "support/hang_bound.h"
#include "support/test_paths.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <unistd.h>

namespace {

// Sends a real press and release to the middle of the widget. The assertion is fatal only to this
// helper: on a null widget it records a failure and returns, and the calling test carries on with
// its next line.
void click(QWidget* w) {
    ASSERT_TRUE(w);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

QStringList titles(const std::vector<ZVGraphicButton*>& buttons) {
    QStringList out;
    for (ZVGraphicButton* b : buttons) {
        out << b->titleString();
    }
    return out;
}

using speechtest::whenModal;

// The local list is read off the main thread: a panel's entries are there once it has been read.
// Stops the watchdog and checks the turns it recorded: none spent 50 ms of the main thread's
// processor time (waiting for a core on a busy machine is not held against it).
void expectNoTurnOver50msOnTheProcessor() {
    namespace W = zv::MainTurnWatchdog;
    // The recorded turns are copied out before the watchdog is stopped. Because the stopping
    // happens here, callers that hold a scope guard for it dismiss the guard just before calling.
    const std::vector<W::LongTurn> turns = W::longTurns();
    W::install(0);
    for (const W::LongTurn& turn : turns) {
        EXPECT_LT(turn.cpuMs, 50) << "a main-thread turn of " << turn.ms << " ms (" << turn.cpuMs
                                  << " ms on the processor): " << turn.what.toStdString();
    }
}

// Runs the main loop while polling isLoading, for up to 60 seconds. As in click, a failed
// assertion leaves only this helper, so the test itself continues after a timeout.
void waitUntilRead(ZVTTSMusicLocalView* view) {
    ASSERT_TRUE(view);
    ASSERT_TRUE(zv::Dispatch::runMainLoopUntil([&] { return !view->isLoading(); }, 60000)) << "the list never read";
}

// What reaches the sound output, for the length of one test.
struct OutputTap {
    // Guards samples, which the player's callback fills while the test reads and empties it. The
    // samples are interleaved, so size() counts the values of all channels: 20000 of them are
    // 10000 stereo frames.
    std::mutex lock;
    std::vector<int16_t> samples;
    OutputTap() {
        ZVTTSMusicPlayer::setOutputTap([this](const int16_t* s, size_t frames) {
            std::lock_guard g(lock);
            samples.insert(samples.end(), s, s + frames * ZVTTSMusicPlayer::kChannels);
        });
    }
    // The callback installed by the constructor holds a pointer to this object, so it must be
    // taken out before the object goes.
    ~OutputTap() { ZVTTSMusicPlayer::setOutputTap({}); }
    size_t size() {
        std::lock_guard g(lock);
        return samples.size();
    }
    std::vector<int16_t> take() {
        std::lock_guard g(lock);
        // Hands over what has been heard and leaves the buffer empty in one step under the lock,
        // so a later size() or take() covers only sound that arrived after this call.
        return std::exchange(samples, {});
    }
};

// Root mean square over the values of both channels together. An empty buffer gives 0 instead of a
// division by zero.
double rms(const std::vector<int16_t>& s) {
    double sum = 0;
    for (int16_t v : s) {
        sum += double(v) * v;
    }
    return s.empty() ? 0 : std::sqrt(sum / double(s.size()));
}

// Rising zero crossings of the left channel per second: the tone's frequency.
double frequency(const std::vector<int16_t>& s) {
    int crossings = 0;
    // Steps by two to stay on the left channel of interleaved stereo, comparing each sample with
    // the one before it. A cycle is counted once, where it goes from below zero to zero or above,
    // so one second of a 440 Hz tone gives about 440.
    for (size_t i = 2; i < s.size(); i += 2) {
        crossings += s[i - 2] < 0 && s[i] >= 0;
    }
    return s.size() < 4 ? 0 : crossings / (double(s.size() / 2) / ZVTTSMusicPlayer::kRate);
}

// Decodes at the player's own rate and channel count, so that levels can be compared directly with
// what the output tap collects. The decoder's result is not looked at; the caller notices a
// failure by the empty, and so silent, buffer.
std::vector<int16_t> decoded(const QString& path) {
    std::vector<int16_t> out;
    ZVSpeechAudio::decode(path, ZVTTSMusicPlayer::kRate, ZVTTSMusicPlayer::kChannels,
                          [&](const int16_t* s, size_t frames) {
                              out.insert(out.end(), s, s + frames * ZVTTSMusicPlayer::kChannels);
                              return true;
                          });
    return out;
}

// ---- page bar ----

TEST(TTSPageBar, NumbersKeepFirstAndLastPagesAroundTheCurrentOne) {
    struct Case {
        int total, current;
        const char* shown;
        const char* selected;
    };
    // Up to 11 pages the row has no gap. Beyond that the cases sit on both sides of each change of
    // layout. With 12 pages, page 6 still shows the first seven and page 7 already the last seven.
    // With 20 pages, 7 and 14 stand between two gaps with one neighbour on each side, while 15
    // joins the last seven, 14 to 20.
    const Case cases[] = {
        {1, 1, "1", "1"},
        {11, 4, "1 2 3 4 5 6 7 8 9 10 11", "4"},
        {12, 6, "1 2 3 4 5 6 7 ... 10 11 12", "6"},
        {12, 7, "1 2 3 ... 6 7 8 9 10 11 12", "7"},
        {20, 7, "1 2 3 ... 6 7 8 ... 18 19 20", "7"},
        {20, 14, "1 2 3 ... 13 14 15 ... 18 19 20", "14"},
        {20, 15, "1 2 3 ... 14 15 16 17 18 19 20", "15"},
        {20, 20, "1 2 3 ... 14 15 16 17 18 19 20", "20"},
    };
    ZVTTSPageToolView bar;
    bar.resize(800, 35);
    for (const Case& c : cases) {
        // The current page goes first because setting it only stores the number; setting the total
        // is what rebuilds the row. In the other order the row would be built around the previous
        // case's page.
        bar.setCurrentPage(c.current);
        bar.setTotalPage(c.total);
        const std::vector<ZVGraphicButton*> buttons = bar.pageButtons();
        EXPECT_EQ(titles(buttons).join(' '), QString::fromLatin1(c.shown)) << c.total << "/" << c.current;
        QStringList selected;
        for (ZVGraphicButton* b : buttons) {
            if (b->buttonState() == ButtonStateSelected) {
                selected << b->titleString();
            }
            // The gaps are buttons in the row as well, so they take up an index in pageButtons(),
            // but they must be disabled.
            EXPECT_EQ(b->viewEnable(), b->titleString() != "...");
        }
        EXPECT_EQ(selected.join(' '), QString::fromLatin1(c.selected)) << c.total << "/" << c.current;
    }
    // Setting the page alone moves nothing until the bar reloads.
    bar.setCurrentPage(3);
    EXPECT_EQ(titles(bar.pageButtons()).join(' '), QStringLiteral("1 2 3 ... 14 15 16 17 18 19 20"));
}

struct PageLog : ZVTTSPageToolViewDelete {
    std::vector<int> pages;
    void pageToolViewSelectdPage(ZVTTSPageToolView*, int page) override { pages.push_back(page); }
};

TEST(TTSPageBar, ClicksReportPagesAndTheArrowsClamp) {
    PageLog log;
    ZVTTSPageToolView bar;
    bar.resize(800, 35);
    bar.setMDelegate(&log);
    bar.setTotalPage(1);
    bar.show();
    // With a single page both arrows have nowhere to go, yet each press is still reported, as page
    // 1. A delegate must therefore expect to be told the page it is already on.
    click(bar.nextPageButton());
    click(bar.lastPageButton());
    EXPECT_EQ(log.pages, (std::vector<int>{1, 1}));

    log.pages.clear();
    bar.setCurrentPage(1);
    bar.setTotalPage(20);
    // For page 1 of 20 the row is 1 to 7, a gap, then 18 to 20, so index 7 is the gap and index 10
    // is page 20. After the click on 20 the row becomes 1 to 3, a gap and 14 to 20, where index 10
    // is page 20 again. The buttons are fetched anew for that check.
    std::vector<ZVGraphicButton*> buttons = bar.pageButtons();
    click(buttons[7]); // "..."
    EXPECT_TRUE(log.pages.empty());
    click(buttons[10]); // 20
    click(bar.nextPageButton());
    EXPECT_EQ(log.pages, (std::vector<int>{20, 20}));
    EXPECT_EQ(bar.pageButtons()[10]->buttonState(), unsigned(ButtonStateSelected));
    // Despite its name this button steps back by one page: from 20 it reports 19.
    click(bar.lastPageButton());
    EXPECT_EQ(log.pages.back(), 19);
    EXPECT_EQ(titles(bar.pageButtons()).join(' '), QStringLiteral("1 2 3 ... 14 15 16 17 18 19 20"));
}

// ---- category bar ----

struct CategoryLog : ZVTTSSampleToolViewDelete {
    std::vector<int> clicks;
    void sampleToolViewClickedAtIndex(ZVTTSSampleToolView*, int index) override { clicks.push_back(index); }
};

TEST(TTSCategoryBar, ButtonsFollowTheTitlesAndTheHighlightCanHide) {
    CategoryLog log;
    ZVTTSSampleToolView bar;
    bar.resize(600, 30);
    bar.setMDelegate(&log);
    bar.show();
    bar.setDataSource({QStringLiteral("Calm"), QStringLiteral("Very upbeat")});
    std::vector<ZVGraphicButton*> b = bar.buttons();
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0]->x(), 0);
    // A button is as wide as its title at size 14, rounded up, plus 8, and the next one starts 20
    // further on. Rounding up keeps a fractional text width from being cut off.
    EXPECT_EQ(b[0]->width(), int(std::ceil(ZVTextMeasure::systemTextWidth(QStringLiteral("Calm"), 14))) + 8);
    EXPECT_EQ(b[1]->x(), b[0]->width() + 20);
    EXPECT_FALSE(bar.markView()->isVisible()); // until the first selection
    bar.setSelectedIndex(1);
    EXPECT_TRUE(bar.markView()->isVisible());
    // The mark is a strip 2 high at the bottom of the 30 high bar, with the position and width of
    // the selected button.
    EXPECT_EQ(bar.markView()->geometry(), QRect(b[1]->x(), 28, b[1]->width(), 2));

    // Hiding the highlight changes only the look. The click still moves the selection to 0 and is
    // reported, while the button stays in its normal state; showing the highlight again brings out
    // the selection made meanwhile.
    bar.setHiddenHighlight(true);
    click(b[0]);
    EXPECT_EQ(log.clicks, (std::vector<int>{0}));
    EXPECT_EQ(bar.selectedIndex(), 0);
    EXPECT_FALSE(bar.markView()->isVisible());
    EXPECT_EQ(b[0]->buttonState(), unsigned(ButtonStateNormal));
    bar.setHiddenHighlight(false);
    EXPECT_EQ(b[0]->buttonState(), unsigned(ButtonStateSelected));
    EXPECT_TRUE(bar.markView()->isVisible());
    click(b[0]); // the selected one reports again
    EXPECT_EQ(log.clicks, (std::vector<int>{0, 0}));
    bar.setSelectedIndex(5); // out of range: stored only
    EXPECT_EQ(b[0]->buttonState(), unsigned(ButtonStateSelected));
}

// ---- voice picker ----

struct VoiceLog : ZVTTSVoiceRoleViewControllerDelegate {
    std::vector<ZVTTSVoiceRoleModel> reported;
    void voiceRoleViewControl(ZVTTSVoiceRoleViewController*, const ZVTTSVoiceRolePtr& m) override {
        // Stores a copy of the model, so the log keeps the voice as it was when reported even if
        // the picker changes the shared object afterwards.
        reported.push_back(*m);
    }
};

TEST(TTSVoicePicker, InstalledVoicesAreSortedAndUsable) {
    const auto en = ZVTTSManager::installedVoices(QStringLiteral("en"));
    ASSERT_GE(en.size(), 2u);
    for (size_t i = 1; i < en.size(); ++i) {
        EXPECT_LE(en[i - 1].nameString, en[i].nameString);
    }
    for (const auto& v : en) {
        EXPECT_FALSE(v.nameString.contains('_')) << v.nameString.toStdString();
        EXPECT_TRUE(ZVTTSManager::isVoiceInstalled(v.language));
        // Every listed voice really speaks.
        ZVTTSManager::Synthesis s;
        ZVTTSSpeakModel m;
        m.speakText = QStringLiteral("Hi");
        m.language = v.language;
        m.volume = 1;
        m.rate = 0.5;
        EXPECT_TRUE(ZVTTSManager::synthesize(m, &s)) << v.language.toStdString();
        EXPECT_GT(s.samples.size(), 0u) << v.language.toStdString();
    }
    const int d = ZVTTSManager::defaultVoiceIndex(en, QStringLiteral("en"));
    // The index is checked before it is used because it is signed: a negative one turned into
    // size_t would read far outside the list.
    ASSERT_GE(d, 0);
    EXPECT_TRUE(en[size_t(d)].language.endsWith(QStringLiteral("en-US"), Qt::CaseInsensitive));
    EXPECT_EQ(ZVTTSManager::installedVoices(QStringLiteral("xx")).size(), 0u);
}

TEST(TTSVoicePicker, NineCardsAPageAndApplyingReportsTheVoice) {
    VoiceLog log;
    ZVTTSVoiceRoleViewController picker;
    picker.resize(ZVTTSVoiceRoleWindowController::kSize);
    picker.setMDelegate(&log);
    std::vector<ZVTTSVoiceRolePtr> list;
    // Ten voices are one more than a page holds, so the second page has exactly one card, Voice 9.
    for (int i = 0; i < 10; ++i) {
        auto m = std::make_shared<ZVTTSVoiceRoleModel>();
        m->nameString = QStringLiteral("Voice %1").arg(i);
        m->language = QStringLiteral("id%1").arg(i);
        m->imageString = i % 2 ? QStringLiteral("tts_role_tingting") : QStringLiteral("tts_role_male");
        list.push_back(m);
    }
    picker.setVoiceRoleIndex(0);
    picker.setDataSourceArray(list);
    picker.show();
    EXPECT_EQ(picker.visibleItems().size(), 9u);
    EXPECT_EQ(picker.pageToolView()->totalPage(), 2);
    EXPECT_TRUE(picker.visibleItems()[0]->isSelected());
    EXPECT_EQ(picker.visibleItems()[0]->borderWidth(), 1);
    EXPECT_EQ(picker.visibleItems()[1]->borderWidth(), 0);
    // Three cards to a line in the window's width.
    EXPECT_EQ(picker.visibleItems()[3]->y(), picker.visibleItems()[0]->y() + 132 + 20);

    // Pages count from 1 and the row of buttons from 0, so this opens page 2.
    click(picker.pageToolView()->pageButtons()[1]);
    ASSERT_EQ(picker.visibleItems().size(), 1u);
    EXPECT_EQ(picker.visibleItems()[0]->roleModel()->nameString, QStringLiteral("Voice 9"));
    click(picker.visibleItems()[0]->applyButton());
    // The index counts through the whole list, not within the page: the card is the first on page
    // 2, which is 9 + 0 = 9.
    EXPECT_EQ(picker.voiceRoleIndex(), 9);
    ASSERT_EQ(log.reported.size(), 1u);
    EXPECT_EQ(log.reported.back().language, QStringLiteral("id9"));
    EXPECT_TRUE(picker.visibleItems()[0]->isSelected());
    EXPECT_EQ(picker.visibleItems()[0]->applyButton()->titleKey(), QStringLiteral("TTSVoiceRoleItem_in_use"));
    // The picker works on the caller's own model objects, so the mark taken from the first voice
    // can be seen through the list built above.
    EXPECT_FALSE(list[0]->isSelected);

    picker.setPageIndex(3); // beyond the last page: an empty page
    EXPECT_EQ(picker.visibleItems().size(), 0u);
}

TEST(TTSVoicePicker, OneCardAuditionsAtATime) {
    ZVTTSVoiceRoleViewController picker;
    picker.resize(ZVTTSVoiceRoleWindowController::kSize);
    picker.setSelectedLanguageCode(QStringLiteral("en"));
    picker.initVoiceRoleDataArray();
    picker.setPageIndex(1);
    picker.show();
    const auto cards = picker.visibleItems();
    ASSERT_GE(cards.size(), 2u);
    const QString start = QStringLiteral("TTSVoiceRoleItem_audition_start");
    const QString stop = QStringLiteral("TTSVoiceRoleItem_audition_stop");
    // The audition runs in the shared manager, which has one current speak view. Starting the
    // second card therefore has to give the first card its start title back, without a press on
    // the first.
    click(cards[0]->auditionButton());
    EXPECT_EQ(cards[0]->auditionButton()->titleKey(), stop);
    EXPECT_TRUE(ZVTTSManager::sharedManager().isSpeaking());
    click(cards[1]->auditionButton());
    EXPECT_EQ(cards[0]->auditionButton()->titleKey(), start);
    EXPECT_EQ(cards[1]->auditionButton()->titleKey(), stop);
    EXPECT_EQ(ZVTTSManager::sharedManager().currentSpeakView(), cards[1]->auditionButton());
    // This press also leaves the shared manager silent, so no speech runs on into later tests.
    click(cards[1]->auditionButton()); // a second press stops it
    EXPECT_EQ(cards[1]->auditionButton()->titleKey(), start);
    EXPECT_FALSE(ZVTTSManager::sharedManager().isSpeaking());
}

TEST(TTSVoicePicker, TheWindowsVoiceButtonOpensThePickerAndTakesTheChoice) {
    // The order of this list gives the indexes used below: 1 is English and 0 is Chinese, whose
    // voice identifiers are recognised by "cmn" and not by "zh".
    auto w = std::make_unique<ZVTTSMainWindowController>(QStringList{QStringLiteral("zh"), QStringLiteral("en")});
    w->setSelectedVoiceLanguageIndex(1);
    w->show();
    ASSERT_TRUE(w->roleModel());
    const QString first = w->roleModel()->language;
    EXPECT_TRUE(first.endsWith(QStringLiteral("en-US"), Qt::CaseInsensitive)) << first.toStdString();
    ZVTTSVoiceRoleViewController* picker = w->voiceRolePicker()->viewController();
    ASSERT_GE(picker->dataSourceArray().size(), 2u);

    QString chosen;
    // Has to be arranged before the voice button is clicked, because that click returns only when
    // the modal picker has closed. The handler runs while the picker is open, and its click on the
    // apply button is what closes it.
    whenModal("ZVTTSVoiceRoleWindowController", [&](QWidget*) {
        const auto cards = picker->visibleItems();
        EXPECT_TRUE(cards[0]->isSelected()) << "the voice in use shows as such";
        chosen = cards[1]->roleModel()->language;
        click(cards[1]->applyButton());
    });
    click(w->voiceRoleButton());
    EXPECT_FALSE(w->voiceRolePicker()->isVisible());
    ASSERT_TRUE(w->roleModel());
    EXPECT_EQ(w->roleModel()->language, chosen);
    EXPECT_EQ(w->voiceRoleButton()->titleString(), w->roleModel()->nameString);

    // Another language reports its first voice at once.
    w->setSelectedVoiceLanguageIndex(0);
    ASSERT_TRUE(w->roleModel());
    EXPECT_TRUE(w->roleModel()->language.contains(QLatin1String("cmn")));
    EXPECT_EQ(picker->pageIndex(), 1);
}

// ---- local list ----

class TTSLocalMusic : public ::testing::Test {
protected:
    zvtest::TempDir dir;
    // Built from dir, so dir has to stay declared above it: members are initialised in the order
    // of their declaration.
    QString listPath = QString::fromStdString(dir.file("LocalMusic.json"));
    // Gives a path in the temporary folder and creates nothing there. The tests import such paths
    // without making the files, so they rely on the list taking an entry by its path alone.
    QString file(const char* name) { return QString::fromStdString(dir.file(name)); }
};

TEST_F(TTSLocalMusic, ImportsOncePerPathAndClearsAfterConfirmation) {
    ZVTTSMusicLocalView view(nullptr, listPath);
    view.resize(864, 511);
    view.show();
    waitUntilRead(&view);
    EXPECT_FALSE(view.contentView()->isVisible());
    // While the list is empty the upload button stands in the middle of the panel, at x = (864 -
    // 120) / 2 = 372. Once there is an entry it moves to the right of the list, which is checked
    // further down.
    EXPECT_EQ(view.uploadButton()->geometry(), QRect((864 - 120) / 2, 188, 120, 30));

    // Takes the place of the file dialog: the function returns the chosen path, or an empty string
    // when the user cancels.
    view.setOpenPanel([&](QWidget*) { return file("a.mp3"); });
    click(view.uploadButton());
    click(view.uploadButton()); // the same file again
    ASSERT_EQ(view.dataSourceArray().size(), 1u);
    EXPECT_EQ(view.dataSourceArray()[0]->name, QStringLiteral("a.mp3"));
    EXPECT_TRUE(view.dataSourceArray()[0]->isLocal);
    EXPECT_TRUE(view.contentView()->isVisible());
    EXPECT_GT(view.uploadButton()->x(), view.contentView()->geometry().right());
    view.setOpenPanel([](QWidget*) { return QString(); }); // cancelled
    click(view.uploadButton());
    EXPECT_EQ(view.dataSourceArray().size(), 1u);

    // Deleting an entry must also forget its path. Otherwise the check against duplicates would
    // refuse the same file when it is imported again just below.
    click(view.visibleCells()[0]->deleteButton());
    EXPECT_TRUE(view.dataSourceArray().empty());
    EXPECT_FALSE(view.contentView()->isVisible());
    view.openFile(file("a.mp3")); // importable again
    view.openFile(file("b.wav"));
    ASSERT_EQ(view.dataSourceArray().size(), 2u);

    // Declining the confirmation keeps the list; confirming empties it.
    whenModal("ZVAbnormalWindowController",
              [](QWidget* w) { click(static_cast<ZVAbnormalWindowController*>(w)->viewController()->denyButton()); });
    // The click opens a modal question, so its answer has to be arranged first, and anew for each
    // click.
    click(view.clearButton());
    EXPECT_EQ(view.dataSourceArray().size(), 2u);
    whenModal("ZVAbnormalWindowController",
              [](QWidget* w) { click(static_cast<ZVAbnormalWindowController*>(w)->viewController()->yesButton()); });
    click(view.clearButton());
    EXPECT_TRUE(view.dataSourceArray().empty());
    // One of the cleared paths is imported again, which shows that clearing forgets the known
    // paths as deleting does.
    view.openFile(file("b.wav"));
    EXPECT_EQ(view.dataSourceArray().size(), 1u);
}

TEST_F(TTSLocalMusic, TheListFileRoundTripsAndNothingReadIsInUse) {
    {
        ZVTTSMusicLocalView view(nullptr, listPath);
        waitUntilRead(&view);
        view.openFile(file("a.mp3"));
        view.openFile(file("b.flac"));
        // The entries are shared objects, so a change made through the array is a change to the
        // panel's own list and goes into the file with it.
        view.dataSourceArray()[1]->isSelected = true;
        view.dataSourceArray()[1]->volume = 0.3;
    } // written when the panel goes
    const auto read = ZVTTSMusicLocalView::readList(listPath);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1]->localUrl, file("b.flac"));
    EXPECT_DOUBLE_EQ(read[1]->volume, 0.3);
    EXPECT_TRUE(read[1]->isSelected);
    ZVTTSMusicLocalView again(nullptr, listPath);
    waitUntilRead(&again);
    ASSERT_EQ(again.dataSourceArray().size(), 2u);
    // The file does keep the mark, as readList has just shown; it is the panel that drops it on
    // loading. A restored list therefore never claims that a file is in use when nothing has been
    // chosen in this session.
    EXPECT_FALSE(again.dataSourceArray()[1]->isSelected);
    again.openFile(file("a.mp3")); // still known
    EXPECT_EQ(again.dataSourceArray().size(), 2u);

    // An object instead of an array reads as nothing, and the next write is an array again.
    QFile f(listPath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"name": "x"})");
    f.close();
    ZVTTSMusicLocalView broken(nullptr, listPath);
    waitUntilRead(&broken);
    EXPECT_TRUE(broken.dataSourceArray().empty());
    broken.openFile(file("c.wav"));
    broken.resetDataSourceToJson();
    EXPECT_EQ(ZVTTSMusicLocalView::readList(listPath).size(), 1u);
}

TEST_F(TTSLocalMusic, ADamagedListIsSetAsideAndTheUserToldNeverWipedByTheEmptyOne) {
    const QByteArray good = R"([{"name": "a.mp3", "localUrl": "/m/a.mp3"}, {"name": "b.mp3", "localUrl": "/m/b.mp3"}])";
    // Builds little-endian UTF-16 by hand: the byte order mark, then a zero byte after each
    // character. That works because the text is plain ASCII. The length 2 is given explicitly so
    // that exactly the two bytes of the mark are taken.
    QByteArray utf16 = QByteArray("\xff\xfe", 2);
    for (const char c : good) {
        utf16 += c;
        utf16 += '\0';
    }
    // What can still be read goes on: the entries before the cut, the whole of a UTF-16 list.
    const std::pair<QByteArray, size_t> damaged[] = {
        {good.left(good.size() - 9), 1}, {R"({"name": "a.mp3"})", 0}, {utf16, 2}};
    // The first case loses its last 9 bytes, which cuts into the second entry's localUrl, so only
    // the first entry is whole and 1 is readable. An object in place of the array gives 0, and the
    // UTF-16 list gives both entries.
    for (const auto& [bytes, readable] : damaged) {
        SCOPED_TRACE(bytes.left(20).toStdString());
        // Removes the list and the copy set aside in the round before. A leftover copy could
        // otherwise be taken for the one this round has to make.
        for (const QString& name : QDir(QString::fromStdString(dir.path())).entryList({QStringLiteral("LocalMusic.json*")})) {
            QFile::remove(file(name.toUtf8().constData()));
        }
        QFile f(listPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        {
            ZVTTSMusicLocalView view(nullptr, listPath);
            view.resize(864, 511);
            waitUntilRead(&view);
            EXPECT_EQ(view.dataSourceArray().size(), readable);
            EXPECT_TRUE(view.listProblem().contains(QStringLiteral("LocalMusic.json.bad"))) << view.listProblem().toStdString();
            EXPECT_EQ(view.messageLabel()->stringValue(), view.listProblem());
        } // the panel writes what it read as it goes
        // The list is written in the background after the panel has gone, so the files are looked
        // at only when the writes are done.
        ZVTTSMusicLocalView::waitForWrites();
        // The list file now holds just the entries that could be read, while the copy set aside
        // must match the damaged file byte for byte, so nothing is lost by the rewrite.
        EXPECT_EQ(ZVTTSMusicLocalView::readList(listPath).size(), readable);
        QFile aside(listPath + QStringLiteral(".bad"));
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
        EXPECT_EQ(aside.readAll(), bytes);
    }

}

// A list closed to the editor is left in place and never written over.
TEST_F(TTSLocalMusic, AListThatCannotBeReadIsLeftInPlaceAndNotWrittenOver) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root reads every file";
    }
    const QByteArray good = R"([{"name": "a.mp3", "localUrl": "/m/a.mp3"}, {"name": "b.mp3", "localUrl": "/m/b.mp3"}])";
    QFile f(listPath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(good);
    f.close();
    // The owner may still write the file but not read it. A write over it would succeed, so the
    // list survives only if the panel itself holds back after a failed read.
    ASSERT_TRUE(f.setPermissions(QFileDevice::WriteOwner));
    {
        ZVTTSMusicLocalView view(nullptr, listPath);
        waitUntilRead(&view);
        EXPECT_FALSE(view.listProblem().isEmpty());
        view.openFile(file("c.wav"));
    }
    EXPECT_FALSE(QFileInfo::exists(listPath + QStringLiteral(".bad")));
    // Reading is allowed again so the content can be checked. Two entries mean that the file added
    // in the panel, c.wav, was not written.
    ASSERT_TRUE(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_EQ(ZVTTSMusicLocalView::readList(listPath).size(), 2u);
}

// A long list makes rows only for what is in sight; scrolled to its end, the last entries show in them.
TEST_F(TTSLocalMusic, ALongListMakesRowsOnlyForWhatIsInSight) {
    std::vector<ZVTTSMusicPtr> many;
    for (int i = 0; i < 5000; ++i) {
        auto m = std::make_shared<ZVTTSMusicModel>();
        m->name = QStringLiteral("song%1.mp3").arg(i);
        m->localUrl = QStringLiteral("/m/song%1.mp3").arg(i);
        many.push_back(m);
    }
    ASSERT_TRUE(ZVTTSMusicLocalView::writeList(many, listPath));
    ZVTTSMusicLocalView view(nullptr, listPath);
    view.resize(864, 511);
    view.show();
    waitUntilRead(&view);
    ASSERT_EQ(view.dataSourceArray().size(), 5000u);
    // Counts the row widgets that exist under the panel, not just those in sight, so rows made in
    // advance for hidden entries would show up here. Thousands of them would make opening and
    // scrolling slow.
    EXPECT_LT(view.findChildren<ZVTTSMusicLocalCell*>().size(), 40);
    ASSERT_FALSE(view.visibleCells().empty());
    EXPECT_EQ(view.visibleCells()[0]->nameLabel()->stringValue(), QStringLiteral("song0.mp3"));

    QScrollBar* bar = view.findChild<QScrollArea*>()->verticalScrollBar();
    bar->setValue(bar->maximum());
    EXPECT_LT(view.findChildren<ZVTTSMusicLocalCell*>().size(), 40);
    QStringList names;
    for (ZVTTSMusicLocalCell* cell : view.visibleCells()) {
        names << cell->nameLabel()->stringValue();
    }
    EXPECT_TRUE(names.contains(QStringLiteral("song4999.mp3"))) << names.join(' ').toStdString();
    // A row scrolled into sight acts on its own entry.
    ZVTTSMusicLocalCell* last = view.visibleCells().back();
    ASSERT_EQ(last->nameLabel()->stringValue(), QStringLiteral("song4999.mp3"));
    // The rows in sight now stand for the end of the list. If a row still held the entry it showed
    // before scrolling, this would delete a song near the top and song4999 would remain last.
    click(last->deleteButton());
    ASSERT_EQ(view.dataSourceArray().size(), 4999u);
    EXPECT_EQ(view.dataSourceArray().back()->name, QStringLiteral("song4998.mp3"));
}

// A list of a hundred thousand files (about 25 MB) is read off the main thread: while it loads and
// shows, no turn of the main thread spends 50 ms of its processor time (waiting for a core on a busy
// machine is not held against it). The panel says it is reading; a file added meanwhile joins the
// list read, and the whole list is written back.
TEST_F(TTSLocalMusic, AHundredThousandEntriesLoadWithoutHoldingTheMainThread) {
    constexpr int kCount = 100000;
    {
        QByteArray text = "[";
        for (int i = 0; i < kCount; ++i) {
            // The first place marker is the separator, empty before the first entry so that the
            // array stays valid JSON. The second stands in the text three times, and a single arg
            // call fills in all three.
            text += QStringLiteral(R"(%1{"name": "song %2.mp3", "musicId": "local-%2", "duration": "00:03:21", )"
                                   R"("volume": 0.5, "isLocal": 1, "localUrl": "/home/someone/Music/Collected )"
                                   R"(over the years/from the old laptop/sorted by year and album/song %2.mp3", )"
                                   R"("iconString": "tts_local_icon_nomal"})")
                        .arg(i ? QStringLiteral(",\n") : QString())
                        .arg(i)
                        .toUtf8();
        }
        text += "]";
        QFile f(listPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(text), text.size());
        // Keeps the test heavy enough to mean something: 20 MB over 100000 entries is about 210
        // bytes each, so shortening the sample text too far fails here instead of making the
        // timing check easy to pass.
        ASSERT_GT(text.size(), 20 * 1024 * 1024);
    }
    namespace W = zv::MainTurnWatchdog;
    W::install(50);
    // Drops what was recorded before this point, so that only the loading and showing of the list
    // are judged.
    W::clear();
    // A failed assertion returns from the test early, and this still stops the watchdog, so it
    // does not go on measuring the tests that follow.
    auto stopWatching = qScopeGuard([] { W::install(0); });
    std::unique_ptr<ZVTTSMusicLocalView> view;
    // The panel is made inside a dispatched block so that its construction is a turn of the main
    // loop, which the watchdog can time. Called directly from the test body it would not be one.
    // The wait below is needed because the block runs later.
    zv::Dispatch::main([&] {
        view = std::make_unique<ZVTTSMusicLocalView>(nullptr, listPath);
        view->resize(864, 511);
        view->show();
    });
    ASSERT_TRUE(zv::Dispatch::runMainLoopUntil([&] { return view != nullptr; }, 60000));
    // On a fast machine the list may already have been read, so the look of the loading state is
    // checked only if the panel is still in it.
    if (view->isLoading()) {
        EXPECT_EQ(view->messageLabel()->stringValue(), localizedString(QStringLiteral("ZVTTSMusicLocalView_loading")));
        EXPECT_TRUE(view->visibleCells().empty());
    }
    // The entry added during the read has to come after the ones from the file. It ends up at
    // index 100000, which is why it is the last row to wait for and why the total is kCount + 1.
    view->openFile(file("added while reading.mp3"));
    waitUntilRead(view.get());
    QScrollBar* bar = view->findChild<QScrollArea*>()->verticalScrollBar();
    zv::Dispatch::main([&] { bar->setValue(bar->maximum()); });
    const auto lastShown = [&] {
        const auto cells = view->visibleCells();
        // There may be no rows at the moment of polling, and back() on an empty vector is
        // undefined, so that case counts as not shown yet.
        return cells.empty() ? QString() : cells.back()->nameLabel()->stringValue();
    };
    EXPECT_TRUE(zv::Dispatch::runMainLoopUntil([&] { return lastShown() == QStringLiteral("added while reading.mp3"); }, zvtest::kHangMs))
        << lastShown().toStdString();
    stopWatching.dismiss();
    expectNoTurnOver50msOnTheProcessor();
    ASSERT_EQ(view->dataSourceArray().size(), size_t(kCount) + 1);
    EXPECT_EQ(view->dataSourceArray()[kCount - 1]->name, QStringLiteral("song %1.mp3").arg(kCount - 1));
    EXPECT_EQ(view->messageLabel()->stringValue(), localizedString(QStringLiteral("ZVTTSMusicLocalView_messageString")));
    view.reset();
    EXPECT_EQ(ZVTTSMusicLocalView::readList(listPath).size(), size_t(kCount) + 1);
}

// Closing the picker writes the list of the user's own music; with a hundred thousand entries no
// close holds a turn of the main thread for 50 ms of its processor time (the file's text is made
// on a queue), and what is written is the whole list with the change made.
TEST_F(TTSLocalMusic, ClosingThePickerWithAHundredThousandEntriesDoesNotHoldTheMainThread) {
    constexpr int kCount = 100000;
    {
        std::vector<ZVTTSMusicPtr> many;
        for (int i = 0; i < kCount; ++i) {
            auto m = std::make_shared<ZVTTSMusicModel>();
            m->name = QStringLiteral("song %1.mp3").arg(i);
            m->localUrl = QStringLiteral("/home/someone/Music/Collected over the years/song %1.mp3").arg(i);
            m->musicId = QStringLiteral("local-%1").arg(i);
            m->duration = QStringLiteral("00:03:21");
            m->iconString = QStringLiteral("tts_local_icon_nomal");
            m->isLocal = true;
            many.push_back(m);
        }
        ASSERT_TRUE(ZVTTSMusicLocalView::writeList(many, listPath));
    }
    ZVTTSMusicWindowController window(nullptr, listPath);
    ZVTTSMusicLocalView* local = window.viewController()->localMuiscView();
    window.show();
    waitUntilRead(local);
    ASSERT_EQ(local->dataSourceArray().size(), size_t(kCount));
    namespace W = zv::MainTurnWatchdog;
    // The watch starts only after the first load, so this test times the closing and reopening
    // alone.
    W::install(50);
    W::clear();
    auto stopWatching = qScopeGuard([] { W::install(0); });
    for (int close = 0; close < 3; ++close) {
        zv::Dispatch::main([&] { window.hide(); });
        ASSERT_TRUE(zv::Dispatch::runMainLoopUntil([&] { return !window.isVisible(); }, zvtest::kHangMs));
        if (close == 1) {
            // Set after the second close, so it is the third one that has to write it. The number
            // of entries stays the same and only a field inside one of them changes, so a write
            // that looked just for added or removed entries would miss it.
            local->dataSourceArray()[7]->volume = 0.4; // as the speech window sets it between closes
        }
        zv::Dispatch::main([&] { window.show(); });
        ASSERT_TRUE(zv::Dispatch::runMainLoopUntil([&] { return window.isVisible(); }, zvtest::kHangMs));
    }
    ZVTTSMusicLocalView::waitForWrites();
    // Runs what is still queued for the main thread while the watchdog is on, so that work left
    // over from the writes is timed too.
    QCoreApplication::processEvents();
    stopWatching.dismiss();
    expectNoTurnOver50msOnTheProcessor();
    const auto written = ZVTTSMusicLocalView::readList(listPath);
    ASSERT_EQ(written.size(), size_t(kCount));
    EXPECT_DOUBLE_EQ(written[7]->volume, 0.4);
    EXPECT_EQ(written[kCount - 1]->name, QStringLiteral("song %1.mp3").arg(kCount - 1));
    window.hide();
}

// The list file is never written from a list not yet read, and a panel opened as another closes
// reads what that one writes.
TEST_F(TTSLocalMusic, WritesNeverOvertakeReads) {
    const QByteArray two = R"([{"name": "a.mp3", "localUrl": "/m/a.mp3"}, {"name": "b.mp3", "localUrl": "/m/b.mp3"}])";
    QFile f(listPath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(two);
    f.close();
    {
        // No turn of the main loop comes between making the panel and the check, and the test
        // relies on it still loading there. Closed in that state it knows only c.mp3; writing that
        // would wipe the two entries in the file, so the file must keep its two.
        ZVTTSMusicLocalView closedAtOnce(nullptr, listPath);
        closedAtOnce.openFile(file("c.mp3"));
        ASSERT_TRUE(closedAtOnce.isLoading());
    }
    EXPECT_EQ(ZVTTSMusicLocalView::readList(listPath).size(), 2u);
    {
        ZVTTSMusicLocalView first(nullptr, listPath);
        waitUntilRead(&first);
        first.openFile(file("d.mp3"));
    }
    // Opened straight after the other panel has gone, with no wait for the write in between. Three
    // entries, with d.mp3 last, show that the read came after the write that was still under way.
    ZVTTSMusicLocalView next(nullptr, listPath);
    waitUntilRead(&next);
    ASSERT_EQ(next.dataSourceArray().size(), 3u);
    EXPECT_EQ(next.dataSourceArray()[2]->localUrl, file("d.mp3"));
}

// ---- music picker ----

struct MusicLog : ZVTTSMusicViewControllerDelegate {
    std::vector<ZVTTSMusicPtr> handed;
    void musicViewControlSelectedMusic(ZVTTSMusicViewController*, const ZVTTSMusicPtr& m) override {
        // Keeps the pointer and not a copy, unlike the voice log, so a test can check that the
        // very object from the picker was handed over and can follow its later changes.
        handed.push_back(m);
    }
};

// Builds a server reply: an object keyed by category, each with a name and a list of songs. The
// songs are named by category and position, such as "Song 2.0", and share one address. With the
// default, empty address they offer no audition; tests that need sound set the address of single
// songs afterwards.
zv::json::Json catalogue(const std::vector<std::pair<std::string, int>>& categories, const QString& url = {}) {
    zv::json::Json data = zv::json::Json::object();
    for (const auto& [key, count] : categories) {
        zv::json::Json list = zv::json::Json::array();
        for (int i = 0; i < count; ++i) {
            list.push_back({{"name", "Song " + key + "." + std::to_string(i)}, {"url", url.toStdString()}});
        }
        data[key] = {{"name", "Cat " + key}, {"list", list}};
    }
    return data;
}

class TTSMusicPicker : public ::testing::Test {
protected:
    zvtest::TempDir dir;
    QString listPath = QString::fromStdString(dir.file("LocalMusic.json"));
};

TEST_F(TTSMusicPicker, CategoriesInStringOrderNineAPageBehindNoMusic) {
    MusicLog log;
    ZVTTSMusicViewController picker(nullptr, listPath);
    picker.resize(ZVTTSMusicWindowController::kSize);
    picker.setMDelegate(&log);
    picker.show();
    ASSERT_EQ(picker.visibleItems().size(), 1u); // before any reply: no music alone
    picker.loadCatalogue(catalogue({{"1", 3}, {"2", 20}, {"10", 1}}));
    EXPECT_EQ(picker.toolTitleArray(),
              (QStringList{localizedString(QStringLiteral("TTSMusicWindow_all")), QStringLiteral("Cat 1"),
                           QStringLiteral("Cat 10"), QStringLiteral("Cat 2")}));
    // 3 + 20 + 1 songs and the no-music entry in front make 25.
    EXPECT_EQ(picker.currentDataArray().size(), 25u);

    // Index 3 because the titles are sorted as strings behind "All": 1, 10, 2. Its 20 songs and
    // the no-music entry make 21 items, so three pages of 9, 9 and 3.
    click(picker.toolView()->buttons()[3]); // "2": 20 items
    EXPECT_EQ(picker.currentDataArray().size(), 21u);
    EXPECT_EQ(picker.pageToolView()->totalPage(), 3);
    click(picker.pageToolView()->pageButtons()[2]);
    EXPECT_EQ(picker.visibleItems().size(), 3u);
    EXPECT_FALSE(picker.visibleItems()[0]->auditionButton()->isVisible()); // no address

    // A server item: in use, handed over as the picker's own object.
    ZVTTSMusicPtr song = picker.visibleItems()[1]->musicModel();
    click(picker.visibleItems()[1]->applyButton());
    ASSERT_EQ(log.handed.size(), 1u);
    EXPECT_EQ(log.handed.back(), song);
    EXPECT_TRUE(song->isSelected);
    picker.setToolIndex(0);
    // Choosing a song has to take the mark from the no-music entry, since only one choice can be
    // in use.
    EXPECT_FALSE(picker.currentDataArray()[0]->isSelected);

    // No music: marked in every category, every server item cleared.
    click(picker.visibleItems()[0]->applyButton());
    EXPECT_FALSE(song->isSelected);
    for (int category : {1, 2, 3}) {
        // Each category is opened in turn because the mark has to appear wherever the no-music
        // entry is shown, not only in the category where it was clicked.
        picker.setToolIndex(category);
        EXPECT_TRUE(picker.visibleItems()[0]->isSelected()) << category;
    }
}

TEST_F(TTSMusicPicker, LocalFilesTakeTheChoiceAndDeletingItGivesNoMusicBack) {
    MusicLog log;
    ZVTTSMusicViewController picker(nullptr, listPath);
    picker.resize(ZVTTSMusicWindowController::kSize);
    picker.setMDelegate(&log);
    picker.show();
    picker.loadCatalogue(catalogue({{"1", 2}}));
    // Index 0 is the no-music entry, so this applies the first song of the catalogue.
    click(picker.visibleItems()[1]->applyButton());
    ZVTTSMusicPtr song = log.handed.back();

    click(picker.localUploadButton());
    EXPECT_TRUE(picker.localMuiscView()->isVisible());
    EXPECT_FALSE(picker.defaultMusicView()->isVisible());
    EXPECT_FALSE(picker.toolView()->markView()->isVisible());
    waitUntilRead(picker.localMuiscView());
    picker.localMuiscView()->openFile(QString::fromStdString(dir.file("mine.wav")));
    click(picker.localMuiscView()->visibleCells()[0]->useButton());
    ASSERT_EQ(log.handed.size(), 2u);
    EXPECT_TRUE(log.handed.back()->isLocal);
    // The server songs and the local list share a single choice: using a local file has to release
    // the song chosen before.
    EXPECT_FALSE(song->isSelected);
    EXPECT_EQ(picker.selectedPage(), 0);
    EXPECT_EQ(picker.localMuiscView()->visibleCells()[0]->useButton()->titleKey(),
              QStringLiteral("TTSMusicItem_in_use"));

    // The deleted file is the one in use, so the picker must report a new choice and not leave the
    // window with music that is gone from the list. A model with neither address nor path stands
    // for no music.
    click(picker.localMuiscView()->visibleCells()[0]->deleteButton());
    ASSERT_EQ(log.handed.size(), 3u);
    EXPECT_TRUE(log.handed.back()->url.isEmpty() && log.handed.back()->localUrl.isEmpty()); // no music
    EXPECT_TRUE(picker.isVisible());
    click(picker.toolView()->buttons()[1]);
    EXPECT_TRUE(picker.defaultMusicView()->isVisible());
    EXPECT_TRUE(picker.visibleItems()[0]->isSelected());
}

TEST_F(TTSMusicPicker, OneAuditionAtATimeIsHeardAndStopsWithTheWindow) {
    const QString low = QString::fromStdString(dir.file("low.wav")),
                  high = QString::fromStdString(dir.file("high.wav"));
    // The two tones lie far apart, so the measured frequency tells which one is playing, and they
    // last 3 seconds, so that neither has to end while it is being measured.
    ASSERT_TRUE(zvtest::makeTone(low.toStdString(), 300, 3));
    ASSERT_TRUE(zvtest::makeTone(high.toStdString(), 1200, 3));
    OutputTap tap;
    ZVTTSMusicWindowController window(nullptr, listPath);
    ZVTTSMusicViewController* picker = window.viewController();
    zv::json::Json data = catalogue({{"1", 2}});
    // The address of a server song is given as a plain file path here, so the audition runs
    // without a server.
    data["1"]["list"][0]["url"] = low.toStdString();
    data["1"]["list"][1]["url"] = high.toStdString();
    picker->loadCatalogue(data);
    window.show();
    auto cards = picker->visibleItems();
    ASSERT_EQ(cards.size(), 3u);

    click(cards[1]->auditionButton());
    // The first item must really be sounding before the second is pressed; otherwise the test
    // would not show that one replaces the other.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tap.size() > 8000; }, zvtest::kHangMs));
    click(cards[2]->auditionButton());
    EXPECT_EQ(cards[1]->auditionButton()->titleKey(), QStringLiteral("TTSMusicItem_audition_start"));
    EXPECT_EQ(cards[2]->auditionButton()->titleKey(), QStringLiteral("TTSMusicItem_audition_stop"));
    // Lets the sound of the first item that is already on its way run out and throws it away. The
    // next 20000 values then hold only what plays after the switch.
    QTest::qWait(100);
    tap.take();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tap.size() > 20000; }, zvtest::kHangMs));
    EXPECT_NEAR(frequency(tap.take()), 1200, 60) << "only the second item is heard";

    window.hide(); // closing stops the sound and the marks
    EXPECT_FALSE(picker->player()->isPlaying());
    // Buffers already handed on may still arrive shortly after the stop, so these are dropped
    // first. Only then must a further 200 ms bring not a single sample.
    QTest::qWait(150);
    tap.take();
    QTest::qWait(200);
    EXPECT_EQ(tap.size(), 0u);
    window.show();
    for (ZVTTSMusicCollectionItem* card : picker->visibleItems()) {
        EXPECT_EQ(card->auditionButton()->titleKey(), QStringLiteral("TTSMusicItem_audition_start"));
    }
}

#ifdef ZV_TEST_SERVER_BINARY
TEST_F(TTSMusicPicker, TheMusicServersCatalogueIsShownAndAuditionedOverTheNetwork) {
    std::unique_ptr<QProcess> server;
    const QString address = MaterialServerLauncher::startServer(ZV_TEST_SERVER_BINARY, ZV_TEST_SERVER_ROOT, server);
    ASSERT_TRUE(address.startsWith("http://127.0.0.1:")) << address.toStdString();
    auto& defaults = zv::UserDefaults::standardUserDefaults();
    // The picker takes the server's address from the user defaults, so it has to be stored before
    // the window is made. It is removed again at the end so that later tests do not ask this
    // server.
    defaults.setString(address, MainAPI::MaterialServerAddressKey);
    OutputTap tap;
    {
        ZVTTSMusicWindowController window(nullptr, listPath);
        ZVTTSMusicViewController* picker = window.viewController();
        window.show();
        // The list of titles grows beyond its first one only when the catalogue has arrived, so
        // this is the wait for the server's reply.
        ASSERT_TRUE(QTest::qWaitFor([&] { return picker->toolTitleArray().size() > 1; }, zvtest::kHangMs));
        EXPECT_TRUE(picker->toolTitleArray().contains(QStringLiteral("Calm")));
        ASSERT_GE(picker->visibleItems().size(), 2u);
        ZVTTSMusicCollectionItem* card = picker->visibleItems()[1];
        EXPECT_TRUE(card->musicModel()->url.startsWith(address));
        click(card->auditionButton());
        EXPECT_TRUE(QTest::qWaitFor([&] { return tap.size() > 44100; }, zvtest::kHangMs)) << "nothing heard from the server";
        // Silence would also fill the tap, so the level is checked as well as the number of
        // samples.
        EXPECT_GT(rms(tap.take()), 100);
        window.hide();
    }
    // A server that is not there: the picker says so and still offers no music and the local list.
    server.reset();
    {
        ZVTTSMusicWindowController window(nullptr, listPath);
        window.show();
        ZVTTSMusicViewController* picker = window.viewController();
        // The address of the stopped server is still in the defaults, so this window asks where
        // nobody answers. The message is what tells a failed request from one still under way.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !picker->catalogueMessage().isEmpty(); }, zvtest::kHangMs));
        EXPECT_EQ(picker->visibleItems().size(), 1u);
        window.hide();
    }
    defaults.removeObjectForKey(MainAPI::MaterialServerAddressKey);
}
#endif

// ---- music during an audition ----

TEST(TTSAuditionMusic, TheChosenMusicPlaysUnderTheSpeechAtTheSlidersVolume) {
    zvtest::TempDir dir;
    const QString tone = QString::fromStdString(dir.file("tone.wav"));
    ASSERT_TRUE(zvtest::makeTone(tone.toStdString(), 440, 4));
    // The tone at its full level, which serves as the measure for what is heard. The check below
    // it makes sure the decoding worked before anything is divided by its level.
    const std::vector<int16_t> source = decoded(tone);
    ASSERT_GT(rms(source), 1000);

    OutputTap tap;
    auto w = std::make_unique<ZVTTSMainWindowController>(QStringList{QStringLiteral("en")});
    // Points the window's music list at the temporary folder, so the test does not touch the list
    // of whoever runs it.
    w->setLocalMusicListPath(QString::fromStdString(dir.file("LocalMusic.json")));
    w->setSelectedVoiceLanguageIndex(0);
    w->show();
    w->setSpeakString(QStringLiteral("Good morning to everyone here"));
    auto music = std::make_shared<ZVTTSMusicModel>();
    music->name = QStringLiteral("tone.wav");
    music->localUrl = tone;
    music->isLocal = true;
    w->selectMusic(music);
    // The slider's 3 is expected to come out as 0.3 of the file's own level, which the ratio of
    // the two rms values checks below.
    w->musicVolumeSlider()->setCurrentValue(3);

    click(w->auditionButton());
    EXPECT_TRUE(w->musicPlayer()->isPlaying());
    ASSERT_TRUE(QTest::qWaitFor([&] { return tap.size() > 30000; }, zvtest::kHangMs)) << "no music under the audition";
    const std::vector<int16_t> heard = tap.take();
    // The tap receives the music player's output and not the speech, so the ratio measures the
    // music alone even while the voice is talking. The frequency check confirms that it is the
    // chosen tone.
    EXPECT_NEAR(rms(heard) / rms(source), 0.3, 0.03);
    EXPECT_NEAR(frequency(heard), 440, 20);

    click(w->auditionButton()); // the second press stops speech and music
    EXPECT_FALSE(w->musicPlayer()->isPlaying());
    EXPECT_EQ(w->auditionButton()->titleKey(), QStringLiteral("TTSMainWindow_audition_start"));
}

} // namespace

namespace {

// The pickers in both interface languages, saved for people to look at; the texts follow a switch.
TEST(TTSPickerLooks, ShowTheirTextsInEnglishAndChinese) {
    zvtest::TempDir dir;
    auto& lm = ZVLanguageManager::sharedManager();
    for (unsigned language : {unsigned(ZVLanguageTypeEnglish), unsigned(ZVLanguageTypeChinese)}) {
        lm.switchLanguageAndNotify(language);
        const bool english = language == ZVLanguageTypeEnglish;
        const QString suffix = english ? QStringLiteral("en") : QStringLiteral("zh");

        ZVTTSVoiceRoleWindowController voices;
        voices.viewController()->setSelectedLanguageCode(QStringLiteral("en"));
        voices.initVoiceRoleDataArray();
        voices.viewController()->setPageIndex(1);
        voices.show();
        // Gives the window a moment to lay itself out and paint before it is read and saved as a
        // picture.
        QTest::qWait(30);
        EXPECT_EQ(voices.viewController()->visibleItems()[0]->applyButton()->titleString(),
                  english ? QStringLiteral("In use") : QStringLiteral("使用中"));
        EXPECT_TRUE(voices.grab().save(zvtest::screenshotPath(QStringLiteral("tts-voice-picker-%1.png").arg(suffix))));

        // Each language gets its own list file. With a shared one, the songs added in the English
        // round would be loaded in the Chinese round and its picture of the empty list would not
        // be empty.
        ZVTTSMusicWindowController music(nullptr, QString::fromStdString(dir.file(suffix.toStdString() + ".json")));
        zv::json::Json data = catalogue({{"1", 5}, {"2", 9}});
        data["1"]["name"] = english ? "Calm" : "舒缓";
        data["2"]["name"] = english ? "Upbeat" : "欢快";
        // One song gets an address so that the picture shows an item with its audition button
        // beside items without one. Nothing is played here, so the address does not have to
        // answer.
        data["1"]["list"][0]["url"] = "http://127.0.0.1:9/a.mp3";
        music.viewController()->loadCatalogue(data);
        music.show();
        QTest::qWait(30);
        EXPECT_EQ(music.viewController()->toolView()->buttons()[0]->titleString(),
                  english ? QStringLiteral("All") : QStringLiteral("全部"));
        EXPECT_TRUE(music.grab().save(zvtest::screenshotPath(QStringLiteral("tts-music-picker-%1.png").arg(suffix))));
        click(music.viewController()->localUploadButton());
        waitUntilRead(music.viewController()->localMuiscView());
        QTest::qWait(30);
        EXPECT_TRUE(
            music.grab().save(zvtest::screenshotPath(QStringLiteral("tts-local-music-empty-%1.png").arg(suffix))));
        // Neither file exists, as the list needs only the paths. One Latin and one Chinese name
        // show how both kinds of text look in a row.
        music.viewController()->localMuiscView()->openFile(QStringLiteral("/music/My song.mp3"));
        music.viewController()->localMuiscView()->openFile(QStringLiteral("/music/晚风.flac"));
        QTest::qWait(30);
        EXPECT_TRUE(music.grab().save(zvtest::screenshotPath(QStringLiteral("tts-local-music-%1.png").arg(suffix))));
        music.hide();
    }
    // The language manager is shared by the whole process, so English is set again for the tests
    // that run afterwards.
    lm.switchLanguageAndNotify(ZVLanguageTypeEnglish);
}

} // namespace
