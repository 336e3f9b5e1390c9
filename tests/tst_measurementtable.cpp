// The table that "Copy data" and "Save data…" share, on a shared state whose
// worker is not running: the rows in rising frequency, the value view that
// turns readings into the shown unit, and the two ways of writing it (tabs
// for the clipboard, CSV for a file), with undefined values as empty fields,
// and numbers written the same under a locale with a decimal comma.

#include "exchangedata.h"
#include "measurementtable.h"

#include <QtTest>

#include <cmath>
#include <limits>

namespace {

const QStringList channelNames{QStringLiteral("Chanel1"), QStringLiteral("Chanel2"),
                               QStringLiteral("Chanel3"), QStringLiteral("Chanel4")};

// A falling sweep over fewer hertz than points: point i is at 3000 - i / 2,
// so pairs of points share a frequency. Channel ch reads 100 * ch + i.
void fillFallingSweep(ExchangeData &exchange)
{
    for (int i = 0; i < ExchangeData::pointCount; ++i) {
        exchange.setFreqAxisPoint(i, 3000 - i / 2);
        for (int ch = 0; ch < ExchangeData::channelCount; ++ch)
            exchange.setChannelPoint(ch, i, 100 * ch + i);
    }
}

} // namespace

class TestMeasurementTable : public QObject
{
    Q_OBJECT

private slots:
    void rowsRiseAndTiesKeepSweepOrder();
    void viewTurnsReadingsIntoTheShownUnit();
    void tabsAndCsvWriteTheSameTable();
    void csvQuotesFieldsThatNeedIt_data();
    void csvQuotesFieldsThatNeedIt();
    void undefinedValuesAreEmptyFields();
    void numbersAreTheSameInEveryLocale_data();
    void numbersAreTheSameInEveryLocale();
    void viewDecimalsReachTheTable();
};

void TestMeasurementTable::rowsRiseAndTiesKeepSweepOrder()
{
    ExchangeData exchange;
    fillFallingSweep(exchange);
    const MeasurementTable table = takeMeasurementTable(exchange, {0, 2}, channelNames);

    QCOMPARE(table.header, (QStringList{QStringLiteral("Freq Hz"), QStringLiteral("Chanel1"),
                                        QStringLiteral("Chanel3")}));
    QCOMPARE(table.columns.size(), 2);
    // The last two points (1998, 1999) are at the lowest frequency, 2001 Hz,
    // and come first, 1998 before 1999.
    const int rows = ExchangeData::pointCount;
    QCOMPARE(table.frequencies.size(), rows);
    for (int row = 0; row < rows; ++row) {
        const int point = (rows - 2 - row / 2 * 2) + row % 2;
        QCOMPARE(table.frequencies[row], double(3000 - point / 2));
        QCOMPARE(table.columns[0][row], double(point));
        QCOMPARE(table.columns[1][row], double(200 + point));
    }
}

// The view sees each channel's readings as the shared state holds them, in
// sweep order, and its values are sorted with the frequencies.
void TestMeasurementTable::viewTurnsReadingsIntoTheShownUnit()
{
    ExchangeData exchange;
    fillFallingSweep(exchange);
    const QVector<double> storedFrequencies = exchange.getFreqAxis();
    QVector<int> seenChannels;
    MeasurementValueView view;
    view.headerSuffix = QStringLiteral(" dB");
    view.values = [&](int channel, const QVector<double> &frequencies,
                      const QVector<double> &readings) {
        seenChannels << channel;
        [&] {
            QCOMPARE(frequencies, storedFrequencies);
            QCOMPARE(readings, exchange.getChannelData(channel));
        }();
        QVector<double> shown;
        for (const double reading : readings)
            shown << 20.0 * std::log10(reading / 1000.0);
        return shown;
    };
    const MeasurementTable table = takeMeasurementTable(exchange, {1, 3}, channelNames, view);
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(seenChannels, (QVector<int>{1, 3}));
    QCOMPARE(table.header, (QStringList{QStringLiteral("Freq Hz"), QStringLiteral("Chanel2 dB"),
                                        QStringLiteral("Chanel4 dB")}));
    // Row 0 is point 1998: Chanel2 reads 2098, Chanel4 2298.
    QCOMPARE(table.columns[0][0], 20.0 * std::log10(2098 / 1000.0));
    QCOMPARE(table.columns[1][0], 20.0 * std::log10(2298 / 1000.0));
    const QStringList firstRow =
        tableAsTabSeparated(table).section(QLatin1Char('\n'), 1, 1).split(QLatin1Char('\t'));
    QCOMPARE(firstRow.size(), 3);
    QCOMPARE(firstRow[1].toDouble(), table.columns[0][0]);
}

void TestMeasurementTable::tabsAndCsvWriteTheSameTable()
{
    ExchangeData exchange;
    fillFallingSweep(exchange);
    const MeasurementTable table = takeMeasurementTable(exchange, {0, 1, 2, 3}, channelNames);
    const QString tabs = tableAsTabSeparated(table);
    const QByteArray csv = tableAsCsv(table);

    QVERIFY(tabs.endsWith(QLatin1Char('\n')));
    QCOMPARE(tabs.count(QLatin1Char('\n')), 2001);
    QVERIFY(!csv.contains('\r'));
    QCOMPARE(QString::fromUtf8(csv), QString(tabs).replace(QLatin1Char('\t'), QLatin1Char(',')));
    QVERIFY(tabs.startsWith(QStringLiteral("Freq Hz\tChanel1\tChanel2\tChanel3\tChanel4\n"
                                           "2001\t1998\t2098\t2198\t2298\n")));
}

void TestMeasurementTable::csvQuotesFieldsThatNeedIt_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("field");

    QTest::newRow("plain") << QStringLiteral("In 1") << QByteArray("In 1");
    QTest::newRow("comma") << QStringLiteral("In 1, left") << QByteArray("\"In 1, left\"");
    QTest::newRow("quote") << QStringLiteral("In \"A\"") << QByteArray("\"In \"\"A\"\"\"");
    QTest::newRow("line feed") << QStringLiteral("In\n1") << QByteArray("\"In\n1\"");
    QTest::newRow("non-ASCII, UTF-8")
        << QStringLiteral("Eingang \u00b5V") << QByteArray("Eingang \xc2\xb5V");
}

void TestMeasurementTable::csvQuotesFieldsThatNeedIt()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, field);
    MeasurementTable table;
    table.header = QStringList{QStringLiteral("Freq Hz"), name};
    table.frequencies = {1000.0};
    table.columns = {{42.0}};
    QCOMPARE(tableAsCsv(table), QByteArray("Freq Hz," + field + "\n1000,42\n"));
}

// NaN (no value at that point), infinities and a column shorter than the
// frequencies are written as nothing between the separators.
void TestMeasurementTable::undefinedValuesAreEmptyFields()
{
    MeasurementTable table;
    table.header =
        QStringList{QStringLiteral("Freq Hz"), QStringLiteral("A dB"), QStringLiteral("B dB")};
    table.frequencies = {100.0, 200.0, 300.0};
    table.columns = {{std::numeric_limits<double>::quiet_NaN(), -6.0205999132796239,
                      -std::numeric_limits<double>::infinity()},
                     {0.5}};
    const QString expected = QStringLiteral("Freq Hz\tA dB\tB dB\n"
                                            "100\t\t0.5\n"
                                            "200\t-6.02059991327962\t\n"
                                            "300\t\t\n");
    QCOMPARE(tableAsTabSeparated(table), expected);
    QCOMPARE(tableAsCsv(table),
             QString(expected).replace(QLatin1Char('\t'), QLatin1Char(',')).toUtf8());
}

void TestMeasurementTable::numbersAreTheSameInEveryLocale_data()
{
    QTest::addColumn<double>("frequency");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("row");

    QTest::newRow("a dB value to a thousandth")
        << 300350.0 << -0.0347783833532582 << 3 << QStringLiteral("300350,-0.035");
    QTest::newRow("rounded up") << 1000.0 << 12.34567 << 3 << QStringLiteral("1000,12.346");
    QTest::newRow("no sign on a zero") << 1000.0 << -0.0004 << 3 << QStringLiteral("1000,0.000");
    QTest::newRow("no digit grouping")
        << 40000000.0 << 1234.5 << 3 << QStringLiteral("40000000,1234.500");
    QTest::newRow("a reading, whole")
        << 1234567.0 << 1023.0 << -1 << QStringLiteral("1234567,1023");
    QTest::newRow("a mean of readings, in full")
        << 1234567.0 << 511.25 << -1 << QStringLiteral("1234567,511.25");
}

// main() runs the test under a German locale, whose decimal separator is a
// comma and whose numbers are grouped by points: neither reaches the table.
void TestMeasurementTable::numbersAreTheSameInEveryLocale()
{
    QFETCH(double, frequency);
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, row);
    QCOMPARE(QLocale().decimalPoint(), QLatin1Char(','));
    QCOMPARE(QLocale::system().decimalPoint(), QLatin1Char(','));
    MeasurementTable table;
    table.header = QStringList{QStringLiteral("Freq Hz"), QStringLiteral("Chanel1 dB")};
    table.frequencies = {frequency};
    table.columns = {{value}};
    table.decimals = decimals;
    QCOMPARE(QString::fromUtf8(tableAsCsv(table)).section(QLatin1Char('\n'), 1, 1), row);
    QCOMPARE(tableAsTabSeparated(table).section(QLatin1Char('\n'), 1, 1),
             QString(row).replace(QLatin1Char(','), QLatin1Char('\t')));
}

// A view's decimals apply to the values it gives; without a view, readings
// are written in full.
void TestMeasurementTable::viewDecimalsReachTheTable()
{
    ExchangeData exchange;
    fillFallingSweep(exchange);
    MeasurementValueView view;
    view.decimals = 3;
    QCOMPARE(takeMeasurementTable(exchange, {0}, channelNames, view).decimals, -1);
    view.values = [](int, const QVector<double> &, const QVector<double> &readings) {
        QVector<double> shown;
        for (const double reading : readings)
            shown << reading / 3.0;
        return shown;
    };
    const MeasurementTable table = takeMeasurementTable(exchange, {0}, channelNames, view);
    QCOMPARE(table.decimals, 3);
    // Row 0 is point 1998, reading 1998 / 3.
    QCOMPARE(tableAsTabSeparated(table).section(QLatin1Char('\n'), 1, 1),
             QStringLiteral("2001\t666.000"));
}

int main(int argc, char *argv[])
{
    // The person's locale, as the environment gives it, and Qt's default.
    qputenv("LC_ALL", "de_DE.UTF-8");
    qputenv("LANG", "de_DE.UTF-8");
    QCoreApplication application(argc, argv);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TestMeasurementTable test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_measurementtable.moc"
