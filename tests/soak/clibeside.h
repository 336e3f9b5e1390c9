#ifndef TARVELO_SOAK_CLIBESIDE_H
#define TARVELO_SOAK_CLIBESIDE_H

// The command line beside the window: tarvelo-sweep measures the simulator
// (--demo) in processes of its own, one after the other, for as long as
// the soak runs. Each run must end with exit 0 and the CSV of the
// simulator's answers; stopping interrupts the run under way, which must
// end with exit 130 and write nothing.

#include <QObject>
#include <QProcess>
#include <QString>

#include <memory>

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
    void checkRun(int exitCode, QProcess::ExitStatus status);

    std::unique_ptr<QProcess> process;
    QByteArray expected;
    bool stopping = false;
    int finishedRuns = 0;
    QString why;
};

#endif // TARVELO_SOAK_CLIBESIDE_H
