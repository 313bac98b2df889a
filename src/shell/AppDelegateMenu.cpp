/*
 * Builds the application's menu tree and connects its items to AppDelegate commands. Items are
 * first created with a localisation key as both text and identifier property; a final pass
 * replaces the text from the identifier, which is why titles can change with the language while
 * lookups go on working. Some items call a delegate method directly, others look up a notification
 * name in a table and go through postCommand. The tree hangs under one root QMenu owned by the
 * delegate, and its top menus are lent to window menu bars. buildMainMenu must run before lookup,
 * retitling or installing, since these dereference the root.
 */
#include "data/ZVLanguageManager.h"
#include "platform/MainTurnWatchdog.h"
#include "platform/Notifications.h"
#include "shell/AppDelegate.h"

#include <QAction>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

namespace N = zv::Notification;

namespace {

// Name of the dynamic property that ties an action to its localisation key. addItem and addMenu
// write it and identifier() reads it, so it has to stay the same for both sides.
const char* const kIdentifier = "identifier";

// The key serves as text only until retitleMainMenu runs; the property keeps it afterwards. The
// action is returned so that the caller can connect it, and it belongs to the menu.
QAction* addItem(QMenu* menu, const QString& key, const QKeySequence& shortcut = {}) {
    auto* action = menu->addAction(key);
    action->setProperty(kIdentifier, key);
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
    }
    return action;
}

// The identifier goes on the submenu's own action, because that is what the parent's actions()
// returns: lookup and retitling then treat submenus and plain items alike.
QMenu* addMenu(QMenu* parent, const QString& key) {
    QMenu* menu = parent->addMenu(key);
    menu->menuAction()->setProperty(kIdentifier, key);
    return menu;
}

// Tries the object name, then the identifier, then the visible text, so a menu action without a
// key still gets a name. A null action gives an empty string without the "action " prefix.
QString actionName(const QAction* action) {
    if (!action) {
        return {};
    }
    QString name = action->objectName();
    if (name.isEmpty()) {
        name = AppDelegate::identifier(action);
    }
    if (name.isEmpty()) {
        name = action->text();
        // The ampersand marks the mnemonic letter in Qt and is not part of the readable title.
        name.remove(QLatin1Char('&'));
    }
    return QStringLiteral("action ") + name;
}

// A menu command runs inside the release or key press that chose it, or the shortcut sent to its
// action: a long turn there is reported with the command's name, not only "to QMenu".
QString menuCommandOf(QObject* receiver, QEvent* event) {
    // An empty result means that the event chose no menu command. Mouse and key events arrive at
    // the QMenu, so the command is its active action; a shortcut event arrives at the QAction
    // itself. A receiver of another type fails the cast and also ends in an empty string.
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
        if (auto* menu = qobject_cast<QMenu*>(receiver)) {
            return actionName(menu->activeAction());
        }
        break;
    case QEvent::KeyPress:
        if (auto* menu = qobject_cast<QMenu*>(receiver)) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
                return actionName(menu->activeAction());
            }
        }
        break;
    case QEvent::Shortcut:
        return actionName(qobject_cast<QAction*>(receiver));
    default:
        break;
    }
    return {};
}


} // namespace

// Built on the first call and kept for the rest of the process, so the returned reference stays
// valid. A key used with the posting helper in buildMainMenu needs a row here.
const std::vector<std::pair<QString, QString>>& AppDelegate::postingCommands() {
    static const std::vector<std::pair<QString, QString>> table = {
        {QStringLiteral("Menu_Import"), N::MenuImportFileNotification},
        {QStringLiteral("Menu_Delete"), N::MenuDeleteNotification},
        {QStringLiteral("Menu_SelectAll"), N::MaterialSelectAllNotification},
        {QStringLiteral("Menu_DeselectAll"), N::MaterialDeselectAllNotification},
        {QStringLiteral("Menu_EditClip"), N::MenuEditNotification},
        {QStringLiteral("Menu_Crop"), N::MenuTailorNotification},
        {QStringLiteral("Menu_Zoom"), N::MenuZoomNotification},
        {QStringLiteral("Menu_Mosaic"), N::MenuMosaicNotification},
        {QStringLiteral("Menu_Split"), N::MenuSegmentNotification},
        {QStringLiteral("Menu_FreezeFrame"), N::MenuFrameFreezeNotification},
        {QStringLiteral("Menu_PlayPause"), N::MenuPlayPauseNotification},
        {QStringLiteral("Menu_Stop"), N::MenuStopNotification},
        {QStringLiteral("Menu_FullScreen"), N::MenuFullScreenNotification},
        {QStringLiteral("Menu_QuitFullScreen"), N::MenuQuitFullScreenNotification},
        {QStringLiteral("Menu_PreviousFrame"), N::MenuPreviousFrameNotification},
        {QStringLiteral("Menu_NextFrame"), N::MenuNextFrameNotification},
        {QStringLiteral("Menu_PreviousEditPoint"), N::MenuPreviousEditPointsNotification},
        {QStringLiteral("Menu_NextEditPoint"), N::MenuNextEditPointsNotification},
        {QStringLiteral("Menu_PreviousSecond"), N::MenuPreviousSecondNotification},
        {QStringLiteral("Menu_NextSecond"), N::MenuNextSecondNotification},
        {QStringLiteral("Menu_BeginningOfSelection"), N::MenuBeginingOfSeletedSegmentNotification},
        {QStringLiteral("Menu_EndOfSelection"), N::MenuEndingOfSeletedSegmentNotification},
        {QStringLiteral("Menu_BeginningOfProject"), N::MenuBeginingOfProjectNotification},
        {QStringLiteral("Menu_EndOfProject"), N::MenuEndingOfProjectNotification},
        {QStringLiteral("Menu_ScaleUp"), N::MenuScaleUpNotification},
        {QStringLiteral("Menu_ScaleDown"), N::MenuScaleDownNotification},
        {QStringLiteral("Menu_AdaptScale"), N::MenuAdaptScaleNotification},
        {QStringLiteral("Menu_ExportFile"), N::MenuExportFileNotification},
    };
    return table;
}

void AppDelegate::nameMenuCommandsInLongTurns() {
    zv::MainTurnWatchdog::setEventDetail(&menuCommandOf);
}

// Creates the whole tree anew, in the order the menus appear, and titles it last. Assigning the
// root destroys an earlier tree, along with the actions in it.
void AppDelegate::buildMainMenu() {
    mainMenu_ = std::make_unique<QMenu>(QStringLiteral("Menu_Appname"));
    QMenu* root = mainMenu_.get();
    // Adds an item whose notification comes from the table. For example, "Menu_Split" finds
    // MenuSegmentNotification, and triggering the item or pressing Ctrl+B calls postCommand with
    // that name.
    auto posting = [this](QMenu* menu, const char* key, const QKeySequence& shortcut = {}) {
        const QString id = QLatin1String(key);
        QString name;
        for (const auto& [item, notification] : postingCommands()) {
            if (item == id) {
                name = notification;
            }
        }
        // Catches, in builds with assertions, a key that has no row in postingCommands().
        Q_ASSERT(!name.isEmpty());
        QAction* action = addItem(menu, id, shortcut);
        // The name is captured by value because the handler outlives this call. Passing the
        // delegate as context drops the connection when it is destroyed.
        connect(action, &QAction::triggered, this, [this, name] { postCommand(name); });
    };

    QMenu* file = addMenu(root, QStringLiteral("Menu_File"));
    QMenu* newMenu = addMenu(file, QStringLiteral("Menu_NewProject"));
    // The position in this array is the type handed to newProjectFromMenu, so the order matters:
    // "Menu_New9_16" at index 1 starts type 1. Reordering the menu means keeping each key paired
    // with its number.
    const char* const ratios[] = {"Menu_New16_9", "Menu_New9_16", "Menu_New4_3",
                                  "Menu_New3_4",  "Menu_New1_1",  "Menu_New6_7"};
    for (int type = 0; type < 6; ++type) {
        // Only type 0 gets the platform's New shortcut; the same keys on several items would be
        // ambiguous to Qt and trigger none of them.
        QAction* a = addItem(newMenu, QLatin1String(ratios[type]), type == 0 ? QKeySequence::New : QKeySequence());
        connect(a, &QAction::triggered, this, [this, type] { newProjectFromMenu(type); });
    }
    connect(addItem(file, QStringLiteral("Menu_OpenProject"), QKeySequence::Open), &QAction::triggered, this,
            [this] { openProject(); });
    connect(addItem(file, QStringLiteral("Menu_SaveProject"), QKeySequence::Save), &QAction::triggered, this,
            [this] { saveProject(); });
    connect(addItem(file, QStringLiteral("Menu_SaveProjectAs"), QKeySequence(QStringLiteral("Ctrl+Shift+S"))),
            &QAction::triggered, this, [this] { saveProjectAs(); });
    connect(addItem(file, QStringLiteral("Menu_ArchiveProject")), &QAction::triggered, this,
            [this] { archiveProject(); });
    file->addSeparator();
    posting(file, "Menu_Import", QKeySequence(QStringLiteral("Ctrl+I")));
    file->addSeparator();
    connect(addItem(file, QStringLiteral("Menu_Quit"), QKeySequence(QStringLiteral("Ctrl+Q"))), &QAction::triggered,
            this, [this] { quitApp(); });

    QMenu* edit = addMenu(root, QStringLiteral("Menu_Edit"));
    posting(edit, "Menu_Delete", QKeySequence::Delete);
    posting(edit, "Menu_SelectAll", QKeySequence::SelectAll);
    posting(edit, "Menu_DeselectAll", QKeySequence(QStringLiteral("Ctrl+Shift+A")));
    edit->addSeparator();
    posting(edit, "Menu_EditClip");
    posting(edit, "Menu_Crop");
    posting(edit, "Menu_Zoom");
    posting(edit, "Menu_Mosaic");
    posting(edit, "Menu_Split", QKeySequence(QStringLiteral("Ctrl+B")));
    posting(edit, "Menu_FreezeFrame");

    QMenu* play = addMenu(root, QStringLiteral("Menu_Play"));
    posting(play, "Menu_PlayPause", QKeySequence(Qt::Key_Space));
    posting(play, "Menu_Stop");
    posting(play, "Menu_FullScreen", QKeySequence(QStringLiteral("Ctrl+F")));
    posting(play, "Menu_QuitFullScreen", QKeySequence(QStringLiteral("Ctrl+Shift+F")));
    // In full screen the preview's own window is active and has no menu bar: the key must reach the
    // command from there too.
    menuItem(QStringLiteral("Menu_QuitFullScreen"))->setShortcutContext(Qt::ApplicationShortcut);
    posting(play, "Menu_PreviousFrame", QKeySequence(Qt::Key_Left));
    posting(play, "Menu_NextFrame", QKeySequence(Qt::Key_Right));
    play->addSeparator();
    posting(play, "Menu_PreviousEditPoint");
    posting(play, "Menu_NextEditPoint");
    posting(play, "Menu_PreviousSecond");
    posting(play, "Menu_NextSecond");
    posting(play, "Menu_BeginningOfSelection");
    posting(play, "Menu_EndOfSelection");
    posting(play, "Menu_BeginningOfProject");
    posting(play, "Menu_EndOfProject");

    QMenu* view = addMenu(root, QStringLiteral("Menu_View"));
    posting(view, "Menu_ScaleUp", QKeySequence::ZoomIn);
    posting(view, "Menu_ScaleDown", QKeySequence::ZoomOut);
    posting(view, "Menu_AdaptScale", QKeySequence(QStringLiteral("Ctrl+0")));

    QMenu* exportMenu = addMenu(root, QStringLiteral("Menu_Export"));
    posting(exportMenu, "Menu_ExportFile", QKeySequence(QStringLiteral("Ctrl+E")));

    QMenu* help = addMenu(root, QStringLiteral("Menu_Help"));
    const std::pair<const char*, int> links[] = {{"Menu_Tutorials", 100}, {"Menu_HomePage", 200}, {"Menu_QA", 300}};
    // The tag is copied into a capture of its own, as a structured binding cannot be captured
    // directly before C++20. The language items below share showHelp, so their tags must differ
    // from these.
    for (const auto& [key, tag] : links) {
        connect(addItem(help, QLatin1String(key)), &QAction::triggered, this, [this, tag = tag] { showHelp(tag); });
    }
    help->addSeparator();
    QMenu* language = addMenu(help, QStringLiteral("Menu_Language"));
    connect(addItem(language, QStringLiteral("Menu_English")), &QAction::triggered, this, [this] { showHelp(1001); });
    connect(addItem(language, QStringLiteral("Menu_Chinese")), &QAction::triggered, this, [this] { showHelp(1002); });
    // Has to come after the last item is added: whatever is added later shows its raw key until
    // the next retitling.
    retitleMainMenu();
}

// Gives an empty string for a null action and for one without the property, such as a separator;
// callers use that to tell keyless items apart.
QString AppDelegate::identifier(const QAction* action) {
    return action ? action->property(kIdentifier).toString() : QString();
}

// Searches depth first and returns the first match, testing a submenu's own action before its
// contents. "Menu_English" is reached through Menu_Help and then Menu_Language.
QAction* AppDelegate::menuItem(const QString& id) const {
    // Held in a std::function so that the lambda can call itself by name for submenus.
    std::function<QAction*(const QMenu*)> find = [&](const QMenu* menu) -> QAction* {
        for (QAction* a : menu->actions()) {
            if (identifier(a) == id) {
                return a;
            }
            if (a->menu()) {
                if (QAction* found = find(a->menu())) {
                    return found;
                }
            }
        }
        return nullptr;
    };
    return find(mainMenu_.get());
}

// Works from the identifiers and never from the current titles, so it can be repeated after each
// language change. The levels are the top menus, their items, and the items of a submenu such as
// Menu_Language; a deeper level would need another loop or would keep its keys as titles.
void AppDelegate::retitleMainMenu() {
    mainMenu_->setTitle(localizedString(QStringLiteral("Menu_Appname")));
    for (QAction* top : mainMenu_->actions()) {
        if (top->isSeparator()) {
            continue;
        }
        const QString title = localizedString(identifier(top));
        top->setText(title);
        QMenu* menu = top->menu();
        if (!menu) {
            continue;
        }
        menu->setTitle(title);
        for (QAction* item : menu->actions()) {
            const QString id = identifier(item);
            if (id.isEmpty()) {
                continue; // items without a key keep their titles
            }
            item->setText(localizedString(id));
            if (QMenu* sub = item->menu(); sub && !sub->actions().isEmpty()) {
                for (QAction* leaf : sub->actions()) {
                    if (!identifier(leaf).isEmpty()) {
                        leaf->setText(localizedString(identifier(leaf)));
                    }
                }
            }
        }
    }
}

// QMenuBar does not take ownership of menus added this way: the root keeps them, and several bars
// can show the same QMenu objects. A later retitling therefore reaches the installed menus without
// installing them again.
void AppDelegate::installMenus(QMenuBar* bar) const {
    for (QAction* top : mainMenu_->actions()) {
        if (top->menu()) {
            bar->addMenu(top->menu());
        }
    }
}
