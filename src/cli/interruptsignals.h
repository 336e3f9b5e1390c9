#ifndef TARVELO_INTERRUPTSIGNALS_H
#define TARVELO_INTERRUPTSIGNALS_H

#include <QObject>

class QSocketNotifier;

// SIGINT and SIGTERM as a Qt signal in the main thread. The handler only
// writes the signal's number into a pipe; the event loop reads it and emits
// interrupted() with the exit code a shell gives a process ended by that
// signal (130, 143), so that the measurement can stop its worker and leave
// without writing anything. A second signal while the first is being
// handled is ignored.
class InterruptSignals : public QObject
{
    Q_OBJECT

public:
    explicit InterruptSignals(QObject *parent = nullptr);
    ~InterruptSignals() override;

    static constexpr int interruptExitCode = 130;
    static constexpr int terminateExitCode = 143;

signals:
    void interrupted(int exitCode);

private:
    void readSignal();

    QSocketNotifier *notifier = nullptr;
};

#endif // TARVELO_INTERRUPTSIGNALS_H
