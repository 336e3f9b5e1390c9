#ifndef TARVELO_PRELOADEDMAIN_H
#define TARVELO_PRELOADEDMAIN_H

// A test program that hosts the emulated hidraw instrument must run with
// umockdev's preload library, which diverts /sys, /dev and ioctl() into the
// testbed. It re-executes itself with it in LD_PRELOAD when it lacks it, so
// that ctest and a run by hand need nothing more. A sanitizer runtime the
// program was built with goes first in the list, where AddressSanitizer
// insists on being.

#include <QApplication>
#include <QtTest>

namespace HidrawTest {

// Returns when the process already runs preloaded; otherwise replaces it
// with a preloaded copy of itself and returns only when that failed (false).
bool runPreloaded(char **argv);

} // namespace HidrawTest

#define TARVELO_HIDRAW_TEST_MAIN(TestObject)                                                       \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        if (!HidrawTest::runPreloaded(argv))                                                       \
            return 1;                                                                              \
        QApplication app(argc, argv);                                                              \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestObject test;                                                                           \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }

#endif // TARVELO_PRELOADEDMAIN_H
