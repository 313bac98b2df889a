// The caption box over the preview: a text from the library's Text tab, edited in place on the
// picture, moved and resized with the mouse, and handed back to the engine's picture when editing ends.
#include "journey/journey_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

using journey::cellsOn;
using journey::Found;

// Pixels of the screen that differ between two grabs of the same place.
int changedPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) {
        return a.width() * a.height();
    }
    int n = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            n += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue()) > 60;
        }
    }
    return n;
}

// Pixels of white letters or a red band (the first text template's colours) on the green clip.
int inkPixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += c.red() > 190 && ((c.green() > 190 && c.blue() > 190) || (c.green() < 110 && c.blue() < 110));
        }
    }
    return n;
}

// A text from the library's Text tab, dropped on the timeline over the first clip: its cell lands on
// the text row and the preview shows the text at once, with nothing else done.
void dropTextOverFirstClip(journey::Session& s, std::optional<Found>& textCell) {
    ASSERT_TRUE(s.clickWidget(QStringLiteral("QWidget"), {.text = QStringLiteral("Text")}));
    const std::optional<Found> library = s.widget(QStringLiteral("SourceMainView"));
    ASSERT_TRUE(library);
    const std::optional<Found> tile = s.waitWidget(QStringLiteral("SourceMaterialItem"), {.in = library->seen()});
    ASSERT_TRUE(tile) << "no text tiles";
    const QList<Found> cells = cellsOn(s, QStringLiteral("row0"));
    ASSERT_FALSE(cells.isEmpty());
    s.screenshot(QStringLiteral("text-before-drop"));
    QList<QRect> cellsBefore;
    for (const Found& c : s.widgets(QStringLiteral("ZVTrackMaterialView"))) {
        cellsBefore.push_back(c.rect());
    }
    const QImage previewBefore = journey::previewPixels(s);
    s.drag(tile->center(), QPoint(cells[0].seen().left() + 20, cells[0].seen().center().y()));
    // The text lands on a row of its own kind: the clip cell that was not there before.
    ASSERT_TRUE(s.waitFor([&] {
        for (const Found& c : s.widgets(QStringLiteral("ZVTrackMaterialView"))) {
            if (!cellsBefore.contains(c.rect()) && !cells[0].seen().contains(c.seen().center())) {
                textCell = c;
                return true;
            }
        }
        return false;
    })) << "the text did not land on the timeline";
    // Its white letters and red band, beyond the selection frame's white dashes the picture had.
    const int before = inkPixels(previewBefore);
    EXPECT_TRUE(s.waitFor([&] { return inkPixels(journey::previewPixels(s)) > before + 3000; }, 3000))
        << "the dropped text does not show in the preview";
}

} // namespace

TEST_F(Journey, TextBoxOverThePreviewTakesTypingMovesAndResizes) {
    ASSERT_NO_FATAL_FAILURE(freshProjectWithClip());
    std::optional<Found> textCell;
    ASSERT_NO_FATAL_FAILURE(dropTextOverFirstClip(s, textCell));
    s.pause(500);
    s.screenshot(QStringLiteral("text-dropped"));
    // A double-click on the text clip edits it: its boxes come up over the picture.
    s.doubleClick(textCell->seen().center());
    std::optional<Found> box = s.waitWidget(QStringLiteral("captionTextBox"));
    ASSERT_TRUE(box) << "no text box over the preview";
    s.screenshot(QStringLiteral("text-box"));

    // Typing into the box changes the text the preview shows.
    const QRect area = box->seen().adjusted(-120, -10, 120, 10);
    const QImage before = s.grab(area);
    std::optional<Found> text = s.widget(QStringLiteral("captionTextView"));
    ASSERT_TRUE(text);
    s.doubleClick(QPoint(text->seen().right() - 3, text->seen().center().y()));
    s.pause(300);
    s.type(QStringLiteral("Ok"));
    ASSERT_TRUE(s.waitFor([&] {
        const std::optional<Found> now = s.widget(QStringLiteral("captionTextBox"));
        return now && now->seen().width() > box->seen().width() + 10;
    })) << "the box did not grow with the typed text";
    EXPECT_GT(changedPixels(before, s.grab(area)), 200) << "the typed text does not show";
    s.screenshot(QStringLiteral("text-box-typed"));
    // A click beside the picture ends the edit.
    const std::optional<Found> content = s.widget(QStringLiteral("ZVVideoContentView"));
    ASSERT_TRUE(content);
    s.click(QPoint(content->seen().left() + 20, content->seen().center().y()));
    s.pause(300);

    // Dragging the box moves it.
    box = s.widget(QStringLiteral("captionTextBox"));
    ASSERT_TRUE(box);
    const QRect placed = box->seen();
    // Up and to the left, so that its right handle stays on the picture on a small screen.
    const QPoint by(-40, -100);
    s.drag(placed.center(), placed.center() + by);
    ASSERT_TRUE(s.waitFor([&] {
        const std::optional<Found> now = s.widget(QStringLiteral("captionTextBox"));
        return now && (now->rect().topLeft() - (box->rect().topLeft() + by)).manhattanLength() <= 4;
    })) << "the box did not follow the drag";
    s.screenshot(QStringLiteral("text-box-moved"));

    // Pulling its right handle makes the text larger, its ratio kept, centred where the pointer stays.
    box = s.widget(QStringLiteral("captionTextBox"));
    const QRect moved = box->seen();
    s.drag(QPoint(moved.right() - 4, moved.center().y()), QPoint(moved.right() + 36, moved.center().y()));
    ASSERT_TRUE(s.waitFor([&] {
        const std::optional<Found> now = s.widget(QStringLiteral("captionTextBox"));
        return now && now->seen().width() > moved.width() + 20 && now->seen().height() > moved.height();
    })) << "the handle did not enlarge the text";
    box = s.widget(QStringLiteral("captionTextBox"));
    EXPECT_NEAR(box->seen().center().y(), moved.center().y(), 3);
    s.screenshot(QStringLiteral("text-box-resized"));
    const QRect last = box->seen();

    // OK: the boxes go and the engine's picture shows the text where the box left it.
    ASSERT_TRUE(s.clickWidget(QStringLiteral("QWidget"), {.text = QStringLiteral("OK")}))
        << QJsonDocument(s.ask(QStringLiteral("widgets QPushButton"))).toJson().toStdString();
    ASSERT_TRUE(s.waitFor([&] { return !s.widget(QStringLiteral("captionTextBox")); }));
    s.pause(500);
    s.screenshot(QStringLiteral("text-box-done"));
    const QImage shown = s.grab(last.adjusted(4, 4, -4, -4));
    int light = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QColor c = shown.pixelColor(x, y);
            light += c.red() > 200 && c.green() > 200 && c.blue() > 200;
        }
    }
    EXPECT_GT(light, 100) << "the engine does not show the text at the box's place";
}

// A text on the text row: typing and moving it are one undo step each. Ctrl+Z takes the move back,
// then the typing; Ctrl+Shift+Z gives them again, and the preview shows each state exactly.
TEST_F(Journey, TextOnTheTextRowUndoesTypingAndMovingOneStepEach) {
    ASSERT_NO_FATAL_FAILURE(freshProjectWithClip());
    std::optional<Found> textCell;
    ASSERT_NO_FATAL_FAILURE(dropTextOverFirstClip(s, textCell));
    s.doubleClick(textCell->seen().center());
    std::optional<Found> box = s.waitWidget(QStringLiteral("captionTextBox"));
    ASSERT_TRUE(box) << "no text box over the preview";
    const std::optional<Found> content = s.widget(QStringLiteral("ZVVideoContentView"));
    ASSERT_TRUE(content);
    const QPoint beside(content->seen().left() + 20, content->seen().center().y());

    // Typing, ended by a click beside the picture.
    const std::optional<Found> text = s.widget(QStringLiteral("captionTextView"));
    ASSERT_TRUE(text);
    s.doubleClick(QPoint(text->seen().right() - 3, text->seen().center().y()));
    s.pause(300);
    s.type(QStringLiteral("Wm"));
    ASSERT_TRUE(s.waitFor([&] {
        const std::optional<Found> now = s.widget(QStringLiteral("captionTextBox"));
        return now && now->seen().width() > box->seen().width() + 10;
    })) << "the box did not grow with the typed text";
    s.click(beside);
    s.pause(300);
    // A move.
    box = s.widget(QStringLiteral("captionTextBox"));
    ASSERT_TRUE(box);
    const QPoint by(-30, -60);
    s.drag(box->seen().center(), box->seen().center() + by);
    ASSERT_TRUE(s.waitFor([&] {
        const std::optional<Found> now = s.widget(QStringLiteral("captionTextBox"));
        return now && (now->rect().topLeft() - (box->rect().topLeft() + by)).manhattanLength() <= 4;
    })) << "the box did not follow the drag";
    ASSERT_TRUE(s.clickWidget(QStringLiteral("QWidget"), {.text = QStringLiteral("OK")}));
    ASSERT_TRUE(s.waitFor([&] { return !s.widget(QStringLiteral("captionTextBox")); }));
    s.pause(500);
    const QImage moved = journey::previewPixels(s);
    s.screenshot(QStringLiteral("text-row-edited"));

    // Each key walks one step; the picture settles on each state.
    auto step = [&](const char* combo, const QImage& from) {
        s.key(QLatin1String(combo));
        EXPECT_TRUE(s.waitFor([&] { return changedPixels(from, journey::previewPixels(s)) > 100; }, 5000))
            << combo << " did not change the preview";
        s.pause(400);
        return journey::previewPixels(s);
    };
    const QImage typed = step("ctrl+z", moved);
    const QImage original = step("ctrl+z", typed);
    s.screenshot(QStringLiteral("text-row-undone"));
    const QImage typedAgain = step("ctrl+shift+z", original);
    EXPECT_LT(changedPixels(typed, typedAgain), 20) << "redo does not give back the typed text where it was";
    const QImage movedAgain = step("ctrl+shift+z", typedAgain);
    EXPECT_LT(changedPixels(moved, movedAgain), 20) << "redo does not give back the move";
    s.screenshot(QStringLiteral("text-row-redone"));
}
