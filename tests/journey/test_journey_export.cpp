// Export in every container the dialog offers, each file read back with ffprobe.
#include "journey/journey_fixture.h"

#include "fixtures/media_fixtures.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

namespace {

using journey::Found;

// One second of blue with a tone: short, so that eight exports take seconds.
QString shortClip() {
    return journey::madeMedia(QStringLiteral("short.mp4"), [](const std::string& path) {
        zvtest::VideoSpec spec;
        spec.color = "0x2040C0";
        spec.seconds = 1;
        spec.toneHz = 440;
        return zvtest::makeColorVideo(path, spec);
    });
}

} // namespace

// Each container of the Video and Audio tabs gives a file of that kind with the streams it should hold.
// The two screen sizes' runs share the containers between them.
TEST_F(Journey, ExportInEveryContainer) {
    ASSERT_NO_FATAL_FAILURE(freshProjectWithClip(shortClip()));
    struct Case {
        const char* container;
        bool audioTab, video, audio;
        bool largeScreen; // which of the two runs exports it: half each keeps both short (mp4 has its own chapter)
    };
    const Case all[] = {
        {"avi", false, true, true, true},  {"mkv", false, true, true, true},  {"gif", false, true, false, true},
        {"mp3", true, false, true, true},  {"wmv", false, true, true, false}, {"mov", false, true, true, false},
        {"aac", true, false, true, false},
    };
    QList<Case> cases;
    for (const Case& c : all) {
        if (c.largeScreen == (journey::screenSize().width() >= 1920)) {
            cases << c;
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.container);
        ASSERT_NO_FATAL_FAILURE(closeOtherWindows());
        const QDateTime started = QDateTime::currentDateTime().addSecs(-1);
        ASSERT_TRUE(s.clickWidget(QStringLiteral("tool_export")));
        const std::optional<Found> start = s.waitWidget(QStringLiteral("exportStart"));
        ASSERT_TRUE(start) << "no export dialog";
        if (c.audioTab) {
            // The tab of the export's own window (the main window's library shows no such text, but be sure).
            QRect dialog;
            for (const QJsonValue v : s.windows()) {
                if (Found{v.toObject()}.rect().contains(start->center())) {
                    dialog = Found{v.toObject()}.rect();
                }
            }
            ASSERT_TRUE(s.clickWidget(QStringLiteral("QWidget"), {.text = QStringLiteral("Audio"), .in = dialog}));
        }
        ASSERT_TRUE(s.clickWidget(QStringLiteral("format_") + QLatin1String(c.container)));
        ASSERT_TRUE(s.clickWidget(QStringLiteral("exportStart")));
        ASSERT_TRUE(s.waitWidget(QStringLiteral("exportOpenFolder"), {}, 60000)) << "the export never finished";
        const QString file = journey::newestWritten(QLatin1String(c.container), started);
        ASSERT_FALSE(file.isEmpty()) << "no ." << c.container << " file written";
        const QString streams = journey::probe(file);
        EXPECT_EQ(streams.contains(QStringLiteral("codec_type=video")), c.video) << streams.toStdString();
        EXPECT_EQ(streams.contains(QStringLiteral("codec_type=audio")), c.audio) << streams.toStdString();
        const double seconds =
            streams.section(QStringLiteral("duration="), 1).section(QLatin1Char('\n'), 0, 0).toDouble();
        EXPECT_NEAR(seconds, 1.0, 0.3) << streams.toStdString();
    }
    ASSERT_NO_FATAL_FAILURE(closeOtherWindows());
}
