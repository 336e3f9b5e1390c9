// Faults of the simulated instrument, decided call by call.

#include "faultplan.h"

#include <algorithm>
#include <iterator>

void FaultPlan::reset()
{
    failAlwaysOn = false;
    failAfterArmed = false;
    failAfterLeft = 0;
    failNextLeft = 0;
    refuseOpensLeft = 0;
    shortAnswersLeft = 0;
    shortAnswerBytes = 0;
    std::fill(std::begin(forcedReading), std::end(forcedReading), -1);
    setHostile(nullptr);
    counts = TarveloSimFaults{};
}

void FaultPlan::failAfter(int transfers)
{
    // A negative count disarms the fault. With 0 the very next transfer fails; with 2, two pass
    // and the third and later ones fail until this is set again or reset.
    failAfterArmed = transfers >= 0;
    failAfterLeft = std::max(0, transfers);
}

void FaultPlan::failNext(int transfers)
{
    failNextLeft = std::max(0, transfers);
}

void FaultPlan::refuseOpens(int opens)
{
    refuseOpensLeft = std::max(0, opens);
}

void FaultPlan::shortAnswers(int reads, int bytes)
{
    shortAnswersLeft = std::max(0, reads);
    // Held to at least one byte less than a report, so that answerLength counts each of these
    // answers as short.
    shortAnswerBytes = std::clamp(bytes, 0, InstrumentModel::reportSize - 1);
}

void FaultPlan::forceReading(int ch, int value)
{
    if (ch < 0 || ch >= InstrumentModel::channelCount)
        return;
    // Any negative value lifts the override, while 0 is a real reading. The upper limit is that of
    // the 16-bit field, well above the 1023 the circuits can reach.
    forcedReading[ch] = value < 0 ? -1 : std::min(value, extremeHigh);
}

void FaultPlan::setHostile(const TarveloSimHostile *settings)
{
    hostile = settings != nullptr;
    hostileSettings = settings ? *settings : TarveloSimHostile{};
    // Starting from the seed again makes the same settings and the same calls repeat the same
    // faults.
    hostileState = hostileSettings.seed;
    burstLeft = 0;
    burstGapLeft = 0;
    hostileRefusalsLeft = 0;
}

// True with the given chance per mille, from the hostile generator.
bool FaultPlan::hostileRoll(int perMille)
{
    // A chance of 0 or less draws no number, so a fault that is turned off does not shift the
    // sequence for the others.
    return perMille > 0 && static_cast<int>(nextSimRandom(hostileState) % 1000) < perMille;
}

// A whole number from low to high (both included), from the hostile generator.
int FaultPlan::hostileBetween(int low, int high)
{
    if (high <= low)
        return low;
    const uint64_t span = static_cast<uint64_t>(high - low) + 1;
    return low + static_cast<int>(nextSimRandom(hostileState) % span);
}

bool FaultPlan::refuseOpen()
{
    bool refuse = false;
    // One source at most is used up per open: the refusals asked for first, then a hostile series
    // under way, and only then the chance of a new series.
    if (refuseOpensLeft > 0) {
        --refuseOpensLeft;
        refuse = true;
    } else if (hostileRefusalsLeft > 0) {
        --hostileRefusalsLeft;
        refuse = true;
    } else if (hostile && hostileRoll(hostileSettings.refuseChance)) {
        // This open is the first of the series, hence the minus 1: a draw of 3 refuses this open
        // and the next two.
        hostileRefusalsLeft = hostileBetween(1, hostileSettings.refuseMax) - 1;
        refuse = true;
    }
    if (refuse)
        ++counts.refusedOpens;
    return refuse;
}

bool FaultPlan::hostileBurstFails()
{
    if (!hostile)
        return false;
    if (burstLeft > 0) {
        if (--burstLeft == 0)
            burstGapLeft = hostileSettings.burstGap;
        return true;
    }
    // The gap guarantees passes between bursts, and no chance is drawn while it lasts.
    if (burstGapLeft > 0) {
        --burstGapLeft;
        return false;
    }
    if (!hostileRoll(hostileSettings.burstChance))
        return false;
    ++counts.bursts;
    burstLeft = hostileBetween(1, hostileSettings.burstMax);
    // This transfer already belongs to the burst. A draw of 3 fails it and leaves 2; a draw of 1
    // ends the burst here and starts the gap.
    if (--burstLeft == 0)
        burstGapLeft = hostileSettings.burstGap;
    return true;
}

bool FaultPlan::transferFails()
{
    // No early return: every counter moves on with each transfer, even one that fails anyway. With
    // failNext(2) and failAfter(2) set together, the first two fail and also use up failAfter's
    // count, so the third fails too.
    bool fail = failAlwaysOn;
    if (failNextLeft > 0) {
        --failNextLeft;
        fail = true;
    }
    if (failAfterArmed) {
        if (failAfterLeft == 0)
            fail = true;
        else
            --failAfterLeft;
    }
    if (hostileBurstFails())
        fail = true;
    if (fail)
        ++counts.failedTransfers;
    return fail;
}

int FaultPlan::slowTransferExtraUs()
{
    if (!hostile || !hostileRoll(hostileSettings.slowChance))
        return 0;
    ++counts.slowTransfers;
    return hostileBetween(std::max(0, hostileSettings.slowMinUs), hostileSettings.slowMaxUs);
}

int FaultPlan::answerLength()
{
    int bytes = InstrumentModel::reportSize;
    if (shortAnswersLeft > 0) {
        --shortAnswersLeft;
        bytes = shortAnswerBytes;
    } else if (hostile && hostileRoll(hostileSettings.shortChance)) {
        bytes = hostileBetween(0, InstrumentModel::reportSize - 1);
    }
    if (bytes < InstrumentModel::reportSize)
        ++counts.shortAnswers;
    return bytes;
}

void FaultPlan::fixedReadings(int *fixed)
{
    for (int ch = 0; ch < InstrumentModel::channelCount; ++ch) {
        fixed[ch] = forcedReading[ch];
        // A forced reading wins, and no chance is drawn for it. An extreme one is 0 or 65535 with
        // equal odds.
        if (fixed[ch] < 0 && hostile && hostileRoll(hostileSettings.extremeChance)) {
            ++counts.extremeReadings;
            fixed[ch] = hostileRoll(500) ? extremeHigh : 0;
        }
    }
}
