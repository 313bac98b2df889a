#include "timeline_test_support.h"

#include "kit/ZVFlippedView.h"

#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"

#include <gtest/gtest.h>

using namespace tltest;

namespace {

class TrackUndo : public ::testing::Test, public TimelineFixture {
protected:
    void SetUp() override {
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
    EXPECT_EQ(calls.back(), std::make_tuple(false, true, ZVTrackUndoModelPtr(r1)));
    EXPECT_EQ(m.redoArray(), (QList<ZVTrackUndoModelPtr>{r2, r1}));

    const auto before = calls.size();
    m.undoWithFinishBlock(block);
    EXPECT_EQ(calls.size(), before) << "an empty stack calls nothing";

    m.redoWithFinishBlock(block);
    EXPECT_EQ(m.undoArray(), (QList<ZVTrackUndoModelPtr>{r1}));
    EXPECT_EQ(calls.back(), std::make_tuple(true, true, ZVTrackUndoModelPtr(r1)));

    auto r3 = std::make_shared<ZVUndoEditMusicModel>();
    m.registerUndoWithModel(r3, nullptr);
    EXPECT_TRUE(m.redoArray().isEmpty()) << "registering drops what could be redone";
    EXPECT_EQ(m.undoArray(), (QList<ZVTrackUndoModelPtr>{r1, r3}));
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
    EXPECT_EQ(add->trackMaterialView().get(), cell);
    EXPECT_EQ(add->trackIndex(), 1);

    // A project being loaded registers nothing.
    c.setRegistersUndo(false);
    c.addMaterialViewWithSeekTime(clip(MaterialTypePIPPhoto, 2), 0);
    EXPECT_EQ(manager().undoArray().size(), 1);
    c.setRegistersUndo(true);

    c.removeAllUndoRecords();
    EXPECT_TRUE(manager().undoArray().isEmpty());
    EXPECT_EQ(stateChanges, 2) << "the toolbar learns the stacks were emptied";
}

TEST_F(TrackUndo, UndoAndRedoOfAnAddUseTheSameCell) {
    ZVTrackContent& c = *content;
    c.addMaterialViewWithSeekTime(clip(MaterialTypePhoto, 2), 0);
    auto* second = c.addMaterialViewWithSeekTime(clip(MaterialTypePhoto, 3), 0);
    auto* pip = c.addMaterialViewWithSeekTime(clip(MaterialTypePIPPhoto, 1), 0);
    ASSERT_EQ(rowTypes(c), (std::vector<quint64>{0, 1, 1, 3, 6, 7}));

    auto apply = [&](bool undo) {
        auto block = [&](bool, bool, const ZVTrackUndoModelPtr& r) {
            undo ? c.undoActionWithModel(r) : c.redoActionWithModel(r);
        };
        undo ? manager().undoWithFinishBlock(block) : manager().redoWithFinishBlock(block);
    };

    apply(true); // the picture-in-picture add
    EXPECT_TRUE(pip->isHidden());
    EXPECT_TRUE(c.materialViewsOfTrack(1).isEmpty());
    EXPECT_EQ(rowTypes(c), (std::vector<quint64>{0, 1, 3, 6, 7})) << "the spare row went with it";
    EXPECT_EQ(c.currentDragView(), nullptr);
    EXPECT_GE(delegate.deletes, 1);

    apply(true); // the second main-track clip
    EXPECT_TRUE(second->isHidden());
    EXPECT_EQ(c.mainTrackMaterialArray().size(), 1);
    EXPECT_DOUBLE_EQ(c.maxSeekTime(), 2);

    apply(false);
    EXPECT_FALSE(second->isHidden());
    EXPECT_EQ(c.materialViewsOfTrack(0).size(), 2);
    EXPECT_DOUBLE_EQ(seconds(second), 2);
    EXPECT_DOUBLE_EQ(c.maxSeekTime(), 5);

    apply(false);
    EXPECT_EQ(c.materialViewsOfTrack(1), (ZVTrackMaterialViewArray{pip}));
    EXPECT_FALSE(pip->isHidden());
    EXPECT_EQ(rowTypes(c), (std::vector<quint64>{0, 1, 1, 3, 6, 7}));
    EXPECT_EQ(manager().undoArray().size(), 3);
    EXPECT_TRUE(manager().redoArray().isEmpty());
}

TEST_F(TrackUndo, RegisteringAfterAnUndoDropsTheUndoneCell) {
    ZVTrackContent& c = *content;
    QPointer<ZVTrackMaterialView> undone = c.addMaterialViewWithSeekTime(clip(MaterialTypePIPPhoto, 1), 0);
    manager().undoWithFinishBlock([&](bool, bool, const ZVTrackUndoModelPtr& r) { c.undoActionWithModel(r); });
    ASSERT_TRUE(undone);
    EXPECT_EQ(undone->parentWidget(), static_cast<QWidget*>(c.materialContentView()))
        << "still in the view tree while it can be redone";

    c.addMaterialViewWithSeekTime(clip(MaterialTypePIPPhoto, 1), 0);
    EXPECT_TRUE(manager().redoArray().isEmpty());
    EXPECT_TRUE(undone.isNull()) << "taken out of the view tree and released with its record";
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
    delegate.seekTimes.clear();
    c.undoActionWithModel(std::make_shared<ZVTrackUndoModel>(99));
    EXPECT_EQ(c.currentDragView(), nullptr);
    EXPECT_EQ(delegate.seekTimes.size(), 1u);
}

} // namespace
