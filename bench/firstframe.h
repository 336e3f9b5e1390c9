#ifndef TARVELO_FIRSTFRAME_H
#define TARVELO_FIRSTFRAME_H

#include <QApplication>

#include <functional>

// The QApplication of the start-up probes. It notes the moment the first
// frame of a window has been painted: the end of the outermost event
// delivery during which the first paint event reached a widget (the expose
// or update request that painted the window and flushed it).
//
// Both probes, the program's window and the minimal plot window, use it, so
// their start-up is measured the same way.
class FirstFrameApplication : public QApplication
{
public:
    FirstFrameApplication(int &argc, char **argv);

    // Runs once, right after the first frame, with its CLOCK_MONOTONIC time.
    void onFirstFrame(std::function<void(qint64 nanoseconds)> callback);

    bool notify(QObject *receiver, QEvent *event) override;

private:
    std::function<void(qint64)> firstFrameCallback;
    int deliveryDepth = 0;
    bool paintSeen = false;
    bool firstFrameDone = false;
};

// Writes nothing more and ends the probe at once: a probe has reported what
// it measured, and the program's orderly shutdown (which waits for the
// worker loop) is no part of any figure.
[[noreturn]] void endProbe(int exitCode = 0);

#endif // TARVELO_FIRSTFRAME_H
