// Across launches: what one run of the editor made is still there in the next. These chapters quit
// and start the editor again, so they run last.
#include "journey/journey_fixture.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

using journey::Found;

class JourneyRestart : public Journey {
protected:
    // Ctrl+Q from the window in front: the editor saves what is open and ends by itself.
    void quitNormally() {
        s.key(QStringLiteral("ctrl+q"));
        ASSERT_TRUE(s.waitEditorEnded(zvtest::kHangMs)) << "Ctrl+Q did not end the editor";
        ASSERT_EQ(s.deathReason().toStdString(), "");
    }

    // The green clip onto the empty main track: the library remembers imports across launches, so its
    // tile is dragged when it is there already.
    void putClipOnMainTrack() {
        std::optional<Found> tile;
        s.tryFor([&] { return (tile = s.widget(QStringLiteral("SourceMaterialItem"))).has_value(); }, 3000);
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

    QList<double> mainLengths() { return journey::clipLengths(s, QStringLiteral("row0")); }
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

// Save As names the project; after a quit and a new start its row in the recent list opens it with
// the same clips, each as long as it was.
TEST_F(JourneyRestart, SaveAsQuitAndReopenFromTheRecentListGivesTheSameTimeline) {
    ASSERT_NO_FATAL_FAILURE(freshProjectWithClip());
    Found tile;
    ASSERT_NO_FATAL_FAILURE(localTile(journey::greenClip(), &tile));
    ASSERT_NO_FATAL_FAILURE(dropTileAfterLastClip(tile, QStringLiteral("row0")));
    // The first clip split a third of the way in, so that the lengths differ.
    const QList<Found> cells = journey::cellsOn(s, QStringLiteral("row0"));
    ASSERT_FALSE(cells.isEmpty());
    const std::optional<Found> ruler = s.widget(QStringLiteral("ZVTrackRuler"));
    ASSERT_TRUE(ruler);
    s.click(QPoint(cells[0].seen().left() + cells[0].seen().width() / 3, ruler->seen().center().y()));
    s.click(cells[0].seen().center());
    ASSERT_TRUE(s.clickWidget(QStringLiteral("tool_split")));
    ASSERT_TRUE(s.waitFor([&] { return mainLengths().size() == 3; })) << "the split did nothing";
    const QList<double> lengths = mainLengths();

    const QString path = QDir::home().filePath(QStringLiteral("journey-saved.zvp"));
    ASSERT_TRUE(s.chooseMenu({QStringLiteral("Menu_File"), QStringLiteral("Menu_SaveProjectAs")}));
    ASSERT_NO_FATAL_FAILURE(answerFileDialog(path));
    ASSERT_TRUE(s.waitFor([&] { return QFileInfo(path).size() > 0; })) << "Save As wrote no " << path.toStdString();
    ASSERT_NO_FATAL_FAILURE(quitNormally());

    s.startEditor();
    ASSERT_TRUE(s.waitWidget(QStringLiteral("createButton"), {}, 30000));
    std::optional<Found> row;
    ASSERT_TRUE(s.waitFor([&] { return (row = recentRow(QStringLiteral("journey-saved"))).has_value(); }, 5000))
        << "the saved project is not in the recent list: " << recentNames().join(QStringLiteral(", ")).toStdString();
    s.click(row->center());
    ASSERT_TRUE(s.waitFor([&] { return s.window(QStringLiteral("MainWindowController")).has_value(); }))
        << "the recent row opened no project";
    const auto same = [&] { return journey::sameLengths(mainLengths(), lengths); };
    EXPECT_TRUE(s.waitFor(same)) << "the reopened timeline has " << mainLengths().size() << " clips, not "
                                 << lengths.size() << " as long as before";
    s.screenshot(QStringLiteral("reopened-from-recent"));
}

// The recent list's search shows only the rows that match; a row's delete button takes it off the list.
TEST_F(JourneyRestart, RecentListSearchAndRemove) {
    if (s.editorRunning()) {
        ASSERT_NO_FATAL_FAILURE(closeOtherWindows());
        ASSERT_NO_FATAL_FAILURE(quitNormally());
    }
    s.startEditor();
    ASSERT_TRUE(s.waitWidget(QStringLiteral("createButton"), {}, 30000));
    ASSERT_TRUE(s.waitFor([&] { return recentNames().size() >= 2; }, 5000)) << "needs projects of the chapters before";
    const QStringList all = recentNames();
    ASSERT_TRUE(all.contains(QStringLiteral("journey-saved")));

    ASSERT_TRUE(s.clickWidget(QStringLiteral("searchField")));
    s.type(QStringLiteral("journey-sav"));
    EXPECT_TRUE(s.waitFor([&] { return recentNames() == QStringList{QStringLiteral("journey-saved")}; }, 3000))
        << "the search shows " << recentNames().join(QStringLiteral(", ")).toStdString();
    s.screenshot(QStringLiteral("recent-search"));

    const std::optional<Found> row = recentRow(QStringLiteral("journey-saved"));
    ASSERT_TRUE(row);
    s.moveTo(row->center()); // the row's buttons answer the pointer over it
    const std::optional<Found> remove = s.waitWidget(QStringLiteral("ZVGraphicButton"), {.in = row->seen()}, 3000);
    ASSERT_TRUE(remove) << "the row has no delete button";
    s.click(remove->center());
    EXPECT_TRUE(s.waitFor([&] { return recentNames().isEmpty(); }, 3000))
        << "the removed row stays: " << recentNames().join(QStringLiteral(", ")).toStdString();

    ASSERT_TRUE(s.clickWidget(QStringLiteral("searchField")));
    s.key(QStringLiteral("ctrl+a"));
    s.key(QStringLiteral("BackSpace"));
    QStringList rest = all;
    rest.removeAll(QStringLiteral("journey-saved"));
    // The rows shown before are there again but the removed one (one row more may come into sight).
    EXPECT_TRUE(s.waitFor(
        [&] {
            const QStringList now = recentNames();
            return !now.contains(QStringLiteral("journey-saved")) &&
                   std::all_of(rest.begin(), rest.end(), [&](const QString& n) { return now.contains(n); });
        },
        3000))
        << "with the search cleared the list shows " << recentNames().join(QStringLiteral(", ")).toStdString()
        << ", not " << rest.join(QStringLiteral(", ")).toStdString();
}

} // namespace
