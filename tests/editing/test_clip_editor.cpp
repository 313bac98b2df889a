// The clip editor's frame: tabs per clip kind, the tab bar, the text mode, OK, Cancel and the
// shell's way out; the transition length panel; screenshots of the editor in both languages.
#include "editing_test_support.h"

#include "data/ZVLanguageManager.h"
#include "editing/SetUpMainVideoView.h"
#include "editing/ZVEditEnum.h"
#include "editing/ZVEditTransView.h"
#include "kit/ZVButton.h"
#include "kit/ZVLabel.h"

#include <QDir>
#include <QFontMetrics>
#include <QStackedWidget>

using namespace edtest;

namespace {

// Runs the editor's frame inside a test window that also holds the library and a log of posted
// notifications. Clips are made from generated files, opened and worked by clicks; the checks then
// look at tabs, visibility, geometry, notification counts or the clip's saved JSON. The transition
// panel is built separately from the registry's factory, on a model that is never added to the
// window. Language and the current show type live in shared managers, so a test that changes them
// affects whatever runs next unless they are put back.
class ClipEditor : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static zvtest::TempDir folder;
        dir = &folder;
        zvtest::VideoSpec spec;
        spec.width = 64;
        spec.height = 48;
        spec.seconds = 4;
        spec.toneHz = 440;
        ASSERT_TRUE(zvtest::makeColorVideo(dir->file("clip.mp4"), spec));
        ASSERT_TRUE(zvtest::makeColorImage(dir->file("still.png"), "blue", 64, 48));
        ASSERT_TRUE(zvtest::makeTone(dir->file("music.wav"), 440, 3));
    }
    void SetUp() override { w = std::make_unique<EditorWindow>(); }
    void TearDown() override {
        // Also runs after a failed ASSERT, so a test that stopped in the second language does not
        // pass its titles on to the next one.
        ZVLanguageManager::sharedManager().setCurrentLanguageType(0);
        w.reset();
    }
    // Adds the whole four-second file under any kind. The file stays a video even when the kind
    // says photo, which is enough where only the tabs matter.
    ZVTrackMaterialView* addVideo(quint64 kind = MaterialTypeVideo) {
        return w->add(probed(dir->file("clip.mp4"), kind, 0, 4));
    }
    static zvtest::TempDir* dir;
    std::unique_ptr<EditorWindow> w;
};
zvtest::TempDir* ClipEditor::dir = nullptr;

// The clip as its project record holds it, and what differs between two of them as a patch from `a`
// to `b` (empty when byte-identical).
zv::json::Json savedClip(const ZVTrackMaterialModel& clip) {
    return ZVTrackMaterialModel::jsonMapper().toJson(clip);
}
std::string changes(const zv::json::Json& a, const zv::json::Json& b) {
    // The dumped text decides, and the patch only explains a failure. A patch is a JSON array, so
    // its dump is at least "[]" and cannot be mistaken for the empty string that means no change.
    return a.dump() == b.dump() ? std::string() : zv::json::Json::diff(a, b).dump();
}

TEST_F(ClipEditor, TabsFollowTheClipKind) {
    ZVEditMainView* e = w->editor;
    // The pages start at y 62 below the tab bar and at 20 without one. A single tab gets no bar,
    // and a kind without tabs shows the label in place of Reset. One editor goes through all rows,
    // so a row also fails if something of the kind before is left over.
    const struct {
        quint64 kind;
        int tabs;
        bool bar;
        int tabViewY;
        bool label;
    } cases[] = {
        {MaterialTypePhoto, 4, true, 62, false},      {MaterialTypeVideo, 5, true, 62, false},
        {MaterialTypePIPVideo, 7, true, 62, false},   {MaterialTypePIPPhoto, 6, true, 62, false},
        {MaterialTypePIPSticker, 7, true, 62, false}, {MaterialTypeMusic, 1, false, 20, false},
        {MaterialTypeVoice, 1, false, 20, false},     {MaterialTypeOverlay, 0, false, 20, true},
        {MaterialTypeTransition, 0, false, 20, true},
    };
    // A child counts as visible only while its parents are shown, so the editor has to be up
    // before the checks.
    e->show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        e->setMaterialType(c.kind);
        EXPECT_EQ(e->editTypeArray().size(), c.tabs);
        EXPECT_FALSE(e->editTypeArray().contains(EditTabItemTypeGreenScreen)) << "no kind has the chroma-key tab";
        EXPECT_EQ(e->tabView()->isVisible(), c.tabs > 0);
        if (c.tabs > 0) {
            EXPECT_EQ(e->tabView()->count(), c.tabs);
        }
        EXPECT_EQ(e->segmentView()->isVisible(), c.bar);
        EXPECT_EQ(e->noParameterLabel()->isVisible(), c.label);
        EXPECT_EQ(e->resetButton()->isVisible(), !c.label);
        EXPECT_TRUE(e->cancelButton()->isVisible());
        EXPECT_TRUE(e->doneButton()->isVisible());
        if (c.tabs > 0) {
            EXPECT_EQ(e->tabView()->geometry().y(), c.tabViewY);
        }
    }
    // The layout of a 380 × 460 editor.
    EXPECT_EQ(e->doneButton()->geometry(), QRect(265, 405, 100, 35));
    EXPECT_EQ(e->cancelButton()->geometry(), QRect(155, 405, 100, 35));
    EXPECT_EQ(e->resetButton()->geometry(), QRect(15, 405, 100, 35));
}

TEST_F(ClipEditor, TabBarPicksATabAndIgnoresTheSelectedOne) {
    w->open(addVideo(MaterialTypePhoto));
    ZVEditSegmentView* bar = w->editor->segmentView();
    ASSERT_EQ(bar->buttons().size(), 4);
    // Tabs are 95 points wide with one-point gaps, centred; a bar too narrow for them narrows them.
    EXPECT_DOUBLE_EQ(ZVEditSegmentView::tabWidth(4, 600), 95.0);
    // Four tabs of 95 would need 380, so they share the 350: 350 / 4 = 87.5.
    EXPECT_DOUBLE_EQ(ZVEditSegmentView::tabWidth(4, 350), 87.5);
    // Four tabs of 95 make 380; less three gaps that is 377, or 94.25 for each button. Button 2
    // follows two buttons and two gaps, at 190.5. This x counts from the left of the centred
    // content, not of the 600-point bar.
    EXPECT_EQ(ZVEditSegmentView::buttonFrame(2, 4, QSizeF(600, 32)), QRectF(2 * 94.25 + 2, 0, 94.25, 32));
    EXPECT_EQ(bar->width(), 350);
    EXPECT_EQ(bar->contentView()->geometry(), QRect(0, 0, 350, 32));
    // The same sum for the real bar: (350 - 4 + 1) / 4 = 86.75. Button 2 then starts at 175.5,
    // which rounds to 176.
    const double tab = (87.5 * 4 - 4 + 1) / 4;
    EXPECT_EQ(bar->buttons()[2]->geometry().x(), qRound(2 * tab + 2));
    // QRect::right() is the last column inside the rectangle, so 349 means that the button fills
    // the 350-point bar to its end.
    EXPECT_EQ(bar->buttons()[3]->geometry().right(), 349);
    EXPECT_EQ(bar->buttons()[0]->buttonState(), unsigned(ButtonStateSelected));

    w->click(bar->buttons()[2]);
    EXPECT_EQ(w->editor->currentIndex(), 2);
    EXPECT_EQ(w->editor->tabView()->currentIndex(), 2);
    EXPECT_EQ(bar->buttons()[2]->buttonState(), unsigned(ButtonStateSelected));
    EXPECT_EQ(bar->buttons()[0]->buttonState(), unsigned(ButtonStateNormal));
    // An index beyond the pages changes nothing.
    w->editor->editSegmentView(bar, 9);
    EXPECT_EQ(w->editor->currentIndex(), 2);
    // Titles follow the language; the selected tab stays selected.
    ZVLanguageManager::sharedManager().setCurrentLanguageType(1);
    zv::NotificationCenter::defaultCenter().postNotification(N::ChangeLanguageNotification);
    // The expected title is looked up after the switch, so it is in the new language too.
    EXPECT_EQ(bar->buttons()[1]->title(), ZVEditEnum::stringFromTabItemType(6));
    EXPECT_EQ(w->editor->currentIndex(), 2);
}

TEST_F(ClipEditor, ATextClipGetsNoTabsOfTheClipBefore) {
    ZVTrackMaterialView* video = addVideo();
    w->open(video);
    // The pointer is used again after the text clip has emptied the tab view, so the page must
    // outlive its removal from there.
    ZVEditPage* videoPage = w->editor->existingPageForTab(0);
    ASSERT_NE(videoPage, nullptr);
    auto text = std::make_shared<ZVTrackMaterialModel>();
    text->setMaterialType(MaterialTypeText);
    text->setMediaRightTime(3);
    text->setMediaTotalTime(3);
    // The text clip is handed over as a bare model; it has no view on the timeline.
    w->editor->configure(EditViewShowTypeText, {{K::materialModel, QVariant::fromValue(text)}});
    EXPECT_TRUE(w->editor->isTextMode());
    EXPECT_TRUE(w->editor->editTypeArray().isEmpty());
    EXPECT_EQ(w->editor->tabView()->count(), 0);
    EXPECT_FALSE(w->editor->cancelButton()->isVisible());
    EXPECT_FALSE(w->editor->resetButton()->isVisible());
    EXPECT_TRUE(w->editor->doneButton()->isVisible());
    // The video page still holds the video clip's records.
    EXPECT_EQ(static_cast<SetUpMainVideoView*>(videoPage)->media(), video->materialModel()->media());
    // A video clip after the text clip shows its tabs and Cancel again.
    w->open(video);
    EXPECT_FALSE(w->editor->isTextMode());
    EXPECT_EQ(w->editor->editTypeArray().size(), 5);
    EXPECT_TRUE(w->editor->cancelButton()->isVisible());
}

TEST_F(ClipEditor, OkAndCancelCloseAndReportOnce) {
    ZVTrackMaterialView* cell = addVideo();
    cell->setTransitionSelected(true); // a selected transition: no parameters
    w->open(cell);
    // A video clip has five tabs of its own, but the selected transition takes precedence and
    // leaves the editor with nothing to set.
    EXPECT_TRUE(w->editor->noParameterLabel()->isVisible());
    EXPECT_FALSE(w->libraryContent->isVisible()) << "the library under the editor is hidden";
    w->click(w->editor->doneButton());
    // This has to be an ASSERT, because back() below needs a log that is not empty. The reference
    // taken there points into the log, so it must be read before anything is posted or cleared.
    ASSERT_EQ(w->count(N::EditVideoDoneNotification), 1);
    const QVariantMap& info = w->posted.back().info;
    // OK hands over the very objects the clip holds, not copies, together with the original media
    // it kept.
    EXPECT_EQ(info.value(K::trackMedia).value<VEMediaPtr>(), cell->materialModel()->media());
    EXPECT_NE(info.value(K::originMedia).value<VEMediaPtr>(), nullptr);
    EXPECT_EQ(info.value(K::changedAudio).value<VEAudioPtr>(), cell->materialModel()->audio());
    EXPECT_EQ(ZVEditViewManager::sharedManager().editViewShowType(), quint64(EditViewShowTypeNone));
    EXPECT_FALSE(w->editor->isVisible());
    EXPECT_TRUE(w->libraryContent->isVisible());
    // The shell's way out after OK does nothing more.
    w->editor->removePanel();
    EXPECT_EQ(w->count(N::EditVideoDoneNotification), 1);

    cell->setTransitionSelected(false);
    w->open(cell);
    w->editor->removePanel(); // the shell closing the open editor is OK
    w->editor->removePanel();
    // One again rather than two, because w->open starts with an empty log. The second removePanel
    // finds the editor closed and adds nothing.
    EXPECT_EQ(w->count(N::EditVideoDoneNotification), 1);

    w->open(cell);
    w->click(w->editor->cancelButton());
    EXPECT_EQ(w->count(N::EditVideoCancelNotification), 1);
    // Cancel must not also look like OK to those who listen for the done notification.
    EXPECT_EQ(w->count(N::EditVideoDoneNotification), 0);
    EXPECT_TRUE(w->libraryContent->isVisible());
}

TEST_F(ClipEditor, ScreenshotsOfAVideoAPictureAndAMusicClip) {
    const QString out = QDir::temp().filePath(QStringLiteral("zv-editor-shots"));
    QDir().mkpath(out);
    ZVTrackMaterialView* video = addVideo();
    // Placed at 4, where the four-second video ends.
    ZVTrackMaterialView* photo = w->add(probed(dir->file("still.png"), MaterialTypePhoto, 0, 3), 4);
    ZVTrackMaterialView* music = w->add(probed(dir->file("music.wav"), MaterialTypeMusic, 0, 3), 0);
    for (int language : {0, 1}) {
        ZVLanguageManager::sharedManager().setCurrentLanguageType(language);
        zv::NotificationCenter::defaultCenter().postNotification(N::ChangeLanguageNotification);
        for (auto [cell, name] : {std::pair{video, "video"}, std::pair{photo, "photo"}, std::pair{music, "music"}}) {
            ASSERT_NE(cell, nullptr);
            w->open(cell);
            QCoreApplication::processEvents();
            const QImage shot = w->editor->grab().toImage();
            ASSERT_FALSE(shot.isNull());
            // The OK button is drawn in its blue.
            const QColor ok = shot.pixelColor(w->editor->doneButton()->geometry().topLeft() + QPoint(8, 4));
            EXPECT_GT(ok.blue(), 200) << name;
            shot.save(out + QStringLiteral("/%1-%2.png").arg(QString::fromLatin1(name), language ? "zh" : "en"));
            // Leaving by Cancel closes the editor for the next clip and keeps this one unchanged
            // for the second language.
            w->click(w->editor->cancelButton());
        }
    }
}

// ---- Transition length ----

TEST_F(ClipEditor, TransitionLengthIsTypedClampedAndFinishedOnEveryWayOut) {
    auto clip = std::make_shared<ZVTrackMaterialModel>();
    auto transition = std::make_shared<ZVTrackMaterialModel>();
    transition->setMaterialType(MaterialTypeTransition);
    transition->setName(QStringLiteral("Fade"));
    transition->setMediaRightTime(2.5);
    clip->setTransitionModel(transition);
    // The cast is unchecked and relies on the Transition slot being registered with this panel
    // type. The library becomes the Qt parent and deletes the panel with itself.
    auto* panel = static_cast<ZVEditTransView*>(ZVEditPanelRegistry::factory(ZVEditPanelSlot::Transition)(w->library));
    panel->setParent(w->library);
    panel->setGeometry(w->library->rect());
    panel->configure(EditViewShowTypeTransition, {{K::materialModel, QVariant::fromValue(clip)}});
    panel->show();
    ZVEditViewManager::sharedManager().setEditViewShowType(EditViewShowTypeTransition);
    // Opening posts the length once by itself, without altering it.
    EXPECT_EQ(w->count(N::TransTimeChangedNotification), 1);
    EXPECT_DOUBLE_EQ(transition->mediaRightTime(), 2.5);
    EXPECT_EQ(panel->sliderView()->textField()->stringValue(), QStringLiteral("2.5"));

    // Lengths are held between 0.1 and 5: 7 becomes 5.0 and 0 becomes 0.1, while an empty field
    // gives 1.0. The lower limit is compared as double(0.1f), about 0.1000000015, because a plain
    // 0.1 is too far off for EXPECT_DOUBLE_EQ.
    const struct {
        const char* typed;
        double length;
    } cases[] = {{"7", 5.0}, {"0", double(0.1f)}, {"", 1.0}, {"3", 3.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ZVLabel* field = panel->sliderView()->textField();
        QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
        ASSERT_TRUE(field->isEditing());
        field->fieldEditor()->selectAll();
        // The empty case types nothing afterwards, so without this key the old number would stay
        // in the field.
        QTest::keyClick(field->fieldEditor(), Qt::Key_Backspace);
        QTest::keyClicks(field->fieldEditor(), QString::fromLatin1(c.typed));
        // No Enter is sent: the click elsewhere in the window is what ends the editing and commits
        // the value.
        QTest::mouseClick(&w->window, Qt::LeftButton, {}, QPoint(1090, 400));
        EXPECT_DOUBLE_EQ(transition->mediaRightTime(), c.length);
    }
    // Cancel puts the handed-over length back and still has the engine rebuilt.
    w->click(panel->cancelButton());
    EXPECT_DOUBLE_EQ(transition->mediaRightTime(), 2.5);
    EXPECT_EQ(w->count(N::TransDoneActionNotification), 1);
    EXPECT_EQ(ZVEditViewManager::sharedManager().editViewShowType(), quint64(EditViewShowTypeNone));

    // Closed from outside after a change: the length stays and the engine hears of it as on Done.
    panel->configure(EditViewShowTypeTransition, {{K::materialModel, QVariant::fromValue(clip)}});
    panel->show();
    ZVEditViewManager::sharedManager().setEditViewShowType(EditViewShowTypeTransition);
    panel->sliderView()->setCurrentValue(4.0);
    panel->removePanel();
    EXPECT_DOUBLE_EQ(transition->mediaRightTime(), 4.0);
    // This test never calls w->open, so the counts add up: one from Cancel and one from this
    // close.
    EXPECT_EQ(w->count(N::TransDoneActionNotification), 2);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(ZVEditViewManager::sharedManager().editViewShowType(), quint64(EditViewShowTypeNone));
    panel->removePanel();
    EXPECT_EQ(w->count(N::TransDoneActionNotification), 2);

    // Both languages, saved for people to look at; the caption before the name is shown whole.
    panel->show();
    for (const auto& [language, name, caption] :
         {std::tuple{0u, "en", QStringLiteral("Transition:")}, std::tuple{1u, "zh", QStringLiteral("转场：")}}) {
        ZVLanguageManager::sharedManager().switchLanguageAndNotify(language);
        ZVLabel* shown = nullptr;
        for (ZVLabel* label : panel->findChildren<ZVLabel*>()) {
            // The label is found by its text, so a caption left in the other language leaves shown
            // null and fails below.
            shown = label->stringValue() == caption ? label : shown;
        }
        ASSERT_NE(shown, nullptr) << name;
        // Measured in the label's own font, a width of at least the text's advance means that
        // nothing is cut off.
        EXPECT_GE(shown->width(), QFontMetrics(shown->font()).horizontalAdvance(caption)) << name;
        EXPECT_GE(shown->x(), 0) << name;
        panel->grab().save(zvtest::screenshotPath(QStringLiteral("transition-length-%1.png").arg(name)));
    }
    ZVLanguageManager::sharedManager().switchLanguageAndNotify(0);
    panel->hide();
}

} // namespace

// The editor leaves a clip exactly as it found it unless the user changes something: a page opened and
// closed with OK changes no byte of the saved clip and makes no undo step, and Cancel after Reset puts
// every number back, for every clip kind and every page of its editor.
TEST_F(ClipEditor, OkWithoutAChangeAndCancelAfterResetLeaveEveryClipAsItWas) {
    struct Kind {
        const char* name;
        quint64 type;
        const char* file;
    };
    const Kind kinds[] = {
        {"video", MaterialTypeVideo, "clip.mp4"},
        {"photo", MaterialTypePhoto, "still.png"},
        {"pip video", MaterialTypePIPVideo, "clip.mp4"},
        {"pip photo", MaterialTypePIPPhoto, "still.png"},
        {"pip sticker", MaterialTypePIPSticker, "still.png"},
        {"music", MaterialTypeMusic, "music.wav"},
    };
    double at = 0;
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        ZVTrackMaterialView* cell = w->add(probed(dir->file(kind.file), kind.type, 0, 3), at);
        ASSERT_TRUE(cell);
        // Each clip lasts 3 and the next starts 4 later, at 0, 4, 8 and so on, so they never
        // overlap.
        at += 4;
        const ZVTrackMaterialModelPtr clip = cell->materialModel();
        // Away from every default, so that each page's Reset has something to change; the editor shown
        // once places the clip as the preview does.
        if (const VEMediaPtr m = clip->media(); m && kind.type != MaterialTypeMusic) {
            m->setVideoRotate(90);
            m->setVideoFlip(1);
            m->setScale(0.8f);
            m->setAlpha(0.7f);
            const SLIDE_RECT s = m->showRect();
            // Opposite sides move by the same amount, so the rectangle shifts and keeps its size.
            m->setShowRect(makeSlideRect(s.left + 0.0371f, s.top + 0.0213f, s.right + 0.0371f, s.bottom + 0.0213f));
            w->open(cell);
            // This OK comes before the first snapshot, so whatever placement the first opening
            // makes belongs to the starting state and is not reported as a change.
            w->click(w->editor->doneButton());
        }
        if (const VEAudioPtr a = clip->audio()) {
            a->setAudioFactor(0.6);
        }
        const QList<quint64> tabs = ZVEditEnum::tabListForMaterialType(kind.type);
        ASSERT_FALSE(tabs.isEmpty());
        for (qint64 tab = 0; tab < tabs.size(); ++tab) {
            SCOPED_TRACE(tabs[int(tab)]);
            // Taken anew for every tab, so a change is blamed on the page that made it and not on
            // those after it.
            const zv::json::Json before = savedClip(*clip);
            // The undo list is shared and may already hold steps, so its size is compared with
            // this one and not with zero.
            const qsizetype steps = ZVTrackUndoManager::sharedManager().undoArray().size();
            w->open(cell);
            // Called directly instead of clicking a tab, because a kind with a single tab, such as
            // music, has its bar hidden.
            w->editor->editSegmentView(w->editor->segmentView(), tab);
            w->click(w->editor->doneButton());
            EXPECT_EQ(changes(before, savedClip(*clip)), "") << "opening the page and OK changed the clip";
            EXPECT_EQ(ZVTrackUndoManager::sharedManager().undoArray().size(), steps) << "OK made an undo step";

            w->open(cell);
            w->editor->editSegmentView(w->editor->segmentView(), tab);
            // The tab is picked first, so that Reset is tried with each page in front.
            w->click(w->editor->resetButton());
            w->click(w->editor->cancelButton());
            // Compared with the snapshot from before the OK round, so both rounds together must
            // leave the clip byte for byte the same.
            EXPECT_EQ(changes(before, savedClip(*clip)), "") << "Cancel after Reset did not put the clip back";
            EXPECT_EQ(ZVTrackUndoManager::sharedManager().undoArray().size(), steps);
        }
    }
}
