#ifndef TARVELO_EXCHANGEDATA_H
#define TARVELO_EXCHANGEDATA_H

#include "hidlink.h"
#include "linktarget.h"
#include "passmean.h"

#include <QMutex>
#include <QObject>
#include <QString>
#include <QVector>

#include <cstdint>

// The state shared by the window (GUI thread) and the exchange worker.
//
// Every field is read and written through an accessor that holds the field's
// mutex for exactly one copy; no code holds two of the five mutexes at once,
// and none is held during a report transfer or a sleep. The five point
// vectors always hold pointCount elements; readers get copies (implicitly
// shared ones of the frequency axis, which only the window's thread uses,
// and copies of their own of the channels, which the worker writes), and a
// write detaches the vector first, so a copy never changes.
class ExchangeData : public QObject
{
    Q_OBJECT

public:
    static constexpr int pointCount = 2000;
    static constexpr int channelCount = 4;

    enum WorkerState { StopRequested = 0, Idle = 1, Running = 2 };

    explicit ExchangeData(QObject *parent = nullptr);
    ~ExchangeData() override;

    QString getErrorString();
    void setErrorString(const QString &text);

    int getSweepActive();
    void setSweepActive(int active);

    int getWorkerState();
    void setWorkerState(int state);

    int getFreqStart();
    void setFreqStart(int hz);
    int getFreqStop();
    void setFreqStop(int hz);
    int getFreqStep();
    void setFreqStep(int points);

    // The generator frequency is stored as a whole number of Hz: the setter
    // truncates toward zero, saturates at the 32-bit bounds and stores 0 for
    // a value that is not finite.
    double getGenFreq();
    void setGenFreq(double hz);

    // Added to the generator frequency when the worker sends it (the
    // keypad's "OffSet"); 0 when no offset is in force.
    int getGenOffset();
    void setGenOffset(int hz);

    int getChannelDivider(int ch);
    void setChannelDivider(int ch, int divider);
    bool isChannelEnabled(int ch);
    void setChannelEnabled(int ch, bool enabled);

    double getCurrentFreq();
    void setCurrentFreq(double hz);
    int getUpdatePeriod();
    void setUpdatePeriod(int period);
    int getProgress();
    // The window sets the progress only at START and STOP (to 0). Every such
    // write ends the sweep the worker was in and begins a new generation.
    void setProgress(int index);
    // How many times the sweep has come round from its last point to point 0
    // since the progress was last set; saturates instead of overflowing.
    int getSweepLaps();

    QVector<double> getFreqAxis();
    // The latest reading of the channel at each point.
    QVector<double> getChannelData(int ch);
    // An index outside 0..pointCount-1 (or a channel outside 0..3) writes nothing.
    void setFreqAxisPoint(int index, int value);
    // Also sets the point's mean (getChannelMean) to the value and empties
    // its history: START clears the readings this way.
    void setChannelPoint(int ch, int index, int value);

    // Geometric sweep points (sweepPointFrequency): the worker sends them
    // from its next exchange on. Off at construction.
    bool isLogSweep();
    void setLogSweep(bool logarithmic);

    // How many passes over the points each point's mean takes in, 1 to 64
    // (held to that range); 1, the default, makes the mean the latest
    // reading. The worker adopts a new count at the beginning of its next
    // pass and then starts every mean afresh.
    int getAverageCount();
    void setAverageCount(int passes);
    // The mean of each point's last getAverageCount() readings of the
    // channel, one per pass, kept by the worker where it stores the
    // readings: fewer while fewer have been taken since START (or since the
    // mean last started afresh), and a point not yet measured holds what
    // START cleared it to. The mean starts afresh when a pass begins with
    // another averaging count, other sweep frequencies (start, stop,
    // logarithmic) or another divider than the pass before.
    QVector<double> getChannelMean(int ch);

    // After this many whole passes over the points (each from point 0
    // through the last) the worker stops exchanging by itself until the
    // next START (setSweepActive(1)); 0, the default, sweeps on for ever.
    // A limited sweep measures its first pass from point 0, where an endless
    // one begins at point 1. Passes count from the START.
    int getPassLimit();
    void setPassLimit(int passes);
    // True once the worker has done the limited passes; the channel vectors
    // and the means then hold the finished sweep, and the worker exchanges
    // no more until setSweepActive(1).
    bool isSweepFinished();

    HidLink *getHidLink();
    void setHidLink(HidLink *link);
    bool isConnected();
    void setConnected(bool isOpen);
    int getFailCount();
    void setFailCount(int count);

    // Asks a running worker loop to leave and blocks until it has; returns
    // at once when the loop is not running. Always returns true.
    bool stopWorker();

    // One step of the device watch: true when the device was already open
    // and is still healthy; otherwise makes a connection attempt (see the
    // definition) and returns false.
    bool connectDevice();

    // True when the instrument is not open, or is open but lost by the rule
    // the device watch drops it by (LinkHealth). Makes no attempt and
    // changes nothing: for whatever ends a measurement on a lost instrument.
    bool isInstrumentLost();

    // Where connectDevice finds hidapi and which instrument it opens; the
    // window keeps the defaults. Takes effect at the next attempt.
    LinkTarget getLinkTarget();
    void setLinkTarget(const LinkTarget &target);

signals:
    void error(QString err);

public slots:
    // The exchange worker loop; runs in the worker thread until stopWorker().
    void run();

private:
    // Worker-loop helpers (workerloop.cpp).
    using ReportBuffer = unsigned char[HidLink::reportSize];

    // What the worker needs of the link for one pass, taken together under
    // linkMutex; the transfers of that pass use only these copies.
    struct LinkSnapshot
    {
        bool connected = false;
        hid_device *device = nullptr;
        HidSendFeatureReportFn hidSendFeatureReport = nullptr;
        HidGetFeatureReportFn hidGetFeatureReport = nullptr;
        HidReadTimeoutFn hidReadTimeout = nullptr; // null when the library has none
        quint64 opening = 0;                       // which opening of the device the handle is
    };

    // A handle that a new connection attempt has replaced, with the close
    // function of the library that opened it.
    struct RetiredHandle
    {
        hid_device *device = nullptr;
        HidCloseFn hidClose = nullptr;
    };

    // What makes readings of two passes comparable, read at the beginning
    // of each pass.
    struct MeanBasis
    {
        qint32 averageCount = 1;
        qint32 freqStart = 0;
        qint32 freqStop = 0;
        bool logSweep = false;
        qint32 divider[channelCount] = {1, 1, 1, 1};

        bool operator==(const MeanBasis &other) const;
        bool operator!=(const MeanBasis &other) const { return !(*this == other); }
    };

    // What the worker loop carries from one pass to the next.
    struct LoopState
    {
        // Sweep mode: the point from which the next exchange takes place.
        qint32 nextExchange = 0;
        // The sweep generation in which the readings in the report were
        // taken; 0 while it holds none.
        quint64 readingsGeneration = 0;
        // The generator frequency last placed into a generator setting.
        qint32 lastGenFreq = 0;
        // The opening of the device the generator passes last found open;
        // 0 before the first.
        quint64 settingOpening = 0;
        // The sweep generation the passes below count in.
        quint64 passGeneration = 0;
        // Whole passes over the points stored in that generation.
        int passesDone = 0;
        // What the readings of the last pass were taken with; a pass that
        // begins with anything else starts the means afresh.
        MeanBasis meanBasis;
    };

    LinkSnapshot takeLinkSnapshot();
    MeanBasis takeMeanBasis();
    void retireDevice(hid_device *replacement);
    void closeRetiredHandles();
    void closeAllHandles();
    void generatorPass(ReportBuffer &report, LoopState &loop);
    void sweepPass(ReportBuffer &report, LoopState &loop);
    void exchangeAt(const LinkSnapshot &link, ReportBuffer &report, int point, LoopState &loop);
    bool storeReadings(const ReportBuffer &report, int point, quint64 generation);
    void beginPass(LoopState &loop, bool fresh, quint64 generation);
    void finishSweep(quint64 generation);
    qint32 generatorSetting();
    void addFailure();
    void clearFailures();
    void loseGeneratorSetting(quint64 opening);
    void checkDevicePresent(const LinkSnapshot &link);
    void loseDevice(quint64 opening);

    static bool isValidChannel(int ch) { return ch >= 0 && ch < channelCount; }
    static bool isValidPoint(int index) { return index >= 0 && index < pointCount; }

    QMutex stateMutex;
    QMutex modeMutex;
    QMutex linkMutex;
    QMutex pointsMutex;
    QMutex paramMutex;

    QString errorString;
    qint32 sweepActive = 0;
    qint32 workerState = Idle;
    // A stop asked for before the worker loop started (stateMutex): the
    // loop, when it does start, leaves at once instead of running for ever.
    bool stopBeforeStart = false;
    qint32 freqStart = 0;
    qint32 freqStop = 0;
    qint32 freqStep = 0;
    qint32 genFreq = 1000000;
    qint32 genOffset = 0;
    qint32 channelDivider[channelCount] = {1, 1, 1, 1};
    bool channelEnabled[channelCount] = {false, false, false, false};
    double currentFreq = 0.0;
    qint32 updatePeriod = 500;
    qint32 progress = 0;
    qint32 sweepLaps = 0; // paramMutex, with the progress
    bool logSweep = false;
    qint32 averageCount = 1;
    qint32 passLimit = 0;
    // Set by the worker when the limited passes are done, cleared by
    // setSweepActive(1) only: a STOP's new generation must not start the
    // finished sweep again.
    bool sweepFinished = false;
    // Advanced with every write of `progress` by the window (paramMutex), so
    // that the worker reads the point and the sweep it belongs to together.
    quint64 sweepGeneration = 1;
    QVector<double> freqAxis;
    QVector<double> channelData[channelCount];
    PassMean passMean; // pointsMutex, beside the channel vectors
    // The sweep generation the channel vectors are filled for (pointsMutex):
    // set right after sweepGeneration, before the window clears the vectors
    // for a new sweep, and checked by the worker's store under the same lock.
    quint64 pointsGeneration = 1;
    HidLink *hidLink;
    bool connected = false;
    qint32 failCount = 0;
    // Counts the openings of the device (linkMutex), so that the worker
    // knows a re-opened device, which has lost its generator setting, even
    // when the new handle has the old one's address.
    quint64 linkOpening = 0;
    // A generator setting failed on the device as it is open now, or the
    // device was found gone (linkMutex): the device watch drops the link at
    // its next call, as it does past the failure limit. Cleared when the
    // device is opened.
    bool settingLost = false;
    // Handles abandoned by connectDevice (linkMutex). The worker may still be
    // in a transfer on one of them until its current pass ends, so it closes
    // them itself at the top of its next pass; the destructor closes what is
    // left.
    QVector<RetiredHandle> retiredHandles;
    // Where the link finds hidapi and the instrument (linkMutex).
    LinkTarget linkTarget;
};

#endif // TARVELO_EXCHANGEDATA_H
