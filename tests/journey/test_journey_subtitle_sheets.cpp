// The subtitle panel's smaller windows and the text clip's editing page as a user meets them: the
// start-time sheet left with Cancel, the Style tab's position field and preset grid, and a text clip's
// style page and animation chooser in the clip editor, in English and Chinese.
#include "journey/journey_text.h"

#include <QJsonArray>

namespace {

using journey::cellsOn;
using journey::changedPixels;
using journey::dropText;
using journey::Found;
using journey::playheadAt;
using journey::previewPixels;
using journey::upperCells;
using journey::whitePixels;

// A subtitle made the user's way: the playhead into the first clip, then the Text tab's Insert
// subtitle, which opens the subtitle panel on the new subtitle. Its cell.
void insertSubtitle(journey::Session& s, std::optional<Found>& cell) {
    const QList<Found> main = cellsOn(s, QStringLiteral("row0"));
    ASSERT_FALSE(main.isEmpty());
    ASSERT_NO_FATAL_FAILURE(playheadAt(s, main.first().seen().left() + 20));
    ASSERT_TRUE(s.clickWidget(QStringLiteral("QWidget"), {.text = QStringLiteral("Text")}));
    ASSERT_TRUE(s.waitWidget(QStringLiteral("ZVButton"), {.text = QStringLiteral("Insert subtitle")}))
        << "no Insert subtitle button in the Text tab";
    ASSERT_TRUE(s.clickWidget(QStringLiteral("ZVButton"), {.text = QStringLiteral("Insert subtitle")}));
    ASSERT_TRUE(s.waitWidget(QStringLiteral("subtitlePanel"))) << "the new subtitle opened no panel";
    ASSERT_TRUE(s.waitFor([&] { return !upperCells(s).isEmpty(); })) << "no subtitle clip on the timeline";
    cell = upperCells(s).first();
}

// Opens the font panel with the button named `button` and walks its family list down until the
// preview shows another family.
void pickAnotherFont(journey::Session& s, const QString& button, const char* screenshot) {
    ASSERT_TRUE(s.clickWidget(button));
    std::optional<Found> fonts;
    ASSERT_TRUE(s.waitFor([&] { return (fonts = s.window(QStringLiteral("QFontDialog"))).has_value(); }, 5000))
        << "the font button opened no font panel";
    const std::optional<Found> families = s.widget(QStringLiteral("QListView"), {.in = fonts->rect()});
    ASSERT_TRUE(families) << "the font panel has no family list";
    s.screenshot(QLatin1String(screenshot), fonts->rect());
    const QImage before = previewPixels(s);
    s.click(QPoint(families->seen().center().x(), families->seen().top() + 10));
    bool restyled = false;
    // A family may look like the one before it: a few are tried, the last one waited for up to the
    // hang bound, since a busy machine may take seconds to show it.
    for (int i = 0; i < 6 && !restyled; ++i) {
        s.key(QStringLiteral("Down"));
        const auto changed = [&] { return changedPixels(previewPixels(s), before) > 10; };
        restyled = i < 5 ? s.tryFor(changed, 1500) : s.waitFor(changed);
    }
    EXPECT_TRUE(restyled) << "a family picked in the font panel did not show";
}

} // namespace

// The list's clock button opens the start-time sheet; Cancel leaves the subtitle's times alone.
TEST_F(Journey, SubtitleTimeSheetCancelKeepsTheTimes) {
    ASSERT_NO_FATAL_FAILURE(freshProjectWithClip());
    std::optional<Found> cell;
    ASSERT_NO_FATAL_FAILURE(insertSubtitle(s, cell));
    const QJsonArray times = s.clips(QStringLiteral("row2"));
    ASSERT_EQ(times.size(), 1) << "the subtitle is not on the subtitle row";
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
    ASSERT_TRUE(s.clickWidget(QStringLiteral("subtitleDoneButton")));
    EXPECT_TRUE(s.waitFor([&] { return !s.widget(QStringLiteral("subtitlePanel")); }, 3000));
    EXPECT_EQ(s.clips(QStringLiteral("row2")), times) << "Cancel moved or resized the subtitle";
}
// The Style tab: a typed X moves the subtitle, the position reset puts it back, a preset restyles it
// and Cancel undoes all of it.
TEST_F(Journey, SubtitlePositionAndPresetInTheStyleTab) {
    ASSERT_NO_FATAL_FAILURE(freshProjectWithClip());
    std::optional<Found> cell;
    ASSERT_NO_FATAL_FAILURE(insertSubtitle(s, cell));
    // The picture without the panel's boxes: OK with no change closes it.
    ASSERT_TRUE(s.clickWidget(QStringLiteral("subtitleDoneButton")));
    ASSERT_TRUE(s.waitFor([&] { return !s.widget(QStringLiteral("subtitlePanel")); }, 3000));
    ASSERT_NO_FATAL_FAILURE(playheadAt(s, cell->seen().center().x()));
    s.pause(500);
    const QImage plain = previewPixels(s);
    s.screenshot(QStringLiteral("subtitle-style-plain"));
    ASSERT_GT(whitePixels(plain), 20) << "the subtitle is not in the preview";

    s.doubleClick(cell->center());
    ASSERT_TRUE(s.waitWidget(QStringLiteral("subtitlePanel")));
    ASSERT_TRUE(s.clickWidget(QStringLiteral("ZVButton"), {.text = QStringLiteral("Style")}));
    const std::optional<Found> column = s.waitWidget(QStringLiteral("settingScrollView"));
    ASSERT_TRUE(column) << "no settings column";
    // The position row is the column's last: on a small screen the wheel brings it into sight.
    const auto whole = [&](const char* name) {
        const std::optional<Found> f = s.widget(QLatin1String(name));
        return f && f->seen().height() == f->rect().height() && column->seen().contains(f->seen());
    };
    const auto scrollUntil = [&](const char* name, int button) {
        for (int i = 0; i < 10 && !whole(name); ++i) {
            s.wheel(QPoint(column->seen().left() + 6, column->seen().center().y()), button);
            s.pause(100);
        }
        return whole(name);
    };
    ASSERT_TRUE(scrollUntil("xInputField", 5)) << "the position row stays out of sight";
    const std::optional<Found> x = s.widget(QStringLiteral("xInputField"));
    ASSERT_TRUE(x) << "no position row";
    s.pause(300);
    const QImage open = previewPixels(s);
    s.doubleClick(x->center());
    // Halfway to the left edge: the centre is in pixels of the engine's frame, whose size follows the preview.
    const int centre = x->text().toInt();
    ASSERT_GT(centre, 100) << "the subtitle's centre: " << x->text().toStdString();
    s.key(QStringLiteral("ctrl+a"));
    s.type(QString::number(centre / 2));
    s.key(QStringLiteral("Return"));
    EXPECT_TRUE(s.waitFor([&] { return changedPixels(previewPixels(s), open) > 20; }, 5000))
        << "a typed X did not move the subtitle";
    s.screenshot(QStringLiteral("subtitle-position-typed"));
    ASSERT_TRUE(s.clickWidget(QStringLiteral("positionReset")));
    s.pause(300);
    const QImage reset = previewPixels(s);
    s.screenshot(QStringLiteral("subtitle-position-reset"));
    EXPECT_TRUE(s.waitFor([&] { return !s.widget(QStringLiteral("positionReset")); }, 3000))
        << "the reset button stays at the default place";
    // Back to the top of the column, where the font and colour rows are.
    ASSERT_TRUE(scrollUntil("subtitleFontPanelButton", 4)) << "the font row stays out of sight";

    // The second preset of the grid restyles the subtitle.
    const std::optional<Found> grid = s.widget(QStringLiteral("presetCollectionView"));
    ASSERT_TRUE(grid) << "no preset grid";
    // Cells are 105 wide with a 15-point margin on the right: one column in a narrow library area.
    const bool twoColumns = grid->rect().width() >= 2 * 105 + 15;
    s.click(grid->seen().topLeft() + (twoColumns ? QPoint(105 + 52, 42) : QPoint(52, 127 + 42)));
    EXPECT_TRUE(s.waitFor([&] { return changedPixels(previewPixels(s), reset) > 20; }, 5000))
        << "the preset changed nothing";
    // The second preset is the yellow one: the text being edited over the picture turns yellow.
    const auto yellowPixels = [](const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); y += 2) {
            for (int x = 0; x < image.width(); x += 2) {
                const QColor c = image.pixelColor(x, y);
                n += c.red() > 200 && c.green() > 170 && c.blue() < 90;
            }
        }
        return n;
    };
    EXPECT_TRUE(s.waitFor([&] { return yellowPixels(previewPixels(s)) > 10; }, 5000))
        << "the preset's colour does not show over the preview";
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
    // The font row's button opens the font panel; a family picked there restyles the subtitle.
    ASSERT_NO_FATAL_FAILURE(pickAnotherFont(s, QStringLiteral("subtitleFontPanelButton"), "subtitle-font-panel"));
    s.key(QStringLiteral("Escape"));
    EXPECT_TRUE(s.waitFor([&] { return !s.window(QStringLiteral("QFontDialog")); }, 3000));
    ASSERT_TRUE(s.clickWidget(QStringLiteral("subtitleCancelButton")));
    EXPECT_TRUE(s.waitFor([&] { return !s.widget(QStringLiteral("subtitlePanel")); }, 3000));
    // The playhead back where the plain picture was taken (the double click moved it).
    ASSERT_NO_FATAL_FAILURE(playheadAt(s, cell->seen().center().x()));
    const bool back = s.waitFor([&] { return changedPixels(previewPixels(s), plain) < 10; }, 5000);
    s.screenshot(QStringLiteral("subtitle-style-cancelled"));
    EXPECT_TRUE(back) << "Cancel did not put the subtitle back";
}

// A text clip in the clip editor: its style page, font panel and animation chooser; Bold shows at once,
// a fade chosen and OK'd makes the text faint at its start and whole later.
TEST_F(Journey, TextClipStyleAndAnimationPages) {
    ASSERT_NO_FATAL_FAILURE(freshProjectWithClip());
    std::optional<Found> cell;
    ASSERT_NO_FATAL_FAILURE(dropText(s, cell));
    const std::optional<Found> ruler = s.widget(QStringLiteral("ZVTrackRuler"));
    ASSERT_TRUE(ruler);
    s.doubleClick(cell->seen().center());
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
    // The font button opens the font panel; another family picked there shows at once.
    ASSERT_NO_FATAL_FAILURE(pickAnotherFont(s, QStringLiteral("textFontPanelButton"), "text-font-panel"));
    ASSERT_TRUE(s.clickWidget(QStringLiteral("effectButton1"))) << "no fade in the animation grid";
    s.screenshot(QStringLiteral("text-animation-grid"), page->rect());
    ASSERT_TRUE(s.clickWidget(QStringLiteral("EditDoneButton")));
    ASSERT_TRUE(s.waitFor([&] { return !s.widget(QStringLiteral("orbitalTextView")); }, 3000));
    EXPECT_TRUE(s.waitFor([&] { return !s.window(QStringLiteral("QFontDialog")); }, 3000))
        << "the font panel stays after the page closed";

    // The engine's picture: faint at the text's first frame, whole later in the clip.
    // The double click left the playhead inside the clip, where the text shows whole.
    const QImage whole = previewPixels(s);
    s.click(QPoint(cell->seen().left() + 1, ruler->seen().center().y()));
    EXPECT_TRUE(s.waitFor([&] { return changedPixels(previewPixels(s), whole) > 10; }))
        << "the text's first frame shows as the middle of the clip does";
    const int early = whitePixels(previewPixels(s));
    s.click(QPoint(cell->seen().center().x(), ruler->seen().center().y()));
    EXPECT_TRUE(s.waitFor([&] { return whitePixels(previewPixels(s)) > early + 30; }, 5000))
        << "the text is not faint at its start: " << early;
    s.screenshot(QStringLiteral("text-fade-later"));

    // The page in Chinese.
    ASSERT_NO_FATAL_FAILURE(journey::chooseLanguage(s, true));
    ASSERT_FALSE(upperCells(s).isEmpty());
    s.doubleClick(upperCells(s).first().center());
    const std::optional<Found> zh = s.waitWidget(QStringLiteral("orbitalTextView"));
    ASSERT_TRUE(zh) << "the text clip opened no page";
    s.pause(300);
    s.screenshot(QStringLiteral("text-page-zh"), zh->rect());
    ASSERT_TRUE(s.clickWidget(QStringLiteral("EditDoneButton")));
    EXPECT_TRUE(s.waitFor([&] { return !s.widget(QStringLiteral("orbitalTextView")); }, 3000));
    ASSERT_NO_FATAL_FAILURE(journey::chooseLanguage(s, false));
}
