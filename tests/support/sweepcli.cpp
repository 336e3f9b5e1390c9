#include "sweepcli.h"

#include "patience.h"
#include "reportformat.h"

#include <algorithm>
#include <numeric>

namespace {

constexpr int pointCount = 2000;

// The frequency the worker sends for a point: whole Hz of
// start + (stop - start) / 2000 * point.
qint32 workerHz(int start, int stop, int point)
{
    return ReportFormat::wholeHz(start + ((double(stop) - double(start)) / pointCount) * point);
}

// The window's frequency axis, accumulated point by point and truncated.
QVector<qint64> windowAxis(int start, int stop)
{
    QVector<qint64> axis;
    const double step = double(stop - start) / pointCount;
    double frequency = start;
    for (int i = 0; i < pointCount; ++i) {
        axis << qint64(frequency);
        frequency += step;
    }
    return axis;
}

// The point whose exchange gave point p its readings in the first pass at
// one exchange every `resolution` points: the pass measures point 1 first,
// then every resolution-th point after it; point 0 comes last, at the wrap.
int exchangedPointFor(int p, int resolution)
{
    return p == 0 ? 0 : 1 + (p - 1) / resolution * resolution;
}

} // namespace

QByteArray expectedSweepCsv(const ExpectedSweep &e, const SweepResponse &response)
{
    const QVector<qint64> axis = windowAxis(e.start, e.stop);
    QVector<int> order(pointCount);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return axis[a] < axis[b]; });
    QByteArray csv = "Freq Hz";
    for (const int ch : e.channels)
        csv += ",Chanel" + QByteArray::number(ch + 1);
    csv += '\n';
    for (const int p : order) {
        csv += QByteArray::number(axis[p]);
        const uint32_t hz = uint32_t(workerHz(e.start, e.stop, exchangedPointFor(p, e.resolution)));
        for (const int ch : e.channels)
            csv += ',' + QByteArray::number(response(ch, hz) / e.dividers[ch]);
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
