#include "sweepcli.h"

#include "patience.h"
#include "reportformat.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

constexpr int pointCount = 2000;

// The frequency the worker sends for a point: whole Hz of
// start + (stop - start) / 2000 * point, or of
// start * (stop / start)^(point / 1999) for a logarithmic sweep.
qint32 workerHz(const ExpectedSweep &e, int point)
{
    if (e.logarithmic)
        return qint32(std::llround(e.start * std::pow(double(e.stop) / e.start, point / 1999.0)));
    return ReportFormat::wholeHz(e.start +
                                 ((double(e.stop) - double(e.start)) / pointCount) * point);
}

// The window's frequency axis: accumulated point by point and truncated, or
// the logarithmic points themselves.
QVector<qint64> windowAxis(const ExpectedSweep &e)
{
    QVector<qint64> axis;
    const double step = double(e.stop - e.start) / pointCount;
    double frequency = e.start;
    for (int i = 0; i < pointCount; ++i) {
        axis << (e.logarithmic ? qint64(workerHz(e, i)) : qint64(frequency));
        frequency += step;
    }
    return axis;
}

// The point whose exchange gave point p its readings at one exchange every
// `resolution` points: a measurement of whole passes starts at point 0.
int exchangedPointFor(int p, int resolution)
{
    return p / resolution * resolution;
}

// The mean over the passes of a channel's divided readings at hz.
QByteArray meanText(const ExpectedSweep &e, const SweepResponse &response, int ch, uint32_t hz)
{
    double sum = 0;
    for (int k = 0; k < e.passes; ++k) {
        const int raw = std::clamp(response(ch, hz) + e.driftStep * (k % e.driftPeriod), 0, 1023);
        sum += raw / e.dividers[ch];
    }
    return QByteArray::number(sum / e.passes, 'g', 15);
}

} // namespace

QByteArray expectedSweepCsv(const ExpectedSweep &e, const SweepResponse &response)
{
    const QVector<qint64> axis = windowAxis(e);
    QVector<int> order(pointCount);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return axis[a] < axis[b]; });
    QByteArray csv = "Freq Hz";
    for (const int ch : e.channels)
        csv += ",Chanel" + QByteArray::number(ch + 1);
    csv += '\n';
    for (const int p : order) {
        csv += QByteArray::number(axis[p]);
        const uint32_t hz = uint32_t(workerHz(e, exchangedPointFor(p, e.resolution)));
        for (const int ch : e.channels)
            csv += ',' + meanText(e, response, ch, hz);
        csv += '\n';
    }
    return csv;
}

QString sweepCliPath()
{
    return QStringLiteral(TARVELO_SWEEP_PATH);
}

QProcessEnvironment quietSimulatorEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TARVELO_SIM_NOISE"), QStringLiteral("0"));
    environment.insert(QStringLiteral("TARVELO_SIM_TRANSFER_US"), QStringLiteral("0"));
    return environment;
}

SweepCliRun runSweepCli(const QStringList &arguments, const QProcessEnvironment &environment,
                        const QString &workingDirectory)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    process.start(sweepCliPath(), arguments);
    SweepCliRun run;
    run.finished = process.waitForFinished(patienceMs);
    if (!run.finished) {
        process.kill();
        process.waitForFinished(patienceMs);
    }
    run.status = process.exitStatus();
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}
