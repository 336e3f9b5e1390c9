#ifndef TARVELO_SWEEPCLI_H
#define TARVELO_SWEEPCLI_H

// Runs tarvelo-sweep, the command line, as a process of its own and keeps
// what it wrote and how it ended.

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>
#include <functional>

struct SweepCliRun
{
    bool finished = false; // within the patience
    QProcess::ExitStatus status = QProcess::CrashExit;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

QString sweepCliPath();

// The environment of the tests plus the simulator's settings for a process
// of its own: no noise, transfers that take no time (simcontrol.h).
QProcessEnvironment quietSimulatorEnvironment();

// Runs it to its end (or the patience) in `workingDirectory` (the test's
// own when empty).
SweepCliRun runSweepCli(const QStringList &arguments,
                        const QProcessEnvironment &environment = quietSimulatorEnvironment(),
                        const QString &workingDirectory = QString());

// A sweep as the test asks for it, and what the instrument answers: its
// noise-free reading of channel ch at hz.
struct ExpectedSweep
{
    int start = 300000;
    int stop = 1000000;
    int resolution = 1;
    QVector<int> channels{0, 1, 2, 3};
    int dividers[4] = {1, 1, 1, 1};
    bool logarithmic = false;
    int passes = 1;
    // The simulator's drift (set_drift): the k-th answer at a frequency
    // reads step * (k mod period) counts more.
    int driftStep = 0;
    int driftPeriod = 1;
};
using SweepResponse = std::function<int(int ch, uint32_t hz)>;

// The CSV of "Save data…" for that sweep's passes: the window's frequency
// axis, and at each point the mean over the passes of the divided readings
// of the exchange that gave the point its readings, in rising frequency.
QByteArray expectedSweepCsv(const ExpectedSweep &sweep, const SweepResponse &response);

#endif // TARVELO_SWEEPCLI_H
