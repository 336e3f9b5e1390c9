// The program's window as a probe for the benchmark driver: main() of the
// program (the application, one MainWindow, show, the event loop) plus what a
// figure needs to be observed from outside. It runs in the simulator's
// directory, so the device watch opens the simulator as it would the
// instrument, and it reports "key value" lines on standard output.
//
//   startup                 first painted frame; window size; peak RSS
//   idle MEASURE_MS         generator page, instrument connected, no sweep:
//                           CPU over MEASURE_MS
//   sweep MEASURE_MS CYCLES default sweep: CPU over MEASURE_MS, then the
//                           duration of CYCLES full 2000-point cycles; peak RSS

#include "benchutil.h"
#include "firstframe.h"
#include "mainwindowinspector.h"

#include <QTimer>

#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>

#include <pthread.h>

namespace {

constexpr int readyPollMs = 50;
constexpr int readyTimeoutMs = 20000;
// After START or a page change, before a CPU window opens.
constexpr int settleMs = 1000;
// Progress is watched across this point: away from the wrap at 1999 -> 0.
constexpr int cycleMarkPoint = 1000;
constexpr int progressPollUs = 250;

[[noreturn]] void fail(const char *why)
{
    std::fprintf(stderr, "probe: %s\n", why);
    endProbe(2);
}

// Calls `then` once the device watch has opened the simulator and enabled START.
void whenDeviceReady(const MainWindowInspector &inspect, std::function<void()> then)
{
    auto *poll = new QTimer(qApp);
    const qint64 deadline = Bench::monotonicNs() + qint64(readyTimeoutMs) * 1000000;
    QObject::connect(poll, &QTimer::timeout, qApp, [&inspect, poll, deadline, then] {
        if (inspect.ui().pushButton->isEnabled()) {
            poll->stop();
            poll->deleteLater();
            then();
        } else if (Bench::monotonicNs() > deadline) {
            fail("the device watch never opened the simulator");
        }
    });
    poll->start(readyPollMs);
}

// Opens a CPU window of `measureMs` after the settling time, reports the
// process's CPU use over it (all threads: window, worker, simulator) and
// calls `then`. Nothing of the probe itself runs inside the window.
void measureCpu(int measureMs, std::function<void()> then)
{
    QTimer::singleShot(settleMs, qApp, [measureMs, then] {
        const qint64 cpuStart = Bench::processCpuNs();
        const qint64 wallStart = Bench::monotonicNs();
        QTimer::singleShot(measureMs, qApp, [cpuStart, wallStart, then] {
            const double cpuNs = double(Bench::processCpuNs() - cpuStart);
            const double wallNs = double(Bench::monotonicNs() - wallStart);
            Bench::report("cpu_ns", cpuNs);
            Bench::report("wall_ns", wallNs);
            Bench::report("cpu_percent", 100.0 * cpuNs / wallNs);
            then();
        });
    });
}

// Watches the worker's progress from a thread of its own and reports the
// time between successive passes of the sweep across cycleMarkPoint: the
// duration of one full cycle of 2000 points.
class CycleWatch
{
public:
    CycleWatch(ExchangeData &exchange, int cycles) : exchange(exchange), cycles(cycles) {}
    ~CycleWatch()
    {
        if (watcher.joinable())
            watcher.join();
    }

    void start(std::function<void()> whenDone)
    {
        watcher = std::thread([this] { watch(); });
        auto *poll = new QTimer(qApp);
        QObject::connect(poll, &QTimer::timeout, qApp, [this, poll, whenDone] {
            if (!done)
                return;
            poll->stop();
            watcher.join();
            whenDone();
        });
        poll->start(100);
    }

private:
    void watch()
    {
        pthread_setname_np(pthread_self(), "cycle-watch");
        int last = exchange.getProgress();
        qint64 lastMark = -1;
        int measured = 0;
        while (measured < cycles) {
            std::this_thread::sleep_for(std::chrono::microseconds(progressPollUs));
            const int point = exchange.getProgress();
            if (last < cycleMarkPoint && point >= cycleMarkPoint) {
                const qint64 now = Bench::monotonicNs();
                if (lastMark >= 0) {
                    Bench::report("cycle_ms", double(now - lastMark) / 1e6);
                    ++measured;
                }
                lastMark = now;
            }
            last = point;
        }
        done = true;
    }

    ExchangeData &exchange;
    const int cycles;
    std::thread watcher;
    std::atomic<bool> done{false};
};

int argumentAsInt(const QStringList &arguments, int index, int fallback)
{
    bool ok = false;
    const int value = arguments.value(index).toInt(&ok);
    return ok ? value : fallback;
}

} // namespace

int main(int argc, char *argv[])
{
    FirstFrameApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const QString mode = arguments.value(1);

    MainWindow window;
    MainWindowInspector inspect(window);
    std::unique_ptr<CycleWatch> cycleWatch;

    if (mode == QLatin1String("startup")) {
        application.onFirstFrame([&window](qint64 firstFrameNs) {
            Bench::report("first_frame_ns", double(firstFrameNs));
            Bench::report("major_faults", double(Bench::majorPageFaults()));
            Bench::report("window_width", window.width());
            Bench::report("window_height", window.height());
            Bench::report("peak_rss_kib", double(Bench::peakRssKiB()));
            endProbe();
        });
    } else if (mode == QLatin1String("idle")) {
        const int measureMs = argumentAsInt(arguments, 2, 20000);
        whenDeviceReady(inspect, [&inspect, measureMs] {
            // The user's way to the generator page: highlighting its menu entry.
            inspect.ui().actionFreq_gen->hover();
            if (inspect.ui().stackedWidget->currentIndex() != 1)
                fail("the generator page is not shown");
            measureCpu(measureMs, [] { endProbe(); });
        });
    } else if (mode == QLatin1String("sweep")) {
        const int measureMs = argumentAsInt(arguments, 2, 20000);
        const int cycles = argumentAsInt(arguments, 3, 3);
        cycleWatch = std::make_unique<CycleWatch>(inspect.exchange(), cycles);
        whenDeviceReady(inspect, [&inspect, &cycleWatch, measureMs] {
            inspect.ui().pushButton->click(); // START with the form's defaults
            if (!inspect.refreshTimer()->isActive())
                fail("START did not start the sweep");
            measureCpu(measureMs, [&cycleWatch] {
                std::fprintf(stdout, "cpu_done 1\n");
                std::fflush(stdout);
                cycleWatch->start([] {
                    Bench::report("peak_rss_kib", double(Bench::peakRssKiB()));
                    endProbe();
                });
            });
        });
    } else {
        std::fprintf(stderr, "usage: %s startup | idle MEASURE_MS | sweep MEASURE_MS CYCLES\n",
                     argv[0]);
        return 2;
    }

    window.show();
    return application.exec();
}
