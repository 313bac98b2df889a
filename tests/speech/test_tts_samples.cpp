// The sample text picker through its real event handling: categories and arrows, cards that
// expand and collapse, and a chosen sample reaching the text-to-speech window's text.
#include "speech/ZVTTSMainWindowController.h"
#include "speech/ZVTTSSamplePicker.h"

#include "data/ZVLanguageManager.h"
#include "kit/ZVGraphicButton.h"
#include "kit/ZVLabel.h"
#include "speech/modal_wait.h"
#include "support/test_paths.h"

#include <QApplication>
#include <QFile>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

// ASSERT_TRUE returns from this helper only, so after a null widget the calling test is marked
// failed but runs on. The check comes first because the next line dereferences the pointer to find
// the widget's middle.
void click(QWidget* w) {
    ASSERT_TRUE(w);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

using speechtest::whenModal;

// Titles pass through QLatin1String and go into the XML as they are, so they must be Latin-1
// without markup characters. Contents are escaped and may hold anything XML text can carry.
struct Sample {
    const char* title;
    QString content;
};
struct Category {
    const char* title;
    std::vector<Sample> samples;
    // False leaves the sampleTextArray key out of the dictionary altogether, which is a different
    // input from a list that is present but empty.
    bool hasList = true;
};

// Builds the property list by joining strings and returns its path. Because it returns a value it
// can't use ASSERT, so a failed open is recorded with EXPECT and the path still comes back.
QString writeSamples(const zvtest::TempDir& dir, const std::vector<Category>& categories) {
    const QString path = QString::fromStdString(dir.file("samples.plist"));
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><array>");
    for (const Category& c : categories) {
        xml += QStringLiteral("<dict><key>sampleTextType</key><string>%1</string>").arg(QLatin1String(c.title));
        if (c.hasList) {
            xml += QStringLiteral("<key>sampleTextArray</key><array>");
            for (const Sample& s : c.samples) {
                // Each sample also carries a key the picker has no use for, with an integer value,
                // so the loader has to pass over it without losing the title or the content. The
                // two-argument arg() fills both places in one pass, so a percent sign and digit
                // inside a title can't be taken for a place marker.
                xml += QStringLiteral("<dict><key>titleString</key><string>%1</string><key>contentString</key>"
                                      "<string>%2</string><key>unknownKey</key><integer>3</integer></dict>")
                           .arg(QLatin1String(s.title), s.content.toHtmlEscaped());
            }
            xml += QStringLiteral("</array>");
        }
        xml += QStringLiteral("</dict>");
    }
    xml += QStringLiteral("</array></plist>");
    // The file is a local, so it is flushed and closed on return, before a picker is given the
    // path.
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(xml.toUtf8());
    return path;
}

const QString kExpand = QStringLiteral("TTSSampleCell_expand");
const QString kCollapse = QStringLiteral("TTSSampleCell_pack_up");

// Sixty sentences numbered 0 to 59, so the last one on display can be recognised by its number.
QString longText() {
    QString text;
    for (int i = 0; i < 60; ++i) {
        text += QStringLiteral("Sentence %1 of a long sample. ").arg(i);
    }
    return text;
}

// The first content of each card on show.
QString firstContent(ZVTTSSampleViewController* vc) {
    // Only the first card is read. A category with no cards gives an empty string instead of an
    // index past the end.
    const auto cells = vc->visibleCells();
    return cells.empty() ? QString() : cells[0]->contentString();
}

TEST(TTSSamplePicker, ArrowsAndTheCategoryBarShowACategoryAndStopAtTheEnds) {
    zvtest::TempDir dir;
    // The categories hold 2, 1, 1 and 0 cards, so the number of cards as well as the text shows
    // which one is on display.
    const QString path = writeSamples(dir, {{"One", {{"A", "One text"}, {"B", "One more"}}},
                                            {"Two", {{"C", "Two text"}}},
                                            {"Three", {{"D", "Three text"}}},
                                            {"Empty", {}, false}});
    ZVTTSSampleWindowController picker(nullptr, path);
    picker.show();
    ZVTTSSampleViewController* vc = picker.viewController();
    EXPECT_EQ(vc->toolTitleArray(), (QStringList{"One", "Two", "Three", "Empty"}));
    // An ASSERT, because the next line reads the second card.
    ASSERT_EQ(vc->visibleCells().size(), 2u);
    EXPECT_EQ(vc->visibleCells()[1]->titleString(), QStringLiteral("B"));

    click(vc->leftButton()); // the first stays
    EXPECT_EQ(vc->selectedIndex(), 0);
    // From index 0, two presses reach index 2, the third category.
    click(vc->rightButton());
    click(vc->rightButton());
    EXPECT_EQ(firstContent(vc), QStringLiteral("Three text"));
    EXPECT_EQ(vc->visibleCells().size(), 1u); // the second card of the first category is not left over
    // The bar has to follow the arrows too: its third button becomes the selected one although it
    // was never pressed.
    EXPECT_EQ(vc->toolView()->buttons()[2]->buttonState(), unsigned(ButtonStateSelected));
    click(vc->rightButton()); // a category without a list: shown empty
    EXPECT_EQ(vc->selectedIndex(), 3);
    EXPECT_TRUE(vc->visibleCells().empty());
    click(vc->rightButton()); // the last stays
    EXPECT_EQ(vc->selectedIndex(), 3);
    // A press on the bar jumps straight from index 3 to index 1, and the button of the category
    // just left must go back to its normal state.
    click(vc->toolView()->buttons()[1]);
    EXPECT_EQ(firstContent(vc), QStringLiteral("Two text"));
    EXPECT_EQ(vc->toolView()->buttons()[3]->buttonState(), unsigned(ButtonStateNormal));

    // No samples at all: nothing to show, and the arrows change nothing on screen.
    ZVTTSSampleWindowController none(nullptr, QString::fromStdString(dir.file("missing.plist")));
    none.show();
    click(none.viewController()->rightButton());
    click(none.viewController()->leftButton());
    EXPECT_TRUE(none.viewController()->toolView()->buttons().empty());
    EXPECT_TRUE(none.viewController()->visibleCells().empty());
}

TEST(TTSSamplePicker, ExpandingACardGrowsItsRowToTheTextAndTheFlagStaysWithTheSample) {
    zvtest::TempDir dir;
    const QString path =
        writeSamples(dir, {{"One", {{"Short", "A short text."}, {"Long", longText()}, {"After", "Below."}}},
                           {"Two", {{"Other", "Other text."}}}});
    ZVTTSSampleWindowController picker(nullptr, path);
    picker.show();
    ZVTTSSampleViewController* vc = picker.viewController();
    auto cells = vc->visibleCells();
    ASSERT_EQ(cells.size(), 3u);
    // Every card starts collapsed at the same height, whatever the length of its text, and its
    // button offers to expand it.
    for (ZVTTSSampleTableCell* cell : cells) {
        EXPECT_EQ(cell->height(), 116);
        EXPECT_EQ(cell->moreButton()->titleKey(), kExpand);
    }
    // Collapsed, the long text shows two lines, the second cut off.
    const QStringList cut = cells[1]->contentLabel()->displayedLines();
    ASSERT_EQ(cut.size(), 2);
    // U+2026 is the ellipsis character.
    EXPECT_TRUE(cut[1].endsWith(QChar(0x2026)));

    // The flag and the button's title change even where the height doesn't, so the height of a row
    // can't be used to tell whether its card is expanded.
    click(cells[0]->moreButton()); // a short text keeps its row
    EXPECT_EQ(cells[0]->height(), 116);
    EXPECT_EQ(cells[0]->moreButton()->titleKey(), kCollapse);
    EXPECT_TRUE(vc->currentDataArray()[0]->isExpand);

    click(cells[1]->moreButton());
    // The expected height is measured by the cell's own static function at the table's present
    // width, so the numbers below hold for whatever font the machine has.
    const int textHeight = int(ZVTTSSampleTableCell::contentHeight(longText(), vc->tableView()->width()));
    // Guards the checks that follow: with more than 100 for the text, the row passes 184 and can't
    // be mistaken for the collapsed 116.
    EXPECT_GT(textHeight, 100);
    // The height reported for the row, the card and the label inside it must agree. The card adds
    // a fixed 84 to the text, so a text 900 high would need a row of 984.
    EXPECT_EQ(vc->heightOfRow(1), textHeight + 84);
    EXPECT_EQ(cells[1]->height(), textHeight + 84);
    EXPECT_EQ(cells[1]->contentLabel()->height(), textHeight);
    // QRect::bottom() is y + height - 1, hence the + 1. A card at y 100 that is 50 high has its
    // bottom at 149, and the next one starts at 150.
    EXPECT_EQ(cells[2]->y(), cells[1]->geometry().bottom() + 1);
    // Expanded, the whole text shows, above the button.
    const QStringList whole = cells[1]->contentLabel()->displayedLines();
    EXPECT_GT(whole.size(), 5);
    EXPECT_TRUE(whole.last().endsWith(QLatin1String("59 of a long sample."))) << whole.last().toStdString();
    EXPECT_LE(cells[1]->contentLabel()->geometry().bottom(), cells[1]->moreButton()->y());
    // The table grew and scrolls.
    EXPECT_EQ(vc->tableView()->height(), 116 * 2 + textHeight + 84);

    // Another category and back: the samples keep their flags and the cards show them.
    click(vc->toolView()->buttons()[1]);
    // The first card of the other category must come up collapsed, although the first card of the
    // category just left was expanded.
    EXPECT_EQ(vc->visibleCells()[0]->height(), 116);
    EXPECT_EQ(vc->visibleCells()[0]->moreButton()->titleKey(), kExpand);
    click(vc->toolView()->buttons()[0]);
    // The cards are fetched again after the two switches, so nothing below relies on the earlier
    // pointers still being the ones on show.
    cells = vc->visibleCells();
    EXPECT_EQ(cells[1]->height(), textHeight + 84);
    EXPECT_EQ(cells[0]->moreButton()->titleKey(), kCollapse);

    click(cells[1]->moreButton()); // collapsing returns the row to 116
    EXPECT_EQ(cells[1]->height(), 116);
    EXPECT_EQ(cells[1]->contentLabel()->height(), 36);
    EXPECT_FALSE(vc->currentDataArray()[1]->isExpand);
    // Index 7 is past the three samples and gets the collapsed height instead of a failed lookup.
    EXPECT_EQ(vc->heightOfRow(7), 116); // a row outside the list
}

TEST(TTSSamplePicker, UseHandsTheSampleToTheWindowAndClosesThePicker) {
    auto w = std::make_unique<ZVTTSMainWindowController>(QStringList{QStringLiteral("en")});
    w->show();
    QString picked;
    // The action for the dialog is set up before the click that opens it, and it has to have run
    // by the time that click returns, because the checks afterwards read what it stored. The
    // category is captured by value since it is a parameter of this lambda; the window and the
    // picked text belong to the test and live longer.
    auto useSecondCardOfCategory = [&](int category) {
        whenModal("ZVTTSSampleWindowController", [&, category](QWidget*) {
            ZVTTSSampleViewController* vc = w->samplePicker()->viewController();
            click(vc->toolView()->buttons()[size_t(category)]);
            ZVTTSSampleTableCell* cell = vc->visibleCells().at(1);
            // The text is read before the click, because that click closes the picker.
            picked = cell->contentString();
            click(cell->selectButton());
        });
        click(w->sampleTextButton());
    };
    useSecondCardOfCategory(1);
    ASSERT_TRUE(w->samplePicker());
    // Closing only hides the picker: the window still holds the object, which the second round
    // below depends on.
    EXPECT_FALSE(w->samplePicker()->isVisible());
    ASSERT_TRUE(picked.endsWith(QLatin1Char('\n'))) << "the shipped samples end their texts with a line break";
    // One trailing line break is dropped on the way into the window, so the comparison drops
    // exactly one character. The assertion above makes sure that character is the line break.
    const QString first = picked.chopped(1);
    EXPECT_EQ(w->text(), first);
    // QString::size() counts UTF-16 units, and the label shows the same count against the limit of
    // 3000.
    EXPECT_EQ(w->wordCountLabel()->stringValue(), QStringLiteral("%1/3000").arg(first.size()));
    EXPECT_FALSE(w->placeholderLabel()->isVisible());

    // Into a text that is there already: after a line break. The picker opens where it was left.
    ZVTTSSampleWindowController* kept = w->samplePicker();
    // No category has index -1, so the check below fails if the dialog's action never ran.
    int openedOn = -1;
    whenModal("ZVTTSSampleWindowController", [&](QWidget*) {
        openedOn = kept->viewController()->selectedIndex();
        ZVTTSSampleTableCell* cell = kept->viewController()->visibleCells().at(0);
        picked = cell->contentString();
        click(cell->selectButton());
    });
    click(w->sampleTextButton());
    // It is the same object, not a new picker, which is why it still shows category 1.
    EXPECT_EQ(w->samplePicker(), kept);
    EXPECT_EQ(openedOn, 1);
    // The first text, one line break, then the second sample without its last character. This
    // relies on that sample ending in a line break as well.
    EXPECT_EQ(w->text(), first + QLatin1Char('\n') + picked.chopped(1));

    // One undo takes the sample back; the close box adds nothing.
    w->contentTextView()->setFocus();
    // The joining line break and the sample have to go in as a single edit; otherwise one undo
    // would leave part of them behind.
    QTest::keyClick(w->contentTextView(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w->text(), first);
    whenModal("ZVTTSSampleWindowController", [&](QWidget* dialog) { dialog->close(); });
    click(w->sampleTextButton());
    EXPECT_FALSE(kept->isVisible());
    EXPECT_EQ(w->text(), first);
}

// The picker in both interface languages with one card expanded, saved for people to look at; a
// switch re-titles the header and the buttons and leaves the file's texts alone.
TEST(TTSSamplePicker, ShowsItsTextsInEnglishAndChinese) {
    auto& lm = ZVLanguageManager::sharedManager();
    ZVTTSSampleWindowController picker;
    ZVTTSSampleViewController* vc = picker.viewController();
    picker.show();
    // Two cards are needed: the first stays collapsed and the second is expanded, so both button
    // titles are checked in each language.
    ASSERT_GE(vc->visibleCells().size(), 2u);
    click(vc->visibleCells()[1]->moreButton());
    // Kept from before the first switch, so the bar's titles can be compared with the file's own
    // words after each one.
    const QStringList categories = vc->toolTitleArray();
    struct Look {
        unsigned language;
        const char* suffix;
        QString title, use, collapse, expand;
    };
    // The language is held by a shared manager and outlasts this test. With English second, the
    // loop leaves English set.
    for (const Look& l : {Look{ZVLanguageTypeChinese, "zh", "示例文本", "使用", "收起", "展开"},
                          Look{ZVLanguageTypeEnglish, "en", "Sample text", "Use", "Collapse", "Expand"}}) {
        lm.switchLanguageAndNotify(l.language);
        // Runs the event loop for a moment so that updates posted by the switch are handled before
        // the texts are read and the picture is taken.
        QTest::qWait(30);
        const auto cells = vc->visibleCells();
        EXPECT_EQ(vc->titleLabel()->stringValue(), l.title);
        EXPECT_EQ(picker.windowTitle(), l.title);
        EXPECT_EQ(cells[0]->selectButton()->titleString(), l.use);
        EXPECT_EQ(cells[0]->moreButton()->titleString(), l.expand);
        EXPECT_EQ(cells[1]->moreButton()->titleString(), l.collapse);
        for (size_t i = 0; i < vc->toolView()->buttons().size(); ++i) {
            EXPECT_EQ(vc->toolView()->buttons()[i]->titleString(), categories[qsizetype(i)]);
        }
        // save() returns false when the image can't be written, so a missing picture fails the
        // test.
        EXPECT_TRUE(picker.grab().save(
            zvtest::screenshotPath(QStringLiteral("tts-sample-picker-%1.png").arg(QLatin1String(l.suffix)))));
    }
}

} // namespace
