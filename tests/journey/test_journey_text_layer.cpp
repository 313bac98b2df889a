// A dropped text's boxes in the clip editor: the text-box layer over the preview shows the pieces the
// caption overlay does not edit (the text's band). Opening the text and closing it with OK changes no
// byte of the saved project; the band dragged on the layer moves in the picture and in the saved
// project, and one undo puts it back.
#include "journey/journey_text.h"
#include "support/text_diff.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

using journey::Found;

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The saved project less the playhead, which may move meanwhile, and the clip's name, which OK sets to
// the text the text page holds.
QByteArray withoutPlayheadAndName(const QByteArray& text) {
    QList<QByteArray> lines = text.split('\n');
    lines.removeIf([](const QByteArray& l) { return l.contains("\"SeekTime\"") || l.contains("\"strDisplayText\""); });
    return lines.join('\n');
}

// The caption pieces of the saved clips, as text.
QStringList savedPieces(const QByteArray& project) {
    QStringList pieces;
    for (const QJsonValue row : QJsonDocument::fromJson(project).object().value(QStringLiteral("TimeLine")).toArray()) {
        for (const QJsonValue clip : row.toObject().value(QStringLiteral("MaterialList")).toArray()) {
            for (const QJsonValue piece : clip.toObject().value(QStringLiteral("TextParam")).toArray()) {
                pieces << QString::fromUtf8(QJsonDocument(piece.toObject()).toJson(QJsonDocument::Compact));
            }
        }
    }
    return pieces;
}

} // namespace

TEST_F(Journey, ATextsBandMovesOnTheTextBoxLayerAndOpeningTheTextAloneChangesNothing) {
    ASSERT_NO_FATAL_FAILURE(freshProjectWithClip());
    std::optional<Found> cell;
    ASSERT_NO_FATAL_FAILURE(journey::dropText(s, cell));
    s.pause(500);
    const QString path = QDir::home().filePath(QStringLiteral("text-layer.zvp"));
    QFile::remove(path);
    ASSERT_NO_FATAL_FAILURE(fileCommand(QStringLiteral("Menu_SaveProjectAs"), path));
    ASSERT_TRUE(s.waitFor([&] { return QFileInfo(path).size() > 0; })) << "Save As wrote nothing";
    const QByteArray dropped = contents(path);
    const auto save = [&] {
        const QDateTime written = QFileInfo(path).lastModified();
        const QByteArray before = contents(path);
        EXPECT_TRUE(s.chooseMenu({QStringLiteral("Menu_File"), QStringLiteral("Menu_SaveProject")}));
        // A save of the same text may keep the time; give it the moment it needs either way.
        s.waitFor([&] { return QFileInfo(path).lastModified() != written || contents(path) != before; }, 3000);
        return contents(path);
    };

    // Opened for the first time and closed with OK: the band's box shows on the layer, and the text's
    // box, its band and every other byte of the project stay as the drop placed them.
    s.doubleClick(cell->seen().center());
    ASSERT_TRUE(s.waitWidget(QStringLiteral("orbitalTextView")));
    std::optional<Found> band = s.waitWidget(QStringLiteral("textField"));
    ASSERT_TRUE(band) << "the text's boxes do not show in the clip editor";
    ASSERT_TRUE(s.widget(QStringLiteral("captionTextBox"))) << "the text is no longer edited in place";
    s.screenshot(QStringLiteral("text-layer-open"));
    const QRect was = band->seen();
    ASSERT_TRUE(s.clickWidget(QStringLiteral("EditDoneButton")));
    ASSERT_TRUE(s.waitFor([&] { return !s.widget(QStringLiteral("textField")); }, 3000));
    const QByteArray first = save();
    const QStringList opened = savedPieces(first);
    ASSERT_EQ(opened.size(), 2) << "a dropped template is not a band and a text";
    EXPECT_EQ(opened, savedPieces(dropped)) << "opening the text and OK changed its boxes";
    EXPECT_EQ(zvtest::differentLines(withoutPlayheadAndName(dropped), withoutPlayheadAndName(first)), "")
        << "opening the text and OK changed the project";

    // The picture where the band is and where it will be dragged to, with no editor open.
    const QPoint by(0, -(was.height() + 10)); // up: the band lies low in the picture
    const QImage oldPlace = s.grab(was);
    const QImage newPlace = s.grab(was.translated(by));

    // Dragged on the layer by a point of the band away from the text and from its handles.
    s.doubleClick(cell->seen().center());
    band = s.waitWidget(QStringLiteral("textField"));
    ASSERT_TRUE(band);
    // A point of the band that the text's box does not cover and no handle's zone holds.
    const QRect b = band->seen();
    const std::optional<Found> text = s.widget(QStringLiteral("captionTextBox"));
    const QPoint handles[] = {b.topLeft(),
                              b.topRight(),
                              b.bottomLeft(),
                              b.bottomRight(),
                              QPoint(b.center().x(), b.top()),
                              QPoint(b.center().x(), b.bottom()),
                              QPoint(b.left(), b.center().y()),
                              QPoint(b.right(), b.center().y())};
    std::optional<QPoint> grip;
    for (int y = b.top() + 2; y < b.bottom() - 1 && !grip; y += 2) {
        for (int x = b.left() + 2; x < b.right() - 1 && !grip; x += 2) {
            const QPoint p(x, y);
            bool free = !(text && text->seen().adjusted(-2, -2, 2, 2).contains(p));
            for (const QPoint& h : handles) {
                free = free && (std::abs(p.x() - h.x()) > 11 || std::abs(p.y() - h.y()) > 11);
            }
            if (free) {
                grip = p;
            }
        }
    }
    ASSERT_TRUE(grip) << "no part of the band is free to take";
    s.drag(*grip, *grip + by);
    ASSERT_TRUE(s.waitFor([&] {
        const std::optional<Found> now = s.widget(QStringLiteral("textField"));
        return now && (now->seen().topLeft() - (was.topLeft() + by)).manhattanLength() <= 4;
    })) << "the band's box did not follow the drag";
    s.screenshot(QStringLiteral("text-layer-dragged"));
    ASSERT_TRUE(s.clickWidget(QStringLiteral("EditDoneButton")));
    ASSERT_TRUE(s.waitFor([&] { return !s.widget(QStringLiteral("textField")); }, 3000));
    ASSERT_TRUE(s.waitFor([&] { return journey::changedPixels(newPlace, s.grab(was.translated(by))) > 500; }, 5000))
        << "the preview does not show the band where it was dragged";
    EXPECT_GT(journey::changedPixels(oldPlace, s.grab(was)), 500) << "the band still shows where it was";
    s.screenshot(QStringLiteral("text-layer-moved"));
    const QStringList after = savedPieces(save());
    ASSERT_EQ(after.size(), opened.size());
    EXPECT_NE(after.first(), opened.first()) << "the saved project does not hold the band moved";

    // One undo: the band is back where it was.
    s.key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(s.waitFor([&] { return journey::changedPixels(oldPlace, s.grab(was)) < 30; }, 5000))
        << "undo did not put the band back";
    EXPECT_LT(journey::changedPixels(newPlace, s.grab(was.translated(by))), 30);
    s.screenshot(QStringLiteral("text-layer-undone"));
}
