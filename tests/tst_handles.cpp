// Device handles that a reconnect abandons: each is closed once the worker
// can no longer be in a transfer on it, the window's last ones when the
// shared state goes, and none at all with a library that lacks hid_close.

#include "exchangedata.h"
#include "exchangetesthelpers.h"
#include "simclient.h"

#include <QDir>
#include <QtTest>

#include <memory>

using namespace ExchangeTest;

namespace {

constexpr int reconnectCycles = 1000;

void startSweeping(ExchangeData &data)
{
    data.setFreqStart(300000);
    data.setFreqStop(1000000);
    data.setFreqStep(1);
    data.setUpdatePeriod(1);
    data.setChannelEnabled(0, true);
    data.setSweepActive(1);
}

// One cycle of the device watch dropping a failing device and opening it anew.
// While a worker runs, its reads must fail (SimClient::failAlways): a read that
// succeeds clears the count of failures, and the device would not be dropped.
bool dropAndReconnect(ExchangeData &data)
{
    data.setFailCount(11);
    const bool dropped = !data.connectDevice() && !data.isConnected();
    const bool reopened = !data.connectDevice() && data.isConnected();
    return dropped && reopened;
}

// Makes every transfer fail, and returns once the worker has counted a
// failure since. A read that began before may still succeed and clear the
// count; after a failed one, none can.
bool failEveryTransfer(const SimClient &client, ExchangeData &data)
{
    client.failAlways(true);
    return waitFor([&] { return data.getFailCount() > 0; });
}

} // namespace

class TestHandles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void reconnectCyclesLeaveOnlyTheCurrentHandleOpen();
    void handleInUseIsClosedOnlyAfterTheTransfer();
    void generatorModeClosesAtItsNextPass();
    void destructionClosesWhatIsLeft();
    void libraryWithoutCloseKeepsHandlesOpen();

private:
    SimClient *sim = nullptr;
};

void TestHandles::initTestCase()
{
    static SimClient client;
    sim = &client;
}

void TestHandles::init()
{
    sim->reset();
    sim->setTransferMicroseconds(100);
}

void TestHandles::reconnectCyclesLeaveOnlyTheCurrentHandleOpen()
{
    const int handlesBefore = sim->openHandles();
    const int misusesBefore = sim->handleMisuses();
    {
        auto data = std::make_unique<ExchangeData>();
        QVERIFY(connectToSimulator(*data));
        startSweeping(*data);
        WorkerRun worker(*data);
        QVERIFY(worker.isStarted());

        // The worker keeps exchanging on whatever handle is current while the
        // device watch drops and reopens the device under it.
        QVERIFY(failEveryTransfer(*sim, *data));
        for (int cycle = 0; cycle < reconnectCycles; ++cycle)
            QVERIFY2(dropAndReconnect(*data), qPrintable(QString::number(cycle)));
        qInfo("open handles right after %d reconnect cycles: %d", reconnectCycles,
              sim->openHandles() - handlesBefore);
        const bool onlyCurrentLeft =
            waitFor([&] { return sim->openHandles() == handlesBefore + 1; });
        qInfo("open handles once the worker has passed: %d", sim->openHandles() - handlesBefore);
        QVERIFY(onlyCurrentLeft);

        // The worker still exchanges on the current handle: readings arrive.
        sim->failAlways(false);
        QVERIFY(waitFor([&] { return data->getFailCount() == 0; }));
        QVERIFY(worker.stop());
        QCOMPARE(sim->openHandles(), handlesBefore + 1);
    }
    QCOMPARE(sim->openHandles(), handlesBefore);
    QCOMPARE(sim->handleMisuses(), misusesBefore);
}

// A handle replaced while the worker is inside a transfer on it stays open
// until that transfer has ended.
void TestHandles::handleInUseIsClosedOnlyAfterTheTransfer()
{
    const int handlesBefore = sim->openHandles();
    const int misusesBefore = sim->handleMisuses();
    ExchangeData data;
    QVERIFY(connectToSimulator(data));
    startSweeping(data);
    sim->holdTransfers(true);
    WorkerRun worker(data);
    QVERIFY(worker.isStarted());
    QVERIFY(waitFor([&] { return sim->heldTransfers() == 1; }));

    QVERIFY(dropAndReconnect(data));
    QTest::qWait(100);
    QCOMPARE(sim->openHandles(), handlesBefore + 2);

    sim->holdTransfers(false);
    QVERIFY(waitFor([&] { return sim->openHandles() == handlesBefore + 1; }));
    QVERIFY(worker.stop());
    QCOMPARE(sim->handleMisuses(), misusesBefore);
}

void TestHandles::generatorModeClosesAtItsNextPass()
{
    const int handlesBefore = sim->openHandles();
    ExchangeData data;
    QVERIFY(connectToSimulator(data));
    WorkerRun worker(data);
    QVERIFY(worker.isStarted());
    for (int cycle = 0; cycle < 3; ++cycle)
        QVERIFY(dropAndReconnect(data));
    // A generator pass sleeps a second first; the handles go at a later pass.
    QVERIFY(waitFor([&] { return sim->openHandles() == handlesBefore + 1; }));
    QVERIFY(worker.stop());
}

void TestHandles::destructionClosesWhatIsLeft()
{
    const int handlesBefore = sim->openHandles();
    {
        // No worker ever runs: the abandoned handles wait for the destructor.
        ExchangeData data;
        QVERIFY(connectToSimulator(data));
        for (int cycle = 0; cycle < 5; ++cycle)
            QVERIFY(dropAndReconnect(data));
        QCOMPARE(sim->openHandles(), handlesBefore + 6);

        // A failed attempt abandons the handle too.
        data.setFailCount(11);
        QVERIFY(!data.connectDevice());
        sim->setPresent(false);
        QVERIFY(!data.connectDevice());
        QVERIFY(!data.getHidLink()->device);
        QCOMPARE(sim->openHandles(), handlesBefore + 6);
    }
    QCOMPARE(sim->openHandles(), handlesBefore);
}

void TestHandles::libraryWithoutCloseKeepsHandlesOpen()
{
    const QString variant = QStringLiteral(TARVELO_SIM_VARIANTS_DIR "/without_hid_close");
    const SimClient variantSim(variant);
    variantSim.reset();
    variantSim.setTransferMicroseconds(100);
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(variant));

    const int handlesBefore = variantSim.openHandles();
    const int cycles = 100;
    {
        ExchangeData data;
        QVERIFY(connectToSimulator(data));
        startSweeping(data);
        WorkerRun worker(data);
        QVERIFY(worker.isStarted());
        QVERIFY(failEveryTransfer(variantSim, data));
        for (int cycle = 0; cycle < cycles; ++cycle)
            QVERIFY(dropAndReconnect(data));
        const long long transfers = variantSim.transferCount();
        QVERIFY(waitFor([&] { return variantSim.transferCount() > transfers + 10; }));
        QVERIFY(worker.stop());
    }
    QDir::setCurrent(previous);
    // Every handle stays open, as before; nothing else goes wrong.
    QCOMPARE(variantSim.openHandles(), handlesBefore + cycles + 1);
    QCOMPARE(variantSim.handleMisuses(), 0);
}

QTEST_GUILESS_MAIN(TestHandles)
#include "tst_handles.moc"
