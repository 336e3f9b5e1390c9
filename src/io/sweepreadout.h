#ifndef TARVELO_SWEEPREADOUT_H
#define TARVELO_SWEEPREADOUT_H

class ExchangeData;
class QMainWindow;

namespace Ui {
class MainWindow;
}

// Adds to the sweep page what reads the measurement back: the cursor readout
// over the plot (PlotCursor), the two copy actions (MeasurementCopy) and the
// two save actions (MeasurementSave), with the table that both take
// (MeasurementTableSource), all following START and STOP.
// Everything it creates belongs to the window.
void installSweepReadout(QMainWindow *window, Ui::MainWindow &ui, ExchangeData &exchange);

#endif // TARVELO_SWEEPREADOUT_H
