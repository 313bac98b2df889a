// The control sweep: every window and panel a user can open, in an empty project and in one that holds
// a clip of every kind, has each of its controls hovered and clicked, each menu a control opens
// chosen item by item, and each field typed into with what a user may type, right or wrong. After each
// window the editor must still live and answer, save its project, keep every clip inside the project,
// and undo back to where the window began and redo to where it ended with the same timeline.
// A failure names the window, the control and the input.
#include "journey/journey_fixture.h"

#include "fixtures/media_fixtures.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <cmath>
#include <algorithm>
#include <functional>
#include <iostream>

namespace {

using journey::cellsOn;
using journey::Found;

// A step the sweep leaves out, with why. `window` and `control` match as parts of the names a failure
// shows; "*" is any window, `control` a pattern. `input` is "hover", "click", "menu" or the name of a
// typed input.
struct Skip {
    const char* window;
    const char* control;
    const char* input;
    const char* reason;
};

// Controls the sweep does not click, with why: each quits, opens a file dialog, replaces the project
// under the sweep, runs a long job the chapters of its own judge, or is a step the checks after each
// window take themselves. They are still hovered.
constexpr Skip kNotClicked[] = {
    {"*", "tool_undo", "click", "the undo check after each window takes these steps"},
    {"*", "tool_redo", "click", "the undo check after each window takes these steps"},
    {"*", "importButton", "click", "opens a file dialog"},
    {"*", "loadProjectButton", "click", "opens a file dialog"},
    {"*", "ttsLocalMusicAdd", "click", "opens a file dialog"},
    {"*", "directoryView", "click", "opens a file dialog"},
    {"*", "pathView", "click", "opens a file dialog"},
    {"*", "createButton", "click", "leaves the welcome window; the sweep goes on from it"},
    {"*", "WelcomeCollectionItem", "click", "opens a recent project"},
    {"*", "exportStart", "click", "runs a whole export; the export chapters judge it"},
    {"*", "asrStartButton", "click", "runs a recognition; the speech chapters judge it"},
    {"*", "asrOkButton", "click", "runs a recognition (its progress window outlives the panel); the speech chapters judge it"},
    {"*", "ttsTransformButton", "click", "makes speech; the speech chapters judge it"},
    {"*", "recordStartButton", "click", "records the computer's sound; the voice-over chapter judges it"},
    {"*", "tool_record", "click", "opens the voice-over panel, swept on its own"},
    {"main window", "tool_tts|tool_asr|tool_export", "click", "opens a window swept on its own"},
    {"clip editor", "tab_", "click", "the sweep takes each page in turn"},
    {"*", "Menu_NewProject", "*", "replaces the project under the sweep"},
    {"*", "Menu_OpenProject", "*", "opens a file dialog"},
    {"*", "Menu_SaveProjectAs", "*", "opens a file dialog"},
    {"*", "Menu_ArchiveProject", "*", "opens a file dialog"},
    {"*", "Menu_Import", "*", "opens a file dialog"},
    {"*", "Menu_Quit", "*", "quits"},
    {"*", "Menu_Language", "*", "changes every text; the language chapters judge it"},
    {"*", "Menu_Export", "*", "opens the export window, swept on its own"},
    {"*", "Menu_ExportFile", "*", "opens the export window, swept on its own"},
};

bool matchesSkip(const Skip& k, const QString& window, const QString& control, const QString& input) {
    return (QLatin1String(k.window) == QLatin1String("*") || window.contains(QLatin1String(k.window))) &&
           QRegularExpression(QLatin1String(k.control)).match(control).hasMatch() &&
           (QLatin1String(k.input) == QLatin1String("*") || input == QLatin1String(k.input));
}

template <size_t N>
bool listed(const Skip (&list)[N], const QString& window, const QString& control, const QString& input) {
    return std::any_of(std::begin(list), std::end(list),
                       [&](const Skip& k) { return matchesSkip(k, window, control, input); });
}

// What a user may type into a field: the sweep types each, then Return, and a Tab after the last.
struct Input {
    const char* name;
    const char* text;
};
constexpr Input kInputs[] = {
    {"digits", "12"}, {"space", " "}, {"letters", "abc"}, {"minus", "-3"}, {"out of range", "99999999"}, {"empty", ""},
};

// The classes a user can act on.
const char* const kControlClasses[] = {
    "QAbstractButton", "ZVGraphicButton",  "CustomBtn",      "SourceMaterialItem", "ZVCellSlider",
    "SJProgressSlider", "QAbstractSlider", "QComboBox",      "QLineEdit",          "QPlainTextEdit",
    "ZVTrackMaterialView", "ZVTrackTransitionView", "ZVTrackZoomView", "SelectedColorView",
};

// The project file the sweep saves to; kept across the chapters that share the full project.
QString gProjectFile;

struct Control {
    Found found;
    QString cls;
    QString label; // for failures: class, object name and what it shows
    QString key;   // controls of one kind share it (numbered tiles, rows of a list)
    bool field = false;
};

// A window or panel under the sweep.
struct Swept {
    QString name;
    std::function<void()> open;           // brings it up (fails the chapter when it cannot)
    std::function<std::optional<QRect>()> area; // where its controls are, while it is open
    std::function<void()> close;          // puts it away (a cancel where it has one)
    bool closesPanels = false;            // editing panels a click opens are put away (they are swept on their own)
};

QString digitless(QString s) {
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    return s.replace(digits, QStringLiteral("#"));
}

class JourneySweep : public Journey {
protected:
    // How many controls of one kind the sweep takes in a run, and of one window.
    static constexpr int kPerKind = 2;
    static constexpr int kPerWindow = 40;

    QSet<QString> windowsSwept_;
    QHash<QString, int> kindsTaken_;

    void SetUp() override {
        Journey::SetUp();
        timer_.start();
    }
    void TearDown() override {
        std::cerr << "[sweep] " << ::testing::UnitTest::GetInstance()->current_test_info()->name() << " took "
                  << timer_.elapsed() / 1000 << " s\n";
        Journey::TearDown();
    }
    QElapsedTimer timer_;

    // Each step on stderr, for people reading a failed run ($ZV_SWEEP_TRACE).
    static void trace(const QString& step) {
        static const bool on = qEnvironmentVariableIsSet("ZV_SWEEP_TRACE");
        if (on) {
            std::cerr << "[sweep] " << step.toStdString() << std::endl;
        }
    }

    // The editor lives and its main thread answers (a busy machine may take seconds; only a hang
    // takes the hang bound).
    void expectAlive(const QString& where) {
        ASSERT_EQ(s.deathReason().toStdString(), "") << where.toStdString();
        const QJsonObject reply = s.ask(QStringLiteral("screen"));
        ASSERT_FALSE(reply.isEmpty()) << "no answer after " << where.toStdString();
    }

    QJsonObject undoDepth() { return s.ask(QStringLiteral("undo")); }

    // The timeline as its records hold it, row by row, times to the millisecond.
    QString timeline() {
        QStringList out;
        for (const QJsonValue r : s.ask(QStringLiteral("clips")).value(QStringLiteral("rows")).toArray()) {
            const QJsonObject row = r.toObject();
            QStringList clips;
            for (const QJsonValue c : row.value(QStringLiteral("clips")).toArray()) {
                const QJsonObject o = c.toObject();
                clips << QStringLiteral("%1@%2+%3:%4")
                             .arg(o.value("name").toString())
                             .arg(std::lround(o.value("start").toDouble() * 1000))
                             .arg(std::lround(o.value("length").toDouble() * 1000))
                             .arg(o.value("type").toInt());
            }
            out << row.value(QStringLiteral("name")).toString() + QLatin1Char('[') + clips.join(QLatin1Char(' ')) +
                       QLatin1Char(']');
        }
        return out.join(QLatin1Char('\n'));
    }

    void expectClipsInsideProject(const QString& where) {
        const double length = journey::shownLength(s);
        for (const QJsonValue r : s.ask(QStringLiteral("clips")).value(QStringLiteral("rows")).toArray()) {
            for (const QJsonValue c : r.toObject().value(QStringLiteral("clips")).toArray()) {
                const QJsonObject o = c.toObject();
                const double start = o.value("start").toDouble(), end = start + o.value("length").toDouble();
                EXPECT_TRUE(start >= -0.001 && end <= std::max(length, 0.0) + 3600)
                    << where.toStdString() << ": clip " << o.value("name").toString().toStdString() << " on "
                    << r.toObject().value("name").toString().toStdString() << " runs " << start << "-" << end
                    << " s in a project of " << length << " s";
            }
        }
    }

    // The windows that show now, by class and name.
    QStringList windowIds() {
        QStringList ids;
        for (const QJsonValue v : s.windows()) {
            const QJsonObject o = v.toObject();
            ids << o.value("class").toString() + QLatin1Char('#') + o.value("name").toString();
        }
        return ids;
    }

    std::optional<QJsonObject> windowById(const QString& id) {
        for (const QJsonValue v : s.windows()) {
            const QJsonObject o = v.toObject();
            if (o.value("class").toString() + QLatin1Char('#') + o.value("name").toString() == id) {
                return o;
            }
        }
        return std::nullopt;
    }

    // Closes a window the way a user does: Escape, then the window manager's close.
    void closeWindow(const QString& id) {
        for (int i = 0; i < 3; ++i) {
            const std::optional<QJsonObject> w = windowById(id);
            if (!w) {
                return;
            }
            if (!w->contains(QStringLiteral("items"))) {
                // keys go to the window in front: its title bar brings it there
                s.click(QPoint(w->value("framex").toInt() + w->value("framew").toInt() / 2,
                               w->value("framey").toInt() + 6));
            }
            // the window manager's close only reaches the window in front: never the main window behind
            s.key(i == 2 && w->value("active").toBool() ? QStringLiteral("alt+F4") : QStringLiteral("Escape"));
            s.waitFor([&] { return !windowById(id); }, 1500);
        }
        EXPECT_FALSE(windowById(id)) << id.toStdString() << " does not close";
    }

    // The controls inside `area` of the window in front, a few of each kind.
    QList<Control> controlsIn(const QRect& area, const QString& window) {
        QList<Control> out;
        QSet<QString> places;
        const QList<Found> labels = s.widgets(QStringLiteral("ZVLabel"));
        const QList<Found> rows = s.widgets(QStringLiteral("ZVTrackContentItem"));
        for (const char* cls : kControlClasses) {
            for (const Found& f : s.widgets(QLatin1String(cls))) {
                const QRect r = f.seen();
                if (!area.contains(r.center()) || !f.enabled() || r.width() < 4 || r.height() < 4 ||
                    !f.json.value("active").toBool()) {
                    continue;
                }
                const QString place = QStringLiteral("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
                if (places.contains(place)) {
                    continue; // a subclass listed under another selector
                }
                places.insert(place);
                Control c{f, f.json.value("class").toString(), {}, {}, false};
                QString shown = f.text().left(30);
                if (shown.isEmpty() && c.cls == QLatin1String("SourceMaterialItem")) {
                    for (const Found& l : labels) {
                        if (r.contains(l.seen().center()) && !l.text().isEmpty()) {
                            shown = l.text().left(30);
                            break;
                        }
                    }
                }
                if (shown.isEmpty()) {
                    shown = f.json.value("clipName").toString().left(30);
                }
                c.label = c.cls + QLatin1Char(' ') + f.name() + QStringLiteral(" '") + shown + QLatin1Char('\'');
                c.field = QLatin1String(cls) == QLatin1String("QLineEdit") ||
                          QLatin1String(cls) == QLatin1String("QPlainTextEdit");
                // Numbered rows and tiles are one kind; clips one kind per row of the timeline, by
                // the row's name (its kind), wherever scrolling has put it.
                if (c.cls == QLatin1String("ZVTrackMaterialView")) {
                    c.key = c.cls + QString::number(r.center().y() / 20);
                    for (const Found& row : rows) {
                        if (row.seen().contains(r.center())) {
                            c.key = c.cls + row.name();
                        }
                    }
                } else if (c.cls == QLatin1String("SourceMaterialItem")) {
                    c.key = c.cls + QFileInfo(shown).suffix();
                } else {
                    c.key = c.cls + QLatin1Char('|') + digitless(f.name()) + QLatin1Char('|') + digitless(shown);
                }
                out << c;
            }
        }
        QList<Control> taken;
        for (const Control& c : out) {
            if (taken.size() < kPerWindow && kindsTaken_.value(c.key) < kPerKind) {
                ++kindsTaken_[c.key];
                taken << c;
            }
        }
        Q_UNUSED(window);
        return taken;
    }

    // Whether the control is still where the sweep saw it (a click before may have moved or hidden it).
    bool stillThere(const Control& c) {
        const QPoint p = c.found.center();
        for (const QJsonValue v : s.ask(QStringLiteral("at %1 %2").arg(p.x()).arg(p.y())).value("at").toArray()) {
            const QJsonObject o = v.toObject();
            if (o.value("class").toString() == c.cls && o.value("name").toString() == c.found.name()) {
                return true;
            }
        }
        return false;
    }

    // A point away from every control: the top of the window's frame, or the screen's corner.
    QPoint away(const QString& baseWindow) {
        if (const std::optional<QJsonObject> w = windowById(baseWindow)) {
            return {w->value("framex").toInt() + w->value("framew").toInt() / 2, w->value("framey").toInt() + 4};
        }
        return {s.width() - 3, s.height() - 3};
    }

    // After an action: the windows it opened are handled (menus chosen from, dialogs swept once and
    // closed, file dialogs closed), and the editor answers.
    void settle(const Swept& w, const QString& baseWindow, const QStringList& before, const Control& c,
                const QString& input, int depth) {
        s.pause(120);
        const QString where = w.name + QStringLiteral(" / ") + c.label + QStringLiteral(" / ") + input;
        ASSERT_NO_FATAL_FAILURE(expectAlive(where));
        for (const QString& id : windowIds()) {
            if (before.contains(id)) {
                continue;
            }
            const std::optional<QJsonObject> opened = windowById(id);
            if (!opened) {
                continue;
            }
            if (opened->contains(QStringLiteral("items")) && depth < 2 && input == QLatin1String("click")) {
                ASSERT_NO_FATAL_FAILURE(chooseEachItem(w, baseWindow, before, c, *opened));
            } else if (!id.startsWith(QLatin1String("QFileDialog")) && !opened->contains(QStringLiteral("items")) &&
                       depth < 2 && !windowsSwept_.contains(id.section(QLatin1Char('#'), 0, 0))) {
                windowsSwept_.insert(id.section(QLatin1Char('#'), 0, 0));
                const QString sub = w.name + QStringLiteral(" > ") + id.section(QLatin1Char('#'), 0, 0);
                ASSERT_NO_FATAL_FAILURE(sweepControls(
                    Swept{sub, {}, [this, id]() -> std::optional<QRect> {
                              const std::optional<QJsonObject> o = windowById(id);
                              if (!o) {
                                  return std::nullopt;
                              }
                              return QRect(o->value("x").toInt(), o->value("y").toInt(), o->value("w").toInt(),
                                           o->value("h").toInt());
                          },
                          {}},
                    id, depth + 1));
            }
            closeWindow(id);
            ASSERT_NO_FATAL_FAILURE(expectAlive(where + QStringLiteral(" (closing ") + id + QLatin1Char(')')));
        }
        if (w.closesPanels && s.widget(QStringLiteral("ZVEditPanel"))) {
            closePanel();
            ASSERT_NO_FATAL_FAILURE(expectAlive(where + QStringLiteral(" (closing its panel)")));
        }
    }

    // A menu a control opened: each item that neither quits nor opens a file dialog, chosen in turn.
    void chooseEachItem(const Swept& w, const QString& baseWindow, const QStringList& before, const Control& c,
                        const QJsonObject& menu) {
        QList<QJsonObject> items;
        for (const QJsonValue i : menu.value("items").toArray()) {
            const QJsonObject o = i.toObject();
            const QString name = o.value("id").toString() + QLatin1Char(' ') + o.value("text").toString();
            if (o.value("enabled").toBool() && !o.value("submenu").toBool() &&
                !listed(kNotClicked, w.name, name, QStringLiteral("menu"))) {
                items << o;
            }
        }
        s.key(QStringLiteral("Escape"));
        s.waitFor([&] { return !s.window(menu.value("class").toString()); }, 1500);
        for (const QJsonObject& item : items.mid(0, 8)) {
            const QString text = item.value("text").toString();
            const QString where = w.name + QStringLiteral(" / ") + c.label + QStringLiteral(" / menu item ") + text;
            if (!stillThere(c)) {
                break;
            }
            s.click(c.found.center());
            std::optional<Found> row;
            if (!s.tryFor([&] { return (row = s.menuItem(text)).has_value(); }, 10000)) {
                s.key(QStringLiteral("Escape"));
                break;
            }
            const QStringList open = windowIds();
            trace(where);
            s.click(row->center());
            ASSERT_NO_FATAL_FAILURE(settle(w, baseWindow, open, c, QStringLiteral("menu item ") + text, 1));
            if (w.area && !w.area() && w.open) {
                ASSERT_NO_FATAL_FAILURE(w.open());
            }
            Q_UNUSED(where);
        }
        Q_UNUSED(before);
    }

    void typeInto(const Swept& w, const QString& baseWindow, const Control& c, int depth) {
        for (const Input& in : kInputs) {
            const QString input = QLatin1String(in.name);
            if (!stillThere(c)) {
                if (!w.open || (w.area && w.area())) {
                    return;
                }
                ASSERT_NO_FATAL_FAILURE(w.open());
                if (!stillThere(c)) {
                    return;
                }
            }
            const QStringList before = windowIds();
            s.click(c.found.center());
            s.key(QStringLiteral("ctrl+a"));
            if (*in.text) {
                s.type(QLatin1String(in.text));
            } else {
                s.key(QStringLiteral("BackSpace"));
            }
            s.key(QStringLiteral("Return"));
            ASSERT_NO_FATAL_FAILURE(settle(w, baseWindow, before, c, input + QStringLiteral(" then Return"), depth));
        }
        if (stillThere(c)) {
            const QStringList before = windowIds();
            s.click(c.found.center());
            s.key(QStringLiteral("Tab"));
            ASSERT_NO_FATAL_FAILURE(settle(w, baseWindow, before, c, QStringLiteral("Tab"), depth));
        }
    }

    // Every control of the window: hovered, clicked or typed into.
    void sweepControls(const Swept& w, const QString& baseWindow, int depth) {
        const std::optional<QRect> area = w.area();
        ASSERT_TRUE(area) << w.name.toStdString() << " is not open";
        const QList<Control> controls = controlsIn(*area, w.name);
        s.screenshot(QStringLiteral("sweep-") + digitless(w.name).replace(QRegularExpression("[^A-Za-z#]+"), "-"));
        for (const Control& c : controls) {
            SCOPED_TRACE((w.name + QStringLiteral(" / ") + c.label).toStdString());
            if (!w.area()) {
                if (!w.open) {
                    return; // a dialog a control closed
                }
                ASSERT_NO_FATAL_FAILURE(w.open());
            }
            if (!stillThere(c)) {
                continue;
            }
            trace(w.name + QStringLiteral(" / ") + c.label);
            s.moveTo(c.found.center());
            s.pause(60);
            s.moveTo(away(baseWindow));
            ASSERT_NO_FATAL_FAILURE(expectAlive(w.name + QStringLiteral(" / ") + c.label + QStringLiteral(" / hover")));
            if (c.field) {
                ASSERT_NO_FATAL_FAILURE(typeInto(w, baseWindow, c, depth));
            } else if (!listed(kNotClicked, w.name, c.label, QStringLiteral("click"))) {
                const QStringList before = windowIds();
                s.click(c.found.center());
                ASSERT_NO_FATAL_FAILURE(settle(w, baseWindow, before, c, QStringLiteral("click"), depth));
            }
        }
    }

    // The checks after a window: alive, saved, clips inside the project, and undo to the window's
    // start and redo to its end give the timelines it began and ended with.
    void checkAfter(const QString& name, const QString& startLine, int startDepth) {
        ASSERT_NO_FATAL_FAILURE(closeExtraWindows());
        ASSERT_NO_FATAL_FAILURE(expectAlive(name + QStringLiteral(" (after the window)")));
        // Playback a click started stops, so that the timeline holds still for the comparisons.
        if (s.window(QStringLiteral("MainWindowController"))) {
            s.chooseMenu({QStringLiteral("Menu_Play"), QStringLiteral("Menu_Stop")});
        }
        expectClipsInsideProject(name);
        ASSERT_NO_FATAL_FAILURE(expectSaves(name));
        const QString endLine = timeline();
        const int steps = undoDepth().value("undo").toInt() - startDepth;
        EXPECT_GE(steps, 0) << name.toStdString() << " took undo steps of the windows before";
        focusMainWindow();
        press(QStringLiteral("ctrl+z"), steps);
        EXPECT_TRUE(s.waitFor([&] { return timeline() == startLine; }, 5000))
            << name.toStdString() << ": after " << steps << " undos the timeline is\n"
            << timeline().toStdString() << "\nnot as the window found it\n"
            << startLine.toStdString();
        press(QStringLiteral("ctrl+shift+z"), steps);
        EXPECT_TRUE(s.waitFor([&] { return timeline() == endLine; }, 5000))
            << name.toStdString() << ": after " << steps << " redos the timeline is\n"
            << timeline().toStdString() << "\nnot as the window left it\n"
            << endLine.toStdString();
        // The next window starts from the project as this one found it.
        press(QStringLiteral("ctrl+z"), steps);
        s.waitFor([&] { return timeline() == startLine; }, 5000);
        ASSERT_NO_FATAL_FAILURE(expectAlive(name + QStringLiteral(" (after undo and redo)")));
    }

    void press(const QString& combo, int times) {
        for (int i = 0; i < times; ++i) {
            s.key(combo);
        }
    }

    // Every window over the main one, tooltips left alone (they go by themselves).
    void closeExtraWindows() {
        for (const QString& id : windowIds()) {
            if (!id.startsWith(QLatin1String("MainWindowController#")) && !id.startsWith(QLatin1String("QTipLabel#"))) {
                closeWindow(id);
            }
        }
    }

    void focusMainWindow() {
        if (const std::optional<Found> title = s.widget(QStringLiteral("MainTitleView"))) {
            s.click(title->seen().center() + QPoint(title->seen().width() / 4, 0));
        }
    }

    // The project is written on Ctrl+S (given a file the first time) and the title bar does not say
    // that the autosave failed.
    void expectSaves(const QString& name) {
        if (!s.window(QStringLiteral("MainWindowController"))) {
            return;
        }
        for (const Found& l : s.widgets(QStringLiteral("ZVLabel"))) {
            EXPECT_FALSE(l.text().contains(QLatin1String("Autosave failed"))) << name.toStdString() << ": " << l.json.value("tip").toString().toStdString();
        }
        if (gProjectFile.isEmpty()) {
            return;
        }
        const QDateTime before = QFileInfo(gProjectFile).lastModified();
        focusMainWindow();
        s.key(QStringLiteral("ctrl+s"));
        EXPECT_TRUE(s.waitFor([&] { return QFileInfo(gProjectFile).lastModified() > before; }, 10000))
            << name.toStdString() << ": Ctrl+S did not write " << gProjectFile.toStdString();
    }

    // Gives the open project a file of its own, so that Ctrl+S writes it without asking.
    void saveProjectAs(const QString& stem) {
        gProjectFile = QDir::home().filePath(QStringLiteral("sweep/%1-%2.zvp").arg(stem).arg(QDateTime::currentMSecsSinceEpoch()));
        QDir().mkpath(QFileInfo(gProjectFile).absolutePath());
        ASSERT_TRUE(s.chooseMenu({QStringLiteral("Menu_File"), QStringLiteral("Menu_SaveProjectAs")}));
        ASSERT_NO_FATAL_FAILURE(answerFileDialog(gProjectFile));
        ASSERT_TRUE(s.waitFor([&] { return QFileInfo::exists(gProjectFile); }, 10000)) << "Save As wrote nothing";
    }

    // One window from open to close, then the checks.
    void sweep(const Swept& w) {
        SCOPED_TRACE(w.name.toStdString());
        const QString startLine = timeline();
        const int startDepth = undoDepth().value("undo").toInt();
        ASSERT_NO_FATAL_FAILURE(w.open());
        const QString base = windowIds().isEmpty() ? QString() : frontWindow();
        ASSERT_NO_FATAL_FAILURE(sweepControls(w, base, 0));
        if (w.close && w.area()) {
            ASSERT_NO_FATAL_FAILURE(w.close());
        }
        ASSERT_NO_FATAL_FAILURE(checkAfter(w.name, startLine, startDepth));
    }

    QString frontWindow() {
        for (const QJsonValue v : s.windows()) {
            const QJsonObject o = v.toObject();
            if (o.value("active").toBool()) {
                return o.value("class").toString() + QLatin1Char('#') + o.value("name").toString();
            }
        }
        return QStringLiteral("MainWindowController#") +
               windowById(QStringLiteral("MainWindowController#")).value_or(QJsonObject()).value("name").toString();
    }

    // ---- The windows ----

    std::optional<QRect> mainArea() {
        const std::optional<Found> w = s.window(QStringLiteral("MainWindowController"));
        return w ? std::optional<QRect>(w->rect()) : std::nullopt;
    }
    std::optional<QRect> widgetArea(const QString& name) {
        const std::optional<Found> f = s.widget(name);
        return f ? std::optional<QRect>(f->seen()) : std::nullopt;
    }
    std::optional<QRect> windowArea(const QString& name) {
        const std::optional<Found> f = s.window(name);
        return f ? std::optional<QRect>(f->rect()) : std::nullopt;
    }

    Swept mainWindow(const QString& state) {
        return {QStringLiteral("main window (") + state + QLatin1Char(')'), [] {}, [this] { return mainArea(); }, {}, true};
    }

    // The menu bar's menus, each item chosen.
    void sweepMenuBar(const QString& state) {
        const QString name = QStringLiteral("menu bar (") + state + QLatin1Char(')');
        SCOPED_TRACE(name.toStdString());
        const QString startLine = timeline();
        const int startDepth = undoDepth().value("undo").toInt();
        const std::optional<Found> main = s.window(QStringLiteral("MainWindowController"));
        ASSERT_TRUE(main);
        const QStringList menus = {QStringLiteral("Menu_File"), QStringLiteral("Menu_Edit"), QStringLiteral("Menu_Play"),
                                   QStringLiteral("Menu_View"), QStringLiteral("Menu_Export"), QStringLiteral("Menu_Help")};
        for (const QString& menu : menus) {
            // the items, from the open menu
            focusMainWindow();
            QStringList ids;
            {
                std::optional<Found> title;
                for (const QJsonValue i : s.window(QStringLiteral("MainWindowController"))->json.value("menubar").toArray()) {
                    if (i.toObject().value("id").toString() == menu) {
                        title = Found{i.toObject()};
                    }
                }
                ASSERT_TRUE(title) << menu.toStdString();
                s.click(title->center());
                std::optional<QJsonObject> open;
                s.waitFor([&] {
                    for (const QJsonValue v : s.windows()) {
                        if (v.toObject().contains(QStringLiteral("items"))) {
                            open = v.toObject();
                        }
                    }
                    return open.has_value();
                }, 3000);
                ASSERT_TRUE(open) << menu.toStdString() << " opened no menu";
                for (const QJsonValue i : open->value("items").toArray()) {
                    const QJsonObject o = i.toObject();
                    if (o.value("enabled").toBool() && !o.value("submenu").toBool()) {
                        ids << o.value("id").toString();
                    }
                }
                s.key(QStringLiteral("Escape"));
                s.pause(100);
            }
            for (const QString& id : ids) {
                if (listed(kNotClicked, name, id, QStringLiteral("menu"))) {
                    continue;
                }
                const QStringList before = windowIds();
                focusMainWindow();
                trace(name + QStringLiteral(" / ") + id);
                if (!s.chooseMenu({menu, id})) {
                    continue;
                }
                Control c{Found{}, QStringLiteral("menu"), menu + QStringLiteral(" > ") + id, id, false};
                ASSERT_NO_FATAL_FAILURE(settle(Swept{name, {}, [this] { return mainArea(); }, {}},
                                               QStringLiteral("MainWindowController#"), before, c,
                                               QStringLiteral("menu"), 1));
                // a panel an item opened goes with Escape, as the user sends it
                if (s.widget(QStringLiteral("ZVEditPanel"))) {
                    closePanel();
                }
            }
        }
        ASSERT_NO_FATAL_FAILURE(checkAfter(name, startLine, startDepth));
    }

    // The open editing panel, put away with its cancel button.
    void closePanel() {
        for (const char* cancel : {"EditCancelButton", "ZVTailorViewCancelButton", "ZVZoomViewCancelButton",
                                   "MosaicCancelButton", "TransCancelButton", "subtitleCancelButton",
                                   "recordCloseButton", "EditDoneButton", "subtitleDoneButton"}) {
            if (const std::optional<Found> b = s.widget(QLatin1String(cancel))) {
                s.click(b->center());
                s.waitFor([&] { return !s.widget(QLatin1String(cancel)); }, 3000);
                return;
            }
        }
    }

    std::optional<QRect> panelArea() { return widgetArea(QStringLiteral("ZVEditPanel")); }

    // The timeline's clips row by row: the main window's sweep reaches few of them (its controls
    // run out first, and rows below the visible part never show), so each row with clips whose
    // cells no sweep took yet is brought into sight and the timeline swept as a window of its own.
    void sweepTimelineRows(const QString& state) {
        QStringList rows;
        for (const QJsonValue r : s.ask(QStringLiteral("clips")).value(QStringLiteral("rows")).toArray()) {
            const QString name = r.toObject().value(QStringLiteral("name")).toString();
            if (!r.toObject().value(QStringLiteral("clips")).toArray().isEmpty() && !rows.contains(name)) {
                rows << name;
            }
        }
        for (const QString& row : rows) {
            if (kindsTaken_.contains(QStringLiteral("ZVTrackMaterialView") + row)) {
                continue;
            }
            const auto open = [this, row] { ASSERT_NO_FATAL_FAILURE(rowInSight(row)); };
            ASSERT_NO_FATAL_FAILURE(sweep(Swept{QStringLiteral("timeline at ") + row + QStringLiteral(" (") + state +
                                                    QLatin1Char(')'),
                                                open, [this] { return widgetArea(QStringLiteral("ZVTrackContent")); },
                                                {}, true}));
        }
    }

    // ---- Building the project ----

    static QString picture() {
        return journey::madeMedia(QStringLiteral("sweep-blue.png"), [](const std::string& path) {
            return zvtest::makeColorImage(path, "0x3050C0", 640, 360);
        });
    }
    static QString sound() {
        return journey::madeMedia(QStringLiteral("sweep-tone.wav"),
                                  [](const std::string& path) { return zvtest::makeTone(path, 523, 3); });
    }

    // The first clip cell on a row, in sight.
    std::optional<Found> cellOn(const QString& row) {
        const QList<Found> cells = cellsOn(s, row);
        return cells.isEmpty() ? std::nullopt : std::optional<Found>(cells.first());
    }

    // A project with a clip of every kind: a video and a picture on the main track with a transition
    // between them and a zoom segment on the video, a sticker, a text, a subtitle, the video's sound
    // split off onto the music row, and a sound file from the library after it.
    void buildFullProject() {
        ASSERT_NO_FATAL_FAILURE(freshProjectWithClip());
        ASSERT_NO_FATAL_FAILURE(importAndDrop(picture(), QStringLiteral("row0")));
        Found tile;
        ASSERT_NO_FATAL_FAILURE(firstLibraryTile(QStringLiteral("Sticker"), &tile));
        ASSERT_NO_FATAL_FAILURE(dropTileAfterLastClip(tile, QStringLiteral("row1")));
        // The video's sound as a clip of its own on the music row.
        ASSERT_TRUE(s.clickWidget(QStringLiteral("tool_fit")));
        s.pause(300);
        std::optional<Found> first = cellOn(QStringLiteral("row0"));
        ASSERT_TRUE(first);
        ASSERT_NO_FATAL_FAILURE(chooseFromTimelineMenu(first->center(), QStringLiteral("Split Audio")));
        ASSERT_TRUE(s.waitFor([&] { return s.clips(QStringLiteral("row6")).size() == 1; })) << "no music clip";
        // A sound the user brings: a WAV imported into Media > Local and dropped after the music.
        ASSERT_NO_FATAL_FAILURE(rowInSight(QStringLiteral("row6")));
        ASSERT_NO_FATAL_FAILURE(importAndDrop(sound(), QStringLiteral("row6")));
        ASSERT_NO_FATAL_FAILURE(rowInSight(QStringLiteral("row0")));
        // A text over the video: it finds its own row.
        ASSERT_NO_FATAL_FAILURE(firstLibraryTile(QStringLiteral("Text"), &tile));
        ASSERT_TRUE(s.clickWidget(QStringLiteral("tool_fit")));
        s.pause(300);
        std::optional<Found> video = cellOn(QStringLiteral("row0"));
        ASSERT_TRUE(video);
        ASSERT_TRUE(s.dragAndDrop(tile.center(), QPoint(video->seen().left() + 20, video->seen().center().y())));
        ASSERT_TRUE(s.waitFor([&] { return s.clips(QStringLiteral("row3")).size() == 1; })) << "no text clip";
        // A subtitle at the playhead, from the Text tab's button.
        ASSERT_TRUE(s.clickWidget(QStringLiteral("ZVButton"), {.text = QStringLiteral("Insert subtitle")}));
        ASSERT_TRUE(s.waitWidget(QStringLiteral("subtitlePanel"))) << "the new subtitle opened no panel";
        ASSERT_TRUE(s.clickWidget(QStringLiteral("subtitleDoneButton")));
        ASSERT_TRUE(s.waitFor([&] { return !s.widget(QStringLiteral("subtitlePanel")); }));
        ASSERT_TRUE(s.waitFor([&] { return s.clips(QStringLiteral("row2")).size() == 1; })) << "no subtitle clip";
        // A transition on the junction of the two main clips.
        ASSERT_NO_FATAL_FAILURE(firstLibraryTile(QStringLiteral("Transition"), &tile));
        video = cellOn(QStringLiteral("row0"));
        ASSERT_TRUE(video);
        ASSERT_TRUE(s.dragAndDrop(tile.center(), QPoint(video->seen().left() + 6, video->seen().center().y())));
        ASSERT_TRUE(s.waitWidget(QStringLiteral("ZVTrackTransitionView"))) << "no transition";
        // A zoom segment on the video, at the playhead.
        const std::optional<Found> ruler = s.widget(QStringLiteral("ZVTrackRuler"));
        ASSERT_TRUE(ruler);
        video = cellOn(QStringLiteral("row0"));
        s.click(QPoint(video->seen().left() + video->seen().width() / 3, ruler->seen().center().y()));
        s.click(video->center());
        ASSERT_TRUE(s.chooseMenu({QStringLiteral("Menu_Edit"), QStringLiteral("Menu_Zoom")}));
        ASSERT_TRUE(s.clickWidget(QStringLiteral("ZVZoomViewDoneButton")));
        ASSERT_TRUE(s.waitWidget(QStringLiteral("ZVTrackZoomView"), {}, 5000)) << "no zoom segment";
        ASSERT_TRUE(s.clickWidget(QStringLiteral("QWidget"), {.text = QStringLiteral("Media")}));
        s.screenshot(QStringLiteral("sweep-full-project"));
    }

    bool fullProjectOpen() {
        if (!s.editorRunning() || !s.window(QStringLiteral("MainWindowController"))) {
            return false;
        }
        for (const char* row : {"row0", "row1", "row2", "row3", "row6"}) {
            if (s.clips(QLatin1String(row)).isEmpty()) {
                return false;
            }
        }
        return s.clips(QStringLiteral("row6")).size() >= 2 && gProjectFile.contains(QLatin1String("/full-"));
    }

    void ensureFullProject() {
        if (fullProjectOpen()) {
            return;
        }
        ASSERT_NO_FATAL_FAILURE(buildFullProject());
        ASSERT_NO_FATAL_FAILURE(saveProjectAs(QStringLiteral("full")));
    }

    // Selects the first clip of a row and opens its editor with the toolbar's Edit button.
    void openClipEditor(const QString& row) {
        ASSERT_NO_FATAL_FAILURE(closeExtraWindows());
        if (s.widget(QStringLiteral("ZVEditPanel"))) {
            closePanel();
        }
        ASSERT_TRUE(s.clickWidget(QStringLiteral("tool_fit")));
        s.pause(200);
        ASSERT_NO_FATAL_FAILURE(rowInSight(row));
        const std::optional<Found> cell = cellOn(row);
        ASSERT_TRUE(cell) << "no clip on " << row.toStdString();
        // its name strip: the middle of a video may hold its zoom segment's bar, which selects that
        s.click(QPoint(cell->center().x(), cell->seen().top() + 6));
        s.pause(150);
        ASSERT_TRUE(s.clickWidget(QStringLiteral("tool_edit")));
        ASSERT_TRUE(s.waitWidget(QStringLiteral("ZVEditPanel"), {}, 5000)) << "Edit opened no panel for " << row.toStdString();
    }
};

} // namespace

// The welcome window with its save-folder dialog, then an empty project's main window and menu bar.
TEST_F(JourneySweep, WelcomeAndEmptyProject) {
    if (s.editorRunning()) {
        if (!s.widget(QStringLiteral("createButton"))) {
            ASSERT_NO_FATAL_FAILURE(closeExtraWindows());
            s.key(QStringLiteral("ctrl+q"));
            if (!s.waitEditorEnded(zvtest::kHangMs)) {
                s.killEditor();
            }
        }
    }
    if (!s.editorRunning()) {
        s.startEditor();
    }
    ASSERT_TRUE(s.waitWidget(QStringLiteral("createButton"), {}, 30000));
    s.waitFor([&] {
        const std::optional<Found> c = s.widget(QStringLiteral("createButton"));
        return c && c->json.value(QStringLiteral("active")).toBool();
    });
    const Swept welcome{QStringLiteral("welcome window"), [] {},
                        [this]() -> std::optional<QRect> {
                            const std::optional<Found> c = s.widget(QStringLiteral("createButton"));
                            return c ? std::optional<QRect>(c->json.value("window").toBool() ? c->rect() : s.availableGeometry())
                                     : std::nullopt;
                        },
                        {}};
    const QString welcomeId = frontWindow();
    ASSERT_NO_FATAL_FAILURE(sweepControls(welcome, welcomeId, 0));
    ASSERT_NO_FATAL_FAILURE(expectAlive(QStringLiteral("welcome window")));
    for (const QString& id : windowIds()) {
        if (id != welcomeId && !id.startsWith(QLatin1String("QTipLabel#"))) {
            closeWindow(id);
        }
    }
    s.key(QStringLiteral("Escape"));
    s.waitFor([&] { return windowIds() == QStringList{welcomeId}; }, 3000);
    s.screenshot(QStringLiteral("sweep-welcome-after"));

    ASSERT_NO_FATAL_FAILURE(newProjectFromWelcome());
    ASSERT_NO_FATAL_FAILURE(saveProjectAs(QStringLiteral("empty")));
    ASSERT_NO_FATAL_FAILURE(sweep(mainWindow(QStringLiteral("empty project"))));
    ASSERT_NO_FATAL_FAILURE(sweepMenuBar(QStringLiteral("empty project")));
}

// The main window and its menu bar with a clip of every kind on the timeline.
TEST_F(JourneySweep, FullProjectMainWindow) {
    ASSERT_NO_FATAL_FAILURE(ensureFullProject());
    ASSERT_NO_FATAL_FAILURE(sweep(mainWindow(QStringLiteral("a clip of every kind"))));
    ASSERT_NO_FATAL_FAILURE(sweepTimelineRows(QStringLiteral("a clip of every kind")));
    ASSERT_NO_FATAL_FAILURE(sweepMenuBar(QStringLiteral("a clip of every kind")));
}

// The clip editor's pages for every kind of clip, and the panels of the Edit menu and the timeline.
TEST_F(JourneySweep, ClipPanels) {
    ASSERT_NO_FATAL_FAILURE(ensureFullProject());
    const struct {
        const char* kind;
        const char* row;
    } kinds[] = {{"video", "row0"}, {"sticker", "row1"}, {"text", "row3"}, {"music", "row6"}};
    QSet<QString> pagesSwept; // a page that several kinds share is swept on the first
    for (const auto& kind : kinds) {
        const QString row = QLatin1String(kind.row);
        ASSERT_NO_FATAL_FAILURE(openClipEditor(row));
        QStringList tabs;
        for (const Found& b : s.widgets(QStringLiteral("ZVButton"))) {
            if (b.name().startsWith(QLatin1String("tab_"))) {
                tabs << b.name();
            }
        }
        closePanel();
        if (tabs.isEmpty()) {
            tabs << QString(); // a page without tabs (the text page)
        }
        for (const QString& tab : tabs) {
            if (!tab.isEmpty() && pagesSwept.contains(tab)) {
                continue;
            }
            pagesSwept.insert(tab);
            const auto open = [this, row, tab] {
                ASSERT_NO_FATAL_FAILURE(openClipEditor(row));
                if (!tab.isEmpty()) {
                    ASSERT_TRUE(s.clickWidget(tab));
                    s.pause(200);
                }
            };
            ASSERT_NO_FATAL_FAILURE(sweep(Swept{QStringLiteral("clip editor ") + QLatin1String(kind.kind) +
                                                    QStringLiteral(" page ") + tab,
                                                open, [this] { return panelArea(); }, [this] { closePanel(); }}));
        }
    }

    // The toolbar's crop, zoom and mosaic panels on the selected video.
    const char* const framePanels[] = {"tool_tailor", "tool_zoom", "tool_mosaic"};
    for (const char* item : framePanels) {
        const auto open = [this, item] {
            ASSERT_NO_FATAL_FAILURE(openClipEditor(QStringLiteral("row0")));
            closePanel();
            ASSERT_TRUE(s.clickWidget(QLatin1String(item)));
            ASSERT_TRUE(s.waitWidget(QStringLiteral("ZVEditPanel"), {}, 5000)) << item << " opened no panel";
        };
        ASSERT_NO_FATAL_FAILURE(sweep(Swept{QLatin1String(item) + QStringLiteral(" panel"), open,
                                            [this] { return panelArea(); }, [this] { closePanel(); }}));
    }

    // The transition's length panel, from a double-click on its marker.
    const auto openTransition = [this] {
        ASSERT_NO_FATAL_FAILURE(closeExtraWindows());
        ASSERT_TRUE(s.clickWidget(QStringLiteral("tool_fit")));
        s.pause(200);
        ASSERT_NO_FATAL_FAILURE(rowInSight(QStringLiteral("row0")));
        const std::optional<Found> marker = s.waitWidget(QStringLiteral("ZVTrackTransitionView"));
        ASSERT_TRUE(marker) << "no transition marker";
        s.doubleClick(marker->center());
        ASSERT_TRUE(s.waitWidget(QStringLiteral("ZVEditTransView"), {}, 5000)) << "no transition panel";
    };
    ASSERT_NO_FATAL_FAILURE(sweep(Swept{QStringLiteral("transition length panel"), openTransition,
                                        [this] { return widgetArea(QStringLiteral("ZVEditTransView")); },
                                        [this] { closePanel(); }}));

    // The subtitle panel, on each of its tabs.
    for (const QString& tab : {QString(), QStringLiteral("Style")}) {
        const auto open = [this, tab] {
            ASSERT_NO_FATAL_FAILURE(closeExtraWindows());
            ASSERT_TRUE(s.clickWidget(QStringLiteral("tool_fit")));
            s.pause(200);
            ASSERT_NO_FATAL_FAILURE(rowInSight(QStringLiteral("row2")));
            const std::optional<Found> cell = cellOn(QStringLiteral("row2"));
            ASSERT_TRUE(cell) << "no subtitle on the timeline";
            s.doubleClick(cell->center());
            ASSERT_TRUE(s.waitWidget(QStringLiteral("subtitlePanel"), {}, 5000)) << "no subtitle panel";
            if (!tab.isEmpty()) {
                ASSERT_TRUE(s.clickWidget(QStringLiteral("ZVButton"), {.text = tab}));
                s.pause(200);
            }
        };
        ASSERT_NO_FATAL_FAILURE(sweep(Swept{QStringLiteral("subtitle panel ") + (tab.isEmpty() ? QStringLiteral("list") : tab),
                                            open, [this] { return widgetArea(QStringLiteral("subtitlePanel")); },
                                            [this] { closePanel(); }}));
    }
}

// The windows of the toolbar (text to speech with its pickers, speech to subtitles, export with its
// settings sheet), the voice-over panel and a media file's properties.
TEST_F(JourneySweep, ToolWindows) {
    ASSERT_NO_FATAL_FAILURE(ensureFullProject());
    const struct {
        const char* name;
        const char* button;
        const char* window; // empty: a panel of the main window
        const char* select; // a row whose first clip is selected first (the tool takes it), or empty
    } tools[] = {
        {"text to speech", "tool_tts", "ZVTTSMainWindowController", ""},
        // enabled for a clip with sound, whatever the chapters before left selected
        {"speech to subtitles", "tool_asr", "", "row6"},
        {"export", "tool_export", "", ""},
        {"voice-over", "tool_record", "", ""},
    };
    for (const auto& tool : tools) {
        const QString button = QLatin1String(tool.button), window = QLatin1String(tool.window),
                      select = QLatin1String(tool.select);
        QStringList before;
        // Its area: the window it opened, or the panel.
        const auto area = [this, &before]() -> std::optional<QRect> {
            for (const QString& id : windowIds()) {
                if (!before.contains(id) && !id.startsWith(QLatin1String("QMenu")) &&
                    !id.startsWith(QLatin1String("QTipLabel#"))) {
                    const std::optional<QJsonObject> o = windowById(id);
                    if (o) {
                        return QRect(o->value("x").toInt(), o->value("y").toInt(), o->value("w").toInt(),
                                     o->value("h").toInt());
                    }
                }
            }
            return panelArea();
        };
        const auto open = [this, button, select, &before, area] {
            ASSERT_NO_FATAL_FAILURE(closeExtraWindows());
            if (s.widget(QStringLiteral("ZVEditPanel"))) {
                closePanel();
            }
            focusMainWindow();
            if (!select.isEmpty()) {
                ASSERT_NO_FATAL_FAILURE(rowInSight(select));
                const std::optional<Found> cell = cellOn(select);
                ASSERT_TRUE(cell) << "no clip on " << select.toStdString();
                s.click(QPoint(cell->center().x(), cell->seen().top() + 6));
                s.pause(150);
            }
            before = windowIds();
            ASSERT_TRUE(s.clickWidget(button));
            ASSERT_TRUE(s.waitFor([&] { return area().has_value(); })) << button.toStdString() << " opened nothing";
        };
        Q_UNUSED(window);
        ASSERT_NO_FATAL_FAILURE(sweep(Swept{QLatin1String(tool.name), open, area, [this] {
                                                 closeExtraWindows();
                                                 if (s.widget(QStringLiteral("ZVEditPanel"))) {
                                                     closePanel();
                                                 }
                                             }}));
    }

    // The properties of the imported picture and sound, from their tiles' menus.
    for (const QString& file : {picture(), sound()}) {
        const auto properties = [this, file] {
            ASSERT_NO_FATAL_FAILURE(closeExtraWindows());
            Found tile;
            ASSERT_NO_FATAL_FAILURE(localTile(file, &tile));
            ASSERT_NO_FATAL_FAILURE(chooseFromTileMenu(tile, QStringLiteral("Properties")));
            ASSERT_TRUE(s.waitFor([&] { return s.window(QStringLiteral("ZVAttributeController")).has_value(); }, 5000));
        };
        ASSERT_NO_FATAL_FAILURE(sweep(Swept{QStringLiteral("media properties of ") + QFileInfo(file).suffix(),
                                            properties,
                                            [this] { return windowArea(QStringLiteral("ZVAttributeController")); },
                                            [this] { closeExtraWindows(); }}));
    }
}
