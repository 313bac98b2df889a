// Every clip editing panel as the user meets it in the whole editor, in English and in Chinese: opened
// from its command, each page of the clip editor in turn, saved as a screenshot for people to look at,
// and checked for what a screenshot shows at a glance: no text cut short, nothing outside the panel.
#include "data/project_test_support.h"
#include "editor_session.h"
#include "fixtures/media_fixtures.h"
#include "support/hang_bound.h"
#include "support/test_paths.h"

#include "data/VEMediaHelper.h"
#include "data/ZVLanguageManager.h"
#include "data/ZVProjectManager.h"
#include "data/ZVTrackMaterialModel.h"
#include "editing/ZVEditEnum.h"
#include "editing/ZVEditMainView.h"
#include "editing/ZVEditSegmentView.h"
#include "editing/ZVEditTransView.h"
#include "editing/ZVMosaicView.h"
#include "editing/ZVTransferController.h"
#include "kit/ZVButton.h"
#include "kit/ZVTextFieldBase.h"
#include "platform/Dispatch.h"
#include "platform/Paths.h"
#include "shell/AppDelegate.h"
#include "shell/HomeViewController.h"
#include "shell/MainWindowController.h"
#include "timeline/ZVTrackContent.h"
#include "timeline/ZVTrackMaterialView.h"
#include "timelineviews/ZVBottomMainView.h"
#include "timelineviews/ZVTrackMainView.h"

#include <QAction>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Writes a small project with its own media, opens it in the editor once, then goes through the
// panels in one round per language. Within a round each panel is opened on a clip or a junction,
// given time to draw, grabbed to a PNG, searched for faults and closed before the next. The search
// walks the panel's visible child widgets, and its findings are reported as non-fatal failures, so
// one run can list the faults of several panels. Both rounds share the same open project and
// window, so what one round leaves on the timeline is there for the next.
auto* const kTree = ::testing::AddGlobalTestEnvironment(new projtest::PrivateTree);

// Three video clips and a picture on the main track, a music clip below them.
bool writeProject(const QString& video, const QString& picture, const QString& music, const QString& path) {
    const ZVTrackMaterialModelPtr source = VEMediaHelper::getLocalMediaInfo(video);
    const ZVTrackMaterialModelPtr still = VEMediaHelper::getLocalMediaInfo(picture);
    const ZVTrackMaterialModelPtr tune = VEMediaHelper::getLocalMediaInfo(music);
    // Stops before anything is written when one of the three files gives no media info; SetUp
    // asserts on the result.
    if (!source || !still || !tune) {
        return false;
    }
    // The row order has to agree with the keys of the dictionary below: "0" holds the main track's
    // clips and "1" the music.
    std::vector<ZVTrackCategoryModel> rows{ZVTrackCategoryModel(TrackTypeMain), ZVTrackCategoryModel(TrackTypeAudio)};
    ZVMaterialArrayDic dic;
    // Each clip is its own copy with its own start: 0, 3 and 6 s. With the picture at 9 s the main
    // track runs to 12 s without a gap, so neighbouring clips meet at a junction.
    for (int i = 0; i < 3; ++i) {
        ZVTrackMaterialModelPtr m = source->copy();
        m->setMaterialType(MaterialTypeVideo);
        m->setMediaLeftTime(0);
        m->setMediaRightTime(3);
        m->setMediaOriginTime(3.0 * i);
        // placed as the editor stores a clip it placed: fitted into the frame (4:3 in 16:9)
        m->media()->setShowRect(makeSlideRect(0.125f, 0, 0.875f, 1));
        dic[QStringLiteral("0")].push_back(m);
    }
    ZVTrackMaterialModelPtr p = still->copy();
    p->setMaterialType(MaterialTypePhoto);
    p->setMediaLeftTime(0);
    p->setMediaRightTime(3);
    p->setMediaOriginTime(9);
    // The still is 160x90, already 16:9, so it takes the whole frame, where the 4:3 video takes
    // only three quarters of the width.
    p->media()->setShowRect(makeSlideRect(0, 0, 1, 1));
    dic[QStringLiteral("0")].push_back(p);
    ZVTrackMaterialModelPtr a = tune->copy();
    a->setMaterialType(MaterialTypeMusic);
    a->setMediaLeftTime(0);
    a->setMediaRightTime(3);
    a->setMediaOriginTime(0);
    dic[QStringLiteral("1")].push_back(a);
    ZVProjectManager writer;
    writer.setAspectRationType(AspectRationType16_9);
    return writer.saveDocAsFile(path, rows, dic);
}

using e2e::shown;

// Makes wrapped text comparable with its source: joining the displayed lines loses the spaces and
// line breaks at the wraps. The ellipsis goes too, so a text that has one of its own still
// matches, while a shortened one differs by its lost letters: "Transition le…" gives
// "Transitionle", not "Transitionlength".
QString squeezed(QString s) {
    s.remove(QLatin1Char(' ')).remove(QLatin1Char('\n')).remove(QChar(0x2026));
    return s;
}

// What a look at `panel` would find wrong: a visible text drawn shorter than it is, or a visible
// control reaching outside the panel.
QStringList faultsOf(QWidget* panel) {
    QStringList faults;
    const QRect inside = panel->rect();
    for (QWidget* w : panel->findChildren<QWidget*>()) {
        // Visibility is asked relative to the panel, so the controls of pages that are not the
        // current one are passed over.
        if (!w->isVisibleTo(panel) || w->width() <= 0 || w->height() <= 0) {
            continue;
        }
        const QString name =
            w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
        QString text;
        bool cut = false;
        // The first cast that matches decides how the text is measured. A widget of none of these
        // kinds keeps an empty text and is neither measured nor checked for its place.
        if (auto* f = qobject_cast<ZVTextFieldBase*>(w)) {
            text = f->stringValue();
            // a field being edited shows its editor, which scrolls
            cut = !f->isEditing() && !text.trimmed().isEmpty() &&
                  squeezed(f->displayedLines().join(QString())) != squeezed(text);
        } else if (auto* b = qobject_cast<QCheckBox*>(w)) {
            text = b->text();
            // The size hint covers the check mark and its spacing as well as the text, so the
            // whole control is compared.
            cut = !text.isEmpty() && b->sizeHint().width() > b->width();
        } else if (auto* b = qobject_cast<ZVButton*>(w)) {
            text = b->title();
            // Only the text's own width counts, without any padding: 58 pixels of text in a 60
            // pixel button pass, 61 do not.
            cut = !text.isEmpty() && QFontMetrics(b->font()).horizontalAdvance(text) > b->width();
        } else if (auto* l = qobject_cast<QLabel*>(w)) {
            text = l->text();
            // A label that wraps or shows a pixmap is left out, because its one-line width says
            // nothing about what is cut.
            cut = !text.isEmpty() && !l->wordWrap() && l->pixmap().isNull() && l->sizeHint().width() > l->width();
        }
        if (cut) {
            faults << QStringLiteral("%1 \"%2\" cut at %3 wide").arg(name, text).arg(w->width());
        }
        // controls only: a scrolled page's content may be taller than its view
        if (!text.isEmpty() && w->parentWidget() && !w->parentWidget()->inherits("QAbstractScrollArea")) {
            // Mapped into the panel's coordinates, since a nested control's own position is
            // relative to its parent.
            const QRect at(w->mapTo(panel, QPoint(0, 0)), w->size());
            const QWidget* viewport = w;
            bool scrolled = false;
            // Climbs from the control to the panel, looking for the name Qt gives a scroll area's
            // viewport. Anything below such a viewport, however deep, may lie outside the panel
            // until it is scrolled to.
            while ((viewport = viewport->parentWidget()) && viewport != panel) {
                scrolled = scrolled || viewport->objectName() == QLatin1String("qt_scrollarea_viewport");
            }
            // The whole rectangle must fit: touching the edge is allowed, one pixel beyond it is a
            // fault.
            if (!scrolled && !inside.contains(at)) {
                faults << QStringLiteral("%1 \"%2\" outside the panel").arg(name, text);
            }
        }
    }
    return faults;
}

class PanelLooks : public ::testing::Test {
protected:
    // A failed assertion here skips the test body but not TearDown, which therefore copes with an
    // editor that never came up.
    void SetUp() override {
        const QString video = QString::fromStdString(dir.file("clip.mp4"));
        const QString picture = QString::fromStdString(dir.file("still.png"));
        const QString music = QString::fromStdString(dir.file("tune.wav"));
        zvtest::VideoSpec spec;
        spec.seconds = 3;
        spec.toneHz = 440;
        ASSERT_TRUE(zvtest::makeColorVideo(video.toStdString(), spec));
        ASSERT_TRUE(zvtest::makeColorImage(picture.toStdString(), "0x2050C0", 160, 90));
        ASSERT_TRUE(zvtest::makeTone(music.toStdString(), 440, 3));
        const QString project = QString::fromStdString(dir.file("looks.zvp"));
        ASSERT_TRUE(writeProject(video, picture, music, project));

        // The open counts as done when the main track has its four cells, three videos and the
        // picture.
        home = e2e::openProject(
            app, project,
            [](ZVTrackContent* c) { return c->materialViewDic()->value(QStringLiteral("0")).size() == 4; }, 60000);
        ASSERT_NE(home, nullptr) << "the project did not open";
        content = home->bottomMainView()->trackMainView()->contentView();
        window = home->window();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    void TearDown() override {
        // The language manager is shared by the whole process and the test ends in Chinese, so
        // English is put back for whatever runs next, also after a failure.
        ZVLanguageManager::sharedManager().switchLanguageAndNotify(ZVLanguageTypeEnglish);
        if (app && app->mainWC()) {
            app->mainWC()->close();
        }
        app.reset();
    }

    // The condition is never true, so the event loop runs for the full time and queued events,
    // timers and redraws get their turn.
    void settle(int ms = 150) {
        zv::Dispatch::runMainLoopUntil([] { return false; }, ms);
    }
    void click(QWidget* w) {
        // A fatal assertion leaves only this helper: the test is marked failed, but its caller
        // carries on.
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        settle();
    }
    // The i-th clip of a kind on the timeline.
    ZVTrackMaterialView* cell(quint64 kind, int i) const {
        // The index is used up only by cells of the wanted kind, because the decrement comes last
        // in the condition. For index 1 the first video takes it to 0 and the second is returned.
        // The count follows the order of the row's list, which need not be time order; too few
        // cells give null.
        for (const auto& row : *content->materialViewDic()) {
            for (ZVTrackMaterialView* c : row) {
                if (c && c->materialModel() && c->materialModel()->materialType() == kind && i-- == 0) {
                    return c;
                }
            }
        }
        return nullptr;
    }
    void select(ZVTrackMaterialView* c) {
        ASSERT_NE(c, nullptr);
        content->scrollContentView(c->materialModel()->mediaOriginTime());
        // Half a second into the clip puts the playhead clearly inside it: 3.5 s for the clip that
        // starts at 3 s.
        home->bottomMainView()->trackMainView()->setSeekTime(c->materialModel()->mediaOriginTime() + 0.5);
        settle(100);
        click(c);
    }
    QWidget* open(ZVTrackMaterialView* c, const char* command, const char* name) {
        select(c);
        app->menuItem(QString::fromLatin1(command))->trigger();
        // The result of the wait is not needed: if the panel has not come within 5 s, the lookup
        // at the end returns null and the caller reports it.
        zv::Dispatch::runMainLoopUntil([&] { return shown(window, QString::fromLatin1(name)) != nullptr; }, 5000);
        settle(400); // the still frame and the preview's first picture
        return shown(window, QString::fromLatin1(name));
    }
    // Saves the panel as the user sees it in the window and reports what a look would find wrong.
    void look(QWidget* panel, const QString& shot) {
        ASSERT_NE(panel, nullptr) << shot.toStdString();
        settle(50);
        // The language is part of the file name, as in panel-crop-en.png and panel-crop-zh.png, so
        // the second round does not overwrite the first.
        panel->grab().save(zvtest::screenshotPath(QStringLiteral("panel-%1-%2.png").arg(shot, language)));
        const QStringList faults = faultsOf(panel);
        EXPECT_TRUE(faults.isEmpty()) << shot.toStdString() << " in " << language.toStdString() << ":\n"
                                      << faults.join(QLatin1Char('\n')).toStdString();
    }

    // Members are destroyed in reverse order, so the directory with the project and its media
    // outlives the editor that uses them.
    zvtest::TempDir dir;
    std::unique_ptr<AppDelegate> app;
    HomeViewController* home = nullptr;
    ZVTrackContent* content = nullptr;
    QWidget* window = nullptr;
    // Set at the start of each round, before the first look, which needs it for file names and
    // messages.
    QString language;
};

TEST_F(PanelLooks, EveryPanelIsWholeInEnglishAndChinese) {
    for (const auto& [type, name] : {std::pair{ZVLanguageTypeEnglish, "en"}, std::pair{ZVLanguageTypeChinese, "zh"}}) {
        ZVLanguageManager::sharedManager().switchLanguageAndNotify(type);
        language = QString::fromLatin1(name);
        settle();

        // The clip editor, every page of a video, a picture and a music clip.
        for (const auto& [clip, kind] :
             {std::pair{cell(MaterialTypeVideo, 0), "video"}, std::pair{cell(MaterialTypePhoto, 0), "picture"},
              std::pair{cell(MaterialTypeMusic, 0), "music"}}) {
            // The cast rests on the object name alone; a panel that did not open stays null
            // through it and is caught by the next line.
            auto* editor = static_cast<ZVEditMainView*>(open(clip, "Menu_EditClip", "ZVEditMainView"));
            ASSERT_NE(editor, nullptr) << kind;
            const QList<quint64> tabs = editor->editTypeArray();
            for (int i = 0; i < tabs.size(); ++i) {
                // The editor opens on its first page, so only later pages need a click. Button i
                // belongs to tab i, and a missing button comes back as null, which click reports.
                if (i > 0) {
                    click(editor->segmentView()->buttons().value(i));
                }
                // A tab without an identifier is named by its number, so that its screenshot still
                // gets a name of its own.
                look(editor, QStringLiteral("%1-%2").arg(QString::fromLatin1(kind),
                                                         ZVEditEnum::identifierFromTabItemType(tabs[i]).isEmpty()
                                                             ? QString::number(tabs[i])
                                                             : ZVEditEnum::identifierFromTabItemType(tabs[i])));
            }
            click(shown(editor, QStringLiteral("EditCancelButton")));
        }

        QWidget* crop = open(cell(MaterialTypeVideo, 1), "Menu_Crop", "ZVTailorView");
        look(crop, QStringLiteral("crop"));
        click(shown(crop, QStringLiteral("ZVTailorViewCancelButton")));

        QWidget* zoom = open(cell(MaterialTypeVideo, 1), "Menu_Zoom", "ZVZoomView");
        look(zoom, QStringLiteral("zoom"));
        click(shown(zoom, QStringLiteral("ZVZoomViewCancelButton")));

        auto* mosaic = static_cast<ZVMosaicView*>(open(cell(MaterialTypeVideo, 1), "Menu_Mosaic", "ZVMosaicView"));
        ASSERT_NE(mosaic, nullptr);
        // One item of each kind is added first, so that the look takes in what the panel shows for
        // them and not just its empty state.
        click(mosaic->addMosaicButton());
        click(mosaic->addDeLogoButton());
        look(mosaic, QStringLiteral("mosaic"));
        click(shown(mosaic, QStringLiteral("MosaicCancelButton")));

        // The transition length panel, opened by a double-click on the junction's marker.
        if (!shown(window, QStringLiteral("ZVTrackTransitionView"))) {
            // Reached only when no marker is in sight yet. A one-second dissolve then goes on
            // junction 0, where the clips starting at 0 and 3 s meet.
            auto transition = std::make_shared<ZVTrackMaterialModel>();
            transition->setMaterialType(MaterialTypeTransition);
            transition->setFilePath(zv::Paths::resourcePath(QStringLiteral("transitions/dissolve/config.json")));
            transition->setMediaRightTime(1.0);
            ASSERT_TRUE(content->addTransitionModel(transition, 0));
        }
        // A marker sits where a clip ends, so that point is scrolled into view before the marker
        // is looked up and its position taken.
        content->scrollContentView(cell(MaterialTypeVideo, 0)->materialModel()->timelineEnd());
        settle();
        QWidget* marker = shown(window, QStringLiteral("ZVTrackTransitionView"));
        ASSERT_NE(marker, nullptr);
        // Sent to the native window at the marker's place in it, so Qt picks the widget under the
        // pointer as it would for a real mouse. This works only while the marker is in sight.
        QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, marker->mapTo(window, marker->rect().center()));
        ASSERT_TRUE(zv::Dispatch::runMainLoopUntil(
            [&] { return shown(window, QStringLiteral("ZVEditTransView")) != nullptr; }, zvtest::kHangMs));
        settle();
        QWidget* trans = shown(window, QStringLiteral("ZVEditTransView"));
        look(trans, QStringLiteral("transition-length"));
        click(shown(trans, QStringLiteral("TransDoneButton")));

        // The reverse conversion window, as it shows while it runs.
        ZVTransferController reverse(window);
        // No conversion runs: the window is filled by hand, with texts taken in the round's
        // language.
        reverse.setFileName(localizedString(QStringLiteral("Converting")));
        reverse.setTitleString(localizedString(QStringLiteral("Reverse")));
        reverse.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&reverse));
        look(&reverse, QStringLiteral("reverse"));
        reverse.hide();
        // The reverse window may have taken the activation, so the main window gets it back before
        // the next round works in it.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
}

} // namespace
