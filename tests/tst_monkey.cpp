// A long random run of the whole program: the real window, its worker thread
// and the simulator turned hostile, driven by random user actions and random
// faults. Half-way and at the end it checks the readings of a sweep against
// what the simulator answered; last, "exit" must end everything cleanly.
//
// Reproducible from the seed it prints: the actions, the faults and the
// pauses between them follow from the seed alone (the threads' timing does
// not). The run lasts until its planned pauses add up to its length.
//   TARVELO_MONKEY_SEED=<seed>     replays a run
//   TARVELO_MONKEY_SECONDS=<n>     length of the random part (default 110 s,
//                                  50 s in sanitizer builds, which run slower)

#include "eventloopexit.h"
#include "mainwindowinspector.h"
#include "patience.h"
#include "reportbytes.h"
#include "simclient.h"
#include "ui_mainwindow.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QMap>
#include <QStringList>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <vector>

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int defaultSeconds = 50;
#else
constexpr int defaultSeconds = 110;
#endif

constexpr int pointCount = ExchangeData::pointCount;
constexpr int channelCount = ExchangeData::channelCount;

// The longest the GUI thread went without getting back to its event loop is
// reported, not checked: a busy machine stalls every thread. That the window
// never waits for the worker's transfers is checked apart, with the worker
// held inside one (tst_sweep), and the benchmark measures the GUI thread's
// latency.
constexpr int stallProbeMs = 10;
// Between the clicks and keystrokes of one action: the window handles each
// before the next comes, as it would for a quick user.
constexpr int keyDelayMs = 1;

// --- Randomness -----------------------------------------------------------------

class Random
{
public:
    explicit Random(quint64 seed) : engine(seed) {}

    quint64 next() { return engine(); }
    int between(int low, int high) // both included
    {
        const quint64 span = quint64(qint64(high) - qint64(low)) + 1;
        return int(qint64(low) + qint64(engine() % span));
    }
    bool chance(int perMille) { return between(0, 999) < perMille; }

private:
    std::mt19937_64 engine;
};

quint64 seedFromEnvironment()
{
    bool ok = false;
    const quint64 seed = qEnvironmentVariable("TARVELO_MONKEY_SEED").toULongLong(&ok);
    return ok ? seed : std::random_device()() * 4294967296ull + std::random_device()();
}

int secondsFromEnvironment()
{
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("TARVELO_MONKEY_SECONDS", &ok);
    return ok && seconds > 0 ? seconds : defaultSeconds;
}

// --- Measuring the GUI thread ------------------------------------------------------

// A 10 ms timer in the GUI thread; the longest gap between its ticks is the
// longest the thread did not get back to its event loop.
class StallMeter : public QObject
{
public:
    StallMeter()
    {
        probe.setTimerType(Qt::PreciseTimer);
        connect(&probe, &QTimer::timeout, this,
                [this] { maxGapMs = std::max(maxGapMs, sinceTick.restart()); });
    }
    void start()
    {
        sinceTick.start();
        probe.start(stallProbeMs);
    }
    void stop() { probe.stop(); }
    qint64 maxStallMs() const { return maxGapMs; }

private:
    QTimer probe;
    QElapsedTimer sinceTick;
    qint64 maxGapMs = 0;
};

// Qt's warnings while the monkey runs: any is a finding, except the
// offscreen platform's notice that it has no window sizes to pass on.
QStringList warningsSeen;
QtMessageHandler testHandler = nullptr;
void collectWarnings(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type != QtDebugMsg && type != QtInfoMsg &&
        !text.contains(QLatin1String("does not support propagateSizeHints")))
        warningsSeen << text;
    testHandler(type, context, text);
}

// --- The readings a sweep must have stored ----------------------------------------

using Report = std::array<unsigned char, TARVELO_SIM_REPORT_SIZE>;

struct Exchange
{
    int point = 0;
    Report answer{}; // the report buffer as the read left it
};

struct SweepSettings
{
    int start = 0;
    int stop = 0;
    int resolution = 1;
    int dividers[channelCount] = {1, 1, 1, 1};
    bool enabled[channelCount] = {false, false, false, false};
};

// Decoded on the test's side, with the byte order written out.
qint32 frequencyIn(const unsigned char *bytes)
{
    return ReportBytes::frequency(bytes);
}

quint16 readingIn(const Report &report, int ch)
{
    return ReportBytes::reading(report.data(), ch);
}

// Splits the simulator's log of one sweep into its exchanges: the sends up
// to a read belong to that read; the first of them carries the point's
// frequency (the frequency setting, or the measurement request when no
// setting is sent). Generator settings (control word 0) are not part of it.
bool exchangesOf(const QVector<TarveloSimRecord> &log, const SweepSettings &sweep,
                 std::vector<Exchange> &exchanges, QString &problem)
{
    QHash<qint32, int> pointOfFrequency;
    for (int point = 0; point < pointCount; ++point)
        pointOfFrequency.insert(ReportBytes::sweepPointHz(sweep.start, sweep.stop, point), point);

    const TarveloSimRecord *firstSend = nullptr;
    for (const TarveloSimRecord &record : log) {
        if (record.direction == TARVELO_SIM_SENT) {
            if (record.bytes[5] != 0 && !firstSend)
                firstSend = &record;
            continue;
        }
        if (!firstSend) {
            problem = QStringLiteral("a read without a request before it");
            return false;
        }
        const qint32 hz = frequencyIn(firstSend->bytes);
        if (!pointOfFrequency.contains(hz)) {
            problem = QStringLiteral("a request for %1 Hz, which is no sweep point").arg(hz);
            return false;
        }
        Exchange exchange;
        exchange.point = pointOfFrequency.value(hz);
        std::copy(std::begin(record.bytes), std::end(record.bytes), exchange.answer.begin());
        exchanges.push_back(exchange);
        firstSend = nullptr;
    }
    return true;
}

// The point after which the worker exchanges next: every Resolution-th
// point, and always at the wrap from the last point to point 0.
int nextExchangePoint(int point, int resolution)
{
    return point + resolution <= pointCount - 1 ? point + resolution : 0;
}

// What each point must hold after a sweep that began at START and ended at a
// STOP made while the worker was inside the last exchange: every point from
// an exchange up to the next holds that exchange's readings, and the last
// exchange's readings go nowhere, since the STOP moved the sweep off its
// point while it ran.
bool expectedReadings(const std::vector<Exchange> &exchanges, const SweepSettings &sweep,
                      std::vector<std::array<double, channelCount>> &expected, QString &problem)
{
    expected.assign(pointCount, {0.0, 0.0, 0.0, 0.0});
    if (exchanges.empty() || exchanges.front().point != 1) {
        problem = QStringLiteral("the sweep did not begin with an exchange at point 1");
        return false;
    }
    for (size_t i = 0; i + 1 < exchanges.size(); ++i) {
        const Exchange &exchange = exchanges[i];
        const int next = exchanges[i + 1].point;
        if (next != nextExchangePoint(exchange.point, sweep.resolution)) {
            problem = QStringLiteral("exchange %1 at point %2 followed by one at point %3")
                          .arg(i)
                          .arg(exchange.point)
                          .arg(next);
            return false;
        }
        const int end = next == 0 ? pointCount : next;
        for (int point = exchange.point; point < end; ++point) {
            for (int ch = 0; ch < channelCount; ++ch) {
                if (sweep.enabled[ch])
                    expected[point][ch] =
                        readingIn(exchange.answer, ch) / quint32(sweep.dividers[ch]);
            }
        }
    }
    return true;
}

} // namespace

class TestMonkey : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void randomRunKeepsTheProgramSound();
    void cleanupTestCase();

private:
    // Actions
    void act();
    void userAction();
    void faultAction();
    void sweepPageAction();
    void keypadAction();
    void pressKeys(const QString &labels);
    void setHostileAtRandom();
    void endOutageWhenDue();

    // A sweep whose readings are checked
    bool runCheckedSweep(QString &problem);
    void applyFinalSettings(SweepSettings &sweep);
    bool waitForReadyTick();
    bool waitForNextPass();
    bool waitForWrap();
    bool stopInsideAnExchange();
    int compareReadings(const std::vector<std::array<double, channelCount>> &expected,
                        QString &problem);

    bool onSweepPage() const { return ui().stackedWidget->currentIndex() == 0; }
    Ui::MainWindow &ui() const { return inspect->ui(); }

    std::unique_ptr<Random> random;
    quint64 seed = 0;
    SimClient sim;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<MainWindowInspector> inspect;
    QMap<QString, QPushButton *> keypad; // by label, in a fixed order
    qint64 plannedMs = 0;                // the run's clock: the sum of its planned pauses
    qint64 outageEndsAtMs = -1;

    int userActions = 0;
    int faultActions = 0;
    int outages = 0;
    int readingsChecked = 0;
};

void TestMonkey::initTestCase()
{
    seed = seedFromEnvironment();
    random = std::make_unique<Random>(seed);
    qInfo("monkey seed %llu (replay with TARVELO_MONKEY_SEED=%llu)", seed, seed);
    sim.reset();
    testHandler = qInstallMessageHandler(collectWarnings);
}

void TestMonkey::cleanupTestCase()
{
    qInstallMessageHandler(testHandler);
    sim.reset();
}

void TestMonkey::randomRunKeepsTheProgramSound()
{
    const int seconds = secondsFromEnvironment();
    window = std::make_unique<MainWindow>();
    inspect = std::make_unique<MainWindowInspector>(*window);
    for (QPushButton *button : ui().page2->findChildren<QPushButton *>())
        keypad.insert(button->text(), button);
    QCOMPARE(keypad.size(), 20);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get(), patienceMs));

    // Random actions and faults, a checked sweep half-way through, more of
    // them, and a checked sweep at the end.
    StallMeter stalls;
    stalls.start();
    const qint64 runMs = seconds * 1000LL;
    QString problem;
    bool sound = true;
    for (const qint64 untilMs : {runMs / 2, runMs}) {
        while (plannedMs < untilMs) {
            endOutageWhenDue();
            act();
            // Mostly quick succession, sometimes time for sweeps and reconnects.
            const int kind = random->between(0, 99);
            const int pauseMs = kind < 70   ? random->between(0, 20)
                                : kind < 95 ? random->between(20, 200)
                                            : random->between(200, 2000);
            QTest::qWait(pauseMs);
            plannedMs += pauseMs;
        }
        outageEndsAtMs = 0;
        endOutageWhenDue();
        sound = runCheckedSweep(problem);
        if (!sound)
            break;
    }
    stalls.stop();

    const TarveloSimFaults faults = sim.faults();
    const long long faultsInjected = faults.failedTransfers + faults.refusedOpens +
                                     faults.shortAnswers + faults.extremeReadings +
                                     faults.slowTransfers + outages;
    qInfo("monkey: %d actions (%d user, %d fault), %lld faults injected (%lld failed transfers "
          "in %lld random bursts and on demand, %lld refused opens, %lld short answers, "
          "%lld extreme readings, %lld slow transfers, %d outages), %d readings checked, "
          "longest GUI stall %lld ms",
          userActions + faultActions, userActions, faultActions, faultsInjected,
          faults.failedTransfers, faults.bursts, faults.refusedOpens, faults.shortAnswers,
          faults.extremeReadings, faults.slowTransfers, outages, readingsChecked,
          stalls.maxStallMs());

    QVERIFY2(sound, qPrintable(problem));

    // "exit" last: it closes the window, which ends the event loop.
    const ThreadFinishWatch worker(inspect->workerThread());
    QCOMPARE(triggerInsideEventLoop(ui().actionExit, patienceMs), 0);
    QVERIFY(!window->isVisible());
    inspect.reset();
    window.reset();
    QVERIFY(worker.hasFinished());
    QCOMPARE(sim.handleMisuses(), 0);
    QVERIFY2(warningsSeen.isEmpty(), qPrintable(warningsSeen.join(QLatin1Char('\n'))));
}

// --- Random actions -------------------------------------------------------------------

void TestMonkey::act()
{
    if (random->chance(150)) {
        faultAction();
        ++faultActions;
    } else {
        userAction();
        ++userActions;
    }
}

void TestMonkey::userAction()
{
    const int kind = random->between(0, 99);
    if (kind < 8) {
        // Page switches: the entries change the page as soon as they are highlighted.
        QAction *entry = random->chance(500) ? ui().actionTarvelo : ui().actionFreq_gen;
        entry->hover();
    } else if (kind < 55) {
        if (onSweepPage())
            sweepPageAction();
        else
            ui().actionTarvelo->hover();
    } else {
        if (!onSweepPage())
            keypadAction();
        else
            ui().actionFreq_gen->hover();
    }
}

void TestMonkey::sweepPageAction()
{
    Ui::MainWindow &form = ui();
    const int kind = random->between(0, 99);
    const auto anyFrequency = [this] {
        const int pick = random->between(0, 9);
        return pick == 0 ? 30 : pick == 1 ? 40000000 : random->between(30, 40000000);
    };
    if (kind < 20) {
        QTest::mouseClick(form.pushButton, Qt::LeftButton); // START or STOP, when enabled
    } else if (kind < 30) {
        QSpinBox *box = random->chance(500) ? form.spinBoxFreqStart : form.spinBoxFreqStop;
        QSpinBox *other =
            box == form.spinBoxFreqStart ? form.spinBoxFreqStop : form.spinBoxFreqStart;
        // Now and then start equal to stop.
        box->setValue(random->chance(200) ? other->value() : anyFrequency());
    } else if (kind < 34) {
        // Typed: every keystroke is a value, Enter finishes the edit.
        QSpinBox *box = random->chance(500) ? form.spinBoxFreqStart : form.spinBoxFreqStop;
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, QString::number(anyFrequency()), Qt::NoModifier, keyDelayMs);
        QTest::keyClick(box, Qt::Key_Enter, Qt::NoModifier, keyDelayMs);
    } else if (kind < 44) {
        form.spinBoxFreqStep->setValue(random->between(1, 50));
    } else if (kind < 54) {
        const int pick = random->between(0, 9);
        form.horizontalSlider_SpeedDiff->setValue(pick == 0   ? 1
                                                  : pick == 1 ? 500
                                                              : random->between(1, 500));
    } else if (kind < 72) {
        QCheckBox *boxes[] = {form.checkBoxC1, form.checkBoxC2, form.checkBoxC3, form.checkBoxC4};
        boxes[random->between(0, 3)]->click();
    } else if (kind < 88) {
        QSlider *sliders[] = {form.hS_Chanel0, form.hS_Chanel1, form.hS_Chanel2, form.hS_Chanel3};
        sliders[random->between(0, 3)]->setValue(random->between(1, 30));
    } else if (kind < 94) {
        form.checkBoxScaled->click();
    } else {
        // STOP and START again at once (or the reverse): the worker may still
        // be inside an exchange of the sweep that was just ended.
        QTest::mouseClick(form.pushButton, Qt::LeftButton);
        QTest::mouseClick(form.pushButton, Qt::LeftButton, {}, QPoint(), keyDelayMs);
    }
}

void TestMonkey::keypadAction()
{
    const QStringList keys = keypad.keys();
    const int kind = random->between(0, 99);
    if (kind < 70) {
        pressKeys(keys[random->between(0, keys.size() - 1)]);
    } else if (kind < 76) {
        pressKeys(QStringLiteral("9 9 9 9 9 9 9 9 9 9")); // typed past 50,000,000
    } else if (kind < 82) {
        pressKeys(QStringLiteral("C 5 0 0 0 0 0 0 0 * 5 0 0 0 0 0 0 0 =")); // far beyond 32 bits
    } else if (kind < 88) {
        pressKeys(QStringLiteral("C 7 / C =")); // division by zero
    } else if (kind < 92) {
        pressKeys(QStringLiteral("C 5 - 8 = => M C MR")); // negative, kept and recalled
    } else if (kind < 96) {
        ui().checkBoxOffSet->click();
    } else {
        ui().spinBoxOffSet->setValue(random->between(-40000000, 40000000));
    }
}

// Labels separated by blanks, e.g. "C 7 / C =". Like a user's, each click
// comes after the window has handled the one before.
void TestMonkey::pressKeys(const QString &labels)
{
    for (const QString &label : labels.split(QLatin1Char(' ')))
        QTest::mouseClick(keypad.value(label), Qt::LeftButton, {}, QPoint(), keyDelayMs);
}

void TestMonkey::faultAction()
{
    const int kind = random->between(0, 99);
    if (kind < 30) {
        sim.failNext(random->between(1, 40));
    } else if (kind < 45) {
        setHostileAtRandom();
    } else if (kind < 55) {
        sim.hostileOff();
    } else if (kind < 70) {
        sim.refuseOpens(random->between(1, 4));
    } else if (kind < 85) {
        sim.setTransferMicroseconds(random->between(0, 3000));
    } else if (outageEndsAtMs < 0) {
        // The instrument stops answering; half the time it is unplugged too.
        sim.failAlways(true);
        if (random->chance(500))
            sim.setPresent(false);
        outageEndsAtMs = plannedMs + random->between(500, 4000);
        ++outages;
    }
}

void TestMonkey::setHostileAtRandom()
{
    TarveloSimHostile hostile{};
    hostile.seed = static_cast<uint32_t>(random->next());
    hostile.burstChance = random->between(0, 30);
    hostile.burstMax = random->between(1, 30);
    hostile.burstGap = random->between(0, 20);
    hostile.refuseChance = random->between(0, 500);
    hostile.refuseMax = random->between(1, 4);
    hostile.shortChance = random->between(0, 100);
    hostile.extremeChance = random->between(0, 100);
    hostile.slowChance = random->between(0, 30);
    hostile.slowMinUs = 10000;
    hostile.slowMaxUs = random->between(10000, 60000);
    sim.setHostile(hostile);
}

void TestMonkey::endOutageWhenDue()
{
    if (outageEndsAtMs < 0 || plannedMs < outageEndsAtMs)
        return;
    sim.failAlways(false);
    sim.setPresent(true);
    outageEndsAtMs = -1;
}

// --- Checked sweeps --------------------------------------------------------------------

// A sweep with fixed settings and faults that keep the device connected
// (failed transfers in short bursts, short answers, extreme readings, slow
// transfers), run for more than a whole cycle, stopped while the worker is
// inside an exchange; then every reading is compared with the log.
bool TestMonkey::runCheckedSweep(QString &problem)
{
    SweepSettings sweep;
    sim.failNext(0);
    sim.refuseOpens(0);
    sim.hostileOff();
    sim.setTransferMicroseconds(300);
    TarveloSimHostile hostile{};
    hostile.seed = static_cast<uint32_t>(random->next());
    hostile.burstChance = 20;
    hostile.burstMax = 3;
    hostile.burstGap = 6; // a read always succeeds between two bursts
    hostile.shortChance = 20;
    hostile.extremeChance = 20;
    hostile.slowChance = 5;
    hostile.slowMinUs = 10000;
    hostile.slowMaxUs = 30000;

    ui().actionTarvelo->hover();
    if (ui().pushButton->isChecked())
        QTest::mouseClick(ui().pushButton, Qt::LeftButton);
    // An exchange of the sweep just ended may still be under way, and fail
    // and count; once the worker has begun another pass it is in generator
    // mode, and with the faults off nothing fails any more.
    if (!waitForNextPass()) {
        problem = QStringLiteral("the worker did not begin a pass after STOP");
        return false;
    }
    if (!waitForReadyTick()) {
        problem = QStringLiteral("the instrument did not come back for a checked sweep");
        return false;
    }
    applyFinalSettings(sweep);

    sim.setLog(true);
    QTest::mouseClick(ui().pushButton, Qt::LeftButton);
    if (!ui().pushButton->isChecked()) {
        problem = QStringLiteral("START did not start a checked sweep (status \"%1\", %2, "
                                 "%3 failed transfers counted, page %4)")
                      .arg(inspect->statusLabel().text())
                      .arg(ui().pushButton->isEnabled() ? QStringLiteral("enabled")
                                                        : QStringLiteral("disabled"))
                      .arg(inspect->exchange().getFailCount())
                      .arg(ui().stackedWidget->currentIndex());
        return false;
    }
    // The faults begin once a readings report has cleared the count of
    // failed transfers: from then on they cannot add up to a dropped device.
    if (!QTest::qWaitFor([this] { return inspect->exchange().getFailCount() == 0; }, patienceMs)) {
        problem = QStringLiteral("no readings arrived in a checked sweep");
        return false;
    }
    sim.setHostile(hostile);
    if (!waitForWrap()) {
        problem = QStringLiteral("a checked sweep did not complete a cycle (progress %1, "
                                 "status \"%2\", %3 failed transfers counted, %4)")
                      .arg(inspect->exchange().getProgress())
                      .arg(inspect->statusLabel().text())
                      .arg(inspect->exchange().getFailCount())
                      .arg(ui().pushButton->isChecked() ? QStringLiteral("still sweeping")
                                                        : QStringLiteral("stopped"));
        return false;
    }
    QTest::qWait(random->between(0, 300));
    if (!stopInsideAnExchange()) {
        problem = QStringLiteral("the worker did not reach a transfer to stop in");
        return false;
    }
    // The exchange the STOP came in ends, with its readings stored or not;
    // the worker then leaves sweep mode.
    if (!waitForNextPass()) {
        problem = QStringLiteral("the worker did not begin a pass after the checked sweep");
        return false;
    }
    sim.setLog(false);

    std::vector<Exchange> exchanges;
    std::vector<std::array<double, channelCount>> expected;
    if (!exchangesOf(sim.takeLog(), sweep, exchanges, problem) ||
        !expectedReadings(exchanges, sweep, expected, problem))
        return false;
    const bool allMatch = compareReadings(expected, problem) == 0;
    readingsChecked += pointCount * channelCount;
    qInfo("checked sweep: %d to %d Hz, resolution %d, %zu exchanges", sweep.start, sweep.stop,
          sweep.resolution, exchanges.size());
    return allMatch;
}

void TestMonkey::applyFinalSettings(SweepSettings &sweep)
{
    Ui::MainWindow &form = ui();
    // Distinct frequencies at every point, rising or falling.
    sweep.start = random->between(30, 40000000 - 2000);
    const bool falling = sweep.start > 20000000;
    sweep.stop = falling ? random->between(30, sweep.start - 2000)
                         : random->between(sweep.start + 2000, 40000000);
    sweep.resolution = random->between(1, 50);
    form.spinBoxFreqStart->setValue(sweep.start);
    form.spinBoxFreqStop->setValue(sweep.stop);
    form.spinBoxFreqStep->setValue(sweep.resolution);
    form.horizontalSlider_SpeedDiff->setValue(random->between(1, 500));

    const int mask = random->between(1, 15);
    QCheckBox *boxes[] = {form.checkBoxC1, form.checkBoxC2, form.checkBoxC3, form.checkBoxC4};
    QSlider *sliders[] = {form.hS_Chanel0, form.hS_Chanel1, form.hS_Chanel2, form.hS_Chanel3};
    for (int ch = 0; ch < channelCount; ++ch) {
        sweep.enabled[ch] = mask & (1 << ch);
        if (boxes[ch]->isChecked() != sweep.enabled[ch])
            boxes[ch]->click();
        sweep.dividers[ch] = random->between(1, 30);
        sliders[ch]->setValue(sweep.dividers[ch]);
        // The slider emits nothing when it already stands there; the shared
        // state holds its value either way.
        sweep.dividers[ch] = sliders[ch]->value();
    }
}

// Until a tick of the device watch, from now on, finds the instrument ready:
// the failures counted before it then stay below the limit for good, and the
// checked sweep's first readings clear them.
bool TestMonkey::waitForReadyTick()
{
    QSignalSpy ticks(inspect->deviceTimer(), &QTimer::timeout);
    QDeadlineTimer deadline(patienceMs);
    while (!deadline.hasExpired()) {
        if (ticks.wait(2000) && ui().pushButton->isEnabled())
            return true;
    }
    return false;
}

// Until the worker has begun a pass after this call: the exchange it may
// have been inside is then over. The device watch drops the instrument and
// opens it anew, which retires the handle in use; the worker closes retired
// handles at the top of a pass, and only the new handle stays open.
bool TestMonkey::waitForNextPass()
{
    ExchangeData &exchange = inspect->exchange();
    QDeadlineTimer deadline(patienceMs);
    // A readings report that arrives meanwhile clears the failures again.
    while (exchange.isConnected() && !deadline.hasExpired()) {
        exchange.setFailCount(11);
        inspect->deviceTick();
    }
    inspect->deviceTick();
    return exchange.isConnected() &&
           QTest::qWaitFor([this] { return sim.openHandles() == 1; }, patienceMs);
}

// Until the worker has gone past the last point back to the first.
bool TestMonkey::waitForWrap()
{
    int last = 0;
    return QTest::qWaitFor(
               [&] {
                   const int progress = inspect->exchange().getProgress();
                   const bool wrapped = progress < last;
                   last = progress;
                   return wrapped || !ui().pushButton->isChecked();
               },
               120000) &&
           ui().pushButton->isChecked();
}

// Holds the simulator's next transfer, presses STOP while the worker waits
// in it, then lets it go on.
bool TestMonkey::stopInsideAnExchange()
{
    sim.holdTransfers(true);
    const bool held = QTest::qWaitFor([this] { return sim.heldTransfers() > 0; }, patienceMs);
    if (held)
        QTest::mouseClick(ui().pushButton, Qt::LeftButton);
    sim.holdTransfers(false);
    return held && !ui().pushButton->isChecked();
}

int TestMonkey::compareReadings(const std::vector<std::array<double, channelCount>> &expected,
                                QString &problem)
{
    int mismatches = 0;
    QStringList examples;
    for (int ch = 0; ch < channelCount; ++ch) {
        const QVector<double> stored = inspect->exchange().getChannelData(ch);
        for (int point = 0; point < pointCount; ++point) {
            if (stored.value(point, -1.0) == expected[point][ch])
                continue;
            if (++mismatches <= 10)
                examples << QStringLiteral("channel %1 point %2: %3 stored, %4 expected")
                                .arg(ch)
                                .arg(point)
                                .arg(stored.value(point, -1.0))
                                .arg(expected[point][ch]);
        }
    }
    problem = QStringLiteral("%1 readings differ from the simulator's answers:\n%2")
                  .arg(mismatches)
                  .arg(examples.join(QLatin1Char('\n')));
    return mismatches;
}

QTEST_MAIN(TestMonkey)
#include "tst_monkey.moc"
