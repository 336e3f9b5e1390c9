// The response views through the real window, worker thread and simulator:
// the six actions and when they are enabled, dB against each curve's peak and
// against a held reference (also one held over another frequency range,
// interpolated between its points), the peak and minimum markers against
// what the simulator answers, the readout's "—" for points not yet measured
// since START, the logarithmic frequency axis from 0 Hz, and no "inf" or
// "nan" anywhere when readings are 0.
//
// Expected values are worked out here from the simulator's answers, by this
// file's own small helpers.

#include "markertable.h"
#include "patience.h"
#include "plotreadouttesthelpers.h"
#include "waitfor.h"

#include <QClipboard>
#include <QRegularExpression>
#include <QtTest>

#include <cmath>
#include <cstdio>
#include <functional>

using namespace SweepWindowTest;
using namespace PlotReadoutTest;

namespace {

constexpr int speedUpdate = 50;
const double gap = std::nan("");
const QString dash = QStringLiteral("\u2014");

// --- Test-side answers ---------------------------------------------------------

double expectedDecibels(double value, double reference)
{
    if (!(value > 0.0) || !(reference > 0.0))
        return gap;
    return 20.0 * std::log10(value / reference);
}

bool sameNumber(double actual, double expected)
{
    if (std::isnan(expected))
        return std::isnan(actual);
    return std::fabs(actual - expected) <= 1e-9 * std::max(1.0, std::fabs(expected));
}

// Empty when the graph's values are the expected ones, else the first difference.
QString valuesMismatch(const QCPGraph *graph, const QVector<double> &expected)
{
    const QVector<double> values = graphValues(graph);
    if (values.size() != expected.size())
        return QStringLiteral("%1 points, expected %2").arg(values.size()).arg(expected.size());
    for (int i = 0; i < values.size(); ++i) {
        if (!sameNumber(values[i], expected[i]))
            return QStringLiteral("point %1: %2, expected %3")
                .arg(i)
                .arg(values[i])
                .arg(expected[i]);
    }
    return QString();
}

// The peak of a rising curve, the first of equal ones, and where it falls to
// peak / sqrt(2) on each side between two points (NaN: never).
struct ExpectedPeak
{
    int point = 0;
    double lower = gap;
    double upper = gap;
};

ExpectedPeak expectedPeak(const QVector<double> &hz, const QVector<double> &values)
{
    ExpectedPeak peak;
    for (int i = 1; i < values.size(); ++i) {
        if (values[i] > values[peak.point])
            peak.point = i;
    }
    const double half = values[peak.point] / std::sqrt(2.0);
    for (int i = peak.point - 1; i >= 0 && std::isnan(peak.lower); --i) {
        if (values[i] <= half)
            peak.lower =
                hz[i] + (hz[i + 1] - hz[i]) * (half - values[i]) / (values[i + 1] - values[i]);
    }
    for (int i = peak.point + 1; i < values.size() && std::isnan(peak.upper); ++i) {
        if (values[i] <= half)
            peak.upper = hz[i - 1] +
                         (hz[i] - hz[i - 1]) * (values[i - 1] - half) / (values[i - 1] - values[i]);
    }
    return peak;
}

// The held reference at a frequency: its value at one of its points, on the
// straight line between the two points around it, NaN beyond its span.
double expectedReferenceAt(const QVector<double> &heldHz, const QVector<double> &held, double hz)
{
    for (int i = 0; i < heldHz.size(); ++i) {
        if (heldHz[i] == hz)
            return held[i];
        if (i > 0 && heldHz[i - 1] < hz && hz < heldHz[i])
            return held[i - 1] +
                   (held[i] - held[i - 1]) * (hz - heldHz[i - 1]) / (heldHz[i] - heldHz[i - 1]);
    }
    return gap;
}

// A copied dB value: written to a thousandth of a dB, and the expected value
// rounded so.
bool sameThousandth(const QString &text, double expected)
{
    static const QRegularExpression format(QStringLiteral("^-?\\d+\\.\\d{3}$"));
    return format.match(text).hasMatch() && std::fabs(text.toDouble() - expected) <= 0.0005 + 1e-9;
}

QString kHz(double hz)
{
    return QString::number(hz / 1000.0, 'f', 3);
}

bool hasInfOrNan(const QString &text)
{
    return text.contains(QLatin1String("inf"), Qt::CaseInsensitive) ||
           text.contains(QLatin1String("nan"), Qt::CaseInsensitive);
}

} // namespace

class TestResponseViews : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    // First: no sweep has been started yet.
    void actionsAndWhenTheyAreEnabled();
    void decibelsAgainstEachPeak();
    void decibelsAgainstAHeldReference();
    void referenceFromAnotherRange();
    void copiedDataFollowsTheView();
    void markersOfTheInstrumentsCurves();
    void pointsNotYetMeasured();
    void logarithmicAxisFromZeroHertz();
    void noInfOrNanWithZeroReadings();

private:
    QCustomPlot *plot() const { return inspect->ui().widgetCustomPlot; }
    QAction *action(const char *name) const;
    void setChecked(const char *name, bool on) const;
    void startSweep();
    bool measuredEveryPoint() const;
    void waitForWholeSweep();
    // Each channel's readings as the instrument answers them at the sweep's
    // points, divided as the worker divides them.
    QVector<double> answers(int ch, int divider = 1) const;
    QStringList markerTags() const;
    int markerSymbols() const;
    // The results table's row of the channel ("Chanel3"), its name first;
    // empty when it has none.
    QStringList tableRow(const QString &channel) const;
    QString tableText() const;
    void hoverAtPoint(int point);

    SimClient sim;
    int forcedReading[4] = {-1, -1, -1,
                            -1}; // what the simulator is told to answer; -1: its circuit
    WindowFixture fixture;
    MainWindowInspector *inspect = nullptr;
};

void TestResponseViews::initTestCase()
{
    QVERIFY(openWithQuietInstrument(sim, fixture));
    inspect = fixture.inspect.get();
}

void TestResponseViews::init()
{
    resetSweepPage(*inspect, speedUpdate);
    pointerLeaves(plot());
    Ui::MainWindow &ui = inspect->ui();
    for (QSlider *slider : {ui.hS_Chanel0, ui.hS_Chanel1, ui.hS_Chanel2, ui.hS_Chanel3})
        slider->setValue(1);
}

void TestResponseViews::cleanup()
{
    sim.holdTransfers(false);
    sim.setTransferMicroseconds(0);
    for (int ch = 0; ch < 4; ++ch) {
        sim.forceReading(ch, -1);
        forcedReading[ch] = -1;
    }
    if (inspect->ui().pushButton->isChecked())
        clickStartStop(*inspect);
    for (const char *name :
         {"actionDecibels", "actionLogFrequency", "actionMarkerPeak", "actionMarkerMinimum"})
        setChecked(name, false);
    if (action("actionClearReference")->isEnabled())
        action("actionClearReference")->trigger();
}

void TestResponseViews::cleanupTestCase()
{
    QVERIFY(fixture.close());
}

QAction *TestResponseViews::action(const char *name) const
{
    return fixture.window->findChild<QAction *>(QLatin1String(name));
}

void TestResponseViews::setChecked(const char *name, bool on) const
{
    QAction *toggle = action(name);
    if (toggle->isChecked() != on)
        toggle->trigger();
}

void TestResponseViews::startSweep()
{
    clickStartStop(*inspect);
    QVERIFY(inspect->ui().pushButton->isChecked());
    QCOMPARE(plot()->graphCount(), 4);
}

bool TestResponseViews::measuredEveryPoint() const
{
    ExchangeData &exchange = inspect->exchange();
    for (int ch = 0; ch < 4; ++ch) {
        if (exchange.isChannelEnabled(ch) &&
            exchange.getChannelData(ch) != answers(ch, exchange.getChannelDivider(ch)))
            return false;
    }
    return true;
}

// Every point measured, and a refresh tick since: the window has seen the
// sweep come round, so that every point counts as measured.
void TestResponseViews::waitForWholeSweep()
{
    WAIT_VERIFY(measuredEveryPoint());
    // Past point 0, which was measured last.
    WAIT_VERIFY(inspect->exchange().getProgress() > 0);
    inspect->refreshTick();
}

QVector<double> TestResponseViews::answers(int ch, int divider) const
{
    QVector<double> values;
    for (const double hz : inspect->exchange().getFreqAxis()) {
        const int answer =
            forcedReading[ch] >= 0 ? forcedReading[ch] : sim.response(ch, uint32_t(hz));
        values << double(answer / divider);
    }
    return values;
}

QStringList TestResponseViews::markerTags() const
{
    QStringList tags;
    QCPLayer *layer = plot()->layer(QStringLiteral("markers"));
    if (!layer)
        return tags;
    for (QCPLayerable *child : layer->children()) {
        auto *text = qobject_cast<QCPItemText *>(child);
        if (text && text->visible())
            tags << text->text();
    }
    return tags;
}

int TestResponseViews::markerSymbols() const
{
    int symbols = 0;
    for (QCPLayerable *child : plot()->layer(QStringLiteral("markers"))->children()) {
        auto *symbol = qobject_cast<QCPItemTracer *>(child);
        symbols += symbol && symbol->visible();
    }
    return symbols;
}

QStringList TestResponseViews::tableRow(const QString &channel) const
{
    const auto *table = fixture.window->findChild<MarkerTable *>(QStringLiteral("markerTable"));
    for (int row = 0; table && row < table->rowCount(); ++row) {
        if (table->rowTexts(row).value(0) == channel)
            return table->rowTexts(row);
    }
    return {};
}

QString TestResponseViews::tableText() const
{
    const auto *table = fixture.window->findChild<MarkerTable *>(QStringLiteral("markerTable"));
    QStringList lines{table->header().join('\t')};
    for (int row = 0; row < table->rowCount(); ++row)
        lines << table->rowTexts(row).join('\t');
    return lines.join('\n');
}

// Zooms in so that the pointer can stand on the one point, and moves it there.
void TestResponseViews::hoverAtPoint(int point)
{
    const QVector<double> hz = inspect->exchange().getFreqAxis();
    plot()->xAxis->setRange(hz[point] - 1000.0, hz[point] + 1000.0);
    plot()->replot();
    movePointer(plot(), pointAt(plot(), hz[point]));
}

void TestResponseViews::actionsAndWhenTheyAreEnabled()
{
    struct Expected
    {
        const char *name;
        const char *text;
        bool checkable;
    };
    const Expected expected[] = {
        {"actionHoldReference", "Hold as reference", false},
        {"actionClearReference", "Clear reference", false},
        {"actionDecibels", "Show in dB", true},
        {"actionLogFrequency", "Logarithmic frequency axis", true},
        {"actionMarkerPeak", "Peak markers", true},
        {"actionMarkerMinimum", "Minimum markers", true},
    };
    Ui::MainWindow &ui = inspect->ui();
    for (const Expected &entry : expected) {
        QAction *found = action(entry.name);
        QVERIFY2(found, entry.name);
        QCOMPARE(found->parent(), fixture.window.get());
        QCOMPARE(found->text(), QString::fromUtf8(entry.text));
        QCOMPARE(found->isCheckable(), entry.checkable);
        QVERIFY(!found->isChecked());
        QVERIFY2(!found->toolTip().isEmpty() && found->toolTip() != found->text(), entry.name);
        QVERIFY2(plot()->actions().contains(found), entry.name);
        QVERIFY2(ui.mainToolBar->actions().contains(found), entry.name);
        QVERIFY(found->isVisible());
    }
    QAction *hold = action("actionHoldReference");
    QAction *clear = action("actionClearReference");
    QVERIFY(!hold->isEnabled());
    QVERIFY(!clear->isEnabled());
    QVERIFY(action("actionDecibels")->isEnabled());

    // Hidden on the generator page, back on the sweep page.
    ui.actionFreq_gen->hover();
    QCOMPARE(ui.stackedWidget->currentWidget(), ui.page2);
    for (const Expected &entry : expected)
        QVERIFY2(!action(entry.name)->isVisible(), entry.name);
    ui.actionTarvelo->hover();
    for (const Expected &entry : expected)
        QVERIFY2(action(entry.name)->isVisible(), entry.name);

    startSweep();
    QVERIFY(hold->isEnabled());
    QVERIFY(!clear->isEnabled());
    hold->trigger();
    QVERIFY(clear->isEnabled());
    clear->trigger();
    QVERIFY(!clear->isEnabled());
    clickStartStop(*inspect);
    // Still there after STOP: the last sweep can be held.
    QVERIFY(hold->isEnabled());
    hold->trigger();
    QVERIFY(clear->isEnabled());
}

void TestResponseViews::decibelsAgainstEachPeak()
{
    startSweep();
    setChecked("actionDecibels", true);
    QCOMPARE(plot()->yAxis->label(), QStringLiteral("dB"));
    waitForWholeSweep();
    QVERIFY(inspect->exchange().getSweepLaps() >= 1);
    const auto expectedFor = [this](int ch) {
        const QVector<double> readings = answers(ch);
        const double peak = *std::max_element(readings.cbegin(), readings.cend());
        QVector<double> db;
        for (const double reading : readings)
            db << expectedDecibels(reading, peak);
        return db;
    };
    for (int ch = 0; ch < 4; ++ch)
        WAIT_COMPARE(valuesMismatch(plot()->graph(ch), expectedFor(ch)), QString());

    // A new START keeps the view, and counts the rounds anew: held at an
    // exchange, the worker can have come round no time since.
    clickStartStop(*inspect);
    sim.holdTransfers(true);
    startSweep();
    WAIT_VERIFY(sim.heldTransfers() > 0);
    QCOMPARE(inspect->exchange().getSweepLaps(), 0);
    sim.holdTransfers(false);
    QCOMPARE(plot()->yAxis->label(), QStringLiteral("dB"));
    waitForWholeSweep();
    WAIT_COMPARE(valuesMismatch(plot()->graph(2), expectedFor(2)), QString());

    // Back to the readings, and to the axis's own label.
    setChecked("actionDecibels", false);
    QCOMPARE(plot()->yAxis->label(), QStringLiteral("y"));
    QCOMPARE(plot()->yAxis->range(), QCPRange(0.0, 1023.0));
    WAIT_COMPARE(valuesMismatch(plot()->graph(2), answers(2)), QString());
}

void TestResponseViews::decibelsAgainstAHeldReference()
{
    startSweep();
    waitForWholeSweep();
    WAIT_COMPARE(valuesMismatch(plot()->graph(3), answers(3)), QString());
    action("actionHoldReference")->trigger();
    setChecked("actionDecibels", true);
    // Chanel3 now reads half as much: -6 dB against the reference, each
    // point as the whole-number division leaves it.
    inspect->ui().hS_Chanel2->setValue(2);
    waitForWholeSweep();
    const QVector<double> full = answers(2);
    const QVector<double> halved = answers(2, 2);
    QVector<double> expected;
    for (int i = 0; i < full.size(); ++i)
        expected << expectedDecibels(halved[i], full[i]);
    WAIT_COMPARE(valuesMismatch(plot()->graph(2), expected), QString());
    // The others stand at 0 dB wherever they read anything.
    QVector<double> level;
    for (const double reading : answers(0))
        level << expectedDecibels(reading, reading);
    WAIT_COMPARE(valuesMismatch(plot()->graph(0), level), QString());

    // Cleared: against the curve's own peak again.
    action("actionClearReference")->trigger();
    const double peak = *std::max_element(halved.cbegin(), halved.cend());
    expected.clear();
    for (const double reading : halved)
        expected << expectedDecibels(reading, peak);
    WAIT_COMPARE(valuesMismatch(plot()->graph(2), expected), QString());
}

// A reference held over 300-1000 kHz, then a sweep over 500-1500 kHz: up to
// 1 MHz each point reads against the reference as it stands at that
// frequency, on the straight line between the two held points around it;
// beyond the reference's span there is no dB. The plot and the copied table
// agree.
void TestResponseViews::referenceFromAnotherRange()
{
    startSweep();
    waitForWholeSweep();
    WAIT_COMPARE(valuesMismatch(plot()->graph(0), answers(0)), QString());
    action("actionHoldReference")->trigger();
    clickStartStop(*inspect);
    const QVector<double> heldHz = inspect->exchange().getFreqAxis();
    const QVector<double> held = answers(0);

    setSweepRange(*inspect, 500000, 1500000);
    setChecked("actionDecibels", true);
    startSweep();
    waitForWholeSweep();
    const QVector<double> hz = inspect->exchange().getFreqAxis();
    const QVector<double> readings = answers(0);
    QVector<double> expected;
    int between = 0;
    for (int i = 0; i < hz.size(); ++i) {
        const double reference = expectedReferenceAt(heldHz, held, hz[i]);
        between += !std::isnan(reference) && !heldHz.contains(hz[i]);
        expected << expectedDecibels(readings[i], reference);
    }
    // The new points lie 500 Hz apart, the held ones 350 Hz: of the thousand
    // new points up to 999.65 kHz, one in seven falls on a held point.
    QVERIFY(between > 800);
    QVERIFY(std::isnan(expected.last()));
    WAIT_COMPARE(valuesMismatch(plot()->graph(0), expected), QString());

    action("actionCopyData")->trigger();
    const QStringList lines = QGuiApplication::clipboard()->text().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 2002);
    QCOMPARE(lines.first().section(QLatin1Char('\t'), 1, 1), QStringLiteral("Chanel1 dB"));
    for (int point = 0; point < hz.size(); ++point) {
        const QString got = lines[point + 1].section(QLatin1Char('\t'), 1, 1);
        QVERIFY2(std::isnan(expected[point]) ? got.isEmpty() : sameThousandth(got, expected[point]),
                 qPrintable(lines[point + 1]));
    }
}

// A falling sweep, Chanel1 off, a reference held, then Chanel3 halved: the
// copied table in dB, rows in rising frequency.
void TestResponseViews::copiedDataFollowsTheView()
{
    clickCheckBox(inspect->ui().checkBoxC1);
    setSweepRange(*inspect, 1000000, 300000);
    startSweep();
    waitForWholeSweep();
    WAIT_COMPARE(valuesMismatch(plot()->graph(3),
                                [this] {
                                    QVector<double> rising = answers(3);
                                    std::reverse(rising.begin(), rising.end());
                                    return rising;
                                }()),
                 QString());
    action("actionHoldReference")->trigger();
    inspect->ui().hS_Chanel2->setValue(2);
    setChecked("actionDecibels", true);
    waitForWholeSweep();

    action("actionCopyData")->trigger();
    const QStringList lines = QGuiApplication::clipboard()->text().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 2002);
    QCOMPARE(lines.first(), QStringLiteral("Freq Hz\tChanel2 dB\tChanel3 dB\tChanel4 dB"));
    const QVector<double> hz = inspect->exchange().getFreqAxis();
    QVector<QVector<double>> expected;
    for (const int ch : {1, 2, 3}) {
        const QVector<double> held = answers(ch);
        const QVector<double> now = answers(ch, ch == 2 ? 2 : 1);
        QVector<double> db;
        for (int i = 0; i < held.size(); ++i)
            db << expectedDecibels(now[i], held[i]);
        expected << db;
    }
    for (int row = 0; row < 2000; ++row) {
        const int point = 1999 - row;
        const QStringList fields = lines[row + 1].split(QLatin1Char('\t'));
        QCOMPARE(fields.size(), 4);
        QCOMPARE(fields[0].toDouble(), hz[point]);
        for (int column = 0; column < 3; ++column) {
            const double want = expected[column][point];
            const QString &got = fields[column + 1];
            QVERIFY2(std::isnan(want) ? got.isEmpty() : sameThousandth(got, want),
                     qPrintable(QStringLiteral("row %1: %2").arg(row).arg(lines[row + 1])));
        }
    }

    // Back to the readings.
    setChecked("actionDecibels", false);
    action("actionCopyData")->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text().section(QLatin1Char('\n'), 0, 0),
             QStringLiteral("Freq Hz\tChanel2\tChanel3\tChanel4"));
}

void TestResponseViews::markersOfTheInstrumentsCurves()
{
    setChecked("actionMarkerPeak", true);
    setChecked("actionMarkerMinimum", true);
    startSweep();
    waitForWholeSweep();
    const QVector<double> hz = inspect->exchange().getFreqAxis();

    // Chanel3's resonance near 650 kHz, with both sides of its band in the sweep.
    const QVector<double> resonance = answers(2);
    const ExpectedPeak peak = expectedPeak(hz, resonance);
    QVERIFY(!std::isnan(peak.lower) && !std::isnan(peak.upper));
    const double bandwidth = peak.upper - peak.lower;
    const QStringList peakCells{kHz(hz[peak.point]) + "\n" + QString::number(resonance[peak.point]),
                                kHz(peak.lower) + QStringLiteral(" \u2013\n") + kHz(peak.upper),
                                kHz(bandwidth) + "\nQ " +
                                    QString::number(hz[peak.point] / bandwidth, 'f', 2)};

    // Chanel1's low-pass peaks at the first point: its band has no lower side.
    const QVector<double> lowPass = answers(0);
    const ExpectedPeak lowPeak = expectedPeak(hz, lowPass);
    QCOMPARE(lowPeak.point, 0);
    const QStringList lowPassCells{kHz(hz[0]) + "\n" + QString::number(lowPass[0]),
                                   QStringLiteral("beyond \u2013\n") + kHz(lowPeak.upper), dash};

    // Chanel4's notch near 800 kHz, against the higher of its ends.
    const QVector<double> notch = answers(3);
    const int deepest = int(std::min_element(notch.cbegin(), notch.cend()) - notch.cbegin());
    const double depth = 20.0 * std::log10(std::max(notch.first(), notch.last()) / notch[deepest]);
    const QStringList notchCells{kHz(hz[deepest]) + "\n" + QString::number(notch[deepest]),
                                 QString::number(depth, 'f', 2) + QStringLiteral(" dB")};

    WAIT_COMPARE(tableRow(QStringLiteral("Chanel3")).mid(1, 3), peakCells);
    WAIT_COMPARE(tableRow(QStringLiteral("Chanel1")).mid(1, 3), lowPassCells);
    WAIT_COMPARE(tableRow(QStringLiteral("Chanel4")).mid(4, 2), notchCells);
    const QStringList header{"Peak kHz", "\u22123 dB kHz", "BW kHz", "Min kHz", "Depth"};
    QCOMPARE(fixture.window->findChild<MarkerTable *>()->header(), header);
    // A circle each; a tag each where it finds a place clear of the curves.
    QCOMPARE(markerSymbols(), 8);
    QVERIFY(!markerTags().isEmpty());
    for (const QString &tag : markerTags())
        QVERIFY2(QRegularExpression(QStringLiteral("^[PM][1-4]$")).match(tag).hasMatch(),
                 qPrintable(tag));

    // The tags never cover each other.
    plot()->replot();
    QVector<QRectF> rects;
    for (QCPLayerable *child : plot()->layer(QStringLiteral("markers"))->children()) {
        auto *text = qobject_cast<QCPItemText *>(child);
        if (!text || !text->visible())
            continue;
        const QRectF rect(text->topLeft->pixelPosition(), text->bottomRight->pixelPosition());
        for (const QRectF &other : rects)
            QVERIFY(!rect.intersects(other));
        rects << rect;
    }

    // After STOP the markers stay on the sweep kept on the plot.
    clickStartStop(*inspect);
    QCOMPARE(tableRow(QStringLiteral("Chanel3")).mid(1, 3), peakCells);
    QCOMPARE(markerSymbols(), 8);
}

void TestResponseViews::pointsNotYetMeasured()
{
    // A slow instrument: a round of the sweep takes seconds, so that the
    // sweep is held in its first round.
    sim.setTransferMicroseconds(2000);
    setChecked("actionMarkerPeak", true);
    startSweep();
    WAIT_VERIFY(waitForPoint(*inspect, 300));
    sim.holdTransfers(true);
    WAIT_VERIFY(sim.heldTransfers() > 0);
    const int standing = inspect->exchange().getProgress();
    QCOMPARE(inspect->exchange().getSweepLaps(), 0);
    QVERIFY(standing < 1800);
    inspect->refreshTick();

    const QVector<double> readings = answers(1);
    hoverAtPoint(standing / 2);
    QCOMPARE(readoutLines(plot()).value(2),
             QStringLiteral("Chanel2 ") + QString::number(readings[standing / 2]));
    hoverAtPoint(standing + 100);
    const QStringList ahead = readoutLines(plot());
    QCOMPARE(ahead.size(), 5);
    for (int row = 1; row < 5; ++row)
        QCOMPARE(ahead[row], QStringLiteral("Chanel%1 ").arg(row) + dash);
    // Point 0 is measured last, after the sweep's last point.
    hoverAtPoint(0);
    QCOMPARE(readoutLines(plot()).value(1), QStringLiteral("Chanel1 ") + dash);

    // Chanel1's low-pass peaks at its first measured point, point 1.
    const QVector<double> hz = inspect->exchange().getFreqAxis();
    QVERIFY(tableRow(QStringLiteral("Chanel1")).value(1).startsWith(kHz(hz[1]) + "\n"));

    // In dB too.
    setChecked("actionDecibels", true);
    hoverAtPoint(standing + 100);
    QCOMPARE(readoutLines(plot()).value(3), QStringLiteral("Chanel3 ") + dash);
    sim.holdTransfers(false);
}

void TestResponseViews::logarithmicAxisFromZeroHertz()
{
    int warnings = 0;
    static int *counted = nullptr;
    counted = &warnings;
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
            if (type != QtDebugMsg && type != QtInfoMsg) {
                ++*counted;
                std::fprintf(stderr, "%s\n", qPrintable(text));
            }
        });
    const auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });

    // The form starts at 30 Hz at the lowest; the shared state can hold 0 Hz,
    // and a sweep from there is what the axis must live with.
    setSweepRange(*inspect, 30, 1000000);
    // START takes the focus: a spin box that loses it writes its value anew.
    inspect->ui().pushButton->setFocus();
    inspect->exchange().setFreqStart(0);
    setChecked("actionLogFrequency", true);
    QCPAxis *axis = plot()->xAxis;
    QCOMPARE(axis->scaleType(), QCPAxis::stLogarithmic);
    startSweep();
    QVERIFY(axis->range().lower > 0.0);
    WAIT_VERIFY(waitForPoint(*inspect, 200));
    inspect->refreshTick();
    // The 0 Hz point has no place on the axis.
    QCOMPARE(plot()->graph(0)->data()->constBegin()->key, 0.0);
    QVERIFY(std::isnan(plot()->graph(0)->data()->constBegin()->value));
    QVERIFY(!std::isnan((plot()->graph(0)->data()->constBegin() + 5)->value));
    // Ticks at 1-2-5 steps over three decades, labelled in kHz: numbers, the
    // highest label with the unit.
    const auto labelsFor = [&](double lower, double upper) {
        axis->setRange(lower, upper);
        plot()->replot();
        QStringList labels = axis->tickVectorLabels().toList();
        labels.removeAll(QString());
        if (!labels.isEmpty() && labels.last().endsWith(QLatin1String(" kHz")))
            labels.last().chop(4);
        else
            labels << QStringLiteral("(no unit on the highest label)");
        return labels;
    };
    QStringList labels = labelsFor(1000.0, 1000000.0);
    const QVector<double> ticks = axis->tickVector();
    QVERIFY(ticks.contains(2000.0) && ticks.contains(500000.0) && ticks.contains(1000000.0));
    for (const char *number : {"1", "2", "10", "100"})
        QVERIFY2(labels.contains(QLatin1String(number)), qPrintable(labels.join(", ")));
    // Over four decades, every decade labelled.
    labels = labelsFor(100.0, 1000000.0);
    for (const char *decade : {"0.1", "1", "10", "100"})
        QVERIFY2(labels.contains(QLatin1String(decade)), qPrintable(labels.join(", ")));

    // The wheel zooms, a drag moves; the range stays above 0.
    const QCPRange before = axis->range();
    const QPoint centre = plot()->axisRect()->rect().center();
    QWheelEvent wheel(centre, plot()->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(plot(), &wheel);
    QVERIFY(axis->range().size() < before.size());
    QVERIFY(axis->range().lower > 0.0);
    const QCPRange zoomed = axis->range();
    sendMouse(plot(), QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
    sendMouse(plot(), QEvent::MouseMove, centre + QPoint(80, 0), Qt::NoButton, Qt::LeftButton);
    sendMouse(plot(), QEvent::MouseButtonRelease, centre + QPoint(80, 0), Qt::LeftButton);
    QVERIFY(axis->range().lower < zoomed.lower);
    QVERIFY(axis->range().lower > 0.0);

    // "Scaled" fits the axis to the points it can show.
    clickStartStop(*inspect);
    inspect->ui().checkBoxScaled->setChecked(true);
    inspect->exchange().setFreqStart(0);
    startSweep();
    WAIT_VERIFY(waitForPoint(*inspect, 200));
    inspect->refreshTick();
    QVERIFY(axis->range().lower > 0.0);
    QVERIFY(axis->range().upper > 900000.0);
    clickStartStop(*inspect);
    inspect->ui().checkBoxScaled->setChecked(false);

    // Linear again, with the axis's usual ticks.
    setChecked("actionLogFrequency", false);
    QCOMPARE(axis->scaleType(), QCPAxis::stLinear);
    QVERIFY(!axis->ticker().dynamicCast<QCPAxisTickerLog>());
    QCOMPARE(warnings, 0);
}

void TestResponseViews::noInfOrNanWithZeroReadings()
{
    sim.forceReading(0, forcedReading[0] = 0);
    setChecked("actionMarkerPeak", true);
    setChecked("actionMarkerMinimum", true);
    startSweep();
    waitForWholeSweep();
    action("actionHoldReference")->trigger();
    setChecked("actionDecibels", true);
    sim.forceReading(1, forcedReading[1] = 0); // Chanel2 falls to 0 against a reference of readings
    waitForWholeSweep();
    inspect->refreshTick();

    // Both curves are gaps: dB of 0 is no number, not an infinity.
    for (const int ch : {0, 1}) {
        const QVector<double> values = graphValues(plot()->graph(ch));
        QVERIFY2(
            std::all_of(values.cbegin(), values.cend(), [](double v) { return std::isnan(v); }),
            qPrintable(QStringLiteral("Chanel%1").arg(ch + 1)));
    }
    // Chanel2 reads 0 against its reference: a peak of nothing, no band.
    // Chanel1 read 0 when held as well: no point of it has a dB value to mark.
    QStringList texts{tableText()};
    QCOMPARE(tableRow(QStringLiteral("Chanel2")).mid(0, 4),
             (QStringList{"Chanel2", "300.000\n" + dash, dash, dash}));
    QVERIFY2(tableRow(QStringLiteral("Chanel1")).isEmpty(), qPrintable(texts.join('\n')));
    for (const int point : {0, 700, 1999}) {
        hoverAtPoint(point);
        texts << readoutLines(plot());
    }
    QVERIFY(texts.contains(QStringLiteral("Chanel1 ") + dash));
    texts << plot()->yAxis->tickVectorLabels().toList()
          << plot()->xAxis->tickVectorLabels().toList();
    action("actionCopyData")->trigger();
    texts << QGuiApplication::clipboard()->text();
    for (const QString &text : texts)
        QVERIFY2(!hasInfOrNan(text), qPrintable(text));
}

QTEST_MAIN(TestResponseViews)
#include "tst_responseviews.moc"
