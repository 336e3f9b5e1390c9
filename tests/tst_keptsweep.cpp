// The last sweep kept on the plot from STOP to the next START, through the
// real window, worker thread and simulator: the graphs go at STOP, the kept
// curves are the copied data, and everything a person does with a sweep
// (zoom, drag, resize, dB, log axis, markers, readout, "Hold as reference",
// "Save image…") works on them. Then "Fit to curves" in both views, during a
// sweep and after it, and dB switched on over a curve that -60 .. +10 dB
// would cut. Last, a falling sweep in its first pass: the readout and
// "Copy data" in dB at the points measured so far.

#include "keptsweep.h"
#include "measurementtext.h"
#include "plotreadouttesthelpers.h"
#include "plotreport.h"
#include "responsetext.h"
#include "waitfor.h"

#include <QClipboard>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <functional>

using namespace SweepWindowTest;
using namespace PlotReadoutTest;

namespace {

constexpr int speedUpdate = 50;
const QString dash = QStringLiteral("\u2014");
const QColor curveColours[4] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255),
                                QColor(0, 0, 0)};

// How much of the colour a pixel is, laid over white (0 to 1); 0 when the
// pixel is no such blend.
double shareOf(QRgb pixel, const QColor &colour)
{
    const int parts[3] = {qRed(pixel), qGreen(pixel), qBlue(pixel)};
    const int wanted[3] = {colour.red(), colour.green(), colour.blue()};
    double share = -1.0;
    for (int i = 0; i < 3; ++i) {
        if (wanted[i] == 255) {
            if (parts[i] < 250)
                return 0.0;
            continue;
        }
        const double part = 1.0 - parts[i] / 255.0;
        if (share >= 0.0 && std::fabs(part - share) > 0.03)
            return 0.0;
        share = part;
    }
    return std::max(share, 0.0);
}

// Pixels drawn mostly in each channel's colour inside the axis rect (its
// frame and tick marks left out).
QVector<int> curvePixels(const QImage &image, const QRect &axes)
{
    QVector<int> counts(4, 0);
    const QRect inside = axes.adjusted(8, 8, -8, -8);
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            for (int ch = 0; ch < 4; ++ch)
                counts[ch] += shareOf(pixel, curveColours[ch]) >= 0.4;
        }
    return counts;
}

// Acts on the next modal window that `matches`, from inside the event loop
// that shows it, looking every few milliseconds.
class ModalAnswer : public QObject
{
public:
    using Match = std::function<bool(QWidget *)>;
    using Act = std::function<void(QWidget *)>;

    ModalAnswer(Match matches, Act act) : matches(std::move(matches)), act(std::move(act))
    {
        connect(&timer, &QTimer::timeout, this, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible() || !this->matches(modal))
                return;
            timer.stop();
            done = true;
            this->act(modal);
        });
        timer.start(5);
    }
    bool answered() const { return done; }

private:
    Match matches;
    Act act;
    QTimer timer;
    bool done = false;
};

// The values of every visible curve the plot shows (graphs and curve
// plottables), gaps left out.
QCPRange shownValues(QCustomPlot *plot, QCPRange *keys)
{
    // (A QCPRange would put infinite bounds in order.)
    double lowest = qInf(), highest = -qInf(), first = qInf(), last = -qInf();
    const auto take = [&](double key, double value) {
        if (std::isnan(value))
            return;
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
        first = std::min(first, key);
        last = std::max(last, key);
    };
    for (int i = 0; i < plot->plottableCount(); ++i) {
        QCPAbstractPlottable *plottable = plot->plottable(i);
        if (!plottable->visible())
            continue;
        if (auto *graph = qobject_cast<QCPGraph *>(plottable)) {
            for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it)
                take(it->key, it->value);
        } else if (auto *curve = qobject_cast<QCPCurve *>(plottable)) {
            for (auto it = curve->data()->constBegin(); it != curve->data()->constEnd(); ++it)
                take(it->key, it->value);
        }
    }
    *keys = QCPRange(first, last);
    return QCPRange(lowest, highest);
}

// Empty when the axis shows the whole range with a small margin.
QString fitMismatch(const QCPRange &axis, const QCPRange &data, const char *name)
{
    const double span = std::max(data.size(), 1.0);
    if (axis.lower > data.lower || axis.upper < data.upper || axis.size() > span * 1.2 + 2.0)
        return QStringLiteral("%1 axis %2 .. %3 for curves %4 .. %5; ")
            .arg(QLatin1String(name))
            .arg(axis.lower)
            .arg(axis.upper)
            .arg(data.lower)
            .arg(data.upper);
    return QString();
}

} // namespace

class TestKeptSweep : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void keptSweepIsTheCopiedData();
    void keptSweepStaysDrawn_data();
    void keptSweepStaysDrawn();
    void readoutAndSavedImageAfterStop();
    void holdAsReferenceAfterStop();
    void fitToCurves_data();
    void fitToCurves();
    void decibelsFitWhenTheFixedRangeCutsACurve();
    void fallingSweepInItsFirstPass();

private:
    QCustomPlot *plot() const { return inspect->ui().widgetCustomPlot; }
    KeptSweep *kept() const { return plot()->findChild<KeptSweep *>(QStringLiteral("keptSweep")); }
    QAction *action(const char *name) const
    {
        return fixture.window->findChild<QAction *>(QLatin1String(name));
    }
    void setChecked(const char *name, bool on) const
    {
        if (action(name)->isChecked() != on)
            action(name)->trigger();
    }
    void setDividers(int divider) const;
    QVector<double> answers(int ch) const;
    bool measuredEveryPoint() const;
    void sweepWhole();
    void hoverAt(double hz);
    QStringList copiedLines() const;

    SimClient sim;
    WindowFixture fixture;
    MainWindowInspector *inspect = nullptr;
};

void TestKeptSweep::initTestCase()
{
    QVERIFY(openWithQuietInstrument(sim, fixture));
    inspect = fixture.inspect.get();
}

void TestKeptSweep::init()
{
    resetSweepPage(*inspect, speedUpdate);
    pointerLeaves(plot());
    setDividers(1);
}

void TestKeptSweep::cleanup()
{
    sim.holdTransfers(false);
    sim.setTransferMicroseconds(0);
    if (inspect->ui().pushButton->isChecked())
        clickStartStop(*inspect);
    for (const char *name :
         {"actionDecibels", "actionLogFrequency", "actionMarkerPeak", "actionMarkerMinimum"})
        setChecked(name, false);
    if (action("actionClearReference")->isEnabled())
        action("actionClearReference")->trigger();
    fixture.window->resize(707, 451);
}

void TestKeptSweep::cleanupTestCase()
{
    QVERIFY(fixture.close());
}

void TestKeptSweep::setDividers(int divider) const
{
    Ui::MainWindow &ui = inspect->ui();
    for (QSlider *slider : {ui.hS_Chanel0, ui.hS_Chanel1, ui.hS_Chanel2, ui.hS_Chanel3})
        slider->setValue(divider);
}

QVector<double> TestKeptSweep::answers(int ch) const
{
    const int divider = inspect->exchange().getChannelDivider(ch);
    QVector<double> values;
    for (const double hz : inspect->exchange().getFreqAxis())
        values << double(sim.response(ch, uint32_t(hz)) / divider);
    return values;
}

bool TestKeptSweep::measuredEveryPoint() const
{
    for (int ch = 0; ch < 4; ++ch) {
        if (inspect->exchange().isChannelEnabled(ch) &&
            inspect->exchange().getChannelData(ch) != answers(ch))
            return false;
    }
    return true;
}

// Every point measured and seen by a tick since the sweep came round.
void TestKeptSweep::sweepWhole()
{
    if (!inspect->ui().pushButton->isChecked())
        clickStartStop(*inspect);
    WAIT_VERIFY(measuredEveryPoint());
    WAIT_VERIFY(inspect->exchange().getSweepLaps() > 0 && inspect->exchange().getProgress() > 0);
    inspect->refreshTick();
}

void TestKeptSweep::hoverAt(double hz)
{
    plot()->xAxis->setRange(hz - 1000.0, hz + 1000.0);
    plot()->replot();
    movePointer(plot(), pointAt(plot(), hz));
}

QStringList TestKeptSweep::copiedLines() const
{
    action("actionCopyData")->trigger();
    QStringList lines = QGuiApplication::clipboard()->text().split(QLatin1Char('\n'));
    lines.removeLast(); // after the last line's end
    return lines;
}

// The graphs go as at every STOP; the kept curves hold exactly what "Copy
// data" copies, of the channels the sweep measured, in their colours.
void TestKeptSweep::keptSweepIsTheCopiedData()
{
    clickCheckBox(inspect->ui().checkBoxC2);
    sweepWhole();
    clickStartStop(*inspect);
    QCOMPARE(idleMismatches(*inspect), QString());
    QCOMPARE(plot()->graphCount(), 0);
    QVERIFY(kept());
    QVERIFY(!kept()->curve(1));

    const QStringList lines = copiedLines();
    QCOMPARE(lines.first(), QStringLiteral("Freq Hz\tChanel1\tChanel3\tChanel4"));
    QCOMPARE(lines.size(), 2001);
    const int columns[4] = {1, -1, 2, 3};
    for (const int ch : {0, 2, 3}) {
        QCPCurve *curve = kept()->curve(ch);
        QVERIFY(curve);
        QCOMPARE(curve->pen().color(), curveColours[ch]);
        QCOMPARE(curve->data()->size(), 2000);
        int row = 1;
        for (auto it = curve->data()->constBegin(); it != curve->data()->constEnd(); ++it, ++row) {
            const QStringList fields = lines[row].split(QLatin1Char('\t'));
            QVERIFY2(fields[0].toDouble() == it->key && fields[columns[ch]].toDouble() == it->value,
                     qPrintable(QStringLiteral("Chanel%1, row %2: %3 against %4 %5")
                                    .arg(ch + 1)
                                    .arg(row)
                                    .arg(lines[row])
                                    .arg(it->key)
                                    .arg(it->value)));
        }
    }

    // The next START takes their place with its own graphs.
    clickStartStop(*inspect);
    QVERIFY(kept()->isEmpty());
    QCOMPARE(plot()->graphCount(), 4);
    QCOMPARE(plot()->plottableCount(), 4);
}

void TestKeptSweep::keptSweepStaysDrawn_data()
{
    QTest::addColumn<QString>("how");
    for (const char *how : {"wheel zoom", "drag", "resize", "dB", "log axis", "markers"})
        QTest::newRow(how) << QString::fromLatin1(how);
}

// After STOP and whatever the person does next, the plot still shows every
// channel's curve in its colour.
void TestKeptSweep::keptSweepStaysDrawn()
{
    QFETCH(QString, how);
    sweepWhole();
    clickStartStop(*inspect);
    const QPoint centre = plot()->axisRect()->rect().center();
    if (how == QLatin1String("wheel zoom")) {
        const QCPRange before = plot()->xAxis->range();
        QWheelEvent wheel(centre, plot()->mapToGlobal(centre), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(plot(), &wheel);
        QVERIFY(plot()->xAxis->range().size() < before.size());
    } else if (how == QLatin1String("drag")) {
        sendMouse(plot(), QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
        sendMouse(plot(), QEvent::MouseMove, centre + QPoint(60, 10), Qt::NoButton, Qt::LeftButton);
        sendMouse(plot(), QEvent::MouseButtonRelease, centre + QPoint(60, 10), Qt::LeftButton);
    } else if (how == QLatin1String("resize")) {
        fixture.window->resize(900, 451);
        WAIT_VERIFY(plot()->width() > 600);
    } else if (how == QLatin1String("dB")) {
        setChecked("actionDecibels", true);
    } else if (how == QLatin1String("log axis")) {
        setChecked("actionLogFrequency", true);
    } else {
        setChecked("actionMarkerPeak", true);
    }
    QCoreApplication::processEvents();
    plot()->replot();
    const QVector<int> counts = curvePixels(plot()->grab().toImage(), plot()->axisRect()->rect());
    for (int ch = 0; ch < 4; ++ch)
        QVERIFY2(
            counts[ch] >= 20,
            qPrintable(
                QStringLiteral("Chanel%1: %2 pixels of its colour").arg(ch + 1).arg(counts[ch])));
    QCOMPARE(plot()->graphCount(), 0);
}

// The readout reads the kept sweep; "Save image…" after a zoom writes the
// plot as shown, curves included.
void TestKeptSweep::readoutAndSavedImageAfterStop()
{
    sweepWhole();
    clickStartStop(*inspect);
    const QVector<double> hz = inspect->exchange().getFreqAxis();
    hoverAt(hz[1000]);
    const QStringList lines = readoutLines(plot());
    QCOMPARE(lines.value(0), kilohertzText(hz[1000]));
    for (int ch = 0; ch < 4; ++ch)
        QCOMPARE(lines.value(ch + 1),
                 QStringLiteral("Chanel%1 ").arg(ch + 1) + QString::number(answers(ch)[1000]));
    pointerLeaves(plot());

    plot()->xAxis->setRange(500000, 800000);
    plot()->replot();
    const QImage shown = plot()->grab().toImage();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("kept.png"));
    ModalAnswer dialog([](QWidget *w) { return qobject_cast<QFileDialog *>(w) != nullptr; },
                       [&](QWidget *w) {
                           w->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(path);
                           qobject_cast<QDialog *>(w)->accept();
                       });
    action("actionSaveImage")->trigger();
    QVERIFY(dialog.answered());
    QImage saved;
    QVERIFY(saved.load(path, "PNG"));
    QCOMPARE(saved.convertToFormat(shown.format()), shown);
    const QVector<int> counts = curvePixels(saved, plot()->axisRect()->rect());
    for (int ch = 0; ch < 4; ++ch)
        QVERIFY2(counts[ch] >= 20, qPrintable(QString::number(ch)));
}

void TestKeptSweep::holdAsReferenceAfterStop()
{
    sweepWhole();
    clickStartStop(*inspect);
    action("actionHoldReference")->trigger();
    QVERIFY(action("actionClearReference")->isEnabled());
    // Four kept curves and four references.
    QCOMPARE(plot()->plottableCount(), 8);
    setChecked("actionDecibels", true);
    // Against itself, each kept curve stands at 0 dB wherever it reads anything.
    const QVector<double> readings = answers(2);
    QCPCurve *curve = kept()->curve(2);
    int point = 0;
    for (auto it = curve->data()->constBegin(); it != curve->data()->constEnd(); ++it, ++point) {
        if (readings[point] > 0.0)
            QCOMPARE(it->value, 0.0);
        else
            QVERIFY(std::isnan(it->value));
    }
}

void TestKeptSweep::fitToCurves_data()
{
    QTest::addColumn<bool>("decibels");
    QTest::addColumn<bool>("afterStop");
    QTest::addColumn<bool>("doubleClick");
    QTest::newRow("readings, sweeping, action") << false << false << false;
    QTest::newRow("readings, after STOP, double-click") << false << true << true;
    QTest::newRow("dB, sweeping, double-click") << true << false << true;
    QTest::newRow("dB, after STOP, action") << true << true << false;
}

// A reference held over the default range stands above the curves of a
// later sweep over 650 .. 1350 kHz, each read at a third: the fit takes it
// in, in both views, during the sweep and after it.
void TestKeptSweep::fitToCurves()
{
    QFETCH(bool, decibels);
    QFETCH(bool, afterStop);
    QFETCH(bool, doubleClick);
    QAction *fit = action("actionFitAxes");
    QVERIFY(fit);
    QCOMPARE(fit->text(), QStringLiteral("Fit to curves"));
    QVERIFY(plot()->actions().contains(fit));
    QVERIFY(inspect->ui().mainToolBar->actions().contains(fit));

    sweepWhole();
    action("actionHoldReference")->trigger();
    clickStartStop(*inspect);
    setSweepRange(*inspect, 650000, 1350000);
    setDividers(3);
    sweepWhole();
    if (afterStop)
        clickStartStop(*inspect);
    setChecked("actionDecibels", decibels);
    plot()->xAxis->setRange(100000, 3000000);
    plot()->yAxis->setRange(-5000, 5000);
    plot()->replot();

    if (doubleClick) {
        const QPoint centre = plot()->axisRect()->rect().center();
        sendMouse(plot(), QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
        sendMouse(plot(), QEvent::MouseButtonRelease, centre, Qt::LeftButton);
        sendMouse(plot(), QEvent::MouseButtonDblClick, centre, Qt::LeftButton, Qt::LeftButton);
        sendMouse(plot(), QEvent::MouseButtonRelease, centre, Qt::LeftButton);
    } else {
        fit->trigger();
    }
    QCPRange keys;
    const QCPRange values = shownValues(plot(), &keys);
    // The reference reaches down to 300 kHz; the sweep up to 1349.65 kHz, in
    // dB only as far as the reference reaches.
    QCOMPARE(keys.lower, 300000.0);
    QCOMPARE(keys.upper, decibels ? 999650.0 : 1349650.0);
    QCOMPARE(fitMismatch(plot()->xAxis->range(), keys, "frequency") +
                 fitMismatch(plot()->yAxis->range(), values, "value"),
             QString());
    if (decibels)
        QCOMPARE(values.upper, 0.0); // the references
}

// Readings against a reference read at a thirtieth stand near +29.5 dB:
// switched on, dB shows them instead of cutting them off at +10.
void TestKeptSweep::decibelsFitWhenTheFixedRangeCutsACurve()
{
    sweepWhole();
    action("actionHoldReference")->trigger();
    setChecked("actionDecibels", true);
    QCOMPARE(plot()->yAxis->range(), QCPRange(-60.0, 10.0));
    setChecked("actionDecibels", false);

    clickStartStop(*inspect);
    action("actionClearReference")->trigger();
    setDividers(30);
    sweepWhole();
    action("actionHoldReference")->trigger();
    setDividers(1);
    sweepWhole();
    clickStartStop(*inspect);
    setChecked("actionDecibels", true);
    QCPRange keys;
    const QCPRange values = shownValues(plot(), &keys);
    QVERIFY2(values.upper > 25.0, qPrintable(QString::number(values.upper)));
    QCOMPARE(fitMismatch(plot()->yAxis->range(), values, "value"), QString());
}

// Start above stop, a slow instrument held in its first pass: in dB, the
// points measured so far read as numbers, the others as gaps, in the
// readout and in "Copy data", during the sweep and after STOP.
void TestKeptSweep::fallingSweepInItsFirstPass()
{
    setSweepRange(*inspect, 1000000, 300000);
    sim.setTransferMicroseconds(2000);
    setChecked("actionDecibels", true);
    clickStartStop(*inspect);
    WAIT_VERIFY(waitForPoint(*inspect, 300));
    sim.holdTransfers(true);
    WAIT_VERIFY(sim.heldTransfers() > 0);
    const int standing = inspect->exchange().getProgress();
    QCOMPARE(inspect->exchange().getSweepLaps(), 0);
    inspect->refreshTick();

    const QVector<double> hz = inspect->exchange().getFreqAxis();
    const QVector<double> readings = inspect->exchange().getChannelData(0);
    double peak = 0.0;
    for (int point = 1; point < standing; ++point)
        peak = std::max(peak, readings[point]);
    const int measured = standing / 2;
    const int ahead = standing + 200;
    const QString measuredDb = decibelText(20.0 * std::log10(readings[measured] / peak));

    for (const bool stopped : {false, true}) {
        if (stopped)
            clickStartStop(*inspect);
        hoverAt(hz[measured]);
        QCOMPARE(readoutLines(plot()).value(1), QStringLiteral("Chanel1 ") + measuredDb);
        hoverAt(hz[ahead]);
        QCOMPARE(readoutLines(plot()).value(1), QStringLiteral("Chanel1 ") + dash);
        pointerLeaves(plot());

        const QStringList lines = copiedLines();
        QCOMPARE(lines.first(),
                 QStringLiteral("Freq Hz\tChanel1 dB\tChanel2 dB\tChanel3 dB\tChanel4 dB"));
        // Rows in rising frequency: sweep point i is row 2000 - i.
        const QStringList measuredRow = lines[2000 - measured].split(QLatin1Char('\t'));
        QCOMPARE(measuredRow[0].toDouble(), hz[measured]);
        QCOMPARE(measuredRow[1], decimalText(20.0 * std::log10(readings[measured] / peak), 3));
        const QStringList aheadRow = lines[2000 - ahead].split(QLatin1Char('\t'));
        QCOMPARE(aheadRow[0].toDouble(), hz[ahead]);
        QCOMPARE(aheadRow[1], QString());
    }
}

QTEST_MAIN(TestKeptSweep)
#include "tst_keptsweep.moc"
