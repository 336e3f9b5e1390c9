#include "exchangedata.h"

#include "reportformat.h"

#include <QMutexLocker>
#include <QThread>

ExchangeData::ExchangeData(QObject *parent)
    : QObject(parent), freqAxis(pointCount, 0.0), hidLink(new HidLink)
{
    for (QVector<double> &channel : channelData)
        channel = QVector<double>(pointCount, 0.0);
}

ExchangeData::~ExchangeData()
{
    delete hidLink;
}

QString ExchangeData::getErrorString()
{
    QMutexLocker locker(&linkMutex);
    return errorString;
}

void ExchangeData::setErrorString(const QString &text)
{
    QMutexLocker locker(&linkMutex);
    errorString = text;
}

int ExchangeData::getSweepActive()
{
    QMutexLocker locker(&modeMutex);
    return sweepActive;
}

void ExchangeData::setSweepActive(int active)
{
    QMutexLocker locker(&modeMutex);
    sweepActive = active;
}

int ExchangeData::getWorkerState()
{
    QMutexLocker locker(&stateMutex);
    return workerState;
}

void ExchangeData::setWorkerState(int state)
{
    QMutexLocker locker(&stateMutex);
    workerState = state;
}

int ExchangeData::getFreqStart()
{
    QMutexLocker locker(&paramMutex);
    return freqStart;
}

void ExchangeData::setFreqStart(int hz)
{
    QMutexLocker locker(&paramMutex);
    freqStart = hz;
}

int ExchangeData::getFreqStop()
{
    QMutexLocker locker(&paramMutex);
    return freqStop;
}

void ExchangeData::setFreqStop(int hz)
{
    QMutexLocker locker(&paramMutex);
    freqStop = hz;
}

int ExchangeData::getFreqStep()
{
    QMutexLocker locker(&paramMutex);
    return freqStep;
}

void ExchangeData::setFreqStep(int points)
{
    QMutexLocker locker(&paramMutex);
    freqStep = points;
}

double ExchangeData::getGenFreq()
{
    QMutexLocker locker(&paramMutex);
    return genFreq;
}

void ExchangeData::setGenFreq(double hz)
{
    // Converted before locking; a value beyond the 32-bit range saturates
    // instead of overflowing the conversion.
    const qint32 wholeHz = ReportFormat::wholeHz(hz);
    QMutexLocker locker(&paramMutex);
    genFreq = wholeHz;
}

int ExchangeData::getGenOffset()
{
    QMutexLocker locker(&paramMutex);
    return genOffset;
}

void ExchangeData::setGenOffset(int hz)
{
    QMutexLocker locker(&paramMutex);
    genOffset = hz;
}

int ExchangeData::getChannelDivider(int ch)
{
    if (!isValidChannel(ch))
        return 0;
    QMutexLocker locker(&paramMutex);
    return channelDivider[ch];
}

void ExchangeData::setChannelDivider(int ch, int divider)
{
    if (!isValidChannel(ch))
        return;
    QMutexLocker locker(&paramMutex);
    channelDivider[ch] = divider;
}

bool ExchangeData::isChannelEnabled(int ch)
{
    if (!isValidChannel(ch))
        return false;
    QMutexLocker locker(&paramMutex);
    return channelEnabled[ch];
}

void ExchangeData::setChannelEnabled(int ch, bool enabled)
{
    if (!isValidChannel(ch))
        return;
    QMutexLocker locker(&paramMutex);
    channelEnabled[ch] = enabled;
}

double ExchangeData::getCurrentFreq()
{
    QMutexLocker locker(&paramMutex);
    return currentFreq;
}

void ExchangeData::setCurrentFreq(double hz)
{
    QMutexLocker locker(&paramMutex);
    currentFreq = hz;
}

int ExchangeData::getUpdatePeriod()
{
    QMutexLocker locker(&paramMutex);
    return updatePeriod;
}

void ExchangeData::setUpdatePeriod(int period)
{
    QMutexLocker locker(&paramMutex);
    updatePeriod = period;
}

int ExchangeData::getProgress()
{
    QMutexLocker locker(&paramMutex);
    return progress;
}

void ExchangeData::setProgress(int index)
{
    QMutexLocker locker(&paramMutex);
    progress = index;
}

QVector<double> ExchangeData::getFreqAxis()
{
    QMutexLocker locker(&pointsMutex);
    return freqAxis;
}

QVector<double> ExchangeData::getChannelData(int ch)
{
    if (!isValidChannel(ch))
        return QVector<double>();
    QMutexLocker locker(&pointsMutex);
    return channelData[ch];
}

void ExchangeData::setFreqAxisPoint(int index, int value)
{
    if (!isValidPoint(index))
        return;
    QMutexLocker locker(&pointsMutex);
    freqAxis[index] = value; // the non-const subscript detaches a shared copy first
}

void ExchangeData::setChannelPoint(int ch, int index, int value)
{
    if (!isValidChannel(ch) || !isValidPoint(index))
        return;
    QMutexLocker locker(&pointsMutex);
    channelData[ch][index] = value; // the non-const subscript detaches a shared copy first
}

HidLink *ExchangeData::getHidLink()
{
    QMutexLocker locker(&linkMutex);
    return hidLink;
}

// The object owns whatever link it holds at destruction; a link that is
// replaced here goes back to the caller, who must keep it alive as long as a
// running worker loop may still use it.
void ExchangeData::setHidLink(HidLink *link)
{
    QMutexLocker locker(&linkMutex);
    hidLink = link;
}

bool ExchangeData::isConnected()
{
    QMutexLocker locker(&linkMutex);
    return connected;
}

void ExchangeData::setConnected(bool isOpen)
{
    QMutexLocker locker(&linkMutex);
    connected = isOpen;
}

int ExchangeData::getFailCount()
{
    QMutexLocker locker(&linkMutex);
    return failCount;
}

void ExchangeData::setFailCount(int count)
{
    QMutexLocker locker(&linkMutex);
    failCount = count;
}

bool ExchangeData::stopWorker()
{
    {
        QMutexLocker locker(&stateMutex);
        if (workerState == Running)
            workerState = StopRequested;
    }
    for (;;) {
        {
            QMutexLocker locker(&stateMutex);
            if (workerState == Idle)
                return true;
        }
        QThread::msleep(1000);
    }
}
