#ifndef TARVELO_PLOTGROUND_H
#define TARVELO_PLOTGROUND_H

#include <QObject>

class QCustomPlot;

// Paints the plot's white ground itself, just before the plot paints.
//
// QCustomPlot fills its ground with its brush, antialiased, at every paint
// event, and that fill costs as much when a few pixels are repainted as when
// the whole plot is: it was most of the cost of repainting the cursor
// readout's place. A plain fill costs only the pixels repainted.
class PlotGround : public QObject
{
    Q_OBJECT

public:
    // A child of the plot; the ground looks as it did, white.
    explicit PlotGround(QCustomPlot *plot);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCustomPlot *plot;
};

#endif // TARVELO_PLOTGROUND_H
