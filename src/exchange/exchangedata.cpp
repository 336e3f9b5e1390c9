#include "exchangedata.h"

#include "fieldlocker.h"
#include "reportformat.h"

#include <QThread>

#include <algorithm>

ExchangeData::ExchangeData(QObject *parent)
    : QObject(parent), freqAxis(pointCount, 0.0), hidLink(new HidLink)
{
    for (QVector<double> &channel : channelData)
        channel = QVector<double>(pointCount, 0.0);
}

// The window destroys this object only after the worker loop has left, so
// no transfer can be on the handles closed here.
ExchangeData::~ExchangeData()
{
    closeAllHandles();
    delete hidLink;
}

QString ExchangeData::getErrorString()
{
    FieldLocker locker(&linkMutex);
    return errorString;
}

void ExchangeData::setErrorString(const QString &text)
{
    FieldLocker locker(&linkMutex);
    errorString = text;
}

int ExchangeData::getSweepActive()
{
    FieldLocker locker(&modeMutex);
    return sweepActive;
}

// Setting 1 is START's last step: a limited sweep that had finished may
// measure again. The finished mark goes before the worker can see the mode.
void ExchangeData::setSweepActive(int active)
{
    if (active == 1) {
        FieldLocker locker(&paramMutex);
        sweepFinished = false;
    }
    FieldLocker locker(&modeMutex);
    sweepActive = active;
}

int ExchangeData::getWorkerState()
{
    FieldLocker locker(&stateMutex);
    return workerState;
}

void ExchangeData::setWorkerState(int state)
{
    FieldLocker locker(&stateMutex);
    workerState = state;
}

int ExchangeData::getFreqStart()
{
    FieldLocker locker(&paramMutex);
    return freqStart;
}

void ExchangeData::setFreqStart(int hz)
{
    FieldLocker locker(&paramMutex);
    freqStart = hz;
}

int ExchangeData::getFreqStop()
{
    FieldLocker locker(&paramMutex);
    return freqStop;
}

void ExchangeData::setFreqStop(int hz)
{
    FieldLocker locker(&paramMutex);
    freqStop = hz;
}

int ExchangeData::getFreqStep()
{
    FieldLocker locker(&paramMutex);
    return freqStep;
}

void ExchangeData::setFreqStep(int points)
{
    FieldLocker locker(&paramMutex);
    freqStep = points;
}

double ExchangeData::getGenFreq()
{
    FieldLocker locker(&paramMutex);
    return genFreq;
}

void ExchangeData::setGenFreq(double hz)
{
    // Converted before locking; a value beyond the 32-bit range saturates
    // instead of overflowing the conversion.
    const qint32 wholeHz = ReportFormat::wholeHz(hz);
    FieldLocker locker(&paramMutex);
    genFreq = wholeHz;
}

int ExchangeData::getGenOffset()
{
    FieldLocker locker(&paramMutex);
    return genOffset;
}

void ExchangeData::setGenOffset(int hz)
{
    FieldLocker locker(&paramMutex);
    genOffset = hz;
}

int ExchangeData::getChannelDivider(int ch)
{
    if (!isValidChannel(ch))
        return 0;
    FieldLocker locker(&paramMutex);
    return channelDivider[ch];
}

void ExchangeData::setChannelDivider(int ch, int divider)
{
    if (!isValidChannel(ch))
        return;
    FieldLocker locker(&paramMutex);
    channelDivider[ch] = divider;
}

bool ExchangeData::isChannelEnabled(int ch)
{
    if (!isValidChannel(ch))
        return false;
    FieldLocker locker(&paramMutex);
    return channelEnabled[ch];
}

void ExchangeData::setChannelEnabled(int ch, bool enabled)
{
    if (!isValidChannel(ch))
        return;
    FieldLocker locker(&paramMutex);
    channelEnabled[ch] = enabled;
}

double ExchangeData::getCurrentFreq()
{
    FieldLocker locker(&paramMutex);
    return currentFreq;
}

void ExchangeData::setCurrentFreq(double hz)
{
    FieldLocker locker(&paramMutex);
    currentFreq = hz;
}

int ExchangeData::getUpdatePeriod()
{
    FieldLocker locker(&paramMutex);
    return updatePeriod;
}

void ExchangeData::setUpdatePeriod(int period)
{
    FieldLocker locker(&paramMutex);
    updatePeriod = period;
}

int ExchangeData::getProgress()
{
    FieldLocker locker(&paramMutex);
    return progress;
}

int ExchangeData::getSweepLaps()
{
    FieldLocker locker(&paramMutex);
    return sweepLaps;
}

// A START or STOP that lands while the worker is inside an exchange makes
// that exchange's readings belong to no point of the sweep as it now is.
// The new generation tells the worker so: at its next pass (under
// paramMutex, read with the point) and at its store (under pointsMutex).
void ExchangeData::setProgress(int index)
{
    quint64 generation = 0;
    {
        FieldLocker locker(&paramMutex);
        progress = index;
        sweepLaps = 0;
        generation = ++sweepGeneration;
    }
    FieldLocker locker(&pointsMutex);
    pointsGeneration = generation;
}

QVector<double> ExchangeData::getFreqAxis()
{
    FieldLocker locker(&pointsMutex);
    return freqAxis;
}

// The channel vectors are written by the worker thread and read by the
// window, so a reader gets storage of its own rather than a share of the
// worker's: the worker writes into its vector in place as soon as nobody
// else holds it, and Qt decides that from a reference count it reads without
// ordering it against the last reads the window made of the shared storage.
// The copy is taken, like every access, under the mutex.
QVector<double> ExchangeData::getChannelData(int ch)
{
    if (!isValidChannel(ch))
        return QVector<double>();
    FieldLocker locker(&pointsMutex);
    QVector<double> copy = channelData[ch];
    copy.detach();
    return copy;
}

void ExchangeData::setFreqAxisPoint(int index, int value)
{
    if (!isValidPoint(index))
        return;
    FieldLocker locker(&pointsMutex);
    freqAxis[index] = value; // the non-const subscript detaches a shared copy first
}

void ExchangeData::setChannelPoint(int ch, int index, int value)
{
    if (!isValidChannel(ch) || !isValidPoint(index))
        return;
    FieldLocker locker(&pointsMutex);
    channelData[ch][index] = value; // the non-const subscript detaches a shared copy first
    passMean.set(ch, index, value);
}

bool ExchangeData::isLogSweep()
{
    FieldLocker locker(&paramMutex);
    return logSweep;
}

void ExchangeData::setLogSweep(bool logarithmic)
{
    FieldLocker locker(&paramMutex);
    logSweep = logarithmic;
}

int ExchangeData::getAverageCount()
{
    FieldLocker locker(&paramMutex);
    return averageCount;
}

void ExchangeData::setAverageCount(int passes)
{
    const qint32 held = std::clamp(passes, 1, int(PassMean::maxPasses));
    FieldLocker locker(&paramMutex);
    averageCount = held;
}

// A copy of its own, as for the channel vectors: the worker writes the means.
QVector<double> ExchangeData::getChannelMean(int ch)
{
    if (!isValidChannel(ch))
        return QVector<double>();
    FieldLocker locker(&pointsMutex);
    QVector<double> copy = passMean.mean(ch);
    copy.detach();
    return copy;
}

int ExchangeData::getPassLimit()
{
    FieldLocker locker(&paramMutex);
    return passLimit;
}

void ExchangeData::setPassLimit(int passes)
{
    FieldLocker locker(&paramMutex);
    passLimit = std::max(passes, 0);
}

bool ExchangeData::isSweepFinished()
{
    FieldLocker locker(&paramMutex);
    return sweepFinished;
}

HidLink *ExchangeData::getHidLink()
{
    FieldLocker locker(&linkMutex);
    return hidLink;
}

// The object owns whatever link it holds at destruction; a link that is
// replaced here goes back to the caller, who must keep it alive as long as a
// running worker loop may still use it.
void ExchangeData::setHidLink(HidLink *link)
{
    FieldLocker locker(&linkMutex);
    hidLink = link;
}

bool ExchangeData::isConnected()
{
    FieldLocker locker(&linkMutex);
    return connected;
}

void ExchangeData::setConnected(bool isOpen)
{
    FieldLocker locker(&linkMutex);
    connected = isOpen;
}

int ExchangeData::getFailCount()
{
    FieldLocker locker(&linkMutex);
    return failCount;
}

void ExchangeData::setFailCount(int count)
{
    FieldLocker locker(&linkMutex);
    failCount = count;
}

bool ExchangeData::stopWorker()
{
    {
        FieldLocker locker(&stateMutex);
        if (workerState == Running)
            workerState = StopRequested;
        else if (workerState == Idle)
            stopBeforeStart = true; // the thread may not have entered run() yet
    }
    for (;;) {
        {
            FieldLocker locker(&stateMutex);
            if (workerState == Idle)
                return true;
        }
        QThread::msleep(1000);
    }
}
