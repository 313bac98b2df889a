// The main menu as a user meets it in both languages: switched to Chinese while the editor runs,
// every menu shows Chinese items whole, and English comes back the same.
#include "journey/journey_fixture.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

using journey::Found;

// The menu bar of the window in front: identifier to shown text.
QList<std::pair<QString, QString>> menuBar(journey::Session& s) {
    QList<std::pair<QString, QString>> out;
    for (const QJsonValue v : s.windows()) {
        const QJsonObject w = v.toObject();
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

bool hasChinese(const QString& text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF; });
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
    ASSERT_NO_FATAL_FAILURE(checkEveryMenu(true));

    ASSERT_TRUE(
        s.chooseMenu({QStringLiteral("Menu_Help"), QStringLiteral("Menu_Language"), QStringLiteral("Menu_English")}));
    EXPECT_TRUE(s.waitFor([&] { return menuBar(s) == english; }, 5000)) << "English did not come back whole";
    s.screenshot(QStringLiteral("main-en"));
}
