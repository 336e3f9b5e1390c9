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

// The markers on the plot: for each, a small circle at its point on the
// curve, as the curve shows it, and a short tag in the curve's colour ("P2":
// the peak of Chanel2, "M4": the minimum of Chanel4). The numbers stand in
// the results table (MarkerTable), not on the plot.
//
// A tag is placed beside its circle where it covers no curve, no other tag
// and no circle, at every full redraw (a zoom or a resize moves the curves
// under it); where no such place is near, the circle goes without its tag.
// Circles and tags live on a layer of their own, under the cursor's readout.
class ResponseMarkers : public QObject
{
    Q_OBJECT

public:
    struct Marker
    {
        QColor colour;
        QString tag;
        double frequency = 0.0;
        double value = ResponseMaths::noValue; // as the curve shows it; NaN: no circle
    };

    // A child of the plot.
    explicit ResponseMarkers(QCustomPlot *plot);

    // Shows these markers, and no others.
    void show(const QVector<Marker> &markers);

    static QString layerName();

private:
    void addItems();
    void placeTags();

    QCustomPlot *plot;
    // Null once the plot has begun to destroy its layers and items.
    QPointer<QCPLayer> layer;
    QVector<QCPItemTracer *> symbols;
    QVector<QCPItemText *> tags;
    int shown = 0;
};

#endif // TARVELO_RESPONSEMARKERS_H
