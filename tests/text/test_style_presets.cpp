// Caption style presets: the built-in list of the interface language, the default preset, the fit
// to the frame, and the user's presets saved and removed.
#include "data/ZVFileManager.h"
#include "data/ZVLanguageManager.h"
#include "data/ZVProjectManager.h"
#include "platform/Json.h"
#include "platform/Plist.h"
#include "support/test_paths.h"
#include "text/ZVSubtitleStyleManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// Truncating makes a second write to the same path replace the first completely. The file is
// closed on return, so the manager can read it straight away.
void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

class StylePresets : public ::testing::Test {
protected:
    zvtest::TempDir bundle;
    // Members are initialised in the order they are declared, so `bundle` must stay above
    // `folder`, which takes its path from it.
    QString folder = QString::fromStdString(bundle.path());

    // Presets saved by an earlier test would turn up in the next one's list, so the user's folder
    // is deleted first. The manager's list is not reloaded here: a test writes its files and then
    // calls resetDefaultStyleArray itself.
    void SetUp() override {
        ZVProjectManager::sharedManager().setAspectRationValue(16.0 / 9.0);
        ZVSubtitleStyleManager::setBundleFolderForTesting(folder);
        QDir(ZVSubtitleStyleManager::presetFolder()).removeRecursively();
        ZVLanguageManager::sharedManager().setCurrentLanguageType(ZVLanguageTypeEnglish);
    }
    // The bundle folder and the language belong to process-wide objects. Left as they are, later
    // tests would look for presets in this test's temporary folder.
    void TearDown() override {
        ZVSubtitleStyleManager::setBundleFolderForTesting({});
        ZVLanguageManager::sharedManager().setCurrentLanguageType(ZVLanguageTypeEnglish);
    }
    void writeList(const char* name, const QVariantList& entries) {
        ASSERT_TRUE(zv::plist::writeFile(folder + "/" + name, entries));
    }
    // One base name serves both for the picture and for the style: "a" stands for a.png and
    // a.json.
    static QVariantMap entry(const QString& title, const QString& json) {
        return {{"titleString", title}, {"imageString", json}, {"jsonName", json}};
    }
    // Wraps the style in the outer object a preset file has, so a test writes only the fields it
    // cares about.
    void writePreset(const QString& name, const char* style) {
        write(folder + "/" + name + ".json", QByteArray("{\"name\": \"x\", \"style\": ") + style + "}");
    }
};

TEST_F(StylePresets, TheInterfaceLanguageChoosesTheListAndTheLastBuiltInIsTheDefault) {
    writePreset("a", R"({"fontColor": [255, 0, 0], "textContent": "A"})");
    writePreset("b", R"({"fontColor": [0, 0, 255], "textContent": "B"})");
    // This is valid JSON but an array, so the file exists and parses without holding a preset. It
    // is a different case from the entry "Missing", which names a file that is not there.
    write(folder + "/broken.json", "[1, 2]");
    writeList("SubtitleStyleSetting_en.plist", {entry("Red", "a"), entry("Missing", "zzz"), entry("Blue", "b")});
    writeList("SubtitleStyleSetting.plist", {entry("红", "a"), entry("坏", "broken")});
    // Only the presence of the picture is looked at when the list is built, so any bytes will do.
    write(folder + "/a.png", "not really a picture but present");

    ZVSubtitleStyleManager& m = ZVSubtitleStyleManager::sharedManager();
    m.resetDefaultStyleArray();
    ASSERT_EQ(m.defaultStyleArray().size(), 2) << "an entry without its file is left out";
    EXPECT_EQ(m.defaultStyleArray()[0]->titleString, "Red");
    EXPECT_EQ(m.defaultStyleArray()[0]->imagePath, folder + "/a.png");
    EXPECT_TRUE(m.defaultStyleArray()[1]->imagePath.isEmpty()) << "no picture: no path";
    // Leaving out "Missing" gives Red at 0 and Blue at 1. The default index counts the entries
    // kept, not the three written in the list file.
    EXPECT_EQ(m.defaultIndex(), 1);
    EXPECT_EQ(m.defaultStyleModel(), m.defaultStyleArray()[1]);
    const auto& red = m.defaultStyleArray()[0]->styleModel->style;
    EXPECT_EQ(red->textColor().rgba(), QColor(255, 0, 0).rgba());
    EXPECT_FALSE(red->fontName().isEmpty()) << "an empty font name becomes the default font";
    EXPECT_TRUE(QFileInfo::exists(red->filePath())) << "each built-in preset is rendered";
    // At the strip's top, to the size the caption box lays the text out at about the strip's centre.
    EXPECT_NEAR(red->rtShow().top, 0.85, 0.005);
    // The two edges add up to 1 exactly when the box is centred across the frame, whatever its
    // width.
    EXPECT_NEAR(red->rtShow().left + red->rtShow().right, 1.0, 1e-5) << "centred";

    ZVLanguageManager::sharedManager().setCurrentLanguageType(ZVLanguageTypeChinese);
    // The list for the new language is read when the array is reset, so the reset has to follow
    // the language change.
    m.resetDefaultStyleArray();
    ASSERT_EQ(m.defaultStyleArray().size(), 2);
    EXPECT_EQ(m.defaultStyleArray()[0]->titleString, "红");
    EXPECT_FALSE(m.defaultStyleArray()[1]->styleModel) << "a file without an object is listed without a style";
    // The last built-in entry has no style this time, so the default cannot simply be the last
    // one. The manager has to supply a model that does have a style.
    ASSERT_TRUE(m.defaultStyleModel());
    ASSERT_TRUE(m.defaultStyleModel()->styleModel && m.defaultStyleModel()->styleModel->style)
        << "new subtitles always have a style to copy";
}

// The bundle folder is empty and the user's presets were deleted in SetUp, so there is nothing to
// list. The default must still exist, with a box that has height and a positive font size, or a
// new caption copied from it could not be drawn.
TEST_F(StylePresets, WithoutBuiltInPresetsTheDefaultIsAPlainCaption) {
    ZVSubtitleStyleManager& m = ZVSubtitleStyleManager::sharedManager();
    m.resetDefaultStyleArray();
    EXPECT_TRUE(m.defaultStyleArray().isEmpty());
    ASSERT_TRUE(m.defaultStyleModel());
    const auto& style = m.defaultStyleModel()->styleModel->style;
    ASSERT_TRUE(style);
    EXPECT_GT(style->rtShow().bottom, style->rtShow().top);
    EXPECT_GT(style->fontSize(), 0);
}

TEST_F(StylePresets, TheFitShapesTheStripToThePicture) {
    const SLIDE_RECT strip = makeSlideRect(-1.0f, 0.85f, 2.0f, 0.95f);
    struct Case {
        double aspect;
        int multiLine;
        double ratio;
        float left, right, bottom;
    };
    // The strip is 3 wide and 0.1 tall. For one line the width becomes height × aspect / ratio:
    // 0.1 × 8 / (16/9) = 0.45, so 0.275 to 0.725 about the centre. Without an aspect the strip's
    // own 3 / 0.1 = 30 is used, giving 1.6875. For several lines the width is 1 and the height
    // ratio / aspect = 0.889, which may run below the frame.
    const Case cases[] = {
        {8, 0, 16.0 / 9.0, 0.275f, 0.725f, 0.95f},          // one line: narrowed about the centre
        {0, 0, 16.0 / 9.0, -0.34375f, 1.34375f, 0.95f},     // no picture shape: the strip's own, 30
        {0, 0, 1.0, -1.0f, 2.0f, 0.95f},                    // 1:1, the strip's shape already
        {2, 2, 16.0 / 9.0, 0.0f, 1.0f, 0.85f + 1 / 1.125f}, // several lines: as wide as the frame
    };
    for (const Case& c : cases) {
        const SLIDE_RECT r = ZVSubtitleStyleManager::fitPresetRect(strip, c.aspect, c.multiLine, c.ratio);
        EXPECT_NEAR(r.left, c.left, 1e-5) << c.aspect;
        EXPECT_NEAR(r.right, c.right, 1e-5) << c.aspect;
        // The top edge stays put in each case; only the sides and the bottom give way to the
        // picture's shape.
        EXPECT_FLOAT_EQ(r.top, 0.85f);
        EXPECT_NEAR(r.bottom, c.bottom, 1e-5) << c.aspect;
    }
    // A picture that was never measured does not divide by zero.
    ZVSubtitleTextModel style;
    style.setHeightPercentage(0);
    ZVSubtitleStyleManager::fitPreset(style, 1920, 1080, 16.0 / 9.0);
    EXPECT_TRUE(std::isfinite(style.fontSize()));
    EXPECT_GT(style.fontSize(), 0);
}

TEST_F(StylePresets, SavedPresetsFollowTheBuiltInOnesAndRemovingOneKeepsItsFiles) {
    writePreset("a", R"({"fontColor": [255, 0, 0]})");
    writeList("SubtitleStyleSetting_en.plist", {entry("Red", "a")});
    ZVSubtitleStyleManager& m = ZVSubtitleStyleManager::sharedManager();

    // The second preset has an empty name on purpose: a title is not needed for saving, nor for
    // being listed again.
    for (const QString& name : {QStringLiteral("First"), QStringLiteral("")}) {
        ZVSubtitleStylePresetModel preset;
        preset.titleString = name;
        preset.styleModel = std::make_shared<ZVSubtitleStyleModel>();
        preset.styleModel->style = std::make_shared<ZVSubtitleTextModel>();
        preset.styleModel->style->setTextColor(QColor(0, 200, 0));
        // A preset is a look and not a caption, so this text must not come back when the preset is
        // loaded.
        preset.styleModel->style->setTextContent("ignored");
        ASSERT_TRUE(m.saveAsPreset(preset)); // two saves within the same second
    }
    m.resetDefaultStyleArray();
    // One built-in preset plus two saved ones, which follow in the order they were saved. canClose
    // is what tells the user's presets, which may be removed, from the built-in ones.
    ASSERT_EQ(m.defaultStyleArray().size(), 3);
    EXPECT_EQ(m.defaultStyleModel()->titleString, "Red") << "the default stays the last built-in preset";
    const auto first = m.defaultStyleArray()[1];
    const auto second = m.defaultStyleArray()[2];
    EXPECT_EQ(first->titleString, "First");
    EXPECT_EQ(second->titleString, "");
    EXPECT_TRUE(first->canClose && second->canClose);
    EXPECT_FALSE(m.defaultStyleArray()[0]->canClose);
    EXPECT_NE(first->imagePath, second->imagePath) << "each save keeps its own files";
    EXPECT_EQ(first->styleModel->style->textColor().rgba(), QColor(0, 200, 0).rgba());
    EXPECT_TRUE(first->styleModel->style->textContent().isEmpty());
    EXPECT_EQ(QImage(first->imagePath).isNull(), false) << "the picture shows the style";

    // `first` and `second` are shared pointers held by the test, so they stay valid while the
    // manager rebuilds its list. Removing drops the entry from the list only.
    m.removePresetModel(first.get());
    m.resetDefaultStyleArray();
    ASSERT_EQ(m.defaultStyleArray().size(), 2);
    EXPECT_EQ(m.defaultStyleArray()[1]->imagePath, second->imagePath);
    EXPECT_TRUE(QFileInfo::exists(first->imagePath)) << "its files stay";
    // Passing null has to be harmless; the call passes by returning.
    m.removePresetModel(nullptr);
}

// The user's presets saved while font sizes were preview points (their list entries carry no mark of
// the scale) take the size their box shows the text at; marked ones, and a preset saved now, keep their
// sizes exactly, beside the older ones in one list.
TEST_F(StylePresets, OlderSavedPresetsTakeTheSizeTheirBoxShowsAndNewOnesKeepTheirs) {
    ZVSubtitleStyleManager& m = ZVSubtitleStyleManager::sharedManager();
    const QString presets = ZVSubtitleStyleManager::presetFolder();
    // SetUp deleted this folder, so it has to be made again before files are written into it by
    // hand.
    ASSERT_TRUE(QDir().mkpath(presets));
    // 30 points over a 360-line preview in a box a tenth of the picture tall; 40 over 360 in a box 0.15
    // tall of a text 1.35 times its size tall; a marked 37 in a box that would give 90.
    write(presets + "/old.json", R"({"fontSize": 30, "rtShowArray": [0.3, 0.8, 0.7, 0.9]})");
    write(presets + "/tall.json",
          R"({"fontSize": 40, "heightPercentage": 1.35, "rtShowArray": [0.3, 0.5, 0.7, 0.65]})");
    write(presets + "/marked.json", R"({"fontSize": 37, "rtShowArray": [0.3, 0.8, 0.7, 0.9]})");
    write(presets + "/StyleList.json", R"({"StyleList": [
        {"DisplayName": "Old", "thumb": "old.png", "FilePath": "old.json"},
        {"DisplayName": "Tall", "thumb": "tall.png", "FilePath": "tall.json"},
        {"DisplayName": "Marked", "thumb": "marked.png", "FilePath": "marked.json", "CaptionFontLines": 1080}]})");

    ZVSubtitleStylePresetModel saved;
    saved.titleString = "New";
    saved.styleModel = std::make_shared<ZVSubtitleStyleModel>();
    saved.styleModel->style = std::make_shared<ZVSubtitleTextModel>();
    saved.styleModel->style->setFontSize(64);
    saved.styleModel->style->setRtShow(makeSlideRect(0.3f, 0.8f, 0.7f, 0.9f));
    // Saving after the list was written by hand shows that a new entry is added to an existing
    // list, with its own mark, and that the unmarked entries are not given one.
    ASSERT_TRUE(m.saveAsPreset(saved));

    m.resetDefaultStyleArray();
    const struct {
        const char* title;
        double size;
        bool exact; // kept at the picture's scale: read as written
    } cases[] = {{"Old", 1080 * 0.1 / 1.2, false},
                 {"Tall", 1080 * 0.15 / 1.35, false},
                 {"Marked", 37, true},
                 {"New", 64, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const auto found = std::find_if(m.defaultStyleArray().cbegin(), m.defaultStyleArray().cend(),
                                        [&](const ZVSubtitleStylePresetModelPtr& p) { return p->titleString == c.title; });
        ASSERT_NE(found, m.defaultStyleArray().cend());
        const double size = (*found)->styleModel->style->fontSize();
        if (c.exact) {
            // Exact equality is meant: a marked size must not pass through any arithmetic. The
            // derived sizes come from float box edges and are allowed to be a point off.
            EXPECT_EQ(size, c.size) << "a size at the picture's scale was changed";
        } else {
            EXPECT_NEAR(size, c.size, 1) << "an older preset's size is not the one its box shows";
        }
    }
    // The conversion happens in memory only. The list and the older files are read back from disk
    // to show that loading leaves them as they were, so they are converted afresh on each load.
    const auto list = zv::json::readFile(presets + "/StyleList.json");
    ASSERT_TRUE(list && list->contains("StyleList"));
    for (const auto& e : (*list)["StyleList"]) {
        const bool older = e.value("FilePath", "") == "old.json" || e.value("FilePath", "") == "tall.json";
        EXPECT_EQ(e.contains("CaptionFontLines"), !older) << e.dump() << ": an entry's mark is not as it was written";
    }
    for (const char* name : {"old.json", "tall.json"}) {
        const auto preset = zv::json::readFile(presets + "/" + name);
        ASSERT_TRUE(preset);
        // Comparing with a std::string compares the characters; two plain char pointers would be
        // compared by address.
        EXPECT_EQ(preset->value("fontSize", 0.0), name == std::string("old.json") ? 30 : 40)
            << "reading changed an older preset's file";
    }
}

} // namespace
