// Undo and redo of a clip's effect edits (crop, zoom list, one zoom segment, mosaics, settings, audio
// settings) and the re-applying of a whole settings set, on real media, checked against the engine's
// own description and its call trace.
#include "timeline_test_support.h"

#include "data/VEMediaHelper.h"
#include "fixtures/media_fixtures.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "rdve_diag.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tltest;

namespace {

// Applies edits to clips through undo records and checks that undo restores both the model and the
// engine, and that redo brings the edit back. The round trip helper does this for most kinds of
// record by comparing JSON snapshots of the two sides. Other tests call the redo and undo methods
// directly, without registering, when one detail matters, and the speed test reads the engine's
// call trace. Blocks within the long test build on the clip state left by the block before, so
// their order counts. The initialiser here runs before the tests do.
const bool kPrivateTree = usePrivateCacheAndConfig();

// Goes through the class's own mapper, so a comparison covers the fields that the mapper writes
// and no others. The pointer is dereferenced unchecked and must not be null.
zv::json::Json mediaJson(const VEMediaPtr& m) {
    return VEMedia::jsonMapper().toJson(*m);
}

// The text is copied before the buffer goes back to the engine's own free function, and a null
// result becomes an empty string. Callers also use it just to throw away what was traced so far.
std::string takeTrace() {
    char* text = rdVEDiagTakeTrace();
    std::string out = text ? text : "";
    rdVEDiagFree(text);
    return out;
}

bool hasLine(const std::string& trace, const std::string& line) {
    // The line breaks on both sides force a whole-line match, so a search ending in 1000000 does
    // not hit a line ending in 10000000. One is put before the trace for its first line; the last
    // line needs its own.
    return ("\n" + trace).find("\n" + line + "\n") != std::string::npos;
}

class TrackEffectUndo : public ::testing::Test, public TimelineFixture {
protected:
    static void SetUpTestSuite() {
        static zvtest::TempDir folder;
        dir = &folder;
        zvtest::VideoSpec spec;
        spec.width = 64;
        spec.height = 48;
        spec.seconds = 10;
        spec.fps = 10;
        spec.toneHz = 440;
        ASSERT_TRUE(zvtest::makeColorVideo(dir->file("tone.mp4"), spec));
        // Only the colour changes before the second file is made, so the reversed file has the
        // size, rate and 10 s length of the original and can take its place with the same trim.
        spec.color = "blue";
        ASSERT_TRUE(zvtest::makeColorVideo(dir->file("reversed.mp4"), spec));
        ASSERT_TRUE(zvtest::makeColorImage(dir->file("green.png"), "green", 64, 48));
        ASSERT_TRUE(zvtest::makeTone(dir->file("music.wav"), 330, 6));
    }
    // The trace switch belongs to the engine and not to the fixture, so it is turned off here even
    // if a test stops early.
    void TearDown() override { rdVEDiagSetTrace(0); }

    static QString file(const char* name) { return QString::fromStdString(dir->file(name)); }
    // The file is probed first, then the kind and trim are set on the result, in source seconds:
    // (2, 8) plays 6 s from the middle of a 10 s file.
    static ZVTrackMaterialModelPtr media(const char* name, quint64 kind, double left, double right) {
        ZVTrackMaterialModelPtr m = VEMediaHelper::getLocalMediaInfo(file(name));
        m->setMaterialType(kind);
        m->setMediaLeftTime(left);
        m->setMediaRightTime(right);
        return m;
    }
    ZVTrackMaterialView* add(const ZVTrackMaterialModelPtr& m, double at = 0) {
        return content->addMaterialViewWithSeekTime(m, at);
    }
    zv::json::Json engine() { return canonical(foreign); }

    // The edit is made by applying the record forward; then undo must give back the model and the
    // engine as they were, and redo the edited ones.
    void roundTrip(const ZVTrackUndoModelPtr& record, const std::function<zv::json::Json()>& model) {
        const zv::json::Json m0 = model(), e0 = engine();
        content->redoActionWithModel(record);
        // A failed assertion here leaves just this helper, and the calling test goes on with its
        // next lines.
        ASSERT_TRUE(content->registerUndoWithModel(record));
        const zv::json::Json m1 = model(), e1 = engine();
        // Without this check a record that does nothing would pass, as the comparisons after undo
        // and redo would hold trivially.
        EXPECT_NE(e1, e0) << "the edit reaches the engine";
        undo();
        EXPECT_EQ(model(), m0);
        EXPECT_EQ(engine(), e0);
        EXPECT_CONSISTENT();
        redo();
        EXPECT_EQ(model(), m1);
        EXPECT_EQ(engine(), e1);
        EXPECT_CONSISTENT();
    }

    static inline zvtest::TempDir* dir = nullptr;
};

TEST_F(TrackEffectUndo, SpeedUndoSendsMicrosecondsAndPostsTheSpeedNotifications) {
    add(media("green.png", MaterialTypePhoto, 0, 10));
    ZVTrackMaterialView* cell = add(media("tone.mp4", MaterialTypeVideo, 2, 8));
    const ZVTrackMaterialModelPtr clip = cell->materialModel();
    ASSERT_DOUBLE_EQ(clip->mediaOriginTime(), 10);
    // The timeline panel answers the speed release by re-timing the row.
    int speedChanged = 0, dynamic = 0;
    auto& center = zv::NotificationCenter::defaultCenter();
    QObject observer;
    center.addObserver(&observer, zv::Notification::EditVideoSpeedChangedNotification,
                       [&](const auto&) { ++speedChanged; });
    center.addObserver(&observer, zv::Notification::EditDynamicClickedNotification, [&](const auto&) { ++dynamic; });
    // The handler takes the speed from the clip and the row from the notification, so the clip
    // must already carry the new speed when the notification is posted.
    center.addObserver(&observer, zv::Notification::EditVideoSpeedMouseUpNotification, [&](const auto& n) {
        content->videoSpeedMouseUp(clip->media()->videoSpeed(), n.userInfo.value(zv::NotificationKey::indexValue).toLongLong());
    });

    auto record = std::make_shared<ZVUndoEditMaterialModel>();
    record->setMaterialModel(clip);
    record->setOriginMedia(clip->media());
    // The speed is changed on a copy, so the clip itself still plays at speed 1 until the record
    // is applied.
    VEMediaPtr faster = ZVCopyMedia(clip->media());
    faster->setVideoSpeed(2);
    record->setChangedMedia(faster);
    content->redoActionWithModel(record);
    ASSERT_DOUBLE_EQ(clip->media()->videoSpeed(), 2);
    // The clip starts at 10 behind the photo, and its 6 s of source last 3 s at speed 2, so it
    // ends at 13. After the undo it ends at 16 again.
    EXPECT_DOUBLE_EQ(clip->timelineEnd(), 13);
    EXPECT_CONSISTENT();
    ASSERT_TRUE(content->registerUndoWithModel(record));

    // The forward edit can have raised the counter and filled the trace, so both are emptied to
    // leave what the undo alone does.
    speedChanged = 0;
    rdVEDiagSetTrace(1);
    takeTrace();
    undo();
    const std::string trace = takeTrace();
    rdVEDiagSetTrace(0);
    const std::string s = zvtest::handleText(clip->hScene());
    const std::string m = zvtest::handleText(clip->media()->hMedia());
    // Each call has its own time base: the scene runs from 10 to 16 s of the project, the medium
    // from 0 to 6 s within its scene, and the cut from 2 to 8 s of the source file.
    EXPECT_TRUE(hasLine(trace, "rdVEUpdateSceneTimeline " + s + " 10000000 16000000")) << trace;
    EXPECT_TRUE(hasLine(trace, "rdVESetMediaTimeLine " + m + " 0 6000000")) << trace;
    EXPECT_TRUE(hasLine(trace, "rdVESetMediaCutTime " + m + " 2000000 8000000")) << trace;
    EXPECT_TRUE(hasLine(trace, "rdVESetMediaPlaySpeed " + m + " 1.000000")) << trace;
    // Nothing else differed: no mask, no animation, no geometry.
    EXPECT_EQ(trace.find("rdVESetMediaMaskImg"), std::string::npos);
    // The space at the end keeps the search to this very call and off any longer name that begins
    // the same way.
    EXPECT_EQ(trace.find("rdVESetMediaAnimation "), std::string::npos);
    EXPECT_EQ(trace.find("rdVESetMediaClip"), std::string::npos);
    EXPECT_EQ(speedChanged, 1);
    EXPECT_EQ(dynamic, 0);
    EXPECT_DOUBLE_EQ(clip->media()->videoSpeed(), 1);
    EXPECT_DOUBLE_EQ(clip->timelineEnd(), 16);
    EXPECT_CONSISTENT();
    // The handlers hold references to locals of this test, so they are removed before those go out
    // of scope.
    center.removeObserver(&observer);
}

TEST_F(TrackEffectUndo, EachEffectRecordRoundTripsModelAndEngine) {
    ZVTrackMaterialView* cell = add(media("tone.mp4", MaterialTypeVideo, 0, 6));
    const ZVTrackMaterialModelPtr clip = cell->materialModel();
    // Starting from a crop that is not the full frame lets the undo check tell restoring the old
    // crop from resetting it.
    clip->media()->setOriginClipRect(makeSlideRect(0.1f, 0.2f, 0.7f, 0.9f));
    // Asks the clip for its media on each call, so the snapshot stays right even if applying a
    // record gives the clip another media object.
    const auto modelOf = [&] { return mediaJson(clip->media()); };

    {
        SCOPED_TRACE("7: crop and placement");
        auto r = std::make_shared<ZVUndoTailorMediaModel>();
        r->setMaterialModel(clip);
        const VEMedia& M = *clip->media();
        r->setShowRect(M.showRect());
        r->setOriginClipRect(M.originClipRect());
        r->setClipRect(M.clipRect());
        r->setIsAspectRatio(M.isAspectRatio());
        r->setChangedShowRect(makeSlideRect(0.2f, 0.2f, 0.8f, 0.8f));
        r->setChangedOriginClipRect(makeSlideRect(0, 0, 0.5f, 0.5f));
        r->setChangedClipRect(makeSlideRect(0, 0, 0.5f, 0.5f));
        r->setChangedIsAspectRatio(false);
        int rtShow = 0;
        QObject observer;
        zv::NotificationCenter::defaultCenter().addObserver(
            &observer, zv::Notification::EditVideoChangeRtShowNotification, [&](const zv::NotificationEvent& n) {
                EXPECT_EQ(n.object, clip->media().get());
                ++rtShow;
            });
        roundTrip(r, modelOf);
        // At least one notification each for the edit, the undo and the redo.
        EXPECT_GE(rtShow, 3);
        zv::NotificationCenter::defaultCenter().removeObserver(&observer);
    }
    {
        SCOPED_TRACE("8: a zoom segment added");
        // The clip has no segments yet, so 5 is a value that adding one would not produce by
        // chance. Finding it after the undo shows that it came from the record.
        clip->media()->setSelectedZoom(5);
        auto r = std::make_shared<ZVUndoAddZoomModel>();
        r->setMaterialModel(clip);
        r->setZoomModelArray({});
        r->setSelectedZoom(5);
        auto z = std::make_shared<VEZoomModel>();
        z->setStartTime(1.5);
        z->setDurationTime(2);
        z->setOriginRtZoom(makeSlideRect(0.25f, 0.25f, 0.75f, 0.75f));
        z->setRtZoom(z->originRtZoom());
        r->setChangedZoomModelArray({z});
        r->setChangedSelectedZoom(0);
        roundTrip(r, [&] {
            zv::json::Json j = modelOf();
            // The markers belong to the cell and not to the media, so their number is added to the
            // snapshot; otherwise a marker left behind after the undo would go unnoticed.
            j["markers"] = cell->zoomViewArray().size();
            return j;
        });
        // Undone, the clip has no segments and its selection from before; redone, it points at the new one.
        undo();
        EXPECT_TRUE(clip->media()->zoomModelArray().empty());
        EXPECT_EQ(clip->media()->selectedZoom(), 5);
        redo();
        ASSERT_EQ(clip->media()->zoomModelArray().size(), 1u);
        EXPECT_NE(clip->media()->zoomModelArray()[0]->hZoom(), nullptr);
        EXPECT_EQ(clip->media()->selectedZoom(), 0);
        // The clip holds a copy: editing it leaves the record as it was.
        EXPECT_NE(clip->media()->zoomModelArray()[0], r->changedZoomModelArray()[0]);
        clip->media()->zoomModelArray()[0]->setStartTime(4);
        EXPECT_DOUBLE_EQ(r->changedZoomModelArray()[0]->startTime(), 1.5);
        // Puts the start back, because the next block takes this segment as its original state and
        // expects 1.5 after its undo.
        clip->media()->zoomModelArray()[0]->setStartTime(1.5);
    }
    {
        SCOPED_TRACE("10: the zoom segment dragged");
        // Relies on the segment added by the block before, which that block left redone.
        ASSERT_EQ(cell->zoomViewArray().size(), 1);
        auto r = std::make_shared<ZVUndoChangeZoomModel>();
        r->setMaterialModel(clip);
        r->setZoomIndex(0);
        r->setOriginZoomModel(clip->media()->zoomModelArray()[0]);
        VEZoomModelPtr moved = ZVCopyZoomModel(clip->media()->zoomModelArray()[0]);
        moved->setStartTime(3);
        moved->setDurationTime(1);
        r->setChangedZoomModel(moved);
        roundTrip(r, [&] {
            zv::json::Json j = modelOf();
            // The marker's place and width join the snapshot, so the cell has to follow the model
            // on undo and redo as well.
            j["marker"] = {cell->zoomViewArray()[0]->frame().x(), cell->zoomViewArray()[0]->frame().width()};
            return j;
        });
        undo();
        EXPECT_DOUBLE_EQ(clip->media()->zoomModelArray()[0]->startTime(), 1.5);
        EXPECT_DOUBLE_EQ(cell->zoomViewArray()[0]->frame().x(), 1.5 * content->secondWidth());
        redo();
    }
    {
        SCOPED_TRACE("11: mosaics and logo removals");
        auto r = std::make_shared<ZVUndoMosaicMediaModel>();
        r->setMaterialModel(clip);
        auto mosaic = std::make_shared<VEMosaicModel>();
        mosaic->setOriginRtMosaic(makeSlideRect(0.1f, 0.1f, 0.3f, 0.3f));
        mosaic->setRtMosaic(mosaic->originRtMosaic());
        auto delogo = std::make_shared<VEDeLogoModel>();
        delogo->setOriginRtDeLogo(makeSlideRect(0.6f, 0.6f, 0.9f, 0.9f));
        delogo->setRtDeLogo(delogo->originRtDeLogo());
        // Only the changed side is filled in. The clip has no mosaics or logo removals at this
        // point, so the record's untouched original lists already describe the state before the
        // edit.
        r->setChangedMosaicModelArray({mosaic});
        r->setChangedSelectedMosaic(0);
        r->setChangedDeLogoModelArray({delogo});
        r->setChangedSelectedDeLogo(0);
        roundTrip(r, modelOf);
    }
    {
        SCOPED_TRACE("12: the clip's settings");
        // The crop and the zoom segment from the blocks above are still in place, so the quarter
        // turn set here has regions to act on.
        auto r = std::make_shared<ZVUndoEditMaterialModel>();
        r->setMaterialModel(clip);
        r->setOriginMedia(clip->media());
        VEMediaPtr after = ZVCopyMedia(clip->media());
        after->setContrast(20);
        after->setAlpha(0.5f);
        after->setVideoRotate(90);
        after->setMediaBlend(3);
        after->setAudioFactor(0.5f);
        after->setAudioFadeIn(500000);
        after->setBackgroundType(1);
        r->setChangedMedia(after);
        roundTrip(r, modelOf);
        // Turned, the crop and the regions go to the engine as drawn (it maps them through the turn).
        const SLIDE_RECT crop = clip->media()->clipRect(), drawn = clip->media()->originClipRect();
        EXPECT_FLOAT_EQ(crop.left, drawn.left);
        EXPECT_FLOAT_EQ(crop.bottom, drawn.bottom);
        const auto& zoom = clip->media()->zoomModelArray()[0];
        EXPECT_FLOAT_EQ(zoom->rtZoom().top, zoom->originRtZoom().top);
    }
    {
        SCOPED_TRACE("14: audio settings");
        // Sound settings sit in the record's audio object and not in its media, so this block adds
        // a music clip of its own and takes its snapshots through the audio mapper.
        ZVTrackMaterialView* music = add(media("music.wav", MaterialTypeMusic, 0, 5));
        const ZVTrackMaterialModelPtr m = music->materialModel();
        ASSERT_TRUE(m->audio());
        auto r = std::make_shared<ZVUndoEditMusicModel>();
        r->setMaterialModel(m);
        r->setOriginAudio(m->audio());
        VEAudioPtr after = ZVCopyAudio(m->audio());
        after->setAudioFactor(0.25f);
        after->setAudioFadeOut(1000000);
        after->setAudioNsLevel(2);
        r->setChangedAudio(after);
        roundTrip(r, [&] { return VEAudio::jsonMapper().toJson(*m->audio()); });
    }
}

TEST_F(TrackEffectUndo, BlendNoneStaysNoneAndAMutedClipStaysSilent) {
    ZVTrackMaterialView* cell = add(media("tone.mp4", MaterialTypeVideo, 0, 6));
    const ZVTrackMaterialModelPtr clip = cell->materialModel();
    // Muted before the record is made, so both the volume edit and its undo run on a silent clip.
    cell->changeVideoMuteState(true);
    auto r = std::make_shared<ZVUndoEditMaterialModel>();
    r->setMaterialModel(clip);
    r->setOriginMedia(clip->media());
    VEMediaPtr after = ZVCopyMedia(clip->media());
    after->setMediaBlend(2);
    after->setAudioFactor(0.8f);
    r->setChangedMedia(after);
    content->redoActionWithModel(r);
    content->undoActionWithModel(r);
    EXPECT_EQ(clip->media()->mediaBlend(), -1) << "none stays none in the clip";
    // The clip keeps its volume of 1 while the engine is checked for 0 below: muting acts on what
    // the engine is given, not on the stored volume, so the volume is still there after unmuting.
    EXPECT_FLOAT_EQ(clip->media()->audioFactor(), 1);
    const zv::json::Json d = zvtest::describeVirtualVideo(VEMediaManager::shareVirualVideo().hVirualVideo());
    const zv::json::Json* scene = findHandle(d, "scenes", clip->hScene());
    ASSERT_TRUE(scene);
    const auto& m = (*scene)["media"][0];
    // The two sides write no blending differently: -1 in the clip and 0 in the engine, so the
    // value has to be translated on the way.
    EXPECT_EQ(m["blendMode"], 0);
    EXPECT_EQ(m["audio"]["factor"], 0.0) << "muted: the volume undo keeps it silent";
}

TEST_F(TrackEffectUndo, BackgroundPictureUndoKeepsTheSpedUpLength) {
    ZVTrackMaterialModelPtr fast = media("tone.mp4", MaterialTypeVideo, 0, 6);
    // The speed is set before the clip is added, so the scene is 3 s long from the start and the
    // record changes the background alone.
    fast->media()->setVideoSpeed(2);
    const ZVTrackMaterialModelPtr clip = add(fast)->materialModel();
    auto r = std::make_shared<ZVUndoEditMaterialModel>();
    r->setMaterialModel(clip);
    r->setOriginMedia(clip->media());
    VEMediaPtr pictured = ZVCopyMedia(clip->media());
    pictured->setBackgroundType(2);
    pictured->setBackgroundImagePath(file("green.png"));
    r->setChangedMedia(pictured);
    for (bool undoing : {false, true}) {
        // The first pass applies the picture and the second takes it away, so the scene's end is
        // checked once with the background medium and once without.
        undoing ? content->undoActionWithModel(r) : content->redoActionWithModel(r);
        EXPECT_EQ(clip->media()->hBackgroundMedia() != nullptr, !undoing);
        const zv::json::Json d = zvtest::describeVirtualVideo(VEMediaManager::shareVirualVideo().hVirualVideo());
        const zv::json::Json* scene = findHandle(d, "scenes", clip->hScene());
        ASSERT_TRUE(scene);
        EXPECT_EQ((*scene)["endUs"], 3000000) << "6 s at speed 2, with or without the picture";
        EXPECT_CONSISTENT();
    }
}

TEST_F(TrackEffectUndo, ReverseToggleRemakesTheMediumWithItsRegionsCropAndBackground) {
    ZVTrackMaterialView* cell = add(media("tone.mp4", MaterialTypeVideo, 0, 6));
    const ZVTrackMaterialModelPtr clip = cell->materialModel();
    // Only the path is stored here; the clip goes on playing the forward file until the flag is
    // switched further down.
    clip->media()->setReversePath(file("reversed.mp4"));
    // Regions and a picture background through their own records first.
    auto zoom = std::make_shared<ZVUndoAddZoomModel>();
    zoom->setMaterialModel(clip);
    auto z = std::make_shared<VEZoomModel>();
    z->setStartTime(1);
    z->setDurationTime(2);
    z->setRtZoom(makeSlideRect(0.2f, 0.2f, 0.6f, 0.6f));
    zoom->setChangedZoomModelArray({z});
    content->redoActionWithModel(zoom);
    auto mosaic = std::make_shared<ZVUndoMosaicMediaModel>();
    mosaic->setMaterialModel(clip);
    auto mo = std::make_shared<VEMosaicModel>();
    mo->setRtMosaic(makeSlideRect(0.1f, 0.1f, 0.2f, 0.2f));
    mosaic->setChangedMosaicModelArray({mo});
    content->redoActionWithModel(mosaic);
    auto background = std::make_shared<ZVUndoEditMaterialModel>();
    background->setMaterialModel(clip);
    background->setOriginMedia(clip->media());
    VEMediaPtr pictured = ZVCopyMedia(clip->media());
    pictured->setBackgroundType(2);
    pictured->setBackgroundImagePath(file("green.png"));
    background->setChangedMedia(pictured);
    content->redoActionWithModel(background);
    ASSERT_NE(clip->media()->hBackgroundMedia(), nullptr);

    int redraws = 0;
    QObject observer;
    // Added after the earlier edits, so a redraw that one of them may post is not counted towards
    // the single one expected from the reverse.
    zv::NotificationCenter::defaultCenter().addObserver(
        &observer, zv::Notification::EditVideoRedrawPicturesNotification, [&](const auto&) { ++redraws; });
    const RDVE_MEDIA oldMedium = clip->media()->hMedia();
    auto reverse = std::make_shared<ZVUndoEditMaterialModel>();
    reverse->setMaterialModel(clip);
    reverse->setOriginMedia(clip->media());
    // Copied after the other edits, so the changed media already carries the segment, the mosaic
    // and the picture background, and the reverse flag is what differs.
    VEMediaPtr reversed = ZVCopyMedia(clip->media());
    reversed->setIsReverse(true);
    reverse->setChangedMedia(reversed);
    content->redoActionWithModel(reverse);
    zv::NotificationCenter::defaultCenter().removeObserver(&observer);

    EXPECT_EQ(redraws, 1);
    ASSERT_NE(clip->media()->hMedia(), nullptr);
    EXPECT_NE(clip->media()->hMedia(), oldMedium);
    const zv::json::Json d = zvtest::describeVirtualVideo(VEMediaManager::shareVirualVideo().hVirualVideo());
    const zv::json::Json* scene = findHandle(d, "scenes", clip->hScene());
    ASSERT_TRUE(scene);
    // The picture background below, the reversed file above it with the clip's regions.
    const auto& list = (*scene)["media"];
    ASSERT_EQ(list.size(), 2u) << scene->dump();
    const auto& played = list[1];
    EXPECT_NE(played.value("path", std::string()).find("reversed.mp4"), std::string::npos) << played.dump();
    ASSERT_EQ(played["zooms"].size(), 1u);
    // The clip's model has to hold the handle of the region on the new medium. A handle kept from
    // the old medium would not match, and later edits through it would miss the region being
    // played.
    EXPECT_EQ(played["zooms"][0]["handle"], zvtest::handleText(clip->media()->zoomModelArray()[0]->hZoom()));
    EXPECT_EQ(played["zooms"][0]["startUs"], 1000000);
    ASSERT_EQ(played["mosaics"].size(), 1u);
    EXPECT_EQ(played["mosaics"][0]["handle"], zvtest::handleText(clip->media()->mosaicModelArray()[0]->hMosaic()));
    EXPECT_EQ(list[0]["handle"], zvtest::handleText(clip->media()->hBackgroundMedia()));
    EXPECT_CONSISTENT();
}

} // namespace

// A text clip's texts: one record per edit puts back the caption pieces and their engine captions,
// place and picture included, and gives the edited ones again.
TEST_F(TrackEffectUndo, TextEditUndoPutsBackThePiecesAndTheirCaptions) {
    ASSERT_TRUE(zvtest::makeColorImage(dir->file("one.png"), "red", 40, 20));
    ASSERT_TRUE(zvtest::makeColorImage(dir->file("two.png"), "blue", 60, 20));
    auto piece = std::make_shared<ZVSubtitleTextModel>();
    piece->setTextContent(QStringLiteral("One"));
    piece->setFontSize(30);
    piece->setFilePath(file("one.png"));
    piece->setRtShow(makeSlideRect(0.1f, 0.1f, 0.4f, 0.2f));
    ZVTrackMaterialModelPtr text = clip(MaterialTypeText, 4);
    text->setSubtitleArray({piece});
    ZVTrackMaterialView* cell = add(text, 1);
    ASSERT_NE(cell, nullptr);
    ASSERT_EQ(text->subtitleArray().size(), 1u);
    // Adding the clip has to create the engine caption for each piece. Without one to start from,
    // the replacement checked at the end would mean little.
    ASSERT_NE(text->subtitleArray()[0]->hCaption(), nullptr);

    auto record = std::make_shared<ZVUndoEditTextModel>();
    record->setMaterialModel(text);
    record->setOriginSubtitleArray(text->subtitleArray());
    // The copy comes back as the base type. The cast is valid because the clip's only piece was
    // built above as a text piece.
    auto edited = std::static_pointer_cast<ZVSubtitleTextModel>(text->subtitleArray()[0]->copy());
    edited->setTextContent(QStringLiteral("Two"));
    edited->setFilePath(file("two.png"));
    edited->setRtShow(makeSlideRect(0.5f, 0.6f, 0.9f, 0.7f));
    record->setChangedSubtitleArray({edited});
    // The record holds copies: editing the clip's own piece later leaves it as it was.
    edited->setTextContent(QStringLiteral("Later"));

    auto pieceJson = [&] {
        zv::json::Json all = zv::json::Json::array();
        for (const ZVSubtitleBaseModelPtr& p : text->subtitleArray()) {
            // The text exists on text pieces alone, so another kind of piece gives an empty
            // string. The engine handle is left out on purpose of the comparison: captions may be
            // remade, and a new handle is no difference in content.
            auto* t = dynamic_cast<ZVSubtitleTextModel*>(p.get());
            const SLIDE_RECT r = p->rtShow();
            all.push_back({t ? t->textContent().toStdString() : "", p->filePath().toStdString(),
                           std::vector<float>{r.left, r.top, r.right, r.bottom}});
        }
        return all;
    };
    const zv::json::Json before = pieceJson();
    roundTrip(record, pieceJson);
    const zv::json::Json after = pieceJson();
    EXPECT_NE(after, before);
    // The piece was renamed to Later after the record took it, so finding Two shows that the
    // record did not follow that change.
    EXPECT_EQ(after[0][0], "Two");
    EXPECT_EQ(after[0][1], file("two.png").toStdString());
    const auto caps = zvtest::describeVirtualVideo(VEMediaManager::shareVirualVideo().hVirualVideo())["captions"];
    ASSERT_EQ(caps.size(), 1u) << "the piece's earlier caption went";
    EXPECT_EQ(caps[0]["path"], file("two.png").toStdString());
    // Element 1 is the top edge. The model holds it as a float, and 0.6f read as a double is about
    // 0.60000002, so an exact comparison would fail.
    EXPECT_NEAR(caps[0]["rect"][1].get<double>(), 0.6, 1e-6);
}

TEST_F(TrackEffectUndo, ATextRecordThatChangesNothingIsRefused) {
    // This clip is never added to the timeline: accepting or refusing a record depends on what the
    // record holds, and no engine caption is needed for that.
    ZVTrackMaterialModelPtr text = clip(MaterialTypeText, 4);
    auto piece = std::make_shared<ZVSubtitleTextModel>();
    piece->setRtShow(makeSlideRect(0.1f, 0.1f, 0.4f, 0.2f));
    auto record = std::make_shared<ZVUndoEditTextModel>();
    record->setMaterialModel(text);
    record->setOriginSubtitleArray({piece});
    auto selected = piece->copy();
    selected->setEditable(true); // the selection mark is no edit
    record->setChangedSubtitleArray({selected});
    EXPECT_FALSE(content->registerUndoWithModel(record));
    auto moved = piece->copy();
    moved->setRtShow(makeSlideRect(0.2f, 0.1f, 0.5f, 0.2f)); // a move alone is one
    record->setChangedSubtitleArray({moved});
    EXPECT_TRUE(content->registerUndoWithModel(record));
    // The record still describes a real move, so the missing clip is the one reason left to refuse
    // it.
    record->setMaterialModel(nullptr);
    EXPECT_FALSE(content->registerUndoWithModel(record));
}
