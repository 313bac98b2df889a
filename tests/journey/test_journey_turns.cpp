// File > New over a project worked on keeps the window the user has and shows in it what a new
// window shows: an empty timeline at the start zoom, with the undo history gone.
#include "journey/journey_fixture.h"

namespace {

using journey::Found;

using JourneyTurns = Journey;

TEST_F(JourneyTurns, FileNewShowsANewProjectInTheSameWindow) {
    ASSERT_NO_FATAL_FAILURE(ensureClipOnMainTrack());
    ASSERT_NO_FATAL_FAILURE(closeOtherWindows());
    const QStringList fileNew{QStringLiteral("Menu_File"), QStringLiteral("Menu_NewProject"),
                              QStringLiteral("Menu_New16_9")};
    auto newProject = [&] {
        ASSERT_TRUE(s.chooseMenu(fileNew));
        ASSERT_TRUE(s.waitFor([&] { return s.widget(QStringLiteral("row0")) && s.clips(QStringLiteral("row0")).isEmpty(); }))
            << "File > New did not bring an empty timeline";
    };
    // The toolbar as a new project shows it: undo and redo off, the zoom slider at its start.
    auto toolbar = [&] {
        const std::optional<Found> undo = s.widget(QStringLiteral("tool_undo"));
        const std::optional<Found> plus = s.widget(QStringLiteral("tool_plus"));
        return undo && plus ? s.grab(undo->rect().united(plus->rect())) : QImage();
    };
    ASSERT_NO_FATAL_FAILURE(newProject());
    const std::optional<Found> window = s.window(QStringLiteral("MainWindowController"));
    ASSERT_TRUE(window);
    const QImage fresh = toolbar();
    ASSERT_FALSE(fresh.isNull());

    Found tile;
    ASSERT_NO_FATAL_FAILURE(localTile(journey::greenClip(), &tile));
    ASSERT_NO_FATAL_FAILURE(dropTileAfterLastClip(tile, QStringLiteral("row0")));
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(s.clickWidget(QStringLiteral("tool_plus")));
    }
    ASSERT_TRUE(s.waitFor([&] { return toolbar() != fresh; })) << "neither the drop nor the zoom changed the toolbar";

    ASSERT_NO_FATAL_FAILURE(newProject());
    EXPECT_TRUE(s.waitFor([&] { return toolbar() == fresh; }, 3000)) << "the toolbar is not a new project's";
    s.screenshot(QStringLiteral("turns-file-new"));
    const std::optional<Found> after = s.window(QStringLiteral("MainWindowController"));
    ASSERT_TRUE(after);
    EXPECT_EQ(after->rect(), window->rect()) << "the main window moved or changed its size";
    EXPECT_TRUE(s.waitFor([&] {
        const std::optional<Found> main = s.window(QStringLiteral("MainWindowController"));
        return main && main->json.value("active").toBool();
    })) << "the window lost the keyboard";
}

} // namespace
