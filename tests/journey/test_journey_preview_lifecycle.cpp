// The preview as a project comes and goes: File > New while the old project plays brings the new
// one at once, in a window that has the keyboard, with the old preview ended (nothing left running).
#include "journey/journey_fixture.h"


namespace {

using journey::Found;

using JourneyPreviewLifecycle = Journey;

// The old project's preview ends with it, promptly: a worker that outlived the bound would be
// reported on stderr (which every chapter checks) after the editor stood still waiting for it.
TEST_F(JourneyPreviewLifecycle, FileNewWhilePlayingEndsTheOldPreviewAtOnce) {
    ASSERT_NO_FATAL_FAILURE(freshProjectWithClip());
    ASSERT_NO_FATAL_FAILURE(closeOtherWindows());
    ASSERT_TRUE(s.waitFor([&] { return journey::shownTime(s) >= 0; }));
    const double start = journey::shownTime(s);
    s.key(QStringLiteral("space"));
    ASSERT_TRUE(s.waitFor([&] { return journey::shownTime(s) > start + 0.2; }, 5000)) << "Space did not play";
    ASSERT_TRUE(
        s.chooseMenu({QStringLiteral("Menu_File"), QStringLiteral("Menu_NewProject"), QStringLiteral("Menu_New16_9")}));
    ASSERT_TRUE(s.waitFor([&] { return s.widget(QStringLiteral("row0")) && s.clips(QStringLiteral("row0")).isEmpty(); }))
        << "File > New did not bring an empty timeline";
    // The new window takes the keyboard and the menu bar without a click.
    EXPECT_TRUE(s.waitFor(
        [&] {
            const std::optional<Found> main = s.window(QStringLiteral("MainWindowController"));
            return main && main->json.value("active").toBool();
        },
        3000))
        << "the new project's window is not active";
}

} // namespace
