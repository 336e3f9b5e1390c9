/*
 * Reads the thread's voluntary switch count through getrusage; -1 means failure.
 */
#include "threadwaits.h"

#include <sys/resource.h>

long waitsOfThisThread()
{
    rusage usage{};
    if (getrusage(RUSAGE_THREAD, &usage) != 0)
        return -1;
    return usage.ru_nvcsw;
}
