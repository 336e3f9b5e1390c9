// Generator mode with the fastest update period (no setting is ever sent,
// and the frequency set meanwhile is not sent later), and a generator
// setting that fails (counted once, not repeated). One-second passes: a few
// seconds per case.

#include "exchangedata.h"
#include "exchangetesthelpers.h"
#include "simclient.h"

#include <QDir>
#include <QElapsedTimer>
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
    void offsetSumStaysWithin32Bits_data();
    void offsetSumStaysWithin32Bits();
    void settingsComeAtMostOncePerSecond();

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

void TestWorkerGeneratorRules::offsetSumStaysWithin32Bits_data()
{
    QTest::addColumn<double>("typed");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("setting");
    QTest::newRow("within range") << 50000000.0 << -40000000 << "00 80 96 98 00 00 00 00 00";
    // A keypad result saturated at the top, and an offset on top of it.
    QTest::newRow("above the top") << 2147483647.0 << 40000000 << "00 FF FF FF 7F 00 00 00 00";
    QTest::newRow("below the bottom") << -2147483648.0 << -1 << "00 00 00 00 80 00 00 00 00";
}

void TestWorkerGeneratorRules::offsetSumStaysWithin32Bits()
{
    QFETCH(double, typed);
    QFETCH(int, offset);
    QFETCH(QString, setting);
    ExchangeData data;
    QVERIFY(connectToSimulator(data));
    data.setGenFreq(typed);
    data.setGenOffset(offset);
    sim->setLog(true);
    WorkerRun worker(data);
    QVERIFY(worker.isStarted());

    QVERIFY(waitFor([this] { return sim->transferCount() > 0; }, 20000));
    QVERIFY(worker.stop());
    const QVector<TarveloSimRecord> log = sim->takeLog();
    QCOMPARE(log.size(), 1);
    QCOMPARE(reportHex(log[0].bytes), setting);
}

// Each generator pass sleeps a second before it looks at the frequency, so
// a setting goes out at least a second after the one before it, however
// soon the next value is typed. Only this lower bound is checked: a busy
// machine can only make the settings come later.
void TestWorkerGeneratorRules::settingsComeAtMostOncePerSecond()
{
    ExchangeData data;
    QVERIFY(connectToSimulator(data));
    sim->setLog(true);
    WorkerRun worker(data);
    QVERIFY(worker.isStarted());
    QVERIFY(waitFor([this] { return sim->transferCount() == 1; }, 20000));

    // None of these can go out before it is set, and each one only on a
    // pass after the one that sent the value before it.
    QElapsedTimer sinceFirstSet;
    sinceFirstSet.start();
    const int values[] = {2000000, 3000000, 4000000};
    for (int i = 0; i < 3; ++i) {
        data.setGenFreq(values[i]);
        QVERIFY(waitFor([&] { return sim->transferCount() == 2 + i; }, 20000));
    }
    QVERIFY2(
        sinceFirstSet.elapsed() >= 2000,
        qPrintable(QStringLiteral("three settings within %1 ms").arg(sinceFirstSet.elapsed())));
    QVERIFY(worker.stop());
    QCOMPARE(frequencyOf(sim->takeLog().last()), 4000000);
}

QTEST_GUILESS_MAIN(TestWorkerGeneratorRules)
#include "tst_workergeneratorrules.moc"
