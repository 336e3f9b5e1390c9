// The live response plot of a running sweep and its status-bar indicators.

#include "mainwindow.h"
#include "responseviews.h"
#include "sweepmodes.h"
#include "sweepreadings.h"
#include "ui_mainwindow.h"

#include <QColor>
#include <QPen>
#include <QTimer>

#include <algorithm>

namespace {

// Curve colour of each channel; the channel's check box and slider wear it too.
const QColor channelColours[ExchangeData::channelCount] = {
    QColor(255, 0, 0, 255),
    QColor(0, 255, 0, 255),
    QColor(0, 0, 255, 255),
    QColor(0, 0, 0, 255),
};

constexpr double readingAxisTop = 1023.0;

// Overwrites the graph's points, where they are, with the pairs
// (keys[i], values[i]) in ascending key order: from the first pair on for
// rising keys, from the last one back for falling keys. Writes nothing and
// returns false when the graph does not hold as many points as there are pairs.
bool overwritePoints(QCPGraph *graph, const QVector<double> &keys, const QVector<double> &values,
                     bool falling)
{
    QCPGraphDataContainer &points = *graph->data();
    const int count = keys.size();
    if (values.size() != count || points.size() != count)
        return false;
    auto point = points.begin();
    for (int i = 0; i < count; ++i, ++point) {
        const int from = falling ? count - 1 - i : i;
        point->key = keys[from];
        point->value = values[from];
    }
    return true;
}

} // namespace

void MainWindow::setupSweepPlot()
{
    QCustomPlot *plot = ui->widgetCustomPlot;
    for (int ch = 0; ch < ExchangeData::channelCount; ++ch)
        plot->addGraph(nullptr, nullptr);
    for (int ch = 0; ch < ExchangeData::channelCount; ++ch)
        refreshGraph(ch);
    for (int ch = 0; ch < ExchangeData::channelCount; ++ch)
        plot->graph(ch)->setPen(QPen(channelColours[ch]));
    plot->xAxis->setLabel(QStringLiteral("x"));
    plot->yAxis->setLabel(QStringLiteral("y"));
    plot->xAxis->setRange(static_cast<double>(exchangeData.getFreqStart()),
                          static_cast<double>(exchangeData.getFreqStop()));
    plot->yAxis->setRange(0.0, readingAxisTop);
    plot->axisRect(0)->setRangeZoom(plot->xAxis->orientation());
    plot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom | QCP::iSelectPlottables);
    responseViews->sweepPlotSetUp();
    plot->replot(QCustomPlot::rpImmediateRefresh);
}

void MainWindow::clearSweepPlot()
{
    // Removed from the last to the first, so that every index stays valid.
    for (int ch = ExchangeData::channelCount - 1; ch >= 0; --ch)
        ui->widgetCustomPlot->removeGraph(ch);
    // The sweep's readings stay drawn until the next START (the kept sweep).
    responseViews->sweepPlotCleared();
}

// Replaces the whole data of the channel's graph with the current readings
// (or their means over passes while averaging) against the frequency points.
void MainWindow::refreshGraph(int ch)
{
    const QVector<double> readings = sweepReadings(exchangeData, ch);
    const QVector<double> frequencies = exchangeData.getFreqAxis();
    QCPGraph *graph = ui->widgetCustomPlot->graph(ch);
    // The graph keeps its points in ascending key order. Rising frequencies
    // are in that order already and falling ones (start above stop) in the
    // reverse, so at every tick the points are overwritten in place: the
    // plot neither sorts them nor allocates anew, which would otherwise cost
    // more than the rest of the refresh.
    const bool rising = std::is_sorted(frequencies.cbegin(), frequencies.cend());
    const bool falling = !rising && std::is_sorted(frequencies.crbegin(), frequencies.crend());
    if ((rising || falling) && overwritePoints(graph, frequencies, readings, falling))
        return;
    graph->setData(frequencies, readings, rising);
}

void MainWindow::timer_ticket_overflow()
{
    // Seen before the readings are taken, so that this tick draws the
    // single sweep whole before it ends it.
    const bool singleSweepDone = sweepModes->singleSweepDone();
    responseViews->refreshBegins();
    for (int ch = 0; ch < ExchangeData::channelCount; ++ch) {
        if (exchangeData.isChannelEnabled(ch))
            refreshGraph(ch);
    }
    responseViews->curvesRefreshed();
    if (ui->checkBoxScaled->isChecked())
        ui->widgetCustomPlot->rescaleAxes(false);
    progressBar.setValue(exchangeData.getProgress());
    const double kilohertz = exchangeData.getCurrentFreq() / 1000.0;
    freqLabel.setText(QStringLiteral("  Freq kHz: ") + QString::number(kilohertz, 'g', 6) +
                      QStringLiteral("  "));
    ui->widgetCustomPlot->replot(QCustomPlot::rpImmediateRefresh);

    const int speedUpdate = ui->horizontalSlider_SpeedDiff->value();
    if (speedUpdate != exchangeData.getUpdatePeriod()) {
        exchangeData.setUpdatePeriod(speedUpdate);
        refreshTimer->start(exchangeData.getUpdatePeriod());
    }
    if (singleSweepDone) {
        // As a click on STOP; unchecking by program emits no clicked().
        ui->pushButton->setChecked(false);
        on_pushButton_clicked();
    }
}
