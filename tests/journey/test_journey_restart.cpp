// Across launches: what one run of the editor made is still there in the next. These chapters quit
// and start the editor again, so they run last.
#include "journey/journey_fixture.h"

#include <QDateTime>
#include <QFileInfo>

namespace {

using journey::Found;

class JourneyRestart : public Journey {
protected:
    // Ctrl+Q from the window in front: the editor saves what is open and ends by itself.
    void quitNormally() {
        s.key(QStringLiteral("ctrl+q"));
        ASSERT_TRUE(s.waitEditorEnded(20000)) << "Ctrl+Q did not end the editor";
        ASSERT_EQ(s.deathReason().toStdString(), "");
    }

    // The green clip onto the empty main track: the library remembers imports across launches, so its
    // tile is dragged when it is there already.
    void putClipOnMainTrack() {
        const std::optional<Found> tile = s.waitWidget(QStringLiteral("SourceMaterialItem"), {}, 3000);
        if (!tile) {
            ASSERT_NO_FATAL_FAILURE(importAndDropOnMainTrack(journey::greenClip()));
            return;
        }
        const std::optional<Found> row = s.widget(QStringLiteral("row0"));
        ASSERT_TRUE(row);
        s.drag(tile->center(), QPoint(row->seen().left() + 30, row->seen().center().y()));
        ASSERT_TRUE(s.waitFor([&] { return journey::cellsOn(s, QStringLiteral("row0")).size() == 1; }))
            << "the dropped clip is not on the main track";
    }

    // The brightest pixel of a welcome card's title line.
    int cardTitleBrightness(const QString& card) {
        const std::optional<Found> c = s.widget(card);
        if (!c) {
            ADD_FAILURE() << "no " << card.toStdString();
            return -1;
        }
        const QRect r = c->seen();
        const QImage img = s.grab(QRect(r.left() + 4, r.bottom() - 36, r.width() - 8, 24));
        int most = 0;
        for (int y = 0; y < img.height(); ++y) {
            for (int x = 0; x < img.width(); ++x) {
                most = std::max(most, qGray(img.pixel(x, y)));
            }
        }
        return most;
    }

    // While the aspect pop-up is open, New and Load Project look disabled; closing it lights them again.
    void aspectPopUpDimsTheCards() {
        const QStringList cards = {QStringLiteral("createButton"), QStringLiteral("loadProjectButton")};
        QList<int> lit;
        for (const QString& card : cards) {
            lit << cardTitleBrightness(card);
        }
        ASSERT_TRUE(s.clickWidget(QStringLiteral("aspectButton")));
        ASSERT_TRUE(s.waitWidget(QStringLiteral("aspectMenu"), {}, 3000)) << "no aspect pop-up";
        s.moveTo(s.widget(QStringLiteral("aspectMenu"))->center()); // the pop-up closes when the pointer leaves it
        s.pause(200);
        s.screenshot(QStringLiteral("welcome-aspect-popup"));
        for (int i = 0; i < cards.size(); ++i) {
            EXPECT_LT(cardTitleBrightness(cards[i]), lit[i] * 0.7) << cards[i].toStdString() << " is not dimmed";
        }
        // Leaving it with the pointer closes it.
        s.moveTo(s.widget(QStringLiteral("loadProjectButton"))->center() + QPoint(0, 200));
        ASSERT_TRUE(s.waitFor([&] { return !s.widget(QStringLiteral("aspectMenu")); }, 3000));
        for (int i = 0; i < cards.size(); ++i) {
            EXPECT_NEAR(cardTitleBrightness(cards[i]), lit[i], 8) << cards[i].toStdString() << " stays dimmed";
        }
    }

    // The names the welcome window's recent list shows.
    QStringList recentNames() {
        QStringList names;
        for (const Found& row : s.widgets(QStringLiteral("WelcomeCollectionItem"))) {
            for (const Found& label : s.widgets(QStringLiteral("ZVLabel"))) {
                if (row.seen().contains(label.seen().center()) && !label.text().isEmpty()) {
                    names << label.text();
                }
            }
        }
        return names;
    }
};

// Two runs each make a new project with a clip and quit normally; the third start still lists both,
// and both files are whole on disk: the start-up clean-up takes neither for a stale draft.
TEST_F(JourneyRestart, NewProjectsOfEarlierRunsSurviveTheNextStart) {
    if (s.editorRunning()) {
        ASSERT_NO_FATAL_FAILURE(closeOtherWindows());
        ASSERT_NO_FATAL_FAILURE(quitNormally());
    }
    QStringList projects;
    for (int run = 0; run < 2; ++run) {
        const QDateTime started = QDateTime::currentDateTime().addSecs(-1);
        s.startEditor();
        ASSERT_NO_FATAL_FAILURE(newProjectFromWelcome());
        ASSERT_NO_FATAL_FAILURE(putClipOnMainTrack());
        ASSERT_NO_FATAL_FAILURE(quitNormally());
        const QString written = journey::newestWritten(QStringLiteral("zvp"), started);
        ASSERT_FALSE(written.isEmpty()) << "run " << run + 1 << " saved no project";
        ASSERT_FALSE(projects.contains(written)) << "both runs wrote the same file";
        projects << written;
    }
    s.startEditor();
    ASSERT_TRUE(s.waitWidget(QStringLiteral("createButton"), {}, 30000));
    ASSERT_TRUE(s.waitFor([&] { return recentNames().size() >= 2; }, 5000));
    s.screenshot(QStringLiteral("recent-after-restarts"));
    ASSERT_NO_FATAL_FAILURE(aspectPopUpDimsTheCards());
    const QStringList names = recentNames();
    for (const QString& path : projects) {
        EXPECT_TRUE(QFileInfo(path).isFile() && QFileInfo(path).size() > 0) << path.toStdString() << " is gone";
        EXPECT_TRUE(names.contains(QFileInfo(path).completeBaseName()))
            << QFileInfo(path).completeBaseName().toStdString()
            << " is not in the recent list: " << names.join(QStringLiteral(", ")).toStdString();
    }
}

} // namespace
