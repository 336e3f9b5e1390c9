#ifndef TARVELO_MEASUREMENTCOPY_H
#define TARVELO_MEASUREMENTCOPY_H

#include <QObject>
#include <QStringList>
#include <QVector>

class ExchangeData;
class QAction;
class QCustomPlot;
class QMainWindow;
class QWidget;

// The measurement taken out of the window through the clipboard: the last
// sweep's readings as a tab-separated table ("Copy data", Ctrl+C on the sweep
// page) and the plot as it is shown ("Copy image"). Both actions belong to
// the window and are offered in the plot's context menu; they stay disabled
// until the first sweep has begun.
//
// The readings stay in the shared state after STOP, so the last sweep can be
// copied until the next START. Its columns are the channels enabled while it
// runs; after STOP, those that were enabled when it ended (a box ticked
// afterwards names a channel that this sweep did not measure).
class MeasurementCopy : public QObject
{
    Q_OBJECT

public:
    MeasurementCopy(QMainWindow *window, QWidget *sweepPage, QCustomPlot *plot,
                    ExchangeData &exchange, const QStringList &channelNames);

    void sweepStarted();
    void sweepStopped();

private:
    // The table as "Copy data" puts it on the clipboard.
    QString table() const;

    // A header line ("Freq Hz", then the columns' names), then one line per
    // point in rising frequency (points of equal frequency in sweep order):
    // the frequency and each column's reading, tab-separated. Every line
    // ends with a line feed.
    static QString formatTable(const QVector<double> &frequencies, const QStringList &names,
                               const QVector<QVector<double>> &columns);

    QAction *createAction(QMainWindow *window, const QString &objectName, const QString &text);
    QVector<int> copiedChannels() const;
    void copyData() const;
    void copyImage() const;

    QCustomPlot *plot;
    ExchangeData &exchange;
    QStringList channelNames;
    QAction *copyDataAction;
    QAction *copyImageAction;
    bool sweeping = false;
    QVector<int> channelsAtStop;
};

#endif // TARVELO_MEASUREMENTCOPY_H
