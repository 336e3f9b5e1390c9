// SweepPasses over the exchange layer's passes: the logarithmic points,
// the point-by-point mean and the worker's own end after the last pass.

#include "sweeppasses.h"

#include "exchangedata.h"
#include "sweeppoints.h"

SweepPasses::SweepPasses(ExchangeData &exchange, int passes, bool logarithmic)
    : exchange(exchange), passCount(passes), logarithmic(logarithmic)
{}

void SweepPasses::prepare(int start, int stop)
{
    exchange.setLogSweep(logarithmic);
    exchange.setAverageCount(passCount);
    exchange.setPassLimit(passCount);
    fillFrequencyAxis(start, stop);
}

// The window's frequency axis. Linear: point i is start + i * step,
// accumulated by repeated addition and truncated to whole Hz, as START
// fills it. Logarithmic: the whole-Hz points the worker sends.
void SweepPasses::fillFrequencyAxis(int start, int stop)
{
    const double step = static_cast<double>(stop - start) / ExchangeData::pointCount;
    double linear = start;
    for (int point = 0; point < ExchangeData::pointCount; ++point) {
        const double frequency =
            logarithmic ? sweepPointFrequency(start, stop, point, true) : linear;
        exchange.setFreqAxisPoint(point, static_cast<int>(frequency));
        linear += step;
    }
}

bool SweepPasses::isFinished()
{
    return exchange.isSweepFinished();
}

int SweepPasses::passesDone()
{
    return isFinished() ? passCount : qMin(exchange.getSweepLaps(), passCount);
}

qint64 SweepPasses::pointsDone()
{
    if (isFinished())
        return qint64(passCount) * ExchangeData::pointCount;
    return qint64(passesDone()) * ExchangeData::pointCount + exchange.getProgress();
}

QVector<double> SweepPasses::channelValues(int ch)
{
    return exchange.getChannelMean(ch);
}
