// The real hidapi library (Debian's libhidapi-hidraw, as ./libhidapi.so)
// under the real window and worker thread, against the instrument emulated
// at the kernel boundary: a umockdev testbed with the device's sysfs tree
// and /dev/hidraw0, whose ioctls the simulator's link answers. The checks
// are on the reports as the ioctls carried them.

#include "hidrawinstrument.h"
#include "instrumentmodel.h"
#include "preloadedmain.h"
#include "sweepwindowtesthelpers.h"
#include "waitfor.h"

#include <QFileInfo>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace SweepWindowTest;

namespace {

constexpr int waitMs = 30000;
constexpr int sweepStart = 300000;
constexpr int sweepStop = 1000000;

bool isGeneratorSetting(const TarveloSimRecord &record)
{
    return record.direction == TARVELO_SIM_SENT && record.result != -1 && record.bytes[5] == 0 &&
           record.bytes[6] == 0 && record.bytes[7] == 0 && record.bytes[8] == 0;
}

// The readings report the instrument answers at hz with channels 0 and 2
// latched and no noise: channels crossed as 1, 0, 3, 2, 16-bit LE.
QString answerHex(uint32_t hz)
{
    const int ch0 = InstrumentModel::response(0, hz);
    const int ch2 = InstrumentModel::response(2, hz);
    const unsigned char answer[9] = {0,
                                     0,
                                     0,
                                     static_cast<unsigned char>(ch0),
                                     static_cast<unsigned char>(ch0 >> 8),
                                     0,
                                     0,
                                     static_cast<unsigned char>(ch2),
                                     static_cast<unsigned char>(ch2 >> 8)};
    return reportHex(answer);
}

QString describe(const QVector<TarveloSimRecord> &records)
{
    QStringList lines;
    for (const TarveloSimRecord &record : records)
        lines << QStringLiteral("%1 %2 -> %3")
                     .arg(record.direction == TARVELO_SIM_SENT ? "sent" : "read",
                          reportHex(record.bytes))
                     .arg(record.result);
    return lines.join(QStringLiteral("; "));
}

// What the window showed after each tick of its device watch, with the
// device as it was then. Connected after the window's own slot, so it runs
// right after each tick's check of the device.
class WatchRecord : public QObject
{
public:
    struct Tick
    {
        bool ready = false; // the status said "Connect Device"
        QString status;
        bool startEnabled = false;
        bool plugged = false;
        int openings = 0; // the device's descriptor queries so far
    };

    WatchRecord(const MainWindowInspector &inspect, const HidrawInstrument &instrument)
    {
        connect(inspect.deviceTimer(), &QTimer::timeout, this, [this, &inspect, &instrument] {
            Tick tick;
            tick.status = inspect.statusLabel().text();
            tick.ready = tick.status == QLatin1String("Connect Device");
            tick.startEnabled = inspect.ui().pushButton->isEnabled();
            tick.plugged = instrument.isPlugged();
            tick.openings = instrument.descriptorQueries();
            ticks << tick;
        });
    }

    // The first tick that did not show the device ready, or -1.
    int firstDrop() const
    {
        const auto drop = std::find_if(ticks.cbegin(), ticks.cend(),
                                       [](const Tick &tick) { return !tick.ready; });
        return drop == ticks.cend() ? -1 : int(drop - ticks.cbegin());
    }

    // What the window claimed untruthfully; empty when nothing. The drop
    // comes a tick or two after the pull-out, once a transfer or, in
    // generator mode, the worker's read of nothing has failed. From the drop
    // on, "Connect Device" needs the device plugged in and opened anew.
    QString untruths() const
    {
        QStringList wrong;
        const int drop = firstDrop();
        for (int i = 0; i < ticks.size(); ++i) {
            const Tick &tick = ticks[i];
            if (tick.ready != tick.startEnabled)
                wrong << QStringLiteral("tick %1: START and the status disagree").arg(i);
            if (drop < 0 || i <= drop || !tick.ready)
                continue;
            if (!tick.plugged)
                wrong << QStringLiteral("tick %1: \"Connect Device\" while pulled out").arg(i);
            else if (tick.openings == ticks[drop].openings)
                wrong << QStringLiteral("tick %1: \"Connect Device\" before a new opening").arg(i);
        }
        return wrong.join(QStringLiteral("; "));
    }

    QVector<Tick> ticks;
};

// The value the graph draws at a key, or NaN when it has no such point.
double graphValueAt(const QCPGraph *graph, double key)
{
    const auto point = graph->data()->findBegin(key, false);
    if (point == graph->data()->constEnd() || point->key != key)
        return qQNaN();
    return point->value;
}

} // namespace

class TestHidraw : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void generatorSettingsReachTheIoctl_data();
    void generatorSettingsReachTheIoctl();
    void sweepReportsReachTheIoctlAndReadingsTheCurves_data();
    void sweepReportsReachTheIoctlAndReadingsTheCurves();
    void unplugEndsTheSweepAndTheDeviceIsReopened();
    void refusedTransfersDropTheDevice();
    void failingDescriptorQueryKeepsTheDeviceClosed();
    void generatorSettingReachesTheDevicePutBack_data();
    void generatorSettingReachesTheDevicePutBack();
    void pullOutWithNothingToSendShowsWithinTwoTicks();
    void deviceComesBackAsASecondNode();

private:
    QVector<TarveloSimRecord> takeLog();
    bool waitUntilReady();
    bool waitUntilFailedAttemptShows();
    bool waitForGeneratorSetting(const QString &hex);
    int deliveredSettings(const QString &hex) const;
    void typeOnKeypad(const QString &digits);
    void prepareSweep(int speedUpdate);
    void unplugDuringASweep();
    bool measuresAfterStart();

    std::unique_ptr<HidrawInstrument> instrument;
    WindowFixture fixture;
    MainWindowInspector *inspect = nullptr;
    QVector<TarveloSimRecord> seen;
};

QVector<TarveloSimRecord> TestHidraw::takeLog()
{
    QVector<TarveloSimRecord> records(4096);
    QVector<TarveloSimRecord> all;
    while (const int taken = instrument->link().takeLog(records.data(), records.size()))
        all += records.mid(0, taken);
    return all;
}

bool TestHidraw::waitUntilReady()
{
    return QTest::qWaitFor(
        [this] {
            return inspect->ui().pushButton->isEnabled() &&
                   inspect->statusLabel().text() == QLatin1String("Connect Device");
        },
        waitMs);
}

// A failed connection attempt: the library finds no device to open.
bool TestHidraw::waitUntilFailedAttemptShows()
{
    return QTest::qWaitFor(
        [this] {
            return !inspect->ui().pushButton->isEnabled() &&
                   inspect->statusLabel().text() == QLatin1String("Connect error");
        },
        waitMs);
}

bool TestHidraw::waitForGeneratorSetting(const QString &hex)
{
    return QTest::qWaitFor(
        [this, &hex] {
            seen += takeLog();
            for (auto record = seen.crbegin(); record != seen.crend(); ++record) {
                if (isGeneratorSetting(*record))
                    return reportHex(record->bytes) == hex;
            }
            return false;
        },
        waitMs);
}

// How many times the setting went out and the device took it.
int TestHidraw::deliveredSettings(const QString &hex) const
{
    return int(std::count_if(seen.cbegin(), seen.cend(), [&hex](const TarveloSimRecord &record) {
        return isGeneratorSetting(record) && reportHex(record.bytes) == hex;
    }));
}

void TestHidraw::initTestCase()
{
    // The test runs where the real library is ./libhidapi.so.
    const QString library = QFileInfo(QStringLiteral("libhidapi.so")).canonicalFilePath();
    QVERIFY2(library.contains(QLatin1String("libhidapi-hidraw.so")), qPrintable(library));

    instrument = std::make_unique<HidrawInstrument>();
    QVERIFY2(instrument->isReady(), instrument->error().c_str());
    InstrumentLink &link = instrument->link();
    link.setTransferMicroseconds(0);
    link.setNoise(0, 1);
    link.setLog(true);

    QVERIFY(fixture.open());
    inspect = fixture.inspect.get();
    // The device watch runs on its own timer throughout: the program opens
    // and re-opens the device by itself.
    QVERIFY(inspect->deviceTimer()->isActive());
    QVERIFY(waitUntilReady());
    WAIT_COMPARE_WITHIN(instrument->openFiles(), 1, waitMs);
    // The first generator pass sends the start value.
    QVERIFY(waitForGeneratorSetting(QStringLiteral("00 40 42 0F 00 00 00 00 00")));
}

void TestHidraw::init()
{
    instrument->link().failAlways(false);
    instrument->refuseDescriptor(false);
    instrument->plug();
    if (inspect->ui().pushButton->isChecked())
        clickStartStop(*inspect);
    QVERIFY(waitUntilReady());
    // Speed Update 1 would keep generator settings from going out.
    if (inspect->exchange().getUpdatePeriod() != 500)
        prepareSweep(500);
    seen.clear();
    takeLog();
}

void TestHidraw::cleanupTestCase()
{
    if (!instrument)
        return;
    QVERIFY(fixture.close());
    // Every handle the program opened went back through hid_close: no file
    // is left open on the device (the emulation sees a close a little
    // later, in its own thread), and none was closed twice or used after.
    WAIT_COMPARE_WITHIN(instrument->openFiles(), 0, waitMs);
    QCOMPARE(instrument->link().misuses(), 0);
    instrument.reset();
}

void TestHidraw::typeOnKeypad(const QString &digits)
{
    const auto keyLabelled = [this](const QString &label) -> QPushButton * {
        for (QPushButton *button : inspect->ui().page2->findChildren<QPushButton *>()) {
            if (button->text() == label)
                return button;
        }
        return nullptr;
    };
    QPushButton *clear = keyLabelled(QStringLiteral("C"));
    QVERIFY(clear);
    QTest::mouseClick(clear, Qt::LeftButton);
    for (const QChar digit : digits) {
        QPushButton *key = keyLabelled(QString(digit));
        QVERIFY2(key, qPrintable(QString(digit)));
        QTest::mouseClick(key, Qt::LeftButton);
    }
}

void TestHidraw::generatorSettingsReachTheIoctl_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("report");
    QTest::newRow("12345 Hz") << "12345"
                              << "00 39 30 00 00 00 00 00 00";
    QTest::newRow("40 MHz") << "40000000"
                            << "00 00 5A 62 02 00 00 00 00";
    QTest::newRow("back to 1 MHz") << "1000000"
                                   << "00 40 42 0F 00 00 00 00 00";
}

void TestHidraw::generatorSettingsReachTheIoctl()
{
    QFETCH(QString, typed);
    QFETCH(QString, report);
    inspect->ui().actionFreq_gen->hover();
    typeOnKeypad(typed);
    QVERIFY2(waitForGeneratorSetting(report), qPrintable(describe(seen)));
    QCOMPARE(instrument->link().generatorFrequency(), typed.toUInt());
    inspect->ui().actionTarvelo->hover();
}

// Channels 0 and 2, the sweep from 300 kHz to 1 MHz at Resolution 100 and
// the given Speed Update, which a refresh tick of a first sweep adopts.
void TestHidraw::prepareSweep(int speedUpdate)
{
    Ui::MainWindow &ui = inspect->ui();
    ui.spinBoxFreqStart->setValue(sweepStart);
    ui.spinBoxFreqStop->setValue(sweepStop);
    ui.spinBoxFreqStep->setValue(100);
    ui.checkBoxScaled->setChecked(false);
    ui.checkBoxC1->setChecked(true);
    ui.checkBoxC2->setChecked(false);
    ui.checkBoxC3->setChecked(true);
    ui.checkBoxC4->setChecked(false);
    ui.horizontalSlider_SpeedDiff->setValue(speedUpdate);
    clickStartStop(*inspect);
    WAIT_COMPARE_WITHIN(inspect->exchange().getUpdatePeriod(), speedUpdate, waitMs);
    clickStartStop(*inspect);
}

void TestHidraw::sweepReportsReachTheIoctlAndReadingsTheCurves_data()
{
    QTest::addColumn<int>("speedUpdate");
    QTest::addColumn<QStringList>("firstExchange");

    // Point 1 of the first cycle lies at 300350 Hz: 3E 95 04 00.
    const QString answer = answerHex(300350);
    QTest::newRow("Speed Update 500: setting, pause, request, read")
        << 500
        << QStringList{"sent 00 3E 95 04 00 C5 00 00 00 -> 9",
                       "sent 00 00 00 00 00 C5 00 00 00 -> 9", "read " + answer + " -> 9"};
    QTest::newRow("Speed Update 300: one pace flag")
        << 300
        << QStringList{"sent 00 3E 95 04 00 85 00 00 00 -> 9",
                       "sent 00 00 00 00 00 85 00 00 00 -> 9", "read " + answer + " -> 9"};
    QTest::newRow("Speed Update 1: the request carries the frequency")
        << 1 << QStringList{"sent 00 3E 95 04 00 05 00 00 00 -> 9", "read " + answer + " -> 9"};
}

void TestHidraw::sweepReportsReachTheIoctlAndReadingsTheCurves()
{
    QFETCH(int, speedUpdate);
    QFETCH(QStringList, firstExchange);
    const QCustomPlot *plot = inspect->ui().widgetCustomPlot;

    prepareSweep(speedUpdate);
    takeLog();
    clickStartStop(*inspect);
    QVERIFY(waitForPoint(*inspect, 2, waitMs));
    // The first sweep's last exchange may still come in after STOP; the new
    // sweep's first report is the only one to carry point 1's 300350 Hz,
    // which later cycles never measure.
    const auto isPointOne = [](const TarveloSimRecord &record) {
        return record.direction == TARVELO_SIM_SENT &&
               reportHex(record.bytes + 1, 4) == "3E 95 04 00";
    };
    QVector<TarveloSimRecord> records;
    QVERIFY(QTest::qWaitFor(
        [&] {
            records += takeLog();
            const auto start = std::find_if(records.begin(), records.end(), isPointOne);
            return records.end() - start >= firstExchange.size();
        },
        waitMs));
    records.erase(records.begin(), std::find_if(records.begin(), records.end(), isPointOne));
    const QString first = describe(records.mid(0, firstExchange.size()));
    QCOMPARE(first, firstExchange.join(QStringLiteral("; ")));

    // Point 0 is measured only at the wraps, always at 300 kHz: once a wrap
    // has come, the curves of the enabled channels show that reading there,
    // and the disabled channels' stay at 0.
    const double key = sweepStart;
    WAIT_COMPARE_WITHIN(graphValueAt(plot->graph(0), key),
                        double(InstrumentModel::response(0, sweepStart)), waitMs);
    WAIT_COMPARE_WITHIN(graphValueAt(plot->graph(2), key),
                        double(InstrumentModel::response(2, sweepStart)), waitMs);
    QCOMPARE(graphValueAt(plot->graph(1), key), 0.0);
    QCOMPARE(graphValueAt(plot->graph(3), key), 0.0);
    clickStartStop(*inspect);
}

bool TestHidraw::measuresAfterStart()
{
    takeLog();
    clickStartStop(*inspect);
    return QTest::qWaitFor(
        [this] {
            for (const TarveloSimRecord &record : takeLog()) {
                if (record.direction == TARVELO_SIM_ANSWERED && record.result == 9)
                    return inspect->exchange().getProgress() > 0;
            }
            return false;
        },
        waitMs);
}

// Pulls the device out during a sweep. Transfers on the open file then fail
// with ENODEV and the library finds no device to open: the watch drops the
// link, ends the sweep and shows the failed attempts.
void TestHidraw::unplugDuringASweep()
{
    prepareSweep(500);
    QVERIFY(measuresAfterStart());
    instrument->unplug();
    QVERIFY(waitUntilFailedAttemptShows());
    const QString wrong = idleMismatches(*inspect);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    QVERIFY(!inspect->ui().cB_device_enable->isChecked());
    // The abandoned handle is closed: its file leaves the device.
    WAIT_COMPARE_WITHIN(instrument->openFiles(), 0, waitMs);
}

void TestHidraw::unplugEndsTheSweepAndTheDeviceIsReopened()
{
    unplugDuringASweep();
    if (QTest::currentTestFailed())
        return;

    // Back: the program opens the device by itself, and a new sweep measures.
    instrument->plug();
    QVERIFY(waitUntilReady());
    WAIT_COMPARE_WITHIN(instrument->openFiles(), 1, waitMs);
    QVERIFY(measuresAfterStart());
    clickStartStop(*inspect);
    QCOMPARE(instrument->link().misuses(), 0);
}

void TestHidraw::refusedTransfersDropTheDevice()
{
    prepareSweep(500);
    QVERIFY(measuresAfterStart());
    const int queriesBefore = instrument->descriptorQueries();

    // Every feature report fails with EPIPE: the failures pile up, the watch
    // drops the device, which ends the sweep, and opens it anew.
    instrument->link().failAlways(true);
    WAIT_VERIFY_WITHIN(!inspect->ui().pushButton->isChecked(), waitMs);
    const QString wrong = idleMismatches(*inspect);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    // Taken back before the new opening: a device that still refused would
    // also refuse the generator setting the new opening gets, and be
    // dropped again and again.
    instrument->link().failAlways(false);
    WAIT_VERIFY_WITHIN(instrument->descriptorQueries() > queriesBefore, waitMs);
    QVector<TarveloSimRecord> records;
    QVERIFY(QTest::qWaitFor(
        [&] {
            records += takeLog();
            return std::any_of(records.cbegin(), records.cend(), isGeneratorSetting);
        },
        waitMs));
    QVERIFY(waitUntilReady());
    QVERIFY(std::any_of(records.cbegin(), records.cend(),
                        [](const TarveloSimRecord &record) { return record.result == -1; }));
    // The handle it gave up is closed; only the new one is open.
    WAIT_COMPARE_WITHIN(instrument->openFiles(), 1, waitMs);

    QVERIFY(measuresAfterStart());
    clickStartStop(*inspect);
}

void TestHidraw::failingDescriptorQueryKeepsTheDeviceClosed()
{
#ifdef __SANITIZE_ADDRESS__
    // Not a fault of the program: it gets null from hid_open and has nothing
    // to free.
    QSKIP("libhidapi-hidraw 0.13.1 leaks the error text of an open whose descriptor-size query "
          "fails (340 bytes each, allocated in hid_open_path), which the leak checker reports; "
          "the plain and thread-sanitizer builds run this test");
#endif
    unplugDuringASweep();
    if (QTest::currentTestFailed())
        return;

    // The device is back but its descriptor cannot be read: every attempt
    // opens the file, fails and closes it again.
    instrument->refuseDescriptor(true);
    const int queriesBefore = instrument->descriptorQueries();
    instrument->plug();
    WAIT_VERIFY_WITHIN(instrument->descriptorQueries() >= queriesBefore + 2, waitMs);
    QCOMPARE(inspect->statusLabel().text(), QStringLiteral("Connect error"));
    QVERIFY(!inspect->ui().pushButton->isEnabled());
    WAIT_COMPARE_WITHIN(instrument->openFiles(), 0, waitMs);

    instrument->refuseDescriptor(false);
    QVERIFY(waitUntilReady());
    WAIT_COMPARE_WITHIN(instrument->openFiles(), 1, waitMs);
}

void TestHidraw::generatorSettingReachesTheDevicePutBack_data()
{
    QTest::addColumn<bool>("typedWhileOut");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("report");
    QTest::newRow("typed while pulled out") << true << "123456"
                                            << "00 40 E2 01 00 00 00 00 00";
    QTest::newRow("typed once put back") << false << "654321"
                                         << "00 F1 FB 09 00 00 00 00 00";
}

// A pull-out in generator mode shows when a setting fails on the dead file
// (ENODEV), or when the worker's read of nothing does. The watch then drops
// the link and opens the device again once it is back, and the setting in
// force reaches it once, as the exact report on the ioctl.
void TestHidraw::generatorSettingReachesTheDevicePutBack()
{
    QFETCH(bool, typedWhileOut);
    QFETCH(QString, typed);
    QFETCH(QString, report);
    Ui::MainWindow &ui = inspect->ui();
    ui.actionFreq_gen->hover();
    QVERIFY(!ui.checkBoxOffSet->isChecked());
    typeOnKeypad(QStringLiteral("777000"));
    QVERIFY2(waitForGeneratorSetting(QStringLiteral("00 28 DB 0B 00 00 00 00 00")),
             qPrintable(describe(seen)));

    WatchRecord watch(*inspect, *instrument);
    instrument->unplug();
    if (!typedWhileOut)
        instrument->plug();
    typeOnKeypad(typed);
    WAIT_VERIFY_WITHIN(watch.firstDrop() >= 0, waitMs);
    if (typedWhileOut) {
        // The library finds no device: the window shows the failed attempts
        // for as long as it is out, and the dead handle is closed.
        QVERIFY(waitUntilFailedAttemptShows());
        WAIT_COMPARE_WITHIN(instrument->openFiles(), 0, waitMs);
        const int ticksOut = watch.ticks.size() + 2;
        WAIT_VERIFY_WITHIN(watch.ticks.size() >= ticksOut, waitMs);
        instrument->plug();
    }
    QVERIFY(waitUntilReady());
    QVERIFY2(waitForGeneratorSetting(report), qPrintable(describe(seen)));
    QCOMPARE(instrument->link().generatorFrequency(), typed.toUInt());

    // The next value typed is the next setting, and the one before went out
    // once, however many ticks of the watch found the device healthy.
    const int ticksReady = watch.ticks.size() + 2;
    WAIT_VERIFY_WITHIN(watch.ticks.size() >= ticksReady, waitMs);
    typeOnKeypad(QStringLiteral("2500"));
    QVERIFY2(waitForGeneratorSetting(QStringLiteral("00 C4 09 00 00 00 00 00 00")),
             qPrintable(describe(seen)));
    QVERIFY2(deliveredSettings(report) == 1, qPrintable(describe(seen)));
    const QString untruths = watch.untruths();
    QVERIFY2(untruths.isEmpty(), qPrintable(untruths));
    WAIT_COMPARE_WITHIN(instrument->openFiles(), 1, waitMs);
    QCOMPARE(instrument->link().misuses(), 0);
    ui.actionTarvelo->hover();
}

// Generator mode with the setting long delivered: nothing is left to send,
// so only the worker's read of nothing (which sends no bytes) can find the
// device gone. The window must stop offering START for it within two ticks
// of the watch, and the next attempt shows the connection error.
void TestHidraw::pullOutWithNothingToSendShowsWithinTwoTicks()
{
    Ui::MainWindow &ui = inspect->ui();
    ui.actionFreq_gen->hover();
    typeOnKeypad(QStringLiteral("424242"));
    QVERIFY2(waitForGeneratorSetting(QStringLiteral("00 32 79 06 00 00 00 00 00")),
             qPrintable(describe(seen)));
    WatchRecord watch(*inspect, *instrument);
    // A further generator pass has found nothing to send.
    const int readsBefore = instrument->reads();
    WAIT_VERIFY_WITHIN(instrument->reads() > readsBefore, waitMs);
    QVERIFY(waitUntilReady());
    takeLog();
    seen.clear();

    instrument->unplug();
    const int ticksAtPullOut = watch.ticks.size();
    WAIT_VERIFY_WITHIN(watch.ticks.size() >= ticksAtPullOut + 2, waitMs);
    const WatchRecord::Tick second = watch.ticks[ticksAtPullOut + 1];
    QVERIFY2(!second.ready && !second.startEnabled, qPrintable(second.status));
    QVERIFY(!ui.cB_device_enable->isChecked());
    QVERIFY(waitUntilFailedAttemptShows());
    // The reads carried nothing to the instrument.
    const QVector<TarveloSimRecord> records = takeLog();
    QVERIFY2(std::none_of(records.cbegin(), records.cend(),
                          [](const TarveloSimRecord &record) {
                              return record.direction == TARVELO_SIM_SENT;
                          }),
             qPrintable(describe(records)));
    WAIT_COMPARE_WITHIN(instrument->openFiles(), 0, waitMs);

    instrument->plug();
    QVERIFY(waitUntilReady());
    QVERIFY2(waitForGeneratorSetting(QStringLiteral("00 32 79 06 00 00 00 00 00")),
             qPrintable(describe(seen)));
    QVERIFY2(deliveredSettings(QStringLiteral("00 32 79 06 00 00 00 00 00")) == 1,
             qPrintable(describe(seen)));
    ui.actionTarvelo->hover();
}

// A device put back may get another node; the library finds it by its IDs
// wherever it is, and a sweep measures on it.
void TestHidraw::deviceComesBackAsASecondNode()
{
    unplugDuringASweep();
    if (QTest::currentTestFailed())
        return;
    instrument->plug(1);
    QVERIFY(waitUntilReady());
    WAIT_COMPARE_WITHIN(instrument->openFiles(), 1, waitMs);
    QVERIFY(measuresAfterStart());
    clickStartStop(*inspect);
    instrument->unplug();
    instrument->plug(0);
    QVERIFY(waitUntilReady());
    QCOMPARE(instrument->link().misuses(), 0);
}

TARVELO_HIDRAW_TEST_MAIN(TestHidraw)
#include "tst_hidraw.moc"
