// SweepPasses until the exchange layer keeps passes of its own
// (sweeppoints.h; then sweeppasses_exchange.cpp is built instead, see
// CMakeLists.txt): one linear pass, taken as the window's first pass after
// START measures it.

#include "sweeppasses.h"

#include "exchangedata.h"

#include <QtGlobal>

SweepPasses::SweepPasses(ExchangeData &exchange, int passes, bool logarithmic)
    : exchange(exchange), passCount(passes), logarithmic(logarithmic)
{}

bool SweepPasses::isAvailable(int passes, bool logarithmic)
{
    return passes == 1 && !logarithmic;
}

// The window's frequency axis: point i is start + i * step, accumulated by
// repeated addition, truncated to whole Hz.
void SweepPasses::prepare(int start, int stop)
{
    const double step = static_cast<double>(stop - start) / ExchangeData::pointCount;
    double frequency = start;
    for (int index = 0; index < ExchangeData::pointCount; ++index) {
        exchange.setFreqAxisPoint(index, static_cast<int>(frequency));
        frequency += step;
    }
}

// The first pass after START measures points 1 to 1999, then point 0 at the
// wrap; once the worker has gone on to point 1 after the wrap, point 0 is
// stored.
bool SweepPasses::isFinished()
{
    return exchange.getSweepLaps() >= 1 && exchange.getProgress() >= 1;
}

int SweepPasses::passesDone()
{
    return isFinished() ? passCount : 0;
}

qint64 SweepPasses::pointsDone()
{
    if (isFinished())
        return qint64(passCount) * ExchangeData::pointCount;
    return exchange.getSweepLaps() >= 1 ? ExchangeData::pointCount - 1 : exchange.getProgress();
}

QVector<double> SweepPasses::channelValues(int ch)
{
    return exchange.getChannelData(ch);
}
