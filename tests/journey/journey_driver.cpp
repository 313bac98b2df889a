/*
 * Plays a user at the screen: it runs the editor under a private X server and window manager,
 * sends it real pointer and key events through XTEST, and learns what is on screen from a local
 * socket the editor answers with a line of JSON. Constructing a session brings up the display,
 * which has to stand before startEditor launches the program; lookups then turn the replies into
 * screen rectangles for the pointer to aim at. Waiting is done by polling a condition while Qt's
 * event loop turns, and a wait is cut short when the editor has crashed. Failures are recorded as
 * test failures, along with what the editor wrote on stderr and a backtrace where there is one.
 */
#include "journey/journey_driver.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include "support/test_paths.h"

#include <algorithm>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

// Xlib's macros (None, Bool, Status) clash with names in the headers above: it comes last.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace journey {

namespace {

// A missing key or a value that is not a number reads as 0, so an empty reply turns into an empty
// rectangle at the origin.
int intOf(const QJsonObject& o, const char* key) {
    return o.value(QLatin1String(key)).toInt();
}

// Keeps the event loop turning while it waits, which a plain sleep would not do for the child
// processes' notifications. With 15 ms asked for, it sleeps about 10 ms and then about 5; the
// lower bound of 1 keeps the sleep positive when the time ran out while events were handled.
void spin(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(std::min<qint64>(10, std::max<qint64>(1, ms - t.elapsed())));
    }
}

// Either the lock file or the socket marks the number as taken. This is a first sieve: another
// server can still take the number before ours does, which startX settles by looking at the lock's
// owner.
bool displayFree(int n) {
    return !QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)) &&
           !QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n));
}

// The pid written in a display's lock file (the server that owns it).
qint64 lockOwner(int n) {
    // The pid is padded with blanks in the lock file, hence the trim. A file that cannot be opened
    // gives -1, which equals no process's pid.
    QFile f(QStringLiteral("/tmp/.X%1-lock").arg(n));
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toLongLong() : -1;
}

} // namespace

// The width stands before the "x" and the height after it: "1280x720" gives 1280 by 720. A part
// that is missing or no number becomes 0.
QSize screenSize() {
    const QString s = qEnvironmentVariable("ZV_JOURNEY_SIZE", QStringLiteral("1920x1080"));
    return {s.section(QLatin1Char('x'), 0, 0).toInt(), s.section(QLatin1Char('x'), 1, 1).toInt()};
}

QRect Found::rect() const {
    return {intOf(json, "x"), intOf(json, "y"), intOf(json, "w"), intOf(json, "h")};
}

// The part of the widget that can be seen, where the record has one; a record without "vw" counts
// as seen in full.
QRect Found::seen() const {
    if (!json.contains(QStringLiteral("vw"))) {
        return rect();
    }
    return {intOf(json, "vx"), intOf(json, "vy"), intOf(json, "vw"), intOf(json, "vh")};
}

// The process id in the file and socket names keeps sessions of test processes running side by
// side apart.
Session::Session(int width, int height) : width_(width), height_(height) {
    home_ = QDir::homePath();
    stderrPath_ =
        QDir(QString::fromLocal8Bit(qgetenv("ZV_TEST_ROOT").isEmpty() ? QByteArray("/tmp") : qgetenv("ZV_TEST_ROOT")))
            .filePath(QStringLiteral("journey-%1.stderr").arg(::getpid()));
    // startEditor appends to this file, so what an earlier process with the same id left has to go
    // first.
    QFile::remove(stderrPath_);
    // A crashed editor leaves its core here (when the system writes cores into the working folder),
    // so that the failure can name where it crashed.
    coreFolder_ = stderrPath_ + QStringLiteral(".cores");
    QDir().mkpath(coreFolder_);
    // Child processes inherit the limit, so it is raised before the editor is started; with a core
    // limit of 0 crashBacktrace would have nothing to read.
    const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
    ::setrlimit(RLIMIT_CORE, &unlimited);
    // The same name goes to the editor in ZV_TEST_PROBE and to the sockets that connect to it, so
    // both sides must take it from here.
    probeName_ = QDir::temp().filePath(QStringLiteral("zvjourney-%1.probe").arg(::getpid()));
    // What the editor may say on stderr without anything being wrong.
    expected_ = {
        // The window manager and the X server's missing extensions, which Qt reports and works without.
        QStringLiteral("^qt\\.qpa\\.xcb: .*"),
        QStringLiteral("^QStandardPaths: .*"),
        // The SDL sound output has no device here.
        QStringLiteral("^\\[sdl2_audio.*"),
        // A damaged file of the user's that the editor set aside (chapters damage them on purpose).
        QStringLiteral("^.* was damaged; it is kept as .*"),
    };
    startX();
}

// The editor goes first, while its display still stands. A killed program does not clean up its
// socket file, so that is removed here.
Session::~Session() {
    killEditor();
    stopX();
    QFile::remove(probeName_);
}

// Walks the range until a server of our own answers; display_ stays negative until then, and that
// is both the loop's condition and the test for failure after it.
void Session::startX() {
    // $ZV_JOURNEY_DISPLAYS ("10-29") keeps the servers to a range shared machines hand out.
    const QString range = qEnvironmentVariable("ZV_JOURNEY_DISPLAYS", QStringLiteral("100-199"));
    const int first = range.section(QLatin1Char('-'), 0, 0).toInt();
    // "10-29" tries 10 up to 29. A lone "15" has no second part, which reads as 0, and the maximum
    // turns that into the range 15 to 15.
    const int last = std::max(first, range.section(QLatin1Char('-'), 1, 1).toInt());
    for (int n = first; n <= last && display_ < 0; ++n) {
        if (!displayFree(n)) {
            continue;
        }
        xvfb_ = std::make_unique<QProcess>();
        xvfb_->setProcessChannelMode(QProcess::MergedChannels);
        xvfb_->setStandardOutputFile(QProcess::nullDevice());
        xvfb_->start(QStringLiteral("Xvfb"),
                     {QStringLiteral(":%1").arg(n), QStringLiteral("-screen"), QStringLiteral("0"),
                      QStringLiteral("%1x%2x24").arg(width_).arg(height_), QStringLiteral("-nolisten"),
                      QStringLiteral("tcp"), QStringLiteral("-noreset"), QStringLiteral("+extension"),
                      QStringLiteral("XTEST")});
        // A program that cannot be started will not start under the next number either, so the
        // search ends here.
        if (!xvfb_->waitForStarted(5000)) {
            break;
        }
        // Another run may take the same number at the same moment: the server that owns the lock wins.
        QElapsedTimer t;
        t.start();
        // The state is checked too, so that a server which lost the number and exited does not
        // cost the full ten seconds.
        while (t.elapsed() < 10000 && xvfb_->state() == QProcess::Running) {
            // Connecting alone proves nothing: if another run's server holds this number,
            // XOpenDisplay would succeed on that one, and the two runs would share a screen.
            if (lockOwner(n) == xvfb_->processId()) {
                x_ = XOpenDisplay(QStringLiteral(":%1").arg(n).toLatin1().constData());
                if (x_) {
                    display_ = n;
                    break;
                }
            }
            spin(20);
        }
        // The server that did not make it is ended before the next round replaces its QProcess.
        if (display_ < 0) {
            xvfb_->kill();
            xvfb_->waitForFinished(2000);
        }
    }
    if (display_ < 0) {
        ADD_FAILURE() << "no X server could be started (Xvfb missing, or no free display)";
        return;
    }
    int ev, err, major, minor;
    if (!XTestQueryExtension(x_, &ev, &err, &major, &minor)) {
        ADD_FAILURE() << "the X server has no XTEST extension";
    }
    wm_ = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display());
    wm_->setProcessEnvironment(env);
    wm_->setStandardOutputFile(QProcess::nullDevice());
    wm_->setStandardErrorFile(QProcess::nullDevice());
    wm_->start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!wm_->waitForStarted(5000)) {
        ADD_FAILURE() << "openbox did not start";
        return;
    }
    // The window manager is up once it names its check window on the root.
    const Atom check = XInternAtom(x_, "_NET_SUPPORTING_WM_CHECK", False);
    const bool up = waitFor(
        [&] {
            Atom type;
            int format;
            unsigned long count, after;
            unsigned char* data = nullptr;
            // Asks for one window id. The call also succeeds when the property is not there yet,
            // with a count of 0, so the count is what tells that the window manager has set it.
            const bool has = XGetWindowProperty(x_, DefaultRootWindow(x_), check, 0, 1, False, XA_WINDOW, &type,
                                                &format, &count, &after, &data) == Success &&
                             count == 1;
            // Xlib allocates the result, so it is freed on each poll, found or not.
            if (data) {
                XFree(data);
            }
            return has;
        },
        10000);
    if (!up) {
        ADD_FAILURE() << "openbox did not take the screen";
    }
}

// The connection is closed before the server ends, because Xlib's default handler exits the whole
// process when an open connection breaks.
void Session::stopX() {
    if (x_) {
        XCloseDisplay(x_);
        x_ = nullptr;
    }
    // The window manager comes before the server it is a client of. Each gets three seconds to end
    // by itself before it is killed.
    for (auto* p : {wm_.get(), xvfb_.get()}) {
        if (p && p->state() != QProcess::NotRunning) {
            p->terminate();
            if (!p->waitForFinished(3000)) {
                p->kill();
                p->waitForFinished(2000);
            }
        }
    }
}

QString Session::handlerFolder() const {
    return QDir(home_).filePath(QStringLiteral("desktop-handlers"));
}

// Ends a running editor first, so a session has one at a time, and returns once the probe accepts
// a connection. A failed ASSERT leaves this function only: the caller carries on unless it checks
// for the failure itself.
void Session::startEditor(const QStringList& args) {
    killEditor();
    editor_ = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("ZV_TEST_PROBE"), probeName_);
    // A scale factor inherited from outside would make Qt's coordinates differ from the X pixels
    // the pointer is moved by.
    env.remove(QStringLiteral("QT_SCALE_FACTOR"));
    QDir().mkpath(handlerFolder());
    // The folder is put in front, so a program placed there is found before the system's one of
    // the same name.
    env.insert(QStringLiteral("PATH"), handlerFolder() + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
    // The main-thread watchdog reports every turn over its limit on stderr, for the record (see
    // isToleratedTurn).
    if (!env.contains(QStringLiteral("ZV_MAIN_TURN_LIMIT_MS"))) {
        env.insert(QStringLiteral("ZV_MAIN_TURN_LIMIT_MS"), QStringLiteral("50"));
    }
    editor_->setProcessEnvironment(env);
    editor_->setStandardOutputFile(QProcess::nullDevice());
    // Appending keeps the earlier output when the editor is restarted within a session, so the
    // read position in stderrRead_ stays valid.
    editor_->setStandardErrorFile(stderrPath_, QIODevice::Append);
    editor_->setWorkingDirectory(coreFolder_);
    // Cores of an earlier launch would otherwise be taken for this one's, as crashBacktrace reads
    // the first it finds.
    for (const QFileInfo& old : QDir(coreFolder_).entryInfoList(QDir::Files)) {
        QFile::remove(old.filePath());
    }
    editor_->start(QStringLiteral(ZV_APP_EXECUTABLE), args);
    ASSERT_TRUE(editor_->waitForStarted(10000)) << "zvedit did not start";
    // A connection that is accepted is enough; it is dropped without a request. If the editor
    // crashes while starting, waitFor gives up before the 30 seconds are over.
    const bool probed = waitFor(
        [&] {
            QLocalSocket s;
            s.connectToServer(probeName_);
            return s.waitForConnected(200);
        },
        30000);
    ASSERT_TRUE(probed) << "the editor's probe never answered. " << deathReason().toStdString();
}

// QProcess learns of an exit by handling events, so events are processed and a zero-length wait is
// made before the state is read; otherwise a dead editor could still count as running.
bool Session::editorRunning() {
    if (!editor_) {
        return false;
    }
    QCoreApplication::processEvents();
    editor_->waitForFinished(0);
    return editor_->state() == QProcess::Running;
}

// The state is looked at first because waitForFinished returns false for a process that has
// already ended. Without an editor the answer is false.
bool Session::waitEditorEnded(int timeoutMs) {
    return editor_ && (editor_->state() == QProcess::NotRunning || editor_->waitForFinished(timeoutMs));
}

// QProcess counts a killed program as crashed. Until startEditor replaces it, deathReason speaks
// of signal 9 and tryFor gives up after one failed check.
void Session::killEditor() {
    if (editor_ && editor_->state() != QProcess::NotRunning) {
        editor_->kill();
        editor_->waitForFinished(5000);
    }
}

// Empty when there is no editor, when it still runs and when it exited with 0. For a crash it
// takes the pending lines from unexpectedStderr, so a later call of that one does not return them
// again.
QString Session::deathReason() {
    if (!editor_ || editorRunning()) {
        return {};
    }
    if (editor_->exitStatus() == QProcess::CrashExit) {
        // On a crash the exit code is the signal's number.
        return QStringLiteral("zvedit crashed (killed by signal %1); stderr ends:\n%2\n%3")
            .arg(editor_->exitCode())
            .arg(unexpectedStderr().join('\n'), crashBacktrace());
    }
    return editor_->exitCode() == 0 ? QString() : QStringLiteral("zvedit exited with %1").arg(editor_->exitCode());
}

// Read with gdb from the core the crash left, when both are there.
QString Session::crashBacktrace() {
    const QFileInfoList cores = QDir(coreFolder_).entryInfoList({QStringLiteral("core*")}, QDir::Files);
    if (cores.isEmpty()) {
        return QStringLiteral("(no core file in %1)").arg(coreFolder_);
    }
    // One crash can fail several checks in a row, each asking for the reason. The slow gdb run is
    // made for the first, and the others point back to it.
    if (cores.first().filePath() == backtraceShown_) {
        return QStringLiteral("(where it crashed: above)");
    }
    backtraceShown_ = cores.first().filePath();
    QProcess gdb;
    gdb.setProcessChannelMode(QProcess::MergedChannels);
    gdb.start(QStringLiteral("gdb"), {QStringLiteral("-batch"), QStringLiteral("-nx"), QStringLiteral("-ex"),
                                      QStringLiteral("bt 40"), QStringLiteral(ZV_APP_EXECUTABLE),
                                      cores.first().filePath()});
    if (!gdb.waitForStarted(5000)) {
        return QStringLiteral("(core file %1; gdb is not installed)").arg(cores.first().filePath());
    }
    // If gdb takes longer than two minutes it is killed, and the frames it had printed by then are
    // still used.
    if (!gdb.waitForFinished(120000)) {
        gdb.kill();
        gdb.waitForFinished(5000);
    }
    QStringList frames;
    for (const QString& line : QString::fromLocal8Bit(gdb.readAll()).split(QLatin1Char('\n'))) {
        // Keeps the numbered frames ("#0 ...") and the line naming the signal, and drops gdb's
        // messages about loading symbols.
        if (line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1String("Program terminated"))) {
            frames << line;
        }
    }
    return QStringLiteral("where it crashed:\n") + frames.join(QLatin1Char('\n'));
}

// A long turn the watchdog reported: kept in the editor's stderr file for whoever reads a run, and
// never a failure below a hang. How long a turn is (on the clock or on the processor) depends on the
// machine and on what else runs on it: a step whose turns stay under 400 ms of processor time on a
// quiet machine took 543 ms on a loaded one. The main thread's budget is judged where timings live, in the editor
// benchmark (bench/editor: the longest main-thread turn of each step on two pinned cores); a
// journey judges what the user gets. A turn that holds the processor as long as a hang bound is a
// hang and fails.
static bool isToleratedTurn(const QString& line) {
    // The captured number is the processor time, not the clock time: in "main-thread turn of 900
    // ms (120 ms on the processor" it is 120 that is held against the hang bound.
    static const QRegularExpression turn(QStringLiteral("^main-thread turn of \\d+ ms \\((\\d+) ms on the processor"));
    const QRegularExpressionMatch m = turn.match(line);
    return m.hasMatch() && m.captured(1).toLongLong() < zvtest::kHangMs;
}

// Returns what was written since the last call and moves stderrRead_ on, so a line is reported
// once: after a call that ended at byte 300, the next begins there. A caller that drops the result
// loses those lines.
QStringList Session::unexpectedStderr() {
    QFile f(stderrPath_);
    QStringList out;
    if (!f.open(QIODevice::ReadOnly) || !f.seek(stderrRead_)) {
        return out;
    }
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.isEmpty()) {
            continue;
        }
        const bool allowed = std::any_of(expected_.cbegin(), expected_.cend(), [&line](const QString& re) {
            return QRegularExpression(re).match(line).hasMatch();
        });
        if (!allowed && !isToleratedTurn(line)) {
            out << line;
        }
    }
    stderrRead_ = f.pos();
    return out;
}

// Opens a fresh connection per request, sends one line and reads one line back. The timeout
// applies to connecting and to answering separately, so a call can take about twice as long. On
// failure the result is an empty object, which callers see as "nothing found"; the recorded test
// failure tells the difference.
QJsonObject Session::ask(const QString& request, int timeoutMs) {
    QLocalSocket s;
    s.connectToServer(probeName_);
    if (!s.waitForConnected(timeoutMs)) {
        ADD_FAILURE() << "no probe connection for '" << request.toStdString() << "'. " << deathReason().toStdString();
        return {};
    }
    s.write(request.toUtf8() + '\n');
    s.flush();
    QElapsedTimer t;
    t.start();
    // The answer may arrive in pieces, so the loop goes on until a whole line is there rather than
    // stopping at the first bytes.
    while (!s.canReadLine() && t.elapsed() < timeoutMs) {
        s.waitForReadyRead(50);
    }
    if (!s.canReadLine()) {
        ADD_FAILURE() << "zvedit did not answer '" << request.toStdString() << "' within " << timeoutMs
                      << " ms (a hang). " << deathReason().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(s.readLine()).object();
}

// Leaves out widgets that are hidden or have no visible width, such as one scrolled out of view,
// since a click could not reach them.
QList<Found> Session::widgets(const QString& selector) {
    QList<Found> out;
    for (const QJsonValue v : ask(QStringLiteral("widgets ") + selector).value(QStringLiteral("widgets")).toArray()) {
        const QJsonObject o = v.toObject();
        if (o.value(QStringLiteral("visible")).toBool() && o.value(QStringLiteral("vw")).toInt() > 0) {
            out.append(Found{o});
        }
    }
    // Reading order, top to bottom and then left to right, gives Pick's index a fixed meaning.
    // Rows are told apart by the exact y: a widget at (500, 10) comes before one at (20, 12).
    // Equal places keep the probe's order.
    std::stable_sort(out.begin(), out.end(), [](const Found& a, const Found& b) {
        return a.seen().y() != b.seen().y() ? a.seen().y() < b.seen().y() : a.seen().x() < b.seen().x();
    });
    return out;
}

std::optional<Found> Session::widget(const QString& selector, const Pick& pick) {
    int seen = 0;
    for (const Found& f : widgets(selector)) {
        if ((!pick.text.isEmpty() && f.text() != pick.text) || (pick.in && !pick.in->contains(f.center()))) {
            continue;
        }
        // The index counts only widgets that passed the text and area tests: with three matches,
        // index 1 gives the second. An index past the last match ends in nullopt.
        if (seen++ == pick.index) {
            return f;
        }
    }
    return std::nullopt;
}

QJsonArray Session::windows() {
    return ask(QStringLiteral("windows")).value(QStringLiteral("windows")).toArray();
}

// The selector must equal the class or the name in full; the first match in the probe's order
// wins.
std::optional<Found> Session::window(const QString& selector) {
    for (const QJsonValue v : windows()) {
        const QJsonObject o = v.toObject();
        if (o.value(QStringLiteral("class")).toString() == selector ||
            o.value(QStringLiteral("name")).toString() == selector) {
            return Found{o};
        }
    }
    return std::nullopt;
}

// An unknown row and a row without clips both give an empty array.
QJsonArray Session::clips(const QString& row) {
    for (const QJsonValue v : ask(QStringLiteral("clips")).value(QStringLiteral("rows")).toArray()) {
        if (v.toObject().value(QStringLiteral("name")).toString() == row) {
            return v.toObject().value(QStringLiteral("clips")).toArray();
        }
    }
    return {};
}

QRect Session::availableGeometry() {
    const QJsonObject s = ask(QStringLiteral("screen")).value(QStringLiteral("screen")).toObject();
    return {intOf(s, "availx"), intOf(s, "availy"), intOf(s, "availw"), intOf(s, "availh")};
}

// Raises short timeouts to kLeastWaitMs, so a slow machine does not fail a step that would have
// come through. That costs time only when the condition stays false; use tryFor where the given
// time must hold.
bool Session::waitFor(const std::function<bool()>& done, int timeoutMs) {
    return tryFor(done, std::max(timeoutMs, kLeastWaitMs));
}

// The condition is checked before the clock, so it gets at least one try even with a timeout of 0.
// A crash of the editor ends the wait early, a normal exit does not.
bool Session::tryFor(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (true) {
        if (done()) {
            return true;
        }
        if (t.elapsed() > timeoutMs || (editor_ && !editorRunning() && editor_->exitStatus() == QProcess::CrashExit)) {
            return false;
        }
        spin(50);
    }
}

// Records no failure of its own when the time runs out: the caller gets nullopt and decides what
// that means.
std::optional<Found> Session::waitWidget(const QString& selector, const Pick& pick, int timeoutMs) {
    std::optional<Found> found;
    waitFor([&] { return (found = widget(selector, pick)).has_value(); }, timeoutMs);
    return found;
}

// Xlib buffers requests; this sends them and waits until the server has handled them, so the pause
// that follows starts after the event took place. False keeps events already queued.
void Session::sync() {
    XSync(x_, False);
}

void Session::pause(int ms) {
    spin(ms);
}

void Session::moveTo(QPoint p) {
    XTestFakeMotionEvent(x_, 0, p.x(), p.y(), CurrentTime);
    sync();
    spin(15);
}

void Session::press(int button) {
    XTestFakeButtonEvent(x_, button, True, CurrentTime);
    sync();
    spin(15);
}

void Session::release(int button) {
    XTestFakeButtonEvent(x_, button, False, CurrentTime);
    sync();
    spin(15);
}

void Session::click(QPoint p, int button) {
    moveTo(p);
    press(button);
    release(button);
    spin(60);
}

// Unlike click, sends press and release with no pause in between, so the editor can find both
// waiting at once.
void Session::tap(QPoint p, int button) {
    moveTo(p);
    XTestFakeButtonEvent(x_, button, True, CurrentTime);
    XTestFakeButtonEvent(x_, button, False, CurrentTime);
    sync();
    spin(60);
}

void Session::doubleClick(QPoint p) {
    moveTo(p);
    press(1);
    release(1);
    press(1);
    release(1);
    spin(60);
}

// Leaves the button held and dragAt_ where the last small move ended, (12, 6) from the start;
// dragTo goes on from there, and endDrag has to follow.
void Session::beginDrag(QPoint from) {
    moveTo(from);
    press(1);
    // A few small moves first: toolkits start a drag only past a threshold.
    for (int i = 1; i <= 3; ++i) {
        moveTo(from + QPoint(4 * i, 2 * i));
    }
    dragAt_ = from + QPoint(12, 6);
}

// Moves in a straight line. Multiplying before dividing makes the last step land exactly on the
// target: from x 12 to 112 in 5 steps goes through 32, 52, 72, 92 and 112.
void Session::dragTo(QPoint to, int steps) {
    const QPoint from = dragAt_;
    for (int i = 1; i <= steps; ++i) {
        const QPoint p = from + (to - from) * i / steps;
        XTestFakeMotionEvent(x_, 0, p.x(), p.y(), CurrentTime);
        sync();
        spin(40);
    }
    dragAt_ = to;
    spin(150);
}

void Session::endDrag() {
    release(1);
    spin(150);
}

void Session::drag(QPoint from, QPoint to, int steps) {
    beginDrag(from);
    dragTo(to, steps);
    endDrag();
}

// Checks each stage with the editor before going on: that a drag began, that the pointer's place
// was seen, that the optional landing condition holds, and that the drop was counted. On each
// failure before the drop the button is released, so later steps do not start with it held.
bool Session::dragAndDrop(QPoint from, QPoint to, const std::function<bool()>& landing) {
    const QJsonObject before = dragState();
    // The list may still hold earlier drags, so a new one is known by an id that was not there
    // before the press.
    const QJsonArray oldDrags = before.value(QStringLiteral("drags")).toArray();
    const auto begun = [&] {
        for (const QJsonValue id : dragState().value(QStringLiteral("drags")).toArray()) {
            if (!oldDrags.contains(id)) {
                return true;
            }
        }
        return false;
    };
    moveTo(from);
    press(1);
    // Past the toolkit's threshold in small moves, and on until the editor has its drag going.
    bool started = false;
    for (int i = 1; i <= 8 && !started; ++i) {
        moveTo(from + QPoint(4 * i, 2 * i));
        // The first check comes after three moves, 12 pixels across and 6 down; if no drag is seen
        // by then, up to five further moves follow, each with its own wait.
        started = i >= 3 && waitFor(begun, 1500);
    }
    if (!started) {
        release(1);
        ADD_FAILURE() << "no drag began from " << from.x() << "," << from.y();
        return false;
    }
    dragAt_ = from + QPoint(12, 6);
    dragTo(to);
    // Once the editor has caught up, a last small move: the drop target sees the pointer where it stays.
    const auto reached = [&] {
        const QJsonObject d = dragState();
        return QPoint(d.value(QStringLiteral("x")).toInt(), d.value(QStringLiteral("y")).toInt()) == to;
    };
    moveTo(to + QPoint(1, 0));
    moveTo(to);
    if (!waitFor(reached, 5000) || (landing && !waitFor(landing, 5000))) {
        release(1);
        ADD_FAILURE() << "the editor took no drop at " << to.x() << "," << to.y();
        return false;
    }
    // Read before the button is let go: afterwards a quick drop could already be in the count, and
    // the wait for a higher number would fail.
    const int drops = dragState().value(QStringLiteral("drops")).toInt();
    release(1);
    if (!waitFor([&] { return dragState().value(QStringLiteral("drops")).toInt() > drops; }, 10000)) {
        ADD_FAILURE() << "the drop at " << to.x() << "," << to.y() << " never reached the editor";
        return false;
    }
    return true;
}

QJsonObject Session::dragState() {
    return ask(QStringLiteral("drag")).value(QStringLiteral("drag")).toObject();
}

namespace {
// A single character's code serves as its key symbol, which holds for Latin-1 ("a" is 0x61).
// Longer names go through the aliases in any case, and the rest must be spelled as X does, such as
// "Page_Up".
KeySym symOf(const QString& name) {
    if (name.size() == 1) {
        return name.at(0).unicode();
    }
    static const QMap<QString, QString> alias = {{QStringLiteral("ctrl"), QStringLiteral("Control_L")},
                                                 {QStringLiteral("shift"), QStringLiteral("Shift_L")},
                                                 {QStringLiteral("alt"), QStringLiteral("Alt_L")},
                                                 {QStringLiteral("enter"), QStringLiteral("Return")},
                                                 {QStringLiteral("esc"), QStringLiteral("Escape")}};
    return XStringToKeysym(alias.value(name.toLower(), name).toLatin1().constData());
}
} // namespace

// X reports the wheel as buttons, 4 for up and 5 for down, so one notch is a press and a release.
// A held key, such as ctrl, stays down across all the notches.
void Session::wheel(QPoint at, int button, int clicks, const QString& holding) {
    moveTo(at);
    const KeyCode held = holding.isEmpty() ? 0 : XKeysymToKeycode(x_, symOf(holding));
    if (held) {
        XTestFakeKeyEvent(x_, held, True, CurrentTime);
        sync();
        spin(20);
    }
    for (int i = 0; i < clicks; ++i) {
        press(button);
        release(button);
    }
    if (held) {
        XTestFakeKeyEvent(x_, held, False, CurrentTime);
        sync();
    }
    spin(100);
}

// Every part is looked up before the first key goes down, so an unknown name cannot leave a
// modifier pressed. "ctrl+shift+z" presses in that order and releases z, shift, ctrl. No shift is
// added for capitals: "A" presses the same key as "a".
void Session::key(const QString& combo) {
    QList<KeyCode> codes;
    for (const QString& part : combo.split(QLatin1Char('+'))) {
        const KeyCode c = XKeysymToKeycode(x_, symOf(part));
        if (!c) {
            ADD_FAILURE() << "no key for " << part.toStdString();
            return;
        }
        codes << c;
    }
    for (KeyCode c : codes) {
        XTestFakeKeyEvent(x_, c, True, CurrentTime);
    }
    sync();
    spin(20);
    for (auto it = codes.crbegin(); it != codes.crend(); ++it) {
        XTestFakeKeyEvent(x_, *it, False, CurrentTime);
    }
    sync();
    spin(80);
}

void Session::type(const QString& text) {
    const KeyCode shift = XKeysymToKeycode(x_, XK_Shift_L);
    for (const QChar ch : text) {
        const KeySym sym = ch.unicode();
        const KeyCode c = XKeysymToKeycode(x_, sym);
        if (!c) {
            ADD_FAILURE() << "cannot type " << QString(ch).toStdString();
            continue;
        }
        // The key's unshifted symbol decides: for "A" it is "a", which differs, so shift is held;
        // for "a" it is the same and shift stays up.
        const bool shifted = XkbKeycodeToKeysym(x_, c, 0, 0) != sym;
        if (shifted) {
            XTestFakeKeyEvent(x_, shift, True, CurrentTime);
        }
        XTestFakeKeyEvent(x_, c, True, CurrentTime);
        XTestFakeKeyEvent(x_, c, False, CurrentTime);
        if (shifted) {
            XTestFakeKeyEvent(x_, shift, False, CurrentTime);
        }
        sync();
        spin(5);
    }
    spin(50);
}

// Waits for the widget to show, then clicks the middle of it. Whether the widget is enabled is not
// looked at.
bool Session::clickWidget(const QString& selector, const Pick& pick, int button) {
    const std::optional<Found> w = waitWidget(selector, pick, 5000);
    if (!w) {
        ADD_FAILURE() << "no visible widget '" << selector.toStdString() << "'"
                      << (pick.text.isEmpty() ? "" : " showing '" + pick.text.toStdString() + "'");
        return false;
    }
    click(w->center(), button);
    return true;
}

std::optional<Found> Session::menuItem(const QString& idOrText) {
    for (const QJsonValue v : windows()) {
        for (const QJsonValue i : v.toObject().value(QStringLiteral("items")).toArray()) {
            const QJsonObject o = i.toObject();
            if (o.value(QStringLiteral("id")).toString() == idOrText ||
                o.value(QStringLiteral("text")).toString() == idOrText) {
                return Found{o};
            }
        }
    }
    return std::nullopt;
}

// The path needs at least one entry. The first is matched by id against the menu bar, the others
// by id or text against the open menus; the last one is clicked and those between are hovered.
bool Session::chooseMenu(const QStringList& path) {
    // The menu bar title first, from the active window's bar: a window just shown (a new project's)
    // becomes active when the window manager's answer comes.
    std::optional<Found> title;
    waitFor(
        [&] {
            for (const QJsonValue v : windows()) {
                const QJsonObject w = v.toObject();
                if (!w.value(QStringLiteral("active")).toBool()) {
                    continue;
                }
                for (const QJsonValue i : w.value(QStringLiteral("menubar")).toArray()) {
                    if (i.toObject().value(QStringLiteral("id")).toString() == path.first()) {
                        title = Found{i.toObject()};
                    }
                }
            }
            return title.has_value();
        },
        3000);
    if (!title) {
        ADD_FAILURE() << "no menu-bar title " << path.first().toStdString() << " in the active window";
        return false;
    }
    click(title->center());
    for (int i = 1; i < path.size(); ++i) {
        std::optional<Found> item;
        if (!waitFor([&] { return (item = menuItem(path[i])).has_value(); }, 5000)) {
            ADD_FAILURE() << "menu item " << path[i].toStdString() << " never showed";
            // An open menu grabs the input, so it is dismissed before giving up; otherwise it
            // would swallow the next step's clicks and keys.
            key(QStringLiteral("Escape"));
            return false;
        }
        if (i + 1 < path.size()) {
            moveTo(item->center()); // a sub-menu opens on hover
            pause(150);
            // A second small move, still inside the item, gives the menu fresh motion in case the
            // first arrived before it was ready.
            moveTo(item->center() + QPoint(2, 0));
        } else {
            if (!item->enabled()) {
                ADD_FAILURE() << "menu item " << path[i].toStdString() << " is disabled";
                key(QStringLiteral("Escape"));
                key(QStringLiteral("Escape"));
                return false;
            }
            click(item->center());
        }
    }
    return true;
}

// Reads the root window, so the picture shows what is on screen, with menus and other windows on
// top. An empty area means the whole screen; others are clipped to it, as XGetImage fails on a
// rectangle reaching outside.
QImage Session::grab(const QRect& area) {
    const QRect r = area.isEmpty() ? QRect(0, 0, width_, height_) : area.intersected(QRect(0, 0, width_, height_));
    XImage* img = XGetImage(x_, DefaultRootWindow(x_), r.x(), r.y(), r.width(), r.height(), AllPlanes, ZPixmap);
    if (!img) {
        return {};
    }
    QImage out(r.size(), QImage::Format_RGB32);
    for (int y = 0; y < r.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < r.width(); ++x) {
            // The screen is 24 bits deep, so the low 24 bits hold the colour; the top byte is set
            // to opaque: 0x00336699 becomes 0xff336699.
            line[x] = 0xff000000u | (XGetPixel(img, x, y) & 0xffffffu);
        }
    }
    XDestroyImage(img);
    return out;
}

// The screen size is part of the name, so runs at different sizes do not overwrite each other:
// "main" becomes journey-1920x1080-main.png.
void Session::screenshot(const QString& name, const QRect& area) {
    grab(area).save(zvtest::screenshotPath(QStringLiteral("journey-%1x%2-%3.png").arg(width_).arg(height_).arg(name)));
}

} // namespace journey
