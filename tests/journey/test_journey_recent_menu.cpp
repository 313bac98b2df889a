// The welcome window's recent row, right-clicked: Open folder hands the project's folder to the
// desktop, or says where it is when the desktop has no file manager; Delete takes the row off the
// list and leaves the others. The list ends as it began, for the chapters after.
#include "journey/journey_fixture.h"

#include <QFileInfo>

#include <memory>

namespace {

using journey::Found;

class JourneyRecentMenu : public Journey {
protected:
    // A right-click on the row of `name`, then its menu's item `text`.
    void chooseFromRowMenu(const QString& name, const QString& text) {
        std::optional<Found> row;
        ASSERT_TRUE(s.waitFor([&] { return (row = recentRow(name)).has_value(); }, 5000))
            << "no recent row " << name.toStdString();
        s.click(row->center(), 3);
        std::optional<Found> item;
        ASSERT_TRUE(s.waitFor(
            [&] {
                const std::optional<Found> menu = s.widget(QStringLiteral("ZVGraphicMenu"));
                for (const Found& b : s.widgets(QStringLiteral("ZVGraphicButton"))) {
                    if (menu && menu->rect().contains(b.center()) && b.text() == text) {
                        item = b;
                    }
                }
                return item.has_value();
            },
            5000))
            << "no " << text.toStdString() << " on a right-click on a recent row";
        s.click(item->center());
        ASSERT_TRUE(s.waitFor([&] { return !s.widget(QStringLiteral("ZVGraphicMenu")); }, 3000)) << "the menu stays";
    }
};

TEST_F(JourneyRecentMenu, OpenFolderAndDelete) {
    ASSERT_TRUE(s.editorRunning() && s.widget(QStringLiteral("createButton"))) << "not on the welcome window";
    ASSERT_TRUE(s.waitFor([&] { return !recentNames().isEmpty(); }, 5000)) << "needs a project in the recent list";
    const QStringList names = recentNames();
    const QString name = names.first();

    // A copy to delete, so that the list ends as it began.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    ASSERT_NO_FATAL_FAILURE(chooseFromRowMenu(name, QStringLiteral("Copy")));
    QString copy;
    ASSERT_TRUE(
        s.waitFor([&] { return !(copy = journey::newestWritten(QStringLiteral("zvp"), before)).isEmpty(); }, 5000))
        << "Copy wrote no project";
    const QString copyName = QFileInfo(copy).completeBaseName();
    ASSERT_TRUE(s.waitFor([&] { return recentRow(copyName).has_value(); }, 3000)) << "the copy is not listed";

    // The copy lies beside its project: its folder is the one to show.
    const QString folder = QFileInfo(copy).absolutePath();
    ASSERT_NO_FATAL_FAILURE(chooseFromRowMenu(copyName, QStringLiteral("Open folder")));
    ASSERT_NO_FATAL_FAILURE(expectToldNoFolderHandler(folder, QStringLiteral("recent-no-folder-handler")));
    {
        const journey::FolderHandler handler(s.handlerFolder());
        ASSERT_NO_FATAL_FAILURE(chooseFromRowMenu(copyName, QStringLiteral("Open folder")));
        expectFolderOpened(handler, folder);
    }

    ASSERT_NO_FATAL_FAILURE(chooseFromRowMenu(copyName, QStringLiteral("Delete")));
    EXPECT_TRUE(s.waitFor([&] { return recentNames() == names; }, 3000))
        << "after Delete the list shows " << recentNames().join(QStringLiteral(", ")).toStdString() << ", not "
        << names.join(QStringLiteral(", ")).toStdString();
}

} // namespace
