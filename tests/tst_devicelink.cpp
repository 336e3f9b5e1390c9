// The device link: loading hidapi from the working directory, opening the
// instrument, the error text, and dropping a device that stops answering.
//
// The loader keeps every library it has loaded for the life of the process,
// so each case that needs a fresh library path uses a fresh directory.

#include "exchangedata.h"
#include "exchangetesthelpers.h"
#include "processscope.h"
#include "simclient.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString connectError = QStringLiteral("Connect error");

} // namespace

class TestDeviceLink : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void opensDeviceThenReportsReady();
    void failCountThreshold_data();
    void failCountThreshold();
    void libraryMissing();
    void deviceAbsent();
    void earlierLoadFailurePrefixesText();
    void missingEntryPoint_data();
    void missingEntryPoint();
    void realHidapiFindsNoInstrument();

private:
    SimClient *sim = nullptr;
    QString simDirectory;
};

void TestDeviceLink::initTestCase()
{
    simDirectory = QDir::currentPath();
    QVERIFY2(QFile::exists(QDir(simDirectory).filePath(QStringLiteral("libhidapi.so"))),
             "the tests run in the simulator's directory");
    static SimClient client;
    sim = &client;
}

void TestDeviceLink::init()
{
    QDir::setCurrent(simDirectory);
    sim->reset();
}

void TestDeviceLink::opensDeviceThenReportsReady()
{
    ExchangeData data;
    const int handlesBefore = sim->openHandles();

    QVERIFY(!data.connectDevice()); // the call that opens still says not ready
    QVERIFY(data.isConnected());
    QCOMPARE(data.getFailCount(), 0);
    QCOMPARE(sim->openHandles(), handlesBefore + 1);
    HidLink *link = data.getHidLink();
    QVERIFY(link->device && link->hidOpen && link->hidSetNonblocking);
    QVERIFY(link->hidSendFeatureReport && link->hidGetFeatureReport);

    QVERIFY(data.connectDevice());
    QVERIFY(data.connectDevice());
    // A healthy connection is not opened again.
    QCOMPARE(sim->openHandles(), handlesBefore + 1);
    QVERIFY(data.getErrorString().isEmpty());
    // Opening transfers nothing.
    QCOMPARE(sim->transferCount(), 0LL);
}

void TestDeviceLink::failCountThreshold_data()
{
    QTest::addColumn<int>("failures");
    QTest::addColumn<bool>("ready");
    QTest::newRow("10 still ready") << 10 << true;
    QTest::newRow("11 drops the device") << 11 << false;
    QTest::newRow("far above") << 1000 << false;
}

void TestDeviceLink::failCountThreshold()
{
    QFETCH(int, failures);
    QFETCH(bool, ready);
    ExchangeData data;
    QVERIFY(ExchangeTest::connectToSimulator(data));
    const int handlesBefore = sim->openHandles();

    data.setFailCount(failures);
    QCOMPARE(data.connectDevice(), ready);
    QCOMPARE(data.isConnected(), ready);
    QCOMPARE(sim->openHandles(), handlesBefore); // dropping does not open anything
    if (ready)
        return;

    // The call after the drop makes a new attempt, with a new handle.
    QVERIFY(!data.connectDevice());
    QVERIFY(data.isConnected());
    QCOMPARE(data.getFailCount(), 0);
    QCOMPARE(sim->openHandles(), handlesBefore + 1);
    QVERIFY(data.connectDevice());
}

void TestDeviceLink::libraryMissing()
{
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    WorkingDirectory cwd(empty.path());
    QVERIFY(cwd.isChanged());

    ExchangeData data;
    bool results[3] = {true, true, true};
    QString texts[3];
    QByteArray printed;
    {
        StdoutCapture capture;
        for (int i = 0; i < 3; ++i) {
            results[i] = data.connectDevice();
            texts[i] = data.getErrorString();
        }
        printed = capture.finish();
    }

    const QString loaderMessage = data.getHidLink()->loadError;
    QVERIFY2(loaderMessage.contains(QStringLiteral("hidapi")), qPrintable(loaderMessage));
    // The directory of the executable is not searched: only the working directory.
    QVERIFY2(loaderMessage.contains(QDir(empty.path()).absolutePath()), qPrintable(loaderMessage));
    for (int i = 0; i < 3; ++i) {
        QVERIFY(!results[i]);
        QCOMPARE(texts[i], loaderMessage + connectError);
    }
    QVERIFY(!data.isConnected());
    // Each attempt prints the loader's message, with no line ends.
    QCOMPARE(QString::fromLocal8Bit(printed), loaderMessage + loaderMessage + loaderMessage);
    QVERIFY(!printed.contains('\n'));
}

void TestDeviceLink::deviceAbsent()
{
    ExchangeData data;
    sim->setPresent(false);
    QByteArray printed;
    bool result = true;
    {
        StdoutCapture capture;
        result = data.connectDevice();
        printed = capture.finish();
    }
    QVERIFY(!result);
    QVERIFY(!data.isConnected());
    QCOMPARE(data.getErrorString(), connectError);
    QVERIFY(printed.isEmpty()); // only a failed load prints
    QVERIFY(!data.getHidLink()->device);

    // The instrument appears: the next attempt opens it.
    sim->setPresent(true);
    QVERIFY(!data.connectDevice());
    QVERIFY(data.isConnected());
    QVERIFY(data.connectDevice());
}

void TestDeviceLink::earlierLoadFailurePrefixesText()
{
    ExchangeData data;
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    {
        WorkingDirectory cwd(empty.path());
        QVERIFY(cwd.isChanged());
        StdoutCapture capture;
        data.connectDevice();
    }
    const QString loaderMessage = data.getHidLink()->loadError;
    QVERIFY(!loaderMessage.isEmpty());

    // Back in the simulator's directory: the library loads, the device is away.
    sim->setPresent(false);
    QVERIFY(!data.connectDevice());
    QCOMPARE(data.getErrorString(), loaderMessage + connectError);

    sim->setPresent(true);
    QVERIFY(!data.connectDevice());
    QVERIFY(data.isConnected());
    QVERIFY(data.connectDevice());
}

void TestDeviceLink::missingEntryPoint_data()
{
    QTest::addColumn<QString>("function");
    QTest::newRow("hid_open") << "hid_open";
    QTest::newRow("hid_set_nonblocking") << "hid_set_nonblocking";
    QTest::newRow("hid_send_feature_report") << "hid_send_feature_report";
    QTest::newRow("hid_get_feature_report") << "hid_get_feature_report";
}

void TestDeviceLink::missingEntryPoint()
{
    QFETCH(QString, function);
    const QString variant = QStringLiteral(TARVELO_SIM_VARIANTS_DIR "/without_") + function;
    QVERIFY2(QFile::exists(variant + QStringLiteral("/libhidapi.so")), qPrintable(variant));
    const SimClient variantSim(variant);
    variantSim.reset();

    WorkingDirectory cwd(variant);
    QVERIFY(cwd.isChanged());
    ExchangeData data;
    for (int attempt = 0; attempt < 2; ++attempt) {
        QVERIFY(!data.connectDevice());
        QVERIFY(!data.isConnected());
        QCOMPARE(data.getErrorString(), connectError);
    }
    // Nothing was opened or sent through a library that lacks a function.
    QCOMPARE(variantSim.openHandles(), 0);
    QCOMPARE(variantSim.transferCount(), 0LL);
}

void TestDeviceLink::realHidapiFindsNoInstrument()
{
    const QString realLibrary = QStringLiteral("/usr/lib/x86_64-linux-gnu/libhidapi-hidraw.so.0");
    if (!QFile::exists(realLibrary))
        QSKIP("Debian's libhidapi-hidraw0 is not installed");
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    QVERIFY(QFile::copy(realLibrary, directory.filePath(QStringLiteral("libhidapi.so"))));

    WorkingDirectory cwd(directory.path());
    QVERIFY(cwd.isChanged());
    ExchangeData data;
    QVERIFY(!data.connectDevice());
    QVERIFY(!data.isConnected());
    QCOMPARE(data.getErrorString(), connectError);
    QVERIFY(data.getHidLink()->loadError.isEmpty());
    QVERIFY(data.getHidLink()->hidOpen); // it did load and resolve
}

QTEST_GUILESS_MAIN(TestDeviceLink)
#include "tst_devicelink.moc"
