#include <QApplication>
#include <clocale>
#include <gtest/gtest.h>

// Every suite runs inside a real QApplication so that event loops, timers and
// widgets behave as they do in the editor.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
