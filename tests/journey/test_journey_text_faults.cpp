// Texts, subtitles and speech where users met faults: times typed into the subtitle's time sheet, a
// space typed into a caption over the preview, the recognition dialog's language list and track chooser
// in both languages, and recognition first thing after a launch.
#include "journey/journey_text.h"
#include "support/text_diff.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

using journey::Found;
using journey::insertSubtitle;
using journey::openTimeSheet;
using journey::playheadAt;
using journey::timeFields;

double number(const QJsonValue& v) {
    return v.toDouble(-1);
}

} // namespace

// Digits typed into the time sheet fill hours, minutes, seconds and hundredths in turn: 00001000 and
// 00000250 put the subtitle at 10 s for 2.5 s. A start at 59 hours is refused in the sheet itself.
TEST_F(Journey, TypedTimesFillTheTimeSheetInOrderAndALateOneIsRefused) {
    ASSERT_NO_FATAL_FAILURE(freshProjectWithClip());
    ASSERT_NO_FATAL_FAILURE(insertSubtitle(s));
    ASSERT_TRUE(s.waitFor([&] { return s.clips(QStringLiteral("row2")).size() == 1; })) << "no subtitle clip";
    std::optional<Found> dialog = openTimeSheet(s);
    ASSERT_TRUE(dialog) << "the clock button opened no sheet";
    ASSERT_TRUE(s.waitFor([&] { return timeFields(s).size() == 8; }));
    // The keyboard starts in the start's hours.
    s.type(QStringLiteral("00001000"));
    ASSERT_TRUE(journey::typeTime(s, 1, QStringLiteral("00000250")));
    ASSERT_TRUE(s.waitFor(
        [&] {
            QStringList shown;
            for (const Found& f : timeFields(s)) {
                shown << f.text();
            }
            return shown.join(QLatin1Char(' ')) == QStringLiteral("00 00 10 00 00 00 02 50");
        },
        5000))
        << "the typed digits did not fill the fields in order";
    s.screenshot(QStringLiteral("time-sheet-typed"), s.window(QStringLiteral("ZVTimeSelectedWindowController"))->rect());
    ASSERT_TRUE(s.clickWidget(QStringLiteral("timeSelectedDoneButton")));
    EXPECT_TRUE(s.waitFor([&] { return !s.window(QStringLiteral("ZVTimeSelectedWindowController")); }, 3000));
    ASSERT_TRUE(s.waitFor(
        [&] {
            const QJsonArray row = s.clips(QStringLiteral("row2"));
            return row.size() == 1 && std::abs(number(row[0].toObject()[QStringLiteral("start")]) - 10) < 1e-6 &&
                   std::abs(number(row[0].toObject()[QStringLiteral("length")]) - 2.5) < 1e-6;
        },
        5000))
        << QJsonDocument(s.clips(QStringLiteral("row2"))).toJson().toStdString();

    // 59 hours: the sheet says why and stays; Cancel leaves the subtitle where it is.
    dialog = openTimeSheet(s);
    ASSERT_TRUE(dialog);
    s.type(QStringLiteral("59000000"));
    ASSERT_TRUE(s.clickWidget(QStringLiteral("timeSelectedDoneButton")));
    const std::optional<Found> message = s.waitWidget(QStringLiteral("timeSelectedMessage"), {}, 3000);
    ASSERT_TRUE(message) << "a start at 59 hours was taken without a word";
    EXPECT_TRUE(message->text().contains(QStringLiteral("24"))) << message->text().toStdString();
    EXPECT_TRUE(s.window(QStringLiteral("ZVTimeSelectedWindowController"))) << "the sheet closed on a refused time";
    s.screenshot(QStringLiteral("time-sheet-refused"), s.window(QStringLiteral("ZVTimeSelectedWindowController"))->rect());
    ASSERT_TRUE(s.clickWidget(QStringLiteral("timeSelectedCancelButton")));
    EXPECT_TRUE(s.waitFor([&] { return !s.window(QStringLiteral("ZVTimeSelectedWindowController")); }, 3000));
    const QJsonArray row = s.clips(QStringLiteral("row2"));
    ASSERT_EQ(row.size(), 1);
    EXPECT_NEAR(number(row[0].toObject()[QStringLiteral("start")]), 10, 1e-6);
    ASSERT_TRUE(s.clickWidget(QStringLiteral("subtitleDoneButton")));
    EXPECT_TRUE(s.waitFor([&] { return !s.widget(QStringLiteral("subtitlePanel")); }, 3000));
}

// A caption edited over the preview takes a space as text: Space does not start playback while the
// box has the keyboard, and Escape ends the edit.
TEST_F(Journey, ASpaceTypedIntoACaptionOverThePreviewIsText) {
    ASSERT_NO_FATAL_FAILURE(freshProjectWithClip());
    ASSERT_NO_FATAL_FAILURE(insertSubtitle(s));
    const std::optional<Found> text = s.waitWidget(QStringLiteral("captionTextView"));
    ASSERT_TRUE(text) << "no caption box over the preview";
    const double at = journey::shownTime(s);
    s.doubleClick(QPoint(text->seen().right() - 3, text->seen().center().y()));
    s.pause(300);
    s.type(QStringLiteral("X Y"));
    s.pause(1500); // playback, had it started, would have moved the clock by now
    EXPECT_NEAR(journey::shownTime(s), at, 0.05) << "a key typed into the caption started playback";
    s.screenshot(QStringLiteral("caption-space-typed"));
    s.key(QStringLiteral("Escape"));
    ASSERT_TRUE(s.waitFor(
        [&] {
            const QJsonArray row = s.clips(QStringLiteral("row2"));
            return row.size() == 1 && row[0].toObject()[QStringLiteral("name")].toString().endsWith(QStringLiteral("X Y"));
        },
        5000))
        << "the caption's text: " << QJsonDocument(s.clips(QStringLiteral("row2"))).toJson().toStdString();
    // Out of the box, Space is the transport's again.
    ASSERT_TRUE(s.clickWidget(QStringLiteral("subtitleDoneButton")));
    ASSERT_TRUE(s.waitFor([&] { return !s.widget(QStringLiteral("subtitlePanel")); }, 3000));
    const std::optional<Found> ruler = s.widget(QStringLiteral("ZVTrackRuler"));
    ASSERT_TRUE(ruler);
    s.click(QPoint(ruler->seen().left() + 5, ruler->seen().center().y()));
    s.pause(300);
    const double before = journey::shownTime(s);
    s.key(QStringLiteral("space"));
    EXPECT_TRUE(s.waitFor([&] { return journey::shownTime(s) > before + 0.2; }, 5000)) << "Space no longer plays";
    s.key(QStringLiteral("space"));
}

// The recognition dialog as its layout has it, in English and in Chinese: the languages three to a row,
// the first one chosen; without a selected clip OK leads to the track chooser, which offers the kinds of
// rows the timeline has and starts on all; its close button goes back to the list.
TEST_F(Journey, RecognitionDialogListsLanguagesAndChoosesTracks) {
    ASSERT_NO_FATAL_FAILURE(freshProjectWithClip());
    for (const char* language : {"Menu_English", "Menu_Chinese"}) {
        const QString tag = QLatin1String(language) == QLatin1String("Menu_English") ? QStringLiteral("en")
                                                                                      : QStringLiteral("zh");
        ASSERT_TRUE(s.chooseMenu({QStringLiteral("Menu_Help"), QStringLiteral("Menu_Language"),
                                  QLatin1String(language)}));
        s.pause(500);
        s.key(QStringLiteral("ctrl+shift+a")); // no clip selected: the dialog asks for tracks too
        s.pause(300);
        ASSERT_TRUE(s.clickWidget(QStringLiteral("tool_asr")));
        std::optional<Found> ok = s.waitWidget(QStringLiteral("asrOkButton"));
        ASSERT_TRUE(ok) << "no recognition dialog from the toolbar";
        std::optional<Found> dialog = s.window(QStringLiteral("ZVASRLanguageWindowController"));
        ASSERT_TRUE(dialog);
        QList<Found> languages;
        for (int i = 0; i < 6; ++i) {
            const std::optional<Found> b = s.widget(QStringLiteral("asrLanguageButton%1").arg(i));
            ASSERT_TRUE(b) << "language " << i;
            EXPECT_FALSE(b->text().isEmpty()) << "language " << i;
            languages << *b;
        }
        EXPECT_EQ(languages[0].center().y(), languages[2].center().y()) << "three languages to a row";
        EXPECT_GT(languages[3].center().y(), languages[0].center().y());
        s.pause(300);
        s.screenshot(QStringLiteral("asr-language-list-%1").arg(tag), dialog->rect());
        // The grey titles on the dark panel are readable: light pixels in a language not chosen.
        const QImage first = s.grab(languages[1].seen());
        int light = 0;
        for (int y = 0; y < first.height(); ++y) {
            for (int x = 0; x < first.width(); ++x) {
                light += qGray(first.pixel(x, y)) > 150;
            }
        }
        EXPECT_GT(light, 10) << "the language titles do not show";

        ASSERT_TRUE(s.clickWidget(QStringLiteral("asrOkButton")));
        ASSERT_TRUE(s.waitWidget(QStringLiteral("asrTrackView"))) << "OK without a selected clip asked no tracks";
        s.pause(300);
        dialog = s.window(QStringLiteral("ZVASRLanguageWindowController"));
        ASSERT_TRUE(dialog);
        s.screenshot(QStringLiteral("asr-track-chooser-%1").arg(tag), dialog->rect());
        // The project has a main-track video and nothing else: video and all are offered.
        const bool offered[] = {true, false, false, true};
        for (int i = 0; i < 4; ++i) {
            const std::optional<Found> b = s.widget(QStringLiteral("asrTrackButton%1").arg(i));
            ASSERT_TRUE(b) << "track " << i;
            EXPECT_EQ(b->enabled(), offered[i]) << "track " << i;
        }
        // Escape, as the close button, goes back to the list; there Cancel ends the dialog.
        s.key(QStringLiteral("Escape"));
        ASSERT_TRUE(s.waitFor([&] { return !s.widget(QStringLiteral("asrTrackView")); }, 3000));
        ASSERT_TRUE(s.waitWidget(QStringLiteral("asrCancelButton")));
        ASSERT_TRUE(s.clickWidget(QStringLiteral("asrCancelButton")));
        EXPECT_TRUE(s.waitFor([&] { return !s.window(QStringLiteral("ZVASRLanguageWindowController")); }, 3000));
    }
    ASSERT_TRUE(
        s.chooseMenu({QStringLiteral("Menu_Help"), QStringLiteral("Menu_Language"), QStringLiteral("Menu_English")}));
}

// Recognition as the first thing after a launch: the subtitles it makes have the default style's size
// for this project, as inserted ones do, so their letters show in the preview (not a dot).
TEST_F(Journey, RecognitionFirstThingAfterALaunchMakesReadableSubtitles) {
    const QString clip = journey::speechClip();
    ASSERT_FALSE(clip.isEmpty()) << "espeak-ng or ffmpeg could not make the speech clip";
    // A fresh session: a running editor quits first (the next step starts it again).
    if (s.editorRunning()) {
        ASSERT_NO_FATAL_FAILURE(closeOtherWindows());
        s.key(QStringLiteral("ctrl+q"));
        ASSERT_TRUE(s.waitEditorEnded(zvtest::kHangMs)) << "Ctrl+Q did not end the editor";
    }
    ASSERT_NO_FATAL_FAILURE(newProjectFromWelcome());
    ASSERT_NO_FATAL_FAILURE(importAndDropOnMainTrack(clip));
    ASSERT_TRUE(s.clickWidget(QStringLiteral("tool_asr")));
    ASSERT_TRUE(s.waitWidget(QStringLiteral("asrOkButton"))) << "no recognition dialog";
    ASSERT_TRUE(s.clickWidget(QStringLiteral("asrLanguageButton2"))); // English
    ASSERT_TRUE(s.clickWidget(QStringLiteral("asrOkButton")));
    ASSERT_TRUE(s.waitFor([&] { return !s.clips(QStringLiteral("row2")).isEmpty(); }, 40000))
        << "no subtitle from the speech. " << s.deathReason().toStdString();
    EXPECT_TRUE(s.waitFor([&] { return !s.window(QStringLiteral("ZVASRProgressWindowController")); }, 5000));
    if (s.waitWidget(QStringLiteral("subtitleDoneButton"), {}, 3000)) {
        ASSERT_TRUE(s.clickWidget(QStringLiteral("subtitleDoneButton")));
    }
    // At the first subtitle's time the preview shows its letters.
    const QJsonArray row = s.clips(QStringLiteral("row2"));
    ASSERT_FALSE(row.isEmpty());
    const QList<Found> cells = journey::upperCells(s);
    ASSERT_FALSE(cells.isEmpty());
    ASSERT_NO_FATAL_FAILURE(playheadAt(s, cells.first().seen().center().x()));
    // The clip is one dark colour: light pixels are the caption's letters, a few dozen even when small;
    // a caption of a pixel makes none.
    const auto light = [](const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                n += qGray(image.pixel(x, y)) > 140;
            }
        }
        return n;
    };
    int shown = 0;
    EXPECT_TRUE(s.waitFor([&] { return (shown = light(journey::previewPixels(s))) > 20; }, 5000))
        << "the recognised subtitle does not show in the preview: " << shown << " light pixels";
    s.screenshot(QStringLiteral("asr-first-after-launch"));
}

// A subtitle, and a text with an animation chosen on its page, saved and opened again: the page shows
// the animation, and saving the reopened project writes the file it was read from (no box moved by
// rounding, the animation and its second kept).
TEST_F(Journey, AReopenedProjectKeepsCaptionPlacesAndTheTextsAnimation) {
    const auto contents = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    ASSERT_NO_FATAL_FAILURE(freshProjectWithClip());
    std::optional<Found> cell;
    ASSERT_NO_FATAL_FAILURE(journey::dropText(s, cell));
    s.doubleClick(cell->seen().center());
    ASSERT_TRUE(s.waitWidget(QStringLiteral("orbitalTextView")));
    ASSERT_TRUE(s.clickWidget(QStringLiteral("effectButton2"))) << "no third animation in the grid";
    ASSERT_TRUE(s.clickWidget(QStringLiteral("EditDoneButton")));
    ASSERT_TRUE(s.waitFor([&] { return !s.widget(QStringLiteral("orbitalTextView")); }, 3000));
    // OK names the clip after its text: it is found after reopening by the name the user sees now.
    QString textName;
    ASSERT_TRUE(s.waitFor([&] { return !(textName = journey::soleUpperCellName(s)).isEmpty(); }))
        << "the text clip has no name after OK";
    ASSERT_NO_FATAL_FAILURE(insertSubtitle(s));
    ASSERT_TRUE(s.clickWidget(QStringLiteral("subtitleDoneButton")));
    ASSERT_TRUE(s.waitFor([&] { return !s.widget(QStringLiteral("subtitlePanel")); }, 3000));

    const QString path = QDir::home().filePath(QStringLiteral("caption-places.zvp"));
    QFile::remove(path);
    ASSERT_NO_FATAL_FAILURE(fileCommand(QStringLiteral("Menu_SaveProjectAs"), path));
    ASSERT_TRUE(s.waitFor([&] { return QFileInfo(path).size() > 0; })) << "Save As wrote nothing";
    const QByteArray saved = contents(path);
    // The text's pieces: the chosen animation, saved with the second it plays.
    int animated = 0;
    for (const QJsonValue row : QJsonDocument::fromJson(saved).object().value(QStringLiteral("TimeLine")).toArray()) {
        for (const QJsonValue clip : row.toObject().value(QStringLiteral("MaterialList")).toArray()) {
            for (const QJsonValue piece : clip.toObject().value(QStringLiteral("TextParam")).toArray()) {
                if (piece.toObject().value(QStringLiteral("Animation")).toInt() == 2) {
                    ++animated;
                    EXPECT_GE(piece.toObject().value(QStringLiteral("MotionTime")).toInt(), 1)
                        << "the animation is saved without its second";
                }
            }
        }
    }
    EXPECT_GT(animated, 0) << "the chosen animation is not saved";

    ASSERT_TRUE(
        s.chooseMenu({QStringLiteral("Menu_File"), QStringLiteral("Menu_NewProject"), QStringLiteral("Menu_New16_9")}));
    ASSERT_TRUE(s.waitFor([&] { return journey::upperCells(s).isEmpty(); })) << "no new project";
    ASSERT_NO_FATAL_FAILURE(fileCommand(QStringLiteral("Menu_OpenProject"), path));
    ASSERT_TRUE(s.waitFor([&] { return journey::upperCells(s).size() == 2; })) << "the project did not open";
    s.pause(500);

    // Saved again, the reopened project is the very file it was read from.
    const QDateTime written = QFileInfo(path).lastModified();
    ASSERT_TRUE(s.chooseMenu({QStringLiteral("Menu_File"), QStringLiteral("Menu_SaveProject")}));
    s.waitFor([&] { return QFileInfo(path).lastModified() != written; }, 2000);
    // The playhead may have moved; everything else is as saved.
    const auto withoutPlayhead = [](QByteArray text) {
        QList<QByteArray> lines = text.split('\n');
        lines.removeIf([](const QByteArray& l) { return l.contains("\"SeekTime\""); });
        return lines.join('\n');
    };
    EXPECT_EQ(zvtest::differentLines(withoutPlayhead(saved), withoutPlayhead(contents(path))), "")
        << "the reopened project saved other places";
    // The text's page frames the animation it was saved with.
    std::optional<Found> text;
    ASSERT_TRUE(s.waitFor([&] { return (text = journey::upperCellNamed(s, textName)).has_value(); }))
        << "the text clip did not come back: no cell named " << textName.toStdString() << " among "
        << [&] {
               QStringList names;
               for (const Found& c : journey::upperCells(s)) {
                   names << c.json.value(QStringLiteral("clipLabel")).toString();
               }
               return names.join(QStringLiteral(", ")).toStdString();
           }();
    s.doubleClick(text->seen().center());
    ASSERT_TRUE(s.waitWidget(QStringLiteral("orbitalTextView")));
    const auto framed = [&](int i) {
        const std::optional<Found> b = s.widget(QStringLiteral("effectButton%1").arg(i));
        if (!b) {
            return 0;
        }
        const QImage img = s.grab(b->seen());
        int orange = 0;
        for (int y = 0; y < img.height(); ++y) {
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                orange += c.red() > 220 && c.green() > 130 && c.green() < 190 && c.blue() < 60;
            }
        }
        return orange;
    };
    ASSERT_TRUE(s.waitFor([&] { return framed(2) > 40; }, 3000)) << "the saved animation is not framed";
    EXPECT_LT(framed(0), 10) << "the page shows no animation for a text saved with one";
    s.screenshot(QStringLiteral("reopened-text-animation"));
    ASSERT_TRUE(s.clickWidget(QStringLiteral("EditDoneButton")));
    ASSERT_TRUE(s.waitFor([&] { return !s.widget(QStringLiteral("orbitalTextView")); }, 3000));
}
