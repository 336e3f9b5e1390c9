/*
 * Turns the sweep's shared data into a table in rising frequency and writes it as tab-separated
 * text or CSV. takeMeasurementTable copies the axis and the readings, lets the view convert them
 * in sweep order, and only then applies one common order to the frequencies and every column,
 * which keeps the rows aligned. MeasurementTableSource chooses the channels: the enabled ones
 * during a sweep, those noted at STOP afterwards.
 */
#include "measurementtable.h"

#include "exchangedata.h"
#include "measurementtext.h"
#include "sweepreadings.h"

#include <QtNumeric>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// The point indices in rising frequency, points of equal frequency in sweep
// order (a sweep over a range narrower than its point count repeats them).
QVector<int> risingOrder(const QVector<double> &frequencies)
{
    // Indices are sorted rather than values, so that one order serves all columns: frequencies
    // 100, 300, 200 give 0, 2, 1.
    QVector<int> order(frequencies.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return frequencies[a] < frequencies[b]; });
    return order;
}

QVector<double> inOrder(const QVector<double> &values, const QVector<int> &order)
{
    QVector<double> ordered;
    ordered.reserve(order.size());
    // A column shorter than the order is filled up with NaN, which cellText turns into an empty
    // field.
    for (const int point : order)
        ordered << values.value(point, qQNaN());
    return ordered;
}

// A number of the table; empty where the view has none.
QString cellText(double value, int decimals)
{
    if (!std::isfinite(value))
        return QString();
    // Negative decimals select the format of plain readings.
    return decimals < 0 ? readingText(value) : decimalText(value, decimals);
}

// RFC 4180: a field holding a separator, a quote or a line break is quoted,
// its quotes doubled.
QString csvField(const QString &text)
{
    static const QString special = QStringLiteral(",\"\r\n");
    if (std::none_of(text.begin(), text.end(), [](QChar c) { return special.contains(c); }))
        return text;
    QString quoted = text;
    // The inner quotes are doubled before the outer pair is added, or that pair would be doubled
    // too: a"b becomes "a""b".
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// The header line and one line per point, the fields passed through `field`
// and joined by `separator`, every line ended by a line feed.
QString formatLines(const MeasurementTable &table, QChar separator,
                    const std::function<QString(const QString &)> &field)
{
    const QChar lineEnd(QLatin1Char('\n'));
    QStringList fields;
    for (const QString &name : table.header)
        fields << field(name);
    QString text = fields.join(separator) + lineEnd;
    // The frequencies set the number of rows; a column that ends early gives empty fields.
    for (int row = 0; row < table.frequencies.size(); ++row) {
        // Frequencies ignore table.decimals, which holds for the value columns only.
        text += field(cellText(table.frequencies[row], -1));
        for (const QVector<double> &column : table.columns)
            text += separator + field(cellText(column.value(row, qQNaN()), table.decimals));
        text += lineEnd;
    }
    return text;
}

} // namespace

MeasurementTable takeMeasurementTable(ExchangeData &exchange, const QVector<int> &channels,
                                      const QStringList &channelNames,
                                      const MeasurementValueView &view)
{
    const QVector<double> frequencies = exchange.getFreqAxis();
    QVector<QVector<double>> readings;
    for (const int ch : channels)
        readings << sweepReadings(exchange, ch);

    const QVector<int> order = risingOrder(frequencies);
    MeasurementTable table;
    table.header << QStringLiteral("Freq Hz");
    table.frequencies = inOrder(frequencies, order);
    // Without a conversion the columns hold the readings themselves, so the view's decimals do not
    // apply.
    table.decimals = view.values ? view.decimals : -1;
    for (int i = 0; i < channels.size(); ++i) {
        const int ch = channels[i];
        // Names are looked up by channel number, readings by position: for channels 0 and 3, i = 1
        // takes name 3 and readings[1].
        table.header << channelNames.value(ch) + view.headerSuffix;
        // The conversion gets frequencies and readings still in sweep order, index matching index;
        // sorting either one earlier would pair them wrongly.
        const QVector<double> shown =
            view.values ? view.values(ch, frequencies, readings[i]) : readings[i];
        table.columns << inOrder(shown, order);
    }
    return table;
}

QString tableAsTabSeparated(const MeasurementTable &table)
{
    return formatLines(table, QLatin1Char('\t'), [](const QString &text) { return text; });
}

QByteArray tableAsCsv(const MeasurementTable &table)
{
    return formatLines(table, QLatin1Char(','), csvField).toUtf8();
}

MeasurementTableSource::MeasurementTableSource(ExchangeData &exchange,
                                               const QStringList &channelNames, QObject *parent)
    : QObject(parent), exchange(exchange), channelNames(channelNames)
{
    setObjectName(QStringLiteral("measurementTable"));
}

void MeasurementTableSource::sweepStarted()
{
    sweeping = true;
}

void MeasurementTableSource::sweepStopped()
{
    // Must come before sweeping is cleared: after that, sweepChannels would return the old list
    // instead of the channels enabled now.
    channelsAtStop = sweepChannels();
    sweeping = false;
}

void MeasurementTableSource::setValueView(const MeasurementValueView &newView)
{
    view = newView;
}

MeasurementTable MeasurementTableSource::take() const
{
    return takeMeasurementTable(exchange, sweepChannels(), channelNames, view);
}

QVector<int> MeasurementTableSource::sweepChannels() const
{
    // Switching a channel on or off after STOP therefore leaves the kept sweep's columns
    // unchanged.
    if (!sweeping)
        return channelsAtStop;
    QVector<int> channels;
    for (int ch = 0; ch < ExchangeData::channelCount; ++ch) {
        if (exchange.isChannelEnabled(ch))
            channels << ch;
    }
    return channels;
}
