#pragma once

#include <QTimer>
#include <QWidget>

#include <functional>

// The insertion mark of a text view: a small white bar that blinks while it is attached and stays lit
// for 0.7 s after every move, so that it is steady while the user types.
class ZVTextCaretView : public QWidget {
public:
    using Clock = std::function<qint64()>; // milliseconds

    explicit ZVTextCaretView(QWidget* parent = nullptr);

    // Attached: shown, lit at once and blinking; detached: hidden, no timer.
    void attach();
    void detach();
    bool isAttached() const { return attached_; }
    // Lit now and for 0.7 s, then off and on every 0.5 s.
    void delayBlink();
    // Whether the bar shows at this moment (attached and in its lit phase).
    bool isLit() const { return attached_ && lit_; }
    // Brings the phase up to the clock's time; the timer calls this.
    void blink();

    // Tests drive the phases with a clock of their own.
    void setClock(Clock clock) { clock_ = std::move(clock); }
    // Opacity of the host's text, so the caret dims with it.
    void setOpacity(double opacity);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void schedule();
    qint64 now() const;

    Clock clock_;
    QTimer timer_;
    bool attached_ = false;
    bool lit_ = false;
    qint64 nextToggle_ = 0;
    double opacity_ = 1;
};
