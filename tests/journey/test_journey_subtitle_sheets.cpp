// The subtitle panel's smaller windows and the text clip's editing page as a user meets them: the
// start-time sheet left with Cancel, the Style tab's position field and preset grid, and a text clip's
// style page and animation chooser in the clip editor, in English and Chinese.
#include "journey/journey_fixture.h"

#include <algorithm>

namespace {

using journey::cellsOn;
using journey::changedPixels;
using journey::Found;
using journey::previewPixels;
using journey::whitePixels;

// Cells off the main track (subtitles and texts of the chapters before), left to right.
QList<Found> upperCells(journey::Session& s) {
    QList<Found> out;
    const QList<Found> main = cellsOn(s, QStringLiteral("row0"));
    for (const Found& c : s.widgets(QStringLiteral("ZVTrackMaterialView"))) {
        const bool onMain = std::any_of(main.begin(), main.end(), [&](const Found& m) { return m.rect() == c.rect(); });
        if (!onMain && c.seen().width() > 4) {
            out << c;
        }
    }
    return out;
}

// Double-clicks the upper cells until one opens the widget named `opened`; closes what others open.
std::optional<Found> openUpperCell(journey::Session& s, const QString& opened, const QString& otherPanel,
                                   const QString& otherCancel) {
    for (const Found& cell : upperCells(s)) {
        s.doubleClick(cell.center());
        if (s.waitFor([&] { return s.widget(opened) || s.widget(otherPanel); }, 4000) && s.widget(opened)) {
            return cell;
        }
        if (s.widget(otherPanel)) {
            s.clickWidget(otherCancel);
            s.waitFor([&] { return !s.widget(otherPanel); }, 3000);
        }
    }
    return std::nullopt;
}

} // namespace

// The list's clock button opens the start-time sheet; Cancel leaves the subtitle's times alone.
TEST_F(Journey, SubtitleTimeSheetCancelKeepsTheTimes) {
    ASSERT_NO_FATAL_FAILURE(ensureClipOnMainTrack());
    ASSERT_NO_FATAL_FAILURE(closeOtherWindows());
    const std::optional<Found> cell = openUpperCell(
        s, QStringLiteral("subtitlePanel"), QStringLiteral("orbitalTextView"), QStringLiteral("EditDoneButton"));
    ASSERT_TRUE(cell) << "needs the subtitle of the chapters before";
    ASSERT_TRUE(s.waitWidget(QStringLiteral("subtitleTimeButton")));
    ASSERT_TRUE(s.clickWidget(QStringLiteral("subtitleTimeButton")));
    std::optional<Found> dialog;
    ASSERT_TRUE(s.waitFor([&] {
        return (dialog = s.window(QStringLiteral("ZVTimeSelectedWindowController"))).has_value();
    })) << "the clock button opened no sheet";
    const std::optional<Found> title = s.waitWidget(QStringLiteral("timeSelectedTitle"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), QStringLiteral("Set time"));
    s.screenshot(QStringLiteral("time-sheet-en"), dialog->rect());
    ASSERT_TRUE(s.clickWidget(QStringLiteral("timeSelectedCancelButton")));
    EXPECT_TRUE(s.waitFor([&] { return !s.window(QStringLiteral("ZVTimeSelectedWindowController")); }, 3000));
    s.pause(300);
    const QList<Found> after = upperCells(s);
    EXPECT_TRUE(std::any_of(after.begin(), after.end(), [&](const Found& c) { return c.rect() == cell->rect(); }))
        << "Cancel moved or resized the subtitle";
    ASSERT_TRUE(s.clickWidget(QStringLiteral("subtitleCancelButton")));
    EXPECT_TRUE(s.waitFor([&] { return !s.widget(QStringLiteral("subtitlePanel")); }, 3000));
}

// The Style tab: a typed X moves the subtitle, the position reset puts it back, a preset restyles it
// and Cancel undoes all of it.
TEST_F(Journey, SubtitlePositionAndPresetInTheStyleTab) {
    ASSERT_NO_FATAL_FAILURE(ensureClipOnMainTrack());
    ASSERT_NO_FATAL_FAILURE(closeOtherWindows());
    const QList<Found> cells = upperCells(s);
    ASSERT_FALSE(cells.isEmpty()) << "needs the subtitle of the chapters before";
    const std::optional<Found> ruler = s.widget(QStringLiteral("ZVTrackRuler"));
    ASSERT_TRUE(ruler);
    const std::optional<Found> cell = openUpperCell(
        s, QStringLiteral("subtitlePanel"), QStringLiteral("orbitalTextView"), QStringLiteral("EditDoneButton"));
    ASSERT_TRUE(cell);
    ASSERT_TRUE(s.clickWidget(QStringLiteral("subtitleCancelButton")));
    ASSERT_TRUE(s.waitFor([&] { return !s.widget(QStringLiteral("subtitlePanel")); }, 3000));
    // The playhead into the subtitle, the picture without the panel's boxes.
    s.click(QPoint(cell->seen().center().x(), ruler->seen().center().y()));
    s.pause(500);
    const QImage plain = previewPixels(s);
    s.screenshot(QStringLiteral("subtitle-style-plain"));
    ASSERT_GT(whitePixels(plain), 20) << "the subtitle is not in the preview";

    s.doubleClick(cell->center());
    ASSERT_TRUE(s.waitWidget(QStringLiteral("subtitlePanel")));
    ASSERT_TRUE(s.clickWidget(QStringLiteral("ZVButton"), {.text = QStringLiteral("Style")}));
    const std::optional<Found> x = s.waitWidget(QStringLiteral("xInputField"));
    ASSERT_TRUE(x) << "no position row";
    s.pause(300);
    const QImage open = previewPixels(s);
    s.doubleClick(x->center());
    s.key(QStringLiteral("ctrl+a"));
    s.type(QStringLiteral("200"));
    s.key(QStringLiteral("Return"));
    EXPECT_TRUE(s.waitFor([&] { return changedPixels(previewPixels(s), open) > 20; }, 5000))
        << "a typed X did not move the subtitle";
    s.screenshot(QStringLiteral("subtitle-position-typed"));
    ASSERT_TRUE(s.clickWidget(QStringLiteral("positionReset")));
    s.pause(300);
    const QImage reset = previewPixels(s);
    EXPECT_TRUE(s.waitFor([&] { return !s.widget(QStringLiteral("positionReset")); }, 3000))
        << "the reset button stays at the default place";

    // The second preset of the grid restyles the subtitle.
    const std::optional<Found> grid = s.widget(QStringLiteral("presetCollectionView"));
    ASSERT_TRUE(grid) << "no preset grid";
    // Cells are 105 wide with a 15-point margin on the right: one column in a narrow library area.
    const bool twoColumns = grid->rect().width() >= 2 * 105 + 15;
    s.click(grid->seen().topLeft() + (twoColumns ? QPoint(105 + 52, 42) : QPoint(52, 127 + 42)));
    EXPECT_TRUE(s.waitFor([&] { return changedPixels(previewPixels(s), reset) > 20; }, 5000))
        << "the preset changed nothing";
    s.screenshot(QStringLiteral("subtitle-preset-chosen"));
    // The colour swatch opens the colour panel; it stays a window of its own until the editor quits.
    const std::optional<Found> colour = s.widget(QStringLiteral("colorView"));
    ASSERT_TRUE(colour);
    s.click(QPoint(colour->seen().right() - 8, colour->seen().center().y()));
    std::optional<Found> panel;
    EXPECT_TRUE(s.waitFor([&] { return (panel = s.window(QStringLiteral("QColorDialog"))).has_value(); }, 5000))
        << "the swatch opened no colour panel";
    if (panel) {
        s.screenshot(QStringLiteral("subtitle-colour-panel"), panel->rect());
        s.click(QPoint(panel->rect().center().x(), panel->rect().top() + 8));
        s.key(QStringLiteral("Escape"));
        EXPECT_TRUE(s.waitFor([&] { return !s.window(QStringLiteral("QColorDialog")); }, 3000));
    }
    ASSERT_TRUE(s.clickWidget(QStringLiteral("subtitleCancelButton")));
    EXPECT_TRUE(s.waitFor([&] { return !s.widget(QStringLiteral("subtitlePanel")); }, 3000));
    // The playhead back where the plain picture was taken (the double click moved it).
    s.click(QPoint(cell->seen().center().x(), ruler->seen().center().y()));
    const bool back = s.waitFor([&] { return changedPixels(previewPixels(s), plain) < 10; }, 5000);
    s.screenshot(QStringLiteral("subtitle-style-cancelled"));
    EXPECT_TRUE(back) << "Cancel did not put the subtitle back";
}

// A text clip in the clip editor: its style page and animation chooser; Bold shows at once, a fade
// chosen and OK'd makes the text faint at its start and whole later.
TEST_F(Journey, TextClipStyleAndAnimationPages) {
    ASSERT_NO_FATAL_FAILURE(ensureClipOnMainTrack());
    ASSERT_NO_FATAL_FAILURE(closeOtherWindows());
    const std::optional<Found> ruler = s.widget(QStringLiteral("ZVTrackRuler"));
    ASSERT_TRUE(ruler);
    std::optional<Found> cell = openUpperCell(s, QStringLiteral("orbitalTextView"), QStringLiteral("subtitlePanel"),
                                              QStringLiteral("subtitleCancelButton"));
    ASSERT_TRUE(cell) << "needs the text clip of the chapters before";
    const std::optional<Found> page = s.waitWidget(QStringLiteral("orbitalTextView"));
    ASSERT_TRUE(page);
    s.pause(300);
    s.screenshot(QStringLiteral("text-page-en"), page->rect());
    const std::optional<Found> preview = s.widget(QStringLiteral("ZVEnginePreviewView"));
    ASSERT_TRUE(preview);
    const QImage before = previewPixels(s);
    ASSERT_TRUE(s.clickWidget(QStringLiteral("textBoldButton")));
    EXPECT_TRUE(s.waitFor([&] { return changedPixels(previewPixels(s), before) > 10; }, 5000))
        << "Bold did not show over the preview";
    ASSERT_TRUE(s.clickWidget(QStringLiteral("effectButton1"))) << "no fade in the animation grid";
    ASSERT_TRUE(s.clickWidget(QStringLiteral("EditDoneButton")));
    ASSERT_TRUE(s.waitFor([&] { return !s.widget(QStringLiteral("orbitalTextView")); }, 3000));

    // The engine's picture: faint at the text's first frame, whole later in the clip.
    s.click(QPoint(cell->seen().left() + 1, ruler->seen().center().y()));
    s.pause(800);
    const int early = whitePixels(previewPixels(s));
    s.click(QPoint(cell->seen().center().x(), ruler->seen().center().y()));
    EXPECT_TRUE(s.waitFor([&] { return whitePixels(previewPixels(s)) > early + 30; }, 5000))
        << "the text is not faint at its start: " << early;
    s.screenshot(QStringLiteral("text-fade-later"));
    // OK was one step: undo takes the fade away (the start shows the whole text), redo brings it back.
    s.click(QPoint(cell->seen().left() + 1, ruler->seen().center().y()));
    s.pause(300);
    s.key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(s.waitFor([&] { return whitePixels(previewPixels(s)) > early + 30; }, 5000)) << "undo left the fade";
    s.key(QStringLiteral("ctrl+shift+z"));
    EXPECT_TRUE(s.waitFor([&] { return whitePixels(previewPixels(s)) < early + 30; }, 5000))
        << "redo did not bring the fade back";

    // The page in Chinese.
    ASSERT_TRUE(
        s.chooseMenu({QStringLiteral("Menu_Help"), QStringLiteral("Menu_Language"), QStringLiteral("Menu_Chinese")}));
    s.pause(500);
    s.doubleClick(cell->center());
    const std::optional<Found> zh = s.waitWidget(QStringLiteral("orbitalTextView"));
    ASSERT_TRUE(zh) << "the text clip opened no page";
    s.pause(300);
    s.screenshot(QStringLiteral("text-page-zh"), zh->rect());
    ASSERT_TRUE(s.clickWidget(QStringLiteral("EditDoneButton")));
    EXPECT_TRUE(s.waitFor([&] { return !s.widget(QStringLiteral("orbitalTextView")); }, 3000));
    ASSERT_TRUE(
        s.chooseMenu({QStringLiteral("Menu_Help"), QStringLiteral("Menu_Language"), QStringLiteral("Menu_English")}));
}
