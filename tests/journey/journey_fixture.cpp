/*
 * Gives the journey tests their shared Session and the steps and measurements they build on. One
 * Session is created before the first test and deleted after the last, so the editor, its library
 * and its project carry over from test to test unless a step resets them. The free functions make
 * clips with ffmpeg, read widgets through the probe and measure grabbed pixels; the Journey
 * methods chain these into whole actions such as import, drag to the timeline and check the
 * result. Steps that may fail fatally return void and hand results out through pointers, because
 * an ASSERT only leaves the function it stands in; callers wrap them in ASSERT_NO_FATAL_FAILURE to
 * stop as well.
 */
#include "journey/journey_fixture.h"

#include "fixtures/media_fixtures.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <iostream>

namespace journey {

namespace {

Session* gSession = nullptr;

// Creating the Session in SetUp rather than as a static object means the X server starts when the
// tests run, not while the program is still loading.
class JourneyEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        const QSize size = screenSize();
        gSession = new Session(size.width(), size.height());
    }
    void TearDown() override {
        delete gSession;
        gSession = nullptr;
    }
};

// Registered during static initialisation, so GoogleTest knows it before the run begins.
// GoogleTest takes ownership and deletes the environment itself; the variable exists only to make
// the call happen.
auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new JourneyEnvironment);

} // namespace

// Valid only between the environment's SetUp and TearDown: outside them the pointer is null, so a
// static object must not call this from its initialiser.
Session& session() {
    return *gSession;
}

// Makes each file once per process and remembers the path under its name. A failure is remembered
// too, as an empty string, and is not tried again. The name alone is the key: a second recipe
// under a name already used gets the first one's file.
QString madeMedia(const QString& name, const std::function<bool(const std::string& path)>& make) {
    static QMap<QString, QString> made;
    if (!made.contains(name)) {
        const QString p = QDir::home().filePath(QStringLiteral("media/") + name);
        // Creates the file's own parent rather than just "media", so a name may contain a
        // sub-folder.
        QDir().mkpath(QFileInfo(p).absolutePath());
        made[name] = make(p.toStdString()) ? p : QString();
    }
    return made[name];
}

// Four seconds with a 330 Hz tone. The colour is red 48, green 160, blue 80, which isGreen
// accepts.
QString greenClip() {
    return madeMedia(QStringLiteral("green.mp4"), [](const std::string& path) {
        zvtest::VideoSpec spec;
        spec.color = "0x30A050";
        spec.seconds = 4;
        spec.toneHz = 330;
        return zvtest::makeColorVideo(path, spec);
    });
}

// Three seconds long against greenClip's four, so clipLengths tells the two apart on a row.
QString redClip() {
    return madeMedia(QStringLiteral("ripple-red.mp4"), [](const std::string& path) {
        zvtest::VideoSpec spec;
        spec.color = "0xD02020";
        spec.seconds = 3;
        return zvtest::makeColorVideo(path, spec);
    });
}

// The menu bar of the window in front: identifier to shown text.
QList<std::pair<QString, QString>> menuBar(journey::Session& s) {
    QList<std::pair<QString, QString>> out;
    for (const QJsonValue v : s.windows()) {
        const QJsonObject w = v.toObject();
        // Windows without the input are skipped, so the list is empty while no window is active.
        // Callers must allow for that before they take its first entry.
        if (!w.value(QStringLiteral("active")).toBool()) {
            continue;
        }
        for (const QJsonValue i : w.value(QStringLiteral("menubar")).toArray()) {
            out.append({i.toObject().value(QStringLiteral("id")).toString(),
                        i.toObject().value(QStringLiteral("text")).toString()});
        }
    }
    return out;
}

// Looks for one UTF-16 unit in the CJK Unified Ideographs block. Empty text gives false, and so do
// characters outside the basic plane, which arrive as surrogate pairs.
bool hasChinese(const QString& text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF; });
}

void chooseLanguage(Session& s, bool chinese) {
    ASSERT_TRUE(s.chooseMenu({QStringLiteral("Menu_Help"), QStringLiteral("Menu_Language"),
                              chinese ? QStringLiteral("Menu_Chinese") : QStringLiteral("Menu_English")}));
    // The first title decides for the whole bar. The emptiness test has to come first: first() on
    // an empty list is not allowed, and the bar is empty whenever no window is active.
    ASSERT_TRUE(s.waitFor([&] { return !menuBar(s).isEmpty() && hasChinese(menuBar(s).first().second) == chinese; }))
        << "the menu bar does not speak the chosen language";
    const auto cells = [&] {
        QList<QRect> out;
        for (const Found& c : s.widgets(QStringLiteral("ZVTrackMaterialView"))) {
            out << c.seen();
        }
        return out;
    };
    // Each try takes two snapshots 300 ms apart and passes when every cell kept its rectangle.
    // Steps that follow can then use cell positions without the layout shifting under the pointer.
    // A timeline without cells passes at once.
    ASSERT_TRUE(s.waitFor([&] {
        const QList<QRect> before = cells();
        s.pause(300);
        return cells() == before;
    })) << "the timeline's cells keep moving after the language changed";
}

// The static initialiser runs once per process, so a missing espeak-ng or a failed encode gives an
// empty path for the rest of the run. importFile rejects an empty path with its first assertion.
QString speechClip() {
    static const QString path = [] {
        const QString dir = QDir::home().filePath(QStringLiteral("media"));
        QDir().mkpath(dir);
        const QString wav = dir + QStringLiteral("/forward.wav");
        const QString clip = dir + QStringLiteral("/forward.mp4");
        if (QProcess::execute(QStringLiteral("espeak-ng"),
                              {QStringLiteral("-v"), QStringLiteral("en-us"), QStringLiteral("-s"),
                               QStringLiteral("120"), QStringLiteral("-w"), wav,
                               QStringLiteral("go forward ten meters")}) != 0) {
            return QString();
        }
        // The colour source has no end of its own: -shortest stops the picture with the sound, and
        // without it the encode would not finish. apad adds half a second of silence, so the clip
        // lasts as long as the speech plus 0.5 s.
        const bool made = zvtest::runFfmpeg(
            {"-f", "lavfi", "-i", "color=c=0x203040:s=320x240:r=25", "-i", wav.toStdString(), "-af", "apad=pad_dur=0.5",
             "-shortest", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-ar", "44100", clip.toStdString()});
        return made ? clip : QString();
    }();
    return path;
}

// Lengths in seconds and in time order, including clips scrolled out of sight, since they come
// from the timeline's records and not from its widgets.
QList<double> clipLengths(Session& s, const QString& row) {
    QList<double> out;
    for (const QJsonValue c : s.clips(row)) {
        out << c.toObject().value(QStringLiteral("length")).toDouble();
    }
    return out;
}

// The sizes are compared first because std::equal is given no end for b and would read past a
// shorter one. The tolerance is in seconds and inclusive, applied to each pair and not to the sum.
bool sameLengths(const QList<double>& a, const QList<double>& b, double tolerance) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](double x, double y) { return std::abs(x - y) <= tolerance; });
}

// Assigns cells to a row by height on screen: a cell belongs when the vertical centre of its
// visible part lies between the row's top and bottom. Only cells in sight are found, in the order
// widgets() gives them; a row that is not visible gives an empty list.
QList<Found> cellsOn(Session& s, const QString& row) {
    QList<Found> out;
    const std::optional<Found> r = s.widget(row);
    if (!r) {
        return out;
    }
    for (const Found& c : s.widgets(QStringLiteral("ZVTrackMaterialView"))) {
        // The row's own centre supplies x, so the test depends on y alone and a cell's horizontal
        // position does not matter.
        if (r->rect().contains(QPoint(r->rect().center().x(), c.seen().center().y())) &&
            c.seen().center().y() >= r->rect().top() && c.seen().center().y() <= r->rect().bottom()) {
            out << c;
        }
    }
    return out;
}

// 4 s of 320 x 240, a black and white checkerboard of 8-pixel squares all over.
QString checkerClip() {
    // A pixel is white (luma 235) where the sum of its square's column and row is odd: (8,0) gives
    // 1 and is white, (0,0) and (8,8) give 0 and 2 and are black (16). Chroma 128 keeps it grey,
    // and -qp 0 makes x264 lossless, so the edges stay sharp for measurements such as spread.
    return madeMedia(QStringLiteral("checker.mp4"), [](const std::string& path) {
        return zvtest::runFfmpeg({"-f", "lavfi", "-i", "color=c=black:s=320x240:r=25:d=4", "-vf",
                                  "geq=lum='if(mod(floor(X/8)+floor(Y/8),2),235,16)':cb=128:cr=128,"
                                  "scale=out_color_matrix=bt709:out_range=tv,format=yuv420p",
                                  "-c:v", "libx264", "-qp", "0", "-colorspace", "bt709", "-color_primaries", "bt709",
                                  "-color_trc", "bt709", path});
    });
}

// The spread (standard deviation) of the grey levels of an area.
double spread(const QImage& img, const QRect& area) {
    // Computes the root of the mean square minus the squared mean. A flat area gives 0; one that
    // is half 0 and half 255 has mean 127.5 and spread 127.5. The area must lie within the image,
    // as pixel() accepts no outside coordinates.
    double sum = 0, squares = 0;
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const double g = qGray(img.pixel(x, y));
            sum += g;
            squares += g * g;
            ++n;
        }
    }
    if (n == 0) {
        return 0;
    }
    const double mean = sum / n;
    // Rounding can leave a flat area's variance slightly below zero, and the square root of that
    // would be NaN.
    return std::sqrt(std::max(0.0, squares / n - mean * mean));
}

// Where a point of the 4:3 source shows in the 16:9 preview (the picture is fitted and centred).
QPoint inPreview(const QImage& preview, double fx, double fy) {
    // fx and fy run from 0 to 1 across the picture, not the preview. In a 640 x 360 preview the
    // picture is 480 wide and starts at x 80, so (0.5, 0.5) gives (320, 180) and fx 0.25 gives x
    // 200. A fraction of exactly 1 lands just past the picture's edge.
    const double h = preview.height(), w = h * 4 / 3;
    const double x0 = (preview.width() - w) / 2;
    return QPoint(int(x0 + fx * w), int(fy * h));
}

// Samples a grid with one pixel every `step` in both directions and returns the matching share in
// units of 1/per, rounded down: 30 of 40 samples with per 100 gives 75. A pixel matches when its
// three channel differences add up to less than 90. An empty image gives 0; step must be positive.
int shareNear(const QImage& image, const QColor& want, int step, int per) {
    int near = 0, all = 0;
    for (int y = 0; y < image.height(); y += step) {
        for (int x = 0; x < image.width(); x += step) {
            const QColor c = image.pixelColor(x, y);
            ++all;
            near += std::abs(c.red() - want.red()) + std::abs(c.green() - want.green()) +
                        std::abs(c.blue() - want.blue()) <
                    90;
        }
    }
    return all ? near * per / all : 0;
}

// Bounds on each channel rather than an exact colour, leaving room for the shifts that encoding
// and scaling bring.
bool isGreen(const QColor& c) {
    return c.green() > 120 && c.red() < 90 && c.blue() < 120;
}

namespace {
// One of the preview's two time labels (the current time left, the project's length right), in seconds.
double previewClock(Session& s, bool right) {
    // The labels are told apart by position, not by name. Either a missing tool view or no label
    // that reads as a clock gives -1, which no real time can be.
    const std::optional<Found> tools = s.widget(QStringLiteral("ZVVideoToolView"));
    if (!tools) {
        return -1;
    }
    static const QRegularExpression clock(QStringLiteral("^(\\d\\d):(\\d\\d):(\\d\\d)\\.(\\d\\d)$"));
    std::optional<Found> pick;
    for (const Found& l : s.widgets(QStringLiteral("QLabel"))) {
        // Keeps the outermost match so far on the wanted side. With a single clock in the tool
        // view, both sides return that one.
        if (tools->seen().contains(l.center()) && clock.match(l.text()).hasMatch() &&
            (!pick || (right ? l.center().x() > pick->center().x() : l.center().x() < pick->center().x()))) {
            pick = l;
        }
    }
    if (!pick) {
        return -1;
    }
    const QRegularExpressionMatch m = clock.match(pick->text());
    // The last two digits are hundredths of a second: "00:01:05.25" gives 65.25.
    return m.captured(1).toInt() * 3600 + m.captured(2).toInt() * 60 + m.captured(3).toInt() +
           m.captured(4).toInt() / 100.0;
}
} // namespace

double shownTime(Session& s) {
    return previewClock(s, false);
}

double shownLength(Session& s) {
    return previewClock(s, true);
}

// Two reads half a second apart must agree. The clock shows hundredths, so the 0.001 margin only
// absorbs floating-point error and a single tick counts as movement. The t >= 0 test keeps two
// failed reads, both -1, from passing as a clock at rest.
bool clockStandsStill(Session& s) {
    const double t = shownTime(s);
    s.pause(500);
    return t >= 0 && std::abs(shownTime(s) - t) < 0.001;
}

// Looks at every second pixel in both directions, so the count is about a quarter of the true
// number. Compare it only with other counts made this way.
int whitePixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            const QColor c = image.pixelColor(x, y);
            n += c.red() > 200 && c.green() > 200 && c.blue() > 200;
        }
    }
    return n;
}

int changedPixels(const QImage& a, const QImage& b) {
    // Images of different sizes count as wholly changed. The value returned is a's full area,
    // about four times what the sampling below could reach.
    if (a.size() != b.size()) {
        return a.width() * a.height();
    }
    int n = 0;
    for (int y = 0; y < a.height(); y += 2) {
        for (int x = 0; x < a.width(); x += 2) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            // The three channel differences must add up to more than 60, so slight noise between
            // two grabs does not count.
            n += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue()) > 60;
        }
    }
    return n;
}

// Grabs only the visible part of the preview, from the screen itself, so a window lying over it is
// in the image too. Without a preview in sight the image is null.
QImage previewPixels(Session& s) {
    const std::optional<Found> p = s.widget(QStringLiteral("ZVEnginePreviewView"));
    return p ? s.grab(p->seen()) : QImage();
}

// The centre pixel's channel mean, 0 to 255, or -1 when there is no preview to look at.
int previewCentreGrey(Session& s) {
    const QImage p = previewPixels(s);
    if (p.isNull()) {
        return -1;
    }
    const QColor c = p.pixelColor(p.width() / 2, p.height() / 2);
    return (c.red() + c.green() + c.blue()) / 3;
}

// The grey to expect on screen from a clip whose frame n has luma n * step. Luma is stretched from
// video range (16 to 235) to 0 to 255 and clamped: 2 s at 25 fps with step 2 is frame 50, luma
// 100, grey 98. The small addition guards against products just under a whole number: 0.29 * 100
// comes out below 29 and would otherwise floor to 28.
int indexedGrey(double seconds, double fps, int step) {
    const int luma = int(std::floor(seconds * fps + 1e-6)) * step;
    return std::clamp(int(std::lround((luma - 16) * 255.0 / 219.0)), 0, 255);
}

// Searches the folder that holds the home folder, and everything below it, so files written beside
// the home are found as well. Only files modified strictly after `since` count, and the latest
// wins; with none the result is empty. The suffix is given without its dot.
QString newestWritten(const QString& suffix, const QDateTime& since) {
    QString best;
    QDateTime bestTime = since;
    const QString base = QFileInfo(QDir::homePath()).absolutePath();
    for (QDirIterator it(base, {QStringLiteral("*.") + suffix}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();) {
        const QFileInfo f(it.next());
        if (f.lastModified() > bestTime) {
            best = f.absoluteFilePath();
            bestTime = f.lastModified();
        }
    }
    return best;
}

// Returns plain key=value lines, a codec_type for each stream and the container's duration.
// ffprobe's errors go to stderr and are not in the result, so a file it cannot read shows as
// missing lines.
QString probe(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                        QStringLiteral("stream=codec_type:format=duration"), QStringLiteral("-of"),
                                        QStringLiteral("default=nw=1"), path});
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Puts an xdg-open script into the folder that appends each of its arguments as a line to a log.
// The log's path is built from script_, so script_ must stay declared before log_: members are
// initialised in declaration order.
FolderHandler::FolderHandler(const QString& folder)
    : script_(QDir(folder).filePath(QStringLiteral("xdg-open"))), log_(script_ + QStringLiteral(".log")) {
    QFile f(script_);
    if (f.open(QIODevice::WriteOnly)) {
        // arg() fills in only %1 and leaves the shell's %s alone. The log path stands in single
        // quotes, so it may hold spaces but no single quote.
        f.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '%1'\n").arg(log_).toUtf8());
        f.close();
        // Without the execute permission a search along PATH would pass the script over.
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    }
}

// Removing the script leaves the desktop without a handler again, and removing the log lets the
// next FolderHandler start from an empty list.
FolderHandler::~FolderHandler() {
    QFile::remove(script_);
    QFile::remove(log_);
}

// The log first appears when the script runs, so a file that cannot be opened means nothing has
// been opened yet. Entries add up over the object's life, one per argument.
QStringList FolderHandler::opened() const {
    QFile f(log_);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                       : QStringList();
}

} // namespace journey

using journey::Found;

namespace {
// Probing a file is the editor's slowest step on a machine under load; only a hang takes this long.
constexpr int kImportHangMs = 300000;
} // namespace

// Uses EXPECT throughout so that a dead editor still gets its stderr checked and the dump still
// happens. Each call to unexpectedStderr covers the lines since the last one, which charges a
// message to the test that ran when it was written.
void Journey::TearDown() {
    EXPECT_EQ(s.deathReason().toStdString(), "");
    const QStringList noise = s.unexpectedStderr();
    EXPECT_TRUE(noise.isEmpty()) << "unexpected stderr:\n" << noise.join('\n').toStdString();
    if (HasFailure() && qEnvironmentVariableIsSet("ZV_JOURNEY_DUMP")) {
        dump();
    }
}

void Journey::dump() {
    std::cerr << QJsonDocument(s.windows()).toJson().toStdString();
    for (const Found& w : s.widgets(QStringLiteral("QWidget"))) {
        const QRect r = w.seen();
        std::cerr << w.json.value("class").toString().toStdString() << " '" << w.name().toStdString() << "' '"
                  << w.text().toStdString() << "' " << r.x() << "," << r.y() << " " << r.width() << "x" << r.height()
                  << "\n";
    }
}

// A running editor is left as it is, with its project and open windows. A test that needs an empty
// timeline calls freshProjectWithClip instead.
void Journey::ensureEditor() {
    if (!s.editorRunning()) {
        s.startEditor();
    }
}

// Takes the probe's frame fields rather than rect(). Touching the edge of the available area still
// counts as inside.
void Journey::expectInsideAvailable(const Found& window, const char* what) {
    const QJsonObject& o = window.json;
    const QRect frame(o.value("framex").toInt(), o.value("framey").toInt(), o.value("framew").toInt(),
                      o.value("frameh").toInt());
    const QRect avail = s.availableGeometry();
    EXPECT_TRUE(avail.contains(frame)) << what << " frame " << frame.x() << "," << frame.y() << " " << frame.width()
                                       << "x" << frame.height() << " outside " << avail.x() << "," << avail.y() << " "
                                       << avail.width() << "x" << avail.height();
}

void Journey::newProjectFromWelcome() {
    ensureEditor();
    const std::optional<Found> create = s.waitWidget(QStringLiteral("createButton"), {}, 30000);
    ASSERT_TRUE(create) << "the welcome window never showed its New card";
    // A click lands once the window has the input: a busy start may map it a while before. A window
    // manager that never says so is given 10 s, then clicked anyway.
    s.tryFor([&] {
        // Looked up afresh on each try, because a Found is a snapshot and its "active" value never
        // changes.
        const std::optional<Found> c = s.widget(QStringLiteral("createButton"));
        return c && c->json.value(QStringLiteral("active")).toBool();
    }, 10000);
    ASSERT_TRUE(s.clickWidget(QStringLiteral("createButton")));
    ASSERT_TRUE(s.waitFor([&] { return s.window(QStringLiteral("MainWindowController")).has_value(); }, 20000))
        << "no main window after New";
    s.pause(500);
}

void Journey::importAndDropOnMainTrack(const QString& file) {
    importAndDrop(file, QStringLiteral("row0"));
}

void Journey::showLocalMedia() {
    if (!s.widget(QStringLiteral("importButton"))) {
        // The import button lives on the Media tab's Local page; an earlier chapter may have left another.
        ASSERT_TRUE(s.clickWidget(QStringLiteral("QWidget"), {.text = QStringLiteral("Media")}));
        ASSERT_TRUE(s.clickWidget(QStringLiteral("QWidget"), {.text = QStringLiteral("Local")}));
        ASSERT_TRUE(s.waitWidget(QStringLiteral("importButton")));
    }
}

// A tile is recognised by the label lying over it, compared by file name without folder: two files
// of the same name in different folders look alike here. Tiles scrolled out of sight are not
// found, which is why callers scroll and ask again.
std::optional<Found> Journey::localTileOf(const QString& file) {
    const QList<Found> labels = s.widgets(QStringLiteral("ZVLabel"));
    for (const Found& t : s.widgets(QStringLiteral("SourceMaterialItem"))) {
        for (const Found& l : labels) {
            if (l.text() == QFileInfo(file).fileName() && t.seen().contains(l.seen().center())) {
                return t;
            }
        }
    }
    return std::nullopt;
}

void Journey::importFile(const QString& file, Found* tile) {
    ASSERT_FALSE(file.isEmpty());
    ASSERT_NO_FATAL_FAILURE(showLocalMedia());
    // Counted before the dialog opens, since the wait at the end compares against it.
    const int tilesBefore = s.widgets(QStringLiteral("SourceMaterialItem")).size();
    ASSERT_TRUE(s.clickWidget(QStringLiteral("importButton")));
    const std::optional<Found> name = s.waitWidget(QStringLiteral("fileNameEdit"), {}, 10000);
    ASSERT_TRUE(name) << "the import button opened no file dialog"
                      << QJsonDocument(s.ask(QStringLiteral("widgets fileNameEdit"))).toJson().toStdString();
    s.screenshot(QStringLiteral("import-dialog"));
    s.click(name->center());
    s.type(file);
    s.key(QStringLiteral("Return"));
    // The import runs in its own window once the file dialog has closed: it is waited for however
    // long the probing takes on a busy machine (the bound is a hang's).
    ASSERT_TRUE(s.waitFor(
        [&] {
            // This also holds at a moment when neither window is up, so it does not prove that the
            // file arrived; the wait for its tile does.
            return !s.window(QStringLiteral("QFileDialog")) && !s.window(QStringLiteral("ZVImportProgressControll"));
        },
        kImportHangMs))
        << "the import did not finish. " << s.deathReason().toStdString();
    // The file's tile: a new one, or the one an earlier run of the editor left in the library (the
    // library keeps imported files across launches, and importing one again adds no tile).
    ASSERT_TRUE(s.waitFor([&] {
        return s.widgets(QStringLiteral("SourceMaterialItem")).size() > tilesBefore || localTileOf(file).has_value();
    })) << "no tile for the imported clip";
    ASSERT_NO_FATAL_FAILURE(settledTile(file, tile));
}

void Journey::settledTile(const QString& file, Found* tile) {
    // The library lays its tiles out again as pictures and new files come in: a drag starts from
    // where the tile stays.
    std::optional<Found> last;
    // Settled means two looks in a row, 250 ms apart, with the same rectangle: y 400, 360, 360
    // passes on the third look. A look that finds no tile scrolls down and clears `last`, so the
    // comparison starts over after each scroll.
    const bool settled = s.waitFor(
        [&] {
            const std::optional<Found> now = localTileOf(file);
            if (!now) {
                scrollLocalTiles(true);
            }
            const bool same = now && last && now->rect() == last->rect();
            last = now;
            if (!same) {
                s.pause(250);
            }
            return same;
        },
        8000);
    ASSERT_TRUE(settled && last) << "the tile of " << file.toStdString() << " does not stay in place";
    *tile = *last;
}

void Journey::scrollLocalTiles(bool down) {
    // a new file's tile comes last: below the panel's fold once earlier chapters imported enough
    const QList<Found> tiles = s.widgets(QStringLiteral("SourceMaterialItem"));
    // The wheel acts on what lies under the pointer, so a visible tile serves as the place to turn
    // it. With none in sight nothing happens.
    if (!tiles.isEmpty()) {
        s.wheel(tiles.first().seen().center(), down ? 5 : 4, 3);
    }
}

void Journey::localTile(const QString& file, Found* tile) {
    ASSERT_NO_FATAL_FAILURE(showLocalMedia());
    // up to the top first, then down a step at a time
    for (int i = 0; i < 8 && !localTileOf(file); ++i) {
        // Tries 0 to 2 scroll up and 3 to 7 scroll down, with a fresh look before each. If the
        // tile still does not show, the file is imported, which adds no second tile for one
        // already in the library.
        scrollLocalTiles(i >= 3);
        s.pause(150);
    }
    if (localTileOf(file)) {
        ASSERT_NO_FATAL_FAILURE(settledTile(file, tile));
        return;
    }
    ASSERT_NO_FATAL_FAILURE(importFile(file, tile));
}

void Journey::importAndDrop(const QString& file, const QString& rowName) {
    Found tile;
    ASSERT_NO_FATAL_FAILURE(importFile(file, &tile));
    ASSERT_NO_FATAL_FAILURE(dropTileAfterLastClip(tile, rowName));
}

void Journey::pointAfterLastClip(const QString& rowName, QPoint* target) {
    std::optional<Found> row = s.widget(rowName);
    ASSERT_TRUE(row) << "no row " << rowName.toStdString();
    // An empty row has no clip to go after, so the target is 30 pixels in from the row's visible
    // left edge.
    if (s.clips(rowName).isEmpty()) {
        *target = QPoint(row->seen().left() + 30, row->seen().center().y());
        return;
    }
    // The whole timeline in sight, then on to its end: the place after the last clip must be on
    // screen, whatever zoom and scrolling earlier steps left.
    ASSERT_TRUE(s.clickWidget(QStringLiteral("tool_fit")));
    // Row and cells are read again on every pass because each wheel click moves them.
    for (int i = 0; i < 40; ++i) {
        row = s.widget(rowName);
        ASSERT_TRUE(row);
        const QList<Found> cells = journey::cellsOn(s, rowName);
        // Asks for more than 80 free pixels so that the target, 40 past the clip, is well inside
        // the row. With the clip ending at 900 and the row at 1000, 980 fits and the target is x
        // 940; with the row ending at 960 the view scrolls on. rect() is the unclipped cell, so a
        // clip cut off at the edge does not pass.
        if (!cells.isEmpty() && cells.last().rect().right() + 80 < row->seen().right()) {
            *target = QPoint(cells.last().rect().right() + 40, cells.last().seen().center().y());
            return;
        }
        // Back when the view lies past the end, on towards the end otherwise.
        s.wheel(row->seen().center(), cells.isEmpty() ? 4 : 5, 1, QStringLiteral("shift"));
    }
    FAIL() << "the end of " << rowName.toStdString() << " never came into sight";
}

// The tile is used where it was last seen, so it should come from settledTile or an equally fresh
// look. Finding the target moves only the timeline and leaves the library where it is.
void Journey::dropTileAfterLastClip(const Found& tile, const QString& rowName) {
    const int before = s.clips(rowName).size();
    QPoint target;
    ASSERT_NO_FATAL_FAILURE(pointAfterLastClip(rowName, &target));
    // The timeline shows where the clip goes before the button comes up.
    const auto shadowShows = [&] { return s.widget(QStringLiteral("dropShadow")).has_value(); };
    ASSERT_TRUE(s.dragAndDrop(tile.center(), target, shadowShows));
    // Exactly one more clip than before: a drop that added two would fail here too.
    ASSERT_TRUE(s.waitFor([&] { return s.clips(rowName).size() == before + 1; }))
        << "the dropped clip is not on " << rowName.toStdString();
}

// Promises at least one clip on the main track, not which one: clips left by earlier tests stay.
void Journey::ensureClipOnMainTrack() {
    ensureEditor();
    if (!s.window(QStringLiteral("MainWindowController"))) {
        ASSERT_NO_FATAL_FAILURE(newProjectFromWelcome());
    }
    if (s.clips(QStringLiteral("row0")).isEmpty()) {
        ASSERT_NO_FATAL_FAILURE(importAndDropOnMainTrack(journey::greenClip()));
    }
}

// An empty file name stands for greenClip. The clip is taken from the library when it is already
// there, which saves another import.
void Journey::freshProjectWithClip(const QString& file) {
    ensureEditor();
    if (!s.window(QStringLiteral("MainWindowController"))) {
        ASSERT_NO_FATAL_FAILURE(newProjectFromWelcome());
    } else {
        ASSERT_NO_FATAL_FAILURE(closeOtherWindows());
        ASSERT_TRUE(s.chooseMenu(
            {QStringLiteral("Menu_File"), QStringLiteral("Menu_NewProject"), QStringLiteral("Menu_New16_9")}));
        // An empty clip list counts only together with a visible row0, so a timeline that is not
        // there cannot pass for an empty one.
        ASSERT_TRUE(s.waitFor([&] {
            return s.window(QStringLiteral("MainWindowController")) && s.widget(QStringLiteral("row0")) &&
                   s.clips(QStringLiteral("row0")).isEmpty();
        })) << "File > New did not bring an empty timeline";
    }
    Found tile;
    ASSERT_NO_FATAL_FAILURE(localTile(file.isEmpty() ? journey::greenClip() : file, &tile));
    ASSERT_NO_FATAL_FAILURE(dropTileAfterLastClip(tile, QStringLiteral("row0")));
}

void Journey::answerFileDialog(const QString& path) {
    const std::optional<Found> name = s.waitWidget(QStringLiteral("fileNameEdit"), {}, 10000);
    ASSERT_TRUE(name) << "no file dialog";
    s.click(name->center());
    // Selects whatever name the dialog already holds, so that the typed path replaces it instead
    // of being added to it.
    s.key(QStringLiteral("ctrl+a"));
    s.type(path);
    s.key(QStringLiteral("Return"));
}

void Journey::fileCommand(const QString& command, const QString& path) {
    ASSERT_NO_FATAL_FAILURE(closeOtherWindows());
    ASSERT_TRUE(s.chooseMenu({QStringLiteral("Menu_File"), command}));
    ASSERT_NO_FATAL_FAILURE(answerFileDialog(path));
    // Waits for the dialog to go, not for the opening or saving behind it; callers wait for that
    // result themselves.
    ASSERT_TRUE(s.waitFor([&] { return !s.widget(QStringLiteral("fileNameEdit")); })) << "the dialog stays";
}

QStringList Journey::recentNames() {
    static const QRegularExpression date(QStringLiteral("^\\d{4}/\\d\\d/\\d\\d"));
    QStringList names;
    for (const Found& row : s.widgets(QStringLiteral("WelcomeCollectionItem"))) {
        for (const Found& label : s.widgets(QStringLiteral("ZVLabel"))) {
            // A row's labels are found by position. Empty ones and those that begin like a date
            // are left out, so a project whose name starts with four digits, a slash, two digits,
            // a slash and two digits would be missing from the list.
            if (row.seen().contains(label.seen().center()) && !label.text().isEmpty() &&
                !date.match(label.text()).hasMatch()) {
                names << label.text();
            }
        }
    }
    return names;
}

std::optional<Found> Journey::recentRow(const QString& name) {
    for (const Found& row : s.widgets(QStringLiteral("WelcomeCollectionItem"))) {
        for (const Found& label : s.widgets(QStringLiteral("ZVLabel"))) {
            if (row.seen().contains(label.seen().center()) && label.text() == name) {
                return row;
            }
        }
    }
    return std::nullopt;
}

void Journey::closeOtherWindows() {
    // Finds the first window that is not the main one, asking the probe anew each time.
    auto other = [&]() -> std::optional<QJsonObject> {
        for (const QJsonValue v : s.windows()) {
            if (v.toObject().value(QStringLiteral("class")).toString() != QLatin1String("MainWindowController")) {
                return v.toObject();
            }
        }
        return std::nullopt;
    };
    QString last;
    for (int i = 0; i < 8; ++i) {
        const std::optional<QJsonObject> w = other();
        if (!w) {
            return;
        }
        // Keys reach the window in front: its title bar brings it there first. Escape closes a dialog;
        // a window that stays after it is closed the window manager's way.
        const QString id = w->value("class").toString() + w->value("name").toString();
        s.click(QPoint(w->value("framex").toInt() + w->value("framew").toInt() / 2, w->value("framey").toInt() + 6));
        s.key(id == last ? QStringLiteral("alt+F4") : QStringLiteral("Escape"));
        last = id;
        s.pause(300);
    }
    // Not a fatal failure, so the callers' ASSERT_NO_FATAL_FAILURE lets them carry on with the
    // failure recorded.
    EXPECT_FALSE(other()) << "windows stay open over the main window";
}

void Journey::firstLibraryTile(const QString& tab, Found* tile) {
    ASSERT_TRUE(s.clickWidget(QStringLiteral("QWidget"), {.text = tab}));
    const std::optional<Found> library = s.widget(QStringLiteral("SourceMainView"));
    ASSERT_TRUE(library);
    // Built-in tiles come at once; those of a catalogue may take a while.
    const std::optional<Found> first =
        s.waitWidget(QStringLiteral("SourceMaterialItem"), {.in = library->seen()}, 20000);
    ASSERT_TRUE(first) << "no tiles on the tab " << tab.toStdString();
    *tile = *first;
}

void Journey::rowInSight(const QString& row) {
    for (int i = 0; i < 30; ++i) {
        const std::optional<Found> r = s.widget(row);
        const std::optional<Found> content = s.widget(QStringLiteral("ZVTrackContent"));
        ASSERT_TRUE(content);
        // Fully shown, give or take one pixel, not merely listed: later clicks and drops need the
        // whole height of the row.
        if (r && r->seen().height() >= r->rect().height() - 1) {
            return;
        }
        // A row wholly out of sight is not listed: look below first, then above.
        const bool down = r ? r->rect().top() > content->seen().center().y() : i < 15;
        s.wheel(content->seen().center(), down ? 5 : 4);
        s.pause(50);
    }
    FAIL() << row.toStdString() << " never came into sight";
}

std::optional<journey::Found> Journey::timelineMenuItem(const QString& text) {
    const std::optional<journey::Found> menu = s.widget(QStringLiteral("ZVTrackContentMenu"));
    if (!menu) {
        return std::nullopt;
    }
    // The menu's buttons are matched by position and exact text. Disabled ones are returned as
    // well, so the caller can tell a disabled item from a missing one.
    for (const journey::Found& b : s.widgets(QStringLiteral("ZVGraphicButton"))) {
        if (menu->rect().contains(b.center()) && b.text() == text) {
            return b;
        }
    }
    return std::nullopt;
}

void Journey::chooseFromTimelineMenu(QPoint at, const QString& text) {
    s.click(at, 3);
    std::optional<journey::Found> item;
    // The assignment inside the condition keeps the item from the successful look, so it need not
    // be searched for again.
    ASSERT_TRUE(s.waitFor([&] { return (item = timelineMenuItem(text)).has_value(); }, 5000))
        << "no item \"" << text.toStdString() << "\" on a right-click. " << s.deathReason().toStdString();
    // Checked before the click, so a disabled item is reported as such and not as a menu that
    // stays open.
    ASSERT_TRUE(item->enabled()) << "\"" << text.toStdString() << "\" is disabled";
    s.click(item->center());
    ASSERT_TRUE(s.waitFor([&] { return !s.widget(QStringLiteral("ZVTrackContentMenu")); }, 3000))
        << "the menu stays open after \"" << text.toStdString() << "\"";
}

void Journey::chooseFromTileMenu(const Found& tile, const QString& text) {
    s.click(tile.center(), 3);
    std::optional<Found> menu;
    // Unlike the timeline's menu, this one is a top-level window, hence window() here, and its
    // rows are plain labels. They get a wait of their own, as the window may be listed before they
    // are.
    ASSERT_TRUE(s.waitFor([&] { return (menu = s.window(QStringLiteral("BaseMenuView"))).has_value(); }, 5000))
        << "no menu on a right-click on a tile";
    std::optional<Found> row;
    ASSERT_TRUE(s.waitFor(
        [&] {
            for (const Found& l : s.widgets(QStringLiteral("QLabel"))) {
                if (menu->rect().contains(l.seen().center()) && l.text() == text) {
                    row = l;
                    return true;
                }
            }
            return false;
        },
        3000))
        << "the tile's menu has no row \"" << text.toStdString() << "\"";
    s.click(row->center());
    ASSERT_TRUE(s.waitFor([&] { return !s.window(QStringLiteral("BaseMenuView")); }, 3000))
        << "the tile's menu stays open";
}

// Call it after the action that asks for the folder, with no FolderHandler alive, since its script
// would answer instead.
void Journey::expectToldNoFolderHandler(const QString& folder, const QString& shot) {
    std::optional<Found> told;
    ASSERT_TRUE(s.waitFor([&] { return (told = s.window(QStringLiteral("folderNoHandler"))).has_value(); }, 5000))
        << "without a file manager the folder was not shown and the user was told nothing";
    // For the screenshot: the box is on screen once the window manager has made it the active window.
    s.tryFor(
        [&] { return (told = s.window(QStringLiteral("folderNoHandler"))) && told->json.value("active").toBool(); },
        10000);
    // The wait above overwrites `told` on every look, so it is empty if the box has gone in the
    // meantime.
    ASSERT_TRUE(told);
    s.screenshot(shot, told->rect());
    const std::optional<Found> message = s.widget(QStringLiteral("qt_msgbox_label"));
    ASSERT_TRUE(message);
    EXPECT_TRUE(message->text().contains(folder)) << message->text().toStdString();
    // Limited to the box's rectangle so that a push button elsewhere is not pressed.
    ASSERT_TRUE(s.clickWidget(QStringLiteral("QPushButton"), {.in = told->rect()}));
    ASSERT_TRUE(s.waitFor([&] { return !s.window(QStringLiteral("folderNoHandler")); }, 3000));
}

void Journey::expectFolderOpened(const journey::FolderHandler& handler, const QString& folder) {
    // Qt hands the launcher the encoded address.
    const QString want = QString::fromLatin1(QUrl::fromLocalFile(folder).toEncoded());
    // The whole list must equal the one address, so a second launch or an extra argument fails as
    // well. It is polled because the script runs as its own process and writes its log some time
    // after the click.
    EXPECT_TRUE(s.waitFor([&] { return handler.opened() == QStringList{want}; }, 5000))
        << "the desktop was asked to open " << handler.opened().join(QStringLiteral(", ")).toStdString() << ", not "
        << want.toStdString();
}
