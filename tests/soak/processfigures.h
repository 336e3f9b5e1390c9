#ifndef TARVELO_SOAK_PROCESSFIGURES_H
#define TARVELO_SOAK_PROCESSFIGURES_H

// What the process holds, read from /proc/self: open descriptors, threads
// and resident memory; and the timers of the window (QTimer objects under it
// and under the application).

#include <QString>

class QObject;

struct ProcessFigures
{
    int descriptors = 0;
    int threads = 0;
    int timers = 0;
    long long residentKiB = 0;
    // What malloc has handed out and not had back: a growing resident
    // memory with a flat heap is memory malloc keeps, not memory held.
    long long heapInUseKiB = 0;

    static ProcessFigures now(const QObject *window);
    // "fds 14, threads 6, timers 9": the counts that come back after a replug.
    QString counts() const;
    bool countsAtMost(const ProcessFigures &other) const
    {
        return descriptors <= other.descriptors && threads <= other.threads &&
               timers <= other.timers;
    }
};

#endif // TARVELO_SOAK_PROCESSFIGURES_H
