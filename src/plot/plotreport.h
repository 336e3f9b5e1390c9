#ifndef TARVELO_PLOTREPORT_H
#define TARVELO_PLOTREPORT_H

#include <QImage>

class QCustomPlot;
class QWidget;

// The plot as a report shows it: the plot as it is shown and, under it, the
// widget that stands under it on the screen to be read with it (the marker
// results, "markerTable", while it is shown).

// The widget to carry under the plot; null when none is shown.
QWidget *plotFooter(const QCustomPlot *plot);

// The plot's own picture with the footer's under it, at the screen's pixel
// ratio, on a white ground.
QImage plotReportImage(QCustomPlot *plot);

#endif // TARVELO_PLOTREPORT_H
