#ifndef TARVELO_EXCHANGETESTHELPERS_H
#define TARVELO_EXCHANGETESTHELPERS_H

// Helpers shared by the exchange tests: running the worker loop in a thread
// of its own, connecting to the simulator, and reading the simulator's log.

#include "exchangedata.h"
#include "patience.h"
#include "reportbytes.h"
#include "simclient.h"

#include <QDeadlineTimer>
#include <QThread>
#include <QVector>

#include <functional>
#include <thread>

namespace ExchangeTest {

// Polls until the condition holds or the time is up; true when it held.
inline bool waitFor(const std::function<bool()> &condition, int timeoutMs = patienceMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::usleep(200);
    }
    return true;
}

// Runs ExchangeData::run() in a thread of its own, as the window's worker
// thread does, and stops it without stopWorker's one-second polls.
class WorkerRun
{
public:
    explicit WorkerRun(ExchangeData &data) : data(data), thread([&data] { data.run(); })
    {
        started = waitFor([&data] { return data.getWorkerState() == ExchangeData::Running; });
    }
    ~WorkerRun() { stop(); }

    WorkerRun(const WorkerRun &) = delete;
    WorkerRun &operator=(const WorkerRun &) = delete;

    bool isStarted() const { return started; }

    // Asks the loop to leave at its next pass and waits until it has.
    bool stop()
    {
        if (!thread.joinable())
            return true;
        // Only a running loop is asked; one that has left stays idle.
        if (started && data.getWorkerState() == ExchangeData::Running)
            data.setWorkerState(ExchangeData::StopRequested);
        const bool left = waitFor([this] { return data.getWorkerState() == ExchangeData::Idle; });
        thread.join();
        return left;
    }

    // Joins a loop that something else (stopWorker) asked to leave.
    void join()
    {
        if (thread.joinable())
            thread.join();
    }

private:
    ExchangeData &data;
    std::thread thread;
    bool started = false;
};

// Opens the simulated instrument: the first call opens, the second reports it ready.
inline bool connectToSimulator(ExchangeData &data)
{
    data.connectDevice();
    return data.connectDevice();
}

inline QVector<TarveloSimRecord> recordsOf(const QVector<TarveloSimRecord> &log, int direction)
{
    QVector<TarveloSimRecord> selected;
    for (const TarveloSimRecord &record : log) {
        if (record.direction == direction)
            selected.append(record);
    }
    return selected;
}

// Decoded on the test's side (reportbytes.h), not with the program's decoder.
inline qint32 frequencyOf(const TarveloSimRecord &record)
{
    return ReportBytes::frequency(record.bytes);
}

inline quint16 readingOf(const TarveloSimRecord &record, int ch)
{
    return ReportBytes::reading(record.bytes, ch);
}

} // namespace ExchangeTest

#endif // TARVELO_EXCHANGETESTHELPERS_H
