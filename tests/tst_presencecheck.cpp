// Generator mode with nothing to send: the worker reads with no wait, which
// sends nothing to the instrument, and a device pulled out is dropped at the
// device watch's next call. A library without hid_read_timeout keeps
// working as before, the device's absence then unnoticed until a setting
// fails.

#include "exchangedata.h"
#include "exchangetesthelpers.h"
#include "simclient.h"

#include <QDir>
#include <QtTest>

using namespace ExchangeTest;

namespace {

// Long enough for two generator passes (one a second) to have run.
constexpr unsigned long twoPassesMs = 2500;

} // namespace

class TestPresenceCheck : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void pulledOutDeviceIsDroppedWithNothingToSend();
    void libraryWithoutReadTimeoutKeepsWorking();

private:
    void settleOnASetting(ExchangeData &data, const SimClient &client, int hz);
};

void TestPresenceCheck::init()
{
    SimClient().reset();
}

void TestPresenceCheck::cleanup()
{
    SimClient().setPresent(true);
}

void TestPresenceCheck::settleOnASetting(ExchangeData &data, const SimClient &client, int hz)
{
    data.setGenFreq(hz);
    QVERIFY(waitFor([&] { return client.generatorFrequency() == uint32_t(hz); }));
}

void TestPresenceCheck::pulledOutDeviceIsDroppedWithNothingToSend()
{
    const SimClient sim;
    ExchangeData data;
    QVERIFY(connectToSimulator(data));
    WorkerRun worker(data);
    QVERIFY(worker.isStarted());
    settleOnASetting(data, sim, 123456);
    if (QTest::currentTestFailed())
        return;

    // Present, it stays open however many passes find nothing to send.
    QThread::msleep(twoPassesMs);
    QVERIFY(data.connectDevice());

    const long long transfers = sim.transferCount();
    sim.setPresent(false);
    QVERIFY(waitFor([&] { return !data.connectDevice(); }));
    QVERIFY(!data.isConnected());
    QCOMPARE(sim.transferCount(), transfers);
    QVERIFY(worker.stop());
    QCOMPARE(sim.handleMisuses(), 0);
}

void TestPresenceCheck::libraryWithoutReadTimeoutKeepsWorking()
{
    const QString variant = QStringLiteral(TARVELO_SIM_VARIANTS_DIR "/without_hid_read_timeout");
    const SimClient variantSim(variant);
    variantSim.reset();
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(variant));
    {
        ExchangeData data;
        QVERIFY(connectToSimulator(data));
        WorkerRun worker(data);
        QVERIFY(worker.isStarted());
        settleOnASetting(data, variantSim, 654321);
        variantSim.setPresent(false);
        QThread::msleep(twoPassesMs);
        // Nothing tells it: the device is still taken as open.
        QVERIFY(data.connectDevice());
        QVERIFY(worker.stop());
    }
    variantSim.setPresent(true);
    QDir::setCurrent(previous);
    QCOMPARE(variantSim.handleMisuses(), 0);
}

QTEST_GUILESS_MAIN(TestPresenceCheck)
#include "tst_presencecheck.moc"
