// A text clip's caption turned from its page in the clip editor: the box over the preview turns while
// it is edited, the engine's picture shows it turned after OK, and the turn is one undo step. The page
// and the turned box are seen in English and in Chinese.
#include "journey/journey_text.h"

namespace {

using journey::Found;
using journey::previewPixels;

// Where the white letters of the first text template (a name over a red band) lie in a picture of
// the preview; a box being edited adds its white frame around them. The letters stay well inside
// the picture: its edges are left out.
QRect letters(const QImage& image) {
    QRect box;
    int n = 0;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = image.width() / 8; x < image.width() * 7 / 8; x += 2) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 200 && c.green() > 200 && c.blue() > 200) {
                box |= QRect(x, y, 1, 1);
                ++n;
            }
        }
    }
    return n > 50 ? box : QRect();
}

bool standsUpright(const QImage& image) {
    const QRect r = letters(image);
    return r.isValid() && r.width() > 1.5 * r.height();
}

bool liesTurned(const QImage& image) {
    const QRect r = letters(image);
    return r.isValid() && r.height() > 1.5 * r.width();
}

} // namespace

TEST_F(Journey, TextCaptionTurnedFromItsPageIsOneStep) {
    ASSERT_NO_FATAL_FAILURE(freshProjectWithClip());
    std::optional<Found> cell;
    ASSERT_NO_FATAL_FAILURE(journey::dropText(s, cell));
    ASSERT_NO_FATAL_FAILURE(journey::playheadAt(s, cell->seen().center().x()));
    ASSERT_TRUE(s.waitFor([&] { return standsUpright(previewPixels(s)); }, 5000))
        << "the dropped text does not show upright";
    // The engine's picture as the page leaves it: opened and closed with OK, nothing changed.
    s.doubleClick(cell->seen().center());
    ASSERT_TRUE(s.waitWidget(QStringLiteral("orbitalTextView"))) << "the text clip opened no page";
    ASSERT_TRUE(s.clickWidget(QStringLiteral("EditDoneButton")));
    ASSERT_TRUE(s.waitFor([&] { return !s.widget(QStringLiteral("orbitalTextView")); }, 3000));
    s.pause(500);
    const QImage upright = previewPixels(s);
    ASSERT_TRUE(standsUpright(upright));

    s.doubleClick(cell->seen().center());
    ASSERT_TRUE(s.waitWidget(QStringLiteral("orbitalTextView"))) << "the text clip opened no page";
    ASSERT_TRUE(s.waitWidget(QStringLiteral("captionTextBox"))) << "no caption box over the preview";
    s.screenshot(QStringLiteral("caption-editing-en"));
    // On a small screen the wheel brings the rotation row into sight.
    const std::optional<Found> column = s.widget(QStringLiteral("textStyleView"));
    ASSERT_TRUE(column) << "the page has no style column";
    std::optional<Found> angle;
    const auto whole = [&] {
        angle = s.widget(QStringLiteral("textRotateField"));
        return angle && angle->seen().height() == angle->rect().height();
    };
    for (int i = 0; i < 10 && !whole(); ++i) {
        s.wheel(QPoint(column->seen().center().x(), column->seen().bottom() - 40), 5);
        s.pause(100);
    }
    ASSERT_TRUE(whole()) << "the rotation row stays out of sight";
    s.doubleClick(angle->center());
    s.key(QStringLiteral("ctrl+a"));
    s.type(QStringLiteral("90"));
    s.key(QStringLiteral("Return"));
    EXPECT_TRUE(s.waitFor([&] { return liesTurned(previewPixels(s)); }, 5000))
        << "the box over the preview did not turn";
    s.screenshot(QStringLiteral("caption-turned-en"));
    ASSERT_TRUE(s.clickWidget(QStringLiteral("EditDoneButton")));
    ASSERT_TRUE(s.waitFor([&] { return !s.widget(QStringLiteral("orbitalTextView")); }, 3000));
    EXPECT_TRUE(s.waitFor([&] { return liesTurned(previewPixels(s)); }, 5000))
        << "the engine's picture does not show the caption turned";
    s.pause(300);
    const QImage turned = previewPixels(s);

    // The turn is one step back and one step forward: each gives the very picture of its state.
    const auto shows = [&](const QImage& state) {
        return s.waitFor([&] { return journey::changedPixels(previewPixels(s), state) < 20; }, 5000);
    };
    s.key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(shows(upright)) << "one undo did not give back the upright caption";
    s.key(QStringLiteral("ctrl+shift+z"));
    EXPECT_TRUE(shows(turned)) << "one redo did not turn it again";

    // The same box and page in Chinese.
    ASSERT_NO_FATAL_FAILURE(journey::chooseLanguage(s, true));
    ASSERT_FALSE(journey::upperCells(s).isEmpty());
    s.doubleClick(journey::upperCells(s).first().seen().center());
    ASSERT_TRUE(s.waitWidget(QStringLiteral("orbitalTextView"))) << "the text clip opened no page in Chinese";
    ASSERT_TRUE(s.waitWidget(QStringLiteral("captionTextBox")));
    EXPECT_TRUE(s.waitFor([&] { return liesTurned(previewPixels(s)); }, 5000)) << "the box opened upright again";
    s.screenshot(QStringLiteral("caption-turned-zh"));
    ASSERT_TRUE(s.clickWidget(QStringLiteral("EditDoneButton")));
    EXPECT_TRUE(s.waitFor([&] { return !s.widget(QStringLiteral("orbitalTextView")); }, 3000));
    ASSERT_NO_FATAL_FAILURE(journey::chooseLanguage(s, false));
}
