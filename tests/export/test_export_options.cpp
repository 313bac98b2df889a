// Option tables and the parameter set: the lists a container offers, its defaults, the size list
// a project ratio picks, and the shipped config.plist itself.
#include "data/ZVProjectManager.h"
#include "export/ZVExportParameterData.h"
#include "platform/Paths.h"
#include "platform/Plist.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cmath>

namespace {

// Checks the option lists that a container offers and the parameter set derived from them. A
// ZVExportParameterData reads a property list of tables, and setParameterArrayWithFormat copies
// one container's table into its lists and puts the defaults into its model. The project ratio is
// read from the shared project manager during that call, so it has to be set first. Most tests
// read the shipped tables; one writes its own with keys left out.
const QString kCustom = QStringLiteral("Custom");

QString shippedConfig() {
    return QString::fromStdString(zvtest::sourceResources()) + "/config.plist";
}

// Pointers to the eight lists that end in a Custom entry, so that a loop can check them alike.
// They point into d and are valid as long as it lives; a later container choice shows through
// them.
QList<QStringList*> customLists(ZVExportParameterData& d) {
    return {&d.r(), &d.s_916(), &d.s_169(), &d.s_43(), &d.s_34(), &d.s_11(), &d.s_67(), &d.b()};
}

// Sets 16:9 again before each test, because the ratio is process-wide and one test here leaves it
// at a value outside the known six.
class ExportOptions : public ::testing::Test {
protected:
    void SetUp() override { ZVProjectManager::sharedManager().setAspectRationType(AspectRationType16_9); }
};

// Codes 0 to 7 are positions in this name table, and 8, the first code past it, gives an empty
// name instead of failing.
TEST_F(ExportOptions, ContainerCodesAndFrameSizeStrings) {
    const char* names[] = {"mp4", "avi", "wmv", "mkv", "mov", "gif", "mp3", "aac"};
    for (quint64 k = 0; k < 8; ++k) {
        EXPECT_EQ(ZVExportFormat::stringFromFormat(k), names[k]);
    }
    EXPECT_EQ(ZVExportFormat::stringFromFormat(8), "");
    EXPECT_EQ(ZVExportFormat::defaultBitRateArray("avi"), QStringList({"8000", "5000", "3000"}));
    EXPECT_TRUE(ZVExportFormat::defaultBitRateArray("mp3").isEmpty());

    struct Case {
        const char* s;
        qint64 w, h;
    };
    for (const Case& c : {Case{"1920x1080", 1920, 1080}, Case{"", 0, 0}, Case{"Custom", 0, 0}, Case{"640x", 640, 0}}) {
        ZVExportModel m;
        // Seeds both sides with 7 so that a zero afterwards proves setS wrote it. A size without
        // numbers clears both; 640x keeps the width and gives a height of 0.
        m.setWidth(7);
        m.setHeight(7);
        m.setS(c.s);
        EXPECT_EQ(m.width(), c.w) << c.s;
        EXPECT_EQ(m.height(), c.h) << c.s;
    }
}

// Rates are stored as text and read as whole numbers: 29.97 is cut to 29, not rounded to 30. Zero,
// negative, empty or non-numeric text gives 1, so a caller never receives a rate of zero or less.
TEST_F(ExportOptions, RatesAreWholeNumbersOfAtLeastOne) {
    ZVExportModel m;
    m.setR("29.97");
    m.setB("5000");
    m.setAb("128");
    EXPECT_EQ(m.frameRateValue(), 29);
    EXPECT_EQ(m.videoBitRateValue(), 5000);
    EXPECT_EQ(m.audioBitRateValue(), 128);
    for (const char* bad : {"0", "", "Custom", "-5"}) {
        m.setR(bad);
        m.setB(bad);
        m.setAb(bad);
        EXPECT_EQ(m.frameRateValue(), 1) << bad;
        EXPECT_EQ(m.videoBitRateValue(), 1) << bad;
        EXPECT_EQ(m.audioBitRateValue(), 1) << bad;
    }
}

TEST_F(ExportOptions, TheProjectRatioPicksTheSizeList) {
    struct Case {
        int type;
        const char* key;
    };
    const Case cases[] = {{AspectRationType9_16, "s_916"}, {AspectRationType16_9, "s_169"}, {AspectRationType4_3, "s_43"},
                          {AspectRationType3_4, "s_34"},   {AspectRationType1_1, "s_11"},   {AspectRationType6_7, "s_67"}};
    ZVExportParameterData d(shippedConfig());
    const QVariantMap mp4 = d.configDictionary().value("mp4").toMap();
    for (const Case& c : cases) {
        // The order matters: the ratio is looked up while the container is being loaded, so a
        // change afterwards would not reach the current size.
        ZVProjectManager::sharedManager().setAspectRationType(c.type);
        d.setParameterArrayWithFormat(ZVExportFormatMP4);
        const QString first = mp4.value(c.key).toList().value(0).toString();
        // Also protects the split below, which takes a second part for granted.
        ASSERT_FALSE(first.isEmpty()) << c.key;
        EXPECT_EQ(d.exportModel().s(), first) << c.key;
        const QStringList wh = first.split('x');
        EXPECT_EQ(d.exportModel().width(), wh[0].toLongLong());
        EXPECT_EQ(d.exportModel().height(), wh[1].toLongLong());
    }
    // a ratio outside the six leaves the size empty: an output without picture
    ZVProjectManager::sharedManager().setAspectRationValue(2.0);
    d.setParameterArrayWithFormat(ZVExportFormatMP4);
    EXPECT_EQ(d.exportModel().s(), "");
    EXPECT_EQ(d.exportModel().width(), 0);
    EXPECT_EQ(d.exportModel().vcodec(), "libx264");
}

// Loading the same container twice must give equal lists. If Custom were appended to a list that
// had not been refilled, the second load would hold it twice. The size check asks for at least one
// real choice besides it.
TEST_F(ExportOptions, CustomStandsOnceAtTheEndOfEightListsHoweverOftenChosen) {
    ZVExportParameterData d(shippedConfig());
    d.setParameterArrayWithFormat(ZVExportFormatMP4);
    const QStringList firstR = d.r();
    d.setParameterArrayWithFormat(ZVExportFormatMP4);
    EXPECT_EQ(d.r(), firstR);
    for (QStringList* list : customLists(d)) {
        ASSERT_FALSE(list->isEmpty());
        EXPECT_EQ(list->last(), kCustom);
        EXPECT_EQ(list->count(kCustom), 1);
        EXPECT_GT(list->size(), 1);
    }
    for (QStringList* list : {&d.vcodec(), &d.acodec(), &d.ab(), &d.ar(), &d.ac()}) {
        EXPECT_FALSE(list->contains(kCustom));
        EXPECT_FALSE(list->isEmpty());
    }
    const ZVExportModel& m = d.exportModel();
    EXPECT_EQ(m.vcodec(), "libx264");
    EXPECT_EQ(m.b(), d.b().first());
    EXPECT_EQ(m.r(), d.r().first());
    EXPECT_EQ(m.acodec(), "aac");
    EXPECT_EQ(m.ar(), d.ar().first());
}

// Loads a video container and edits its rate first, so that anything left over would be visible.
// The mp3 lists shrink to Custom alone, yet the model's size and rate are empty and not Custom:
// without a video codec no picture defaults are taken.
TEST_F(ExportOptions, AnAudioContainerAfterAVideoOneHasNoPicture) {
    ZVExportParameterData d(shippedConfig());
    d.setParameterArrayWithFormat(ZVExportFormatMOV);
    d.exportModel().setB("123");
    d.setParameterArrayWithFormat(ZVExportFormatMP3);
    EXPECT_EQ(d.exportFormatString(), "mp3");
    EXPECT_TRUE(d.vcodec().isEmpty());
    for (QStringList* list : customLists(d)) {
        EXPECT_EQ(*list, QStringList{kCustom});
    }
    EXPECT_EQ(d.exportModel().s(), "");
    EXPECT_EQ(d.exportModel().b(), "");
    EXPECT_EQ(d.exportModel().acodec(), "libmp3lame");
    // gif: a picture and no sound
    d.setParameterArrayWithFormat(ZVExportFormatGIF);
    EXPECT_FALSE(d.exportModel().s().isEmpty());
    EXPECT_EQ(d.exportModel().acodec(), "");
    EXPECT_TRUE(d.ab().isEmpty());
    // a code without a container only clears the name
    d.setParameterArrayWithFormat(42);
    EXPECT_EQ(d.exportFormatString(), "");
    EXPECT_EQ(d.exportModel().vcodec(), "gif");
}

// The full mp4 table is loaded first, so a key that is merely skipped would leave its old list
// behind. The mkv table lacks the audio rates and the 16:9 sizes, the mov table the video codec.
TEST_F(ExportOptions, AKeyMissingFromATableDoesNotKeepTheLastContainersList) {
    zvtest::TempDir dir;
    const QString path = QString::fromStdString(dir.file("config.plist"));
    const QVariantList one{QStringLiteral("1")};
    QVariantMap full;
    for (const char* k : {"vcodec", "s_169", "s_916", "s_43", "s_34", "s_11", "s_67", "b", "r", "acodec", "ab", "ar",
                          "ac"}) {
        full[k] = one;
    }
    QVariantMap partial = full;
    partial.remove("ab");
    partial.remove("s_169");
    QVariantMap noVideo = full;
    noVideo.remove("vcodec");
    ASSERT_TRUE(zv::plist::writeFile(path, QVariantMap{{"mp4", full}, {"mkv", partial}, {"mov", noVideo}}));
    ZVExportParameterData d(path);
    d.setParameterArrayWithFormat(ZVExportFormatMP4);
    EXPECT_EQ(d.ab(), QStringList{"1"});
    d.setParameterArrayWithFormat(ZVExportFormatMKV);
    EXPECT_TRUE(d.ab().isEmpty());
    EXPECT_EQ(d.s_169(), QStringList{kCustom});
    EXPECT_EQ(d.exportModel().s(), kCustom) << "the 16:9 list then starts with its Custom entry";
    EXPECT_EQ(d.exportModel().width(), 0);
    // Without a video codec the other picture keys are not used: the table does hold a bit rate of
    // 1, but the list has just Custom and the size stays empty.
    d.setParameterArrayWithFormat(ZVExportFormatMOV);
    EXPECT_TRUE(d.vcodec().isEmpty());
    EXPECT_EQ(d.b(), QStringList{kCustom});
    EXPECT_EQ(d.exportModel().s(), "");
    // a container without a table has neither picture nor sound
    d.setParameterArrayWithFormat(ZVExportFormatAVI);
    EXPECT_EQ(d.exportModel().s(), "");
    EXPECT_EQ(d.exportModel().acodec(), "");

    // A file that cannot be found acts like an empty set of tables, and choosing a container still
    // works.
    ZVExportParameterData missing(QString::fromStdString(dir.file("none.plist")));
    missing.setParameterArrayWithFormat(ZVExportFormatMP4);
    EXPECT_TRUE(missing.configDictionary().isEmpty());
    EXPECT_EQ(missing.r(), QStringList{kCustom});
    EXPECT_EQ(missing.exportModel().acodec(), "");
}

// The shipped tables: every container, every key, sizes of their list's ratio, numbers, and
// encoder names that this FFmpeg has.
TEST_F(ExportOptions, TheShippedTablesAreComplete) {
    ZVExportParameterData d(shippedConfig());
    const QVariantMap config = d.configDictionary();
    const std::pair<const char*, double> sizeKeys[] = {{"s_169", 16.0 / 9}, {"s_916", 9.0 / 16}, {"s_43", 4.0 / 3},
                                                        {"s_34", 3.0 / 4},   {"s_11", 1.0},       {"s_67", 6.0 / 7}};
    for (quint64 k = 0; k < 8; ++k) {
        const QString name = ZVExportFormat::stringFromFormat(k);
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(config.contains(name));
        const QVariantMap table = config.value(name).toMap();
        // Six size lists plus vcodec, b, r, acodec, ab, ar and ac make 13. An unused key is
        // present with an empty list, so an extra or misspelt one changes the count.
        EXPECT_EQ(table.size(), 13);
        const bool video = k <= ZVExportFormatGIF;
        for (const auto& [key, ratio] : sizeKeys) {
            const QVariantList sizes = table.value(key).toList();
            EXPECT_EQ(sizes.isEmpty(), !video) << key;
            for (const QVariant& s : sizes) {
                const QStringList wh = s.toString().split('x');
                ASSERT_EQ(wh.size(), 2) << s.toString().toStdString();
                // Allows half a percent because even pixel counts cannot hit every ratio exactly:
                // 854x480 gives 1.7792 against 1.7778 and would pass.
                EXPECT_NEAR(wh[0].toDouble() / wh[1].toDouble(), ratio, 0.005 * ratio) << s.toString().toStdString();
                EXPECT_EQ(wh[0].toInt() % 2 + wh[1].toInt() % 2, 0) << "4:2:0 wants even sizes";
            }
        }
        for (const char* key : {"b", "r", "ab", "ar", "ac"}) {
            for (const QVariant& v : table.value(key).toList()) {
                bool ok = false;
                EXPECT_GE(v.toString().toInt(&ok), 1) << key;
                EXPECT_TRUE(ok) << key;
            }
        }
        const QVariantList vcodec = table.value("vcodec").toList();
        const QVariantList acodec = table.value("acodec").toList();
        EXPECT_EQ(vcodec.isEmpty(), !video);
        EXPECT_EQ(acodec.isEmpty(), k == ZVExportFormatGIF);
        for (const auto& [list, type] : {std::pair{vcodec, AVMEDIA_TYPE_VIDEO}, std::pair{acodec, AVMEDIA_TYPE_AUDIO}}) {
            for (const QVariant& enc : list) {
                // Looks the name up in the libavcodec this test is linked with, so the result
                // depends on how that library was built. The type check after it catches an audio
                // encoder in a video list, or the reverse.
                const AVCodec* c = avcodec_find_encoder_by_name(enc.toString().toUtf8().constData());
                ASSERT_NE(c, nullptr) << enc.toString().toStdString();
                EXPECT_EQ(c->type, type);
            }
        }
    }
}

} // namespace
