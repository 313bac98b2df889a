// Work on other threads reports back to windows the user may be replacing at that moment: a project
// opened while the preview plays is read on a worker while the engine's threads still hand pictures
// to the preview. The opened project shows its clip and picture each time, and the editor stays
// silent on stderr (the fixture checks it after the chapter), where a report refused for being made
// off the main thread would show.
#include "journey/journey_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TEST_F(Journey, ProjectsOpenedWhileThePreviewPlays) {
    ASSERT_NO_FATAL_FAILURE(freshProjectWithClip());
    const QList<double> lengths = journey::clipLengths(s, QStringLiteral("row0"));
    ASSERT_FALSE(lengths.isEmpty());
    // Two files, opened in turn: each open replaces a project that is not the file opened.
    const QString first = QDir::home().filePath(QStringLiteral("guards-a.zvp"));
    const QString second = QDir::home().filePath(QStringLiteral("guards-b.zvp"));
    QFile::remove(first);
    QFile::remove(second);
    ASSERT_TRUE(s.chooseMenu({QStringLiteral("Menu_File"), QStringLiteral("Menu_SaveProjectAs")}));
    ASSERT_NO_FATAL_FAILURE(answerFileDialog(first));
    ASSERT_TRUE(s.waitFor([&] { return QFileInfo(first).size() > 0; })) << "Save As wrote nothing";
    ASSERT_TRUE(QFile::copy(first, second));

    for (const QString& project : {second, first}) {
        const std::optional<journey::Found> ruler = s.widget(QStringLiteral("ZVTrackRuler"));
        const QList<journey::Found> cells = journey::cellsOn(s, QStringLiteral("row0"));
        ASSERT_TRUE(ruler && !cells.isEmpty());
        s.click(QPoint(cells[0].seen().left() + 4, ruler->seen().center().y()));
        ASSERT_TRUE(s.waitFor([&] { return journey::shownTime(s) >= 0 && journey::shownTime(s) < 0.5; }));
        const double start = journey::shownTime(s);
        s.key(QStringLiteral("space"));
        ASSERT_TRUE(s.waitFor([&] { return journey::shownTime(s) > start + 0.2; }, 5000)) << "Space did not play";

        ASSERT_TRUE(s.chooseMenu({QStringLiteral("Menu_File"), QStringLiteral("Menu_OpenProject")}));
        ASSERT_NO_FATAL_FAILURE(answerFileDialog(project));
        ASSERT_TRUE(s.waitFor([&] { return !s.widget(QStringLiteral("fileNameEdit")); })) << "the dialog stays";
        EXPECT_TRUE(s.waitFor([&] {
            return journey::sameLengths(journey::clipLengths(s, QStringLiteral("row0")), lengths);
        })) << QFileInfo(project).fileName().toStdString()
            << " opened with other clips";
        EXPECT_TRUE(s.waitFor([&] {
            const QImage p = journey::previewPixels(s);
            return !p.isNull() && journey::isGreen(p.pixelColor(p.width() / 2, p.height() / 2));
        })) << QFileInfo(project).fileName().toStdString()
            << " does not show its picture";
        EXPECT_FALSE(s.window(QStringLiteral("QMessageBox"))) << "opening a saved project warned";
    }
}
