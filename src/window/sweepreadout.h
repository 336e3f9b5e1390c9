#ifndef TARVELO_SWEEPREADOUT_H
#define TARVELO_SWEEPREADOUT_H

class ExchangeData;
class QMainWindow;

namespace Ui {
class MainWindow;
}

// Adds to the sweep page what reads the measurement back: the cursor readout
// over the plot (PlotCursor) and the two copy actions (MeasurementCopy, with
// the table they take, MeasurementTableSource), all following START and STOP.
// Everything it creates belongs to the window.
void installSweepReadout(QMainWindow *window, Ui::MainWindow &ui, ExchangeData &exchange);

#endif // TARVELO_SWEEPREADOUT_H
