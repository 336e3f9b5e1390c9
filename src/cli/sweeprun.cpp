#include "sweeprun.h"

#include "exchangedata.h"
#include "instrumentopening.h"
#include "measurementtable.h"
#include "progressline.h"
#include "sweeppasses.h"
#include "wholefile.h"

#include <QEventLoop>
#include <QFile>
#include <QFileDevice>
#include <QThread>
#include <QTimer>

#include <cstdio>

namespace {

// How often the run looks at the worker: progress, a lost instrument, the
// end of the last pass.
constexpr int pollMs = 50;
// While waiting for the worker to leave its loop.
constexpr int stopPollMs = 2;

const QStringList channelNames = {QStringLiteral("Chanel1"), QStringLiteral("Chanel2"),
                                  QStringLiteral("Chanel3"), QStringLiteral("Chanel4")};

void printError(const QString &message)
{
    std::fprintf(stderr, "tarvelo-sweep: %s\n", qPrintable(message));
}

// The worker is in sweep mode from its first pass to its last and sees a
// stop request at the top of its next pass, at once. stopWorker() would
// poll once a second; here the same handshake is polled more often. A
// worker that has not begun its loop yet is stopped by stopWorker(), which
// then returns at once.
void stopWorkerPromptly(ExchangeData &exchange)
{
    if (exchange.getWorkerState() != ExchangeData::Running) {
        exchange.stopWorker();
        return;
    }
    exchange.setWorkerState(ExchangeData::StopRequested);
    while (exchange.getWorkerState() != ExchangeData::Idle)
        QThread::msleep(stopPollMs);
}

} // namespace

SweepRun::SweepRun(const SweepOptions &options, const QString &library, ProgressLine &progress)
    : options(options), library(library), progress(progress)
{}

void SweepRun::interrupt(int exitCode)
{
    interruptCode = exitCode;
}

int SweepRun::exec()
{
    ExchangeData exchange;
    const InstrumentOpening opening = openInstrument(exchange, library, options.devicePath);
    if (!opening.opened) {
        printError(opening.error);
        return NoInstrument;
    }
    SweepPasses passes(exchange, options.sweeps, options.logarithmic);
    configure(exchange, passes);

    QThread worker;
    worker.setObjectName(QStringLiteral("exchange worker"));
    exchange.moveToThread(&worker);
    connect(&worker, SIGNAL(started()), &exchange, SLOT(run()));
    worker.start();

    const int code = measure(exchange, passes);
    stopWorkerPromptly(exchange);
    worker.quit();
    worker.wait();
    progress.clear();

    if (code != Done) {
        if (code == InstrumentLost)
            printError(QStringLiteral("the instrument stopped answering during the measurement; "
                                      "nothing was written"));
        return code;
    }
    return writeOutput(takeCsv(exchange, passes));
}

// As START sets up a sweep: the parameters, the chosen channels with their
// dividers, the frequency axis, the progress at 0; sweep mode last, before
// the worker's first pass, so that it never makes a generator pass.
void SweepRun::configure(ExchangeData &exchange, SweepPasses &passes)
{
    exchange.setFreqStart(options.start);
    exchange.setFreqStop(options.stop);
    exchange.setFreqStep(options.resolution);
    exchange.setUpdatePeriod(options.speed);
    for (int ch = 0; ch < ExchangeData::channelCount; ++ch) {
        exchange.setChannelDivider(ch, options.dividers[ch]);
        exchange.setChannelEnabled(ch, options.channels.contains(ch));
    }
    passes.prepare(options.start, options.stop);
    exchange.setProgress(0);
    exchange.setSweepActive(1);
}

// Watches the worker until the measurement ends; returns its exit code.
int SweepRun::measure(ExchangeData &exchange, SweepPasses &passes)
{
    QEventLoop loop;
    QTimer poll;
    const qint64 total = qint64(passes.passes()) * ExchangeData::pointCount;
    connect(&poll, &QTimer::timeout, &loop, [&] {
        if (interruptCode != 0) {
            loop.exit(interruptCode);
        } else if (exchange.isInstrumentLost()) {
            // The rule the window's device watch drops the instrument by.
            loop.exit(InstrumentLost);
        } else if (passes.isFinished()) {
            loop.exit(Done);
        } else {
            progress.show(passes.pointsDone(), total,
                          qMin(passes.passesDone() + 1, passes.passes()), passes.passes(),
                          exchange.getCurrentFreq());
        }
    });
    poll.start(pollMs);
    return loop.exec();
}

// Exactly what "Save data…" writes: the table of the chosen channels in
// rising frequency, as CSV.
QByteArray SweepRun::takeCsv(ExchangeData &exchange, SweepPasses &passes)
{
    QVector<QVector<double>> values(ExchangeData::channelCount);
    for (const int ch : qAsConst(options.channels))
        values[ch] = passes.channelValues(ch);
    MeasurementValueView mean;
    mean.values = [&values](int ch, const QVector<double> &, const QVector<double> &) {
        return values.value(ch);
    };
    return tableAsCsv(takeMeasurementTable(exchange, options.channels, channelNames, mean));
}

int SweepRun::writeOutput(const QByteArray &csv)
{
    if (options.output.isEmpty()) {
        QFile out;
        if (out.open(stdout, QIODevice::WriteOnly) && out.write(csv) == csv.size() && out.flush())
            return Done;
        printError(QStringLiteral("cannot write to standard output: %1").arg(out.errorString()));
        return OutputFailed;
    }
    const QString reason = writeWholeFile(options.output, [&csv](QFileDevice &file, QString &) {
        return file.write(csv) == csv.size();
    });
    if (reason.isEmpty())
        return Done;
    printError(QStringLiteral("cannot write %1: %2").arg(options.output, reason));
    return OutputFailed;
}
