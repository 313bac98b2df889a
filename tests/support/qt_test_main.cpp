#include "support/pointer.h"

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
    // The editor's main sets "C" numbers for libraries that follow the locale. The locale run
    // (ZV_KEEP_LOCALE=1 under a comma-decimal locale) keeps the environment's, so code that reads
    // or writes numbers through the C locale shows up there.
    if (qEnvironmentVariableIntValue("ZV_KEEP_LOCALE") != 1) {
        std::setlocale(LC_NUMERIC, "C");
    }
    zvtest::trackPointer();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
