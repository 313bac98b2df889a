/*
 * Follows a voice-over on the timeline from start to stop. While recording, a block stretches
 * along the recording row from the playhead, its width being the elapsed seconds times the points
 * per second. Stopping with a readable sound file swaps the block for a selected voice clip at the
 * same start, and stopping without one leaves the clips, the playhead and the undo stack as they
 * were. The calls go in the order startRecord, recordingAudio for each progress report, then
 * stopRecord.
 */
#include "timeline_test_support.h"

#include "fixtures/media_fixtures.h"
#include "support/test_paths.h"
#include "timeline/ZVTrackContentItem.h"
#include "timeline/ZVTrackLayerView.h"

#include <gtest/gtest.h>

using namespace tltest;

namespace {

class TrackRecord : public ::testing::Test, public TimelineFixture {
protected:
    // Starts at 1 because row 0 is the main track. Gives the first matching row, or -1 when there
    // is none, so check the result before using it as an index.
    qint64 recordRow() const {
        const auto& rows = content->dataSourceArray();
        for (qint64 i = 1; i < rows.size(); ++i) {
            if (rows[i].trackType() == TrackTypeRecord)
                return i;
        }
        return -1;
    }
    QRectF block() { return content->materialShadowView()->frame(); }
    zvtest::TempDir dir;
};

TEST_F(TrackRecord, BlockGrowsFromThePlayheadAndTheRecordingLandsThereAsOneUndoStep) {
    ZVTrackContent& c = *content;
    // Something to stand on, so the playhead can sit at 12 s.
    c.addMaterialViewWithSeekTime(clip(MaterialTypeVideo, 20), 0);
    c.setSeekTime(12.0);
    // The point values below rest on this scale: 12 s * 120 = 1440 for the block's left edge.
    ASSERT_DOUBLE_EQ(c.secondWidth(), 120);
    const qint64 row = recordRow();
    ASSERT_GT(row, 0);
    const QRectF band = c.contentItemArray()[row]->frame();

    c.startRecord();
    EXPECT_TRUE(c.isRecordBlockShown());
    EXPECT_EQ(block(), QRectF(1440, band.y(), 0, band.height()));
    c.recordingAudio(0.1);
    EXPECT_DOUBLE_EQ(block().width(), 12);
    // The argument is the total time so far, not an increment: 2.5 * 120 = 300, not 12 + 300.
    c.recordingAudio(2.5);
    EXPECT_EQ(block(), QRectF(1440, band.y(), 300, band.height()));

    // A zoom while recording: the block follows the new scale, the start stays 12 s.
    c.setSecondWidth(60);
    c.recordingAudio(2.5);
    EXPECT_EQ(block(), QRectF(720, band.y(), 150, band.height()));
    c.setSecondWidth(120);

    const std::string file = dir.file("Rec_20250101_120000.mp3");
    ASSERT_TRUE(zvtest::makeTone(file, 440, 2.5));
    // Counted after the block was drawn, so the one extra step further down belongs to stopRecord
    // alone.
    const qsizetype undos = undoCount();
    ZVTrackMaterialView* cell = c.stopRecord(QString::fromStdString(file));
    ASSERT_NE(cell, nullptr);
    EXPECT_FALSE(c.isRecordBlockShown());
    EXPECT_TRUE(c.materialShadowView()->isHidden());
    const ZVTrackMaterialModelPtr rec = cell->materialModel();
    EXPECT_EQ(rec->materialType(), quint64(MaterialTypeVoice));
    EXPECT_NEAR(rec->mediaOriginTime(), 12.0, 1e-6);
    // MP3 stores whole frames, so the decoded length can differ slightly from 2.5 s; the playhead
    // check below therefore uses the clip's own length.
    EXPECT_NEAR(rec->timelineLength(), 2.5, 0.06);
    EXPECT_TRUE(c.materialViewsOfTrack(row).contains(cell)) << "on the recording row";
    EXPECT_EQ(c.currentDragView(), cell);
    EXPECT_NE(cell->selected(), 0);
    EXPECT_NEAR(c.seekTime(), 12.0 + rec->timelineLength(), 1e-6) << "the playhead ends at the clip's end";
    EXPECT_EQ(undoCount(), undos + 1);
    EXPECT_CONSISTENT();

    undo();
    EXPECT_TRUE(c.materialViewsOfTrack(row).isEmpty());
    EXPECT_CONSISTENT();
    redo();
    // Looked up on the row again, so the check does not rely on the earlier cell outliving the
    // undo.
    ASSERT_EQ(c.materialViewsOfTrack(row).size(), 1);
    EXPECT_NEAR(c.materialViewsOfTrack(row).first()->materialModel()->mediaOriginTime(), 12.0, 1e-6);
    EXPECT_CONSISTENT();
}

TEST_F(TrackRecord, AFailedRecordingOnlyTakesTheBlockAway) {
    ZVTrackContent& c = *content;
    c.addMaterialViewWithSeekTime(clip(MaterialTypeVideo, 10), 0);
    c.setSeekTime(3);
    const qsizetype undos = undoCount();
    const double seek = c.seekTime();

    c.startRecord();
    c.recordingAudio(1.0);
    EXPECT_DOUBLE_EQ(block().width(), 120);
    EXPECT_EQ(c.stopRecord(QString()), nullptr);
    EXPECT_FALSE(c.isRecordBlockShown());
    // A path that is no sound file: nothing lands either.
    c.startRecord();
    const std::string junk = dir.file("Rec_bad.mp3");
    // The file exists, so the refusal has to come from its content and not from a missing path.
    ASSERT_TRUE(zvtest::writeBytes(junk, "not sound"));
    EXPECT_EQ(c.stopRecord(QString::fromStdString(junk)), nullptr);
    // A stop without a start (a second stop) does nothing.
    EXPECT_EQ(c.stopRecord(QString::fromStdString(junk)), nullptr);

    // Checked once after all three stops, so none of them may have added a step or moved the
    // playhead.
    EXPECT_EQ(undoCount(), undos);
    EXPECT_DOUBLE_EQ(c.seekTime(), seek);
    EXPECT_EQ(c.materialViewsOfTrack(recordRow()).size(), 0);
    EXPECT_CONSISTENT();
}

} // namespace
