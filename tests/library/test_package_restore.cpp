// Projects that use materials the material server ships as zip packages, opened on a computer whose
// material cache no longer holds them: each package is fetched again from the server in use and
// unpacked where its kind goes, and the clip comes back with its file and its kind.
#include "data/MaterialItemModel.h"
#include "data/VEMediaHelper.h"
#include "data/ZVFileManager.h"
#include "data/ZVLanguageManager.h"
#include "data/ZVProjectManager.h"
#include "data/ZVTrackCategoryModel.h"
#include "data/ZVTrackMaterialModel.h"
#include "fixtures/media_fixtures.h"
#include "library/MaterialServerLauncher.h"
#include "library/SourceMaterialItem.h"
#include "platform/Json.h"
#include "platform/UserDefaults.h"
#include "served_packages.h"
#include "support/test_paths.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// sendEvent hands the press to the widget directly, so its handler has run by the time this
// returns. No release follows.
void press(QWidget* w, QPoint at) {
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton, Qt::LeftButton,
                  {});
    QApplication::sendEvent(w, &e);
}

// Makes a freshly probed model into a clip that can be saved. The new VEMedia must be set before
// its path, because media() then returns that object. Nothing is trimmed: the left time is 0 and
// the right time equals the total. The same pointer comes back, so the call can stand in a return
// statement.
ZVTrackMaterialModelPtr placed(ZVTrackMaterialModelPtr c, quint64 kind, double length) {
    c->setMaterialType(kind);
    c->setMedia(std::make_shared<VEMedia>());
    c->media()->setFilePath(c->filePath());
    c->setMediaTotalTime(length);
    c->setMediaLeftTime(0);
    c->setMediaRightTime(length);
    return c;
}

// How a project uses an item of a catalogue, and where the opened project names its file again.
struct Use {
    const char* folder;
    int libraryType;
    // Used twice: as the type of the track the project is saved with, and to find that track again
    // after opening.
    quint64 row;
    // `file` is the downloaded package and `video` the local colour clip. The sticker, text and
    // effect builders ignore `video`, since there the package is the clip itself.
    std::function<ZVTrackMaterialModelPtr(const QString& file, const QString& video)> clip;
    // Reads the path from where the kind keeps it: the clip, its transition model, or its media's
    // animation config. A missing transition or media gives an empty string, which fails the
    // comparison instead of crashing.
    std::function<QString(const ZVTrackMaterialModel& opened)> fileOf;
    quint64 kind; // of the opened clip
};

TEST(PackageRestore, EveryKindOfServedPackageComesBackWhenItsProjectOpens) {
    // The same bundle supplies the lists and the packages picked in the loop below, so the test
    // and its catalogue agree.
    qputenv("ZV_MATERIALS_BUNDLE", ZV_TEST_MATERIALS_BUNDLE);
    ZVLanguageManager::sharedManager().setCurrentLanguageString(QStringLiteral("en"));
    std::unique_ptr<QProcess> server;
    const QString origin = MaterialServerLauncher::startServer(ZV_TEST_SERVER_BINARY, ZV_TEST_SERVER_ROOT, server);
    ASSERT_FALSE(origin.isEmpty());
    // The server listens on an address known only now, so it is stored for the code under test to
    // find, and removed again at the end.
    zv::UserDefaults::standardUserDefaults().setString(origin, QStringLiteral("MaterialServerAddress"));
    const zvtest::TempDir work;
    const QString video = QString::fromStdString(work.file("clip.mp4"));
    zvtest::VideoSpec spec;
    // Matches the length of 2 that the transition and animation clips pass to placed().
    spec.seconds = 2;
    ASSERT_TRUE(zvtest::makeColorVideo(video.toStdString(), spec));

    const auto ownFile = [](const ZVTrackMaterialModel& c) { return c.filePath(); };
    const Use uses[] = {
        {"sticker", LibraryMaterialSticker, TrackTypeMain,
         [](const QString& file, const QString&) {
             return placed(VEMediaHelper::getNetworkMediaInfo(file), MaterialTypeSticker, 1);
         },
         ownFile, MaterialTypeSticker},
        {"text", LibraryMaterialText, TrackTypeText,
         [](const QString& file, const QString&) {
             return placed(VEMediaHelper::getNetworkMediaInfo(file), MaterialTypeText, 1);
         },
         ownFile, MaterialTypeText},
        {"effect", LibraryMaterialEffect, TrackTypeEffect,
         [](const QString& file, const QString&) {
             return placed(VEMediaHelper::getNetworkMediaInfo(file), MaterialTypeEffect, 1);
         },
         ownFile, MaterialTypeEffect},
        {"transition", LibraryMaterialTransition, TrackTypeMain,
         [](const QString& file, const QString& video) {
             // The package hangs on a video clip here. Only the video goes through placed(); the
             // transition gets its kind and a right time of 0.5, and the clip itself stays a
             // video, which is why the expected kind is MaterialTypeVideo.
             ZVTrackMaterialModelPtr c = placed(VEMediaHelper::getLocalMediaInfo(video), MaterialTypeVideo, 2);
             ZVTrackMaterialModelPtr t = VEMediaHelper::getNetworkMediaInfo(file);
             t->setMaterialType(MaterialTypeTransition);
             t->setMediaRightTime(0.5);
             c->setTransitionModel(t);
             return c;
         },
         [](const ZVTrackMaterialModel& c) { return c.transitionModel() ? c.transitionModel()->filePath() : QString(); },
         MaterialTypeVideo},
        {"mediaAnimate", LibraryMaterialClipAnimation, TrackTypeMain,
         [](const QString& file, const QString& video) {
             ZVTrackMaterialModelPtr c = placed(VEMediaHelper::getLocalMediaInfo(video), MaterialTypeVideo, 2);
             // The animation has no model of its own: the clip's media carries its file and
             // duration, so the clip keeps the video kind.
             c->media()->setMaConfig(file);
             c->media()->setMaDurationTime(0.5);
             return c;
         },
         [](const ZVTrackMaterialModel& c) { return c.media() ? c.media()->maConfig() : QString(); },
         MaterialTypeVideo},
    };
    ZVFileManager& files = ZVFileManager::sharedManager();
    SourceMaterialItem tile;
    // One tile and one spy serve every package, so the recorded signals have to be cleared before
    // each press.
    QSignalSpy finished(&tile, &SourceMaterialItem::downloadFinished);
    int projects = 0;
    for (const Use& use : uses) {
        SCOPED_TRACE(use.folder);
        const QDir catalogue(QStringLiteral(ZV_TEST_MATERIALS_BUNDLE) + QLatin1Char('/') + QLatin1String(use.folder));
        const QString cache = files.netMaterialPath() + QLatin1Char('/') + QLatin1String(use.folder);
        QDir().mkpath(cache);
        // The library keeps every list it showed in the material cache, where an opening project
        // looks its packages up.
        for (const QString& list : catalogue.entryList({QStringLiteral("SaveList_*.json")}, QDir::Files, QDir::Name)) {
            // QFile::copy refuses to overwrite, so a list left by an earlier run would make the
            // next assertion fail.
            QFile::remove(cache + QLatin1Char('/') + list);
            ASSERT_TRUE(QFile::copy(catalogue.filePath(list), cache + QLatin1Char('/') + list));
        }
        const std::vector<MaterialItemModelPtr> packaged =
            zvtest::servedPackages(QStringLiteral(ZV_TEST_MATERIALS_BUNDLE), use.folder, use.libraryType);
        // Without this an empty catalogue would skip the inner loop and the test would pass having
        // checked nothing.
        ASSERT_FALSE(packaged.empty()) << "the catalogue offers no package";
        for (const MaterialItemModelPtr& remote : packaged) {
            SCOPED_TRACE(remote->itemKey().toStdString());
            // Downloaded as a user does, from its tile, and used in a project.
            tile.setItemModel(remote);
            finished.clear();
            press(&tile, QPoint(20, 20));
            // wait() reacts only to a signal emitted after it starts, so the test relies on the
            // download finishing from the event loop and not inside press().
            ASSERT_TRUE(finished.wait(20000));
            ASSERT_TRUE(finished.at(0).at(0).toBool()) << "the package did not download";
            // Read only after the download has succeeded, when the path has to name a real file.
            const QString file = remote->materialItemPath;
            ASSERT_TRUE(QFileInfo(file).isFile()) << file.toStdString();
            // The bytes are taken now because the item's folder is deleted below; the restored
            // file is compared with them.
            const QByteArray content = [&file] {
                QFile f(file);
                return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
            }();
            ZVMaterialArrayDic dic;
            // The key is the track's index as text. "0" belongs to the single category saved
            // below, and the search after opening builds its keys the same way with
            // QString::number(i).
            dic.insert(QStringLiteral("0"), {use.clip(file, video)});
            // The counter gives each package its own project: uses0.zvp, uses1.zvp and so on,
            // across all kinds.
            const QString project = QString::fromStdString(work.file("uses" + std::to_string(projects++) + ".zvp"));
            ZVProjectManager writer;
            ASSERT_TRUE(writer.saveDocToFile(project, {ZVTrackCategoryModel(use.row)}, dic));

            // The package leaves the cache; the project opens and fetches it again.
            const QString item = cache + QLatin1Char('/') + remote->itemKey();
            ASSERT_TRUE(QDir(item).removeRecursively());
            // A second manager, so that the clip can come only from the saved file and not from
            // the writer's memory.
            ZVProjectManager reader;
            ASSERT_TRUE(reader.openFile(project, AspectRationTypeFromFile));
            // The package is checked straight after this call, with no event loop run in between,
            // so the restore has to be complete when it returns.
            reader.initProjectData({});
            QFile back(file);
            ASSERT_TRUE(back.open(QIODevice::ReadOnly)) << "the package was not restored at open";
            EXPECT_EQ(back.readAll(), content);
            ZVTrackMaterialModelPtr opened;
            // The track is found by type and not by index, so the check holds even if the opened
            // project has further tracks or another order. Should several clips match, the last
            // one is kept.
            for (size_t i = 0; i < reader.categoryArray().size(); ++i) {
                if (reader.categoryArray()[i].trackType() == use.row) {
                    for (const auto& c : reader.materialArrayDic().value(QString::number(i))) {
                        opened = c;
                    }
                }
            }
            ASSERT_TRUE(opened) << "the opened project lost the clip";
            EXPECT_FALSE(opened->isOffline());
            EXPECT_EQ(use.fileOf(*opened), file);
            EXPECT_EQ(opened->materialType(), use.kind);
        }
    }
    zv::UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("MaterialServerAddress"));
    server->kill();
    // Waits for the killed process to end, so that the QProcess is not destroyed while it still
    // runs.
    server->waitForFinished();
}

} // namespace
