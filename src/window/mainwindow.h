#ifndef TARVELO_MAINWINDOW_H
#define TARVELO_MAINWINDOW_H

#include "exchangedata.h"

#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>

class QThread;
class QTimer;
class ResponseViews;
class SweepModes;

namespace Ui {
class MainWindow;
}

// The one window of the program. It owns the form, the state shared with the
// exchange worker, the worker thread and the two timers: the device watch
// (every second) and the refresh tick of a running sweep.
//
// The slots are bound by name to the form's widgets (setupUi ends with
// connectSlotsByName), so their names and their order are fixed.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

private slots:
    // Sweep control (sweepcontrol.cpp), response plot (responseplot.cpp)
    // and device watch (devicewatch.cpp).
    void on_pushButton_clicked();
    void timer_ticket_overflow();
    void timer_dev_ctr_overflow();
    void on_spinBoxFreqStart_editingFinished();
    void on_spinBoxFreqStop_editingFinished();
    void on_spinBoxFreqStep_editingFinished();
    void on_spinBoxFreqStart_valueChanged(int arg1);
    void on_spinBoxFreqStop_valueChanged(int arg1);
    void on_spinBoxFreqStep_valueChanged(int arg1);
    void on_hS_Chanel0_valueChanged(int value);
    void on_hS_Chanel1_valueChanged(int value);
    void on_hS_Chanel2_valueChanged(int value);
    void on_hS_Chanel3_valueChanged(int value);
    void on_checkBoxC1_clicked();
    void on_checkBoxC2_clicked();
    void on_checkBoxC3_clicked();
    void on_checkBoxC4_clicked();

    // Mode switching (devicewatch.cpp).
    void on_actionTarvelo_changed();
    void on_actionFreq_gen_changed();
    void on_actionTarvelo_hovered();
    void on_actionFreq_gen_hovered();

    // Generator keypad (generatorkeypad.cpp).
    void on_pushButton_2_clicked();
    void on_pushButton_5_clicked();
    void on_pushButton_10_clicked();
    void on_pushButton_3_clicked();
    void on_pushButton_6_clicked();
    void on_pushButton_11_clicked();
    void on_pushButton_4_clicked();
    void on_pushButton_7_clicked();
    void on_pushButton_12_clicked();
    void on_pushButton_9_clicked();
    void on_pushButton_8_clicked();
    void on_pushButton_13_clicked();
    void on_pushButton_14_clicked();
    void on_pushButton_15_clicked();
    void on_pushButton_16_clicked();
    void on_pushButton_17_clicked();
    void on_pushButton_18_clicked();
    void on_pushButton_19_clicked();
    void on_pushButton_20_clicked();
    void on_pushButton_21_clicked();

private:
    // Tests and benchmarks look inside through this class of their own.
    friend class MainWindowInspector;

    void rebuildFreqAxis();
    void calcKeyPressed(int key);

    void startSweep();
    void stopSweep();
    void fillSweepVectors(bool clearReadings);
    void setupSweepPlot();
    void clearSweepPlot();
    void refreshGraph(int ch);

    void applyGeneratorOffset();

    void applyStyleSheets();
    void connectMenuEntries();
    void connectOffsetControls();
    void shutDownWorker();

    Ui::MainWindow *ui;
    QTimer *refreshTimer = nullptr;
    QTimer *deviceTimer = nullptr;
    QThread *workerThread = nullptr;
    QLabel statusLabel;
    QLabel freqLabel;
    QProgressBar progressBar;
    ExchangeData exchangeData;
    ResponseViews *responseViews = nullptr; // a child of the window
    SweepModes *sweepModes = nullptr;       // a child of the window
    double calcMemory = 0.0;
    double calcOperand = 0.0;
    qint32 calcOperation = 0;
};

#endif // TARVELO_MAINWINDOW_H
