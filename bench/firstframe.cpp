/*
 * Finds the end of the first painted frame by counting how deeply event deliveries nest in the GUI
 * thread, and ends a probe process without its normal teardown.
 */
#include "firstframe.h"

#include "benchutil.h"

#include <QThread>

#include <cstdio>
#include <unistd.h>

FirstFrameApplication::FirstFrameApplication(int &argc, char **argv) : QApplication(argc, argv) {}

void FirstFrameApplication::onFirstFrame(std::function<void(qint64)> callback)
{
    firstFrameCallback = std::move(callback);
}

bool FirstFrameApplication::notify(QObject *receiver, QEvent *event)
{
    // Only deliveries in the GUI thread paint; the worker thread's events
    // must not disturb the depth count.
    if (firstFrameDone || QThread::currentThread() != thread())
        return QApplication::notify(receiver, event);

    if (event->type() == QEvent::Paint && receiver->isWidgetType())
        paintSeen = true;
    // Painting can be delivered from inside another event, so the frame counts as finished only
    // when the depth is back to zero.
    ++deliveryDepth;
    const bool result = QApplication::notify(receiver, event);
    --deliveryDepth;
    if (paintSeen && deliveryDepth == 0) {
        // Set before the callback, so events it delivers cannot trigger it again.
        firstFrameDone = true;
        const qint64 now = Bench::monotonicNs();
        if (firstFrameCallback)
            firstFrameCallback(now);
    }
    return result;
}

void endProbe(int exitCode)
{
    // _exit skips the flushing of stdio buffers.
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(exitCode);
}
