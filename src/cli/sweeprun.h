#ifndef TARVELO_SWEEPRUN_H
#define TARVELO_SWEEPRUN_H

#include "sweepoptions.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class ExchangeData;
class ProgressLine;
class SweepPasses;

// One measurement of tarvelo-sweep: the window's shared state and worker
// loop in a thread of their own, started as START starts them, watched
// until the passes are done, the instrument is lost or a signal comes.
// The CSV is taken only once the worker has stopped; nothing is written on
// any other outcome.
class SweepRun : public QObject
{
    Q_OBJECT

public:
    enum ExitCode { Done = 0, OutputFailed = 1, NoInstrument = 3, InstrumentLost = 4 };

    SweepRun(const SweepOptions &options, const QString &library, ProgressLine &progress);

    // Runs the measurement and writes its CSV; returns the exit code. Any
    // message has been written to standard error.
    int exec();

public slots:
    // Ends the measurement with this exit code, writing nothing.
    void interrupt(int exitCode);

private:
    void configure(ExchangeData &exchange, SweepPasses &passes);
    int measure(ExchangeData &exchange, SweepPasses &passes);
    QByteArray takeCsv(ExchangeData &exchange, SweepPasses &passes);
    int writeOutput(const QByteArray &csv);

    SweepOptions options;
    QString library;
    ProgressLine &progress;
    int interruptCode = 0;
};

#endif // TARVELO_SWEEPRUN_H
