/*
 * Keeps a running mean per point and channel, at constant cost per reading. With one pass, a
 * reading goes straight into the means; with more, it replaces the oldest in a ring and a running
 * sum is adjusted. A restart with more than one pass must come first, since it makes the arrays
 * that averaging uses unchecked.
 */
#include "passmean.h"

#include <algorithm>

namespace {

constexpr int slotsPerPoint = PassMean::maxPasses * PassMean::channelCount;
constexpr int entries = PassMean::pointCount * PassMean::channelCount;

} // namespace

PassMean::PassMean()
{
    for (QVector<double> &channel : means)
        channel = QVector<double>(pointCount, 0.0);
}

void PassMean::restart(int passes)
{
    averaged = std::clamp(passes, 1, maxPasses);
    if (averaged == 1)
        return; // one pass needs no history: the mean is the last reading
    if (!rings) {
        // The rings are read only where they hold readings, so they are
        // left uninitialised.
        rings.reset(new quint16[std::size_t(pointCount) * slotsPerPoint]);
        held.reset(new quint8[entries]);
        nextSlot.reset(new quint8[entries]);
        // 32 bits suffice: 64 readings of at most 65535 sum to 4194240.
        sums.reset(new quint32[entries]);
    }
    // A count of zero keeps old ring contents from being subtracted, so the rings need no
    // clearing.
    std::fill_n(held.get(), entries, quint8(0));
    std::fill_n(nextSlot.get(), entries, quint8(0));
    std::fill_n(sums.get(), entries, quint32(0));
}

void PassMean::add(int point, const quint32 (&readings)[channelCount],
                   const bool (&enabled)[channelCount])
{
    if (point < 0 || point >= pointCount)
        return;
    if (averaged > 1) {
        addAveraged(point, readings, enabled);
        return;
    }
    for (int ch = 0; ch < channelCount; ++ch) {
        if (enabled[ch])
            means[ch].data()[point] = double(readings[ch]);
    }
}

void PassMean::addAveraged(int point, const quint32 (&readings)[channelCount],
                           const bool (&enabled)[channelCount])
{
    quint16 *pointRings = rings.get() + std::size_t(point) * slotsPerPoint;
    for (int ch = 0; ch < channelCount; ++ch) {
        if (!enabled[ch])
            continue;
        const int entry = point * channelCount + ch;
        const int slot = nextSlot[entry];
        quint16 &kept = pointRings[slot * channelCount + ch];
        // With four passes and 10, 20, 30, 40 held, a reading of 50 replaces 10: the sum goes from
        // 100 to 140, the mean to 35.
        if (held[entry] == averaged)
            sums[entry] -= kept; // the oldest reading leaves the ring
        else
            ++held[entry];
        kept = quint16(readings[ch]);
        // Adds the narrowed value, exactly what is subtracted later.
        sums[entry] += kept;
        nextSlot[entry] = quint8(slot + 1 == averaged ? 0 : slot + 1);
        means[ch].data()[point] = double(sums[entry]) / held[entry];
    }
}

void PassMean::set(int ch, int point, double value)
{
    if (ch < 0 || ch >= channelCount || point < 0 || point >= pointCount)
        return;
    means[ch].data()[point] = value;
    if (!held)
        return;
    const int entry = point * channelCount + ch;
    held[entry] = 0;
    nextSlot[entry] = 0;
    sums[entry] = 0;
}
