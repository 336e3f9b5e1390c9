#ifndef TARVELO_SWEEPREADINGS_H
#define TARVELO_SWEEPREADINGS_H

#include <QVector>

class ExchangeData;

// What a sweep shows of the channel at each point, wherever it is shown: the
// curves, the kept sweep after STOP, "Copy data" and "Save data…". While the
// shared state averages over more than one pass (getAverageCount() above 1),
// each point's mean over its last passes (getChannelMean, kept by the worker,
// so that no pass is lost however seldom it is looked at); otherwise the
// latest readings (getChannelData), as measured.
QVector<double> sweepReadings(ExchangeData &exchange, int ch);

#endif // TARVELO_SWEEPREADINGS_H
