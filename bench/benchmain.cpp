// The benchmark driver: measures the program's figures on the real window,
// worker thread and simulator, each against a limit taken in the same run,
// prints one table and exits with 1 when a target is missed.
//
// Figures that need a process of their own (CPU use, start-up, peak memory,
// the cycle time) run the probe programs; the rest run on a window inside
// this process. Nothing else of the benchmark runs during a CPU window or
// during the Speed Update 1 sweeps, which keep both cores busy. The cycle
// measurement mostly sleeps, so the start-up and memory probes and the
// refresh-tick and pointer-move rounds (one thread at a time) run beside it.
//
// Usage: tarvelo_bench [--quick] [--only probes|window|averaging] [--save FILE]
//   --quick  shorter windows and fewer repetitions, for trying it out
//   --only   just the figures of the probe processes, or just those measured
//            on the window in this process (for profiling one of them), or
//            just the worker loop's pace with averaging against without
//   --save   also writes the figures to FILE, one tab-separated line each,
//            for scripts/bench's table of both Qt generations

#include "benchutil.h"
#include "figuretable.h"
#include "measurementtable.h"
#include "probeprocess.h"
#include "referencefile.h"
#include "windowfigures.h"

#include <QApplication>
#include <QDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

struct Plan
{
    int cpuWindowMs = 20000;
    int cycles = 3;
    int startupRounds = 15;
    int memoryHoldMs = 3000;
    // Sweeps of each kind for the averaging figure, whose difference is a
    // few per cent.
    int averagingRounds = 9;
};

// Rows of the table, in the order they are printed.
enum Row {
    TickRow,
    FallingTickRow,
    LiveTickRow,
    HoverRow,
    ViewsTickRow,
    ViewsHoverRow,
    AveragingTickRow,
    ReferenceReadRow,
    RateRow,
    ProgramRow,
    AveragingRateRow,
    CycleRow,
    IdleCpuRow,
    SweepCpuRow,
    StartupRow,
    MemoryRow,
    LatencyRow,
    FastLatencyRow,
    GeneratorLatencyRow,
    HidrawRateRow,
    HidrawPacedRateRow
};

// Targets.
constexpr double tickRatioTarget = 1.10;
// The tick of a running sweep repaints the status bar's indicators too.
constexpr double liveTickRatioTarget = 1.25;
constexpr double hoverRatioTarget = 0.25;
constexpr double exchangeRateTarget = 300000.0;
constexpr double programUsTarget = 3.0;
// The worker keeps each point's mean over 64 passes at little cost.
constexpr double averagingRateRatioTarget = 0.95;
constexpr double cycleRatioTarget = 1.03;
constexpr double idleCpuTarget = 0.5;
constexpr double sweepCpuTarget = 5.0;
// Against the program's form alone on a bare QMainWindow.
constexpr double startupRatioTarget = 1.1;
constexpr double extraMemoryMiBTarget = 15.0;
constexpr double latencyP99MsTarget = 20.0;
// Half the generator pass's one-second sleep: a GUI thread that waited for a
// lock held across the sleep would wait about a whole second.
constexpr double generatorLatencyMaxMsTarget = 500.0;

// The device-bound time of one exchange at Speed Update 500 with 1 ms
// transfers: frequency setting, 5 ms pause, measurement request, read.
constexpr int defaultTransferUs = 1000;
constexpr double idealCycleMs = 2000 * (3 * defaultTransferUs / 1000.0 + 5.0);

const QString simulatorDirectory = QStringLiteral(TARVELO_SIM_DIR);
const QString windowProbe = QStringLiteral(TARVELO_BENCH_WINDOW_PROBE);
const QString minimalProbe = QStringLiteral(TARVELO_BENCH_MINIMAL_PROBE);

void progress(const char *text)
{
    std::fprintf(stderr, "bench: %s\n", text);
    std::fflush(stderr);
}

void measureIdleCpu(const Plan &plan, FigureTable &table)
{
    const QString figure = QStringLiteral("Idle CPU: generator page, connected, no sweep, %1 s")
                               .arg(plan.cpuWindowMs / 1000);
    const QString target = QStringLiteral("<= %1 % of a core").arg(idleCpuTarget);
    ProbeProcess probe(windowProbe, {QStringLiteral("idle"), QString::number(plan.cpuWindowMs)},
                       simulatorDirectory);
    if (!probe.start() || !probe.waitForExit(plan.cpuWindowMs + 30000) ||
        !probe.has(QStringLiteral("cpu_percent"))) {
        table.addFailure(IdleCpuRow, figure, target, probe.failure());
        return;
    }
    const double percent = probe.value(QStringLiteral("cpu_percent"));
    table.add(IdleCpuRow, figure, fixed(percent, 3) + QStringLiteral(" %"),
              QStringLiteral("one core"), target, percent <= idleCpuTarget);
}

struct StartupRuns
{
    QVector<double> windowMs;
    QVector<double> formMs;
    QVector<double> minimalMs;
    // Major page faults up to the first frame, per start: the starts that
    // had to read pages back from disk.
    QVector<double> windowFaults;
    QVector<double> formFaults;
    double warmupFaults = 0.0; // of the three uncounted starts
    QString failure;
};

// One start: the time from starting the process to its first painted frame,
// in ms, and the major page faults it took until then.
struct Startup
{
    double ms = 0.0;
    double majorFaults = 0.0;
};

bool timeStartup(const QString &program, const QStringList &arguments, Startup *startup,
                 QSize *windowSize, QString *failure)
{
    ProbeProcess probe(program, arguments, simulatorDirectory);
    if (!probe.start() || !probe.waitForExit(30000) ||
        !probe.has(QStringLiteral("first_frame_ns"))) {
        *failure = probe.failure();
        return false;
    }
    startup->ms = (probe.value(QStringLiteral("first_frame_ns")) - double(probe.startNs())) / 1e6;
    startup->majorFaults = probe.value(QStringLiteral("major_faults"));
    if (windowSize && probe.has(QStringLiteral("window_width")))
        *windowSize = QSize(int(probe.value(QStringLiteral("window_width"))),
                            int(probe.value(QStringLiteral("window_height"))));
    return true;
}

// The program's window, its form on a bare QMainWindow and the minimal
// program, started in turns, each round in another order; the two
// yardsticks get the program window's size. One unrecorded round first
// warms the file cache and tells that size.
StartupRuns measureStartups(const Plan &plan, QSize *windowSize)
{
    StartupRuns runs;
    const auto yardstickArguments = [windowSize](bool form) {
        QStringList arguments{QStringLiteral("startup"), QString::number(windowSize->width()),
                              QString::number(windowSize->height())};
        if (form)
            arguments << QStringLiteral("form");
        return arguments;
    };
    Startup window, form, minimal;
    const std::function<bool()> starts[3] = {
        [&] {
            return timeStartup(windowProbe, {QStringLiteral("startup")}, &window, windowSize,
                               &runs.failure);
        },
        [&] {
            return timeStartup(minimalProbe, yardstickArguments(true), &form, nullptr,
                               &runs.failure);
        },
        [&] {
            return timeStartup(minimalProbe, yardstickArguments(false), &minimal, nullptr,
                               &runs.failure);
        }};
    if (!starts[0]() || !starts[1]() || !starts[2]())
        return runs;
    runs.warmupFaults = window.majorFaults + form.majorFaults + minimal.majorFaults;
    for (int round = 0; round < plan.startupRounds; ++round) {
        for (int turn = 0; turn < 3; ++turn) {
            if (!starts[(round + turn) % 3]())
                return runs;
        }
        runs.windowMs.append(window.ms);
        runs.formMs.append(form.ms);
        runs.minimalMs.append(minimal.ms);
        runs.windowFaults.append(window.majorFaults);
        runs.formFaults.append(form.majorFaults);
    }
    return runs;
}

// How many starts of the window and of the form read pages back from disk
// (major page faults) before their first frame, and the most any one took:
// such a start is slow for the machine's sake, not the program's.
QString faultsFromDisk(const StartupRuns &runs)
{
    const auto slowStarts = [](const QVector<double> &faults) {
        return std::count_if(faults.cbegin(), faults.cend(), [](double n) { return n > 0; });
    };
    const auto most = [](const QVector<double> &faults) {
        return faults.isEmpty() ? 0.0 : *std::max_element(faults.cbegin(), faults.cend());
    };
    return QStringLiteral("major page faults: %1 in the warm-up starts; then window starts "
                          "with any %2 of %3 (at most %4), form %5 of %6 (at most %7)")
        .arg(runs.warmupFaults)
        .arg(slowStarts(runs.windowFaults))
        .arg(runs.windowFaults.size())
        .arg(most(runs.windowFaults))
        .arg(slowStarts(runs.formFaults))
        .arg(runs.formFaults.size())
        .arg(most(runs.formFaults));
}

void addStartupFigure(const StartupRuns &runs, const Plan &plan, FigureTable &table)
{
    const QString figure =
        QStringLiteral("Start-up to first painted frame (median of %1)").arg(plan.startupRounds);
    const QString target = QStringLiteral("ratio <= %1").arg(startupRatioTarget);
    if (runs.windowMs.size() != plan.startupRounds) {
        table.addFailure(StartupRow, figure, target, runs.failure);
        return;
    }
    const double windowMs = Bench::median(runs.windowMs);
    const double formMs = Bench::median(runs.formMs);
    const double minimalMs = Bench::median(runs.minimalMs);
    const double ratio = windowMs / formMs;
    table.add(StartupRow, figure, fixed(windowMs, 1) + QStringLiteral(" ms"),
              QStringLiteral("the form on a bare QMainWindow: %1 ms (minimal QMainWindow + "
                             "QCustomPlot: %2 ms, ratio %3); %4")
                  .arg(fixed(formMs, 1), fixed(minimalMs, 1), fixed(windowMs / minimalMs, 2),
                       faultsFromDisk(runs)),
              QStringLiteral("ratio %1 <= %2").arg(fixed(ratio, 2)).arg(startupRatioTarget),
              ratio <= startupRatioTarget, ratio,
              Bench::interquartile(Bench::pairedRatios(runs.windowMs, runs.formMs)),
              startupRatioTarget);
}

// The default sweep in a process of its own: its CPU use first, alone; then,
// while it goes on for the cycle measurement, the start-up and minimal
// memory probes and `besideCycles` (light, single-threaded work) beside it.
void measureSweepProcessFigures(const Plan &plan, FigureTable &table,
                                const std::function<void()> &besideCycles)
{
    const QString cpuFigure = QStringLiteral("CPU during a default sweep (Speed Update 500, "
                                             "1 ms transfers), %1 s")
                                  .arg(plan.cpuWindowMs / 1000);
    const QString cpuTarget = QStringLiteral("<= %1 % of a core").arg(sweepCpuTarget);
    const QString cycleFigure =
        QStringLiteral("Full 2000-point cycle, Speed Update 500, 1 ms transfers (median of %1)")
            .arg(plan.cycles);
    const QString cycleTarget = QStringLiteral("ratio <= %1").arg(cycleRatioTarget);
    const QString memoryFigure = QStringLiteral("Peak RSS during a sweep");
    const QString memoryTarget = QStringLiteral("<= +%1 MiB").arg(extraMemoryMiBTarget);

    ProbeProcess sweep(
        windowProbe,
        {QStringLiteral("sweep"), QString::number(plan.cpuWindowMs), QString::number(plan.cycles)},
        simulatorDirectory);
    progress("CPU during a default sweep");
    const bool cpuMeasured =
        sweep.start() && sweep.waitForKey(QStringLiteral("cpu_done"), plan.cpuWindowMs + 30000);
    if (cpuMeasured) {
        const double percent = sweep.value(QStringLiteral("cpu_percent"));
        table.add(SweepCpuRow, cpuFigure, fixed(percent, 2) + QStringLiteral(" %"),
                  QStringLiteral("one core"), cpuTarget, percent <= sweepCpuTarget);
    } else {
        table.addFailure(SweepCpuRow, cpuFigure, cpuTarget, sweep.failure());
    }

    StartupRuns startups;
    double minimalPeakKiB = -1;
    QString minimalFailure;
    if (cpuMeasured) {
        progress("start-up and memory, beside the sweep's cycles");
        QSize windowSize;
        startups = measureStartups(plan, &windowSize);
        if (windowSize.isValid()) {
            ProbeProcess hold(minimalProbe,
                              {QStringLiteral("hold"), QString::number(plan.memoryHoldMs),
                               QString::number(windowSize.width()),
                               QString::number(windowSize.height())},
                              simulatorDirectory);
            if (hold.start() && hold.waitForExit(plan.memoryHoldMs + 30000) &&
                hold.has(QStringLiteral("peak_rss_kib")))
                minimalPeakKiB = hold.value(QStringLiteral("peak_rss_kib"));
            else
                minimalFailure = hold.failure();
        } else {
            minimalFailure = startups.failure;
        }
        besideCycles();
        progress("waiting for the sweep's cycles");
    }
    addStartupFigure(startups, plan, table);

    const int cyclesTimeoutMs = int(plan.cycles * idealCycleMs * 2) + 60000;
    const bool sweepDone = cpuMeasured && sweep.waitForExit(cyclesTimeoutMs);
    const QVector<double> cycleMs = sweep.values(QStringLiteral("cycle_ms"));
    if (sweepDone && cycleMs.size() == plan.cycles) {
        const double medianMs = Bench::median(cycleMs);
        const double ratio = medianMs / idealCycleMs;
        table.add(
            CycleRow, cycleFigure, grouped(medianMs) + QStringLiteral(" ms"),
            QStringLiteral("ideal 2000 x (3 x 1 ms + 5 ms) = %1 ms").arg(grouped(idealCycleMs)),
            QStringLiteral("ratio %1 <= %2").arg(fixed(ratio, 4)).arg(cycleRatioTarget),
            ratio <= cycleRatioTarget, ratio,
            Bench::interquartile(Bench::ratiosTo(cycleMs, idealCycleMs)), cycleRatioTarget);
    } else {
        table.addFailure(CycleRow, cycleFigure, cycleTarget, sweep.failure());
    }

    const double sweepPeakKiB = sweep.value(QStringLiteral("peak_rss_kib"));
    if (sweepDone && sweepPeakKiB > 0 && minimalPeakKiB > 0) {
        const double extraMiB = (sweepPeakKiB - minimalPeakKiB) / 1024.0;
        table.add(MemoryRow, memoryFigure, fixed(sweepPeakKiB / 1024.0, 1) + QStringLiteral(" MiB"),
                  QStringLiteral("minimal program: %1 MiB").arg(fixed(minimalPeakKiB / 1024.0, 1)),
                  QStringLiteral("%1%2 MiB <= +%3 MiB")
                      .arg(extraMiB >= 0 ? QStringLiteral("+") : QString())
                      .arg(fixed(extraMiB, 1))
                      .arg(extraMemoryMiBTarget),
                  extraMiB <= extraMemoryMiBTarget);
    } else {
        table.addFailure(MemoryRow, memoryFigure, memoryTarget,
                         sweepDone ? minimalFailure : sweep.failure());
    }
}

const QString tickFigure =
    QStringLiteral("Refresh tick vs bare replot (4 graphs x 2000 points from the shared state, "
                   "rescale off, redraw)");
const QString liveTickFigure =
    QStringLiteral("Refresh tick of a running sweep (progress and frequency change every tick)");
const QString fallingTickFigure =
    QStringLiteral("Refresh tick vs bare replot, falling sweep (start above stop)");
const QString tickTarget = QStringLiteral("ratio <= %1").arg(tickRatioTarget);
const QString hoverFigure =
    QStringLiteral("Pointer move over a full plot (cursor readout to another point, its layer "
                   "redrawn) vs bare replot");
const QString hoverTarget = QStringLiteral("ratio <= %1").arg(hoverRatioTarget);
const QString rateFigure =
    QStringLiteral("Worker loop: Speed Update 1, Resolution 1, simulator 0 us");
const QString rateTarget = QStringLiteral(">= %1 exchanges/s").arg(grouped(exchangeRateTarget));
const QString programFigure = QStringLiteral("Worker loop: program time per exchange");
const QString programTarget = QStringLiteral("<= %1 us").arg(programUsTarget);
const QString latencyFigure =
    QStringLiteral("GUI-thread latency of a queued event, Speed Update 1 sweep, 1 ms transfers");
const QString fastLatencyFigure =
    QStringLiteral("GUI-thread latency of a queued event, Speed Update 1 sweep, simulator 0 us");

QString latencyText(const FastSweepFigures &figures)
{
    return QStringLiteral("p99 %1 ms (median %2, max %3)")
        .arg(fixed(figures.latencyP99Ms, 2), fixed(figures.latencyMedianMs, 2),
             fixed(figures.latencyMaxMs, 2));
}
const QString latencyTarget = QStringLiteral("p99 <= %1 ms").arg(latencyP99MsTarget);
const QString averagingFigure =
    QStringLiteral("Worker loop exchange rate with averaging 64 vs without (Speed Update 1, "
                   "simulator 0 us)");
const QString averagingTarget = QStringLiteral("ratio >= %1").arg(averagingRateRatioTarget);

// A row of something done to the plot (median `ms` over `rounds`) against a
// bare replot of it in the same rounds, with a target for their ratio.
// `ratios` are the rounds' own, for the spread.
void addAgainstReplot(FigureTable &table, int row, const QString &figure, int rounds,
                      const QString &what, double ms, double replotMs,
                      const QVector<double> &ratios, double ratioTarget)
{
    const double ratio = ms / replotMs;
    table.add(row, figure + QStringLiteral(", median of %1").arg(rounds),
              QStringLiteral("%1 %2 ms").arg(what, fixed(ms, 3)),
              QStringLiteral("bare replot %1 ms").arg(fixed(replotMs, 3)),
              QStringLiteral("ratio %1 <= %2").arg(fixed(ratio, 3)).arg(ratioTarget),
              ratio <= ratioTarget, ratio, Bench::interquartile(ratios), ratioTarget);
}

// "Open reference…" reading a saved sweep (2000 rows of four channels, as
// "Save data…" writes them), against the refresh tick measured in the same
// run: opening a file may cost no more than one tick.
void measureReferenceRead(double tickMs, FigureTable &table, int rounds)
{
    progress("reading a saved sweep as a reference");
    const QStringList names{QStringLiteral("Chanel1"), QStringLiteral("Chanel2"),
                            QStringLiteral("Chanel3"), QStringLiteral("Chanel4")};
    MeasurementTable saved;
    saved.header = QStringList{QStringLiteral("Freq Hz")} + names;
    saved.columns.resize(names.size());
    for (int point = 0; point < 2000; ++point) {
        saved.frequencies << 300000.0 + 350.0 * point;
        for (int ch = 0; ch < names.size(); ++ch)
            saved.columns[ch] << double((point * 7 + ch * 131) % 1024);
    }
    const QByteArray content = tableAsCsv(saved);
    QVector<double> samples;
    for (int round = 0; round < rounds; ++round) {
        const qint64 start = Bench::monotonicNs();
        const ReferenceFile file = readReferenceFile(content, names);
        samples << double(Bench::monotonicNs() - start) / 1e6;
        if (!file.isRead() || file.frequencies.size() != 2000) {
            table.addFailure(ReferenceReadRow, QStringLiteral("Reading a saved sweep"),
                             QStringLiteral("<= 1 tick"), file.error);
            return;
        }
    }
    const double ms = Bench::median(samples);
    const double ratio = ms / tickMs;
    table.add(ReferenceReadRow,
              QStringLiteral("Reading a saved sweep as the reference (2000 rows x 4 channels, "
                             "%1 bytes of CSV), median of %2")
                  .arg(content.size())
                  .arg(rounds),
              QStringLiteral("read %1 ms").arg(fixed(ms, 3)),
              QStringLiteral("refresh tick %1 ms").arg(fixed(tickMs, 3)),
              QStringLiteral("ratio %1 <= 1").arg(fixed(ratio, 3)), ratio <= 1.0, ratio,
              Bench::interquartile(Bench::ratiosTo(samples, tickMs)), 1.0);
}

// The refresh tick on the default sweep and on a falling one, and the tick
// of a running sweep with its status-bar repaint.
void measureTicks(WindowFigures &figures, FigureTable &table)
{
    for (const bool falling : {false, true}) {
        progress(falling ? "refresh tick against a bare replot, falling sweep"
                         : "refresh tick against a bare replot");
        const int row = falling ? FallingTickRow : TickRow;
        const QString figure = falling ? fallingTickFigure : tickFigure;
        TickFigures tick;
        QString error;
        if (!figures.measureTick(falling, !falling, &tick, &error)) {
            table.addFailure(row, figure, tickTarget, error);
            continue;
        }
        addAgainstReplot(table, row, figure, tick.rounds, QStringLiteral("tick"), tick.tickMs,
                         tick.replotMs, tick.ratios, tickRatioTarget);
        if (!falling)
            measureReferenceRead(tick.tickMs, table, tick.rounds);
        if (!falling)
            addAgainstReplot(table, LiveTickRow, liveTickFigure, tick.liveRounds,
                             QStringLiteral("tick"), tick.liveTickMs, tick.liveReplotMs,
                             tick.liveRatios, liveTickRatioTarget);
    }
}

// What a pointer move over the plot costs, against a redraw of the whole plot.
void measureHover(WindowFigures &figures, FigureTable &table)
{
    progress("pointer moves against a bare replot");
    HoverFigures hover;
    QString error;
    if (!figures.measureHover(&hover, &error)) {
        table.addFailure(HoverRow, hoverFigure, hoverTarget, error);
        return;
    }
    addAgainstReplot(table, HoverRow, hoverFigure, hover.rounds, QStringLiteral("move"),
                     hover.moveMs, hover.replotMs, hover.ratios, hoverRatioTarget);
}

// The same two with dB against a held reference and both kinds of markers on.
// The refresh tick while every point shows the mean of its last 64 readings.
void measureAveragingTick(WindowFigures &figures, FigureTable &table)
{
    const QString averaging = QStringLiteral(", averaging 64 passes");
    progress("refresh tick against a bare replot, averaging 64 passes");
    figures.setAveraging(64);
    TickFigures tick;
    QString error;
    if (figures.measureTick(false, false, &tick, &error))
        addAgainstReplot(table, AveragingTickRow, tickFigure + averaging, tick.rounds,
                         QStringLiteral("tick"), tick.tickMs, tick.replotMs, tick.ratios,
                         tickRatioTarget);
    else
        table.addFailure(AveragingTickRow, tickFigure + averaging, tickTarget, error);
    figures.setAveraging(1);
}

void measureViews(WindowFigures &figures, FigureTable &table)
{
    const QString views = QStringLiteral(
        ", in dB against a reference, log axis, peak and minimum markers with their table");
    progress("refresh tick and pointer moves with the response views on");
    figures.setResponseViews(true);
    TickFigures tick;
    HoverFigures hover;
    QString error;
    if (figures.measureTick(false, false, &tick, &error))
        addAgainstReplot(table, ViewsTickRow, tickFigure + views, tick.rounds,
                         QStringLiteral("tick"), tick.tickMs, tick.replotMs, tick.ratios,
                         tickRatioTarget);
    else
        table.addFailure(ViewsTickRow, tickFigure + views, tickTarget, error);
    if (figures.measureHover(&hover, &error))
        addAgainstReplot(table, ViewsHoverRow, hoverFigure + views, hover.rounds,
                         QStringLiteral("move"), hover.moveMs, hover.replotMs, hover.ratios,
                         hoverRatioTarget);
    else
        table.addFailure(ViewsHoverRow, hoverFigure + views, hoverTarget, error);
    figures.setResponseViews(false);
}

// The worker loop at its fastest (no transfer time), then the GUI thread's
// latency during a Speed Update 1 sweep with the simulator's 1 ms transfers:
// both keep the cores busy, so nothing else runs beside them.
void measureFastSweeps(WindowFigures &figures, FigureTable &table)
{
    progress("worker loop at Speed Update 1");
    TransferFigures transfers;
    FastSweepFigures fast;
    QString error;
    if (figures.measureTransfers(&transfers, &error) &&
        figures.measureFastSweep(0, &fast, &error)) {
        table.add(RateRow, rateFigure + QStringLiteral(", median of %1").arg(fast.rateSamples),
                  grouped(fast.exchangesPerSecond) + QStringLiteral(" exchanges/s"),
                  QStringLiteral("-"), QStringLiteral(">= %1 /s").arg(grouped(exchangeRateTarget)),
                  fast.exchangesPerSecond >= exchangeRateTarget);
        const double programUs = fast.workerCpuUsPerExchange - transfers.cpuUs;
        table.add(ProgramRow, programFigure, fixed(programUs, 3) + QStringLiteral(" us"),
                  QStringLiteral("worker thread %1 us CPU - simulator %2 us (bare loop)")
                      .arg(fixed(fast.workerCpuUsPerExchange, 3), fixed(transfers.cpuUs, 3)),
                  QStringLiteral("<= %1 us").arg(programUsTarget), programUs <= programUsTarget);
        table.addInfo(FastLatencyRow,
                      fastLatencyFigure + QStringLiteral(", %1 events").arg(fast.latencySamples),
                      latencyText(fast), QStringLiteral("-"), QStringLiteral("(reported)"));
    } else {
        table.addFailure(RateRow, rateFigure, rateTarget, error);
        table.addFailure(ProgramRow, programFigure, programTarget, error);
    }

    progress("GUI latency during a Speed Update 1 sweep");
    FastSweepFigures paced;
    if (figures.measureFastSweep(defaultTransferUs, &paced, &error)) {
        table.add(LatencyRow,
                  latencyFigure + QStringLiteral(", %1 events").arg(paced.latencySamples),
                  latencyText(paced), QStringLiteral("-"), latencyTarget,
                  paced.latencyP99Ms <= latencyP99MsTarget);
    } else {
        table.addFailure(LatencyRow, latencyFigure, latencyTarget, error);
    }
}

// The worker loop at its fastest with each point's mean over 64 passes,
// against the same loop without averaging, in alternating sweeps.
void measureAveragingRate(const Plan &plan, WindowFigures &figures, FigureTable &table)
{
    progress("worker loop at Speed Update 1, averaging 64 against 1");
    AveragingFigures averaging;
    QString error;
    if (!figures.measureAveraging(plan.averagingRounds, &averaging, &error)) {
        table.addFailure(AveragingRateRow, averagingFigure, averagingTarget, error);
        return;
    }
    const double ratio = averaging.averagedPerSecond / averaging.plainPerSecond;
    table.add(AveragingRateRow,
              averagingFigure + QStringLiteral(", median of %1").arg(averaging.rounds),
              grouped(averaging.averagedPerSecond) + QStringLiteral(" exchanges/s"),
              QStringLiteral("without %1 /s").arg(grouped(averaging.plainPerSecond)),
              QStringLiteral("ratio %1 >= %2").arg(fixed(ratio, 3)).arg(averagingRateRatioTarget),
              ratio >= averagingRateRatioTarget, ratio, Bench::interquartile(averaging.ratios),
              averagingRateRatioTarget);
}

// The worker loop at Speed Update 1 through the real hidapi library and the
// emulated hidraw device, in turns with the drop-in simulator in the same
// probe process; reported, with no target (the emulation's ioctls cross a
// socket to umockdev's thread, which no user's machine does).
void measureHidrawRates(const Plan &plan, FigureTable &table)
{
#ifdef TARVELO_BENCH_HIDRAW_PROBE
    const int rounds = plan.cycles * 3;
    for (const int transferUs : {0, defaultTransferUs}) {
        progress(transferUs == 0 ? "real hidapi + emulated hidraw, 0 us transfers"
                                 : "real hidapi + emulated hidraw, 1 ms transfers");
        const int row = transferUs == 0 ? HidrawRateRow : HidrawPacedRateRow;
        const QString figure = QStringLiteral("Worker loop, Speed Update 1, %1 us transfers: real "
                                              "hidapi + emulated hidraw (median of %2)")
                                   .arg(transferUs)
                                   .arg(rounds);
        ProbeProcess probe(
            QStringLiteral(TARVELO_BENCH_HIDRAW_PROBE),
            {QString::number(transferUs), QStringLiteral("1000"), QString::number(rounds)},
            simulatorDirectory);
        if (!probe.start() || !probe.waitForExit(rounds * 10000 + 60000) ||
            probe.values(QStringLiteral("hidraw_exchanges_per_s")).size() != rounds) {
            table.addFailure(row, figure, QStringLiteral("(reported)"), probe.failure());
            continue;
        }
        const QVector<double> hidrawRates = probe.values(QStringLiteral("hidraw_exchanges_per_s"));
        const QVector<double> dropInRates = probe.values(QStringLiteral("dropin_exchanges_per_s"));
        const double viaHidraw = Bench::median(hidrawRates);
        const double viaDropIn = Bench::median(dropInRates);
        table.addInfo(row, figure, grouped(viaHidraw) + QStringLiteral(" exchanges/s"),
                      QStringLiteral("drop-in simulator: %1 /s").arg(grouped(viaDropIn)),
                      QStringLiteral("ratio %1 (reported)").arg(fixed(viaHidraw / viaDropIn, 3)),
                      viaHidraw / viaDropIn,
                      Bench::interquartile(Bench::pairedRatios(hidrawRates, dropInRates)));
    }
#else
    Q_UNUSED(plan)
    Q_UNUSED(table)
#endif
}

const QString generatorLatencyFigure =
    QStringLiteral("GUI-thread latency of a queued event, generator page, a key every 50 ms");
const QString generatorLatencyTarget =
    QStringLiteral("max <= %1 ms").arg(generatorLatencyMaxMsTarget);

void measureGeneratorPage(WindowFigures &figures, FigureTable &table)
{
    progress("GUI latency on the generator page");
    GeneratorPageFigures page;
    QString error;
    if (!figures.measureGeneratorPage(&page, &error)) {
        table.addFailure(GeneratorLatencyRow, generatorLatencyFigure, generatorLatencyTarget,
                         error);
        return;
    }
    table.add(GeneratorLatencyRow,
              generatorLatencyFigure + QStringLiteral(", %1 events, %2 keys, %3 settings sent")
                                           .arg(page.latencySamples)
                                           .arg(page.keysPressed)
                                           .arg(page.settingsSent),
              QStringLiteral("max %1 ms (p99 %2)")
                  .arg(fixed(page.latencyMaxMs, 2), fixed(page.latencyP99Ms, 2)),
              QStringLiteral("-"), generatorLatencyTarget,
              page.latencyMaxMs <= generatorLatencyMaxMsTarget);
}

void addWindowFailure(const QString &error, FigureTable &table)
{
    table.addFailure(TickRow, tickFigure, tickTarget, error);
    table.addFailure(FallingTickRow, fallingTickFigure, tickTarget, error);
    table.addFailure(HoverRow, hoverFigure, hoverTarget, error);
    table.addFailure(RateRow, rateFigure, rateTarget, error);
    table.addFailure(ProgramRow, programFigure, programTarget, error);
    table.addFailure(AveragingRateRow, averagingFigure, averagingTarget, error);
    table.addFailure(LatencyRow, latencyFigure, latencyTarget, error);
    table.addFailure(GeneratorLatencyRow, generatorLatencyFigure, generatorLatencyTarget, error);
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        qputenv("QT_LOGGING_RULES", "qt.qpa.*=false");
    QApplication application(argc, argv);
    // The program finds hidapi in its working directory: here, the simulator.
    if (!QDir::setCurrent(simulatorDirectory)) {
        std::fprintf(stderr, "bench: no simulator directory %s\n", TARVELO_SIM_DIR);
        return 2;
    }

    const QStringList arguments = application.arguments();
    Plan plan;
    if (arguments.contains(QStringLiteral("--quick")))
        plan = Plan{5000, 1, 5, 2000, 2};
    const int onlyAt = arguments.indexOf(QStringLiteral("--only"));
    const QString only = onlyAt > 0 ? arguments.value(onlyAt + 1) : QString();
    const int saveAt = arguments.indexOf(QStringLiteral("--save"));
    const QString savePath = saveAt > 0 ? arguments.value(saveAt + 1) : QString();
    const bool averagingOnly = only == QLatin1String("averaging");
    if ((!only.isEmpty() && only != QLatin1String("probes") && only != QLatin1String("window") &&
         !averagingOnly) ||
        (saveAt > 0 && savePath.isEmpty())) {
        std::fprintf(
            stderr,
            "usage: tarvelo_bench [--quick] [--only probes|window|averaging] [--save FILE]\n");
        return 2;
    }

    FigureTable table;
    const bool withProbes = only.isEmpty() || only == QLatin1String("probes");
    const bool withWindow = only.isEmpty() || only == QLatin1String("window");
    if (averagingOnly) {
        WindowFigures figures(simulatorDirectory);
        QString error;
        if (figures.open(&error))
            measureAveragingRate(plan, figures, table);
        else
            table.addFailure(AveragingRateRow, averagingFigure, averagingTarget, error);
    }
    // The window of this process: opened beside the sweep's cycles, after
    // the CPU windows, so that nothing of it runs during those.
    std::unique_ptr<WindowFigures> window;
    QString windowError;
    const auto openWindowAndMeasureTicks = [&] {
        window = std::make_unique<WindowFigures>(simulatorDirectory);
        if (window->open(&windowError)) {
            measureTicks(*window, table);
            measureHover(*window, table);
            measureViews(*window, table);
            measureAveragingTick(*window, table);
        } else
            window.reset();
    };

    if (withProbes) {
        progress("idle CPU");
        measureIdleCpu(plan, table);
        measureSweepProcessFigures(plan, table, [&] {
            if (withWindow)
                openWindowAndMeasureTicks();
        });
    }
    if (withWindow) {
        if (!window && windowError.isEmpty())
            openWindowAndMeasureTicks();
        if (window) {
            measureFastSweeps(*window, table);
            measureAveragingRate(plan, *window, table);
            measureGeneratorPage(*window, table);
        } else
            addWindowFailure(windowError, table);
    }
    window.reset();
    // A process of its own, alone: it keeps both cores busy.
    if (withProbes)
        measureHidrawRates(plan, table);

    std::printf("\n");
    table.print();
    if (!savePath.isEmpty() && !table.save(savePath))
        std::fprintf(stderr, "bench: could not write %s\n", qPrintable(savePath));
    const bool met = table.allMet();
    std::printf("\n%s\n", met ? "All targets met." : "A target was missed.");
    std::fflush(stdout);
    return met ? 0 : 1;
}
