#pragma once
// What the in-process editor suites share: the editor started on a project file, and widgets found
// as a user sees them.
#include "data/ZVLanguageManager.h"
#include "platform/Dispatch.h"
#include "preview/ZVEnginePreviewView.h"
#include "preview/ZVVideoMainView.h"
#include "shell/AppDelegate.h"
#include "shell/HomeViewController.h"
#include "timeline/ZVTrackContent.h"
#include "timelineviews/ZVBottomMainView.h"
#include "timelineviews/ZVTrackMainView.h"

#include <QImage>
#include <QWidget>

#include <cstdlib>
#include <functional>
#include <memory>

namespace e2e {

// Starts the editor in English on `project` and runs it until the project is open, its clips are
// placed and `loaded` agrees; the project's home, or null when that did not come within `timeoutMs`.
// `eachTurn`, when given, runs on every turn of the wait, from the open on.
inline HomeViewController* openProject(std::unique_ptr<AppDelegate>& app, const QString& project,
                                       const std::function<bool(ZVTrackContent*)>& loaded, int timeoutMs,
                                       const std::function<void(AppDelegate&)>& eachTurn = {}) {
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
            if (eachTurn) {
                eachTurn(*app);
            }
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

// The timeline's preview picture on screen.
inline ZVEnginePreviewView* timelinePreview(HomeViewController* home) {
    for (ZVEnginePreviewView* view : home->videoMainView()->findChildren<ZVEnginePreviewView*>()) {
        if (view->isVisible()) {
            return view;
        }
    }
    return nullptr;
}

// Two preview pictures as a user compares them: the same at a glance, at 64 × 36, within a few levels.
inline bool samePicture(const QImage& a, const QImage& b) {
    if (a.isNull() || b.isNull() || a.size() != b.size()) {
        return false;
    }
    const QImage x =
        a.convertToFormat(QImage::Format_RGB32).scaled(64, 36, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage y =
        b.convertToFormat(QImage::Format_RGB32).scaled(64, 36, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    for (int j = 0; j < 36; ++j) {
        for (int i = 0; i < 64; ++i) {
            const QRgb p = x.pixel(i, j);
            const QRgb q = y.pixel(i, j);
            if (std::abs(qRed(p) - qRed(q)) > 8 || std::abs(qGreen(p) - qGreen(q)) > 8 ||
                std::abs(qBlue(p) - qBlue(q)) > 8) {
                return false;
            }
        }
    }
    return true;
}

} // namespace e2e
