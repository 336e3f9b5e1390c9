// The stop handshake with a running worker loop: stopWorker returns once the
// loop has left, which it does after the pass it is in. stopWorker polls once
// a second, so each case takes one or two seconds.

#include "exchangedata.h"
#include "exchangetesthelpers.h"
#include "simclient.h"

#include <QDir>
#include <QElapsedTimer>
#include <QtTest>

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

    QElapsedTimer timer;
    timer.start();
    QVERIFY(data.stopWorker());
    const qint64 elapsedMs = timer.elapsed();
    QCOMPARE(data.getWorkerState(), 1);
    worker.join();
    qInfo("stopWorker returned after %lld ms in sweep mode", elapsedMs);
    QVERIFY2(elapsedMs < 5000, "the loop leaves after its current pass");

    // Nothing moves once the loop has left.
    const int progress = data.getProgress();
    const long long transfers = sim->transferCount();
    QTest::qWait(20);
    QCOMPARE(data.getProgress(), progress);
    QCOMPARE(sim->transferCount(), transfers);
}

void TestWorkerStop::stopDuringGeneratorPass()
{
    ExchangeData data;
    QVERIFY(connectToSimulator(data));
    WorkerRun worker(data);
    QVERIFY(worker.isStarted());

    QElapsedTimer timer;
    timer.start();
    QVERIFY(data.stopWorker());
    const qint64 elapsedMs = timer.elapsed();
    QCOMPARE(data.getWorkerState(), 1);
    worker.join();
    qInfo("stopWorker returned after %lld ms in generator mode", elapsedMs);
    QVERIFY2(elapsedMs < 6000, "the loop leaves after its one-second sleep");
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
