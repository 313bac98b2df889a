/*
 * Drives the text and subtitle parts of the running editor by looking up its widgets and acting on
 * them with pointer and keys. Nothing found is kept between steps: each helper looks its widgets
 * up anew, because cells and windows move. For a subtitle's time the order is insertSubtitle,
 * openTimeSheet, then typeTime, which reads the sheet back through timeFields. The void steps fail
 * by gtest's fatal assertions, which leave only the function they stand in, so a caller wraps them
 * in ASSERT_NO_FATAL_FAILURE; the others answer with an empty value or false.
 */
#include "journey/journey_text.h"

#include <algorithm>

namespace journey {

QList<Found> upperCells(Session& s) {
    QList<Found> out;
    const QList<Found> main = cellsOn(s, QStringLiteral("row0"));
    for (const Found& c : s.widgets(QStringLiteral("ZVTrackMaterialView"))) {
        // Cells are told apart by place: one with the same rectangle as a row0 cell is on the main
        // track. Both lookups must therefore see the same layout, so the timeline has to be still.
        const bool onMain = std::any_of(main.begin(), main.end(), [&](const Found& m) { return m.rect() == c.rect(); });
        if (!onMain && c.seen().width() > 4) {
            out << c;
        }
    }
    return out;
}

std::optional<Found> upperCellNamed(Session& s, const QString& name) {
    for (const Found& c : upperCells(s)) {
        if (c.json.value(QStringLiteral("clipLabel")).toString() == name) {
            return c;
        }
    }
    return std::nullopt;
}

QString soleUpperCellName(Session& s) {
    const QList<Found> cells = upperCells(s);
    return cells.size() == 1 ? cells.first().json.value(QStringLiteral("clipLabel")).toString() : QString();
}

void playheadAt(Session& s, int x) {
    const std::optional<Found> ruler = s.widget(QStringLiteral("ZVTrackRuler"));
    ASSERT_TRUE(ruler);
    s.click(QPoint(x, ruler->seen().center().y()));
}

void dropText(Session& s, std::optional<Found>& cell) {
    ASSERT_TRUE(s.clickWidget(QStringLiteral("QWidget"), {.text = QStringLiteral("Text")}));
    const std::optional<Found> library = s.widget(QStringLiteral("SourceMainView"));
    ASSERT_TRUE(library);
    const std::optional<Found> tile = s.waitWidget(QStringLiteral("SourceMaterialItem"), {.in = library->seen()});
    ASSERT_TRUE(tile) << "no text tiles";
    const QList<Found> main = cellsOn(s, QStringLiteral("row0"));
    ASSERT_FALSE(main.isEmpty());
    // The wait after the drop takes any cell off the main track for the new text, so there must be
    // none beforehand.
    ASSERT_TRUE(upperCells(s).isEmpty());
    const auto shadowShows = [&] { return s.widget(QStringLiteral("dropShadow")).has_value(); };
    ASSERT_TRUE(s.dragAndDrop(tile->center(), QPoint(main.first().seen().left() + 20, main.first().seen().center().y()),
                              shadowShows));
    ASSERT_TRUE(s.waitFor([&] { return !upperCells(s).isEmpty(); })) << "the text did not land on the timeline";
    cell = upperCells(s).first();
}

void insertSubtitle(Session& s) {
    const QList<Found> main = cellsOn(s, QStringLiteral("row0"));
    ASSERT_FALSE(main.isEmpty());
    ASSERT_NO_FATAL_FAILURE(playheadAt(s, main.first().seen().left() + 20));
    ASSERT_TRUE(s.clickWidget(QStringLiteral("QWidget"), {.text = QStringLiteral("Text")}));
    ASSERT_TRUE(s.waitWidget(QStringLiteral("ZVButton"), {.text = QStringLiteral("Insert subtitle")}));
    ASSERT_TRUE(s.clickWidget(QStringLiteral("ZVButton"), {.text = QStringLiteral("Insert subtitle")}));
    ASSERT_TRUE(s.waitWidget(QStringLiteral("subtitlePanel"))) << "the new subtitle opened no panel";
}

std::optional<Found> openTimeSheet(Session& s) {
    if (!s.waitWidget(QStringLiteral("subtitleTimeButton")) || !s.clickWidget(QStringLiteral("subtitleTimeButton"))) {
        return std::nullopt;
    }
    std::optional<Found> dialog;
    // The wait's result shows in `dialog` itself: on a timeout it stays empty and is returned so,
    // while a sheet without the keyboard is also recorded as a failure.
    s.waitFor([&] { return (dialog = s.window(QStringLiteral("ZVTimeSelectedWindowController"))).has_value(); });
    // Keys go where the window manager has put the focus: typing starts once the sheet has it.
    if (dialog && !s.waitFor([&] {
            return s.ask(QStringLiteral("focus"))
                       .value(QStringLiteral("activeWindow"))
                       .toObject()
                       .value(QStringLiteral("class")) == QLatin1String("ZVTimeSelectedWindowController");
        })) {
        ADD_FAILURE() << "the time sheet never had the keyboard";
        return std::nullopt;
    }
    return dialog;
}

QList<Found> timeFields(Session& s) {
    QList<Found> fields;
    const std::optional<Found> dialog = s.window(QStringLiteral("ZVTimeSelectedWindowController"));
    for (const Found& f : s.widgets(QStringLiteral("ZVLabel"))) {
        // A field being typed into shows its number as typed so far ("0"), the others two digits.
        const QString t = f.text();
        // The size test also keeps out labels without text, for which all_of alone would be true.
        const bool digits =
            (t.size() == 1 || t.size() == 2) && std::all_of(t.begin(), t.end(), [](QChar c) { return c.isDigit(); });
        // A second label at the same place would push the count past the eight that typeTime waits
        // for.
        const bool known =
            std::any_of(fields.begin(), fields.end(), [&](const Found& g) { return g.rect() == f.rect(); });
        if (dialog && dialog->rect().contains(f.center()) && digits && !known) {
            fields << f;
        }
    }
    // By height, then from the left: indices 0 to 3 are the start and 4 to 7 the duration,
    // provided the fields of a line share the same centre height.
    std::sort(fields.begin(), fields.end(), [](const Found& a, const Found& b) {
        return std::pair(a.center().y(), a.center().x()) < std::pair(b.center().y(), b.center().x());
    });
    return fields;
}

bool typeTime(Session& s, int group, const QString& digits) {
    // Compared as numbers: the field still taking keys shows "0" for 00.
    QStringList pairs;
    // "00013000" becomes "0 1 30 0".
    for (int i = 0; i < 8; i += 2) {
        pairs << QString::number(digits.mid(i, 2).toInt());
    }
    const QString want = pairs.join(' ');
    const auto shown = [&] {
        const QList<Found> fields = timeFields(s);
        QStringList now;
        // Group 1 reads fields 4 to 7. With fewer fields on screen the text comes out shorter and
        // does not match.
        for (int i = group * 4; i < group * 4 + 4 && i < fields.size(); ++i) {
            now << QString::number(fields[i].text().toInt());
        }
        return now.join(' ');
    };
    for (int attempt = 0; attempt < 4; ++attempt) {
        QList<Found> fields;
        // All eight fields must be there before one is picked by index.
        if (!s.waitFor([&] { return (fields = timeFields(s)).size() == 8; })) {
            return false;
        }
        s.click(fields[group * 4].center());
        s.type(digits);
        if (s.tryFor([&] { return shown() == want; }, 15000)) {
            return true;
        }
    }
    ADD_FAILURE() << "the time sheet shows " << shown().toStdString() << " after " << digits.toStdString()
                  << " was typed";
    return false;
}

} // namespace journey
