// Sweep control through the real window, worker thread and simulator: what
// START prepares, the 2000 frequency points, the three ways a sweep ends, and
// how the spin boxes, sliders and channel check boxes reach the worker.

#include "sweepwindowtesthelpers.h"
#include "waitfor.h"

#include <QDeadlineTimer>
#include <QScopeGuard>
#include <QSet>
#include <QtTest>

#include <algorithm>

using namespace SweepWindowTest;

namespace {

// Points first..last of the frequency vector all hold hz.
struct PointRun
{
    int first;
    int last;
    int hz;
};
using PointRuns = QVector<PointRun>;

enum class StopBy { Button, InstrumentLost, FreqGenHovered };

// How a menu entry is reached: highlighted in the open "file" menu (with the
// pointer or the keyboard), changed (any of its properties), or chosen.
enum class MenuSignal { Hovered, Changed, Triggered };

} // namespace

Q_DECLARE_METATYPE(PointRuns)
Q_DECLARE_METATYPE(StopBy)
Q_DECLARE_METATYPE(MenuSignal)

namespace {

// What an exchange's next transfer is, from the one before it: after a read
// the next exchange's frequency setting (0); after the setting the
// measurement request (1), which carries frequency 0; after that the read (2).
int kindOfNextTransfer(const TarveloSimRecord &last)
{
    if (last.direction == TARVELO_SIM_ANSWERED)
        return 0;
    const bool carriesFrequency = last.bytes[1] || last.bytes[2] || last.bytes[3] || last.bytes[4];
    return carriesFrequency ? 1 : 2;
}

} // namespace

class TestSweep : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void startPreparesTheSweep();
    void frequencyPoints_data();
    void frequencyPoints();
    void stopEndsTheSweep_data();
    void stopEndsTheSweep();
    void menuEntryDuringASweep_data();
    void menuEntryDuringASweep();
    void startOrStopEditedMidSweepRefillsThePoints_data();
    void startOrStopEditedMidSweepRefillsThePoints();
    void editsThatLeaveThePointsAlone_data();
    void editsThatLeaveThePointsAlone();
    void channelControlsReachTheWorker();
    void windowNeverWaitsForATransfer();

private:
    void setSweepRange(int start, int stop);

    SimClient sim;
    WindowFixture fixture;
    MainWindowInspector *inspect = nullptr;
};

void TestSweep::initTestCase()
{
    sim.reset();
    sim.setTransferMicroseconds(0);
    sim.setNoise(0, 1);
    QVERIFY(fixture.open());
    inspect = fixture.inspect.get();
    // The watch runs by hand here, so that a failing instrument ends a sweep
    // exactly when the test says.
    inspect->deviceTimer()->stop();
    QVERIFY(tickUntilReady(*inspect));
}

void TestSweep::init()
{
    Ui::MainWindow &ui = inspect->ui();
    if (ui.pushButton->isChecked())
        clickStartStop(*inspect);
    // A test that failed half-way may have left the instrument failing.
    sim.failAlways(false);
    QVERIFY(tickUntilReady(*inspect));
    ui.stackedWidget->setCurrentIndex(0);
    setSweepRange(300000, 1000000);
    ui.spinBoxFreqStep->setValue(1);
    ui.checkBoxScaled->setChecked(false);
    for (QCheckBox *box : {ui.checkBoxC1, ui.checkBoxC2, ui.checkBoxC3, ui.checkBoxC4})
        box->setChecked(true);
}

void TestSweep::cleanupTestCase()
{
    QVERIFY(fixture.close());
}

void TestSweep::setSweepRange(int start, int stop)
{
    inspect->ui().spinBoxFreqStart->setValue(start);
    inspect->ui().spinBoxFreqStop->setValue(stop);
}

void TestSweep::startPreparesTheSweep()
{
    Ui::MainWindow &ui = inspect->ui();
    ExchangeData &exchange = inspect->exchange();
    // Unticked by program (no click reaches the window): START itself must
    // hand the check boxes to the worker.
    ui.checkBoxC2->setChecked(false);
    exchange.setChannelEnabled(1, true);
    exchange.setChannelEnabled(3, false);

    clickStartStop(*inspect);

    QVERIFY(ui.pushButton->isChecked());
    QCOMPARE(ui.pushButton->text(), QStringLiteral("STOP"));
    QVERIFY(!ui.checkBoxScaled->isEnabled());
    QVERIFY(!inspect->progressBar().isHidden());
    QVERIFY(!inspect->freqLabel().isHidden());
    QVERIFY(inspect->refreshTimer()->isActive());
    QCOMPARE(inspect->refreshTimer()->interval(), exchange.getUpdatePeriod());
    QCOMPARE(exchange.getSweepActive(), 1);
    QCOMPARE(exchange.isChannelEnabled(0), true);
    QCOMPARE(exchange.isChannelEnabled(1), false);
    QCOMPARE(exchange.isChannelEnabled(2), true);
    QCOMPARE(exchange.isChannelEnabled(3), true);

    // The four graphs are bound to the points just filled: keys are the
    // frequency points, values the cleared readings.
    const QCustomPlot *plot = ui.widgetCustomPlot;
    QCOMPARE(plot->graphCount(), 4);
    const QVector<double> points = exchange.getFreqAxis();
    for (int ch = 0; ch < 4; ++ch) {
        QCOMPARE(graphKeys(plot->graph(ch)), points);
        const QVector<double> values = graphValues(plot->graph(ch));
        QCOMPARE(values.size(), 2000);
        QVERIFY(std::all_of(values.cbegin(), values.cend(), [](double v) { return v == 0.0; }));
    }

    // The worker measures: the enabled channels fill in.
    QVERIFY(waitForPoint(*inspect, 20));
    QVERIFY(exchange.getChannelData(0).at(10) > 0.0);
    QCOMPARE(exchange.getChannelData(1).at(10), 0.0);
}

void TestSweep::frequencyPoints_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("stop");
    QTest::addColumn<PointRuns>("runs");
    QTest::addColumn<double>("rangeLower");
    QTest::addColumn<double>("rangeUpper");

    // Each row follows a sweep over 1000..2000 Hz, whose x range a refused
    // (zero-width) range leaves in place.
    QTest::newRow("defaults: step 350")
        << 300000 << 1000000
        << PointRuns{{0, 0, 300000}, {1, 1, 300350}, {1000, 1000, 650000}, {1999, 1999, 999650}}
        << 300000.0 << 1000000.0;
    QTest::newRow("fractional step 0.035")
        << 30 << 100
        << PointRuns{{0, 28, 30}, {29, 57, 31}, {200, 200, 36}, {201, 201, 37}, {1999, 1999, 99}}
        << 30.0 << 100.0;
    QTest::newRow("descending") << 100 << 30 << PointRuns{{0, 0, 100}, {1, 1, 99}, {1999, 1999, 30}}
                                << 30.0 << 100.0;
    QTest::newRow("start equals stop")
        << 5000 << 5000 << PointRuns{{0, 1999, 5000}} << 1000.0 << 2000.0;
    QTest::newRow("whole range") << 30 << 40000000
                                 << PointRuns{{0, 0, 30}, {1, 1, 20029}, {1999, 1999, 39980000}}
                                 << 30.0 << 40000000.0;
}

void TestSweep::frequencyPoints()
{
    QFETCH(int, start);
    QFETCH(int, stop);
    QFETCH(PointRuns, runs);
    QFETCH(double, rangeLower);
    QFETCH(double, rangeUpper);

    const QCustomPlot *plot = inspect->ui().widgetCustomPlot;
    setSweepRange(1000, 2000);
    clickStartStop(*inspect);
    clickStartStop(*inspect);

    setSweepRange(start, stop);
    clickStartStop(*inspect);
    QVERIFY(inspect->ui().pushButton->isChecked());

    const QVector<double> points = inspect->exchange().getFreqAxis();
    QCOMPARE(points.size(), 2000);
    for (const PointRun &run : runs) {
        for (int index = run.first; index <= run.last; ++index)
            QCOMPARE(points.at(index), double(run.hz));
    }
    // The graphs hold every (point, reading) pair, in key order.
    QVector<double> sortedPoints = points;
    std::sort(sortedPoints.begin(), sortedPoints.end());
    for (int ch = 0; ch < 4; ++ch)
        QCOMPARE(graphKeys(plot->graph(ch)), sortedPoints);
    QCOMPARE(plot->xAxis->range().lower, rangeLower);
    QCOMPARE(plot->xAxis->range().upper, rangeUpper);

    clickStartStop(*inspect);
}

void TestSweep::stopEndsTheSweep_data()
{
    QTest::addColumn<StopBy>("stopBy");
    QTest::addColumn<int>("generatorHz");
    QTest::newRow("STOP clicked") << StopBy::Button << 123400;
    QTest::newRow("instrument lost") << StopBy::InstrumentLost << 234500;
    QTest::newRow("Freq gen hovered") << StopBy::FreqGenHovered << 345600;
}

void TestSweep::stopEndsTheSweep()
{
    QFETCH(StopBy, stopBy);
    QFETCH(int, generatorHz);
    Ui::MainWindow &ui = inspect->ui();
    ExchangeData &exchange = inspect->exchange();

    clickStartStop(*inspect);
    QVERIFY(waitForPoint(*inspect, 20));
    // Disabled by hand, so that STOP's re-enabling shows.
    for (QWidget *control : std::initializer_list<QWidget *>{
             ui.spinBoxFreqStart, ui.spinBoxFreqStop, ui.spinBoxFreqStep, ui.checkBoxC1,
             ui.checkBoxC2, ui.checkBoxC3, ui.checkBoxC4})
        control->setEnabled(false);

    switch (stopBy) {
    case StopBy::Button:
        clickStartStop(*inspect);
        break;
    case StopBy::InstrumentLost:
        // Two failures per exchange; past 10 the link is dropped, and the
        // watch's next tick ends the sweep.
        sim.failAlways(true);
        WAIT_VERIFY(exchange.getFailCount() > 10);
        QVERIFY(ui.pushButton->isChecked());
        inspect->deviceTick();
        break;
    case StopBy::FreqGenHovered:
        ui.actionFreq_gen->hover();
        break;
    }

    const QString wrong = idleMismatches(*inspect);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));

    switch (stopBy) {
    case StopBy::Button:
        QCOMPARE(ui.stackedWidget->currentIndex(), 0);
        QVERIFY(ui.pushButton->isEnabled());
        break;
    case StopBy::InstrumentLost:
        // The link was dropped before STOP ran, so the worker no longer
        // advances and STOP's reset to point 0 shows (a pass already under
        // way may add one point). While the instrument answers, the worker
        // keeps advancing until the sweep flag clears at the end of STOP.
        QVERIFY2(exchange.getProgress() <= 1, qPrintable(QString::number(exchange.getProgress())));
        // No connection attempt has failed in this window's life, so the
        // shared error text is still empty.
        QCOMPARE(inspect->statusLabel().text(), QString());
        QVERIFY(!ui.cB_device_enable->isChecked());
        QVERIFY(!ui.pushButton->isEnabled());
        sim.failAlways(false);
        QVERIFY(tickUntilReady(*inspect));
        break;
    case StopBy::FreqGenHovered:
        QCOMPARE(ui.stackedWidget->currentIndex(), 1);
        break;
    }
    QVERIFY(reachesGeneratorMode(*inspect, sim, generatorHz));
}

void TestSweep::menuEntryDuringASweep_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<MenuSignal>("signal");
    QTest::addColumn<int>("fromPage");
    QTest::addColumn<int>("toPage");
    QTest::addColumn<bool>("sweepGoesOn");
    QTest::newRow("Tarvelo hovered") << "actionTarvelo" << MenuSignal::Hovered << 1 << 0 << true;
    QTest::newRow("Tarvelo changed") << "actionTarvelo" << MenuSignal::Changed << 1 << 0 << true;
    QTest::newRow("Tarvelo triggered")
        << "actionTarvelo" << MenuSignal::Triggered << 1 << 1 << true;
    QTest::newRow("Freq gen hovered") << "actionFreq_gen" << MenuSignal::Hovered << 0 << 1 << false;
    QTest::newRow("Freq gen changed") << "actionFreq_gen" << MenuSignal::Changed << 0 << 1 << true;
    QTest::newRow("Freq gen triggered")
        << "actionFreq_gen" << MenuSignal::Triggered << 0 << 0 << true;
}

// Moving along the menu highlights each entry in turn: only "Freq gen" ends
// a running sweep, and the page shown is the entry's page.
void TestSweep::menuEntryDuringASweep()
{
    QFETCH(QString, action);
    QFETCH(MenuSignal, signal);
    QFETCH(int, fromPage);
    QFETCH(int, toPage);
    QFETCH(bool, sweepGoesOn);
    Ui::MainWindow &ui = inspect->ui();
    ExchangeData &exchange = inspect->exchange();
    auto *entry = fixture.window->findChild<QAction *>(action);
    QVERIFY(entry);

    clickStartStop(*inspect);
    QVERIFY(waitForPoint(*inspect, 20));
    ui.stackedWidget->setCurrentIndex(fromPage);

    switch (signal) {
    case MenuSignal::Hovered: {
        // Highlighted in the open menu, as the pointer or the arrow keys do.
        ui.menuFile->popup(fixture.window->mapToGlobal(QPoint(0, 0)));
        QVERIFY(QTest::qWaitForWindowExposed(ui.menuFile, patienceMs));
        ui.menuFile->setActiveAction(entry);
        ui.menuFile->hide();
        break;
    }
    case MenuSignal::Changed:
        entry->setToolTip(QStringLiteral("changed"));
        entry->setToolTip(QString());
        break;
    case MenuSignal::Triggered:
        entry->trigger();
        break;
    }

    QCOMPARE(ui.stackedWidget->currentIndex(), toPage);
    if (!sweepGoesOn) {
        const QString wrong = idleMismatches(*inspect);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        QVERIFY(reachesGeneratorMode(*inspect, sim, 456700));
        return;
    }
    QVERIFY(ui.pushButton->isChecked());
    QCOMPARE(ui.pushButton->text(), QStringLiteral("STOP"));
    QVERIFY(inspect->refreshTimer()->isActive());
    QCOMPARE(ui.widgetCustomPlot->graphCount(), 4);
    QCOMPARE(exchange.getSweepActive(), 1);
    // The worker goes on measuring, and the ticks go on showing it.
    const int seen = exchange.getProgress();
    WAIT_VERIFY(exchange.getProgress() != seen);
    WAIT_VERIFY(inspect->progressBar().value() != seen);
}

void TestSweep::startOrStopEditedMidSweepRefillsThePoints_data()
{
    QTest::addColumn<bool>("editStart");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("point1");
    QTest::addColumn<int>("point1999");
    QTest::newRow("start") << true << 400000 << 400300 << 999700;
    QTest::newRow("stop") << false << 700000 << 300200 << 699800;
}

void TestSweep::startOrStopEditedMidSweepRefillsThePoints()
{
    QFETCH(bool, editStart);
    QFETCH(int, value);
    QFETCH(int, point1);
    QFETCH(int, point1999);
    Ui::MainWindow &ui = inspect->ui();
    ExchangeData &exchange = inspect->exchange();
    const QCustomPlot *plot = ui.widgetCustomPlot;

    clickStartStop(*inspect);
    QVERIFY(waitForPoint(*inspect, 20));
    // The worker waits inside a transfer: the sweep stands still meanwhile.
    sim.holdTransfers(true);
    const auto letGo = qScopeGuard([this] { sim.holdTransfers(false); });
    QVERIFY(QTest::qWaitFor([this] { return sim.heldTransfers() == 1; }, patienceMs));
    const int progressBefore = exchange.getProgress();
    const double readingBefore = exchange.getChannelData(0).at(10);
    QVERIFY(readingBefore > 0.0);

    (editStart ? ui.spinBoxFreqStart : ui.spinBoxFreqStop)->setValue(value);

    const QVector<double> points = exchange.getFreqAxis();
    QCOMPARE(points.at(0), editStart ? double(value) : 300000.0);
    QCOMPARE(points.at(1), double(point1));
    QCOMPARE(points.at(1999), double(point1999));
    QCOMPARE(exchange.getProgress(), progressBefore);
    QCOMPARE(exchange.getChannelData(0).at(10), readingBefore);

    // The next tick draws against the new points; the x range stays.
    inspect->refreshTick();
    QCOMPARE(graphKeys(plot->graph(0)), points);
    QCOMPARE(plot->xAxis->range().lower, 300000.0);
    QCOMPARE(plot->xAxis->range().upper, 1000000.0);

    clickStartStop(*inspect);
    sim.holdTransfers(false);
}

void TestSweep::editsThatLeaveThePointsAlone_data()
{
    QTest::addColumn<bool>("sweeping");
    QTest::addColumn<QString>("spinBox");
    QTest::addColumn<int>("value");
    QTest::newRow("idle, start") << false << "spinBoxFreqStart" << 400000;
    QTest::newRow("idle, stop") << false << "spinBoxFreqStop" << 900000;
    QTest::newRow("idle, Resolution") << false << "spinBoxFreqStep" << 7;
    QTest::newRow("sweeping, Resolution") << true << "spinBoxFreqStep" << 5;
}

// Every edit stores all three parameters, but only a start or stop edit
// during a sweep refills the frequency points.
void TestSweep::editsThatLeaveThePointsAlone()
{
    QFETCH(bool, sweeping);
    QFETCH(QString, spinBox);
    QFETCH(int, value);
    Ui::MainWindow &ui = inspect->ui();
    ExchangeData &exchange = inspect->exchange();

    if (sweeping)
        clickStartStop(*inspect);
    constexpr int marker = 4242;
    exchange.setFreqAxisPoint(7, marker);
    exchange.setFreqStart(31);
    exchange.setFreqStop(32);
    exchange.setFreqStep(33);

    auto *box = fixture.window->findChild<QSpinBox *>(spinBox);
    QVERIFY(box);
    box->setValue(value);

    QCOMPARE(exchange.getFreqAxis().at(7), double(marker));
    QCOMPARE(exchange.getFreqStart(), ui.spinBoxFreqStart->value());
    QCOMPARE(exchange.getFreqStop(), ui.spinBoxFreqStop->value());
    QCOMPARE(exchange.getFreqStep(), ui.spinBoxFreqStep->value());
    QCOMPARE(box->value(), value);

    // An arrow key is an edit too.
    QTest::keyClick(ui.spinBoxFreqStep, Qt::Key_Up);
    QCOMPARE(exchange.getFreqStep(), ui.spinBoxFreqStep->value());
    QCOMPARE(exchange.getFreqAxis().at(7), double(marker));

    if (sweeping)
        clickStartStop(*inspect);
}

void TestSweep::channelControlsReachTheWorker()
{
    Ui::MainWindow &ui = inspect->ui();
    ExchangeData &exchange = inspect->exchange();
    QSlider *const sliders[] = {ui.hS_Chanel0, ui.hS_Chanel1, ui.hS_Chanel2, ui.hS_Chanel3};
    QCheckBox *const boxes[] = {ui.checkBoxC1, ui.checkBoxC2, ui.checkBoxC3, ui.checkBoxC4};

    for (int ch = 0; ch < 4; ++ch) {
        sliders[ch]->setValue(10 + ch);
        QTest::keyClick(sliders[ch], Qt::Key_Right);
        QCOMPARE(exchange.getChannelDivider(ch), 11 + ch);
        sliders[ch]->setValue(1);
        QCOMPARE(exchange.getChannelDivider(ch), 1);

        clickCheckBox(boxes[ch]);
        QVERIFY(!boxes[ch]->isChecked());
        QCOMPARE(exchange.isChannelEnabled(ch), false);
        clickCheckBox(boxes[ch]);
        QCOMPARE(exchange.isChannelEnabled(ch), true);
    }
}

// The window never waits for the worker: while the worker sits inside a
// transfer for as long as the test likes (each kind of transfer of an
// exchange in turn: the frequency setting, the measurement request, the
// read), the refresh ticks, the device watch, STOP and START, the page switch
// and the keypad all go on. A lock the worker held across a transfer would
// hang the GUI thread here.
void TestSweep::windowNeverWaitsForATransfer()
{
    Ui::MainWindow &ui = inspect->ui();
    ExchangeData &exchange = inspect->exchange();
    // Transfers long beside the pause after a setting, so that a hold comes
    // before any of the three kinds about as often.
    sim.setTransferMicroseconds(20000);
    sim.setLog(true);
    clickStartStop(*inspect);
    QVERIFY(waitForPoint(*inspect, 5));
    // Let go whatever happens, or the worker would never leave.
    const auto letGo = qScopeGuard([this] {
        sim.holdTransfers(false);
        sim.setTransferMicroseconds(0);
    });

    QVector<TarveloSimRecord> log;
    QSet<int> kindsHeld;
    QDeadlineTimer deadline(patienceMs);
    while (kindsHeld.size() < 3 && !deadline.hasExpired()) {
        sim.holdTransfers(true);
        QVERIFY(QTest::qWaitFor([this] { return sim.heldTransfers() == 1; }, patienceMs));
        log += sim.takeLog();
        QVERIFY(!log.isEmpty());
        kindsHeld.insert(kindOfNextTransfer(log.last()));
        const int heldAt = exchange.getProgress();
        inspect->refreshTick();
        QCOMPARE(inspect->progressBar().value(), heldAt);
        inspect->deviceTick();
        QVERIFY(exchange.isConnected());
        const long long transfers = sim.transferCount();
        sim.holdTransfers(false);
        QVERIFY(QTest::qWaitFor([&] { return sim.transferCount() > transfers; }, patienceMs));
    }
    QCOMPARE(kindsHeld.size(), 3);
    sim.setLog(false);

    sim.holdTransfers(true);
    QVERIFY(QTest::qWaitFor([this] { return sim.heldTransfers() == 1; }, patienceMs));
    const int heldAt = exchange.getProgress();
    // Ticks of the refresh timer, from the event loop.
    QSignalSpy ticks(inspect->refreshTimer(), &QTimer::timeout);
    QVERIFY(ticks.wait(patienceMs));
    QVERIFY(ticks.wait(patienceMs));
    QCOMPARE(inspect->progressBar().value(), heldAt);

    clickStartStop(*inspect);
    QCOMPARE(ui.pushButton->text(), QStringLiteral("START"));
    ui.actionFreq_gen->hover();
    QCOMPARE(ui.stackedWidget->currentWidget(), ui.page2);
    for (const QString &label : {QStringLiteral("C"), QStringLiteral("7")}) {
        for (QPushButton *key : ui.page2->findChildren<QPushButton *>()) {
            if (key->text() == label)
                QTest::mouseClick(key, Qt::LeftButton);
        }
    }
    QCOMPARE(exchange.getGenFreq(), 7.0);
    ui.actionTarvelo->hover();
    clickStartStop(*inspect);
    QCOMPARE(ui.pushButton->text(), QStringLiteral("STOP"));
    QCOMPARE(sim.heldTransfers(), 1); // the worker still waits inside it

    // Let go, the sweep goes on from its start.
    sim.holdTransfers(false);
    QVERIFY(waitForPoint(*inspect, 5));
    clickStartStop(*inspect);
}

QTEST_MAIN(TestSweep)
#include "tst_sweep.moc"
