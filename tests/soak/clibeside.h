#ifndef TARVELO_SOAK_CLIBESIDE_H
#define TARVELO_SOAK_CLIBESIDE_H

// The command line beside the window: tarvelo-sweep measures the simulator
// (--demo) in processes of its own, one after the other, for as long as
// the soak runs. Each run must end with exit 0 and the CSV of the
// simulator's answers; stopping interrupts the run under way, which must
// end with exit 130 and write nothing, unless it had already finished its
// measurement, when it ends as any other run must.
//
// The runs are started detached, through a shell that leaves the output,
// the exit code and the process id in files: the soak counts the window
// process's descriptors, and a child's pipes must not count among them.

#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>

class CliBeside : public QObject
{
public:
    CliBeside();
    ~CliBeside() override;

    void start();
    // Interrupts the run under way and waits for it; checks its exit.
    void stop();

    int runs() const { return finishedRuns; }
    // Why the command line failed; empty while it has not.
    QString failure() const { return why; }

private:
    void startRun();
    // Checks a run that has ended; false while it is still running.
    bool checkRun();
    QByteArray readFile(const char *name) const;

    QTemporaryDir files;
    QTimer poll;
    bool running = false;
    QByteArray expected;
    bool stopping = false;
    int finishedRuns = 0;
    QString why;
};

#endif // TARVELO_SOAK_CLIBESIDE_H
