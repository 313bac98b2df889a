// What every journey chapter shares: the one editor session, the fixture that checks the editor is
// alive and silent after each chapter, and the steps many chapters take. Chapters live in
// test_journey*.cpp; they run in the order they are linked and share one editor, so a chapter closes
// what it opens and reaches its starting point with the steps below.
#pragma once

#include "journey/journey_driver.h"

#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace journey {

Session& session();

// A media file the user brings, made once per run as ~/media/<name> by `make` (given its path);
// empty when it could not be made.
QString madeMedia(const QString& name, const std::function<bool(const std::string& path)>& make);
// The media a user brings: a green clip with a tone, made once per run.
QString greenClip();
// Three seconds of red, silent: another length than the green clip, so rows' lengths tell them apart.
QString redClip();
// A dark clip whose sound is espeak-ng saying "go forward ten meters", slowly enough for the English
// model; made once per run (empty when it could not be made).
QString speechClip();
// The lengths in seconds of the clips of a row, in time order.
QList<double> clipLengths(Session& s, const QString& row);
bool sameLengths(const QList<double>& a, const QList<double>& b, double tolerance = 0.001);
// Clip cells on the row with this object name ("row0" the main track).
QList<Found> cellsOn(Session& s, const QString& row);
bool isGreen(const QColor& c);
// Of the picture's pixels (every `step`-th one each way), how many in `per` (100: percent) are near the colour.
int shareNear(const QImage& image, const QColor& want, int step, int per);
// 4 s of 320 x 240, a black and white checkerboard of 8-pixel squares all over.
QString checkerClip();
// The spread (standard deviation) of the grey levels of an area.
double spread(const QImage& img, const QRect& area);
// Where a point (fractions) of a 4:3 source shows in the 16:9 preview (fitted and centred).
QPoint inPreview(const QImage& preview, double fx, double fy);
// The preview's picture, as the screen shows it.
QImage previewPixels(Session& s);
// The grey at the middle of the preview's picture (-1 when there is none).
int previewCentreGrey(Session& s);
// The grey the preview shows for an indexed clip (frame n a grey of luma n x `step`) at `seconds`
// into its file: limited-range luma widened.
int indexedGrey(double seconds, double fps, int step);
// The newest file with this suffix that the editor wrote under the private home tree.
QString newestWritten(const QString& suffix, const QDateTime& since);
// What ffprobe reads of a file: "codec_type=video" lines and the duration.
QString probe(const QString& path);
// The preview's current time (the left one of its two time labels), in seconds; negative when none shows.
double shownTime(Session& s);
// The project's length the preview shows (the right one of its time labels); negative when none shows.
double shownLength(Session& s);
// The preview's clock shows a time and stays on it for half a second: a pause has taken hold,
// however long a busy machine took to act on it.
bool clockStandsStill(Session& s);
// Pixels (every second one each way) that are near white, and that differ clearly between two grabs
// of the same place.
int whitePixels(const QImage& image);
int changedPixels(const QImage& a, const QImage& b);
// The menu bar of the window in front: identifier to shown text.
QList<std::pair<QString, QString>> menuBar(Session& s);
bool hasChinese(const QString& text);
// Help > Language > Chinese (or English); returns once the menu bar speaks it and the timeline's
// cells have stopped moving, so that what was found on screen before is found again after.
void chooseLanguage(Session& s, bool chinese);

// A desktop handler (xdg-open) that only writes down what it was asked to open, in `folder` (the
// editor's handler folder) while it lives: the chapters after find a desktop without handlers.
class FolderHandler {
public:
    explicit FolderHandler(const QString& folder);
    ~FolderHandler();
    // Each address asked for, in order.
    QStringList opened() const;

private:
    QString script_, log_;
};

} // namespace journey

// Every chapter ends with the editor alive and silent on stderr, whatever it did.
class Journey : public ::testing::Test {
protected:
    journey::Session& s = journey::session();

    void TearDown() override;
    // For people adding steps: every visible window and widget, with names and places.
    void dump();
    void ensureEditor();
    // The frame the window manager gives a window, inside what the screen offers.
    void expectInsideAvailable(const journey::Found& window, const char* what);

    // Steps as a user takes them; each fails the chapter (gtest assertion) when the editor does not follow.
    // From the welcome window: its New card, then the main window.
    void newProjectFromWelcome();
    // Import `file` with the library's import button and file dialog, then drag its tile onto the
    // main track after its last clip.
    void importAndDropOnMainTrack(const QString& file);
    // The same onto another row (by object name), at the row's start when it holds no clip.
    void importAndDrop(const QString& file, const QString& row);
    // The Media tab's Local page, where imported files have their tiles.
    void showLocalMedia();
    // The Local page's tile of `file`, if it has one.
    std::optional<journey::Found> localTileOf(const QString& file);
    // Imports `file` through the import button's file dialog; its tile.
    void importFile(const QString& file, journey::Found* tile);
    // The Local page's tile of `file` once it stays in place.
    void settledTile(const QString& file, journey::Found* tile);
    // Wheels the local media panel's tiles a step down or up (its newest tiles come last).
    void scrollLocalTiles(bool down);
    // The tile of `file`, imported first when the library has none.
    void localTile(const QString& file, journey::Found* tile);
    // A point on screen just after the last clip of the row (its start when empty): the timeline is
    // fitted and scrolled so that the point is in sight.
    void pointAfterLastClip(const QString& row, QPoint* target);
    // Drags a library tile onto the row after its last clip and waits until the row holds one more.
    void dropTileAfterLastClip(const journey::Found& tile, const QString& row);
    // The main window with at least one clip on the main track, however the earlier chapters left it.
    void ensureClipOnMainTrack();
    // A state of its own for a chapter: a new 16:9 project from the File menu (the welcome window's
    // New when no project is open) with one clip of `file` (the green clip by default) on the main track.
    void freshProjectWithClip(const QString& file = {});
    // Closes what earlier chapters left open over the main window (dialogs, message boxes) with Escape.
    void closeOtherWindows();
    // The first tile of a library tab ("Transition", "Sticker"), the tab shown first.
    void firstLibraryTile(const QString& tab, journey::Found* tile);
    // A file dialog of the editor's: the path typed into its name field, then Return.
    void answerFileDialog(const QString& path);
    // A command of the File menu that asks for a file ("Menu_SaveProjectAs", "Menu_OpenProject"),
    // answered with `path`, and the dialog gone after it.
    void fileCommand(const QString& command, const QString& path);
    // The project names the welcome window's recent rows show, top to bottom.
    QStringList recentNames();
    // The welcome window's recent row that shows this project name.
    std::optional<journey::Found> recentRow(const QString& name);
    // A right-click on a library or local media tile, then its menu's row `text`; the menu goes.
    void chooseFromTileMenu(const journey::Found& tile, const QString& text);
    // With no file manager on the desktop: the message that names `folder` shows (screenshot `shot`),
    // and its button closes it.
    void expectToldNoFolderHandler(const QString& folder, const QString& shot);
    // The desktop's handler was asked to open `folder`, and nothing else.
    void expectFolderOpened(const journey::FolderHandler& handler, const QString& folder);
    // Scrolls the timeline up or down until the row with this object name is wholly in sight.
    void rowInSight(const QString& row);
    // The item with this text of the timeline's open right-click menu.
    std::optional<journey::Found> timelineMenuItem(const QString& text);
    // A right-click at `at` on the timeline, then the menu's enabled item `text`; the menu goes.
    void chooseFromTimelineMenu(QPoint at, const QString& text);
};
