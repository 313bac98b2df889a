// A project written, read and written again gives the same bytes, for every clip kind, and what the
// reader keeps (relative paths, missing media, unknown transitions, paths left empty) goes back as
// the file had it; what it cannot keep is refused at open.
#include "project_test_support.h"

#include "data/ZVProjectModel.h"
#include "fixtures/media_fixtures.h"
#include "platform/Paths.h"

#include <nlohmann/json.hpp>

using namespace projtest;

// GoogleTest takes ownership of the environment, so the bare new has no matching delete here. The
// static initializer registers it before main runs, and registration has to come before the tests
// start; the pointer itself exists only to make that call happen.
static auto* const kTree = ::testing::AddGlobalTestEnvironment(new PrivateTree);

namespace {

// Creates missing parents and accepts a folder that already exists, so asking twice for one name
// gives the same place. Tests stay apart only by choosing different names. The result has no
// trailing slash; callers add their own.
QString folder(const QString& name) {
    const QString dir = rootPath() + QLatin1Char('/') + name;
    QDir().mkpath(dir);
    return dir;
}

// A built-in material bundle of this run (the editor would find the one it ships).
QString bundle() {
    // The static initializer runs once, at the first call, and sets the environment variable as a
    // side effect. Later calls return the path without setting it again, so a test that points the
    // variable elsewhere has to put it back itself.
    static const QString root = [] {
        const QString dir = folder(QStringLiteral("bundle/Materials.bundle"));
        qputenv("ZV_MATERIALS_BUNDLE", dir.toUtf8());
        return dir;
    }();
    return root;
}

// Absolute paths of the generated media. The first three lie in a plain media folder; the other
// five lie below bundle(), each in a folder named for its kind, because the reader takes a clip's
// kind partly from where its file lies.
struct Media {
    QString video, picture, tone, sticker, wipe, overlay, effect, filter;
};

// Made once per run and shared by the tests through a const reference, so a test that changed or
// removed one of these files would break the ones after it.
const Media& media() {
    static const Media m = [] {
        Media out;
        const QString dir = folder(QStringLiteral("media"));
        out.video = dir + QStringLiteral("/clip.mp4");
        zvtest::VideoSpec spec;
        spec.width = 64;
        spec.height = 48;
        spec.seconds = 2;
        spec.toneHz = 440;
        zvtest::makeColorVideo(out.video.toStdString(), spec);
        out.picture = dir + QStringLiteral("/still.png");
        zvtest::makeColorImage(out.picture.toStdString(), "red", 32, 24);
        out.tone = dir + QStringLiteral("/tone.wav");
        zvtest::makeTone(out.tone.toStdString(), 330, 2);
        out.sticker = bundle() + QStringLiteral("/sticker/star/star.mp4");
        QDir().mkpath(QFileInfo(out.sticker).absolutePath());
        // The sticker has the same content as the plain video, so only its folder can tell the two
        // apart. QFile::copy neither creates folders nor overwrites, hence the mkpath before it.
        QFile::copy(out.video, out.sticker);
        out.wipe = bundle() + QStringLiteral("/transition/diagonal/diagonal.jpeg");
        QDir().mkpath(QFileInfo(out.wipe).absolutePath());
        zvtest::makeColorImage(out.wipe.toStdString(), "gray", 32, 18);
        out.overlay = bundle() + QStringLiteral("/overlay/rain/rain.mp4");
        out.effect = bundle() + QStringLiteral("/effect/glow/glow.mp4");
        out.filter = bundle() + QStringLiteral("/filter/warm/warm.png");
        for (const QString& copy : {out.overlay, out.effect}) {
            QDir().mkpath(QFileInfo(copy).absolutePath());
            QFile::copy(out.video, copy);
        }
        QDir().mkpath(QFileInfo(out.filter).absolutePath());
        QFile::copy(out.picture, out.filter);
        return out;
    }();
    return m;
}

// Holds the manager by pointer so that it can be returned from open() and still be asked for
// lastOpenError() after a refused file.
struct Opened {
    std::unique_ptr<ZVProjectManager> pm = std::make_unique<ZVProjectManager>();
    bool ok = false;
};

// The project data is set up only after a successful open. On failure the caller gets ok == false
// and the manager as the refusal left it, so tests check ok before they look at clips.
Opened open(const QString& path) {
    Opened o;
    o.ok = o.pm->openFile(path, AspectRationTypeFromFile);
    if (o.ok) {
        o.pm->initProjectData({});
    }
    return o;
}

// What the writer makes of an opened project, for a file in the same folder.
QByteArray rewritten(const Opened& o, const QString& path) {
    // Nothing is saved here: the path only supplies the folder that relative media paths are
    // written against. Passing a path in another folder therefore shows what saving there would
    // produce.
    const std::string text =
        o.pm->projectModelWithArray(o.pm->categoryArray(), o.pm->materialArrayDic(), QFileInfo(path).absolutePath())
            .toJsonText();
    return QByteArray::fromStdString(text);
}

// The argument is a row type, not a clip kind, so one result may mix kinds, as the effect row does
// with its effect and filter. Clips are looked up under the row's index as a decimal string (row 0
// under "0"), and several rows of one type are joined in row order. No such row gives an empty
// list.
std::vector<ZVTrackMaterialModelPtr> clipsOfKind(const Opened& o, quint64 trackType) {
    std::vector<ZVTrackMaterialModelPtr> out;
    for (size_t i = 0; i < o.pm->categoryArray().size(); ++i) {
        if (o.pm->categoryArray()[i].trackType() == trackType) {
            for (const auto& c : o.pm->materialArrayDic().value(QString::number(i))) {
                out.push_back(c);
            }
        }
    }
    return out;
}

// The file written for a project of every kind of clip, with their settings.
QString goldenProject(const QString& path) {
    const Media& m = media();
    // The keys are row indexes into the rows() list passed to saveDocToFile below: "0" is the main
    // row, "3" text, "6" audio, "7" the voice recording. Adding or moving a row means changing
    // both together.
    ZVMaterialArrayDic dic;
    auto video = clip(m.video, MaterialTypeVideo, 0, 0.5, 1.5);
    // The transition hangs on the video clip and is not entered in the dictionary, so the main row
    // reads back with three clips, not four. It starts as the media info of the wipe picture,
    // whose kind is then overridden.
    auto transition = VEMediaHelper::getNetworkMediaInfo(m.wipe);
    transition->setMaterialType(MaterialTypeTransition);
    transition->setName(QStringLiteral("Diagonal"));
    transition->setMediaRightTime(0.5);
    video->setTransitionModel(transition);
    video->media()->setContrast(20);
    video->media()->setVideoRotate(90);
    // Values such as 0.1f have no exact binary form, so these rectangles also check that numbers
    // come through printing and parsing without drifting; a changed last digit would fail the byte
    // comparison.
    video->media()->setOriginClipRect(makeSlideRect(0.1f, 0.1f, 0.9f, 0.8f));
    auto zoom = std::make_shared<VEZoomModel>();
    zoom->setOriginRtZoom(makeSlideRect(0.2f, 0.2f, 0.6f, 0.6f));
    zoom->setStartTime(0.25);
    zoom->setDurationTime(0.5);
    video->media()->setZoomModelArray({zoom});
    auto mosaic = std::make_shared<VEMosaicModel>();
    mosaic->setOriginRtMosaic(makeSlideRect(0, 0, 0.5f, 0.5f));
    video->media()->setMosaicModelArray({mosaic});
    // The photo runs from 1 s for 3 s, so the sticker at 4 s follows it without a gap.
    auto photo = clip(m.picture, MaterialTypePhoto, 1, 0, 3);
    auto sticker = clip(m.sticker, MaterialTypeSticker, 4, 0, 1);
    dic.insert(QStringLiteral("0"), {video, photo, sticker});

    auto pipVideo = clip(m.video, MaterialTypePIPVideo, 0, 0, 1);
    pipVideo->media()->setShowRect(makeSlideRect(0.5f, 0.5f, 1, 1));
    // Nothing here creates this config file. Only its path is stored, and the test expects the
    // same path back.
    pipVideo->media()->setMaConfig(bundle() + QStringLiteral("/mediaAnimate/spin/config.json"));
    pipVideo->media()->setMaDurationTime(0.5);
    auto pipPhoto = clip(m.picture, MaterialTypePIPPhoto, 1, 0, 2);       // flush against the video
    auto pipSticker = clip(m.sticker, MaterialTypePIPSticker, 0.5, 0, 1); // over both
    // Inserted out of time order on purpose of the check below: photo at 1 s, video at 0 s,
    // sticker at 0.5 s. They are expected back as 0, 0.5, 1, so the order in this list does not
    // decide the order read.
    dic.insert(QStringLiteral("1"), {pipPhoto, pipVideo, pipSticker});

    // A subtitle has no media file to probe, so the clip is built by hand and needs its total and
    // right times set explicitly.
    auto subtitle = std::make_shared<ZVTrackMaterialModel>();
    subtitle->setMaterialType(MaterialTypeSubtitle);
    subtitle->setMediaOriginTime(0.25);
    subtitle->setMediaTotalTime(2);
    subtitle->setMediaRightTime(2);
    auto words = std::make_shared<ZVSubtitleTextModel>();
    // The line break has to be escaped in JSON and the Chinese characters need UTF-8, so this text
    // covers both on the way out and back.
    words->setTextContent(QStringLiteral("Hello\n世界"));
    words->setFontSize(32);
    words->setSubtitleType(SubtitleTypeText);
    subtitle->setSubtitleArray({words});
    dic.insert(QStringLiteral("2"), {subtitle});

    auto text = clip(m.picture, MaterialTypeText, 0.5, 0, 1.5);
    text->setStrDisplayText(QStringLiteral("Title"));
    auto effect = clip(m.effect, MaterialTypeEffect, 0, 0, 1);
    auto filter = clip(m.filter, MaterialTypeFilter, 1, 0, 2);
    auto overlay = clip(m.overlay, MaterialTypeOverlay, 2, 0, 1);
    dic.insert(QStringLiteral("3"), {text});
    dic.insert(QStringLiteral("4"), {effect, filter});
    dic.insert(QStringLiteral("5"), {overlay});

    auto music = clip(m.tone, MaterialTypeMusic, 0, 0, 2);
    // At speed 1.5 the 2 s tone takes 2 / 1.5, about 1.33 s, of the timeline. The voice below goes
    // the other way, at half speed.
    music->audio()->setAudioSpeed(1.5);
    music->media()->setAudioFadeIn(1);
    auto voice = clip(m.tone, MaterialTypeVoice, 3, 0.5, 1);
    voice->audio()->setAudioSpeed(0.5);
    dic.insert(QStringLiteral("6"), {music});
    dic.insert(QStringLiteral("7"), {voice});

    ZVProjectManager writer;
    // An EXPECT because GoogleTest's ASSERT macros return without a value, which does not compile
    // in a function returning QString. A failed save is recorded here while the function goes on.
    EXPECT_TRUE(writer.saveDocToFile(path,
                                     rows({TrackTypeMain, TrackTypePIP, TrackTypeSubtitle, TrackTypeText,
                                           TrackTypeEffect, TrackTypeOverlay, TrackTypeAudio, TrackTypeRecord}),
                                     dic));
    // As the editor saves it once it has opened it: with the spare rows an opened project gets (the
    // root's row counters count them).
    writeText(path, rewritten(open(path), path));
    return path;
}

} // namespace

TEST(ProjectRoundTrip, EveryClipKindReadsBackAsItWasAndWritesBackByteForByte) {
    const QString path = goldenProject(folder(QStringLiteral("golden")) + QStringLiteral("/all-kinds.zvp"));
    // These bytes are the reference for the whole test. They come from a project that was already
    // opened and rewritten once, so opening and rewriting again has nothing left to add.
    const QByteArray written = readAll(path);
    ASSERT_FALSE(written.isEmpty());
    // Built-in materials are stored below the bundle, never at this tree's absolute path.
    EXPECT_FALSE(written.contains(bundle().toUtf8()));
    // The file separates folders with backslashes, which JSON doubles. The raw string matches the
    // escaped text as it stands in the file, not the decoded path.
    EXPECT_TRUE(written.contains(R"("@Materials.bundle\\sticker\\star\\star.mp4")"));
    EXPECT_TRUE(written.contains(R"("TransFile": "@Materials.bundle\\transition\\diagonal\\diagonal.jpeg")"));

    Opened o = open(path);
    ASSERT_TRUE(o.ok) << o.pm->lastOpenError().toStdString();
    EXPECT_EQ(rewritten(o, path), written);

    const auto main = clipsOfKind(o, TrackTypeMain);
    // Fatal, since the indexing below would run past the end if a clip were missing.
    ASSERT_EQ(main.size(), 3u);
    ASSERT_TRUE(main[0]->transitionModel());
    // The stored form starts at @Materials.bundle; the reader has to turn it back into the
    // absolute path below this run's bundle.
    EXPECT_EQ(main[0]->transitionModel()->filePath(), media().wipe);
    EXPECT_FLOAT_EQ(main[0]->transitionModel()->mediaRightTime(), 0.5f);
    EXPECT_EQ(main[2]->materialType(), MaterialTypeSticker);
    EXPECT_EQ(main[2]->filePath(), media().sticker);

    // Other rows keep their clips' order and times, overlaps included.
    const auto pip = clipsOfKind(o, TrackTypePIP);
    ASSERT_EQ(pip.size(), 3u);
    // The extra parentheses keep the commas inside the braces from being read as separators of
    // macro arguments.
    EXPECT_EQ((std::vector<double>{pip[0]->mediaOriginTime(), pip[1]->mediaOriginTime(), pip[2]->mediaOriginTime()}),
              (std::vector<double>{0, 0.5, 1}));
    EXPECT_EQ(pip[0]->materialType(), MaterialTypePIPVideo);
    EXPECT_EQ(pip[1]->materialType(), MaterialTypePIPSticker);
    EXPECT_EQ(pip[2]->materialType(), MaterialTypePIPPhoto);
    EXPECT_EQ(pip[0]->media()->maConfig(), bundle() + QStringLiteral("/mediaAnimate/spin/config.json"));

    const auto effects = clipsOfKind(o, TrackTypeEffect);
    ASSERT_EQ(effects.size(), 2u);
    EXPECT_EQ(effects[0]->materialType(), MaterialTypeEffect); // a built-in effect is no filter
    EXPECT_EQ(effects[1]->materialType(), MaterialTypeFilter);
    ASSERT_EQ(clipsOfKind(o, TrackTypeText).size(), 1u);
    EXPECT_EQ(clipsOfKind(o, TrackTypeText)[0]->materialType(), MaterialTypeText);

    const auto music = clipsOfKind(o, TrackTypeAudio);
    ASSERT_EQ(music.size(), 1u);
    EXPECT_DOUBLE_EQ(music[0]->audio()->audioSpeed(), 1.5);
    EXPECT_DOUBLE_EQ(music[0]->timelineLength(), 2 / 1.5);
    const auto voice = clipsOfKind(o, TrackTypeRecord);
    ASSERT_EQ(voice.size(), 1u);
    EXPECT_DOUBLE_EQ(voice[0]->audio()->audioSpeed(), 0.5);

    // The same file read by an editor run from another tree (say, installed) is the same project.
    const QString moved = folder(QStringLiteral("installed/Materials.bundle"));
    // Only the sticker is copied into the second bundle, so it is the one built-in file whose new
    // location is checked below.
    QDir().mkpath(moved + QStringLiteral("/sticker/star"));
    QFile::copy(media().sticker, moved + QStringLiteral("/sticker/star/star.mp4"));
    qputenv("ZV_MATERIALS_BUNDLE", moved.toUtf8());
    Opened elsewhere = open(path);
    // Restored before the assertion: a fatal failure leaves the test at once, and the tests after
    // it would then resolve built-in files in the moved bundle.
    qputenv("ZV_MATERIALS_BUNDLE", bundle().toUtf8());
    ASSERT_TRUE(elsewhere.ok);
    const auto movedMain = clipsOfKind(elsewhere, TrackTypeMain);
    ASSERT_EQ(movedMain.size(), 3u);
    EXPECT_EQ(movedMain[2]->filePath(), moved + QStringLiteral("/sticker/star/star.mp4"));
    EXPECT_EQ(movedMain[2]->materialType(), MaterialTypeSticker);
}

// The reader tells a clip's kind by its track and its file. Where those say another kind (no file
// at all, a file outside the catalogue folders that name the kind), the clip still comes back as
// the kind it was, and writes back the same.
TEST(ProjectRoundTrip, EveryKindComesBackWhateverItsFileSays) {
    const Media& m = media();
    // Lies below net(), which is also what the loop tests to choose the last argument of clip().
    const QString downloadedSticker = net() + QStringLiteral("/sticker/badge/badge/badge.png");
    QDir().mkpath(QFileInfo(downloadedSticker).absolutePath());
    QFile::copy(m.picture, downloadedSticker);
    const struct {
        quint64 kind;
        QString path;
        const char* what;
    } cases[] = {
        {MaterialTypeEffect, QString(), "an effect without a package"},
        {MaterialTypeEffect, m.video, "an effect whose file lies outside the effect folders"},
        {MaterialTypeEffect, m.effect, "a built-in effect"},
        {MaterialTypeFilter, QString(), "a filter without a package"},
        {MaterialTypeFilter, m.filter, "a built-in filter"},
        {MaterialTypeSticker, downloadedSticker, "a downloaded sticker picture on the main track"},
        {MaterialTypePIPSticker, downloadedSticker, "a downloaded sticker picture as picture-in-picture"},
        {MaterialTypePIPPhoto, m.picture, "a picture-in-picture photo"},
        {MaterialTypePIPVideo, QString(), "a picture-in-picture video without a file"},
        {MaterialTypeSpeechSubtitle, QString(), "a subtitle from speech recognition"},
        {MaterialTypeSubtitle, QString(), "a typed subtitle"},
        {MaterialTypeOverlay, m.overlay, "an overlay"},
        {MaterialTypeVoice, m.tone, "a voice-over"},
    };
    const QString dir = folder(QStringLiteral("kinds"));
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ZVTrackMaterialModelPtr made;
        // Without a file there is nothing for clip() to probe, so these cases get a bare 2 s clip
        // carrying only its kind and times.
        if (c.path.isEmpty()) {
            made = std::make_shared<ZVTrackMaterialModel>();
            made->setMaterialType(c.kind);
            made->setMediaTotalTime(2);
            made->setMediaRightTime(2);
        } else {
            made = clip(c.path, c.kind, 0, 0, 1, c.path.startsWith(net()));
        }
        // The row follows from the kind by the model's own mapping, so a new case needs no row
        // type of its own.
        const quint64 track = ZVTrackCategoryModel::trackTypeForMaterialType(c.kind);
        // A separate file for each case, so that none can read what an earlier one left behind.
        const QString path = dir + QStringLiteral("/kind%1.zvp").arg(n++);
        ZVMaterialArrayDic dic;
        dic.insert(QStringLiteral("0"), {made});
        ZVProjectManager writer;
        ASSERT_TRUE(writer.saveDocToFile(path, rows({track}), dic));
        Opened o = open(path);
        ASSERT_TRUE(o.ok) << o.pm->lastOpenError().toStdString();
        const auto back = clipsOfKind(o, track);
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(back[0]->materialType(), c.kind);
        // Saved again and read again: still the same kind, in the same words.
        const QByteArray once = rewritten(o, path);
        writeText(path, once);
        Opened again = open(path);
        ASSERT_TRUE(again.ok);
        ASSERT_EQ(clipsOfKind(again, track).size(), 1u);
        EXPECT_EQ(clipsOfKind(again, track)[0]->materialType(), c.kind);
        EXPECT_EQ(rewritten(again, path), once);
    }
    // A kind that does not belong on its track is not taken from the file.
    const QString odd = dir + QStringLiteral("/odd.zvp");
    // Three clips without a path on the effect row, at 0, 1 and 2 s (times are in microseconds),
    // differing in ClipKind. The ones with 14 and 99 come back as filters; 10 is accepted and
    // gives an effect.
    writeText(odd, R"({"AspectRation": 0, "TimeLine": [{"LineType": 2, "MaterialList": [
                       {"FilePath": "", "EndCutTime": 1000000, "ClipKind": 14},
                       {"FilePath": "", "StartTimeLine": 1000000, "EndCutTime": 1000000, "ClipKind": 99},
                       {"FilePath": "", "StartTimeLine": 2000000, "EndCutTime": 1000000, "ClipKind": 10}]}]})");
    Opened o = open(odd);
    ASSERT_TRUE(o.ok) << o.pm->lastOpenError().toStdString();
    const auto effects = clipsOfKind(o, TrackTypeEffect);
    ASSERT_EQ(effects.size(), 3u);
    EXPECT_EQ(effects[0]->materialType(), MaterialTypeFilter);
    EXPECT_EQ(effects[1]->materialType(), MaterialTypeFilter);
    EXPECT_EQ(effects[2]->materialType(), MaterialTypeEffect);
}

TEST(ProjectRoundTrip, WhatTheReaderKeepsGoesBackAsTheFileHadIt) {
    const QString dir = folder(QStringLiteral("kept"));
    QDir().mkpath(dir + QStringLiteral("/Material"));
    // Placed so that the two relative forms below resolve: one picture in the Material folder next
    // to the project, one directly beside it.
    QFile::copy(media().picture, dir + QStringLiteral("/Material/still.png"));
    QFile::copy(media().picture, dir + QStringLiteral("/beside.png"));
    // Each record as the writer lays it out; the project written below must come back identical.
    const char* records[] = {
        // archived and relative media
        R"({"FilePath": "?Material\\still.png", "EndCutTime": 1000000, "Width": 32, "Height": 24})",
        R"({"FilePath": "beside.png", "StartTimeLine": 1000000, "EndCutTime": 1000000})",
        // missing media keeps its size
        R"({"FilePath": "\/nowhere\/gone.mp4", "StartTimeLine": 2000000, "EndCutTime": 1000000, "Width": 640, "Height": 360})",
        // a transition this machine does not have
        R"({"FilePath": "beside.png", "StartTimeLine": 3000000, "EndCutTime": 2000000,
            "Trans": {"TransFile": "*transition\\lost\\lost.jpeg", "strDisplayText": "Lost", "strMaterialType": "image",
                      "StartTimeLine": 1750000, "EndTimeLine": 2250000}})",
    };
    std::string list;
    for (const char* r : records) {
        // A comma goes before each record except the first, as JSON allows none at the end.
        list += (list.empty() ? "" : ",") + std::string(r);
    }
    const QString first = dir + QStringLiteral("/first.zvp");
    // Besides the main row there are two rows of one clip each: in one the clip has no FilePath
    // key at all, in the other the path is an empty string.
    writeText(first, QByteArray::fromStdString(R"({"AspectRation": 0, "TimeLine": [{"LineType": 0, "MaterialList": [)" +
                                               list + R"(]}, {"LineType": 9, "MaterialList": [{"StartTimeLine": 0}]},
                                        {"LineType": 6, "MaterialList": [{"FilePath": "", "EndCutTime": 1000000}]}]})"));
    Opened o = open(first);
    ASSERT_TRUE(o.ok) << o.pm->lastOpenError().toStdString();
    const QString path = dir + QStringLiteral("/project.zvp");
    // The hand-written text differs from the writer's layout, so this first rewrite is checked by
    // fragments; equality byte for byte is asked only from the second rewrite on.
    const QByteArray once = rewritten(o, path);
    writeText(path, once);
    const QString text = QString::fromUtf8(once);
    EXPECT_TRUE(text.contains(QStringLiteral(R"("FilePath": "?Material\\still.png")"))) << once.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(R"("FilePath": "beside.png")")));
    // The media does not exist, so this width cannot have been measured; it can only come from the
    // record.
    EXPECT_TRUE(text.contains(QStringLiteral(R"("Width": 640)")));
    EXPECT_TRUE(text.contains(QStringLiteral(R"("TransFile": "*transition\\lost\\lost.jpeg")")));
    EXPECT_EQ(clipsOfKind(o, TrackTypePIP).size(), 1u); // the clip without a path stays
    Opened again = open(path);
    ASSERT_TRUE(again.ok);
    EXPECT_EQ(rewritten(again, path), once);

    // Saved into another folder, relative paths that would name other files there become absolute.
    const QString other = folder(QStringLiteral("elsewhere")) + QStringLiteral("/copy.zvp");
    // Opened from the kept folder but written as if for another one, where the same relative names
    // would point to nothing or to a different file.
    const QString copy = QString::fromUtf8(rewritten(again, other));
    EXPECT_FALSE(copy.contains(QStringLiteral(R"("?Material)")));
    // The replacement is two backslashes, one separator as JSON escapes it, so /kept/beside.png is
    // looked for as \\kept\\beside.png.
    EXPECT_TRUE(
        copy.contains(QString(dir + QStringLiteral("/beside.png")).replace(QLatin1Char('/'), QStringLiteral("\\\\"))));
}

// A file a newer version wrote, opened and saved here, keeps the keys this version does not know:
// at the top, in each track, each clip and each record nested in a clip, with their values.
TEST(ProjectRoundTrip, KeysANewerVersionWroteComeBackAtEveryLevel) {
    const QString path = goldenProject(folder(QStringLiteral("newer")) + QStringLiteral("/from-newer.zvp"));
    nlohmann::json file = nlohmann::json::parse(readAll(path).toStdString());
    int marks = 0;
    // The running number makes each added key unique, so a record that came back in the wrong
    // place shows up as a lost key. The value mixes a number, a string, a null and a nested object
    // to cover different JSON types.
    const auto mark = [&](nlohmann::json& record, const std::string& place) {
        record["Future_" + std::to_string(marks++)] = {{"place", place}, {"values", {1.25, "two", nullptr, {{"x", 3}}}}};
    };
    mark(file, "root");
    for (nlohmann::json& track : file["TimeLine"]) {
        mark(track, "track");
        for (nlohmann::json& m : track["MaterialList"]) {
            mark(m, "clip");
            for (const char* nested : {"rcMediaPos", "rcCrop", "Trans", "Seconds"}) {
                // Checked first because operator[] on a non-const json inserts a missing key as
                // null, which would change the file under test.
                if (m.contains(nested)) {
                    mark(m[nested], nested);
                }
            }
            // Seconds occurs at two depths: directly in the clip, handled by the loop above, and
            // inside its transition, handled here.
            if (m.contains("Trans") && m["Trans"].contains("Seconds")) {
                mark(m["Trans"]["Seconds"], "Trans.Seconds");
            }
            for (const char* list : {"Scale", "MosaicList", "DelogoList", "TextParam"}) {
                if (!m.contains(list)) {
                    continue;
                }
                for (nlohmann::json& entry : m[list]) {
                    mark(entry, list);
                    if (entry.contains("rcTextPos")) {
                        mark(entry["rcTextPos"], "rcTextPos");
                    }
                }
            }
        }
    }
    // Guards against a vacuous pass: if the key names above stopped matching the file, the loops
    // would mark almost nothing and still succeed.
    ASSERT_GT(marks, 20);
    writeText(path, QByteArray::fromStdString(file.dump(2)));
    Opened o = open(path);
    ASSERT_TRUE(o.ok) << o.pm->lastOpenError().toStdString();
    const QByteArray once = rewritten(o, path);
    std::string why;
    ASSERT_TRUE(ZVProjectModel::fromJsonText(once, &why)) << why; // no key twice, nothing out of range
    // Flattening turns each leaf into an entry keyed by its full path, array indexes included. Key
    // order and spacing no longer matter, but a record that moved to another index counts as lost.
    const nlohmann::json before = file.flatten();
    const nlohmann::json after = nlohmann::json::parse(once.toStdString()).flatten();
    int kept = 0;
    for (auto it = before.begin(); it != before.end(); ++it) {
        if (it.key().find("/Future_") != std::string::npos) {
            // The contains check must come first, since operator[] on a const json requires the
            // key to exist.
            EXPECT_TRUE(after.contains(it.key()) && after[it.key()] == it.value()) << it.key() << " was lost";
            ++kept;
        }
    }
    // One mark flattens to five leaves: the place, three plain values and the nested x. The count
    // therefore exceeds the number of marks, and it shows that the comparison really ran.
    EXPECT_GT(kept, marks);
    // Saved again, nothing moves; copies of a clip (split, paste, undo) carry its keys too.
    writeText(path, once);
    EXPECT_EQ(rewritten(open(path), path), once);
    const auto main = clipsOfKind(o, TrackTypeMain);
    ASSERT_FALSE(main.empty());
    ASSERT_TRUE(main[0]->fileRecord());
    EXPECT_EQ(main[0]->copy()->fileRecord(), main[0]->fileRecord());
    // A project started new carries nothing of the file it replaced.
    o.pm->clearProjectData();
    const QString fresh = QString::fromUtf8(rewritten(o, path));
    EXPECT_FALSE(fresh.contains(QStringLiteral("Future_"))) << fresh.toStdString();
}

TEST(ProjectRoundTrip, RowsOfAnUnknownKindAreRefusedAtOpen) {
    const QString path = folder(QStringLiteral("unknown")) + QStringLiteral("/future.zvp");
    // The row holds a clip, which is what makes its unknown type a reason to refuse: opening
    // without it and saving would drop that clip.
    writeText(path, R"({"AspectRation": 0, "TimeLine": [{"LineType": 12, "MaterialList": [{"FilePath": "a.png"}]}]})");
    Opened o = open(path);
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(o.pm->lastOpenError().contains(QStringLiteral("LineType 12"))) << o.pm->lastOpenError().toStdString();
    EXPECT_TRUE(o.pm->projectFile().isEmpty()); // never saved over
    // An empty row of that kind holds nothing to lose.
    writeText(path, R"({"AspectRation": 0, "TimeLine": [{"LineType": 12, "MaterialList": []}]})");
    EXPECT_TRUE(open(path).ok);
}
