#ifndef TARVELO_WAITFOR_H
#define TARVELO_WAITFOR_H

// Waits for something that must come to hold: a tick to show a text, a sweep
// to reach a point, a thread to leave. The event loop runs meanwhile.
//
// A wait that runs out fails at once, as a FAIL line that names the check and
// shows what was seen instead, after a warning that says how long it waited.
// (Qt's QTRY_* macros wait twice more after running out, to say whether more
// time would have helped; on a failure that turns one patience into three and
// can outlast the suite's time limit, which then reports only "Timeout".)
//
//   WAIT_VERIFY(condition)                   WAIT_VERIFY_WITHIN(condition, ms)
//   WAIT_VERIFY2(condition, message)         WAIT_VERIFY2_WITHIN(condition, message, ms)
//   WAIT_COMPARE(actual, expected)           WAIT_COMPARE_WITHIN(actual, expected, ms)
//
// The plain forms wait for patienceMs. The condition is evaluated once per
// round of the event loop, and once more for the report.

#include "patience.h"

#include <QtTest>

namespace TestWait {

// Runs the event loop until the condition holds; false when timeoutMs pass first.
template <typename Condition> bool until(Condition condition, int timeoutMs)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

// Says on the test's log what was waited for and for how long.
void gaveUp(const char *what, int timeoutMs);

} // namespace TestWait

#define WAIT_VERIFY2_WITHIN(condition, message, timeoutMs)                                         \
    do {                                                                                           \
        if (!TestWait::until([&] { return bool(condition); }, timeoutMs)) {                        \
            TestWait::gaveUp(#condition, timeoutMs);                                               \
            QVERIFY2(condition, message);                                                          \
        }                                                                                          \
    } while (false)

#define WAIT_VERIFY_WITHIN(condition, timeoutMs)                                                   \
    do {                                                                                           \
        if (!TestWait::until([&] { return bool(condition); }, timeoutMs)) {                        \
            TestWait::gaveUp(#condition, timeoutMs);                                               \
            QVERIFY(condition);                                                                    \
        }                                                                                          \
    } while (false)

#define WAIT_COMPARE_WITHIN(actual, expected, timeoutMs)                                           \
    do {                                                                                           \
        if (!TestWait::until([&] { return (actual) == (expected); }, timeoutMs)) {                 \
            TestWait::gaveUp(#actual " == " #expected, timeoutMs);                                 \
            QCOMPARE(actual, expected);                                                            \
        }                                                                                          \
    } while (false)

#define WAIT_VERIFY(condition) WAIT_VERIFY_WITHIN(condition, patienceMs)
#define WAIT_VERIFY2(condition, message) WAIT_VERIFY2_WITHIN(condition, message, patienceMs)
#define WAIT_COMPARE(actual, expected) WAIT_COMPARE_WITHIN(actual, expected, patienceMs)

#endif // TARVELO_WAITFOR_H
