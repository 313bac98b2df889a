// Chapters on undo giving back exactly what was there, each on a project of its own.
#include "journey/journey_fixture.h"
#include "support/text_diff.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace {

using journey::cellsOn;
using journey::Found;

// A transition dropped on a junction is one step of the history: undo takes that transition away
// (and nothing else), redo puts it back.
TEST_F(Journey, UndoTakesADroppedTransitionAwayAndRedoPutsItBack) {
    ASSERT_NO_FATAL_FAILURE(freshProjectWithClip());
    // A second clip, so that there is a junction without a transition.
    Found tile;
    ASSERT_NO_FATAL_FAILURE(localTile(journey::greenClip(), &tile));
    const int clipsBefore = s.clips(QStringLiteral("row0")).size();
    ASSERT_NO_FATAL_FAILURE(dropTileAfterLastClip(tile, QStringLiteral("row0")));
    const int clips = clipsBefore + 1;
    const QList<Found> cells = cellsOn(s, QStringLiteral("row0"));
    ASSERT_GE(cells.size(), 2);
    const int markers = s.widgets(QStringLiteral("ZVTrackTransitionView")).size();

    ASSERT_TRUE(s.clickWidget(QStringLiteral("QWidget"), {.text = QStringLiteral("Transition")}));
    const std::optional<Found> library = s.widget(QStringLiteral("SourceMainView"));
    ASSERT_TRUE(library);
    const std::optional<Found> transition = s.waitWidget(QStringLiteral("SourceMaterialItem"), {.in = library->seen()});
    ASSERT_TRUE(transition) << "no transition tiles";
    const Found& lead = cells[cells.size() - 2];
    ASSERT_TRUE(s.dragAndDrop(transition->center(), QPoint(lead.seen().left() + 6, lead.seen().center().y())));
    ASSERT_TRUE(s.waitFor([&] { return s.widgets(QStringLiteral("ZVTrackTransitionView")).size() == markers + 1; }))
        << "the transition did not land on the junction";

    const auto state = [&] {
        return std::make_pair(int(s.clips(QStringLiteral("row0")).size()),
                              int(s.widgets(QStringLiteral("ZVTrackTransitionView")).size()));
    };
    const std::pair<const char*, std::pair<int, int>> steps[] = {
        {"ctrl+z", {clips, markers}}, {"ctrl+shift+z", {clips, markers + 1}}, {"ctrl+z", {clips, markers}}};
    for (const auto& [combo, want] : steps) {
        s.key(QLatin1String(combo));
        EXPECT_TRUE(s.waitFor([&, want = want] { return state() == want; }, 3000))
            << combo << " left " << state().first << " clips and " << state().second << " transitions, not "
            << want.first << " and " << want.second;
    }
    s.screenshot(QStringLiteral("transition-undone"));
}

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A clip trimmed with the mouse (its cut-in now on the frame grid, no whole number of microseconds),
// saved, and opened again after a new project: the very same start and length come back, not the
// nearest microsecond, and saving the reopened project writes the records it was read from.
TEST_F(Journey, AReopenedProjectHasTheExactTimesItWasSavedWith) {
    ASSERT_NO_FATAL_FAILURE(freshProjectWithClip());
    const QList<Found> cells = cellsOn(s, QStringLiteral("row0"));
    ASSERT_EQ(cells.size(), 1);
    const double whole = journey::clipLengths(s, QStringLiteral("row0")).value(0);
    const QRect clip = cells[0].seen();
    ASSERT_EQ(clip.left(), cells[0].rect().left()) << "the clip's start is out of sight";
    const QPoint edge(clip.left() + 4, clip.center().y());
    s.drag(edge, edge + QPoint(clip.width() / 3, 0));
    ASSERT_TRUE(s.waitFor([&] { return journey::clipLengths(s, QStringLiteral("row0")).value(0) < whole - 0.2; }))
        << "the trim did not take";
    const QJsonArray trimmed = s.clips(QStringLiteral("row0"));

    const QString path = QDir::home().filePath(QStringLiteral("exact-times.zvp"));
    QFile::remove(path);
    ASSERT_NO_FATAL_FAILURE(fileCommand(QStringLiteral("Menu_SaveProjectAs"), path));
    ASSERT_TRUE(s.waitFor([&] { return QFileInfo(path).size() > 0; })) << "Save As wrote nothing";
    const QByteArray saved = contents(path);

    ASSERT_TRUE(
        s.chooseMenu({QStringLiteral("Menu_File"), QStringLiteral("Menu_NewProject"), QStringLiteral("Menu_New16_9")}));
    ASSERT_TRUE(s.waitFor([&] { return s.clips(QStringLiteral("row0")).isEmpty(); })) << "no new project";
    ASSERT_NO_FATAL_FAILURE(fileCommand(QStringLiteral("Menu_OpenProject"), path));
    ASSERT_TRUE(s.waitFor([&] { return s.clips(QStringLiteral("row0")).size() == trimmed.size(); }))
        << "the project did not open";
    EXPECT_EQ(s.clips(QStringLiteral("row0")), trimmed) << "the reopened clip has other times";
    s.screenshot(QStringLiteral("exact-times-reopened"));

    const QDateTime written = QFileInfo(path).lastModified();
    ASSERT_TRUE(s.chooseMenu({QStringLiteral("Menu_File"), QStringLiteral("Menu_SaveProject")}));
    // Saving an unchanged project may write nothing; whatever it writes must be the same file.
    s.tryFor([&] { return QFileInfo(path).lastModified() != written; }, 2000);
    EXPECT_EQ(zvtest::differentLines(saved, contents(path)), "") << "the reopened project saved another file";
}

// A new project with a clip, the playhead inside the clip, saved under a name; after File > New the
// main window is closed and the project opened from the welcome window's recent list. A split and
// its undo make the autosave write it again: it writes the very file it read, its empty rows (the
// voice row a new project has) and the playhead included.
TEST_F(Journey, AReopenedProjectAutosavesTheFileItWasReadFrom) {
    ASSERT_NO_FATAL_FAILURE(freshProjectWithClip());
    const QList<Found> cells = cellsOn(s, QStringLiteral("row0"));
    ASSERT_EQ(cells.size(), 1);
    const std::optional<Found> ruler = s.widget(QStringLiteral("ZVTrackRuler"));
    ASSERT_TRUE(ruler);
    const double before = journey::shownTime(s);
    s.click(QPoint(cells[0].seen().left() + cells[0].seen().width() / 3, ruler->seen().center().y()));
    ASSERT_TRUE(s.waitFor([&] { return journey::shownTime(s) > before; })) << "the playhead did not move";
    const double playhead = journey::shownTime(s);

    const QString name = QStringLiteral("journey-roundtrip");
    const QString path = QDir::home().filePath(name + QStringLiteral(".zvp"));
    QFile::remove(path);
    ASSERT_TRUE(s.chooseMenu({QStringLiteral("Menu_File"), QStringLiteral("Menu_SaveProjectAs")}));
    ASSERT_NO_FATAL_FAILURE(answerFileDialog(path));
    ASSERT_TRUE(s.waitFor([&] { return QFileInfo(path).size() > 0; })) << "Save As wrote nothing";
    const QByteArray saved = contents(path);
    const QDateTime savedAt = QFileInfo(path).lastModified();

    ASSERT_TRUE(
        s.chooseMenu({QStringLiteral("Menu_File"), QStringLiteral("Menu_NewProject"), QStringLiteral("Menu_New16_9")}));
    ASSERT_TRUE(s.waitFor([&] { return s.clips(QStringLiteral("row0")).isEmpty(); })) << "no new project";
    // Closed the window manager's way, its title bar clicked first so that the keys reach it.
    ASSERT_NO_FATAL_FAILURE(closeOtherWindows());
    const std::optional<Found> main = s.window(QStringLiteral("MainWindowController"));
    ASSERT_TRUE(main);
    s.click(QPoint(main->json.value("framex").toInt() + main->json.value("framew").toInt() / 2,
                   main->json.value("framey").toInt() + 6));
    s.key(QStringLiteral("alt+F4"));
    ASSERT_TRUE(s.waitWidget(QStringLiteral("createButton")))
        << "closing the main window did not bring the welcome window";
    // A click lands once the welcome window has the input and its list stays in place.
    std::optional<Found> row;
    ASSERT_TRUE(s.waitFor([&] {
        const std::optional<Found> create = s.widget(QStringLiteral("createButton"));
        const std::optional<Found> before = row;
        row = recentRow(name);
        return create && create->json.value(QStringLiteral("active")).toBool() && row && before &&
               before->rect() == row->rect();
    })) << "closing the main window did not bring the recent list with the saved project";
    s.click(row->center());
    ASSERT_TRUE(s.waitFor([&] {
        return s.window(QStringLiteral("MainWindowController")) && s.clips(QStringLiteral("row0")).size() == 1;
    })) << "the recent row did not open the project";
    EXPECT_TRUE(s.waitFor([&] { return std::abs(journey::shownTime(s) - playhead) < 0.05; }, 3000))
        << "the playhead shows " << journey::shownTime(s) << " s, not " << playhead << " s as saved";
    const auto greenPreview = [&] {
        const QImage p = journey::previewPixels(s);
        return !p.isNull() && journey::isGreen(p.pixelColor(p.width() / 2, p.height() / 2));
    };
    EXPECT_TRUE(s.waitFor(greenPreview, 5000)) << "the preview does not show the clip at the playhead";
    s.screenshot(QStringLiteral("reopened-autosave"));

    // Split at the playhead with the toolbar and joined again with the undo key: an edit, then none.
    const QList<Found> reopened = cellsOn(s, QStringLiteral("row0"));
    ASSERT_EQ(reopened.size(), 1);
    s.click(reopened[0].seen().center());
    ASSERT_TRUE(s.clickWidget(QStringLiteral("tool_split")));
    ASSERT_TRUE(s.waitFor([&] { return s.clips(QStringLiteral("row0")).size() == 2; }, 3000))
        << "the split did nothing";
    s.key(QStringLiteral("ctrl+z"));
    ASSERT_TRUE(s.waitFor([&] { return s.clips(QStringLiteral("row0")).size() == 1; }, 3000))
        << "the undo key did not join the clip again";

    // The autosave comes within its ten seconds.
    const bool rewritten =
        s.waitFor([&] { return QFileInfo(path).lastModified() != savedAt && contents(path) == saved; }, 15000);
    EXPECT_TRUE(QFileInfo(path).lastModified() != savedAt) << "no autosave came";
    EXPECT_TRUE(rewritten) << "the autosave wrote another file:\n" << zvtest::differentLines(saved, contents(path));
}

} // namespace
