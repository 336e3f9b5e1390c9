// START, or STOP and START, while the worker is inside an exchange: that
// exchange's readings belong to the sweep that was ended and are stored
// nowhere, and the new sweep measures its first point afresh. The worker is
// caught inside the exchange by holding the simulator's transfers, so the
// order of events is fixed and no timing is involved.

#include "exchangedata.h"
#include "exchangetesthelpers.h"
#include "reportbytes.h"
#include "simclient.h"

#include <QDir>
#include <QtTest>

#include <array>
#include <vector>

using namespace ExchangeTest;

namespace {

constexpr int pointCount = ExchangeData::pointCount;
constexpr int channelCount = ExchangeData::channelCount;

// The sweep under way when the window restarts, and the one it restarts
// with: one Hz per point from 1000 Hz, so that a frequency names its point.
constexpr int oldStart = 300000;
constexpr int oldStop = 1000000;
constexpr int newStart = 1000;
constexpr int newStop = 3000;

using Readings = std::array<int, channelCount>;

// One exchange as the simulator logged it: the frequency of its first
// request and the readings it answered.
struct LoggedExchange
{
    qint32 hz = 0;
    Readings readings{};
};

// The sends up to a read belong to that read; the first of them carries the
// point's frequency. Sends after the last read belong to an exchange that
// has not ended.
std::vector<LoggedExchange> exchangesIn(const QVector<TarveloSimRecord> &log)
{
    std::vector<LoggedExchange> exchanges;
    const TarveloSimRecord *firstSend = nullptr;
    for (const TarveloSimRecord &record : log) {
        if (record.direction == TARVELO_SIM_SENT) {
            if (!firstSend)
                firstSend = &record;
            continue;
        }
        LoggedExchange exchange;
        exchange.hz = firstSend ? ReportBytes::frequency(firstSend->bytes) : -1;
        for (int ch = 0; ch < channelCount; ++ch)
            exchange.readings[ch] = ReportBytes::reading(record.bytes, ch);
        exchanges.push_back(exchange);
        firstSend = nullptr;
    }
    return exchanges;
}

// The point after which the worker exchanges next: every Resolution-th
// point, and always at the wrap from the last point to point 0.
int nextExchangePoint(int point, int resolution)
{
    return point + resolution <= pointCount - 1 ? point + resolution : 0;
}

void startOldSweep(ExchangeData &data, int progress, int resolution)
{
    data.setFreqStart(oldStart);
    data.setFreqStop(oldStop);
    data.setFreqStep(resolution);
    data.setUpdatePeriod(300); // a frequency setting, a 3 ms pause, the measurement
    for (int ch = 0; ch < channelCount; ++ch)
        data.setChannelEnabled(ch, true);
    data.setProgress(progress);
    data.setSweepActive(1);
}

// What the window's START does to the shared state, with new start and stop
// typed before it.
void restartAsTheWindowDoes(ExchangeData &data)
{
    data.setFreqStart(newStart);
    data.setFreqStop(newStop);
    data.setProgress(0);
    for (int point = 0; point < pointCount; ++point) {
        for (int ch = 0; ch < channelCount; ++ch)
            data.setChannelPoint(ch, point, 0);
    }
    data.setSweepActive(1);
}

} // namespace

class TestSweepGeneration : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void restartInsideAnExchange_data();
    void restartInsideAnExchange();

private:
    // Holds the worker inside its next transfer; false when it never gets there.
    bool holdTheWorker() const;

    SimClient *sim = nullptr;
};

void TestSweepGeneration::initTestCase()
{
    QVERIFY2(QFile::exists(QDir::current().filePath(QStringLiteral("libhidapi.so"))),
             "the tests run in the simulator's directory");
    static SimClient client;
    sim = &client;
}

void TestSweepGeneration::init()
{
    sim->reset();
    sim->setTransferMicroseconds(0);
    sim->setNoise(0, 1);
}

bool TestSweepGeneration::holdTheWorker() const
{
    sim->holdTransfers(true);
    return waitFor([this] { return sim->heldTransfers() == 1; }, 30000);
}

void TestSweepGeneration::restartInsideAnExchange_data()
{
    QTest::addColumn<int>("progress");   // where the old sweep stands before its last pass
    QTest::addColumn<int>("resolution"); // Resolution of both sweeps
    QTest::addColumn<bool>("stopFirst"); // STOP and then START, rather than START alone

    // Progress 1999: the pass wraps and exchanges at point 0, the point a
    // restart goes back to.
    QTest::newRow("wrap exchange, Resolution 1") << 1999 << 1 << false;
    QTest::newRow("wrap exchange, Resolution 5") << 1999 << 5 << false;
    QTest::newRow("wrap exchange, Resolution 5, STOP then START") << 1999 << 5 << true;
    QTest::newRow("wrap exchange, Resolution 50") << 1999 << 50 << false;
    QTest::newRow("exchange at point 55, Resolution 5") << 54 << 5 << false;
    QTest::newRow("exchange at point 55, STOP then START") << 54 << 5 << true;
}

void TestSweepGeneration::restartInsideAnExchange()
{
    QFETCH(int, progress);
    QFETCH(int, resolution);
    QFETCH(bool, stopFirst);

    ExchangeData data;
    QVERIFY(connectToSimulator(data));
    startOldSweep(data, progress, resolution);
    sim->setLog(true);

    // The first exchange of the run, at the old sweep's next point, waits
    // inside its first transfer while the window restarts.
    sim->holdTransfers(true);
    WorkerRun worker(data);
    QVERIFY(worker.isStarted());
    QVERIFY(waitFor([this] { return sim->heldTransfers() == 1; }, 30000));
    if (stopFirst) {
        data.setProgress(0);
        data.setSweepActive(0);
    }
    restartAsTheWindowDoes(data);
    sim->holdTransfers(false);

    // A few exchanges of the new sweep, then the worker is held again, so
    // that its log and its stores stand still while they are compared.
    QVERIFY(waitFor([&] { return data.getProgress() > 2 * resolution + 1; }, 30000));
    QVERIFY(holdTheWorker());
    const std::vector<LoggedExchange> exchanges = exchangesIn(sim->takeLog());
    std::array<QVector<double>, channelCount> stored;
    for (int ch = 0; ch < channelCount; ++ch)
        stored[ch] = data.getChannelData(ch);
    sim->holdTransfers(false);
    QVERIFY(worker.stop());

    // The held exchange measured the old sweep's point; the next one is
    // point 1 of the new sweep, measured afresh.
    QVERIFY(exchanges.size() >= 3);
    const int heldPoint = progress + 1 == pointCount ? 0 : progress + 1;
    QCOMPARE(exchanges[0].hz, ReportBytes::sweepPointHz(oldStart, oldStop, heldPoint));
    QCOMPARE(exchanges[1].hz, newStart + 1);

    // Every point holds the readings of the new sweep's exchange at or
    // before it, and 0 where the new sweep has not been; the held
    // exchange's readings are nowhere.
    std::vector<Readings> expected(pointCount, Readings{});
    for (size_t i = 1; i < exchanges.size(); ++i) {
        const int point = exchanges[i].hz - newStart;
        const int next = nextExchangePoint(point, resolution);
        if (i + 1 < exchanges.size())
            QCOMPARE(exchanges[i + 1].hz - newStart, next);
        for (int p = point; p < (next == 0 ? pointCount : next); ++p)
            expected[p] = exchanges[i].readings;
    }
    for (int ch = 0; ch < channelCount; ++ch) {
        for (int point = 0; point < pointCount; ++point) {
            if (stored[ch][point] != expected[point][ch])
                QFAIL(qPrintable(QStringLiteral("channel %1, point %2: %3 stored, %4 expected")
                                     .arg(ch)
                                     .arg(point)
                                     .arg(stored[ch][point])
                                     .arg(expected[point][ch])));
        }
    }
}

QTEST_GUILESS_MAIN(TestSweepGeneration)
#include "tst_sweepgeneration.moc"
