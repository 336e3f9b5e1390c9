// The pause between a sweep exchange's frequency setting and its measurement
// request, as a pure function of the update period: both bounds of every
// millisecond step.

#include "exchangepause.h"

#include <QtTest>

#include <limits>

class TestExchangePause : public QObject
{
    Q_OBJECT

private slots:
    void pauseFollowsTheUpdatePeriod_data();
    void pauseFollowsTheUpdatePeriod();
};

void TestExchangePause::pauseFollowsTheUpdatePeriod_data()
{
    QTest::addColumn<int>("updatePeriod");
    QTest::addColumn<qint64>("pauseMs");
    // updatePeriod x 10 us, rounded down to whole milliseconds.
    const QVector<QPair<int, qint64>> rows = {
        {1, 0},   {2, 0},   {99, 0},  {100, 1}, {150, 1}, {199, 1}, {200, 2}, {250, 2},  {299, 2},
        {300, 3}, {399, 3}, {400, 4}, {450, 4}, {499, 4}, {500, 5}, {999, 9}, {1000, 10}};
    for (const auto &row : rows)
        QTest::addRow("%d", row.first) << row.first << row.second;
    // Outside the Speed Update range: no pause below it, no overflow above it.
    QTest::newRow("0") << 0 << qint64(0);
    QTest::newRow("negative") << -500 << qint64(0);
    QTest::newRow("32-bit maximum") << std::numeric_limits<int>::max() << qint64(21474836);
}

void TestExchangePause::pauseFollowsTheUpdatePeriod()
{
    QFETCH(int, updatePeriod);
    QFETCH(qint64, pauseMs);
    QCOMPARE(ExchangePause::afterFrequencySettingMs(updatePeriod), pauseMs);
}

QTEST_APPLESS_MAIN(TestExchangePause)
#include "tst_exchangepause.moc"
