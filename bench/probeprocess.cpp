/*
 * Runs a probe as a child process and turns the "key value" lines it prints into lists of numbers
 * by key. After start(), the two waiting methods pull in the output; the value getters only look
 * up what has been collected by then. Error output is gathered alongside and ends up in the
 * failure text.
 */
#include "probeprocess.h"

#include "benchutil.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <cmath>

ProbeProcess::ProbeProcess(const QString &program, const QStringList &arguments,
                           const QString &workingDirectory)
    : program(program), arguments(arguments)
{
    // The child inherits the caller's environment, but the entries below override it: a caller
    // that has set the transfer time to 0 still gets a probe running at 1000.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.qpa.*=false"));
    // The simulator's default pace: 1 ms per transfer, as the instrument.
    environment.insert(QStringLiteral("TARVELO_SIM_TRANSFER_US"), QStringLiteral("1000"));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(workingDirectory);
    process.setProgram(program);
    process.setArguments(arguments);
}

bool ProbeProcess::start()
{
    // Taken before the launch, so creating the process counts towards a start-up time measured
    // from here.
    startedNs = Bench::monotonicNs();
    process.start(QIODevice::ReadOnly);
    return process.waitForStarted(10000);
}

void ProbeProcess::collectLines()
{
    // Output arrives in arbitrary pieces; a line without its newline yet stays in partialLine
    // until a later call completes it.
    partialLine += process.readAllStandardOutput();
    errorOutput += process.readAllStandardError();
    int end = 0;
    while ((end = partialLine.indexOf('\n')) >= 0) {
        const QList<QByteArray> fields = partialLine.left(end).simplified().split(' ');
        partialLine.remove(0, end + 1);
        // Anything but a key and one number is skipped, so other text on standard output does no
        // harm.
        if (fields.size() != 2)
            continue;
        bool ok = false;
        const double number = fields[1].toDouble(&ok);
        // A repeated key adds to its list: value() gives the latest number, values() the whole
        // series.
        if (ok)
            results[QString::fromLatin1(fields[0])].append(number);
    }
}

bool ProbeProcess::waitForKey(const QString &key, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // Collecting comes before the checks, so a key already printed is found even if the time
        // is up or the probe has ended.
        collectLines();
        if (results.contains(key))
            return true;
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0 || process.state() == QProcess::NotRunning)
            return false;
        // Waits at most half a second at a time, then looks again at the output, the deadline and
        // the process state.
        process.waitForReadyRead(int(std::min<qint64>(left, 500)));
    }
}

bool ProbeProcess::waitForExit(int timeoutMs)
{
    // waitForFinished() returns false for a process that has already ended, so the state is tested
    // first.
    const bool ended =
        process.state() == QProcess::NotRunning || process.waitForFinished(timeoutMs);
    // Done on a timeout too, so results printed before the kill are kept.
    collectLines();
    if (!ended) {
        process.kill();
        process.waitForFinished(5000);
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

double ProbeProcess::value(const QString &key) const
{
    const QVector<double> all = results.value(key);
    return all.isEmpty() ? std::nan("") : all.last();
}

QVector<double> ProbeProcess::values(const QString &key) const
{
    return results.value(key);
}

QString ProbeProcess::failure() const
{
    QString text = QStringLiteral("%1 %2: ").arg(QFileInfo(program).fileName(),
                                                 arguments.join(QLatin1Char(' ')));
    if (process.state() != QProcess::NotRunning)
        text += QStringLiteral("still running");
    else if (process.exitStatus() != QProcess::NormalExit)
        text += QStringLiteral("crashed");
    else
        text += QStringLiteral("exit code %1").arg(process.exitCode());
    // Appended in brackets, as in "probe startup: exit code 2 (usage: ...)".
    const QString errors = QString::fromLocal8Bit(errorOutput).trimmed();
    if (!errors.isEmpty())
        text += QStringLiteral(" (") + errors + QLatin1Char(')');
    return text;
}
