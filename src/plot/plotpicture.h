#ifndef TARVELO_PLOTPICTURE_H
#define TARVELO_PLOTPICTURE_H

#include <QObject>
#include <QPicture>

class QCustomPlot;
class QPaintDevice;
class QPainter;

// The response plot as it is shown, as drawing commands rather than pixels,
// for a picture that stays sharp at any size (a PDF).
//
// From STOP to the next START the drawing is recorded whenever the plot draws
// itself (and at STOP) and held: it is always what the screen shows, the
// sweep kept after STOP included. During a sweep it is recorded when asked
// for.
class PlotPicture : public QObject
{
    Q_OBJECT

public:
    // A child of the plot.
    explicit PlotPicture(QCustomPlot *plot);

    // Records the plot as it stands and holds that drawing, recorded anew at
    // every redraw of the plot, until release().
    void hold();
    void release();

    // Draws the plot as shown onto the device, on a white ground, one device
    // unit to a pixel of the plot. False when the device cannot be painted on.
    bool paint(QPaintDevice *device) const;
    // The same with a painter already begun on the device.
    void paint(QPainter &painter) const;

private:
    QPicture record() const;

    QCustomPlot *plot;
    QPicture held;
    bool holding = false;
};

#endif // TARVELO_PLOTPICTURE_H
