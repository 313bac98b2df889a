// The sound of a transition, as the exported file carries it.
#include "journey/journey_fixture.h"

#include "engine/media_readback.h"
#include "fixtures/media_fixtures.h"

#include <QDateTime>
#include <QFile>

#include <vector>

namespace {

using journey::Found;

constexpr int kRate = 16000;

// Two seconds of one colour with a tone of its own.
QString toneClip(const QString& name, const char* colour, int hz) {
    return journey::madeMedia(name, [=](const std::string& path) {
        zvtest::VideoSpec spec;
        spec.color = colour;
        spec.seconds = 2;
        spec.toneHz = hz;
        return zvtest::makeColorVideo(path, spec);
    });
}

} // namespace

// Two whole clips with a transition between them, exported: the first one's sound falls before the
// junction and the next one's rises after it, instead of the first playing on at full level and both
// stepping at the junction.
TEST_F(Journey, ATransitionCrossesTheSoundOfBothClips) {
    ASSERT_NO_FATAL_FAILURE(freshProjectWithClip(toneClip(QStringLiteral("low-tone.mp4"), "red", 400)));
    Found tile;
    ASSERT_NO_FATAL_FAILURE(localTile(toneClip(QStringLiteral("high-tone.mp4"), "blue", 1000), &tile));
    ASSERT_NO_FATAL_FAILURE(dropTileAfterLastClip(tile, QStringLiteral("row0")));
    const QList<Found> cells = journey::cellsOn(s, QStringLiteral("row0"));
    ASSERT_EQ(cells.size(), 2);
    const QList<double> lengths = journey::clipLengths(s, QStringLiteral("row0"));
    ASSERT_EQ(lengths.size(), 2);
    const double junction = lengths[0];

    const int markers = s.widgets(QStringLiteral("ZVTrackTransitionView")).size();
    Found transition;
    ASSERT_NO_FATAL_FAILURE(firstLibraryTile(QStringLiteral("Transition"), &transition));
    ASSERT_TRUE(s.dragAndDrop(transition.center(), QPoint(cells[0].seen().left() + 6, cells[0].seen().center().y())));
    ASSERT_TRUE(s.waitFor([&] { return s.widgets(QStringLiteral("ZVTrackTransitionView")).size() == markers + 1; }))
        << "the transition did not land on the junction";

    const QDateTime started = QDateTime::currentDateTime().addSecs(-1);
    ASSERT_TRUE(s.clickWidget(QStringLiteral("tool_export")));
    ASSERT_TRUE(s.waitWidget(QStringLiteral("exportStart")));
    ASSERT_TRUE(s.clickWidget(QStringLiteral("exportStart")));
    ASSERT_TRUE(s.waitWidget(QStringLiteral("exportOpenFolder"), {}, 60000)) << "the export never finished";
    const QString file = journey::newestWritten(QStringLiteral("mp4"), started);
    ASSERT_NO_FATAL_FAILURE(closeOtherWindows());
    ASSERT_FALSE(file.isEmpty()) << "no exported file";
    const std::string raw = file.toStdString() + ".f32";
    const std::vector<float> sound = zvtest::decodeMono(file.toStdString(), raw, kRate);
    QFile::remove(QString::fromStdString(raw));
    const auto level = [&](double t, int hz) { return zvtest::toneLevel(sound, kRate, t, 0.08, hz); };
    const double low = level(0.5, 400), high = level(lengths[0] + lengths[1] - 0.5, 1000);
    ASSERT_GT(low, 0.05) << "the first clip is not heard";
    ASSERT_GT(high, 0.05) << "the next clip is not heard";
    // Both clips are whole, so neither sounds past its own end: the first fades out before the junction,
    // the next fades in after it, and neither is near full level at the junction.
    EXPECT_LT(level(junction - 0.1, 400), 0.8 * low) << "the first clip plays on at full level";
    EXPECT_LT(level(junction - 0.04, 400), 0.5 * low) << "the first clip's sound steps down at the junction";
    EXPECT_LT(level(junction + 0.04, 1000), 0.5 * high) << "the next clip's sound steps up at the junction";
    EXPECT_LT(level(junction + 0.1, 1000), 0.8 * high) << "the next clip starts at full level";
    EXPECT_LT(level(junction - 0.1, 1000), 0.1 * high) << "the next clip is heard before the junction";
}
