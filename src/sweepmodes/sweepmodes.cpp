/*
 * Puts the sweep controls on the window and turns their state into settings in the shared
 * ExchangeData. A single sweep is begun by clicking the start button from code: singleAsked is
 * raised around that click, and sweepStarting, which has to run within it, turns the request into
 * singleRunning and a pass limit. From then on singleSweepDone reports the end, and sweepStopped
 * returns the controls to their idle state. The log setting is handed on at once, sweeping or not,
 * while the average count is handed on only at START or during a sweep.
 */
#include "sweepmodes.h"

#include "exchangedata.h"
#include "sweeppoints.h"
#include "ui_mainwindow.h"

#include <QAction>
#include <QEvent>
#include <QMainWindow>
#include <QProgressBar>
#include <QSpinBox>
#include <QToolBar>

namespace {

constexpr int maxAverage = 64;

} // namespace

// createAction can be called from the initializer list because it needs only parent(), which the
// QObject base has set before any member is initialized.
SweepModes::SweepModes(QMainWindow *window, Ui::MainWindow &ui, ExchangeData &exchange,
                       QProgressBar &progressBar, std::function<void()> rebuildFrequencies)
    : QObject(window), startButton(ui.pushButton), exchange(exchange), progressBar(progressBar),
      rebuildFrequencies(std::move(rebuildFrequencies)), progressFormat(progressBar.format()),
      logSweepAction(createAction("actionLogSweep", QStringLiteral("Logarithmic sweep"),
                                  QStringLiteral("Log sweep"),
                                  QStringLiteral("Sweep points spaced geometrically from start to "
                                                 "stop, both included (and a log frequency "
                                                 "axis)"))),
      singleSweepAction(createAction("actionSingleSweep", QStringLiteral("Single sweep"),
                                     QStringLiteral("Single"),
                                     QStringLiteral("Measure one sweep (as many passes as Avg "
                                                    "averages), then stop; STOP ends it early")))
{
    setObjectName(QStringLiteral("sweepModes"));
    // Creates averageBox, null until now, so it has to come before the box's signal is connected
    // below.
    offerControls(window, ui);

    connect(logSweepAction, &QAction::toggled, this, [this](bool on) { logSweepToggled(on); });
    // Connected to triggered, not toggled: the setChecked calls in this class emit only toggled,
    // so showing the state never starts or stops a sweep.
    connect(singleSweepAction, &QAction::triggered, this,
            [this](bool on) { singleSweepTriggered(on); });
    connect(averageBox, QOverload<int>::of(&QSpinBox::valueChanged), this,
            [this](int passes) { averageChanged(passes); });
    startButton->installEventFilter(this);
    // The filter hears only later changes, so the button's present state is taken over here.
    startButtonEnabledChanged();
}

QAction *SweepModes::createAction(const char *objectName, const QString &text,
                                  const QString &iconText, const QString &toolTip)
{
    auto *action = new QAction(text, parent());
    action->setObjectName(QLatin1String(objectName));
    action->setIconText(iconText);
    action->setToolTip(toolTip);
    action->setCheckable(true);
    return action;
}

// On a tool bar of their own, in a row under the main one (which is full at
// the window's usual size), and the two actions in the plot's menu; all
// hidden while the generator page is shown.
void SweepModes::offerControls(QMainWindow *window, Ui::MainWindow &ui)
{
    averageBox = new QSpinBox(window);
    averageBox->setObjectName(QStringLiteral("spinBoxAverage"));
    averageBox->setRange(1, maxAverage);
    averageBox->setValue(1);
    averageBox->setPrefix(QStringLiteral("Avg "));
    averageBox->setToolTip(QStringLiteral("Each point shows the mean of its last readings, one "
                                          "per sweep (1: the latest reading only)"));

    toolBar = new QToolBar(QStringLiteral("Sweep modes"), window);
    toolBar->setObjectName(QStringLiteral("sweepModesToolBar"));
    toolBar->addAction(logSweepAction);
    toolBar->addAction(singleSweepAction);
    toolBar->addWidget(averageBox);
    window->addToolBarBreak(Qt::TopToolBarArea);
    window->addToolBar(Qt::TopToolBarArea, toolBar);

    auto *separator = new QAction(this);
    separator->setSeparator(true);
    ui.widgetCustomPlot->addAction(separator);
    ui.widgetCustomPlot->addAction(logSweepAction);
    ui.widgetCustomPlot->addAction(singleSweepAction);

    QWidget *sweepPage = ui.page1;
    connect(ui.stackedWidget, &QStackedWidget::currentChanged, this,
            [this, sweepPage, stack = ui.stackedWidget] {
                const bool onSweepPage = stack->currentWidget() == sweepPage;
                toolBar->setVisible(onSweepPage);
                // Hiding the tool bar would not take the actions out of the plot's menu.
                logSweepAction->setVisible(onSweepPage);
                singleSweepAction->setVisible(onSweepPage);
            });
}

void SweepModes::fillLogSweepPoints(ExchangeData &exchange, bool clearReadings)
{
    const int start = exchange.getFreqStart();
    const int stop = exchange.getFreqStop();
    for (int index = 0; index < ExchangeData::pointCount; ++index) {
        const double frequency = sweepPointFrequency(start, stop, index, true);
        // The cast cuts off the fraction, 1234.9 becoming 1234, so neighbouring points can share a
        // frequency: 100 to 1000 has only 901 whole values for 2000 points.
        exchange.setFreqAxisPoint(index, static_cast<int>(frequency));
        if (clearReadings) {
            for (int ch = 0; ch < ExchangeData::channelCount; ++ch)
                exchange.setChannelPoint(ch, index, 0);
        }
    }
}

void SweepModes::logSweepToggled(bool on)
{
    // Set first, so that the flag is already in place when rebuildFrequencies runs below.
    exchange.setLogSweep(on);
    if (on) {
        // trigger() rather than setChecked(), so that what hangs on the action's triggered signal
        // runs too. Switching the log sweep off leaves the axis as it is.
        auto *logAxis = parent()->findChild<QAction *>(QStringLiteral("actionLogFrequency"));
        if (logAxis && !logAxis->isChecked())
            logAxis->trigger();
    }
    // A running sweep takes the new points as it takes a new start or stop.
    if (sweeping)
        rebuildFrequencies();
}

void SweepModes::singleSweepTriggered(bool on)
{
    // Qt flips the check mark before it emits triggered, so `on` is the new state.
    if (!on) {
        // Unchecked while it runs: as STOP.
        if (singleRunning && startButton->isChecked())
            startButton->click();
        return;
    }
    // The button toggles: with a sweep running, a single click would only stop it. This one ends
    // that sweep, the next one starts the single sweep.
    if (startButton->isChecked())
        startButton->click();
    // sweepStarting reads this during the click. It is cleared right after, so that a later START
    // by hand is an endless sweep again.
    singleAsked = true;
    startButton->click();
    singleAsked = false;
    // START may not have run (no instrument): the action then shows nothing.
    if (!singleRunning)
        singleSweepAction->setChecked(false);
}

void SweepModes::averageChanged(int passes)
{
    if (sweeping)
        exchange.setAverageCount(passes);
}

void SweepModes::sweepStarting()
{
    sweeping = true;
    singleRunning = singleAsked;
    exchange.setAverageCount(averageBox->value());
    // With Avg at 8 a single sweep is limited to 8 passes, enough to fill each point's mean; an
    // endless one gets 0, for no limit.
    exchange.setPassLimit(singleRunning ? averageBox->value() : 0);
    showSingleSweep(singleRunning);
}

// The average count and pass limit in the shared state are left alone here; the next sweepStarting
// sets both anew.
void SweepModes::sweepStopped()
{
    sweeping = false;
    singleRunning = false;
    showSingleSweep(false);
}

bool SweepModes::singleSweepDone()
{
    // Testing singleRunning first keeps an endless sweep, or one already stopped, from counting as
    // done.
    return singleRunning && exchange.isSweepFinished();
}

void SweepModes::showSingleSweep(bool running)
{
    singleSweepAction->setChecked(running);
    logSweepAction->setEnabled(!running);
    averageBox->setEnabled(!running);
    // QProgressBar replaces %p with the percentage; progressFormat brings back the format found at
    // construction.
    progressBar.setFormat(running ? QStringLiteral("Single sweep %p%") : progressFormat);
}

void SweepModes::startButtonEnabledChanged()
{
    singleSweepAction->setEnabled(startButton->isEnabled());
}

bool SweepModes::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == startButton && event->type() == QEvent::EnabledChange)
        startButtonEnabledChanged();
    // The event is only observed: the base returns false, so the button still handles it.
    return QObject::eventFilter(watched, event);
}
