// A text clip's page in the clip editor and the clip editor's other pages as a user meets them: the
// animation chooser's second click plays the animation in the preview, OK names the clip after its
// text, a new mosaic or logo-removal box shows at once, the animation grid keeps its columns after a
// launch with a project file, and picture-in-picture clips have no chroma-key tab.
#include "journey/journey_fixture.h"
#include "journey/journey_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

namespace {

using journey::cellsOn;
using journey::Found;
using journey::previewPixels;

// The share of a picture's pixels (every fourth one each way) that are the clip's green.
double greenShare(const QImage& image) {
    int green = 0, all = 0;
    for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4) {
            green += journey::isGreen(image.pixelColor(x, y));
            ++all;
        }
    }
    return all ? double(green) / all : 0;
}

class JourneyTextPage : public Journey {
protected:
    // A new project with the green clip and a text from the library over it; the text's cell.
    void projectWithText(std::optional<Found>& cell) {
        ASSERT_NO_FATAL_FAILURE(freshProjectWithClip());
        ASSERT_NO_FATAL_FAILURE(journey::dropText(s, cell));
    }
    // The text clip's page, opened the usual way: a double click on its cell.
    Found openTextPage(const Found& cell) {
        s.doubleClick(cell.seen().center());
        const std::optional<Found> page = s.waitWidget(QStringLiteral("orbitalTextView"));
        EXPECT_TRUE(page) << "the text clip opened no page";
        return page.value_or(Found{});
    }
    void pressOk(const QString& page) {
        ASSERT_TRUE(s.clickWidget(QStringLiteral("EditDoneButton")));
        ASSERT_TRUE(s.waitFor([&] { return !s.widget(page); }, 3000)) << "OK left the editor open";
    }
    // What the cell at `where` shows as its name.
    QString cellLabel(const QRect& where) {
        for (const Found& c : s.widgets(QStringLiteral("ZVTrackMaterialView"))) {
            if (c.rect() == where) {
                return c.json.value(QStringLiteral("clipLabel")).toString();
            }
        }
        return QStringLiteral("<no cell>");
    }
};

TEST_F(JourneyTextPage, TheSecondClickOnAnAnimationPlaysItOnceAndTheTimelineComesBack) {
    std::optional<Found> cell;
    ASSERT_NO_FATAL_FAILURE(projectWithText(cell));
    const Found page = openTextPage(*cell);
    ASSERT_FALSE(page.json.isEmpty());
    s.pause(300);
    s.screenshot(QStringLiteral("text-page-animations-en"), page.rect());
    // The chooser lays the animations out in as many columns as it has room for: two here.
    const std::optional<Found> first = s.widget(QStringLiteral("effectButton0"));
    const std::optional<Found> second = s.widget(QStringLiteral("effectButton1"));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(second->rect().top(), first->rect().top()) << "the chooser is one column";
    EXPECT_GT(second->rect().left(), first->rect().right());

    ASSERT_GT(greenShare(previewPixels(s)), 0.5) << "the clip does not show";
    ASSERT_TRUE(s.clickWidget(QStringLiteral("effectButton2")));
    ASSERT_TRUE(s.clickWidget(QStringLiteral("effectButton2")));
    // The animation plays alone in the preview (the clip's picture leaves), then the timeline is back.
    EXPECT_TRUE(s.waitFor([&] { return greenShare(previewPixels(s)) < 0.1; }, 5000))
        << "the second click played nothing";
    s.screenshot(QStringLiteral("text-animation-playing"));
    EXPECT_TRUE(s.waitFor([&] { return greenShare(previewPixels(s)) > 0.5; }, 10000))
        << "the preview did not go back to the timeline";
    ASSERT_NO_FATAL_FAILURE(pressOk(QStringLiteral("orbitalTextView")));

    // The page in Chinese beside the English one.
    ASSERT_TRUE(
        s.chooseMenu({QStringLiteral("Menu_Help"), QStringLiteral("Menu_Language"), QStringLiteral("Menu_Chinese")}));
    s.pause(500);
    const Found zh = openTextPage(*cell);
    s.pause(300);
    s.screenshot(QStringLiteral("text-page-animations-zh"), zh.rect());
    ASSERT_NO_FATAL_FAILURE(pressOk(QStringLiteral("orbitalTextView")));
    ASSERT_TRUE(
        s.chooseMenu({QStringLiteral("Menu_Help"), QStringLiteral("Menu_Language"), QStringLiteral("Menu_English")}));
}

TEST_F(JourneyTextPage, OkNamesTheTextClipAfterItsText) {
    std::optional<Found> cell;
    ASSERT_NO_FATAL_FAILURE(projectWithText(cell));
    const QString before = cellLabel(cell->rect());
    ASSERT_NE(before, QStringLiteral("<no cell>"));
    openTextPage(*cell);
    ASSERT_TRUE(s.clickWidget(QStringLiteral("contentTextView")));
    s.key(QStringLiteral("ctrl+a"));
    s.type(QStringLiteral("Sunny day"));
    ASSERT_NO_FATAL_FAILURE(pressOk(QStringLiteral("orbitalTextView")));
    EXPECT_TRUE(s.waitFor([&] { return cellLabel(cell->rect()) == QStringLiteral("Sunny day"); }, 3000))
        << "the cell still shows " << cellLabel(cell->rect()).toStdString() << " (was " << before.toStdString() << ")";
    s.screenshot(QStringLiteral("text-clip-named"));
}

TEST_F(JourneyTextPage, ANewMosaicOrLogoBoxShowsInThePreviewAtOnce) {
    ASSERT_NO_FATAL_FAILURE(freshProjectWithClip(journey::checkerClip()));
    const Found cell = cellsOn(s, QStringLiteral("row0")).last();
    const std::optional<Found> ruler = s.widget(QStringLiteral("ZVTrackRuler"));
    ASSERT_TRUE(ruler);
    s.click(QPoint(cell.center().x(), ruler->seen().center().y()));
    s.click(cell.center());
    ASSERT_TRUE(s.chooseMenu({QStringLiteral("Menu_Edit"), QStringLiteral("Menu_Mosaic")}));
    ASSERT_TRUE(s.waitWidget(QStringLiteral("ZVMosaicView"))) << "Edit > Mosaic opened no panel";
    // The middle of the picture, well inside where a new box lands (its middle 30 %).
    const QRect middle = [&] {
        const QImage p = previewPixels(s);
        return QRect(journey::inPreview(p, 0.44, 0.44), journey::inPreview(p, 0.56, 0.56));
    }();
    ASSERT_TRUE(s.waitFor([&] { return journey::spread(previewPixels(s), middle) > 60; }))
        << "the preview does not show the checkerboard";
    const QImage plain = previewPixels(s).copy(middle);
    // Pixels (every second one each way) of the middle that differ from the plain picture.
    const auto changed = [&] { return journey::changedPixels(previewPixels(s).copy(middle), plain); };
    const int some = middle.width() * middle.height() / 40;
    for (const auto& [button, item] : {std::pair{QStringLiteral("MosaicAddMosaicButton"), QStringLiteral("MosaicItem")},
                                       std::pair{QStringLiteral("MosaicAddDeLogoButton"), QStringLiteral("DeLogoItem")}}) {
        SCOPED_TRACE(button.toStdString());
        ASSERT_TRUE(s.clickWidget(button));
        ASSERT_TRUE(s.waitWidget(item)) << "no box on the still frame";
        EXPECT_TRUE(s.waitFor([&] { return changed() > some; }, 5000))
            << "the new box does not show in the preview: " << changed();
        s.screenshot(QStringLiteral("new-box-") + item);
        ASSERT_TRUE(s.clickWidget(QStringLiteral("MosaicDeleteButton")));
        EXPECT_TRUE(s.waitFor([&] { return changed() < some / 10; }, 5000))
            << "the deleted box stays in the preview: " << changed();
    }
    ASSERT_TRUE(s.clickWidget(QStringLiteral("MosaicCancelButton")));
    EXPECT_TRUE(s.waitFor([&] { return !s.widget(QStringLiteral("ZVMosaicView")); }));
}

TEST_F(JourneyTextPage, PictureInPictureClipsHaveNoChromaKeyTab) {
    std::optional<Found> cell;
    ASSERT_NO_FATAL_FAILURE(freshProjectWithClip());
    ASSERT_NO_FATAL_FAILURE(importAndDrop(journey::greenClip(), QStringLiteral("row1")));
    const QList<Found> pips = cellsOn(s, QStringLiteral("row1"));
    ASSERT_FALSE(pips.isEmpty()) << "no picture-in-picture clip";
    s.doubleClick(pips.first().seen().center());
    ASSERT_TRUE(s.waitWidget(QStringLiteral("tab_pipVideo"))) << "the clip editor shows no picture-in-picture tabs";
    EXPECT_TRUE(s.widget(QStringLiteral("tab_blend")));
    EXPECT_FALSE(s.widget(QStringLiteral("tab_greenScreen"))) << "a chroma-key tab";
    ASSERT_NO_FATAL_FAILURE(pressOk(QStringLiteral("ZVEditMainView")));
}

// Launched with a project file, the clip editor's animation grid has its columns the first time.
TEST_F(JourneyTextPage, TheAnimationGridHasItsColumnsAfterALaunchWithAProjectFile) {
    ASSERT_NO_FATAL_FAILURE(freshProjectWithClip());
    const QString path = QDir::home().filePath(QStringLiteral("animation-grid.zvp"));
    QFile::remove(path);
    ASSERT_TRUE(s.chooseMenu({QStringLiteral("Menu_File"), QStringLiteral("Menu_SaveProjectAs")}));
    ASSERT_NO_FATAL_FAILURE(answerFileDialog(path));
    ASSERT_TRUE(s.waitFor([&] { return QFileInfo(path).size() > 0; })) << "Save As wrote nothing";
    s.key(QStringLiteral("ctrl+q"));
    ASSERT_TRUE(s.waitEditorEnded(zvtest::kHangMs)) << "Ctrl+Q did not end the editor";
    s.startEditor({path});
    ASSERT_TRUE(s.waitFor([&] { return !cellsOn(s, QStringLiteral("row0")).isEmpty(); }, 30000))
        << "the project did not open";
    s.doubleClick(cellsOn(s, QStringLiteral("row0")).first().seen().center());
    ASSERT_TRUE(s.clickWidget(QStringLiteral("tab_dynamicEffect"))) << "no animation tab";
    std::optional<Found> first, second;
    ASSERT_TRUE(s.waitFor([&] {
        first = s.widget(QStringLiteral("dynamicItem_0"));
        second = s.widget(QStringLiteral("dynamicItem_1"));
        return first && second;
    })) << "the grid shows no animations";
    const std::optional<Found> grid = s.widget(QStringLiteral("dynamicScrollView"));
    ASSERT_TRUE(grid);
    s.screenshot(QStringLiteral("animation-grid-after-launch"), grid->rect());
    EXPECT_EQ(second->rect().top(), first->rect().top()) << "the grid is one column";
    EXPECT_GT(second->seen().width(), 60) << "the second entry is clipped";
    ASSERT_NO_FATAL_FAILURE(pressOk(QStringLiteral("ZVEditMainView")));
}

} // namespace
