#ifndef TARVELO_SOAK_STALLMETER_H
#define TARVELO_SOAK_STALLMETER_H

// The GUI thread's longest absence from its event loop, and the step that
// caused it. A 10 ms timer in the GUI thread notes the gaps between its
// ticks; the soak's own work between two steps (reading the process's
// figures, comparing a sweep) is excused, so that what is measured is the
// program's handling of what the person and the instrument did.

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <algorithm>

class StallMeter : public QObject
{
public:
    static constexpr int probeMs = 10;

    StallMeter()
    {
        probe.setTimerType(Qt::PreciseTimer);
        connect(&probe, &QTimer::timeout, this, [this] { noteTick(); });
    }
    void start()
    {
        sinceTick.start();
        probe.start(probeMs);
    }
    void stop() { probe.stop(); }
    // What the GUI thread is about to do, to be blamed for the next gap.
    void blame(const QString &cause)
    {
        sinceTick.restart();
        current = cause;
    }
    // The soak's own work since the last tick does not count.
    void excuse() { sinceTick.restart(); }

    qint64 longestMs() const { return longest; }
    QString longestCause() const { return longestBlame; }

private:
    void noteTick()
    {
        const qint64 gap = sinceTick.restart() - probeMs;
        if (gap > longest) {
            longest = gap;
            longestBlame = current;
        }
    }

    QTimer probe;
    QElapsedTimer sinceTick;
    QString current = QStringLiteral("start-up");
    qint64 longest = 0;
    QString longestBlame;
};

#endif // TARVELO_SOAK_STALLMETER_H
