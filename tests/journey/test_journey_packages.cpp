// Materials the material server ships as zip packages, and the project archive sheet.
// A sticker tile whose package is not on the computer: a click downloads and unpacks it, and the
// sticker added from its menu shows over the clip; a project that uses it, opened after its package
// left the cache, fetches it again. The archive sheet: a project large enough to watch it run, its
// Cancel leaving no zip behind; a finished archive's link and "Open folder" on a desktop without a
// file manager, which tell the user where the zip is.
#include "journey/journey_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

namespace {

using journey::cellsOn;
using journey::Found;

class JourneyPackages : public Journey {
protected:
    static QString netMaterial() {
        const QString cache = qEnvironmentVariable("XDG_CACHE_HOME", QDir::home().filePath(QStringLiteral(".cache")));
        return cache + QStringLiteral("/zvedit/NetMaterial");
    }

    // The library tile whose name reads `name` on the tab `tab`, scrolled into sight.
    void namedLibraryTile(const QString& tab, const QString& name, Found* tile) {
        Found first;
        ASSERT_NO_FATAL_FAILURE(firstLibraryTile(tab, &first));
        const std::optional<Found> library = s.widget(QStringLiteral("SourceMainView"));
        ASSERT_TRUE(library);
        for (int i = 0; i < 40; ++i) {
            for (const Found& label : s.widgets(QStringLiteral("ZVLabel"))) {
                if (label.text() != name || !library->seen().contains(label.seen().center())) {
                    continue;
                }
                for (const Found& t : s.widgets(QStringLiteral("SourceMaterialItem"))) {
                    if (t.seen().contains(label.seen().center()) && t.seen().height() >= t.rect().height() - 1) {
                        *tile = t;
                        return;
                    }
                }
            }
            s.wheel(first.center(), 5);
            s.pause(50);
        }
        FAIL() << "no tile named " << name.toStdString() << " on the tab " << tab.toStdString();
    }

    // Per mille of the preview's pixels (every fourth one each way) near the colour: a sticker is a
    // small part of the picture.
    int shareOf(const QColor& want) { return journey::shareNear(journey::previewPixels(s), want, 4, 1000); }

    // The archive sheet's window, once it shows.
    std::optional<Found> archiveSheet(int timeoutMs) {
        std::optional<Found> sheet;
        s.waitFor([&] { return (sheet = s.window(QStringLiteral("archiveSheet"))).has_value(); },
                  timeoutMs);
        return sheet;
    }
};

const QColor kBadge(230, 30, 200);

TEST_F(JourneyPackages, APackagedStickerDownloadsShowsAndComesBackWithItsProject) {
    ASSERT_NO_FATAL_FAILURE(freshProjectWithClip());
    const QString item = netMaterial() + QStringLiteral("/sticker/badge");
    QDir(item).removeRecursively();
    const int before = shareOf(kBadge);

    Found tile;
    ASSERT_NO_FATAL_FAILURE(namedLibraryTile(QStringLiteral("Sticker"), QStringLiteral("Badge"), &tile));
    s.screenshot(QStringLiteral("package-tile-missing"), tile.seen().adjusted(-40, -40, 40, 40));
    // A missing item has no menu until a click has fetched it.
    s.click(tile.center(), 3);
    EXPECT_FALSE(s.tryFor([&] { return s.window(QStringLiteral("BaseMenuView")).has_value(); }, 800))
        << "the missing sticker has a menu before its download";
    s.click(tile.center());
    const QString picture = item + QStringLiteral("/badge.png");
    ASSERT_TRUE(s.waitFor([&] { return QFileInfo(picture).size() > 0; }, 30000))
        << "the sticker's package was not downloaded and unpacked into " << item.toStdString();
    EXPECT_TRUE(QFileInfo::exists(item + QStringLiteral("/badge.zip"))) << "the package stays beside its files";
    s.screenshot(QStringLiteral("package-tile-fetched"), tile.seen().adjusted(-40, -40, 40, 40));

    const int pips = s.clips(QStringLiteral("row1")).size();
    ASSERT_NO_FATAL_FAILURE(chooseFromTileMenu(tile, QStringLiteral("Add as picture-in-picture")));
    ASSERT_TRUE(s.waitFor([&] { return s.clips(QStringLiteral("row1")).size() == pips + 1; }))
        << "the sticker did not reach the picture-in-picture row";
    int shown = 0;
    EXPECT_TRUE(s.waitFor([&] { return (shown = shareOf(kBadge)) > before + 10; }, 10000))
        << "the preview does not show the sticker: " << shown << " per mille magenta, " << before << " before";
    s.screenshot(QStringLiteral("package-sticker-shown"), s.widget(QStringLiteral("ZVEnginePreviewView"))->seen());

    // The project keeps the sticker; the package leaves the cache; opening the project fetches it again.
    const QString project = QDir::home().filePath(QStringLiteral("packages.zvp"));
    QFile::remove(project);
    ASSERT_NO_FATAL_FAILURE(fileCommand(QStringLiteral("Menu_SaveProjectAs"), project));
    ASSERT_TRUE(s.waitFor([&] { return QFileInfo(project).size() > 0; })) << "Save As wrote nothing";
    ASSERT_TRUE(s.chooseMenu({QStringLiteral("Menu_File"), QStringLiteral("Menu_NewProject"), QStringLiteral("Menu_New16_9")}));
    ASSERT_TRUE(s.waitFor([&] { return s.widget(QStringLiteral("row0")) && s.clips(QStringLiteral("row0")).isEmpty(); }))
        << "File > New did not bring an empty timeline";
    ASSERT_TRUE(QDir(item).removeRecursively());
    ASSERT_NO_FATAL_FAILURE(fileCommand(QStringLiteral("Menu_OpenProject"), project));
    EXPECT_TRUE(s.waitFor([&] { return QFileInfo(picture).size() > 0; }, 30000))
        << "opening the project did not restore the sticker's package";
    EXPECT_TRUE(s.waitFor([&] { return s.clips(QStringLiteral("row1")).size() == 1; }))
        << "the opened project has no sticker";
    EXPECT_FALSE(s.widget(QStringLiteral("offlineNotice"))) << "the restored sticker is marked offline";
    EXPECT_TRUE(s.waitFor([&] { return (shown = shareOf(kBadge)) > before + 10; }, 10000))
        << "the reopened project does not show the sticker: " << shown << " per mille";
    s.screenshot(QStringLiteral("package-sticker-restored"));
}

// The transition the material server ships as a package: a click on its tile fetches it, and
// dragged onto the junction of two main-track clips it joins them, on the timeline and in the
// saved project.
TEST_F(JourneyPackages, APackagedTransitionDownloadsAndJoinsTwoClips) {
    ASSERT_NO_FATAL_FAILURE(freshProjectWithClip());
    Found green;
    ASSERT_NO_FATAL_FAILURE(localTile(journey::greenClip(), &green));
    ASSERT_NO_FATAL_FAILURE(dropTileAfterLastClip(green, QStringLiteral("row0")));
    ASSERT_TRUE(s.waitFor([&] { return cellsOn(s, QStringLiteral("row0")).size() == 2; }))
        << "the second clip did not reach the main track";
    const QString item = netMaterial() + QStringLiteral("/transition/curtain");
    QDir(item).removeRecursively();
    const int markers = s.widgets(QStringLiteral("ZVTrackTransitionView")).size();

    Found tile;
    ASSERT_NO_FATAL_FAILURE(namedLibraryTile(QStringLiteral("Transition"), QStringLiteral("Curtain"), &tile));
    s.click(tile.center());
    const QString picture = item + QStringLiteral("/curtain.jpeg");
    ASSERT_TRUE(s.waitFor([&] { return QFileInfo(picture).size() > 0; }, 30000))
        << "the transition's package was not downloaded and unpacked into " << item.toStdString();
    s.screenshot(QStringLiteral("package-transition-fetched"), tile.seen().adjusted(-40, -40, 40, 40));

    const QList<Found> cells = cellsOn(s, QStringLiteral("row0"));
    ASSERT_EQ(cells.size(), 2);
    ASSERT_TRUE(s.dragAndDrop(tile.center(), QPoint(cells[0].seen().left() + 6, cells[0].seen().center().y())));
    ASSERT_TRUE(s.waitFor([&] { return s.widgets(QStringLiteral("ZVTrackTransitionView")).size() == markers + 1; }))
        << "the downloaded transition is not on the junction";
    s.screenshot(QStringLiteral("package-transition-dropped"));
    const QJsonArray clips = s.clips(QStringLiteral("row0"));
    ASSERT_EQ(clips.size(), 2);

    const QString project = QDir::home().filePath(QStringLiteral("packaged-transition.zvp"));
    QFile::remove(project);
    ASSERT_NO_FATAL_FAILURE(fileCommand(QStringLiteral("Menu_SaveProjectAs"), project));
    ASSERT_TRUE(s.waitFor([&] { return QFileInfo(project).size() > 0; })) << "Save As wrote nothing";
    QFile saved(project);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray text = saved.readAll();
    EXPECT_TRUE(text.contains(R"("TransFile": "*transition\\curtain\\curtain.jpeg")"))
        << "the saved project does not join the clips with the downloaded transition";
}

// A clip of 2 GB (its picture followed by zeros the players skip): copying and zipping it lasts long
// enough to watch the sheet run. Cancel closes it and leaves nothing where the zip was to go.
TEST_F(JourneyPackages, TheArchiveSheetRunsCancelsAndTellsWhereTheZipIsWithoutAFileManager) {
    const QString big = journey::madeMedia(QStringLiteral("archive-big.mp4"), [](const std::string& path) {
        QFile f(QString::fromStdString(path));
        return QFile::copy(journey::greenClip(), QString::fromStdString(path)) && f.resize(2LL * 1024 * 1024 * 1024);
    });
    ASSERT_FALSE(big.isEmpty());
    ASSERT_NO_FATAL_FAILURE(freshProjectWithClip(big));
    const QString folder = QDir::home().filePath(QStringLiteral("archives"));
    QDir(folder).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString project = QDir::home().filePath(QStringLiteral("archive-big.zvp"));
    ASSERT_NO_FATAL_FAILURE(fileCommand(QStringLiteral("Menu_SaveProjectAs"), project));
    ASSERT_TRUE(s.waitFor([&] { return QFileInfo(project).size() > 0; })) << "Save As wrote nothing";

    const QString zip = folder + QStringLiteral("/big.zip");
    ASSERT_NO_FATAL_FAILURE(fileCommand(QStringLiteral("Menu_ArchiveProject"), zip));
    std::optional<Found> sheet = archiveSheet(10000);
    ASSERT_TRUE(sheet) << "no archive sheet";
    EXPECT_EQ(sheet->text(), QStringLiteral("Project archive")) << "the sheet's window is not named";
    // Running: the bar's percentage and Cancel, no link and no Open folder yet.
    std::optional<Found> percent;
    ASSERT_TRUE(s.waitFor([&] {
        for (const Found& l : s.widgets(QStringLiteral("ZVLabel"))) {
            if (sheet->rect().contains(l.seen().center()) && l.text().endsWith(QLatin1Char('%'))) {
                percent = l;
                return true;
            }
        }
        return false;
    })) << "the running sheet shows no percentage";
    const std::optional<Found> cancel = s.widget(QStringLiteral("archiveClose"));
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
    EXPECT_FALSE(s.widget(QStringLiteral("archiveOpenFolder"))) << "Open folder shows while the archive runs";
    s.screenshot(QStringLiteral("archive-running"), sheet->rect());
    s.click(cancel->center());
    EXPECT_TRUE(s.waitFor([&] { return !archiveSheet(0); }, 5000)) << "Cancel does not close the sheet";
    // The run stops at its next look at the flag and takes its work with it: nothing stays.
    EXPECT_TRUE(s.waitFor(
        [&] { return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty(); },
        60000))
        << "the cancelled archive left " << QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                                                .join(QStringLiteral(", "))
                                                .toStdString();
    EXPECT_FALSE(QFileInfo::exists(zip));

    // A small project archived whole: the zip's link and Open folder, with no file manager on the
    // desktop (none answers on the bus, no xdg-open), each tell the user the zip's folder.
    ASSERT_NO_FATAL_FAILURE(freshProjectWithClip());
    QFile::remove(big);
    const QString small = QDir::home().filePath(QStringLiteral("archive-small.zvp"));
    ASSERT_NO_FATAL_FAILURE(fileCommand(QStringLiteral("Menu_SaveProjectAs"), small));
    ASSERT_TRUE(s.waitFor([&] { return QFileInfo(small).size() > 0; })) << "Save As wrote nothing";
    ASSERT_NO_FATAL_FAILURE(fileCommand(QStringLiteral("Menu_ArchiveProject"), zip));
    const std::optional<Found> openFolder = s.waitWidget(QStringLiteral("archiveOpenFolder"), {}, 60000);
    ASSERT_TRUE(openFolder) << "the archive never finished";
    ASSERT_TRUE(QFileInfo(zip).size() > 0);
    sheet = archiveSheet(0);
    ASSERT_TRUE(sheet);
    // The link is the first of the sheet's links, under the message.
    const std::optional<Found> link = s.widget(QStringLiteral("CustomBtn"), {.in = sheet->rect()});
    ASSERT_TRUE(link) << "the finished sheet shows no link to the zip";
    s.click(link->center());
    ASSERT_NO_FATAL_FAILURE(expectToldNoFolderHandler(folder, QStringLiteral("archive-link-no-file-manager")));
    ASSERT_TRUE(s.clickWidget(QStringLiteral("archiveOpenFolder")));
    ASSERT_NO_FATAL_FAILURE(expectToldNoFolderHandler(folder, QStringLiteral("archive-open-folder-no-file-manager")));
    ASSERT_TRUE(s.clickWidget(QStringLiteral("archiveClose")));
    EXPECT_TRUE(s.waitFor([&] { return !archiveSheet(0); }, 5000));
}

} // namespace
