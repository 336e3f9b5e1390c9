// "Log sweep", "Avg" and "Single" through the real window, worker thread and
// simulator: the frequencies the instrument receives, the log axis that
// comes with them and a switch during a sweep; each point's mean over its
// last passes on the curve, in "Copy data" and on the kept sweep, also when
// the worker laps the sweep between two refreshes; a single sweep's
// exchanges, plain and averaged, which then stops by itself, and STOP
// ending one early. First the controls themselves: their tool bar, the
// plot's menu, the generator page and an instrument that is not there.

#include "keptsweep.h"
#include "plotreadouttesthelpers.h"
#include "reportbytes.h"
#include "waitfor.h"

#include <QClipboard>
#include <QSpinBox>
#include <QThread>
#include <QToolBar>
#include <QtTest>

#include <algorithm>
#include <cmath>

using namespace SweepWindowTest;
using namespace PlotReadoutTest;

namespace {

constexpr int points = ExchangeData::pointCount;
constexpr int driftStep = 2;

// Point i of a logarithmic sweep, worked out here on its own: both ends are
// the start and stop themselves.
QVector<double> logPoints(int start, int stop)
{
    QVector<double> hz;
    for (int i = 0; i < points; ++i)
        hz << std::round(start * std::pow(double(stop) / double(start), i / double(points - 1)));
    return hz;
}

// The mean of a point's first `passes` readings while the simulator drifts
// by driftStep per answer: readings base, base + step, ... held to 0..1023.
double driftedMean(int base, int passes)
{
    double sum = 0.0;
    for (int j = 0; j < passes; ++j)
        sum += std::clamp(base + driftStep * j, 0, 1023);
    return sum / passes;
}

QString firstDifference(const QVector<double> &actual, const QVector<double> &expected,
                        const char *what)
{
    if (actual.size() != expected.size())
        return QStringLiteral("%1: %2 values, expected %3")
            .arg(QLatin1String(what))
            .arg(actual.size())
            .arg(expected.size());
    for (int i = 0; i < actual.size(); ++i) {
        if (actual[i] != expected[i])
            return QStringLiteral("%1 [%2]: %3, expected %4")
                .arg(QLatin1String(what))
                .arg(i)
                .arg(actual[i], 0, 'f', 3)
                .arg(expected[i], 0, 'f', 3);
    }
    return QString();
}

} // namespace

class TestSweepModes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void controlsOnTheirOwnToolBar();
    void logSweepPoints_data();
    void logSweepPoints();
    void logSweepSwitchedDuringASweep();
    void averaging_data();
    void averaging();
    void singleSweep_data();
    void singleSweep();
    void stopEndsASingleSweepEarly_data();
    void stopEndsASingleSweepEarly();
    void singleDuringAnEndlessSweep();

private:
    QCustomPlot *plot() const { return inspect->ui().widgetCustomPlot; }
    QAction *action(const char *name) const
    {
        return fixture.window->findChild<QAction *>(QLatin1String(name));
    }
    QSpinBox *averageBox() const
    {
        return fixture.window->findChild<QSpinBox *>(QStringLiteral("spinBoxAverage"));
    }
    QToolBar *modesBar() const
    {
        return fixture.window->findChild<QToolBar *>(QStringLiteral("sweepModesToolBar"));
    }
    KeptSweep *kept() const { return plot()->findChild<KeptSweep *>(QStringLiteral("keptSweep")); }
    void setChecked(const char *name, bool on) const
    {
        if (action(name)->isChecked() != on)
            action(name)->trigger();
    }
    QVector<double> expectedMeans(int ch, int passes) const;
    QVector<double> answeredFrequencies() const;
    QVector<double> keptValues(int ch) const;
    QString copiedMismatch(const QVector<double> (&expected)[4]) const;

    SimClient sim;
    WindowFixture fixture;
    MainWindowInspector *inspect = nullptr;
};

void TestSweepModes::initTestCase()
{
    QVERIFY(openWithQuietInstrument(sim, fixture));
    inspect = fixture.inspect.get();
}

void TestSweepModes::init()
{
    resetSweepPage(*inspect, 50);
    Ui::MainWindow &ui = inspect->ui();
    for (QSlider *slider : {ui.hS_Chanel0, ui.hS_Chanel1, ui.hS_Chanel2, ui.hS_Chanel3})
        slider->setValue(1);
    sim.setDrift(0, 1);
}

void TestSweepModes::cleanup()
{
    sim.holdTransfers(false);
    if (inspect->ui().pushButton->isChecked())
        clickStartStop(*inspect);
    sim.setLog(false);
    sim.setDrift(0, 1);
    setChecked("actionLogSweep", false);
    setChecked("actionLogFrequency", false);
    averageBox()->setValue(1);
}

void TestSweepModes::cleanupTestCase()
{
    QVERIFY(fixture.close());
}

// Each point's mean of its first `passes` readings of the channel, in the
// shared state's order.
QVector<double> TestSweepModes::expectedMeans(int ch, int passes) const
{
    QVector<double> means;
    for (const double hz : inspect->exchange().getFreqAxis())
        means << driftedMean(sim.response(ch, uint32_t(hz)), passes);
    return means;
}

// The generator frequency at each measurement the instrument answered since
// the log was last taken.
QVector<double> TestSweepModes::answeredFrequencies() const
{
    QVector<double> hz;
    for (const TarveloSimRecord &record : sim.takeLog()) {
        if (record.direction == TARVELO_SIM_ANSWERED)
            hz << double(record.frequency);
    }
    return hz;
}

// The kept curve's values in the shared state's order.
QVector<double> TestSweepModes::keptValues(int ch) const
{
    QVector<double> values;
    const QCPCurve *curve = kept()->curve(ch);
    if (!curve)
        return values;
    for (auto it = curve->data()->constBegin(); it != curve->data()->constEnd(); ++it)
        values << it->value;
    const QVector<double> hz = inspect->exchange().getFreqAxis();
    if (!std::is_sorted(hz.cbegin(), hz.cend()))
        std::reverse(values.begin(), values.end());
    return values;
}

// Empty when "Copy data" gives the expected values of the four channels at
// every point of a rising sweep.
QString TestSweepModes::copiedMismatch(const QVector<double> (&expected)[4]) const
{
    action("actionCopyData")->trigger();
    const QStringList lines = QGuiApplication::clipboard()->text().split(QLatin1Char('\n'));
    if (lines.size() != points + 2)
        return QStringLiteral("%1 lines copied").arg(lines.size());
    for (int ch = 0; ch < 4; ++ch) {
        QVector<double> column;
        for (int row = 1; row <= points; ++row)
            column << lines[row].split(QLatin1Char('\t')).value(ch + 1).toDouble();
        const QString difference =
            firstDifference(column, expected[ch], qPrintable(QStringLiteral("copied")));
        if (!difference.isEmpty())
            return QStringLiteral("Chanel%1 %2").arg(ch + 1).arg(difference);
    }
    return QString();
}

// The three controls on a tool bar of their own in a second row, offered in
// the plot's menu, off at start; hidden on the generator page, and "Single"
// disabled while START is.
void TestSweepModes::controlsOnTheirOwnToolBar()
{
    QAction *logSweep = action("actionLogSweep");
    QAction *single = action("actionSingleSweep");
    QVERIFY(logSweep && single && averageBox() && modesBar());
    QVERIFY(logSweep->isCheckable() && !logSweep->isChecked());
    QVERIFY(!single->isChecked());
    QCOMPARE(averageBox()->minimum(), 1);
    QCOMPARE(averageBox()->maximum(), 64);
    QCOMPARE(averageBox()->value(), 1);
    QVERIFY(!inspect->exchange().isLogSweep());

    QToolBar *bar = modesBar();
    QCOMPARE(fixture.window->toolBarArea(bar), Qt::TopToolBarArea);
    QVERIFY(fixture.window->toolBarBreak(bar));
    QVERIFY(bar->actions().contains(logSweep) && bar->actions().contains(single));
    QVERIFY(bar->isAncestorOf(averageBox()));
    QVERIFY(plot()->actions().contains(logSweep) && plot()->actions().contains(single));
    QVERIFY(bar->geometry().top() >= inspect->ui().mainToolBar->geometry().bottom());
    fixture.window->resize(707, 451);
    QCoreApplication::processEvents();
    for (QToolBar *each : {inspect->ui().mainToolBar, bar}) {
        auto *more = each->findChild<QWidget *>(QStringLiteral("qt_toolbar_ext_button"));
        QVERIFY2(!more || !more->isVisible(), qPrintable(each->objectName()));
    }

    inspect->ui().actionFreq_gen->hover();
    QVERIFY(bar->isHidden());
    QVERIFY(!logSweep->isVisible() && !single->isVisible());
    inspect->ui().actionTarvelo->hover();
    QVERIFY(!bar->isHidden());
    QVERIFY(logSweep->isVisible() && single->isVisible());

    QVERIFY(single->isEnabled());
    sim.setPresent(false);
    WAIT_VERIFY((inspect->deviceTick(), !inspect->ui().pushButton->isEnabled()));
    QVERIFY(!single->isEnabled());
    sim.setPresent(true);
    WAIT_VERIFY((inspect->deviceTick(), inspect->ui().pushButton->isEnabled()));
    QVERIFY(single->isEnabled());
}

void TestSweepModes::logSweepPoints_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("stop");
    QTest::newRow("rising") << 300000 << 1000000;
    QTest::newRow("falling") << 1000000 << 300000;
    QTest::newRow("the whole range") << 30 << 40000000;
}

// START's points lie geometrically from start to stop, both included; the
// instrument receives exactly those, point 1 first, and the log axis comes
// on with them. The curves, the kept sweep and "Copy data" use them.
void TestSweepModes::logSweepPoints()
{
    QFETCH(int, start);
    QFETCH(int, stop);
    setSweepRange(*inspect, start, stop);
    inspect->ui().horizontalSlider_SpeedDiff->setValue(1);
    QVERIFY(!action("actionLogFrequency")->isChecked());
    action("actionLogSweep")->trigger();
    QVERIFY(inspect->exchange().isLogSweep());
    QVERIFY(action("actionLogFrequency")->isChecked());

    const QVector<double> expected = logPoints(start, stop);
    QCOMPARE(expected.first(), double(start));
    QCOMPARE(expected.last(), double(stop));
    sim.setLog(true);
    clickStartStop(*inspect);
    const QVector<double> axis = inspect->exchange().getFreqAxis();
    QCOMPARE(axis.first(), double(start));
    QCOMPARE(axis.last(), double(stop));
    QString difference = firstDifference(axis, expected, "frequency points");
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    WAIT_VERIFY(inspect->exchange().getSweepLaps() > 0);
    clickStartStop(*inspect);

    // An endless sweep begins at point 1 and comes round to point 0.
    const QVector<double> sent = answeredFrequencies().mid(0, points);
    QVector<double> inSweepOrder = expected.mid(1);
    inSweepOrder << expected.first();
    difference = firstDifference(sent, inSweepOrder, "sent");
    QVERIFY2(difference.isEmpty(), qPrintable(difference));

    // The kept sweep and the copied table over the same points.
    QVector<double> rising = expected;
    std::sort(rising.begin(), rising.end());
    QVector<double> keptKeys;
    for (auto it = kept()->curve(0)->data()->constBegin();
         it != kept()->curve(0)->data()->constEnd(); ++it)
        keptKeys << it->key;
    difference = firstDifference(keptKeys, rising, "kept");
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    action("actionCopyData")->trigger();
    const QStringList lines = QGuiApplication::clipboard()->text().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), points + 2);
    QCOMPARE(lines[1].section(QLatin1Char('\t'), 0, 0).toDouble(), rising.first());
    QCOMPARE(lines[points].section(QLatin1Char('\t'), 0, 0).toDouble(), rising.last());
}

// During a sweep it acts as an edit of start or stop: the points are filled
// anew at once and the worker sends the new ones from its next exchange;
// switched off, the linear points come back and the log axis stays.
void TestSweepModes::logSweepSwitchedDuringASweep()
{
    inspect->ui().horizontalSlider_SpeedDiff->setValue(1);
    clickStartStop(*inspect);
    QVERIFY(waitForPoint(*inspect, 100));
    const QVector<double> linear = inspect->exchange().getFreqAxis();
    QCOMPARE(linear[1], double(ReportBytes::sweepPointHz(300000, 1000000, 1)));

    action("actionLogSweep")->trigger();
    QVERIFY(action("actionLogFrequency")->isChecked());
    const QVector<double> expected = logPoints(300000, 1000000);
    QString difference = firstDifference(inspect->exchange().getFreqAxis(), expected, "points");
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    sim.setLog(true);
    QVector<double> sent;
    WAIT_VERIFY((sent += answeredFrequencies(), sent.size() > points));
    // The first may have been under way as the switch came; from the next
    // on, one log point after the other.
    const int first =
        int(std::find(expected.cbegin(), expected.cend(), sent[1]) - expected.cbegin());
    QVERIFY2(first < points, qPrintable(QStringLiteral("sent %1 Hz").arg(sent[1])));
    QVector<double> inSweepOrder;
    for (int i = 0; i < points; ++i)
        inSweepOrder << expected[(first + i) % points];
    difference = firstDifference(sent.mid(1, points), inSweepOrder, "sent");
    QVERIFY2(difference.isEmpty(), qPrintable(difference));

    action("actionLogSweep")->trigger();
    QVERIFY(!inspect->exchange().isLogSweep());
    QCOMPARE(inspect->exchange().getFreqAxis(), linear);
    QVERIFY(action("actionLogFrequency")->isChecked());
    QVERIFY(inspect->ui().pushButton->isChecked());
}

void TestSweepModes::averaging_data()
{
    QTest::addColumn<int>("speedUpdate");
    QTest::addColumn<int>("passes");
    QTest::addColumn<bool>("lapsBetweenRefreshes");
    QTest::newRow("4 passes, Speed Update 1, laps between refreshes") << 1 << 4 << true;
    QTest::newRow("3 passes, Speed Update 50") << 50 << 3 << false;
}

// Readings that change from pass to pass: with the drift's period equal to
// the passes averaged, every N readings in a row of a point hold each of
// its N values once, so once each point has N readings its mean is fixed,
// whenever it is looked at. The curves, "Copy data" and the kept sweep show
// it; the shared state's latest readings stay as measured.
void TestSweepModes::averaging()
{
    QFETCH(int, speedUpdate);
    QFETCH(int, passes);
    QFETCH(bool, lapsBetweenRefreshes);
    inspect->ui().horizontalSlider_SpeedDiff->setValue(speedUpdate);
    averageBox()->setValue(passes);
    sim.setDrift(driftStep, passes);
    clickStartStop(*inspect);
    QCOMPARE(inspect->exchange().getAverageCount(), passes);

    QVector<double> expected[4];
    for (int ch = 0; ch < 4; ++ch)
        expected[ch] = expectedMeans(ch, passes);
    if (lapsBetweenRefreshes) {
        // The window's thread looks away while the worker comes round twice
        // (no tick can run meanwhile), then one tick, and so on.
        for (int round = 0; round < passes + 1; ++round) {
            const int laps = inspect->exchange().getSweepLaps();
            QDeadlineTimer deadline(patienceMs);
            while (inspect->exchange().getSweepLaps() < laps + 2 && !deadline.hasExpired())
                QThread::msleep(1);
            QVERIFY(inspect->exchange().getSweepLaps() >= laps + 2);
            inspect->refreshTick();
        }
    }
    const auto curvesMismatch = [&] {
        inspect->refreshTick();
        for (int ch = 0; ch < 4; ++ch) {
            const QString difference =
                firstDifference(graphValues(plot()->graph(ch)), expected[ch], "curve");
            if (!difference.isEmpty())
                return QStringLiteral("Chanel%1 %2").arg(ch + 1).arg(difference);
        }
        return QString();
    };
    WAIT_VERIFY2(curvesMismatch().isEmpty(), qPrintable(curvesMismatch()));
    QString mismatch = copiedMismatch(expected);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    // The latest readings stay as measured: one of each point's values.
    const QVector<double> hz = inspect->exchange().getFreqAxis();
    const QVector<double> latest = inspect->exchange().getChannelData(2);
    for (int i = 0; i < points; ++i) {
        QVector<double> values;
        for (int j = 0; j < passes; ++j)
            values << std::clamp(sim.response(2, uint32_t(hz[i])) + driftStep * j, 0, 1023);
        QVERIFY2(values.contains(latest[i]),
                 qPrintable(QStringLiteral("point %1: %2").arg(i).arg(latest[i])));
    }

    // STOP while the worker waits inside a transfer, so that no point is
    // measured again between STOP's reset of the point and the sweep flag
    // going down: the drifting readings of such a point would no longer be
    // the N values in a row that the expected mean is made of.
    sim.holdTransfers(true);
    WAIT_VERIFY(sim.heldTransfers() > 0);
    clickStartStop(*inspect);
    sim.holdTransfers(false);
    for (int ch = 0; ch < 4; ++ch) {
        const QString difference = firstDifference(keptValues(ch), expected[ch], "kept");
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }
    mismatch = copiedMismatch(expected);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

void TestSweepModes::singleSweep_data()
{
    QTest::addColumn<int>("passes");
    QTest::addColumn<bool>("logarithmic");
    QTest::newRow("one pass") << 1 << false;
    QTest::newRow("averaging 3 passes") << 3 << false;
    QTest::newRow("log sweep, averaging 2 passes") << 2 << true;
}

// From point 0 through point 1999, N times when averaging N, and not one
// exchange more: then it stops by itself as STOP does, and the finished
// sweep (the mean of its N passes) stays drawn.
void TestSweepModes::singleSweep()
{
    QFETCH(int, passes);
    QFETCH(bool, logarithmic);
    inspect->ui().horizontalSlider_SpeedDiff->setValue(1);
    if (logarithmic)
        action("actionLogSweep")->trigger();
    averageBox()->setValue(passes);
    sim.setDrift(driftStep, passes);
    sim.setLog(true);
    const QString plainFormat = inspect->progressBar().format();

    action("actionSingleSweep")->trigger();
    QVERIFY(inspect->ui().pushButton->isChecked());
    QVERIFY(action("actionSingleSweep")->isChecked());
    QCOMPARE(inspect->progressBar().format(), QStringLiteral("Single sweep %p%"));
    QVERIFY(!averageBox()->isEnabled() && !action("actionLogSweep")->isEnabled());
    WAIT_VERIFY(!inspect->ui().pushButton->isChecked());

    QCOMPARE(idleMismatches(*inspect), QString());
    QCOMPARE(inspect->ui().pushButton->text(), QStringLiteral("START"));
    QCOMPARE(plot()->graphCount(), 0);
    QVERIFY(!action("actionSingleSweep")->isChecked());
    QCOMPARE(inspect->progressBar().format(), plainFormat);
    QVERIFY(averageBox()->isEnabled() && action("actionLogSweep")->isEnabled());

    const QVector<double> hz = inspect->exchange().getFreqAxis();
    QVector<double> eachPass;
    for (int pass = 0; pass < passes; ++pass)
        eachPass += hz;
    const QString sent = firstDifference(answeredFrequencies(), eachPass, "sent");
    QVERIFY2(sent.isEmpty(), qPrintable(sent));
    for (int ch = 0; ch < 4; ++ch) {
        const QString difference =
            firstDifference(keptValues(ch), expectedMeans(ch, passes), "kept");
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }
    // Every point of it counts as measured, the first and the last too.
    for (const int point : {0, points - 1}) {
        plot()->xAxis->setRange(hz[point] - 1000.0, hz[point] + 1000.0);
        plot()->replot();
        movePointer(plot(), pointAt(plot(), hz[point]));
        const QStringList lines = readoutLines(plot());
        QCOMPARE(lines.size(), 5);
        QVERIFY2(!lines.join(QLatin1Char(' ')).contains(QStringLiteral("\u2014")),
                 qPrintable(lines.join(QStringLiteral("; "))));
        pointerLeaves(plot());
    }
}

void TestSweepModes::stopEndsASingleSweepEarly_data()
{
    QTest::addColumn<bool>("byStop");
    QTest::newRow("STOP") << true;
    QTest::newRow("Single unchecked") << false;
}

// Ended in its first pass; then a plain START sweeps on for ever.
void TestSweepModes::stopEndsASingleSweepEarly()
{
    QFETCH(bool, byStop);
    inspect->ui().horizontalSlider_SpeedDiff->setValue(1);
    averageBox()->setValue(2);
    // The worker waits inside the first transfer of its first pass meanwhile.
    sim.holdTransfers(true);
    action("actionSingleSweep")->trigger();
    WAIT_VERIFY(sim.heldTransfers() > 0);
    QVERIFY(inspect->ui().pushButton->isChecked());
    if (byStop)
        clickStartStop(*inspect);
    else
        action("actionSingleSweep")->trigger();
    sim.holdTransfers(false);
    QCOMPARE(idleMismatches(*inspect), QString());
    QVERIFY(!action("actionSingleSweep")->isChecked());
    QVERIFY(!inspect->exchange().isSweepFinished());
    QVERIFY(kept()->curve(0));

    clickStartStop(*inspect);
    QCOMPARE(inspect->exchange().getPassLimit(), 0);
    QVERIFY(!action("actionSingleSweep")->isChecked());
    WAIT_VERIFY(inspect->exchange().getSweepLaps() >= 3);
    inspect->refreshTick();
    QVERIFY(inspect->ui().pushButton->isChecked());
}

// "Single" during an endless sweep ends that one and starts a single sweep,
// which then stops by itself.
void TestSweepModes::singleDuringAnEndlessSweep()
{
    inspect->ui().horizontalSlider_SpeedDiff->setValue(1);
    clickStartStop(*inspect);
    WAIT_VERIFY(inspect->exchange().getSweepLaps() > 0);
    QCOMPARE(inspect->exchange().getPassLimit(), 0);
    action("actionSingleSweep")->trigger();
    QVERIFY(inspect->ui().pushButton->isChecked());
    QVERIFY(action("actionSingleSweep")->isChecked());
    QCOMPARE(inspect->exchange().getPassLimit(), 1);
    QCOMPARE(inspect->exchange().getSweepLaps(), 0);
    WAIT_VERIFY(!inspect->ui().pushButton->isChecked());
    QCOMPARE(idleMismatches(*inspect), QString());
    QVERIFY(inspect->exchange().isSweepFinished());
}

QTEST_MAIN(TestSweepModes)
#include "tst_sweepmodes.moc"
