// The measurement maths on small curves whose answers are worked out by hand:
// dB with its gaps, a reference taken at matching frequencies, the peak with
// its -3 dB band, bandwidth and Q (ties, a plateau, gaps, a side that never
// falls 3 dB, a curve of zeros, a single point), the minimum with its depth,
// and which points of a running sweep count as measured.

#include "responsemaths.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace ResponseMaths;

namespace {

// Marks a point without a value. NaN is unequal even to itself, so it has to be tested with
// std::isnan, never with ==.
const double gap = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// Equal to a millionth, or both NaN.
bool sameNumber(double actual, double expected)
{
    // An expected gap is settled first, because the comparison below is false for NaN. For the
    // same reason a NaN result fails there against an expected number.
    if (std::isnan(expected))
        return std::isnan(actual);
    // The tolerance is absolute up to 1 and relative above it: an expected 0.5 allows 1e-6, an
    // expected 100 allows 1e-4.
    return std::fabs(actual - expected) <= 1e-6 * std::max(1.0, std::fabs(expected));
}

QString numbers(const QVector<double> &values)
{
    QStringList texts;
    for (const double value : values)
        texts << QString::number(value, 'g', 10);
    return texts.join(QLatin1Char(' '));
}

// A macro and not a function, because QVERIFY2 returns from the function it stands in, which must
// be the test slot itself. Both arguments appear twice in the expansion, so they should have no
// side effects.
#define COMPARE_NUMBER(actual, expected)                                                           \
    QVERIFY2(sameNumber(actual, expected),                                                         \
             qPrintable(QStringLiteral(#actual " is %1, expected %2")                              \
                            .arg(actual, 0, 'g', 12)                                               \
                            .arg(expected, 0, 'g', 12)))

// Each argument is evaluated once, into a local copy. Unequal sizes end the comparison before any
// element is read. Braces do not shield commas from the preprocessor, so an argument such as
// QVector<double>{1, 2} needs parentheses around it.
#define COMPARE_NUMBERS(actual, expected)                                                          \
    do {                                                                                           \
        const QVector<double> got = (actual);                                                      \
        const QVector<double> want = (expected);                                                   \
        bool same = got.size() == want.size();                                                     \
        for (int i = 0; same && i < got.size(); ++i)                                               \
            same = sameNumber(got[i], want[i]);                                                    \
        QVERIFY2(                                                                                  \
            same,                                                                                  \
            qPrintable(QStringLiteral("got %1, expected %2").arg(numbers(got), numbers(want))));   \
    } while (false)

// The even steps of 100 Hz turn a fraction of the way between two points directly into Hz:
// 0.5857864 of a step is 58.57864 Hz.
const QVector<double> fiveFrequencies{100, 200, 300, 400, 500};

} // namespace

// Feeds short curves and sweep positions to the ResponseMaths functions and compares the results
// within a small tolerance. A NaN in a curve is a point without a value, and a NaN among the
// expected results means that the function must report none. Except for decibelCurves, each test
// takes its rows from the _data slot of the same name. Markers and coverage objects are local to a
// test, so no row sees what another left.
class TestResponseMaths : public QObject
{
    Q_OBJECT

private slots:
    void decibelsOfTwoNumbers_data();
    void decibelsOfTwoNumbers();
    void decibelCurves();
    void referenceAtFrequencies_data();
    void referenceAtFrequencies();
    void peakAndBand_data();
    void peakAndBand();
    void minimumAndDepth_data();
    void minimumAndDepth();
    void sweepCoverage_data();
    void sweepCoverage();
    void limitedSweepCoverage_data();
    void limitedSweepCoverage();
};

void TestResponseMaths::decibelsOfTwoNumbers_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("reference");
    QTest::addColumn<double>("expected");

    // The result is 20 * log10(value / reference): 100 over 10 gives 20 dB.
    QTest::newRow("ten times") << 100.0 << 10.0 << 20.0;
    QTest::newRow("a tenth") << 10.0 << 100.0 << -20.0;
    QTest::newRow("equal") << 7.0 << 7.0 << 0.0;
    QTest::newRow("half power") << 1.0 << std::sqrt(2.0) << -3.0102999566;
    // From here on one side is zero, negative, infinite or missing. The answer must be a gap, not
    // the infinity that a logarithm of zero or a division by zero would give.
    QTest::newRow("zero reading") << 0.0 << 10.0 << gap;
    QTest::newRow("zero reference") << 10.0 << 0.0 << gap;
    QTest::newRow("both zero") << 0.0 << 0.0 << gap;
    QTest::newRow("negative") << -5.0 << 10.0 << gap;
    QTest::newRow("infinite reading") << inf << 10.0 << gap;
    QTest::newRow("infinite reference") << 10.0 << inf << gap;
    QTest::newRow("no reading") << gap << 10.0 << gap;
    QTest::newRow("no reference") << 10.0 << gap << gap;
}

void TestResponseMaths::decibelsOfTwoNumbers()
{
    QFETCH(double, value);
    QFETCH(double, reference);
    QFETCH(double, expected);
    COMPARE_NUMBER(decibels(value, reference), expected);
}

void TestResponseMaths::decibelCurves()
{
    // Against the highest reading (100): the peak is 0 dB; zeros and gaps stay gaps.
    COMPARE_NUMBERS(decibelsAgainstPeak({10, 100, 0, gap, 1}),
                    (QVector<double>{-20, 0, gap, gap, -40}));
    // A curve of zeros has no peak to stand against.
    COMPARE_NUMBERS(decibelsAgainstPeak({0, 0, 0}), (QVector<double>{gap, gap, gap}));
    // An empty curve gives an empty result, not a single gap.
    COMPARE_NUMBERS(decibelsAgainstPeak({}), QVector<double>());
    // Point by point against a reference; a missing or zero reference is a gap.
    COMPARE_NUMBERS(decibelsAgainst({100, 10, 50, 50}, {10, 10, 0, gap}),
                    (QVector<double>{20, 0, gap, gap}));
    // The reference may be shorter than the curve: the result keeps the curve's length, and the
    // point without a partner becomes a gap.
    COMPARE_NUMBERS(decibelsAgainst({100, 10}, {10}), (QVector<double>{20, gap}));
    // Unlike decibels, a ratio accepts a zero reading: 0 / 5 is 0. A zero reference is still a
    // gap.
    COMPARE_NUMBERS(ratios({100, 10, 50, 0}, {10, 0, gap, 5}), (QVector<double>{10, gap, gap, 0}));
    COMPARE_NUMBER(highestValue({gap, 3, gap, 8, 8, 2}), 8.0);
    // With nothing but gaps there is no highest value, and NaN says so.
    COMPARE_NUMBER(highestValue({gap, gap}), gap);
}

void TestResponseMaths::referenceAtFrequencies_data()
{
    QTest::addColumn<QVector<double>>("frequencies");
    QTest::addColumn<QVector<double>>("referenceFrequencies");
    QTest::addColumn<QVector<double>>("referenceValues");
    QTest::addColumn<QVector<double>>("expected");

    QTest::newRow("same points") << fiveFrequencies << fiveFrequencies
                                 << QVector<double>{1, 2, 3, 4, 5}
                                 << QVector<double>{1, 2, 3, 4, 5};
    QTest::newRow("overlapping range: a gap beyond the span")
        << QVector<double>{100, 200, 300, 450} << QVector<double>{200, 300, 400}
        << QVector<double>{7, 8, 9} << QVector<double>{gap, 7, 8, gap};
    // 200 lies halfway between 150 and 250, so it gets 7.5. 100 and 260 lie outside the
    // reference's span and are not extrapolated.
    QTest::newRow("other range: between points")
        << QVector<double>{100, 200, 260} << QVector<double>{150, 250} << QVector<double>{7, 8}
        << QVector<double>{gap, 7.5, gap};
    // 175 is three quarters of the way from 10 to 20, giving 17.5. 260 is 0.6 of the way from 20
    // to 40, giving 32. 300 is the last reference point itself and still counts as inside.
    QTest::newRow("linear in frequency")
        << QVector<double>{150, 175, 260, 300} << QVector<double>{100, 200, 300}
        << QVector<double>{10, 20, 40} << QVector<double>{15, 17.5, 32, 40};
    // 150 and 250 would each need the missing value at 200 for their line. 300 falls exactly on a
    // point, so the gap beside it does not matter.
    QTest::newRow("a gap beside stays a gap")
        << QVector<double>{150, 200, 250, 300} << QVector<double>{100, 200, 300}
        << QVector<double>{10, gap, 40} << QVector<double>{gap, gap, gap, 40};
    // Both requests for 30 get 5, and the 6 is not used. Between two points of equal frequency
    // there is no width to interpolate over.
    QTest::newRow("repeated frequencies: the first")
        << QVector<double>{30, 30, 31} << QVector<double>{30, 30, 31} << QVector<double>{5, 6, 7}
        << QVector<double>{5, 5, 7};
    QTest::newRow("no reference") << QVector<double>{1, 2} << QVector<double>() << QVector<double>()
                                  << QVector<double>{gap, gap};
}

void TestResponseMaths::referenceAtFrequencies()
{
    QFETCH(QVector<double>, frequencies);
    QFETCH(QVector<double>, referenceFrequencies);
    QFETCH(QVector<double>, referenceValues);
    QFETCH(QVector<double>, expected);
    COMPARE_NUMBERS(referenceAt(frequencies, referenceFrequencies, referenceValues), expected);
}

// Expected band edges are where the straight line between the two points
// around the crossing meets peak / sqrt(2), worked out by hand: for a peak
// of 100 that is 70.7106781; the line from 100 down to 50 meets it
// 0.5857864 of the way, from 100 down to 0 0.2928932 of the way.
void TestResponseMaths::peakAndBand_data()
{
    QTest::addColumn<QVector<double>>("frequencies");
    QTest::addColumn<QVector<double>>("values");
    QTest::addColumn<int>("point");
    QTest::addColumn<double>("lower");     // NaN: beyond the sweep
    QTest::addColumn<double>("upper");     // NaN: beyond the sweep
    QTest::addColumn<double>("bandwidth"); // NaN: not shown
    QTest::addColumn<double>("q");

    // The edges lie 58.57864 Hz either side of 300. Q is the peak's frequency over the bandwidth:
    // 300 / 117.1572875 = 2.5606602.
    QTest::newRow("triangle") << fiveFrequencies << QVector<double>{0, 50, 100, 50, 0} << 2
                              << 241.4213562 << 358.5786438 << 117.1572875 << 2.5606602;
    // Two equal peaks: the one of lower frequency. Its band: 200 - 100 *
    // (80 - 56.5685425) / 70 below, 200 + 100 * (80 - 56.5685425) / 50 above.
    QTest::newRow("tie") << fiveFrequencies << QVector<double>{10, 80, 30, 80, 10} << 1
                         << 166.5264893 << 246.8629150 << 80.3364257 << 2.4895307;
    // A flat top: walked across to where it falls on the far side.
    QTest::newRow("plateau") << fiveFrequencies << QVector<double>{0, 100, 100, 100, 0} << 1
                             << 170.7106781 << 429.2893219 << 258.5786438 << 0.7734590;
    // The line below the peak runs from 300 straight to 100, past the gap: 0.2928932 of 200 Hz is
    // again 58.57864 Hz, so the results equal those of the triangle.
    QTest::newRow("gap skipped") << fiveFrequencies << QVector<double>{0, gap, 100, 50, 0} << 2
                                 << 241.4213562 << 358.5786438 << 117.1572875 << 2.5606602;
    // The reading at 200 is exactly peak / sqrt(2), so the edge is that point itself.
    QTest::newRow("crossing on a point")
        << fiveFrequencies << QVector<double>{0, 100 / std::sqrt(2.0), 100, 50, 0} << 2 << 200.0
        << 358.5786438 << 158.5786438 << 1.8918058;
    // Peak at the first point: nothing below it to fall on.
    QTest::newRow("low side beyond sweep")
        << fiveFrequencies << QVector<double>{100, 90, 80, 50, 10} << 0 << gap << 330.9644062 << gap
        << gap;
    // The last reading, 75, is still above 70.71, so there is no upper edge. One missing edge is
    // enough to leave bandwidth and Q without a value, although the lower edge is known.
    QTest::newRow("high side never falls 3 dB")
        << fiveFrequencies << QVector<double>{10, 100, 90, 80, 75} << 1 << 167.4563090 << gap << gap
        << gap;
    // A lone point is still a peak, but it has no neighbour on either side to fall to.
    QTest::newRow("single point") << QVector<double>{650} << QVector<double>{5} << 0 << gap << gap
                                  << gap << gap;
    // Falls only into gaps at the ends: still beyond the sweep.
    QTest::newRow("gaps at both ends") << fiveFrequencies << QVector<double>{gap, 90, 100, 95, gap}
                                       << 2 << gap << gap << gap << gap;
}

void TestResponseMaths::peakAndBand()
{
    QFETCH(QVector<double>, frequencies);
    QFETCH(QVector<double>, values);
    QFETCH(int, point);
    QFETCH(double, lower);
    QFETCH(double, upper);
    QFETCH(double, bandwidth);
    QFETCH(double, q);

    const PeakMarker peak = findPeak(frequencies, values);
    QCOMPARE(peak.point, point);
    // Every row has a peak, so its index can be used here without a check, unlike in
    // minimumAndDepth.
    COMPARE_NUMBER(peak.frequency, frequencies[point]);
    COMPARE_NUMBER(peak.value, values[point]);
    // This holds even where both edges are beyond the sweep, so hasBand does not mean that an edge
    // was found. The inSweep flag of each side tells that.
    QVERIFY(peak.hasBand);
    QCOMPARE(peak.lower.inSweep, !std::isnan(lower));
    QCOMPARE(peak.upper.inSweep, !std::isnan(upper));
    COMPARE_NUMBER(peak.lower.frequency, lower);
    COMPARE_NUMBER(peak.upper.frequency, upper);
    QCOMPARE(peak.hasBandwidth(), !std::isnan(bandwidth));
    COMPARE_NUMBER(peak.bandwidth(), bandwidth);
    COMPARE_NUMBER(peak.q(), q);
}

void TestResponseMaths::minimumAndDepth_data()
{
    QTest::addColumn<QVector<double>>("values");
    QTest::addColumn<int>("point"); // -1: none
    QTest::addColumn<double>("depth");

    // 100 at the higher end over 10: 20 dB.
    QTest::newRow("dip") << QVector<double>{100, 40, 10, 40, 80} << 2 << 20.0;
    QTest::newRow("tie") << QVector<double>{50, 5, 20, 5, 50} << 1 << 20.0;
    // The depth is measured from the higher of the two ends, here the last: 1000 / 0.5 = 2000,
    // which is 66.02 dB.
    QTest::newRow("higher end on the right")
        << QVector<double>{1, 2, 0.5, 100, 1000} << 2 << 66.0205999;
    // With gaps at the ends, the outermost real readings, 100 and 10, stand in for them: 100 / 1
    // is 40 dB.
    QTest::newRow("ends are gaps") << QVector<double>{gap, 100, 1, 10, gap} << 2 << 40.0;
    // The minimum may itself be an end; the depth then comes from the other one: 7 / 3 is 7.36 dB.
    QTest::newRow("minimum at an end") << QVector<double>{3, 4, 5, 6, 7} << 0 << 7.3595357;
    // A zero is a valid minimum and its point is reported, but no finite ratio to it exists, so
    // the depth is a gap.
    QTest::newRow("zero minimum: no depth") << QVector<double>{100, 0, 100, 50, 10} << 1 << gap;
    QTest::newRow("zeros") << QVector<double>{0, 0, 0, 0, 0} << 0 << gap;
    QTest::newRow("all gaps") << QVector<double>{gap, gap, gap, gap, gap} << -1 << gap;
}

void TestResponseMaths::minimumAndDepth()
{
    QFETCH(QVector<double>, values);
    QFETCH(int, point);
    QFETCH(double, depth);

    const MinimumMarker minimum = findMinimum(fiveFrequencies, values);
    QCOMPARE(minimum.point, point);
    QCOMPARE(minimum.found(), point >= 0);
    // Without the guard, the row of gaps would index the frequencies with -1.
    if (point >= 0)
        COMPARE_NUMBER(minimum.frequency, fiveFrequencies[point]);
    COMPARE_NUMBER(minimum.depth, depth);
}

void TestResponseMaths::sweepCoverage_data()
{
    QTest::addColumn<int>("laps");
    QTest::addColumn<int>("progress");
    QTest::addColumn<QVector<int>>("measured");
    QTest::addColumn<QVector<int>>("notMeasured");

    QTest::newRow("START") << 0 << 0 << QVector<int>{} << QVector<int>{-1, 0, 1, 1999};
    // Standing at point 5: 1 to 4 are measured, 5 may be in its exchange,
    // and 0 comes only after the last point.
    QTest::newRow("first round") << 0 << 5 << QVector<int>{1, 4} << QVector<int>{0, 5, 6, 1999};
    QTest::newRow("at the last point")
        << 0 << 1999 << QVector<int>{1, 1998} << QVector<int>{0, 1999};
    // The sweep has come round, yet point 0 may still be in its very first exchange, so it alone
    // does not count.
    QTest::newRow("point 0 the first time")
        << 1 << 0 << QVector<int>{1, 1998, 1999} << QVector<int>{0};
    QTest::newRow("come round") << 1 << 1 << QVector<int>{0, 1, 2, 1999} << QVector<int>{-1};
    // Now point 0 has a reading from the round before, which counts while the new one is being
    // taken.
    QTest::newRow("point 0 again") << 2 << 0 << QVector<int>{0, 1, 1999} << QVector<int>{};
}

void TestResponseMaths::sweepCoverage()
{
    QFETCH(int, laps);
    QFETCH(int, progress);
    QFETCH(QVector<int>, measured);
    QFETCH(QVector<int>, notMeasured);

    SweepCoverage coverage;
    // A single observation is enough: coverage follows from the position given, without having
    // seen the points before it.
    coverage.observe(laps, progress);
    for (const int point : measured)
        QVERIFY2(coverage.isMeasured(point), qPrintable(QString::number(point)));
    for (const int point : notMeasured)
        QVERIFY2(!coverage.isMeasured(point), qPrintable(QString::number(point)));
    // Coming round is not the same as full coverage: at lap 1, point 0 this is already true while
    // point 0 is unmeasured.
    QCOMPARE(coverage.hasWrapped(), laps > 0);
    // Point 1 is measured in every row but START, so the check after the restart shows that the
    // observation is forgotten.
    coverage.restart();
    QVERIFY(!coverage.isMeasured(1));
    QVERIFY(!coverage.hasWrapped());
}

void TestResponseMaths::limitedSweepCoverage_data()
{
    QTest::addColumn<int>("laps");
    QTest::addColumn<int>("progress");
    QTest::addColumn<bool>("finished");
    QTest::addColumn<QVector<int>>("measured");
    QTest::addColumn<QVector<int>>("notMeasured");

    QTest::newRow("START") << 0 << 0 << false << QVector<int>{} << QVector<int>{-1, 0, 1, 1999};
    // A single sweep measures point 0 first.
    QTest::newRow("first pass") << 0 << 5 << false << QVector<int>{0, 4}
                                << QVector<int>{5, 6, 1999};
    QTest::newRow("last point of the first pass")
        << 0 << 1999 << false << QVector<int>{0, 1998} << QVector<int>{1999};
    // Laps and progress equal those of the row above. Only the finished flag tells that the last
    // point's exchange is over, so that 1999 counts.
    QTest::newRow("finished after one pass")
        << 0 << 1999 << true << QVector<int>{0, 1, 1999} << QVector<int>{-1};
    // An endless sweep at this position would still lack point 0; here it was measured at the
    // start of the first pass.
    QTest::newRow("second pass at point 0")
        << 1 << 0 << false << QVector<int>{0, 1, 1999} << QVector<int>{-1};
}

// A sweep of limited passes; an endless sweep's observation afterwards
// forgets it.
void TestResponseMaths::limitedSweepCoverage()
{
    QFETCH(int, laps);
    QFETCH(int, progress);
    QFETCH(bool, finished);
    QFETCH(QVector<int>, measured);
    QFETCH(QVector<int>, notMeasured);

    SweepCoverage coverage;
    coverage.observeLimited(laps, progress, finished);
    for (const int point : measured)
        QVERIFY2(coverage.isMeasured(point), qPrintable(QString::number(point)));
    for (const int point : notMeasured)
        QVERIFY2(!coverage.isMeasured(point), qPrintable(QString::number(point)));
    // The same position as in the "first round" row of sweepCoverage. Point 0 must stop counting,
    // even where the limited sweep had measured it, while point 4 counts.
    coverage.observe(0, 5);
    QVERIFY(!coverage.isMeasured(0));
    QVERIFY(coverage.isMeasured(4));
}

// No application object is created, as the tests only calculate and need no event loop.
QTEST_APPLESS_MAIN(TestResponseMaths)
#include "tst_responsemaths.moc"
