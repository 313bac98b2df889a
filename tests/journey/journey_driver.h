#pragma once

// The real-window journey's driver: an X server with a window manager, the built editor as its own
// process, its window-tree probe, and X input through XTest. Steps find widgets by object name or
// class through the probe and act where they are on screen; nothing here knows a pixel position.
#include "support/hang_bound.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

struct _XDisplay;

namespace journey {

// A widget or menu item as the probe reports it, in screen coordinates.
struct Found {
    QJsonObject json;
    QRect rect() const;
    // The part a user can see (clipped by scroll areas and parents); the whole rect for menu items.
    QRect seen() const;
    QPoint center() const { return seen().center(); }
    QString text() const { return json.value(QStringLiteral("text")).toString(); }
    QString name() const { return json.value(QStringLiteral("name")).toString(); }
    bool enabled() const { return json.value(QStringLiteral("enabled")).toBool(); }
};

// How a step picks among widgets that match a selector.
struct Pick {
    QString text{};            // exact shown text, when not empty
    std::optional<QRect> in{}; // only widgets whose centre lies in this rectangle
    int index = 0;             // the index-th match (ordered by y, then x) after the filters
};

class Session {
public:
    // Starts Xvfb at the size (on the first free display of $ZV_JOURNEY_DISPLAYS, 100-199 by default)
    // and openbox on it.
    Session(int width, int height);
    ~Session();

    int width() const { return width_; }
    int height() const { return height_; }
    QString display() const { return QStringLiteral(":%1").arg(display_); }

    // The editor: started with the probe on; each start appends to the stderr log.
    void startEditor(const QStringList& args = {});
    bool editorRunning();
    // Waits for the editor to end by itself (a quit); false when it is still running.
    bool waitEditorEnded(int timeoutMs);
    void killEditor();
    // Lines the editor wrote on stderr since the last call that no expected pattern allows.
    QStringList unexpectedStderr();
    // Empty while the editor lives or ended normally; otherwise why it did not.
    QString deathReason();
    // Where the editor crashed, from its core; named once per crash.
    QString crashBacktrace();

    // One probe request; an editor that does not answer in time is hung (the step fails).
    QJsonObject ask(const QString& request, int timeoutMs = zvtest::kHangMs);

    // Widgets matching an object name or class name, visible ones only.
    QList<Found> widgets(const QString& selector);
    std::optional<Found> widget(const QString& selector, const Pick& pick = {});
    // Visible top-level windows (menus with their items, windows with their menu bars).
    QJsonArray windows();
    std::optional<Found> window(const QString& selector);
    QRect availableGeometry();
    // The timeline's clips on the row with this object name ("row0"), from its records (also those
    // scrolled out of sight), in time order: each with "start" and "length" in seconds, "type", "name".
    QJsonArray clips(const QString& row);

    // Waits until `done` holds, running the event loop; false after the timeout or if the editor died.
    // A wait is a bound only a hang reaches: a timeout under kLeastWaitMs is taken as kLeastWaitMs,
    // since a machine under load takes seconds for what takes milliseconds on a quiet one.
    static constexpr int kLeastWaitMs = zvtest::kHangMs;
    bool waitFor(const std::function<bool()>& done, int timeoutMs = kLeastWaitMs);
    // The same for a try whose failure is expected and acted on (try again, take another road): it
    // waits no longer than asked.
    bool tryFor(const std::function<bool()>& done, int timeoutMs);
    std::optional<Found> waitWidget(const QString& selector, const Pick& pick = {}, int timeoutMs = 10000);

    // X input.
    void moveTo(QPoint p);
    void click(QPoint p, int button = 1);
    // A press and release sent together, as a touchpad's tap: the editor reads both at once.
    void tap(QPoint p, int button = 1);
    void doubleClick(QPoint p);
    void press(int button);
    void release(int button);
    void drag(QPoint from, QPoint to, int steps = 12);
    // A drag and drop (a QDrag, as from the library onto the timeline) that waits for the editor at
    // each stage: the drag has begun, the drop target has seen the pointer at `to` and `landing`
    // holds (when given), the drop has reached it. A busy editor otherwise reads the press, one merged
    // move and the release together, and its drag begins after the button is up. False, with a
    // failure, when a stage never came.
    bool dragAndDrop(QPoint from, QPoint to, const std::function<bool()>& landing = {});
    // The probe's account of drags: "drags" under way (ids), the last drag move ("x", "y", global),
    // and the count of "drops" the editor's widgets received.
    QJsonObject dragState();
    // A drag in parts, to look at the screen while it is under way.
    void beginDrag(QPoint from);
    void dragTo(QPoint to, int steps = 12);
    void endDrag();
    // 4 up, 5 down, 6 left, 7 right; `holding` a key such as "shift" down meanwhile.
    void wheel(QPoint at, int button, int clicks = 1, const QString& holding = {});
    // A key combination such as "ctrl+z", "ctrl+shift+z", "Return", "space", "Left".
    void key(const QString& combo);
    void type(const QString& text);
    void pause(int ms);

    // Steps by widget.
    bool clickWidget(const QString& selector, const Pick& pick = {}, int button = 1);
    // Chooses a main-menu command by its identifier (opens the menu-bar title and any sub-menus).
    bool chooseMenu(const QStringList& identifierPath);
    // The visible item of an open QMenu with this identifier or text.
    std::optional<Found> menuItem(const QString& idOrText);

    // Pixels of the screen (XGetImage of the root window), optionally saved for people to look at.
    QImage grab(const QRect& area = {});
    void screenshot(const QString& name, const QRect& area = {});

    QString home() const { return home_; }
    // The running editor's process id (0 when none), to read what it holds (/proc/<pid>/fd).
    qint64 editorPid() const { return editor_ ? editor_->processId() : 0; }
    // A folder first on the editor's PATH: empty, so the desktop has no handlers (no xdg-open), until
    // a chapter puts one there.
    QString handlerFolder() const;

private:
    void startX();
    void stopX();
    void sync();

    int width_, height_, display_ = -1;
    std::unique_ptr<QProcess> xvfb_, wm_, editor_;
    _XDisplay* x_ = nullptr;
    QString home_, stderrPath_, coreFolder_, backtraceShown_, probeName_;
    qint64 stderrRead_ = 0;
    QPoint dragAt_;
    QStringList expected_;
};

// The size of the screen this run uses ($ZV_JOURNEY_SIZE, e.g. "1366x768"; 1920x1080 by default).
QSize screenSize();

} // namespace journey
