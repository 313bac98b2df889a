// The local media panel and its import: the index kept across launches (files that have gone are
// pruned), the import window's percentages, cancel and batch hand-over, filters by kind, duplicate
// imports, rubber-band removal, a large import that makes tiles only for the rows in view, and a whole import of a clip and a folder by a drop, with the tile's
// drag payload, the add notifications and the preview request.
#include "data/VEMediaHelper.h"
#include "data/ZVFileManager.h"
#include "data/ZVLanguageManager.h"
#include "fixtures/media_fixtures.h"
#include "library/SourceLocalView.h"
#include "library/SourceMaterialItem.h"
#include "library/ZVImportProgressControll.h"
#include "library/ZVMultiSelectCollectionView.h"
#include "library_test_support.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "support/hang_bound.h"
#include "support/test_paths.h"
#include "timeline/timeline_test_support.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QElapsedTimer>
#include <QMimeData>
#include <QPushButton>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QScrollBar>
#include <QThread>
#include <QTimer>
#include <QTest>
#include <QUrl>

#include <atomic>
#include <cmath>
#include <iostream>
#include <gtest/gtest.h>

using zv::json::Json;

namespace {

// The library suites clear the material cache and set the server address while others run.
[[maybe_unused]] const bool kOwnHome = tltest::usePrivateCacheAndConfig();

// A tile whose drags are recorded instead of run by the platform.
class RecordingTile : public SourceMaterialItem {
public:
    using SourceMaterialItem::SourceMaterialItem;
    int drags = 0;
    QByteArray payload;

protected:
    void beginDraggingSession(QMimeData* data, const QPixmap&, const QPoint&) override {
        ++drags;
        payload = data->data(QStringLiteral("text/plain"));
        delete data;
    }
};

struct BatchDelegate : ZVImportProgressControllDelegate {
    int calls = 0;
    QStringList done;
    std::vector<ZVTrackMaterialModelPtr> batch;
    void importProgress(ZVImportProgressControll*, const QStringList& d, const std::vector<ZVTrackMaterialModelPtr>& b,
                        const std::vector<LocalIndexElementPtr>&) override {
        ++calls;
        done = d;
        batch = b;
    }
};

class LocalMedia : public ::testing::Test {
protected:
    void SetUp() override {
        ZVLanguageManager::sharedManager().setCurrentLanguageType(ZVLanguageTypeEnglish);
        // A previous test's index write may still be queued: let it land before the folder goes.
        (void)ZVFileManager::sharedManager().readLocalMaterial();
        QDir(ZVFileManager::sharedManager().netMaterialPath()).removeRecursively();
    }
    QString file(const std::string& name) const { return QString::fromStdString(dir.file(name)); }
    QString picture(const std::string& name, const char* colour = "red") const {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(QColor(QString::fromLatin1(colour)));
        EXPECT_TRUE(image.save(file(name)));
        return file(name);
    }
    QString clip(const std::string& name) const {
        zvtest::VideoSpec spec;
        spec.seconds = 1;
        spec.toneHz = 440;
        EXPECT_TRUE(zvtest::makeColorVideo(dir.file(name), spec));
        return file(name);
    }
    static QStringList names(const std::vector<ZVTrackMaterialModelPtr>& records) {
        QStringList out;
        for (const auto& r : records) {
            out.push_back(r->name());
        }
        return out;
    }
    static std::unique_ptr<SourceLocalView> panel() {
        auto v = std::make_unique<SourceLocalView>();
        v->resize(400, 600);
        return v;
    }

    zvtest::TempDir dir;
};

} // namespace

TEST_F(LocalMedia, IndexRoundTripPrunesMissingFiles) {
    {
        auto empty = panel();
        EXPECT_TRUE(empty->placeholder()->isVisibleTo(empty.get()));
        empty->show();
        empty->grab().save(zvtest::screenshotPath(QStringLiteral("library_local_empty.png")));
        const Json index = ZVFileManager::sharedManager().readLocalMaterial();
        ASSERT_NE(zv::json::getArray(index, "data"), nullptr);
        EXPECT_TRUE(zv::json::getArray(index, "data")->empty());
    }
    const QString a = clip("a.mp4");
    const QString b = picture("b.png");
    auto missing = VEMediaHelper::getLocalMediaInfo(file("gone.png"));
    std::vector<ZVTrackMaterialModelPtr> records{VEMediaHelper::getLocalMediaInfo(a), missing,
                                                 VEMediaHelper::getLocalMediaInfo(b)};
    records[0]->setThumImage(QImage(8, 8, QImage::Format_RGB32));
    ASSERT_TRUE(ZVFileManager::sharedManager().saveLocalMaterial(localIndexOf(records)));

    auto v = panel();
    EXPECT_EQ(names(v->allLocalDataArray()), (QStringList{"a.mp4", "b.png"}));
    EXPECT_FALSE(v->placeholder()->isVisibleTo(v.get()));
    const ZVTrackMaterialModel& read = *v->allLocalDataArray()[0];
    EXPECT_EQ(read.filePath(), a);
    EXPECT_EQ(read.fileSize(), records[0]->fileSize());
    EXPECT_DOUBLE_EQ(read.mediaTotalTime(), records[0]->mediaTotalTime());
    EXPECT_EQ(read.width(), 320);
    EXPECT_EQ(v->dataSourceArray()[1]->materialItemPath, b);
    // The index was written again without the missing file and without any picture data.
    const Json index = ZVFileManager::sharedManager().readLocalMaterial();
    ASSERT_EQ(zv::json::getArray(index, "data")->size(), 2u);
    EXPECT_FALSE(zv::json::dump(index).find("thumImage") != std::string::npos);
}

TEST_F(LocalMedia, ImportWindowShowsPercentagesAndHandsOverTheBatch) {
    const QStringList paths{picture("1.png"), picture("2.png", "blue"), clip("3.mp4")};
    BatchDelegate d;
    ZVImportProgressControll c;
    c.setFileArray(paths);
    c.setMDelegate(&d);
    // Files are read by several workers at once; the earlier files finishing last must still be
    // shown and handed over in the order chosen.
    c.setProbe([&paths](const QString& path) {
        QThread::msleep(static_cast<unsigned long>(60 * (paths.size() - 1 - paths.indexOf(path))));
        return VEMediaHelper::getLocalMediaInfo(path);
    });
    QStringList shown;
    QObject::connect(&c, &ZVImportProgressControll::progressShown, [&](const QString& t) { shown.push_back(t); });
    c.exec();
    EXPECT_EQ(shown, (QStringList{"33%", "67%", "100%"}));
    EXPECT_EQ(d.calls, 1);
    EXPECT_EQ(d.done, paths);
    EXPECT_EQ(names(d.batch), (QStringList{"1.png", "2.png", "3.mp4"}));
    EXPECT_EQ(recordsOfLocalIndex(ZVFileManager::sharedManager().readTempLocalMaterial()).size(), 3u);

    // An empty list opens and closes the window; nobody is told.
    BatchDelegate none;
    ZVImportProgressControll empty;
    empty.setMDelegate(&none);
    empty.exec();
    EXPECT_EQ(none.calls, 0);
}

TEST_F(LocalMedia, CancelFinishesTheFilesBeingReadAndAddsOnlyThemAndNoOlderBatch) {
    // An earlier run left three records in the temporary index.
    std::vector<ZVTrackMaterialModelPtr> old{VEMediaHelper::getLocalMediaInfo(picture("old1.png")),
                                             VEMediaHelper::getLocalMediaInfo(picture("old2.png")),
                                             VEMediaHelper::getLocalMediaInfo(picture("old3.png"))};
    ASSERT_TRUE(ZVFileManager::sharedManager().saveTempLocalMaterial(localIndexOf(old)));

    QStringList paths;
    for (int i = 0; i < 8; ++i) {
        paths.push_back(picture("p" + std::to_string(i) + ".png"));
    }
    auto v = panel();
    std::atomic<int> probes{0};
    std::atomic<int> tempAtStart{-1};
    std::atomic<bool> pressed{false};
    v->setImportProbe([&](const QString& path) {
        if (probes++ == 0) {
            tempAtStart = static_cast<int>(recordsOfLocalIndex(ZVFileManager::sharedManager().readTempLocalMaterial()).size());
            // The user presses cancel while the first files are read.
            zv::Dispatch::main([&pressed] {
                auto* window = qobject_cast<ZVImportProgressControll*>(QApplication::activeModalWidget());
                if (window) {
                    window->cancelButtonClicked();
                }
                pressed = true;
            });
        }
        // Every file being read when cancel is pressed is finished; none is started after it.
        while (!pressed) {
            QThread::msleep(2);
        }
        return VEMediaHelper::getLocalMediaInfo(path);
    });
    v->openFiles(paths);
    const int read = probes.load();
    EXPECT_GE(read, 1);
    EXPECT_LE(read, 4); // at most one file per worker
    EXPECT_EQ(tempAtStart.load(), 0);
    // The files read are the first ones, kept in order, and the mirror holds the same batch.
    EXPECT_EQ(names(v->allLocalDataArray()), names(recordsOfLocalIndex(ZVFileManager::sharedManager().readTempLocalMaterial())));
    QStringList expected;
    for (int i = 0; i < read; ++i) {
        expected.push_back("p" + QString::number(i) + ".png");
    }
    EXPECT_EQ(names(v->allLocalDataArray()), expected);
}

TEST_F(LocalMedia, FiltersByKindAndKnowsHiddenEntries) {
    struct Case {
        const char* name;
        bool audio, video, picture;
    };
    const Case cases[] = {{"clip.MP4", false, true, false}, {"song.rm", true, true, false},
                          {"x.wm", true, true, false},      {"pic.png", false, false, true},
                          {"tone.mp3", true, false, false}, {"odd.b", false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SourceLocalView::filterMatches(SourceLocalView::FilterAudio, c.name), c.audio);
        EXPECT_EQ(SourceLocalView::filterMatches(SourceLocalView::FilterVideo, c.name), c.video);
        EXPECT_EQ(SourceLocalView::filterMatches(SourceLocalView::FilterPicture, c.name), c.picture);
    }

    const QString video = clip("clip.MP4");
    ASSERT_TRUE(zvtest::makeTone(dir.file("tone.mp3"), 440, 0.5));
    auto v = panel();
    v->openFiles({video, file("tone.mp3")});
    ASSERT_EQ(v->allLocalDataArray().size(), 2u);
    v->popUpButtonAction(SourceLocalView::FilterAudio);
    EXPECT_EQ(names(v->localDataArray()), QStringList{"tone.mp3"});
    EXPECT_EQ(v->collectionView()->numberOfItems(), 1);
    // The clip is hidden by the filter but already in the library: not imported again.
    v->openFiles({video});
    EXPECT_EQ(names(v->allLocalDataArray()), (QStringList{"clip.MP4", "tone.mp3"}));
    v->popUpButtonAction(SourceLocalView::FilterVideo);
    EXPECT_EQ(names(v->localDataArray()), QStringList{"clip.MP4"});

    // The filter's title names what shows, through language switches and back.
    auto& languages = ZVLanguageManager::sharedManager();
    languages.switchLanguageAndNotify(ZVLanguageTypeChinese);
    EXPECT_EQ(v->filterButton()->text(), localizedString(QStringLiteral("VideoItem")));
    languages.switchLanguageAndNotify(ZVLanguageTypeEnglish);
    EXPECT_EQ(v->filterButton()->text(), localizedString(QStringLiteral("VideoItem")));
    v->popUpButtonAction(SourceLocalView::FilterAll);
    languages.switchLanguageAndNotify(ZVLanguageTypeChinese);
    languages.switchLanguageAndNotify(ZVLanguageTypeEnglish);
    EXPECT_EQ(v->filterButton()->text(), QStringLiteral("All"));
    EXPECT_EQ(names(v->localDataArray()), (QStringList{"clip.MP4", "tone.mp3"}));
}

TEST_F(LocalMedia, RubberBandSelectionRemovesExactlyItsTiles) {
    QStringList paths;
    const char* colours[] = {"red", "green", "blue", "yellow", "white", "gray", "purple"};
    for (int i = 0; i < 7; ++i) {
        paths.push_back(picture("t" + std::to_string(i) + ".png", colours[i]));
    }
    auto v = panel();
    v->show();
    v->openFiles(paths);
    ASSERT_EQ(v->dataSourceArray().size(), 7u);
    ZVMultiSelectCollectionView* grid = v->collectionView();
    ASSERT_EQ(grid->mColumns(), 3);

    // From the gap after tile 1 down to the second row of the last column: tiles 2 and 5.
    QTest::mousePress(grid, Qt::LeftButton, {}, QPoint(260, 2));
    QMouseEvent move(QEvent::MouseMove, QPointF(395, 150), grid->mapToGlobal(QPointF(395, 150)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(grid, &move);
    EXPECT_NE(grid->dragView(), nullptr);
    QTest::mouseRelease(grid, Qt::LeftButton, {}, QPoint(395, 150));
    EXPECT_EQ(grid->dragView(), nullptr);
    EXPECT_EQ(v->selectedArray(), (QList<qint64>{2, 5}));
    EXPECT_TRUE(grid->itemAtIndex(2)->isSelected());
    EXPECT_TRUE(grid->itemAtIndex(5)->isSelected());
    EXPECT_FALSE(grid->itemAtIndex(3)->isSelected());

    PostedNotifications posted({zv::Notification::sourceLocalItemAdd, zv::Notification::sourceDeletePreview});
    v->sourceMaterialItemRightClicked(grid->itemAtIndex(2), nullptr);
    EXPECT_EQ(v->menuView()->selectItemArray(), (QList<qint64>{2, 5}));
    v->menuView(v->menuView(), RightMenuClickMain); // with a band selection, adding does nothing
    EXPECT_TRUE(posted.named(zv::Notification::sourceLocalItemAdd).empty());
    v->menuView(v->menuView(), RightMenuClickRemove);
    EXPECT_EQ(names(v->allLocalDataArray()), (QStringList{"t0.png", "t1.png", "t3.png", "t4.png", "t6.png"}));
    EXPECT_TRUE(v->selectedArray().isEmpty());
    ASSERT_EQ(posted.named(zv::Notification::sourceDeletePreview).size(), 1u);
    EXPECT_EQ(posted.named(zv::Notification::sourceDeletePreview)[0].userInfo.value("filePath").toString(), paths[2]);
    EXPECT_TRUE(QFile::exists(paths[2])); // the file itself stays
    EXPECT_EQ(names(panel()->allLocalDataArray()), names(v->allLocalDataArray()));
}

// The import button's dialog takes a folder as well as files: a folder's path typed into it and
// Return import every media file below the folder, instead of stepping into it.
TEST_F(LocalMedia, TheImportDialogTakesAFolder) {
    QDir().mkpath(file("chosen/inner"));
    ASSERT_TRUE(zvtest::makeTone(dir.file("chosen/inner/voice.wav"), 330, 0.5));
    picture("chosen/still.png");
    auto v = panel();
    v->show();
    bool answered = false, stayed = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* name = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
        if (!name) {
            return;
        }
        answered = true;
        name->setText(file("chosen"));
        QTest::keyClick(name, Qt::Key_Return);
        // A dialog that only stepped into the folder is still open.
        if (dialog->isVisible()) {
            stayed = true;
            dialog->reject();
        }
    });
    v->importButtonHandle();
    ASSERT_TRUE(answered) << "the import button opened no file dialog";
    EXPECT_FALSE(stayed) << "the dialog stepped into the folder instead of taking it";
    QStringList imported = names(v->allLocalDataArray());
    imported.sort();
    EXPECT_EQ(imported, (QStringList{"still.png", "voice.wav"}));
}

TEST_F(LocalMedia, DropAClipAndAFolderThenDragAddAndPreview) {
    const QString video = clip("trip.mp4");
    QDir().mkpath(file("folder/nested/deeper"));
    picture("folder/nested/deeper/photo.png");
    ASSERT_TRUE(zvtest::makeTone(dir.file("folder/nested/tone.wav"), 330, 0.5));
    ASSERT_TRUE(zvtest::writeBytes(dir.file("folder/readme.txt"), "not media"));

    auto v = panel();
    std::vector<RecordingTile*> tiles;
    v->collectionView()->setTileFactory([&tiles](QWidget* parent) {
        auto* t = new RecordingTile(parent);
        tiles.push_back(t);
        return t;
    });
    v->show();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(video), QUrl::fromLocalFile(file("folder"))});
    QWidget* viewport = v->scrollView()->viewport();
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    ASSERT_EQ(v->allLocalDataArray().size(), 3u);
    EXPECT_EQ(v->allLocalDataArray()[0]->filePath(), video);
    QStringList rest = names(v->allLocalDataArray()).mid(1);
    rest.sort();
    EXPECT_EQ(rest, (QStringList{"photo.png", "tone.wav"}));
    EXPECT_FALSE(v->placeholder()->isVisible());

    PostedNotifications posted({zv::Notification::sourceAddToPreview, zv::Notification::sourceLocalItemAdd});
    auto* tile = static_cast<RecordingTile*>(v->collectionView()->itemAtIndex(0));
    ASSERT_NE(std::find(tiles.begin(), tiles.end(), tile), tiles.end());
    // A click asks the preview for this file; a drag carries the clip record for the timeline.
    QTest::mousePress(tile, Qt::LeftButton, {}, QPoint(40, 40));
    QMouseEvent move(QEvent::MouseMove, QPointF(70, 70), tile->mapToGlobal(QPointF(70, 70)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(tile, &move);
    QTest::mouseRelease(tile, Qt::LeftButton, {}, QPoint(70, 70));
    ASSERT_EQ(posted.named(zv::Notification::sourceAddToPreview).size(), 1u);
    EXPECT_EQ(posted.named(zv::Notification::sourceAddToPreview)[0].userInfo.value("filePath").toString(), video);
    ASSERT_EQ(tile->drags, 1);
    const auto dragged = ZVTrackMaterialModel::fromDragPayload(QString::fromUtf8(tile->payload));
    ASSERT_TRUE(dragged);
    EXPECT_EQ(dragged->filePath(), video);
    EXPECT_EQ(dragged->materialType(), MaterialTypeVideo);
    EXPECT_GT(dragged->mediaTotalTime(), 0.9);

    // The dragged record lands on the timeline's main track.
    tltest::TimelineFixture timeline;
    ZVTrackMaterialView* dropped = timeline.content->addMaterialViewWithSeekTime(dragged, 0);
    ASSERT_NE(dropped, nullptr);
    ASSERT_EQ(timeline.content->mainTrackMaterialArray().size(), 1);
    EXPECT_EQ(timeline.content->mainTrackMaterialArray()[0]->materialModel()->filePath(), video);
    EXPECT_EQ(tltest::joined(timeline.problems()), "");

    // The menu's two add rows hand the clip record over for the main track and as picture-in-picture.
    v->sourceMaterialItemRightClicked(tile, nullptr);
    EXPECT_EQ(v->menuView()->rightMenuType(), RightMenuLocalMovie);
    v->menuView(v->menuView(), RightMenuClickMain);
    v->menuView(v->menuView(), RightMenuClickPIP);
    const auto adds = posted.named(zv::Notification::sourceLocalItemAdd);
    ASSERT_EQ(adds.size(), 2u);
    const auto first = adds[0].userInfo.value("trackMaterialModel").value<ZVTrackMaterialModelPtr>();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->filePath(), video);
    EXPECT_EQ(adds[1].userInfo.value("trackMaterialModel").value<ZVTrackMaterialModelPtr>()->materialType(),
              MaterialTypePIPVideo);
    // A record kept without times, added from the menu before the tile's background probe came back:
    // the clip still gets the file's length.
    auto unprobed = std::make_shared<ZVTrackMaterialModel>();
    unprobed->setFilePath(video);
    tile->setMaterialModel(unprobed);
    v->sourceMaterialItemRightClicked(tile, nullptr);
    v->menuView(v->menuView(), RightMenuClickMain);
    ASSERT_EQ(posted.named(zv::Notification::sourceLocalItemAdd).size(), 3u);
    const auto early = posted.named(zv::Notification::sourceLocalItemAdd)[2]
                           .userInfo.value("trackMaterialModel")
                           .value<ZVTrackMaterialModelPtr>();
    ASSERT_TRUE(early);
    EXPECT_GT(early->mediaTotalTime(), 0.9);
    EXPECT_EQ(early->materialType(), MaterialTypeVideo);

    // A recording that stopped without a file adds nothing; one with a file adds it.
    const QString voice = picture("voice.png");
    zv::NotificationCenter::defaultCenter().postNotification(zv::Notification::RecordViewStopNotification, nullptr,
                                                             {{"recordFilePath", QString()}});
    EXPECT_EQ(v->allLocalDataArray().size(), 3u);
    zv::NotificationCenter::defaultCenter().postNotification(zv::Notification::RecordViewStopNotification, nullptr,
                                                             {{"recordFilePath", voice}});
    EXPECT_EQ(v->allLocalDataArray().size(), 4u);

    v->grab().save(zvtest::screenshotPath(QStringLiteral("library_local_media.png")));
    // Kept across launches.
    EXPECT_EQ(names(panel()->allLocalDataArray()), names(v->allLocalDataArray()));
}

TEST_F(LocalMedia, LargeImportMakesTilesOnlyForRowsInView) {
    constexpr int kFiles = 500;
    QStringList paths;
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = "clip" + std::to_string(1000 + i) + ".mp4";
        ASSERT_TRUE(zvtest::writeBytes(dir.file(name), "x"));
        paths.push_back(file(name));
    }
    auto v = panel();
    v->show();
    ZVMultiSelectCollectionView* grid = v->collectionView();
    // The import run as the user starts it, with a stand-in probe of a small file's pace: what is
    // measured is the main thread's share (progress, handing the batch over, the index, the tiles).
    v->setImportProbe([](const QString& path) {
        QThread::msleep(2);
        auto r = std::make_shared<ZVTrackMaterialModel>();
        r->setFilePath(path);
        r->setName(QFileInfo(path).fileName());
        return r;
    });
    // The editor has shown its import window before (an empty run opens and closes it).
    v->openFiles({});
    ASSERT_TRUE(v->allLocalDataArray().empty());
    // The longest time the main loop did not turn, from the import's start until the grid is filled.
    QElapsedTimer sinceBeat;
    qint64 longestStall = 0;
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        longestStall = std::max(longestStall, sinceBeat.restart());
    });
    sinceBeat.start();
    beat.start(1);
    v->openFiles(paths);
    ASSERT_TRUE(zv::Dispatch::runMainLoopUntil([&] { return !grid->fillingTiles(); }, zvtest::kHangMs));
    QCoreApplication::processEvents();
    beat.stop();
    std::cout << "importing " << kFiles << " files: longest main-thread stall " << longestStall << " ms\n";
    ASSERT_EQ(grid->numberOfItems(), kFiles);
    std::vector<ZVTrackMaterialModelPtr> records = v->allLocalDataArray();
    ASSERT_EQ(records.size(), size_t(kFiles));
    // The index written from the elements the import made holds every file in order.
    const std::vector<ZVTrackMaterialModelPtr> indexed =
        recordsOfLocalIndex(ZVFileManager::sharedManager().readLocalMaterial());
    ASSERT_EQ(indexed.size(), size_t(kFiles));
    for (int i = 0; i < kFiles; i += 97) {
        EXPECT_EQ(indexed[size_t(i)]->filePath(), paths[i]);
        EXPECT_EQ(records[size_t(i)]->filePath(), paths[i]);
    }

    const ZVMultiSelectCollectionView::FlowLayout& l = grid->flowLayout();
    const int columns = grid->mColumns();
    const double rowHeight = l.itemSize.height() + l.lineSpacing;
    const int rows = (kFiles + columns - 1) / columns;
    EXPECT_EQ(grid->height(), static_cast<int>(std::ceil(l.top + l.bottom + rows * rowHeight - l.lineSpacing)));
    const int viewRows = v->scrollView()->viewport()->height() / static_cast<int>(rowHeight) + 1;
    EXPECT_LT(grid->findChildren<SourceMaterialItem*>().size(), (2 * viewRows + 4) * columns);

    // Every shown tile sits where its row belongs and shows that row's file and selection.
    const auto checkShownTiles = [&](qint64 mustShow) {
        const QRect seen(grid->mapFrom(v->scrollView()->viewport(), QPoint(0, 0)), v->scrollView()->viewport()->size());
        bool found = false;
        for (SourceMaterialItem* t : grid->findChildren<SourceMaterialItem*>()) {
            if (!t->isVisible() || !t->geometry().intersects(seen)) {
                continue;
            }
            const qint64 i = t->viewTag();
            ASSERT_TRUE(i >= 0 && i < kFiles);
            EXPECT_EQ(grid->findIndexForItemAtLocation(3, QRectF(t->geometry()).center()), i);
            EXPECT_EQ(t->itemModel()->materialItemPath, records[static_cast<size_t>(i)]->filePath());
            EXPECT_EQ(t->isSelected(), t->itemModel()->isSelected);
            found = found || i == mustShow;
        }
        EXPECT_TRUE(found) << "no tile shown for row " << mustShow;
    };
    checkShownTiles(0);
    QScrollBar* bar = v->scrollView()->verticalScrollBar();
    bar->setValue(bar->maximum());
    ASSERT_TRUE(zv::Dispatch::runMainLoopUntil([&] { return !grid->fillingTiles(); }, zvtest::kHangMs));
    checkShownTiles(kFiles - 1);
    v->grab().save(zvtest::screenshotPath(QStringLiteral("library_local_500_end.png")));
    v->multiSelectCollectionView(grid, {0, kFiles - 1});

    // A row far from the view gets a filled tile on demand.
    SourceMaterialItem* middle = grid->itemAtIndex(kFiles / 2);
    ASSERT_NE(middle, nullptr);
    EXPECT_EQ(middle->viewTag(), kFiles / 2);
    EXPECT_EQ(middle->itemModel()->materialItemPath, records[kFiles / 2]->filePath());
    EXPECT_EQ(grid->findIndexForItemAtLocation(3, QRectF(middle->geometry()).center()), kFiles / 2);
    EXPECT_EQ(grid->itemAtIndex(kFiles), nullptr);

    // Back at the top the reused tiles carry their new rows' selection, not the old ones'.
    bar->setValue(0);
    checkShownTiles(0);
    EXPECT_TRUE(grid->itemAtIndex(0)->isSelected());
    EXPECT_FALSE(grid->itemAtIndex(1)->isSelected());
    EXPECT_LT(grid->findChildren<SourceMaterialItem*>().size(), (2 * viewRows + 4) * columns);
}
