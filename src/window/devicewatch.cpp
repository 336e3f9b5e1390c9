// The device watch (once a second) and the switching between the sweep page
// and the generator page.

#include "mainwindow.h"
#include "ui_mainwindow.h"

namespace {
constexpr int sweepPage = 0;
constexpr int generatorPage = 1;
} // namespace

void MainWindow::timer_dev_ctr_overflow()
{
    if (exchangeData.connectDevice()) {
        ui->cB_device_enable->setChecked(true);
        statusLabel.setText(QStringLiteral("Connect Device"));
        ui->pushButton->setEnabled(true);
        return;
    }
    statusLabel.setText(exchangeData.getErrorString());
    ui->cB_device_enable->setChecked(false);
    if (ui->pushButton->isChecked()) {
        // Unchecking by program emits no clicked(), so the handler runs once.
        ui->pushButton->setChecked(false);
        on_pushButton_clicked();
    }
    ui->pushButton->setEnabled(false);
}

void MainWindow::on_actionTarvelo_changed()
{
    ui->stackedWidget->setCurrentIndex(sweepPage);
}

void MainWindow::on_actionFreq_gen_changed()
{
    ui->stackedWidget->setCurrentIndex(generatorPage);
}

void MainWindow::on_actionTarvelo_hovered()
{
    ui->stackedWidget->setCurrentIndex(sweepPage);
}

void MainWindow::on_actionFreq_gen_hovered()
{
    ui->stackedWidget->setCurrentIndex(generatorPage);
    if (ui->pushButton->isChecked()) {
        ui->pushButton->setChecked(false);
        on_pushButton_clicked();
    }
}
