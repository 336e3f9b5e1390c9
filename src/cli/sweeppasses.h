#ifndef TARVELO_SWEEPPASSES_H
#define TARVELO_SWEEPPASSES_H

#include <QVector>

class ExchangeData;

// The measurement as tarvelo-sweep asks the worker for it: a number of
// whole passes over the 2000 points, linear or logarithmic, whose readings
// come out as their point-by-point mean. Everything here is the exchange
// layer's own: the points' frequencies, the mean and the end of the last
// pass are kept by the shared state and the worker, as for the window.
class SweepPasses
{
public:
    SweepPasses(ExchangeData &exchange, int passes, bool logarithmic);

    // Before the worker starts: the frequency axis of the sweep from start
    // to stop (the window's), and how many passes make the measurement.
    void prepare(int start, int stop);

    bool isFinished();
    // Whole passes done so far, 0 to passes().
    int passesDone();
    int passes() const { return passCount; }
    // Points done so far, of passes() * 2000.
    qint64 pointsDone();

    // A channel's readings, the mean of the passes, point by point.
    QVector<double> channelValues(int ch);

private:
    void fillFrequencyAxis(int start, int stop);

    ExchangeData &exchange;
    int passCount;
    bool logarithmic;
};

#endif // TARVELO_SWEEPPASSES_H
