// The frame grid in a user's hands: in an hour-long project, at zooms where a point of the timeline is
// no whole number of frames and scrolled deep into the hour, clips dropped from the library, dragged
// along their rows and pasted from the timeline's menu land on whole frames, on the timeline and in
// the saved project.
#include "journey/journey_text.h"

#include "fixtures/media_fixtures.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

using journey::cellsOn;
using journey::Found;

constexpr double kFrameRate = 30;

// Within two microseconds of a whole frame: the engine counts whole microseconds.
bool wholeFrame(double seconds) {
    return std::abs(seconds - std::round(seconds * kFrameRate) / kFrameRate) <= 2e-6;
}

QString picture() {
    return journey::madeMedia(QStringLiteral("grid-blue.png"), [](const std::string& path) {
        return zvtest::makeColorImage(path, "0x3050C0", 640, 360);
    });
}

QString sound() {
    return journey::madeMedia(QStringLiteral("grid-tone.wav"),
                              [](const std::string& path) { return zvtest::makeTone(path, 440, 3); });
}

class JourneyGrid : public Journey {
protected:
    // A point on a row at a fraction of the timeline's visible width.
    QPoint onRow(const QString& row, double fraction) {
        const std::optional<Found> content = s.widget(QStringLiteral("ZVTrackContent"));
        const std::optional<Found> r = s.widget(row);
        if (!content || !r) {
            ADD_FAILURE() << "no timeline or no " << row.toStdString();
            return {};
        }
        return {content->seen().left() + int(std::lround(fraction * content->seen().width())), r->seen().center().y()};
    }

    // The library tile of `file` dragged onto a row at `at`; the row then holds one clip more.
    void dropAt(const QString& file, QPoint at, const QString& row) {
        Found tile;
        ASSERT_NO_FATAL_FAILURE(localTile(file, &tile));
        const int before = s.clips(row).size();
        const auto shadowShows = [&] { return s.widget(QStringLiteral("dropShadow")).has_value(); };
        ASSERT_TRUE(s.dragAndDrop(tile.center(), at, shadowShows));
        ASSERT_TRUE(s.waitFor([&] { return s.clips(row).size() == before + 1; }))
            << "the dropped clip is not on " << row.toStdString();
    }

    QList<double> starts(const QString& row) {
        QList<double> out;
        for (const QJsonValue c : s.clips(row)) {
            out << c.toObject().value(QStringLiteral("start")).toDouble();
        }
        return out;
    }

    // The first clip in sight on a row dragged along it by dx points; its start then changes.
    void dragAlong(const QString& row, int dx) {
        const QList<Found> cells = cellsOn(s, row);
        ASSERT_FALSE(cells.isEmpty()) << "no clip in sight on " << row.toStdString();
        const QList<double> before = starts(row);
        const QPoint from(cells.first().center().x(), cells.first().seen().bottom() - 8);
        s.drag(from, from + QPoint(dx, 0));
        ASSERT_TRUE(s.waitFor([&] { return starts(row) != before; })) << "the drag moved nothing on " << row.toStdString();
    }

    // Every clip off the main track starts on a whole frame, as the timeline holds it.
    void expectWholeFrames(const QString& when) {
        for (const QJsonValue r : s.ask(QStringLiteral("clips")).value(QStringLiteral("rows")).toArray()) {
            const QJsonObject row = r.toObject();
            for (const QJsonValue c : row.value(QStringLiteral("clips")).toArray()) {
                const double start = c.toObject().value(QStringLiteral("start")).toDouble();
                EXPECT_TRUE(wholeFrame(start)) << when.toStdString() << ": a clip on "
                                               << row.value(QStringLiteral("name")).toString().toStdString()
                                               << " starts at " << start << " s, between frames";
            }
        }
    }
};

} // namespace

TEST_F(JourneyGrid, ClipsDroppedDraggedAndPastedAtOddZoomsInAnHourLongProjectLandOnWholeFrames) {
    ASSERT_NO_FATAL_FAILURE(freshProjectWithClip());
    // An hour-long project: a subtitle from 0 lasting an hour, typed into its time sheet.
    ASSERT_NO_FATAL_FAILURE(journey::insertSubtitle(s));
    ASSERT_TRUE(journey::openTimeSheet(s)) << "the clock button opened no sheet";
    ASSERT_TRUE(journey::typeTime(s, 0, QStringLiteral("00000000")));
    ASSERT_TRUE(journey::typeTime(s, 1, QStringLiteral("01000000")));
    ASSERT_TRUE(s.clickWidget(QStringLiteral("timeSelectedDoneButton")));
    ASSERT_TRUE(s.waitFor([&] { return !s.window(QStringLiteral("ZVTimeSelectedWindowController")); }, 3000));
    ASSERT_TRUE(s.waitFor([&] {
        const QJsonArray row = s.clips(QStringLiteral("row2"));
        return row.size() == 1 && std::abs(row[0].toObject().value(QStringLiteral("length")).toDouble() - 3600) < 1e-3;
    })) << "the subtitle does not last an hour: " << QJsonDocument(s.clips(QStringLiteral("row2"))).toJson().toStdString();
    ASSERT_TRUE(s.clickWidget(QStringLiteral("subtitleDoneButton")));
    ASSERT_TRUE(s.waitFor([&] { return !s.widget(QStringLiteral("subtitlePanel")); }, 3000));

    // Fit shows the hour at the narrowest zoom; two steps in give 10.6 points a second, where most
    // points lie between frames. Then on into the hour.
    ASSERT_TRUE(s.clickWidget(QStringLiteral("tool_fit")));
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(s.clickWidget(QStringLiteral("tool_plus")));
    }
    const std::optional<Found> content = s.widget(QStringLiteral("ZVTrackContent"));
    ASSERT_TRUE(content);
    s.wheel(content->seen().center(), 5, 40, QStringLiteral("shift"));
    s.pause(300);

    // A picture dropped on the picture-in-picture row, a sound on the audio row.
    ASSERT_NO_FATAL_FAILURE(rowInSight(QStringLiteral("row1")));
    ASSERT_NO_FATAL_FAILURE(dropAt(picture(), onRow(QStringLiteral("row1"), 0.31), QStringLiteral("row1")));
    ASSERT_NO_FATAL_FAILURE(rowInSight(QStringLiteral("row6")));
    ASSERT_NO_FATAL_FAILURE(dropAt(sound(), onRow(QStringLiteral("row6"), 0.57), QStringLiteral("row6")));
    ASSERT_GT(starts(QStringLiteral("row1")).value(0), 150) << "the drop did not land deep in the hour";
    s.screenshot(QStringLiteral("grid-dropped"));
    expectWholeFrames(QStringLiteral("dropped at 10.6 points a second"));

    // The picture dragged along its row, then copied and pasted further along from the timeline's menu.
    ASSERT_NO_FATAL_FAILURE(rowInSight(QStringLiteral("row1")));
    ASSERT_NO_FATAL_FAILURE(dragAlong(QStringLiteral("row1"), 53));
    const QList<Found> pictures = cellsOn(s, QStringLiteral("row1"));
    ASSERT_FALSE(pictures.isEmpty());
    ASSERT_NO_FATAL_FAILURE(chooseFromTimelineMenu(pictures.first().center(), QStringLiteral("Copy")));
    ASSERT_NO_FATAL_FAILURE(chooseFromTimelineMenu(onRow(QStringLiteral("row1"), 0.83), QStringLiteral("Paste")));
    ASSERT_TRUE(s.waitFor([&] { return s.clips(QStringLiteral("row1")).size() == 2; })) << "the paste added no clip";

    // A step out (5.8 points a second): the sound dragged back along its row.
    ASSERT_TRUE(s.clickWidget(QStringLiteral("tool_minus")));
    s.pause(300);
    ASSERT_NO_FATAL_FAILURE(rowInSight(QStringLiteral("row6")));
    ASSERT_NO_FATAL_FAILURE(dragAlong(QStringLiteral("row6"), -41));
    s.screenshot(QStringLiteral("grid-dragged"));
    expectWholeFrames(QStringLiteral("dragged and pasted at 10.6 and 5.8 points a second"));

    // The saved project holds the same whole frames.
    const QString path =
        QDir::home().filePath(QStringLiteral("grid/hour-%1.zvp").arg(QDateTime::currentMSecsSinceEpoch()));
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_TRUE(s.chooseMenu({QStringLiteral("Menu_File"), QStringLiteral("Menu_SaveProjectAs")}));
    ASSERT_NO_FATAL_FAILURE(answerFileDialog(path));
    ASSERT_TRUE(s.waitFor([&] { return QFileInfo(path).size() > 0; })) << "Save As wrote nothing";
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QJsonObject root = QJsonDocument::fromJson(in.readAll()).object();
    int saved = 0;
    for (const QJsonValue line : root.value(QStringLiteral("TimeLine")).toArray()) {
        for (const QJsonValue c : line.toObject().value(QStringLiteral("MaterialList")).toArray()) {
            const QJsonObject clip = c.toObject();
            // The exact seconds where the writer kept them, else the microseconds.
            const QJsonValue exact = clip.value(QStringLiteral("Seconds")).toObject().value(QStringLiteral("StartTimeLine"));
            const double start =
                exact.isDouble() ? exact.toDouble() : clip.value(QStringLiteral("StartTimeLine")).toDouble() / 1e6;
            EXPECT_TRUE(wholeFrame(start)) << "saved: " << clip.value(QStringLiteral("strDisplayText")).toString().toStdString()
                                           << " starts at " << start << " s, between frames";
            ++saved;
        }
    }
    EXPECT_EQ(saved, 5) << "the green clip, the subtitle, two pictures and the sound";
}
