// The main menu as a user meets it in both languages: switched to Chinese while the editor runs,
// every menu shows Chinese items whole, and English comes back the same.
#include "journey/journey_fixture.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QThread>

namespace {

using journey::Found;
using journey::hasChinese;
using journey::menuBar;

// Watches the preview for a while as the layout of the new language resizes it: the bars beside the
// pillarboxed clip stay black out to the last column (a new picture size once left its last columns
// with what the previous, larger picture held).
void expectBarsStayBlack(journey::Session& s, const char* language) {
    QElapsedTimer watched;
    watched.start();
    while (watched.elapsed() < 1500) {
        const QImage p = journey::previewPixels(s);
        ASSERT_FALSE(p.isNull());
        for (int x = std::max(0, p.width() - 3); x < p.width(); ++x)
            for (int y = 0; y < p.height(); ++y) {
                const QColor c = p.pixelColor(x, y);
                ASSERT_LT(c.red() + c.green() + c.blue(), 90)
                    << language << ": the preview's column " << x << " of " << p.width() << " shows a picture at row " << y;
            }
        QThread::msleep(100);
    }
}

} // namespace

class JourneyMenus : public Journey {
protected:
    // Opens each menu of the bar in turn and checks every item: its text in the language and whole.
    void checkEveryMenu(bool chinese) {
        const QList<std::pair<QString, QString>> bar = menuBar(s);
        ASSERT_GE(bar.size(), 5) << "the main window shows no menu bar";
        for (const auto& [id, title] : bar) {
            EXPECT_EQ(hasChinese(title), chinese) << "menu title \"" << title.toStdString() << "\"";
            std::optional<Found> titleItem;
            for (const QJsonValue v : s.windows()) {
                for (const QJsonValue i : v.toObject().value(QStringLiteral("menubar")).toArray()) {
                    if (i.toObject().value(QStringLiteral("id")).toString() == id) {
                        titleItem = Found{i.toObject()};
                    }
                }
            }
            ASSERT_TRUE(titleItem);
            s.click(titleItem->center());
            std::optional<QJsonObject> menu;
            ASSERT_TRUE(s.waitFor(
                [&] {
                    for (const QJsonValue v : s.windows()) {
                        if (v.toObject().contains(QStringLiteral("items"))) {
                            menu = v.toObject();
                            return true;
                        }
                    }
                    return false;
                },
                3000))
                << "the menu " << title.toStdString() << " did not open";
            if (id == QLatin1String("Menu_File")) {
                s.screenshot(chinese ? QStringLiteral("menu-file-zh") : QStringLiteral("menu-file-en"),
                             Found{*menu}.rect().adjusted(-4, -4, 4, 4));
            }
            for (const QJsonValue i : menu->value(QStringLiteral("items")).toArray()) {
                const Found item{i.toObject()};
                EXPECT_FALSE(item.text().isEmpty()) << "an item of " << title.toStdString() << " has no text";
                EXPECT_EQ(hasChinese(item.text()), chinese) << "\"" << item.text().toStdString() << "\"";
                EXPECT_LT(item.json.value(QStringLiteral("textWidth")).toInt(), item.rect().width())
                    << "\"" << item.text().toStdString() << "\" is cut";
            }
            s.key(QStringLiteral("Escape"));
            ASSERT_TRUE(s.waitFor(
                [&] {
                    for (const QJsonValue v : s.windows()) {
                        if (v.toObject().contains(QStringLiteral("items"))) {
                            return false;
                        }
                    }
                    return true;
                },
                3000))
                << "the menu " << title.toStdString() << " stays open";
        }
    }
};

TEST_F(JourneyMenus, LanguageSwitchWhileRunningChangesEveryMenuAndBack) {
    ASSERT_NO_FATAL_FAILURE(ensureClipOnMainTrack());
    ASSERT_NO_FATAL_FAILURE(closeOtherWindows());
    const QList<std::pair<QString, QString>> english = menuBar(s);
    ASSERT_NO_FATAL_FAILURE(checkEveryMenu(false));

    ASSERT_TRUE(
        s.chooseMenu({QStringLiteral("Menu_Help"), QStringLiteral("Menu_Language"), QStringLiteral("Menu_Chinese")}));
    ASSERT_TRUE(s.waitFor([&] { return !menuBar(s).isEmpty() && hasChinese(menuBar(s).first().second); }, 5000))
        << "the menu bar stays in English";
    s.screenshot(QStringLiteral("main-zh"));
    ASSERT_NO_FATAL_FAILURE(expectBarsStayBlack(s, "Chinese"));
    ASSERT_NO_FATAL_FAILURE(checkEveryMenu(true));

    ASSERT_TRUE(
        s.chooseMenu({QStringLiteral("Menu_Help"), QStringLiteral("Menu_Language"), QStringLiteral("Menu_English")}));
    EXPECT_TRUE(s.waitFor([&] { return menuBar(s) == english; }, 5000)) << "English did not come back whole";
    s.screenshot(QStringLiteral("main-en"));
    EXPECT_NO_FATAL_FAILURE(expectBarsStayBlack(s, "English"));
}

// Every item of a main-track clip's right-click menu, each from a menu of its own: the editor lives
// on, and what an item opens (a panel, a dialog, a save panel) closes again. The items are shared
// between the two screen sizes' runs.
TEST_F(JourneyMenus, EveryItemOfTheClipMenu) {
    ASSERT_NO_FATAL_FAILURE(freshProjectWithClip());
    const auto openMenu = [&](std::optional<Found>* menu) {
        if (s.clips(QStringLiteral("row0")).isEmpty()) {
            Found tile;
            ASSERT_NO_FATAL_FAILURE(localTile(journey::greenClip(), &tile));
            ASSERT_NO_FATAL_FAILURE(dropTileAfterLastClip(tile, QStringLiteral("row0")));
        }
        const QList<Found> cells = journey::cellsOn(s, QStringLiteral("row0"));
        ASSERT_FALSE(cells.isEmpty());
        s.click(cells[0].center(), 3);
        ASSERT_TRUE(s.waitFor([&] { return (*menu = s.widget(QStringLiteral("ZVTrackContentMenu"))).has_value(); }))
            << "no menu on a right-click on a clip. " << s.deathReason().toStdString();
        s.pause(200);
    };
    const auto items = [&](const Found& menu) {
        QList<Found> out;
        for (const Found& b : s.widgets(QStringLiteral("ZVGraphicButton"))) {
            if (menu.rect().contains(b.center()) && !b.text().isEmpty()) {
                out << b;
            }
        }
        return out;
    };
    std::optional<Found> menu;
    ASSERT_NO_FATAL_FAILURE(openMenu(&menu));
    QStringList texts;
    for (const Found& item : items(*menu)) {
        texts << item.text();
    }
    ASSERT_GE(texts.size(), 8) << "the clip's menu lists its commands";
    s.screenshot(QStringLiteral("clip-menu-items"), menu->rect().adjusted(-4, -4, 4, 4));
    // A click beside it closes it.
    const auto closeMenu = [&] {
        if (const std::optional<Found> open = s.widget(QStringLiteral("ZVTrackContentMenu"))) {
            s.click(open->rect().bottomRight() + QPoint(40, 40));
        }
        return s.waitFor([&] { return !s.widget(QStringLiteral("ZVTrackContentMenu")); }, 3000);
    };
    ASSERT_TRUE(closeMenu()) << "the menu stays open";

    // The two screen sizes' runs share the items between them, every second one each.
    const int first = journey::screenSize().width() >= 1920 ? 0 : 1;
    for (int k = first; k < texts.size(); k += 2) {
        const QString& text = texts[k];
        SCOPED_TRACE(text.toStdString());
        ASSERT_NO_FATAL_FAILURE(openMenu(&menu));
        std::optional<Found> item;
        for (const Found& i : items(*menu)) {
            if (i.text() == text) {
                item = i;
            }
        }
        ASSERT_TRUE(item) << "the item went from the menu";
        s.click(item->center());
        s.pause(500);
        ASSERT_TRUE(s.editorRunning()) << s.deathReason().toStdString();
        // A panel the item opened goes with its Cancel, a menu left open with a click beside it, windows
        // as a user closes them.
        for (int i = 0; i < 3; ++i) {
            std::optional<Found> cancel;
            for (const Found& w : s.widgets(QStringLiteral("QWidget"))) {
                if (w.name().endsWith(QLatin1String("CancelButton"))) {
                    cancel = w;
                }
            }
            if (!cancel) {
                break;
            }
            s.click(cancel->center());
            s.pause(300);
        }
        EXPECT_TRUE(closeMenu()) << "the menu stays open";
        ASSERT_NO_FATAL_FAILURE(closeOtherWindows());
    }
}
