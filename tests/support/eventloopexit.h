#ifndef TARVELO_EVENTLOOPEXIT_H
#define TARVELO_EVENTLOOPEXIT_H

// Ending the application's event loop through the program's own controls.

#include <QObject>

#include <atomic>

class QAction;
class QThread;

// Triggers the action from inside a running qApp->exec() and returns the
// code the loop ended with: 0 when the action ended it, 1 when it had not
// ended after timeoutMs (a guard ends it then, so a test never hangs).
int triggerInsideEventLoop(QAction *action, int timeoutMs);

// Notes, from the thread itself, that a thread has finished.
class ThreadFinishWatch : public QObject
{
    Q_OBJECT

public:
    explicit ThreadFinishWatch(QThread *thread);

    bool hasFinished() const { return finished; }

private:
    std::atomic<bool> finished{false};
};

#endif // TARVELO_EVENTLOOPEXIT_H
