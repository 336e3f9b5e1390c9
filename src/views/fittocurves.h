#ifndef TARVELO_FITTOCURVES_H
#define TARVELO_FITTOCURVES_H

#include <QObject>

class QAction;
class QCustomPlot;
class QMainWindow;

namespace Ui {
class MainWindow;
}

// "Fit to curves" (`actionFitAxes`): both axes fitted, with a small margin,
// to every curve as the plot shows it (readings or dB, the sweep's graphs,
// the kept sweep and the references), during a sweep and after it. In the
// plot's menu and on the tool bar (shown there on the sweep page only); a
// double-click on the plot does the same.
class FitToCurves : public QObject
{
    Q_OBJECT

public:
    FitToCurves(QMainWindow *window, Ui::MainWindow &ui);

    QAction *action() const { return fitAction; }

private:
    void fit();

    QCustomPlot *plot;
    QAction *fitAction;
};

#endif // TARVELO_FITTOCURVES_H
