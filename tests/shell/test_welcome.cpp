// The welcome window: new project by aspect ratio, Load Project, the recent list with search, removal and
// manage mode, and the project save-folder dialog. Driven through real mouse and key events, offscreen.
#include "data/project_test_support.h"
#include "support/hang_bound.h"
#include "support/pointer.h"
#include "support/test_paths.h"

#include "data/EMBookmark.h"
#include "data/ZVFileManager.h"
#include "data/ZVLanguageManager.h"
#include "data/ZVRecentlyManager.h"
#include "kit/ZVButton.h"
#include "kit/ZVFlippedImageView.h"
#include "kit/ZVGraphicButton.h"
#include "kit/ZVGraphicMenu.h"
#include "kit/ZVLabel.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "platform/UserDefaults.h"
#include "shell/WelcomeViewController.h"
#include "shell/WelcomeWindowController.h"
#include "shell/ZVSavePathWindowController.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>

namespace {

// Builds a real window over a recent list of its own for each fixture test, sends it clicks and
// keys, and compares what the controller, the recent list and the files on disk then say. Whatever
// would leave the window (opening a project, a web address, a folder or a system dialog) goes
// through a block that the tests replace with a collector or a canned answer. The language and the
// file manager are shared by the whole process, so SetUp resets them before each fixture test. A
// modal dialog blocks its caller, so its steps are queued before it opens.
auto* const kTree = ::testing::AddGlobalTestEnvironment(new projtest::PrivateTree);

// The type is set before the notification goes out, so an observer that looks up its strings in
// the handler already gets the new language.
void switchLanguage(ZVLanguageType type) {
    ZVLanguageManager::sharedManager().setCurrentLanguageType(type);
    zv::NotificationCenter::defaultCenter().postNotification(zv::Notification::ChangeLanguageNotification);
}

// A null point stands for the middle of the widget, and QPoint(0, 0) counts as null too, so the
// exact top-left pixel cannot be asked for. The assertion leaves only this helper: after a null
// widget the calling test goes on.
void click(QWidget* w, QPoint pos = {}) {
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, pos.isNull() ? w->rect().center() : pos);
}

// Gives each test a fresh folder, defaults, recent list and, through show(), a window. The blocks
// set in show() write into the three string lists, which the tests then compare. A test adds its
// projects before show(), or reloads the list afterwards, since the window reads the list when it
// appears.
class Welcome : public ::testing::Test {
protected:
    void SetUp() override {
        // The language belongs to a shared manager and would otherwise carry over from a test that
        // stopped while it was Chinese; several tests compare with English words.
        switchLanguage(ZVLanguageTypeEnglish);
        ZVFileManager& files = ZVFileManager::sharedManager();
        // These two files lie in the shared file manager's folder, not in this test's temporary
        // one, so entries from an earlier test would still be there.
        QFile::remove(files.recentlyPath() + QStringLiteral("/recently.plist"));
        QFile::remove(files.recentlyPath() + QStringLiteral("/recentlyConver.json"));
        // Opening a file for writing does not create its folder, so addProjects needs this one to
        // exist.
        QDir(QString::fromStdString(dir.path())).mkpath(QStringLiteral("p"));
    }

    // Adds projects to the recent list, the last one named ends up first.
    QStringList addProjects(const QStringList& names) {
        QStringList paths;
        for (const QString& name : names) {
            const QString path = QString::fromStdString(dir.path()) + QStringLiteral("/p/") + name;
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("{\"AspectRation\": 0, \"TimeLine\": []}");
            f.close();
            recent.saveCurrentFileToRecentlyConverPath(path, QString());
            // Prepending makes the result match the list's order, newest first: names A, B, C come
            // back as the paths of C, B, A, so paths[0] belongs to the first tile.
            paths.prepend(path);
        }
        return paths;
    }

    // The window, shown (which loads the list), with hand-backs collected.
    WelcomeViewController* show() {
        // A second call replaces the window of the first, and with it every controller or tile
        // pointer a test still holds from before.
        window = std::make_unique<WelcomeWindowController>(&recent);
        WelcomeViewController* c = window->contentViewController();
        c->setJumpToMainBlock([this](const QString& s) { handedBack.push_back(s); });
        c->setUrlAction([this](const QString& url) { opened.push_back(url); });
        c->setRevealAction([this](const QString& path) { revealed.push_back(path); });
        window->showWindow();
        // Expected rather than asserted, because gtest's fatal assertions can only be used in
        // functions that return void, and this one returns the controller.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return c;
    }

    // Names come in tile order, so comparing the result checks both the filter and the sorting.
    // Each listed tile must also be visible: a filter that only hid tiles but left them in items()
    // would fail here.
    static QStringList shownNames(WelcomeViewController* c) {
        QStringList out;
        for (WelcomeCollectionItem* item : c->items()) {
            EXPECT_TRUE(item->isVisible());
            out << item->nameLabel()->stringValue();
        }
        return out;
    }

    // The text goes in key by key, so the filter runs on every intermediate text as it does for a
    // user. An empty text just clears the field.
    static void typeSearch(WelcomeViewController* c, const QString& text) {
        c->searchField()->clear();
        QTest::keyClicks(c->searchField(), text);
    }

    // The click is sent to the tile at the place where the button lies. geometry() is relative to
    // the button's parent, so the point is right as long as the button sits directly in the tile.
    static void clickDelete(WelcomeCollectionItem* item) {
        click(item, item->deleteButton()->geometry().center());
    }

    // The order of these members matters: the defaults file lies in dir, bookmarks points to
    // defaults, and recent points to both. Destruction runs the other way, so the window goes
    // before the recent list it was given.
    zvtest::TempDir dir;
    zv::UserDefaults defaults{QString::fromStdString(dir.file("defaults.json"))};
    EMBookmark bookmarks{&defaults};
    ZVRecentlyManager recent{nullptr, &defaults, &bookmarks};
    std::unique_ptr<WelcomeWindowController> window;
    QStringList handedBack, opened, revealed;
};

} // namespace

TEST(WelcomeImages, FillResizeTakesTheCentredPartOfTheTargetsProportions) {
    // The target's proportions are 142 to 119. From 400 by 100 the full height is kept and the
    // width is 100 * 142 / 119 = 119.3, cut to 119, starting at (400 - 119.3) / 2 = 140. From 100
    // by 400 the width is kept, the height is 100 * 119 / 142 = 83.8, cut to 83, starting at 158.
    // Equal proportions take the whole source.
    struct Row {
        QSizeF source, target;
        QRectF expected;
    } rows[] = {
        {{400, 100}, {182, 182.0 * 119 / 142}, {140, 0, 119, 100}},
        {{100, 400}, {182, 182.0 * 119 / 142}, {0, 158, 100, 83}},
        {{142, 119}, {142, 119}, {0, 0, 142, 119}},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(WelcomeViewController::resizeSourceRect(r.source, r.target), r.expected) << r.source.width();
    }
    // The picture covers the whole target: a wide picture with red edges and a blue middle comes out blue.
    QImage wide(400, 100, QImage::Format_RGB32);
    wide.fill(Qt::red);
    // Blue fills columns 140 to 259, just enough to hold the 119 columns from 140 that the crop
    // takes. All columns outside stay red, so a crop that is too wide or off centre shows at an
    // edge.
    for (int x = 140; x < 260; ++x) {
        for (int y = 0; y < 100; ++y) {
            wide.setPixel(x, y, qRgb(0, 0, 255));
        }
    }
    const QImage out = WelcomeViewController::resizeImage(wide, QSizeF(182, 152.52));
    EXPECT_EQ(out.size(), QSize(182, 153));
    // The outer points lie two or three pixels from opposite corners. Were the whole picture
    // squeezed in instead, x = 2 would show source column 4, which is red.
    for (QPoint p : {QPoint(2, 2), QPoint(91, 76), QPoint(179, 150)}) {
        EXPECT_EQ(QColor(out.pixel(p)), QColor(Qt::blue)) << p.x() << "," << p.y();
    }
}

TEST_F(Welcome, AspectPopUpOpensClosesAndChoosesTheRatioNewHandsBack) {
    WelcomeViewController* c = show();
    EXPECT_EQ(c->mainMenuIndex(), 0);
    // The block gets just a path, empty for a new project; the chosen ratio is not passed along
    // but read from mainMenuIndex().
    click(c->createButton());
    EXPECT_EQ(handedBack, QStringList{QString()});
    EXPECT_EQ(c->mainMenuIndex(), 0);

    // Open, then press the button again: closed, and the left column works again. While it is open
    // the cards look dimmed (their picture and label), not only flagged.
    // The brightest pixel of a card's label, over the window's own background.
    auto brightness = [c](QWidget* card) {
        // A label's geometry is relative to its card, so the card's position is added to get a
        // rectangle in the controller's view, which is what gets grabbed.
        QRect label;
        for (const ZVLabel* l : card->findChildren<ZVLabel*>()) {
            if (!l->stringValue().isEmpty()) {
                label = l->geometry().translated(card->pos());
            }
        }
        const QImage img = c->grab(label).toImage();
        // The brightest pixel stands for the colour of the text itself; an average would mostly
        // measure the background and change with the length of the word.
        int most = 0;
        for (int y = 0; y < img.height(); ++y) {
            for (int x = 0; x < img.width(); ++x) {
                most = std::max(most, qGray(img.pixel(x, y)));
            }
        }
        return double(most);
    };
    // Measured before the pop-up opens, as the reference for both the dimming and the return to
    // normal.
    const double newLit = brightness(c->createButton()), loadLit = brightness(c->loadProjectButton());
    click(c->aspeRatioButton());
    ASSERT_NE(c->mainMenuView(), nullptr);
    EXPECT_FALSE(c->createButton()->viewEnable());
    EXPECT_FALSE(c->loadProjectButton()->viewEnable());
    EXPECT_FALSE(c->searchField()->isEnabled());
    // Dimmed means at least 30 percent darker: a label at 200 has to fall below 140. After
    // closing, it must be back within one grey level.
    EXPECT_LT(brightness(c->createButton()), newLit * 0.7);
    EXPECT_LT(brightness(c->loadProjectButton()), loadLit * 0.7);
    click(c->aspeRatioButton());
    EXPECT_EQ(c->mainMenuView(), nullptr);
    EXPECT_TRUE(c->createButton()->viewEnable());
    EXPECT_TRUE(c->searchField()->isEnabled());
    EXPECT_NEAR(brightness(c->createButton()), newLit, 1.0);

    // Leaving the pop-up with the pointer closes it and changes nothing.
    click(c->aspeRatioButton());
    ASSERT_NE(c->mainMenuView(), nullptr);
    // The pointer first has to be inside the pop-up, since a widget it never entered cannot see it
    // leave.
    ASSERT_TRUE(zvtest::movePointer(c->mainMenuView(), QPoint(40, 40)));
    ASSERT_TRUE(zvtest::movePointer(c, QPoint(600, 600)));
    EXPECT_EQ(c->mainMenuView(), nullptr);
    EXPECT_EQ(c->mainMenuIndex(), 0);
    EXPECT_TRUE(c->searchField()->isEnabled());

    // Choose 9:16 (second row): the button shows it, New hands back "" with the index 1.
    click(c->aspeRatioButton());
    YZButton* menu = c->mainMenuView();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->height(), 157);
    // Direct children only, so that graphic buttons nested inside a row would not be counted as
    // rows. The pointers are good only while this pop-up is open, which is why the list is fetched
    // again after the next opening.
    QList<ZVGraphicButton*> rows = menu->findChildren<ZVGraphicButton*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(rows.size(), 6);
    EXPECT_EQ(rows[0]->buttonState(), 3u); // the current ratio starts selected
    click(rows[1]);
    EXPECT_EQ(c->mainMenuView(), nullptr);
    EXPECT_EQ(c->mainMenuIndex(), 1);
    EXPECT_TRUE(c->createButton()->viewEnable());
    click(c->createButton());
    EXPECT_EQ(handedBack, (QStringList{QString(), QString()}));
    EXPECT_EQ(c->mainMenuIndex(), 1);

    // After the window is shown again the pop-up still starts on the last choice.
    window->hide();
    window->showWindow();
    click(c->aspeRatioButton());
    rows = c->mainMenuView()->findChildren<ZVGraphicButton*>(Qt::FindDirectChildrenOnly);
    EXPECT_EQ(rows[1]->buttonState(), 3u);
    EXPECT_EQ(rows[0]->buttonState(), 0u);
}

// The pop-up also goes with Escape or a press elsewhere in the window, the way a user sends a list away
// when the pointer never crossed it: the press that closes it reaches the card it lands on.
TEST_F(Welcome, AspectPopUpClosesOnEscapeAndOnAPressElsewhere) {
    WelcomeViewController* c = show();
    click(c->aspeRatioButton());
    ASSERT_NE(c->mainMenuView(), nullptr);
    // The key goes to the top-level window, not to the pop-up, so closing must not depend on the
    // pop-up having the keyboard focus.
    QTest::keyClick(c->window(), Qt::Key_Escape);
    EXPECT_EQ(c->mainMenuView(), nullptr);
    EXPECT_TRUE(c->createButton()->viewEnable());

    click(c->aspeRatioButton());
    ASSERT_NE(c->mainMenuView(), nullptr);
    // The card is disabled while the pop-up is open, so this single click has to close the pop-up
    // and still count as a click on New.
    click(c->createButton());
    EXPECT_EQ(c->mainMenuView(), nullptr);
    EXPECT_TRUE(c->searchField()->isEnabled());
    EXPECT_EQ(handedBack, QStringList{QString()}) << "the press on New did not reach it";
    EXPECT_EQ(c->mainMenuIndex(), 0);
}

TEST_F(Welcome, LoadProjectAsksInTheSaveFolderAndHandsThePathBack) {
    WelcomeViewController* c = show();
    QString askedIn;
    QString answer;
    // Takes the place of the file dialog. Both locals are captured by reference: askedIn records
    // the folder offered, and changing answer changes what the next click gets. An empty answer
    // stands for a cancelled dialog.
    c->setOpenPanel([&](QWidget*, const QString& folder) {
        askedIn = folder;
        return answer;
    });
    click(c->loadProjectButton()); // cancelled: nothing
    EXPECT_EQ(askedIn, recent.draftSaveDirectory());
    EXPECT_TRUE(QFileInfo(askedIn).isDir());
    EXPECT_TRUE(handedBack.isEmpty());
    // No file of this name is written; the path is handed back as the dialog gave it, without a
    // look at the disk.
    answer = QString::fromStdString(dir.file("chosen.zvp"));
    click(c->loadProjectButton());
    EXPECT_EQ(handedBack, QStringList{answer});

    // Without a hand-back block nothing is handed back and nothing fails.
    c->setJumpToMainBlock({});
    click(c->createButton());
    // The open panel still answers with a path here, so the click gets as far as the hand-back and
    // meets the empty block there.
    click(c->loadProjectButton());
    EXPECT_EQ(handedBack.size(), 1);
}

TEST_F(Welcome, HomepageButtonIsPlacedPerLanguage) {
    WelcomeViewController* c = show();
    const int W = c->width();
    EXPECT_EQ(c->pagehomeButton()->width(), 110);
    // The gap to the right edge, taken from x plus width because QRect::right() is one less than
    // that. English ends 10 from the edge with a width of 110, Chinese 30 from it with a width of
    // 60.
    EXPECT_EQ(W - (c->pagehomeButton()->x() + c->pagehomeButton()->width()), 10);
    click(c->pagehomeButton());
    EXPECT_EQ(opened, QStringList{localizedString(QStringLiteral("HomeUrl"))});

    // The window stays open, so the new width, place and texts can only come from its answer to
    // the notification.
    switchLanguage(ZVLanguageTypeChinese);
    EXPECT_EQ(c->pagehomeButton()->width(), 60);
    EXPECT_EQ(W - (c->pagehomeButton()->x() + c->pagehomeButton()->width()), 30);
    EXPECT_EQ(c->historyLabel()->stringValue(), localizedString(QStringLiteral("Projects")));
    // The key is also the English word. A missing translation that fell back to the key would pass
    // the comparison above but not this one.
    EXPECT_NE(c->historyLabel()->stringValue(), QStringLiteral("Projects"));
    switchLanguage(ZVLanguageTypeEnglish);
    EXPECT_EQ(c->historyLabel()->stringValue(), QStringLiteral("Projects"));
}

TEST_F(Welcome, RecentListSearchIsCaseSensitiveAndDeletesTheShownEntry) {
    const QStringList paths = addProjects({QStringLiteral("Trip2.zvp"), QStringLiteral("my trip.zvp"),
                                           QStringLiteral("trip.final.zvp")});
    WelcomeViewController* c = show();
    // The shown name ends at the first dot, not at the extension: "trip.final.zvp" appears as
    // "trip". The last project added comes first.
    EXPECT_EQ(shownNames(c), (QStringList{QStringLiteral("trip"), QStringLiteral("my trip"), QStringLiteral("Trip2")}));
    EXPECT_TRUE(c->scrollView()->isVisible());
    EXPECT_FALSE(c->placeholderLabel()->isVisible());

    typeSearch(c, QStringLiteral("Trip"));
    EXPECT_EQ(shownNames(c), QStringList{QStringLiteral("Trip2")});
    EXPECT_TRUE(c->clearSearchBtn()->isVisible());
    EXPECT_FALSE(c->searchBtn()->isVisible());
    // The text may stand anywhere in the name, so "my trip" matches as well, while the capital in
    // "Trip2" keeps it out.
    typeSearch(c, QStringLiteral("trip"));
    EXPECT_EQ(shownNames(c), (QStringList{QStringLiteral("trip"), QStringLiteral("my trip")}));

    // The delete button of the second shown tile removes "my trip", not the second entry overall; the
    // filter stays.
    clickDelete(c->items()[1]);
    EXPECT_EQ(recent.recentlyOpenedFile(), (QStringList{paths[0], paths[2]}));
    EXPECT_EQ(shownNames(c), QStringList{QStringLiteral("trip")});
    EXPECT_TRUE(QFile::exists(paths[1])); // the project file itself stays

    click(c->clearSearchBtn());
    EXPECT_TRUE(c->searchField()->text().isEmpty());
    EXPECT_FALSE(c->clearSearchBtn()->isVisible());
    EXPECT_TRUE(c->searchBtn()->isVisible());
    EXPECT_EQ(shownNames(c), (QStringList{QStringLiteral("trip"), QStringLiteral("Trip2")}));

    // A click on a tile opens its project; a right click offers the menu and its Remove works.
    click(c->items()[1]);
    EXPECT_EQ(handedBack, QStringList{paths[2]});
    QTest::mouseClick(c->items()[0], Qt::RightButton);
    ASSERT_TRUE(c->graphicMenu()->isVisible());
    EXPECT_EQ(handedBack.size(), 1);
    // The menu's handler is called directly with the number of an entry: 2 reveals the project, 1
    // removes it from the list. It is told nothing about the tile, so it has to work on the one
    // last right-clicked.
    c->graphicMenu(c->graphicMenu(), 2);
    EXPECT_EQ(revealed, QStringList{paths[0]});
    QTest::mouseClick(c->items()[0], Qt::RightButton);
    c->graphicMenu(c->graphicMenu(), 1);
    EXPECT_FALSE(c->graphicMenu()->isVisible());

    // Removing the last entry shows the placeholder.
    EXPECT_EQ(shownNames(c), QStringList{QStringLiteral("Trip2")});
    clickDelete(c->items()[0]);
    EXPECT_TRUE(recent.recentlyOpenedFile().isEmpty());
    EXPECT_FALSE(c->scrollView()->isVisible());
    EXPECT_TRUE(c->placeholderImageView()->isVisible());
    EXPECT_TRUE(c->placeholderLabel()->isVisible());
    EXPECT_EQ(c->placeholderLabel()->stringValue(), localizedString(QStringLiteral("NoprojectLab")));
    EXPECT_FALSE(c->manageButton()->isVisible());
}

TEST_F(Welcome, ManageModeSelectsDeletesAndCancels) {
    // The list is shown as a3, a2, b1, a1, so paths[2] is b1, the one entry the search below
    // filters out.
    const QStringList paths = addProjects(
        {QStringLiteral("a1.zvp"), QStringLiteral("b1.zvp"), QStringLiteral("a2.zvp"), QStringLiteral("a3.zvp")});
    WelcomeViewController* c = show();
    WelcomeSelecteView* bar = c->selecteView();
    click(c->manageButton());
    ASSERT_TRUE(c->isShowSelecte());
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FALSE(c->manageButton()->isVisible());
    EXPECT_EQ(bar->viewState(), 0u);

    // Delete in state 0 does nothing.
    click(bar->deleteButton());
    EXPECT_EQ(recent.recentlyOpenedFile().size(), 4);

    // A click toggles and never opens; the bar follows: none 0, some 1, all 2.
    typeSearch(c, QStringLiteral("a"));
    ASSERT_EQ(c->items().size(), 3u);
    click(c->items()[0]);
    EXPECT_TRUE(handedBack.isEmpty());
    EXPECT_TRUE(c->items()[0]->isSelected());
    EXPECT_EQ(bar->viewState(), 1u);
    click(c->items()[1]);
    click(c->items()[2]);
    // All means all shown tiles: three of the four entries are selected here and the state is
    // already 2.
    EXPECT_EQ(bar->viewState(), 2u);
    click(c->items()[2]);
    EXPECT_EQ(bar->viewState(), 1u);
    click(c->items()[2]);
    EXPECT_EQ(bar->viewState(), 2u);
    // Select all in state 2 clears them all.
    click(bar->selecteAllButton());
    EXPECT_EQ(bar->viewState(), 0u);
    for (WelcomeCollectionItem* item : c->items()) {
        EXPECT_FALSE(item->isSelected());
    }
    click(bar->selecteAllButton());
    EXPECT_EQ(bar->viewState(), 2u);
    EXPECT_EQ(bar->selecteAllButton()->buttonState(), 3u);

    // Delete removes only the selected entries that are shown (b1 is filtered out).
    click(bar->deleteButton());
    EXPECT_EQ(recent.recentlyOpenedFile(), QStringList{paths[2]});
    EXPECT_FALSE(c->isShowSelecte()); // the reload found entries and left manage mode

    // Cancel clears every selection before leaving manage mode.
    addProjects({QStringLiteral("c1.zvp")});
    // Called directly to make the open window read the list again, now c1 and b1, without hiding
    // and showing it.
    c->viewWillAppear();
    click(c->manageButton());
    // Neither c1 nor b1 contains an "a", so the text left from the earlier search would hide both
    // tiles.
    typeSearch(c, QString());
    click(c->items()[0]);
    EXPECT_EQ(bar->viewState(), 1u);
    click(bar->cancelButton());
    EXPECT_FALSE(c->isShowSelecte());
    EXPECT_EQ(bar->viewState(), 0u);
    // The selection is kept in the data models, so it is checked there: a tile that merely looks
    // deselected could still leave its entry marked for the next delete.
    for (const auto& m : c->dataSourceArray()) {
        EXPECT_FALSE(m.isSelected);
    }
    // Outside manage mode the tile opens again.
    click(c->items()[0]);
    EXPECT_EQ(handedBack.size(), 1);
}

TEST_F(Welcome, SaveFolderDialogCallsTheBlockPerChoiceAndFollowsTheLanguage) {
    std::optional<QString> stored;
    int calls = 0;
    QStringList answers{QString(), QString::fromStdString(dir.file("one")), QString::fromStdString(dir.file("two"))};
    QString revealedFolder;
    bool driven = false;
    // Queued before the dialog opens, because runModalForWindowWithPath returns only when the
    // dialog has ended; the steps run inside the dialog's own event loop. The locals captured by
    // reference stay alive, since this function is waiting in that call.
    zv::Dispatch::after(30, [&] {
        auto* dialog = qobject_cast<ZVSavePathWindowController*>(QApplication::activeModalWidget());
        EXPECT_NE(dialog, nullptr);
        if (dialog) {
            ZVSavePathViewController* v = dialog->viewController();
            EXPECT_EQ(v->pathLabel()->stringValue(), QStringLiteral("/start"));
            // The folder button is its folder picture on the dark path box, and says what it does.
            {
                // The whole view is grabbed, not the button alone, so that the dark box behind the
                // button is in the picture; mapTo gives the button's place in it.
                const QImage shot = v->grab().toImage();
                const QRect b(v->folderButton()->mapTo(v, QPoint(0, 0)), v->folderButton()->size());
                const QColor corner = shot.pixelColor(b.topLeft() + QPoint(1, 1));
                EXPECT_LT(corner.lightness(), 80) << "the button's ground is not clear: " << corner.name().toStdString();
                int light = 0;
                for (int y = b.top(); y <= b.bottom(); ++y) {
                    for (int x = b.left(); x <= b.right(); ++x) {
                        // Adds one for each light pixel. More than 10 must be light, yet fewer
                        // than half: on a 20 by 20 button that would be 11 to 199.
                        light += shot.pixelColor(x, y).lightness() > 140;
                    }
                }
                EXPECT_GT(light, 10) << "no folder picture";
                EXPECT_LT(light, b.width() * b.height() / 2) << "a blank light square";
                EXPECT_EQ(v->folderButton()->toolTip(), localizedString(QStringLiteral("OpenPanelSelectPath")));
                EXPECT_FALSE(v->folderButton()->toolTip().isEmpty());
            }
            // Each click takes the next answer: cancelled, "one", "two". The list holds exactly
            // three, so a further click on the folder button would need another answer.
            v->setFolderPanel([&](QWidget*, const QString&) { return answers.takeFirst(); });
            v->setRevealAction([&](const QString& path) { revealedFolder = path; });
            click(v->folderButton()); // cancelled
            EXPECT_EQ(calls, 0);
            EXPECT_EQ(v->pathLabel()->stringValue(), QStringLiteral("/start"));
            click(v->folderButton());
            click(v->folderButton());
            EXPECT_EQ(v->pathLabel()->stringValue(), QString::fromStdString(dir.file("two")));
            click(v->openButton());
            EXPECT_EQ(revealedFolder, QString::fromStdString(dir.file("two")));
            switchLanguage(ZVLanguageTypeChinese);
            EXPECT_EQ(v->titleLabel()->stringValue(), localizedString(QStringLiteral("ProjectSaveSrc")));
            EXPECT_NE(v->titleLabel()->stringValue(), QStringLiteral("Project folder"));
            EXPECT_EQ(v->describeLabel()->stringValue(), localizedString(QStringLiteral("SaveDescribeLabel")));
            EXPECT_EQ(v->folderButton()->toolTip(), QStringLiteral("选择项目的保存文件夹"));
            v->grab().save(zvtest::screenshotPath(QStringLiteral("welcome_save_folder_zh.png")));
            switchLanguage(ZVLanguageTypeEnglish);
            v->grab().save(zvtest::screenshotPath(QStringLiteral("welcome_save_folder_en.png")));
            // Without this the modal call below would not return and the test would hang.
            dialog->close(); // the close button ends it
        }
        driven = true;
    });
    ZVSavePathWindowController::runModalForWindowWithPath(QStringLiteral("/start"), [&](const QString& path) {
        ++calls;
        stored = path;
    });
    // Shows that the queued steps really ran; otherwise none of the expectations inside them would
    // have been checked. Two calls for three clicks means that neither the cancelled choice nor
    // closing the dialog calls the block.
    EXPECT_TRUE(driven);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(stored, QString::fromStdString(dir.file("two")));
}

TEST_F(Welcome, SaveFolderButtonStoresTheChosenFolder) {
    WelcomeViewController* c = show();
    const QString chosen = QString::fromStdString(dir.path()) + QStringLiteral("/projects here");
    QDir().mkpath(chosen);
    QString shownFolder;
    // Stands in for the modal dialog: it notes the folder it is opened with and calls the block
    // once, as the real one does for a choice.
    c->setSavePathDialog([&](const QString& path, const std::function<void(const QString&)>& block) {
        shownFolder = path;
        block(chosen);
    });
    // Read before the click, because the click changes the stored folder.
    const QString before = recent.draftSaveDirectory();
    click(c->savePathButton());
    EXPECT_EQ(shownFolder, before);
    EXPECT_EQ(recent.draftSaveDirectory(), chosen);
}

TEST_F(Welcome, Screenshots) {
    for (ZVLanguageType lang : {ZVLanguageTypeEnglish, ZVLanguageTypeChinese}) {
        switchLanguage(lang);
        const QString tag = lang == ZVLanguageTypeEnglish ? QStringLiteral("en") : QStringLiteral("zh");
        WelcomeViewController* c = show();
        window->grab().save(zvtest::screenshotPath(QStringLiteral("welcome_empty_%1.png").arg(tag)));
        EXPECT_TRUE(c->placeholderLabel()->isVisible());
        // Dropping the window makes the next round build one from scratch in its own language,
        // instead of relabelling an open one.
        window.reset();
    }
    // Added only after the first loop, which needs an empty list for its pictures of the
    // placeholder.
    addProjects({QStringLiteral("Holiday 2026.zvp"), QStringLiteral("Product demo.zvp"),
                 QStringLiteral("Interview cut.zvp")});
    for (ZVLanguageType lang : {ZVLanguageTypeEnglish, ZVLanguageTypeChinese}) {
        switchLanguage(lang);
        const QString tag = lang == ZVLanguageTypeEnglish ? QStringLiteral("en") : QStringLiteral("zh");
        WelcomeViewController* c = show();
        EXPECT_EQ(c->items().size(), 3u);
        window->grab().save(zvtest::screenshotPath(QStringLiteral("welcome_recent_%1.png").arg(tag)));
        click(c->manageButton());
        click(c->items()[1]);
        if (lang == ZVLanguageTypeEnglish) {
            window->grab().save(zvtest::screenshotPath(QStringLiteral("welcome_manage_en.png")));
            click(c->aspeRatioButton());
            window->grab().save(zvtest::screenshotPath(QStringLiteral("welcome_popup_en.png")));
        }
        window.reset();
    }
    switchLanguage(ZVLanguageTypeEnglish);
}

// A recent project's cover is read off the main thread and comes into its row; the window shown
// again keeps the covers it has (no black flash), and a cover file written anew is read again.
TEST_F(Welcome, RecentRowsReadTheirCoversAsideAndKeepThemWhenShownAgain) {
    const QString cover = QString::fromStdString(dir.file("cover.png"));
    const auto paint = [&](QColor colour) {
        QImage picture(320, 180, QImage::Format_RGB32);
        picture.fill(colour);
        ASSERT_TRUE(picture.save(cover));
    };
    paint(Qt::red);
    const QStringList paths = addProjects({QStringLiteral("a.zvp"), QStringLiteral("b.zvp")});
    // Saves the first project, a.zvp, a second time, now with a cover. This must update its entry
    // and not add another: two tiles are expected below.
    recent.saveCurrentFileToRecentlyConverPath(paths.last(), cover);
    WelcomeViewController* c = show();
    ASSERT_EQ(c->items().size(), 2u);
    // Saving an entry again may move it in the list, so the tile is found by its project path and
    // not by position.
    const bool firstHasIt = c->items()[0]->itemModel().projectPath == paths.last();
    WelcomeCollectionItem* row = c->items()[firstHasIt ? 0 : 1];
    WelcomeCollectionItem* other = c->items()[firstHasIt ? 1 : 0];
    // An image that is still missing gives an invalid colour, which equals neither red nor blue,
    // so the waits below simply go on. The tile itself is captured, so this works only while the
    // list keeps the same tile object when the window is shown again.
    const auto centre = [row] {
        const QPixmap pm = row->contentImageView()->image();
        return pm.isNull() ? QColor() : QColor(pm.toImage().pixel(pm.width() / 2, pm.height() / 2));
    };
    // The cover arrives through the main loop, so the loop has to run while waiting; the time
    // limit turns a cover that never comes into a failure instead of a hang.
    ASSERT_TRUE(zv::Dispatch::runMainLoopUntil([&] { return centre() == QColor(Qt::red); }, zvtest::kHangMs));
    EXPECT_FALSE(other->contentImageView()->image().isNull()) << "a project without cover lost its placeholder";

    window->hide();
    window->showWindow();
    // Compared straight after showing, with no wait, because a cover that was dropped and read
    // again would also turn red a moment later.
    EXPECT_EQ(centre(), QColor(Qt::red)) << "the cover went black when the window showed again";

    window->hide();
    QTest::qWait(1100); // a file time of another second
    paint(Qt::blue);
    // Path and picture size are the same as before, so the new content can be noticed only from
    // the file itself. The new cover is read aside too, hence another wait.
    window->showWindow();
    EXPECT_TRUE(zv::Dispatch::runMainLoopUntil([&] { return centre() == QColor(Qt::blue); }, zvtest::kHangMs))
        << "a cover written anew was not read again";
}
