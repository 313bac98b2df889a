// The clip editor's picture pages as a user reaches them: select a clip, open the editor with the
// toolbar's Edit button or a double-click, change a row and see the preview change; OK is one undo
// step, Cancel puts the picture back; a picture-in-picture clip's transparency shows what lies under it.
#include "journey/journey_fixture.h"

#include "fixtures/media_fixtures.h"

#include <QDir>
#include <QFileInfo>

namespace {

using journey::cellsOn;
using journey::Found;
using journey::previewPixels;

int brightness(const QColor& c) {
    return c.red() + c.green() + c.blue();
}

QColor previewCentre(journey::Session& s) {
    const QImage p = previewPixels(s);
    return p.isNull() ? QColor() : p.pixelColor(p.width() / 2, p.height() / 2);
}

bool near(const QColor& a, const QColor& b, int tolerance) {
    return a.isValid() && b.isValid() && std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance && std::abs(a.blue() - b.blue()) <= tolerance;
}

// A red clip the user brings for the picture-in-picture row.
QString redClip() {
    return journey::madeMedia(QStringLiteral("red.mp4"), [](const std::string& path) {
        zvtest::VideoSpec spec;
        spec.color = "0xD02020";
        spec.seconds = 4;
        return zvtest::makeColorVideo(path, spec);
    });
}

class ClipPages : public Journey {
protected:
    // A project of its own, the main window in front.
    void mainWindowInFront() { ASSERT_NO_FATAL_FAILURE(freshProjectWithClip()); }
    // The playhead into the clip, the clip selected.
    void seekAndSelect(const Found& cell) {
        const std::optional<Found> ruler = s.widget(QStringLiteral("ZVTrackRuler"));
        ASSERT_TRUE(ruler);
        s.click(QPoint(cell.seen().center().x(), ruler->seen().center().y()));
        s.click(cell.center());
        s.pause(200);
    }
    void waitEditor(bool open) {
        ASSERT_TRUE(s.waitFor([&] { return s.widget(QStringLiteral("ZVEditMainView")).has_value() == open; }))
            << (open ? "the clip editor did not open" : "the clip editor did not close");
    }
    // Drags a slider of the open page to one end.
    void slideToEnd(const QString& slider, bool right) {
        const std::optional<Found> f = s.waitWidget(slider);
        ASSERT_TRUE(f) << slider.toStdString() << " is not on screen";
        const QRect r = f->seen();
        s.drag(r.center(), QPoint(right ? r.right() + 20 : r.left() - 20, r.center().y()));
    }
    // Playback stopped: the time shown under the preview holds still (the space key toggles it).
    void stopPlaying() {
        auto time = [&] {
            const std::optional<Found> f = s.widget(QStringLiteral("playTimeField"));
            return f ? f->text() : QString();
        };
        auto still = [&] {
            const QString a = time();
            s.pause(300);
            return a == time();
        };
        if (!still()) {
            s.key(QStringLiteral("space"));
        }
        ASSERT_TRUE(s.waitFor(still)) << "the preview keeps playing";
    }
    bool previewBecomes(const std::function<bool(const QColor&)>& test, int ms = 5000) {
        return s.waitFor([&] { return test(previewCentre(s)); }, ms);
    }
};

TEST_F(ClipPages, ColourRowOkUndoRedoAndCancel) {
    ASSERT_NO_FATAL_FAILURE(mainWindowInFront());
    const QList<Found> cells = cellsOn(s, QStringLiteral("row0"));
    ASSERT_FALSE(cells.isEmpty());
    ASSERT_NO_FATAL_FAILURE(seekAndSelect(cells[0]));
    s.screenshot(QStringLiteral("clip-pages-start"));
    ASSERT_TRUE(previewBecomes([](const QColor& c) { return journey::isGreen(c); }));
    const QColor before = previewCentre(s);

    ASSERT_TRUE(s.clickWidget(QStringLiteral("tool_edit")));
    ASSERT_NO_FATAL_FAILURE(waitEditor(true));
    ASSERT_TRUE(s.clickWidget(QStringLiteral("tab_palette")));
    ASSERT_NO_FATAL_FAILURE(slideToEnd(QStringLiteral("brightnessSlider"), true));
    EXPECT_TRUE(previewBecomes([&](const QColor& c) { return brightness(c) > brightness(before) + 60; }))
        << "brightness up did not reach the preview";
    s.screenshot(QStringLiteral("clip-editor-colour"));
    ASSERT_TRUE(s.clickWidget(QStringLiteral("EditDoneButton")));
    ASSERT_NO_FATAL_FAILURE(waitEditor(false));
    const QColor brighter = previewCentre(s);
    EXPECT_GT(brightness(brighter), brightness(before) + 60) << "OK kept no change";

    s.key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(previewBecomes([&](const QColor& c) { return near(c, before, 12); })) << "undo left the picture";
    s.key(QStringLiteral("ctrl+shift+z"));
    EXPECT_TRUE(previewBecomes([&](const QColor& c) { return near(c, brighter, 12); })) << "redo did not come back";
    s.key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(previewBecomes([&](const QColor& c) { return near(c, before, 12); }));

    // A double-click opens the editor too; Cancel puts the picture back.
    s.doubleClick(cellsOn(s, QStringLiteral("row0"))[0].center());
    ASSERT_NO_FATAL_FAILURE(waitEditor(true));
    ASSERT_TRUE(s.clickWidget(QStringLiteral("tab_palette")));
    ASSERT_NO_FATAL_FAILURE(slideToEnd(QStringLiteral("saturabilitySlider"), false));
    EXPECT_TRUE(previewBecomes([&](const QColor& c) { return !near(c, before, 20); })) << "no grey picture";
    s.screenshot(QStringLiteral("clip-editor-grey"));
    ASSERT_TRUE(s.clickWidget(QStringLiteral("EditCancelButton")));
    ASSERT_NO_FATAL_FAILURE(waitEditor(false));
    EXPECT_TRUE(previewBecomes([&](const QColor& c) { return near(c, before, 12); })) << "Cancel left the change";
}

TEST_F(ClipPages, PictureInPictureTransparency) {
    ASSERT_NO_FATAL_FAILURE(mainWindowInFront());
    ASSERT_NO_FATAL_FAILURE(importAndDrop(redClip(), QStringLiteral("row1")));
    const QList<Found> pips = cellsOn(s, QStringLiteral("row1"));
    ASSERT_FALSE(pips.isEmpty());
    ASSERT_NO_FATAL_FAILURE(seekAndSelect(pips.last()));
    ASSERT_TRUE(previewBecomes([](const QColor& c) { return c.red() > 150 && c.green() < 90; }))
        << "the red clip does not show over the main track";

    ASSERT_TRUE(s.clickWidget(QStringLiteral("tool_edit")));
    ASSERT_NO_FATAL_FAILURE(waitEditor(true));
    const std::optional<Found> field = s.waitWidget(QStringLiteral("alphaTextField"));
    ASSERT_TRUE(field) << "no transparency row on a picture-in-picture clip";
    s.click(field->center());
    s.key(QStringLiteral("ctrl+a"));
    s.type(QStringLiteral("100"));
    s.click(s.widget(QStringLiteral("EditSegmentView"))->seen().bottomLeft() + QPoint(4, 30));
    EXPECT_TRUE(previewBecomes([](const QColor& c) { return journey::isGreen(c); }))
        << "a fully transparent clip still covers the main track";
    s.screenshot(QStringLiteral("clip-editor-pip"));
    ASSERT_TRUE(s.clickWidget(QStringLiteral("EditCancelButton")));
    ASSERT_NO_FATAL_FAILURE(waitEditor(false));
    EXPECT_TRUE(previewBecomes([](const QColor& c) { return c.red() > 150 && c.green() < 90; }))
        << "Cancel did not bring the clip's opacity back " << previewCentre(s).name().toStdString();
    s.screenshot(QStringLiteral("clip-editor-pip-cancelled"));
}

TEST_F(ClipPages, AnimationInOkAndUndo) {
    ASSERT_NO_FATAL_FAILURE(mainWindowInFront());
    ASSERT_NO_FATAL_FAILURE(closeOtherWindows());
    // The whole timeline in view: the clip's start now, the track's end for the chapters after.
    ASSERT_TRUE(s.clickWidget(QStringLiteral("tool_fit")));
    s.pause(300);
    const QList<Found> cells = cellsOn(s, QStringLiteral("row0"));
    ASSERT_FALSE(cells.isEmpty());
    const Found clip = cells[0];
    // The timeline may hide a few points of the clip's edge; its start must be in view.
    ASSERT_LE(clip.seen().left() - clip.rect().left(), 10) << "the clip's start is not in view";
    const std::optional<Found> ruler = s.widget(QStringLiteral("ZVTrackRuler"));
    ASSERT_TRUE(ruler);
    const QPoint start(clip.seen().left() + 2, ruler->seen().center().y());
    const QPoint later(clip.seen().right() - 3, ruler->seen().center().y());
    // What the preview shows there before. A seek's picture arrives a moment after the click.
    s.click(later);
    s.pause(1000);
    const QColor laterBefore = previewCentre(s);
    s.click(start);
    ASSERT_TRUE(previewBecomes([](const QColor& c) { return journey::isGreen(c); }))
        << "the clip's start is not green " << previewCentre(s).name().toStdString();
    const QColor startBefore = previewCentre(s);
    ASSERT_NO_FATAL_FAILURE(seekAndSelect(clip));

    ASSERT_TRUE(s.clickWidget(QStringLiteral("tool_edit")));
    ASSERT_NO_FATAL_FAILURE(waitEditor(true));
    ASSERT_TRUE(s.clickWidget(QStringLiteral("tab_dynamicEffect")));
    // The entrance category shows first; its first entry follows the no-animation cell.
    const std::optional<Found> entry = s.waitWidget(QStringLiteral("dynamicItem_1"));
    ASSERT_TRUE(entry) << "no animation entries on the page";
    s.doubleClick(entry->center());
    // A 3-s fade, so that the clip's first moments are well dark. The length row takes typing only
    // once an animation is chosen.
    const std::optional<Found> field = s.widget(QStringLiteral("dynamicDurationTextField"));
    ASSERT_TRUE(field);
    s.click(field->center());
    s.key(QStringLiteral("ctrl+a"));
    s.type(QStringLiteral("3"));
    s.click(s.widget(QStringLiteral("EditSegmentView"))->seen().bottomLeft() + QPoint(4, 12));
    ASSERT_TRUE(s.waitFor([&] {
        const std::optional<Found> f = s.widget(QStringLiteral("dynamicDurationTextField"));
        return f && f->text() == QLatin1String("3.00");
    })) << "no animation was chosen, or its length did not take";
    s.screenshot(QStringLiteral("clip-editor-animation"));
    ASSERT_TRUE(s.clickWidget(QStringLiteral("EditDoneButton")));
    ASSERT_NO_FATAL_FAILURE(waitEditor(false));
    ASSERT_NO_FATAL_FAILURE(stopPlaying());

    // The clip now fades in: its start is dark, past the fade it is as before.
    s.click(start);
    EXPECT_TRUE(previewBecomes([&](const QColor& c) { return brightness(c) < brightness(startBefore) / 3; }))
        << "the clip's start does not fade in " << previewCentre(s).name().toStdString();
    s.click(later);
    EXPECT_TRUE(previewBecomes([&](const QColor& c) { return near(c, laterBefore, 16); }))
        << "past the fade the picture changed " << previewCentre(s).name().toStdString();

    s.key(QStringLiteral("ctrl+z"));
    s.click(later);
    s.click(start);
    EXPECT_TRUE(previewBecomes([&](const QColor& c) { return near(c, startBefore, 24); }))
        << "undo left the animation " << previewCentre(s).name().toStdString();
    // The next chapter starts from a still preview, with room in view after the main track's end
    // (the seeks above brought the timeline's start into view).
    ASSERT_NO_FATAL_FAILURE(stopPlaying());
    const std::optional<Found> row = s.widget(QStringLiteral("row0"));
    ASSERT_TRUE(row);
    for (int i = 0; i < 12; ++i) {
        const QList<Found> now = cellsOn(s, QStringLiteral("row0"));
        if (now.isEmpty() || now.last().rect().right() + 90 < row->seen().right()) {
            break;
        }
        s.wheel(row->seen().center(), 7, 2);
        s.pause(150);
    }
    s.screenshot(QStringLiteral("clip-editor-animation-undone"));
}

} // namespace
