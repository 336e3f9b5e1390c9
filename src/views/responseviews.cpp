#include "responseviews.h"

#include "exchangedata.h"
#include "fittocurves.h"
#include "keptsweep.h"
#include "logfrequencyticker.h"
#include "markertable.h"
#include "measurementtable.h"
#include "plotcursor.h"
#include "plotfit.h"
#include "responsemarkers.h"
#include "responsetext.h"
#include "sweepreadings.h"
#include "ui_mainwindow.h"

#include <QAction>
#include <QMainWindow>

#include <algorithm>
#include <cmath>

using namespace ResponseMaths;

namespace {

constexpr int channels = ExchangeData::channelCount;

// The value axis in dB before anything is measured.
const QCPRange decibelRange(-60.0, 10.0);

// Each channel's curve colour, and the colour its check box writes in.
const QColor curveColours[channels] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255),
                                       QColor(0, 0, 0)};
const QColor textColours[channels] = {QColor(255, 0, 0), QColor(0, 128, 0), QColor(0, 0, 255),
                                      QColor(0, 0, 0)};

// The reference curve's colour: the channel's, halfway to white.
QColor lighterShade(const QColor &colour)
{
    const auto half = [](int part) { return (part + 255) / 2; };
    return QColor(half(colour.red()), half(colour.green()), half(colour.blue()));
}

// Rewrites the graph's values in place; its keys stay.
void writeValues(QCPGraph *graph, const QVector<double> &values)
{
    QCPGraphDataContainer &points = *graph->data();
    int point = 0;
    for (auto it = points.begin(); it != points.end() && point < values.size(); ++it, ++point)
        it->value = values[point];
}

} // namespace

ResponseViews::ResponseViews(QMainWindow *window, Ui::MainWindow &ui, ExchangeData &exchange)
    : QObject(window), plot(ui.widgetCustomPlot),
      exchange(exchange), channelNames{ui.checkBoxC1->text(), ui.checkBoxC2->text(),
                                       ui.checkBoxC3->text(), ui.checkBoxC4->text()},
      holdAction(createAction(window, "actionHoldReference", QStringLiteral("Hold as reference"),
                              QStringLiteral("Keep the enabled channels' curves as they are now, "
                                             "drawn dashed, as the reference for dB"),
                              false)),
      clearAction(createAction(window, "actionClearReference", QStringLiteral("Clear reference"),
                               QStringLiteral("Remove the reference curves"), false)),
      decibelsAction(createAction(window, "actionDecibels", QStringLiteral("Show in dB"),
                                  QStringLiteral("Curves, readout and markers in dB: against the "
                                                 "reference when one is held, else against each "
                                                 "curve's peak"),
                                  true)),
      logAction(createAction(window, "actionLogFrequency",
                             QStringLiteral("Logarithmic frequency axis"),
                             QStringLiteral("Show the frequency axis logarithmically; the sweep "
                                            "points stay the same"),
                             true)),
      peakAction(createAction(window, "actionMarkerPeak", QStringLiteral("Peak markers"),
                              QStringLiteral("Mark each curve's peak with its \u22123 dB band, "
                                             "bandwidth and Q"),
                              true)),
      minimumAction(createAction(window, "actionMarkerMinimum", QStringLiteral("Minimum markers"),
                                 QStringLiteral("Mark each curve's minimum with its depth below "
                                                "the higher end of the curve"),
                                 true))
{
    setObjectName(QStringLiteral("responseViews"));
    // Short names on the tool bar's buttons; the menu shows the full texts.
    holdAction->setIconText(QStringLiteral("Hold"));
    clearAction->setIconText(QStringLiteral("Clear ref."));
    decibelsAction->setIconText(QStringLiteral("dB"));
    logAction->setIconText(QStringLiteral("Log f"));
    // Short enough that the tool bar, "Fit" included, needs no "»" at the
    // window's usual size.
    peakAction->setIconText(QStringLiteral("Peak"));
    minimumAction->setIconText(QStringLiteral("Min"));
    holdAction->setEnabled(false);
    clearAction->setEnabled(false);
    logTicker.reset(new LogFrequencyTicker(plot->xAxis));
    kept = new KeptSweep(plot);
    markerTable = installMarkerTable(ui.formLayout, plot);
    offerActions(ui);
    new FitToCurves(window, ui);

    connect(holdAction, &QAction::triggered, this, [this] { holdReference(); });
    connect(clearAction, &QAction::triggered, this, [this] { clearReference(); });
    connect(decibelsAction, &QAction::toggled, this, [this](bool on) { decibelsToggled(on); });
    connect(logAction, &QAction::toggled, this, [this](bool on) { logFrequencyToggled(on); });
    connect(peakAction, &QAction::toggled, this, [this] { markersToggled(); });
    connect(minimumAction, &QAction::toggled, this, [this] { markersToggled(); });
    // The button toggles before its click runs START or STOP.
    connect(ui.pushButton, &QPushButton::toggled, this, [this](bool on) { sweepToggled(on); });

    table = window->findChild<MeasurementTableSource *>(QStringLiteral("measurementTable"));
    connectCursor();
}

// The readout reads the sweep's graphs while it runs and the kept sweep
// after it, as the views show them.
void ResponseViews::connectCursor()
{
    auto *cursor = plot->findChild<PlotCursor *>(QStringLiteral("plotCursor"));
    if (!cursor)
        return;
    cursor->setValueText([this](int channel, int point, double value) {
        return readoutText(channel, point, value);
    });
    cursor->setCurves(
        [this](int channel) -> const QCPAbstractPlottable * { return curveOf(channel); },
        [this](int channel) { return showsChannel(channel); });
}

// The plottable that draws the channel: its graph during a sweep, its kept
// curve after it; null for none.
QCPAbstractPlottable *ResponseViews::curveOf(int channel) const
{
    if (channel < plot->graphCount())
        return plot->graph(channel);
    return kept->curve(channel);
}

// The channels the readout reads and a reference is held of: those measured
// now, or those the kept sweep measured.
bool ResponseViews::showsChannel(int channel) const
{
    return sweeping ? exchange.isChannelEnabled(channel) : channelMeasured[channel];
}

QAction *ResponseViews::createAction(QMainWindow *window, const char *objectName,
                                     const QString &text, const QString &toolTip, bool checkable)
{
    auto *action = new QAction(text, window);
    action->setObjectName(QLatin1String(objectName));
    action->setToolTip(toolTip);
    action->setCheckable(checkable);
    return action;
}

// Beside "Copy data" and "Copy image" in the plot's menu, and on the tool bar
// while the sweep page is shown.
void ResponseViews::offerActions(Ui::MainWindow &ui)
{
    const QList<QAction *> actions{holdAction, clearAction, decibelsAction,
                                   logAction,  peakAction,  minimumAction};
    auto *separator = new QAction(this);
    separator->setSeparator(true);
    plot->addAction(separator);
    plot->addActions(actions);
    plot->setContextMenuPolicy(Qt::ActionsContextMenu);
    ui.mainToolBar->addActions(actions);
    QWidget *sweepPage = ui.page1;
    connect(ui.stackedWidget, &QStackedWidget::currentChanged, this,
            [actions, sweepPage, stack = ui.stackedWidget] {
                const bool onSweepPage = stack->currentWidget() == sweepPage;
                for (QAction *action : actions)
                    action->setVisible(onSweepPage);
            });
}

bool ResponseViews::inDecibels() const
{
    return decibelsAction->isChecked();
}

void ResponseViews::sweepToggled(bool on)
{
    if (on) {
        holdAction->setEnabled(true);
        return;
    }
    // Where the sweep stood, before STOP sets its progress back.
    refreshBegins();
    sweeping = false;
}

void ResponseViews::sweepPlotCleared()
{
    const QVector<double> frequencies = exchange.getFreqAxis();
    risingSweep = std::is_sorted(frequencies.cbegin(), frequencies.cend());
    for (int ch = 0; ch < channels; ++ch) {
        keys[ch].clear();
        readings[ch].clear();
        if (!channelMeasured[ch])
            continue;
        // In the graphs' order: rising frequency.
        keys[ch] = frequencies;
        readings[ch] = sweepReadings(exchange, ch);
        if (!risingSweep) {
            std::reverse(keys[ch].begin(), keys[ch].end());
            std::reverse(readings[ch].begin(), readings[ch].end());
        }
        kept->keep(ch, keys[ch], readings[ch], curveColours[ch]);
    }
    showAllCurves();
    updateMarkers();
    redraw();
}

void ResponseViews::sweepPlotSetUp()
{
    // The new sweep's curves take the place of the kept ones.
    kept->clear();
    sweeping = true;
    coverage.restart();
    refreshBegins();
    for (int ch = 0; ch < channels; ++ch)
        takeCurve(ch);
    if (inDecibels())
        setDecibelAxis();
    showAllCurves();
    updateMarkers();
}

void ResponseViews::refreshBegins()
{
    if (!sweeping)
        return;
    // The laps first: a sweep that comes round between the two reads then
    // counts fewer points as measured, never more.
    const int laps = exchange.getSweepLaps();
    const int progress = exchange.getProgress();
    // A single sweep (limited passes) measures from point 0, and once
    // finished holds every point. (Its finish counts only while the sweep
    // flag is up: START clears a finish left from the sweep before only as
    // it raises the flag.)
    const bool limited = exchange.getPassLimit() > 0;
    const bool finished = limited && exchange.getSweepActive() == 1 && exchange.isSweepFinished();
    if (limited)
        coverage.observeLimited(laps, progress, finished);
    else
        coverage.observe(laps, progress);
    const QVector<double> frequencies = exchange.getFreqAxis();
    const bool rising = std::is_sorted(frequencies.cbegin(), frequencies.cend());
    if (laps != lastLaps || progress != lastProgress || rising != risingSweep ||
        finished != lastFinished)
        invalidateShown();
    lastLaps = laps;
    lastProgress = progress;
    lastFinished = finished;
    risingSweep = rising;
    for (int ch = 0; ch < channels; ++ch) {
        const bool measured = exchange.isChannelEnabled(ch);
        // A channel unticked or ticked again changes the markers.
        markersStale = markersStale || measured != channelMeasured[ch];
        channelMeasured[ch] = measured;
    }
}

void ResponseViews::curvesRefreshed()
{
    const bool rewrite = inDecibels() || logAction->isChecked();
    for (int ch = 0; ch < channels; ++ch) {
        if (!channelMeasured[ch])
            continue;
        if (takeCurve(ch)) {
            shownValid[ch] = false;
            markersStale = true;
        }
        // The tick has just written the readings over what was shown.
        if (rewrite)
            showCurve(ch);
    }
    if (markersStale)
        updateMarkers();
}

void ResponseViews::invalidateShown()
{
    for (bool &valid : shownValid)
        valid = false;
    markersStale = true;
}

const QVector<double> &ResponseViews::shownFor(int channel)
{
    if (!shownValid[channel]) {
        shown[channel] = shownValues(channel);
        shownValid[channel] = true;
    }
    return shown[channel];
}

// Keeps aside what the channel's graph holds as the sweep wrote it; true
// when that differs from what it held before.
bool ResponseViews::takeCurve(int channel)
{
    if (channel >= plot->graphCount())
        return false;
    const QCPGraphDataContainer &points = *plot->graph(channel)->data();
    QVector<double> &curveKeys = keys[channel];
    QVector<double> &curveReadings = readings[channel];
    bool changed = curveKeys.size() != points.size();
    curveKeys.resize(points.size());
    curveReadings.resize(points.size());
    double *key = curveKeys.data();
    double *reading = curveReadings.data();
    for (auto it = points.constBegin(); it != points.constEnd(); ++it, ++key, ++reading) {
        if (*key != it->key || *reading != it->value) {
            *key = it->key;
            *reading = it->value;
            changed = true;
        }
    }
    return changed;
}

bool ResponseViews::isMeasured(int channel, int graphPoint) const
{
    if (!channelMeasured[channel])
        return false;
    const int count = readings[channel].size();
    return coverage.isMeasured(risingSweep ? graphPoint : count - 1 - graphPoint);
}

// The channel's readings of this sweep, NaN where it has not measured yet.
QVector<double> ResponseViews::measuredReadings(int channel) const
{
    QVector<double> measured = readings[channel];
    for (int point = 0; point < measured.size(); ++point) {
        if (!isMeasured(channel, point))
            measured[point] = noValue;
    }
    return measured;
}

// The channel's reference at each point of its curve, interpolated between
// the reference's points and a gap beyond its span. Empty without a
// reference for the channel.
QVector<double> ResponseViews::referenceFor(int channel) const
{
    const Reference &reference = references[channel];
    if (!referenceHeld || reference.frequencies.isEmpty())
        return {};
    return referenceAt(keys[channel], reference.frequencies, reference.readings);
}

// The channel's values as the views show them.
QVector<double> ResponseViews::shownValues(int channel) const
{
    QVector<double> shown;
    if (inDecibels()) {
        const QVector<double> measured = measuredReadings(channel);
        const QVector<double> reference = referenceFor(channel);
        shown = reference.isEmpty() ? decibelsAgainstPeak(measured)
                                    : decibelsAgainst(measured, reference);
    } else {
        shown = readings[channel];
    }
    // A logarithmic axis has no place for 0 Hz and below.
    if (logAction->isChecked()) {
        const QVector<double> &curveKeys = keys[channel];
        for (int point = 0; point < shown.size() && curveKeys[point] <= 0.0; ++point)
            shown[point] = noValue;
    }
    return shown;
}

void ResponseViews::showCurve(int channel)
{
    if (channel < plot->graphCount())
        writeValues(plot->graph(channel), shownFor(channel));
    else if (kept->curve(channel))
        kept->showValues(channel, shownFor(channel));
}

void ResponseViews::showAllCurves()
{
    invalidateShown();
    for (int ch = 0; ch < channels; ++ch)
        showCurve(ch);
}

// Reference curves: the readings as held, or in dB 0 dB wherever the
// reference has a reading (each curve is then measured against it).
void ResponseViews::showReferences()
{
    for (Reference &reference : references) {
        if (!reference.curve)
            continue;
        QVector<double> shown = reference.readings;
        for (int point = 0; point < shown.size(); ++point) {
            if (inDecibels())
                shown[point] = decibels(shown[point], shown[point]);
            if (logAction->isChecked() && reference.frequencies[point] <= 0.0)
                shown[point] = noValue;
        }
        reference.curve->setData(reference.frequencies, shown);
    }
}

void ResponseViews::holdReference()
{
    clearReference();
    for (int ch = 0; ch < channels; ++ch) {
        if (showsChannel(ch) && !keys[ch].isEmpty())
            addReference(ch, keys[ch], measuredReadings(ch));
    }
    referencesChanged();
}

int ResponseViews::holdReferenceFrom(const QVector<double> &frequencies,
                                     const QVector<QVector<double>> &readings)
{
    clearReference();
    int held = 0;
    for (int ch = 0; ch < channels && ch < readings.size(); ++ch) {
        if (readings[ch].isEmpty() || readings[ch].size() != frequencies.size())
            continue;
        addReference(ch, frequencies, readings[ch]);
        ++held;
    }
    referencesChanged();
    return held;
}

void ResponseViews::addReference(int channel, const QVector<double> &frequencies,
                                 const QVector<double> &readings)
{
    Reference &reference = references[channel];
    reference.frequencies = frequencies;
    reference.readings = readings;
    reference.curve = new QCPCurve(plot->xAxis, plot->yAxis);
    reference.curve->setSelectable(QCP::stNone);
    reference.curve->setPen(QPen(lighterShade(curveColours[channel]), 1.0, Qt::DashLine));
    referenceHeld = true;
}

// The references held have changed: drawn anew, and what is read against
// them with them.
void ResponseViews::referencesChanged()
{
    clearAction->setEnabled(referenceHeld);
    showReferences();
    if (inDecibels())
        showAllCurves();
    updateMarkers();
    redraw();
}

void ResponseViews::clearReference()
{
    for (Reference &reference : references) {
        if (reference.curve)
            plot->removePlottable(reference.curve);
        reference = Reference();
    }
    const bool wasHeld = referenceHeld;
    referenceHeld = false;
    clearAction->setEnabled(false);
    if (!wasHeld)
        return;
    if (inDecibels())
        showAllCurves();
    updateMarkers();
    redraw();
}

void ResponseViews::decibelsToggled(bool on)
{
    if (on) {
        setDecibelAxis();
    } else {
        plot->yAxis->setLabel(readingLabel);
        plot->yAxis->setRange(readingRange);
    }
    showAllCurves();
    showReferences();
    updateMarkers();
    setTableView();
    if (on)
        fitDecibelAxisWhenCut();
    redraw();
}

// Fitted to what is measured, where -60 .. +10 dB would cut a curve off.
void ResponseViews::fitDecibelAxisWhenCut()
{
    QCPRange shownRange;
    if (PlotFit::shownValueRange(*plot, &shownRange) &&
        (shownRange.lower < decibelRange.lower || shownRange.upper > decibelRange.upper))
        PlotFit::fitValueAxis(*plot);
}

// "Copy data" follows the view: in dB, the channels' columns in dB ("Chanel1
// dB"), by the same rules as the curves; a gap is an empty field.
void ResponseViews::setTableView()
{
    if (!table)
        return;
    MeasurementValueView view;
    if (inDecibels()) {
        view.headerSuffix = QStringLiteral(" dB");
        // A thousandth of a dB: finer than any step of a 10-bit reading.
        view.decimals = 3;
        view.values = [this](int channel, const QVector<double> &frequencies,
                             const QVector<double> &readings) {
            return tableDecibels(channel, frequencies, readings);
        };
    }
    table->setValueView(view);
}

// The readings in dB, in the shared state's order: against the held
// reference (interpolated in frequency, a gap beyond its span), else
// against the peak.
QVector<double> ResponseViews::tableDecibels(int channel, QVector<double> frequencies,
                                             QVector<double> readings) const
{
    for (int point = 0; point < readings.size(); ++point) {
        if (!coverage.isMeasured(point))
            readings[point] = noValue;
    }
    const bool rising = std::is_sorted(frequencies.cbegin(), frequencies.cend());
    if (!rising) {
        std::reverse(frequencies.begin(), frequencies.end());
        std::reverse(readings.begin(), readings.end());
    }
    const Reference &reference = references[channel];
    QVector<double> db;
    if (referenceHeld && !reference.frequencies.isEmpty())
        db = decibelsAgainst(readings,
                             referenceAt(frequencies, reference.frequencies, reference.readings));
    else
        db = decibelsAgainstPeak(readings);
    if (!rising)
        std::reverse(db.begin(), db.end());
    return db;
}

void ResponseViews::setDecibelAxis()
{
    if (plot->yAxis->label() != QLatin1String("dB")) {
        readingLabel = plot->yAxis->label();
        readingRange = plot->yAxis->range();
    }
    plot->yAxis->setLabel(QStringLiteral("dB"));
    plot->yAxis->setRange(decibelRange);
}

void ResponseViews::logFrequencyToggled(bool on)
{
    QCPAxis *axis = plot->xAxis;
    if (on) {
        linearTicker = axis->ticker();
        axis->setScaleType(QCPAxis::stLogarithmic);
        axis->setTicker(logTicker);
    } else {
        axis->setScaleType(QCPAxis::stLinear);
        if (linearTicker)
            axis->setTicker(linearTicker);
    }
    showAllCurves();
    showReferences();
    updateMarkers();
    redraw();
}

void ResponseViews::markersToggled()
{
    updateMarkers();
    redraw();
}

// Markers of the measured channels from the points measured so far, found
// on the curve as it is read: the readings, or in dB against a reference
// their ratio to it. On the plot a circle and a tag each, their numbers in
// the table under it.
void ResponseViews::updateMarkers()
{
    const bool peaks = peakAction->isChecked();
    const bool minima = minimumAction->isChecked();
    if (!markers && !peaks && !minima)
        return;
    if (!markers)
        markers = new ResponseMarkers(plot);
    QVector<ResponseMarkers::Marker> shownMarkers;
    QVector<MarkerTable::Row> rows;
    for (int ch = 0; (peaks || minima) && ch < channels; ++ch) {
        if (!channelMeasured[ch] || !curveOf(ch))
            continue;
        QVector<double> curve = measuredReadings(ch);
        const QVector<double> reference = inDecibels() ? referenceFor(ch) : QVector<double>();
        if (!reference.isEmpty())
            curve = ratios(curve, reference);
        const QVector<double> values = shownFor(ch);
        const auto valueText = [&](int point) {
            return viewedValueText(inDecibels() ? values[point] : curve[point], inDecibels());
        };
        MarkerTable::Row row;
        row.channel = channelNames[ch];
        row.colour = textColours[ch];
        const QString number = QString::number(ch + 1);
        if (peaks) {
            row.peak = findPeak(keys[ch], curve);
            row.hasPeak = row.peak.found();
            if (row.hasPeak) {
                row.peakValue = valueText(row.peak.point);
                shownMarkers.append({curveColours[ch], QStringLiteral("P") + number,
                                     row.peak.frequency, values[row.peak.point]});
            }
        }
        if (minima) {
            row.minimum = findMinimum(keys[ch], curve);
            row.hasMinimum = row.minimum.found();
            if (row.hasMinimum) {
                row.minimumValue = valueText(row.minimum.point);
                shownMarkers.append({curveColours[ch], QStringLiteral("M") + number,
                                     row.minimum.frequency, values[row.minimum.point]});
            }
        }
        if (row.hasPeak || row.hasMinimum)
            rows.append(row);
    }
    markers->show(shownMarkers);
    markerTable->showRows(peaks, minima, rows);
    markersStale = false;
}

QString ResponseViews::readoutText(int channel, int graphPoint, double shownValue) const
{
    if (channel < 0 || channel >= channels || !isMeasured(channel, graphPoint))
        return noReadingText();
    return viewedValueText(shownValue, inDecibels());
}

void ResponseViews::redraw()
{
    plot->replot(QCustomPlot::rpImmediateRefresh);
}
