// The cursor readout over the response plot, through the real window, worker
// thread and simulator: what it reads at a point against the instrument's
// answer, how it follows the data, that a pointer move redraws only its own
// layer, when it goes away, and that dragging and zooming still work.

#include "patience.h"
#include "plotreadouttesthelpers.h"
#include "waitfor.h"

#include <QScreen>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <cmath>

using namespace SweepWindowTest;
using namespace PlotReadoutTest;

namespace {

constexpr int speedUpdate = 50; // fast sweeps, refresh every 50 ms

const QColor curveColours[4] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255),
                                QColor(0, 0, 0)};

// Counts the paint events a widget receives.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return QObject::eventFilter(watched, event);
    }
};

// The plot as the window last put it on the screen, and as a repaint of the
// whole plot draws it now: after a repaint of only part of the plot, the two
// differ if a stale picture was left outside that part.
QImage plotOnScreen(QWidget *plot)
{
    QWidget *window = plot->window();
    const QPoint at = plot->mapTo(window, QPoint(0, 0));
    return plot->screen()
        ->grabWindow(window->winId(), at.x(), at.y(), plot->width(), plot->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

QImage plotRepaintedWhole(QWidget *plot)
{
    return plot->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The key of the graph's point nearest `key` (the lower one on a tie).
double nearestKey(const QCPGraph *graph, double key)
{
    double best = std::nan("");
    for (const double candidate : graphKeys(graph)) {
        if (std::isnan(best) || std::abs(candidate - key) < std::abs(best - key))
            best = candidate;
    }
    return best;
}

} // namespace

class TestPlotCursor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void noReadoutWithoutCurves();
    void readoutAtAPoint_data();
    void readoutAtAPoint();
    void readoutHalfwayBetweenTwoPoints_data();
    void readoutHalfwayBetweenTwoPoints();
    void readoutFollowsTheDataAtEachTick();
    void hoverRedrawsOnlyTheCursorLayer();
    void readoutGoesAway_data();
    void readoutGoesAway();
    void dragAndZoomWorkAsBefore();

private:
    QCustomPlot *plot() const { return inspect->ui().widgetCustomPlot; }
    void startSweep();
    void zoomAround(double hz, double halfWidth);
    bool showsReadout() const { return !readoutLines(plot()).isEmpty(); }

    SimClient sim;
    WindowFixture fixture;
    MainWindowInspector *inspect = nullptr;
};

void TestPlotCursor::initTestCase()
{
    QVERIFY(openWithQuietInstrument(sim, fixture));
    inspect = fixture.inspect.get();
}

void TestPlotCursor::init()
{
    resetSweepPage(*inspect, speedUpdate);
    pointerLeaves(plot());
    for (int ch = 0; ch < 4; ++ch)
        sim.forceReading(ch, -1);
    Ui::MainWindow &ui = inspect->ui();
    for (QSlider *slider : {ui.hS_Chanel0, ui.hS_Chanel1, ui.hS_Chanel2, ui.hS_Chanel3})
        slider->setValue(1);
}

void TestPlotCursor::cleanupTestCase()
{
    QVERIFY(fixture.close());
}

void TestPlotCursor::startSweep()
{
    clickStartStop(*inspect);
    QVERIFY(inspect->ui().pushButton->isChecked());
    QCOMPARE(plot()->graphCount(), 4);
}

// As a user's zoom would: a few points around the frequency fill the plot's
// width, so that the pointer stands on that one point.
void TestPlotCursor::zoomAround(double hz, double halfWidth)
{
    plot()->xAxis->setRange(hz - halfWidth, hz + halfWidth);
    plot()->replot();
}

void TestPlotCursor::noReadoutWithoutCurves()
{
    QCOMPARE(plot()->graphCount(), 0);
    QVERIFY(plot()->hasMouseTracking());
    movePointer(plot(), plot()->axisRect()->rect().center());
    QVERIFY(!showsReadout());
    // Nothing to read, so nothing made: the plot draws and blends no buffer
    // for a readout until the pointer comes over curves.
    QVERIFY(!plot()->layer(cursorLayer));
    QVERIFY(!cursorLine(plot()));

    // Over curves, the readout's layer is made, a buffer of its own.
    startSweep();
    WAIT_VERIFY(inspect->progressBar().value() > 0);
    movePointer(plot(), plot()->axisRect()->rect().center());
    WAIT_VERIFY(showsReadout());
    QCPLayer *layer = plot()->layer(cursorLayer);
    QVERIFY(layer);
    QCOMPARE(layer->mode(), QCPLayer::lmBuffered);
    QCOMPARE(plot()->layer(plot()->layerCount() - 1), layer);
}

void TestPlotCursor::readoutAtAPoint_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("stop");
    QTest::addColumn<int>("hz");
    QTest::addColumn<QString>("frequencyText");
    QTest::addColumn<int>("uncheckedBox"); // -1: all four channels enabled
    QTest::addColumn<int>("dividerOfChanel2");

    QTest::newRow("resonance, all channels")
        << 300000 << 1000000 << 650350 << "650.350 kHz" << -1 << 1;
    QTest::newRow("Chanel3 off, Chanel2 divided by 3")
        << 300000 << 1000000 << 650350 << "650.350 kHz" << 2 << 3;
    QTest::newRow("falling sweep") << 1000000 << 300000 << 650350 << "650.350 kHz" << -1 << 1;
    QTest::newRow("first point") << 300000 << 1000000 << 300000 << "300.000 kHz" << -1 << 1;
    QTest::newRow("last point") << 300000 << 1000000 << 999650 << "999.650 kHz" << 0 << 1;
    QTest::newRow("low frequencies") << 30 << 100 << 37 << "0.037 kHz" << -1 << 1;
}

void TestPlotCursor::readoutAtAPoint()
{
    QFETCH(int, start);
    QFETCH(int, stop);
    QFETCH(int, hz);
    QFETCH(QString, frequencyText);
    QFETCH(int, uncheckedBox);
    QFETCH(int, dividerOfChanel2);

    Ui::MainWindow &ui = inspect->ui();
    QCheckBox *const boxes[4] = {ui.checkBoxC1, ui.checkBoxC2, ui.checkBoxC3, ui.checkBoxC4};
    if (uncheckedBox >= 0)
        clickCheckBox(boxes[uncheckedBox]);
    ui.hS_Chanel1->setValue(dividerOfChanel2);
    setSweepRange(*inspect, start, stop);
    startSweep();
    // Some six points either side (at least 6 Hz: points are whole Hz).
    zoomAround(hz, std::max(std::abs(stop - start) * 3 / 1000.0, 6.0));
    movePointer(plot(), pointAt(plot(), hz));
    QCOMPARE(readoutLines(plot()).value(0), frequencyText);

    // Once the sweep has measured the point, the readout reads what the
    // instrument answers there, divided like the curve.
    QStringList expected{frequencyText};
    for (int ch = 0; ch < 4; ++ch) {
        if (ch == uncheckedBox)
            continue;
        const int divider = ch == 1 ? dividerOfChanel2 : 1;
        expected << QStringLiteral("Chanel%1 %2").arg(ch + 1).arg(sim.response(ch, hz) / divider);
    }
    WAIT_COMPARE(readoutLines(plot()), expected);

    QCPItemStraightLine *line = cursorLine(plot());
    QVERIFY(line->visible());
    QCOMPARE(line->point1->key(), double(hz));
    QCOMPARE(line->point2->key(), double(hz));
    // Each channel's line in its curve's colour, the frequency in black.
    const QList<QCPItemText *> texts = readoutTexts(plot());
    QCOMPARE(texts.first()->color(), QColor(Qt::black));
    int row = 1;
    for (int ch = 0; ch < 4; ++ch) {
        if (ch != uncheckedBox)
            QCOMPARE(texts.at(row++)->color(), curveColours[ch]);
    }
}

void TestPlotCursor::readoutHalfwayBetweenTwoPoints_data()
{
    // Points 1000 and 1001 of the default sweep lie at 650000 and 650350 Hz.
    QTest::addColumn<double>("pointerHz");
    QTest::addColumn<int>("hz");
    QTest::addColumn<QString>("frequencyText");
    QTest::newRow("halfway: the lower point") << 650175.0 << 650000 << "650.000 kHz";
    QTest::newRow("just below halfway") << 650174.0 << 650000 << "650.000 kHz";
    QTest::newRow("just above halfway") << 650176.0 << 650350 << "650.350 kHz";
}

// The pointer stands on the plot's left edge, where the frequency axis
// begins at pointerHz: the pixel maps to exactly that frequency.
void TestPlotCursor::readoutHalfwayBetweenTwoPoints()
{
    QFETCH(double, pointerHz);
    QFETCH(int, hz);
    QFETCH(QString, frequencyText);
    startSweep();
    plot()->xAxis->setRange(pointerHz, pointerHz + 2000);
    plot()->replot();
    const QPoint edge(plot()->axisRect()->rect().left(), plot()->axisRect()->rect().center().y());
    QCOMPARE(plot()->xAxis->pixelToCoord(edge.x()), pointerHz);
    movePointer(plot(), edge);
    // The point is chosen at once; its readings come once the sweep has measured it.
    QCOMPARE(cursorLine(plot())->point1->key(), double(hz));
    QCOMPARE(readoutLines(plot()).value(0), frequencyText);

    QStringList expected{frequencyText};
    for (int ch = 0; ch < 4; ++ch)
        expected << QStringLiteral("Chanel%1 %2").arg(ch + 1).arg(sim.response(ch, hz));
    WAIT_COMPARE(readoutLines(plot()), expected);
}

// The pointer stays; at every tick the readout reads the curves anew.
void TestPlotCursor::readoutFollowsTheDataAtEachTick()
{
    for (int ch = 0; ch < 4; ++ch)
        sim.forceReading(ch, 100 + ch);
    startSweep();
    zoomAround(650350, 2000);
    movePointer(plot(), pointAt(plot(), 650350));
    QCOMPARE(readoutLines(plot()).value(0), QStringLiteral("650.350 kHz"));
    const QStringList first{"650.350 kHz", "Chanel1 100", "Chanel2 101", "Chanel3 102",
                            "Chanel4 103"};
    WAIT_COMPARE(readoutLines(plot()), first);

    for (int ch = 0; ch < 4; ++ch)
        sim.forceReading(ch, 500 + ch);
    const QStringList second{"650.350 kHz", "Chanel1 500", "Chanel2 501", "Chanel3 502",
                             "Chanel4 503"};
    WAIT_COMPARE(readoutLines(plot()), second);

    // A channel disabled mid-sweep leaves the readout at the next redraw.
    clickCheckBox(inspect->ui().checkBoxC2);
    const QStringList withoutChanel2{"650.350 kHz", "Chanel1 500", "Chanel3 502", "Chanel4 503"};
    WAIT_COMPARE(readoutLines(plot()), withoutChanel2);
}

void TestPlotCursor::hoverRedrawsOnlyTheCursorLayer()
{
    startSweep();
    WAIT_VERIFY(inspect->progressBar().value() > 0);
    // No refresh tick from here on: every redraw below comes from the pointer.
    inspect->refreshTimer()->stop();
    const QImage withoutReadout = plot()->grab().toImage();
    // The ground around the axes is the plot's white, however it is drawn.
    QCOMPARE(withoutReadout.pixelColor(0, 0), QColor(Qt::white));
    QCOMPARE(withoutReadout.pixelColor(withoutReadout.width() - 1, withoutReadout.height() - 1),
             QColor(Qt::white));

    // The first hover over curves makes the readout's layer, and that once
    // redraws the whole plot; every move after it redraws the layer alone.
    movePointer(plot(), pointAt(plot(), 650350.0));
    QVERIFY(showsReadout());
    pointerLeaves(plot());
    WAIT_COMPARE(plot()->grab().toImage(), withoutReadout);

    QSignalSpy fullRedraws(plot(), &QCustomPlot::afterReplot);
    PaintCounter paints(plot());
    const double step = 350.0;
    for (const double hz : {650350.0, 650350.0 + 100 * step, 650350.0 - 100 * step}) {
        const int paintsBefore = paints.count;
        const QPoint at = pointAt(plot(), hz);
        movePointer(plot(), at);
        QVERIFY(showsReadout());
        QCOMPARE(cursorLine(plot())->point1->key(),
                 nearestKey(plot()->graph(0), plot()->xAxis->pixelToCoord(at.x())));
        WAIT_VERIFY(paints.count > paintsBefore);
        QCOMPARE(plotOnScreen(plot()), plotRepaintedWhole(plot()));
    }
    QVERIFY(plot()->grab().toImage() != withoutReadout);

    // The same point again: nothing to redraw.
    const int paintsBefore = paints.count;
    movePointer(plot(), pointAt(plot(), 650350.0 - 100 * step));
    QCoreApplication::processEvents();
    QCOMPARE(paints.count, paintsBefore);

    // Leaving clears the cursor's layer; the rest of the picture is as it was.
    pointerLeaves(plot());
    QVERIFY(!showsReadout());
    WAIT_VERIFY(paints.count > paintsBefore);
    QCOMPARE(plotOnScreen(plot()), plotRepaintedWhole(plot()));
    QCOMPARE(plot()->grab().toImage(), withoutReadout);
    QCOMPARE(fullRedraws.count(), 0);

    // What the moves left in the readout's layer is what a full redraw
    // draws there: nothing of the places the readout left behind.
    movePointer(plot(), pointAt(plot(), 650350.0 + 100 * step));
    movePointer(plot(), pointAt(plot(), 650350.0));
    QVERIFY(showsReadout());
    const QImage afterMoves = plotRepaintedWhole(plot());
    plot()->replot(QCustomPlot::rpImmediateRefresh);
    QCOMPARE(plotRepaintedWhole(plot()), afterMoves);
}

void TestPlotCursor::readoutGoesAway_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("pointer leaves the plot") << "leave";
    QTest::newRow("pointer over the axis labels") << "labels";
    QTest::newRow("button pressed") << "press";
    QTest::newRow("STOP") << "stop";
    QTest::newRow("Freq gen") << "freqgen";
}

void TestPlotCursor::readoutGoesAway()
{
    QFETCH(QString, how);
    startSweep();
    const QPoint over = pointAt(plot(), 650350);
    movePointer(plot(), over);
    QVERIFY(showsReadout());

    QSignalSpy fullRedraws(plot(), &QCustomPlot::afterReplot);
    if (how == QLatin1String("leave")) {
        pointerLeaves(plot());
    } else if (how == QLatin1String("labels")) {
        movePointer(plot(), QPoint(plot()->axisRect()->rect().left() - 5, over.y()));
    } else if (how == QLatin1String("press")) {
        sendMouse(plot(), QEvent::MouseButtonPress, over, Qt::RightButton, Qt::RightButton);
        sendMouse(plot(), QEvent::MouseButtonRelease, over, Qt::RightButton, Qt::NoButton);
    } else if (how == QLatin1String("stop")) {
        inspect->refreshTimer()->stop();
        fullRedraws.clear();
        clickStartStop(*inspect);
    } else {
        inspect->refreshTimer()->stop();
        fullRedraws.clear();
        inspect->ui().actionFreq_gen->hover();
    }
    QVERIFY(!showsReadout());
    QVERIFY(!cursorLine(plot())->visible());

    if (how == QLatin1String("stop") || how == QLatin1String("freqgen")) {
        // STOP takes the graphs out and draws the sweep kept in their place,
        // once. Over the kept sweep the readout comes back.
        QVERIFY(idleMismatches(*inspect).isEmpty());
        QCOMPARE(fullRedraws.count(), 1);
        movePointer(plot(), over);
        QVERIFY(showsReadout());
    } else {
        movePointer(plot(), over);
        QVERIFY(showsReadout());
    }
}

void TestPlotCursor::dragAndZoomWorkAsBefore()
{
    startSweep();
    const QPoint centre = plot()->axisRect()->rect().center();
    movePointer(plot(), centre);
    QVERIFY(showsReadout());

    // A drag moves both ranges, as before; the readout steps aside meanwhile.
    const QCPRange xBefore = plot()->xAxis->range();
    const QCPRange yBefore = plot()->yAxis->range();
    const QPoint to = centre + QPoint(-60, 20);
    sendMouse(plot(), QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
    QVERIFY(!showsReadout());
    sendMouse(plot(), QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    sendMouse(plot(), QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    QVERIFY(!showsReadout());
    QVERIFY(plot()->xAxis->range().lower > xBefore.lower);
    QCOMPARE(plot()->xAxis->range().size(), xBefore.size());
    QVERIFY(plot()->yAxis->range().lower > yBefore.lower);

    // Moved freely again, the readout marks the point under the pointer.
    movePointer(plot(), to);
    QVERIFY(showsReadout());
    QCOMPARE(cursorLine(plot())->point1->key(),
             nearestKey(plot()->graph(0), plot()->xAxis->pixelToCoord(to.x())));

    // The wheel zooms the frequency axis only; the next redraw moves the
    // readout to the point now under the pointer.
    const QCPRange yDragged = plot()->yAxis->range();
    QWheelEvent wheel(to, plot()->mapToGlobal(to), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(plot(), &wheel);
    QVERIFY(plot()->xAxis->range().size() < xBefore.size());
    QCOMPARE(plot()->yAxis->range(), yDragged);
    WAIT_COMPARE(cursorLine(plot())->point1->key(),
                 nearestKey(plot()->graph(0), plot()->xAxis->pixelToCoord(to.x())));
    QVERIFY(showsReadout());
}

QTEST_MAIN(TestPlotCursor)
#include "tst_plotcursor.moc"
