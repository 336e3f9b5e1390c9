// The worker loop in sweep mode against the instrument simulator: report
// sequences, exchange spacing, frequencies, stored readings, failure
// counting, and a link that is dropped and reopened while the loop runs.

#include "exchangedata.h"
#include "exchangetesthelpers.h"
#include "simclient.h"

#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QScopeGuard>
#include <QtTest>

#include <limits>

using namespace ExchangeTest;

namespace {

struct Sweep
{
    int start = 300000;
    int stop = 1000000;
    int step = 1;
    int updatePeriod = 1;
    int progress = 0;
    unsigned channelMask = 0x0F;
};

void configure(ExchangeData &data, const Sweep &sweep)
{
    data.setFreqStart(sweep.start);
    data.setFreqStop(sweep.stop);
    data.setFreqStep(sweep.step);
    data.setUpdatePeriod(sweep.updatePeriod);
    data.setProgress(sweep.progress);
    for (int ch = 0; ch < ExchangeData::channelCount; ++ch)
        data.setChannelEnabled(ch, sweep.channelMask & (1u << ch));
    data.setSweepActive(1);
}

// The frequency of a sweep point, as the instrument is to receive it.
qint32 pointHz(const Sweep &sweep, int point)
{
    return ReportBytes::sweepPointHz(sweep.start, sweep.stop, point);
}

// The sweep point of every exchange in the log, in order: the point whose
// frequency the first report sent before each read carries (-1 for a
// frequency that is no point of the sweep).
QVector<int> exchangePoints(const QVector<TarveloSimRecord> &log, const Sweep &sweep)
{
    QHash<qint32, int> pointOf;
    for (int point = 0; point < ExchangeData::pointCount; ++point)
        pointOf.insert(pointHz(sweep, point), point);
    QVector<int> points;
    int pending = -1;
    for (const TarveloSimRecord &record : log) {
        if (record.direction == TARVELO_SIM_SENT) {
            if (pending < 0)
                pending = pointOf.value(frequencyOf(record), -1);
            continue;
        }
        points << pending;
        pending = -1;
    }
    return points;
}

// The point the loop exchanges at after an exchange at `point`: Resolution
// points on, and point 0 after the last point.
int nextExchangePoint(int point, int resolution)
{
    return point + resolution < ExchangeData::pointCount ? point + resolution : 0;
}

// For every point, the exchange (an index into `points`) whose readings it
// holds once the loop has stopped with the sweep at `last`: each point from
// an exchange up to the next one repeats that exchange's readings. -1 where
// no exchange has reached. However far the loop ran, wraps included.
QVector<int> exchangeHeldAt(const QVector<int> &points, int last)
{
    QVector<int> held(ExchangeData::pointCount, -1);
    for (int i = 0; i < points.size(); ++i) {
        int end = last + 1;
        if (i + 1 < points.size())
            end = points[i + 1] == 0 ? ExchangeData::pointCount : points[i + 1];
        for (int point = points[i]; point < end; ++point)
            held[point] = i;
    }
    return held;
}

int countAnswered(const QVector<TarveloSimRecord> &log)
{
    int answered = 0;
    for (const TarveloSimRecord &record : log)
        answered += record.direction == TARVELO_SIM_ANSWERED;
    return answered;
}

} // namespace

class TestWorkerLoop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void exchangeSequence_data();
    void exchangeSequence();
    void resolutionSpacingAcrossTheWrap();
    void pointsBetweenExchangesRepeatTheLastReadings();
    void sweepFrequencies_data();
    void sweepFrequencies();
    void fractionalFrequency();
    void channelSelection_data();
    void channelSelection();
    void readingsAreDivided();
    void deviceThatStopsAnswering_data();
    void deviceThatStopsAnswering();
    void failedSettingLeavesFrequencyInMeasurementRequest();
    void deviceDroppedAndReopenedDuringSweep();
    void reconnectingWhileSweepingIsSafe();
    void sweepWithoutDeviceDoesNothing_data();
    void sweepWithoutDeviceDoesNothing();

private:
    // Collects the simulator's log until it holds `exchanges` readings reports.
    QVector<TarveloSimRecord> collectExchanges(int exchanges);
    // Runs the worker loop until the log holds `exchanges` readings reports,
    // then stops it; false when it did not start or stop.
    bool runAndCollect(ExchangeData &data, int exchanges, QVector<TarveloSimRecord> &log);

    SimClient *sim = nullptr;
};

void TestWorkerLoop::initTestCase()
{
    QVERIFY2(QFile::exists(QDir::current().filePath(QStringLiteral("libhidapi.so"))),
             "the tests run in the simulator's directory");
    static SimClient client;
    sim = &client;
}

void TestWorkerLoop::init()
{
    sim->reset();
    sim->setTransferMicroseconds(0);
    sim->setNoise(0, 1);
}

QVector<TarveloSimRecord> TestWorkerLoop::collectExchanges(int exchanges)
{
    QVector<TarveloSimRecord> log;
    int answered = 0;
    waitFor([&] {
        const QVector<TarveloSimRecord> more = sim->takeLog();
        answered += countAnswered(more);
        log += more;
        return answered >= exchanges;
    });
    return log;
}

bool TestWorkerLoop::runAndCollect(ExchangeData &data, int exchanges,
                                   QVector<TarveloSimRecord> &log)
{
    WorkerRun worker(data);
    if (!worker.isStarted())
        return false;
    log = collectExchanges(exchanges);
    return worker.stop();
}

void TestWorkerLoop::exchangeSequence_data()
{
    QTest::addColumn<int>("updatePeriod");
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("measurement");
    QTest::addColumn<int>("pauseMs");
    // Channels 0 and 2, first exchange at point 0 (300000 Hz).
    QTest::newRow("500: setting, 5 ms, measurement with frequency 0")
        << 500 << "00 E0 93 04 00 C5 00 00 00"
        << "00 00 00 00 00 C5 00 00 00" << 5;
    QTest::newRow("150: setting, 1 ms, measurement with frequency 0")
        << 150 << "00 E0 93 04 00 05 00 00 00"
        << "00 00 00 00 00 05 00 00 00" << 1;
    QTest::newRow("99: pause rounds down to 0 ms") << 99 << "00 E0 93 04 00 05 00 00 00"
                                                   << "00 00 00 00 00 05 00 00 00" << 0;
    QTest::newRow("1: only the measurement, carrying the frequency")
        << 1 << QString() << "00 E0 93 04 00 05 00 00 00" << 0;
}

void TestWorkerLoop::exchangeSequence()
{
    QFETCH(int, updatePeriod);
    QFETCH(QString, setting);
    QFETCH(QString, measurement);
    QFETCH(int, pauseMs);

    Sweep sweep;
    sweep.updatePeriod = updatePeriod;
    sweep.progress = 1999; // the first pass wraps to point 0
    sweep.channelMask = 0x05;
    ExchangeData data;
    QVERIFY(connectToSimulator(data));
    configure(data, sweep);
    sim->setLog(true);

    QElapsedTimer timer;
    timer.start();
    QVector<TarveloSimRecord> log;
    QVERIFY(runAndCollect(data, 12, log));
    const qint64 elapsedMs = timer.elapsed();
    log += sim->takeLog();

    const bool sendsSetting = !setting.isEmpty();
    const int perExchange = sendsSetting ? 3 : 2;
    const int exchanges = countAnswered(log);
    QVERIFY(exchanges >= 12);
    QCOMPARE(log.size(), exchanges * perExchange);

    // The first exchange, byte by byte.
    int i = 0;
    if (sendsSetting) {
        QCOMPARE(log[i].direction, int(TARVELO_SIM_SENT));
        QCOMPARE(reportHex(log[i++].bytes), setting);
    }
    QCOMPARE(log[i].direction, int(TARVELO_SIM_SENT));
    QCOMPARE(reportHex(log[i++].bytes), measurement);
    QCOMPARE(log[i].direction, int(TARVELO_SIM_ANSWERED));

    // Every exchange: the point's frequency, then (after a setting) a
    // measurement request with frequency 0 and the same control byte. The
    // loop may have gone round the sweep before it was stopped: point 1999
    // is followed by point 0 again.
    const unsigned char control = measurement.split(QLatin1Char(' ')).at(5).toUInt(nullptr, 16);
    for (int exchange = 0; exchange < exchanges; ++exchange) {
        const TarveloSimRecord *records = log.constData() + exchange * perExchange;
        QCOMPARE(frequencyOf(records[0]), pointHz(sweep, exchange % ExchangeData::pointCount));
        QCOMPARE(records[0].bytes[5], control);
        if (sendsSetting) {
            QCOMPARE(frequencyOf(records[1]), 0);
            QCOMPARE(records[1].bytes[5], control);
        }
        QCOMPARE(records[perExchange - 1].direction, int(TARVELO_SIM_ANSWERED));
        QVERIFY(records[perExchange - 1].result != -1);
    }
    // Point 1 of 300000..1000000 is at 300350 Hz.
    QCOMPARE(frequencyOf(log[perExchange]), 300350);
    QCOMPARE(data.getFailCount(), 0);

    // Each exchange paused at least this long (the sleep is never shorter).
    QVERIFY2(elapsedMs >= qint64(exchanges) * pauseMs,
             qPrintable(QStringLiteral("%1 ms for %2 exchanges").arg(elapsedMs).arg(exchanges)));
}

void TestWorkerLoop::resolutionSpacingAcrossTheWrap()
{
    Sweep sweep;
    sweep.start = 1000;
    sweep.stop = 3000; // one Hz per point: the frequency names the point
    sweep.step = 5;
    ExchangeData data;
    QVERIFY(connectToSimulator(data));
    configure(data, sweep);
    sim->setLog(true);

    QVector<TarveloSimRecord> log;
    QVERIFY(runAndCollect(data, 900, log));
    const QVector<TarveloSimRecord> sent = recordsOf(log, TARVELO_SIM_SENT);
    QVERIFY(sent.size() >= 900);

    // First cycle after START: 1, 6, ..., 1996; then every cycle 0, 5, ..., 1995.
    QVector<int> expected;
    for (int point = 1; point < 2000; point += 5)
        expected << point;
    while (expected.size() < 900) {
        for (int point = 0; point < 2000; point += 5)
            expected << point;
    }
    for (int i = 0; i < 900; ++i)
        QCOMPARE(frequencyOf(sent[i]) - 1000, expected[i]);
}

void TestWorkerLoop::pointsBetweenExchangesRepeatTheLastReadings()
{
    Sweep sweep;
    sweep.step = 5;
    ExchangeData data;
    QVERIFY(connectToSimulator(data));
    configure(data, sweep);
    sim->setLog(true);
    sim->setTransferMicroseconds(500);

    {
        WorkerRun worker(data);
        QVERIFY(worker.isStarted());
        QVERIFY(waitFor([&data] { return data.getProgress() >= 40; }));
        QVERIFY(worker.stop());
    }
    const int last = data.getProgress();

    // The first cycle after START exchanges at 1, 6, 11, ..., every later
    // one at 0, 5, 10, ...; the loop may have wrapped before it stopped.
    const QVector<int> points = exchangePoints(sim->takeLog(), sweep);
    QVERIFY(points.size() >= 8);
    QCOMPARE(points.first(), 1);
    for (int i = 1; i < points.size(); ++i)
        QCOMPARE(points[i], nextExchangePoint(points[i - 1], sweep.step));

    const QVector<int> heldBy = exchangeHeldAt(points, last);
    QCOMPARE(heldBy[0], points.contains(0) ? points.lastIndexOf(0) : -1);
    for (int ch = 0; ch < 4; ++ch) {
        const QVector<double> values = data.getChannelData(ch);
        for (int point = 0; point < 2000; ++point) {
            const int exchange = heldBy[point];
            const double expected =
                exchange < 0 ? 0.0 : sim->response(ch, uint32_t(pointHz(sweep, points[exchange])));
            QCOMPARE(values.at(point), expected);
        }
    }
    // The last exchange set the current frequency.
    QCOMPARE(data.getCurrentFreq(), 300000 + 350.0 * points.last());
}

void TestWorkerLoop::sweepFrequencies_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("stop");
    QTest::addColumn<QVector<qint32>>("hz"); // at points 1999, 0, 1, 2
    const int min = std::numeric_limits<qint32>::min();
    const int max = std::numeric_limits<qint32>::max();
    QTest::newRow("ascending") << 300000 << 1000000
                               << QVector<qint32>{999650, 300000, 300350, 300700};
    QTest::newRow("descending") << 1000000 << 300000
                                << QVector<qint32>{300350, 1000000, 999650, 999300};
    QTest::newRow("fractional, truncated") << 30 << 100 << QVector<qint32>{99, 30, 30, 30};
    QTest::newRow("full window range")
        << 30 << 40000000 << QVector<qint32>{39980000, 30, 20029, 40029};
    // The span does not fit 32 bits; it must not overflow.
    QTest::newRow("full 32-bit span")
        << min << max << QVector<qint32>{2145336163, min, -2145336164, -2143188680};
}

void TestWorkerLoop::sweepFrequencies()
{
    QFETCH(int, start);
    QFETCH(int, stop);
    QFETCH(QVector<qint32>, hz);
    Sweep sweep;
    sweep.start = start;
    sweep.stop = stop;
    sweep.progress = 1998;
    ExchangeData data;
    QVERIFY(connectToSimulator(data));
    configure(data, sweep);
    sim->setLog(true);

    QVector<TarveloSimRecord> log;
    QVERIFY(runAndCollect(data, hz.size(), log));
    const QVector<TarveloSimRecord> sent = recordsOf(log, TARVELO_SIM_SENT);
    QVERIFY(sent.size() >= hz.size());
    for (int i = 0; i < hz.size(); ++i)
        QCOMPARE(frequencyOf(sent[i]), hz[i]);
}

void TestWorkerLoop::fractionalFrequency()
{
    Sweep sweep;
    sweep.start = 30;
    sweep.stop = 100;
    sweep.updatePeriod = 500;
    ExchangeData data;
    QVERIFY(connectToSimulator(data));
    configure(data, sweep);
    sim->setLog(true);
    // The loop waits inside its first transfer, the exchange at point 1.
    sim->holdTransfers(true);

    {
        WorkerRun worker(data);
        // Let go of a held transfer whatever happens: the worker must leave.
        const auto letGo = qScopeGuard([this] { sim->holdTransfers(false); });
        QVERIFY(worker.isStarted());
        QVERIFY(waitFor([this] { return sim->heldTransfers() == 1; }));
        QCOMPARE(data.getCurrentFreq(), 30.035);
        QCOMPARE(data.getProgress(), 1);
        sim->holdTransfers(false);
        QVERIFY(worker.stop());
    }
    const QVector<TarveloSimRecord> sent = recordsOf(sim->takeLog(), TARVELO_SIM_SENT);
    QVERIFY(!sent.isEmpty());
    QCOMPARE(frequencyOf(sent[0]), 30);
}

void TestWorkerLoop::channelSelection_data()
{
    QTest::addColumn<unsigned>("mask");
    QTest::newRow("channel 1 off") << 0x0Du;
    QTest::newRow("only channel 3") << 0x08u;
    QTest::newRow("none") << 0x00u;
    QTest::newRow("all") << 0x0Fu;
}

void TestWorkerLoop::channelSelection()
{
    QFETCH(unsigned, mask);
    Sweep sweep;
    sweep.channelMask = mask;
    sweep.updatePeriod = 300; // pace flag 0x80, pause 3 ms
    sweep.step = 50;          // 40 exchanges per cycle
    ExchangeData data;
    QVERIFY(connectToSimulator(data));
    const int untouched = -5; // no reading is negative
    for (int ch = 0; ch < 4; ++ch) {
        for (int point = 0; point < 2000; ++point)
            data.setChannelPoint(ch, point, untouched);
    }
    configure(data, sweep);
    sim->setLog(true);

    QVector<TarveloSimRecord> log;
    QVERIFY(runAndCollect(data, 41, log)); // past the wrap: every point stored
    log += sim->takeLog();

    // With no channel enabled the exchange still takes place.
    const QVector<TarveloSimRecord> sent = recordsOf(log, TARVELO_SIM_SENT);
    QVERIFY(sent.size() >= 82);
    for (const TarveloSimRecord &record : sent)
        QCOMPARE(int(record.bytes[5]), int(mask | 0x80));

    for (int ch = 0; ch < 4; ++ch) {
        const QVector<double> values = data.getChannelData(ch);
        const bool enabled = mask & (1u << ch);
        QCOMPARE(values.count(double(untouched)), enabled ? 0 : 2000);
    }
}

void TestWorkerLoop::readingsAreDivided()
{
    Sweep sweep;
    ExchangeData data;
    QVERIFY(connectToSimulator(data));
    const int dividers[4] = {4, 0, 3, 1};
    for (int ch = 0; ch < 4; ++ch)
        data.setChannelDivider(ch, dividers[ch]);
    configure(data, sweep);
    sim->setLog(true);
    sim->setTransferMicroseconds(50);
    // Heavy noise: readings spread over 0..1023, full scale included.
    sim->setNoise(1023, 12345);

    {
        WorkerRun worker(data);
        QVERIFY(worker.isStarted());
        QVERIFY(waitFor([&data] { return data.getProgress() >= 300; }));
        QVERIFY(worker.stop());
    }
    const int last = data.getProgress();
    const QVector<TarveloSimRecord> log = sim->takeLog();
    const QVector<TarveloSimRecord> answers = recordsOf(log, TARVELO_SIM_ANSWERED);
    const QVector<int> points = exchangePoints(log, sweep);

    // One exchange per point from point 1 on, round the sweep as often as
    // the loop went; each point holds the latest reading answered there.
    QCOMPARE(points.size(), answers.size());
    QVERIFY(answers.size() >= 300);
    for (int k = 0; k < points.size(); ++k)
        QCOMPARE(points[k], (k + 1) % ExchangeData::pointCount);
    QCOMPARE(points.last(), last);
    const QVector<int> heldBy = exchangeHeldAt(points, last);

    bool sawFullScale = false;
    for (int ch = 0; ch < 4; ++ch) {
        const QVector<double> values = data.getChannelData(ch);
        const int divider = dividers[ch] == 0 ? 1 : dividers[ch]; // 0 leaves it undivided
        for (int point = 0; point < ExchangeData::pointCount; ++point) {
            if (heldBy[point] < 0) {
                QCOMPARE(values.at(point), 0.0);
                continue;
            }
            const int reading = readingOf(answers[heldBy[point]], ch);
            QCOMPARE(values.at(point), double(reading / divider));
            if (ch == 0 && reading == 1023) {
                QCOMPARE(values.at(point), 255.0);
                sawFullScale = true;
            }
        }
    }
    QVERIFY(sawFullScale);
}

void TestWorkerLoop::deviceThatStopsAnswering_data()
{
    QTest::addColumn<int>("updatePeriod");
    QTest::addColumn<int>("failuresPerExchange");
    QTest::addColumn<int>("control"); // all four channels and the pace flags
    QTest::newRow("setting and read fail") << 500 << 2 << 0xCF;
    QTest::newRow("only the read counts") << 1 << 1 << 0x0F;
}

void TestWorkerLoop::deviceThatStopsAnswering()
{
    QFETCH(int, updatePeriod);
    QFETCH(int, failuresPerExchange);
    QFETCH(int, control);
    Sweep sweep;
    sweep.updatePeriod = updatePeriod;
    sweep.progress = 1999;
    ExchangeData data;
    QVERIFY(connectToSimulator(data));
    configure(data, sweep);
    sim->setLog(true);
    sim->failAlways(true);

    // Enough failed reads to pass the threshold of 10 even when only
    // the reads count.
    QVector<TarveloSimRecord> log;
    QVERIFY(runAndCollect(data, 11, log));
    log += sim->takeLog();
    const int exchanges = countAnswered(log);
    QCOMPARE(data.getFailCount(), exchanges * failuresPerExchange);
    for (const TarveloSimRecord &record : log)
        QCOMPARE(record.result, -1);

    // The failed read left the request in the buffer, and that is what was
    // stored: the frequency still in it (the setting failed), the control byte.
    const int last = data.getProgress();
    const quint32 hz = quint32(pointHz(sweep, last));
    QCOMPARE(data.getChannelData(1).at(last), double(hz & 0xFFFF));
    QCOMPARE(data.getChannelData(0).at(last), double(hz >> 16));
    QCOMPARE(data.getChannelData(3).at(last), double(control));
    QCOMPARE(data.getChannelData(2).at(last), 0.0);

    // The device watch drops the device, and reopens it once it answers.
    QVERIFY(!data.connectDevice());
    QVERIFY(!data.isConnected());
    sim->failAlways(false);
    QVERIFY(!data.connectDevice());
    QVERIFY(data.isConnected());
    QCOMPARE(data.getFailCount(), 0);
    QVERIFY(data.connectDevice());
}

void TestWorkerLoop::failedSettingLeavesFrequencyInMeasurementRequest()
{
    Sweep sweep;
    sweep.updatePeriod = 500;
    sweep.progress = 1999;
    ExchangeData data;
    QVERIFY(connectToSimulator(data));
    configure(data, sweep);
    sim->setLog(true);
    sim->failNext(1); // the first frequency setting fails

    QVector<TarveloSimRecord> log;
    QVERIFY(runAndCollect(data, 2, log));
    QVERIFY(log.size() >= 6);
    QCOMPARE(log[0].result, -1);
    QCOMPARE(frequencyOf(log[0]), 300000);
    QCOMPARE(frequencyOf(log[1]), 300000); // not sent: the measurement request carries it
    QVERIFY(log[1].result != -1);
    QCOMPARE(log[2].direction, int(TARVELO_SIM_ANSWERED));
    QVERIFY(log[2].result != -1);
    // The next exchange is back to normal.
    QCOMPARE(frequencyOf(log[3]), 300350);
    QCOMPARE(frequencyOf(log[4]), 0);
    // A readings report that arrives clears the count.
    QCOMPARE(data.getFailCount(), 0);
}

void TestWorkerLoop::deviceDroppedAndReopenedDuringSweep()
{
    Sweep sweep;
    sweep.updatePeriod = 150;
    ExchangeData data;
    QVERIFY(connectToSimulator(data));
    configure(data, sweep);
    sim->setTransferMicroseconds(200);
    const int handlesBefore = sim->openHandles();

    WorkerRun worker(data);
    QVERIFY(worker.isStarted());
    QVERIFY(waitFor([&data] { return data.getProgress() >= 3; }));
    sim->failAlways(true);
    // Six exchanges with two failures each pass the threshold of 10.
    QVERIFY(waitFor([&data] { return data.getFailCount() > 10; }));

    // The device is dropped while the loop is inside a transfer of a pass
    // that found it connected. Every exchange is three transfers (setting,
    // request, read), and the held one is not counted yet.
    sim->holdTransfers(true);
    // Let go of a held transfer whatever happens: the worker must leave.
    const auto letGo = qScopeGuard([this] { sim->holdTransfers(false); });
    QVERIFY(waitFor([this] { return sim->heldTransfers() == 1; }));
    const int heldAt = data.getProgress();
    const long long passEnd = (sim->transferCount() / 3 + 1) * 3;
    QVERIFY(!data.connectDevice());
    QVERIFY(!data.isConnected());
    sim->holdTransfers(false);

    // That pass ends its exchange; without a device the sweep then does not
    // advance.
    QVERIFY(waitFor([&] { return sim->transferCount() >= passEnd; }));
    QTest::qWait(50);
    QCOMPARE(data.getProgress(), heldAt);
    QCOMPARE(sim->transferCount(), passEnd);

    // A new attempt opens the device again and the sweep goes on.
    sim->failAlways(false);
    QVERIFY(!data.connectDevice());
    QVERIFY(data.isConnected());
    QVERIFY(waitFor([&data, heldAt] { return data.getProgress() != heldAt; }));
    QVERIFY(data.connectDevice());
    // The loop closes the abandoned handle; the new one stays open.
    QVERIFY(waitFor([&] { return sim->openHandles() == handlesBefore; }));
    QVERIFY(worker.stop());
}

void TestWorkerLoop::reconnectingWhileSweepingIsSafe()
{
    // The device watch replaces the handle and entry points while the loop
    // is in the middle of exchanges that use the previous ones.
    Sweep sweep;
    sweep.updatePeriod = 1;
    ExchangeData data;
    QVERIFY(connectToSimulator(data));
    configure(data, sweep);
    const int handlesBefore = sim->openHandles();
    const int reconnects = 200;
    // Failing reads never clear the count, so every forced drop holds.
    sim->failAlways(true);

    WorkerRun worker(data);
    QVERIFY(worker.isStarted());
    for (int i = 0; i < reconnects; ++i) {
        data.setFailCount(11);
        QVERIFY(!data.connectDevice()); // dropped
        QVERIFY(!data.connectDevice()); // opened anew
        QVERIFY(data.isConnected());
    }
    const long long transfers = sim->transferCount();
    QVERIFY(waitFor([&] { return sim->transferCount() > transfers; }));
    // Each abandoned handle is closed by the loop at a later pass; only the
    // current one stays open.
    QVERIFY(waitFor([&] { return sim->openHandles() == handlesBefore; }));
    QVERIFY(worker.stop());
}

void TestWorkerLoop::sweepWithoutDeviceDoesNothing_data()
{
    QTest::addColumn<bool>("flaggedConnected");
    QTest::newRow("never connected") << false;
    QTest::newRow("flagged connected without an open link") << true;
}

void TestWorkerLoop::sweepWithoutDeviceDoesNothing()
{
    QFETCH(bool, flaggedConnected);
    ExchangeData data;
    configure(data, Sweep());
    data.setConnected(flaggedConnected);
    {
        WorkerRun worker(data);
        QVERIFY(worker.isStarted());
        QTest::qWait(50);
        QVERIFY(worker.stop());
    }
    QCOMPARE(data.getProgress(), 0);
    QCOMPARE(data.getCurrentFreq(), 0.0);
    QCOMPARE(sim->transferCount(), 0LL);
    for (int ch = 0; ch < 4; ++ch)
        QCOMPARE(data.getChannelData(ch), QVector<double>(2000, 0.0));
}

QTEST_GUILESS_MAIN(TestWorkerLoop)
#include "tst_workerloop.moc"
