// The frequency of a sweep point: the linear points the worker has always
// sent, and the geometric points of a logarithmic sweep, at both ends, rising
// and falling, and where a geometric sweep is impossible.

#include "sweeppoints.h"

#include <QtTest>

#include <cmath>
#include <limits>

class TestSweepPoints : public QObject
{
    Q_OBJECT

private slots:
    void linearPoints_data();
    void linearPoints();
    void logarithmicPoints_data();
    void logarithmicPoints();
    void logarithmicPointsRunOneWay_data();
    void logarithmicPointsRunOneWay();
    void unsignedFrequencies();
};

void TestSweepPoints::linearPoints_data()
{
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("stop");
    QTest::addColumn<int>("point");
    QTest::addColumn<double>("hz");
    QTest::newRow("first point is the start") << qint64(300000) << qint64(1000000) << 0 << 300000.0;
    QTest::newRow("point 1 of the default sweep")
        << qint64(300000) << qint64(1000000) << 1 << 300350.0;
    QTest::newRow("last point a step short of the stop")
        << qint64(300000) << qint64(1000000) << 1999 << 999650.0;
    QTest::newRow("falling") << qint64(1000000) << qint64(300000) << 1 << 999650.0;
    QTest::newRow("a fraction is kept") << qint64(30) << qint64(100) << 1 << 30.035;
    // The worker's own formula also takes the logarithmic flag's fallback.
    const qint64 min = std::numeric_limits<qint32>::min();
    const qint64 max = std::numeric_limits<qint32>::max();
    QTest::newRow("full 32-bit span, no overflow")
        << min << max << 1999 << min + (double(max) - double(min)) / 2000.0 * 1999;
}

void TestSweepPoints::linearPoints()
{
    QFETCH(qint64, start);
    QFETCH(qint64, stop);
    QFETCH(int, point);
    QFETCH(double, hz);
    QCOMPARE(sweepPointFrequency(start, stop, point, false), hz);
}

void TestSweepPoints::logarithmicPoints_data()
{
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("stop");
    QTest::addColumn<int>("point");
    QTest::addColumn<double>("hz");
    // Both ends are the start and stop themselves.
    QTest::newRow("rising, point 0") << qint64(1000) << qint64(10000000) << 0 << 1000.0;
    QTest::newRow("rising, point 1") << qint64(1000) << qint64(10000000) << 1 << 1005.0;
    QTest::newRow("rising, point 1998") << qint64(1000) << qint64(10000000) << 1998 << 9954031.0;
    QTest::newRow("rising, point 1999") << qint64(1000) << qint64(10000000) << 1999 << 10000000.0;
    QTest::newRow("falling, point 0") << qint64(10000000) << qint64(1000) << 0 << 10000000.0;
    QTest::newRow("falling, point 1") << qint64(10000000) << qint64(1000) << 1 << 9954031.0;
    QTest::newRow("falling, point 1999") << qint64(10000000) << qint64(1000) << 1999 << 1000.0;
    // The middle point of a sweep over two decades is the geometric middle.
    QTest::newRow("two decades, middle of the exponent")
        << qint64(100) << qint64(10000) << 1999 / 2
        << std::round(100 * std::pow(100.0, 999.0 / 1999));
    QTest::newRow("form's full range, point 1999")
        << qint64(30) << qint64(40000000) << 1999 << 40000000.0;
    QTest::newRow("start equal to stop") << qint64(300000) << qint64(300000) << 1234 << 300000.0;
    // No geometric sweep reaches 0 Hz: the linear points stand in.
    QTest::newRow("start 0 gives the linear points") << qint64(0) << qint64(2000) << 7 << 7.0;
    QTest::newRow("stop 0 gives the linear points") << qint64(2000) << qint64(0) << 7 << 1993.0;
    QTest::newRow("negative start gives the linear points")
        << qint64(-1000) << qint64(1000) << 1000 << 0.0;
}

void TestSweepPoints::logarithmicPoints()
{
    QFETCH(qint64, start);
    QFETCH(qint64, stop);
    QFETCH(int, point);
    QFETCH(double, hz);
    QCOMPARE(sweepPointFrequency(start, stop, point, true), hz);
}

void TestSweepPoints::logarithmicPointsRunOneWay_data()
{
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("stop");
    QTest::newRow("rising over the form's range") << qint64(30) << qint64(40000000);
    QTest::newRow("falling over the form's range") << qint64(40000000) << qint64(30);
    QTest::newRow("a narrow span repeats whole Hz") << qint64(1000) << qint64(1100);
}

// Every point is whole Hz, against the formula worked out here, and the
// points never turn back.
void TestSweepPoints::logarithmicPointsRunOneWay()
{
    QFETCH(qint64, start);
    QFETCH(qint64, stop);
    double previous = double(start);
    for (int point = 0; point < 2000; ++point) {
        const double hz = sweepPointFrequency(start, stop, point, true);
        const double expected =
            std::round(double(start) * std::pow(double(stop) / double(start), point / 1999.0));
        QCOMPARE(hz, expected);
        QVERIFY2(stop > start ? hz >= previous : hz <= previous,
                 qPrintable(QString::number(point)));
        previous = hz;
    }
    QCOMPARE(previous, double(stop));
}

// The command line holds frequencies as unsigned 32-bit values.
void TestSweepPoints::unsignedFrequencies()
{
    const quint32 start = 30;
    const quint32 stop = 4000000000u; // beyond the signed range
    QCOMPARE(sweepPointFrequency(start, stop, 1999, true), 4000000000.0);
    QCOMPARE(sweepPointFrequency(start, stop, 1000, false), 30 + (4000000000.0 - 30) / 2);
}

QTEST_APPLESS_MAIN(TestSweepPoints)
#include "tst_sweeppoints.moc"
