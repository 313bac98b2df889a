/*
 * Builds a live editor on screen and gives the suites ways to drive it and read back the result.
 * The constructor sets shared manager state, creates the panels, shows the window and starts
 * recording notifications. A test then turns a media file into a model, places it on the timeline
 * as a cell and opens the editor on that cell. Results come from two sides: the recorded
 * notifications, and the engine's own description and call trace. Since the managers are
 * process-wide, two of these windows alive at once would disturb each other.
 */
#pragma once
// Shared by the clip editing suites: a shown window holding the timeline panel, the preview's
// picture area and the clip editor in the library's place, wired as the main window wires them.
#include "data/VEMediaHelper.h"
#include "data/VEVirualVideo.h"
#include "data/ZVEditViewManager.h"
#include "data/ZVProjectManager.h"
#include "editing/ZVEditMainView.h"
#include "editing/ZVEditingPanels.h"
#include "engine/include/rdve.h"
#include "engine/include/rdve_diag.h"
#include "fixtures/media_fixtures.h"
#include "kit/RDTextField.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "preview/EngineViewFactory.h"
#include "preview/ZVVideoContentView.h"
#include "support/engine_describe.h"
#include "support/test_paths.h"
#include "timeline/ZVTrackContent.h"
#include "timeline/ZVTrackMaterialView.h"
#include "timeline/ZVTrackUndoManager.h"
#include "timelineviews/ZVTrackMainView.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace edtest {

namespace N = zv::Notification;
namespace K = zv::NotificationKey;

// A copy of one notification, so a test can still read its values after delivery has ended.
struct Posted {
    QString name;
    QVariantMap info;
};

struct EditorWindow {
    QWidget window;
    QWidget* library = nullptr;
    QWidget* libraryContent = nullptr;
    ZVEditMainView* editor = nullptr;
    ZVTrackMainView* timeline = nullptr;
    ZVVideoContentView* picture = nullptr;
    // In order of arrival. Opening the editor empties it, so after that it holds what the test
    // itself caused.
    std::vector<Posted> posted;

    // Registration comes first because the editor below is made through the panel registry. The
    // frame size, 320 by 240, agrees with the 4:3 ratio set just before it.
    EditorWindow() {
        zv::preview::registerEngineViewFactory();
        zv::editing::registerPanels();
        ZVEditViewManager::sharedManager().setEditViewShowType(EditViewShowTypeNone);
        ZVTrackUndoManager::sharedManager().removeAllRecords();
        ZVProjectManager::sharedManager().setAspectRationValue(4.0 / 3);
        auto& vv = VEMediaManager::shareVirualVideo();
        vv.setVideoFrameSize(QSizeF(320, 240));
        if (vv.hVirualVideo()) {
            rdVESetFrameSize(vv.hVirualVideo(), 320, 240);
        }
        window.resize(1100, 760);
        library = new QWidget(&window);
        library->setGeometry(0, 0, 380, 460);
        libraryContent = new QWidget(library);
        libraryContent->setGeometry(library->rect());
        picture = new ZVVideoContentView(&window);
        picture->setGeometry(400, 0, 480, 360);
        picture->createTrackVirualVideo();
        timeline = new ZVTrackMainView(&window);
        timeline->setGeometry(0, 470, 1100, 290);
        picture->setMaterialViewDic(timeline->contentView()->materialViewDic());
        editor = static_cast<ZVEditMainView*>(ZVEditPanelRegistry::factory(ZVEditPanelSlot::Editor)(library));
        editor->setParent(library);
        editor->setGeometry(library->rect());
        // Stays hidden until a clip is opened, leaving the library in view as in a fresh session.
        editor->hide();
        window.show();
        // Exposure and activation are both awaited because the tests render frames and type into
        // fields, which needs a visible window with keyboard focus.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        zv::NotificationCenter::defaultCenter().addObserver(this, QString(), [this](const zv::NotificationEvent& e) {
            posted.push_back({e.name, e.userInfo});
        });
    }
    // Recording stops first, so nothing posted during teardown reaches the list. The editor and
    // timeline are deleted by hand while the scenes still exist; the other widgets go with the
    // window, their parent.
    ~EditorWindow() {
        zv::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
        ZVEditViewManager::sharedManager().setEditViewShowType(EditViewShowTypeNone);
        delete editor;
        delete timeline;
        VEMediaManager::shareVirualVideo().removeAllScene();
    }

    // `at` is the clip's place on the timeline in seconds. A failed insertion is reported but does
    // not stop the test, so callers check the returned cell.
    ZVTrackMaterialView* add(const ZVTrackMaterialModelPtr& m, double at = 0) {
        ZVTrackMaterialView* cell = timeline->contentView()->addMaterialViewWithSeekTime(m, at);
        EXPECT_NE(cell, nullptr);
        timeline->contentView()->setCurrentDragView(cell);
        return cell;
    }
    // Opens the editor for a cell as the shell does on "videoConfigView".
    void open(ZVTrackMaterialView* cell) {
        editor->show();
        editor->raise();
        editor->configure(EditViewShowTypeEdit, {{K::materialView, QVariant::fromValue(cell)}});
        ZVEditViewManager::sharedManager().setEditViewShowType(EditViewShowTypeEdit);
        // Cleared last, so notifications sent while opening are not mistaken for the result of a
        // later action.
        posted.clear();
    }
    QStringList names() const {
        QStringList out;
        for (const auto& p : posted) {
            out << p.name;
        }
        return out;
    }
    int count(const QString& name) const { return int(names().count(name)); }

    // Types into a field and ends the edit with a click outside it, as a user commits it.
    void commit(RDTextField* field, const QString& text) {
        // The assertions here leave only this helper; the calling test carries on after a failure.
        QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
        ASSERT_TRUE(field->isEditing());
        field->fieldEditor()->selectAll();
        // Deleting the selection first matters when `text` is empty: no key would be typed then,
        // and the old value would stay.
        QTest::keyClick(field->fieldEditor(), Qt::Key_Backspace);
        QTest::keyClicks(field->fieldEditor(), text);
        // This point is bare window: right of the picture, which ends at x 880, and above the
        // timeline, which starts at y 470.
        QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(1090, 400));
        ASSERT_FALSE(field->isEditing());
    }
    static void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

    // The engine's description of the clip's scene (the first scene holding `media`).
    static zv::json::Json mediaOf(RDVE_MEDIA media) {
        // Handles are compared in their text form, since that is how the description lists them. A
        // handle that is not found gives an empty Json.
        const zv::json::Json d = zvtest::describeVirtualVideo(VEMediaManager::shareVirualVideo().hVirualVideo());
        const std::string h = zvtest::handleText(media);
        for (const auto& s : d["scenes"]) {
            for (const auto& m : s["media"]) {
                if (m.value("handle", std::string()) == h) {
                    return m;
                }
            }
        }
        return {};
    }
    static zv::json::Json sceneOf(RDVE_SCENE scene) {
        const zv::json::Json d = zvtest::describeVirtualVideo(VEMediaManager::shareVirualVideo().hVirualVideo());
        for (const auto& s : d["scenes"]) {
            if (s.value("handle", std::string()) == zvtest::handleText(scene)) {
                return s;
            }
        }
        return {};
    }
};

// The engine calls traced since the last take (rdVEDiagSetTrace), one line each.
inline QStringList takeTrace() {
    // The caller owns the returned text, hence the free. Taking the trace also empties it, so a
    // call made just before an action isolates that action.
    char* text = rdVEDiagTakeTrace();
    const QStringList lines = QString::fromUtf8(text ? text : "").split('\n', Qt::SkipEmptyParts);
    free(text);
    return lines;
}

// `left` and `right` are the cut in seconds within the source: 0 and 6 give a six-second clip.
// Returns null when the file cannot be read as media.
inline ZVTrackMaterialModelPtr probed(const std::string& path, quint64 kind, double left, double right) {
    ZVTrackMaterialModelPtr m = VEMediaHelper::getLocalMediaInfo(QString::fromStdString(path));
    if (!m) {
        return nullptr;
    }
    m->setMaterialType(kind);
    m->setMediaLeftTime(left);
    m->setMediaRightTime(right);
    return m;
}

} // namespace edtest
