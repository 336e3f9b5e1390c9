// START/STOP and the sweep parameters of the sweep page.

#include "mainwindow.h"
#include "sweepmodes.h"
#include "ui_mainwindow.h"

#include <QTimer>

// Qt has already toggled the button when clicked() arrives, so the checked state is the wanted
// one. The refresh tick calls this directly too, after unchecking the button, to end a single
// sweep.
void MainWindow::on_pushButton_clicked()
{
    if (ui->pushButton->isChecked())
        startSweep();
    else
        stopSweep();
}

void MainWindow::startSweep()
{
    exchangeData.setProgress(0);
    // clicked() is not emitted when a box is changed by program, so the flags are read afresh from
    // the boxes at each start.
    exchangeData.setChannelEnabled(0, ui->checkBoxC1->isChecked());
    exchangeData.setChannelEnabled(1, ui->checkBoxC2->isChecked());
    exchangeData.setChannelEnabled(2, ui->checkBoxC3->isChecked());
    exchangeData.setChannelEnabled(3, ui->checkBoxC4->isChecked());
    progressBar.show();
    freqLabel.show();
    ui->pushButton->setText(QStringLiteral("STOP"));
    ui->checkBoxScaled->setEnabled(false);
    sweepModes->sweepStarting();
    // Has to precede setupSweepPlot(), which fills its new graphs from these frequency points and
    // readings.
    fillSweepVectors(true);
    setupSweepPlot();
    refreshTimer->start(exchangeData.getUpdatePeriod());
    // Last: the worker starts measuring only once the vectors and the plot
    // are ready.
    exchangeData.setSweepActive(1);
}

void MainWindow::stopSweep()
{
    exchangeData.setProgress(0);
    // Stopped before clearSweepPlot() removes the graphs, because a later tick would look up
    // graphs that no longer exist.
    refreshTimer->stop();
    ui->pushButton->setText(QStringLiteral("START"));
    ui->spinBoxFreqStart->setEnabled(true);
    ui->spinBoxFreqStop->setEnabled(true);
    ui->spinBoxFreqStep->setEnabled(true);
    ui->checkBoxScaled->setEnabled(true);
    clearSweepPlot();
    sweepModes->sweepStopped();
    progressBar.hide();
    freqLabel.hide();
    ui->checkBoxC1->setEnabled(true);
    ui->checkBoxC2->setEnabled(true);
    ui->checkBoxC3->setEnabled(true);
    ui->checkBoxC4->setEnabled(true);
    exchangeData.setSweepActive(0);
}

// Fills the 2000 frequency points from the stored start and stop: point i is
// start + i * step, accumulated by repeated addition, truncated to whole Hz.
// The stop frequency itself lies one step beyond the last point.
void MainWindow::fillSweepVectors(bool clearReadings)
{
    // "Log sweep": the points lie geometrically instead.
    if (exchangeData.isLogSweep()) {
        SweepModes::fillLogSweepPoints(exchangeData, clearReadings);
        return;
    }
    const int stop = exchangeData.getFreqStop();
    const int start = exchangeData.getFreqStart();
    // Start 1000 and stop 5000 give a step of 2.0, so the points run from 1000 to 4998. A start
    // above the stop makes the step negative and the points fall.
    const double step = static_cast<double>(stop - start) / ExchangeData::pointCount;
    double frequency = start;
    for (int index = 0; index < ExchangeData::pointCount; ++index) {
        // Truncation can repeat a frequency when the step is below 1 Hz: start 1000 and stop 2000
        // give a step of 0.5 and the points 1000, 1000, 1001, 1001 and so on.
        exchangeData.setFreqAxisPoint(index, static_cast<int>(frequency));
        if (clearReadings) {
            for (int ch = 0; ch < ExchangeData::channelCount; ++ch)
                exchangeData.setChannelPoint(ch, index, 0);
        }
        frequency += step;
    }
}

// Also handed to SweepModes as a callback. It does nothing while no sweep runs, since startSweep()
// fills the points anew anyway.
void MainWindow::rebuildFreqAxis()
{
    if (!ui->pushButton->isChecked())
        return;
    // Passing false moves the frequency points but keeps the readings gathered so far in the
    // running sweep.
    fillSweepVectors(false);
}

void MainWindow::on_spinBoxFreqStart_editingFinished()
{
    // The spin box values must be stored first, because the rebuild takes start and stop from the
    // shared state, not from the widgets.
    on_spinBoxFreqStep_editingFinished();
    rebuildFreqAxis();
}

void MainWindow::on_spinBoxFreqStop_editingFinished()
{
    on_spinBoxFreqStep_editingFinished();
    rebuildFreqAxis();
}

// Every edit of any of the three spin boxes writes all three parameters.
void MainWindow::on_spinBoxFreqStep_editingFinished()
{
    exchangeData.setFreqStart(ui->spinBoxFreqStart->value());
    exchangeData.setFreqStop(ui->spinBoxFreqStop->value());
    exchangeData.setFreqStep(ui->spinBoxFreqStep->value());
}

void MainWindow::on_spinBoxFreqStart_valueChanged(int)
{
    on_spinBoxFreqStart_editingFinished();
}

void MainWindow::on_spinBoxFreqStop_valueChanged(int)
{
    on_spinBoxFreqStop_editingFinished();
}

// No rebuild follows here: the linear points are spaced by start, stop and the fixed point count,
// and the stored step plays no part in them.
void MainWindow::on_spinBoxFreqStep_valueChanged(int)
{
    on_spinBoxFreqStep_editingFinished();
}

void MainWindow::on_hS_Chanel0_valueChanged(int value)
{
    exchangeData.setChannelDivider(0, value);
}

void MainWindow::on_hS_Chanel1_valueChanged(int value)
{
    exchangeData.setChannelDivider(1, value);
}

void MainWindow::on_hS_Chanel2_valueChanged(int value)
{
    exchangeData.setChannelDivider(2, value);
}

void MainWindow::on_hS_Chanel3_valueChanged(int value)
{
    exchangeData.setChannelDivider(3, value);
}

// Takes effect during a sweep as well: the refresh tick checks this flag and redraws the graphs of
// enabled channels only.
void MainWindow::on_checkBoxC1_clicked()
{
    exchangeData.setChannelEnabled(0, ui->checkBoxC1->isChecked());
}

void MainWindow::on_checkBoxC2_clicked()
{
    exchangeData.setChannelEnabled(1, ui->checkBoxC2->isChecked());
}

void MainWindow::on_checkBoxC3_clicked()
{
    exchangeData.setChannelEnabled(2, ui->checkBoxC3->isChecked());
}

void MainWindow::on_checkBoxC4_clicked()
{
    exchangeData.setChannelEnabled(3, ui->checkBoxC4->isChecked());
}
