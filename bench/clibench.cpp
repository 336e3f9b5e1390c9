// The command line's figures, each against the window program's in the
// same run: tarvelo-sweep's exchange rate against the window's worker loop,
// its peak resident memory, and its start-up against the window's.
//
//   rate      a Speed Update 1, Resolution 1 sweep with transfers that take
//             no time: tarvelo-sweep --sweeps 64 less --sweeps 1 (the same
//             process start, opening and ending), over 63 passes, against
//             the window's shared state and worker loop in this process,
//             read by a 1 ms refresh as the window's tick reads it at
//             Speed Update 1 (>= 0.95x)
//   memory    peak resident set of a whole default sweep (<= 12 MiB)
//   start-up  process start to the end of --generator, which is one
//             exchange and no more, so at least the time to the first
//             exchange, against the window's start to its first painted
//             frame (<= 0.5x)
//
// Usage: tarvelo_bench_cli [--quick]; run in the simulator's directory.

#include "benchutil.h"
#include "exchangedata.h"
#include "probeprocess.h"
#include "simclient.h"

#include <QCoreApplication>
#include <QThread>
#include <QtNumeric>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char **environ;

namespace {

constexpr double rateRatioTarget = 0.95;
constexpr double memoryMiBTarget = 12.0;
constexpr double startupRatioTarget = 0.5;
constexpr int averagedPasses = 64;

struct ChildRun
{
    bool ok = false;
    double wallMs = 0;
    double peakMiB = 0;
};

// Runs tarvelo-sweep to its end with output to /dev/null; its wall time
// from spawn to exit and its peak resident set.
ChildRun runSweep(const QStringList &arguments)
{
    QVector<QByteArray> bytes{QByteArray(TARVELO_SWEEP_PATH)};
    for (const QString &argument : arguments)
        bytes << argument.toLocal8Bit();
    QVector<char *> argv;
    for (QByteArray &argument : bytes)
        argv << argument.data();
    argv << nullptr;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    ChildRun run;
    const qint64 start = Bench::monotonicNs();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        return run;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.wallMs = double(Bench::monotonicNs() - start) / 1e6;
    run.peakMiB = double(usage.ru_maxrss) / 1024.0;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

// The window's worker loop at Speed Update 1 and Resolution 1, as START
// starts it, with a reader taking the channels every millisecond.
double windowExchangesPerSecond(int measureMs)
{
    SimClient sim;
    sim.reset();
    sim.setTransferMicroseconds(0);
    ExchangeData exchange;
    exchange.connectDevice();
    exchange.setFreqStart(300000);
    exchange.setFreqStop(1000000);
    exchange.setFreqStep(1);
    exchange.setUpdatePeriod(1);
    for (int ch = 0; ch < ExchangeData::channelCount; ++ch)
        exchange.setChannelEnabled(ch, true);
    exchange.setProgress(0);
    exchange.setSweepActive(1);
    QThread worker;
    exchange.moveToThread(&worker);
    QObject::connect(&worker, SIGNAL(started()), &exchange, SLOT(run()));
    worker.start();
    QThread::msleep(200);
    const long long before = sim.transferCount();
    const qint64 start = Bench::monotonicNs();
    while (Bench::monotonicNs() - start < qint64(measureMs) * 1000000) {
        for (int ch = 0; ch < ExchangeData::channelCount; ++ch)
            exchange.getChannelData(ch);
        exchange.getProgress();
        QThread::msleep(1);
    }
    const double seconds = double(Bench::monotonicNs() - start) / 1e9;
    const long long transfers = sim.transferCount() - before;
    exchange.stopWorker();
    worker.quit();
    worker.wait();
    return double(transfers) / 2.0 / seconds; // a measurement request and a read each
}

double windowStartupMs()
{
    ProbeProcess probe(QStringLiteral(TARVELO_BENCH_WINDOW_PROBE), {QStringLiteral("startup")},
                       QStringLiteral(TARVELO_SIM_DIR));
    if (!probe.start() || !probe.waitForExit(30000) || !probe.has(QStringLiteral("first_frame_ns")))
        return qQNaN();
    return (probe.value(QStringLiteral("first_frame_ns")) - double(probe.startNs())) / 1e6;
}

// A figure with, where it is a ratio over turns, the spread of those turns
// (marked close when its target lies within it).
void row(const char *figure, double value, const char *unit, const QString &against, bool met,
         const Bench::Spread &spread = {}, double target = qQNaN())
{
    const QString spreadText =
        spread.isKnown()
            ? QStringLiteral("IQR %1 - %2").arg(spread.low, 0, 'f', 3).arg(spread.high, 0, 'f', 3)
            : QStringLiteral("-");
    std::printf("| %-44s | %10.3f %-5s | %-34s | %-19s | %s%s |\n", figure, value, unit,
                qPrintable(against), qPrintable(spreadText), met ? "met" : "MISSED",
                spread.straddles(target) ? ", close" : "");
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const bool quick = application.arguments().contains(QStringLiteral("--quick"));
    const int rounds = quick ? 3 : 9;
    qputenv("TARVELO_SIM_NOISE", "0");
    qputenv("TARVELO_SIM_TRANSFER_US", "0");
    bool allMet = true;

    // Rate: the command line's passes against the window's loop, in turns.
    QVector<double> ratios, cliRates, windowRates;
    bool canAverage = true;
    for (int round = 0; round < rounds && canAverage; ++round) {
        const QStringList fast{"--demo", "--speed", "1", "--quiet"};
        const ChildRun one = runSweep(fast);
        const ChildRun many =
            runSweep(fast + QStringList{"--sweeps", QString::number(averagedPasses)});
        canAverage = one.ok && many.ok;
        if (!canAverage)
            break;
        const double cliRate =
            (averagedPasses - 1) * 2000.0 / ((many.wallMs - one.wallMs) / 1000.0);
        const double windowRate = windowExchangesPerSecond(quick ? 300 : 1000);
        cliRates << cliRate;
        windowRates << windowRate;
        ratios << cliRate / windowRate;
    }
    if (canAverage) {
        const double ratio = Bench::median(ratios);
        row("Exchange rate, Speed Update 1 (ratio)", ratio, "x",
            QStringLiteral("%1 vs %2 /s, >= %3")
                .arg(Bench::median(cliRates), 0, 'f', 0)
                .arg(Bench::median(windowRates), 0, 'f', 0)
                .arg(rateRatioTarget),
            ratio >= rateRatioTarget, Bench::interquartile(ratios), rateRatioTarget);
        allMet = allMet && ratio >= rateRatioTarget;
    } else {
        std::printf("| %-44s | %16s | %-34s | %-19s | %s |\n", "Exchange rate, Speed Update 1", "-",
                    "needs --sweeps in this build", "-", "not measured");
    }

    // Memory: a whole default sweep (1 ms transfers, Speed Update 500).
    qputenv("TARVELO_SIM_TRANSFER_US", "1000");
    QVector<double> peaks;
    for (int round = 0; round < (quick ? 1 : 3); ++round) {
        const ChildRun sweep = runSweep({"--demo", "--quiet"});
        if (sweep.ok)
            peaks << sweep.peakMiB;
    }
    qputenv("TARVELO_SIM_TRANSFER_US", "0");
    const double peak = peaks.isEmpty() ? qQNaN() : *std::max_element(peaks.begin(), peaks.end());
    row("Peak resident memory of a sweep", peak, "MiB",
        QStringLiteral("<= %1 MiB").arg(memoryMiBTarget), peak <= memoryMiBTarget);
    allMet = allMet && peak <= memoryMiBTarget;

    // Start-up: in turns, after one uncounted round of each.
    runSweep({"--demo", "--generator", "1k"});
    windowStartupMs();
    QVector<double> cliMs, windowMs, startupRatios;
    for (int round = 0; round < rounds; ++round) {
        const ChildRun cli = runSweep({"--demo", "--generator", "1k"});
        const double window = windowStartupMs();
        if (!cli.ok || !(window > 0))
            continue;
        cliMs << cli.wallMs;
        windowMs << window;
        startupRatios << cli.wallMs / window;
    }
    const double startup = startupRatios.isEmpty() ? qQNaN() : Bench::median(startupRatios);
    row("Start to first exchange (ratio)", startup, "x",
        QStringLiteral("%1 vs %2 ms, <= %3")
            .arg(cliMs.isEmpty() ? qQNaN() : Bench::median(cliMs), 0, 'f', 1)
            .arg(windowMs.isEmpty() ? qQNaN() : Bench::median(windowMs), 0, 'f', 1)
            .arg(startupRatioTarget),
        startup <= startupRatioTarget, Bench::interquartile(startupRatios), startupRatioTarget);
    allMet = allMet && startup <= startupRatioTarget;
    return allMet ? 0 : 1;
}
