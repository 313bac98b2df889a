/*
 * Checks the undo history of the timeline, from the two stacks of records up to the clips that
 * undo and redo take away and bring back. An edit on the content registers a record with the
 * shared manager and posts a state change; undo or redo moves the top record to the other stack
 * and hands it to a block, which passes it to the content to be applied. The manager is one object
 * for the whole process, so the expected counts hold only if its stacks are empty when a test
 * starts. Records keep clip models and copies of settings, not cells, so they stay usable after a
 * cell is deleted.
 */
#include "timeline_test_support.h"

#include "fixtures/media_fixtures.h"
#include "kit/ZVFlippedView.h"
#include "support/test_paths.h"

#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"

#include <gtest/gtest.h>

using namespace tltest;

namespace {

class TrackUndo : public ::testing::Test, public TimelineFixture {
protected:
    void SetUp() override {
        // Registered after the fixture has built its timeline, so the count starts at 0 for each
        // test. The lambda holds this object and the centre outlives it, which is why TearDown has
        // to remove the observer.
        zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::UndoRedoStateChangedNotification,
                                                            [this](const auto&) { ++stateChanges; });
    }
    void TearDown() override { zv::NotificationCenter::defaultCenter().removeObserver(this); }

    ZVTrackUndoManager& manager() { return ZVTrackUndoManager::sharedManager(); }
    int stateChanges = 0;
};

TEST_F(TrackUndo, ManagerMovesRecordsBetweenItsStacks) {
    auto& m = manager();
    auto r1 = std::make_shared<ZVUndoEditMusicModel>();
    auto r2 = std::make_shared<ZVUndoTailorMediaModel>();
    std::vector<std::tuple<bool, bool, ZVTrackUndoModelPtr>> calls;
    // The two flags tell whether undo and redo are possible after the move, and the record is the
    // one that was registered or moved.
    auto block = [&](bool u, bool r, const ZVTrackUndoModelPtr& rec) { calls.emplace_back(u, r, rec); };

    m.registerUndoWithModel(r1, block);
    m.registerUndoWithModel(r2, block);
    EXPECT_EQ(m.undoArray(), (QList<ZVTrackUndoModelPtr>{r1, r2}));
    EXPECT_TRUE(m.redoArray().isEmpty());
    EXPECT_EQ(calls.back(), std::make_tuple(true, false, ZVTrackUndoModelPtr(r2)));

    m.undoWithFinishBlock(block);
    EXPECT_EQ(m.undoArray(), (QList<ZVTrackUndoModelPtr>{r1}));
    EXPECT_EQ(m.redoArray(), (QList<ZVTrackUndoModelPtr>{r2}));
    EXPECT_EQ(calls.back(), std::make_tuple(true, true, ZVTrackUndoModelPtr(r2)));
    m.undoWithFinishBlock(block);
    // The last element of each array is its top: after both undos the redo stack holds r2, r1, so
    // r1, the record undone last, is the first to be redone.
    EXPECT_EQ(calls.back(), std::make_tuple(false, true, ZVTrackUndoModelPtr(r1)));
    EXPECT_EQ(m.redoArray(), (QList<ZVTrackUndoModelPtr>{r2, r1}));

    const auto before = calls.size();
    m.undoWithFinishBlock(block);
    EXPECT_EQ(calls.size(), before) << "an empty stack calls nothing";

    m.redoWithFinishBlock(block);
    EXPECT_EQ(m.undoArray(), (QList<ZVTrackUndoModelPtr>{r1}));
    EXPECT_EQ(calls.back(), std::make_tuple(true, true, ZVTrackUndoModelPtr(r1)));

    auto r3 = std::make_shared<ZVUndoEditMusicModel>();
    // At this point r2 is still waiting to be redone and has to go, because it belongs to a course
    // of edits that the new one has left. The block may be null.
    m.registerUndoWithModel(r3, nullptr);
    EXPECT_TRUE(m.redoArray().isEmpty()) << "registering drops what could be redone";
    EXPECT_EQ(m.undoArray(), (QList<ZVTrackUndoModelPtr>{r1, r3}));
    // The redo stack is empty again, so nothing moves and the count stays at 2.
    m.redoWithFinishBlock(block);
    EXPECT_EQ(m.undoArray().size(), 2);

    m.removeAllRecords();
    EXPECT_TRUE(m.undoArray().isEmpty());
    EXPECT_TRUE(m.redoArray().isEmpty());
}

TEST_F(TrackUndo, EachAddRegistersOneRecordAndPostsTheState) {
    ZVTrackContent& c = *content;
    auto* cell = c.addMaterialViewWithSeekTime(clip(MaterialTypePIPPhoto, 2), 0);
    ASSERT_EQ(manager().undoArray().size(), 1);
    EXPECT_EQ(stateChanges, 1);
    auto add = std::dynamic_pointer_cast<ZVUndoAddMaterialModel>(manager().undoArray().first());
    ASSERT_TRUE(add);
    EXPECT_EQ(add->undoType(), UndoTypeAddMaterial);
    EXPECT_EQ(add->trackMaterialModel(), cell->materialModel()) << "the clip record, not its cell";
    EXPECT_EQ(add->trackIndex(), 1);
    EXPECT_CONSISTENT();

    // A project being loaded registers nothing.
    c.setRegistersUndo(false);
    c.addMaterialViewWithSeekTime(clip(MaterialTypePIPPhoto, 2), 0);
    EXPECT_EQ(manager().undoArray().size(), 1);
    c.setRegistersUndo(true);

    // The add made while registering was off posted nothing, so this is only the second change.
    c.removeAllUndoRecords();
    EXPECT_TRUE(manager().undoArray().isEmpty());
    EXPECT_EQ(stateChanges, 2) << "the toolbar learns the stacks were emptied";
}

// A kind of record nothing can undo yet is refused, so that no record moves to the redo stack
// doing nothing.
TEST_F(TrackUndo, RecordsWithoutAnUndoStepAreRefused) {
    ZVTrackContent& c = *content;
    c.addMaterialViewWithSeekTime(clip(MaterialTypePIPPhoto, 2), 0);
    ASSERT_EQ(manager().undoArray().size(), 1);
    const int changes = stateChanges;
    for (quint64 kind = UndoTypeDeleteMaterial; kind <= UndoTypeEditMusic; ++kind) {
        if (ZVTrackContent::hasUndoStep(kind)) {
            continue; // kinds the timeline can undo are tested with their edits
        }
        EXPECT_FALSE(c.registerUndoWithModel(std::make_shared<ZVTrackUndoModel>(kind))) << kind;
    }
    EXPECT_FALSE(c.registerEditText(std::make_shared<ZVUndoEditTextModel>()));
    EXPECT_FALSE(c.registerUndoWithModel(nullptr));
    EXPECT_EQ(manager().undoArray().size(), 1);
    EXPECT_EQ(stateChanges, changes);
    // The loop above skips a kind that has a step, and would accept without complaint that one of
    // these had lost its own; this list pins the kinds that must keep it.
    for (quint64 kind : {UndoTypeAddMaterial, UndoTypeDeleteMaterial, UndoTypeSegmentation, UndoTypeFreezeFrame,
                         UndoTypeDeleteZoom, UndoTypeTailorMedia, UndoTypeAddZoom, UndoTypeChangeZoom,
                         UndoTypeMosaicMedia, UndoTypeEditMaterial, UndoTypeEditMusic}) {
        EXPECT_TRUE(ZVTrackContent::hasUndoStep(kind)) << kind;
    }
}

TEST_F(TrackUndo, UndoAndRedoOfAnAddKeepTheClipAndItsTime) {
    ZVTrackContent& c = *content;
    c.addMaterialViewWithSeekTime(clip(MaterialTypePhoto, 2), 0);
    // The clip models are held here, not the cells: undo deletes the cell, and redo shows the same
    // model in a cell again.
    const ZVTrackMaterialModelPtr second = c.addMaterialViewWithSeekTime(clip(MaterialTypePhoto, 3), 0)->materialModel();
    c.setSeekTime(0.5);
    const ZVTrackMaterialModelPtr pip = c.addMaterialViewWithSeekTime(clip(MaterialTypePIPPhoto, 1), 0)->materialModel();
    ASSERT_EQ(rowTypes(c), (std::vector<quint64>{0, 1, 1, 3, 6, 7}));
    EXPECT_CONSISTENT();

    // The manager only moves the record between the stacks; the block it calls is what changes the
    // timeline.
    auto apply = [&](bool undo) {
        auto block = [&](bool, bool, const ZVTrackUndoModelPtr& r) {
            undo ? c.undoActionWithModel(r) : c.redoActionWithModel(r);
        };
        undo ? manager().undoWithFinishBlock(block) : manager().redoWithFinishBlock(block);
    };

    apply(true); // the picture-in-picture add
    EXPECT_EQ(c.cellOfMaterial(pip), nullptr);
    EXPECT_TRUE(c.materialViewsOfTrack(1).isEmpty());
    EXPECT_EQ(rowTypes(c), (std::vector<quint64>{0, 1, 3, 6, 7})) << "the spare row went with it";
    EXPECT_EQ(c.currentDragView(), nullptr);
    EXPECT_GE(delegate.deletes, 1);
    EXPECT_CONSISTENT();

    apply(true); // the second main-track clip
    EXPECT_EQ(c.cellOfMaterial(second), nullptr);
    EXPECT_EQ(c.mainTrackMaterialArray().size(), 1);
    // Only the first clip is left on the main track, so the end falls from 5 s back to 2 s.
    EXPECT_DOUBLE_EQ(c.maxSeekTime(), 2);
    EXPECT_CONSISTENT();

    // Later scale changes do not matter: the record keeps times, not positions.
    c.setSecondWidth(37.5);
    // The last one undone comes back first, so this is the main-track clip. It starts at 2 s,
    // behind the 2-second clip, and at the new scale that is 2 * 37.5 = 75 points.
    apply(false);
    qint64 row = -1;
    ZVTrackMaterialView* again = c.cellOfMaterial(second, &row);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(row, 0);
    EXPECT_FALSE(again->isHidden());
    EXPECT_DOUBLE_EQ(second->mediaOriginTime(), 2);
    EXPECT_DOUBLE_EQ(again->frame().x(), 2 * 37.5);
    EXPECT_DOUBLE_EQ(c.maxSeekTime(), 5);
    EXPECT_CONSISTENT();

    apply(false);
    ASSERT_NE(c.cellOfMaterial(pip, &row), nullptr);
    EXPECT_EQ(row, 1);
    EXPECT_DOUBLE_EQ(pip->mediaOriginTime(), 0.5);
    EXPECT_EQ(rowTypes(c), (std::vector<quint64>{0, 1, 1, 3, 6, 7}));
    EXPECT_EQ(manager().undoArray().size(), 3);
    EXPECT_TRUE(manager().redoArray().isEmpty());
    EXPECT_CONSISTENT();
}

TEST_F(TrackUndo, AnUndoneCellIsGoneAndItsEngineObjectsToo) {
    ZVTrackContent& c = *content;
    zvtest::TempDir dir;
    const std::string red = dir.file("red.png");
    ASSERT_TRUE(zvtest::makeColorImage(red, "red", 320, 240));
    // A QPointer turns null when its object is deleted, so it shows whether the cell is really
    // gone. The clip uses a real image because the test needs a scene to exist before the undo.
    QPointer<ZVTrackMaterialView> undone =
        c.addMaterialViewWithSeekTime(clip(MaterialTypePIPPhoto, 1, QString::fromStdString(red)), 0);
    ASSERT_NE(undone->materialModel()->hScene(), nullptr);
    EXPECT_CONSISTENT();
    manager().undoWithFinishBlock([&](bool, bool, const ZVTrackUndoModelPtr& r) { c.undoActionWithModel(r); });
    EXPECT_TRUE(undone.isNull()) << "records hold clip records, never cells";
    EXPECT_CONSISTENT();
    manager().redoWithFinishBlock([&](bool, bool, const ZVTrackUndoModelPtr& r) { c.redoActionWithModel(r); });
    EXPECT_CONSISTENT();
}

TEST_F(TrackUndo, RecordsKeepCopiesOfWhatTheyRestore) {
    auto media = std::make_shared<VEMedia>();
    auto zoom = std::make_shared<VEZoomModel>();
    zoom->setStartTime(1);
    media->zoomModelArrayRef().push_back(zoom);
    media->setVideoSpeed(2);
    auto audio = std::make_shared<VEAudio>();
    audio->setAudioSpeed(1.5);

    ZVUndoAddZoomModel addZoom;
    // The records are given the clip's own objects and have to copy them deeply enough: the zoom
    // inside the list and not just the list, or the later change of its start time to 5 would show
    // through.
    addZoom.setZoomModelArray(media->zoomModelArray());
    ZVUndoChangeZoomModel changeZoom;
    changeZoom.setChangedZoomModel(zoom);
    ZVUndoEditMaterialModel edit;
    edit.setOriginMedia(media);
    ZVUndoEditMusicModel music;
    music.setOriginAudio(audio);
    auto param = std::make_shared<SubtitleParam>();
    param->setTextContent(QStringLiteral("before"));
    ZVUndoTextField field(QRectF(0, 0, 10, 10), param, param);

    // Later edits of the clip's own objects.
    zoom->setStartTime(5);
    media->setVideoSpeed(4);
    audio->setAudioSpeed(3);
    param->setTextContent(QStringLiteral("after"));

    ASSERT_EQ(addZoom.zoomModelArray().size(), 1u);
    EXPECT_NE(addZoom.zoomModelArray()[0], zoom);
    EXPECT_EQ(addZoom.zoomModelArray()[0]->startTime(), 1);
    EXPECT_EQ(changeZoom.changedZoomModel()->startTime(), 1);
    EXPECT_EQ(edit.originMedia()->videoSpeed(), 2);
    EXPECT_EQ(music.originAudio()->audioSpeed(), 1.5);
    EXPECT_EQ(field.param->textContent(), QStringLiteral("before"));
    EXPECT_EQ(edit.undoType(), UndoTypeEditMaterial);
    EXPECT_EQ(ZVUndoDeleteZoomModel().undoType(), UndoTypeDeleteZoom);
}

TEST_F(TrackUndo, UnknownKindStillPausesClearsAndReports) {
    ZVTrackContent& c = *content;
    c.addMaterialViewWithSeekTime(clip(MaterialTypePIPPhoto, 1), 0);
    ASSERT_NE(c.currentDragView(), nullptr);
    // Drops what the add may have reported, so that the single seek time expected below comes from
    // the undo.
    delegate.seekTimes.clear();
    c.undoActionWithModel(std::make_shared<ZVTrackUndoModel>(99));
    EXPECT_EQ(c.currentDragView(), nullptr);
    EXPECT_EQ(delegate.seekTimes.size(), 1u);
}

} // namespace
