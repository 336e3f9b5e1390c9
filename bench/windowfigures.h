#ifndef TARVELO_WINDOWFIGURES_H
#define TARVELO_WINDOWFIGURES_H

// The figures measured inside the benchmark driver itself, on one real
// MainWindow with its worker thread and the simulator loaded from the
// simulator directory.

#include "simclient.h"

#include <QString>
#include <QVector>

#include <memory>

class MainWindow;
class MainWindowInspector;

// The refresh tick against a bare redraw of the same plot with the same data,
// each followed by the event processing it causes; medians over alternating
// rounds. The tick's own work is measured with the progress and frequency
// unchanged between ticks; "live" rounds are spaced like the ticks of a
// default sweep, so that each also repaints the status bar's indicators.
struct TickFigures
{
    double tickMs = 0.0;
    double replotMs = 0.0;
    int rounds = 0;
    double liveTickMs = 0.0;
    double liveReplotMs = 0.0;
    int liveRounds = 0;
    // Each round's tick over its replot: the ratio's spread.
    QVector<double> ratios;
    QVector<double> liveRatios;
};

// A pointer move over the plot of a full sweep (the cursor readout moves to
// another point and its layer is redrawn) against a bare redraw of the same
// plot, each followed by the event processing it causes; medians over
// alternating rounds.
struct HoverFigures
{
    double moveMs = 0.0;
    double replotMs = 0.0;
    int rounds = 0;
    QVector<double> ratios; // each round's move over its replot
};

// The simulator's own cost of one exchange at Speed Update 1 (a measurement
// request and a read), called directly in a bare loop.
struct TransferFigures
{
    double cpuUs = 0.0;
    double wallUs = 0.0;
};

// A Speed Update 1 sweep (the fastest refresh): the worker loop's pace and
// CPU cost per exchange, and how long a queued event waits for the GUI
// thread meanwhile.
struct FastSweepFigures
{
    double exchangesPerSecond = 0.0;
    double workerCpuUsPerExchange = 0.0;
    int rateSamples = 0;
    double latencyMedianMs = 0.0;
    double latencyP99Ms = 0.0;
    double latencyMaxMs = 0.0;
    int latencySamples = 0;
};

// The worker loop's pace at Speed Update 1 with no transfer time, with each
// point's mean over 64 passes ("Avg 64") against none ("Avg 1"): medians
// over alternating sweeps.
struct AveragingFigures
{
    double plainPerSecond = 0.0;
    double averagedPerSecond = 0.0;
    int rounds = 0;
    QVector<double> ratios; // each round's averaged over its plain rate
};

// The generator page with a key pressed every so often: the worker spends
// nearly all its time in the generator pass's one-second sleep. How long a
// queued event waits for the GUI thread meanwhile.
struct GeneratorPageFigures
{
    double latencyP99Ms = 0.0;
    double latencyMaxMs = 0.0;
    int latencySamples = 0;
    int keysPressed = 0;
    long long settingsSent = 0;
};

class WindowFigures
{
public:
    explicit WindowFigures(const QString &simulatorDirectory);
    ~WindowFigures();

    // Shows the window and waits until the device watch has opened the
    // simulator; false (with a reason) when that fails.
    bool open(QString *error);

    // On the default sweep (rising frequencies), or with start and stop
    // swapped (falling frequencies); `live` adds the live rounds.
    bool measureTick(bool fallingSweep, bool live, TickFigures *figures, QString *error);
    bool measureHover(HoverFigures *figures, QString *error);
    bool measureTransfers(TransferFigures *figures, QString *error);
    // With the simulator's transfers taking `transferUs` each.
    bool measureFastSweep(int transferUs, FastSweepFigures *figures, QString *error);
    bool measureGeneratorPage(GeneratorPageFigures *figures, QString *error);
    // `rounds` sweeps of each, in turns.
    bool measureAveraging(int rounds, AveragingFigures *figures, QString *error);

    // Shows the curves in dB against a reference held from the last sweep,
    // on the log axis, with peak and minimum markers; or clears all that
    // again.
    void setResponseViews(bool on);
    // The "Avg" box: how many passes each point's mean takes in from the
    // next START on (1: off).
    void setAveraging(int passes);

private:
    void setSweepRange(int startHz, int stopHz);
    bool startSweep(int speedUpdate, QString *error);
    void stopSweep();
    bool fillCurves(bool fallingSweep, QString *error);
    void holdWorkerStill();
    void endFilledSweep();

    QString simulatorDirectory;
    SimClient sim;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<MainWindowInspector> inspect;
};

#endif // TARVELO_WINDOWFIGURES_H
