#include "windowfigures.h"

#include "benchutil.h"
#include "mainwindowinspector.h"
#include "plotcursor.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QMouseEvent>
#include <QSpinBox>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <functional>
#include <random>
#include <thread>

#include <dlfcn.h>
#include <pthread.h>

namespace {

constexpr int defaultSpeedUpdate = 500;
constexpr int defaultStartHz = 300000;
constexpr int defaultStopHz = 1000000;
constexpr int defaultTransferUs = 1000;

constexpr int fillMs = 300;
constexpr int tickWarmupRounds = 20;
constexpr int tickRounds = 300;
// Between two live rounds the worker moves on by about 20 points, so that
// every tick, like a tick of a running sweep, finds a new progress (the
// bar's percentage changes every 20 points) and a new frequency.
constexpr int liveTickRounds = 100;
constexpr int liveTickSpacingMs = 170;
constexpr int hoverRounds = 300;

constexpr int transferBlocks = 15;
constexpr int exchangesPerBlock = 100000;

constexpr int fastSweepSettleMs = 300;
constexpr int fastSweepMeasureMs = 5000;
constexpr int rateSampleMs = 200;
constexpr int postGapMinUs = 1000;
constexpr int postGapMaxUs = 4000;
constexpr int postingStopsEarlyMs = 200;

constexpr int generatorPageMeasureMs = 6000;
constexpr int keyPressIntervalMs = 50;

void runEventLoopFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Delivers what a redraw left posted (a layout request, then the repaint it
// asks for), so that the work it causes is timed with it.
void drainEvents()
{
    for (int pass = 0; pass < 3; ++pass)
        QCoreApplication::processEvents();
}

// Runs `work`, then delivers what it left posted; its time in ms.
double timedWithEvents(const std::function<void()> &work)
{
    const qint64 start = Bench::monotonicNs();
    work();
    drainEvents();
    return double(Bench::monotonicNs() - start) / 1e6;
}

// Times `first` and `second` in turn, each one going first every other round,
// `spacingMs` apart.
void alternateRounds(int rounds, int spacingMs, const std::function<void()> &first,
                     const std::function<void()> &second, QVector<double> *firstMs,
                     QVector<double> *secondMs)
{
    for (int round = 0; round < rounds; ++round) {
        if (spacingMs > 0)
            runEventLoopFor(spacingMs);
        if (round % 2 == 0) {
            firstMs->append(timedWithEvents(first));
            secondMs->append(timedWithEvents(second));
        } else {
            secondMs->append(timedWithEvents(second));
            firstMs->append(timedWithEvents(first));
        }
    }
}

// Whether the cursor's readout shows over the plot.
bool readoutShown(QCustomPlot *plot)
{
    const QCPLayer *layer = plot->layer(PlotCursor::layerName());
    if (!layer)
        return false;
    const QList<QCPLayerable *> items = layer->children();
    return std::any_of(items.cbegin(), items.cend(),
                       [](const QCPLayerable *item) { return item->visible(); });
}

bool waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        runEventLoopFor(5);
    }
    return true;
}

// The kernel's id of the window's worker thread: the one thread of the
// process that Qt named after its QThread class ("QThread").
qint64 workerThreadId()
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    qint64 found = -1;
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        if (!comm.open(QIODevice::ReadOnly))
            continue;
        if (comm.readAll().trimmed() != "QThread")
            continue;
        if (found >= 0)
            return -1; // ambiguous
        found = tid.toLongLong();
    }
    return found;
}

// CPU time of a thread of this process (the first field of its schedstat).
qint64 threadCpuNs(qint64 tid)
{
    QFile schedstat(QStringLiteral("/proc/self/task/%1/schedstat").arg(tid));
    if (!schedstat.open(QIODevice::ReadOnly))
        return -1;
    return schedstat.readAll().split(' ').value(0).toLongLong();
}

// Receives events posted from another thread in the GUI thread and notes how
// long each one waited.
class LatencyReceiver : public QObject
{
public:
    static constexpr QEvent::Type stampedType = QEvent::Type(QEvent::User + 61);

    struct StampedEvent : QEvent
    {
        explicit StampedEvent(qint64 postedNs) : QEvent(stampedType), postedNs(postedNs) {}
        const qint64 postedNs;
    };

    bool event(QEvent *event) override
    {
        if (event->type() != stampedType)
            return QObject::event(event);
        const qint64 posted = static_cast<StampedEvent *>(event)->postedNs;
        latenciesMs.append(double(Bench::monotonicNs() - posted) / 1e6);
        return true;
    }

    QVector<double> latenciesMs;
};

// Posts stamped events to the receiver from a thread of its own, every 1 to
// 4 ms, until the given time; joins on destruction.
class EventPoster
{
public:
    EventPoster(LatencyReceiver &receiver, qint64 untilNs)
        : thread([&receiver, untilNs] {
              pthread_setname_np(pthread_self(), "event-poster");
              std::mt19937 random(12345);
              std::uniform_int_distribution<int> gapUs(postGapMinUs, postGapMaxUs);
              while (Bench::monotonicNs() < untilNs) {
                  std::this_thread::sleep_for(std::chrono::microseconds(gapUs(random)));
                  QCoreApplication::postEvent(
                      &receiver, new LatencyReceiver::StampedEvent(Bench::monotonicNs()));
              }
          })
    {}
    ~EventPoster() { thread.join(); }

private:
    std::thread thread;
};

// The hidapi entry points of the simulator, for the bare transfer loop.
struct SimulatorEntryPoints
{
    using OpenFn = void *(*)(unsigned short, unsigned short, const wchar_t *);
    using SendFn = int (*)(void *, const unsigned char *, size_t);
    using GetFn = int (*)(void *, unsigned char *, size_t);
    using CloseFn = void (*)(void *);

    explicit SimulatorEntryPoints(const QString &directory)
    {
        const QByteArray path =
            QDir(directory).absoluteFilePath(QStringLiteral("libhidapi.so")).toLocal8Bit();
        library = dlopen(path.constData(), RTLD_NOW);
        if (!library)
            return;
        open = reinterpret_cast<OpenFn>(dlsym(library, "hid_open"));
        send = reinterpret_cast<SendFn>(dlsym(library, "hid_send_feature_report"));
        get = reinterpret_cast<GetFn>(dlsym(library, "hid_get_feature_report"));
        close = reinterpret_cast<CloseFn>(dlsym(library, "hid_close"));
    }
    // The library stays loaded: the window's link uses the same instance.

    bool complete() const { return open && send && get && close; }

    void *library = nullptr;
    OpenFn open = nullptr;
    SendFn send = nullptr;
    GetFn get = nullptr;
    CloseFn close = nullptr;
};

} // namespace

WindowFigures::WindowFigures(const QString &simulatorDirectory)
    : simulatorDirectory(simulatorDirectory), sim(simulatorDirectory)
{}

WindowFigures::~WindowFigures()
{
    if (inspect && inspect->ui().pushButton->isChecked())
        stopSweep();
    inspect.reset();
    window.reset();
}

bool WindowFigures::open(QString *error)
{
    sim.reset();
    window = std::make_unique<MainWindow>();
    inspect = std::make_unique<MainWindowInspector>(*window);
    window->show();
    if (!waitFor([this] { return inspect->exchange().getWorkerState() == ExchangeData::Running; },
                 10000)) {
        *error = QStringLiteral("the worker loop did not start");
        return false;
    }
    // The watch's first tick opens the simulator, the next confirms it.
    for (int tick = 0; tick < 3 && !inspect->ui().pushButton->isEnabled(); ++tick)
        inspect->deviceTick();
    if (!inspect->ui().pushButton->isEnabled()) {
        *error = QStringLiteral("the device watch did not open the simulator");
        return false;
    }
    return true;
}

// Through the spin boxes, as the user sets them (their slots write the
// shared state).
void WindowFigures::setSweepRange(int startHz, int stopHz)
{
    inspect->ui().spinBoxFreqStart->setValue(startHz);
    inspect->ui().spinBoxFreqStop->setValue(stopHz);
}

bool WindowFigures::startSweep(int speedUpdate, QString *error)
{
    Ui::MainWindow &ui = inspect->ui();
    ui.horizontalSlider_SpeedDiff->setValue(speedUpdate);
    ui.pushButton->click();
    if (!ui.pushButton->isChecked() || !inspect->refreshTimer()->isActive()) {
        *error = QStringLiteral("START did not start a sweep");
        return false;
    }
    return true;
}

void WindowFigures::stopSweep()
{
    if (inspect->ui().pushButton->isChecked())
        inspect->ui().pushButton->click();
    inspect->ui().horizontalSlider_SpeedDiff->setValue(defaultSpeedUpdate);
}

// Fills the curves at full speed (Speed Update 1, no transfer time), so that
// the plot draws whole response curves, as it does after the first cycle of
// a sweep. The refresh ticks are left to the caller, which runs them by hand.
bool WindowFigures::fillCurves(bool fallingSweep, QString *error)
{
    sim.setTransferMicroseconds(0);
    if (fallingSweep)
        setSweepRange(defaultStopHz, defaultStartHz);
    if (!startSweep(1, error)) {
        setSweepRange(defaultStartHz, defaultStopHz);
        sim.setTransferMicroseconds(defaultTransferUs);
        return false;
    }
    // The first tick adopts the slider's period.
    inspect->refreshTimer()->stop();
    inspect->refreshTick();
    inspect->refreshTimer()->stop();
    runEventLoopFor(fillMs);
    return true;
}

// The worker holds still (generator mode for a moment), so that the shared
// state, the progress and the frequency stay as they are.
void WindowFigures::holdWorkerStill()
{
    ExchangeData &exchange = inspect->exchange();
    exchange.setSweepActive(0);
    int lastProgress = -1;
    waitFor(
        [&] {
            const int progress = exchange.getProgress();
            const bool still = progress == lastProgress;
            lastProgress = progress;
            return still;
        },
        5000);
}

// Ends what fillCurves began.
void WindowFigures::endFilledSweep()
{
    stopSweep();
    setSweepRange(defaultStartHz, defaultStopHz);
    sim.setTransferMicroseconds(defaultTransferUs);
}

bool WindowFigures::measureTick(bool fallingSweep, bool live, TickFigures *figures, QString *error)
{
    if (!fillCurves(fallingSweep, error))
        return false;

    QCustomPlot *plot = inspect->ui().widgetCustomPlot;
    const auto tick = [this] { inspect->refreshTick(); };
    // The same redraw the tick asks for, on the same plot and data.
    const auto replot = [plot] { plot->replot(QCustomPlot::rpImmediateRefresh); };

    // The tick's own work: four graphs refreshed from the shared state and a
    // redraw, with the progress and the frequency left as they are.
    holdWorkerStill();
    QVector<double> tickMs, replotMs, unused;
    alternateRounds(tickWarmupRounds, 0, tick, replot, &unused, &unused);
    alternateRounds(tickRounds, 0, tick, replot, &tickMs, &replotMs);
    figures->tickMs = Bench::median(tickMs);
    figures->replotMs = Bench::median(replotMs);
    figures->rounds = tickRounds;
    figures->ratios = Bench::pairedRatios(tickMs, replotMs);

    if (live) {
        // As in a default sweep: the rounds are spaced so that every tick
        // finds new readings, a new progress and a new frequency, and the
        // status bar repaints its progress bar and frequency label.
        ExchangeData &exchange = inspect->exchange();
        exchange.setSweepActive(1);
        sim.setTransferMicroseconds(defaultTransferUs);
        const int heldAt = exchange.getProgress();
        waitFor([&] { return exchange.getProgress() != heldAt; }, 5000);
        inspect->ui().horizontalSlider_SpeedDiff->setValue(defaultSpeedUpdate);
        inspect->refreshTick();
        inspect->refreshTimer()->stop();
        QVector<double> liveTickMs, liveReplotMs;
        alternateRounds(liveTickRounds, liveTickSpacingMs, tick, replot, &liveTickMs,
                        &liveReplotMs);
        figures->liveTickMs = Bench::median(liveTickMs);
        figures->liveReplotMs = Bench::median(liveReplotMs);
        figures->liveRounds = liveTickRounds;
        figures->liveRatios = Bench::pairedRatios(liveTickMs, liveReplotMs);
    }

    endFilledSweep();
    return true;
}

bool WindowFigures::measureHover(HoverFigures *figures, QString *error)
{
    if (!fillCurves(false, error))
        return false;
    inspect->refreshTick(); // the whole curves into the plot
    holdWorkerStill();

    // The pointer goes back and forth between a third and two thirds of the
    // plot's width: every move lands on another sweep point, so the readout
    // is written anew, changes sides and is redrawn.
    QCustomPlot *plot = inspect->ui().widgetCustomPlot;
    const QRect area = plot->axisRect()->rect();
    const QPoint spots[2] = {QPoint(area.left() + area.width() / 3, area.center().y()),
                             QPoint(area.left() + area.width() * 2 / 3, area.center().y())};
    int next = 0;
    const auto move = [&] {
        QMouseEvent event(QEvent::MouseMove, spots[next], plot->mapToGlobal(spots[next]),
                          Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        next = 1 - next;
        QApplication::sendEvent(plot, &event);
    };
    const auto replot = [plot] { plot->replot(QCustomPlot::rpImmediateRefresh); };

    QVector<double> moveMs, replotMs, unused;
    alternateRounds(tickWarmupRounds, 0, move, replot, &unused, &unused);
    alternateRounds(hoverRounds, 0, move, replot, &moveMs, &replotMs);
    const bool shown = readoutShown(plot);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(plot, &leave);
    endFilledSweep();
    if (!shown) {
        *error = QStringLiteral("the pointer moves showed no readout");
        return false;
    }
    figures->moveMs = Bench::median(moveMs);
    figures->replotMs = Bench::median(replotMs);
    figures->rounds = hoverRounds;
    figures->ratios = Bench::pairedRatios(moveMs, replotMs);
    return true;
}

void WindowFigures::setResponseViews(bool on)
{
    const auto action = [this](const char *name) {
        return window->findChild<QAction *>(QLatin1String(name));
    };
    action(on ? "actionHoldReference" : "actionClearReference")->trigger();
    for (const char *name :
         {"actionDecibels", "actionLogFrequency", "actionMarkerPeak", "actionMarkerMinimum"}) {
        if (action(name)->isChecked() != on)
            action(name)->trigger();
    }
}

void WindowFigures::setAveraging(int passes)
{
    if (auto *box = window->findChild<QSpinBox *>(QStringLiteral("spinBoxAverage")))
        box->setValue(passes);
}

bool WindowFigures::measureTransfers(TransferFigures *figures, QString *error)
{
    const SimulatorEntryPoints entry(simulatorDirectory);
    if (!entry.complete()) {
        *error = QStringLiteral("the simulator's hidapi entry points are missing");
        return false;
    }
    sim.setTransferMicroseconds(0);
    void *device = entry.open(0x16C0, 0x05DF, nullptr);
    if (!device) {
        *error = QStringLiteral("the simulator did not open");
        return false;
    }
    // What the worker sends at Speed Update 1: a measurement request with
    // the point's frequency and all four channels, then the read.
    unsigned char request[9] = {0, 0, 0, 0, 0, 0x0F, 0, 0, 0};
    unsigned char answer[9] = {};
    QVector<double> cpuUs, wallUs;
    quint32 hz = 300000;
    for (int block = 0; block < transferBlocks; ++block) {
        const qint64 cpuStart = Bench::threadCpuNs();
        const qint64 wallStart = Bench::monotonicNs();
        for (int exchange = 0; exchange < exchangesPerBlock; ++exchange) {
            hz = hz >= 999650 ? 300000 : hz + 350;
            request[1] = hz & 0xFF;
            request[2] = (hz >> 8) & 0xFF;
            request[3] = (hz >> 16) & 0xFF;
            request[4] = (hz >> 24) & 0xFF;
            entry.send(device, request, sizeof request);
            answer[0] = 0;
            entry.get(device, answer, sizeof answer);
        }
        cpuUs.append(double(Bench::threadCpuNs() - cpuStart) / 1e3 / exchangesPerBlock);
        wallUs.append(double(Bench::monotonicNs() - wallStart) / 1e3 / exchangesPerBlock);
    }
    entry.close(device);
    sim.setTransferMicroseconds(defaultTransferUs);
    figures->cpuUs = Bench::median(cpuUs);
    figures->wallUs = Bench::median(wallUs);
    return true;
}

bool WindowFigures::measureFastSweep(int transferUs, FastSweepFigures *figures, QString *error)
{
    sim.setTransferMicroseconds(transferUs);
    if (!startSweep(1, error))
        return false;
    // START runs the refresh timer with the stored period; its first tick
    // adopts the slider's 1.
    if (!waitFor([this] { return inspect->exchange().getUpdatePeriod() == 1; }, 5000)) {
        *error = QStringLiteral("the refresh tick did not adopt Speed Update 1");
        stopSweep();
        return false;
    }
    runEventLoopFor(fastSweepSettleMs);
    const qint64 workerTid = workerThreadId();
    if (workerTid < 0) {
        *error = QStringLiteral("the worker thread was not found in /proc/self/task");
        stopSweep();
        return false;
    }

    struct RateSample
    {
        qint64 wallNs;
        long long transfers;
        qint64 workerCpuNs;
    };
    QVector<RateSample> rateSamples;
    std::atomic<bool> stop{false};
    std::thread sampler([&] {
        pthread_setname_np(pthread_self(), "rate-sampler");
        while (!stop) {
            rateSamples.append({Bench::monotonicNs(), sim.transferCount(), threadCpuNs(workerTid)});
            std::this_thread::sleep_for(std::chrono::milliseconds(rateSampleMs));
        }
    });
    LatencyReceiver receiver;
    // The poster stops a little before the GUI thread leaves its event loop,
    // so that every event it posted is delivered while the loop still runs.
    const qint64 postUntilNs =
        Bench::monotonicNs() + qint64(fastSweepMeasureMs - postingStopsEarlyMs) * 1000000;
    {
        EventPoster poster(receiver, postUntilNs);
        runEventLoopFor(fastSweepMeasureMs);
        stop = true;
        sampler.join();
    }
    QCoreApplication::sendPostedEvents(&receiver);
    stopSweep();
    sim.setTransferMicroseconds(defaultTransferUs);

    QVector<double> rates, cpuPerExchangeUs;
    for (int i = 1; i < rateSamples.size(); ++i) {
        const RateSample &before = rateSamples[i - 1];
        const RateSample &after = rateSamples[i];
        // At Speed Update 1 an exchange is two transfers: request and read.
        const double exchanges = double(after.transfers - before.transfers) / 2.0;
        if (exchanges <= 0)
            continue;
        rates.append(exchanges / (double(after.wallNs - before.wallNs) / 1e9));
        cpuPerExchangeUs.append(double(after.workerCpuNs - before.workerCpuNs) / 1e3 / exchanges);
    }
    if (rates.isEmpty() || receiver.latenciesMs.isEmpty()) {
        *error = QStringLiteral("the fast sweep made no progress");
        return false;
    }
    figures->exchangesPerSecond = Bench::median(rates);
    figures->workerCpuUsPerExchange = Bench::median(cpuPerExchangeUs);
    figures->rateSamples = rates.size();
    figures->latencyMedianMs = Bench::median(receiver.latenciesMs);
    figures->latencyP99Ms = Bench::percentile(receiver.latenciesMs, 99.0);
    figures->latencyMaxMs = Bench::percentile(receiver.latenciesMs, 100.0);
    figures->latencySamples = receiver.latenciesMs.size();
    return true;
}

// Keys pressed on the generator page while the worker runs its generator
// passes: each one writes the shared state the worker reads after its sleep,
// and each new frequency goes to the instrument at the next pass. A lock the
// worker held across its sleep would keep the GUI thread waiting for up to
// the whole second.
bool WindowFigures::measureGeneratorPage(GeneratorPageFigures *figures, QString *error)
{
    Ui::MainWindow &ui = inspect->ui();
    if (ui.pushButton->isChecked())
        stopSweep();
    // The period a sweep last adopted stays in force; at 1 the worker would
    // send no generator setting at all.
    inspect->exchange().setUpdatePeriod(defaultSpeedUpdate);
    ui.actionFreq_gen->hover();
    QList<QPushButton *> digits;
    QPushButton *clear = nullptr;
    for (QPushButton *key : ui.page2->findChildren<QPushButton *>()) {
        if (key->text().size() == 1 && key->text().at(0).isDigit())
            digits << key;
        else if (key->text() == QLatin1String("C"))
            clear = key;
    }
    if (digits.size() != 10 || !clear) {
        *error = QStringLiteral("the keypad's digits were not found");
        return false;
    }
    const long long transfersBefore = sim.transferCount();

    std::mt19937 random(777);
    QTimer keys;
    int pressed = 0;
    QObject::connect(&keys, &QTimer::timeout, [&] {
        // A value of a few digits at a time: clear it now and then.
        if (pressed++ % 6 == 0)
            clear->click();
        digits.at(int(random() % 10))->click();
    });
    keys.start(keyPressIntervalMs);
    LatencyReceiver receiver;
    {
        EventPoster poster(receiver,
                           Bench::monotonicNs() +
                               qint64(generatorPageMeasureMs - postingStopsEarlyMs) * 1000000);
        runEventLoopFor(generatorPageMeasureMs);
        keys.stop();
    }
    QCoreApplication::sendPostedEvents(&receiver);
    ui.actionTarvelo->hover();

    if (receiver.latenciesMs.isEmpty()) {
        *error = QStringLiteral("no event reached the GUI thread");
        return false;
    }
    figures->latencyP99Ms = Bench::percentile(receiver.latenciesMs, 99.0);
    figures->latencyMaxMs = Bench::percentile(receiver.latenciesMs, 100.0);
    figures->latencySamples = receiver.latenciesMs.size();
    figures->keysPressed = pressed;
    figures->settingsSent = sim.transferCount() - transfersBefore;
    return true;
}

bool WindowFigures::measureAveraging(int rounds, AveragingFigures *figures, QString *error)
{
    auto *passes = window->findChild<QSpinBox *>(QStringLiteral("spinBoxAverage"));
    if (!passes) {
        *error = QStringLiteral("the window has no averaging control");
        return false;
    }
    QVector<double> plain, averaged;
    // Each kind goes first every other round.
    for (int round = 0; round < rounds; ++round) {
        const int first = round % 2 == 0 ? 1 : passes->maximum();
        for (const int count : {first, first == 1 ? passes->maximum() : 1}) {
            // START hands the count to the worker.
            passes->setValue(count);
            FastSweepFigures fast;
            if (!measureFastSweep(0, &fast, error)) {
                passes->setValue(1);
                return false;
            }
            (count == 1 ? plain : averaged).append(fast.exchangesPerSecond);
        }
    }
    passes->setValue(1);
    figures->plainPerSecond = Bench::median(plain);
    figures->averagedPerSecond = Bench::median(averaged);
    figures->rounds = rounds;
    figures->ratios = Bench::pairedRatios(averaged, plain);
    return true;
}
