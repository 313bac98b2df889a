// A control's own action, callback or signal may delete the control: a category click that reloads its
// strip, a row button that refills its list, a typed value that rebuilds its panel. The control must not
// touch itself after that. Each case runs in a child process with freed memory poisoned, so that a use
// after free crashes the child and names the case.
#include "kit/CustomBtn.h"
#include "kit/HWNButton.h"
#include "kit/YZButton.h"
#include "kit/YZMouseDownButton.h"
#include "kit/ZVButton.h"
#include "kit/ZVCellSlider.h"
#include "kit/ZVEditSliderView.h"
#include "kit/ZVGraphicButton.h"
#include "kit/ZVLabel.h"
#include "kit/ZVStepper.h"
#include "kit/ZVTextFieldBase.h"
#include "support/freed_memory.h"

#include <QEnterEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

// A shown window that holds the control under test.
QWidget* hostWindow() {
    // Never deleted: the child process that makes it ends with _Exit.
    auto* window = new QWidget;
    window->resize(400, 120);
    window->show();
    return window;
}

// Returns the control with its own type, so that a case can create and place it in one line. The
// show() is needed because the window is already on screen, and a child added to a shown parent
// stays hidden until it is shown itself.
template <typename Control> Control* placed(Control* control, const QRect& frame = QRect(10, 10, 120, 30)) {
    control->setGeometry(frame);
    control->show();
    return control;
}

// Delivers the event straight to the widget, without the real pointer. The handler may delete `w`
// before sendEvent returns, so all three positions are worked out beforehand and `w` is not used
// afterwards.
void enter(QWidget* w) {
    QEnterEvent event(QPointF(5, 5), w->mapTo(w->window(), QPointF(5, 5)), w->mapToGlobal(QPointF(5, 5)));
    QCoreApplication::sendEvent(w, &event);
}

// As with `enter`, `w` may be gone when sendEvent returns.
void leave(QWidget* w) {
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(w, &event);
}

// Does nothing until armed, so that a report made while the row is still being set up cannot
// delete it too early.
struct SliderDeleter : ZVEditSliderViewDelegate {
    bool armed = false;
    void editSliderView(ZVEditSliderView* view, float) override {
        if (armed) {
            delete view;
        }
    }
};

struct LabelDeleter : ZVLabelDelegate {
    void labelMouseDownInView(ZVLabel* label, QMouseEvent*) override { delete label; }
};

// One way for a control to be deleted by its own action. The name is printed when the case fails,
// as the child's exit code alone does not tell which control it was.
struct Case {
    const char* name;
    // Builds the control in `window`, makes its action delete it, and acts as a user would; returns
    // the control, which must be gone by then.
    std::function<QWidget*(QWidget* window)> run;
};

// Each case watches its control through a QPointer, which turns null when the object is destroyed,
// so returning `watch.data()` says whether the deletion took place without touching the control.
// The watch has to be set up before the event is sent. Where a control acts on the press, the case
// sends a press alone, because the release of a full click would be aimed at a control that is
// gone.
const Case kCases[] = {
    {"CustomBtn: the action of a click",
     [](QWidget* window) -> QWidget* {
         auto* b = placed(new CustomBtn(window));
         b->setAction([](CustomBtn* sender) { delete sender; });
         QPointer<CustomBtn> watch(b);
         QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(20, 15));
         return watch.data();
     }},
    {"ZVGraphicButton: the action of a click",
     [](QWidget* window) -> QWidget* {
         auto* b = placed(new ZVGraphicButton(window));
         b->setAction([](ZVGraphicButton* sender) { delete sender; });
         QPointer<ZVGraphicButton> watch(b);
         QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(20, 15));
         return watch.data();
     }},
    {"ZVButton: clicked",
     [](QWidget* window) -> QWidget* {
         auto* b = placed(new ZVButton(QStringLiteral("OK"), window));
         // Connected without a receiver, so the lambda runs directly inside the signal: the button
         // dies while it is still emitting.
         QObject::connect(b, &QAbstractButton::clicked, [b] { delete b; });
         QPointer<ZVButton> watch(b);
         QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(20, 15));
         return watch.data();
     }},
    {"ZVStepper: the action of a press",
     [](QWidget* window) -> QWidget* {
         // Moved rather than given a frame, so it keeps its own size; the press point is taken
         // from its width, 2 pixels below the top edge.
         auto* s = new ZVStepper(window);
         s->move(10, 10);
         s->show();
         s->setAction([](ZVStepper* sender) { delete sender; });
         QPointer<ZVStepper> watch(s);
         QTest::mousePress(s, Qt::LeftButton, {}, QPoint(s->width() / 2, 2));
         return watch.data();
     }},
    {"ZVCellSlider: valueChanged of a press",
     [](QWidget* window) -> QWidget* {
         auto* s = placed(new ZVCellSlider(window), QRect(10, 10, 200, 20));
         QObject::connect(s, &ZVCellSlider::valueChanged, [s] { delete s; });
         // An action is set beside the signal's handler, so a slider that looked for its action
         // after the signal had deleted it would read freed memory.
         s->setAction([](ZVCellSlider*) {});
         QPointer<ZVCellSlider> watch(s);
         QTest::mousePress(s, Qt::LeftButton, {}, QPoint(100, 10));
         return watch.data();
     }},
    {"HWNButton: the pointer enters",
     [](QWidget* window) -> QWidget* {
         auto* b = placed(new HWNButton(window));
         b->underLine = true;
         // The callback is a member of the button, so deleting the sender also destroys the
         // callback while it runs.
         b->mouseEntered = [](HWNButton* sender) { delete sender; };
         QPointer<HWNButton> watch(b);
         enter(b);
         return watch.data();
     }},
    {"HWNButton: the pointer leaves",
     [](QWidget* window) -> QWidget* {
         auto* b = placed(new HWNButton(window));
         enter(b);
         // Set only after the enter, so that the leave below is the event that sets it off.
         b->mouseExited = [](HWNButton* sender) { delete sender; };
         QPointer<HWNButton> watch(b);
         leave(b);
         return watch.data();
     }},
    {"HWNButton: released outside, the leave callback",
     [](QWidget* window) -> QWidget* {
         auto* b = placed(new HWNButton(window));
         enter(b);
         QTest::mousePress(b, Qt::LeftButton, {}, QPoint(20, 15));
         // Set after the press, which leaves the release as its trigger; x = 300 is well outside
         // the 120 wide button.
         b->mouseExited = [](HWNButton* sender) { delete sender; };
         QPointer<HWNButton> watch(b);
         QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(300, 15));
         return watch.data();
     }},
    {"HWNButton: clicked of a check-type button",
     [](QWidget* window) -> QWidget* {
         auto* b = placed(new HWNButton(window));
         b->isCheckType = true;
         // Gives the button an action of its own as well, which it must not reach for once
         // `clicked` has deleted it.
         b->mouseDownAction = [](HWNButton*) {};
         enter(b);
         QObject::connect(b, &QAbstractButton::clicked, [b] { delete b; });
         QPointer<HWNButton> watch(b);
         QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(20, 15));
         return watch.data();
     }},
    {"HWNButton: the action of a click",
     [](QWidget* window) -> QWidget* {
         auto* b = placed(new HWNButton(window));
         // Without an enter first, the button would not count the click and the action would not
         // run.
         enter(b);
         b->mouseDownAction = [](HWNButton* sender) { delete sender; };
         QPointer<HWNButton> watch(b);
         QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(20, 15));
         return watch.data();
     }},
    {"YZMouseDownButton: pressed",
     [](QWidget* window) -> QWidget* {
         auto* b = placed(new YZMouseDownButton(window));
         QObject::connect(b, &QAbstractButton::pressed, [b] { delete b; });
         QPointer<YZMouseDownButton> watch(b);
         QTest::mousePress(b, Qt::LeftButton, {}, QPoint(20, 15));
         return watch.data();
     }},
    {"ZVTextFieldBase: Return ends the edit",
     [](QWidget* window) -> QWidget* {
         auto* f = placed(new ZVTextFieldBase(window));
         f->setEditable(true);
         // Starts the edit; the line editor looked up next is a child of the field and is
         // destroyed with it, in the middle of handling its own key press.
         f->becomeFirstResponder();
         QLineEdit* editor = f->findChild<QLineEdit*>();
         if (!editor) {
             return f; // no edit began: the case fails on the control still being there
         }
         QObject::connect(f, &ZVTextFieldBase::controlTextDidEndEditing, [f] { delete f; });
         QPointer<ZVTextFieldBase> watch(f);
         QTest::keyPress(editor, Qt::Key_Return); // a release would go to a field that is gone
         return watch.data();
     }},
    {"ZVLabel: the delegate of a press",
     [](QWidget* window) -> QWidget* {
         // Static, so that the delegate outlives this lambda: the label keeps a plain pointer to
         // it and would still hold that pointer if it were not deleted.
         static LabelDeleter deleter;
         auto* l = placed(new ZVLabel(window));
         l->setMDelegate(&deleter);
         QPointer<ZVLabel> watch(l);
         QTest::mousePress(l, Qt::LeftButton, {}, QPoint(20, 15));
         return watch.data();
     }},
    {"ZVEditSliderView: the delegate of the reset button",
     [](QWidget* window) -> QWidget* {
         static SliderDeleter deleter;
         auto* row = placed(new ZVEditSliderView(window), QRect(0, 0, 400, 35));
         row->setMDelegate(&deleter);
         row->setCurrentValue(10);
         row->setCurrentValue(20); // differs from its default: the reset button shows
         // Armed only now, after both values are set, so that the reset click is what deletes the
         // row.
         deleter.armed = true;
         QPointer<ZVEditSliderView> watch(row);
         YZButton* reset = row->resetButton();
         QTest::mouseClick(reset, Qt::LeftButton, {}, reset->rect().center());
         return watch.data();
     }},
};

// Runs each case in a child process of its own, so a crash in one does not keep the later ones
// from running.
TEST(KitDeletedByAction, NoControlTouchesItselfAfterItsActionDeletedIt) {
    // In this style the child starts the test program afresh instead of going on from a bare fork,
    // which matters when the parent may have other threads running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Case& c : kCases) {
        // Code 0 means that the control is gone and nothing crashed; 3 means that it survived, and
        // death by a signal fails the check too. The inner block ends the poisoning before the
        // output is flushed. _Exit then skips static destructors and exit handlers, so nothing
        // torn down at exit can change the result.
        EXPECT_EXIT(
            {
                int code = 0;
                {
                    zvtest::PoisonFreedMemory poison;
                    QWidget* window = hostWindow();
                    // Still there: the action did not run, and the case proves nothing.
                    code = c.run(window) ? 3 : 0;
                }
                std::fflush(nullptr);
                std::_Exit(code);
            },
            ::testing::ExitedWithCode(0), "")
            << c.name;
    }
}

} // namespace
