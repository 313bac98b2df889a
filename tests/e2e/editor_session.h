#pragma once
// What the in-process editor suites share: the editor started on a project file, and widgets found
// as a user sees them.
#include "data/ZVLanguageManager.h"
#include "platform/Dispatch.h"
#include "shell/AppDelegate.h"
#include "shell/HomeViewController.h"
#include "timeline/ZVTrackContent.h"
#include "timelineviews/ZVBottomMainView.h"
#include "timelineviews/ZVTrackMainView.h"

#include <QWidget>

#include <functional>
#include <memory>

namespace e2e {

// Starts the editor in English on `project` and runs it until the project is open, its clips are
// placed and `loaded` agrees; the project's home, or null when that did not come within `timeoutMs`.
inline HomeViewController* openProject(std::unique_ptr<AppDelegate>& app, const QString& project,
                                       const std::function<bool(ZVTrackContent*)>& loaded, int timeoutMs) {
    AppDelegate::registerServices();
    ZVLanguageManager::sharedManager().setCurrentLanguageType(ZVLanguageTypeEnglish);
    app = std::make_unique<AppDelegate>();
    app->applicationWillFinishLaunching();
    app->applicationDidFinishLaunching();
    if (!app->openFiles({project})) {
        return nullptr;
    }
    HomeViewController* home = nullptr;
    const bool open = zv::Dispatch::runMainLoopUntil(
        [&] {
            home = app->homeVC();
            if (!home || !home->isOpenedFile()) {
                return false;
            }
            ZVTrackContent* content = home->bottomMainView()->trackMainView()->contentView();
            return !content->isLoading() && loaded(content);
        },
        timeoutMs);
    return open ? home : nullptr;
}

// The visible widget with this object name (or of this class, when none has the name).
template <typename T = QWidget> T* shown(QWidget* root, const QString& name) {
    for (T* w : root->findChildren<T*>()) {
        if (w->isVisible() &&
            (w->objectName() == name || (w->objectName().isEmpty() && w->inherits(qPrintable(name))))) {
            return w;
        }
    }
    return nullptr;
}

} // namespace e2e
