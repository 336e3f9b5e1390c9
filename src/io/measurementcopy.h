#ifndef TARVELO_MEASUREMENTCOPY_H
#define TARVELO_MEASUREMENTCOPY_H

#include <QObject>

class MeasurementTableSource;
class QAction;
class QCustomPlot;
class QMainWindow;
class QWidget;

// The measurement taken out of the window through the clipboard: the last
// sweep's readings as a tab-separated table ("Copy data", Ctrl+C on the sweep
// page) and the plot as it is shown ("Copy image"). Both actions belong to
// the window and are offered in the plot's context menu; they stay disabled
// until the first sweep has begun. The table, and which sweep it holds, come
// from MeasurementTableSource.
class MeasurementCopy : public QObject
{
    Q_OBJECT

public:
    MeasurementCopy(QMainWindow *window, QWidget *sweepPage, QCustomPlot *plot,
                    const MeasurementTableSource *table);

    void sweepStarted();

private:
    void copyData() const;
    void copyImage() const;

    QCustomPlot *plot;
    const MeasurementTableSource *table;
    QAction *copyDataAction;
    QAction *copyImageAction;
};

#endif // TARVELO_MEASUREMENTCOPY_H
