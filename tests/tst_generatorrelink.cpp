// A generator setting that fails drops the link at the next tick of the
// device watch; once the instrument has been opened anew, the setting in
// force (typed value plus offset) goes out to it once. The window tests
// drive the watch tick by tick and type on the real keypad; the worker looks
// at the generator frequency once a second, so each check waits a pass or two.

#include "exchangedata.h"
#include "exchangetesthelpers.h"
#include "patience.h"
#include "reportbytes.h"
#include "sweepwindowtesthelpers.h"
#include "waitfor.h"

#include <QPushButton>
#include <QtTest>

#include <algorithm>

using namespace SweepWindowTest;

namespace {

// A generator setting is a report sent with a control word of 0; the
// sweep's reports always carry channel or pace bits.
bool isGeneratorSetting(const TarveloSimRecord &record)
{
    return record.direction == TARVELO_SIM_SENT && record.bytes[5] == 0 && record.bytes[6] == 0 &&
           record.bytes[7] == 0 && record.bytes[8] == 0;
}

// A sweep of all four channels with a frequency setting before each
// measurement, one exchange per point, for when the sweep flag is set. Its
// requests carry channel bits, so they never look like generator settings.
void prepareSweep(ExchangeData &data)
{
    data.setFreqStart(300000);
    data.setFreqStop(1000000);
    data.setFreqStep(1);
    data.setUpdatePeriod(500);
    for (int ch = 0; ch < ExchangeData::channelCount; ++ch)
        data.setChannelEnabled(ch, true);
}

// "1000000 ok, 250000 failed, ..." for messages.
QString describe(const QVector<TarveloSimRecord> &settings)
{
    QStringList parts;
    for (const TarveloSimRecord &record : settings)
        parts << QStringLiteral("%1 %2")
                     .arg(ReportBytes::frequency(record.bytes))
                     .arg(record.result == -1 ? QStringLiteral("failed") : QStringLiteral("ok"));
    return parts.join(QStringLiteral(", "));
}

} // namespace

class TestGeneratorRelink : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void failedSettingDropsTheLinkAndTheReopenedOneGetsItOnce();
    void failedSettingWhileTheInstrumentIsAwayKeepsTheWindowHonest();
    void reopenedLinkGetsAnUnchangedSettingAgain();
    void oneFailedFrequencySettingInASweepDropsNothing();

private:
    // A window on the generator page with the instrument ready and the
    // start value sent; its device watch runs only when the test ticks it.
    bool openGeneratorWindow();
    void typeValue(const QString &digits);
    // The generator settings the simulator has logged since the last call
    // of startWatching(), failed ones included.
    QVector<TarveloSimRecord> settingsSeen();
    void startWatching();
    bool waitForSetting(qint32 hz, bool succeeded);
    // What is wrong with the window as the not-ready state; empty when nothing is.
    QString notReadyMismatches() const;

    SimClient sim;
    WindowFixture fixture;
    QHash<QString, QPushButton *> keys;
    QVector<TarveloSimRecord> seen;
};

void TestGeneratorRelink::init()
{
    sim.reset();
    sim.setTransferMicroseconds(0);
    sim.setNoise(0, 1);
    sim.setLog(true);
    seen.clear();
}

void TestGeneratorRelink::cleanup()
{
    sim.failAlways(false);
    sim.setPresent(true);
    if (fixture.window) {
        // A window whose link is down cannot leave a sweep; it has none.
        QVERIFY(fixture.close());
    }
    keys.clear();
}

bool TestGeneratorRelink::openGeneratorWindow()
{
    if (!fixture.open())
        return false;
    fixture.inspect->deviceTimer()->stop();
    if (!tickUntilReady(*fixture.inspect))
        return false;
    fixture.inspect->ui().actionFreq_gen->hover();
    for (QPushButton *button : fixture.inspect->ui().page2->findChildren<QPushButton *>())
        keys.insert(button->text(), button);
    return keys.size() == 20 && waitForSetting(1000000, true);
}

// Clears the keypad and types the digits.
void TestGeneratorRelink::typeValue(const QString &digits)
{
    QTest::mouseClick(keys.value(QStringLiteral("C")), Qt::LeftButton);
    for (const QChar digit : digits)
        QTest::mouseClick(keys.value(QString(digit)), Qt::LeftButton);
}

void TestGeneratorRelink::startWatching()
{
    sim.takeLog();
    seen.clear();
}

QVector<TarveloSimRecord> TestGeneratorRelink::settingsSeen()
{
    seen += sim.takeLog();
    QVector<TarveloSimRecord> settings;
    std::copy_if(seen.cbegin(), seen.cend(), std::back_inserter(settings), isGeneratorSetting);
    return settings;
}

bool TestGeneratorRelink::waitForSetting(qint32 hz, bool succeeded)
{
    const bool arrived = QTest::qWaitFor(
        [&] {
            const QVector<TarveloSimRecord> settings = settingsSeen();
            return std::any_of(settings.cbegin(), settings.cend(), [&](const auto &record) {
                return ReportBytes::frequency(record.bytes) == hz &&
                       (record.result != -1) == succeeded;
            });
        },
        patienceMs);
    if (!arrived)
        qWarning("waited for %d Hz; settings seen: %s", hz, qPrintable(describe(settingsSeen())));
    return arrived;
}

QString TestGeneratorRelink::notReadyMismatches() const
{
    const MainWindowInspector &inspect = *fixture.inspect;
    QStringList wrong;
    if (inspect.statusLabel().text() == QLatin1String("Connect Device"))
        wrong << QStringLiteral("the status says \"Connect Device\"");
    if (inspect.ui().cB_device_enable->isChecked())
        wrong << QStringLiteral("the indicator is checked");
    if (inspect.ui().pushButton->isEnabled())
        wrong << QStringLiteral("START is enabled");
    return wrong.join(QStringLiteral("; "));
}

// The instrument refuses one setting and stays there: the next tick drops
// the link, the one after opens it again, and the value typed in between
// (plus the offset in force) reaches the instrument once.
void TestGeneratorRelink::failedSettingDropsTheLinkAndTheReopenedOneGetsItOnce()
{
    QVERIFY(openGeneratorWindow());
    MainWindowInspector &inspect = *fixture.inspect;
    Ui::MainWindow &ui = inspect.ui();
    ui.spinBoxOffSet->setValue(1000);
    QTest::mouseClick(ui.checkBoxOffSet, Qt::LeftButton);
    QVERIFY(waitForSetting(1001000, true));

    startWatching();
    sim.failNext(1);
    typeValue(QStringLiteral("250000"));
    QVERIFY(QTest::qWaitFor([&] { return !settingsSeen().isEmpty(); }, patienceMs));
    QCOMPARE(settingsSeen().first().result, -1);
    // The simulator logs the failure before the worker has taken it in.
    WAIT_VERIFY(inspect.exchange().getFailCount() > 0);
    // The status still claims the instrument until the watch looks.
    QCOMPARE(inspect.statusLabel().text(), QStringLiteral("Connect Device"));

    inspect.deviceTick();
    QString wrong = notReadyMismatches();
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    QVERIFY(!inspect.exchange().isConnected());

    typeValue(QStringLiteral("432100"));
    inspect.deviceTick(); // opens the instrument again
    wrong = notReadyMismatches();
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    inspect.deviceTick();
    QCOMPARE(inspect.statusLabel().text(), QStringLiteral("Connect Device"));
    QVERIFY(ui.pushButton->isEnabled());

    // The setting in force, typed value plus offset, goes out once; ticks
    // that find the same link open send nothing more, and the next value
    // typed is the next setting.
    QVERIFY(waitForSetting(433100, true));
    inspect.deviceTick();
    inspect.deviceTick();
    typeValue(QStringLiteral("7"));
    QVERIFY(waitForSetting(1007, true));
    QVector<qint32> delivered;
    for (const TarveloSimRecord &record : settingsSeen()) {
        if (record.result != -1)
            delivered << ReportBytes::frequency(record.bytes);
    }
    // After it, only what the keypad showed on the way to 7: 0, then 7.
    const int once = delivered.indexOf(433100);
    QVERIFY2(once >= 0 && delivered.count(433100) == 1, qPrintable(describe(settingsSeen())));
    for (int i = once + 1; i < delivered.size(); ++i)
        QVERIFY2(delivered[i] == 1000 || delivered[i] == 1007,
                 qPrintable(describe(settingsSeen())));
    QCOMPARE(sim.generatorFrequency(), 1007u);
}

// Pulled out: transfers fail and the device cannot be opened. The window
// says so from the first tick after the failed setting until the
// instrument is back, and then the value typed meanwhile reaches it once.
void TestGeneratorRelink::failedSettingWhileTheInstrumentIsAwayKeepsTheWindowHonest()
{
    QVERIFY(openGeneratorWindow());
    MainWindowInspector &inspect = *fixture.inspect;

    startWatching();
    sim.setPresent(false);
    sim.failAlways(true);
    typeValue(QStringLiteral("123456"));
    QVERIFY(QTest::qWaitFor([&] { return !settingsSeen().isEmpty(); }, patienceMs));
    WAIT_VERIFY(inspect.exchange().getFailCount() > 0);

    for (int tick = 0; tick < 4; ++tick) {
        inspect.deviceTick();
        const QString wrong = notReadyMismatches();
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("tick %1: %2").arg(tick).arg(wrong)));
    }
    QCOMPARE(inspect.statusLabel().text(), QStringLiteral("Connect error"));

    sim.failAlways(false);
    sim.setPresent(true);
    inspect.deviceTick(); // opens it; ready only at the next tick
    QString wrong = notReadyMismatches();
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    inspect.deviceTick();
    QCOMPARE(inspect.statusLabel().text(), QStringLiteral("Connect Device"));
    QVERIFY(inspect.ui().cB_device_enable->isChecked());
    QVERIFY(inspect.ui().pushButton->isEnabled());

    QVERIFY(waitForSetting(123456, true));
    QCOMPARE(sim.generatorFrequency(), 123456u);
    int delivered = 0;
    for (const TarveloSimRecord &record : settingsSeen())
        delivered += record.result != -1;
    QCOMPARE(delivered, 1);
}

// Without the window: a link dropped and opened again gets the unchanged
// frequency once more; a link that stays open does not, however often the
// watch finds it healthy, nor after a sweep.
void TestGeneratorRelink::reopenedLinkGetsAnUnchangedSettingAgain()
{
    using namespace ExchangeTest;
    ExchangeData data;
    QVERIFY(connectToSimulator(data));
    prepareSweep(data);
    WorkerRun worker(data);
    QVERIFY(worker.isStarted());
    QVERIFY(waitForSetting(1000000, true));

    startWatching();
    data.setFailCount(11);
    QVERIFY(!data.connectDevice()); // dropped
    QVERIFY(!data.connectDevice()); // opened anew
    QVERIFY(data.connectDevice());
    QVERIFY(waitForSetting(1000000, true));

    // The watch finds the same link healthy twice. The generator pass under
    // way then ends before the sweep's first pass, and so do the passes
    // after the sweep before the next frequency goes out: none of them may
    // send the setting again.
    startWatching();
    QVERIFY(data.connectDevice());
    QVERIFY(data.connectDevice());
    data.setSweepActive(1);
    QVERIFY(QTest::qWaitFor(
        [&] {
            seen += sim.takeLog();
            return std::any_of(seen.cbegin(), seen.cend(), [](const TarveloSimRecord &record) {
                return record.direction == TARVELO_SIM_ANSWERED;
            });
        },
        patienceMs));
    data.setProgress(0);
    data.setSweepActive(0);
    data.setGenFreq(2000000);
    QVERIFY(waitForSetting(2000000, true));
    QCOMPARE(describe(settingsSeen()), QStringLiteral("2000000 ok"));
    QCOMPARE(data.getFailCount(), 0);
    QVERIFY(worker.stop());
}

// Sweep mode keeps its counting: one failed frequency setting is counted
// and cleared by the next readings, and the link stays.
void TestGeneratorRelink::oneFailedFrequencySettingInASweepDropsNothing()
{
    using namespace ExchangeTest;
    ExchangeData data;
    QVERIFY(connectToSimulator(data));
    prepareSweep(data);
    data.setSweepActive(1);
    sim.failNext(1);

    {
        WorkerRun worker(data);
        QVERIFY(worker.isStarted());
        QVERIFY(waitFor([&] { return data.getProgress() >= 3; }, patienceMs));
        QVERIFY(worker.stop());
    }
    const QVector<TarveloSimRecord> log = sim.takeLog();
    QVERIFY(!log.isEmpty());
    QCOMPARE(log.first().result, -1);
    QCOMPARE(data.getFailCount(), 0);
    QVERIFY(data.connectDevice());
}

QTEST_MAIN(TestGeneratorRelink)
#include "tst_generatorrelink.moc"
