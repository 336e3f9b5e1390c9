// The exchange worker loop (ExchangeData::run) and its passes.

#include "exchangedata.h"

#include "fieldlocker.h"
#include "reportformat.h"

#include <QThread>

#include <algorithm>
#include <limits>

#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

static_assert(HidLink::reportSize == ReportFormat::reportSize, "one report size throughout");

namespace {

constexpr unsigned long generatorPassSleepMs = 1000;

qint32 saturatingSum(qint32 a, qint32 b)
{
    const qint64 sum = qint64(a) + qint64(b);
    return qint32(std::clamp<qint64>(sum, std::numeric_limits<qint32>::min(),
                                     std::numeric_limits<qint32>::max()));
}

// The pause between a frequency setting and its measurement request:
// updatePeriod x 10 us, rounded down to whole milliseconds.
void pauseAfterFrequencySetting(int updatePeriod)
{
    const qint64 ms = qint64(updatePeriod) * 10 / 1000;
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
    qint32 nextExchange = 0;
    qint32 lastGenFreq = 0;
    qint32 lastPoint = -1; // the point this loop last moved the sweep to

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
            sweepPass(report, nextExchange, lastPoint);
        else
            generatorPass(report, lastGenFreq, nextExchange);
    }
}

ExchangeData::LinkSnapshot ExchangeData::takeLinkSnapshot()
{
    FieldLocker locker(&linkMutex);
    LinkSnapshot link;
    link.device = hidLink->device;
    link.hidSendFeatureReport = hidLink->hidSendFeatureReport;
    link.hidGetFeatureReport = hidLink->hidGetFeatureReport;
    // A connected flag without a complete link (setConnected on a link that
    // was never opened) is not a usable connection.
    link.connected =
        connected && link.device && link.hidSendFeatureReport && link.hidGetFeatureReport;
    return link;
}

void ExchangeData::generatorPass(ReportBuffer &report, qint32 &lastGenFreq, qint32 &nextExchange)
{
    QThread::msleep(generatorPassSleepMs);
    const LinkSnapshot link = takeLinkSnapshot();
    nextExchange = 0;
    if (!link.connected)
        return;

    const qint32 frequency = generatorSetting();
    if (frequency == lastGenFreq)
        return;
    lastGenFreq = frequency;
    ReportFormat::buildGeneratorSetting(report, lastGenFreq);
    // With the fastest update period the setting is never sent, and this
    // value is not sent later either.
    if (getUpdatePeriod() <= 1)
        return;

    report[0] = 0;
    if (link.hidSendFeatureReport(link.device, report, HidLink::reportSize) == -1)
        addFailure();
    ReportFormat::setFrequency(report, 0);
}

void ExchangeData::sweepPass(ReportBuffer &report, qint32 &nextExchange, qint32 &lastPoint)
{
    const LinkSnapshot link = takeLinkSnapshot();
    if (!link.connected)
        return;

    int point = 0;
    bool wrapped = false;
    bool moved = false;
    {
        FieldLocker locker(&paramMutex);
        // The window sets the progress to 0 at START and STOP. The readings
        // in the report then belong to a point far from where the sweep goes
        // on, so the new point is measured rather than given them.
        moved = progress != lastPoint;
        wrapped = progress >= pointCount - 1;
        progress = wrapped ? 0 : progress + 1;
        point = progress;
    }
    lastPoint = point;
    if (wrapped || moved || point >= nextExchange)
        exchangeAt(link, report, point, nextExchange);
    storeReadings(report, point);
}

void ExchangeData::exchangeAt(const LinkSnapshot &link, ReportBuffer &report, int point,
                              qint32 &nextExchange)
{
    nextExchange = saturatingSum(point, getFreqStep());

    // Widened before subtracting: the difference of two 32-bit values may not fit.
    const int start = getFreqStart();
    const int stop = getFreqStop();
    const double frequency = start + ((double(stop) - double(start)) / pointCount) * point;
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
// pass's own point, and only while the sweep still stands there: a START or
// STOP during the pass has moved it, and these readings belong to no point of
// the sweep as it now is.
void ExchangeData::storeReadings(const ReportBuffer &report, int point)
{
    if (getProgress() != point)
        return;
    for (int ch = 0; ch < channelCount; ++ch) {
        if (!isChannelEnabled(ch))
            continue;
        quint32 divider = static_cast<quint32>(getChannelDivider(ch));
        if (divider == 0)
            divider = 1; // a divider of 0 leaves the reading undivided
        const quint32 quotient = ReportFormat::channelReading(report, ch) / divider;
        setChannelPoint(ch, point, static_cast<int>(quotient));
    }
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
