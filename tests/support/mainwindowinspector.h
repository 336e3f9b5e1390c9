#ifndef TARVELO_MAINWINDOWINSPECTOR_H
#define TARVELO_MAINWINDOWINSPECTOR_H

#include "mainwindow.h"
#include "ui_mainwindow.h"

#include <QThread>
#include <QTimer>

// Read access to the window's private parts for tests and benchmarks.
class MainWindowInspector
{
public:
    explicit MainWindowInspector(MainWindow &window) : window(window) {}

    Ui::MainWindow &ui() const { return *window.ui; }
    ExchangeData &exchange() const { return window.exchangeData; }
    QTimer *refreshTimer() const { return window.refreshTimer; }
    QTimer *deviceTimer() const { return window.deviceTimer; }
    QThread *workerThread() const { return window.workerThread; }
    QLabel &statusLabel() const { return window.statusLabel; }
    QLabel &freqLabel() const { return window.freqLabel; }
    QProgressBar &progressBar() const { return window.progressBar; }
    double calcMemory() const { return window.calcMemory; }
    int calcOperation() const { return window.calcOperation; }

    // Runs the device watch once, as a tick of the device timer would.
    void deviceTick() const { window.timer_dev_ctr_overflow(); }
    // Runs the refresh tick once, as a tick of the refresh timer would.
    void refreshTick() const { window.timer_ticket_overflow(); }

private:
    MainWindow &window;
};

#endif // TARVELO_MAINWINDOWINSPECTOR_H
