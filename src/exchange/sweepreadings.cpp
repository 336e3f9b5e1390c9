/*
 * Reads the average count first, then fetches either means or latest readings.
 */
#include "sweepreadings.h"

#include "exchangedata.h"

QVector<double> sweepReadings(ExchangeData &exchange, int ch)
{
    if (exchange.getAverageCount() > 1)
        return exchange.getChannelMean(ch);
    return exchange.getChannelData(ch);
}
