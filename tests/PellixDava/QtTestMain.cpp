#include <QApplication>

#include <gtest/gtest.h>

// Widget tests share one QApplication. ctest sets QT_QPA_PLATFORM=offscreen; the test
// discovery at build time does not, so offscreen is the default here too.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
