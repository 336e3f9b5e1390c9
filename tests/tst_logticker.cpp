// The logarithmic frequency axis through the real window: over spans of
// several widths (also spans that do not start on a decade) and at several
// window sizes, the labelled ticks are enough to read the axis by, never
// overlap, stand where their frequencies are, and are written in kHz as the
// readout writes frequencies.

#include "plotreadouttesthelpers.h"
#include "waitfor.h"

#include <QFontMetricsF>
#include <QtTest>

#include <cmath>

using namespace SweepWindowTest;
using namespace PlotReadoutTest;

namespace {

const QSize defaultSize(707, 451);

struct Label
{
    double tick;
    QString text;
};

} // namespace

class TestLogTicker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void labelledTicks_data();
    void labelledTicks();
    void defaultSweepReadsAsRoundSteps();

private:
    QCustomPlot *plot() const { return inspect->ui().widgetCustomPlot; }
    QVector<Label> labelsFor(double lower, double upper, const QSize &size);

    SimClient sim;
    WindowFixture fixture;
    MainWindowInspector *inspect = nullptr;
};

void TestLogTicker::initTestCase()
{
    QVERIFY(openWithQuietInstrument(sim, fixture));
    inspect = fixture.inspect.get();
    // A sweep, so that the plot holds curves as it does in use.
    clickStartStop(*inspect);
    QVERIFY(waitForPoint(*inspect, 100));
    clickStartStop(*inspect);
    auto *log = fixture.window->findChild<QAction *>(QStringLiteral("actionLogFrequency"));
    log->trigger();
    QCOMPARE(plot()->xAxis->scaleType(), QCPAxis::stLogarithmic);
}

void TestLogTicker::cleanupTestCase()
{
    QVERIFY(fixture.close());
}

// The labelled ticks of the axis over the range, the window at the size
// (or as near as its layout allows), after one redraw.
QVector<Label> TestLogTicker::labelsFor(double lower, double upper, const QSize &size)
{
    fixture.window->resize(size);
    QCoreApplication::processEvents();
    plot()->xAxis->setRange(lower, upper);
    plot()->replot();
    const QVector<double> ticks = plot()->xAxis->tickVector();
    const QVector<QString> texts = plot()->xAxis->tickVectorLabels();
    QVector<Label> labels;
    for (int i = 0; i < ticks.size(); ++i) {
        if (!texts.value(i).isEmpty())
            labels.append({ticks[i], texts[i]});
    }
    return labels;
}

void TestLogTicker::labelledTicks_data()
{
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("upper");
    QTest::addColumn<QSize>("size");
    const QList<QPair<double, double>> spans{
        {300e3, 1e6}, {600e3, 900e3}, {910e3, 1365e3}, {45e3, 70e3},    {1.2e6, 1.8e6}, {1e3, 1e6},
        {30.0, 40e6}, {30.0, 45.0},   {123e3, 987e3},  {999e3, 1001e3}, {20e6, 40e6}};
    const QList<QSize> sizes{defaultSize, QSize(300, 200), QSize(1400, 900)};
    for (const auto &span : spans)
        for (const QSize &size : sizes)
            QTest::addRow("%g-%g Hz, %dx%d", span.first, span.second, size.width(), size.height())
                << span.first << span.second << size;
}

void TestLogTicker::labelledTicks()
{
    QFETCH(double, lower);
    QFETCH(double, upper);
    QFETCH(QSize, size);
    const QVector<Label> labels = labelsFor(lower, upper, size);
    QStringList seen;
    for (const Label &label : labels)
        seen << label.text;
    const QString all = seen.join(QStringLiteral(", "));

    // At the default size and larger, a span of 1.5 : 1 reads by four labels at least.
    if (upper / lower >= 1.5 && fixture.window->width() >= defaultSize.width())
        QVERIFY2(labels.size() >= 4, qPrintable(all));
    QVERIFY2(labels.size() >= 2, qPrintable(all));

    const QFontMetricsF metrics(plot()->xAxis->tickLabelFont());
    double lastRight = -qInf();
    for (int i = 0; i < labels.size(); ++i) {
        const Label &label = labels[i];
        // Numbers in kHz, the tick's frequency; the highest with the unit.
        QString number = label.text;
        const bool highest = i == labels.size() - 1;
        QCOMPARE(number.endsWith(QLatin1String(" kHz")), highest);
        if (highest)
            number.chop(4);
        bool isNumber = false;
        const double khz = number.toDouble(&isNumber);
        QVERIFY2(isNumber && std::fabs(khz * 1000.0 - label.tick) <= 1e-9 * label.tick,
                 qPrintable(label.text + QStringLiteral(" at %1 Hz").arg(label.tick, 0, 'f', 3)));
        QVERIFY(label.tick >= lower && label.tick <= upper);
        // Left to right, each clear of the one before, all within the plot.
        const double centre = plot()->xAxis->coordToPixel(label.tick);
        const double half = metrics.horizontalAdvance(label.text) / 2.0;
        QVERIFY2(centre - half > lastRight, qPrintable(all));
        QVERIFY2(centre - half >= 0.0 && centre + half <= plot()->width(), qPrintable(all));
        lastRight = centre + half;
    }
}

// The default sweep's span at the default size reads in round steps.
void TestLogTicker::defaultSweepReadsAsRoundSteps()
{
    QStringList seen;
    for (const Label &label : labelsFor(300e3, 1e6, defaultSize))
        seen << label.text;

    seen.last().chop(4); // " kHz"
    QVERIFY2(seen.size() >= 5, qPrintable(seen.join(", ")));
    for (const char *text : {"300", "400", "500"})
        QVERIFY2(seen.contains(QLatin1String(text)), qPrintable(seen.join(", ")));
    // Steps of whole or half hundreds of kHz.
    for (const QString &text : seen)
        QVERIFY2(std::fmod(text.toDouble(), 50.0) == 0.0, qPrintable(seen.join(", ")));
    // Ticks without labels between them.
    QVERIFY(plot()->xAxis->tickVector().size() > seen.size());
}

QTEST_MAIN(TestLogTicker)
#include "tst_logticker.moc"
