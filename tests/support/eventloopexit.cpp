/*
 * Drives an action within the event loop and notes a thread's end.
 */
#include "eventloopexit.h"

#include <QAction>
#include <QCoreApplication>
#include <QThread>
#include <QTimer>

int triggerInsideEventLoop(QAction *action, int timeoutMs)
{
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, qApp, [] { qApp->exit(1); });
    guard.start(timeoutMs);
    // Queued, so it fires once exec() runs; an exit requested before that would be lost.
    QTimer::singleShot(0, action, &QAction::trigger);
    return qApp->exec();
}

ThreadFinishWatch::ThreadFinishWatch(QThread *thread)
{
    connect(
        thread, &QThread::finished, this, [this] { finished = true; }, Qt::DirectConnection);
}
