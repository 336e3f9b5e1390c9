/*
 * Logs an expired wait as a warning, which alone fails no test.
 */
#include "waitfor.h"

void TestWait::gaveUp(const char *what, int timeoutMs)
{
    qWarning("Gave up waiting for %s after %d ms; the check below says what it saw", what,
             timeoutMs);
}
