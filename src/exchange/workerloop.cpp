// The exchange worker loop (ExchangeData::run) and its passes.

#include "exchangedata.h"

#include "exchangepause.h"
#include "fieldlocker.h"
#include "reportformat.h"
#include "sweeppoints.h"

#include <QThread>

#include <algorithm>
#include <limits>

#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

static_assert(HidLink::reportSize == ReportFormat::reportSize, "one report size throughout");

namespace {

constexpr unsigned long generatorPassSleepMs = 1000;
// How long a pass that finds its limited sweep finished waits: the sweep
// stays on until the window's next look ends it.
constexpr unsigned long finishedSweepPauseMs = 2;

qint32 saturatingSum(qint32 a, qint32 b)
{
    const qint64 sum = qint64(a) + qint64(b);
    return qint32(std::clamp<qint64>(sum, std::numeric_limits<qint32>::min(),
                                     std::numeric_limits<qint32>::max()));
}

void pauseAfterFrequencySetting(int updatePeriod)
{
    const qint64 ms = ExchangePause::afterFrequencySettingMs(updatePeriod);
    if (ms > 0)
        QThread::msleep(static_cast<unsigned long>(ms));
    else
        QThread::yieldCurrentThread();
}

// The pause within an exchange is a few milliseconds, and a sweep makes
// 2000 of them per cycle: Linux's default timer slack of 50 us would add to
// every one. This thread sleeps only in those pauses, the one-second
// generator passes and the device's transfers, so it asks for exact wake-ups.
void useExactSleeps()
{
#ifdef Q_OS_LINUX
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
}

} // namespace

void ExchangeData::run()
{
    useExactSleeps();
    {
        FieldLocker locker(&stateMutex);
        // A stop that came before the loop started has already been
        // answered (the state was idle); honour it rather than run on.
        if (stopBeforeStart) {
            stopBeforeStart = false;
            return;
        }
        workerState = Running;
    }
    // The report buffer belongs to this loop alone; connectDevice never
    // touches it, so it is used without a lock.
    ReportBuffer &report = getHidLink()->report;
    LoopState loop;

    for (;;) {
        {
            FieldLocker locker(&stateMutex);
            if (workerState != Running) {
                workerState = Idle;
                return;
            }
        }
        closeRetiredHandles();
        if (getSweepActive() == 1)
            sweepPass(report, loop);
        else
            generatorPass(report, loop);
    }
}

ExchangeData::LinkSnapshot ExchangeData::takeLinkSnapshot()
{
    FieldLocker locker(&linkMutex);
    LinkSnapshot link;
    link.device = hidLink->device;
    link.hidSendFeatureReport = hidLink->hidSendFeatureReport;
    link.hidGetFeatureReport = hidLink->hidGetFeatureReport;
    link.hidReadTimeout = hidLink->hidReadTimeout;
    link.opening = linkOpening;
    // A connected flag without a complete link (setConnected on a link that
    // was never opened) is not a usable connection.
    link.connected =
        connected && link.device && link.hidSendFeatureReport && link.hidGetFeatureReport;
    return link;
}

void ExchangeData::generatorPass(ReportBuffer &report, LoopState &loop)
{
    // The pass's one-second sleep, with a look at the device half-way: a
    // device pulled out is noticed within about half a second, so that the
    // device watch's next tick or the one after it drops it, whatever the
    // phase between the watch's timer and this loop.
    QThread::msleep(generatorPassSleepMs / 2);
    checkDevicePresent(takeLinkSnapshot());
    QThread::msleep(generatorPassSleepMs - generatorPassSleepMs / 2);
    const LinkSnapshot link = takeLinkSnapshot();
    loop.nextExchange = 0;
    if (!link.connected)
        return;

    // A device opened anew (pulled out and put back, say) has lost its
    // setting: the one in force goes out once more, changed or not. While
    // the same opening lasts, an unchanged frequency is not sent again.
    const bool reopened = loop.settingOpening != 0 && link.opening != loop.settingOpening;
    loop.settingOpening = link.opening;
    const qint32 frequency = generatorSetting();
    if (frequency == loop.lastGenFreq && !reopened) {
        checkDevicePresent(link);
        return;
    }
    loop.lastGenFreq = frequency;
    ReportFormat::buildGeneratorSetting(report, loop.lastGenFreq);
    // With the fastest update period the setting is never sent, and this
    // value is not sent later either.
    if (getUpdatePeriod() <= 1) {
        checkDevicePresent(link);
        return;
    }

    report[0] = 0;
    if (link.hidSendFeatureReport(link.device, report, HidLink::reportSize) == -1)
        loseGeneratorSetting(link.opening);
    ReportFormat::setFrequency(report, 0);
}

// Readings are stored only in the sweep generation they were taken in, and
// a pass that finds the generation changed (START or STOP since the last
// exchange, even one that put the sweep back where it stood) measures its
// point afresh instead of handing it readings from another sweep.
//
// A sweep of limited passes begins its first pass at point 0 itself, so that
// each of its passes covers every point once, and ends after the last
// point of its last pass: the worker then waits, exchanging nothing, until
// the next START.
void ExchangeData::sweepPass(ReportBuffer &report, LoopState &loop)
{
    const LinkSnapshot link = takeLinkSnapshot();
    if (!link.connected)
        return;

    int point = 0;
    bool wrapped = false;
    bool fresh = false;
    bool finished = false;
    int limit = 0;
    quint64 generation = 0;
    {
        FieldLocker locker(&paramMutex);
        finished = sweepFinished;
        generation = sweepGeneration;
        fresh = generation != loop.passGeneration;
        limit = passLimit;
        if (!finished) {
            if (fresh && limit > 0) {
                progress = 0;
            } else {
                wrapped = progress >= pointCount - 1;
                progress = wrapped ? 0 : progress + 1;
                if (wrapped && sweepLaps < std::numeric_limits<qint32>::max())
                    ++sweepLaps;
            }
            point = progress;
        }
    }
    if (finished) {
        QThread::msleep(finishedSweepPauseMs);
        return;
    }
    if (fresh || wrapped)
        beginPass(loop, fresh, generation);
    if (wrapped || generation != loop.readingsGeneration || point >= loop.nextExchange) {
        exchangeAt(link, report, point, loop);
        loop.readingsGeneration = generation;
    }
    const bool stored = storeReadings(report, point, generation);
    if (stored && point == pointCount - 1 && limit > 0 && ++loop.passesDone >= limit)
        finishSweep(generation);
}

// A pass begins: in a new generation (START, or STOP's reset of the point
// while the sweep flag is still set) or when the sweep comes round to point
// 0. The means start afresh when the readings of this pass would not be
// comparable with those before it. A new generation alone does not start
// them afresh: START empties every point's history as it clears the
// readings, and the few points a STOP's generation measures before the
// sweep flag goes down add to the means of the sweep that is kept, rather
// than leaving those points with a mean of one reading.
void ExchangeData::beginPass(LoopState &loop, bool fresh, quint64 generation)
{
    if (fresh) {
        loop.passGeneration = generation;
        loop.passesDone = 0;
    }
    const MeanBasis basis = takeMeanBasis();
    if (basis == loop.meanBasis)
        return;
    loop.meanBasis = basis;
    FieldLocker locker(&pointsMutex);
    passMean.restart(basis.averageCount);
}

ExchangeData::MeanBasis ExchangeData::takeMeanBasis()
{
    FieldLocker locker(&paramMutex);
    MeanBasis basis;
    basis.averageCount = averageCount;
    basis.freqStart = freqStart;
    basis.freqStop = freqStop;
    basis.logSweep = logSweep;
    std::copy(std::begin(channelDivider), std::end(channelDivider), std::begin(basis.divider));
    return basis;
}

bool ExchangeData::MeanBasis::operator==(const MeanBasis &other) const
{
    return averageCount == other.averageCount && freqStart == other.freqStart &&
           freqStop == other.freqStop && logSweep == other.logSweep &&
           std::equal(std::begin(divider), std::end(divider), std::begin(other.divider));
}

// Only while the generation is the one whose passes were counted: a START
// since then begins a sweep that has done none of them.
void ExchangeData::finishSweep(quint64 generation)
{
    FieldLocker locker(&paramMutex);
    if (sweepGeneration == generation)
        sweepFinished = true;
}

void ExchangeData::exchangeAt(const LinkSnapshot &link, ReportBuffer &report, int point,
                              LoopState &loop)
{
    loop.nextExchange = saturatingSum(point, getFreqStep());

    qint32 start = 0;
    qint32 stop = 0;
    bool logarithmic = false;
    {
        FieldLocker locker(&paramMutex);
        start = freqStart;
        stop = freqStop;
        logarithmic = logSweep;
    }
    const double frequency = sweepPointFrequency(start, stop, point, logarithmic);
    setCurrentFreq(frequency);

    unsigned char channelBits = 0;
    for (int ch = 0; ch < channelCount; ++ch) {
        if (isChannelEnabled(ch))
            channelBits |= ReportFormat::channelBit(ch);
    }
    const int period = getUpdatePeriod();
    ReportFormat::buildSweepRequest(report, ReportFormat::wholeHz(frequency),
                                    ReportFormat::controlByte(channelBits, period));

    if (period > 1) {
        report[0] = 0;
        if (link.hidSendFeatureReport(link.device, report, HidLink::reportSize) == -1) {
            // The measurement request then carries the frequency.
            addFailure();
        } else {
            pauseAfterFrequencySetting(period);
            ReportFormat::setFrequency(report, 0);
        }
    }

    report[0] = 0;
    link.hidSendFeatureReport(link.device, report, HidLink::reportSize); // not counted
    report[0] = 0;
    if (link.hidGetFeatureReport(link.device, report, HidLink::reportSize) == -1)
        addFailure();
    else
        clearFailures();
}

// Every pass stores the readings held in the report, exchanged or not: the
// points between two exchanges repeat the last readings. They go to the
// pass's own point, and only while the channel vectors still belong to the
// sweep generation of the pass: after a START or STOP during the pass these
// readings belong to no point of the sweep as it now is. The check and the
// writes share one hold of pointsMutex, so a START that clears the vectors
// right after its reset of the progress always comes after them. The means
// take the same readings under the same hold. True when they were stored.
bool ExchangeData::storeReadings(const ReportBuffer &report, int point, quint64 generation)
{
    bool enabled[channelCount] = {};
    quint32 quotients[channelCount] = {};
    for (int ch = 0; ch < channelCount; ++ch) {
        enabled[ch] = isChannelEnabled(ch);
        quint32 divider = static_cast<quint32>(getChannelDivider(ch));
        if (divider == 0)
            divider = 1; // a divider of 0 leaves the reading undivided
        quotients[ch] = ReportFormat::channelReading(report, ch) / divider;
    }
    if (!isValidPoint(point))
        return false;
    FieldLocker locker(&pointsMutex);
    if (pointsGeneration != generation)
        return false;
    for (int ch = 0; ch < channelCount; ++ch) {
        if (enabled[ch])
            channelData[ch][point] = double(quotients[ch]);
    }
    passMean.add(point, quotients, enabled);
    return true;
}

// The frequency a generator setting carries: the generator frequency plus
// the keypad's offset, held within the 32-bit range.
qint32 ExchangeData::generatorSetting()
{
    qint32 frequency = 0;
    {
        FieldLocker locker(&paramMutex);
        frequency = genFreq;
    }
    return saturatingSum(frequency, getGenOffset());
}

// A generator pass with nothing to send would otherwise never touch the
// device, and one pulled out would go unnoticed: the window would go on
// offering START for it. A read that does not wait sends nothing to the
// instrument and fails only when its file is dead. The report buffer is
// left alone.
void ExchangeData::checkDevicePresent(const LinkSnapshot &link)
{
    if (!link.connected || !link.hidReadTimeout)
        return;
    unsigned char input[HidLink::reportSize] = {};
    if (link.hidReadTimeout(link.device, input, sizeof input, 0) == -1)
        loseDevice(link.opening);
}

void ExchangeData::loseDevice(quint64 opening)
{
    FieldLocker locker(&linkMutex);
    if (connected && opening == linkOpening)
        settingLost = true;
}

void ExchangeData::addFailure()
{
    FieldLocker locker(&linkMutex);
    if (failCount < std::numeric_limits<qint32>::max())
        ++failCount;
}

void ExchangeData::clearFailures()
{
    FieldLocker locker(&linkMutex);
    failCount = 0;
}

// A generator setting is not repeated on the handle it failed on; the link
// is dropped instead, and the setting goes out again once the device has
// been opened anew. A failure on a handle that a newer opening has already
// replaced says nothing about the new one. The failure is counted under
// the same lock, so whoever sees the count also sees the loss.
void ExchangeData::loseGeneratorSetting(quint64 opening)
{
    FieldLocker locker(&linkMutex);
    if (failCount < std::numeric_limits<qint32>::max())
        ++failCount;
    if (connected && opening == linkOpening)
        settingLost = true;
}
