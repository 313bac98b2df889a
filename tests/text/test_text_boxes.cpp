// The text view, its caret and the boxes over the preview, driven through their real mouse, key and
// input-method handling; the text view's pixels are compared with the caption picture's.
#include "data/ZVLanguageManager.h"
#include "data/ZVProjectManager.h"
#include "support/test_paths.h"
#include "text/ZVCaptionLayout.h"
#include "text/ZVCropBoxGeometry.h"
#include "text/ZVCropImageView.h"
#include "text/ZVCropTextView.h"
#include "text/ZVFontTool.h"
#include "text/ZVRichTextView.h"
#include "text/ZVSubtitleToPicture.h"
#include "text/ZVTextCaretView.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QInputMethodEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Records what a text view reports, in order, so a test can check both the last value and how many
// reports came.
struct TextReports : ZVRichTextViewDelegate {
    QStringList texts;
    QList<QRect> frames;
    int fonts = 0;
    int endEdits = 0;
    void richTextViewFrameChanged(ZVRichTextView*, const QRect& f) override { frames.push_back(f); }
    void richTextViewContentTextChanged(ZVRichTextView*, const QString& t) override { texts.push_back(t); }
    void richTextViewFontChanged(ZVRichTextView*, const QFont&) override { ++fonts; }
    void richTextViewEndEdit(ZVRichTextView*) override { ++endEdits; }
};

// One recorder for both kinds of box: the text box and the picture box write into the same rects
// and downs, so a test should attach it to a single box to know where an entry came from.
struct BoxReports : ZVCropTextViewDelegate, ZVCropImageViewDelegate {
    QList<QRectF> rects;
    QStringList texts;
    QList<double> fontSizes;
    int downs = 0;
    void cropTextViewClipRectChanged(ZVCropTextView*, const QRectF& r) override { rects.push_back(r); }
    void cropTextViewContentTextChanged(ZVCropTextView*, const QString& t) override { texts.push_back(t); }
    void cropTextViewFontChanged(ZVCropTextView*, const QFont& f) override { fontSizes.push_back(f.pointSizeF()); }
    void cropTextViewMouseDown(ZVCropTextView*, QMouseEvent*) override { ++downs; }
    void cropImageViewClipRectChanged(ZVCropImageView*, const QRectF& r) override { rects.push_back(r); }
    void cropImageViewMouseDown(ZVCropImageView*, QMouseEvent*) override { ++downs; }
};

// A press, moves to `to` and a release, in the widget's coordinates, as the window system sends them.
void dragWidget(QWidget* w, QPoint from, QPoint to) {
    // Screen points are fixed at the press: the widget itself moves while it is dragged.
    const QPoint origin = w->mapToGlobal(QPoint(0, 0));
    QTest::mousePress(w, Qt::LeftButton, {}, from);
    const QPoint step = (to - from) / 2;
    // Two moves, halfway and then the full distance, so the widget has to handle a drag in
    // progress and not just one jump.
    for (QPoint p : {from + step, to}) {
        const QPoint global = origin + p;
        // The local position is worked out again for each move, because the first one may already
        // have shifted the widget. If a press at 50 heads for 70 and the move to 60 shifts the
        // widget by 10, the final point is 60 in its new coordinates. A move has no button of its
        // own, so the held left button goes in the buttons argument.
        QMouseEvent move(QEvent::MouseMove, QPointF(w->mapFromGlobal(global)), QPointF(global), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &move);
    }
    QTest::mouseRelease(w, Qt::LeftButton, {}, w->mapFromGlobal(origin + to));
}

// Sends one composition step. A negative cursor leaves the cursor attribute out, and a null commit
// string leaves the commit unset, so an empty preedit with a null commit is the event that cancels
// a composition.
void sendInputMethod(QWidget* w, const QString& preedit, const QString& commit, int cursor = -1) {
    QList<QInputMethodEvent::Attribute> attributes;
    if (cursor >= 0) {
        attributes.push_back({QInputMethodEvent::Cursor, cursor, 1, QVariant()});
    }
    QInputMethodEvent e(preedit, attributes);
    if (!commit.isNull()) {
        e.setCommitString(commit);
    }
    QApplication::sendEvent(w, &e);
}

// A text view shown in a window, with editing started by a double-click at the text's start.
struct EditedView {
    // The window is the parent of the view and deletes it, so the raw pointer below needs no
    // cleanup.
    QWidget window;
    ZVRichTextView* view;
    TextReports reports;
    explicit EditedView(const QString& text) {
        window.resize(400, 300);
        view = new ZVRichTextView(&window);
        view->setAutoSetFrame(true);
        view->setContentText(text);
        // Attached after the text is set, so the reports do not include the starting text.
        view->setMDelegate(&reports);
        window.show();
        window.activateWindow();
        // Key events need an active window. A fatal assertion cannot be used in a constructor, so
        // this failure does not stop the test; tests that depend on it assert editing()
        // themselves.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        // The view's height is used here, so the automatic frame and the text have to be set
        // first. One pixel from the left edge puts the caret before the first character.
        QTest::mouseDClick(view, Qt::LeftButton, {}, QPoint(1, view->height() / 2));
    }
};

// Unites the single-pixel rectangles of all pixels with alpha above 128. Uniting with a null
// rectangle returns the other one, so starting from an empty QRect does not pull the corner (0, 0)
// into the bounds. An image without ink gives an empty rectangle.
QRect inkBounds(const QImage& image) {
    QRect r;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 128) {
                r |= QRect(x, y, 1, 1);
            }
        }
    }
    return r;
}

class TextBoxes : public ::testing::Test {
protected:
    void SetUp() override {
        // Language and aspect ratio live in shared managers and outlast a test, so both are set
        // again before each one.
        ZVLanguageManager::sharedManager().setCurrentLanguageType(ZVLanguageTypeEnglish);
        ZVProjectManager::sharedManager().setAspectRationValue(16.0 / 9.0);
    }
};

} // namespace

// ---- the text view: layout ----

TEST_F(TextBoxes, EmptyTextIsOneSpaceAndATrailingNewlineAddsALine) {
    // Setting an empty text stores a single space and reports that space, not the empty string it
    // was given: two calls, two reports, the last one " ".
    ZVRichTextView view;
    TextReports r;
    view.setMDelegate(&r);
    view.setContentText(QStringLiteral("ab"));
    view.setContentText(QString());
    EXPECT_EQ(view.contentText(), " ");
    ASSERT_EQ(r.texts.size(), 2);
    EXPECT_EQ(r.texts.back(), " ");

    view.setContentText(QStringLiteral("ab"));
    const qint64 one = view.numberOfLines();
    const double hpOne = view.heightPercentage();
    view.setContentText(QStringLiteral("ab\n"));
    EXPECT_EQ(one, 1);
    EXPECT_EQ(view.numberOfLines(), 2);
    EXPECT_GT(view.heightPercentage(), hpOne + 0.9) << "the empty last line is laid out";
    // The caret after the newline sits on the new line, at the left margin.
    const QRectF first = view.caretRectForIndex(0);
    // In "ab\n" the newline is character 2, so index 3 is the position behind it, on a line that
    // has no characters of its own.
    const QRectF last = view.caretRectForIndex(3);
    EXPECT_GT(last.top(), first.bottom() - 1);
    EXPECT_NEAR(last.left(), first.left(), 0.5);
}

TEST_F(TextBoxes, AutoSizeAddsTheMarginsAndKeepsTheOrigin) {
    QWidget host;
    ZVRichTextView* view = new ZVRichTextView(&host);
    TextReports r;
    view->setMDelegate(&r);
    // Placed before the automatic frame is switched on, so the later position check shows that
    // fitting changes the size and leaves the top left corner alone.
    view->move(30, 40);
    view->setContentText(QStringLiteral("Hello"));
    view->setAutoSetFrame(true);
    EXPECT_DOUBLE_EQ(view->textMarginX(), 7.5);
    EXPECT_NEAR(view->textMarginY(), 3, 1e-6);
    ASSERT_FALSE(r.frames.isEmpty());
    EXPECT_EQ(view->pos(), QPoint(30, 40));
    QFont f = view->font();
    // The expected width is measured independently of the view, with the same resolved family at
    // size 30, so it matches only while a new view starts at that size. The margin counts twice:
    // text width plus 15, line height plus 6.
    QFontMetricsF m(ZVFontTool::captionFont(ZVFontTool::resolveFamily(f.family()), 30));
    const double textWidth = m.horizontalAdvance(QStringLiteral("Hello"));
    EXPECT_NEAR(view->width(), textWidth + 2 * 7.5, 2.0);
    EXPECT_NEAR(view->height(), view->lineHeight() + 2 * 3, 2.0);
}

// What the view draws is the caption picture the engine shows, scaled to the box.
TEST_F(TextBoxes, TheBoxDrawsWhatTheCaptionPictureShows) {
    QDir().mkpath(QDir::tempPath());
    struct Case {
        QString text;
        bool bold;
        double stroke;
        unsigned alignment;
    };
    // The cases use a different alignment value each and between them cover plain and bold, with
    // and without an outline, mixed scripts and two lines.
    const Case cases[] = {
        {QStringLiteral("Hello 字幕"), false, 0, 0},
        {QStringLiteral("Wide\nline two"), true, 3, 1},
        {QStringLiteral("Right"), false, 5, 2},
    };
    for (const Case& c : cases) {
        QWidget overlay;
        overlay.resize(640, 360);
        auto piece = std::make_shared<ZVSubtitleTextModel>();
        piece->setTextContent(c.text);
        piece->setFontName(QStringLiteral("Helvetica"));
        piece->setFontSize(36);
        piece->setTextColor(Qt::white);
        piece->setBold(c.bold);
        piece->setStrokeWidth(c.stroke);
        piece->setBorderColor(Qt::red);
        piece->setTextAlignment(c.alignment);
        auto* box = new ZVCropTextView(QRectF(100, 100, 50, 50), &overlay);
        // The box starts at 50 by 50 and fits itself to the text here, so its rectangle is read
        // back afterwards. Divided by the 640 by 360 overlay it becomes fractions: a left edge at
        // 160 would be stored as 0.25. The picture is then drawn for the same frame size, so both
        // sides describe the same box.
        box->setTextModel(piece);
        const QRectF r = box->clipRect();
        piece->setRtShow(makeSlideRect(float(r.left() / 640), float(r.top() / 360), float(r.right() / 640),
                                       float(r.bottom() / 360)));
        piece->setHeightPercentage(box->heightPercentage());

        QImage view(box->richTextView()->size(), QImage::Format_ARGB32_Premultiplied);
        view.fill(Qt::transparent);
        // Drawing children without the window background leaves the transparent fill untouched
        // wherever there is no text, so the alpha channel shows just what the view painted.
        box->richTextView()->render(&view, {}, {}, QWidget::DrawChildren);
        const QString path = ZVSubtitleToPicture::convertSubtitleText(*piece, QSizeF(640, 360));
        ASSERT_FALSE(path.isEmpty());
        // The picture need not have the view's pixel size, so it is scaled to it for a pixel by
        // pixel comparison. The file can be removed straight after, since the image is already in
        // memory.
        const QImage picture = QImage(path).scaled(view.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QFile::remove(path);

        const QRect a = inkBounds(view), b = inkBounds(picture);
        ASSERT_FALSE(a.isEmpty()) << c.text.toStdString();
        EXPECT_NEAR(a.left(), b.left(), 2) << c.text.toStdString();
        EXPECT_NEAR(a.right(), b.right(), 2) << c.text.toStdString();
        EXPECT_NEAR(a.top(), b.top(), 2) << c.text.toStdString();
        EXPECT_NEAR(a.bottom(), b.bottom(), 2) << c.text.toStdString();
        // Compares the two shapes by overlap: pixels inked in both, divided by pixels inked in
        // either. With 900 shared out of 1000 the ratio is 0.9 and passes. The divisor cannot be
        // zero, because the view's ink bounds were asserted not to be empty. Matching bounds alone
        // would not notice different glyphs inside them.
        int both = 0, either = 0;
        for (int y = 0; y < view.height(); ++y) {
            for (int x = 0; x < view.width(); ++x) {
                const bool p = qAlpha(view.pixel(x, y)) > 128, q = qAlpha(picture.pixel(x, y)) > 128;
                both += p && q;
                either += p || q;
            }
        }
        EXPECT_GT(double(both) / either, 0.8) << c.text.toStdString();
        // The outline colour reaches the view where there is one.
        bool red = false;
        // The fill is white, so its green value keeps it from counting as red. The border colour
        // is red in all three cases, which means the case with stroke 0 also proves that no
        // outline is drawn from the colour alone.
        for (int y = 0; y < view.height() && !red; ++y) {
            for (int x = 0; x < view.width() && !red; ++x) {
                const QColor px = view.pixelColor(x, y);
                red = px.alpha() > 200 && px.red() > 200 && px.green() < 80;
            }
        }
        EXPECT_EQ(red, c.stroke > 0) << c.text.toStdString();
    }
}

// ---- the text view: editing ----

TEST_F(TextBoxes, ASingleClickDoesNotEditADoubleClickEditsAtTheClickedCharacter) {
    QWidget window;
    auto* view = new ZVRichTextView(&window);
    view->setAutoSetFrame(true);
    view->setContentText(QStringLiteral("abcd"));
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(view->width() - 2, view->height() / 2));
    EXPECT_FALSE(view->editing());
    // Typing without an edit must leave the text as it was, so a click that merely selects the
    // view cannot change it.
    QTest::keyClicks(view, QStringLiteral("z"));
    EXPECT_EQ(view->contentText(), "abcd");
    QTest::mouseDClick(view, Qt::LeftButton, {}, QPoint(view->width() - 2, view->height() / 2));
    EXPECT_TRUE(view->editing());
    // The double-click lands 2 pixels from the right edge, past the last glyph, so the caret goes
    // to index 4, behind all four characters. A length of 0 means a caret without a selection.
    EXPECT_EQ(view->selectedTextRange(), (ZVTextRange{4, 0}));
    EXPECT_TRUE(view->caretView()->isLit());
}

TEST_F(TextBoxes, KeysInsertDeleteAndBreakLines) {
    struct Case {
        const char* text;
        int caret;
        std::vector<int> keys; // Qt key codes; 0 means type "xy"
        const char* result;
        int caretAfter;
    };
    const Case cases[] = {
        {"a", 0, {0}, "xya", 2},
        {"ab", 0, {Qt::Key_Backspace}, "ab", 0},           // nothing before the caret
        {"ab", 2, {Qt::Key_Delete}, "ab", 2},              // nothing after the caret
        {"abc", 1, {Qt::Key_Delete}, "ac", 1},             // forward delete removes what follows
        {"abc", 1, {Qt::Key_Backspace}, "bc", 0},          // backwards removes what precedes
        {"a", 1, {Qt::Key_Backspace}, " ", 0},             // the last character leaves one space
        {"ab", 1, {Qt::Key_Left, Qt::Key_Right}, "ab", 1}, // arrows do not move the caret
        {"ab", 2, {Qt::Key_Return}, "ab\n", 3},
    };
    for (const Case& c : cases) {
        // A fresh view for each case, so neither the text nor the caret carries over. The
        // double-click leaves the caret at the start, and the line after the assertion moves it to
        // where the case wants it.
        EditedView e(QString::fromUtf8(c.text));
        ASSERT_TRUE(e.view->editing());
        e.view->setSelectedTextRange({c.caret, 0});
        for (int k : c.keys) {
            if (k == 0) {
                QTest::keyClicks(e.view, QStringLiteral("xy"));
            } else {
                QTest::keyClick(e.view, Qt::Key(k));
            }
        }
        EXPECT_EQ(e.view->contentText(), QString::fromUtf8(c.result)) << c.text << " at " << c.caret;
        EXPECT_EQ(e.view->selectedTextRange(), (ZVTextRange{c.caretAfter, 0})) << c.text << " at " << c.caret;
    }
    // After Return the caret stands at the start of the new, empty line.
    EditedView e(QStringLiteral("ab"));
    e.view->setSelectedTextRange({2, 0});
    QTest::keyClick(e.view, Qt::Key_Return);
    // The caret view itself is checked here, not just the selected range, so it must have been
    // moved when the text changed. The 1 point of slack allows for rounding between its
    // whole-pixel geometry and the fractional caret rectangle.
    EXPECT_GT(e.view->caretView()->geometry().top(), e.view->caretRectForIndex(0).bottom() - 1);
}

// The window's play and edit commands (Space, arrows, Delete) do not take the keys of a text being edited;
// Escape ends the edit, and the commands have their keys again.
TEST_F(TextBoxes, AnEditedTextKeepsTheKeysOfTheWindowsCommands) {
    EditedView e(QStringLiteral("ab"));
    ASSERT_TRUE(e.view->editing());
    int commands = 0;
    // Real shortcuts on the window compete for the same keys. Escape is among them to show that
    // the key which ends the edit is used up by it and does not also trigger the window's command.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Space), QKeySequence(Qt::Key_Left),
                                    QKeySequence(QKeySequence::Delete), QKeySequence(Qt::Key_Escape)}) {
        auto* action = new QAction(&e.window);
        action->setShortcut(key);
        QObject::connect(action, &QAction::triggered, [&commands] { ++commands; });
        e.window.addAction(action);
    }
    e.view->setSelectedTextRange({0, 0});
    // The space must arrive as text. Typing leaves the caret at 3 in "X Yab"; Left does not move
    // it, so Delete takes the "a" behind it and "X Yb" remains. Had Left moved the caret, the "Y"
    // would have gone instead.
    QTest::keyClicks(e.view, QStringLiteral("X Y"));
    QTest::keyClick(e.view, Qt::Key_Left);
    QTest::keyClick(e.view, Qt::Key_Delete);
    EXPECT_EQ(e.view->contentText(), QStringLiteral("X Yb"));
    EXPECT_EQ(commands, 0) << "a command took a key of the edited text";
    QTest::keyClick(e.view, Qt::Key_Escape);
    EXPECT_FALSE(e.view->editing());
    EXPECT_EQ(commands, 0);
    QTest::keyClick(e.view, Qt::Key_Space);
    EXPECT_EQ(commands, 1) << "after editing, Space is the window's again";
    EXPECT_EQ(e.view->contentText(), QStringLiteral("X Yb"));
}

TEST_F(TextBoxes, DeletingKeepsSurrogatePairsWhole) {
    // The emoji takes two UTF-16 units, so the string is "a" at 0, the pair at 1 and 2, and "b" at
    // 3. Backspace from 3 has to remove both units; taking one would leave half a pair, which is
    // not a valid character. Delete from 1 removes the same pair in the other direction.
    EditedView e(QStringLiteral("a\U0001F600b"));
    e.view->setSelectedTextRange({3, 0});
    QTest::keyClick(e.view, Qt::Key_Backspace);
    EXPECT_EQ(e.view->contentText(), "ab");
    EditedView f(QStringLiteral("a\U0001F600b"));
    f.view->setSelectedTextRange({1, 0});
    QTest::keyClick(f.view, Qt::Key_Delete);
    EXPECT_EQ(f.view->contentText(), "ab");
}

TEST_F(TextBoxes, InputMethodsComposeCommitAndCancel) {
    EditedView e(QStringLiteral("a"));
    e.view->setSelectedTextRange({0, 0});
    // The composition is inserted into the text itself: "ni" at index 0 turns "a" into "nia", the
    // marked range covers those 2 characters and the caret follows the cursor attribute to 2.
    sendInputMethod(e.view, QStringLiteral("ni"), QString(), 2);
    EXPECT_EQ(e.view->contentText(), "nia");
    EXPECT_EQ(e.view->markedTextRange(), (ZVTextRange{0, 2}));
    EXPECT_EQ(e.view->selectedTextRange(), (ZVTextRange{2, 0}));
    EXPECT_FALSE(e.view->highlightRects(e.view->markedTextRange()).isEmpty()) << "the composition is highlighted";
    e.window.grab().save(zvtest::screenshotPath(QStringLiteral("text_box_composing.png")));
    // A commit replaces the marked characters instead of adding to them. "ni" is swapped for one
    // character, so the caret drops from 2 to 1 and nothing stays marked.
    sendInputMethod(e.view, QString(), QStringLiteral("你"));
    EXPECT_EQ(e.view->contentText(), QStringLiteral("你a"));
    EXPECT_FALSE(e.view->markedTextRange().isSet());
    EXPECT_EQ(e.view->selectedTextRange(), (ZVTextRange{1, 0}));
    // Input methods place their candidate window by this rectangle, so it has to follow the caret
    // after the text changes.
    EXPECT_EQ(e.view->inputMethodQuery(Qt::ImCursorRectangle).toRectF(), e.view->caretRectForIndex(1));

    // An emptied composition takes its characters away and ends.
    sendInputMethod(e.view, QStringLiteral("hao"), QString(), 3);
    // The new composition starts at the caret, index 1, between the committed character and the
    // "a".
    EXPECT_EQ(e.view->contentText(), QStringLiteral("你haoa"));
    e.window.grab().save(zvtest::screenshotPath(QStringLiteral("text_box_composing_zh.png")));
    sendInputMethod(e.view, QString(), QString());
    EXPECT_EQ(e.view->contentText(), QStringLiteral("你a"));
    EXPECT_FALSE(e.view->markedTextRange().isSet());
    // The cancelled composition has to be reported too; otherwise a listener would keep the text
    // that still contained "hao".
    EXPECT_EQ(e.reports.texts.back(), QStringLiteral("你a"));
}

TEST_F(TextBoxes, AClickOutsideEndsEditingOnce) {
    EditedView e(QStringLiteral("abc"));
    // A plain QWidget accepts no focus by default, so clicking it does not take the focus from the
    // view. The edit therefore has to end because of the click itself.
    auto* other = new QWidget(&e.window);
    other->setGeometry(300, 200, 50, 50);
    other->show();
    ASSERT_TRUE(e.view->editing());
    QTest::mouseClick(other, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(e.view->editing());
    EXPECT_FALSE(e.view->caretView()->isAttached());
    EXPECT_EQ(e.reports.endEdits, 1);
    // A second click finds no edit in progress and must not report another end.
    QTest::mouseClick(other, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(e.reports.endEdits, 1);
}

// ---- the caret ----

TEST_F(TextBoxes, TheCaretStaysLitWhileTypingThenBlinks) {
    qint64 now = 0;
    ZVTextCaretView caret;
    // The test supplies the time in milliseconds, so nothing has to sleep. The clock is installed
    // before attach so that the caret starts from it, and now is declared ahead of the caret
    // because the lambda refers to it.
    caret.setClock([&] { return now; });
    caret.attach();
    for (int i = 0; i < 3; ++i) { // three keys 0.3 s apart
        now += 300;
        caret.blink();
        EXPECT_TRUE(caret.isLit()) << now;
        caret.delayBlink();
    }
    // The last key came at 900, so the caret may go dark at 1600. At 1599 it is still lit, and one
    // millisecond later it is off. From then on it changes each 500: lit at 2100, off at 2600.
    now += 699;
    caret.blink();
    EXPECT_TRUE(caret.isLit());
    now += 1;
    caret.blink();
    EXPECT_FALSE(caret.isLit()) << "off 0.7 s after the last key";
    now += 500;
    caret.blink();
    EXPECT_TRUE(caret.isLit());
    now += 500;
    caret.blink();
    EXPECT_FALSE(caret.isLit());
    // Taken away in its off phase and put back: lit at once.
    caret.detach();
    EXPECT_FALSE(caret.isLit());
    caret.attach();
    EXPECT_TRUE(caret.isLit());
}

// ---- the text box ----

TEST_F(TextBoxes, HandlesArePickedWithinTwelvePoints) {
    const QSizeF size(200, 100); // frame of the box
    struct Case {
        QPointF at;
        int zone;
    };
    const Case cases[] = {
        {{4, 96}, 2},   {{15, 50}, 3},  {{4, 4}, 4},   {{100, 16}, 5}, {{196, 4}, 6}, {{184, 50}, 7},
        {{196, 96}, 8}, {{100, 96}, 9}, {{60, 30}, 1}, {{17, 20}, 1},  {{17, 4}, 0},  {{2, 30}, 0},
    };
    for (const Case& c : cases) {
        QWidget overlay;
        overlay.resize(800, 450);
        auto* box = new ZVCropTextView(QRectF(100, 100, 200, 100), &overlay);
        box->setEditabled(true);
        box->setClipRect(QRectF(104, 104, 192, 92)); // the text view may have resized it
        QTest::mousePress(box, Qt::LeftButton, {}, c.at.toPoint());
        EXPECT_EQ(box->touchPositon(), c.zone) << c.at.x() << "," << c.at.y();
        QTest::mouseRelease(box, Qt::LeftButton, {}, c.at.toPoint());
    }
}

TEST_F(TextBoxes, HandleDragsSetTheFontAndMovesStayNearTheOverlay) {
    QWidget overlay;
    overlay.resize(800, 450);
    overlay.show();
    auto piece = std::make_shared<ZVSubtitleTextModel>();
    piece->setTextContent(QStringLiteral("Move me"));
    piece->setFontName(QStringLiteral("Helvetica"));
    piece->setFontSize(30);
    piece->setEditable(true);
    auto* box = new ZVCropTextView(QRectF(200, 200, 100, 40), &overlay);
    BoxReports r;
    box->setMDelegate(&r);
    // The delegate is already attached and the model fits the box to its text, so the size passed
    // to the constructor no longer holds; the sizes used below are read back from the box.
    box->setTextModel(piece);

    // Moves (from the middle of a box big enough to have one) keep the box within its own size of the edges.
    const QRectF before = box->clipRect();
    dragWidget(box, box->rect().center(), box->rect().center() + QPoint(-2000, 0));
    // The drag asks for far more than is allowed, so the box stops one full width left of the
    // overlay. In the other direction it stops with its left edge at 800, the overlay's width.
    // Moving 30 down is within the limits and is applied unchanged.
    EXPECT_DOUBLE_EQ(box->clipRect().x(), -before.width());
    dragWidget(box, box->rect().center(), box->rect().center() + QPoint(4000, 30));
    EXPECT_DOUBLE_EQ(box->clipRect().x(), 800);
    EXPECT_DOUBLE_EQ(box->clipRect().y(), before.y() + 30);
    EXPECT_EQ(r.rects.back(), box->clipRect()) << "a release reports the place";
    // Brings the box back from the overlay's edge before the resizing checks, keeping its fitted
    // size.
    box->setClipRect(QRectF(200, 200, box->clipRect().width(), box->clipRect().height()));

    // The right handle 50 points out: the font becomes (h0 + 50) / heightPercentage (of the text as it
    // stands at each step of the drag).
    const double hp = box->heightPercentage();
    // Both values are taken before the drag, as the expected font follows from the starting
    // height. With a height of 42 and a percentage of 1.4, pulling 50 out would give 92 / 1.4,
    // about 65.7. The check allows 1 percent.
    const double h0 = box->clipRect().height();
    const QPoint right(box->width() - 4, box->height() / 2);
    dragWidget(box, right, right + QPoint(50, 0));
    ASSERT_FALSE(r.fontSizes.isEmpty());
    EXPECT_NEAR(r.fontSizes.back(), (h0 + 50) / hp, 0.01 * (h0 + 50) / hp);
    // 100 points in: the height stops at 16.
    const double hp2 = box->heightPercentage();
    const QPoint right2(box->width() - 4, box->height() / 2);
    // Pulling in by 400 would make the height negative, so the lower limit decides and the font
    // becomes 16 divided by the height percentage.
    dragWidget(box, right2, right2 - QPoint(400, 0));
    EXPECT_NEAR(r.fontSizes.back(), 16 / hp2, 0.01 * 16 / hp2);
    EXPECT_GE(box->richTextView()->font().pointSizeF(), 1.0);
    // The box keeps its centre while the text changes size.
    const QPointF centre = box->clipRect().center();
    piece->setTextContent(QStringLiteral("Move me further"));
    // The longer text is set on the inner view, and the box has to follow it: it widens to both
    // sides, so the horizontal centre stays within a point.
    box->richTextView()->setContentText(piece->textContent());
    EXPECT_NEAR(box->clipRect().center().x(), centre.x(), 1);
}

TEST_F(TextBoxes, ATurnedBoxOnlyMovesAndIsEditedUpright) {
    QWidget overlay;
    overlay.resize(800, 450);
    overlay.show();
    overlay.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&overlay));
    auto piece = std::make_shared<ZVSubtitleTextModel>();
    piece->setTextContent(QStringLiteral("Turned"));
    piece->setFontName(QStringLiteral("Helvetica"));
    piece->setFontSize(30);
    piece->setEditable(true);
    piece->setAngle(30);
    piece->setStrokeWidth(2.7);
    piece->setTextColor(QColor(20, 20, 160));
    auto* box = new ZVCropTextView(QRectF(300, 200, 100, 40), &overlay);
    box->setTextModel(piece);
    box->show();
    // The model's stroke of 2.7 reaches the view as 2, with the fraction dropped.
    EXPECT_EQ(box->richTextView()->borderWidth(), 2);
    overlay.grab().save(zvtest::screenshotPath(QStringLiteral("text_box_turned.png")));
    EXPECT_FALSE(box->richTextView()->isVisible()) << "a turned box draws its text itself";
    const QRectF before = box->clipRect();
    // A press where the upright right handle would be moves the turned box.
    const QPointF handle = box->mapFromParent(QPointF(before.right(), before.center().y()));
    // The point lies 6 inside the right edge, near enough to count as the right handle on an
    // upright box.
    const QPoint from = QPointF(handle.x() - 6, handle.y()).toPoint();
    dragWidget(box, from, from + QPoint(20, 10));
    // Zone 1 is a move. The unchanged height confirms that no resize took place, even though the
    // press was where a handle would be.
    EXPECT_EQ(box->touchPositon(), 1);
    EXPECT_NEAR(box->clipRect().x(), before.x() + 20, 1);
    EXPECT_NEAR(box->clipRect().height(), before.height(), 1e-9);

    // Editing sets the angle to 0 for as long as it lasts; losing the focus ends the edit and
    // brings back the 30 degrees.
    QTest::mouseDClick(box, Qt::LeftButton, {}, box->rect().center());
    EXPECT_EQ(box->angle(), 0);
    EXPECT_TRUE(box->richTextView()->editing());
    box->richTextView()->clearFocus();
    EXPECT_EQ(box->angle(), 30) << "ending the edit turns it back";
}

TEST_F(TextBoxes, PanelUpdatesReportNoTextUntilTheNextPress) {
    QWidget overlay;
    overlay.resize(800, 450);
    auto piece = std::make_shared<ZVSubtitleTextModel>();
    piece->setTextContent(QStringLiteral("One"));
    piece->setFontName(QStringLiteral("Helvetica"));
    piece->setEditable(true);
    auto* box = new ZVCropTextView(QRectF(100, 100, 100, 40), &overlay);
    BoxReports r;
    box->setMDelegate(&r);
    // Set before the model is updated, so the text and font changes that setTextModel causes are
    // held back. The rectangle is not covered by this switch and is still reported.
    box->setIsNotSendDelegate(true);
    piece->setTextContent(QStringLiteral("Two"));
    piece->setFontSize(44);
    box->setTextModel(piece);
    EXPECT_TRUE(r.texts.isEmpty());
    EXPECT_TRUE(r.fontSizes.isEmpty());
    EXPECT_FALSE(r.rects.isEmpty()) << "the place is still reported";
    // The press lifts the switch. The later text change is then reported, and the exact list shows
    // that "Two" was not kept back and delivered late.
    QTest::mousePress(box, Qt::LeftButton, {}, box->rect().center());
    QTest::mouseRelease(box, Qt::LeftButton, {}, box->rect().center());
    box->richTextView()->setContentText(QStringLiteral("Three"));
    EXPECT_EQ(r.texts, QStringList{QStringLiteral("Three")});
}

// A text-track box pulled with its ratio kept: the cases the mouse tests do not reach.
TEST_F(TextBoxes, LockedResizeTiesMinimumAndOffHandlePresses) {
    namespace cb = zv::cropbox;
    const QRectF o(100, 100, 200, 50); // ratio 4
    struct Case {
        const char* name;
        int zone;
        QPointF press, pointer;
        QRectF result;
    };
    // The last two cases pull past the opposite side. The height stops at 16, and ratio 4 makes
    // the width 64. Pulling the bottom keeps the top at 100 and the centre at x = 200, so x is 200
    // - 32 = 168. Pulling the left side keeps the right at 300 and the centre at y = 125, which
    // gives x = 236 and y = 117.
    const Case cases[] = {
        // As far down as across: the height drives, the top stays and the corner is on the pointer;
        // further across, the width drives and the left side stays.
        {"tie", cb::ZoneBottomRight, {300, 150}, {310, 160}, {70, 100, 240, 60}},
        {"across", cb::ZoneBottomRight, {300, 150}, {340, 160}, {100, 100, 240, 60}},
        // A press a few points off the handle: no jump before the pointer moves.
        {"off the handle", cb::ZoneTopLeft, {107, 106}, {107, 106}, o},
        {"past the far side", cb::ZoneBottom, {200, 150}, {200, -400}, {168, 100, 64, 16}},
        {"left past the right side", cb::ZoneLeft, {100, 125}, {900, 125}, {236, 117, 64, 16}},
    };
    for (const Case& c : cases) {
        // The pull is measured from the press, not from the handle. That is why a press 7 and 6
        // points off the corner, with the pointer still there, returns the original rectangle.
        const QRectF r = cb::lockedResize(c.zone, o, c.press, c.pointer, 16);
        EXPECT_NEAR(r.x(), c.result.x(), 1e-9) << c.name;
        EXPECT_NEAR(r.y(), c.result.y(), 1e-9) << c.name;
        EXPECT_NEAR(r.width(), c.result.width(), 1e-9) << c.name;
        EXPECT_NEAR(r.height(), c.result.height(), 1e-9) << c.name;
    }
}

// ---- the picture box ----

TEST_F(TextBoxes, PictureBoxDragsKeepTheRatio) {
    struct Case {
        int zone;
        QPointF delta;
        QRectF result;
    };
    const QRectF o(100, 100, 200, 100);
    const QSizeF area(800, 450);
    // The starting ratio is 2. Pulling the corner 50 out makes the width 250 and the height 125;
    // pulling it 300 in stops at 2 by 1. The top handle moved down 40 keeps the bottom at 200, so
    // the height is 60, the width 120 and x 140, still centred on 200. Moves stop one box width
    // left of the area, or at its far corner (800, 450).
    const Case cases[] = {
        {8, {50, 0}, {100, 100, 250, 125}},      {8, {-300, 0}, {100, 100, 2, 1}},
        {5, {0, 40}, {140, 140, 120, 60}},       {9, {0, 40}, {60, 100, 280, 140}},
        {2, {50, 0}, {150, 100, 150, 75}},       {1, {-2000, 0}, {-200, 100, 200, 100}},
        {1, {2000, 2000}, {800, 450, 200, 100}},
    };
    for (const Case& c : cases) {
        // The calculation is static and works on the rectangle from before the drag with the total
        // distance, so these cases need no widget.
        const QRectF r = ZVCropImageView::draggedRect(c.zone, o, c.delta, area);
        EXPECT_NEAR(r.x(), c.result.x(), 1e-9) << c.zone << " " << c.delta.x() << "," << c.delta.y();
        EXPECT_NEAR(r.y(), c.result.y(), 1e-9) << c.zone;
        EXPECT_NEAR(r.width(), c.result.width(), 1e-9) << c.zone;
        EXPECT_NEAR(r.height(), c.result.height(), 1e-9) << c.zone;
    }
    // Through the mouse: the bottom-right handle 50 points out.
    QWidget overlay;
    overlay.resize(800, 450);
    overlay.show();
    // The constructor takes the frame, which is 4 points larger on each side than the clip
    // rectangle, so the clip rectangle starts as (100, 100, 200, 100), like o above.
    auto* box = new ZVCropImageView(QRectF(96, 96, 208, 108), &overlay);
    BoxReports r;
    box->setMDelegate(&r);
    QTest::mousePress(box, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(r.downs, 1);
    QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(r.rects.isEmpty()) << "an unselected box only reports the press";
    box->setEditabled(true);
    // In the box's own coordinates the bottom-right handle is at 208 - 4 and 108 - 4. The drag
    // matches the first case of the table, so the same result is expected through real events, and
    // the last report has to agree with it.
    dragWidget(box, QPoint(204, 104), QPoint(254, 104));
    EXPECT_EQ(box->clipRect(), QRectF(100, 100, 250, 125));
    EXPECT_EQ(r.rects.back(), QRectF(100, 100, 250, 125));
}
