#include "clibeside.h"

#include "instrumentmodel.h"
#include "patience.h"
#include "sweepcli.h"

#include <QFile>
#include <QProcess>
#include <QTest>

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
{
    poll.setInterval(200);
    connect(&poll, &QTimer::timeout, this, [this] {
        if (running && checkRun() && why.isEmpty())
            startRun();
    });
}

CliBeside::~CliBeside()
{
    stop();
}

void CliBeside::start()
{
    startRun();
    poll.start();
}

QByteArray CliBeside::readFile(const char *name) const
{
    QFile file(files.filePath(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void CliBeside::startRun()
{
    for (const char *name : {"out", "err", "pid", "code"})
        QFile::remove(files.filePath(QLatin1String(name)));
    // The exit code appears last, whole: written beside, then renamed.
    const QString script = QStringLiteral(
        "cd \"$1\"; shift; TARVELO_SIM_NOISE=0 TARVELO_SIM_TRANSFER_US=200 \"$@\" >out 2>err & "
        "echo $! >pid.tmp; mv pid.tmp pid; wait $!; echo $? >code.tmp; mv code.tmp code");
    running = QProcess::startDetached(
        QStringLiteral("/bin/sh"),
        QStringList{"-c", script, "sh", files.path(), sweepCliPath()} + arguments);
    if (!running && why.isEmpty())
        why = QStringLiteral("tarvelo-sweep could not be started");
}

bool CliBeside::checkRun()
{
    const QByteArray code = readFile("code");
    if (code.isEmpty())
        return false;
    running = false;
    const int exitCode = code.trimmed().toInt();
    const QByteArray out = readFile("out");
    // A signal sent as the run was writing its table and leaving comes too
    // late to stop it: the run then counts as ended by itself.
    if (stopping && exitCode == 0 && out == expected)
        stopping = false;
    const int wanted = stopping ? 130 : 0;
    if (why.isEmpty() && exitCode != wanted)
        why = QStringLiteral("tarvelo-sweep ended with %1 instead of %2: %3")
                  .arg(exitCode)
                  .arg(wanted)
                  .arg(QString::fromLocal8Bit(readFile("err")));
    else if (why.isEmpty() && out != (stopping ? QByteArray() : expected))
        why = QStringLiteral("tarvelo-sweep wrote %1 bytes that are not the simulator's answers")
                  .arg(out.size());
    if (!stopping)
        ++finishedRuns;
    return true;
}

void CliBeside::stop()
{
    poll.stop();
    if (!running)
        return;
    stopping = true;
    // The process id is written right after the start.
    const bool started = QTest::qWaitFor(
        [this] { return !readFile("pid").isEmpty() || !readFile("code").isEmpty(); }, patienceMs);
    Q_UNUSED(started) // without a process id, the wait for the exit code below fails
    const pid_t pid = pid_t(readFile("pid").trimmed().toLongLong());
    if (pid > 0 && readFile("code").isEmpty())
        ::kill(pid, SIGINT);
    else
        stopping = false; // it had ended by itself
    if (!QTest::qWaitFor([this] { return checkRun(); }, patienceMs) && why.isEmpty())
        why = QStringLiteral("tarvelo-sweep did not end after SIGINT");
}
