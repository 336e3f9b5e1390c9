#ifndef TARVELO_BENCHUTIL_H
#define TARVELO_BENCHUTIL_H

// Clocks, memory and statistics shared by the benchmark driver and its probe
// programs. All times are CLOCK_MONOTONIC or CPU-time nanoseconds; the
// monotonic clock is system-wide, so a probe's time stamps and the driver's
// can be compared directly.

#include <QFile>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>

namespace Bench {

inline qint64 clockNs(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

inline qint64 monotonicNs()
{
    return clockNs(CLOCK_MONOTONIC);
}

// CPU time of the whole process (all threads), and of the calling thread.
inline qint64 processCpuNs()
{
    return clockNs(CLOCK_PROCESS_CPUTIME_ID);
}

inline qint64 threadCpuNs()
{
    return clockNs(CLOCK_THREAD_CPUTIME_ID);
}

// A "Name:   1234 kB" line of /proc/self/status, in KiB; -1 when absent.
inline qint64 procStatusKiB(const char *name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    const QByteArray prefix = QByteArray(name) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Page faults of this process so far that had to read from disk: code and
// data the kernel had dropped or never loaded.
inline qint64 majorPageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_majflt;
}

// The peak resident set size of this process so far.
inline qint64 peakRssKiB()
{
    return procStatusKiB("VmHWM");
}

// The p-th percentile (0..100) by linear interpolation; NaN for no samples.
inline double percentile(QVector<double> samples, double p)
{
    if (samples.isEmpty())
        return std::nan("");
    std::sort(samples.begin(), samples.end());
    const double position = (samples.size() - 1) * std::clamp(p, 0.0, 100.0) / 100.0;
    const int below = static_cast<int>(std::floor(position));
    const int above = std::min(below + 1, int(samples.size()) - 1);
    const double fraction = position - below;
    return samples[below] + (samples[above] - samples[below]) * fraction;
}

inline double median(const QVector<double> &samples)
{
    return percentile(samples, 50.0);
}

// How much a figure moves from turn to turn: the interquartile range of its
// turns. Unknown (NaN) without samples.
struct Spread
{
    double low = std::nan("");
    double high = std::nan("");

    bool isKnown() const { return !std::isnan(low) && !std::isnan(high); }
    // Whether `value` lies within the range: a figure whose target does
    // misses or meets it by the turns that happen to fall on either side.
    bool straddles(double value) const { return isKnown() && low <= value && value <= high; }
};

inline Spread interquartile(const QVector<double> &samples)
{
    if (samples.isEmpty())
        return {};
    return {percentile(samples, 25.0), percentile(samples, 75.0)};
}

// Each turn's ratio of `numerators` over `denominators`, taken pairwise.
inline QVector<double> pairedRatios(const QVector<double> &numerators,
                                    const QVector<double> &denominators)
{
    QVector<double> ratios;
    const int pairs = std::min(numerators.size(), denominators.size());
    for (int turn = 0; turn < pairs; ++turn)
        ratios.append(numerators[turn] / denominators[turn]);
    return ratios;
}

// Each sample over the same `denominator`.
inline QVector<double> ratiosTo(const QVector<double> &samples, double denominator)
{
    QVector<double> ratios;
    for (const double sample : samples)
        ratios.append(sample / denominator);
    return ratios;
}

// One "key value" line on standard output, flushed at once: the driver reads
// a probe's results line by line while the probe may still be running.
inline void report(const char *key, double value)
{
    std::printf("%s %.17g\n", key, value);
    std::fflush(stdout);
}

} // namespace Bench

#endif // TARVELO_BENCHUTIL_H
