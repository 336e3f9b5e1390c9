#ifndef TARVELO_PLOTPAINT_H
#define TARVELO_PLOTPAINT_H

#include <QObject>

class QCustomPlot;
class QPaintEvent;

// Paints the plot's white ground, and a repaint of several rectangles.
//
// QCustomPlot fills its ground with its brush, antialiased, at every paint
// event, and that fill costs as much when a few pixels are repainted as when
// the whole plot is. Here the ground is a plain fill, which costs only the
// pixels repainted.
//
// A repaint of several rectangles (the cursor readout's old and new places)
// is painted one rectangle at a time: the plot's own paint would blend each
// of its buffers through a clip of several rectangles, the painter's slow
// path. Everything else is the plot's to paint.
class PlotPaint : public QObject
{
    Q_OBJECT

public:
    // A child of the plot; the ground looks as it did, white.
    explicit PlotPaint(QCustomPlot *plot);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool paintsRectByRect(const QPaintEvent &event) const;
    void paintRectByRect(const QPaintEvent &event);

    QCustomPlot *plot;
};

#endif // TARVELO_PLOTPAINT_H
