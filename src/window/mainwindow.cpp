#include "mainwindow.h"
#include "generatorkeyboard.h"
#include "referenceopen.h"
#include "responseviews.h"
#include "steadystatusbar.h"
#include "sweepmodes.h"
#include "sweepreadout.h"
#include "ui_mainwindow.h"

#include <QThread>
#include <QTimer>

namespace {
constexpr int deviceWatchIntervalMs = 1000;
}

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent), ui(new Ui::MainWindow)
{
    ui->setupUi(this);
    calcOperation = 0;
    calcMemory = 0.0;

    refreshTimer = new QTimer();
    deviceTimer = new QTimer();
    connect(refreshTimer, SIGNAL(timeout()), this, SLOT(timer_ticket_overflow()));
    connect(deviceTimer, SIGNAL(timeout()), this, SLOT(timer_dev_ctr_overflow()));
    deviceTimer->start(deviceWatchIntervalMs);

    progressBar.setValue(0);
    progressBar.setMaximum(ExchangeData::pointCount);
    progressBar.hide();
    ui->statusBar->addWidget(&progressBar, 0);
    ui->statusBar->addWidget(&freqLabel, 0);
    ui->statusBar->addWidget(&statusLabel, 0);
    keepFrequencyLabelSteady(freqLabel);

    // The form sets these values before the slots are bound, so no
    // value-changed slot has carried them into the shared state yet.
    exchangeData.setFreqStart(ui->spinBoxFreqStart->value());
    exchangeData.setFreqStop(ui->spinBoxFreqStop->value());
    exchangeData.setFreqStep(ui->spinBoxFreqStep->value());

    applyStyleSheets();
    new GeneratorKeyboard(*ui, this);
    connectMenuEntries();
    connectOffsetControls();
    installSweepReadout(this, *ui, exchangeData);
    responseViews = new ResponseViews(this, *ui, exchangeData);
    sweepModes =
        new SweepModes(this, *ui, exchangeData, progressBar, [this] { rebuildFreqAxis(); });
    new ReferenceOpen(this, *ui, responseViews, sweepModes->sweepPageToolBar());

    workerThread = new QThread();
    connect(workerThread, SIGNAL(started()), &exchangeData, SLOT(run()));
    exchangeData.moveToThread(workerThread);
    workerThread->start(QThread::InheritPriority);

    ui->lcdNumber->display(static_cast<int>(exchangeData.getGenFreq()));
    ui->pushButton->setEnabled(false);
}

MainWindow::~MainWindow()
{
    shutDownWorker();
    delete ui;
}

void MainWindow::applyStyleSheets()
{
    // Each channel's check box and attenuation slider wear the colour of
    // that channel's curve.
    ui->checkBoxC1->setStyleSheet(QStringLiteral("QCheckBox { color: red }"));
    ui->checkBoxC2->setStyleSheet(QStringLiteral("QCheckBox { color: green }"));
    ui->checkBoxC3->setStyleSheet(QStringLiteral("QCheckBox { color: blue }"));
    ui->checkBoxC4->setStyleSheet(QStringLiteral("QCheckBox { color: black }"));
    ui->hS_Chanel0->setStyleSheet(QStringLiteral("QSlider { color: red }"));
    ui->hS_Chanel1->setStyleSheet(QStringLiteral("QSlider { color: green }"));
    ui->hS_Chanel2->setStyleSheet(QStringLiteral("QSlider { color: blue }"));
    ui->hS_Chanel3->setStyleSheet(QStringLiteral("QSlider { color: black }"));
}

// "exit" closes the window like its close button. The program keeps no
// settings (every setting is a control on its pages), so "Settings" has
// nothing to open and is shown disabled rather than doing nothing.
void MainWindow::connectMenuEntries()
{
    connect(ui->actionExit, &QAction::triggered, this, &QWidget::close);
    ui->actionSettings->setEnabled(false);
}

// Ticking "OffSet" or changing the offset takes effect at once, not only at
// the next key of the keypad.
void MainWindow::connectOffsetControls()
{
    connect(ui->checkBoxOffSet, &QCheckBox::toggled, this, [this] { applyGeneratorOffset(); });
    connect(ui->spinBoxOffSet, QOverload<int>::of(&QSpinBox::valueChanged), this,
            [this] { applyGeneratorOffset(); });
}

// Stops the worker loop, then ends the worker thread and frees the objects
// that the window created without a parent. The timers go first so that no
// tick can reach the window while it is being torn down.
void MainWindow::shutDownWorker()
{
    exchangeData.stopWorker();
    refreshTimer->stop();
    deviceTimer->stop();
    workerThread->quit();
    workerThread->wait();
    delete refreshTimer;
    delete deviceTimer;
    delete workerThread;
    refreshTimer = nullptr;
    deviceTimer = nullptr;
    workerThread = nullptr;
}
