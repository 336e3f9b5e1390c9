#include "clibeside.h"

#include "instrumentmodel.h"
#include "patience.h"
#include "sweepcli.h"

#include <csignal>

namespace {

// A sweep of a few seconds: 2000 exchanges at Speed Update 100 (a 1 ms
// pause) with 200 us transfers.
const QStringList arguments = {"--demo", "--start", "20k",   "--stop",  "2M",  "--channels",
                               "1,3,4",  "--att",   "2,1,5", "--speed", "100", "--quiet"};

ExpectedSweep expectedSweep()
{
    ExpectedSweep sweep;
    sweep.start = 20000;
    sweep.stop = 2000000;
    sweep.channels = {0, 2, 3};
    sweep.dividers[0] = 2;
    sweep.dividers[3] = 5;
    return sweep;
}

} // namespace

CliBeside::CliBeside()
    : expected(expectedSweepCsv(
          expectedSweep(), [](int ch, uint32_t hz) { return InstrumentModel::response(ch, hz); }))
{}

CliBeside::~CliBeside()
{
    if (process && process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(patienceMs);
    }
}

void CliBeside::start()
{
    startRun();
}

void CliBeside::startRun()
{
    process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TARVELO_SIM_NOISE"), QStringLiteral("0"));
    environment.insert(QStringLiteral("TARVELO_SIM_TRANSFER_US"), QStringLiteral("200"));
    process->setProcessEnvironment(environment);
    connect(process.get(), qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            [this](int exitCode, QProcess::ExitStatus status) { checkRun(exitCode, status); });
    process->start(sweepCliPath(), arguments);
}

void CliBeside::checkRun(int exitCode, QProcess::ExitStatus status)
{
    const QByteArray out = process->readAllStandardOutput();
    const QByteArray err = process->readAllStandardError();
    const int wanted = stopping ? 130 : 0;
    if (why.isEmpty() && (status != QProcess::NormalExit || exitCode != wanted))
        why = QStringLiteral("tarvelo-sweep ended with %1 instead of %2: %3")
                  .arg(status == QProcess::NormalExit ? QString::number(exitCode)
                                                      : QStringLiteral("a crash"))
                  .arg(wanted)
                  .arg(QString::fromLocal8Bit(err));
    else if (why.isEmpty() && out != (stopping ? QByteArray() : expected))
        why = QStringLiteral("tarvelo-sweep wrote %1 bytes that are not the simulator's answers")
                  .arg(out.size());
    if (!stopping)
        ++finishedRuns;
    process->deleteLater();
    process.release();
    if (!stopping && why.isEmpty())
        startRun();
}

void CliBeside::stop()
{
    if (!process || process->state() == QProcess::NotRunning)
        return;
    stopping = true;
    QProcess *running = process.get();
    ::kill(pid_t(running->processId()), SIGINT);
    if (!running->waitForFinished(patienceMs) && why.isEmpty())
        why = QStringLiteral("tarvelo-sweep did not end after SIGINT");
}
