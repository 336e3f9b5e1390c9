// The response plot through the real window, worker thread and simulator:
// the four graphs and their set-up, curves that converge to what the
// instrument answers, disabled channels, the status-bar indicators, the
// Speed Update period and the Scaled option.

#include "sweepwindowtesthelpers.h"
#include "waitfor.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QtTest>

#include <algorithm>

using namespace SweepWindowTest;

namespace {

constexpr int speedUpdate = 50; // fast sweeps, no pace flags, refresh every 50 ms

const QColor curveColours[4] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255),
                                QColor(0, 0, 0)};

quint32 reportFrequency(const TarveloSimRecord &record)
{
    return quint32(record.bytes[1]) | quint32(record.bytes[2]) << 8 |
           quint32(record.bytes[3]) << 16 | quint32(record.bytes[4]) << 24;
}

int answeredReading(const TarveloSimRecord &record, int ch)
{
    const int offset[4] = {3, 1, 7, 5};
    return record.bytes[offset[ch]] | record.bytes[offset[ch] + 1] << 8;
}

bool allZero(const QVector<double> &values)
{
    return std::all_of(values.cbegin(), values.cend(), [](double v) { return v == 0.0; });
}

} // namespace

class TestResponsePlot : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void graphsShowTheInstrumentsResponse();
    void fallingSweepPairsEachReadingWithItsFrequency();
    void disabledChannelIsNeitherMeasuredNorRedrawn();
    void sweepWithNoChannelStillRuns();
    void startClearsTheLastSweepsReadings();
    void wrapComesRightAfterTheLastPoint();
    void frequencyLabel_data();
    void frequencyLabel();
    void indicatorsKeepTheLastTickUntilTheNextOne();
    void progressBarFollowsTheWorker();
    void speedUpdateSetsTheRefreshPeriod();
    void scaledFitsTheAxesToTheCurves_data();
    void scaledFitsTheAxesToTheCurves();

private:
    QString responseMismatch(int ch, int divider) const;
    QString pairMismatch(int ch) const;
    bool logExchanges(int exchanges, QVector<TarveloSimRecord> &log) const;
    bool waitForSpeedUpdate() const;
    bool leaveReadingsOfAnEarlierSweep();
    QCustomPlot *plot() const { return inspect->ui().widgetCustomPlot; }
    void setSweepRange(int start, int stop);

    SimClient sim;
    WindowFixture fixture;
    MainWindowInspector *inspect = nullptr;
};

void TestResponsePlot::initTestCase()
{
    sim.reset();
    sim.setTransferMicroseconds(0);
    sim.setNoise(0, 1);
    QVERIFY(fixture.open());
    inspect = fixture.inspect.get();
    // The watch keeps running on its own timer: the instrument stays healthy.
    QVERIFY(tickUntilReady(*inspect));
}

void TestResponsePlot::init()
{
    Ui::MainWindow &ui = inspect->ui();
    if (ui.pushButton->isChecked())
        clickStartStop(*inspect);
    sim.setTransferMicroseconds(0);
    setSweepRange(300000, 1000000);
    ui.horizontalSlider_SpeedDiff->setValue(speedUpdate);
    ui.checkBoxScaled->setChecked(false);
    for (QCheckBox *box : {ui.checkBoxC1, ui.checkBoxC2, ui.checkBoxC3, ui.checkBoxC4})
        box->setChecked(true);
    for (QSlider *slider : {ui.hS_Chanel0, ui.hS_Chanel1, ui.hS_Chanel2, ui.hS_Chanel3})
        slider->setValue(1);
}

void TestResponsePlot::cleanupTestCase()
{
    QVERIFY(fixture.close());
}

void TestResponsePlot::setSweepRange(int start, int stop)
{
    inspect->ui().spinBoxFreqStart->setValue(start);
    inspect->ui().spinBoxFreqStop->setValue(stop);
}

// Empty when graph ch shows, at every frequency point, the instrument's
// noise-free answer divided by the channel's divider; else the first difference.
QString TestResponsePlot::responseMismatch(int ch, int divider) const
{
    const QVector<double> points = inspect->exchange().getFreqAxis();
    const QCPGraph *graph = plot()->graph(ch);
    if (!graph)
        return QStringLiteral("no graph %1; ").arg(ch);
    const QVector<double> keys = graphKeys(graph);
    const QVector<double> values = graphValues(graph);
    if (keys != points)
        return QStringLiteral("graph %1: keys are not the frequency points; ").arg(ch);
    for (int i = 0; i < points.size(); ++i) {
        const int expected = sim.response(ch, uint32_t(points.at(i))) / divider;
        if (values.at(i) != expected)
            return QStringLiteral("graph %1, point %2 (%3 Hz): %4, expected %5; ")
                .arg(ch)
                .arg(i)
                .arg(points.at(i))
                .arg(values.at(i))
                .arg(expected);
    }
    return QString();
}

// Empty when graph ch holds exactly the frequency points as keys, each with
// the instrument's noise-free answer at that very frequency as its value;
// else the first difference. Unlike responseMismatch it looks at each
// (key, value) pair, whatever order the points have in the sweep.
QString TestResponsePlot::pairMismatch(int ch) const
{
    QVector<double> points = inspect->exchange().getFreqAxis();
    std::sort(points.begin(), points.end());
    const QCPGraph *graph = plot()->graph(ch);
    if (!graph)
        return QStringLiteral("no graph %1; ").arg(ch);
    if (graphKeys(graph) != points)
        return QStringLiteral("graph %1: keys are not the frequency points; ").arg(ch);
    for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it) {
        const int expected = sim.response(ch, uint32_t(it->key));
        if (it->value != expected)
            return QStringLiteral("graph %1 at %2 Hz: %3, expected %4; ")
                .arg(ch)
                .arg(it->key)
                .arg(it->value)
                .arg(expected);
    }
    return QString();
}

// Records the simulator's log from now on, until it holds the given number
// of readings reports; false when they do not come.
bool TestResponsePlot::logExchanges(int exchanges, QVector<TarveloSimRecord> &log) const
{
    log.clear();
    int answered = 0;
    sim.setLog(true);
    const bool complete = QTest::qWaitFor(
        [&] {
            for (const TarveloSimRecord &record : sim.takeLog()) {
                log << record;
                answered += record.direction == TARVELO_SIM_ANSWERED;
            }
            return answered >= exchanges;
        },
        patienceMs);
    sim.setLog(false);
    return complete;
}

// True once the worker exchanges with the test's Speed Update: the first tick
// has adopted it, and the exchanges begun before have ended.
bool TestResponsePlot::waitForSpeedUpdate() const
{
    ExchangeData &exchange = inspect->exchange();
    if (!QTest::qWaitFor([&] { return exchange.getUpdatePeriod() == speedUpdate; }, patienceMs))
        return false;
    const int adoptedAt = exchange.getProgress();
    return QTest::qWaitFor([&] { return exchange.getProgress() != adoptedAt; }, patienceMs) &&
           QTest::qWaitFor([&] { return exchange.getProgress() != adoptedAt + 1; }, patienceMs);
}

// Runs a sweep of all four channels until each holds a reading, then STOP:
// the test's own sweep then starts over readings that START must clear.
bool TestResponsePlot::leaveReadingsOfAnEarlierSweep()
{
    ExchangeData &exchange = inspect->exchange();
    clickStartStop(*inspect);
    const bool measured = QTest::qWaitFor(
        [&] {
            for (int ch = 0; ch < 4; ++ch) {
                if (allZero(exchange.getChannelData(ch)))
                    return false;
            }
            return true;
        },
        patienceMs);
    clickStartStop(*inspect);
    return measured;
}

void TestResponsePlot::graphsShowTheInstrumentsResponse()
{
    Ui::MainWindow &ui = inspect->ui();
    const int dividers[4] = {1, 2, 3, 5};
    QSlider *const sliders[4] = {ui.hS_Chanel0, ui.hS_Chanel1, ui.hS_Chanel2, ui.hS_Chanel3};
    for (int ch = 0; ch < 4; ++ch)
        sliders[ch]->setValue(dividers[ch]);

    clickStartStop(*inspect);

    QCOMPARE(plot()->graphCount(), 4);
    for (int ch = 0; ch < 4; ++ch) {
        const QCPGraph *graph = plot()->graph(ch);
        QCOMPARE(graph->pen(), QPen(curveColours[ch]));
        QCOMPARE(graph->keyAxis(), plot()->xAxis);
        QCOMPARE(graph->valueAxis(), plot()->yAxis);
    }
    QCOMPARE(plot()->xAxis->label(), QStringLiteral("x"));
    QCOMPARE(plot()->yAxis->label(), QStringLiteral("y"));
    QCOMPARE(plot()->xAxis->range(), QCPRange(300000, 1000000));
    QCOMPARE(plot()->yAxis->range(), QCPRange(0, 1023));
    QCOMPARE(plot()->axisRect(0)->rangeZoom(), Qt::Orientations(Qt::Horizontal));
    QCOMPARE(plot()->axisRect(0)->rangeDrag(), Qt::Horizontal | Qt::Vertical);
    QCOMPARE(int(plot()->interactions()), 0x0B);

    // A full cycle later every point holds the instrument's answer.
    QString mismatch;
    WAIT_VERIFY2((mismatch = responseMismatch(0, dividers[0]) + responseMismatch(1, dividers[1]) +
                             responseMismatch(2, dividers[2]) + responseMismatch(3, dividers[3]))
                     .isEmpty(),
                 qPrintable(mismatch));

    // The wheel zooms the frequency axis only, and the next ticks keep
    // the user's zoom.
    const QPointF centre = plot()->axisRect(0)->rect().center();
    QWheelEvent wheel(centre, plot()->mapToGlobal(centre.toPoint()), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(plot(), &wheel);
    const QCPRange zoomed = plot()->xAxis->range();
    QVERIFY(zoomed.size() < 700000.0);
    QCOMPARE(plot()->yAxis->range(), QCPRange(0, 1023));
    inspect->refreshTick();
    QCOMPARE(plot()->xAxis->range(), zoomed);
}

// Start above stop: the points fall, and every curve must still show each
// reading at the frequency it was measured at, not mirrored.
void TestResponsePlot::fallingSweepPairsEachReadingWithItsFrequency()
{
    setSweepRange(1000000, 300000);
    clickStartStop(*inspect);
    QCOMPARE(plot()->graphCount(), 4);

    QString mismatch;
    WAIT_VERIFY2_WITHIN(
        (mismatch = pairMismatch(0) + pairMismatch(1) + pairMismatch(2) + pairMismatch(3))
            .isEmpty(),
        qPrintable(mismatch), 20000);
}

void TestResponsePlot::disabledChannelIsNeitherMeasuredNorRedrawn()
{
    Ui::MainWindow &ui = inspect->ui();
    ExchangeData &exchange = inspect->exchange();
    QVERIFY(leaveReadingsOfAnEarlierSweep());
    clickCheckBox(ui.checkBoxC3);
    QVERIFY(!ui.checkBoxC3->isChecked());

    clickStartStop(*inspect);
    QVERIFY(waitForSpeedUpdate());

    // Over a whole cycle every request leaves channel 2's bit clear.
    QVector<TarveloSimRecord> log;
    QVERIFY(logExchanges(2100, log));
    int settingOfPoint1 = -1;
    for (int i = 0; i < log.size(); ++i) {
        const TarveloSimRecord &record = log.at(i);
        if (record.direction != TARVELO_SIM_SENT)
            continue;
        QCOMPARE(int(record.bytes[5]), 0x0B);
        if (reportFrequency(record) == 300350 && settingOfPoint1 < 0)
            settingOfPoint1 = i;
    }
    QVERIFY2(settingOfPoint1 >= 0 && settingOfPoint1 + 2 < log.size(), "point 1 not exchanged");
    const TarveloSimRecord &setting = log.at(settingOfPoint1);
    const TarveloSimRecord &request = log.at(settingOfPoint1 + 1);
    const TarveloSimRecord &answer = log.at(settingOfPoint1 + 2);
    QCOMPARE(reportHex(setting.bytes), QStringLiteral("00 3E 95 04 00 0B 00 00 00"));
    QCOMPARE(request.direction, int(TARVELO_SIM_SENT));
    QCOMPARE(reportHex(request.bytes), QStringLiteral("00 00 00 00 00 0B 00 00 00"));
    QCOMPARE(answer.direction, int(TARVELO_SIM_ANSWERED));
    QCOMPARE(answeredReading(answer, 0), sim.response(0, 300350));
    QCOMPARE(answeredReading(answer, 2), 0);

    // The other channels are drawn; channel 2's graph keeps its flat line,
    // and a tick does not touch it even when its readings change.
    QString mismatch;
    WAIT_VERIFY2(
        (mismatch = responseMismatch(0, 1) + responseMismatch(1, 1) + responseMismatch(3, 1))
            .isEmpty(),
        qPrintable(mismatch));
    QVERIFY(allZero(graphValues(plot()->graph(2))));
    exchange.setChannelPoint(2, 100, 777);
    inspect->refreshTick();
    QCOMPARE(graphValues(plot()->graph(2)).at(100), 0.0);

    // Enabled again mid-sweep, it is measured and drawn again.
    clickCheckBox(ui.checkBoxC3);
    QVERIFY(exchange.isChannelEnabled(2));
    WAIT_VERIFY2((mismatch = responseMismatch(2, 1)).isEmpty(), qPrintable(mismatch));
}

void TestResponsePlot::sweepWithNoChannelStillRuns()
{
    Ui::MainWindow &ui = inspect->ui();
    ExchangeData &exchange = inspect->exchange();
    QVERIFY(leaveReadingsOfAnEarlierSweep());
    for (QCheckBox *box : {ui.checkBoxC1, ui.checkBoxC2, ui.checkBoxC3, ui.checkBoxC4})
        clickCheckBox(box);
    // A frequency no point of the other tests' sweeps has, for the label.
    setSweepRange(500000, 500000);

    clickStartStop(*inspect);
    QCOMPARE(exchange.getSweepActive(), 1);
    QCOMPARE(plot()->graphCount(), 4);
    QVERIFY(waitForSpeedUpdate());

    // The exchanges go on, with no channel bit in the requests.
    QVector<TarveloSimRecord> log;
    QVERIFY(logExchanges(50, log));
    for (const TarveloSimRecord &record : log) {
        if (record.direction == TARVELO_SIM_SENT)
            QCOMPARE(int(record.bytes[5]), 0x00);
    }
    // The ticks go on too: progress, label and redraw, but no graph.
    WAIT_COMPARE(inspect->freqLabel().text(), QStringLiteral("  Freq kHz: 500  "));
    WAIT_VERIFY(inspect->progressBar().value() > 0);
    exchange.setChannelPoint(0, 5, 99);
    inspect->refreshTick();
    for (int ch = 0; ch < 4; ++ch)
        QVERIFY(allZero(graphValues(plot()->graph(ch))));
}

// A sweep of its own first, so that there are readings for START to clear.
void TestResponsePlot::startClearsTheLastSweepsReadings()
{
    ExchangeData &exchange = inspect->exchange();
    clickStartStop(*inspect);
    QString mismatch;
    WAIT_VERIFY2((mismatch = responseMismatch(0, 1) + responseMismatch(3, 1)).isEmpty(),
                 qPrintable(mismatch));
    QVERIFY(!allZero(exchange.getChannelData(0)));
    clickStartStop(*inspect);

    // The worker stands still inside a transfer meanwhile: whatever START
    // leaves in the curves and the readings is START's doing alone.
    const auto letGo = qScopeGuard([this] { sim.holdTransfers(false); });
    sim.holdTransfers(true);
    clickStartStop(*inspect);
    QCOMPARE(plot()->graphCount(), 4);
    for (int ch = 0; ch < 4; ++ch) {
        QVERIFY2(allZero(exchange.getChannelData(ch)), qPrintable(QString::number(ch)));
        QVERIFY2(allZero(graphValues(plot()->graph(ch))), qPrintable(QString::number(ch)));
    }
    sim.holdTransfers(false);
    WAIT_VERIFY2((mismatch = responseMismatch(0, 1)).isEmpty(), qPrintable(mismatch));
}

// After the last point (1999, at 999650 Hz) comes point 0 (300000 Hz): the
// stop frequency itself is never measured, and no tick shows a point 2000.
void TestResponsePlot::wrapComesRightAfterTheLastPoint()
{
    ExchangeData &exchange = inspect->exchange();
    QVector<int> progressShown;
    QStringList labelsShown;
    const QMetaObject::Connection watch =
        connect(inspect->refreshTimer(), &QTimer::timeout, this, [&] {
            progressShown << inspect->progressBar().value();
            labelsShown << inspect->freqLabel().text();
        });
    const auto unwatch = qScopeGuard([&] {
        disconnect(watch);
        sim.setLog(false);
        sim.setTransferMicroseconds(0);
    });
    clickStartStop(*inspect);
    QVERIFY(waitForSpeedUpdate());
    // Slow exchanges near the end, so that the ticks see each point.
    sim.setTransferMicroseconds(30000);
    exchange.setProgress(1990);

    // The frequencies the instrument is set to, in order, until the one
    // after the wrap has come.
    QVector<quint32> frequencies;
    const auto settingsAfterTheWrap = [&] {
        for (const TarveloSimRecord &record : sim.takeLog()) {
            if (record.direction == TARVELO_SIM_SENT && reportFrequency(record) != 0)
                frequencies << reportFrequency(record);
        }
        const int wrap = frequencies.indexOf(300000u);
        return wrap >= 0 && wrap + 1 < frequencies.size();
    };
    sim.setLog(true);
    WAIT_VERIFY(settingsAfterTheWrap());
    // A point beyond the last lasts a whole slow exchange, over several
    // ticks; what the instrument was set to shows it in any case.
    QVERIFY2(!progressShown.isEmpty(), "no tick");
    QVERIFY2(*std::max_element(progressShown.cbegin(), progressShown.cend()) <= 1999,
             qPrintable(
                 QString::number(*std::max_element(progressShown.cbegin(), progressShown.cend()))));
    QVERIFY(!labelsShown.contains(QStringLiteral("  Freq kHz: 1000  ")));
    const int wrap = frequencies.indexOf(300000u);
    QVERIFY2(wrap > 0, "no point before the wrap");
    QCOMPARE(frequencies.at(wrap - 1), 999650u);
    QVERIFY(!frequencies.contains(1000000u));
    QCOMPARE(frequencies.at(wrap + 1), 300350u);

    // The readings of the last point and of the first after the wrap.
    WAIT_COMPARE(graphValues(plot()->graph(0)).at(1999), double(sim.response(0, 999650)));
    WAIT_COMPARE(graphValues(plot()->graph(0)).at(0), double(sim.response(0, 300000)));
}

void TestResponsePlot::frequencyLabel_data()
{
    QTest::addColumn<int>("hz");
    QTest::addColumn<QString>("text");
    QTest::newRow("999650 Hz") << 999650 << "  Freq kHz: 999.65  ";
    QTest::newRow("300000 Hz") << 300000 << "  Freq kHz: 300  ";
    QTest::newRow("1234567 Hz") << 1234567 << "  Freq kHz: 1234.57  ";
    QTest::newRow("lowest, 30 Hz") << 30 << "  Freq kHz: 0.03  ";
    QTest::newRow("highest, 40 MHz") << 40000000 << "  Freq kHz: 40000  ";
}

// With start equal to stop, every exchange is at that one frequency.
void TestResponsePlot::frequencyLabel()
{
    QFETCH(int, hz);
    QFETCH(QString, text);
    setSweepRange(hz, hz);
    clickStartStop(*inspect);
    WAIT_COMPARE(inspect->freqLabel().text(), text);
    clickStartStop(*inspect);
    QVERIFY(inspect->freqLabel().isHidden());
    QCOMPARE(inspect->freqLabel().text(), text);
}

// Neither START nor STOP writes the progress bar or the frequency label.
void TestResponsePlot::indicatorsKeepTheLastTickUntilTheNextOne()
{
    setSweepRange(700000, 700000);
    clickStartStop(*inspect);
    WAIT_COMPARE(inspect->freqLabel().text(), QStringLiteral("  Freq kHz: 700  "));
    WAIT_VERIFY(inspect->progressBar().value() > 0);
    clickStartStop(*inspect);
    const int lastProgress = inspect->progressBar().value();

    setSweepRange(800000, 800000);
    clickStartStop(*inspect);
    QVERIFY(!inspect->progressBar().isHidden());
    QVERIFY(!inspect->freqLabel().isHidden());
    QCOMPARE(inspect->progressBar().value(), lastProgress);
    QCOMPARE(inspect->freqLabel().text(), QStringLiteral("  Freq kHz: 700  "));
    WAIT_COMPARE(inspect->freqLabel().text(), QStringLiteral("  Freq kHz: 800  "));
}

void TestResponsePlot::progressBarFollowsTheWorker()
{
    ExchangeData &exchange = inspect->exchange();
    clickStartStop(*inspect);
    QVERIFY(waitForPoint(*inspect, 5));
    QCOMPARE(inspect->progressBar().maximum(), 2000);
    // Each sample stops the worker inside a transfer, so that the tick sees
    // the sweep standing at one point, then lets it go on to another.
    const auto letGo = qScopeGuard([this] { sim.holdTransfers(false); });
    for (int sample = 0; sample < 5; ++sample) {
        sim.holdTransfers(true);
        QVERIFY(QTest::qWaitFor([this] { return sim.heldTransfers() == 1; }, patienceMs));
        const int progress = exchange.getProgress();
        inspect->refreshTick();
        QCOMPARE(inspect->progressBar().value(), progress);
        sim.holdTransfers(false);
        QVERIFY(QTest::qWaitFor([&] { return exchange.getProgress() != progress; }, patienceMs));
    }
}

void TestResponsePlot::speedUpdateSetsTheRefreshPeriod()
{
    Ui::MainWindow &ui = inspect->ui();
    ExchangeData &exchange = inspect->exchange();
    QTimer *timer = inspect->refreshTimer();

    clickStartStop(*inspect);
    WAIT_COMPARE(exchange.getUpdatePeriod(), speedUpdate);
    QCOMPARE(timer->interval(), speedUpdate);

    // The next tick adopts a new slider value and restarts the timer with it.
    ui.horizontalSlider_SpeedDiff->setValue(480);
    WAIT_COMPARE(exchange.getUpdatePeriod(), 480);
    QCOMPARE(timer->interval(), 480);
    QVERIFY(timer->isActive());

    // A tick with the slider unchanged leaves the timer running as it was.
    // The timer's deadlines are compared on one clock: one that was not
    // restarted keeps its deadline, however long the calls take. It is
    // caught in the first part of its period, far from a restart's deadline.
    QVERIFY(QTest::qWaitFor([timer] { return timer->remainingTime() < 200; }, patienceMs));
    QElapsedTimer clock;
    clock.start();
    const qint64 deadlineBefore = clock.elapsed() + timer->remainingTime();
    inspect->refreshTick();
    const int remainingAfter = timer->remainingTime();
    const qint64 deadlineAfter = clock.elapsed() + remainingAfter;
    // (Both are whole milliseconds; one that has passed reads 0 left.)
    QVERIFY2(deadlineAfter <= deadlineBefore + 2 || remainingAfter == 0,
             qPrintable(QStringLiteral("deadline at %1 ms, then at %2 ms")
                            .arg(deadlineBefore)
                            .arg(deadlineAfter)));

    // A tick that adopts a new period restarts the timer: its deadline
    // moves to about a whole period after the tick.
    ui.horizontalSlider_SpeedDiff->setValue(490);
    QCOMPARE(exchange.getUpdatePeriod(), 480);
    const qint64 tickAt = clock.elapsed();
    inspect->refreshTick();
    const qint64 deadlineRestarted = clock.elapsed() + timer->remainingTime();
    QCOMPARE(exchange.getUpdatePeriod(), 490);
    QCOMPARE(timer->interval(), 490);
    QVERIFY2(deadlineRestarted >= tickAt + 400 && deadlineRestarted > deadlineAfter + 100,
             qPrintable(QStringLiteral("deadline at %1 ms, then at %2 ms after a tick at %3 ms")
                            .arg(deadlineAfter)
                            .arg(deadlineRestarted)
                            .arg(tickAt)));
    clickStartStop(*inspect);

    // While idle the slider reaches nothing; START runs the timer with the
    // stored period, and the first tick adopts the slider.
    ui.horizontalSlider_SpeedDiff->setValue(200);
    QCOMPARE(exchange.getUpdatePeriod(), 490);
    clickStartStop(*inspect);
    QCOMPARE(timer->interval(), 490);
    WAIT_COMPARE(exchange.getUpdatePeriod(), 200);
    QCOMPARE(timer->interval(), 200);
}

void TestResponsePlot::scaledFitsTheAxesToTheCurves_data()
{
    QTest::addColumn<bool>("scaled");
    QTest::newRow("Scaled") << true;
    QTest::newRow("not Scaled") << false;
}

void TestResponsePlot::scaledFitsTheAxesToTheCurves()
{
    QFETCH(bool, scaled);
    inspect->ui().checkBoxScaled->setChecked(scaled);
    // START leaves the previous sweep's progress in the bar until the first
    // tick; from 0, the wait below ends only after ticks have run.
    inspect->progressBar().setValue(0);
    clickStartStop(*inspect);
    WAIT_VERIFY(inspect->progressBar().value() > 100);

    if (!scaled) {
        QCOMPARE(plot()->xAxis->range(), QCPRange(300000, 1000000));
        QCOMPARE(plot()->yAxis->range(), QCPRange(0, 1023));
        return;
    }
    // Fitted to the data of all four graphs: the points end one step short
    // of the stop frequency.
    QCOMPARE(plot()->xAxis->range(), QCPRange(300000, 999650));
    double lowest = 1e9;
    double highest = -1e9;
    for (int ch = 0; ch < 4; ++ch) {
        const QVector<double> values = graphValues(plot()->graph(ch));
        lowest = std::min(lowest, *std::min_element(values.cbegin(), values.cend()));
        highest = std::max(highest, *std::max_element(values.cbegin(), values.cend()));
    }
    QCOMPARE(plot()->yAxis->range(), QCPRange(lowest, highest));
}

QTEST_MAIN(TestResponsePlot)
#include "tst_responseplot.moc"
