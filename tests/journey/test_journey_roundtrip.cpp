// Chapters on undo giving back exactly what was there, each on a project of its own.
#include "journey/journey_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

// The lines that differ, in both texts ("" when they are the same). The root's row counters are left
// out: they count empty rows, and opening makes the rows the file's tracks call for.
std::string differentLines(const QByteArray& a, const QByteArray& b) {
    const auto lines = [](const QByteArray& text) {
        QList<QByteArray> kept;
        for (const QByteArray& line : text.split('\n')) {
            if (!line.trimmed().startsWith('"') || !line.contains("Count\": ")) {
                kept << line;
            }
        }
        return kept;
    };
    const QList<QByteArray> x = lines(a);
    const QList<QByteArray> y = lines(b);
    std::string out;
    for (qsizetype i = 0; i < std::max(x.size(), y.size()); ++i) {
        if (x.value(i) != y.value(i)) {
            out += x.value(i).toStdString() + " | " + y.value(i).toStdString() + "\n";
        }
    }
    return out;
}

// A clip trimmed with the mouse (its cut-in now on the frame grid, no whole number of microseconds),
// saved, and opened again after a new project: the very same start and length come back, not the
// nearest microsecond, and saving the reopened project writes the records it was read from.
TEST_F(Journey, AReopenedProjectHasTheExactTimesItWasSavedWith) {
    // A command of the File menu that asks for a file, and the dialog gone after it.
    const auto fileCommand = [&](const QString& command, const QString& path) {
        ASSERT_NO_FATAL_FAILURE(closeOtherWindows());
        ASSERT_TRUE(s.chooseMenu({QStringLiteral("Menu_File"), command}));
        ASSERT_NO_FATAL_FAILURE(answerFileDialog(path));
        ASSERT_TRUE(s.waitFor([&] { return !s.widget(QStringLiteral("fileNameEdit")); })) << "the dialog stays";
    };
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
    s.waitFor([&] { return QFileInfo(path).lastModified() != written; }, 2000);
    EXPECT_EQ(differentLines(contents(path), saved), "") << "the reopened project saved other records";
}

} // namespace
