/*
 * Supplies a macro that expands to the whole main() of a test program, first making sure the
 * preload step has succeeded, then creating the application and running the test object's cases.
 */
#ifndef TARVELO_PRELOADEDMAIN_H
#define TARVELO_PRELOADEDMAIN_H

// The main() of a test program that hosts the emulated hidraw instrument:
// QTEST_MAIN's, run with umockdev's preload library (see preload.h).

#include "preload.h"

#include <QApplication>
#include <QtTest>

// runPreloaded() comes before any Qt object is created, and if it returns false the program ends
// with exit code 1 without running a test. The 96 DPI attribute keeps font sizes independent of
// the screen. As it defines main(), use it once per program, with a default-constructible test
// class.
#define TARVELO_HIDRAW_TEST_MAIN(TestObject)                                                       \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        if (!runPreloaded(argv))                                                                   \
            return 1;                                                                              \
        QApplication app(argc, argv);                                                              \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestObject test;                                                                           \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }

#endif // TARVELO_PRELOADEDMAIN_H
