// The worker loop in generator mode: the generator setting goes out at the
// first connected pass and afterwards only when the frequency changes.
// Each generator pass sleeps one second, so these checks take a few seconds.

#include "exchangedata.h"
#include "exchangetesthelpers.h"
#include "simclient.h"

#include <QDir>
#include <QtTest>

using namespace ExchangeTest;

class TestWorkerGenerator : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sendsWhenConnectedAndWhenChanged();

private:
    // Waits for the next report the simulator receives, up to a few passes.
    bool nextRecord(TarveloSimRecord &record);

    SimClient *sim = nullptr;
    QVector<TarveloSimRecord> pending;
};

void TestWorkerGenerator::initTestCase()
{
    QVERIFY2(QFile::exists(QDir::current().filePath(QStringLiteral("libhidapi.so"))),
             "the tests run in the simulator's directory");
    static SimClient client;
    sim = &client;
    sim->reset();
    sim->setTransferMicroseconds(0);
}

bool TestWorkerGenerator::nextRecord(TarveloSimRecord &record)
{
    const bool arrived = waitFor([this] {
        pending += sim->takeLog();
        return !pending.isEmpty();
    });
    if (arrived)
        record = pending.takeFirst();
    return arrived;
}

void TestWorkerGenerator::sendsWhenConnectedAndWhenChanged()
{
    ExchangeData data;
    sim->setLog(true);
    WorkerRun worker(data);
    QVERIFY(worker.isStarted());

    // Not connected: nothing goes out.
    QTest::qWait(1300);
    QCOMPARE(sim->transferCount(), 0LL);

    // The first connected pass sends the generator frequency.
    QVERIFY(connectToSimulator(data));
    TarveloSimRecord record{};
    QVERIFY(nextRecord(record));
    QCOMPARE(record.direction, int(TARVELO_SIM_SENT));
    QCOMPARE(reportHex(record.bytes), QStringLiteral("00 40 42 0F 00 00 00 00 00"));
    QCOMPARE(sim->generatorFrequency(), 1000000u);

    // A new frequency goes out once.
    data.setGenFreq(2000000.9);
    QVERIFY(nextRecord(record));
    QCOMPARE(reportHex(record.bytes), QStringLiteral("00 80 84 1E 00 00 00 00 00"));

    // The offset is added to what is sent.
    data.setGenOffset(-500);
    QVERIFY(nextRecord(record));
    QCOMPARE(frequencyOf(record), 1999500);
    QCOMPARE(sim->generatorFrequency(), 1999500u);

    // Unchanged: nothing more, pass after pass, and never a readings report.
    data.setGenFreq(2000000.0);
    QTest::qWait(1300);
    pending += sim->takeLog();
    QVERIFY(pending.isEmpty());
    QCOMPARE(sim->transferCount(), 3LL);
    QCOMPARE(data.getFailCount(), 0);
    QVERIFY(worker.stop());
}

QTEST_GUILESS_MAIN(TestWorkerGenerator)
#include "tst_workergenerator.moc"
