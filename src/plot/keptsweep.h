#ifndef TARVELO_KEPTSWEEP_H
#define TARVELO_KEPTSWEEP_H

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QVector>

class QCPCurve;
class QCustomPlot;

// The last sweep's curves, kept on the plot from STOP until the next START.
//
// STOP takes the sweep's graphs out of the plot. The readings stay in the
// shared state, and a person still reads, zooms, saves and compares them: so
// each channel of the sweep is drawn again by a curve plottable of its own
// (not a graph: the plot holds graphs only while a sweep runs), in the
// channel's colour, with the points in rising frequency.
class KeptSweep : public QObject
{
    Q_OBJECT

public:
    static constexpr int channelCount = 4;

    // A child of the plot.
    explicit KeptSweep(QCustomPlot *plot);

    // Draws the channel's values against the frequencies (rising, as many as
    // the values) in the colour, in place of what was kept for it.
    void keep(int channel, const QVector<double> &frequencies, const QVector<double> &values,
              const QColor &colour);
    // Takes every kept curve out of the plot.
    void clear();

    // The channel's kept curve; null when none is kept for it.
    QCPCurve *curve(int channel) const;
    bool isEmpty() const;

    // Rewrites the values the channel's curve shows (a view in other units);
    // its frequencies stay.
    void showValues(int channel, const QVector<double> &values);

private:
    QCustomPlot *plot;
    QPointer<QCPCurve> curves[channelCount];
};

#endif // TARVELO_KEPTSWEEP_H
