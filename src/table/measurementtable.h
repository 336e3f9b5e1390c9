#ifndef TARVELO_MEASUREMENTTABLE_H
#define TARVELO_MEASUREMENTTABLE_H

// The table of a sweep that leaves the program: "Copy data" puts it on the
// clipboard tab-separated, "Save data…" writes it to a CSV file. Both take it
// from MeasurementTableSource, so that they always hold the same columns and
// rows, and write its numbers the same way.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class ExchangeData;

// The sweep's points in rising frequency (points of equal frequency in
// sweep order): the header ("Freq Hz", then one name per column), the
// frequencies, and one column of values per channel, each as long as
// `frequencies`. A value that is not a finite number is written as an
// empty field.
struct MeasurementTable
{
    QStringList header;
    QVector<double> frequencies;
    QVector<QVector<double>> columns;
    // Digits after the point of the columns' values; -1: each value in full,
    // as readings are (frequencies are always whole Hz).
    int decimals = -1;
};

// How the table shows a channel's readings. By default, as measured. A view
// in another unit (dB against a reference, say) gives `values`, which turns
// one channel's readings into what the table shows, and `headerSuffix`,
// which follows the channel's name in the header (" dB" gives "Chanel1 dB").
//
// `values` is called once per channel while the table is built, on the
// window's thread, with the frequencies and readings in the shared state's
// order (the order in which the sweep measures them, before the table sorts
// them), and must return one value per point in that same order: NaN where
// the value is undefined (it is then written as an empty field). It must not
// touch the shared state: the table is taken before it is called.
struct MeasurementValueView
{
    using Values = std::function<QVector<double>(int channel, const QVector<double> &frequencies,
                                                 const QVector<double> &readings)>;
    Values values;
    QString headerSuffix;
    // Digits after the point the view's values are written with; -1: in full.
    int decimals = -1;
};

// Takes the sweep's frequencies and the given channels' readings from the
// shared state (each copied under the shared state's own lock, as every
// reader does; while averaging, the means over passes, see sweepReadings),
// then builds the table through the view. Nothing is held once
// it returns: the caller formats and writes the table without any lock.
MeasurementTable takeMeasurementTable(ExchangeData &exchange, const QVector<int> &channels,
                                      const QStringList &channelNames,
                                      const MeasurementValueView &view = MeasurementValueView());

// The table as "Copy data" puts it on the clipboard: tab-separated, every
// line ended by a line feed.
QString tableAsTabSeparated(const MeasurementTable &table);

// The table as "Save data…" writes it: CSV (comma-separated, fields quoted
// where they need it, "." as decimal point and no digit grouping, whatever
// the person's locale), UTF-8, every line ended by a line feed.
QByteArray tableAsCsv(const MeasurementTable &table);

// Which sweep the table holds, and in which view, for everything that takes
// it out of the window. Its columns are the channels enabled while a sweep
// runs; after STOP, those that were enabled when it ended (a box ticked
// afterwards names a channel that this sweep did not measure). The readings
// stay in the shared state after STOP, so the last sweep can be taken until
// the next START.
class MeasurementTableSource : public QObject
{
    Q_OBJECT

public:
    MeasurementTableSource(ExchangeData &exchange, const QStringList &channelNames,
                           QObject *parent);

    void sweepStarted();
    void sweepStopped();

    // The view the table is shown in from now on; an empty view shows the
    // readings as measured.
    void setValueView(const MeasurementValueView &view);

    // The last sweep's table, taken now.
    MeasurementTable take() const;

private:
    QVector<int> sweepChannels() const;

    ExchangeData &exchange;
    QStringList channelNames;
    MeasurementValueView view;
    bool sweeping = false;
    QVector<int> channelsAtStop;
};

#endif // TARVELO_MEASUREMENTTABLE_H
