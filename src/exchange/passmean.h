#ifndef TARVELO_PASSMEAN_H
#define TARVELO_PASSMEAN_H

#include <QVector>
#include <QtGlobal>

#include <memory>

// The mean of each sweep point's last readings, one reading per pass over
// the points, for the four channels.
//
// Each point keeps its last `passes` readings in a ring; the mean is that
// ring's sum over the number of readings it holds, so fewer are averaged
// while fewer have been taken. The means are kept up to date with every
// reading, so reading them costs a copy and nothing more.
//
// Not thread-safe: ExchangeData keeps it beside the channel vectors, under
// the same mutex.
class PassMean
{
public:
    static constexpr int pointCount = 2000;
    static constexpr int channelCount = 4;
    static constexpr int maxPasses = 64;

    // Averaging over one pass; every mean 0.
    PassMean();

    // From now on each point averages its last `passes` readings (held to
    // 1..maxPasses), beginning with none. The means keep their values until
    // each point's next reading.
    void restart(int passes);
    int passes() const { return averaged; }

    // A new reading of each channel at the point; a channel that is not
    // enabled has none. Readings are the quotients of 16-bit readings.
    void add(int point, const quint32 (&readings)[channelCount],
             const bool (&enabled)[channelCount]);

    // The point's mean of the channel is this value, and its history is
    // empty: the next reading starts it afresh.
    void set(int ch, int point, double value);

    const QVector<double> &mean(int ch) const { return means[ch]; }

private:
    void addAveraged(int point, const quint32 (&readings)[channelCount],
                     const bool (&enabled)[channelCount]);

    int averaged = 1;
    QVector<double> means[channelCount];
    // While more than one pass is averaged, per point and channel (index
    // point * channelCount + ch): the readings held, the ring slot the next
    // one goes to and the sum of those held. The rings are stored point by
    // point, the four channels of a slot side by side, so that one reading
    // touches one stretch of memory. Made when first needed.
    std::unique_ptr<quint16[]> rings;
    std::unique_ptr<quint8[]> held;
    std::unique_ptr<quint8[]> nextSlot;
    std::unique_ptr<quint32[]> sums;
};

#endif // TARVELO_PASSMEAN_H
