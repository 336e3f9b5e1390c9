/*
 * Keeps one curve slot per channel, filled by the first keep() and reused until clear(). The slots
 * are guarded pointers, so a curve the plot has deleted reads as none kept. No method replots, so
 * changes show at the plot's next replot.
 */
#include "keptsweep.h"

#include <qcustomplot.h>

KeptSweep::KeptSweep(QCustomPlot *plot) : QObject(plot), plot(plot)
{
    setObjectName(QStringLiteral("keptSweep"));
}

void KeptSweep::keep(int channel, const QVector<double> &frequencies, const QVector<double> &values,
                     const QColor &colour)
{
    if (channel < 0 || channel >= channelCount)
        return;
    if (!curves[channel]) {
        // The plot owns the new curve.
        curves[channel] = new QCPCurve(plot->xAxis, plot->yAxis);
        curves[channel]->setObjectName(QStringLiteral("keptCurve%1").arg(channel + 1));
    }
    QCPCurve *curve = curves[channel];
    curve->setPen(QPen(colour));
    // A curve's points are kept in the order given: rising frequency.
    curve->setData(frequencies, values);
}

void KeptSweep::clear()
{
    for (QPointer<QCPCurve> &curve : curves) {
        if (curve)
            plot->removePlottable(curve);
        curve = nullptr;
    }
}

QCPCurve *KeptSweep::curve(int channel) const
{
    return channel >= 0 && channel < channelCount ? curves[channel].data() : nullptr;
}

bool KeptSweep::isEmpty() const
{
    for (const QPointer<QCPCurve> &curve : curves) {
        if (curve)
            return false;
    }
    return true;
}

void KeptSweep::showValues(int channel, const QVector<double> &values)
{
    QCPCurve *shown = curve(channel);
    if (!shown)
        return;
    QCPCurveDataContainer &points = *shown->data();
    int point = 0;
    // Values pair with points by position: 3 values for 5 points change the first 3. Points are
    // sorted by their index t, so rewriting values keeps their order.
    for (auto it = points.begin(); it != points.end() && point < values.size(); ++it, ++point)
        it->value = values[point];
}
