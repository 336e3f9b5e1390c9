#ifndef TARVELO_RESPONSEMARKERS_H
#define TARVELO_RESPONSEMARKERS_H

#include "responsemaths.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>

class QCPItemText;
class QCPItemTracer;
class QCPLayer;
class QCustomPlot;

// "Chanel3 peak 650.350 kHz 1000 · −3 dB 620.110–681.240 kHz · BW 61.130 kHz
// · Q 10.64": the channel, the peak's frequency and value (as `valueText`
// writes it), the -3 dB band with "beyond sweep" for a side the curve never
// falls on, and bandwidth and Q when both sides are in the sweep.
QString peakMarkerText(const QString &channelName, const ResponseMaths::PeakMarker &peak,
                       const QString &valueText);

// "Chanel4 minimum 800.000 kHz 20 · depth 33.98 dB"; no depth when it has none.
QString minimumMarkerText(const QString &channelName, const ResponseMaths::MinimumMarker &minimum,
                          const QString &valueText);

// The markers on the plot: for each, a small circle at its point on the
// curve and a label in the curve's colour. The labels stand in one column at
// the top left of the plot, one row each, so that they never cover each
// other; they are items of the plot, so the copied picture carries them.
// They live on a layer of their own, under the cursor's readout.
class ResponseMarkers : public QObject
{
    Q_OBJECT

public:
    struct Marker
    {
        QColor colour;
        QString text;
        double frequency = 0.0;
        double value = ResponseMaths::noValue; // as the curve shows it; NaN: no circle
    };

    // A child of the plot.
    explicit ResponseMarkers(QCustomPlot *plot);

    // Shows these markers in this order, and no others.
    void show(const QVector<Marker> &markers);

    static QString layerName();

private:
    void addItems();

    QCustomPlot *plot;
    // Null once the plot has begun to destroy its layers and items.
    QPointer<QCPLayer> layer;
    QCPItemTracer *origin = nullptr; // the top left of the axis rect
    QVector<QCPItemTracer *> symbols;
    QVector<QCPItemText *> labels;
};

#endif // TARVELO_RESPONSEMARKERS_H
