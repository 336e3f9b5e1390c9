#ifndef TARVELO_SWEEPWINDOWTESTHELPERS_H
#define TARVELO_SWEEPWINDOWTESTHELPERS_H

// Helpers shared by the window tests that run sweeps against the simulator:
// one window per test class, the device watch driven by hand, the plot's
// graphs read back, and the idle state that every way of ending a sweep
// leaves behind.

#include "mainwindowinspector.h"
#include "patience.h"
#include "simclient.h"

#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QtTest>

#include <memory>

namespace SweepWindowTest {

// A shown window with its worker loop running.
class WindowFixture
{
public:
    bool open()
    {
        window = std::make_unique<MainWindow>();
        inspect = std::make_unique<MainWindowInspector>(*window);
        window->show();
        return QTest::qWaitForWindowExposed(window.get(), patienceMs) &&
               QTest::qWaitFor([this] { return workerRunning(); }, patienceMs);
    }

    // Ends a running sweep and destroys the window. The worker must have
    // entered its loop first: the window waits for it to leave. False when
    // the worker had not been seen running.
    bool close()
    {
        if (!window)
            return true;
        if (inspect->ui().pushButton->isChecked())
            inspect->ui().pushButton->click();
        const bool running = QTest::qWaitFor([this] { return workerRunning(); }, patienceMs);
        inspect.reset();
        window.reset();
        return running;
    }

    bool workerRunning() const
    {
        return inspect->exchange().getWorkerState() == ExchangeData::Running;
    }

    std::unique_ptr<MainWindow> window;
    std::unique_ptr<MainWindowInspector> inspect;
};

// Runs the device watch by hand until the window shows the instrument ready
// (the tick that opens it, then the one that confirms it).
inline bool tickUntilReady(const MainWindowInspector &inspect)
{
    for (int tick = 0; tick < 3 && !inspect.ui().pushButton->isEnabled(); ++tick)
        inspect.deviceTick();
    return inspect.ui().pushButton->isEnabled() &&
           inspect.statusLabel().text() == QLatin1String("Connect Device");
}

// Clicks a check box on its indicator: a click elsewhere on a check box
// stretched by its layout does nothing.
inline void clickCheckBox(QCheckBox *box)
{
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect target = box->style()->subElementRect(QStyle::SE_CheckBoxClickRect, &option, box);
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, target.center());
}

inline void clickStartStop(const MainWindowInspector &inspect)
{
    QTest::mouseClick(inspect.ui().pushButton, Qt::LeftButton);
}

// True once the worker has advanced to the given point of the sweep.
inline bool waitForPoint(const MainWindowInspector &inspect, int point, int timeoutMs = patienceMs)
{
    return QTest::qWaitFor([&] { return inspect.exchange().getProgress() >= point; }, timeoutMs);
}

// The worker is in generator mode when a new generator frequency reaches the
// instrument (a sweep would keep retuning it to sweep points instead).
inline bool reachesGeneratorMode(const MainWindowInspector &inspect, const SimClient &sim, int hz)
{
    inspect.exchange().setGenFreq(hz);
    return QTest::qWaitFor([&] { return sim.generatorFrequency() == uint32_t(hz); }, patienceMs);
}

inline QVector<double> graphKeys(const QCPGraph *graph)
{
    QVector<double> keys;
    for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it)
        keys << it->key;
    return keys;
}

inline QVector<double> graphValues(const QCPGraph *graph)
{
    QVector<double> values;
    for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it)
        values << it->value;
    return values;
}

// What is wrong with the window as a sweep that has just ended should leave
// it; empty when nothing is.
inline QString idleMismatches(const MainWindowInspector &inspect)
{
    const Ui::MainWindow &ui = inspect.ui();
    QStringList wrong;
    const auto expect = [&wrong](bool holds, const char *what) {
        if (!holds)
            wrong << QString::fromLatin1(what);
    };
    expect(!inspect.refreshTimer()->isActive(), "the refresh timer still runs");
    expect(!ui.pushButton->isChecked(), "START/STOP is still checked");
    expect(ui.pushButton->text() == QLatin1String("START"), "the button does not read START");
    expect(ui.spinBoxFreqStart->isEnabled() && ui.spinBoxFreqStop->isEnabled() &&
               ui.spinBoxFreqStep->isEnabled(),
           "a sweep spin box is disabled");
    expect(ui.checkBoxScaled->isEnabled(), "Scaled is disabled");
    expect(ui.checkBoxC1->isEnabled() && ui.checkBoxC2->isEnabled() && ui.checkBoxC3->isEnabled() &&
               ui.checkBoxC4->isEnabled(),
           "a channel check box is disabled");
    expect(ui.widgetCustomPlot->graphCount() == 0, "graphs are left in the plot");
    expect(inspect.progressBar().isHidden(), "the progress bar is shown");
    expect(inspect.freqLabel().isHidden(), "the frequency label is shown");
    expect(inspect.exchange().getSweepActive() == 0, "the sweep flag is still set");
    return wrong.join(QStringLiteral("; "));
}

} // namespace SweepWindowTest

#endif // TARVELO_SWEEPWINDOWTESTHELPERS_H
