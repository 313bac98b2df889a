#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class ZVTrackRuler;

// What the ruler tells its owner (the timeline panel). Both methods are optional.
class ZVTrackRulerDelegate {
public:
    virtual ~ZVTrackRulerDelegate() = default;
    // The user clicked or dragged to a time (seconds).
    virtual void trackRulerSeekTimeChanged(ZVTrackRuler*, double /*seekTime*/) {}
    // After each redraw: the scroll offset that keeps the playhead marker where it is.
    virtual void trackRulerOffsetXChanged(ZVTrackRuler*, double /*offsetX*/) {}
};

// The time scale above the timeline rows: ticks and labels for the visible part, the playhead
// marker, click-and-drag seeking. A redraw derives the scroll offset from the marker's place, so a
// change of scale keeps the playhead where it is on screen. Main thread only.
class ZVTrackRuler : public QWidget {
    Q_OBJECT
public:
    explicit ZVTrackRuler(QWidget* parent = nullptr);
    ~ZVTrackRuler() override;

    ZVTrackRulerDelegate* mDelegate() const { return mDelegate_; }
    void setMDelegate(ZVTrackRulerDelegate* delegate) { mDelegate_ = delegate; }

    double secondWidth() const { return secondWidth_; }
    // Clamped to 1…240 points per second; the marker keeps its place until the next redraw.
    void setSecondWidth(double secondWidth);
    double offsetX() const { return offsetX_; }
    void setOffsetX(double offsetX);
    double seekTime() const { return seekTime_; }
    void setSeekTime(double seekTime);
    double maxSeekTime() const { return maxSeekTime_; }
    void setMaxSeekTime(double maxSeekTime) { maxSeekTime_ = maxSeekTime; }
    double seekShowX() const { return seekShowX_; }
    void setSeekShowX(double x) { seekShowX_ = x; }

    static constexpr double kHeight = 30;
    static constexpr double kMinSecondWidth = 1;
    static constexpr double kMaxSecondWidth = 240;
    static double clampedSecondWidth(double secondWidth);

    // The spacing of ticks for a scale: 0.1 × 2^k seconds, 10 to 20 points apart.
    struct TickStep {
        double seconds = 0.1;
        double points = 12;
    };
    static TickStep tickStep(double secondWidth);

    struct Tick {
        qint64 index = 0;
        double x = 0;
        bool isLong = false; // every tenth tick, with a label
        QString label;
    };
    // The ticks of the last redraw (x from the left edge).
    const QList<Tick>& lastTicks() const { return lastTicks_; }

    void ChangeLoanguage();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    double timeAt(double x) const { return (x + offsetX_) / secondWidth_; }
    // Lays out the ticks for a width, resetting a negative offset first.
    QList<Tick> layoutTicks(double width);
    void reportSeek();

    ZVTrackRulerDelegate* mDelegate_ = nullptr;
    double secondWidth_ = 120;
    double offsetX_ = 0;
    double seekTime_ = 0;
    double maxSeekTime_ = 0;
    double seekShowX_ = 0;
    QList<Tick> lastTicks_;
};
