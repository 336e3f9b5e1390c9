// The device watch and the page switching through the real window, worker
// thread and simulator: a missing instrument, one that appears, one that is
// lost during a sweep, the indicator check box, and the "file" menu's two
// mode entries. The first two tests run on the watch's own one-second timer;
// the others drive the watch tick by tick.

#include "sweepwindowtesthelpers.h"
#include "waitfor.h"

#include <QtTest>

using namespace SweepWindowTest;

namespace {

enum class MenuSignal { Hovered, Changed };

} // namespace

Q_DECLARE_METATYPE(MenuSignal)

class TestDeviceWatch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void realTimerShowsTheInstrumentMissingThenReady();
    void realTimerEndsTheSweepOfALostInstrument();
    void instrumentIsReadyOnTheTickAfterTheOneThatOpensIt();
    void clickingTheIndicatorIsUndoneByTheNextTick_data();
    void clickingTheIndicatorIsUndoneByTheNextTick();
    void menuEntriesSwitchPagesAndStartNothing_data();
    void menuEntriesSwitchPagesAndStartNothing();

private:
    bool makeNotReady();
    QString notReadyMismatches(const QString &text) const;

    SimClient sim;
    WindowFixture fixture;
    MainWindowInspector *inspect = nullptr;
};

void TestDeviceWatch::initTestCase()
{
    sim.reset();
    sim.setTransferMicroseconds(0);
    sim.setNoise(0, 1);
    sim.setPresent(false);
    QVERIFY(fixture.open());
    inspect = fixture.inspect.get();
    // Before the first tick the window shows neither state.
    QCOMPARE(inspect->statusLabel().text(), QString());
    QVERIFY(!inspect->ui().cB_device_enable->isChecked());
    QVERIFY(!inspect->ui().pushButton->isEnabled());
}

void TestDeviceWatch::init()
{
    const bool onRealTimer = QByteArray(QTest::currentTestFunction()).startsWith("realTimer");
    if (!onRealTimer)
        inspect->deviceTimer()->stop();
    else if (!inspect->deviceTimer()->isActive())
        inspect->deviceTimer()->start(1000);
}

void TestDeviceWatch::cleanupTestCase()
{
    QVERIFY(fixture.close());
}

// Drops the link if it is open and lets one attempt fail.
bool TestDeviceWatch::makeNotReady()
{
    sim.setPresent(false);
    if (inspect->exchange().isConnected())
        inspect->exchange().setFailCount(11);
    inspect->deviceTick();
    inspect->deviceTick();
    return !inspect->exchange().isConnected() && !inspect->ui().pushButton->isEnabled();
}

// What is wrong with the window as the not-ready state showing the given
// text; empty when nothing is.
QString TestDeviceWatch::notReadyMismatches(const QString &text) const
{
    QStringList wrong;
    if (inspect->statusLabel().text() != text)
        wrong << QStringLiteral("status \"%1\"").arg(inspect->statusLabel().text());
    if (inspect->ui().cB_device_enable->isChecked())
        wrong << QStringLiteral("indicator checked");
    if (inspect->ui().pushButton->isEnabled())
        wrong << QStringLiteral("START enabled");
    return wrong.join(QStringLiteral("; "));
}

void TestDeviceWatch::realTimerShowsTheInstrumentMissingThenReady()
{
    const QString missing = QStringLiteral("Connect error");
    WAIT_COMPARE(inspect->statusLabel().text(), missing);
    QString wrong = notReadyMismatches(missing);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));

    // Shown anew at every tick.
    inspect->statusLabel().clear();
    WAIT_COMPARE(inspect->statusLabel().text(), missing);
    wrong = notReadyMismatches(missing);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));

    sim.setPresent(true);
    WAIT_COMPARE(inspect->statusLabel().text(), QStringLiteral("Connect Device"));
    QVERIFY(inspect->ui().cB_device_enable->isChecked());
    QVERIFY(inspect->ui().pushButton->isEnabled());
}

void TestDeviceWatch::realTimerEndsTheSweepOfALostInstrument()
{
    Ui::MainWindow &ui = inspect->ui();
    // A failed attempt first: its text is what the window shows when the
    // link drops.
    QVERIFY(makeNotReady());
    sim.setPresent(true);
    WAIT_VERIFY(ui.pushButton->isEnabled());
    clickStartStop(*inspect);
    QVERIFY(waitForPoint(*inspect, 20));

    // The instrument stops answering: once the failures pass 10, the next
    // tick ends the sweep and shows the text of the last failed attempt.
    sim.failAlways(true);
    WAIT_VERIFY(!ui.pushButton->isChecked());
    sim.failAlways(false);
    const QString wrong = idleMismatches(*inspect) + notReadyMismatches("Connect error");
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    QVERIFY(reachesGeneratorMode(*inspect, sim, 456700));

    // One tick opens it again, the next shows it ready.
    WAIT_COMPARE(inspect->statusLabel().text(), QStringLiteral("Connect Device"));
    QVERIFY(ui.pushButton->isEnabled());
    QVERIFY(!ui.pushButton->isChecked());
}

void TestDeviceWatch::instrumentIsReadyOnTheTickAfterTheOneThatOpensIt()
{
    ExchangeData &exchange = inspect->exchange();
    // A failed attempt first, for the text shown when the link drops.
    QVERIFY(makeNotReady());
    sim.setPresent(true);
    QVERIFY(tickUntilReady(*inspect));

    // Ten failed transfers are tolerated, the eleventh drops the link; the
    // window then shows the shared text of the last failed attempt.
    exchange.setFailCount(10);
    inspect->deviceTick();
    QVERIFY(inspect->ui().pushButton->isEnabled());
    exchange.setFailCount(11);
    sim.setPresent(false);
    inspect->deviceTick();
    QVERIFY(!exchange.isConnected());
    QString wrong = notReadyMismatches(QStringLiteral("Connect error"));
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));

    inspect->deviceTick();
    wrong = notReadyMismatches(QStringLiteral("Connect error"));
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));

    // The tick that opens the instrument still shows whatever text the
    // shared state holds; the window adds none of its own.
    sim.setPresent(true);
    exchange.setErrorString(QStringLiteral("earlier failure"));
    inspect->deviceTick();
    QVERIFY(exchange.isConnected());
    wrong = notReadyMismatches(QStringLiteral("earlier failure"));
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));

    inspect->deviceTick();
    QCOMPARE(inspect->statusLabel().text(), QStringLiteral("Connect Device"));
    QVERIFY(inspect->ui().cB_device_enable->isChecked());
    QVERIFY(inspect->ui().pushButton->isEnabled());
    QVERIFY(!inspect->ui().pushButton->isChecked());
}

void TestDeviceWatch::clickingTheIndicatorIsUndoneByTheNextTick_data()
{
    QTest::addColumn<bool>("ready");
    QTest::newRow("ready") << true;
    QTest::newRow("not ready") << false;
}

void TestDeviceWatch::clickingTheIndicatorIsUndoneByTheNextTick()
{
    QFETCH(bool, ready);
    Ui::MainWindow &ui = inspect->ui();
    sim.setPresent(true);
    QVERIFY(ready ? tickUntilReady(*inspect) : makeNotReady());
    const QString status = inspect->statusLabel().text();

    clickCheckBox(ui.cB_device_enable);
    QCOMPARE(ui.cB_device_enable->isChecked(), !ready);
    QCOMPARE(inspect->statusLabel().text(), status);
    QCOMPARE(ui.pushButton->isEnabled(), ready);
    QVERIFY(!ui.pushButton->isChecked());
    QCOMPARE(inspect->exchange().getSweepActive(), 0);

    inspect->deviceTick();
    QCOMPARE(ui.cB_device_enable->isChecked(), ready);
    QCOMPARE(ui.pushButton->isEnabled(), ready);

    sim.setPresent(true);
    QVERIFY(tickUntilReady(*inspect));
}

void TestDeviceWatch::menuEntriesSwitchPagesAndStartNothing_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<MenuSignal>("signal");
    QTest::addColumn<int>("fromPage");
    QTest::addColumn<int>("toPage");
    QTest::newRow("Tarvelo hovered") << "actionTarvelo" << MenuSignal::Hovered << 1 << 0;
    QTest::newRow("Tarvelo changed") << "actionTarvelo" << MenuSignal::Changed << 1 << 0;
    QTest::newRow("Freq gen hovered") << "actionFreq_gen" << MenuSignal::Hovered << 0 << 1;
    QTest::newRow("Freq gen changed") << "actionFreq_gen" << MenuSignal::Changed << 0 << 1;
}

// With no sweep running, choosing a page neither starts one nor runs STOP
// (which would reset the progress and hide the frequency label).
void TestDeviceWatch::menuEntriesSwitchPagesAndStartNothing()
{
    QFETCH(QString, action);
    QFETCH(MenuSignal, signal);
    QFETCH(int, fromPage);
    QFETCH(int, toPage);
    Ui::MainWindow &ui = inspect->ui();
    ExchangeData &exchange = inspect->exchange();
    sim.setPresent(true);
    QVERIFY(tickUntilReady(*inspect));

    ui.stackedWidget->setCurrentIndex(fromPage);
    inspect->freqLabel().show();
    constexpr int progressMarker = 1234;
    exchange.setProgress(progressMarker);

    auto *menuEntry = fixture.window->findChild<QAction *>(action);
    QVERIFY(menuEntry);
    if (signal == MenuSignal::Hovered) {
        menuEntry->hover();
    } else {
        menuEntry->setToolTip(QStringLiteral("changed"));
        menuEntry->setToolTip(QString());
    }

    QCOMPARE(ui.stackedWidget->currentIndex(), toPage);
    QVERIFY(!ui.pushButton->isChecked());
    QCOMPARE(ui.pushButton->text(), QStringLiteral("START"));
    QVERIFY(!inspect->refreshTimer()->isActive());
    QCOMPARE(ui.widgetCustomPlot->graphCount(), 0);
    QCOMPARE(exchange.getSweepActive(), 0);
    QCOMPARE(exchange.getProgress(), progressMarker);
    QVERIFY(!inspect->freqLabel().isHidden());
}

QTEST_MAIN(TestDeviceWatch)
#include "tst_devicewatch.moc"
