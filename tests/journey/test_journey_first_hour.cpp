// A first hour's clicks that once broke the editor: a tap on the welcome window's background that armed
// a window move the next click finished (the window ended off screen), and a click on a library
// category that reloads the category strip under the button being clicked (freed under its own click).
#include "journey/journey_fixture.h"

namespace {

using journey::Found;

class JourneyFirstHour : public Journey {
protected:
    QRect frameOf(const QString& window) {
        const std::optional<Found> w = s.window(window);
        if (!w) {
            return {};
        }
        const QJsonObject& o = w->json;
        return {o.value("framex").toInt(), o.value("framey").toInt(), o.value("framew").toInt(),
                o.value("frameh").toInt()};
    }

    // The library's category buttons that show now, on the library's side of the window.
    QList<Found> categories() {
        const std::optional<Found> library = s.widget(QStringLiteral("SourceMainView"));
        QList<Found> out;
        for (const Found& b : s.widgets(QStringLiteral("CustomBtn"))) {
            if (library && library->seen().contains(b.center())) {
                out.append(b);
            }
        }
        return out;
    }

    std::optional<Found> category(const QString& startsWith) {
        for (const Found& b : categories()) {
            if (b.text().startsWith(startsWith)) {
                return b;
            }
        }
        return std::nullopt;
    }

    // Clicks the category that starts with `text` and waits until it is the chosen one.
    void chooseCategory(const QString& text) {
        std::optional<Found> b;
        ASSERT_TRUE(s.waitFor([&] { return (b = category(text)).has_value(); }, 20000))
            << "no category " << text.toStdString();
        s.click(b->center());
        ASSERT_NO_FATAL_FAILURE(expectAlive("a click on the category " + text));
        ASSERT_TRUE(s.waitFor([&] {
            const std::optional<Found> now = category(text);
            return now && now->json.value(QStringLiteral("highlighted")).toBool();
        })) << text.toStdString() << " is not shown as chosen after its click";
    }

    void expectAlive(const QString& after) {
        ASSERT_EQ(s.deathReason().toStdString(), "") << "after " << after.toStdString();
        ASSERT_FALSE(s.ask(QStringLiteral("screen")).isEmpty()) << "no answer after " << after.toStdString();
    }
};

// A tap (press and release at once, as on a touchpad) on the background, then a click elsewhere on it:
// the window stays where it was. A real drag of the background still moves it.
TEST_F(JourneyFirstHour, WelcomeWindowStaysPutUnderTapsAndClicks) {
    if (!s.editorRunning() || !s.widget(QStringLiteral("createButton"))) {
        if (s.editorRunning()) {
            ASSERT_NO_FATAL_FAILURE(closeOtherWindows());
            s.key(QStringLiteral("ctrl+q"));
            if (!s.waitEditorEnded(zvtest::kHangMs)) {
                s.killEditor();
            }
        }
        s.startEditor();
    }
    const std::optional<Found> create = s.waitWidget(QStringLiteral("createButton"), {}, 30000);
    ASSERT_TRUE(create) << "no welcome window";
    ASSERT_TRUE(s.waitFor([&] {
        const std::optional<Found> c = s.widget(QStringLiteral("createButton"));
        return c && c->json.value(QStringLiteral("active")).toBool();
    }));
    const QRect before = frameOf(QStringLiteral("WelcomeWindowController"));
    ASSERT_FALSE(before.isEmpty());
    // Background of the left column, below the New and Load Project cards: no control there.
    const QRect card = create->seen();
    const QPoint tapAt(card.left() + 40, card.bottom() + 100);
    const QPoint clickAt(card.left() + 300, card.bottom() + 220);
    const QPoint lastClick(card.left() + 120, card.bottom() + 160);
    for (const QPoint p : {tapAt, clickAt, lastClick}) {
        const QJsonArray chain =
            s.ask(QStringLiteral("at %1 %2").arg(p.x()).arg(p.y())).value(QStringLiteral("at")).toArray();
        ASSERT_FALSE(chain.isEmpty()) << "a point of the steps is off the window";
        const QString under = chain.first().toObject().value(QStringLiteral("class")).toString();
        ASSERT_TRUE(under == QLatin1String("ZVFlippedView") || under == QLatin1String("WelcomeViewController"))
            << "a point of the steps is on a " << under.toStdString() << ", not on the background";
    }
    s.tap(tapAt);
    s.pause(300);
    s.click(clickAt);
    s.pause(300);
    s.click(lastClick);
    s.pause(500);
    s.screenshot(QStringLiteral("welcome-after-tap"));
    EXPECT_EQ(frameOf(QStringLiteral("WelcomeWindowController")), before)
        << "a tap and a click on the background moved the welcome window";

    // A drag of the background moves the window by as much, and a drag back puts it back.
    s.drag(tapAt, tapAt + QPoint(60, 40));
    QRect moved;
    EXPECT_TRUE(s.waitFor([&] {
        moved = frameOf(QStringLiteral("WelcomeWindowController"));
        return moved.topLeft() != before.topLeft();
    })) << "a drag of the background does not move the window";
    // The window follows the pointer once the drag distance is passed (the window manager may start
    // its move from there).
    EXPECT_TRUE(moved.x() - before.x() >= 30 && moved.x() - before.x() <= 68) << moved.x() - before.x();
    EXPECT_TRUE(moved.y() - before.y() >= 20 && moved.y() - before.y() <= 48) << moved.y() - before.y();
    s.drag(tapAt + QPoint(60, 40), tapAt);
    s.waitFor([&] { return frameOf(QStringLiteral("WelcomeWindowController")).topLeft() == before.topLeft(); });
    const std::optional<Found> welcome = s.window(QStringLiteral("WelcomeWindowController"));
    ASSERT_TRUE(welcome) << "the welcome window went";
    expectInsideAvailable(*welcome, "the welcome window");
}

// "All" on the Music page (also when it is already chosen), then another category and "All" on a
// catalogue page: each click reloads the strip it was made on, and the editor lives on.
TEST_F(JourneyFirstHour, CategoryAllOnMusicAndCataloguePages) {
    ensureEditor();
    if (!s.window(QStringLiteral("MainWindowController"))) {
        ASSERT_NO_FATAL_FAILURE(newProjectFromWelcome());
    }
    ASSERT_NO_FATAL_FAILURE(closeOtherWindows());

    ASSERT_TRUE(s.clickWidget(QStringLiteral("QWidget"), {.text = QStringLiteral("Music")}));
    ASSERT_NO_FATAL_FAILURE(chooseCategory(QStringLiteral("All")));
    ASSERT_NO_FATAL_FAILURE(chooseCategory(QStringLiteral("All")));
    s.screenshot(QStringLiteral("music-all"));

    for (const char* tab : {"Transition", "Sticker"}) {
        SCOPED_TRACE(tab);
        ASSERT_TRUE(s.clickWidget(QStringLiteral("QWidget"), {.text = QLatin1String(tab)}));
        std::optional<Found> other;
        ASSERT_TRUE(s.waitFor([&] {
            const QList<Found> all = categories();
            for (const Found& b : all) {
                if (!b.text().startsWith(QLatin1String("All"))) {
                    other = b;
                    return true;
                }
            }
            return false;
        })) << "no category besides All";
        ASSERT_NO_FATAL_FAILURE(chooseCategory(other->text()));
        ASSERT_NO_FATAL_FAILURE(chooseCategory(QStringLiteral("All")));
        ASSERT_NO_FATAL_FAILURE(chooseCategory(QStringLiteral("All")));
    }
}

} // namespace
