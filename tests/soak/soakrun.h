#ifndef TARVELO_SOAK_SOAKRUN_H
#define TARVELO_SOAK_SOAKRUN_H

// The soak: the real window and worker with the real hidapi library against
// the instrument emulated at the kernel boundary, driven by a seeded
// schedule of a person's actions and instrument events for a given time, and
// checked all along (see docs/soak.md). It stops at the first miss.

#include "processfigures.h"
#include "residentmap.h"
#include "schedule.h"
#include "stallmeter.h"
#include "sweepcheck.h"
#include "ticklog.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>

class CliBeside;
class HidrawInstrument;
class MainWindow;
class MainWindowInspector;
class QPushButton;
class QTimer;

class SoakRun : public QObject
{
public:
    struct Options
    {
        int minutes = 30;
        quint64 seed = 0;
        // Fail when the GUI thread stays away from its event loop longer;
        // 0 reports the figure only.
        int stallLimitMs = 500;
        // Check resident memory's growth (not in sanitizer builds, whose
        // allocators keep freed memory in quarantine).
        bool checkMemory = true;
    };

    explicit SoakRun(const Options &options);
    ~SoakRun() override;

    // Runs the soak and prints its summary line; the process's exit code.
    int run();

private:
    bool setUp();
    void finish();
    bool fail(const QString &what);

    // Steps
    bool perform(const Step &step);
    void personStep(const Step &step);
    void typeOnKeypad(const QString &digits);
    bool pullOut(const Step &step);
    bool refusedTransfers(const Step &step);
    void slowTransfers(const Step &step);
    void endSlowTransfersWhenDue();

    // Checks
    void onTick();
    bool checkPulledOut(int pullTick);
    bool checkBackWithin(int backTick, int deadlineTick, int openingsBefore);
    bool checkSettingOnce();
    bool checkFiguresBack();
    bool checkedSweep();

    // Waiting with the event loop running and the instrument's record drained.
    bool waitUntil(const std::function<bool()> &condition, int timeoutMs);
    void pause(int ms);
    bool waitTicks(int count);
    void drainRecord();
    void markSettings();
    qint32 settingInForce() const;

    bool sweeping() const;
    bool ready() const;

    Options options;
    Schedule schedule;
    std::unique_ptr<HidrawInstrument> instrument;
    // tarvelo-sweep, measuring the simulator in processes of its own meanwhile.
    std::unique_ptr<CliBeside> commandLine;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<MainWindowInspector> inspect;
    StallMeter stalls;
    QTimer *drainTimer = nullptr;
    QElapsedTimer clock;

    TickLog ticks;
    int pullTickOfOutage = -1;         // the tick count when the device was last pulled out
    QVector<qint32> settingsDelivered; // generator settings taken since the mark
    bool recordingAnswers = false;
    QHash<quint32, Answer> answers;
    int slowStepsLeft = 0;

    ProcessFigures baseline;
    long long residentAtFiveMinutes = -1;
    long long heapAtFiveMinutes = -1;
    ResidentMap mapAtFiveMinutes;
    QString failure;
    QString currentStep;
    int steps = 0;
    int personSteps = 0;
    int pullOuts = 0;
    int sweeps = 0;
};

#endif // TARVELO_SOAK_SOAKRUN_H
