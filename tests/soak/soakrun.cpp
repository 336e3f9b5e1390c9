#include "soakrun.h"

#include "clibeside.h"

#include "hidrawinstrument.h"
#include "mainwindowinspector.h"
#include "ui_mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QTextStream>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <random>

namespace {

constexpr int patienceMs = 60000;
constexpr int pointCount = 2000;
// The instrument's usual transfer time; slow spells raise it.
constexpr int usualTransferUs = 1000;
constexpr qint64 memoryBaselineMs = 5 * 60 * 1000;
constexpr long long memoryGrowthLimitKiB = 1024;

void say(const QString &line)
{
    QTextStream out(stdout);
    out << line << '\n';
    out.flush();
}

bool isGeneratorSetting(const TarveloSimRecord &record)
{
    return record.direction == TARVELO_SIM_SENT && record.result != -1 && record.bytes[5] == 0 &&
           record.bytes[6] == 0 && record.bytes[7] == 0 && record.bytes[8] == 0;
}

qint32 frequencyOf(const TarveloSimRecord &record)
{
    return qint32(quint32(record.bytes[1]) | quint32(record.bytes[2]) << 8 |
                  quint32(record.bytes[3]) << 16 | quint32(record.bytes[4]) << 24);
}

QString mib(long long kib)
{
    return QString::number(double(kib) / 1024.0, 'f', 1);
}

} // namespace

SoakRun::SoakRun(const Options &options) : options(options), schedule(options.seed) {}

SoakRun::~SoakRun() = default;

bool SoakRun::fail(const QString &what)
{
    if (failure.isEmpty())
        failure = what;
    return false;
}

// --- Setting up and ending -------------------------------------------------------------

bool SoakRun::setUp()
{
    instrument = std::make_unique<HidrawInstrument>();
    if (!instrument->isReady())
        return fail(QString::fromStdString("the emulated instrument: " + instrument->error()));
    InstrumentLink &link = instrument->link();
    link.setTransferMicroseconds(usualTransferUs);
    link.setNoise(0, 1);
    link.setLog(true);

    window = std::make_unique<MainWindow>();
    inspect = std::make_unique<MainWindowInspector>(*window);
    // After the window's own slot: each tick is seen as the window left it.
    connect(inspect->deviceTimer(), &QTimer::timeout, this, [this] { onTick(); });
    drainTimer = new QTimer(this);
    connect(drainTimer, &QTimer::timeout, this, [this] { drainRecord(); });
    drainTimer->start(20);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get(), patienceMs))
        return fail(QStringLiteral("the window was never shown"));
    if (!waitUntil([this] { return ready(); }, patienceMs))
        return fail(QStringLiteral("the instrument was never ready at start"));
    // The first generator pass sends the start value; then all is settled.
    if (!waitUntil([this] { return settingsDelivered.contains(settingInForce()); }, patienceMs))
        return fail(QStringLiteral("the first generator setting never arrived"));
    waitTicks(2);
    baseline = ProcessFigures::now(window.get());
    stalls.start();
    commandLine = std::make_unique<CliBeside>();
    commandLine->start();
    return true;
}

void SoakRun::finish()
{
    stalls.stop();
    if (inspect && inspect->ui().pushButton->isChecked())
        QTest::mouseClick(inspect->ui().pushButton, Qt::LeftButton);
    inspect.reset();
    window.reset();
    if (!instrument)
        return;
    // Every handle went back through hid_close, none twice.
    if (failure.isEmpty() &&
        !waitUntil([this] { return instrument->openFiles() == 0; }, patienceMs))
        fail(QStringLiteral("%1 files left open on the device after the window closed")
                 .arg(instrument->openFiles()));
    if (failure.isEmpty() && instrument->link().misuses() != 0)
        fail(QStringLiteral("%1 uses of closed handles").arg(instrument->link().misuses()));
}

int SoakRun::run()
{
    const qint64 runMs = qint64(options.minutes) * 60 * 1000;
    const qint64 sweepEveryMs = std::clamp<qint64>(runMs / 2, 30 * 1000, 5 * 60 * 1000);
    qint64 nextSweepMs = sweepEveryMs;
    ProcessFigures last;
    clock.start();
    bool sound = setUp();
    while (sound && clock.elapsed() < runMs) {
        if (clock.elapsed() >= nextSweepMs) {
            currentStep = QStringLiteral("checked sweep");
            sound = checkedSweep();
            nextSweepMs += sweepEveryMs;
            continue;
        }
        const Step step = schedule.next();
        ++steps;
        currentStep = QStringLiteral("step %1: %2").arg(steps).arg(step.describe());
        sound = perform(step);
        if (sound)
            pause(step.pauseMs);
        if (sound && commandLine && !commandLine->failure().isEmpty())
            fail(QStringLiteral("beside the window, ") + commandLine->failure());
        sound = sound && failure.isEmpty();
        if (residentAtFiveMinutes < 0 && clock.elapsed() >= memoryBaselineMs) {
            const ProcessFigures atFiveMinutes = ProcessFigures::now(window.get());
            residentAtFiveMinutes = atFiveMinutes.residentKiB;
            heapAtFiveMinutes = atFiveMinutes.heapInUseKiB;
            mapAtFiveMinutes = ResidentMap::now();
        }
    }
    if (sound) {
        currentStep = QStringLiteral("last checked sweep");
        sound = checkedSweep();
    }
    if (commandLine) {
        commandLine->stop();
        if (sound && !commandLine->failure().isEmpty())
            sound = fail(QStringLiteral("beside the window, ") + commandLine->failure());
    }
    if (sound) {
        currentStep = QStringLiteral("the end");
        sound = checkFiguresBack();
    }
    last = window ? ProcessFigures::now(window.get()) : ProcessFigures();
    const long long residentFrom =
        residentAtFiveMinutes >= 0 ? residentAtFiveMinutes : baseline.residentKiB;
    if (sound && options.checkMemory && residentAtFiveMinutes >= 0 &&
        last.residentKiB - residentAtFiveMinutes > memoryGrowthLimitKiB)
        sound = fail(QStringLiteral("resident memory grew from %1 to %2 MiB after the first "
                                    "five minutes, most in %3")
                         .arg(mib(residentAtFiveMinutes), mib(last.residentKiB),
                              ResidentMap::now().growthSince(mapAtFiveMinutes, 5)));
    if (sound && options.stallLimitMs > 0 && stalls.longestMs() > options.stallLimitMs)
        sound = fail(QStringLiteral("the GUI thread stayed away from its event loop for %1 ms "
                                    "(%2)")
                         .arg(stalls.longestMs())
                         .arg(stalls.longestCause()));
    const QString where = currentStep;
    const QString grownMost = ResidentMap::now().growthSince(mapAtFiveMinutes, 8);
    finish();

    const QString figures =
        QStringLiteral("%1 min, %2 sweeps, %3 pull-outs, %4 settings, fds %5→%6, threads "
                       "%7→%8, RSS %9→%10 MiB, longest stall %11 ms, %12 command-line sweeps")
            .arg(QString::number(double(clock.elapsed()) / 60000.0, 'f', 1))
            .arg(sweeps)
            .arg(pullOuts)
            .arg(personSteps)
            .arg(baseline.descriptors)
            .arg(last.descriptors)
            .arg(baseline.threads)
            .arg(last.threads)
            .arg(mib(residentFrom), mib(last.residentKiB))
            .arg(stalls.longestMs())
            .arg(commandLine ? commandLine->runs() : 0);
    say(QStringLiteral("soak longest stall caused by: %1").arg(stalls.longestCause()));
    say(QStringLiteral("soak heap in use (malloc's count) %1→%2 MiB")
            .arg(mib(heapAtFiveMinutes >= 0 ? heapAtFiveMinutes : baseline.heapInUseKiB),
                 mib(last.heapInUseKiB)));
    if (residentAtFiveMinutes >= 0)
        say(QStringLiteral("soak resident memory grew most in: %1").arg(grownMost));
    if (failure.isEmpty()) {
        say(QStringLiteral("soak passed: ") + figures);
        return 0;
    }
    say(QStringLiteral("soak failed: %1 (seed %2, at %3); %4")
            .arg(failure)
            .arg(options.seed)
            .arg(where, figures));
    return 1;
}

// --- Waiting ------------------------------------------------------------------------------

bool SoakRun::waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    return QTest::qWaitFor(
               [&] {
                   drainRecord();
                   return !failure.isEmpty() || condition();
               },
               timeoutMs) &&
           failure.isEmpty();
}

void SoakRun::pause(int ms)
{
    QElapsedTimer paused;
    paused.start();
    waitUntil([&] { return paused.elapsed() >= ms; }, ms + patienceMs);
}

bool SoakRun::waitTicks(int count)
{
    const int until = ticks.size() + count;
    return waitUntil([&] { return ticks.size() >= until; }, patienceMs);
}

// The instrument's record, taken as it comes: the generator settings since
// the last mark, and during a checked sweep the answers by frequency.
void SoakRun::drainRecord()
{
    if (!instrument)
        return;
    TarveloSimRecord records[512];
    while (const int taken = instrument->link().takeLog(records, 512)) {
        for (int i = 0; i < taken; ++i) {
            const TarveloSimRecord &record = records[i];
            if (isGeneratorSetting(record))
                settingsDelivered << frequencyOf(record);
            else if (recordingAnswers && record.direction == TARVELO_SIM_ANSWERED &&
                     record.result == TARVELO_SIM_REPORT_SIZE)
                std::copy(std::begin(record.bytes), std::end(record.bytes),
                          answers[record.frequency].begin());
        }
    }
}

void SoakRun::markSettings()
{
    drainRecord();
    settingsDelivered.clear();
}

// The generator frequency plus the offset, held within 32 bits, as the
// worker sends it.
qint32 SoakRun::settingInForce() const
{
    ExchangeData &exchange = inspect->exchange();
    const qint64 sum = qint64(exchange.getGenFreq()) + exchange.getGenOffset();
    return qint32(std::clamp<qint64>(sum, std::numeric_limits<qint32>::min(),
                                     std::numeric_limits<qint32>::max()));
}

bool SoakRun::sweeping() const
{
    return inspect->ui().pushButton->isChecked();
}

bool SoakRun::ready() const
{
    return inspect->ui().pushButton->isEnabled() &&
           inspect->statusLabel().text() == QLatin1String("Connect Device");
}

// --- The device watch, tick by tick --------------------------------------------------------

void SoakRun::onTick()
{
    Tick tick;
    tick.status = inspect->statusLabel().text();
    tick.ready = tick.status == QLatin1String("Connect Device");
    tick.startEnabled = inspect->ui().pushButton->isEnabled();
    tick.plugged = instrument->isPlugged();
    tick.openings = instrument->descriptorQueries();
    const int index = ticks.size();
    ticks.append(tick);
    if (tick.ready != tick.startEnabled)
        fail(QStringLiteral("tick %1: the status \"%2\" and START (%3) disagree")
                 .arg(index)
                 .arg(tick.status)
                 .arg(tick.startEnabled ? "enabled" : "disabled"));
    if (sweeping() && !tick.ready)
        fail(QStringLiteral("tick %1: a sweep runs while the status says \"%2\"")
                 .arg(index)
                 .arg(tick.status));
    // Out for two ticks and more: the window must not offer the device.
    if (!tick.plugged && pullTickOfOutage >= 0 && index >= pullTickOfOutage + 2 && tick.ready)
        fail(QStringLiteral("tick %1: \"Connect Device\" with the instrument pulled out since "
                            "tick %2")
                 .arg(index)
                 .arg(pullTickOfOutage));
}

// --- Steps ----------------------------------------------------------------------------------

bool SoakRun::perform(const Step &step)
{
    endSlowTransfersWhenDue();
    stalls.blame(currentStep);
    if (!step.isInstrumentEvent()) {
        ++personSteps;
        personStep(step);
        return failure.isEmpty();
    }
    switch (step.kind) {
    case Step::PullOut:
        return pullOut(step);
    case Step::RefusedTransfers:
        return refusedTransfers(step);
    default:
        slowTransfers(step);
        return true;
    }
}

void SoakRun::personStep(const Step &step)
{
    Ui::MainWindow &ui = inspect->ui();
    QCheckBox *channels[] = {ui.checkBoxC1, ui.checkBoxC2, ui.checkBoxC3, ui.checkBoxC4};
    QSlider *dividers[] = {ui.hS_Chanel0, ui.hS_Chanel1, ui.hS_Chanel2, ui.hS_Chanel3};
    // What a person can reach: an enabled control on the page shown.
    const auto reachable = [&ui](QWidget *widget) {
        return widget->isEnabled() && widget->isVisible();
    };
    switch (step.kind) {
    case Step::StartStop:
        QTest::mouseClick(ui.pushButton, Qt::LeftButton);
        break;
    case Step::StartFrequency:
    case Step::StopFrequency: {
        QSpinBox *box =
            step.kind == Step::StartFrequency ? ui.spinBoxFreqStart : ui.spinBoxFreqStop;
        if (reachable(box))
            box->setValue(step.value);
        break;
    }
    case Step::StartAboveStop:
        if (reachable(ui.spinBoxFreqStart)) {
            ui.spinBoxFreqStart->setValue(step.value);
            ui.spinBoxFreqStop->setValue(step.other);
        }
        break;
    case Step::Resolution:
        if (reachable(ui.spinBoxFreqStep))
            ui.spinBoxFreqStep->setValue(step.value);
        break;
    case Step::Channel:
        if (reachable(channels[step.value]))
            channels[step.value]->click();
        break;
    case Step::Divider:
        if (reachable(dividers[step.other]))
            dividers[step.other]->setValue(step.value);
        break;
    case Step::SpeedUpdate:
        if (reachable(ui.horizontalSlider_SpeedDiff))
            ui.horizontalSlider_SpeedDiff->setValue(step.value);
        break;
    case Step::Scaled:
        if (reachable(ui.checkBoxScaled))
            ui.checkBoxScaled->click();
        break;
    case Step::SweepPage:
        ui.actionTarvelo->hover();
        break;
    case Step::GeneratorPage:
        ui.actionFreq_gen->hover();
        break;
    case Step::KeypadEntry:
        ui.actionFreq_gen->hover();
        typeOnKeypad(step.digits);
        break;
    case Step::OffsetSwitch:
        ui.actionFreq_gen->hover();
        ui.checkBoxOffSet->click();
        break;
    case Step::OffsetValue:
        ui.actionFreq_gen->hover();
        if (reachable(ui.spinBoxOffSet))
            ui.spinBoxOffSet->setValue(step.value);
        break;
    case Step::Readout: {
        QCustomPlot *plot = ui.widgetCustomPlot;
        if (reachable(plot))
            QTest::mouseMove(plot, QPoint(plot->width() * step.value / 1000,
                                          plot->height() * step.other / 1000));
        break;
    }
    case Step::CopyData:
    case Step::CopyImage: {
        auto *action = window->findChild<QAction *>(
            step.kind == Step::CopyData ? "actionCopyData" : "actionCopyImage");
        if (action && action->isEnabled()) {
            action->trigger();
            // A person pastes it elsewhere; an image of the plot left on the
            // clipboard would count as memory the program holds.
            QGuiApplication::clipboard()->clear();
        }
        break;
    }
    case Step::View: {
        // What a person clicks on the tool bar or in the plot's menu: a view
        // switched on or off, a reference held or cleared, the axes fitted,
        // when offered; or a wheel zoom or a double-click on the plot; or a
        // sweep mode: "Log sweep", "Single", "Avg". During a sweep and after
        // STOP alike.
        static const char *const views[] = {"actionHoldReference",
                                            "actionClearReference",
                                            "actionDecibels",
                                            "actionLogFrequency",
                                            "actionMarkerPeak",
                                            "actionMarkerMinimum",
                                            "actionFitAxes",
                                            nullptr,
                                            nullptr,
                                            "actionLogSweep",
                                            "actionSingleSweep"};
        QCustomPlot *plot = ui.widgetCustomPlot;
        const QPoint centre = plot->axisRect()->rect().center();
        if (step.value == 7 && reachable(plot)) {
            QWheelEvent wheel(centre, plot->mapToGlobal(centre), QPoint(), QPoint(0, 120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(plot, &wheel);
        } else if (step.value == 8 && reachable(plot)) {
            QTest::mouseDClick(plot, Qt::LeftButton, Qt::NoModifier, centre);
        } else if (step.value == 11) {
            auto *passes = window->findChild<QSpinBox *>(QStringLiteral("spinBoxAverage"));
            if (passes && reachable(passes))
                passes->setValue(step.other);
        } else if (step.value < 11 && views[step.value]) {
            auto *action = window->findChild<QAction *>(QLatin1String(views[step.value]));
            if (action && action->isEnabled() && action->isVisible())
                action->trigger();
        }
        break;
    }
    default:
        break;
    }
}

void SoakRun::typeOnKeypad(const QString &digits)
{
    const auto key = [this](const QString &label) -> QPushButton * {
        for (QPushButton *button : inspect->ui().page2->findChildren<QPushButton *>()) {
            if (button->text() == label)
                return button;
        }
        return nullptr;
    };
    if (QPushButton *clear = key(QStringLiteral("C")))
        QTest::mouseClick(clear, Qt::LeftButton);
    for (const QChar digit : digits) {
        if (QPushButton *button = key(QString(digit)))
            QTest::mouseClick(button, Qt::LeftButton);
    }
}

// Pulled out (at the sweep's wrap when asked and a sweep runs), out for a
// while, put back (its descriptor refused for some ticks when asked), and
// perhaps the same again within one watch tick of the put-back. Then the
// checks: out long enough, the window showed it; back, the device is open
// again in time, the setting in force went out once, and the process holds
// what it held before.
bool SoakRun::pullOut(const Step &step)
{
    if (step.atWrap && sweeping())
        waitUntil(
            [this] { return !sweeping() || inspect->exchange().getProgress() >= pointCount - 3; },
            patienceMs);
    const int rounds = step.again ? 2 : 1;
    int pullTick = 0;
    int backTick = 0;
    int openingsBefore = 0;
    for (int round = 0; round < rounds; ++round) {
        openingsBefore = instrument->descriptorQueries();
        pullTick = ticks.size();
        pullTickOfOutage = pullTick;
        instrument->unplug();
        stalls.excuse(); // the emulation's work, not the program's
        ++pullOuts;
        const int outMs = round == 0 ? step.outMs : step.outMs % 700;
        pause(outMs);
        if (!checkPulledOut(pullTick))
            return false;
        markSettings();
        if (step.refusedTicks > 0 && round == 0) {
            instrument->refuseDescriptor(true);
            instrument->plug(step.node);
            stalls.excuse();
            waitTicks(step.refusedTicks);
            instrument->refuseDescriptor(false);
        } else {
            instrument->plug(round == 0 ? step.node : 0);
        }
        stalls.excuse();
        pullTickOfOutage = -1;
        backTick = ticks.size();
        if (round + 1 < rounds)
            pause(step.outMs % 900); // within one watch tick of the put-back
    }
    // Seen out or not, the device is open anew by the third tick after the
    // put-back, or after the tick that can have noticed the pull-out.
    const int deadlineTick = std::max(backTick, pullTick + 2) + 2;
    return checkBackWithin(backTick, deadlineTick, openingsBefore) && checkSettingOnce() &&
           checkFiguresBack();
}

// Out for two ticks: the second shows the device not ready and START
// disabled; out for three, the third shows the failed attempt.
bool SoakRun::checkPulledOut(int pullTick)
{
    const int seen = ticks.size() - pullTick;
    if (seen >= 2) {
        const Tick &second = ticks[pullTick + 1];
        if (second.ready || second.startEnabled)
            return fail(QStringLiteral("two ticks after the pull-out the status says \"%1\" and "
                                       "START is %2")
                            .arg(second.status)
                            .arg(second.startEnabled ? "enabled" : "disabled"));
    }
    if (seen >= 3 && ticks[pullTick + 2].status != QLatin1String("Connect error"))
        return fail(QStringLiteral("three ticks after the pull-out the status says \"%1\"")
                        .arg(ticks[pullTick + 2].status));
    return true;
}

bool SoakRun::checkBackWithin(int backTick, int deadlineTick, int openingsBefore)
{
    const auto openedAnew = [&] {
        for (int i = backTick; i < ticks.size() && i <= deadlineTick; ++i) {
            if (ticks[i].ready && ticks[i].plugged && ticks[i].openings > openingsBefore)
                return true;
        }
        return false;
    };
    waitUntil([&] { return openedAnew() || ticks.size() > deadlineTick; }, patienceMs);
    if (!failure.isEmpty())
        return false;
    if (!openedAnew())
        return fail(QStringLiteral("the device put back at tick %1 was not open again by tick "
                                   "%2 (status \"%3\")")
                        .arg(backTick)
                        .arg(deadlineTick)
                        .arg(inspect->statusLabel().text()));
    return true;
}

// In generator mode a device opened anew gets the setting in force once
// (none with the fastest Speed Update, which sends no settings).
bool SoakRun::checkSettingOnce()
{
    if (sweeping())
        return true;
    const qint32 setting = settingInForce();
    const int expected = inspect->exchange().getUpdatePeriod() > 1 ? 1 : 0;
    if (expected == 1 &&
        !waitUntil([&] { return settingsDelivered.contains(setting); }, patienceMs))
        return fail(QStringLiteral("the setting in force, %1 Hz, never reached the device put "
                                   "back")
                        .arg(setting));
    // Two more generator passes: nothing more goes out.
    waitTicks(3);
    const int delivered = int(settingsDelivered.count(setting));
    if (delivered != expected)
        return fail(QStringLiteral("the setting in force, %1 Hz, reached the device put back %2 "
                                   "times")
                        .arg(setting)
                        .arg(delivered));
    return true;
}

bool SoakRun::checkFiguresBack()
{
    // Qt's pooled threads (Qt 6 shares out large image conversions among
    // them while painting) end only 30 s after their last task: one started
    // since the start was counted holds a thread and its descriptors until
    // then.
    constexpr int pooledThreadsEndMs = 45000;
    ProcessFigures figures;
    waitUntil(
        [&] {
            figures = ProcessFigures::now(window.get());
            return figures.countsAtMost(baseline);
        },
        pooledThreadsEndMs);
    stalls.excuse();
    if (!failure.isEmpty())
        return false;
    if (!figures.countsAtMost(baseline))
        return fail(QStringLiteral("the process holds %1, at the start %2")
                        .arg(figures.counts(), baseline.counts()));
    // Fewer than at the start: Qt's own helper threads (and their
    // descriptors) that were still up when the start was counted have ended
    // since, which a busy machine makes likely. What is held now is the
    // measure from here on, so that a later leak is still seen.
    baseline.descriptors = figures.descriptors;
    baseline.threads = figures.threads;
    baseline.timers = figures.timers;
    return true;
}

bool SoakRun::refusedTransfers(const Step &step)
{
    const int openingsBefore = instrument->descriptorQueries();
    markSettings();
    instrument->link().failNext(step.value);
    pause(2500);
    instrument->link().failNext(0);
    if (!waitUntil([this] { return ready(); }, patienceMs))
        return fail(QStringLiteral("the device was not ready again after refused transfers"));
    if (instrument->descriptorQueries() != openingsBefore && !checkSettingOnce())
        return false;
    return checkFiguresBack();
}

void SoakRun::slowTransfers(const Step &step)
{
    instrument->link().setTransferMicroseconds(step.value);
    slowStepsLeft = step.other;
}

void SoakRun::endSlowTransfersWhenDue()
{
    if (slowStepsLeft > 0 && --slowStepsLeft == 0)
        instrument->link().setTransferMicroseconds(usualTransferUs);
}

// --- The checked sweep -------------------------------------------------------------------

// Known settings (from their own generator, so that the schedule's steps
// do not depend on how many sweeps fit), Resolution 1 and all channels on,
// for a whole cycle and past the wrap; then every point is compared.
bool SoakRun::checkedSweep()
{
    static std::mt19937_64 settingsEngine(options.seed ^ 0x5eedf00dULL);
    const auto between = [](int low, int high) {
        return int(low + qint64(settingsEngine() % quint64(qint64(high) - low + 1)));
    };
    Ui::MainWindow &ui = inspect->ui();
    stalls.blame(currentStep);
    slowStepsLeft = 0;
    instrument->link().setTransferMicroseconds(300);
    instrument->link().failNext(0);
    ui.actionTarvelo->hover();
    if (sweeping())
        QTest::mouseClick(ui.pushButton, Qt::LeftButton);
    if (!waitUntil([this] { return ready(); }, patienceMs))
        return fail(QStringLiteral("the device was not ready for a checked sweep"));
    // Its points are the linear ones. (Averaging stays as the person left
    // it: the stored readings are the latest whatever it is.)
    auto *logSweep = window->findChild<QAction *>(QStringLiteral("actionLogSweep"));
    if (logSweep && logSweep->isChecked())
        logSweep->trigger();

    KnownSweep sweep;
    const int span = 2000 * between(1, 20);
    sweep.start = between(30, 40000000 - span);
    sweep.stop = sweep.start + span;
    if (between(0, 1))
        std::swap(sweep.start, sweep.stop);
    ui.spinBoxFreqStart->setValue(sweep.start);
    ui.spinBoxFreqStop->setValue(sweep.stop);
    ui.spinBoxFreqStep->setValue(1);
    QCheckBox *channels[] = {ui.checkBoxC1, ui.checkBoxC2, ui.checkBoxC3, ui.checkBoxC4};
    QSlider *dividers[] = {ui.hS_Chanel0, ui.hS_Chanel1, ui.hS_Chanel2, ui.hS_Chanel3};
    for (int ch = 0; ch < 4; ++ch) {
        if (!channels[ch]->isChecked())
            channels[ch]->click();
        dividers[ch]->setValue(between(1, 30));
        sweep.dividers[ch] = dividers[ch]->value();
    }

    drainRecord();
    answers.clear();
    recordingAnswers = true;
    QTest::mouseClick(ui.pushButton, Qt::LeftButton);
    if (!sweeping())
        return fail(QStringLiteral("START did not start a checked sweep (status \"%1\")")
                        .arg(inspect->statusLabel().text()));
    // Past the wrap, and point 0 stored after it.
    bool wrapped = false;
    int last = 0;
    waitUntil(
        [&] {
            const int progress = inspect->exchange().getProgress();
            wrapped = wrapped || progress < last;
            last = progress;
            return !sweeping() || (wrapped && progress >= 2);
        },
        4 * patienceMs);
    if (!failure.isEmpty())
        return false;
    if (!sweeping() || !wrapped)
        return fail(QStringLiteral("a checked sweep %1 at point %2 (status \"%3\")")
                        .arg(sweeping() ? "stopped measuring" : "ended by itself")
                        .arg(inspect->exchange().getProgress())
                        .arg(inspect->statusLabel().text()));
    QTest::mouseClick(ui.pushButton, Qt::LeftButton);
    // The worker's next pass is in generator mode; readings of the sweep
    // are not stored after STOP.
    waitTicks(1);
    recordingAnswers = false;
    QVector<double> stored[4];
    for (int ch = 0; ch < 4; ++ch)
        stored[ch] = inspect->exchange().getChannelData(ch);
    const QString mismatch = sweepMismatch(sweep, answers, stored);
    answers.clear();
    answers.squeeze();
    instrument->link().setTransferMicroseconds(usualTransferUs);
    stalls.excuse();
    if (!mismatch.isEmpty())
        return fail(QStringLiteral("checked sweep %1 to %2 Hz: %3")
                        .arg(sweep.start)
                        .arg(sweep.stop)
                        .arg(mismatch));
    ++sweeps;
    return true;
}
