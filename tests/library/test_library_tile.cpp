// The library tile: presence (bundle, downloaded items), downloads from the material server
// and their failures, hover buttons, add notifications, the drag and its payload, thumbnails of
// reused tiles.
#include "data/ZVFileManager.h"
#include "data/ZVLanguageManager.h"
#include "data/ZVTrackMaterialModel.h"
#include "fixtures/media_fixtures.h"
#include "kit/YZButton.h"
#include "kit/ZVHintView.h"
#include "kit/ZVLabel.h"
#include "library/LocalThumbnailCache.h"
#include "library/MaterialServerLauncher.h"
#include "library/SourceMaterialItem.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "platform/UserDefaults.h"
#include "served_packages.h"
#include "support/hang_bound.h"
#include "support/test_paths.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QMimeData>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>
#include <zip.h>

#include <memory>

namespace {

// A tile whose drags are recorded instead of run by the platform.
class RecordingTile : public SourceMaterialItem {
public:
    int drags = 0;
    QByteArray payload;
    QByteArray ownPayload; // under the library's own drag type
    QPoint hotSpot;

protected:
    void beginDraggingSession(QMimeData* data, const QPixmap&, const QPoint& spot) override {
        ++drags;
        payload = data->data(QStringLiteral("text/plain"));
        ownPayload = data->data(QString::fromLatin1(ZVTrackMaterialModel::kDragMimeType));
        hotSpot = spot;
        delete data;
    }
};

struct Delegate : SourceMaterialItemDelegate {
    int clicks = 0;
    int rightClicks = 0;
    std::vector<ZVTrackMaterialModelPtr> updated;
    void sourceMaterialItemCilcked(SourceMaterialItem*) override { ++clicks; }
    void sourceMaterialItemRightClicked(SourceMaterialItem*, QMouseEvent*) override { ++rightClicks; }
    void sourceMaterialItem(SourceMaterialItem*, const ZVTrackMaterialModelPtr& m) override { updated.push_back(m); }
};

MaterialItemModelPtr item(int type, const QString& name, const QString& package = {}) {
    auto m = std::make_shared<MaterialItemModel>();
    m->materialType = type;
    m->categoryName = [type] {
        switch (type) {
        case LibraryMaterialSticker: return QStringLiteral("sticker");
        case LibraryMaterialText: return QStringLiteral("text");
        case LibraryMaterialTextHead: return QStringLiteral("text");
        case LibraryMaterialEffect: return QStringLiteral("effect");
        case LibraryMaterialMusic: return QStringLiteral("cloud_music");
        case LibraryMaterialOpening: return QStringLiteral("opening");
        default: return QStringLiteral("local");
        }
    }();
    m->name = name;
    m->update_time = QStringLiteral("1");
    m->file_package = package;
    m->alias_list = std::make_shared<MaterialAliasModel>();
    m->alias_list->en_US = name + " (en)";
    m->alias_list->zh_CN = name + " (zh)";
    return m;
}

// A local sound file's tile record.
MaterialItemModelPtr localSound() {
    auto sound = item(LibraryMaterialLocal, "song.wav");
    sound->materialItemPath = QStringLiteral("/media/song.wav");
    return sound;
}

// The tile, showing the item, placed in a window of its own with empty space around it.
template <class Tile> Tile* shownInWindow(Tile* tile, QWidget* host, const MaterialItemModelPtr& shown) {
    host->resize(300, 200);
    tile->setParent(host);
    tile->setGeometry(100, 50, SourceMaterialItem::kWidth, SourceMaterialItem::kHeight);
    tile->setItemModel(shown);
    host->show();
    return tile;
}

void enter(QWidget* w) {
    QEnterEvent e(QPointF(10, 10), QPointF(10, 10), w->mapToGlobal(QPointF(10, 10)));
    QApplication::sendEvent(w, &e);
}

void leave(QWidget* w) {
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(w, &e);
}

void press(QWidget* w, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(at), w->mapToGlobal(QPointF(at)), button, button, {});
    QApplication::sendEvent(w, &e);
}

void dragTo(QWidget* w, QPoint at) {
    QMouseEvent e(QEvent::MouseMove, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(w, &e);
}

bool makePackage(const QString& path, const QString& top, const QString& file, const QByteArray& bytes) {
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z) {
        return false;
    }
    zip_dir_add(z, top.toUtf8().constData(), 0);
    auto* keep = new QByteArray(bytes);
    zip_source_t* s = zip_source_buffer(z, keep->constData(), zip_uint64_t(keep->size()), 0);
    zip_file_add(z, (top + "/" + file).toUtf8().constData(), s, 0);
    const bool ok = zip_close(z) == 0;
    delete keep;
    return ok;
}

class LibraryTile : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        qputenv("ZV_MATERIALS_BUNDLE", ZV_TEST_MATERIALS_BUNDLE);
        ZVLanguageManager::sharedManager().setCurrentLanguageString(QStringLiteral("en"));
        serverRoot = std::make_unique<zvtest::TempDir>();
        const QString files = QString::fromStdString(serverRoot->path()) + "/files";
        QDir().mkpath(files);
        const std::string video = serverRoot->file("files/clip.mp4");
        zvtest::VideoSpec spec;
        spec.color = "0x20c040";
        spec.seconds = 1;
        ASSERT_TRUE(zvtest::makeColorVideo(video, spec));
        QFile clip(QString::fromStdString(video));
        ASSERT_TRUE(clip.open(QIODevice::ReadOnly));
        ASSERT_TRUE(makePackage(files + "/remote_star.zip", "remote_star", "remote_star.mp4", clip.readAll()));
        ASSERT_TRUE(makePackage(files + "/empty_pack.zip", "empty_pack", "readme.txt", "no media"));
        ASSERT_TRUE(zvtest::makeTone(serverRoot->file("files/zipper.mp3"), 440, 0.5));
        QImage thumb(40, 30, QImage::Format_RGB32);
        thumb.fill(Qt::red);
        ASSERT_TRUE(thumb.save(files + "/red.png"));
        address = MaterialServerLauncher::startServer(ZV_TEST_SERVER_BINARY, QString::fromStdString(serverRoot->path()),
                                                      server);
        ASSERT_FALSE(address.isEmpty());
    }
    static void TearDownTestSuite() {
        server.reset();
        serverRoot.reset();
        qunsetenv("ZV_MATERIALS_BUNDLE");
    }
    void SetUp() override { QDir(ZVFileManager::sharedManager().netMaterialPath()).removeRecursively(); }

    static QString url(const QString& file) { return address + "/files/" + file; }

    static inline std::unique_ptr<zvtest::TempDir> serverRoot;
    static inline std::unique_ptr<QProcess> server;
    static inline QString address;
};

} // namespace

TEST_F(LibraryTile, PresenceComesFromTheBundleOrTheCache) {
    SourceMaterialItem tile;
    auto star = item(LibraryMaterialSticker, "star_spin");
    tile.setItemModel(star);
    EXPECT_TRUE(tile.isDowned());
    EXPECT_TRUE(star->materialItemPath.endsWith("/sticker/star_spin/star_spin.webm"))
        << star->materialItemPath.toStdString();
    EXPECT_TRUE(tile.downImageView()->isHidden());
    EXPECT_FALSE(tile.materialImage().isNull()) << "the bundle's thumbnail";

    auto remote = item(LibraryMaterialSticker, "remote_star");
    tile.setItemModel(remote);
    EXPECT_FALSE(tile.isDowned());
    EXPECT_FALSE(tile.downImageView()->isHidden());
    EXPECT_TRUE(remote->materialItemPath.isEmpty());

    // A file downloaded in an earlier run makes the item present.
    const QString folder = ZVFileManager::sharedManager().netMaterialPath() + "/sticker/remote_star";
    QDir().mkpath(folder);
    QFile file(folder + "/remote_star.mp4");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    tile.setItemModel(remote);
    EXPECT_TRUE(tile.isDowned());
    EXPECT_EQ(remote->materialItemPath, folder + "/remote_star.mp4");
    enter(&tile);
    EXPECT_TRUE(tile.isDowned()) << "hovering keeps a downloaded item present";

    // A changed item drops its cached package and keeps the new stamp.
    auto changed = item(LibraryMaterialSticker, "remote_star");
    changed->update_time = QStringLiteral("2");
    tile.setItemModel(changed);
    EXPECT_FALSE(QFileInfo::exists(folder + "/remote_star.mp4"));
    EXPECT_FALSE(tile.isDowned());
    EXPECT_EQ(ZVFileManager::sharedManager().readMaterialItem("remote_star", "sticker"), QStringLiteral("2"));
}

TEST_F(LibraryTile, ClickDownloadsAndUnpacksAMissingItem) {
    Delegate delegate;
    SourceMaterialItem tile;
    tile.setDelegate(&delegate);
    auto remote = item(LibraryMaterialSticker, "remote_star", url("remote_star.zip"));
    tile.setItemModel(remote);
    ASSERT_FALSE(tile.isDowned());
    enter(&tile);
    EXPECT_FALSE(tile.notDownView()->isHidden()) << "a missing item shows the overlay";
    EXPECT_TRUE(tile.leftAddButton()->isHidden() && tile.centerAddButton()->isHidden());

    QSignalSpy finished(&tile, &SourceMaterialItem::downloadFinished);
    press(&tile, QPoint(20, 20));
    EXPECT_EQ(delegate.clicks, 0) << "a click on a missing item downloads it and does not select";
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    EXPECT_TRUE(tile.isDowned());
    const QString expected =
        ZVFileManager::sharedManager().netMaterialPath() + "/sticker/remote_star/remote_star.mp4";
    EXPECT_EQ(remote->materialItemPath.toStdString(), expected.toStdString());
    EXPECT_TRUE(QFileInfo(expected).size() > 0);
    EXPECT_FALSE(tile.pipAddButton()->isHidden()) << "a sticker offers picture-in-picture";

    leave(&tile);
    enter(&tile);
    EXPECT_TRUE(tile.isDowned()) << "downloaded items stay present: no second download";
    press(&tile, QPoint(20, 20));
    EXPECT_EQ(delegate.clicks, 1);
}

TEST_F(LibraryTile, DownloadsThatFailOrCarryNoUsableFileLeaveTheItemMissing) {
    SourceMaterialItem tile;
    QSignalSpy finished(&tile, &SourceMaterialItem::downloadFinished);

    auto missing = item(LibraryMaterialSticker, "gone", url("gone.zip"));
    tile.setItemModel(missing);
    tile.downPackage(missing);
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_FALSE(finished.takeFirst().at(0).toBool());
    EXPECT_FALSE(tile.isDowned());
    const QString goneFolder = ZVFileManager::sharedManager().netMaterialPath() + "/sticker/gone";
    EXPECT_TRUE(QDir(goneFolder).entryList({"gone*"}, QDir::Files).isEmpty()) << "no error page kept as a package";

    auto empty = item(LibraryMaterialSticker, "empty_pack", url("empty_pack.zip"));
    tile.setItemModel(empty);
    tile.downPackage(empty);
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_FALSE(finished.takeFirst().at(0).toBool());
    EXPECT_FALSE(tile.isDowned());

    // Names from the server that would leave the cache fetch nothing.
    for (const QString& name : {QStringLiteral(".."), QStringLiteral("a/b"), QStringLiteral(".")}) {
        auto hostile = item(LibraryMaterialSticker, name, url("remote_star.zip"));
        tile.setItemModel(hostile);
        tile.downPackage(hostile);
        EXPECT_FALSE(finished.wait(300)) << name.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(ZVFileManager::sharedManager().netMaterialPath() + "/remote_star.zip"));
}

TEST_F(LibraryTile, AFailedDownloadSaysWhyAndTheNextClickTriesAgain) {
    SourceMaterialItem tile;
    tile.resize(SourceMaterialItem::kWidth, SourceMaterialItem::kHeight);
    QSignalSpy failed(&tile, &SourceMaterialItem::downloadFailed);
    QSignalSpy finished(&tile, &SourceMaterialItem::downloadFinished);
    const QString served = QString::fromStdString(serverRoot->path()) + "/files/late_star.zip";
    QFile::remove(served);
    auto late = item(LibraryMaterialSticker, "late_star", url("late_star.zip"));
    tile.setItemModel(late);

    press(&tile, QPoint(20, 20));
    EXPECT_TRUE(tile.isDownloading());
    press(&tile, QPoint(20, 20)); // a second click while it downloads starts nothing
    ASSERT_TRUE(failed.wait(10000)) << "a failed download ends";
    QTest::qWait(100);
    EXPECT_EQ(failed.size(), 1);
    EXPECT_EQ(finished.size(), 1);
    EXPECT_FALSE(tile.isDownloading());
    EXPECT_FALSE(tile.isDowned());
    const QString said = localizedString("DownloadNotOnServer");
    EXPECT_EQ(failed.at(0).at(0).toString(), said);
    const QList<ZVHintView*> hints = tile.findChildren<ZVHintView*>();
    ASSERT_EQ(hints.size(), 1) << "the user is told";
    EXPECT_EQ(hints[0]->hintLabel()->stringValue(), said);
    EXPECT_FALSE(tile.downImageView()->isHidden()) << "the tile offers the download again";

    // Once the server has the package, the next click fetches it.
    QFile clip(QString::fromStdString(serverRoot->file("files/clip.mp4")));
    ASSERT_TRUE(clip.open(QIODevice::ReadOnly));
    ASSERT_TRUE(makePackage(served, "late_star", "late_star.mp4", clip.readAll()));
    press(&tile, QPoint(20, 20));
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_TRUE(finished.last().at(0).toBool());
    EXPECT_TRUE(tile.isDowned());
    EXPECT_TRUE(late->materialItemPath.endsWith("late_star/late_star.mp4")) << late->materialItemPath.toStdString();
}

// The material server ships some catalogue items as zip packages, one of each kind whose package
// is laid out its own way: a transition, an effect and a clip animation hold their files directly,
// a sticker and a text template hold one top folder named like the item. Their catalogues name each
// package as a path on the server. A tile of each downloads it from the server in use, unpacks it
// into the item's cache folder and finds a file that really is what its kind uses.
TEST_F(LibraryTile, EveryKindOfServedPackageDownloadsUnpacksAndHoldsWorkingContent) {
    std::unique_ptr<QProcess> shipped;
    const QString origin = MaterialServerLauncher::startServer(ZV_TEST_SERVER_BINARY, ZV_TEST_SERVER_ROOT, shipped);
    ASSERT_FALSE(origin.isEmpty());
    zv::UserDefaults::standardUserDefaults().setString(origin, QStringLiteral("MaterialServerAddress"));
    struct Kind {
        const char* folder;
        int type;
        std::function<void(const QString&)> check; // of the usable file found
    };
    const auto config = [](const char* member) {
        return [member](const QString& path) {
            EXPECT_TRUE(path.endsWith(QStringLiteral("/config.json"))) << path.toStdString();
            const auto parsed = zv::json::readFile(path);
            ASSERT_TRUE(parsed && parsed->is_object()) << path.toStdString();
            EXPECT_TRUE(parsed->contains(member)) << path.toStdString() << " has no " << member;
        };
    };
    const Kind kinds[] = {
        {"transition", LibraryMaterialTransition,
         [](const QString& path) {
             // A grey picture that opens from the middle: dark in the centre, light at the sides.
             const QImage grey(path);
             ASSERT_FALSE(grey.isNull()) << path.toStdString();
             const int y = grey.height() / 2;
             EXPECT_LT(qGray(grey.pixel(grey.width() / 2, y)), 40);
             EXPECT_GT(qGray(grey.pixel(2, y)), 215);
         }},
        {"effect", LibraryMaterialEffect, config("saturation")},
        {"mediaAnimate", LibraryMaterialClipAnimation, config("keyframes")},
        {"sticker", LibraryMaterialSticker,
         [](const QString& path) {
             const QImage picture(path);
             ASSERT_FALSE(picture.isNull()) << path.toStdString();
             EXPECT_TRUE(picture.hasAlphaChannel());
             EXPECT_EQ(qAlpha(picture.pixel(1, 1)), 0) << "a sticker's corners let the picture through";
             const QColor rim = picture.pixelColor(picture.width() / 2, picture.height() / 8);
             EXPECT_GT(rim.red(), 200);
             EXPECT_LT(rim.green(), 80);
             EXPECT_GT(rim.blue(), 160);
         }},
        {"text", LibraryMaterialText, config("text")},
    };
    SourceMaterialItem tile;
    QSignalSpy finished(&tile, &SourceMaterialItem::downloadFinished);
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.folder);
        const std::vector<MaterialItemModelPtr> packaged =
            zvtest::servedPackages(QStringLiteral(ZV_TEST_MATERIALS_BUNDLE), kind.folder, kind.type);
        ASSERT_FALSE(packaged.empty()) << "the catalogue offers no package";
        for (const MaterialItemModelPtr& remote : packaged) {
            SCOPED_TRACE(remote->itemKey().toStdString());
            EXPECT_TRUE(remote->file_package.startsWith(QStringLiteral("/files/"))) << "a path on the server";
            tile.setItemModel(remote);
            ASSERT_FALSE(tile.isDowned()) << "the bundle holds only the thumbnail of a package";
            EXPECT_FALSE(tile.materialImage().isNull()) << "the tile shows the bundle's thumbnail";
            finished.clear();
            press(&tile, QPoint(20, 20));
            ASSERT_TRUE(finished.wait(20000));
            ASSERT_TRUE(finished.at(0).at(0).toBool()) << "the package did not download and unpack";
            EXPECT_TRUE(tile.isDowned());
            const QString folder = ZVFileManager::sharedManager().netMaterialPath() + QLatin1Char('/') +
                                   QLatin1String(kind.folder) + QLatin1Char('/') + remote->itemKey();
            EXPECT_TRUE(remote->materialItemPath.startsWith(folder + QLatin1Char('/')))
                << remote->materialItemPath.toStdString();
            EXPECT_EQ(ZVFileManager::sharedManager().getMaterialItemFilePath(remote->itemKey(), kind.folder, kind.type),
                      remote->materialItemPath);
            kind.check(remote->materialItemPath);
        }
    }
    zv::UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("MaterialServerAddress"));
}

TEST_F(LibraryTile, AFileWhoseNameMerelyContainsZipIsKeptAsItIs) {
    SourceMaterialItem tile;
    QSignalSpy finished(&tile, &SourceMaterialItem::downloadFinished);
    auto song = item(LibraryMaterialMusic, "zipper", url("zipper.mp3"));
    tile.setItemModel(song);
    ASSERT_FALSE(tile.isDowned());
    tile.downPackage(song);
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    EXPECT_EQ(song->materialItemPath, ZVFileManager::sharedManager().netMaterialPath() + "/cloud_music/zipper/zipper.mp3");
    EXPECT_GT(QFileInfo(song->materialItemPath).size(), 1000);
    tile.setItemModel(song);
    EXPECT_TRUE(tile.isDowned()) << "the cached song counts as present when shown again";
}

TEST_F(LibraryTile, HoverButtonsFollowThePictureInPictureAbility) {
    // The centre button says where it adds (once "Add to the main track" on a text that went to the
    // text row); every language says it in its own words.
    struct Case {
        int type;
        const char* name;
        bool pip;
        const char* centreKey; // the centre button's explanation
    };
    const Case cases[] = {{LibraryMaterialSticker, "star_spin", true, "AddMainVideo"},
                          {LibraryMaterialOpening, "hello", true, "AddMainVideo"},
                          {LibraryMaterialText, "headline", false, "AddToTextTrack"},
                          {LibraryMaterialEffect, "dream", false, "AddToEffectTrack"},
                          {LibraryMaterialLocal, "clip.mov", true, "AddMainVideo"},
                          {LibraryMaterialLocal, "song.mp3", false, "AddToAudioTrack"}};
    const std::pair<ZVLanguageType, QStringList> words[] = {
        {ZVLanguageTypeEnglish, {"Add to the text track", "Add to the effect track"}},
        {ZVLanguageTypeChinese, {"添加到文字轨道", "添加到特效轨道"}}};
    for (const auto& [language, texts] : words) {
        ZVLanguageManager::sharedManager().switchLanguageAndNotify(language);
        SourceMaterialItem tile;
        tile.setItemModel(item(LibraryMaterialText, "headline"));
        EXPECT_EQ(tile.centerAddButton()->explainString(), texts[0]);
        auto effect = item(LibraryMaterialEffect, "dream");
        effect->category_id = QStringLiteral("2");
        tile.setItemModel(effect);
        EXPECT_EQ(tile.centerAddButton()->explainString(), texts[1]);
    }
    ZVLanguageManager::sharedManager().switchLanguageAndNotify(ZVLanguageTypeEnglish);
    SourceMaterialItem tile;
    for (const Case& c : cases) {
        auto m = item(c.type, c.name);
        if (c.type == LibraryMaterialEffect) {
            m->category_id = QStringLiteral("2");
        }
        if (c.type == LibraryMaterialLocal) {
            m->materialItemPath = QStringLiteral("/media/") + c.name;
        }
        tile.setItemModel(m);
        EXPECT_EQ(tile.judgeShowPIPIcon(), c.pip) << c.name;
        enter(&tile);
        ASSERT_TRUE(tile.isDowned()) << c.name;
        EXPECT_EQ(!tile.pipAddButton()->isHidden(), c.pip) << c.name;
        EXPECT_EQ(!tile.leftAddButton()->isHidden(), c.pip) << c.name;
        EXPECT_EQ(!tile.centerAddButton()->isHidden(), !c.pip) << c.name;
        EXPECT_EQ(tile.centerAddButton()->explainString(), localizedString(QLatin1String(c.centreKey))) << c.name;
        leave(&tile);
        EXPECT_TRUE(tile.pipAddButton()->isHidden() && tile.centerAddButton()->isHidden()) << c.name;
    }
}

// The pointer coming from empty space straight onto the middle of a sound's tile, where its add
// button appears: showing the button under the pointer makes the toolkit tell the tile again that the
// pointer entered, which must not start the hover over (it did, until the stack ran out).
TEST_F(LibraryTile, ThePointerOntoASoundTilesMiddleEntersItOnce) {
    struct CountingTile : SourceMaterialItem {
        int depth = 0, deepest = 0, entered = 0;
        void enterEvent(QEnterEvent* e) override {
            ++entered;
            deepest = std::max(deepest, ++depth);
            if (depth < 8) { // far enough to show the loop, short of the overflow
                SourceMaterialItem::enterEvent(e);
            }
            --depth;
        }
    };
    QWidget host;
    auto* tile = shownInWindow(new CountingTile, &host, localSound());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QWindow* window = host.windowHandle();
    const QPoint empty(10, 10);
    const QPoint middle = tile->mapTo(&host, tile->centerAddButton()->geometry().center());
    QCursor::setPos(window->mapToGlobal(empty));
    QTest::mouseMove(window, empty);
    QCursor::setPos(window->mapToGlobal(middle));
    QTest::mouseMove(window, middle);
    QApplication::processEvents();
    // The toolkit may report the entry once more while the button shows; that report must start nothing.
    EXPECT_LE(tile->deepest, 2) << "the entry kept coming back while the tile handled it";
    EXPECT_TRUE(tile->centerAddButton()->isVisible()) << "a sound's tile offers its add button under the pointer";
    EXPECT_TRUE(tile->maskView()->isVisible());

    // Out and in again: each a hover of its own.
    QCursor::setPos(window->mapToGlobal(empty));
    QTest::mouseMove(window, empty);
    EXPECT_FALSE(tile->centerAddButton()->isVisible());
    QCursor::setPos(window->mapToGlobal(middle));
    QTest::mouseMove(window, middle);
    EXPECT_LE(tile->deepest, 2);
    EXPECT_TRUE(tile->centerAddButton()->isVisible());
}

// An add button pressed and dragged away drags the tile: its explanation goes when the drag begins
// (it stayed on screen for the rest of the session, over every panel).
TEST_F(LibraryTile, AnAddButtonDraggedAwayTakesItsExplanationAlong) {
    QWidget host;
    auto* tile = shownInWindow(new RecordingTile, &host, item(LibraryMaterialSticker, "star_spin"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    enter(tile);
    YZButton* add = tile->leftAddButton();
    ASSERT_TRUE(add->isVisible());
    enter(add);
    ASSERT_TRUE(add->isExplanationShown());
    EXPECT_EQ(add->warningLabel()->stringValue(), QStringLiteral("Add to the main track"));

    const QPoint at = add->rect().center();
    QTest::mousePress(add, Qt::LeftButton, {}, at);
    // Off the button: the first move lets the button up, the next ones go on to the tile.
    dragTo(add, at + QPoint(30, 30));
    dragTo(add, at + QPoint(40, 40));
    ASSERT_EQ(tile->drags, 1) << "no drag from the add button";
    EXPECT_FALSE(add->isExplanationShown()) << "the explanation stays after the drag";
    for (const QWidget* shown : host.findChildren<QWidget*>(QStringLiteral("explanation"))) {
        EXPECT_FALSE(shown->isVisible()) << "an explanation stays on the window";
    }
    QTest::mouseRelease(add, Qt::LeftButton, {}, at + QPoint(40, 40));

    // A right-click on a sound's centre button opens the tile's menu and hides the button under the
    // pointer: its explanation goes too.
    tile->setItemModel(localSound());
    leave(tile);
    enter(tile);
    YZButton* centre = tile->centerAddButton();
    ASSERT_TRUE(centre->isVisible());
    enter(centre);
    ASSERT_TRUE(centre->isExplanationShown());
    QTest::mousePress(centre, Qt::RightButton, {}, centre->rect().center());
    EXPECT_FALSE(centre->isVisible());
    EXPECT_FALSE(centre->isExplanationShown()) << "the explanation stays after the right-click";
}

TEST_F(LibraryTile, AddButtonsPostTheItemWithItsTimelineKind) {
    std::vector<QVariantMap> posts;
    int owner = 0;
    zv::NotificationCenter::defaultCenter().addObserver(&owner, zv::Notification::sourceItemAdd,
                                                        [&](const zv::NotificationEvent& e) { posts.push_back(e.userInfo); });
    SourceMaterialItem tile;
    auto star = item(LibraryMaterialSticker, "star_spin");
    tile.setItemModel(star);
    enter(&tile);
    QTest::mouseClick(tile.leftAddButton(), Qt::LeftButton);
    QTest::mouseClick(tile.pipAddButton(), Qt::LeftButton);
    zv::NotificationCenter::defaultCenter().removeObserver(&owner);
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0]["trackMaterialType"].toULongLong(), MaterialTypeSticker);
    EXPECT_EQ(posts[0]["materialItemName"].toString(), "star_spin (en)");
    EXPECT_TRUE(posts[0].contains("alias_list"));
    EXPECT_EQ(posts[0]["materialItem"].value<MaterialItemModelPtr>(), star);
    EXPECT_EQ(posts[1]["trackMaterialType"].toULongLong(), MaterialTypePIPSticker);
    EXPECT_EQ(posts[1]["materialItemName"].toString(), "star_spin (zh)");
    EXPECT_FALSE(posts[1].contains("alias_list"));
}

TEST_F(LibraryTile, DragStartsAtTenPointsAndCarriesTheClipRecord) {
    RecordingTile tile;
    auto star = item(LibraryMaterialSticker, "star_spin");
    tile.setItemModel(star);
    press(&tile, QPoint(20, 20));
    dragTo(&tile, QPoint(29, 29));
    EXPECT_EQ(tile.drags, 0) << "9 points in both directions start nothing";
    dragTo(&tile, QPoint(20, 30));
    ASSERT_EQ(tile.drags, 1) << "10 points in one direction start the drag";
    EXPECT_EQ(tile.hotSpot, QPoint(16, 16));

    const auto clip = ZVTrackMaterialModel::fromDragPayload(QString::fromUtf8(tile.payload));
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->materialType(), MaterialTypeSticker);
    EXPECT_EQ(clip->name(), "star_spin (en)");
    EXPECT_EQ(clip->filePath(), star->materialItemPath);
    EXPECT_TRUE(clip->isVideo());
    EXPECT_NEAR(clip->mediaRightTime(), 2.0, 0.1);
    EXPECT_FALSE(clip->hasTextVideo());
    EXPECT_EQ(tile.payload.indexOf("hScene"), -1);
    EXPECT_EQ(tile.ownPayload, tile.payload) << "the timeline knows the drag by its own type";

    // A missing item does not drag.
    RecordingTile missing;
    missing.setItemModel(item(LibraryMaterialSticker, "remote_star"));
    dragTo(&missing, QPoint(60, 60));
    EXPECT_EQ(missing.drags, 0);
}

TEST_F(LibraryTile, LocalItemsAreProbedBeforeTheyAreAdded) {
    zvtest::TempDir dir;
    const std::string video = dir.file("local.mp4");
    ASSERT_TRUE(zvtest::makeColorVideo(video, {}));
    Delegate delegate;
    SourceMaterialItem tile;
    tile.setDelegate(&delegate);
    auto local = item(LibraryMaterialLocal, "local.mp4");
    local->materialItemPath = QString::fromStdString(video);
    auto record = std::make_shared<ZVTrackMaterialModel>();
    record->setFilePath(local->materialItemPath);
    tile.setItemModel(local);
    tile.setMaterialModel(record);
    ZVTrackMaterialModelPtr added;
    int owner = 0;
    zv::NotificationCenter::defaultCenter().addObserver(&owner, zv::Notification::sourceLocalItemAdd,
                                                        [&](const zv::NotificationEvent& e) {
                                                            added = e.userInfo["trackMaterialModel"].value<ZVTrackMaterialModelPtr>();
                                                        });
    tile.addButtonAction();
    zv::NotificationCenter::defaultCenter().removeObserver(&owner);
    ASSERT_EQ(delegate.updated.size(), 1u);
    ASSERT_TRUE(added);
    EXPECT_EQ(added, delegate.updated[0]);
    EXPECT_NEAR(added->mediaTotalTime(), 2.0, 0.1);
    EXPECT_EQ(added->materialType(), MaterialTypeVideo);

    // Text heads have no right-click menu.
    SourceMaterialItem head;
    head.setDelegate(&delegate);
    head.setItemModel(item(LibraryMaterialTextHead, "title_card"));
    press(&head, QPoint(20, 20), Qt::RightButton);
    EXPECT_EQ(delegate.rightClicks, 0);
    tile.setItemModel(local);
    press(&tile, QPoint(20, 20), Qt::RightButton);
    EXPECT_EQ(delegate.rightClicks, 1);
}

// A record kept without its times (an older index) is probed off the main thread on a right-click:
// the menu is asked for at once, the probed record replaces the tile's later, and a probe that comes
// back after the tile was given another file leaves that file alone.
TEST_F(LibraryTile, RightClickMenuOpensBeforeTheProbeWhichLandsLater) {
    zvtest::TempDir dir;
    const std::string video = dir.file("late.mp4");
    ASSERT_TRUE(zvtest::makeColorVideo(video, {}));
    struct Watch : Delegate {
        std::vector<size_t> updatesAtRightClick;
        void sourceMaterialItemRightClicked(SourceMaterialItem* i, QMouseEvent* e) override {
            Delegate::sourceMaterialItemRightClicked(i, e);
            updatesAtRightClick.push_back(updated.size());
        }
    } delegate;
    SourceMaterialItem tile;
    tile.setDelegate(&delegate);
    auto local = item(LibraryMaterialLocal, "late.mp4");
    local->materialItemPath = QString::fromStdString(video);
    tile.setItemModel(local);
    const auto unprobed = [&] {
        auto r = std::make_shared<ZVTrackMaterialModel>();
        r->setFilePath(local->materialItemPath);
        r->setMaterialType(MaterialTypeVideo);
        return r;
    };

    const ZVTrackMaterialModelPtr first = unprobed();
    tile.setMaterialModel(first);
    press(&tile, QPoint(20, 20), Qt::RightButton);
    ASSERT_EQ(delegate.updatesAtRightClick, std::vector<size_t>{0}) << "the menu waited for the probe";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !delegate.updated.empty(); }, zvtest::kHangMs)) << "the probe never landed";
    EXPECT_NEAR(delegate.updated[0]->mediaTotalTime(), 2.0, 0.1);
    EXPECT_EQ(delegate.updated[0]->materialType(), MaterialTypeVideo);
    EXPECT_EQ(tile.materialModel(), delegate.updated[0]);

    // Reused for another record before its probe comes back: only the record shown now is replaced.
    delegate.updated.clear();
    const ZVTrackMaterialModelPtr stale = unprobed();
    tile.setMaterialModel(stale);
    press(&tile, QPoint(20, 20), Qt::RightButton);
    const ZVTrackMaterialModelPtr shown = unprobed();
    tile.setMaterialModel(shown);
    press(&tile, QPoint(20, 20), Qt::RightButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tile.materialModel() != shown; }, zvtest::kHangMs));
    QTest::qWait(100); // the stale probe, had it been taken, lands by now too
    EXPECT_EQ(delegate.updated.size(), 1u);
    EXPECT_EQ(stale->mediaTotalTime(), 0.0);
}

TEST_F(LibraryTile, ALateThumbnailDoesNotLandOnAReusedTile) {
    SourceMaterialItem tile;
    auto remote = item(LibraryMaterialSticker, "remote_thumb");
    remote->file_thumb = url("red.png");
    tile.setItemModel(remote);
    auto star = item(LibraryMaterialSticker, "star_spin");
    tile.setItemModel(star); // reused before the fetch ends
    const QImage shown = tile.materialImage().toImage();
    const QString cached = ZVFileManager::sharedManager().netMaterialPath() + "/sticker/remote_thumb/thumb.png";
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(cached); }, zvtest::kHangMs)) << "the fetch still completes";
    QTest::qWait(50);
    EXPECT_EQ(tile.materialImage().toImage(), shown);

    // Shown on its own, the remote item gets the fetched picture.
    SourceMaterialItem other;
    QDir(ZVFileManager::sharedManager().netMaterialPath() + "/sticker/remote_thumb").removeRecursively();
    other.setItemModel(remote);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !other.materialImage().isNull(); }, zvtest::kHangMs));
    EXPECT_EQ(other.materialImage().toImage().pixelColor(5, 5), QColor(Qt::red));
}

TEST_F(LibraryTile, LocalThumbnailsAreFittedToTheTileOffTheMainThreadAndKeptForReuse) {
    zvtest::TempDir files;
    const auto local = [&](const std::string& name, const QColor& colour, QSize stored, QSize asPicture) {
        const QString path = QString::fromStdString(files.file(name));
        EXPECT_TRUE(zvtest::writeBytes(path.toStdString(), "media"));
        auto m = item(LibraryMaterialLocal, QString::fromStdString(name));
        m->materialItemPath = path;
        if (stored.isValid()) { // what the import's probe leaves: a large JPEG in the thumbnail cache
            QImage thumb(stored, QImage::Format_RGB32);
            thumb.fill(colour);
            EXPECT_FALSE(ZVFileManager::sharedManager().saveThumbImageToLocal(thumb, path).isEmpty());
        }
        if (asPicture.isValid()) { // a picture that stands for itself
            QImage picture(asPicture, QImage::Format_RGB32);
            picture.fill(colour);
            m->file_thumb = path + ".png";
            EXPECT_TRUE(picture.save(m->file_thumb));
        }
        return m;
    };
    const auto video = local("video.mp4", Qt::blue, QSize(1280, 720), {});
    const auto photo = local("photo.png", Qt::green, {}, QSize(300, 400));
    const auto late = local("late.mp4", Qt::red, QSize(640, 480), {});
    const auto song = local("song.wav", Qt::black, {}, {});

    SourceMaterialItem tile;
    tile.show();
    const auto shows = [&](const MaterialItemModelPtr& m) {
        tile.setItemModel(m);
        return QTest::qWaitFor([&] { return !tile.materialImage().isNull(); }, 10000);
    };
    // Each picture arrives fitted into the tile's 80 x 60 picture, so no paint scales a large one.
    const struct {
        const MaterialItemModelPtr& item;
        QSize size;
        QColor colour;
    } cases[] = {{video, {80, 45}, Qt::blue}, {photo, {45, 60}, Qt::green}, {song, {60, 60}, {}}};
    for (const auto& c : cases) {
        ASSERT_TRUE(shows(c.item)) << c.item->name.toStdString();
        const QImage shown = tile.materialImage().toImage();
        EXPECT_EQ(tile.materialImage().deviceIndependentSize().toSize(), c.size) << c.item->name.toStdString();
        if (c.colour.isValid()) {
            EXPECT_LT(std::abs(shown.pixelColor(shown.width() / 2, shown.height() / 2).hue() - c.colour.hue()), 8)
                << c.item->name.toStdString();
        }
    }
    // A loaded picture is shown at once when the tile shows its file again.
    tile.setItemModel(video);
    ASSERT_FALSE(tile.materialImage().isNull());
    EXPECT_EQ(tile.materialImage().toImage().pixelColor(40, 20).blue(), 255);

    // A tile refilled before its picture arrived keeps the picture of what it shows now.
    tile.setItemModel(late);
    tile.setItemModel(video);
    const QSize size(SourceMaterialItem::kWidth, 60);
    ASSERT_TRUE(QTest::qWaitFor([&] { return LocalThumbnailCache::shared().cached(late->materialItemPath, size).has_value(); },
                                10000));
    QTest::qWait(20);
    EXPECT_EQ(tile.materialImage().toImage().pixelColor(40, 20).blue(), 255);
}

TEST_F(LibraryTile, Screenshot) {
    QWidget grid;
    grid.setStyleSheet(QStringLiteral("background: #222;"));
    auto* layout = new QGridLayout(&grid);
    const std::pair<int, const char*> items[] = {
        {LibraryMaterialSticker, "star_spin"}, {LibraryMaterialOpening, "hello"}, {LibraryMaterialSticker, "remote_star"},
        {LibraryMaterialText, "lower_third"},  {LibraryMaterialMusic, "calm"},    {LibraryMaterialSticker, "smile"}};
    std::vector<SourceMaterialItem*> tiles;
    for (size_t i = 0; i < std::size(items); ++i) {
        auto* tile = new SourceMaterialItem(&grid);
        tile->setItemModel(item(items[i].first, items[i].second));
        layout->addWidget(tile, int(i / 3), int(i % 3));
        tiles.push_back(tile);
    }
    tiles[0]->setIsSelected(true);
    grid.show();
    enter(tiles[1]);
    QApplication::processEvents();
    const QImage shot = grid.grab().toImage();
    EXPECT_TRUE(shot.save(zvtest::screenshotPath("library_tiles.png")));
}
