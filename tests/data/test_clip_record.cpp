/*
 * Checks the clip record: its text form for dragging, its copies, the project-changed flag and its
 * length on the timeline. One builder supplies a fully filled video clip, which the payload and
 * copy tests compare field by field or as whole payload text. The changed flag belongs to a shared
 * manager, so tests that look at it set it themselves just before the step they check.
 */
#include "data/ZVProjectManager.h"
#include "data/ZVTrackMaterialModel.h"
#include "platform/Json.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Nearly every field gets a distinct value, so a field that is dropped or swapped with another
// shows up in the comparisons.
std::shared_ptr<ZVTrackMaterialModel> probedVideo() {
    auto m = std::make_shared<ZVTrackMaterialModel>();
    m->setMaterialType(MaterialTypeVideo);
    // Quotes and non-Latin letters in the path put the payload's escaping and its UTF-8 handling
    // to the test.
    m->setFilePath(QString::fromUtf8("/home/u/Videos/海边 \"trip\".mp4"));
    m->setName(QString::fromUtf8("海边 trip"));
    m->setCover("/cache/cover.jpg");
    m->setMediaOriginTime(1.25);
    m->setMediaTotalTime(12.5);
    m->setMediaLeftTime(0.5);
    m->setMediaRightTime(10.75);
    m->setIsVideo(true);
    m->setHasAudioTrack(true);
    m->setVideoEncoder("h264");
    m->setVideoBitRate(4000000);
    m->setFrameRate(29.97f);
    m->setVideoAspect(16.0f / 9.0f);
    m->setWidth(1920);
    m->setHeight(1080);
    m->setAudioEncoder("aac");
    m->setNChannels(2);
    m->setAudioBitRate(128000.f);
    // Too large for 32 bits, so a size narrowed on the way through the payload would come back
    // different.
    m->setFileSize(123456789012ull);
    m->setVolume(100);
    auto alias = std::make_shared<MaterialAliasModel>();
    alias->en_US = "Beach";
    alias->zh_CN = QString::fromUtf8("海滩");
    m->setAlias_list(alias);
    m->media()->setMediaSize(QSizeF(1920, 1080));
    m->media()->setFilePath(m->filePath());
    m->media()->setVideoSpeed(2);
    m->media()->setBackgroundColor(QColor(255, 0, 0));
    m->media()->setClipRect(makeSlideRect(0.1f, 0.2f, 0.9f, 0.8f));
    auto z = std::make_shared<VEZoomModel>();
    z->setStartTime(1);
    z->setDurationTime(2.5);
    m->media()->zoomModelArrayRef().push_back(z);
    m->audio()->setAudioFactor(0.5f);
    return m;
}

TEST(ClipRecord, DragPayloadRoundTrip) {
    auto src = probedVideo();
    const QString payload = src->dragPayload();
    // Keys are the property names, nested records their own objects.
    const auto json = zv::json::parse(payload.toStdString());
    ASSERT_TRUE(json);
    EXPECT_EQ(zv::json::getInt(*json, "materialType"), 0);
    EXPECT_EQ(zv::json::getBool(*json, "isVideo"), true);
    // The same flag is read through getBool above and raw here: the reader has to accept a number
    // where the record holds a bool.
    EXPECT_EQ((*json)["isVideo"], 1); // flags are written as numbers
    EXPECT_EQ(zv::json::getDouble(*json, "mediaTotalTime"), 12.5);
    ASSERT_NE(zv::json::getObject(*json, "media"), nullptr);
    ASSERT_NE(zv::json::getObject(*json, "audio"), nullptr);
    ASSERT_NE(zv::json::getObject(*json, "alias_list"), nullptr);
    EXPECT_EQ(zv::json::getString(*zv::json::getObject(*json, "alias_list"), "en-US"), "Beach");
    EXPECT_FALSE(json->contains("strDisplayText")); // empty text left out

    // Cleared after the clip is built, since building it calls time setters that raise the flag.
    ZVProjectManager::sharedManager().setIsProjectChanged(false);
    auto back = ZVTrackMaterialModel::fromDragPayload(payload);
    ASSERT_TRUE(back);
    EXPECT_FALSE(ZVProjectManager::sharedManager().isProjectChanged()) << "reading a payload is no edit";
    EXPECT_EQ(back->filePath(), src->filePath());
    EXPECT_EQ(back->name(), src->name());
    EXPECT_EQ(back->mediaOriginTime(), 1.25);
    EXPECT_EQ(back->mediaLeftTime(), 0.5);
    EXPECT_EQ(back->mediaRightTime(), 10.75);
    EXPECT_EQ(back->frameRate(), 29.97f);
    EXPECT_EQ(back->videoAspect(), 16.0f / 9.0f);
    EXPECT_EQ(back->fileSize(), 123456789012ull);
    EXPECT_EQ(back->width(), 1920);
    EXPECT_EQ(back->nChannels(), 2);
    EXPECT_EQ(back->volume(), 100);
    EXPECT_TRUE(back->hasAudioTrack());
    ASSERT_TRUE(back->alias_list());
    EXPECT_EQ(back->alias_list()->zh_CN, QString::fromUtf8("海滩"));
    ASSERT_TRUE(back->media());
    EXPECT_EQ(back->media()->mediaSize(), QSizeF(1920, 1080));
    EXPECT_EQ(back->media()->videoSpeed(), 2);
    EXPECT_EQ(back->media()->backgroundColor(), QColor(255, 0, 0));
    EXPECT_EQ(back->media()->clipRect(), makeSlideRect(0.1f, 0.2f, 0.9f, 0.8f));
    // The source never sets this field, so 50 is the value a fresh medium starts with and the
    // payload must preserve.
    EXPECT_EQ(back->media()->nAlphaLower(), 50);
    ASSERT_EQ(back->media()->zoomModelArray().size(), 1u);
    EXPECT_EQ(back->media()->zoomModelArray()[0]->durationTime(), 2.5);
    EXPECT_EQ(back->audio()->audioFactor(), 0.5f);
    // Written again, the payload is the same text.
    EXPECT_EQ(back->dragPayload(), payload);
}

// Text that isn't JSON, or JSON that isn't an object, gives null. An object with few or unknown
// keys still gives a record whose media and audio can be used without a null check.
TEST(ClipRecord, BadPayloadsGiveNoRecordOrAUsableOne) {
    EXPECT_EQ(ZVTrackMaterialModel::fromDragPayload("not json"), nullptr);
    EXPECT_EQ(ZVTrackMaterialModel::fromDragPayload("[1,2]"), nullptr);
    auto sparse = ZVTrackMaterialModel::fromDragPayload(R"({"materialType": 14, "unknown": 5})");
    ASSERT_TRUE(sparse);
    EXPECT_EQ(sparse->materialType(), 14u);
    ASSERT_TRUE(sparse->media()); // a missing nested record still gives a fresh one
    ASSERT_TRUE(sparse->audio());
    EXPECT_EQ(sparse->audio()->audioSpeed(), 1);
}

TEST(ClipRecord, CopyCarriesTheCaptionPiecesWithoutEngineCaptions) {
    auto src = std::make_shared<ZVTrackMaterialModel>();
    src->setMaterialType(MaterialTypeSubtitle);
    // The engine handles in this test are made-up numbers, there to be compared with null; they
    // must never reach an engine call.
    src->setHScene(reinterpret_cast<RDVE_SCENE>(0x10));
    src->media()->setHMedia(reinterpret_cast<RDVE_MEDIA>(0x11));
    src->audio()->setHAudio(reinterpret_cast<RDVE_AUDIO>(0x12));
    auto text = std::make_shared<ZVSubtitleTextModel>();
    text->setTextContent(QString::fromUtf8("你好\nworld"));
    text->setHCaption(reinterpret_cast<RDVE_CAPTION>(0x13));
    text->setNTimelineStart(1000000);
    text->setNTimelineEnd(3000000);
    text->setBold(true);
    text->setTextColor(QColor(1, 2, 3));
    auto block = std::make_shared<ZVSubtitleColorModel>();
    block->setRgbColor(QColor(9, 8, 7));
    block->setHCaption(reinterpret_cast<RDVE_CAPTION>(0x14));
    src->subtitleArrayRef() = {text, block};
    src->setSelectedSubtitle(1);
    // The same text piece sits in both lists, so the copy has to duplicate it in each of them.
    src->setSubtitleDocArray(std::vector<ZVSubtitleBaseModelPtr>{text});
    src->setTransitionModel(std::make_shared<ZVTrackMaterialModel>());
    src->setNonAutoSeek(true);
    src->setStrDisplayText("Shown");
    src->media()->setAudioMute(true);
    // An empty pointer still counts as an entry; the copy is expected to keep the list's length.
    src->textParamFieldsRef().append(QPointer<ZVTextField>());

    // Both starting values are needed: with false alone, a copy that clears the flag would pass,
    // and with true alone, one that raises it would.
    for (bool flag : {false, true}) {
        ZVProjectManager::sharedManager().setIsProjectChanged(flag);
        auto c = src->copy();
        EXPECT_EQ(ZVProjectManager::sharedManager().isProjectChanged(), flag);
        EXPECT_EQ(c->hScene(), nullptr);
        EXPECT_EQ(c->media()->hMedia(), nullptr);
        EXPECT_EQ(c->audio()->hAudio(), nullptr);
        EXPECT_NE(c->media(), src->media());
        // A plain copy drops the mute set on the source, while copyKeepingSound, at the end of the
        // test, carries it over.
        EXPECT_FALSE(c->media()->audioMute());
        EXPECT_EQ(c->transitionModel(), nullptr);
        EXPECT_FALSE(c->nonAutoSeek());
        EXPECT_EQ(c->textParamFields().size(), 1);
        ASSERT_EQ(c->subtitleArray().size(), 2u);
        // The cast checks that the piece kept its real class; a copy made through the base type
        // would lose the text fields and give null here.
        auto* t = dynamic_cast<ZVSubtitleTextModel*>(c->subtitleArray()[0].get());
        ASSERT_NE(t, nullptr);
        EXPECT_NE(c->subtitleArray()[0], src->subtitleArray()[0]);
        EXPECT_EQ(t->hCaption(), nullptr);
        EXPECT_EQ(t->textContent(), QString::fromUtf8("你好\nworld"));
        EXPECT_EQ(t->nTimelineStart(), 1000000);
        EXPECT_EQ(t->nTimelineEnd(), 3000000);
        EXPECT_TRUE(t->bold());
        EXPECT_EQ(t->textColor(), QColor(1, 2, 3));
        auto* b = dynamic_cast<ZVSubtitleColorModel*>(c->subtitleArray()[1].get());
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->hCaption(), nullptr);
        EXPECT_EQ(b->rgbColor(), QColor(9, 8, 7));
        EXPECT_EQ(c->selectedSubtitle(), 1);
        ASSERT_TRUE(c->subtitleDocArray());
        ASSERT_EQ(c->subtitleDocArray()->size(), 1u);
        EXPECT_NE((*c->subtitleDocArray())[0], text);
        EXPECT_EQ(c->strDisplayText(), "Shown");
    }
    // The source keeps its engine captions.
    EXPECT_EQ(text->hCaption(), reinterpret_cast<RDVE_CAPTION>(0x13));

    auto kept = src->copyKeepingSound();
    EXPECT_TRUE(kept->media()->audioMute());
}

TEST(ClipRecord, CopyCarriesEveryProbedField) {
    auto src = probedVideo();
    src->setIndexValue(42);
    src->setIsTextOpening(true);
    src->setThumImage(QImage(4, 4, QImage::Format_RGB32));
    auto c = src->copy();
    EXPECT_EQ(c->materialType(), src->materialType());
    EXPECT_EQ(c->indexValue(), 42);
    EXPECT_TRUE(c->isTextOpening());
    // Equal payloads cover every field the payload writes in one comparison. Index, text-opening
    // flag and thumbnail are checked one by one beside it.
    EXPECT_EQ(c->dragPayload(), src->dragPayload());
    EXPECT_EQ(c->thumImage().size(), QSize(4, 4));
    ASSERT_TRUE(c->alias_list());
    EXPECT_NE(c->alias_list(), src->alias_list());
}

// Undo records and clipboard copies copy every clip they touch: a copy that duplicated the
// thumbnail made a thousand copies of a probed clip cost over a gigabyte.
TEST(ClipRecord, CopiesShareTheThumbnailUntilOneChangesIt) {
    auto src = probedVideo();
    QImage thumb(533, 300, QImage::Format_ARGB32);
    thumb.fill(Qt::red);
    src->setThumImage(thumb);
    std::vector<ZVTrackMaterialModelPtr> copies;
    for (int i = 0; i < 50; ++i) {
        // Alternates the two copy methods: even places come from copyKeepingSound, odd ones from
        // copy, so both are held to sharing the picture.
        copies.push_back(i % 2 ? src->copy() : src->copyKeepingSound());
    }
    for (const auto& c : copies) {
        // constBits reads the address without detaching the image, so equal addresses mean shared
        // pixels; bits() could make a copy of its own and spoil the check.
        EXPECT_EQ(c->thumImage().constBits(), src->thumImage().constBits());
    }
    // A change to one copy's picture reaches neither the source nor the other copies.
    QImage changed = copies[0]->thumImage();
    // QImage copies its pixels on the first write while others share them, so the blue pixel lands
    // in a private picture.
    changed.setPixelColor(0, 0, Qt::blue);
    copies[0]->setThumImage(changed);
    EXPECT_EQ(src->thumImage().pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(copies[1]->thumImage().pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(copies[0]->thumImage().pixelColor(0, 0), QColor(Qt::blue));
}

TEST(ClipRecord, TimeSettersRaiseTheFlagEvenForTheSameValue) {
    ZVTrackMaterialModel m;
    // Each setter writes back the value just read, so a shortcut that skips equal values would
    // leave the flag down and fail.
    const std::vector<std::function<void()>> setters = {
        [&] { m.setMediaOriginTime(m.mediaOriginTime()); }, [&] { m.setMediaTotalTime(m.mediaTotalTime()); },
        [&] { m.setMediaLeftTime(m.mediaLeftTime()); }, [&] { m.setMediaRightTime(m.mediaRightTime()); }};
    for (const auto& set : setters) {
        // Lowered before each setter; otherwise the first one would make the others pass.
        ZVProjectManager::sharedManager().setIsProjectChanged(false);
        set();
        EXPECT_TRUE(ZVProjectManager::sharedManager().isProjectChanged());
    }
    ZVProjectManager::sharedManager().setIsProjectChanged(false);
    // Name and index are the counterexample: setting them leaves the flag down.
    m.setName("x");
    m.setIndexValue(3);
    EXPECT_FALSE(ZVProjectManager::sharedManager().isProjectChanged());
}

// The source piece lasts 8 − 2 = 6 s. The two rates differ so that the length tells which was
// used: 6 / 2 = 3 for the video rate, 6 / 3 = 2 for the audio rate, and 6 for kinds that use
// neither.
TEST(ClipRecord, TimelineLengthUsesTheKindsRateAndNeverDividesByZero) {
    ZVTrackMaterialModel m;
    m.setMediaLeftTime(2);
    m.setMediaRightTime(8);
    m.media()->setVideoSpeed(2);
    m.audio()->setAudioSpeed(3);
    struct Case {
        quint64 type;
        double length;
    };
    for (const Case& c : {Case{0, 3}, Case{1, 6}, Case{2, 3}, Case{4, 3}, Case{5, 6}, Case{6, 3}, Case{7, 6},
                          Case{14, 2}, Case{15, 2}}) {
        m.setMaterialType(c.type);
        EXPECT_DOUBLE_EQ(m.timelineLength(), c.length) << c.type;
    }
    m.setMaterialType(MaterialTypeVideo);
    // Zero, negative and NaN rates count as 1, leaving the full 6 s. NaN needs its own case
    // because it fails a plain "not above zero" comparison.
    for (double bad : {0.0, -1.0, double(NAN)}) {
        m.media()->setVideoSpeed(bad);
        EXPECT_DOUBLE_EQ(m.timelineLength(), 6) << bad;
    }
}

} // namespace
