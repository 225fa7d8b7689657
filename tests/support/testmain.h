#pragma once

#include "application.h"

#include <QtTest>

// Like QTEST_MAIN, but under the programs' own application object, so errors
// reach the default error box exactly as they do for a user.
#define TARVESK_TEST_MAIN(TestClass)                                                               \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        ui::Application app(argc, argv);                                                           \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestClass tc;                                                                              \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
