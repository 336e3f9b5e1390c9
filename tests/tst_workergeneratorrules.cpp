// Generator mode with the fastest update period (no setting is ever sent,
// and the frequency set meanwhile is not sent later), and a generator
// setting that fails (counted once, not repeated). One-second passes: a few
// seconds per case.

#include "exchangedata.h"
#include "exchangetesthelpers.h"
#include "simclient.h"

#include <QDir>
#include <QtTest>

using namespace ExchangeTest;

class TestWorkerGeneratorRules : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void fastestUpdatePeriodSendsNothing();
    void failedSettingIsNotRepeated();

private:
    SimClient *sim = nullptr;
};

void TestWorkerGeneratorRules::initTestCase()
{
    QVERIFY2(QFile::exists(QDir::current().filePath(QStringLiteral("libhidapi.so"))),
             "the tests run in the simulator's directory");
    static SimClient client;
    sim = &client;
}

void TestWorkerGeneratorRules::init()
{
    sim->reset();
    sim->setTransferMicroseconds(0);
}

void TestWorkerGeneratorRules::fastestUpdatePeriodSendsNothing()
{
    ExchangeData data;
    QVERIFY(connectToSimulator(data));
    data.setUpdatePeriod(1);
    sim->setLog(true);
    WorkerRun worker(data);
    QVERIFY(worker.isStarted());

    QTest::qWait(1300);
    QCOMPARE(sim->transferCount(), 0LL);

    // Raising the period does not send the frequency set while it was 1.
    data.setUpdatePeriod(500);
    QTest::qWait(1300);
    QCOMPARE(sim->transferCount(), 0LL);

    // A new frequency does go out.
    data.setGenFreq(3000000);
    QVERIFY(waitFor([this] { return sim->transferCount() > 0; }));
    const QVector<TarveloSimRecord> log = sim->takeLog();
    QCOMPARE(log.size(), 1);
    QCOMPARE(reportHex(log[0].bytes), QStringLiteral("00 C0 C6 2D 00 00 00 00 00"));
    QVERIFY(worker.stop());
}

void TestWorkerGeneratorRules::failedSettingIsNotRepeated()
{
    ExchangeData data;
    QVERIFY(connectToSimulator(data));
    sim->failAlways(true);
    sim->setLog(true);
    WorkerRun worker(data);
    QVERIFY(worker.isStarted());

    QVERIFY(waitFor([this] { return sim->transferCount() > 0; }));
    QCOMPARE(data.getFailCount(), 1);
    QTest::qWait(1300);
    const QVector<TarveloSimRecord> log = sim->takeLog();
    QCOMPARE(log.size(), 1);
    QCOMPARE(log[0].result, -1);
    QCOMPARE(frequencyOf(log[0]), 1000000);
    QCOMPARE(data.getFailCount(), 1);
    QVERIFY(worker.stop());
}

QTEST_GUILESS_MAIN(TestWorkerGeneratorRules)
#include "tst_workergeneratorrules.moc"
