// The stop handshake with a running worker loop: stopWorker returns once the
// loop has left, which it does after the pass it is in. stopWorker polls once
// a second, so each case takes one or two seconds.

#include "exchangedata.h"
#include "exchangetesthelpers.h"
#include "simclient.h"

#include <QDir>
#include <QScopeGuard>
#include <QtTest>

#include <atomic>
#include <thread>

using namespace ExchangeTest;

class TestWorkerStop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void stopDuringSweep();
    void stopDuringGeneratorPass();
    void stopWhenAlreadyRequested();

private:
    // Calls stopWorker while the loop is held inside a transfer, checks that
    // it does not return before the transfer is let go, lets it go, and
    // checks that it returns with the loop idle.
    bool stopWhileHeld(ExchangeData &data);

    SimClient *sim = nullptr;
};

void TestWorkerStop::initTestCase()
{
    QVERIFY2(QFile::exists(QDir::current().filePath(QStringLiteral("libhidapi.so"))),
             "the tests run in the simulator's directory");
    static SimClient client;
    sim = &client;
}

void TestWorkerStop::init()
{
    sim->reset();
}

bool TestWorkerStop::stopWhileHeld(ExchangeData &data)
{
    std::atomic<bool> returned{false};
    std::thread stopper([&] {
        data.stopWorker();
        returned = true;
    });
    const bool asked =
        waitFor([&data] { return data.getWorkerState() == ExchangeData::StopRequested; });
    QTest::qWait(20);
    const bool waitedForThePass = !returned;
    sim->holdTransfers(false);
    const bool left = waitFor([&returned] { return returned.load(); });
    stopper.join();
    return asked && waitedForThePass && left && data.getWorkerState() == ExchangeData::Idle;
}

void TestWorkerStop::stopDuringSweep()
{
    ExchangeData data;
    QVERIFY(connectToSimulator(data));
    data.setFreqStart(300000);
    data.setFreqStop(1000000);
    data.setFreqStep(1);
    data.setChannelEnabled(0, true);
    data.setSweepActive(1);
    WorkerRun worker(data);
    QVERIFY(worker.isStarted());
    QVERIFY(waitFor([&data] { return data.getProgress() >= 5; }));

    // Asked while the loop is inside a transfer of its current pass.
    sim->holdTransfers(true);
    // Let go of a held transfer whatever happens: the worker must leave.
    const auto letGo = qScopeGuard([this] { sim->holdTransfers(false); });
    QVERIFY(waitFor([this] { return sim->heldTransfers() == 1; }));
    const int heldAt = data.getProgress();
    QVERIFY(stopWhileHeld(data));
    worker.join();

    // It left after that pass: the sweep went no further, and nothing moves.
    QCOMPARE(data.getProgress(), heldAt);
    const long long transfers = sim->transferCount();
    QTest::qWait(20);
    QCOMPARE(data.getProgress(), heldAt);
    QCOMPARE(sim->transferCount(), transfers);
}

void TestWorkerStop::stopDuringGeneratorPass()
{
    ExchangeData data;
    QVERIFY(connectToSimulator(data));
    sim->setLog(true);
    // The first pass sleeps, then sends the generator frequency; it is asked
    // to stop while inside that transfer.
    sim->holdTransfers(true);
    WorkerRun worker(data);
    // Let go of a held transfer whatever happens: the worker must leave.
    const auto letGo = qScopeGuard([this] { sim->holdTransfers(false); });
    QVERIFY(worker.isStarted());
    QVERIFY(waitFor([this] { return sim->heldTransfers() == 1; }));
    data.setGenFreq(2000000); // a later pass would send this
    QVERIFY(stopWhileHeld(data));
    worker.join();

    // It left after that pass: the new frequency never went out.
    const QVector<TarveloSimRecord> log = sim->takeLog();
    QCOMPARE(log.size(), 1);
    QCOMPARE(frequencyOf(log[0]), 1000000);
}

void TestWorkerStop::stopWhenAlreadyRequested()
{
    ExchangeData data;
    WorkerRun worker(data);
    QVERIFY(worker.isStarted());
    data.setWorkerState(0); // an earlier request the loop has not seen yet (it is asleep)

    QVERIFY(data.stopWorker());
    // It returned only once the loop had left.
    QCOMPARE(data.getWorkerState(), 1);
    worker.join();
}

QTEST_GUILESS_MAIN(TestWorkerStop)
#include "tst_workerstop.moc"
