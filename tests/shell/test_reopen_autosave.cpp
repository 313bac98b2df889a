// A project saved, opened again through the editor's own commands and autosaved is written back as
// the very file it was read from: its rows (empty ones too), clips, ratio and playhead.
#include "shell_test_support.h"

#include "fixtures/media_fixtures.h"
#include "shell/HomeViewController.h"
#include "shell/MainTitleView.h"
#include "shell/MainWindowController.h"
#include "shell/WelcomeWindowController.h"
#include "support/text_diff.h"
#include "timeline/ZVTrackContent.h"
#include "timelineviews/ZVBottomMainView.h"
#include "timelineviews/ZVTrackMainView.h"

#include <QTest>

#include <functional>

namespace {

auto* const kTree = ::testing::AddGlobalTestEnvironment(new projtest::PrivateTree);
auto* const kServices = ::testing::AddGlobalTestEnvironment(new shelltest::Services);

class ReopenAutosave : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The golden projects name their media beside them.
        static zvtest::TempDir folder;
        media = &folder;
        zvtest::VideoSpec spec;
        spec.seconds = 6;
        spec.toneHz = 440;
        ASSERT_TRUE(zvtest::makeColorVideo(media->file("tone.mp4"), spec));
        ASSERT_TRUE(zvtest::makeColorImage(media->file("blue.png"), "blue", 64, 48));
        ASSERT_TRUE(zvtest::makeTone(media->file("music.wav"), 330, 6));
    }
    void SetUp() override {
        app = shelltest::launchedEditor([this](const QString& text) { warnings << text; },
                                        [this](QWidget*, const QString&, const QString&) { return savePanelAnswer; },
                                        [this](QWidget*, const QString&) { return openPanelAnswer; });
        ASSERT_TRUE(QTest::qWaitForWindowActive(app->welcomeWindow()));
    }
    void TearDown() override {
        app.reset();
        HomeViewController::destroyTimelineVideo();
    }

    ZVTrackContent* track() const { return app->homeVC()->bottomMainView()->trackMainView()->contentView(); }
    static QString mediaFile(const char* name) { return QString::fromStdString(media->file(name)); }

    // File > New in a ratio: the welcome window's New the first time, the menu's after.
    void newProject(int ratio) {
        if (app->mainWC() && app->mainWC()->isVisible()) {
            app->newProjectFromMenu(ratio);
        } else {
            ZVProjectManager::sharedManager().setIsNewFile(true);
            app->newProject(ratio);
        }
        ASSERT_TRUE(QTest::qWaitForWindowActive(app->mainWC()));
        ASSERT_TRUE(shelltest::waitFor([this] { return app->homeVC()->isOpenedFile(); }));
    }
    // File > Save As to `path`, landed.
    void saveAs(const QString& path) {
        savePanelAnswer = path;
        app->saveProjectAs();
        ZVProjectManager::sharedManager().waitForSaves();
        ASSERT_TRUE(QFileInfo::exists(path)) << "Save As wrote nothing";
    }
    // File > Open of `path`, the timeline loaded.
    void open(const QString& path) {
        openPanelAnswer = path;
        app->openProject();
        ASSERT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
        ASSERT_TRUE(shelltest::waitFor([this, path] {
            return app->homeVC()->isOpenedFile() && ZVProjectManager::sharedManager().projectFile() == path;
        }));
    }
    // The autosave's next write, landed: an opened project is written once it counts as changed.
    void autosave() {
        ZVProjectManager& pm = ZVProjectManager::sharedManager();
        pm.setIsProjectChanged(true);
        ASSERT_TRUE(app->homeVC()->autosaveDraft());
        pm.waitForSaves();
        ASSERT_TRUE(shelltest::waitFor([&pm] { return !pm.isProjectChanged(); }));
    }

    std::unique_ptr<AppDelegate> app;
    QStringList warnings;
    QString savePanelAnswer;
    QString openPanelAnswer;
    zvtest::TempDir dir;
    static inline zvtest::TempDir* media = nullptr;
};

ZVTrackMaterialModelPtr probed(const QString& path, quint64 kind, double seconds) {
    ZVTrackMaterialModelPtr m = VEMediaHelper::getLocalMediaInfo(path);
    m->setMaterialType(kind);
    m->setMediaLeftTime(0);
    m->setMediaRightTime(seconds);
    return m;
}

// The first row of a kind at or after `from`.
qint64 rowOf(const ZVTrackContent& t, quint64 kind, qint64 from = 0) {
    for (qint64 i = from; i < t.dataSourceArray().size(); ++i) {
        if (t.dataSourceArray()[i].trackType() == kind) {
            return i;
        }
    }
    return -1;
}

TEST_F(ReopenAutosave, ASavedProjectReopenedAutosavesTheSameFile) {
    struct Case {
        std::string name;
        int ratio;
        // What the user does to the new project before saving it.
        std::function<void(ZVTrackContent&)> edit;
        // Or the golden project the user opens in it instead.
        const char* golden = nullptr;
    };
    const auto clipOnMain = [](ZVTrackContent& t) {
        t.addMaterialViewWithSeekTime(probed(mediaFile("tone.mp4"), MaterialTypeVideo, 2), 0);
    };
    std::vector<Case> cases;
    for (int ratio = AspectRationType16_9; ratio <= AspectRationType6_7; ++ratio) {
        cases.push_back({"new empty project, ratio " + std::to_string(ratio), ratio, {}});
    }
    cases.push_back({"new project with a clip (its voice row empty)", AspectRationType9_16, clipOnMain});
    cases.push_back({"empty rows between full ones", AspectRationType4_3, [&](ZVTrackContent& t) {
                         clipOnMain(t);
                         t.addMaterialViewWithSeekTime(probed(mediaFile("blue.png"), MaterialTypePhoto, 1), 2);
                         // Two more picture-in-picture rows and a second music row, as the add-row menu makes
                         // them; clips on the first and the third picture-in-picture rows and the second
                         // music row, none on the text and voice rows.
                         t.addContent(ZVTrackCategoryModel(TrackTypePIP));
                         t.addContent(ZVTrackCategoryModel(TrackTypePIP));
                         t.addContent(ZVTrackCategoryModel(TrackTypeAudio));
                         const qint64 pip = rowOf(t, TrackTypePIP);
                         t.setSeekTime(0.5);
                         t.addMaterialViewToTrackWithIndex(probed(mediaFile("blue.png"), MaterialTypePIPPhoto, 1), pip);
                         t.setSeekTime(1);
                         t.addMaterialViewToTrackWithIndex(probed(mediaFile("blue.png"), MaterialTypePIPPhoto, 1),
                                                           pip + 2);
                         t.addMaterialViewToTrackWithIndex(probed(mediaFile("music.wav"), MaterialTypeMusic, 1),
                                                           rowOf(t, TrackTypeAudio) + 1);
                         t.setSeekTime(1.5); // the playhead where the user left it
                     }});
    for (const char* golden :
         {"transitions", "stickers", "music-speed", "subtitles", "zooms", "mosaic", "crop", "animations"}) {
        cases.push_back({std::string("golden project ") + golden, AspectRationType16_9, {}, golden});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(newProject(c.ratio));
        if (c.golden) {
            const QString copy = QString::fromStdString(media->file(std::string(c.golden) + ".zvp"));
            QFile::remove(copy);
            ASSERT_TRUE(QFile::copy(
                QStringLiteral(ZV_TEST_SOURCE_DIR "/fixtures/projects/golden/%1.zvp").arg(QLatin1String(c.golden)),
                copy));
            ASSERT_NO_FATAL_FAILURE(open(copy));
        } else if (c.edit) {
            c.edit(*track());
        }
        const QString saved = QString::fromStdString(dir.file("saved.zvp"));
        QFile::remove(saved);
        ASSERT_NO_FATAL_FAILURE(saveAs(saved));
        const QByteArray before = projtest::readAll(saved);

        ASSERT_NO_FATAL_FAILURE(newProject(AspectRationType16_9));
        ASSERT_NO_FATAL_FAILURE(open(saved));
        ASSERT_NO_FATAL_FAILURE(autosave());
        EXPECT_EQ(zvtest::differentLines(before, projtest::readAll(saved)), "");
    }
}

// File > Save As into a folder that cannot be written: the user is told once, and the project stays
// in its own file: the title, later autosaves and File > Save all go there.
TEST_F(ReopenAutosave, AFailedSaveAsLeavesLaterSavesGoingToTheProjectsFile) {
    const QString project = QString::fromStdString(dir.file("p.zvp"));
    ASSERT_NO_FATAL_FAILURE(newProject(AspectRationType16_9));
    // The main window's own messages (a failed save) reach the test too.
    app->homeVC()->setWarningHandler([this](const QString& text) { warnings << text; });
    track()->addMaterialViewWithSeekTime(probed(mediaFile("tone.mp4"), MaterialTypeVideo, 2), 0);
    ASSERT_NO_FATAL_FAILURE(saveAs(project));
    ASSERT_NO_FATAL_FAILURE(newProject(AspectRationType16_9));
    ASSERT_NO_FATAL_FAILURE(open(project));
    const QString title = app->mainWC()->windowTitle();
    ASSERT_EQ(title, QStringLiteral("p.zvp"));

    // Not writable for anyone, root included: a folder stands at the file's name.
    const QString blocked = QString::fromStdString(dir.file("taken.zvp"));
    QDir().mkpath(blocked);
    savePanelAnswer = blocked;
    app->saveProjectAs();
    ZVProjectManager& pm = ZVProjectManager::sharedManager();
    pm.waitForSaves();
    ASSERT_TRUE(shelltest::waitFor([this] { return !warnings.isEmpty(); })) << "no word of the failed save";
    ASSERT_EQ(warnings.size(), 1);
    const QString shown = QDir::toNativeSeparators(blocked);
    EXPECT_EQ(warnings[0].count(shown), 1) << warnings[0].toStdString();
    EXPECT_EQ(warnings[0].count(QStringLiteral("could not be saved")), 1) << warnings[0].toStdString();
    warnings.clear();
    EXPECT_EQ(pm.projectFile(), project);
    EXPECT_FALSE(pm.isNewFile());
    EXPECT_EQ(app->mainWC()->windowTitle(), title);
    EXPECT_FALSE(app->homeVC()->titleView()->saveDraftFailed()) << "the project's own file is not behind";

    // An edit: the autosave writes the project's own file.
    track()->addMaterialViewWithSeekTime(probed(mediaFile("blue.png"), MaterialTypePhoto, 1), 2);
    ASSERT_NO_FATAL_FAILURE(autosave());
    const auto mainClips = [](const QByteArray& bytes) {
        const auto model = ZVProjectModel::fromJsonText(bytes);
        return model && !model->TimeLine.empty() ? model->TimeLine[0].MaterialList.size() : 0u;
    };
    EXPECT_EQ(mainClips(projtest::readAll(project)), 2u);
    EXPECT_FALSE(QFileInfo(blocked).isFile());

    // File > Save goes there too, without a panel.
    track()->addMaterialViewWithSeekTime(probed(mediaFile("blue.png"), MaterialTypePhoto, 1), 3);
    savePanelAnswer.clear();
    app->saveProject();
    pm.waitForSaves();
    EXPECT_EQ(mainClips(projtest::readAll(project)), 3u);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
}

} // namespace
