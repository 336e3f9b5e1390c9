// SweepPasses over the exchange layer's passes: the logarithmic points,
// the point-by-point mean and the worker's own end after the last pass.

#include "sweeppasses.h"

#include "exchangedata.h"
#include "sweeppoints.h"

// Sets up a multi-pass sweep in the shared exchange state, which must outlive this object, then
// reads progress and means back from there on each call.
SweepPasses::SweepPasses(ExchangeData &exchange, int passes, bool logarithmic)
    : exchange(exchange), passCount(passes), logarithmic(logarithmic)
{}

bool SweepPasses::isAvailable(int, bool)
{
    return true;
}

void SweepPasses::prepare(int start, int stop)
{
    exchange.setLogSweep(logarithmic);
    exchange.setAverageCount(passCount);
    // The same count as for the mean, so the worker ends after just the passes being averaged.
    exchange.setPassLimit(passCount);
    for (int point = 0; point < ExchangeData::pointCount; ++point)
        exchange.setFreqAxisPoint(point, sweepPointFrequency(start, stop, point, logarithmic));
}

bool SweepPasses::isFinished()
{
    return exchange.isSweepFinished();
}

int SweepPasses::passesDone()
{
    // Once finished, the lap counter no longer matters.
    return isFinished() ? passCount : qMin(exchange.getSweepLaps(), passCount);
}

qint64 SweepPasses::pointsDone()
{
    if (isFinished())
        return qint64(passCount) * ExchangeData::pointCount;
    // With one pass done and progress at 500: 1 * 2000 + 500 = 2500.
    return qint64(passesDone()) * ExchangeData::pointCount + exchange.getProgress();
}

QVector<double> SweepPasses::channelValues(int ch)
{
    return exchange.getChannelMean(ch);
}
