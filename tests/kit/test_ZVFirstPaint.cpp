#include "kit/ZVFirstPaint.h"

#include <QBackingStore>
#include <QPaintEvent>
#include <QPainter>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

namespace {

qint64 threadMinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

class Painted : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        ++paints;
        QPainter(this).fillRect(rect(), Qt::darkGray);
    }
};

// The first show of a window readied while hidden paints into pages already touched: a window's
// worth of first touches is tens of milliseconds on a virtual machine. Unreadied, the same show
// touches about every page of its store (which shows the count is measuring the store).
TEST(ZVFirstPaint, TheFirstShowOfAReadiedWindowTouchesNoFreshStore) {
    const QSize size(1600, 1000);
    const qint64 storePages = qint64(size.width()) * size.height() * 4 / sysconf(_SC_PAGESIZE);
    for (bool readied : {false, true}) {
        SCOPED_TRACE(readied ? "readied" : "not readied");
        Painted window;
        window.setFixedSize(size);
        if (readied) {
            zv::prefaultFirstPaint(&window);
            EXPECT_FALSE(window.isVisible());
            EXPECT_EQ(window.backingStore() ? window.backingStore()->size() : QSize(), size);
            EXPECT_EQ(window.paints, 0) << "readying painted the window";
        }
        const qint64 before = threadMinorFaults();
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.paints > 0; }));
        const qint64 faults = threadMinorFaults() - before;
        if (readied) {
            EXPECT_LT(faults, storePages / 4) << "of " << storePages << " pages";
        } else {
            EXPECT_GT(faults, storePages * 3 / 4) << "of " << storePages << " pages";
        }
    }
}

} // namespace
