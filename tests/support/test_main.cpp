#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <QApplication>

// One application object per test program, so event loops, timers and widgets work in tests.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // As in the program, the environment is set before anything can make the shared client.
    tarvik::Environment::instance().initConfig(tarvik::testing::defaultTestEnvironment());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
