// The project file: exact JSON text of the records, the writer's walk, and the golden round trip.
#include "project_test_support.h"

#include "data/ZVColor.h"
#include "data/ZVProjectModel.h"
#include "platform/Paths.h"
#include "fixtures/media_fixtures.h"

#include <nlohmann/json.hpp>

using namespace projtest;

// Checks the project format at three depths: JSON text against the record structs, the manager's
// conversion of clips and rows into those records, and whole files that are written, opened and
// written again. Format tests use ZVProjectModel alone. Writer tests fill a ZVMaterialArrayDic,
// whose keys are positions in the list of row kinds, and pass both to projectModelWithArray.
// Round-trip tests open the file in a second manager and call initProjectData before reading its
// rows, so nothing can be carried over from the writing side.
static auto* const kTree = ::testing::AddGlobalTestEnvironment(new PrivateTree);

namespace {

// The end pointer bounds the input, so the bytes need no terminator. The last argument turns
// exceptions off: malformed text gives a discarded value, for which is_object() is false, instead
// of throwing out of the test.
nlohmann::json parse(const QByteArray& bytes) {
    return nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
}

nlohmann::json parse(const std::string& text) {
    return nlohmann::json::parse(text, nullptr, false);
}

} // namespace

// Fills the records by hand and compares pieces of the text they produce, so no manager conversion
// takes part. The clip's texts combine the characters that need different treatment: backslash,
// slash, quote, line feed, and CJK on both sides of the escape range's lower end.
TEST(ProjectFormat, RecordsWriteTheirKeysInOrderWithTheProjectEscapes) {
    ZVProjectModel root;
    root.AspectRation = 2;
    root.TotalTime = 3000000;
    ZVDocTimeLineModel track;
    track.LineType = 1;
    track.Used = true;
    ZVDocMaterialModel m;
    m.FilePath = QStringLiteral("*VideoEffect\\glow\\a/b.png");
    m.strDisplayText = QString::fromUtf8("中文\n\"q\" 一");
    // The bytes e4 b8 80 are U+4E00 in UTF-8. This field is expected as raw UTF-8 with only the
    // backslash doubled, unlike the display text above.
    m.bkImage = QString::fromUtf8("/home/u/\xe4\xb8\x80\\x.png");
    m.Speed = 0.5;
    // A float on purpose: widened to double, 0.1f prints as 0.10000000149011612, so the expected
    // text 0.1 holds only if the number is formatted at float precision.
    m.VideoTransparency = 0.1f;
    m.MediaBlend = -1;
    ZVDocTextModel t;
    t.Text = QString::fromUtf8("第一行\n第二行");
    // TextParam is optional, so assigning a list is what makes its key appear. The clip's unset
    // Trans shows the other case.
    m.TextParam = std::vector<ZVDocTextModel>{t};
    track.MaterialList.push_back(m);
    root.TimeLine.push_back(track);
    const std::string text = root.toJsonText();

    // Keys come in the fixed order (so files diff well) and every numeric key is present.
    const auto at = [&](const char* key) { return text.find(std::string("\"") + key + "\":"); };
    EXPECT_EQ(at("DisplayDevice"), std::string::npos); // texts without a value are left out
    // A key missing on the left gives npos, the largest size_t, so the comparison then fails as
    // well.
    EXPECT_LT(at("ScreenWidth"), at("AspectRation"));
    EXPECT_LT(at("RecordAudioCount"), at("TimeLine"));
    EXPECT_LT(at("MaterialType"), at("FilePath"));
    EXPECT_LT(at("DelogoList"), at("TextParam"));
    EXPECT_LT(at("TextParam"), at("isTextEnding"));
    EXPECT_EQ(at("OpenGLVer"), std::string::npos);
    // Trans was never set and has no key at all, while the equally untouched Scale list is still
    // written, as []. An absent optional and an empty list are different things in the file.
    EXPECT_EQ(at("Trans"), std::string::npos);
    EXPECT_NE(text.find("\"Scale\": []"), std::string::npos);

    // Encoded texts: CJK (U+4E01..U+9FFE) as lower-case \u escapes, a line feed as \r\n; U+4E00 stays.
    EXPECT_NE(text.find(R"("strDisplayText": "\u4e2d\u6587\r\n\"q\" 一")"), std::string::npos) << text;
    // Spelled with byte escapes because both forms meet in one string: U+7B2C, U+4E8C and U+884C
    // appear as six-character escapes, while U+4E00 between them stays as its three raw bytes.
    EXPECT_NE(text.find("\"Text\": \"\\u7b2c\xe4\xb8\x80\\u884c\\r\\n\\u7b2c\\u4e8c\\u884c\""), std::string::npos);
    EXPECT_NE(text.find(R"("FilePath": "*VideoEffect\\glow\\a/b.png")"), std::string::npos);
    // Plain paths: only JSON's escapes, UTF-8 kept, "/" never escaped.
    EXPECT_NE(text.find("\"bkImage\": \"/home/u/\xe4\xb8\x80\\\\x.png\""), std::string::npos);
    // The trailing comma pins the end of the number, so 0.5 followed by more digits would not
    // match.
    EXPECT_NE(text.find("\"Speed\": 0.5,"), std::string::npos);
    EXPECT_NE(text.find("\"VideoTransparency\": 0.1,"), std::string::npos);
    EXPECT_NE(text.find("\"MediaBlend\": -1,"), std::string::npos);

    // Any JSON parser reads it back: the line feed as CR LF, the texts as typed.
    const nlohmann::json j = parse(text);
    ASSERT_TRUE(j.is_object());
    EXPECT_EQ(j["TimeLine"][0]["MaterialList"][0]["strDisplayText"], "中文\r\n\"q\" 一");
    const ZVProjectModel back = ZVProjectModel::fromJson(j);
    // Comparing text with text covers every written field at once: a value the reader lost or
    // altered would come out differently the second time.
    EXPECT_EQ(back.toJsonText(), text);
}

// Covers both sides of the reader: lenient input that must open with the right values, then bodies
// that must be refused with a message giving the path to the offending field. The limits are also
// tried exactly at the bound, so a check that is off by one shows up.
TEST(ProjectFormat, ReaderTakesExactValuesAndRefusesTheRestNamingTheField) {
    // Whole reals convert exactly; flags may be booleans; levels are clamped to their controls' range.
    const auto model = ZVProjectModel::fromJsonText(R"({"AspectRation": 2.0, "Unknown": {"x": [1, 2]}, "TimeLine": [
        {"LineType": 6e0, "LineIndex": 3, "MaterialList": [{"Speed": 0.5, "StartTimeLine": 86400000000,
         "HFlip": true, "VFlip": 0, "Volume": -5, "VideoTransparency": 7}]}]})");
    // The body above is valid but unusual: 2.0 and 6e0 stand for integers, HFlip is a boolean and
    // VFlip a number, and an unknown object sits between known keys.
    ASSERT_TRUE(model.has_value());
    EXPECT_EQ(model->AspectRation, 2);
    // Keys of skipped objects are no repeats of the keys around them.
    EXPECT_TRUE(ZVProjectModel::fromJsonText(
                    R"({"Other": {"TimeLine": {"x": 1}, "AspectRation": 1}, "AspectRation": 0, "TimeLine": []})")
                    .has_value());
    ASSERT_EQ(model->TimeLine.size(), 1u);
    const ZVDocTimeLineModel& t = model->TimeLine[0];
    EXPECT_EQ(t.LineType, 6u);
    ASSERT_EQ(t.MaterialList.size(), 1u);
    EXPECT_EQ(t.MaterialList[0].Speed, 0.5);
    // 86400000000 microseconds is 24 hours, far beyond 32 bits, so this fails if the time passes
    // through a 32-bit integer.
    EXPECT_EQ(t.MaterialList[0].StartTimeLine, 86400000000u);
    EXPECT_TRUE(t.MaterialList[0].HFlip);
    // Volume -5 is raised to 0 and VideoTransparency 7 lowered to 1 without refusing the file.
    // Clamping has its limit: the case list below expects a Volume of 1e300 to be refused.
    EXPECT_EQ(t.MaterialList[0].Volume, 0.0f);
    EXPECT_EQ(t.MaterialList[0].VideoTransparency, 1.0f);

    // Folds both outcomes into one string, the reason or the word "opened", so a body that opens
    // by mistake fails the comparison and shows that in the output.
    const auto refusal = [](const std::string& body) {
        std::string why;
        const auto m = ZVProjectModel::fromJsonText(QByteArray::fromStdString(body), &why);
        return m ? std::string("opened") : why;
    };
    // Wraps the given fields in the smallest project with one clip, which is why the expected
    // messages start with TimeLine[0].MaterialList[0]. Inside this test the name hides the clip
    // helper that the later tests call.
    const auto clip = [](const std::string& fields) {
        return R"({"AspectRation": 0, "TimeLine": [{"LineType": 0, "MaterialList": [{)" + fields + "}]}]}";
    };
    struct Case {
        std::string body;
        std::string why; // the start of the message
    };
    const auto repeated = [](const std::string& piece, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) {
            out += piece;
        }
        return out;
    };
    // Each body is meant to have a single defect, since the reader reports one reason. The length
    // cases sit just past their bounds: 4097 for 4096, 65537 for 65536, 1025 for 1024. The escaped
    // text shows which length counts: 2100 characters would fit, but they decode to 4200 bytes and
    // are refused. 18446744073709551615 is the largest unsigned 64-bit number, so a StartTimeLine
    // can be refused although it fits that type.
    const std::vector<Case> cases = {
        {"", "the file is not JSON"},
        {"[]", "the file is not a JSON object"},
        {"{}", "the key \"AspectRation\" is missing"},
        {R"({"name": "x", "AspectRation": 0})", "the key \"TimeLine\" is missing"},
        {R"({"AspectRation": 0, "TimeLine": {}})", "TimeLine is not a list"},
        {R"({"AspectRation": "0", "TimeLine": []})", "AspectRation is not a number"},
        {R"({"AspectRation": null, "TimeLine": []})", "AspectRation is not a number"},
        {R"({"AspectRation": 0, "TimeLine": [3]})", "TimeLine[0] is not an object"},
        {R"({"AspectRation": 0, "TimeLine": [{"LineType": -3}]})", "TimeLine[0].LineType is out of range"},
        {R"({"AspectRation": 0, "TimeLine": [{"LineIndex": 1e300}]})", "TimeLine[0].LineIndex is out of range"},
        {R"({"AspectRation": 0, "TimeLine": [{"LineIndex": 1.5}]})", "TimeLine[0].LineIndex is out of range"},
        {R"({"AspectRation": 0, "TimeLine": [{"MaterialList": {}}]})", "TimeLine[0].MaterialList is not a list"},
        // The last of two equal keys would silently win: an emptied timeline must not open.
        {R"({"AspectRation": 0, "TimeLine": [{"LineType": 0}], "TimeLine": []})", "the key \"TimeLine\" appears twice"},
        {R"({"AspectRation": 0, "Other": {"a": {"b": 1}}, "TimeLine": [{"LineType": 0, "LineType": 1}]})",
         "the key \"LineType\" appears twice"},
        {clip(R"("StartTimeLine": "1500000")"), "TimeLine[0].MaterialList[0].StartTimeLine is not a number"},
        {clip(R"("StartTimeLine": 18446744073709551615)"), "TimeLine[0].MaterialList[0].StartTimeLine is out of range"},
        {clip(R"("StartTimeLine": -5)"), "TimeLine[0].MaterialList[0].StartTimeLine is out of range"},
        {clip(R"("Speed": 1e-300)"), "TimeLine[0].MaterialList[0].Speed is out of range"},
        {clip(R"("Speed": -3)"), "TimeLine[0].MaterialList[0].Speed is out of range"},
        {clip(R"("Volume": 1e300)"), "TimeLine[0].MaterialList[0].Volume is out of range"},
        {clip(R"("HFlip": 2)"), "TimeLine[0].MaterialList[0].HFlip is not 0 or 1"},
        {clip(R"("FilePath": 5)"), "TimeLine[0].MaterialList[0].FilePath is not a text"},
        {clip(R"("rcMediaPos": [])"), "TimeLine[0].MaterialList[0].rcMediaPos is not an object"},
        {clip(R"("Trans": {"EndTimeLine": 1e200})"), "TimeLine[0].MaterialList[0].Trans.EndTimeLine is out of range"},
        {clip(R"("TextParam": null)"), "TimeLine[0].MaterialList[0].TextParam is not a list"},
        {clip(R"("Scale": [{"StartTimeLine": -1}])"), "TimeLine[0].MaterialList[0].Scale[0].StartTimeLine is out of"},
        // A frame the editor does not have would be saved back as 16:9.
        {R"({"AspectRation": 99, "TimeLine": []})", "AspectRation is out of range"},
        {R"({"AspectRation": -1, "TimeLine": []})", "AspectRation is out of range"},
        // A cut that runs backwards has no content; kept, the next clip would move over it.
        {clip(R"("StartCutTime": 3000000, "EndCutTime": 1000000)"),
         "TimeLine[0].MaterialList[0].EndCutTime comes before the cut's start"},
        // Texts no file system or person has: laid out, they held the window for minutes.
        {clip(R"("FilePath": ")" + std::string(4097, 'a') + R"(")"),
         "TimeLine[0].MaterialList[0].FilePath is longer than 4096 bytes"},
        // Bytes, not characters: 2100 two-byte characters.
        {clip(R"("ReverseFile": ")" + repeated("\\u00e9", 2100) + R"(")"),
         "TimeLine[0].MaterialList[0].ReverseFile is longer than 4096 bytes"},
        {clip(R"("strDisplayText": ")" + std::string(65537, 'n') + R"(")"),
         "TimeLine[0].MaterialList[0].strDisplayText is longer than 65536 characters"},
        {clip(R"("TextParam": [{"FontName": ")" + std::string(1025, 'f') + R"("}])"),
         "TimeLine[0].MaterialList[0].TextParam[0].FontName is longer than 1024 characters"},
        {clip(R"("Trans": {"TransFile": ")" + std::string(5000, 't') + R"("})"),
         "TimeLine[0].MaterialList[0].Trans.TransFile is longer than 4096 bytes"},
        {R"({"AspectRation": 0, "PictureInVideoCount": 101, "TimeLine": []})", "PictureInVideoCount is out of range"},
    };
    for (const Case& c : cases) {
        // Only the start of the message is compared, so its tail may change freely. The printed
        // body is cut to 200 characters because some cases run to tens of thousands.
        EXPECT_EQ(refusal(c.body).substr(0, c.why.size()), c.why) << c.body.substr(0, 200);
    }
    // Every bound takes what it names: a path of 4096 bytes, a name of 65536 characters.
    EXPECT_EQ(refusal(clip(R"("FilePath": ")" + std::string(4096, 'a') + R"(", "strDisplayText": ")" +
                           std::string(65536, 'n') + R"(")")),
              "opened");
    // Rows: 100 of a kind open, one more is refused (each row is a widget: 10 000 held the window).
    const auto rows = [](int n) {
        // Produces n rows of one LineType with consecutive LineIndex values. No row repeats
        // another, so the number of rows is the only thing that can be refused.
        std::string text = R"({"AspectRation": 0, "TimeLine": [)";
        for (int i = 0; i < n; ++i) {
            text += std::string(i ? "," : "") + R"({"LineType": 6, "LineIndex": )" + std::to_string(i) + "}";
        }
        return text + "]}";
    };
    // Indices start at 0, so the 101st row is TimeLine[100], the first one over the limit.
    EXPECT_EQ(refusal(rows(101)), "TimeLine[100] is one row more than the 100 rows of its kind a project may hold");
    EXPECT_EQ(refusal(rows(100)), "opened");
    // A hostile key is named by its start only.
    const std::string key(1000000, 'k');
    // The million-character key is repeated to trigger the duplicate message, which quotes the
    // key. The message must stay under 200 characters and still show how the key begins.
    const std::string twice = refusal(R"({"AspectRation": 0, "TimeLine": [], ")" + key + R"(": 1, ")" + key + R"(": 2})");
    EXPECT_LT(twice.size(), 200u);
    EXPECT_EQ(twice.substr(0, 12), "the key \"kkk");
    // A file above the size bound is refused before parsing.
    QByteArray huge(ZVProjectModel::kMaxFileBytes + 1, ' ');
    // The content is nothing but spaces, which would otherwise be reported as not JSON. Getting
    // the size message instead shows that the size is checked first.
    EXPECT_EQ(refusal(huge.toStdString()).substr(0, 24), "the file is larger than ");
    // A cancelled parse stops with its own message.
    QByteArray many = "{\"AspectRation\": 0, \"TimeLine\": [], \"x\": [";
    // Adds 200000 numbers under an unknown key, work during which the cancel callback can be
    // asked. The closing "1" after the loop avoids a trailing comma, so the text is valid and
    // cancelling is the only reason to fail.
    for (int i = 0; i < 200000; ++i) {
        many += "1,";
    }
    many += "1]}";
    std::string why;
    EXPECT_FALSE(ZVProjectModel::fromJsonText(many, &why, [] { return true; }).has_value());
    EXPECT_EQ(why, "opening was cancelled");
}

// Builds rows whose cells are out of time order and checks the resulting records directly, without
// a file. The dictionary leaves out rows 1 and 4, so the test also tells the row counters, which
// include empty rows, from the list of written tracks.
TEST(ProjectWriter, RowsCountersOrderAndConversions) {
    const QString dir = rootPath() + QStringLiteral("/writer");
    QDir().mkpath(dir);
    const QString png = dir + QStringLiteral("/p.png");
    ASSERT_TRUE(zvtest::makeColorImage(png.toStdString(), "red", 16, 16));
    const QString effectFile = net() + QStringLiteral("/effect/glow/glow.png");
    QDir().mkpath(QFileInfo(effectFile).absolutePath());
    // The writer shortens paths by their place below net(), so the effect must lie in that tree
    // for the *VideoEffect form checked at the end. QFile::copy does not overwrite: the target
    // must not exist yet.
    ASSERT_TRUE(QFile::copy(png, effectFile));

    ZVMaterialArrayDic dic;
    // Main track in the cell order 5 s, 0 s, 2 s.
    for (double start : {5.0, 0.0, 2.0}) {
        dic["0"].push_back(clip(png, MaterialTypePhoto, start, 0, 1));
    }
    // From here on the indices are cells, not times. Sorted by start, cell 1 (0 s, blue) becomes
    // record 0, cell 2 (moved to 1.5 s, flip 5) record 1, and cell 0 (5 s, red, flip 3, with the
    // cover) record 2. The expectations below use the record order.
    dic["0"][0]->media()->setBackgroundColor(QColor(255, 0, 0));
    dic["0"][1]->media()->setBackgroundColor(QColor(0, 0, 255));
    dic["0"][1]->setMediaOriginTime(0); // 0 s
    dic["0"][2]->setMediaOriginTime(1.5);
    dic["0"][2]->media()->setVideoFlip(5);
    dic["0"][0]->media()->setVideoFlip(3);
    dic["0"][0]->setCover(dir + QStringLiteral("/cover.jpeg"));
    // Text rows: row 1 has no clips, row 2 has B (at 1 s) then A (at 0 s).
    auto a = clip(png, MaterialTypeText, 0, 0, 1);
    // A is given only a name and B a display text. Both are expected in strDisplayText, so the
    // name serves where no display text was set.
    a->setName(QStringLiteral("A.png"));
    auto b = clip(png, MaterialTypeText, 1, 0, 1);
    b->setStrDisplayText(QStringLiteral("B"));
    dic["2"] = {b, a};
    dic["3"] = {clip(effectFile, MaterialTypeEffect, 0, 0, 1, true)};

    ZVProjectManager pm;
    pm.setAspectRationType(AspectRationType4_3);
    pm.setTotalTime(6000000);
    const ZVProjectModel root = pm.projectModelWithArray(
        rows({TrackTypeMain, TrackTypeText, TrackTypeText, TrackTypeEffect, TrackTypeAudio}), dic);

    EXPECT_EQ(root.AspectRation, 2);
    EXPECT_EQ(root.TotalTime, 6000000);
    EXPECT_EQ(root.TextCount, 2);
    EXPECT_EQ(root.FilterCount, 1);
    EXPECT_EQ(root.MusicCount, 1); // rows without clips count, but write no track
    // Five rows go in and three tracks come out: main, the second text row and the effect row.
    ASSERT_EQ(root.TimeLine.size(), 3u);

    const auto& main = root.TimeLine[0].MaterialList;
    ASSERT_EQ(main.size(), 3u);
    EXPECT_EQ(main[0].StartTimeLine, 0u);
    EXPECT_EQ(main[1].StartTimeLine, 1500000u);
    EXPECT_EQ(main[2].StartTimeLine, 5000000u);
    // Colours are packed with red in the lowest byte and blue in the third: blue 255 gives 255 *
    // 65536 = 16711680, and red 255 stays 255. Swapping the byte order would exchange these two
    // results.
    EXPECT_EQ(main[0].bkColor, 16711680u); // pure blue
    EXPECT_EQ(main[2].bkColor, 255u);      // pure red
    EXPECT_TRUE(main[2].HFlip && main[2].VFlip);
    EXPECT_FALSE(main[1].HFlip || main[1].VFlip); // flip 5 is neither
    // The cover was set as cover.jpeg and is written with the ending .jpg. The next check, no
    // forward slash left, shows that its separators were converted too.
    EXPECT_TRUE(main[2].MaterialCover.endsWith(QStringLiteral("cover.jpg")));
    EXPECT_EQ(main[2].MaterialCover.count(QLatin1Char('/')), 0);

    const ZVDocTimeLineModel& text = root.TimeLine[1];
    EXPECT_EQ(text.LineType, 1u);
    // The first text row has no clips and no track, yet it keeps index 0, so this one stays 1.
    // Renumbering only the written rows would move the clips up a row on the next open.
    EXPECT_EQ(text.LineIndex, 1);
    ASSERT_EQ(text.MaterialList.size(), 2u);
    // Every row in time order, as a reader placing clips one by one must meet them.
    EXPECT_EQ(text.MaterialList[0].strDisplayText, QStringLiteral("A.png"));
    EXPECT_EQ(text.MaterialList[1].strDisplayText, QStringLiteral("B"));

    const ZVDocMaterialModel& effect = root.TimeLine[2].MaterialList.at(0);
    EXPECT_EQ(root.TimeLine[2].LineType, 2u);
    // The folder that net() returns is replaced by the *VideoEffect prefix and the rest uses
    // backslashes, so the file holds no absolute path for this material.
    EXPECT_EQ(effect.FilePath, QStringLiteral("*VideoEffect\\glow\\glow.png"));
    EXPECT_EQ(effect.MaterialPath, effect.FilePath);
}

// Dividing by a million and multiplying again can land slightly below the integer, where plain
// truncation would lose a microsecond on a save. The values include tiny, large and
// just-off-a-second numbers to catch that.
TEST(ProjectWriter, SecondsBecomeMicrosecondsWithoutDrift) {
    // Times read from a file (N / 1e6 s) must write N again, for every N.
    const QString png = rootPath() + QStringLiteral("/drift.png");
    ASSERT_TRUE(zvtest::makeColorImage(png.toStdString(), "blue", 8, 8));
    ZVMaterialArrayDic dic;
    std::vector<quint64> expected;
    for (quint64 n : {4350000ull, 1000001ull, 2999999ull, 123456789ull, 7ull, 999999ull, 5700003ull}) {
        dic["0"].push_back(clip(png, MaterialTypePhoto, double(n) / 1000000.0, 0, 1));
        expected.push_back(n);
    }
    // The clips were added unsorted and the writer orders a row by time, so the expected values
    // must be sorted before comparing by index.
    std::sort(expected.begin(), expected.end());
    ZVProjectManager pm;
    const ZVProjectModel root = pm.projectModelWithArray(rows({TrackTypeMain}), dic);
    ASSERT_EQ(root.TimeLine.at(0).MaterialList.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(root.TimeLine[0].MaterialList[i].StartTimeLine, expected[i]);
    }
}

TEST(ProjectRoundTrip, ClipTimesReadBackBitForBit) {
    // Seconds that are no whole number of microseconds (a frame, a third, a sum of tenths, less than
    // one microsecond) come back as the very same doubles; whole microseconds need nothing beside them.
    const QString png = rootPath() + QStringLiteral("/exact.png");
    ASSERT_TRUE(zvtest::makeColorImage(png.toStdString(), "blue", 8, 8));
    // The flag says whether all three times are whole microseconds. Take the first case: 1/30 s is
    // 33333.33... microseconds, which the integer fields cannot hold, so the record needs its
    // optional Seconds. The last case, 1.5, 4.35 and 5.000001 s, fits in integers and must leave
    // Seconds unset.
    const struct {
        double start, left, right;
        bool whole;
    } cases[] = {
        {1 / 30.0, 2 + 5 / 30.0, 2 + 19 / 30.0, false},
        {0.1 + 0.2, 1 / 7.0, 1 / 3.0, false},
        {1e-7, 0, 2 / 3.0, false},
        {1.5, 4.35, 5.000001, true},
    };
    ZVMaterialArrayDic dic;
    for (const auto& k : cases) {
        // A row each: the reader then meets every clip at its stored time.
        dic[QString::number(dic.size())] = {clip(png, MaterialTypePIPPhoto, k.start, k.left, k.right)};
    }
    const QString path = rootPath() + QStringLiteral("/exact/exact.zvp");
    ZVProjectManager writer;
    const ZVProjectModel written =
        writer.projectModelWithArray(rows({TrackTypePIP, TrackTypePIP, TrackTypePIP, TrackTypePIP}), dic);
    ASSERT_EQ(written.TimeLine.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(written.TimeLine[i].MaterialList.at(0).Seconds.has_value(), !cases[i].whole) << "clip " << i;
    }
    const std::string text = written.toJsonText();
    ASSERT_TRUE(writeText(path, QByteArray::fromStdString(text)));

    ZVProjectManager reader;
    ASSERT_TRUE(reader.openFile(path, AspectRationTypeFromFile)) << reader.lastOpenError().toStdString();
    // openFile only has to accept the file here; the rows and clips are read after this call. The
    // progress callback may be null.
    reader.initProjectData(nullptr);
    std::vector<ZVTrackMaterialModelPtr> read;
    // Visits all rows instead of four fixed ones, because the reader adds spare rows. Empty rows
    // add nothing, so the collected clips keep the order of the cases.
    for (size_t row = 0; row < reader.categoryArray().size(); ++row) {
        for (const auto& c : reader.materialArrayDic().value(QString::number(row))) {
            read.push_back(c);
        }
    }
    ASSERT_EQ(read.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const ZVTrackMaterialModelPtr before = dic.value(QString::number(i)).at(0);
        // EXPECT_EQ on doubles is an exact comparison. EXPECT_DOUBLE_EQ would accept a few units
        // in the last place, which is the very drift this test must catch.
        EXPECT_EQ(read[i]->mediaOriginTime(), cases[i].start) << "clip " << i;
        EXPECT_EQ(read[i]->mediaLeftTime(), cases[i].left) << "clip " << i;
        EXPECT_EQ(read[i]->mediaRightTime(), cases[i].right) << "clip " << i;
        EXPECT_EQ(read[i]->mediaTotalTime(), before->mediaTotalTime()) << "clip " << i;
    }
    // And the records written of what was read are the records read (the row counters count the
    // spare rows the reader adds).
    const auto records = [](ZVProjectModel m) {
        // Keeps only the tracks, dropping the root's counters, and zeroes every LineIndex, since
        // spare rows can change both without any clip being different. The model is taken by
        // value, so moving its TimeLine out does not touch the caller's records.
        ZVProjectModel only;
        only.TimeLine = std::move(m.TimeLine);
        for (ZVDocTimeLineModel& t : only.TimeLine) {
            t.LineIndex = 0;
        }
        return only.toJsonText();
    };
    EXPECT_EQ(records(reader.projectModelWithArray(reader.categoryArray(), reader.materialArrayDic())),
              records(written));
}

// One clip of every kind, with captions, a transition, zoom segments, mosaic and logo boxes: what
// the writer writes, the reader reads back into records that write the very same bytes.
TEST(ProjectRoundTrip, WriteReadWriteIsByteIdentical) {
    const QString dir = rootPath() + QStringLiteral("/golden");
    QDir().mkpath(dir);
    const auto local = [&](const char* name) { return dir + QLatin1Char('/') + QLatin1String(name); };
    zvtest::VideoSpec spec;
    spec.seconds = 1;
    // The tone gives the video a sound stream, so the audio settings made below belong to a clip
    // that really has audio.
    spec.toneHz = 440;
    ASSERT_TRUE(zvtest::makeColorVideo(local("video.mp4").toStdString(), spec));
    ASSERT_TRUE(zvtest::makeColorImage(local("photo.png").toStdString(), "green", 32, 24));
    zvtest::VideoSpec sticker;
    sticker.seconds = 0.4;
    sticker.codec = "libvpx";
    ASSERT_TRUE(zvtest::makeColorVideo(local("sticker.webm").toStdString(), sticker));
    ASSERT_TRUE(zvtest::makeTone(local("music.wav").toStdString(), 330, 1));
    ASSERT_TRUE(zvtest::makeTone(local("voice.wav").toStdString(), 220, 1));
    // Puts a copy of the photo below net() and returns its path. An older copy is removed first
    // because QFile::copy refuses an existing target, and glow.png is also created by the writer
    // test. EXPECT is used because ASSERT cannot return from a lambda that yields a value.
    const auto online = [&](const QString& relative) {
        const QString path = net() + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(local("photo.png"), path));
        return path;
    };
    const QString effect = online(QStringLiteral("effect/glow/glow.png"));
    const QString filter = online(QStringLiteral("filter/warm/warm.png"));
    const QString overlay = online(QStringLiteral("overlay/dust/dust/dust.png"));
    const QString title = online(QStringLiteral("text/head/head.png"));
    const QString transitionFile = online(QStringLiteral("transition/wipe/wipe.png"));
    const QString reversed = ZVFileManager::sharedManager().runBackwardVideoPath() + QStringLiteral("/video_r.mp4");
    // This file lies in the shared backward-video folder and may remain from an earlier run. The
    // copy then fails, and the file being there is enough.
    ASSERT_TRUE(QFile::copy(local("video.mp4"), reversed) || QFileInfo::exists(reversed));

    ZVMaterialArrayDic dic;
    auto video = clip(local("video.mp4"), MaterialTypeVideo, 0, 0.25, 1);
    // If the reader drops a field, the second save writes its default instead. A value set here
    // that differs from the default therefore makes the two files differ, so a newly stored field
    // should get such a value here as well.
    VEMedia& vm = *video->media();
    // The box is 0.75 wide and 1 high. Its larger side is the scale of 1 expected after reading,
    // even though the clip is turned by 90 degrees.
    vm.setShowRect(makeSlideRect(0.125f, 0, 0.875f, 1));
    vm.setVideoSpeed(2);
    vm.setIsReverse(true);
    vm.setReversePath(reversed);
    vm.setVideoRotate(90);
    vm.setVideoFlip(1);
    vm.setAlpha(0.75f);
    vm.setBackgroundType(1);
    vm.setBackgroundColor(QColor(10, 20, 30));
    vm.setContrast(12);
    vm.setBeautyBigEyeIntensity(40);
    vm.setMediaBlend(-1);
    vm.setMediaMask(QStringLiteral("heart"));
    vm.setMaStartTime(0.5);
    vm.setMaDurationTime(1.25);
    vm.setMaConfig(net() + QStringLiteral("/mediaAnimate/spin/spin.json"));
    vm.setMaEndAnimation(1);
    vm.setAudioMute(true);
    vm.setAudioFactor(0.5f);
    vm.setAudioFadeIn(2);
    vm.setAudioEffect(3);
    vm.setAudioNsLevel(2);
    vm.setOriginClipRect(makeSlideRect(0.25f, 0.25f, 0.75f, 0.75f));
    for (double start : {0.0, 0.5}) {
        auto z = std::make_shared<VEZoomModel>();
        z->setOriginRtZoom(makeSlideRect(0.1f, 0.2f, 0.6f, 0.7f));
        z->setStartTime(start);
        z->setDurationTime(0.25);
        vm.zoomModelArrayRef().push_back(z);
    }
    for (float x : {0.0f, 0.5f}) {
        auto m = std::make_shared<VEMosaicModel>();
        m->setOriginRtMosaic(makeSlideRect(x, 0, x + 0.25f, 0.25f));
        vm.mosaicModelArrayRef().push_back(m);
    }
    auto logo = std::make_shared<VEDeLogoModel>();
    logo->setOriginRtDeLogo(makeSlideRect(0.7f, 0.8f, 0.9f, 0.95f));
    vm.deLogoModelArrayRef().push_back(logo);
    auto transition = VEMediaHelper::getNetworkMediaInfo(transitionFile);
    transition->setMaterialType(MaterialTypeTransition);
    transition->setMediaRightTime(0.5);
    video->setTransitionModel(transition);

    // The main-track clips are laid end to end: the video takes 0.25 to 1 s of its source and ends
    // at 0.75, the photo ends at 5.75, the sticker at 6.15 and the title at 8.15.
    auto photo = clip(local("photo.png"), MaterialTypePhoto, 0.75, 0, 5);
    photo->media()->setMediaBlend(4);
    auto sticker2 = clip(local("sticker.webm"), MaterialTypeSticker, 5.75, 0, 0.4);
    auto head = clip(title, MaterialTypeTitle, 6.15, 0, 2, true);
    head->setIsTextOpening(true);
    dic["0"] = {photo, video, head, sticker2}; // cells out of time order: the file sorts them

    auto pipVideo = clip(local("video.mp4"), MaterialTypePIPVideo, 1, 0, 1);
    pipVideo->media()->setNEnable(1);
    pipVideo->media()->setClrG(255);
    pipVideo->media()->setNAlphaLower(30);
    pipVideo->media()->setNAlphaUpper(70);
    pipVideo->media()->setNEdgeSize(5);
    dic["1"] = {pipVideo};
    dic["2"] = {clip(local("photo.png"), MaterialTypePIPPhoto, 2, 0, 3)};
    dic["3"] = {clip(local("sticker.webm"), MaterialTypePIPSticker, 0, 0, 0.4)};

    auto subtitle = std::make_shared<ZVTrackMaterialModel>();
    subtitle->setMaterialType(MaterialTypeSubtitle);
    subtitle->setMedia(std::make_shared<VEMedia>());
    subtitle->setMediaOriginTime(1);
    subtitle->setMediaRightTime(2);
    subtitle->setName(QString::fromUtf8("字幕 one"));
    auto piece = std::make_shared<ZVSubtitleTextModel>();
    // One text with CJK, a line feed, quotes, a tab and a backslash, so every kind of escape has
    // to survive both directions.
    piece->setTextContent(QString::fromUtf8("你好\n\"world\"\t\\"));
    piece->setFontName(QString::fromUtf8("黑体"));
    piece->setTextColor(QColor(255, 0, 0));
    piece->setBorderColor(QColor(0, 0, 255));
    piece->setShadowColor(QColor(0, 128, 0));
    piece->setFontSize(36);
    piece->setStrokeWidth(2);
    piece->setBold(true);
    piece->setShadow(true);
    piece->setTextAlignment(1);
    piece->setAlpha(0.5);
    piece->setAngle(15);
    piece->setMotion(3);
    piece->setMotionTime(2);
    piece->setRtShow(makeSlideRect(0.1f, 0.8f, 0.9f, 0.95f));
    auto block = std::make_shared<ZVSubtitleColorModel>();
    block->setRgbColor(QColor(0, 0, 255));
    auto picture = std::make_shared<ZVSubtitleBaseModel>();
    picture->setSubtitleType(SubtitleTypePicture);
    // One array holds a text, a colour and a picture record. The reader has to restore each as its
    // own type, which the casts after reading confirm.
    subtitle->setSubtitleArray({piece, block, picture});
    dic["5"] = {subtitle};

    auto text = clip(title, MaterialTypeText, 0.5, 0, 3, true);
    // A copy, so the text clip and the subtitle clip do not share one mutable record.
    text->setSubtitleArray({piece->copy()});
    dic["6"] = {text};
    // Keys must match the positions in the layout below. Rows 8 and 9 are both effect rows, the
    // second holding a filter, while rows 4, 7, 11, 13 and 15 get no clips and stand for the spare
    // rows of an opened project.
    dic["8"] = {clip(effect, MaterialTypeEffect, 0, 0, 2, true)};
    dic["9"] = {clip(filter, MaterialTypeFilter, 1, 0, 2, true)};
    dic["10"] = {clip(overlay, MaterialTypeOverlay, 0, 0, 2, true)};
    auto music = clip(local("music.wav"), MaterialTypeMusic, 0, 0, 1);
    music->media()->setAudioFadeOut(1);
    dic["12"] = {music};
    dic["14"] = {clip(local("voice.wav"), MaterialTypeVoice, 0.5, 0, 1)};

    // The rows as an open lays them out (spare rows included), so the layout itself round-trips.
    const auto layout = rows({TrackTypeMain, TrackTypePIP, TrackTypePIP, TrackTypePIP, TrackTypePIP, TrackTypeSubtitle,
                              TrackTypeText, TrackTypeText, TrackTypeEffect, TrackTypeEffect, TrackTypeOverlay,
                              TrackTypeOverlay, TrackTypeAudio, TrackTypeAudio, TrackTypeRecord, TrackTypeRecord});

    ZVProjectManager pm;
    pm.setAspectRationType(AspectRationType9_16);
    // 8.15 s in microseconds, the end of the last main-track clip.
    pm.setTotalTime(8150000);
    pm.setSeekTime(2500000);
    const QString first = dir + QStringLiteral("/first.zvp");
    const QString second = dir + QStringLiteral("/second.zvp");
    ASSERT_TRUE(pm.saveDocToFile(first, layout, dic));

    ZVProjectManager reader;
    ASSERT_TRUE(reader.openFile(first, AspectRationTypeFromFile));
    EXPECT_EQ(reader.aspectRationString(), QStringLiteral("9:16"));
    double lastProgress = 0;
    reader.initProjectData([&](double p) { lastProgress = p; });
    EXPECT_DOUBLE_EQ(lastProgress, 1.0);
    EXPECT_EQ(kindsOf(reader.categoryArray()), kindsOf(layout));
    // Total and seek time are fields of the file's root. They are set again so that both saves
    // start from the same values and a difference can only come from the rows and clips.
    reader.setTotalTime(8150000);
    reader.setSeekTime(2500000);
    ASSERT_TRUE(reader.saveDocToFile(second, reader.categoryArray(), reader.materialArrayDic()));

    const QByteArray a = readAll(first);
    const QByteArray b = readAll(second);
    // Both sides become std::string so that a failure prints readable text, line by line, instead
    // of raw bytes.
    EXPECT_EQ(a.toStdString(), b.toStdString());

    // What the records came back as.
    const auto& mainRow = reader.materialArrayDic().value(QStringLiteral("0"));
    ASSERT_EQ(mainRow.size(), 4u);
    // The video was put in the second cell but starts first, so it reads back at index 0. The
    // indices of this row follow time, not the order in which it was filled.
    EXPECT_EQ(mainRow[0]->materialType(), MaterialTypeVideo);
    EXPECT_EQ(mainRow[1]->materialType(), MaterialTypePhoto);
    EXPECT_EQ(mainRow[2]->materialType(), MaterialTypeSticker);
    EXPECT_EQ(mainRow[3]->materialType(), MaterialTypeTitle);
    const VEMedia& back = *mainRow[0]->media();
    EXPECT_EQ(back.mediaBlend(), -1);
    EXPECT_EQ(back.mediaMask(), QStringLiteral("heart"));
    EXPECT_EQ(back.videoFlip(), 1);
    EXPECT_EQ(back.reversePath(), reversed);
    EXPECT_EQ(back.zoomModelArray().size(), 2u);
    EXPECT_DOUBLE_EQ(back.zoomModelArray()[1]->durationTime(), 0.25);
    EXPECT_EQ(back.mosaicModelArray().size(), 2u);
    EXPECT_EQ(back.maConfig(), net() + QStringLiteral("/mediaAnimate/spin/spin.json"));
    // Turned by 90: the scale is still the larger side of the unturned box, whatever the frame's ratio.
    EXPECT_FLOAT_EQ(back.scale(), 1.0f);
    ASSERT_TRUE(mainRow[0]->transitionModel());
    EXPECT_EQ(mainRow[0]->transitionModel()->materialType(), MaterialTypeTransition);
    EXPECT_DOUBLE_EQ(mainRow[0]->transitionModel()->mediaRightTime(), 0.5);
    const VEMedia& pip = *reader.materialArrayDic().value(QStringLiteral("1")).at(0)->media();
    EXPECT_EQ(pip.nEnable(), 1);
    EXPECT_EQ(pip.clrG(), 255);
    EXPECT_EQ(pip.nAlphaUpper(), 70);
    EXPECT_EQ(reader.materialArrayDic().value(QStringLiteral("3")).at(0)->materialType(), MaterialTypePIPSticker);
    const auto sub = reader.materialArrayDic().value(QStringLiteral("5")).at(0);
    // The read captions are optional: check that the array exists and has all three entries before
    // at() and the casts use it.
    ASSERT_TRUE(sub->subtitleDocArray().has_value());
    ASSERT_EQ(sub->subtitleDocArray()->size(), 3u);
    const auto* t0 = dynamic_cast<const ZVSubtitleTextModel*>(sub->subtitleDocArray()->at(0).get());
    ASSERT_NE(t0, nullptr);
    EXPECT_EQ(t0->textContent(), QString::fromUtf8("你好\n\"world\"\t\\"));
    EXPECT_EQ(t0->textColor(), QColor(255, 0, 0));
    EXPECT_NE(dynamic_cast<const ZVSubtitleColorModel*>(sub->subtitleDocArray()->at(1).get()), nullptr);
    EXPECT_EQ(sub->subtitleDocArray()->at(2)->subtitleType(), unsigned(SubtitleTypePicture));
    EXPECT_EQ(reader.materialArrayDic().value(QStringLiteral("8")).at(0)->materialType(), MaterialTypeEffect);
    EXPECT_EQ(reader.materialArrayDic().value(QStringLiteral("9")).at(0)->materialType(), MaterialTypeFilter);
    EXPECT_EQ(reader.materialArrayDic().value(QStringLiteral("14")).at(0)->materialType(), MaterialTypeVoice);

    const nlohmann::json j = parse(a);
    const auto& pipRecord = j["TimeLine"][1]["MaterialList"][0];
    EXPECT_EQ(pipRecord["ChromaKey_Enabled"], 1);
    // Green fills the second byte: 255 * 256 = 65280.
    EXPECT_EQ(pipRecord["ChromaKey_Color"], 65280);
    // The clip is set to play reversed, so its MaterialPath names the reversed file rather than
    // the original video.
    EXPECT_EQ(j["TimeLine"][0]["MaterialList"][0]["MaterialPath"], reversed.toStdString());
}

// A project written by hand from the format (not by our writer): every field reads as written,
// writing it back and reading that gives the same records.
TEST(ProjectGolden, HandWrittenFileReadsFieldByFieldAndRoundTrips) {
    // ZV_TEST_SOURCE_DIR must expand to a string literal, because it is joined with the rest of
    // the path at compile time.
    const QByteArray golden = readAll(QStringLiteral(ZV_TEST_SOURCE_DIR "/fixtures/projects/golden.zvp"));
    ASSERT_FALSE(golden.isEmpty());
    std::string why;
    const auto model = ZVProjectModel::fromJsonText(golden, &why);
    ASSERT_TRUE(model.has_value()) << why;
    const ZVProjectModel& m = *model;
    EXPECT_EQ(m.DisplayDevice, QStringLiteral("Test GPU"));
    EXPECT_EQ(m.ScreenWidth, 1920);
    EXPECT_EQ(m.AspectRation, 1);
    EXPECT_EQ(m.TotalTime, 7500000);
    EXPECT_EQ(m.SeekTime, 1250000);
    EXPECT_EQ(m.MusicCount, 1);
    ASSERT_EQ(m.TimeLine.size(), 3u);
    EXPECT_EQ(m.TimeLine[2].LineType, 4u);
    ASSERT_EQ(m.TimeLine[0].MaterialList.size(), 1u);
    const ZVDocMaterialModel& c = m.TimeLine[0].MaterialList[0];
    // The model keeps the ?Material and @ prefixes exactly as stored. Turning them into real paths
    // is the manager's work, checked by the next test.
    EXPECT_EQ(c.FilePath, QStringLiteral("?Material\\clip one.mp4"));
    EXPECT_EQ(c.strDisplayText, QString::fromUtf8("片段\nA")); // CR LF back to the typed line feed
    EXPECT_TRUE(c.HasAudioTrack);
    EXPECT_EQ(c.StartCutTime, 250000u);
    EXPECT_EQ(c.EndCutTime, 5250000u);
    ASSERT_TRUE(c.Trans.has_value());
    EXPECT_EQ(c.Trans->TransFile, QStringLiteral("@transitions\\dissolve\\config.json"));
    EXPECT_EQ(c.Trans->EndTimeLine, 5750000u);
    EXPECT_EQ(c.rcMediaPos.Top, 0.125f);
    EXPECT_EQ(c.Speed, 1.5);
    EXPECT_EQ(c.Angle, 90);
    EXPECT_TRUE(c.HFlip);
    EXPECT_FALSE(c.VFlip);
    EXPECT_EQ(c.VideoTransparency, 0.75f);
    EXPECT_EQ(c.bkColor, 16711680u);
    EXPECT_EQ(c.Saturation, -20);
    EXPECT_EQ(c.MediaBlend, -1);
    EXPECT_EQ(c.MA_DurationTime, 500000.0);
    EXPECT_EQ(c.MA_Config, QStringLiteral("@animations\\fade_in\\config.json"));
    // This is 16/9 as a double. The comparison is exact, so the reader must keep full double
    // precision and not pass through float.
    EXPECT_EQ(c.VideoAspect, 1.7777777777777777);
    EXPECT_EQ(c.AlphaUpper, 200);
    EXPECT_EQ(c.Volume, 0.5f);
    EXPECT_EQ(c.AudioNsLevel, 2);
    EXPECT_EQ(c.rcCrop.Left, 0.25f);
    ASSERT_EQ(c.Scale.size(), 1u);
    EXPECT_EQ(c.Scale[0].rect.Right, 0.5f);
    EXPECT_EQ(c.Scale[0].EndTimeLine, 2000000);
    ASSERT_EQ(c.MosaicList.size(), 1u);
    EXPECT_TRUE(c.DelogoList.empty());
    // An absent TextParam stays unset instead of becoming an empty list, which lets the writer
    // leave the key out again.
    EXPECT_FALSE(c.TextParam.has_value());
    EXPECT_TRUE(c.ChromaKey_Enabled);
    EXPECT_EQ(c.ChromaKey_Color, 65280u);
    EXPECT_TRUE(c.UseNsLevel);
    const auto& texts = m.TimeLine[1].MaterialList[0].TextParam;
    ASSERT_TRUE(texts.has_value());
    ASSERT_EQ(texts->size(), 1u);
    EXPECT_EQ((*texts)[0].Text, QString::fromUtf8("你好\nWorld"));
    EXPECT_EQ((*texts)[0].FontName, QStringLiteral("Noto Sans"));
    EXPECT_EQ((*texts)[0].TextAngle, 15.5);
    EXPECT_EQ((*texts)[0].rcTextPos.Right, 0.7f);
    EXPECT_EQ((*texts)[0].MotionTime, 500000);
    // A volume of 4 comes through unchanged, so the reader's clamp for this field must not stop at
    // 1.
    EXPECT_EQ(m.TimeLine[2].MaterialList[0].Volume, 4.0f);

    const std::string written = m.toJsonText();
    const auto again = ZVProjectModel::fromJsonText(QByteArray::fromStdString(written), &why);
    ASSERT_TRUE(again.has_value()) << why;
    // The second text is compared with our first one, not with the fixture, whose layout and
    // spelling of values may differ from the writer's.
    EXPECT_EQ(again->toJsonText(), written);
    // Numbers keep their dot in every locale.
    EXPECT_NE(written.find("\"Speed\": 1.5,"), std::string::npos);
    EXPECT_NE(written.find("\"TextAngle\": 15.5,"), std::string::npos);
}

// Opened through the manager and saved back: shipped materials resolve below the resources,
// the missing song stays (offline, path unchanged), the archived clip is found beside the file.
TEST(ProjectGolden, OpenedAndSavedKeepsEveryClipAndShippedMaterial) {
    const QString dir = rootPath() + QStringLiteral("/golden");
    const QString path = dir + QStringLiteral("/golden.zvp");
    ASSERT_TRUE(writeText(path, readAll(QStringLiteral(ZV_TEST_SOURCE_DIR "/fixtures/projects/golden.zvp"))));
    zvtest::VideoSpec spec;
    spec.seconds = 0.4;
    // The stored ?Material prefix resolves to the project file's own folder, so the clip has to
    // lie in a Material folder beside golden.zvp. Without it the clip would count as missing and
    // the list below would have two entries.
    QDir().mkpath(dir + QStringLiteral("/Material"));
    ASSERT_TRUE(zvtest::makeColorVideo((dir + QStringLiteral("/Material/clip one.mp4")).toStdString(), spec));

    ZVProjectManager pm;
    ASSERT_TRUE(pm.openFile(path, AspectRationTypeFromFile)) << pm.lastOpenError().toStdString();
    pm.initProjectData(nullptr);
    // Comparing the whole list proves two things: the absent song is reported, and the archived
    // clip is not.
    EXPECT_EQ(pm.missingMedia(), QStringList{QStringLiteral("/music/missing song.mp3")});
    const auto& main = pm.materialArrayDic().value(QStringLiteral("0"));
    ASSERT_EQ(main.size(), 1u);
    EXPECT_EQ(main[0]->filePath(), dir + QStringLiteral("/Material/clip one.mp4"));
    const QString resources = zv::Paths::resourcesRoot();
    EXPECT_EQ(main[0]->media()->maConfig(), resources + QStringLiteral("/animations/fade_in/config.json"));
    ASSERT_TRUE(main[0]->transitionModel());
    EXPECT_EQ(main[0]->transitionModel()->filePath(), resources + QStringLiteral("/transitions/dissolve/config.json"));

    const QString saved = dir + QStringLiteral("/saved.zvp");
    // Saved into the same folder under another name, so the opened file stays as it was and the
    // new one can be read separately.
    ASSERT_TRUE(pm.saveDocToFile(saved, pm.categoryArray(), pm.materialArrayDic()));
    const auto back = ZVProjectModel::fromJsonText(readAll(saved));
    ASSERT_TRUE(back.has_value());
    QStringList paths;
    QString transition;
    QString animation;
    for (const ZVDocTimeLineModel& t : back->TimeLine) {
        for (const ZVDocMaterialModel& r : t.MaterialList) {
            paths << r.FilePath;
            if (r.Trans) {
                // The animation is taken only from a record that also has a transition, so both
                // texts come from the same clip.
                transition = r.Trans->TransFile;
                animation = r.MA_Config;
            }
        }
    }
    EXPECT_TRUE(paths.contains(QStringLiteral("/music/missing song.mp3"))) << paths.join(QLatin1Char('|')).toStdString();
    // Three clips went in, and the one whose file is missing must not be dropped on saving.
    EXPECT_EQ(paths.size(), 3);
    // On opening, this became an absolute path below the resources root. Saving must turn it back
    // into the @ form, or the project would depend on where the resources lie on this machine.
    EXPECT_EQ(transition, QStringLiteral("@transitions\\dissolve\\config.json"));
    EXPECT_EQ(animation, QStringLiteral("@animations\\fade_in\\config.json"));
}
