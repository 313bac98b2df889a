// Saved is what you see: edits through the timeline's own handlers keep records, cells, the
// main-track list and the engine in step, never give a negative time, and the project written
// after any step reads back as the same records; undo all the way gives the start, redo the end.
#include "timeline_test_support.h"

#include "data/ZVEditViewManager.h"
#include "data/ZVFileManager.h"
#include "data/ZVProjectManager.h"
#include "data/ZVProjectModel.h"
#include "platform/Paths.h"
#include "timeline/ZVTrackContentItem.h"
#include "timeline/ZVTrackContentMenu.h"

#include <QApplication>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <regex>
#include <tuple>

using namespace tltest;

namespace {

const bool kPrivateTree = usePrivateCacheAndConfig();

// A transition of the editor's own resources, as the library hands it to the timeline.
ZVTrackMaterialModelPtr builtInTransition(const char* name) {
    ZVTrackMaterialModelPtr t = VEMediaHelper::getNetworkMediaInfo(
        zv::Paths::resourcePath(QStringLiteral("transitions/%1/config.json").arg(QLatin1String(name))));
    t->setMaterialType(MaterialTypeTransition);
    return t;
}

// Every time and speed of every clip, bit for bit (hexadecimal), one line per clip by its row's kind, in
// sorted order: the records' own numbers, where the file's text shows only whole microseconds.
std::string recordBits(const std::vector<ZVTrackCategoryModel>& rows, const ZVMaterialArrayDic& clips) {
    const auto hex = [](double v) {
        char buf[40];
        std::snprintf(buf, sizeof buf, " %a", v);
        return std::string(buf);
    };
    std::vector<std::string> lines;
    for (auto it = clips.cbegin(); it != clips.cend(); ++it) {
        const qint64 row = it.key().toLongLong();
        const quint64 type = row >= 0 && row < qint64(rows.size()) ? rows[size_t(row)].trackType() : 99;
        for (const ZVTrackMaterialModelPtr& m : *it) {
            std::string line =
                "row kind " + std::to_string(type) + ", clip kind " + std::to_string(m->materialType()) + ":";
            for (const double v :
                 {m->mediaOriginTime(), m->mediaTotalTime(), m->mediaLeftTime(), m->mediaRightTime()}) {
                line += hex(v);
            }
            if (m->transitionModel()) {
                line += " transition" + hex(m->transitionModel()->mediaRightTime());
            }
            if (const VEMediaPtr& media = m->media()) {
                line += " speed" + hex(media->videoSpeed()) + " animation" + hex(media->maStartTime()) +
                        hex(media->maDurationTime());
                // In time order: a press brings a segment to the front of the list with no undo step.
                std::vector<std::string> zooms;
                for (const VEZoomModelPtr& z : media->zoomModelArray()) {
                    zooms.push_back(" zoom" + hex(z->startTime()) + hex(z->durationTime()));
                }
                std::sort(zooms.begin(), zooms.end());
                for (const std::string& z : zooms) {
                    line += z;
                }
            }
            if (ZVTrackMaterialModel::isAudioKind(m->materialType()) && m->audio()) {
                line += " sound speed" + hex(m->audio()->audioSpeed());
            }
            lines.push_back(line);
        }
    }
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const std::string& l : lines) {
        out += l + '\n';
    }
    return out;
}

// The rows as the user sees them: each row's kind in order, the clips of a row by a number of their own.
std::string rowsText(const ZVTrackContent& c) {
    std::string out;
    for (qint64 i = 0; i < c.dataSourceArray().size(); ++i) {
        out += std::to_string(c.dataSourceArray()[i].trackType()) +
               (c.materialViewsOfTrack(i).isEmpty() ? " " : "* ");
    }
    return out;
}

class TrackRoundTrip : public ::testing::Test, public TimelineFixture {
protected:
    static void SetUpTestSuite() {
        static zvtest::TempDir folder;
        dir = &folder;
        ASSERT_TRUE(makeToneVideo(dir->file("tone.mp4"), 6));
        ASSERT_TRUE(zvtest::makeColorImage(dir->file("blue.png"), "blue", 64, 48));
        ASSERT_TRUE(zvtest::makeTone(dir->file("music.wav"), 330, 6));
    }
    // Shown and active, as the context menu needs its window.
    void SetUp() override {
        content->show();
        content->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(content.get()));
    }
    void TearDown() override { ZVEditViewManager::sharedManager().setEditViewShowType(EditViewShowTypeNone); }

    static QString file(const char* name) { return QString::fromStdString(dir->file(name)); }
    static ZVTrackMaterialModelPtr video(quint64 kind, double left, double right) {
        return probedClip(file("tone.mp4"), kind, left, right);
    }
    static ZVTrackMaterialModelPtr photo(quint64 kind, double seconds) {
        return probedClip(file("blue.png"), kind, 0, seconds);
    }
    static ZVTrackMaterialModelPtr music(double left, double right, double speed) {
        ZVTrackMaterialModelPtr m = probedClip(file("music.wav"), MaterialTypeMusic, left, right);
        m->audio()->setAudioSpeed(speed);
        return m;
    }
    qint64 rowOfType(quint64 type) const {
        for (qint64 i = 0; i < content->dataSourceArray().size(); ++i) {
            if (content->dataSourceArray()[i].trackType() == type) {
                return i;
            }
        }
        return -1;
    }
    double rowY(qint64 row) const {
        const QRectF f = content->contentItemArray()[row]->frame();
        return f.y() + f.height() / 2;
    }
    // A clip placed at `start` on the first row of its kind, as a drop there leaves it.
    ZVTrackMaterialView* place(const ZVTrackMaterialModelPtr& m, double start) {
        content->setSeekTime(start);
        return content->addMaterialViewWithSeekTime(m, start);
    }
    // The same, then moved to exactly `start` (a drag lands on the frame grid: k / 30 s).
    ZVTrackMaterialView* placeExactly(const ZVTrackMaterialModelPtr& m, double start) {
        ZVTrackMaterialView* cell = place(m, start);
        m->setMediaOriginTime(start);
        cell->refreshFrame();
        cell->updateSceneTimeline(m, 0);
        return cell;
    }

    void send(QEvent::Type type, QPointF p, Qt::MouseButtons buttons) {
        clock += type == QEvent::MouseButtonPress ? 5000 : 100;
        QMouseEvent e(type, p, content->mapToGlobal(p), Qt::LeftButton, buttons, Qt::NoModifier);
        e.setTimestamp(clock);
        QApplication::sendEvent(content.get(), &e);
    }
    void drag(QPointF from, QPointF to) {
        send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        send(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
        send(QEvent::MouseMove, to, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::NoButton);
    }
    void click(QPointF at) {
        send(QEvent::MouseButtonPress, at, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, at, Qt::NoButton);
    }
    // Edge zones as the press rules tell them: 10 points in from either side.
    static QPointF leftEdge(const ZVTrackMaterialView* cell) {
        return QPointF(cell->frame().x() + 6, cell->frame().center().y());
    }
    static QPointF rightEdge(const ZVTrackMaterialView* cell) {
        return QPointF(cell->frame().right() - 6, cell->frame().center().y());
    }

    // The project file's text of the timeline as it stands, records only: the root's row counters
    // and track numbers count empty rows too, and which empty rows stand after an edit and its undo
    // is the rows' business. `withRows` keeps them, for a file read and written back.
    std::string projectText() { return recordsText(fileText()); }
    static std::string recordsText(const std::string& file, bool withRows = false) {
        std::string why;
        std::optional<ZVProjectModel> m = ZVProjectModel::fromJsonText(QByteArray::fromStdString(file), &why);
        if (!m) {
            return "unreadable: " + why;
        }
        if (!withRows) {
            m->PictureInVideoCount = m->TextCount = m->FilterCount = m->OverlayCount = m->MusicCount =
                m->RecordAudioCount = 0;
        }
        m->TotalTime = m->SeekTime = 0; // the playhead and the end are the project's, not its records
        for (ZVDocTimeLineModel& t : m->TimeLine) {
            if (!withRows) {
                t.LineIndex = 0;
            }
            // Clips starting together off the main track (overlaps) come in the order their cells
            // were last added: the same records in another order are the same project.
            std::stable_sort(t.MaterialList.begin(), t.MaterialList.end(),
                             [](const ZVDocMaterialModel& a, const ZVDocMaterialModel& b) {
                                 return std::tie(a.StartTimeLine, a.FilePath, a.EndCutTime) <
                                        std::tie(b.StartTimeLine, b.FilePath, b.EndCutTime);
                             });
            // Zoom segments in time order: a press brings one to the front of the list with no undo step.
            for (ZVDocMaterialModel& clip : t.MaterialList) {
                std::stable_sort(clip.Scale.begin(), clip.Scale.end(),
                                 [](const ZVDocZoomModel& a, const ZVDocZoomModel& b) {
                                     return std::tie(a.StartTimeLine, a.EndTimeLine) <
                                            std::tie(b.StartTimeLine, b.EndTimeLine);
                                 });
            }
        }
        return m->toJsonText();
    }
    std::string fileText() {
        return savedFromTheTimeline(ZVProjectManager::sharedManager(), QString::fromStdString(dir->path()));
    }
    static bool writeText(const QString& path, const std::string& text) {
        QFile out(path);
        return out.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               out.write(text.data(), qint64(text.size())) == qint64(text.size());
    }
    // Written, read by a fresh reader and written again: the same text, rows included, or what differs.
    std::string readBackDifference() {
        const std::string file = fileText();
        const std::string text = recordsText(file, true);
        const QString path = QString::fromStdString(dir->file("step.zvp"));
        if (!writeText(path, file)) {
            return "could not write " + path.toStdString();
        }
        ZVProjectManager reader;
        if (!reader.openFile(path, AspectRationTypeFromFile)) {
            return "refused: " + reader.lastOpenError().toStdString();
        }
        reader.initProjectData({});
        const std::string again =
            recordsText(reader
                            .projectModelWithArray(reader.categoryArray(), reader.materialArrayDic(),
                                                   QString::fromStdString(dir->path()))
                            .toJsonText(),
                        true);
        const std::string inFile = difference(text, again);
        return inFile.empty()
                   ? difference(timelineBits(), recordBits(reader.categoryArray(), reader.materialArrayDic()))
                   : inFile;
    }
    // "" when equal, else the clip's name and the first line that differs, in both.
    static std::string difference(const std::string& a, const std::string& b) {
        if (a == b) {
            return {};
        }
        size_t at = 0;
        while (at < a.size() && at < b.size() && a[at] == b[at]) {
            ++at;
        }
        const auto lineAt = [at](const std::string& t) {
            const size_t from = t.rfind('\n', at == 0 ? 0 : at - 1);
            const size_t start = from == std::string::npos ? 0 : from + 1;
            return t.substr(start, t.find('\n', at) - start);
        };
        const size_t name = a.rfind("strDisplayText", at);
        const std::string clip = name == std::string::npos ? "" : a.substr(name, a.find('\n', name) - name);
        return clip + ": " + lineAt(a) + " | " + lineAt(b);
    }
    // A timeline emptied as opening a project leaves it (the engine cleared too).
    void startAfresh() {
        ZVTrackUndoManager::sharedManager().removeAllRecords();
        content->refreshUIWithCategoryArray(defaultRows(), {});
        RDVE_HANDLE vv = VEMediaManager::shareVirualVideo().hVirualVideo();
        rdVEClearScenes(vv);
        rdVEClearCaptions(vv);
        rdVEClearAudioMedias(vv);
        // Rows of a menu shown earlier go at a turn of the event loop, which a test never gives.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        foreign = ZVTrackConsistency::engineHandles();
        content->setForeignEngineHandles(foreign);
        // The editor keeps its clipboard from one project to the next; here each run starts with none,
        // so what one run copied is not pasted by the next: a right click on the empty timeline
        // selects nothing, and copying nothing empties the clipboard.
        rightClick(0, 0);
        menu().hiddenMenuView();
        content->copySelectedMaterialView();
    }

    // A project read by `reader` on the timeline, as opening it leaves it.
    void showOnTheTimeline(const ZVProjectManager& reader) {
        startAfresh();
        const auto& rows = reader.categoryArray();
        content->refreshUIWithCategoryArray(QList<ZVTrackCategoryModel>(rows.begin(), rows.end()),
                                            reader.materialArrayDic());
    }
    // The file `reader` writes of the timeline as it stands, for a file in `folder`.
    std::string savedFromTheTimeline(ZVProjectManager& reader, const QString& folder) {
        std::vector<ZVTrackCategoryModel> rows(content->dataSourceArray().cbegin(), content->dataSourceArray().cend());
        return reader.projectModelWithArray(rows, timelineClips(), folder).toJsonText();
    }
    ZVMaterialArrayDic timelineClips() const {
        ZVMaterialArrayDic clips;
        for (auto it = content->materialViewDic()->cbegin(); it != content->materialViewDic()->cend(); ++it) {
            std::vector<ZVTrackMaterialModelPtr> models;
            for (const ZVTrackMaterialView* cell : *it) {
                models.push_back(cell->materialModel());
            }
            clips.insert(it.key(), std::move(models));
        }
        return clips;
    }
    std::string timelineBits() const {
        std::vector<ZVTrackCategoryModel> rows(content->dataSourceArray().cbegin(), content->dataSourceArray().cend());
        return recordBits(rows, timelineClips());
    }

    // The timeline written as a 4:3 project (the fixture's frame), then `times` over opened by a fresh
    // reader, shown on the timeline and written again: the records of each writing.
    std::vector<std::string> reopenedTimes(int times) {
        const QString folder = QString::fromStdString(dir->path());
        const QString path = QString::fromStdString(dir->file("reopened.zvp"));
        ZVProjectManager writer;
        writer.setAspectRationType(AspectRationType4_3);
        std::string text = savedFromTheTimeline(writer, folder);
        std::vector<std::string> texts{recordsText(text)};
        for (int i = 0; i < times; ++i) {
            if (!writeText(path, text)) {
                ADD_FAILURE() << "could not write " << path.toStdString();
                break;
            }
            ZVProjectManager reader;
            if (!reader.openFile(path, AspectRationTypeFromFile)) {
                ADD_FAILURE() << "refused: " << reader.lastOpenError().toStdString();
                break;
            }
            reader.initProjectData({});
            showOnTheTimeline(reader);
            text = savedFromTheTimeline(reader, folder);
            texts.push_back(recordsText(text));
        }
        return texts;
    }

    // The open menu shows the entry, enabled.
    bool offers(quint64 type) {
        if (!menu().isVisible()) {
            return false;
        }
        for (const auto& item : menu().dataSource()) {
            const auto* e = dynamic_cast<const ZVTrackContentMenuItemModel*>(item.get());
            if (e && !e->isSplit && e->itemType == type) {
                return e->viewEnable;
            }
        }
        return false;
    }

    static inline zvtest::TempDir* dir = nullptr;
    ulong clock = 100000;
};

// ---- Faults found by the randomized run, each where a user meets it ---------------------------------

TEST_F(TrackRoundTrip, UndoAndRedoOfAMoveOntoTheSpareRowGiveTheRowsBackExactly) {
    // A clip on the first row of its kind, dragged onto the spare row below it; undone and redone.
    const quint64 kinds[] = {MaterialTypePIPPhoto, MaterialTypeText, MaterialTypeOverlay, MaterialTypeMusic,
                             MaterialTypeVoice};
    for (const quint64 kind : kinds) {
        SCOPED_TRACE("clip kind " + std::to_string(kind));
        startAfresh();
        ZVTrackMaterialModelPtr m = kind == MaterialTypePIPPhoto ? photo(kind, 1)
                                    : kind == MaterialTypeMusic  ? music(0, 1, 1)
                                    : kind == MaterialTypeVoice  ? probedClip(file("music.wav"), kind, 0, 1)
                                                                 : clip(kind, 1);
        ZVTrackMaterialView* cell = place(m, 0);
        ASSERT_TRUE(cell);
        qint64 row = -1;
        content->cellOfMaterial(m, &row);
        ASSERT_LT(row + 1, content->dataSourceArray().size());
        ASSERT_EQ(content->dataSourceArray()[row + 1].trackType(), content->dataSourceArray()[row].trackType())
            << "no spare row below: " << rowsText(*content);
        const std::string before = rowsText(*content);
        const std::string savedBefore = recordsText(fileText(), true);
        const qsizetype steps = undoCount();
        drag(cell->frame().center(), QPointF(cell->frame().center().x(), rowY(row + 1)));
        ASSERT_EQ(undoCount(), steps + 1) << "the move made no record";
        const std::string after = rowsText(*content);
        const std::string savedAfter = recordsText(fileText(), true);
        EXPECT_CONSISTENT();
        undo();
        EXPECT_EQ(rowsText(*content), before) << "undone";
        EXPECT_EQ(difference(recordsText(fileText(), true), savedBefore), "") << "undone";
        redo();
        EXPECT_EQ(rowsText(*content), after) << "redone";
        EXPECT_EQ(difference(recordsText(fileText(), true), savedAfter), "") << "redone";
        EXPECT_CONSISTENT();
    }
    startAfresh();
}

// Segments made one after another at the playhead on one main-track clip, at any speed: each reaches
// the engine beside the others (the check after each step counts them), and undoing and redoing
// them all gives back the segments and the saved project.
TEST_F(TrackRoundTrip, EveryZoomSegmentMadeAtThePlayheadReachesTheEngine) {
    for (const double speed : {1.0, 2.0, 0.5}) {
        SCOPED_TRACE("speed " + std::to_string(speed));
        startAfresh();
        ZVTrackMaterialView* cell = place(video(MaterialTypeVideo, 0, 2), 0);
        ASSERT_TRUE(cell);
        const ZVTrackMaterialModelPtr m = cell->materialModel();
        click(cell->frame().center());
        m->media()->setVideoSpeed(speed);
        content->videoSpeedChange(speed, m->indexValue());
        content->videoSpeedMouseUp(speed, m->indexValue());
        ZVTrackUndoManager::sharedManager().removeAllRecords();
        const std::string before = recordsText(fileText(), true);
        for (const double at : {0.1, 0.2, 0.9}) {
            content->setSeekTime(at * m->timelineLength());
            content->zoomMainTrackMaterialView();
            ASSERT_EQ(content->currentDragView(), cell);
            content->zoomAddToTrackVideo(m->media());
            content->zoomDoneActionNotification();
            QCoreApplication::processEvents();
            EXPECT_CONSISTENT();
        }
        ASSERT_EQ(m->media()->zoomModelArray().size(), 3u);
        const std::string after = recordsText(fileText(), true);
        while (undoCount() > 0) {
            undo();
        }
        EXPECT_TRUE(m->media()->zoomModelArray().empty());
        EXPECT_EQ(difference(recordsText(fileText(), true), before), "") << "undone";
        EXPECT_CONSISTENT();
        while (redoCount() > 0) {
            redo();
        }
        EXPECT_EQ(m->media()->zoomModelArray().size(), 3u);
        EXPECT_EQ(difference(recordsText(fileText(), true), after), "") << "redone";
        EXPECT_CONSISTENT();
    }
    startAfresh();
}

TEST_F(TrackRoundTrip, EveryCommandThatChangesTheTimelineIsOneUndoStep) {
    const struct {
        const char* what;
        std::function<void()> run;
    } cases[] = {
        {"remove empty rows", [&] { content->deleteEmptyContents(); }},
        {"add a picture-in-picture row", [&] { content->addContentAsEdit(ZVTrackCategoryModel(TrackTypePIP)); }},
        {"add an effect row", [&] { content->addContentAsEdit(ZVTrackCategoryModel(TrackTypeEffect)); }},
        {"mute from the context menu",
         [&] {
             rightClick(0.5, 0);
             ASSERT_TRUE(offers(TrackMenuItemTypeMute));
             choose(TrackMenuItemTypeMute);
         }},
        {"paste two clips",
         [&] {
             selectOnly({content->materialViewsOfTrack(0)[0], content->materialViewsOfTrack(0)[1]});
             rightClick(0.5, 0);
             choose(TrackMenuItemTypeCopy);
             rightClick(0.5, 0);
             choose(TrackMenuItemTypePaste);
             ASSERT_EQ(content->materialViewsOfTrack(0).size(), 4);
         }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        startAfresh();
        place(video(MaterialTypeVideo, 0, 2), 0);
        place(video(MaterialTypeVideo, 0, 1), 2);
        ZVTrackUndoManager::sharedManager().removeAllRecords();
        const std::string before = rowsText(*content) + recordsText(fileText(), true);
        k.run();
        const std::string after = rowsText(*content) + recordsText(fileText(), true);
        ASSERT_NE(after, before) << "the command changed nothing";
        EXPECT_EQ(undoCount(), 1);
        undo();
        EXPECT_EQ(difference(rowsText(*content) + recordsText(fileText(), true), before), "") << "undone";
        EXPECT_CONSISTENT();
        redo();
        EXPECT_EQ(difference(rowsText(*content) + recordsText(fileText(), true), after), "") << "redone";
        EXPECT_CONSISTENT();
    }
    startAfresh();
}

TEST_F(TrackRoundTrip, LeftTrimPastTheStartOfAStillOrCaptionKeepsItsCutAtZero) {
    struct Case {
        quint64 kind;
        const char* what;
    };
    const Case cases[] = {{MaterialTypePhoto, "photo"},
                          {MaterialTypePIPPhoto, "picture-in-picture photo"},
                          {MaterialTypeSubtitle, "caption"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        place(photo(MaterialTypePhoto, 2), 0);
        ZVTrackMaterialModelPtr m = k.kind == MaterialTypeSubtitle ? clip(k.kind, 1) : photo(k.kind, 1);
        ZVTrackMaterialView* cell = place(m, 1);
        if (k.kind != MaterialTypePhoto) {
            m->setMediaOriginTime(1);
            cell->refreshFrame();
            cell->updateSceneTimeline(m, 0);
        }
        const double end = m->timelineEnd();
        // A photo on the main track grows in place; elsewhere the start moves left with the edge.
        drag(leftEdge(cell), leftEdge(cell) - QPointF(60, 0));
        EXPECT_GE(m->mediaLeftTime(), 0);
        EXPECT_GT(m->timelineLength(), 1.4);
        if (k.kind != MaterialTypePhoto) {
            EXPECT_NEAR(m->timelineEnd(), end, 1e-9);
        }
        EXPECT_CONSISTENT();
        EXPECT_EQ(readBackDifference(), "");
        startAfresh();
    }
}

TEST_F(TrackRoundTrip, CutsOnTheFrameGridReadBackToTheSameMicrosecond) {
    // A cut-out a frame multiple, a speed and a transition resized to a length that is no whole
    // number of microseconds: what is read back is what was written, to the microsecond.
    const struct {
        int frames;
        double speed;
        float transition;
    } cases[] = {{5, 1.5, 0.7f}, {5, 0.75, 1}, {8, 1.25, 0.35f}, {14, 0.75, 2.3f}};
    for (const auto& k : cases) {
        SCOPED_TRACE(std::to_string(k.frames) + " frames at " + std::to_string(k.speed));
        // Cut far enough in that the transition's span lies after the source's start.
        ZVTrackMaterialModelPtr cut = video(MaterialTypeVideo, 2, 3);
        cut->media()->setVideoSpeed(k.speed);
        cut->setMediaRightTime(2 + k.frames / 30.0);
        place(cut, 0);
        place(photo(MaterialTypePhoto, 1), 1);
        ZVTrackMaterialModelPtr t = builtInTransition("dissolve");
        ASSERT_TRUE(content->addTransitionModel(t, 0));
        t->setMediaRightTime(k.transition); // as a resize leaves it
        content->updateVirualVideoTransitionAtIndex(0);
        EXPECT_CONSISTENT();
        EXPECT_EQ(readBackDifference(), "");
        startAfresh();
    }
}

TEST_F(TrackRoundTrip, TimesThatAreNoWholeMicrosecondReadBackBitForBit) {
    // Frame-grid times, lengths divided by a speed, sums of tenths and sizes taken from points: each
    // is no whole number of microseconds, and what is read back must be the very same double.
    const struct {
        const char* what;
        std::function<void()> make;
    } cases[] = {
        {"main track cuts on the frame grid at speeds",
         [&] {
             ZVTrackMaterialModelPtr a = video(MaterialTypeVideo, 1 / 30.0, 2 + 5 / 30.0);
             a->media()->setVideoSpeed(1.5);
             place(a, 0);
             place(photo(MaterialTypePhoto, 1 / 3.0), 1);
             ZVTrackMaterialModelPtr b = video(MaterialTypeVideo, 7 / 30.0, 65 / 30.0);
             b->media()->setVideoSpeed(0.75);
             place(b, 2);
         }},
        {"clips off the main track at frame times",
         [&] {
             place(video(MaterialTypeVideo, 0, 3), 0);
             placeExactly(photo(MaterialTypePIPPhoto, 0.1 + 0.2), 37 / 30.0);
             placeExactly(clip(MaterialTypeSubtitle, 2 / 3.0), 1 / 3.0);
             placeExactly(music(1 / 7.0, 3, 1.5), 0.1 + 0.2);
         }},
        {"transition lengths from a resize, zoom segments and an animation",
         [&] {
             ZVTrackMaterialModelPtr a = video(MaterialTypeVideo, 2, 4);
             auto zoom = std::make_shared<VEZoomModel>();
             zoom->setOriginRtZoom(makeSlideRect(0.2f, 0.2f, 0.6f, 0.6f));
             zoom->setStartTime(37 / 120.0);
             zoom->setDurationTime(1 / 3.0);
             a->media()->setZoomModelArray({zoom});
             place(a, 0);
             ZVTrackMaterialModelPtr b = video(MaterialTypeVideo, 0, 2);
             b->media()->setMaConfig(zv::Paths::resourcePath(QStringLiteral("animations/fade_in/config.json")));
             b->media()->setMaStartTime(0.1);
             b->media()->setMaDurationTime(1 / 3.0);
             place(b, 2);
             place(photo(MaterialTypePhoto, 1), 4);
             for (const auto& [index, length] : {std::pair{0, 84 / 120.0}, std::pair{1, 1 / 3.0}}) {
                 ZVTrackMaterialModelPtr t = builtInTransition("dissolve");
                 ASSERT_TRUE(content->addTransitionModel(t, index));
                 t->setMediaRightTime(length);
                 content->updateVirualVideoTransitionAtIndex(index);
             }
         }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        k.make();
        content->resetMainTrackMaterialView();
        EXPECT_CONSISTENT();
        EXPECT_EQ(readBackDifference(), "");

        // Opened again on the timeline: the same records, and the records the editor writes of them are
        // the records it read.
        const std::string bits = timelineBits();
        const QString folder = QString::fromStdString(dir->path());
        const QString path = QString::fromStdString(dir->file("exact.zvp"));
        ZVProjectManager writer;
        writer.setAspectRationType(AspectRationType4_3);
        const std::string text = savedFromTheTimeline(writer, folder);
        ASSERT_TRUE(writeText(path, text));
        ZVProjectManager reader;
        ASSERT_TRUE(reader.openFile(path, AspectRationTypeFromFile)) << reader.lastOpenError().toStdString();
        reader.initProjectData({});
        showOnTheTimeline(reader);
        EXPECT_CONSISTENT();
        EXPECT_EQ(difference(timelineBits(), bits), "");
        EXPECT_EQ(difference(recordsText(savedFromTheTimeline(reader, folder)), recordsText(text)), "");
        startAfresh();
    }
}

TEST_F(TrackRoundTrip, ExactSecondsGiveWayToMicrosecondsThatAnotherProgramChanged) {
    // A cut-out stored with its exact seconds, then changed in the file by hand: the microseconds win.
    place(video(MaterialTypeVideo, 0, 2 + 1 / 30.0), 0);
    std::string text = fileText();
    ASSERT_NE(text.find("\"EndCutTime\": 2033333,"), std::string::npos);
    ASSERT_NE(text.find("\"EndCutTime\": 2.033333333333333"), std::string::npos) << "the exact seconds are kept";
    text.replace(text.find("\"EndCutTime\": 2033333,"), 22, "\"EndCutTime\": 1500000,");
    const QString path = QString::fromStdString(dir->file("changed.zvp"));
    ASSERT_TRUE(writeText(path, text));
    ZVProjectManager reader;
    ASSERT_TRUE(reader.openFile(path, AspectRationTypeFromFile)) << reader.lastOpenError().toStdString();
    reader.initProjectData({});
    ASSERT_EQ(reader.materialArrayDic().value(QStringLiteral("0")).size(), 1u);
    EXPECT_EQ(reader.materialArrayDic().value(QStringLiteral("0"))[0]->mediaRightTime(), 1.5);
    startAfresh();
}

TEST_F(TrackRoundTrip, EveryMainTrackSceneEndsInTheEngineWhereTheTimelineStartsTheNextClip) {
    // Cuts on the frame grid, after a clip whose length is no whole number of microseconds: the
    // engine must count each span as the timeline packs it, not a microsecond over or short.
    const struct {
        int firstFrames, in, out;
        double speed;
    } cases[] = {{35, 1, 34, 1}, {28, 1, 40, 1}, {21, 1, 49, 1}, {7, 60, 65, 1.5}, {13, 2, 37, 0.75}};
    for (const auto& k : cases) {
        SCOPED_TRACE(std::to_string(k.firstFrames) + " frames, cut " + std::to_string(k.in) + "-" +
                     std::to_string(k.out) + " at " + std::to_string(k.speed));
        place(video(MaterialTypeVideo, 0, k.firstFrames / 30.0), 0);
        ZVTrackMaterialModelPtr cut = video(MaterialTypeVideo, k.in / 30.0, k.out / 30.0);
        cut->media()->setVideoSpeed(k.speed);
        place(cut, 1);
        place(photo(MaterialTypePhoto, 1), 2);
        content->resetMainTrackMaterialView();

        const zv::json::Json d = zvtest::describeVirtualVideo(VEMediaManager::shareVirualVideo().hVirualVideo());
        const auto main = content->mainTrackMaterialArray();
        ASSERT_EQ(main.size(), 3);
        for (qsizetype i = 0; i < main.size(); ++i) {
            const ZVTrackMaterialModelPtr& m = main[i]->materialModel();
            const zv::json::Json* scene = ZVTrackConsistency::findHandle(d, "scenes", m->hScene());
            ASSERT_TRUE(scene) << "clip " << i;
            EXPECT_EQ(scene->value("startUs", int64_t(-1)), ZVTrackGeometry::toMicroseconds(m->mediaOriginTime()))
                << "clip " << i;
            if (i + 1 < main.size()) {
                EXPECT_EQ(scene->value("endUs", int64_t(-1)),
                          ZVTrackGeometry::toMicroseconds(main[i + 1]->materialModel()->mediaOriginTime()))
                    << "clip " << i << " ends in the engine off the next clip's start";
            }
        }

        EXPECT_CONSISTENT();
        startAfresh();
    }
}

TEST_F(TrackRoundTrip, UndoOfAMainTrackTrimOrMoveGivesTheClipsBackInOrderBitForBit) {
    // Lengths on the frame grid (no whole number of microseconds): the undo restores starts that the
    // packing must compare as equal, not as a microsecond apart.
    const struct {
        const char* what;
        int clip; // the clip the mouse takes
        std::function<QPointF(const ZVTrackMaterialView*)> from;
        double dx;
    } cases[] = {
        {"right edge lengthened", 0, [](const ZVTrackMaterialView* c) { return rightEdge(c); }, 40},
        {"right edge shortened", 1, [](const ZVTrackMaterialView* c) { return rightEdge(c); }, -25},
        {"left edge trimmed", 1, [](const ZVTrackMaterialView* c) { return leftEdge(c); }, 20},
        {"moved past its neighbour", 0, [](const ZVTrackMaterialView* c) { return c->frame().center(); }, 150},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        place(video(MaterialTypeVideo, 1 / 30.0, 1 + 11 / 30.0), 0);
        place(video(MaterialTypeVideo, 7 / 30.0, 2 + 1 / 30.0), 2);
        place(video(MaterialTypeVideo, 0, 1 + 2 / 30.0), 4);
        ZVTrackUndoManager::sharedManager().removeAllRecords();
        const auto order = [&] {
            std::vector<ZVTrackMaterialModelPtr> clips;
            for (const ZVTrackMaterialView* cell : content->mainTrackMaterialArray()) {
                clips.push_back(cell->materialModel());
            }
            return clips;
        };
        const auto before = order();
        const std::string bits = timelineBits();
        drag(k.from(content->mainTrackMaterialArray()[k.clip]),
             k.from(content->mainTrackMaterialArray()[k.clip]) + QPointF(k.dx, 0));
        ASSERT_GT(undoCount(), 0) << "the drag made no record";
        EXPECT_CONSISTENT(); // no overlap on the main track
        undo();
        EXPECT_EQ(order(), before);
        EXPECT_EQ(difference(timelineBits(), bits), "");
        EXPECT_CONSISTENT();
        startAfresh();
    }
}

TEST_F(TrackRoundTrip, SnappingTheRightEdgeNeverStartsAClipBeforeZero) {
    // A caption dragged to 0 with its right edge near a neighbour's start must not snap to it.
    ZVTrackMaterialModelPtr caption = clip(MaterialTypeSubtitle, 1);
    ZVTrackMaterialView* cell = place(caption, 3);
    caption->setMediaOriginTime(3);
    cell->refreshFrame();
    ZVTrackMaterialModelPtr other = clip(MaterialTypeSubtitle, 1);
    ZVTrackMaterialView* near = place(other, 1);
    other->setMediaOriginTime(0.95); // its start is 5 points short of the caption's length
    near->refreshFrame();
    content->resetMaxSeekTime();
    const QPointF grab(cell->frame().x() + 60, cell->frame().center().y());
    drag(grab, QPointF(60 - 1, grab.y()));
    EXPECT_GE(caption->mediaOriginTime(), 0);
    EXPECT_CONSISTENT();
}

TEST_F(TrackRoundTrip, PasteIntoTheMainRowKeepsTheMainTrackListInStep) {
    place(video(MaterialTypeVideo, 0, 2), 0);
    place(photo(MaterialTypePhoto, 1), 2);
    content->clearMaterialSelected();
    rightClick(1, 0);
    choose(TrackMenuItemTypeCopy);
    rightClick(0.5, 0);
    choose(TrackMenuItemTypePaste);
    EXPECT_EQ(content->materialViewsOfTrack(0).size(), 3);
    EXPECT_EQ(content->mainTrackMaterialArray().size(), 3);
    EXPECT_CONSISTENT();
    undo();
    EXPECT_EQ(content->mainTrackMaterialArray().size(), 2);
    EXPECT_CONSISTENT();
}

TEST_F(TrackRoundTrip, ReopeningPutsEveryClipAtItsStoredTime) {
    // Flush against each other, and one over both, as the editor allows off the main track.
    std::vector<ZVTrackMaterialModelPtr> pips = {video(MaterialTypePIPVideo, 0, 1), photo(MaterialTypePIPPhoto, 1),
                                                 photo(MaterialTypePIPPhoto, 1)};
    const double starts[] = {0, 1, 0.5};
    for (size_t i = 0; i < pips.size(); ++i) {
        pips[i]->setMediaOriginTime(starts[i]);
    }
    ZVTrackMaterialModelPtr fast = music(0, 4, 2);
    fast->setMediaOriginTime(0.25);
    ZVMaterialArrayDic clips;
    clips.insert(QStringLiteral("0"), {video(MaterialTypeVideo, 0, 3)});
    clips.insert(QString::number(rowOfType(TrackTypePIP)), pips);
    clips.insert(QString::number(rowOfType(TrackTypeAudio)), {fast});
    content->refreshUIWithCategoryArray(content->dataSourceArray(), clips);
    for (size_t i = 0; i < pips.size(); ++i) {
        EXPECT_EQ(pips[i]->mediaOriginTime(), starts[i]) << "clip " << i;
    }
    EXPECT_EQ(fast->mediaOriginTime(), 0.25);
    EXPECT_DOUBLE_EQ(fast->timelineLength(), 2);
    EXPECT_CONSISTENT();
    // The file keeps the music's speed, and reading it gives the same project.
    EXPECT_NE(fileText().find("\"AudioSpeed\": 2"), std::string::npos);
    EXPECT_EQ(readBackDifference(), "");
}

TEST_F(TrackRoundTrip, AReopenedProjectSavesBackTheRecordsItWasReadFrom) {
    // Written by the editor: a clip whose media has gone since, a music clip at a speed, a transition.
    const QString gone = QString::fromStdString(dir->file("gone.mp4"));
    QFile::copy(file("tone.mp4"), gone);
    ZVTrackMaterialModelPtr first = video(MaterialTypeVideo, 0, 2);
    ZVTrackMaterialModelPtr second = probedClip(gone, MaterialTypeVideo, 0, 1);
    ZVTrackMaterialModelPtr fast = music(0, 3, 1.5);
    fast->setMediaOriginTime(0.5);
    ZVMaterialArrayDic clips;
    clips.insert(QStringLiteral("0"), {first, second});
    clips.insert(QString::number(rowOfType(TrackTypeAudio)), {fast});
    content->refreshUIWithCategoryArray(content->dataSourceArray(), clips);
    const std::string written = fileText();
    const QString path = QString::fromStdString(dir->file("reopened.zvp"));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(written.data(), qint64(written.size()));
    out.close();
    QFile::remove(gone);

    startAfresh();
    ZVProjectManager reader;
    ASSERT_TRUE(reader.openFile(path, AspectRationTypeFromFile));
    reader.initProjectData({});
    ASSERT_EQ(reader.missingMedia(), QStringList{gone});
    const auto& rows = reader.categoryArray();
    content->refreshUIWithCategoryArray(QList<ZVTrackCategoryModel>(rows.begin(), rows.end()),
                                        reader.materialArrayDic());
    EXPECT_CONSISTENT();
    EXPECT_EQ(difference(projectText(), recordsText(written)), "");
    ASSERT_EQ(content->mainTrackMaterialArray().size(), 2);
    const ZVTrackMaterialModelPtr offline = content->mainTrackMaterialArray()[1]->materialModel();
    EXPECT_TRUE(offline->isOffline());
    EXPECT_EQ(offline->media()->mediaSize(), QSizeF(64, 48)) << "the missing clip keeps its size";
}

TEST_F(TrackRoundTrip, ATransitionLongerThanTwiceItsCutOutKeepsItsSpan) {
    // Half the span reaches before the clip's cut-out point: the file cannot hold a start below 0.
    ZVTrackMaterialModelPtr first = video(MaterialTypeVideo, 0, 0.5);
    place(first, 0);
    place(photo(MaterialTypePhoto, 2), 0.5);
    ZVTrackMaterialModelPtr t = builtInTransition("dissolve");
    ASSERT_TRUE(content->addTransitionModel(t, 0));
    t->setMediaRightTime(1.6);
    content->updateVirualVideoTransitionAtIndex(0);
    EXPECT_EQ(readBackDifference(), "");
    const std::vector<std::string> texts = reopenedTimes(2);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(difference(texts[0], texts[1]), "");
    EXPECT_EQ(difference(texts[0], texts[2]), "");
    ASSERT_TRUE(content->mainTrackMaterialArray().value(0));
    const ZVTrackMaterialModelPtr back = content->mainTrackMaterialArray()[0]->materialModel()->transitionModel();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->mediaRightTime(), 1.6) << "the length as it was saved";
    EXPECT_CONSISTENT();
    startAfresh();
}

TEST_F(TrackRoundTrip, ATurnedClipKeepsItsPlacementThroughReopening) {
    for (const int angle : {90, 270, 180, 45}) {
        SCOPED_TRACE("turned " + std::to_string(angle));
        ZVTrackMaterialModelPtr main = video(MaterialTypeVideo, 0, 2);
        ZVTrackMaterialModelPtr pip = photo(MaterialTypePIPPhoto, 1);
        place(main, 0);
        place(pip, 0.5);
        for (const ZVTrackMaterialModelPtr& m : {main, pip}) {
            m->media()->setVideoRotate(angle);
        }
        const std::vector<std::string> texts = reopenedTimes(3);
        for (size_t i = 1; i < texts.size(); ++i) {
            EXPECT_EQ(difference(texts[0], texts[i]), "") << "after reopening " << i << " times";
        }
        EXPECT_CONSISTENT();
        startAfresh();
    }
}

// ---- Randomized edits through the real handlers ----------------------------------------------------

// Seeds and steps from the environment for a long run by hand (ZV_RANDOM_EDIT_SEEDS from
// ZV_RANDOM_EDIT_FIRST_SEED, ZV_RANDOM_EDIT_STEPS); CI runs 40 seeds of 300 steps in shards
// (ZV_RANDOM_EDIT_SHARD), a few short ones under the sanitizers.
int envOr(const char* name, int fallback) {
    const int v = qEnvironmentVariableIntValue(name);
    return v > 0 ? v : fallback;
}

TEST_F(TrackRoundTrip, RandomEditsKeepEverythingInStepAndUndoRedoAreExact) {
    const bool sanitizer = std::getenv("ZV_SANITIZER_RUN") != nullptr;
    const int seeds = envOr("ZV_RANDOM_EDIT_SEEDS", sanitizer ? 4 : 40);
    const int steps = envOr("ZV_RANDOM_EDIT_STEPS", sanitizer ? 100 : 300);
    // Saved and read back every this many steps (and at the end): the check after each step is the
    // timeline's own.
    const int readBackEvery = envOr("ZV_RANDOM_EDIT_READ_BACK_EVERY", 25);
    const QString smile = zv::Paths::materialsBundleRoot() + QStringLiteral("/sticker/smile/smile.webm");
    int done = 0;
    int ran = 0;
    int violations = 0;
    const int first = envOr("ZV_RANDOM_EDIT_FIRST_SEED", 1);
    qsizetype freshObjects = -1;
    // CI runs the seeds in shards side by side: "i/n" takes every n-th seed from the i-th (from 0).
    int shard = 0;
    int shards = 1;
    if (const QByteArray s = qgetenv("ZV_RANDOM_EDIT_SHARD"); s.contains('/')) {
        shard = s.split('/')[0].toInt();
        shards = std::max(1, s.split('/')[1].toInt());
    }
    for (int seed = first; seed < first + seeds; ++seed) {
        if ((seed - first) % shards != shard) {
            continue;
        }
        ++ran;
        SCOPED_TRACE("seed " + std::to_string(seed));
        // The timeline's own check ends the process on a fault: this line names the seed it was in.
        std::fprintf(stderr, "random edits: seed %d\n", seed);
        startAfresh();
        // Every seed starts from the same timeline: nothing an earlier run made stays behind. The first
        // run builds what the timeline keeps for good (its context menu's rows), so the count is
        // taken after it.
        const qsizetype objects = content->findChildren<QObject*>().size();
        if (ran == 2) {
            freshObjects = objects;
        } else if (ran > 2) {
            EXPECT_EQ(objects, freshObjects) << "objects under the timeline at a fresh start";
        }
        std::mt19937 rng{static_cast<unsigned>(seed)};
        auto pick = [&rng](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
        auto real = [&rng](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
        // A new clip of any kind the library or a panel adds.
        const auto anyClip = [&](quint64 kind) -> ZVTrackMaterialModelPtr {
            switch (kind) {
            case MaterialTypeVideo:
            case MaterialTypePIPVideo:
                return video(kind, real(0, 1), real(1.5, 3));
            case MaterialTypePhoto:
            case MaterialTypePIPPhoto:
                return photo(kind, real(0.5, 2));
            case MaterialTypeSticker:
            case MaterialTypePIPSticker:
                return probedClip(smile, kind, 0, 1);
            case MaterialTypeMusic:
                return music(0, real(1, 3), pick(2) ? 1 : 1.5);
            case MaterialTypeVoice:
                return probedClip(file("music.wav"), kind, 0, real(0.5, 2));
            case MaterialTypeEffect: // the file tells an effect from a filter by its package's folder
                return clip(kind, real(0.6, 2), zv::Paths::materialsBundleRoot() + "/effect/2_dream/config.json");
            case MaterialTypeFilter:
                return clip(kind, real(0.6, 2), zv::Paths::materialsBundleRoot() + "/filter/cool/config.json");
            default: // texts, subtitles, overlays
                return clip(kind, real(0.6, 2));
            }
        };
        const quint64 kinds[] = {MaterialTypeVideo,   MaterialTypePhoto,    MaterialTypeSticker, MaterialTypePIPVideo,
                                 MaterialTypePIPPhoto, MaterialTypePIPSticker, MaterialTypeSubtitle, MaterialTypeText,
                                 MaterialTypeEffect,  MaterialTypeFilter,   MaterialTypeOverlay, MaterialTypeMusic,
                                 MaterialTypeVoice};
        const quint64 rowKinds[] = {TrackTypePIP, TrackTypeText, TrackTypeEffect, TrackTypeOverlay, TrackTypeAudio};

        place(video(MaterialTypeVideo, 0, 2), 0);
        place(photo(MaterialTypePhoto, 1.5), 2);
        place(video(MaterialTypeVideo, 1, 3), 3.5);
        place(video(MaterialTypePIPVideo, 0, 1.5), 1);
        place(photo(MaterialTypePIPPhoto, 1), 3);
        place(music(0, 3, 1.5), 0.5);
        ZVTrackUndoManager::sharedManager().removeAllRecords();
        const auto state = [&] {
            return rowsText(*content) + "\n" + recordsText(fileText(), true) + timelineBits();
        };
        const std::string start = state();
        std::string log;

        for (int step = 0; step < steps; ++step, ++done) {
            // Row by row: the rows' hash table has another order in every process, and a seed must
            // give the same run each time.
            std::vector<ZVTrackMaterialView*> cells;
            for (qint64 row = 0; row < content->dataSourceArray().size(); ++row) {
                for (ZVTrackMaterialView* cell : content->materialViewsOfTrack(row)) {
                    cells.push_back(cell);
                }
            }
            const int op = pick(24);
            ZVTrackMaterialView* cell = cells.empty() ? nullptr : cells[size_t(pick(int(cells.size())))];
            qint64 cellRow = 0;
            if (cell) {
                content->cellOfMaterial(cell->materialModel(), &cellRow);
            }
            const qint64 rows = content->dataSourceArray().size();
            const double dx = real(-150, 150);
            switch (op) {
            case 0: // move a clip along its row
                if (cell) {
                    const QPointF from = cell->frame().center();
                    drag(from, from + QPointF(dx, 0));
                }
                break;
            case 1: // move a clip onto another row, the spare rows included
                if (cell) {
                    const QPointF from = cell->frame().center();
                    drag(from, QPointF(from.x() + dx / 3, rowY(pick(int(rows)))));
                }
                break;
            case 2:
                if (cell) {
                    drag(leftEdge(cell), leftEdge(cell) + QPointF(dx, 0));
                }
                break;
            case 3:
                if (cell) {
                    drag(rightEdge(cell), rightEdge(cell) + QPointF(dx, 0));
                }
                break;
            case 4: // split at the playhead
                if (cell) {
                    click(cell->frame().center());
                    content->setSeekTime(cell->materialModel()->mediaOriginTime() +
                                         real(0, 1) * cell->materialModel()->timelineLength());
                    content->segmentationSelectedMaterialView();
                }
                break;
            case 5:
                if (cell && cells.size() > 3) {
                    click(cell->frame().center());
                    content->deleteSelectedMaterialView();
                }
                break;
            case 6: // copy through the context menu
                if (cell) {
                    content->clearMaterialSelected();
                    rightClick(cell->materialModel()->mediaOriginTime() + 0.05, cellRow);
                    choose(TrackMenuItemTypeCopy);
                }
                break;
            case 7: { // paste, perhaps after the rows changed, at the time under a right click on any row
                rightClick(real(0, 5), pick(int(rows)));
                if (offers(TrackMenuItemTypePaste)) {
                    choose(TrackMenuItemTypePaste);
                }
                break;
            }
            case 8:
            case 9:
                undo();
                break;
            case 10:
                redo();
                break;
            case 11: { // a drop from the library on any row
                auto data = std::make_unique<QMimeData>();
                const ZVTrackMaterialModelPtr m = anyClip(kinds[pick(std::size(kinds))]);
                data->setData(ZVTrackContent::kClipDragMimeType, m->dragPayload().toUtf8());
                const QPointF at(real(0, 700), rowY(pick(int(rows))));
                if (content->dropDestinationViewDraggingEntered(nullptr, data.get(), at)) {
                    content->dropDestinationViewDraggingUpdated(nullptr, at);
                    content->dropDestinationViewPerformDragOperation(nullptr, at);
                }
                content->dropDestinationViewDraggingEnded(nullptr, at);
                break;
            }
            case 12: // a built-in transition dropped near a junction of the main track
                content->addMaterialViewWithSeekTime(builtInTransition("dissolve"), real(0, 8));
                break;
            case 13: // a freeze frame at the playhead
                if (cell) {
                    click(cell->frame().center());
                    content->setSeekTime(cell->materialModel()->mediaOriginTime() +
                                         real(0, 1) * cell->materialModel()->timelineLength());
                    content->freezeFrameSelectedMaterialView();
                }
                break;
            case 14: // a voice-over recorded from the playhead
                content->setSeekTime(real(0, 6));
                content->startRecord();
                content->recordingAudio(1);
                content->stopRecord(file("music.wav"));
                break;
            case 15: { // a zoom segment made at the playhead and kept, beside the clip's others
                content->setSeekTime(real(0, content->maxMainSeekTime()));
                content->zoomMainTrackMaterialView();
                if (ZVTrackMaterialView* zoomed = content->currentZoomView() ? content->currentDragView() : nullptr) {
                    // The zoom panel applies the selected segment, then its Done keeps it.
                    content->zoomAddToTrackVideo(zoomed->materialModel()->media());
                    content->zoomDoneActionNotification();
                }
                break;
            }
            case 16:
            case 17: // a clip of any kind added at the playhead (the library's double click, a panel's add)
                content->setSeekTime(real(0, 6));
                content->addMaterialViewWithSeekTime(anyClip(kinds[pick(std::size(kinds))]), content->seekTime());
                break;
            case 18: // a row from the add-track menu
                content->addContentAsEdit(ZVTrackCategoryModel(rowKinds[pick(std::size(rowKinds))]));
                break;
            case 19: // the add-track menu's "remove empty rows"
                content->deleteEmptyContents();
                break;
            case 20: // mute or unmute from the context menu
                if (cell) {
                    content->clearMaterialSelected();
                    rightClick(cell->materialModel()->mediaOriginTime() + 0.05, cellRow);
                    if (offers(TrackMenuItemTypeMute)) {
                        choose(TrackMenuItemTypeMute);
                    }
                }
                break;
            case 21: // a speed set in the clip editor and kept with its Done
                if (cell && cell->materialModel()->media() &&
                    // The kinds whose medium has a speed, on every row.
                    std::set<quint64>{MaterialTypeVideo, MaterialTypeSticker, MaterialTypePIPVideo,
                                      MaterialTypePIPSticker}
                        .count(cell->materialModel()->materialType())) {
                    click(cell->frame().center());
                    const ZVTrackMaterialModelPtr m = cell->materialModel();
                    const VEMediaPtr before = m->media()->copyKeepingSound();
                    const double speed = std::array{0.5, 1.0, 1.5, 2.0}[size_t(pick(4))];
                    m->media()->setVideoSpeed(speed);
                    content->videoSpeedChange(speed, m->indexValue());
                    content->videoSpeedMouseUp(speed, m->indexValue());
                    auto record = std::make_shared<ZVUndoEditMaterialModel>();
                    record->setMaterialModel(m);
                    record->setOriginMedia(before);
                    record->setChangedMedia(m->media());
                    content->registerEditMedia(record);
                }
                break;
            case 22: // the sound of a clip split off onto an audio row
                if (cell) {
                    content->clearMaterialSelected();
                    rightClick(cell->materialModel()->mediaOriginTime() + 0.05, cellRow);
                    if (offers(TrackMenuItemTypeSplitAudio)) {
                        choose(TrackMenuItemTypeSplitAudio);
                    }
                }
                break;
            default: // a click that selects and changes nothing
                if (cell) {
                    click(cell->frame().center());
                }
                break;
            }
            menu().hiddenMenuView();
            log += std::to_string(op) + " ";
            QCoreApplication::processEvents(); // the timeline's own check runs here too
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            const std::vector<std::string> found = problems();
            const std::string readBack = step % readBackEvery == 0 ? readBackDifference() : std::string();
            if (!found.empty() || !readBack.empty()) {
                ++violations;
                ADD_FAILURE() << "after step " << step << " (operations " << log << "):\n" << joined(found) << readBack;
                break;
            }
        }
        EXPECT_EQ(readBackDifference(), "") << "operations " << log;
        // The furthest state the history holds (the run may have ended on an undo).
        while (redoCount() > 0) {
            redo();
        }
        const std::string end = state();
        while (undoCount() > 0) {
            undo();
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(difference(state(), start), "") << "undo all the way (operations " << log << ")";
        EXPECT_CONSISTENT();
        while (redoCount() > 0) {
            redo();
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(difference(state(), end), "") << "redo all the way (operations " << log << ")";
        EXPECT_CONSISTENT();
        // Saved, opened again and saved: the same project.
        const std::vector<std::string> texts = reopenedTimes(1);
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(difference(texts[0], texts[1]), "") << "reopened (operations " << log << ")";
        EXPECT_CONSISTENT();
    }
    std::printf("random edits: %d steps over %d seeds, %d violations\n", done, ran, violations);
}

// ---- Golden projects: one file per kind of content, checked in, read and written back byte for byte ---

// The root's fields that describe the machine that saved (display, system, version, screen) are the
// machine's, not the project's: compared as the golden file has them.
std::string withMachineOf(const std::string& written, const std::string& golden) {
    std::optional<ZVProjectModel> w = ZVProjectModel::fromJsonText(QByteArray::fromStdString(written), nullptr);
    const std::optional<ZVProjectModel> g = ZVProjectModel::fromJsonText(QByteArray::fromStdString(golden), nullptr);
    if (!w || !g) {
        return written;
    }
    w->DisplayDevice = g->DisplayDevice;
    w->OperatingSystem = g->OperatingSystem;
    w->ProjectVer = g->ProjectVer;
    w->ScreenWidth = g->ScreenWidth;
    w->ScreenHeight = g->ScreenHeight;
    return w->toJsonText();
}

struct GoldenKind {
    const char* name;
    // Rows (by type) and the clips of each row, as the project holds them.
    std::function<std::vector<std::pair<quint64, std::vector<ZVTrackMaterialModelPtr>>>(
        const std::function<QString(const char*)>& file)>
        make;
};

std::vector<GoldenKind> goldenKinds() {
    using Rows = std::vector<std::pair<quint64, std::vector<ZVTrackMaterialModelPtr>>>;
    using File = std::function<QString(const char*)>;
    const auto transition = [](const char* name, double seconds) {
        ZVTrackMaterialModelPtr t = builtInTransition(name);
        t->setMediaRightTime(seconds);
        return t;
    };
    const auto at = [](ZVTrackMaterialModelPtr m, double start) {
        m->setMediaOriginTime(start);
        return m;
    };
    return {
        {"transitions",
         [=](const File& f) {
             auto a = probedClip(f("tone.mp4"), MaterialTypeVideo, 0, 2);
             a->setTransitionModel(transition("dissolve", 0.5));
             auto b = at(probedClip(f("blue.png"), MaterialTypePhoto, 0, 1.5), 2);
             b->setTransitionModel(transition("blinds_h", 1));
             auto c = at(probedClip(f("tone.mp4"), MaterialTypeVideo, 1, 3), 3.5);
             return Rows{{TrackTypeMain, {a, b, c}}};
         }},
        {"stickers",
         [=](const File& f) {
             const QString smile = zv::Paths::materialsBundleRoot() + QStringLiteral("/sticker/smile/smile.webm");
             auto a = probedClip(f("tone.mp4"), MaterialTypeVideo, 0, 2);
             auto b = at(probedClip(smile, MaterialTypeSticker, 0, 1), 2);
             auto pip = at(probedClip(smile, MaterialTypePIPSticker, 0, 1), 0.5);
             pip->media()->setShowRect(makeSlideRect(0.1f, 0.1f, 0.4f, 0.4f));
             return Rows{{TrackTypeMain, {a, b}}, {TrackTypePIP, {pip}}};
         }},
        {"music-speed",
         [=](const File& f) {
             auto a = probedClip(f("tone.mp4"), MaterialTypeVideo, 0, 3);
             auto music = at(probedClip(f("music.wav"), MaterialTypeMusic, 0.5, 4), 0.25);
             music->audio()->setAudioSpeed(1.5);
             auto voice = at(probedClip(f("music.wav"), MaterialTypeVoice, 0, 1), 1);
             voice->audio()->setAudioSpeed(0.5);
             return Rows{{TrackTypeMain, {a}}, {TrackTypeAudio, {music}}, {TrackTypeRecord, {voice}}};
         }},
        {"subtitles",
         [=](const File& f) {
             auto a = probedClip(f("tone.mp4"), MaterialTypeVideo, 0, 3);
             auto caption = at(clip(MaterialTypeSubtitle, 1.5), 0.5);
             auto words = std::make_shared<ZVSubtitleTextModel>();
             words->setTextContent(QStringLiteral("Hello\n世界"));
             words->setFontSize(32);
             caption->setSubtitleArray({words});
             return Rows{{TrackTypeMain, {a}}, {TrackTypeSubtitle, {caption}}};
         }},
        {"zooms",
         [=](const File& f) {
             auto a = probedClip(f("tone.mp4"), MaterialTypeVideo, 0, 3);
             auto zoom = std::make_shared<VEZoomModel>();
             zoom->setOriginRtZoom(makeSlideRect(0.2f, 0.2f, 0.6f, 0.6f));
             zoom->setStartTime(0.5);
             zoom->setDurationTime(1);
             a->media()->setZoomModelArray({zoom});
             return Rows{{TrackTypeMain, {a}}};
         }},
        {"mosaic",
         [=](const File& f) {
             auto a = probedClip(f("tone.mp4"), MaterialTypeVideo, 0, 3);
             auto mosaic = std::make_shared<VEMosaicModel>();
             mosaic->setOriginRtMosaic(makeSlideRect(0, 0, 0.5f, 0.5f));
             a->media()->setMosaicModelArray({mosaic});
             return Rows{{TrackTypeMain, {a}}};
         }},
        {"crop",
         [=](const File& f) {
             auto a = probedClip(f("tone.mp4"), MaterialTypeVideo, 0, 3);
             a->media()->setOriginClipRect(makeSlideRect(0.1f, 0.2f, 0.9f, 0.8f));
             a->media()->setClipRect(makeSlideRect(0.1f, 0.2f, 0.9f, 0.8f));
             return Rows{{TrackTypeMain, {a}}};
         }},
        {"animations",
         [=](const File& f) {
             auto a = probedClip(f("tone.mp4"), MaterialTypeVideo, 0, 3);
             auto pip = at(probedClip(f("blue.png"), MaterialTypePIPPhoto, 0, 2), 0.5);
             pip->media()->setShowRect(makeSlideRect(0.5f, 0.5f, 1, 1));
             pip->media()->setMaConfig(zv::Paths::resourcePath(QStringLiteral("animations/fade_in/config.json")));
             pip->media()->setMaDurationTime(0.5);
             return Rows{{TrackTypeMain, {a}}, {TrackTypePIP, {pip}}};
         }},
    };
}

QString goldenSource(const char* name) {
    return QStringLiteral(ZV_TEST_SOURCE_DIR "/fixtures/projects/golden/%1.zvp").arg(QLatin1String(name));
}

// Writes the golden files again (ZV_WRITE_GOLDEN_PROJECTS=1), as the editor saves each project once
// it has opened it, media named beside the file.
TEST_F(TrackRoundTrip, WritesTheGoldenProjectsWhenAsked) {
    if (qEnvironmentVariableIntValue("ZV_WRITE_GOLDEN_PROJECTS") != 1) {
        GTEST_SKIP() << "only when asked";
    }
    const QString folder = QString::fromStdString(dir->path());
    for (const GoldenKind& kind : goldenKinds()) {
        std::vector<ZVTrackCategoryModel> rows;
        ZVMaterialArrayDic clips;
        for (const auto& [type, list] : kind.make([](const char* name) { return file(name); })) {
            clips.insert(QString::number(rows.size()), list);
            rows.emplace_back(type);
        }
        const QString path = folder + QStringLiteral("/%1.zvp").arg(QLatin1String(kind.name));
        std::string text = ZVProjectManager().projectModelWithArray(rows, clips, folder).toJsonText();
        // Twice through the editor: records made here are placed on the first opening, and the
        // golden file is what the editor writes of a project it has opened.
        for (int pass = 0; pass < 2; ++pass) {
            // The media beside the file, in the file's own relative form.
            const std::string absolute = "\"" + QString(folder + "/").replace('/', "\\\\").toStdString();
            for (size_t at = text.find(absolute); at != std::string::npos; at = text.find(absolute, at)) {
                text.replace(at, absolute.size(), "\"?");
            }
            // Covers are thumbnails of this run's cache: one path that names no file on any machine.
            text = std::regex_replace(text, std::regex(R"("MaterialCover": "[^"]*")"),
                                      "\"MaterialCover\": \"\\\\zv-golden\\\\thumb.jpg\"");
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(text.data(), qint64(text.size()));
            out.close();
            ZVProjectManager reader;
            ASSERT_TRUE(reader.openFile(path, AspectRationTypeFromFile)) << reader.lastOpenError().toStdString();
            reader.initProjectData({});
            showOnTheTimeline(reader);
            text = savedFromTheTimeline(reader, folder);
        }
        QFile golden(goldenSource(kind.name));
        ASSERT_TRUE(golden.open(QIODevice::WriteOnly | QIODevice::Truncate));
        golden.write(text.data(), qint64(text.size()));
    }
}

TEST_F(TrackRoundTrip, GoldenProjectsWriteBackByteForByteOpenedEditedAndUndone) {
    const QString folder = QString::fromStdString(dir->path());
    for (const GoldenKind& kind : goldenKinds()) {
        SCOPED_TRACE(kind.name);
        QFile source(goldenSource(kind.name));
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        const std::string golden = source.readAll().toStdString();
        const QString path = folder + QStringLiteral("/%1.zvp").arg(QLatin1String(kind.name));
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(goldenSource(kind.name), path));

        // Read and written by the project layer alone.
        ZVProjectManager reader;
        ASSERT_TRUE(reader.openFile(path, AspectRationTypeFromFile)) << reader.lastOpenError().toStdString();
        reader.initProjectData({});
        ASSERT_TRUE(reader.missingMedia().isEmpty()) << reader.missingMedia().join(' ').toStdString();
        const auto written = [&](const std::vector<ZVTrackCategoryModel>& rows, const ZVMaterialArrayDic& clips) {
            return withMachineOf(reader.projectModelWithArray(rows, clips, folder).toJsonText(), golden);
        };
        EXPECT_EQ(difference(golden, written(reader.categoryArray(), reader.materialArrayDic())), "");

        // Shown on the timeline and saved from it, then again after an edit and its undo.
        showOnTheTimeline(reader);
        EXPECT_CONSISTENT();
        const auto fromTimeline = [&] { return withMachineOf(savedFromTheTimeline(reader, folder), golden); };
        EXPECT_EQ(difference(golden, fromTimeline()), "") << "saved from the timeline";
        ZVTrackMaterialView* first = content->mainTrackMaterialArray().value(0);
        ASSERT_TRUE(first);
        drag(leftEdge(first), leftEdge(first) + QPointF(30, 0)); // the right edge holds a transition's grip
        ASSERT_GT(undoCount(), 0) << "the trim made a record";
        undo();
        EXPECT_CONSISTENT();
        EXPECT_EQ(difference(golden, fromTimeline()), "") << "trimmed and undone";
    }
    startAfresh();
}

} // namespace
