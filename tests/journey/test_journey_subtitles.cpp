// Subtitles and titles as a user meets them: a title template in the preview and the export, a new
// subtitle styled in its panel with OK, Cancel, undo and redo, the subtitle list retiming a subtitle,
// and the panel in Chinese.
#include "journey/journey_text.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>

#include <algorithm>

namespace {

using journey::cellsOn;
using journey::changedPixels;
using journey::Found;
using journey::newestWritten;
using journey::previewPixels;
using journey::probe;
using journey::whitePixels;

// A frame of a video file at `seconds`, read back with ffmpeg.
QImage frameOf(const QString& video, double seconds) {
    const QString png =
        QDir::temp().filePath(QStringLiteral("zv-journey-frame-%1.png").arg(QDateTime::currentMSecsSinceEpoch()));
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                       QStringLiteral("-ss"), QString::number(seconds), QStringLiteral("-i"), video,
                                       QStringLiteral("-frames:v"), QStringLiteral("1"), png});
    p.waitForFinished(30000);
    QImage image(png);
    QFile::remove(png);
    return image;
}

// The clip cells off the main track: the chapters add no clip but subtitles there.
QList<Found> subtitleCells(journey::Session& s) {
    QList<Found> out;
    const QList<Found> main = cellsOn(s, QStringLiteral("row0"));
    for (const Found& c : s.widgets(QStringLiteral("ZVTrackMaterialView"))) {
        bool onMain = false;
        for (const Found& m : main) {
            onMain = onMain || m.rect() == c.rect();
        }
        if (!onMain) {
            out << c;
        }
    }
    return out;
}

// The export's windows (its closing window, then the dialog) go the way a user closes a window: the
// window manager's Alt+F4.
void closeExportWindow(journey::Session& s) {
    for (const char* name : {"exportOpenFolder", "exportStart"}) {
        const std::optional<Found> inside = s.widget(QLatin1String(name));
        if (!inside) {
            continue;
        }
        // The window takes the keys once clicked (an earlier message box may have had them).
        s.click(inside->rect().topLeft() + QPoint(inside->rect().width() / 2, -12));
        s.pause(200);
        s.key(QStringLiteral("alt+F4"));
        ASSERT_TRUE(s.waitFor([&] { return !s.widget(QLatin1String(name)); }, 5000)) << "the export window stays";
    }
}

} // namespace

// The "Title card" template dropped on the timeline draws white text in the preview and the export.
TEST_F(Journey, TitleTemplateShowsInThePreviewAndTheExport) {
    ASSERT_NO_FATAL_FAILURE(freshProjectWithClip());
    ASSERT_TRUE(s.clickWidget(QStringLiteral("QWidget"), {.text = QStringLiteral("Media")}));
    ASSERT_TRUE(s.clickWidget(QStringLiteral("QWidget"), {.text = QStringLiteral("Opening titles")}));
    // The first tile of the opening titles is the Title card (its name is drawn under it).
    std::optional<Found> tile;
    s.waitFor([&] { return (tile = s.widget(QStringLiteral("SourceMaterialItem"))).has_value(); }, 15000);
    std::string labels;
    for (const Found& l : s.widgets(QStringLiteral("SourceMaterialItem"))) {
        labels += QStringLiteral("item %1,%2; ").arg(l.rect().x()).arg(l.rect().y()).toStdString();
    }
    ASSERT_TRUE(tile) << "no Title card among the opening titles: " << labels;
    const int before = s.clips(QStringLiteral("row0")).size();
    // Dragged onto the main track after the last clip.
    ASSERT_NO_FATAL_FAILURE(dropTileAfterLastClip(*tile, QStringLiteral("row0")));
    s.pause(500);
    const std::optional<Found> title = cellsOn(s, QStringLiteral("row0")).last();
    const std::optional<Found> ruler = s.widget(QStringLiteral("ZVTrackRuler"));
    ASSERT_TRUE(ruler);
    // The playhead into the title's first seconds.
    s.click(QPoint(title->seen().left() + std::min(40, title->seen().width() / 2), ruler->seen().center().y()));
    EXPECT_TRUE(s.waitFor([&] { return whitePixels(previewPixels(s)) > 50; }, 8000)) << "no white text in the preview";
    s.screenshot(QStringLiteral("title-card-preview"));

    const QDateTime started = QDateTime::currentDateTime().addSecs(-1);
    ASSERT_TRUE(s.clickWidget(QStringLiteral("tool_export")));
    ASSERT_TRUE(s.waitWidget(QStringLiteral("exportStart")));
    ASSERT_TRUE(s.clickWidget(QStringLiteral("exportStart")));
    ASSERT_TRUE(s.waitWidget(QStringLiteral("exportOpenFolder"), {}, 120000)) << "the export never finished";
    const QString file = newestWritten(QStringLiteral("mp4"), started);
    ASSERT_FALSE(file.isEmpty()) << "no exported file";
    // The title follows the other clips: some picture of the file shows its white text.
    const QString streams = probe(file);
    const double seconds = streams.section(QStringLiteral("duration="), 1).section(QLatin1Char('\n'), 0, 0).toDouble();
    ASSERT_GT(seconds, 1.0) << streams.toStdString();
    // From the title's own start: the clips before it hold no text.
    const QJsonArray clips = s.clips(QStringLiteral("row0"));
    const double from = clips.isEmpty() ? 0 : clips.last().toObject().value(QStringLiteral("start")).toDouble();
    int best = 0;
    for (double t = from + 0.25; t < seconds && best <= 50; t += 0.5) {
        best = std::max(best, whitePixels(frameOf(file, t)));
    }
    EXPECT_GT(best, 50) << "no white text in the exported pictures";
    ASSERT_NO_FATAL_FAILURE(closeExportWindow(s));
    // The title goes again, so later chapters find the timeline as it was.
    ASSERT_TRUE(s.clickWidget(QStringLiteral("tool_undo")));
    EXPECT_TRUE(s.waitFor([&] { return s.clips(QStringLiteral("row0")).size() == before; }, 5000))
        << "undo left the title";
}

// A new subtitle from the library's Text tab opens its panel; Bold changes the preview, Cancel puts it
// back, OK keeps it as one step that Ctrl+Z and Ctrl+Shift+Z walk.
TEST_F(Journey, SubtitleStyleOkCancelUndo) {
    ASSERT_NO_FATAL_FAILURE(freshProjectWithClip());
    const QList<Found> main = cellsOn(s, QStringLiteral("row0"));
    const std::optional<Found> ruler = s.widget(QStringLiteral("ZVTrackRuler"));
    ASSERT_TRUE(ruler);
    s.click(QPoint(main.first().seen().left() + 20, ruler->seen().center().y()));
    ASSERT_TRUE(s.clickWidget(QStringLiteral("QWidget"), {.text = QStringLiteral("Text")}));
    ASSERT_TRUE(s.waitFor([&] {
        return s.widget(QStringLiteral("ZVButton"), {.text = QStringLiteral("Insert subtitle")}).has_value();
    })) << "no Insert subtitle button in the Text tab";
    ASSERT_TRUE(s.clickWidget(QStringLiteral("ZVButton"), {.text = QStringLiteral("Insert subtitle")}));
    ASSERT_TRUE(s.waitWidget(QStringLiteral("subtitlePanel"))) << "the new subtitle opened no panel";
    ASSERT_TRUE(s.waitWidget(QStringLiteral("subtitleEditRow"))) << "the list shows no subtitle";
    s.screenshot(QStringLiteral("subtitle-panel-list"));

    // The playhead into the subtitle's time (it starts where the playhead was, between two frames).
    const QList<Found> subtitles = subtitleCells(s);
    ASSERT_FALSE(subtitles.isEmpty()) << "no subtitle clip on the timeline";
    s.click(QPoint(subtitles.first().seen().center().x(), ruler->seen().center().y()));

    // The picture without the panel (its boxes lie over the preview): OK with no change closes it.
    ASSERT_TRUE(s.clickWidget(QStringLiteral("subtitleDoneButton")));
    ASSERT_TRUE(s.waitFor([&] { return !s.widget(QStringLiteral("subtitlePanel")); }, 3000));
    s.pause(500);
    const QImage plain = previewPixels(s);
    ASSERT_GT(whitePixels(plain), 20) << "the new subtitle is not in the preview";

    const auto openStyle = [&] {
        const QList<Found> cells = subtitleCells(s);
        ASSERT_FALSE(cells.isEmpty()) << "no subtitle clip on the timeline";
        s.doubleClick(cells.first().center());
        ASSERT_TRUE(s.waitWidget(QStringLiteral("subtitlePanel"))) << "a double click opened no panel";
        ASSERT_TRUE(s.clickWidget(QStringLiteral("ZVButton"), {.text = QStringLiteral("Style")}));
        ASSERT_TRUE(s.waitWidget(QStringLiteral("Bold")));
        s.pause(500);
    };
    // Bold shows at once while the panel is open; Cancel puts the subtitle back.
    ASSERT_NO_FATAL_FAILURE(openStyle());
    const QImage open = previewPixels(s);
    ASSERT_TRUE(s.clickWidget(QStringLiteral("Bold")));
    EXPECT_TRUE(s.waitFor([&] { return changedPixels(previewPixels(s), open) > 20; }, 5000)) << "Bold changed nothing";
    s.screenshot(QStringLiteral("subtitle-bold"));
    ASSERT_TRUE(s.clickWidget(QStringLiteral("subtitleCancelButton")));
    EXPECT_TRUE(s.waitFor([&] { return !s.widget(QStringLiteral("subtitlePanel")); }, 3000));
    EXPECT_TRUE(s.waitFor([&] { return changedPixels(previewPixels(s), plain) < 10; }, 5000))
        << "Cancel did not put the subtitle back";

    // Bold and OK; undo and redo walk it.
    ASSERT_NO_FATAL_FAILURE(openStyle());
    ASSERT_TRUE(s.clickWidget(QStringLiteral("Bold")));
    ASSERT_TRUE(s.clickWidget(QStringLiteral("subtitleDoneButton")));
    EXPECT_TRUE(s.waitFor([&] { return !s.widget(QStringLiteral("subtitlePanel")); }, 3000));
    EXPECT_TRUE(s.waitFor([&] { return changedPixels(previewPixels(s), plain) > 20; }, 5000)) << "OK lost the bold";
    s.pause(300);
    const QImage bold = previewPixels(s);
    s.key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(s.waitFor([&] { return changedPixels(previewPixels(s), plain) < 10; }, 5000)) << "undo left it bold";
    s.key(QStringLiteral("ctrl+shift+z"));
    // Bold again: far nearer the bold picture than the plain one (on a small preview the text is drawn
    // again a pixel apart at places, so not every pixel matches).
    const auto boldAgain = [&] {
        const QImage now = previewPixels(s);
        const int fromPlain = changedPixels(now, plain);
        return fromPlain > 20 && changedPixels(now, bold) * 2 < fromPlain;
    };
    EXPECT_TRUE(s.waitFor(boldAgain, 5000))
        << "redo did not bring it back: " << changedPixels(previewPixels(s), bold) << " pixels from bold, "
        << changedPixels(previewPixels(s), plain) << " from plain";
}

// The list's clock button retimes a subtitle through the start and duration dialog.
TEST_F(Journey, SubtitleListRetimesASubtitle) {
    ASSERT_NO_FATAL_FAILURE(ensureClipOnMainTrack());
    QList<Found> cells = subtitleCells(s);
    ASSERT_FALSE(cells.isEmpty()) << "needs the subtitle of the chapter before";
    const int width = cells.first().rect().width();
    s.doubleClick(cells.first().center());
    std::optional<Found> dialog = journey::openTimeSheet(s);
    ASSERT_TRUE(dialog) << "the clock button opened no dialog";
    s.screenshot(QStringLiteral("subtitle-time-dialog"), dialog->rect());
    // The time fields, start then duration, each hours, minutes, seconds, hundredths: 2 s instead of 5.
    // Read once the dialog shows them where the window manager placed it.
    QList<Found> fields;
    ASSERT_TRUE(s.waitFor([&] { return (fields = journey::timeFields(s)).size() == 8; }, 5000))
        << "the dialog's time fields: " << fields.size();
    dialog = s.window(QStringLiteral("ZVTimeSelectedWindowController"));
    ASSERT_TRUE(dialog);
    s.doubleClick(fields[6].center());
    s.key(QStringLiteral("ctrl+a"));
    s.type(QStringLiteral("02"));
    s.key(QStringLiteral("Tab"));
    ASSERT_TRUE(s.waitFor([&] { return journey::timeFields(s).value(6).text() == QLatin1String("02"); }))
        << "the sheet's seconds do not show the typed 02";
    ASSERT_TRUE(s.clickWidget(QStringLiteral("ZVButton"), {.text = QStringLiteral("OK"), .in = dialog->rect()}));
    EXPECT_TRUE(s.waitFor([&] { return !s.window(QStringLiteral("ZVTimeSelectedWindowController")); }, 3000));
    EXPECT_TRUE(s.waitFor(
        [&] {
            const QList<Found> now = subtitleCells(s);
            return !now.isEmpty() && now.first().rect().width() < width;
        },
        5000))
        << "the subtitle kept its length";
    ASSERT_TRUE(s.clickWidget(QStringLiteral("subtitleDoneButton")));
}

// In Chinese the panel's texts are whole.
TEST_F(Journey, SubtitlePanelInChinese) {
    ASSERT_NO_FATAL_FAILURE(ensureClipOnMainTrack());
    QList<Found> cells = subtitleCells(s);
    ASSERT_FALSE(cells.isEmpty()) << "needs the subtitle of the chapters before";
    ASSERT_NO_FATAL_FAILURE(journey::chooseLanguage(s, true));
    cells = subtitleCells(s);
    ASSERT_FALSE(cells.isEmpty());
    s.doubleClick(cells.first().center());
    const std::optional<Found> panel = s.waitWidget(QStringLiteral("subtitlePanel"));
    ASSERT_TRUE(panel);
    s.pause(300);
    s.screenshot(QStringLiteral("subtitle-panel-zh"), panel->rect());
    for (const char* name :
         {"subtitleDoneButton", "subtitleCancelButton", "subtitleResetButton", "insertSubtitleButton"}) {
        const std::optional<Found> b = s.widget(QLatin1String(name));
        ASSERT_TRUE(b) << name;
        EXPECT_FALSE(b->text().isEmpty()) << name;
    }
    // Every label of the panel shows its whole text.
    for (const Found& l : s.widgets(QStringLiteral("QLabel"))) {
        if (panel->rect().contains(l.center()) && !l.text().isEmpty()) {
            EXPECT_GE(l.json.value("textRoom").toInt(), l.json.value("textWidth").toInt())
                << "\"" << l.text().toStdString() << "\" is cut";
        }
    }
    ASSERT_TRUE(s.clickWidget(QStringLiteral("ZVButton"), {.text = QStringLiteral("样式")}));
    s.pause(300);
    s.screenshot(QStringLiteral("subtitle-style-zh"), panel->rect());
    ASSERT_TRUE(s.clickWidget(QStringLiteral("subtitleDoneButton")));
    ASSERT_NO_FATAL_FAILURE(journey::chooseLanguage(s, false));
}
