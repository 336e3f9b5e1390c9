// The instrument turned hostile: the simulator's fault controls themselves,
// and the exchange under them: a device that refuses to open for a while,
// short answers, extreme readings, transfers that take long, and a START or
// STOP that comes while the worker is inside an exchange.

#include "exchangedata.h"
#include "exchangetesthelpers.h"
#include "reportbytes.h"
#include "simclient.h"
#include "simhidapi.h"

#include <QDir>
#include <QScopeGuard>
#include <QtTest>

#include <algorithm>
#include <array>
#include <atomic>
#include <numeric>
#include <thread>

using namespace ExchangeTest;

namespace {

using SimHid::Report;
using SimHid::reportSize;
using SimHid::request;

quint16 readingIn(const Report &report, int ch)
{
    return ReportBytes::reading(report.data(), ch);
}

// A sweep over all four channels, one exchange per point, a frequency
// setting before each measurement request.
void startSweep(ExchangeData &data, int step = 1)
{
    data.setFreqStart(300000);
    data.setFreqStop(1000000);
    data.setFreqStep(step);
    data.setUpdatePeriod(300); // pace flag 0x80, a 3 ms pause after the setting
    for (int ch = 0; ch < ExchangeData::channelCount; ++ch)
        data.setChannelEnabled(ch, true);
    data.setSweepActive(1);
}

} // namespace

class TestHostile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    // The simulator's controls
    void hostileFaultsFollowTheirSeed();
    void burstsKeepTheirLengthAndGap();
    void slowTransfersTakeLonger();
    void heldTransferWaitsForRelease();
    void closedHandleIsAMisuse();

    // The program under them
    void refusedOpensThenConnects_data();
    void refusedOpensThenConnects();
    void shortAnswerKeepsTheRequestBytes_data();
    void shortAnswerKeepsTheRequestBytes();
    void extremeReadingsAreDividedExactly_data();
    void extremeReadingsAreDividedExactly();
    void sharedStateStaysFreeDuringATransfer();
    void channelCopiesStayPutWhileTheWorkerWrites();
    void stopDuringAnExchangeStoresNothingElsewhere();
    void restartDuringAnExchangeMeasuresTheNewPoint();

private:
    // Every readings report from now on carries this value on all channels.
    void forceAllReadings(int value) const;
    // Holds the worker inside the next transfer of a sweep at a point other
    // than 0, where a STOP (which sets the progress to 0) would leave the
    // sweep standing; returns that point, or 0 when no transfer came.
    int holdOffPointZero(ExchangeData &data) const;

    SimClient *sim = nullptr;
    SimHid::Api hid;
};

void TestHostile::initTestCase()
{
    static SimClient client;
    sim = &client;
    QVERIFY(hid.load());
}

void TestHostile::init()
{
    sim->reset();
    sim->setTransferMicroseconds(0);
    sim->setNoise(0, 1);
}

void TestHostile::forceAllReadings(int value) const
{
    for (int ch = 0; ch < ExchangeData::channelCount; ++ch)
        sim->forceReading(ch, value);
}

int TestHostile::holdOffPointZero(ExchangeData &data) const
{
    for (;;) {
        sim->holdTransfers(true);
        if (!waitFor([this] { return sim->heldTransfers() == 1; }))
            return 0;
        const int point = data.getProgress();
        if (point != 0)
            return point;
        sim->holdTransfers(false);
        if (!waitFor([&data] { return data.getProgress() != 0; }))
            return 0;
    }
}

// --- The simulator's controls ----------------------------------------------------

void TestHostile::hostileFaultsFollowTheirSeed()
{
    TarveloSimHostile hostile{};
    hostile.burstChance = 50;
    hostile.burstMax = 4;
    hostile.shortChance = 100;
    hostile.extremeChance = 50;
    hid_device *device = hid.openInstrument();
    QVERIFY(device);

    const auto run = [&](uint32_t seed) {
        hostile.seed = seed;
        sim->setHostile(hostile);
        QString outcomes;
        for (int i = 0; i < 500; ++i) {
            const Report setting = request(300000 + 1000 * uint32_t(i), 0x0F);
            Report buffer = setting;
            const int sent = hid.sendFeatureReport(device, setting.data(), reportSize);
            const int read = hid.getFeatureReport(device, buffer.data(), reportSize);
            outcomes +=
                QStringLiteral("%1 %2 %3|").arg(sent).arg(read).arg(reportHex(buffer.data()));
        }
        return outcomes;
    };
    const QString first = run(7);
    const TarveloSimFaults faults = sim->faults();
    QCOMPARE(run(7), first);
    QVERIFY(run(8) != first);
    hid.close(device);

    // Every kind of fault happened, and the counts add up.
    QVERIFY(faults.bursts > 0);
    QVERIFY(faults.failedTransfers >= faults.bursts);
    QVERIFY(faults.shortAnswers > 0);
    QVERIFY(faults.extremeReadings > 0);
    QCOMPARE(first.count(QStringLiteral("-1")), int(faults.failedTransfers));
}

void TestHostile::burstsKeepTheirLengthAndGap()
{
    TarveloSimHostile hostile{};
    hostile.seed = 3;
    hostile.burstChance = 300;
    hostile.burstMax = 3;
    hostile.burstGap = 6;
    sim->setHostile(hostile);
    hid_device *device = hid.openInstrument();
    QVERIFY(device);
    QString outcomes;
    for (int i = 0; i < 3000; ++i) {
        const Report setting = request(500000, 0x0F);
        outcomes += hid.sendFeatureReport(device, setting.data(), reportSize) == -1 ? 'F' : 'S';
    }
    hid.close(device);

    QVERIFY(outcomes.contains(QStringLiteral("FFF")));
    QVERIFY(!outcomes.contains(QStringLiteral("FFFF")));
    // Between two bursts at least six transfers succeed.
    for (int i = outcomes.indexOf(QStringLiteral("SF")); i >= 0;
         i = outcomes.indexOf(QStringLiteral("SF"), i + 1)) {
        const int burstStart = i + 1;
        const int previousFail = outcomes.lastIndexOf(QLatin1Char('F'), i);
        if (previousFail >= 0)
            QVERIFY2(burstStart - previousFail - 1 >= 6, qPrintable(QString::number(i)));
    }
    QCOMPARE(outcomes.count(QLatin1Char('F')), int(sim->faults().failedTransfers));
}

void TestHostile::slowTransfersTakeLonger()
{
    TarveloSimHostile hostile{};
    hostile.seed = 1;
    hostile.slowChance = 1000;
    hostile.slowMinUs = 20000;
    hostile.slowMaxUs = 30000;
    sim->setHostile(hostile);
    hid_device *device = hid.openInstrument();
    QVERIFY(device);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 5; ++i) {
        const Report setting = request(500000, 0x0F);
        QCOMPARE(hid.sendFeatureReport(device, setting.data(), reportSize), reportSize);
    }
    QVERIFY(timer.elapsed() >= 5 * 20);
    QCOMPARE(sim->faults().slowTransfers, 5LL);
    hid.close(device);
}

void TestHostile::heldTransferWaitsForRelease()
{
    hid_device *device = hid.openInstrument();
    QVERIFY(device);
    sim->holdTransfers(true);
    std::atomic<int> result{0};
    std::thread transfer([&] {
        const Report setting = request(700000, 0x0F);
        result = hid.sendFeatureReport(device, setting.data(), reportSize);
    });
    QVERIFY(waitFor([&] { return sim->heldTransfers() == 1; }));
    QTest::qWait(20);
    QCOMPARE(result.load(), 0);
    QCOMPARE(sim->transferCount(), 0LL); // nothing happened yet
    sim->holdTransfers(false);
    transfer.join();
    QCOMPARE(result.load(), reportSize);
    QCOMPARE(sim->generatorFrequency(), 700000u);
    QCOMPARE(sim->heldTransfers(), 0);
    hid.close(device);
}

void TestHostile::closedHandleIsAMisuse()
{
    hid_device *device = hid.openInstrument();
    QVERIFY(device);
    const int misuses = sim->handleMisuses();
    const int handles = sim->openHandles();
    hid.close(device);
    QCOMPARE(sim->openHandles(), handles - 1);

    const Report setting = request(700000, 0x0F);
    Report buffer = setting;
    QCOMPARE(hid.sendFeatureReport(device, setting.data(), reportSize), -1);
    QCOMPARE(hid.getFeatureReport(device, buffer.data(), reportSize), -1);
    hid.close(device);
    QCOMPARE(sim->handleMisuses(), misuses + 3);
    QCOMPARE(sim->openHandles(), handles - 1);
    QCOMPARE(sim->transferCount(), 0LL);
    QCOMPARE(reportHex(buffer.data()), reportHex(setting.data()));
}

// --- The program under them ---------------------------------------------------------

void TestHostile::refusedOpensThenConnects_data()
{
    QTest::addColumn<int>("refusals");
    QTest::newRow("one") << 1;
    QTest::newRow("three") << 3;
}

// The device is there but will not open for a while: every attempt fails
// with the usual text, and the first one after that opens it.
void TestHostile::refusedOpensThenConnects()
{
    QFETCH(int, refusals);
    ExchangeData data;
    sim->refuseOpens(refusals);
    for (int attempt = 0; attempt < refusals; ++attempt) {
        QVERIFY(!data.connectDevice());
        QVERIFY(!data.isConnected());
        QCOMPARE(data.getErrorString(), QStringLiteral("Connect error"));
    }
    QVERIFY(!data.connectDevice());
    QVERIFY(data.isConnected());
    QVERIFY(data.connectDevice());
    QCOMPARE(sim->faults().refusedOpens, (long long)refusals);
}

void TestHostile::shortAnswerKeepsTheRequestBytes_data()
{
    QTest::addColumn<int>("bytes");
    for (int bytes : {0, 1, 2, 4, 6, 8})
        QTest::newRow(qPrintable(QStringLiteral("%1 bytes").arg(bytes))) << bytes;
}

// A read that succeeds with fewer than 9 bytes overwrites only those; the
// rest of the buffer still holds the measurement request, and the worker
// takes its readings from the buffer as it stands.
void TestHostile::shortAnswerKeepsTheRequestBytes()
{
    QFETCH(int, bytes);
    const int forced[] = {0x1234, 0xABCD, 0x00FF, 0xFF00};
    for (int ch = 0; ch < 4; ++ch)
        sim->forceReading(ch, forced[ch]);
    sim->shortAnswers(1000000, bytes);
    sim->setLog(true);

    ExchangeData data;
    const int dividers[] = {1, 3, 7, 30};
    for (int ch = 0; ch < 4; ++ch)
        data.setChannelDivider(ch, dividers[ch]);
    QVERIFY(connectToSimulator(data));
    startSweep(data);
    {
        WorkerRun worker(data);
        QVERIFY(worker.isStarted());
        QVERIFY(waitFor([&] { return data.getProgress() >= 20; }));
        QVERIFY(worker.stop());
    }

    // The measurement request: frequency 0 after a good setting, all four
    // channels and the pace flag.
    Report expected = request(0, 0x8F);
    const Report answer = {0, 0xCD, 0xAB, 0x34, 0x12, 0x00, 0xFF, 0xFF, 0x00};
    std::copy_n(answer.begin(), bytes, expected.begin());
    const QVector<TarveloSimRecord> log = sim->takeLog();
    const QVector<TarveloSimRecord> reads = recordsOf(log, TARVELO_SIM_ANSWERED);
    QVERIFY(reads.size() >= 10);
    QCOMPARE(reads.first().result, bytes);
    QCOMPARE(reportHex(reads.first().bytes), reportHex(expected.data()));
    for (int ch = 0; ch < 4; ++ch) {
        const QVector<double> stored = data.getChannelData(ch);
        for (int point = 1; point < 10; ++point)
            QCOMPARE(stored[point], double(readingIn(expected, ch) / dividers[ch]));
    }
    // A short answer is an answer: nothing counts as failed.
    QCOMPARE(data.getFailCount(), 0);
}

void TestHostile::extremeReadingsAreDividedExactly_data()
{
    QTest::addColumn<int>("reading");
    QTest::newRow("0") << 0;
    QTest::newRow("65535") << 65535;
}

void TestHostile::extremeReadingsAreDividedExactly()
{
    QFETCH(int, reading);
    forceAllReadings(reading);
    ExchangeData data;
    const int dividers[] = {1, 2, 7, 30};
    for (int ch = 0; ch < 4; ++ch)
        data.setChannelDivider(ch, dividers[ch]);
    QVERIFY(connectToSimulator(data));
    startSweep(data);
    {
        WorkerRun worker(data);
        QVERIFY(worker.isStarted());
        QVERIFY(waitFor([&] { return data.getProgress() >= 10; }));
        QVERIFY(worker.stop());
    }
    for (int ch = 0; ch < 4; ++ch)
        QCOMPARE(data.getChannelData(ch)[5], double(reading / dividers[ch]));
}

// While the worker waits inside a transfer (a device that takes its time),
// the window's side of the shared state and the device watch go on: no lock
// is held across a transfer. Each call below would hang otherwise.
void TestHostile::sharedStateStaysFreeDuringATransfer()
{
    ExchangeData data;
    QVERIFY(connectToSimulator(data));
    startSweep(data);
    sim->holdTransfers(true);
    WorkerRun worker(data);
    QVERIFY(worker.isStarted());
    QVERIFY(waitFor([&] { return sim->heldTransfers() == 1; }));

    QVERIFY(data.connectDevice());
    data.setFreqStart(400000);
    data.setFreqStop(900000);
    data.setFreqStep(3);
    data.setGenFreq(12345);
    data.setChannelDivider(2, 5);
    data.setChannelEnabled(3, false);
    data.setUpdatePeriod(42);
    QCOMPARE(data.getProgress(), 1);
    QCOMPARE(data.getChannelData(0).size(), 2000);
    QCOMPARE(data.getFreqAxis().size(), 2000);
    data.setFreqAxisPoint(7, 7);
    data.setChannelPoint(1, 1999, 3);
    QVERIFY(data.getErrorString().isEmpty());
    data.setSweepActive(0);
    data.setProgress(0);
    QCOMPARE(sim->heldTransfers(), 1); // the worker is still inside it

    sim->holdTransfers(false);
    QVERIFY(worker.stop());
}

// The window reads its copies of the channels on each tick while the worker
// keeps writing the points, and between ticks it leaves the points' lock
// alone: a copy never changes, and (under the thread sanitizer) the worker's
// writes never meet the window's earlier reads of a copy it has let go.
void TestHostile::channelCopiesStayPutWhileTheWorkerWrites()
{
    ExchangeData data;
    QVERIFY(connectToSimulator(data));
    sim->setNoise(50, 9);
    sim->setTransferMicroseconds(100);
    startSweep(data);
    data.setUpdatePeriod(1);
    WorkerRun worker(data);
    QVERIFY(worker.isStarted());
    const long long transfers = sim->transferCount();
    int copies = 0;
    while (sim->transferCount() < transfers + 2000) {
        {
            const QVector<double> copy = data.getChannelData(copies % 4);
            const double first = std::accumulate(copy.cbegin(), copy.cend(), 0.0);
            QThread::yieldCurrentThread();
            QCOMPARE(std::accumulate(copy.cbegin(), copy.cend(), 0.0), first);
        }
        ++copies;
        QThread::msleep(2); // the worker writes in the meantime
    }
    QVERIFY(worker.stop());
    QVERIFY(copies > 0);
}

// STOP sets the progress back to 0 and leaves sweep mode while the worker is
// inside an exchange: that exchange's readings must not land on point 0 (or
// anywhere else), and the points keep what the sweep had stored.
void TestHostile::stopDuringAnExchangeStoresNothingElsewhere()
{
    forceAllReadings(100);
    ExchangeData data;
    QVERIFY(connectToSimulator(data));
    startSweep(data, 10);
    WorkerRun worker(data);
    QVERIFY(worker.isStarted());
    QVERIFY(waitFor([&] { return data.getProgress() >= 55; }));

    // The exchange at the next measured point reads something else.
    // Let go of a held transfer whatever happens: the worker must leave.
    const auto letGo = qScopeGuard([this] { sim->holdTransfers(false); });
    const int point = holdOffPointZero(data);
    QVERIFY(point > 0);
    forceAllReadings(999);
    const QVector<double> before = data.getChannelData(0);
    data.setProgress(0); // STOP, as the window does it
    data.setSweepActive(0);
    sim->holdTransfers(false);
    QTest::qWait(100); // the exchange ends; the worker goes to generator mode
    QVERIFY(worker.stop());

    QCOMPARE(data.getProgress(), 0);
    QCOMPARE(data.getChannelData(0), before);
    QCOMPARE(before[point - 1], 100.0);
}

// START while the worker is still inside an exchange of the previous sweep:
// the sweep begins again at point 1 with a fresh exchange there, not with
// the readings of a point the old sweep had reached.
void TestHostile::restartDuringAnExchangeMeasuresTheNewPoint()
{
    forceAllReadings(100);
    ExchangeData data;
    QVERIFY(connectToSimulator(data));
    startSweep(data, 50);
    WorkerRun worker(data);
    QVERIFY(worker.isStarted());
    QVERIFY(waitFor([&] { return data.getProgress() >= 120; }));

    // Let go of a held transfer whatever happens: the worker must leave.
    const auto letGo = qScopeGuard([this] { sim->holdTransfers(false); });
    QVERIFY(holdOffPointZero(data) > 0);
    forceAllReadings(200);
    data.setProgress(0); // STOP and START at once: the sweep flag stays set
    for (int point = 0; point < 2000; ++point)
        data.setChannelPoint(0, point, 0);
    sim->setLog(true);
    sim->holdTransfers(false);
    QVERIFY(waitFor([&] { return data.getProgress() >= 30; }));
    QVERIFY(worker.stop());

    // The next exchange after the held one is at point 1 (300350 Hz).
    const QVector<TarveloSimRecord> sent = recordsOf(sim->takeLog(), TARVELO_SIM_SENT);
    const auto pointOne = std::find_if(sent.cbegin(), sent.cend(), [](const TarveloSimRecord &r) {
        return frequencyOf(r) == 300350;
    });
    QVERIFY(pointOne != sent.cend());
    // Point 0 holds readings only once the loop has gone round the whole
    // sweep since then; the held exchange's readings never land there.
    const bool wrapped = std::any_of(
        pointOne, sent.cend(), [](const TarveloSimRecord &r) { return frequencyOf(r) == 300000; });
    const QVector<double> stored = data.getChannelData(0);
    QCOMPARE(stored[0], wrapped ? 200.0 : 0.0);
    for (int point = 1; point < 30; ++point)
        QCOMPARE(stored[point], 200.0);
}

QTEST_GUILESS_MAIN(TestHostile)
#include "tst_hostile.moc"
