// A text's box over the preview pulled by a corner: the box keeps its shape and the letters grow
// with it; the text's page has OK and no Cancel; OK keeps the new size, also in the saved project.
#include "journey/journey_text.h"

#include <QDir>
#include <QFileInfo>

namespace {

using journey::Found;

// The rectangle the near-white pixels (the letters) cover.
QRect whiteBounds(const QImage& image) {
    QRect r;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 200 && c.green() > 200 && c.blue() > 200) {
                r |= QRect(x, y, 1, 1);
            }
        }
    }
    return r;
}

// The letters inside a box, away from its dashed white outline.
QRect lettersIn(journey::Session& s, const QRect& box) {
    return whiteBounds(s.grab(box.adjusted(9, 9, -9, -9)));
}

double ratio(const QRect& r) {
    return double(r.width()) / r.height();
}

} // namespace

TEST_F(Journey, ATextBoxPulledByItsCornerKeepsItsShapeAndItsSizeIsSaved) {
    ASSERT_NO_FATAL_FAILURE(freshProjectWithClip());
    std::optional<Found> cell;
    ASSERT_NO_FATAL_FAILURE(journey::dropText(s, cell));
    s.doubleClick(cell->seen().center());
    ASSERT_TRUE(s.waitWidget(QStringLiteral("orbitalTextView"))) << "the text clip opened no page";
    std::optional<Found> box = s.waitWidget(QStringLiteral("captionTextBox"));
    ASSERT_TRUE(box) << "no text box over the preview";
    EXPECT_TRUE(s.widget(QStringLiteral("EditDoneButton")));
    EXPECT_FALSE(s.widget(QStringLiteral("EditCancelButton"))) << "a text's page offers OK only";
    // The box is selected by a click on it first, as a user would before pulling a handle.
    s.click(box->seen().center());
    s.pause(300);
    box = s.widget(QStringLiteral("captionTextBox"));
    ASSERT_TRUE(box);
    const QRect before = box->rect();
    const QRect lettersBefore = lettersIn(s, before);
    ASSERT_GT(lettersBefore.height(), 4) << "no letters in the box";
    s.screenshot(QStringLiteral("textbox-before-pull"));

    // The bottom-right handle, mostly sideways: the box widens, its height follows by its ratio, and
    // its left side stays.
    const QPoint corner(before.right() - 4, before.bottom() - 4);
    s.drag(corner, corner + QPoint(90, 10));
    ASSERT_TRUE(s.waitFor([&] {
        const std::optional<Found> now = s.widget(QStringLiteral("captionTextBox"));
        return now && now->rect().width() > before.width() + 45;
    })) << "the corner did not enlarge the box";
    s.pause(300);
    box = s.widget(QStringLiteral("captionTextBox"));
    ASSERT_TRUE(box);
    const QRect pulled = box->rect();
    s.screenshot(QStringLiteral("textbox-pulled"));
    EXPECT_NEAR(ratio(pulled), ratio(before), 0.15 * ratio(before)) << "the box lost its shape";
    EXPECT_NEAR(pulled.left(), before.left(), 12) << "the far side did not stay";
    EXPECT_NEAR(pulled.right() - 4, corner.x() + 90, 12) << "the corner did not follow the pointer";
    // The letters grew with the box.
    const QRect lettersAfter = lettersIn(s, pulled);
    const double grown = double(pulled.width()) / before.width();
    EXPECT_NEAR(double(lettersAfter.height()) / lettersBefore.height(), grown, 0.2 * grown)
        << "the letters did not follow the box: " << lettersBefore.height() << " -> " << lettersAfter.height();

    // OK keeps it: the engine's picture takes over where the box was.
    ASSERT_TRUE(s.clickWidget(QStringLiteral("EditDoneButton")));
    ASSERT_TRUE(s.waitFor([&] { return !s.widget(QStringLiteral("orbitalTextView")); }, 3000));
    ASSERT_TRUE(s.waitFor([&] { return !s.widget(QStringLiteral("captionTextBox")); }));
    QString name;
    ASSERT_TRUE(s.waitFor([&] { return !(name = journey::soleUpperCellName(s)).isEmpty(); }))
        << "the text clip has no name after OK";
    s.pause(500);
    s.screenshot(QStringLiteral("textbox-done"));
    EXPECT_GT(lettersIn(s, pulled).height(), lettersBefore.height() * (grown - 0.2 * grown))
        << "the preview does not show the larger text";

    // Saved, a new project, and the saved one opened again: the box comes back as it was left.
    const QString path = QDir::home().filePath(QStringLiteral("pulled-text.zvp"));
    QFile::remove(path);
    ASSERT_NO_FATAL_FAILURE(fileCommand(QStringLiteral("Menu_SaveProjectAs"), path));
    ASSERT_TRUE(s.waitFor([&] { return QFileInfo(path).size() > 0; })) << "Save As wrote nothing";
    ASSERT_TRUE(
        s.chooseMenu({QStringLiteral("Menu_File"), QStringLiteral("Menu_NewProject"), QStringLiteral("Menu_New16_9")}));
    ASSERT_TRUE(s.waitFor([&] { return journey::upperCells(s).isEmpty(); })) << "no new project";
    ASSERT_NO_FATAL_FAILURE(fileCommand(QStringLiteral("Menu_OpenProject"), path));
    std::optional<Found> text;
    ASSERT_TRUE(s.waitFor([&] { return (text = journey::upperCellNamed(s, name)).has_value(); }))
        << "the text clip did not come back";
    s.pause(500);
    s.doubleClick(text->seen().center());
    ASSERT_TRUE(s.waitWidget(QStringLiteral("orbitalTextView")));
    box = s.waitWidget(QStringLiteral("captionTextBox"));
    ASSERT_TRUE(box) << "no text box over the reopened text";
    s.screenshot(QStringLiteral("textbox-reopened"));
    EXPECT_LE((box->rect().topLeft() - pulled.topLeft()).manhattanLength(), 3) << "the box came back elsewhere";
    EXPECT_NEAR(box->rect().width(), pulled.width(), 3) << "the box came back at another size";
    EXPECT_NEAR(box->rect().height(), pulled.height(), 3);
    ASSERT_TRUE(s.clickWidget(QStringLiteral("EditDoneButton")));
    ASSERT_TRUE(s.waitFor([&] { return !s.widget(QStringLiteral("orbitalTextView")); }, 3000));
}
