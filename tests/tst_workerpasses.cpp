// The worker loop's ways of measuring beyond the endless linear sweep,
// against the instrument simulator: the frequencies of a logarithmic sweep,
// the mean over passes kept where the readings are stored, and a sweep
// limited to whole passes. Expected values come from what the simulator
// answered, decoded here.

#include "exchangedata.h"
#include "exchangetesthelpers.h"
#include "passmean.h"
#include "simclient.h"

#include <QDir>
#include <QHash>
#include <QtTest>

#include <cmath>

using namespace ExchangeTest;

namespace {

struct Sweep
{
    int start = 300000;
    int stop = 1000000;
    int step = 1;
    bool logarithmic = false;
    int averageCount = 1;
    int passLimit = 0;
    int divider[4] = {1, 1, 1, 1};
};

void configure(ExchangeData &data, const Sweep &sweep)
{
    data.setFreqStart(sweep.start);
    data.setFreqStop(sweep.stop);
    data.setFreqStep(sweep.step);
    data.setUpdatePeriod(1);
    data.setLogSweep(sweep.logarithmic);
    data.setAverageCount(sweep.averageCount);
    data.setPassLimit(sweep.passLimit);
    for (int ch = 0; ch < ExchangeData::channelCount; ++ch) {
        data.setChannelEnabled(ch, true);
        data.setChannelDivider(ch, sweep.divider[ch]);
    }
}

// START as the window does it: back to point 0, readings cleared, then on.
void start(ExchangeData &data)
{
    data.setProgress(0);
    for (int point = 0; point < ExchangeData::pointCount; ++point) {
        for (int ch = 0; ch < ExchangeData::channelCount; ++ch)
            data.setChannelPoint(ch, point, 0);
    }
    data.setSweepActive(1);
}

// The geometric point, worked out here.
qint32 logPointHz(int start, int stop, int point)
{
    return qint32(std::round(start * std::pow(double(stop) / start, point / 1999.0)));
}

// One exchange as the simulator saw it: the sweep point its frequency names
// and the readings it answered.
struct Exchange
{
    int point = -1;
    quint16 reading[4] = {};
};

// The exchanges of a log, in order. At Speed Update 1 an exchange is one
// request carrying the frequency, then the read.
QVector<Exchange> exchangesOf(const QVector<TarveloSimRecord> &log, const Sweep &sweep)
{
    QHash<qint32, int> pointOf;
    for (int point = 0; point < ExchangeData::pointCount; ++point)
        pointOf.insert(ReportBytes::sweepPointHz(sweep.start, sweep.stop, point), point);
    QVector<Exchange> exchanges;
    int pending = -1;
    for (const TarveloSimRecord &record : log) {
        if (record.direction == TARVELO_SIM_SENT) {
            pending = pointOf.value(frequencyOf(record), -1);
            continue;
        }
        Exchange exchange;
        exchange.point = pending;
        for (int ch = 0; ch < 4; ++ch)
            exchange.reading[ch] = readingOf(record, ch);
        exchanges << exchange;
    }
    return exchanges;
}

// Each point's readings of one channel, divided, in the order taken, from
// exchange `from` on (Resolution 1: every point is exchanged).
QVector<QVector<quint32>> readingsByPoint(const QVector<Exchange> &exchanges, int ch, int divider,
                                          int from = 0)
{
    QVector<QVector<quint32>> byPoint(ExchangeData::pointCount);
    for (int i = from; i < exchanges.size(); ++i) {
        if (exchanges[i].point >= 0)
            byPoint[exchanges[i].point] << quint32(exchanges[i].reading[ch]) / quint32(divider);
    }
    return byPoint;
}

// The mean of the last `count` of the readings (all of them when fewer).
double meanOfLast(const QVector<quint32> &readings, int count)
{
    const int taken = std::min(count, int(readings.size()));
    quint32 sum = 0;
    for (int i = readings.size() - taken; i < readings.size(); ++i)
        sum += readings[i];
    return double(sum) / taken;
}

} // namespace

class TestWorkerPasses : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void accessorsOfTheSweepModes();
    void ringKeepsTheLastReadings();
    void logFrequenciesTheInstrumentReceives_data();
    void logFrequenciesTheInstrumentReceives();
    void meanOverPasses_data();
    void meanOverPasses();
    void newCountStartsTheMeanAfreshAtTheNextPass();
    void limitedPassesExchangeEveryPointOnce_data();
    void limitedPassesExchangeEveryPointOnce();
    void finishedSweepStaysQuietUntilTheNextStart();

private:
    // Runs the loop until `done` holds, then stops it; the log of it all.
    bool runUntil(ExchangeData &data, const std::function<bool()> &done,
                  QVector<TarveloSimRecord> &log);

    SimClient *sim = nullptr;
};

void TestWorkerPasses::initTestCase()
{
    QVERIFY2(QFile::exists(QDir::current().filePath(QStringLiteral("libhidapi.so"))),
             "the tests run in the simulator's directory");
    static SimClient client;
    sim = &client;
}

void TestWorkerPasses::init()
{
    sim->reset();
    sim->setTransferMicroseconds(0);
    // Readings that differ from pass to pass at every point, noise on top.
    sim->setDrift(5, 7);
}

bool TestWorkerPasses::runUntil(ExchangeData &data, const std::function<bool()> &done,
                                QVector<TarveloSimRecord> &log)
{
    WorkerRun worker(data);
    if (!worker.isStarted())
        return false;
    const bool reached = waitFor([&] {
        log += sim->takeLog();
        return done();
    });
    const bool stopped = worker.stop();
    log += sim->takeLog();
    return reached && stopped;
}

void TestWorkerPasses::accessorsOfTheSweepModes()
{
    ExchangeData data;
    QVERIFY(!data.isLogSweep());
    QCOMPARE(data.getAverageCount(), 1);
    QCOMPARE(data.getPassLimit(), 0);
    QVERIFY(!data.isSweepFinished());
    for (int ch = 0; ch < 4; ++ch)
        QCOMPARE(data.getChannelMean(ch), QVector<double>(2000, 0.0));
    QVERIFY(data.getChannelMean(4).isEmpty());

    data.setLogSweep(true);
    QVERIFY(data.isLogSweep());
    data.setAverageCount(0);
    QCOMPARE(data.getAverageCount(), 1);
    data.setAverageCount(65);
    QCOMPARE(data.getAverageCount(), 64);
    data.setAverageCount(8);
    QCOMPARE(data.getAverageCount(), 8);
    data.setPassLimit(-3);
    QCOMPARE(data.getPassLimit(), 0);
    data.setPassLimit(4);
    QCOMPARE(data.getPassLimit(), 4);

    // A point written from outside is its own mean, and a copy keeps its values.
    const QVector<double> before = data.getChannelMean(2);
    data.setChannelPoint(2, 5, 7);
    QCOMPARE(before.at(5), 0.0);
    QCOMPARE(data.getChannelMean(2).at(5), 7.0);
    QCOMPARE(data.getChannelData(2).at(5), 7.0);
}

// The ring of a point: the last N readings, fewer at first; a point set from
// outside starts again; one pass needs no ring.
void TestWorkerPasses::ringKeepsTheLastReadings()
{
    PassMean mean;
    const bool enabled[4] = {true, false, true, true};
    mean.restart(64);
    QVector<quint32> taken;
    for (quint32 pass = 0; pass < 150; ++pass) {
        const quint32 readings[4] = {pass * 3, 9, 65535, pass % 5};
        mean.add(1999, readings, enabled);
        taken << pass * 3;
        QCOMPARE(mean.mean(0).at(1999), meanOfLast(taken, 64));
    }
    QCOMPARE(mean.mean(1).at(1999), 0.0); // disabled: never written
    QCOMPARE(mean.mean(2).at(1999), 65535.0);
    QCOMPARE(mean.mean(0).at(1998), 0.0);

    mean.set(0, 1999, 4.0);
    QCOMPARE(mean.mean(0).at(1999), 4.0);
    const quint32 next[4] = {10, 0, 0, 0};
    mean.add(1999, next, enabled);
    QCOMPARE(mean.mean(0).at(1999), 10.0);

    mean.restart(1);
    const quint32 last[4] = {11, 0, 0, 0};
    mean.add(0, last, enabled);
    QCOMPARE(mean.mean(0).at(0), 11.0);
    QCOMPARE(mean.passes(), 1);
    mean.restart(100);
    QCOMPARE(mean.passes(), 64);
}

void TestWorkerPasses::logFrequenciesTheInstrumentReceives_data()
{
    QTest::addColumn<int>("startHz");
    QTest::addColumn<int>("stopHz");
    QTest::newRow("rising, three decades") << 1000 << 10000000;
    QTest::newRow("falling, three decades") << 10000000 << 1000;
    QTest::newRow("the form's whole range") << 30 << 40000000;
}

// Started at the last point: the exchanges run 1999, 0, 1, 2, ... and carry
// the geometric points, both ends exactly the start and the stop.
void TestWorkerPasses::logFrequenciesTheInstrumentReceives()
{
    QFETCH(int, startHz);
    QFETCH(int, stopHz);
    Sweep sweep;
    sweep.start = startHz;
    sweep.stop = stopHz;
    sweep.logarithmic = true;
    ExchangeData data;
    QVERIFY(connectToSimulator(data));
    configure(data, sweep);
    data.setProgress(1998);
    data.setSweepActive(1);
    sim->setLog(true);

    QVector<TarveloSimRecord> log;
    QVERIFY(runUntil(
        data, [&] { return recordsOf(log, TARVELO_SIM_ANSWERED).size() >= 2003; }, log));
    const QVector<TarveloSimRecord> sent = recordsOf(log, TARVELO_SIM_SENT);
    QVERIFY(sent.size() >= 2003);
    QCOMPARE(frequencyOf(sent[0]), stopHz);
    QCOMPARE(frequencyOf(sent[1]), startHz);
    for (int i = 1; i <= 2001; ++i) {
        const int point = (i - 1) % 2000;
        QCOMPARE(frequencyOf(sent[i]), logPointHz(startHz, stopHz, point));
    }
    QCOMPARE(frequencyOf(sent[2000]), stopHz);
    // The status bar's frequency is the point's, whole Hz.
    const double current = data.getCurrentFreq();
    QCOMPARE(current, std::round(current));
}

void TestWorkerPasses::meanOverPasses_data()
{
    QTest::addColumn<int>("averageCount");
    QTest::addColumn<int>("laps");
    QTest::newRow("1: the latest reading") << 1 << 3;
    QTest::newRow("4 over 6 passes") << 4 << 6;
    QTest::newRow("64, fewer passes taken so far") << 64 << 3;
    QTest::newRow("3 over 8 passes, the ring goes round") << 3 << 8;
}

// The worker sweeps several times round without anyone reading in between;
// then each point's mean is that of its last N readings, every pass counted,
// and the channel vectors still hold the latest reading.
void TestWorkerPasses::meanOverPasses()
{
    QFETCH(int, averageCount);
    QFETCH(int, laps);
    Sweep sweep;
    sweep.averageCount = averageCount;
    sweep.divider[1] = 3;
    ExchangeData data;
    QVERIFY(connectToSimulator(data));
    configure(data, sweep);
    sim->setLog(true);
    start(data);

    QVector<TarveloSimRecord> log;
    QVERIFY(runUntil(
        data, [&] { return data.getSweepLaps() >= laps && data.getProgress() >= 700; }, log));
    const QVector<Exchange> exchanges = exchangesOf(log, sweep);
    QVERIFY(exchanges.size() > laps * 2000);
    for (int ch = 0; ch < 4; ++ch) {
        const QVector<QVector<quint32>> byPoint = readingsByPoint(exchanges, ch, sweep.divider[ch]);
        const QVector<double> mean = data.getChannelMean(ch);
        const QVector<double> latest = data.getChannelData(ch);
        for (int point = 0; point < 2000; ++point) {
            const QVector<quint32> &readings = byPoint[point];
            QVERIFY(!readings.isEmpty());
            QCOMPARE(latest[point], double(readings.last()));
            QCOMPARE(mean[point], meanOfLast(readings, averageCount));
        }
    }
}

// The worker is held inside an exchange while the count changes from 8 to
// 2: the pass under way keeps 8, and the mean starts afresh, with 2, when
// the sweep next comes round to point 0. Points the new pass has not reached
// yet keep their mean until then.
void TestWorkerPasses::newCountStartsTheMeanAfreshAtTheNextPass()
{
    Sweep sweep;
    sweep.averageCount = 8;
    ExchangeData data;
    QVERIFY(connectToSimulator(data));
    configure(data, sweep);
    sim->setLog(true);
    // Slow enough that the sweep is mostly stopped within the pass that
    // adopts the new count, leaving points of both kinds; the expected
    // means hold wherever it stops.
    sim->setTransferMicroseconds(20);
    start(data);

    QVector<TarveloSimRecord> log;
    int exchangesBeforeChange = 0;
    {
        WorkerRun worker(data);
        QVERIFY(worker.isStarted());
        QVERIFY(waitFor([&] { return data.getSweepLaps() >= 2 && data.getProgress() >= 500; }));
        sim->holdTransfers(true);
        QVERIFY(waitFor([&] { return sim->heldTransfers() > 0; }));
        log += sim->takeLog();
        // Every exchange logged so far is complete; the held one is next.
        exchangesBeforeChange = recordsOf(log, TARVELO_SIM_ANSWERED).size();
        const int lapsAtChange = data.getSweepLaps();
        data.setAverageCount(2);
        sim->holdTransfers(false);
        QVERIFY(waitFor([&] {
            log += sim->takeLog();
            return data.getSweepLaps() > lapsAtChange && data.getProgress() >= 1000;
        }));
        QVERIFY(worker.stop());
        log += sim->takeLog();
    }
    const QVector<Exchange> exchanges = exchangesOf(log, sweep);
    int restart = exchangesBeforeChange + 1;
    while (restart < exchanges.size() && exchanges[restart].point != 0)
        ++restart;
    QVERIFY(restart < exchanges.size());

    for (int ch = 0; ch < 4; ++ch) {
        const QVector<QVector<quint32>> before = readingsByPoint(exchanges.mid(0, restart), ch, 1);
        const QVector<QVector<quint32>> since = readingsByPoint(exchanges, ch, 1, restart);
        const QVector<double> mean = data.getChannelMean(ch);
        for (int point = 0; point < 2000; ++point) {
            const double expected =
                since[point].isEmpty() ? meanOfLast(before[point], 8) : meanOfLast(since[point], 2);
            QCOMPARE(mean[point], expected);
        }
    }
}

void TestWorkerPasses::limitedPassesExchangeEveryPointOnce_data()
{
    QTest::addColumn<int>("passes");
    QTest::addColumn<int>("resolution");
    QTest::addColumn<int>("averageCount");
    QTest::addColumn<int>("exchanges");
    QTest::newRow("one pass") << 1 << 1 << 1 << 2000;
    QTest::newRow("four passes, averaging four") << 4 << 1 << 4 << 8000;
    QTest::newRow("one pass, Resolution 5") << 1 << 5 << 1 << 400;
    QTest::newRow("two passes, Resolution 7, averaging two") << 2 << 7 << 2 << 2 * 286;
}

// Each pass exchanges at 0, Resolution, 2 x Resolution, ... up to the last
// point, and the sweep ends after the last point of the last pass: nothing
// more is exchanged, and the means hold every pass.
void TestWorkerPasses::limitedPassesExchangeEveryPointOnce()
{
    QFETCH(int, passes);
    QFETCH(int, resolution);
    QFETCH(int, averageCount);
    QFETCH(int, exchanges);
    Sweep sweep;
    sweep.step = resolution;
    sweep.passLimit = passes;
    sweep.averageCount = averageCount;
    ExchangeData data;
    QVERIFY(connectToSimulator(data));
    configure(data, sweep);
    sim->setLog(true);
    start(data);

    QVector<TarveloSimRecord> log;
    QVERIFY(runUntil(
        data, [&] { return data.isSweepFinished(); }, log));
    const QVector<Exchange> seen = exchangesOf(log, sweep);
    QCOMPARE(seen.size(), exchanges);
    for (int i = 0; i < seen.size(); ++i) {
        const int perPass = exchanges / passes;
        QCOMPARE(seen[i].point, (i % perPass) * resolution);
    }
    QCOMPARE(data.getProgress(), 1999);
    QCOMPARE(data.getSweepLaps(), passes - 1);

    // Each point holds the readings of the exchange at or before it, one per
    // pass, and its mean is that of all the passes.
    for (int ch = 0; ch < 4; ++ch) {
        const QVector<double> mean = data.getChannelMean(ch);
        const QVector<double> latest = data.getChannelData(ch);
        for (int point = 0; point < 2000; ++point) {
            QVector<quint32> readings;
            for (const Exchange &exchange : seen) {
                if (exchange.point == point - point % resolution)
                    readings << exchange.reading[ch];
            }
            QCOMPARE(readings.size(), passes);
            QCOMPARE(latest[point], double(readings.last()));
            QCOMPARE(mean[point], meanOfLast(readings, averageCount));
        }
    }
}

// Once finished, a STOP's reset of the point (which begins a new sweep
// generation) does not start the sweep again; the next START does, with a
// whole pass from point 0.
void TestWorkerPasses::finishedSweepStaysQuietUntilTheNextStart()
{
    Sweep sweep;
    sweep.passLimit = 1;
    ExchangeData data;
    QVERIFY(connectToSimulator(data));
    configure(data, sweep);
    sim->setLog(true);
    start(data);

    WorkerRun worker(data);
    QVERIFY(worker.isStarted());
    QVERIFY(waitFor([&] { return data.isSweepFinished(); }));
    data.setProgress(0); // STOP's first step, the sweep flag still set
    QVERIFY(data.isSweepFinished());
    data.setUpdatePeriod(2); // a generator setting is sent only above 1
    data.setSweepActive(0);
    // The worker has been back in generator mode once the generator is set.
    data.setGenFreq(123456);
    QVERIFY(waitFor([&] { return sim->generatorFrequency() == 123456u; }));
    QCOMPARE(exchangesOf(sim->takeLog(), sweep).size(), 2000);

    data.setUpdatePeriod(1);
    start(data);
    QVERIFY(!data.isSweepFinished());
    QVERIFY(waitFor([&] { return data.isSweepFinished(); }));
    QVERIFY(worker.stop());
    const QVector<Exchange> again = exchangesOf(sim->takeLog(), sweep);
    QCOMPARE(again.size(), 2000);
    QCOMPARE(again.first().point, 0);
    QCOMPARE(again.last().point, 1999);
}

QTEST_GUILESS_MAIN(TestWorkerPasses)
#include "tst_workerpasses.moc"
